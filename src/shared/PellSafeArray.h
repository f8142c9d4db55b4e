#pragma once
// CPellSafeArray: a two-dimensional SAFEARRAY of rows and columns, as exchanged with the host's components.
// The leftmost dimension indexes columns and the rightmost rows, so element (row, column) is reached with the
// index vector [column, row], a row's elements lie side by side and changing the row count keeps the rows.
// The arrays made here count both dimensions from 0; an array from outside is read by its own lower bounds,
// so row 0 is its first row whatever it counts from. To a COM client the array reads as array(column, row).
// Only arrays of one dimension (a column of rows) or two are ever indexed: an array of any other shape, or
// one whose indices an index cannot name, has no rows and no columns, and every read or write of it is
// refused with E_INVALIDARG, so the system never reads an index the class did not give it.
#include <windows.h>
#include <oleauto.h>

class CPellSafeArray {
public:
    SAFEARRAY* m_psa = nullptr;
    bool m_owns = true;

    CPellSafeArray() noexcept = default;
    // Raises std::runtime_error("CPellSafeArray") when the array cannot be allocated.
    CPellSafeArray(long rows, long columns, VARTYPE type = VT_VARIANT);
    ~CPellSafeArray();
    CPellSafeArray(const CPellSafeArray&) = delete;
    CPellSafeArray& operator=(const CPellSafeArray&) = delete;

    void Create(long rows, long columns, VARTYPE type = VT_VARIANT);
    HRESULT CreateWithFeatures(long rows, long columns, USHORT features);
    void Destroy() noexcept;
    // Wraps an array received from outside; with owns false the wrapper never destroys it. An array of a shape
    // the class does not read is held (and destroyed when owned) but reads as empty.
    void Attach(SAFEARRAY* array, bool owns) noexcept;
    // Hands the array out without destroying it: the receiver owns it from then on.
    SAFEARRAY* Detach() noexcept;
    // A copy of an array the class cannot read is refused, as a failed copy is: the object then holds none.
    CPellSafeArray& CopyFrom(SAFEARRAY* array);

    // True for a held array of exactly two dimensions that the class reads: the table shape of the host's
    // object and property tables.
    bool IsTable() const noexcept;
    // True for an array of one or two dimensions whose every index fits a LONG.
    static bool IsReadable(const SAFEARRAY* array) noexcept;

    long GetRowCount() const noexcept;
    long GetColumnCount() const noexcept;
    HRESULT SetRowCount(long rows) noexcept;

    HRESULT GetElement(void* out, long row, long column) const noexcept;
    // The element as a VARIANT, whatever the array holds: VARIANTs as they are, strings as VT_BSTR,
    // interfaces as VT_UNKNOWN or VT_DISPATCH, plain numbers with their own type. An array from outside whose
    // elements are of any other kind, or whose element size does not fit its kind, is never read:
    // DISP_E_BADVARTYPE. The previous content of out is ignored and overwritten.
    HRESULT GetElement(VARIANT* out, long row, long column) const noexcept;
    // The same for any array at an index vector in the array's own order (as SafeArrayGetElement takes it),
    // of `indices` entries: an array of another number of dimensions is refused (E_INVALIDARG) before the
    // system could read past the vector.
    static HRESULT ReadVariant(SAFEARRAY* array, const LONG* index, UINT indices, VARIANT* out) noexcept;
    HRESULT PutElement(void* value, long row, long column) noexcept;

    static bool AreVariantsEqual(const VARIANT& first, const VARIANT& second) noexcept;
    // The first row whose element in `column` equals value, or -1. Raises the COM error of a failed read.
    long FindRow(const VARIANT& value, long column) const;
    // Appends the rows of a two-dimensional VARIANT array whose key is not present yet.
    HRESULT AppendMissingRows(SAFEARRAY* source, long keyColumn);

private:
    bool InRange(long row, long column) const noexcept;
    // The index vector of (row, column) for the held array's number of dimensions and lower bounds; only for
    // a readable array and a (row, column) in range.
    LONG* IndexOf(long row, long column, LONG (&index)[2]) const noexcept;
    // Reads the element at (row, column) into out with read, under the array's lock (taken for the read when
    // nobody holds it); E_INVALIDARG outside the array.
    using ElementReader = HRESULT (*)(SAFEARRAY* array, LONG* index, void* out);
    HRESULT ReadElement(void* out, long row, long column, ElementReader read) const noexcept;
};
