// CWnd and CDialog: message maps with chaining, binding and unbinding windows, self-deleting windows,
// the safe owner of a modal dialog, nested modal dialogs with a message box, and the exception firewall.
#include <gtest/gtest.h>

#include <stdexcept>

#include "support/DialogDriver.h"
#include "TestIds.h"
#include "TestSupport.h"

namespace {

// ---- message maps ----------------------------------------------------------------------------------------

constexpr UINT kBaseOnly = WM_APP + 1;
// kBoth is mapped in both classes and kNobody in neither; for kNobody the test expects the result
// 0 and no recorded call.
constexpr UINT kDerivedOnly = WM_APP + 2;
constexpr UINT kBoth = WM_APP + 3;
constexpr UINT kNobody = WM_APP + 4;

// Each handler records one entry in calls and returns its own value, so a case can tell both which
// entry ran and whose result came back.
class BaseWnd : public CWnd {
public:
    // Holds one entry per handler call, in call order; every map case expects exactly one entry or
    // none.
    std::vector<std::string> calls;

protected:
    LRESULT OnBaseOnly(WPARAM, LPARAM) { calls.push_back("base only"); return 11; }
    LRESULT OnBothInBase(WPARAM, LPARAM) { calls.push_back("base both"); return 12; }
    // Receives the command id, so a command for 205 records "range 205"; the cases show that the
    // range 200 to 210 includes 210 and excludes 211.
    void OnRange(UINT id) { calls.push_back("range " + std::to_string(id)); }
    void OnSingle() { calls.push_back("single"); }
    DECLARE_MESSAGE_MAP()
};

// Anything not listed here is looked up in CWnd's map next.
BEGIN_MESSAGE_MAP(BaseWnd, CWnd)
    ON_MESSAGE(kBaseOnly, OnBaseOnly)
    ON_MESSAGE(kBoth, OnBothInBase)
    ON_COMMAND(300, OnSingle)
    ON_COMMAND_RANGE(200, 210, OnRange)
END_MESSAGE_MAP()

class DerivedWnd : public BaseWnd {
protected:
    // Returns twice the wParam: the case sends 21 and expects 42, which shows the wParam reaches
    // the handler unchanged.
    LRESULT OnDerivedOnly(WPARAM w, LPARAM) { calls.push_back("derived only"); return static_cast<LRESULT>(w) * 2; }
    LRESULT OnBothInDerived(WPARAM, LPARAM) { calls.push_back("derived both"); return 22; }
    DECLARE_MESSAGE_MAP()
};

// DerivedWnd's entries are searched before BaseWnd's, so kBoth is answered with 22 by
// OnBothInDerived and not with 12 by the base.
BEGIN_MESSAGE_MAP(DerivedWnd, BaseWnd)
    ON_MESSAGE(kDerivedOnly, OnDerivedOnly)
    ON_MESSAGE(kBoth, OnBothInDerived)
END_MESSAGE_MAP()

struct MapCase {
    const char* name;
    UINT message;
    WPARAM wParam;
    // What SendMessageW must return; it is 0 for commands, whose handlers return void.
    LRESULT expectedResult;
    std::string expectedCall; // empty: nobody in the map handles it
};

TEST(MessageMapTest, DerivedEntriesFirstThenTheBaseChain)
{
    // The accelerator case sets the high word to 1; dispatch still goes by the id in the low word,
    // so 300 reaches OnSingle.
    const MapCase cases[] = {
        {"only the base has it", kBaseOnly, 0, 11, "base only"},
        {"only the derived class has it", kDerivedOnly, 21, 42, "derived only"},
        {"the derived entry wins", kBoth, 0, 22, "derived both"},
        {"command in a range", WM_COMMAND, MAKEWPARAM(205, 0), 0, "range 205"},
        {"command at the range end", WM_COMMAND, MAKEWPARAM(210, 0), 0, "range 210"},
        {"single command", WM_COMMAND, MAKEWPARAM(300, 0), 0, "single"},
        {"accelerator runs the command", WM_COMMAND, MAKEWPARAM(300, 1), 0, "single"},
        {"command outside every entry", WM_COMMAND, MAKEWPARAM(211, 0), 0, ""},
        {"message nobody maps", kNobody, 0, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh window, so calls recorded in one case cannot leak into the next.
        DerivedWnd wnd;
        ASSERT_TRUE(wnd.CreateEx(0, L"Static", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
        // SendMessageW returns only after the handler has run, so calls is complete by the time it
        // is checked.
        LRESULT result = ::SendMessageW(wnd.m_hWnd, c.message, c.wParam, 0);
        EXPECT_EQ(result, c.expectedResult);
        if (c.expectedCall.empty())
            EXPECT_TRUE(wnd.calls.empty());
        else
            EXPECT_EQ(wnd.calls, std::vector<std::string>{c.expectedCall});
    }
}

// ---- binding windows to objects -----------------------------------------------------------------------------

class CharCounter : public CWnd {
public:
    int chars = 0;

protected:
    void OnChar(UINT ch, UINT repeat, UINT flags)
    {
        ++chars;
        CWnd::OnChar(ch, repeat, flags); // the edit still takes the character
    }
    DECLARE_MESSAGE_MAP()
};

// ON_WM_CHAR routes WM_CHAR to OnChar above.
BEGIN_MESSAGE_MAP(CharCounter, CWnd)
    ON_WM_CHAR()
END_MESSAGE_MAP()

TEST(BindingTest, SubclassRoutesThroughTheObjectAndUnbindingRestoresTheWindow)
{
    // The edit is created through the API and not by an object, so its procedure starts out as the
    // Edit class's own.
    HWND edit = ::CreateWindowExW(0, L"Edit", L"", WS_POPUP, 0, 0, 50, 20, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(edit, nullptr);
    // Kept so the test can check that unbinding puts back exactly this procedure.
    auto original = ::GetWindowLongPtrW(edit, GWLP_WNDPROC);
    {
        CharCounter counter;
        // Binds counter to the existing edit; from here on, FromHandlePermanent returns counter
        // for it.
        ASSERT_TRUE(counter.SubclassWindow(edit));
        EXPECT_EQ(CWnd::FromHandlePermanent(edit), &counter);
        // A second, temporary object must be refused while counter holds the window.
        EXPECT_FALSE(CharCounter().SubclassWindow(edit)) << "a window is bound to one object";
        ::SendMessageW(edit, WM_CHAR, L'a', 1);
        ::SendMessageW(edit, WM_CHAR, L'b', 1);
        EXPECT_EQ(counter.chars, 2);
        // The object goes while the window stays: the window gets its own procedure back.
    }
    EXPECT_EQ(CWnd::FromHandlePermanent(edit), nullptr);
    EXPECT_EQ(::GetWindowLongPtrW(edit, GWLP_WNDPROC), original);
    ::SendMessageW(edit, WM_CHAR, L'c', 1);
    wchar_t text[8] = L"";
    ::GetWindowTextW(edit, text, 8);
    // "a" and "b" reached the edit through OnChar's forwarding, and "c" through the restored
    // procedure alone.
    EXPECT_STREQ(text, L"abc");
    ::DestroyWindow(edit);
}

// alive counts the living instances; the object is deleted by its own PostNcDestroy, so nothing
// else may delete it.
class SelfOwned : public CWnd {
public:
    static inline int alive = 0;
    SelfOwned() { ++alive; }
    ~SelfOwned() override { --alive; }

protected:
    // Runs once the window has been destroyed; deleting here frees the object along with its
    // window.
    void PostNcDestroy() override { delete this; }
};

TEST(BindingTest, SelfOwnedWindowDeletesItsObjectWhenDestroyed)
{
    // Must live on the heap, because PostNcDestroy deletes it; deleting a stack object would be
    // undefined behaviour.
    auto* wnd = new SelfOwned;
    ASSERT_TRUE(wnd->CreateEx(0, L"Static", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    HWND hwnd = wnd->m_hWnd;
    EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), wnd);
    EXPECT_EQ(SelfOwned::alive, 1);
    ::DestroyWindow(hwnd);
    // alive is already 0 once DestroyWindow returns, so the object was deleted during that call.
    EXPECT_EQ(SelfOwned::alive, 0);
    EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);
}

TEST(BindingTest, OwnedWindowGoesWithItsObject)
{
    HWND hwnd = nullptr;
    {
        CWnd wnd;
        ASSERT_TRUE(wnd.CreateEx(0, L"Static", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
        hwnd = wnd.m_hWnd;
    }
    // The window does not outlive the CWnd that created it: the destructor destroyed it.
    EXPECT_FALSE(::IsWindow(hwnd));
    EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);
}

// ---- safe owner -----------------------------------------------------------------------------------------------

// A top-level window the modal dialog should sit on.
class BelowWindow {
public:
    // Registration fails harmlessly once the class exists; the result is ignored and the class
    // already registered is used.
    BelowWindow()
    {
        WNDCLASSW wc{};
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"UiTestBelow";
        ::RegisterClassW(&wc);
        hwnd = ::CreateWindowExW(0, L"UiTestBelow", L"Below", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200, nullptr,
                                 nullptr, wc.hInstance, nullptr);
        // The child gives the owner test a parent that is not a top-level window.
        child = ::CreateWindowExW(0, L"Static", L"child", WS_CHILD | WS_VISIBLE, 5, 5, 50, 20, hwnd, nullptr, nullptr, nullptr);
        ::SetActiveWindow(hwnd);
    }
    // Destroying the top-level window also destroys its child.
    ~BelowWindow() { ::DestroyWindow(hwnd); }
    HWND hwnd = nullptr;
    HWND child = nullptr;
};

struct OwnerCase {
    const char* name;
    bool withBelow;
    bool parentIsChildOfBelow;
};

TEST(SafeOwnerTest, OwnerIsDisabledForTheRunThenEnabledAndActive)
{
    const OwnerCase cases[] = {
        {"no parent: the active window", true, false},
        {"a child window as parent: its top-level window", true, true},
        {"no parent and nothing active: no owner", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only cases with withBelow create the window, and it is destroyed at the end of each
        // iteration.
        std::unique_ptr<BelowWindow> below;
        if (c.withBelow) {
            below = std::make_unique<BelowWindow>();
        } else {
            ::SetActiveWindow(nullptr);
        }
        // In the child case the expected owner is still below->hwnd, the child's top-level window,
        // not the child itself.
        HWND expectedOwner = below ? below->hwnd : nullptr;
        CWnd parent;
        // Attach wraps the child without creating it; it is detached again after the run, before
        // parent's destructor, so the child is not destroyed along with the wrapper.
        if (c.parentIsChildOfBelow) parent.Attach(below->child);
        // Without a parent, DoModal must choose the active window as owner, or no owner when
        // nothing is active.
        CDialog dialog(IDD_PLAIN, c.parentIsChildOfBelow ? &parent : nullptr);

        // Drive runs the modal call and the script together; checks made while the dialog is up go
        // through ui.Expect.
        INT_PTR result = drv::Drive([&] { return dialog.DoModal(); }, [&](drv::Ui& ui) {
            HWND d = ui.WaitDialog(IDD_PLAIN);
            ui.Expect(::GetWindow(d, GW_OWNER) == expectedOwner, "the dialog's owner");
            if (expectedOwner) ui.Expect(!::IsWindowEnabled(expectedOwner), "owner disabled while the dialog runs");
            ui.Click(d, IDOK);
        });
        parent.Detach();
        EXPECT_EQ(result, IDOK);
        // These checks are skipped when there was no owner; otherwise the owner must be enabled
        // again and back in front.
        if (expectedOwner) {
            EXPECT_TRUE(::IsWindowEnabled(expectedOwner));
            EXPECT_EQ(::GetActiveWindow(), expectedOwner);
        }
    }
}

// ---- nested modal dialogs ---------------------------------------------------------------------------------------

class InnerDialog : public CDialog {
public:
    explicit InnerDialog(CWnd* parent) : CDialog(IDD_INNER, parent) {}
    int answer = 0;

protected:
    // With MB_YESNO the stored result is IDYES or IDNO.
    void OnAsk() { answer = MessageBox(L"Save the changes?", L"Inner question", MB_YESNO | MB_ICONQUESTION); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(InnerDialog, CDialog)
    ON_BN_CLICKED(IDC_ASK, OnAsk)
END_MESSAGE_MAP()

class OuterDialog : public CDialog {
public:
    OuterDialog() : CDialog(IDD_OUTER) {}
    INT_PTR innerResult = 0;
    int innerAnswer = 0;

protected:
    // The inner DoModal runs inside the outer dialog's button handler, so its modal loop nests
    // within the outer one.
    void OnOpen()
    {
        InnerDialog inner(this);
        innerResult = inner.DoModal();
        innerAnswer = inner.answer;
        // The answer is written into IDC_ANSWER so the script can read it back from the outer
        // dialog.
        SetDlgItemText(IDC_ANSWER, innerAnswer == IDYES ? L"yes" : L"no");
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(OuterDialog, CDialog)
    ON_BN_CLICKED(IDC_OPEN, OnOpen)
END_MESSAGE_MAP()

TEST(NestedModalTest, InnerDialogWithMessageBoxIsDrivenAndClosed)
{
    OuterDialog outer;
    INT_PTR result = drv::Drive([&] { return outer.DoModal(); }, [](drv::Ui& ui) {
        HWND o = ui.WaitDialog(IDD_OUTER);
        // This click opens a modal dialog, so it is posted; IDC_ASK below is posted for the same
        // reason.
        ui.PostClick(o, IDC_OPEN);
        HWND inner = ui.WaitDialog(IDD_INNER);
        ui.Expect(::GetWindow(inner, GW_OWNER) == o, "inner dialog owned by the outer one");
        ui.Expect(!::IsWindowEnabled(o), "outer dialog disabled under the inner one");
        ui.PostClick(inner, IDC_ASK);
        drv::MessageBoxInfo box = ui.WaitMessageBox();
        ui.ExpectEq(box.caption, L"Inner question", "message box caption");
        ui.ExpectEq(box.text, L"Save the changes?", "message box text");
        ui.Expect(!::IsWindowEnabled(inner), "inner dialog disabled under the message box");
        // Answering with IDYES is what inner.answer and then innerAnswer end up holding.
        ui.Answer(box, IDYES);
        ui.Click(inner, IDOK);
        // The outer dialog can be enabled again only after the inner run has ended, so the script
        // waits for the inner dialog to go first.
        ui.WaitGone(inner);
        ui.WaitUntil([&] { return ::IsWindowEnabled(o) != FALSE; }, "the outer dialog to be enabled again");
        ui.ExpectEq(ui.Text(o, IDC_ANSWER), L"yes", "answer seen by the outer dialog");
        ui.Click(o, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(outer.innerResult, IDOK);
    EXPECT_EQ(outer.innerAnswer, IDYES);
}

// ---- exception firewall --------------------------------------------------------------------------------------------

class ThrowingDialog : public CDialog {
public:
    ThrowingDialog() : CDialog(IDD_FIREWALL) {}
    // Filled from IDC_NAME by DoDataExchange when OK is pressed; the test reads the typed text
    // back from here.
    CString name;

protected:
    // Throws after the base has run; the test still expects the dialog to come up and work, with
    // this exception caught first.
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        throw std::runtime_error("init failed");
    }
    // DDX_Text copies IDC_NAME's text into name, which lets the test see "still working" after OK.
    void DoDataExchange(CDataExchange* dx) override { DDX_Text(dx, IDC_NAME, name); }
    // Throws only for an F2 key-down; every other message goes on to the base.
    BOOL PreTranslateMessage(MSG* msg) override
    {
        if (msg->message == WM_KEYDOWN && msg->wParam == VK_F2) throw std::runtime_error("key filter failed");
        return CDialog::PreTranslateMessage(msg);
    }
    void OnThrow() { throw std::runtime_error("button failed"); }
    // Timer id 7 at 10 ms, so the next exception comes from a WM_TIMER in the modal loop rather
    // than from a click.
    void OnStartTimer() { SetTimer(7, 10); }
    void OnTimer(UINT_PTR id)
    {
        // Killing the timer first means it fires once; otherwise each tick would throw again and
        // the count of four would no longer hold.
        KillTimer(id);
        // The text is set before the throw so the script can see that the timer has run.
        SetDlgItemText(IDC_NAME, L"timer ran");
        throw std::runtime_error("timer failed");
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ThrowingDialog, CDialog)
    ON_BN_CLICKED(IDC_THROW, OnThrow)
    ON_BN_CLICKED(IDC_TIMER_THROW, OnStartTimer)
    ON_WM_TIMER()
END_MESSAGE_MAP()

TEST(FirewallTest, ExceptionsStopAtTheBoundaryAndTheDialogKeepsWorking)
{
    // Collects what the firewall caught; the test expects four entries in the order they were
    // thrown.
    uitest::CaughtExceptions caught;
    // Gives the dialog an owner, which must be enabled again after the run despite the exceptions.
    BelowWindow below;
    ThrowingDialog dialog;
    INT_PTR result = drv::Drive([&] { return dialog.DoModal(); }, [&](drv::Ui& ui) {
        HWND d = ui.WaitDialog(IDD_FIREWALL);
        ui.Click(d, IDC_THROW);
        ui.Click(d, IDC_TIMER_THROW);
        // Waiting here keeps the timer's exception ahead of the F2 one in caught.entries.
        ui.WaitUntil([&] { return ui.Text(d, IDC_NAME) == L"timer ran"; }, "the timer to run");
        ui.PressKey(ui.Item(d, IDC_NAME), VK_F2);
        // Typing after all four exceptions shows the dialog still takes input.
        ui.Type(d, IDC_NAME, L"still working");
        ui.Click(d, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.name.str(), L"still working");
    EXPECT_TRUE(::IsWindowEnabled(below.hwnd));
    ASSERT_EQ(caught.entries.size(), 4u);
    EXPECT_NE(caught.entries[0].find("init failed"), std::string::npos);
    EXPECT_NE(caught.entries[1].find("button failed"), std::string::npos);
    EXPECT_NE(caught.entries[2].find("timer failed"), std::string::npos);
    EXPECT_NE(caught.entries[3].find("key filter failed"), std::string::npos);
}

// ---- modal loop edges ---------------------------------------------------------------------------------------------

class QuittingDialog : public CDialog {
public:
    QuittingDialog() : CDialog(IDD_PLAIN) {}

protected:
    // Posts a quit message with code 5 instead of ending the dialog.
    void OnOK() override { ::PostQuitMessage(5); }
};

TEST(ModalLoopTest, QuitEndsTheRunAndIsPostedAgainForTheOuterLoop)
{
    BelowWindow below;
    QuittingDialog dialog;
    INT_PTR result = drv::Drive([&] { return dialog.DoModal(); }, [](drv::Ui& ui) {
        ui.Click(ui.WaitDialog(IDD_PLAIN), IDOK);
    });
    // A quit ends the run with -1, and a null m_hWnd shows the dialog window was destroyed.
    EXPECT_EQ(result, -1);
    EXPECT_EQ(dialog.m_hWnd, nullptr);
    EXPECT_TRUE(::IsWindowEnabled(below.hwnd));
    MSG msg;
    // The quit message, still carrying code 5, is back in the queue after the run, left there for
    // an outer loop.
    ASSERT_TRUE(::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 5u);
}

TEST(ModalLoopTest, TemplateComesFromTheCurrentResourceModule)
{
    // A module without the template: the dialog cannot be made, and nothing is left disabled.
    BelowWindow below;
    // Makes kernel32 the resource module while scope lives; that module has no IDD_PLAIN template.
    fw::CModuleStateScope scope(::GetModuleHandleW(L"kernel32.dll"));
    CDialog dialog(IDD_PLAIN);
    // -1 when the template cannot be loaded, and the owner below must not be left disabled.
    EXPECT_EQ(dialog.DoModal(), -1);
    EXPECT_TRUE(::IsWindowEnabled(below.hwnd));
}

} // namespace
