// Measures what the library costs beyond the platform's own floor: each case runs the library's work and a
// floor doing the least the platform needs for the same result, side by side in one process, several times;
// every row gives the median of the per-run ratios and their spread. Nothing here asserts a time: the table
// is for people (scripts/bench.sh builds and runs it).
//
//   bench_mendpane<edition>.exe [--runs N] [--library Mendpane.dll] [--empty BenchEmptyServer.dll]
#include <windows.h>
#include <commctrl.h>
#include <ocidl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "HostContracts.h"
#include "Mendpane.h"
#include "ObjectRack.h"
#include "ScenarioSamples.h"
#include "StandinScript.h"
#include "TestFolder.h"
#include "TestSettingsSheet.h"
#include "com/ComBSTR.h"
#include "com/ComPtr.h"
#include "com/ComVariant.h"
#include "management/ScenarioListString.h"
#include "subsystems/management_ids.h"
#include "support/DialogDriver.h"

namespace {

using Clock = std::chrono::steady_clock;

// Keeps the fraction of a millisecond, so sub-millisecond runs still give a usable ratio.
double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Times one call of work on the steady clock, so a change to the system time cannot skew a run.
template <class F>
double Time(F&& work)
{
    const auto start = Clock::now();
    work();
    return Milliseconds(Clock::now() - start);
}

// Takes the vector by value, so the sort leaves the caller's order alone; an empty set gives 0.
// Example: {3,1,2} sorts to {1,2,3} and gives 2, while {4,1,3,2} gives (2+3)/2 = 2.5.
double Median(std::vector<double> values)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One row of the table: per-run pairs of (library, floor) times.
struct Row {
    std::string name;
    // library[i] and floor[i] are the times of the same run i; PrintRow pairs them by index and
    // stops at the shorter vector.
    std::vector<double> library, floor;
    double goal = 0;          // the highest ratio aimed at
    std::string note;         // what failed, when the row could not be measured
};

// Set by every Fail; wmain turns it into exit code 1, so a script can see that a row went wrong
// even though no time is asserted.
bool g_failed = false;

// Keeps only the first failure's text, so the note names the cause rather than what followed from
// it. A non-empty note also ends the run loops of BenchLoad, BenchManager and BenchRecoveryTab.
void Fail(Row& row, const std::string& what)
{
    if (row.note.empty()) row.note = what;
    g_failed = true;
}

void PrintHeader()
{
    // The column widths match the formats in PrintRow, so the rows line up under this header.
    std::printf("%-44s %10s %10s %8s %17s %6s %s\n", "case", "lib ms", "floor ms", "ratio", "spread", "goal", "met");
    // Flushed so each line shows up before a long case starts, even when stdout is a pipe.
    std::fflush(stdout);
}

void PrintRow(const Row& row)
{
    {
        // One ratio per run; a run whose floor measured 0 ms is skipped, because its ratio has no
        // value.
        std::vector<double> ratios;
        for (size_t i = 0; i < row.library.size() && i < row.floor.size(); ++i)
            if (row.floor[i] > 0) ratios.push_back(row.library[i] / row.floor[i]);
        // No usable pair: the failure note, or "not measured", takes the place of the numbers.
        if (ratios.empty()) {
            std::printf("%-44s %s\n", row.name.c_str(), row.note.empty() ? "not measured" : row.note.c_str());
            std::fflush(stdout);
            return;
        }
        // Example: library {10,12,11} ms against floor {5,5,6} ms gives ratios {2.0,2.4,1.83}, a
        // median of 2.0 to check against goal, and a spread of 1.83-2.40. The lib and floor
        // columns are the medians of each side taken apart, so their quotient can differ from
        // ratio.
        const double ratio = Median(ratios);
        const auto [lo, hi] = std::minmax_element(ratios.begin(), ratios.end());
        char spread[40];
        std::snprintf(spread, sizeof spread, "%.2f-%.2f", *lo, *hi);
        char goal[16];
        std::snprintf(goal, sizeof goal, "%.1fx", row.goal);
        // The met column compares the median ratio with goal. A measured row still shows its note,
        // for example when a later check failed.
        std::printf("%-44s %10.2f %10.2f %7.2fx %17s %6s %s%s%s\n", row.name.c_str(), Median(row.library),
                    Median(row.floor), ratio, spread, goal, ratio <= row.goal ? "yes" : "NO",
                    row.note.empty() ? "" : "  ", row.note.c_str());
    }
    std::fflush(stdout);
}

// Makes an in-process server only. When creation fails the returned pointer is null, and callers
// test that instead of an HRESULT.
template <class T>
CComPtr<T> Create(const wchar_t* progId)
{
    CComPtr<T> object;
    object.CoCreateInstance(progId, nullptr, CLSCTX_INPROC_SERVER);
    return object;
}

// ---- data ------------------------------------------------------------------------------------------------

std::wstring ScenarioName(size_t i)
{
    // Five zero-padded digits keep names in numeric order up to 99999; for example 42 gives
    // "Scenario 00042".
    wchar_t name[32];
    std::swprintf(name, 32, L"Scenario %05zu", i);
    return name;
}

// A scenario file of count scenarios cycling through every trigger kind, written through the stand-ins.
bool WriteScenarioFile(IObjectRack* rack, const std::wstring& path, size_t count)
{
    // SetRack must come before Open; here Open gets a null path, and the path is given only to
    // Save.
    CComPtr<IRecoveryRepository> file = Create<IRecoveryRepository>(L"Orrin.RecoveryRepository");
    CComQIPtr<IObjectRackClient> client(file.p);
    if (!file || !client || FAILED(client->SetRack(rack)) || FAILED(file->Open(nullptr, 0))) return false;
    // Each sample is built once and then reused: scenario i is built[i % built.size()], so all the
    // sample trigger kinds repeat in turn.
    const auto& samples = hosttest::ScenarioSamples();
    std::vector<CComPtr<IRecoveryScenario>> built;
    for (const auto& sample : samples) {
        CComPtr<IRecoveryScenario> scenario;
        if (FAILED(sample.build(&scenario)) || !scenario) return false;
        built.push_back(scenario);
    }
    // Any failed add stops the write. The names run from Scenario 00000 upward, which is what
    // MakeListString refers to.
    for (size_t i = 0; i < count; ++i)
        if (FAILED(file->AddScenario(built[i % built.size()], CComBSTR(ScenarioName(i).c_str()), 0))) return false;
    return SUCCEEDED(file->Save(CComBSTR(path.c_str()), 0));
}

// A list string of count entries, some disabled, both activations: entry i names scenario i % perFile of file
// i / perFile (files given), or of one of a few made-up paths (none given).
std::wstring MakeListString(size_t count, const std::vector<std::wstring>& files = {}, size_t perFile = 1)
{
    // Starts from an allocated empty BSTR, so a count of zero still gives an empty string.
    CComBSTR text(L"");
    for (size_t i = 0; i < count; ++i) {
        // Example with files {a, b} and perFile 20: entry 25 names Scenario 00005 in b, because 25
        // / 20 = 1. With no files, entry 9 names Scenario 00009 in Library2.wkz, because 9 % 7 =
        // 2.
        const std::wstring path = files.empty() ? L"C:\\Scenarios\\Library" + std::to_wstring(i % 7) + L".wkz"
                                                : files[(i / perFile) % files.size()];
        const std::wstring name = ScenarioName(files.empty() ? i : i % perFile);
        // Entries whose index is a multiple of 5 are disabled, and multiples of 3 activate on
        // every step while the rest activate on error. Entry 0 is disabled and every-step; entry 4
        // is enabled and on-error.
        AppendScenarioListEntry(text, path.c_str(), name.c_str(), i % 5 != 0,
                                i % 3 ? kActivationOnError : kActivationEveryStep);
    }
    // Built from the BSTR's length, so the copy does not stop at an embedded zero.
    return std::wstring(text.m_str, text.Length());
}

// ---- the floor's windows -----------------------------------------------------------------------------------

// A visible top-level window holding one list view of the given styles, as a bare program would make it.
class BareList {
public:
    // Makes columns empty-titled columns 150 pixels wide and an image list of icons small icons.
    BareList(DWORD style, DWORD extended, int columns, int icons)
    {
        // The frame is a visible static-class window, and the list view is its child.
        window_ = ::CreateWindowExW(0, WC_STATICW, L"floor", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 420, 320,
                                    nullptr, nullptr, nullptr, nullptr);
        list_ = ::CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | WS_VISIBLE | WS_BORDER | style, 8, 8, 390, 260,
                                  window_, nullptr, nullptr, nullptr);
        ListView_SetExtendedListViewStyle(list_, extended);
        // Small icons at the system's size. icons is the initial count, and the list may grow by
        // one at a time.
        images_ = ImageList_Create(::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON),
                                   ILC_COLOR32 | ILC_MASK, icons, 1);
        const LPCWSTR system[] = {IDI_APPLICATION, IDI_ERROR, IDI_WARNING, IDI_INFORMATION, IDI_QUESTION};
        // Icon i is the (i % 5)th system icon, so any count above five repeats them.
        for (int i = 0; i < icons; ++i) ImageList_AddIcon(images_, ::LoadIconW(nullptr, system[i % 5]));
        ListView_SetImageList(list_, images_, LVSIL_SMALL);
        for (int c = 0; c < columns; ++c) {
            LVCOLUMNW column{};
            column.mask = LVCF_WIDTH | LVCF_TEXT;
            column.cx = 150;
            column.pszText = const_cast<LPWSTR>(L"");
            ListView_InsertColumn(list_, c, &column);
        }
    }
    ~BareList()
    {
        if (window_) ::DestroyWindow(window_);
        if (images_) ImageList_Destroy(images_);
    }
    HWND List() const { return list_; }
    // The least a program does around a long fill: no drawing until it is done.
    void BeginFill() { ::SendMessageW(list_, WM_SETREDRAW, FALSE, 0); }
    // Turning redraw back on does not paint by itself: the whole list is invalidated so it paints
    // once with all rows, at the next message pump.
    void EndFill()
    {
        ::SendMessageW(list_, WM_SETREDRAW, TRUE, 0);
        ::InvalidateRect(list_, nullptr, TRUE);
    }
    int Count() const { return ListView_GetItemCount(list_); }

private:
    HWND window_ = nullptr;
    HWND list_ = nullptr;
    HIMAGELIST images_ = nullptr;
};

// Returns the new item's index, or -1 when the insert fails. With LVS_SORTASCENDING the index can
// differ from the one asked for.
int InsertRow(HWND list, int index, const wchar_t* text, int image)
{
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    item.iItem = index;
    item.pszText = const_cast<LPWSTR>(text);
    item.iImage = image;
    return ListView_InsertItem(list, &item);
}

// Dispatches every waiting message without blocking, so pending paints and creation work finish
// outside the timed parts.
void Pump()
{
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

// ---- cases -------------------------------------------------------------------------------------------------

// Loading the library and getting its first class object, against the empty server.
void BenchLoad(int runs, const wchar_t* library, const CLSID& clsid, const wchar_t* empty)
{
    // The class the empty server hands out; it answers CLASS_E_CLASSNOTAVAILABLE for any other.
    static const CLSID kEmptyClass = {0x6f0c3e0b, 0x8c1d, 0x4e5b, {0x9b, 0x7a, 0x2d, 0x64, 0xe1, 0xa0, 0xf7, 0xc3}};
    // Goal 2.0: loading the library may take at most twice the time of the empty server.
    Row row{"load library + first class object", {}, {}, 2.0, ""};
    // One full cycle of LoadLibrary, DllGetClassObject for IClassFactory, Release and FreeLibrary.
    // Both sides pay for all four steps, so the ratio isolates the library's own load and factory
    // work.
    auto once = [&](const wchar_t* file, const CLSID& id) {
        HMODULE module = ::LoadLibraryW(file);
        if (!module) return false;
        using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
        auto get = reinterpret_cast<GetClassObject>(::GetProcAddress(module, "DllGetClassObject"));
        IClassFactory* factory = nullptr;
        bool ok = get && SUCCEEDED(get(id, IID_IClassFactory, reinterpret_cast<void**>(&factory))) && factory;
        if (factory) factory->Release();
        ::FreeLibrary(module);
        return ok;
    };
    // Each side once before measuring, so both come from the file cache.
    if (!once(library, clsid)) Fail(row, "the library did not load or gave no class object");
    if (!once(empty, kEmptyClass)) Fail(row, "the empty server did not load");
    // After the warm-up the library must be gone from the process; if something kept it loaded,
    // each later LoadLibraryW would only raise its count and time nothing.
    if (::GetModuleHandleW(library)) Fail(row, "the library stayed loaded (measures nothing)");
    // Library and floor alternate within each round, so a slow drift of the machine affects both
    // sides alike.
    for (int i = 0; i < runs && row.note.empty(); ++i) {
        row.library.push_back(Time([&] { once(library, clsid); }));
        row.floor.push_back(Time([&] { once(empty, kEmptyClass); }));
    }
    PrintRow(row);
}

// Parsing and rewriting a list string, against one pass that only splits it.
void BenchParse(int runs, size_t entries, double& medianLibrary)
{
    // The same text is parsed in every run; with no files given, the paths cycle over seven names.
    const std::wstring text = MakeListString(entries);
    // Goal 2.0 against a pass that only splits the text.
    Row row{"parse + rewrite " + std::to_string(entries) + "-entry list", {}, {}, 2.0, ""};
    // One run more than measured: the first pays for growing the heap.
    for (int i = -1; i < runs; ++i) {
        CComBSTR rewritten;
        row.library.push_back(Time([&] {
            ScenarioList list;
            // Parse and then rebuild; the round trip must give back the text character for
            // character, or the row fails.
            ParseScenarioList(text.c_str(), list, false);
            BuildScenarioList(list, rewritten, nullptr, false);
        }));
        if (rewritten.Length() != text.size() || std::wmemcmp(rewritten.m_str, text.data(), text.size()) != 0)
            Fail(row, "the rewritten string differs from the original");
        size_t tokens = 0;
        // The floor only finds separators and records views into the text without copying them;
        // the reserve keeps vector growth out of the time.
        row.floor.push_back(Time([&] {
            std::vector<std::wstring_view> fields;
            fields.reserve(entries * 4);
            const std::wstring_view all(text);
            size_t start = 0;
            for (size_t p = 0; p < all.size(); ++p) {
                const wchar_t c = all[p];
                if (c == L'|' || c == L';' || c == L'*') {
                    fields.push_back(all.substr(start, p - start));
                    start = p + 1;
                }
            }
            tokens = fields.size();
        }));
        // N entries are expected to give exactly 4N separators among | ; and *; any other count
        // means the floor did not read the same text the library did.
        if (tokens != entries * 4) Fail(row, "the floor split a different number of fields");
        if (i < 0) {
            row.library.clear();
            row.floor.clear();
        }
    }
    // Handed back for wmain's linearity line, which compares N entries with 2N.
    medianLibrary = Median(row.library);
    PrintRow(row);
}

// The manager opening a scenario file until its list is filled, against the stand-in's own open of the file
// plus a bare list view filled with the same rows and icons.
void BenchManager(int runs, IHostScript* script, IObjectRack* rack, const std::wstring& path, size_t count)
{
    Row row{"manager opens a " + std::to_string(count) + "-scenario file", {}, {}, 1.5, ""};
    for (int i = 0; i < runs && row.note.empty(); ++i) {
        // A new manager in each run, so nothing from the previous open carries over.
        CComPtr<IRecoveryDlg> manager = Create<IRecoveryDlg>(L"Orrin.RecoveryDlg");
        CComQIPtr<IObjectRackClient> client(manager.p);
        if (!manager || !client || FAILED(client->SetRack(rack))) {
            Fail(row, "the manager could not be created");
            break;
        }
        script->QueueAnswer(CComBSTR(L"FileDialog.Result"), CComVariant(static_cast<long>(S_OK)));
        script->QueueAnswer(CComBSTR(L"FileDialog.Path"), CComVariant(path.c_str()));
        // Both stay -1 when the dialog is never driven to the timing, and rows of -1 then fails
        // the count check.
        double elapsed = -1;
        int rows = -1;
        // DoModal runs while the second lambda drives its dialog; the 900000 ms limit bounds the
        // whole drive.
        drv::Drive([&] { return manager->DoModal(); },
                   [&](drv::Ui& ui) {
                       try {
                           HWND d = ui.WaitDialog(IDD_RECOVERY_MANAGER);
                           // Settled before the click, so the dialog's start-up work stays out of
                           // the time.
                           ui.Settle();
                           HWND open = ui.Item(d, IDC_MGR_OPEN);
                           // Sent with a long limit of its own: a slow open is what is measured.
                           DWORD_PTR answer = 0;
                           // SendMessageTimeoutW returns only when the click's handler does (or
                           // after 600000 ms), so the time covers the whole open.
                           elapsed = Time([&] {
                               ::SendMessageTimeoutW(open, BM_CLICK, 0, 0, SMTO_NORMAL, 600000, &answer);
                           });
                           ui.Settle();
                           rows = static_cast<int>(ui.Send(ui.Item(d, IDC_MGR_LIST), LVM_GETITEMCOUNT));
                           ui.Click(d, IDC_MGR_CLOSE);
                       } catch (const std::exception& e) {
                           std::printf("manager: %s\n", e.what());
                           // Printed for the table's reader and rethrown so that Drive sees the
                           // failure.
                           throw;
                       }
                   },
                   std::chrono::milliseconds(900000));
        // A wrong count ends this case's runs; only runs whose list held every row add a library
        // time.
        if (rows != static_cast<int>(count)) {
            Fail(row, "the manager's list held " + std::to_string(rows) + " rows");
            break;
        }
        row.library.push_back(elapsed);

        // Built and pumped before the timing, so window creation is not part of the floor.
        BareList bare(LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_SORTASCENDING | LVS_NOCOLUMNHEADER,
                      LVS_EX_FULLROWSELECT, 1, 4);
        Pump();
        // Opened as the manager opens it, for writing.
        row.floor.push_back(Time([&] {
            CComPtr<IRecoveryRepository> file = Create<IRecoveryRepository>(L"Orrin.RecoveryRepository");
            CComQIPtr<IObjectRackClient> fileClient(file.p);
            SAFEARRAY* names = nullptr;
            // Any failure returns with the list unfilled, which the count check after the timing
            // catches.
            if (!file || !fileClient || FAILED(fileClient->SetRack(rack)) ||
                FAILED(file->Open(CComBSTR(path.c_str()), 0)) || FAILED(file->GetScenarioNames(&names)) || !names)
                return;
            LONG lower = 0, upper = -1;
            ::SafeArrayGetLBound(names, 1, &lower);
            ::SafeArrayGetUBound(names, 1, &upper);
            BSTR* data = nullptr;
            ::SafeArrayAccessData(names, reinterpret_cast<void**>(&data));
            bare.BeginFill();
            // n runs from 0 over upper - lower + 1 names, whatever the array's lower bound is.
            for (LONG n = 0; data && n <= upper - lower; ++n) InsertRow(bare.List(), n, data[n], n % 4);
            bare.EndFill();
            ::SafeArrayUnaccessData(names);
            ::SafeArrayDestroy(names);
        }));
        if (bare.Count() != static_cast<int>(count)) Fail(row, "the floor's list was not filled");
    }
    PrintRow(row);
}

// The Recovery tab loading a list, against a bare check-box list view filled with the same rows.
// A second floor adds the host's own work the page cannot leave out: one run-time load of each entry's scenario
// (its trigger gives the row's icon).
void BenchRecoveryTab(int runs, IObjectRack* rack, const std::vector<std::wstring>& files, size_t perFile,
                      size_t count)
{
    // withHost shares the page's times with row; only its floor differs.
    Row row{"Recovery tab loads a " + std::to_string(count) + "-entry list", {}, {}, 1.5, ""};
    Row withHost{"  the same against host loads + bare list", {}, {}, 1.5, ""};
    CComPtr<IReplayRecovery> recovery;
    {
        // The run-time recovery object, found by name in the rack. If it stays null, no entry
        // loads and withHost fails its count.
        CComPtr<IUnknown> object;
        GUID iid = IID_IReplayRecovery;
        if (SUCCEEDED(rack->GetObject(CComBSTR(L"Replay Recovery"), &iid, &object)) && object)
            object->QueryInterface(IID_IReplayRecovery, reinterpret_cast<void**>(&recovery));
    }
    CComPtr<ITestOptions> item;
    // Stored in the settings once, before all runs, so every page creation reads the same list.
    const std::wstring text = MakeListString(count, files, perFile);
    if (FAILED(GetReplayRecoveryItem(rack, &item)) ||
        FAILED(WriteSettingsText(item, L"", SettingsKey::CurrentTestList(), text.c_str(), kCurrentTestValue))) {
        Fail(row, "the list could not be stored");
        PrintRow(row);
        return;
    }
    ScenarioList list;
    // Parsed once outside any timing; both floors reuse its entries.
    ParseScenarioList(text.c_str(), list, false);
    for (int i = 0; i < runs && row.note.empty(); ++i) {
        int rows = -1;
        {
            // A new sheet in each run, in its own scope, so its destruction and the Pump calls
            // after it fall outside the timing.
            standin::TestSettingsSheet sheet(rack);
            if (FAILED(sheet.AddPagesFromSpecifier(L"Orrin.RecoveryPPSpecifier"))) {
                Fail(row, "the sheet has no Recovery page");
                break;
            }
            // Only Create is timed; the page is expected to have filled its list by the time it
            // returns.
            const double elapsed = Time([&] { sheet.Create(); });
            row.library.push_back(elapsed);
            withHost.library.push_back(elapsed);
            HWND page = sheet.PageWindow(0);
            // Control 1002 is taken as the page's list; a missing page or list gives -1 rows.
            HWND listWindow = page ? ::GetDlgItem(page, 1002) : nullptr;
            rows = listWindow ? ListView_GetItemCount(listWindow) : -1;
            Pump();
        }
        Pump();
        if (rows != static_cast<int>(count)) {
            Fail(row, "the page's list held " + std::to_string(rows) + " rows");
            break;
        }

        // Two columns (name and file), check boxes and five icons.
        BareList bare(LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT, 2, 5);
        Pump();
        // The same rows the page shows: the name with icon n % 5, the check state from enabled,
        // and the file in column 1.
        auto fill = [&] {
            int n = 0;
            bare.BeginFill();
            for (const ScenarioListEntry& entry : list.entries) {
                const int r = InsertRow(bare.List(), n, entry.name, n % 5);
                ListView_SetCheckState(bare.List(), r, entry.enabled);
                ListView_SetItemText(bare.List(), r, 1, entry.file.m_str);
                ++n;
            }
            bare.EndFill();
        };
        row.floor.push_back(Time(fill));
        if (bare.Count() != static_cast<int>(count)) Fail(row, "the floor's list was not filled");
        // Emptied so the second floor fills the list from zero.
        ListView_DeleteAllItems(bare.List());
        size_t loaded = 0;
        // Second floor: one LoadScenario and one trigger read per entry, then the same fill;
        // loaded counts the entries where both succeeded.
        withHost.floor.push_back(Time([&] {
            for (const ScenarioListEntry& entry : list.entries) {
                CComPtr<IRecoveryScenario> scenario;
                CComPtr<IUnknown> trigger;
                if (recovery && SUCCEEDED(recovery->LoadScenario(entry.file, entry.name, &scenario)) && scenario &&
                    SUCCEEDED(scenario->get_Trigger(&trigger)) && trigger)
                    ++loaded;
            }
            fill();
        }));
        if (loaded != count) Fail(withHost, "the host loaded " + std::to_string(loaded) + " scenarios");
    }
    PrintRow(row);
    PrintRow(withHost);
}

} // namespace

// Arguments are read in name-value pairs: an unknown name skips its value, and a last name without
// a value is ignored. Numeric values below 1 become 1.
int wmain(int argc, wchar_t** argv)
{
    int runs = 7;
    size_t managerRows = 1000, tabRows = 500, listEntries = 10000;
    std::wstring only;
    std::wstring library = MENDPANE_DLL, empty = L"BenchEmptyServer.dll";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::wcscmp(argv[i], L"--runs")) runs = std::max(1, _wtoi(argv[i + 1]));
        else if (!std::wcscmp(argv[i], L"--library")) library = argv[i + 1];
        else if (!std::wcscmp(argv[i], L"--empty")) empty = argv[i + 1];
        else if (!std::wcscmp(argv[i], L"--only")) only = argv[i + 1];
        else if (!std::wcscmp(argv[i], L"--manager-rows")) managerRows = std::max(1, _wtoi(argv[i + 1]));
        else if (!std::wcscmp(argv[i], L"--tab-rows")) tabRows = std::max(1, _wtoi(argv[i + 1]));
        else if (!std::wcscmp(argv[i], L"--list-entries")) listEntries = std::max(1, _wtoi(argv[i + 1]));
    }
    // The list view classes must be registered before any BareList is made.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES};
    ::InitCommonControlsEx(&controls);
    std::printf("edition %d, %d runs per case\n", MENDPANE_EDITION, runs);
    PrintHeader();
    // --only picks one case by name (load, parse, manager or tab); without it every case runs.
    auto wanted = [&](const wchar_t* name) { return only.empty() || only == name; };

    // Loading first: nothing of the library may be in the process yet.
    if (wanted(L"load")) BenchLoad(runs, library.c_str(), CLSID_RecoveryDlg, empty.c_str());

    // Both stay 0 when parse is skipped, and a zero small suppresses the linearity line.
    double small = 0, large = 0;
    if (wanted(L"parse")) {
        BenchParse(runs, listEntries, small);
        BenchParse(runs, 2 * listEntries, large);
    }

    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (wanted(L"manager") || wanted(L"tab")) {
        CComPtr<IHostScript> script;
        CComPtr<IObjectRack> rack;
        if (FAILED(script.CoCreateInstance(CLSID_StandinScript, nullptr, CLSCTX_INPROC_SERVER)) ||
            FAILED(script->Reset()) || FAILED(script->CreateRack(&rack))) {
            std::printf("the host stand-ins are not registered in this prefix\n");
            return 2;
        }
        TestFolder folder(L"bench");
        script->SetAnswer(CComBSTR(L"Repository.Root"), CComVariant((folder / L"Repository").c_str()));
        ::CreateDirectoryW((folder / L"Repository").c_str(), nullptr);
        const std::wstring managerFile = folder / L"manager.wkz";
        if (wanted(L"manager")) {
            if (WriteScenarioFile(rack, managerFile, managerRows))
                BenchManager(runs, script, rack, managerFile, managerRows);
            else
                std::printf("the manager's scenario file could not be written\n");
        }
        if (wanted(L"tab")) {
            // Testers keep scenarios in several files: the list's entries are spread over files of 20.
            const size_t perFile = 20;
            std::vector<std::wstring> files;
            bool written = true;
            // Files of 20 scenarios are written until they cover tabRows: 500 rows need 25 files,
            // and 510 rows need 26, since f * 20 < 510 holds for f = 0 to 25.
            for (size_t f = 0; f * perFile < tabRows && written; ++f) {
                files.push_back(folder / (L"tab" + std::to_wstring(f) + L".wkz"));
                written = WriteScenarioFile(rack, files.back(), perFile);
            }
            if (written)
                BenchRecoveryTab(runs, rack, files, perFile, tabRows);
            else
                std::printf("the Recovery tab's scenario file could not be written\n");
        }
        script->Reset();
    }
    ::CoUninitialize();

    // Example: 10000 entries in 40 ms and 20000 in 82 ms print 2.05x, close to the linear 2.0x.
    if (small > 0)
        std::printf("linearity: %zu entries take %.2fx the time of %zu (linear: 2.0x)\n", 2 * listEntries,
                    large / small, listEntries);
    // Exit code 1 when any row recorded a failure.
    return g_failed ? 1 : 0;
}
