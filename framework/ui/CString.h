#pragma once
// A UTF-16 string with the operations the dialogs use. Formatting keeps Microsoft's wide-printf meaning
// (%s is a wide string, %S a narrow one) whatever the C++ library's own swprintf does.
#include <windows.h>
#include <oleauto.h>
#include <cstdarg>
#include <string>

class CString {
public:
    CString() = default;
    // A pointer made with MAKEINTRESOURCE loads that string resource, as dialogs often build texts that way.
    CString(const wchar_t* text);
    CString(const wchar_t* text, int length);
    CString(wchar_t ch, int repeat = 1);
    CString(const std::wstring& text) : s_(text) {}
    CString(std::wstring&& text) noexcept : s_(std::move(text)) {}
    CString(const CString&) = default;
    CString(CString&&) noexcept = default;
    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;
    CString& operator=(const wchar_t* text);
    CString& operator=(wchar_t ch);

    int GetLength() const noexcept { return static_cast<int>(s_.size()); }
    bool IsEmpty() const noexcept { return s_.empty(); }
    void Empty() noexcept { s_.clear(); }
    const wchar_t* GetString() const noexcept { return s_.c_str(); }
    operator const wchar_t*() const noexcept { return s_.c_str(); }
    const std::wstring& str() const noexcept { return s_; }

    wchar_t GetAt(int i) const { return s_.at(static_cast<size_t>(i)); }
    void SetAt(int i, wchar_t ch) { s_.at(static_cast<size_t>(i)) = ch; }
    wchar_t operator[](int i) const { return GetAt(i); }

    CString& operator+=(const CString& o) { s_ += o.s_; return *this; }
    CString& operator+=(const wchar_t* text) { if (text) s_ += text; return *this; }
    CString& operator+=(wchar_t ch) { s_ += ch; return *this; }
    friend CString operator+(const CString& a, const CString& b) { return CString(a.s_ + b.s_); }
    friend CString operator+(const CString& a, const wchar_t* b) { CString r(a); r += b; return r; }
    friend CString operator+(const wchar_t* a, const CString& b) { CString r(a); r += b; return r; }
    friend CString operator+(const CString& a, wchar_t b) { CString r(a); r += b; return r; }

    friend bool operator==(const CString& a, const CString& b) noexcept { return a.s_ == b.s_; }
    friend bool operator==(const CString& a, const wchar_t* b) noexcept { return a.Compare(b) == 0; }
    friend bool operator!=(const CString& a, const CString& b) noexcept { return !(a == b); }
    friend bool operator!=(const CString& a, const wchar_t* b) noexcept { return !(a == b); }
    friend bool operator<(const CString& a, const CString& b) noexcept { return a.s_ < b.s_; }

    // Ordinal comparison (<0, 0, >0); CompareNoCase ignores letter case the way the C runtime does.
    int Compare(const wchar_t* other) const noexcept;
    int CompareNoCase(const wchar_t* other) const noexcept;

    // Printf-style formatting; a text that does not fit grows the buffer a bounded number of times.
    void Format(const wchar_t* format, ...);
    void Format(UINT formatId, ...);
    void FormatV(const wchar_t* format, va_list args);
    void AppendFormat(const wchar_t* format, ...);

    // Loads a string resource from the current resource module; false (and empty) when there is none.
    bool LoadString(UINT id);
    bool LoadString(HINSTANCE module, UINT id);

    // Direct access for API calls that fill a buffer: GetBuffer(n) gives room for n characters and a
    // terminator; ReleaseBuffer(-1) takes the length up to the first zero.
    wchar_t* GetBuffer(int minLength = 0);
    wchar_t* GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);

    CString Left(int count) const;
    CString Right(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    int Find(wchar_t ch, int start = 0) const noexcept;
    int Find(const wchar_t* sub, int start = 0) const noexcept;
    int ReverseFind(wchar_t ch) const noexcept;
    int Replace(const wchar_t* oldText, const wchar_t* newText);
    int Replace(wchar_t oldCh, wchar_t newCh);
    int Remove(wchar_t ch);
    int Delete(int index, int count = 1);
    int Insert(int index, const wchar_t* text);
    CString& MakeUpper();
    CString& Trim();
    CString& TrimLeft();
    CString& TrimRight();
    CString& Trim(const wchar_t* chars);
    CString& TrimLeft(const wchar_t* chars);
    CString& TrimRight(const wchar_t* chars);

    // A new BSTR with the text, owned by the caller (null when out of memory).
    BSTR AllocSysString() const;

private:
    std::wstring s_;
};
