// Every dialog opened and closed many times through COM, driven as a tester would, while what the process
// holds must stay flat: after the warm-up (cycles until one leaves every count where the one before left it,
// at most kMaxWarmUp), no count of ProcessCounts.h may grow over both halves of the soak's cycles (a leak of
// every cycle does; a resource the system makes once, late, does not). A failure names the dialog and the
// count that grew.
//
// The number of cycles after the warm-up is 4 (kept short for CI); a longer soak passes --cycles=N on the
// command line or sets MENDPANE_SOAK_CYCLES=N.
#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <functional>
#include <memory>
#include <string>

#include "ProcessCounts.h"
#include "ScenarioSamples.h"
#include "TestSettingsSheet.h"
#include "dialog_support.h"
#include "settings_support.h"
#include "subsystems/wizard_ids.h"
#include "support/StandinChecks.h"
#include "ui/Wnd.h"

namespace {

int g_cycles = 4;
// Warm-up cycles at most: a count still growing after these grows with every cycle.
constexpr int kMaxWarmUp = 4;

using namespace mgrtest;

const std::vector<StoredScenario> kThree = {
    {L"Alpha", kPopup, L"First scenario."},
    {L"Beta", kTestRunError, L""},
    {L"Gamma", kCrash, L"Third scenario."},
};

// An entry of the test's scenario list ("|" form, or ";" in edition 8).
std::wstring Entry(const std::wstring& file, const std::wstring& name, const wchar_t* activation)
{
    const wchar_t* separator = MENDPANE_EDITION == 8 ? L";" : L"|";
    return file + separator + name + separator + L"1" + separator + activation + L"*";
}

HWND Next(drv::Ui& ui, HWND sheet, int page)
{
    ui.PressWizardButton(sheet, ID_WIZNEXT);
    HWND shown = ui.WaitPage(sheet, page);
    ui.Settle();
    return shown;
}

class Soak : public ManagementTest {
protected:
    void SetUp() override
    {
        ManagementTest::SetUp();
        if (HasFatalFailure()) return;
        // Loaded through COM once, then held so its counts are read from the same copy all along.
        CComPtr<IRecoveryDlg> first = NewManager(false);
        ASSERT_TRUE(first);
        ASSERT_TRUE(::GetModuleHandleExW(0, MENDPANE_DLL, &library_)) << "the library is loaded";
    }
    void TearDown() override
    {
        standincheck::ExpectNoUnexpectedMessageBoxes(script_);
        sheet_.reset();
        ManagementTest::TearDown();
        if (library_) ::FreeLibrary(library_);
    }

    // Runs warm-up cycles until a cycle leaves every count where the one before left it (caches of the
    // system and the stand-ins fill over the first few), then the soak's cycles; fails with every count
    // that grew over both halves of those.
    void Run(const std::string& dialog, const std::function<void(int)>& cycle)
    {
        const int failuresBefore = Failures();
        int number = 0;
        soak::Counts before;
        for (int warmUp = 0; warmUp < kMaxWarmUp; ++warmUp) {
            cycle(number++);
            if (Failures() > failuresBefore) return;
            soak::PumpMessages();
            soak::Counts now = soak::TakeCounts(library_, ::GetCurrentThreadId());
            const bool settled = warmUp > 0 && soak::Growth(before, now).empty();
            before = std::move(now);
            if (settled) break;
        }
        for (const soak::Count& count : before)
            ASSERT_TRUE(count.readable) << dialog << ": " << count.name << " could not be read";
        soak::Counts middle;
        for (int i = 0; i < g_cycles; ++i) {
            cycle(number++);
            if (Failures() > failuresBefore) return;
            if (i + 1 == g_cycles / 2) {
                soak::PumpMessages();
                middle = soak::TakeCounts(library_, ::GetCurrentThreadId());
            }
        }
        soak::PumpMessages();
        const soak::Counts after = soak::TakeCounts(library_, ::GetCurrentThreadId());
        for (const std::string& grown : soak::GrowthInBothHalves(before, middle, after))
            ADD_FAILURE() << dialog << ": " << grown << " (" << g_cycles << " cycles)";
    }
    using ManagementTest::Run;

    // Failures of the running test so far (each soak of a test stands on its own).
    static int Failures()
    {
        const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
        int failed = 0;
        for (int i = 0; i < result->total_part_count(); ++i)
            if (result->GetTestPartResult(i).failed()) ++failed;
        return failed;
    }

    // An untitled scenario file on the rack, as the manager hands the wizard.
    CComPtr<IRecoveryRepository> NewRepository()
    {
        CComPtr<IRecoveryRepository> file;
        EXPECT_EQ(S_OK, file.CoCreateInstance(L"Orrin.RecoveryRepository"));
        CComQIPtr<IObjectRackClient> client(file.p);
        if (!client) return {};
        EXPECT_EQ(S_OK, client->SetRack(rack_));
        EXPECT_EQ(S_OK, file->Open(nullptr, 0));
        return file;
    }

    CComPtr<IRecoveryWizard> NewWizard(IRecoveryRepository* repository)
    {
        CComPtr<IRecoveryWizard> wizard;
        EXPECT_EQ(S_OK, wizard.CoCreateInstance(L"Orrin.RecoveryWizard"));
        CComQIPtr<IObjectRackClient> client(wizard.p);
        if (!client) return {};
        EXPECT_EQ(S_OK, client->SetRack(rack_));
        EXPECT_EQ(S_OK, wizard->put_Repository(repository));
        return wizard;
    }

    // The samples file: one scenario of every trigger kind; the scenarios kept for the viewer.
    std::wstring WriteSamples()
    {
        CComPtr<IRecoveryRepository> file = NewRepository();
        if (!file) return L"";
        for (const auto& sample : hosttest::ScenarioSamples()) {
            CComPtr<IRecoveryScenario> scenario;
            EXPECT_EQ(S_OK, sample.build(&scenario)) << Narrow(sample.name);
            if (!scenario) continue;
            EXPECT_EQ(S_OK, file->AddScenario(scenario, CComBSTR(sample.name), 0));
            samples_.emplace_back(sample.name, scenario);
        }
        const std::wstring path = folder_ / L"samples.wkz";
        EXPECT_EQ(S_OK, file->Save(CComBSTR(path.c_str()), 1));
        return path;
    }

    HMODULE library_ = nullptr;
    std::unique_ptr<standin::TestSettingsSheet> sheet_;
    std::vector<std::pair<std::wstring, CComPtr<IRecoveryScenario>>> samples_;
};

TEST_F(Soak, ManagerThroughDoModal)
{
    const std::wstring path = WriteFile(L"three.wkz", kThree);
    Run("the manager", [&](int) {
        CComPtr<IRecoveryDlg> manager = NewManager();
        ASSERT_TRUE(manager);
        NextFileDialog(path.c_str());
        HRESULT hr = Run(manager, [&](drv::Ui& ui) {
            HWND d = WaitManager(ui);
            ui.Click(d, IDC_MGR_OPEN);
            ui.WaitUntil([&] { return RowNames(ui, d, IDC_MGR_LIST).size() == kThree.size(); }, "the file's rows");
            ui.SelectListRow(d, IDC_MGR_LIST, 1);
            ui.Settle();
            ui.Click(d, IDC_MGR_CLOSE);
        });
        EXPECT_EQ(S_OK, hr);
    });
}

// From the welcome page to the last page of a new test-run-error scenario; Finish or Cancel there.
void WizardRoad(drv::Ui& ui, const std::wstring& name, bool finish)
{
    HWND welcome = ui.WaitDialog(IDD_WIZ_WELCOME);
    HWND sheet = ::GetParent(welcome);
    HWND choice = Next(ui, sheet, IDD_WIZ_SELECT_TRIGGER);
    ui.Click(choice, IDC_WIZ_TRIGGER_ERROR);
    HWND error = Next(ui, sheet, IDD_WIZ_ERROR);
    ui.SelectCombo(error, IDC_WIZ_ERROR_LIST, std::wstring(L"Any error"));
    Next(ui, sheet, IDD_WIZ_OPERATION_LIST);
    Next(ui, sheet, IDD_WIZ_SELECT_OPERATION);
    Next(ui, sheet, IDD_WIZ_OPERATION_CLICK);
    HWND list = Next(ui, sheet, IDD_WIZ_OPERATION_LIST);
    if (ui.Checked(list, IDC_WIZ_ADD_ANOTHER)) ui.Click(list, IDC_WIZ_ADD_ANOTHER);
    Next(ui, sheet, IDD_WIZ_TEST_FLOW);
    HWND description = Next(ui, sheet, IDD_WIZ_DESCRIPTION);
    ui.Type(description, IDC_WIZ_SCENARIO_NAME, name);
    Next(ui, sheet, IDD_WIZ_SUMMARY);
    ui.PressWizardButton(sheet, finish ? ID_WIZFINISH : IDCANCEL);
}

TEST_F(Soak, WizardToFinishAndToCancel)
{
    CComPtr<IRecoveryRepository> repository = NewRepository();
    ASSERT_TRUE(repository);
    for (bool finish : {true, false}) {
        Run(finish ? "the wizard to Finish" : "the wizard to Cancel", [&](int cycle) {
            CComPtr<IRecoveryWizard> wizard = NewWizard(repository);
            ASSERT_TRUE(wizard);
            const std::wstring name = L"Soak " + std::to_wstring(cycle);
            HRESULT hr = drv::Drive([&] { return wizard->DoModal(); },
                                    [&](drv::Ui& ui) { WizardRoad(ui, name, finish); },
                                    std::chrono::milliseconds(60000));
            EXPECT_EQ(finish ? S_OK : S_FALSE, hr);
            CComPtr<IUnknown> scenario;
            wizard->get_Scenario(&scenario);
            EXPECT_EQ(finish, scenario != nullptr) << "a scenario only after Finish";
        });
    }
}

TEST_F(Soak, AddDialog)
{
    const std::wstring path = WriteFile(L"three.wkz", kThree);
    Run("the add dialog", [&](int) {
        CComPtr<IRecoveryAddDlg> dialog = NewAddDialog();
        ASSERT_TRUE(dialog);
        NextFileDialog(path.c_str());
        HRESULT hr = Run(dialog, [&](drv::Ui& ui) {
            HWND d = ui.WaitDialog(IDD_ADD_SCENARIO);
            ui.Settle();
            ui.Click(d, IDC_ADD_BROWSE);
            ui.WaitUntil([&] { return RowNames(ui, d, IDC_ADD_LIST).size() == kThree.size(); }, "the file's rows");
            ui.Click(d, IDOK);
        });
        EXPECT_EQ(S_OK, hr);
    });
}

TEST_F(Soak, RecoveryTabInTheSettingsSheet)
{
    const std::wstring path = WriteSamples();
    ASSERT_EQ(4u, samples_.size());
    // The test's list: every sample of the file.
    std::wstring list;
    for (const auto& sample : samples_) list += Entry(path, sample.first, L"ffffffff");
    Run("the Recovery tab", [&](int) {
        SetSetting(settingstest::TestListKey(), list.c_str());
        sheet_ = std::make_unique<standin::TestSettingsSheet>(rack_);
        ASSERT_EQ(S_OK, sheet_->AddPagesFromSpecifier(L"Orrin.RecoveryPPSpecifier"));
        drv::Drive([&] { return sheet_->DoModal(); },
                   [&](drv::Ui& ui) {
                       HWND sheet = settingstest::WaitSheet(ui);
                       HWND page = settingstest::WaitRecoveryPage(ui, sheet);
                       ui.WaitUntil([&] { return settingstest::Rows(ui, page).size() == samples_.size(); },
                                    "the test's scenarios");
                       ui.SelectListRow(page, settingstest::kList, 2);
                       ui.Settle();
                       settingstest::PressSheetButton(ui, sheet, IDCANCEL);
                   });
        sheet_.reset();
    });
}

TEST_F(Soak, PropertiesViewerForEachTriggerKind)
{
    WriteSamples();
    ASSERT_EQ(4u, samples_.size());
    for (const auto& sample : samples_) {
        Run("the properties viewer of \"" + Narrow(sample.first) + "\"", [&](int) {
            CComPtr<IScenarioProperties> viewer;
            ASSERT_EQ(S_OK, viewer.CoCreateInstance(L"Orrin.ScenarioProperties"));
            CComQIPtr<IObjectRackClient> client(viewer.p);
            ASSERT_TRUE(client);
            ASSERT_EQ(S_OK, client->SetRack(rack_));
            int pages = 0;
            drv::Drive([&] { return viewer->DoModal(sample.second, CComBSTR(L"C:\\rec\\app.qrs"), CComBSTR(sample.first.c_str())); },
                       [&](drv::Ui& ui) {
                           HWND sheet = ui.WaitWindow(L"Recovery Scenario Properties");
                           HWND tabs = reinterpret_cast<HWND>(ui.Send(sheet, PSM_GETTABCONTROL));
                           pages = static_cast<int>(ui.Send(tabs, TCM_GETITEMCOUNT));
                           // Every page shown once, so each is made.
                           for (int i = 0; i < pages; ++i) {
                               ui.Send(sheet, PSM_SETCURSEL, i, 0);
                               ui.Settle();
                           }
                           ui.Click(sheet, IDCANCEL);
                       });
            EXPECT_EQ(4, pages) << Narrow(sample.first);
        });
    }
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (const char* count = std::getenv("MENDPANE_SOAK_CYCLES")) g_cycles = std::atoi(count);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--cycles=", 9) == 0) g_cycles = std::atoi(argv[i] + 9);
    if (g_cycles < 2) g_cycles = 2; // one per half at least
    return RUN_ALL_TESTS();
}
