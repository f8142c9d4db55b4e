#pragma once
// The kind of the next recovery operation: keyboard or mouse, close processes, function call, or the
// restart of Microsoft Windows, which is no operation object but the sheet's restart flag and leads straight
// back to the operation list.
#include "wizard/WizardPPBase.h"

class SelectOperationPP : public WizardPPBase {
public:
    // Radio order on the page.
    enum Choice : int { kKeyboardOrMouse = 0, kCloseProcess = 1, kFunctionCall = 2, kRestartWindows = 3 };

    SelectOperationPP();

    // The operation page a choice leads to (the restart leads back to the list), or -1 for no choice.
    static LONG NextPageFor(int choice);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    LRESULT OnWizardNext() override;
    void OnHelp();

    int m_choice = -1;

    DECLARE_MESSAGE_MAP()
};
