// The floor of loading an in-process server: a DLL built with the same compiler, flags and static runtime as
// the library, whose only work is to hand out one class factory.
#include <windows.h>
#include <objbase.h>
#include <unknwn.h>

namespace {

// {6F0C3E0B-8C1D-4E5B-9B7A-2D64E1A0F7C3}
const CLSID kEmptyClass = {0x6f0c3e0b, 0x8c1d, 0x4e5b, {0x9b, 0x7a, 0x2d, 0x64, 0xe1, 0xa0, 0xf7, 0xc3}};

LONG g_locks = 0;

class Factory final : public IClassFactory {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        if (!out) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *out = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(::InterlockedIncrement(&g_locks)); }
    STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(::InterlockedDecrement(&g_locks)); }
    STDMETHODIMP CreateInstance(IUnknown*, REFIID, void** out) override
    {
        if (out) *out = nullptr;
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    STDMETHODIMP LockServer(BOOL lock) override
    {
        if (lock) ::InterlockedIncrement(&g_locks);
        else ::InterlockedDecrement(&g_locks);
        return S_OK;
    }
};

Factory g_factory;

} // namespace

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* out)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    if (clsid != kEmptyClass) return CLASS_E_CLASSNOTAVAILABLE;
    return g_factory.QueryInterface(iid, out);
}

STDAPI DllCanUnloadNow()
{
    return g_locks == 0 ? S_OK : S_FALSE;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) ::DisableThreadLibraryCalls(instance);
    return TRUE;
}
