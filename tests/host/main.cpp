// The stand-in tests. Run with "--check-scenario-file <path>", the exe is the second process of the
// round-trip test: it opens the file in new objects and checks every sample (exit code 0 when all hold).
#include <windows.h>
#include <cstdio>
#include <cwchar>
#include <gtest/gtest.h>
#include "ScenarioSamples.h"
#include "StandinScript.h"
#include "com/ComBSTR.h"

namespace {

int CheckFileInThisProcess(const wchar_t* path)
{
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 10;
    int code = 0;
    {
        // The file gets the rack before it opens, as every caller hands it; the host's run-time recovery
        // reads the same file.
        CComPtr<IHostScript> script;
        CComPtr<IObjectRack> rack;
        CComPtr<IUnknown> replay;
        GUID iid = __uuidof(IReplayRecovery);
        CComPtr<IRecoveryRepository> repository;
        HRESULT hr = script.CoCreateInstance(L"HostStandins.Script");
        if (SUCCEEDED(hr)) hr = script->CreateRack(&rack);
        if (SUCCEEDED(hr)) hr = repository.CoCreateInstance(L"Orrin.RecoveryRepository");
        CComQIPtr<IObjectRackClient> client(repository.p);
        if (SUCCEEDED(hr)) hr = client ? client->SetRack(rack) : E_NOINTERFACE;
        if (SUCCEEDED(hr)) hr = repository->Open(CComBSTR(path), 1);
        std::wstring differs = SUCCEEDED(hr) ? hosttest::CheckScenarioFile(repository) : L"open failed";
        if (differs.empty() && FAILED(rack->GetObject(CComBSTR(L"Replay Recovery"), &iid, &replay)))
            differs = L"no run-time recovery";
        CComQIPtr<IReplayRecovery> recovery(replay.p);
        for (const hosttest::ScenarioSample& sample : hosttest::ScenarioSamples()) {
            if (!differs.empty()) break;
            CComPtr<IRecoveryScenario> scenario;
            if (!recovery || FAILED(recovery->LoadScenario(CComBSTR(path), CComBSTR(sample.name), &scenario)))
                differs = std::wstring(L"LoadScenario ") + sample.name;
            else
                differs = sample.check(scenario);
        }
        if (script) script->Reset();
        if (!differs.empty()) {
            fwprintf(stderr, L"second process: %ls\n", differs.c_str());
            code = 1;
        }
    }
    CoUninitialize();
    return code;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc == 3 && std::wcscmp(argv[1], L"--check-scenario-file") == 0) return CheckFileInThisProcess(argv[2]);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
