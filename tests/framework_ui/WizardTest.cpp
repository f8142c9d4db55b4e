// Wizard and plain property sheets: navigation by template id, 0 and -1, refused activation, the Back,
// Next and Finish buttons, Finish told from Cancel, keys seen by PreTranslateMessage before the page, the
// page keys that turn a plain sheet's pages and never a wizard's, help routed from the sheet's Help button,
// and the page finding its sheet from its first WM_INITDIALOG.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/DialogDriver.h"
#include "TestIds.h"
#include "TestSupport.h"

namespace {

// Chooses which buttons a WizPage posts when it becomes active.
enum Position { kFirst, kMiddle, kLast };

// A wizard page whose navigation answers, refusals, faults and swallowed key are set by a test
// before DoModal; the counters and sheetAtInit are read after the run. PSP_HASHELP makes the
// sheet's Help button usable while the page is active.
class WizPage : public CPropertyPage {
public:
    WizPage(UINT id, Position position) : CPropertyPage(id), position(position) { m_psp.dwFlags |= PSP_HASHELP; }

    Position position;
    // Returned from OnWizardBack and OnWizardNext: 0 moves to the neighbour, -1 stays, and a
    // template id such as IDD_WIZ3 jumps to that page.
    LRESULT back = 0;
    LRESULT next = 0;
    // When set, OnSetActive answers FALSE before the base call, and the sheet goes past this page
    // in the direction it was moving.
    bool refuseActivation = false;
    bool refuseFinish = false;
    // Faults met on the way: Next raises once; Finish raises once (and is refused by it), or gets past a fault
    // stopped inside it.
    bool nextRaisesOnce = false;
    bool finishRaisesOnce = false;
    bool finishMeetsAFault = false;
    // When false, Next is posted disabled; on the last page Finish is posted disabled instead.
    bool complete = true;
    // 0 swallows nothing; otherwise a WM_KEYDOWN of this key aimed at the page's IDC_PAGE_EDIT is
    // eaten and counted in swallowed.
    UINT swallowKey = 0;

    CPropertySheet* sheetAtInit = nullptr;
    int finishCalls = 0;
    int swallowed = 0;

protected:
    BOOL OnInitDialog() override
    {
        // Taken before the base OnInitDialog, so the navigation test proves the page already knows
        // its sheet at its first WM_INITDIALOG.
        sheetAtInit = GetSheet();
        return CPropertyPage::OnInitDialog();
    }
    BOOL OnSetActive() override
    {
        if (refuseActivation) return FALSE;
        CPropertyPage::OnSetActive();
        // As the wizard pages do it: posted, and Finish only on a complete last page.
        LPARAM buttons = 0;
        switch (position) {
        case kFirst: buttons = complete ? PSWIZB_NEXT | PSWIZB_DISABLEDFINISH : PSWIZB_DISABLEDFINISH; break;
        case kMiddle: buttons = PSWIZB_BACK | (complete ? PSWIZB_NEXT : 0) | PSWIZB_DISABLEDFINISH; break;
        case kLast: buttons = complete ? PSWIZB_BACK | PSWIZB_FINISH : PSWIZB_BACK | PSWIZB_DISABLEDFINISH; break;
        }
        ::PostMessageW(::GetParent(m_hWnd), PSM_SETWIZBUTTONS, 0, buttons);
        return TRUE;
    }
    LRESULT OnWizardBack() override { return back; }
    LRESULT OnWizardNext() override
    {
        // The flag is cleared before the throw, so only the first press raises and the next press
        // returns next as usual.
        if (nextRaisesOnce) {
            nextRaisesOnce = false;
            throw std::runtime_error("next failed");
        }
        return next;
    }
    BOOL OnWizardFinish() override
    {
        // Counted before any throw, so a Finish that raises still counts; the raise-then-retry
        // case expects 2 calls.
        ++finishCalls;
        if (finishRaisesOnce) {
            finishRaisesOnce = false;
            throw std::runtime_error("finish failed");
        }
        // What a window procedure reached from Finish does when something raises inside it.
        if (finishMeetsAFault) fw::FirewallVoid("finish step", [] { throw std::runtime_error("step failed"); });
        // FALSE keeps the wizard open on the last page; TRUE lets DoModal end with ID_WIZFINISH.
        return !refuseFinish;
    }
    BOOL PreTranslateMessage(MSG* msg) override
    {
        // Only that key on that edit is kept; other keys and windows go to the base class. TRUE
        // means the message is never dispatched, so the edit never sees it.
        if (swallowKey && msg->message == WM_KEYDOWN && msg->wParam == swallowKey &&
            msg->hwnd == GetDlgItemHandle(IDC_PAGE_EDIT)) {
            ++swallowed;
            return TRUE;
        }
        return CPropertyPage::PreTranslateMessage(msg);
    }
};

// Adds an ID_HELP handler. Only the first wizard page is one, so Help pressed on any other page
// falls through to the sheet's handler.
class HelpfulPage : public WizPage {
public:
    using WizPage::WizPage;
    int helpCount = 0;

protected:
    void OnHelp() { ++helpCount; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(HelpfulPage, WizPage)
    ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

class TestSheet : public CPropertySheet {
public:
    // The caption comes from IDS_WIZARD_TITLE in the string table. PSH_WIZARDHASFINISH keeps
    // Finish visible on every page, which is why the first page shows it disabled.
    explicit TestSheet(bool wizard) : CPropertySheet(IDS_WIZARD_TITLE)
    {
        if (wizard) m_psh.dwFlags |= PSH_WIZARD | PSH_WIZARDHASFINISH | PSH_HASHELP;
    }
    int helpCount = 0;

protected:
    // Reached for ID_HELP only when the active page does not handle the command itself.
    void OnHelp() { ++helpCount; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TestSheet, CPropertySheet)
    ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

// Four pages: 2001 first, 2002 and 2003 in the middle, 2004 last.
struct Wizard {
    // The pages are added in template order, so the sheet's page index equals id minus IDD_WIZ1.
    // That order is what PSM_SETCURSEL relies on in the page-key test.
    Wizard() : sheet(true)
    {
        pages[0] = std::make_unique<HelpfulPage>(IDD_WIZ1, kFirst);
        pages[1] = std::make_unique<WizPage>(IDD_WIZ2, kMiddle);
        pages[2] = std::make_unique<WizPage>(IDD_WIZ3, kMiddle);
        pages[3] = std::make_unique<WizPage>(IDD_WIZ4, kLast);
        for (auto& page : pages) sheet.AddPage(page.get());
    }
    // Example: IDD_WIZ3 (2003) gives index 2. Any id outside 2001 to 2004 indexes past the array.
    WizPage& Page(int id) { return *pages[static_cast<size_t>(id - IDD_WIZ1)]; }
    TestSheet sheet;
    std::unique_ptr<WizPage> pages[4];
};

// The sheet window of the wizard: the top-level parent of its current page.
HWND WaitSheet(drv::Ui& ui)
{
    // The sheet is found as the first page's parent, so this works only while the first page is
    // the one shown at start.
    HWND page = ui.WaitDialog(IDD_WIZ1);
    return ::GetParent(page);
}

struct Step {
    int button;   // ID_WIZNEXT or ID_WIZBACK
    int expected; // the page shown afterwards
};

// configure runs on a fresh Wizard before DoModal. steps are pressed in order, and after each one
// the current page is checked against expected.
struct NavigationCase {
    const char* name;
    void (*configure)(Wizard&);
    std::vector<Step> steps;
};

TEST(WizardTest, NavigationByTemplateIdZeroAndMinusOne)
{
    // Trace of "-1 stays": Next on page 1 returns 0 and goes to 2; Next on page 2 returns -1 and
    // stays on 2; Back returns 0 and goes to 1. In the refusal case, Next from 2 goes past the
    // refusing page 3 to 4, and Back from 4 goes past it to 2.
    const NavigationCase cases[] = {
        {"0 goes to the neighbour", [](Wizard&) {},
         {{ID_WIZNEXT, IDD_WIZ2}, {ID_WIZNEXT, IDD_WIZ3}, {ID_WIZNEXT, IDD_WIZ4}, {ID_WIZBACK, IDD_WIZ3}}},
        {"a template id jumps; Back has no history", [](Wizard& w) { w.Page(IDD_WIZ1).next = IDD_WIZ3; },
         {{ID_WIZNEXT, IDD_WIZ3}, {ID_WIZBACK, IDD_WIZ2}, {ID_WIZBACK, IDD_WIZ1}}},
        {"back by template id", [](Wizard& w) { w.Page(IDD_WIZ4).back = IDD_WIZ1; },
         {{ID_WIZNEXT, IDD_WIZ2}, {ID_WIZNEXT, IDD_WIZ3}, {ID_WIZNEXT, IDD_WIZ4}, {ID_WIZBACK, IDD_WIZ1}}},
        {"-1 stays", [](Wizard& w) { w.Page(IDD_WIZ2).next = -1; },
         {{ID_WIZNEXT, IDD_WIZ2}, {ID_WIZNEXT, IDD_WIZ2}, {ID_WIZBACK, IDD_WIZ1}}},
        {"a page refusing activation is skipped both ways", [](Wizard& w) { w.Page(IDD_WIZ3).refuseActivation = true; },
         {{ID_WIZNEXT, IDD_WIZ2}, {ID_WIZNEXT, IDD_WIZ4}, {ID_WIZBACK, IDD_WIZ2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new Wizard for each case, so flags and counters from one run never reach the next.
        Wizard wizard;
        c.configure(wizard);
        // Drive runs DoModal while the script acts on the windows. The script must end the dialog,
        // here with Cancel, for DoModal to return.
        INT_PTR result = drv::Drive([&] { return wizard.sheet.DoModal(); }, [&](drv::Ui& ui) {
            HWND sheet = WaitSheet(ui);
            int step = 0;
            for (const Step& s : c.steps) {
                ui.PressWizardButton(sheet, s.button);
                ui.ExpectEq(ui.CurrentPageId(sheet), s.expected, "page after step " + std::to_string(++step));
            }
            ui.PressWizardButton(sheet, IDCANCEL);
        });
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(wizard.Page(IDD_WIZ1).sheetAtInit, &wizard.sheet) << "the first page found its sheet at init";
    }
}

TEST(WizardTest, ButtonsFollowThePagePositionAndCompleteness)
{
    Wizard wizard;
    // Page 2 starts incomplete and jumps to page 4, so the last page is reached only once page 2
    // is complete.
    wizard.Page(IDD_WIZ2).complete = false;
    wizard.Page(IDD_WIZ2).next = IDD_WIZ4; // reached through the incomplete page only after it completes
    INT_PTR result = drv::Drive([&] { return wizard.sheet.DoModal(); }, [&](drv::Ui& ui) {
        HWND sheet = WaitSheet(ui);
        // Lets the PSM_SETWIZBUTTONS posted by OnSetActive be handled before any button state is
        // read.
        ui.Settle();
        ui.Expect(!ui.Enabled(sheet, ID_WIZBACK), "first page: Back disabled");
        ui.Expect(ui.Enabled(sheet, ID_WIZNEXT), "first page: Next enabled");
        ui.Expect(ui.Visible(sheet, ID_WIZFINISH) && !ui.Enabled(sheet, ID_WIZFINISH), "first page: Finish shown disabled");

        ui.PressWizardButton(sheet, ID_WIZNEXT);
        ui.Expect(ui.Enabled(sheet, ID_WIZBACK), "incomplete middle page: Back enabled");
        ui.Expect(!ui.Enabled(sheet, ID_WIZNEXT), "incomplete middle page: Next disabled");
        ui.Expect(!ui.Enabled(sheet, ID_WIZFINISH), "incomplete middle page: Finish disabled");
        // PressWizardButton raises DriverError on a disabled button; the test takes that as the
        // refused press.
        bool refused = false;
        try {
            ui.PressWizardButton(sheet, ID_WIZNEXT);
        } catch (const drv::DriverError&) {
            refused = true;
        }
        ui.Expect(refused, "a disabled Next cannot be pressed");
        ui.ExpectEq(ui.CurrentPageId(sheet), IDD_WIZ2, "still on the incomplete page");

        // The page completes: the buttons change once the posted message is handled.
        ::PostMessageW(sheet, PSM_SETWIZBUTTONS, 0, PSWIZB_BACK | PSWIZB_NEXT | PSWIZB_DISABLEDFINISH);
        ui.Settle();
        ui.Expect(ui.Enabled(sheet, ID_WIZNEXT), "completed middle page: Next enabled");
        ui.PressWizardButton(sheet, ID_WIZNEXT);
        ui.ExpectEq(ui.CurrentPageId(sheet), IDD_WIZ4, "last page");
        ui.Expect(ui.Enabled(sheet, ID_WIZBACK), "last page: Back enabled");
        ui.Expect(ui.Enabled(sheet, ID_WIZFINISH), "last page: Finish enabled");
        ui.PressWizardButton(sheet, ID_WIZFINISH);
    });
    // A wizard ended by Finish returns ID_WIZFINISH, not IDOK.
    EXPECT_EQ(result, static_cast<INT_PTR>(ID_WIZFINISH));
}

struct EndCase {
    const char* name;
    bool refuseFinish;
    // Drives the open wizard to its end; receives the sheet window.
    void (*end)(drv::Ui&, HWND sheet);
    INT_PTR expected;
    int finishCalls;
};

// Three Next presses go from page 1 to page 4 only when every page returns 0 and none refuses
// activation.
void GoToLastPage(drv::Ui& ui, HWND sheet)
{
    for (int i = 0; i < 3; ++i) ui.PressWizardButton(sheet, ID_WIZNEXT);
}

TEST(WizardTest, FinishIsToldFromCancel)
{
    // finishCalls stays 0 in the Cancel and Escape cases because OnWizardFinish never runs. In the
    // refused case Finish runs once and leaves the wizard open until Cancel.
    const EndCase cases[] = {
        {"Finish", false, [](drv::Ui& ui, HWND s) { GoToLastPage(ui, s); ui.PressWizardButton(s, ID_WIZFINISH); },
         ID_WIZFINISH, 1},
        {"Cancel on the last page", false, [](drv::Ui& ui, HWND s) { GoToLastPage(ui, s); ui.PressWizardButton(s, IDCANCEL); },
         IDCANCEL, 0},
        {"Cancel on the first page", false, [](drv::Ui& ui, HWND s) { ui.PressWizardButton(s, IDCANCEL); }, IDCANCEL, 0},
        {"Escape", false, [](drv::Ui& ui, HWND s) {
             // Escape is pressed on the current page's edit, found through PSM_GETCURRENTPAGEHWND,
             // and ends the wizard as Cancel.
             ui.PressKey(ui.Item(reinterpret_cast<HWND>(ui.Send(s, PSM_GETCURRENTPAGEHWND)), IDC_PAGE_EDIT), VK_ESCAPE);
         }, IDCANCEL, 0},
        {"Finish refused, then Cancel", true, [](drv::Ui& ui, HWND s) {
             GoToLastPage(ui, s);
             ui.PressWizardButton(s, ID_WIZFINISH);
             ui.Expect(::IsWindowVisible(s) != FALSE, "wizard still open after a refused Finish");
             ui.PressWizardButton(s, IDCANCEL);
         }, IDCANCEL, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Wizard wizard;
        wizard.Page(IDD_WIZ4).refuseFinish = c.refuseFinish;
        INT_PTR result = drv::Drive([&] { return wizard.sheet.DoModal(); }, [&](drv::Ui& ui) { c.end(ui, WaitSheet(ui)); });
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(wizard.Page(IDD_WIZ4).finishCalls, c.finishCalls);
    }
}

TEST(WizardTest, FinishTellsWhetherSomethingFaultedWhileItRan)
{
    struct Case {
        const char* name;
        bool nextRaisesOnce;
        bool finishRaisesOnce;
        bool finishMeetsAFault;
        int finishCalls;
        bool finishFaulted;
    };
    // In the third case the raise refuses the first Finish and the second press succeeds, giving 2
    // calls with FinishFaulted false. Only the fourth case, a fault stopped inside the Finish that
    // ended the wizard, reports true.
    const Case cases[] = {
        {"a clean run", false, false, false, 1, false},
        {"a fault on the way that the wizard got past", true, false, false, 1, false},
        {"a Finish refused by its fault, then a clean one", false, true, false, 2, false},
        {"a fault inside the Finish that went on", false, false, true, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uitest::CaughtExceptions caught;
        Wizard wizard;
        wizard.Page(IDD_WIZ1).nextRaisesOnce = c.nextRaisesOnce;
        wizard.Page(IDD_WIZ4).finishRaisesOnce = c.finishRaisesOnce;
        wizard.Page(IDD_WIZ4).finishMeetsAFault = c.finishMeetsAFault;
        INT_PTR result = drv::Drive([&] { return wizard.sheet.DoModal(); }, [&](drv::Ui& ui) {
            HWND s = WaitSheet(ui);
            // A raising Next stays on its page; the next press goes on.
            if (c.nextRaisesOnce) ui.PressWizardButton(s, ID_WIZNEXT);
            GoToLastPage(ui, s);
            // Makes sure page 4 is active before Finish is pressed.
            ui.WaitPage(s, IDD_WIZ4);
            ui.PressWizardButton(s, ID_WIZFINISH);
            if (c.finishRaisesOnce) ui.PressWizardButton(s, ID_WIZFINISH);
        });
        EXPECT_EQ(result, static_cast<INT_PTR>(ID_WIZFINISH));
        EXPECT_EQ(wizard.Page(IDD_WIZ4).finishCalls, c.finishCalls);
        EXPECT_EQ(wizard.sheet.FinishFaulted(), c.finishFaulted);
        // Every faulting case raises exactly once, and the firewall reports each raise once; the
        // clean run reports nothing.
        EXPECT_EQ(caught.entries.size(), (c.nextRaisesOnce || c.finishRaisesOnce || c.finishMeetsAFault) ? 1u : 0u);
    }
}

TEST(WizardTest, PreTranslateMessageSeesKeysBeforeThePage)
{
    Wizard wizard;
    // Page 2 keeps Delete and page 3 keeps Return, each only on its IDC_PAGE_EDIT.
    wizard.Page(IDD_WIZ2).swallowKey = VK_DELETE;
    wizard.Page(IDD_WIZ3).swallowKey = VK_RETURN;
    INT_PTR result = drv::Drive([&] { return wizard.sheet.DoModal(); }, [&](drv::Ui& ui) {
        HWND sheet = WaitSheet(ui);
        ui.PressWizardButton(sheet, ID_WIZNEXT);
        HWND page = ui.WaitPage(sheet, IDD_WIZ2);
        ui.Type(page, IDC_PAGE_EDIT, L"abc");
        HWND edit = ui.Item(page, IDC_PAGE_EDIT);
        // The caret goes to 0, so a Delete that reached the edit would remove the "a".
        ui.Send(edit, EM_SETSEL, 0, 0);
        ui.PressKey(edit, VK_DELETE);
        ui.ExpectEq(ui.WindowText(edit), L"abc", "a key the page keeps never reaches the edit");
        ui.PressKey(edit, VK_RIGHT);
        DWORD caret = 0;
        ui.Send(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&caret), 0);
        // Right moves the caret from 0 to 1, and EM_GETSEL writes that start position into caret.
        ui.ExpectEq(caret, 1, "other keys reach the edit");

        ui.PressWizardButton(sheet, ID_WIZNEXT);
        page = ui.WaitPage(sheet, IDD_WIZ3);
        // Had Return reached the dialog, it would press a sheet button; the page staying on 3 with
        // the wizard open shows the page kept it.
        ui.PressKey(ui.Item(page, IDC_PAGE_EDIT), VK_RETURN);
        ui.ExpectEq(ui.CurrentPageId(sheet), IDD_WIZ3, "Return kept by the page does not press a sheet button");
        ui.Expect(::IsWindowVisible(sheet) != FALSE, "wizard still open");
        ui.PressWizardButton(sheet, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(wizard.Page(IDD_WIZ2).swallowed, 1);
    EXPECT_EQ(wizard.Page(IDD_WIZ3).swallowed, 1);
}

// The keys with which the system's sheet turns to the next or previous page by index.
struct PageKey {
    const char* name;
    UINT key;
    unsigned modifiers;
};
// The order matters to the plain-sheet test: from its first page, Control+Shift+Tab wraps to the
// last page, Control+Tab wraps back to the first, PageDown goes to the second and PageUp goes
// back.
const PageKey kPageKeys[] = {
    {"Control+Shift+Tab", VK_TAB, drv::Ui::kControl | drv::Ui::kShift},
    {"Control+Tab", VK_TAB, drv::Ui::kControl},
    {"Control+PageDown", VK_NEXT, drv::Ui::kControl},
    {"Control+PageUp", VK_PRIOR, drv::Ui::kControl},
};

TEST(WizardTest, PageKeysNeverTurnAWizardsPage)
{
    Wizard wizard;
    std::vector<std::string> turned;
    INT_PTR result = drv::Drive([&] { return wizard.sheet.DoModal(); }, [&](drv::Ui& ui) {
        HWND sheet = WaitSheet(ui);
        // Page 3 is not visited; the while loop presses Next until the current page is the one
        // wanted.
        for (int page : {IDD_WIZ1, IDD_WIZ2, IDD_WIZ4}) {
            while (ui.CurrentPageId(sheet) != page) ui.PressWizardButton(sheet, ID_WIZNEXT);
            HWND edit = ui.Item(ui.WaitPage(sheet, page), IDC_PAGE_EDIT);
            for (const PageKey& k : kPageKeys) {
                // Where the keyboard sends it, to a plain edit on the page, and to the sheet itself.
                for (HWND target : {ui.Focus(), edit, sheet}) {
                    // Focus can be null, and that target is skipped.
                    if (!target) continue;
                    ui.PressKey(target, k.key, k.modifiers);
                    if (ui.CurrentPageId(sheet) == page) continue;
                    turned.push_back(std::string(k.name) + " on page " + std::to_string(page));
                    // A turned page is recorded and set back by index (page minus IDD_WIZ1), so
                    // every key starts from the page under test.
                    ui.Send(sheet, PSM_SETCURSEL, static_cast<WPARAM>(page - IDD_WIZ1), 0);
                }
            }
        }
        ui.PressWizardButton(sheet, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    // Compared against an empty vector so a failure prints each key that turned a page.
    EXPECT_EQ(std::vector<std::string>{}, turned);
}

TEST(WizardTest, HelpButtonReachesThePageOrElseTheSheet)
{
    Wizard wizard;
    INT_PTR result = drv::Drive([&] { return wizard.sheet.DoModal(); }, [&](drv::Ui& ui) {
        HWND sheet = WaitSheet(ui);
        // On page 1 Help reaches HelpfulPage; on page 2, a plain WizPage, it falls to the sheet.
        // Each count ends at 1.
        ui.PressWizardButton(sheet, IDHELP);
        ui.PressWizardButton(sheet, ID_WIZNEXT);
        ui.WaitPage(sheet, IDD_WIZ2);
        ui.PressWizardButton(sheet, IDHELP);
        ui.PressWizardButton(sheet, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    // Page returns WizPage&, but page 1 was made as a HelpfulPage, so the downcast holds.
    EXPECT_EQ(static_cast<HelpfulPage&>(wizard.Page(IDD_WIZ1)).helpCount, 1);
    EXPECT_EQ(wizard.sheet.helpCount, 1);
}

// ---- plain sheet ------------------------------------------------------------------------------------------------

class ApplyPage : public CPropertyPage {
public:
    // A plain sheet page that counts OnApply and OnReset calls; OnApply always accepts.
    explicit ApplyPage(UINT id) : CPropertyPage(id) {}
    int applied = 0;
    int reset = 0;

protected:
    BOOL OnApply() override
    {
        ++applied;
        return TRUE;
    }
    void OnReset() override { ++reset; }
};

struct PlainCase {
    const char* name;
    int button;
    INT_PTR expected;
    int applied;
};

TEST(PropertySheetTest, OkAppliesAndIsToldFromCancel)
{
    // OK applies the page that was shown once; Cancel applies nothing.
    const PlainCase cases[] = {
        {"OK", IDOK, IDOK, 1},
        {"Cancel", IDCANCEL, IDCANCEL, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestSheet sheet(false);
        ApplyPage first(IDD_PLAINPAGE);
        // The second page is never selected, so its window is never made and OnApply is never
        // called on it.
        ApplyPage second(IDD_WIZ2);
        sheet.AddPage(&first);
        sheet.AddPage(&second);
        INT_PTR result = drv::Drive([&] { return sheet.DoModal(); }, [&](drv::Ui& ui) {
            HWND page = ui.WaitDialog(IDD_PLAINPAGE);
            HWND s = ::GetParent(page);
            // The caption is the IDS_WIZARD_TITLE string passed to TestSheet.
            ui.ExpectEq(ui.WindowText(s), L"Test Wizard", "sheet caption from the string table");
            ui.PressWizardButton(s, c.button);
        });
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(first.applied, c.applied);
        EXPECT_EQ(second.applied, 0) << "a page never shown is never applied";
    }
}

TEST(PropertySheetTest, PageKeysTurnThePagesOfAPlainSheet)
{
    TestSheet sheet(false);
    ApplyPage first(IDD_PLAINPAGE);
    ApplyPage second(IDD_WIZ2);
    ApplyPage third(IDD_WIZ3);
    for (ApplyPage* page : {&first, &second, &third}) sheet.AddPage(page);
    std::vector<int> pages;
    INT_PTR result = drv::Drive([&] { return sheet.DoModal(); }, [&](drv::Ui& ui) {
        HWND s = ::GetParent(ui.WaitDialog(IDD_PLAINPAGE));
        for (const PageKey& k : kPageKeys) {
            // Sent to whichever window has the focus, as the keyboard would send it.
            ui.PressKeyOnFocus(k.key, k.modifiers);
            pages.push_back(ui.CurrentPageId(s));
        }
        ui.PressWizardButton(s, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    // Back past the first page to the last, on past the last to the first, then forward and back by one.
    EXPECT_EQ((std::vector<int>{IDD_WIZ3, IDD_PLAINPAGE, IDD_WIZ2, IDD_PLAINPAGE}), pages);
}

// A page whose edit holds an int through DDX_Text. Text that does not parse fails the exchange,
// and the framework then asks a message box, which the test answers.
class NumberPage : public CPropertyPage {
public:
    NumberPage() : CPropertyPage(IDD_NUMBERPAGE) {}
    int value = 0;
    int applied = 0;
    int appliedValue = -1;

protected:
    BOOL OnInitDialog() override
    {
        BOOL result = CPropertyPage::OnInitDialog();
        // The base OnInitDialog writes value into the edit, which sends EN_CHANGE. OnEdit ignores
        // it while ready_ is false, so Apply starts disabled.
        ready_ = true; // the initial text is no change by the user
        return result;
    }
    void DoDataExchange(CDataExchange* dx) override { DDX_Text(dx, IDC_PAGE_EDIT, value); }
    BOOL OnApply() override
    {
        ++applied;
        appliedValue = value;
        return TRUE;
    }
    void OnEdit()
    {
        // SetModified(TRUE) enables the sheet's Apply button until the page is applied.
        if (ready_) SetModified(TRUE);
    }
    bool ready_ = false;
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(NumberPage, CPropertyPage)
    ON_EN_CHANGE(IDC_PAGE_EDIT, OnEdit)
END_MESSAGE_MAP()

TEST(PropertySheetTest, ModifiedPageEnablesApplyAndABadValueKeepsThePage)
{
    // Answers the one box the unparsable "x" raises, so it never waits for a user.
    uitest::AnsweredMessageBoxes boxes(IDOK);
    CPropertySheet sheet(L"Numbers");
    NumberPage page;
    sheet.AddPage(&page);
    INT_PTR result = drv::Drive([&] { return sheet.DoModal(); }, [](drv::Ui& ui) {
        HWND p = ui.WaitDialog(IDD_NUMBERPAGE);
        HWND s = ::GetParent(p);
        ui.Expect(!ui.Enabled(s, ID_APPLY_NOW), "Apply disabled before any change");
        ui.Type(p, IDC_PAGE_EDIT, L"12");
        ui.Expect(ui.Enabled(s, ID_APPLY_NOW), "a change enables Apply");
        ui.Click(s, ID_APPLY_NOW);
        ui.Expect(!ui.Enabled(s, ID_APPLY_NOW), "Apply disabled again after applying");
        // "x" does not parse as an int: OK shows the box and the sheet stays open without
        // applying.
        ui.Type(p, IDC_PAGE_EDIT, L"x");
        ui.Click(s, IDOK);
        ui.Expect(::IsWindowVisible(s) != FALSE, "a value that does not parse keeps the sheet open");
        ui.Type(p, IDC_PAGE_EDIT, L"5");
        ui.Click(s, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    // Two applies, Apply with 12 and OK with 5; the OK with "x" never reached OnApply.
    EXPECT_EQ(page.applied, 2);
    EXPECT_EQ(page.appliedValue, 5);
    EXPECT_EQ(boxes.texts.size(), 1u);
}

// A sheet without an Apply button that hides OK and renames Cancel, and records whether a page
// existed when its own initialisation ran.
class CloseOnlySheet : public CPropertySheet {
public:
    // PSH_NOAPPLYNOW removes the Apply button, so only OK and Cancel are changed below.
    CloseOnlySheet() : CPropertySheet(L"Read Only") { m_psh.dwFlags |= PSH_NOAPPLYNOW; }
    int pagesAtInit = -1;

protected:
    BOOL OnInitDialog() override
    {
        BOOL result = CPropertySheet::OnInitDialog();
        // The system's set-up has run: the first page exists, the buttons can be changed.
        pagesAtInit = GetActivePage() ? 1 : 0;
        ::ShowWindow(::GetDlgItem(m_hWnd, IDOK), SW_HIDE);
        ::SetDlgItemTextW(m_hWnd, IDCANCEL, L"Close");
        return result;
    }
};

TEST(PropertySheetTest, SheetInitialisationRunsAfterTheSystemSetUp)
{
    CloseOnlySheet sheet;
    ApplyPage page(IDD_PLAINPAGE);
    sheet.AddPage(&page);
    INT_PTR result = drv::Drive([&] { return sheet.DoModal(); }, [](drv::Ui& ui) {
        HWND s = ::GetParent(ui.WaitDialog(IDD_PLAINPAGE));
        ui.Expect(!ui.Visible(s, IDOK), "OK hidden");
        ui.ExpectEq(ui.Text(s, IDCANCEL), L"Close", "Cancel renamed");
        ui.PressWizardButton(s, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(sheet.pagesAtInit, 1);
    EXPECT_EQ(page.applied, 0);
}

// ---- faults inside a sheet ------------------------------------------------------------------------------------

enum class Fault { kNone, kException, kSystem };

// A page that raises in OnInitDialog after the base call, either a C++ exception or a structured
// access violation, chosen by fault_.
class FaultingPage : public CPropertyPage {
public:
    FaultingPage(UINT id, Fault fault) : CPropertyPage(id), fault_(fault) {}

protected:
    BOOL OnInitDialog() override
    {
        CPropertyPage::OnInitDialog();
        if (fault_ == Fault::kException) throw std::runtime_error("page start-up failed");
        // What a component faulting inside the page's start-up raises.
        if (fault_ == Fault::kSystem) ::RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
        return TRUE;
    }

private:
    Fault fault_;
};

TEST(PropertySheetTest, FaultsInsideTheRunAreSeenByItsWatcher)
{
    struct Case {
        const char* name;
        Fault fault;
        bool faulted;
    };
    // Both faulting cases must be seen by the FaultWatch, but only the C++ exception reaches the
    // firewall's reporter as an entry.
    const Case cases[] = {
        {"a run without faults", Fault::kNone, false},
        {"an exception stopped at the page", Fault::kException, true},
        {"a system exception the system swallowed", Fault::kSystem, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uitest::CaughtExceptions caught;
        TestSheet sheet(false);
        ApplyPage first(IDD_PLAINPAGE);
        FaultingPage second(IDD_WIZ2, c.fault);
        sheet.AddPage(&first);
        sheet.AddPage(&second);
        // Made before the run, so Faulted() afterwards reports whether any fault was met during
        // this sheet's life.
        fw::FaultWatch watch;
        drv::Drive([&] { return sheet.DoModal(); }, [&](drv::Ui& ui) {
            HWND s = ::GetParent(ui.WaitDialog(IDD_PLAINPAGE));
            // The second page is made when it is first shown.
            ui.Send(s, PSM_SETCURSEL, 1, 0);
            ui.Settle();
            // A sheet whose page went with the fault may have ended already.
            ::PostMessageW(s, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
        });
        EXPECT_EQ(c.faulted, watch.Faulted());
        EXPECT_EQ(c.fault == Fault::kException ? 1u : 0u, caught.entries.size());
        // A later run without faults is clean again.
        fw::FaultWatch after;
        // A new sheet under a new FaultWatch shows that an earlier fault does not leave the next
        // run marked as faulted.
        TestSheet clean(false);
        ApplyPage only(IDD_PLAINPAGE);
        clean.AddPage(&only);
        drv::Drive([&] { return clean.DoModal(); }, [&](drv::Ui& ui) {
            ui.PressWizardButton(::GetParent(ui.WaitDialog(IDD_PLAINPAGE)), IDCANCEL);
        });
        EXPECT_FALSE(after.Faulted());
    }
}

} // namespace
