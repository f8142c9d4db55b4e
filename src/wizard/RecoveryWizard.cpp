#include "wizard/RecoveryWizard.h"

#include "ui/Firewall.h"

#include <memory>
#include <vector>

#include "com/ComVariant.h"
#include "core/ModuleState.h"
#include "shared/PellSafeArray.h"
#include "subsystems/wizard_ids.h"
#include "ui/Firewall.h"
#include "wizard/CrashTriggerPP.h"
#include "wizard/OperationClickPP.h"
#include "wizard/ObjectPropsPP.h"
#include "wizard/OperationFuncPP.h"
#include "wizard/OperationListPP.h"
#include "wizard/ProcessCtrlActionPP.h"
#include "wizard/ScenDescriptionPP.h"
#include "wizard/SelectErrorPP.h"
#include "wizard/SelectObjectPP.h"
#include "wizard/SelectOperationPP.h"
#include "wizard/SelectPopupPP.h"
#include "wizard/SelectScenPP.h"
#include "wizard/SummaryPP.h"
#include "wizard/TestFlowPP.h"
#include "wizard/WelcomePP.h"
#include "wizard/WizardPS.h"

namespace {

INT_PTR RunSheet(WizardPS& sheet) { return sheet.DoModal(); }

CRecoveryWizard::SheetRunner g_sheetRunner = &RunSheet;

// The wizard's pages in the order the sheet holds them. Every page names the pages it leads to by template
// id; every page the flow names is among them.
std::vector<std::unique_ptr<WizardPPBase>> CreatePages()
{
    std::vector<std::unique_ptr<WizardPPBase>> pages;
    pages.push_back(std::make_unique<WelcomePP>());
    pages.push_back(std::make_unique<SelectScenPP>());
    pages.push_back(std::make_unique<SelectPopupPP>());
    pages.push_back(std::make_unique<SelectObjectPP>());
    pages.push_back(std::make_unique<ObjectPropsPP>());
    pages.push_back(std::make_unique<SelectErrorPP>());
    pages.push_back(std::make_unique<CrashTriggerPP>());
    pages.push_back(std::make_unique<OperationListPP>());
    pages.push_back(std::make_unique<SelectOperationPP>());
    pages.push_back(std::make_unique<OperationClickPP>());
    pages.push_back(std::make_unique<OperationFuncPP>());
    pages.push_back(std::make_unique<ProcessCtrlActionPP>());
    pages.push_back(std::make_unique<TestFlowPP>());
    pages.push_back(std::make_unique<ScenDescriptionPP>());
    pages.push_back(std::make_unique<SummaryPP>());
    return pages;
}

// The actions of an operations array, in order. An element that is empty or no recovery action is left out
// and the ones after it are kept.
void AppendOperations(SAFEARRAY* array, std::vector<CComPtr<IRecoveryAction>>& operations)
{
    if (!array || ::SafeArrayGetDim(array) != 1) return;
    LONG lower = 0, upper = -1;
    if (FAILED(::SafeArrayGetLBound(array, 1, &lower)) || FAILED(::SafeArrayGetUBound(array, 1, &upper))) return;
    // Objects as VARIANTs or as interface pointers, read by the array's own element type.
    for (LONG index = lower; index <= upper; ++index) {
        CComVariant value;
        if (FAILED(CPellSafeArray::ReadVariant(array, &index, 1, &value)) ||
            (value.vt != VT_UNKNOWN && value.vt != VT_DISPATCH))
            continue;
        CComQIPtr<IRecoveryAction> action(value.punkVal);
        if (action) operations.push_back(CComPtr<IRecoveryAction>(action.p));
    }
}

} // namespace

CRecoveryWizard::SheetRunner CRecoveryWizard::SetSheetRunnerForTesting(SheetRunner runner)
{
    SheetRunner previous = g_sheetRunner;
    g_sheetRunner = runner ? runner : &RunSheet;
    return previous;
}

HRESULT CRecoveryWizard::PrefillSheet(WizardPS& sheet)
{
    sheet.m_scenario = m_scenario;

    CComPtr<IUnknown> trigger;
    HRESULT hr = m_scenario->get_Trigger(&trigger);
    if (FAILED(hr)) return hr;
    // A scenario without a trigger (or with something else in its place) cannot be edited.
    CComQIPtr<IRecoveryTrigger> recoveryTrigger(trigger.p);
    if (!recoveryTrigger) return E_FAIL;
    sheet.m_trigger = CComPtr<IRecoveryTrigger>(recoveryTrigger.p);

    SAFEARRAY* operations = nullptr;
    hr = m_scenario->get_Operations(&operations);
    if (FAILED(hr)) {
        if (operations) ::SafeArrayDestroy(operations);
        return hr;
    }
    AppendOperations(operations, sheet.m_operations);
    if (operations) ::SafeArrayDestroy(operations);

    long option = 0;
    hr = m_scenario->get_PostRecoveryOption(&option);
    if (FAILED(hr)) return hr;
    sheet.m_postRecoveryOption = option;

    sheet.m_scenarioName = m_scenarioName;
    m_scenario->get_Description(&sheet.m_description);
    return S_OK;
}

STDMETHODIMP CRecoveryWizard::DoModal()
{
    MENDPANE_MANAGE_STATE();
    if (!m_rack || !m_repository) return E_FAIL;
    return fw::ComGuard([&]() -> HRESULT {
        std::vector<std::unique_ptr<WizardPPBase>> pages = CreatePages();
        WizardPS sheet(IDS_WIZ_CAPTION, nullptr, 0);
        for (auto& page : pages) sheet.AddPage(page.get());
        sheet.SetRack(m_rack);
        sheet.m_repository = m_repository;

        if (m_scenario) {
            HRESULT hr = PrefillSheet(sheet);
            if (FAILED(hr)) return hr;
        }

        fw::FaultWatch watch;
        INT_PTR result = g_sheetRunner(sheet);
        pages.clear();
        const bool faulted = watch.Faulted();
        // A finished wizard hands its scenario back, whatever the tester met and got past on the way (a refused
        // pick, say). Only a fault in the Finish itself leaves a scenario that may not be whole.
        if (result == ID_WIZFINISH) {
            if (!sheet.m_scenario || sheet.FinishFaulted()) return E_FAIL;
        } else {
            // A wizard that was not finished and faulted (it may have vanished with the fault) was not cancelled
            // either; a sheet that could not be made or run is a failure too.
            return result == IDCANCEL && !faulted ? S_FALSE : E_FAIL;
        }

        m_scenario = sheet.m_scenario;
        m_scenarioName = sheet.m_scenarioName;
        m_addToCurrent = sheet.m_addToCurrent;
        m_addToDefault = sheet.m_addToDefault;
        return S_OK;
    });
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
