// The Recovery page's entry commands as a tester uses them in the Test Settings sheet: Add through the Add
// Recovery Scenario dialog, Remove, Move up and Move down, Properties, and the in-place file-path correction.
#include "settings_support.h"

#include <algorithm>

#include "com/ComBSTR.h"

namespace settingstest {
namespace {

// Each test stores a list through PutList, drives the Recovery page in RunSheet, then checks the
// kDirty statuses in the sheet's log and the text left under the test list key.
class CommandsTest : public SettingsTest {
protected:
    // Every case calls this before RunSheet, so each run of the sheet starts from the stored
    // entries with Enabled set to 1.
    void PutList(const std::wstring& list)
    {
        Put(TestListKey(), CComVariant(list.c_str()));
        Put(L"Enabled", CComVariant(1L));
    }
    std::wstring Three()
    {
        // Rows 0 to 2 are kPopUp, kCrash and kError; only the kCrash entry points at missing_ and
        // is stored unchecked, which the Properties, removal and path cases rely on.
        return Entry(file_, kPopUp, true, L"1") + Entry(missing_, kCrash, false, L"1") + Entry(file_, kError, true, L"1");
    }
    // The host's message boxes shown so far, by their text.
    std::vector<std::wstring> HostBoxes() { return Calls(L"HostApplication.ShowMessageBox"); }
};

std::vector<std::wstring> Names(drv::Ui& ui, HWND page)
{
    std::vector<std::wstring> names;
    // A row with no columns gives an empty name, so positions stay aligned with the list's rows.
    for (const auto& row : Rows(ui, page)) names.push_back(row.empty() ? L"" : row[0]);
    return names;
}

// Opens the edit of the file cell of the current row with a single click (after the double-click time).
HWND OpenFileEdit(drv::Ui& ui, HWND page, int row)
{
    // Selecting first, then clicking the file cell, opens the edit with one click, as the second
    // click in the Add test does.
    ui.SelectListRow(page, kList, row);
    ClickCell(ui, page, row, 1);
    return WaitEdit(ui, page);
}

TEST_F(CommandsTest, AddSkipsWhatIsAlreadyAssociatedAndSelectsTheLastAdded)
{
    PutList(Entry(file_, kPopUp, true, L"1"));
    // The same file in another form: only the host's file locator tells that it is the same.
    const std::wstring sameFile = folder_.Path() + L"\\.\\samples.wkz";
    // Answers are queued in the order the page asks for them: the file dialog's result, then its
    // path, then the message box for the duplicate.
    session_->QueueAnswer(CComBSTR(L"FileDialog.Result"), CComVariant(static_cast<long>(S_OK)));
    session_->QueueAnswer(CComBSTR(L"FileDialog.Path"), CComVariant(sameFile.c_str()));
    // The duplicate is told in the host's message box.
    session_->QueueAnswer(CComBSTR(L"MessageBox.Result"), CComVariant(static_cast<long>(IDOK)));
    // Clears the recorded calls so HostBoxes counts only this run's messages.
    ClearCalls();
    RunSheet([&](drv::Ui& ui, HWND sheet) {
        HWND page = WaitRecoveryPage(ui, sheet);
        ui.PostClick(page, kAdd);
        AddThrough(ui, {kCrash, kPopUp, kError});
        // Three names go through the dialog, but only kCrash and kError are new, so the list grows
        // from one row to three.
        ui.WaitUntil([&] { return Names(ui, page).size() == 3; }, "two rows added");
        ui.Expect(Names(ui, page) == std::vector<std::wstring>{kPopUp, kCrash, kError}, "the new rows at the end");
        ui.ExpectEq(SelectedRow(ui, page), 2, "the last added row is selected");
        ui.ExpectEq(RowImage(ui, page, 1), 0, "crash icon");
        ui.ExpectEq(RowImage(ui, page, 2), 3, "test run error icon");
        ui.Expect(RowChecked(ui, page, 1) && RowChecked(ui, page, 2), "added enabled");
        auto boxes = HostBoxes();
        ui.ExpectEq(static_cast<long long>(boxes.size()), 1, "one message for the one duplicate");
        ui.Expect(!boxes.empty() && boxes[0].find(L"The '" + std::wstring(kPopUp) +
                                                  L"' scenario is already associated with your test.") != std::wstring::npos,
                  "string 92 with the name");
        // The anchor names no row after Add: a first click on the file cell of the selected row only selects
        // it (when the edit timer's time comes, there is no edit to start); the next click starts the edit.
        ClickCell(ui, page, 2, 1);
        // The timer message is sent at once instead of waiting for the edit timer to fire.
        ui.Send(page, WM_TIMER, kEditTimer, 0);
        ui.Settle();
        ui.Expect(!EditShown(ui, page), "a first click on the new row's file cell does not edit it");
        ClickCell(ui, page, 2, 1);
        HWND edit = WaitEdit(ui, page);
        EndEdit(ui, edit, L"", VK_ESCAPE);
        ui.WaitGone(edit);
        PressSheetButton(ui, sheet, IDOK);
    });
    // The log must hold one kDirty status for the page even though two rows were added.
    EXPECT_EQ(1, CountStatus(sheet_->Log(), 0, kDirty));
    // Written in the host's converted form of the path.
    EXPECT_EQ(Entry(file_, kPopUp, true, L"1") + Entry(file_, kCrash, true, L"1") + Entry(file_, kError, true, L"1"),
              GetText(TestListKey()));
}

TEST_F(CommandsTest, AddThatAddsNothingLeavesThePageClean)
{
    PutList(Entry(file_, kPopUp, true, L"1"));
    // Both passes start from the same one-row list: the first cancels the Add dialog, the second
    // adds only the duplicate, and neither may leave the page dirty.
    for (bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "only duplicates");
        session_->QueueAnswer(CComBSTR(L"FileDialog.Result"), CComVariant(static_cast<long>(S_OK)));
        session_->QueueAnswer(CComBSTR(L"FileDialog.Path"), CComVariant(file_.c_str()));
        // Only the duplicate is told in the host's message box.
        if (!cancel) session_->QueueAnswer(CComBSTR(L"MessageBox.Result"), CComVariant(static_cast<long>(IDOK)));
        ClearCalls();
        RunSheet([&](drv::Ui& ui, HWND sheet) {
            HWND page = WaitRecoveryPage(ui, sheet);
            ui.PostClick(page, kAdd);
            if (cancel) {
                HWND add = ui.WaitDialog(kAddDialog);
                ui.Click(add, IDCANCEL);
            } else {
                AddThrough(ui, {kPopUp});
            }
            ui.Settle();
            ui.Expect(Names(ui, page) == std::vector<std::wstring>{kPopUp}, "nothing added");
            // A disabled Apply Now button shows that the page did not mark itself changed.
            ui.Expect(!ui.Enabled(sheet, standin::TestSettingsSheet::kApplyNow), "nothing to apply");
            PressSheetButton(ui, sheet, IDCANCEL);
        });
        EXPECT_EQ(0, CountStatus(sheet_->Log(), 0, kDirty));
        // ClearCalls at the start of each pass makes this 0 for the cancelled dialog and 1 for the
        // duplicate.
        EXPECT_EQ(cancel ? 0u : 1u, HostBoxes().size());
    }
}

TEST_F(CommandsTest, RemoveAndMoveKeepRowsAndEntriesTogether)
{
    // row is selected before command is clicked; names and selected are the rows and the selection
    // afterwards, and dirty tells whether the log holds a kDirty status for the page.
    const struct {
        const char* what;
        int row;
        int command;
        std::vector<const wchar_t*> names;
        int selected;
        bool dirty;
    } cases[] = {
        {"remove the middle row", 1, kRemove, {kPopUp, kError}, 1, true},
        {"remove the last row", 2, kRemove, {kPopUp, kCrash}, 1, true},
        {"move up the first row", 0, kMoveUp, {kPopUp, kCrash, kError}, 0, false},
        {"move down the last row", 2, kMoveDown, {kPopUp, kCrash, kError}, 2, false},
        {"move up", 2, kMoveUp, {kPopUp, kError, kCrash}, 1, true},
        {"move down", 0, kMoveDown, {kCrash, kPopUp, kError}, 1, true},
    };
    // Removing the middle row keeps the selection at index 1, which then holds kError; removing
    // the last row moves it to the new last row, 1; moving the first row up or the last row down
    // changes neither order nor selection and leaves the page clean.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PutList(Three());
        RunSheet([&](drv::Ui& ui, HWND sheet) {
            HWND page = WaitRecoveryPage(ui, sheet);
            ui.SelectListRow(page, kList, c.row);
            ui.Click(page, c.command);
            std::vector<std::wstring> expected(c.names.begin(), c.names.end());
            ui.Expect(Names(ui, page) == expected, "rows");
            ui.ExpectEq(SelectedRow(ui, page), c.selected, "selected row");
            PressSheetButton(ui, sheet, IDOK);
        });
        EXPECT_EQ(c.dirty ? 1 : 0, CountStatus(sheet_->Log(), 0, kDirty));
        if (c.dirty) {
            // What OK wrote is the rows in their order.
            std::wstring written;
            for (const wchar_t* name : c.names)
                written += Entry(name == std::wstring(kCrash) ? missing_ : file_, name, name != std::wstring(kCrash), L"1");
            EXPECT_EQ(written, GetText(TestListKey()));
        }
    }
}

TEST_F(CommandsTest, RemovingTheOnlyRowAndATwiceStoredEntry)
{
    // The only row: nothing selected, no description.
    PutList(Entry(file_, kPopUp, true, L"1"));
    RunSheet([&](drv::Ui& ui, HWND sheet) {
        HWND page = WaitRecoveryPage(ui, sheet);
#if MENDPANE_EDITION != 8
        ui.Expect(!ui.Text(page, kDescription).empty(), "a description first");
#endif
        ui.Click(page, kRemove);
        // Removing the only row leaves nothing selected, so the description is cleared and the
        // commands that need a row are disabled; OK then writes an empty list.
        ui.ExpectEq(static_cast<long long>(Rows(ui, page).size()), 0, "no rows");
        ui.ExpectEq(ui.Text(page, kDescription), L"", "description emptied");
        ui.Expect(!ui.Enabled(page, kRemove) && !ui.Enabled(page, kMoveUp) && !ui.Enabled(page, kProperties),
                  "nothing to act on");
        PressSheetButton(ui, sheet, IDOK);
    });
    EXPECT_EQ(L"", GetText(TestListKey()));

    // A list that holds the same scenario twice: Remove takes both entries and both rows.
    PutList(Entry(file_, kPopUp, true, L"1") + Entry(file_, kError, true, L"1") + Entry(file_, kPopUp, false, L"1"));
    RunSheet([&](drv::Ui& ui, HWND sheet) {
        HWND page = WaitRecoveryPage(ui, sheet);
        ui.SelectListRow(page, kList, 0);
        ui.Click(page, kRemove);
        ui.Expect(Names(ui, page) == std::vector<std::wstring>{kError}, "both rows of the scenario gone");
        ui.ExpectEq(SelectedRow(ui, page), 0, "the remaining row selected");
        PressSheetButton(ui, sheet, IDOK);
    });
    EXPECT_EQ(Entry(file_, kError, true, L"1"), GetText(TestListKey()));
}

TEST_F(CommandsTest, PropertiesLoadTheScenarioOfTheRow)
{
    PutList(Three());
    RunSheet([&](drv::Ui& ui, HWND sheet) {
        HWND page = WaitRecoveryPage(ui, sheet);
        // Row 2 holds kError with an existing file, so Properties can load it.
        ui.SelectListRow(page, kList, 2);
        ClearCalls();
        ui.PostClick(page, kProperties);
        ui.Settle();
        // The properties viewer, where there is one, is closed again.
        struct Search {
            HWND sheet;
            HWND other = nullptr;
        } search{sheet};
        ::EnumThreadWindows(
            ::GetWindowThreadProcessId(sheet, nullptr),
            [](HWND window, LPARAM param) -> BOOL {
                auto* s = reinterpret_cast<Search*>(param);
                if (window != s->sheet && ::IsWindowVisible(window) && ::GetWindow(window, GW_OWNER) == s->sheet) s->other = window;
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        if (search.other) {
            ::PostMessageW(search.other, WM_COMMAND, IDCANCEL, 0);
            ui.WaitGone(search.other);
        }
        // Only the last load call is checked for the kError name; ClearCalls ran just before the
        // click.
        auto loads = Calls(L"ReplayRecovery.LoadScenario");
        ui.Expect(!loads.empty() && loads.back().find(kError) != std::wstring::npos, "the row's scenario was loaded");
        ui.ExpectEq(static_cast<long long>(HostBoxes().size()), 0, "no message");
        // A double click on a row whose file is gone opens nothing.
        ClearCalls();
        // Row 1 is the kCrash entry whose file is missing_.
        ClickCell(ui, page, 1, 0, true);
        ui.ExpectEq(static_cast<long long>(Calls(L"ReplayRecovery.LoadScenario").size()), 0, "nothing loaded");
        PressSheetButton(ui, sheet, IDCANCEL);
    });
}

TEST_F(CommandsTest, FilePathCorrections)
{
    const std::wstring other = folder_ / L"other.wkz";
    // The copy gives the different-file cases a second file that exists.
    ASSERT_TRUE(::CopyFileW(file_.c_str(), other.c_str(), FALSE));
    // The host reports folder_ as its installation folder; the product-folder case types a path
    // under %ProductDir%.
    session_.SetAnswer(L"HostApp.InstallationDir", CComVariant(folder_.Path().c_str()));

    enum class Box { None, NotFound, Different };
    const struct {
        const char* what;
        int row;
        std::wstring typed;
        UINT key;
        // box selects which message box follows the edit; answer is read only for Box::Different.
        Box box;
        int answer;              // for the question of a different file
        std::wstring stored;     // the row's file afterwards
        bool dirty;
    } cases[] = {
        {"unchanged", 0, file_, VK_RETURN, Box::None, 0, file_, false},
        {"empty", 0, L"", VK_RETURN, Box::None, 0, file_, false},
        {"escape", 0, other, VK_ESCAPE, Box::None, 0, file_, false},
        {"unknown file", 0, folder_ / L"nowhere.wkz", VK_RETURN, Box::NotFound, 0, file_, false},
        {"different file, cancel", 0, other, VK_RETURN, Box::Different, IDCANCEL, file_, false},
        {"different file, ok", 0, other, VK_RETURN, Box::Different, IDOK, other, true},
#if MENDPANE_EDITION != 8
        {"product folder", 0, L"%ProductDir%\\samples.wkz", VK_RETURN, Box::None, 0, L"%ProductDir%\\samples.wkz", true},
#endif
        {"repair a missing file", 1, file_, VK_RETURN, Box::None, 0, file_, true},
    };
    // Escape, an empty text or the unchanged path close the edit with no message and a clean page;
    // a path that does not exist shows the not-found box and reopens the edit; a different
    // existing file asks first, and only OK stores it; row 1's missing_ path is replaced by file_
    // with no question.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PutList(Three());
        ClearCalls();
        RunSheet([&](drv::Ui& ui, HWND sheet) {
            HWND page = WaitRecoveryPage(ui, sheet);
            HWND edit = OpenFileEdit(ui, page, c.row);
            EndEdit(ui, edit, c.typed, c.key);
            if (c.box == Box::NotFound) {
                drv::MessageBoxInfo box = ui.WaitMessageBox();
                ui.ExpectEq(box.text, c.typed + L"\nFilename or path not found.", "string 66");
                ui.ExpectEq(box.caption, L"Vestrel Workbench", "caption");
                ui.Answer(box, IDOK);
                // After the not-found box the edit opens again holding the typed text, and Escape
                // then leaves the row as it was.
                HWND again = WaitEdit(ui, page);
                ui.ExpectEq(ui.WindowText(again), c.typed, "the edit reopens with the typed text");
                EndEdit(ui, again, c.typed, VK_ESCAPE);
            } else if (c.box == Box::Different) {
                drv::MessageBoxInfo box = ui.WaitMessageBox();
                ui.Expect(box.text.find(L"You have selected a different file path for the " + std::wstring(kPopUp) +
                                        L" scenario.") != std::wstring::npos,
                          "string 93");
                ui.Answer(box, c.answer);
            }
            // Waits until the row shows c.stored, then settles once more before the checks.
            ui.WaitUntil([&] { return Rows(ui, page).size() == 3 && Rows(ui, page)[c.row][1] == c.stored; }, "the row's file");
            ui.Settle();
            ui.ExpectEq(Rows(ui, page)[c.row][1], c.stored, "file shown");
            if (c.row == 1 && c.dirty) ui.ExpectEq(RowImage(ui, page, 1), 0, "the repaired entry shows its trigger");
            ui.ExpectEq(static_cast<long long>(HostBoxes().size()), 0, "no host message");
            // Dirty cases press Apply Now before Cancel, so the stored text checked below comes
            // from Apply, not OK.
            if (c.dirty)
                PressSheetButton(ui, sheet, standin::TestSettingsSheet::kApplyNow);
            PressSheetButton(ui, sheet, IDCANCEL);
        });
        EXPECT_EQ(c.dirty ? 1 : 0, CountStatus(sheet_->Log(), 0, kDirty));
        // A correction is written at the next Apply; anything else leaves the list as it was.
        const std::wstring first = c.row == 0 ? c.stored : file_, second = c.row == 1 ? c.stored : missing_;
        EXPECT_EQ(c.dirty ? Entry(first, kPopUp, true, L"1") + Entry(second, kCrash, false, L"1") + Entry(file_, kError, true, L"1")
                          : Three(),
                  GetText(TestListKey()));
    }
}

TEST_F(CommandsTest, APathThatMakesADuplicateIsRefused)
{
    // Both entries name kPopUp; row 1 points at missing_, and typing file_ there would make it the
    // same as row 0.
    PutList(Entry(file_, kPopUp, true, L"1") + Entry(missing_, kPopUp, true, L"1"));
    session_->QueueAnswer(CComBSTR(L"MessageBox.Result"), CComVariant(static_cast<long>(IDOK)));
    ClearCalls();
    RunSheet([&](drv::Ui& ui, HWND sheet) {
        HWND page = WaitRecoveryPage(ui, sheet);
        HWND edit = OpenFileEdit(ui, page, 1);
        EndEdit(ui, edit, file_, VK_RETURN);
        // The refusal shows in the host's message box, answered by the queued IDOK.
        ui.WaitUntil([&] { return !HostBoxes().empty(); }, "string 92");
        ui.ExpectEq(Rows(ui, page)[1][1], missing_, "the entry keeps its file");
        PressSheetButton(ui, sheet, IDCANCEL);
    });
    // No kDirty status is logged, since the row keeps missing_.
    EXPECT_EQ(0, CountStatus(sheet_->Log(), 0, kDirty));
}

// Another message with the deferred warning's number carries no record: it does nothing.
TEST_F(CommandsTest, AStrayDeferredWarningMessageDoesNothing)
{
    PutList(Three());
    RunSheet([&](drv::Ui& ui, HWND sheet) {
        HWND page = WaitRecoveryPage(ui, sheet);
        // Both messages are sent, not posted, so the page handles them before Settle.
        ui.Send(page, WM_APP, 1, 0);
        ui.Send(page, WM_APP, 0x12345678, 0x1000);
        ui.Settle();
        // #32770 is the standard dialog class, so a message box with the caption seen in the path
        // cases would be found here.
        ui.Expect(::FindWindowW(L"#32770", L"Vestrel Workbench") == nullptr, "no message box");
        ui.Expect(Rows(ui, page).size() == 3, "the page is as it was");
        PressSheetButton(ui, sheet, IDCANCEL);
    });
}

} // namespace
} // namespace settingstest
