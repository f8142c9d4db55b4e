#pragma once
// The current test's settings ("TestOptions" of the rack). The settings object holds sections of named
// values and named items; the item "ReplayRecovery" and every section come back from GetItem as objects
// answering ITestOptions again, working on the same values. Each value remembers the flag pair of the
// SetValue that last wrote it.
#include "Common.h"
#include <memory>

namespace standin {

struct SettingValue {
    std::wstring key;
    CComVariant value;
    long flagA = 0;
    long flagB = 0;
    bool setByValue = false; // written through SetValue (not only AddValue)
};

struct SettingsSection {
    std::vector<SettingValue> values;
    SettingValue* Find(const wchar_t* key);
};

struct SettingsNode {
    std::vector<std::pair<std::wstring, std::shared_ptr<SettingsSection>>> sections;
    std::vector<std::pair<std::wstring, CComPtr<IDispatch>>> items;
    std::shared_ptr<SettingsSection> FindSection(const wchar_t* name) const;
};

class SettingsObject : public ITestOptions, public IStandinSettings, public NoMembersDispatch {
public:
    STANDIN_RESERVED("TestOptions", 3)
    STANDIN_RESERVED("TestOptions", 4)
    STANDIN_RESERVED("TestOptions", 5)
    STANDIN_RESERVED("TestOptions", 6)
    STANDIN_RESERVED("TestOptions", 7)
    STDMETHOD(GetItem)(VARIANT* name, VARIANT* item) override;
    STANDIN_RESERVED("TestOptions", 9)
    STANDIN_RESERVED("TestOptions", 10)
    STANDIN_RESERVED("TestOptions", 11)
    STDMETHOD(HasSection)(VARIANT* section, VARIANT_BOOL* exists) override;
    STANDIN_RESERVED("TestOptions", 13)
    STANDIN_RESERVED("TestOptions", 14)
    STANDIN_RESERVED("TestOptions", 15)
    STANDIN_RESERVED("TestOptions", 16)
    STANDIN_RESERVED("TestOptions", 17)
    STANDIN_RESERVED("TestOptions", 18)
    STANDIN_RESERVED("TestOptions", 19)
    STANDIN_RESERVED("TestOptions", 20)
    STDMETHOD(AddSection)(BSTR section, long reserved) override;
    STDMETHOD(AddValue)(VARIANT* name, VARIANT* value, long kind, long reserved1, long reserved2,
                        long reserved3) override;
    STANDIN_RESERVED("TestOptions", 23)
    STANDIN_RESERVED("TestOptions", 24)
    STANDIN_RESERVED("TestOptions", 25)
    STANDIN_RESERVED("TestOptions", 26)
    STANDIN_RESERVED("TestOptions", 27)
    STANDIN_RESERVED("TestOptions", 28)
    STANDIN_RESERVED("TestOptions", 29)
    STDMETHOD(GetValue)(BSTR section, BSTR key, VARIANT* value, long reserved1, long reserved2) override;
    STDMETHOD(SetValue)(BSTR section, BSTR key, VARIANT* value, long flagA, long flagB, long reserved1,
                        long kind, long reserved2) override;
    STANDIN_RESERVED("TestOptions", 32)
    STANDIN_RESERVED("TestOptions", 33)
    STANDIN_RESERVED("TestOptions", 34)
    STANDIN_RESERVED("TestOptions", 35)
    STANDIN_RESERVED("TestOptions", 36)
    STANDIN_RESERVED("TestOptions", 37)
    STANDIN_RESERVED("TestOptions", 38)
    STANDIN_RESERVED("TestOptions", 39)
    STANDIN_RESERVED("TestOptions", 40)
    STANDIN_RESERVED("TestOptions", 41)
    STANDIN_RESERVED("TestOptions", 42)
    STANDIN_RESERVED("TestOptions", 43)
    STANDIN_RESERVED("TestOptions", 44)
    STANDIN_RESERVED("TestOptions", 45)
    STDMETHOD(GetRegistryPath)(BSTR* path) override;

    STDMETHOD(GetWriteFlags)(BSTR section, BSTR key, long* flagA, long* flagB) override;

    void Attach(std::shared_ptr<SettingsNode> node) { node_ = std::move(node); }

protected:
    std::shared_ptr<SettingsNode> node_ = std::make_shared<SettingsNode>();
};

#define STANDIN_SETTINGS_MAP_ENTRIES                                                                         \
    COM_INTERFACE_ENTRY(ITestOptions)                                                                        \
    COM_INTERFACE_ENTRY(IStandinSettings)                                                                    \
    COM_INTERFACE_ENTRY(IDispatch)

// An item of the settings, or a view on one section (its unnamed section is that section).
class CSettingsItem : public CComObjectRootEx<CComSingleThreadModel>, public SettingsObject {
public:
    BEGIN_COM_MAP(CSettingsItem)
        STANDIN_SETTINGS_MAP_ENTRIES
    END_COM_MAP()
};

// The settings object itself, with the item "ReplayRecovery" and its values as a new test has them.
class CTestOptions : public CComObjectRootEx<CComSingleThreadModel>,
                     public CComCoClass<CTestOptions, &CLSID_StandinTestOptions>,
                     public StandinClass,
                     public SettingsObject {
public:
    BEGIN_COM_MAP(CTestOptions)
        STANDIN_SETTINGS_MAP_ENTRIES
    END_COM_MAP()

    HRESULT FinalConstruct();
};

} // namespace standin
