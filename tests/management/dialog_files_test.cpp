// The manager's file commands through COM: new file, open, save and save as, the recent files of the Open
// button and their settings value, the test associations written at save, and the repository locks.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>

#include "dialog_support.h"
#include "management/ScenarioListString.h"

namespace {

using namespace mgrtest;

// The text of the warning shown when a save succeeded but writing the associations to the test
// settings failed.
const wchar_t kAssociationFailed[] =
    L"The recovery scenarios could not be associated with the test: the test settings could not be written.";

// The fixture for the manager's file commands. Its helpers drive whole sequences: saving a new
// scenario while a settings write fails, and saving a new scenario under a given path.
class ManagerFiles : public ManagementTest {
protected:
    // A new scenario for the current test (and the defaults when asked), saved while the settings write
    // fails: the failure is told with a warning, which is answered.
    void SaveNewScenarioWhileSettingsFail(drv::Ui& ui, HWND manager, const wchar_t* name, bool addToDefault,
                                          const wchar_t* failing = L"TestOptions.SetValue")
    {
        WizardNewScenario(ui, manager, name, true, addToDefault);
        // Only the next call of the named host method fails. The default name fails the first
        // settings write, and the "#2" form fails the second, as the cases of
        // AssociationsThatCouldNotBeWrittenAreWrittenByTheNextSave show.
        Fail(failing, E_ACCESSDENIED, 1);
        // Posted, because the save then shows the warning box, which is answered on the next line.
        ui.PostClick(manager, IDC_MGR_SAVE);
        AnsweredBox box = AnswerAndRead(ui, IDOK);
        ui.ExpectEq(box.text, kAssociationFailed, "the failure is told");
        ui.ExpectEq(static_cast<long long>(box.type), MB_OK | MB_ICONWARNING | MB_DEFBUTTON1, "a warning");
    }

    // A manager run that makes a new scenario for the current test and the defaults and saves it as path.
    void SaveNewScenarioAs(const std::wstring& path, const wchar_t* name)
    {
        // The path is queued for the manager's file dialog, so the first Save of the untitled file
        // stores the scenario there.
        CComPtr<IRecoveryDlg> manager = NewManagerOn({path});
        ASSERT_TRUE(manager);
        HRESULT hr = Run(manager, [&](drv::Ui& ui) {
            HWND d = WaitManager(ui);
            WizardNewScenario(ui, d, name, true, true);
            ui.Click(d, IDC_MGR_SAVE);
            ui.Click(d, IDC_MGR_CLOSE);
        });
        EXPECT_EQ(S_OK, hr);
    }
};

// Reads the texts of the Open button's menu, in menu order.
std::vector<std::wstring> RecentTexts(drv::Ui& ui, HWND d)
{
    std::vector<std::wstring> texts;
    for (const MenuItem& item : MenuItems(ui, d, IDC_MGR_OPEN)) texts.push_back(item.text);
    return texts;
}

// Reads the command ids of the Open button's menu, in menu order, parallel to RecentTexts.
std::vector<UINT> RecentIds(drv::Ui& ui, HWND d)
{
    std::vector<UINT> ids;
    for (const MenuItem& item : MenuItems(ui, d, IDC_MGR_OPEN)) ids.push_back(item.id);
    return ids;
}

// Checks the recent-file menu of the Open button through several runs of one manager: at most four
// entries, oldest first, with commands 162 to 165. Reopening a listed file does not move it, and a
// fifth file drops the oldest. A deleted file is reported and removed. The list is stored as a
// ";"-joined setting that later runs load.
TEST_F(ManagerFiles, RecentFilesKeepFourOldestFirstAndAMissingOneIsReportedAndDropped)
{
    std::vector<std::wstring> files;
    for (const wchar_t* name : {L"one.wkz", L"two.wkz", L"three.wkz", L"four.wkz", L"five.wkz"})
        files.push_back(WriteFile(name, {{std::wstring(L"In ") + name, kPopup, L""}}));
    // A path holding ";" survives the settings value.
    ::CreateDirectoryW((folder_ / L"a;b").c_str(), nullptr);
    // The directory made above puts a ";" inside this path, which the stored value must not split.
    const std::wstring semicolon = WriteFile(L"a;b\\six.wkz", {{L"Six", kCrash, L""}});
    // The five paths are queued for the file dialog, one for each Open click.
    CComPtr<IRecoveryDlg> manager = NewManagerOn(files);
    ASSERT_TRUE(manager);
    HRESULT hr = Run(manager, [&](drv::Ui& ui) {
        HWND d = WaitManager(ui);
        for (size_t i = 0; i < 4; ++i) ui.Click(d, IDC_MGR_OPEN);
        ui.Expect(RecentTexts(ui, d) == std::vector<std::wstring>(files.begin(), files.begin() + 4), "four, oldest first");
        // The four entries take the commands 162 to 165 in list order.
        ui.Expect(RecentIds(ui, d) == std::vector<UINT>{162, 163, 164, 165}, "their commands");
        // Opening a listed file again does not move it.
        ChooseMenuCommand(ui, d, IDC_MGR_OPEN, 163);
        ui.Settle();
        ui.ExpectEq(ui.Text(d, IDC_MGR_FILE), files[1], "the recent file opened");
        ui.Expect(RowNames(ui, d, IDC_MGR_LIST) == std::vector<std::wstring>{L"In two.wkz"}, "its scenario");
        // A fifth file drops the oldest and takes its command.
        ui.Click(d, IDC_MGR_OPEN);
        ui.Expect(RecentTexts(ui, d) == std::vector<std::wstring>(files.begin() + 1, files.end()), "the newest four");
        // The fifth path, files[4], takes command 162, freed by files[0]. This gives files 1 to 4
        // the commands 163, 164, 165 and 162.
        ui.Expect(RecentIds(ui, d) == std::vector<UINT>{163, 164, 165, 162}, "the oldest's command reused");

        // A recent file deleted on disk: message 66 with its path, and it leaves the menu.
        ::DeleteFileW(files[2].c_str());
        // From the reuse above, 164 is the command of files[2].
        ChooseMenuCommand(ui, d, IDC_MGR_OPEN, 164);
        drv::MessageBoxInfo box = AnswerBox(ui, IDOK);
        ui.ExpectEq(box.text, files[2] + L"\nFilename or path not found.", "message 66");
        ui.Expect(RecentTexts(ui, d) == std::vector<std::wstring>{files[1], files[3], files[4]}, "dropped");
        // The failed open leaves files[4], the last file opened, in place.
        ui.ExpectEq(ui.Text(d, IDC_MGR_FILE), files[4], "the open file stays");
        ui.Click(d, IDC_MGR_CLOSE);
    });
    EXPECT_EQ(S_OK, hr);
    // The menu's three remaining entries, joined with ";" in menu order.
    EXPECT_EQ(files[1] + L";" + files[3] + L";" + files[4], Setting(L"RecoveryManagerMRU"));
    EXPECT_EQ((std::pair<long, long>(1, 0)), SettingFlags(L"RecoveryManagerMRU"));

    // The next manager starts from the stored list; a path with ";" goes in and comes back whole.
    NextFileDialog(semicolon.c_str());
    // A second run of the same manager object starts from the stored value. Its Open takes the ";"
    // path queued above as the fourth entry.
    hr = Run(manager, [&](drv::Ui& ui) {
        HWND d = WaitManager(ui);
        ui.Expect(RecentTexts(ui, d) == std::vector<std::wstring>{files[1], files[3], files[4]}, "loaded");
        ui.Click(d, IDC_MGR_OPEN);
        ui.Click(d, IDC_MGR_CLOSE);
    });
    EXPECT_EQ(S_OK, hr);
    hr = Run(manager, [&](drv::Ui& ui) {
        HWND d = WaitManager(ui);
        std::vector<std::wstring> texts = RecentTexts(ui, d);
        ui.Expect(!texts.empty() && texts.back() == semicolon, "the path with \";\" is one entry");
        // In a fresh run the loaded entries take commands from 162 in order, so the fourth entry,
        // the ";" path, has 165.
        ChooseMenuCommand(ui, d, IDC_MGR_OPEN, 165);
        ui.Settle();
        ui.Expect(RowNames(ui, d, IDC_MGR_LIST) == std::vector<std::wstring>{L"Six"}, "and opens");
        ui.Click(d, IDC_MGR_CLOSE);
    });
    EXPECT_EQ(S_OK, hr);
}

// Deleting a row makes a change, so New file asks to save. Cancel keeps the open file. Yes saves
// the deletion and then starts an empty untitled file, which is why the file on disk ends with
// Kept only.
TEST_F(ManagerFiles, NewFileAsksToSaveAndStartsUntitled)
{
    const std::wstring path = WriteFile(L"new.wkz", {{L"Kept", kPopup, L""}, {L"Gone", kCrash, L""}});
    CComPtr<IRecoveryDlg> manager = NewManagerOn({path});
    ASSERT_TRUE(manager);
    HRESULT hr = Run(manager, [&](drv::Ui& ui) {
        HWND d = WaitManagerAndOpen(ui);
        ui.ExpectEq(SelectedRow(ui, d, IDC_MGR_LIST), 0, "first row selected");
        ui.SelectListRow(d, IDC_MGR_LIST, 0);
        ui.Click(d, IDC_MGR_DELETE);
        // Posted, so the save question can be answered by AnswerBox.
        ui.PostClick(d, IDC_MGR_NEW_FILE);
        AnswerBox(ui, IDCANCEL);
        ui.ExpectEq(ui.Text(d, IDC_MGR_FILE), path, "Cancel keeps the file");
        ui.PostClick(d, IDC_MGR_NEW_FILE);
        AnswerBox(ui, IDYES);
        ui.ExpectEq(ui.Text(d, IDC_MGR_FILE), L"<Untitled>", "a new file");
        ui.ExpectEq(static_cast<long long>(ui.ListRows(d, IDC_MGR_LIST).size()), 0, "empty");
        // Of the six scenario buttons, only the first is enabled when the list is empty.
        ui.Expect(ScenarioButtons(ui, d) == std::vector<bool>{true, false, false, false, false, false}, "new only");
        ui.Click(d, IDC_MGR_CLOSE); // nothing changed since: no question
    });
    EXPECT_EQ(S_OK, hr);
    EXPECT_EQ((std::vector<std::wstring>{L"Kept"}), NamesIn(path));
}

TEST_F(ManagerFiles, SaveAsStoresUnderTheNewNameAndSaveWritesNothingWhenUnchanged)
{
    const std::wstring path = WriteFile(L"origin.wkz", {{L"One", kPopup, L""}, {L"Two", kCrash, L""}});
    const std::wstring copy = folder_ / L"copy";
    CComPtr<IRecoveryDlg> manager = NewManagerOn({path, copy});
    ASSERT_TRUE(manager);
    HRESULT hr = Run(manager, [&](drv::Ui& ui) {
        HWND d = WaitManagerAndOpen(ui);
        // Clears the recorded host calls, so the count below covers only this Save.
        ClearCalls();
        ui.Click(d, IDC_MGR_SAVE);
        ui.ExpectEq(static_cast<long long>(Calls(L"RecoveryRepository.Save").size()), 0, "unchanged: nothing saved");
        ui.Click(d, IDC_MGR_DELETE);
        // Save As takes the second queued path, given without an extension. The manager adds
        // ".wkz", and the next check reads it back.
        ChooseMenuCommand(ui, d, IDC_MGR_SAVE, ID_MGR_SAVE_AS);
        ui.Settle();
        ui.ExpectEq(ui.Text(d, IDC_MGR_FILE), copy + L".wkz", "the new name, with its extension");
        ui.Click(d, IDC_MGR_CLOSE);
    });
    EXPECT_EQ(S_OK, hr);
    // The copy holds the file after the deletion, while the original on disk never saw the deleted
    // row.
    EXPECT_EQ((std::vector<std::wstring>{L"Two"}), NamesIn(copy + L".wkz"));
    EXPECT_EQ((std::vector<std::wstring>{L"One", L"Two"}), NamesIn(path));
}

// Pending associations are written at each save. The stored lists begin with Err disabled and Dup
// enabled for the test, and Dup in the defaults. Pop and Dup are then made for both lists. Left is
// made for the test only and dropped with its file. Fresh is made for neither list and saved into
// the other file.
TEST_F(ManagerFiles, AssociationsAreWrittenAtSaveWithTheirFlagPairsAndDuplicatesReportedOnce)
{
    const std::wstring path = folder_ / L"assoc.wkz";
    const std::wstring other = folder_ / L"other.wkz";
    const wchar_t* current = edition::kIs8 ? L"RecoveryScenarios" : L"RunTimeRecoveryScenarios";
    const wchar_t* sep = edition::kIs8 ? L";" : L"|";
    auto entry = [&](const std::wstring& file, const wchar_t* name, const wchar_t* enabled) {
        // Each entry is file, name, enabled flag and "1", closed by a star.
        return file + sep + name + sep + enabled + sep + L"1*";
    };
    SetSetting(current, (entry(path, L"Err", L"0") + entry(path, L"Dup", L"1")).c_str());
    SetSetting(L"RecoveryDefScenarios", entry(path, L"Dup", L"1").c_str());
    // The host's message box of the duplicates.
    Queue(L"MessageBox.Result", CComVariant(static_cast<long>(IDOK)));
    // path serves the first save of the untitled file and other serves the second save, after New
    // file.
    CComPtr<IRecoveryDlg> manager = NewManagerOn({path, other});
    ASSERT_TRUE(manager);
    HRESULT hr = Run(manager, [&](drv::Ui& ui) {
        HWND d = WaitManager(ui);
        WizardNewScenario(ui, d, L"Pop", true, true);
        WizardNewScenario(ui, d, L"Dup", true, true);
        // Writes the pending pairs for Pop and Dup. Dup is already in both stored lists.
        ui.Click(d, IDC_MGR_SAVE);
        // A scenario asked for the current test, then the file given up: never written for another file.
        WizardNewScenario(ui, d, L"Left", true, false);
        ui.PostClick(d, IDC_MGR_NEW_FILE);
        // No gives up the unsaved file, and with it the pending pair for Left.
        AnswerBox(ui, IDNO);
        // Fresh is made for neither list, so the second save has no association to add.
        WizardNewScenario(ui, d, L"Fresh", false, false);
        ui.Click(d, IDC_MGR_SAVE);
        ui.Click(d, IDC_MGR_CLOSE);
    });
    EXPECT_EQ(S_OK, hr);
    if constexpr (edition::kIs8) {
        // Edition 8 checks nothing: every pending pair is appended.
        EXPECT_EQ(entry(path, L"Err", L"0") + entry(path, L"Dup", L"1") + entry(path, L"Pop", L"1") +
                      entry(path, L"Dup", L"1"),
                  Setting(current));
    } else {
        // Outside edition 8, only Pop is appended to each list. Dup, already present in both, is
        // left out of both.
        EXPECT_EQ(entry(path, L"Err", L"0") + entry(path, L"Dup", L"1") + entry(path, L"Pop", L"1"), Setting(current));
        EXPECT_EQ(entry(path, L"Dup", L"1") + entry(path, L"Pop", L"1"), Setting(L"RecoveryDefScenarios"));
        std::vector<std::wstring> boxes = Calls(L"HostApplication.ShowMessageBox");
        // Dup duplicates an entry in both lists, yet one box names it once.
        ASSERT_EQ(1u, boxes.size()) << "one message for the duplicates";
        EXPECT_NE(std::wstring::npos, boxes[0].find(L"already associated with this test"));
        const size_t first = boxes[0].find(L"\nDup");
        EXPECT_NE(std::wstring::npos, first) << Narrow(boxes[0]);
        EXPECT_EQ(std::wstring::npos, boxes[0].find(L"\nDup", first + 1)) << "reported once";
    }
    // The two lists are stored with different flag pairs, and each save keeps its own pair.
    EXPECT_EQ((std::pair<long, long>(0, 1)), SettingFlags(current));
    EXPECT_EQ((std::pair<long, long>(1, 0)), SettingFlags(L"RecoveryDefScenarios"));
    EXPECT_EQ(std::wstring::npos, Setting(current).find(L"Left")) << "the given-up file's pair is dropped";
    EXPECT_EQ(std::wstring::npos, Setting(current).find(L"Fresh"));
}

// The test's list key and entry form of this edition.
const wchar_t* CurrentListKey() { return edition::kIs8 ? L"RecoveryScenarios" : L"RunTimeRecoveryScenarios"; }

// For example, on an edition other than 8, Entry(L"C:\\f.wkz", L"Pop") gives "C:\\f.wkz|Pop|1|1*".
// Callers pass ";" to build the older form.
std::wstring Entry(const std::wstring& file, const wchar_t* name, const wchar_t* enabled = L"1",
                   const wchar_t* sep = edition::kIs8 ? L";" : L"|")
{
    return file + sep + name + sep + enabled + sep + L"1*";
}

// The names a stored list reads as (its files as written); the whole reading to read when given.
std::vector<std::wstring> NamesRead(const std::wstring& list, ScenarioList* read = nullptr)
{
    ScenarioList parsed;
    // The parsed entries keep the order of the stored text. Text that cannot be read as entries is
    // kept apart as the unread part.
    ParseScenarioList(list.c_str(), parsed, false);
    std::vector<std::wstring> names;
    for (const ScenarioListEntry& entry : parsed.entries) names.emplace_back(entry.name.m_str);
    if (read) *read = std::move(parsed);
    return names;
}

// Selects the row that shows the name.
void SelectName(drv::Ui& ui, HWND d, const wchar_t* name)
{
    // Looks for the first row whose text matches the name exactly, case included. If no row
    // matches, it throws, so the run fails.
    const std::vector<std::wstring> rows = RowNames(ui, d, IDC_MGR_LIST);
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i] == name) {
            ui.SelectListRow(d, IDC_MGR_LIST, static_cast<int>(i));
            ui.Settle();
            return;
        }
    throw drv::DriverError("no row " + Narrow(name));
}

// The test's list is stored in the ";" form with text at its end that cannot be read. Adding Pop
// rewrites every entry in the edition's form, keeps the unread text as it was at the end and
// appends the defaults' entry.
TEST_F(ManagerFiles, AdditionsToAListStoredInTheOlderFormLeaveEveryStoredEntryReadable)
{
    const std::wstring path = folder_ / L"older.wkz";
    // The unread text has a separator but no closing star, so it cannot be read as an entry.
    const std::wstring unread = L"half;entry";
    SetSetting(CurrentListKey(), (Entry(path, L"Err", L"0", L";") + Entry(path, L"Other", L"1", L";") + unread).c_str());
    SetSetting(L"RecoveryDefScenarios", Entry(path, L"Def", L"1", L";").c_str());
    SaveNewScenarioAs(path, L"Pop");
    // Editions 10 and 11 write the whole list in their own form; edition 8 writes only the older form.
    EXPECT_EQ(Entry(path, L"Err", L"0") + Entry(path, L"Other") + Entry(path, L"Pop") + unread, Setting(CurrentListKey()));
    EXPECT_EQ(Entry(path, L"Def") + Entry(path, L"Pop"), Setting(L"RecoveryDefScenarios"));
    ScenarioList read;
    EXPECT_EQ((std::vector<std::wstring>{L"Err", L"Other", L"Pop"}), NamesRead(Setting(CurrentListKey()), &read));
    // The unread text survives the rewrite as the parser's unread part, and not as an entry.
    EXPECT_EQ(unread, read.unread);
}

// A stored list whose last entry lacks its star is still read as a whole entry. When Pop is added,
// that entry gets its star before Pop follows, in both lists.
TEST_F(ManagerFiles, AStoredLastEntryWithoutItsStarStaysReadableWhenScenariosAreAdded)
{
    const std::wstring path = folder_ / L"open-ended.wkz";
    // Drops the last character, the closing star.
    auto open = [](const std::wstring& entry) { return entry.substr(0, entry.size() - 1); }; // without its "*"
    SetSetting(CurrentListKey(), open(Entry(path, L"Err", L"0")).c_str());
    SetSetting(L"RecoveryDefScenarios", (Entry(path, L"Def") + open(Entry(path, L"Last"))).c_str());
    SaveNewScenarioAs(path, L"Pop");
    EXPECT_EQ(Entry(path, L"Err", L"0") + Entry(path, L"Pop"), Setting(CurrentListKey()));
    EXPECT_EQ(Entry(path, L"Def") + Entry(path, L"Last") + Entry(path, L"Pop"), Setting(L"RecoveryDefScenarios"));
    // Err and Last appear as names, so the entries that had no star were read, not left unread.
    EXPECT_EQ((std::vector<std::wstring>{L"Err", L"Pop"}), NamesRead(Setting(CurrentListKey())));
    EXPECT_EQ((std::vector<std::wstring>{L"Def", L"Last", L"Pop"}), NamesRead(Setting(L"RecoveryDefScenarios")));
}

TEST_F(ManagerFiles, EverySaveWritesTheTestListBackAsItIsStored)
{
    const std::wstring path = WriteFile(L"every.wkz", {{L"One", kPopup, L""}, {L"Two", kCrash, L""}});
    const std::wstring copy = folder_ / L"every-copy.wkz";
    // A list with a part that cannot be read: it goes back as it is.
    const std::wstring stored = Entry(path, L"Err", L"0") + (edition::kIs8 ? L"half;entry" : L"half|entry");
    SetSetting(CurrentListKey(), stored.c_str());
    SetSetting(L"RecoveryDefScenarios", Entry(path, L"Def").c_str());
    CComPtr<IRecoveryDlg> manager = NewManagerOn({path, copy});
    ASSERT_TRUE(manager);
    // The recorded call's prefix for the test's list is used as the filter. The expected string is
    // the whole recorded call, carrying the stored value exactly as it was.
    const std::wstring write = std::wstring(L"TestOptions.SetValue(\"\", \"") + CurrentListKey() + L"\"";
    const std::wstring expected = write + L", vt8:\"" + stored + L"\", 0, 1, 0, 3, 0)";
    HRESULT hr = Run(manager, [&](drv::Ui& ui) {
        HWND d = WaitManagerAndOpen(ui);
        // The first row, One, is deleted, so that Save has a change to write.
        ui.Click(d, IDC_MGR_DELETE);
        ClearCalls();
        ui.Click(d, IDC_MGR_SAVE);
        std::vector<std::wstring> writes = Calls(write);
        ui.ExpectEq(static_cast<long long>(writes.size()), 1, "Save writes the test's list");
        if (!writes.empty()) ui.ExpectEq(writes[0], expected, "unchanged, with the current test's flags");
        // Deletes Two, the row left, so Save As writes an empty file to the copy.
        ui.Click(d, IDC_MGR_DELETE);
        ClearCalls();
        ChooseMenuCommand(ui, d, IDC_MGR_SAVE, ID_MGR_SAVE_AS);
        ui.Settle();
        writes = Calls(write);
        ui.ExpectEq(static_cast<long long>(writes.size()), 1, "so does Save As");
        if (!writes.empty()) ui.ExpectEq(writes[0], expected, "unchanged again");
        // Nothing is pending for the defaults, so neither save writes them.
        ui.ExpectEq(static_cast<long long>(Calls(L"TestOptions.SetValue(\"\", \"RecoveryDefScenarios\"").size()), 0,
                    "the defaults are written only with something to add");
        ui.Click(d, IDC_MGR_CLOSE);
    });
    EXPECT_EQ(S_OK, hr);
    EXPECT_EQ(stored, Setting(CurrentListKey()));
    // The first Save stored the file without One, and the later deletion went only to the copy.
    EXPECT_EQ((std::vector<std::wstring>{L"Two"}), NamesIn(path));
    EXPECT_EQ((std::vector<std::wstring>{}), NamesIn(copy));
}

// Three scenarios get test associations, one of them also a defaults association. Two are renamed,
// one only in letter case, and the third is deleted. The single Save writes associations only for
// names the file still holds, spelled as the file spells them.
TEST_F(ManagerFiles, DeletedAndRenamedScenariosLeaveNoAssociationBehind)
{
    const std::wstring path = folder_ / L"pruned.wkz";
    CComPtr<IRecoveryDlg> manager = NewManagerOn({path});
    ASSERT_TRUE(manager);
    HRESULT hr = Run(manager, [&](drv::Ui& ui) {
        HWND d = WaitManager(ui);
        WizardNewScenario(ui, d, L"Gone", true, true);
        WizardNewScenario(ui, d, L"Old", true, false);
        WizardNewScenario(ui, d, L"Case", true, false);
        SelectName(ui, d, L"Old");
        WizardEditScenario(ui, d, L"New");
        SelectName(ui, d, L"Case");
        // A rename that changes only the letter case still renames the association.
        WizardEditScenario(ui, d, L"case");
        SelectName(ui, d, L"Gone");
        ui.Click(d, IDC_MGR_DELETE);
        ui.Expect(RowNames(ui, d, IDC_MGR_LIST) == std::vector<std::wstring>{L"case", L"New"}, "the file's names");
        ui.Click(d, IDC_MGR_SAVE);
        ui.Click(d, IDC_MGR_CLOSE);
    });
    EXPECT_EQ(S_OK, hr);
    EXPECT_EQ((std::vector<std::wstring>{L"case", L"New"}), NamesIn(path));
    // Each association names a scenario the file holds, as the file spells it.
    EXPECT_EQ(Entry(path, L"New") + Entry(path, L"case"), Setting(CurrentListKey()));
    // Gone was the only scenario for the defaults, so deleting it leaves that list empty.
    EXPECT_EQ(L"", Setting(L"RecoveryDefScenarios"));
}

// Runs twice with the recent file held in two ways: a read-only attribute, and another program
// holding it open for writing. Each time the recent file still opens with the read-only message,
// showing its own rows and description, not those of the file opened before.
TEST_F(ManagerFiles, ARecentFileThatOpensOnlyReadOnlyShowsItsOwnRows)
{
    const std::wstring bravo = WriteFile(L"bravo.wkz", {{L"Bravo", kPopup, L"Bravo's."}});
    const std::wstring alpha = WriteFile(L"alpha.wkz", {{L"Alpha", kCrash, L"Alpha's."}, {L"Beta", kCrash, L""}});
    enum class Hold { ReadOnlyAttribute, OpenInAnotherProgram };
    for (Hold hold : {Hold::ReadOnlyAttribute, Hold::OpenInAnotherProgram}) {
        SCOPED_TRACE(hold == Hold::ReadOnlyAttribute ? "read-only attribute" : "open in another program");
        // The stored order gives bravo command 162 and alpha command 163.
        SetSetting(L"RecoveryManagerMRU", (bravo + L";" + alpha).c_str());
        // No paths are queued, so files open only from the recent menu.
        CComPtr<IRecoveryDlg> manager = NewManager();
        ASSERT_TRUE(manager);
        HANDLE other = INVALID_HANDLE_VALUE;
        HRESULT hr = Run(manager, [&](drv::Ui& ui) {
            HWND d = WaitManager(ui);
            ChooseMenuCommand(ui, d, IDC_MGR_OPEN, 163);
            ui.Settle();
            ui.Expect(RowNames(ui, d, IDC_MGR_LIST) == std::vector<std::wstring>{L"Alpha", L"Beta"}, "alpha's rows");
            if (hold == Hold::ReadOnlyAttribute) {
                ui.Expect(::SetFileAttributesW(bravo.c_str(), FILE_ATTRIBUTE_READONLY) != FALSE, "made read-only");
            } else {
                // Another program writes the file: it can only be read alongside.
                other = ::CreateFileW(bravo.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
                ui.Expect(other != INVALID_HANDLE_VALUE, "held open");
            }
            ChooseMenuCommand(ui, d, IDC_MGR_OPEN, 162);
            drv::MessageBoxInfo box = AnswerBox(ui, IDOK);
            ui.Expect(box.text.find(L"The recovery file you selected is read-only.") == 0, "message 100");
            ui.ExpectEq(ui.Text(d, IDC_MGR_FILE), bravo, "the recent file's path");
            ui.Expect(RowNames(ui, d, IDC_MGR_LIST) == std::vector<std::wstring>{L"Bravo"}, "the rows of that file");
            ui.ExpectEq(ui.Text(d, IDC_MGR_DESCRIPTION), L"Bravo's.", "its first scenario's description");
            // With the file read-only, only the third of the six scenario buttons stays enabled.
            ui.Expect(ScenarioButtons(ui, d) == std::vector<bool>{false, false, true, false, false, false},
                      "read-only: properties only");
            ui.Click(d, IDC_MGR_CLOSE);
        });
        EXPECT_EQ(S_OK, hr);
        // The handle and attribute are given back before the next pass, so that pass starts from a
        // writable file.
        if (other != INVALID_HANDLE_VALUE) ::CloseHandle(other);
        ::SetFileAttributesW(bravo.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    // Neither way of opening changed the file on disk.
    EXPECT_EQ((std::vector<std::wstring>{L"Bravo"}), NamesIn(bravo));
}

// In each case one of the two association writes fails during the save. A later Save with no
// change to the file saves no file, writes what is still waiting and adds Pop to each list only
// once.
TEST_F(ManagerFiles, AssociationsThatCouldNotBeWrittenAreWrittenByTheNextSave)
{
    // The test's list is written first, the defaults second: either write may fail.
    const struct {
        const char* what;
        const wchar_t* failing;
        const wchar_t* file;
    } cases[] = {
        {"the test's list cannot be written", L"TestOptions.SetValue", L"failing-current.wkz"},
        {"the defaults cannot be written", L"TestOptions.SetValue#2", L"failing-default.wkz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring path = folder_ / c.file;
        // Every case starts with Err disabled in the test's list and empty defaults.
        SetSetting(CurrentListKey(), Entry(path, L"Err", L"0").c_str());
        SetSetting(L"RecoveryDefScenarios", L"");
        CComPtr<IRecoveryDlg> manager = NewManagerOn({path});
        ASSERT_TRUE(manager);
        HRESULT hr = Run(manager, [&](drv::Ui& ui) {
            HWND d = WaitManager(ui);
            SaveNewScenarioWhileSettingsFail(ui, d, L"Pop", true, c.failing);
            // Even in the case where only the second write fails, the defaults stay empty after
            // the failed save.
            ui.Expect(Setting(L"RecoveryDefScenarios").empty(), "the defaults are not written yet");
            // The file is saved and unchanged since; Save tries the associations again, without saving it.
            ClearCalls();
            ui.Click(d, IDC_MGR_SAVE);
            ui.ExpectEq(static_cast<long long>(Calls(L"RecoveryRepository.Save").size()), 0, "the file is not saved again");
            // In the second case the test's list was written during the failed save, yet the retry
            // does not append Pop twice.
            ui.ExpectEq(Setting(CurrentListKey()), Entry(path, L"Err", L"0") + Entry(path, L"Pop"), "written once");
            ui.ExpectEq(Setting(L"RecoveryDefScenarios"), Entry(path, L"Pop"), "the defaults too");
            // Nothing is waiting any more: Close asks nothing.
            ui.Click(d, IDC_MGR_CLOSE);
        });
        EXPECT_EQ(S_OK, hr);
        EXPECT_EQ((std::vector<std::wstring>{L"Pop"}), NamesIn(path)) << "the file itself was saved";
        EXPECT_EQ((std::pair<long, long>(0, 1)), SettingFlags(CurrentListKey()));
        EXPECT_EQ((std::pair<long, long>(1, 0)), SettingFlags(L"RecoveryDefScenarios"));
    }
}

// Scenarios whose association write failed count as unsaved changes. New file and Close ask the
// save question, and Cancel keeps everything. Yes retries the write and closes only if it
// succeeds. No, in the second run, closes and drops the waiting pair.
TEST_F(ManagerFiles, ScenariosWaitingForAFailedAssociationWriteAreNotGivenUpWithoutTheSaveQuestion)
{
    const std::wstring kept = folder_ / L"kept.wkz";
    const std::wstring dropped = folder_ / L"dropped.wkz";
    const std::wstring question = L"Do you want to save changes before closing?";
    CComPtr<IRecoveryDlg> manager = NewManagerOn({kept});
    ASSERT_TRUE(manager);
    HRESULT hr = Run(manager, [&](drv::Ui& ui) {
        HWND d = WaitManager(ui);
        // Pop goes only to the test's list, so a retry writes one list.
        SaveNewScenarioWhileSettingsFail(ui, d, L"Pop", false);
        // Leaving the file asks first, as for unsaved changes; Cancel keeps the file and what waits for it.
        ui.PostClick(d, IDC_MGR_NEW_FILE);
        ui.ExpectEq(AnswerBox(ui, IDCANCEL).text, question, "New file asks");
        ui.ExpectEq(ui.Text(d, IDC_MGR_FILE), kept, "the file stays");
        ui.PostClick(d, IDC_MGR_CLOSE);
        AnsweredBox box = AnswerAndRead(ui, IDCANCEL);
        ui.ExpectEq(box.text, question, "Close asks");
        ui.ExpectEq(static_cast<long long>(box.type), MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON1, "Yes, No, Cancel");
        ui.Expect(::IsWindow(d) != FALSE, "Cancel keeps the manager open");
        // Yes tries again; failing again, the manager stays open with the scenarios still waiting.
        Fail(L"TestOptions.SetValue", E_ACCESSDENIED, 1);
        ui.PostClick(d, IDC_MGR_CLOSE);
        AnswerBox(ui, IDYES);
        // Yes triggers two boxes in turn: the question, then the warning of the failed retry.
        ui.ExpectEq(AnswerBox(ui, IDOK).text, kAssociationFailed, "failed again");
        ui.Expect(::IsWindow(d) != FALSE, "a failed write keeps the manager open");
        // Every write so far has failed, so the test's list is still empty.
        ui.ExpectEq(Setting(CurrentListKey()), L"", "nothing written yet");
        // Yes once the write works: written, and the manager closes.
        ui.PostClick(d, IDC_MGR_CLOSE);
        AnswerBox(ui, IDYES);
        ui.WaitGone(d);
    });
    EXPECT_EQ(S_OK, hr);
    EXPECT_EQ(Entry(kept, L"Pop"), Setting(CurrentListKey()));

    // No gives them up knowingly.
    NextFileDialog(dropped.c_str());
    // A second run of the same manager. Its untitled file is saved to the path queued above while
    // the write fails.
    hr = Run(manager, [&](drv::Ui& ui) {
        HWND d = WaitManager(ui);
        SaveNewScenarioWhileSettingsFail(ui, d, L"GivenUp", false);
        ui.PostClick(d, IDC_MGR_CLOSE);
        // No closes the manager at once, without another write attempt.
        ui.ExpectEq(AnswerBox(ui, IDNO).text, question, "Close asks");
        ui.WaitGone(d);
    });
    EXPECT_EQ(S_OK, hr);
    EXPECT_EQ((std::vector<std::wstring>{L"GivenUp"}), NamesIn(dropped)) << "the file itself was saved";
    EXPECT_EQ(Entry(kept, L"Pop"), Setting(CurrentListKey())) << "nothing of the given-up file";
}

#if MENDPANE_EDITION != 8
// A repository file is locked by the user while it is open. An Open of a file that another user
// has locked is refused, and the open file and its lock stay. Save As moves the lock to the new
// file and frees the old one.
TEST_F(ManagerFiles, RepositoryFilesAreLockedWhileOpenAndEveryLockIsGivenBack)
{
    const std::wstring mine = L"[PX];;mine.wkz";
    const std::wstring theirs = L"[PX];;theirs.wkz";
    const std::wstring saved = L"[PX];;saved";
    // The paths this test locks, with the extension that Save As adds to saved.
    lockedPaths_ = {mine, theirs, saved + L".wkz"};
    // Kept outside version control: repository files open writable (a checked-in file would open read-only).
    Answer(L"VersionControl.UnderControl", CComVariant(0L));
    ::CreateDirectoryW((folder_ / L"Repository").c_str(), nullptr);
    WriteFile(L"Repository\\mine.wkz", {{L"Mine", kPopup, L""}});
    WriteFile(L"Repository\\theirs.wkz", {{L"Theirs", kCrash, L""}});
    // Another user's lock, set before the manager runs.
    ASSERT_EQ(S_OK, script_->LockFileAs(CComBSTR(theirs.c_str()), CComBSTR(L"carol")));
    // Queued in order of use: mine for the first open, theirs for the refused Open and saved for
    // Save As.
    CComPtr<IRecoveryDlg> manager = NewManagerOn({mine, theirs, saved});
    ASSERT_TRUE(manager);
    HRESULT hr = Run(manager, [&](drv::Ui& ui) {
        HWND d = WaitManagerAndOpen(ui);
        ui.ExpectEq(ui.Text(d, IDC_MGR_FILE), L"[Lumbra] mine.wkz", "the repository file as shown");
        ui.ExpectEq(LockOwner(mine), L"tester", "locked while open");
        // Another user's lock refuses the open; the open file and its lock stay.
        if constexpr (edition::kIs11) {
            ui.PostClick(d, IDC_MGR_OPEN);
            drv::MessageBoxInfo box = AnswerBox(ui, IDOK);
            ui.ExpectEq(box.text, L"Failed to lock file:\r\nThe file is locked by carol.", "message 18");
        } else {
            ui.Click(d, IDC_MGR_OPEN);
        }
        ui.ExpectEq(ui.Text(d, IDC_MGR_FILE), L"[Lumbra] mine.wkz", "still the first file");
        ui.ExpectEq(LockOwner(mine), L"tester", "still locked");
        ui.ExpectEq(LockOwner(theirs), L"carol", "theirs untouched");
        // Save As moves the lock to the new file.
        ChooseMenuCommand(ui, d, IDC_MGR_SAVE, ID_MGR_SAVE_AS);
        ui.Settle();
        ui.ExpectEq(ui.Text(d, IDC_MGR_FILE), L"[Lumbra] saved.wkz", "saved as");
        ui.ExpectEq(LockOwner(saved + L".wkz"), L"tester", "the new file is locked");
        ui.ExpectEq(LockOwner(mine), L"", "the old one is free");
        ui.Click(d, IDC_MGR_CLOSE);
    });
    EXPECT_EQ(S_OK, hr);
    ASSERT_EQ(S_OK, script_->LockFileAs(CComBSTR(theirs.c_str()), nullptr));
}

// An untitled file's Save acts as a Save As. Save As onto a file locked by another user is refused
// before anything is written. A Save As whose save fails releases the new file's lock and keeps
// the old one. After the failures, Save still writes to the user's own file.
TEST_F(ManagerFiles, SaveAsOntoAFileAnotherUserLockedWritesNothingAndStaysOnItsFile)
{
    const std::wstring taken = L"[PX];;taken.wkz";
    const std::wstring mine = L"[PX];;mine.wkz";
    const std::wstring failing = L"[PX];;failing.wkz";
    lockedPaths_ = {mine, failing};
    Answer(L"VersionControl.UnderControl", CComVariant(0L));
    WriteFile(L"Repository\\taken.wkz", {{L"Theirs", kCrash, L"carol's own"}});
    ASSERT_EQ(S_OK, script_->LockFileAs(CComBSTR(taken.c_str()), CComBSTR(L"carol")));
    const std::wstring refusal = L"Failed to lock file:\r\nThe file is locked by carol.";
    // Queued in order of use: taken for the first Save, then mine, then failing, then taken again.
    CComPtr<IRecoveryDlg> manager = NewManagerOn({taken, mine, failing, taken});
    ASSERT_TRUE(manager);
    HRESULT hr = Run(manager, [&](drv::Ui& ui) {
        HWND d = WaitManager(ui);
        // An untitled file: Save is a Save As, refused before anything is written.
        WizardNewScenario(ui, d, L"First", false, false);
        ClearCalls();
        ui.PostClick(d, IDC_MGR_SAVE);
        ui.ExpectEq(AnswerBox(ui, IDOK).text, refusal, "the refused lock is told");
        ui.ExpectEq(static_cast<long long>(Calls(L"RecoveryRepository.Save").size()), 0, "nothing saved");
        ui.ExpectEq(ui.Text(d, IDC_MGR_FILE), L"<Untitled>", "still the untitled file");
        // Saved as a file of the user's own, which is locked.
        ChooseMenuCommand(ui, d, IDC_MGR_SAVE, ID_MGR_SAVE_AS);
        ui.Settle();
        ui.ExpectEq(ui.Text(d, IDC_MGR_FILE), L"[Lumbra] mine.wkz", "saved as the user's file");
        ui.ExpectEq(LockOwner(mine), L"tester", "locked");
        // A save as that fails gives the new file's lock back and keeps the old one.
        WizardNewScenario(ui, d, L"Second", false, false);
        // Only the next repository save fails, the one of the Save As to failing.
        Fail(L"RecoveryRepository.Save", STG_E_MEDIUMFULL, 1);
        ChooseMenuCommand(ui, d, IDC_MGR_SAVE, ID_MGR_SAVE_AS);
        ui.ExpectEq(AnswerBox(ui, IDOK).text, L"Failed to save recovery file.", "message 111");
        ui.ExpectEq(LockOwner(failing), L"", "the failed file's lock is given back");
        ui.ExpectEq(LockOwner(mine), L"tester", "the open file keeps its lock");
        // Saved as the other user's file: refused, the manager stays on its own file and its lock.
        ClearCalls();
        ChooseMenuCommand(ui, d, IDC_MGR_SAVE, ID_MGR_SAVE_AS);
        ui.ExpectEq(AnswerBox(ui, IDOK).text, refusal, "refused again");
        ui.ExpectEq(static_cast<long long>(Calls(L"RecoveryRepository.Save").size()), 0, "nothing saved");
        ui.ExpectEq(ui.Text(d, IDC_MGR_FILE), L"[Lumbra] mine.wkz", "still the user's file");
        ui.ExpectEq(LockOwner(mine), L"tester", "still locked");
        // The next save goes to the user's file.
        ui.Click(d, IDC_MGR_SAVE);
        ui.Click(d, IDC_MGR_CLOSE);
    });
    EXPECT_EQ(S_OK, hr);
    // The other user's file was never written, whatever the refused saves did.
    EXPECT_EQ((std::vector<std::wstring>{L"Theirs"}), NamesIn(folder_ / L"Repository\\taken.wkz"));
    EXPECT_EQ((std::vector<std::wstring>{L"First", L"Second"}), NamesIn(folder_ / L"Repository\\mine.wkz"));
    EXPECT_EQ(L"carol", LockOwner(taken));
    ASSERT_EQ(S_OK, script_->LockFileAs(CComBSTR(taken.c_str()), nullptr));
}

// A repository file that cannot be read is locked for the open, which then fails. The manager
// stays untitled, and the lock is given back.
TEST_F(ManagerFiles, AFailedOpenGivesItsNewLockBack)
{
    const std::wstring damaged = L"[PX];;damaged.wkz";
    lockedPaths_ = {damaged};
    Answer(L"VersionControl.UnderControl", CComVariant(0L));
    TestFolder::WriteFile(folder_ / L"Repository\\damaged.wkz", "not a scenario file");
    CComPtr<IRecoveryDlg> manager = NewManagerOn({damaged});
    ASSERT_TRUE(manager);
    HRESULT hr = Run(manager, [&](drv::Ui& ui) {
        HWND d = WaitManagerAndOpen(ui);
        ui.ExpectEq(ui.Text(d, IDC_MGR_FILE), L"<Untitled>", "nothing opened");
        ui.ExpectEq(LockOwner(damaged), L"", "no lock left");
        ui.Click(d, IDC_MGR_CLOSE);
    });
    EXPECT_EQ(S_OK, hr);
    // Exactly one lock call shows that the lock was taken and then released, not skipped.
    EXPECT_EQ(1u, Calls(L"PluginManager.LockFile").size());
}
#endif

} // namespace
