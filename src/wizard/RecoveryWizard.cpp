#include "wizard/RecoveryWizard.h"
#include "core/ModuleState.h"

STDMETHODIMP CRecoveryWizard::DoModal()
{
    MENDPANE_MANAGE_STATE();
    if (!m_rack || !m_repository) return E_FAIL;
    return E_NOTIMPL; // the wizard sheet is not built yet
}

STDMETHODIMP CRecoveryWizard::get_Scenario(IUnknown** pVal)
{
    MENDPANE_MANAGE_STATE();
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    // Asked only after a put or a successful DoModal; without a scenario there is nothing to hand out.
    if (!m_scenario) return E_FAIL;
    return m_scenario->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(pVal));
}

STDMETHODIMP CRecoveryWizard::put_Scenario(IUnknown* newVal)
{
    MENDPANE_MANAGE_STATE();
    if (!newVal) return E_INVALIDARG;
    CComPtr<IRecoveryScenario> scenario;
    HRESULT hr = newVal->QueryInterface(IID_IRecoveryScenario, reinterpret_cast<void**>(&scenario));
    if (FAILED(hr) || !scenario) return E_NOINTERFACE;
    m_scenario = scenario;
    return S_OK;
}

STDMETHODIMP CRecoveryWizard::get_ScenarioName(BSTR* pVal)
{
    MENDPANE_MANAGE_STATE();
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    return fw::ComGuard([&] {
        *pVal = m_scenarioName.Copy();
        return S_OK;
    });
}

STDMETHODIMP CRecoveryWizard::put_ScenarioName(BSTR newVal)
{
    MENDPANE_MANAGE_STATE();
    return fw::ComGuard([&] {
        // An exact copy: a BSTR may hold embedded zeros.
        CComBSTR copy;
        if (newVal) copy.Attach(CComBSTR(::SysStringLen(newVal), newVal).Detach());
        m_scenarioName = std::move(copy);
        return S_OK;
    });
}

STDMETHODIMP CRecoveryWizard::put_Repository(IUnknown* newVal)
{
    MENDPANE_MANAGE_STATE();
    if (!newVal) return E_POINTER;
    m_repository.Release();
    HRESULT hr = newVal->QueryInterface(IID_IRecoveryRepository, reinterpret_cast<void**>(&m_repository));
    if (FAILED(hr)) return hr;
    return m_repository ? S_OK : E_FAIL;
}

STDMETHODIMP CRecoveryWizard::get_AddToCurrent(long* bAddToCurrent)
{
    if (!bAddToCurrent) return E_POINTER;
    *bAddToCurrent = m_addToCurrent;
    return S_OK;
}

STDMETHODIMP CRecoveryWizard::get_AddToDefault(long* bAddToDefault)
{
    if (!bAddToDefault) return E_POINTER;
    *bAddToDefault = m_addToDefault;
    return S_OK;
}
