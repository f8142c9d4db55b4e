/*
 * Builds the property tables the object dialogs show and drives the grid control that shows them.
 * ReadDescription fills a table with the test object's description, and KeepRowsWith narrows it by
 * description flags. BuildGridRows turns each shown row into an (image cell, name, display text)
 * grid row, while MakeObjectGridColumns and SetColumn define the grid's columns. Load then hands
 * copies of both arrays to the grid. Every grid call goes through PropertyGridDispatch::Call, and
 * Check raises its failure. The rebuilding functions write into a fresh array and replace the
 * caller's array only once every row has been written.
 */
#include "shared/PropertyGrid.h"

#include "com/ComError.h"
#include "shared/BstrString.h"
#include "shared/HostServices.h"
#include "shared/TextList.h"
#include "ui/AxHost.h"

namespace proptable {
namespace {
// "Type", "Property" and "Value".
constexpr UINT kTypeHeader = 5;
constexpr UINT kPropertyHeader = 41;
constexpr UINT kValueHeader = 42;
} // namespace

bool ReadDescription(ITestObject* object, CPellSafeArray& table, bool everyName)
{
    if (!object) return false;
    SAFEARRAY* names = nullptr;
    // Asks for the names carrying either identifying flag bit, 0x400 or 0x10, which the header
    // writes as 0x410.
    HRESULT hr = object->GetDescriptionNames(&names, kOrdinaryIdentifying | kIdentifying);
    // The guard is built after the call so that it holds the returned pointer, and it destroys the
    // names array on every return below, failures included.
    struct NamesGuard {
        SAFEARRAY* array;
        ~NamesGuard()
        {
            if (array) ::SafeArrayDestroy(array);
        }
    } guard{names};
    // A failed call or a null array returns before Create, so the table keeps its previous
    // content.
    if (FAILED(hr) || !names) return false;
    // Only strings, or VARIANTs holding them, are names; a list of anything else is no description.
    TextListReader list(names);
    if (FAILED(list.Check())) return false;
    const long count = list.Count();
    // One row per name with all five columns; only the name column is written here.
    table.Create(count, kColumns);
    for (long row = 0; row < count; ++row) {
        CComBSTR name;
        if (FAILED(list.Get(row, name))) {
            // Without everyName the rows already named are kept and FillDescriptionTable still
            // runs; with it, one unreadable name fails the whole read.
            if (everyName) return false;
            break;
        }
        CComVariant cell;
        cell.vt = VT_BSTR;
        // Detach moves the string into the variant, so it is freed exactly once, when cell leaves
        // scope at the end of the iteration.
        cell.bstrVal = name.Detach();
        table.PutElement(&cell, row, kName);
    }
    // The object fills the remaining columns of the same array in place, and its result decides
    // the return value.
    return SUCCEEDED(object->FillDescriptionTable(table.m_psa));
}

bool KeepRowsWith(CPellSafeArray& table, long mask)
{
    // A table that holds no array counts as empty, which gives an empty kept array and then an
    // empty table.
    long rows = table.m_psa ? table.GetRowCount() : 0;
    CPellSafeArray kept(rows, kColumns);
    long written = 0;
    for (long row = 0; row < rows; ++row) {
        long flags = 0;
        // Every bit of mask must be set: with mask 0x50, flags 0x40 drop the row and flags 0x450
        // keep it. A row whose flags cannot be read as a long is dropped too.
        if (!CellLong(table, row, kDescriptionFlags, flags) || (flags & mask) != mask) continue;
        for (long column = 0; column < kColumns; ++column) {
            CComVariant cell;
            if (FAILED(table.GetElement(&cell, row, column))) return false;
            if (FAILED(kept.PutElement(&cell, written, column))) return false;
        }
        ++written;
    }
    // kept was sized for every row, so it is shrunk to the rows actually written. The table is
    // replaced only after this succeeds; any earlier false leaves it untouched.
    if (FAILED(kept.SetRowCount(written))) return false;
    table.Destroy();
    table.Attach(kept.Detach(), true);
    return true;
}

void SetColumn(CPellSafeArray& columns, long row, UINT headerId, long kind)
{
    CBstrString header;
    // A headerId of 0 gives an empty header, and so does a string that cannot be loaded, because a
    // null m_str becomes an empty text.
    if (headerId) header.LoadModuleString(headerId);
    CComVariant text(header.m_str ? header.m_str : L"");
    CComVariant type(kind);
    fw::CheckHr(columns.PutElement(&text, row, 0));
    fw::CheckHr(columns.PutElement(&type, row, 1));
}

HRESULT MakeImageCell(long valueFlags, VARIANT* cell)
{
    ::VariantInit(cell);
    return fw::ComGuard([&] {
        long image = 0;
        CComVariant value;
        // With no text pointer, only the image number for these value flags is wanted; the value
        // itself stays empty.
        FormatPropertyValue(value, nullptr, &image, valueFlags);
        CPellSafeArray parts(2, 1);
        CComVariant id(image), text(L"");
        fw::CheckHr(parts.PutElement(&id, 0, 0));
        fw::CheckHr(parts.PutElement(&text, 1, 0));
        cell->vt = VT_ARRAY | VT_VARIANT;
        // The array is handed to the cell, which owns it from here on.
        cell->parray = parts.Detach();
        return S_OK;
    });
}

HRESULT ArrayVariant(SAFEARRAY* array, VARIANT* out)
{
    ::VariantInit(out);
    // A null array gives S_OK with out left VT_EMPTY, which is how Clear-like loads pass an empty
    // list.
    if (!array) return S_OK;
    SAFEARRAY* copy = nullptr;
    HRESULT hr = ::SafeArrayCopy(array, &copy);
    if (FAILED(hr)) return hr;
    out->vt = VT_ARRAY | VT_VARIANT;
    out->parray = copy;
    return S_OK;
}

bool BuildGridRows(const CPellSafeArray& table, long anyOf, CPellSafeArray& rows)
{
    // When a table with rows is given, made gets room for every row and is shrunk to the rows
    // written at the end.
    long count = table.m_psa ? table.GetRowCount() : 0;
    CPellSafeArray made(count > 0 ? count : 0, 3);
    long written = 0;
    for (long row = 0; row < count; ++row) {
        long flags = 0, valueFlags = 0;
        if (!CellLong(table, row, kDescriptionFlags, flags) || !(flags & kShown)) continue;
        // For example, flags 0x50 pass when anyOf is 0x10 but are skipped when anyOf is 0x400.
        if (anyOf && !(flags & anyOf)) continue;
        CComVariant name, value;
        if (FAILED(table.GetElement(&name, row, kName)) || name.vt != VT_BSTR) continue;
        if (FAILED(table.GetElement(&value, row, kValue))) return false;
        // If the value flags cannot be read they stay 0, so the value is shown as a plain value.
        CellLong(table, row, kValueFlags, valueFlags);
        CComBSTR text;
        long image = 0;
        if (!FormatPropertyValue(value, &text, &image, valueFlags)) return false;
        CComVariant imageCell, textCell(text.m_str ? text.m_str : L"");
        if (FAILED(MakeImageCell(valueFlags, &imageCell))) return false;
        fw::CheckHr(made.PutElement(&imageCell, written, 0));
        fw::CheckHr(made.PutElement(&name, written, 1));
        fw::CheckHr(made.PutElement(&textCell, written, 2));
        ++written;
    }
    // Any CheckHr failure above raises before this point, so rows is replaced only once every kept
    // row has been written.
    fw::CheckHr(made.SetRowCount(written));
    rows.Destroy();
    rows.Attach(made.Detach(), true);
    return true;
}

void MakeObjectGridColumns(CPellSafeArray& columns)
{
    columns.Destroy();
    columns.Create(3, 2);
    SetColumn(columns, 0, kTypeHeader, kImageColumn);
    SetColumn(columns, 1, kPropertyHeader, kTextColumn);
    SetColumn(columns, 2, kValueHeader, kTextColumn);
}

bool CellLong(const CPellSafeArray& table, long row, long column, long& value)
{
    CComVariant cell, converted;
    if (FAILED(table.GetElement(&cell, row, column))) return false;
    if (cell.vt == VT_I4) {
        value = cell.lVal;
        return true;
    }
    // An empty cell is refused rather than converted, so a missing flag is not read as 0. Other
    // types are converted, for example the BSTR "64" becomes 64.
    if (cell.vt == VT_EMPTY || FAILED(converted.ChangeType(VT_I4, &cell))) return false;
    value = converted.lVal;
    return true;
}

} // namespace proptable

HRESULT PropertyGridDispatch::Call(DISPID dispid, VARIANT* arguments, UINT count)
{
    if (!m_grid) return E_POINTER;
    // Invoke takes the arguments last first.
    VARIANT reversed[3];
    // For example, arguments {a, b, c} become rgvarg {c, b, a}. Only shallow copies are made, so
    // the caller keeps ownership of every argument.
    for (UINT i = 0; i < count; ++i) reversed[i] = arguments[count - 1 - i];
    DISPPARAMS params{count ? reversed : nullptr, nullptr, count, 0};
    CComVariant result;
    EXCEPINFO exception{};
    UINT argError = 0;
    HRESULT hr = m_grid->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result, &exception,
                                &argError);
    if (hr == DISP_E_EXCEPTION) {
        // When the exception carries no scode, the error becomes E_FAIL so that it still counts as
        // a failure. The three strings Invoke allocated are freed here.
        HRESULT code = exception.scode ? exception.scode : E_FAIL;
        ::SysFreeString(exception.bstrSource);
        ::SysFreeString(exception.bstrDescription);
        ::SysFreeString(exception.bstrHelpFile);
        hr = code;
    }
    return hr;
}

void PropertyGridDispatch::Check(HRESULT hr)
{
    if (FAILED(hr)) fw::ThrowHr(hr);
}

void PropertyGridDispatch::Clear()
{
    VARIANT arguments[3];
    for (VARIANT& a : arguments) ::VariantInit(&a);
    arguments[0].vt = VT_I4;
    arguments[0].lVal = 0;
    // Uses the same method as Load, with a module of 0 and both arrays VT_EMPTY.
    Check(Call(2, arguments, 3));
}

void PropertyGridDispatch::Load(HINSTANCE module, SAFEARRAY* columns, SAFEARRAY* rows)
{
    CComVariant handle;
    LONG_PTR full = reinterpret_cast<LONG_PTR>(module);
    // The handle goes in as VT_I4 when it survives a round trip through LONG; 0x10000000 does,
    // whereas 0x7FF600000000 needs VT_I8.
    if (full == static_cast<LONG_PTR>(static_cast<LONG>(full))) {
        handle = CComVariant(static_cast<long>(full));
    } else {
        handle.vt = VT_I8;
        handle.llVal = full;
    }
    CComVariant columnArray, rowArray;
    Check(proptable::ArrayVariant(columns, &columnArray));
    Check(proptable::ArrayVariant(rows, &rowArray));
    // These are shallow copies; the CComVariants above still own the array copies and free them
    // when Load returns.
    VARIANT arguments[3] = {handle, columnArray, rowArray};
    Check(Call(2, arguments, 3));
}

CComBSTR PropertyGridDispatch::GetCellText(short row, short column)
{
    CComBSTR text;
    VARIANT arguments[3];
    for (VARIANT& a : arguments) ::VariantInit(&a);
    arguments[0].vt = VT_I2;
    arguments[0].iVal = row;
    arguments[1].vt = VT_I2;
    arguments[1].iVal = column;
    arguments[2].vt = VT_BYREF | VT_BSTR;
    // The grid writes the cell's text through this pointer straight into text.
    arguments[2].pbstrVal = &text;
    Check(Call(3, arguments, 3));
    return text;
}

short PropertyGridDispatch::GetRowCount()
{
    short count = 0;
    VARIANT argument;
    ::VariantInit(&argument);
    argument.vt = VT_BYREF | VT_I2;
    argument.piVal = &count;
    Check(Call(4, &argument, 1));
    return count;
}

void PropertyGridDispatch::GetCurrentCell(short& row, short& column)
{
    row = column = 0;
    VARIANT arguments[2];
    for (VARIANT& a : arguments) ::VariantInit(&a);
    arguments[0].vt = VT_BYREF | VT_I2;
    arguments[0].piVal = &row;
    arguments[1].vt = VT_BYREF | VT_I2;
    arguments[1].piVal = &column;
    Check(Call(8, arguments, 2));
}

HRESULT PropertyGridDispatch::SetCellText(short row, short column, const wchar_t* text)
{
    CComBSTR value(text ? text : L"");
    VARIANT arguments[3];
    for (VARIANT& a : arguments) ::VariantInit(&a);
    arguments[0].vt = VT_I2;
    arguments[0].iVal = row;
    arguments[1].vt = VT_I2;
    arguments[1].iVal = column;
    arguments[2].vt = VT_BSTR;
    arguments[2].bstrVal = value;
    // Call would only return E_POINTER here, and the result of this method is not checked, so a
    // missing grid is raised explicitly.
    if (!m_grid) fw::ThrowHr(E_POINTER);
    return Call(10, arguments, 3);
}

void AttachDialogGrid(HWND dialog, int controlId, PropertyGridDispatch& grid, bool askDispatch)
{
    // Released first, so every early return below leaves the wrapper empty.
    grid.Release();
    HWND host = dialog ? ::GetDlgItem(dialog, controlId) : nullptr;
    if (!host) return;
    CComPtr<IDispatch> dispatch;
    HRESULT hr = fw::AxQueryControl(host, askDispatch ? IID_IDispatch : DIID_IPropertyGrid,
                                    reinterpret_cast<void**>(&dispatch));
    if (hr == E_NOINTERFACE || (SUCCEEDED(hr) && !dispatch)) return;
    if (FAILED(hr)) {
        // A host window whose control could not be made has no control object: that is a missing grid too.
        CComPtr<IUnknown> control;
        if (FAILED(fw::AxGetControl(host, &control)) || !control) return;
        // The control exists but refused the query, so the failure is real and is raised.
        fw::ThrowHr(hr);
    }
    grid.Attach(dispatch);
}
