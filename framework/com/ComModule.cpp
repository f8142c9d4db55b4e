/*
 * Holds a COM server's module-wide state: an object map whose class factories are made on first
 * request and cached in the map, one loaded type library with a cache of type infos by IID, and
 * registration driven by each entry's update function and the type library. One critical section
 * guards the factories and both caches. Term empties them, releasing the type infos after the lock
 * is left. The last module constructed becomes the current one that ModuleLock and ModuleUnlock
 * forward to; with none, they do nothing.
 */
#include "com/ComModule.h"
#include <string>

namespace {
// The most recently constructed module; only that module's destructor clears it.
CComModule* g_current = nullptr;

// Enters on construction and leaves on destruction, so every return inside a locked block unlocks;
// copying is deleted so the section is left exactly once.
class CriticalSectionLock {
public:
    explicit CriticalSectionLock(CRITICAL_SECTION& cs) : m_cs(cs) { EnterCriticalSection(&m_cs); }
    ~CriticalSectionLock() { LeaveCriticalSection(&m_cs); }
    CriticalSectionLock(const CriticalSectionLock&) = delete;
    CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

private:
    CRITICAL_SECTION& m_cs;
};
} // namespace

namespace fw {

void ModuleLock() noexcept
{
    if (g_current) g_current->Lock();
}

void ModuleUnlock() noexcept
{
    if (g_current) g_current->Unlock();
}

std::wstring ModuleFileName(HMODULE module)
{
    // Starts at MAX_PATH and doubles on truncation up to 32768 characters; a failure or a longer
    // name gives an empty string. A 300-character path fills the 260 buffer, so the call is
    // retried with 520.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return std::wstring();
        // GetModuleFileNameW returns the full buffer size when it truncated, so only a count below
        // the size is a complete name.
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        // Truncated: the whole name did not fit.
        if (path.size() >= 32768) return std::wstring();
        path.resize(path.size() * 2);
    }
}

// entries ends with a null piid; each offset leads from the start of object to the sub-object of
// that interface.
HRESULT InternalQueryInterface(void* object, const InterfaceEntry* entries, REFIID iid, void** out) noexcept
{
    if (!out) return E_POINTER;
    *out = nullptr;
    // An empty table answers nothing, not even IUnknown.
    if (!entries || !entries[0].piid) return E_NOINTERFACE;
    // IUnknown is the first entry's sub-object: one identity however the object is reached.
    const InterfaceEntry* found = IsEqualIID(iid, IID_IUnknown) ? entries : nullptr;
    for (const InterfaceEntry* e = entries; !found && e->piid; ++e)
        if (IsEqualIID(iid, *e->piid)) found = e;
    if (!found) return E_NOINTERFACE;
    auto* unknown = reinterpret_cast<IUnknown*>(static_cast<char*>(object) + found->offset);
    unknown->AddRef();
    *out = unknown;
    return S_OK;
}

} // namespace fw

CComModule::CComModule() noexcept
{
    InitializeCriticalSection(&m_cs);
    g_current = this;
}

CComModule::~CComModule()
{
    // At process exit the static objects go inside the loader's detach, where the libraries that made the
    // type information may be gone: what is still held is left to the process's end. After an unload by
    // FreeLibrary the application's ExitInstance has already terminated the module.
    if (!ProcessShuttingDown()) Term();
    if (g_current == this) g_current = nullptr;
    DeleteCriticalSection(&m_cs);
}

CComModule* CComModule::Current() noexcept { return g_current; }

bool CComModule::ProcessShuttingDown() noexcept
{
    using ShutdownFn = BOOLEAN(NTAPI*)();
    static const auto inProgress = reinterpret_cast<ShutdownFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlDllShutdownInProgress")));
    // Looked up once by name; when ntdll has no such export, the process is read as not shutting
    // down.
    return inProgress && inProgress();
}

// Only stores the map, instance and library id; nothing is loaded or registered here. A null libid
// keeps the previous id.
HRESULT CComModule::Init(fw::ObjectMapEntry* map, HINSTANCE instance, const GUID* libid) noexcept
{
    m_map = map;
    m_instance = instance;
    if (libid) m_libid = *libid;
    return S_OK;
}

void CComModule::Term() noexcept
{
    // Taken out under the lock but released after it, so no type info's release runs while the
    // module's lock is held.
    std::vector<std::pair<IID, ITypeInfo*>> infos;
    ITypeLib* typeLib = nullptr;
    {
        CriticalSectionLock lock(m_cs);
        infos.swap(m_typeInfos);
        typeLib = m_typeLib;
        m_typeLib = nullptr;
        // Released under the lock: a factory's last release touches nothing but the module's count.
        for (fw::ObjectMapEntry* e = m_map; e && e->pclsid; ++e) {
            IUnknown* factory = e->pCF;
            e->pCF = nullptr;
            if (factory) factory->Release();
        }
    }
    for (auto& info : infos) info.second->Release();
    if (typeLib) typeLib->Release();
}

HRESULT CComModule::GetClassObject(REFCLSID clsid, REFIID iid, void** out) noexcept
{
    if (!out) return E_POINTER;
    *out = nullptr;
    for (fw::ObjectMapEntry* e = m_map; e && e->pclsid; ++e) {
        if (!IsEqualCLSID(*e->pclsid, clsid)) continue;
        // Any apartment may ask: the factory is made once under the lock and published whole, and a
        // caller's reference is taken under the lock too, so Term cannot release it in between.
        CriticalSectionLock lock(m_cs);
        // The first caller for a CLSID creates the factory from the entry's functions and caches
        // it as IUnknown; on failure the entry stays empty, so a later call tries again.
        if (!e->pCF) {
            IUnknown* factory = nullptr;
            HRESULT hr = e->pfnGetClassObject(reinterpret_cast<void*>(e->pfnCreateInstance), IID_IUnknown,
                                              reinterpret_cast<void**>(&factory));
            if (FAILED(hr)) return hr;
            e->pCF = factory;
        }
        // QueryInterface adds the caller's reference; the map keeps its own until Term.
        return e->pCF->QueryInterface(iid, out);
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT CComModule::RegisterServer(BOOL registerTypeLib, const CLSID* only) noexcept
{
    // Stops at the first failure, leaving the entries before it registered; only limits the work
    // to one class. The type library is registered only after every class succeeded.
    for (fw::ObjectMapEntry* e = m_map; e && e->pclsid; ++e) {
        if (only && !IsEqualCLSID(*only, *e->pclsid)) continue;
        HRESULT hr = e->pfnUpdateRegistry(TRUE);
        if (FAILED(hr)) return hr;
    }
    return registerTypeLib ? RegisterTypeLib() : S_OK;
}

HRESULT CComModule::UnregisterServer(BOOL unregisterTypeLib, const CLSID* only) noexcept
{
    for (fw::ObjectMapEntry* e = m_map; e && e->pclsid; ++e) {
        if (only && !IsEqualCLSID(*only, *e->pclsid)) continue;
        HRESULT hr = e->pfnUpdateRegistry(FALSE);
        if (FAILED(hr)) return hr;
    }
    return unregisterTypeLib ? UnRegisterTypeLib() : S_OK;
}

HRESULT CComModule::UpdateRegistryFromResource(UINT id, BOOL doRegister,
                                               const std::vector<fw::RegistrarReplacement>& extra) noexcept
{
    return fw::ComGuard([&] {
        // MODULE, the module's own path, always comes first, followed by the caller's
        // replacements; ComGuard turns exceptions from building them into an HRESULT.
        std::vector<fw::RegistrarReplacement> replacements{{L"MODULE", GetModulePath()}};
        replacements.insert(replacements.end(), extra.begin(), extra.end());
        return fw::RunRegistrarResource(m_instance, id, doRegister != FALSE, replacements);
    });
}

// index is appended as it stands, such as a backslash and resource number after the path; when the
// name cannot be read, the empty path is returned unchanged.
std::wstring CComModule::GetModulePath(const wchar_t* index) const
{
    std::wstring path = fw::ModuleFileName(m_instance);
    if (!path.empty() && index) path += index;
    return path;
}

HRESULT CComModule::LoadTypeLib(const wchar_t* index, ITypeLib** out) const noexcept
{
    if (!out) return E_POINTER;
    *out = nullptr;
    return fw::ComGuard([&] {
        std::wstring path = GetModulePath(index);
        if (path.empty()) return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
        // REGKIND_NONE loads the library without registering it.
        return LoadTypeLibEx(path.c_str(), REGKIND_NONE, out);
    });
}

HRESULT CComModule::RegisterTypeLib(const wchar_t* index) noexcept
{
    return fw::ComGuard([&] {
        ITypeLib* typeLib = nullptr;
        HRESULT hr = LoadTypeLib(index, &typeLib);
        if (FAILED(hr)) return hr;
        std::wstring path = GetModulePath(index);
        hr = ::RegisterTypeLib(typeLib, path.data(), nullptr);
        typeLib->Release();
        return hr;
    });
}

HRESULT CComModule::UnRegisterTypeLib(const wchar_t* index) noexcept
{
    // The library's own GUID, version, lcid and syskind select exactly that registration to
    // remove.
    ITypeLib* typeLib = nullptr;
    HRESULT hr = LoadTypeLib(index, &typeLib);
    if (FAILED(hr)) return hr;
    TLIBATTR* attr = nullptr;
    hr = typeLib->GetLibAttr(&attr);
    if (SUCCEEDED(hr)) {
        hr = ::UnRegisterTypeLib(attr->guid, attr->wMajorVerNum, attr->wMinorVerNum, attr->lcid, attr->syskind);
        typeLib->ReleaseTLibAttr(attr);
    }
    typeLib->Release();
    return hr;
}

HRESULT CComModule::GetTypeInfo(REFIID iid, ITypeInfo** out) noexcept
{
    if (!out) return E_POINTER;
    *out = nullptr;
    // The whole lookup runs under the lock, including the first load of the type library, so two
    // threads cannot load it twice.
    CriticalSectionLock lock(m_cs);
    for (auto& cached : m_typeInfos) {
        if (IsEqualIID(cached.first, iid)) {
            cached.second->AddRef();
            *out = cached.second;
            return S_OK;
        }
    }
    if (!m_typeLib) {
        HRESULT hr = LoadTypeLib(nullptr, &m_typeLib);
        if (FAILED(hr)) return hr;
    }
    ITypeInfo* info = nullptr;
    HRESULT hr = m_typeLib->GetTypeInfoOfGuid(iid, &info);
    if (FAILED(hr)) return hr;
    // A dual interface is found as its dispatch part; calls go through its interface part.
    TYPEATTR* attr = nullptr;
    if (SUCCEEDED(info->GetTypeAttr(&attr))) {
        bool dual = attr->typekind == TKIND_DISPATCH && (attr->wTypeFlags & TYPEFLAG_FDUAL);
        info->ReleaseTypeAttr(attr);
        HREFTYPE ref = 0;
        ITypeInfo* interfacePart = nullptr;
        // Implementation type -1 of a dual dispatch type is its interface part, which replaces the
        // dispatch part when found.
        if (dual && SUCCEEDED(info->GetRefTypeOfImplType(-1, &ref)) &&
            SUCCEEDED(info->GetRefTypeInfo(ref, &interfacePart))) {
            info->Release();
            info = interfacePart;
        }
    }
    // When caching fails the info is released and the call fails, rather than handing out a
    // reference the cache does not also hold.
    try {
        m_typeInfos.emplace_back(iid, info);
    } catch (...) {
        info->Release();
        return E_OUTOFMEMORY;
    }
    // One reference stays with the cache until Term; the added one goes to the caller.
    info->AddRef();
    *out = info;
    return S_OK;
}
