/*
 * Helpers for the hostile-input dialog tests. OpenAndClose runs a modal call under drv::Drive
 * while a script loop answers message boxes and hands the dialog window that find returns to the
 * given steps. FindCaption is one such finder, MethodsOf reduces a call log to its distinct method
 * names, and Narrow makes wide text printable for assertion messages.
 */
#include "hostile_support.h"

#include <chrono>
#include <thread>

namespace hostile {

std::string Narrow(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text.substr(0, 300)) out += (c >= 32 && c < 127) ? static_cast<char>(c) : '?';
    if (text.size() > 300) out += "...";
    return out;
}

HWND FindCaption(const wchar_t* caption)
{
    struct Search {
        const wchar_t* caption;
        HWND found;
    } search{caption, nullptr};
    ::EnumWindows(
        [](HWND hwnd, LPARAM param) -> BOOL {
            auto* s = reinterpret_cast<Search*>(param);
            DWORD process = 0;
            ::GetWindowThreadProcessId(hwnd, &process);
            // Windows of other processes and hidden ones are skipped; returning TRUE lets the
            // enumeration go on.
            if (process != ::GetCurrentProcessId() || !::IsWindowVisible(hwnd)) return TRUE;
            // Captions are read into 256 characters, so a caption longer than 255 never matches.
            wchar_t text[256] = {};
            ::GetWindowTextW(hwnd, text, 256);
            if (::lstrcmpW(text, s->caption) == 0) {
                s->found = hwnd;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

Outcome OpenAndClose(const std::function<long long()>& modal, const std::function<HWND()>& find,
                     const std::vector<Step>& steps)
{
    Outcome outcome;
    // Set when the modal call returns and read by the script loop, so it is atomic.
    std::atomic<bool> returned{false};
    outcome.result = drv::Drive(
        [&] {
            long long result = modal();
            returned = true;
            return result;
        },
        [&](drv::Ui& ui) {
            size_t next = 0;
            const auto start = std::chrono::steady_clock::now();
            // The loop ends once the modal call has returned or after 40 seconds, within Drive's
            // own 60000 ms limit.
            while (!returned && std::chrono::steady_clock::now() - start < std::chrono::seconds(40)) {
                // A box first: it may stand in front of the dialog.
                try {
                    drv::MessageBoxInfo box = ui.WaitMessageBox(std::chrono::milliseconds(150));
                    outcome.boxes.push_back(box.text);
                    // A box offering none of these buttons is still recorded but is left
                    // unanswered.
                    for (int button : {IDOK, IDNO, IDCANCEL}) {
                        HWND item = ::GetDlgItem(box.hwnd, button);
                        if (item && ::IsWindowVisible(item)) {
                            ui.Answer(box, button);
                            break;
                        }
                    }
                    ui.Settle();
                    continue;
                } catch (const drv::DriverError&) {
                    // A DriverError from the wait ends the script only once the modal call has
                    // returned; otherwise the dialog window is checked.
                    if (returned) return;
                }
                HWND window = find();
                if (!window) continue;
                outcome.shown = true;
                // Each step runs once, in order, and only while the window is enabled; after the
                // last step the loop only handles boxes.
                if (next >= steps.size() || !::IsWindowEnabled(window)) continue;
                ui.Settle();
                steps[next++](ui, window);
            }
        },
        std::chrono::milliseconds(60000));
    return outcome;
}

std::vector<std::wstring> MethodsOf(const std::vector<std::wstring>& log)
{
    std::vector<std::wstring> methods;
    std::set<std::wstring> seen;
    for (const std::wstring& line : log) {
        // A line without '(' is kept whole; L"A.B(1)" gives L"A.B".
        std::wstring method = line.substr(0, line.find(L'('));
        // insert reports false for a repeat, so only first calls are kept, in log order.
        if (seen.insert(method).second) methods.push_back(method);
    }
    return methods;
}

} // namespace hostile
