// The COM half of the framework on its own: smart types, the object model (interface map, plain and
// aggregated objects, class factories, module lock), the exception guard, the registrar and the
// application object.
#include <windows.h>
#include <docobj.h>
#include <gtest/gtest.h>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <vector>
#include "AggregateOuter.h"
#include "ScratchRegistry.h"
#include "com/ComBSTR.h"
#include "com/ComModule.h"
#include "com/ComObject.h"
#include "com/ComPtr.h"
#include "com/ComVariant.h"
#include "com/Registrar.h"
#include "core/WinApp.h"

namespace {

// {6F1D2C40-1B7A-4C55-9E0B-3A1F0C7D5E11}
const CLSID CLSID_Probe = {0x6f1d2c40, 0x1b7a, 0x4c55, {0x9e, 0x0b, 0x3a, 0x1f, 0x0c, 0x7d, 0x5e, 0x11}};

// Counts CProbe::FinalRelease calls; SetUp resets it, and tests compare it with how many objects
// were torn down, including ones whose creation failed.
int g_finalReleases = 0;
// What every CProbe::FinalConstruct returns; a failure here becomes the result of the creation
// call.
HRESULT g_constructResult = S_OK;

// Three parts: IPersistStream (first: also IUnknown), IOleCommandTarget, and IPersistFile; IPersist, which
// two bases derive from, is answered by the IPersistFile part.
class CProbe : public CComObjectRootEx<CComSingleThreadModel>,
               public CComCoClass<CProbe, &CLSID_Probe>,
               public IPersistStream,
               public IOleCommandTarget,
               public IPersistFile {
public:
    // Registration is never exercised for the probe, so this only has to succeed.
    static HRESULT WINAPI UpdateRegistry(BOOL) { return S_OK; }

    // The first entry answers IUnknown; COM_INTERFACE_ENTRY2 is needed for IPersist because both
    // IPersistStream and IPersistFile derive from it, so a plain cast would be ambiguous.
    BEGIN_COM_MAP(CProbe)
        COM_INTERFACE_ENTRY(IPersistStream)
        COM_INTERFACE_ENTRY(IOleCommandTarget)
        COM_INTERFACE_ENTRY(IPersistFile)
        COM_INTERFACE_ENTRY2(IPersist, IPersistFile)
    END_COM_MAP()

    HRESULT FinalConstruct() { return g_constructResult; }
    void FinalRelease() { ++g_finalReleases; }

    // This one override serves the GetClassID of both the IPersistStream and the IPersistFile
    // bases.
    STDMETHOD(GetClassID)(CLSID* id) override
    {
        *id = CLSID_Probe;
        return S_OK;
    }
    // The remaining members exist so the class is concrete; none is called by these tests.
    STDMETHOD(IsDirty)() override { return S_FALSE; }
    STDMETHOD(Load)(IStream*) override { return E_NOTIMPL; }
    STDMETHOD(Save)(IStream*, BOOL) override { return E_NOTIMPL; }
    STDMETHOD(GetSizeMax)(ULARGE_INTEGER*) override { return E_NOTIMPL; }
    STDMETHOD(QueryStatus)(const GUID*, ULONG, OLECMD[], OLECMDTEXT*) override { return E_NOTIMPL; }
    STDMETHOD(Exec)(const GUID*, DWORD, DWORD, VARIANT*, VARIANT*) override { return E_NOTIMPL; }
    // The Load and Save taking a file name belong to IPersistFile; the earlier ones taking a
    // stream belong to IPersistStream.
    STDMETHOD(Load)(LPCOLESTR, DWORD) override { return E_NOTIMPL; }
    STDMETHOD(Save)(LPCOLESTR, BOOL) override { return E_NOTIMPL; }
    STDMETHOD(SaveCompleted)(LPCOLESTR) override { return E_NOTIMPL; }
    STDMETHOD(GetCurFile)(LPOLESTR*) override { return E_NOTIMPL; }
};

// The module every creation, factory reference and lock in the ObjectModel tests counts against;
// SetUp binds it to g_testMap and TearDown terms it.
CComModule g_testModule;
BEGIN_OBJECT_MAP(g_testMap)
    OBJECT_ENTRY(CLSID_Probe, CProbe)
END_OBJECT_MAP()

// A plain counted object: its count is observable.
class Counted : public IUnknown {
public:
    // Answers only IUnknown, so Counted can show an interface query failing without any count
    // changing.
    STDMETHOD(QueryInterface)(REFIID iid, void** out) override
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown)) return E_NOINTERFACE;
        *out = this;
        AddRef();
        return S_OK;
    }
    // Neither method frees anything: the object lives on the stack and tests read refs after the
    // last release.
    STDMETHOD_(ULONG, AddRef)() override { return ++refs; }
    STDMETHOD_(ULONG, Release)() override { return --refs; }
    // Starts at zero, so refs always equals the number of holders.
    ULONG refs = 0;
};

class ObjectModel : public ::testing::Test {
protected:
    // Each test starts with the module bound to the map, both globals reset and no lock left over.
    void SetUp() override
    {
        g_testModule.Init(g_testMap, GetModuleHandleW(nullptr));
        g_finalReleases = 0;
        g_constructResult = S_OK;
        ASSERT_EQ(g_testModule.GetLockCount(), 0);
    }
    void TearDown() override
    {
        // Term releases the cached factories before the lock check, so only objects or locks a
        // test leaked can fail it.
        g_testModule.Term();
        EXPECT_EQ(g_testModule.GetLockCount(), 0) << "an object or lock outlived its test";
    }
};

// The address of I's subobject inside the object; a query must return exactly this address, not
// just any pointer to the object.
template <class I>
void* PartOf(CComObject<CProbe>* object)
{
    return static_cast<I*>(object);
}

TEST_F(ObjectModel, QueryInterfaceAnswersTheMapAndOnlyTheMap)
{
    CComObject<CProbe>* raw = nullptr;
    ASSERT_EQ(CComObject<CProbe>::CreateInstance(&raw), S_OK);
    // keep holds the object for the whole test, so each query's AddRef and Release pair below
    // never ends it.
    CComPtr<IUnknown> keep(raw->GetUnknown());

    struct Case {
        const IID* iid;
        void* expected; // null: E_NOINTERFACE
    } cases[] = {
        {&IID_IUnknown, PartOf<IPersistStream>(raw)},
        {&IID_IPersistStream, PartOf<IPersistStream>(raw)},
        {&IID_IOleCommandTarget, PartOf<IOleCommandTarget>(raw)},
        {&IID_IPersistFile, PartOf<IPersistFile>(raw)},
        {&IID_IPersist, static_cast<IPersist*>(static_cast<IPersistFile*>(raw))},
        {&IID_IDispatch, nullptr},
        {&IID_IClassFactory, nullptr},
        {&IID_IPersistStreamInit, nullptr},
    };
    for (const Case& c : cases) {
        // Preset to a non-null value, so the failing cases prove the query clears it.
        void* out = reinterpret_cast<void*>(1);
        HRESULT hr = raw->QueryInterface(*c.iid, &out);
        if (c.expected) {
            EXPECT_EQ(hr, S_OK);
            EXPECT_EQ(out, c.expected);
            // Each successful query added a reference; releasing it keeps the object's count where
            // keep left it.
            if (out) static_cast<IUnknown*>(out)->Release();
        } else {
            EXPECT_EQ(hr, E_NOINTERFACE);
            EXPECT_EQ(out, nullptr);
        }
    }
    EXPECT_EQ(raw->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
}

TEST_F(ObjectModel, EveryLiveObjectLocksTheModule)
{
    CComPtr<IUnknown> first, second;
    // Creation through the map's creator with no outer object, as the class factory does.
    ASSERT_EQ(CProbe::_CreatorClass::CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&first)), S_OK);
    ASSERT_EQ(CProbe::_CreatorClass::CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&second)), S_OK);
    // One module lock per live object, taken at creation.
    EXPECT_EQ(g_testModule.GetLockCount(), 2);
    first.Release();
    EXPECT_EQ(g_testModule.GetLockCount(), 1);
    // The first object's last release both ran FinalRelease and gave back its lock.
    EXPECT_EQ(g_finalReleases, 1);
    second.Release();
    EXPECT_EQ(g_testModule.GetLockCount(), 0);
}

TEST_F(ObjectModel, FailedCreationLeavesNothingBehind)
{
    // The first case fails in FinalConstruct; the second builds the object and then fails the
    // interface query. Both must return the error, clear the out pointer, leave no lock, and still
    // tear the object down through FinalRelease, which is why the count at the end is 2.
    struct Case {
        HRESULT construct;
        const IID* iid;
        HRESULT expected;
    } cases[] = {
        {E_ACCESSDENIED, &IID_IUnknown, E_ACCESSDENIED},
        {S_OK, &IID_IDispatch, E_NOINTERFACE},
    };
    for (const Case& c : cases) {
        g_constructResult = c.construct;
        void* out = reinterpret_cast<void*>(1);
        EXPECT_EQ(CProbe::_CreatorClass::CreateInstance(nullptr, *c.iid, &out), c.expected);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(g_testModule.GetLockCount(), 0);
    }
    EXPECT_EQ(g_finalReleases, 2);
}

TEST_F(ObjectModel, ClassFactoryIsCachedAndCountsOnlyForeignReferences)
{
    void* none = reinterpret_cast<void*>(1);
    // IID_IUnknown is used here as a class identifier that is not in the map.
    EXPECT_EQ(g_testModule.GetClassObject(IID_IUnknown, IID_IClassFactory, &none), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(none, nullptr);
    // A null out pointer is refused even for a class the map does hold.
    EXPECT_EQ(g_testModule.GetClassObject(CLSID_Probe, IID_IClassFactory, nullptr), E_POINTER);

    CComPtr<IClassFactory> factory, again;
    ASSERT_EQ(g_testModule.GetClassObject(CLSID_Probe, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    ASSERT_EQ(g_testModule.GetClassObject(CLSID_Probe, IID_IClassFactory, reinterpret_cast<void**>(&again)), S_OK);
    // The factory is cached, so both requests get the same object.
    EXPECT_EQ(factory.p, again.p);
    // Two outside references but one lock: the module is locked while any reference beyond its own
    // cached one exists.
    EXPECT_EQ(g_testModule.GetLockCount(), 1) << "a held factory keeps the module";
    again.Release();
    factory.Release();
    EXPECT_EQ(g_testModule.GetLockCount(), 0) << "the module's own cached reference does not";

    ASSERT_EQ(g_testModule.GetClassObject(CLSID_Probe, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    // LockServer(TRUE) keeps the module locked after the last outside reference to the factory is
    // gone.
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    factory.Release();
    EXPECT_EQ(g_testModule.GetLockCount(), 1);
    ASSERT_EQ(g_testModule.GetClassObject(CLSID_Probe, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    // The matching LockServer(FALSE) undoes it, through a fresh reference to the same cached
    // factory.
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    factory.Release();
    EXPECT_EQ(g_testModule.GetLockCount(), 0);
}

TEST_F(ObjectModel, AggregationOnlyThroughTheInnerIUnknown)
{
    CComPtr<IClassFactory> factory;
    ASSERT_EQ(g_testModule.GetClassObject(CLSID_Probe, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    AggregateOuter outer;

    // Under COM's aggregation rule an outer object may only ask for the inner IUnknown, so every
    // other interface is refused and the out pointer cleared.
    for (const IID* iid : {&IID_IPersistStream, &IID_IPersist, &IID_IDispatch}) {
        void* out = reinterpret_cast<void*>(1);
        EXPECT_EQ(factory->CreateInstance(&outer, *iid, &out), CLASS_E_NOAGGREGATION);
        EXPECT_EQ(out, nullptr);
    }
    EXPECT_EQ(factory->CreateInstance(&outer, IID_IUnknown, nullptr), E_POINTER);
    // The inner IUnknown goes straight into outer.inner, so the outer's QueryInterface delegates
    // to it from now on.
    ASSERT_EQ(factory->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&outer.inner)), S_OK);
    // One lock for the held factory and one for the live inner object.
    EXPECT_EQ(g_testModule.GetLockCount(), 2); // the held factory and the inner object
    EXPECT_EQ(outer.refs, 1u) << "creating the inner object must not count on the outer";

    // An interface of the inner object counts and queries through the outer object.
    IPersistFile* file = nullptr;
    // The outer delegates the query to the inner object, but the interface it gets counts on the
    // outer: outer.refs goes from 1 to 2.
    ASSERT_EQ(outer.QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)), S_OK);
    EXPECT_EQ(outer.refs, 2u);
    IUnknown* identity = nullptr;
    // Asked for IUnknown, the inner object's interface returns the outer's identity, not its own.
    ASSERT_EQ(file->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    EXPECT_EQ(identity, static_cast<IUnknown*>(&outer));
    identity->Release();
    IUnknown* outerOnly = nullptr;
    // The marker only the outer answers is still reachable from the inner interface, which shows
    // the inner object forwards queries it cannot answer.
    EXPECT_EQ(file->QueryInterface(IID_OuterMarker, reinterpret_cast<void**>(&outerOnly)), S_OK);
    EXPECT_EQ(outerOnly, static_cast<IUnknown*>(&outer));
    if (outerOnly) outerOnly->Release();
    file->Release();
    EXPECT_EQ(outer.refs, 1u);

    // The inner IUnknown is the one object that does not delegate: releasing it ends the inner object.
    EXPECT_EQ(g_finalReleases, 0);
    // Releasing the inner IUnknown goes straight to the inner object and ends it; inner is cleared
    // so the outer no longer delegates to it.
    outer.inner->Release();
    outer.inner = nullptr;
    EXPECT_EQ(g_finalReleases, 1);
    factory.Release();
}

TEST_F(ObjectModel, TermReleasesTheCachedFactories)
{
    CComPtr<IClassFactory> factory;
    ASSERT_EQ(g_testModule.GetClassObject(CLSID_Probe, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    // An AddRef and Release pair reads the count: the module's cached reference, factory's, and
    // the probe's own AddRef make 3.
    ULONG held = factory.p->AddRef();
    factory.p->Release();
    EXPECT_EQ(held, 3u); // the module's reference, ours, and the probe
    // Term here lets the module drop its cache while factory still holds the object; the second
    // Term in TearDown then finds nothing cached.
    g_testModule.Term();
    // One less than before: only this test's reference and the probe are left.
    EXPECT_EQ(factory.p->AddRef(), 2u); // ours and the probe: the module let go
    factory.p->Release();
}

// The cached factory is handed to every apartment: many threads counting on it at once leave exactly the
// module's own reference, and the module unlocked.
TEST_F(ObjectModel, CachedFactoryCountsHoldUnderManyThreads)
{
    // Six threads of twenty thousand rounds each make overlapping count changes on the one cached
    // factory likely.
    constexpr int kThreads = 6;
    constexpr int kRounds = 20000;
    std::atomic<int> ready{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            // Each thread spins until all have started, so their rounds run at the same time
            // instead of one after another.
            ++ready;
            while (ready.load() < kThreads) {
            }
            for (int i = 0; i < kRounds; ++i) {
                IClassFactory* factory = nullptr;
                // Each round takes an outside reference, adds and drops one more, then gives the
                // first back, so every round nets zero.
                if (FAILED(g_testModule.GetClassObject(CLSID_Probe, IID_IClassFactory, reinterpret_cast<void**>(&factory))) ||
                    !factory) {
                    ++failures;
                    continue;
                }
                factory->AddRef();
                factory->Release();
                factory->Release();
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(g_testModule.GetLockCount(), 0) << "every foreign reference was given back";
    CComPtr<IClassFactory> factory;
    ASSERT_EQ(g_testModule.GetClassObject(CLSID_Probe, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    ULONG held = factory.p->AddRef();
    factory.p->Release();
    // Same reading as in the single-threaded test: only the module's reference, this one and the
    // probe, so no increment or decrement was lost in the race.
    EXPECT_EQ(held, 3u) << "the module's reference, ours and the probe: none lost or left over";
}

TEST(ComGuard, TurnsEveryExceptionIntoItsResult)
{
    // Results pass through unchanged, S_FALSE included; CComError and ThrowHr carry their own
    // HRESULT, bad_alloc becomes E_OUTOFMEMORY, and any other exception becomes E_UNEXPECTED.
    EXPECT_EQ(fw::ComGuard([] { return S_FALSE; }), S_FALSE);
    EXPECT_EQ(fw::ComGuard([]() -> HRESULT { throw CComError(E_ACCESSDENIED); }), E_ACCESSDENIED);
    EXPECT_EQ(fw::ComGuard([]() -> HRESULT { fw::ThrowHr(E_OUTOFMEMORY); }), E_OUTOFMEMORY);
    EXPECT_EQ(fw::ComGuard([]() -> HRESULT { throw std::bad_alloc(); }), E_OUTOFMEMORY);
    EXPECT_EQ(fw::ComGuard([]() -> HRESULT { throw std::runtime_error("x"); }), E_UNEXPECTED);
    // CheckHr passes success codes back, S_FALSE included, and throws CComError only on failure.
    EXPECT_EQ(fw::CheckHr(S_FALSE), S_FALSE);
    EXPECT_THROW(fw::CheckHr(E_FAIL), CComError);
}

TEST(ComPtr, CountsExactlyOneReferencePerHolder)
{
    Counted object;
    {
        CComPtr<IUnknown> a(&object);
        EXPECT_EQ(object.refs, 1u);
        // Assigning the pointer already held leaves the count at one holder.
        a = &object; // the same pointer again
        EXPECT_EQ(object.refs, 1u);
        CComPtr<IUnknown> b(a);
        EXPECT_EQ(object.refs, 2u);
        // A move hands the reference over without counting and leaves the source empty.
        CComPtr<IUnknown> c(std::move(b));
        EXPECT_EQ(object.refs, 2u);
        EXPECT_EQ(b.p, nullptr);
        c = nullptr;
        EXPECT_EQ(object.refs, 1u);
        // Taking the address releases the held object first, so the slot can be filled as an out
        // parameter without leaking.
        IUnknown** slot = &a; // an out parameter slot: what was held goes first
        EXPECT_EQ(object.refs, 0u);
        EXPECT_EQ(*slot, nullptr);
        // Attach adds no reference, so the count goes from 0 to 1 only through the explicit
        // AddRef, matching the one holder.
        a.Attach(&object); // takes over a reference without adding one
        object.AddRef();
        EXPECT_EQ(object.refs, 1u);
        IUnknown* copy = nullptr;
        // CopyTo hands out a reference of its own: 2 until copy is released.
        EXPECT_EQ(a.CopyTo(&copy), S_OK);
        EXPECT_EQ(object.refs, 2u);
        copy->Release();
        EXPECT_EQ(a.CopyTo(nullptr), E_POINTER);
        // Detach gives the pointer up without releasing, so the count stays 1 until the explicit
        // Release below.
        EXPECT_EQ(a.Detach(), &object);
        EXPECT_EQ(object.refs, 1u);
        object.Release();
    }
    EXPECT_EQ(object.refs, 0u);
}

// An object whose last release looks at the pointer that held it.
class Watching : public IUnknown {
public:
    STDMETHOD(QueryInterface)(REFIID, void** out) override
    {
        if (out) *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHOD_(ULONG, AddRef)() override { return ++refs; }
    // At the last release this records what the holder then points to, which shows the order of
    // steps inside Attach.
    STDMETHOD_(ULONG, Release)() override
    {
        if (--refs == 0 && holder) seenInHolder = holder->p;
        return refs;
    }
    ULONG refs = 0;
    CComPtr<IUnknown>* holder = nullptr;
    IUnknown* seenInHolder = nullptr;
};

// The new pointer must be stored before the old object is released: if the release came first, old
// would see itself still held.
TEST(ComPtr, AttachHoldsTheNewPointerBeforeTheOldOneGoes)
{
    Watching old;
    Counted fresh;
    CComPtr<IUnknown> holder;
    old.AddRef();
    // old holds exactly one reference, the one Attach takes over.
    holder.Attach(&old);
    old.holder = std::addressof(holder);
    fresh.AddRef();
    holder.Attach(&fresh);
    EXPECT_EQ(old.refs, 0u);
    EXPECT_EQ(old.seenInHolder, &fresh) << "the old object's release never sees itself still held";
    EXPECT_EQ(fresh.refs, 1u);
    holder.Release();
    EXPECT_EQ(fresh.refs, 0u);
}

TEST(ComPtr, QIPtrHoldsOnlyWhatTheObjectAnswers)
{
    Counted object;
    {
        // The object does not answer IPersist, so the pointer holds nothing and no reference was
        // added.
        CComQIPtr<IPersist> none(static_cast<IUnknown*>(&object));
        EXPECT_FALSE(none);
        EXPECT_EQ(object.refs, 0u);
        CComQIPtr<IUnknown> unknown(&object);
        EXPECT_EQ(object.refs, 1u);
        CComPtr<IUnknown> other(&object);
        // IsEqualObject compares the two identities, and a null pointer never equals a live
        // object; refs must still be back to 0 once both holders leave scope.
        EXPECT_TRUE(other.IsEqualObject(unknown));
        EXPECT_FALSE(other.IsEqualObject(nullptr));
    }
    EXPECT_EQ(object.refs, 0u);
}

TEST(ComBSTR, NullAndEmptyStayApart)
{
    CComBSTR null;
    // Built from a null pointer the string stays null instead of becoming an empty allocation.
    CComBSTR fromNull(static_cast<const wchar_t*>(nullptr));
    CComBSTR empty(L"");
    EXPECT_EQ(null.m_str, nullptr);
    EXPECT_EQ(fromNull.m_str, nullptr);
    ASSERT_NE(empty.m_str, nullptr);
    EXPECT_EQ(empty.Length(), 0u);
    EXPECT_EQ(null.Copy(), nullptr);
    BSTR out = reinterpret_cast<BSTR>(1);
    // Copying a null string succeeds and writes null over the preset value.
    EXPECT_EQ(null.CopyTo(&out), S_OK);
    EXPECT_EQ(out, nullptr);
    // A null destination is refused with E_POINTER.
    EXPECT_EQ(null.CopyTo(static_cast<BSTR*>(nullptr)), E_POINTER);
    EXPECT_TRUE(null == nullptr);
    EXPECT_FALSE(empty == nullptr);
    EXPECT_TRUE(empty == L"");
}

TEST(ComBSTR, CopiesKeepEveryCharacter)
{
    const wchar_t text[] = {L'a', L'\0', L'b'};
    // With an explicit length the embedded null is kept, and the copy allocates its own three
    // characters.
    CComBSTR original(3, text);
    CComBSTR copy(original);
    ASSERT_EQ(copy.Length(), 3u);
    EXPECT_EQ(std::wmemcmp(copy.m_str, text, 3), 0);
    EXPECT_NE(copy.m_str, original.m_str);

    struct Case {
        const wchar_t* start;
        const wchar_t* append;
        const wchar_t* expected;
    } cases[] = {
        {nullptr, L"x", L"x"}, {L"ab", L"cd", L"abcd"}, {L"ab", nullptr, L"ab"}, {nullptr, L"", L""},
    };
    // Null plus text gives the text, appending null changes nothing, and the last case checks null
    // plus empty against L"".
    for (const Case& c : cases) {
        CComBSTR s(c.start);
        s += c.append;
        EXPECT_TRUE(s == c.expected) << (c.start ? c.start : L"(null)") << " + " << (c.append ? c.append : L"(null)");
    }
    CComBSTR self(L"ab");
    // The appended text lives in the buffer being replaced, so it must be read before the old
    // string is freed; "ab" becomes "abab".
    self.Append(self.m_str, self.Length()); // appending itself must not read freed memory
    EXPECT_TRUE(self == L"abab");
}

TEST(ComBSTR, ComparesTextsNeverPointers)
{
    // Comparisons must also work through a derived type and must compare text, not BSTR pointers.
    struct Derived : CComBSTR {
        explicit Derived(const wchar_t* text) : CComBSTR(text) {}
    };
    Derived a(L"same"), b(L"same"), c(L"other");
    CComBSTR null;
    BSTR raw = b.m_str;
    EXPECT_TRUE(a == b) << "two copies of one text";
    EXPECT_FALSE(a != b);
    EXPECT_TRUE(a != c);
    EXPECT_TRUE(a == raw);
    EXPECT_TRUE(raw == a);
    EXPECT_TRUE(a == L"same");
    EXPECT_TRUE(a != L"sam");
    EXPECT_TRUE(null == nullptr);
    EXPECT_TRUE(a != nullptr);
    EXPECT_TRUE(null != a);
    EXPECT_TRUE(null == CComBSTR());
    // An empty string is allocated, so it never equals a null one.
    EXPECT_FALSE(CComBSTR(L"") == null) << "empty is not null";
}

TEST(ComBSTR, OutSlotFreesTheOldString)
{
    CComBSTR s(L"old");
    // Taking the address frees "old" and leaves a null slot; the string written into the slot is
    // then owned by s.
    BSTR* slot = &s;
    EXPECT_EQ(*slot, nullptr);
    *slot = SysAllocString(L"new");
    EXPECT_TRUE(s == L"new");
    // Built from a GUID the text is its braced form.
    CComBSTR guid(CLSID_Probe);
    EXPECT_TRUE(guid == L"{6F1D2C40-1B7A-4C55-9E0B-3A1F0C7D5E11}");
    CComBSTR missing(L"x");
    // A resource id not in the module fails, and the earlier "x" is dropped rather than kept.
    EXPECT_FALSE(missing.LoadString(GetModuleHandleW(nullptr), 65000));
    EXPECT_EQ(missing.m_str, nullptr);
}

TEST(ComVariant, OwnsAndCopiesItsContent)
{
    CComVariant text(L"abc");
    ASSERT_EQ(text.vt, VT_BSTR);
    // A copy owns its own BSTR with the same text, so the two compare equal.
    CComVariant copy(text);
    EXPECT_NE(copy.bstrVal, text.bstrVal);
    EXPECT_TRUE(copy == text);
    // The moved-from variant is left VT_EMPTY.
    CComVariant moved(std::move(copy));
    EXPECT_EQ(copy.vt, VT_EMPTY);
    EXPECT_TRUE(moved == text);

    struct Case {
        CComVariant a;
        CComVariant b;
        bool equal;
    } cases[] = {
        {CComVariant(5L), CComVariant(5L), true},
        {CComVariant(5L), CComVariant(6L), false},
        {CComVariant(L"a"), CComVariant(L"A"), false},
        {CComVariant(true), CComVariant(true), true},
        {CComVariant(5L), CComVariant(5.0), false}, // different types
        {CComVariant(), CComVariant(), true},
    };
    // Comparison needs the same type and the same value: text compares with case, and 5L against
    // 5.0 differs by type.
    for (const Case& c : cases) EXPECT_EQ(c.a == c.b, c.equal);

    CComVariant number(L"42");
    // Conversion happens in place: text "42" becomes VT_I4 with 42.
    EXPECT_EQ(number.ChangeType(VT_I4), S_OK);
    EXPECT_EQ(number.vt, VT_I4);
    EXPECT_EQ(number.lVal, 42);
    // Text that is not a number cannot become VT_I4.
    EXPECT_NE(CComVariant(L"x").ChangeType(VT_I4), S_OK);

    VARIANT out;
    // Initialised so out holds nothing that needs freeing before Detach fills it.
    VariantInit(&out);
    // Detach moves the content out, leaving text VT_EMPTY, so the BSTR is owned by out alone.
    EXPECT_EQ(text.Detach(&out), S_OK);
    EXPECT_EQ(text.vt, VT_EMPTY);
    EXPECT_EQ(out.vt, VT_BSTR);
    CComVariant back;
    // Attach takes over out's content and empties out, so back now owns the BSTR.
    EXPECT_EQ(back.Attach(&out), S_OK);
    EXPECT_EQ(out.vt, VT_EMPTY);
    EXPECT_TRUE(back == CComVariant(L"abc"));

    Counted object;
    {
        // Holding an interface adds a reference, and each copy adds one more; both go when the
        // variants leave scope.
        CComVariant holder(static_cast<IUnknown*>(&object));
        EXPECT_EQ(object.refs, 1u);
        CComVariant second(holder);
        EXPECT_EQ(object.refs, 2u);
    }
    EXPECT_EQ(object.refs, 0u);
}

// Pointers other than strings and interfaces, and shorts (VARIANT_BOOL among them), do not silently become
// some other type.
static_assert(!std::is_constructible_v<CComVariant, const char*>);
static_assert(!std::is_constructible_v<CComVariant, char*>);
static_assert(!std::is_constructible_v<CComVariant, void*>);
static_assert(!std::is_constructible_v<CComVariant, const int*>);
static_assert(!std::is_constructible_v<CComVariant, VARIANT_BOOL>);
static_assert(!std::is_assignable_v<CComVariant&, const char*>);
static_assert(!std::is_assignable_v<CComVariant&, VARIANT_BOOL>);
// An interface pointer is accepted, as it converts to IUnknown*.
static_assert(std::is_constructible_v<CComVariant, IPersistFile*>);
// A writable wide string is still taken as text.
static_assert(std::is_constructible_v<CComVariant, wchar_t*>);

TEST(ComVariant, KeepsTheTypeItWasGiven)
{
    CComVariant flag(true);
    EXPECT_EQ(flag.vt, VT_BOOL);
    EXPECT_EQ(flag.boolVal, VARIANT_TRUE);
    // Assigning a long changes the type to VT_I4, and assigning a bool changes it back.
    flag = 7L;
    EXPECT_EQ(flag.vt, VT_I4);
    flag = false;
    EXPECT_EQ(flag.vt, VT_BOOL);
    EXPECT_EQ(flag.boolVal, VARIANT_FALSE);
    wchar_t buffer[] = L"text";
    // The array becomes a wide string pointer and is stored as a BSTR.
    CComVariant text(buffer);
    EXPECT_EQ(text.vt, VT_BSTR);
    Counted object;
    {
        CComVariant unknown(static_cast<IUnknown*>(&object));
        EXPECT_EQ(unknown.vt, VT_UNKNOWN);
    }
    EXPECT_EQ(object.refs, 0u);
}

// The registrar against a private HKEY_CLASSES_ROOT.
class Registrar : public ::testing::Test {
protected:
    // replacements map each %NAME% in the script to its text.
    HRESULT Run(const std::wstring& script, bool doRegister,
                const std::vector<fw::RegistrarReplacement>& replacements = {})
    {
        return fw::RunRegistrarScript(script, doRegister, replacements);
    }
    // Lives as long as the fixture, so each test's keys go to the private classes root only.
    ScratchClassesRoot m_root;
};

// Grammar used below: "= s" sets a key's default string, "val" names a value, d takes hex in
// quotes or a bare decimal, '' inside quotes is one quote, %% is one percent, and %MODULE% is
// replaced.
const wchar_t kSample[] = LR"(HKCR
{
    Probe.Thing.1 = s 'Thing Class'
    {
        CLSID = s '{6F1D2C40-1B7A-4C55-9E0B-3A1F0C7D5E11}'
    }
    NoRemove ProbeShared
    {
        ForceRemove {6F1D2C40-1B7A-4C55-9E0B-3A1F0C7D5E11} = s 'Thing Class'
        {
            InprocServer32 = s '%MODULE%'
            {
                val ThreadingModel = s 'Apartment'
                val Number = d '0x10'
                val Decimal = d 42
            }
            'Key With Spaces' = s 'it''s %%100'
        }
        val Marker = s 'listed'
    }
})";

TEST_F(Registrar, RegistersKeysAndValues)
{
    // The replacement holds a quote, which must land as written, never parsed as script.
    ASSERT_EQ(Run(kSample, true, {{L"MODULE", L"C:\\O'Brien dir\\thing.dll"}}), S_OK);
    const std::wstring thing = L"ProbeShared\\{6F1D2C40-1B7A-4C55-9E0B-3A1F0C7D5E11}";
    EXPECT_EQ(ReadString(L"Probe.Thing.1"), L"Thing Class");
    EXPECT_EQ(ReadString(L"Probe.Thing.1\\CLSID"), L"{6F1D2C40-1B7A-4C55-9E0B-3A1F0C7D5E11}");
    EXPECT_EQ(ReadString(thing + L"\\InprocServer32"), L"C:\\O'Brien dir\\thing.dll");
    EXPECT_EQ(ReadString(thing + L"\\InprocServer32", L"ThreadingModel"), L"Apartment");
    // d '0x10' is read as hex: 16.
    EXPECT_EQ(ReadDword(thing + L"\\InprocServer32", L"Number"), 16u);
    EXPECT_EQ(ReadDword(thing + L"\\InprocServer32", L"Decimal"), 42u);
    // 'it''s %%100' comes out as it's %100.
    EXPECT_EQ(ReadString(thing + L"\\Key With Spaces"), L"it's %100");
    EXPECT_EQ(ReadString(L"ProbeShared", L"Marker"), L"listed");
}

TEST_F(Registrar, ForceRemoveStartsTheKeyAfresh)
{
    ASSERT_EQ(Run(kSample, true, {{L"MODULE", L"a.dll"}}), S_OK);
    const std::wstring stale = L"ProbeShared\\{6F1D2C40-1B7A-4C55-9E0B-3A1F0C7D5E11}\\Stale";
    HKEY key = nullptr;
    // A subkey the script does not list is added between the two runs.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, stale.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    ASSERT_EQ(Run(kSample, true, {{L"MODULE", L"a.dll"}}), S_OK);
    // ForceRemove deleted the key with everything under it before writing it again.
    EXPECT_FALSE(KeyExists(stale));
}

TEST_F(Registrar, UnregisteringKeepsNoRemoveKeysAndWhatIsNotListed)
{
    ASSERT_EQ(Run(kSample, true, {{L"MODULE", L"a.dll"}}), S_OK);
    HKEY key = nullptr;
    // ProbeShared gets a subkey the script never lists.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, L"ProbeShared\\Other", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);

    // Unregistering removes listed keys and values, but keeps the NoRemove key itself and anything
    // under it the script does not list.
    ASSERT_EQ(Run(kSample, false, {{L"MODULE", L"a.dll"}}), S_OK);
    EXPECT_FALSE(KeyExists(L"Probe.Thing.1"));
    EXPECT_FALSE(KeyExists(L"ProbeShared\\{6F1D2C40-1B7A-4C55-9E0B-3A1F0C7D5E11}"));
    EXPECT_TRUE(KeyExists(L"ProbeShared"));
    EXPECT_TRUE(KeyExists(L"ProbeShared\\Other"));
    EXPECT_FALSE(ValueExists(L"ProbeShared", L"Marker"));
    // Nothing left to remove: unregistering again still succeeds.
    EXPECT_EQ(Run(kSample, false, {{L"MODULE", L"a.dll"}}), S_OK);
}

TEST_F(Registrar, KeyHoldingANoRemoveKeyGoesOnlyWhenEmpty)
{
    // Kept is NoRemove, so it stays while Inner below it and Plain beside it go.
    const wchar_t script[] = L"HKCR { ProbeOuter { NoRemove Kept { Inner } Plain } }";
    ASSERT_EQ(Run(script, true), S_OK);
    ASSERT_EQ(Run(script, false), S_OK);
    EXPECT_TRUE(KeyExists(L"ProbeOuter\\Kept"));
    EXPECT_FALSE(KeyExists(L"ProbeOuter\\Kept\\Inner"));
    EXPECT_FALSE(KeyExists(L"ProbeOuter\\Plain"));
}

TEST_F(Registrar, DeleteRemovesAKeyWhenRegistering)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, L"ProbeDel\\Old\\Deep", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    // Delete removes Old, Deep subkey included, even while registering; New is created as usual.
    ASSERT_EQ(Run(L"HKEY_CLASSES_ROOT { ProbeDel { Delete Old New } }", true), S_OK);
    EXPECT_FALSE(KeyExists(L"ProbeDel\\Old"));
    EXPECT_TRUE(KeyExists(L"ProbeDel\\New"));
}

TEST_F(Registrar, MalformedScriptsChangeNothing)
{
    const wchar_t* scripts[] = {
        L"HKLM { ProbeBad }",                          // a root other than the classes root
        L"HKCR { ProbeBad = s 'unterminated }",        // quote never closed
        L"HKCR { ProbeBad { Inner }",                  // block never closed
        L"HKCR { ProbeBad = s '%NOSUCH%' }",           // unknown replacement
        L"HKCR { ProbeBad = s '%MODULE' }",            // replacement never closed
        L"HKCR { ProbeBad { val V = d '12x' } }",      // not a number
        L"HKCR { ProbeBad { val V = d '4294967296' } }", // does not fit a DWORD
        L"HKCR { ProbeBad { val V } }",                // named value without a value
        L"HKCR { ProbeBad = q 'x' }",                  // unknown value type
        L"HKCR { ProbeBad { val V = s 'x' { Sub } } }", // a value cannot hold keys
        L"HKCR { NoRemove }",                          // keyword without a name
        L"HKCR ProbeBad",                              // no block
    };
    for (const wchar_t* script : scripts) {
        // Every one is refused with kRegistrarBadScript and writes nothing, even where the fault
        // comes after ProbeBad's name, so the whole script must parse before any key is written.
        EXPECT_EQ(Run(script, true, {{L"MODULE", L"a.dll"}}), fw::kRegistrarBadScript) << script;
        EXPECT_FALSE(KeyExists(L"ProbeBad")) << script;
    }
}

TEST_F(Registrar, ARegistrationThatFailsHalfWayTakesBackWhatItWrote)
{
    // A volatile key cannot hold a lasting one: the script's second key fails there.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, L"ProbeVolatile", 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    // ProbeFirst and its Inner are written, then Lasting fails under the volatile key, and
    // ProbeLast is never reached.
    const wchar_t script[] = L"HKCR { ProbeFirst = s 'one' { Inner } NoRemove ProbeVolatile { Lasting } ProbeLast }";
    EXPECT_TRUE(FAILED(Run(script, true)));
    EXPECT_FALSE(KeyExists(L"ProbeFirst")) << "written before the failure, taken back";
    EXPECT_FALSE(KeyExists(L"ProbeVolatile\\Lasting"));
    EXPECT_TRUE(KeyExists(L"ProbeVolatile")) << "a key the script keeps stays";
    EXPECT_FALSE(KeyExists(L"ProbeLast")) << "nothing after the failure is written";
    // The volatile key is created outside the script, so the test removes it itself.
    RegDeleteTreeW(HKEY_CLASSES_ROOT, L"ProbeVolatile");
}

TEST_F(Registrar, ReplacedTextNeverChangesTheStructure)
{
    // A replacement that looks like script text stays one value.
    ASSERT_EQ(Run(L"HKCR { ProbeRep = s '%X%' }", true, {{L"X", L"' } Evil { '"}}), S_OK);
    EXPECT_EQ(ReadString(L"ProbeRep"), L"' } Evil { '");
    EXPECT_FALSE(KeyExists(L"Evil"));
}

// The application object: the entry's order of calls, and the library's unload answer.
class ProbeApp : public CWinApp {
public:
    BOOL InitInstance() override
    {
        // Counts calls so tests can check that the entry runs InitInstance exactly once per
        // attach.
        ++inits;
        return initResult;
    }
    int ExitInstance() override
    {
        ++exits;
        return 0;
    }
    int inits = 0;
    int exits = 0;
    BOOL initResult = TRUE;
};

TEST(WinApp, EntryRunsInitAndExitOnce)
{
    ProbeApp app;
    // Constructing the application object makes it the one AfxGetApp returns.
    ASSERT_EQ(AfxGetApp(), &app);
    HINSTANCE self = GetModuleHandleW(nullptr);
    // Attach stores the instance handle on the application and runs InitInstance once.
    EXPECT_TRUE(AfxWinDllMain(self, DLL_PROCESS_ATTACH, nullptr));
    EXPECT_EQ(app.inits, 1);
    EXPECT_EQ(app.m_hInstance, self);
    EXPECT_TRUE(AfxWinDllMain(self, DLL_PROCESS_DETACH, nullptr)); // FreeLibrary: tear down
    EXPECT_EQ(app.exits, 1);
    EXPECT_TRUE(AfxWinDllMain(self, DLL_PROCESS_DETACH, reinterpret_cast<LPVOID>(1))); // process exit: leave it
    EXPECT_EQ(app.exits, 1);
    app.initResult = FALSE;
    // InitInstance returning FALSE makes the attach return FALSE.
    EXPECT_FALSE(AfxWinDllMain(self, DLL_PROCESS_ATTACH, nullptr)) << "a failed InitInstance refuses the load";
}

TEST(WinApp, UnloadWaitsForFrameworkLocks)
{
    EXPECT_EQ(AfxDllCanUnloadNow(), S_OK);
    // While the application is locked the library refuses to unload.
    AfxOleLockApp();
    EXPECT_EQ(AfxDllCanUnloadNow(), S_FALSE);
    AfxOleUnlockApp();
    EXPECT_EQ(AfxDllCanUnloadNow(), S_OK);
}

TEST(WinApp, ControlHostingLoadsOnlyWhenAskedAndUsed)
{
    // The structure's size must be set before GetClassInfoExW can fill it.
    WNDCLASSEXW info{sizeof(info)};
    // Until enabled, initialisation fails and atl.dll is not loaded.
    EXPECT_FALSE(AfxInitControlContainer()) << "not enabled yet";
    EXPECT_EQ(GetModuleHandleW(L"atl.dll"), nullptr);
    AfxEnableControlContainer();
    EXPECT_EQ(GetModuleHandleW(L"atl.dll"), nullptr) << "enabling alone loads nothing";
    EXPECT_TRUE(AfxInitControlContainer());
    // Once initialised, the host class is registered either for any module or under atl.dll's
    // handle; either passes.
    EXPECT_TRUE(GetClassInfoExW(nullptr, L"AtlAxWin", &info) || GetClassInfoExW(GetModuleHandleW(L"atl.dll"),
                                                                               L"AtlAxWin", &info));
}

} // namespace
