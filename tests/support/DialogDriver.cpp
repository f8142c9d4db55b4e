/*
 * Drives a modal dialog from a test. A script thread acts on the windows of the thread that built
 * the driver while that thread runs the modal call, and a watchdog thread cancels the dialog if it
 * stays open too long. The script's Ui finds windows by caption, framework dialog id or
 * message-box shape, and acts on controls with sent or posted messages. A message-only helper
 * window on the dialog's thread tells the script when that thread's queue has drained, and sets
 * modifier keys there. Failures from the script, the checks and the watchdog are collected under a
 * mutex and reported to the test only by Finish, which the dialog's thread calls after the modal
 * call returns.
 */
#include "support/DialogDriver.h"

#include <commctrl.h>
#include <prsht.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <sstream>

#include "ui/MessageBoxMark.h"
#include "ui/Wnd.h"

namespace drv {
namespace {

// Posted to the helper with an event handle in lParam. Posted messages leave a thread's queue in
// order, so the event being set proves that everything posted to that thread earlier has been
// taken from the queue.
constexpr UINT kPing = WM_APP + 0x2A1;
// Sets the modifier keys (wParam: Ui::Modifier bits) in the keyboard state of the helper's thread.
constexpr UINT kSetModifiers = WM_APP + 0x2A2;
// A thread that is only slow (a loaded machine runs many Wine processes at once) must not count as stuck:
// these bounds are for a dialog thread that truly stopped handling its messages.
constexpr UINT kSendTimeoutMs = 30000;
// How long Settle waits for the helper's answer before it calls the dialog's thread stuck.
constexpr milliseconds kBusyWait{30000};
// Pause between checks in WaitUntil and between the watchdog's waits on finished_.
constexpr milliseconds kPoll{10};
// After the script ends, the dialog has this long to close before the watchdog steps in.
constexpr milliseconds kCloseGrace{3000};
// After the modal call returned, a script still running has this long to end before it counts as cut short.
constexpr milliseconds kEndGrace{3000};
// After cancelling, open windows have this long to go before the process is ended.
constexpr milliseconds kCancelGrace{15000};

const wchar_t kHelperClass[] = L"MendpaneDialogDriverHelper";

// Either timeout gives an empty string, so a window whose thread does not answer reads as blank
// rather than failing the script.
std::wstring TextOf(HWND hwnd)
{
    // WM_GETTEXT with a time limit: the window's thread may be busy.
    DWORD_PTR length = 0;
    if (!::SendMessageTimeoutW(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, kSendTimeoutMs, &length)) return L"";
    // One extra character for the terminator: a 5-character caption gets a 6-character buffer.
    // WM_GETTEXT then reports 5 copied, and the string is cut back to 5.
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!::SendMessageTimeoutW(hwnd, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()), SMTO_NORMAL,
                               kSendTimeoutMs, &copied))
        return L"";
    text.resize(copied);
    return text;
}

// Enumeration callback: adds every window to the std::vector<HWND> in param.
BOOL CALLBACK CollectWindow(HWND hwnd, LPARAM param)
{
    // Returning TRUE keeps the enumeration going, so every window is collected.
    reinterpret_cast<std::vector<HWND>*>(param)->push_back(hwnd);
    return TRUE;
}

// Top-level windows of the given thread in enumeration order; empty when the thread has none.
std::vector<HWND> ThreadWindows(DWORD thread)
{
    std::vector<HWND> windows;
    ::EnumThreadWindows(thread, CollectWindow, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

// Windows at every depth below parent, not only its direct children; callers that want direct
// children check GetParent themselves.
std::vector<HWND> Descendants(HWND parent)
{
    std::vector<HWND> windows;
    ::EnumChildWindows(parent, CollectWindow, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

bool IsSheet(HWND hwnd)
{
    // A tab control counts only as a direct child, so a dialog that merely holds a tab control
    // deeper down is not taken for a sheet.
    if (::GetDlgItem(hwnd, 0x3024)) return true; // a wizard's Next button
    for (HWND child : Descendants(hwnd))
        if (::GetParent(child) == hwnd && ClassName(child) == L"SysTabControl32") return true;
    return false;
}

int ControlId(HWND hwnd) { return static_cast<int>(::GetDlgCtrlID(hwnd)); }

// A system message box by its content: its text (a static with the box's text id), perhaps an icon, and
// buttons that are all answers a box can give. Nothing else.
bool LooksLikeSystemBox(HWND hwnd)
{
    bool hasText = false;
    int buttons = 0;
    // Walks the direct children only. The first control of another class, a static that is neither
    // the text nor an icon, or a button outside the answer ids rules the window out.
    for (HWND child = ::GetWindow(hwnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        std::wstring cls = ClassName(child);
        int id = ControlId(child);
        if (cls == L"Static") {
            if (id == 0xFFFF)
                hasText = true;
            else if ((::GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON)
                return false;
        } else if (cls == L"Button") {
            // The answers are the contiguous range from IDOK through IDNO, plus Help, Try Again
            // and Continue.
            bool answer = (id >= IDOK && id <= IDNO) || id == IDHELP || id == IDTRYAGAIN || id == IDCONTINUE;
            if (!answer) return false;
            ++buttons;
        } else {
            return false;
        }
    }
    // Both are needed: a window with text but no button, or buttons but no text, is not a box.
    return hasText && buttons > 0;
}

// A dialog whose procedure is the system's own (not a dialog class of the framework or of anyone else).
bool HasSystemDialogProcedure(HWND hwnd)
{
    // A window without a dialog procedure has none stored here. It, like a procedure address that
    // belongs to no module, means no system box.
    auto procedure = ::GetWindowLongPtrW(hwnd, DWLP_DLGPROC);
    HMODULE owner = nullptr;
    // The unchanged-refcount flag takes no reference on the module, so nothing has to be freed
    // afterwards.
    if (!procedure || !::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                            reinterpret_cast<LPCWSTR>(procedure), &owner))
        return false;
    return owner == ::GetModuleHandleW(L"user32.dll");
}

bool IsMessageBox(HWND hwnd)
{
    // Only windows of the standard dialog class can be boxes; everything else is rejected before
    // the costlier checks.
    if (ClassName(hwnd) != L"#32770") return false;
    // The framework's own boxes say so.
    if (fw::IsFrameworkMessageBox(hwnd)) return true;
    // Any other dialog (of the framework's dialog classes, from a numbered or a named template) and sheets
    // never are; a system box is known by its procedure and its content.
    if (Ui::DialogId(hwnd) || IsSheet(hwnd)) return false;
    // The procedure check comes first; the walk over the children runs only when it passes.
    return HasSystemDialogProcedure(hwnd) && LooksLikeSystemBox(hwnd);
}

} // namespace

std::wstring ClassName(HWND window)
{
    // Class names longer than 63 characters are cut short. When the lookup fails the buffer stays
    // empty and so does the result.
    wchar_t name[64] = L"";
    ::GetClassNameW(window, name, 64);
    return name;
}

bool ClassStartsWith(HWND window, std::wstring_view prefix)
{
    wchar_t name[64] = L"";
    ::GetClassNameW(window, name, 64);
    return std::wstring_view(name).starts_with(prefix);
}

// Two passes: the first call measures the UTF-8 size, the second fills a string of that size. L"é"
// measures 2 bytes. Empty input or a failed conversion gives an empty string.
std::string Narrow(const std::wstring& text)
{
    int size = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

// ---- DialogDriver ------------------------------------------------------------------------------------------

LRESULT CALLBACK DialogDriver::HelperProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Runs on the dialog's thread, so the event set here shows that this thread reached the ping
    // in its queue.
    if (message == kPing) {
        ::SetEvent(reinterpret_cast<HANDLE>(lParam));
        return 0;
    }
    // Keyboard state belongs to each thread. It must be changed here, on the dialog's thread, for
    // code there that reads key state to see the modifiers held while PostKey's keys arrive.
    if (message == kSetModifiers) {
        BYTE state[256] = {};
        ::GetKeyboardState(state);
        auto hold = [&](bool down, std::initializer_list<int> keys) {
            // The high bit (0x80) marks a key as down, and 0 marks it up. The generic and the
            // left-hand codes are both set, so either query agrees.
            for (int key : keys) state[key] = down ? 0x80 : 0;
        };
        hold((wParam & Ui::kShift) != 0, {VK_SHIFT, VK_LSHIFT});
        hold((wParam & Ui::kControl) != 0, {VK_CONTROL, VK_LCONTROL});
        ::SetKeyboardState(state);
        return 0;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

// uiThread_ is the constructing thread, which must be the one that later runs the modal call: the
// helper window created below belongs to it, and every search scans its windows.
DialogDriver::DialogDriver(std::function<void(Ui&)> script, milliseconds watchdog)
    : uiThread_(::GetCurrentThreadId()), script_(std::move(script))
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = HelperProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = kHelperClass;
    ::RegisterClassW(&wc); // fails harmlessly when already registered
    helper_ = ::CreateWindowExW(0, kHelperClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    // Auto-reset, so each Settle waits for its own ping. finished_ is manual-reset, so once Finish
    // sets it, it stays set for the watchdog's repeated waits.
    settled_ = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    finished_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The threads start last because both use the helper and the events at once.
    scriptThread_ = std::thread([this] { RunScript(); });
    watchdogThread_ = std::thread([this, watchdog] { RunWatchdog(watchdog); });
}

DialogDriver::~DialogDriver()
{
    // Finish joins both threads before the handles they wait on are closed here.
    if (!joined_) Finish();
    if (helper_) ::DestroyWindow(helper_);
    if (settled_) ::CloseHandle(settled_);
    if (finished_) ::CloseHandle(finished_);
}

void DialogDriver::Fail(const std::string& message)
{
    // Called from the script, the watchdog and the dialog's thread alike; the lock keeps failures_
    // whole.
    std::lock_guard<std::mutex> guard(lock_);
    failures_.push_back(message);
}

void DialogDriver::SetStep(std::string step)
{
    // step_ names what the script is doing, so that failures found by the watchdog or by Finish
    // can say where it stopped.
    std::lock_guard<std::mutex> guard(lock_);
    step_ = std::move(step);
}

std::string DialogDriver::Step()
{
    std::lock_guard<std::mutex> guard(lock_);
    // Empty until the script's first Begin.
    return step_.empty() ? std::string("the script's start") : step_;
}

void DialogDriver::RunScript()
{
    // Runs on the script thread. Every exception becomes a recorded failure instead of leaving the
    // thread, which would end the process through std::terminate.
    Ui ui(*this);
    try {
        script_(ui);
    } catch (const DriverError& e) {
        // (When aborted, the failure that stopped it already names the step.)
        if (!aborted_) Fail(std::string("driver: ") + e.what() + " (at: " + Step() + ")");
    } catch (const std::exception& e) {
        Fail(std::string("script: ") + e.what());
    } catch (...) {
        Fail("script: unknown exception");
    }
    // Set on every path, after any failure has been recorded; Finish and the watchdog poll it.
    scriptDone_ = true;
}

void DialogDriver::RunWatchdog(milliseconds timeout)
{
    // Two triggers: more than timeout since the driver was built, or more than kCloseGrace since
    // the watchdog first saw the script done. scriptEnd starts at the largest time point, so now
    // minus scriptEnd is negative and leftOpen stays false until then. With a 60000 ms timeout and
    // a script done at 2 s, a dialog still open at 5 s is cancelled.
    auto start = std::chrono::steady_clock::now();
    auto scriptEnd = std::chrono::steady_clock::time_point::max();
    while (::WaitForSingleObject(finished_, static_cast<DWORD>(kPoll.count())) == WAIT_TIMEOUT) {
        auto now = std::chrono::steady_clock::now();
        if (scriptDone_ && scriptEnd == std::chrono::steady_clock::time_point::max()) scriptEnd = now;
        bool expired = now - start > timeout;
        bool leftOpen = now - scriptEnd > kCloseGrace;
        if (!expired && !leftOpen) continue;
        std::ostringstream why;
        if (expired)
            why << "watchdog: the dialog was still open after " << timeout.count() << " ms; cancelled"
                << (scriptDone_ ? std::string() : "; the script was cut short at: " + Step());
        else
            why << "watchdog: the script ended but the dialog stayed open; cancelled";
        Fail(why.str());
        // The failure is recorded before aborted_ is set, so the DriverError the script then
        // throws is not reported a second time.
        timedOut_ = true;
        aborted_ = true;
        auto cancelStart = std::chrono::steady_clock::now();
        // Cancelling repeats every 200 ms, because closing one window can bring up another, until
        // Finish sets finished_. Past kCancelGrace the process ends with exit code 3.
        while (::WaitForSingleObject(finished_, 200) == WAIT_TIMEOUT) {
            CancelOpenWindows();
            if (std::chrono::steady_clock::now() - cancelStart > kCancelGrace) {
                std::fputs("watchdog: the open windows could not be closed; ending the test process\n", stderr);
                std::fflush(stderr);
                ::TerminateProcess(::GetCurrentProcess(), 3);
            }
        }
        // The watchdog acts at most once and then leaves.
        return;
    }
}

void DialogDriver::CancelOpenWindows()
{
    // Only the enabled windows can be closed: the disabled ones are the owners of those.
    for (HWND hwnd : ThreadWindows(uiThread_)) {
        // Runs on the watchdog thread and only posts, so a stuck dialog thread cannot block it.
        // The helper and hidden windows are skipped.
        if (hwnd == helper_ || !::IsWindowVisible(hwnd) || !::IsWindowEnabled(hwnd)) continue;
        if (ClassName(hwnd) != L"#32770") continue;
        // Sheets get the Cancel button pressed. Dialogs that have a Cancel control, or are not
        // message boxes, get IDCANCEL as a command. Boxes without Cancel get No, else OK, else
        // WM_CLOSE.
        if (IsSheet(hwnd)) {
            ::PostMessageW(hwnd, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
        } else if (::GetDlgItem(hwnd, IDCANCEL) || !IsMessageBox(hwnd)) {
            ::PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        } else if (HWND no = ::GetDlgItem(hwnd, IDNO)) {
            ::PostMessageW(no, BM_CLICK, 0, 0);
        } else if (HWND ok = ::GetDlgItem(hwnd, IDOK)) {
            ::PostMessageW(ok, BM_CLICK, 0, 0);
        } else {
            ::PostMessageW(hwnd, WM_CLOSE, 0, 0);
        }
    }
}

void DialogDriver::Finish()
{
    // Must run on the dialog's thread after the modal call returns. Setting finished_ first stops
    // the watchdog. The loop below then answers the script's sends and Settle pings until it ends.
    // Past kEndGrace the script is failed and aborted, so its next action throws.
    if (joined_) return;
    // Set first, so the destructor's later call returns at once.
    joined_ = true;
    ::SetEvent(finished_);
    // Keep this thread's messages flowing while the script ends (it may still read or settle). A script
    // that does not end soon after the modal call returned was cut short: the dialog never came, or it
    // closed before the script was done with it.
    auto start = std::chrono::steady_clock::now();
    bool quit = false;
    WPARAM quitCode = 0;
    while (!scriptDone_) {
        if (!aborted_ && std::chrono::steady_clock::now() - start > kEndGrace) {
            Fail("driver: the modal call returned while the script was still running, at: " + Step());
            aborted_ = true;
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // WM_QUIT is not dispatched; its code is remembered and posted again once the loop
            // ends.
            if (msg.message == WM_QUIT) {
                quit = true;
                quitCode = msg.wParam;
                continue;
            }
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    // A quit request is the test's, not ours: leave it queued.
    if (quit) ::PostQuitMessage(static_cast<int>(quitCode));
    // The script thread ends once scriptDone_ is set, and the watchdog ends once it sees
    // finished_.
    scriptThread_.join();
    watchdogThread_.join();
    std::lock_guard<std::mutex> guard(lock_);
    // Failures are handed to the test in the order they were recorded.
    for (const std::string& failure : failures_) ADD_FAILURE() << failure;
}

// ---- Ui: plumbing -------------------------------------------------------------------------------------------

void Ui::Begin(const std::string& step)
{
    // The abort check comes first, so a stopped script does not overwrite the step that the
    // watchdog's failure names.
    CheckAbort();
    driver_.SetStep(step);
}

void Ui::CheckAbort()
{
    // aborted_ is set by the watchdog or by Finish; every action checks it, so the script stops at
    // its next step.
    if (driver_.aborted_) throw DriverError("stopped: the watchdog cancelled the dialog");
}

LRESULT Ui::Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Last error is cleared first, so that a failed send is not judged by a stale code.
    CheckAbort();
    DWORD_PTR result = 0;
    ::SetLastError(0);
    if (!::SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, kSendTimeoutMs, &result)) {
        DWORD error = ::GetLastError();
        // A failure that leaves error 0 is counted as a timeout too; any other error means the
        // window could not be reached.
        if (error == ERROR_TIMEOUT || error == 0)
            throw DriverError("a sent message did not return in time (post actions that open a modal window)");
        throw DriverError("a sent message could not be delivered (the window is gone)");
    }
    return static_cast<LRESULT>(result);
}

void Ui::Settle()
{
    // Returning means everything posted earlier to the dialog's thread, such as PostKey's keys,
    // has been taken from the queue. The abort flag is checked every 50 ms while waiting.
    CheckAbort();
    if (!::PostMessageW(driver_.helper_, kPing, 0, reinterpret_cast<LPARAM>(driver_.settled_)))
        throw DriverError("cannot reach the dialog's thread");
    auto start = std::chrono::steady_clock::now();
    while (::WaitForSingleObject(driver_.settled_, 50) == WAIT_TIMEOUT) {
        CheckAbort();
        if (std::chrono::steady_clock::now() - start > kBusyWait)
            throw DriverError("the dialog's thread is not handling its messages");
    }
}

void Ui::WaitUntil(const std::function<bool()>& condition, const std::string& what, milliseconds timeout)
{
    // The condition runs on the script thread every kPoll. It is checked before the deadline, so a
    // condition already true returns even with a zero timeout.
    Begin("waiting for " + what);
    auto start = std::chrono::steady_clock::now();
    for (;;) {
        CheckAbort();
        if (condition()) return;
        if (std::chrono::steady_clock::now() - start > timeout) throw DriverError("timed out waiting for " + what);
        std::this_thread::sleep_for(kPoll);
    }
}

HWND Ui::Item(HWND dialog, int id)
{
    HWND item = ::GetDlgItem(dialog, id);
    if (!item) throw DriverError("the dialog has no control " + std::to_string(id));
    return item;
}

HWND Ui::Usable(HWND dialog, int id)
{
    // Item throws when the id is missing, so the walk below always starts from a real control.
    HWND item = Item(dialog, id);
    // A person can use a control only when it and every window it sits in are shown and enabled.
    HWND desktop = ::GetDesktopWindow();
    // Reads the WS_VISIBLE bit of each level rather than IsWindowVisible, so that the error can
    // say which level failed. A control on a hidden tab page keeps its own bit, but the page fails
    // with "is not visible (a window it sits in)".
    for (HWND window = item; window && window != desktop; window = ::GetAncestor(window, GA_PARENT)) {
        const char* whose = window == item ? "" : " (a window it sits in)";
        if (!(::GetWindowLongPtrW(window, GWL_STYLE) & WS_VISIBLE))
            throw DriverError("control " + std::to_string(id) + " is not visible" + whose);
        if (!::IsWindowEnabled(window)) throw DriverError("control " + std::to_string(id) + " is disabled" + whose);
    }
    return item;
}

int Ui::DialogId(HWND window)
{
    // Reads the property the framework stores on its dialogs; 0 when it is absent.
    return static_cast<int>(reinterpret_cast<ULONG_PTR>(::GetPropW(window, fw::kDialogIdProperty)));
}

// ---- Ui: finding --------------------------------------------------------------------------------------------

HWND Ui::WaitWindow(const std::wstring& caption, milliseconds timeout)
{
    // Exact caption match among the visible top-level windows of the dialog's thread; the first in
    // enumeration order wins.
    HWND found = nullptr;
    WaitUntil(
        [&] {
            for (HWND hwnd : ThreadWindows(driver_.uiThread_))
                if (hwnd != driver_.helper_ && ::IsWindowVisible(hwnd) && TextOf(hwnd) == caption) {
                    found = hwnd;
                    return true;
                }
            return false;
        },
        "the window \"" + Narrow(caption) + "\"", timeout);
    return found;
}

HWND Ui::WaitDialog(int dialogId, milliseconds timeout)
{
    // Top-level windows are tried before their nested windows, such as sheet pages or child
    // dialogs; a nested match must be visible itself, and so must its top-level window.
    HWND found = nullptr;
    WaitUntil(
        [&] {
            for (HWND top : ThreadWindows(driver_.uiThread_)) {
                if (!::IsWindowVisible(top)) continue;
                if (DialogId(top) == dialogId) {
                    found = top;
                    return true;
                }
                for (HWND child : Descendants(top))
                    if (DialogId(child) == dialogId && ::IsWindowVisible(child)) {
                        found = child;
                        return true;
                    }
            }
            return false;
        },
        "dialog " + std::to_string(dialogId), timeout);
    return found;
}

HWND Ui::WaitPage(HWND sheet, int dialogId, milliseconds timeout)
{
    HWND page = nullptr;
    WaitUntil(
        [&] {
            // Asks the sheet for its current page on each poll, so a wait after Next returns only
            // once the sheet has moved on. A sheet that is gone makes Send throw, which ends the
            // wait.
            page = reinterpret_cast<HWND>(Send(sheet, PSM_GETCURRENTPAGEHWND));
            return page && DialogId(page) == dialogId && ::IsWindowVisible(page);
        },
        "page " + std::to_string(dialogId), timeout);
    return page;
}

MessageBoxInfo Ui::WaitMessageBox(milliseconds timeout)
{
    // A box must be enabled as well as visible: a disabled one owns a newer modal window.
    MessageBoxInfo box;
    WaitUntil(
        [&] {
            for (HWND hwnd : ThreadWindows(driver_.uiThread_))
                if (::IsWindowVisible(hwnd) && ::IsWindowEnabled(hwnd) && IsMessageBox(hwnd)) {
                    box.hwnd = hwnd;
                    return true;
                }
            return false;
        },
        "a message box", timeout);
    // The caption and text are read after the wait, from the script thread. The text joins every
    // non-empty, non-icon static in Descendants order, with a newline between them.
    box.caption = TextOf(box.hwnd);
    for (HWND child : Descendants(box.hwnd)) {
        if (ClassName(child) != L"Static") continue;
        LONG_PTR style = ::GetWindowLongPtrW(child, GWL_STYLE);
        if ((style & SS_TYPEMASK) == SS_ICON) continue;
        std::wstring text = TextOf(child);
        if (text.empty()) continue;
        if (!box.text.empty()) box.text += L"\n";
        box.text += text;
    }
    return box;
}

void Ui::WaitGone(HWND window, milliseconds timeout)
{
    // A destroyed window and a hidden one both count as gone.
    WaitUntil([&] { return !::IsWindow(window) || !::IsWindowVisible(window); }, "a window to close", timeout);
}

// ---- Ui: acting ---------------------------------------------------------------------------------------------

void Ui::Click(HWND dialog, int id)
{
    // The click is sent, so it returns once the button has handled it, and Settle then lets its
    // posted follow-ups run. A click that opens a modal window would block here; use PostClick for
    // that.
    Begin("clicking control " + std::to_string(id));
    Send(Usable(dialog, id), BM_CLICK);
    Settle();
}

void Ui::PostClick(HWND dialog, int id)
{
    // Does not wait: the script must then wait for whatever the click opens.
    Begin("posting a click on control " + std::to_string(id));
    ::PostMessageW(Usable(dialog, id), BM_CLICK, 0, 0);
}

void Ui::Type(HWND dialog, int id, const std::wstring& text)
{
    // A combo box takes the text in its edit child; a combo without one is refused.
    Begin("typing into control " + std::to_string(id));
    HWND target = Usable(dialog, id);
    if (ClassName(target) == L"ComboBox") {
        target = ::FindWindowExW(target, nullptr, L"Edit", nullptr);
        if (!target) throw DriverError("combo box " + std::to_string(id) + " has no edit field");
    }
    if (::GetWindowLongPtrW(target, GWL_STYLE) & ES_READONLY)
        throw DriverError("control " + std::to_string(id) + " is read-only");
    TypeKeys(target, text);
}

void Ui::TypeInto(HWND edit, const std::wstring& text)
{
    // For edit boxes known by handle rather than by control id; it makes the same visibility and
    // enable checks as Usable.
    Begin("typing into an edit box of class " + Narrow(ClassName(edit)));
    if (!::IsWindow(edit)) throw DriverError("the edit box to type into does not exist");
    HWND desktop = ::GetDesktopWindow();
    for (HWND window = edit; window && window != desktop; window = ::GetAncestor(window, GA_PARENT)) {
        if (!(::GetWindowLongPtrW(window, GWL_STYLE) & WS_VISIBLE)) throw DriverError("the edit box is not visible");
        if (!::IsWindowEnabled(window)) throw DriverError("the edit box is disabled");
    }
    if (::GetWindowLongPtrW(edit, GWL_STYLE) & ES_READONLY) throw DriverError("the edit box is read-only");
    TypeKeys(edit, text);
}

void Ui::PostKey(HWND target, UINT virtualKey, unsigned modifiers)
{
    // lParam carries a repeat count of 1 and the scan code from bit 16. Key-up also sets bit 30
    // (previously down) and bit 31 (being released).
    auto down = [&](UINT key) {
        UINT scan = ::MapVirtualKeyW(key, MAPVK_VK_TO_VSC);
        if (!::PostMessageW(target, WM_KEYDOWN, key, 1 | (static_cast<LPARAM>(scan) << 16)))
            throw DriverError("the window to press a key in is gone");
    };
    auto up = [&](UINT key) {
        UINT scan = ::MapVirtualKeyW(key, MAPVK_VK_TO_VSC);
        ::PostMessageW(target, WM_KEYUP, key, 1 | (static_cast<LPARAM>(scan) << 16) | (1LL << 30) | (1LL << 31));
    };
    // Everything goes through the one queue in order: the state change is handled before the keys that follow
    // it, and undone after them.
    if (modifiers) {
        ::PostMessageW(driver_.helper_, kSetModifiers, modifiers, 0);
        // Control goes down before Shift and comes up after it, nesting the presses as a person
        // would.
        if (modifiers & kControl) down(VK_CONTROL);
        if (modifiers & kShift) down(VK_SHIFT);
    }
    down(virtualKey);
    up(virtualKey);
    if (modifiers) {
        if (modifiers & kShift) up(VK_SHIFT);
        if (modifiers & kControl) up(VK_CONTROL);
        ::PostMessageW(driver_.helper_, kSetModifiers, kNone, 0);
    }
    // The loop's translation posts the key's character behind what is queued now: let it arrive before
    // anything typed after it.
    Settle();
    // The second ping is posted only after the first has come back, so it queues behind the
    // characters that translation added.
    Settle();
}

void Ui::TypeKeys(HWND target, const std::wstring& text)
{
    // As a person replaces a field: select everything, delete it, type the new text. Every key goes through
    // the dialog thread's queue, so the modal loop's pre-translation and the dialog manager see it.
    Send(target, EM_SETSEL, 0, -1);
    // Control characters become key presses, so that the dialog's Enter, Tab and Escape handling
    // runs; all others arrive as WM_CHAR alone. L"ab\r" gives select all, Back, 'a', 'b', Return.
    PostKey(target, VK_BACK);
    for (wchar_t ch : text) {
        switch (ch) {
        case L'\r': PostKey(target, VK_RETURN); break;
        case L'\t': PostKey(target, VK_TAB); break;
        case L'\b': PostKey(target, VK_BACK); break;
        case 0x1B: PostKey(target, VK_ESCAPE); break;
        default:
            // Plain characters reach no Send, so the abort is checked here.
            CheckAbort();
            if (!::PostMessageW(target, WM_CHAR, ch, 1)) throw DriverError("the edit box is gone");
            break;
        }
    }
    Settle();
    Settle();
}

void Ui::SelectCombo(HWND dialog, int id, int index)
{
    // CB_SETCURSEL alone does not notify the parent, so the notifications a real pick would cause
    // are sent to it directly, in that order.
    Begin("selecting item " + std::to_string(index) + " of combo box " + std::to_string(id));
    HWND combo = Usable(dialog, id);
    if (index < 0 || index >= static_cast<int>(Send(combo, CB_GETCOUNT)))
        throw DriverError("combo box " + std::to_string(id) + " has no item " + std::to_string(index));
    HWND parent = ::GetParent(combo);
    auto notify = [&](UINT code) { Send(parent, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(combo)); };
    // What a mouse pick in the dropped list sends.
    notify(CBN_DROPDOWN);
    Send(combo, CB_SETCURSEL, static_cast<WPARAM>(index));
    notify(CBN_SELCHANGE);
    notify(CBN_SELENDOK);
    notify(CBN_CLOSEUP);
    Settle();
}

void Ui::SelectCombo(HWND dialog, int id, const std::wstring& text)
{
    // The search starts from -1, so the whole list is searched; it ignores case and the first
    // match wins. Usability is checked by the index overload.
    HWND combo = Item(dialog, id);
    auto index = static_cast<int>(Send(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str())));
    if (index < 0) throw DriverError("combo box " + std::to_string(id) + " has no item \"" + Narrow(text) + "\"");
    SelectCombo(dialog, id, index);
}

void Ui::SelectListBox(HWND dialog, int id, int index)
{
    // LB_SETCURSEL does not notify; LBN_SELCHANGE goes to the parent only when the list has
    // LBS_NOTIFY, as a real list box would behave.
    Begin("selecting row " + std::to_string(index) + " of list box " + std::to_string(id));
    HWND list = Usable(dialog, id);
    if (index < 0 || index >= static_cast<int>(Send(list, LB_GETCOUNT)))
        throw DriverError("list box " + std::to_string(id) + " has no row " + std::to_string(index));
    Send(list, LB_SETCURSEL, static_cast<WPARAM>(index));
    if (::GetWindowLongPtrW(list, GWL_STYLE) & LBS_NOTIFY)
        Send(::GetParent(list), WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    Settle();
}

void Ui::SelectListRow(HWND dialog, int id, int row)
{
    // Setting the item state makes the list view send its own change notification. The NM_CLICK
    // after it is built here, aimed at the middle of the row's label.
    Begin("selecting row " + std::to_string(row) + " of list " + std::to_string(id));
    HWND list = Usable(dialog, id);
    if (row < 0 || row >= static_cast<int>(Send(list, LVM_GETITEMCOUNT)))
        throw DriverError("list " + std::to_string(id) + " has no row " + std::to_string(row));
    // The list itself tells its parent about the selection change; the click follows.
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    Send(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    // The left field tells LVM_GETITEMRECT which rectangle to return, here the label.
    RECT label{LVIR_LABEL, 0, 0, 0};
    Send(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&label));
    NMITEMACTIVATE click{};
    click.hdr.hwndFrom = list;
    click.hdr.idFrom = static_cast<UINT_PTR>(id);
    click.hdr.code = NM_CLICK;
    click.iItem = row;
    click.ptAction = POINT{(label.left + label.right) / 2, (label.top + label.bottom) / 2};
    Send(::GetParent(list), WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&click));
    Settle();
}

void Ui::PressKey(HWND target, UINT virtualKey)
{
    // The key is posted; PostKey settles the queue before returning.
    Begin("pressing key " + std::to_string(virtualKey));
    PostKey(target, virtualKey);
}

void Ui::PressKey(HWND target, UINT virtualKey, unsigned modifiers)
{
    Begin("pressing key " + std::to_string(virtualKey) + (modifiers & kControl ? " with Control" : "") +
          (modifiers & kShift ? " with Shift" : ""));
    PostKey(target, virtualKey, modifiers);
}

void Ui::PressKeyOnFocus(UINT virtualKey, unsigned modifiers)
{
    // The focus is the one that the dialog's thread reports, not the script thread's.
    HWND focus = Focus();
    if (!focus) throw DriverError("no window has the focus to press key " + std::to_string(virtualKey) + " in");
    PressKey(focus, virtualKey, modifiers);
}

void Ui::PressWizardButton(HWND sheet, int buttonId)
{
    // Sent like Click, so a button that opens a modal window needs PostWizardButton instead.
    Begin("pressing wizard button " + std::to_string(buttonId));
    Send(Usable(sheet, buttonId), BM_CLICK);
    Settle();
}

void Ui::PostWizardButton(HWND sheet, int buttonId)
{
    Begin("posting a press of wizard button " + std::to_string(buttonId));
    ::PostMessageW(Usable(sheet, buttonId), BM_CLICK, 0, 0);
}

void Ui::Answer(const MessageBoxInfo& box, int buttonId)
{
    // Returns only once the box is destroyed or hidden, so a box that ignores the click times out.
    Begin("answering the message box \"" + Narrow(box.caption) + "\" with button " + std::to_string(buttonId));
    Send(Usable(box.hwnd, buttonId), BM_CLICK);
    WaitGone(box.hwnd);
}

// ---- Ui: reading --------------------------------------------------------------------------------------------

std::wstring Ui::Text(HWND dialog, int id) { return TextOf(Item(dialog, id)); }
std::wstring Ui::WindowText(HWND window) { return TextOf(window); }
// An indeterminate check box reads as unchecked.
bool Ui::Checked(HWND dialog, int id) { return Send(Item(dialog, id), BM_GETCHECK) == BST_CHECKED; }
bool Ui::Enabled(HWND dialog, int id) { return ::IsWindowEnabled(Item(dialog, id)) != FALSE; }
bool Ui::Visible(HWND dialog, int id) { return ::IsWindowVisible(Item(dialog, id)) != FALSE; }
// CB_ERR (-1) when nothing is selected.
int Ui::ComboSelection(HWND dialog, int id) { return static_cast<int>(Send(Item(dialog, id), CB_GETCURSEL)); }

std::vector<std::wstring> Ui::ComboItems(HWND dialog, int id)
{
    // The length excludes the terminator, so a 4-character item gets a 5-character buffer, cut
    // back to the 4 copied. A negative result from either call gives an empty item.
    HWND combo = Item(dialog, id);
    std::vector<std::wstring> items;
    auto count = static_cast<int>(Send(combo, CB_GETCOUNT));
    for (int i = 0; i < count; ++i) {
        auto length = static_cast<int>(Send(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i)));
        std::wstring text(static_cast<size_t>(length > 0 ? length : 0) + 1, L'\0');
        auto copied = static_cast<int>(Send(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data())));
        text.resize(static_cast<size_t>(copied > 0 ? copied : 0));
        items.push_back(text);
    }
    return items;
}

// LB_ERR (-1) when nothing is selected.
int Ui::ListBoxSelection(HWND dialog, int id) { return static_cast<int>(Send(Item(dialog, id), LB_GETCURSEL)); }

std::vector<std::vector<std::wstring>> Ui::ListRows(HWND dialog, int id)
{
    // A list without a header counts as one column. Texts longer than 1023 characters are cut
    // short.
    HWND list = Item(dialog, id);
    auto header = reinterpret_cast<HWND>(Send(list, LVM_GETHEADER));
    int columns = header ? static_cast<int>(Send(header, HDM_GETITEMCOUNT)) : 1;
    if (columns < 1) columns = 1;
    auto count = static_cast<int>(Send(list, LVM_GETITEMCOUNT));
    std::vector<std::vector<std::wstring>> rows;
    for (int row = 0; row < count; ++row) {
        std::vector<std::wstring> cells;
        for (int column = 0; column < columns; ++column) {
            wchar_t buffer[1024] = L"";
            LVITEMW item{};
            item.iSubItem = column;
            item.pszText = buffer;
            item.cchTextMax = 1024;
            Send(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
            cells.emplace_back(buffer);
        }
        rows.push_back(cells);
    }
    return rows;
}

HWND Ui::Focus()
{
    // Null when the thread's GUI information cannot be read or no window there has the focus.
    CheckAbort();
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    return ::GetGUIThreadInfo(driver_.uiThread_, &info) ? info.hwndFocus : nullptr;
}

// 0 when the sheet reports no page or the page has no framework dialog id.
int Ui::CurrentPageId(HWND sheet) { return DialogId(reinterpret_cast<HWND>(Send(sheet, PSM_GETCURRENTPAGEHWND))); }

// ---- Ui: checks ---------------------------------------------------------------------------------------------

void Ui::Expect(bool condition, const std::string& what)
{
    // Records the failure and goes on; unlike a DriverError it does not stop the script.
    if (!condition) driver_.Fail("expected: " + what);
}

void Ui::ExpectEq(const std::wstring& actual, const std::wstring& expected, const std::string& what)
{
    // Both strings are converted to UTF-8 for the failure text.
    if (actual != expected) driver_.Fail(what + ": got \"" + Narrow(actual) + "\", expected \"" + Narrow(expected) + "\"");
}

void Ui::ExpectEq(long long actual, long long expected, const std::string& what)
{
    // Only a mismatch is recorded; the message shows both numbers.
    if (actual != expected)
        driver_.Fail(what + ": got " + std::to_string(actual) + ", expected " + std::to_string(expected));
}

} // namespace drv
