/*
 * Fills a two-column report list from recovery-action COM objects. Each action's GetType picks a
 * type label and a details builder, which queries the object for a narrower interface and formats
 * its properties. SAFEARRAY results sit in ArrayHolder so every exit destroys them. Columns are
 * inserted on the first fill only; each fill clears the rows and stops at the first action it
 * cannot show. Key events are named through the current keyboard layout.
 */
#include "controls/RecoveryActionListCtrl.h"

#include <commctrl.h>
#include <oleauto.h>

#include <memory>

#include "com/ComBSTR.h"
#include "subsystems/controls_ids.h"
#include "shared/HostServices.h"
#include "shared/TextList.h"

namespace {

// Lets ArrayHolder destroy a SAFEARRAY on every exit from the detail builders.
struct ArrayDeleter {
    void operator()(SAFEARRAY* array) const noexcept { ::SafeArrayDestroy(array); }
};
using ArrayHolder = std::unique_ptr<SAFEARRAY, ArrayDeleter>;

CString LoadText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

// The bounds of a one-dimensional array; false for anything else. A null array is an empty one.
bool VectorBounds(SAFEARRAY* array, LONG& low, LONG& high)
{
    // Defaults of 0 and -1 give an empty range, so a null array loops zero times.
    low = 0;
    high = -1;
    if (!array) return true;
    if (::SafeArrayGetDim(array) != 1) return false;
    return SUCCEEDED(::SafeArrayGetLBound(array, 1, &low)) && SUCCEEDED(::SafeArrayGetUBound(array, 1, &high));
}

// Takes the array a getter hands back; false when the getter fails, freeing whatever it left behind.
template <class Getter>
bool TakeArray(Getter get, ArrayHolder& array)
{
    SAFEARRAY* raw = nullptr;
    const HRESULT hr = get(&raw);
    // The array is taken before the result is checked, so an array that a failing getter still
    // returned is destroyed.
    array.reset(raw);
    if (FAILED(hr)) array.reset();
    return SUCCEEDED(hr);
}

bool ClickButtonDetails(IRecoveryAction* action, CString& details)
{
    CComQIPtr<IObjectAccessorRecoveryAction> accessor(action);
    if (!accessor) return false;
    ArrayHolder arguments;
    if (!TakeArray([&](SAFEARRAY** out) { return accessor->get_Arguments(out); }, arguments)) return false;
    VARTYPE type = VT_EMPTY;
    LONG low = 0, high = -1;
    // Details come only from the first element, at the lower bound, and only when it is a BSTR
    // VARIANT; an empty or other array gives no details and stops the fill.
    if (!arguments || FAILED(::SafeArrayGetVartype(arguments.get(), &type)) || type != VT_VARIANT ||
        !VectorBounds(arguments.get(), low, high) || high < low)
        return false;
    VARIANT label;
    ::VariantInit(&label);
    if (FAILED(::SafeArrayGetElement(arguments.get(), &low, &label))) return false;
    const bool isText = label.vt == VT_BSTR;
    if (isText) details.Format(IDS_OPERATION_CLICK_BUTTON_DETAILS, label.bstrVal ? label.bstrVal : L"");
    ::VariantClear(&label);
    return isText;
}

bool FunctionCallDetails(IRecoveryAction* action, CString& details)
{
    CComQIPtr<IFunctionCallRecoveryAction> call(action);
    if (!call) return false;
    CComBSTR library, function;
    if (FAILED(call->get_Library(&library)) || FAILED(call->get_FunctionName(&function))) return false;
    CComBSTR shown;
    // The library is shown as its resolved path when resolution succeeds with a non-empty result,
    // and as stored otherwise; the text reads library::function.
    if (FAILED(ResolveScenarioPath(library, &shown)) || shown.Length() == 0) shown = library;
    details.Format(L"%s::%s", shown.m_str ? shown.m_str : L"", function.m_str ? function.m_str : L"");
    return true;
}

bool CloseProcessDetails(IRecoveryAction* action, CString& details)
{
    CComQIPtr<IProcessControlRecoveryAction> processes(action);
    if (!processes) return false;
    ArrayHolder names;
    if (!TakeArray([&](SAFEARRAY** out) { return processes->get_ProcessNames(out); }, names)) return false;
    if (!names) return true; // no processes: nothing to show
    // Names are strings or VARIANTs holding them; a list of anything else has no details.
    TextListReader list(names.get());
    if (FAILED(list.Check())) return false;
    for (long i = 0; i < list.Count(); ++i) {
        CComBSTR name;
        if (FAILED(list.Get(i, name))) return false;
        // Names are joined by ';' with none before the first, so two names give name1;name2.
        if (i > 0) details += L';';
        details += name.m_str ? name.m_str : L"";
    }
    return true;
}

bool KeyboardDetails(IRecoveryAction* action, CString& details)
{
    CComQIPtr<IKeyboardSimulatorRecoveryAction> keyboard(action);
    if (!keyboard) return false;
    ArrayHolder events;
    if (!TakeArray([&](SAFEARRAY** out) { return keyboard->get_KeyEvents(out); }, events)) return false;
    // A null array means no key events: true, with empty details.
    if (!events) return true;
    VARTYPE type = VT_EMPTY;
    LONG low = 0, high = -1;
    // Only 32-bit integer element types are accepted, matching the ULONG each element is copied
    // into.
    if (FAILED(::SafeArrayGetVartype(events.get(), &type)) ||
        (type != VT_UI4 && type != VT_I4 && type != VT_UINT && type != VT_INT) || !VectorBounds(events.get(), low, high))
        return false;
    bool first = true;
    for (LONG i = low; i <= high; ++i) {
        ULONG event = 0;
        if (FAILED(::SafeArrayGetElement(events.get(), &i, &event))) return false;
        const CString name = RecoveryActionListCtrl::KeyEventName(event);
        // Events that give no name add no separator, so no stray " + " appears.
        if (name.IsEmpty()) continue;
        if (!first) details += L" + ";
        first = false;
        details += name;
    }
    return true;
}

} // namespace

CString RecoveryActionListCtrl::KeyEventName(DWORD event)
{
    // Key-up events (high word 3) repeat a key already named.
    if (HIWORD(event) & 0x2) return CString();
    const UINT key = LOWORD(event);
    switch (key) {
    case VK_RETURN: return LoadText(IDS_KEY_ENTER);
    case VK_SHIFT: return LoadText(IDS_KEY_SHIFT);
    case VK_CONTROL: return LoadText(IDS_KEY_CONTROL);
    case VK_MENU: return LoadText(IDS_KEY_ALT);
    case VK_ESCAPE: return LoadText(IDS_KEY_ESC);
    default: break;
    }
    // F1 to F12 are numbered through IDS_KEY_FUNCTION: VK_F5 gives 5.
    if (key >= VK_F1 && key <= VK_F12) {
        CString name;
        name.Format(IDS_KEY_FUNCTION, static_cast<int>(key - VK_F1 + 1));
        return name;
    }
    // A neutral keyboard: what the user holds while the list fills must not change a key's name.
    BYTE state[256] = {};
    // The key's scan code lets ToUnicode translate it in the current layout.
    const UINT scan = ::MapVirtualKeyW(key, MAPVK_VK_TO_VSC);
    wchar_t chars[8] = {};
    const int count = ::ToUnicode(key, scan, state, chars, 8, 0);
    if (count < 0) {
        // A dead key stays pending in the keyboard layout until another key follows: clear it.
        ::ToUnicode(VK_SPACE, ::MapVirtualKeyW(VK_SPACE, MAPVK_VK_TO_VSC), state, chars, 8, 0);
        return CString();
    }
    // Zero characters, or several, give no name.
    if (count != 1) return CString();
    wchar_t upper[2] = {chars[0], L'\0'};
    ::CharUpperW(upper);
    return CString(upper);
}

bool RecoveryActionListCtrl::FillOperationList(const std::vector<CComPtr<IRecoveryAction>>& operations, bool restart)
{
    // The vector keeps its references for the whole call; the raw pointers are only borrowed.
    std::vector<IRecoveryAction*> raw;
    raw.reserve(operations.size());
    for (const auto& operation : operations) raw.push_back(operation.p);
    return FillOperationList(raw.data(), raw.size(), restart);
}

bool RecoveryActionListCtrl::FillOperationList(IRecoveryAction* const* operations, size_t count, bool restart)
{
    // Columns and full-row selection are set on the first fill only; later fills just replace the
    // rows.
    if (m_needColumns) {
        SetExtendedStyle(GetExtendedStyle() | LVS_EX_FULLROWSELECT);
        InsertColumn(0, LoadText(IDS_TYPE), LVCFMT_LEFT, kTypeColumnWidth);
        InsertColumn(1, LoadText(IDS_DETAILS), LVCFMT_LEFT, kDetailsColumnWidth);
        m_needColumns = false;
    }
    if (!DeleteAllItems()) return false;

    int rows = 0;
    for (size_t i = 0; i < count; ++i) {
        // A null array with a non-zero count, or a null action, fails before any row is made for
        // it.
        IRecoveryAction* action = operations ? operations[i] : nullptr;
        if (!action) return false;
        long type = -1;
        if (FAILED(action->GetType(&type))) return false;
        UINT typeText = 0;
        // An unknown type fails before a row is inserted for it; types 0 and 3 share one label but
        // use different detail builders.
        switch (type) {
        case 0: typeText = IDS_OPERATION_KEYBOARD_CLICK; break;
        case 1: typeText = IDS_OPERATION_FUNCTION_CALL; break;
        case 2: typeText = IDS_OPERATION_CLOSE_PROCESS; break;
        case 3: typeText = IDS_OPERATION_KEYBOARD_CLICK; break;
        default: return false;
        }
        // Row i goes in at index i, so rows keep the operations' order; rows counts them for the
        // column sizing below.
        const int row = InsertItem(static_cast<int>(i), LoadText(typeText));
        if (row < 0) return false;
        ++rows;
        CString details;
        bool shown = false;
        switch (type) {
        case 0: shown = ClickButtonDetails(action, details); break;
        case 1: shown = FunctionCallDetails(action, details); break;
        case 2: shown = CloseProcessDetails(action, details); break;
        case 3: shown = KeyboardDetails(action, details); break;
        default: break;
        }
        if (!shown) return false;
        SetItemText(row, 1, details);
    }

    // The restart row goes after all operations, with no details text, and is not counted in rows.
    if (restart) InsertItem(static_cast<int>(count), LoadText(IDS_OPERATION_RESTART_WINDOWS));

    // With operations, column 0 fits its contents; with none it takes the header's width, so a
    // lone restart row does not size it. Column 1, the last, gets LVSCW_AUTOSIZE_USEHEADER, which
    // fills the remaining width.
    SetColumnWidth(0, rows > 0 ? LVSCW_AUTOSIZE : LVSCW_AUTOSIZE_USEHEADER);
    SetColumnWidth(1, LVSCW_AUTOSIZE_USEHEADER);
    return true;
}
