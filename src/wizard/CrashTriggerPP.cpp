#include "wizard/CrashTriggerPP.h"

#include "com/ComPtr.h"
#include "shared/TextList.h"
#include "subsystems/wizard_ids.h"
#include "subsystems/wizard_processes_ids.h"
#include "ui/CString.h"
#include "ui/DataExchange.h"
#include "wizard/WizardPS.h"

namespace {

constexpr long kCrashTriggerType = 3;

struct ArrayDestroyer {
    SAFEARRAY*& array;
    ~ArrayDestroyer()
    {
        if (array) ::SafeArrayDestroy(array);
        array = nullptr;
    }
};

} // namespace

BEGIN_MESSAGE_MAP(CrashTriggerPP, ProcessSelectionPP)
    ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

CrashTriggerPP::CrashTriggerPP() : ProcessSelectionPP(IDD_WIZ_CRASH, 0)
{
    m_backPage = IDD_WIZ_SELECT_TRIGGER;
    m_nextPage = IDD_WIZ_OPERATION_LIST;
    m_psp.dwFlags |= PSP_HASHELP;
}

void CrashTriggerPP::DoDataExchange(CDataExchange* dx)
{
    ProcessSelectionPP::DoDataExchange(dx);
    DDX_Control(dx, IDC_WIZ_NEW_PROCESS, m_newProcessButton);
    DDX_Control(dx, IDC_WIZ_REMOVE_PROCESS, m_removeProcessButton);
}

BOOL CrashTriggerPP::OnInitDialog()
{
    ProcessSelectionPP::OnInitDialog();
    WizardPS* sheet = GetWizardSheet();
    if (!sheet) return TRUE;
    if (sheet->m_trigger) {
        long type = -1;
        if (FAILED(sheet->m_trigger->GetType(&type))) return TRUE;
        if (type == kCrashTriggerType) {
            // An edit shows the stored names in their order.
            CComQIPtr<ICrashRecoveryTrigger> crash(sheet->m_trigger.p);
            SAFEARRAY* names = nullptr;
            ArrayDestroyer destroyer{names};
            if (!crash || FAILED(crash->get_ProcessNames(&names)) || !names) return TRUE;
            // Names are strings or VARIANTs holding them; a list of anything else, or none, is no edit.
            TextListReader list(names);
            if (list.Count() < 1) return TRUE;
            int row = 0;
            for (long i = 0; i < list.Count(); ++i) {
                CComBSTR name;
                // An empty name names no process: as a row it would show nothing, and Next could build
                // nothing from it.
                if (FAILED(list.Get(i, name)) || name.Length() == 0) continue;
                if (m_nameList.InsertItem(row, name) >= 0) ++row;
            }
            // Stored names of which none could be shown leave the page as a new trigger has it.
            if (row > 0) SetPageComplete(true);
        }
    }
    CString tip;
    if (tip.LoadString(IDS_WIZ_ADD_NEW_PROCESS)) m_newProcessButton.SetToolTipText(tip);
    if (tip.LoadString(IDS_WIZ_REMOVE_PROCESS)) m_removeProcessButton.SetToolTipText(tip);
    return TRUE;
}

LRESULT CrashTriggerPP::OnWizardNext()
{
    WizardPS* sheet = GetWizardSheet();
    if (!sheet) return -1;
    if (!EndNameEdit()) return -1;
    CComPtr<ICrashRecoveryTrigger> crash;
    if (FAILED(crash.CoCreateInstance(L"Orrin.CrashRecoveryTrigger")) || !crash) return -1;
    if (!BuildProcessNameArray()) return -1;
    if (FAILED(crash->put_ProcessNames(m_nameArray))) return -1;
    CComQIPtr<IRecoveryTrigger> trigger(crash.p);
    if (!trigger) return -1;
    sheet->m_trigger = CComPtr<IRecoveryTrigger>(trigger.p);
    return ProcessSelectionPP::OnWizardNext();
}

void CrashTriggerPP::OnHelp() { ShowHelp(L"Recovery_Scenario_Wizard_Application_Crash.htm"); }
