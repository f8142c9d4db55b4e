// The wizard host stand-ins' COM server: the window picker, the regular-expression editor control, the
// private control of both, and the script parser.
#include "Pointing.h"
#include "RegexpEditor.h"
#include "ScriptParser.h"
#include "WizardStandinResources.h"
#include "com/ComModule.h"

namespace {

CComModule g_module;

BEGIN_OBJECT_MAP(g_objectMap)
    OBJECT_ENTRY(CLSID_StandinPointing, wizstandin::CPointingScript)
    OBJECT_ENTRY(CLSID_WindowPicker, wizstandin::CWindowPicker)
    OBJECT_ENTRY(CLSID_SmartRegexpEditor, wizstandin::CRegexpEditor)
    OBJECT_ENTRY(CLSID_StandinScriptParser, wizstandin::CScriptParser)
    OBJECT_ENTRY(CLSID_PellFinger, wizstandin::CPellFinger)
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

FW_SCRIPT_REGISTERED_SERVER_EXPORTS(g_module, IDR_HOSTWIZARDCONTROLS)
