// The operation list, the operation choice, the keyboard and button page, the post-recovery page, the name
// page and the summary page, in a wizard sheet of their own over the host stand-ins, driven as a tester
// drives them. The sheet's state is read once the wizard has closed.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <string>
#include <vector>

#include "edition8_points.h"
#include "ops_support.h"
#include "subsystems/wizard_ids.h"
#include "support/DialogDriver.h"
#include "ui/MessageBox.h"
#include "wizard/OperationClickPP.h"
#include "wizard/OperationListPP.h"
#include "wizard/ScenDescriptionPP.h"
#include "wizard/SelectOperationPP.h"
#include "wizard/SummaryPP.h"
#include "wizard/TestFlowPP.h"
#include "wizard/WizardPS.h"

namespace {

using namespace std::chrono_literals;
using Rows = std::vector<std::vector<std::wstring>>;
using opstest::Narrow;

// Key events as KeyEventCode builds them: the virtual key in the low word, plus 0x10000 when it
// goes down and 0x30000 when it comes up.
constexpr DWORD Down(WORD key) { return 0x10000 | key; }
constexpr DWORD Up(WORD key) { return 0x30000 | key; }

// The first-column text of the restart row. The tests compare row cells with it to find where the
// restart stands.
const wchar_t kRestartRow[] = L"Restart Microsoft Windows";

// The six pages in the wizard's order, in a sheet of their own that opens on the given page.
struct OpsSheet {
    // Every sheet gets all six pages in the wizard's order, whatever page it opens on, so Next and
    // Back move as they do in the wizard. The page whose template id equals firstPage is made
    // active.
    explicit OpsSheet(int firstPage) : sheet(IDS_WIZ_CAPTION, nullptr, 0)
    {
        WizardPPBase* all[] = {&list, &choice, &click, &flow, &description, &summary};
        for (WizardPPBase* page : all) sheet.AddPage(page);
        for (int i = 0; i < sheet.GetPageCount(); ++i)
            if (static_cast<CPropertyPage*>(all[i])->GetTemplateId() == static_cast<UINT>(firstPage)) sheet.SetActivePage(i);
    }
    // The pages are declared before the sheet, so they are built before it and destroyed after it.
    // The sheet holds pointers to them.
    OperationListPP list;
    SelectOperationPP choice;
    OperationClickPP click;
    TestFlowPP flow;
    ScenDescriptionPP description;
    SummaryPP summary;
    WizardPS sheet;
};

// Answers the pages' message boxes with OK and keeps their texts.
class AnsweredBoxes {
public:
    // Installs an answerer that records each box's text (a null text as empty) and answers OK, so
    // no message box blocks the sheet. The destructor removes the answerer when the test's scope
    // ends.
    AnsweredBoxes()
    {
        fw::SetMessageBoxAnswerer([this](const fw::MessageBoxRequest& request) {
            texts.emplace_back(request.text ? request.text : L"");
            return IDOK;
        });
    }
    ~AnsweredBoxes() { fw::SetMessageBoxAnswerer(nullptr); }
    std::vector<std::wstring> texts;
};

// Loads a string resource through CString. Tests compare message texts with it where the expected
// text is read from the library's resources.
std::wstring LoadText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text.str();
}

class OpsPages : public opstest::StandinTest {
protected:
    // Runs the sheet while the script drives it; returns the sheet's result.
    INT_PTR Run(OpsSheet& ops, std::function<void(drv::Ui&)> script)
    {
        // drv::Drive runs DoModal while the script drives it, with 30s passed as its limit. The
        // result is DoModal's: IDCANCEL after Cancel, ID_WIZFINISH after Finish.
        return drv::Drive([&] { return ops.sheet.DoModal(); }, std::move(script), 30s);
    }
    // A page's dialog is a child of the sheet, so its parent is the sheet window that owns the
    // wizard buttons.
    static HWND SheetOf(drv::Ui& ui, int page) { return ::GetParent(ui.WaitDialog(page)); }
    // The current page once it is this one and the buttons it posted are set.
    static HWND WaitPage(drv::Ui& ui, HWND sheet, int page)
    {
        HWND shown = ui.WaitPage(sheet, page);
        ui.Settle();
        return shown;
    }
    // Next and Back press the button and then wait for the expected page. A page that refuses to
    // change makes the wait fail instead of returning a wrong page.
    static HWND Next(drv::Ui& ui, HWND sheet, int expected)
    {
        ui.PressWizardButton(sheet, ID_WIZNEXT);
        return WaitPage(ui, sheet, expected);
    }
    static HWND Back(drv::Ui& ui, HWND sheet, int expected)
    {
        ui.PressWizardButton(sheet, ID_WIZBACK);
        return WaitPage(ui, sheet, expected);
    }
    // Cancel is posted rather than pressed, so the script does not wait on a sheet that is
    // closing.
    static void Cancel(drv::Ui& ui, HWND sheet) { ui.PostWizardButton(sheet, IDCANCEL); }
    // Takes the first cell of each row, or an empty text for a row without cells.
    static std::vector<std::wstring> TypeColumn(const Rows& rows)
    {
        std::vector<std::wstring> types;
        for (const auto& row : rows) types.push_back(row.empty() ? L"" : row[0]);
        return types;
    }
};

// ---- operation list and operation choice -------------------------------------------------------------------

TEST_F(OpsPages, NewScenarioListStartsEmptyAndLeadsToTheOperationChoice)
{
    // Only a trigger is set, with no operations and no scenario, so the pages treat this as a new
    // scenario.
    OpsSheet ops(IDD_WIZ_OPERATION_LIST);
    ops.sheet.m_trigger = NewTrigger(1);
    INT_PTR result = Run(ops, [&](drv::Ui& ui) {
        HWND sheet = SheetOf(ui, IDD_WIZ_OPERATION_LIST);
        HWND list = WaitPage(ui, sheet, IDD_WIZ_OPERATION_LIST);
        ui.Settle();
        ui.ExpectEq(static_cast<long long>(ui.ListRows(list, IDC_WIZ_OPERATION_LIST).size()), 0, "rows");
        // For a new scenario the add-another box is hidden but checked, so Next from the list
        // always leads to the operation choice.
        ui.Expect(!ui.Visible(list, IDC_WIZ_ADD_ANOTHER), "the check box is hidden");
        ui.Expect(ui.Checked(list, IDC_WIZ_ADD_ANOTHER), "the hidden check box is checked");
        ui.Expect(ui.Visible(list, IDC_WIZ_NO_OPERATION_MESSAGE), "the red message is shown");
        ui.Expect(ui.Enabled(sheet, ID_WIZBACK) && ui.Enabled(sheet, ID_WIZNEXT), "Back and Next enabled");
        // Finish stays disabled here: with no operation there is nothing to finish.
        ui.Expect(!ui.Enabled(sheet, ID_WIZFINISH), "Finish disabled");
        HWND choice = Next(ui, sheet, IDD_WIZ_SELECT_OPERATION);
        ui.Expect(ui.Checked(choice, IDC_WIZ_OPERATION_KEYBOARD_MOUSE), "keyboard or mouse is the first choice");
        ui.Expect(ui.Visible(choice, IDC_WIZ_OPERATION_RESTART), "the restart can be chosen");
        Cancel(ui, sheet);
    });
    EXPECT_EQ(IDCANCEL, result);
    // After Cancel no restart is recorded, because none was chosen.
    EXPECT_EQ(0, ops.sheet.m_restart);
}

TEST_F(OpsPages, RestartIsChosenOnceAndDeletingItsRowOffersItAgain)
{
    OpsSheet ops(IDD_WIZ_OPERATION_LIST);
    ops.sheet.m_trigger = NewTrigger(1);
    // One keyboard operation is already in the list, so the restart row is expected after it, as
    // row 1.
    ops.sheet.m_operations.push_back(NewKeyboardAction({Down(VK_RETURN), Up(VK_RETURN)}));
    bool restartAfterChoice = false;
    INT_PTR result = Run(ops, [&](drv::Ui& ui) {
        HWND sheet = SheetOf(ui, IDD_WIZ_OPERATION_LIST);
        HWND choice = Next(ui, sheet, IDD_WIZ_SELECT_OPERATION);
        // Choosing the restart and pressing Next leads straight back to the list with the restart
        // row appended. No operation page comes in between.
        ui.Click(choice, IDC_WIZ_OPERATION_RESTART);
        HWND list = Next(ui, sheet, IDD_WIZ_OPERATION_LIST);
        Rows rows = ui.ListRows(list, IDC_WIZ_OPERATION_LIST);
        ui.ExpectEq(static_cast<long long>(rows.size()), 2, "rows after the restart");
        if (rows.size() == 2) ui.ExpectEq(rows[1][0], kRestartRow, "the restart row is last");
        restartAfterChoice = rows.size() == 2;

        choice = Next(ui, sheet, IDD_WIZ_SELECT_OPERATION);
        // Once the restart is listed, the choice page hides the restart radio and its note. The
        // selection moves back to keyboard or mouse.
        ui.Expect(!ui.Visible(choice, IDC_WIZ_OPERATION_RESTART), "the restart radio is gone");
        ui.Expect(!ui.Visible(choice, IDC_WIZ_RESTART_NOTE), "its note is gone");
        ui.Expect(ui.Checked(choice, IDC_WIZ_OPERATION_KEYBOARD_MOUSE), "the choice went back to keyboard or mouse");

        list = Back(ui, sheet, IDD_WIZ_OPERATION_LIST);
        // The restart row cannot move up, and nothing goes below it.
        ui.SelectListRow(list, IDC_WIZ_OPERATION_LIST, 1);
        ui.Click(list, IDC_WIZ_MOVE_UP);
        ui.ExpectEq(ui.ListRows(list, IDC_WIZ_OPERATION_LIST)[1][0], kRestartRow, "the restart row stays last (up)");
        ui.SelectListRow(list, IDC_WIZ_OPERATION_LIST, 0);
        ui.Click(list, IDC_WIZ_MOVE_DOWN);
        ui.ExpectEq(ui.ListRows(list, IDC_WIZ_OPERATION_LIST)[1][0], kRestartRow, "the restart row stays last (down)");

        // Deleting the restart row takes the restart out again, so the choice page must offer it
        // once more.
        ui.SelectListRow(list, IDC_WIZ_OPERATION_LIST, 1);
        ui.Click(list, IDC_WIZ_DELETE_OPERATION);
        rows = ui.ListRows(list, IDC_WIZ_OPERATION_LIST);
        ui.ExpectEq(static_cast<long long>(rows.size()), 1, "rows after deleting the restart");
        choice = Next(ui, sheet, IDD_WIZ_SELECT_OPERATION);
        ui.Expect(ui.Visible(choice, IDC_WIZ_OPERATION_RESTART), "the restart radio is back");
        ui.Expect(ui.Visible(choice, IDC_WIZ_RESTART_NOTE), "its note is back");
        Cancel(ui, sheet);
    });
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_TRUE(restartAfterChoice);
    // The sheet follows the deletion: no restart and only the keyboard action remain.
    EXPECT_EQ(0, ops.sheet.m_restart);
    EXPECT_EQ(1u, ops.sheet.m_operations.size());
}

TEST_F(OpsPages, EditWithRestartShowsItsRowAndMovesOnlyOperations)
{
    OpsSheet ops(IDD_WIZ_OPERATION_LIST);
    ops.sheet.m_trigger = NewTrigger(0);
    CComPtr<IRecoveryAction> first = NewKeyboardAction({Down(VK_ESCAPE), Up(VK_ESCAPE)});
    CComPtr<IRecoveryAction> second = NewProcessAction(L"notepad.exe");
    ops.sheet.m_operations = {first, second};
    // An edit with two operations and option 8. Option 8 carries the restart, so the list must
    // show a restart row after the two operations, although m_operations holds only two.
    ops.sheet.m_scenario = NewScenario(ops.sheet.m_trigger, ops.sheet.m_operations, 8, L"");
    ops.sheet.m_postRecoveryOption = 8;
    INT_PTR result = Run(ops, [&](drv::Ui& ui) {
        HWND sheet = SheetOf(ui, IDD_WIZ_OPERATION_LIST);
        HWND list = WaitPage(ui, sheet, IDD_WIZ_OPERATION_LIST);
        Rows rows = ui.ListRows(list, IDC_WIZ_OPERATION_LIST);
        ui.ExpectEq(static_cast<long long>(rows.size()), 3, "two operations and the restart");
        if (rows.size() == 3) ui.ExpectEq(rows[2][0], kRestartRow, "the restart row is last");
        // An edit shows the add-another box and starts it unchecked, so Next goes on to the
        // options, not to the operation choice.
        ui.Expect(ui.Visible(list, IDC_WIZ_ADD_ANOTHER) && !ui.Checked(list, IDC_WIZ_ADD_ANOTHER),
                  "the check box is shown and unchecked");
        ui.Expect(!ui.Visible(list, IDC_WIZ_NO_OPERATION_MESSAGE), "no red message");

        // The second-to-last row cannot go below the restart row.
        ui.SelectListRow(list, IDC_WIZ_OPERATION_LIST, 1);
        ui.Click(list, IDC_WIZ_MOVE_DOWN);
        ui.ExpectEq(ui.ListRows(list, IDC_WIZ_OPERATION_LIST)[1][0], rows[1][0], "nothing moved");
        // The first operation moves down, the second comes up.
        ui.SelectListRow(list, IDC_WIZ_OPERATION_LIST, 0);
        ui.Click(list, IDC_WIZ_MOVE_DOWN);
        Rows moved = ui.ListRows(list, IDC_WIZ_OPERATION_LIST);
        ui.ExpectEq(moved[0][0], rows[1][0], "second operation first");
        ui.ExpectEq(moved[1][0], rows[0][0], "first operation second");

        // With the box unchecked, Next goes straight to the options. Option 8 shows as stop run,
        // and the step options are hidden because of the restart.
        HWND flow = Next(ui, sheet, IDD_WIZ_TEST_FLOW);
        ui.Expect(ui.Checked(flow, IDC_WIZ_OPTION_STOP_RUN), "the edited option 8 shows as stop the run");
        ui.Expect(!ui.Visible(flow, IDC_WIZ_OPTION_REPEAT_STEP), "step options hidden with the restart");
        Next(ui, sheet, IDD_WIZ_DESCRIPTION);
        Cancel(ui, sheet);
    });
    EXPECT_EQ(IDCANCEL, result);
    ASSERT_EQ(2u, ops.sheet.m_operations.size());
    // The sheet's vector follows the swap made on screen: the process action is now first and the
    // keyboard action second.
    EXPECT_EQ(second.p, ops.sheet.m_operations[0].p);
    EXPECT_EQ(first.p, ops.sheet.m_operations[1].p);
    // The edit's option 8 set the restart flag without any choice made on the pages.
    EXPECT_EQ(1, ops.sheet.m_restart);
    EXPECT_EQ(8, ops.sheet.m_postRecoveryOption);
}

TEST_F(OpsPages, EditWithoutOperationsLeadsOnToTheOptions)
{
    OpsSheet ops(IDD_WIZ_OPERATION_LIST);
    ops.sheet.m_trigger = NewTrigger(2);
    // An edit with no operations and option 2. The list shows the red message, but its hidden box
    // is unchecked, so Next leads to the options, unlike a new scenario.
    ops.sheet.m_scenario = NewScenario(ops.sheet.m_trigger, {}, 2, L"");
    ops.sheet.m_postRecoveryOption = 2;
    INT_PTR result = Run(ops, [&](drv::Ui& ui) {
        HWND sheet = SheetOf(ui, IDD_WIZ_OPERATION_LIST);
        HWND list = WaitPage(ui, sheet, IDD_WIZ_OPERATION_LIST);
        ui.ExpectEq(static_cast<long long>(ui.ListRows(list, IDC_WIZ_OPERATION_LIST).size()), 0, "rows");
        ui.Expect(ui.Visible(list, IDC_WIZ_NO_OPERATION_MESSAGE), "the red message is shown");
        ui.Expect(!ui.Checked(list, IDC_WIZ_ADD_ANOTHER), "the hidden check box is unchecked");
        HWND flow = Next(ui, sheet, IDD_WIZ_TEST_FLOW);
        // Option 2 shows as the next-step radio, the choice that ChoiceFromOption gives for 2.
        ui.Expect(ui.Checked(flow, IDC_WIZ_OPTION_NEXT_STEP), "option 2 shows as proceed to next step");
        Cancel(ui, sheet);
    });
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_EQ(0, ops.sheet.m_restart);
}

TEST_F(OpsPages, ListRefusesToShowForAnUnreadableTrigger)
{
    // The list between the operation choice and the options: the sheet passes over a list that refuses.
    SelectOperationPP choice;
    OperationListPP list;
    TestFlowPP flow;
    WizardPS sheet(IDS_WIZ_CAPTION, nullptr, 0);
    for (WizardPPBase* page : std::initializer_list<WizardPPBase*>{&choice, &list, &flow}) sheet.AddPage(page);
    sheet.m_trigger = NewTrigger(1);
    // GetType on the pop-up trigger fails, so the list cannot read the trigger it needs.
    Fail(L"PopUpTrigger.GetType", E_FAIL);
    INT_PTR result = drv::Drive([&] { return sheet.DoModal(); }, [&](drv::Ui& ui) {
        HWND window = SheetOf(ui, IDD_WIZ_SELECT_OPERATION);
        HWND page = WaitPage(ui, window, IDD_WIZ_SELECT_OPERATION);
        // Choosing the restart makes Next from the choice lead to the list, which is the page that
        // must refuse here.
        ui.Click(page, IDC_WIZ_OPERATION_RESTART);
        ui.PressWizardButton(window, ID_WIZNEXT);
        // Only checks that the list is not current. The page the sheet moves to instead is not
        // fixed here.
        ui.Expect(ui.CurrentPageId(window) != IDD_WIZ_OPERATION_LIST, "the list is not shown");
        Cancel(ui, window);
    }, 30s);
    EXPECT_EQ(IDCANCEL, result);
}

// Deleting function calls: the pending text of a new function goes with the last operation that calls it,
// whatever the letter case in which the operations name its library and name.
TEST_F(OpsPages, PendingFunctionTextGoesWithItsLastCaller)
{
    // The same library and function name in two spellings that differ only in letter case.
    const wchar_t* exact[] = {L"C:\\Libs\\Recovery.vbs", L"Cleanup"};
    const wchar_t* variant[] = {L"c:\\libs\\RECOVERY.vbs", L"CLEANUP"};
    // Run with each spelling first in turn, so the result cannot depend on which spelling matches
    // the key exactly.
    for (bool exactFirst : {true, false}) {
        SCOPED_TRACE(exactFirst ? "the operation spelled as the key first" : "the other spelling first");
        std::vector<CComPtr<IRecoveryAction>> operations = {
            exactFirst ? NewFunctionCall(exact[0], exact[1]) : NewFunctionCall(variant[0], variant[1]),
            exactFirst ? NewFunctionCall(variant[0], variant[1]) : NewFunctionCall(exact[0], exact[1])};
        // The pending text is keyed by the exact spelling only.
        WizardPS::NewFunctionMap pending{{{exact[0], exact[1]}, CComBSTR(L" \nFunction Cleanup(Object)\n \nEnd Function \n ")}};

        // Each round deletes row 0 in a fresh sheet that is given the previous round's state.
        // After the first deletion one caller remains and the text stays. After the second none
        // remains and the text goes.
        for (size_t deletions = 1; deletions <= 2; ++deletions) {
            OpsSheet ops(IDD_WIZ_OPERATION_LIST);
            ops.sheet.m_trigger = NewTrigger(1);
            ops.sheet.m_operations = operations;
            ops.sheet.m_newFunctions = pending;
            INT_PTR result = Run(ops, [&](drv::Ui& ui) {
                HWND sheet = SheetOf(ui, IDD_WIZ_OPERATION_LIST);
                HWND list = WaitPage(ui, sheet, IDD_WIZ_OPERATION_LIST);
                ui.SelectListRow(list, IDC_WIZ_OPERATION_LIST, 0);
                ui.Click(list, IDC_WIZ_DELETE_OPERATION);
                Cancel(ui, sheet);
            });
            EXPECT_EQ(IDCANCEL, result);
            ASSERT_EQ(operations.size() - 1, ops.sheet.m_operations.size());
            // Carry the sheet's operations and pending texts into the next round, as if the same
            // wizard went on.
            operations = ops.sheet.m_operations;
            pending = ops.sheet.m_newFunctions;
            EXPECT_EQ(deletions == 1 ? 1u : 0u, pending.size()) << "after deletion " << deletions;
        }
    }
}

TEST_F(OpsPages, FunctionCallWithoutANameIsNotDeleted)
{
    OpsSheet ops(IDD_WIZ_OPERATION_LIST);
    ops.sheet.m_trigger = NewTrigger(1);
    // A function call with an empty function name. Delete must leave both the row and the
    // operation in place.
    ops.sheet.m_operations = {NewFunctionCall(L"C:\\Libs\\R.vbs", L"")};
    INT_PTR result = Run(ops, [&](drv::Ui& ui) {
        HWND sheet = SheetOf(ui, IDD_WIZ_OPERATION_LIST);
        HWND list = WaitPage(ui, sheet, IDD_WIZ_OPERATION_LIST);
        ui.SelectListRow(list, IDC_WIZ_OPERATION_LIST, 0);
        ui.Click(list, IDC_WIZ_DELETE_OPERATION);
        ui.ExpectEq(static_cast<long long>(ui.ListRows(list, IDC_WIZ_OPERATION_LIST).size()), 1, "the row stays");
        Cancel(ui, sheet);
    });
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_EQ(1u, ops.sheet.m_operations.size());
}

TEST_F(OpsPages, DeletingTheLastOperationLeadsToTheChoiceAgain)
{
    OpsSheet ops(IDD_WIZ_OPERATION_LIST);
    // A crash trigger, one process action, and an edit of a scenario with option 2.
    ops.sheet.m_trigger = NewTrigger(3);
    ops.sheet.m_operations = {NewProcessAction(L"app.exe")};
    ops.sheet.m_scenario = NewScenario(ops.sheet.m_trigger, ops.sheet.m_operations, 2, L"");
    ops.sheet.m_postRecoveryOption = 2;
    INT_PTR result = Run(ops, [&](drv::Ui& ui) {
        HWND sheet = SheetOf(ui, IDD_WIZ_OPERATION_LIST);
        HWND list = WaitPage(ui, sheet, IDD_WIZ_OPERATION_LIST);
        ui.Expect(!ui.Checked(list, IDC_WIZ_ADD_ANOTHER), "an edit starts unchecked");
        ui.SelectListRow(list, IDC_WIZ_OPERATION_LIST, 0);
        // Deleting the only operation empties the list. The red message returns and the
        // add-another box is checked again, so Next leads to the choice although the edit began
        // unchecked.
        ui.Click(list, IDC_WIZ_DELETE_OPERATION);
        ui.Expect(ui.Visible(list, IDC_WIZ_NO_OPERATION_MESSAGE), "the red message is shown");
        ui.Expect(ui.Checked(list, IDC_WIZ_ADD_ANOTHER), "the check box is checked again");
        Next(ui, sheet, IDD_WIZ_SELECT_OPERATION);
        Cancel(ui, sheet);
    });
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_TRUE(ops.sheet.m_operations.empty());
}

// ---- keyboard and button operation ------------------------------------------------------------------------

TEST_F(OpsPages, KeyboardChoicesBecomeKeyEvents)
{
    struct Case {
        const char* name;
        int radio;
        WORD hotKey; // MAKEWORD(key, modifiers)
        std::vector<DWORD> events;
        const wchar_t* details;
    } cases[] = {
        {"ENTER", IDC_WIZ_CLICK_ENTER, 0, {0x1000D, 0x3000D}, L"Enter"},
        {"ESCAPE", IDC_WIZ_CLICK_ESCAPE, 0, {0x1001B, 0x3001B}, L"Esc"},
        {"Ctrl+Alt+D", IDC_WIZ_PRESS_KEYS, MAKEWORD('D', HOTKEYF_CONTROL | HOTKEYF_ALT),
         {0x10011, 0x10012, 0x10044, 0x30044, 0x30012, 0x30011}, L"Control + Alt + D"},
        {"F2", IDC_WIZ_PRESS_KEYS, MAKEWORD(VK_F2, 0), {0x10071, 0x30071}, L"F2"},
    };
    // Each case opens on the choice page and moves forward to the click page, so the page is
    // entered fresh, with ENTER selected.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpsSheet ops(IDD_WIZ_SELECT_OPERATION);
        ops.sheet.m_trigger = NewTrigger(1);
        std::wstring details;
        INT_PTR result = Run(ops, [&](drv::Ui& ui) {
            HWND sheet = SheetOf(ui, IDD_WIZ_SELECT_OPERATION);
            HWND click = Next(ui, sheet, IDD_WIZ_OPERATION_CLICK);
            ui.Expect(ui.Checked(click, IDC_WIZ_CLICK_ENTER), "ENTER is the first choice");
            ui.Click(click, c.radio);
            if (c.radio == IDC_WIZ_PRESS_KEYS) {
                ui.Expect(ui.Enabled(click, IDC_WIZ_HOTKEY), "the hot-key control is enabled");
                // HKM_SETHOTKEY sets the control directly. Its wParam carries the key in the low
                // byte and the HOTKEYF flags in the high byte, as MAKEWORD built them.
                ui.Send(ui.Item(click, IDC_WIZ_HOTKEY), HKM_SETHOTKEY, c.hotKey);
            }
            HWND list = Next(ui, sheet, IDD_WIZ_OPERATION_LIST);
            Rows rows = ui.ListRows(list, IDC_WIZ_OPERATION_LIST);
            // The single row's second cell holds the readable key text, such as "Control + Alt +
            // D".
            if (rows.size() == 1 && rows[0].size() > 1) details = rows[0][1];
            Cancel(ui, sheet);
        });
        EXPECT_EQ(IDCANCEL, result);
        ASSERT_EQ(1u, ops.sheet.m_operations.size());
        // Every keyboard choice must build an action of type 3 whose events equal the case's
        // sequence exactly.
        EXPECT_EQ(3, opstest::ActionType(ops.sheet.m_operations[0]));
        EXPECT_EQ(c.events, opstest::KeyEventsOf(ops.sheet.m_operations[0]));
        EXPECT_EQ(std::wstring(c.details), details);
    }
}

TEST_F(OpsPages, EmptyKeyCombinationIsRefusedWithAMessage)
{
    OpsSheet ops(IDD_WIZ_OPERATION_CLICK);
    ops.sheet.m_trigger = NewTrigger(1);
    AnsweredBoxes boxes;
    INT_PTR result = Run(ops, [&](drv::Ui& ui) {
        HWND sheet = SheetOf(ui, IDD_WIZ_OPERATION_CLICK);
        HWND click = WaitPage(ui, sheet, IDD_WIZ_OPERATION_CLICK);
        ui.Click(click, IDC_WIZ_PRESS_KEYS);
        // Next stays enabled with an empty hot key. The refusal comes only when Next is pressed,
        // as a message box.
        ui.Expect(ui.Enabled(sheet, ID_WIZNEXT), "an empty key still offers Next");
        ui.PressWizardButton(sheet, ID_WIZNEXT);
        ui.ExpectEq(ui.CurrentPageId(sheet), IDD_WIZ_OPERATION_CLICK, "the page stays");
        // Back appends nothing either.
        ui.PressWizardButton(sheet, ID_WIZBACK);
        Cancel(ui, sheet);
    });
    EXPECT_EQ(IDCANCEL, result);
    // Neither Next nor Back appended an operation, and exactly one box was shown in all, with the
    // text below.
    EXPECT_TRUE(ops.sheet.m_operations.empty());
    ASSERT_EQ(1u, boxes.texts.size());
    EXPECT_EQ(std::wstring(L"You must specify a keyboard combination"), boxes.texts[0]);
}

class ButtonPicking : public OpsPages {
protected:
    void SetUp() override
    {
        OpsPages::SetUp();
        if (HasFatalFailure()) return;
        // A dialog named Login holding the buttons OK, Cancel and Help, in that order. Each case
        // picks one of these or the dialog itself.
        ASSERT_EQ(S_OK, script_->CreateTestObject(CComBSTR(L"Dialog"), CComBSTR(L"Login"), &window_));
        for (const wchar_t* label : {L"OK", L"Cancel", L"Help"}) {
            CComPtr<IStandinTestObject> button;
            ASSERT_EQ(S_OK, window_->AddChild(CComBSTR(L"Button"), CComBSTR(label), &button));
            buttons_.push_back(button);
        }
        QueuePointsForEdition8(16);
    }
    // Sets the object that the next pointing returns.
    void Pick(IUnknown* object) { ASSERT_EQ(S_OK, script_->SetPickedObject(object)); }

    CComPtr<IStandinTestObject> window_;
    std::vector<CComPtr<IStandinTestObject>> buttons_;
};

TEST_F(ButtonPicking, PointingAtAButtonListsItsWindowsLabelsAndPreselectsIt)
{
    struct Case {
        const char* name;
        int pointed; // index of the pointed button, -1 for the window itself
        const wchar_t* selected;
    } cases[] = {{"Cancel button", 1, L"Cancel"}, {"Help button", 2, L"Help"}, {"the window", -1, L"OK"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pick(c.pointed < 0 ? static_cast<IUnknown*>(window_.p) : static_cast<IUnknown*>(buttons_[static_cast<size_t>(c.pointed)].p));
        OpsSheet ops(IDD_WIZ_OPERATION_CLICK);
        ops.sheet.m_trigger = NewTrigger(1);
        // SetRack gives the sheet the rack that pointing goes through. The no-recorder case below
        // leaves it unset.
        ops.sheet.SetRack(rack_);
        INT_PTR result = Run(ops, [&](drv::Ui& ui) {
            HWND sheet = SheetOf(ui, IDD_WIZ_OPERATION_CLICK);
            HWND click = WaitPage(ui, sheet, IDD_WIZ_OPERATION_CLICK);
            // Before any pick there is no label, so both Next and the label list must be disabled.
            ui.Click(click, IDC_WIZ_CLICK_LABEL);
            ui.Expect(!ui.Enabled(sheet, ID_WIZNEXT), "no label yet: Next disabled");
            ui.Expect(!ui.Enabled(click, IDC_WIZ_BUTTON_LABELS), "no label yet: the list is disabled");
            ui.Click(click, IDC_WIZ_POINTING_HAND);
            ui.Expect(::IsWindowVisible(sheet) != FALSE, "the wizard is back after pointing");
            std::vector<std::wstring> labels = ui.ComboItems(click, IDC_WIZ_BUTTON_LABELS);
            ui.Expect(labels == std::vector<std::wstring>{L"OK", L"Cancel", L"Help"}, "the window's labels in order");
            ui.ExpectEq(ui.Text(click, IDC_WIZ_BUTTON_LABELS), c.selected, "preselected label");
            ui.Expect(ui.Enabled(click, IDC_WIZ_BUTTON_LABELS), "the list is enabled");
            // Another choice and back: the list comes back enabled because it still shows a label.
            ui.Click(click, IDC_WIZ_CLICK_ENTER);
            ui.Expect(!ui.Enabled(click, IDC_WIZ_BUTTON_LABELS), "the list is disabled for ENTER");
            ui.Click(click, IDC_WIZ_CLICK_LABEL);
            ui.Expect(ui.Enabled(click, IDC_WIZ_BUTTON_LABELS), "the list is enabled again");
            Next(ui, sheet, IDD_WIZ_OPERATION_LIST);
            Cancel(ui, sheet);
        });
        EXPECT_EQ(IDCANCEL, result);
        ASSERT_EQ(1u, ops.sheet.m_operations.size());
        EXPECT_EQ(0, opstest::ActionType(ops.sheet.m_operations[0]));
        // A button click is stored as an action of type 0, with the picked label and "Click" as
        // its arguments.
        EXPECT_EQ((std::vector<std::wstring>{c.selected, L"Click"}), opstest::ArgumentsOf(ops.sheet.m_operations[0]));
        // The method name and target kind 2 are checked in the host script's call log exactly as
        // written. The log is cleared so the next case sees only its own calls.
        EXPECT_EQ((std::vector<std::wstring>{L"ObjectAccessorAction.put_MethodName(\"PseudoMethod_SubButton_EC782BF2-CCE6-4d77-AC31-14EC4C8AF2AC\")"}),
                  Calls(L"ObjectAccessorAction.put_MethodName"));
        EXPECT_EQ((std::vector<std::wstring>{L"ObjectAccessorAction.put_TargetKind(2)"}), Calls(L"ObjectAccessorAction.put_TargetKind"));
        ASSERT_EQ(S_OK, script_->ClearCallLog());
    }
}

TEST_F(ButtonPicking, AWindowWithoutButtonsIsToldAndLeavesThePageIncomplete)
{
    CComPtr<IStandinTestObject> bare;
    ASSERT_EQ(S_OK, script_->CreateTestObject(CComBSTR(L"Window"), CComBSTR(L"Empty"), &bare));
    CComPtr<IStandinTestObject> edit;
    ASSERT_EQ(S_OK, script_->CreateTestObject(CComBSTR(L"Edit"), CComBSTR(L"Loose"), &edit));
    struct Case {
        const char* name;
        IUnknown* picked;
        bool listFails;
    } cases[] = {{"a window without buttons", bare, false},
                 {"an object in no window", edit, false},
                 // A list the failing call did not fill counts as empty.
                 {"the button list fails", window_, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pick(c.picked);
        // The GetButtons failure is set for one call, the one this run's pick makes.
        if (c.listFails) Fail(L"TestObject.GetButtons", E_FAIL, 1);
        OpsSheet ops(IDD_WIZ_OPERATION_CLICK);
        ops.sheet.m_trigger = NewTrigger(1);
        ops.sheet.SetRack(rack_);
        // Each case must show exactly one box, with the no-buttons text, and leave the list
        // disabled and Next off.
        AnsweredBoxes boxes;
        INT_PTR result = Run(ops, [&](drv::Ui& ui) {
            HWND sheet = SheetOf(ui, IDD_WIZ_OPERATION_CLICK);
            HWND click = WaitPage(ui, sheet, IDD_WIZ_OPERATION_CLICK);
            ui.Click(click, IDC_WIZ_CLICK_LABEL);
            ui.Click(click, IDC_WIZ_POINTING_HAND);
            ui.ExpectEq(static_cast<long long>(ui.ComboItems(click, IDC_WIZ_BUTTON_LABELS).size()), 0, "no labels");
            ui.Expect(!ui.Enabled(click, IDC_WIZ_BUTTON_LABELS), "the list stays disabled");
            ui.Expect(!ui.Enabled(sheet, ID_WIZNEXT), "the page stays incomplete");
            Cancel(ui, sheet);
        });
        EXPECT_EQ(IDCANCEL, result);
        ASSERT_EQ(1u, boxes.texts.size());
        EXPECT_EQ(std::wstring(L"The dialog box or window you clicked does not contain any buttons"), boxes.texts[0]);
    }
}

TEST_F(ButtonPicking, AFailedOrMissingPickChangesNothing)
{
    struct Case {
        const char* name;
        bool withRecorder;
        bool pickNothing;
        HRESULT pickFailure;
    } cases[] = {{"nothing picked", true, true, S_OK}, {"the pick fails", true, false, E_FAIL}, {"no recorder", false, false, S_OK}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A first pick fills the list; the second, failing one must leave it so.
        Pick(buttons_[1]);
        OpsSheet ops(IDD_WIZ_OPERATION_CLICK);
        ops.sheet.m_trigger = NewTrigger(1);
        ops.sheet.SetRack(rack_);
        AnsweredBoxes boxes;
        // The first sheet's pick of Cancel shows that pointing returns a button before the second
        // sheet tries again.
        INT_PTR result = Run(ops, [&](drv::Ui& ui) {
            HWND sheet = SheetOf(ui, IDD_WIZ_OPERATION_CLICK);
            HWND click = WaitPage(ui, sheet, IDD_WIZ_OPERATION_CLICK);
            ui.Click(click, IDC_WIZ_CLICK_LABEL);
            ui.Click(click, IDC_WIZ_POINTING_HAND);
            ui.ExpectEq(ui.Text(click, IDC_WIZ_BUTTON_LABELS), L"Cancel", "the first pick");
            Cancel(ui, sheet);
        });
        EXPECT_EQ(IDCANCEL, result);

        if (c.pickNothing) {
            // Clearing the picked object makes the next pointing return nothing.
            ASSERT_EQ(S_OK, script_->SetPickedObject(nullptr));
        }
        // Edition 8 points through GetObjectsAtPoint and the others through PickObject. The single
        // failure goes to whichever call the edition makes.
        if (FAILED(c.pickFailure))
            Fail(edition::kIs8 ? L"Recorder.GetObjectsAtPoint" : L"Recorder.PickObject", c.pickFailure, 1);
        OpsSheet second(IDD_WIZ_OPERATION_CLICK);
        second.sheet.m_trigger = NewTrigger(1);
        // Without SetRack the sheet has no rack to point with, and the hand must leave the page as
        // it was.
        if (c.withRecorder) second.sheet.SetRack(rack_);
        result = Run(second, [&](drv::Ui& ui) {
            HWND sheet = SheetOf(ui, IDD_WIZ_OPERATION_CLICK);
            HWND click = WaitPage(ui, sheet, IDD_WIZ_OPERATION_CLICK);
            ui.Click(click, IDC_WIZ_CLICK_LABEL);
            ui.Click(click, IDC_WIZ_POINTING_HAND);
            ui.Expect(::IsWindowVisible(sheet) != FALSE, "the wizard is back after pointing");
            ui.ExpectEq(static_cast<long long>(ui.ComboItems(click, IDC_WIZ_BUTTON_LABELS).size()), 0, "no labels");
            Cancel(ui, sheet);
        });
        EXPECT_EQ(IDCANCEL, result);
        // Edition 8's recorder answers a point with nothing under it by S_FALSE without objects: a query that
        // succeeded, so its tester is told there are no buttons. The other editions' cancelled pick tells
        // nothing.
        if (edition::kIs8 && c.pickNothing) {
            EXPECT_EQ(std::vector<std::wstring>{LoadText(IDS_WIZ_NO_BUTTONS)}, boxes.texts);
        } else {
            EXPECT_TRUE(boxes.texts.empty());
        }
    }
}

// ---- post-recovery options ----------------------------------------------------------------------------------

TEST_F(OpsPages, RestartLeavesTwoOptionsInTheFirstPlaces)
{
    OpsSheet ops(IDD_WIZ_TEST_FLOW);
    ops.sheet.m_trigger = NewTrigger(1);
    // The restart is already listed and no option is set, so the page itself must select restart
    // run.
    ops.sheet.m_restart = 1;
    INT_PTR result = Run(ops, [&](drv::Ui& ui) {
        HWND sheet = SheetOf(ui, IDD_WIZ_TEST_FLOW);
        HWND flow = WaitPage(ui, sheet, IDD_WIZ_TEST_FLOW);
        for (int hidden : {IDC_WIZ_OPTION_REPEAT_STEP, IDC_WIZ_OPTION_NEXT_STEP, IDC_WIZ_OPTION_NEXT_ACTION_ITERATION,
                           IDC_WIZ_OPTION_NEXT_TEST_ITERATION})
            ui.Expect(!ui.Visible(flow, hidden), "a step option is hidden");
        // Restart run and stop run must take the exact window rectangles of the first two radios,
        // not merely be visible.
        RECT first{}, second{}, restart{}, stop{};
        ::GetWindowRect(ui.Item(flow, IDC_WIZ_OPTION_REPEAT_STEP), &first);
        ::GetWindowRect(ui.Item(flow, IDC_WIZ_OPTION_NEXT_STEP), &second);
        ::GetWindowRect(ui.Item(flow, IDC_WIZ_OPTION_RESTART_RUN), &restart);
        ::GetWindowRect(ui.Item(flow, IDC_WIZ_OPTION_STOP_RUN), &stop);
        ui.Expect(::EqualRect(&first, &restart) != FALSE, "restart run stands in the first place");
        ui.Expect(::EqualRect(&second, &stop) != FALSE, "stop run stands in the second place");
        ui.Expect(ui.Checked(flow, IDC_WIZ_OPTION_RESTART_RUN), "restart run is chosen");
        ui.ExpectEq(ui.Text(flow, IDC_WIZ_OPTION_RESTART_RUN), L"Restart current test run", "radio text");
        Next(ui, sheet, IDD_WIZ_DESCRIPTION);
        Cancel(ui, sheet);
    });
    EXPECT_EQ(IDCANCEL, result);
    // Restart run with the restart is stored as 7, which is what OptionFromChoice(4, true) gives.
    EXPECT_EQ(7, ops.sheet.m_postRecoveryOption);
}

// A step option chosen before the restart was added cannot be stored without the restart: the page shows
// and stores the restart-carrying run option instead.
TEST_F(OpsPages, RestartAddedLaterReplacesAHiddenStepOption)
{
    OpsSheet ops(IDD_WIZ_OPERATION_LIST);
    ops.sheet.m_trigger = NewTrigger(1);
    ops.sheet.m_operations = {NewKeyboardAction({Down(VK_RETURN), Up(VK_RETURN)})};
    INT_PTR result = Run(ops, [&](drv::Ui& ui) {
        HWND sheet = SheetOf(ui, IDD_WIZ_OPERATION_LIST);
        HWND list = WaitPage(ui, sheet, IDD_WIZ_OPERATION_LIST);
        ui.Click(list, IDC_WIZ_ADD_ANOTHER); // uncheck: go on to the options
        HWND flow = Next(ui, sheet, IDD_WIZ_TEST_FLOW);
        // Next step is chosen while there is no restart. This is the choice that must not survive
        // the restart.
        ui.Click(flow, IDC_WIZ_OPTION_NEXT_STEP);
        list = Back(ui, sheet, IDD_WIZ_OPERATION_LIST);
        ui.Click(list, IDC_WIZ_ADD_ANOTHER); // check: add the restart
        HWND choice = Next(ui, sheet, IDD_WIZ_SELECT_OPERATION);
        ui.Click(choice, IDC_WIZ_OPERATION_RESTART);
        list = Next(ui, sheet, IDD_WIZ_OPERATION_LIST);
        // Unchecking again makes Next go to the options, not back to the choice.
        ui.Click(list, IDC_WIZ_ADD_ANOTHER);
        flow = Next(ui, sheet, IDD_WIZ_TEST_FLOW);
        ui.Expect(!ui.Visible(flow, IDC_WIZ_OPTION_NEXT_STEP), "the step option is hidden");
        ui.Expect(!ui.Checked(flow, IDC_WIZ_OPTION_NEXT_STEP), "and no longer chosen");
        ui.Expect(ui.Checked(flow, IDC_WIZ_OPTION_RESTART_RUN), "restart run is chosen instead");
        Next(ui, sheet, IDD_WIZ_DESCRIPTION);
        Cancel(ui, sheet);
    });
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_EQ(1, ops.sheet.m_restart);
    // 7 is stored because the hidden next-step choice was replaced by restart run with the
    // restart.
    EXPECT_EQ(7, ops.sheet.m_postRecoveryOption);
}

TEST_F(OpsPages, EditedOptionsShowTheirRadio)
{
    struct Case {
        long option;
        bool restart;
        int radio; // 0: none
        long stored;
    } cases[] = {
        {1, false, IDC_WIZ_OPTION_REPEAT_STEP, 1},     {3, false, IDC_WIZ_OPTION_NEXT_ACTION_ITERATION, 3},
        {4, false, IDC_WIZ_OPTION_NEXT_TEST_ITERATION, 4}, {5, false, IDC_WIZ_OPTION_RESTART_RUN, 5},
        {6, false, IDC_WIZ_OPTION_STOP_RUN, 6},         {7, true, IDC_WIZ_OPTION_RESTART_RUN, 7},
        // The restart row was deleted before the options: stop run without the restart.
        {8, false, IDC_WIZ_OPTION_STOP_RUN, 6},         {0, false, 0, 0},
        {9, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("option " + std::to_string(c.option));
        OpsSheet ops(IDD_WIZ_TEST_FLOW);
        ops.sheet.m_trigger = NewTrigger(1);
        // The sheet holds whatever code the edited scenario gave, valid or not.
        ops.sheet.m_scenario = NewScenario(ops.sheet.m_trigger, {}, 2, L"");
        // The option is set on the sheet apart from the scenario's own 2, and the page reads it
        // from the sheet.
        ops.sheet.m_postRecoveryOption = c.option;
        ops.sheet.m_restart = c.restart ? 1 : 0;
        INT_PTR result = Run(ops, [&](drv::Ui& ui) {
            HWND sheet = SheetOf(ui, IDD_WIZ_TEST_FLOW);
            HWND flow = WaitPage(ui, sheet, IDD_WIZ_TEST_FLOW);
            int checked = 0;
            // The scan covers every id from repeat step to restart run. The stop-run cases (6 and
            // 8) are found there, and the last checked id is the one kept.
            for (int id = IDC_WIZ_OPTION_REPEAT_STEP; id <= IDC_WIZ_OPTION_RESTART_RUN; ++id)
                if (ui.Checked(flow, id)) checked = id;
            ui.ExpectEq(checked, c.radio, "checked radio");
            ui.PressWizardButton(sheet, ID_WIZNEXT);
            // With no radio checked, Next is refused and the page stays. Codes 0 and 9 are then
            // kept as they were.
            ui.ExpectEq(ui.CurrentPageId(sheet), c.radio ? IDD_WIZ_DESCRIPTION : IDD_WIZ_TEST_FLOW, "page after Next");
            Cancel(ui, sheet);
        });
        EXPECT_EQ(IDCANCEL, result);
        // Option 8 without the restart is stored as 6: the radio that was shown decides the stored
        // code.
        EXPECT_EQ(c.radio ? c.stored : c.option, ops.sheet.m_postRecoveryOption);
    }
}

// ---- name and description -------------------------------------------------------------------------------

class NamePage : public OpsPages {
protected:
    void AddScenario(const wchar_t* name)
    {
        CComPtr<IRecoveryScenario> scenario = NewScenario(NewTrigger(2), {}, 2, L"");
        // Puts a scenario with this name into the repository, so the name page finds the name
        // taken.
        ASSERT_EQ(S_OK, repository_->AddScenario(scenario, CComBSTR(name), 0));
    }
    // Types the name and presses Next; true when the wizard went on to the summary.
    static bool TypeAndNext(drv::Ui& ui, HWND sheet, HWND page, const std::wstring& name)
    {
        ui.Type(page, IDC_WIZ_SCENARIO_NAME, name);
        ui.PressWizardButton(sheet, ID_WIZNEXT);
        // True only when the page was left for the summary. A refusal keeps the name page current.
        return ui.CurrentPageId(sheet) == IDD_WIZ_SUMMARY;
    }
};

TEST_F(NamePage, NewNameIsCheckedAgainstTheFile)
{
    AddScenario(L"Login");
    OpsSheet ops(IDD_WIZ_DESCRIPTION);
    ops.sheet.m_trigger = NewTrigger(1);
    ops.sheet.m_postRecoveryOption = 2;
    ops.sheet.SetRack(rack_);
    ops.sheet.m_repository = repository_;
    AnsweredBoxes boxes;
    INT_PTR result = Run(ops, [&](drv::Ui& ui) {
        HWND sheet = SheetOf(ui, IDD_WIZ_DESCRIPTION);
        HWND page = WaitPage(ui, sheet, IDD_WIZ_DESCRIPTION);
        ui.Expect(!ui.Enabled(sheet, ID_WIZNEXT), "no name: Next disabled");
        // The check ignores letter case: "login" is refused because "Login" exists.
        ui.Expect(!TypeAndNext(ui, sheet, page, L"login"), "a name the file holds is refused");
        DWORD start = 0, end = 0;
        ui.Send(ui.Item(page, IDC_WIZ_SCENARIO_NAME), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        // After the refusal, the whole name (5 characters) is selected, ready to be typed over.
        ui.Expect(start == 0 && end == 5, "the refused name is selected");
        // Return in the description starts a new line, which is stored as CR LF.
        ui.Type(page, IDC_WIZ_DESCRIPTION, L"First line\rSecond line");
        ui.Expect(TypeAndNext(ui, sheet, page, L"Login 2"), "a new name goes on");
        Cancel(ui, sheet);
    });
    EXPECT_EQ(IDCANCEL, result);
    ASSERT_EQ(1u, boxes.texts.size());
    EXPECT_EQ(std::wstring(L"The recovery file already contains a scenario by this name.\nPlease choose a different name."),
              boxes.texts[0]);
    EXPECT_EQ(std::wstring(L"Login 2"), std::wstring(ops.sheet.m_scenarioName.m_str));
    EXPECT_EQ(std::wstring(L"First line\r\nSecond line"), std::wstring(ops.sheet.m_description.m_str));
    // ScenarioExists runs once for each Next, for "login" and then "Login 2".
    EXPECT_EQ(2u, Calls(L"RecoveryRepository.ScenarioExists").size());
}

// The labels before the two boxes show their whole text in the dialog font the system gives the page,
// and stay clear of the boxes.
TEST_F(NamePage, LabelsShowTheirWholeText)
{
    OpsSheet ops(IDD_WIZ_DESCRIPTION);
    ops.sheet.m_trigger = NewTrigger(1);
    ops.sheet.m_postRecoveryOption = 2;
    ops.sheet.SetRack(rack_);
    ops.sheet.m_repository = repository_;
    INT_PTR result = Run(ops, [&](drv::Ui& ui) {
        HWND sheet = SheetOf(ui, IDD_WIZ_DESCRIPTION);
        HWND page = WaitPage(ui, sheet, IDD_WIZ_DESCRIPTION);
        RECT file{}, name{};
        ::GetWindowRect(ui.Item(page, IDC_WIZ_RECOVERY_FILE), &file);
        ::GetWindowRect(ui.Item(page, IDC_WIZ_SCENARIO_NAME), &name);
        int labels = 0;
        // Walks the page's children and measures only the two labels, found by their text.
        for (HWND child = ::GetWindow(page, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
            const std::wstring text = ui.WindowText(child);
            if (text != L"Recovery file:" && text != L"Scenario name:") continue;
            ++labels;
            RECT client{}, bounds{};
            ::GetClientRect(child, &client);
            ::GetWindowRect(child, &bounds);
            HDC dc = ::GetDC(child);
            // Measured in the font the label itself uses, obtained by WM_GETFONT, so the width is
            // the one that is drawn.
            HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(child, WM_GETFONT, 0, 0)));
            SIZE extent{};
            ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
            ::SelectObject(dc, old);
            ::ReleaseDC(child, dc);
            // This narrow copy is used only for the messages. It copies each character into a
            // char, which holds for these ASCII labels.
            const std::string label(text.begin(), text.end());
            ui.Expect(extent.cx <= client.right, label + " shows whole (" + std::to_string(extent.cx) + " > " +
                                                     std::to_string(client.right) + ")");
            // Both rectangles are in screen coordinates. The label's right edge must not pass the
            // left edge of either box.
            ui.Expect(bounds.right <= file.left && bounds.right <= name.left, label + " stays clear of the boxes");
        }
        // Both labels must be found, otherwise a changed label text would skip the checks without
        // failing.
        ui.ExpectEq(labels, 2, "both labels found");
        Cancel(ui, sheet);
    });
    EXPECT_EQ(IDCANCEL, result);
}

// The scenario lists of the test settings separate their entries with these characters: such a name, or a
// blank one, is refused as a name the file holds is.
TEST_F(NamePage, NamesTheScenarioListsCannotCarryAreRefused)
{
    // Blank names and names holding |, * or ;, the same kinds of name that IsStorableScenarioName
    // refuses.
    for (const wchar_t* name : {L" ", L"  \t", L"Log|in", L"Log*in", L"Log;in"}) {
        SCOPED_TRACE(Narrow(name));
        OpsSheet ops(IDD_WIZ_DESCRIPTION);
        ops.sheet.m_trigger = NewTrigger(1);
        ops.sheet.SetRack(rack_);
        ops.sheet.m_repository = repository_;
        AnsweredBoxes boxes;
        INT_PTR result = Run(ops, [&](drv::Ui& ui) {
            HWND sheet = SheetOf(ui, IDD_WIZ_DESCRIPTION);
            HWND page = WaitPage(ui, sheet, IDD_WIZ_DESCRIPTION);
            ui.Expect(!TypeAndNext(ui, sheet, page, name), "the name is refused");
            Cancel(ui, sheet);
        });
        EXPECT_EQ(IDCANCEL, result);
        ASSERT_EQ(1u, boxes.texts.size());
        EXPECT_EQ(LoadText(IDS_WIZ_INVALID_SCENARIO_NAME), boxes.texts[0]);
        // A refused name is not kept: m_scenarioName stays null.
        EXPECT_EQ(nullptr, ops.sheet.m_scenarioName.m_str);
        // Clears the call log so the next case starts without these calls.
        ASSERT_EQ(S_OK, script_->ClearCallLog());
    }
}

TEST_F(NamePage, EditKeepsItsNameInAnyCaseWithoutAskingTheFile)
{
    // The repository holds "Login", which an edit of that scenario must keep without being
    // refused.
    AddScenario(L"Login");
    // An untitled file has no path yet: the edited name and description are shown all the same.
    for (bool saved : {false, true}) {
        SCOPED_TRACE(saved ? "saved file" : "untitled file");
        opstest::TempFolder folder;
        if (saved) {
            // Saving gives the file a path, which the file field must show. Unsaved, the field is
            // empty.
            ASSERT_EQ(S_OK, repository_->Save(CComBSTR(folder.File(L"edit.wkz").c_str()), 1));
        }
        OpsSheet ops(IDD_WIZ_DESCRIPTION);
        ops.sheet.m_trigger = NewTrigger(1);
        ops.sheet.SetRack(rack_);
        ops.sheet.m_repository = repository_;
        ops.sheet.m_scenario = NewScenario(ops.sheet.m_trigger, {}, 2, L"Old text");
        ops.sheet.m_scenarioName = L"Login";
        ops.sheet.m_description = L"Old text";
        // The log is cleared after setup, so only the calls the page makes are counted.
        ASSERT_EQ(S_OK, script_->ClearCallLog());
        INT_PTR result = Run(ops, [&](drv::Ui& ui) {
            HWND sheet = SheetOf(ui, IDD_WIZ_DESCRIPTION);
            HWND page = WaitPage(ui, sheet, IDD_WIZ_DESCRIPTION);
            ui.ExpectEq(ui.Text(page, IDC_WIZ_SCENARIO_NAME), L"Login", "the name");
            ui.ExpectEq(ui.Text(page, IDC_WIZ_DESCRIPTION), L"Old text", "the description");
            const std::wstring file = ui.Text(page, IDC_WIZ_RECOVERY_FILE);
            ui.Expect(saved ? file.find(L"edit.wkz") != std::wstring::npos : file.empty(), "the file field");
            ui.Expect(ui.Enabled(sheet, ID_WIZNEXT), "complete from the start");
            ui.Expect(TypeAndNext(ui, sheet, page, L"LOGIN"), "the same name in other letters goes on");
            Cancel(ui, sheet);
        });
        EXPECT_EQ(IDCANCEL, result);
        // No ScenarioExists call at all. An edit does not ask the file, so the name in other
        // letters goes on.
        EXPECT_TRUE(Calls(L"RecoveryRepository.ScenarioExists").empty());
        EXPECT_EQ(std::wstring(L"LOGIN"), std::wstring(ops.sheet.m_scenarioName.m_str));
    }
}

TEST_F(NamePage, FailingNameCheckKeepsThePageSilently)
{
    OpsSheet ops(IDD_WIZ_DESCRIPTION);
    ops.sheet.m_trigger = NewTrigger(1);
    ops.sheet.SetRack(rack_);
    ops.sheet.m_repository = repository_;
    // The failing ScenarioExists keeps the page without a box, unlike a taken name, which shows
    // one.
    Fail(L"RecoveryRepository.ScenarioExists", E_FAIL);
    AnsweredBoxes boxes;
    INT_PTR result = Run(ops, [&](drv::Ui& ui) {
        HWND sheet = SheetOf(ui, IDD_WIZ_DESCRIPTION);
        HWND page = WaitPage(ui, sheet, IDD_WIZ_DESCRIPTION);
        ui.Expect(!TypeAndNext(ui, sheet, page, L"Login"), "the page stays");
        Cancel(ui, sheet);
    });
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_TRUE(boxes.texts.empty());
}

// ---- summary and Finish --------------------------------------------------------------------------------------

class LastPage : public OpsPages {
protected:
    // A new pop-up scenario with one keyboard operation, ready for the summary.
    void Prepare(OpsSheet& ops, long option)
    {
        // Sets what a Finish needs: a pop-up trigger, one Enter action, the option, the rack, the
        // repository and the name "Popup". Each test then changes what it checks.
        ops.sheet.m_trigger = NewTrigger(1);
        ops.sheet.m_operations = {NewKeyboardAction({Down(VK_RETURN), Up(VK_RETURN)})};
        ops.sheet.m_postRecoveryOption = option;
        ops.sheet.SetRack(rack_);
        ops.sheet.m_repository = repository_;
        ops.sheet.m_scenarioName = L"Popup";
    }
    static std::wstring OptionsLine(const std::wstring& summary)
    {
        // The text after the last tab is the post-recovery option line, the last line of the
        // summary. Without a tab the result is empty.
        const size_t tab = summary.rfind(L'\t');
        return tab == std::wstring::npos ? L"" : summary.substr(tab + 1);
    }
};

TEST_F(LastPage, SummaryFollowsEveryChangeAndFinishSavesIt)
{
    OpsSheet ops(IDD_WIZ_TEST_FLOW);
    // Option 0 means none is chosen yet, so the repeat radio is clicked first.
    Prepare(ops, 0);
    INT_PTR result = Run(ops, [&](drv::Ui& ui) {
        HWND sheet = SheetOf(ui, IDD_WIZ_TEST_FLOW);
        HWND flow = WaitPage(ui, sheet, IDD_WIZ_TEST_FLOW);
        ui.Click(flow, IDC_WIZ_OPTION_REPEAT_STEP);
        HWND name = Next(ui, sheet, IDD_WIZ_DESCRIPTION);
        ui.Type(name, IDC_WIZ_SCENARIO_NAME, L"Popup");
        HWND summary = Next(ui, sheet, IDD_WIZ_SUMMARY);
        ui.ExpectEq(OptionsLine(ui.Text(summary, IDC_WIZ_SUMMARY)), L"Repeat current step and continue", "first summary");
        // On the summary only Finish is offered, not Next.
        ui.Expect(!ui.Enabled(sheet, ID_WIZNEXT) && ui.Enabled(sheet, ID_WIZFINISH), "Finish, no Next");
        Back(ui, sheet, IDD_WIZ_DESCRIPTION);
        flow = Back(ui, sheet, IDD_WIZ_TEST_FLOW);
        ui.Click(flow, IDC_WIZ_OPTION_STOP_RUN);
        Next(ui, sheet, IDD_WIZ_DESCRIPTION);
        // Going back, changing the option and coming forward must rebuild the summary instead of
        // keeping the first text.
        summary = Next(ui, sheet, IDD_WIZ_SUMMARY);
        ui.ExpectEq(OptionsLine(ui.Text(summary, IDC_WIZ_SUMMARY)), L"Stop the test run", "summary after going back");
        ui.PostWizardButton(sheet, ID_WIZFINISH);
    });
    EXPECT_EQ(static_cast<INT_PTR>(ID_WIZFINISH), result);
    ASSERT_TRUE(ops.sheet.m_scenario);
    long option = 0;
    EXPECT_EQ(S_OK, ops.sheet.m_scenario->get_PostRecoveryOption(&option));
    // Finish built a scenario that holds option 6 from the stop-run choice.
    EXPECT_EQ(6, option);
}

TEST_F(LastPage, CheckBoxesTheCurrentTestRefusesAreDisabledAndCleared)
{
    OpsSheet ops(IDD_WIZ_DESCRIPTION);
    Prepare(ops, 2);
    // The current test allows the association at the first arrival and refuses it afterwards.
    Answer(L"CurrentTest.Status", CComVariant(0L));
    ASSERT_EQ(S_OK, script_->QueueAnswer(CComBSTR(L"CurrentTest.Status"), CComVariant(1L)));
    bool disabledLater = false;
    INT_PTR result = Run(ops, [&](drv::Ui& ui) {
        HWND sheet = SheetOf(ui, IDD_WIZ_DESCRIPTION);
        HWND name = WaitPage(ui, sheet, IDD_WIZ_DESCRIPTION);
        ui.Type(name, IDC_WIZ_SCENARIO_NAME, L"Popup");
        HWND summary = Next(ui, sheet, IDD_WIZ_SUMMARY);
        ui.Expect(ui.Enabled(summary, IDC_WIZ_ADD_TO_CURRENT) && ui.Enabled(summary, IDC_WIZ_ADD_TO_DEFAULT), "allowed");
        // Both boxes are checked on the first arrival, so the later refusal has something to
        // clear.
        ui.Click(summary, IDC_WIZ_ADD_TO_CURRENT);
        ui.Click(summary, IDC_WIZ_ADD_TO_DEFAULT);
        Back(ui, sheet, IDD_WIZ_DESCRIPTION);
        summary = Next(ui, sheet, IDD_WIZ_SUMMARY);
        // On the second arrival both boxes must be disabled. Only then are they checked for being
        // cleared.
        disabledLater = !ui.Enabled(summary, IDC_WIZ_ADD_TO_CURRENT) && !ui.Enabled(summary, IDC_WIZ_ADD_TO_DEFAULT);
        if (disabledLater)
            ui.Expect(!ui.Checked(summary, IDC_WIZ_ADD_TO_CURRENT) && !ui.Checked(summary, IDC_WIZ_ADD_TO_DEFAULT),
                      "disabled boxes are unchecked");
        ui.PostWizardButton(sheet, ID_WIZFINISH);
    });
    EXPECT_EQ(static_cast<INT_PTR>(ID_WIZFINISH), result);
    if constexpr (MENDPANE_EDITION == 8) {
        // This edition never asks the current test.
        EXPECT_FALSE(disabledLater);
        EXPECT_EQ(1, ops.sheet.m_addToCurrent);
        EXPECT_EQ(1, ops.sheet.m_addToDefault);
    } else {
        // Outside edition 8 the refusal also reaches the stored flags: both are 0 after Finish.
        EXPECT_TRUE(disabledLater);
        EXPECT_EQ(0, ops.sheet.m_addToCurrent);
        EXPECT_EQ(0, ops.sheet.m_addToDefault);
    }
}

TEST_F(LastPage, CheckBoxesAreHiddenForAnEditAndInTheBusinessProcessHost)
{
    struct Case {
        const char* name;
        bool edit;
        long mode;
        bool hidden;
    } cases[] = {{"new", false, 0, false}, {"edit", true, 0, true}, {"business-process host", false, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Answer(L"Host.Mode", CComVariant(c.mode));
        OpsSheet ops(IDD_WIZ_SUMMARY);
        Prepare(ops, 5);
        CComPtr<IRecoveryScenario> edited;
        // For the edit, the scenario given to the sheet is kept in edited, so the test can show
        // that Finish puts a new object in its place.
        if (c.edit) ops.sheet.m_scenario = edited = NewScenario(ops.sheet.m_trigger, ops.sheet.m_operations, 5, L"");
        INT_PTR result = Run(ops, [&](drv::Ui& ui) {
            HWND sheet = SheetOf(ui, IDD_WIZ_SUMMARY);
            HWND summary = WaitPage(ui, sheet, IDD_WIZ_SUMMARY);
            ui.Expect(ui.Visible(summary, IDC_WIZ_ADD_TO_CURRENT) != c.hidden, "add to current");
            ui.Expect(ui.Visible(summary, IDC_WIZ_ADD_TO_DEFAULT) != c.hidden, "add to default");
            // Only add to default is clicked, where it is shown. Add to current is never clicked
            // and must stay 0.
            if (!c.hidden) ui.Click(summary, IDC_WIZ_ADD_TO_DEFAULT);
            ui.PostWizardButton(sheet, ID_WIZFINISH);
        });
        EXPECT_EQ(static_cast<INT_PTR>(ID_WIZFINISH), result);
        ASSERT_TRUE(ops.sheet.m_scenario);
        EXPECT_FALSE(ops.sheet.m_scenario.IsEqualObject(edited));
        EXPECT_EQ(0, ops.sheet.m_addToCurrent);
        EXPECT_EQ(c.hidden ? 0 : 1, ops.sheet.m_addToDefault);
    }
}

TEST_F(LastPage, RestartWithoutOperationsFinishesWithAnEmptyArray)
{
    OpsSheet ops(IDD_WIZ_SUMMARY);
    Prepare(ops, 7);
    // No operations but the restart flag. The restart alone is something to do, so Finish builds a
    // scenario whose operation array is empty.
    ops.sheet.m_operations.clear();
    ops.sheet.m_restart = 1;
    ops.sheet.m_description = L"Reboots";
    std::wstring text;
    INT_PTR result = Run(ops, [&](drv::Ui& ui) {
        HWND sheet = SheetOf(ui, IDD_WIZ_SUMMARY);
        HWND summary = WaitPage(ui, sheet, IDD_WIZ_SUMMARY);
        text = ui.Text(summary, IDC_WIZ_SUMMARY);
        ui.PostWizardButton(sheet, ID_WIZFINISH);
    });
    EXPECT_EQ(static_cast<INT_PTR>(ID_WIZFINISH), result);
    // The summary lists the restart as the only operation, right after the heading.
    EXPECT_NE(std::wstring::npos, text.find(L"Recovery Operations:\r\n\tRestart Microsoft Windows\r\nPost-Recovery"));
    ASSERT_TRUE(ops.sheet.m_scenario);
    SAFEARRAY* operations = nullptr;
    ASSERT_EQ(S_OK, ops.sheet.m_scenario->get_Operations(&operations));
    LONG lower = 0, upper = 0;
    ::SafeArrayGetLBound(operations, 1, &lower);
    ::SafeArrayGetUBound(operations, 1, &upper);
    // upper - lower + 1 is the element count. For an empty array upper is lower - 1, which gives
    // 0.
    EXPECT_EQ(0, upper - lower + 1);
    ::SafeArrayDestroy(operations);
    long option = 0;
    ops.sheet.m_scenario->get_PostRecoveryOption(&option);
    EXPECT_EQ(7, option);
    CComBSTR description;
    ops.sheet.m_scenario->get_Description(&description);
    EXPECT_EQ(std::wstring(L"Reboots"), std::wstring(description.m_str));
}

// Finish hands back only a whole scenario: a trigger, something to do, a post-recovery option and a name. Each
// case takes one of them from a scenario that is whole otherwise; the wizard stays on the summary without a
// message, and Cancel still ends it. The Windows restart and an edit's own lack of operations are something to do.
TEST_F(LastPage, FinishRefusesAScenarioThatIsNotWhole)
{
    struct Case {
        const char* name;
        // change takes one part away from an otherwise whole scenario before the run.
        void (*change)(WizardPS& sheet);
        bool edit;
        bool finishes;
    };
    const Case cases[] = {
        {"whole", [](WizardPS&) {}, false, true},
        {"no trigger", [](WizardPS& s) { s.m_trigger.Release(); }, false, false},
        {"no operation", [](WizardPS& s) { s.m_operations.clear(); }, false, false},
        {"no post-recovery option", [](WizardPS& s) { s.m_postRecoveryOption = 0; }, false, false},
        {"no name", [](WizardPS& s) { s.m_scenarioName.Empty(); }, false, false},
        {"an empty name", [](WizardPS& s) { s.m_scenarioName = L""; }, false, false},
        {"no operation but the Windows restart",
         [](WizardPS& s) {
             s.m_operations.clear();
             s.m_restart = 1;
             s.m_postRecoveryOption = 8;
         },
         false, true},
        {"an edit without operations", [](WizardPS& s) { s.m_operations.clear(); }, true, true},
        {"an edit without a trigger", [](WizardPS& s) { s.m_trigger.Release(); }, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnsweredBoxes boxes;
        OpsSheet ops(IDD_WIZ_SUMMARY);
        Prepare(ops, 2);
        CComPtr<IRecoveryScenario> edited;
        // An edit's scenario is created before change runs, so it still holds the operations that
        // the change removes from the sheet.
        if (c.edit) ops.sheet.m_scenario = edited = NewScenario(ops.sheet.m_trigger, ops.sheet.m_operations, 2, L"");
        c.change(ops.sheet);
        bool stayed = false;
        INT_PTR result = Run(ops, [&](drv::Ui& ui) {
            HWND sheet = SheetOf(ui, IDD_WIZ_SUMMARY);
            WaitPage(ui, sheet, IDD_WIZ_SUMMARY);
            ui.Expect(ui.Enabled(sheet, ID_WIZFINISH), "Finish offered");
            ui.PressWizardButton(sheet, ID_WIZFINISH);
            // IsWindow guards the read, because after a successful Finish the sheet window may
            // already be gone.
            stayed = ::IsWindow(sheet) && ui.CurrentPageId(sheet) == IDD_WIZ_SUMMARY;
            if (stayed) ui.PressWizardButton(sheet, IDCANCEL);
        });
        EXPECT_EQ(!c.finishes, stayed);
        EXPECT_EQ(c.finishes ? static_cast<INT_PTR>(ID_WIZFINISH) : IDCANCEL, result);
        if (c.finishes) {
            EXPECT_TRUE(ops.sheet.m_scenario && !ops.sheet.m_scenario.IsEqualObject(edited)) << "a new scenario";
        } else {
            // A refused Finish leaves m_scenario as it was. That is the edited scenario, or null
            // for a new one, and IsEqualObject counts two nulls as equal.
            EXPECT_TRUE(ops.sheet.m_scenario.IsEqualObject(edited)) << "no scenario built";
        }
        EXPECT_TRUE(boxes.texts.empty()) << "no message";
    }
}

TEST_F(LastPage, ScenarioComponentFailuresKeepTheWizardOpen)
{
    // Each setter of the new scenario fails once, in turn.
    for (const wchar_t* failing : {L"Scenario.put_PostRecoveryOption", L"Scenario.put_Trigger", L"Scenario.put_Operations",
                                   L"Scenario.put_Description"}) {
        SCOPED_TRACE(Narrow(failing));
        OpsSheet ops(IDD_WIZ_SUMMARY);
        Prepare(ops, 2);
        Fail(failing, E_FAIL, 1);
        INT_PTR result = Run(ops, [&](drv::Ui& ui) {
            HWND sheet = SheetOf(ui, IDD_WIZ_SUMMARY);
            WaitPage(ui, sheet, IDD_WIZ_SUMMARY);
            ui.PressWizardButton(sheet, ID_WIZFINISH);
            // A failed setter keeps the sheet on the summary instead of closing it.
            ui.ExpectEq(ui.CurrentPageId(sheet), IDD_WIZ_SUMMARY, "still on the summary");
            // The failure was once: the next Finish goes through.
            ui.PostWizardButton(sheet, ID_WIZFINISH);
        });
        EXPECT_EQ(static_cast<INT_PTR>(ID_WIZFINISH), result);
        EXPECT_TRUE(ops.sheet.m_scenario);
    }
}

TEST_F(LastPage, NewFunctionsAreWrittenIntoTheirLibrariesInNameOrder)
{
    if constexpr (edition::kIs8) GTEST_SKIP() << "this edition appends new functions to the library files itself";
    OpsSheet ops(IDD_WIZ_SUMMARY);
    Prepare(ops, 2);
    CComPtr<opstest::FakeLibrary> library = opstest::FakeLibrary::Create();
    // The open library is keyed by one spelling, while both functions use other letter cases in
    // their path. Finding the library therefore ignores case.
    ops.sheet.m_openLibraries[CBstrString(L"C:\\Libs\\Recovery.vbs")] = library.p;
    // "Second" is inserted before "First". The writing order below still puts First first, so the
    // order is by name.
    ops.sheet.m_newFunctions[{L"c:\\libs\\recovery.VBS", L"Second"}] = CComBSTR(L"text 2");
    ops.sheet.m_newFunctions[{L"C:\\Libs\\Recovery.vbs", L"First"}] = CComBSTR(L"text 1");
    INT_PTR result = Run(ops, [&](drv::Ui& ui) {
        HWND sheet = SheetOf(ui, IDD_WIZ_SUMMARY);
        WaitPage(ui, sheet, IDD_WIZ_SUMMARY);
        ui.PostWizardButton(sheet, ID_WIZFINISH);
    });
    EXPECT_EQ(static_cast<INT_PTR>(ID_WIZFINISH), result);
    // Each function is added and then saved before the next one is added. The add arguments appear
    // as FakeLibrary records them.
    EXPECT_EQ((std::vector<std::wstring>{L"add:text 1|-1|3", L"save", L"add:text 2|-1|3", L"save"}), library->calls);
    // Functions that were written leave the pending map.
    EXPECT_TRUE(ops.sheet.m_newFunctions.empty());
}

// A new function that cannot reach its library is never dropped in silence: the tester is told and the
// wizard stays, and a later Finish writes what is still pending without adding anything twice.
TEST_F(LastPage, NewFunctionThatCannotBeWrittenIsToldAndKeepsTheWizardOpen)
{
    if constexpr (edition::kIs8) GTEST_SKIP() << "this edition appends new functions to the library files itself";
    struct Case {
        const char* name;
        bool libraryOpen;
        HRESULT addResult;
        HRESULT saveResult;
        bool persists;
        std::vector<std::wstring> callsAfterRetry;
    } cases[] = {
        {"library not open", false, S_OK, S_OK, true, {}},
        {"text refused", true, E_FAIL, S_OK, true, {L"add:text|-1|3", L"add:text|-1|3", L"save"}},
        {"save fails", true, S_OK, STG_E_ACCESSDENIED, true, {L"add:text|-1|3", L"save", L"save"}},
        {"library cannot save", true, S_OK, S_OK, false, {L"add:text|-1|3", L"save"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpsSheet ops(IDD_WIZ_SUMMARY);
        Prepare(ops, 2);
        CComPtr<opstest::FakeLibrary> library = opstest::FakeLibrary::Create();
        library->addResult = c.addResult;
        library->saveResult = c.saveResult;
        library->persists = c.persists;
        // When the library is not open, the function has nowhere to be written.
        if (c.libraryOpen) ops.sheet.m_openLibraries[CBstrString(L"C:\\Libs\\Recovery.vbs")] = library.p;
        ops.sheet.m_newFunctions[{L"C:\\Libs\\Recovery.vbs", L"Cleanup"}] = CComBSTR(L"text");
        AnsweredBoxes boxes;
        INT_PTR result = Run(ops, [&](drv::Ui& ui) {
            HWND sheet = SheetOf(ui, IDD_WIZ_SUMMARY);
            WaitPage(ui, sheet, IDD_WIZ_SUMMARY);
            ui.PressWizardButton(sheet, ID_WIZFINISH);
            ui.ExpectEq(ui.CurrentPageId(sheet), IDD_WIZ_SUMMARY, "the wizard stays");
            if (!c.libraryOpen) {
                Cancel(ui, sheet);
                return;
            }
            // The tester mends the library and presses Finish again (the UI thread waits in its loop).
            library->addResult = S_OK;
            library->saveResult = S_OK;
            library->persists = true;
            ui.PostWizardButton(sheet, ID_WIZFINISH);
        });
        ASSERT_EQ(1u, boxes.texts.size());
        EXPECT_NE(std::wstring::npos, boxes.texts[0].find(L"Cleanup"));
        EXPECT_NE(std::wstring::npos, boxes.texts[0].find(L"C:\\Libs\\Recovery.vbs"));
        if (!c.libraryOpen) {
            EXPECT_EQ(IDCANCEL, result);
            // Cancel after the refusal builds no scenario and leaves the function pending.
            EXPECT_FALSE(ops.sheet.m_scenario);
            EXPECT_EQ(1u, ops.sheet.m_newFunctions.size());
            continue;
        }
        EXPECT_EQ(static_cast<INT_PTR>(ID_WIZFINISH), result);
        EXPECT_TRUE(ops.sheet.m_scenario);
        // A failed add is tried again before a save. A failed save is retried alone, without
        // adding the text a second time. A library that cannot save gets no call until the retry.
        EXPECT_EQ(c.callsAfterRetry, library->calls);
        EXPECT_TRUE(ops.sheet.m_newFunctions.empty());
    }
}

// ---- gaps: the pick's every result in one sheet, and the ways back -------------------------------------------

TEST_F(ButtonPicking, LaterPicksInTheSameSheetKeepOrTellAsTheirResultSays)
{
    struct Case {
        const char* name;
        HRESULT result;       // "Recorder.PickResult"; S_OK: not set
        const wchar_t* array; // "Recorder.PickArray"; null: not set
        bool told;            // the tester is told the window has no buttons (and the labels go)
    } cases[] = {
        {"the pick fails", E_FAIL, nullptr, false},
        {"the pick is cancelled", S_FALSE, nullptr, false},
        {"success without an array", S_OK, L"none", true},
        {"success with an empty array", S_OK, L"empty", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset clears the previous case's answers before the first pick.
        ASSERT_EQ(S_OK, script_->Reset());
        Pick(buttons_[1]);
        OpsSheet ops(IDD_WIZ_OPERATION_CLICK);
        ops.sheet.m_trigger = NewTrigger(1);
        ops.sheet.SetRack(rack_);
        AnsweredBoxes boxes;
        INT_PTR result = Run(ops, [&](drv::Ui& ui) {
            HWND sheet = SheetOf(ui, IDD_WIZ_OPERATION_CLICK);
            HWND click = WaitPage(ui, sheet, IDD_WIZ_OPERATION_CLICK);
            ui.Click(click, IDC_WIZ_CLICK_LABEL);
            ui.Click(click, IDC_WIZ_POINTING_HAND);
            ui.ExpectEq(ui.Text(click, IDC_WIZ_BUTTON_LABELS), L"Cancel", "the first pick");
            // The answers are set after the first pick, so only the second pointing meets them.
            if (c.result != S_OK) script_->SetAnswer(CComBSTR(L"Recorder.PickResult"), CComVariant(static_cast<long>(c.result)));
            if (c.array) script_->SetAnswer(CComBSTR(L"Recorder.PickArray"), CComVariant(c.array));
            ui.Click(click, IDC_WIZ_POINTING_HAND);
            ui.Expect(::IsWindowVisible(sheet) != FALSE, "the wizard is back after pointing");
            std::vector<std::wstring> labels = ui.ComboItems(click, IDC_WIZ_BUTTON_LABELS);
            // A successful pick with no array, or an empty one, counts as a window without
            // buttons: the labels are cleared and Next goes off. A failed or cancelled pick keeps
            // the first pick's three labels and its choice.
            if (c.told) {
                ui.ExpectEq(static_cast<long long>(labels.size()), 0, "the labels of the first pick are gone");
                ui.Expect(!ui.Enabled(sheet, ID_WIZNEXT), "nothing to click: Next disabled");
            } else {
                ui.ExpectEq(static_cast<long long>(labels.size()), 3, "the first pick's labels stay");
                ui.ExpectEq(ui.Text(click, IDC_WIZ_BUTTON_LABELS), L"Cancel", "and its choice");
                ui.Expect(ui.Enabled(sheet, ID_WIZNEXT), "Next stays offered");
            }
            Cancel(ui, sheet);
        });
        EXPECT_EQ(IDCANCEL, result);
        if (c.told) {
            EXPECT_EQ(std::vector<std::wstring>{LoadText(IDS_WIZ_NO_BUTTONS)}, boxes.texts);
        } else {
            EXPECT_TRUE(boxes.texts.empty());
        }
    }
}

TEST_F(OpsPages, BackFromTheListLeadsToTheTriggersPageAndFromAnOperationToTheChoice)
{
    // The list's way back is the last page of the trigger's road, for every trigger kind.
    struct Case {
        long triggerType;
        LONG back;
    } cases[] = {{0, IDD_WIZ_OBJECT_PROPS}, {1, IDD_WIZ_POPUP}, {2, IDD_WIZ_ERROR}, {3, IDD_WIZ_CRASH}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.triggerType);
        OpsSheet ops(IDD_WIZ_OPERATION_LIST);
        ops.sheet.m_trigger = NewTrigger(c.triggerType);
        LONG back = -1;
        INT_PTR result = Run(ops, [&](drv::Ui& ui) {
            HWND sheet = SheetOf(ui, IDD_WIZ_OPERATION_LIST);
            WaitPage(ui, sheet, IDD_WIZ_OPERATION_LIST);
            ui.Settle();
            // Read during the run, after Settle, so the list has already worked out its way back
            // for this trigger.
            back = ops.list.GetBackPage();
            Cancel(ui, sheet);
        });
        EXPECT_EQ(IDCANCEL, result);
        // Trigger types 0 to 3 lead back to the object, pop-up, error and crash pages, in that
        // order.
        EXPECT_EQ(c.back, back);
    }
    // Back from the keyboard and button page, whichever way it was reached, is the operation choice.
    OpsSheet ops(IDD_WIZ_OPERATION_LIST);
    ops.sheet.m_trigger = NewTrigger(1);
    INT_PTR result = Run(ops, [&](drv::Ui& ui) {
        HWND sheet = SheetOf(ui, IDD_WIZ_OPERATION_LIST);
        WaitPage(ui, sheet, IDD_WIZ_OPERATION_LIST);
        HWND choice = Next(ui, sheet, IDD_WIZ_SELECT_OPERATION);
        ui.Click(choice, IDC_WIZ_OPERATION_KEYBOARD_MOUSE);
        Next(ui, sheet, IDD_WIZ_OPERATION_CLICK);
        // Back from the click page lands on the choice, and Back again lands on the list.
        Back(ui, sheet, IDD_WIZ_SELECT_OPERATION);
        Back(ui, sheet, IDD_WIZ_OPERATION_LIST);
        Cancel(ui, sheet);
    });
    EXPECT_EQ(IDCANCEL, result);
}

TEST_F(LastPage, EveryLockedLibraryIsUnlockedOnceWhenTheWizardCloses)
{
    for (bool finish : {true, false}) {
        SCOPED_TRACE(finish ? "Finish" : "Cancel");
        CComPtr<opstest::FakeLibrary> library = opstest::FakeLibrary::Create();
        {
            OpsSheet ops(IDD_WIZ_SUMMARY);
            Prepare(ops, 2);
            ops.sheet.m_openLibraries[CBstrString(L"C:\\Libs\\Recovery.vbs")] = library.p;
            INT_PTR result = Run(ops, [&](drv::Ui& ui) {
                HWND sheet = SheetOf(ui, IDD_WIZ_SUMMARY);
                WaitPage(ui, sheet, IDD_WIZ_SUMMARY);
                if (finish)
                    ui.PostWizardButton(sheet, ID_WIZFINISH);
                else
                    Cancel(ui, sheet);
            });
            EXPECT_EQ(finish ? static_cast<INT_PTR>(ID_WIZFINISH) : IDCANCEL, result);
        }
        // Unlock must be the last call and must happen exactly once, whether the run ended by
        // Finish or by Cancel.
        ASSERT_FALSE(library->calls.empty());
        EXPECT_EQ(L"unlock", library->calls.back());
        EXPECT_EQ(1, std::count(library->calls.begin(), library->calls.end(), std::wstring(L"unlock")));
    }
}

TEST_F(LastPage, TheSummaryIsEmptiedWhenAValueCannotBeRead)
{
    for (const wchar_t* unreadable : {L"PopUpTrigger.GetType", L"KeyboardAction.GetType"}) {
        SCOPED_TRACE(Narrow(unreadable));
        OpsSheet ops(IDD_WIZ_SUMMARY);
        Prepare(ops, 6);
        INT_PTR result = Run(ops, [&](drv::Ui& ui) {
            HWND sheet = SheetOf(ui, IDD_WIZ_SUMMARY);
            HWND summary = WaitPage(ui, sheet, IDD_WIZ_SUMMARY);
            ui.ExpectEq(OptionsLine(ui.Text(summary, IDC_WIZ_SUMMARY)), L"Stop the test run", "the first summary");
            Back(ui, sheet, IDD_WIZ_DESCRIPTION);
            // The failure is set while the description page shows, after the first summary was
            // composed. So only the rebuilt summary meets it.
            script_->InjectFailure(CComBSTR(unreadable), E_FAIL, -1);
            summary = Next(ui, sheet, IDD_WIZ_SUMMARY);
            // A summary that cannot be composed leaves the box empty rather than showing the
            // previous text.
            ui.ExpectEq(ui.Text(summary, IDC_WIZ_SUMMARY), L"", "no summary of what cannot be read");
            Cancel(ui, sheet);
        });
        EXPECT_EQ(IDCANCEL, result);
        script_->InjectFailure(CComBSTR(unreadable), E_FAIL, 0);
    }
}

} // namespace
