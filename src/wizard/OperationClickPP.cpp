/*
 * Builds one recovery operation from the tester's choice. ENTER, ESCAPE and a typed key
 * combination become a keyboard-simulator action holding key events. A button label becomes an
 * object-accessor action whose two arguments are that label and "Click". The radio handlers enable
 * the controls that fit the choice and set whether the page is complete. The pointing hand asks
 * the rack's "RecordMgr" recorder for a pick, and ListButtonsOfPick fills the label list from the
 * first picked object that has buttons. Next builds the action for m_choice and appends it to the
 * sheet's m_operations before moving on.
 */
#include "wizard/OperationClickPP.h"

#include <memory>

#include "com/ComBSTR.h"
#include "com/ComPtr.h"
#include "com/ComVariant.h"
#include "core/ModuleState.h"
#include "edition8/PellFingerPointing.h"
#include "frame/Edition.h"
#include "subsystems/wizard_ids.h"
#include "shared/HostServices.h"
#include "shared/PellSafeArray.h"
#include "shared/WindowUtils.h"
#include "ui/DataExchange.h"
#include "wizard/KeyEventCode.h"
#include "wizard/WizardPS.h"

namespace {

const wchar_t kKeyboardActionProgId[] = L"Orrin.KeyBoardSimulatorRecoveryAction";
const wchar_t kButtonActionProgId[] = L"Orrin.ObjectAccessorRecoveryAction";
// Given to the accessor action as its method name; the chosen label and kClickArgument follow it
// as the two arguments.
const wchar_t kClickButtonMethod[] = L"PseudoMethod_SubButton_EC782BF2-CCE6-4d77-AC31-14EC4C8AF2AC";
const wchar_t kClickArgument[] = L"Click";
// What the object-accessor operation is told its target is; the value belongs to that component.
constexpr long kButtonTargetKind = 2;

// Lets an array built here be destroyed on every return path, including after it has been passed
// to a put_ setter.
struct SafeArrayDeleter {
    void operator()(SAFEARRAY* array) const noexcept { ::SafeArrayDestroy(array); }
};
using OwnedSafeArray = std::unique_ptr<SAFEARRAY, SafeArrayDeleter>;

// The identity of a test object ("objectid"), or null when it has none.
CComPtr<ITestObjectId> IdentityOf(IUnknown* object)
{
    // The property is read with zero for its three trailing arguments; a failed read, a non-object
    // value or a null object all mean no identity.
    CComVariant value;
    if (FAILED(GetTestObjectProperty(object, L"objectid", &value, 0, 0, 0)) || value.vt != VT_UNKNOWN || !value.punkVal)
        return {};
    // An object that does not answer ITestObjectId also yields null, because the query leaves the
    // pointer empty.
    CComQIPtr<ITestObjectId> identity(value.punkVal);
    return CComPtr<ITestObjectId>(identity.p);
}

} // namespace

BEGIN_MESSAGE_MAP(OperationClickPP, WizardPPBase)
    ON_BN_CLICKED(IDC_WIZ_PRESS_KEYS, OnKeyCombinationChoice)
    ON_BN_CLICKED(IDC_WIZ_CLICK_LABEL, OnButtonLabelChoice)
    ON_BN_CLICKED(IDC_WIZ_CLICK_ENTER, OnEnterEscapeChoice)
    ON_BN_CLICKED(IDC_WIZ_CLICK_ESCAPE, OnEnterEscapeChoice)
    ON_BN_CLICKED(IDC_WIZ_POINTING_HAND, OnPointingHand)
    ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

OperationClickPP::OperationClickPP() : WizardPPBase(IDD_WIZ_OPERATION_CLICK, kMiddlePage)
{
    m_backPage = IDD_WIZ_SELECT_OPERATION;
    m_nextPage = IDD_WIZ_OPERATION_LIST;
    // The page starts out complete, which fits the ENTER default set in OnInitDialog.
    m_complete = 1;
    // Shows the sheet's Help button, whose ID_HELP command reaches OnHelp through the message map.
    m_psp.dwFlags |= PSP_HASHELP;
}

void OperationClickPP::DoDataExchange(CDataExchange* dx)
{
    WizardPPBase::DoDataExchange(dx);
    DDX_Control(dx, IDC_WIZ_HOTKEY_HINT, m_hotKeyHint);
    DDX_Control(dx, IDC_WIZ_HOTKEY, m_hotKey);
    DDX_Control(dx, IDC_WIZ_POINTING_HAND, m_pointingHand);
    DDX_Control(dx, IDC_WIZ_BUTTON_LABELS, m_buttonLabels);
    // Maps the radio group that starts at IDC_WIZ_CLICK_ENTER to m_choice in the order of Choice.
    DDX_Radio(dx, IDC_WIZ_CLICK_ENTER, m_choice);
}

BOOL OperationClickPP::OnInitDialog()
{
    WizardPPBase::OnInitDialog();
    if (m_pointingHand.m_hWnd) m_pointingHand.SetIcon(LoadSharedIcon(IDI_WIZ_POINTING_HAND, 32));
    // ENTER is preselected. No radio handler runs here, so the other controls keep their template
    // state until the tester clicks a radio.
    m_choice = kEnter;
    UpdateData(FALSE);
    return TRUE;
}

void OperationClickPP::OnEnterEscapeChoice()
{
    // Reads the radio into m_choice first; if the exchange fails, the controls stay as they were.
    if (!UpdateData(TRUE)) return;
    m_hotKeyHint.EnableWindow(FALSE);
    m_hotKey.EnableWindow(FALSE);
    m_buttonLabels.EnableWindow(FALSE);
    m_pointingHand.EnableWindow(FALSE);
    // ENTER and ESCAPE need no further input, so the page is complete at once.
    SetPageComplete(true);
}

void OperationClickPP::OnKeyCombinationChoice()
{
    if (!UpdateData(TRUE)) return;
    m_hotKey.EnableWindow(TRUE);
    m_hotKeyHint.EnableWindow(TRUE);
    m_buttonLabels.EnableWindow(FALSE);
    m_pointingHand.EnableWindow(FALSE);
    // An empty key is refused on Next, with a message.
    SetPageComplete(true);
}

void OperationClickPP::OnButtonLabelChoice()
{
    if (!UpdateData(TRUE)) return;
    m_pointingHand.EnableWindow(TRUE);
    m_hotKey.EnableWindow(FALSE);
    m_hotKeyHint.EnableWindow(FALSE);
    // The list has text only after a pick has filled it. Until then it stays disabled and the page
    // incomplete, so Next waits for a pick.
    const bool haveLabel = m_buttonLabels.GetWindowTextLength() > 0;
    m_buttonLabels.EnableWindow(haveLabel);
    SetPageComplete(haveLabel);
}

void OperationClickPP::OnPointingHand()
{
    if constexpr (edition::kIs8) {
        PointWithPellFinger();
        return;
    }
    // hr starts as a failure, so a missing sheet, rack or recorder leaves nothing to list.
    SAFEARRAY* picked = nullptr;
    HRESULT hr = E_FAIL;
    {
        // The host's windows (and the wizard) step aside while the tester points, and come back on every
        // way out.
        HostWindowsHidden hidden(*this);
        WizardPS* sheet = GetWizardSheet();
        if (sheet && sheet->m_rack) {
            CComPtr<IUnknown> object;
            GUID iid = __uuidof(IRecordManagerObjects);
            if (SUCCEEDED(sheet->m_rack->GetObject(CComBSTR(L"RecordMgr"), &iid, &object)) && object) {
                CComQIPtr<IRecordManagerObjects> recorder(object.p);
                if (recorder) hr = recorder->PickObject(&picked, 0, 0, 0);
            }
        }
    }
    // Runs after HostWindowsHidden has gone out of scope, so the host window is brought forward
    // once it is shown again.
    if (HWND host = GetHostWindowHandle()) PellSetForegroundWindow(host);

    CPellSafeArray result;
    // Attached before hr is checked, so a pick result is freed even when the pick failed. S_FALSE
    // counts as no pick too.
    result.Attach(picked, true);
    if (hr != S_OK) return;
    // Ownership of the array passes to ListButtonsOfPick.
    ListButtonsOfPick(result.Detach());
}

void OperationClickPP::PointWithPellFinger()
{
    // The pointer component's procedure is built into edition 8 alone.
    if constexpr (edition::kIs8) {
        CPellSafeArray objects;
        bool answered = false;
        // The callback can run more than once. It captures objects and answered by reference, so
        // only the answers that succeed reach them.
        edition8::PointWithPellFinger(m_hWnd, [&](POINT at) {
            WizardPS* sheet = GetWizardSheet();
            CComPtr<IRecordManagerPicking> recorder =
                sheet ? sheet->RackObject<IRecordManagerPicking>(L"RecordMgr") : CComPtr<IRecordManagerPicking>();
            if (!recorder) return;
            SAFEARRAY* found = nullptr;
            const HRESULT hr = recorder->GetObjectsAtPoint(&found, at.x, at.y);
            CPellSafeArray answer;
            answer.Attach(found, true);
            // A failed query picked nothing. Any success goes on, with objects or without, so the tester is
            // told when the window has no buttons.
            if (FAILED(hr)) return;
            // An empty answer leaves objects untouched but still counts as answered, so
            // ListButtonsOfPick reports that there are no buttons.
            if (answer.m_psa && answer.GetRowCount() > 0) objects.Attach(answer.Detach(), true);
            answered = true;
        });
        // When no query succeeded, the page is left exactly as it was.
        if (answered) ListButtonsOfPick(objects.Detach());
    }
}

void OperationClickPP::ListButtonsOfPick(SAFEARRAY* picked)
{
    CPellSafeArray objects;
    // Takes ownership of the pick. The list is cleared and the page made incomplete up front, so
    // every early return below leaves no stale labels and Next disabled.
    objects.Attach(picked, true);
    m_buttonLabels.ResetContent();
    m_buttonLabels.EnableWindow(FALSE);
    SetPageComplete(false);

    // The window whose buttons are listed is the first object that has buttons; when that is not the
    // object under the pointer, the pointed object's identity preselects its label. The recorder answers a
    // table; an array of any other shape holds no window.
    CComPtr<ITestObjectButtons> window;
    CComPtr<ITestObjectId> pointed;
    const long rows = objects.IsTable() ? objects.GetRowCount() : 0;
    // Stops at the first object that has buttons. Only row 0 can give the pointed identity, and
    // only when it has no buttons itself. For example, rows [edit field, dialog] list the dialog's
    // buttons and preselect the one matching the edit field's identity.
    for (long row = 0; row < rows && !window; ++row) {
        CComVariant element;
        // A row that is not a live dispatch object ends the listing silently, with no message.
        if (FAILED(objects.GetElement(&element, row, 0)) || element.vt != VT_DISPATCH || !element.pdispVal) return;
        CComQIPtr<ITestObjectButtons> buttons(element.pdispVal);
        if (buttons)
            window = buttons.p;
        else if (row == 0)
            pointed = IdentityOf(element.pdispVal);
    }

    CString caption, noButtons;
    caption.LoadString(IDS_WIZ_MESSAGE_CAPTION);
    noButtons.LoadString(IDS_WIZ_NO_BUTTONS);
    if (!window) {
        MessageBox(noButtons, caption, MB_OK);
        return;
    }
    SAFEARRAY* rawButtons = nullptr;
    const HRESULT hr = window->GetButtons(&rawButtons);
    CPellSafeArray buttons;
    buttons.Attach(rawButtons, true);
    // An unreadable array is not counted as empty here; it falls through to the shape check below.
    if (FAILED(hr) || !buttons.m_psa || (CPellSafeArray::IsReadable(buttons.m_psa) && buttons.GetRowCount() == 0)) {
        MessageBox(noButtons, caption, MB_OK);
        return;
    }
    // Only a table of two columns is a button list; any other shape is malformed.
    if (!buttons.IsTable() || buttons.GetColumnCount() != 2) return;

    // Row 0 stays selected unless a button's identity matches the pointed object. When several
    // match, the last one wins.
    int selection = 0;
    const long buttonRows = buttons.GetRowCount();
    for (long row = 0; row < buttonRows; ++row) {
        CComVariant label;
        // A label that is not a string throws away the labels already added, leaving an empty,
        // disabled list.
        if (FAILED(buttons.GetElement(&label, row, 0)) || label.vt != VT_BSTR) {
            m_buttonLabels.ResetContent();
            return;
        }
        m_buttonLabels.AddString(label.bstrVal ? label.bstrVal : L"");
        if (!pointed) continue;
        CComVariant button;
        if (FAILED(buttons.GetElement(&button, row, 1)) || button.vt != VT_DISPATCH || !button.pdispVal) continue;
        CComPtr<ITestObjectId> identity = IdentityOf(button.pdispVal);
        if (identity && identity->IsSameObject(pointed) == S_OK) selection = static_cast<int>(row);
    }
    m_buttonLabels.SetCurSel(selection);
    m_buttonLabels.EnableWindow(TRUE);
    SetPageComplete(true);
}

HRESULT OperationClickPP::CreateButtonAction(IRecoveryAction** action)
{
    CComPtr<IObjectAccessorRecoveryAction> accessor;
    HRESULT hr = accessor.CoCreateInstance(kButtonActionProgId, nullptr, CLSCTX_ALL);
    if (FAILED(hr)) return hr;
    if (!accessor) return E_FAIL;
    // A failure in any setter returns that HRESULT, and Next stays on the page.
    if (FAILED(hr = accessor->put_TargetKind(kButtonTargetKind))) return hr;
    if (FAILED(hr = accessor->put_MethodName(CComBSTR(kClickButtonMethod)))) return hr;

    const CString label = m_buttonLabels.GetWindowText();
    // The combo's text is the label that gets clicked; with nothing there the action fails without
    // a message.
    if (label.IsEmpty()) return E_FAIL;
    // A two-element VARIANT vector indexed from 0: element 0 holds the label, element 1 holds
    // kClickArgument.
    OwnedSafeArray arguments(::SafeArrayCreateVector(VT_VARIANT, 0, 2));
    if (!arguments) return E_OUTOFMEMORY;
    const wchar_t* values[] = {label.GetString(), kClickArgument};
    for (LONG i = 0; i < 2; ++i) {
        CComVariant value(values[i]);
        if (FAILED(hr = ::SafeArrayPutElement(arguments.get(), &i, static_cast<VARIANT*>(&value)))) return hr;
    }
    if (FAILED(hr = accessor->put_Arguments(arguments.get()))) return hr;
    arguments.reset();
    // The caller receives the accessor through the IRecoveryAction it answers.
    return accessor->QueryInterface(action);
}

HRESULT OperationClickPP::CreateKeyboardAction(IRecoveryAction** action)
{
    CComPtr<IKeyboardSimulatorRecoveryAction> keyboard;
    HRESULT hr = keyboard.CoCreateInstance(kKeyboardActionProgId, nullptr, CLSCTX_ALL);
    if (FAILED(hr)) return hr;
    if (!keyboard) return E_FAIL;

    std::vector<DWORD> events;
    switch (m_choice) {
    case kEnter:
        events = KeyEventCode::EnterEvents();
        break;
    case kEscape:
        events = KeyEventCode::EscapeEvents();
        break;
    case kKeyCombination: {
        WORD key = 0, modifiers = 0;
        // Without a hot-key window the key stays 0, and the tester is told the combination is
        // empty.
        if (m_hotKey.m_hWnd) m_hotKey.GetHotKey(key, modifiers);
        if (key == 0) {
            CString text, caption;
            text.LoadString(IDS_WIZ_EMPTY_KEY_COMBINATION);
            caption.LoadString(IDS_WIZ_MESSAGE_CAPTION);
            MessageBox(text, caption, MB_OK);
            return E_FAIL;
        }
        events = KeyEventCode::KeyCombinationEvents(key, modifiers);
        break;
    }
    // kButtonLabel and the initial -1 have no key events.
    default:
        return E_FAIL;
    }

    SAFEARRAY* raw = nullptr;
    if (FAILED(hr = KeyEventCode::MakeEventArray(events, &raw))) return hr;
    OwnedSafeArray array(raw);
    if (FAILED(hr = keyboard->put_KeyEvents(array.get()))) return hr;
    array.reset();
    return keyboard->QueryInterface(action);
}

LRESULT OperationClickPP::OnWizardNext()
{
    WizardPS* sheet = GetWizardSheet();
    // Returning -1 keeps the wizard on this page.
    if (!sheet || !UpdateData(TRUE)) return -1;
    CComPtr<IRecoveryAction> action;
    // kButtonLabel builds the accessor action; every other choice goes through the keyboard
    // builder, which refuses values it does not know.
    const HRESULT hr = m_choice == kButtonLabel ? CreateButtonAction(&action) : CreateKeyboardAction(&action);
    if (FAILED(hr) || !action) return -1;
    // Each successful Next appends one operation to the sheet before the base class moves on.
    sheet->m_operations.push_back(action);
    return WizardPPBase::OnWizardNext();
}

void OperationClickPP::OnHelp() { ShowHelp(L"Recovery_Scenario_Wizard_Click_Button.htm"); }
