#pragma once
// How a test or the demo asks a stand-in control something as a tester cannot: a registered message sent to
// the control's own window (the child of the dialog's host window), with a record in the sender's memory
// that the control reads and fills on its own thread for the length of the call. Each probe names its
// message and its record.
#include <windows.h>

namespace controlprobe {

// The control's window inside a dialog's host window, or null.
inline HWND ControlWindow(HWND dialog, int id)
{
    HWND host = ::GetDlgItem(dialog, id);
    return host ? ::GetWindow(host, GW_CHILD) : nullptr;
}

// Sends the record with the message; false when the window does not answer it.
template <class Record>
bool Send(HWND control, UINT message, Record& record)
{
    DWORD_PTR answer = 0;
    if (!control) return false;
    if (!::SendMessageTimeoutW(control, message, 0, reinterpret_cast<LPARAM>(&record), SMTO_NORMAL, 10000, &answer))
        return false;
    return answer == 1;
}

} // namespace controlprobe
