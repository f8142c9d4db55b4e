/*
 * Shows the manager dialog modally on the object's rack, reporting only a missing rack or a
 * failure from ComGuard, never the dialog's result.
 */
#include "management/RecoveryDlg.h"
#include "core/ModuleState.h"
#include "com/ComError.h"
#include "management/RecDlg.h"

STDMETHODIMP CRecoveryDlg::DoModal()
{
    MENDPANE_MANAGE_STATE();
    if (!m_rack) return E_FAIL;
    HRESULT hr = fw::ComGuard([&]() -> HRESULT {
        RecDlg dialog(nullptr);
        dialog.SetRack(m_rack);
        dialog.DoModal();
        return S_OK;
    });
    return FAILED(hr) ? hr : S_OK;
}
