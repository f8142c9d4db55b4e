// The Recovery page in the stand-in Test Settings sheet: what it shows of the test's recovery values, what
// Apply, OK and Set as Default write, what it reports to its site, and its read-only form.
#include "settings_support.h"

#include <algorithm>

#include "com/ComBSTR.h"

namespace settingstest {
namespace {

class PageTest : public SettingsTest {
protected:
    // Two entries of the sample file and one whose file is gone.
    void PutThree()
    {
        Put(TestListKey(), CComVariant((Entry(file_, kPopUp, true, L"ffffffff") + Entry(missing_, kCrash, false, L"1") +
                                        Entry(file_, kError, true, L"1"))
                                           .c_str()));
        Put(L"Enabled", CComVariant(1L));
    }
};

TEST_F(PageTest, ShowsTheTestsScenariosInStoredOrder)
{
    PutThree();
    RunSheet([&](drv::Ui& ui, HWND sheet) {
        HWND page = WaitRecoveryPage(ui, sheet);
        // The size the page told before it had a window is the size of its template in its own font.
        RECT units{0, 0, 279, 217};
        ::MapDialogRect(page, &units);
        ui.ExpectEq(sheet_->PageSize(0).cx, units.right, "page width");
        ui.ExpectEq(sheet_->PageSize(0).cy, units.bottom, "page height");
        auto rows = Rows(ui, page);
        ui.ExpectEq(static_cast<long long>(rows.size()), 3, "rows");
        if (rows.size() == 3) {
            ui.ExpectEq(rows[0][0], kPopUp, "first name");
            ui.ExpectEq(rows[0][1], file_, "first file");
            ui.ExpectEq(rows[1][0], kCrash, "second name");
            ui.ExpectEq(rows[1][1], missing_, "second file");
            ui.ExpectEq(rows[2][0], kError, "third name");
        }
        ui.ExpectEq(RowImage(ui, page, 0), 2, "pop-up icon");
        ui.ExpectEq(RowImage(ui, page, 1), 4, "scenario not found");
        ui.ExpectEq(RowImage(ui, page, 2), 3, "test run error icon");
        ui.Expect(RowChecked(ui, page, 0) && !RowChecked(ui, page, 1) && RowChecked(ui, page, 2), "check boxes");
        std::vector<std::wstring> items = ui.ComboItems(page, kActivation);
        ui.Expect(items == std::vector<std::wstring>{L"On every step", L"On error", L"Never"}, "activation choices");
        ui.ExpectEq(ui.ComboSelection(page, kActivation), 0, "the first entry runs on every step");
        // Row 0 is selected: its description (the version-8 page shows it only once a row is chosen), and
        // the buttons of a found scenario.
        ui.ExpectEq(SelectedRow(ui, page), 0, "first row selected");
#if MENDPANE_EDITION != 8
        ui.ExpectEq(ui.Text(page, kDescription), L"Closes the error pop-up, then restarts", "description");
        ui.Expect(ui.Enabled(page, kProperties) && ui.Enabled(page, kRemove), "properties and remove");
#endif
        ui.SelectListRow(page, kList, 2);
        ui.ExpectEq(ui.Text(page, kDescription), L"Object not found", "description of the chosen row");
        ui.Expect(ui.Enabled(page, kProperties) && ui.Enabled(page, kRemove), "properties and remove");
        // A scenario whose file is gone: no description, no properties; not the previous row's text.
        ui.SelectListRow(page, kList, 1);
        ui.ExpectEq(ui.Text(page, kDescription), L"", "no description of a missing scenario");
        ui.Expect(!ui.Enabled(page, kProperties) && ui.Enabled(page, kRemove), "missing: remove only");
        PressSheetButton(ui, sheet, IDCANCEL);
    });
    EXPECT_EQ(L"Recovery", sheet_->PageTitle(0));
}

TEST_F(PageTest, ActivationComboFollowsEnabledAndTheFirstEntry)
{
    const struct {
        const char* what;
        CComVariant enabled; // VT_EMPTY: not stored
        const wchar_t* firstActivation; // null: empty list
        int selection;
    } cases[] = {
        {"on every step", CComVariant(1L), L"ffffffff", 0},
        {"on error", CComVariant(1L), L"1", 1},
        {"VT_I2 reads like VT_I4", [] { CComVariant v; v.vt = VT_I2; v.iVal = 1; return v; }(), L"ffffffff", 0},
        {"Enabled 0 is never", CComVariant(0L), L"ffffffff", 2},
        {"only the low 16 bits count", CComVariant(0x10000L), L"1", 2},
        {"empty list", CComVariant(1L), nullptr, 1},
        {"unknown activation", CComVariant(1L), L"7", 1},
        {"missing Enabled is on error", CComVariant(), L"ffffffff", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Put(TestListKey(), CComVariant(c.firstActivation ? Entry(file_, kPopUp, true, c.firstActivation).c_str() : L""));
        // VT_EMPTY: a test for which the host holds no flag.
        Put(L"Enabled", c.enabled);
        RunSheet([&](drv::Ui& ui, HWND sheet) {
            HWND page = WaitRecoveryPage(ui, sheet);
            ui.ExpectEq(ui.ComboSelection(page, kActivation), c.selection, "selection");
            PressSheetButton(ui, sheet, IDCANCEL);
        });
    }
}

// A page that could not be built (no rack, no "ActiveFlow") shows only its template: it offers no command
// that changes entries, and OK closes the sheet without writing anything of the test's recovery values.
TEST_F(PageTest, APageShownAsItsTemplateOffersNothingAndOkStillCloses)
{
    const struct {
        const char* what;
        bool withoutRack;
    } cases[] = {{"no ActiveFlow", false}, {"no rack", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rack_.Release();
        ASSERT_EQ(S_OK, session_->CreateRack(&rack_));
        PutThree();
        const std::wstring stored = GetText(TestListKey());
        if (!c.withoutRack) { ASSERT_EQ(S_OK, rack_->RemoveObject(CComBSTR(L"ActiveFlow"))); }
        sheetWithoutRack_ = c.withoutRack;
        ClearCalls();
        int result = RunSheet([&](drv::Ui& ui, HWND sheet) {
            HWND page = WaitRecoveryPage(ui, sheet);
            ui.ExpectEq(static_cast<long long>(Rows(ui, page).size()), 0, "no rows");
            HWND header = reinterpret_cast<HWND>(ui.Send(ui.Item(page, kList), LVM_GETHEADER));
            ui.ExpectEq(header ? ui.Send(header, HDM_GETITEMCOUNT) : 0, 0, "no columns");
            ui.ExpectEq(static_cast<long long>(ui.ComboItems(page, kActivation).size()), 0, "no activation choices");
            for (int id : {kAdd, kRemove, kProperties, kMoveUp, kMoveDown})
                ui.Expect(!ui.Enabled(page, id), "entry command " + std::to_string(id) + " not offered");
            // Add asked for anyway opens no add dialog (the message would not come back while one is open).
            ui.Send(page, WM_COMMAND, MAKEWPARAM(kAdd, BN_CLICKED), reinterpret_cast<LPARAM>(ui.Item(page, kAdd)));
            ui.Settle();
            ui.Expect(!ui.Enabled(sheet, standin::TestSettingsSheet::kApplyNow), "nothing to apply");
            PressSheetButton(ui, sheet, IDOK);
        });
        sheetWithoutRack_ = false;
        EXPECT_EQ(IDOK, result) << "OK closes the sheet";
        const auto log = sheet_->Log();
        EXPECT_EQ(0, CountStatus(log, 0, kDirty));
        EXPECT_EQ(log.end(), std::find(log.begin(), log.end(), L"page0.Apply=00000000")) << "a clean page is not applied";
        // Applied all the same (as a host that applies clean pages would), it succeeds and writes nothing.
        EXPECT_EQ(S_OK, ApplyPermitted(0));
        EXPECT_EQ(0u, Calls(L"TestOptions.SetValue(\"\", \"" + std::wstring(TestListKey())).size());
        EXPECT_EQ(0u, Calls(L"TestOptions.SetValue(\"\", \"Enabled").size());
        EXPECT_EQ(stored, GetText(TestListKey()));
    }
}

// Each row's icon and info tip tell its trigger kind; a scenario whose file or whose folder is gone shows
// "not found", one that cannot be read otherwise shows no icon and no tip. Every such entry stays and is
// written back.
TEST_F(PageTest, RowIconsAndInfoTipsTellTheTriggerOrWhyThereIsNone)
{
    const std::wstring goneFolder = folder_ / L"gone\\samples.wkz";
    const struct {
        std::wstring file;
        const wchar_t* name;
        int image;            // -1: no icon
        const wchar_t* tip;   // null: the tip buffer stays as it was
    } rows[] = {
        {file_, kCrash, 0, L"Application crash"},
        {file_, kObjectState, 1, L"Object state"},
        {file_, kPopUp, 2, L"Pop-up window"},
        {file_, kError, 3, L"Test run error"},
        {missing_, kPopUp, 4, L"Scenario not found"},
        {goneFolder, kError, 4, L"Scenario not found"},
        {file_, L"Not in the file", -1, nullptr},
    };
    std::wstring list;
    for (const auto& row : rows) list += Entry(row.file, row.name, true, L"1");
    Put(TestListKey(), CComVariant(list.c_str()));
    Put(L"Enabled", CComVariant(1L));
    const wchar_t kUntouched[] = L"untouched";
    RunSheet([&](drv::Ui& ui, HWND sheet) {
        HWND page = WaitRecoveryPage(ui, sheet);
        HWND listWindow = ui.Item(page, kList);
        ui.ExpectEq(static_cast<long long>(Rows(ui, page).size()), static_cast<long long>(std::size(rows)), "rows");
        // What the list asks its parent for when the pointer rests on a row.
        auto tipOf = [&](int row, int size) {
            wchar_t buffer[64] = {};
            wcsncpy(buffer, kUntouched, 63);
            NMLVGETINFOTIPW tip{};
            tip.hdr.hwndFrom = listWindow;
            tip.hdr.idFrom = kList;
            tip.hdr.code = LVN_GETINFOTIPW;
            tip.pszText = buffer;
            tip.cchTextMax = size;
            tip.iItem = row;
            ui.Send(page, WM_NOTIFY, kList, reinterpret_cast<LPARAM>(&tip));
            return std::wstring(buffer);
        };
        for (size_t i = 0; i < std::size(rows); ++i) {
            const int row = static_cast<int>(i);
            const std::string what = "row " + std::to_string(row);
            if (rows[i].image >= 0)
                ui.ExpectEq(RowImage(ui, page, row), rows[i].image, what + " icon");
            else
                ui.Expect(RowImage(ui, page, row) < 0, what + " has no icon");
            ui.ExpectEq(tipOf(row, 64), rows[i].tip ? rows[i].tip : kUntouched, what + " tip");
        }
        // The tip fits the buffer the list gives.
        ui.ExpectEq(tipOf(0, 5), L"Appl", "a short buffer");
        ClickCheckBox(ui, page, 0);
        ClickCheckBox(ui, page, 0);
        ui.SelectCombo(page, kActivation, 1);
        PressSheetButton(ui, sheet, IDOK);
    });
    EXPECT_EQ(list, GetText(TestListKey()));
}

// The page refuses a label edit of its list while it is read-only (edition 8 leaves that to the list), and
// stays a control parent whatever extended style it is given; other style changes it leaves alone.
TEST_F(PageTest, LabelEditsAndStyleChanges)
{
    for (bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only" : "editable");
        PutThree();
        session_.SetAnswer(L"PageHost.ReadOnly", CComVariant(readOnly ? 1L : 0L));
        RunSheet([&](drv::Ui& ui, HWND sheet) {
            HWND page = WaitRecoveryPage(ui, sheet);
            NMLVDISPINFOW edit{};
            edit.hdr.hwndFrom = ui.Item(page, kList);
            edit.hdr.idFrom = kList;
            edit.hdr.code = LVN_BEGINLABELEDITW;
            edit.item.iItem = 0;
            const LRESULT refused = ui.Send(page, WM_NOTIFY, kList, reinterpret_cast<LPARAM>(&edit));
            ui.ExpectEq(refused != 0, readOnly && MENDPANE_EDITION != 8, "label edit refused");

            const LONG_PTR extended = ::GetWindowLongPtrW(page, GWL_EXSTYLE);
            STYLESTRUCT change{static_cast<DWORD>(extended), static_cast<DWORD>(extended & ~WS_EX_CONTROLPARENT)};
            ui.ExpectEq(ui.Send(page, WM_STYLECHANGING, static_cast<WPARAM>(GWL_EXSTYLE), reinterpret_cast<LPARAM>(&change)), 0,
                        "extended style change answered");
            ui.ExpectEq(change.styleNew, static_cast<DWORD>(extended | WS_EX_CONTROLPARENT), "control parent kept");
            const LONG_PTR style = ::GetWindowLongPtrW(page, GWL_STYLE);
            STYLESTRUCT plain{static_cast<DWORD>(style), static_cast<DWORD>(style | WS_BORDER)};
            ui.ExpectEq(ui.Send(page, WM_STYLECHANGING, static_cast<WPARAM>(GWL_STYLE), reinterpret_cast<LPARAM>(&plain)), 1,
                        "other style change answered");
            ui.ExpectEq(plain.styleNew, static_cast<DWORD>(style | WS_BORDER), "other style left alone");
            PressSheetButton(ui, sheet, IDCANCEL);
        });
    }
}

// What Apply and OK write: Enabled and the list, each with the flag pair of the test's values.
TEST_F(PageTest, ApplyAndOkWriteEnabledAndTheList)
{
    const struct {
        const char* what;
        int choice;    // activation combo index chosen, -1 none
        bool toggle;   // uncheck the first row
        int button;    // IDOK or Apply
        long enabled;
        const wchar_t* activation;
    } cases[] = {
        {"apply after a check box", -1, true, standin::TestSettingsSheet::kApplyNow, 1, L"ffffffff"},
        {"ok after on error", 1, false, IDOK, 1, L"1"},
        {"never", 2, false, IDOK, 0, L"1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PutThree();
        int result = RunSheet([&](drv::Ui& ui, HWND sheet) {
            HWND page = WaitRecoveryPage(ui, sheet);
            if (c.toggle) ClickCheckBox(ui, page, 0);
            if (c.choice >= 0) ui.SelectCombo(page, kActivation, c.choice);
            PressSheetButton(ui, sheet, c.button);
            if (c.button != IDOK) {
                ui.Expect(!ui.Enabled(sheet, standin::TestSettingsSheet::kApplyNow), "Apply off once saved");
                PressSheetButton(ui, sheet, IDCANCEL);
            }
        });
        EXPECT_EQ(c.button == IDOK ? IDOK : IDCANCEL, result);
        CComVariant enabled = Get(L"Enabled");
        EXPECT_EQ(VT_I4, V_VT(&enabled));
        EXPECT_EQ(c.enabled, V_I4(&enabled));
        EXPECT_EQ(Entry(file_, kPopUp, !c.toggle, c.activation) + Entry(missing_, kCrash, false, c.activation) +
                      Entry(file_, kError, true, c.activation),
                  GetText(TestListKey()));
        long a = -1, b = -1;
        EXPECT_TRUE(Flags(TestListKey(), a, b));
        EXPECT_EQ(0, a);
        EXPECT_EQ(1, b);
        EXPECT_TRUE(Flags(L"Enabled", a, b));
        EXPECT_EQ(0, a);
        EXPECT_EQ(1, b);
        const auto log = sheet_->Log();
        EXPECT_NE(log.end(), std::find(log.begin(), log.end(), L"page0.Apply=00000000"));
    }
}

TEST_F(PageTest, ApplyWritesOnlyWhatItShould)
{
    PutThree();
    // Not dirty: the sheet does not apply the page, so OK writes nothing. Applied all the same, the
    // version-10 and version-8 pages save whenever the sheet lets them.
    ClearCalls();
    RunSheet([&](drv::Ui& ui, HWND sheet) {
        WaitRecoveryPage(ui, sheet);
        PressSheetButton(ui, sheet, IDOK);
    });
    const std::wstring listWrite = L"TestOptions.SetValue(\"\", \"" + std::wstring(TestListKey());
    EXPECT_TRUE(Calls(listWrite).empty()) << "OK on a clean page writes nothing";
    EXPECT_EQ(S_OK, ApplyPermitted(0));
    const bool written = !Calls(listWrite).empty();
#if MENDPANE_EDITION == 11
    EXPECT_FALSE(written) << "a clean page saves nothing";
#else
    EXPECT_TRUE(written) << "this edition saves on every permitted Apply";
    // Its window is gone by then: what it wrote is what it showed (the first entry on every step).
    EXPECT_EQ(Entry(file_, kPopUp, true, L"ffffffff") + Entry(missing_, kCrash, false, L"ffffffff") +
                  Entry(file_, kError, true, L"ffffffff"),
              GetText(TestListKey()));
#endif

    // Apply that the user did not ask for (no OK, no Apply pressed): nothing written, the page stays dirty
    // and a later Apply saves.
    const std::wstring stored = GetText(TestListKey());
    ClearCalls();
    RunSheet([&](drv::Ui& ui, HWND sheet) {
        HWND page = WaitRecoveryPage(ui, sheet);
        ClickCheckBox(ui, page, 2);
        ::PostMessageW(sheet, standin::TestSettingsSheet::kApplyWithoutCommand, 0, 0);
        ui.Settle();
        ui.Expect(GetText(TestListKey()) == stored, "refused Apply wrote nothing");
        ui.Expect(ui.Enabled(sheet, standin::TestSettingsSheet::kApplyNow), "still dirty: Apply on");
        PressSheetButton(ui, sheet, standin::TestSettingsSheet::kApplyNow);
        PressSheetButton(ui, sheet, IDCANCEL);
    });
    auto log = sheet_->Log();
    auto firstApply = std::find_if(log.begin(), log.end(), [](const std::wstring& line) { return line.rfind(L"page0.Apply=", 0) == 0; });
    EXPECT_EQ(L"page0.Apply=00000000", firstApply != log.end() ? *firstApply : L"") << "refused Apply succeeds";
    EXPECT_EQ(Entry(file_, kPopUp, true, L"ffffffff") + Entry(missing_, kCrash, false, L"ffffffff") +
                  Entry(file_, kError, false, L"ffffffff"),
              GetText(TestListKey()));

    // Real failures are reported: a failed write, and test settings that went away.
    const struct {
        const char* what;
        bool removeOptions;
    } failures[] = {{"failed write", false}, {"no test settings", true}};
    for (const auto& f : failures) {
        SCOPED_TRACE(f.what);
        rack_.Release();
        ASSERT_EQ(S_OK, session_->CreateRack(&rack_));
        PutThree();
        RunSheet([&](drv::Ui& ui, HWND sheet) {
            HWND page = WaitRecoveryPage(ui, sheet);
            ClickCheckBox(ui, page, 0);
            if (f.removeOptions)
                rack_->RemoveObject(CComBSTR(L"TestOptions"));
            else
                session_.Inject(L"TestOptions.SetValue:", E_ACCESSDENIED, -1);
            PressSheetButton(ui, sheet, standin::TestSettingsSheet::kApplyNow);
            ui.Expect(ui.Enabled(sheet, standin::TestSettingsSheet::kApplyNow), "still dirty");
            PressSheetButton(ui, sheet, IDCANCEL);
        });
        session_->InjectFailure(CComBSTR(L"TestOptions.SetValue:"), S_OK, 0);
        log = sheet_->Log();
        bool failed = false;
        for (const auto& line : log) failed = failed || (line.rfind(L"page0.Apply=8", 0) == 0);
        EXPECT_TRUE(failed) << "Apply reports the failure";
    }
}

// Every change reports dirty to the page site once; a successful Apply reports clean.
TEST_F(PageTest, ReportsDirtyOnceForEachKindOfChange)
{
    const struct {
        const char* what;
        std::function<void(drv::Ui&, HWND page)> change;
    } changes[] = {
        {"check box click", [](drv::Ui& ui, HWND page) { ClickCheckBox(ui, page, 1); }},
        {"space on a row",
         [](drv::Ui& ui, HWND page) {
             ui.SelectListRow(page, kList, 1);
             ::SetFocus(ui.Item(page, kList));
             ui.PressKey(ui.Item(page, kList), VK_SPACE);
         }},
        {"activation choice", [](drv::Ui& ui, HWND page) { ui.SelectCombo(page, kActivation, 1); }},
        {"remove", [](drv::Ui& ui, HWND page) { ui.Click(page, kRemove); }},
        {"move down", [](drv::Ui& ui, HWND page) { ui.Click(page, kMoveDown); }},
        {"move up",
         [](drv::Ui& ui, HWND page) {
             ui.SelectListRow(page, kList, 2);
             ui.Click(page, kMoveUp);
         }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        PutThree();
        RunSheet([&](drv::Ui& ui, HWND sheet) {
            HWND page = WaitRecoveryPage(ui, sheet);
            ui.Expect(!ui.Enabled(sheet, standin::TestSettingsSheet::kApplyNow), "clean: Apply off");
            c.change(ui, page);
            ui.Settle();
            ui.Expect(ui.Enabled(sheet, standin::TestSettingsSheet::kApplyNow), "dirty: Apply on");
            ui.Expect(ui.Enabled(page, kSetAsDefault), "dirty: Set as Default on");
            PressSheetButton(ui, sheet, standin::TestSettingsSheet::kApplyNow);
            PressSheetButton(ui, sheet, IDCANCEL);
        });
        const auto log = sheet_->Log();
        EXPECT_EQ(1, CountStatus(log, 0, kDirty));
        EXPECT_EQ(1, CountStatus(log, 0, kClean));
    }
    // The Space toggle changed the entry, not only the box: it is what Apply wrote.
    PutThree();
    RunSheet([&](drv::Ui& ui, HWND sheet) {
        HWND page = WaitRecoveryPage(ui, sheet);
        ui.SelectListRow(page, kList, 1);
        ui.PressKey(ui.Item(page, kList), VK_SPACE);
        ui.Settle();
        ui.Expect(RowChecked(ui, page, 1), "space checked the box");
        PressSheetButton(ui, sheet, IDOK);
    });
    EXPECT_EQ(Entry(file_, kPopUp, true, L"ffffffff") + Entry(missing_, kCrash, true, L"ffffffff") +
                  Entry(file_, kError, true, L"ffffffff"),
              GetText(TestListKey()));
}

TEST_F(PageTest, ReadOnlyPageUndoesTogglesAndStillOpensProperties)
{
    PutThree();
    session_.SetAnswer(L"PageHost.ReadOnly", CComVariant(1L));
    RunSheet([&](drv::Ui& ui, HWND sheet) {
        HWND page = WaitRecoveryPage(ui, sheet);
        for (int id : {kAdd, kRemove, kProperties, kMoveUp, kMoveDown, kActivation})
            ui.Expect(!ui.Enabled(page, id), "control " + std::to_string(id) + " disabled");
#if MENDPANE_EDITION != 8
        ClickCheckBox(ui, page, 0);
        ui.Expect(RowChecked(ui, page, 0), "a click on the box is undone");
        ui.SelectListRow(page, kList, 1);
        ui.PressKey(ui.Item(page, kList), VK_SPACE);
        ui.Settle();
        ui.Expect(!RowChecked(ui, page, 1), "space on the box is undone");
        ui.Expect(!ui.Enabled(sheet, standin::TestSettingsSheet::kApplyNow), "nothing to apply");
        // Properties stay reachable by double click.
        ClearCalls();
        ClickCell(ui, page, 0, 0, true);
        ui.Expect(!Calls(L"ReplayRecovery.LoadScenario").empty(), "the scenario was loaded for its properties");
#else
        ui.Expect(!ui.Enabled(page, kList), "the list is disabled with every other control");
#endif
        PressSheetButton(ui, sheet, IDCANCEL);
    });
    EXPECT_EQ(0, CountStatus(sheet_->Log(), 0, kDirty));
}

TEST_F(PageTest, SetAsDefaultCopiesTheSettingAndReportsItsFailure)
{
    PutThree();
    Put(L"RecoveryDefScenarios", CComVariant(L""));
    RunSheet([&](drv::Ui& ui, HWND sheet) {
        HWND page = WaitRecoveryPage(ui, sheet);
        ui.Expect(ui.Enabled(page, kSetAsDefault), "lists differ: Set as Default on");
        ui.SelectCombo(page, kActivation, 1);
        ui.Click(page, kSetAsDefault);
        ui.Expect(!ui.Enabled(page, kSetAsDefault), "off once the defaults equal the test");
        ui.Expect(ui.Enabled(sheet, standin::TestSettingsSheet::kApplyNow), "the page stays dirty");
        PressSheetButton(ui, sheet, IDCANCEL);
    });
    const std::wstring expected =
        Entry(file_, kPopUp, true, L"1") + Entry(missing_, kCrash, false, L"1") + Entry(file_, kError, true, L"1");
    EXPECT_EQ(expected, GetText(L"RecoveryDefScenarios"));
    long a = -1, b = -1;
    EXPECT_TRUE(Flags(L"RecoveryDefScenarios", a, b));
    EXPECT_EQ(1, a);
    EXPECT_EQ(0, b);
    EXPECT_TRUE(Flags(L"Enabled", a, b));
    EXPECT_EQ(1, a);
    EXPECT_EQ(0, b);
    EXPECT_EQ(1, CountStatus(sheet_->Log(), 0, kDirty));

    // Same lists at the start: the button starts disabled. A failed write shows string 45.
    Put(L"RecoveryDefScenarios", CComVariant(GetText(TestListKey()).c_str()));
    const std::wstring defaults = GetText(L"RecoveryDefScenarios");
    RunSheet([&](drv::Ui& ui, HWND sheet) {
        HWND page = WaitRecoveryPage(ui, sheet);
        ui.Expect(!ui.Enabled(page, kSetAsDefault), "lists equal: Set as Default off");
        ClickCheckBox(ui, page, 0);
        ui.Expect(ui.Enabled(page, kSetAsDefault), "a change turns it on");
        session_.Inject(L"TestOptions.SetValue:", E_ACCESSDENIED, -1);
        session_->QueueAnswer(CComBSTR(L"MessageBox.Result"), CComVariant(static_cast<long>(IDOK)));
        ClearCalls();
        ui.Click(page, kSetAsDefault);
        ui.Expect(ui.Enabled(page, kSetAsDefault), "stays on after a failure");
        auto boxes = Calls(L"HostApplication.ShowMessageBox");
        ui.ExpectEq(static_cast<long long>(boxes.size()), 1, "one message");
        ui.Expect(!boxes.empty() && boxes[0].find(L"Failed to set your Recovery Scenarios settings as the default for "
                                                  L"new tests.") != std::wstring::npos,
                  "string 45");
        session_->InjectFailure(CComBSTR(L"TestOptions.SetValue:"), S_OK, 0);
        PressSheetButton(ui, sheet, IDCANCEL);
    });
    EXPECT_EQ(defaults, GetText(L"RecoveryDefScenarios")) << "the failed write changed nothing";
}

} // namespace
} // namespace settingstest
