/*
 * Support code for a table of dialog tests. Free helpers collect a window's tab stops, map a
 * focused window to its stop, describe a window for failure messages and move the focus. The
 * fixture's SetUp writes a two-scenario file that the dialogs open. Each Run method creates one
 * dialog, drives its modal loop with drv::Drive, brings it to the wanted page, hands the top
 * window to the caller's script and then closes whatever the script left open. Cases() pairs a
 * name with each runner; a runner returns -1 when its dialog can't be set up, otherwise what Drive
 * returns.
 */
#include "dialogs_support.h"

#include <commctrl.h>
#include <prsht.h>

#include <algorithm>

#include "TestSettingsSheet.h"
#include "shared/PellSafeArray.h"
#include "shared/PropertyGrid.h"
#include "subsystems/management_ids.h"
#include "subsystems/properties_ids.h"
#include "ui/Wnd.h"
#include "wizard/AddPropertiesDlg.h"

namespace dlgtest {

namespace {

// Runs the script, then closes what it left open as a person would.
void ThenClose(drv::Ui& ui, HWND top, const Script& script, const std::function<void()>& close)
{
    // Settle lets the script's last input be handled before the window is checked.
    script(ui, top);
    ui.Settle();
    // close runs only when the script left the top window open, so a script that closed it isn't
    // followed by a click on a destroyed window.
    if (::IsWindow(top) && ::IsWindowVisible(top)) close();
}

bool IsRadio(HWND window)
{
    if (drv::ClassName(window) != L"Button") return false;
    // Masking keeps only the button type, so other button style bits don't affect the comparison.
    const LONG_PTR type = ::GetWindowLongPtrW(window, GWL_STYLE) & BS_TYPEMASK;
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

void CollectStops(HWND parent, std::vector<HWND>& stops)
{
    // Children are visited in window order, which is the dialog's tab order. A hidden or disabled
    // child is skipped together with everything inside it.
    for (HWND child = ::GetWindow(parent, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        const LONG_PTR style = ::GetWindowLongPtrW(child, GWL_STYLE);
        const LONG_PTR extended = ::GetWindowLongPtrW(child, GWL_EXSTYLE);
        if (!(style & WS_VISIBLE) || (style & WS_DISABLED)) continue;
        // A hosted control is one stop, whatever windows it has inside.
        const bool host = drv::ClassStartsWith(child, L"AtlAxWin");
        // A child with WS_EX_CONTROLPARENT adds its own stops at its place in the order instead of
        // being a stop itself.
        if ((extended & WS_EX_CONTROLPARENT) && !host) {
            CollectStops(child, stops);
            continue;
        }
        if (style & WS_TABSTOP) stops.push_back(child);
    }
}

} // namespace

std::vector<HWND> TabStops(HWND top)
{
    std::vector<HWND> stops;
    CollectStops(top, stops);
    return stops;
}

int StopOf(const std::vector<HWND>& stops, HWND window)
{
    // Walks from the window up through its parents and stops at the first window without WS_CHILD,
    // so focus on an inner window of a stop maps to that stop's index.
    for (HWND w = window; w; w = ::GetParent(w)) {
        for (size_t i = 0; i < stops.size(); ++i)
            if (stops[i] == w) return static_cast<int>(i);
        if (!(::GetWindowLongPtrW(w, GWL_STYLE) & WS_CHILD)) break;
    }
    // Reached only when neither the window nor any of its parents is a stop.
    if (window && IsRadio(window)) {
        // A radio button of a group whose tab stop is another of its buttons.
        HWND first = window;
        // Moves back to the button that starts the group (the one with WS_GROUP), or to the first
        // sibling.
        while (!(::GetWindowLongPtrW(first, GWL_STYLE) & WS_GROUP) && ::GetWindow(first, GW_HWNDPREV))
            first = ::GetWindow(first, GW_HWNDPREV);
        for (HWND w = first; w; w = ::GetWindow(w, GW_HWNDNEXT)) {
            // The group ends at the next sibling with WS_GROUP; any radio button before that point
            // which is a stop gives the index.
            if (w != first && (::GetWindowLongPtrW(w, GWL_STYLE) & WS_GROUP)) break;
            for (size_t i = 0; i < stops.size(); ++i)
                if (stops[i] == w && IsRadio(w)) return static_cast<int>(i);
        }
    }
    // -1 when the window is null or nothing matched.
    return -1;
}

std::string Describe(HWND window)
{
    if (!window) return "(no window)";
    wchar_t text[64] = L"";
    ::GetWindowTextW(window, text, 64);
    std::wstring shown = text;
    // The text is cut at the first line break or at 24 characters, whichever comes first. With no
    // break, find_first_of gives npos and 24 wins; substr takes the whole text when it is shorter.
    // An OK button comes out as 1 Button "OK".
    shown = shown.substr(0, std::min(shown.find_first_of(L"\r\n"), size_t{24}));
    return std::to_string(::GetDlgCtrlID(window)) + " " + drv::Narrow(drv::ClassName(window)) + " \"" +
           drv::Narrow(shown) + "\"";
}

HWND SettingsPage(drv::Ui& ui, HWND sheet)
{
    HWND page = nullptr;
    // The lambda stores the page it finds, so the handle is still available once the wait ends.
    ui.WaitUntil([&] { return (page = standin::TestSettingsSheet::ShownPage(sheet)) != nullptr; }, "the Recovery page");
    ui.Settle();
    return page;
}

void FocusControl(drv::Ui& ui, HWND control)
{
    // With lParam TRUE, wParam is the handle to focus, so the dialog moves the focus the way its
    // own keyboard navigation would.
    ui.Send(::GetParent(control), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
    ui.Settle();
    // A hosted control may put the focus on a window inside it, which also counts.
    ui.Expect(ui.Focus() == control || ::IsChild(control, ui.Focus()), "the focus moved to " + Describe(control));
}

// ---- the fixture ----------------------------------------------------------------------------------------------

void DialogTableTest::SetUp()
{
    ObjectStateTest::SetUp();
    // The steps below need the base fixture's objects, so a fatal failure there ends SetUp here.
    if (HasFatalFailure()) return;
    MakeApplication();
    // The scenario file the add dialog opens, written through the host's file object.
    file_ = folder_ / L"keys.qrs";
    ASSERT_EQ(S_OK, repository_->AddScenario(ErrorScenario(), CComBSTR(L"Lost login"), 0));
    ASSERT_EQ(S_OK, repository_->AddScenario(PopupScenario(), CComBSTR(L"Disk full"), 0));
    ASSERT_EQ(S_OK, repository_->Save(CComBSTR(file_.c_str()), 0));
    // The host's repository root is answered as a folder inside the test folder.
    Answer(L"Repository.Root", CComVariant((folder_ / L"Repository").c_str()));
}

void DialogTableTest::TearDown() { ObjectStateTest::TearDown(); }

CComPtr<IRecoveryScenario> DialogTableTest::ErrorScenario()
{
    std::vector<CComPtr<IUnknown>> operations;
    operations.push_back(CComPtr<IUnknown>(NewKeyboardAction({0x1000D, 0x3000D}).p));
    return NewScenario(NewErrorTrigger(static_cast<HRESULT>(0x80040208)), operations, 2, L"First line\nsecond line");
}

CComPtr<IRecoveryScenario> DialogTableTest::PopupScenario()
{
    std::vector<CComPtr<IUnknown>> operations;
    operations.push_back(CComPtr<IUnknown>(NewKeyboardAction({0x1001B, 0x3001B}).p));
    return NewScenario(NewPopupTrigger(L"Error", 0, L"Disk full\nRetry?", 0), operations, 5, L"A pop-up");
}

CComPtr<IRecoveryScenario> DialogTableTest::CrashScenario()
{
    std::vector<CComPtr<IUnknown>> operations;
    operations.push_back(CComPtr<IUnknown>(NewKeyboardAction({0x1000D, 0x3000D}).p));
    return NewScenario(NewCrashTrigger(L"flights.exe"), operations, 8, L"A crash");
}

long long DialogTableTest::RunManager(const Script& script)
{
    CComPtr<IRecoveryDlg> manager;
    EXPECT_EQ(S_OK, manager.CoCreateInstance(L"Orrin.RecoveryDlg"));
    CComQIPtr<IObjectRackClient> client(manager.p);
    // Without a rack client, or when attaching the rack fails, the dialog isn't shown and the case
    // reports -1.
    if (!client || FAILED(client->SetRack(rack_))) return -1;
    return drv::Drive([&] { return manager->DoModal(); },
                      [&](drv::Ui& ui) {
                          HWND top = ui.WaitDialog(IDD_RECOVERY_MANAGER);
                          ThenClose(ui, top, script, [&] { ui.Click(top, IDC_MGR_CLOSE); });
                      },
                      std::chrono::milliseconds(60000));
}

long long DialogTableTest::RunAddDialog(const Script& script)
{
    CComPtr<IRecoveryAddDlg> dialog;
    EXPECT_EQ(S_OK, dialog.CoCreateInstance(L"Orrin.RecoveryAddDlg"));
    CComQIPtr<IObjectRackClient> client(dialog.p);
    if (!client || FAILED(client->SetRack(rack_))) return -1;
    // These answer the file dialog that the Browse click opens: it reports success and returns the
    // path written in SetUp. They are queued before Drive because the click consumes them.
    EXPECT_EQ(S_OK, script_->QueueAnswer(CComBSTR(L"FileDialog.Result"), CComVariant(static_cast<long>(S_OK))));
    EXPECT_EQ(S_OK, script_->QueueAnswer(CComBSTR(L"FileDialog.Path"), CComVariant(file_.c_str())));
    return drv::Drive([&] { return dialog->DoModal(); }, [&](drv::Ui& ui) {
        HWND top = ui.WaitDialog(IDD_ADD_SCENARIO);
        ui.Click(top, IDC_ADD_BROWSE);
        // OK becomes enabled once the file's scenarios have loaded, so the script starts with the
        // list filled.
        ui.WaitUntil([&] { return ui.Enabled(top, IDOK); }, "the file's scenarios in the list");
        ThenClose(ui, top, script, [&] { ui.Click(top, IDCANCEL); });
    });
}

long long DialogTableTest::RunWizard(IRecoveryScenario* edit, int pageId, const Script& script)
{
    CComPtr<IRecoveryWizard> wizard = NewWizard();
    if (!wizard) return -1;
    // Editing puts an existing scenario and its name into the wizard; without one, the wizard
    // starts a new scenario.
    if (edit) {
        EXPECT_EQ(S_OK, wizard->put_Scenario(edit));
        EXPECT_EQ(S_OK, wizard->put_ScenarioName(CComBSTR(L"Lost login")));
    }
    return Run(wizard, [&](drv::Ui& ui) {
        HWND top = flowtest::WaitSheet(ui);
        // At most 12 Next presses are used to reach pageId; the loop ends early once that page is
        // current.
        for (int step = 0; step < 12 && ui.CurrentPageId(top) != pageId; ++step) {
            // A new scenario goes the test run error's way, with the first error, which needs nothing typed.
            if (!edit && ui.CurrentPageId(top) == IDD_WIZ_SELECT_TRIGGER)
                ui.Click(ui.WaitPage(top, IDD_WIZ_SELECT_TRIGGER), IDC_WIZ_TRIGGER_ERROR);
            if (!edit && ui.CurrentPageId(top) == IDD_WIZ_ERROR)
                ui.SelectCombo(ui.WaitPage(top, IDD_WIZ_ERROR), IDC_WIZ_ERROR_LIST, 0);
            ui.PressWizardButton(top, ID_WIZNEXT);
            ui.Settle();
        }
        // Waits for the wanted page whether or not the loop reached it.
        ui.WaitPage(top, pageId);
        // The page is there before the sheet has set its buttons for it.
        ui.Settle();
        ThenClose(ui, top, script, [&] { ui.PressWizardButton(top, IDCANCEL); });
    });
}

long long DialogTableTest::RunViewer(IRecoveryScenario* scenario, int index, int pageId, const Script& script)
{
    CComPtr<IScenarioProperties> viewer;
    EXPECT_EQ(S_OK, viewer.CoCreateInstance(L"Orrin.ScenarioProperties"));
    CComQIPtr<IObjectRackClient> client(viewer.p);
    if (!client || FAILED(client->SetRack(rack_))) return -1;
    return drv::Drive([&] { return viewer->DoModal(scenario, CComBSTR(file_.c_str()), CComBSTR(L"Lost login")); },
                      [&](drv::Ui& ui) {
                          HWND top = ui.WaitWindow(L"Recovery Scenario Properties");
                          // Page 0 is the one shown first, so only the other pages need selecting.
                          if (index != 0) {
                              // As a click on the page's tab: the tab takes the focus.
                              ui.Send(top, PSM_SETCURSEL, static_cast<WPARAM>(index), 0);
                              // PSM_GETTABCONTROL returns the sheet's tab control, which then
                              // takes the focus.
                              FocusControl(ui, reinterpret_cast<HWND>(ui.Send(top, PSM_GETTABCONTROL)));
                          }
                          ui.WaitPage(top, pageId);
                          ui.Settle();
                          ThenClose(ui, top, script, [&] { ui.Click(top, IDCANCEL); });
                      });
}

long long DialogTableTest::RunEditProperties(const Script& script)
{
    CPellSafeArray table;
    CComQIPtr<ITestObject> object(button_.p);
    // The dialog gets only the rows marked kShown; failing to read or filter the table fails the
    // case before any dialog opens.
    if (!object || !proptable::ReadDescription(object, table) || !proptable::KeepRowsWith(table, proptable::kShown)) {
        ADD_FAILURE() << "the button's property table";
        return -1;
    }
    CComQIPtr<IDispatch> dispatch(button_.p);
    AddPropertiesDlg dialog(table.m_psa, dispatch, rack_, nullptr);
    return drv::Drive([&] { return dialog.DoModal(); }, [&](drv::Ui& ui) {
        HWND top = ui.WaitDialog(IDD_WIZ_EDIT_PROPERTIES);
        ThenClose(ui, top, script, [&] { ui.Click(top, IDCANCEL); });
    });
}

long long DialogTableTest::RunSettingsPage(const Script& script)
{
    standin::TestSettingsSheet sheet(rack_);
    if (FAILED(sheet.AddPagesFromSpecifier(L"Orrin.RecoveryPPSpecifier"))) {
        ADD_FAILURE() << "the Recovery page from its specifier";
        return -1;
    }
    return drv::Drive([&] { return sheet.DoModal(); }, [&](drv::Ui& ui) {
        HWND top = ui.WaitWindow(L"Test Settings");
        try {
            // As a click into the page's list.
            FocusControl(ui, ui.Item(SettingsPage(ui, top), 1002));
            ThenClose(ui, top, script, [&] { ui.Click(top, IDCANCEL); });
        } catch (...) {
            // The watchdog closes dialogs only: a script cut short closes the sheet itself.
            ::PostMessageW(top, WM_CLOSE, 0, 0);
            throw;
        }
    });
}

std::vector<DialogCase> DialogTableTest::Cases()
{
    std::vector<DialogCase> cases;
    // The helper lambdas append to cases by reference. The runners they store capture this and
    // their arguments by value, because those runners run after Cases() returns.
    auto wizard = [&](const char* name, std::function<CComPtr<IRecoveryScenario>()> edit, int page) {
        cases.push_back({std::string("wizard ") + name, [this, edit, page](const Script& s) {
                             // A null edit function means a new scenario, which sends the wizard
                             // down its new-scenario path.
                             CComPtr<IRecoveryScenario> scenario = edit ? edit() : nullptr;
                             return RunWizard(scenario, page, s);
                         }});
    };
    // scenario must be set, since the runner calls it without a check.
    auto viewer = [&](const char* name, std::function<CComPtr<IRecoveryScenario>()> scenario, int index, int page) {
        cases.push_back({std::string("viewer ") + name,
                         [this, scenario, index, page](const Script& s) { return RunViewer(scenario(), index, page, s); }});
    };
    cases.push_back({"manager", [this](const Script& s) { return RunManager(s); }});
    cases.push_back({"add dialog", [this](const Script& s) { return RunAddDialog(s); }});
    // Scenarios are built when a case runs, not when the table is made.
    auto error = [this] { return ErrorScenario(); };
    auto popup = [this] { return PopupScenario(); };
    auto crash = [this] { return CrashScenario(); };
    wizard("welcome", nullptr, IDD_WIZ_WELCOME);
    wizard("trigger choice", nullptr, IDD_WIZ_SELECT_TRIGGER);
    wizard("pop-up window", popup, IDD_WIZ_POPUP);
    wizard("test run error", error, IDD_WIZ_ERROR);
    wizard("crash", crash, IDD_WIZ_CRASH);
    wizard("operations", error, IDD_WIZ_OPERATION_LIST);
    // The same page as "operations", but reached with a new scenario that has no operations yet.
    wizard("operations, none yet", nullptr, IDD_WIZ_OPERATION_LIST);
    wizard("test flow", error, IDD_WIZ_TEST_FLOW);
    wizard("description", error, IDD_WIZ_DESCRIPTION);
    wizard("summary", error, IDD_WIZ_SUMMARY);
    // The index is the page's position in the viewer's sheet: 0 for general, 1 for the trigger's
    // page, 2 for operations, 3 for post-recovery.
    viewer("general", error, 0, IDD_PROP_GENERAL);
    viewer("pop-up window", popup, 1, IDD_PROP_POPUP);
    viewer("test run error", error, 1, IDD_PROP_ERROR);
    viewer("crash", crash, 1, IDD_PROP_CRASH);
    viewer("operations", error, 2, IDD_PROP_ACTIONS);
    viewer("post-recovery", error, 3, IDD_PROP_POST_RECOVERY);
    cases.push_back({"Edit Properties", [this](const Script& s) { return RunEditProperties(s); }});
    cases.push_back({"Recovery page in the Test Settings sheet", [this](const Script& s) { return RunSettingsPage(s); }});
    return cases;
}

} // namespace dlgtest
