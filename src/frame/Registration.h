#pragma once
// Reference-counted registration. Every class's InprocServer32 key and the type library's platform key
// carry a REG_DWORD "RefCount": each registration raises it, each unregistration lowers it, and only an
// unregistration that brings it to 0 (or finds none) removes the entries, so several installations can
// share one registration.
#include <windows.h>
#include <oleauto.h>

// HKEY_CLASSES_ROOT\CLSID\{clsid}\subKey opened with full access, or null. The caller closes it.
HKEY OpenClsidSubKey(REFCLSID clsid, const wchar_t* subKey) noexcept;

// The module's file name without its folder; empty when it cannot be read.
void GetModuleFileNameOnly(HMODULE module, wchar_t (&name)[MAX_PATH]) noexcept;

// Raises or lowers "RefCount" in key and returns the new count. A missing count, or one that is not a
// 4-byte REG_DWORD, reads as 0. Going down, 1 deletes the value and 0 is left alone.
DWORD AdjustRegistrationCount(HKEY key, bool up) noexcept;

// A class's registration function: its registrar script with RELATIVE_PATH = the library's bare file name,
// and the class's count.
HRESULT UpdateRegistryCounted(UINT scriptId, BOOL doRegister, REFCLSID clsid) noexcept;

// The exports' work. typeLibIndex is the resource index text of a further type library ("\\2"); without
// it the classes of the object map are (un)registered as well.
HRESULT RegisterServerCounted(const wchar_t* typeLibIndex = nullptr) noexcept;
HRESULT UnregisterServerCounted(const wchar_t* typeLibIndex = nullptr) noexcept;

// The registry key under HKEY_CLASSES_ROOT that carries the type library's count:
// TypeLib\{libid}\major.minor\lcid\<platform>, platform being the key RegisterTypeLib writes on this build.
bool TypeLibCountKeyName(const TLIBATTR& attr, wchar_t* buffer, size_t size) noexcept;

#define DECLARE_REGISTRY_COUNTED(scriptId)                                                                  \
    static HRESULT WINAPI UpdateRegistry(BOOL doRegister)                                                   \
    {                                                                                                       \
        return UpdateRegistryCounted(scriptId, doRegister, GetObjectCLSID());                               \
    }
