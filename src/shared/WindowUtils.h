#pragma once
// Services for code on the host's user-interface thread: waits that keep window messages flowing, the
// Windows version class, bringing a window to the foreground, and the blank-text test.
#include <windows.h>

// Waits for one of the handles, the time-out (ms or INFINITE) or the message *message (when given),
// dispatching every other message meanwhile. Returns WAIT_OBJECT_0 + count when it ended on the awaited
// message or on WM_QUIT (stored in *message; the quit is posted again for the enclosing loop), WAIT_TIMEOUT
// (with WM_TIMER stored in *message), the index of a signalled handle, or a failure value.
DWORD WaitWithMessagePump(DWORD count, const HANDLE* handles, DWORD timeout, DWORD wakeMask, UINT* message);
// Lets pending messages run for the given time.
void PumpMessagesFor(DWORD milliseconds);

// Windows version classes.
enum OSVersionClass : int {
    kOSUnknown = 0,
    kOSWin95 = 1,
    kOSWin98 = 2,
    kOSNT3 = 3,
    kOSNT4 = 4,
    kOSWin2000 = 5,
    kOSWinMe = 6,
    kOSWinXP = 7,
    kOSOtherNT = 8,
    kOSVista = 9,
    kOSServer2008 = 10,
    kOSWin7 = 11,
    kOSServer2008R2 = 12,
    kOSNewer = 999,
};

// The class of a version record as this edition tells it; null stands for a record that could not be read.
// Classes 9 and up need the product type of the extended record.
int ClassifyOSVersion(const OSVERSIONINFOEXW* info);
// The class of the running system, computed once per process.
int GetOSVersionClass();

// Brings the window's top-level window to the foreground, asking the current foreground window to give
// it up first through the registered message.
void PellSetForegroundWindow(HWND window);
// The registered message number of that request (registered on first use).
UINT GetSetForegroundMessage();

// True for a null or empty text, or one made only of white space.
bool IsBlankText(const wchar_t* text);
