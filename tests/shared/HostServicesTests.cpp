/*
 * Checks the host services: mode flags and objects from the host object table, scenario path
 * handling, the host's file dialog and message boxes with their system fallbacks, property values
 * shown as text, checked folder creation and host library loading. Most tests run against a
 * StandinSession that takes answers through SetAnswer, fails named calls through Inject and logs
 * each call for Calls to filter by prefix. Unreachable and PropertyHost register class objects on
 * the test thread for their lifetime, which changes what creating a host class gives. WindowDriver
 * works real dialogs from a second thread while the test thread is blocked in the modal call under
 * test.
 */
#include "shared/HostServices.h"

#include "frame/Edition.h"
#include "shared/BstrString.h"
#include "shared/FileUtils.h"

#include "StandinSession.h"
#include "TestFolder.h"
#include "TestResourceIds.h"
#include "resources/subsystems/shared_ids.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Takes ownership of s and frees it, returning its text with its stored length. A null BSTR
// becomes "<null>" so it differs from an empty one.
std::wstring Take(BSTR s)
{
    std::wstring text = s ? std::wstring(s, ::SysStringLen(s)) : L"<null>";
    ::SysFreeString(s);
    return text;
}

// A class object that refuses every creation: registered on the test's thread it stands for a host
// component that cannot be reached.
class RefusingFactory : public IClassFactory {
public:
    // Only IUnknown and IClassFactory are answered; a null out pointer gives E_POINTER before
    // anything is written.
    STDMETHOD(QueryInterface)(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = (iid == IID_IUnknown || iid == IID_IClassFactory) ? static_cast<IClassFactory*>(this) : nullptr;
        return *out ? S_OK : E_NOINTERFACE;
    }
    // Fixed counts: the factory is a member of Unreachable and is never deleted through Release.
    STDMETHOD_(ULONG, AddRef)() override { return 2; }
    STDMETHOD_(ULONG, Release)() override { return 1; }
    // Every creation request fails with CLASS_E_CLASSNOTAVAILABLE and a null result.
    STDMETHOD(CreateInstance)(IUnknown*, REFIID, void** out) override
    {
        if (out)
            *out = nullptr;
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    STDMETHOD(LockServer)(BOOL) override { return S_OK; }
};

// Registers a refusing factory for one class on construction and revokes it on destruction, so the
// class is unreachable for this object's scope.
class Unreachable {
public:
    explicit Unreachable(const CLSID& clsid)
    {
        EXPECT_EQ(::CoRegisterClassObject(clsid, &factory_, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_), S_OK);
    }
    explicit Unreachable(const wchar_t* progId) : Unreachable(ClsidOf(progId)) {}
    ~Unreachable() { ::CoRevokeClassObject(cookie_); }

private:
    // Resolves the ProgID to its CLSID and fails the test if the ProgID is not registered.
    static CLSID ClsidOf(const wchar_t* progId)
    {
        CLSID clsid{};
        EXPECT_EQ(::CLSIDFromProgID(progId, &clsid), S_OK);
        return clsid;
    }
    RefusingFactory factory_;
    DWORD cookie_ = 0;
};

// A host application, registered on the test's thread in place of the stand-in, that offers any property as
// the value the test gives it.
class PropertyHost : public IHostApplication, public IClassFactory {
public:
    // Registered as the class object for CLSID_HostApplication while it exists, so creating the
    // host application yields this object.
    PropertyHost()
    {
        EXPECT_EQ(::CoRegisterClassObject(CLSID_HostApplication, static_cast<IClassFactory*>(this), CLSCTX_INPROC_SERVER,
                                          REGCLS_MULTIPLEUSE, &cookie_),
                  S_OK);
    }
    ~PropertyHost() { ::CoRevokeClassObject(cookie_); }
    // The object answers both as the host application and as its own class factory.
    STDMETHOD(QueryInterface)(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (iid == IID_IUnknown || iid == __uuidof(IHostApplication))
            *out = static_cast<IHostApplication*>(this);
        else if (iid == IID_IClassFactory)
            *out = static_cast<IClassFactory*>(this);
        return *out ? S_OK : E_NOINTERFACE;
    }
    STDMETHOD_(ULONG, AddRef)() override { return 2; }
    STDMETHOD_(ULONG, Release)() override { return 1; }
    // Creation hands out this same object through QueryInterface, so every client shares the one
    // `value`.
    STDMETHOD(CreateInstance)(IUnknown*, REFIID iid, void** out) override { return QueryInterface(iid, out); }
    STDMETHOD(LockServer)(BOOL) override { return S_OK; }
    STDMETHOD(Reserved3)() override { return E_NOTIMPL; }
    STDMETHOD(Reserved4)() override { return E_NOTIMPL; }
    STDMETHOD(Reserved5)() override { return E_NOTIMPL; }
    STDMETHOD(Reserved6)() override { return E_NOTIMPL; }
    STDMETHOD(Reserved7)() override { return E_NOTIMPL; }
    STDMETHOD(Reserved8)() override { return E_NOTIMPL; }
    // Any property name gets a copy of `value`; the name is ignored.
    STDMETHOD(GetProperty)(BSTR, VARIANT* out) override { return value.CopyTo(out); }
    STDMETHOD(ShowMessageBox)(long, BSTR, long, long, long, BSTR, int*) override { return E_NOTIMPL; }

    // Set by the test before each call; an empty value gives VT_EMPTY.
    CComVariant value;

private:
    DWORD cookie_ = 0;
};

// Acts on windows of this process from a second thread while the test thread sits in a modal loop; gives
// up (and fails the test) when its steps do not finish in time.
class WindowDriver {
public:
    using Step = std::function<bool()>; // true when done, false to be tried again
    // Starts the thread in the constructor. Steps run in order, one at a time, with no step
    // reached before the one before it returns true.
    explicit WindowDriver(std::vector<Step> steps, DWORD limitMs = 20000)
        : thread_([this, steps = std::move(steps), limitMs] { Run(steps, limitMs); })
    {
    }
    // Joins, so a driver going out of scope waits for its steps or for its time limit.
    ~WindowDriver()
    {
        if (thread_.joinable())
            thread_.join();
    }
    // Blocks until the thread ends, then tells whether every step returned true before the limit.
    bool Finished()
    {
        if (thread_.joinable())
            thread_.join();
        return finished_;
    }

    // A visible dialog window of this process with the caption.
    static HWND FindDialog(const wchar_t* caption)
    {
        // Carries the caption into the EnumWindows callback and brings the match back out.
        struct Search {
            const wchar_t* caption;
            HWND found;
        } search{caption, nullptr};
        ::EnumWindows(
            [](HWND hwnd, LPARAM lp) -> BOOL {
                // Buffers of 32 and 128 characters truncate longer names, so a caption longer than
                // 127 characters never matches.
                auto* s = reinterpret_cast<Search*>(lp);
                DWORD pid = 0;
                ::GetWindowThreadProcessId(hwnd, &pid);
                wchar_t cls[32] = {}, text[128] = {};
                ::GetClassNameW(hwnd, cls, 32);
                ::GetWindowTextW(hwnd, text, 128);
                // Matches only visible windows of this process with the standard dialog class
                // "#32770" and exactly this caption. Returning FALSE stops the enumeration at the
                // first match.
                if (pid == ::GetCurrentProcessId() && ::IsWindowVisible(hwnd) && wcscmp(cls, L"#32770") == 0 &&
                    wcscmp(text, s->caption) == 0) {
                    s->found = hwnd;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }
    static std::wstring TextOf(HWND hwnd)
    {
        wchar_t text[512] = {};
        ::GetWindowTextW(hwnd, text, 512);
        return text;
    }

private:
    void Run(const std::vector<Step>& steps, DWORD limitMs)
    {
        // The unsigned subtraction below keeps the elapsed time right even if the tick count
        // wraps.
        const DWORD start = ::GetTickCount();
        size_t next = 0;
        // A step that returns false is tried again after 50 ms, and later steps wait for it.
        while (next < steps.size() && ::GetTickCount() - start < limitMs) {
            if (steps[next]())
                ++next;
            else
                ::Sleep(50);
        }
        finished_ = next == steps.size();
        if (!finished_) {
            // Out of time: close whatever this process still shows so the test can end.
            for (int i = 0; i < 20; ++i) {
                // Posts IDCANCEL to the first dialog-class window found, up to 20 times and 100 ms
                // apart, so the modal call on the test thread can return.
                HWND dialog = ::FindWindowW(L"#32770", nullptr);
                if (!dialog)
                    break;
                ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
                ::Sleep(100);
            }
        }
    }

    // Declared before thread_ because members initialize in declaration order and the thread
    // starts running in the constructor.
    std::atomic<bool> finished_{false};
    std::thread thread_;
};

// The names of the properties the host's file dialog was given, in order.
std::vector<std::wstring> PropertyNames(const StandinSession& host)
{
    std::vector<std::wstring> names;
    // Each log line looks like FileDialog.SetProperty("Name", vt8:"..."). The name is the text
    // between the first two quotes.
    for (const std::wstring& line : host.Calls(L"FileDialog.SetProperty(\"")) {
        const size_t start = line.find(L'"') + 1;
        names.push_back(line.substr(start, line.find(L'"', start) - start));
    }
    return names;
}

// The value each property of that name was given, as the log shows it (vt<type>:value), in order.
std::vector<std::wstring> PropertyValues(const StandinSession& host, const std::wstring& name)
{
    std::vector<std::wstring> values;
    const std::wstring prefix = L"FileDialog.SetProperty(\"" + name + L"\", ";
    for (const std::wstring& line : host.Calls(prefix))
        values.push_back(line.substr(prefix.size(), line.size() - prefix.size() - 1));
    return values;
}

// The open form of the host's file dialog with every optional property asked for.
HRESULT OpenWithEverything(BSTR* path, long* readOnly, HWND parent)
{
#if MENDPANE_EDITION == 11
    // Edition 11 takes the read-only result and a parent window, edition 10 only the read-only
    // result, and the others neither.
    return ShowHostOpenFileDialog(L"C:\\Start", L"Scenario Files (*.wkz)|*.wkz||", path, 0, 1, 0, L"Caption",
                                  L"File system", L"Test1", 0, 1, readOnly, 1, parent);
#elif MENDPANE_EDITION == 10
    (void)parent;
    return ShowHostOpenFileDialog(L"C:\\Start", L"Scenario Files (*.wkz)|*.wkz||", path, 0, 1, 0, L"Caption",
                                  L"File system", L"Test1", 0, 1, readOnly);
#else
    (void)parent;
    (void)readOnly;
    return ShowHostOpenFileDialog(L"C:\\Start", L"Scenario Files (*.wkz)|*.wkz||", path, 0, 1, 0, L"Caption",
                                  L"File system", L"Test1");
#endif
}

// The open form with nothing optional, attachment flags a and b.
HRESULT OpenPlain(BSTR* path, long flagA, long flagB, const wchar_t* filter = L"")
{
#if MENDPANE_EDITION == 11
    // Empty start folder and captions with flags a and b, so only the properties that do not
    // depend on those texts are sent.
    return ShowHostOpenFileDialog(L"", filter, path, flagA, flagB, 1, L"", L"", L"", 1, 1, nullptr, 0, nullptr);
#elif MENDPANE_EDITION == 10
    return ShowHostOpenFileDialog(L"", filter, path, flagA, flagB, 1, L"", L"", L"", 1, 1, nullptr);
#else
    return ShowHostOpenFileDialog(L"", filter, path, flagA, flagB, 1, L"", L"", L"");
#endif
}

} // namespace

TEST(HostObjectTable, ModeFlagsAndConnection)
{
    StandinSession host;
    for (long mode : {0L, 1L, 2L}) {
        host.SetAnswer(L"Host.Mode", CComVariant(mode));
        // GetZBKMode returns the host's Host.Mode answer as it is, for each of 0, 1 and 2.
        EXPECT_EQ(GetZBKMode(), mode);
    }
    host.Inject(L"HostObjectTable.GetMode", E_FAIL);
    EXPECT_EQ(GetZBKMode(), 0) << "a host that cannot tell gives 0";
#if MENDPANE_EDITION != 8
    for (long state : {0L, 1L}) {
        host.SetAnswer(L"Host.EditState", CComVariant(state));
        EXPECT_EQ(GetHostStateFlag(), state);
    }
    host.Inject(L"HostObjectTable.GetModeObject", E_FAIL);
    // Failing GetModeObject also gives 0, just as a failing GetMode did for the mode.
    EXPECT_EQ(GetHostStateFlag(), 0);

    CComPtr<IUnknown> connection;
    GetRepositoryConnection(&connection);
    EXPECT_NE(connection, nullptr);
    host.SetAnswer(L"Host.Connected", CComVariant(0L));
    // Once Host.Connected is 0, the same CComPtr comes back null, so the call replaces what the
    // pointer held.
    GetRepositoryConnection(&connection);
    EXPECT_EQ(connection, nullptr);
#endif
    CComPtr<IPluginManager> manager;
    GetPluginManager(&manager);
    EXPECT_NE(manager, nullptr);
    // A failing GetObject leaves the manager pointer null rather than keeping the earlier object.
    host.Inject(L"HostObjectTable.GetObject", E_FAIL);
    GetPluginManager(&manager);
    EXPECT_EQ(manager, nullptr);
}

TEST(HostPaths, RelativePathsFollowThePluginManager)
{
    StandinSession host;
    struct RelativeCase {
        long canUse;
        long relativeToTest;
        const wchar_t* path;
        bool relative;
    };
    // Relative only when both plug-in manager answers are 1 and the path is relative. A drive
    // path, or either answer 0, gives false.
    const std::vector<RelativeCase> cases = {
        {1, 1, L"Scenarios\\a.wkz", true}, {1, 1, L"C:\\Scenarios\\a.wkz", false},
        {0, 1, L"Scenarios\\a.wkz", false}, {1, 0, L"Scenarios\\a.wkz", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        host.SetAnswer(L"PluginManager.CanUseRelativePath", CComVariant(c.canUse));
        host.SetAnswer(L"PluginManager.IsRelativeToTest", CComVariant(c.relativeToTest));
        EXPECT_EQ(IsTestPathRelative(c.path), c.relative);
    }
    // Without a plug-in manager only the system's test is left.
    host.Inject(L"HostObjectTable.GetObject", E_FAIL);
    EXPECT_TRUE(IsTestPathRelative(L"Scenarios\\a.wkz"));
    EXPECT_FALSE(IsTestPathRelative(L"C:\\Scenarios\\a.wkz"));
}

TEST(HostPaths, ResolveScenarioPath)
{
    StandinSession host;
    // A null out pointer is refused before the host is consulted.
    EXPECT_EQ(ResolveScenarioPath(L"a.wkz", nullptr), E_POINTER) << "checked in every edition";

    host.SetAnswer(L"PluginManager.CanUseRelativePath", CComVariant(1L));
    host.SetAnswer(L"PluginManager.IsRelativeToTest", CComVariant(1L));
    BSTR out = nullptr;
    // With both answers 1, a relative path is returned unchanged and ResolvePath is never called.
    EXPECT_EQ(ResolveScenarioPath(L"Scenarios\\a.wkz", &out), S_OK);
    EXPECT_EQ(Take(out), L"Scenarios\\a.wkz");
    EXPECT_TRUE(host.Calls(L"PluginManager.ResolvePath").empty());

    // Otherwise the plug-in manager decides.
    CComPtr<IPluginManager> manager;
    GetPluginManager(&manager);
    ASSERT_NE(manager, nullptr);
    BSTR direct = nullptr;
    // The direct call sets the reference: ResolveScenarioPath must return the same code and text
    // as the manager's ResolvePath for a drive path.
    const HRESULT directHr = manager->ResolvePath(CBstrString(L"C:\\Scenarios\\a.wkz"), &direct);
    EXPECT_EQ(ResolveScenarioPath(L"C:\\Scenarios\\a.wkz", &out), directHr);
    EXPECT_EQ(Take(out), Take(direct));

    host.Inject(L"HostObjectTable.GetObject", E_FAIL);
    out = reinterpret_cast<BSTR>(1); // whatever the caller left there is not read
    // Without a plug-in manager, edition 8 reports E_FAIL and the others E_UNEXPECTED, and the out
    // pointer is cleared.
    EXPECT_EQ(ResolveScenarioPath(L"C:\\Scenarios\\a.wkz", &out), edition::kIs8 ? E_FAIL : E_UNEXPECTED);
    EXPECT_EQ(out, nullptr);
}

#if MENDPANE_EDITION != 8
TEST(HostPaths, ConvertAndMakeRelative)
{
    StandinSession host;
    EXPECT_EQ(ConvertScenarioPath(nullptr, L"x", 0), E_POINTER);
    BSTR out = nullptr;
    // The path and the number 3 are passed through unchanged to the plug-in manager's
    // ResolveFullPath, as the logged call shows.
    EXPECT_EQ(ConvertScenarioPath(&out, L"C:\\Scenarios\\a.wkz", 3), S_OK);
    EXPECT_NE(out, nullptr);
    ::SysFreeString(out);
    const std::vector<std::wstring> calls = host.Calls(L"PluginManager.ResolveFullPath");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], L"PluginManager.ResolveFullPath(\"C:\\Scenarios\\a.wkz\", 3)");

    // Resource paths of the repository stay as they are, without asking the checker.
    const wchar_t* resource = L"[LH-RESOURCE];;Library.wkf";
    // A repository resource path like this one is returned as it is, also when no output is asked
    // for.
    EXPECT_EQ(MakeRelativePath(resource, &out), S_OK);
    EXPECT_EQ(Take(out), resource);
    EXPECT_EQ(MakeRelativePath(resource, nullptr), S_OK);
    EXPECT_TRUE(host.Calls(L"RelativePathChecker").empty());
    out = nullptr;
    // An ordinary drive path goes to the relative path checker exactly once.
    EXPECT_EQ(MakeRelativePath(L"C:\\Tests\\a.wkz", &out), S_OK);
    ::SysFreeString(out);
    EXPECT_EQ(host.Calls(L"RelativePathChecker.MakeRelativePath").size(), 1u);

    host.Inject(L"HostObjectTable.GetObject", E_FAIL);
    out = reinterpret_cast<BSTR>(1);
    // With no host object the conversion fails with E_UNEXPECTED and clears the garbage left in
    // out.
    EXPECT_EQ(ConvertScenarioPath(&out, L"C:\\x", 0), E_UNEXPECTED);
    EXPECT_EQ(out, nullptr);
}
#endif

TEST(HostFileDialog, PropertySequencePerEdition)
{
    StandinSession host;
    host.SetAnswer(L"FileDialog.Result", CComVariant(0L));
    host.SetAnswer(L"FileDialog.Path", CComVariant(L"C:\\Chosen\\a.wkz"));
    host.SetAnswer(L"FileDialog.ReadOnly", CComVariant(1L));
    HWND parent = ::GetDesktopWindow();
    BSTR path = nullptr;
    long readOnly = 0;
    // Every optional argument is given, so each edition sends all the properties it knows.
    EXPECT_EQ(OpenWithEverything(&path, &readOnly, parent), S_OK);
    EXPECT_EQ(Take(path), L"C:\\Chosen\\a.wkz");

    // Build the property order per edition: 11 names in edition 11 (with the read-only pair,
    // NoValidate and SetParentHWND), 9 in edition 10 and 7 in edition 8.
    std::vector<std::wstring> expected = {L"InitialVirtualPath", L"CreateAttachmnet", L"FileFilter",
                                          L"ShowFileSystemButton"};
    if (!edition::kIs8)
        expected.push_back(L"ShowOpenInReadOnlyCheckBox");
    expected.insert(expected.end(), {L"SetDialogCaption", L"SetDialogCaption4FileSystem", L"InitialTestName"});
    if (!edition::kIs8)
        expected.push_back(L"OpenInReadOnly");
    if (edition::kIs11)
        expected.insert(expected.end(), {L"NoValidate", L"SetParentHWND"});
    EXPECT_EQ(PropertyNames(host), expected);
    // Each text goes under its own name (a caller swapping two captions is caught here).
    const struct {
        const wchar_t* name;
        const wchar_t* value;
    } texts[] = {{L"InitialVirtualPath", L"vt8:\"C:\\Start\""},
                 {L"FileFilter", L"vt8:\"Scenario Files (*.wkz)|*.wkz||\""},
                 {L"SetDialogCaption", L"vt8:\"Caption\""},
                 {L"SetDialogCaption4FileSystem", L"vt8:\"File system\""},
                 {L"InitialTestName", L"vt8:\"Test1\""}};
    // vt8 is VT_BSTR. Each text must appear exactly once, under its own name.
    for (const auto& text : texts)
        EXPECT_EQ(PropertyValues(host, text.name), std::vector<std::wstring>{text.value}) << std::string(text.name, text.name + wcslen(text.name));

    const std::vector<std::wstring> values = host.Calls(L"FileDialog.SetProperty(\"CreateAttachmnet\"");
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0], L"FileDialog.SetProperty(\"CreateAttachmnet\", vt3:1)") << "integers go as VT_I4";
    // The dialog is initialized exactly once per open.
    EXPECT_EQ(host.Calls(L"FileDialog.Initialize"), std::vector<std::wstring>{L"FileDialog.Initialize(1, 0)"});
    // Only editions with the read-only check box read a property back, and that happens once.
    if constexpr (!edition::kIs8) {
        EXPECT_EQ(readOnly, 1) << "the read-only choice is read back";
        EXPECT_EQ(host.Calls(L"FileDialog.GetProperty").size(), 1u);
    } else {
        EXPECT_TRUE(host.Calls(L"FileDialog.GetProperty").empty());
    }

    // Nothing optional: the folder always, the attachment check for flags (1, 0), and version 11's
    // validation flag.
    host.ClearLog();
    path = nullptr;
    EXPECT_EQ(OpenPlain(&path, 1, 0), S_OK);
    ::SysFreeString(path);
    // Flags (1, 0) add the attachment check, and the folder property is sent even when empty. The
    // empty filter, captions and test name are not sent.
    expected = {L"InitialVirtualPath", L"SetCheckAttachmentExistence"};
    if (edition::kIs11)
        expected.push_back(L"NoValidate");
    EXPECT_EQ(PropertyNames(host), expected);
    host.ClearLog();
    path = nullptr;
    EXPECT_EQ(OpenPlain(&path, 1, 1), S_OK);
    ::SysFreeString(path);
    // Flags (1, 1) send only the folder, plus NoValidate in edition 11.
    EXPECT_EQ(PropertyNames(host).size(), edition::kIs11 ? 2u : 1u) << "neither attachment property";
}

TEST(HostFileDialog, ResultsOfTheHostDialog)
{
    StandinSession host;
    BSTR path = nullptr;
    host.SetAnswer(L"FileDialog.Result", CComVariant(1L));
    // Result 1 gives S_FALSE and no path.
    EXPECT_EQ(OpenPlain(&path, 1, 1), S_FALSE) << "a cancelled dialog's answer comes back unchanged";
    EXPECT_EQ(path, nullptr);

    host.SetAnswer(L"FileDialog.Result", CComVariant(0L));
    // A successful dialog that returns an empty path is turned into E_FAIL, with no path handed
    // out.
    host.SetAnswer(L"FileDialog.Path", CComVariant(L""));
    EXPECT_EQ(OpenPlain(&path, 1, 1), E_FAIL) << "an empty choice";
    EXPECT_EQ(path, nullptr);

    host.ClearLog();
    // The Initialize failure is passed back unchanged, and the dialog is never shown.
    host.Inject(L"FileDialog.Initialize", E_ACCESSDENIED);
    EXPECT_EQ(OpenPlain(&path, 1, 1), E_ACCESSDENIED);
    EXPECT_TRUE(host.Calls(L"FileDialog.DoModal").empty());
}

TEST(HostFileDialog, SystemDialogWhenTheHostHasNone)
{
    StandinSession host;
    // The host's dialog class cannot be created, so the system's Open dialog appears instead, on
    // this thread and driven by the steps below.
    Unreachable noHostDialog(L"Orrin.VRCommonFileDialog");
    TestFolder folder(L"filedialog");
    const std::wstring existing = folder / L"present.wkz";
    TestFolder::WriteFile(existing);
    const std::wstring missing = folder / L"absent.wkz";

    std::vector<std::wstring> filterItems;
    bool refused = false;
    HWND dialog = nullptr;
    auto fileNameControl = [&] {
        // Falls back to the second control id when the dialog has no control with the first.
        HWND edit = ::GetDlgItem(dialog, 0x47c); // the combined name box of the explorer-style dialog
        return edit ? edit : ::GetDlgItem(dialog, 0x480);
    };
    // Steps: find the Open dialog; read its file type list and submit the missing file; confirm
    // the owned refusal box; then submit the existing file. The fourth step skips the typing when
    // the dialog has already closed.
    WindowDriver driver({
        [&] { return (dialog = WindowDriver::FindDialog(L"Open")) != nullptr; },
        [&] {
            // Every entry of the type list is collected so the filter split can be checked after
            // the dialog closes.
            HWND types = ::GetDlgItem(dialog, 0x470);
            const int count = static_cast<int>(::SendMessageW(types, CB_GETCOUNT, 0, 0));
            for (int i = 0; i < count; ++i) {
                wchar_t item[128] = {};
                ::SendMessageW(types, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item));
                filterItems.push_back(item);
            }
            ::SetWindowTextW(fileNameControl(), missing.c_str());
            ::PostMessageW(dialog, WM_COMMAND, IDOK, 0);
            return true;
        },
        [&] {
            // The dialog refuses a file that is not there and says so.
            for (HWND box = ::FindWindowW(L"#32770", nullptr); box; box = ::FindWindowExW(nullptr, box, L"#32770", nullptr))
                if (box != dialog && ::IsWindowVisible(box) && ::GetWindow(box, GW_OWNER) == dialog) {
                    refused = true;
                    ::PostMessageW(box, WM_COMMAND, IDOK, 0);
                    return true;
                }
            return !::IsWindow(dialog); // closed instead: the check below fails
        },
        [&] {
            if (!::IsWindow(dialog))
                return true;
            ::SetWindowTextW(fileNameControl(), existing.c_str());
            ::PostMessageW(dialog, WM_COMMAND, IDOK, 0);
            return true;
        },
    });
    BSTR path = nullptr;
    // The call blocks in the modal dialog until the driver's steps close it. A "|"-separated
    // filter becomes one entry per display name.
    const HRESULT hr = OpenPlain(&path, 1, 1, L"Scenario Files (*.wkz)|*.wkz|All Files (*.*)|*.*||");
    EXPECT_TRUE(driver.Finished());
    EXPECT_TRUE(refused) << "a typed name of a missing file was accepted";
    EXPECT_EQ(filterItems, (std::vector<std::wstring>{L"Scenario Files (*.wkz)", L"All Files (*.*)"}));
    EXPECT_EQ(hr, S_OK);
    // The chosen path is compared without regard to case.
    EXPECT_EQ(_wcsicmp(Take(path).c_str(), existing.c_str()), 0);
}

TEST(HostApplicationServices, MessageBoxesGoThroughTheHost)
{
    StandinSession host;
    host.SetAnswer(L"MessageBox.Result", CComVariant(static_cast<long>(IDNO)));
    // Each form returns the host's answer, IDNO here, whatever buttons were asked for.
    EXPECT_EQ(HostMessageBox(L"Question?", MB_YESNO, 3, 4, L"Cap"), IDNO);
    EXPECT_EQ(HostMessageBoxSimple(L"Plain", nullptr, MB_OK), IDNO);
    // The resource text is loaded from the module given, or from the default module when it is
    // null, before going to the host.
    EXPECT_EQ(HostMessageBoxFromResource(IDS_TEST_SHORT, MB_OK, 0, -1, L"Cap", ::GetModuleHandleW(nullptr)), IDNO);
    EXPECT_EQ(HostMessageBoxFromResource(IDS_COMPLEX_VALUE, MB_OK, 0, -1, nullptr, nullptr), IDNO);
    // The type is logged in hexadecimal: MB_YESNO shows as 0x00000004. The simple and resource
    // forms send 0 and -1 for the two numbers, and a missing caption goes as null.
    const std::vector<std::wstring> expected = {
        L"HostApplication.ShowMessageBox(0, \"Question?\", 0x00000004, 3, 4, \"Cap\")",
        L"HostApplication.ShowMessageBox(0, \"Plain\", 0x00000000, 0, -1, null)",
        L"HostApplication.ShowMessageBox(0, \"short text\", 0x00000000, 0, -1, \"Cap\")",
        L"HostApplication.ShowMessageBox(0, \"[complex value]\", 0x00000000, 0, -1, null)",
    };
    EXPECT_EQ(host.Calls(L"HostApplication.ShowMessageBox"), expected);

    host.Inject(L"HostApplication.ShowMessageBox", E_FAIL);
    // When the host call fails, -1 comes back instead of a button id.
    EXPECT_EQ(HostMessageBoxSimple(L"Plain", L"Cap", MB_OK), -1) << "a host that gives no answer";
}

TEST(HostApplicationServices, SystemMessageBoxWithoutTheHost)
{
    StandinSession host;
    // Creating the host application fails, so each box is a system message box shown on this
    // thread.
    Unreachable noHost(CLSID_HostApplication);
    struct BoxCase {
        const wchar_t* caption;
        const wchar_t* shown;
    };
    // A null or empty caption shows as "Ombra"; any other caption is shown as given.
    for (const BoxCase& c : {BoxCase{nullptr, L"Ombra"}, BoxCase{L"", L"Ombra"}, BoxCase{L"Mine", L"Mine"}}) {
        SCOPED_TRACE(c.shown);
        bool seen = false;
        WindowDriver driver({[&] {
            HWND box = WindowDriver::FindDialog(c.shown);
            if (!box)
                return false;
            seen = true;
            ::PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
            return true;
        }});
        // The system box returns the button the driver pressed, IDCANCEL.
        EXPECT_EQ(HostMessageBoxSimple(L"Nobody hosts this", c.caption, MB_OKCANCEL), IDCANCEL);
        EXPECT_TRUE(driver.Finished());
        EXPECT_TRUE(seen);
    }
    EXPECT_TRUE(host.Calls(L"HostApplication.ShowMessageBox").empty());
}

TEST(HostApplicationServices, MainWindowHandle)
{
    StandinSession host;
    HWND window = ::GetDesktopWindow();
    // The handle goes to the host as a signed 32-bit long.
    host.SetAnswer(L"HostApp.WindowHandle", CComVariant(static_cast<long>(HandleToLong(window))));
    EXPECT_EQ(GetHostWindowHandle(), window);
    // A null answer means no window.
    host.SetAnswer(L"HostApp.WindowHandle", NullVariant());
    EXPECT_EQ(GetHostWindowHandle(), nullptr);
    {
        // A host application that offers the property as other kinds of value: none holds a handle,
        // whatever its bits are; a 4-byte integer of either sign does.
        PropertyHost other;
        CComVariant text(L"main window");
        CComVariant number;
        number.vt = VT_R8;
        number.dblVal = 12345.0;
        CComVariant object(static_cast<IUnknown*>(static_cast<IHostApplication*>(&other)));
        // A text, a real number and an object are all rejected, even where their bits could be
        // read as a handle.
        for (const CComVariant* value : {&text, &number, &object}) {
            other.value = *value;
            EXPECT_EQ(GetHostWindowHandle(), nullptr) << value->vt;
        }
        // A VT_I4 and a VT_UI4 carrying the same 32 bits both give the same handle back.
        other.value = CComVariant(static_cast<long>(HandleToLong(window)));
        EXPECT_EQ(GetHostWindowHandle(), window);
        other.value = CComVariant(static_cast<unsigned long>(HandleToULong(window)));
        EXPECT_EQ(GetHostWindowHandle(), window);
        other.value.Clear();
    }
    // When the host application cannot be created, there is no window handle.
    Unreachable noHost(CLSID_HostApplication);
    EXPECT_EQ(GetHostWindowHandle(), nullptr);
}

TEST(TestObjects, PropertiesByName)
{
    StandinSession host;
    CComPtr<IStandinTestObject> window;
    ASSERT_EQ(host->CreateTestObject(CBstrString(L"Window"), CBstrString(L"Main"), &window), S_OK);
    CComPtr<IStandinTestObject> button;
    ASSERT_EQ(window->AddChild(CBstrString(L"Button"), CBstrString(L"OK"), &button), S_OK);

    CComVariant parent;
    // A child's parent comes back as VT_DISPATCH for the same COM object as the window, compared
    // by IUnknown identity.
    EXPECT_EQ(GetTestObjectProperty(button, L"parent", &parent, 0, 0, 0), S_OK);
    EXPECT_EQ(parent.vt, VT_DISPATCH);
    EXPECT_TRUE(CComPtr<IUnknown>(parent.pdispVal).IsEqualObject(window));
    CComVariant top;
    // A top-level object has no parent: S_OK with VT_EMPTY.
    EXPECT_EQ(GetTestObjectProperty(window, L"parent", &top, 0, 0, 0), S_OK);
    EXPECT_EQ(top.vt, VT_EMPTY);

    CComVariant none;
    // The session object itself, and a null object, are not test objects and give E_NOINTERFACE.
    EXPECT_EQ(GetTestObjectProperty(host.operator->(), L"parent", &none, 0, 0, 0), E_NOINTERFACE);
    EXPECT_EQ(GetTestObjectProperty(nullptr, L"parent", &none, 0, 0, 0), E_NOINTERFACE);
}

TEST(PropertyValues, DisplayTextAndImage)
{
    // Makes a two-element vector of the given kind, wrapped as a VT_ARRAY VARIANT.
    auto array = [](VARTYPE type) {
        CComVariant v;
        v.vt = VT_ARRAY | type;
        v.parray = ::SafeArrayCreateVector(type, 0, 2);
        return v;
    };
    CComVariant boolean(true);
    CComVariant alphabetic;
    // Computes the expected boolean text with VARIANT_ALPHABOOL, so the case holds whatever the
    // locale's words are.
    ASSERT_EQ(::VariantChangeType(&alphabetic, &boolean, VARIANT_ALPHABOOL, VT_BSTR), S_OK);
    CComVariant nullText;
    nullText.vt = VT_BSTR;
    nullText.bstrVal = nullptr;
    struct ValueCase {
        const char* name;
        CComVariant value;
        std::wstring text;
    };
    // Arrays other than byte arrays, and texts containing a CR or LF, show as "[complex value]". A
    // byte array, an empty or null text, an empty VARIANT and a null object show as empty. Every
    // case sets image 161 under flags 0.
    const std::vector<ValueCase> cases = {
        {"array of numbers", array(VT_I4), L"[complex value]"},
        {"array of texts", array(VT_BSTR), L"[complex value]"},
        {"array of variants", array(VT_VARIANT), L"[complex value]"},
        {"array of bytes", array(VT_UI1), L""},
        {"two lines", CComVariant(L"one\r\ntwo"), L"[complex value]"},
        {"line feed", CComVariant(L"one\ntwo"), L"[complex value]"},
        {"plain text", CComVariant(L"plain"), L"plain"},
        {"empty text", CComVariant(L""), L""},
        {"null text", nullText, L""},
        {"true", boolean, alphabetic.bstrVal},
        {"empty", CComVariant(), L""},
        {"number", CComVariant(42L), L"42"},
        {"object", CComVariant(static_cast<IDispatch*>(nullptr)), L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BSTR text = nullptr;
        long image = 0;
        EXPECT_TRUE(FormatPropertyValue(c.value, &text, &image, 0));
        EXPECT_NE(text, nullptr);
        EXPECT_EQ(Take(text), c.text);
        EXPECT_EQ(image, 161);
    }
    EXPECT_NE(std::wstring(alphabetic.bstrVal), L"-1") << "the alphabetic form, not the number";
    // Flags 1 and 3 give image 160 and flag 2 gives 161, so bit 0 alone picks 160 here.
    for (auto [flags, image] : {std::pair{1L, 160L}, {3L, 160L}, {2L, 161L}}) {
        BSTR text = nullptr;
        long shown = 0;
        FormatPropertyValue(CComVariant(1L), &text, &shown, flags);
        ::SysFreeString(text);
        EXPECT_EQ(shown, image) << flags;
    }
}

TEST(FolderCreation, FreeSpaceCheckAsksThroughTheHost)
{
    StandinSession host;
    TestFolder root(L"checked");
    // The last argument is the space needed. A folder that already exists also counts as created.
    EXPECT_TRUE(CreateFolderChecked((root / L"made").c_str(), true, 1));
    EXPECT_TRUE(TestFolder::Exists(root / L"made"));
    EXPECT_TRUE(CreateFolderChecked((root / L"made").c_str(), true, 0)) << "already there";

    // The parent folder does not exist, so creation always fails.
    const std::wstring impossible = root / L"no\\parent";
    // Enough space: retried quietly.
    const DWORD start = ::GetTickCount();
    EXPECT_FALSE(CreateFolderChecked(impossible.c_str(), true, 0));
    // With enough space it retries quietly before giving up, which takes at least 60 ms.
    EXPECT_GE(::GetTickCount() - start, 60u);
    EXPECT_TRUE(host.Calls(L"HostApplication.ShowMessageBox").empty()) << "no question when space is enough";

    const ULONGLONG tooMuch = ~0ull;
    // With the second argument false no question is asked, even when space is short.
    EXPECT_FALSE(CreateFolderChecked(impossible.c_str(), false, tooMuch));
    EXPECT_TRUE(host.Calls(L"HostApplication.ShowMessageBox").empty());

    host.SetAnswer(L"MessageBox.Result", CComVariant(static_cast<long>(IDCANCEL)));
    EXPECT_FALSE(CreateFolderChecked(impossible.c_str(), true, tooMuch));
    const std::vector<std::wstring> asked = host.Calls(L"HostApplication.ShowMessageBox");
    // The warning is the library's own text, whatever the host's resource library holds.
    ASSERT_EQ(asked.size(), 1u);
    // The warning names the drive root taken from the folder, so "C:\Users\..." gives "C:\".
    EXPECT_NE(asked[0].find(L"There is not enough free space on drive " + root.Path().substr(0, 3)),
              std::wstring::npos)
        << asked[0];
    EXPECT_NE(asked[0].find(L", 0x00000015, 0, -1, null)"), std::wstring::npos) << asked[0];
    host.ClearLog();
    // Retry is asked again until four questions in all have been asked; Cancel above stopped after
    // one.
    host.SetAnswer(L"MessageBox.Result", CComVariant(static_cast<long>(IDRETRY)));
    EXPECT_FALSE(CreateFolderChecked(impossible.c_str(), true, tooMuch));
    EXPECT_EQ(host.Calls(L"HostApplication.ShowMessageBox").size(), 4u) << "asked at most four times";
    // A name of 260 characters cannot be created and fails.
    EXPECT_FALSE(CreateFolderChecked((L"C:\\" + std::wstring(260, L'a')).c_str(), true, 0));

    // A file where the folder should be is no folder made.
    host.ClearLog();
    const std::wstring file = root / L"taken";
    TestFolder::WriteFile(file);
    // Both with no space needed and with too much needed, the file stays a file and no question is
    // asked.
    for (ULONGLONG needed : {0ull, tooMuch}) {
        EXPECT_FALSE(CreateFolderChecked(file.c_str(), true, needed)) << needed;
        EXPECT_FALSE(::GetFileAttributesW(file.c_str()) & FILE_ATTRIBUTE_DIRECTORY);
    }
    EXPECT_TRUE(host.Calls(L"HostApplication.ShowMessageBox").empty()) << "no space question for a file";
}

TEST(HostLibraries, TheHostsOwnCopyNeverOneAlongTheSearchPath)
{
    wchar_t exe[MAX_PATH] = {};
    ASSERT_GT(::GetModuleFileNameW(nullptr, exe, MAX_PATH), 0u);
    const std::wstring exePath(exe);
    const std::wstring hostFolder = exePath.substr(0, exePath.rfind(L'\\'));
    // The host's resource library must sit beside the test executable for this test to run.
    const std::wstring beside = hostFolder + L"\\PellBaseLibResU.dll";
    ASSERT_TRUE(TestFolder::Exists(beside));

    TestFolder folder(L"hostlib");
    const std::wstring decoy = folder / L"DecoyHostLib.dll";
    ASSERT_TRUE(::CopyFileW(beside.c_str(), decoy.c_str(), FALSE));
    wchar_t previous[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, previous);
    // The current folder is changed to the decoy's folder and put back below.
    ASSERT_TRUE(::SetCurrentDirectoryW(folder.Path().c_str()));
    // Only the current folder holds a library of that name: the search path would take it, the host
    // does not have it.
    HMODULE searched = ::LoadLibraryW(L"DecoyHostLib.dll");
    EXPECT_NE(searched, nullptr) << "the search path finds the current folder's copy";
    if (searched)
        ::FreeLibrary(searched);
    // A library found only through the search path is refused.
    EXPECT_EQ(LoadHostLibrary(L"DecoyHostLib.dll"), nullptr);

    // The copy the host loaded, wherever it lies, is the one answered.
    HMODULE held = ::LoadLibraryW(decoy.c_str());
    ASSERT_NE(held, nullptr);
    // A library already loaded is found by name wherever it lies. The test frees both handles, so
    // the one returned carries its own reference.
    HMODULE found = LoadHostLibrary(L"DecoyHostLib.dll");
    EXPECT_EQ(found, held);
    if (found)
        ::FreeLibrary(found);
    ::FreeLibrary(held);
    ::SetCurrentDirectoryW(previous);

    // Not loaded yet: the one beside the host executable, by its full path.
    HMODULE hosts = LoadHostLibrary(L"PellBaseLibResU.dll");
    ASSERT_NE(hosts, nullptr);
    wchar_t loaded[MAX_PATH] = {};
    ::GetModuleFileNameW(hosts, loaded, MAX_PATH);
    EXPECT_EQ(_wcsicmp(loaded, beside.c_str()), 0) << loaded;
    ::FreeLibrary(hosts);
    // Empty names, relative climbs, drive-relative names and null are all refused.
    for (const wchar_t* bad : {L"", L"..\\x.dll", L"C:x.dll", static_cast<const wchar_t*>(nullptr)})
        EXPECT_EQ(LoadHostLibrary(bad), nullptr);
}
