#pragma once
// IDispatch for a dual interface T, through the type information of interface *piid in the module's own
// type library (read from the library file itself, see CComModule::GetTypeInfo). piid differs from T's
// own identifier when T extends an interface that the type library describes.
#include <windows.h>
#include <oleauto.h>
#include "com/ComModule.h"

template <class T, const IID* piid = &__uuidof(T)>
class IDispatchImpl : public T {
public:
    STDMETHOD(GetTypeInfoCount)(UINT* count) override
    {
        if (!count) return E_POINTER;
        *count = 1;
        return S_OK;
    }
    STDMETHOD(GetTypeInfo)(UINT index, LCID, ITypeInfo** out) override
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (index != 0) return DISP_E_BADINDEX;
        return LoadInfo(out);
    }
    STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        ITypeInfo* info = nullptr;
        HRESULT hr = LoadInfo(&info);
        if (FAILED(hr)) return hr;
        hr = info->GetIDsOfNames(names, count, ids);
        info->Release();
        return hr;
    }
    STDMETHOD(Invoke)(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* exception, UINT* argError) override
    {
        if (!IsEqualIID(iid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
        ITypeInfo* info = nullptr;
        HRESULT hr = LoadInfo(&info);
        if (FAILED(hr)) return hr;
        hr = info->Invoke(static_cast<T*>(this), id, flags, params, result, exception, argError);
        info->Release();
        return hr;
    }

private:
    static HRESULT LoadInfo(ITypeInfo** out)
    {
        CComModule* module = CComModule::Current();
        return module ? module->GetTypeInfo(*piid, out) : E_UNEXPECTED;
    }
};
