#include "core/WinApp.h"
#include "core/ModuleState.h"

namespace {
CWinApp* g_app = nullptr;
LONG g_appLocks = 0;
LONG g_containerWanted = 0;
INIT_ONCE g_containerOnce = INIT_ONCE_STATIC_INIT;
bool g_containerReady = false;

BOOL CALLBACK LoadControlHost(PINIT_ONCE, PVOID, PVOID*)
{
    // Kept loaded for the life of the process: windows of its class may outlive any one dialog.
    HMODULE atl = LoadLibraryW(L"atl.dll");
    if (!atl) return TRUE;
    using InitFn = BOOL(WINAPI*)();
    auto init = reinterpret_cast<InitFn>(reinterpret_cast<void*>(GetProcAddress(atl, "AtlAxWinInit")));
    g_containerReady = init && init();
    return TRUE;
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
    InitOnceExecuteOnce(&g_containerOnce, LoadControlHost, nullptr, nullptr);
    return g_containerReady;
}
