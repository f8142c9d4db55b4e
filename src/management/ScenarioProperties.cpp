#include "management/ScenarioProperties.h"
#include "HostContracts.h"
#include "com/ComError.h"
#include "com/ComPtr.h"
#include "core/ModuleState.h"
#include "management/ScenarioPropertiesPS.h"
#include "ui/Firewall.h"

STDMETHODIMP CScenarioProperties::DoModal(IUnknown* pDisp, BSTR bsFileName, BSTR bsScenName)
{
    MENDPANE_MANAGE_STATE();
    if (!m_rack) return E_FAIL;
    CComQIPtr<IRecoveryScenario> scenario(pDisp);
    if (!scenario) return E_NOINTERFACE;
    fw::FaultWatch watch;
    HRESULT hr = fw::ComGuard([&] {
        ScenarioPropertiesPS sheet(scenario, bsFileName, bsScenName, m_rack, nullptr);
        return sheet.DoModal() == -1 ? E_FAIL : S_OK;
    });
    // The viewer changes nothing: however the tester closed it, the call succeeded. A viewer that could not
    // be shown did not, and neither did one that faulted: all it does while it runs, help aside, is show the
    // scenario (each page fills itself when first shown; the tree's selection keeps its own failures to
    // itself), so a fault left part of it unshown, or took the viewer away with it.
    if (SUCCEEDED(hr) && watch.Faulted()) hr = E_FAIL;
    return hr;
}
