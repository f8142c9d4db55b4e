/*
 * Tests the window helpers. WaitWithMessagePump and PumpMessagesFor are checked as message loops
 * that dispatch, stop on an awaited message or a quit, and end on handles or time-outs.
 * ClassifyOSVersion and GetOSVersionClass are checked against a table whose expected class depends
 * on the edition being built. PellSetForegroundWindow and its registered request message, and
 * IsBlankText, are also covered. A hidden CountingWindow records what reaches its procedure, and
 * DrainQueue empties the queue first so messages left by earlier tests are not counted.
 */
#include "shared/WindowUtils.h"

#include "frame/Edition.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A private application message, so only these tests' posts raise counted.
constexpr UINT kCounted = WM_APP + 1;

// A hidden window that counts what reaches its procedure.
class CountingWindow {
public:
    CountingWindow(bool child = false, HWND parent = nullptr)
    {
        // Registered once per process on first construction; later windows reuse the class.
        static ATOM atom = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = &CountingWindow::Proc;
            wc.hInstance = ::GetModuleHandleW(nullptr);
            wc.lpszClassName = L"MendpaneCountingWindow";
            return ::RegisterClassW(&wc);
        }();
        (void)atom;
        // this goes in as the creation parameter so Proc can find the object from WM_NCCREATE on.
        hwnd_ = ::CreateWindowExW(0, L"MendpaneCountingWindow", L"", child ? WS_CHILD : WS_POPUP, 0, 0, 10, 10,
                                  parent, nullptr, ::GetModuleHandleW(nullptr), this);
    }
    ~CountingWindow() { ::DestroyWindow(hwnd_); }
    HWND Handle() const { return hwnd_; }

    int counted = 0;
    int timers = 0;
    std::vector<WPARAM> foregroundRequests;

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
    {
        // Messages arriving before WM_NCCREATE find no object and only reach DefWindowProcW.
        if (msg == WM_NCCREATE)
            ::SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                                reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams));
        auto* self = reinterpret_cast<CountingWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (self) {
            if (msg == kCounted)
                ++self->counted;
            else if (msg == WM_TIMER)
                ++self->timers;
            else if (msg == GetSetForegroundMessage())
                self->foregroundRequests.push_back(wp);
        }
        return ::DefWindowProcW(hwnd, msg, wp, lp);
    }

    HWND hwnd_;
};

// Removes every waiting message for this thread without dispatching it.
void DrainQueue()
{
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
}

} // namespace

TEST(MessagePump, DispatchesEveryQueuedMessageThenEndsOnQuit)
{
    CountingWindow window;
    DrainQueue();
    for (int i = 0; i < 5; ++i)
        ::PostMessageW(window.Handle(), kCounted, 0, 0);
    ::PostQuitMessage(7);
    // Looking at the queue marks its messages as seen: a wait for new input alone would sleep now.
    MSG peek;
    ::PeekMessageW(&peek, nullptr, 0, 0, PM_NOREMOVE);

    UINT message = 0;
    const DWORD start = ::GetTickCount();
    // With no handles, only the queue can end the wait; message receives the message that ended
    // it.
    const DWORD result = WaitWithMessagePump(0, nullptr, 5000, QS_ALLINPUT, &message);
    // The five posts and the quit are already queued, so the call must return long before the 5000
    // ms time-out.
    EXPECT_LT(::GetTickCount() - start, 2000u) << "queued messages must not wait for the time-out";
    EXPECT_EQ(result, WAIT_OBJECT_0);
    EXPECT_EQ(message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(window.counted, 5);
    // The quit is handed on with exit code 0 so the enclosing loop ends too.
    MSG quit;
    ASSERT_TRUE(::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(quit.wParam, 0u);
}

// WM_TIMER is generated when the timer fires 20 ms later, not posted, so the pump must keep
// waiting until then.
TEST(MessagePump, StopsOnTheAwaitedMessageWithoutDispatchingIt)
{
    CountingWindow window;
    DrainQueue();
    ::SetTimer(window.Handle(), 1, 20, nullptr);
    UINT awaited = WM_TIMER;
    // awaited names the message to stop on and afterwards holds the message that ended the wait.
    const DWORD result = WaitWithMessagePump(0, nullptr, 5000, QS_ALLINPUT, &awaited);
    ::KillTimer(window.Handle(), 1);
    EXPECT_EQ(result, WAIT_OBJECT_0);
    EXPECT_EQ(awaited, static_cast<UINT>(WM_TIMER));
    EXPECT_EQ(window.timers, 0) << "the awaited timer message is not dispatched";

    // Other messages queued before it are dispatched on the way.
    ::PostMessageW(window.Handle(), kCounted, 0, 0);
    ::PostMessageW(window.Handle(), kCounted, 0, 0);
    ::PostMessageW(window.Handle(), WM_APP + 2, 0, 0);
    ::PostMessageW(window.Handle(), kCounted, 0, 0);
    UINT stop = WM_APP + 2;
    EXPECT_EQ(WaitWithMessagePump(0, nullptr, 5000, QS_ALLINPUT, &stop), WAIT_OBJECT_0);
    // Two kCounted posts come before WM_APP + 2 and one after, so only the first two are
    // dispatched; DrainQueue removes the last one.
    EXPECT_EQ(window.counted, 2);
    DrainQueue();
}

TEST(MessagePump, EndsOnHandlesAndTimeOuts)
{
    // The second event is manual-reset and created signalled, so the first wait ends at once with
    // WAIT_OBJECT_0 + 1.
    HANDLE events[2] = {::CreateEventW(nullptr, TRUE, FALSE, nullptr), ::CreateEventW(nullptr, TRUE, TRUE, nullptr)};
    UINT message = 0;
    EXPECT_EQ(WaitWithMessagePump(2, events, 5000, QS_ALLINPUT, &message), WAIT_OBJECT_0 + 1);
    ::ResetEvent(events[1]);
    const DWORD start = ::GetTickCount();
    // With both events reset, the 100 ms time-out ends the wait; the 90 and 2000 ms bounds allow
    // for tick granularity.
    EXPECT_EQ(WaitWithMessagePump(2, events, 100, QS_ALLINPUT, &message), static_cast<DWORD>(WAIT_TIMEOUT));
    const DWORD waited = ::GetTickCount() - start;
    EXPECT_GE(waited, 90u);
    EXPECT_LT(waited, 2000u);
    EXPECT_EQ(message, static_cast<UINT>(WM_TIMER));
    ::CloseHandle(events[0]);
    ::CloseHandle(events[1]);

    CountingWindow window;
    ::PostMessageW(window.Handle(), kCounted, 0, 0);
    const DWORD before = ::GetTickCount();
    // PumpMessagesFor(0) must return at once. PumpMessagesFor(120) pumps at least 110 ms from the
    // same start. Across both calls, the single post is dispatched exactly once.
    PumpMessagesFor(0);
    EXPECT_LT(::GetTickCount() - before, 50u);
    PumpMessagesFor(120);
    EXPECT_GE(::GetTickCount() - before, 110u);
    EXPECT_EQ(window.counted, 1);
}

// Each dispatched kCounted posts another, so the queue never empties, yet PumpMessagesFor(100)
// must still return.
TEST(MessagePump, TimeOutHoldsWhileMessagesKeepComing)
{
    // A window that posts itself a new message for each one it handles never lets the queue run dry.
    struct Echo {
        static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
        {
            if (msg == kCounted)
                ::PostMessageW(hwnd, kCounted, 0, 0);
            return ::DefWindowProcW(hwnd, msg, wp, lp);
        }
    };
    WNDCLASSW wc{};
    wc.lpfnWndProc = &Echo::Proc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"MendpaneEchoWindow";
    ::RegisterClassW(&wc);
    HWND echo = ::CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, wc.hInstance, nullptr);
    ::PostMessageW(echo, kCounted, 0, 0);
    const DWORD start = ::GetTickCount();
    PumpMessagesFor(100);
    EXPECT_LT(::GetTickCount() - start, 2000u);
    ::DestroyWindow(echo);
    // The last echoed post outlives the window and is removed here.
    DrainQueue();
}

// Each row gives a version record and its expected class in each of the three editions.
TEST(OSVersion, ClassTablePerEdition)
{
    struct VersionCase {
        DWORD platform;
        DWORD major;
        DWORD minor;
        BYTE product;
        int v11;
        int v10;
        int v8;
    };
    const BYTE ws = VER_NT_WORKSTATION;
    const BYTE srv = VER_NT_SERVER;
    const std::vector<VersionCase> cases = {
        {VER_PLATFORM_WIN32_WINDOWS, 4, 0, 0, 1, 1, 1},    {VER_PLATFORM_WIN32_WINDOWS, 4, 10, 0, 2, 2, 2},
        {VER_PLATFORM_WIN32_WINDOWS, 4, 90, 0, 6, 6, 6},   {VER_PLATFORM_WIN32_WINDOWS, 3, 0, 0, 0, 0, 0},
        {VER_PLATFORM_WIN32_NT, 3, 51, ws, 3, 3, 3},       {VER_PLATFORM_WIN32_NT, 4, 0, ws, 4, 4, 4},
        {VER_PLATFORM_WIN32_NT, 5, 0, ws, 5, 5, 5},        {VER_PLATFORM_WIN32_NT, 5, 1, ws, 7, 7, 7},
        {VER_PLATFORM_WIN32_NT, 5, 2, srv, 8, 8, 8},       {VER_PLATFORM_WIN32_NT, 6, 0, ws, 9, 9, 8},
        {VER_PLATFORM_WIN32_NT, 6, 0, srv, 10, 9, 8},      {VER_PLATFORM_WIN32_NT, 6, 1, ws, 11, 0, 8},
        {VER_PLATFORM_WIN32_NT, 6, 1, srv, 12, 0, 8},      {VER_PLATFORM_WIN32_NT, 6, 2, ws, 999, 0, 8},
        {VER_PLATFORM_WIN32_NT, 10, 0, ws, 999, 8, 8},     {VER_PLATFORM_WIN32_NT, 7, 0, ws, 999, 8, 8},
        {VER_PLATFORM_WIN32_NT, 11, 0, ws, 8, 8, 8},       {VER_PLATFORM_WIN32_NT, 2, 0, ws, 8, 8, 8},
        {VER_PLATFORM_WIN32s, 3, 1, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.platform << " " << c.major << "." << c.minor << " type " << int(c.product));
        OSVERSIONINFOEXW info{};
        info.dwPlatformId = c.platform;
        info.dwMajorVersion = c.major;
        info.dwMinorVersion = c.minor;
        info.wProductType = c.product;
        // The column is chosen by edition::kIs11, then edition::kIs10, else the third.
        const int expected = edition::kIs11 ? c.v11 : (edition::kIs10 ? c.v10 : c.v8);
        EXPECT_EQ(ClassifyOSVersion(&info), expected);
    }
    EXPECT_EQ(ClassifyOSVersion(nullptr), 3) << "an unreadable version counts as NT 3";
}

TEST(OSVersion, RunningSystemIsClassedOnceFromItsOwnRecord)
{
    OSVERSIONINFOEXW info{};
    info.dwOSVersionInfoSize = sizeof(info);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // GetVersionExW is deprecated, so the warning is silenced around it. Its record must give the
    // same class as GetOSVersionClass, and a second call must return the same value.
    ASSERT_TRUE(::GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info)));
#pragma GCC diagnostic pop
    const int first = GetOSVersionClass();
    EXPECT_EQ(first, ClassifyOSVersion(&info));
    EXPECT_EQ(GetOSVersionClass(), first);
}

TEST(Foreground, BringsTheTopLevelWindowOfAChildForward)
{
    CountingWindow current;
    CountingWindow target;
    // A WS_CHILD of target, so its top-level window is target.
    CountingWindow child(true, target.Handle());
    ::ShowWindow(current.Handle(), SW_SHOW);
    ::ShowWindow(target.Handle(), SW_SHOW);
    ::SetForegroundWindow(current.Handle());
    ASSERT_EQ(::GetForegroundWindow(), current.Handle());

    // current is in front, so it receives the request message with target's handle as wParam.
    PellSetForegroundWindow(child.Handle());
    EXPECT_EQ(::GetForegroundWindow(), target.Handle());
    ASSERT_EQ(current.foregroundRequests.size(), 1u) << "the foreground window is asked to give way";
    EXPECT_EQ(reinterpret_cast<HWND>(current.foregroundRequests[0]), target.Handle());

    // Already in front: nobody is asked.
    PellSetForegroundWindow(child.Handle());
    EXPECT_EQ(current.foregroundRequests.size(), 1u);
    EXPECT_TRUE(target.foregroundRequests.empty());
    // Any code registering the same string gets this same message value.
    EXPECT_EQ(GetSetForegroundMessage(),
              ::RegisterWindowMessageW(L"D1042039-036C-48bc-8F69-2FCF1F93966B#PellSetForegroundWindow"));
}

TEST(BlankText, Table)
{
    struct BlankCase {
        const wchar_t* text;
        bool blank;
    };
    // Null, empty and whitespace-only texts are blank; any other character makes the text not
    // blank.
    for (const BlankCase& c : {BlankCase{nullptr, true}, BlankCase{L"", true}, BlankCase{L" \t\r\n ", true},
                               BlankCase{L" a ", false}, BlankCase{L"x", false}}) {
        SCOPED_TRACE(c.text ? c.text : L"<null>");
        EXPECT_EQ(IsBlankText(c.text), c.blank);
    }
}
