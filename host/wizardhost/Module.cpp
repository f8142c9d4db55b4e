// The wizard host stand-ins' COM server: the window picker, the regular-expression editor control and the
// private control of both.
#include "Pointing.h"
#include "RegexpEditor.h"
#include "WizardStandinResources.h"
#include "com/ComModule.h"

namespace {

CComModule g_module;

BEGIN_OBJECT_MAP(g_objectMap)
    OBJECT_ENTRY(CLSID_StandinPointing, wizstandin::CPointingScript)
    OBJECT_ENTRY(CLSID_WindowPicker, wizstandin::CWindowPicker)
    OBJECT_ENTRY(CLSID_SmartRegexpEditor, wizstandin::CRegexpEditor)
END_OBJECT_MAP()

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(instance);
        g_module.Init(g_objectMap, instance);
    } else if (reason == DLL_PROCESS_DETACH) {
        wizstandin::UnregisterEditorClass(instance);
    }
    return TRUE;
}

STDAPI DllCanUnloadNow() { return g_module.GetLockCount() == 0 ? S_OK : S_FALSE; }

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) { return g_module.GetClassObject(clsid, iid, out); }

STDAPI DllRegisterServer() { return g_module.UpdateRegistryFromResource(IDR_HOSTWIZARDCONTROLS, TRUE); }

STDAPI DllUnregisterServer() { return g_module.UpdateRegistryFromResource(IDR_HOSTWIZARDCONTROLS, FALSE); }
