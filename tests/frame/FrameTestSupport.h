#pragma once
// What the tests of one edition's library share: the library's name and exports, its classes, COM set-up
// and a counted rack.
#include <windows.h>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>
#include "Mendpane.h"
#include "ObjectRack.h"

#ifndef MENDPANE_DLL
#error "MENDPANE_DLL must name the edition's library"
#endif

inline constexpr bool kEdition8 = MENDPANE_EDITION == 8;

// The add-in's class identifier and interface exist in edition 8 only; the other editions must not answer
// them.
inline const CLSID kClsidMendpaneAddin = {0x248b8dfe, 0x2d86, 0x46fa, {0x82, 0xfc, 0xa4, 0x32, 0x06, 0x1e, 0x27, 0x93}};
inline const IID kIidUIAddIn = {0xf455ba9f, 0x87be, 0x11d4, {0x8e, 0xd0, 0x00, 0x50, 0x04, 0xd7, 0xc4, 0x11}};

struct ClassInfo {
    const wchar_t* name; // coclass name; ProgIDs "Orrin." + name (+ ".1")
    CLSID clsid;
    const IID* primary; // the first entry of the interface map (answers IUnknown)
    bool dual;          // answers IDispatch on the primary part
    bool rackClient;    // answers IObjectRackClient
};

// The object map of the edition, in its order.
inline std::vector<ClassInfo> EditionClasses()
{
    std::vector<ClassInfo> classes = {
        {L"RecoveryDlg", CLSID_RecoveryDlg, &IID_IRecoveryDlg, true, true},
        {L"RecoveryPP", CLSID_RecoveryPP, kEdition8 ? &IID_IPropertyPage : &IID_IPropertyPageStyle, false, false},
        {L"RecoveryWizard", CLSID_RecoveryWizard, &IID_IRecoveryWizard, true, true},
        {L"RecoveryAddDlg", CLSID_RecoveryAddDlg, &IID_IRecoveryAddDlg, true, true},
    };
    if (kEdition8) classes.push_back({L"MendpaneAddin", kClsidMendpaneAddin, &kIidUIAddIn, false, true});
    classes.push_back({L"RecoveryPPSpecifier", CLSID_RecoveryPPSpecifier, &IID_IPellSpecifyPropertyPages, false, true});
    classes.push_back({L"ScenarioProperties", CLSID_ScenarioProperties, &IID_IScenarioProperties, true, true});
    return classes;
}

inline std::wstring GuidText(REFGUID guid)
{
    wchar_t text[40] = {};
    StringFromGUID2(guid, text, 40);
    return text;
}

// The edition's library, loaded from beside the test (the same file COM loads by its bare name).
struct Library {
    Library() : module(LoadLibraryW(MENDPANE_DLL)) {}
    // A copy of the library at a full path of its own.
    explicit Library(const wchar_t* path) : module(LoadLibraryW(path)) {}
    ~Library()
    {
        if (module) FreeLibrary(module);
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    template <class Fn>
    Fn Export(const char* name) const
    {
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    }
    HRESULT CanUnloadNow() const { return Export<HRESULT(WINAPI*)()>("DllCanUnloadNow")(); }
    HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** out) const
    {
        return Export<HRESULT(WINAPI*)(REFCLSID, REFIID, void**)>("DllGetClassObject")(clsid, iid, out);
    }
    HRESULT Register() const { return Export<HRESULT(WINAPI*)()>("DllRegisterServer")(); }
    HRESULT Unregister() const { return Export<HRESULT(WINAPI*)()>("DllUnregisterServer")(); }
    std::wstring Path() const
    {
        wchar_t path[MAX_PATH * 4] = {};
        GetModuleFileNameW(module, path, static_cast<DWORD>(std::size(path)));
        return path;
    }

    HMODULE module;
};

class ComApartment {
public:
    ComApartment() { m_hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ~ComApartment()
    {
        if (SUCCEEDED(m_hr)) CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    HRESULT m_hr;
};

// A rack whose count the tests read; it holds no objects.
class CountedRack : public IObjectRack {
public:
    STDMETHOD(QueryInterface)(REFIID iid, void** out) override
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IObjectRack)) return E_NOINTERFACE;
        *out = static_cast<IObjectRack*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHOD_(ULONG, AddRef)() override
    {
        if (++refs > peak) peak = refs;
        return refs;
    }
    STDMETHOD_(ULONG, Release)() override { return --refs; }
    STDMETHOD(SetObject)(BSTR, IUnknown*) override { return E_NOTIMPL; }
    STDMETHOD(GetObject)(BSTR, GUID*, IUnknown** out) override
    {
        if (out) *out = nullptr;
        return E_FAIL;
    }
    STDMETHOD(RemoveObject)(BSTR) override { return E_NOTIMPL; }

    ULONG refs = 0;
    ULONG peak = 0;
};
