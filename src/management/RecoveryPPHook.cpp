// The sheet-wide unsaved-changes protocol of the host's Test Settings sheet. Its values live in the
// "GlobalVariables" section of the test settings, where every page of the sheet can read and write them;
// the first page that initialises subclasses the sheet window to learn of OK, Apply, Cancel and tab changes.
//
// The sheet's previous window procedure stays with the sheet window (a window property set before the
// subclassing), never in a settings value: "g_bAlreadyInit" only says that the sheet is hooked.
#include "management/RecoveryPP.h"

#include "frame/MendpaneApp.h"

namespace {

constexpr wchar_t kSection[] = L"GlobalVariables";
constexpr wchar_t kAlreadyInit[] = L"g_bAlreadyInit";
constexpr wchar_t kAllowApply[] = L"g_bAllowApply";
constexpr wchar_t kDirty[] = L"g_bDirty";
constexpr wchar_t kReadOnly[] = L"g_bIsPropertySheetReadOnly";
// The test-settings object the hook holds one reference to.
constexpr wchar_t kSettingsProperty[] = L"SettingsObjPtr";
// The sheet's own window procedure, called for every message after the hook looked at it.
constexpr wchar_t kPreviousProcProperty[] = L"Mendpane.SettingsSheetPreviousProc";
constexpr int kApplyNow = 0x3021;

bool ReadGlobal(ITestOptions* options, const wchar_t* name, long& value)
{
    CComVariant read;
    if (FAILED(options->GetValue(CComBSTR(kSection), CComBSTR(name), &read, 0, 0))) return false;
    if (V_VT(&read) != VT_I4) return false;
    value = V_I4(&read);
    return true;
}

HRESULT WriteGlobal(ITestOptions* options, const wchar_t* name, long value)
{
    CComVariant written(value);
    V_VT(&written) = VT_I4;
    return WriteSettingsValue(options, kSection, name, written, kSheetWideValue);
}

void EnableSheetButton(HWND sheet, int id, BOOL enable)
{
    if (HWND button = ::GetDlgItem(sheet, id)) ::EnableWindow(button, enable);
}

} // namespace

CComPtr<ITestOptions> CRecoveryPP::SheetOptions() const { return RackObject<ITestOptions>(L"TestOptions"); }

HWND CRecoveryPP::SheetWindow() const
{
    HWND container = m_hWnd ? ::GetParent(m_hWnd) : nullptr;
    return container ? ::GetParent(container) : nullptr;
}

void CRecoveryPP::HookSettingsSheet()
{
    if (!m_spRack) return;
    FindPageHostObject();
    CComPtr<ITestOptions> options = SheetOptions();
    if (!options) return;

    const HWND sheet = SheetWindow();
    const bool hooked = sheet && ::GetPropW(sheet, kPreviousProcProperty);
    const long readOnly = IsSheetReadOnly() ? 1 : 0;

    CComVariant section(kSection);
    VARIANT_BOOL exists = VARIANT_FALSE;
    if (SUCCEEDED(options->HasSection(&section, &exists)) && exists == VARIANT_TRUE) {
        // A sheet that nobody hooked yet starts the protocol afresh, whatever a sheet before it left behind.
        if (!hooked) {
            WriteGlobal(options, kAllowApply, 0);
            WriteGlobal(options, kDirty, 0);
            WriteGlobal(options, kReadOnly, readOnly);
        }
    } else if (SUCCEEDED(options->AddSection(CComBSTR(kSection), 0))) {
        CComVariant item;
        if (SUCCEEDED(options->GetItem(&section, &item)) && V_VT(&item) == VT_DISPATCH && V_DISPATCH(&item)) {
            CComPtr<ITestOptions> values;
            if (SUCCEEDED(V_DISPATCH(&item)->QueryInterface(IID_ITestOptions, reinterpret_cast<void**>(&values))) && values) {
                const struct {
                    const wchar_t* name;
                    long value;
                } initial[] = {{kAlreadyInit, 0}, {kAllowApply, 0}, {kDirty, 0}, {kReadOnly, readOnly}};
                for (const auto& each : initial) {
                    CComVariant name(each.name), value(each.value);
                    V_VT(&value) = VT_I4;
                    values->AddValue(&name, &value, 3, 0, 0, 0);
                }
            }
        }
    }

#if MENDPANE_EDITION != 8
    if (m_bWhiteBackground) return;
#endif
    if (!sheet || hooked) return;
    // The sheet keeps what the hook needs before the first message can reach the new procedure.
    auto previous = reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(sheet, GWLP_WNDPROC));
    if (!previous) return;
    IUnknown* held = options;
    if (!::SetPropW(sheet, kPreviousProcProperty, reinterpret_cast<HANDLE>(previous))) return;
    if (!::SetPropW(sheet, kSettingsProperty, reinterpret_cast<HANDLE>(held))) {
        ::RemovePropW(sheet, kPreviousProcProperty);
        return;
    }
    held->AddRef();
    // The library stays loaded while a sheet window runs through its procedure.
    g_module.Lock();
    ::SetWindowLongPtrW(sheet, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CRecoveryPP::SettingsSheetWindowProc));
    WriteGlobal(options, kAlreadyInit, 1);
    if (readOnly) {
        EnableSheetButton(sheet, kApplyNow, FALSE);
        EnableSheetButton(sheet, IDOK, FALSE);
    }
}

LRESULT CALLBACK CRecoveryPP::SettingsSheetWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto previous = reinterpret_cast<WNDPROC>(::GetPropW(hwnd, kPreviousProcProperty));
    auto* held = reinterpret_cast<IUnknown*>(::GetPropW(hwnd, kSettingsProperty));

    fw::FirewallVoid("settings sheet hook", [&] {
        CComPtr<ITestOptions> options;
        if (!held || FAILED(held->QueryInterface(IID_ITestOptions, reinterpret_cast<void**>(&options))) || !options)
            return;
        long dirty = 0, readOnly = 0;
        ReadGlobal(options, kDirty, dirty);
        ReadGlobal(options, kReadOnly, readOnly);
        switch (message) {
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == kApplyNow)
                WriteGlobal(options, kAllowApply, 1);
            else if (LOWORD(wParam) == IDCANCEL)
                WriteGlobal(options, kAllowApply, 0);
            break;
        case WM_NOTIFY:
            if (lParam && reinterpret_cast<LPNMHDR>(lParam)->code == static_cast<UINT>(TCN_SELCHANGE)) {
                if (dirty) EnableSheetButton(hwnd, kApplyNow, TRUE);
                if (readOnly) {
                    EnableSheetButton(hwnd, kApplyNow, FALSE);
                    EnableSheetButton(hwnd, IDOK, FALSE);
                }
                WriteGlobal(options, kAllowApply, 0);
            }
            break;
        case WM_NCDESTROY:
            WriteGlobal(options, kAlreadyInit, 0);
            break;
        default:
            break;
        }
    });

    LRESULT result = previous ? ::CallWindowProcW(previous, hwnd, message, wParam, lParam)
                              : ::DefWindowProcW(hwnd, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        // The window is gone: give back what the hook held.
        ::RemovePropW(hwnd, kPreviousProcProperty);
        ::RemovePropW(hwnd, kSettingsProperty);
        if (held) held->Release();
        if (previous) g_module.Unlock();
    }
    return result;
}

HRESULT CRecoveryPP::ClearSheetDirty()
{
    if (!m_spRack) return E_FAIL;
#if MENDPANE_EDITION != 8
    if (m_bWhiteBackground) return S_OK;
#endif
    CComPtr<ITestOptions> options = SheetOptions();
    if (!options) return E_UNEXPECTED;
    if (IsSheetReadOnly()) return E_FAIL;
    long allow = 0;
    CComVariant read;
    if (SUCCEEDED(options->GetValue(CComBSTR(kSection), CComBSTR(kAllowApply), &read, 0, 0))) {
        if (SUCCEEDED(::VariantChangeType(&read, &read, 0, VT_I4))) allow = V_I4(&read);
        if (allow == 0) return E_FAIL;
    }
    WriteGlobal(options, kDirty, 0);
    return S_OK;
}

HRESULT CRecoveryPP::SetSheetDirty(BOOL dirty)
{
    if (!m_spRack) return E_FAIL;
#if MENDPANE_EDITION != 8
    if (m_bWhiteBackground) return S_OK;
#endif
    CComPtr<ITestOptions> options = SheetOptions();
    if (!options) return E_UNEXPECTED;
    HRESULT hr = WriteGlobal(options, kDirty, dirty ? 1 : 0);
    if (IsSheetReadOnly() && m_hWnd) {
        if (HWND sheet = SheetWindow()) {
            EnableSheetButton(sheet, kApplyNow, FALSE);
            EnableSheetButton(sheet, IDOK, FALSE);
        }
    }
    if (dirty) hr = WriteGlobal(options, kAllowApply, 0);
    return hr;
}
