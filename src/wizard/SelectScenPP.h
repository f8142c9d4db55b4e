#pragma once
// The choice of the trigger event: pop-up window, object state, test run error or application crash. Next
// leads to that trigger's page.
#include "wizard/WizardPPBase.h"

class SelectScenPP : public WizardPPBase {
public:
    // Radio order on the page; the trigger type codes run otherwise (pop-up 1, object state 0, error 2,
    // crash 3).
    enum Choice : int { kPopupWindow = 0, kObjectState = 1, kTestRunError = 2, kApplicationCrash = 3 };

    SelectScenPP();

    // The page a choice leads to, or -1 (stay) for no choice.
    static LONG NextPageFor(int choice);
    // The choice that shows a trigger of this type, or -1 for a type the page does not know.
    static int ChoiceForTriggerType(long type);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    LRESULT OnWizardNext() override;
    void OnHelp();

    int m_choice = -1;

    DECLARE_MESSAGE_MAP()
};
