/*
 * Reads texts from a one-dimensional SAFEARRAY without taking ownership of it. The constructor
 * checks the shape and element kind once and stores the verdict in m_check, so that every Get on a
 * refused list returns that verdict.
 */
#include "shared/TextList.h"

#include "shared/PellSafeArray.h"

TextListReader::TextListReader(SAFEARRAY* array) noexcept : m_array(array)
{
    if (!array)
        return;
    m_check = E_INVALIDARG;
    // A count beyond what an index can reach (0xFFFFFFFF among them) is no list.
    if (::SafeArrayGetDim(array) != 1 || array->rgsabound[0].cElements > 0x7FFFFFFFu) return;
    m_lower = array->rgsabound[0].lLbound;
    const ULONG elements = array->rgsabound[0].cElements;
    // The last index must also fit a LONG: a lower bound of 0x7FFFFFF0 with 0x20 elements is
    // refused.
    if (elements && static_cast<LONGLONG>(m_lower) + elements - 1 > 0x7FFFFFFF) return;
    const USHORT kind = array->fFeatures & (FADF_BSTR | FADF_UNKNOWN | FADF_DISPATCH | FADF_VARIANT | FADF_RECORD);
    if (kind != FADF_BSTR && kind != FADF_VARIANT) {
        m_check = DISP_E_BADVARTYPE;
        return;
    }
    m_count = static_cast<long>(elements);
    m_check = S_OK;
}

HRESULT TextListReader::Get(long i, CComBSTR& text) const noexcept
{
    text.Empty();
    if (FAILED(m_check))
        return m_check;
    if (i < 0 || i >= m_count)
        return DISP_E_BADINDEX;
    // Indices are counted from 0 by the caller and shifted to the array's own lower bound here.
    LONG index = m_lower + i;
    VARIANT element;
    HRESULT hr = CPellSafeArray::ReadVariant(m_array, &index, 1, &element);
    if (FAILED(hr))
        return hr;
    if (V_VT(&element) == VT_BSTR) {
        // Ownership of the string moves into text, so it must not be cleared.
        text.Attach(V_BSTR(&element));
        return S_OK;
    }
    const bool none = V_VT(&element) == VT_EMPTY || V_VT(&element) == VT_NULL;
    ::VariantClear(&element);
    return none ? S_OK : DISP_E_TYPEMISMATCH;
}
