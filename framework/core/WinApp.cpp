#include "core/WinApp.h"
#include "core/ModuleState.h"

#include <atomic>

namespace {
CWinApp* g_app = nullptr;
LONG g_appLocks = 0;
LONG g_containerWanted = 0;
// The platform's control host, loaded once and kept for the life of the process: windows of its class
// may outlive any one dialog.
std::atomic<HMODULE> g_controlHost{nullptr};
const wchar_t kHostWindowClass[] = L"AtlAxWin";

// Hosting works once the host window class exists, whoever registered it: another module in the process
// may have done so first (the platform's own initialisation then answers FALSE although hosting works).
bool HostClassRegistered() noexcept
{
    WNDCLASSEXW info{};
    info.cbSize = sizeof(info);
    if (GetClassInfoExW(nullptr, kHostWindowClass, &info)) return true;
    HMODULE host = g_controlHost.load();
    return host && GetClassInfoExW(host, kHostWindowClass, &info);
}

// The framework's own host window: empty until the dialog initialises and puts the control in it. Its
// procedure is the system's default one and its module the process's, so the class stays valid whichever
// library of the process registered it first and whenever that library goes.
bool DeferredHostClassRegistered() noexcept
{
    WNDCLASSEXW info{};
    info.cbSize = sizeof(info);
    if (GetClassInfoExW(nullptr, fw::kAxHostClass, &info)) return true;
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof(cls);
    cls.style = CS_GLOBALCLASS | CS_DBLCLKS;
    cls.lpfnWndProc = DefWindowProcW;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.lpszClassName = fw::kAxHostClass;
    return RegisterClassExW(&cls) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HMODULE ControlHost() noexcept
{
    if (HMODULE host = g_controlHost.load()) return host;
    HMODULE loaded = LoadLibraryW(L"atl.dll");
    if (!loaded) return nullptr;
    HMODULE expected = nullptr;
    // Another thread may have loaded it meanwhile: keep one reference only.
    if (!g_controlHost.compare_exchange_strong(expected, loaded)) {
        FreeLibrary(loaded);
        return expected;
    }
    return loaded;
}
} // namespace

CWinApp::CWinApp() noexcept { g_app = this; }

CWinApp::~CWinApp()
{
    if (g_app == this) g_app = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return 0; }

CWinApp* AfxGetApp() noexcept { return g_app; }

BOOL AfxWinDllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) noexcept
{
    try {
        switch (reason) {
        case DLL_PROCESS_ATTACH:
            DisableThreadLibraryCalls(instance);
            fw::SetLibraryModule(instance);
            if (!g_app) return TRUE;
            g_app->m_hInstance = instance;
            return g_app->InitInstance();
        case DLL_PROCESS_DETACH:
            if (g_app && !reserved) g_app->ExitInstance();
            return TRUE;
        default:
            return TRUE;
        }
    } catch (...) {
        return reason == DLL_PROCESS_ATTACH ? FALSE : TRUE;
    }
}

HRESULT AfxDllCanUnloadNow() noexcept { return g_appLocks == 0 ? S_OK : S_FALSE; }

void AfxOleLockApp() noexcept { InterlockedIncrement(&g_appLocks); }

void AfxOleUnlockApp() noexcept { InterlockedDecrement(&g_appLocks); }

void AfxEnableControlContainer() noexcept { InterlockedExchange(&g_containerWanted, 1); }

bool AfxControlContainerEnabled() noexcept { return g_containerWanted != 0; }

bool AfxInitControlContainer() noexcept
{
    if (!AfxControlContainerEnabled()) return false;
    if (HostClassRegistered()) return DeferredHostClassRegistered();
    // Not cached: a failure now (no control host yet) is tried again on the next dialog.
    HMODULE host = ControlHost();
    if (!host) return false;
    using InitFn = BOOL(WINAPI*)();
    auto init = reinterpret_cast<InitFn>(reinterpret_cast<void*>(GetProcAddress(host, "AtlAxWinInit")));
    if (init) init();
    return HostClassRegistered() && DeferredHostClassRegistered();
}
