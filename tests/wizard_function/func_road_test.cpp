// A scenario with a new recovery function through COM, as the manager runs the wizard: from the welcome
// page to Finish, the function written into its library file, and the scenario stored in a scenario file
// and read from it again with its function call.
#include <gtest/gtest.h>

#include <string>

#include "flow_support.h"
#include "func_support.h"
#include "subsystems/wizard_function_ids.h"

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
    opstest::TempFolder folder_;
};

TEST_F(FunctionRoad, NewFunctionFromWelcomeToFinishIsWrittenStoredAndReadBack)
{
    const std::wstring library = folder_.File(L"recovery.vbs");
    {
        HANDLE file = ::CreateFileW(library.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, file);
        DWORD written = 0;
        ::WriteFile(file, functest::kLibraryText, static_cast<DWORD>(strlen(functest::kLibraryText)), &written, nullptr);
        ::CloseHandle(file);
    }
    CComPtr<IRecoveryWizard> wizard = NewWizard();
    ASSERT_TRUE(wizard);
    HRESULT hr = Run(wizard, [&](drv::Ui& ui) {
        HWND sheet = WaitSheet(ui);
        HWND popup = GoToTriggerPage(ui, sheet, IDC_WIZ_TRIGGER_POPUP, IDD_WIZ_POPUP);
        TypePopupValue(ui, popup, PopupValue::kTitle, L"Disk error");
        Next(ui, sheet, IDD_WIZ_OPERATION_LIST);
        HWND choice = Next(ui, sheet, IDD_WIZ_SELECT_OPERATION);
        ui.Click(choice, IDC_WIZ_OPERATION_FUNCTION_CALL);
        HWND page = Next(ui, sheet, IDD_WIZ_OPERATION_FUNC);
        ui.Type(page, IDC_WIZ_FUNC_LIBRARY, library);
        ui.PressKey(::FindWindowExW(ui.Item(page, IDC_WIZ_FUNC_LIBRARY), nullptr, L"Edit", nullptr), VK_RETURN);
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

} // namespace
