#pragma once
// "Select Processes": the application crash trigger. The processes whose crash starts the scenario, picked
// from the running processes or typed; Next makes them the sheet's crash trigger. An edit of a crash
// trigger shows its names in their stored order.
#include "controls/PellMFCToolTipControl.h"
#include "wizard/ProcessSelectionPP.h"

class CrashTriggerPP : public ProcessSelectionPP {
public:
    CrashTriggerPP();

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    LRESULT OnWizardNext() override;
    void OnHelp();

    CPellMFCToolTipControl<CButton> m_newProcessButton;
    CPellMFCToolTipControl<CButton> m_removeProcessButton;

    DECLARE_MESSAGE_MAP()
};
