/*
 * Helpers for the user-interface thread. WaitWithMessagePump waits on handles while dispatching
 * window messages, and PumpMessagesFor uses it as a plain timed pump. GetOSVersionClass reads the
 * version record once, classifies it through ClassifyOSVersion and ClassifyNT, and caches the
 * result. PellSetForegroundWindow relies on that cached class to decide whether to lift the
 * foreground lock time-out.
 */
#include "shared/WindowUtils.h"

#include "frame/Edition.h"

#include <cwctype>

namespace {

// The last class for which the foreground lock time-out is lifted around SetForegroundWindow.
constexpr int kLastLockedClass = edition::kIs11 ? kOSNewer : (edition::kIs10 ? kOSVista : kOSOtherNT);

bool TimedOut(DWORD start, DWORD timeout, DWORD* remaining)
{
    if (timeout == INFINITE) {
        *remaining = INFINITE;
        return false;
    }
    // The unsigned difference survives the tick counter wrapping: a start of 0xFFFFFF00 and a
    // current count of 0x100 give an elapsed time of 0x200.
    const DWORD elapsed = ::GetTickCount() - start;
    if (elapsed >= timeout)
        return true;
    *remaining = timeout - elapsed;
    return false;
}

int ClassifyNT(const OSVERSIONINFOEXW& info)
{
    const DWORD major = info.dwMajorVersion;
    const DWORD minor = info.dwMinorVersion;
    if (major == 3)
        return kOSNT3;
    if (major == 4)
        return kOSNT4;
    if (major == 5)
        return minor == 0 ? kOSWin2000 : (minor == 1 ? kOSWinXP : kOSOtherNT);
    // What counts as a distinct version above 5.x depends on the edition the program was built as.
    if constexpr (edition::kIs8) {
        return kOSOtherNT;
    } else if constexpr (edition::kIs10) {
        if (major == 6)
            return minor == 0 ? kOSVista : kOSUnknown;
        return kOSOtherNT;
    } else {
        const bool workstation = info.wProductType == VER_NT_WORKSTATION;
        if (major == 6) {
            if (minor == 0)
                return workstation ? kOSVista : kOSServer2008;
            if (minor == 1)
                return workstation ? kOSWin7 : kOSServer2008R2;
            return kOSNewer;
        }
        // Any major version from 7 to 10 is grouped as newer; anything beyond that falls back to
        // other NT.
        if (major >= 7 && major <= 10)
            return kOSNewer;
        return kOSOtherNT;
    }
}

} // namespace

DWORD WaitWithMessagePump(DWORD count, const HANDLE* handles, DWORD timeout, DWORD wakeMask, UINT* message)
{
    const DWORD start = ::GetTickCount();
    for (;;) {
        DWORD remaining = INFINITE;
        DWORD result = WAIT_TIMEOUT;
        // Input already in the queue wakes the wait too, so nothing queued is left waiting.
        if (!TimedOut(start, timeout, &remaining))
            result = ::MsgWaitForMultipleObjectsEx(count, handles, remaining, wakeMask, MWMO_INPUTAVAILABLE);
        // Any other result is a signalled handle, a time-out or a failure, and is returned as it
        // is.
        if (result != WAIT_OBJECT_0 + count) {
            if (result == WAIT_TIMEOUT && message)
                *message = WM_TIMER;
            return result;
        }
        // Every message queued now is handled before the next wait.
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // The awaited message is removed from the queue without being dispatched.
            if (message && msg.message == *message)
                return result;
            if (msg.message == WM_QUIT) {
                if (message)
                    *message = WM_QUIT;
                ::PostQuitMessage(0);
                return result;
            }
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
            // Once the time has run out, the next pass of the outer loop returns WAIT_TIMEOUT.
            if (TimedOut(start, timeout, &remaining))
                break;
        }
    }
}

void PumpMessagesFor(DWORD milliseconds)
{
    // With no handles and no awaited message, only the time-out or a WM_QUIT ends the wait.
    WaitWithMessagePump(0, nullptr, milliseconds, QS_ALLINPUT, nullptr);
}

int ClassifyOSVersion(const OSVERSIONINFOEXW* info)
{
    if (!info)
        return kOSNT3;
    switch (info->dwPlatformId) {
    case VER_PLATFORM_WIN32_WINDOWS:
        if (info->dwMajorVersion < 4)
            return kOSUnknown;
        // For example, 4.0 is Windows 95, 4.10 is Windows 98, and any other minor number, such as
        // 4.90, is Windows Me.
        return info->dwMinorVersion == 0 ? kOSWin95 : (info->dwMinorVersion == 10 ? kOSWin98 : kOSWinMe);
    case VER_PLATFORM_WIN32_NT:
        return ClassifyNT(*info);
    default:
        return kOSUnknown;
    }
}

int GetOSVersionClass()
{
    // The first call computes the class and every later call returns the cached value.
    static bool compute = true;
    static int osClass = kOSUnknown;
    if (!compute)
        return osClass;
    compute = false;
    // Version 11 reads the extended record for the product type; the others the plain one.
    OSVERSIONINFOEXW info{};
    // The plain size leaves the zero-initialised extended fields, the product type among them, at
    // 0.
    info.dwOSVersionInfoSize = edition::kIs11 ? sizeof(OSVERSIONINFOEXW) : sizeof(OSVERSIONINFOW);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    const bool read = ::GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info)) != FALSE;
#pragma GCC diagnostic pop
    osClass = ClassifyOSVersion(read ? &info : nullptr);
    return osClass;
}

UINT GetSetForegroundMessage()
{
    static UINT message = 0;
    // Registration happens once; a failed registration returns 0 and is tried again on the next
    // call.
    if (!message)
        message = ::RegisterWindowMessageW(L"D1042039-036C-48bc-8F69-2FCF1F93966B#PellSetForegroundWindow");
    return message;
}

void PellSetForegroundWindow(HWND window)
{
    HWND top = window;
    // Climbs through parents while the window is a child, so that the top-level window is the one
    // brought forward.
    while (top && (::GetWindowLongW(top, GWL_STYLE) & WS_CHILD)) {
        HWND parent = ::GetParent(top);
        if (!parent)
            break;
        top = parent;
    }
    HWND foreground = ::GetForegroundWindow();
    if (foreground == top)
        return;
    if (foreground) {
        // Bounded, so a hung foreground application cannot hang this thread.
        DWORD_PTR answer = 0;
        ::SendMessageTimeoutW(foreground, GetSetForegroundMessage(), reinterpret_cast<WPARAM>(top), 0,
                              SMTO_ABORTIFHUNG, 500, &answer);
        // If the current foreground window gave way on the request, nothing more is needed.
        if (::GetForegroundWindow() == top)
            return;
    }
    const int osClass = GetOSVersionClass();
    if (osClass == kOSWin98 || (osClass >= kOSWin2000 && osClass <= kLastLockedClass)) {
        // The foreground lock would refuse the change: lift it for this one call, without touching the profile.
        DWORD saved = 0;
        ::SystemParametersInfoW(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &saved, 0);
        ::SystemParametersInfoW(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, nullptr, 0);
        ::SetForegroundWindow(top);
        ::SystemParametersInfoW(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, reinterpret_cast<PVOID>(static_cast<UINT_PTR>(saved)), 0);
    } else {
        ::SetForegroundWindow(top);
    }
}

bool IsBlankText(const wchar_t* text)
{
    if (!text)
        return true;
    // Stops at the first character that is not white space.
    for (; *text; ++text)
        if (!std::iswspace(*text))
            return false;
    return true;
}
