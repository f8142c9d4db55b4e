#pragma once
// How a test reads the way a stand-in control was started by its container: a registered message sent to
// the control's own window (the child of the dialog's host window), answered on the control's thread into
// a record in the sender's memory. A control starts once: fresh (InitNew) or from the stored state its
// template gave it (Load), whose bytes it keeps exactly as the stream held them.
#include <windows.h>

namespace startprobe {

inline const wchar_t kStartMessage[] = L"StandinControl.Start";

enum Kind : int {
    kNotStarted = 0,
    kFresh = 1,  // InitNew
    kLoaded = 2, // Load
};

struct Record {
    int kind = kNotStarted;
    int starts = 0;                      // InitNew and Load calls, refused ones included
    bool activatedUnstarted = false;     // the container tried to activate the control before starting it
    unsigned size = 0;                   // bytes kept from the stream (its position to its end)
    bool truncated = false;              // more than the record holds
    BYTE bytes[4096] = {};
};

inline UINT StartMessage()
{
    static const UINT message = ::RegisterWindowMessageW(kStartMessage);
    return message;
}

// The control's window inside a dialog's host window, or null.
inline HWND ControlWindow(HWND dialog, int id)
{
    HWND host = ::GetDlgItem(dialog, id);
    return host ? ::GetWindow(host, GW_CHILD) : nullptr;
}

// False when the window does not answer.
inline bool Read(HWND control, Record& record)
{
    DWORD_PTR answer = 0;
    if (!control) return false;
    if (!::SendMessageTimeoutW(control, StartMessage(), 0, reinterpret_cast<LPARAM>(&record), SMTO_NORMAL, 10000,
                               &answer))
        return false;
    return answer == 1;
}

} // namespace startprobe
