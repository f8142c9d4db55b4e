/*
 * Backs the Add Recovery Scenario COM object. DoModal runs an AddScenDlg on the object's rack,
 * passing on a non-zero locate mode outside edition 8. After OK it takes over the dialog's file
 * path and its selected and full scenario name lists. The getters hand those out, the name lists
 * as one-dimensional BSTR safe arrays built by NamesToVariant.
 */
#include "management/RecoveryAddDlg.h"
#include "core/ModuleState.h"
#include "com/ComError.h"
#include "management/AddScenDlg.h"

namespace {
// names as a one-dimensional VT_BSTR array (lower bound 0) in out; the VARIANT is written, not cleared.
HRESULT NamesToVariant(const std::vector<CComBSTR>& names, VARIANT* out)
{
    if (!out) return E_POINTER;
    // An empty list gives E_FAIL rather than an empty array, so a never-confirmed dialog reads as
    // failure.
    if (names.empty()) return E_FAIL;
    SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(names.size()));
    if (!array) return E_FAIL;
    for (LONG i = 0; i < static_cast<LONG>(names.size()); ++i) {
        HRESULT hr = SafeArrayPutElement(array, &i, names[i].m_str); // stores a copy
        if (FAILED(hr)) {
            SafeArrayDestroy(array);
            return hr;
        }
    }
    out->vt = VT_ARRAY | VT_BSTR;
    out->parray = array;
    return S_OK;
}
} // namespace

STDMETHODIMP CRecoveryAddDlg::DoModal()
{
    MENDPANE_MANAGE_STATE();
    if (!m_rack) return E_FAIL;
    return fw::ComGuard([&]() -> HRESULT {
        AddScenDlg dialog;
        dialog.SetRack(m_rack);
#if MENDPANE_EDITION != 8
        if (m_locateMode) dialog.SetLocateMode(m_locateMode);
#endif
        // Any result but IDOK returns S_FALSE and keeps the names and path of the last confirmed
        // run.
        if (dialog.DoModal() != IDOK) return S_FALSE;
        m_selectedNames.swap(dialog.m_selectedNames);
        m_allNames.swap(dialog.m_allNames);
        m_filePath = dialog.m_filePath;
        return S_OK;
    });
}

STDMETHODIMP CRecoveryAddDlg::get_ScenariosNames(VARIANT* pVal)
{
    MENDPANE_MANAGE_STATE();
    return NamesToVariant(m_selectedNames, pVal);
}

STDMETHODIMP CRecoveryAddDlg::get_FilePath(BSTR* pVal)
{
    MENDPANE_MANAGE_STATE();
    if (!pVal) return E_INVALIDARG;
    return m_filePath.CopyTo(pVal);
}

#if MENDPANE_EDITION != 8
STDMETHODIMP CRecoveryAddDlg::put_LocateMode(long newVal)
{
    m_locateMode = newVal;
    return S_OK;
}

STDMETHODIMP CRecoveryAddDlg::get_AllScenariosNames(VARIANT* pVal)
{
    MENDPANE_MANAGE_STATE();
    return NamesToVariant(m_allNames, pVal);
}
#endif
