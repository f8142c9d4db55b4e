#pragma once
// An owned VARIANT. Constructors and assignments that must allocate raise CComError(E_OUTOFMEMORY) when
// they cannot; Copy, CopyTo and ChangeType report failures as HRESULTs.
#include <windows.h>
#include <oleauto.h>

#include <type_traits>

class CComVariant : public tagVARIANT {
public:
    CComVariant() noexcept { ::VariantInit(this); }
    ~CComVariant() { Clear(); }

    CComVariant(const VARIANT& other);
    CComVariant(const CComVariant& other);
    CComVariant(CComVariant&& other) noexcept;
    CComVariant(const wchar_t* text);
    CComVariant(bool value) noexcept;
    CComVariant(int value, VARTYPE type = VT_I4) noexcept;
    CComVariant(long value, VARTYPE type = VT_I4) noexcept;
    CComVariant(unsigned long value) noexcept;
    CComVariant(double value) noexcept;
    CComVariant(IUnknown* unknown) noexcept;
    CComVariant(IDispatch* dispatch) noexcept;
    // Any other pointer (a narrow string, a buffer) would silently become VT_BOOL TRUE, and a short (a
    // VARIANT_BOOL among them) VT_I4: say which type is meant instead.
    template <class T>
        requires(!std::is_base_of_v<IUnknown, T> && !std::is_same_v<std::remove_cv_t<T>, wchar_t>)
    CComVariant(T*) = delete;
    CComVariant(short) = delete;
    CComVariant(unsigned short) = delete;

    CComVariant& operator=(const VARIANT& other);
    CComVariant& operator=(const CComVariant& other);
    CComVariant& operator=(CComVariant&& other) noexcept;
    CComVariant& operator=(const wchar_t* text);
    CComVariant& operator=(long value) noexcept;
    CComVariant& operator=(bool value) noexcept;
    template <class T>
        requires(!std::is_base_of_v<IUnknown, T> && !std::is_same_v<std::remove_cv_t<T>, wchar_t>)
    CComVariant& operator=(T*) = delete;
    CComVariant& operator=(short) = delete;

    bool operator==(const VARIANT& other) const noexcept;
    bool operator!=(const VARIANT& other) const noexcept { return !(*this == other); }

    HRESULT Clear() noexcept { return ::VariantClear(this); }
    HRESULT Copy(const VARIANT* source) noexcept;
    HRESULT CopyTo(VARIANT* out) const noexcept;
    // Takes over source (which is left VT_EMPTY) / hands the content over to out (this is left VT_EMPTY).
    HRESULT Attach(VARIANT* source) noexcept;
    HRESULT Detach(VARIANT* out) noexcept;
    HRESULT ChangeType(VARTYPE type, const VARIANT* source = nullptr) noexcept;
};
