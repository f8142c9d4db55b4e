// The read-only scenario properties viewer through its ProgID: which pages a scenario gives (by trigger kind,
// with parts missing), what each page shows, the object-state page's tree and grid, and the calls that show
// nothing.
#include "os_support.h"

#include <commctrl.h>

#include "management/ScenarioPropertiesPS.h"
#include "shared/ObjectHierarchy.h"

namespace {

using namespace ostest;

// The sheet is found by this caption alone, so both Show and the fault test depend on the viewer's
// sheet carrying exactly this text.
const wchar_t kCaption[] = L"Recovery Scenario Properties";

// Each test runs the viewer's modal sheet on one side of drv::Drive and reads it from the other,
// touching the window only through the Ui helper.
class ViewerTest : public ObjectStateTest {
protected:
    // withRack false leaves SetRack uncalled; the last test uses that to get E_FAIL from DoModal
    // without any window being created.
    CComPtr<IScenarioProperties> NewViewer(bool withRack = true)
    {
        CComPtr<IScenarioProperties> viewer;
        // This is an EXPECT, not an ASSERT, because gtest's fatal assertions cannot be used in a
        // function that returns a value; a failed creation returns a null pointer that callers
        // check.
        EXPECT_EQ(S_OK, viewer.CoCreateInstance(L"Orrin.ScenarioProperties"));
        if (viewer && withRack) {
            // The rack goes in through a second interface queried from the viewer; if that query
            // fails, client is null and the expectation fails without making the call.
            CComQIPtr<IObjectRackClient> client(viewer.p);
            EXPECT_TRUE(client && client->SetRack(rack_) == S_OK);
        }
        return viewer;
    }
    // Runs the viewer over the scenario while the script looks at the sheet; answers DoModal's result.
    HRESULT Show(IRecoveryScenario* scenario, const std::function<void(drv::Ui&, HWND)>& look)
    {
        // Every Show builds a fresh viewer, so no page state carries over from one sheet to the
        // next.
        CComPtr<IScenarioProperties> viewer = NewViewer();
        // Returning E_FAIL lets a creation failure show up as a wrong result in the calling test's
        // own check.
        if (!viewer) return E_FAIL;
        // DoModal blocks until the sheet closes, so the look callback runs on the driver side
        // while the sheet is open. The file and name passed here are the strings the general page
        // is expected to echo.
        return drv::Drive([&] { return viewer->DoModal(scenario, CComBSTR(L"C:\\rec\\app.qrs"), CComBSTR(L"Login lost")); },
                          [&](drv::Ui& ui) {
                              HWND sheet = ui.WaitWindow(kCaption);
                              look(ui, sheet);
                              // Cancel is what ends the modal loop; if it were left out, DoModal
                              // would never return and Drive would not finish.
                              ui.Click(sheet, IDCANCEL);
                          });
    }
    // The template ids of the sheet's pages, in order (each page shown once to learn it).
    static std::vector<int> PageIds(drv::Ui& ui, HWND sheet)
    {
        std::vector<int> ids;
        // The tab control's item count is taken as the number of pages.
        HWND tabs = reinterpret_cast<HWND>(ui.Send(sheet, PSM_GETTABCONTROL));
        int count = static_cast<int>(ui.Send(tabs, TCM_GETITEMCOUNT));
        for (int i = 0; i < count; ++i) {
            // A property sheet creates a page only when it is selected, so each page is selected
            // and settled before its template id can be read. For example, four tabs give four ids
            // in tab order.
            ui.Send(sheet, PSM_SETCURSEL, i, 0);
            ui.Settle();
            ids.push_back(ui.CurrentPageId(sheet));
        }
        // Going back to the first page lets callers start from the general page, as the sheet
        // first opened.
        ui.Send(sheet, PSM_SETCURSEL, 0, 0);
        return ids;
    }
    static HWND ShowPage(drv::Ui& ui, HWND sheet, int index, int id)
    {
        ui.Send(sheet, PSM_SETCURSEL, index, 0);
        // Passing the expected template id to WaitPage makes a wrong page at that index fail,
        // rather than reading controls from another dialog.
        return ui.WaitPage(sheet, id);
    }
    CComPtr<IRecoveryScenario> Scenario(IUnknown* trigger, long option = 2)
    {
        std::vector<CComPtr<IUnknown>> operations;
        // A single keyboard action gives the operations list exactly one row, which
        // PostRecoveryTextAndTheRestartRow counts on.
        operations.push_back(CComPtr<IUnknown>(NewKeyboardAction({0x0D}).p));
        // The description uses a bare "\n", and the general page is expected to show it as "\r\n".
        // The post-recovery option defaults to 2 unless a test passes another.
        return NewScenario(trigger, operations, option, L"First line\nsecond line");
    }
};

TEST_F(ViewerTest, PagesFollowTheTriggerKindAndWhatTheScenarioCanGive)
{
    // The object-state case needs button_, which exists only after MakeApplication.
    MakeApplication();
    struct Case {
        const char* what;
        int trigger; // 0 object state, 1 pop-up, 2 error, 3 crash
        const wchar_t* failing;
        std::vector<int> pages;
    };
    // Each failing name makes that one scenario call return E_FAIL. A missing trigger, or a
    // trigger without a type, leaves only the first page. Missing operations or a missing option
    // drops the last two pages. A missing description keeps every page but blanks the text.
    const Case cases[] = {
        {"object state", 0, nullptr, {147, 153, 151, 152}},
        {"pop-up", 1, nullptr, {147, 148, 151, 152}},
        {"test run error", 2, nullptr, {147, 149, 151, 152}},
        {"crash", 3, nullptr, {147, 150, 151, 152}},
        {"no description", 1, L"Scenario.get_Description", {147, 148, 151, 152}},
        {"no trigger", 1, L"Scenario.get_Trigger", {147}},
        {"trigger without type", 1, L"PopUpTrigger.GetType", {147}},
        {"no operations", 2, L"Scenario.get_Operations", {147, 149}},
        {"no option", 3, L"Scenario.get_PostRecoveryOption", {147, 150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Any trigger value other than 0, 1 or 2 falls through to a crash trigger.
        CComPtr<IRecoveryTrigger> trigger = c.trigger == 0   ? NewObjectStateTrigger(button_)
                                            : c.trigger == 1 ? NewPopupTrigger(L"Error", 0, L"Failed", 0)
                                            : c.trigger == 2 ? NewErrorTrigger(static_cast<HRESULT>(0x80040208))
                                                             : NewCrashTrigger(L"app.exe");
        CComPtr<IRecoveryScenario> scenario = Scenario(trigger);
        // The failure is injected only after the scenario is built, and it is undone at the end of
        // the pass, so each case sees only its own failure.
        if (c.failing) Fail(c.failing, E_FAIL);
        std::vector<int> seen;
        std::wstring description;
        HRESULT hr = Show(scenario, [&](drv::Ui& ui, HWND sheet) {
            seen = PageIds(ui, sheet);
            HWND general = ShowPage(ui, sheet, 0, IDD_PROP_GENERAL);
            description = ui.Text(general, IDC_PROP_DESCRIPTION);
            ui.ExpectEq(ui.Text(general, IDC_PROP_FILE), L"C:\\rec\\app.qrs", "file");
            ui.ExpectEq(ui.Text(general, IDC_PROP_NAME), L"Login lost", "name");
        });
        EXPECT_EQ(S_OK, hr);
        EXPECT_EQ(c.pages, seen);
        // Only the description failure gives an empty text; otherwise the stored "\n" must come
        // back as "\r\n".
        EXPECT_EQ(c.failing && std::wstring(c.failing) == L"Scenario.get_Description" ? L"" : L"First line\r\nsecond line",
                  description);
        // Resets the failing call to S_OK; without this, the next case would inherit the failure
        // and its page list would be wrong.
        if (c.failing) Fail(c.failing, S_OK, 0);
    }
}

TEST_F(ViewerTest, PostRecoveryTextAndTheRestartRow)
{
    // The array is indexed by option - 1. Codes 5 and 7 share one text, and so do 6 and 8; they
    // differ only by the restart row checked below.
    const wchar_t* texts[] = {L"Repeat current step and continue", L"Proceed to next step",
                              L"Proceed to next action or component iteration", L"Proceed to next test iteration",
                              L"Restart current test run", L"Stop the test run", L"Restart current test run",
                              L"Stop the test run"};
    for (long option = 1; option <= 8; ++option) {
        SCOPED_TRACE(option);
        CComPtr<IRecoveryScenario> scenario = Scenario(NewErrorTrigger(0), option);
        std::wstring text;
        std::vector<std::vector<std::wstring>> rows;
        Show(scenario, [&](drv::Ui& ui, HWND sheet) {
            HWND actions = ShowPage(ui, sheet, 2, IDD_PROP_ACTIONS);
            rows = ui.ListRows(actions, IDC_PROP_OPERATIONS);
            HWND post = ShowPage(ui, sheet, 3, IDD_PROP_POST_RECOVERY);
            text = ui.Text(post, IDC_PROP_OPTION);
        });
        EXPECT_EQ(texts[option - 1], text);
        // Options 7 and 8 add a second row after the single keyboard action, with first column
        // "Restart Microsoft Windows". For example, option 7 expects 2 rows and option 3 expects
        // 1.
        bool restart = option == 7 || option == 8;
        ASSERT_EQ(restart ? 2u : 1u, rows.size());
        EXPECT_EQ(restart, rows.back().at(0) == L"Restart Microsoft Windows");
    }
    // A code outside 1 to 8 has no text.
    EXPECT_TRUE(PostRecoveryProperties::TextFor(0).IsEmpty());
    // TextFor is static, so the out-of-range codes are checked without showing any sheet.
    EXPECT_TRUE(PostRecoveryProperties::TextFor(9).IsEmpty());
}

TEST_F(ViewerTest, ErrorPageTexts)
{
    struct Case {
        HRESULT code;
        const wchar_t* error;
        const wchar_t* descriptionStart; // empty: no description
    };
    // A null error only requires some non-empty error text. An empty descriptionStart requires the
    // description itself to be empty.
    const Case cases[] = {
        {0, L"Any error", L"Any error code that is returned by a "},
        {static_cast<HRESULT>(0x80040202), L"Object not found", L"No object within the specified parent object"},
        {static_cast<HRESULT>(0x80040208), L"Object is disabled", L"Vestrel cannot perform the step because the object specified in the step is currently disabled."},
        {static_cast<HRESULT>(0x8004020A), nullptr, L"More than one item in the list, menu, or tree"},
        {E_OUTOFMEMORY, nullptr, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        std::wstring error, description;
        Show(Scenario(NewErrorTrigger(c.code)), [&](drv::Ui& ui, HWND sheet) {
            HWND page = ShowPage(ui, sheet, 1, IDD_PROP_ERROR);
            error = ui.Text(page, IDC_PROP_ERROR_TEXT);
            description = ui.Text(page, IDC_PROP_ERROR_DESCRIPTION);
        });
        if (c.error) {
            EXPECT_EQ(c.error, error);
        }
        EXPECT_FALSE(error.empty());
        // rfind starting at position 0 can only match at the very start, so this checks a prefix.
        // An empty prefix always matches at 0, so the check that follows covers that case.
        EXPECT_EQ(0u, description.rfind(c.descriptionStart, 0)) << drv::Narrow(description);
        if (!*c.descriptionStart) {
            EXPECT_TRUE(description.empty());
        }
    }
}

TEST_F(ViewerTest, PopupAndCrashPagesShowTheTrigger)
{
    std::wstring title, text;
    bool titleUsed = false, titleRegex = true, textUsed = false, textRegex = false;
    // The title gets 1 and the text 0 after their strings, and the checks below expect the title's
    // regex box ticked and the text's left clear.
    Show(Scenario(NewPopupTrigger(L"Error.*", 1, L"Disk full\nRetry?", 0)), [&](drv::Ui& ui, HWND sheet) {
        HWND page = ShowPage(ui, sheet, 1, IDD_PROP_POPUP);
        title = ui.Text(page, IDC_PROP_TITLE);
        text = ui.Text(page, IDC_PROP_TEXT);
        titleUsed = ui.Checked(page, IDC_PROP_TITLE_USED);
        titleRegex = ui.Checked(page, IDC_PROP_TITLE_REGEX);
        textUsed = ui.Checked(page, IDC_PROP_TEXT_USED);
        textRegex = ui.Checked(page, IDC_PROP_TEXT_REGEX);
        // Only the title's regex box is tested for being disabled.
        ui.Expect(!ui.Enabled(page, IDC_PROP_TITLE_REGEX), "check boxes are read-only");
    });
    EXPECT_EQ(L"Error.*", title);
    EXPECT_EQ(L"Disk full\r\nRetry?", text);
    EXPECT_TRUE(titleUsed && titleRegex && textUsed && !textRegex);

    std::vector<std::vector<std::wstring>> processes;
    Show(Scenario(NewCrashTrigger(L"flights.exe")), [&](drv::Ui& ui, HWND sheet) {
        HWND page = ShowPage(ui, sheet, 1, IDD_PROP_CRASH);
        processes = ui.ListRows(page, IDC_PROP_PROCESSES);
    });
    // One process name on the trigger gives exactly one list row.
    ASSERT_EQ(1u, processes.size());
    EXPECT_EQ(L"flights.exe", processes[0].at(0));
}

TEST_F(ViewerTest, CrashPageShowsTheNamesInTheTriggersOrder)
{
    // Neither sorted nor reversed: only the trigger's own order gives this list.
    const std::vector<std::wstring> stored{L"zeta.exe", L"alpha.exe", L"mid.exe", L"beta.exe"};
    std::vector<std::wstring> shown;
    HRESULT hr = Show(Scenario(NewCrashTrigger(stored)), [&](drv::Ui& ui, HWND sheet) {
        HWND page = ShowPage(ui, sheet, 1, IDD_PROP_CRASH);
        for (const auto& row : ui.ListRows(page, IDC_PROP_PROCESSES)) shown.push_back(row.at(0));
    });
    EXPECT_EQ(S_OK, hr);
    // Both lists are joined into one string, so a mismatch prints the whole order on each side.
    EXPECT_EQ(Join(stored), Join(shown));
}

TEST_F(ViewerTest, NameArraysOfEveryElementTypeTheHostMayHandOver)
{
    // Texts come as BSTRs or as VARIANTs holding them; an array of anything else shows no name and breaks
    // nothing.
    MakeApplication();
    struct Case {
        long type;
        const wchar_t* processes;
        const wchar_t* properties;
    };
    const Case cases[] = {
        {VT_BSTR, L"flights.exe", L"class|name|text|enabled|lines"},
        {VT_VARIANT, L"flights.exe", L"class|name|text|enabled|lines"},
        {VT_I4, L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Tells the host which element type to use for name arrays. It is reset to an empty
        // variant at the end of each pass, so later cases start from the default.
        Answer(L"Host.TextArrayType", CComVariant(c.type));
        std::vector<std::wstring> processes;
        HRESULT crashHr = Show(Scenario(NewCrashTrigger(L"flights.exe")), [&](drv::Ui& ui, HWND sheet) {
            HWND page = ShowPage(ui, sheet, 1, IDD_PROP_CRASH);
            for (const auto& row : ui.ListRows(page, IDC_PROP_PROCESSES)) processes.push_back(row.at(0));
        });
        EXPECT_EQ(S_OK, crashHr);
        // With VT_I4, both the process list and the grid names are expected empty, while DoModal
        // still returns S_OK.
        EXPECT_EQ(c.processes, Join(processes));

        std::vector<std::wstring> names;
        HRESULT objectHr = Show(Scenario(NewObjectStateTrigger(button_)), [&](drv::Ui& ui, HWND sheet) {
            HWND page = ShowPage(ui, sheet, 1, IDD_PROP_OBJECT_STATE);
            // Column 1 of the object grid holds the property name, the same column
            // ObjectStatePageLoadsTheTreeAndTheGrid reads names from.
            for (const auto& row : GridRows(ui, page, IDC_PROP_OBJECT_GRID)) names.push_back(row.at(1));
        });
        EXPECT_EQ(S_OK, objectHr);
        EXPECT_EQ(c.properties, Join(names));
        Answer(L"Host.TextArrayType", CComVariant());
    }
}

TEST_F(ViewerTest, AFaultInsideTheViewerIsNoSuccess)
{
    // The viewer vanishes when a component faults inside it; the caller is told it failed.
    struct Case {
        const char* what;
        bool showCrashPage;
        HRESULT expected;
    };
    const Case cases[] = {
        {"closed before the faulting page", false, S_OK},
        {"the faulting page shown", true, E_FAIL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The trigger lives on the stack, so the scenario built from it is released within the
        // same pass.
        flowtest::FaultingCrashTrigger trigger;
        CComPtr<IRecoveryScenario> scenario = Scenario(static_cast<IRecoveryTrigger*>(&trigger));
        CComPtr<IScenarioProperties> viewer = NewViewer();
        ASSERT_TRUE(viewer);
        HRESULT hr = drv::Drive([&] { return viewer->DoModal(scenario, CComBSTR(L"C:\\rec\\app.qrs"), CComBSTR(L"Crash")); },
                                [&](drv::Ui& ui) {
                                    HWND sheet = ui.WaitWindow(kCaption);
                                    if (c.showCrashPage) {
                                        // Selecting page 1 creates the crash page, which is where
                                        // the fault happens. Without it the sheet closes normally
                                        // and DoModal returns S_OK.
                                        ui.Send(sheet, PSM_SETCURSEL, 1, 0);
                                        ui.Settle();
                                    }
                                    // The sheet may have gone with its page.
                                    ::PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
                                });
        EXPECT_EQ(c.expected, hr);
        // The scenario is released while the stack trigger it was built from still exists.
        scenario.Release();
    }
}

TEST_F(ViewerTest, AFailingGridCallEndsOnlyItsHandler)
{
    MakeApplication();
    // Grid.Load is made to fail with E_FAIL. The first grid fill is expected to come back empty,
    // and a later fill after a tree selection is expected to work.
    ASSERT_EQ(S_OK, controls_->InjectFailure(CComBSTR(L"Grid.Load"), E_FAIL, 1));
    // The value 99 can never be a real row count here, so reading 0 proves the grid was actually
    // read.
    size_t first = 99;
    std::vector<std::vector<std::wstring>> dialogRows;
    HRESULT hr = Show(Scenario(NewObjectStateTrigger(button_)), [&](drv::Ui& ui, HWND sheet) {
        HWND page = ShowPage(ui, sheet, 1, IDD_PROP_OBJECT_STATE);
        first = GridRows(ui, page, IDC_PROP_OBJECT_GRID).size();
        // Selecting tree level 1 reloads the grid. Two rows, with "Login" in the third column of
        // the second, show that this load worked after the first one failed.
        SelectTreeLevel(ui, page, IDC_PROP_OBJECT_TREE, 1);
        dialogRows = GridRows(ui, page, IDC_PROP_OBJECT_GRID);
    });
    EXPECT_EQ(S_OK, hr) << "a grid that refused a call is no fault of the viewer";
    EXPECT_EQ(0u, first);
    ASSERT_EQ(2u, dialogRows.size());
    EXPECT_EQ(L"Login", dialogRows[1].at(2));
}

TEST_F(ViewerTest, ObjectStatePageLoadsTheTreeAndTheGrid)
{
    MakeApplication(true);
    std::vector<std::wstring> levels;
    std::vector<std::vector<std::wstring>> buttonRows, dialogRows;
    std::vector<std::wstring> typeColumn;
    long long module = 0, images = 0;
    Show(Scenario(NewObjectStateTrigger(button_)), [&](drv::Ui& ui, HWND sheet) {
        HWND page = ShowPage(ui, sheet, 1, IDD_PROP_OBJECT_STATE);
        // Levels are read top-down as class:name, with the trigger's button last.
        levels = TreeLevels(ui, page, IDC_PROP_OBJECT_TREE);
        buttonRows = GridRows(ui, page, IDC_PROP_OBJECT_GRID);
        typeColumn = ShownFirstColumn(page, IDC_PROP_OBJECT_GRID);
        module = GridValue(ui, page, IDC_PROP_OBJECT_GRID, objectprobe::kGridModule);
        images = GridValue(ui, page, IDC_PROP_OBJECT_GRID, objectprobe::kGridImagesLoad);
        SelectTreeLevel(ui, page, IDC_PROP_OBJECT_TREE, 1);
        dialogRows = GridRows(ui, page, IDC_PROP_OBJECT_GRID);
    });
    EXPECT_EQ(L"Window:Main|Dialog:Login|Button:OK", Join(levels));
    // The description's shown properties (0x40); 0x10 without 0x40 is not shown.
    std::vector<std::wstring> names;
    // Each row becomes name=value@first-column, so one joined string checks names, values and the
    // per-row number together.
    for (const auto& row : buttonRows) names.push_back(row.at(1) + L"=" + row.at(2) + L"@" + row.at(0));
    EXPECT_EQ(L"class=Button@161|name=OK@161|text=OK@161|enabled=True@161|lines=[complex value]@160",
              Join(names));
    // The grid names its images from the library's own resources, in full.
    EXPECT_EQ(reinterpret_cast<LONG_PTR>(library_), module);
    EXPECT_EQ(1, images);
    // The Type column draws the plain-value bitmap on the first four rows and the pattern one on the last.
    EXPECT_EQ(L"image 0|image 0|image 0|image 0|image 1", Join(typeColumn));
    ASSERT_EQ(2u, dialogRows.size());
    EXPECT_EQ(L"Login", dialogRows[1].at(2));
}

TEST_F(ViewerTest, ObjectStateTreeEndsOnEmptyParentCycleAndFailure)
{
    MakeApplication();
    // The top of the chain: one level.
    std::vector<std::wstring> levels;
    // window_ has no parent, so the walk stops after a single level.
    Show(Scenario(NewObjectStateTrigger(window_)), [&](drv::Ui& ui, HWND sheet) {
        levels = TreeLevels(ui, ShowPage(ui, sheet, 1, IDD_PROP_OBJECT_STATE), IDC_PROP_OBJECT_TREE);
    });
    EXPECT_EQ(L"Window:Main", Join(levels));

    // A chain that comes back to the button ends where it would repeat.
    CComPtr<IStandinTestObject> loop;
    ASSERT_EQ(S_OK, script_->CreateTestObject(CComBSTR(L"Window"), CComBSTR(L"Loop"), &loop));
    // With loop's parent set to the button and the window's parent set to loop, the walk up from
    // the button goes dialog, window, loop and then would reach the button again. It stops there,
    // leaving four levels with Loop on top.
    ASSERT_EQ(S_OK, loop->SetProperty(CComBSTR(L"parent"), AsObject(button_), 0, 0));
    ASSERT_EQ(S_OK, window_->SetProperty(CComBSTR(L"parent"), AsObject(loop), 0, 0));
    Show(Scenario(NewObjectStateTrigger(button_)), [&](drv::Ui& ui, HWND sheet) {
        levels = TreeLevels(ui, ShowPage(ui, sheet, 1, IDD_PROP_OBJECT_STATE), IDC_PROP_OBJECT_TREE);
    });
    EXPECT_EQ(L"Window:Loop|Window:Main|Dialog:Login|Button:OK", Join(levels));
    // Break the loop again: the objects hold each other.
    window_->SetProperty(CComBSTR(L"parent"), CComVariant(), 0, 0);
    loop->SetProperty(CComBSTR(L"parent"), CComVariant(), 0, 0);

    // A parent that cannot be read leaves the tree empty, and the sheet still shows.
    Fail(L"TestObject.GetProperty:parent", E_FAIL);
    // The vector is seeded non-empty, so an empty result proves TreeLevels ran and found nothing.
    levels = {L"unread"};
    HRESULT hr = Show(Scenario(NewObjectStateTrigger(button_)), [&](drv::Ui& ui, HWND sheet) {
        levels = TreeLevels(ui, ShowPage(ui, sheet, 1, IDD_PROP_OBJECT_STATE), IDC_PROP_OBJECT_TREE);
    });
    EXPECT_EQ(S_OK, hr);
    EXPECT_TRUE(levels.empty());
}

TEST_F(ViewerTest, ObjectStateTreeOfParentsThatNeverEndStopsAtTheDepthLimit)
{
    MakeApplication();
    // Above the window every "parent" read answers a new object: only the depth limit ends the walk.
    ASSERT_EQ(S_OK, window_->MakeParentsEndless());
    std::vector<std::wstring> levels;
    HRESULT hr = Show(Scenario(NewObjectStateTrigger(button_)), [&](drv::Ui& ui, HWND sheet) {
        levels = TreeLevels(ui, ShowPage(ui, sheet, 1, IDD_PROP_OBJECT_STATE), IDC_PROP_OBJECT_TREE);
    });
    EXPECT_EQ(S_OK, hr);
    // The three real levels sit at the bottom, so the top entry is the generated parent numbered
    // kMaxHierarchyDepth - 3. For example, a limit of 10 would put "Window:Level 7" first.
    ASSERT_EQ(kMaxHierarchyDepth, levels.size());
    EXPECT_EQ(L"Window:Level " + std::to_wstring(kMaxHierarchyDepth - 3), levels.front());
    // Takes the last three levels, which must be the real window, dialog and button in that order.
    EXPECT_EQ(L"Window:Main|Dialog:Login|Button:OK", Join({levels.end() - 3, levels.end()}));
}

TEST_F(ViewerTest, CloseButtonOnlyAndCallsThatShowNothing)
{
    bool okVisible = true;
    std::wstring close;
    HRESULT hr = Show(Scenario(NewErrorTrigger(0)), [&](drv::Ui& ui, HWND sheet) {
        // The sheet is expected to hide OK and relabel Cancel as Close.
        okVisible = ui.Visible(sheet, IDOK);
        close = ui.Text(sheet, IDCANCEL);
    });
    EXPECT_EQ(S_OK, hr);
    EXPECT_FALSE(okVisible);
    EXPECT_EQ(L"Close", close);

    // Counts the windows created from here on; each of the three calls below must fail before
    // creating one.
    flowtest::WindowCreationCounter windows;
    // A null scenario, and the rack, which is not a scenario, both give E_NOINTERFACE. A viewer
    // that was never given a rack gives E_FAIL even when the scenario is valid.
    EXPECT_EQ(E_NOINTERFACE, NewViewer()->DoModal(nullptr, CComBSTR(L"f"), CComBSTR(L"n")));
    EXPECT_EQ(E_NOINTERFACE, NewViewer()->DoModal(rack_, CComBSTR(L"f"), CComBSTR(L"n")));
    EXPECT_EQ(E_FAIL, NewViewer(false)->DoModal(Scenario(NewErrorTrigger(0)), CComBSTR(L"f"), CComBSTR(L"n")));
    EXPECT_EQ(0, windows.Count());
}

} // namespace
