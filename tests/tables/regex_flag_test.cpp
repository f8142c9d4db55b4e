// The regular-expression flag (bit 0 of a property's value flags) as it is written into the test object
// with the value: by the object properties page when a value is committed (bit 0 follows the check box, the
// other bits stay), and by the Edit Properties dialog when it adds a property to the description (the
// value flags as the object reported them).
#include "tables_support.h"

#include "shared/PropertyGrid.h"
#include "ui/Wnd.h"
#include "wizard/AddPropertiesDlg.h"

namespace {

using namespace tables;
using flowtest::WaitSheet;

class RegexFlag : public TablesTest {};

// The grid row (counted from 1) of a property name, 0 for none; the name is the second cell of the page's
// grid and the third of the dialog's.
int GridRowOf(drv::Ui& ui, HWND dialog, int id, size_t nameCell, const std::wstring& name)
{
    std::vector<std::vector<std::wstring>> rows = ostest::GridRows(ui, dialog, id);
    for (size_t r = 0; r < rows.size(); ++r)
        if (rows[r].size() > nameCell && rows[r][nameCell] == name) return static_cast<int>(r + 1);
    return 0;
}

std::wstring Hex(long value)
{
    wchar_t text[16];
    _snwprintf(text, 16, L"0x%08lX", static_cast<unsigned long>(value));
    text[15] = 0;
    return text;
}

} // namespace

TEST_F(RegexFlag, WrittenWithTheValueByThePropertiesPageAndTheEditPropertiesDialog)
{
    struct Commit {
        const wchar_t* name;
        long flags;          // the value flags the object holds
        bool regex;          // the check box when the value is committed
        const wchar_t* typed; // null: only the check box changed
        long written;        // the value flags written with the value
    };
    const Commit kCommits[] = {
        {L"p0", 0x0, true, nullptr, 0x1},      {L"p1", 0x1, false, nullptr, 0x0},
        {L"p2", 0x6, true, nullptr, 0x7},      {L"p3", 0x7, false, nullptr, 0x6},
        {L"p4", 0x6, false, L"typed", 0x6},    {L"p5", 0x7, true, L"typed.*", 0x7},
        {L"p6", 0x1, true, L"kept", 0x1},      {L"p7", 0x0, false, L"plain", 0x0},
    };
    struct Added {
        const wchar_t* name;
        long flags; // the value flags the object reports, written as they are
    };
    const Added kAdded[] = {{L"q0", 0x0}, {L"q1", 0x1}, {L"q2", 0x6}, {L"q3", 0x7}};

    MakeApplication();
    for (const Commit& c : kCommits)
        ASSERT_EQ(S_OK, button_->SetProperty(CComBSTR(c.name), CComVariant((std::wstring(L"value of ") + c.name).c_str()),
                                             0x50, c.flags));
    for (const Added& a : kAdded)
        ASSERT_EQ(S_OK, button_->SetProperty(CComBSTR(a.name), CComVariant((std::wstring(L"value of ") + a.name).c_str()), 0,
                                             a.flags));
    ASSERT_NO_FATAL_FAILURE(PickButton(3, 4));
    ASSERT_EQ(S_OK, script_->ClearCallLog());

    // The properties page: each value committed by choosing another row (the writes taken before Cancel
    // puts the object back).
    std::vector<std::wstring> pageWrites;
    HRESULT hr = Run(NewWizard(), [&](drv::Ui& ui) {
        HWND sheet = WaitSheet(ui);
        HWND page = ostest::GoToPropsPage(ui, sheet);
        for (const Commit& c : kCommits) {
            const int row = GridRowOf(ui, page, IDC_WIZ_OBJECT_GRID, 1, c.name);
            if (!row) throw drv::DriverError("the grid does not list " + drv::Narrow(c.name));
            ostest::ClickGridRow(ui, page, IDC_WIZ_OBJECT_GRID, row);
            if (c.typed) ostest::TypeValue(ui, page, c.typed);
            if (ui.Checked(page, IDC_WIZ_OBJECT_REGEX) != c.regex) ui.Click(page, IDC_WIZ_OBJECT_REGEX);
            ostest::ClickGridRow(ui, page, IDC_WIZ_OBJECT_GRID, row == 1 ? 2 : 1);
        }
        pageWrites = Calls(L"TestObject.SetDescriptionProperty");
        ui.PressWizardButton(sheet, IDCANCEL);
    });
    EXPECT_EQ(S_FALSE, hr);

    // The Edit Properties dialog over the button's description: each other property checked, then OK.
    ASSERT_EQ(S_OK, script_->ClearCallLog());
    CComQIPtr<ITestObject> object(button_.p);
    CPellSafeArray table;
    ASSERT_TRUE(object && proptable::ReadDescription(object, table) && proptable::KeepRowsWith(table, proptable::kShown));
    CComQIPtr<IDispatch> dispatch(button_.p);
    AddPropertiesDlg dialog(table.m_psa, dispatch, rack_, nullptr);
    INT_PTR result = drv::Drive([&] { return dialog.DoModal(); }, [&](drv::Ui& ui) {
        HWND window = ui.WaitDialog(IDD_WIZ_EDIT_PROPERTIES);
        for (const Added& a : kAdded) {
            const int row = GridRowOf(ui, window, IDC_EDIT_PROPERTIES_GRID, 2, a.name);
            if (!row) throw drv::DriverError("the dialog does not offer " + drv::Narrow(a.name));
            ostest::EditGridCell(ui, window, IDC_EDIT_PROPERTIES_GRID, row, 1, L"1");
        }
        ui.Click(window, IDOK);
    });
    EXPECT_EQ(IDOK, result);
    std::vector<std::wstring> dialogWrites = Calls(L"TestObject.SetDescriptionProperty");

    for (const Commit& c : kCommits) {
        SCOPED_TRACE(drv::Narrow(c.name));
        const std::wstring value = c.typed ? c.typed : std::wstring(L"value of ") + c.name;
        const std::wstring expected = L"TestObject.SetDescriptionProperty(\"" + std::wstring(c.name) + L"\", null, null, " +
                                      Hex(c.written) + L", vt8:\"" + value + L"\")";
        size_t found = 0;
        for (const std::wstring& line : pageWrites) found += line == expected ? 1 : 0;
        EXPECT_EQ(1u, found) << "expected " << drv::Narrow(expected) << "\nwritten:\n"
                             << drv::Narrow(ostest::Join(pageWrites, L"\n"));
    }
    EXPECT_EQ(std::size(kCommits), pageWrites.size());
    for (const Added& a : kAdded) {
        SCOPED_TRACE(drv::Narrow(a.name));
        const std::wstring expected = L"TestObject.SetDescriptionProperty(\"" + std::wstring(a.name) +
                                      L"\", 0x00000650, vt0:, " + Hex(a.flags) + L", vt8:\"value of " + a.name + L"\")";
        size_t found = 0;
        for (const std::wstring& line : dialogWrites) found += line == expected ? 1 : 0;
        EXPECT_EQ(1u, found) << "expected " << drv::Narrow(expected) << "\nwritten:\n"
                             << drv::Narrow(ostest::Join(dialogWrites, L"\n"));
    }
    EXPECT_EQ(std::size(kAdded), dialogWrites.size());
}
