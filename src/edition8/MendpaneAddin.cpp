#include "edition8/MendpaneAddin.h"

#include "com/ComError.h"
#include "com/ComModule.h"
#include "shared/BstrString.h"
#include "subsystems/edition8_ids.h"

namespace {

constexpr wchar_t kFrameRack[] = L"FrameRack";
constexpr wchar_t kProviderList[] = L"FRAME_PropProviderSettings";
constexpr wchar_t kSpecifierProgId[] = L"Orrin.RecoveryPPSpecifier";
constexpr wchar_t kManagerProgId[] = L"Orrin.RecoveryDlg";

HINSTANCE ResourceInstance()
{
    CComModule* module = CComModule::Current();
    return module ? module->GetResourceInstance() : nullptr;
}

template <class I>
HRESULT RackObject(IObjectRack* rack, const wchar_t* name, CComPtr<I>& object)
{
    CComPtr<IUnknown> found;
    GUID iid = __uuidof(I);
    HRESULT hr = rack->GetObject(CBstrString(name), &iid, &found);
    if (FAILED(hr) || !found)
        return E_FAIL;
    // The rack hands out the interface asked for; asking again keeps a wrong answer from being used as one.
    hr = found->QueryInterface(__uuidof(I), reinterpret_cast<void**>(&object));
    return SUCCEEDED(hr) && object ? S_OK : E_FAIL;
}

} // namespace

STDMETHODIMP CMendpaneAddin::OnConnection(IUnknown* pAddinMgr, long cookie)
{
    return fw::ComGuard([&]() -> HRESULT {
        if (!pAddinMgr)
            return E_INVALIDARG;
        CComQIPtr<IAddinManager> manager(pAddinMgr);
        if (!manager)
            return E_NOINTERFACE;
        m_cookie = cookie;

        // The host's answers to these three calls change nothing for the add-in.
        CComQIPtr<IOleCommandTarget> target(static_cast<IUIAddIn*>(this));
        manager->RegisterCommandTarget(m_cookie, ResourceInstance(), target);
        CBstrString text;
        text.LoadString(ResourceInstance(), IDS_ADDIN_MANAGER_COMMAND);
        manager->SetCommandText(m_cookie, static_cast<long>(ID_RECOVERY_MANAGER), &CGID_RecoveryAddin, text);
        manager->PlaceCommand(m_cookie, static_cast<long>(ID_RECOVERY_MANAGER), &CGID_RecoveryAddin,
                              &GUID_AddinCommandArea, kAddinCommandPlacement, &GUID_AddinCommandAnchor, 0);

        // A host that gives the rack only later still has the command: it opens the manager once a rack is
        // there. The settings page needs the rack now.
        if (!m_rack)
            return E_FAIL;
        return ProvideSettingsPage();
    });
}

HRESULT CMendpaneAddin::ProvideSettingsPage()
{
    CComPtr<IObjectRack> frameRack;
    if (FAILED(RackObject(m_rack.p, kFrameRack, frameRack)))
        return E_FAIL;

    CComPtr<IObjectRackClient> client;
    CLSID clsid{};
    if (FAILED(::CLSIDFromProgID(kSpecifierProgId, &clsid)) || FAILED(client.CoCreateInstance(clsid)) || !client)
        return E_FAIL;
    if (FAILED(client->SetRack(m_rack)))
        return E_FAIL;
    CComPtr<IPellSpecifyPropertyPages> specifier;
    if (FAILED(client->QueryInterface(IID_IPellSpecifyPropertyPages, reinterpret_cast<void**>(&specifier))) ||
        !specifier)
        return E_FAIL;
    // Held from here on, whether the host takes it or not: a later rack reaches it.
    m_specifier = specifier;

    CComPtr<IPropProviderList> providers;
    if (FAILED(RackObject(frameRack.p, kProviderList, providers)))
        return E_FAIL;
    return SUCCEEDED(providers->AddProvider(m_specifier)) ? S_OK : E_FAIL;
}

// Nothing is withdrawn: the command stays placed and the specifier stays with the host.
STDMETHODIMP CMendpaneAddin::OnDisconnection() { return S_OK; }
STDMETHODIMP CMendpaneAddin::Activate(long) { return E_NOTIMPL; }
STDMETHODIMP CMendpaneAddin::OnActivation() { return E_NOTIMPL; }
STDMETHODIMP CMendpaneAddin::OnDeActivation() { return E_NOTIMPL; }

STDMETHODIMP CMendpaneAddin::get_Name(VARIANT* pVal)
{
    if (pVal)
        ::VariantInit(pVal);
    return E_NOTIMPL;
}

STDMETHODIMP CMendpaneAddin::QueryStatus(const GUID*, ULONG cCmds, OLECMD prgCmds[], OLECMDTEXT*)
{
    // The add-in manager asks for its one command as the first entry, through whatever group it holds;
    // the group, the other entries and the text are not the add-in's to answer.
    if (cCmds == 0)
        return S_OK;
    if (!prgCmds)
        return E_POINTER;
    if (prgCmds[0].cmdID == ID_RECOVERY_MANAGER)
        prgCmds[0].cmdf |= OLECMDF_SUPPORTED | OLECMDF_ENABLED;
    return S_OK;
}

STDMETHODIMP CMendpaneAddin::Exec(const GUID*, DWORD nCmdID, DWORD, VARIANT*, VARIANT*)
{
    // Any group reaches the command; other commands are not the add-in's and change nothing.
    if (nCmdID != ID_RECOVERY_MANAGER)
        return S_OK;
    // The manager tells its own failures; a manager that cannot be opened leaves nothing to tell.
    fw::ComGuard([&] {
        ShowRecoveryManager();
        return S_OK;
    });
    return S_OK;
}

STDMETHODIMP CMendpaneAddin::SetRack(IObjectRack* pObjectRack)
{
    if (m_specifier) {
        CComQIPtr<IObjectRackClient> client(m_specifier.p);
        if (client)
            client->SetRack(pObjectRack);
    }
    m_rack = pObjectRack;
    return S_OK;
}

void CMendpaneAddin::ShowRecoveryManager()
{
    if (!m_rack)
        return;
    CComPtr<IObjectRackClient> client;
    CLSID clsid{};
    if (FAILED(::CLSIDFromProgID(kManagerProgId, &clsid)) || FAILED(client.CoCreateInstance(clsid)) || !client)
        return;
    if (FAILED(client->SetRack(m_rack)))
        return;
    CComQIPtr<IRecoveryDlg> manager(client.p);
    if (!manager)
        return;
    manager->DoModal(); // runs modally inside the host's Exec; it answers S_OK however it was closed
}
