#pragma once
// Shared by the object-state tests: the wizard fixture with the object controls' private control, an
// application under test (a window, a dialog in it, a button in that) as stand-in test objects, readers of
// the tree and grid controls through their probe, and the test objects' recorded writes.
#include <windows.h>
#include <commctrl.h>

#include "flow_support.h"

#include <memory>
#include <string>
#include <vector>

#include "com/ComModule.h"

#include "ObjectControlsProbe.h"
#include "ui/Wnd.h"
#include "ObjectStandinScript.h"
#include "subsystems/properties_ids.h"
#include "subsystems/wizard_object_ids.h"

namespace ostest {

class ObjectStateTest : public flowtest::WizardTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Window "Main" > Dialog "Login" > Button "OK". The button shows "text" (identifying, 0x50), "enabled"
    // (VT_BOOL, shown and identifying, 0x450), "x" (a number shown only, 0x40), "nativeclass" (identifying but
    // not shown, 0x10), "handle" (an object value, 0x40) and "lines" (a text with a line break, 0x450);
    // "width" (0, not in the description). "handle" only with withObjectValue (such an object cannot be
    // saved in a scenario file).
    void MakeApplication(bool withObjectValue = false);
    // The recorder picks the button, the host's selection dialog chooses row choice of its chain (0: no
    // choice queued) and edition 8's pointer component answers points clicks.
    void PickButton(short choice = 3, long points = 8);
    CComPtr<IRecoveryTrigger> NewObjectStateTrigger(IUnknown* object);
    // The SetDescriptionProperty, SetPropertyFlags lines of the call log, in order.
    std::vector<std::wstring> Writes();
    std::vector<std::wstring> CallLog();
    std::wstring Property(IStandinTestObject* object, const wchar_t* name, long* descriptionFlags = nullptr,
                          long* valueFlags = nullptr, VARTYPE* type = nullptr);

    CComPtr<IStandinObjectControls> controls_;
    // The library's module object for the product code linked into this exe: its strings come from the
    // edition's library.
    std::unique_ptr<CComModule> module_;
    CComPtr<IStandinTestObject> window_, dialog_, button_;
};

// The application made and its button picked (PickButton with choice) before each test.
class PickedButtonTest : public ObjectStateTest {
protected:
    explicit PickedButtonTest(short choice = 3) : choice_(choice) {}
    void SetUp() override;

private:
    short choice_;
};

// ---- reading and moving the controls (from the driver thread) ---------------------------------------------
std::vector<std::wstring> TreeLevels(drv::Ui& ui, HWND dialog, int id);
int TreeSelected(drv::Ui& ui, HWND dialog, int id);
void SelectTreeLevel(drv::Ui& ui, HWND dialog, int id, int level);
// Every row of the grid, each its cell texts (image cells as the bitmap id).
std::vector<std::vector<std::wstring>> GridRows(drv::Ui& ui, HWND dialog, int id);
long long GridValue(drv::Ui& ui, HWND dialog, int id, int operation);
// What the grid's window shows in the first column of each row, as a tester sees it: "image N" for a drawn
// bitmap (N its place in the grid's image list), else the cell's text.
std::vector<std::wstring> ShownFirstColumn(HWND dialog, int id);
void ClickGridRow(drv::Ui& ui, HWND dialog, int id, int row);
void EditGridCell(drv::Ui& ui, HWND dialog, int id, int row, int column, const std::wstring& text);
// A test object as a "parent" value holds it: VT_DISPATCH.
CComVariant AsObject(IUnknown* object);
std::wstring Join(const std::vector<std::wstring>& parts, const wchar_t* separator = L"|");

} // namespace ostest

namespace ostest {

// The object properties page's value: the editor control's edit box (edition 11) or the page's edit box.
void TypeValue(drv::Ui& ui, HWND page, const std::wstring& text);
std::wstring ValueText(drv::Ui& ui, HWND page);
bool ValueEnabled(drv::Ui& ui, HWND page);

// From the welcome page to the object selection page (114).
HWND GoToObjectPage(drv::Ui& ui, HWND sheet);
// From the welcome page over the pick on the object selection page (given back in objectPage) to the object
// properties page.
HWND GoToPropsPage(drv::Ui& ui, HWND sheet, HWND* objectPage = nullptr);
HWND NextPage(drv::Ui& ui, HWND sheet, int expected);
// From the object properties page, as it shows: one ENTER operation, the next step after recovery, the name,
// Finish.
void FinishObjectStateScenario(drv::Ui& ui, HWND sheet, const wchar_t* name);

} // namespace ostest
