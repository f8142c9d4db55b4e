#include "management/RecoveryDlg.h"
#include "core/ModuleState.h"

STDMETHODIMP CRecoveryDlg::DoModal()
{
    MENDPANE_MANAGE_STATE();
    if (!m_rack) return E_FAIL;
    return E_NOTIMPL; // the manager dialog is not built yet
}
