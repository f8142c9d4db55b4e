// The Recovery tab in a sheet that deactivates the page whose tab is left (its window goes) and activates the
// same page object again when the tab comes back. What the tester changed and has not applied comes back with
// the tab and is exactly what OK or Apply writes, also while another tab is shown; Cancel writes nothing; a
// page without such changes starts from the stored list each time, each entry once.
#include "settings_support.h"

#include <algorithm>

#include "com/ComBSTR.h"

namespace settingstest {
namespace {

constexpr int kApplyNow = standin::TestSettingsSheet::kApplyNow;

// A row as the page shows it and as it is written.
struct Row {
    const wchar_t* name;
    bool missing; // the entry names the scenario file that does not exist
    bool checked;
};

class TabChangeTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        deactivateOnTabChange_ = true;
    }

    // A rest of the stored list that reads as no entry; it is written back after the entries.
    static std::wstring Tail() { return L"C:\\tail.wkz"; }
    // The test's three scenarios (the first on every step, so the page shows "On every step") and the rest.
    std::vector<Row> Stored() const { return {{kPopUp, false, true}, {kCrash, true, false}, {kError, false, true}}; }
    void PutStored()
    {
        Put(TestListKey(), CComVariant((Entry(file_, kPopUp, true, L"ffffffff") + Entry(missing_, kCrash, false, L"1") +
                                        Entry(file_, kError, true, L"1") + Tail())
                                           .c_str()));
        Put(L"Enabled", CComVariant(1L));
    }
    // The list string of these rows, every entry with the activation, and the rest that was not read.
    std::wstring Written(const std::vector<Row>& rows, const wchar_t* activation) const
    {
        std::wstring list;
        for (const auto& row : rows) list += Entry(row.missing ? missing_ : file_, row.name, row.checked, activation);
        return list + Tail();
    }
    std::wstring ListWrites() const { return L"TestOptions.SetValue(\"\", \"" + std::wstring(TestListKey()); }

    void ExpectRows(drv::Ui& ui, HWND page, const std::vector<Row>& expected, const std::string& when) const
    {
        const auto rows = Rows(ui, page);
        ui.ExpectEq(static_cast<long long>(rows.size()), static_cast<long long>(expected.size()), when + "rows, each once");
        for (size_t i = 0; i < std::min(rows.size(), expected.size()); ++i) {
            const std::string what = when + "row " + std::to_string(i);
            ui.ExpectEq(rows[i].empty() ? std::wstring() : rows[i][0], expected[i].name, what + " name");
            ui.ExpectEq(rows[i].size() < 2 ? std::wstring() : rows[i][1], expected[i].missing ? missing_ : file_,
                        what + " file");
            ui.ExpectEq(RowChecked(ui, page, static_cast<int>(i)), expected[i].checked, what + " check box");
        }
    }
};

// Leaves the Recovery tab (tab 0) for the other tab: the page's window goes.
void LeaveRecoveryTab(drv::Ui& ui, HWND sheet, HWND page)
{
    ClickTab(ui, sheet, 1);
    ui.WaitUntil([&] { return !::IsWindow(page); }, "the Recovery page's window gone");
}

// Back on the Recovery tab: the page's new window.
HWND BackToRecoveryTab(drv::Ui& ui, HWND sheet)
{
    ClickTab(ui, sheet, 0);
    return WaitRecoveryPage(ui, sheet);
}

// The description the page shows for the selected row when its tab comes back.
std::wstring Description(const Row& row)
{
#if MENDPANE_EDITION == 8
    // This edition shows a description only once a row is chosen on the page.
    (void)row;
    return L"";
#else
    if (row.missing) return L"";
    const std::wstring name = row.name;
    if (name == kPopUp) return L"Closes the error pop-up, then restarts";
    if (name == kError) return L"Object not found";
    if (name == kCrash) return L"Crash; restart Windows";
    return L"";
#endif
}

// The log before the sheet first applied page 0 (the whole log when it never did); the clean report of that
// Apply itself, which comes before the line of the call, is left out.
std::vector<std::wstring> BeforeFirstApply(const std::vector<std::wstring>& log)
{
    auto applied = std::find_if(log.begin(), log.end(), [](const std::wstring& line) { return line.rfind(L"page0.Apply=", 0) == 0; });
    const std::wstring ownReport = L"page0.OnStatusChange(" + std::to_wstring(kClean) + L")";
    if (applied != log.end() && applied != log.begin() && *(applied - 1) == ownReport) --applied;
    return std::vector<std::wstring>(log.begin(), applied);
}

TEST_F(TabChangeTest, UnappliedChangesComeBackAndAreWhatOkOrApplyWrites)
{
    const struct {
        const char* what;
        std::function<void(drv::Ui&, HWND page)> change;
        bool adds; // the change goes through the add dialog
        std::vector<Row> rows;
        int choice; // the activation combo's index
        long enabled;
        const wchar_t* activation;
        int selected;  // the selected row
        bool anchored; // the selected row is the anchor: a first click on its file cell starts its edit
        int button;    // what applies, pressed while the other tab is shown
    } cases[] = {
        {"a row unchecked, on every step kept", [](drv::Ui& ui, HWND page) { ClickCheckBox(ui, page, 2); }, false,
         {{kPopUp, false, true}, {kCrash, true, false}, {kError, false, false}}, 0, 1, L"ffffffff", 2, true, IDOK},
        {"a row moved up",
         [](drv::Ui& ui, HWND page) {
             ui.SelectListRow(page, kList, 2);
             ui.Click(page, kMoveUp);
         },
         false, {{kPopUp, false, true}, {kError, false, true}, {kCrash, true, false}}, 0, 1, L"ffffffff", 1, true, kApplyNow},
        {"a row removed",
         [](drv::Ui& ui, HWND page) {
             ui.SelectListRow(page, kList, 0);
             ui.Click(page, kRemove);
         },
         false, {{kCrash, true, false}, {kError, false, true}}, 0, 1, L"ffffffff", 0, true, IDOK},
        {"a row added",
         [](drv::Ui& ui, HWND page) {
             ui.PostClick(page, kAdd);
             AddThrough(ui, {kObjectState});
             ui.WaitUntil([&] { return Rows(ui, page).size() == 4; }, "the added row");
         },
         true, {{kPopUp, false, true}, {kCrash, true, false}, {kError, false, true}, {kObjectState, false, true}}, 0, 1,
         L"ffffffff", 3, false, kApplyNow},
        {"never chosen", [](drv::Ui& ui, HWND page) { ui.SelectCombo(page, kActivation, 2); }, false, Stored(), 2, 0, L"1",
         0, true, IDOK},
        {"on error chosen and a row checked",
         [](drv::Ui& ui, HWND page) {
             ui.SelectCombo(page, kActivation, 1);
             ClickCheckBox(ui, page, 1);
         },
         false, {{kPopUp, false, true}, {kCrash, true, true}, {kError, false, true}}, 1, 1, L"1", 1, true, kApplyNow},
    };
    for (const auto& c : cases) {
        for (int ending : {IDCANCEL, c.button}) {
            SCOPED_TRACE(std::string(c.what) + (ending == IDCANCEL ? ", then Cancel" : ending == IDOK ? ", then OK" : ", then Apply"));
            PutStored();
            if (c.adds) {
                session_->QueueAnswer(CComBSTR(L"FileDialog.Result"), CComVariant(static_cast<long>(S_OK)));
                session_->QueueAnswer(CComBSTR(L"FileDialog.Path"), CComVariant(file_.c_str()));
            }
            ClearCalls();
            const int result = RunSheet(
                [&](drv::Ui& ui, HWND sheet) {
                    HWND page = WaitRecoveryPage(ui, sheet);
                    c.change(ui, page);
                    ui.Settle();
                    // Away and back twice: the changes come back with every activation.
                    for (int round = 1; round <= 2; ++round) {
                        LeaveRecoveryTab(ui, sheet, page);
                        page = BackToRecoveryTab(ui, sheet);
                        const std::string when = "back " + std::to_string(round) + ": ";
                        ExpectRows(ui, page, c.rows, when);
                        ui.ExpectEq(ui.ComboSelection(page, kActivation), c.choice, when + "activation choice");
                        ui.ExpectEq(SelectedRow(ui, page), c.selected, when + "selected row");
                        ui.ExpectEq(ui.Text(page, kDescription), Description(c.rows[static_cast<size_t>(c.selected)]),
                                    when + "description");
                        ui.Expect(ui.Enabled(page, kRemove), when + "the selected row can be removed");
                        ui.Expect(ui.Enabled(page, kSetAsDefault), when + "Set as Default offered");
                        ui.Expect(ui.Enabled(sheet, kApplyNow), when + "Apply on");
                    }
                    // The anchor came back with the selection.
                    ClickCell(ui, page, c.selected, 1);
                    ui.Send(page, WM_TIMER, kEditTimer, 0);
                    ui.Settle();
                    HWND edit = EditShown(ui, page);
                    ui.ExpectEq(edit != nullptr, c.anchored, "a first click on the file cell edits only the anchor row");
                    if (edit) {
                        EndEdit(ui, edit, L"", VK_ESCAPE);
                        ui.WaitGone(edit);
                    }
                    LeaveRecoveryTab(ui, sheet, page);
                    PressSheetButton(ui, sheet, ending);
                    if (ending == kApplyNow) {
                        ui.Expect(!ui.Enabled(sheet, kApplyNow), "nothing left to apply");
                        // Applied: the page starts from the stored list, which is what was applied.
                        page = BackToRecoveryTab(ui, sheet);
                        ExpectRows(ui, page, c.rows, "after Apply: ");
                        ui.ExpectEq(ui.ComboSelection(page, kActivation), c.choice, "after Apply: activation choice");
                        PressSheetButton(ui, sheet, IDCANCEL);
                    }
                },
                2);
            const auto log = sheet_->Log();
            if (ending == IDCANCEL) {
                EXPECT_EQ(IDCANCEL, result);
                EXPECT_TRUE(Calls(ListWrites()).empty()) << "Cancel writes no list";
                EXPECT_TRUE(Calls(L"TestOptions.SetValue(\"\", \"Enabled").empty()) << "Cancel writes no Enabled";
                EXPECT_EQ(log.end(), std::find(log.begin(), log.end(), L"page0.Apply=00000000"));
            } else {
                EXPECT_EQ(ending == IDOK ? IDOK : IDCANCEL, result);
                EXPECT_EQ(Written(c.rows, c.activation), GetText(TestListKey()));
                CComVariant enabled = Get(L"Enabled");
                EXPECT_EQ(VT_I4, V_VT(&enabled));
                EXPECT_EQ(c.enabled, V_I4(&enabled));
                for (const wchar_t* key : {TestListKey(), L"Enabled"}) {
                    long a = -1, b = -1;
                    EXPECT_TRUE(Flags(key, a, b)) << drv::Narrow(key);
                    EXPECT_EQ(0, a) << drv::Narrow(key);
                    EXPECT_EQ(1, b) << drv::Narrow(key);
                }
                EXPECT_NE(log.end(), std::find(log.begin(), log.end(), L"page0.Apply=00000000")) << "applied without its window";
                EXPECT_EQ(1u, Calls(ListWrites()).size()) << "the list written once";
            }
            EXPECT_EQ(log.end(), std::find_if(log.begin(), log.end(), [](const std::wstring& line) {
                          return line.rfind(L"page1.Apply=", 0) == 0;
                      })) << "the other page had nothing to apply";
            // Dirty at the change and again at each return; never clean before it was applied.
            const auto before = BeforeFirstApply(log);
            EXPECT_EQ(3, std::count(before.begin(), before.end(), L"page0.Activate=00000000"));
            EXPECT_EQ(3, CountStatus(before, 0, kDirty));
            EXPECT_EQ(0, CountStatus(before, 0, kClean));
            if (ending != IDCANCEL) EXPECT_EQ(1, CountStatus(log, 0, kClean)) << "clean once applied";
        }
    }
}

// A page without unapplied changes starts from the list as it is stored by then, each entry once, and shows
// the stored choice. Applied while its window is gone (as a host that applies clean pages would), the
// version-10 and version-8 pages write what it showed; the version-11 page writes nothing.
TEST_F(TabChangeTest, ACleanPageStartsFromTheStoredListOnEveryActivation)
{
    const struct {
        const char* what;
        long enabled;
        const wchar_t* activation;
        int choice;
    } cases[] = {{"on every step", 1, L"ffffffff", 0}, {"never", 0, L"1", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PutStored();
        const std::vector<Row> later{{kError, false, true}, {kPopUp, false, false}};
        const std::wstring laterList = Entry(file_, kError, true, c.activation) + Entry(file_, kPopUp, false, c.activation);
        ClearCalls();
        RunSheet(
            [&](drv::Ui& ui, HWND sheet) {
                HWND page = WaitRecoveryPage(ui, sheet);
                ExpectRows(ui, page, Stored(), "first: ");
                LeaveRecoveryTab(ui, sheet, page);
                // Meanwhile the test's values change.
                Put(TestListKey(), CComVariant(laterList.c_str()));
                Put(L"Enabled", CComVariant(c.enabled));
                for (int round = 1; round <= 2; ++round) {
                    const std::string when = "back " + std::to_string(round) + ": ";
                    page = BackToRecoveryTab(ui, sheet);
                    ExpectRows(ui, page, later, when);
                    ui.ExpectEq(ui.ComboSelection(page, kActivation), c.choice, when + "activation choice");
                    ui.ExpectEq(SelectedRow(ui, page), 0, when + "the first row selected");
                    LeaveRecoveryTab(ui, sheet, page);
                }
                PressSheetButton(ui, sheet, IDCANCEL);
            },
            2);
        const auto log = sheet_->Log();
        EXPECT_EQ(0, CountStatus(log, 0, kDirty));
        EXPECT_EQ(log.end(), std::find(log.begin(), log.end(), L"page0.Apply=00000000")) << "nothing to apply";
        EXPECT_EQ(laterList, GetText(TestListKey()));
        ClearCalls();
        EXPECT_EQ(S_OK, ApplyPermitted(0));
#if MENDPANE_EDITION == 11
        EXPECT_TRUE(Calls(ListWrites()).empty()) << "a clean page saves nothing";
        EXPECT_TRUE(Calls(L"TestOptions.SetValue(\"\", \"Enabled").empty());
#else
        EXPECT_EQ(laterList, GetText(TestListKey())) << "the list and choice it showed";
        CComVariant enabled = Get(L"Enabled");
        EXPECT_EQ(VT_I4, V_VT(&enabled));
        EXPECT_EQ(c.enabled, V_I4(&enabled));
#endif
    }
}

// Set as Default on a page that came back with changes copies what it shows; it stays off when the tab comes
// back again, and the page keeps its changes until OK writes the same to the test.
TEST_F(TabChangeTest, SetAsDefaultCopiesWhatAPageThatCameBackShows)
{
    PutStored();
    Put(L"RecoveryDefScenarios", CComVariant(L""));
    const std::vector<Row> shown{{kPopUp, false, false}, {kCrash, true, false}, {kError, false, true}};
    const std::wstring pending = Written(shown, L"1");
    const int result = RunSheet(
        [&](drv::Ui& ui, HWND sheet) {
            HWND page = WaitRecoveryPage(ui, sheet);
            ClickCheckBox(ui, page, 0);
            ui.SelectCombo(page, kActivation, 1);
            LeaveRecoveryTab(ui, sheet, page);
            page = BackToRecoveryTab(ui, sheet);
            ui.Expect(ui.Enabled(page, kSetAsDefault), "Set as Default offered");
            ui.Click(page, kSetAsDefault);
            ui.Expect(!ui.Enabled(page, kSetAsDefault), "off once the defaults are what the page shows");
            ui.ExpectEq(GetText(L"RecoveryDefScenarios"), pending, "the defaults are what the page shows");
            LeaveRecoveryTab(ui, sheet, page);
            page = BackToRecoveryTab(ui, sheet);
            ui.Expect(!ui.Enabled(page, kSetAsDefault), "still off when the tab comes back");
            ExpectRows(ui, page, shown, "back again: ");
            ui.ExpectEq(ui.ComboSelection(page, kActivation), 1, "back again: on error");
            LeaveRecoveryTab(ui, sheet, page);
            PressSheetButton(ui, sheet, IDOK);
        },
        2);
    EXPECT_EQ(IDOK, result);
    EXPECT_EQ(pending, GetText(L"RecoveryDefScenarios"));
    long a = -1, b = -1;
    EXPECT_TRUE(Flags(L"RecoveryDefScenarios", a, b));
    EXPECT_EQ(1, a);
    EXPECT_EQ(0, b);
    EXPECT_EQ(pending, GetText(TestListKey())) << "OK wrote the same to the test";
    CComVariant enabled = Get(L"Enabled");
    EXPECT_EQ(VT_I4, V_VT(&enabled));
    EXPECT_EQ(1, V_I4(&enabled));
}

#if MENDPANE_EDITION != 8
// On a read-only sheet (this edition's page stays editable) a change still comes back with its tab, OK and
// Apply stay off however the page reports, and the sheet's Apply of the page is refused quietly. (In edition 8
// the page host's read-only answer makes the page itself read-only: nothing can change.)
TEST_F(TabChangeTest, OnAReadOnlySheetAChangeComesBackAndIsNeverWritten)
{
    PutStored();
    const std::wstring stored = GetText(TestListKey());
    session_.SetAnswer(L"PageHost.SheetReadOnly", CComVariant(1L));
    RunSheet(
        [&](drv::Ui& ui, HWND sheet) {
            HWND page = WaitRecoveryPage(ui, sheet);
            ClickCheckBox(ui, page, 2);
            LeaveRecoveryTab(ui, sheet, page);
            page = BackToRecoveryTab(ui, sheet);
            ui.Expect(!RowChecked(ui, page, 2), "the change came back");
            ui.Expect(!ui.Enabled(sheet, IDOK) && !ui.Enabled(sheet, kApplyNow), "OK and Apply off");
            LeaveRecoveryTab(ui, sheet, page);
            ::PostMessageW(sheet, standin::TestSettingsSheet::kApplyWithoutCommand, 0, 0);
            ui.Settle();
            page = BackToRecoveryTab(ui, sheet);
            ui.Expect(!RowChecked(ui, page, 2), "refused: the change is still there");
            ui.Expect(!ui.Enabled(sheet, IDOK) && !ui.Enabled(sheet, kApplyNow), "OK and Apply still off");
            PressSheetButton(ui, sheet, IDCANCEL);
        },
        2);
    EXPECT_EQ(stored, GetText(TestListKey()));
    const auto log = sheet_->Log();
    EXPECT_NE(log.end(), std::find(log.begin(), log.end(), L"page0.Apply=00000000")) << "applied and refused quietly";
}
#endif

} // namespace
} // namespace settingstest
