#pragma once
// Hides the host's windows while the tester points at something on the screen, and shows them again.
// The windows to hide are the visible top-level windows of the host's process; when the wizard runs outside
// that process, the wizard's own windows (the sheet and every window it owns) as well.
#include <windows.h>

#include <vector>

class WindowHider {
public:
    enum FilterMode : LONG {
        kWindowsOfProcess = 0, // filter value: a process id
        kWindowsOwnedBy = 1,   // filter value: a window handle
    };

    WindowHider(FilterMode mode, ULONG_PTR value) noexcept : m_mode(mode), m_value(value) {}

    // Adds the windows to hide around pointing for the wizard's sheet window; the host's main window
    // names the host's process (null: no host window, so no process).
    void Collect(HWND sheet, HWND hostWindow);
    // Applies the show command to every collected window, the last collected first.
    void ShowAll(int command) const;
    // Drops the collected windows.
    void Forget() noexcept { m_windows.clear(); }

    void SetFilter(FilterMode mode, ULONG_PTR value) noexcept
    {
        m_mode = mode;
        m_value = value;
    }
    // Mode 0: the window belongs to the filter's process (never for process 0). Mode 1: the window is the
    // filter window or is owned by it, directly or through a chain of owners (never for null windows).
    bool Passes(HWND window) const;
    const std::vector<HWND>& Windows() const noexcept { return m_windows; }

private:
    static BOOL CALLBACK AddIfPasses(HWND window, LPARAM self);

    FilterMode m_mode;
    ULONG_PTR m_value;
    std::vector<HWND> m_windows;
};
