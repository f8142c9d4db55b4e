#pragma once
// The pop-up window trigger: a condition on the window's title and one on the text it contains, each a
// plain text or a regular expression, typed or captured with the pointing hand from a live window. Next
// makes the pop-up trigger the sheet's trigger. Edition 11 edits both values in the host's
// regular-expression editor control; editions 10 and 8 in plain edit boxes.
#include "WizardHostContracts.h"
#include "com/ComPtr.h"
#include "ui/AxHost.h"
#include "shared/PellSafeArray.h"
#include "ui/Controls.h"
#include "wizard/WizardPPBase.h"

class SelectPopupPP : public WizardPPBase {
public:
    SelectPopupPP();
    ~SelectPopupPP() override;

    // Line breaks: the trigger keeps LF alone, the page shows CR LF.
    static CString ToTriggerText(const wchar_t* text);
    static CString ToDialogText(const wchar_t* text);

    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    enum Value { kTitle, kText };
    enum class ReadResult { kRead, kNoEditor, kFailed };

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    LRESULT OnWizardNext() override;

    void OnPointingHand();
    // Edition 8: the pick through the host's pointer component.
    void PointWithPellFinger();
    // Fills the title and the text from the recorder's objects and the window under the point.
    void TakePickedWindow(const CPellSafeArray& objects, HWND pointed);
    void OnTitleCheck();
    void OnTextCheck();
    void OnTitleRegularExpression();
    void OnTextRegularExpression();
    void UpdateCompleteness();
    void OnEditorChange(IDispatch* editor, BSTR text);
    void OnHelp();

    // The value's editor (edition 11) or edit box (editions 10 and 8).
    ReadResult ReadValue(Value which, CString& text);
    bool WriteValue(Value which, const wchar_t* text);
    void OnConditionCheck(Value which);
    void OnRegularExpression(Value which);
    bool PrefillFromTrigger(IRecoveryTrigger* trigger);
    ISmartRegexpEditor* Editor(Value which) const { return which == kTitle ? m_titleEditor.p : m_textEditor.p; }
    CButton& RegexCheck(Value which) { return which == kTitle ? m_titleRegexCheck : m_textRegexCheck; }
    CEdit& ValueEdit(Value which) { return which == kTitle ? m_titleEdit : m_textEdit; }
    int& ConditionOn(Value which) { return which == kTitle ? m_titleOn : m_textOn; }

    CButton m_titleRegexCheck;
    CButton m_textRegexCheck;
    CEdit m_titleEdit;
    CEdit m_textEdit;
    int m_titleOn = 0;
    int m_textOn = 0;
    CComPtr<ISmartRegexpEditor> m_titleEditor;
    CComPtr<ISmartRegexpEditor> m_textEditor;

    DECLARE_MESSAGE_MAP()
    DECLARE_EVENTSINK_MAP()
};
