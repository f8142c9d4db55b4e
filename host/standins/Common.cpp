#include "Common.h"

namespace standin {

SAFEARRAY* MakeTextVector(const std::vector<std::wstring>& texts)
{
    SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(texts.size()));
    if (!array) fw::ThrowHr(E_OUTOFMEMORY);
    for (LONG i = 0; i < static_cast<LONG>(texts.size()); ++i) {
        CComBSTR text(texts[i].c_str());
        // SafeArrayPutElement copies the BSTR into the array, so the CComBSTR frees only its own
        // copy at the end of each pass.
        HRESULT hr = SafeArrayPutElement(array, &i, text.m_str);
        if (FAILED(hr)) {
            SafeArrayDestroy(array);
            fw::ThrowHr(hr);
        }
    }
    return array;
}

SAFEARRAY* MakeHostTextVector(const std::vector<std::wstring>& texts)
{
    // The element type is asked for on every call, so a script can change it between calls; any
    // type but the three known ones gives E_INVALIDARG.
    const long type = AnswerLong(L"Host.TextArrayType", VT_BSTR);
    if (type == VT_BSTR) return MakeTextVector(texts);
    if (type != VT_VARIANT && type != VT_I4) fw::ThrowHr(E_INVALIDARG);
    SAFEARRAY* array = SafeArrayCreateVector(static_cast<VARTYPE>(type), 0, static_cast<ULONG>(texts.size()));
    if (!array) fw::ThrowHr(E_OUTOFMEMORY);
    for (LONG i = 0; i < static_cast<LONG>(texts.size()); ++i) {
        CComVariant text(texts[i].c_str());
        LONG position = i;
        // For VT_I4 each element is the text's position, so three texts become 0, 1, 2.
        HRESULT hr = type == VT_VARIANT ? SafeArrayPutElement(array, &i, &text) : SafeArrayPutElement(array, &i, &position);
        if (FAILED(hr)) {
            SafeArrayDestroy(array);
            fw::ThrowHr(hr);
        }
    }
    return array;
}

SAFEARRAY* MakeTable(long rows, long columns)
{
    // Both dimensions start at 0, with the column count given first, the same column-then-row
    // order PutCell and GetCell use for their indexes.
    SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(columns), 0}, {static_cast<ULONG>(rows), 0}};
    SAFEARRAY* table = SafeArrayCreate(VT_VARIANT, 2, bounds);
    if (!table) fw::ThrowHr(E_OUTOFMEMORY);
    return table;
}

HRESULT PutCell(SAFEARRAY* table, long row, long column, const VARIANT& value)
{
    LONG index[2] = {column, row};
    return SafeArrayPutElement(table, index, const_cast<VARIANT*>(&value));
}

HRESULT GetCell(SAFEARRAY* table, long row, long column, VARIANT* value)
{
    VariantInit(value);
    LONG index[2] = {column, row};
    return SafeArrayGetElement(table, index, value);
}

HRESULT TableShape(SAFEARRAY* table, long* rows, long* columns)
{
    *rows = *columns = 0;
    VARTYPE type = VT_EMPTY;
    if (!table || SafeArrayGetDim(table) != 2 || FAILED(SafeArrayGetVartype(table, &type)) || type != VT_VARIANT)
        return E_INVALIDARG;
    LONG low = 0, high = -1;
    SafeArrayGetLBound(table, 1, &low);
    SafeArrayGetUBound(table, 1, &high);
    // A lower bound other than 0 is refused, so each count is simply the upper bound plus one:
    // bounds 0 to 4 give 5 columns.
    if (low != 0) return E_INVALIDARG;
    *columns = high + 1;
    SafeArrayGetLBound(table, 2, &low);
    SafeArrayGetUBound(table, 2, &high);
    if (low != 0) return E_INVALIDARG;
    *rows = high + 1;
    return S_OK;
}

HRESULT ReadTextVector(SAFEARRAY* array, std::vector<std::wstring>& texts)
{
    texts.clear();
    VARTYPE type = VT_EMPTY;
    if (!array || SafeArrayGetDim(array) != 1 || FAILED(SafeArrayGetVartype(array, &type)) || type != VT_BSTR)
        return E_INVALIDARG;
    LONG low = 0, high = -1;
    SafeArrayGetLBound(array, 1, &low);
    SafeArrayGetUBound(array, 1, &high);
    for (LONG i = low; i <= high; ++i) {
        CComBSTR text;
        HRESULT hr = SafeArrayGetElement(array, &i, &text);
        if (FAILED(hr)) return hr;
        // The length is taken from the BSTR itself, so embedded null characters are kept.
        texts.emplace_back(text.m_str ? text.m_str : L"", text.Length());
    }
    return S_OK;
}

} // namespace standin
