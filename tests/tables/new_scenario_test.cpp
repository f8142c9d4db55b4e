// What a new scenario starts with: the state of every control of every wizard page when a new scenario first
// reaches it, and what Finish hands back when the tester takes every default on the way (one operation,
// pressing ENTER, and a name being all the wizard needs besides).
#include "tables_support.h"

#include <set>

#include "edition8_points.h"
#include "subsystems/wizard_function_ids.h"
#include "subsystems/wizard_processes_ids.h"
#include "ui/Wnd.h"

namespace {

using namespace tables;
using flowtest::PopupValue;
using ostest::NextPage;

class NewScenario : public TablesTest {
protected:
    void SetUp() override
    {
        TablesTest::SetUp();
        if (HasFatalFailure()) return;
        // Recent libraries of other tests must not reach the function page: a settings key of this test's own.
        registryPath_ = L"Software\\HostStandins\\NewScenarioTest" + std::to_wstring(::GetCurrentProcessId());
        Answer(L"TestOptions.RegistryPath", CComVariant(registryPath_.c_str()));
    }
    void TearDown() override
    {
        if (!registryPath_.empty()) ::RegDeleteTreeW(HKEY_CURRENT_USER, registryPath_.c_str());
        TablesTest::TearDown();
    }
    std::wstring registryPath_;
};

// Stand-ins for the controls that are no plain child window of the page.
constexpr int kPopupTitleValue = -2; // the title's editor (edition 11) or edit box
constexpr int kPopupTextValue = -3;  // the window text's editor or edit box

enum class State { kChecked, kUnchecked, kEnabled, kDisabled, kShown, kHidden, kEmpty, kNothingChosen };

std::string Name(State s)
{
    const char* names[] = {"checked", "unchecked", "enabled", "disabled", "shown", "hidden", "empty", "nothing chosen"};
    return names[static_cast<int>(s)];
}

bool IsSheetButton(int id) { return id == ID_WIZBACK || id == ID_WIZNEXT || id == ID_WIZFINISH; }

bool Holds(drv::Ui& ui, HWND sheet, HWND page, int id, State state)
{
    if (id == kPopupTitleValue || id == kPopupTextValue) {
        const PopupValue which = id == kPopupTitleValue ? PopupValue::kTitle : PopupValue::kText;
        switch (state) {
        case State::kEmpty: return flowtest::PopupValueText(ui, page, which).empty();
        case State::kEnabled: return flowtest::PopupValueEnabled(ui, page, which);
        case State::kDisabled: return !flowtest::PopupValueEnabled(ui, page, which);
        default: return false;
        }
    }
    HWND owner = IsSheetButton(id) ? sheet : page;
    switch (state) {
    case State::kChecked: return ui.Checked(owner, id);
    case State::kUnchecked: return !ui.Checked(owner, id);
    case State::kEnabled: return ui.Visible(owner, id) && ui.Enabled(owner, id);
    case State::kDisabled: return !ui.Enabled(owner, id);
    case State::kShown: return ui.Visible(owner, id);
    case State::kHidden: return !ui.Visible(owner, id);
    case State::kNothingChosen: return ui.ComboSelection(owner, id) == -1;
    case State::kEmpty: {
        wchar_t className[32] = L"";
        ::GetClassNameW(ui.Item(owner, id), className, 32);
        if (::lstrcmpiW(className, WC_LISTVIEWW) == 0) return ui.ListRows(owner, id).empty();
        if (id == IDC_WIZ_OBJECT_TREE) return ostest::TreeLevels(ui, owner, id).empty();
        return ui.Text(owner, id).empty();
    }
    }
    return false;
}

} // namespace

TEST_F(NewScenario, EveryPageStartsFromItsDefaultAndFinishKeepsThem)
{
    struct Default {
        int page;
        int control;
        State state;
    };
    const Default kDefaults[] = {
        // Welcome: only Next; Finish is there but disabled.
        {IDD_WIZ_WELCOME, ID_WIZBACK, State::kDisabled},
        {IDD_WIZ_WELCOME, ID_WIZNEXT, State::kEnabled},
        {IDD_WIZ_WELCOME, ID_WIZFINISH, State::kShown},
        {IDD_WIZ_WELCOME, ID_WIZFINISH, State::kDisabled},
        // The trigger choice: a pop-up window.
        {IDD_WIZ_SELECT_TRIGGER, IDC_WIZ_TRIGGER_POPUP, State::kChecked},
        {IDD_WIZ_SELECT_TRIGGER, IDC_WIZ_TRIGGER_OBJECT, State::kUnchecked},
        {IDD_WIZ_SELECT_TRIGGER, IDC_WIZ_TRIGGER_ERROR, State::kUnchecked},
        {IDD_WIZ_SELECT_TRIGGER, IDC_WIZ_TRIGGER_CRASH, State::kUnchecked},
        {IDD_WIZ_SELECT_TRIGGER, ID_WIZNEXT, State::kEnabled},
        // The pop-up window: the title condition on, both texts empty, not yet complete.
        {IDD_WIZ_POPUP, IDC_WIZ_POPUP_TITLE_CHECK, State::kChecked},
        {IDD_WIZ_POPUP, IDC_WIZ_POPUP_TITLE_REGEX, State::kUnchecked},
        {IDD_WIZ_POPUP, IDC_WIZ_POPUP_TITLE_REGEX, State::kEnabled},
        {IDD_WIZ_POPUP, kPopupTitleValue, State::kEmpty},
        {IDD_WIZ_POPUP, kPopupTitleValue, State::kEnabled},
        {IDD_WIZ_POPUP, IDC_WIZ_POPUP_TEXT_CHECK, State::kUnchecked},
        {IDD_WIZ_POPUP, IDC_WIZ_POPUP_TEXT_REGEX, State::kUnchecked},
        {IDD_WIZ_POPUP, IDC_WIZ_POPUP_TEXT_REGEX, State::kDisabled},
        {IDD_WIZ_POPUP, kPopupTextValue, State::kEmpty},
        {IDD_WIZ_POPUP, kPopupTextValue, State::kDisabled},
        {IDD_WIZ_POPUP, ID_WIZNEXT, State::kDisabled},
        // The object selection: nothing picked; the version-8 tree waits disabled for its first object.
        {IDD_WIZ_SELECT_OBJECT, IDC_WIZ_OBJECT_TREE, State::kEmpty},
        {IDD_WIZ_SELECT_OBJECT, IDC_WIZ_OBJECT_TREE, edition::kIs8 ? State::kDisabled : State::kEnabled},
        {IDD_WIZ_SELECT_OBJECT, ID_WIZNEXT, State::kDisabled},
        // The test run error: nothing chosen, no description.
        {IDD_WIZ_ERROR, IDC_WIZ_ERROR_LIST, State::kNothingChosen},
        {IDD_WIZ_ERROR, IDC_WIZ_ERROR_DESCRIPTION, State::kEmpty},
        {IDD_WIZ_ERROR, ID_WIZNEXT, State::kDisabled},
        // The application crash: no process.
        {IDD_WIZ_CRASH, IDC_WIZ_PROCESS_NAMES, State::kEmpty},
        {IDD_WIZ_CRASH, ID_WIZNEXT, State::kDisabled},
        // The operation list: empty, the red message in place of the checked, hidden check box.
        {IDD_WIZ_OPERATION_LIST, IDC_WIZ_OPERATION_LIST, State::kEmpty},
        {IDD_WIZ_OPERATION_LIST, IDC_WIZ_ADD_ANOTHER, State::kChecked},
        {IDD_WIZ_OPERATION_LIST, IDC_WIZ_ADD_ANOTHER, State::kHidden},
        {IDD_WIZ_OPERATION_LIST, IDC_WIZ_NO_OPERATION_MESSAGE, State::kShown},
        {IDD_WIZ_OPERATION_LIST, ID_WIZNEXT, State::kEnabled},
        // The operation choice: a keyboard or mouse operation; the restart is offered.
        {IDD_WIZ_SELECT_OPERATION, IDC_WIZ_OPERATION_KEYBOARD_MOUSE, State::kChecked},
        {IDD_WIZ_SELECT_OPERATION, IDC_WIZ_OPERATION_CLOSE_PROCESS, State::kUnchecked},
        {IDD_WIZ_SELECT_OPERATION, IDC_WIZ_OPERATION_FUNCTION_CALL, State::kUnchecked},
        {IDD_WIZ_SELECT_OPERATION, IDC_WIZ_OPERATION_RESTART, State::kUnchecked},
        {IDD_WIZ_SELECT_OPERATION, IDC_WIZ_OPERATION_RESTART, State::kShown},
        {IDD_WIZ_SELECT_OPERATION, IDC_WIZ_RESTART_NOTE, State::kShown},
        // The keyboard and button operation: ENTER, complete; the other choices' controls are off.
        {IDD_WIZ_OPERATION_CLICK, IDC_WIZ_CLICK_ENTER, State::kChecked},
        {IDD_WIZ_OPERATION_CLICK, IDC_WIZ_CLICK_ESCAPE, State::kUnchecked},
        {IDD_WIZ_OPERATION_CLICK, IDC_WIZ_CLICK_LABEL, State::kUnchecked},
        {IDD_WIZ_OPERATION_CLICK, IDC_WIZ_BUTTON_LABELS, State::kDisabled},
        {IDD_WIZ_OPERATION_CLICK, IDC_WIZ_POINTING_HAND, State::kDisabled},
        {IDD_WIZ_OPERATION_CLICK, IDC_WIZ_HOTKEY, State::kDisabled},
        {IDD_WIZ_OPERATION_CLICK, IDC_WIZ_HOTKEY_HINT, State::kDisabled},
        {IDD_WIZ_OPERATION_CLICK, ID_WIZNEXT, State::kEnabled},
        // The close-processes operation: no process.
        {IDD_WIZ_PROCESS_CTRL, IDC_WIZ_PROCESS_NAMES, State::kEmpty},
        {IDD_WIZ_PROCESS_CTRL, ID_WIZNEXT, State::kDisabled},
        // The function call: no library, so nothing to choose or define.
        {IDD_WIZ_OPERATION_FUNC, IDC_WIZ_FUNC_SELECT, State::kDisabled},
        {IDD_WIZ_OPERATION_FUNC, IDC_WIZ_FUNC_DEFINE, State::kDisabled},
        {IDD_WIZ_OPERATION_FUNC, IDC_WIZ_FUNC_LIST, State::kDisabled},
        {IDD_WIZ_OPERATION_FUNC, IDC_WIZ_FUNC_NAME, State::kDisabled},
        {IDD_WIZ_OPERATION_FUNC, IDC_WIZ_FUNC_TEXT, State::kDisabled},
        {IDD_WIZ_OPERATION_FUNC, ID_WIZNEXT, State::kDisabled},
        // The post-recovery options without a restart: the first, all six offered.
        {IDD_WIZ_TEST_FLOW, IDC_WIZ_OPTION_REPEAT_STEP, State::kChecked},
        {IDD_WIZ_TEST_FLOW, IDC_WIZ_OPTION_NEXT_STEP, State::kUnchecked},
        {IDD_WIZ_TEST_FLOW, IDC_WIZ_OPTION_NEXT_ACTION_ITERATION, State::kUnchecked},
        {IDD_WIZ_TEST_FLOW, IDC_WIZ_OPTION_NEXT_TEST_ITERATION, State::kUnchecked},
        {IDD_WIZ_TEST_FLOW, IDC_WIZ_OPTION_RESTART_RUN, State::kUnchecked},
        {IDD_WIZ_TEST_FLOW, IDC_WIZ_OPTION_STOP_RUN, State::kUnchecked},
        {IDD_WIZ_TEST_FLOW, IDC_WIZ_OPTION_REPEAT_STEP, State::kShown},
        {IDD_WIZ_TEST_FLOW, IDC_WIZ_OPTION_NEXT_STEP, State::kShown},
        {IDD_WIZ_TEST_FLOW, IDC_WIZ_OPTION_NEXT_ACTION_ITERATION, State::kShown},
        {IDD_WIZ_TEST_FLOW, IDC_WIZ_OPTION_NEXT_TEST_ITERATION, State::kShown},
        {IDD_WIZ_TEST_FLOW, IDC_WIZ_OPTION_RESTART_RUN, State::kShown},
        {IDD_WIZ_TEST_FLOW, IDC_WIZ_OPTION_STOP_RUN, State::kShown},
        {IDD_WIZ_TEST_FLOW, ID_WIZNEXT, State::kEnabled},
        // The name and description: both empty, a name wanted.
        {IDD_WIZ_DESCRIPTION, IDC_WIZ_SCENARIO_NAME, State::kEmpty},
        {IDD_WIZ_DESCRIPTION, IDC_WIZ_DESCRIPTION, State::kEmpty},
        {IDD_WIZ_DESCRIPTION, ID_WIZNEXT, State::kDisabled},
        // The last page: both add-to boxes offered and clear; Back and Finish.
        {IDD_WIZ_SUMMARY, IDC_WIZ_ADD_TO_CURRENT, State::kUnchecked},
        {IDD_WIZ_SUMMARY, IDC_WIZ_ADD_TO_CURRENT, State::kEnabled},
        {IDD_WIZ_SUMMARY, IDC_WIZ_ADD_TO_DEFAULT, State::kUnchecked},
        {IDD_WIZ_SUMMARY, IDC_WIZ_ADD_TO_DEFAULT, State::kEnabled},
        {IDD_WIZ_SUMMARY, ID_WIZBACK, State::kEnabled},
        {IDD_WIZ_SUMMARY, ID_WIZFINISH, State::kEnabled},
    };
    // What Finish hands back when every default was kept.
    const long kOption = 1; // repeat the current step and continue
    const std::vector<DWORD> kEvents = {0x1000D, 0x3000D};

    std::set<int> checked;
    auto arrive = [&](drv::Ui& ui, HWND sheet, HWND page) {
        ui.Settle();
        const int id = drv::Ui::DialogId(page);
        checked.insert(id);
        for (const Default& d : kDefaults)
            if (d.page == id)
                ui.Expect(Holds(ui, sheet, page, d.control, d.state),
                          "page " + std::to_string(id) + ", control " + std::to_string(d.control) + ": " + Name(d.state));
        return page;
    };
    CComPtr<IRecoveryWizard> wizard = NewWizard();
    ASSERT_TRUE(wizard);
    HRESULT hr = Run(wizard, [&](drv::Ui& ui) {
        HWND sheet = flowtest::WaitSheet(ui);
        arrive(ui, sheet, ui.WaitPage(sheet, IDD_WIZ_WELCOME));
        HWND choice = arrive(ui, sheet, NextPage(ui, sheet, IDD_WIZ_SELECT_TRIGGER));
        // Each other trigger page once, then the pop-up window.
        struct Side {
            int radio;
            int page;
        };
        for (Side s : {Side{IDC_WIZ_TRIGGER_OBJECT, IDD_WIZ_SELECT_OBJECT}, Side{IDC_WIZ_TRIGGER_ERROR, IDD_WIZ_ERROR},
                       Side{IDC_WIZ_TRIGGER_CRASH, IDD_WIZ_CRASH}}) {
            ui.Click(choice, s.radio);
            arrive(ui, sheet, NextPage(ui, sheet, s.page));
            ui.PressWizardButton(sheet, ID_WIZBACK);
            choice = ui.WaitPage(sheet, IDD_WIZ_SELECT_TRIGGER);
        }
        ui.Click(choice, IDC_WIZ_TRIGGER_POPUP);
        HWND popup = arrive(ui, sheet, NextPage(ui, sheet, IDD_WIZ_POPUP));
        flowtest::TypePopupValue(ui, popup, PopupValue::kTitle, L"Login failed");
        arrive(ui, sheet, NextPage(ui, sheet, IDD_WIZ_OPERATION_LIST));
        HWND operation = arrive(ui, sheet, NextPage(ui, sheet, IDD_WIZ_SELECT_OPERATION));
        for (Side s : {Side{IDC_WIZ_OPERATION_CLOSE_PROCESS, IDD_WIZ_PROCESS_CTRL},
                       Side{IDC_WIZ_OPERATION_FUNCTION_CALL, IDD_WIZ_OPERATION_FUNC}}) {
            ui.Click(operation, s.radio);
            arrive(ui, sheet, NextPage(ui, sheet, s.page));
            ui.PressWizardButton(sheet, ID_WIZBACK);
            operation = ui.WaitPage(sheet, IDD_WIZ_SELECT_OPERATION);
        }
        ui.Click(operation, IDC_WIZ_OPERATION_KEYBOARD_MOUSE);
        arrive(ui, sheet, NextPage(ui, sheet, IDD_WIZ_OPERATION_CLICK));
        HWND list = NextPage(ui, sheet, IDD_WIZ_OPERATION_LIST);
        ui.Click(list, IDC_WIZ_ADD_ANOTHER);
        arrive(ui, sheet, NextPage(ui, sheet, IDD_WIZ_TEST_FLOW));
        HWND name = arrive(ui, sheet, NextPage(ui, sheet, IDD_WIZ_DESCRIPTION));
        ui.Type(name, IDC_WIZ_SCENARIO_NAME, L"Lost login");
        arrive(ui, sheet, NextPage(ui, sheet, IDD_WIZ_SUMMARY));
        ui.PressWizardButton(sheet, ID_WIZFINISH);
    });
    ASSERT_EQ(S_OK, hr);
    for (const Default& d : kDefaults) EXPECT_TRUE(checked.count(d.page)) << "page " << d.page << " never reached";

    CComPtr<IUnknown> made;
    ASSERT_EQ(S_OK, wizard->get_Scenario(&made));
    CComQIPtr<IRecoveryScenario> scenario(made.p);
    ASSERT_TRUE(scenario);
    long option = 0;
    EXPECT_EQ(S_OK, scenario->get_PostRecoveryOption(&option));
    EXPECT_EQ(kOption, option);
    CComBSTR description;
    EXPECT_EQ(S_OK, scenario->get_Description(&description));
    EXPECT_EQ(0u, description.Length());
    SAFEARRAY* operations = nullptr;
    ASSERT_EQ(S_OK, scenario->get_Operations(&operations));
    LONG upper = -1;
    ::SafeArrayGetUBound(operations, 1, &upper);
    std::vector<DWORD> events;
    if (upper == 0) {
        LONG index = 0;
        CComPtr<IUnknown> first;
        ::SafeArrayGetElement(operations, &index, &first);
        CComQIPtr<IKeyboardSimulatorRecoveryAction> keyboard(first.p);
        SAFEARRAY* array = nullptr;
        if (keyboard && SUCCEEDED(keyboard->get_KeyEvents(&array)) && array) {
            LONG last = -1;
            ::SafeArrayGetUBound(array, 1, &last);
            for (LONG i = 0; i <= last; ++i) {
                ULONG value = 0;
                ::SafeArrayGetElement(array, &i, &value);
                events.push_back(value);
            }
            ::SafeArrayDestroy(array);
        }
    }
    ::SafeArrayDestroy(operations);
    EXPECT_EQ(0, upper) << "one operation";
    EXPECT_EQ(kEvents, events);
    long addToCurrent = -1, addToDefault = -1;
    EXPECT_EQ(S_OK, wizard->get_AddToCurrent(&addToCurrent));
    EXPECT_EQ(S_OK, wizard->get_AddToDefault(&addToDefault));
    EXPECT_EQ(0, addToCurrent);
    EXPECT_EQ(0, addToDefault);
}
