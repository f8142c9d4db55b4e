#include "AddinWalk.h"

#include <cstdio>

#include "com/ComBSTR.h"

// The host's add-in interface, as the host declares it for every add-in it loads. Not in an unnamed
// namespace: the compiler would take this declaration for the only class there is and call its pure methods.
MIDL_INTERFACE("F455BA9F-87BE-11D4-8ED0-005004D7C411")
IUIAddIn : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE OnConnection(IUnknown* addinManager, long cookie) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnDisconnection() = 0;
    virtual HRESULT STDMETHODCALLTYPE Activate(long active) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnActivation() = 0;
    virtual HRESULT STDMETHODCALLTYPE OnDeActivation() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Name(VARIANT* name) = 0;
};

namespace {

const IID kIID_IUIAddIn = {0xF455BA9F, 0x87BE, 0x11D4, {0x8E, 0xD0, 0x00, 0x50, 0x04, 0xD7, 0xC4, 0x11}};

constexpr wchar_t kAddinProgId[] = L"Orrin.MendpaneAddin";
constexpr long kAddinCookie = 1;
constexpr long kManagerCommand = 129; // the add-in's "Recovery Scenario Manager..." command

void Say(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    vfwprintf(stdout, format, args);
    va_end(args);
    fflush(stdout);
}

} // namespace

DemoAddin::DemoAddin(IObjectRack* rack)
{
    CLSID clsid{};
    if (FAILED(::CLSIDFromProgID(kAddinProgId, &clsid))) return; // a library of a later edition: no add-in
    HRESULT hr = addin_.CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER);
    if (FAILED(hr)) {
        Say(L"%ls: could not be created: 0x%08lX\n", kAddinProgId, static_cast<unsigned long>(hr));
        return;
    }
    // The frame's own rack holds the list of settings-page providers the add-in adds its page to.
    if (SUCCEEDED(frameRack_.CoCreateInstance(CLSID_StandinObjectRack)) &&
        SUCCEEDED(providers_.CoCreateInstance(CLSID_StandinPropProviderList))) {
        frameRack_->SetObject(CComBSTR(L"FRAME_PropProviderSettings"), providers_);
        if (rack) rack->SetObject(CComBSTR(L"FrameRack"), frameRack_);
    }
    hr = menus_.CoCreateInstance(CLSID_StandinAddinManager);
    CComQIPtr<IObjectRackClient> client(addin_.p);
    CComPtr<IUIAddIn> uiAddin;
    addin_->QueryInterface(kIID_IUIAddIn, reinterpret_cast<void**>(&uiAddin));
    if (FAILED(hr) || !client || !uiAddin) {
        Say(L"%ls: the add-in failed: no add-in manager or no add-in interface\n", kAddinProgId);
        return;
    }
    // The rack first, then the connection: the order the host keeps.
    client->SetRack(rack);
    hr = uiAddin->OnConnection(menus_, kAddinCookie);
    CComBSTR text;
    long placed = 0;
    menus_->GetCommand(kAddinCookie, kManagerCommand, &text, &placed);
    long providers = 0;
    if (providers_) providers_->GetProviderCount(&providers);
    if (!placed) {
        Say(L"%ls: the add-in failed to connect (0x%08lX): no menu command\n", kAddinProgId, static_cast<unsigned long>(hr));
        return;
    }
    connected_ = true;
    Say(L"%ls: connected (0x%08lX); menu command \"%ls\"; %ld settings-page provider(s) in the frame's list\n",
        kAddinProgId, static_cast<unsigned long>(hr), text.m_str ? text.m_str : L"", providers);
}

DemoAddin::~DemoAddin()
{
    CComPtr<IUIAddIn> uiAddin;
    if (addin_ && SUCCEEDED(addin_->QueryInterface(kIID_IUIAddIn, reinterpret_cast<void**>(&uiAddin))))
        uiAddin->OnDisconnection();
}

HRESULT DemoAddin::ChooseManagerCommand()
{
    if (!connected_) return E_UNEXPECTED;
    const HRESULT hr = menus_->ChooseCommand(kAddinCookie, kManagerCommand);
    Say(L"%ls: the manager was opened through the add-in's menu command (the host's routing answered 0x%08lX)\n",
        kAddinProgId, static_cast<unsigned long>(hr));
    return hr;
}
