#pragma once
// The controlling object of an aggregation, for tests that aggregate an object: it answers IUnknown and its
// own marker interface itself and hands every other interface to the inner object.
#include <windows.h>

// An interface only the outer object answers.
inline const IID IID_OuterMarker = {0x0c2a7d61, 0x4f3e, 0x4b7a, {0x9d, 0x21, 0x6e, 0x55, 0x10, 0x3a, 0x88, 0x01}};

class AggregateOuter : public IUnknown {
public:
    STDMETHOD(QueryInterface)(REFIID iid, void** out) override
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_OuterMarker)) {
            *out = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        return inner ? inner->QueryInterface(iid, out) : E_NOINTERFACE;
    }
    STDMETHOD_(ULONG, AddRef)() override { return ++refs; }
    STDMETHOD_(ULONG, Release)() override { return --refs; }
    ULONG refs = 1;
    IUnknown* inner = nullptr;
};
