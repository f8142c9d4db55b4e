// The Recovery Scenario Manager through COM, as the host opens it: the untitled start, the enabling rule,
// the wizard's round trip (new, rename, case-only rename, cancel), copy and paste, delete, the layout, and
// how the dialog closes (the save question, the recorder, the recent files).
#include <windows.h>
#include <commctrl.h>

#include <functional>

#include "dialog_support.h"
#include "ObjectStandinScript.h"
#include "WizardStandinScript.h"
#include "subsystems/properties_ids.h"
#include "subsystems/wizard_ids.h"
#include "ui/Wnd.h"

namespace {

using namespace mgrtest;
using Buttons = std::vector<bool>;

// Three stored scenarios of three different trigger kinds, in the row order the list shows after
// opening. Several tests write them into files, and the properties test reads `kThree[row]` to
// know which name and description the viewer must show.
const std::vector<StoredScenario> kThree = {
    {L"Alpha", kPopup, L"First scenario."},
    {L"Beta", kTestRunError, L""},
    {L"Gamma", kCrash, L"Third scenario."},
};

// Settle lets the manager handle the selection change before the caller checks buttons or the
// description, so the enabling rule has already run.
void SelectRowOf(drv::Ui& ui, HWND d, int row)
{
    ui.SelectListRow(d, IDC_MGR_LIST, row);
    ui.Settle();
}

// Clears only the selected state of the row: `stateMask` names `LVIS_SELECTED` while `state` stays
// zero from the value-initialised item, so `LVM_SETITEMSTATE` removes the selection and leaves
// focus and the other states as they were.
void Deselect(drv::Ui& ui, HWND d, int row)
{
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED;
    ui.Send(ui.Item(d, IDC_MGR_LIST), LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    // Without settling, the button check that follows could run before the manager has reacted to
    // the change notification.
    ui.Settle();
}

using ManagerDialog = ManagementTest;

TEST_F(ManagerDialog, WithoutARackNothingIsShown)
{
    CComPtr<IRecoveryDlg> manager = NewManager(false);
    ASSERT_TRUE(manager);
    bool shown = false;
    // The lambda only records whether a window with the manager's caption exists once the UI has
    // settled. It touches no controls, because the expected result is that no dialog is ever shown
    // and Run returns `E_FAIL`.
    HRESULT hr = Run(manager, [&](drv::Ui& ui) {
        ui.Settle();
        shown = ::FindWindowW(nullptr, L"Recovery Scenario Manager") != nullptr;
    });
    EXPECT_EQ(E_FAIL, hr);
    EXPECT_FALSE(shown);
}

TEST_F(ManagerDialog, OpensOnAnUntitledFileWithOnlyNewScenarioEnabledAndCloses)
{
    CComPtr<IRecoveryDlg> manager = NewManager();
    ASSERT_TRUE(manager);
    HRESULT hr = Run(manager, [&](drv::Ui& ui) {
        HWND d = WaitManager(ui);
        ui.ExpectEq(ui.Text(d, IDC_MGR_FILE), L"<Untitled>", "file text");
        // The six scenario buttons are compared in the order new, edit, properties, copy, paste,
        // delete. On an untitled file with no rows, only New Scenario is on.
        ui.Expect(ScenarioButtons(ui, d) == Buttons{true, false, false, false, false, false}, "only New Scenario");
        for (int id : {IDC_MGR_NEW_FILE, IDC_MGR_OPEN, IDC_MGR_SAVE, IDC_MGR_CLOSE, IDC_MGR_HELP})
            ui.Expect(ui.Enabled(d, id), "file buttons, Close and Help are on: " + std::to_string(id));
        ui.ExpectEq(ui.Text(d, IDC_MGR_OPEN), L"Open", "Open caption");
        ui.ExpectEq(ui.Text(d, IDC_MGR_SAVE), L"Save", "Save caption");
        // Save carries a drop-down menu. MenuItems reads its entries, and the two expected items
        // are Save and Save As.
        std::vector<MenuItem> save = MenuItems(ui, d, IDC_MGR_SAVE);
        ui.ExpectEq(static_cast<long long>(save.size()), 2, "Save and Save As");
        // ExpectEq records a failure without stopping the lambda, so this guard keeps the index
        // reads from running past a shorter vector.
        if (save.size() == 2) {
            ui.ExpectEq(save[0].text, L"Save", "first item");
            ui.ExpectEq(save[1].text, L"Save As", "second item");
        }
#if MENDPANE_EDITION != 8
        ui.ExpectEq(ui.Text(d, IDC_MGR_VERSION_CONTROL), L"Version Control", "version control caption");
        std::vector<MenuItem> vc = MenuItems(ui, d, IDC_MGR_VERSION_CONTROL);
        ui.ExpectEq(static_cast<long long>(vc.size()), 5, "five version-control items");
        for (const MenuItem& item : vc) ui.Expect(!item.enabled, "version control is off: " + Narrow(item.text));
#else
        // Edition 8 builds the dialog without the version-control control at all, so the check is
        // for its absence rather than for a disabled control.
        ui.Expect(::GetDlgItem(d, IDC_MGR_VERSION_CONTROL) == nullptr, "no version control in edition 8");
#endif
        ui.Click(d, IDC_MGR_CLOSE);
    });
    EXPECT_EQ(S_OK, hr);
    // The recent files reach the settings when the dialog closes.
    EXPECT_EQ((std::pair<long, long>(1, 0)), SettingFlags(L"RecoveryManagerMRU"));
}

TEST_F(ManagerDialog, ScenarioButtonsFollowTheFileTheSelectionAndTheCopy)
{
    // The same three scenarios go into two files. The second is marked read-only so that the
    // second Open takes the read-only path, and the attribute is cleared again after Run so the
    // file can be read back and removed.
    const std::wstring writable = WriteFile(L"writable.wkz", kThree);
    const std::wstring locked = WriteFile(L"readonly.wkz", kThree);
    ASSERT_TRUE(::SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_READONLY));
    CComPtr<IRecoveryDlg> manager = NewManagerOn({writable, locked});
    ASSERT_TRUE(manager);
    HRESULT hr = Run(manager, [&](drv::Ui& ui) {
        // The checks below show that opening takes the first queued path, the writable file, and
        // selects its first row with its description.
        HWND d = WaitManagerAndOpen(ui);
        ui.ExpectEq(ui.Text(d, IDC_MGR_FILE), writable, "the opened file");
        ui.Expect(RowNames(ui, d, IDC_MGR_LIST) == std::vector<std::wstring>{L"Alpha", L"Beta", L"Gamma"}, "rows");
        ui.ExpectEq(SelectedRow(ui, d, IDC_MGR_LIST), 0, "the first row is selected after opening");
        ui.ExpectEq(ui.Text(d, IDC_MGR_DESCRIPTION), L"First scenario.", "its description");

        // Each step acts on the live dialog and then compares the six button states. The steps
        // depend on the ones before them: the third reselects row 1 after the second has cleared
        // row 0.
        struct Step {
            const char* what;
            std::function<void()> act;
            Buttons expected; // new, edit, properties, copy, paste, delete
        } steps[] = {
            {"writable, row selected", [] {}, {true, true, true, true, false, true}},
            {"writable, no row", [&] { Deselect(ui, d, 0); }, {true, false, false, false, false, false}},
            {"writable, row, copy held",
             [&] {
                 SelectRowOf(ui, d, 1);
                 ui.Click(d, IDC_MGR_COPY);
             },
             {true, true, true, true, true, true}},
            {"writable, no row, copy held", [&] { Deselect(ui, d, 1); }, {true, false, false, false, true, false}},
        };
        // The copy held from the third step is what keeps Paste on in the last step, even with no
        // row selected.
        for (Step& step : steps) {
            step.act();
            ui.Expect(ScenarioButtons(ui, d) == step.expected, step.what);
        }
        ui.ExpectEq(ui.Text(d, IDC_MGR_DESCRIPTION), L"", "no description without a selection");

        // A file that refuses writing opens read-only after message 100.
        ui.PostClick(d, IDC_MGR_OPEN);
        // The click is posted because opening the locked file shows a modal message box, which
        // AnswerBox waits for and dismisses with OK. The manager then shows the file as read-only.
        drv::MessageBoxInfo box = AnswerBox(ui, IDOK);
        ui.Expect(box.text.find(L"The recovery file you selected is read-only.") == 0, "message 100");
        ui.ExpectEq(ui.Text(d, IDC_MGR_FILE), locked, "the read-only file");
        // In read-only mode, every command that would change the file is off, and Properties stays
        // on only while a row is selected.
        ui.Expect(ScenarioButtons(ui, d) == Buttons{false, false, true, false, false, false},
                  "read-only with a row: properties only");
        Deselect(ui, d, 0);
        ui.Expect(ScenarioButtons(ui, d) == Buttons{false, false, false, false, false, false}, "read-only, no row");
        ui.Click(d, IDC_MGR_CLOSE);
    });
    EXPECT_EQ(S_OK, hr);
    ::SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_NORMAL);
    // The read-only file still holds all three scenarios, so nothing in the session wrote to it.
    EXPECT_EQ((std::vector<std::wstring>{L"Alpha", L"Beta", L"Gamma"}), NamesIn(locked));
}

TEST_F(ManagerDialog, WizardRoundTripNewRenameCaseOnlyRenameAndCancel)
{
    // The path is absolute and has no extension. The Save below turns it into the `.wkz` name
    // stored in `saved`.
    const std::wstring path = folder_ / L"round";
    const std::wstring saved = path + L".wkz";
    CComPtr<IRecoveryDlg> manager = NewManagerOn({path});
    ASSERT_TRUE(manager);
    HRESULT hr = Run(manager, [&](drv::Ui& ui) {
        HWND d = WaitManager(ui);
        // The new scenario gets image 3, the test-run-error icon, as the check below expects.
        WizardNewScenario(ui, d, L"Main", false, false);
        ui.Expect(RowNames(ui, d, IDC_MGR_LIST) == std::vector<std::wstring>{L"Main"}, "the new scenario is listed");
        ui.ExpectEq(RowImage(ui, d, IDC_MGR_LIST, 0), 3, "with the test run error icon");
        ui.ExpectEq(SelectedRow(ui, d, IDC_MGR_LIST), 0, "and selected");
        WizardNewScenario(ui, d, L"Another", false, false);
        ui.Expect(RowNames(ui, d, IDC_MGR_LIST) == std::vector<std::wstring>{L"Another", L"Main"}, "sorted");
        // The list is sorted, so "Another" lands at index 0 ahead of "Main". The selection follows
        // the new scenario by its name, not by the position where it was added.
        ui.ExpectEq(SelectedRow(ui, d, IDC_MGR_LIST), 0, "the new row is found by its name");

        // Save on an untitled file is a Save As; the absolute path without "." gets ".wkz".
        ui.Click(d, IDC_MGR_SAVE);
        // Because the file is untitled, Save acts as Save As on the queued path, and the file
        // label switches to the full name with `.wkz` added.
        ui.ExpectEq(ui.Text(d, IDC_MGR_FILE), saved, "the saved file");

        SelectRowOf(ui, d, 1);
        WizardEditScenario(ui, d, L"Zulu");
        ui.Expect(RowNames(ui, d, IDC_MGR_LIST) == std::vector<std::wstring>{L"Another", L"Zulu"}, "renamed");
        ui.ExpectEq(SelectedRow(ui, d, IDC_MGR_LIST), 1, "the renamed row is selected");
        // A rename that only changes letter case keeps the row at index 1, replacing it in place
        // instead of adding a second row.
        WizardEditScenario(ui, d, L"zulu");
        ui.Expect(RowNames(ui, d, IDC_MGR_LIST) == std::vector<std::wstring>{L"Another", L"zulu"},
                  "a case-only rename replaces in place");
        ui.ExpectEq(SelectedRow(ui, d, IDC_MGR_LIST), 1, "still selected");
        ui.Click(d, IDC_MGR_SAVE);

        // Cancel stores nothing and leaves the file unmodified: closing asks nothing.
        SelectRowOf(ui, d, 0);
        // The final `true` cancels the wizard. The row keeps its name, is selected again, and the
        // file stays unmodified, so the Close below shows no question.
        WizardEditScenario(ui, d, L"Dropped", true);
        ui.Expect(RowNames(ui, d, IDC_MGR_LIST) == std::vector<std::wstring>{L"Another", L"zulu"}, "unchanged");
        ui.ExpectEq(SelectedRow(ui, d, IDC_MGR_LIST), 0, "the edited row is selected again");
        ui.Click(d, IDC_MGR_CLOSE);
    });
    EXPECT_EQ(S_OK, hr);
    // Both saves reached the disk: the file holds the two names as they were after the case-only
    // rename.
    EXPECT_EQ((std::vector<std::wstring>{L"Another", L"zulu"}), NamesIn(saved));
}

TEST_F(ManagerDialog, AnObjectStateScenarioWhoseFirstPickWasRefusedLandsInTheFile)
{
    // The recorder answers the first pick in three dimensions, which the object page does not read, and the
    // second as a table counted from 1, which it reads from its own bounds. The tester finishes the wizard:
    // the manager keeps the scenario and saves it into the file.
    CComPtr<IStandinObjectControls> controls;
    ASSERT_EQ(S_OK, controls.CoCreateInstance(L"HostStandins.ObjectControls", nullptr, CLSCTX_INPROC_SERVER));
    ASSERT_EQ(S_OK, controls->Reset());
    ASSERT_EQ(S_OK, controls->QueueChoice(2)); // the button, below its dialog
    CComPtr<IStandinTestObject> dialog, button;
    ASSERT_EQ(S_OK, script_->CreateTestObject(CComBSTR(L"Dialog"), CComBSTR(L"Login"), &dialog));
    ASSERT_EQ(S_OK, dialog->AddChild(CComBSTR(L"Button"), CComBSTR(L"OK"), &button));
    ASSERT_EQ(S_OK, script_->SetPickedObject(button));
    Queue(L"Recorder.PickArray", CComVariant(L"planes"));
    Queue(L"Recorder.PickLowerBound", CComVariant(1L));
    Queue(L"Recorder.PickLowerBound", CComVariant(1L));
    CComPtr<IStandinPointing> pointing;
    if (edition::kIs8) {
        // Edition 8 asks its pointer component where the tester clicked first.
        ASSERT_EQ(S_OK, pointing.CoCreateInstance(CLSID_StandinPointing));
        ASSERT_EQ(S_OK, pointing->Reset());
        for (int pick = 0; pick < 2; ++pick) ASSERT_EQ(S_OK, pointing->QueuePick(1, 1, 0));
    }
    const std::wstring path = folder_ / L"picked.wkz";
    CComPtr<IRecoveryDlg> manager = NewManagerOn({path});
    ASSERT_TRUE(manager);
    HRESULT hr = Run(manager, [&](drv::Ui& ui) {
        HWND d = WaitManager(ui);
        ui.PostClick(d, IDC_MGR_NEW_SCENARIO);
        // The welcome page's parent is the wizard's property sheet, whose Next button every later
        // step presses.
        HWND sheet = ::GetParent(ui.WaitDialog(IDD_WIZ_WELCOME));
        HWND choice = WizardNext(ui, sheet, IDD_WIZ_SELECT_TRIGGER);
        ui.Click(choice, IDC_WIZ_TRIGGER_OBJECT);
        HWND page = WizardNext(ui, sheet, IDD_WIZ_SELECT_OBJECT);
        ui.Click(page, IDC_WIZ_POINTING_HAND);
        // After the refused first pick, Next stays off. After the second, Next turns on because
        // the button object was taken.
        ui.Expect(!ui.Enabled(sheet, ID_WIZNEXT), "the refused pick took nothing");
        ui.Click(page, IDC_WIZ_POINTING_HAND);
        ui.Expect(ui.Enabled(sheet, ID_WIZNEXT), "the second pick took the button");
        WizardNext(ui, sheet, IDD_WIZ_OBJECT_PROPS);
        WizardNext(ui, sheet, IDD_WIZ_OPERATION_LIST);
        WizardFinishNewScenario(ui, sheet, L"Picked", false, false);
        ui.Expect(RowNames(ui, d, IDC_MGR_LIST) == std::vector<std::wstring>{L"Picked"}, "the finished scenario is listed");
        // Image 1 marks an object-state scenario, as opposed to image 3 for a test run error.
        ui.ExpectEq(RowImage(ui, d, IDC_MGR_LIST, 0), 1, "with the object state icon");
        ui.Click(d, IDC_MGR_SAVE);
        ui.Click(d, IDC_MGR_CLOSE);
    });
    EXPECT_EQ(S_OK, hr);
    EXPECT_EQ(std::vector<std::wstring>{L"Picked"}, NamesIn(path));
    controls->Reset();
    if (pointing) pointing->Reset();
}

TEST_F(ManagerDialog, ARenameWhoseRemovalFailsStillLeavesTheFileModified)
{
    const std::wstring path = folder_ / L"partial.wkz";
    CComPtr<IRecoveryDlg> manager = NewManagerOn({path});
    ASSERT_TRUE(manager);
    HRESULT hr = Run(manager, [&](drv::Ui& ui) {
        HWND d = WaitManager(ui);
        WizardNewScenario(ui, d, L"Main", false, false);
        ui.Click(d, IDC_MGR_SAVE);
        // The failure is armed after the first save so the save itself succeeds. The count of 1
        // limits it to the next removal, the one the rename makes.
        Fail(L"RecoveryRepository.RemoveScenario", E_FAIL, 1);
        WizardEditScenario(ui, d, L"Other");
        // The new name was stored before the old one could not be removed.
        ui.Expect(RowNames(ui, d, IDC_MGR_LIST) == std::vector<std::wstring>{L"Main", L"Other"}, "both names");
        // The selection follows the newly stored name, which sorts after "Main".
        ui.ExpectEq(SelectedRow(ui, d, IDC_MGR_LIST), 1, "the stored scenario's row is selected");
        ui.PostClick(d, IDC_MGR_CLOSE);
        // Answering No discards the session's changes, so the file keeps only the scenario saved
        // before the failed rename.
        drv::MessageBoxInfo box = AnswerBox(ui, IDNO);
        ui.ExpectEq(box.text, L"Do you want to save changes before closing?", "the file counts as modified");
    });
    EXPECT_EQ(S_OK, hr);
    EXPECT_EQ((std::vector<std::wstring>{L"Main"}), NamesIn(path));
}

TEST_F(ManagerDialog, CopyPasteOntoAnExistingNameAsksAndDeleteSelectsTheNeighbour)
{
    const std::wstring source = WriteFile(L"source.wkz", kThree);
    // The target already holds a scenario named "Beta", so pasting the copied "Beta" from the
    // source collides and raises the replace question.
    const std::wstring target = WriteFile(L"target.wkz", {{L"Beta", kPopup, L"Target's own."}});
    CComPtr<IRecoveryDlg> manager = NewManagerOn({source, target});
    ASSERT_TRUE(manager);
    HRESULT hr = Run(manager, [&](drv::Ui& ui) {
        HWND d = WaitManagerAndOpen(ui);
        SelectRowOf(ui, d, 1);
        ui.Click(d, IDC_MGR_COPY);
        // The copy survives opening another file.
        ui.Click(d, IDC_MGR_OPEN);
        ui.ExpectEq(ui.Text(d, IDC_MGR_FILE), target, "the target file");
        ui.Expect(ui.Enabled(d, IDC_MGR_PASTE), "paste stays on");

        // Paste is posted because it opens a modal question. Answering No keeps the target's own
        // scenario, whose description is still shown.
        ui.PostClick(d, IDC_MGR_PASTE);
        drv::MessageBoxInfo box = AnswerBox(ui, IDNO);
        ui.ExpectEq(box.text, L"A scenario by this name already exists in this test.\nDo you want to replace it?",
                    "message 22");
        ui.ExpectEq(ui.Text(d, IDC_MGR_DESCRIPTION), L"Target's own.", "No leaves the file's scenario");

        ui.PostClick(d, IDC_MGR_PASTE);
        AnswerBox(ui, IDYES);
        ui.ExpectEq(SelectedRow(ui, d, IDC_MGR_LIST), 0, "the pasted row is selected");
        // The replaced row shows image 3: in `kThree`, Beta is a test run error, while the
        // target's Beta was a pop-up.
        ui.ExpectEq(RowImage(ui, d, IDC_MGR_LIST, 0), 3, "it is the copied test run error scenario");

        // Deleting the last row leaves the list empty and the row commands off.
        ui.Click(d, IDC_MGR_DELETE);
        ui.ExpectEq(static_cast<long long>(ui.ListRows(d, IDC_MGR_LIST).size()), 0, "no rows");
        // Paste stays on with an empty list because the copy is still held. New stays on because
        // the file is writable.
        ui.Expect(ScenarioButtons(ui, d) == Buttons{true, false, false, false, true, false}, "only new and paste");

        // The close asks: No gives the changes up.
        ui.PostClick(d, IDC_MGR_CLOSE);
        box = AnswerBox(ui, IDNO);
        ui.ExpectEq(box.text, L"Do you want to save changes before closing?", "message 60");
    });
    EXPECT_EQ(S_OK, hr);
    // Closing with No discarded the paste and the delete, so the target file still holds only its
    // one scenario.
    EXPECT_EQ((std::vector<std::wstring>{L"Beta"}), NamesIn(target));
}

TEST_F(ManagerDialog, DeletingTheLastOfThreeSelectsTheNewLastRow)
{
    const std::wstring path = WriteFile(L"three.wkz", kThree);
    CComPtr<IRecoveryDlg> manager = NewManagerOn({path});
    ASSERT_TRUE(manager);
    HRESULT hr = Run(manager, [&](drv::Ui& ui) {
        HWND d = WaitManagerAndOpen(ui);
        SelectRowOf(ui, d, 2);
        ui.Click(d, IDC_MGR_DELETE);
        ui.Expect(RowNames(ui, d, IDC_MGR_LIST) == std::vector<std::wstring>{L"Alpha", L"Beta"}, "two left");
        // Deleting the last of three rows selects the row that is now last, at index 1.
        ui.ExpectEq(SelectedRow(ui, d, IDC_MGR_LIST), 1, "the new last row");
        SelectRowOf(ui, d, 0);
        ui.Click(d, IDC_MGR_DELETE);
        // Deleting row 0 selects the row that moved into index 0.
        ui.ExpectEq(SelectedRow(ui, d, IDC_MGR_LIST), 0, "the row that took its place");
        // Escape asks like Close: Cancel keeps the dialog, Yes saves and closes.
        ui.PressKey(d, VK_ESCAPE);
        // Escape raises the same save question as Close. Answering Cancel leaves the dialog open
        // with its changes.
        drv::MessageBoxInfo box = AnswerBox(ui, IDCANCEL);
        ui.ExpectEq(box.text, L"Do you want to save changes before closing?", "message 60");
        ui.Expect(::IsWindowVisible(d) != FALSE, "Cancel keeps the manager open");
        ui.PostClick(d, IDC_MGR_CLOSE);
        AnswerBox(ui, IDYES);
    });
    EXPECT_EQ(S_OK, hr);
    // Yes saved the two deletions, so only Beta is left in the file.
    EXPECT_EQ((std::vector<std::wstring>{L"Beta"}), NamesIn(path));
}

TEST_F(ManagerDialog, AFailingSaveAtCloseKeepsTheDialogOpen)
{
    const std::wstring path = WriteFile(L"keep.wkz", kThree);
    CComPtr<IRecoveryDlg> manager = NewManagerOn({path});
    ASSERT_TRUE(manager);
    HRESULT hr = Run(manager, [&](drv::Ui& ui) {
        HWND d = WaitManagerAndOpen(ui);
        // Opening selects row 0, so this Delete removes Alpha and marks the file modified.
        ui.Click(d, IDC_MGR_DELETE);
        // The injected save failure counts once. The Yes at close therefore hits it, and message
        // 111 follows.
        Fail(L"RecoveryRepository.Save", STG_E_MEDIUMFULL, 1);
        ui.PostClick(d, IDC_MGR_CLOSE);
        AnswerBox(ui, IDYES);
        drv::MessageBoxInfo box = AnswerBox(ui, IDOK);
        ui.ExpectEq(box.text, L"Failed to save recovery file.", "message 111");
        ui.Expect(::IsWindowVisible(d) != FALSE, "the manager stays open");
        // Still modified: the close asks again.
        ui.PostClick(d, IDC_MGR_CLOSE);
        // Answering No this time closes without saving, so the file on disk still has all three
        // scenarios.
        AnswerBox(ui, IDNO);
    });
    EXPECT_EQ(S_OK, hr);
    EXPECT_EQ((std::vector<std::wstring>{L"Alpha", L"Beta", L"Gamma"}), NamesIn(path));
}

TEST_F(ManagerDialog, TheRecorderIsPausedWhileTheManagerIsOpenAndNewScenarioRunsWithoutOne)
{
    Answer(L"Recorder.Active", CComVariant(1L));
    CComPtr<IRecoveryDlg> manager = NewManager();
    ASSERT_TRUE(manager);
    HRESULT hr = Run(manager, [&](drv::Ui& ui) {
        HWND d = WaitManager(ui);
        ui.Click(d, IDC_MGR_CLOSE);
    });
    EXPECT_EQ(S_OK, hr);
    std::vector<std::wstring> calls = Calls(L"Recorder.");
    // Editions other than 8 suspend the recorder while the manager is open and resume it on close.
    // Edition 8 makes neither call.
    const bool pauses = !edition::kIs8;
    EXPECT_EQ(pauses, std::find(calls.begin(), calls.end(), L"Recorder.Suspend()") != calls.end());
    EXPECT_EQ(pauses, std::find(calls.begin(), calls.end(), L"Recorder.Resume()") != calls.end());

    // No recorder in the rack: New Scenario still runs the wizard.
    ASSERT_EQ(S_OK, rack_->RemoveObject(CComBSTR(L"RecordMgr")));
    // Per the comment below, the file dialog of the next save is cancelled.
    NextFileDialog(nullptr);
    hr = Run(manager, [&](drv::Ui& ui) {
        HWND d = WaitManager(ui);
        WizardNewScenario(ui, d, L"Without recorder", false, false);
        ui.Expect(RowNames(ui, d, IDC_MGR_LIST) == std::vector<std::wstring>{L"Without recorder"}, "stored");
        ui.PostClick(d, IDC_MGR_CLOSE);
        AnswerBox(ui, IDYES); // Save: the file dialog is cancelled, so the manager stays
        // A cancelled Save As leaves the file untitled and modified, so the manager stays and the
        // second Close asks again.
        ui.Expect(::IsWindowVisible(d) != FALSE, "a cancelled save keeps the manager open");
        ui.PostClick(d, IDC_MGR_CLOSE);
        AnswerBox(ui, IDNO);
    });
    EXPECT_EQ(S_OK, hr);
}

TEST_F(ManagerDialog, ClosesWhenTheScenarioFileCannotBeStarted)
{
    Answer(L"Recorder.Active", CComVariant(1L));
    // One injected failure of the repository's Open. The manager still shows its window, and
    // Escape closes it without any question.
    Fail(L"RecoveryRepository.Open", E_FAIL, 1);
    CComPtr<IRecoveryDlg> manager = NewManager();
    ASSERT_TRUE(manager);
    HRESULT hr = Run(manager, [&](drv::Ui& ui) {
        HWND d = WaitManager(ui);
        ui.PressKey(d, VK_ESCAPE);
        ui.WaitGone(d);
    });
    EXPECT_EQ(S_OK, hr);
    // `if constexpr` drops the resume check for edition 8, which never pauses the recorder.
    if constexpr (!edition::kIs8) {
        std::vector<std::wstring> calls = Calls(L"Recorder.Resume");
        EXPECT_EQ(1u, calls.size()) << "the paused recorder is resumed";
    }
}

TEST_F(ManagerDialog, TheDescriptionGoesWhenTheNewListHasNoSelectedRow)
{
    const std::wstring three = WriteFile(L"described.wkz", kThree);
    const std::wstring empty = WriteFile(L"empty.wkz", {});
    // The Open clicks consume these paths in order: the described file, the same file again, then
    // the empty one. The later recent-file commands 162 and 163 choose among the files opened
    // here.
    CComPtr<IRecoveryDlg> manager = NewManagerOn({three, three, empty});
    ASSERT_TRUE(manager);
    HRESULT hr = Run(manager, [&](drv::Ui& ui) {
        HWND d = WaitManager(ui);
        struct Step {
            const char* what;
            std::function<void()> act;
            std::wstring description;
        } steps[] = {
            {"a file opened: its first row", [&] { ui.Click(d, IDC_MGR_OPEN); }, L"First scenario."},
            {"a new file", [&] { ui.Click(d, IDC_MGR_NEW_FILE); }, L""},
            {"the file again", [&] { ui.Click(d, IDC_MGR_OPEN); }, L"First scenario."},
            {"a file without scenarios", [&] { ui.Click(d, IDC_MGR_OPEN); }, L""},
            {"a recent file", [&] { ChooseMenuCommand(ui, d, IDC_MGR_OPEN, 162); ui.Settle(); }, L"First scenario."},
            {"a recent file without scenarios", [&] { ChooseMenuCommand(ui, d, IDC_MGR_OPEN, 163); ui.Settle(); }, L""},
        };
        for (Step& step : steps) {
            step.act();
            ui.ExpectEq(ui.Text(d, IDC_MGR_DESCRIPTION), step.description, step.what);
            // A non-empty description implies row 0 is selected, and an empty one implies no
            // selection (-1). Each step checks both together.
            ui.ExpectEq(SelectedRow(ui, d, IDC_MGR_LIST), step.description.empty() ? -1 : 0, step.what);
        }
        ui.Click(d, IDC_MGR_CLOSE);
    });
    EXPECT_EQ(S_OK, hr);
}

TEST_F(ManagerDialog, DeletingTheOnlyRowEmptiesTheDescriptionInEdition11Only)
{
    const std::wstring path = WriteFile(L"solo.wkz", {{L"Solo", kPopup, L"Only one."}});
    CComPtr<IRecoveryDlg> manager = NewManagerOn({path});
    ASSERT_TRUE(manager);
    HRESULT hr = Run(manager, [&](drv::Ui& ui) {
        HWND d = WaitManagerAndOpen(ui);
        ui.ExpectEq(ui.Text(d, IDC_MGR_DESCRIPTION), L"Only one.", "shown");
        ui.Click(d, IDC_MGR_DELETE);
        ui.ExpectEq(static_cast<long long>(ui.ListRows(d, IDC_MGR_LIST).size()), 0, "no rows");
        // Only edition 11 clears the description when its row is deleted. The other editions keep
        // showing the deleted scenario's text.
        ui.ExpectEq(ui.Text(d, IDC_MGR_DESCRIPTION), edition::kIs11 ? L"" : L"Only one.",
                    "editions 10 and 8 leave the description as it was");
        ui.PostClick(d, IDC_MGR_CLOSE);
        AnswerBox(ui, IDNO);
    });
    EXPECT_EQ(S_OK, hr);
}

// Stands in this process for the properties viewer's class, refusing every object: what the manager shows
// must not depend on that class.
class RefusingClassObject final : public IClassFactory {
public:
    // Answers only for `IUnknown` and `IClassFactory`, clearing the out pointer first so a refused
    // interface leaves null behind.
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (iid != IID_IUnknown && iid != IID_IClassFactory) return E_NOINTERFACE;
        *out = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    // The object lives on the test's stack and is revoked before the test ends, so it never frees
    // itself. The fixed counts only satisfy the interface.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    // Counts every creation request and refuses it. A non-zero count would show that the manager
    // went through COM for the viewer.
    STDMETHODIMP CreateInstance(IUnknown*, REFIID, void** out) override
    {
        if (out) *out = nullptr;
        ++refused;
        return E_OUTOFMEMORY;
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }
    int refused = 0;
};

TEST_F(ManagerDialog, PropertiesShowTheSelectedScenarioOverTheDisabledManager)
{
    const std::wstring path = WriteFile(L"viewed.wkz", kThree);
    RefusingClassObject refusing;
    DWORD cookie = 0;
    // Registering this factory for `CLSID_ScenarioProperties` in the process routes any COM
    // creation of the viewer class to the refusing object. The checks on the sheet below then
    // prove where the sheet comes from.
    ASSERT_EQ(S_OK, ::CoRegisterClassObject(CLSID_ScenarioProperties, &refusing, CLSCTX_INPROC_SERVER,
                                            REGCLS_MULTIPLEUSE, &cookie));
    CComPtr<IRecoveryDlg> manager = NewManagerOn({path});
    ASSERT_TRUE(manager);
    HRESULT hr = Run(manager, [&](drv::Ui& ui) {
        HWND d = WaitManagerAndOpen(ui);
        // GetGUIThreadInfo needs the dialog's thread to report which window is active there.
        const DWORD thread = ::GetWindowThreadProcessId(d, nullptr);
        auto active = [&] {
            GUITHREADINFO info{sizeof(info)};
            return ::GetGUIThreadInfo(thread, &info) ? info.hwndActive : nullptr;
        };
        // Two ways to open the viewer, each on its own row, so the name and description checks
        // show that the selected scenario is the one displayed.
        const struct Way {
            const char* what;
            int row;
            std::function<void()> open;
        } ways[] = {
            {"the Properties button", 2, [&] { ui.PostClick(d, IDC_MGR_PROPERTIES); }},
            {"a double click on the row", 0, [&] { DoubleClickRow(ui, d, IDC_MGR_LIST, 0); }},
        };
        for (const Way& way : ways) {
            SelectRowOf(ui, d, way.row);
            way.open();
            HWND sheet = ui.WaitWindow(L"Recovery Scenario Properties");
            ui.Expect(::GetWindow(sheet, GW_OWNER) == d, std::string(way.what) + ": the viewer's owner is the manager");
            ui.Expect(!::IsWindowEnabled(d), std::string(way.what) + ": the manager waits under it");
            HWND general = ui.WaitDialog(IDD_PROP_GENERAL);
            ui.ExpectEq(ui.Text(general, IDC_PROP_FILE), path, way.what);
            ui.ExpectEq(ui.Text(general, IDC_PROP_NAME), kThree[way.row].name, way.what);
            ui.ExpectEq(ui.Text(general, IDC_PROP_DESCRIPTION), kThree[way.row].description, way.what);
            ui.Click(sheet, IDCANCEL);
            ui.WaitGone(sheet);
            // The next way selects a row in the manager, which would not respond while still
            // disabled under the closed viewer. So the loop waits for it to be enabled and active
            // again.
            ui.WaitUntil([&] { return ::IsWindowEnabled(d) && active() == d; }, "the manager to be active again");
        }
        ui.Click(d, IDC_MGR_CLOSE);
    });
    ::CoRevokeClassObject(cookie);
    EXPECT_EQ(S_OK, hr);
    // Zero refused creations means the sheet was shown without asking COM for that class.
    EXPECT_EQ(0, refusing.refused) << "the viewer is the manager's own sheet";
}

TEST_F(ManagerDialog, InfoTipsNameEachRowsTriggerKind)
{
    // One scenario of each trigger kind. The names sort into the same order as the kinds, so each
    // row index matches one expected tip.
    const std::wstring path = WriteFile(L"kinds.wkz", {{L"Crash", kCrash, L""},
                                                       {L"Error", kTestRunError, L""},
                                                       {L"Object", kObjectState, L""},
                                                       {L"Popup", kPopup, L""}});
    CComPtr<IRecoveryDlg> manager = NewManagerOn({path});
    ASSERT_TRUE(manager);
    HRESULT hr = Run(manager, [&](drv::Ui& ui) {
        HWND d = WaitManagerAndOpen(ui);
        ui.Expect(RowNames(ui, d, IDC_MGR_LIST) == std::vector<std::wstring>{L"Crash", L"Error", L"Object", L"Popup"},
                  "one row per kind");
        // What the list asks its parent for when the mouse rests on a row.
        auto tip = [&](int row, int room) {
            // The buffer starts with known text, so a tip the manager never writes would show as
            // "untouched".
            wchar_t text[80] = L"untouched";
            NMLVGETINFOTIPW request{};
            request.hdr.hwndFrom = ui.Item(d, IDC_MGR_LIST);
            request.hdr.idFrom = IDC_MGR_LIST;
            request.hdr.code = LVN_GETINFOTIPW;
            request.pszText = text;
            // `cchTextMax` counts the terminator. A room of 4 leaves three characters, so "Pop-up
            // window" is cut to "Pop".
            request.cchTextMax = room;
            request.iItem = row;
            // The request goes to the manager as the list's `WM_NOTIFY`, the same way the list
            // view asks its parent for an info tip.
            ui.Send(d, WM_NOTIFY, IDC_MGR_LIST, reinterpret_cast<LPARAM>(&request));
            return std::wstring(text);
        };
        const struct {
            int row;
            int room;
            const wchar_t* expected;
        } cases[] = {
            {0, 80, L"Application crash"},
            {1, 80, L"Test run error"},
            {2, 80, L"Object state"},
            {3, 80, L"Pop-up window"},
            {3, 4, L"Pop"}, // cut to the room there is
        };
        for (const auto& c : cases)
            ui.ExpectEq(tip(c.row, c.room), c.expected, "row " + std::to_string(c.row) + ", room " + std::to_string(c.room));
        ui.Click(d, IDC_MGR_CLOSE);
    });
    EXPECT_EQ(S_OK, hr);
}

TEST_F(ManagerDialog, EachQuestionAndMessageHasItsButtonsIconAndDefaultButton)
{
    const std::wstring source = WriteFile(L"asks.wkz", kThree);
    const std::wstring readOnly = WriteFile(L"asks-readonly.wkz", kThree);
    const std::wstring missing = WriteFile(L"asks-missing.wkz", kThree);
    ASSERT_TRUE(::SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
    // The queued paths serve, in order: the first open (the missing file), the Open for the
    // source, and the Open of the read-only file.
    CComPtr<IRecoveryDlg> manager = NewManagerOn({missing, source, readOnly});
    ASSERT_TRUE(manager);
    std::vector<AnsweredBox> boxes;
    HRESULT hr = Run(manager, [&](drv::Ui& ui) {
        HWND d = WaitManagerAndOpen(ui); // missing, in the recent files as 162
        ui.Click(d, IDC_MGR_OPEN); // source, 163
        ui.Click(d, IDC_MGR_COPY);
        ui.PostClick(d, IDC_MGR_PASTE);
        boxes.push_back(AnswerAndRead(ui, IDNO)); // 22
        ui.Click(d, IDC_MGR_DELETE);
        // The failing save raises message 111 and leaves the file modified. That is why the
        // following Open first asks the save question (60), answered No, before the read-only
        // message (100).
        Fail(L"RecoveryRepository.Save", STG_E_MEDIUMFULL, 1);
        ui.PostClick(d, IDC_MGR_SAVE);
        boxes.push_back(AnswerAndRead(ui, IDOK)); // 111
        ui.PostClick(d, IDC_MGR_OPEN);
        boxes.push_back(AnswerAndRead(ui, IDNO));  // 60
        boxes.push_back(AnswerAndRead(ui, IDOK));  // 100
        ::DeleteFileW(missing.c_str());
        // The missing file was deleted after being opened, so choosing it from the recent files
        // shows the not-found message, which starts with the path.
        ChooseMenuCommand(ui, d, IDC_MGR_OPEN, 162);
        boxes.push_back(AnswerAndRead(ui, IDOK)); // 66
        ui.Click(d, IDC_MGR_CLOSE);
    });
    EXPECT_EQ(S_OK, hr);
    ::SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
    const struct {
        const wchar_t* text;
        UINT type;
    } expected[] = {
        {L"A scenario by this name already exists in this test.\nDo you want to replace it?",
         MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2},
        {L"Failed to save recovery file.", MB_OK},
        {L"Do you want to save changes before closing?", MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON1},
        {L"The recovery file you selected is read-only. You cannot make any modifications to the file and can only "
         L"view its properties.",
         MB_OK},
        {L"\nFilename or path not found.", MB_OK},
    };
    // Five boxes are expected in the order answered above. A different count stops the test before
    // the element-by-element comparison.
    ASSERT_EQ(std::size(expected), boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i) {
        // Index 4 is the not-found message, whose text is the file's path followed by the fixed
        // part. For example, `…\asks-missing.wkz` followed by a newline and "Filename or path not
        // found.".
        const std::wstring text = i == 4 ? missing + expected[i].text : expected[i].text;
        EXPECT_EQ(text, boxes[i].text) << i;
        EXPECT_EQ(expected[i].type, boxes[i].type) << Narrow(boxes[i].text);
    }
}

TEST_F(ManagerDialog, WideningMovesAndStretchesTheControlsAndTheMinimumSizeHolds)
{
    CComPtr<IRecoveryDlg> manager = NewManager();
    ASSERT_TRUE(manager);
    HRESULT hr = Run(manager, [&](drv::Ui& ui) {
        HWND d = WaitManager(ui);
        auto rectOf = [&](int id) {
            RECT r{};
            ::GetWindowRect(ui.Item(d, id), &r);
            return r;
        };
        // Controls that keep their width and shift right by the width added to the window. The
        // version-control control exists only outside edition 8.
        const int moved[] = {IDC_MGR_NEW_FILE, IDC_MGR_NEW_SCENARIO, IDC_MGR_EDIT, IDC_MGR_PROPERTIES, IDC_MGR_COPY,
                             IDC_MGR_PASTE, IDC_MGR_DELETE, IDC_MGR_OPEN, IDC_MGR_SAVE,
#if MENDPANE_EDITION != 8
                             IDC_MGR_VERSION_CONTROL,
#endif
        };
        const int stretched[] = {IDC_MGR_FILE, IDC_MGR_TOOLBAR_STRIP, IDC_MGR_LIST, IDC_MGR_DESCRIPTION, IDC_MGR_SEPARATOR};
        // Rectangles are stored for the moved controls first and the stretched ones after, so the
        // single index `i` below runs through both loops in the same order.
        std::vector<RECT> before;
        for (int id : moved) before.push_back(rectOf(id));
        for (int id : stretched) before.push_back(rectOf(id));
        const RECT close = rectOf(IDC_MGR_CLOSE), help = rectOf(IDC_MGR_HELP);
        const RECT label = rectOf(IDC_MGR_DESCRIPTION_LABEL), list = rectOf(IDC_MGR_LIST);
        RECT window{};
        ::GetWindowRect(d, &window);
        // The dialog is made 40 pixels wider and 30 taller. Moved controls must then shift right
        // by 40, stretched ones widen by 40, and the list and bottom buttons follow the 30.
        const int dx = 40, dy = 30;
        // Restoring first makes sure SetWindowPos resizes a normal window rather than a maximised
        // one.
        ui.Send(d, WM_SYSCOMMAND, SC_RESTORE, 0);
        ::SetWindowPos(d, nullptr, 0, 0, window.right - window.left + dx, window.bottom - window.top + dy,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        ui.Settle();
        size_t i = 0;
        for (int id : moved) {
            RECT now = rectOf(id);
            ui.ExpectEq(now.left - before[i].left, dx, "moved right: " + std::to_string(id));
            ui.ExpectEq(now.right - before[i].right, dx, "kept its width: " + std::to_string(id));
            ++i;
        }
        for (int id : stretched) {
            RECT now = rectOf(id);
            ui.ExpectEq(now.left - before[i].left, 0, "left edge stays: " + std::to_string(id));
            ui.ExpectEq(now.right - before[i].right, dx, "widened: " + std::to_string(id));
            ++i;
        }
        RECT nowList = rectOf(IDC_MGR_LIST);
        ui.ExpectEq(nowList.bottom - list.bottom, dy, "the list grows downwards");
        RECT nowClose = rectOf(IDC_MGR_CLOSE), nowLabel = rectOf(IDC_MGR_DESCRIPTION_LABEL);
        ui.ExpectEq(nowClose.left - close.left, dx, "Close moves right");
        ui.ExpectEq(nowClose.top - close.top, dy, "and down");
        RECT nowHelp = rectOf(IDC_MGR_HELP);
        ui.ExpectEq(nowHelp.left - help.left, dx, "Help moves right");
        ui.ExpectEq(nowHelp.top - help.top, dy, "and down");
        ui.ExpectEq(nowLabel.top - label.top, dy, "the description label moves down");
        ui.ExpectEq(nowLabel.left - label.left, 0, "but not sideways");

        // The minimum tracking size must equal the window size read before widening, that is, the
        // size the dialog opened with.
        MINMAXINFO info{};
        ui.Send(d, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
        ui.ExpectEq(info.ptMinTrackSize.x, window.right - window.left, "minimum width: the template's");
        ui.ExpectEq(info.ptMinTrackSize.y, window.bottom - window.top, "minimum height: the template's");
        ui.Click(d, IDC_MGR_CLOSE);
    });
    EXPECT_EQ(S_OK, hr);
}

} // namespace
