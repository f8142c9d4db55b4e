/*
 * Drives the wizard page that picks the kind of recovery operation to add next. DoDataExchange
 * ties the radio group to m_choice, and OnInitDialog selects the first radio. OnWizardNext turns
 * the choice into the next page through NextPageFor, then lets the base class move on. The sheet's
 * m_restart flag is the state this page shares: OnWizardNext sets it for the restart choice, and
 * OnSetActive reads it on every showing to hide or show the restart radio and its note.
 */
#include "wizard/SelectOperationPP.h"

#include "subsystems/wizard_ids.h"
#include "ui/DataExchange.h"
#include "wizard/WizardPS.h"

BEGIN_MESSAGE_MAP(SelectOperationPP, WizardPPBase)
    ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

SelectOperationPP::SelectOperationPP() : WizardPPBase(IDD_WIZ_SELECT_OPERATION, kMiddlePage)
{
    m_backPage = IDD_WIZ_OPERATION_LIST;
    // Next starts enabled because OnInitDialog always leaves one radio selected.
    m_complete = 1;
    m_psp.dwFlags |= PSP_HASHELP;
}

LONG SelectOperationPP::NextPageFor(int choice)
{
    switch (choice) {
    case kKeyboardOrMouse: return IDD_WIZ_OPERATION_CLICK;
    case kCloseProcess: return IDD_WIZ_PROCESS_CTRL;
    case kFunctionCall: return IDD_WIZ_OPERATION_FUNC;
    case kRestartWindows: return IDD_WIZ_OPERATION_LIST;
    default: return -1;
    }
}

void SelectOperationPP::DoDataExchange(CDataExchange* dx)
{
    WizardPPBase::DoDataExchange(dx);
    DDX_Radio(dx, IDC_WIZ_OPERATION_KEYBOARD_MOUSE, m_choice);
}

BOOL SelectOperationPP::OnInitDialog()
{
    WizardPPBase::OnInitDialog();
    m_choice = kKeyboardOrMouse;
    UpdateData(FALSE);
    return TRUE;
}

BOOL SelectOperationPP::OnSetActive()
{
    WizardPPBase::OnSetActive();
    WizardPS* sheet = GetWizardSheet();
    if (!sheet) return TRUE;
    // Microsoft Windows restarts once, at the end: with the restart chosen its radio and note go away.
    for (int id : {IDC_WIZ_OPERATION_RESTART, IDC_WIZ_RESTART_NOTE}) {
        HWND control = GetDlgItemHandle(id);
        if (!control) return FALSE;
        ::ShowWindow(control, sheet->m_restart ? SW_HIDE : SW_SHOW);
    }
    return TRUE;
}

LRESULT SelectOperationPP::OnWizardNext()
{
    // Answering -1 keeps the wizard on this page; a failed exchange leaves m_choice as it was.
    if (!UpdateData(TRUE)) return -1;
    const LONG next = NextPageFor(m_choice);
    if (next < 0) return -1;
    if (m_choice == kRestartWindows) {
        WizardPS* sheet = GetWizardSheet();
        if (!sheet) return -1;
        sheet->m_restart = 1;
        // The restart radio is hidden when the page comes back, so the selection moves to the
        // first radio; otherwise m_choice would still name a radio the tester can no longer see.
        m_choice = kKeyboardOrMouse;
        UpdateData(FALSE);
    }
    m_nextPage = next;
    return WizardPPBase::OnWizardNext();
}

void SelectOperationPP::OnHelp() { ShowHelp(L"Recovery_Scenario_Wizard_Recovery_Op.htm"); }
