#pragma once
// The demo's object-state part: the wizard walked unattended along an object-state scenario (the pick, the
// choice of the button in the selection dialog, a value typed as a regular expression, one Enter key
// operation, a name, Finish), each page pictured, and the read-only properties viewer pictured page by
// page for a scenario of each trigger kind.
#include <windows.h>

#include "HostContracts.h"
#include "StandinScript.h"

class PictureFolder;

// Runs both walks and reports them; false when the wizard walk did not reach Finish with its scenario.
bool RunObjectStateDemo(IHostScript* script, IObjectRack* rack, PictureFolder& pictures, HWND mainWindow);
