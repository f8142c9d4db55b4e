// A scenario with a new recovery function through COM, as the manager runs the wizard: from the welcome
// page to Finish, the function written into its library file, and the scenario stored in a scenario file
// and read from it again with its function call.
#include <gtest/gtest.h>

#include <string>

#include "flow_support.h"
#include "func_support.h"
#include "subsystems/wizard_function_ids.h"
#include "subsystems/wizard_processes_ids.h"
#include "ui/CString.h"

namespace {

using namespace flowtest;

class FunctionRoad : public WizardTest {
protected:
    static HWND Next(drv::Ui& ui, HWND sheet, int expected)
    {
        ui.PressWizardButton(sheet, ID_WIZNEXT);
        HWND page = ui.WaitPage(sheet, expected);
        ui.Settle();
        return page;
    }
    // A library file of the test's folder holding the shared library text.
    // The library's path, or empty (and a failure) when it could not be written.
    std::wstring WriteLibrary(const wchar_t* name)
    {
        const std::wstring path = folder_.File(name);
        HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(INVALID_HANDLE_VALUE, file);
        if (file == INVALID_HANDLE_VALUE) return std::wstring();
        DWORD written = 0;
        ::WriteFile(file, functest::kLibraryText, static_cast<DWORD>(strlen(functest::kLibraryText)), &written, nullptr);
        ::CloseHandle(file);
        return path;
    }
    // From the operation list through the choice to the function page, with the library typed in.
    static HWND OpenFunctionPage(drv::Ui& ui, HWND sheet, const std::wstring& library)
    {
        HWND choice = Next(ui, sheet, IDD_WIZ_SELECT_OPERATION);
        ui.Click(choice, IDC_WIZ_OPERATION_FUNCTION_CALL);
        HWND page = Next(ui, sheet, IDD_WIZ_OPERATION_FUNC);
        ui.Type(page, IDC_WIZ_FUNC_LIBRARY, library);
        ui.PressKey(::FindWindowExW(ui.Item(page, IDC_WIZ_FUNC_LIBRARY), nullptr, L"Edit", nullptr), VK_RETURN);
        return page;
    }
    // From the welcome page through a pop-up trigger titled "Disk error" to the function page, with the
    // library typed in.
    static HWND OpenFunctionPageOfPopup(drv::Ui& ui, HWND sheet, const std::wstring& library)
    {
        HWND popup = GoToTriggerPage(ui, sheet, IDC_WIZ_TRIGGER_POPUP, IDD_WIZ_POPUP);
        TypePopupValue(ui, popup, PopupValue::kTitle, L"Disk error");
        Next(ui, sheet, IDD_WIZ_OPERATION_LIST);
        return OpenFunctionPage(ui, sheet, library);
    }
    // From a trigger page back to the choice, then on to the crash page with one process typed in.
    static HWND SwitchToCrashTrigger(drv::Ui& ui, HWND sheet)
    {
        ui.PressWizardButton(sheet, ID_WIZBACK);
        HWND choice = ui.WaitPage(sheet, IDD_WIZ_SELECT_TRIGGER);
        ui.Click(choice, IDC_WIZ_TRIGGER_CRASH);
        HWND crash = Next(ui, sheet, IDD_WIZ_CRASH);
        ui.Click(crash, IDC_WIZ_NEW_PROCESS);
        HWND editor = reinterpret_cast<HWND>(ui.Send(ui.Item(crash, IDC_WIZ_PROCESS_NAMES), LVM_GETEDITCONTROL));
        if (!editor) throw drv::DriverError("no process name editor");
        ui.Send(editor, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"app.exe"));
        ui.PressKey(editor, VK_RETURN);
        ui.Settle();
        return crash;
    }
    // Next from the crash page: the list tells which function calls it dropped.
    static HWND NextToListWithDroppedCalls(drv::Ui& ui, HWND sheet, const std::wstring& names)
    {
        ui.PostWizardButton(sheet, ID_WIZNEXT);
        drv::MessageBoxInfo box = ui.WaitMessageBox();
        CString expected;
        expected.Format(LoadText(IDS_WIZ_FUNCTION_CALLS_DROPPED).c_str(), names.c_str());
        ui.ExpectEq(box.text, expected.str(), "the tester is told which calls were dropped");
        ui.ExpectEq(box.caption, LoadText(IDS_WIZ_MESSAGE_CAPTION), "the caption");
        ui.ExpectEq(ui.CurrentPageId(sheet), IDD_WIZ_OPERATION_LIST, "told on the operation list");
        ui.Answer(box, IDOK);
        return ui.WaitPage(sheet, IDD_WIZ_OPERATION_LIST);
    }
    static std::wstring LoadText(UINT id)
    {
        CString text;
        text.LoadString(id);
        return text.str();
    }
    static std::vector<CComPtr<IRecoveryAction>> Operations(IRecoveryScenario* scenario)
    {
        std::vector<CComPtr<IRecoveryAction>> operations;
        SAFEARRAY* array = nullptr;
        if (!scenario || FAILED(scenario->get_Operations(&array)) || !array) return operations;
        LONG lower = 0, upper = -1;
        ::SafeArrayGetLBound(array, 1, &lower);
        ::SafeArrayGetUBound(array, 1, &upper);
        for (LONG i = lower; i <= upper; ++i) {
            CComPtr<IUnknown> element;
            ::SafeArrayGetElement(array, &i, &element.p);
            CComQIPtr<IRecoveryAction> action(element.p);
            operations.emplace_back(action.p);
        }
        ::SafeArrayDestroy(array);
        return operations;
    }
    opstest::TempFolder folder_;
};

TEST_F(FunctionRoad, NewFunctionFromWelcomeToFinishIsWrittenStoredAndReadBack)
{
    const std::wstring library = WriteLibrary(L"recovery.vbs");
    ASSERT_FALSE(library.empty());
    CComPtr<IRecoveryWizard> wizard = NewWizard();
    ASSERT_TRUE(wizard);
    HRESULT hr = Run(wizard, [&](drv::Ui& ui) {
        HWND sheet = WaitSheet(ui);
        HWND page = OpenFunctionPageOfPopup(ui, sheet, library);
        ui.Click(page, IDC_WIZ_FUNC_DEFINE);
        ui.Type(page, IDC_WIZ_FUNC_NAME, L"DismissError");
        HWND list = Next(ui, sheet, IDD_WIZ_OPERATION_LIST);
        const auto rows = ui.ListRows(list, IDC_WIZ_OPERATION_LIST);
        ui.ExpectEq(static_cast<long long>(rows.size()), 1, "one operation");
        if (!rows.empty()) ui.ExpectEq(rows[0][0], L"Function call", "the function call row");
        ui.Click(list, IDC_WIZ_ADD_ANOTHER);
        Next(ui, sheet, IDD_WIZ_TEST_FLOW);
        HWND name = Next(ui, sheet, IDD_WIZ_DESCRIPTION);
        ui.Type(name, IDC_WIZ_SCENARIO_NAME, L"Dismiss");
        HWND last = Next(ui, sheet, IDD_WIZ_SUMMARY);
        ui.Expect(ui.Text(last, IDC_WIZ_SUMMARY).find(L"\tFunction call\r\n") != std::wstring::npos, "the summary");
        ui.PressWizardButton(sheet, ID_WIZFINISH);
    });
    ASSERT_EQ(S_OK, hr);

    // The library holds the new function, and nobody holds its lock any more.
    // Edition 8 appends one line break and the trimmed text itself.
    EXPECT_EQ(std::string(functest::kLibraryText) + (edition::kIs8 ? "\r\nFunction DismissError(Object)\r\n\r\nEnd Function"
                                                                   : " \r\nFunction DismissError(Object)\r\n \r\nEnd Function \r\n "),
              functest::ReadFile(library));
    CComBSTR owner;
    script_->GetLockOwner(CComBSTR(library.c_str()), &owner);
    EXPECT_EQ(0u, owner.Length());

    // The manager's part: the scenario goes into a file and comes back with its function call.
    CComPtr<IUnknown> result;
    ASSERT_EQ(S_OK, wizard->get_Scenario(&result));
    CComQIPtr<IRecoveryScenario> scenario(result.p);
    ASSERT_TRUE(scenario);
    const std::wstring path = folder_.File(L"function.wkz");
    ASSERT_EQ(S_OK, repository_->AddScenario(scenario, CComBSTR(L"Dismiss"), 0));
    ASSERT_EQ(S_OK, repository_->Save(CComBSTR(path.c_str()), 1));
    CComPtr<IRecoveryRepository> reopened;
    ASSERT_EQ(S_OK, reopened.CoCreateInstance(L"Orrin.RecoveryRepository"));
    CComQIPtr<IObjectRackClient> client(reopened.p);
    ASSERT_TRUE(client);
    ASSERT_EQ(S_OK, client->SetRack(rack_));
    ASSERT_EQ(S_OK, reopened->Open(CComBSTR(path.c_str()), 1));
    CComPtr<IRecoveryScenario> stored;
    ASSERT_EQ(S_OK, reopened->GetScenario(CComBSTR(L"Dismiss"), &stored));
    ASSERT_TRUE(stored);
    for (IRecoveryScenario* each : {scenario.p, stored.p}) {
        SAFEARRAY* operations = nullptr;
        ASSERT_EQ(S_OK, each->get_Operations(&operations));
        LONG lower = 0, upper = -1;
        ::SafeArrayGetLBound(operations, 1, &lower);
        ::SafeArrayGetUBound(operations, 1, &upper);
        ASSERT_EQ(lower, upper) << "one operation";
        CComPtr<IUnknown> element;
        ::SafeArrayGetElement(operations, &lower, &element.p);
        ::SafeArrayDestroy(operations);
        CComQIPtr<IRecoveryAction> action(element.p);
        const functest::FunctionCall call = functest::ReadCall(action);
        EXPECT_EQ(L"DismissError", call.function);
        EXPECT_EQ(0, _wcsicmp(library.c_str(), call.library.c_str()));
    }
}

// A function call is made for the trigger's kind of call: when the trigger becomes one that calls its
// functions with other arguments, the operation list drops the function calls made for the old one, tells
// the tester, and a function is chosen again for the new trigger. No new function of a dropped call is
// written.
TEST_F(FunctionRoad, FunctionCallsOfAnotherTriggerKindAreDroppedAndChosenAgain)
{
    const std::wstring library = WriteLibrary(L"recovery.vbs");
    ASSERT_FALSE(library.empty());
    CComPtr<IRecoveryWizard> wizard = NewWizard();
    ASSERT_TRUE(wizard);
    HRESULT hr = Run(wizard, [&](drv::Ui& ui) {
        HWND sheet = WaitSheet(ui);
        HWND page = OpenFunctionPageOfPopup(ui, sheet, library);
        ui.Click(page, IDC_WIZ_FUNC_DEFINE);
        ui.Type(page, IDC_WIZ_FUNC_NAME, L"DismissError");
        HWND list = Next(ui, sheet, IDD_WIZ_OPERATION_LIST);
        ui.ExpectEq(static_cast<long long>(ui.ListRows(list, IDC_WIZ_OPERATION_LIST).size()), 1, "the function call");

        ui.PressWizardButton(sheet, ID_WIZBACK);
        ui.WaitPage(sheet, IDD_WIZ_POPUP);
        SwitchToCrashTrigger(ui, sheet);
        list = NextToListWithDroppedCalls(ui, sheet, L"DismissError");
        ui.Expect(ui.ListRows(list, IDC_WIZ_OPERATION_LIST).empty(), "the call is gone");
        ui.Expect(ui.Visible(list, IDC_WIZ_NO_OPERATION_MESSAGE), "an operation must be defined again");

        // Chosen again: the library offers what fits the crash trigger, and not the dropped new function.
        page = OpenFunctionPage(ui, sheet, library);
        ui.Expect(ui.ComboItems(page, IDC_WIZ_FUNC_LIST) == std::vector<std::wstring>{L"KillApp"}, "the crash trigger's functions");
        list = Next(ui, sheet, IDD_WIZ_OPERATION_LIST);
        ui.Click(list, IDC_WIZ_ADD_ANOTHER);
        Next(ui, sheet, IDD_WIZ_TEST_FLOW);
        HWND name = Next(ui, sheet, IDD_WIZ_DESCRIPTION);
        ui.Type(name, IDC_WIZ_SCENARIO_NAME, L"Crash");
        Next(ui, sheet, IDD_WIZ_SUMMARY);
        ui.PressWizardButton(sheet, ID_WIZFINISH);
    });
    ASSERT_EQ(S_OK, hr);
    CComPtr<IUnknown> result;
    ASSERT_EQ(S_OK, wizard->get_Scenario(&result));
    CComQIPtr<IRecoveryScenario> scenario(result.p);
    const auto operations = Operations(scenario);
    ASSERT_EQ(1u, operations.size());
    EXPECT_EQ(L"KillApp", functest::ReadCall(operations[0]).function);
    EXPECT_EQ(std::string(functest::kLibraryText), functest::ReadFile(library)) << "the dropped new function is not written";
}

// An edit: the stored function call was made for the stored trigger. Passing the same trigger keeps it; a
// trigger of another kind, chosen before the operation list was ever shown, drops it and keeps the other
// operations.
TEST_F(FunctionRoad, EditedScenarioKeepsItsCallUntilTheTriggerKindChanges)
{
    const std::wstring library = WriteLibrary(L"recovery.vbs");
    ASSERT_FALSE(library.empty());
    for (bool change : {false, true}) {
        SCOPED_TRACE(change ? "to the crash trigger" : "the same trigger");
        CComPtr<IFunctionCallRecoveryAction> call;
        ASSERT_EQ(S_OK, call.CoCreateInstance(L"Orrin.FunctionCallRecoveryAction"));
        ASSERT_EQ(S_OK, call->put_FunctionName(CComBSTR(L"CloseDialog")));
        ASSERT_EQ(S_OK, call->put_Library(CComBSTR(library.c_str())));
        ASSERT_EQ(S_OK, call->put_PrototypeKind(1));
        CComPtr<IRecoveryScenario> edited =
            NewScenario(NewPopupTrigger(L"Disk error", 0, L"", 0),
                        {CComPtr<IUnknown>(call.p), CComPtr<IUnknown>(NewKeyboardAction({0x1000D, 0x3000D}).p)}, 2, L"stored");
        CComPtr<IRecoveryWizard> wizard = NewWizard();
        ASSERT_TRUE(wizard);
        ASSERT_EQ(S_OK, wizard->put_Scenario(edited));
        ASSERT_EQ(S_OK, wizard->put_ScenarioName(CComBSTR(L"Stored")));
        HRESULT hr = Run(wizard, [&](drv::Ui& ui) {
            HWND sheet = WaitSheet(ui);
            ui.PressWizardButton(sheet, ID_WIZNEXT);
            ui.WaitPage(sheet, IDD_WIZ_SELECT_TRIGGER);
            Next(ui, sheet, IDD_WIZ_POPUP);
            HWND list = nullptr;
            if (change) {
                SwitchToCrashTrigger(ui, sheet);
                list = NextToListWithDroppedCalls(ui, sheet, L"CloseDialog");
            } else {
                list = Next(ui, sheet, IDD_WIZ_OPERATION_LIST);
            }
            ui.ExpectEq(static_cast<long long>(ui.ListRows(list, IDC_WIZ_OPERATION_LIST).size()), change ? 1 : 2,
                        "the operations shown");
            Next(ui, sheet, IDD_WIZ_TEST_FLOW);
            Next(ui, sheet, IDD_WIZ_DESCRIPTION);
            Next(ui, sheet, IDD_WIZ_SUMMARY);
            ui.PressWizardButton(sheet, ID_WIZFINISH);
        });
        ASSERT_EQ(S_OK, hr);
        CComPtr<IUnknown> result;
        ASSERT_EQ(S_OK, wizard->get_Scenario(&result));
        CComQIPtr<IRecoveryScenario> scenario(result.p);
        const auto operations = Operations(scenario);
        ASSERT_EQ(change ? 1u : 2u, operations.size());
        CComQIPtr<IKeyboardSimulatorRecoveryAction> keyboard(operations.back().p);
        EXPECT_TRUE(keyboard) << "the keyboard operation stays";
        if (!change) { EXPECT_EQ(L"CloseDialog", functest::ReadCall(operations[0]).function); }
    }
}

} // namespace
