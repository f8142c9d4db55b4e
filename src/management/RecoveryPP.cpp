#include "management/RecoveryPP.h"

// The page's dialog is not built yet: every IPropertyPage method answers E_NOTIMPL until it is.
STDMETHODIMP CRecoveryPP::SetPageSite(IPropertyPageSite*) { return E_NOTIMPL; }
STDMETHODIMP CRecoveryPP::Activate(HWND, LPCRECT, BOOL) { return E_NOTIMPL; }
STDMETHODIMP CRecoveryPP::Deactivate() { return E_NOTIMPL; }
STDMETHODIMP CRecoveryPP::GetPageInfo(PROPPAGEINFO*) { return E_NOTIMPL; }
STDMETHODIMP CRecoveryPP::SetObjects(ULONG, IUnknown**) { return E_NOTIMPL; }
STDMETHODIMP CRecoveryPP::Show(UINT) { return E_NOTIMPL; }
STDMETHODIMP CRecoveryPP::Move(LPCRECT) { return E_NOTIMPL; }
STDMETHODIMP CRecoveryPP::IsPageDirty() { return E_NOTIMPL; }
STDMETHODIMP CRecoveryPP::Apply() { return E_NOTIMPL; }
STDMETHODIMP CRecoveryPP::Help(LPCOLESTR) { return E_NOTIMPL; }
STDMETHODIMP CRecoveryPP::TranslateAccelerator(MSG*) { return E_NOTIMPL; }

#if MENDPANE_EDITION != 8
STDMETHODIMP CRecoveryPP::SetWhiteBackground(VARIANT_BOOL bWhite)
{
    m_whiteBackground = bWhite == VARIANT_TRUE;
    return S_OK;
}

STDMETHODIMP CRecoveryPP::GetChildren(SAFEARRAY** ppChildren)
{
    if (!ppChildren) return E_POINTER;
    *ppChildren = SafeArrayCreateVector(VT_BSTR, 0, 0);
    return *ppChildren ? S_OK : E_OUTOFMEMORY;
}
#endif
