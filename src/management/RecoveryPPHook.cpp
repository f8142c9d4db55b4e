// The sheet-wide unsaved-changes protocol of the host's Test Settings sheet. Its values live in the
// "GlobalVariables" section of the test settings, where every page of the sheet can read and write them;
// the first page that initialises subclasses the sheet window to learn of OK, Apply, Cancel and tab changes.
//
// The sheet's previous window procedure stays with the sheet window (a window property set before the
// subclassing), never in a settings value: "g_bAlreadyInit" only says that the sheet is hooked.
//
// Edition 8 adds the host's forced configuration: while the page host demands that the user complete the
// host's DLX tab, OK and Apply are refused with the host's text and Cancel or the close command ask first.
#include "management/RecoveryPP.h"

#include "frame/MendpaneApp.h"
#include "shared/HostServices.h"

#include <vector>

namespace {

constexpr wchar_t kSection[] = L"GlobalVariables";
constexpr wchar_t kAlreadyInit[] = L"g_bAlreadyInit";
constexpr wchar_t kAllowApply[] = L"g_bAllowApply";
constexpr wchar_t kDirty[] = L"g_bDirty";
#if MENDPANE_EDITION == 8
constexpr wchar_t kReadOnly[] = L"g_bIsReadOnlyMode";
constexpr wchar_t kForceDLX[] = L"g_bForceDLXConfiguration";
constexpr wchar_t kDLXConfigured[] = L"g_bWasDLXConfigured";
constexpr wchar_t kDLXTabActive[] = L"g_bIsDLXTabActive";
constexpr wchar_t kApplyRefusedText[] = L"g_sApplyErrOkMsgBoxText";
constexpr wchar_t kLeaveQuestionText[] = L"g_sCancelErrYesNoMsgBoxText";
#else
constexpr wchar_t kReadOnly[] = L"g_bIsPropertySheetReadOnly";
#endif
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

struct InitialValue {
    const wchar_t* name;
    CComVariant value;
};

#if MENDPANE_EDITION == 8
// A sheet-wide flag: true only when it reads, is VT_I4 and is not 0.
bool GlobalFlag(ITestOptions* options, const wchar_t* name)
{
    long value = 0;
    return ReadGlobal(options, name, value) && value != 0;
}

// What the page host demands for this sheet; no interface or a failed call: no demand, empty texts.
struct DLXDemand {
    bool force = false;
    CComBSTR applyRefused;
    CComBSTR leaveQuestion;
};

DLXDemand ReadDLXDemand(IDLXConfiguration* configuration)
{
    DLXDemand demand;
    if (!configuration) return demand;
    VARIANT_BOOL force = VARIANT_FALSE;
    demand.force = SUCCEEDED(configuration->GetForceDLXConfiguration(&force)) && force != VARIANT_FALSE;
    BSTR text = nullptr;
    if (SUCCEEDED(configuration->GetApplyErrOkMsgBoxText(&text)))
        demand.applyRefused.Attach(text);
    else
        ::SysFreeString(text);
    text = nullptr;
    if (SUCCEEDED(configuration->GetCancelErrYesNoMsgBoxText(&text)))
        demand.leaveQuestion.Attach(text);
    else
        ::SysFreeString(text);
    return demand;
}

// A sheet-wide text: only a string value counts; anything else shows as an empty text.
CComBSTR GlobalText(ITestOptions* options, const wchar_t* name)
{
    CComVariant read;
    if (FAILED(options->GetValue(CComBSTR(kSection), CComBSTR(name), &read, 0, 0)) || V_VT(&read) != VT_BSTR)
        return CComBSTR(L"");
    return CComBSTR(V_BSTR(&read) ? V_BSTR(&read) : L"");
}

// While the demand is open and the DLX tab is neither showing nor configured, OK and Apply are refused.
bool ApplyHeldBack(ITestOptions* options)
{
    return GlobalFlag(options, kForceDLX) && !GlobalFlag(options, kDLXTabActive) && !GlobalFlag(options, kDLXConfigured);
}

// Leaving the sheet asks first while the demand is open and the DLX tab is not configured.
bool LeaveNeedsQuestion(ITestOptions* options)
{
    return GlobalFlag(options, kForceDLX) && !GlobalFlag(options, kDLXConfigured);
}

// The host's question before the sheet is left; true when the user answers OK. The box runs a message loop
// of its own: a sheet gone meanwhile is left alone.
bool UserLeavesAnyway(ITestOptions* options, HWND sheet)
{
    CComBSTR question = GlobalText(options, kLeaveQuestionText);
    return HostMessageBox(question, MB_OKCANCEL | MB_ICONEXCLAMATION, 0, -1, nullptr) == IDOK && ::IsWindow(sheet);
}
#endif

} // namespace

CComPtr<ITestOptions> CRecoveryPP::SheetOptions() const { return RackObject<ITestOptions>(L"TestOptions"); }

HWND CRecoveryPP::SheetWindow() const
{
    HWND container = m_hWnd ? ::GetParent(m_hWnd) : nullptr;
    return container ? ::GetParent(container) : nullptr;
}

bool CRecoveryPP::IsProtocolReadOnly()
{
#if MENDPANE_EDITION == 8
    // The version-8 page host's own answer stands for the whole sheet.
    return IsPageReadOnly();
#else
    return IsSheetReadOnly();
#endif
}

void CRecoveryPP::HookSettingsSheet()
{
    if (!m_spRack) return;
    FindPageHostObject();
#if MENDPANE_EDITION == 8
    CComPtr<IDLXConfiguration> configuration;
    if (m_spPageHost)
        m_spPageHost->QueryInterface(IID_IDLXConfiguration, reinterpret_cast<void**>(&configuration));
#endif
    CComPtr<ITestOptions> options = SheetOptions();
    if (!options) return;

    const HWND sheet = SheetWindow();
    const bool hooked = sheet && ::GetPropW(sheet, kPreviousProcProperty);
    const long readOnly = IsProtocolReadOnly() ? 1 : 0;

    // The values a newly hooked sheet starts with, in the order they are created.
    std::vector<InitialValue> initial;
    auto add = [&](const wchar_t* name, CComVariant value) { initial.push_back({name, std::move(value)}); };
    auto number = [](long value) {
        CComVariant typed(value);
        V_VT(&typed) = VT_I4;
        return typed;
    };
    add(kAlreadyInit, number(0));
    add(kAllowApply, number(0));
    add(kDirty, number(0));
    add(kReadOnly, number(readOnly));
#if MENDPANE_EDITION == 8
    // Asked only for a sheet that starts afresh: a later page leaves the first hook's demand and texts alone.
    if (!hooked) {
        const DLXDemand demand = ReadDLXDemand(configuration);
        add(kForceDLX, number(demand.force ? 1 : 0));
        add(kDLXConfigured, number(0));
        add(kDLXTabActive, number(0));
        if (demand.force) {
            add(kApplyRefusedText, CComVariant(demand.applyRefused ? demand.applyRefused.m_str : L""));
            add(kLeaveQuestionText, CComVariant(demand.leaveQuestion ? demand.leaveQuestion.m_str : L""));
        }
    }
#endif

    CComVariant section(kSection);
    VARIANT_BOOL exists = VARIANT_FALSE;
    if (SUCCEEDED(options->HasSection(&section, &exists)) && exists == VARIANT_TRUE) {
        // A sheet that nobody hooked yet starts the protocol afresh, whatever a sheet before it left behind.
        if (!hooked) {
            for (const auto& each : initial)
                if (each.name != kAlreadyInit) WriteSettingsValue(options, kSection, each.name, each.value, kSheetWideValue);
        }
    } else if (SUCCEEDED(options->AddSection(CComBSTR(kSection), 0))) {
        CComVariant item;
        if (SUCCEEDED(options->GetItem(&section, &item)) && V_VT(&item) == VT_DISPATCH && V_DISPATCH(&item)) {
            CComPtr<ITestOptions> values;
            if (SUCCEEDED(V_DISPATCH(&item)->QueryInterface(IID_ITestOptions, reinterpret_cast<void**>(&values))) && values) {
                for (const auto& each : initial) {
                    CComVariant name(each.name), value(each.value);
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

    // Whether the message goes on to the sheet; only the forced configuration holds one back.
    bool pass = true;
    fw::FirewallVoid("settings sheet hook", [&] {
        CComPtr<ITestOptions> options;
        if (!held || FAILED(held->QueryInterface(IID_ITestOptions, reinterpret_cast<void**>(&options))) || !options)
            return;
        long dirty = 0, readOnly = 0;
        ReadGlobal(options, kDirty, dirty);
        ReadGlobal(options, kReadOnly, readOnly);
        switch (message) {
        case WM_COMMAND:
#if MENDPANE_EDITION == 8
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == kApplyNow) {
                if (ApplyHeldBack(options)) {
                    // Refused: the pages' Apply must not save until the user presses OK or Apply again.
                    WriteGlobal(options, kAllowApply, 0);
                    pass = false;
                    HostMessageBox(GlobalText(options, kApplyRefusedText), MB_ICONHAND, 0, -1, nullptr);
                } else {
                    WriteGlobal(options, kAllowApply, 1);
                }
            } else if (LOWORD(wParam) == IDCANCEL) {
                WriteGlobal(options, kAllowApply, 0);
                if (LeaveNeedsQuestion(options)) pass = UserLeavesAnyway(options, hwnd);
            }
            break;
        case WM_SYSCOMMAND:
            // The low four bits of a system command are the system's own.
            if ((wParam & 0xFFF0) == SC_CLOSE && LeaveNeedsQuestion(options)) pass = UserLeavesAnyway(options, hwnd);
            break;
#else
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == kApplyNow)
                WriteGlobal(options, kAllowApply, 1);
            else if (LOWORD(wParam) == IDCANCEL)
                WriteGlobal(options, kAllowApply, 0);
            break;
#endif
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

    if (!pass) return 0;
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
    if (IsProtocolReadOnly()) return E_FAIL;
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
    if (IsProtocolReadOnly() && m_hWnd) {
        if (HWND sheet = SheetWindow()) {
            EnableSheetButton(sheet, kApplyNow, FALSE);
            EnableSheetButton(sheet, IDOK, FALSE);
        }
    }
    if (dirty) hr = WriteGlobal(options, kAllowApply, 0);
    return hr;
}
