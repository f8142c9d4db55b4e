// The crash road through COM, as the manager runs the wizard: the crash trigger page reached from the trigger
// choice, close-processes operations reached from the operation choice, Finish, the scenario stored in a file
// and read from the file again.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow_support.h"
#include "ops_support.h"
#include "process_support.h"
#include "subsystems/wizard_processes_ids.h"
#include "ui/Wnd.h"

namespace {

using namespace flowtest;
using Names = std::vector<std::wstring>;

// Reads a SAFEARRAY of BSTRs into a vector in the same way as the helper in the page tests. A null
// BSTR becomes an empty string, and a null array gives an empty vector.
Names NamesOf(SAFEARRAY* array)
{
    Names names;
    LONG lower = 0, upper = -1;
    if (!array || FAILED(::SafeArrayGetLBound(array, 1, &lower)) || FAILED(::SafeArrayGetUBound(array, 1, &upper))) return names;
    for (LONG i = lower; i <= upper; ++i) {
        BSTR name = nullptr;
        if (SUCCEEDED(::SafeArrayGetElement(array, &i, &name))) names.emplace_back(name ? name : L"");
        ::SysFreeString(name);
    }
    return names;
}

// The trigger's names and each close-processes operation's names, in order.
struct CrashContent {
    // Stays -1 until Read sets it.
    long triggerType = -1;
    Names triggerNames;
    std::vector<Names> closed;
};

// Reads the trigger's type and, for a crash trigger, its names. For each element of the operations
// array it reads the close-processes names. A non-close element gets a marker entry, so a
// comparison against expected names fails with readable text.
CrashContent Read(IRecoveryScenario* scenario)
{
    CrashContent content;
    CComPtr<IUnknown> trigger;
    EXPECT_EQ(S_OK, scenario->get_Trigger(&trigger));
    content.triggerType = TriggerType(trigger);
    CComQIPtr<ICrashRecoveryTrigger> crash(trigger.p);
    SAFEARRAY* names = nullptr;
    if (crash && SUCCEEDED(crash->get_ProcessNames(&names))) content.triggerNames = NamesOf(names);
    // The arrays handed out by the getters belong to the caller and are destroyed once copied.
    if (names) ::SafeArrayDestroy(names);
    SAFEARRAY* operations = nullptr;
    EXPECT_EQ(S_OK, scenario->get_Operations(&operations));
    LONG lower = 0, upper = -1;
    // If no array comes back, lower stays 0 and upper stays -1, so the loop below does not run.
    if (operations) {
        ::SafeArrayGetLBound(operations, 1, &lower);
        ::SafeArrayGetUBound(operations, 1, &upper);
    }
    for (LONG i = lower; i <= upper; ++i) {
        CComPtr<IUnknown> element;
        ::SafeArrayGetElement(operations, &i, &element.p);
        CComQIPtr<IProcessControlRecoveryAction> close(element.p);
        SAFEARRAY* closeNames = nullptr;
        if (close && SUCCEEDED(close->get_ProcessNames(&closeNames))) content.closed.push_back(NamesOf(closeNames));
        else content.closed.push_back({L"<not a close-processes operation>"});
        if (closeNames) ::SafeArrayDestroy(closeNames);
    }
    if (operations) ::SafeArrayDestroy(operations);
    return content;
}

// NewWizard, Run, WaitSheet, GoToTriggerPage, ReadButtons, repository_ and rack_ come from the
// WizardTest base.
class CrashRoad : public WizardTest {
protected:
    static HWND Next(drv::Ui& ui, HWND sheet, int expected)
    {
        ui.PressWizardButton(sheet, ID_WIZNEXT);
        HWND page = ui.WaitPage(sheet, expected);
        ui.Settle();
        return page;
    }
    // Starts on the operation list page and returns to it after adding one close-processes
    // operation.
    static HWND AddCloseOperation(drv::Ui& ui, HWND sheet, const Names& names)
    {
        HWND choice = Next(ui, sheet, IDD_WIZ_SELECT_OPERATION);
        ui.Click(choice, IDC_WIZ_OPERATION_CLOSE_PROCESS);
        HWND page = Next(ui, sheet, IDD_WIZ_PROCESS_CTRL);
        ui.Expect(proctest::NameRows(ui, page).empty(), "the close-processes page starts empty");
        for (const auto& name : names) proctest::AddTypedName(ui, page, name);
        return Next(ui, sheet, IDD_WIZ_OPERATION_LIST);
    }
};

TEST_F(CrashRoad, CrashScenarioWithCloseProcessesFromWelcomeToFinishIsStoredAndReadBack)
{
    CComPtr<IRecoveryWizard> wizard = NewWizard();
    ASSERT_TRUE(wizard);
    std::wstring summary;
    HRESULT hr = Run(wizard, [&](drv::Ui& ui) {
        HWND sheet = WaitSheet(ui);
        ui.WaitPage(sheet, IDD_WIZ_WELCOME);
        HWND crash = GoToTriggerPage(ui, sheet, IDC_WIZ_TRIGGER_CRASH, IDD_WIZ_CRASH);
        // No name has been typed yet.
        ui.Expect(!ReadButtons(ui, sheet).next, "no names yet: Next disabled");
        proctest::AddTypedName(ui, crash, L"editor.exe");
        proctest::AddTypedName(ui, crash, L"viewer.exe");
        HWND list = Next(ui, sheet, IDD_WIZ_OPERATION_LIST);
        // Back from the operation list returns to the crash page with its names.
        ui.PressWizardButton(sheet, ID_WIZBACK);
        crash = ui.WaitPage(sheet, IDD_WIZ_CRASH);
        ui.Settle();
        ui.Expect(proctest::NameRows(ui, crash) == (Names{L"editor.exe", L"viewer.exe"}), "the crash page keeps its names");
        // Next rebuilds from the kept names before operations are added.
        list = Next(ui, sheet, IDD_WIZ_OPERATION_LIST);

        list = AddCloseOperation(ui, sheet, {L"editor.exe", L"helper.exe"});
        list = AddCloseOperation(ui, sheet, {L"viewer.exe"});
        ui.ExpectEq(static_cast<long long>(ui.ListRows(list, IDC_WIZ_OPERATION_LIST).size()), 2, "two operations listed");
        // The click is made on the list page before Next leads to the next page.
        ui.Click(list, IDC_WIZ_ADD_ANOTHER);
        Next(ui, sheet, IDD_WIZ_TEST_FLOW);
        HWND name = Next(ui, sheet, IDD_WIZ_DESCRIPTION);
        ui.Type(name, IDC_WIZ_SCENARIO_NAME, L"Editor crash");
        HWND last = Next(ui, sheet, IDD_WIZ_SUMMARY);
        summary = ui.Text(last, IDC_WIZ_SUMMARY);
        ui.PressWizardButton(sheet, ID_WIZFINISH);
    });
    ASSERT_EQ(S_OK, hr);
    // The summary must name the crash trigger.
    EXPECT_NE(std::wstring::npos, summary.find(L"Application crash")) << Narrow(summary);

    CComPtr<IUnknown> result;
    ASSERT_EQ(S_OK, wizard->get_Scenario(&result));
    CComQIPtr<IRecoveryScenario> scenario(result.p);
    ASSERT_TRUE(scenario);
    // Read from the object the wizard returned, before any file is involved.
    const CrashContent built = Read(scenario);
    EXPECT_EQ(3, built.triggerType);
    EXPECT_EQ((Names{L"editor.exe", L"viewer.exe"}), built.triggerNames);
    EXPECT_EQ((std::vector<Names>{{L"editor.exe", L"helper.exe"}, {L"viewer.exe"}}), built.closed);

    opstest::TempFolder folder;
    const std::wstring path = folder.File(L"crash.wkz");
    // The scenario is added under the name typed on the description page.
    ASSERT_EQ(S_OK, repository_->AddScenario(scenario, CComBSTR(L"Editor crash"), 0));
    ASSERT_EQ(S_OK, repository_->Save(CComBSTR(path.c_str()), 1));
    CComPtr<IRecoveryRepository> reopened;
    // A fresh repository opens the file, so the second read comes from the stored file and not
    // from memory.
    ASSERT_EQ(S_OK, reopened.CoCreateInstance(L"Orrin.RecoveryRepository"));
    CComQIPtr<IObjectRackClient> client(reopened.p);
    ASSERT_TRUE(client);
    // Set up on the same rack as the fixture's repository.
    ASSERT_EQ(S_OK, client->SetRack(rack_));
    ASSERT_EQ(S_OK, reopened->Open(CComBSTR(path.c_str()), 1));
    CComPtr<IRecoveryScenario> stored;
    ASSERT_EQ(S_OK, reopened->GetScenario(CComBSTR(L"Editor crash"), &stored));
    ASSERT_TRUE(stored);
    // Both the names and the operations read back must equal what the wizard built.
    const CrashContent read = Read(stored);
    EXPECT_EQ(3, read.triggerType);
    EXPECT_EQ(built.triggerNames, read.triggerNames);
    EXPECT_EQ(built.closed, read.closed);
    // The second repository is released first. The fixture's repository is then reopened with no
    // file.
    reopened.Release();
    repository_->Open(nullptr, 0);
}

} // namespace
