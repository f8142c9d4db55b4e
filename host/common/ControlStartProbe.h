#pragma once
// How a test reads the way a stand-in control was started by its container, through the control probe of
// ControlProbe.h. A control starts once: fresh (InitNew) or from the stored state its template gave it
// (Load), whose bytes it keeps exactly as the stream held them.
#include <windows.h>

#include "ControlProbe.h"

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

using controlprobe::ControlWindow;

// False when the window does not answer.
inline bool Read(HWND control, Record& record)
{
    return controlprobe::Send(control, StartMessage(), record);
}

} // namespace startprobe
