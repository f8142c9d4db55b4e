#pragma once
// The Recovery Scenario Wizard's COM class (ProgID "Orrin.RecoveryWizard"). The caller hands it the rack
// and the scenario file (and, for an edit, a scenario and its name), runs DoModal and, after S_OK, reads
// the scenario, its name and the two add-to choices.
#include "HostContracts.h"
#include "Mendpane.h"
#include "com/ComBSTR.h"
#include "com/ComObject.h"
#include "com/ComPtr.h"
#include "com/DispatchImpl.h"
#include "frame/ObjectRackClient.h"
#include "frame/Registration.h"
#include "subsystems/frame_ids.h"

class WizardPS;

class CRecoveryWizard : public CComObjectRootEx<CComSingleThreadModel>,
                        public CComCoClass<CRecoveryWizard, &CLSID_RecoveryWizard>,
                        public IDispatchImpl<IRecoveryWizard>,
                        public IObjectRackClientImpl<CRecoveryWizard> {
public:
    DECLARE_REGISTRY_COUNTED(IDR_RECOVERYWIZARD)

    BEGIN_COM_MAP(CRecoveryWizard)
        COM_INTERFACE_ENTRY(IRecoveryWizard)
        COM_INTERFACE_ENTRY(IDispatch)
        COM_INTERFACE_ENTRY(IObjectRackClient)
    END_COM_MAP()

    // IRecoveryWizard
    STDMETHOD(DoModal)() override;
    STDMETHOD(get_Scenario)(IUnknown** pVal) override;
    STDMETHOD(put_Scenario)(IUnknown* newVal) override;
    STDMETHOD(get_ScenarioName)(BSTR* pVal) override;
    STDMETHOD(put_ScenarioName)(BSTR newVal) override;
    STDMETHOD(put_Repository)(IUnknown* newVal) override;
    STDMETHOD(get_AddToCurrent)(long* bAddToCurrent) override;
    STDMETHOD(get_AddToDefault)(long* bAddToDefault) override;

    // How DoModal runs the filled sheet: the sheet's own modal run unless a test puts another runner in
    // (null restores it). Answers ID_WIZFINISH, IDCANCEL, or -1 when the sheet could not run.
    using SheetRunner = INT_PTR (*)(WizardPS& sheet);
    static SheetRunner SetSheetRunnerForTesting(SheetRunner runner);

private:
    // Copies the edited scenario into the sheet (trigger, operations, option, name, description).
    HRESULT PrefillSheet(WizardPS& sheet);

    CComPtr<IRecoveryScenario> m_scenario;     // to edit before DoModal; the built one after S_OK
    CComPtr<IRecoveryRepository> m_repository; // the scenario file the scenario is meant for
    CComBSTR m_scenarioName;
    long m_addToCurrent = 0; // meaningful after a DoModal that returned S_OK
    long m_addToDefault = 0;
};
