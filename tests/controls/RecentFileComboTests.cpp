// The recent-file combo box in a dialog: the list it loads from its registry value, what adding does to the
// order and the oldest entry, the parent's say on a picked entry, and the value written when the dialog
// closes, entries holding ";" (repository paths) included.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "ControlTestIds.h"
#include "ControlTestSupport.h"
#include "controls/PellMRUComboBox.h"
#include "support/DialogDriver.h"

namespace {

using Entries = std::vector<std::wstring>;
// Name of the registry value under the per-test subkey; every dialog in these tests loads this
// value and saves back to it.
constexpr wchar_t kValue[] = L"RecoverySettingsMRU";
// Most entries the combo keeps: a stored list of five loads as four, and a fifth add drops the
// last entry.
constexpr UINT kMaximum = 4;

// The dialog's own code adds the text lParam points to, or inserts it at index wParam.
constexpr UINT WM_TEST_ADD = WM_APP + 1;
// The dialog handles both messages itself, so AddString and InsertString run inside the dialog's
// own message handling, and the driver gets their return value back as the message result.
constexpr UINT WM_TEST_INSERT = WM_APP + 2;

// Hosts one recent-file combo bound to IDC_RECENT. subKey is the registry key the combo loads from
// at init. answer is what the dialog gives back when the combo asks it to validate a picked entry:
// the parent test shows that 1 keeps the entry and 0 removes it.
class RecentFilesDialog : public CDialog {
public:
    RecentFilesDialog(std::wstring subKey, LRESULT answer) : CDialog(IDD_RECENT_FILES), subKey_(std::move(subKey)), answer_(answer) {}

    PellMRUComboBox recent;
    // Result of LoadFromRegistry: false when the key is missing, true when the key exists, even if
    // the value is not text.
    bool loaded = false;
    // The script checks these while the dialog is still open; validatedText holds the entry text
    // seen at the last validation.
    std::atomic<int> validations{0};
    std::wstring validatedText;
    std::atomic<int> parentSelections{0};

protected:
    void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, IDC_RECENT, recent); }

    BOOL OnInitDialog() override
    {
        BOOL result = CDialog::OnInitDialog();
        // kMaximum caps how many stored entries are read; the base result is returned unchanged.
        loaded = recent.LoadFromRegistry(HKEY_CURRENT_USER, subKey_.c_str(), kValue, kMaximum);
        return result;
    }

    LRESULT OnValidate()
    {
        ++validations;
        CString text;
        // The picked entry is already the current selection when the validation notification
        // arrives, so its text is read from there; picking index 1 gives "b".
        recent.GetLBText(recent.GetCurSel(), text);
        validatedText = text.str();
        return answer_;
    }
    void OnParentSelection() { ++parentSelections; }

    // lParam is the caller's string and is used only while the message is handled. The result is
    // the index where the entry landed, or -1 when it is refused.
    LRESULT OnAdd(WPARAM, LPARAM lParam) { return recent.AddString(reinterpret_cast<const wchar_t*>(lParam)); }
    LRESULT OnInsert(WPARAM wParam, LPARAM lParam)
    {
        return recent.InsertString(static_cast<int>(wParam), reinterpret_cast<const wchar_t*>(lParam));
    }

    DECLARE_MESSAGE_MAP()

private:
    std::wstring subKey_;
    LRESULT answer_;
};

BEGIN_MESSAGE_MAP(RecentFilesDialog, CDialog)
    ON_CONTROL_RESULT(MRUCN_VALIDATE, IDC_RECENT, OnValidate)
    ON_CBN_SELENDOK(IDC_RECENT, OnParentSelection)
    ON_MESSAGE(WM_TEST_ADD, OnAdd)
    ON_MESSAGE(WM_TEST_INSERT, OnInsert)
END_MESSAGE_MAP()

LRESULT Add(drv::Ui& ui, HWND dialog, const std::wstring& text)
{
    return ui.Send(dialog, WM_TEST_ADD, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

LRESULT Insert(drv::Ui& ui, HWND dialog, int index, const std::wstring& text)
{
    return ui.Send(dialog, WM_TEST_INSERT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.c_str()));
}

// Counts are compared first, then entries only up to the shorter list, so a length mismatch still
// reports which leading entries differ without indexing past either vector.
void ExpectItems(drv::Ui& ui, HWND dialog, const Entries& expected, const std::string& what)
{
    Entries items = ui.ComboItems(dialog, IDC_RECENT);
    ui.ExpectEq(static_cast<long long>(items.size()), static_cast<long long>(expected.size()), what + ": entries");
    for (size_t i = 0; i < items.size() && i < expected.size(); ++i)
        ui.ExpectEq(items[i], expected[i], what + ": entry " + std::to_string(i));
}

TEST(RecentFileCombo, LoadsTheStoredList)
{
    struct Case {
        std::wstring stored;
        Entries expected;
    };
    // Empty pieces before, between and after ";" are dropped. A list of five keeps only the first
    // kMaximum. An empty value loads nothing. A quoted entry keeps its inner ";;" and loses its
    // surrounding quotes.
    const Case cases[] = {
        {L"a;;b;c", {L"a", L"b", L"c"}},
        {L";C:\\one.wkz;", {L"C:\\one.wkz"}},
        {L"a;b;c;d;e", {L"a", L"b", L"c", L"d"}},
        {L"", {}},
        {L"\"[PX];;Tests\\one.wkz\";C:\\two.wkz", {L"[PX];;Tests\\one.wkz", L"C:\\two.wkz"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ctltest::Narrow(c.stored));
        ctltest::TestKey key;
        key.SetString(kValue, c.stored);
        RecentFilesDialog dialog(key.Path(), 1);
        drv::Drive([&] { return dialog.DoModal(); },
                   [&](drv::Ui& ui) {
                       HWND d = ui.WaitDialog(IDD_RECENT_FILES);
                       ExpectItems(ui, d, c.expected, "loaded");
                       // Cancel closes without picking or adding, so only the load is checked
                       // here.
                       ui.Click(d, IDCANCEL);
                   });
        // loaded is true for the empty value too, because the key itself exists.
        EXPECT_TRUE(dialog.loaded);
        EXPECT_TRUE(dialog.recent.IsLoaded());
    }
}

TEST(RecentFileCombo, AddingMovesAnEntryToTheTopAndDropsTheOldest)
{
    struct Step {
        std::wstring add;
        LRESULT result;
        Entries expected;
    };
    // Starting list a, b, c. Each add returns index 0. An existing entry is moved rather than
    // duplicated, and once four entries are held the last one is dropped: after d the list is
    // full, so e pushes out c.
    const Step steps[] = {
        {L"d", 0, {L"d", L"a", L"b", L"c"}},
        {L"e", 0, {L"e", L"d", L"a", L"b"}}, // a fifth entry drops the oldest
        {L"a", 0, {L"a", L"e", L"d", L"b"}}, // a third entry moves up
        {L"a", 0, {L"a", L"e", L"d", L"b"}}, // the first entry stays where it is
        {L"A", 0, {L"a", L"e", L"d", L"b"}}, // letter case does not make another entry
        // A path that begins another one is an entry of its own, first or not.
        {L"C:\\lib.vbsx", 0, {L"C:\\lib.vbsx", L"a", L"e", L"d"}},
        {L"C:\\lib.vbs", 0, {L"C:\\lib.vbs", L"C:\\lib.vbsx", L"a", L"e"}},
        {L"C:\\lib.vb", 0, {L"C:\\lib.vb", L"C:\\lib.vbs", L"C:\\lib.vbsx", L"a"}},
    };
    ctltest::TestKey key;
    key.SetString(kValue, L"a;;b;c");
    RecentFilesDialog dialog(key.Path(), 1);
    drv::Drive([&] { return dialog.DoModal(); },
               [&](drv::Ui& ui) {
                   HWND d = ui.WaitDialog(IDD_RECENT_FILES);
                   for (const Step& step : steps) {
                       const std::string what = "adding " + ctltest::Narrow(step.add);
                       ui.ExpectEq(Add(ui, d, step.add), step.result, what);
                       ExpectItems(ui, d, step.expected, what);
                   }
                   ui.ExpectEq(ui.ComboSelection(d, IDC_RECENT), 0, "the added entry is selected");
                   // OK triggers the write, so the stored value below holds the final four
                   // entries, top to bottom, joined by ";".
                   ui.Click(d, IDOK);
               });
    std::wstring stored;
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), key.Read(kValue, stored));
    EXPECT_EQ(L"C:\\lib.vb;C:\\lib.vbs;C:\\lib.vbsx;a", stored) << "written when the dialog closed";
}

TEST(RecentFileCombo, InsertingPlacesTheEntryWithinTheMaximum)
{
    struct Step {
        int index;
        std::wstring text;
        LRESULT result;
        Entries expected;
    };
    // Starting list a, b, c. Inserting x at 1 gives a, x, b, c; inserting x at 1 again changes
    // nothing and returns 1. Inserting c at 0 moves the existing c instead of copying it. Index 4,
    // which equals kMaximum, and index -1 are both refused with -1. With the list full, inserting
    // y at 3 drops b first, so y takes the last slot.
    const Step steps[] = {
        {1, L"x", 1, {L"a", L"x", L"b", L"c"}},
        {1, L"x", 1, {L"a", L"x", L"b", L"c"}},
        {0, L"c", 0, {L"c", L"a", L"x", L"b"}},
        {4, L"y", -1, {L"c", L"a", L"x", L"b"}}, // at the maximum
        {-1, L"y", -1, {L"c", L"a", L"x", L"b"}},
        {3, L"y", 3, {L"c", L"a", L"x", L"y"}}, // full: the last entry goes first
    };
    ctltest::TestKey key;
    key.SetString(kValue, L"a;b;c");
    RecentFilesDialog dialog(key.Path(), 1);
    drv::Drive([&] { return dialog.DoModal(); },
               [&](drv::Ui& ui) {
                   HWND d = ui.WaitDialog(IDD_RECENT_FILES);
                   for (const Step& step : steps) {
                       const std::string what = "inserting " + ctltest::Narrow(step.text) + " at " + std::to_string(step.index);
                       ui.ExpectEq(Insert(ui, d, step.index, step.text), step.result, what);
                       ExpectItems(ui, d, step.expected, what);
                   }
                   // Cancel, so the stored value is not checked in this test.
                   ui.Click(d, IDCANCEL);
               });
}

TEST(RecentFileCombo, ParentDecidesWhetherAPickedEntryStays)
{
    struct Case {
        LRESULT answer;
        Entries after;
        std::wstring stored;
        int parentSelections; // the parent's own handler runs unless entries were removed and some are left
    };
    // With answer 1, "b" stays and the parent's CBN_SELENDOK handler runs once. With answer 0, "b"
    // is removed, the parent handler does not run, and OK saves the shorter list "a;c".
    const Case cases[] = {
        {1, {L"a", L"b", L"c"}, L"a;b;c", 1},
        {0, {L"a", L"c"}, L"a;c", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        ctltest::TestKey key;
        key.SetString(kValue, L"a;b;c");
        RecentFilesDialog dialog(key.Path(), c.answer);
        drv::Drive([&] { return dialog.DoModal(); },
                   [&](drv::Ui& ui) {
                       HWND d = ui.WaitDialog(IDD_RECENT_FILES);
                       // Selecting index 1 ("b") is what makes the combo send MRUCN_VALIDATE to
                       // the dialog; exactly one validation is expected per pick.
                       ui.SelectCombo(d, IDC_RECENT, 1);
                       ui.ExpectEq(dialog.validations.load(), 1, "the parent was asked");
                       ui.ExpectEq(dialog.validatedText, L"b", "about the picked entry");
                       ExpectItems(ui, d, c.after, "after the pick");
                       ui.ExpectEq(dialog.parentSelections.load(), c.parentSelections, "parent's own selection handler");
                       ui.Click(d, IDOK);
                   });
        std::wstring stored;
        key.Read(kValue, stored);
        EXPECT_EQ(c.stored, stored);
    }
}

TEST(RecentFileCombo, RepositoryPathsSurviveSavingAndLoading)
{
    // The first entry holds ";;" and the third holds both quotes and ";", so saving must quote and
    // escape them for the reload to split them back whole.
    const Entries entries = {L"[PX];;Tests\\Flight;;Recovery.wkz", L"C:\\Tests\\two.wkz", L"\"quoted\";x"};
    ctltest::TestKey key;
    // The key must exist for the load to succeed; without it the combo saves nothing, as the
    // missing-key test shows.
    key.Create();
    {
        RecentFilesDialog dialog(key.Path(), 1);
        drv::Drive([&] { return dialog.DoModal(); },
                   [&](drv::Ui& ui) {
                       HWND d = ui.WaitDialog(IDD_RECENT_FILES);
                       // Entries are added in reverse because each add goes to the top, which
                       // leaves the list in the order of entries.
                       for (auto it = entries.rbegin(); it != entries.rend(); ++it) Add(ui, d, *it);
                       ExpectItems(ui, d, entries, "added");
                       ui.Click(d, IDOK);
                   });
        ASSERT_TRUE(dialog.loaded);
    }
    // A new dialog over the same key reloads what the first dialog saved when it closed with OK.
    RecentFilesDialog reopened(key.Path(), 1);
    drv::Drive([&] { return reopened.DoModal(); },
               [&](drv::Ui& ui) {
                   HWND d = ui.WaitDialog(IDD_RECENT_FILES);
                   ExpectItems(ui, d, entries, "reloaded");
                   ui.Click(d, IDCANCEL);
               });
}

TEST(RecentFileCombo, MissingKeyLeavesAPlainComboThatSavesNothing)
{
    ctltest::TestKey key; // never created
    RecentFilesDialog dialog(key.Path(), 1);
    drv::Drive([&] { return dialog.DoModal(); },
               [&](drv::Ui& ui) {
                   HWND d = ui.WaitDialog(IDD_RECENT_FILES);
                   // A plain combo box appends, and keeps repeats.
                   Add(ui, d, L"a");
                   Add(ui, d, L"b");
                   Add(ui, d, L"a");
                   ExpectItems(ui, d, {L"a", L"b", L"a"}, "plain adds");
                   // Even with OK, nothing is written: after the failed load the combo saves
                   // nothing and does not create the key.
                   ui.Click(d, IDOK);
               });
    EXPECT_FALSE(dialog.loaded);
    EXPECT_FALSE(dialog.recent.IsLoaded());
    EXPECT_FALSE(key.Exists()) << "nothing is created";
}

TEST(RecentFileCombo, ValueThatIsNotTextIsIgnoredAndReplaced)
{
    ctltest::TestKey key;
    key.SetDword(kValue, 0x003B0061); // the bytes of "a;" read as text would give an entry "a"
    RecentFilesDialog dialog(key.Path(), 1);
    drv::Drive([&] { return dialog.DoModal(); },
               [&](drv::Ui& ui) {
                   HWND d = ui.WaitDialog(IDD_RECENT_FILES);
                   // The DWORD value is not read as a list, so the combo starts empty.
                   ExpectItems(ui, d, {}, "loaded");
                   Add(ui, d, L"C:\\new.wkz");
                   ui.Click(d, IDOK);
               });
    // The key exists, so the load counts as done, and OK replaces the DWORD with a REG_SZ list.
    EXPECT_TRUE(dialog.loaded);
    std::wstring stored;
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), key.Read(kValue, stored));
    EXPECT_EQ(L"C:\\new.wkz", stored);
}

TEST(RecentFileCombo, StoredFormKeepsEntriesWhole)
{
    struct Case {
        Entries entries;
        std::wstring stored;
    };
    // Joining skips empty entries. An entry holding ";" or a quote is wrapped in quotes with its
    // inner quotes doubled, so "q" (quotes included) is stored as three quotes, q, three quotes.
    // An empty list joins to an empty string.
    const Case cases[] = {
        {{L"a", L"b"}, L"a;b"},
        {{L"a", L"", L"b"}, L"a;b"},
        {{L"[PX];;x.wkz", L"b"}, L"\"[PX];;x.wkz\";b"},
        {{L"\"q\"", L"b"}, L"\"\"\"q\"\"\";b"},
        {{}, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ctltest::Narrow(c.stored));
        std::vector<CString> entries(c.entries.begin(), c.entries.end());
        EXPECT_EQ(c.stored, PellMRUComboBox::JoinEntries(entries).str());
        Entries back;
        for (const CString& entry : PellMRUComboBox::SplitEntries(c.stored.c_str())) back.push_back(entry.str());
        // Splitting should give back the entries without the empty ones, which joining dropped.
        Entries nonEmpty;
        for (const auto& entry : c.entries)
            if (!entry.empty()) nonEmpty.push_back(entry);
        EXPECT_EQ(nonEmpty, back);
    }
    // Quotes that are not ours are read as the text stands.
    const std::vector<CString> loose = PellMRUComboBox::SplitEntries(L"\"open;b\"x;c");
    ASSERT_EQ(3u, loose.size());
    EXPECT_EQ(L"\"open", loose[0].str());
    EXPECT_EQ(L"b\"x", loose[1].str());
    EXPECT_EQ(L"c", loose[2].str());
}

} // namespace
