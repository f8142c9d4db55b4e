// The library's four exports.
#include <windows.h>
#include <objbase.h>
#include "core/ModuleState.h"
#include "core/WinApp.h"
#include "frame/MendpaneApp.h"
#include "frame/Registration.h"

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
