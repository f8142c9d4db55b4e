#pragma once
// COM objects from a plain C++ class: the reference-counting root, the interface map, the final object
// kinds (plain, aggregated, cached), the creators and the class factory.
//
//   class CThing : public CComObjectRootEx<CComSingleThreadModel>,
//                  public CComCoClass<CThing, &CLSID_Thing>,
//                  public IThing, public IOther {
//       BEGIN_COM_MAP(CThing)
//           COM_INTERFACE_ENTRY(IThing)      // the first entry also answers IUnknown
//           COM_INTERFACE_ENTRY(IOther)      // a second sub-object
//       END_COM_MAP()
//   };
//
// Every live object (plain or aggregated) holds one lock on the module, so the library is not unloaded
// under it.
#include <windows.h>
#include <objbase.h>
#include <new>
#include "com/ComError.h"

namespace fw {

// One interface of a class: its IID and where its method table sits inside the object.
struct InterfaceEntry {
    const IID* piid;
    DWORD_PTR offset;
};

// The module's lock count (CComModule); no-ops while no module exists.
void ModuleLock() noexcept;
void ModuleUnlock() noexcept;

HRESULT InternalQueryInterface(void* object, const InterfaceEntry* entries, REFIID iid, void** out) noexcept;

// Byte offset of base class Base inside Derived (the same trick as offsetof, for base sub-objects).
template <class Base, class Derived>
DWORD_PTR OffsetOfClass() noexcept
{
    return reinterpret_cast<DWORD_PTR>(static_cast<Base*>(reinterpret_cast<Derived*>(8))) - 8;
}

// Offset of interface I reached through the base Via (for an interface that more than one base derives from).
template <class I, class Via, class Derived>
DWORD_PTR OffsetOfClassVia() noexcept
{
    return reinterpret_cast<DWORD_PTR>(static_cast<I*>(static_cast<Via*>(reinterpret_cast<Derived*>(8)))) - 8;
}

} // namespace fw

// Objects live on one apartment thread: plain increments.
class CComSingleThreadModel {
public:
    static ULONG Increment(LONG* value) noexcept { return static_cast<ULONG>(++*value); }
    static ULONG Decrement(LONG* value) noexcept { return static_cast<ULONG>(--*value); }
};

// Objects reached from any apartment (the module's cached class factories): interlocked counts.
class CComMultiThreadModel {
public:
    static ULONG Increment(LONG* value) noexcept { return static_cast<ULONG>(InterlockedIncrement(value)); }
    static ULONG Decrement(LONG* value) noexcept { return static_cast<ULONG>(InterlockedDecrement(value)); }
};

class CComObjectRootBase {
public:
    HRESULT FinalConstruct() { return S_OK; }
    void FinalRelease() {}
    // Creators hand every new object their creation argument; the class factory keeps its creator here.
    void SetVoid(void*) noexcept {}

    ULONG OuterAddRef() noexcept { return m_pOuterUnknown->AddRef(); }
    ULONG OuterRelease() noexcept { return m_pOuterUnknown->Release(); }
    HRESULT OuterQueryInterface(REFIID iid, void** out) noexcept { return m_pOuterUnknown->QueryInterface(iid, out); }

    // Keeps an object alive while FinalConstruct hands out and releases references to itself.
    void InternalFinalConstructAddRef() noexcept { ++m_dwRef; }
    void InternalFinalConstructRelease() noexcept { --m_dwRef; }

    LONG m_dwRef = 0;
    IUnknown* m_pOuterUnknown = nullptr; // the controlling object of an aggregated instance
};

template <class ThreadModel>
class CComObjectRootEx : public CComObjectRootBase {
public:
    using _ThreadModel = ThreadModel;
    ULONG InternalAddRef() noexcept { return ThreadModel::Increment(&m_dwRef); }
    ULONG InternalRelease() noexcept { return ThreadModel::Decrement(&m_dwRef); }
};

// The interface map. END_COM_MAP leaves IUnknown's three methods abstract; the final object kind below
// (CComObject, CComAggObject, ...) supplies them.
#define BEGIN_COM_MAP(Class)                                                                                 \
public:                                                                                                      \
    using _ComMapClass = Class;                                                                              \
    static const ::fw::InterfaceEntry* _GetEntries() noexcept                                                \
    {                                                                                                        \
        static const ::fw::InterfaceEntry entries[] = {
#define COM_INTERFACE_ENTRY(I) {&__uuidof(I), ::fw::OffsetOfClass<I, _ComMapClass>()},
#define COM_INTERFACE_ENTRY_IID(iid, I) {&(iid), ::fw::OffsetOfClass<I, _ComMapClass>()},
// Interface I answered by the sub-object of base Via (I is a base of Via).
#define COM_INTERFACE_ENTRY2(I, Via) {&__uuidof(I), ::fw::OffsetOfClassVia<I, Via, _ComMapClass>()},
#define COM_INTERFACE_ENTRY2_IID(iid, I, Via) {&(iid), ::fw::OffsetOfClassVia<I, Via, _ComMapClass>()},
#define END_COM_MAP()                                                                                        \
            {nullptr, 0}};                                                                                   \
        return entries;                                                                                      \
    }                                                                                                        \
    IUnknown* GetUnknown() noexcept                                                                          \
    {                                                                                                        \
        return reinterpret_cast<IUnknown*>(reinterpret_cast<char*>(this) + _GetEntries()[0].offset);         \
    }                                                                                                        \
    HRESULT _InternalQueryInterface(REFIID iid, void** out) noexcept                                         \
    {                                                                                                        \
        return ::fw::InternalQueryInterface(this, _GetEntries(), iid, out);                                  \
    }                                                                                                        \
    STDMETHOD_(ULONG, AddRef)() = 0;                                                                         \
    STDMETHOD_(ULONG, Release)() = 0;                                                                        \
    STDMETHOD(QueryInterface)(REFIID, void**) = 0;

// A plain object: its own count, created without an outer object.
template <class Base>
class CComObject : public Base {
public:
    explicit CComObject(void* = nullptr) { ::fw::ModuleLock(); }
    virtual ~CComObject()
    {
        this->m_dwRef = -(LONG_MAX / 2); // a reference taken during FinalRelease cannot delete twice
        this->FinalRelease();
        ::fw::ModuleUnlock();
    }
    STDMETHOD_(ULONG, AddRef)() override { return this->InternalAddRef(); }
    STDMETHOD_(ULONG, Release)() override
    {
        ULONG count = this->InternalRelease();
        if (count == 0) delete this;
        return count;
    }
    STDMETHOD(QueryInterface)(REFIID iid, void** out) override { return this->_InternalQueryInterface(iid, out); }

    // A new object with count 0 (FinalConstruct run); the caller takes the first reference.
    static HRESULT CreateInstance(CComObject<Base>** out) noexcept
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        CComObject<Base>* object = nullptr;
        HRESULT hr = ::fw::ComGuard([&] {
            object = new CComObject<Base>();
            return S_OK;
        });
        if (FAILED(hr)) return hr;
        object->InternalFinalConstructAddRef();
        hr = ::fw::ComGuard([&] { return object->FinalConstruct(); });
        object->InternalFinalConstructRelease();
        if (FAILED(hr)) {
            delete object;
            return hr;
        }
        *out = object;
        return S_OK;
    }
};

// A class factory or other object cached by the module: the module's own reference does not lock the
// module, every further reference does.
template <class Base>
class CComObjectCached : public Base {
public:
    explicit CComObjectCached(void* = nullptr) {}
    virtual ~CComObjectCached()
    {
        this->m_dwRef = -(LONG_MAX / 2);
        this->FinalRelease();
    }
    STDMETHOD_(ULONG, AddRef)() override
    {
        ULONG count = this->InternalAddRef();
        if (count == 2) ::fw::ModuleLock();
        return count;
    }
    STDMETHOD_(ULONG, Release)() override
    {
        ULONG count = this->InternalRelease();
        if (count == 0)
            delete this;
        else if (count == 1)
            ::fw::ModuleUnlock();
        return count;
    }
    STDMETHOD(QueryInterface)(REFIID iid, void** out) override { return this->_InternalQueryInterface(iid, out); }
};

// The inner part of an aggregated object: its interfaces count and query through the outer object.
template <class Base>
class CComContainedObject : public Base {
public:
    explicit CComContainedObject(void* outer) { this->m_pOuterUnknown = static_cast<IUnknown*>(outer); }
    STDMETHOD_(ULONG, AddRef)() override { return this->OuterAddRef(); }
    STDMETHOD_(ULONG, Release)() override { return this->OuterRelease(); }
    STDMETHOD(QueryInterface)(REFIID iid, void** out) override { return this->OuterQueryInterface(iid, out); }
};

// An aggregated object. Its own IUnknown (the one the outer object holds) counts and queries without
// delegation; every other interface it hands out belongs to the contained part and delegates.
template <class Contained>
class CComAggObject : public IUnknown, public CComObjectRootEx<CComSingleThreadModel> {
public:
    explicit CComAggObject(void* outer) : m_contained(outer) { ::fw::ModuleLock(); }
    virtual ~CComAggObject()
    {
        m_dwRef = -(LONG_MAX / 2);
        FinalRelease();
        ::fw::ModuleUnlock();
    }
    HRESULT FinalConstruct() { return m_contained.FinalConstruct(); }
    void FinalRelease() { m_contained.FinalRelease(); }

    STDMETHOD_(ULONG, AddRef)() override { return InternalAddRef(); }
    STDMETHOD_(ULONG, Release)() override
    {
        ULONG count = InternalRelease();
        if (count == 0) delete this;
        return count;
    }
    STDMETHOD(QueryInterface)(REFIID iid, void** out) override
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (IsEqualIID(iid, IID_IUnknown)) {
            *out = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        return m_contained._InternalQueryInterface(iid, out);
    }

    CComContainedObject<Contained> m_contained;
};

namespace fw {

using CreatorFunc = HRESULT(WINAPI*)(void* pv, REFIID iid, void** out);

// Creates T(pv), runs FinalConstruct and asks the new object for iid; the object goes again on failure.
template <class T>
class CComCreator {
public:
    static HRESULT WINAPI CreateInstance(void* pv, REFIID iid, void** out) noexcept
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        T* object = nullptr;
        HRESULT hr = ComGuard([&] {
            object = new T(pv);
            return S_OK;
        });
        if (FAILED(hr)) return hr;
        object->SetVoid(pv);
        object->InternalFinalConstructAddRef();
        hr = ComGuard([&] { return object->FinalConstruct(); });
        object->InternalFinalConstructRelease();
        if (SUCCEEDED(hr)) hr = object->QueryInterface(iid, out);
        if (FAILED(hr)) delete object;
        return hr;
    }
};

// Plain creation without an outer object, aggregated creation with one.
template <class Plain, class Aggregated>
class CComCreator2 {
public:
    static HRESULT WINAPI CreateInstance(void* outer, REFIID iid, void** out) noexcept
    {
        return outer ? Aggregated::CreateInstance(outer, iid, out) : Plain::CreateInstance(nullptr, iid, out);
    }
};

} // namespace fw

// Cached by the module and handed to every apartment that asks: its counts are interlocked.
class CComClassFactory : public IClassFactory, public CComObjectRootEx<CComMultiThreadModel> {
public:
    BEGIN_COM_MAP(CComClassFactory)
        COM_INTERFACE_ENTRY(IClassFactory)
    END_COM_MAP()

    void SetVoid(void* creator) noexcept { m_creator = reinterpret_cast<fw::CreatorFunc>(creator); }

    STDMETHOD(CreateInstance)(IUnknown* outer, REFIID iid, void** out) override
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        // An outer object must ask for the inner object's own IUnknown, or it could never control it.
        if (outer && !IsEqualIID(iid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
        if (!m_creator) return E_UNEXPECTED;
        return m_creator(outer, iid, out);
    }
    STDMETHOD(LockServer)(BOOL lock) override
    {
        if (lock)
            ::fw::ModuleLock();
        else
            ::fw::ModuleUnlock();
        return S_OK;
    }

private:
    fw::CreatorFunc m_creator = nullptr;
};

// The co-class base: class identifier, class factory and the creator used by the object map. Every class
// can be created plain or aggregated.
template <class T, const CLSID* pclsid>
class CComCoClass {
public:
    using _ClassFactoryCreatorClass = fw::CComCreator<CComObjectCached<CComClassFactory>>;
    using _CreatorClass = fw::CComCreator2<fw::CComCreator<CComObject<T>>, fw::CComCreator<CComAggObject<T>>>;
    static const CLSID& WINAPI GetObjectCLSID() noexcept { return *pclsid; }
};
