/*
 * Shows every property of a test object in a grid, with one check box per row, and on OK writes
 * the boxes back into the object. OnInitDialog asks BuildColumns for the grid's columns and
 * BuildRows for its rows. BuildRows copies the page's table into m_workingTable and has
 * MergeAllProperties append each listed property the table lacks. OnOK hands each grid row to
 * WriteRow. WriteRow tells described properties from new ones by m_pageTable and reads a new one's
 * value and flags from m_workingTable, so it relies on BuildRows having run.
 */
#include "wizard/AddPropertiesDlg.h"

#include <vector>

#include "com/ComBSTR.h"
#include "com/ComError.h"
#include "com/ComVariant.h"
#include "core/ModuleState.h"
#include "shared/HostServices.h"
#include "shared/TextList.h"
#include "subsystems/wizard_object_ids.h"

namespace {

// Values a description cannot hold: objects and errors are never offered.
bool OfferedValue(const VARIANT& value)
{
    // VT_BYREF is masked off, so a reference to an error, object or dispatch pointer is refused as
    // well.
    VARTYPE type = value.vt & ~VT_BYREF;
    return type != VT_ERROR && type != VT_UNKNOWN && type != VT_DISPATCH;
}

} // namespace

AddPropertiesDlg::AddPropertiesDlg(SAFEARRAY* pageTable, IDispatch* testObject, IObjectRack* rack, CWnd* parent)
    : CDialog(IDD_WIZ_EDIT_PROPERTIES, parent)
{
    // With any argument null, every member stays empty, BuildRows fails on the missing page table,
    // and the grid gets no rows.
    if (!pageTable || !testObject || !rack) return;
    m_pageTable.Attach(pageTable, false);
    m_testObject = testObject;
    m_rack = rack;
}

AddPropertiesDlg::~AddPropertiesDlg()
{
    m_grid.Release();
    m_rack.Release();
    m_testObject.Release();
}

bool AddPropertiesDlg::BuildColumns(CPellSafeArray& columns)
{
    return SUCCEEDED(fw::ComGuard([&] {
        columns.Destroy();
        // Entries 0 to 3 follow the cells BuildRows writes in each row: check, image, name and
        // value text.
        columns.Create(4, 2);
        proptable::SetColumn(columns, 0, 0, proptable::kCheckColumn);
        proptable::SetColumn(columns, 1, 5, proptable::kImageColumn);
        proptable::SetColumn(columns, 2, 41, proptable::kTextColumn);
        proptable::SetColumn(columns, 3, 42, proptable::kTextColumn);
        return S_OK;
    }));
}

bool AddPropertiesDlg::MergeAllProperties(CPellSafeArray& table)
{
    if (!table.m_psa || !m_rack || !m_testObject) return false;
    CComQIPtr<ITestObjectProperties> properties(m_testObject.p);
    if (!properties) return false;
    SAFEARRAY* names = nullptr;
    HRESULT hr = properties->GetAllPropertyNames(&names, 1);
    // Destroys the names array on every return below, the failing ones included, once
    // GetAllPropertyNames has handed it over.
    struct Guard {
        SAFEARRAY* array;
        ~Guard()
        {
            if (array) ::SafeArrayDestroy(array);
        }
    } guard{names};
    if (FAILED(hr) || !names) return false;
    // Only strings, or VARIANTs holding them, are names.
    TextListReader list(names);
    if (FAILED(list.Check())) return false;
    const long count = list.Count();
    // One row per listed name, with only the name column filled here; FillPropertyTable is then
    // given these rows for their other columns.
    CPellSafeArray all(count, proptable::kColumns);
    for (long row = 0; row < count; ++row) {
        CComBSTR name;
        if (FAILED(list.Get(row, name)) || !name.m_str) return false;
        CComVariant cell(name.m_str);
        if (FAILED(all.PutElement(&cell, row, proptable::kName))) return false;
    }
    CComQIPtr<ITestObject> object(m_testObject.p);
    if (!object) return false;
    object->FillPropertyTable(all.m_psa);
    // The description first, then each other property once, in the object's order; the merged table is made
    // at its final size.
    long described = table.GetRowCount();
    std::vector<long> missing;
    for (long row = 0; row < count; ++row) {
        CComVariant name;
        if (FAILED(all.GetElement(&name, row, proptable::kName))) return false;
        // A name is known when the description has it or an earlier missing row carries the same
        // value, so a repeated name is added once. With description A, B and listed names B, C, C,
        // D, the missing rows are 1 and 3, and the merged table holds A, B, C, D.
        bool known = table.FindRow(name, proptable::kName) >= 0;
        for (long earlier : missing) {
            CComVariant other;
            known = known || (SUCCEEDED(all.GetElement(&other, earlier, proptable::kName)) &&
                              CPellSafeArray::AreVariantsEqual(name, other));
        }
        if (!known) missing.push_back(row);
    }
    CPellSafeArray merged(described + static_cast<long>(missing.size()), proptable::kColumns);
    for (long row = 0; row < described + static_cast<long>(missing.size()); ++row) {
        const CPellSafeArray& from = row < described ? table : all;
        long source = row < described ? row : missing[row - described];
        for (long column = 0; column < proptable::kColumns; ++column) {
            CComVariant cell;
            if (FAILED(from.GetElement(&cell, source, column)) || FAILED(merged.PutElement(&cell, row, column)))
                return false;
        }
    }
    // The caller's table is replaced only after every cell was copied; any earlier false return
    // leaves it unchanged.
    table.Destroy();
    table.Attach(merged.Detach(), true);
    return true;
}

bool AddPropertiesDlg::BuildRows(CPellSafeArray& rows)
{
    if (!m_pageTable.m_psa) return false;
    m_workingTable.Destroy();
    // Working on a copy keeps the merge from changing the page's own table.
    m_workingTable.CopyFrom(m_pageTable.m_psa);
    if (!MergeAllProperties(m_workingTable)) return false;
    long count = m_workingTable.GetRowCount();
    if (count < 1) return false;
    // The array is sized for every row and cut to the rows written at the end, so skipped rows
    // leave no gaps.
    CPellSafeArray made(count, 4);
    long written = 0;
    for (long row = 0; row < count; ++row) {
        long flags = 0, valueFlags = 0;
        // A row is skipped when its description flags, name or value cannot be read, or when
        // OfferedValue refuses its value. A name that is not a string fails the whole build.
        if (!proptable::CellLong(m_workingTable, row, proptable::kDescriptionFlags, flags)) continue;
        CComVariant name, value;
        if (FAILED(m_workingTable.GetElement(&name, row, proptable::kName)) ||
            FAILED(m_workingTable.GetElement(&value, row, proptable::kValue)))
            continue;
        proptable::CellLong(m_workingTable, row, proptable::kValueFlags, valueFlags);
        if (!OfferedValue(value)) continue;
        if (name.vt != VT_BSTR) return false;
        // With kShown and kOrdinaryIdentifying the box starts at 1; with kShown alone it starts at
        // 0.
        bool described = (flags & proptable::kShown) && (flags & (proptable::kIdentifying | proptable::kOrdinaryIdentifying));
        CComVariant check(static_cast<long>(described ? 1 : 0));
        CComVariant image;
        if (FAILED(proptable::MakeImageCell(valueFlags, &image))) return false;
        CComBSTR text;
        FormatPropertyValue(value, &text, nullptr, valueFlags);
        CComVariant textCell(text.m_str ? text.m_str : L"");
        fw::CheckHr(made.PutElement(&check, written, 0));
        fw::CheckHr(made.PutElement(&image, written, 1));
        fw::CheckHr(made.PutElement(&name, written, 2));
        fw::CheckHr(made.PutElement(&textCell, written, 3));
        ++written;
    }
    fw::CheckHr(made.SetRowCount(written));
    rows.Destroy();
    rows.Attach(made.Detach(), true);
    return true;
}

BOOL AddPropertiesDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    fw::ComGuard([&] {
        AttachDialogGrid(m_hWnd, IDC_EDIT_PROPERTIES_GRID, m_grid, false);
        return S_OK;
    });
    // Without the grid there is nothing to confirm: OK is no dead button, it is not offered.
    if (!m_grid.IsValid()) {
        if (CWnd* ok = GetDlgItem(IDOK)) ok->EnableWindow(FALSE);
        return TRUE;
    }
    fw::ComGuard([&] {
        CPellSafeArray columns, rows;
        // Rows reach the grid only when both arrays were built; otherwise the grid stays empty.
        if (BuildColumns(columns) && BuildRows(rows)) m_grid.Load(AfxGetResourceHandle(), columns.m_psa, rows.m_psa);
        return S_OK;
    });
    return TRUE;
}

void AddPropertiesDlg::WriteRow(short row, ITestObject* object)
{
    // The grid is read at 1 for the check box and 3 for the name, the cells BuildRows filled at 0
    // and 2. A check text of "0" means cleared; any other text means checked.
    CComBSTR check = m_grid.GetCellText(row, 1);
    CComBSTR name = m_grid.GetCellText(row, 3);
    if (!check.m_str || !name.m_str) return;
    CComVariant key(name.m_str);
    // Described means present in the page's table, not the merged one, so only a checked property
    // outside the description is added.
    bool described = m_pageTable.m_psa && m_pageTable.FindRow(key, proptable::kName) >= 0;
    bool checked = wcscmp(check.m_str, L"0") != 0;
    long flags = 0;
    // A cleared described property loses both identifying flags, a checked described one gains
    // kIdentifying, a checked new one is added below, and a cleared new one is left alone.
    if (!checked && described) {
        if (FAILED(object->GetPropertyFlags(name, &flags))) return;
        object->SetPropertyFlags(name, flags & ~(proptable::kIdentifying | proptable::kOrdinaryIdentifying));
    } else if (checked && described) {
        if (FAILED(object->GetPropertyFlags(name, &flags))) return;
        object->SetPropertyFlags(name, flags | proptable::kIdentifying);
    } else if (checked) {
        long tableRow = m_workingTable.m_psa ? m_workingTable.FindRow(key, proptable::kName) : -1;
        if (tableRow < 0) return;
        CComVariant value, supplied;
        long descriptionFlags = 0, valueFlags = 0;
        if (FAILED(m_workingTable.GetElement(&value, tableRow, proptable::kValue)) ||
            !proptable::CellLong(m_workingTable, tableRow, proptable::kDescriptionFlags, descriptionFlags) ||
            FAILED(m_workingTable.GetElement(&supplied, tableRow, proptable::kSupplied)) ||
            !proptable::CellLong(m_workingTable, tableRow, proptable::kValueFlags, valueFlags))
            return;
        // Only a value a description can hold is handed on.
        if (!OfferedValue(value)) return;
        // A newly added property is marked shown, supplementary and identifying both ways, on top
        // of the flags its merged row carried.
        descriptionFlags |= proptable::kOrdinaryIdentifying | proptable::kSupplementary | proptable::kShown |
                            proptable::kIdentifying;
        object->SetDescriptionProperty(name, &descriptionFlags, &supplied, &valueFlags, value);
    }
}

void AddPropertiesDlg::OnOK()
{
    // Without a grid OK is not offered; the Enter key then closes the dialog as Cancel would.
    if (!m_grid.IsValid()) {
        EndDialog(IDCANCEL);
        return;
    }
    HRESULT hr = fw::ComGuard([&]() -> HRESULT {
        short count = m_grid.GetRowCount();
        if (count < 1) return S_OK;
        // Grid rows are counted from 1, unlike the table rows.
        for (short row = 1; row <= count; ++row) {
            CComQIPtr<ITestObject> object(m_testObject.p);
            if (!object) return E_NOINTERFACE;
            // A failing object call skips the rest of its row; a failing grid call ends the handler.
            WriteRow(row, object);
        }
        return S_OK;
    });
    // The dialog closes only when the guarded loop succeeded; on a failure it stays open, keeping
    // whatever earlier rows already wrote.
    if (SUCCEEDED(hr)) EndDialog(IDOK);
}
