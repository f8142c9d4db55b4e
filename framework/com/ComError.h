#pragma once
// The framework's exception: a failure that carries its HRESULT. Allocation failures in the smart types
// raise it with E_OUTOFMEMORY; every COM method and export catches it at its boundary (ComGuard).
#include <windows.h>
#include <exception>
#include <new>

class CComError : public std::exception {
public:
    explicit CComError(HRESULT hr) noexcept : m_hr(hr) {}
    HRESULT Error() const noexcept { return m_hr; }
    const char* what() const noexcept override { return "CComError"; }

private:
    HRESULT m_hr;
};

namespace fw {

[[noreturn]] void ThrowHr(HRESULT hr);

// Throws when hr is a failure code; returns it otherwise.
inline HRESULT CheckHr(HRESULT hr)
{
    if (FAILED(hr)) ThrowHr(hr);
    return hr;
}

// Runs body (returning an HRESULT) and turns any exception into the HRESULT it stands for, so that no
// exception crosses a COM method or an export.
template <class Body>
HRESULT ComGuard(Body&& body) noexcept
{
    try {
        return body();
    } catch (const CComError& e) {
        return e.Error();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

} // namespace fw
