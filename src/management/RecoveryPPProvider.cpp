#include "management/RecoveryPPProvider.h"

STDMETHODIMP CRecoveryPPSpecifier::GetPages(SAFEARRAY** ppPages)
{
    if (!ppPages) return E_POINTER;
    *ppPages = nullptr;
    return E_NOTIMPL; // the page table comes with the settings page
}
