// The object properties page: the grid of the selected level's identifying properties, a value typed and
// written when another row is chosen, the regular-expression switch, rows only looked at writing nothing,
// the trigger made at Next, a cancelled wizard putting the test objects back, and a whole object-state
// scenario from the welcome page to Finish, stored and read again.
#include "os_support.h"

#include "edition8_points.h"

#include "wizard/WizardPS.h"

namespace {

using namespace ostest;
using flowtest::ReadButtons;
using flowtest::WaitSheet;

class PropsPageTest : public PickedButtonTest {
protected:
    static std::wstring Names(const std::vector<std::vector<std::wstring>>& rows)
    {
        std::vector<std::wstring> names;
        for (const auto& row : rows) names.push_back(row.at(1) + L"=" + row.at(2) + L"@" + row.at(0));
        return Join(names);
    }
};

TEST_F(PropsPageTest, GridListsTheSelectedLevelsIdentifyingProperties)
{
    std::wstring button, dialog;
    std::vector<std::wstring> levels;
    bool valueEnabled = true;
    Run(NewWizard(), [&](drv::Ui& ui) {
        HWND sheet = WaitSheet(ui);
        HWND page = GoToPropsPage(ui, sheet);
        levels = TreeLevels(ui, page, IDC_WIZ_OBJECT_TREE);
        button = Names(GridRows(ui, page, IDC_WIZ_OBJECT_GRID));
        valueEnabled = ValueEnabled(ui, page);
        SelectTreeLevel(ui, page, IDC_WIZ_OBJECT_TREE, 1);
        dialog = Names(GridRows(ui, page, IDC_WIZ_OBJECT_GRID));
        ui.Expect(ReadButtons(ui, sheet).next, "Next is offered");
        ui.PressWizardButton(sheet, IDCANCEL);
    });
    EXPECT_EQ(L"Window:Main|Dialog:Login|Button:OK", Join(levels));
    // Shown (0x40) and identifying (any of 0x610); a multi-line text is a complex value.
    EXPECT_EQ(L"class=Button@161|name=OK@161|text=OK@161|enabled=True@161|lines=[complex value]@160", button);
    EXPECT_EQ(L"class=Dialog@161|name=Login@161", dialog);
    EXPECT_FALSE(valueEnabled);
}

TEST_F(PropsPageTest, TypedValuesAreWrittenExactlyAndTheTriggerIsMadeAtNext)
{
    std::wstring shown;
    bool enabledOnRow = false;
    std::vector<std::wstring> writesAfterLooking, writesAfterTyping, writesAtNext;
    HRESULT hr = RunLocal(
        [&](drv::Ui& ui) {
            HWND sheet = WaitSheet(ui);
            HWND page = GoToPropsPage(ui, sheet);
            script_->ClearCallLog();
            // Looking at rows writes nothing, the complex value and the Boolean included.
            for (int row : {1, 2, 3, 4, 5, 3}) ClickGridRow(ui, page, IDC_WIZ_OBJECT_GRID, row);
            shown = ValueText(ui, page);
            enabledOnRow = ValueEnabled(ui, page) && ui.Enabled(page, IDC_WIZ_OBJECT_REGEX);
            writesAfterLooking = Writes();
            // Type a new text for "text", then choose "enabled": the typed text is written.
            TypeValue(ui, page, L"Cancel");
            ui.Expect(GridRows(ui, page, IDC_WIZ_OBJECT_GRID).at(2).at(2) == L"Cancel", "the grid shows the typed text");
            ClickGridRow(ui, page, IDC_WIZ_OBJECT_GRID, 4);
            writesAfterTyping = Writes();
            // Switch "enabled" to a regular expression without typing; Next writes the flag only.
            ui.Click(page, IDC_WIZ_OBJECT_REGEX);
            NextPage(ui, sheet, IDD_WIZ_OPERATION_LIST);
            writesAtNext = Writes();
            ui.PressWizardButton(sheet, IDCANCEL);
        },
        [&](WizardPS& sheet) {
            ASSERT_TRUE(sheet.m_trigger);
            EXPECT_EQ(0, flowtest::TriggerType(sheet.m_trigger));
            CComQIPtr<IObjectStateRecoveryTrigger> trigger(sheet.m_trigger.p);
            CComPtr<IUnknown> object;
            ASSERT_TRUE(trigger && SUCCEEDED(trigger->get_TestObject(&object)));
            CComQIPtr<IStandinTestObject> standin(object.p);
            CComBSTR path;
            ASSERT_TRUE(standin && SUCCEEDED(standin->GetPath(&path)));
            EXPECT_STREQ(L"Window:Main/Dialog:Login/Button:OK", path);
        });
    EXPECT_EQ(S_FALSE, hr);
    EXPECT_EQ(L"OK", shown);
    EXPECT_TRUE(enabledOnRow);
    EXPECT_TRUE(writesAfterLooking.empty()) << drv::Narrow(Join(writesAfterLooking));
    // Exactly the typed text, then at Next the flag of the value only looked at, with its own value and type.
    EXPECT_EQ(L"TestObject.SetDescriptionProperty(\"text\", null, null, 0x00000000, vt8:\"Cancel\")",
              Join(writesAfterTyping, L"\n"));
    ASSERT_EQ(2u, writesAtNext.size()) << drv::Narrow(Join(writesAtNext, L"\n"));
    EXPECT_EQ(0u, writesAtNext[1].rfind(L"TestObject.SetDescriptionProperty(\"enabled\", null, null, 0x00000001, vt11:", 0))
        << drv::Narrow(writesAtNext[1]);
    // The wizard was cancelled: the button is as it was.
    long flags = 0, valueFlags = 0;
    VARTYPE type = VT_EMPTY;
    EXPECT_EQ(L"OK", Property(button_, L"text", &flags, &valueFlags));
    EXPECT_EQ(0x50, flags);
    EXPECT_EQ(L"-1", Property(button_, L"enabled", &flags, &valueFlags, &type));
    EXPECT_EQ(0, valueFlags);
    EXPECT_EQ(VT_BOOL, type);
}

TEST_F(PropsPageTest, EditPropertiesChangesAreUndoneByCancel)
{
    long xFlags = 0, textFlags = 0;
    std::wstring gridAfter;
    Run(NewWizard(), [&](drv::Ui& ui) {
        HWND sheet = WaitSheet(ui);
        HWND page = GoToPropsPage(ui, sheet);
        ui.PostClick(page, IDC_WIZ_OBJECT_EDIT_PROPERTIES);
        HWND dialog = ui.WaitDialog(IDD_WIZ_EDIT_PROPERTIES);
        ui.Expect(!::IsWindowEnabled(sheet), "the wizard cannot be closed under the dialog");
        // Rows: class, name, text, enabled, lines (the description), then x, nativeclass, width.
        EditGridCell(ui, dialog, IDC_EDIT_PROPERTIES_GRID, 3, 1, L"0");
        EditGridCell(ui, dialog, IDC_EDIT_PROPERTIES_GRID, 6, 1, L"1");
        ui.Click(dialog, IDOK);
        ui.WaitGone(dialog);
        gridAfter = Names(GridRows(ui, page, IDC_WIZ_OBJECT_GRID));
        Property(button_, L"x", &xFlags);
        Property(button_, L"text", &textFlags);
        ui.PressWizardButton(sheet, IDCANCEL);
    });
    EXPECT_EQ(L"class=Button@161|name=OK@161|enabled=True@161|x=42@161|lines=[complex value]@160", gridAfter);
    EXPECT_EQ(0x650, xFlags);
    EXPECT_EQ(0x40, textFlags);
    long flags = 0;
    Property(button_, L"x", &flags);
    EXPECT_EQ(0x40, flags);
    Property(button_, L"text", &flags);
    EXPECT_EQ(0x50, flags);
}

TEST_F(PropsPageTest, EditPropertiesIsNotRunWhileTheObjectCannotBeRemembered)
{
    // The object fails once to give what a cancelled wizard would need to put it back: the first click opens
    // no dialog (a modal dialog would hold the click) and writes nothing; the next click opens it, and what
    // it writes is undone by Cancel.
    const wchar_t* const failures[] = {L"TestObject.GetAllPropertyNames", L"TestObject.FillPropertyTable"};
    for (const wchar_t* failing : failures) {
        SCOPED_TRACE(drv::Narrow(failing));
        ASSERT_NO_FATAL_FAILURE(PickButton());
        long xFlags = 0;
        std::vector<std::wstring> writesAfterFirstClick;
        HRESULT hr = Run(NewWizard(), [&](drv::Ui& ui) {
            HWND sheet = WaitSheet(ui);
            HWND page = GoToPropsPage(ui, sheet);
            script_->ClearCallLog();
            Fail(failing, E_FAIL, 1);
            ui.Click(page, IDC_WIZ_OBJECT_EDIT_PROPERTIES);
            writesAfterFirstClick = Writes();
            ui.PostClick(page, IDC_WIZ_OBJECT_EDIT_PROPERTIES);
            HWND dialog = ui.WaitDialog(IDD_WIZ_EDIT_PROPERTIES);
            // Rows: class, name, text, enabled, lines (the description), then x, nativeclass, width.
            EditGridCell(ui, dialog, IDC_EDIT_PROPERTIES_GRID, 3, 1, L"0");
            EditGridCell(ui, dialog, IDC_EDIT_PROPERTIES_GRID, 6, 1, L"1");
            ui.Click(dialog, IDOK);
            ui.WaitGone(dialog);
            Property(button_, L"x", &xFlags);
            ui.PressWizardButton(sheet, IDCANCEL);
        });
        EXPECT_EQ(S_FALSE, hr);
        EXPECT_TRUE(writesAfterFirstClick.empty()) << drv::Narrow(Join(writesAfterFirstClick, L"\n"));
        EXPECT_EQ(0x650, xFlags) << "the dialog of the second click wrote";
        // Cancel: the button as it was, the property the dialog added to the description included.
        long flags = 0;
        Property(button_, L"x", &flags);
        EXPECT_EQ(0x40, flags);
        Property(button_, L"text", &flags);
        EXPECT_EQ(0x50, flags);
    }
}

TEST_F(PropsPageTest, NameArraysOfEveryElementTypeTheHostMayHandOver)
{
    // Names come as BSTRs or as VARIANTs holding them; an array of anything else lists nothing and breaks
    // nothing. A typed value is written and put back by Cancel either way.
    struct Case {
        long type;
        const wchar_t* grid;
        const wchar_t* dialog;
    };
    const Case cases[] = {
        {VT_BSTR, L"class|name|text|enabled|lines", L"class|name|text|enabled|lines|x|nativeclass|width"},
        {VT_VARIANT, L"class|name|text|enabled|lines", L"class|name|text|enabled|lines|x|nativeclass|width"},
        {VT_I4, L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Answer(L"Host.TextArrayType", CComVariant(c.type));
        ASSERT_NO_FATAL_FAILURE(PickButton());
        std::vector<std::wstring> grid, dialogRows;
        std::wstring typed;
        HRESULT hr = Run(NewWizard(), [&](drv::Ui& ui) {
            HWND sheet = WaitSheet(ui);
            HWND page = GoToPropsPage(ui, sheet);
            for (const auto& row : GridRows(ui, page, IDC_WIZ_OBJECT_GRID)) grid.push_back(row.at(1));
            // Without a level shown there is nothing to edit.
            if (!grid.empty()) {
                ui.PostClick(page, IDC_WIZ_OBJECT_EDIT_PROPERTIES);
                HWND dialog = ui.WaitDialog(IDD_WIZ_EDIT_PROPERTIES);
                for (const auto& row : GridRows(ui, dialog, IDC_EDIT_PROPERTIES_GRID)) dialogRows.push_back(row.at(2));
                ui.Click(dialog, IDCANCEL);
                ui.WaitGone(dialog);
                ClickGridRow(ui, page, IDC_WIZ_OBJECT_GRID, 3);
                TypeValue(ui, page, L"Cancel");
                ClickGridRow(ui, page, IDC_WIZ_OBJECT_GRID, 1);
                typed = Property(button_, L"text");
            } else {
                ui.Click(page, IDC_WIZ_OBJECT_EDIT_PROPERTIES); // opens nothing: a modal dialog would hold the click
            }
            ui.PressWizardButton(sheet, IDCANCEL);
        });
        EXPECT_EQ(S_FALSE, hr);
        EXPECT_EQ(c.grid, Join(grid));
        EXPECT_EQ(c.dialog, Join(dialogRows));
        EXPECT_EQ(*c.grid ? L"Cancel" : L"", typed);
        EXPECT_EQ(L"OK", Property(button_, L"text"));
        Answer(L"Host.TextArrayType", CComVariant());
    }
}

TEST_F(PropsPageTest, ALevelThatFailsToLoadLeavesThePageOnThePreviousLevel)
{
    // The grid, the value editor and the object written to stay together: a value typed after the dialog
    // level failed to load goes into the button, whose rows the grid still shows, and Cancel puts both
    // objects back exactly, with no property added to either.
    struct Case {
        const wchar_t* failing;
        int row; // the button's row typed into
        const wchar_t* property;
    };
    const Case cases[] = {
        {L"TestObject.GetDescriptionNames", 3, L"text"},
        {L"TestObject.FillDescriptionTable", 2, L"name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(drv::Narrow(c.failing));
        ASSERT_NO_FATAL_FAILURE(PickButton());
        std::wstring gridAfterFailure, buttonTyped, dialogTyped, dialogRows;
        HRESULT hr = Run(NewWizard(), [&](drv::Ui& ui) {
            HWND sheet = WaitSheet(ui);
            HWND page = GoToPropsPage(ui, sheet);
            Fail(c.failing, E_FAIL, 1);
            SelectTreeLevel(ui, page, IDC_WIZ_OBJECT_TREE, 1);
            gridAfterFailure = Names(GridRows(ui, page, IDC_WIZ_OBJECT_GRID));
            ClickGridRow(ui, page, IDC_WIZ_OBJECT_GRID, c.row);
            TypeValue(ui, page, L"Typed");
            ClickGridRow(ui, page, IDC_WIZ_OBJECT_GRID, 1);
            buttonTyped = Property(button_, c.property);
            dialogTyped = Property(dialog_, c.property);
            // The level loads once it can: its own rows, and its own object written.
            SelectTreeLevel(ui, page, IDC_WIZ_OBJECT_TREE, 0);
            SelectTreeLevel(ui, page, IDC_WIZ_OBJECT_TREE, 1);
            dialogRows = Names(GridRows(ui, page, IDC_WIZ_OBJECT_GRID));
            ui.PressWizardButton(sheet, IDCANCEL);
        });
        EXPECT_EQ(S_FALSE, hr);
        EXPECT_EQ(L"class=Button@161|name=OK@161|text=OK@161|enabled=True@161|lines=[complex value]@160", gridAfterFailure);
        EXPECT_EQ(L"Typed", buttonTyped);
        EXPECT_EQ(c.property == std::wstring(L"name") ? L"Login" : L"<missing>", dialogTyped);
        EXPECT_EQ(L"class=Dialog@161|name=Login@161", dialogRows);
        // Cancel: both as they were, and nothing added.
        EXPECT_EQ(L"OK", Property(button_, c.property));
        EXPECT_EQ(L"<missing>", Property(dialog_, L"text"));
        EXPECT_EQ(L"Login", Property(dialog_, L"name"));
    }
}

TEST_F(PropsPageTest, ANewPickWhoseLevelFailsToLoadShowsNoLevelOfTheOldOne)
{
    // A value typed on the button stays pending over Back; the tester picks the dialog instead. On arrival
    // the pending value is written to the button, and when the dialog's description cannot be read the page
    // shows nothing rather than the button's rows: nothing typed can reach an object outside the hierarchy.
    ASSERT_EQ(S_OK, controls_->QueueChoice(2));
    QueuePointsForEdition8(8);
    std::wstring pendingWritten, gridAfterArrival, levels;
    bool valueEnabled = true;
    HRESULT hr = Run(NewWizard(), [&](drv::Ui& ui) {
        HWND sheet = WaitSheet(ui);
        HWND page = GoToPropsPage(ui, sheet);
        ClickGridRow(ui, page, IDC_WIZ_OBJECT_GRID, 3);
        TypeValue(ui, page, L"Pending");
        ui.PressWizardButton(sheet, ID_WIZBACK);
        HWND objectPage = ui.WaitPage(sheet, IDD_WIZ_SELECT_OBJECT);
        ui.Click(objectPage, IDC_WIZ_POINTING_HAND);
        Fail(L"TestObject.GetDescriptionNames", E_FAIL, 1);
        page = NextPage(ui, sheet, IDD_WIZ_OBJECT_PROPS);
        pendingWritten = Property(button_, L"text");
        levels = Join(TreeLevels(ui, page, IDC_WIZ_OBJECT_TREE));
        gridAfterArrival = Names(GridRows(ui, page, IDC_WIZ_OBJECT_GRID));
        valueEnabled = ValueEnabled(ui, page);
        ui.PressWizardButton(sheet, IDCANCEL);
    });
    EXPECT_EQ(S_FALSE, hr);
    EXPECT_EQ(L"Pending", pendingWritten);
    EXPECT_EQ(L"Window:Main|Dialog:Login", levels);
    EXPECT_EQ(L"", gridAfterArrival);
    EXPECT_FALSE(valueEnabled);
    EXPECT_EQ(L"OK", Property(button_, L"text"));
}

TEST_F(PropsPageTest, MissingGridLeavesThePageIncomplete)
{
    ASSERT_EQ(S_OK, controls_->InjectFailure(CComBSTR(L"Grid.Create"), E_FAIL, -1));
    bool next = true;
    HRESULT hr = Run(NewWizard(), [&](drv::Ui& ui) {
        HWND sheet = WaitSheet(ui);
        HWND page = GoToPropsPage(ui, sheet);
        next = ReadButtons(ui, sheet).next;
        ui.Click(page, IDC_WIZ_OBJECT_EDIT_PROPERTIES); // nothing to edit, nothing breaks
        ui.PressWizardButton(sheet, IDCANCEL);
    });
    EXPECT_EQ(S_FALSE, hr);
    EXPECT_FALSE(next);
}

TEST_F(PropsPageTest, FailingGridCallEndsOnlyThatHandler)
{
    ASSERT_EQ(S_OK, controls_->InjectFailure(CComBSTR(L"Grid.GetCellText"), E_FAIL, 1));
    std::wstring shown;
    Run(NewWizard(), [&](drv::Ui& ui) {
        HWND sheet = WaitSheet(ui);
        HWND page = GoToPropsPage(ui, sheet);
        ClickGridRow(ui, page, IDC_WIZ_OBJECT_GRID, 3); // its name cannot be read: nothing shown
        ui.Expect(ValueText(ui, page).empty(), "nothing shown after the failing read");
        ClickGridRow(ui, page, IDC_WIZ_OBJECT_GRID, 2);
        shown = ValueText(ui, page);
        ui.PressWizardButton(sheet, IDCANCEL);
    });
    EXPECT_EQ(L"OK", shown);
}

TEST_F(PropsPageTest, ObjectStateScenarioFromWelcomeToFinishIsStoredAndReadBack)
{
    CComPtr<IRecoveryWizard> wizard = NewWizard();
    ASSERT_TRUE(wizard);
    HRESULT hr = Run(wizard, [&](drv::Ui& ui) {
        HWND sheet = WaitSheet(ui);
        HWND page = GoToPropsPage(ui, sheet);
        ClickGridRow(ui, page, IDC_WIZ_OBJECT_GRID, 3);
        TypeValue(ui, page, L"O.*");
        ui.Click(page, IDC_WIZ_OBJECT_REGEX);
        HWND list = NextPage(ui, sheet, IDD_WIZ_OPERATION_LIST);
        HWND choice = NextPage(ui, sheet, IDD_WIZ_SELECT_OPERATION);
        ui.Click(choice, IDC_WIZ_OPERATION_KEYBOARD_MOUSE);
        HWND click = NextPage(ui, sheet, IDD_WIZ_OPERATION_CLICK);
        ui.Click(click, IDC_WIZ_CLICK_ENTER);
        list = NextPage(ui, sheet, IDD_WIZ_OPERATION_LIST);
        ui.Click(list, IDC_WIZ_ADD_ANOTHER);
        HWND flow = NextPage(ui, sheet, IDD_WIZ_TEST_FLOW);
        ui.Click(flow, IDC_WIZ_OPTION_NEXT_STEP);
        HWND name = NextPage(ui, sheet, IDD_WIZ_DESCRIPTION);
        ui.Type(name, IDC_WIZ_SCENARIO_NAME, L"Button gone");
        HWND last = NextPage(ui, sheet, IDD_WIZ_SUMMARY);
        ui.Expect(ui.Text(last, IDC_WIZ_SUMMARY).rfind(L"Trigger Event:\r\n\tObject state\r\n", 0) == 0, "summary");
        ui.PressWizardButton(sheet, ID_WIZFINISH);
    });
    ASSERT_EQ(S_OK, hr);
    CComPtr<IUnknown> result;
    ASSERT_EQ(S_OK, wizard->get_Scenario(&result));
    CComQIPtr<IRecoveryScenario> scenario(result.p);
    ASSERT_TRUE(scenario);

    wchar_t folder[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, folder);
    std::wstring path = std::wstring(folder) + L"objectstate_road_" + std::to_wstring(::GetCurrentProcessId()) + L".qrs";
    ::DeleteFileW(path.c_str());
    ASSERT_EQ(S_OK, repository_->AddScenario(scenario, CComBSTR(L"Button gone"), 0));
    ASSERT_EQ(S_OK, repository_->Save(CComBSTR(path.c_str()), 1));
    CComPtr<IRecoveryRepository> reopened;
    ASSERT_EQ(S_OK, reopened.CoCreateInstance(L"Orrin.RecoveryRepository"));
    CComQIPtr<IObjectRackClient> client(reopened.p);
    ASSERT_TRUE(client && SUCCEEDED(client->SetRack(rack_)));
    ASSERT_EQ(S_OK, reopened->Open(CComBSTR(path.c_str()), 1));
    CComPtr<IRecoveryScenario> stored;
    ASSERT_EQ(S_OK, reopened->GetScenario(CComBSTR(L"Button gone"), &stored));
    CComPtr<IUnknown> trigger;
    ASSERT_EQ(S_OK, stored->get_Trigger(&trigger));
    EXPECT_EQ(0, flowtest::TriggerType(trigger));
    CComQIPtr<IObjectStateRecoveryTrigger> objectState(trigger.p);
    CComPtr<IUnknown> object;
    ASSERT_TRUE(objectState && SUCCEEDED(objectState->get_TestObject(&object)));
    CComQIPtr<IStandinTestObject> standin(object.p);
    ASSERT_TRUE(standin);
    CComBSTR storedPath;
    standin->GetPath(&storedPath);
    EXPECT_STREQ(L"Window:Main/Dialog:Login/Button:OK", storedPath);
    long flags = 0, valueFlags = 0;
    EXPECT_EQ(L"O.*", Property(standin, L"text", &flags, &valueFlags));
    EXPECT_EQ(1, valueFlags);
    reopened.Release();
    ::DeleteFileW(path.c_str());
}

} // namespace
