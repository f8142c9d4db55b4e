#include "shared/PellSafeArray.h"

#include "com/ComError.h"
#include "com/ComVariant.h"

#include <stdexcept>

namespace {

// FADF_HAVEVARTYPE combined with the flag that tells how the system copies and frees an element.
USHORT FeaturesOf(VARTYPE type) noexcept
{
    switch (type) {
    case VT_BSTR:
        return FADF_HAVEVARTYPE | FADF_BSTR;
    case VT_DISPATCH:
        return FADF_HAVEVARTYPE | FADF_DISPATCH;
    case VT_VARIANT:
        return FADF_HAVEVARTYPE | FADF_VARIANT;
    case VT_UNKNOWN:
        return FADF_HAVEVARTYPE | FADF_UNKNOWN;
    default:
        return FADF_HAVEVARTYPE;
    }
}

// The element type whose system size fits arrays of these features, so the system frees what was stored.
VARTYPE SizeTypeOf(USHORT features) noexcept
{
    if (features & FADF_BSTR)
        return VT_BSTR;
    if (features & FADF_UNKNOWN)
        return VT_UNKNOWN;
    if (features & FADF_DISPATCH)
        return VT_DISPATCH;
    return VT_VARIANT;
}

// The element type lives in the four bytes before the descriptor, where the system reads it back.
void StoreVarType(SAFEARRAY* array, VARTYPE type) noexcept
{
    reinterpret_cast<DWORD*>(array)[-1] = type;
}

[[noreturn]] void RaiseAllocation()
{
    throw std::runtime_error("CPellSafeArray");
}

// A descriptor allocated for sizeType, so its element size is the system's own for that type.
SAFEARRAY* NewDescriptor(long rows, long columns, USHORT features, VARTYPE storedType, VARTYPE sizeType)
{
    if (rows < 0 || columns < 0)
        RaiseAllocation();
    SAFEARRAY* array = nullptr;
    if (FAILED(::SafeArrayAllocDescriptorEx(sizeType, 2, &array)) || !array)
        RaiseAllocation();
    if (!array->cbElements)
        array->cbElements = sizeof(VARIANT);
    // The system sizes the data in 32 bits; a larger array would be allocated short.
    if (static_cast<unsigned long long>(rows) * static_cast<unsigned long long>(columns) * array->cbElements >
        0xFFFFFFFFull) {
        ::SafeArrayDestroyDescriptor(array);
        RaiseAllocation();
    }
    array->rgsabound[0].cElements = static_cast<ULONG>(rows);
    array->rgsabound[0].lLbound = 0;
    array->rgsabound[1].cElements = static_cast<ULONG>(columns);
    array->rgsabound[1].lLbound = 0;
    array->fFeatures = features;
    if (features & FADF_HAVEVARTYPE)
        StoreVarType(array, storedType);
    if (FAILED(::SafeArrayAllocData(array))) {
        ::SafeArrayDestroyDescriptor(array);
        RaiseAllocation();
    }
    return array;
}

} // namespace

CPellSafeArray::CPellSafeArray(long rows, long columns, VARTYPE type)
{
    Create(rows, columns, type);
}

CPellSafeArray::~CPellSafeArray()
{
    if (m_owns)
        Destroy();
}

void CPellSafeArray::Create(long rows, long columns, VARTYPE type)
{
    if (m_owns)
        Destroy();
    m_psa = nullptr;
    m_owns = true;
    m_psa = NewDescriptor(rows, columns, FeaturesOf(type), type, type);
}

HRESULT CPellSafeArray::CreateWithFeatures(long rows, long columns, USHORT features)
{
    if (m_owns)
        Destroy();
    m_psa = nullptr;
    m_owns = true;
    m_psa = NewDescriptor(rows, columns, features, VT_VARIANT, SizeTypeOf(features));
    return S_OK;
}

void CPellSafeArray::Destroy() noexcept
{
    if (!m_psa)
        return;
    while (m_psa->cLocks > 0 && SUCCEEDED(::SafeArrayUnlock(m_psa))) {
    }
    ::SafeArrayDestroyData(m_psa);
    ::SafeArrayDestroyDescriptor(m_psa);
    m_psa = nullptr;
}

void CPellSafeArray::Attach(SAFEARRAY* array, bool owns) noexcept
{
    if (m_owns && array != m_psa)
        Destroy();
    m_psa = array;
    m_owns = owns;
}

SAFEARRAY* CPellSafeArray::Detach() noexcept
{
    SAFEARRAY* array = m_psa;
    m_psa = nullptr;
    return array;
}

CPellSafeArray& CPellSafeArray::CopyFrom(SAFEARRAY* array)
{
    // Copied before the held array goes: the source may be that array itself.
    SAFEARRAY* copy = nullptr;
    if (IsReadable(array) && FAILED(::SafeArrayCopy(array, &copy)))
        copy = nullptr;
    if (m_owns)
        Destroy();
    m_psa = copy;
    m_owns = true;
    return *this;
}

bool CPellSafeArray::IsReadable(const SAFEARRAY* array) noexcept
{
    // An index vector is as long as the array has dimensions: the class builds vectors of one or two.
    if (!array || (array->cDims != 1 && array->cDims != 2))
        return false;
    for (USHORT dimension = 0; dimension < array->cDims; ++dimension) {
        const SAFEARRAYBOUND& bound = array->rgsabound[dimension];
        // Counts are longs here, and the last index must be a LONG too.
        if (bound.cElements > 0x7FFFFFFFu)
            return false;
        if (bound.cElements && static_cast<LONGLONG>(bound.lLbound) + bound.cElements - 1 > 0x7FFFFFFF)
            return false;
    }
    return true;
}

bool CPellSafeArray::IsTable() const noexcept
{
    return m_psa && m_psa->cDims == 2 && IsReadable(m_psa);
}

long CPellSafeArray::GetRowCount() const noexcept
{
    return IsReadable(m_psa) ? static_cast<long>(m_psa->rgsabound[0].cElements) : 0;
}

long CPellSafeArray::GetColumnCount() const noexcept
{
    if (!m_psa)
        return 1;
    if (!IsReadable(m_psa))
        return 0;
    if (m_psa->cDims < 2)
        return 1;
    return static_cast<long>(m_psa->rgsabound[1].cElements);
}

HRESULT CPellSafeArray::SetRowCount(long rows) noexcept
{
    if (!m_psa)
        return E_POINTER;
    if (!IsReadable(m_psa))
        return E_INVALIDARG;
    if (GetRowCount() == rows)
        return S_OK;
    // The rows keep their indices: the row dimension keeps the lower bound it has (0 for the arrays made here).
    SAFEARRAYBOUND bound{static_cast<ULONG>(rows), m_psa->rgsabound[0].lLbound};
    return ::SafeArrayRedim(m_psa, &bound);
}

LONG* CPellSafeArray::IndexOf(long row, long column, LONG (&index)[2]) const noexcept
{
    // Counted from each dimension's own lower bound. A one-dimensional array is one column of rows: its only
    // index is the row. The descriptor keeps its bounds rightmost dimension first.
    if (m_psa->cDims < 2) {
        index[0] = m_psa->rgsabound[0].lLbound + row;
        index[1] = 0;
    } else {
        index[0] = m_psa->rgsabound[1].lLbound + column;
        index[1] = m_psa->rgsabound[0].lLbound + row;
    }
    return index;
}

bool CPellSafeArray::InRange(long row, long column) const noexcept
{
    // An array the class cannot read has no rows and no columns: nothing is ever in range.
    return row >= 0 && row < GetRowCount() && column >= 0 && column < GetColumnCount();
}

HRESULT CPellSafeArray::ReadElement(void* out, long row, long column, ElementReader read) const noexcept
{
    if (!m_psa)
        return E_UNEXPECTED;
    const bool lock = m_psa->cLocks == 0;
    if (lock)
        ::SafeArrayLock(m_psa);
    HRESULT hr = E_INVALIDARG;
    if (InRange(row, column)) {
        LONG index[2];
        hr = read(m_psa, IndexOf(row, column, index), out);
    }
    if (lock)
        ::SafeArrayUnlock(m_psa);
    return hr;
}

HRESULT CPellSafeArray::GetElement(void* out, long row, long column) const noexcept
{
    return ReadElement(out, row, column, [](SAFEARRAY* array, LONG* index, void* element) {
        // A VARIANT out parameter is overwritten, never cleared: callers may hand in an uninitialised one.
        if (element && (array->fFeatures & FADF_VARIANT))
            ::VariantInit(static_cast<VARIANT*>(element));
        return ::SafeArrayGetElement(array, index, element);
    });
}

HRESULT CPellSafeArray::GetElement(VARIANT* out, long row, long column) const noexcept
{
    return ReadElement(out, row, column, [](SAFEARRAY* array, LONG* index, void* element) {
        return ReadVariant(array, index, array->cDims, static_cast<VARIANT*>(element));
    });
}

HRESULT CPellSafeArray::ReadVariant(SAFEARRAY* array, const LONG* index, UINT indices, VARIANT* out) noexcept
{
    if (!out)
        return E_POINTER;
    ::VariantInit(out);
    // The system reads one index for each dimension the array has, whatever the vector holds.
    if (!array || !index || !indices || ::SafeArrayGetDim(array) != indices)
        return E_INVALIDARG;
    LONG* at = const_cast<LONG*>(index);
    // How the system copies an element out follows the feature flags, so they alone say what it writes.
    const USHORT kinds = array->fFeatures & (FADF_BSTR | FADF_UNKNOWN | FADF_DISPATCH | FADF_VARIANT | FADF_RECORD);
    const ULONG size = array->cbElements;
    switch (kinds) {
    case FADF_VARIANT:
        return size == sizeof(VARIANT) ? ::SafeArrayGetElement(array, at, out) : DISP_E_BADVARTYPE;
    case FADF_BSTR:
    case FADF_UNKNOWN:
    case FADF_DISPATCH: {
        if (size != sizeof(void*))
            return DISP_E_BADVARTYPE;
        void* element = nullptr;
        const HRESULT hr = ::SafeArrayGetElement(array, at, &element);
        if (FAILED(hr))
            return hr;
        V_VT(out) = kinds == FADF_BSTR ? VT_BSTR : kinds == FADF_UNKNOWN ? VT_UNKNOWN : VT_DISPATCH;
        V_BYREF(out) = element; // the pointer member shared by BSTR and interface values
        return hr;
    }
    case 0:
        break;
    default:
        return DISP_E_BADVARTYPE;
    }
    // Plain values: only a type the array names, of exactly its size.
    VARTYPE type = VT_EMPTY;
    if (!(array->fFeatures & FADF_HAVEVARTYPE) || FAILED(::SafeArrayGetVartype(array, &type)))
        return DISP_E_BADVARTYPE;
    ULONG expected = 0;
    switch (type) {
    case VT_I1:
    case VT_UI1:
        expected = 1;
        break;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
        expected = 2;
        break;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR:
        expected = 4;
        break;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
        expected = 8;
        break;
    default:
        return DISP_E_BADVARTYPE;
    }
    if (size != expected)
        return DISP_E_BADVARTYPE;
    LONGLONG value = 0;
    const HRESULT hr = ::SafeArrayGetElement(array, at, &value);
    if (FAILED(hr))
        return hr;
    V_VT(out) = type;
    V_I8(out) = value; // the union's first bytes hold the value, the rest stays zero
    return hr;
}

HRESULT CPellSafeArray::PutElement(void* value, long row, long column) noexcept
{
    if (!m_psa)
        return E_UNEXPECTED;
    if (!value)
        return E_POINTER;
    if (!InRange(row, column))
        return E_INVALIDARG;
    const USHORT kind = m_psa->fFeatures & ~(FADF_HAVEVARTYPE | 0x08);
    if (kind != 0 && kind != FADF_BSTR && kind != FADF_UNKNOWN && kind != FADF_DISPATCH && kind != FADF_VARIANT)
        return E_FAIL;
    LONG index[2];
    // Strings and interfaces are stored from the pointer itself; VARIANTs and plain values from their address.
    void* element = (kind == FADF_BSTR || kind == FADF_UNKNOWN || kind == FADF_DISPATCH) ? *static_cast<void**>(value)
                                                                                         : value;
    return ::SafeArrayPutElement(m_psa, IndexOf(row, column, index), element);
}

bool CPellSafeArray::AreVariantsEqual(const VARIANT& first, const VARIANT& second) noexcept
{
    if (V_VT(&first) == VT_NULL)
        return V_VT(&second) == VT_NULL;
    if (V_VT(&first) != V_VT(&second))
        return false;
    return ::VarCmp(const_cast<VARIANT*>(&first), const_cast<VARIANT*>(&second), LOCALE_USER_DEFAULT, 0) ==
           VARCMP_EQ;
}

long CPellSafeArray::FindRow(const VARIANT& value, long column) const
{
    const long rows = GetRowCount();
    for (long row = 0; row < rows; ++row) {
        CComVariant element;
        const HRESULT hr = GetElement(&element, row, column);
        if (FAILED(hr))
            fw::ThrowHr(hr);
        if (AreVariantsEqual(element, value))
            return row;
    }
    return -1;
}

HRESULT CPellSafeArray::AppendMissingRows(SAFEARRAY* source, long keyColumn)
{
    if (!source)
        return S_OK;
    // Rows are compared and copied as VARIANTs; an array of anything else cannot be read that way.
    if (::SafeArrayGetDim(source) != 2 || !IsReadable(source) || !(source->fFeatures & FADF_VARIANT))
        return E_INVALIDARG;
    const long sourceRows = static_cast<long>(source->rgsabound[0].cElements);
    const long sourceColumns = static_cast<long>(source->rgsabound[1].cElements);
    const LONG rowBase = source->rgsabound[0].lLbound;
    const LONG columnBase = source->rgsabound[1].lLbound;

    // Only the element kind carries over: how the source's own storage was made (fixed size, static,
    // on the stack, embedded) says nothing of the array made here, which must grow and take writes.
    const USHORT kindMask = FADF_HAVEVARTYPE | FADF_BSTR | FADF_UNKNOWN | FADF_DISPATCH | FADF_VARIANT;
    const USHORT sourceKind = source->fFeatures & kindMask;
    long next = 0;
    if (m_psa) {
        if (GetColumnCount() != sourceColumns || (m_psa->fFeatures & kindMask) != sourceKind)
            return E_INVALIDARG;
        next = GetRowCount();
        const HRESULT hr = SetRowCount(next + sourceRows);
        if (FAILED(hr))
            return hr;
    } else {
        CreateWithFeatures(sourceRows, sourceColumns, sourceKind);
    }

    // On any failure the array keeps only the rows really filled.
    HRESULT hr = S_OK;
    try {
        for (long row = 0; row < sourceRows && SUCCEEDED(hr); ++row) {
            CComVariant key;
            LONG keyIndex[2] = {columnBase + keyColumn, rowBase + row};
            hr = ::SafeArrayGetElement(source, keyIndex, &key);
            if (FAILED(hr) || FindRow(key, keyColumn) >= 0)
                continue;
            for (long column = 0; column < sourceColumns && SUCCEEDED(hr); ++column) {
                CComVariant element;
                LONG index[2] = {columnBase + column, rowBase + row};
                hr = ::SafeArrayGetElement(source, index, &element);
                if (SUCCEEDED(hr))
                    hr = PutElement(&element, next, column);
            }
            if (SUCCEEDED(hr))
                ++next;
        }
    } catch (...) {
        SetRowCount(next);
        throw;
    }
    const HRESULT shrink = SetRowCount(next);
    return FAILED(hr) ? hr : shrink;
}
