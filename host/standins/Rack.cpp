/*
 * Stores named COM objects as name and pointer pairs in a vector, kept in insertion order and
 * searched linearly by exact name. SetObject replaces the pointer of an existing name in place or
 * appends a new pair. GetObject queries the stored object for the interface asked for, and
 * RemoveObject erases the pair.
 */
#include "Rack.h"
#include <algorithm>

namespace standin {

STDMETHODIMP CObjectRack::SetObject(BSTR name, IUnknown* object)
{
    STANDIN_LOG("Rack.SetObject", Text(name), Ptr(object));
    STANDIN_INJECTED();
    // A null or empty name is refused, so every stored key is non-empty. A null object is accepted
    // and stored as a key that holds nothing.
    if (!name || !*name) return E_INVALIDARG;
    return fw::ComGuard([&] {
        for (auto& entry : objects_)
            if (entry.first == name) {
                // Replacing keeps the entry's position. The CComPtr assignment releases the old
                // object.
                entry.second = object;
                return S_OK;
            }
        objects_.emplace_back(name, CComPtr<IUnknown>(object));
        return S_OK;
    });
}

STDMETHODIMP CObjectRack::GetObject(BSTR name, GUID* iid, IUnknown** object)
{
    STANDIN_LOG("Rack.GetObject", Text(name), Iid(iid));
    if (!object || !iid) return E_POINTER;
    *object = nullptr;
    STANDIN_INJECTED();
    for (const auto& entry : objects_) {
        // A null name matches no entry.
        if (!name || entry.first != name) continue;
        if (!entry.second) return S_OK; // the key holds no object
        return entry.second->QueryInterface(*iid, reinterpret_cast<void**>(object));
    }
    // An unknown name fails here, while RemoveObject answers S_FALSE for the same case.
    return E_INVALIDARG;
}

STDMETHODIMP CObjectRack::RemoveObject(BSTR name)
{
    STANDIN_LOG("Rack.RemoveObject", Text(name));
    STANDIN_INJECTED();
    auto it = std::find_if(objects_.begin(), objects_.end(),
                           [&](const auto& entry) { return name && entry.first == name; });
    if (it == objects_.end()) return S_FALSE;
    CComPtr<IUnknown> gone = it->second; // released after the entry is out of the list
    objects_.erase(it);
    return S_OK;
}

} // namespace standin
