// The manager's Version Control menu through COM against the version-control stand-ins: the menu's states
// from the server, the path and the file's status, the warning for a file checked out to another user,
// check in, check out, undo check out, the two histories, the check-in offer when the file is left, and the
// refresh of the test's scenario list after each change of state. Edition 8 has no version control (its
// manager has no such button: see the manager's set-up test).
#include <windows.h>

#include "dialog_support.h"

#if MENDPANE_EDITION != 8
namespace {

using namespace mgrtest;

using Buttons = std::vector<bool>;

// The five items in menu order: Check Out, Undo Check Out, Check In, Version History, Baseline History.
using VcStates = std::vector<bool>;

// Collects only the enabled flag of each Version Control item, in menu order, so the result can be
// compared with the patterns below. MenuItems opens the menu by its arrow and never clicks the
// button's face, so this reads the states the last face click computed and does not make the
// manager recompute them.
VcStates VcMenu(drv::Ui& ui, HWND d)
{
    VcStates states;
    for (const MenuItem& item : MenuItems(ui, d, IDC_MGR_VERSION_CONTROL)) states.push_back(item.enabled);
    return states;
}

// Turns the states into a string of '1' and '0' so a failed ExpectEq prints a readable pattern.
// For example, kCheckedOut gives "01111". A menu with more or fewer items gives a string of
// another length, and that string matches none of the five-character patterns.
std::wstring Show(const VcStates& states)
{
    std::wstring text;
    for (bool on : states) text += on ? L'1' : L'0';
    return text;
}

// Expected menus, in the order Check Out, Undo Check Out, Check In, Version History, Baseline
// History. A checked-in file offers Check Out and both histories. The file checked out to the
// test's user offers everything but Check Out.
const VcStates kCheckedIn{true, false, false, true, true};
const VcStates kCheckedOut{false, true, true, true, true};
const VcStates kHistoriesOnly{false, false, false, true, true};
// The state for a project not under version control and for a file outside the repository: only
// the baseline history is left.
const VcStates kBaselineOnly{false, false, false, false, true};
const VcStates kNone{false, false, false, false, false};

// Each test starts from the same state. The repository holds vc.wkz with Alpha and Beta, its
// check-out is free, the test's scenario list holds kList and the call log is empty. The tear-down
// frees the check-out again.
class ManagerVersionControl : public ManagementTest {
protected:
    void SetUp() override
    {
        ManagementTest::SetUp();
        // The file is written under the test folder's Repository directory, and kPath names it in
        // repository form. NamesIn on this on-disk path later shows what a save or check in left
        // in it.
        WriteFile(L"Repository\\vc.wkz", {{L"Alpha", kPopup, L"first"}, {L"Beta", kCrash, L"second"}});
        lockedPaths_ = {kPath};
        // Gives the test's list a known value, so ExpectListRefreshed can check that the refresh
        // writes exactly this text back.
        SetSetting(L"RunTimeRecoveryScenarios", kList);
        ClearCalls(); // the log holds the product's calls only
    }
    void TearDown() override
    {
        if (script_) script_->SetCheckedOutUser(CComBSTR(kPath), nullptr);
        ManagementTest::TearDown();
    }
    void CheckOutTo(const wchar_t* user) { ASSERT_EQ(S_OK, script_->SetCheckedOutUser(CComBSTR(kPath), CComBSTR(user))); }
    // The holder of the file's check-out, as the stand-in's status tells it.
    long Status()
    {
        // Also called from the driver's thread, which may not have entered COM yet.
        const HRESULT init = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        // Stays -1 when the object cannot be created or the query does not set it. Tests compare
        // against 0 (checked in) and 1 (checked out to the user), so -1 makes them fail instead of
        // passing by chance.
        long status = -1;
        {
            // The inner block releases the COM pointer before CoUninitialize runs. Releasing it
            // after the apartment is torn down would call into an uninitialised thread.
            CComPtr<IVersionControl> vc;
            if (SUCCEEDED(vc.CoCreateInstance(L"Orrin.PXVersionControl")))
                vc->GetFileStatus(CComBSTR(kPath), 0, &status);
        }
        // S_FALSE, returned when the thread already entered COM, also counts as SUCCEEDED and must
        // be balanced too. A failure such as RPC_E_CHANGED_MODE did not initialise COM, so it is
        // not balanced.
        if (SUCCEEDED(init)) ::CoUninitialize();
        return status;
    }
    // Opens the repository file through the Open button.
    void OpenFile(drv::Ui& ui, HWND d, const wchar_t* path = kPath)
    {
        // Queues one confirmed answer for the manager's file dialog, so the Open click opens this
        // path without a visible dialog.
        NextFileDialog(path);
        ui.Click(d, IDC_MGR_OPEN);
        // Lets the open finish, including any host message box it shows, before the caller reads
        // the dialog.
        ui.Settle();
    }
    // The refresh of the test's scenario list: emptied and written back with the current test's flags, after
    // the writes of the list the command made before (a save writes it back too).
    void ExpectListRefreshed(drv::Ui& ui, const std::vector<std::wstring>& before = {})
    {
        // Only the writes of the test's list key count. A prefix match catches every value and
        // flag combination.
        std::vector<std::wstring> writes = Calls(L"TestOptions.SetValue(\"\", \"RunTimeRecoveryScenarios\"");
        std::vector<std::wstring> expected;
        // The expected order is the writes the command made before the refresh, then the emptying
        // write, then kList put back. For a check in after a save this gives kList, "", kList.
        for (const std::wstring& value : before) expected.push_back(Written(value));
        expected.push_back(Written(L""));
        expected.push_back(Written(kList));
        // Counts are compared first. The loop below stops at the shorter vector, so a count
        // mismatch is reported without indexing past either end.
        ui.ExpectEq(static_cast<long long>(writes.size()), static_cast<long long>(expected.size()),
                    "the writes of the test's list");
        for (size_t i = 0; i < writes.size() && i < expected.size(); ++i)
            ui.ExpectEq(writes[i], expected[i], "write " + std::to_string(i));
        // The refresh must end with the list unchanged, not emptied.
        ui.ExpectEq(Setting(L"RunTimeRecoveryScenarios"), std::wstring(kList), "the list is kept");
        // Exactly one mark and no reload. Reload only follows a refused mark, as
        // RefreshNeverLeavesTheTestListEmpty shows.
        ui.ExpectEq(static_cast<long long>(Calls(L"ModeObject.MarkChanged").size()), 1, "marked changed");
        ui.ExpectEq(static_cast<long long>(Calls(L"ModeObject.Reload").size()), 0, "no reload after a mark");
    }

    // A write of the test's list as the log shows it: the text with the current test's flags.
    static std::wstring Written(const std::wstring& value)
    {
        // vt8 is the variant type VT_BSTR, so the value is logged as text. For example,
        // Written(L"") gives the emptying write with vt8:"" followed by the same trailing flags as
        // every other write.
        return L"TestOptions.SetValue(\"\", \"RunTimeRecoveryScenarios\", vt8:\"" + value + L"\", 0, 1, 0, 3, 0)";
    }

    static constexpr const wchar_t* kPath = L"[PX];;vc.wkz";
    static constexpr const wchar_t* kShown = L"[Lumbra] vc.wkz";
    static constexpr const wchar_t* kList = L"C:\\s\\a.wkz|Err|1|1*";
};

// Each case scripts the server's answers and then clicks the button's face. That click is what
// makes the manager recompute the five states, and the arrow then reads them.
TEST_F(ManagerVersionControl, MenuFollowsServerPathAndStatus)
{
    // Written outside the Repository directory, so it has no repository path.
    const std::wstring plain = WriteFile(L"plain.wkz", {{L"Plain", kPopup, L""}});
    struct Case {
        const char* what;
        long connected, enabled, underControl;
        long status;  // scripted status; -1: none (the check-out table), -2: the status query fails
        VcStates expected;
    } cases[] = {
        {"checked in", 1, 1, 1, 0, kCheckedIn},
        {"checked out to the user", 1, 1, 1, 1, kCheckedOut},
        {"any other status", 1, 1, 1, 7, kHistoriesOnly},
        // An unread status is unknown: nothing is offered for the file, not Check Out.
        {"status query failing", 1, 1, 1, -2, kHistoriesOnly},
        {"project not under version control", 1, 1, 0, 0, kBaselineOnly},
        {"server not connected", 0, 1, 1, 0, kNone},
        {"version control disabled", 1, 0, 1, 0, kNone},
    };
    CComPtr<IRecoveryDlg> manager = NewManager();
    ASSERT_TRUE(manager);
    HRESULT hr = Run(manager, [&](drv::Ui& ui) {
        HWND d = WaitManager(ui);
        // At the open the file reads as checked in, so the later cases start from a file opened
        // read-only.
        Answer(L"VersionControl.Status", CComVariant(0L));
        OpenFile(ui, d);
        ui.ExpectEq(ui.Text(d, IDC_MGR_FILE), std::wstring(kShown), "the repository file is open");
        for (const Case& c : cases) {
            Answer(L"VersionControl.Connected", CComVariant(c.connected));
            Answer(L"VersionControl.Enabled", CComVariant(c.enabled));
            Answer(L"VersionControl.UnderControl", CComVariant(c.underControl));
            // A negative status leaves the previous scripted answer in place. For the
            // failing-query case, the status answer from the case before is still set, but the
            // query itself fails, so the answer is never read.
            if (c.status >= 0) Answer(L"VersionControl.Status", CComVariant(c.status));
            // A count of -1 keeps the query failing until a later Fail with count 0, at the end of
            // each case, clears it. That way the failure cannot leak into the next case.
            if (c.status == -2) Fail(L"VersionControl.GetFileStatus", E_FAIL, -1);
            ui.Click(d, IDC_MGR_VERSION_CONTROL);
            ui.ExpectEq(Show(VcMenu(ui, d)), Show(c.expected), c.what);
            Fail(L"VersionControl.GetFileStatus", E_FAIL, 0);
        }
        // The server is set to a state that would give kCheckedOut. But no face is clicked, so the
        // arrow still shows kNone, left by the last case (version control disabled).
        Answer(L"VersionControl.Connected", CComVariant(1L));
        Answer(L"VersionControl.Enabled", CComVariant(1L));
        Answer(L"VersionControl.UnderControl", CComVariant(1L));
        // The arrow alone shows the states the last recomputation left.
        Answer(L"VersionControl.Status", CComVariant(1L));
        ui.ExpectEq(Show(VcMenu(ui, d)), Show(kNone), "no recomputation without a click on the face");
        // A plain file never offers the file commands; the baseline follows the server.
        OpenFile(ui, d, plain.c_str());
        ui.Click(d, IDC_MGR_VERSION_CONTROL);
        ui.ExpectEq(Show(VcMenu(ui, d)), Show(kBaselineOnly), "a plain file");
        ui.Click(d, IDC_MGR_CLOSE);
    });
    EXPECT_EQ(S_OK, hr);
    // With these answers, no other user's check-out was ever looked up, so the warning path never
    // ran.
    EXPECT_TRUE(Calls(L"PluginManager.GetCheckedOutUser").empty()) << "no warning asked for";
}

TEST_F(ManagerVersionControl, AnAttachmentIsNotVersionControlled)
{
    // The same file checked in: through its repository path it would open read-only.
    const wchar_t* attachment = L"[LH-ATTACH];;vc.wkz";
    // Checked in, the repository form of the file would open read-only. A writable open therefore
    // shows the attachment path went around version control.
    Answer(L"VersionControl.Status", CComVariant(0L));
    CComPtr<IRecoveryDlg> manager = NewManager();
    ASSERT_TRUE(manager);
    HRESULT hr = Run(manager, [&](drv::Ui& ui) {
        HWND d = WaitManager(ui);
        OpenFile(ui, d, attachment);
        ui.Expect(ui.Text(d, IDC_MGR_FILE) != L"<Untitled>", "the attachment is open");
        // Button order is new, edit, properties, copy, paste, delete. Every button but paste is
        // enabled, which is the manager's writable pattern.
        ui.Expect(ScenarioButtons(ui, d) == Buttons{true, true, true, true, false, true}, "opened writable");
        ui.Click(d, IDC_MGR_CLOSE);
    });
    EXPECT_EQ(S_OK, hr);
    // Status queries may happen, but none may carry the attachment's path.
    for (const std::wstring& call : Calls(L"VersionControl.GetFileStatus"))
        EXPECT_EQ(std::wstring::npos, call.find(L"LH-ATTACH")) << "version control asked for " << Narrow(call);
}

TEST_F(ManagerVersionControl, AFileCheckedOutToAnotherUserWarnsAtEachClickAndOpensReadOnly)
{
    CheckOutTo(L"carol");
    CComPtr<IRecoveryDlg> manager = NewManager();
    ASSERT_TRUE(manager);
    // The expected warning text, built around the file's displayed name.
    const std::wstring warning = std::wstring(L"This '") + kShown +
                                 L"' Recovery Scenario will open in read-only mode because it is currently checked "
                                 L"out to Lumbra Hub user: carol";
    HRESULT hr = Run(manager, [&](drv::Ui& ui) {
        HWND d = WaitManager(ui);
        Queue(L"MessageBox.Result", CComVariant(static_cast<long>(IDOK)));
        OpenFile(ui, d);
        // A read-only open takes no lock, so LockOwner reads empty.
        ui.ExpectEq(LockOwner(kPath), L"", "a read-only file is not locked");
        ui.Expect(ScenarioButtons(ui, d) == Buttons{false, false, true, false, false, false}, "only properties");
        // Two clicks show that the warning comes back on every face click, not only on the first.
        for (int click = 0; click < 2; ++click) {
            Queue(L"MessageBox.Result", CComVariant(static_cast<long>(IDOK)));
            ui.Click(d, IDC_MGR_VERSION_CONTROL);
            ui.ExpectEq(Show(VcMenu(ui, d)), Show(kHistoriesOnly), "only the histories");
        }
        ui.Click(d, IDC_MGR_CLOSE);
    });
    EXPECT_EQ(S_OK, hr);
    std::vector<std::wstring> boxes = Calls(L"HostApplication.ShowMessageBox");
    // One box at the open plus one per click makes three. ASSERT stops before the loop when the
    // count differs.
    ASSERT_EQ(3u, boxes.size()) << "at the open and at each click";
    for (const std::wstring& box : boxes) {
        // Every logged call must carry the same full warning text and the same flags and
        // arguments.
        EXPECT_NE(std::wstring::npos, box.find(L"\"" + warning + L"\", 0x00000030, 0, -1, null)")) << Narrow(box);
    }
}

TEST_F(ManagerVersionControl, CheckInOfAModifiedFileSavesFirstOrWaits)
{
    CheckOutTo(L"tester");
    CComPtr<IRecoveryDlg> manager = NewManager();
    ASSERT_TRUE(manager);
    HRESULT hr = Run(manager, [&](drv::Ui& ui) {
        HWND d = WaitManager(ui);
        OpenFile(ui, d);
        // The test's own check-out opens writable and takes the repository lock under that user.
        ui.ExpectEq(LockOwner(kPath), L"tester", "a checked-out file is locked");
        ui.Click(d, IDC_MGR_VERSION_CONTROL);
        ui.ExpectEq(Show(VcMenu(ui, d)), Show(kCheckedOut), "checked out");
        ui.Click(d, IDC_MGR_DELETE); // row 0 (Alpha) is selected: the file is modified
        // Cancel: nothing happens.
        ChooseMenuCommand(ui, d, IDC_MGR_VERSION_CONTROL, ID_MGR_CHECK_IN);
        // The save question is a real window, answered through the UI with its handle. The host
        // warnings above were answered from the queue instead.
        drv::MessageBoxInfo box = AnswerBox(ui, IDCANCEL);
        ui.ExpectEq(box.text,
                    L"In order to check in the recovery file it should be saved.\nDo you want to save changes before "
                    L"check in?",
                    "message 129");
        ui.ExpectEq(box.caption, L"Vestrel Workbench", "caption 68");
        // The question offers no No button, so check in can only go on through a save or stop.
        ui.Expect(::FindWindowExW(box.hwnd, nullptr, L"Button", L"&No") == nullptr, "no button to go on unsaved");
        ui.ExpectEq(Status(), 1, "still checked out");
        ui.ExpectEq(static_cast<long long>(Calls(L"VersionControl.CheckIn").size()), 0, "no check in");
        // A failing save: no check in, the file stays the user's and modified.
        Fail(L"RecoveryRepository.Save", STG_E_MEDIUMFULL, 1);
        ChooseMenuCommand(ui, d, IDC_MGR_VERSION_CONTROL, ID_MGR_CHECK_IN);
        AnswerBox(ui, IDOK);
        box = AnswerBox(ui, IDOK);
        ui.ExpectEq(box.text, L"Failed to save recovery file.", "the save failed");
        ui.ExpectEq(Status(), 1, "still checked out after the failed save");
        // OK: saved, then checked in.
        ClearCalls();
        ChooseMenuCommand(ui, d, IDC_MGR_VERSION_CONTROL, ID_MGR_CHECK_IN);
        AnswerBox(ui, IDOK);
        ui.ExpectEq(Status(), 0, "checked in");
        ui.Expect(Calls(L"RecoveryRepository.Save").size() == 1, "saved before the check in");
        // After the check in, the file is reopened read-only, and the selection on row 0 survives
        // the reopen.
        ui.Expect(ScenarioButtons(ui, d) == Buttons{false, false, true, false, false, false},
                  "read-only: only properties for the selected row");
        ui.ExpectEq(SelectedRow(ui, d, IDC_MGR_LIST), 0, "row 0 selected");
        ui.ExpectEq(Show(VcMenu(ui, d)), Show(kCheckedIn), "Check Out offered now");
        ui.ExpectEq(LockOwner(kPath), L"", "the lock of the checked-in file is released");
        // The save wrote kList once before the refresh's own two writes.
        ExpectListRefreshed(ui, {kList}); // the save wrote the list back first
        ui.PostClick(d, IDC_MGR_CLOSE);
    });
    EXPECT_EQ(S_OK, hr);
    // On disk only Beta is left: the deletion of Alpha was saved before the check in.
    EXPECT_EQ((std::vector<std::wstring>{L"Beta"}), NamesIn(folder_ / L"Repository\\vc.wkz"));
    EXPECT_EQ((std::pair<long, long>(0, 1)), SettingFlags(L"RunTimeRecoveryScenarios"));
}

TEST_F(ManagerVersionControl, CheckInFailureLeavesEverythingAsItWas)
{
    CheckOutTo(L"tester");
    CComPtr<IRecoveryDlg> manager = NewManager();
    ASSERT_TRUE(manager);
    HRESULT hr = Run(manager, [&](drv::Ui& ui) {
        HWND d = WaitManager(ui);
        OpenFile(ui, d);
        ui.Click(d, IDC_MGR_VERSION_CONTROL);
        // Only the next CheckIn fails, so the second check in further down succeeds.
        Fail(L"VersionControl.CheckIn", E_FAIL, 1);
        ChooseMenuCommand(ui, d, IDC_MGR_VERSION_CONTROL, ID_MGR_CHECK_IN);
        drv::MessageBoxInfo box = AnswerBox(ui, IDOK);
        ui.ExpectEq(box.text, L"Failed to check in file.", "message 1193");
        ui.ExpectEq(Status(), 1, "still checked out");
        ui.ExpectEq(Show(VcMenu(ui, d)), Show(kCheckedOut), "menu unchanged");
        ui.Expect(ScenarioButtons(ui, d) == Buttons{true, true, true, true, false, true}, "still writable");
        ui.ExpectEq(LockOwner(kPath), L"tester", "still locked");
        // No write of test options at all. The failed check in ran no refresh, and an unmodified
        // file needs no save.
        ui.Expect(Calls(L"TestOptions.SetValue").empty(), "no refresh");
        // An unmodified file is checked in without the save question; closing then offers nothing.
        ChooseMenuCommand(ui, d, IDC_MGR_VERSION_CONTROL, ID_MGR_CHECK_IN);
        // No box is expected. Settle only waits for the check in to complete.
        ui.Settle();
        ui.ExpectEq(Status(), 0, "checked in");
        // A plain Click is enough because a checked-in file brings no check-in offer that would
        // block the click.
        ui.Click(d, IDC_MGR_CLOSE);
    });
    EXPECT_EQ(S_OK, hr);
}

TEST_F(ManagerVersionControl, CheckOutReopensTheFileWritable)
{
    CComPtr<IRecoveryDlg> manager = NewManager();
    ASSERT_TRUE(manager);
    HRESULT hr = Run(manager, [&](drv::Ui& ui) {
        HWND d = WaitManager(ui);
        OpenFile(ui, d);
        // SetUp leaves the check-out free, so the file is checked in and opens read-only.
        ui.ExpectEq(LockOwner(kPath), L"", "checked in: opened read-only, not locked");
        ui.Expect(ScenarioButtons(ui, d) == Buttons{false, false, true, false, false, false}, "read-only");
        ui.Click(d, IDC_MGR_VERSION_CONTROL);
        // A refused check out says so and changes nothing.
        Fail(L"VersionControl.CheckOut", E_FAIL, 1);
        ChooseMenuCommand(ui, d, IDC_MGR_VERSION_CONTROL, ID_MGR_CHECK_OUT);
        ui.ExpectEq(AnswerBox(ui, IDOK).text, L"Failed to check out file.", "message 1194");
        ui.ExpectEq(Status(), 0, "still checked in");
        // Clearing the log keeps the failed attempt's calls out of the reopen count and the
        // refresh check.
        ClearCalls();
        ChooseMenuCommand(ui, d, IDC_MGR_VERSION_CONTROL, ID_MGR_CHECK_OUT);
        ui.Settle();
        ui.ExpectEq(Status(), 1, "checked out");
        std::vector<std::wstring> opens = Calls(L"RecoveryRepository.OpenVersion");
        ui.ExpectEq(static_cast<long long>(opens.size()), 1, "reopened once");
        if (!opens.empty())
            ui.ExpectEq(opens[0], std::wstring(L"RecoveryRepository.OpenVersion(\"") + kShown + L"\", null, 1, 0)",
                        "the reopen form, writable");
        ui.Expect(ScenarioButtons(ui, d) == Buttons{true, true, true, true, false, true}, "writable again");
        ui.ExpectEq(LockOwner(kPath), L"tester", "locked once writable");
        ui.ExpectEq(Show(VcMenu(ui, d)), Show(kCheckedOut), "Check In and Undo offered");
        ExpectListRefreshed(ui);
        // Closing with the file checked out offers the check in: No leaves it checked out.
        ui.PostClick(d, IDC_MGR_CLOSE);
        drv::MessageBoxInfo box = AnswerBox(ui, IDNO);
        // After No the dialog closes. The file stays checked out, but the close still gives the
        // lock back, as the checks after Run show.
        ui.ExpectEq(box.text, std::wstring(L"Check in ") + kShown + L"?", "message 130");
    });
    EXPECT_EQ(S_OK, hr);
    EXPECT_EQ(1, Status());
    EXPECT_EQ(L"", LockOwner(kPath)) << "the close gives the lock back";
}

TEST_F(ManagerVersionControl, UndoCheckOutAsksAndReopensReadOnly)
{
    CheckOutTo(L"tester");
    CComPtr<IRecoveryDlg> manager = NewManager();
    ASSERT_TRUE(manager);
    HRESULT hr = Run(manager, [&](drv::Ui& ui) {
        HWND d = WaitManager(ui);
        OpenFile(ui, d);
        ui.Click(d, IDC_MGR_VERSION_CONTROL);
        // Both No and Cancel leave the check-out in place; only Yes undoes it.
        for (int answer : {IDNO, IDCANCEL}) {
            ChooseMenuCommand(ui, d, IDC_MGR_VERSION_CONTROL, ID_MGR_UNDO_CHECK_OUT);
            drv::MessageBoxInfo box = AnswerBox(ui, answer);
            ui.ExpectEq(box.text, L"Are you sure you want to cancel the check-out operation?", "message 1200");
            ui.ExpectEq(Status(), 1, "still checked out");
        }
        // Only the next undo fails. It fails after the question is answered Yes, so the failure
        // message follows the question.
        Fail(L"VersionControl.UndoCheckOut", E_FAIL, 1);
        ChooseMenuCommand(ui, d, IDC_MGR_VERSION_CONTROL, ID_MGR_UNDO_CHECK_OUT);
        AnswerBox(ui, IDYES);
        ui.ExpectEq(AnswerBox(ui, IDOK).text, L"Failed to Un-check out file.", "message 1195");
        ui.ExpectEq(Status(), 1, "still checked out after the failure");
        // Neither declined question nor the failed undo ran a refresh. The log has held no
        // test-option writes since SetUp.
        ui.Expect(Calls(L"TestOptions.SetValue").empty(), "no refresh after a failure");
        ChooseMenuCommand(ui, d, IDC_MGR_VERSION_CONTROL, ID_MGR_UNDO_CHECK_OUT);
        AnswerBox(ui, IDYES);
        ui.ExpectEq(Status(), 0, "undone");
        ui.Expect(ScenarioButtons(ui, d) == Buttons{false, false, true, false, false, false}, "read-only again");
        ui.ExpectEq(LockOwner(kPath), L"", "the lock is given back");
        ui.ExpectEq(Show(VcMenu(ui, d)), Show(kCheckedIn), "Check Out offered");
        ExpectListRefreshed(ui);
        ui.Click(d, IDC_MGR_CLOSE); // checked in: no offer
    });
    EXPECT_EQ(S_OK, hr);
}

TEST_F(ManagerVersionControl, HistoriesOpenAChosenVersionOnlyFromADialogThatSucceeded)
{
    CheckOutTo(L"tester");
    WriteFile(L"Repository\\vc.wkz.7", {{L"Old", kTestRunError, L""}});
    CComPtr<IRecoveryDlg> manager = NewManager();
    ASSERT_TRUE(manager);
    HRESULT hr = Run(manager, [&](drv::Ui& ui) {
        HWND d = WaitManager(ui);
        OpenFile(ui, d);
        ui.Click(d, IDC_MGR_VERSION_CONTROL);
        // Closed without a choice: nothing changes.
        ChooseMenuCommand(ui, d, IDC_MGR_VERSION_CONTROL, ID_MGR_VERSION_HISTORY);
        ui.Settle();
        std::vector<std::wstring> init = Calls(L"HistoryDialog.Initialize");
        ui.ExpectEq(static_cast<long long>(init.size()), 1, "the version history was shown");
        if (!init.empty())
            ui.ExpectEq(init[0], std::wstring(L"HistoryDialog.Initialize(1, -1, \"") + kShown + L"\", \"" + kPath + L"\")",
                        "version history of the file");
        ui.Expect(RowNames(ui, d, IDC_MGR_LIST) == (std::vector<std::wstring>{L"Alpha", L"Beta"}), "same file");
        ui.ExpectEq(Show(VcMenu(ui, d)), Show(kCheckedOut), "menu unchanged");
        // A chosen record from a failing dialog is not used; the failure is told.
        Answer(L"History.Chosen", CComVariant(1L));
        Answer(L"History.Label", CComVariant(L"Label 7"));
        Answer(L"History.Version", CComVariant(L"7"));
        Fail(L"HistoryDialog.ShowDialog", E_FAIL, 1);
        ChooseMenuCommand(ui, d, IDC_MGR_VERSION_CONTROL, ID_MGR_VERSION_HISTORY);
        ui.ExpectEq(AnswerBox(ui, IDOK).text, L"Failed to retrieve version history for the current file.",
                    "message 1196");
        ui.Expect(Calls(L"RecoveryRepository.OpenVersion").empty(), "no version opened");
        ui.ExpectEq(Show(VcMenu(ui, d)), Show(kCheckedOut), "menu unchanged after the failure");
        // A chosen version that cannot be opened leaves the menu as it was.
        Answer(L"History.Version", CComVariant(L"8"));
        ChooseMenuCommand(ui, d, IDC_MGR_VERSION_CONTROL, ID_MGR_VERSION_HISTORY);
        ui.Settle();
        ui.Expect(RowNames(ui, d, IDC_MGR_LIST) == (std::vector<std::wstring>{L"Alpha", L"Beta"}), "still the file");
        ui.ExpectEq(Show(VcMenu(ui, d)), Show(kCheckedOut), "no narrowing for a version not opened");
        // A chosen version opens read-only and leaves only the histories.
        Answer(L"History.Version", CComVariant(L"7"));
        ChooseMenuCommand(ui, d, IDC_MGR_VERSION_CONTROL, ID_MGR_BASELINE_HISTORY);
        ui.Settle();
        std::vector<std::wstring> opens = Calls(L"RecoveryRepository.OpenVersion");
        ui.Expect(!opens.empty() && opens.back().find(L", \"7\", 0, 1)") != std::wstring::npos,
                  "the version opened read-only");
        ui.Expect(RowNames(ui, d, IDC_MGR_LIST) == (std::vector<std::wstring>{L"Old"}), "the version's scenarios");
        ui.Expect(ScenarioButtons(ui, d) == Buttons{false, false, true, false, false, false}, "read-only");
        ui.ExpectEq(Show(VcMenu(ui, d)), Show(kHistoriesOnly), "only the histories");
        init = Calls(L"HistoryDialog.Initialize");
        ui.Expect(!init.empty() && init.back().find(L"HistoryDialog.Initialize(0, -1") == 0, "baseline kind 0");
        // Create fails once, which gives the baseline history's failure message and not the
        // version history's.
        Fail(L"HistoryDialog.Create", E_FAIL, 1);
        ChooseMenuCommand(ui, d, IDC_MGR_VERSION_CONTROL, ID_MGR_BASELINE_HISTORY);
        ui.ExpectEq(AnswerBox(ui, IDOK).text, L"Failed to retrieve baseline history for the current file.",
                    "message 1197");
        // Still the user's check-out: the close offers the check in.
        ui.PostClick(d, IDC_MGR_CLOSE);
        AnswerBox(ui, IDNO);
    });
    EXPECT_EQ(S_OK, hr);
}

TEST_F(ManagerVersionControl, CheckInOfferAtCloseAndNewFile)
{
    CheckOutTo(L"tester");
    CComPtr<IRecoveryDlg> manager = NewManager();
    ASSERT_TRUE(manager);
    HRESULT hr = Run(manager, [&](drv::Ui& ui) {
        HWND d = WaitManager(ui);
        OpenFile(ui, d);
        // New file: a failing check in is told with the file's name; the new file comes all the same.
        Fail(L"VersionControl.CheckIn", E_FAIL, 1);
        // PostClick, because two boxes follow that the script must answer while the click is still
        // running.
        ui.PostClick(d, IDC_MGR_NEW_FILE);
        AnswerBox(ui, IDYES);
        drv::MessageBoxInfo box = AnswerBox(ui, IDOK);
        ui.ExpectEq(box.text, std::wstring(L"Failed to check in ") + kShown, "message 131");
        ui.ExpectEq(ui.Text(d, IDC_MGR_FILE), L"<Untitled>", "a new file");
        ui.ExpectEq(Status(), 1, "still checked out");
        // Back to the file; Yes at the close checks it in.
        OpenFile(ui, d);
        ClearCalls();
        ui.PostClick(d, IDC_MGR_CLOSE);
        AnswerBox(ui, IDYES);
        // After Yes the check in runs and the dialog closes, so the checks after Run see its final
        // state.
        ui.WaitGone(d);
    });
    EXPECT_EQ(S_OK, hr);
    EXPECT_EQ(0, Status());
    EXPECT_EQ(L"", LockOwner(kPath));
    // Two writes: the emptying one and kList put back by the refresh that followed the check in at
    // close.
    EXPECT_EQ(2u, Calls(L"TestOptions.SetValue(\"\", \"RunTimeRecoveryScenarios\"").size()) << "refreshed";
    EXPECT_EQ(kList, Setting(L"RunTimeRecoveryScenarios"));
}

TEST_F(ManagerVersionControl, RefreshNeverLeavesTheTestListEmpty)
{
    CComPtr<IRecoveryDlg> manager = NewManager();
    ASSERT_TRUE(manager);
    HRESULT hr = Run(manager, [&](drv::Ui& ui) {
        HWND d = WaitManager(ui);
        OpenFile(ui, d);
        // The first write fails: the list is not touched again; a refused mark asks the host to reload.
        Fail(L"TestOptions.SetValue", E_FAIL, 1);
        Fail(L"ModeObject.MarkChanged", E_FAIL, 1);
        ClearCalls();
        ui.Click(d, IDC_MGR_VERSION_CONTROL);
        ChooseMenuCommand(ui, d, IDC_MGR_VERSION_CONTROL, ID_MGR_CHECK_OUT);
        ui.Settle();
        // After the failed emptying write, no write putting the list back is tried, so the stored
        // list never changes.
        ui.ExpectEq(static_cast<long long>(Calls(L"TestOptions.SetValue").size()), 1, "one write tried");
        ui.ExpectEq(Setting(L"RunTimeRecoveryScenarios"), std::wstring(kList), "the list is kept");
        ui.ExpectEq(static_cast<long long>(Calls(L"ModeObject.Reload").size()), 1, "reloaded");
        // Every write fails: still kept.
        Fail(L"TestOptions.SetValue", E_FAIL, -1);
        ChooseMenuCommand(ui, d, IDC_MGR_VERSION_CONTROL, ID_MGR_UNDO_CHECK_OUT);
        AnswerBox(ui, IDYES);
        ui.ExpectEq(Setting(L"RunTimeRecoveryScenarios"), std::wstring(kList), "the list is kept");
        // Clears the failure so the close and the tear-down write normally.
        Fail(L"TestOptions.SetValue", E_FAIL, 0);
        ui.Click(d, IDC_MGR_CLOSE);
    });
    EXPECT_EQ(S_OK, hr);
}

TEST_F(ManagerVersionControl, RefreshWritesTheStoredTextBackAsItWasAndTriesAFailedSecondWriteAgain)
{
    // A list in the older form with a part that cannot be read: the text goes back unchanged.
    const std::wstring stored = L"C:\\s\\a.wkz;Err;1;1*half;entry";
    // Replaces the kList set by SetUp with text in the older form that has an unreadable part.
    SetSetting(L"RunTimeRecoveryScenarios", stored.c_str());
    CComPtr<IRecoveryDlg> manager = NewManager();
    ASSERT_TRUE(manager);
    const std::wstring key = L"TestOptions.SetValue(\"\", \"RunTimeRecoveryScenarios\"";
    HRESULT hr = Run(manager, [&](drv::Ui& ui) {
        HWND d = WaitManager(ui);
        OpenFile(ui, d);
        ui.Click(d, IDC_MGR_VERSION_CONTROL);
        // Cleared after the face click, so Calls(key) holds only the check out's writes.
        ClearCalls();
        ChooseMenuCommand(ui, d, IDC_MGR_VERSION_CONTROL, ID_MGR_CHECK_OUT);
        ui.Settle();
        // The refresh puts the stored text back exactly as read, not in a rewritten form.
        ui.Expect(Calls(key) == std::vector<std::wstring>{Written(L""), Written(stored)}, "emptied, then the stored text");
        ui.ExpectEq(Setting(L"RunTimeRecoveryScenarios"), stored, "kept");
        // The write that puts the list back fails once: it is made again.
        Fail(L"TestOptions.SetValue#2", E_FAIL, 1);
        ClearCalls();
        ChooseMenuCommand(ui, d, IDC_MGR_VERSION_CONTROL, ID_MGR_UNDO_CHECK_OUT);
        AnswerBox(ui, IDYES);
        // Three writes: the emptying write, the failed put-back, and the repeated put-back that
        // succeeds.
        ui.Expect(Calls(key) == std::vector<std::wstring>{Written(L""), Written(stored), Written(stored)},
                  "the failed write made again");
        ui.ExpectEq(Setting(L"RunTimeRecoveryScenarios"), stored, "still kept");
        ui.Click(d, IDC_MGR_CLOSE);
    });
    EXPECT_EQ(S_OK, hr);
}

TEST_F(ManagerVersionControl, EachQuestionAndMessageHasItsButtonsIconAndDefaultButton)
{
    CheckOutTo(L"tester");
    CComPtr<IRecoveryDlg> manager = NewManager();
    ASSERT_TRUE(manager);
    std::vector<AnsweredBox> boxes;
    HRESULT hr = Run(manager, [&](drv::Ui& ui) {
        HWND d = WaitManager(ui);
        OpenFile(ui, d);
        ui.Click(d, IDC_MGR_VERSION_CONTROL);
        // The deletion makes the file modified, so the check in first asks the save question.
        // After Cancel, the Save click leaves it unmodified for the next check in.
        ui.Click(d, IDC_MGR_DELETE);
        ChooseMenuCommand(ui, d, IDC_MGR_VERSION_CONTROL, ID_MGR_CHECK_IN);
        boxes.push_back(AnswerAndRead(ui, IDCANCEL)); // 129
        ui.Click(d, IDC_MGR_SAVE);
        Fail(L"VersionControl.CheckIn", E_FAIL, 1);
        ChooseMenuCommand(ui, d, IDC_MGR_VERSION_CONTROL, ID_MGR_CHECK_IN);
        boxes.push_back(AnswerAndRead(ui, IDOK)); // 1193
        ChooseMenuCommand(ui, d, IDC_MGR_VERSION_CONTROL, ID_MGR_UNDO_CHECK_OUT);
        boxes.push_back(AnswerAndRead(ui, IDNO)); // 1200
        // The undo question has already been recorded once above, so this Yes is answered without
        // being read again. Only the failure box that follows is kept.
        Fail(L"VersionControl.UndoCheckOut", E_FAIL, 1);
        ChooseMenuCommand(ui, d, IDC_MGR_VERSION_CONTROL, ID_MGR_UNDO_CHECK_OUT);
        AnswerBox(ui, IDYES);
        boxes.push_back(AnswerAndRead(ui, IDOK)); // 1195
        Fail(L"HistoryDialog.ShowDialog", E_FAIL, 1);
        ChooseMenuCommand(ui, d, IDC_MGR_VERSION_CONTROL, ID_MGR_VERSION_HISTORY);
        boxes.push_back(AnswerAndRead(ui, IDOK)); // 1196
        Fail(L"HistoryDialog.Create", E_FAIL, 1);
        ChooseMenuCommand(ui, d, IDC_MGR_VERSION_CONTROL, ID_MGR_BASELINE_HISTORY);
        boxes.push_back(AnswerAndRead(ui, IDOK)); // 1197
        // With the file still checked out, New File offers the check in. Yes then meets the
        // scripted failure, giving the offer box and then the failure box.
        Fail(L"VersionControl.CheckIn", E_FAIL, 1);
        ui.PostClick(d, IDC_MGR_NEW_FILE);
        boxes.push_back(AnswerAndRead(ui, IDYES)); // 130
        boxes.push_back(AnswerAndRead(ui, IDOK));  // 131
        // A checked-in file, whose check out fails.
        ui.Expect(script_->SetCheckedOutUser(CComBSTR(kPath), nullptr) == S_OK, "checked in");
        OpenFile(ui, d);
        ui.Click(d, IDC_MGR_VERSION_CONTROL);
        Fail(L"VersionControl.CheckOut", E_FAIL, 1);
        ChooseMenuCommand(ui, d, IDC_MGR_VERSION_CONTROL, ID_MGR_CHECK_OUT);
        boxes.push_back(AnswerAndRead(ui, IDOK)); // 1194
        ui.Click(d, IDC_MGR_CLOSE);
    });
    EXPECT_EQ(S_OK, hr);
    const std::wstring shown = kShown;
    const struct {
        std::wstring text;
        UINT type;
    } expected[] = {
        // Save or wait: the check in never leaves changes behind that could no longer be saved.
        {L"In order to check in the recovery file it should be saved.\nDo you want to save changes before check in?",
         MB_OKCANCEL | MB_ICONQUESTION},
        {L"Failed to check in file.", MB_OK},
        {L"Are you sure you want to cancel the check-out operation?", MB_YESNOCANCEL | MB_ICONQUESTION},
        {L"Failed to Un-check out file.", MB_OK},
        {L"Failed to retrieve version history for the current file.", MB_OK},
        {L"Failed to retrieve baseline history for the current file.", MB_OK},
        {L"Check in " + shown + L"?", MB_YESNO | MB_ICONQUESTION},
        {L"Failed to check in " + shown, MB_OK | MB_ICONERROR},
        {L"Failed to check out file.", MB_OK},
    };
    // Nine boxes expected. ASSERT stops before indexing when fewer or more were recorded.
    ASSERT_EQ(std::size(expected), boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i) {
        EXPECT_EQ(expected[i].text, boxes[i].text) << i;
        // BoxType reads an unrecognised box as 0xFFFFFFFF, so such a box never equals any expected
        // type.
        EXPECT_EQ(expected[i].type, boxes[i].type) << Narrow(boxes[i].text);
    }
}

} // namespace
#endif
