#pragma once
// Shared by the manager and add dialog tests: the dialogs created by ProgID against the host stand-ins as the
// host creates them, scenario files written through the stand-ins' file object, the test settings read back,
// and the driver steps that read the manager's list and drop-down menus.
#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "HostContracts.h"
#include "Mendpane.h"
#include "StandinScript.h"
#include "TestFolder.h"
#include "com/ComBSTR.h"
#include "com/ComPtr.h"
#include "com/ComVariant.h"
#include "frame/Edition.h"
#include "subsystems/management_ids.h"
#include "support/DialogDriver.h"

namespace mgrtest {

std::string Narrow(const std::wstring& text);

// Trigger types of the scenarios the tests store.
enum : long { kObjectState = 0, kPopup = 1, kTestRunError = 2, kCrash = 3 };

struct StoredScenario {
    std::wstring name;
    long triggerType;
    std::wstring description;
};

// A scenario with a trigger of the type (an object-state trigger without a test object), no operations, and
// the description.
CComPtr<IRecoveryScenario> MakeScenario(long triggerType, const wchar_t* description);

struct MenuItem {
    std::wstring text;
    UINT id;
    bool enabled;
};

class ManagementTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    CComPtr<IRecoveryDlg> NewManager(bool withRack = true);
    // A manager whose file dialog answers with these paths, one at a time, in order.
    CComPtr<IRecoveryDlg> NewManagerOn(const std::vector<std::wstring>& paths);
    // Runs DoModal while the script drives it.
    HRESULT Run(IRecoveryDlg* manager, const std::function<void(drv::Ui&)>& script);
    CComPtr<IRecoveryAddDlg> NewAddDialog(bool withRack = true);
    HRESULT Run(IRecoveryAddDlg* dialog, const std::function<void(drv::Ui&)>& script);

    // A scenario file holding these scenarios, written through a file object of the stand-ins.
    std::wstring WriteFile(const wchar_t* name, const std::vector<StoredScenario>& scenarios);
    // The names a file holds, in the file's order; empty when it cannot be opened.
    std::vector<std::wstring> NamesIn(const std::wstring& path);
    CComPtr<IRecoveryScenario> ScenarioIn(const std::wstring& path, const wchar_t* name);

    void Answer(const wchar_t* key, const CComVariant& value);
    void Queue(const wchar_t* key, const CComVariant& value);
    // The file dialog answers once with this path (confirmed), or cancelled for null.
    void NextFileDialog(const wchar_t* path);
    void Fail(const wchar_t* method, HRESULT failure, long count = -1);
    std::vector<std::wstring> Calls(const std::wstring& prefix) const;
    void ClearCalls();

    // A "ReplayRecovery" value as text (empty when missing or not text), and its write flags (-1 when never
    // written).
    std::wstring Setting(const wchar_t* key);
    std::pair<long, long> SettingFlags(const wchar_t* key);
    void SetSetting(const wchar_t* key, const wchar_t* text);
    std::wstring LockOwner(const std::wstring& path);
    // The registry key of the recovery settings' recent-file values, under this test process's own settings
    // path: tests running side by side in one prefix never see each other's recent files.
    std::wstring RecentKey() const { return registryPath_ + L"\\ReplayRecovery"; }

    CComPtr<IHostScript> script_;
    CComPtr<IObjectRack> rack_;
    TestFolder folder_{L"management"};
    std::wstring registryPath_;
    // Paths whose repository lock must be free when the test ends.
    std::vector<std::wstring> lockedPaths_;
};

// ---- driving ----------------------------------------------------------------------------------------------
HWND WaitManager(drv::Ui& ui);
// Waits for the manager and opens the file its file dialog answers with next.
HWND WaitManagerAndOpen(drv::Ui& ui);
// The names of the list's rows, in row order.
std::vector<std::wstring> RowNames(drv::Ui& ui, HWND dialog, int listId);
int SelectedRow(drv::Ui& ui, HWND dialog, int listId);
int RowImage(drv::Ui& ui, HWND dialog, int listId, int row);
// Opens a drop-down button's menu with a click on its arrow, reads its items, closes it again.
std::vector<MenuItem> MenuItems(drv::Ui& ui, HWND dialog, int buttonId);
// Chooses a command of a drop-down button's menu: the item must be there and enabled.
void ChooseMenuCommand(drv::Ui& ui, HWND dialog, int buttonId, UINT commandId);
// The six scenario buttons' enabled states: new, edit, properties, copy, paste, delete.
std::vector<bool> ScenarioButtons(drv::Ui& ui, HWND dialog);
// Answers the next message box with the button and returns it.
drv::MessageBoxInfo AnswerBox(drv::Ui& ui, int button);
// What a message box shows, as the MB_ flags that ask for it: its buttons (MB_OK, MB_OKCANCEL, MB_YESNO or
// MB_YESNOCANCEL), its icon (MB_ICONQUESTION, MB_ICONERROR, MB_ICONWARNING, MB_ICONINFORMATION or none) and
// its default button (MB_DEFBUTTON1 to MB_DEFBUTTON3). A box with any other set of buttons, an icon of its own
// or not exactly one default button gives 0xFFFFFFFF.
UINT BoxType(const drv::MessageBoxInfo& box);
// The next message box: its text and what BoxType reads from it; then answered with the button.
struct AnsweredBox {
    std::wstring text;
    UINT type;
};
AnsweredBox AnswerAndRead(drv::Ui& ui, int button);
// Double-clicks a row of a list view on its label, as the mouse would.
void DoubleClickRow(drv::Ui& ui, HWND dialog, int listId, int row);
// A new error-trigger scenario through the wizard, from the manager's New Scenario button to Finish.
void WizardNewScenario(drv::Ui& ui, HWND manager, const wchar_t* name, bool addToCurrent, bool addToDefault);
// The wizard's Next, and the page it leads to once it shows.
HWND WizardNext(drv::Ui& ui, HWND sheet, int page);
// From the operation list of a new scenario in the wizard the manager opened: one ENTER operation, the name,
// the two add-to choices, Finish; back in the manager.
void WizardFinishNewScenario(drv::Ui& ui, HWND sheet, const wchar_t* name, bool addToCurrent, bool addToDefault);
// Edits the selected scenario through the wizard: every page as it is, the name changed, Finish (or Cancel on
// the last page).
void WizardEditScenario(drv::Ui& ui, HWND manager, const wchar_t* newName, bool cancel = false);

} // namespace mgrtest
