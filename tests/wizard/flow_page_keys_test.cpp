// The wizard's page changes only through Back and Next. The keys with which a property sheet turns to the
// next or previous page (Control+Tab, Control+Shift+Tab, Control+PageDown, Control+PageUp) leave every page
// of a road where it is, pressed where the keyboard sends them and on the sheet itself; and a tester who
// presses them on the welcome page and then Finish gets no scenario in place of the one handed in.
#include "flow_support.h"

#include "ui/Wnd.h"
#include "wizard/KeyEventCode.h"

namespace {

using namespace flowtest;

class WizardPageKeysTest : public WizardTest {};

struct PageKey {
    const char* name;
    UINT key;
    unsigned modifiers;
};
const PageKey kPageKeys[] = {
    {"Control+Tab", VK_TAB, drv::Ui::kControl},
    {"Control+Shift+Tab", VK_TAB, drv::Ui::kControl | drv::Ui::kShift},
    {"Control+PageDown", VK_NEXT, drv::Ui::kControl},
    {"Control+PageUp", VK_PRIOR, drv::Ui::kControl},
};

// Presses every page key on the sheet's current page, to the window with the focus and to the sheet. False
// (and a failure) at the first key that turned the page.
bool PageKeysKeepThePage(drv::Ui& ui, HWND sheet)
{
    const int page = ui.CurrentPageId(sheet);
    for (const PageKey& k : kPageKeys) {
        for (bool toSheet : {false, true}) {
            HWND target = toSheet ? sheet : ui.Focus();
            if (!target) continue;
            ui.PressKey(target, k.key, k.modifiers);
            const int now = ui.CurrentPageId(sheet);
            if (now != page) {
                const std::string where = toSheet ? " on the sheet" : " on the focus";
                ui.ExpectEq(now, page, std::string(k.name) + where + " keeps page " + std::to_string(page));
                return false;
            }
        }
    }
    return true;
}

TEST_F(WizardPageKeysTest, PageKeysLeaveEveryPageOfARoadWhereItIs)
{
    CComPtr<IRecoveryWizard> wizard = NewWizard();
    ASSERT_TRUE(wizard);
    int pagesSeen = 0;
    HRESULT hr = Run(wizard, [&](drv::Ui& ui) {
        HWND sheet = WaitSheet(ui);
        WalkErrorRoadWithTheRestart(ui, sheet, IDC_WIZ_OPTION_STOP_RUN, L"Lost object", L"", [&](HWND) {
            ++pagesSeen;
            return PageKeysKeepThePage(ui, sheet);
        });
        ui.PressWizardButton(sheet, IDCANCEL);
    });
    EXPECT_EQ(S_FALSE, hr);
    // Welcome, trigger choice, error, operation list, operation choice, list again, options, name, summary.
    EXPECT_EQ(9, pagesSeen);
}

// The road of the report: Control+Shift+Tab on the welcome page, then Finish if the sheet offers it.
TEST_F(WizardPageKeysTest, ControlShiftTabOnWelcomeThenFinishHandsBackNoOtherScenario)
{
    struct Case {
        const char* what;
        bool edit;
        bool withOperation;
        const wchar_t* name;
    };
    const Case cases[] = {
        {"new scenario", false, false, nullptr},
        {"edit of a whole scenario", true, true, L"Lost login"},
        {"edit of a scenario without a name", true, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CComPtr<IRecoveryWizard> wizard = NewWizard();
        ASSERT_TRUE(wizard);
        CComPtr<IRecoveryScenario> handedIn;
        if (c.edit) {
            std::vector<CComPtr<IUnknown>> operations;
            if (c.withOperation)
                operations.push_back(CComPtr<IUnknown>(NewKeyboardAction(KeyEventCode::EnterEvents()).p));
            handedIn = NewScenario(NewErrorTrigger(0), operations, 2, L"d");
            ASSERT_EQ(S_OK, wizard->put_Scenario(handedIn));
            if (c.name) { ASSERT_EQ(S_OK, wizard->put_ScenarioName(CComBSTR(c.name))); }
        }
        HRESULT hr = Run(wizard, [&](drv::Ui& ui) {
            HWND sheet = WaitSheet(ui);
            ui.PressKeyOnFocus(VK_TAB, drv::Ui::kControl | drv::Ui::kShift);
            ui.ExpectEq(ui.CurrentPageId(sheet), IDD_WIZ_WELCOME, "the page after Control+Shift+Tab");
            if (ReadButtons(ui, sheet).finish) ui.PressWizardButton(sheet, ID_WIZFINISH);
            if (::IsWindow(sheet)) ui.PressWizardButton(sheet, IDCANCEL);
        });
        EXPECT_EQ(S_FALSE, hr);
        if (!c.edit) continue;
        CComPtr<IUnknown> held;
        ASSERT_EQ(S_OK, wizard->get_Scenario(&held));
        EXPECT_TRUE(held.IsEqualObject(handedIn)) << "the scenario handed in is kept";
        CComBSTR name;
        ASSERT_EQ(S_OK, wizard->get_ScenarioName(&name));
        EXPECT_EQ(std::wstring(c.name ? c.name : L""), std::wstring(name.m_str ? name.m_str : L""));
    }
}

} // namespace
