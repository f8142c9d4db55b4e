#pragma once
// How a test or the demo reads and moves the stand-in tree and grid controls as a tester would, through the
// control probe of ControlProbe.h.
#include <windows.h>

#include "ControlProbe.h"

namespace objectprobe {

inline const wchar_t kProbeMessage[] = L"StandinObjectControls.Probe";

enum Operation : int {
    // Tree: count of levels (value), the text of level row ("class:name"), the selected level (value, -1
    // none), select level row as a click would (raises the event), whether SetRack gave it a rack (value).
    kTreeCount = 1,
    kTreeText,
    kTreeSelected,
    kTreeSelect,
    kTreeHasRack,
    // Grid: rows (value), columns (value), the text of cell (row, column) (counted from 1), the current cell
    // (row, column), move the current cell as a tester's click would (raises the event), edit a cell's text
    // as a tester would (text; a check box cell takes "1" or "0"), how many Loads ran (value), the module
    // handle of the last Load with content (value), whether bitmaps 160 and 161 load from it (value), the
    // header of column (text).
    kGridRows = 20,
    kGridColumns,
    kGridCellText,
    kGridCurrent,
    kGridMoveTo,
    kGridEdit,
    kGridLoadCount,
    kGridModule,
    kGridImagesLoad,
    kGridHeader,
};

struct Request {
    int operation = 0;
    int row = 0;
    int column = 0;
    long long value = 0;
    wchar_t text[1024] = {};
};

inline UINT ProbeMessage()
{
    static const UINT message = ::RegisterWindowMessageW(kProbeMessage);
    return message;
}

using controlprobe::ControlWindow;

// Sends the request; false when the window does not answer the probe.
inline bool Probe(HWND control, Request& request)
{
    return controlprobe::Send(control, ProbeMessage(), request);
}

} // namespace objectprobe
