#pragma once
// The one way the dialogs show their own message boxes. Tests may answer them without a window by
// installing an answerer; otherwise a real system message box is shown (and a dialog driver can answer it).
#include <windows.h>

#include <functional>

namespace fw {

struct MessageBoxRequest {
    HWND owner;
    const wchar_t* text;
    const wchar_t* caption;
    UINT type;
};

// Returns the button id to answer, or 0 to let the real message box appear.
using MessageBoxAnswerer = std::function<int(const MessageBoxRequest&)>;
void SetMessageBoxAnswerer(MessageBoxAnswerer answerer);

int MessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type);

} // namespace fw
