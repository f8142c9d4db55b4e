// The sheet-wide protocol: the Recovery page hooks the host's sheet window once, keeps the sheet's own
// procedure with the window, records OK, Apply, Cancel and tab changes in the "GlobalVariables" values, and
// gives everything back when the window goes.
#include "settings_support.h"

#include "com/ComBSTR.h"

namespace settingstest {
namespace {

class HookTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        Put(TestListKey(), CComVariant((Entry(file_, kPopUp, true, L"1") + Entry(file_, kError, true, L"1")).c_str()));
        Put(L"Enabled", CComVariant(1L));
    }

    // The procedure the sheet's class gives its windows (the sheet's own), for telling a hooked window.
    static WNDPROC SheetClassProc(HWND sheet) { return reinterpret_cast<WNDPROC>(::GetClassLongPtrW(sheet, GCLP_WNDPROC)); }
    static bool Hooked(HWND sheet)
    {
        return reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(sheet, GWLP_WNDPROC)) != SheetClassProc(sheet);
    }
    std::wstring JoinedLog() const
    {
        std::wstring all;
        for (const auto& line : sheet_->Log()) all += line + L"\n";
        return all;
    }
    // Sends the probe and tells how often it reached the sheet's own procedure.
    int Probe(drv::Ui& ui, HWND sheet)
    {
        const int before = sheet_->ProbeCount();
        ui.Send(sheet, standin::TestSettingsSheet::kProbeMessage);
        return sheet_->ProbeCount() - before;
    }
};

TEST_F(HookTest, TwoPagesHookTheSheetOnceAndEveryMessageReachesItOnce)
{
    RunSheet(
        [&](drv::Ui& ui, HWND sheet) {
            HWND first = WaitRecoveryPage(ui, sheet);
            ui.Expect(Hooked(sheet), "the first page hooked the sheet");
            const auto hook = ::GetWindowLongPtrW(sheet, GWLP_WNDPROC);
            ClickTab(ui, sheet, 1);
            HWND second = WaitRecoveryPage(ui, sheet);
            ui.Expect(second != first, "the second page is shown");
            ui.Expect(::GetWindowLongPtrW(sheet, GWLP_WNDPROC) == hook, "the second page did not hook again");
            ui.ExpectEq(Probe(ui, sheet), 1, "a message reaches the sheet's own procedure once");
            ui.ExpectEq(Global(L"g_bAlreadyInit"), 1, "the flag says hooked, no procedure address");
            // Each page saves when the user presses Apply.
            ClickCheckBox(ui, second, 0);
            ClickTab(ui, sheet, 0);
            ClickCheckBox(ui, first, 1);
            PressSheetButton(ui, sheet, standin::TestSettingsSheet::kApplyNow);
            PressSheetButton(ui, sheet, IDCANCEL);
        },
        2);
    const auto log = sheet_->Log();
    EXPECT_NE(log.end(), std::find(log.begin(), log.end(), L"page0.Apply=00000000"));
    EXPECT_NE(log.end(), std::find(log.begin(), log.end(), L"page1.Apply=00000000"));
    EXPECT_EQ(0, Global(L"g_bAlreadyInit")) << "the hook ended with the window";
}

TEST_F(HookTest, TheSheetIsHookedAgainAfterItIsRecreatedAndTheLibraryIsGivenBack)
{
    HMODULE library = ::GetModuleHandleW(MENDPANE_DLL);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        RunSheet([&](drv::Ui& ui, HWND sheet) {
            WaitRecoveryPage(ui, sheet);
            ui.Expect(Hooked(sheet), "hooked");
            ui.ExpectEq(Probe(ui, sheet), 1, "probe");
            PressSheetButton(ui, sheet, IDCANCEL);
        });
        EXPECT_EQ(0, Global(L"g_bAlreadyInit"));
        sheet_.reset();
        library = library ? library : ::GetModuleHandleW(MENDPANE_DLL);
        ASSERT_NE(nullptr, library);
        auto canUnload = reinterpret_cast<HRESULT(WINAPI*)()>(::GetProcAddress(library, "DllCanUnloadNow"));
        ASSERT_NE(nullptr, canUnload);
        // The pages are gone and the window that the hook held the library for is gone.
        EXPECT_EQ(S_OK, canUnload());
    }
    // The library runs the hook from above 4 GB: nothing of its address passes through a 32-bit value.
    EXPECT_GT(reinterpret_cast<ULONG_PTR>(library), 0xFFFFFFFFull);
}

// The host may let its pages go before the sheet window: the hook still runs in the library until then.
TEST_F(HookTest, TheHookHoldsTheLibraryUntilTheWindowGoes)
{
    sheet_ = std::make_unique<standin::TestSettingsSheet>(rack_);
    ASSERT_EQ(S_OK, sheet_->AddPagesFromSpecifier(L"Orrin.RecoveryPPSpecifier"));
    ASSERT_TRUE(sheet_->Create());
    HWND sheet = sheet_->Window();
    ASSERT_TRUE(Hooked(sheet));
    HMODULE library = ::GetModuleHandleW(MENDPANE_DLL);
    auto canUnload = reinterpret_cast<HRESULT(WINAPI*)()>(::GetProcAddress(library, "DllCanUnloadNow"));
    ASSERT_NE(nullptr, canUnload);
    sheet_->ReleasePages();
    EXPECT_EQ(S_FALSE, canUnload()) << "the hooked window holds the library";
    ::SendMessageW(sheet, standin::TestSettingsSheet::kProbeMessage, 0, 0);
    EXPECT_EQ(1, sheet_->ProbeCount());
    ::DestroyWindow(sheet);
    EXPECT_EQ(S_OK, canUnload()) << "given back with the window";
    EXPECT_EQ(0, Global(L"g_bAlreadyInit"));
}

TEST_F(HookTest, AStaleFlagIsIgnoredAndFailedReadsDoNotSwallowMessages)
{
    // A sheet before this one left the flag set (and no hook is on the new window).
    CComPtr<ITestOptions> options = Options();
    ASSERT_EQ(S_OK, options->AddSection(CComBSTR(L"GlobalVariables"), 0));
    CComVariant section(L"GlobalVariables"), item;
    ASSERT_EQ(S_OK, options->GetItem(&section, &item));
    CComQIPtr<ITestOptions> values(V_DISPATCH(&item));
    ASSERT_TRUE(values);
    for (const wchar_t* name : {L"g_bAlreadyInit", L"g_bAllowApply", L"g_bDirty", L"g_bIsPropertySheetReadOnly"}) {
        CComVariant key(name), value(std::wstring(name) == L"g_bAlreadyInit" ? 0x5A5A0000L : 0L);
        ASSERT_EQ(S_OK, values->AddValue(&key, &value, 3, 0, 0, 0));
    }
    RunSheet([&](drv::Ui& ui, HWND sheet) {
        HWND page = WaitRecoveryPage(ui, sheet);
        ui.Expect(Hooked(sheet), "hooked despite the stale flag");
        ui.ExpectEq(Probe(ui, sheet), 1, "probe");
        // The settings cannot be read: the sheet still gets every message.
        session_.Inject(L"TestOptions.GetValue:GlobalVariables", E_FAIL, -1);
        ui.ExpectEq(Probe(ui, sheet), 1, "probe with failing reads");
        session_->InjectFailure(CComBSTR(L"TestOptions.GetValue:GlobalVariables"), S_OK, 0);
        ClickCheckBox(ui, page, 0);
        PressSheetButton(ui, sheet, IDOK);
    });
    EXPECT_EQ(Entry(file_, kPopUp, false, L"1") + Entry(file_, kError, true, L"1"), GetText(TestListKey()))
        << "OK saved";
}

TEST_F(HookTest, TabChangeEnablesApplyForADirtyPageAndWithdrawsPermission)
{
    RunSheet(
        [&](drv::Ui& ui, HWND sheet) {
            HWND page = WaitRecoveryPage(ui, sheet);
            ClickCheckBox(ui, page, 0);
            ui.ExpectEq(Global(L"g_bDirty"), 1, "the page's change reached the sheet");
            ui.ExpectEq(Global(L"g_bAllowApply"), 0, "no permission before OK or Apply");
            ::EnableWindow(::GetDlgItem(sheet, standin::TestSettingsSheet::kApplyNow), FALSE);
            ClickTab(ui, sheet, 1);
            ui.Expect(ui.Enabled(sheet, standin::TestSettingsSheet::kApplyNow), "Apply back after the tab change");
            ui.ExpectEq(Global(L"g_bAllowApply"), 0, "a tab change withdraws permission");
            PressSheetButton(ui, sheet, standin::TestSettingsSheet::kApplyNow);
            ui.ExpectEq(Global(L"g_bAllowApply"), 1, "Apply gives permission before the pages apply");
            ui.ExpectEq(Global(L"g_bDirty"), 0, "saved");
            PressSheetButton(ui, sheet, IDCANCEL);
        },
        2);
    EXPECT_NE(std::wstring::npos, JoinedLog().find(L"page0.Apply=00000000"));
    // The sheet applies only the page with changes; the clean second page is not asked (what a clean page's
    // Apply does in each edition is told in the page tests).
    EXPECT_EQ(std::wstring::npos, JoinedLog().find(L"page1.Apply="));
    EXPECT_EQ(Entry(file_, kPopUp, false, L"1") + Entry(file_, kError, true, L"1"), GetText(TestListKey()));
}

TEST_F(HookTest, ReadOnlySheetKeepsOkAndApplyOffAndRefusesToSave)
{
#if MENDPANE_EDITION == 8
    // This edition's page host answers for the whole sheet.
    session_.SetAnswer(L"PageHost.ReadOnly", CComVariant(1L));
#else
    session_.SetAnswer(L"PageHost.SheetReadOnly", CComVariant(1L));
#endif
    RunSheet(
        [&](drv::Ui& ui, HWND sheet) {
            HWND page = WaitRecoveryPage(ui, sheet);
            ui.Expect(!ui.Enabled(sheet, IDOK) && !ui.Enabled(sheet, standin::TestSettingsSheet::kApplyNow),
                      "OK and Apply off at hooking");
            ClickCheckBox(ui, page, 0);
            ui.Expect(!ui.Enabled(sheet, IDOK) && !ui.Enabled(sheet, standin::TestSettingsSheet::kApplyNow),
                      "off after a change");
            ClickTab(ui, sheet, 1);
            ui.Expect(!ui.Enabled(sheet, IDOK) && !ui.Enabled(sheet, standin::TestSettingsSheet::kApplyNow),
                      "off after a tab change");
            ::PostMessageW(sheet, standin::TestSettingsSheet::kApplyWithoutCommand, 0, 0);
            ui.Settle();
            PressSheetButton(ui, sheet, IDCANCEL);
        },
        2);
    EXPECT_EQ(Entry(file_, kPopUp, true, L"1") + Entry(file_, kError, true, L"1"), GetText(TestListKey()))
        << "nothing saved on a read-only sheet";
}

} // namespace
} // namespace settingstest
