/*
 * CComVariant derives from VARIANT and owns what it holds: a BSTR, an interface reference or any
 * other value that VariantCopy duplicates. Every constructor runs VariantInit first, so later
 * clearing sees VT_EMPTY. Copies go through Copy, which builds the duplicate in a temporary and
 * clears this only once the copy has worked, so a failure leaves the old value in place.
 * Constructors and assignment operators throw on failure; the other members return an HRESULT.
 * Moves copy the raw VARIANT bits and reset the source.
 */
#include "com/ComVariant.h"
#include "com/ComError.h"
#include <cstring>

namespace {
// Turns a failing HRESULT into an exception for constructors and operators, which cannot return
// one.
void CheckAlloc(HRESULT hr)
{
    if (FAILED(hr)) fw::ThrowHr(hr);
}
} // namespace

CComVariant::CComVariant(const VARIANT& other)
{
    ::VariantInit(this);
    CheckAlloc(Copy(&other));
}

CComVariant::CComVariant(const CComVariant& other) : CComVariant(static_cast<const VARIANT&>(other)) {}

CComVariant::CComVariant(CComVariant&& other) noexcept
{
    // The owned BSTR or interface moves over with the bits, and re-initialising the source keeps
    // its destructor from freeing it a second time.
    std::memcpy(static_cast<VARIANT*>(this), static_cast<VARIANT*>(&other), sizeof(VARIANT));
    ::VariantInit(&other);
}

CComVariant::CComVariant(const wchar_t* text)
{
    ::VariantInit(this);
    *this = text;
}

CComVariant::CComVariant(bool value) noexcept
{
    ::VariantInit(this);
    vt = VT_BOOL;
    boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

// Forwards to the long overload so the VT_ERROR choice applies. CComVariant(5, VT_ERROR) gives vt
// VT_ERROR with scode 5, and any other type gives VT_I4 with lVal 5.
CComVariant::CComVariant(int value, VARTYPE type) noexcept : CComVariant(static_cast<long>(value), type) {}

CComVariant::CComVariant(long value, VARTYPE type) noexcept
{
    ::VariantInit(this);
    if (type == VT_ERROR) {
        vt = VT_ERROR;
        scode = value;
    } else {
        vt = VT_I4;
        lVal = value;
    }
}

CComVariant::CComVariant(unsigned long value) noexcept
{
    ::VariantInit(this);
    vt = VT_UI4;
    ulVal = value;
}

CComVariant::CComVariant(double value) noexcept
{
    ::VariantInit(this);
    vt = VT_R8;
    dblVal = value;
}

CComVariant::CComVariant(IUnknown* unknown) noexcept
{
    ::VariantInit(this);
    vt = VT_UNKNOWN;
    punkVal = unknown;
    // The variant holds its own reference, released when it is cleared.
    if (unknown) unknown->AddRef();
}

CComVariant::CComVariant(IDispatch* dispatch) noexcept
{
    ::VariantInit(this);
    vt = VT_DISPATCH;
    pdispVal = dispatch;
    if (dispatch) dispatch->AddRef();
}

CComVariant& CComVariant::operator=(const VARIANT& other)
{
    if (&other != this) CheckAlloc(Copy(&other));
    return *this;
}

CComVariant& CComVariant::operator=(const CComVariant& other) { return *this = static_cast<const VARIANT&>(other); }

CComVariant& CComVariant::operator=(CComVariant&& other) noexcept
{
    if (&other != this) {
        // The old contents are freed before the other variant's bits overwrite them.
        Clear();
        std::memcpy(static_cast<VARIANT*>(this), static_cast<VARIANT*>(&other), sizeof(VARIANT));
        ::VariantInit(&other);
    }
    return *this;
}

CComVariant& CComVariant::operator=(const wchar_t* text)
{
    // The string is allocated before Clear, so an out-of-memory throw leaves the old value. A null
    // text gives VT_BSTR with a null bstrVal.
    BSTR copy = nullptr;
    if (text) {
        copy = ::SysAllocString(text);
        if (!copy) fw::ThrowHr(E_OUTOFMEMORY);
    }
    Clear();
    vt = VT_BSTR;
    bstrVal = copy;
    return *this;
}

CComVariant& CComVariant::operator=(long value) noexcept
{
    Clear();
    vt = VT_I4;
    lVal = value;
    return *this;
}

CComVariant& CComVariant::operator=(bool value) noexcept
{
    Clear();
    vt = VT_BOOL;
    boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return *this;
}

bool CComVariant::operator==(const VARIANT& other) const noexcept
{
    if (vt != other.vt) return false;
    // These two types carry no value, so an equal tag means equal variants.
    if (vt == VT_EMPTY || vt == VT_NULL) return true;
    // VarCmp compares the usual scalar and string types; everything else compares by identity of the bits.
    HRESULT r = ::VarCmp(const_cast<VARIANT*>(static_cast<const VARIANT*>(this)), const_cast<VARIANT*>(&other),
                         LOCALE_USER_DEFAULT, 0);
    if (r == static_cast<HRESULT>(VARCMP_EQ)) return true;
    if (r == static_cast<HRESULT>(VARCMP_LT) || r == static_cast<HRESULT>(VARCMP_GT)) return false;
    // Any other VarCmp result, including a failure for a type it cannot compare, falls back to the
    // eight bytes at llVal.
    return std::memcmp(&llVal, &other.llVal, sizeof(llVal)) == 0;
}

HRESULT CComVariant::Copy(const VARIANT* source) noexcept
{
    if (!source) return E_POINTER;
    if (source == this) return S_OK;
    VARIANT copy;
    ::VariantInit(&copy);
    HRESULT hr = ::VariantCopy(&copy, const_cast<VARIANT*>(source));
    if (FAILED(hr)) return hr;
    Clear();
    std::memcpy(static_cast<VARIANT*>(this), &copy, sizeof(VARIANT));
    return S_OK;
}

HRESULT CComVariant::CopyTo(VARIANT* out) const noexcept
{
    if (!out) return E_POINTER;
    ::VariantInit(out);
    // out is initialised rather than cleared, so anything it held before is overwritten without
    // being freed.
    return ::VariantCopy(out, const_cast<CComVariant*>(this));
}

HRESULT CComVariant::Attach(VARIANT* source) noexcept
{
    if (!source) return E_POINTER;
    if (source == this) return S_OK;
    // If Clear fails, the source is left untouched and still owns its value.
    HRESULT hr = Clear();
    if (FAILED(hr)) return hr;
    std::memcpy(static_cast<VARIANT*>(this), source, sizeof(VARIANT));
    // Only the tag is reset: the source no longer claims the value, so it cannot be freed twice.
    source->vt = VT_EMPTY;
    return S_OK;
}

HRESULT CComVariant::Detach(VARIANT* out) noexcept
{
    if (!out) return E_POINTER;
    if (out == this) return S_OK;
    // out's previous contents are freed first; afterwards out owns the value and this is VT_EMPTY.
    HRESULT hr = ::VariantClear(out);
    if (FAILED(hr)) return hr;
    std::memcpy(out, static_cast<VARIANT*>(this), sizeof(VARIANT));
    vt = VT_EMPTY;
    return S_OK;
}

HRESULT CComVariant::ChangeType(VARTYPE type, const VARIANT* source) noexcept
{
    VARIANT converted;
    ::VariantInit(&converted);
    // A null source converts this variant in place. The result goes to a temporary first, so a
    // failed conversion leaves this unchanged.
    HRESULT hr = ::VariantChangeType(&converted, const_cast<VARIANT*>(source ? source : this), 0, type);
    if (FAILED(hr)) return hr;
    Clear();
    std::memcpy(static_cast<VARIANT*>(this), &converted, sizeof(VARIANT));
    return S_OK;
}
