#pragma once
// An owned BSTR. A failed allocation of a non-null text raises CComError(E_OUTOFMEMORY); a null text
// stays a null BSTR (which COM reads as the empty string).
#include <windows.h>
#include <oleauto.h>
#include <cstddef>

class CComBSTR {
public:
    CComBSTR() noexcept = default;
    CComBSTR(const wchar_t* text);
    CComBSTR(UINT length, const wchar_t* text); // length characters of text (zeros when text is null)
    CComBSTR(REFGUID guid);                      // the braced registry form
    CComBSTR(const CComBSTR& other);
    CComBSTR(CComBSTR&& other) noexcept : m_str(other.m_str) { other.m_str = nullptr; }
    ~CComBSTR() { ::SysFreeString(m_str); }

    CComBSTR& operator=(const wchar_t* text);
    CComBSTR& operator=(const CComBSTR& other);
    CComBSTR& operator=(CComBSTR&& other) noexcept;

    operator BSTR() const noexcept { return m_str; }
    // For out parameters: the old string is freed first, so the callee's string is not leaked.
    BSTR* operator&() noexcept
    {
        Empty();
        return &m_str;
    }
    bool operator!() const noexcept { return m_str == nullptr; }
    // Compares the texts (a null string equals only null). One overload per operand kind, so that no
    // comparison falls back to comparing pointers through the conversion to BSTR.
    bool operator==(const wchar_t* text) const noexcept;
    bool operator==(wchar_t* text) const noexcept { return *this == static_cast<const wchar_t*>(text); }
    bool operator==(const CComBSTR& other) const noexcept;
    bool operator==(std::nullptr_t) const noexcept { return m_str == nullptr; }
    template <class T>
    bool operator!=(const T& other) const noexcept
    {
        return !(*this == other);
    }

    UINT Length() const noexcept { return ::SysStringLen(m_str); }
    void Empty() noexcept
    {
        ::SysFreeString(m_str);
        m_str = nullptr;
    }
    void Attach(BSTR other) noexcept
    {
        if (m_str != other) {
            ::SysFreeString(m_str);
            m_str = other;
        }
    }
    BSTR Detach() noexcept
    {
        BSTR s = m_str;
        m_str = nullptr;
        return s;
    }
    // A new copy for the caller (null for a null string); raises E_OUTOFMEMORY when it cannot be made.
    BSTR Copy() const;
    HRESULT CopyTo(BSTR* out) const noexcept;
    HRESULT CopyTo(VARIANT* out) const noexcept;

    void Append(const wchar_t* text);
    void Append(const wchar_t* text, UINT length);
    CComBSTR& operator+=(const wchar_t* text)
    {
        Append(text);
        return *this;
    }

    // Loads a string resource; false (and a null string) when it does not exist.
    bool LoadString(HINSTANCE module, UINT id);
    bool LoadString(UINT id); // from the current resource module

    BSTR m_str = nullptr;
};
