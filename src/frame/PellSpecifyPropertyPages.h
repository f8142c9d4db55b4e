#pragma once
// IPellSpecifyPropertyPagesImpl: answers the host's page-specifier interface from a table of settings pages.
// The derived class supplies the table (static SettingsPageTable()) and its rack (IObjectRackClient on itself).
// An entry with an option name is shown only while that option of the test settings is a non-zero VT_I4.
#include <windows.h>
#include <oleauto.h>

#include <vector>

#include "HostContracts.h" // ITestOptions
#include "ObjectRack.h"    // IPellSpecifyPropertyPages, IObjectRackClient
#include "com/ComBSTR.h"
#include "com/ComPtr.h"
#include "com/ComVariant.h"
#include "shared/PellSafeArray.h"
#include "ui/Firewall.h"

struct SettingsPageEntry {
    const CLSID* page;     // GUID_NULL ends the table
    long value;            // handed to the host with the page
    const wchar_t* option; // nullptr: always shown
};

template <class T>
class IPellSpecifyPropertyPagesImpl : public IPellSpecifyPropertyPages {
public:
    // The entries of `table` (up to the GUID_NULL entry) that are shown with these test settings (may be null).
    static std::vector<const SettingsPageEntry*> CollectPages(const SettingsPageEntry* table, ITestOptions* options)
    {
        std::vector<const SettingsPageEntry*> taken;
        for (const SettingsPageEntry* entry = table; entry && entry->page && *entry->page != GUID_NULL; ++entry) {
            if (!entry->option) {
                taken.push_back(entry);
                continue;
            }
            if (!options) continue;
            CComVariant value;
            CComBSTR section(L""), name(entry->option);
            if (SUCCEEDED(options->GetValue(section, name, &value, 0, 0)) && V_VT(&value) == VT_I4 && V_I4(&value) != 0)
                taken.push_back(entry);
        }
        return taken;
    }

    // Rows of (CLSID in registry form as VT_BSTR, value as VT_I4); the caller owns the array.
    static HRESULT BuildPageArray(const std::vector<const SettingsPageEntry*>& taken, SAFEARRAY** pages)
    {
        CPellSafeArray array(static_cast<long>(taken.size()), 2, VT_VARIANT);
        long row = 0;
        for (const SettingsPageEntry* entry : taken) {
            LPOLESTR text = nullptr;
            HRESULT hr = ::StringFromCLSID(*entry->page, &text);
            if (FAILED(hr)) return hr;
            CComVariant id(text);
            ::CoTaskMemFree(text);
            if (V_VT(&id) != VT_BSTR) return E_OUTOFMEMORY;
            CComVariant value(entry->value);
            V_VT(&value) = VT_I4;
            if (FAILED(hr = array.PutElement(&id, row, 0)) || FAILED(hr = array.PutElement(&value, row, 1))) return hr;
            ++row;
        }
        *pages = array.Detach();
        return S_OK;
    }

    STDMETHOD(GetPages)(SAFEARRAY** ppPages) override
    {
        if (!ppPages) return E_POINTER;
        *ppPages = nullptr;
        return fw::Firewall("GetPages", E_OUTOFMEMORY, [&]() -> HRESULT {
            CComPtr<ITestOptions> options;
            CComPtr<IObjectRackClient> client;
            CComPtr<IObjectRack> rack;
            if (SUCCEEDED(this->QueryInterface(IID_IObjectRackClient, reinterpret_cast<void**>(&client))) && client &&
                SUCCEEDED(client->GetRack(&rack)) && rack) {
                CComPtr<IUnknown> object;
                CComBSTR key(L"TestOptions");
                GUID iid = IID_ITestOptions;
                if (SUCCEEDED(rack->GetObject(key, &iid, &object)) && object)
                    object->QueryInterface(IID_ITestOptions, reinterpret_cast<void**>(&options));
            }
            return BuildPageArray(CollectPages(T::SettingsPageTable(), options), ppPages);
        });
    }
};
