// Each edition's classes as a client sees them: class objects, interface maps, aggregation, dispatch
// through the type library, the type library itself, the rack client and what the classes answer before
// their dialogs exist.
#include <windows.h>
#include <docobj.h>
#include <gtest/gtest.h>
#include <atomic>
#include <set>
#include <thread>
#include "AggregateOuter.h"
#include "FrameTestSupport.h"
#include "HostContracts.h"
#include "com/ComBSTR.h"
#include "com/ComPtr.h"
#include "com/ComVariant.h"

namespace {

// Every interface the QueryInterface matrix asks each class for.
struct Probe {
    const char* name;
    const IID* iid;
};
// Each name here is matched by plain string comparison against the names in Answer entries, so
// every interface an Answer names must also appear in this table. A probe missing from a class's
// answers must fail with E_NOINTERFACE.
const Probe kProbes[] = {
    {"IUnknown", &IID_IUnknown},
    {"IDispatch", &IID_IDispatch},
    {"IRecoveryDlg", &IID_IRecoveryDlg},
    {"IRecoveryWizard", &IID_IRecoveryWizard},
    {"IRecoveryAddDlg", &IID_IRecoveryAddDlg},
    {"IRecoveryAddDlg2", &IID_IRecoveryAddDlg2},
    {"IScenarioProperties", &IID_IScenarioProperties},
    {"IPellSpecifyPropertyPages", &IID_IPellSpecifyPropertyPages},
    {"ISpecifyPropertyPages", &IID_ISpecifyPropertyPages},
    {"IPropertyPage", &IID_IPropertyPage},
    {"IPropertyPage2", &IID_IPropertyPage2},
    {"IPropertyPageStyle", &IID_IPropertyPageStyle},
    {"IPropertyPageChildrens", &IID_IPropertyPageChildrens},
    {"IObjectRackClient", &IID_IObjectRackClient},
    {"IObjectRackProvider", &IID_IObjectRackProvider},
    {"IObjectRack", &IID_IObjectRack},
    {"IUIAddIn", &kIidUIAddIn},
    {"IOleCommandTarget", &IID_IOleCommandTarget},
    {"IPersist", &IID_IPersist},
    {"IClassFactory", &IID_IClassFactory},
};

// What each class answers, per edition; "same" names the interface whose pointer it shares.
struct Answer {
    // Name of an interface the class must answer, spelled as in kProbes.
    const char* iface;
    // Null means no pointer check; otherwise the pointer returned for iface must equal the one
    // returned for this interface, as with a dual interface whose IDispatch part is its own method
    // table.
    const char* samePartAs;
};
// Returns every interface a class answers besides IUnknown, keyed by the class's table name. An
// unlisted name gives an empty list, so the matrix then expects the object to answer IUnknown
// only.
std::vector<Answer> Answers(const std::wstring& name)
{
    if (name == L"RecoveryDlg")
        return {{"IRecoveryDlg", nullptr}, {"IDispatch", "IRecoveryDlg"}, {"IObjectRackClient", nullptr}};
    if (name == L"RecoveryWizard")
        return {{"IRecoveryWizard", nullptr}, {"IDispatch", "IRecoveryWizard"}, {"IObjectRackClient", nullptr}};
    if (name == L"RecoveryAddDlg") {
        std::vector<Answer> a = {{"IRecoveryAddDlg", nullptr}, {"IDispatch", "IRecoveryAddDlg"},
                                 {"IObjectRackClient", nullptr}};
        // Outside edition 8 the add dialog gains IRecoveryAddDlg2 on the same pointer, so it has
        // four answers there and three in edition 8.
        if (!kEdition8) a.push_back({"IRecoveryAddDlg2", "IRecoveryAddDlg"});
        return a;
    }
    if (name == L"RecoveryPPSpecifier") return {{"IPellSpecifyPropertyPages", nullptr}, {"IObjectRackClient", nullptr}};
    if (name == L"ScenarioProperties")
        return {{"IScenarioProperties", nullptr}, {"IDispatch", "IScenarioProperties"}, {"IObjectRackClient", nullptr}};
    if (name == L"RecoveryPP") {
        // The edition-8 settings page answers only IPropertyPage; the later page adds the style
        // and children interfaces that SettingsPageAndSpecifier calls.
        if (kEdition8) return {{"IPropertyPage", nullptr}};
        return {{"IPropertyPageStyle", nullptr}, {"IPropertyPageChildrens", nullptr}, {"IPropertyPage", nullptr}};
    }
    if (name == L"MendpaneAddin")
        return {{"IUIAddIn", nullptr}, {"IOleCommandTarget", nullptr}, {"IObjectRackClient", nullptr}};
    return {};
}

// Linear search of kProbes by name; returns nullptr when the name is absent, and callers
// dereference the result unchecked.
const IID* ProbeIid(const char* name)
{
    for (const Probe& p : kProbes)
        if (std::string(p.name) == name) return p.iid;
    return nullptr;
}

// Uses EXPECT rather than ASSERT so a failed creation is reported with the class's GUID and the
// test goes on; the caller gets an empty pointer and must check it.
CComPtr<IUnknown> Create(const ClassInfo& c)
{
    CComPtr<IUnknown> object;
    EXPECT_EQ(CoCreateInstance(c.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&object)),
              S_OK)
        << "create " << GuidText(c.clsid);
    return object;
}

// Members are built in declaration order, so the COM apartment exists before the library is loaded
// and is torn down after it.
class Objects : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(m_library.module, nullptr); }
    void TearDown() override
    {
        // Lets COM drop libraries it no longer needs before the unload check, so only references
        // and locks still held by the library's own objects can make it answer S_FALSE.
        CoFreeUnusedLibraries();
        EXPECT_EQ(m_library.CanUnloadNow(), S_OK) << "an object or lock of the library outlived its test";
    }
    ComApartment m_com;
    Library m_library;
};

TEST_F(Objects, ClassObjects)
{
    // Filled with a non-null value so each failing call must visibly clear the out pointer.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(m_library.GetClassObject(CLSID_RecoveryDlg, IID_IClassFactory, nullptr), E_POINTER);
    // None of these identifiers is a class: a null GUID, the type library's identifier and an
    // interface identifier.
    for (const CLSID* unknown : {&GUID_NULL, &LIBID_MENDPANELib, &IID_IRecoveryDlg}) {
        out = reinterpret_cast<void*>(1);
        EXPECT_EQ(m_library.GetClassObject(*unknown, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
        EXPECT_EQ(out, nullptr);
    }
    if (!kEdition8) {
        EXPECT_EQ(m_library.GetClassObject(kClsidMendpaneAddin, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE)
            << "only edition 8 has the add-in";
    }
    for (const ClassInfo& c : EditionClasses()) {
        SCOPED_TRACE(testing::Message() << "class " << GuidText(c.clsid));
        CComPtr<IClassFactory> factory, again;
        // Two requests for different interfaces must give the same object, which shows the class
        // object is cached rather than made per call.
        ASSERT_EQ(m_library.GetClassObject(c.clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
        ASSERT_EQ(m_library.GetClassObject(c.clsid, IID_IUnknown, reinterpret_cast<void**>(&again)), S_OK);
        EXPECT_TRUE(factory.IsEqualObject(again)) << "one cached class object per class";
        out = reinterpret_cast<void*>(1);
        // A class object offers no IDispatch; the failure must also null the out pointer.
        EXPECT_EQ(m_library.GetClassObject(c.clsid, IID_IDispatch, &out), E_NOINTERFACE);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, nullptr), E_POINTER);
        CComPtr<IUnknown> object;
        // Creating through the class's primary interface checks that the factory answers more than
        // IUnknown.
        EXPECT_EQ(factory->CreateInstance(nullptr, *c.primary, reinterpret_cast<void**>(&object)), S_OK);
    }
}

TEST_F(Objects, QueryInterfaceMatrix)
{
    for (const ClassInfo& c : EditionClasses()) {
        // Narrows each wide character of the class name for the trace message.
        SCOPED_TRACE(testing::Message() << "class " << std::string(c.name, c.name + wcslen(c.name)));
        CComPtr<IUnknown> object = Create(c);
        ASSERT_TRUE(object);
        const std::vector<Answer> answers = Answers(c.name);
        // The answered set is the expected list plus IUnknown, which every COM object answers.
        std::set<std::string> answered{"IUnknown"};
        for (const Answer& a : answers) answered.insert(a.iface);

        CComPtr<IUnknown> primary;
        ASSERT_EQ(object->QueryInterface(*c.primary, reinterpret_cast<void**>(&primary)), S_OK);
        // The primary interface's pointer must be the object's IUnknown pointer itself.
        EXPECT_EQ(primary.p, object.p) << "IUnknown is the first interface's part";

        for (const Probe& p : kProbes) {
            // A sentinel again, so a refused interface must reset the out value to null.
            void* out = reinterpret_cast<void*>(1);
            HRESULT hr = object->QueryInterface(*p.iid, &out);
            if (!answered.count(p.name)) {
                EXPECT_EQ(hr, E_NOINTERFACE) << p.name;
                EXPECT_EQ(out, nullptr) << p.name;
                continue;
            }
            ASSERT_EQ(hr, S_OK) << p.name;
            CComPtr<IUnknown> part;
            // Attach takes over the reference QueryInterface added, so the part is released
            // exactly once at scope end.
            part.Attach(static_cast<IUnknown*>(out));
            CComPtr<IUnknown> identity;
            // COM identity: querying any answered part for IUnknown must give back the object's
            // one IUnknown pointer.
            ASSERT_EQ(part->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
            EXPECT_EQ(identity.p, object.p) << p.name << " leads back to the same object";
        }
        // Second pass, over the shared parts only: each pair must be the very same pointer, for
        // example IDispatch and IRecoveryDlg.
        for (const Answer& a : answers) {
            if (!a.samePartAs) continue;
            CComPtr<IUnknown> first, second;
            object->QueryInterface(*ProbeIid(a.iface), reinterpret_cast<void**>(&first));
            object->QueryInterface(*ProbeIid(a.samePartAs), reinterpret_cast<void**>(&second));
            EXPECT_EQ(first.p, second.p) << a.iface << " shares the method table of " << a.samePartAs;
        }
    }
}

TEST_F(Objects, Aggregation)
{
    for (const ClassInfo& c : EditionClasses()) {
        SCOPED_TRACE(testing::Message() << "class " << GuidText(c.clsid));
        AggregateOuter outer;
        // When an outer object is given, COM allows only IUnknown to be requested; both the
        // primary interface and IDispatch must be refused and the out value cleared.
        for (const IID* iid : {c.primary, &IID_IDispatch}) {
            void* out = reinterpret_cast<void*>(1);
            EXPECT_EQ(CoCreateInstance(c.clsid, &outer, CLSCTX_INPROC_SERVER, *iid, &out), CLASS_E_NOAGGREGATION);
            EXPECT_EQ(out, nullptr);
        }
        ASSERT_EQ(CoCreateInstance(c.clsid, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                   reinterpret_cast<void**>(&outer.inner)),
                  S_OK);
        ASSERT_NE(outer.inner, nullptr);
        // Creating the inner object must leave the outer's count where it was.
        EXPECT_EQ(outer.refs, 1u);

        IUnknown* part = nullptr;
        // The outer delegates to the inner, and the part's AddRef goes to the outer, so the count
        // goes from 1 to 2 and back to 1 after the part is released.
        ASSERT_EQ(outer.QueryInterface(*c.primary, reinterpret_cast<void**>(&part)), S_OK);
        EXPECT_EQ(outer.refs, 2u) << "the inner object's interfaces count on the outer object";
        IUnknown* back = nullptr;
        // Only the outer answers the marker interface, so success shows the inner part forwards
        // unknown queries to the outer.
        EXPECT_EQ(part->QueryInterface(IID_OuterMarker, reinterpret_cast<void**>(&back)), S_OK);
        EXPECT_EQ(back, static_cast<IUnknown*>(&outer));
        if (back) back->Release();
        back = nullptr;
        // Asking the inner's part for IUnknown must also lead to the outer, not to the inner
        // object.
        EXPECT_EQ(part->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&back)), S_OK);
        EXPECT_EQ(back, static_cast<IUnknown*>(&outer));
        if (back) back->Release();
        part->Release();
        EXPECT_EQ(outer.refs, 1u);
        // Although every outer reference but one has been released, the live inner object must
        // still keep the library loaded.
        EXPECT_EQ(m_library.CanUnloadNow(), S_FALSE) << "the inner object keeps the library";
        // The inner object is released and cleared before the outer leaves scope at the end of the
        // iteration.
        outer.inner->Release();
        outer.inner = nullptr;
    }
}

// Walks the three things that keep the library loaded, in order: a held class object, a live
// object, and a server lock.
TEST_F(Objects, UnloadWaitsForObjectsAndLocks)
{
    ASSERT_EQ(m_library.CanUnloadNow(), S_OK);
    CComPtr<IClassFactory> factory;
    ASSERT_EQ(m_library.GetClassObject(CLSID_RecoveryWizard, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
              S_OK);
    EXPECT_EQ(m_library.CanUnloadNow(), S_FALSE) << "a class object held by a client";
    CComPtr<IUnknown> object;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&object)), S_OK);
    ASSERT_EQ(factory->LockServer(TRUE), S_OK);
    // Releasing the factory leaves the object and the lock, so the library must still refuse to
    // unload.
    factory.Release();
    EXPECT_EQ(m_library.CanUnloadNow(), S_FALSE) << "an object and a lock";
    object.Release();
    EXPECT_EQ(m_library.CanUnloadNow(), S_FALSE) << "a lock";
    // The class object is fetched again because unlocking needs a factory and the first one has
    // been released.
    ASSERT_EQ(m_library.GetClassObject(CLSID_RecoveryWizard, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
              S_OK);
    ASSERT_EQ(factory->LockServer(FALSE), S_OK);
    factory.Release();
    // With no object, lock or class object held, the library may unload.
    EXPECT_EQ(m_library.CanUnloadNow(), S_OK);
}

// Dispatch through the type library, as a late-bound client calls.
HRESULT CallByName(IDispatch* dispatch, const wchar_t* name, WORD flags, std::vector<CComVariant> args,
                   VARIANT* result, HRESULT* scode)
{
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    HRESULT hr = dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr)) return hr;
    // Automation expects rgvarg last-to-first, so arguments given in call order are reversed.
    // These are bitwise VARIANT copies: ownership stays with args, which outlives the Invoke call.
    std::vector<VARIANTARG> reversed(args.rbegin(), args.rend());
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    // A property put must name its single value DISPID_PROPERTYPUT, or dispatch treats the call as
    // a method call.
    if (flags & DISPATCH_PROPERTYPUT) {
        params.rgdispidNamedArgs = &put;
        params.cNamedArgs = 1;
    }
    // Zeroed so the string fields are null when Invoke fills nothing; freeing a null BSTR does
    // nothing.
    EXCEPINFO exception{};
    hr = dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, &exception, nullptr);
    // A failing method comes back as DISP_E_EXCEPTION with its code inside.
    *scode = hr == DISP_E_EXCEPTION ? exception.scode : hr;
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    // The raw Invoke result is returned; callers that need the method's own code read scode
    // instead.
    return hr;
}

TEST_F(Objects, DispatchIdsByName)
{
    struct Case {
        const CLSID* clsid;
        const wchar_t* name;
        HRESULT hr;
        DISPID id;
    } cases[] = {
        {&CLSID_RecoveryDlg, L"DoModal", S_OK, 1},
        {&CLSID_RecoveryDlg, L"domodal", S_OK, 1},
        {&CLSID_RecoveryWizard, L"DoModal", S_OK, 1},
        {&CLSID_RecoveryWizard, L"Scenario", S_OK, 3},
        {&CLSID_RecoveryWizard, L"ScenarioName", S_OK, 4},
        {&CLSID_RecoveryWizard, L"Repository", S_OK, 5},
        {&CLSID_RecoveryWizard, L"AddToCurrent", S_OK, 6},
        {&CLSID_RecoveryWizard, L"AddToDefault", S_OK, 7},
        {&CLSID_RecoveryAddDlg, L"DoModal", S_OK, 1},
        {&CLSID_RecoveryAddDlg, L"ScenariosNames", S_OK, 2},
        {&CLSID_RecoveryAddDlg, L"FilePath", S_OK, 3},
        {&CLSID_RecoveryAddDlg, L"LocateMode", DISP_E_UNKNOWNNAME, DISPID_UNKNOWN},
        {&CLSID_RecoveryAddDlg, L"AllScenariosNames", DISP_E_UNKNOWNNAME, DISPID_UNKNOWN},
        {&CLSID_ScenarioProperties, L"DoModal", S_OK, 1},
        {&CLSID_ScenarioProperties, L"SetRack", DISP_E_UNKNOWNNAME, DISPID_UNKNOWN},
    };
    for (const Case& c : cases) {
        CComPtr<IDispatch> dispatch;
        ASSERT_EQ(CoCreateInstance(*c.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                   reinterpret_cast<void**>(&dispatch)),
                  S_OK);
        LPOLESTR names[] = {const_cast<LPOLESTR>(c.name)};
        // Any value other than the expected id; it is compared only when the lookup succeeds.
        DISPID id = 12345;
        EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), c.hr) << c.name;
        if (c.hr == S_OK) {
            EXPECT_EQ(id, c.id) << c.name;
        }

        UINT count = 0;
        EXPECT_EQ(dispatch->GetTypeInfoCount(&count), S_OK);
        // Each object describes exactly one type, so index 1 is out of range.
        EXPECT_EQ(count, 1u);
        CComPtr<ITypeInfo> info;
        EXPECT_EQ(dispatch->GetTypeInfo(1, 0, &info), DISP_E_BADINDEX);
    }
}

TEST_F(Objects, DispatchCallsReachTheMethods)
{
    struct Case {
        const CLSID* clsid;
        std::vector<CComVariant> args;
    } withoutRack[] = {
        {&CLSID_RecoveryDlg, {}},
        {&CLSID_RecoveryWizard, {}},
        {&CLSID_RecoveryAddDlg, {}},
        {&CLSID_ScenarioProperties, {CComVariant(static_cast<IUnknown*>(nullptr)), CComVariant(L"f.wkz"),
                                     CComVariant(L"s")}},
    };
    for (const Case& c : withoutRack) {
        CComPtr<IDispatch> dispatch;
        ASSERT_EQ(CoCreateInstance(*c.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                   reinterpret_cast<void**>(&dispatch)),
                  S_OK);
        HRESULT scode = S_OK;
        CComVariant result;
        CallByName(dispatch, L"DoModal", DISPATCH_METHOD, c.args, &result, &scode);
        // Every class's DoModal fails with E_FAIL while no rack is set; the code arrives inside
        // DISP_E_EXCEPTION.
        EXPECT_EQ(scode, E_FAIL) << "DoModal without a rack, class " << GuidText(*c.clsid);
    }

    // Properties: the put and the get of one name reach their own methods.
    CComPtr<IDispatch> wizard;
    ASSERT_EQ(CoCreateInstance(CLSID_RecoveryWizard, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                               reinterpret_cast<void**>(&wizard)),
              S_OK);
    // Set to a value no call here expects, so a call that fails to write scode shows up.
    HRESULT scode = E_UNEXPECTED;
    CComVariant ignored;
    // A put passes no result, and its code must be plain S_OK.
    ASSERT_EQ(CallByName(wizard, L"ScenarioName", DISPATCH_PROPERTYPUT, {CComVariant(L"Pop-up")}, nullptr, &scode),
              S_OK);
    CComVariant name;
    ASSERT_EQ(CallByName(wizard, L"ScenarioName", DISPATCH_PROPERTYGET, {}, &name, &scode), S_OK);
    EXPECT_TRUE(name == CComVariant(L"Pop-up"));
    CComVariant current;
    ASSERT_EQ(CallByName(wizard, L"AddToCurrent", DISPATCH_PROPERTYGET, {}, &current, &scode), S_OK);
    // AddToCurrent is readable before any dialog and comes back as a four-byte integer.
    EXPECT_EQ(current.vt, VT_I4);
    // The wizard itself offers no scenario-file interface, so the put is refused with
    // E_NOINTERFACE.
    CallByName(wizard, L"Repository", DISPATCH_PROPERTYPUT, {CComVariant(static_cast<IUnknown*>(wizard.p))},
               nullptr, &scode);
    EXPECT_EQ(scode, E_NOINTERFACE) << "the wizard is no scenario file";

    CComPtr<IDispatch> add;
    ASSERT_EQ(CoCreateInstance(CLSID_RecoveryAddDlg, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                               reinterpret_cast<void**>(&add)),
              S_OK);
    // Starts non-empty so that an empty answer shows the property wrote the result.
    CComVariant path(L"stale");
    EXPECT_EQ(CallByName(add, L"FilePath", DISPATCH_PROPERTYGET, {}, &path, &scode), S_OK);
    EXPECT_EQ(path.vt, VT_BSTR);
    EXPECT_EQ(SysStringLen(path.bstrVal), 0u) << "no file before a confirmed dialog";
    CComVariant names;
    CallByName(add, L"ScenariosNames", DISPATCH_PROPERTYGET, {}, &names, &scode);
    EXPECT_EQ(scode, E_FAIL) << "no names were ever taken over";
}

// The type library embedded in the library file.
class TypeLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(m_library.module, nullptr);
        // REGKIND_NONE loads the type library straight from the module's file without registering
        // it.
        ASSERT_EQ(LoadTypeLibEx(m_library.Path().c_str(), REGKIND_NONE, &m_typeLib), S_OK);
    }
    // Returns an empty pointer when the library does not describe the GUID; the error code is
    // dropped and callers test for null.
    CComPtr<ITypeInfo> Info(REFGUID guid)
    {
        CComPtr<ITypeInfo> info;
        m_typeLib->GetTypeInfoOfGuid(guid, &info);
        return info;
    }
    ComApartment m_com;
    Library m_library;
    CComPtr<ITypeLib> m_typeLib;
};

TEST_F(TypeLibrary, IdentityIsTheLibraryIdentifier)
{
    TLIBATTR* attr = nullptr;
    ASSERT_EQ(m_typeLib->GetLibAttr(&attr), S_OK);
    // The library's identity, version 1.0 and neutral locale are fixed values a client binds to.
    EXPECT_TRUE(IsEqualGUID(attr->guid, LIBID_MENDPANELib)) << GuidText(attr->guid);
    EXPECT_EQ(attr->wMajorVerNum, 1);
    EXPECT_EQ(attr->wMinorVerNum, 0);
    EXPECT_EQ(attr->lcid, 0u);
    m_typeLib->ReleaseTLibAttr(attr);
    CComBSTR name, doc;
    // Index -1 asks for the documentation of the library itself rather than of one of its types.
    ASSERT_EQ(m_typeLib->GetDocumentation(-1, &name, &doc, nullptr, nullptr), S_OK);
    EXPECT_TRUE(name == L"MENDPANELib");
    EXPECT_TRUE(doc == L"Mendpane 1.0 Type Library");
}

TEST_F(TypeLibrary, DescribesExactlyTheTabledItems)
{
    // present selects what the running edition must describe; a null help string means the help
    // text is not checked.
    struct Item {
        GUID guid;
        TYPEKIND kind;
        const wchar_t* name;
        const wchar_t* help;
        bool present;
    } items[] = {
        {CLSID_RecoveryDlg, TKIND_COCLASS, L"RecoveryDlg", L"RecoveryDlg Class", true},
        {IID_IRecoveryDlg, TKIND_DISPATCH, L"IRecoveryDlg", L"IRecoveryDlg Interface", true},
        {IID_IObjectRackClient, TKIND_INTERFACE, L"IObjectRackClient", L"IObjectRackClient Interface", true},
        {IID_IObjectRackProvider, TKIND_INTERFACE, L"IObjectRackProvider", L"IObjectRackProvider Interface", true},
        {IID_IObjectRack, TKIND_INTERFACE, L"IObjectRack", L"IObjectRack Interface", true},
        {CLSID_RecoveryPP, TKIND_COCLASS, L"RecoveryPP", L"RecoveryPP Class", true},
        {CLSID_RecoveryWizard, TKIND_COCLASS, L"RecoveryWizard", L"RecoveryWizard Class", true},
        {IID_IRecoveryWizard, TKIND_DISPATCH, L"IRecoveryWizard", L"IRecoveryWizard Interface", true},
        {CLSID_RecoveryAddDlg, TKIND_COCLASS, L"RecoveryAddDlg", L"RecoveryAddDlg Class", true},
        {IID_IRecoveryAddDlg, TKIND_DISPATCH, L"IRecoveryAddDlg", L"IRecoveryAddDlg Interface", true},
        {kClsidMendpaneAddin, TKIND_COCLASS, L"MendpaneAddin", L"IMendpaneAddin Class", kEdition8},
        {kIidUIAddIn, TKIND_INTERFACE, L"IUIAddIn", L"IUIAddIn Interface", kEdition8},
        {CLSID_RecoveryPPSpecifier, TKIND_COCLASS, L"RecoveryPPSpecifier", L"RecoveryPPProvider Class", true},
        {IID_ISpecifyPropertyPages, TKIND_INTERFACE, L"ISpecifyPropertyPages", nullptr, true},
        {CLSID_ScenarioProperties, TKIND_COCLASS, L"ScenarioProperties", L"ScenarioProperties Class", true},
        {IID_IScenarioProperties, TKIND_DISPATCH, L"IScenarioProperties", L"IScenarioProperties Interface", true},
        // Answered by the classes but not described.
        {IID_IRecoveryAddDlg2, TKIND_INTERFACE, L"IRecoveryAddDlg2", nullptr, false},
        {IID_IPellSpecifyPropertyPages, TKIND_INTERFACE, L"IPellSpecifyPropertyPages", nullptr, false},
        {IID_IPropertyPageStyle, TKIND_INTERFACE, L"IPropertyPageStyle", nullptr, false},
        {IID_IPropertyPageChildrens, TKIND_INTERFACE, L"IPropertyPageChildrens", nullptr, false},
    };
    for (const Item& item : items) {
        SCOPED_TRACE(testing::Message() << "item " << GuidText(item.guid));
        CComPtr<ITypeInfo> info = Info(item.guid);
        if (!item.present) {
            EXPECT_FALSE(info);
            continue;
        }
        ASSERT_TRUE(info);
        TYPEATTR* attr = nullptr;
        ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
        EXPECT_EQ(attr->typekind, item.kind);
        // Every described class must be creatable, and every dispatch interface must be dual.
        if (item.kind == TKIND_COCLASS) {
            EXPECT_TRUE(attr->wTypeFlags & TYPEFLAG_FCANCREATE);
        }
        if (item.kind == TKIND_DISPATCH) {
            EXPECT_TRUE(attr->wTypeFlags & TYPEFLAG_FDUAL);
        }
        info->ReleaseTypeAttr(attr);
        CComBSTR name, help;
        // MEMBERID_NIL asks for the type's own name and help string rather than a member's.
        ASSERT_EQ(info->GetDocumentation(MEMBERID_NIL, &name, &help, nullptr, nullptr), S_OK);
        EXPECT_TRUE(name == item.name);
        if (item.help) {
            EXPECT_TRUE(help == item.help);
        }
    }
    // Exactly these: every type the library describes with an identity of its own is listed, and each listed
    // one once. (The IDL compiler adds helper types without an identity for what ISpecifyPropertyPages
    // refers to: GUID, CAUUID, IUnknown.)
    UINT present = 0;
    // Counts the items that must exist: 14 in every edition, and 16 in edition 8 with the add-in
    // class and IUIAddIn.
    for (const Item& item : items) present += item.present ? 1 : 0;
    UINT identified = 0;
    for (UINT i = 0; i < m_typeLib->GetTypeInfoCount(); ++i) {
        CComPtr<ITypeInfo> info;
        ASSERT_EQ(m_typeLib->GetTypeInfo(i, &info), S_OK);
        TYPEATTR* attr = nullptr;
        ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
        GUID guid = attr->guid;
        info->ReleaseTypeAttr(attr);
        // Types with a null GUID are the helper types and are left out of the count.
        if (IsEqualGUID(guid, GUID_NULL)) continue;
        ++identified;
        bool listed = false;
        for (const Item& item : items) listed = listed || (item.present && IsEqualGUID(item.guid, guid));
        EXPECT_TRUE(listed) << "described but not listed: " << GuidText(guid);
    }
    // Every identified type must be listed, and the counts must match, so no listed item is
    // missing.
    EXPECT_EQ(identified, present);
}

TEST_F(TypeLibrary, CoclassesNameTheirInterfaces)
{
    struct Coclass {
        GUID clsid;
        std::vector<std::pair<const wchar_t*, bool>> interfaces; // name, default
    } coclasses[] = {
        {CLSID_RecoveryDlg, {{L"IRecoveryDlg", true}, {L"IObjectRackClient", false}}},
        {CLSID_RecoveryPP, {{L"IUnknown", true}}},
        {CLSID_RecoveryWizard, {{L"IRecoveryWizard", true}}},
        {CLSID_RecoveryAddDlg, {{L"IRecoveryAddDlg", true}}},
        {CLSID_RecoveryPPSpecifier, {{L"ISpecifyPropertyPages", true}}},
        {CLSID_ScenarioProperties, {{L"IScenarioProperties", true}}},
    };
    for (const Coclass& c : coclasses) {
        SCOPED_TRACE(testing::Message() << "coclass " << GuidText(c.clsid));
        // Coclasses are checked against the type library's lists, which need not match what
        // QueryInterface answers; RecoveryPP lists only IUnknown here.
        CComPtr<ITypeInfo> info = Info(c.clsid);
        ASSERT_TRUE(info);
        TYPEATTR* attr = nullptr;
        ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
        // The number of implemented interfaces must match exactly before each is checked by index.
        ASSERT_EQ(attr->cImplTypes, c.interfaces.size());
        info->ReleaseTypeAttr(attr);
        for (UINT i = 0; i < c.interfaces.size(); ++i) {
            HREFTYPE ref = 0;
            CComPtr<ITypeInfo> implemented;
            ASSERT_EQ(info->GetRefTypeOfImplType(i, &ref), S_OK);
            ASSERT_EQ(info->GetRefTypeInfo(ref, &implemented), S_OK);
            CComBSTR name;
            implemented->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr);
            EXPECT_TRUE(name == c.interfaces[i].first);
            INT flags = 0;
            info->GetImplTypeFlags(i, &flags);
            // Only the interface marked default may carry IMPLTYPEFLAG_FDEFAULT.
            EXPECT_EQ((flags & IMPLTYPEFLAG_FDEFAULT) != 0, c.interfaces[i].second);
        }
    }
}

// Methods in table order after the base's entries, gets before puts, with their ids and parameter names.
TEST_F(TypeLibrary, MethodTables)
{
    struct Method {
        const wchar_t* name;
        INVOKEKIND kind;
        MEMBERID id;
        // Slots count from the interface's start: dispatch methods begin at 7 after IUnknown's
        // three and IDispatch's four. For the rack client, SetRack sits at slot 4 with a single
        // function, so slot 3 belongs to a base interface.
        int slot; // vtable index
        std::vector<const wchar_t*> params;
    };
    struct Interface {
        GUID iid;
        std::vector<Method> methods;
        bool present;
    } interfaces[] = {
        {IID_IRecoveryDlg, {{L"DoModal", INVOKE_FUNC, 1, 7, {}}}, true},
        {IID_IRecoveryWizard,
         {{L"DoModal", INVOKE_FUNC, 1, 7, {}},
          {L"Scenario", INVOKE_PROPERTYGET, 3, 8, {}},
          {L"Scenario", INVOKE_PROPERTYPUT, 3, 9, {}},
          {L"ScenarioName", INVOKE_PROPERTYGET, 4, 10, {}},
          {L"ScenarioName", INVOKE_PROPERTYPUT, 4, 11, {}},
          {L"Repository", INVOKE_PROPERTYPUT, 5, 12, {}},
          {L"AddToCurrent", INVOKE_PROPERTYGET, 6, 13, {}},
          {L"AddToDefault", INVOKE_PROPERTYGET, 7, 14, {}}},
         true},
        {IID_IRecoveryAddDlg,
         {{L"DoModal", INVOKE_FUNC, 1, 7, {}},
          {L"ScenariosNames", INVOKE_PROPERTYGET, 2, 8, {}},
          {L"FilePath", INVOKE_PROPERTYGET, 3, 9, {}}},
         true},
        {IID_IScenarioProperties,
         {{L"DoModal", INVOKE_FUNC, 1, 7, {L"pDisp", L"bsFileName", L"bsScenName"}}},
         true},
        {IID_IObjectRack,
         {{L"SetObject", INVOKE_FUNC, 0x60010000, 3, {L"ObjName", L"pUnk"}},
          {L"GetObject", INVOKE_FUNC, 0x60010001, 4, {L"ObjName", L"iid", L"ppUnk"}},
          {L"RemoveObject", INVOKE_FUNC, 0x60010002, 5, {L"ObjName"}}},
         true},
        {IID_IObjectRackClient, {{L"SetRack", INVOKE_FUNC, 0x60020000, 4, {L"pObjectRack"}}}, true},
        {IID_IObjectRackProvider, {{L"GetRack", INVOKE_FUNC, 0x60010000, 3, {L"ppObjectRack"}}}, true},
        {kIidUIAddIn,
         {{L"OnConnection", INVOKE_FUNC, 0x60010000, 3, {L"pAddinMgr", L"cookie"}},
          {L"OnDisconnection", INVOKE_FUNC, 0x60010001, 4, {}},
          {L"Activate", INVOKE_FUNC, 0x60010002, 5, {L"bActive"}},
          {L"OnActivation", INVOKE_FUNC, 0x60010003, 6, {}},
          {L"OnDeActivation", INVOKE_FUNC, 0x60010004, 7, {}},
          {L"Name", INVOKE_PROPERTYGET, 0x60010005, 8, {L"pVal"}}},
         kEdition8},
    };
    for (const Interface& iface : interfaces) {
        if (!iface.present) continue;
        SCOPED_TRACE(testing::Message() << "interface " << GuidText(iface.iid));
        CComPtr<ITypeInfo> info = Info(iface.iid);
        ASSERT_TRUE(info);
        // A dual interface's method table is its interface part.
        HREFTYPE ref = 0;
        CComPtr<ITypeInfo> vtable;
        // For a dual dispatch interface, index -1 gives its vtable interface. For a plain
        // interface this fails, and info is kept as it is.
        if (SUCCEEDED(info->GetRefTypeOfImplType(-1, &ref)) && SUCCEEDED(info->GetRefTypeInfo(ref, &vtable)))
            info = vtable;
        TYPEATTR* attr = nullptr;
        ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
        // The function count must match the table, so an added or dropped method fails here before
        // positions are compared.
        ASSERT_EQ(attr->cFuncs, iface.methods.size());
        info->ReleaseTypeAttr(attr);
        for (UINT i = 0; i < iface.methods.size(); ++i) {
            const Method& m = iface.methods[i];
            FUNCDESC* desc = nullptr;
            ASSERT_EQ(info->GetFuncDesc(i, &desc), S_OK);
            EXPECT_EQ(desc->memid, m.id) << i;
            EXPECT_EQ(desc->invkind, m.kind) << i;
            // oVft is a byte offset: slot 7 with 8-byte pointers expects 56, or 28 with 4-byte
            // pointers.
            EXPECT_EQ(desc->oVft, m.slot * static_cast<int>(sizeof(void*))) << i;
            BSTR names[8] = {};
            UINT count = 0;
            // The first returned name is the method's and the rest are its parameters, capped at
            // eight; every returned string is freed below.
            info->GetNames(desc->memid, names, 8, &count);
            EXPECT_TRUE(names[0] && wcscmp(names[0], m.name) == 0) << i;
            // Parameter names are checked only where the table lists them; the property entries
            // with an empty list skip the count check.
            if (!m.params.empty()) {
                EXPECT_EQ(count, m.params.size() + 1) << i;
                for (UINT p = 0; p < m.params.size() && p + 1 < count; ++p)
                    EXPECT_STREQ(names[p + 1], m.params[p]) << i;
            }
            for (UINT n = 0; n < count; ++n) SysFreeString(names[n]);
            info->ReleaseFuncDesc(desc);
        }
    }
}

// The rack client of every class that has one.
TEST_F(Objects, RackClient)
{
    for (const ClassInfo& c : EditionClasses()) {
        if (!c.rackClient) continue;
        SCOPED_TRACE(testing::Message() << "class " << GuidText(c.clsid));
        // Both racks are declared outside the inner block so they outlive the object, whose
        // destruction is checked after the block.
        CountedRack rack, other;
        {
            CComPtr<IUnknown> object = Create(c);
            CComQIPtr<IObjectRackClient> client(object.p);
            ASSERT_TRUE(client);
            // A null out pointer is refused.
            EXPECT_EQ(client->GetRack(nullptr), E_POINTER);

            // A non-null sentinel shows that GetRack writes null while no rack is set.
            IObjectRack* out = reinterpret_cast<IObjectRack*>(1);
            EXPECT_EQ(client->GetRack(&out), S_OK);
            EXPECT_EQ(out, nullptr) << "no rack at construction";

            EXPECT_EQ(client->SetRack(&rack), S_OK);
            // Setting the same rack twice must not add a second reference.
            EXPECT_EQ(client->SetRack(&rack), S_OK);
            EXPECT_EQ(rack.refs, 1u) << "the rack already held keeps one reference";
            EXPECT_EQ(client->GetRack(&out), S_OK);
            EXPECT_EQ(out, &rack);
            EXPECT_EQ(rack.refs, 2u) << "the caller gets its own reference";
            out->Release();

            // Switching racks releases the old one and holds the new one.
            EXPECT_EQ(client->SetRack(&other), S_OK);
            EXPECT_EQ(rack.refs, 0u);
            EXPECT_EQ(other.refs, 1u);
            // A null rack clears the held one, and later gets report null.
            EXPECT_EQ(client->SetRack(nullptr), S_OK);
            EXPECT_EQ(other.refs, 0u);
            out = reinterpret_cast<IObjectRack*>(1);
            EXPECT_EQ(client->GetRack(&out), S_OK);
            EXPECT_EQ(out, nullptr);

            // The rack is set again so that the object's destruction at the end of the block is
            // what must release it.
            EXPECT_EQ(client->SetRack(&rack), S_OK);
        }
        EXPECT_EQ(rack.refs, 0u) << "the object's end releases its rack";
    }
}

// What the classes answer before their dialogs exist: the argument checks and the plain storage.
class FakeScenario : public IRecoveryScenario {
public:
    STDMETHOD(QueryInterface)(REFIID iid, void** out) override
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IRecoveryScenario)) return E_NOINTERFACE;
        *out = static_cast<IRecoveryScenario*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHOD_(ULONG, AddRef)() override { return ++refs; }
    STDMETHOD_(ULONG, Release)() override { return --refs; }
    STDMETHOD(get_PostRecoveryOption)(long*) override { return E_NOTIMPL; }
    STDMETHOD(put_PostRecoveryOption)(long) override { return E_NOTIMPL; }
    STDMETHOD(get_Trigger)(IUnknown**) override { return E_NOTIMPL; }
    STDMETHOD(put_Trigger)(IUnknown*) override { return E_NOTIMPL; }
    STDMETHOD(get_Operations)(SAFEARRAY**) override { return E_NOTIMPL; }
    STDMETHOD(put_Operations)(SAFEARRAY*) override { return E_NOTIMPL; }
    STDMETHOD(get_Description)(BSTR*) override { return E_NOTIMPL; }
    STDMETHOD(put_Description)(BSTR) override { return E_NOTIMPL; }
    ULONG refs = 0;
};

TEST_F(Objects, WizardKeepsWhatItIsGiven)
{
    CComPtr<IRecoveryWizard> wizard;
    ASSERT_EQ(CoCreateInstance(CLSID_RecoveryWizard, nullptr, CLSCTX_INPROC_SERVER, IID_IRecoveryWizard,
                               reinterpret_cast<void**>(&wizard)),
              S_OK);
    // Null arguments are refused before any state is touched; a null scenario gives E_INVALIDARG,
    // while the other null pointers give E_POINTER.
    EXPECT_EQ(wizard->get_Scenario(nullptr), E_POINTER);
    EXPECT_EQ(wizard->put_Scenario(nullptr), E_INVALIDARG);
    // The wizard does not offer the scenario interface, so passing it is refused.
    EXPECT_EQ(wizard->put_Scenario(wizard), E_NOINTERFACE);
    EXPECT_EQ(wizard->get_ScenarioName(nullptr), E_POINTER);
    EXPECT_EQ(wizard->put_Repository(nullptr), E_POINTER);
    EXPECT_EQ(wizard->get_AddToCurrent(nullptr), E_POINTER);
    EXPECT_EQ(wizard->get_AddToDefault(nullptr), E_POINTER);

    FakeScenario scenario;
    {
        ASSERT_EQ(wizard->put_Scenario(&scenario), S_OK);
        EXPECT_EQ(wizard->put_Scenario(wizard), E_NOINTERFACE);
        CComPtr<IUnknown> held;
        ASSERT_EQ(wizard->get_Scenario(&held), S_OK);
        EXPECT_EQ(held.p, static_cast<IUnknown*>(&scenario)) << "a refused put keeps the held scenario";
    }
    EXPECT_EQ(scenario.refs, 1u) << "the wizard holds one reference";

    // A three-character name with an embedded null must come back at length 3, not cut short at
    // the null.
    const wchar_t raw[] = {L'a', L'\0', L'b'};
    CComBSTR name(3, raw);
    ASSERT_EQ(wizard->put_ScenarioName(name), S_OK);
    CComBSTR back;
    ASSERT_EQ(wizard->get_ScenarioName(&back), S_OK);
    ASSERT_EQ(back.Length(), 3u) << "the name comes back byte for byte";
    EXPECT_EQ(wmemcmp(back.m_str, raw, 3), 0);
    // A null name is accepted, and reading it back must give a null BSTR, even over a value
    // already in the out string.
    ASSERT_EQ(wizard->put_ScenarioName(nullptr), S_OK);
    back = L"stale";
    EXPECT_EQ(wizard->get_ScenarioName(&back), S_OK);
    EXPECT_EQ(back.m_str, nullptr);

    CountedRack rack;
    CComQIPtr<IObjectRackClient> client(wizard.p);
    ASSERT_EQ(client->SetRack(&rack), S_OK);
    // The fake offers no scenario-file interface, so Repository refuses it even with a rack set.
    EXPECT_EQ(wizard->put_Repository(&scenario), E_NOINTERFACE);
    EXPECT_EQ(wizard->DoModal(), E_FAIL) << "a rack but no scenario file";
    // The wizard and client pointers refer to one object; once both are released the object ends
    // and drops its scenario reference.
    wizard.Release();
    client.Release();
    EXPECT_EQ(scenario.refs, 0u);
}

TEST_F(Objects, AddDialogAnswersBeforeItWasShown)
{
    CComPtr<IRecoveryAddDlg> add;
    ASSERT_EQ(CoCreateInstance(CLSID_RecoveryAddDlg, nullptr, CLSCTX_INPROC_SERVER, IID_IRecoveryAddDlg,
                               reinterpret_cast<void**>(&add)),
              S_OK);
    // A null file-path pointer gives E_INVALIDARG, while a null names pointer gives E_POINTER.
    EXPECT_EQ(add->get_FilePath(nullptr), E_INVALIDARG);
    EXPECT_EQ(add->get_ScenariosNames(nullptr), E_POINTER);
    CComVariant names;
    EXPECT_EQ(add->get_ScenariosNames(&names), E_FAIL);
    // A failed read leaves the variant empty.
    EXPECT_EQ(names.vt, VT_EMPTY);
    if (!kEdition8) {
        CComQIPtr<IRecoveryAddDlg2> add2(add.p);
        ASSERT_TRUE(add2);
        // The locate mode is stored before the dialog is shown and is accepted.
        EXPECT_EQ(add2->put_LocateMode(1), S_OK);
        EXPECT_EQ(add2->get_AllScenariosNames(nullptr), E_POINTER);
        EXPECT_EQ(add2->get_AllScenariosNames(&names), E_FAIL);
    }
}

TEST_F(Objects, PropertiesNeedARackThenAScenario)
{
    CComPtr<IScenarioProperties> properties;
    ASSERT_EQ(CoCreateInstance(CLSID_ScenarioProperties, nullptr, CLSCTX_INPROC_SERVER, IID_IScenarioProperties,
                               reinterpret_cast<void**>(&properties)),
              S_OK);
    // Without a rack, DoModal fails with E_FAIL before it looks at its arguments.
    EXPECT_EQ(properties->DoModal(nullptr, nullptr, nullptr), E_FAIL);
    CountedRack rack;
    // With a rack, the first argument is examined: null, or an object that is not a scenario file,
    // is refused with E_NOINTERFACE.
    CComQIPtr<IObjectRackClient>(properties.p)->SetRack(&rack);
    EXPECT_EQ(properties->DoModal(nullptr, nullptr, nullptr), E_NOINTERFACE);
    EXPECT_EQ(properties->DoModal(properties, nullptr, nullptr), E_NOINTERFACE);
}

TEST_F(Objects, SettingsPageAndSpecifier)
{
    CComPtr<IPellSpecifyPropertyPages> specifier;
    ASSERT_EQ(CoCreateInstance(CLSID_RecoveryPPSpecifier, nullptr, CLSCTX_INPROC_SERVER, IID_IPellSpecifyPropertyPages,
                               reinterpret_cast<void**>(&specifier)),
              S_OK);
    EXPECT_EQ(specifier->GetPages(nullptr), E_POINTER);

    if (kEdition8) return; // the edition-8 page has neither interface
    CComPtr<IPropertyPageChildrens> children;
    ASSERT_EQ(CoCreateInstance(CLSID_RecoveryPP, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPageChildrens,
                               reinterpret_cast<void**>(&children)),
              S_OK);
    EXPECT_EQ(children->GetChildren(nullptr), E_POINTER);
    SAFEARRAY* array = nullptr;
    // The caller owns the returned array and destroys it below.
    ASSERT_EQ(children->GetChildren(&array), S_OK);
    ASSERT_NE(array, nullptr);
    VARTYPE type = VT_EMPTY;
    EXPECT_EQ(SafeArrayGetVartype(array, &type), S_OK);
    EXPECT_EQ(type, VT_BSTR);
    EXPECT_EQ(SafeArrayGetDim(array), 1u);
    // The lower bound starts as -1, so 0 shows it was written. Bounds 0 and -1 mean a
    // one-dimensional BSTR array with no elements.
    LONG lower = -1, upper = 0;
    SafeArrayGetLBound(array, 1, &lower);
    SafeArrayGetUBound(array, 1, &upper);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, -1) << "no child pages";
    EXPECT_EQ(SafeArrayDestroy(array), S_OK);

    CComQIPtr<IPropertyPageStyle> style(children.p);
    ASSERT_TRUE(style);
    // Every VARIANT_BOOL value is accepted, including the non-standard 1 and -2.
    for (VARIANT_BOOL value : {VARIANT_TRUE, VARIANT_BOOL(1), VARIANT_FALSE, VARIANT_BOOL(-2)})
        EXPECT_EQ(style->SetWhiteBackground(value), S_OK);
}

TEST_F(Objects, AddinCommand)
{
    if (!kEdition8) GTEST_SKIP() << "only edition 8 has the add-in";
    CComPtr<IOleCommandTarget> target;
    ASSERT_EQ(CoCreateInstance(kClsidMendpaneAddin, nullptr, CLSCTX_INPROC_SERVER, IID_IOleCommandTarget,
                               reinterpret_cast<void**>(&target)),
              S_OK);
    // The add-in's command group; the group a host asks through does not change the answer.
    const GUID group = {0xC792D2AB, 0xDC5D, 0x4934, {0xA4, 0x34, 0x2E, 0x4A, 0x77, 0xE2, 0x48, 0x5B}};
    struct Case {
        std::vector<OLECMD> commands;
        std::vector<DWORD> flagsAfter;
    } cases[] = {
        {{{129, 0}}, {OLECMDF_SUPPORTED | OLECMDF_ENABLED}},
        {{{129, OLECMDF_LATCHED}}, {OLECMDF_SUPPORTED | OLECMDF_ENABLED | OLECMDF_LATCHED}},
        {{{130, OLECMDF_ENABLED}}, {OLECMDF_ENABLED}}, // another command is left as it came
        {{{130, 0}, {129, 0}}, {0, 0}}, // only the first command is looked at
        {{{129, 0}, {129, 0}}, {OLECMDF_SUPPORTED | OLECMDF_ENABLED, 0}},
    };
    for (Case& c : cases) {
        EXPECT_EQ(target->QueryStatus(&group, static_cast<ULONG>(c.commands.size()), c.commands.data(), nullptr), S_OK);
        for (size_t i = 0; i < c.commands.size(); ++i) EXPECT_EQ(c.commands[i].cmdf, c.flagsAfter[i]) << i;
    }
    // With a count of zero the array is never read.
    OLECMD untouched{129, 0};
    EXPECT_EQ(target->QueryStatus(&group, 0, &untouched, nullptr), S_OK);
    EXPECT_EQ(untouched.cmdf, 0u);
    // A null group still answers command 129.
    EXPECT_EQ(target->QueryStatus(nullptr, 1, &untouched, nullptr), S_OK);
    EXPECT_EQ(untouched.cmdf, static_cast<DWORD>(OLECMDF_SUPPORTED | OLECMDF_ENABLED));

    // The command opens the manager on the add-in's rack, which the manager takes for its run.
    CountedRack rack;
    EXPECT_EQ(target->Exec(&group, 129, 0, nullptr, nullptr), S_OK) << "without a rack nothing happens";
    CComQIPtr<IObjectRackClient>(target.p)->SetRack(&rack);
    // The test takes a rise in rack.peak as the sign that the rack was handed on to the manager.
    ULONG before = rack.peak;
    EXPECT_EQ(target->Exec(&group, 130, 0, nullptr, nullptr), S_OK);
    EXPECT_EQ(target->Exec(nullptr, 7, 0, nullptr, nullptr), S_OK);
    EXPECT_EQ(rack.peak, before) << "another command does nothing";
    // The manager runs modally inside Exec, through whatever group the host asks with (here the standard
    // one): close it as a person would, from the window's close box.
    std::atomic<bool> closed{false};
    // Polls for the manager window up to 200 times, 50 ms apart (about ten seconds), and posts
    // WM_CLOSE once found; the main thread also sets closed after Exec returns, so the thread ends
    // either way.
    std::thread closer([&closed] {
        for (int i = 0; i < 200 && !closed; ++i) {
            if (HWND manager = FindWindowW(nullptr, L"Recovery Scenario Manager")) {
                PostMessageW(manager, WM_CLOSE, 0, 0);
                closed = true;
            }
            Sleep(50);
        }
    });
    // Exec blocks until the modal manager is closed.
    EXPECT_EQ(target->Exec(nullptr, 129, 0, nullptr, nullptr), S_OK);
    closed = true;
    closer.join();
    EXPECT_GT(rack.peak, before) << "the manager was given the rack";
    // After the run only the add-in's own reference remains.
    EXPECT_EQ(rack.refs, 1u) << "and let it go again";
}

TEST_F(Objects, AddinInterfaceBeforeConnection)
{
    if (!kEdition8) GTEST_SKIP() << "only edition 8 has the add-in";
    CComPtr<IUnknown> addin;
    ASSERT_EQ(CoCreateInstance(kClsidMendpaneAddin, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&addin)),
              S_OK);
#if MENDPANE_EDITION == 8
    CComQIPtr<IUIAddIn> ui(addin.p);
    ASSERT_TRUE(ui);
    // Connecting without a manager is refused with E_INVALIDARG, while disconnecting before any
    // connection succeeds.
    EXPECT_EQ(ui->OnConnection(nullptr, 7), E_INVALIDARG);
    EXPECT_EQ(ui->OnDisconnection(), S_OK);
    EXPECT_EQ(ui->Activate(1), E_NOTIMPL);
    EXPECT_EQ(ui->OnActivation(), E_NOTIMPL);
    EXPECT_EQ(ui->OnDeActivation(), E_NOTIMPL);
    VARIANT name;
    // The out variant is preset to a short integer, so the check below shows get_Name clears it
    // even though it fails.
    name.vt = VT_I2;
    name.iVal = 77;
    EXPECT_EQ(ui->get_Name(&name), E_NOTIMPL);
    EXPECT_EQ(name.vt, VT_EMPTY) << "the out value is initialised";
#endif
}

} // namespace
