/*
 * Builds a pop-up window trigger from two conditions: the top-level window's title and the text a
 * window shows. Edition 11 gets two regular-expression editor controls in OnInitDialog; the other
 * editions bind two edit boxes in DoDataExchange. ReadValue and WriteValue hide that difference
 * from the rest of the page. The check-box handlers enable a condition's controls, then call
 * UpdateCompleteness, which enables Next only when every condition that is on has text. The
 * pointing hand fills both values through TakePickedWindow, and OnWizardNext writes the values and
 * regular-expression flags into a new trigger that it stores in the sheet.
 */
#include "wizard/SelectPopupPP.h"

#include "com/ComBSTR.h"
#include "core/ModuleState.h"
#include "edition8/PellFingerPointing.h"
#include "frame/Edition.h"
#include "subsystems/wizard_ids.h"
#include "shared/HostServices.h"
#include "shared/PellSafeArray.h"
#include "shared/WindowUtils.h"
#include "ui/DataExchange.h"
#include "wizard/WizardPS.h"

namespace {

// The first test object of the recorder's array (column 0 of each row, in order) that shows a text. The
// recorder answers a table; an array of any other shape holds no object the page could take.
CComPtr<ITestObjectButtons> FirstWindowWithText(const CPellSafeArray& objects)
{
    CComPtr<ITestObjectButtons> found;
    // A result that is not a table yields zero rows, so the loop never runs and the result stays
    // null.
    long rows = objects.IsTable() ? objects.GetRowCount() : 0;
    for (long row = 0; row < rows && !found; ++row) {
        VARIANT element;
        ::VariantInit(&element);
        // Only a non-null dispatch element is queried; a failed QueryInterface leaves found null
        // and the search moves on to the next row.
        if (SUCCEEDED(objects.GetElement(&element, row, 0)) && element.vt == VT_DISPATCH && element.pdispVal)
            element.pdispVal->QueryInterface(IID_ITestObjectButtons, reinterpret_cast<void**>(&found));
        ::VariantClear(&element);
    }
    return found;
}

// The caption of the top-level window that holds the window under the tester's point.
CString TopLevelCaption(HWND window)
{
    // Climbs from child to parent until it reaches a window without WS_CHILD or one with no
    // parent, e.g. from a button inside a dialog up to the dialog.
    while (window && (::GetWindowLongW(window, GWL_STYLE) & WS_CHILD)) {
        HWND parent = ::GetParent(window);
        if (!parent) break;
        window = parent;
    }
    CString caption;
    if (!window) return caption;
    // GetBuffer(length) leaves room for the terminator, which is why GetWindowTextW is given
    // length + 1; a failed copy releases the buffer as empty.
    int length = ::GetWindowTextLengthW(window);
    if (length <= 0) return caption;
    int copied = ::GetWindowTextW(window, caption.GetBuffer(length), length + 1);
    caption.ReleaseBuffer(copied > 0 ? copied : 0);
    return caption;
}

} // namespace

// Edition 11 reacts to the regular-expression check boxes, and its editors report changes through
// the event sink below; the other editions refresh completeness on every change in an edit box.
BEGIN_MESSAGE_MAP(SelectPopupPP, WizardPPBase)
    ON_BN_CLICKED(IDC_WIZ_POINTING_HAND, OnPointingHand)
    ON_BN_CLICKED(IDC_WIZ_POPUP_TITLE_CHECK, OnTitleCheck)
    ON_BN_CLICKED(IDC_WIZ_POPUP_TEXT_CHECK, OnTextCheck)
#if MENDPANE_EDITION == 11
    ON_BN_CLICKED(IDC_WIZ_POPUP_TITLE_REGEX, OnTitleRegularExpression)
    ON_BN_CLICKED(IDC_WIZ_POPUP_TEXT_REGEX, OnTextRegularExpression)
#else
    ON_EN_CHANGE(IDC_WIZ_POPUP_TITLE_EDIT, UpdateCompleteness)
    ON_EN_CHANGE(IDC_WIZ_POPUP_TEXT_EDIT, UpdateCompleteness)
#endif
    ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

BEGIN_EVENTSINK_MAP(SelectPopupPP, WizardPPBase)
#if MENDPANE_EDITION == 11
    ON_EVENT(SelectPopupPP, IDC_WIZ_POPUP_TITLE_EDITOR, 1, OnEditorChange, VTS_DISPATCH VTS_BSTR)
    ON_EVENT(SelectPopupPP, IDC_WIZ_POPUP_TEXT_EDITOR, 1, OnEditorChange, VTS_DISPATCH VTS_BSTR)
#endif
END_EVENTSINK_MAP()

SelectPopupPP::SelectPopupPP() : WizardPPBase(IDD_WIZ_POPUP, kMiddlePage)
{
    m_backPage = IDD_WIZ_SELECT_TRIGGER;
    m_nextPage = IDD_WIZ_OPERATION_LIST;
    m_psp.dwFlags |= PSP_HASHELP;
}

SelectPopupPP::~SelectPopupPP()
{
    m_titleEditor.Release();
    m_textEditor.Release();
}

// Only CR LF pairs collapse, e.g. "a\r\nb" becomes "a\nb"; a lone CR stays, and null gives an
// empty string.
CString SelectPopupPP::ToTriggerText(const wchar_t* text)
{
    CString result(text ? text : L"");
    result.Replace(L"\r\n", L"\n");
    return result;
}

CString SelectPopupPP::ToDialogText(const wchar_t* text)
{
    // Only a bare LF becomes CR LF: a text that already has CR LF (a window's own text) keeps it as it is.
    CString result;
    for (const wchar_t* p = text ? text : L""; *p; ++p) {
        // A bare LF gains a CR, e.g. "a\nb" becomes "a\r\nb", while "a\r\nb" passes unchanged; a
        // leading LF also gains one because p == text.
        if (*p == L'\n' && (p == text || p[-1] != L'\r')) result += L'\r';
        result += *p;
    }
    return result;
}

void SelectPopupPP::DoDataExchange(CDataExchange* dx)
{
    WizardPPBase::DoDataExchange(dx);
    DDX_Control(dx, IDC_WIZ_POPUP_TITLE_REGEX, m_titleRegexCheck);
    DDX_Control(dx, IDC_WIZ_POPUP_TEXT_REGEX, m_textRegexCheck);
    // In edition 11 the edit boxes are never bound, so their m_hWnd stays null and ReadValue and
    // WriteValue use the editors instead.
    if constexpr (!edition::kIs11) {
        DDX_Control(dx, IDC_WIZ_POPUP_TITLE_EDIT, m_titleEdit);
        DDX_Control(dx, IDC_WIZ_POPUP_TEXT_EDIT, m_textEdit);
    }
    DDX_Check(dx, IDC_WIZ_POPUP_TITLE_CHECK, m_titleOn);
    DDX_Check(dx, IDC_WIZ_POPUP_TEXT_CHECK, m_textOn);
}

BOOL SelectPopupPP::OnInitDialog()
{
    WizardPPBase::OnInitDialog();
    WizardPS* sheet = GetWizardSheet();
    if (!sheet) return TRUE;

    SendDlgItemMessage(IDC_WIZ_POINTING_HAND, BM_SETIMAGE, IMAGE_ICON,
                       reinterpret_cast<LPARAM>(LoadSharedIcon(IDI_WIZ_POINTING_HAND, 32)));

    if constexpr (edition::kIs11) {
        GetDlgControl(IDC_WIZ_POPUP_TITLE_EDITOR, IID_ISmartRegexpEditor, reinterpret_cast<void**>(&m_titleEditor));
        GetDlgControl(IDC_WIZ_POPUP_TEXT_EDITOR, IID_ISmartRegexpEditor, reinterpret_cast<void**>(&m_textEditor));
        // Without both editors the page cannot take a value: it stays incomplete (see UpdateCompleteness).
        if (!m_titleEditor || !m_textEditor) return FALSE;
        // The title editor stays enabled because a new trigger starts with the title condition on;
        // the text editor's state follows m_textOn.
        if (FAILED(m_titleEditor->SetShowEvaluator(VARIANT_FALSE)) ||
            FAILED(m_titleEditor->SetRegularExpression(VARIANT_FALSE)))
            return FALSE;
        if (FAILED(m_textEditor->SetShowEvaluator(VARIANT_FALSE)) || FAILED(m_textEditor->SetMultiline(1)) ||
            FAILED(m_textEditor->SetEnabled(m_textOn ? VARIANT_TRUE : VARIANT_FALSE)) ||
            FAILED(m_textEditor->SetRegularExpression(VARIANT_FALSE)))
            return FALSE;
    }

    // A trigger of type 1 is a pop-up trigger; any other type, or a type that cannot be read,
    // leaves both conditions off and is replaced on Next.
    if (sheet->m_trigger) {
        long type = -1;
        if (FAILED(sheet->m_trigger->GetType(&type))) return TRUE;
        if (type == 1) {
            PrefillFromTrigger(sheet->m_trigger);
            return TRUE;
        }
    }
    // A new trigger starts from the window's title.
    m_titleOn = 1;
    UpdateData(FALSE);
    SetPageComplete(false);
    return TRUE;
}

bool SelectPopupPP::PrefillFromTrigger(IRecoveryTrigger* trigger)
{
    // A trigger that is not a pop-up trigger prefills nothing.
    CComQIPtr<IPopUpRecoveryTrigger> popup(trigger);
    if (!popup) return false;

    CComBSTR title;
    long titleFlag = 0;
    if (FAILED(popup->get_WindowTitle(&title, &titleFlag))) return false;
    // An empty value leaves its condition off; only the window text goes through ToDialogText,
    // since the title is one line.
    if (title.Length() > 0) {
        if (!WriteValue(kTitle, title)) return false;
        m_titleRegexCheck.SetCheck(titleFlag ? BST_CHECKED : BST_UNCHECKED);
        m_titleOn = 1;
        UpdateData(FALSE);
        // Enables the title's controls, applies its regular-expression state and recomputes
        // completeness.
        OnTitleCheck();
    }

    CComBSTR text;
    long textFlag = 0;
    if (FAILED(popup->get_WindowText(&text, &textFlag))) return false;
    if (text.Length() > 0) {
        if (!WriteValue(kText, ToDialogText(text))) return false;
        m_textRegexCheck.SetCheck(textFlag ? BST_CHECKED : BST_UNCHECKED);
        m_textOn = 1;
        UpdateData(FALSE);
        OnTextCheck();
    }
    return true;
}

SelectPopupPP::ReadResult SelectPopupPP::ReadValue(Value which, CString& text)
{
    // The text is emptied first, so a caller sees no stale value when the read fails.
    text.Empty();
    if constexpr (edition::kIs11) {
        ISmartRegexpEditor* editor = Editor(which);
        if (!editor) return ReadResult::kNoEditor;
        CComBSTR value;
        if (FAILED(editor->GetText(&value))) return ReadResult::kFailed;
        // A null BSTR reads as empty text.
        text = value.m_str ? CString(value.m_str, static_cast<int>(value.Length())) : CString();
        return ReadResult::kRead;
    } else {
        CEdit& edit = ValueEdit(which);
        if (!edit.m_hWnd) return ReadResult::kNoEditor;
        edit.GetWindowText(text);
        return ReadResult::kRead;
    }
}

bool SelectPopupPP::WriteValue(Value which, const wchar_t* text)
{
    if constexpr (edition::kIs11) {
        ISmartRegexpEditor* editor = Editor(which);
        return editor && SUCCEEDED(editor->SetText(CComBSTR(text)));
    } else {
        CEdit& edit = ValueEdit(which);
        if (!edit.m_hWnd) return false;
        edit.SetWindowText(text);
        return true;
    }
}

void SelectPopupPP::UpdateCompleteness()
{
    // Nothing is decided before the dialog window exists or when the check boxes cannot be read.
    if (!m_hWnd || !UpdateData(TRUE)) return;
    // For example, the title on with "Error" and the text off is complete; both off, or the text
    // on but empty, is not.
    bool complete = m_titleOn || m_textOn;
    for (Value which : {kTitle, kText}) {
        if (!ConditionOn(which)) continue;
        CString text;
        switch (ReadValue(which, text)) {
        case ReadResult::kRead:
            if (text.IsEmpty()) complete = false;
            break;
        case ReadResult::kNoEditor:
            complete = false; // a condition without its editor can never be met
            break;
        case ReadResult::kFailed:
            return; // the editor could not tell: the buttons stay as they are
        }
    }
    SetPageComplete(complete);
}

void SelectPopupPP::OnEditorChange(IDispatch*, BSTR) { UpdateCompleteness(); }

void SelectPopupPP::OnTitleCheck() { OnConditionCheck(kTitle); }

void SelectPopupPP::OnTextCheck() { OnConditionCheck(kText); }

void SelectPopupPP::OnConditionCheck(Value which)
{
    if (!UpdateData(TRUE)) return;
    // ConditionOn returns a reference to m_titleOn or m_textOn, just refreshed from the check
    // boxes by UpdateData.
    bool on = ConditionOn(which) != 0;
    if constexpr (edition::kIs11) {
        ISmartRegexpEditor* editor = Editor(which);
        if (editor) {
            if (FAILED(editor->SetEnabled(on ? VARIANT_TRUE : VARIANT_FALSE))) return;
            RegexCheck(which).EnableWindow(on);
            // Turning a condition on applies its regular-expression check box to the editor again,
            // because the mode is only set on a click or here.
            if (on) OnRegularExpression(which);
        }
    } else {
        ValueEdit(which).EnableWindow(on);
        RegexCheck(which).EnableWindow(on);
    }
    UpdateCompleteness();
}

void SelectPopupPP::OnTitleRegularExpression() { OnRegularExpression(kTitle); }

void SelectPopupPP::OnTextRegularExpression() { OnRegularExpression(kText); }

void SelectPopupPP::OnRegularExpression(Value which)
{
    if constexpr (edition::kIs11) {
        ISmartRegexpEditor* editor = Editor(which);
        if (!editor) return;
        // A checked box hands the editor its current text as the start of the expression before
        // switching it to regular-expression mode.
        if (RegexCheck(which).GetCheck() == BST_CHECKED) {
            CComBSTR text;
            if (FAILED(editor->GetText(&text))) return;
            if (FAILED(editor->BeginRegularExpression(text))) return;
            editor->SetRegularExpression(VARIANT_TRUE);
        } else {
            editor->SetRegularExpression(VARIANT_FALSE);
        }
    }
}

BOOL SelectPopupPP::PreTranslateMessage(MSG* msg)
{
    if constexpr (edition::kIs11) {
        // Return typed in the window-text editor starts a new line there instead of pressing the wizard's
        // default button.
        if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN && m_textEditor && m_hWnd) {
            HWND host = GetDlgItemHandle(IDC_WIZ_POPUP_TEXT_EDITOR);
            // Only a Return aimed at a window inside the text editor's host is taken; if
            // HandleReturnKey fails, the base class handles the key as usual.
            if (host && ::IsChild(host, msg->hwnd) && SUCCEEDED(m_textEditor->HandleReturnKey())) return TRUE;
        }
    }
    return WizardPPBase::PreTranslateMessage(msg);
}

void SelectPopupPP::OnPointingHand()
{
    // Edition 8 picks through its own pointer component and never creates the window picker.
    if constexpr (edition::kIs8) {
        PointWithPellFinger();
        return;
    }
    CComPtr<IWindowPicker> picker;
    if (FAILED(picker.CoCreateInstance(CLSID_WindowPicker, nullptr, CLSCTX_INPROC_SERVER)) || !picker) return;

    // cancelled starts at 1, so a Pick call that returns without writing it counts as a cancel.
    long x = 0, y = 0, cancelled = 1;
    CPellSafeArray objects;
    HWND pointed = nullptr;
    bool haveRecorder = false;
    {
        // The host's windows stay hidden only while the tester points and the recorder looks at the spot.
        HostWindowsHidden hidden(*this);
        picker->Prepare(500);
        picker->Pick(&x, &y, &cancelled);
        if (!cancelled) {
            WizardPS* sheet = GetWizardSheet();
            CComPtr<IRecordManagerPicking> recorder =
                sheet ? sheet->RackObject<IRecordManagerPicking>(L"RecordMgr") : CComPtr<IRecordManagerPicking>();
            if (recorder) {
                haveRecorder = true;
                SAFEARRAY* found = nullptr;
                // A call that fails without filling the array leaves it null: no rows.
                recorder->GetObjectsAtPoint(&found, x, y);
                objects.Attach(found, true);
                pointed = ::WindowFromPoint(POINT{x, y});
            }
        }
        // The host's windows are restored before the host is brought to the front, and before any
        // message box from TakePickedWindow.
        hidden.Restore();
        if (HWND host = GetHostWindowHandle()) PellSetForegroundWindow(host);
    }
    // With a recorder, even an empty answer reaches TakePickedWindow, which tells the tester that
    // no window was found.
    if (cancelled || !haveRecorder) return;
    TakePickedWindow(objects, pointed);
}

void SelectPopupPP::PointWithPellFinger()
{
    // The pointer component's procedure is built into edition 8 alone.
    if constexpr (edition::kIs8) {
        CPellSafeArray objects;
        HWND pointed = nullptr;
        bool picked = false;
        // The callback runs with the chosen point; picked is set only when the sheet has a
        // recorder.
        edition8::PointWithPellFinger(m_hWnd, [&](POINT at) {
            WizardPS* sheet = GetWizardSheet();
            CComPtr<IRecordManagerPicking> recorder =
                sheet ? sheet->RackObject<IRecordManagerPicking>(L"RecordMgr") : CComPtr<IRecordManagerPicking>();
            if (!recorder) return;
            SAFEARRAY* found = nullptr;
            // Whatever the recorder answers, the point was picked: a failed query, or one that found nothing,
            // holds no window, and the tester is told so.
            recorder->GetObjectsAtPoint(&found, at.x, at.y);
            objects.Attach(found, true);
            pointed = ::WindowFromPoint(at);
            picked = true;
        });
        if (picked) TakePickedWindow(objects, pointed);
    }
}

void SelectPopupPP::TakePickedWindow(const CPellSafeArray& objects, HWND pointed)
{
    CComPtr<ITestObjectButtons> window = FirstWindowWithText(objects);
    // The tester is told, and both values stay as they were.
    if (!window) {
        CString text, caption;
        text.LoadString(IDS_WIZ_NO_TEXT_INTERFACE);
        caption.LoadString(IDS_WIZ_MESSAGE_CAPTION);
        MessageBox(text, caption, MB_OK);
        return;
    }
    CComBSTR shown;
    // A failed or null text read ends the pick silently.
    if (FAILED(window->GetText(&shown)) || !shown.m_str) return;
    CString text = ToDialogText(shown);
    // A null pointed window gives an empty title.
    CString title = TopLevelCaption(pointed);

    if (!WriteValue(kTitle, title)) return;
    if (!WriteValue(kText, text)) return;
    // Reads the current check boxes first, so the following UpdateData(FALSE) keeps whatever the
    // two flags below do not set.
    UpdateData(TRUE);
    m_titleRegexCheck.SetCheck(BST_UNCHECKED);
    m_textRegexCheck.SetCheck(BST_UNCHECKED);
    // A value left empty by the pick switches its condition off, e.g. a window with no text but
    // the caption "Save" keeps only the title condition.
    m_titleOn = title.IsEmpty() ? 0 : 1;
    m_textOn = text.IsEmpty() ? 0 : 1;
    UpdateData(FALSE);
    // The check handlers enable or disable each value's controls to match the new flags.
    OnTitleCheck();
    OnTextCheck();
    UpdateCompleteness();
}

LRESULT SelectPopupPP::OnWizardNext()
{
    WizardPS* sheet = GetWizardSheet();
    if (!sheet) return -1;
    CComPtr<IPopUpRecoveryTrigger> popup;
    // Each Next builds a fresh trigger, so leaving the page again replaces any trigger made
    // earlier.
    if (FAILED(popup.CoCreateInstance(L"Orrin.PopUpRecoveryTrigger")) || !popup) return -1;
    if (!UpdateData(TRUE)) return -1;

    // A condition that is off is never put on the trigger.
    if (m_titleOn) {
        CString title;
        if (ReadValue(kTitle, title) != ReadResult::kRead) return -1;
        long flag = m_titleRegexCheck.GetCheck() == BST_CHECKED ? 1 : 0;
        if (FAILED(popup->put_WindowTitle(CComBSTR(title), flag))) return -1;
    }
    if (m_textOn) {
        CString text;
        if (ReadValue(kText, text) != ReadResult::kRead) return -1;
        long flag = m_textRegexCheck.GetCheck() == BST_CHECKED ? 1 : 0;
        // The text goes into the trigger with LF line breaks only, the opposite of what the page
        // shows.
        if (FAILED(popup->put_WindowText(CComBSTR(ToTriggerText(text)), flag))) return -1;
    }
    if (FAILED(popup->put_MatchOptions(0))) return -1;
    CComQIPtr<IRecoveryTrigger> trigger(popup.p);
    if (!trigger) return -1;
    // The sheet's trigger changes only after every put has succeeded; any failure keeps the old
    // trigger and the page.
    sheet->m_trigger = trigger;
    return WizardPPBase::OnWizardNext();
}

void SelectPopupPP::OnHelp() { ShowHelp(L"Recovery_Scenario_Wizard_Popup.htm"); }
