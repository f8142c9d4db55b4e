/*
 * Reaches COM objects without their declarations. CallBySlot looks up a method's place in the
 * interface's method table through the object's type information and calls that function pointer
 * directly. InvokeByName, PropertyText and PropertyObject go through IDispatch by name.
 * HresultName, ActivateHost and Report support the demo's output and window handling.
 */
#include "DemoCalls.h"

#include <cstdarg>
#include <cstdio>

#include "com/ComBSTR.h"

namespace demo {

HRESULT CallBySlot(IUnknown* object, const wchar_t* name, INVOKEKIND kind, IUnknown* argument)
{
    CComQIPtr<IDispatch> dispatch(object);
    if (!dispatch) return E_NOINTERFACE;
    CComPtr<ITypeInfo> info;
    HRESULT hr = dispatch->GetTypeInfo(0, LOCALE_USER_DEFAULT, &info);
    if (FAILED(hr)) return hr;
    // A dual interface's dispatch part leads to its method-table part.
    HREFTYPE ref = 0;
    CComPtr<ITypeInfo> vtableInfo;
    // GetRefTypeOfImplType(-1) gives the method-table interface behind a dual dispinterface; if
    // that fails, the dispatch type info is searched as it is.
    if (SUCCEEDED(info->GetRefTypeOfImplType(-1, &ref)) && SUCCEEDED(info->GetRefTypeInfo(ref, &vtableInfo)))
        info = vtableInfo;
    TYPEATTR* attributes = nullptr;
    hr = info->GetTypeAttr(&attributes);
    if (FAILED(hr)) return hr;
    IID iid = attributes->guid;
    WORD functions = attributes->cFuncs;
    info->ReleaseTypeAttr(attributes);
    short slot = -1;
    for (WORD i = 0; i < functions && slot < 0; ++i) {
        FUNCDESC* function = nullptr;
        if (FAILED(info->GetFuncDesc(i, &function))) continue;
        CComBSTR functionName;
        UINT count = 0;
        info->GetNames(function->memid, &functionName, 1, &count);
        // Only a method of the shape called here: no parameter, or one for a put.
        const short wanted = kind == INVOKE_PROPERTYPUT ? 1 : 0;
        if (function->invkind == kind && functionName == name && function->cParams == wanted)
            slot = function->oVft / sizeof(void*);
        info->ReleaseFuncDesc(function);
    }
    if (slot < 0) return DISP_E_UNKNOWNNAME;
    CComPtr<IUnknown> typed;
    // The table is read from the interface the type info describes, so the slot index matches the
    // table it indexes.
    hr = object->QueryInterface(iid, reinterpret_cast<void**>(&typed));
    if (FAILED(hr)) return hr;
    void** table = *reinterpret_cast<void***>(typed.p);
    if (kind == INVOKE_PROPERTYPUT)
        return reinterpret_cast<HRESULT(STDMETHODCALLTYPE*)(IUnknown*, IUnknown*)>(table[slot])(typed, argument);
    return reinterpret_cast<HRESULT(STDMETHODCALLTYPE*)(IUnknown*)>(table[slot])(typed);
}

HRESULT InvokeByName(IUnknown* object, const wchar_t* name, WORD flags, std::vector<CComVariant> arguments)
{
    CComQIPtr<IDispatch> dispatch(object);
    if (!dispatch) return E_NOINTERFACE;
    DISPID id = 0;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    HRESULT hr = dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr)) return hr;
    // IDispatch takes arguments last first, so {a, b} is passed as {b, a}.
    std::vector<VARIANTARG> reversed(arguments.rbegin(), arguments.rend());
    DISPID put = DISPID_PROPERTYPUT;
    // A property put must name its single value DISPID_PROPERTYPUT, or Invoke rejects it.
    DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), flags == DISPATCH_PROPERTYPUT ? &put : nullptr,
                      static_cast<UINT>(reversed.size()), flags == DISPATCH_PROPERTYPUT ? 1u : 0u};
    CComVariant result;
    EXCEPINFO exception{};
    hr = dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, &result, &exception, nullptr);
    if (hr == DISP_E_EXCEPTION) {
        // The method's own failure, carried in the exception record.
        if (exception.pfnDeferredFillIn) exception.pfnDeferredFillIn(&exception);
        // A zero scode falls back to E_FAIL, so a reported exception never reads as success.
        hr = exception.scode ? exception.scode : E_FAIL;
        SysFreeString(exception.bstrSource);
        SysFreeString(exception.bstrDescription);
        SysFreeString(exception.bstrHelpFile);
    } else if (SUCCEEDED(hr) && (result.vt == VT_I4 || result.vt == VT_ERROR)) {
        // A VT_I4 or VT_ERROR return is taken as the method's result code, so any integer a method
        // returns is reported as an HRESULT.
        hr = result.lVal;
    }
    return hr;
}

std::wstring PropertyText(IUnknown* object, const wchar_t* name)
{
    CComQIPtr<IDispatch> dispatch(object);
    DISPID id = 0;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    if (!dispatch || FAILED(dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id))) return L"";
    DISPPARAMS none = {};
    CComVariant value;
    if (FAILED(dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr)))
        return L"";
    // A value that is not a string, or a null BSTR, reads as empty text.
    return value.vt == VT_BSTR && value.bstrVal ? value.bstrVal : L"";
}

CComPtr<IUnknown> PropertyObject(IUnknown* object, const wchar_t* name)
{
    CComQIPtr<IDispatch> dispatch(object);
    DISPID id = 0;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    if (!dispatch || FAILED(dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id))) return nullptr;
    DISPPARAMS none = {};
    CComVariant value;
    if (FAILED(dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr)))
        return nullptr;
    // Only object values count; a null object pointer gives null.
    if ((value.vt != VT_UNKNOWN && value.vt != VT_DISPATCH) || !value.punkVal) return nullptr;
    return CComPtr<IUnknown>(value.punkVal);
}

const wchar_t* HresultName(HRESULT hr)
{
    switch (hr) {
    case S_OK: return L"S_OK";
    case S_FALSE: return L"S_FALSE";
    case E_NOTIMPL: return L"E_NOTIMPL";
    case E_FAIL: return L"E_FAIL";
    case E_NOINTERFACE: return L"E_NOINTERFACE";
    case E_INVALIDARG: return L"E_INVALIDARG";
    case E_POINTER: return L"E_POINTER";
    case E_UNEXPECTED: return L"E_UNEXPECTED";
    case DISP_E_UNKNOWNNAME: return L"DISP_E_UNKNOWNNAME";
    case REGDB_E_CLASSNOTREG: return L"REGDB_E_CLASSNOTREG";
    case CO_E_CLASSSTRING: return L"CO_E_CLASSSTRING";
    // An empty name lets callers print the name after the hex code without checking for it.
    default: return L"";
    }
}

void ActivateHost(HWND mainWindow)
{
    if (!mainWindow) return;
    SetForegroundWindow(mainWindow);
    SetActiveWindow(mainWindow);
}

void Report(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    vfwprintf(stdout, format, args);
    va_end(args);
    fflush(stdout);
}

} // namespace demo
