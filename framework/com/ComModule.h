#pragma once
// The COM module: object map, lock count, cached class factories, the library's type library and
// registration through registrar scripts. One static instance per library.
#include <windows.h>
#include <oleauto.h>
#include <string>
#include <utility>
#include <vector>
#include "com/ComObject.h"
#include "com/Registrar.h"

namespace fw {

// The full file name of module (any length); empty when it cannot be read.
std::wstring ModuleFileName(HMODULE module);

// One creatable class: identifier, registration function, class-factory creator, instance creator, and
// the class factory once it was made.
struct ObjectMapEntry {
    const CLSID* pclsid;
    HRESULT(WINAPI* pfnUpdateRegistry)(BOOL bRegister);
    CreatorFunc pfnGetClassObject;
    CreatorFunc pfnCreateInstance;
    IUnknown* pCF;
};

} // namespace fw

#define BEGIN_OBJECT_MAP(name) ::fw::ObjectMapEntry name[] = {
#define OBJECT_ENTRY(clsid, Class)                                                                        \
    {&(clsid), &Class::UpdateRegistry, &Class::_ClassFactoryCreatorClass::CreateInstance,                 \
     &Class::_CreatorClass::CreateInstance, nullptr},
#define END_OBJECT_MAP()                                                                                  \
    { nullptr, nullptr, nullptr, nullptr, nullptr }                                                       \
    }                                                                                                     \
    ;

// The server exports of a library whose classes all come from the module's object map and whose
// registration is one registrar script in its resources: it may unload once nothing holds a lock.
#define FW_SCRIPT_REGISTERED_SERVER_EXPORTS(module, registrarId)                                          \
    STDAPI DllCanUnloadNow() { return (module).GetLockCount() == 0 ? S_OK : S_FALSE; }                     \
    STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out)                                      \
    {                                                                                                     \
        return (module).GetClassObject(clsid, iid, out);                                                  \
    }                                                                                                     \
    STDAPI DllRegisterServer() { return (module).UpdateRegistryFromResource(registrarId, TRUE); }          \
    STDAPI DllUnregisterServer() { return (module).UpdateRegistryFromResource(registrarId, FALSE); }

class CComModule {
public:
    CComModule() noexcept;
    ~CComModule();
    CComModule(const CComModule&) = delete;
    CComModule& operator=(const CComModule&) = delete;

    // The module object of this library (the last one constructed), or none.
    static CComModule* Current() noexcept;
    // True while the process is exiting (the loader is detaching every library).
    static bool ProcessShuttingDown() noexcept;

    // Records the map, the instance handle (resources and type library) and the type library's identifier.
    // Cheap: safe inside the DLL entry.
    HRESULT Init(fw::ObjectMapEntry* map, HINSTANCE instance, const GUID* libid = nullptr) noexcept;
    // Releases the cached class factories and type information.
    void Term() noexcept;

    HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** out) noexcept;

    LONG Lock() noexcept { return InterlockedIncrement(&m_lockCount); }
    LONG Unlock() noexcept { return InterlockedDecrement(&m_lockCount); }
    LONG GetLockCount() const noexcept { return m_lockCount; }

    HINSTANCE GetModuleInstance() const noexcept { return m_instance; }
    HINSTANCE GetResourceInstance() const noexcept { return m_instance; }
    const GUID& GetLibId() const noexcept { return m_libid; }

    // Standard registration over the object map: each entry's registration function in map order; the
    // first failure ends the loop. Optionally the type library as well, under the module's full path.
    HRESULT RegisterServer(BOOL registerTypeLib = FALSE, const CLSID* only = nullptr) noexcept;
    HRESULT UnregisterServer(BOOL unregisterTypeLib = FALSE, const CLSID* only = nullptr) noexcept;

    // Runs the REGISTRY resource id with the module replacements (MODULE: the full path) and extra ones.
    HRESULT UpdateRegistryFromResource(UINT id, BOOL doRegister,
                                       const std::vector<fw::RegistrarReplacement>& extra = {}) noexcept;

    // The module's full file name, with index appended when given ("" when it cannot be read).
    std::wstring GetModulePath(const wchar_t* index = nullptr) const;
    // Loads the module's own type library from its file (never through the registry), at index when given.
    HRESULT LoadTypeLib(const wchar_t* index, ITypeLib** out) const noexcept;
    HRESULT RegisterTypeLib(const wchar_t* index = nullptr) noexcept;
    HRESULT UnRegisterTypeLib(const wchar_t* index = nullptr) noexcept;

    // Type information of an interface of the module's own type library (the interface part of a dual
    // interface), loaded on first use and kept until Term.
    HRESULT GetTypeInfo(REFIID iid, ITypeInfo** out) noexcept;

private:
    CRITICAL_SECTION m_cs;
    fw::ObjectMapEntry* m_map = nullptr;
    HINSTANCE m_instance = nullptr;
    GUID m_libid = GUID_NULL;
    LONG m_lockCount = 0;
    ITypeLib* m_typeLib = nullptr;
    std::vector<std::pair<IID, ITypeInfo*>> m_typeInfos;
};
