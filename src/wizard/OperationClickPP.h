#pragma once
// "Recovery Operation - Click Button or Press Key": one keyboard or mouse operation. ENTER, ESCAPE and a
// key combination become a keyboard-simulator operation; a button picked by its label (listed by pointing
// at a window) becomes an object-accessor operation that clicks that button.
#include "ui/Controls.h"
#include "wizard/WizardPPBase.h"

class OperationClickPP : public WizardPPBase {
public:
    // Radio order on the page.
    enum Choice : int { kEnter = 0, kEscape = 1, kButtonLabel = 2, kKeyCombination = 3 };

    OperationClickPP();

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    LRESULT OnWizardNext() override;

    void OnKeyCombinationChoice();
    void OnButtonLabelChoice();
    void OnEnterEscapeChoice();
    void OnPointingHand();
    // Edition 8: the pick through the host's pointer component.
    void PointWithPellFinger();
    void OnHelp();

    // Fills the label list from the window the tester pointed at (the recorder's pick result).
    void ListButtonsOfPick(SAFEARRAY* picked);
    // The new operation for the current choice, or null (with a message where the tester must act).
    HRESULT CreateKeyboardAction(IRecoveryAction** action);
    HRESULT CreateButtonAction(IRecoveryAction** action);

    CStatic m_hotKeyHint;
    CHotKeyCtrl m_hotKey;
    CButton m_pointingHand;
    CComboBox m_buttonLabels;
    int m_choice = -1;

    DECLARE_MESSAGE_MAP()
};
