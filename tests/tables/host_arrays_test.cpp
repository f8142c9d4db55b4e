// Every array the product hands a host component, as the component receives it: the element type, the
// dimensions with their lower bounds and counts (the leftmost dimension first; a table's columns before its
// rows), the interface the array records for its elements, and the types of the first row's cells. The
// stand-ins write each array down as they receive it (host/common/ArrayShape.h); "*" stands for a count
// that follows the test objects' properties.
#include "tables_support.h"

#include <regex>

#include "edition8_points.h"
#include "process_support.h"

namespace {

using namespace tables;
using flowtest::WaitSheet;
using ostest::NextPage;

class HostArrays : public TablesTest {};

// The pattern as a regular expression: "*" any count, everything else literally.
bool Matches(const std::wstring& shown, const std::wstring& pattern)
{
    std::wstring expression;
    for (wchar_t c : pattern) {
        if (c == L'*')
            expression += L"[0-9]+";
        else if (std::wstring(L"\\^$.|?+()[]{}").find(c) != std::wstring::npos)
            expression += std::wstring(L"\\") + c;
        else
            expression += c;
    }
    return std::regex_match(shown, std::wregex(expression));
}

} // namespace

TEST_F(HostArrays, EveryArrayHandedToTheHostHasItsTypeAndShape)
{
    struct Handed {
        const wchar_t* call; // the stand-in's log name
        const wchar_t* shape;
    };
    const Handed kArrays[] = {
        // A crash trigger's and a close-processes operation's process names: a vector of texts.
        {L"CrashTrigger.put_ProcessNames", L"array vt8 0:1"},
        {L"ProcessControlAction.put_ProcessNames", L"array vt8 0:1"},
        // ENTER: a vector of two unsigned key events.
        {L"KeyboardAction.put_KeyEvents", L"array vt19 0:2"},
        // A button's label and "Click": a vector of two VARIANTs, texts.
        {L"ObjectAccessorAction.put_Arguments", L"array vt12 0:2 row0 vt8"},
        // The scenario's operations: a vector of IUnknown that records the recovery action's interface.
        {L"Scenario.put_Operations", L"array vt13 0:3 iid {D431B706-363A-4DF4-A3B9-A119AE96F1B0}"},
        // The picked objects (the recorder's table, reversed) and the chosen object's hierarchy: one column of
        // test objects, outermost first.
        {L"Selection.SelectObject", L"array vt12 0:1 0:3 row0 vt9"},
        {L"Tree.SetHierarchy", L"array vt12 0:1 0:3 row0 vt9"},
        // Property tables: five columns, the names in column 0.
        {L"TestObject.FillDescriptionTable", L"array vt12 0:5 0:* row0 vt8 vt0 vt0 vt0 vt0"},
        {L"TestObject.FillPropertyTable", L"array vt12 0:5 0:* row0 vt8 vt0 vt0 vt0 vt0"},
        // The grids: emptied first, then loaded with their columns (header, kind), rows (an image cell of two
        // rows, the bitmap id and a text, then the name and the value; the Edit Properties dialog's check box
        // cell before them), each table as a VARIANT array.
        {L"Grid.Load", L"empty, empty, image none"},
        {L"Grid.Load", L"vt8204 array vt12 0:2 0:3 row0 vt8 vt3, vt8204 array vt12 0:3 0:* row0 vt8204 vt8 vt8, "
                       L"image vt8204 array vt12 0:1 0:2 row0 vt3"},
        {L"Grid.Load", L"vt8204 array vt12 0:2 0:4 row0 vt8 vt3, vt8204 array vt12 0:4 0:* row0 vt3 vt8204 vt8 vt8, "
                       L"image vt8204 array vt12 0:1 0:2 row0 vt3"},
    };

    MakeApplication();
    CComPtr<IStandinTestObject> login;
    ASSERT_EQ(S_OK, script_->CreateTestObject(CComBSTR(L"Dialog"), CComBSTR(L"Sign in"), &login));
    CComPtr<IStandinTestObject> okButton;
    ASSERT_EQ(S_OK, login->AddChild(CComBSTR(L"Button"), CComBSTR(L"OK"), &okButton));
    QueuePointsForEdition8(8);
    // The viewer's scenario is made before the log starts: only the product's calls count.
    CComPtr<IRecoveryScenario> viewed = ScenarioOf(NewObjectStateTrigger(button_));
    ASSERT_EQ(S_OK, script_->ClearCallLog());

    // A crash scenario with a key, a button and a close-processes operation, to Finish.
    HRESULT hr = Run(NewWizard(), [&](drv::Ui& ui) {
        HWND sheet = WaitSheet(ui);
        HWND crash = flowtest::GoToTriggerPage(ui, sheet, IDC_WIZ_TRIGGER_CRASH, IDD_WIZ_CRASH);
        proctest::AddTypedName(ui, crash, L"app.exe");
        NextPage(ui, sheet, IDD_WIZ_OPERATION_LIST);
        HWND operation = NextPage(ui, sheet, IDD_WIZ_SELECT_OPERATION);
        NextPage(ui, sheet, IDD_WIZ_OPERATION_CLICK);
        NextPage(ui, sheet, IDD_WIZ_OPERATION_LIST);
        operation = NextPage(ui, sheet, IDD_WIZ_SELECT_OPERATION);
        HWND click = NextPage(ui, sheet, IDD_WIZ_OPERATION_CLICK);
        ui.Click(click, IDC_WIZ_CLICK_LABEL);
        if (FAILED(script_->SetPickedObject(okButton))) throw drv::DriverError("the button cannot be picked");
        ui.Click(click, IDC_WIZ_POINTING_HAND);
        NextPage(ui, sheet, IDD_WIZ_OPERATION_LIST);
        operation = NextPage(ui, sheet, IDD_WIZ_SELECT_OPERATION);
        ui.Click(operation, IDC_WIZ_OPERATION_CLOSE_PROCESS);
        HWND close = NextPage(ui, sheet, IDD_WIZ_PROCESS_CTRL);
        proctest::AddTypedName(ui, close, L"editor.exe");
        HWND list = NextPage(ui, sheet, IDD_WIZ_OPERATION_LIST);
        ui.Click(list, IDC_WIZ_ADD_ANOTHER);
        NextPage(ui, sheet, IDD_WIZ_TEST_FLOW);
        HWND name = NextPage(ui, sheet, IDD_WIZ_DESCRIPTION);
        ui.Type(name, IDC_WIZ_SCENARIO_NAME, L"Crashed");
        NextPage(ui, sheet, IDD_WIZ_SUMMARY);
        ui.PressWizardButton(sheet, ID_WIZFINISH);
    });
    EXPECT_EQ(S_OK, hr);

    // An object-state trigger: the pick, the properties page and the Edit Properties dialog.
    ASSERT_EQ(S_OK, script_->SetPickedObject(button_));
    ASSERT_EQ(S_OK, controls_->QueueChoice(3));
    hr = Run(NewWizard(), [&](drv::Ui& ui) {
        HWND sheet = WaitSheet(ui);
        HWND props = ostest::GoToPropsPage(ui, sheet);
        ui.PostClick(props, IDC_WIZ_OBJECT_EDIT_PROPERTIES);
        HWND dialog = ui.WaitDialog(IDD_WIZ_EDIT_PROPERTIES);
        ui.Click(dialog, IDCANCEL);
        ui.WaitGone(dialog);
        ui.PressWizardButton(sheet, IDCANCEL);
    });
    EXPECT_EQ(S_FALSE, hr);

    // The viewer of an object-state scenario, its middle level chosen.
    EXPECT_EQ(S_OK, ShowViewer(viewed, [&](drv::Ui& ui, HWND sheet) {
        HWND page = ShowViewerPage(ui, sheet, 1, IDD_PROP_OBJECT_STATE);
        ostest::SelectTreeLevel(ui, page, IDC_PROP_OBJECT_TREE, 1);
    }));

    std::vector<std::wstring> received[std::size(kArrays)];
    for (size_t i = 0; i < std::size(kArrays); ++i) {
        const std::wstring call = kArrays[i].call;
        const bool control = call.rfind(L"Grid.", 0) == 0 || call.rfind(L"Tree.", 0) == 0 || call.rfind(L"Selection.", 0) == 0;
        received[i] = control ? ControlArrays(kArrays[i].call) : Calls(kArrays[i].call);
    }
    for (size_t i = 0; i < std::size(kArrays); ++i) {
        const Handed& h = kArrays[i];
        SCOPED_TRACE(drv::Narrow(h.call) + " " + drv::Narrow(h.shape));
        const std::wstring prefix = std::wstring(h.call) + L"(";
        bool seen = false;
        for (const std::wstring& line : received[i]) {
            const std::wstring arrays = line.substr(prefix.size(), line.size() - prefix.size() - 1);
            bool described = false;
            for (const Handed& other : kArrays)
                described = described || (std::wstring(other.call) == h.call && Matches(arrays, other.shape));
            EXPECT_TRUE(described) << "handed over as " << drv::Narrow(arrays);
            seen = seen || Matches(arrays, h.shape);
        }
        EXPECT_TRUE(seen) << "never handed over so";
    }
}
