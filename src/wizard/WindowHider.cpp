#include "wizard/WindowHider.h"

bool WindowHider::Passes(HWND window) const
{
    if (m_mode == kWindowsOfProcess) {
        if (m_value == 0) return false;
        DWORD process = 0;
        ::GetWindowThreadProcessId(window, &process);
        return process == static_cast<DWORD>(m_value);
    }
    HWND filter = reinterpret_cast<HWND>(m_value);
    if (!filter || !window) return false;
    // An owner chain cannot loop, but a bound keeps a broken one from hanging the tester's machine.
    for (int depth = 0; window && depth < 256; ++depth) {
        if (window == filter) return true;
        window = ::GetWindow(window, GW_OWNER);
    }
    return false;
}

BOOL CALLBACK WindowHider::AddIfPasses(HWND window, LPARAM self)
{
    auto* hider = reinterpret_cast<WindowHider*>(self);
    try {
        if (::IsWindowVisible(window) && hider->Passes(window)) hider->m_windows.push_back(window);
    } catch (...) {
        return FALSE; // out of memory: hide what was collected so far
    }
    return TRUE;
}

void WindowHider::Collect(HWND sheet, HWND hostWindow)
{
    DWORD hostProcess = 0;
    if (hostWindow) ::GetWindowThreadProcessId(hostWindow, &hostProcess);
    SetFilter(kWindowsOfProcess, hostProcess);
    ::EnumWindows(&WindowHider::AddIfPasses, reinterpret_cast<LPARAM>(this));
    // In the host's process the sheet was hidden with the host's windows.
    if (Passes(sheet)) return;
    SetFilter(kWindowsOwnedBy, reinterpret_cast<ULONG_PTR>(sheet));
    ::EnumWindows(&WindowHider::AddIfPasses, reinterpret_cast<LPARAM>(this));
}

void WindowHider::ShowAll(int command) const
{
    for (auto it = m_windows.rbegin(); it != m_windows.rend(); ++it) ::ShowWindow(*it, command);
}
