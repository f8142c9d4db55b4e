// The add-in as the version-8 host drives it: created by ProgID from the library, given the host's rack,
// connected to the host's add-in manager (stand-in), its menu command chosen through the host's routing.
// The manager it opens is a class object registered on the test thread under the manager's class, which
// wins over the library's registration there and records what the add-in does with it.
#include "edition8/MendpaneAddin.h"

#include "StandinSession.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kAddinProgId[] = L"Orrin.MendpaneAddin";
constexpr wchar_t kManagerProgId[] = L"Orrin.RecoveryDlg";
constexpr wchar_t kSpecifierProgId[] = L"Orrin.RecoveryPPSpecifier";
constexpr long kCookie = 7;

CLSID ClsidOf(const wchar_t* progId)
{
    CLSID clsid{};
    EXPECT_EQ(::CLSIDFromProgID(progId, &clsid), S_OK) << progId;
    return clsid;
}

// What the add-in did with the managers it opened.
struct ManagerRecord {
    int created = 0;
    std::vector<IObjectRack*> racks; // the rack each SetRack handed over (compared, never used)
    int shown = 0;
    int shownWithoutRack = 0;
    // How the stand-in manager misbehaves.
    bool refuseCreation = false;
    bool refuseRack = false;
    bool withoutDialogInterface = false;
};

class FakeManager final : public IRecoveryDlg, public IObjectRackClient {
public:
    explicit FakeManager(ManagerRecord& record) : record_(record) {}

    STDMETHOD(QueryInterface)(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (iid == IID_IUnknown || iid == IID_IObjectRackClient)
            *out = static_cast<IObjectRackClient*>(this);
        else if ((iid == IID_IRecoveryDlg || iid == IID_IDispatch) && !record_.withoutDialogInterface)
            *out = static_cast<IRecoveryDlg*>(this);
        if (!*out)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHOD_(ULONG, AddRef)() override { return ++refs_; }
    STDMETHOD_(ULONG, Release)() override
    {
        const ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }
    // IDispatch: the add-in calls through the v-table.
    STDMETHOD(GetTypeInfoCount)(UINT* count) override
    {
        if (count)
            *count = 0;
        return E_NOTIMPL;
    }
    STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHOD(Invoke)(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }
    STDMETHOD(DoModal)() override
    {
        ++record_.shown;
        if (!rack_)
            ++record_.shownWithoutRack;
        return S_OK;
    }
    STDMETHOD(SetRack)(IObjectRack* rack) override
    {
        record_.racks.push_back(rack);
        if (record_.refuseRack)
            return E_FAIL;
        rack_ = rack;
        return S_OK;
    }
    STDMETHOD(GetRack)(IObjectRack** rack) override
    {
        if (!rack)
            return E_POINTER;
        return rack_.CopyTo(rack);
    }

private:
    ManagerRecord& record_;
    ULONG refs_ = 0;
    CComPtr<IObjectRack> rack_;
};

class ManagerFactory : public IClassFactory {
public:
    explicit ManagerFactory(ManagerRecord& record) : record_(record) {}
    STDMETHOD(QueryInterface)(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = (iid == IID_IUnknown || iid == IID_IClassFactory) ? static_cast<IClassFactory*>(this) : nullptr;
        return *out ? S_OK : E_NOINTERFACE;
    }
    STDMETHOD_(ULONG, AddRef)() override { return 2; }
    STDMETHOD_(ULONG, Release)() override { return 1; }
    STDMETHOD(CreateInstance)(IUnknown* outer, REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        if (record_.refuseCreation)
            return CLASS_E_CLASSNOTAVAILABLE;
        ++record_.created;
        auto* manager = new FakeManager(record_);
        manager->AddRef();
        const HRESULT hr = manager->QueryInterface(iid, out);
        manager->Release();
        return hr;
    }
    STDMETHOD(LockServer)(BOOL) override { return S_OK; }

private:
    ManagerRecord& record_;
};

// A class object standing on this thread for a registered class.
class ThreadClass {
public:
    ThreadClass(const CLSID& clsid, IClassFactory* factory)
    {
        EXPECT_EQ(::CoRegisterClassObject(clsid, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_), S_OK);
    }
    ~ThreadClass() { ::CoRevokeClassObject(cookie_); }
    ThreadClass(const ThreadClass&) = delete;
    ThreadClass& operator=(const ThreadClass&) = delete;

private:
    DWORD cookie_ = 0;
};

// The version-8 host around the add-in: its rack with the frame rack and the settings-page providers, its
// add-in manager, and the manager class the add-in opens.
class AddinHost {
public:
    AddinHost() : managerClass_(ClsidOf(kManagerProgId), &factory_)
    {
        EXPECT_EQ(session_->CreateRack(&rack), S_OK);
        EXPECT_EQ(frameRack.CoCreateInstance(CLSID_StandinObjectRack), S_OK);
        EXPECT_EQ(providers.CoCreateInstance(CLSID_StandinPropProviderList), S_OK);
        if (frameRack && providers) {
            EXPECT_EQ(frameRack->SetObject(CBstrString(L"FRAME_PropProviderSettings"), providers), S_OK);
        }
        if (rack && frameRack) {
            EXPECT_EQ(rack->SetObject(CBstrString(L"FrameRack"), frameRack), S_OK);
        }
        EXPECT_EQ(menus.CoCreateInstance(CLSID_StandinAddinManager), S_OK);
        EXPECT_EQ(addin.CoCreateInstance(ClsidOf(kAddinProgId)), S_OK);
    }

    StandinSession& Session() { return session_; }

    long ProviderCount()
    {
        long count = -1;
        EXPECT_EQ(providers->GetProviderCount(&count), S_OK);
        return count;
    }
    // The rack the specifier in the provider list holds.
    CComPtr<IObjectRack> SpecifierRack()
    {
        CComPtr<IPellSpecifyPropertyPages> specifier;
        EXPECT_EQ(providers->GetProvider(0, &specifier), S_OK);
        CComQIPtr<IObjectRackClient> client(specifier.p);
        CComPtr<IObjectRack> held;
        if (client)
            client->GetRack(&held);
        return held;
    }
    // The command as the host's menus hold it: its text, and whether it stands in a menu.
    HRESULT Command(std::wstring& text, long& placed)
    {
        CComBSTR named;
        const HRESULT hr = menus->GetCommand(kCookie, static_cast<long>(ID_RECOVERY_MANAGER), &named, &placed);
        text = named.m_str ? named.m_str : L"";
        return hr;
    }
    HRESULT Choose() { return menus->ChooseCommand(kCookie, static_cast<long>(ID_RECOVERY_MANAGER)); }
    HRESULT Connect() { return addin->OnConnection(menus, kCookie); }
    void GiveRack(IObjectRack* given)
    {
        CComQIPtr<IObjectRackClient> client(addin.p);
        ASSERT_NE(client, nullptr);
        EXPECT_EQ(client->SetRack(given), S_OK);
    }

private:
    StandinSession session_; // first in, last out: COM outlives every pointer below

public:
    ManagerRecord managers;
    CComPtr<IObjectRack> rack;
    CComPtr<IObjectRack> frameRack;
    CComPtr<IStandinProviderList> providers;
    CComPtr<IStandinAddinHost> menus;
    CComPtr<IUIAddIn> addin;

private:
    ManagerFactory factory_{managers};
    ThreadClass managerClass_;
};

std::wstring GuidText(const GUID& guid)
{
    wchar_t text[40] = {};
    ::StringFromGUID2(guid, text, 40);
    return text;
}

const std::wstring kCommandText =
    L"Recovery Scenario &Manager...;Displays the Recovery Scenario Manager dialog box";

} // namespace

TEST(Addin, ConnectsWithARackPlacesTheCommandAndOffersTheSettingsPage)
{
    AddinHost host;
    host.GiveRack(host.rack);
    host.Session().ClearLog();
    EXPECT_EQ(host.Connect(), S_OK);

    // The command target, the command's text and its place, in that order, under the add-in's cookie.
    const std::vector<std::wstring> expected = {
        L"AddinManager.RegisterCommandTarget(7, object, object)",
        L"AddinManager.SetCommandText(7, 129, " + GuidText(CGID_RecoveryAddin) + L", \"" + kCommandText + L"\")",
        L"AddinManager.PlaceCommand(7, 129, " + GuidText(CGID_RecoveryAddin) + L", " +
            GuidText(GUID_AddinCommandArea) + L", 3, " + GuidText(GUID_AddinCommandAnchor) + L", 0)",
    };
    EXPECT_EQ(host.Session().Calls(L"AddinManager."), expected);
    std::wstring text;
    long placed = 0;
    EXPECT_EQ(host.Command(text, placed), S_OK);
    EXPECT_EQ(text, kCommandText);
    EXPECT_EQ(placed, 1);

    // The settings page's specifier is in the host's list, on the add-in's rack.
    ASSERT_EQ(host.ProviderCount(), 1);
    EXPECT_TRUE(host.SpecifierRack().IsEqualObject(host.rack));

    // Choosing the command opens the manager on the add-in's rack, once.
    EXPECT_EQ(host.managers.created, 0);
    EXPECT_EQ(host.Choose(), S_OK);
    EXPECT_EQ(host.managers.created, 1);
    ASSERT_EQ(host.managers.racks.size(), 1u);
    EXPECT_EQ(host.managers.racks[0], host.rack.p);
    EXPECT_EQ(host.managers.shown, 1);
    EXPECT_EQ(host.managers.shownWithoutRack, 0);
    EXPECT_EQ(host.Choose(), S_OK);
    EXPECT_EQ(host.managers.created, 2) << "each choice runs a new manager";
    EXPECT_EQ(host.managers.shown, 2);
}

// Connected before it has a rack: the command is registered, named and placed as with a rack, the
// connection fails, and no settings page is offered. Choosing the command opens nothing until a rack is
// given, and then the manager; a later rack creates no specifier.
TEST(Addin, AConnectionWithoutARackPlacesTheCommandAndFails)
{
    AddinHost host;
    host.Session().ClearLog();
    EXPECT_EQ(host.Connect(), E_FAIL);
    const std::vector<std::wstring> expected = {
        L"AddinManager.RegisterCommandTarget(7, object, object)",
        L"AddinManager.SetCommandText(7, 129, " + GuidText(CGID_RecoveryAddin) + L", \"" + kCommandText + L"\")",
        L"AddinManager.PlaceCommand(7, 129, " + GuidText(CGID_RecoveryAddin) + L", " +
            GuidText(GUID_AddinCommandArea) + L", 3, " + GuidText(GUID_AddinCommandAnchor) + L", 0)",
    };
    EXPECT_EQ(host.Session().Calls(L"AddinManager."), expected);
    std::wstring text;
    long placed = 0;
    EXPECT_EQ(host.Command(text, placed), S_OK);
    EXPECT_EQ(text, kCommandText);
    EXPECT_EQ(placed, 1) << "the host shows the menu entry";
    EXPECT_EQ(host.ProviderCount(), 0);

    // Chosen through the host's routing: nothing without a rack, the manager once one is given.
    EXPECT_EQ(host.Choose(), S_OK);
    EXPECT_EQ(host.managers.created, 0) << "without a rack no manager is made";
    host.GiveRack(host.rack);
    EXPECT_EQ(host.ProviderCount(), 0) << "a later rack creates no specifier";
    EXPECT_EQ(host.Choose(), S_OK);
    EXPECT_EQ(host.managers.shown, 1);
    EXPECT_EQ(host.managers.racks, std::vector<IObjectRack*>{host.rack.p});
    EXPECT_EQ(host.managers.shownWithoutRack, 0);

    // Connected again with its rack, it offers the settings page too.
    EXPECT_EQ(host.Connect(), S_OK);
    EXPECT_EQ(host.Command(text, placed), S_OK);
    EXPECT_EQ(placed, 1);
    EXPECT_EQ(host.ProviderCount(), 1);
}

TEST(Addin, RefusesAConnectionWithoutAnAddinManager)
{
    AddinHost host;
    host.GiveRack(host.rack);
    host.Session().ClearLog();
    EXPECT_EQ(host.addin->OnConnection(nullptr, kCookie), E_INVALIDARG);
    EXPECT_EQ(host.addin->OnConnection(host.rack, kCookie), E_NOINTERFACE); // an object that is no manager
    EXPECT_TRUE(host.Session().Calls(L"AddinManager.").empty());
    EXPECT_TRUE(host.Session().Calls(L"Rack.GetObject").empty());
    EXPECT_EQ(host.ProviderCount(), 0);
}

// When the settings page cannot be offered, the connection fails but the command is placed and works.
TEST(Addin, ASettingsPageThatCannotBeOfferedFailsTheConnectionOnly)
{
    struct ChainCase {
        const char* name;
        std::function<void(AddinHost&)> breakIt;
    };
    const std::vector<ChainCase> cases = {
        {"no frame rack", [](AddinHost& h) { h.rack->RemoveObject(CBstrString(L"FrameRack")); }},
        {"frame rack refused", [](AddinHost& h) { h.Session().Inject(L"Rack.GetObject:FrameRack", E_FAIL); }},
        {"no provider list",
         [](AddinHost& h) { h.frameRack->RemoveObject(CBstrString(L"FRAME_PropProviderSettings")); }},
        {"provider refused", [](AddinHost& h) { h.Session().Inject(L"PropProviderList.AddProvider", E_FAIL); }},
    };
    for (const ChainCase& c : cases) {
        SCOPED_TRACE(c.name);
        AddinHost host;
        host.GiveRack(host.rack);
        c.breakIt(host);
        EXPECT_EQ(host.Connect(), E_FAIL);
        EXPECT_EQ(host.ProviderCount(), 0);
        std::wstring text;
        long placed = 0;
        EXPECT_EQ(host.Command(text, placed), S_OK);
        EXPECT_EQ(placed, 1);
        EXPECT_EQ(host.Choose(), S_OK);
        EXPECT_EQ(host.managers.shown, 1);

    }

    // The specifier cannot be made: a refusing class object on this thread stands for a missing class.
    AddinHost host;
    ManagerRecord refusing;
    refusing.refuseCreation = true;
    ManagerFactory refusingFactory(refusing);
    ThreadClass specifierClass(ClsidOf(kSpecifierProgId), &refusingFactory);
    host.GiveRack(host.rack);
    EXPECT_EQ(host.Connect(), E_FAIL);
    EXPECT_EQ(host.ProviderCount(), 0);
    EXPECT_EQ(host.Choose(), S_OK);
    EXPECT_EQ(host.managers.shown, 1);
}

TEST(Addin, ALaterRackReachesTheSpecifierAndTheManager)
{
    AddinHost host;
    host.GiveRack(host.rack);
    ASSERT_EQ(host.Connect(), S_OK);
    CComPtr<IObjectRack> later;
    ASSERT_EQ(host.Session()->CreateRack(&later), S_OK);
    host.GiveRack(later);
    EXPECT_TRUE(host.SpecifierRack().IsEqualObject(later));
    CComQIPtr<IObjectRackClient> client(host.addin.p);
    CComPtr<IObjectRack> held;
    EXPECT_EQ(client->GetRack(&held), S_OK);
    EXPECT_TRUE(held.IsEqualObject(later));
    EXPECT_EQ(host.Choose(), S_OK);
    EXPECT_EQ(host.managers.racks, std::vector<IObjectRack*>{later.p});

    // A null rack is taken too: the command then opens nothing.
    host.GiveRack(nullptr);
    EXPECT_TRUE(!host.SpecifierRack());
    EXPECT_EQ(host.Choose(), S_OK);
    EXPECT_EQ(host.managers.created, 1);
}

TEST(Addin, AnswersForItsOwnCommandOnly)
{
    AddinHost host;
    host.GiveRack(host.rack);
    CComQIPtr<IOleCommandTarget> target(host.addin.p);
    ASSERT_NE(target, nullptr);
    const GUID otherGroup = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};

    struct CommandCase {
        const char* name;
        const GUID* group;
        ULONG id;
        HRESULT execHr;
        HRESULT statusHr;
        DWORD flags; // what QueryStatus leaves in an entry that came in as 0x80
        int shown;   // managers shown by the Exec
    };
    const std::vector<CommandCase> cases = {
        {"own command", &CGID_RecoveryAddin, ID_RECOVERY_MANAGER, S_OK, S_OK,
         0x80 | OLECMDF_SUPPORTED | OLECMDF_ENABLED, 1},
        {"other command", &CGID_RecoveryAddin, ID_RECOVERY_MANAGER + 1, S_OK, S_OK, 0x80, 0},
        {"command 0", &CGID_RecoveryAddin, 0, S_OK, S_OK, 0x80, 0},
        {"standard group", nullptr, ID_RECOVERY_MANAGER, S_OK, S_OK, 0x80 | OLECMDF_SUPPORTED | OLECMDF_ENABLED, 1},
        {"other group", &otherGroup, ID_RECOVERY_MANAGER, S_OK, S_OK, 0x80 | OLECMDF_SUPPORTED | OLECMDF_ENABLED, 1},
        {"other group, other command", &otherGroup, 7, S_OK, S_OK, 0x80, 0},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = host.managers.shown;
        EXPECT_EQ(target->Exec(c.group, c.id, OLECMDEXECOPT_DODEFAULT, nullptr, nullptr), c.execHr);
        EXPECT_EQ(host.managers.shown - before, c.shown);
        OLECMD command{c.id, 0x80};
        EXPECT_EQ(target->QueryStatus(c.group, 1, &command, nullptr), c.statusHr);
        EXPECT_EQ(command.cmdf, c.flags);
    }

    // Only the first entry is looked at; the text is left as it came.
    OLECMD commands[] = {{ID_RECOVERY_MANAGER + 1, 0x80}, {ID_RECOVERY_MANAGER, 0}, {5, OLECMDF_ENABLED}};
    struct {
        OLECMDTEXT header;
        wchar_t more[15];
    } text{};
    text.header.cmdtextf = OLECMDTEXTF_NAME;
    text.header.cwBuf = 16;
    text.header.cwActual = 99;
    EXPECT_EQ(target->QueryStatus(&CGID_RecoveryAddin, 3, commands, &text.header), S_OK);
    EXPECT_EQ(commands[0].cmdf, 0x80u);
    EXPECT_EQ(commands[1].cmdf, 0u);
    EXPECT_EQ(commands[2].cmdf, static_cast<DWORD>(OLECMDF_ENABLED));
    EXPECT_EQ(text.header.cwActual, 99u);
    OLECMD first[] = {{ID_RECOVERY_MANAGER, 0}, {ID_RECOVERY_MANAGER + 1, 0x80}};
    EXPECT_EQ(target->QueryStatus(&CGID_RecoveryAddin, 2, first, nullptr), S_OK);
    EXPECT_EQ(first[0].cmdf, static_cast<DWORD>(OLECMDF_SUPPORTED | OLECMDF_ENABLED));
    EXPECT_EQ(first[1].cmdf, 0x80u);
    // An array that is not there is not read.
    EXPECT_EQ(target->QueryStatus(&CGID_RecoveryAddin, 1, nullptr, nullptr), E_POINTER);
    EXPECT_EQ(target->QueryStatus(&CGID_RecoveryAddin, 0, nullptr, nullptr), S_OK);

    // The host asks through the group the command was placed with.
    ASSERT_EQ(host.Connect(), S_OK);
    long flags = 0;
    EXPECT_EQ(host.menus->QueryCommand(kCookie, static_cast<long>(ID_RECOVERY_MANAGER), &flags), S_OK);
    EXPECT_EQ(flags, OLECMDF_SUPPORTED | OLECMDF_ENABLED);
}

TEST(Addin, OpensNothingWhenTheManagerCannotBeOpened)
{
    struct ManagerCase {
        const char* name;
        std::function<void(ManagerRecord&)> set;
        int created;
        size_t racked;
    };
    const std::vector<ManagerCase> cases = {
        {"class refused", [](ManagerRecord& r) { r.refuseCreation = true; }, 0, 0},
        {"rack refused", [](ManagerRecord& r) { r.refuseRack = true; }, 1, 1},
        {"no dialog interface", [](ManagerRecord& r) { r.withoutDialogInterface = true; }, 1, 1},
    };
    for (const ManagerCase& c : cases) {
        SCOPED_TRACE(c.name);
        AddinHost host;
        host.GiveRack(host.rack);
        ASSERT_EQ(host.Connect(), S_OK);
        c.set(host.managers);
        EXPECT_EQ(host.Choose(), S_OK) << "nothing to tell the host";
        EXPECT_EQ(host.managers.created, c.created);
        EXPECT_EQ(host.managers.racks.size(), c.racked);
        EXPECT_EQ(host.managers.shown, 0);
    }
}

TEST(Addin, OtherMembersAndInterfaces)
{
    AddinHost host;
    EXPECT_EQ(host.addin->Activate(1), E_NOTIMPL);
    EXPECT_EQ(host.addin->Activate(0), E_NOTIMPL);
    EXPECT_EQ(host.addin->OnActivation(), E_NOTIMPL);
    EXPECT_EQ(host.addin->OnDeActivation(), E_NOTIMPL);
    VARIANT name;
    name.vt = VT_I4;
    name.lVal = 42;
    EXPECT_EQ(host.addin->get_Name(&name), E_NOTIMPL);
    EXPECT_EQ(name.vt, VT_EMPTY) << "the out value is initialised";
    EXPECT_EQ(host.addin->get_Name(nullptr), E_NOTIMPL);

    CComPtr<IUnknown> other;
    EXPECT_EQ(host.addin->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&other)), E_NOINTERFACE);
    EXPECT_EQ(host.addin->QueryInterface(IID_IObjectRackProvider, reinterpret_cast<void**>(&other)), E_NOINTERFACE);
    EXPECT_EQ(host.addin->QueryInterface(IID_IOleCommandTarget, reinterpret_cast<void**>(&other)), S_OK);
}

TEST(Addin, DisconnectionLeavesTheCommandAndThePage)
{
    AddinHost host;
    host.GiveRack(host.rack);
    ASSERT_EQ(host.Connect(), S_OK);
    host.Session().ClearLog();
    EXPECT_EQ(host.addin->OnDisconnection(), S_OK);
    EXPECT_TRUE(host.Session().Calls().empty());
    // The host lets go of its own reference; the command target it holds keeps the add-in working.
    host.addin.Release();
    EXPECT_EQ(host.ProviderCount(), 1);
    EXPECT_TRUE(host.SpecifierRack().IsEqualObject(host.rack));
    EXPECT_EQ(host.Choose(), S_OK);
    EXPECT_EQ(host.managers.shown, 1);
}
