/*
 * Keeps the wizard sheet's recovery operations and the list control in step. Each activation picks
 * the Back page from the trigger type, drops function-call operations made for another trigger
 * kind, and refills the control from sheet->m_operations, with a restart row at index
 * m_operations.size() when sheet->m_restart is set. Moving and deleting edit the sheet's vector
 * directly and then refill, so the vector is the only record of order. Deleting or dropping a
 * function call also forgets that function's pending new-function text once no remaining operation
 * calls it, which is why operations are erased before that lookup runs.
 */
#include "wizard/OperationListPP.h"

#include <utility>
#include <vector>

#include "core/ModuleState.h"
#include "frame/Edition.h"
#include "subsystems/wizard_ids.h"
#include "shared/HostServices.h"
#include "ui/DataExchange.h"
#include "wizard/TestFlowPP.h"
#include "wizard/WizardPS.h"

namespace {

// The type GetType reports for a function-call operation; only these are read for a function name
// and library.
constexpr long kFunctionCallAction = 1;
// Posted by an activation that dropped function calls: the tester is told once the page shows.
constexpr UINT kShowDroppedCallsMessage = WM_APP + 0x108;

// The function name and library path of a function-call operation; false when the operation has no such
// interface or either value cannot be read or is empty.
bool ReadFunctionCall(IRecoveryAction* action, CComBSTR& function, CComBSTR& library)
{
    // Queries the operation for the function-call interface; a null or other operation gives an
    // empty pointer and so false.
    CComQIPtr<IFunctionCallRecoveryAction> call(action);
    if (!call) return false;
    if (FAILED(call->get_FunctionName(&function)) || function.Length() == 0) return false;
    if (FAILED(call->get_Library(&library)) || library.Length() == 0) return false;
    return true;
}

} // namespace

BEGIN_MESSAGE_MAP(OperationListPP, WizardPPBase)
    ON_BN_CLICKED(IDC_WIZ_MOVE_UP, OnMoveUp)
    ON_BN_CLICKED(IDC_WIZ_MOVE_DOWN, OnMoveDown)
    ON_BN_CLICKED(IDC_WIZ_DELETE_OPERATION, OnDelete)
    ON_BN_CLICKED(IDC_WIZ_ADD_ANOTHER, OnAddAnother)
    ON_WM_CTLCOLOR()
    ON_COMMAND(ID_HELP, OnHelp)
    ON_MESSAGE(kShowDroppedCallsMessage, OnShowDroppedCalls)
END_MESSAGE_MAP()

OperationListPP::OperationListPP() : WizardPPBase(IDD_WIZ_OPERATION_LIST, kMiddlePage)
{
    // The back page follows the trigger and is set on every activation.
    m_backPage = IDD_WIZ_OPERATION_LIST;
    // Matches the check box when checked, the state a new scenario starts with.
    m_nextPage = IDD_WIZ_SELECT_OPERATION;
    m_complete = 1;
    m_psp.dwFlags |= PSP_HASHELP;
}

// Trigger types 0 to 3 map to the last page of each trigger's road, e.g. type 2 gives
// IDD_WIZ_ERROR; any other value, such as 7, gives -1, which makes OnSetActive return FALSE.
LONG OperationListPP::BackPageForTriggerType(long type)
{
    switch (type) {
    case 0: return IDD_WIZ_OBJECT_PROPS;
    case 1: return IDD_WIZ_POPUP;
    case 2: return IDD_WIZ_ERROR;
    case 3: return IDD_WIZ_CRASH;
    default: return -1;
    }
}

void OperationListPP::DoDataExchange(CDataExchange* dx)
{
    WizardPPBase::DoDataExchange(dx);
    DDX_Control(dx, IDC_WIZ_ADD_ANOTHER, m_addAnother);
    DDX_Control(dx, IDC_WIZ_OPERATION_LIST, m_list);
    DDX_Control(dx, IDC_WIZ_NO_OPERATION_MESSAGE, m_emptyListMessage);
}

BOOL OperationListPP::OnInitDialog()
{
    WizardPPBase::OnInitDialog();
    if (WizardPS* sheet = GetWizardSheet()) {
        if (sheet->m_scenario) {
            // An edit shows what the scenario holds and leads on; its restart lives in the option code.
            m_addAnother.SetCheck(BST_UNCHECKED);
            // Whether the restart row shows comes from whether the stored post-recovery option
            // carries a restart.
            sheet->m_restart = PostRecoveryOption::CarriesRestart(sheet->m_postRecoveryOption) ? 1 : 0;
        } else {
            m_addAnother.SetCheck(BST_CHECKED);
            sheet->m_restart = 0;
        }
    }
    // Sets m_nextPage from the check state just chosen, before the tester touches the box.
    OnAddAnother();

    const std::pair<int, UINT> icons[] = {
        {IDC_WIZ_MOVE_UP, IDI_WIZ_MOVE_UP}, {IDC_WIZ_MOVE_DOWN, IDI_WIZ_MOVE_DOWN}, {IDC_WIZ_DELETE_OPERATION, IDI_WIZ_DELETE_OPERATION}};
    // Puts a 16-pixel shared icon on each of the three buttons.
    for (const auto& [control, icon] : icons)
        SendDlgItemMessage(control, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(LoadSharedIcon(icon, 16)));

    LOGFONTW logFont{};
    HFONT font = m_emptyListMessage.GetFont();
    // The font is copied only when GetObjectW fills the whole LOGFONTW; otherwise the message
    // keeps its font.
    if (font && ::GetObjectW(font, sizeof(logFont), &logFont) == sizeof(logFont)) {
        logFont.lfWeight = FW_BOLD;
        // A CFont holds one font, so any earlier one is released before the bold copy is made; if
        // creation fails the message keeps its original font.
        m_messageFont.DeleteObject();
        if (m_messageFont.CreateFontIndirect(&logFont)) m_emptyListMessage.SetFont(&m_messageFont);
    }
    return TRUE;
}

BOOL OperationListPP::OnSetActive()
{
    WizardPPBase::OnSetActive();
    WizardPS* sheet = GetWizardSheet();
    // Without a sheet or a trigger, or with an unknown trigger type, activation returns FALSE
    // before the list is touched.
    if (!sheet || !sheet->m_trigger) return FALSE;
    long type = -1;
    if (FAILED(sheet->m_trigger->GetType(&type))) return FALSE;
    LONG back = BackPageForTriggerType(type);
    if (back < 0) return FALSE;
    m_backPage = back;
    // Runs before the refill so dropped calls never appear in the list.
    DropCallsOfAnotherTriggerKind(*sheet);
    if (!RefillList()) return FALSE;
    ShowEmptyListMessage(m_list.GetItemCount() == 0);
    return TRUE;
}

bool OperationListPP::RefillList()
{
    WizardPS* sheet = GetWizardSheet();
    // Before DoDataExchange binds the control, m_list has no window and nothing is filled.
    if (!sheet || !m_list.m_hWnd) return false;
    // The restart flag makes the control add its row after the operations.
    return m_list.FillOperationList(sheet->m_operations, sheet->m_restart != 0);
}

void OperationListPP::ShowEmptyListMessage(bool empty)
{
    m_addAnother.ShowWindow(empty ? SW_HIDE : SW_SHOW);
    m_emptyListMessage.ShowWindow(empty ? SW_SHOW : SW_HIDE);
}

void OperationListPP::OnAddAnother()
{
    // UpdateData(TRUE) runs DoDataExchange; if it fails, m_nextPage keeps its last value.
    if (!UpdateData(TRUE)) return;
    // Checked leads to choosing another operation; unchecked leads to the test flow page.
    m_nextPage = m_addAnother.GetCheck() == BST_CHECKED ? IDD_WIZ_SELECT_OPERATION : IDD_WIZ_TEST_FLOW;
}

// The first selected row, or -1 when none is selected or the control has no window yet.
int OperationListPP::SelectedRow() const { return m_list.m_hWnd ? m_list.GetNextItem(-1, LVNI_SELECTED) : -1; }

void OperationListPP::SelectRow(int row)
{
    m_list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_list.EnsureVisible(row, FALSE);
    m_list.SetFocus();
}

void OperationListPP::OnMoveUp()
{
    WizardPS* sheet = GetWizardSheet();
    int row = SelectedRow();
    if (!sheet || row < 0) return;
    const int operations = static_cast<int>(sheet->m_operations.size());
    // The first row cannot rise, and the restart row stays last.
    if (row > 0 && row < operations) {
        // Example: operations A, B, C with the restart row at 3; row 2 swaps C with B and row 1 is
        // selected, while row 0 or row 3 only reselects itself.
        std::swap(sheet->m_operations[static_cast<size_t>(row)], sheet->m_operations[static_cast<size_t>(row - 1)]);
        RefillList();
        --row;
    }
    SelectRow(row);
}

void OperationListPP::OnMoveDown()
{
    WizardPS* sheet = GetWizardSheet();
    int row = SelectedRow();
    if (!sheet || row < 0) return;
    const int operations = static_cast<int>(sheet->m_operations.size());
    // Only an operation with another operation below it moves; nothing goes below the restart row.
    if (row + 1 < operations) {
        // With three operations, row 1 swaps with row 2; row 2 and the restart row 3 stay where
        // they are.
        std::swap(sheet->m_operations[static_cast<size_t>(row)], sheet->m_operations[static_cast<size_t>(row + 1)]);
        RefillList();
        ++row;
    }
    SelectRow(row);
}

void OperationListPP::OnDelete()
{
    WizardPS* sheet = GetWizardSheet();
    const int row = SelectedRow();
    if (!sheet || row < 0) return;
    const int operations = static_cast<int>(sheet->m_operations.size());
    // The restart row sits at index operations, so deleting it only clears the flag and no
    // operation goes.
    if (sheet->m_restart && row == operations) {
        sheet->m_restart = 0;
    } else if (row < operations) {
        auto position = sheet->m_operations.begin() + row;
        long type = -1;
        // An operation whose type cannot be read stays, and nothing is refreshed.
        if (!*position || FAILED((*position)->GetType(&type))) return;
        if (type == kFunctionCallAction) {
            CComBSTR function, library;
            // Name and library are read before the erase, and an unreadable call is kept; the
            // erase comes first so ForgetNewFunctionOf does not count the deleted operation as
            // still calling the function.
            if (!ReadFunctionCall(*position, function, library)) return;
            sheet->m_operations.erase(position);
            ForgetNewFunctionOf(*sheet, library, function);
        } else {
            sheet->m_operations.erase(position);
        }
    } else {
        return;
    }

    RefillList();
    const int rows = m_list.GetItemCount();
    if (rows == 0) {
        // Nothing left: Next leads to the choice of the first operation again.
        ShowEmptyListMessage(true);
        m_addAnother.SetCheck(BST_CHECKED);
        OnAddAnother();
    } else {
        // The same index now holds the following row; deleting the last row selects the one above,
        // e.g. deleting row 2 of three leaves two rows and selects row 1.
        SelectRow(row < rows ? row : rows - 1);
    }
}

void OperationListPP::ForgetUnusedNewFunction(WizardPS& sheet, const wchar_t* keyLibrary, const wchar_t* library,
                                              const wchar_t* function)
{
    // Nothing to forget when the sheet holds no pending entry under keyLibrary and function.
    auto entry = sheet.FindNewFunction(keyLibrary, function);
    if (entry == sheet.m_newFunctions.end()) return;
    for (const CComPtr<IRecoveryAction>& other : sheet.m_operations) {
        long type = -1;
        // What cannot be read might still call the function: keep its text.
        if (!other || FAILED(other->GetType(&type))) return;
        if (type != kFunctionCallAction) continue;
        CComBSTR otherFunction, otherLibrary;
        if (!ReadFunctionCall(other, otherFunction, otherLibrary)) return;
        // Any remaining call that SameNewFunctionKey matches keeps the entry.
        if (WizardPS::SameNewFunctionKey(otherLibrary, otherFunction, library, function)) return;
    }
    // Reached only when every remaining operation was read and none calls the function.
    sheet.m_newFunctions.erase(entry);
}

void OperationListPP::ForgetNewFunctionOf(WizardPS& sheet, const CComBSTR& library, const CComBSTR& function)
{
    // A pending text is kept under the library the function page located; without one, this edition keys it
    // by the library path as the host resolves it.
    CComBSTR keyLibrary(sheet.NewFunctionLibraryKey(library).c_str());
    // Only in edition 8, and only when NewFunctionLibraryKey gave the library back unchanged, does
    // the key become the resolved path; a failed or empty resolution keeps the library as the key.
    if (edition::kIs8 && keyLibrary == library) {
        CComBSTR resolved;
        if (SUCCEEDED(ResolveScenarioPath(library, &resolved)) && resolved.Length() > 0) keyLibrary = resolved;
    }
    ForgetUnusedNewFunction(sheet, keyLibrary, library, function);
}

void OperationListPP::DropCallsOfAnotherTriggerKind(WizardPS& sheet)
{
    // A trigger without a function-call kind leaves the stored kind and the operations as they
    // are.
    const long kind = WizardPS::FunctionCallKindOf(sheet.m_trigger);
    if (kind < 0) return;
    const long madeFor = sheet.m_functionCallKind;
    // Stored before the comparison, so the next activation compares with this trigger.
    sheet.m_functionCallKind = kind;
    // With no earlier kind (below 0) or the same kind, every operation stays.
    if (madeFor < 0 || madeFor == kind) return;
    std::vector<std::pair<CComBSTR, CComBSTR>> dropped;
    std::wstring names;
    size_t count = 0;
    for (auto it = sheet.m_operations.begin(); it != sheet.m_operations.end();) {
        long type = -1;
        if (!*it || FAILED((*it)->GetType(&type)) || type != kFunctionCallAction) {
            ++it;
            continue;
        }
        CComBSTR function, library;
        // Every function-call operation goes, but only those with a readable name and library have
        // their pending text forgotten.
        if (ReadFunctionCall(*it, function, library)) dropped.emplace_back(library, function);
        // Names are joined one per line, e.g. calls of A and B give "A\nB"; a name that could not
        // be read adds an empty line.
        if (count++ > 0) names += L"\n";
        names += function.m_str ? function.m_str : L"";
        it = sheet.m_operations.erase(it);
    }
    if (count == 0) return;
    // Forgotten only after all calls are erased, so no dropped call keeps another dropped call's
    // text alive.
    for (const auto& [library, function] : dropped) ForgetNewFunctionOf(sheet, library, function);
    if (sheet.m_operations.empty()) {
        // Nothing left: Next leads to the choice of an operation, as after deleting the last one.
        m_addAnother.SetCheck(BST_CHECKED);
        OnAddAnother();
    }
    m_droppedCalls = names;
    // Posted rather than shown here, so the message box comes once activation has finished and the
    // page shows.
    PostMessage(kShowDroppedCallsMessage);
}

LRESULT OperationListPP::OnShowDroppedCalls(WPARAM, LPARAM)
{
    // Cleared before the box opens, so a second posted message that arrives while it is open shows
    // nothing.
    if (m_droppedCalls.empty()) return 0;
    CString pattern, text, caption;
    pattern.LoadString(IDS_WIZ_FUNCTION_CALLS_DROPPED);
    // The loaded pattern takes the joined names as its one argument.
    text.Format(pattern.GetString(), m_droppedCalls.c_str());
    caption.LoadString(IDS_WIZ_MESSAGE_CAPTION);
    m_droppedCalls.clear();
    MessageBox(text, caption, MB_OK | MB_ICONEXCLAMATION);
    return 0;
}

HBRUSH OperationListPP::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
    HBRUSH brush = WizardPPBase::OnCtlColor(dc, wnd, ctlColor);
    // Only the empty-list message gets red text; the base's brush is returned for every control.
    if (wnd && wnd->GetDlgCtrlID() == IDC_WIZ_NO_OPERATION_MESSAGE) dc->SetTextColor(RGB(255, 0, 0));
    return brush;
}

void OperationListPP::OnHelp() { ShowHelp(L"Recovery_Scenario_Wizard_Recovery_Ops.htm"); }
