/*
 * Implements the string class over a wide std::wstring member, covering construction from text or
 * string resources, comparison, printf-style formatting, resource loading, writable buffer access,
 * substrings, search, replace, trimming and conversion to BSTR. Formatting grows a scratch buffer
 * until the text fits, within a fixed cap. GetBuffer and ReleaseBuffer form a pair: the caller
 * writes through the returned pointer, then ReleaseBuffer settles the length. Negative or
 * too-large indexes and counts are clamped or give an empty result or -1 rather than throwing.
 */
#include "ui/CString.h"

#include <cwchar>
#include <cwctype>
#include <vector>

#include "core/ModuleState.h"

namespace {
// Large enough for any text a dialog shows, small enough that a runaway format cannot eat the memory.
constexpr size_t kMaxFormattedLength = 16u * 1024u * 1024u;
// Default set for the argument-less Trim calls: space, tab, CR, LF, vertical tab and form feed.
const wchar_t kWhitespace[] = L" \t\r\n\v\f";
} // namespace

CString::CString(const wchar_t* text)
{
    // A pointer whose value fits IS_INTRESOURCE is a string id, e.g. MAKEINTRESOURCE(101) loads
    // string 101 from the resource handle; null leaves the string empty.
    if (text && IS_INTRESOURCE(text))
        LoadString(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(text)));
    else if (text)
        s_ = text;
}

CString::CString(const wchar_t* text, int length)
{
    // Null text or a non-positive length gives an empty string; text must hold at least length
    // characters.
    if (text && length > 0) s_.assign(text, static_cast<size_t>(length));
}

CString::CString(wchar_t ch, int repeat)
{
    if (repeat > 0) s_.assign(static_cast<size_t>(repeat), ch);
}

CString& CString::operator=(const wchar_t* text)
{
    *this = CString(text);
    return *this;
}

CString& CString::operator=(wchar_t ch)
{
    s_.assign(1, ch);
    return *this;
}

int CString::Compare(const wchar_t* other) const noexcept
{
    // Null compares as an empty string, so an empty CString compared with null answers 0.
    return std::wcscmp(s_.c_str(), other ? other : L"");
}

int CString::CompareNoCase(const wchar_t* other) const noexcept
{
    return _wcsicmp(s_.c_str(), other ? other : L"");
}

void CString::FormatV(const wchar_t* format, va_list args)
{
    if (!format) {
        s_.clear();
        return;
    }
    // _vsnwprintf keeps the Microsoft meaning of %s; it answers -1 (and may leave no terminator) when
    // the buffer is short, so grow and try again up to a fixed limit.
    size_t size = 256;
    // Example of a 600-character result: 256 gives -1, 512 gives -1, 1024 gives 600, which fits
    // and is kept. The extra zeroed slot past size always terminates the buffer.
    for (;;) {
        std::vector<wchar_t> buffer(size + 1);
        va_list copy;
        // Each pass consumes the list, so every attempt formats from a fresh copy of args.
        va_copy(copy, args);
        int n = _vsnwprintf(buffer.data(), size, format, copy);
        va_end(copy);
        if (n >= 0 && static_cast<size_t>(n) < size) {
            s_.assign(buffer.data(), static_cast<size_t>(n));
            return;
        }
        // A text still too long at the cap clears the string rather than keeping a truncated one.
        if (size >= kMaxFormattedLength) {
            s_.clear();
            return;
        }
        size = (n > 0 && static_cast<size_t>(n) >= size) ? static_cast<size_t>(n) + 1 : size * 2;
        if (size > kMaxFormattedLength) size = kMaxFormattedLength;
    }
}

void CString::Format(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CString::Format(UINT formatId, ...)
{
    CString pattern;
    // A missing string leaves the pattern empty.
    pattern.LoadString(formatId);
    va_list args;
    va_start(args, formatId);
    FormatV(pattern.GetString(), args);
    va_end(args);
}

void CString::AppendFormat(const wchar_t* format, ...)
{
    // Formatting into a temporary means a failed format appends nothing, since FormatV clears only
    // the temporary.
    CString tail;
    va_list args;
    va_start(args, format);
    tail.FormatV(format, args);
    va_end(args);
    s_ += tail.s_;
}

bool CString::LoadString(UINT id) { return LoadString(AfxGetResourceHandle(), id); }

bool CString::LoadString(HINSTANCE module, UINT id)
{
    // Cleared first so a missing or empty resource string answers false with an empty result.
    s_.clear();
    // A zero buffer size makes LoadStringW hand back a pointer into the resource itself, so a text of
    // any length loads whole.
    const wchar_t* resource = nullptr;
    int length = ::LoadStringW(module, id, reinterpret_cast<LPWSTR>(&resource), 0);
    if (length <= 0 || !resource) return false;
    s_.assign(resource, static_cast<size_t>(length));
    return true;
}

wchar_t* CString::GetBuffer(int minLength)
{
    // Only grows; new characters are zeros, and the caller must follow writes with ReleaseBuffer.
    if (minLength > GetLength()) s_.resize(static_cast<size_t>(minLength));
    return s_.data();
}

wchar_t* CString::GetBufferSetLength(int length)
{
    // A negative length empties the string.
    s_.resize(length > 0 ? static_cast<size_t>(length) : 0);
    return s_.data();
}

void CString::ReleaseBuffer(int newLength)
{
    // -1 cuts at the first zero, e.g. a 260-character buffer holding "abc" becomes length 3; a
    // length beyond the current size is ignored.
    if (newLength < 0)
        s_.resize(wcsnlen(s_.c_str(), s_.size()));
    else if (static_cast<size_t>(newLength) <= s_.size())
        s_.resize(static_cast<size_t>(newLength));
}

CString CString::Left(int count) const
{
    if (count <= 0) return CString();
    return CString(s_.substr(0, static_cast<size_t>(count)));
}

CString CString::Right(int count) const
{
    if (count <= 0) return CString();
    size_t n = static_cast<size_t>(count);
    // A count covering the whole string returns a copy of it.
    return n >= s_.size() ? *this : CString(s_.substr(s_.size() - n));
}

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const
{
    if (first < 0) first = 0;
    // A start past the end gives empty; substr clamps count to the remaining characters.
    if (count <= 0 || static_cast<size_t>(first) >= s_.size()) return CString();
    return CString(s_.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

int CString::Find(wchar_t ch, int start) const noexcept
{
    // A start equal to the length is allowed and finds nothing.
    if (start < 0 || static_cast<size_t>(start) > s_.size()) return -1;
    size_t at = s_.find(ch, static_cast<size_t>(start));
    return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

int CString::Find(const wchar_t* sub, int start) const noexcept
{
    if (!sub || start < 0 || static_cast<size_t>(start) > s_.size()) return -1;
    size_t at = s_.find(sub, static_cast<size_t>(start));
    return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

int CString::ReverseFind(wchar_t ch) const noexcept
{
    size_t at = s_.rfind(ch);
    return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

int CString::Replace(const wchar_t* oldText, const wchar_t* newText)
{
    // An empty search text would match everywhere, so nothing is replaced.
    if (!oldText || !*oldText) return 0;
    std::wstring from(oldText), to(newText ? newText : L"");
    int count = 0;
    // Searching resumes after the inserted text, so "aa" with "a" replaced by "aa" becomes "aaaa"
    // with a count of 2 instead of looping.
    for (size_t at = s_.find(from); at != std::wstring::npos; at = s_.find(from, at + to.size())) {
        s_.replace(at, from.size(), to);
        ++count;
    }
    return count;
}

int CString::Replace(wchar_t oldCh, wchar_t newCh)
{
    int count = 0;
    for (auto& c : s_)
        if (c == oldCh) { c = newCh; ++count; }
    return count;
}

int CString::Remove(wchar_t ch)
{
    size_t before = s_.size();
    std::erase(s_, ch);
    return static_cast<int>(before - s_.size());
}

int CString::Delete(int index, int count)
{
    // erase clamps the count to the end of the string; the new length is answered either way.
    if (index >= 0 && count > 0 && static_cast<size_t>(index) < s_.size())
        s_.erase(static_cast<size_t>(index), static_cast<size_t>(count));
    return GetLength();
}

int CString::Insert(int index, const wchar_t* text)
{
    if (index < 0) index = 0;
    // An index past the end appends.
    if (static_cast<size_t>(index) > s_.size()) index = GetLength();
    if (text) s_.insert(static_cast<size_t>(index), text);
    return GetLength();
}

CString& CString::MakeUpper()
{
    if (!s_.empty()) ::CharUpperBuffW(s_.data(), static_cast<DWORD>(s_.size()));
    return *this;
}

CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::TrimLeft() { return TrimLeft(kWhitespace); }
CString& CString::TrimRight() { return TrimRight(kWhitespace); }
CString& CString::Trim(const wchar_t* chars) { return TrimRight(chars).TrimLeft(chars); }

CString& CString::TrimLeft(const wchar_t* chars)
{
    // A null set trims nothing; a string made only of set characters becomes empty.
    size_t first = s_.find_first_not_of(chars ? chars : L"");
    s_.erase(0, first == std::wstring::npos ? s_.size() : first);
    return *this;
}

CString& CString::TrimRight(const wchar_t* chars)
{
    size_t last = s_.find_last_not_of(chars ? chars : L"");
    s_.erase(last == std::wstring::npos ? 0 : last + 1);
    return *this;
}

BSTR CString::AllocSysString() const
{
    // The length-counted copy keeps embedded zeros; the caller owns the BSTR and frees it with
    // SysFreeString.
    return ::SysAllocStringLen(s_.data(), static_cast<UINT>(s_.size()));
}

