// The demo host: does what the host does with Mendpane. It starts the host's stand-ins, fills an object
// rack, creates Mendpane's objects by ProgID, hands each the rack and calls its modal method, then says
// plainly what came back.
//
//   demo_host [--screenshots <folder>] [--object <ProgID>]...
//
// Without --object a person gets the Recovery Scenario Manager (in edition 8 through the add-in's menu
// command), then the Test Settings sheet with the Recovery tab. With --object each class named is opened
// alone, as the host opens it. With --screenshots, or without a display, nobody is at the screen: the run
// is unattended, every window is pictured into the folder (without --screenshots: "demo-shots" in the
// current folder) and closed, and without --object the demo walks the manager, the wizard's roads, the
// properties viewer and the Recovery tab on its own. The exit code is 0 when everything opened and ended as
// it should.
#include <windows.h>
#include <objbase.h>
#include <cstdio>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>
#include "AddinWalk.h"
#include "CrashWalk.h"
#include "DemoCalls.h"
#include "HostContracts.h"
#include "ManagerWalk.h"
#include "ObjectOpener.h"
#include "ObjectStateWalk.h"
#include "PictureFolder.h"
#include "SettingsWalk.h"
#include "StandinScript.h"
#include "WizardWalk.h"
#include "com/ComBSTR.h"
#include "com/ComPtr.h"
#include "com/ComVariant.h"

using demo::Report;

namespace {

const wchar_t kMainClass[] = L"MendpaneDemoHost";
const wchar_t kRegistryPath[] = L"Software\\Vestrel\\Workbench\\DemoTest";
HANDLE g_done = nullptr;

// Exit codes.
constexpr int kWorked = 0;
constexpr int kFailed = 1;       // an object did not open or ended with a failure
constexpr int kNoHost = 2;       // the demo host could not set itself up
constexpr int kTimedOut = 3;     // an unattended run that did not end
constexpr int kWalkStopped = 4;  // an unattended walk did not get to its end
constexpr int kCrashed = 5;      // an exception nobody handled

struct Options {
    std::wstring screenshots;
    std::vector<std::wstring> objects;
    std::vector<std::wstring> unknown;
};

Options ReadOptions(int argc, wchar_t** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        if (std::wcscmp(argv[i], L"--screenshots") == 0 && i + 1 < argc)
            options.screenshots = argv[++i];
        else if (std::wcscmp(argv[i], L"--object") == 0 && i + 1 < argc)
            options.objects.push_back(argv[++i]);
        else
            options.unknown.push_back(argv[i]);
    }
    return options;
}

// Windows keeps a window's owned windows above it. Under Wine the host's window can end up above the dialogs
// it owns when it is brought to the front (as the wizard does after pointing), with no message that says
// so: the main window looks a few times a second and puts its dialogs back above it, keeping their order.
constexpr UINT_PTR kOwnedOrderTimer = 0x4F52;

void KeepOwnedWindowsAbove(HWND owner)
{
    std::vector<HWND> owned; // visible windows the owner owns, top first
    bool below = false;      // one of them lies under the owner
    bool ownerSeen = false;
    int steps = 0;
    for (HWND window = GetTopWindow(nullptr); window && steps < 4096; window = GetWindow(window, GW_HWNDNEXT), ++steps) {
        if (window == owner) ownerSeen = true;
        if (window == owner || !IsWindowVisible(window)) continue;
        for (HWND up = GetWindow(window, GW_OWNER); up; up = GetWindow(up, GW_OWNER))
            if (up == owner) {
                owned.push_back(window);
                below = below || ownerSeen;
                break;
            }
    }
    if (!below) return;
    for (auto it = owned.rbegin(); it != owned.rend(); ++it)
        SetWindowPos(*it, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER && wParam == kOwnedOrderTimer) {
        KeepOwnedWindowsAbove(window);
        return 0;
    }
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
        SetTimer(window, kOwnedOrderTimer, 100, nullptr);
    }
    return window;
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

// What a host that has been used holds: the demo file among the add dialog's recent scenario files (a
// registry value of the host's settings key) and the manager's (a test setting), and the test's recovery
// scenarios naming the file's scenario. Each run starts the demo's own settings from this state. Answers
// how many recent files the manager lists.
size_t SeedUsedHost(IObjectRack* rack, const std::wstring& demoFile)
{
    // What earlier runs left (a dialog writes its recent files back when it closes) goes first.
    RegDeleteTreeW(HKEY_CURRENT_USER, kRegistryPath);
    const std::wstring key = std::wstring(kRegistryPath) + L"\\ReplayRecovery";
    HKEY settings = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &settings, nullptr) ==
        ERROR_SUCCESS) {
        RegSetValueExW(settings, L"RecoverySettingsMRU", 0, REG_SZ, reinterpret_cast<const BYTE*>(demoFile.c_str()),
                       static_cast<DWORD>((demoFile.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(settings);
    }
    CComPtr<IUnknown> object;
    GUID iid = IID_ITestOptions;
    if (FAILED(rack->GetObject(CComBSTR(L"TestOptions"), &iid, &object)) || !object) return 0;
    CComQIPtr<ITestOptions> options(object.p);
    CComVariant name(L"ReplayRecovery"), item;
    if (!options || FAILED(options->GetItem(&name, &item)) || item.vt != VT_DISPATCH) return 0;
    CComQIPtr<ITestOptions> recovery(item.pdispVal);
    if (!recovery) return 0;
    CComVariant recent(demoFile.c_str());
    const bool listed = SUCCEEDED(recovery->SetValue(CComBSTR(L""), CComBSTR(L"RecoveryManagerMRU"), &recent, 1, 0, 0, 3, 0));
    // The test's list as every edition keeps it (edition 8: the older key and the older form with ";").
    CComVariant list((demoFile + L"|Error pop-up|1|1*").c_str()), olderList((demoFile + L";Error pop-up;1;1*").c_str());
    recovery->SetValue(CComBSTR(L""), CComBSTR(L"RunTimeRecoveryScenarios"), &list, 0, 1, 0, 3, 0);
    recovery->SetValue(CComBSTR(L""), CComBSTR(L"RecoveryScenarios"), &olderList, 0, 1, 0, 3, 0);
    return listed ? 1 : 0;
}

bool IsEdition8()
{
    CLSID clsid{};
    return SUCCEEDED(CLSIDFromProgID(L"Orrin.MendpaneAddin", &clsid));
}

// The manager, walked through its commands (the wizard's road among them). In edition 8 it is opened as
// that host opens it: through the add-in's menu command.
bool WalkManager(DemoSession& session, const std::wstring& base, size_t recentFiles)
{
    const wchar_t* progId = L"Orrin.RecoveryDlg";
    DemoAddin addin(session.rack);
    CComPtr<IUnknown> manager;
    if (!addin.Connected()) {
        HRESULT hr = manager.CoCreateInstance(progId, nullptr, CLSCTX_ALL);
        if (FAILED(hr)) {
            Report(L"%ls: could not be created: 0x%08lX %ls\n", progId, static_cast<unsigned long>(hr), demo::HresultName(hr));
            return false;
        }
        CComQIPtr<IObjectRackClient> client(manager.p);
        if (client) client->SetRack(session.rack);
    }
    ManagerWalk walk(*session.pictures, session.mainWindow, session.script, base + L"\\Test\\Walk.wkz", recentFiles);
    walk.Start();
    demo::ActivateHost(session.mainWindow);
    const HRESULT hr = addin.Connected() ? addin.ChooseManagerCommand() : demo::CallBySlot(manager, L"DoModal", INVOKE_FUNC, nullptr);
    walk.Stop();
    Report(L"%ls: walked the manager in %u picture(s) and %u wizard page(s)%ls\n", progId,
           static_cast<unsigned>(walk.Saved().size()), static_cast<unsigned>(walk.WizardPictures()),
           walk.Finished() ? L" to Close" : L"");
    Report(L"%ls: DoModal returned 0x%08lX %ls\n", progId, static_cast<unsigned long>(hr), demo::HresultName(hr));
    if (!walk.Finished()) Report(L"demo host: the manager walk stopped before Close\n");
    return walk.Finished() && hr == S_OK;
}

// One of the wizard's roads, from a new scenario file to Finish; done only when Finish gave the scenario it
// described, stored as the manager stores it.
bool WalkWizard(DemoSession& session, WizardWalk& walk, const wchar_t* road)
{
    const wchar_t* progId = L"Orrin.RecoveryWizard";
    CComPtr<IUnknown> wizard;
    CComPtr<IRecoveryRepository> repository;
    HRESULT hr = wizard.CoCreateInstance(progId, nullptr, CLSCTX_ALL);
    if (FAILED(hr) || FAILED(repository.CoCreateInstance(L"Orrin.RecoveryRepository"))) {
        Report(L"%ls: could not be created: 0x%08lX %ls\n", progId, static_cast<unsigned long>(hr), demo::HresultName(hr));
        return false;
    }
    CComQIPtr<IObjectRackClient> client(wizard.p), repositoryClient(repository.p);
    if (client) client->SetRack(session.rack);
    if (repositoryClient) repositoryClient->SetRack(session.rack);
    repository->Open(nullptr, 0);
    demo::CallBySlot(wizard, L"Repository", INVOKE_PROPERTYPUT, repository);
    walk.Start();
    demo::ActivateHost(session.mainWindow);
    hr = demo::CallBySlot(wizard, L"DoModal", INVOKE_FUNC, nullptr);
    walk.Stop();
    Report(L"%ls: walked %u page(s) of the wizard's %ls%ls\n", progId, static_cast<unsigned>(walk.Saved().size()), road,
           walk.Finished() ? L" to Finish" : L"");
    Report(L"%ls: DoModal returned 0x%08lX %ls\n", progId, static_cast<unsigned long>(hr), demo::HresultName(hr));
    if (hr == S_OK) {
        CComQIPtr<IRecoveryScenario> made(demo::PropertyObject(wizard, L"Scenario").p);
        std::wstring name = demo::PropertyText(wizard, L"ScenarioName");
        Report(L"  finished; new scenario: %ls\n", name.c_str());
        if (made && !name.empty()) repository->AddScenario(made, CComBSTR(name.c_str()), 0);
    }
    long stored = 0;
    repository->ScenarioExists(CComBSTR(walk.ScenarioName().c_str()), &stored);
    std::wstring why;
    if (!walk.Stall().empty())
        why = walk.Stall();
    else if (!walk.Finished())
        why = L"it stopped before the last page";
    else if (hr != S_OK)
        why = L"Finish did not end the wizard with S_OK";
    else if (!stored)
        why = L"the scenario file holds no scenario \"" + walk.ScenarioName() + L"\"";
    if (!why.empty()) Report(L"demo host: the wizard walk did not reach Finish with a stored scenario: %ls\n", why.c_str());
    return why.empty();
}

// Unattended without --object: every dialog walked as a tester would, each state pictured.
bool RunTour(DemoSession& session, const std::wstring& base, size_t recentFiles)
{
    bool done = WalkManager(session, base, recentFiles);
    WizardWalk popupRoad(*session.pictures, session.mainWindow);
    done = WalkWizard(session, popupRoad, L"pop-up road") && done;
    CrashWalk crashRoad(*session.pictures, session.mainWindow);
    done = WalkWizard(session, crashRoad, L"crash road") && done;
    done = RunObjectStateDemo(session.script, session.rack, *session.pictures, session.mainWindow) && done;
    done = DemoSettingsTab(session.rack, session.demoFile, *session.pictures, session.mainWindow) && done;
    return done;
}

int RunDemo(const Options& options)
{
    for (const std::wstring& word : options.unknown)
        Report(L"demo host: \"%ls\" is not understood (demo_host [--screenshots <folder>] [--object <ProgID>]...)\n", word.c_str());
    if (!options.unknown.empty()) return kFailed;
    HWND mainWindow = CreateMainWindow();
    if (!mainWindow) {
        Report(L"demo host: no main window\n");
        return kNoHost;
    }
    CComPtr<IHostScript> script;
    if (FAILED(script.CoCreateInstance(L"HostStandins.Script", nullptr, CLSCTX_INPROC_SERVER))) {
        Report(L"demo host: the host stand-ins are not registered (HostStandins.dll)\n");
        return kNoHost;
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
    script->SetAnswer(CComBSTR(L"TestOptions.RegistryPath"), CComVariant(kRegistryPath));

    CComPtr<IObjectRack> rack;
    if (FAILED(script->CreateRack(&rack))) {
        Report(L"demo host: could not fill the object rack\n");
        return kNoHost;
    }
    std::wstring demoFile = base + L"\\Test\\Demo.wkz";
    WriteDemoScenarioFile(rack, demoFile);
    const size_t recentFiles = SeedUsedHost(rack, demoFile);
    Report(L"demo host: rack filled (TestOptions, RecordMgr, RACK_FILE_LOCATOR, Replay Recovery, ActiveFlow); "
           L"scenario file %ls\n", demoFile.c_str());

    PictureFolder pictures(options.screenshots);
    DemoSession session;
    session.script = script;
    session.rack = rack;
    session.mainWindow = mainWindow;
    session.demoFile = demoFile;
    session.pictures = &pictures;
    int code = kWorked;
    if (!options.objects.empty()) {
        for (const std::wstring& progId : options.objects)
            if (!OpenObject(session, progId)) code = kFailed;
    } else if (!pictures.Enabled()) {
        // A person at the screen: what the host shows first, then its Test Settings sheet.
        bool opened = OpenObject(session, IsEdition8() ? L"Orrin.MendpaneAddin" : L"Orrin.RecoveryDlg");
        opened = OpenObject(session, L"Orrin.RecoveryPPSpecifier") && opened;
        code = opened ? kWorked : kFailed;
    } else {
        code = RunTour(session, base, recentFiles) ? kWorked : kWalkStopped;
    }
    if (pictures.Enabled()) {
        Report(L"demo host: %u screenshot(s) saved in %ls\n", static_cast<unsigned>(pictures.Saved().size()),
               options.screenshots.c_str());
        for (const std::wstring& path : pictures.Failed()) Report(L"demo host: no picture could be saved as %ls\n", path.c_str());
    }
    script->Reset();
    DestroyWindow(mainWindow);
    return code;
}

// Whether a person can see the demo's windows: there is a display, and Wine does not draw them with its null
// display driver (as in the test prefixes).
bool PersonCanSee()
{
    wchar_t display[64] = L"";
    if (!GetEnvironmentVariableW(L"DISPLAY", display, 64) || !display[0]) return false;
    wchar_t driver[64] = L"";
    DWORD size = sizeof(driver);
    return RegGetValueW(HKEY_CURRENT_USER, L"Software\\Wine\\Drivers", L"Graphics", RRF_RT_REG_SZ, nullptr, driver, &size) !=
               ERROR_SUCCESS ||
           _wcsicmp(driver, L"null") != 0;
}

// An unattended run must end: a window nobody can close would otherwise hold the demo forever.
DWORD WINAPI Watchdog(LPVOID)
{
    if (WaitForSingleObject(g_done, 420000) == WAIT_TIMEOUT) {
        Report(L"demo host: still running after 420 s; giving up\n");
        ExitProcess(kTimedOut);
    }
    return 0;
}

// A fault that nobody handled ends the demo with a plain report and an exit code instead of a debugger.
LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* info)
{
    const EXCEPTION_RECORD* record = info ? info->ExceptionRecord : nullptr;
    Report(L"demo host: crashed: exception 0x%08lX at %p\n", record ? static_cast<unsigned long>(record->ExceptionCode) : 0ul,
           record ? record->ExceptionAddress : nullptr);
    ExitProcess(kCrashed);
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    SetUnhandledExceptionFilter(&OnUnhandledException);
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    Options options = ReadOptions(argc, argv);
    if (options.screenshots.empty() && !PersonCanSee()) {
        // Nobody could answer a window: the run goes unattended, its pictures beside the current folder.
        wchar_t folder[MAX_PATH] = L"";
        GetCurrentDirectoryW(MAX_PATH, folder);
        options.screenshots = std::wstring(folder) + L"\\demo-shots";
        Report(L"demo host: no display to show the windows on; running unattended\n");
    }
    g_done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE watchdog = options.screenshots.empty() ? nullptr : CreateThread(nullptr, 0, Watchdog, nullptr, 0, nullptr);
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return kNoHost;
    int code = kNoHost;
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
