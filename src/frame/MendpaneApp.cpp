/*
 * Defines the library's COM module, its application object and the table of classes it serves;
 * InitInstance hands that table to the module and ExitInstance terminates it, each before its base
 * class.
 */
#include "frame/MendpaneApp.h"
#include "Mendpane.h"
#include "frame/Edition.h"
#include "management/RecoveryAddDlg.h"
#include "management/RecoveryDlg.h"
#include "management/RecoveryPP.h"
#include "management/RecoveryPPSpecifier.h"
#include "management/ScenarioProperties.h"
#include "wizard/RecoveryWizard.h"
#if MENDPANE_EDITION == 8
#include "edition8/MendpaneAddin.h"
#endif

// The module object is built before the application object: the entry's InitInstance uses it.
CComModule g_module;
CMendpaneApp theApp;

namespace {
// The add-in class is served only in the edition-8 build.
BEGIN_OBJECT_MAP(ObjectMap)
    OBJECT_ENTRY(CLSID_RecoveryDlg, CRecoveryDlg)
    OBJECT_ENTRY(CLSID_RecoveryPP, CRecoveryPP)
    OBJECT_ENTRY(CLSID_RecoveryWizard, CRecoveryWizard)
    OBJECT_ENTRY(CLSID_RecoveryAddDlg, CRecoveryAddDlg)
#if MENDPANE_EDITION == 8
    OBJECT_ENTRY(CLSID_MendpaneAddin, CMendpaneAddin)
#endif
    OBJECT_ENTRY(CLSID_RecoveryPPSpecifier, CRecoveryPPSpecifier)
    OBJECT_ENTRY(CLSID_ScenarioProperties, CScenarioProperties)
END_OBJECT_MAP()
} // namespace

BOOL CMendpaneApp::InitInstance()
{
    AfxEnableControlContainer();
    // The module must hold the object map before any class object is asked for.
    g_module.Init(ObjectMap, m_hInstance, &LIBID_MENDPANELib);
    return CWinApp::InitInstance();
}

int CMendpaneApp::ExitInstance()
{
    // Terminated before the base exit, the reverse of the order InitInstance set up.
    g_module.Term();
    return CWinApp::ExitInstance();
}
