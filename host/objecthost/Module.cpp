// The object-state host stand-ins' COM server: the object hierarchy tree and property grid controls, the
// object selection dialog component and the private control of all three.
#include "Controls.h"
#include "ObjectStandinResources.h"
#include "com/ComModule.h"

namespace {

CComModule g_module;

BEGIN_OBJECT_MAP(g_objectMap)
    OBJECT_ENTRY(CLSID_StandinObjectControls, objstandin::CObjectControlsScript)
    OBJECT_ENTRY(objstandin::CLSID_StandinObjectSelection, objstandin::CObjectSelection)
    OBJECT_ENTRY(CLSID_ObjectHierarchyTree, objstandin::CHierarchyTree)
    OBJECT_ENTRY(CLSID_PropertyGrid, objstandin::CPropertyGrid)
END_OBJECT_MAP()

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(instance);
        g_module.Init(g_objectMap, instance);
    } else if (reason == DLL_PROCESS_DETACH) {
        objstandin::UnregisterControlClass(instance);
    }
    return TRUE;
}

FW_SCRIPT_REGISTERED_SERVER_EXPORTS(g_module, IDR_HOSTOBJECTCONTROLS)
