// Data exchange: members shown in the controls when the dialog opens, and read back (validated) on OK.
#include <gtest/gtest.h>

#include <climits>

#include "support/DialogDriver.h"
#include "TestIds.h"
#include "TestSupport.h"

namespace {

// flag is 1 for checked and 0 for unchecked. radio and kind are zero-based indexes, and -1 means
// nothing chosen.
struct Values {
    std::wstring name;
    int number;
    UINT unsignedValue;
    int flag;
    int radio;
    int kind;
};

class ExchangeDialog : public CDialog {
public:
    // Copies the starting values into the members that DoDataExchange reads and writes.
    explicit ExchangeDialog(const Values& v)
        : CDialog(IDD_DDX), name(v.name.c_str()), number(v.number), unsignedValue(v.unsignedValue), flag(v.flag),
          radio(v.radio), kind(v.kind)
    {
    }
    CString name;
    int number;
    UINT unsignedValue;
    int flag;
    int radio;
    int kind;

protected:
    BOOL OnInitDialog() override
    {
        // The items go in before the base OnInitDialog shows the members, so that a kind of 2 has
        // a third item to select.
        for (const wchar_t* item : {L"Alpha", L"Beta", L"Gamma"})
            SendDlgItemMessage(IDC_KIND, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        return CDialog::OnInitDialog();
    }
    // On opening, each call shows a member in its control; on OK, each reads the control back into
    // the member. A number that fails to read leaves the dialog open, as the tests below show.
    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Text(dx, IDC_NAME, name);
        DDX_Text(dx, IDC_NUMBER, number);
        DDX_Text(dx, IDC_UNSIGNED, unsignedValue);
        DDX_Check(dx, IDC_FLAG, flag);
        // The group is named by its first button, and radio is an index within
        // IDC_RADIO1..IDC_RADIO3.
        DDX_Radio(dx, IDC_RADIO1, radio);
        DDX_CBIndex(dx, IDC_KIND, kind);
    }
};

struct RoundTrip {
    const char* name;
    Values start;
    Values typed;
};

// Turns a radio index into its button id.
const int kRadios[] = {IDC_RADIO1, IDC_RADIO2, IDC_RADIO3};

TEST(DataExchangeTest, ControlsShowMembersAndOkReadsThemBack)
{
    // The extremes case covers INT_MIN, 0, INT_MAX and UINT_MAX. The nothing-chosen case starts
    // with radio and kind at -1, so no button is checked and no combo item is selected.
    const RoundTrip cases[] = {
        {"ordinary", {L"first", 12, 7u, 1, 1, 2}, {L"second", -45, 4000000000u, 0, 2, 0}},
        {"extremes", {L"", INT_MIN, 0u, 0, 0, 0}, {L"x y", INT_MAX, UINT_MAX, 1, 0, 1}},
        {"nothing chosen", {L"n", 0, 1u, 0, -1, -1}, {L"n", 1, 2u, 1, 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExchangeDialog dialog(c.start);
        INT_PTR result = drv::Drive([&] { return dialog.DoModal(); }, [&](drv::Ui& ui) {
            HWND d = ui.WaitDialog(IDD_DDX);
            ui.ExpectEq(ui.Text(d, IDC_NAME), c.start.name, "name shown");
            ui.ExpectEq(ui.Text(d, IDC_NUMBER), std::to_wstring(c.start.number), "number shown");
            ui.ExpectEq(ui.Text(d, IDC_UNSIGNED), std::to_wstring(c.start.unsignedValue), "unsigned shown");
            ui.ExpectEq(ui.Checked(d, IDC_FLAG), c.start.flag == 1, "flag shown");
            // With a radio of -1 no index matches, so all three buttons must show unchecked.
            for (int i = 0; i < 3; ++i) ui.ExpectEq(ui.Checked(d, kRadios[i]), c.start.radio == i, "radio shown");
            ui.ExpectEq(ui.ComboSelection(d, IDC_KIND), c.start.kind, "combo index shown");

            ui.Type(d, IDC_NAME, c.typed.name);
            ui.Type(d, IDC_NUMBER, std::to_wstring(c.typed.number));
            ui.Type(d, IDC_UNSIGNED, std::to_wstring(c.typed.unsignedValue));
            // A click toggles the box, so it is clicked only when its state differs from the
            // wanted one.
            if (ui.Checked(d, IDC_FLAG) != (c.typed.flag == 1)) ui.Click(d, IDC_FLAG);
            ui.Click(d, kRadios[c.typed.radio]);
            ui.SelectCombo(d, IDC_KIND, c.typed.kind);
            ui.Click(d, IDOK);
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(dialog.name.str(), c.typed.name);
        EXPECT_EQ(dialog.number, c.typed.number);
        EXPECT_EQ(dialog.unsignedValue, c.typed.unsignedValue);
        EXPECT_EQ(dialog.flag, c.typed.flag);
        EXPECT_EQ(dialog.radio, c.typed.radio);
        EXPECT_EQ(dialog.kind, c.typed.kind);
    }
}

// Members change only when OK reads them back, so text typed before Cancel never reaches them.
TEST(DataExchangeTest, CancelLeavesMembersAlone)
{
    ExchangeDialog dialog({L"kept", 5, 6u, 1, 2, 1});
    INT_PTR result = drv::Drive([&] { return dialog.DoModal(); }, [](drv::Ui& ui) {
        HWND d = ui.WaitDialog(IDD_DDX);
        ui.Type(d, IDC_NAME, L"changed");
        ui.Type(d, IDC_NUMBER, L"99");
        ui.Click(d, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(dialog.name.str(), L"kept");
    EXPECT_EQ(dialog.number, 5);
}

struct BadNumber {
    const char* name;
    int control;
    std::wstring typed;
    std::wstring told; // the module's own text, from its string table
};

TEST(DataExchangeTest, BadNumberKeepsTheDialogOpenAndTellsTheUser)
{
    const std::wstring kWhole = L"Test table: a whole number, please.";
    const std::wstring kUnsigned = L"Test table: a whole number of 0 or more, please.";
    // -2147483649 is one below INT_MIN, and 4294967296 is one above UINT_MAX.
    const BadNumber cases[] = {
        {"letters after digits", IDC_NUMBER, L"12x", kWhole},
        {"empty", IDC_NUMBER, L"", kWhole},
        {"too large for int", IDC_NUMBER, L"99999999999", kWhole},
        {"below int", IDC_NUMBER, L"-2147483649", kWhole},
        {"negative unsigned", IDC_UNSIGNED, L"-1", kUnsigned},
        {"too large for unsigned", IDC_UNSIGNED, L"4294967296", kUnsigned},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Answers each message box with IDOK and records its text. Exactly one box is expected,
        // from the bad number.
        uitest::AnsweredMessageBoxes boxes(IDOK);
        ExchangeDialog dialog({L"n", 1, 1u, 0, 0, 0});
        INT_PTR result = drv::Drive([&] { return dialog.DoModal(); }, [&](drv::Ui& ui) {
            HWND d = ui.WaitDialog(IDD_DDX);
            ui.Type(d, c.control, c.typed);
            ui.Click(d, IDOK);
            ui.Expect(::IsWindowVisible(d) != FALSE, "dialog still open after a bad number");
            // The spaces around 42 are part of what the test types, and it still expects the
            // number 42 to be read.
            ui.Type(d, c.control, L" 42 ");
            ui.Click(d, IDOK);
        });
        EXPECT_EQ(result, IDOK);
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(boxes.texts[0], c.told);
        if (c.control == IDC_NUMBER)
            EXPECT_EQ(dialog.number, 42);
        else
            EXPECT_EQ(dialog.unsignedValue, 42u);
    }
}

} // namespace
