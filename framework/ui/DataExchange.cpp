/*
 * Moves values between dialog controls and variables in both directions. UpdateData runs the
 * dialog's DoDataExchange, and each DDX_ function there either reads a control into its variable
 * (save) or writes the variable into it. Every DDX_ call first goes through PrepareCtrl or
 * PrepareEditCtrl, which records the control, so that Fail can give it the focus and select an
 * edit's text. A failure is a thrown DataExchangeFailure that UpdateData turns into FALSE, leaving
 * later exchanges unrun. Numbers are parsed strictly and a bad one is reported to the user with a
 * text from the module's string table.
 */
#include "ui/DataExchange.h"

#include <cerrno>
#include <climits>
#include <cwchar>
#include <iterator>

#include "core/ModuleState.h"
#include "ui/FrameworkStrings.h"
#include "ui/MessageBox.h"

namespace {

// The user's message for a text that is not a number of the kind asked for.
// The text comes from the module's string table: the framework has no words of its own to show.
void TellBadNumber(HWND owner, bool wholeNumber, bool unsignedOnly)
{
    // The message depends on the kind asked for: a non-negative whole number, any whole number, or
    // a real number.
    const UINT id = wholeNumber ? (unsignedOnly ? FW_IDS_PARSE_UINT : FW_IDS_PARSE_INT) : FW_IDS_PARSE_REAL;
    wchar_t text[512] = L"";
    if (::LoadStringW(AfxGetResourceHandle(), id, text, static_cast<int>(std::size(text))) <= 0) {
        // A module without the texts: the focus still goes back to the control.
        ::MessageBeep(MB_ICONEXCLAMATION);
        return;
    }
    wchar_t caption[256] = L"";
    // The caption is the title of the owner's top-level window, such as the dialog itself.
    HWND top = owner ? ::GetAncestor(owner, GA_ROOT) : nullptr;
    if (top) ::GetWindowTextW(top, caption, static_cast<int>(std::size(caption)));
    fw::MessageBox(owner, text, caption, MB_ICONEXCLAMATION | MB_OK);
}

// Parses a whole number within [low, high]; surrounding blanks are allowed, nothing else.
bool ParseWhole(const CString& raw, long long low, long long high, long long& out)
{
    // The copy keeps `raw` as given, and trimming leaves only the number to check.
    CString text(raw);
    text.Trim();
    if (text.IsEmpty()) return false;
    const wchar_t* start = text.GetString();
    wchar_t* end = nullptr;
    // errno is cleared so that ERANGE below can come only from this parse.
    errno = 0;
    long long value = 0;
    if (low >= 0) {
        // wcstoull would accept "-1" and wrap it to a huge value, so a sign is refused before
        // parsing.
        if (*start == L'-') return false;
        unsigned long long u = std::wcstoull(start, &end, 10);
        if (errno == ERANGE || u > static_cast<unsigned long long>(high)) return false;
        value = static_cast<long long>(u);
    } else {
        value = std::wcstoll(start, &end, 10);
        // Example for int: "2147483648" fits a long long, so there is no ERANGE, but it is above
        // INT_MAX and fails here.
        if (errno == ERANGE || value < low || value > high) return false;
    }
    // end == start catches text with no digits; a character after the number, as in "12abc", fails
    // too.
    if (end == start || *end != L'\0') return false;
    out = value;
    return true;
}

template <class T>
void ExchangeWhole(CDataExchange* dx, int id, T& value, long long low, long long high, const wchar_t* format)
{
    HWND control = dx->PrepareEditCtrl(id);
    if (dx->m_bSaveAndValidate) {
        long long parsed = 0;
        if (!ParseWhole(fw::WindowText(control), low, high, parsed)) {
            // `low >= 0` picks the message for a non-negative number.
            TellBadNumber(dx->m_pDlgWnd->m_hWnd, true, low >= 0);
            dx->Fail();
        }
        // Fail always throws, so this assignment runs only on a good parse, which is already
        // within the range of T.
        value = static_cast<T>(parsed);
    } else {
        CString text;
        // The format matches T, so the value is passed through the varargs as the type the format
        // reads.
        text.Format(format, value);
        ::SetWindowTextW(control, text);
    }
}

// Radio buttons of the group that starts at `first`, in tab order.
template <class Visit>
void ForEachRadio(HWND first, Visit&& visit)
{
    int index = 0;
    for (HWND control = first; control; control = ::GetWindow(control, GW_HWNDNEXT)) {
        // A control with WS_GROUP after the first one begins the next group, which ends this one.
        if (control != first && (::GetWindowLongPtrW(control, GWL_STYLE) & WS_GROUP)) break;
        // Only radio buttons are counted, so other controls in the group do not shift the indexes.
        if (::SendMessageW(control, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) visit(control, index++);
    }
}

} // namespace

HWND CDataExchange::PrepareCtrl(int id)
{
    HWND control = ::GetDlgItem(m_pDlgWnd->m_hWnd, id);
    if (!control) {
        ::OutputDebugStringW(L"fw: data exchange with a control the dialog does not have\n");
        // Thrown without Fail, so the focus does not move for a control that does not exist.
        throw fw::DataExchangeFailure{};
    }
    m_lastControl = control;
    m_lastIsEdit = false;
    return control;
}

HWND CDataExchange::PrepareEditCtrl(int id)
{
    HWND control = PrepareCtrl(id);
    m_lastIsEdit = true;
    return control;
}

void CDataExchange::Fail()
{
    // The focus moves only when reading controls; a failure while filling them just throws.
    if (m_bSaveAndValidate && m_lastControl) {
        ::SetFocus(m_lastControl);
        if (m_lastIsEdit) ::SendMessageW(m_lastControl, EM_SETSEL, 0, -1);
    }
    throw fw::DataExchangeFailure{};
}

BOOL CWnd::UpdateData(BOOL saveAndValidate)
{
    CDataExchange dx(this, saveAndValidate);
    try {
        // Any exception other than DataExchangeFailure passes on to the caller.
        DoDataExchange(&dx);
    } catch (const fw::DataExchangeFailure&) {
        return FALSE;
    }
    return TRUE;
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control)
{
    // An object already bound is left alone, so repeated UpdateData calls do not subclass twice.
    if (control.m_hWnd) return;
    HWND hwnd = dx->PrepareCtrl(id);
    if (!control.SubclassWindow(hwnd)) {
        ::OutputDebugStringW(L"fw: a control could not be bound to its object\n");
        dx->Fail();
    }
}

void DDX_Text(CDataExchange* dx, int id, CString& value)
{
    HWND control = dx->PrepareEditCtrl(id);
    if (dx->m_bSaveAndValidate)
        value = fw::WindowText(control);
    else
        ::SetWindowTextW(control, value);
}

void DDX_Text(CDataExchange* dx, int id, int& value) { ExchangeWhole(dx, id, value, INT_MIN, INT_MAX, L"%d"); }
void DDX_Text(CDataExchange* dx, int id, UINT& value) { ExchangeWhole(dx, id, value, 0, UINT_MAX, L"%u"); }
void DDX_Text(CDataExchange* dx, int id, long& value) { ExchangeWhole(dx, id, value, LONG_MIN, LONG_MAX, L"%ld"); }
void DDX_Text(CDataExchange* dx, int id, DWORD& value) { ExchangeWhole(dx, id, value, 0, ULONG_MAX, L"%lu"); }

void DDX_Text(CDataExchange* dx, int id, double& value)
{
    HWND control = dx->PrepareEditCtrl(id);
    if (dx->m_bSaveAndValidate) {
        CString text = fw::WindowText(control);
        text.Trim();
        const wchar_t* start = text.GetString();
        wchar_t* end = nullptr;
        errno = 0;
        double parsed = std::wcstod(start, &end);
        // ERANGE covers text out of a double's range, such as "1e999".
        if (text.IsEmpty() || end == start || *end != L'\0' || errno == ERANGE) {
            TellBadNumber(dx->m_pDlgWnd->m_hWnd, false, false);
            dx->Fail();
        }
        value = parsed;
    } else {
        CString text;
        // Fifteen significant digits: 1.0/3 shows as "0.333333333333333".
        text.Format(L"%.15g", value);
        ::SetWindowTextW(control, text);
    }
}

void DDX_Check(CDataExchange* dx, int id, int& value)
{
    HWND control = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate)
        value = static_cast<int>(::SendMessageW(control, BM_GETCHECK, 0, 0));
    else
        ::SendMessageW(control, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

void DDX_Radio(CDataExchange* dx, int id, int& value)
{
    HWND first = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate) {
        // -1 stays when no button is checked; if several are checked, the first in order wins.
        value = -1;
        ForEachRadio(first, [&](HWND control, int index) {
            if (value < 0 && ::SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED) value = index;
        });
    } else {
        ForEachRadio(first, [&](HWND control, int index) {
            ::SendMessageW(control, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
        });
    }
}

void DDX_CBIndex(CDataExchange* dx, int id, int& value)
{
    HWND control = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate)
        value = static_cast<int>(::SendMessageW(control, CB_GETCURSEL, 0, 0));
    else
        ::SendMessageW(control, CB_SETCURSEL, static_cast<WPARAM>(value), 0);
}
