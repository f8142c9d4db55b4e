// The wizard's main road through COM, as the manager runs it: a new pop-up scenario from the welcome page to
// Finish, read back, stored in a scenario file and read from the file again; then the same scenario edited,
// every page showing what it holds, and Finish making a new scenario object. Cancel on the last page gives
// nothing.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edition8_points.h"
#include "flow_support.h"
#include "ops_support.h"
#include "ui/Wnd.h"

namespace {

using namespace flowtest;
using Rows = std::vector<std::vector<std::wstring>>;

// What a finished scenario holds, in comparable form.
struct ScenarioContent {
    // Read always sets this from the trigger. The tests expect 1 for a pop-up trigger.
    long triggerType = -1;
    PopupValues popup;
    // In the order the scenario holds them. 3 is the keyboard operation and 0 the button
    // operation, as Read uses them.
    std::vector<long> operationTypes;
    std::vector<DWORD> keyEvents;            // of the keyboard operation
    std::vector<std::wstring> buttonArguments; // of the button operation
    // The post-recovery option. Choosing "Restart current test run" gives 5. The edit test builds
    // its scenario with 8 and expects 8 back.
    long option = 0;
    std::wstring description;
};

// Collects the trigger's type and pop-up values, then the type of each operation and, for types 3
// and 0, their key events or arguments, then the option and description. Failed getters are
// recorded with EXPECT and reading goes on. If two operations share type 3 or 0, only the last
// one's details are kept.
ScenarioContent Read(IRecoveryScenario* scenario)
{
    ScenarioContent content;
    CComPtr<IUnknown> trigger;
    EXPECT_EQ(S_OK, scenario->get_Trigger(&trigger));
    content.triggerType = TriggerType(trigger);
    ReadPopup(trigger, content.popup);
    SAFEARRAY* operations = nullptr;
    EXPECT_EQ(S_OK, scenario->get_Operations(&operations));
    // With no array, upper stays below lower, so the loop runs zero times.
    LONG lower = 0, upper = -1;
    if (operations) {
        ::SafeArrayGetLBound(operations, 1, &lower);
        ::SafeArrayGetUBound(operations, 1, &upper);
    }
    for (LONG i = lower; i <= upper; ++i) {
        CComPtr<IUnknown> element;
        ::SafeArrayGetElement(operations, &i, &element.p);
        CComQIPtr<IRecoveryAction> action(element.p);
        const long type = opstest::ActionType(action);
        content.operationTypes.push_back(type);
        if (type == 3) content.keyEvents = opstest::KeyEventsOf(action);
        if (type == 0) content.buttonArguments = opstest::ArgumentsOf(action);
    }
    // The getter hands the array over, so Read destroys it.
    if (operations) ::SafeArrayDestroy(operations);
    EXPECT_EQ(S_OK, scenario->get_PostRecoveryOption(&content.option));
    CComBSTR description;
    EXPECT_EQ(S_OK, scenario->get_Description(&description));
    // A null BSTR reads as an empty string, so a missing description and an empty one compare
    // alike.
    content.description = description.m_str ? description.m_str : L"";
    return content;
}

// The summary page text expected after the first test's choices. The button click is listed under
// the same "Keyboard or mouse operation" heading as the keys. Lines end in \r\n and items are
// indented by a tab.
const wchar_t kSummary[] =
    L"Trigger Event:\r\n\tPop-up window\r\nRecovery Operations:\r\n\tKeyboard or mouse operation\r\n"
    L"\tKeyboard or mouse operation\r\nPost-Recovery Test Run Options:\r\n\tRestart current test run";

// Adds a "Disk error" dialog with Retry and Cancel buttons to the script and makes Retry the
// picked object, so every test starts with the same application under test.
class MainRoad : public WizardTest {
protected:
    void SetUp() override
    {
        WizardTest::SetUp();
        // A fatal failure inside the base SetUp does not stop this function, so the return keeps
        // the rest from running on a half-built fixture.
        if (HasFatalFailure()) return;
        // The application under test: a dialog with two buttons; the tester points at "Retry".
        ASSERT_EQ(S_OK, script_->CreateTestObject(CComBSTR(L"Dialog"), CComBSTR(L"Disk error"), &dialog_));
        // retry_ is set only on the first pass, so it holds Retry and not Cancel.
        for (const wchar_t* label : {L"Retry", L"Cancel"}) {
            CComPtr<IStandinTestObject> button;
            ASSERT_EQ(S_OK, dialog_->AddChild(CComBSTR(L"Button"), CComBSTR(label), &button));
            if (!retry_) retry_ = button;
        }
        // The pointing-hand clicks in the tests below read "Retry" as the pointed button's label,
        // which matches this pick.
        ASSERT_EQ(S_OK, script_->SetPickedObject(retry_));
        QueuePointsForEdition8(8);
    }

    // Presses Next, waits until the sheet shows the page with the `expected` dialog id, and lets
    // it settle before handing back that page's window.
    static HWND Next(drv::Ui& ui, HWND sheet, int expected)
    {
        ui.PressWizardButton(sheet, ID_WIZNEXT);
        HWND page = ui.WaitPage(sheet, expected);
        ui.Settle();
        return page;
    }

    // From the operation list: one more operation of the keyboard and button page, made by `make`.
    static HWND AddClickOperation(drv::Ui& ui, HWND sheet, const std::function<void(HWND)>& make)
    {
        // No click is made here: the keyboard-or-mouse choice is expected to be checked already
        // when the choice page opens.
        HWND choice = Next(ui, sheet, IDD_WIZ_SELECT_OPERATION);
        ui.Expect(ui.Checked(choice, IDC_WIZ_OPERATION_KEYBOARD_MOUSE), "keyboard or mouse is chosen");
        HWND click = Next(ui, sheet, IDD_WIZ_OPERATION_CLICK);
        // `make` must leave the click page complete, or the Next below cannot reach the list; an
        // empty `make` keeps the page as it opens, which the cancel test relies on.
        make(click);
        return Next(ui, sheet, IDD_WIZ_OPERATION_LIST);
    }

    CComPtr<IStandinTestObject> dialog_;
    CComPtr<IStandinTestObject> retry_;
};

// Drives a new wizard from the welcome page to Finish, with the summary text kept for later. The
// wizard's properties and the scenario are checked after that. The scenario is then saved to a
// file through the repository and read back by a fresh repository object, field by field.
TEST_F(MainRoad, NewPopupScenarioFromWelcomeToFinishIsStoredAndReadBack)
{
    CComPtr<IRecoveryWizard> wizard = NewWizard();
    ASSERT_TRUE(wizard);
    std::wstring summary;
    HRESULT hr = Run(wizard, [&](drv::Ui& ui) {
        HWND sheet = WaitSheet(ui);
        ui.WaitPage(sheet, IDD_WIZ_WELCOME);
        Buttons b = ReadButtons(ui, sheet);
        // Back is off and Finish is shown but disabled on the welcome page.
        ui.Expect(!b.back && b.next && !b.finish && b.finishVisible, "first page: Next, Finish shown disabled");

        HWND popup = GoToTriggerPage(ui, sheet, IDC_WIZ_TRIGGER_POPUP, IDD_WIZ_POPUP);
        TypePopupValue(ui, popup, PopupValue::kTitle, L"Disk error");
        ui.Click(popup, IDC_WIZ_POPUP_TEXT_CHECK);
        // The typed \r comes back as \n in the pop-up text (see the built.popup.text check), while
        // the description's typed \r comes back as \r\n.
        TypePopupValue(ui, popup, PopupValue::kText, L"The disk is full.\rRetry or cancel.");

        HWND list = Next(ui, sheet, IDD_WIZ_OPERATION_LIST);
        b = ReadButtons(ui, sheet);
        ui.Expect(b.back && b.next && !b.finish && b.finishVisible, "middle page: Back and Next");

        list = AddClickOperation(ui, sheet, [&](HWND click) {
            ui.Click(click, IDC_WIZ_PRESS_KEYS);
            // The low byte is the virtual key 'S' and the high byte the Ctrl flag. The list shows
            // this as "Control + S".
            ui.Send(ui.Item(click, IDC_WIZ_HOTKEY), HKM_SETHOTKEY, MAKEWORD('S', HOTKEYF_CONTROL));
        });
        list = AddClickOperation(ui, sheet, [&](HWND click) {
            ui.Click(click, IDC_WIZ_CLICK_LABEL);
            b = ReadButtons(ui, sheet);
            // With "click label" chosen but no label yet, Next stays disabled until the pointing
            // hand fills in Retry from the picked object.
            ui.Expect(b.back && !b.next, "no label yet: the middle page is incomplete");
            ui.Click(click, IDC_WIZ_POINTING_HAND);
            ui.ExpectEq(ui.Text(click, IDC_WIZ_BUTTON_LABELS), L"Retry", "the pointed button's label");
        });
        Rows rows = ui.ListRows(list, IDC_WIZ_OPERATION_LIST);
        ui.ExpectEq(static_cast<long long>(rows.size()), 2, "two operations listed");
        if (rows.size() == 2) {
            ui.ExpectEq(rows[0][1], L"Control + S", "the key operation's details");
            // The trailing space is part of the row's text.
            ui.ExpectEq(rows[1][1], L"Click button with label: Retry ", "the button operation's details");
        }
        // Before this click, Next from the list opened the operation choice (see
        // AddClickOperation). After it, Next leads to the test flow page.
        ui.Click(list, IDC_WIZ_ADD_ANOTHER);

        HWND flow = Next(ui, sheet, IDD_WIZ_TEST_FLOW);
        ui.Click(flow, IDC_WIZ_OPTION_RESTART_RUN);
        HWND name = Next(ui, sheet, IDD_WIZ_DESCRIPTION);
        b = ReadButtons(ui, sheet);
        // An empty scenario name keeps Next disabled.
        ui.Expect(b.back && !b.next, "no name yet: Next disabled");
        ui.Type(name, IDC_WIZ_SCENARIO_NAME, L"Disk full");
        ui.Type(name, IDC_WIZ_DESCRIPTION, L"Retries the save.\rThen restarts the run.");

        HWND last = Next(ui, sheet, IDD_WIZ_SUMMARY);
        b = ReadButtons(ui, sheet);
        ui.Expect(b.back && !b.next && b.finish, "last page: Back and Finish");
        summary = ui.Text(last, IDC_WIZ_SUMMARY);
        // This gives AddToCurrent 1 and AddToDefault 0 after Finish.
        ui.Click(last, IDC_WIZ_ADD_TO_CURRENT);
        ui.PressWizardButton(sheet, ID_WIZFINISH);
    });
    ASSERT_EQ(S_OK, hr);
    // Compared after Run, outside the UI script.
    EXPECT_EQ(std::wstring(kSummary), summary);

    CComPtr<IRecoveryScenario> scenario = HeldScenario(wizard);
    ASSERT_TRUE(scenario);
    CComBSTR name;
    ASSERT_EQ(S_OK, wizard->get_ScenarioName(&name));
    EXPECT_TRUE(name == L"Disk full");
    long addToCurrent = -1, addToDefault = -1;
    EXPECT_EQ(S_OK, wizard->get_AddToCurrent(&addToCurrent));
    EXPECT_EQ(S_OK, wizard->get_AddToDefault(&addToDefault));
    EXPECT_EQ(1, addToCurrent);
    EXPECT_EQ(0, addToDefault);

    const ScenarioContent built = Read(scenario);
    // 1 is the pop-up trigger chosen on the trigger page.
    EXPECT_EQ(1, built.triggerType);
    EXPECT_EQ(std::wstring(L"Disk error"), built.popup.title);
    EXPECT_EQ(std::wstring(L"The disk is full.\nRetry or cancel."), built.popup.text);
    // The keyboard operation comes first and the button second, in the order they were added.
    EXPECT_EQ((std::vector<long>{3, 0}), built.operationTypes);
    // The key comes up before Ctrl, so nothing stays pressed at replay.
    EXPECT_EQ((std::vector<DWORD>{0x10011, 0x10053, 0x30053, 0x30011}), built.keyEvents);
    // The pointed label, then the action.
    EXPECT_EQ((std::vector<std::wstring>{L"Retry", L"Click"}), built.buttonArguments);
    // From "Restart current test run" on the test flow page.
    EXPECT_EQ(5, built.option);
    EXPECT_EQ(std::wstring(L"Retries the save.\r\nThen restarts the run."), built.description);

    // The manager's part: store it in the file, save, and read it from the file again.
    opstest::TempFolder folder;
    const std::wstring path = folder.File(L"road.wkz");
    ASSERT_EQ(S_OK, repository_->AddScenario(scenario, name, 0));
    ASSERT_EQ(S_OK, repository_->Save(CComBSTR(path.c_str()), 1));
    CComPtr<IRecoveryRepository> reopened;
    // The reopened repository is a fresh object. It gets the fixture's rack through
    // IObjectRackClient before Open reads the file.
    ASSERT_EQ(S_OK, reopened.CoCreateInstance(L"Orrin.RecoveryRepository"));
    CComQIPtr<IObjectRackClient> client(reopened.p);
    ASSERT_TRUE(client);
    ASSERT_EQ(S_OK, client->SetRack(rack_));
    ASSERT_EQ(S_OK, reopened->Open(CComBSTR(path.c_str()), 1));
    CComPtr<IRecoveryScenario> stored;
    ASSERT_EQ(S_OK, reopened->GetScenario(CComBSTR(L"Disk full"), &stored));
    ASSERT_TRUE(stored);
    const ScenarioContent read = Read(stored);
    // ScenarioContent declares no equality, so each field is compared on its own.
    EXPECT_EQ(built.triggerType, read.triggerType);
    EXPECT_EQ(built.popup.title, read.popup.title);
    EXPECT_EQ(built.popup.text, read.popup.text);
    EXPECT_EQ(built.operationTypes, read.operationTypes);
    EXPECT_EQ(built.keyEvents, read.keyEvents);
    EXPECT_EQ(built.buttonArguments, read.buttonArguments);
    EXPECT_EQ(built.option, read.option);
    EXPECT_EQ(built.description, read.description);
}

// Builds a scenario and saves it to a file, so the repository knows a file name. The wizard is
// handed that scenario and its name before it runs, and the test checks that each page opens
// filled from it. Finish then hands back a different scenario object with the same content.
TEST_F(MainRoad, EditShowsEveryPageFilledAndFinishMakesANewScenario)
{
    CComPtr<IRecoveryTrigger> trigger = NewPopupTrigger(L"Disk error", 0, L"The disk is full.\nRetry or cancel.", 1);
    CComPtr<IUnknown> keys = static_cast<IUnknown*>(NewKeyboardAction({0x10011, 0x10053, 0x30053, 0x30011}).p);
    CComPtr<IRecoveryScenario> edited = NewScenario(trigger, {keys}, 8, L"Saves again.\r\nThen stops.");
    ASSERT_TRUE(edited);
    ASSERT_EQ(S_OK, repository_->AddScenario(edited, CComBSTR(L"Disk full"), 0));
    opstest::TempFolder folder;
    // The description page shows this file (see the check for "edit.wkz").
    ASSERT_EQ(S_OK, repository_->Save(CComBSTR(folder.File(L"edit.wkz").c_str()), 1));

    CComPtr<IRecoveryWizard> wizard = NewWizard();
    ASSERT_TRUE(wizard);
    // Both are set before Run, so the wizard opens on the edited scenario.
    ASSERT_EQ(S_OK, wizard->put_Scenario(edited));
    ASSERT_EQ(S_OK, wizard->put_ScenarioName(CComBSTR(L"Disk full")));
    HRESULT hr = Run(wizard, [&](drv::Ui& ui) {
        HWND sheet = WaitSheet(ui);
        ui.WaitPage(sheet, IDD_WIZ_WELCOME);
        HWND choice = Next(ui, sheet, IDD_WIZ_SELECT_TRIGGER);
        ui.Expect(ui.Checked(choice, IDC_WIZ_TRIGGER_POPUP), "the trigger's kind is chosen");
        HWND popup = Next(ui, sheet, IDD_WIZ_POPUP);
        ui.ExpectEq(PopupValueText(ui, popup, PopupValue::kTitle), L"Disk error", "the title");
        // The stored \n is shown as \r\n in the page's edit control.
        ui.ExpectEq(PopupValueText(ui, popup, PopupValue::kText), L"The disk is full.\r\nRetry or cancel.", "the text");

        HWND list = Next(ui, sheet, IDD_WIZ_OPERATION_LIST);
        Rows rows = ui.ListRows(list, IDC_WIZ_OPERATION_LIST);
        // The scenario holds one keyboard action, yet the list shows two rows: the second is the
        // "Restart Microsoft Windows" row.
        ui.ExpectEq(static_cast<long long>(rows.size()), 2, "the operation and the restart");
        if (rows.size() == 2) {
            ui.ExpectEq(rows[0][1], L"Control + S", "the operation");
            ui.ExpectEq(rows[1][0], L"Restart Microsoft Windows", "the restart row");
        }
        // Shown but unchecked, unlike a new scenario where it has to be clicked before Next leads
        // on.
        ui.Expect(ui.Visible(list, IDC_WIZ_ADD_ANOTHER) && !ui.Checked(list, IDC_WIZ_ADD_ANOTHER), "an edit leads on");

        HWND flow = Next(ui, sheet, IDD_WIZ_TEST_FLOW);
        ui.Expect(ui.Checked(flow, IDC_WIZ_OPTION_STOP_RUN), "stop the run");
        ui.Expect(!ui.Visible(flow, IDC_WIZ_OPTION_REPEAT_STEP), "only the run options with the restart");

        HWND name = Next(ui, sheet, IDD_WIZ_DESCRIPTION);
        ui.ExpectEq(ui.Text(name, IDC_WIZ_SCENARIO_NAME), L"Disk full", "the name");
        ui.ExpectEq(ui.Text(name, IDC_WIZ_DESCRIPTION), L"Saves again.\r\nThen stops.", "the description");
        ui.Expect(ui.Text(name, IDC_WIZ_RECOVERY_FILE).find(L"edit.wkz") != std::wstring::npos, "the scenario file");

        HWND last = Next(ui, sheet, IDD_WIZ_SUMMARY);
        // With both boxes hidden, AddToCurrent and AddToDefault read 0 after Finish.
        ui.Expect(!ui.Visible(last, IDC_WIZ_ADD_TO_CURRENT) && !ui.Visible(last, IDC_WIZ_ADD_TO_DEFAULT),
                  "an edit adds the scenario nowhere");
        ui.Expect(ui.Text(last, IDC_WIZ_SUMMARY).find(L"\tRestart Microsoft Windows\r\n") != std::wstring::npos,
                  "the summary tells the restart");
        ui.PressWizardButton(sheet, ID_WIZFINISH);
    });
    ASSERT_EQ(S_OK, hr);

    CComPtr<IUnknown> result;
    ASSERT_EQ(S_OK, wizard->get_Scenario(&result));
    // IsEqualObject compares COM identity through IUnknown, not content.
    EXPECT_FALSE(CComPtr<IUnknown>(result).IsEqualObject(edited)) << "Finish makes a new scenario";
    CComQIPtr<IRecoveryScenario> scenario(result.p);
    ASSERT_TRUE(scenario);
    const ScenarioContent before = Read(edited);
    const ScenarioContent after = Read(scenario);
    EXPECT_EQ(before.popup.title, after.popup.title);
    EXPECT_EQ(before.popup.text, after.popup.text);
    EXPECT_EQ(before.popup.textRegex, after.popup.textRegex);
    EXPECT_EQ(before.keyEvents, after.keyEvents);
    EXPECT_EQ(8, after.option);
    EXPECT_EQ(before.description, after.description);
    long addToCurrent = -1, addToDefault = -1;
    // The return codes are not checked here, only the values.
    wizard->get_AddToCurrent(&addToCurrent);
    wizard->get_AddToDefault(&addToDefault);
    EXPECT_EQ(0, addToCurrent);
    EXPECT_EQ(0, addToDefault);
}

TEST_F(MainRoad, APickTheRecorderHandsInPlanesIsToldAndOneCountedFromItsOwnBoundsIsTakenToFinish)
{
    // The recorder answers the first pick of each page in three dimensions (no page reads such an answer: it is
    // told as a pick that found nothing) and the next one as a table counted from another lower bound, which
    // the page reads from its own bounds. The tester finishes, and the scenario comes back.
    struct Case {
        const char* name;
        long planesFrom; // the lower bound of the refused answer
        long tableFrom;  // the lower bound of the taken one
    } cases[] = {{"planes from 0, then a table from 1", 0, 1}, {"planes from 1, then a table from -2", 1, -2}};
    // The pick points at this window's centre, and the dialog's text set below is what a taken
    // pick reads as the pop-up text.
    constexpr RECT kAppPlace{60, 60, 460, 300};
    AppWindow app(L"Disk error", kAppPlace);
    ASSERT_EQ(S_OK, dialog_->SetText(CComBSTR(L"The disk is full.")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the picks left by the previous case, so each case answers its own queue.
        ASSERT_EQ(S_OK, pointing_->Reset());
        // Two points for the pop-up page, and in edition 8 two for the button page.
        const POINT at = app.Centre();
        for (int pick = 0; pick < (edition::kIs8 ? 4 : 2); ++pick) ASSERT_EQ(S_OK, pointing_->QueuePick(at.x, at.y, 0));
        // Queued from the driver's thread, just before the pick they answer.
        const auto queue = [&](const wchar_t* key, const CComVariant& value) {
            // A failed queue throws, so the UI script stops here rather than going on with a pick
            // nobody answered.
            if (FAILED(script_->QueueAnswer(CComBSTR(key), value))) throw drv::DriverError("the answer cannot be queued");
        };
        // The refused answer sets the array kind and its lower bound. The taken one sets only the
        // lower bound.
        const auto answerInPlanes = [&] {
            queue(L"Recorder.PickArray", CComVariant(L"planes"));
            queue(L"Recorder.PickLowerBound", CComVariant(c.planesFrom));
        };
        const auto answerAsTable = [&] { queue(L"Recorder.PickLowerBound", CComVariant(c.tableFrom)); };
        CComPtr<IRecoveryWizard> wizard = NewWizard();
        ASSERT_TRUE(wizard);
        std::vector<std::wstring> told;
        HRESULT hr = Run(wizard, [&](drv::Ui& ui) {
            HWND sheet = WaitSheet(ui);
            HWND popup = GoToTriggerPage(ui, sheet, IDC_WIZ_TRIGGER_POPUP, IDD_WIZ_POPUP);
            answerInPlanes();
            // PostClick returns at once, so the driver can wait for the message box that this
            // click opens.
            ui.PostClick(popup, IDC_WIZ_POINTING_HAND);
            drv::MessageBoxInfo box = ui.WaitMessageBox();
            told.push_back(box.text);
            ui.Answer(box, IDOK);
            // The refused pick leaves the text empty, and Next stays disabled.
            ui.ExpectEq(PopupValueText(ui, popup, PopupValue::kText), L"", "nothing taken from the refused pick");
            ui.Expect(!ReadButtons(ui, sheet).next, "the page is still incomplete");
            answerAsTable();
            ui.Click(popup, IDC_WIZ_POINTING_HAND);
            // Edition 8 moves the sheet's owners away with it, and without a host window here that is the
            // application's window itself: its title is read in the pointing8 tests.
            if (!edition::kIs8) ui.ExpectEq(PopupValueText(ui, popup, PopupValue::kTitle), L"Disk error", "the title");
            ui.ExpectEq(PopupValueText(ui, popup, PopupValue::kText), L"The disk is full.", "its text");

            // The page window is not needed: AddClickOperation starts from the list page reached
            // here.
            Next(ui, sheet, IDD_WIZ_OPERATION_LIST);
            HWND list = AddClickOperation(ui, sheet, [&](HWND click) {
                ui.Click(click, IDC_WIZ_CLICK_LABEL);
                answerInPlanes();
                ui.PostClick(click, IDC_WIZ_POINTING_HAND);
                drv::MessageBoxInfo noButtons = ui.WaitMessageBox();
                told.push_back(noButtons.text);
                ui.Answer(noButtons, IDOK);
                // The refused pick fills no labels into the combo box.
                ui.ExpectEq(static_cast<long long>(ui.ComboItems(click, IDC_WIZ_BUTTON_LABELS).size()), 0,
                            "no labels from the refused pick");
                answerAsTable();
                ui.Click(click, IDC_WIZ_POINTING_HAND);
                // The labels come in the order the fixture added the buttons, and the pointed one,
                // Retry, is selected.
                ui.Expect(ui.ComboItems(click, IDC_WIZ_BUTTON_LABELS) == std::vector<std::wstring>{L"Retry", L"Cancel"},
                          "the window's labels");
                ui.ExpectEq(ui.Text(click, IDC_WIZ_BUTTON_LABELS), L"Retry", "the pointed button's label");
            });
            ui.Click(list, IDC_WIZ_ADD_ANOTHER);
            Next(ui, sheet, IDD_WIZ_TEST_FLOW);
            HWND name = Next(ui, sheet, IDD_WIZ_DESCRIPTION);
            ui.Type(name, IDC_WIZ_SCENARIO_NAME, L"Disk full");
            Next(ui, sheet, IDD_WIZ_SUMMARY);
            ui.PressWizardButton(sheet, ID_WIZFINISH);
        });
        ASSERT_EQ(S_OK, hr) << "a finished wizard is a success";
        // One message per refused pick: first the pop-up page's, then the button page's.
        EXPECT_EQ((std::vector<std::wstring>{L"The object you selected does not support this operation.",
                                             L"The dialog box or window you clicked does not contain any buttons"}),
                  told);
        CComPtr<IRecoveryScenario> scenario = HeldScenario(wizard);
        ASSERT_TRUE(scenario);
        const ScenarioContent built = Read(scenario);
        EXPECT_EQ(1, built.triggerType);
        // The title is not checked in edition 8, as the comment inside the script explains.
        if (!edition::kIs8) {
            EXPECT_EQ(std::wstring(L"Disk error"), built.popup.title);
        }
        EXPECT_EQ(std::wstring(L"The disk is full."), built.popup.text);
        // Only the button operation was added, so the scenario holds one operation of type 0.
        EXPECT_EQ((std::vector<long>{0}), built.operationTypes);
        EXPECT_EQ((std::vector<std::wstring>{L"Retry", L"Click"}), built.buttonArguments);
    }
}

// Fills every page up to the summary and presses Cancel. Run then returns S_FALSE, get_Scenario
// fails and leaves the pointer null, and the scenario name reads as null even though one was
// typed.
TEST_F(MainRoad, CancelOnTheLastPageGivesNoScenario)
{
    CComPtr<IRecoveryWizard> wizard = NewWizard();
    ASSERT_TRUE(wizard);
    HRESULT hr = Run(wizard, [&](drv::Ui& ui) {
        HWND sheet = WaitSheet(ui);
        HWND popup = GoToTriggerPage(ui, sheet, IDC_WIZ_TRIGGER_POPUP, IDD_WIZ_POPUP);
        TypePopupValue(ui, popup, PopupValue::kTitle, L"Any");
        Next(ui, sheet, IDD_WIZ_OPERATION_LIST);
        // The click page is left as it opens, which is enough to reach the list again.
        HWND list = AddClickOperation(ui, sheet, [](HWND) {});
        ui.Click(list, IDC_WIZ_ADD_ANOTHER);
        Next(ui, sheet, IDD_WIZ_TEST_FLOW);
        HWND name = Next(ui, sheet, IDD_WIZ_DESCRIPTION);
        ui.Type(name, IDC_WIZ_SCENARIO_NAME, L"Cancelled");
        Next(ui, sheet, IDD_WIZ_SUMMARY);
        ui.PressWizardButton(sheet, IDCANCEL);
    });
    EXPECT_EQ(S_FALSE, hr);
    CComPtr<IUnknown> result;
    EXPECT_TRUE(FAILED(wizard->get_Scenario(&result)));
    EXPECT_EQ(nullptr, result.p);
    CComBSTR name;
    EXPECT_EQ(S_OK, wizard->get_ScenarioName(&name));
    // The name typed on the description page ("Cancelled") is not kept after Cancel.
    EXPECT_EQ(nullptr, name.m_str);
}

} // namespace
