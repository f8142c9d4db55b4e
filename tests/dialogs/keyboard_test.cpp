// The keyboard in every dialog and sheet, driven by real key messages through the dialog thread's queue: Tab
// and Shift+Tab go round every enabled control in order and leave none trapped, Control+Tab changes the
// viewer's page, Enter and Escape do what the default and Cancel buttons say, from the multi-line texts too.
#include "dialogs_support.h"

#include <commctrl.h>
#include <prsht.h>

#include "subsystems/management_ids.h"
#include "subsystems/properties_ids.h"

namespace {

using namespace dlgtest;

constexpr long long kStaysOpen = -100;

class KeyboardTest : public DialogTableTest {};

// Presses Tab (or Shift+Tab) as often as there are stops and checks each step lands on the next stop in order.
void WalkTabOrder(drv::Ui& ui, HWND top, bool back)
{
    const std::vector<HWND> stops = TabStops(top);
    ui.Expect(stops.size() >= 2, "at least two controls to tab between");
    int at = StopOf(stops, ui.Focus());
    if (at < 0) {
        ui.Expect(false, "the focus starts on a stop: " + Describe(ui.Focus()));
        return;
    }
    const int count = static_cast<int>(stops.size());
    std::string expected, seen;
    for (int step = 1; step <= count; ++step) {
        ui.PressKeyOnFocus(VK_TAB, back ? drv::Ui::kShift : drv::Ui::kNone);
        ui.Settle();
        const int want = ((at + (back ? -step : step)) % count + count) % count;
        const int got = StopOf(stops, ui.Focus());
        expected += Describe(stops[static_cast<size_t>(want)]) + "; ";
        seen += (got >= 0 ? Describe(stops[static_cast<size_t>(got)]) : "outside: " + Describe(ui.Focus())) + "; ";
    }
    if (expected != seen)
        ui.Expect(false, std::string(back ? "Shift+Tab" : "Tab") + " goes round every control in order\n  expected: " +
                             expected + "\n  got:      " + seen);
}

TEST_F(KeyboardTest, TabAndShiftTabGoRoundEveryControlInOrder)
{
    for (const DialogCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        c.run([&](drv::Ui& ui, HWND top) {
            WalkTabOrder(ui, top, false);
            WalkTabOrder(ui, top, true);
        });
    }
}

TEST_F(KeyboardTest, ControlTabChangesTheViewersPage)
{
    // From the General page's description, a multi-line text, and from a plain control.
    for (int from : {IDC_PROP_DESCRIPTION, IDC_PROP_NAME}) {
        SCOPED_TRACE(from);
        std::vector<int> pages;
        RunViewer(ErrorScenario(), 0, IDD_PROP_GENERAL, [&](drv::Ui& ui, HWND top) {
            HWND page = ui.WaitPage(top, IDD_PROP_GENERAL);
            FocusControl(ui, ui.Item(page, from));
            ui.PressKeyOnFocus(VK_TAB, drv::Ui::kControl);
            pages.push_back(ui.CurrentPageId(top));
            ui.PressKeyOnFocus(VK_TAB, drv::Ui::kControl);
            pages.push_back(ui.CurrentPageId(top));
            ui.PressKeyOnFocus(VK_TAB, drv::Ui::kControl | drv::Ui::kShift);
            ui.PressKeyOnFocus(VK_TAB, drv::Ui::kControl | drv::Ui::kShift);
            pages.push_back(ui.CurrentPageId(top));
            ui.PressKeyOnFocus(VK_TAB, drv::Ui::kControl | drv::Ui::kShift);
            pages.push_back(ui.CurrentPageId(top));
        });
        EXPECT_EQ((std::vector<int>{IDD_PROP_ERROR, IDD_PROP_ACTIONS, IDD_PROP_GENERAL, IDD_PROP_POST_RECOVERY}), pages);
    }
}

TEST_F(KeyboardTest, EnterAndEscapeDoWhatTheButtonsSay)
{
    struct Case {
        std::string dialog; // the name of a row of the dialog table
        int page;           // the template that holds the control (0: the top-level window's own)
        int from;           // the control with the focus
        UINT key;
        long long result; // the modal call's answer, or kStaysOpen
        int pageAfter;    // for a wizard that stays open: the page it shows then
    };
    const long long ok = S_OK, cancelled = S_FALSE;
    const Case cases[] = {
        {"manager", 0, IDC_MGR_LIST, VK_RETURN, ok, 0},
        {"manager", 0, IDC_MGR_DESCRIPTION, VK_ESCAPE, ok, 0},
        {"add dialog", 0, IDC_ADD_LIST, VK_RETURN, ok, 0},
        {"add dialog", 0, IDC_ADD_LIST, VK_ESCAPE, cancelled, 0},
        {"wizard trigger choice", IDD_WIZ_SELECT_TRIGGER, IDC_WIZ_TRIGGER_POPUP, VK_RETURN, kStaysOpen, IDD_WIZ_POPUP},
        {"wizard test run error", IDD_WIZ_ERROR, IDC_WIZ_ERROR_LIST, VK_RETURN, kStaysOpen, IDD_WIZ_OPERATION_LIST},
        {"wizard test run error", IDD_WIZ_ERROR, IDC_WIZ_ERROR_LIST, VK_ESCAPE, cancelled, 0},
        {"wizard summary", IDD_WIZ_SUMMARY, IDC_WIZ_SUMMARY, VK_RETURN, ok, 0},
        {"wizard summary", IDD_WIZ_SUMMARY, IDC_WIZ_SUMMARY, VK_ESCAPE, cancelled, 0},
        {"viewer general", IDD_PROP_GENERAL, IDC_PROP_DESCRIPTION, VK_RETURN, ok, 0},
        {"viewer general", IDD_PROP_GENERAL, IDC_PROP_DESCRIPTION, VK_ESCAPE, ok, 0},
        {"viewer test run error", IDD_PROP_ERROR, IDC_PROP_ERROR_DESCRIPTION, VK_ESCAPE, ok, 0},
        {"Edit Properties", 0, IDC_EDIT_PROPERTIES_GRID, VK_RETURN, IDOK, 0},
        {"Edit Properties", 0, IDC_EDIT_PROPERTIES_GRID, VK_ESCAPE, IDCANCEL, 0},
        {"Recovery page in the Test Settings sheet", 115, 1008, VK_RETURN, IDOK, 0},
        {"Recovery page in the Test Settings sheet", 115, 1008, VK_ESCAPE, IDCANCEL, 0},
        {"Recovery page in the Test Settings sheet", 115, 1002, VK_ESCAPE, IDCANCEL, 0},
    };
    const std::vector<DialogCase> dialogs = Cases();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog + ", control " + std::to_string(c.from) + (c.key == VK_RETURN ? ", Enter" : ", Escape"));
        const DialogCase* dialog = nullptr;
        for (const DialogCase& d : dialogs)
            if (d.name == c.dialog) dialog = &d;
        ASSERT_NE(nullptr, dialog);
        bool open = false;
        int pageAfter = 0;
        long long result = dialog->run([&](drv::Ui& ui, HWND top) {
            HWND holder = c.page == 115 ? SettingsPage(ui, top) : c.page ? ui.WaitDialog(c.page) : top;
            FocusControl(ui, ui.Item(holder, c.from));
            ui.PressKeyOnFocus(c.key);
            ui.Settle();
            open = ::IsWindow(top) && ::IsWindowVisible(top);
            if (open && c.pageAfter) pageAfter = ui.CurrentPageId(top);
        });
        if (c.result == kStaysOpen) {
            EXPECT_TRUE(open);
            EXPECT_EQ(c.pageAfter, pageAfter);
        } else {
            EXPECT_FALSE(open) << "the key closed the dialog";
            EXPECT_EQ(c.result, result);
        }
    }
}

} // namespace
