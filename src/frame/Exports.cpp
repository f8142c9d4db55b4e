// The library's four server exports, and the count of what it holds for leak checks.
#include <windows.h>
#include <objbase.h>
#include "core/ModuleState.h"
#include "core/WinApp.h"
#include "frame/MendpaneApp.h"
#include "frame/Registration.h"
#include "ui/Wnd.h"

STDAPI DllCanUnloadNow()
{
    MENDPANE_MANAGE_STATE();
    return (AfxDllCanUnloadNow() == S_OK && g_module.GetLockCount() == 0) ? S_OK : S_FALSE;
}

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv)
{
    return g_module.GetClassObject(rclsid, riid, ppv);
}

STDAPI DllRegisterServer() { return RegisterServerCounted(); }

STDAPI DllUnregisterServer() { return UnregisterServerCounted(); }

// What the library holds now, for a host's or a test's leak check: 0 live window objects (without the
// calling thread's wrappers of unbound windows, which come and go with lookups), 1 windows bound to one,
// 2 module locks (live objects and server locks), 3 application locks; -1 for another index.
extern "C" LONG WINAPI MendpaneLiveCount(LONG what)
{
    switch (what) {
    case 0: return CWnd::LiveObjectCount() - static_cast<LONG>(CWnd::TemporaryWrapperCount());
    case 1: return static_cast<LONG>(CWnd::BoundWindowCount());
    case 2: return g_module.GetLockCount();
    case 3: return AfxDllCanUnloadNow() == S_OK ? 0 : 1;
    default: return -1;
    }
}
