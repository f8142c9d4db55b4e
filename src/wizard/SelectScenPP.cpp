/*
 * Drives the wizard page that picks the event a recovery scenario reacts to. OnInitDialog selects
 * the pop-up radio for a new scenario. When the sheet already holds a trigger, it selects the
 * radio that ChoiceForTriggerType finds for the trigger's type code. OnWizardNext reads the radio
 * back and stores the page that NextPageFor gives in m_nextPage before the base class moves on.
 */
#include "wizard/SelectScenPP.h"

#include "subsystems/wizard_ids.h"
#include "ui/DataExchange.h"
#include "wizard/WizardPS.h"

BEGIN_MESSAGE_MAP(SelectScenPP, WizardPPBase)
    ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

SelectScenPP::SelectScenPP() : WizardPPBase(IDD_WIZ_SELECT_TRIGGER, kMiddlePage)
{
    m_backPage = IDD_WIZ_WELCOME;
    // Next starts enabled; OnInitDialog selects a radio unless the edited trigger's type is
    // unreadable or unknown.
    m_complete = 1;
    m_psp.dwFlags |= PSP_HASHELP;
}

LONG SelectScenPP::NextPageFor(int choice)
{
    switch (choice) {
    case kPopupWindow: return IDD_WIZ_POPUP;
    case kObjectState: return IDD_WIZ_SELECT_OBJECT;
    case kTestRunError: return IDD_WIZ_ERROR;
    case kApplicationCrash: return IDD_WIZ_CRASH;
    default: return -1;
    }
}

int SelectScenPP::ChoiceForTriggerType(long type)
{
    // Turns a type code into a radio index, e.g. an object-state trigger of type 0 selects radio
    // 1, the second on the page.
    switch (type) {
    case 0: return kObjectState;
    case 1: return kPopupWindow;
    case 2: return kTestRunError;
    case 3: return kApplicationCrash;
    default: return -1;
    }
}

void SelectScenPP::DoDataExchange(CDataExchange* dx)
{
    WizardPPBase::DoDataExchange(dx);
    DDX_Radio(dx, IDC_WIZ_TRIGGER_POPUP, m_choice);
}

BOOL SelectScenPP::OnInitDialog()
{
    WizardPPBase::OnInitDialog();
    WizardPS* sheet = GetWizardSheet();
    if (!sheet) return TRUE;
    if (sheet->m_trigger) {
        // An edit shows the type of the trigger it started with; an unreadable trigger leaves the radios
        // as they are, and Next waits for a choice.
        UpdateData(TRUE);
        long type = -1;
        if (FAILED(sheet->m_trigger->GetType(&type))) return TRUE;
        int choice = ChoiceForTriggerType(type);
        if (choice < 0) return TRUE;
        m_choice = choice;
    } else {
        m_choice = kPopupWindow;
    }
    UpdateData(FALSE);
    return TRUE;
}

LRESULT SelectScenPP::OnWizardNext()
{
    if (!UpdateData(TRUE)) return -1;
    LONG next = NextPageFor(m_choice);
    // Answering -1 keeps the wizard on this page while no radio is selected.
    if (next < 0) return -1;
    m_nextPage = next;
    return WizardPPBase::OnWizardNext();
}

void SelectScenPP::OnHelp() { ShowHelp(L"Recovery_Scenario_Wizard_Select_Trigger.htm"); }
