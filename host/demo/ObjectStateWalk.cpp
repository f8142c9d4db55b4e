#include "ObjectStateWalk.h"

#include <commctrl.h>
#include <prsht.h>

#include <cstdio>
#include <cwchar>
#include <vector>

#include "DialogCamera.h"
#include "ObjectControlsProbe.h"
#include "ObjectStandinScript.h"
#include "com/ComBSTR.h"
#include "com/ComPtr.h"
#include "com/ComVariant.h"
#include "subsystems/properties_ids.h"
#include "subsystems/wizard_ids.h"
#include "subsystems/wizard_object_ids.h"
#include "ui/Wnd.h"

namespace {

constexpr UINT_PTR kTimerId = 0x4F57;
constexpr int kTicksBeforeShot = 3;
constexpr int kMaxTicks = 400;

// What the timer works on: the walk has no other context.
struct Walk {
    std::wstring folder;
    std::wstring prefix;
    bool wizard = true;  // the wizard, else the properties viewer
    HWND page = nullptr; // the wizard page being walked
    int ticks = 0;
    int total = 0;
    int viewerPage = 0;
    int addedOperations = 0;
    bool finished = false;
    std::vector<std::wstring> saved;
};
Walk* g_walk = nullptr;

int PageId(HWND page) { return static_cast<int>(reinterpret_cast<ULONG_PTR>(GetPropW(page, fw::kDialogIdProperty))); }

void Click(HWND page, int id)
{
    HWND control = GetDlgItem(page, id);
    if (control && IsWindowEnabled(control)) SendMessageW(control, BM_CLICK, 0, 0);
}

BOOL CALLBACK FindSheet(HWND window, LPARAM param)
{
    wchar_t name[16] = L"";
    GetClassNameW(window, name, 16);
    if (!IsWindowVisible(window) || std::wcscmp(name, L"#32770") != 0) return TRUE;
    auto page = reinterpret_cast<HWND>(SendMessageW(window, PSM_GETCURRENTPAGEHWND, 0, 0));
    if (page && PageId(page) != 0) {
        *reinterpret_cast<HWND*>(param) = window;
        return FALSE;
    }
    return TRUE;
}

void Picture(Walk& walk, HWND window, const std::wstring& name)
{
    std::wstring path = walk.folder + L"\\" + walk.prefix + name + L".bmp";
    if (DialogCamera::SaveWindow(window, path)) walk.saved.push_back(path);
}

void Probe(HWND page, int id, int operation, int row, int column)
{
    objectprobe::Request request;
    request.operation = operation;
    request.row = row;
    request.column = column;
    objectprobe::Probe(objectprobe::ControlWindow(page, id), request);
}

// Fills in the wizard page as the object-state road wants it, then leaves it.
void WalkWizardPage(Walk& walk, HWND sheet, HWND page, int id)
{
    switch (id) {
    case IDD_WIZ_SELECT_TRIGGER:
        Click(page, IDC_WIZ_TRIGGER_OBJECT);
        break;
    case IDD_WIZ_SELECT_OBJECT:
        Click(page, IDC_WIZ_POINTING_HAND);
        break;
    case IDD_WIZ_OBJECT_PROPS: {
        // The button's "text": typed as a pattern.
        Probe(page, IDC_WIZ_OBJECT_GRID, objectprobe::kGridMoveTo, 3, 1);
        HWND edit = GetDlgItem(page, IDC_WIZ_OBJECT_VALUE_EDIT);
        if (!edit) {
            HWND editor = objectprobe::ControlWindow(page, IDC_WIZ_OBJECT_VALUE_EDITOR);
            edit = editor ? GetWindow(editor, GW_CHILD) : nullptr;
        }
        if (edit) {
            SendMessageW(edit, EM_SETSEL, 0, -1);
            SendMessageW(edit, WM_CHAR, VK_BACK, 1);
            for (const wchar_t* c = L"O.*"; *c; ++c) SendMessageW(edit, WM_CHAR, *c, 1);
        }
        Click(page, IDC_WIZ_OBJECT_REGEX);
        break;
    }
    case IDD_WIZ_OPERATION_LIST: {
        HWND add = GetDlgItem(page, IDC_WIZ_ADD_ANOTHER);
        bool wantMore = walk.addedOperations == 0;
        if (add && (SendMessageW(add, BM_GETCHECK, 0, 0) == BST_CHECKED) != wantMore) Click(page, IDC_WIZ_ADD_ANOTHER);
        break;
    }
    case IDD_WIZ_SELECT_OPERATION:
        Click(page, IDC_WIZ_OPERATION_KEYBOARD_MOUSE);
        break;
    case IDD_WIZ_OPERATION_CLICK:
        Click(page, IDC_WIZ_CLICK_ENTER);
        ++walk.addedOperations;
        break;
    case IDD_WIZ_TEST_FLOW:
        Click(page, IDC_WIZ_OPTION_NEXT_STEP);
        break;
    case IDD_WIZ_DESCRIPTION:
        SetDlgItemTextW(page, IDC_WIZ_SCENARIO_NAME, L"Login button gone");
        SetDlgItemTextW(page, IDC_WIZ_DESCRIPTION, L"The login dialog lost its OK button.");
        break;
    default:
        break;
    }
}

void LeaveWizardPage(Walk& walk, HWND sheet, int id)
{
    if (id == IDD_WIZ_SUMMARY) {
        SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_FINISH, 0);
        walk.finished = true;
    } else {
        SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
    }
}

void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD)
{
    Walk* walk = g_walk;
    if (!walk) return;
    HWND sheet = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindSheet, reinterpret_cast<LPARAM>(&sheet));
    if (!sheet) return;
    if (++walk->total > kMaxTicks) {
        PostMessageW(sheet, WM_COMMAND, IDCANCEL, 0);
        return;
    }
    auto page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    if (walk->wizard) {
        if (page != walk->page) {
            walk->page = page;
            walk->ticks = 0;
            WalkWizardPage(*walk, sheet, page, PageId(page));
            return;
        }
        if (++walk->ticks == kTicksBeforeShot) {
            wchar_t name[32];
            _snwprintf(name, 32, L"%02u_page%d", static_cast<unsigned>(walk->saved.size() + 1), PageId(page));
            name[31] = 0;
            Picture(*walk, sheet, name);
            LeaveWizardPage(*walk, sheet, PageId(page));
        }
        return;
    }
    // The viewer: each page once, then Close.
    if (++walk->ticks < kTicksBeforeShot) return;
    walk->ticks = 0;
    HWND tabs = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
    int count = tabs ? static_cast<int>(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0)) : 0;
    if (walk->viewerPage > 0) Picture(*walk, sheet, L"_" + std::to_wstring(PageId(page)));
    if (walk->viewerPage >= count) {
        PostMessageW(sheet, WM_COMMAND, IDCANCEL, 0);
        return;
    }
    SendMessageW(sheet, PSM_SETCURSEL, walk->viewerPage++, 0);
}

void Report(const wchar_t* format, const wchar_t* text, size_t number)
{
    wchar_t line[512];
    _snwprintf(line, 512, format, text, static_cast<unsigned>(number));
    line[511] = 0;
    fwprintf(stdout, L"%ls", line);
    fflush(stdout);
    OutputDebugStringW(line);
}

// The product's classes are reached late-bound: the demo knows no edition's own declarations.
HRESULT InvokeByName(IUnknown* object, const wchar_t* name, WORD flags, std::vector<CComVariant> arguments)
{
    CComQIPtr<IDispatch> dispatch(object);
    if (!dispatch) return E_NOINTERFACE;
    DISPID id = 0;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    HRESULT hr = dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr)) return hr;
    std::vector<VARIANTARG> reversed(arguments.rbegin(), arguments.rend());
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), flags == DISPATCH_PROPERTYPUT ? &put : nullptr,
                      static_cast<UINT>(reversed.size()), flags == DISPATCH_PROPERTYPUT ? 1u : 0u};
    CComVariant result;
    hr = dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, &result, nullptr, nullptr);
    if (SUCCEEDED(hr) && (result.vt == VT_I4 || result.vt == VT_ERROR)) hr = result.lVal;
    return hr;
}

CComPtr<IUnknown> ObjectStateTrigger(IObjectRack* rack, IUnknown* object)
{
    CComPtr<IObjectStateRecoveryTrigger> trigger;
    if (FAILED(trigger.CoCreateInstance(L"Orrin.ObjectStateRecoveryTrigger"))) return nullptr;
    CComQIPtr<IObjectRackClient> client(trigger.p);
    CComQIPtr<ITestObjectCore> core(object);
    if (!client || !core || FAILED(client->SetRack(rack)) || FAILED(trigger->put_TestObject(core))) return nullptr;
    return CComPtr<IUnknown>(trigger.p);
}

CComPtr<IUnknown> OtherTrigger(int kind)
{
    CComPtr<IUnknown> made;
    if (kind == 1) {
        CComPtr<IPopUpRecoveryTrigger> popup;
        if (SUCCEEDED(popup.CoCreateInstance(L"Orrin.PopUpRecoveryTrigger"))) {
            popup->put_WindowTitle(CComBSTR(L"Disk error"), 0);
            popup->put_WindowText(CComBSTR(L"The disk is full.\nRetry?"), 0);
            made = popup;
        }
    } else if (kind == 2) {
        CComPtr<IErrorRecoveryTrigger> error;
        if (SUCCEEDED(error.CoCreateInstance(L"Orrin.ErrorRecoveryTrigger"))) {
            error->put_ErrorCode(static_cast<HRESULT>(0x80040208));
            made = error;
        }
    } else {
        CComPtr<ICrashRecoveryTrigger> crash;
        if (SUCCEEDED(crash.CoCreateInstance(L"Orrin.CrashRecoveryTrigger"))) {
            SAFEARRAY* names = SafeArrayCreateVector(VT_BSTR, 0, 2);
            LONG index = 0;
            SafeArrayPutElement(names, &index, CComBSTR(L"flights.exe").m_str);
            index = 1;
            SafeArrayPutElement(names, &index, CComBSTR(L"mail.exe").m_str);
            crash->put_ProcessNames(names);
            SafeArrayDestroy(names);
            made = crash;
        }
    }
    return made;
}

} // namespace

size_t RunObjectStateDemo(IHostScript* script, IObjectRack* rack, const std::wstring& folder, HWND)
{
    CComPtr<IStandinObjectControls> controls;
    if (FAILED(controls.CoCreateInstance(L"HostStandins.ObjectControls", nullptr, CLSCTX_INPROC_SERVER))) {
        Report(L"%ls: the object controls are not registered (%u)\n", L"demo host", 0);
        return 0;
    }
    controls->Reset();
    // The application under test: a login dialog in the main window, its OK button pointed at.
    CComPtr<IStandinTestObject> window, dialog, button;
    script->CreateTestObject(CComBSTR(L"Window"), CComBSTR(L"Flights"), &window);
    if (!window) return 0;
    window->AddChild(CComBSTR(L"Dialog"), CComBSTR(L"Login"), &dialog);
    dialog->AddChild(CComBSTR(L"Button"), CComBSTR(L"OK"), &button);
    button->SetProperty(CComBSTR(L"text"), CComVariant(L"OK"), 0x50, 0);
    button->SetProperty(CComBSTR(L"enabled"), CComVariant(true), 0x450, 0);
    button->SetProperty(CComBSTR(L"x"), CComVariant(42L), 0x40, 0);
    script->SetPickedObject(button);
    controls->QueueChoice(3);

    Walk walk;
    walk.folder = folder;
    walk.prefix = L"objectstate_wizard_";
    g_walk = &walk;
    UINT_PTR timer = SetTimer(nullptr, kTimerId, 250, OnTimer);

    CComPtr<IUnknown> wizard;
    CComPtr<IRecoveryRepository> repository;
    if (SUCCEEDED(wizard.CoCreateInstance(L"Orrin.RecoveryWizard")) &&
        SUCCEEDED(repository.CoCreateInstance(L"Orrin.RecoveryRepository"))) {
        CComQIPtr<IObjectRackClient> client(wizard.p), repositoryClient(repository.p);
        if (client) client->SetRack(rack);
        if (repositoryClient) repositoryClient->SetRack(rack);
        repository->Open(nullptr, 0);
        InvokeByName(wizard, L"Repository", DISPATCH_PROPERTYPUT, {CComVariant(static_cast<IUnknown*>(repository.p))});
        InvokeByName(wizard, L"DoModal", DISPATCH_METHOD, {});
    }
    Report(L"%ls: walked %u page(s) of an object-state scenario\n", L"Orrin.RecoveryWizard", walk.saved.size());

    // The properties viewer, one scenario of each trigger kind.
    const wchar_t* kinds[] = {L"object_state", L"popup", L"error", L"crash"};
    for (int kind = 0; kind < 4; ++kind) {
        CComPtr<IRecoveryScenario> scenario;
        if (FAILED(scenario.CoCreateInstance(L"Orrin.ReplayRecoveryScenario"))) break;
        CComPtr<IUnknown> trigger = kind == 0 ? ObjectStateTrigger(rack, button) : OtherTrigger(kind);
        if (trigger) scenario->put_Trigger(trigger);
        scenario->put_PostRecoveryOption(kind == 3 ? 8 : 2);
        scenario->put_Description(CComBSTR(L"Shown read-only by the properties viewer."));
        SAFEARRAY* none = SafeArrayCreateVector(VT_UNKNOWN, 0, 0);
        scenario->put_Operations(none);
        SafeArrayDestroy(none);
        CComPtr<IUnknown> viewer;
        if (FAILED(viewer.CoCreateInstance(L"Orrin.ScenarioProperties"))) break;
        CComQIPtr<IObjectRackClient> client(viewer.p);
        if (client) client->SetRack(rack);
        size_t before = walk.saved.size();
        walk.wizard = false;
        walk.viewerPage = 0;
        walk.ticks = 0;
        walk.total = 0;
        walk.prefix = std::wstring(L"properties_") + kinds[kind];
        InvokeByName(viewer, L"DoModal", DISPATCH_METHOD,
                     {CComVariant(static_cast<IUnknown*>(scenario.p)), CComVariant(L"[Lumbra] Recovery\\Demo.wkz"),
                      CComVariant(kinds[kind])});
        Report(L"Orrin.ScenarioProperties (%ls): %u page(s) pictured\n", kinds[kind], walk.saved.size() - before);
    }
    KillTimer(nullptr, timer);
    g_walk = nullptr;
    controls->Reset();
    return walk.saved.size();
}
