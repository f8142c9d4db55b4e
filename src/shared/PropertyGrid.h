#pragma once
// The host's property grid control as the object-state dialogs drive it, and the PropertyTable they show in
// it. The grid is reached late-bound; every call goes through PropertyGridDispatch, which raises the call's
// failure as a CComError (E_POINTER when there is no grid), so the handler that made the call ends there.
//
// PropertyTable: a CPellSafeArray of one row per property and five columns: name (VT_BSTR, the key), value,
// description flags (VT_I4), a value the test object supplies, value flags (VT_I4, bit 0: regular
// expression). Grid column definitions: one row per grid column, (header VT_BSTR, kind VT_I4: 0 text,
// 1 image, 2 check box). An image cell is an array of two rows (bitmap id VT_I4, empty VT_BSTR).
#include <windows.h>
#include <oleauto.h>

#include "HostContracts.h"
#include "ObjectHostContracts.h"
#include "com/ComBSTR.h"
#include "com/ComPtr.h"
#include "com/ComVariant.h"
#include "shared/PellSafeArray.h"

namespace proptable {

constexpr long kName = 0;
constexpr long kValue = 1;
constexpr long kDescriptionFlags = 2;
constexpr long kSupplied = 3;
constexpr long kValueFlags = 4;
constexpr long kColumns = 5;

// Description flags.
constexpr long kShown = 0x40;
constexpr long kIdentifying = 0x10;
constexpr long kSupplementary = 0x200;
constexpr long kOrdinaryIdentifying = 0x400;

// Column kinds.
constexpr long kTextColumn = 0;
constexpr long kImageColumn = 1;
constexpr long kCheckColumn = 2;

// Replaces table by the object's description: the names GetDescriptionNames(0x410) gives, filled by
// FillDescriptionTable. False (table keeps what it had got so far) on any failure, a list that holds no
// names included. A name that cannot be read ends the names there, or with everyName fails the read.
bool ReadDescription(ITestObject* object, CPellSafeArray& table, bool everyName = false);
// Keeps only the rows whose description flags have all of mask; false when the table cannot be rebuilt.
bool KeepRowsWith(CPellSafeArray& table, long mask);
// Adds one column definition row (header from the string resource, kind).
void SetColumn(CPellSafeArray& columns, long row, UINT headerId, long kind);
// The image cell of a value with these value flags (bitmap 160 or 161), as VT_ARRAY | VT_VARIANT.
HRESULT MakeImageCell(long valueFlags, VARIANT* cell);
// A copy of the array as a VT_ARRAY | VT_VARIANT VARIANT (the variant owns the copy).
HRESULT ArrayVariant(SAFEARRAY* array, VARIANT* out);
// The grid rows of a PropertyTable: one per row whose description flags have 0x40 (and, when anyOf is not
// 0, at least one of anyOf) and whose name is a VT_BSTR: (image cell, name, the value's display text).
// False when a value cannot be shown; rows then keeps nothing.
bool BuildGridRows(const CPellSafeArray& table, long anyOf, CPellSafeArray& rows);
// The three columns of the object grids: ("Type", image), ("Property", text), ("Value", text).
void MakeObjectGridColumns(CPellSafeArray& columns);
// A cell read as a long (VT_I4 or convertible); false when it cannot be.
bool CellLong(const CPellSafeArray& table, long row, long column, long& value);

} // namespace proptable

class PropertyGridDispatch {
public:
    PropertyGridDispatch() = default;
    void Attach(IDispatch* grid) { m_grid = grid; }
    void Release() { m_grid.Release(); }
    bool IsValid() const { return m_grid != nullptr; }
    IDispatch* Get() const { return m_grid; }

    // Load(0, empty, empty): the grid is emptied.
    void Clear();
    // Load(the resource module, a copy of the columns, a copy of the rows). The module goes in full width
    // (VT_I8) when its handle does not fit in 32 bits.
    void Load(HINSTANCE module, SAFEARRAY* columns, SAFEARRAY* rows);
    CComBSTR GetCellText(short row, short column);
    short GetRowCount();
    void GetCurrentCell(short& row, short& column);
    // The grid's answer is not examined; only a call that cannot be made raises.
    HRESULT SetCellText(short row, short column, const wchar_t* text);

private:
    // Arguments first to last; out arguments as VT_BYREF.
    HRESULT Call(DISPID dispid, VARIANT* arguments, UINT count);
    void Check(HRESULT hr);
    CComPtr<IDispatch> m_grid;
};

// The grid of a dialog control: the control's IDispatch when it answers DIID_IPropertyGrid (or IDispatch
// when askDispatch). E_NOINTERFACE and a missing control give an empty wrapper; any other failure raises.
void AttachDialogGrid(HWND dialog, int controlId, PropertyGridDispatch& grid, bool askDispatch);
