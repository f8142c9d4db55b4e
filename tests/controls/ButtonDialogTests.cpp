// The tooltip buttons and the drop-down button in a dialog, used as a tester would: the tip a button shows
// and the mouse messages it passes on; the drop-down menu's items, states and the command it sends; a plain
// click; and nothing left behind once the menu is closed (no captured mouse, no click of its own).
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "ControlTestIds.h"
#include "ControlTestSupport.h"
#include "controls/DropDwnBtn.h"
#include "controls/PellMFCToolTipControl.h"
#include "support/DialogDriver.h"

namespace {

// Menu command ids of the Open drop-down; ON_COMMAND_RANGE below covers 2001 to 2003, so each id
// must stay inside that range to reach OnMenuCommand.
constexpr UINT kSaveCommand = 2001;
constexpr UINT kSaveAsCommand = 2002;
constexpr UINT kCheckInCommand = 2003;

// Asks the dialog (on its own thread) for its Open button's tooltip window.
constexpr UINT WM_TEST_TIP_WINDOW = WM_APP + 1;
// Starts recording what the Browse button relays to its tooltip.
constexpr UINT WM_TEST_WATCH_RELAY = WM_APP + 2;
// Draws the Open button into the dialog's canvas as it looks now.
constexpr UINT WM_TEST_RENDER_OPEN = WM_APP + 3;

// What a tooltip window was asked to relay, recorded by a subclass of the tooltip window.
struct RelayLog {
    // Guards relayed, which RecordRelay fills while the test's checks clear and copy it; these may
    // run on different threads.
    std::mutex lock;
    std::vector<MSG> relayed;
    // The tooltip's window procedure from before RecordRelay replaced it; every message is still
    // passed on to it.
    WNDPROC original = nullptr;
};
RelayLog g_relay;

// Subclass procedure: copies the MSG that each TTM_RELAYEVENT points at, then lets the tooltip
// handle the message as usual.
LRESULT CALLBACK RecordRelay(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == TTM_RELAYEVENT && lParam) {
        std::lock_guard<std::mutex> hold(g_relay.lock);
        g_relay.relayed.push_back(*reinterpret_cast<const MSG*>(lParam));
    }
    return ::CallWindowProcW(g_relay.original, hwnd, message, wParam, lParam);
}

// Browse is a plain button with a tooltip, Open is a drop-down with a tooltip and three menu
// items, and Save is a drop-down with none. OnInitDialog records how the tooltip calls answered,
// so the tests can check them after DoModal returns.
class ButtonsDialog : public CDialog {
public:
    ButtonsDialog() : CDialog(IDD_BUTTONS) {}

    CPellMFCToolTipControl<CButton> browse;
    CPellMFCToolTipControl<CDropDwnBtn> open;
    CDropDwnBtn save; // a drop-down button without menu items

    // The last text given to Browse, which the tests compare with what the tooltip reports.
    std::wstring browseTip = L"Locate Recovery Scenario";
    // Each flag starts opposite to what the tests expect, so an OnInitDialog that never ran fails
    // the checks.
    bool emptyTipAccepted = true;
    bool firstTipAccepted = false;
    bool secondTipAccepted = false;
    HWND firstTipWindow = nullptr;
    UINT checkInPreviousState = 0;

    // Atomic because the handlers run on the dialog's thread while the driver waits on and reads
    // these counters.
    std::atomic<int> commandCount{0};
    std::atomic<UINT> lastCommand{0};
    std::atomic<int> openClicks{0};
    std::atomic<int> saveClicks{0};
    std::unique_ptr<ctltest::Canvas> render;

protected:
    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Control(dx, IDC_TIP_BUTTON, browse);
        DDX_Control(dx, IDC_DROPDOWN, open);
        DDX_Control(dx, IDC_DROPDOWN_EMPTY, save);
    }

    BOOL OnInitDialog() override
    {
        BOOL result = CDialog::OnInitDialog();
        // An empty text is tried first and is expected to be refused. Then two texts follow in a
        // row, with the window from the first kept so the test can confirm that the second reuses
        // it.
        emptyTipAccepted = browse.SetToolTipText(L"");
        firstTipAccepted = browse.SetToolTipText(L"Browse");
        firstTipWindow = browse.GetToolTipWindow();
        secondTipAccepted = browse.SetToolTipText(browseTip.c_str());
        open.SetToolTipText(L"Open");
        open.AddMenuItem(kSaveCommand, L"Save", MF_STRING);
        open.AddMenuItem(kSaveAsCommand, L"Save As", MF_STRING);
        open.AddMenuItem(kCheckInCommand, L"Check In", MF_STRING);
        // The answer is the item's state before the change, which the menu-state test expects to
        // be MF_ENABLED.
        checkInPreviousState = open.EnableMenuItem(kCheckInCommand, MF_GRAYED | MF_DISABLED);
        return result;
    }

    // Handles all three menu commands; the count lets the tests prove that exactly one command
    // arrives per chosen item.
    void OnMenuCommand(UINT id)
    {
        lastCommand = id;
        ++commandCount;
    }
    void OnOpenClicked() { ++openClicks; }
    void OnSaveClicked() { ++saveClicks; }

    LRESULT OnTipWindow(WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(open.GetToolTipWindow()); }

    // Subclasses Browse's tooltip window so that RecordRelay sees each relayed event. It answers
    // FALSE while there is no tooltip, and clears what was logged before.
    LRESULT OnWatchRelay(WPARAM, LPARAM)
    {
        HWND tip = browse.GetToolTipWindow();
        if (!tip) return FALSE;
        std::lock_guard<std::mutex> hold(g_relay.lock);
        g_relay.relayed.clear();
        // SetWindowLongPtrW answers the previous procedure, and RecordRelay forwards every message
        // to it.
        g_relay.original = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtrW(tip, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordRelay)));
        return TRUE;
    }

    // Draws Open into a fresh canvas the size of its client area, on the dialog's own thread, so
    // the test can read the pixels of the button's current look.
    LRESULT OnRenderOpen(WPARAM, LPARAM)
    {
        CRect client;
        open.GetClientRect(&client);
        render = std::make_unique<ctltest::Canvas>(client.Width(), client.Height());
        ctltest::DrawButton(open, *render, 0);
        return TRUE;
    }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ButtonsDialog, CDialog)
    ON_COMMAND_RANGE(kSaveCommand, kCheckInCommand, OnMenuCommand)
    ON_BN_CLICKED(IDC_DROPDOWN, OnOpenClicked)
    ON_BN_CLICKED(IDC_DROPDOWN_EMPTY, OnSaveClicked)
    ON_MESSAGE(WM_TEST_TIP_WINDOW, OnTipWindow)
    ON_MESSAGE(WM_TEST_WATCH_RELAY, OnWatchRelay)
    ON_MESSAGE(WM_TEST_RENDER_OPEN, OnRenderOpen)
END_MESSAGE_MAP()

std::wstring ToolText(drv::Ui& ui, HWND tip, HWND tool, UINT message)
{
    // Reads a tool's text from a tooltip window into a zeroed buffer. TTM_GETTEXTW's answer is not
    // checked, so an unknown tool gives an empty string. For TTM_GETCURRENTTOOLW a zero answer,
    // meaning no tool is shown, also gives an empty string.
    wchar_t text[256] = {};
    TTTOOLINFOW info{};
    info.cbSize = sizeof(info);
    info.hwnd = tool;
    info.uId = 1;
    // Holds 256 wide characters, matching the size passed as wParam with TTM_GETTEXTW.
    info.lpszText = text;
    // TTM_GETCURRENTTOOL fills the text of the tool shown now; TTM_GETTEXT that of the tool named.
    if (message == TTM_GETTEXTW)
        ui.Send(tip, TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&info));
    else if (!ui.Send(tip, message, 0, reinterpret_cast<LPARAM>(&info)))
        return L"";
    return text;
}

// Client coordinates packed as the lParam of a mouse message.
LPARAM Point(int x, int y) { return MAKELPARAM(x, y); }

// True when a window of that GUI thread holds the mouse capture; false as well when the thread's
// information cannot be read.
bool Captured(DWORD thread)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    return ::GetGUIThreadInfo(thread, &info) && info.hwndCapture != nullptr;
}

class ButtonDialogTest : public ::testing::Test {
protected:
    // Popup menus and capture are looked up on the thread that builds the fixture; the menu checks
    // rely on the dialog's DoModal running on it.
    DWORD uiThread_ = ::GetCurrentThreadId();
};

// Checks that the tooltip holds one tool with Browse's last text. It then makes the tip appear and
// confirms that the shown text matches, and that the tooltip window is gone once the dialog has
// closed.
TEST_F(ButtonDialogTest, TooltipShowsTheButtonsTextAndGoesWithTheButton)
{
    ButtonsDialog dialog;
    HWND tipWindow = nullptr;
    drv::Drive([&] { return dialog.DoModal(); },
               [&](drv::Ui& ui) {
                   HWND d = ui.WaitDialog(IDD_BUTTONS);
                   HWND button = ui.Item(d, IDC_TIP_BUTTON);
                   tipWindow = dialog.browse.GetToolTipWindow();
                   ui.Expect(tipWindow != nullptr, "the tooltip window exists");
                   ui.ExpectEq(ui.Send(tipWindow, TTM_GETTOOLCOUNT), 1, "one tool");
                   ui.ExpectEq(ToolText(ui, tipWindow, button, TTM_GETTEXTW), dialog.browseTip, "the tool's text");

                   // The mouse rests on the button: the tip comes up with the button's text.
                   RECT rect;
                   ::GetWindowRect(button, &rect);
                   ::SetCursorPos((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
                   RECT client;
                   ::GetClientRect(button, &client);
                   // The real cursor is also placed on the button, so the sent move and the
                   // cursor's position agree.
                   ui.Send(button, WM_MOUSEMOVE, 0, Point(client.right / 2, client.bottom / 2));
                   ui.WaitUntil([&] { return ::IsWindowVisible(tipWindow) != FALSE; }, "the tip to show");
                   ui.ExpectEq(ToolText(ui, tipWindow, button, TTM_GETCURRENTTOOLW), dialog.browseTip, "the tip shown");
                   ui.Click(d, IDOK);
               });
    // These values were recorded in OnInitDialog and are read after DoModal has returned.
    EXPECT_FALSE(dialog.emptyTipAccepted);
    EXPECT_TRUE(dialog.firstTipAccepted);
    EXPECT_TRUE(dialog.secondTipAccepted);
    EXPECT_EQ(dialog.firstTipWindow, tipWindow) << "a second text keeps the tooltip window";
    EXPECT_FALSE(::IsWindow(tipWindow)) << "the tooltip window goes with the button";
}

// Without a window the button refuses a text, and no tooltip window is made.
TEST(ToolTipControl, NeedsAWindowToTakeAText)
{
    CPellMFCToolTipControl<CButton> button;
    EXPECT_FALSE(button.SetToolTipText(L"Browse"));
    EXPECT_EQ(nullptr, button.GetToolTipWindow());
}

TEST_F(ButtonDialogTest, ButtonRelaysClicksAndMovesButNoDoubleClicks)
{
    struct Case {
        UINT message;
        bool relayed;
    };
    // Moves and single presses or releases of each mouse button are expected once, double clicks
    // never; a move alone may be relayed more than once.
    const Case cases[] = {
        {WM_MOUSEMOVE, true},      {WM_LBUTTONDOWN, true},    {WM_LBUTTONUP, true},
        {WM_RBUTTONDOWN, true},    {WM_RBUTTONUP, true},      {WM_MBUTTONDOWN, true},
        {WM_MBUTTONUP, true},      {WM_LBUTTONDBLCLK, false}, {WM_RBUTTONDBLCLK, false},
        {WM_MBUTTONDBLCLK, false},
    };
    ButtonsDialog dialog;
    drv::Drive([&] { return dialog.DoModal(); },
               [&](drv::Ui& ui) {
                   HWND d = ui.WaitDialog(IDD_BUTTONS);
                   HWND button = ui.Item(d, IDC_TIP_BUTTON);
                   // Subclassing must succeed, or no relay could ever be seen.
                   ui.Expect(ui.Send(d, WM_TEST_WATCH_RELAY) != 0, "the tooltip can be watched");
                   for (const Case& c : cases) {
                       // Mouse moves the previous message left queued (a released capture posts one) go first.
                       ui.Settle();
                       {
                           std::lock_guard<std::mutex> hold(g_relay.lock);
                           g_relay.relayed.clear();
                       }
                       // Sent rather than posted, so the button has handled the message, and any
                       // relay it caused, before the log is copied.
                       ui.Send(button, c.message, 0, Point(3, 3));
                       std::vector<MSG> seen;
                       {
                           std::lock_guard<std::mutex> hold(g_relay.lock);
                           seen = g_relay.relayed;
                       }
                       // A released capture makes the system move the mouse, so only this message is counted.
                       long long relayed = 0;
                       bool fromButton = true;
                       for (const MSG& msg : seen) {
                           if (msg.message != c.message) continue;
                           ++relayed;
                           // Every counted copy must name the button as its window.
                           fromButton = fromButton && msg.hwnd == button;
                       }
                       const std::string what = "message " + std::to_string(c.message);
                       if (c.message == WM_MOUSEMOVE)
                           ui.Expect(relayed >= 1, what + " relayed");
                       else
                           ui.ExpectEq(relayed, c.relayed ? 1 : 0, what + " relayed");
                       ui.Expect(fromButton, what + " from the button");
                   }
                   ui.Click(d, IDOK);
               });
}

// For each case the menu is opened from the arrow zone, and its items, states, position and sunken
// drawing are checked. An item is then chosen with the keyboard. Afterwards the button must hold
// no capture, be unpressed and make no click of its own.
TEST_F(ButtonDialogTest, DropDownMenuShowsItsItemsAndSendsTheChosenCommand)
{
    struct Case {
        int downPresses; // VK_DOWN presses before Enter
        UINT command;
    };
    // Check In is greyed, so only the first two items are ever chosen.
    const Case cases[] = {{1, kSaveCommand}, {2, kSaveAsCommand}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ButtonsDialog dialog;
        drv::Drive([&] { return dialog.DoModal(); },
                   [&](drv::Ui& ui) {
                       HWND d = ui.WaitDialog(IDD_BUTTONS);
                       HWND button = ui.Item(d, IDC_DROPDOWN);
                       RECT client;
                       ::GetClientRect(button, &client);
                       // 9 pixels from the right edge: inside the 10-pixel arrow zone.
                       const LPARAM arrow = Point(client.right - 9, client.bottom / 2);
                       ::PostMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, arrow);

                       HWND menuWindow = nullptr;
                       ui.WaitUntil(
                           [&] {
                               // The first visible popup menu of the dialog's thread; this test
                               // opens only one.
                               auto menus = ctltest::PopupMenus(uiThread_);
                               menuWindow = menus.empty() ? nullptr : menus.front();
                               return menuWindow != nullptr;
                           },
                           "the drop-down menu");
                       // MN_GETHMENU gives the menu the window shows, so it can be compared with
                       // the button's own menu handle.
                       auto menu = reinterpret_cast<HMENU>(ui.Send(menuWindow, MN_GETHMENU));
                       ui.Expect(menu == dialog.open.GetMenu().m_hMenu, "the button's own menu");
                       ui.ExpectEq(::GetMenuItemCount(menu), 3, "menu items");
                       const wchar_t* texts[] = {L"Save", L"Save As", L"Check In"};
                       for (int i = 0; i < 3; ++i) {
                           wchar_t text[64] = {};
                           ::GetMenuStringW(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
                           ui.ExpectEq(text, texts[i], "item text");
                       }
                       ui.Expect(!(::GetMenuState(menu, kSaveCommand, MF_BYCOMMAND) & MF_GRAYED), "Save enabled");
                       ui.Expect(!(::GetMenuState(menu, kSaveAsCommand, MF_BYCOMMAND) & MF_GRAYED), "Save As enabled");
                       ui.Expect((::GetMenuState(menu, kCheckInCommand, MF_BYCOMMAND) & MF_GRAYED) != 0, "Check In grey");

                       // The menu opens at the button's bottom-left corner.
                       RECT buttonRect, menuRect;
                       ::GetWindowRect(button, &buttonRect);
                       ::GetWindowRect(menuWindow, &menuRect);
                       ui.ExpectEq(menuRect.left, buttonRect.left, "menu left edge");
                       ui.ExpectEq(menuRect.top, buttonRect.bottom, "menu top edge");

                       // While the menu is tracked the arrow zone is drawn sunken: its edge one pixel
                       // outside the zone, in the shadow colour.
                       ui.Expect(dialog.open.IsMenuShowing(), "menu showing while tracked");
                       ui.Send(d, WM_TEST_RENDER_OPEN);
                       const int width = client.right, height = client.bottom;
                       ui.ExpectEq(dialog.render->Pixel(width - 13, height / 2), ::GetSysColor(COLOR_BTNSHADOW),
                                   "sunken edge left of the arrow zone");

                       for (int i = 0; i < c.downPresses; ++i) ::PostMessageW(menuWindow, WM_KEYDOWN, VK_DOWN, 1);
                       // Menu positions count from 0, so after n Down presses item n - 1 is
                       // highlighted: 1 press gives 0 (Save), 2 presses give 1 (Save As).
                       const int wanted = c.downPresses - 1;
                       ui.WaitUntil([&] { return (::GetMenuState(menu, static_cast<UINT>(wanted), MF_BYPOSITION) & MF_HILITE) != 0; },
                                    "the item to be highlighted");
                       ::PostMessageW(menuWindow, WM_KEYDOWN, VK_RETURN, 1);
                       // Waits for the command, then settles so any messages the closed menu left
                       // queued are handled before the counts are checked.
                       ui.WaitUntil([&] { return dialog.commandCount.load() == 1; }, "the chosen command");
                       ui.Settle();
                       ui.ExpectEq(dialog.lastCommand.load(), c.command, "command sent to the parent");
                       ui.Expect(!dialog.open.IsMenuShowing(), "menu no longer showing");

                       // The menu took the click: the button holds no mouse, is not pushed, and a stray
                       // button-up is no click of its own.
                       ui.Expect(!Captured(uiThread_), "no window holds the mouse");
                       ui.Expect(!(ui.Send(button, BM_GETSTATE) & BST_PUSHED), "button not pushed");
                       ui.Expect(!dialog.open.IsPressed(), "button not pressed");
                       ::PostMessageW(button, WM_LBUTTONUP, 0, arrow);
                       ui.Settle();
                       ui.ExpectEq(dialog.openClicks.load(), 0, "clicks of the button");
                       ui.ExpectEq(dialog.commandCount.load(), 1, "commands");
                       ui.Click(d, IDOK);
                   });
    }
}

// Also checked after the dialog has closed: the button object keeps answering for its menu without
// its window.
TEST_F(ButtonDialogTest, MenuStateChangesAnswerThePreviousState)
{
    ButtonsDialog dialog;
    drv::Drive([&] { return dialog.DoModal(); }, [&](drv::Ui& ui) { ui.Click(ui.WaitDialog(IDD_BUTTONS), IDOK); });
    EXPECT_EQ(static_cast<UINT>(MF_ENABLED), dialog.checkInPreviousState);
    EXPECT_EQ(static_cast<UINT>(MF_GRAYED | MF_DISABLED), dialog.open.EnableMenuItem(kCheckInCommand, MF_ENABLED));
    EXPECT_EQ(static_cast<UINT>(-1), dialog.open.EnableMenuItem(4242, MF_ENABLED)) << "no such item";
}

TEST_F(ButtonDialogTest, ClickOutsideTheArrowZoneIsAButtonClick)
{
    struct Case {
        int buttonId;
        bool inArrowZone; // the zone of a button without menu items is part of the button
    };
    // Open pressed away from its arrow, and Save, which has no items, pressed both away from and
    // inside its arrow zone: all three are plain clicks.
    const Case cases[] = {{IDC_DROPDOWN, false}, {IDC_DROPDOWN_EMPTY, false}, {IDC_DROPDOWN_EMPTY, true}};
    for (const Case& c : cases) {
        // The trace value joins id and zone, for example 1003 * 10 + 1 = 10031 for Save pressed
        // inside its zone.
        SCOPED_TRACE(c.buttonId * 10 + c.inArrowZone);
        ButtonsDialog dialog;
        drv::Drive([&] { return dialog.DoModal(); },
                   [&](drv::Ui& ui) {
                       HWND d = ui.WaitDialog(IDD_BUTTONS);
                       HWND button = ui.Item(d, c.buttonId);
                       // Open's tooltip wrapper is taken as its drop-down base, so both buttons
                       // are checked the same way.
                       CDropDwnBtn& control = c.buttonId == IDC_DROPDOWN ? static_cast<CDropDwnBtn&>(dialog.open) : dialog.save;
                       RECT client;
                       ::GetClientRect(button, &client);
                       // x = 10 lies away from the arrow; client.right - 9 lies inside it.
                       const LPARAM at = Point(c.inArrowZone ? client.right - 9 : 10, client.bottom / 2);
                       ::PostMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, at);
                       ui.Settle();
                       ui.Expect(ctltest::PopupMenus(uiThread_).empty(), "no menu");
                       ui.Expect(control.IsPressed(), "pressed while the mouse is down");
                       ::PostMessageW(button, WM_LBUTTONUP, 0, at);
                       ui.Settle();
                       ui.Expect(!control.IsPressed(), "released");
                       const int clicks = c.buttonId == IDC_DROPDOWN ? dialog.openClicks.load() : dialog.saveClicks.load();
                       ui.ExpectEq(clicks, 1, "clicks");
                       ui.ExpectEq(dialog.commandCount.load(), 0, "menu commands");
                       ui.Click(d, IDOK);
                   });
    }
}

// Presses Open, then moves with the mouse button held down over OK. Open must be released along
// with the capture, and the later button-up there must not count as a click.
TEST_F(ButtonDialogTest, LeavingThePressedButtonReleasesItWithoutAClick)
{
    ButtonsDialog dialog;
    drv::Drive([&] { return dialog.DoModal(); },
               [&](drv::Ui& ui) {
                   HWND d = ui.WaitDialog(IDD_BUTTONS);
                   HWND button = ui.Item(d, IDC_DROPDOWN);
                   ::PostMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, Point(10, 5));
                   ui.Settle();
                   ui.Expect(dialog.open.IsPressed(), "pressed");
                   // The mouse moves onto the OK button, still held down.
                   RECT ok;
                   ::GetWindowRect(ui.Item(d, IDOK), &ok);
                   // OK's centre in screen coordinates, turned into Open's client coordinates so
                   // that the move lies outside Open.
                   POINT over{(ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2};
                   ::ScreenToClient(button, &over);
                   ::PostMessageW(button, WM_MOUSEMOVE, MK_LBUTTON, Point(over.x, over.y));
                   ui.Settle();
                   ui.Expect(!dialog.open.IsPressed(), "released on leaving");
                   ui.Expect(!Captured(uiThread_), "mouse released");
                   ::PostMessageW(button, WM_LBUTTONUP, 0, Point(over.x, over.y));
                   ui.Settle();
                   ui.ExpectEq(dialog.openClicks.load(), 0, "clicks");
                   ui.Click(d, IDOK);
               });
}

} // namespace
