#pragma once
// How the stand-ins write down an array the product hands them, so that a test can tell its shape from the
// call log: the element type, each dimension's lower bound and element count (dimension 1, the leftmost,
// first), the interface the array records for its elements when it records one, and for VARIANT arrays the
// types of the first row's cells (column order). "array vt19 0:2", "array vt13 0:3 iid
// {D431B706-363A-4DF4-A3B9-A119AE96F1B0}", "array vt12 0:5 0:3 row0 vt8 vt0 vt0 vt0 vt0"; "null" for none.
#include <windows.h>
#include <oleauto.h>

#include <string>

namespace standin {

inline std::wstring DescribeArray(SAFEARRAY* array)
{
    if (!array) return L"null";
    std::wstring shown = L"array";
    VARTYPE type = VT_EMPTY;
    if (SUCCEEDED(::SafeArrayGetVartype(array, &type)))
        shown += L" vt" + std::to_wstring(type);
    else
        shown += L" vt?";
    const UINT dims = ::SafeArrayGetDim(array);
    for (UINT d = 1; d <= dims; ++d) {
        LONG lower = 0, upper = -1;
        ::SafeArrayGetLBound(array, d, &lower);
        ::SafeArrayGetUBound(array, d, &upper);
        shown += L" " + std::to_wstring(lower) + L":" + std::to_wstring(upper - lower + 1);
    }
    if (array->fFeatures & FADF_HAVEIID) {
        GUID iid{};
        wchar_t text[40] = {};
        if (SUCCEEDED(::SafeArrayGetIID(array, &iid)) && ::StringFromGUID2(iid, text, 40)) shown += L" iid " + std::wstring(text);
    }
    if (type == VT_VARIANT && (dims == 1 || dims == 2)) {
        LONG columnLower = 0, columnUpper = -1, rowLower = 0, rowUpper = -1;
        ::SafeArrayGetLBound(array, 1, &columnLower);
        ::SafeArrayGetUBound(array, 1, &columnUpper);
        ::SafeArrayGetLBound(array, dims, &rowLower);
        ::SafeArrayGetUBound(array, dims, &rowUpper);
        if (dims == 1) columnUpper = columnLower; // a vector: each element is a row of one cell
        if (rowUpper >= rowLower) {
            shown += L" row0";
            for (LONG column = columnLower; column <= columnUpper; ++column) {
                LONG index[2] = {dims == 1 ? rowLower : column, rowLower};
                VARIANT cell;
                ::VariantInit(&cell);
                if (SUCCEEDED(::SafeArrayGetElement(array, index, &cell)))
                    shown += L" vt" + std::to_wstring(cell.vt);
                else
                    shown += L" vt?";
                ::VariantClear(&cell);
            }
        }
    }
    return shown;
}

// A VARIANT that carries an array (a grid's tables): its type and the array; "empty" for VT_EMPTY.
inline std::wstring DescribeArrayVariant(const VARIANT& value)
{
    if (value.vt == VT_EMPTY) return L"empty";
    std::wstring shown = L"vt" + std::to_wstring(value.vt);
    if (value.vt & VT_ARRAY) shown += L" " + DescribeArray((value.vt & VT_BYREF) ? *value.pparray : value.parray);
    return shown;
}

} // namespace standin
