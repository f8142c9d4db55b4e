#pragma once
// Shared by the process page tests: running copies of the helper program under a unique name, and the
// driver steps of the two process pages (the running list, the in-place editor of the names).
#include <windows.h>

#include <string>
#include <vector>

#include "support/DialogDriver.h"

namespace proctest {

// Copies of the helper program running under one new executable name while the object lives.
class RunningHelpers {
public:
    explicit RunningHelpers(int count);
    ~RunningHelpers();
    RunningHelpers(const RunningHelpers&) = delete;
    RunningHelpers& operator=(const RunningHelpers&) = delete;

    // The executable name as the process snapshot shows it, e.g. "mendpane_proc_123_1.exe".
    const std::wstring& Name() const { return name_; }
    // True once every copy shows among the running processes.
    bool Started() const { return started_; }

private:
    std::wstring name_;
    std::wstring path_;
    std::vector<HANDLE> processes_;
    bool started_ = false;
};

// How many running processes have this executable name (letter case ignored).
int CountRunning(const std::wstring& name);

// Every entry of a list box.
std::vector<std::wstring> ListBoxItems(drv::Ui& ui, HWND dialog, int id);
// The names list's rows (first column).
std::vector<std::wstring> NameRows(drv::Ui& ui, HWND page);
// The editor of the names list, or null when no row is being edited.
HWND NameEditor(drv::Ui& ui, HWND page);
// Types into the open editor and ends the edit with Enter (or Escape).
void TypeInEditor(drv::Ui& ui, HWND page, const std::wstring& text);
void EndEditor(drv::Ui& ui, HWND page, UINT key);
// Selects this row of the names list alone.
void SelectOnlyRow(drv::Ui& ui, HWND page, int row);
// "+": a new row with its editor open; then the text and Enter.
void AddTypedName(drv::Ui& ui, HWND page, const std::wstring& text);
// Alt and a letter, as the keyboard sends them to the focused window: the sheet's mnemonics see them.
void PressAltKey(drv::Ui& ui, HWND target, UINT virtualKey);

} // namespace proctest
