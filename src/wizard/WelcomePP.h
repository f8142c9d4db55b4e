#pragma once
// The wizard's first page: what the wizard does. Next leads to the choice of the trigger.
#include "wizard/WizardPPBase.h"

class WelcomePP : public WizardPPBase {
public:
    WelcomePP();

protected:
    void OnHelp();

    DECLARE_MESSAGE_MAP()
};
