// A host program of its own folder for the Recovery page's help: it loads the library given on its command
// line from where it lies, makes the Recovery page through the library's class object, tells the host
// stand-ins that the current test is a template, asks the page for help and writes each help path it opened
// (one per line, UTF-16) to the output file. With a third argument it first loads that copy of the host framework
// library, as a host that holds it would.
//
//   settings_help_probe.exe <library path> <output file> [host framework library to hold]
//
// Exit code 0 when the page was made and asked; the test reads the file.
#include <windows.h>
#include <objbase.h>
#include <ocidl.h>

#include <string>

#include "StandinScript.h"
#include "com/ComBSTR.h"
#include "com/ComPtr.h"
#include "com/ComVariant.h"
#include "support/HelpCapture.h"

namespace {

int Probe(const wchar_t* library, const wchar_t* output, const wchar_t* hold)
{
    CComPtr<IHostScript> script;
    if (FAILED(script.CoCreateInstance(CLSID_StandinScript, nullptr, CLSCTX_INPROC_SERVER)) || !script) return 2;
    script->Reset();
    if (FAILED(script->SetAnswer(CComBSTR(L"CurrentTest.IsTemplate"), CComVariant(1L)))) return 3;
    if (hold && !::LoadLibraryW(hold)) return 4;

    HMODULE product = ::LoadLibraryW(library);
    if (!product) return 5;
    using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    auto getClassObject = reinterpret_cast<GetClassObject>(reinterpret_cast<void*>(::GetProcAddress(product, "DllGetClassObject")));
    CLSID page;
    if (!getClassObject || FAILED(::CLSIDFromProgID(L"Orrin.RecoveryPP", &page))) return 6;
    CComPtr<IClassFactory> factory;
    if (FAILED(getClassObject(page, IID_IClassFactory, reinterpret_cast<void**>(&factory))) || !factory) return 7;
    CComPtr<IPropertyPage> recovery;
    if (FAILED(factory->CreateInstance(nullptr, IID_IPropertyPage, reinterpret_cast<void**>(&recovery))) || !recovery)
        return 8;

    drv::HelpCapture help;
    recovery->Help(nullptr);
    std::wstring lines;
    for (const auto& opened : help.Opened()) lines += opened.path + L"\n";
    HANDLE file = ::CreateFileW(output, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 9;
    DWORD written = 0;
    const BOOL wrote = ::WriteFile(file, lines.data(), static_cast<DWORD>(lines.size() * sizeof(wchar_t)), &written, nullptr);
    ::CloseHandle(file);
    if (!wrote) return 10;
    recovery.Release();
    factory.Release();
    script->Reset();
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3) return 1;
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const int result = Probe(argv[1], argv[2], argc > 3 ? argv[3] : nullptr);
    ::CoUninitialize();
    return result;
}
