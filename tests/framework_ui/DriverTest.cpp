// The dialog driver's own guarantees: a dialog left open fails the test instead of hanging it, and the
// watchdog closes nested modal windows (a message box without a Cancel button included).
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include <chrono>

#include "support/DialogDriver.h"
#include "TestIds.h"
#include "TestSupport.h"

namespace {

using std::chrono::milliseconds;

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
    drv::Drive([&] { return dialog.DoModal(); }, [](drv::Ui& ui) { ui.WaitDialog(IDD_PLAIN); });
}

void ScriptHangs()
{
    CDialog dialog(IDD_PLAIN);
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
        ui.WaitMessageBox();
    });
}

TEST(DialogDriverTest, ADialogLeftOpenFailsTheTest)
{
    auto start = std::chrono::steady_clock::now();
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

} // namespace
