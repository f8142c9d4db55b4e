#include "management/ScenarioProperties.h"
#include "HostContracts.h"
#include "com/ComError.h"
#include "com/ComPtr.h"
#include "core/ModuleState.h"
#include "management/ScenarioPropertiesPS.h"

STDMETHODIMP CScenarioProperties::DoModal(IUnknown* pDisp, BSTR bsFileName, BSTR bsScenName)
{
    MENDPANE_MANAGE_STATE();
    if (!m_rack) return E_FAIL;
    CComQIPtr<IRecoveryScenario> scenario(pDisp);
    if (!scenario) return E_NOINTERFACE;
    fw::ComGuard([&] {
        ScenarioPropertiesPS sheet(scenario, bsFileName, bsScenName, m_rack, nullptr);
        sheet.DoModal();
        return S_OK;
    });
    // The viewer changes nothing: however it was closed, the call succeeded.
    return S_OK;
}
