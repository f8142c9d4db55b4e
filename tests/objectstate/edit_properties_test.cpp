// The Edit Properties dialog on its own, over a page table read from a stand-in test object: which
// properties it offers and in which order, the flag rule of OK as a table, Cancel, a dialog without its grid,
// and its owner disabled while it runs.
#include "os_support.h"

#include "shared/PropertyGrid.h"
#include "ui/Wnd.h"
#include "wizard/AddPropertiesDlg.h"

namespace {

using namespace ostest;

// SetUp reads button_'s description into table_ and keeps only the shown rows; Open runs the
// dialog modally over that table, and Flags reads back what OK wrote.
class EditPropertiesTest : public ObjectStateTest {
protected:
    void SetUp() override
    {
        ObjectStateTest::SetUp();
        // Stops on a failure in the base setup, so that a half-built fixture is not used.
        if (HasFatalFailure()) return;
        MakeApplication(true);
        // In the description without the identifying 0x10, and a value that is an error.
        ASSERT_EQ(S_OK, button_->SetProperty(CComBSTR(L"enabled"), CComVariant(true), 0x440, 0));
        CComVariant error;
        error.vt = VT_ERROR;
        error.scode = DISP_E_PARAMNOTFOUND;
        // An error value: the offers test shows that "status" is never offered.
        ASSERT_EQ(S_OK, button_->SetProperty(CComBSTR(L"status"), error, 0x40, 0));
        CComQIPtr<ITestObject> object(button_.p);
        ASSERT_TRUE(object);
        ASSERT_TRUE(proptable::ReadDescription(object, table_));
        // Both are ASSERTs, so no test runs over an empty or unfiltered table.
        ASSERT_TRUE(proptable::KeepRowsWith(table_, proptable::kShown));
    }
    INT_PTR Open(const std::function<void(drv::Ui&, HWND)>& act, HWND parent = nullptr)
    {
        CComQIPtr<IDispatch> dispatch(button_.p);
        // With no parent the dialog has no owner; OwnerIsDisabledWhileItRuns passes one to check
        // that it is disabled.
        AddPropertiesDlg dialog(table_.m_psa, dispatch, rack_, parent ? CWnd::FromHandle(parent) : nullptr);
        // The callback gets the dialog once it is on show; the return value is DoModal's result.
        return drv::Drive([&] { return dialog.DoModal(); }, [&](drv::Ui& ui) { act(ui, ui.WaitDialog(IDD_WIZ_EDIT_PROPERTIES)); });
    }
    long Flags(const wchar_t* name)
    {
        // It stays -1 if Property reports no flags.
        long flags = -1;
        Property(button_, name, &flags);
        return flags;
    }
    CPellSafeArray table_;
};

TEST_F(EditPropertiesTest, OffersTheDescriptionFirstThenTheOtherProperties)
{
    std::vector<std::vector<std::wstring>> rows;
    std::vector<std::wstring> headers;
    INT_PTR result = Open([&](drv::Ui& ui, HWND dialog) {
        rows = GridRows(ui, dialog, IDC_EDIT_PROPERTIES_GRID);
        ui.Click(dialog, IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, result);
    std::vector<std::wstring> shown;
    // Each row reads as "column 0, column 2=column 3@column 1"; at throws if a row has fewer than
    // four cells.
    for (const auto& row : rows) shown.push_back(row.at(0) + L" " + row.at(2) + L"=" + row.at(3) + L"@" + row.at(1));
    // Objects ("handle") and errors ("status") are not offered; each name once.
    EXPECT_EQ(L"1 class=Button@161|1 name=OK@161|1 text=OK@161|1 enabled=True@161|1 lines=[complex value]@160|"
              L"0 x=42@161|0 nativeclass=Button@161|0 width=80@161",
              Join(shown));
}

TEST_F(EditPropertiesTest, NamesOfEveryElementTypeTheHostMayHandOver)
{
    // The object's names as strings or VARIANTs holding them are offered; a list of anything else offers
    // nothing, and OK then writes nothing.
    struct Case {
        long type;
        size_t rows;
    };
    // Eight rows is the full list the offers test shows; VT_I4 offers none.
    const Case cases[] = {{VT_BSTR, 8}, {VT_VARIANT, 8}, {VT_I4, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Answer(L"Host.TextArrayType", CComVariant(c.type));
        script_->ClearCallLog();
        // 99 so that a grid that was never read cannot pass.
        size_t rows = 99;
        INT_PTR result = Open([&](drv::Ui& ui, HWND dialog) {
            rows = GridRows(ui, dialog, IDC_EDIT_PROPERTIES_GRID).size();
            ui.Click(dialog, IDOK);
        });
        // Resets the answer so the next case starts from the default.
        Answer(L"Host.TextArrayType", CComVariant());
        EXPECT_EQ(IDOK, result);
        EXPECT_EQ(c.rows, rows);
        if (!c.rows) { EXPECT_TRUE(Writes().empty()); }
    }
}

TEST_F(EditPropertiesTest, OkWritesTheCheckBoxesByTheFlagRule)
{
    script_->ClearCallLog();
    INT_PTR result = Open([&](drv::Ui& ui, HWND dialog) {
        // Rows counted from 1 in the order of the offers test: 3 is text, 6 is x, 8 is width.
        EditGridCell(ui, dialog, IDC_EDIT_PROPERTIES_GRID, 3, 1, L"0"); // text leaves the description
        EditGridCell(ui, dialog, IDC_EDIT_PROPERTIES_GRID, 6, 1, L"1"); // x joins it
        EditGridCell(ui, dialog, IDC_EDIT_PROPERTIES_GRID, 8, 1, L"1"); // width joins it
        ui.Click(dialog, IDOK);
    });
    EXPECT_EQ(IDOK, result);
    struct Case {
        const wchar_t* name;
        long flags;
        const char* rule;
    };
    // As a worked example, text starts at 0x50, as the Cancel test shows; clearing its box removes
    // 0x10 and 0x400, leaving 0x40.
    const Case cases[] = {
        {L"class", 0x50, "described and kept: 0x10 stays"},
        {L"enabled", 0x450, "described and kept: 0x10 added"},
        {L"text", 0x40, "described and cleared: 0x10 and 0x400 removed"},
        {L"x", 0x650, "added: 0x650 joins the object's flags"},
        {L"width", 0x650, "added from no flags"},
        {L"nativeclass", 0x10, "not described and left clear: untouched"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.flags, Flags(c.name)) << c.rule;
    VARTYPE type = VT_EMPTY;
    EXPECT_EQ(L"42", Property(button_, L"x", nullptr, nullptr, &type));
    EXPECT_EQ(VT_I4, type) << "an added property keeps its value";
    // No write may name nativeclass at all, not even one that would leave its flags unchanged.
    for (const std::wstring& line : Writes())
        EXPECT_EQ(std::wstring::npos, line.find(L"\"nativeclass\"")) << drv::Narrow(line);
}

TEST_F(EditPropertiesTest, CancelWritesNothing)
{
    script_->ClearCallLog();
    INT_PTR result = Open([&](drv::Ui& ui, HWND dialog) {
        EditGridCell(ui, dialog, IDC_EDIT_PROPERTIES_GRID, 3, 1, L"0");
        ui.Click(dialog, IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_TRUE(Writes().empty());
    // Still the flags text had before the dialog.
    EXPECT_EQ(0x50, Flags(L"text"));
}

TEST_F(EditPropertiesTest, WithoutTheGridOkIsNotOffered)
{
    // Only the first grid creation fails, the one the dialog makes.
    ASSERT_EQ(S_OK, controls_->InjectFailure(CComBSTR(L"Grid.Create"), E_FAIL, 1));
    bool okEnabled = true;
    INT_PTR result = Open([&](drv::Ui& ui, HWND dialog) {
        okEnabled = ui.Enabled(dialog, IDOK);
        ui.Click(dialog, IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_FALSE(okEnabled);
}

TEST_F(EditPropertiesTest, OwnerIsDisabledWhileItRuns)
{
    flowtest::AppWindow owner(L"Owner", RECT{10, 10, 300, 200});
    bool ownerEnabled = true;
    Open(
        [&](drv::Ui& ui, HWND dialog) {
            // Read while the modal dialog runs; the check after Open shows the owner is enabled
            // again once it has closed.
            ownerEnabled = ::IsWindowEnabled(owner.hwnd()) != FALSE;
            ui.Click(dialog, IDCANCEL);
        },
        owner.hwnd());
    EXPECT_FALSE(ownerEnabled);
    EXPECT_TRUE(::IsWindowEnabled(owner.hwnd()));
}

} // namespace
