#pragma once
// Shared by the dialog table tests: every dialog and sheet the library shows, opened as its callers open it,
// each run with a script that gets the dialog's top-level window; what the script leaves open is closed the
// way a person would close it. And the readers of a window's tab order.
#include "os_support.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TestFolder.h"

namespace dlgtest {

using Script = std::function<void(drv::Ui&, HWND top)>;

// One dialog or sheet, in one state: how it is run, and where the script starts.
struct DialogCase {
    std::string name;
    // Runs the dialog with the script; answers the modal call's result as a number.
    std::function<long long(const Script&)> run;
};

class DialogTableTest : public ostest::ObjectStateTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Every dialog and sheet of the library, each in the states worth a look (pages of sheets and wizards).
    std::vector<DialogCase> Cases();

    long long RunManager(const Script& script);
    // The add dialog with a scenario file chosen through its browse button (the list has rows, OK is enabled).
    long long RunAddDialog(const Script& script);
    // The wizard through its ProgID editing `edit` (null: a new scenario), Next pressed until page `pageId`.
    long long RunWizard(IRecoveryScenario* edit, int pageId, const Script& script);
    // The viewer through its ProgID over the scenario, on page `index` (template `pageId`).
    long long RunViewer(IRecoveryScenario* scenario, int index, int pageId, const Script& script);
    long long RunEditProperties(const Script& script);
    // The Recovery page in the stand-in Test Settings sheet.
    long long RunSettingsPage(const Script& script);

    CComPtr<IRecoveryScenario> ErrorScenario();
    CComPtr<IRecoveryScenario> PopupScenario();
    CComPtr<IRecoveryScenario> CrashScenario();

    TestFolder folder_{L"dialogs"};
    std::wstring file_; // a scenario file with the three scenarios above
};

// ---- reading a window's tab order (driver thread) -----------------------------------------------------------

// The controls Tab must reach in `top`, in order: every shown, enabled control that is a tab stop, in the
// order of the windows (the templates' order), pages and other control parents opened up where they sit.
std::vector<HWND> TabStops(HWND top);
// The stop that holds the window (itself, a window it sits in, or the tab stop of its radio group); -1 for none.
int StopOf(const std::vector<HWND>& stops, HWND window);
// "id class text" of a window, for messages.
std::string Describe(HWND window);
// The Recovery page shown in the stand-in Test Settings sheet.
HWND SettingsPage(drv::Ui& ui, HWND sheet);
// Moves the focus to a control as a click into it would, without pressing anything.
void FocusControl(drv::Ui& ui, HWND control);

} // namespace dlgtest
