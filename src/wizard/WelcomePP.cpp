/*
 * First wizard page: Back is not offered, Next is always enabled and leads to trigger selection,
 * and Help opens the welcome topic.
 */
#include "wizard/WelcomePP.h"

#include "subsystems/wizard_ids.h"

BEGIN_MESSAGE_MAP(WelcomePP, WizardPPBase)
    ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

WelcomePP::WelcomePP() : WizardPPBase(IDD_WIZ_WELCOME, kFirstPage)
{
    m_nextPage = IDD_WIZ_SELECT_TRIGGER;
    m_complete = 1;
    m_psp.dwFlags |= PSP_HASHELP;
}

void WelcomePP::OnHelp() { ShowHelp(L"Recovery_Scenario_Wizard_Welcome.htm"); }
