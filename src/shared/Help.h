#pragma once
// Opens topics of the product's merged HTML help, found below the host's installation folder.
#include <windows.h>

class CBstrString;

// Opens topic (in helpFile when given, else in the main user's guide) in the merged help. The owner window
// is not used; nothing is shown when the installation folder is unknown.
void ShowHelpTopic(HWND owner, const wchar_t* topic, const wchar_t* helpFile);

// The merged-help path of a topic below installDir as this edition composes it; empty when no help can be
// shown.
CBstrString ComposeHelpPath(const wchar_t* installDir, const wchar_t* topic, const wchar_t* helpFile);

// Tests replace the help viewer (null: the system's HTML Help again) and get the previous one back.
using HelpLauncher = HWND(WINAPI*)(HWND owner, const wchar_t* path, UINT command, DWORD_PTR data);
HelpLauncher SetHelpLauncherForTesting(HelpLauncher launcher);
