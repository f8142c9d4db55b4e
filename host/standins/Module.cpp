// The stand-ins' COM server: object map, class objects and registration through one registrar script.
#include "Common.h"
#include "Addins.h"
#include "HostServices.h"
#include "Rack.h"
#include "Recovery.h"
#include "Repository.h"
#include "ScriptObject.h"
#include "StandinResources.h"
#include "TestOptions.h"
#include "com/ComModule.h"

namespace {

CComModule g_module;

BEGIN_OBJECT_MAP(g_objectMap)
    OBJECT_ENTRY(CLSID_StandinScript, standin::CScriptObject)
    OBJECT_ENTRY(CLSID_StandinObjectRack, standin::CObjectRack)
    OBJECT_ENTRY(CLSID_StandinTestOptions, standin::CTestOptions)
    OBJECT_ENTRY(CLSID_StandinRecordManager, standin::CRecordManager)
    OBJECT_ENTRY(CLSID_StandinFileLocator, standin::CFileLocator)
    OBJECT_ENTRY(CLSID_StandinReplayRecovery, standin::CReplayRecovery)
    OBJECT_ENTRY(CLSID_StandinActiveFlow, standin::CActiveFlow)
    OBJECT_ENTRY(CLSID_StandinPageHost, standin::CPageHost)
    OBJECT_ENTRY(CLSID_HostObjectTable, standin::CHostObjectTable)
    OBJECT_ENTRY(CLSID_HostApplication, standin::CHostApplication)
    OBJECT_ENTRY(CLSID_StandinCommonFileDialog, standin::CCommonFileDialog)
    OBJECT_ENTRY(CLSID_StandinRelativePathChecker, standin::CRelativePathChecker)
    OBJECT_ENTRY(CLSID_StandinRecoveryRepository, standin::CRecoveryRepository)
    OBJECT_ENTRY(CLSID_StandinRecoveryScenario, standin::CRecoveryScenario)
    OBJECT_ENTRY(CLSID_StandinPopUpTrigger, standin::CPopUpTrigger)
    OBJECT_ENTRY(CLSID_StandinObjectStateTrigger, standin::CObjectStateTrigger)
    OBJECT_ENTRY(CLSID_StandinErrorTrigger, standin::CErrorTrigger)
    OBJECT_ENTRY(CLSID_StandinCrashTrigger, standin::CCrashTrigger)
    OBJECT_ENTRY(CLSID_StandinObjectAccessorAction, standin::CObjectAccessorAction)
    OBJECT_ENTRY(CLSID_StandinFunctionCallAction, standin::CFunctionCallAction)
    OBJECT_ENTRY(CLSID_StandinProcessControlAction, standin::CProcessControlAction)
    OBJECT_ENTRY(CLSID_StandinKeyboardAction, standin::CKeyboardAction)
    OBJECT_ENTRY(CLSID_StandinAddinManager, standin::CAddinManager)
    OBJECT_ENTRY(CLSID_StandinPropProviderList, standin::CPropProviderList)
END_OBJECT_MAP()

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(instance);
        g_module.Init(g_objectMap, instance);
    }
    return TRUE;
}

// The module and the resource id IDR_HOSTSTANDINS are handed to this macro, which supplies the
// server's exported entry points.
FW_SCRIPT_REGISTERED_SERVER_EXPORTS(g_module, IDR_HOSTSTANDINS)
