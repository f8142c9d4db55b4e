#include "TestOptions.h"
#include <cwchar>

namespace standin {
namespace {

bool SameName(const std::wstring& a, const wchar_t* b) { return _wcsicmp(a.c_str(), b ? b : L"") == 0; }

// A string name is logged as text; anything else, null included, is logged as a variant.
Arg NameArg(const VARIANT* name)
{
    return name && name->vt == VT_BSTR ? Text(name->bstrVal) : Var(name);
}

// The values a new test has in its recovery settings.
void FillRecoveryDefaults(SettingsSection& section)
{
    // Each of the four list keys starts as an empty string, and Enabled starts as 1.
    const wchar_t* const lists[] = {L"RunTimeRecoveryScenarios", L"RecoveryDefScenarios", L"RecoveryScenarios",
                                    L"RecoveryManagerMRU"};
    for (const wchar_t* key : lists) section.values.push_back(SettingValue{key, CComVariant(L"")});
    section.values.push_back(SettingValue{L"Enabled", CComVariant(1L)});
}

} // namespace

// Returns the first value whose key matches ignoring case, or null.
SettingValue* SettingsSection::Find(const wchar_t* key)
{
    for (SettingValue& v : values)
        if (SameName(v.key, key)) return &v;
    return nullptr;
}

// Returns the shared section itself, not a copy; a null or empty name finds the unnamed section.
std::shared_ptr<SettingsSection> SettingsNode::FindSection(const wchar_t* name) const
{
    for (const auto& s : sections)
        if (SameName(s.first, name)) return s.second;
    return nullptr;
}

STDMETHODIMP SettingsObject::GetItem(VARIANT* name, VARIANT* item)
{
    STANDIN_LOG("TestOptions.GetItem", NameArg(name));
    if (!item) return E_POINTER;
    VariantInit(item);
    STANDIN_INJECTED();
    if (!name || name->vt != VT_BSTR) return E_INVALIDARG;
    return fw::ComGuard([&] {
        // Items are searched before sections, so an item hides a section of the same name.
        for (const auto& entry : node_->items)
            if (SameName(entry.first, name->bstrVal)) {
                item->vt = VT_DISPATCH;
                return entry.second.CopyTo(&item->pdispVal);
            }
        std::shared_ptr<SettingsSection> section = node_->FindSection(name->bstrVal);
        if (!section) return E_INVALIDARG;
        CComObject<CSettingsItem>* view = nullptr;
        IDispatch* dispatch = nullptr;
        HRESULT hr = NewObject<CSettingsItem>(&dispatch, &view);
        if (FAILED(hr)) return hr;
        // The view's node holds the found section as its unnamed section, so AddValue on the view
        // writes into this section.
        auto node = std::make_shared<SettingsNode>();
        node->sections.emplace_back(L"", section);
        view->Attach(node);
        item->vt = VT_DISPATCH;
        item->pdispVal = dispatch;
        return S_OK;
    });
}

STDMETHODIMP SettingsObject::HasSection(VARIANT* section, VARIANT_BOOL* exists)
{
    STANDIN_LOG("TestOptions.HasSection", NameArg(section));
    if (!exists) return E_POINTER;
    *exists = VARIANT_FALSE;
    STANDIN_INJECTED();
    if (!section || section->vt != VT_BSTR) return E_INVALIDARG;
    *exists = node_->FindSection(section->bstrVal) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

STDMETHODIMP SettingsObject::AddSection(BSTR section, long reserved)
{
    STANDIN_LOG("TestOptions.AddSection", Text(section), Num(reserved));
    STANDIN_INJECTED();
    if (!section || !*section) return E_INVALIDARG;
    // An existing section answers S_FALSE and is left as it is.
    if (node_->FindSection(section)) return S_FALSE;
    return fw::ComGuard([&] {
        node_->sections.emplace_back(section, std::make_shared<SettingsSection>());
        return S_OK;
    });
}

STDMETHODIMP SettingsObject::AddValue(VARIANT* name, VARIANT* value, long kind, long reserved1, long reserved2,
                                      long reserved3)
{
    STANDIN_LOG("TestOptions.AddValue", NameArg(name), Var(value), Num(kind), Num(reserved1), Num(reserved2),
                Num(reserved3));
    STANDIN_INJECTED();
    // The name must be a non-empty string, and a value is required.
    if (!name || name->vt != VT_BSTR || !name->bstrVal || !*name->bstrVal || !value) return E_INVALIDARG;
    // Only the unnamed section takes values here; a node without one answers E_UNEXPECTED.
    std::shared_ptr<SettingsSection> section = node_->FindSection(L"");
    if (!section) return E_UNEXPECTED;
    return fw::ComGuard([&] {
        // An existing key has its value replaced, so adding "Enabled" twice still leaves one
        // entry.
        if (SettingValue* existing = section->Find(name->bstrVal)) return existing->value.Copy(value);
        SettingValue added{name->bstrVal};
        HRESULT hr = added.value.Copy(value);
        if (FAILED(hr)) return hr;
        section->values.push_back(std::move(added));
        return S_OK;
    });
}

STDMETHODIMP SettingsObject::GetValue(BSTR section, BSTR key, VARIANT* value, long reserved1, long reserved2)
{
    STANDIN_LOG("TestOptions.GetValue", Text(section), Text(key), Num(reserved1), Num(reserved2));
    if (!value) return E_POINTER;
    VariantInit(value);
    STANDIN_INJECTED();
    // Section and key are matched ignoring case; a null section name finds the unnamed section.
    std::shared_ptr<SettingsSection> found = node_->FindSection(section);
    if (!found) return E_INVALIDARG;
    SettingValue* v = found->Find(key);
    if (!v) return E_INVALIDARG;
    return v->value.CopyTo(value);
}

STDMETHODIMP SettingsObject::SetValue(BSTR section, BSTR key, VARIANT* value, long flagA, long flagB,
                                      long reserved1, long kind, long reserved2)
{
    STANDIN_LOG("TestOptions.SetValue", Text(section), Text(key), Var(value), Num(flagA), Num(flagB),
                Num(reserved1), Num(kind), Num(reserved2));
    STANDIN_INJECTED();
    if (!value) return E_POINTER;
    if (!key || !*key) return E_INVALIDARG;
    // A section must exist before values are written into it.
    std::shared_ptr<SettingsSection> found = node_->FindSection(section);
    if (!found) return E_INVALIDARG;
    return fw::ComGuard([&] {
        SettingValue* v = found->Find(key);
        if (!v) {
            // A missing key is created on demand inside an existing section.
            found->values.push_back(SettingValue{key});
            v = &found->values.back();
        }
        HRESULT hr = v->value.Copy(value);
        if (FAILED(hr)) return hr;
        v->flagA = flagA;
        v->flagB = flagB;
        // Marks the flags as written, so GetWriteFlags reports them.
        v->setByValue = true;
        return S_OK;
    });
}

STDMETHODIMP SettingsObject::GetRegistryPath(BSTR* path)
{
    STANDIN_LOG("TestOptions.GetRegistryPath");
    if (!path) return E_POINTER;
    *path = nullptr;
    STANDIN_INJECTED();
    // The path comes from the "TestOptions.RegistryPath" answer, with the built-in path used as
    // the fallback.
    return fw::ComGuard([&] {
        *path = CComBSTR(AnswerText(L"TestOptions.RegistryPath", L"Software\\HostStandins\\TestSettings").c_str())
                    .Detach();
        return S_OK;
    });
}

STDMETHODIMP SettingsObject::GetWriteFlags(BSTR section, BSTR key, long* flagA, long* flagB)
{
    if (!flagA || !flagB) return E_POINTER;
    *flagA = *flagB = 0;
    std::shared_ptr<SettingsSection> found = node_->FindSection(section);
    SettingValue* v = found ? found->Find(key) : nullptr;
    if (!v) return E_INVALIDARG;
    // Values that did not come through SetValue, such as those from AddValue or the defaults,
    // answer S_FALSE with both flags 0.
    if (!v->setByValue) return S_FALSE;
    *flagA = v->flagA;
    *flagB = v->flagB;
    return S_OK;
}

HRESULT CTestOptions::FinalConstruct()
{
    // The unnamed section is created first, so AddValue on a new options object has somewhere to
    // write.
    node_->sections.emplace_back(L"", std::make_shared<SettingsSection>());
    CComObject<CSettingsItem>* item = nullptr;
    CComPtr<IDispatch> dispatch;
    HRESULT hr = NewObject<CSettingsItem>(&dispatch, &item);
    if (FAILED(hr)) return hr;
    auto itemNode = std::make_shared<SettingsNode>();
    auto values = std::make_shared<SettingsSection>();
    FillRecoveryDefaults(*values);
    itemNode->sections.emplace_back(L"", values);
    item->Attach(itemNode);
    // The item keeps its own node, so the recovery defaults stay apart from the options' own
    // sections.
    node_->items.emplace_back(L"ReplayRecovery", dispatch);
    return S_OK;
}

} // namespace standin
