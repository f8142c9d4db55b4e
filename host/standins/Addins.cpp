#include "Addins.h"

namespace standin {

STDMETHODIMP CAddinManager::RegisterCommandTarget(long cookie, HINSTANCE resources, IOleCommandTarget* target)
{
    STANDIN_LOG("AddinManager.RegisterCommandTarget", Num(cookie), Ptr(resources), Ptr(target));
    STANDIN_INJECTED();
    if (!target) return E_POINTER;
    return fw::ComGuard([&] {
        // Registering a cookie again replaces its target and resources but keeps the commands
        // already named under it.
        Addin& addin = addins_[cookie];
        addin.target = target;
        addin.resources = resources;
        return S_OK;
    });
}

STDMETHODIMP CAddinManager::SetCommandText(long cookie, long id, const GUID* group, BSTR text)
{
    STANDIN_LOG("AddinManager.SetCommandText", Num(cookie), Num(id), Iid(group), Text(text));
    STANDIN_INJECTED();
    if (!group) return E_POINTER;
    // The host names commands only of add-ins whose command target it holds.
    auto addin = addins_.find(cookie);
    if (addin == addins_.end()) return E_UNEXPECTED;
    return fw::ComGuard([&] {
        // Naming the same id again overwrites its group and text but leaves placed as it was; a
        // null text is stored as empty.
        Command& command = addin->second.commands[id];
        command.group = *group;
        command.text = text ? text : L"";
        return S_OK;
    });
}

STDMETHODIMP CAddinManager::PlaceCommand(long cookie, long id, const GUID* group, const GUID* area, long placement,
                                         const GUID* anchor, long flags)
{
    STANDIN_LOG("AddinManager.PlaceCommand", Num(cookie), Num(id), Iid(group), Iid(area), Num(placement),
                Iid(anchor), Num(flags));
    STANDIN_INJECTED();
    if (!group || !area || !anchor) return E_POINTER;
    // A menu entry needs its text, under the same group.
    auto addin = addins_.find(cookie);
    if (addin == addins_.end()) return E_UNEXPECTED;
    auto command = addin->second.commands.find(id);
    // Placement needs an earlier SetCommandText for this id with an equal group; area, placement,
    // anchor and flags are only logged, never stored.
    if (command == addin->second.commands.end() || command->second.group != *group) return E_UNEXPECTED;
    command->second.placed = true;
    return S_OK;
}

STDMETHODIMP CAddinManager::GetCommand(long cookie, long id, BSTR* text, long* placed)
{
    if (!text || !placed) return E_POINTER;
    *text = nullptr;
    *placed = 0;
    auto addin = addins_.find(cookie);
    if (addin == addins_.end()) return E_INVALIDARG;
    auto command = addin->second.commands.find(id);
    // An unknown cookie gives E_INVALIDARG, but a known cookie with an unnamed id gives S_FALSE
    // with text null and placed 0.
    if (command == addin->second.commands.end()) return S_FALSE;
    *placed = command->second.placed ? 1 : 0;
    const std::wstring& named = command->second.text;
    *text = ::SysAllocStringLen(named.c_str(), static_cast<UINT>(named.size()));
    return *text ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CAddinManager::QueryCommand(long cookie, long id, long* flags)
{
    if (!flags) return E_POINTER;
    *flags = 0;
    auto addin = addins_.find(cookie);
    if (addin == addins_.end()) return E_INVALIDARG;
    auto command = addin->second.commands.find(id);
    if (command == addin->second.commands.end()) return E_INVALIDARG;
    // QueryStatus is asked about this one command, in the group it was named under, and its cmdf
    // bits are passed back unchanged.
    OLECMD status{static_cast<ULONG>(id), 0};
    const HRESULT hr = addin->second.target->QueryStatus(&command->second.group, 1, &status, nullptr);
    if (FAILED(hr)) return hr;
    *flags = static_cast<long>(status.cmdf);
    return S_OK;
}

STDMETHODIMP CAddinManager::ChooseCommand(long cookie, long id)
{
    auto addin = addins_.find(cookie);
    if (addin == addins_.end()) return E_INVALIDARG;
    auto command = addin->second.commands.find(id);
    if (command == addin->second.commands.end() || !command->second.placed) return E_INVALIDARG;
    // The entry is shown and can be picked only when the add-in says it is there and enabled.
    long flags = 0;
    // The flags come from the target at the moment of the choice, not from stored state. Example:
    // a target answering OLECMDF_SUPPORTED alone fails the mask test, so the call gives
    // OLECMDERR_E_DISABLED.
    HRESULT hr = QueryCommand(cookie, id, &flags);
    if (FAILED(hr)) return hr;
    if ((flags & (OLECMDF_SUPPORTED | OLECMDF_ENABLED)) != (OLECMDF_SUPPORTED | OLECMDF_ENABLED))
        return OLECMDERR_E_DISABLED;
    // The target may go away while its command runs only if the host lets it go: keep it for the call.
    CComPtr<IOleCommandTarget> target = addin->second.target;
    // The group is copied to a local so Exec gets a pointer that does not point into the command
    // map while the target runs.
    const GUID group = command->second.group;
    return target->Exec(&group, static_cast<DWORD>(id), OLECMDEXECOPT_DODEFAULT, nullptr, nullptr);
}

STDMETHODIMP CPropProviderList::AddProvider(IPellSpecifyPropertyPages* provider)
{
    STANDIN_LOG("PropProviderList.AddProvider", Ptr(provider));
    STANDIN_INJECTED();
    if (!provider) return E_POINTER;
    return fw::ComGuard([&] {
        providers_.emplace_back(provider);
        return S_OK;
    });
}

STDMETHODIMP CPropProviderList::GetProviderCount(long* count)
{
    if (!count) return E_POINTER;
    *count = static_cast<long>(providers_.size());
    return S_OK;
}

STDMETHODIMP CPropProviderList::GetProvider(long index, IPellSpecifyPropertyPages** provider)
{
    if (!provider) return E_POINTER;
    *provider = nullptr;
    if (index < 0 || static_cast<size_t>(index) >= providers_.size()) return E_INVALIDARG;
    // CopyTo adds a reference for the caller; a position out of range leaves the out pointer null.
    return providers_[static_cast<size_t>(index)].CopyTo(provider);
}

} // namespace standin
