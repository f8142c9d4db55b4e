// ActiveX controls named in dialog and page templates: the control object reached by item id, its events
// dispatched by dispatch id to the window's handlers (with or without the control's class information),
// and the control destroyed when the window closes.
#include <gtest/gtest.h>

#include <stdexcept>

#include "support/DialogDriver.h"
#include "TestControl.h"
#include "TestIds.h"
#include "TestSupport.h"

namespace {

// What the dialog and the page record of the control.
struct Seen {
    // Set before the base OnInitDialog runs, so it shows whether the control at IDC_AX already
    // existed when the dialog's own initialisation began.
    bool controlAtInit = false;
    int events = 0;
    long value = 0;
    std::wstring text;
    short flag = 0;

    // Handles event 1. Each event from either handler adds one to events, so one Fire click that
    // raises both events leaves events at 2.
    void Changed(long changed)
    {
        ++events;
        value = changed;
    }
    // Handles event 2. A null string becomes empty text. The flag arrives through VTS_BOOL, so
    // true comes in as -1 and false as 0.
    void Named(BSTR named, short namedFlag)
    {
        ++events;
        text = named ? named : L"";
        flag = namedFlag;
    }
};

// Fires the test control's events only when the window hands out the control at IDC_AX as
// IDispatch. With no control, nothing fires and the counts stay at 0. The reference taken here is
// released after firing.
void FireFrom(CWnd& wnd, long value, const wchar_t* text)
{
    IDispatch* control = nullptr;
    if (SUCCEEDED(wnd.GetDlgControl(IDC_AX, IID_IDispatch, reinterpret_cast<void**>(&control))) && control) {
        uitest::FireTestControl(control, value, text);
        control->Release();
    }
}

// True only when the call succeeds and also yields a non-null pointer. Any pointer that comes back
// is released, whatever the result was.
bool HasControl(CWnd& wnd)
{
    IDispatch* control = nullptr;
    bool found = SUCCEEDED(wnd.GetDlgControl(IDC_AX, IID_IDispatch, reinterpret_cast<void**>(&control))) && control;
    if (control) control->Release();
    return found;
}

class AxDialog : public CDialog {
public:
    AxDialog() : CDialog(IDD_AX) {}
    Seen seen;
    // 42 is what the tests expect to see. Setting it to 13 makes OnChanged throw after it has
    // recorded the event.
    long fireValue = 42;

protected:
    BOOL OnInitDialog() override
    {
        seen.controlAtInit = HasControl(*this);
        return CDialog::OnInitDialog();
    }
    void OnFire() { FireFrom(*this, fireValue, L"hello"); }
    void OnChanged(long value)
    {
        seen.Changed(value);
        // The throw comes after seen.Changed, so the event is still counted. The test expects the
        // framework to catch the exception and keep delivering the later Named event.
        if (value == 13) throw std::runtime_error("event handler failed");
    }
    void OnNamed(BSTR text, short flag) { seen.Named(text, flag); }
    DECLARE_MESSAGE_MAP()
    DECLARE_EVENTSINK_MAP()
};

// A click on IDC_FIRE goes to OnFire. In the sink map, dispatch id 1 with one long goes to
// OnChanged, and id 2 with a string and a bool goes to OnNamed.
BEGIN_MESSAGE_MAP(AxDialog, CDialog)
    ON_BN_CLICKED(IDC_FIRE, OnFire)
END_MESSAGE_MAP()

BEGIN_EVENTSINK_MAP(AxDialog, CDialog)
    ON_EVENT(AxDialog, IDC_AX, 1, OnChanged, VTS_I4)
    ON_EVENT(AxDialog, IDC_AX, 2, OnNamed, VTS_BSTR VTS_BOOL)
END_EVENTSINK_MAP()

class AxPage : public CPropertyPage {
public:
    AxPage() : CPropertyPage(IDD_AXPAGE) {}
    Seen seen;

protected:
    BOOL OnInitDialog() override
    {
        seen.controlAtInit = HasControl(*this);
        return CPropertyPage::OnInitDialog();
    }
    void OnFire() { FireFrom(*this, 7, L"from the page"); }
    void OnChanged(long value) { seen.Changed(value); }
    void OnNamed(BSTR text, short flag) { seen.Named(text, flag); }
    DECLARE_MESSAGE_MAP()
    DECLARE_EVENTSINK_MAP()
};

// This is the same routing as the dialog's, but these handlers belong to the page and OnChanged
// never throws.
BEGIN_MESSAGE_MAP(AxPage, CPropertyPage)
    ON_BN_CLICKED(IDC_FIRE, OnFire)
END_MESSAGE_MAP()

BEGIN_EVENTSINK_MAP(AxPage, CPropertyPage)
    ON_EVENT(AxPage, IDC_AX, 1, OnChanged, VTS_I4)
    ON_EVENT(AxPage, IDC_AX, 2, OnNamed, VTS_BSTR VTS_BOOL)
END_EVENTSINK_MAP()

class ActiveXTest : public ::testing::TestWithParam<bool> {
protected:
    // ControlStats is shared by every test, so it is reset here before each run; otherwise counts
    // such as created or live would carry over. The parameter decides whether the control offers
    // its class information, which runs every test on both event paths.
    void SetUp() override
    {
        ASSERT_TRUE(fw::AxWinInit()) << "the platform's control host is missing";
        ASSERT_TRUE(registration_.ok());
        uitest::ControlStats() = uitest::TestControlStats{};
        uitest::ControlStats().offerClassInfo = GetParam();
    }
    uitest::TestControlRegistration registration_;
};

TEST_P(ActiveXTest, ControlInDialogTemplate)
{
    AxDialog dialog;
    // Drive runs DoModal and the UI script together. The script waits for the dialog, clicks Fire
    // once, then OK.
    INT_PTR result = drv::Drive([&] { return dialog.DoModal(); }, [](drv::Ui& ui) {
        HWND d = ui.WaitDialog(IDD_AX);
        ui.Click(d, IDC_FIRE);
        ui.Click(d, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(dialog.seen.controlAtInit);
    EXPECT_EQ(dialog.seen.events, 2);
    EXPECT_EQ(dialog.seen.value, 42);
    EXPECT_EQ(dialog.seen.text, L"hello");
    // VTS_BOOL true is -1, not 1.
    EXPECT_EQ(dialog.seen.flag, -1);
    const auto& stats = uitest::ControlStats();
    EXPECT_EQ(stats.created, 1);
    EXPECT_EQ(stats.live, 0) << "the control object is released when the dialog closes";
    EXPECT_EQ(stats.advised, 0) << "the event sink is disconnected";
    EXPECT_EQ(stats.closed, 1);
}

TEST_P(ActiveXTest, ControlTakesItsKeysBeforeTheDialog)
{
    AxDialog dialog;
    INT_PTR result = drv::Drive([&] { return dialog.DoModal(); }, [](drv::Ui& ui) {
        HWND d = ui.WaitDialog(IDD_AX);
        // The keys are sent to the control's own host window, not to the dialog.
        HWND host = ui.Item(d, IDC_AX);
        // Enter inside the control is the control's: the default button must not close the dialog.
        ui.PressKey(host, VK_RETURN);
        ui.PressKey(host, VK_TAB);
        ui.PressKey(host, VK_DOWN);
        ui.Expect(::IsWindow(d) && ::IsWindowVisible(d), "the dialog is still open");
        // A key the control does not take goes on to the dialog: Escape cancels.
        ui.PressKey(host, VK_ESCAPE);
        ui.WaitGone(d);
    });
    // Only the Escape closes the dialog, so the result is IDCANCEL and not IDOK.
    EXPECT_EQ(result, IDCANCEL);
    // Escape is also in the control's list, so the control saw every key first, including the one
    // it passed on.
    EXPECT_EQ(uitest::ControlStats().keys, (std::vector<UINT>{VK_RETURN, VK_TAB, VK_DOWN, VK_ESCAPE}));
}

TEST_P(ActiveXTest, ControlInPageTemplate)
{
    CPropertySheet sheet(L"Control Sheet");
    AxPage page;
    sheet.AddPage(&page);
    INT_PTR result = drv::Drive([&] { return sheet.DoModal(); }, [](drv::Ui& ui) {
        HWND p = ui.WaitDialog(IDD_AXPAGE);
        ui.Click(p, IDC_FIRE);
        // The sheet's buttons belong to the page's parent window.
        ui.PressWizardButton(::GetParent(p), IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(page.seen.controlAtInit);
    EXPECT_EQ(page.seen.events, 2);
    // 7 is the fixed value in AxPage::OnFire.
    EXPECT_EQ(page.seen.value, 7);
    EXPECT_EQ(page.seen.text, L"from the page");
    const auto& stats = uitest::ControlStats();
    EXPECT_EQ(stats.live, 0);
    EXPECT_EQ(stats.advised, 0);
}

TEST_P(ActiveXTest, ExceptionInAnEventHandlerStaysInTheFirewall)
{
    // Collects the exceptions the framework reports while it is in scope. Exactly one is expected,
    // the one from the handler.
    uitest::CaughtExceptions caught;
    AxDialog dialog;
    dialog.fireValue = 13; // the Changed handler throws on this value
    INT_PTR result = drv::Drive([&] { return dialog.DoModal(); }, [](drv::Ui& ui) {
        HWND d = ui.WaitDialog(IDD_AX);
        ui.Click(d, IDC_FIRE);
        ui.Click(d, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    ASSERT_EQ(caught.entries.size(), 1u);
    EXPECT_NE(caught.entries[0].find("event handler failed"), std::string::npos);
    // 2 means the throwing Changed event was counted and the Named event after it still arrived.
    EXPECT_EQ(dialog.seen.events, 2) << "the next event still arrives";
    EXPECT_EQ(dialog.seen.text, L"hello");
    EXPECT_EQ(uitest::ControlStats().live, 0);
}

// Bool() runs every test with false and then true; the lambda names those runs ConnectionPoints
// and ClassInfo.
INSTANTIATE_TEST_SUITE_P(WithAndWithoutClassInfo, ActiveXTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "ClassInfo" : "ConnectionPoints"; });

} // namespace
