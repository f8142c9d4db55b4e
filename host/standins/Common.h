#pragma once
// What every stand-in class uses: the contracts, the framework's COM classes, the script state, and a few
// helpers for the arrays the host exchanges.
#include <windows.h>
#include <oleauto.h>
#include <string>
#include <vector>
#include "HostContracts.h"
#include "StandinScript.h"
#include "com/ComBSTR.h"
#include "com/ComError.h"
#include "com/ComObject.h"
#include "com/ComPtr.h"
#include "com/ComVariant.h"
#include "Script.h"

namespace standin {

// Every stand-in class registers through the DLL's one registrar script.
struct StandinClass {
    static HRESULT WINAPI UpdateRegistry(BOOL) noexcept { return S_OK; }
};

// A new object of class T with one reference, handed out as interface I.
template <class T, class I>
HRESULT NewObject(I** out, CComObject<T>** object = nullptr)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    CComObject<T>* created = nullptr;
    HRESULT hr = CComObject<T>::CreateInstance(&created);
    if (FAILED(hr)) return hr;
    created->AddRef();
    hr = created->QueryInterface(__uuidof(I), reinterpret_cast<void**>(out));
    if (SUCCEEDED(hr) && object) *object = created;
    created->Release();
    return hr;
}

// Arrays as the host hands them out: one dimension with lower bound 0, or a table indexed
// [column, row] with both lower bounds 0.
SAFEARRAY* MakeTextVector(const std::vector<std::wstring>& texts);
// A list of texts handed to the product (names of properties, processes, scenarios), of the element type
// "Host.TextArrayType" chooses: VT_BSTR (the default), VT_VARIANT (each text a VT_BSTR VARIANT) or VT_I4
// (the texts' positions: no texts at all).
SAFEARRAY* MakeHostTextVector(const std::vector<std::wstring>& texts);
SAFEARRAY* MakeTable(long rows, long columns);
HRESULT PutCell(SAFEARRAY* table, long row, long column, const VARIANT& value);
HRESULT GetCell(SAFEARRAY* table, long row, long column, VARIANT* value);
// Rows and columns of a two-dimensional VARIANT table; E_INVALIDARG for any other array.
HRESULT TableShape(SAFEARRAY* table, long* rows, long* columns);
// The texts of a one-dimensional BSTR array (null elements kept as empty texts).
HRESULT ReadTextVector(SAFEARRAY* array, std::vector<std::wstring>& texts);

// The IDispatch that objects travelling as VT_DISPATCH answer; they offer no late-bound members.
class NoMembersDispatch : public IDispatch {
public:
    STDMETHOD(GetTypeInfoCount)(UINT* count) override
    {
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo** out) override
    {
        if (out) *out = nullptr;
        return DISP_E_BADINDEX;
    }
    STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    STDMETHOD(Invoke)(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return DISP_E_MEMBERNOTFOUND;
    }
};

// The rack a host object receives from its creator; the log names the calls as given.
class RackHolder : public IObjectRackClient {
public:
    // The two names are also registered as known methods here; a class using RackHolder registers them at
    // load as well (STANDIN_KNOWN_METHOD), so an injection may come before its first object.
    RackHolder(const wchar_t* setRackCall, const wchar_t* getRackCall) noexcept
        : setRackCall_(setRackCall), getRackCall_(getRackCall)
    {
        RegisterMethod(setRackCall);
        RegisterMethod(getRackCall);
    }
    STDMETHOD(SetRack)(IObjectRack* rack) override
    {
        Call call(setRackCall_, [&]() { return std::vector<Arg>{Ptr(rack)}; });
        if (FAILED(call.Failure())) return call.Failure();
        rack_ = rack;
        return S_OK;
    }
    STDMETHOD(GetRack)(IObjectRack** rack) override
    {
        Call call(getRackCall_);
        if (!rack) return E_POINTER;
        *rack = nullptr;
        if (FAILED(call.Failure())) return call.Failure();
        return rack_.CopyTo(rack);
    }
    IObjectRack* Rack() const noexcept { return rack_; }

private:
    const wchar_t* setRackCall_;
    const wchar_t* getRackCall_;
    CComPtr<IObjectRack> rack_;
};

} // namespace standin

// Registers a method name with the stand-ins' list of known methods while the DLL loads.
#define STANDIN_KNOWN_METHOD(method) ::standin::Known(::standin::KnownMethod<::standin::MethodName(L"" method)>::registered)

// A slot no caller uses: answers E_NOTIMPL and shows up in the log, so a call that lands here is seen.
#define STANDIN_RESERVED(component, slot)                                                                    \
    STDMETHOD(Reserved##slot)() override                                                                     \
    {                                                                                                        \
        STANDIN_KNOWN_METHOD(component ".Reserved" #slot);                                                   \
        ::standin::Call call(L"" component ".Reserved" #slot);                                               \
        return E_NOTIMPL;                                                                                    \
    }

// Every stand-in method starts by logging its call; once its out values are cleared it answers an injected
// failure.
#define STANDIN_LOG(method, ...)                                                                             \
    STANDIN_KNOWN_METHOD(method);                                                                            \
    ::standin::Call call_(L"" method, [&]() { return std::vector<::standin::Arg>{__VA_ARGS__}; })
#define STANDIN_INJECTED()                                                                                   \
    do {                                                                                                     \
        if (FAILED(call_.Failure())) return call_.Failure();                                                 \
    } while (0)
