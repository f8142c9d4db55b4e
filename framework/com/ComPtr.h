/*
 * CComPtr keeps exactly one counted reference in its public member p. Constructors and copies add
 * a reference, the destructor and Release drop it, and moves hand it over without touching the
 * count. CComQIPtr adds construction and assignment from an IUnknown: it queries for the wanted
 * IID and keeps the reference that the query returned. For IUnknown itself it only holds the
 * pointer.
 */
#pragma once
// Counted interface pointers. CComPtr owns one reference; CComQIPtr fills itself by QueryInterface.
#include <windows.h>
#include <objbase.h>
#include <memory>
#include <utility>

template <class T>
class CComPtr {
public:
    CComPtr() noexcept = default;
    CComPtr(T* p) noexcept : p(p) { if (p) p->AddRef(); }
    CComPtr(const CComPtr& other) noexcept : CComPtr(other.p) {}
    CComPtr(CComPtr&& other) noexcept : p(other.p) { other.p = nullptr; }
    ~CComPtr() { Release(); }

    // The new pointer gets its AddRef before the old one is released, so if the old object's
    // release frees whatever owns other, other is still alive. Assigning the pointer already held
    // does nothing.
    CComPtr& operator=(T* other) noexcept
    {
        if (p != other) {
            if (other) other->AddRef();
            T* old = p;
            p = other;
            if (old) old->Release();
        }
        return *this;
    }
    CComPtr& operator=(const CComPtr& other) noexcept { return *this = other.p; }
    // The self-move check matters: without it Release would drop the reference and then p would be
    // set to the now-null other.p.
    CComPtr& operator=(CComPtr&& other) noexcept
    {
        if (this != std::addressof(other)) {
            Release();
            p = other.p;
            other.p = nullptr;
        }
        return *this;
    }

    // Converts to the raw pointer with no change to the count, so the CComPtr still owns its
    // reference.
    operator T*() const noexcept { return p; }
    T& operator*() const noexcept { return *p; }
    T* operator->() const noexcept { return p; }
    // For out parameters: whatever was held is released first, so the callee's reference is not leaked.
    T** operator&() noexcept
    {
        Release();
        return &p;
    }
    bool operator!() const noexcept { return p == nullptr; }

    // p is cleared before the call, so any code that the release runs and that reaches back into
    // this object finds it empty.
    void Release() noexcept
    {
        T* old = p;
        if (old) {
            p = nullptr;
            old->Release();
        }
    }
    // Takes over the caller's reference. The new pointer is in place before the old one is released, so
    // whatever that release runs never sees a freed object here.
    void Attach(T* other) noexcept
    {
        T* old = p;
        p = other;
        if (old) old->Release();
    }
    // The caller now owns the reference; no Release is called on it.
    T* Detach() noexcept
    {
        T* old = p;
        p = nullptr;
        return old;
    }
    // The out parameter gets its own added reference. An empty pointer copies null and still
    // returns S_OK.
    HRESULT CopyTo(T** out) const noexcept
    {
        if (!out) return E_POINTER;
        *out = p;
        if (p) p->AddRef();
        return S_OK;
    }
    template <class Q>
    HRESULT QueryInterface(Q** out) const noexcept
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        // An empty pointer gives E_POINTER with *out already set to null.
        if (!p) return E_POINTER;
        return p->QueryInterface(__uuidof(Q), reinterpret_cast<void**>(out));
    }
    HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer = nullptr, DWORD context = CLSCTX_ALL) noexcept
    {
        // Whatever was held is dropped first, because the call writes straight into p.
        Release();
        return ::CoCreateInstance(clsid, outer, context, __uuidof(T), reinterpret_cast<void**>(&p));
    }
    HRESULT CoCreateInstance(LPCOLESTR progId, IUnknown* outer = nullptr, DWORD context = CLSCTX_ALL) noexcept
    {
        CLSID clsid;
        HRESULT hr = ::CLSIDFromProgID(progId, &clsid);
        if (FAILED(hr)) return hr;
        return CoCreateInstance(clsid, outer, context);
    }
    // COM identity: both pointers lead to the same object's IUnknown.
    bool IsEqualObject(IUnknown* other) const noexcept
    {
        // Two null pointers count as the same object; a null and a non-null one do not.
        if (!p && !other) return true;
        if (!p || !other) return false;
        IUnknown* a = nullptr;
        IUnknown* b = nullptr;
        p->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a));
        other->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b));
        // If the first query fails, a stays null and the answer is false, even when the second
        // query also failed.
        bool same = a && a == b;
        if (a) a->Release();
        if (b) b->Release();
        return same;
    }

    T* p = nullptr;
};

template <class T, const IID* piid = &__uuidof(T)>
class CComQIPtr : public CComPtr<T> {
public:
    CComQIPtr() noexcept = default;
    CComQIPtr(T* other) noexcept : CComPtr<T>(other) {}
    CComQIPtr(const CComQIPtr& other) noexcept : CComPtr<T>(other.p) {}
    CComQIPtr(IUnknown* unknown) noexcept { Assign(unknown); }
    CComQIPtr& operator=(T* other) noexcept
    {
        CComPtr<T>::operator=(other);
        return *this;
    }
    CComQIPtr& operator=(const CComQIPtr& other) noexcept
    {
        CComPtr<T>::operator=(other.p);
        return *this;
    }
    CComQIPtr& operator=(IUnknown* unknown) noexcept
    {
        Assign(unknown);
        return *this;
    }

private:
    void Assign(IUnknown* unknown) noexcept
    {
        T* found = nullptr;
        // A failed query leaves found null, so the pointer ends up empty. Attach keeps the query's
        // reference and adds none.
        if (unknown) unknown->QueryInterface(*piid, reinterpret_cast<void**>(&found));
        this->Attach(found);
    }
};

// IUnknown itself needs no QueryInterface to be held.
template <const IID* piid>
class CComQIPtr<IUnknown, piid> : public CComPtr<IUnknown> {
public:
    CComQIPtr() noexcept = default;
    CComQIPtr(IUnknown* other) noexcept : CComPtr<IUnknown>(other) {}
    CComQIPtr& operator=(IUnknown* other) noexcept
    {
        CComPtr<IUnknown>::operator=(other);
        return *this;
    }
};
