// Lifetimes the framework keeps: a window subclassed again while the framework's procedure still sits in
// another subclasser's chain, the library kept loaded while such a window lives, the wrappers of unbound
// windows, and GDI handles taken again.
#include <gtest/gtest.h>

#include <thread>

#include "TestSupport.h"
#include "core/WinApp.h"

namespace {

constexpr UINT kPing = WM_APP + 40;

// Another subclasser: forwards to what it replaced and counts its calls; a call nested in itself means the
// chain loops (it then stops forwarding, so the test ends instead of the stack).
WNDPROC g_foreignPrevious = nullptr;
int g_foreignCalls = 0;
int g_foreignDepth = 0;
bool g_looped = false;

LRESULT CALLBACK ForeignProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kPing) ++g_foreignCalls;
    if (g_foreignDepth > 0 && message == kPing) {
        g_looped = true;
        return 0;
    }
    ++g_foreignDepth;
    LRESULT result = ::CallWindowProcW(g_foreignPrevious, hwnd, message, wParam, lParam);
    --g_foreignDepth;
    return result;
}

class CountingWnd : public CWnd {
public:
    int pings = 0;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == kPing) ++pings;
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

HWND PlainWindow()
{
    return ::CreateWindowExW(0, L"Static", L"plain", WS_POPUP, 0, 0, 20, 20, nullptr, nullptr, nullptr, nullptr);
}

} // namespace

TEST(Subclassing, AgainWhileOurProcedureSitsInAnotherChain)
{
    ASSERT_EQ(AfxDllCanUnloadNow(), S_OK);
    HWND hwnd = PlainWindow();
    ASSERT_NE(hwnd, nullptr);
    g_foreignCalls = 0;
    g_looped = false;
    {
        CWnd first;
        ASSERT_TRUE(first.SubclassWindow(hwnd));
        g_foreignPrevious = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ForeignProc)));
        first.UnsubclassWindow();
        EXPECT_EQ(AfxDllCanUnloadNow(), S_FALSE) << "our procedure still sits in the other chain";
    }
    CountingWnd second;
    ASSERT_TRUE(second.SubclassWindow(hwnd));
    ::SendMessageW(hwnd, kPing, 0, 0);
    EXPECT_FALSE(g_looped) << "the chain calls itself";
    EXPECT_EQ(second.pings, 1);
    EXPECT_EQ(g_foreignCalls, 1);
    second.UnsubclassWindow();
    EXPECT_EQ(AfxDllCanUnloadNow(), S_FALSE) << "still in the chain";
    ::DestroyWindow(hwnd);
    EXPECT_EQ(AfxDllCanUnloadNow(), S_OK) << "the window's end lets the library go";
}

TEST(Subclassing, TakenOutWhenTheOtherSubclasserLeavesFirst)
{
    HWND hwnd = PlainWindow();
    ASSERT_NE(hwnd, nullptr);
    CWnd first;
    ASSERT_TRUE(first.SubclassWindow(hwnd));
    g_foreignPrevious = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ForeignProc)));
    first.UnsubclassWindow();
    EXPECT_EQ(AfxDllCanUnloadNow(), S_FALSE);
    // The other subclasser restores what it replaced: our procedure is on top again, unbound.
    ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_foreignPrevious));
    CountingWnd second;
    ASSERT_TRUE(second.SubclassWindow(hwnd));
    ::SendMessageW(hwnd, kPing, 0, 0);
    EXPECT_EQ(second.pings, 1);
    second.UnsubclassWindow();
    EXPECT_NE(reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(hwnd, GWLP_WNDPROC)), fw::FrameworkWindowProc())
        << "the window has its own procedure back";
    EXPECT_EQ(AfxDllCanUnloadNow(), S_OK) << "nothing of ours is left in the window";
    ::DestroyWindow(hwnd);
}

TEST(TemporaryWrappers, FreedOutsideAnyFrameworkLoopAndKeptPerThread)
{
    ASSERT_EQ(fw::ModalLoopDepth(), 0);
    const size_t before = CWnd::TemporaryWrapperCount();
    for (int i = 0; i < 300; ++i) {
        HWND hwnd = PlainWindow();
        CWnd* wrapper = CWnd::FromHandle(hwnd);
        ASSERT_NE(wrapper, nullptr);
        EXPECT_EQ(wrapper->m_hWnd, hwnd);
        ::DestroyWindow(hwnd);
    }
    EXPECT_LT(CWnd::TemporaryWrapperCount(), before + 64) << "wrappers of destroyed windows pile up";

    HWND hwnd = PlainWindow();
    CWnd* mine = CWnd::FromHandle(hwnd);
    CWnd* theirs = nullptr;
    std::thread other([&] {
        theirs = CWnd::FromHandle(hwnd);
        // A loop ending on that thread frees only that thread's wrappers.
        fw::RunModalLoop([] { return false; });
    });
    other.join();
    EXPECT_NE(theirs, mine) << "each thread has wrappers of its own";
    EXPECT_EQ(CWnd::FromHandle(hwnd), mine);
    EXPECT_EQ(mine->m_hWnd, hwnd);
    ::DestroyWindow(hwnd);
}

TEST(GdiObjects, TakingTheHeldHandleAgainKeepsIt)
{
    CBrush brush(RGB(1, 2, 3));
    HGDIOBJ held = brush.m_hObject;
    ASSERT_NE(held, nullptr);
    EXPECT_TRUE(brush.Attach(held));
    EXPECT_EQ(::GetObjectType(held), static_cast<DWORD>(OBJ_BRUSH)) << "the held handle was deleted";
    EXPECT_EQ(brush.m_hObject, held);
    HBRUSH other = ::CreateSolidBrush(RGB(4, 5, 6));
    EXPECT_TRUE(brush.Attach(other));
    EXPECT_EQ(::GetObjectType(held), 0u) << "a different handle replaces and deletes the old one";
}
