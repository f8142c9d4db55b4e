#include "edition8/MendpaneAddin.h"

STDMETHODIMP CMendpaneAddin::OnConnection(IUnknown* pAddinMgr, long)
{
    if (!pAddinMgr) return E_INVALIDARG;
    return E_NOTIMPL; // the host's add-in manager is not declared yet
}

// Nothing is withdrawn: the command stays placed and the specifier stays with the host.
STDMETHODIMP CMendpaneAddin::OnDisconnection() { return S_OK; }
STDMETHODIMP CMendpaneAddin::Activate(long) { return E_NOTIMPL; }
STDMETHODIMP CMendpaneAddin::OnActivation() { return E_NOTIMPL; }
STDMETHODIMP CMendpaneAddin::OnDeActivation() { return E_NOTIMPL; }
STDMETHODIMP CMendpaneAddin::get_Name(VARIANT*) { return E_NOTIMPL; }

STDMETHODIMP CMendpaneAddin::QueryStatus(const GUID*, ULONG cCmds, OLECMD prgCmds[], OLECMDTEXT*)
{
    // Only the first command is looked at: the host asks for one at a time.
    if (cCmds >= 1 && prgCmds && prgCmds[0].cmdID == ID_RECOVERY_MANAGER)
        prgCmds[0].cmdf |= OLECMDF_SUPPORTED | OLECMDF_ENABLED;
    return S_OK;
}

STDMETHODIMP CMendpaneAddin::Exec(const GUID*, DWORD nCmdID, DWORD, VARIANT*, VARIANT*)
{
    if (nCmdID == ID_RECOVERY_MANAGER) ShowRecoveryManager();
    return S_OK;
}

STDMETHODIMP CMendpaneAddin::SetRack(IObjectRack* pObjectRack)
{
    if (m_specifier) {
        CComQIPtr<IObjectRackClient> client(m_specifier.p);
        if (client) client->SetRack(pObjectRack);
    }
    m_rack = pObjectRack;
    return S_OK;
}

void CMendpaneAddin::ShowRecoveryManager()
{
    if (!m_rack) return;
    CComPtr<IObjectRackClient> client;
    if (FAILED(client.CoCreateInstance(L"Orrin.RecoveryDlg", nullptr, CLSCTX_ALL)) || !client) return;
    if (FAILED(client->SetRack(m_rack))) return;
    CComQIPtr<IRecoveryDlg> manager(client.p);
    if (!manager) return;
    manager->DoModal(); // runs modally inside the host's Exec; its result is not needed
}
