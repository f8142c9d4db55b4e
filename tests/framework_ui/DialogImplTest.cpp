// Template-style dialogs: message maps inside the class with the handled flag and chaining, results
// returned through the dialog procedure, exceptions stopped at it, and the final-message hook.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestIds.h"
#include "TestSupport.h"

namespace {

// These private messages start at WM_APP, so they cannot clash with system messages.
constexpr UINT kThrow = WM_APP;
constexpr UINT kChained = WM_APP + 1;
constexpr UINT kUnmapped = WM_APP + 2;

// A map of its own, chained into the dialog's.
class ExtraHandlers {
public:
    // OnChained writes through this pointer, so it must be set before kChained is handled.
    // ImplDialog points it at its calls.
    std::vector<std::string>* log = nullptr;
    BEGIN_MSG_MAP(ExtraHandlers)
        MESSAGE_HANDLER(kChained, OnChained)
    END_MSG_MAP()

    LRESULT OnChained(UINT, WPARAM, LPARAM, BOOL&)
    {
        log->push_back("chained");
        return 77;
    }
};

// ExtraHandlers supplies log and the map that CHAIN_MSG_MAP tries after this class's own entries.
class ImplDialog : public CDialogImpl<ImplDialog>, public ExtraHandlers {
public:
    // Names the template the dialog is created from.
    enum { IDD = IDD_PELLPAGE };
    ImplDialog() { log = &calls; }
    std::vector<std::string> calls;
    HWND finalWindow = nullptr;

    // Entries are tried in order, and a handler that leaves handled TRUE ends the search. A click
    // on IDC_PP_BUTTON therefore stops at OnButton, while IDC_PP_CHECK goes on to OnAnyClick.
    BEGIN_MSG_MAP(ImplDialog)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInit)
        MESSAGE_HANDLER(kThrow, OnThrow)
        COMMAND_HANDLER(IDC_PP_BUTTON, BN_CLICKED, OnButton)
        COMMAND_ID_HANDLER(IDC_PP_CHECK, OnCheckPassesOn)
        COMMAND_CODE_HANDLER(BN_CLICKED, OnAnyClick)
        NOTIFY_HANDLER(IDC_PP_LISTVIEW, LVN_BEGINLABELEDITW, OnBeginEdit)
        CHAIN_MSG_MAP(ExtraHandlers)
    END_MSG_MAP()

    void OnFinalMessage(HWND hwnd) override { finalWindow = hwnd; }

private:
    LRESULT OnInit(UINT, WPARAM, LPARAM, BOOL&)
    {
        calls.push_back("init");
        // The value returned from WM_INITDIALOG goes back through the dialog procedure.
        return TRUE;
    }
    LRESULT OnThrow(UINT, WPARAM, LPARAM, BOOL&) { throw std::runtime_error("handler failed"); }
    LRESULT OnButton(WORD, WORD, HWND, BOOL&)
    {
        calls.push_back("button");
        return 0;
    }
    LRESULT OnCheckPassesOn(WORD, WORD, HWND, BOOL& handled)
    {
        calls.push_back("check passes on");
        // Clearing the flag lets the map go on to the next matching entry.
        handled = FALSE;
        return 0;
    }
    LRESULT OnAnyClick(WORD, WORD id, HWND, BOOL&)
    {
        calls.push_back("any click " + std::to_string(id));
        return 0;
    }
    LRESULT OnBeginEdit(int, LPNMHDR, BOOL&)
    {
        calls.push_back("begin edit");
        return 1; // refuses the edit
    }
};

// A visible popup Static window serves as the dialog's parent; the destructor destroys it.
class HostWindow {
public:
    HostWindow()
    {
        hwnd = ::CreateWindowExW(0, L"Static", L"Host", WS_POPUP | WS_VISIBLE, 0, 0, 500, 400, nullptr, nullptr, nullptr, nullptr);
    }
    ~HostWindow() { ::DestroyWindow(hwnd); }
    HWND hwnd;
};

TEST(DialogImplTest, MapHandledFlagChainingAndResults)
{
    uitest::CaughtExceptions caught;
    HostWindow host;
    ImplDialog dialog;
    HWND hwnd = dialog.Create(host.hwnd);
    ASSERT_NE(hwnd, nullptr);
    // WM_INITDIALOG runs during Create, so init is already logged when Create returns.
    EXPECT_EQ(dialog.calls, std::vector<std::string>{"init"});

    dialog.calls.clear();
    ::SendMessageW(dialog.GetDlgItem(IDC_PP_BUTTON), BM_CLICK, 0, 0);
    EXPECT_EQ(dialog.calls, std::vector<std::string>{"button"}) << "a handled command stops the map";

    dialog.calls.clear();
    ::SendMessageW(dialog.GetDlgItem(IDC_PP_CHECK), BM_CLICK, 0, 0);
    EXPECT_EQ(dialog.calls, (std::vector<std::string>{"check passes on", "any click " + std::to_string(IDC_PP_CHECK)}))
        << "a handler that clears the handled flag lets the map go on";

    dialog.calls.clear();
    NMLVDISPINFOW edit{};
    edit.hdr.hwndFrom = dialog.GetDlgItem(IDC_PP_LISTVIEW);
    edit.hdr.idFrom = IDC_PP_LISTVIEW;
    edit.hdr.code = LVN_BEGINLABELEDITW;
    // OnBeginEdit's 1 is what the sender receives.
    EXPECT_EQ(::SendMessageW(hwnd, WM_NOTIFY, IDC_PP_LISTVIEW, reinterpret_cast<LPARAM>(&edit)), 1);
    EXPECT_EQ(::SendMessageW(hwnd, kChained, 0, 0), 77) << "the chained map's answer";
    // No map handles this message, and the sender gets 0.
    EXPECT_EQ(::SendMessageW(hwnd, kUnmapped, 0, 0), 0);
    EXPECT_EQ(dialog.calls, (std::vector<std::string>{"begin edit", "chained"}));

    ::SendMessageW(hwnd, kThrow, 0, 0);
    // The throw from OnThrow ends up as one caught entry, and the dialog's window stays usable.
    ASSERT_EQ(caught.entries.size(), 1u);
    EXPECT_NE(caught.entries[0].find("handler failed"), std::string::npos);
    EXPECT_EQ(::SendMessageW(hwnd, kChained, 0, 0), 77) << "the dialog keeps working";

    dialog.DestroyWindow();
    EXPECT_EQ(dialog.finalWindow, hwnd);
    // Once destroyed, the object no longer holds a window handle.
    EXPECT_EQ(dialog.m_hWnd, nullptr);
}

TEST(DialogImplTest, AnObjectDestroyedFirstTakesItsWindowWithIt)
{
    HostWindow host;
    auto dialog = std::make_unique<ImplDialog>();
    HWND hwnd = dialog->Create(host.hwnd);
    ASSERT_NE(hwnd, nullptr);
    // The object goes while its window is still alive; the test expects the window to be destroyed
    // with it.
    dialog.reset();
    EXPECT_FALSE(::IsWindow(hwnd)) << "the window outlived the object it points to";
}

} // namespace
