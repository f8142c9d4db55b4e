#pragma once
// CBstrString: the library's string class, an owned BSTR extended by formatting, searching, trimming,
// case-folded ordering and string-resource loading. A null BSTR is a valid value and counts as the empty
// string.
#include <windows.h>
#include <oleauto.h>
#include <cstdarg>

#include "com/ComBSTR.h"

class CBstrString : public CComBSTR {
public:
    CBstrString() noexcept = default;
    // Copies text up to its terminator; null text gives a null string.
    CBstrString(const wchar_t* text) : CComBSTR(text) {}
    // Exactly `length` characters of text; length 0 (or less) gives a null string.
    CBstrString(int length, const wchar_t* text);
    CBstrString(const CBstrString& other) = default;
    CBstrString(CBstrString&& other) noexcept = default;
    CBstrString& operator=(const CBstrString& other) = default;
    CBstrString& operator=(CBstrString&& other) noexcept = default;
    CBstrString& operator=(const wchar_t* text) { return Assign(text); }

    // Replaces the value by a copy of text; assigning the held pointer to itself does nothing.
    // Never throws: an allocation failure leaves the string null.
    CBstrString& Assign(const wchar_t* text) noexcept;

    bool IsEmpty() const noexcept { return Length() == 0; }
    // True when the stored length agrees with a terminator at that position.
    bool IsValid() const noexcept;

    int Find(wchar_t ch, int start) const noexcept;
    int Find(const wchar_t* sub) const noexcept { return Find(sub, 0); }
    int Find(const wchar_t* sub, int start) const noexcept;

    CBstrString Left(int count) const noexcept;
    CBstrString Mid(int start, int count) const noexcept;
    CBstrString Mid(int start) const noexcept;
    int Delete(int index, int count);

    void TrimLeft();
    void TrimRight();

    // Ordering of every ordered container keyed by this class: ASCII letters folded, descending, null first.
    bool LessNoCase(const wchar_t* other) const noexcept;

    void FormatV(const wchar_t* pattern, va_list args);
    void Format(const wchar_t* pattern, ...);

    // The string resource `id` of `module`, however long; true when a non-empty text was loaded.
    bool LoadString(HINSTANCE module, UINT id);
    // LoadString from the library's own resources; false, the string unchanged, without a module object.
    bool LoadModuleString(UINT id);
    // Loads pattern `id` (module 0: the library's own resources) and formats it with the further arguments;
    // leaves the string unchanged when there is no such pattern.
    bool FormatResource(UINT id, HINSTANCE module, ...);
    void FormatModuleResource(UINT id, ...);

    // Estimate of the formatted length, scanning the pattern the way the formatter reads it. `known` turns
    // false at a conversion the scan does not understand; the scan reads no argument after that point.
    static size_t EstimateFormatLength(const wchar_t* pattern, va_list args, bool& known);
};

CBstrString operator+(const CBstrString& left, const wchar_t* text);

inline bool operator<(const CBstrString& left, const CBstrString& right) noexcept
{
    return left.LessNoCase(right.m_str);
}
