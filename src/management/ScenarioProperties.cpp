#include "management/ScenarioProperties.h"
#include "HostContracts.h"
#include "com/ComPtr.h"
#include "core/ModuleState.h"

STDMETHODIMP CScenarioProperties::DoModal(IUnknown* pDisp, BSTR, BSTR)
{
    MENDPANE_MANAGE_STATE();
    if (!m_rack) return E_FAIL;
    CComQIPtr<IRecoveryScenario> scenario(pDisp);
    if (!scenario) return E_NOINTERFACE;
    return E_NOTIMPL; // the properties sheet is not built yet
}
