// The host framework library: hands out the host's current test. The stand-in asks the stand-ins' script
// for it, so a test chooses whether there is a current test and what it answers.
#include <windows.h>
#include <objbase.h>
#include "RuvApplication.h"
#include "StandinScript.h"
#include "com/ComBSTR.h"
#include "com/ComPtr.h"
#include "com/ComVariant.h"

namespace {

CComPtr<IHostScript> Script()
{
    CComPtr<IHostScript> script;
    script.CoCreateInstance(L"HostStandins.Script", nullptr, CLSCTX_INPROC_SERVER);
    return script;
}

} // namespace

extern "C" HRESULT WINAPI RuvGetCurrentTest(IUnknown** test)
{
    if (!test) return E_POINTER;
    *test = nullptr;
    try {
        CComPtr<IHostScript> script = Script();
        return script ? script->GetCurrentTest(test) : REGDB_E_CLASSNOTREG;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

extern "C" long WINAPI RuvGetCurrentTestIsTemplate()
{
    try {
        CComPtr<IHostScript> script = Script();
        CComVariant answer;
        if (!script || script->PeekAnswer(CComBSTR(L"CurrentTest.IsTemplate"), &answer) != S_OK) return 0;
        return SUCCEEDED(answer.ChangeType(VT_I4)) ? answer.lVal : 0;
    } catch (...) {
        return 0;
    }
}
