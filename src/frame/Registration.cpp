#include "frame/Registration.h"
#include <cwchar>
#include <iterator>
#include <string_view>
#include <string>
#include <vector>
#include "com/ComBSTR.h"
#include "com/ComPtr.h"
#include "com/RegKey.h"
#include "frame/MendpaneApp.h"

namespace {

const wchar_t kRefCount[] = L"RefCount";
// RegisterTypeLib writes the platform key of the build it runs in.
#ifdef _WIN64
const wchar_t kTypeLibPlatform[] = L"win64";
#else
const wchar_t kTypeLibPlatform[] = L"win32";
#endif
// The wait before the one retry of a failed type library registration (another installer may hold it).
const DWORD kTypeLibRetryDelayMs = 172;

// The bare file name, with the type library's index text appended when one is given.
std::wstring BareTypeLibPath(const wchar_t* index)
{
    wchar_t name[MAX_PATH];
    GetModuleFileNameOnly(g_module.GetModuleInstance(), name);
    std::wstring path = name;
    if (index) path += index;
    return path;
}

struct LibIdentity {
    GUID guid;
    WORD major;
    WORD minor;
    LCID lcid;
    SYSKIND syskind;
    wchar_t countKey[128];
};

HRESULT ReadLibIdentity(ITypeLib* typeLib, LibIdentity& id)
{
    TLIBATTR* attr = nullptr;
    HRESULT hr = typeLib->GetLibAttr(&attr);
    if (FAILED(hr)) return hr;
    id = {attr->guid, attr->wMajorVerNum, attr->wMinorVerNum, attr->lcid, attr->syskind, {}};
    bool formed = TypeLibCountKeyName(*attr, id.countKey, std::size(id.countKey));
    typeLib->ReleaseTLibAttr(attr);
    return formed ? S_OK : E_UNEXPECTED;
}

} // namespace

HKEY OpenClsidSubKey(REFCLSID clsid, const wchar_t* subKey) noexcept
{
    if (!subKey) return nullptr;
    wchar_t clsidText[40];
    if (!StringFromGUID2(clsid, clsidText, 40)) return nullptr;
    wchar_t name[MAX_PATH];
    int n = _snwprintf(name, std::size(name), L"CLSID\\%ls\\%ls", clsidText, subKey);
    if (n < 0 || static_cast<size_t>(n) >= std::size(name)) return nullptr;
    name[std::size(name) - 1] = L'\0';
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, name, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return nullptr;
    return key;
}

void GetModuleFileNameOnly(HMODULE module, wchar_t (&name)[MAX_PATH]) noexcept
{
    name[0] = L'\0';
    // The full path may be longer than MAX_PATH; the name alone always fits.
    std::wstring path;
    try {
        path = fw::ModuleFileName(module);
    } catch (...) {
        return;
    }
    size_t slash = path.rfind(L'\\');
    std::wstring_view file = slash == std::wstring::npos ? std::wstring_view(path)
                                                         : std::wstring_view(path).substr(slash + 1);
    if (file.size() >= MAX_PATH) return;
    file.copy(name, file.size());
    name[file.size()] = L'\0';
}

DWORD AdjustRegistrationCount(HKEY key, bool up) noexcept
{
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof(value);
    LONG read = RegQueryValueExW(key, kRefCount, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    DWORD count = (read == ERROR_SUCCESS && type == REG_DWORD && size == sizeof(DWORD)) ? value : 0;
    if (up) {
        ++count;
    } else if (count >= 2) {
        --count;
    } else if (count == 1) {
        RegDeleteValueW(key, kRefCount);
        return 0;
    } else {
        return 0;
    }
    RegSetValueExW(key, kRefCount, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), sizeof(count));
    return count;
}

bool TypeLibCountKeyName(const TLIBATTR& attr, wchar_t* buffer, size_t size) noexcept
{
    wchar_t libid[40];
    if (!buffer || size == 0 || !StringFromGUID2(attr.guid, libid, 40)) return false;
    int n = _snwprintf(buffer, size, L"TypeLib\\%ls\\%d.%d\\%d\\%ls", libid, attr.wMajorVerNum,
                       attr.wMinorVerNum, static_cast<int>(attr.lcid), kTypeLibPlatform);
    buffer[size - 1] = L'\0';
    return n >= 0 && static_cast<size_t>(n) < size;
}

HRESULT UpdateRegistryCounted(UINT scriptId, BOOL doRegister, REFCLSID clsid) noexcept
{
    return fw::ComGuard([&] {
        wchar_t name[MAX_PATH];
        GetModuleFileNameOnly(g_module.GetModuleInstance(), name);
        const std::vector<fw::RegistrarReplacement> replacements{{L"RELATIVE_PATH", name}};

        HRESULT hr = S_OK;
        if (doRegister) {
            hr = g_module.UpdateRegistryFromResource(scriptId, TRUE, replacements);
            if (FAILED(hr)) return hr;
        }
        CRegKey key(OpenClsidSubKey(clsid, L"InprocServer32"));
        if (!key) return E_FAIL;
        DWORD count = AdjustRegistrationCount(key, doRegister != FALSE);
        key.Close();
        if (!doRegister && count == 0) {
            // The last user is gone: the script removes the ProgIDs and the class key with all it holds.
            g_module.UpdateRegistryFromResource(scriptId, FALSE, replacements);
        }
        return doRegister ? hr : S_OK;
    });
}

HRESULT RegisterServerCounted(const wchar_t* typeLibIndex) noexcept
{
    return fw::ComGuard([&] {
        HRESULT hr = S_OK;
        if (!typeLibIndex) {
            hr = g_module.RegisterServer(TRUE);
            if (FAILED(hr)) return hr;
        }
        CComPtr<ITypeLib> typeLib;
        hr = g_module.LoadTypeLib(typeLibIndex, &typeLib);
        if (FAILED(hr)) return hr;

        // Registered once more under the bare name, as the classes are: the host finds the library
        // through the loader's search path.
        std::wstring path = BareTypeLibPath(typeLibIndex);
        CComBSTR helpFolder(L"");
        if (FAILED(::RegisterTypeLib(typeLib, path.data(), helpFolder))) {
            Sleep(kTypeLibRetryDelayMs);
            ::RegisterTypeLib(typeLib, path.data(), helpFolder);
        }

        LibIdentity id;
        hr = ReadLibIdentity(typeLib, id);
        if (FAILED(hr)) return hr;
        CRegKey key;
        if (RegOpenKeyExW(HKEY_CLASSES_ROOT, id.countKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return E_FAIL;
        AdjustRegistrationCount(key, true);
        return S_OK;
    });
}

HRESULT UnregisterServerCounted(const wchar_t* typeLibIndex) noexcept
{
    return fw::ComGuard([&] {
        CComPtr<ITypeLib> typeLib;
        HRESULT hr = g_module.LoadTypeLib(typeLibIndex, &typeLib);
        if (FAILED(hr)) return hr;
        LibIdentity id;
        hr = ReadLibIdentity(typeLib, id);
        if (FAILED(hr)) return hr;

        CRegKey key;
        if (RegOpenKeyExW(HKEY_CLASSES_ROOT, id.countKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return E_FAIL;
        DWORD remaining = AdjustRegistrationCount(key, false);
        key.Close();

        // A class that cannot be unregistered ends the loop (the classes after it stay registered with
        // their counts) and is reported in the result.
        HRESULT classes = typeLibIndex ? S_OK : g_module.UnregisterServer(FALSE);

        HRESULT typeLibResult;
        if (remaining > 0) {
            std::wstring path = BareTypeLibPath(typeLibIndex);
            CComBSTR helpFolder(L"");
            typeLibResult = ::RegisterTypeLib(typeLib, path.data(), helpFolder);
        } else {
            // The system loads the library from its registered path to learn which interface keys to
            // remove. That path is the bare name, found only along this process's search path (an
            // uninstaller unregistering by full path from its own folder would fail with
            // TYPE_E_INVALIDSTATE and leave every key behind): point it at the module's full path first.
            const std::wstring full = g_module.GetModulePath(typeLibIndex);
            CComBSTR helpFolder(L"");
            if (!full.empty()) ::RegisterTypeLib(typeLib, const_cast<wchar_t*>(full.c_str()), helpFolder);
            typeLibResult = ::UnRegisterTypeLib(id.guid, id.major, id.minor, id.lcid, id.syskind);
        }
        if (FAILED(typeLibResult)) return typeLibResult;
        if (FAILED(classes)) return classes;
        return remaining > 0 ? S_FALSE : S_OK;
    });
}
