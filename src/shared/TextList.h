#pragma once
// The lists of texts the host's components hand over (property names, process names, scenario names): one
// dimension, any lower bound, elements that are BSTRs or VARIANTs holding texts. Nothing else is ever read
// as a text: a list of any other element type is refused whole, a VARIANT holding something else alone.
#include <windows.h>
#include <oleauto.h>

#include "com/ComBSTR.h"

class TextListReader {
public:
    // Reads the array in place; it stays the caller's.
    explicit TextListReader(SAFEARRAY* array) noexcept;

    // S_OK for a list of texts; E_POINTER without an array, E_INVALIDARG for another number of dimensions,
    // DISP_E_BADVARTYPE for elements of another type.
    HRESULT Check() const noexcept { return m_check; }
    // The elements of an accepted list; 0 for a refused one.
    long Count() const noexcept { return m_count; }
    // Element i, counted from 0 whatever the lower bound: S_OK with its text (null for a null BSTR and for an
    // empty or null VARIANT); DISP_E_TYPEMISMATCH for a VARIANT holding no text; DISP_E_BADINDEX outside the
    // list; a failing read's own result. text is emptied first.
    HRESULT Get(long i, CComBSTR& text) const noexcept;

private:
    SAFEARRAY* m_array;
    LONG m_lower = 0;
    long m_count = 0;
    HRESULT m_check = E_POINTER;
};
