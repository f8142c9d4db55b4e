#pragma once
// "Recovery Operation - Close Processes": the processes a close-processes operation ends. Next appends one
// operation with the listed names to the sheet's operations and empties the list for the next one.
#include "controls/PellMFCToolTipControl.h"
#include "wizard/ProcessSelectionPP.h"

class ProcessCtrlActionPP : public ProcessSelectionPP {
public:
    ProcessCtrlActionPP();

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    LRESULT OnWizardNext() override;
    void OnHelp();

    CPellMFCToolTipControl<CButton> m_newProcessButton;
    CPellMFCToolTipControl<CButton> m_removeProcessButton;

    DECLARE_MESSAGE_MAP()
};
