// The version-8 edition's running-process list on both process pages: the native query of Windows NT 4 or
// ToolHelp, chosen by the system's version class, and a notice in place of a list that cannot be read. The
// pages run linked into this program, where a stand-in system replaces the version class and the native query.
#include "frame/Edition.h"

#if MENDPANE_EDITION == 8

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "edition8/ProcessListNT4.h"
#include "ops_support.h"
#include "process_support.h"
#include "shared/WindowUtils.h"
#include "subsystems/edition8_processes_ids.h"
#include "subsystems/wizard_ids.h"
#include "subsystems/wizard_processes_ids.h"
#include "support/DialogDriver.h"
#include "ui/CString.h"
#include "wizard/CrashTriggerPP.h"
#include "wizard/OperationListPP.h"
#include "wizard/ProcessCtrlActionPP.h"
#include "wizard/SelectOperationPP.h"
#include "wizard/WizardPS.h"

namespace {

using namespace std::chrono_literals;
using Names = std::vector<std::wstring>;

// The stand-in system: a version class and a native query that lays out its records as the system does
// (each name's characters after its record) and asks for more room when they do not fit.
struct SystemScript {
    int versionClass = kOSNT4;
    // When false, StandinVersionClass fails and leaves its output untouched.
    bool versionReadable = true;
    Names processes; // an empty name is the idle process
    // A nonzero status here is returned by every query of the right class, before any sizing or
    // writing.
    LONG failure = 0;
    // Each buffer length the query was called with, in order, recorded even when the call then
    // fails, so a test can see the first size and the regrowth.
    std::vector<ULONG> lengthsAsked;
};
SystemScript g_system;

// Rounds up to a multiple of 8, e.g. 13 becomes 16 and 16 stays 16, so the record after each name
// starts on an 8-byte step from the one before.
size_t Aligned(size_t n) { return (n + 7) & ~size_t{7}; }

bool StandinVersionClass(int* versionClass)
{
    if (!g_system.versionReadable) return false;
    *versionClass = g_system.versionClass;
    return true;
}

// Mirrors the native call's contract: too small a buffer gets the needed size and a
// length-mismatch status with nothing written, so the caller must retry with at least that size.
LONG WINAPI StandinQuery(ULONG infoClass, void* buffer, ULONG length, ULONG* returned)
{
    // Logged first so that even a rejected or failing call counts in lengthsAsked.
    g_system.lengthsAsked.push_back(length);
    if (infoClass != kSystemProcessInformation) return static_cast<LONG>(0xC0000003L);
    if (g_system.failure) return g_system.failure;
    size_t needed = 0;
    // Each process takes one record plus its name's bytes rounded up to 8; for "" and "a.exe" that
    // is two records plus 0 and 16 bytes.
    for (const std::wstring& name : g_system.processes) needed += sizeof(NativeProcessRecord) + Aligned(name.size() * 2);
    if (needed > length) {
        if (returned) *returned = static_cast<ULONG>(needed);
        return kStatusInfoLengthMismatch;
    }
    BYTE* bytes = static_cast<BYTE*>(buffer);
    size_t at = 0;
    for (size_t i = 0; i < g_system.processes.size(); ++i) {
        const std::wstring& name = g_system.processes[i];
        const size_t nameBytes = name.size() * sizeof(wchar_t);
        const size_t next = sizeof(NativeProcessRecord) + Aligned(nameBytes);
        NativeProcessRecord record{};
        // nextOffset is the distance from this record to the next; a zero marks the last record,
        // which is how a reader knows to stop.
        record.nextOffset = i + 1 < g_system.processes.size() ? static_cast<ULONG>(next) : 0;
        // The idle process keeps a zeroed imageName, with no length and no text pointer, as
        // value-initialisation leaves it.
        if (!name.empty()) {
            wchar_t* text = reinterpret_cast<wchar_t*>(bytes + at + sizeof(NativeProcessRecord));
            std::memcpy(text, name.data(), nameBytes);
            // Length counts the name's bytes without a terminator; the text pointer aims into the
            // caller's buffer right after this record.
            record.imageName = {static_cast<USHORT>(nameBytes), static_cast<USHORT>(nameBytes + 2), text};
        }
        // Copied in as bytes so the record is placed at its byte offset whatever its alignment.
        std::memcpy(bytes + at, &record, sizeof(record));
        at += next;
    }
    if (returned) *returned = static_cast<ULONG>(at);
    return 0;
}

const ProcessListSystem kStandinSystem{StandinVersionClass, StandinQuery};

// The process pages in the wizard's order, the one asked for shown first.
struct ProcessSheet {
    // Pages are members declared before the sheet, so they exist when added and outlive the sheet,
    // which is destroyed first; if no page has the asked template the sheet's default first page
    // stays active.
    explicit ProcessSheet(int firstPage) : sheet(IDS_WIZ_CAPTION, nullptr, 0)
    {
        WizardPPBase* all[] = {&crash, &list, &choice, &close};
        for (WizardPPBase* page : all) sheet.AddPage(page);
        // Index i matches all[i] because the pages were added in that order.
        for (int i = 0; i < sheet.GetPageCount(); ++i)
            if (static_cast<CPropertyPage*>(all[i])->GetTemplateId() == static_cast<UINT>(firstPage)) sheet.SetActivePage(i);
    }
    CrashTriggerPP crash;
    OperationListPP list;
    SelectOperationPP choice;
    ProcessCtrlActionPP close;
    WizardPS sheet;
};

// The string resource the process pages show as the list's only row when the list cannot be read.
std::wstring Notice()
{
    CString text;
    text.LoadString(IDS_WIZ_PROCESS_LIST_UNREADABLE);
    return text.str();
}

// Case-insensitive count, returned as long long to match the expected values passed to
// ui.ExpectEq.
long long CountOf(const Names& names, const std::wstring& name)
{
    long long n = 0;
    for (const std::wstring& entry : names) n += _wcsicmp(entry.c_str(), name.c_str()) == 0 ? 1 : 0;
    return n;
}

class RunningProcessList8 : public opstest::StandinTest {
protected:
    void SetUp() override
    {
        opstest::StandinTest::SetUp();
        g_system = SystemScript{};
        // The previous hook is kept so TearDown can restore it, which also undoes any system a
        // test installs itself.
        previous_ = SetProcessListSystemForTesting(&kStandinSystem);
    }
    void TearDown() override
    {
        SetProcessListSystemForTesting(previous_);
        g_system = SystemScript{};
        opstest::StandinTest::TearDown();
    }
    // Opens the page, hands its window and running list to the check, then cancels.
    void OnPage(int pageId, const std::function<void(drv::Ui&, HWND page)>& check)
    {
        ProcessSheet pages(pageId);
        pages.sheet.SetRack(rack_);
        // DoModal runs on one side while the driver waits for the page, runs the check and posts
        // Cancel; 60 seconds bounds the whole exchange, and a cancelled sheet must return
        // IDCANCEL.
        const INT_PTR result = drv::Drive([&] { return pages.sheet.DoModal(); },
                                          [&](drv::Ui& ui) {
                                              HWND sheet = ::GetParent(ui.WaitDialog(pageId));
                                              HWND page = ui.WaitPage(sheet, pageId);
                                              ui.Settle();
                                              check(ui, page);
                                              ui.PostWizardButton(sheet, IDCANCEL);
                                          },
                                          60s);
        EXPECT_EQ(IDCANCEL, result);
    }
    const ProcessListSystem* previous_ = nullptr;
};

// Both pages that show the running-process list, each test run on each.
const int kPages[] = {IDD_WIZ_CRASH, IDD_WIZ_PROCESS_CTRL};

TEST_F(RunningProcessList8, WindowsNT4ReadsTheNativeQueryGrowingItsBufferUntilEveryRecordFits)
{
    // More records than the first buffer of 1 MB takes: the query is asked again with the room it needs.
    const std::wstring padding(120, L'x');
    g_system.processes.push_back(L""); // the idle process
    // Every padded name is 143 to 146 characters, at least 288 bytes once aligned, so the names
    // alone take at least 1,728,000 bytes, past a first buffer of 1 MB.
    for (int i = 0; i < 6000; ++i)
        g_system.processes.push_back(L"\\SystemRoot\\bin\\p" + std::to_wstring(i) + L"_" + padding + L".exe");
    g_system.processes.push_back(L"C:\\Tools\\twice.exe");
    g_system.processes.push_back(L"twice.exe");
    g_system.processes.push_back(L"C:\\Tools\\last.exe");
    for (int pageId : kPages) {
        // Cleared per page so the first recorded size is this page's first query.
        g_system.lengthsAsked.clear();
        OnPage(pageId, [&](drv::Ui& ui, HWND page) {
            HWND list = ui.Item(page, IDC_WIZ_RUNNING_PROCESSES);
            ui.Expect(::IsWindowEnabled(list) != FALSE, "the list is readable");
            // 6000 padded names plus twice, twice and last make 6003; the idle record has no name
            // and is not listed.
            ui.ExpectEq(static_cast<long long>(ui.Send(list, LB_GETCOUNT)), 6003, "every named process, the idle one left out");
            Names running = proctest::ListBoxItems(ui, page, IDC_WIZ_RUNNING_PROCESSES);
            ui.ExpectEq(CountOf(running, L"twice.exe"), 2, "one entry per process, without folders");
            ui.ExpectEq(CountOf(running, L"last.exe"), 1, "the last record is listed");
            ui.ExpectEq(CountOf(running, L"p5999_" + padding + L".exe"), 1, "records past the first megabyte are listed");
            // A start index of -1 searches from the top; the found index is then selected and
            // added.
            const int last = static_cast<int>(ui.Send(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                      reinterpret_cast<LPARAM>(L"last.exe")));
            ui.Send(list, LB_SETSEL, TRUE, last);
            ui.Click(page, IDC_WIZ_ADD_SELECTED_PROCESSES);
            ui.Expect(proctest::NameRows(ui, page) == Names{L"last.exe"}, "a listed process is added");
        });
        // At least two queries: the first at the first buffer size, failing for lack of room, then
        // a larger one.
        ASSERT_GE(g_system.lengthsAsked.size(), 2u) << pageId;
        EXPECT_EQ(kFirstProcessBufferBytes, g_system.lengthsAsked[0]) << pageId;
        EXPECT_GT(g_system.lengthsAsked[1], kFirstProcessBufferBytes) << pageId;
    }
}

TEST_F(RunningProcessList8, AListThatCannotBeReadSaysSoAndOffersNothingToAdd)
{
    struct Case {
        const char* what;
        int versionClass;
        LONG failure;
        bool withQuery;
    };
    const Case cases[] = {
        {"the native query fails", kOSNT4, static_cast<LONG>(0xC0000022L) /* access denied */, true},
        {"the native query is missing", kOSNT3, 0, false},
    };
    for (const Case& c : cases) {
        // Reset per case so one case's failure or version class does not carry into the next.
        g_system = SystemScript{};
        g_system.versionClass = c.versionClass;
        g_system.failure = c.failure;
        g_system.processes = {L"", L"never.exe"};
        // A system with no query function: with an NT3 version class the pages have nothing native
        // to call and must show the notice.
        const ProcessListSystem noQuery{StandinVersionClass, nullptr};
        SetProcessListSystemForTesting(c.withQuery ? &kStandinSystem : &noQuery);
        for (int pageId : kPages) {
            OnPage(pageId, [&](drv::Ui& ui, HWND page) {
                const std::string what = std::string(c.what) + " on page " + std::to_string(pageId);
                HWND list = ui.Item(page, IDC_WIZ_RUNNING_PROCESSES);
                ui.Expect(proctest::ListBoxItems(ui, page, IDC_WIZ_RUNNING_PROCESSES) == Names{Notice()},
                          what + ": the notice in place of the list");
                ui.Expect(::IsWindowEnabled(list) == FALSE, what + ": the list is disabled");
                // Selecting row 0 selects the notice itself, which Add must still ignore.
                ui.Send(list, LB_SETSEL, TRUE, 0);
                ui.Click(page, IDC_WIZ_ADD_SELECTED_PROCESSES);
                ui.Expect(proctest::NameRows(ui, page).empty(), what + ": the notice is never added as a name");
                // A name can still be typed.
                proctest::AddTypedName(ui, page, L"typed.exe");
                ui.Expect(proctest::NameRows(ui, page) == Names{L"typed.exe"}, what + ": typed names still work");
            });
        }
    }
}

TEST_F(RunningProcessList8, LaterSystemsListThroughToolHelpWithoutTheNativeQuery)
{
    // Two running copies of the helper program must show up twice through ToolHelp.
    proctest::RunningHelpers helpers(2);
    ASSERT_TRUE(helpers.Started()) << "the helper program did not start twice";
    for (int versionClass : {static_cast<int>(kOSWin2000), static_cast<int>(kOSWinXP), static_cast<int>(kOSNewer)}) {
        g_system = SystemScript{};
        g_system.versionClass = versionClass;
        // A name only the native query knows; seeing it would mean the wrong path ran.
        g_system.processes = {L"", L"native-only.exe"};
        for (int pageId : kPages) {
            OnPage(pageId, [&](drv::Ui& ui, HWND page) {
                const std::string what = "class " + std::to_string(versionClass) + " page " + std::to_string(pageId);
                Names running = proctest::ListBoxItems(ui, page, IDC_WIZ_RUNNING_PROCESSES);
                ui.ExpectEq(CountOf(running, helpers.Name()), 2, what + ": the snapshot's processes");
                ui.ExpectEq(CountOf(running, L"native-only.exe"), 0, what + ": not the native query's");
                ui.Expect(::IsWindowEnabled(ui.Item(page, IDC_WIZ_RUNNING_PROCESSES)) != FALSE, what + ": enabled");
            });
        }
        // g_system is reset per version class, not per page, so an empty log proves neither page
        // called the native query.
        EXPECT_TRUE(g_system.lengthsAsked.empty()) << versionClass;
    }
}

TEST_F(RunningProcessList8, AnUnreadableVersionLeavesTheListAsItWas)
{
    g_system.processes = {L"", L"first.exe"};
    OnPage(IDD_WIZ_CRASH, [&](drv::Ui& ui, HWND page) {
        ui.Expect(proctest::ListBoxItems(ui, page, IDC_WIZ_RUNNING_PROCESSES) == Names{L"first.exe"}, "listed");
        // The version cannot be read when the page shows again: the list keeps what it showed.
        g_system.versionReadable = false;
        g_system.processes = {L"", L"second.exe"};
        HWND sheet = ::GetParent(page);
        // Moving to the sheet's second page and back makes the crash page show again and rebuild
        // its list.
        ui.Send(sheet, PSM_SETCURSEL, 1, 0);
        ui.Send(sheet, PSM_SETCURSEL, 0, 0);
        ui.Settle();
        // With the version unreadable the list is not rebuilt, so the old name stays though the
        // processes changed.
        ui.Expect(proctest::ListBoxItems(ui, page, IDC_WIZ_RUNNING_PROCESSES) == Names{L"first.exe"}, "kept");
        // Readable again: the list is current.
        g_system.versionReadable = true;
        ui.Send(sheet, PSM_SETCURSEL, 1, 0);
        ui.Send(sheet, PSM_SETCURSEL, 0, 0);
        ui.Settle();
        ui.Expect(proctest::ListBoxItems(ui, page, IDC_WIZ_RUNNING_PROCESSES) == Names{L"second.exe"}, "refreshed");
    });
}

} // namespace

#endif
