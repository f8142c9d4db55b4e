// Edition 8's sheet hook with the host's forced configuration: while the page host demands its DLX tab, OK
// and Apply are refused with the host's text and leaving the sheet asks first; the DLX tab (the host's own
// page, beside the Recovery tab) lifts the demand by being on show or by being completed.
#include "settings_support.h"

#if MENDPANE_EDITION == 8

#include "DLXTabPage.h"
#include "com/ComBSTR.h"

namespace settingstest {
namespace {

constexpr wchar_t kRefusal[] = L"Configure the DLX tab before you apply the settings.";
constexpr wchar_t kQuestion[] = L"The DLX tab is not configured. Close the settings anyway?";
constexpr int kApplyNow = standin::TestSettingsSheet::kApplyNow;

class ForcedConfigurationTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        original_ = Entry(file_, kPopUp, true, L"1") + Entry(file_, kError, true, L"1");
        Put(TestListKey(), CComVariant(original_.c_str()));
        Put(L"Enabled", CComVariant(1L));
    }

    void Demand(bool force, const wchar_t* refusal = kRefusal, const wchar_t* question = kQuestion)
    {
        session_.SetAnswer(L"PageHost.ForceDLX", CComVariant(force ? 1L : 0L));
        session_.SetAnswer(L"PageHost.ApplyErrText", CComVariant(refusal));
        session_.SetAnswer(L"PageHost.CancelErrText", CComVariant(question));
    }
    // The next host box is answered with button.
    void AnswerBox(int button) { session_->QueueAnswer(CComBSTR(L"MessageBox.Result"), CComVariant(static_cast<long>(button))); }
    std::vector<std::wstring> Boxes() { return Calls(L"HostApplication.ShowMessageBox"); }

    // The sheet with the Recovery tab (recoveryPages of them) followed by the host's DLX tab.
    int Run(const std::function<void(drv::Ui&, HWND)>& script, int recoveryPages = 1)
    {
        sheet_ = std::make_unique<standin::TestSettingsSheet>(rack_);
        for (int i = 0; i < recoveryPages; ++i)
            if (FAILED(sheet_->AddPagesFromSpecifier(L"Orrin.RecoveryPPSpecifier"))) return -1;
        CComPtr<IPropertyPage> dlx;
        if (FAILED(standin::DLXTabPage::Create(&dlx)) || FAILED(sheet_->AddPage(dlx))) return -1;
        return drv::Drive([&] { return sheet_->DoModal(); },
                          [&](drv::Ui& ui) {
                              HWND sheet = WaitSheet(ui);
                              try {
                                  script(ui, sheet);
                              } catch (...) {
                                  ::PostMessageW(sheet, WM_CLOSE, 0, 0);
                                  throw;
                              }
                          });
    }
    int DLXTab() const { return static_cast<int>(sheet_->PageCount()) - 1; }
    // Completes the DLX tab as its user would (it stays the tab on show).
    void ConfigureDLX(drv::Ui& ui, HWND sheet)
    {
        ClickTab(ui, sheet, DLXTab());
        HWND page = nullptr;
        ui.WaitUntil([&] { return (page = sheet_->PageWindow(DLXTab())) != nullptr; }, "the DLX tab");
        ui.Click(page, standin::DLXTabPage::kConfigured);
    }
    // Sets a sheet-wide value as another page of the sheet would.
    void SetGlobal(const wchar_t* name, long value)
    {
        CComVariant typed(value);
        ASSERT_EQ(S_OK, Options()->SetValue(CComBSTR(L"GlobalVariables"), CComBSTR(name), &typed, 0, 0, 0, 3, 0));
    }
    std::wstring GlobalText(const wchar_t* name)
    {
        CComVariant value;
        if (FAILED(Options()->GetValue(CComBSTR(L"GlobalVariables"), CComBSTR(name), &value, 0, 0))) return L"<missing>";
        return V_VT(&value) == VT_BSTR && V_BSTR(&value) ? V_BSTR(&value) : L"<not text>";
    }
    bool Applied() const
    {
        for (const auto& line : sheet_->Log())
            if (line.find(L".Apply=") != std::wstring::npos) return true;
        return false;
    }

    std::wstring original_;
};

// A host box as the hook shows it: no caption, host arguments 0 and -1, the type given.
std::wstring BoxLine(const std::wstring& text, const wchar_t* type)
{
    return L"HostApplication.ShowMessageBox(0, \"" + text + L"\", " + type + L", 0, -1, null)";
}
constexpr wchar_t kRefusalType[] = L"0x00000010";  // MB_ICONHAND with OK
constexpr wchar_t kQuestionType[] = L"0x00000031"; // MB_OKCANCEL with MB_ICONEXCLAMATION

// Every combination of the demand and the DLX tab's two reports: whether Apply is refused and whether Cancel
// asks first (the question answered Cancel, so the sheet stays).
TEST_F(ForcedConfigurationTest, OkApplyAndCancelFollowTheDemandAndTheDLXTab)
{
    const struct {
        const char* name;
        bool force, active, configured;
        bool applyRefused, cancelAsks;
    } cases[] = {
        {"no demand", false, false, false, false, false},
        {"no demand, DLX configured", false, true, true, false, false},
        {"demand, DLX on show", true, true, false, false, true},
        {"demand, DLX configured", true, false, true, false, false},
        {"demand, DLX configured and on show", true, true, true, false, false},
        {"demand, DLX neither", true, false, false, true, true},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        Demand(each.force);
        if (each.applyRefused) AnswerBox(IDOK);
        if (each.cancelAsks) AnswerBox(IDCANCEL);
        ClearCalls();
        bool stayed = false;
        const int result = Run([&](drv::Ui& ui, HWND sheet) {
            HWND page = WaitRecoveryPage(ui, sheet);
            ui.ExpectEq(Global(L"g_bForceDLXConfiguration"), each.force ? 1 : 0, "the demand as the hook wrote it");
            ClickCheckBox(ui, page, 0);
            if (each.configured) ConfigureDLX(ui, sheet);
            if (each.active) {
                ClickTab(ui, sheet, DLXTab());
            } else if (each.configured) {
                ClickTab(ui, sheet, 0);
                WaitRecoveryPage(ui, sheet);
            }
            ui.ExpectEq(Global(L"g_bIsDLXTabActive"), each.active ? 1 : 0, "the DLX tab's report of being on show");
            ui.ExpectEq(Global(L"g_bWasDLXConfigured"), each.configured ? 1 : 0, "the DLX tab's report of completion");
            PressSheetButton(ui, sheet, kApplyNow);
            ui.ExpectEq(Global(L"g_bAllowApply"), each.applyRefused ? 0 : 1, "permission to save");
            PressSheetButton(ui, sheet, IDCANCEL);
            stayed = ::IsWindow(sheet) != FALSE;
            if (!stayed) return;
            // OK goes through wherever Apply did.
            if (each.applyRefused)
                ::PostMessageW(sheet, WM_CLOSE, 0, 0);
            else
                PressSheetButton(ui, sheet, IDOK);
        });
        EXPECT_EQ(each.cancelAsks && !each.applyRefused ? IDOK : IDCANCEL, result);
        EXPECT_EQ(each.cancelAsks, stayed) << "the sheet stays when the question is answered Cancel";
        EXPECT_EQ(!each.applyRefused, Applied()) << "the pages applied only when Apply went through";
        std::vector<std::wstring> expected;
        if (each.applyRefused) expected.push_back(BoxLine(kRefusal, kRefusalType));
        if (each.cancelAsks) expected.push_back(BoxLine(kQuestion, kQuestionType));
        EXPECT_EQ(expected, Boxes());
        EXPECT_EQ(each.applyRefused ? original_ : Entry(file_, kPopUp, false, L"1") + Entry(file_, kError, true, L"1"),
                  GetText(TestListKey()));
        // Back as the test found it for the next case.
        Put(TestListKey(), CComVariant(original_.c_str()));
        sheet_.reset();
    }
}

TEST_F(ForcedConfigurationTest, RefusedOkKeepsTheSheetOpenAndUnsavedUntilTheDLXTabIsDone)
{
    Demand(true);
    AnswerBox(IDOK);
    AnswerBox(IDOK);
    ClearCalls();
    const int result = Run([&](drv::Ui& ui, HWND sheet) {
        HWND page = WaitRecoveryPage(ui, sheet);
        ui.ExpectEq(GlobalText(L"g_sApplyErrOkMsgBoxText"), kRefusal, "the refusal text as the page host gave it");
        ui.ExpectEq(GlobalText(L"g_sCancelErrYesNoMsgBoxText"), kQuestion, "the question as the page host gave it");
        ClickCheckBox(ui, page, 0);
        PressSheetButton(ui, sheet, IDOK);
        ui.Expect(::IsWindow(sheet) != FALSE, "OK refused: the sheet stays");
        PressSheetButton(ui, sheet, IDOK);
        ui.Expect(::IsWindow(sheet) != FALSE, "refused again");
        ui.ExpectEq(static_cast<long long>(Boxes().size()), 2, "each refusal told");
        ConfigureDLX(ui, sheet);
        PressSheetButton(ui, sheet, IDOK);
    });
    EXPECT_EQ(IDOK, result) << "OK goes through once the DLX tab is configured";
    EXPECT_EQ(Entry(file_, kPopUp, false, L"1") + Entry(file_, kError, true, L"1"), GetText(TestListKey()));
}

// The question answered OK lets the sheet go, from the Cancel button and from the window's close command,
// whose low four bits are the system's own.
TEST_F(ForcedConfigurationTest, AnsweringOkToTheQuestionLeavesTheSheet)
{
    const struct {
        const char* name;
        UINT message;
        WPARAM wParam;
    } ways[] = {
        {"Cancel button", WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED)},
        {"close command", WM_SYSCOMMAND, SC_CLOSE},
        {"close command from the caption", WM_SYSCOMMAND, SC_CLOSE | 0x2},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        Demand(true);
        AnswerBox(IDCANCEL);
        AnswerBox(IDOK);
        ClearCalls();
        const int result = Run([&](drv::Ui& ui, HWND sheet) {
            HWND page = WaitRecoveryPage(ui, sheet);
            ClickCheckBox(ui, page, 0);
            ::PostMessageW(sheet, way.message, way.wParam, 0);
            ui.Settle();
            ui.Expect(::IsWindow(sheet) != FALSE, "answered Cancel: the sheet stays");
            ::PostMessageW(sheet, way.message, way.wParam, 0);
            ui.WaitGone(sheet);
        });
        EXPECT_EQ(IDCANCEL, result);
        EXPECT_EQ((std::vector<std::wstring>{BoxLine(kQuestion, kQuestionType), BoxLine(kQuestion, kQuestionType)}), Boxes());
        EXPECT_FALSE(Applied());
        EXPECT_EQ(original_, GetText(TestListKey()));
        EXPECT_EQ(0, Global(L"g_bAlreadyInit")) << "the hook ended with the window";
        sheet_.reset();
    }
}

// Without a demand a closing command goes straight through: nothing asked, nothing extra written.
TEST_F(ForcedConfigurationTest, WithoutDemandNothingIsAskedAndNoTextIsWritten)
{
    Demand(false);
    ClearCalls();
    const int result = Run([&](drv::Ui& ui, HWND sheet) {
        WaitRecoveryPage(ui, sheet);
        ::PostMessageW(sheet, WM_SYSCOMMAND, SC_CLOSE, 0);
        ui.WaitGone(sheet);
    });
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(L"<missing>", GlobalText(L"g_sApplyErrOkMsgBoxText"));
    EXPECT_EQ(L"<missing>", GlobalText(L"g_sCancelErrYesNoMsgBoxText"));
}

// The page host's answers that fail: no demand without its answer, an empty text for a text it cannot give.
TEST_F(ForcedConfigurationTest, FailingConfigurationAnswers)
{
    const struct {
        const char* name;
        const wchar_t* failing;
        std::vector<std::wstring> boxes;
    } cases[] = {
        {"no demand answer", L"PageHost.GetForceDLXConfiguration", {}},
        {"no refusal text", L"PageHost.GetApplyErrOkMsgBoxText",
         {BoxLine(L"", kRefusalType), BoxLine(kQuestion, kQuestionType)}},
        {"no question text", L"PageHost.GetCancelErrYesNoMsgBoxText",
         {BoxLine(kRefusal, kRefusalType), BoxLine(L"", kQuestionType)}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        Demand(true);
        session_.Inject(each.failing, E_FAIL);
        for (size_t i = 0; i < each.boxes.size(); ++i) AnswerBox(IDOK);
        ClearCalls();
        const int result = Run([&](drv::Ui& ui, HWND sheet) {
            HWND page = WaitRecoveryPage(ui, sheet);
            ClickCheckBox(ui, page, 0);
            PressSheetButton(ui, sheet, IDOK);
            if (::IsWindow(sheet)) PressSheetButton(ui, sheet, IDCANCEL);
        });
        EXPECT_EQ(each.boxes.empty() ? IDOK : IDCANCEL, result);
        EXPECT_EQ(each.boxes, Boxes());
        session_.Inject(each.failing, S_OK, 0);
        Put(TestListKey(), CComVariant(original_.c_str()));
        sheet_.reset();
    }
}

// A refusal after a permitted Apply takes the permission back: a host that applies its pages outside its
// OK and Apply handling gets nothing saved.
TEST_F(ForcedConfigurationTest, ARefusedApplyWithdrawsThePermission)
{
    Demand(true);
    AnswerBox(IDOK);
    AnswerBox(IDOK);
    Run([&](drv::Ui& ui, HWND sheet) {
        HWND page = WaitRecoveryPage(ui, sheet);
        ClickCheckBox(ui, page, 0);
        // The DLX tab reports being on show, as the host's tab does.
        SetGlobal(L"g_bIsDLXTabActive", 1);
        PressSheetButton(ui, sheet, kApplyNow);
        ui.ExpectEq(Global(L"g_bAllowApply"), 1, "permitted while the DLX tab is on show");
        ClickCheckBox(ui, page, 1);
        SetGlobal(L"g_bIsDLXTabActive", 0);
        for (int command : {kApplyNow, IDOK}) {
            // As the sheet stood right after a permitted OK or Apply.
            SetGlobal(L"g_bAllowApply", 1);
            PressSheetButton(ui, sheet, command);
            ui.ExpectEq(Global(L"g_bAllowApply"), 0, "the refusal withdrew the permission");
            ::PostMessageW(sheet, standin::TestSettingsSheet::kApplyWithoutCommand, 0, 0);
            ui.Settle();
        }
        ::PostMessageW(sheet, WM_CLOSE, 0, 0);
    });
    // The permitted Apply saved the first change; the second one never.
    EXPECT_EQ(Entry(file_, kPopUp, false, L"1") + Entry(file_, kError, true, L"1"), GetText(TestListKey()));
    EXPECT_EQ((std::vector<std::wstring>{BoxLine(kRefusal, kRefusalType), BoxLine(kRefusal, kRefusalType)}), Boxes());
}

// A later Recovery page finds the sheet hooked and leaves the first hook's demand and texts, whatever the
// page host answers by then; each newly hooked sheet starts the DLX reports at 0.
TEST_F(ForcedConfigurationTest, ALaterPageKeepsTheFirstHooksDemandAndTexts)
{
    // A sheet before this one left its DLX reports set.
    CComPtr<ITestOptions> options = Options();
    ASSERT_EQ(S_OK, options->AddSection(CComBSTR(L"GlobalVariables"), 0));
    SetGlobal(L"g_bWasDLXConfigured", 1);
    SetGlobal(L"g_bIsDLXTabActive", 1);
    Demand(true, L"first refusal", L"first question");
    AnswerBox(IDOK);
    AnswerBox(IDCANCEL);
    AnswerBox(IDOK);
    ClearCalls();
    Run(
        [&](drv::Ui& ui, HWND sheet) {
            HWND first = WaitRecoveryPage(ui, sheet);
            ui.ExpectEq(Global(L"g_bWasDLXConfigured"), 0, "configured starts at 0");
            ui.ExpectEq(Global(L"g_bIsDLXTabActive"), 0, "on show starts at 0");
            Demand(false, L"second refusal", L"second question");
            ClickTab(ui, sheet, 1);
            HWND second = WaitRecoveryPage(ui, sheet);
            ui.Expect(second != first, "the second Recovery page is shown");
            ui.ExpectEq(Global(L"g_bForceDLXConfiguration"), 1, "the demand kept");
            ui.ExpectEq(GlobalText(L"g_sApplyErrOkMsgBoxText"), L"first refusal", "the refusal kept");
            ui.ExpectEq(GlobalText(L"g_sCancelErrYesNoMsgBoxText"), L"first question", "the question kept");
            PressSheetButton(ui, sheet, IDOK);
            PressSheetButton(ui, sheet, IDCANCEL);
            ui.Expect(::IsWindow(sheet) != FALSE, "still open");
            PressSheetButton(ui, sheet, IDCANCEL);
        },
        2);
    EXPECT_EQ((std::vector<std::wstring>{BoxLine(L"first refusal", kRefusalType), BoxLine(L"first question", kQuestionType),
                                         BoxLine(L"first question", kQuestionType)}),
              Boxes());
    const auto asked = Calls(L"PageHost.GetForceDLXConfiguration");
    EXPECT_EQ(1u, asked.size()) << "only the hooking page asks for the demand";
}

// The page host's own read-only answer stands for the whole sheet: OK and Apply stay off after the hook and
// after every tab change, even when some page of the sheet reports changes.
TEST_F(ForcedConfigurationTest, ReadOnlyPageHostKeepsOkAndApplyOff)
{
    session_.SetAnswer(L"PageHost.ReadOnly", CComVariant(1L));
    Run([&](drv::Ui& ui, HWND sheet) {
        WaitRecoveryPage(ui, sheet);
        auto bothOff = [&] { return !ui.Enabled(sheet, IDOK) && !ui.Enabled(sheet, kApplyNow); };
        ui.Expect(bothOff(), "off after the hook");
        ui.ExpectEq(Global(L"g_bIsReadOnlyMode"), 1, "the read-only value of this edition");
        SetGlobal(L"g_bDirty", 1);
        ClickTab(ui, sheet, DLXTab());
        ui.Expect(bothOff(), "off after a tab change with changes pending");
        ClickTab(ui, sheet, 0);
        ui.Expect(bothOff(), "off after going back");
        ::PostMessageW(sheet, standin::TestSettingsSheet::kApplyWithoutCommand, 0, 0);
        ui.Settle();
        PressSheetButton(ui, sheet, IDCANCEL);
    });
    EXPECT_EQ(original_, GetText(TestListKey())) << "a read-only sheet saves nothing";
    // The clean page is not applied by the sheet; applied all the same, even with permission, it is refused
    // quietly.
    const auto log = sheet_->Log();
    EXPECT_EQ(log.end(), std::find(log.begin(), log.end(), L"page0.Apply=00000000"));
    EXPECT_EQ(S_OK, ApplyPermitted(0)) << "refused quietly";
    EXPECT_EQ(original_, GetText(TestListKey())) << "a read-only sheet saves nothing";
}

} // namespace
} // namespace settingstest

#endif
