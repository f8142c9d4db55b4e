#pragma once
// Whether a window is a message box the framework showed (fw::MessageBox marks each of its boxes), so an
// observer such as a dialog driver knows it by what it is, never by the absence of a dialog's marks.
#include <windows.h>

namespace fw {

bool IsFrameworkMessageBox(HWND hwnd) noexcept;

} // namespace fw
