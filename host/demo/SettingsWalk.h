#pragma once
// Opens the host's Test Settings sheet with Mendpane's Recovery tab over a test whose list holds the demo
// file's scenario and one whose file is missing, then, as a tester would: adds a scenario of the demo file
// through the Add Recovery Scenario dialog, unchecks one, and applies. Each state is pictured. Runs from a
// timer on the thread that shows the sheet, so it also acts inside the add dialog's modal loop.
#include <windows.h>

#include <string>
#include <vector>

#include "ObjectRack.h"

class PictureFolder;

struct SettingsWalkResult {
    std::vector<std::wstring> saved;
    bool applied = false; // the walk pressed Apply and the test's list was written
    std::wstring list;    // the test's list after the sheet closed
};

// demoFile: the demo's scenario file (a second scenario is added to it); pictures: where the pictures go.
SettingsWalkResult RunSettingsWalk(IObjectRack* rack, const std::wstring& demoFile, PictureFolder& pictures,
                                   HWND mainWindow);

// Runs the walk and reports it on the demo's output; false when it did not reach Apply.
bool DemoSettingsTab(IObjectRack* rack, const std::wstring& demoFile, PictureFolder& pictures, HWND mainWindow);
