/*
 * The out-of-line members of CComBSTR. Every allocation goes through SysAllocStringLen and raises
 * CComError(E_OUTOFMEMORY) when it fails, while a null text leaves m_str null. The assignments
 * build the new string first and only then hand it to Attach, so a failed allocation leaves the
 * old value in place.
 */
#include "com/ComBSTR.h"
#include "com/ComError.h"
#include "core/ModuleState.h"
#include <cwchar>
#include <memory>

namespace {
BSTR AllocOrThrow(const wchar_t* text, UINT length)
{
    BSTR s = ::SysAllocStringLen(text, length);
    if (!s) fw::ThrowHr(E_OUTOFMEMORY);
    return s;
}
} // namespace

CComBSTR::CComBSTR(const wchar_t* text)
{
    // The length comes from wcslen, so only the text up to its first zero is copied.
    if (text) m_str = AllocOrThrow(text, static_cast<UINT>(std::wcslen(text)));
}

CComBSTR::CComBSTR(UINT length, const wchar_t* text) { m_str = AllocOrThrow(text, length); }

CComBSTR::CComBSTR(REFGUID guid)
{
    wchar_t text[40];
    int n = ::StringFromGUID2(guid, text, 40);
    // StringFromGUID2 counts the terminating zero, so n - 1 leaves it out; a failed conversion (n
    // of 0) gives an allocated empty string, not a null one.
    m_str = AllocOrThrow(text, n > 0 ? static_cast<UINT>(n - 1) : 0);
}

CComBSTR::CComBSTR(const CComBSTR& other) { m_str = other.Copy(); }

CComBSTR& CComBSTR::operator=(const wchar_t* text)
{
    if (text != m_str) {
        CComBSTR copy(text);
        Attach(copy.Detach());
    }
    return *this;
}

CComBSTR& CComBSTR::operator=(const CComBSTR& other)
{
    if (this != std::addressof(other)) Attach(other.Copy());
    return *this;
}

CComBSTR& CComBSTR::operator=(CComBSTR&& other) noexcept
{
    if (this != std::addressof(other)) Attach(other.Detach());
    return *this;
}

bool CComBSTR::operator==(const wchar_t* text) const noexcept
{
    // A null string equals only null, so an allocated empty string is not equal to null here.
    if (!m_str || !text) return !m_str && !text;
    size_t length = std::wcslen(text);
    return length == Length() && std::wmemcmp(m_str, text, length) == 0;
}

bool CComBSTR::operator==(const CComBSTR& other) const noexcept
{
    if (!m_str || !other.m_str) return !m_str && !other.m_str;
    UINT length = Length();
    return length == other.Length() && std::wmemcmp(m_str, other.m_str, length) == 0;
}

BSTR CComBSTR::Copy() const
{
    if (!m_str) return nullptr;
    return AllocOrThrow(m_str, Length());
}

HRESULT CComBSTR::CopyTo(BSTR* out) const noexcept
{
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!m_str) return S_OK;
    *out = ::SysAllocStringLen(m_str, Length());
    return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT CComBSTR::CopyTo(VARIANT* out) const noexcept
{
    if (!out) return E_POINTER;
    BSTR copy = nullptr;
    HRESULT hr = CopyTo(&copy);
    if (FAILED(hr)) return hr;
    ::VariantInit(out);
    out->vt = VT_BSTR;
    out->bstrVal = copy;
    return S_OK;
}

void CComBSTR::Append(const wchar_t* text)
{
    if (text) Append(text, static_cast<UINT>(std::wcslen(text)));
}

void CComBSTR::Append(const wchar_t* text, UINT length)
{
    if (!text || length == 0) {
        // An empty or null append still turns a null string into an allocated empty one.
        if (!m_str) m_str = AllocOrThrow(L"", 0);
        return;
    }
    UINT old = Length();
    // Keeps old + length within the character count whose byte size a BSTR can record, so the sum
    // cannot wrap around.
    if (length > 0x7FFFFFFFu / sizeof(wchar_t) - old) fw::ThrowHr(E_OUTOFMEMORY);
    BSTR joined = AllocOrThrow(nullptr, old + length);
    if (old) std::wmemcpy(joined, m_str, old);
    std::wmemcpy(joined + old, text, length);
    Attach(joined);
}

bool CComBSTR::LoadString(HINSTANCE module, UINT id)
{
    Empty();
    const wchar_t* text = nullptr;
    // With a zero buffer size LoadStringW hands out a pointer into the resource itself, so any length loads.
    int length = ::LoadStringW(module, id, reinterpret_cast<LPWSTR>(&text), 0);
    if (length <= 0 || !text) return false;
    // A string resource is not zero-terminated, so the returned length, not wcslen, bounds the
    // copy.
    m_str = AllocOrThrow(text, static_cast<UINT>(length));
    return true;
}

bool CComBSTR::LoadString(UINT id) { return LoadString(AfxGetResourceHandle(), id); }
