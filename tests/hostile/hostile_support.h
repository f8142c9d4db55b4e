#pragma once
// Shared by the hostile-input dialog tests: opening a dialog and closing it again whatever it shows on the
// way (message boxes answered and recorded), and the host calls of a clean opening, for the failure walk.
#include <windows.h>

#include <atomic>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "support/DialogDriver.h"

namespace hostile {

struct Outcome {
    long long result = 0;           // what the modal call returned
    bool shown = false;             // the dialog's window appeared
    std::vector<std::wstring> boxes; // texts of the message boxes the dialog showed itself
};

using Step = std::function<void(drv::Ui&, HWND)>;

// Runs modal (which returns what the modal call returned) while a script waits for the window that find
// answers, a message box, or the end of the modal call. Boxes are answered with their first offered button
// of OK, No, Cancel; whenever the window is usable again the next of steps runs on it (the last one should
// close it).
Outcome OpenAndClose(const std::function<long long()>& modal, const std::function<HWND()>& find,
                     const std::vector<Step>& steps);

// "Component.Method" of each call-log line, each once, in first-call order.
std::vector<std::wstring> MethodsOf(const std::vector<std::wstring>& log);

std::string Narrow(const std::wstring& text);

// A visible window of this process with this caption.
HWND FindCaption(const wchar_t* caption);

} // namespace hostile
