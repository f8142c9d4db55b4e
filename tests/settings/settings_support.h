#pragma once
// The Recovery tab in the stand-in Test Settings sheet: a rack, a scenario file with one scenario of every
// trigger kind, the test's recovery values, and helpers that drive the page as a tester would.
#include <windows.h>
#include <commctrl.h>
#include <ocidl.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/DialogDriver.h"
#include "HostContracts.h"
#include "StandinSession.h"
#include "TestFolder.h"
#include "TestSettingsSheet.h"
#include "com/ComPtr.h"
#include "com/ComVariant.h"

namespace settingstest {

// Control ids of the page (template 115).
enum : int {
    kPageId = 115,
    kList = 1002,
    kAdd = 1003,
    kProperties = 1006,
    kRemove = 1007,
    kDescription = 1008,
    kMoveUp = 1046,
    kMoveDown = 1047,
    kSetAsDefault = 1160,
    kActivation = 1181,
};

// The scenarios of the sample file, by name, with the row icon each gets.
extern const wchar_t kPopUp[];      // image 2
extern const wchar_t kObjectState[]; // image 1
extern const wchar_t kError[];      // image 3
extern const wchar_t kCrash[];      // image 0

// What the page reports to its site when it becomes dirty and clean in this edition.
#if MENDPANE_EDITION == 8
constexpr int kDirty = PROPPAGESTATUS_DIRTY | PROPPAGESTATUS_VALIDATE, kClean = 0;
#else
constexpr int kDirty = PROPPAGESTATUS_DIRTY, kClean = PROPPAGESTATUS_CLEAN;
#endif

// The key of the test's list in this edition.
const wchar_t* TestListKey();

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The "ReplayRecovery" item and the "TestOptions" object of the rack.
    CComPtr<ITestOptions> Item();
    CComPtr<ITestOptions> Options();
    // Writes a recovery value as the host stores it for the test.
    void Put(const wchar_t* key, const CComVariant& value);
    CComVariant Get(const wchar_t* key);
    std::wstring GetText(const wchar_t* key);
    // The flag pair of the last write of a recovery value; (0, 0) and false when it was never written.
    bool Flags(const wchar_t* key, long& a, long& b);
    long Global(const wchar_t* name);
    // An entry of the list string ("|" form, or ";" in edition 8).
    static std::wstring Entry(const std::wstring& file, const std::wstring& name, bool enabled, const wchar_t* activation);
    // The calls of the stand-ins' log that start with prefix.
    std::vector<std::wstring> Calls(const std::wstring& prefix) { return session_.Calls(prefix); }
    void ClearCalls() { session_.ClearLog(); }

    // Page i's Apply as a host that applies clean pages too would call it after OK: the sheet-wide permission
    // is given first. On the thread that ran the sheet, with the sheet's pages still held.
    HRESULT ApplyPermitted(int index);

    // Runs a sheet with the pages the specifier names (count Recovery pages when more than one) while the
    // script drives it; returns what the sheet's loop returned.
    int RunSheet(const std::function<void(drv::Ui&, HWND sheet)>& script, int pages = 1,
                 standin::TestSettingsSheet** sheetOut = nullptr);

    StandinSession session_;
    CComPtr<IObjectRack> rack_;
    // How RunSheet makes its sheet: one that deactivates the page whose tab is left; one that hands its pages
    // no rack.
    bool deactivateOnTabChange_ = false;
    bool sheetWithoutRack_ = false;
    TestFolder folder_{L"settings"};
    std::wstring file_;    // the sample scenario file
    std::wstring missing_; // a scenario file that does not exist
    std::unique_ptr<standin::TestSettingsSheet> sheet_;
};

// ---- driving the page (driver thread) -------------------------------------------------------------------------

// The visible Recovery page of the sheet.
HWND WaitRecoveryPage(drv::Ui& ui, HWND sheet);
HWND WaitSheet(drv::Ui& ui);
// Clicks the row's check box with the mouse.
void ClickCheckBox(drv::Ui& ui, HWND page, int row);
// Clicks (or double-clicks) the cell with the mouse.
void ClickCell(drv::Ui& ui, HWND page, int row, int column, bool twice = false);
bool RowChecked(drv::Ui& ui, HWND page, int row);
int RowImage(drv::Ui& ui, HWND page, int row);
int SelectedRow(drv::Ui& ui, HWND page);
// The rows as (name, file).
std::vector<std::vector<std::wstring>> Rows(drv::Ui& ui, HWND page);
// Presses a sheet button (OK, Cancel, Apply 0x3021) as a person would.
void PressSheetButton(drv::Ui& ui, HWND sheet, int id);
// Clicks tab i of the sheet's tab control.
void ClickTab(drv::Ui& ui, HWND sheet, int index);
// The Add Recovery Scenario dialog and its controls.
enum : int { kAddDialog = 127, kAddList = 1002, kAddBrowse = 1010 };
// In the add dialog: browse to the file (the host's file dialog answers as queued) and confirm these scenarios.
void AddThrough(drv::Ui& ui, const std::vector<std::wstring>& names);
// The timer of the page's single click on a file cell.
constexpr UINT_PTR kEditTimer = 1;
// The in-place edit over a cell of the list; null while there is none.
HWND EditShown(drv::Ui& ui, HWND page);
// The in-place edit over a cell of the list, once it is there.
HWND WaitEdit(drv::Ui& ui, HWND page);
// Types text into the edit and ends it with key (Enter or Escape).
void EndEdit(drv::Ui& ui, HWND edit, const std::wstring& text, UINT key);
// Lines of the sheet's site log (read on the driver thread while the sheet runs).
int CountStatus(const std::vector<std::wstring>& log, int page, int flags);

} // namespace settingstest
