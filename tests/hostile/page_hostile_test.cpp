// The Recovery tab in the stand-in Test Settings sheet on hostile input: list strings with parts that cannot
// be read (kept through Apply), recovery values of the wrong type, and host components that fail each call of
// a clean opening in turn (the test's list is never lost).
#include "settings_support.h"

#include <iostream>

#include "frame/Edition.h"
#include "hostile_support.h"

namespace settingstest {
namespace {

using hostile::Narrow;

constexpr wchar_t kSep = edition::kIs8 ? L';' : L'|';

class HostilePage : public SettingsTest {
protected:
    std::wstring S() const { return std::wstring(1, kSep); }
    // The three entries as the page writes them back after its first row's check box was cleared.
    std::wstring Good(bool firstEnabled = true)
    {
        return Entry(file_, kPopUp, firstEnabled, L"1") + Entry(missing_, kCrash, false, L"1") +
               Entry(file_, kError, true, L"1");
    }
    std::vector<std::wstring> TakeHostBoxes()
    {
        std::vector<std::wstring> texts;
        SAFEARRAY* array = nullptr;
        if (FAILED(session_->TakeUnexpectedMessageBoxes(&array)) || !array) return texts;
        LONG low = 0, high = -1;
        ::SafeArrayGetLBound(array, 1, &low);
        ::SafeArrayGetUBound(array, 1, &high);
        for (LONG i = low; i <= high; ++i) {
            CComBSTR text;
            ::SafeArrayGetElement(array, &i, &text);
            texts.emplace_back(text.m_str ? text.m_str : L"");
        }
        ::SafeArrayDestroy(array);
        return texts;
    }
};

// Hostile texts after (or among) readable entries: the rows are the readable entries, and Apply writes them
// followed by the rest exactly as it was stored.
TEST_F(HostilePage, ApplyKeepsEveryPartThatCouldNotBeRead)
{
    const std::wstring s = S();
    const std::wstring huge(40000, L'h');
    const struct {
        const char* what;
        std::wstring stored;
        std::wstring tail; // what must follow the written entries
    } cases[] = {
        {"nothing else", Good(), L""},
        {"empty entries and separator runs", L"**" + Good() + s + L"*" + s, L""},
        {"truncated entry", Good() + L"C:\\half" + s + L"na", L"C:\\half" + s + L"na"},
        {"non-hex activation", Good() + Entry(file_, kCrash, true, L"zz") + Entry(file_, kError, true, L"1"),
         Entry(file_, kCrash, true, L"zz") + Entry(file_, kError, true, L"1")},
        {"entry end inside a file", Good() + L"C:\\x*y" + s + L"n" + s + L"1" + s + L"1*",
         L"C:\\x*y" + s + L"n" + s + L"1" + s + L"1*"},
        {"huge field", Good() + huge + s + huge + s + L"1" + s + L"1 *", huge + s + huge + s + L"1" + s + L"1 *"},
        {"one field too many", Good() + L"a" + s + L"b" + s + L"1" + s + L"1" + s + L"1*",
         L"a" + s + L"b" + s + L"1" + s + L"1" + s + L"1*"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Put(TestListKey(), CComVariant(c.stored.c_str()));
        Put(L"Enabled", CComVariant(1L));
        std::vector<std::vector<std::wstring>> rows;
        RunSheet([&](drv::Ui& ui, HWND sheet) {
            HWND page = WaitRecoveryPage(ui, sheet);
            rows = Rows(ui, page);
            ClickCheckBox(ui, page, 0);
            PressSheetButton(ui, sheet, standin::TestSettingsSheet::kApplyNow);
            PressSheetButton(ui, sheet, IDCANCEL);
        });
        ASSERT_EQ(3u, rows.size());
        EXPECT_EQ(kPopUp, rows[0][0]);
        EXPECT_EQ(kCrash, rows[1][0]);
        EXPECT_EQ(kError, rows[2][0]);
        EXPECT_EQ(Good(false) + c.tail, GetText(TestListKey()));
    }
}

// Values of the wrong type: the page opens, shows no rows for a list it cannot read and leaves that value as
// it was; an Enabled flag it cannot read leaves the activation to the page's default.
TEST_F(HostilePage, RecoveryValuesOfTheWrongType)
{
    CComVariant empty, null, number(7L), real(1.5), array, object;
    null.vt = VT_NULL;
    array.vt = VT_ARRAY | VT_I4;
    array.parray = ::SafeArrayCreateVector(VT_I4, 0, 3);
    object.vt = VT_DISPATCH;
    Options()->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&object.pdispVal));
    const struct {
        const char* what;
        const VARIANT* value;
    } values[] = {{"empty", &empty}, {"null", &null}, {"number", &number}, {"real", &real}, {"array", &array},
                  {"object", &object}};
    for (const auto& v : values) {
        SCOPED_TRACE(v.what);
        // The list.
        Put(TestListKey(), *v.value);
        Put(L"Enabled", CComVariant(1L));
        long long rowCount = -1;
        int result = RunSheet([&](drv::Ui& ui, HWND sheet) {
            HWND page = WaitRecoveryPage(ui, sheet);
            rowCount = static_cast<long long>(ui.ListRows(page, kList).size());
            ui.SelectCombo(page, kActivation, 1);
            PressSheetButton(ui, sheet, IDOK);
        });
        EXPECT_EQ(IDOK, result);
        EXPECT_EQ(0, rowCount);
        CComVariant after = Get(TestListKey());
        EXPECT_EQ(V_VT(v.value), V_VT(&after)) << "a list the page could not read is not replaced";

        // The Enabled flag, with a readable list.
        Put(TestListKey(), CComVariant(Good().c_str()));
        Put(L"Enabled", *v.value);
        int selection = -2;
        result = RunSheet([&](drv::Ui& ui, HWND sheet) {
            HWND page = WaitRecoveryPage(ui, sheet);
            rowCount = static_cast<long long>(ui.ListRows(page, kList).size());
            selection = ui.ComboSelection(page, kActivation);
            PressSheetButton(ui, sheet, IDCANCEL);
        });
        EXPECT_EQ(3, rowCount);
        EXPECT_TRUE(selection == -1 || selection == 1) << selection;
        EXPECT_EQ(Good(), GetText(TestListKey()));
    }
}

// Each host call of a clean opening fails in turn (every call of it): the sheet opens with the page or
// without it, OK closes it or leaves it open for Cancel, nothing hangs, and the test's list is never lost.
TEST_F(HostilePage, OpensOrRefusesWhenEachHostCallFailsAndNeverLosesTheList)
{
    const std::wstring stored = Good();
    auto open = [&] {
        sheet_ = std::make_unique<standin::TestSettingsSheet>(rack_);
        sheet_->AddPagesFromSpecifier(L"Orrin.RecoveryPPSpecifier");
        return hostile::OpenAndClose([&] { return static_cast<long long>(sheet_->DoModal()); },
                                     [] { return hostile::FindCaption(L"Test Settings"); },
                                     // OK; when a failed Apply keeps the sheet open, Cancel.
                                     {[](drv::Ui& ui, HWND sheet) { PressSheetButton(ui, sheet, IDOK); },
                                      [](drv::Ui& ui, HWND sheet) { PressSheetButton(ui, sheet, IDCANCEL); }});
    };
    Put(TestListKey(), CComVariant(stored.c_str()));
    Put(L"Enabled", CComVariant(1L));
    ClearCalls();
    hostile::Outcome clean = open();
    ASSERT_TRUE(clean.shown);
    ASSERT_EQ(IDOK, clean.result);
    ASSERT_TRUE(clean.boxes.empty());
    ASSERT_EQ(stored, GetText(TestListKey()));
    std::vector<std::wstring> methods = hostile::MethodsOf(Calls(L""));
    ASSERT_FALSE(methods.empty());
    // Every call of the method failing, then only its first call.
    for (long count : {-1L, 1L}) for (const std::wstring& method : methods) {
        SCOPED_TRACE(Narrow(method) + (count == 1 ? " (first call)" : ""));
        Put(TestListKey(), CComVariant(stored.c_str()));
        Put(L"Enabled", CComVariant(1L));
        session_.Inject(method.c_str(), E_FAIL, count);
        hostile::Outcome outcome = open();
        session_->InjectFailure(CComBSTR(method.c_str()), S_OK, 0);
        std::vector<std::wstring> hostBoxes = TakeHostBoxes();
        EXPECT_TRUE(outcome.shown) << "the sheet itself always opens";
        EXPECT_EQ(stored, GetText(TestListKey())) << "the test's list was lost";
        std::cout << "Recovery tab with " << Narrow(method) << (count == 1 ? " (first call)" : "") << " failing: sheet " << outcome.result;
        for (const std::wstring& box : outcome.boxes) std::cout << "; box \"" << Narrow(box) << "\"";
        for (const std::wstring& box : hostBoxes) std::cout << "; host box \"" << Narrow(box) << "\"";
        std::cout << "\n";
    }
}

} // namespace
} // namespace settingstest
