// The demo host: does what the host does with Mendpane. It starts the host's stand-ins, fills an object
// rack, creates Mendpane's objects by ProgID, hands each the rack and calls its modal method, then says
// plainly what came back. With --screenshots <folder> it runs unattended: every window shown is saved
// as a picture and closed.
#include <windows.h>
#include <objbase.h>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>
#include <memory>
#include "AddinWalk.h"
#include "DialogCamera.h"
#include "HostContracts.h"
#include "ManagerWalk.h"
#include "ObjectStateWalk.h"
#include "CrashWalk.h"
#include "WizardWalk.h"
#include "SettingsWalk.h"
#include "StandinScript.h"
#include "com/ComBSTR.h"
#include "com/ComPtr.h"
#include "com/ComVariant.h"

namespace {

const wchar_t kMainClass[] = L"MendpaneDemoHost";
HANDLE g_done = nullptr;

struct Options {
    std::wstring screenshots;
    std::vector<std::wstring> objects;
};

Options ReadOptions(int argc, wchar_t** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        if (std::wcscmp(argv[i], L"--screenshots") == 0 && i + 1 < argc)
            options.screenshots = argv[++i];
        else if (std::wcscmp(argv[i], L"--object") == 0 && i + 1 < argc)
            options.objects.push_back(argv[++i]);
    }
    // What the host does first: it opens the Recovery Scenario Manager.
    if (options.objects.empty()) {
        options.objects.push_back(L"Orrin.RecoveryDlg");
        // Unattended, the wizard then runs on its own along the main road and the crash road.
        if (!options.screenshots.empty()) {
            options.objects.push_back(L"Orrin.RecoveryWizard");
            options.objects.push_back(L"Orrin.RecoveryWizard");
        }
    }
    return options;
}

const wchar_t* HresultName(HRESULT hr)
{
    switch (hr) {
    case S_OK: return L"S_OK";
    case S_FALSE: return L"S_FALSE";
    case E_NOTIMPL: return L"E_NOTIMPL";
    case E_FAIL: return L"E_FAIL";
    case E_NOINTERFACE: return L"E_NOINTERFACE";
    case E_INVALIDARG: return L"E_INVALIDARG";
    case REGDB_E_CLASSNOTREG: return L"REGDB_E_CLASSNOTREG";
    case CO_E_CLASSSTRING: return L"CO_E_CLASSSTRING";
    default: return L"";
    }
}

void Report(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    vfwprintf(stdout, format, args);
    va_end(args);
    fflush(stdout);
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        RECT r;
        GetClientRect(window, &r);
        DrawTextW(dc, L"Vestrel Workbench (demo host)", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        EndPaint(window, &paint);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND CreateMainWindow()
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = MainWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
    wc.lpszClassName = kMainClass;
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, kMainClass, L"Vestrel Workbench - demo host", WS_OVERLAPPEDWINDOW, 40, 40, 900,
                                  650, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window) {
        ShowWindow(window, SW_SHOW);
        UpdateWindow(window);
    }
    return window;
}

// Calls a method of the object's dual interface through its method-table slot, found in the library's
// type information. (Calling through IDispatch::Invoke would lose S_FALSE, which tells a cancel.)
HRESULT CallBySlot(IUnknown* object, const wchar_t* name, INVOKEKIND kind, IUnknown* argument)
{
    CComQIPtr<IDispatch> dispatch(object);
    if (!dispatch) return E_NOINTERFACE;
    CComPtr<ITypeInfo> info;
    HRESULT hr = dispatch->GetTypeInfo(0, LOCALE_USER_DEFAULT, &info);
    if (FAILED(hr)) return hr;
    // A dual interface's dispatch part leads to its method-table part.
    HREFTYPE ref = 0;
    CComPtr<ITypeInfo> vtableInfo;
    if (SUCCEEDED(info->GetRefTypeOfImplType(-1, &ref)) && SUCCEEDED(info->GetRefTypeInfo(ref, &vtableInfo)))
        info = vtableInfo;
    TYPEATTR* attributes = nullptr;
    hr = info->GetTypeAttr(&attributes);
    if (FAILED(hr)) return hr;
    IID iid = attributes->guid;
    WORD functions = attributes->cFuncs;
    info->ReleaseTypeAttr(attributes);
    short slot = -1;
    for (WORD i = 0; i < functions && slot < 0; ++i) {
        FUNCDESC* function = nullptr;
        if (FAILED(info->GetFuncDesc(i, &function))) continue;
        CComBSTR functionName;
        UINT count = 0;
        info->GetNames(function->memid, &functionName, 1, &count);
        if (function->invkind == kind && functionName == name) slot = function->oVft / sizeof(void*);
        info->ReleaseFuncDesc(function);
    }
    if (slot < 0) return DISP_E_UNKNOWNNAME;
    CComPtr<IUnknown> typed;
    hr = object->QueryInterface(iid, reinterpret_cast<void**>(&typed));
    if (FAILED(hr)) return hr;
    void** table = *reinterpret_cast<void***>(typed.p);
    if (kind == INVOKE_PROPERTYPUT)
        return reinterpret_cast<HRESULT(STDMETHODCALLTYPE*)(IUnknown*, IUnknown*)>(table[slot])(typed, argument);
    return reinterpret_cast<HRESULT(STDMETHODCALLTYPE*)(IUnknown*)>(table[slot])(typed);
}

std::wstring PropertyText(IUnknown* object, const wchar_t* name)
{
    CComQIPtr<IDispatch> dispatch(object);
    DISPID id = 0;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    if (!dispatch || FAILED(dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id))) return L"";
    DISPPARAMS none = {};
    CComVariant value;
    if (FAILED(dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr)))
        return L"";
    return value.vt == VT_BSTR && value.bstrVal ? value.bstrVal : L"";
}

// An object-valued property read through IDispatch (null when there is none).
CComPtr<IUnknown> PropertyObject(IUnknown* object, const wchar_t* name)
{
    CComQIPtr<IDispatch> dispatch(object);
    DISPID id = 0;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    if (!dispatch || FAILED(dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id))) return nullptr;
    DISPPARAMS none = {};
    CComVariant value;
    if (FAILED(dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr)))
        return nullptr;
    if ((value.vt != VT_UNKNOWN && value.vt != VT_DISPATCH) || !value.punkVal) return nullptr;
    return CComPtr<IUnknown>(value.punkVal);
}

void DescribeResult(const std::wstring& progId, HRESULT hr, IUnknown* object, bool unattended)
{
    Report(L"%ls: DoModal returned 0x%08lX %ls\n", progId.c_str(), static_cast<unsigned long>(hr), HresultName(hr));
    if (hr == S_OK) {
        std::wstring scenario = PropertyText(object, L"ScenarioName");
        Report(L"  finished%ls%ls\n", scenario.empty() ? L"" : L"; new scenario: ", scenario.c_str());
    } else if (hr == S_FALSE) {
        Report(unattended ? L"  cancelled: the unattended demo closes each window once it is pictured\n"
                          : L"  the user cancelled\n");
    } else if (hr == E_NOTIMPL) {
        Report(L"  its dialogs do not exist yet: nothing was shown\n");
    } else if (hr == E_FAIL) {
        Report(L"  it refused to run (no rack or no scenario file)\n");
    } else {
        Report(L"  it failed\n");
    }
}

// A scenario file in the demo's test folder, so that a dialog that lists or opens files has one.
void WriteDemoScenarioFile(IObjectRack* rack, const std::wstring& path)
{
    CComPtr<IRecoveryRepository> repository;
    CComPtr<IRecoveryScenario> scenario;
    CComPtr<IPopUpRecoveryTrigger> trigger;
    CComPtr<IProcessControlRecoveryAction> close;
    if (FAILED(repository.CoCreateInstance(L"Orrin.RecoveryRepository")) ||
        FAILED(scenario.CoCreateInstance(L"Orrin.ReplayRecoveryScenario")) ||
        FAILED(trigger.CoCreateInstance(L"Orrin.PopUpRecoveryTrigger")) ||
        FAILED(close.CoCreateInstance(L"Orrin.ProcessControlRecoveryAction")))
        return;
    CComQIPtr<IObjectRackClient> client(repository.p);
    if (client) client->SetRack(rack);
    trigger->put_WindowTitle(CComBSTR(L"Error"), 0);
    SAFEARRAY* names = SafeArrayCreateVector(VT_BSTR, 0, 1);
    LONG i = 0;
    SafeArrayPutElement(names, &i, CComBSTR(L"flight.exe").m_str);
    close->put_ProcessNames(names);
    SafeArrayDestroy(names);
    SAFEARRAY* operations = SafeArrayCreateVector(VT_UNKNOWN, 0, 1);
    SafeArrayPutElement(operations, &i, close.p);
    scenario->put_PostRecoveryOption(2);
    scenario->put_Trigger(trigger);
    scenario->put_Operations(operations);
    scenario->put_Description(CComBSTR(L"Closes the application when an error pop-up appears."));
    SafeArrayDestroy(operations);
    repository->Open(nullptr, 0);
    repository->AddScenario(scenario, CComBSTR(L"Error pop-up"), 0);
    repository->Save(CComBSTR(path.c_str()), 1);
}

int RunDemo(const Options& options)
{
    HWND mainWindow = CreateMainWindow();
    if (!mainWindow) {
        Report(L"demo host: no main window\n");
        return 2;
    }
    CComPtr<IHostScript> script;
    if (FAILED(script.CoCreateInstance(L"HostStandins.Script", nullptr, CLSCTX_INPROC_SERVER))) {
        Report(L"demo host: the host stand-ins are not registered (HostStandins.dll)\n");
        return 2;
    }
    script->Reset();
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring base = std::wstring(temp) + L"MendpaneDemo";
    CreateDirectoryW(base.c_str(), nullptr);
    CreateDirectoryW((base + L"\\Test").c_str(), nullptr);
    CreateDirectoryW((base + L"\\Repository").c_str(), nullptr);
    // The host as a person uses it: real message boxes and file dialogs, owned by the main window.
    script->SetAnswer(CComBSTR(L"HostApp.WindowHandle"), CComVariant(static_cast<long>(HandleToLong(mainWindow))));
    script->SetAnswer(CComBSTR(L"MessageBox.Interactive"), CComVariant(1L));
    script->SetAnswer(CComBSTR(L"FileDialog.Interactive"), CComVariant(1L));
    script->SetAnswer(CComBSTR(L"Test.Folder"), CComVariant((base + L"\\Test").c_str()));
    script->SetAnswer(CComBSTR(L"Repository.Root"), CComVariant((base + L"\\Repository").c_str()));
    script->SetAnswer(CComBSTR(L"TestOptions.RegistryPath"), CComVariant(L"Software\\Vestrel\\Workbench\\DemoTest"));

    CComPtr<IObjectRack> rack;
    if (FAILED(script->CreateRack(&rack))) {
        Report(L"demo host: could not fill the object rack\n");
        return 2;
    }
    std::wstring demoFile = base + L"\\Test\\Demo.wkz";
    WriteDemoScenarioFile(rack, demoFile);
    Report(L"demo host: rack filled (TestOptions, RecordMgr, RACK_FILE_LOCATOR, Replay Recovery, ActiveFlow); "
           L"scenario file %ls\n", demoFile.c_str());

    DialogCamera camera(options.screenshots, mainWindow, true);
    if (!options.screenshots.empty()) {
        CreateDirectoryW(options.screenshots.c_str(), nullptr);
        camera.Start();
    }
    bool shownAny = false;
    bool walkFailed = false;
    size_t walkedPictures = 0;
    int wizardWalks = 0;
    // A version-8 library brings its add-in: that host opens the manager from the add-in's menu command.
    DemoAddin addin(rack);
    for (const std::wstring& progId : options.objects) {
        const bool viaAddin = progId == L"Orrin.RecoveryDlg" && addin.Connected();
        CComPtr<IUnknown> object;
        HRESULT hr = viaAddin ? S_OK : object.CoCreateInstance(progId.c_str(), nullptr, CLSCTX_ALL);
        if (FAILED(hr)) {
            Report(L"%ls: could not be created: 0x%08lX %ls (is Mendpane.dll registered?)\n", progId.c_str(),
                   static_cast<unsigned long>(hr), HresultName(hr));
            continue;
        }
        // The rack first, then the inputs, then the modal method: the order the host keeps.
        CComQIPtr<IObjectRackClient> client(object.p);
        if (client) client->SetRack(rack);
        CComPtr<IRecoveryRepository> repository;
        if (progId == L"Orrin.RecoveryWizard") {
            if (SUCCEEDED(repository.CoCreateInstance(L"Orrin.RecoveryRepository"))) {
                CComQIPtr<IObjectRackClient> repositoryClient(repository.p);
                if (repositoryClient) repositoryClient->SetRack(rack);
                repository->Open(nullptr, 0);
                CallBySlot(object, L"Repository", INVOKE_PROPERTYPUT, repository);
            }
        }
        // Unattended, the wizard is walked along its main road instead of being cancelled on its first stop.
        std::unique_ptr<WizardWalk> walk;
        if (progId == L"Orrin.RecoveryWizard" && !options.screenshots.empty()) {
            camera.Stop();
            if (wizardWalks++ == 0)
                walk = std::make_unique<WizardWalk>(options.screenshots, mainWindow);
            else
                walk = std::make_unique<CrashWalk>(options.screenshots, mainWindow);
            walk->Start();
        }
        // Unattended, the manager is walked through its commands (the wizard's road among them).
        std::unique_ptr<ManagerWalk> managerWalk;
        if (progId == L"Orrin.RecoveryDlg" && !options.screenshots.empty()) {
            camera.Stop();
            managerWalk = std::make_unique<ManagerWalk>(options.screenshots, mainWindow, script, base + L"\\Test\\Walk.wkz");
            managerWalk->Start();
        }
        hr = viaAddin ? addin.ChooseManagerCommand() : CallBySlot(object, L"DoModal", INVOKE_FUNC, nullptr);
        if (managerWalk) {
            managerWalk->Stop();
            walkedPictures += managerWalk->Saved().size() + managerWalk->WizardPictures();
            Report(L"%ls: walked the manager in %u picture(s) and %u wizard page(s)%ls\n", progId.c_str(),
                   static_cast<unsigned>(managerWalk->Saved().size()),
                   static_cast<unsigned>(managerWalk->WizardPictures()),
                   managerWalk->Finished() ? L" to Close" : L"");
            for (const std::wstring& path : managerWalk->Failed())
                Report(L"demo host: no picture could be saved as %ls\n", path.c_str());
            camera.Start();
        }
        if (walk) {
            walk->Stop();
            walkedPictures += walk->Saved().size();
            Report(L"%ls: walked %u page(s) of the wizard's main road%ls\n", progId.c_str(),
                   static_cast<unsigned>(walk->Saved().size()), walk->Finished() ? L" to Finish" : L"");
            for (const std::wstring& path : walk->Failed()) Report(L"demo host: no picture could be saved as %ls\n", path.c_str());
            // The walk is done only when Finish gave the scenario it described, stored as the manager stores it.
            if (hr == S_OK && repository) {
                CComQIPtr<IRecoveryScenario> made(PropertyObject(object, L"Scenario").p);
                std::wstring name = PropertyText(object, L"ScenarioName");
                if (made && !name.empty()) repository->AddScenario(made, CComBSTR(name.c_str()), 0);
            }
            long stored = 0;
            if (repository) repository->ScenarioExists(CComBSTR(walk->ScenarioName().c_str()), &stored);
            std::wstring why;
            if (!walk->Stall().empty())
                why = walk->Stall();
            else if (!walk->Finished())
                why = L"it stopped before the last page";
            else if (hr != S_OK)
                why = L"Finish did not end the wizard with S_OK";
            else if (!stored)
                why = L"the scenario file holds no scenario \"" + walk->ScenarioName() + L"\"";
            if (!why.empty()) {
                Report(L"demo host: the wizard walk did not reach Finish with a stored scenario: %ls\n", why.c_str());
                walkFailed = true;
            }
            camera.Start();
        }
        DescribeResult(progId, hr, object, !options.screenshots.empty() && !walk);
        shownAny = shownAny || hr != E_NOTIMPL;
    }
    camera.Stop();
    if (!options.screenshots.empty()) walkedPictures += RunObjectStateDemo(script, rack, options.screenshots, mainWindow);
    walkedPictures += DemoSettingsTab(rack, demoFile, options.screenshots, mainWindow);
    // Pictures come from the camera (other windows) and from the wizard walk (its pages).
    size_t pictures = camera.Saved().size();
    pictures += walkedPictures;
    if (!shownAny) Report(L"demo host: Mendpane's dialogs do not exist yet, so no window was shown.\n");
    if (!options.screenshots.empty()) {
        Report(L"demo host: %u screenshot(s) saved in %ls\n", static_cast<unsigned>(pictures),
               options.screenshots.c_str());
        for (const std::wstring& caption : camera.Failed())
            Report(L"demo host: no picture could be saved of \"%ls\"\n", caption.c_str());
    }
    script->Reset();
    DestroyWindow(mainWindow);
    return walkFailed ? 4 : 0;
}

// An unattended run must end: a window nobody can close would otherwise hold the demo forever.
DWORD WINAPI Watchdog(LPVOID)
{
    if (WaitForSingleObject(g_done, 420000) == WAIT_TIMEOUT) {
        Report(L"demo host: still running after 420 s; giving up\n");
        ExitProcess(3);
    }
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    Options options = ReadOptions(argc, argv);
    g_done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE watchdog = options.screenshots.empty() ? nullptr : CreateThread(nullptr, 0, Watchdog, nullptr, 0, nullptr);
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 2;
    int code = 2;
    try {
        code = RunDemo(options);
    } catch (...) {
        Report(L"demo host: unexpected failure\n");
    }
    CoUninitialize();
    SetEvent(g_done);
    if (watchdog) {
        WaitForSingleObject(watchdog, 5000);
        CloseHandle(watchdog);
    }
    CloseHandle(g_done);
    return code;
}
