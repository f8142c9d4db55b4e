#pragma once
// The demo's object-state part: the wizard walked unattended along an object-state scenario (the pick, the
// choice of the button in the selection dialog, a value typed as a regular expression, one Enter key
// operation, a name, Finish), each page pictured, and the read-only properties viewer pictured page by
// page for a scenario of each trigger kind.
#include <windows.h>

#include <string>

#include "HostContracts.h"
#include "StandinScript.h"

// Runs both walks; reports what it did and answers how many pictures it saved.
size_t RunObjectStateDemo(IHostScript* script, IObjectRack* rack, const std::wstring& folder, HWND mainWindow);
