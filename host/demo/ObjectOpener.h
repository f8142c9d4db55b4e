#pragma once
// Opens one of Mendpane's classes alone, the way the host opens it: the manager, the wizard (over a new
// scenario file) and the add dialog by their modal methods, the properties viewer over a scenario of the
// demo's file, the Recovery page inside the host's Test Settings sheet (directly, or named by the page
// specifier) and, in edition 8, the add-in connected to the host's menus with its menu command chosen.
// With a person at the screen the window waits for them; unattended it is pictured and closed.
#include <windows.h>

#include <string>
#include <vector>

#include "HostContracts.h"
#include "StandinScript.h"

class PictureFolder;

struct DemoSession {
    IHostScript* script = nullptr;
    IObjectRack* rack = nullptr;
    HWND mainWindow = nullptr;
    std::wstring demoFile;            // a scenario file of the demo's test, with scenarios in it
    PictureFolder* pictures = nullptr; // enabled: nobody is at the screen
};

// The ProgIDs of every class any edition of Mendpane registers.
const std::vector<std::wstring>& MendpaneProgIds();

// Opens the class and says on the demo's output what came back. True when it opened and ended as its
// window ends (S_OK, or S_FALSE for a cancelled dialog) and, unattended, was pictured.
bool OpenObject(DemoSession& session, const std::wstring& progId);
