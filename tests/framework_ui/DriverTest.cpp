// The dialog driver's own guarantees: a dialog left open fails the test instead of hanging it, the
// watchdog closes nested modal windows (a message box without a Cancel button included), a script cut
// short by an early close fails, only usable controls are used, message boxes are told from dialogs by
// what they are, and typing reaches the dialog through its thread's queue.
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include <chrono>
#include <string>

#include "support/DialogDriver.h"
#include "ui/MessageBoxMark.h"
#include "TestIds.h"
#include "TestSupport.h"

namespace {

using std::chrono::milliseconds;

// The answer from the box is thrown away; the driver tests only need the box to appear.
class AskingDialog : public CDialog {
public:
    AskingDialog() : CDialog(IDD_INNER) {}

protected:
    void OnAsk() { MessageBox(L"Continue?", L"Question", MB_YESNO); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(AskingDialog, CDialog)
    ON_BN_CLICKED(IDC_ASK, OnAsk)
END_MESSAGE_MAP()

void ScriptLeavesTheDialogOpen()
{
    CDialog dialog(IDD_PLAIN);
    // The script returns while the dialog is still open; Drive must report "stayed open" as a
    // nonfatal failure and close the dialog.
    drv::Drive([&] { return dialog.DoModal(); }, [](drv::Ui& ui) { ui.WaitDialog(IDD_PLAIN); });
}

void ScriptHangs()
{
    CDialog dialog(IDD_PLAIN);
    // The third argument sets the watchdog to 1500 ms; the script's 60 s wait outlasts it, so the
    // watchdog closes the dialog and reports "still open after 1500 ms".
    drv::Drive([&] { return dialog.DoModal(); },
               [](drv::Ui& ui) {
                   ui.WaitDialog(IDD_PLAIN);
                   ui.WaitWindow(L"a window that never comes", milliseconds(60000));
               },
               milliseconds(1500));
}

void ScriptLeavesAMessageBoxOpen()
{
    AskingDialog dialog;
    drv::Drive([&] { return dialog.DoModal(); }, [](drv::Ui& ui) {
        HWND d = ui.WaitDialog(IDD_INNER);
        ui.PostClick(d, IDC_ASK);
        // The script ends with a MB_YESNO box over the dialog, a box with no Cancel button, and
        // the watchdog has to close both windows.
        ui.WaitMessageBox();
    });
}

TEST(DialogDriverTest, ADialogLeftOpenFailsTheTest)
{
    auto start = std::chrono::steady_clock::now();
    // EXPECT_NONFATAL_FAILURE needs exactly one nonfatal failure containing the text; the 10 s
    // bound shows the test did not hang.
    EXPECT_NONFATAL_FAILURE(ScriptLeavesTheDialogOpen(), "stayed open");
    EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(10000));
}

TEST(DialogDriverTest, TheWatchdogCancelsAfterItsTimeout)
{
    auto start = std::chrono::steady_clock::now();
    EXPECT_NONFATAL_FAILURE(ScriptHangs(), "still open after 1500 ms");
    EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(10000));
}

TEST(DialogDriverTest, TheWatchdogClosesNestedModalWindows)
{
    EXPECT_NONFATAL_FAILURE(ScriptLeavesAMessageBoxOpen(), "stayed open");
    // left ends up holding the last visible window of this thread, so null means the box and the
    // dialog were both closed.
    HWND left = nullptr;
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND hwnd, LPARAM param) -> BOOL {
            if (::IsWindowVisible(hwnd)) *reinterpret_cast<HWND*>(param) = hwnd;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&left));
    EXPECT_EQ(left, nullptr) << "no window of the test is left open";
}

// ---- a script cut short ----

// Closes itself as soon as it shows.
class ClosingDialog : public CDialog {
public:
    ClosingDialog() : CDialog(IDD_PLAIN) {}
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        // Posting a Cancel click to itself ends the run just after the dialog shows.
        PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return TRUE;
    }
};

void ScriptOutlivesAnEarlyClose()
{
    ClosingDialog dialog;
    drv::Drive([&] { return dialog.DoModal(); }, [](drv::Ui& ui) {
        // The modal call ends long before this 60 s wait, so Drive must fail and name the step the
        // script is stuck in.
        ui.WaitWindow(L"a window the closed dialog never opens", milliseconds(60000));
    });
}

void ScriptWaitsForADialogThatNeverCame()
{
    // The modal call returns -1 at once, without any dialog, and the script is left waiting for
    // one.
    drv::Drive([] { return INT_PTR(-1); }, [](drv::Ui& ui) { ui.WaitDialog(IDD_PLAIN, milliseconds(60000)); });
}

TEST(DialogDriverTest, AScriptStillRunningAfterTheModalCallFailsWithItsStep)
{
    auto start = std::chrono::steady_clock::now();
    // The expected text is a prefix of the step's description, which is enough for the substring
    // match.
    EXPECT_NONFATAL_FAILURE(ScriptOutlivesAnEarlyClose(), "still running, at: waiting for the window \"a window the");
    EXPECT_NONFATAL_FAILURE(ScriptWaitsForADialogThatNeverCame(), "still running, at: waiting for dialog 1007");
    EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(20000));
}

TEST(DialogDriverTest, AScriptEndingSoonAfterTheModalCallPasses)
{
    // Pressing OK returns from the modal call while the script still settles: no failure.
    CDialog dialog(IDD_PLAIN);
    INT_PTR result = drv::Drive([&] { return dialog.DoModal(); }, [](drv::Ui& ui) {
        HWND d = ui.WaitDialog(IDD_PLAIN);
        ui.Click(d, IDOK);
        // The script ends right after the modal call returns; that must count as a normal end, not
        // a script cut short.
        ui.WaitGone(d);
    });
    EXPECT_EQ(IDOK, result);
}

// ---- usable controls ----

constexpr int kPanelButton = 900;

// A button inside a panel; the panel is disabled or hidden, the button itself is neither.
class PanelDialog : public CDialog {
public:
    explicit PanelDialog(bool hidePanel) : CDialog(IDD_PLAIN), hidePanel_(hidePanel) {}
    HWND panel = nullptr;
    int clicks = 0;
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        // The panel is a child Static with WS_EX_CONTROLPARENT and id 901, holding the
        // kPanelButton button; the button stays visible and enabled itself.
        panel = ::CreateWindowExW(WS_EX_CONTROLPARENT, L"Static", L"", WS_CHILD | WS_VISIBLE, 5, 5, 120, 40, m_hWnd,
                                  reinterpret_cast<HMENU>(901), nullptr, nullptr);
        ::CreateWindowExW(0, L"Button", L"Inner", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 5, 5, 60, 20, panel,
                          reinterpret_cast<HMENU>(kPanelButton), nullptr, nullptr);
        if (hidePanel_)
            ::ShowWindow(panel, SW_HIDE);
        else
            ::EnableWindow(panel, FALSE);
        return TRUE;
    }

private:
    bool hidePanel_;
};

TEST(DialogDriverTest, AControlInADisabledOrHiddenWindowIsNotUsable)
{
    struct Case {
        bool hidePanel;
        const char* refusal;
    } cases[] = {{false, "is disabled (a window it sits in)"}, {true, "is not visible (a window it sits in)"}};
    for (const Case& c : cases) {
        PanelDialog dialog(c.hidePanel);
        std::string refusal;
        drv::Drive([&] { return dialog.DoModal(); }, [&](drv::Ui& ui) {
            HWND d = ui.WaitDialog(IDD_PLAIN);
            try {
                // The driver must refuse, by throwing DriverError, because of the panel; the error
                // is caught so the script can still cancel.
                ui.Click(dialog.panel, kPanelButton);
            } catch (const drv::DriverError& e) {
                refusal = e.what();
            }
            ui.Click(d, IDCANCEL);
        });
        // If nothing was thrown, refusal stays empty, find fails, and the check fails.
        EXPECT_NE(std::string::npos, refusal.find(c.refusal)) << "refusal: \"" << refusal << "\"";
    }
}

// ---- message boxes by what they are ----

class ImplBoxlike : public CDialogImpl<ImplBoxlike> {
public:
    enum { IDD = IDD_BOXLIKE };
    BEGIN_MSG_MAP(ImplBoxlike)
        COMMAND_ID_HANDLER(IDCANCEL, OnClose)
        COMMAND_ID_HANDLER(IDOK, OnClose)
    END_MSG_MAP()
    LRESULT OnClose(WORD, WORD id, HWND, BOOL&)
    {
        // Ends with the id of the button, so Cancel returns IDCANCEL.
        EndDialog(id);
        return 0;
    }
};

// Opens the dialog and says whether the driver took it for a message box.
bool TakenForABox(const std::function<INT_PTR()>& modal, const wchar_t* caption)
{
    bool taken = false;
    drv::Drive(modal, [&](drv::Ui& ui) {
        HWND d = ui.WaitWindow(caption);
        try {
            // Waits 300 ms; a DriverError means the window was not taken for a box, and taken
            // becomes true only if the wait returns.
            ui.WaitMessageBox(milliseconds(300));
            taken = true;
        } catch (const drv::DriverError&) {
        }
        // Cancel closes every dialog tried here, since each one handles IDCANCEL.
        ui.Click(d, IDCANCEL);
    });
    return taken;
}

TEST(DialogDriverTest, DialogsThatLookLikeABoxAreNotTakenForOne)
{
    ImplBoxlike impl;
    // All three use box-like templates, either numbered or named, and none may be taken for a
    // message box.
    EXPECT_FALSE(TakenForABox([&] { return impl.DoModal(nullptr); }, L"Boxlike")) << "a template-class dialog";
    CDialog named(L"NAMEDBOXLIKE");
    EXPECT_FALSE(TakenForABox([&] { return named.DoModal(); }, L"Named boxlike")) << "a dialog of a named template";
    CDialog numbered(IDD_BOXLIKE);
    EXPECT_FALSE(TakenForABox([&] { return numbered.DoModal(); }, L"Boxlike")) << "a dialog of a numbered template";
}

class SystemBoxDialog : public CDialog {
public:
    SystemBoxDialog() : CDialog(IDD_INNER) {}
    int answer = 0;

protected:
    // The system's box itself, without the framework.
    void OnAsk() { answer = ::MessageBoxW(m_hWnd, L"Go on?", L"System question", MB_YESNO | MB_ICONQUESTION); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(SystemBoxDialog, CDialog)
    ON_BN_CLICKED(IDC_ASK, OnAsk)
END_MESSAGE_MAP()

TEST(DialogDriverTest, MessageBoxesAreKnownByTheirMarkOrTheirContent)
{
    SystemBoxDialog system;
    drv::Drive([&] { return system.DoModal(); }, [](drv::Ui& ui) {
        HWND d = ui.WaitDialog(IDD_INNER);
        ui.PostClick(d, IDC_ASK);
        drv::MessageBoxInfo box = ui.WaitMessageBox();
        ui.ExpectEq(box.caption, L"System question", "caption");
        ui.ExpectEq(box.text, L"Go on?", "text");
        ui.Answer(box, IDNO);
        ui.Click(d, IDCANCEL);
    });
    // IDNO arrives here through Answer, as MessageBoxW's return value.
    EXPECT_EQ(IDNO, system.answer);

    AskingDialog framework;
    drv::Drive([&] { return framework.DoModal(); }, [](drv::Ui& ui) {
        HWND d = ui.WaitDialog(IDD_INNER);
        ui.PostClick(d, IDC_ASK);
        drv::MessageBoxInfo box = ui.WaitMessageBox();
        // The framework's own box is recognised by its mark, which IsFrameworkMessageBox checks.
        ui.Expect(fw::IsFrameworkMessageBox(box.hwnd), "the framework's box carries its mark");
        ui.ExpectEq(box.text, L"Continue?", "text");
        ui.Answer(box, IDYES);
        ui.Click(d, IDCANCEL);
    });
}

// ---- typing through the queue ----

// Counts the characters the modal loop pre-translates for its name field.
class CountingDialog : public CDialog {
public:
    // Uses the IDD_FIREWALL template because it has the IDC_NAME field.
    CountingDialog() : CDialog(IDD_FIREWALL) {}
    int charsSeen = 0;
    std::wstring typed;
    BOOL PreTranslateMessage(MSG* msg) override
    {
        // Counts only WM_CHAR messages addressed to the name field.
        if (msg->message == WM_CHAR && msg->hwnd == ::GetDlgItem(m_hWnd, IDC_NAME)) ++charsSeen;
        return CDialog::PreTranslateMessage(msg);
    }
    void OnOK() override
    {
        // Reads the field before the base ends the dialog, while the window still exists.
        typed = fw::WindowText(::GetDlgItem(m_hWnd, IDC_NAME)).GetString();
        CDialog::OnOK();
    }
};

TEST(DialogDriverTest, TypingGoesThroughTheDialogsQueue)
{
    CountingDialog dialog;
    // Return in a one-line field is the dialog manager's: it presses the default button (OK).
    INT_PTR result = drv::Drive([&] { return dialog.DoModal(); }, [](drv::Ui& ui) {
        HWND d = ui.WaitDialog(IDD_FIREWALL);
        ui.Type(d, IDC_NAME, L"old");
        // The second Type replaces "old", since typed must end up as "Main"; the Return then
        // presses OK.
        ui.Type(d, IDC_NAME, L"Main\r");
        // The Return closes the dialog, so no Click is needed, only the wait.
        ui.WaitGone(d);
    });
    EXPECT_EQ(IDOK, result);
    EXPECT_EQ(L"Main", dialog.typed);
    // "old" and "Main" make 3 + 4 = 7 characters; the Return is not counted toward the minimum.
    EXPECT_GE(dialog.charsSeen, 7) << "every typed character passed the loop's pre-translation";
}

} // namespace
