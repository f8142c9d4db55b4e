/*
 * Turns the names on the close-processes page into one recovery operation. Next ends any open name
 * edit, creates the process-control component, gives it the names as the BSTR array
 * ProcessSelectionPP builds, and appends it to the sheet's operations. It then empties the list
 * before the base moves on to the operation list page.
 */
#include "wizard/ProcessCtrlActionPP.h"

#include "com/ComPtr.h"
#include "subsystems/wizard_ids.h"
#include "subsystems/wizard_processes_ids.h"
#include "ui/CString.h"
#include "ui/DataExchange.h"
#include "wizard/WizardPS.h"

BEGIN_MESSAGE_MAP(ProcessCtrlActionPP, ProcessSelectionPP)
    ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

ProcessCtrlActionPP::ProcessCtrlActionPP() : ProcessSelectionPP(IDD_WIZ_PROCESS_CTRL, 0)
{
    m_backPage = IDD_WIZ_SELECT_OPERATION;
    m_nextPage = IDD_WIZ_OPERATION_LIST;
    m_psp.dwFlags |= PSP_HASHELP;
}

void ProcessCtrlActionPP::DoDataExchange(CDataExchange* dx)
{
    ProcessSelectionPP::DoDataExchange(dx);
    DDX_Control(dx, IDC_WIZ_NEW_PROCESS, m_newProcessButton);
    DDX_Control(dx, IDC_WIZ_REMOVE_PROCESS, m_removeProcessButton);
}

BOOL ProcessCtrlActionPP::OnInitDialog()
{
    // An edit's close-processes operations stay in the operation list: the page always starts empty.
    ProcessSelectionPP::OnInitDialog();
    CString tip;
    // Each tooltip is set only when its string loads.
    if (tip.LoadString(IDS_WIZ_ADD_NEW_PROCESS)) m_newProcessButton.SetToolTipText(tip);
    if (tip.LoadString(IDS_WIZ_REMOVE_PROCESS)) m_removeProcessButton.SetToolTipText(tip);
    return TRUE;
}

LRESULT ProcessCtrlActionPP::OnWizardNext()
{
    WizardPS* sheet = GetWizardSheet();
    if (!sheet) return -1;
    // A refused typed name keeps the page, with its editor open again.
    if (!EndNameEdit()) return -1;
    CComPtr<IProcessControlRecoveryAction> processes;
    if (FAILED(processes.CoCreateInstance(L"Orrin.ProcessControlRecoveryAction")) || !processes) return -1;
    // Fails on an empty list or a row without text; then nothing is appended.
    if (!BuildProcessNameArray()) return -1;
    if (FAILED(processes->put_ProcessNames(m_nameArray))) return -1;
    CComQIPtr<IRecoveryAction> action(processes.p);
    if (!action) return -1;
    sheet->m_operations.push_back(CComPtr<IRecoveryAction>(action.p));
    // The next close-processes operation starts from an empty list.
    m_nameList.DeleteAllItems();
    // Next stays disabled until the emptied list gets a name again.
    SetPageComplete(false);
    return ProcessSelectionPP::OnWizardNext();
}

void ProcessCtrlActionPP::OnHelp() { ShowHelp(L"Recovery_Scenario_Wizard_Close_Processes.htm"); }
