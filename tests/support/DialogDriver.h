#pragma once
// Drives real dialogs as a tester would, from a second thread, while the test thread sits in the modal
// call. The script waits for windows, clicks, types, selects and reads; a watchdog cancels whatever is
// still open after its timeout and fails the test instead of letting it hang.
//
//   INT_PTR result = drv::Drive([&] { return dialog.DoModal(); }, [](drv::Ui& ui) {
//       HWND d = ui.WaitDialog(IDD_NAME);
//       ui.Type(d, IDC_NAME, L"Main");
//       ui.Click(d, IDOK);
//   });
//
// Assertions inside the script (ui.Expect, ui.ExpectEq) are collected and reported on the test thread
// when Drive returns; a driver error (a window that never came, a disabled button) ends the script.
//
// What always fails the test, besides the script's own checks:
// - a driver error, named with the step the script was at;
// - the watchdog's timeout (the dialog is cancelled; the script is cut short at its step);
// - a script still running after the modal call returned, unless it ends within a short grace time (the
//   dialog never appeared, or closed before the script was done with it);
// - a script that ended while the dialog stayed open.
// A control is usable only when it and every window it sits in are visible and enabled. Message boxes are
// recognised by what they are: the framework's own carry its mark, system boxes are known by their content
// (their text, perhaps an icon, answer buttons only); the framework's dialogs and sheets never count as one.
// Typing goes through the dialog thread's queue: printable characters arrive as WM_CHAR (what a keyboard's
// translated key sends), Return, Tab, Backspace and Escape as key down and up, translated by the modal loop,
// so the loop's pre-translation and the dialog manager see every key. Selecting the old text first is done
// with EM_SETSEL, as a selection by mouse would. A key pressed with Shift or Control held goes the same way:
// the dialog thread's keyboard state holds the modifiers from their key down to their key up, so GetKeyState
// answers there as it would for a real keyboard.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace drv {

using std::chrono::milliseconds;
inline constexpr milliseconds kWait{5000};

// A driver step that could not be done; ends the script.
struct DriverError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct MessageBoxInfo {
    HWND hwnd = nullptr;
    std::wstring caption;
    std::wstring text;
};

class DialogDriver;

// What a script can do. Every call runs on the driver thread; actions wait until the messages they caused
// are handled, so the next read sees the result.
class Ui {
public:
    // ---- finding windows (visible ones of the thread that runs the dialog) ----
    HWND WaitWindow(const std::wstring& caption, milliseconds timeout = kWait);
    // A dialog or page the framework made from this template id.
    HWND WaitDialog(int dialogId, milliseconds timeout = kWait);
    // The sheet's current page, once it is the page of this template id.
    HWND WaitPage(HWND sheet, int dialogId, milliseconds timeout = kWait);
    MessageBoxInfo WaitMessageBox(milliseconds timeout = kWait);
    void WaitGone(HWND window, milliseconds timeout = kWait);
    void WaitUntil(const std::function<bool()>& condition, const std::string& what, milliseconds timeout = kWait);
    HWND Item(HWND dialog, int id);
    // Lets the dialog's thread handle everything posted to it so far.
    void Settle();

    // ---- acting (only on what a person could use: visible and enabled) ----
    void Click(HWND dialog, int id);
    // For a click whose handler opens a modal window: returns at once.
    void PostClick(HWND dialog, int id);
    void Type(HWND dialog, int id, const std::wstring& text);
    // Types into an edit box that has no id of its dialog (the one inside a hosted control), as Type does.
    void TypeInto(HWND edit, const std::wstring& text);
    void SelectCombo(HWND dialog, int id, int index);
    void SelectCombo(HWND dialog, int id, const std::wstring& text);
    void SelectListBox(HWND dialog, int id, int index);
    void SelectListRow(HWND dialog, int id, int row);
    // Posts a key press (down, up; the loop translates it into its character) to a window, as the keyboard
    // would to the focused control.
    void PressKey(HWND target, UINT virtualKey);
    // The same with modifier keys held (kShift, kControl, or both): their key downs come first, their key ups
    // last, and the dialog thread's keyboard state holds them in between.
    enum Modifier : unsigned { kNone = 0, kShift = 1, kControl = 2 };
    void PressKey(HWND target, UINT virtualKey, unsigned modifiers);
    // Presses the key where a keyboard sends it: to the window that has the focus on the dialog's thread.
    void PressKeyOnFocus(UINT virtualKey, unsigned modifiers = kNone);
    // Back (ID_WIZBACK), Next (ID_WIZNEXT), Finish (ID_WIZFINISH), Cancel (IDCANCEL), Help (IDHELP).
    void PressWizardButton(HWND sheet, int buttonId);
    void PostWizardButton(HWND sheet, int buttonId);
    void Answer(const MessageBoxInfo& box, int buttonId);

    // ---- reading (Enabled and Visible read the control's own state; Visible includes its parents) ----
    std::wstring Text(HWND dialog, int id);
    std::wstring WindowText(HWND window);
    bool Checked(HWND dialog, int id);
    bool Enabled(HWND dialog, int id);
    bool Visible(HWND dialog, int id);
    int ComboSelection(HWND dialog, int id);
    std::vector<std::wstring> ComboItems(HWND dialog, int id);
    int ListBoxSelection(HWND dialog, int id);
    // Every row of a list view, each row its column texts.
    std::vector<std::vector<std::wstring>> ListRows(HWND dialog, int id);
    int CurrentPageId(HWND sheet);
    // The window that has the keyboard focus on the dialog's thread (null when none has).
    HWND Focus();
    // The template id the framework recorded on a dialog or page, 0 for none.
    static int DialogId(HWND window);

    // ---- checks (collected, reported on the test thread) ----
    void Expect(bool condition, const std::string& what);
    void ExpectEq(const std::wstring& actual, const std::wstring& expected, const std::string& what);
    void ExpectEq(long long actual, long long expected, const std::string& what);

    // Sends a message to a window of the dialog's thread with a time limit (a driver error when it runs out).
    LRESULT Send(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

private:
    friend class DialogDriver;
    explicit Ui(DialogDriver& driver) : driver_(driver) {}
    HWND Usable(HWND dialog, int id);
    void CheckAbort();
    // Names the step the script is at, for a failure that cuts it short.
    void Begin(const std::string& step);
    void PostKey(HWND target, UINT virtualKey, unsigned modifiers = kNone);
    void TypeKeys(HWND target, const std::wstring& text);
    DialogDriver& driver_;
};

class DialogDriver {
public:
    // Created on the thread that will run the dialog; starts the script and the watchdog.
    DialogDriver(std::function<void(Ui&)> script, milliseconds watchdog);
    ~DialogDriver();
    DialogDriver(const DialogDriver&) = delete;
    DialogDriver& operator=(const DialogDriver&) = delete;

    // On the dialog's thread, after the modal call returned: waits for the script and reports every
    // failure to the running test.
    void Finish();
    bool TimedOut() const { return timedOut_; }

private:
    friend class Ui;
    void Fail(const std::string& message);
    void SetStep(std::string step);
    std::string Step();
    void RunScript();
    void RunWatchdog(milliseconds timeout);
    void CancelOpenWindows();
    static LRESULT CALLBACK HelperProc(HWND, UINT, WPARAM, LPARAM);

    DWORD uiThread_;
    HWND helper_ = nullptr;
    HANDLE settled_ = nullptr;
    HANDLE finished_ = nullptr;
    std::function<void(Ui&)> script_;
    std::mutex lock_;
    std::vector<std::string> failures_;
    std::string step_;
    std::atomic<bool> aborted_{false};
    std::atomic<bool> timedOut_{false};
    std::atomic<bool> scriptDone_{false};
    std::thread scriptThread_;
    std::thread watchdogThread_;
    bool joined_ = false;
};

// Runs `modal` on this thread while `script` drives it; reports the script's failures and a watchdog
// timeout to the running test. Returns what `modal` returned.
template <class Modal>
auto Drive(Modal&& modal, std::function<void(Ui&)> script, milliseconds watchdog = milliseconds(20000))
{
    DialogDriver driver(std::move(script), watchdog);
    auto result = modal();
    driver.Finish();
    return result;
}

// A window's class name (up to 63 characters).
std::wstring ClassName(HWND window);
// Whether a window's class name starts with the given text.
bool ClassStartsWith(HWND window, std::wstring_view prefix);

// Strings for failure messages.
std::string Narrow(const std::wstring& text);

} // namespace drv
