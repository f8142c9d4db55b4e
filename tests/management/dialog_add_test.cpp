// The Add Recovery Scenario dialog through COM, as the host and the settings page use it: browsing to a file
// and confirming some of its scenarios, what the object hands back and in which shape, cancelling, locate
// mode, the recent-file combo, and files that cannot be opened.
#include <windows.h>
#include <commctrl.h>

#include "dialog_support.h"

namespace {

using namespace mgrtest;

// Five scenarios over the three trigger kinds, two of them with descriptions, in an order that is
// not sorted by name. This lets each test that writes them to a file also see the dialog sort its
// rows.
const std::vector<StoredScenario> kFive = {
    {L"Printer jam", kPopup, L"Closes the printer message."},
    {L"Crashed", kCrash, L""},
    {L"Any error", kTestRunError, L"Any run error."},
    {L"Busy", kPopup, L""},
    {L"Disk full", kTestRunError, L""},
};
// The list sorts by name.
const std::vector<std::wstring> kFiveSorted = {L"Any error", L"Busy", L"Crashed", L"Disk full", L"Printer jam"};

// Reads the names from a variant shaped as get_ScenariosNames and get_AllScenariosNames hand them
// back: a one-dimensional BSTR safe array whose lower bound is 0. Any other variant type, or a
// null array, gives an empty vector, so a wrong shape shows up as a mismatch in the caller's
// comparison.
std::vector<std::wstring> NamesOf(const VARIANT& value)
{
    std::vector<std::wstring> names;
    if (value.vt != (VT_ARRAY | VT_BSTR) || !value.parray) return names;
    EXPECT_EQ(1u, ::SafeArrayGetDim(value.parray));
    // Both bounds start at -1, so a bound query that fails leaves a lower bound other than 0 and
    // trips the check below.
    LONG lower = -1, upper = -1;
    ::SafeArrayGetLBound(value.parray, 1, &lower);
    ::SafeArrayGetUBound(value.parray, 1, &upper);
    EXPECT_EQ(0, lower);
    // The upper bound is inclusive. An empty array has upper one below lower, so the loop does not
    // run.
    for (LONG i = lower; i <= upper; ++i) {
        // SafeArrayGetElement hands back its own copy of each BSTR element, and CComBSTR frees it
        // at the end of each pass.
        CComBSTR name;
        ::SafeArrayGetElement(value.parray, &i, &name);
        // A null element becomes an empty string, so it still takes its place and the order of
        // names is kept.
        names.emplace_back(name.m_str ? name.m_str : L"");
    }
    return names;
}

// Changes only the selected state of one row, through LVM_SETITEMSTATE sent straight to the list
// view. The state mask keeps every other state bit, and every other row's state, as it was. The
// dialog follows the change like a user's click, as the OK checks in the tests show.
void SetRowSelected(drv::Ui& ui, HWND dialog, int row, bool selected)
{
    // Zero-initialised, so that only the state mask and the state reach the list view.
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED;
    item.state = selected ? LVIS_SELECTED : 0;
    ui.Send(ui.Item(dialog, IDC_ADD_LIST), LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

// Every test starts with the recent-file value emptied, so the combo is empty unless a test writes
// its own list first.
class AddDialog : public ManagementTest {
protected:
    // Creates the recent key under the current user if it is missing and writes the value as
    // REG_SZ. The size counts the terminating null. Only the key's creation is asserted.
    void SetRecentFiles(const std::wstring& value)
    {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExW(HKEY_CURRENT_USER, RecentKey().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                                    nullptr, &key, nullptr));
        ::RegSetValueExW(key, L"RecoverySettingsMRU", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                         static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
        ::RegCloseKey(key);
    }
    void SetUp() override
    {
        ManagementTest::SetUp();
        SetRecentFiles(L""); // the host keeps the key; the combo only fills it
    }
};

// Built without a rack, the dialog's run returns E_FAIL and no window with the dialog's caption
// appears. Settle gives such a window time to show before the lookup.
TEST_F(AddDialog, WithoutARackNothingIsShown)
{
    CComPtr<IRecoveryAddDlg> dialog = NewAddDialog(false);
    ASSERT_TRUE(dialog);
    bool shown = false;
    HRESULT hr = Run(dialog, [&](drv::Ui& ui) {
        ui.Settle();
        shown = ::FindWindowW(nullptr, L"Add Recovery Scenario") != nullptr;
    });
    EXPECT_EQ(E_FAIL, hr);
    EXPECT_FALSE(shown);
}

TEST_F(AddDialog, BrowsingAndConfirmingTwoOfFiveHandsBackTheFileAndTheNames)
{
    const std::wstring path = WriteFile(L"five.wkz", kFive);
    CComPtr<IRecoveryAddDlg> dialog = NewAddDialog();
    ASSERT_TRUE(dialog);
    // Queues the path that the next file dialog returns, so the Browse click below picks this file
    // without input.
    NextFileDialog(path.c_str());
    HRESULT hr = Run(dialog, [&](drv::Ui& ui) {
        HWND d = ui.WaitDialog(IDD_ADD_SCENARIO);
        ui.Settle();
        ui.ExpectEq(ui.WindowText(d), L"Add Recovery Scenario", "title");
        ui.Expect(!ui.Enabled(d, IDOK), "OK disabled before a file is chosen");
        ui.ExpectEq(static_cast<long long>(ui.ListRows(d, IDC_ADD_LIST).size()), 0, "no rows yet");
        ui.Click(d, IDC_ADD_BROWSE);
        std::vector<std::wstring> rows = RowNames(ui, d, IDC_ADD_LIST);
        ui.Expect(rows == kFiveSorted, "the file's five scenarios, sorted");
        // Each row carries the icon of its trigger kind.
        ui.ExpectEq(RowImage(ui, d, IDC_ADD_LIST, 0), 3, "test run error icon");
        // Rows follow the sorted order: row 1 is Busy, a pop-up scenario, and row 2 is Crashed, a
        // crash scenario.
        ui.ExpectEq(RowImage(ui, d, IDC_ADD_LIST, 1), 2, "pop-up icon");
        ui.ExpectEq(RowImage(ui, d, IDC_ADD_LIST, 2), 0, "crash icon");
        ui.ExpectEq(SelectedRow(ui, d, IDC_ADD_LIST), 0, "the first row is selected");
        ui.Expect(ui.Enabled(d, IDOK), "OK enabled with a selection");
        ui.ExpectEq(ui.Text(d, IDC_ADD_RECENT), path, "the browsed file heads the recent files");

        // Clearing row 0, the only row selected after browsing, leaves no selection.
        SetRowSelected(ui, d, 0, false);
        ui.Expect(!ui.Enabled(d, IDOK), "OK disabled without a selection");
        // Row 3 is Disk full and row 1 is Busy, selected in that order.
        SetRowSelected(ui, d, 3, true);
        SetRowSelected(ui, d, 1, true);
        ui.Expect(ui.Enabled(d, IDOK), "OK enabled again");
        ui.Click(d, IDOK);
    });
    ASSERT_EQ(S_OK, hr);

    CComVariant selected, all;
    ASSERT_EQ(S_OK, dialog->get_ScenariosNames(&selected));
    // The names come back in list order, Busy before Disk full, and not in the order the rows were
    // selected.
    EXPECT_EQ((std::vector<std::wstring>{L"Busy", L"Disk full"}), NamesOf(selected));
    CComBSTR file;
    ASSERT_EQ(S_OK, dialog->get_FilePath(&file));
    EXPECT_STREQ(path.c_str(), file.m_str);
    // The two getters answer a null out pointer differently: E_POINTER for the names, E_INVALIDARG
    // for the path.
    EXPECT_EQ(E_POINTER, dialog->get_ScenariosNames(nullptr));
    EXPECT_EQ(E_INVALIDARG, dialog->get_FilePath(nullptr));
#if MENDPANE_EDITION != 8
    // On editions other than 8 the object also answers for IRecoveryAddDlg2. Its AllScenariosNames
    // gives every row of the file, sorted, whatever was selected. On edition 8 the query fails.
    CComQIPtr<IRecoveryAddDlg2> extended(dialog.p);
    ASSERT_TRUE(extended);
    ASSERT_EQ(S_OK, extended->get_AllScenariosNames(&all));
    EXPECT_EQ(kFiveSorted, NamesOf(all));
#else
    CComQIPtr<IRecoveryAddDlg2> extended(dialog.p);
    EXPECT_FALSE(extended);
#endif

    // A later cancelled run keeps what the confirmed one handed over.
    hr = Run(dialog, [&](drv::Ui& ui) {
        HWND d = ui.WaitDialog(IDD_ADD_SCENARIO);
        ui.Click(d, IDCANCEL);
    });
    // A cancelled run returns S_FALSE rather than an error.
    EXPECT_EQ(S_FALSE, hr);
    CComVariant again;
    ASSERT_EQ(S_OK, dialog->get_ScenariosNames(&again));
    EXPECT_EQ((std::vector<std::wstring>{L"Busy", L"Disk full"}), NamesOf(again));
}

// Cancelling after a file was browsed hands over nothing. The names getter fails with E_FAIL, and
// the path getter succeeds but gives a null string.
TEST_F(AddDialog, CancelHandsOverNothing)
{
    const std::wstring path = WriteFile(L"cancel.wkz", kFive);
    CComPtr<IRecoveryAddDlg> dialog = NewAddDialog();
    ASSERT_TRUE(dialog);
    NextFileDialog(path.c_str());
    HRESULT hr = Run(dialog, [&](drv::Ui& ui) {
        HWND d = ui.WaitDialog(IDD_ADD_SCENARIO);
        ui.Click(d, IDC_ADD_BROWSE);
        ui.Click(d, IDCANCEL);
    });
    EXPECT_EQ(S_FALSE, hr);
    CComVariant names;
    EXPECT_EQ(E_FAIL, dialog->get_ScenariosNames(&names));
    CComBSTR file;
    EXPECT_EQ(S_OK, dialog->get_FilePath(&file));
    EXPECT_EQ(nullptr, file.m_str);
}

#if MENDPANE_EDITION != 8
// With locate mode set to 1, the title changes, OK keeps its text and the list allows one row at a
// time. A double click on a row confirms the dialog without OK and hands back only that row.
TEST_F(AddDialog, LocateModePicksOneScenarioAndADoubleClickConfirms)
{
    const std::wstring path = WriteFile(L"locate.wkz", kFive);
    CComPtr<IRecoveryAddDlg> dialog = NewAddDialog();
    CComQIPtr<IRecoveryAddDlg2> extended(dialog.p);
    ASSERT_TRUE(extended);
    EXPECT_EQ(S_OK, extended->put_LocateMode(1));
    NextFileDialog(path.c_str());
    HRESULT hr = Run(dialog, [&](drv::Ui& ui) {
        HWND d = ui.WaitDialog(IDD_ADD_SCENARIO);
        ui.Settle();
        ui.ExpectEq(ui.WindowText(d), L"Locate Recovery Scenario", "locate title");
        ui.ExpectEq(ui.Text(d, IDOK), L"OK", "OK text");
        ui.Click(d, IDC_ADD_BROWSE);
        HWND list = ui.Item(d, IDC_ADD_LIST);
        ui.Expect((::GetWindowLongW(list, GWL_STYLE) & LVS_SINGLESEL) != 0, "one row at a time");
        SetRowSelected(ui, d, 2, true);
        // Browsing had selected row 0. Because the list is single-selection, selecting row 2
        // replaces that selection and the count stays 1.
        ui.ExpectEq(static_cast<long long>(ui.Send(list, LVM_GETSELECTEDCOUNT)), 1, "only the new row is selected");
        RECT row{};
        // LVIR_LABEL in the left field asks LVM_GETITEMRECT for the label's rectangle. A point 4
        // pixels inside its left edge, at mid-height, lies on row 2's text.
        row.left = LVIR_LABEL;
        ui.Send(list, LVM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&row));
        // A press and release are sent first, so that the posted double click follows a click on
        // the same row.
        ui.Send(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(row.left + 4, (row.top + row.bottom) / 2));
        ui.Send(list, WM_LBUTTONUP, 0, MAKELPARAM(row.left + 4, (row.top + row.bottom) / 2));
        ::PostMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(row.left + 4, (row.top + row.bottom) / 2));
        // The double click closes the dialog, so the test waits until the window is gone rather
        // than pressing anything.
        ui.WaitGone(d);
    });
    ASSERT_EQ(S_OK, hr);
    CComVariant selected;
    ASSERT_EQ(S_OK, dialog->get_ScenariosNames(&selected));
    // Row 2 in the sorted list is Crashed.
    EXPECT_EQ((std::vector<std::wstring>{L"Crashed"}), NamesOf(selected));
}
#endif

TEST_F(AddDialog, RecentFilesOpenFromTheComboAndAMissingOneIsReportedAndDropped)
{
    const std::wstring first = WriteFile(L"first.wkz", {{L"One", kPopup, L""}});
    const std::wstring second = WriteFile(L"second.wkz", {{L"Two", kCrash, L""}, {L"Three", kTestRunError, L""}});
    const std::wstring missing = folder_ / L"gone.wkz";
    // The order of the stored value gives the combo indexes 0 for first, 1 for the missing file
    // and 2 for second.
    SetRecentFiles(first + L";" + missing + L";" + second);
    CComPtr<IRecoveryAddDlg> dialog = NewAddDialog();
    ASSERT_TRUE(dialog);
    HRESULT hr = Run(dialog, [&](drv::Ui& ui) {
        HWND d = ui.WaitDialog(IDD_ADD_SCENARIO);
        ui.Settle();
        ui.ExpectEq(ui.Text(d, IDC_ADD_RECENT), first, "the most recent file is shown");
        ui.ExpectEq(static_cast<long long>(ui.ListRows(d, IDC_ADD_LIST).size()), 0, "and nothing listed yet");
        ui.SelectCombo(d, IDC_ADD_RECENT, 2);
        // Choosing index 2 opens second.wkz. Its rows are sorted, so Three comes before Two.
        ui.Expect(RowNames(ui, d, IDC_ADD_LIST) == std::vector<std::wstring>{L"Three", L"Two"}, "the second file");
        ui.Expect(ui.Enabled(d, IDOK), "OK enabled");

        // The missing file: message 66 names it, the list empties, OK goes off and the entry leaves the combo.
        HWND combo = ui.Item(d, IDC_ADD_RECENT);
        // CB_SETCURSEL sends no notification, so the choice is completed by posting CBN_SELENDOK
        // as the combo would. It is posted because the dialog's handler then shows a modal box,
        // which AnswerBox answers.
        ui.Send(combo, CB_SETCURSEL, 1);
        ::PostMessageW(d, WM_COMMAND, MAKEWPARAM(IDC_ADD_RECENT, CBN_SELENDOK), reinterpret_cast<LPARAM>(combo));
        drv::MessageBoxInfo box = AnswerBox(ui, IDOK);
        ui.ExpectEq(box.text, missing + L"\nFilename or path not found.", "message 66");
        ui.ExpectEq(box.caption, L"Vestrel Workbench", "caption");
        // The failed open clears the rows of the previously opened file rather than keeping them.
        ui.ExpectEq(static_cast<long long>(ui.ListRows(d, IDC_ADD_LIST).size()), 0, "no rows of another file");
        ui.Expect(!ui.Enabled(d, IDOK), "OK disabled");
        // The missing entry is removed, and the two remaining files keep their order.
        ui.Expect(ui.ComboItems(d, IDC_ADD_RECENT) == std::vector<std::wstring>{first, second}, "the entry is gone");
        ui.Click(d, IDCANCEL);
    });
    EXPECT_EQ(S_FALSE, hr);
}

// The two queued paths are used in order: the first Browse gets the good file and the second gets
// the damaged one.
TEST_F(AddDialog, ABrowsedFileThatCannotBeOpenedEmptiesTheListAndConfirmsNothing)
{
    const std::wstring good = WriteFile(L"good.wkz", kFive);
    const std::wstring damaged = folder_ / L"damaged.wkz";
    TestFolder::WriteFile(damaged, "not a scenario file");
    CComPtr<IRecoveryAddDlg> dialog = NewAddDialog();
    ASSERT_TRUE(dialog);
    NextFileDialog(good.c_str());
    NextFileDialog(damaged.c_str());
    HRESULT hr = Run(dialog, [&](drv::Ui& ui) {
        HWND d = ui.WaitDialog(IDD_ADD_SCENARIO);
        ui.Click(d, IDC_ADD_BROWSE);
        ui.ExpectEq(static_cast<long long>(ui.ListRows(d, IDC_ADD_LIST).size()), 5, "the good file's rows");
        // Posted, because the failed open shows a message box that must be answered by the next
        // line.
        ui.PostClick(d, IDC_ADD_BROWSE);
        drv::MessageBoxInfo box = AnswerBox(ui, IDOK);
        ui.ExpectEq(box.text, damaged + L"\nFilename or path not found.", "message 66");
        ui.ExpectEq(static_cast<long long>(ui.ListRows(d, IDC_ADD_LIST).size()), 0, "the good file's rows are gone");
        ui.Expect(!ui.Enabled(d, IDOK), "OK disabled");
        // Enter on the dialog confirms nothing.
        ::PostMessageW(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        // OK is posted straight to the dialog while disabled, as Enter would send it. Nothing is
        // selected, so the dialog stays open.
        ui.Settle();
        ui.Expect(::IsWindowVisible(d) != FALSE, "still open");
        ui.Click(d, IDCANCEL);
    });
    EXPECT_EQ(S_FALSE, hr);
    CComVariant names;
    // Nothing was confirmed in this run, so the names getter fails.
    EXPECT_EQ(E_FAIL, dialog->get_ScenariosNames(&names));
}

} // namespace
