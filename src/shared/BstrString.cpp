/*
 * Implements CBstrString's operations on the BSTR held in m_str. Every change builds a newly
 * allocated BSTR and hands it to Attach instead of editing the held one. Searches and trims stop
 * at the first embedded NUL (TextLength) and refuse a string whose stored length has no terminator
 * at its end (IsValid). Formatting sizes the result with EstimateFormatLength, allocates once and
 * formats, and falls back to an exact measurement when the estimate is short or unknown. The
 * resource loaders feed a loaded pattern into the same FormatV path, and the throwing members
 * raise E_OUTOFMEMORY through fw::ThrowHr when an allocation fails.
 */
#include "shared/BstrString.h"

#include "com/ComError.h"
#include "com/ComModule.h"

#include <cwchar>
#include <cwctype>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Longest text a BSTR can hold (its byte count is a 32-bit value).
constexpr size_t kMaxBstrChars = 0x3FFFFFF0;

// Copies exactly length characters. An empty request gives a null BSTR, which the class treats as
// the empty string, so length 0 can never raise an allocation failure.
BSTR AllocOrRaise(const wchar_t* text, size_t length)
{
    if (length == 0)
        return nullptr;
    BSTR copy = ::SysAllocStringLen(text, static_cast<UINT>(length));
    if (!copy)
        fw::ThrowHr(E_OUTOFMEMORY);
    return copy;
}

// The text up to its first NUL, never beyond the stored length.
size_t TextLength(BSTR s) noexcept
{
    return s ? wcsnlen(s, ::SysStringLen(s)) : 0;
}

wchar_t FoldAscii(wchar_t c) noexcept
{
    // Only A to Z are folded; every other character compares by its code unit.
    return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

// Reads a decimal number at p (0 when no digit follows), saturating rather than overflowing.
long long ReadNumber(const wchar_t*& p) noexcept
{
    long long value = 0;
    // Once the value reaches 0x7FFFFFFF, further digits are consumed but not added, so p always
    // ends past the whole digit run. For example, "123x" gives 123 and leaves p at x.
    for (; *p >= L'0' && *p <= L'9'; ++p)
        if (value < 0x7FFFFFFF)
            value = value * 10 + (*p - L'0');
    return value;
}

// Ends a variable argument list however the formatting ends.
class ArgumentsEnd {
public:
    // Holds a reference, so the va_end in the destructor ends the caller's own list, also when
    // FormatV throws.
    explicit ArgumentsEnd(va_list& args) noexcept : args_(args) {}
    ~ArgumentsEnd() { va_end(args_); }
    ArgumentsEnd(const ArgumentsEnd&) = delete;
    ArgumentsEnd& operator=(const ArgumentsEnd&) = delete;

private:
    va_list& args_;
};

} // namespace

// A length of zero or less leaves m_str null without reading text. Otherwise exactly length
// characters are copied, even past a NUL in text.
CBstrString::CBstrString(int length, const wchar_t* text)
{
    if (length > 0)
        m_str = AllocOrRaise(text, static_cast<size_t>(length));
}

CBstrString& CBstrString::Assign(const wchar_t* text) noexcept
{
    // Self-assignment is caught by pointer identity alone; any other pointer takes the copying
    // path.
    if (m_str && text == m_str)
        return *this;
    // Copy before freeing: text may point into the held string.
    Attach(text ? ::SysAllocString(text) : nullptr);
    return *this;
}

bool CBstrString::IsValid() const noexcept
{
    const unsigned int length = Length();
    // A null or zero-length string counts as valid. Otherwise the character at the stored length
    // must be the terminator.
    return length == 0 || m_str[length] == L'\0';
}

int CBstrString::Find(wchar_t ch, int start) const noexcept
{
    // start must lie inside the stored length. A start beyond the first embedded NUL is refused
    // too, since wcschr stops at that NUL and would never reach the rest.
    if (!IsValid() || start < 0 || static_cast<unsigned int>(start) >= Length())
        return -1;
    const size_t text = TextLength(m_str);
    if (static_cast<size_t>(start) > text)
        return -1;
    // The returned index counts from the beginning of the string, not from start.
    const wchar_t* hit = std::wcschr(m_str + start, ch);
    return hit ? static_cast<int>(hit - m_str) : -1;
}

int CBstrString::Find(const wchar_t* sub, int start) const noexcept
{
    // A null sub or an empty held string gives -1, so even an empty sub is not found in an empty
    // string.
    if (!sub || !IsValid() || IsEmpty() || start < 0 || static_cast<unsigned int>(start) >= Length())
        return -1;
    if (static_cast<size_t>(start) > TextLength(m_str))
        return -1;
    const wchar_t* hit = std::wcsstr(m_str + start, sub);
    return hit ? static_cast<int>(hit - m_str) : -1;
}

CBstrString CBstrString::Left(int count) const noexcept
{
    // Lengths are widened to long long so that clamping cannot wrap. Left(-1) gives an empty
    // string, and Left(99) on a 5-character string copies all 5.
    const long long length = Length();
    long long n = count < 0 ? 0 : count;
    if (n > length)
        n = length;
    CBstrString result;
    result.m_str = ::SysAllocStringLen(m_str, static_cast<UINT>(n));
    return result;
}

CBstrString CBstrString::Mid(int start, int count) const noexcept
{
    const long long length = Length();
    // start and count are clamped separately. On "abcdef", Mid(3, 10) copies the 3 characters from
    // index 3, and Mid(9, 2) gives an empty string.
    long long from = start < 0 ? 0 : start;
    long long n = count < 0 ? 0 : count;
    if (from > length)
        from = length;
    if (from + n > length)
        n = length - from;
    CBstrString result;
    result.m_str = ::SysAllocStringLen(m_str ? m_str + from : nullptr, static_cast<UINT>(n));
    return result;
}

CBstrString CBstrString::Mid(int start) const noexcept
{
    // Clamps the remaining count into int before delegating. A negative remainder becomes a
    // negative count, which the two-argument Mid turns into an empty result.
    const long long rest = static_cast<long long>(Length()) - start;
    return Mid(start, rest > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(rest));
}

int CBstrString::Delete(int index, int count)
{
    const long long length = Length();
    // head is the number of characters kept before index, and tailStart is where the kept tail
    // begins; both are clamped to [0, length]. On "abcdef", Delete(-2, 5) gives head 0 and
    // tailStart 3, leaving "def", while Delete(2, 2) keeps "ab" and "ef".
    long long head = index < 0 ? 0 : index;
    if (head > length)
        head = length;
    long long tailStart = static_cast<long long>(index) + (count < 0 ? 0 : count);
    if (tailStart < 0)
        tailStart = 0;
    if (tailStart > length)
        tailStart = length;
    const long long tail = length - tailStart;
    // Allocated even when head + tail is 0, so deleting everything leaves an empty BSTR rather
    // than a null one.
    BSTR joined = ::SysAllocStringLen(nullptr, static_cast<UINT>(head + tail));
    if (!joined)
        fw::ThrowHr(E_OUTOFMEMORY);
    if (head)
        std::memcpy(joined, m_str, static_cast<size_t>(head) * sizeof(wchar_t));
    if (tail)
        std::memcpy(joined + head, m_str + tailStart, static_cast<size_t>(tail) * sizeof(wchar_t));
    Attach(joined);
    // Returns the new length, which equals the old one when count is 0 or index lies past the end.
    return static_cast<int>(Length());
}

void CBstrString::TrimLeft()
{
    if (IsEmpty() || !IsValid())
        return;
    // Stops at the first NUL as well as at the first character that is not white space under the
    // current C locale.
    const wchar_t* p = m_str;
    while (*p && std::iswspace(*p))
        ++p;
    if (p == m_str)
        return;
    // SysAllocString copies only up to the first NUL, so anything after an embedded NUL is
    // dropped.
    BSTR rest = ::SysAllocString(p);
    if (!rest)
        fw::ThrowHr(E_OUTOFMEMORY);
    Attach(rest);
}

void CBstrString::TrimRight()
{
    if (IsEmpty() || !IsValid())
        return;
    // Works on the text before the first embedded NUL; when blanks are trimmed, whatever followed
    // that NUL is dropped with them.
    const size_t text = TextLength(m_str);
    size_t keep = text;
    while (keep > 0 && std::iswspace(m_str[keep - 1]))
        --keep;
    if (keep == text)
        return;
    // Trimming everything leaves a null string, because AllocOrRaise returns null for length 0.
    Attach(AllocOrRaise(m_str, keep));
}

bool CBstrString::LessNoCase(const wchar_t* other) const noexcept
{
    // Null sorts first: a null string is less than any non-null text, and nothing is less than a
    // null string.
    if (!m_str)
        return other != nullptr;
    if (!other)
        return false;
    const wchar_t* a = m_str;
    const wchar_t* b = other;
    wchar_t ca = FoldAscii(*a);
    wchar_t cb = FoldAscii(*b);
    // Advances while the folded characters match; the first difference or terminator decides the
    // order.
    while (ca && cb && ca == cb) {
        ca = FoldAscii(*++a);
        cb = FoldAscii(*++b);
    }
    // The comparison runs reversed, so "b" counts as less than "a". A longer string with the same
    // prefix is also less: "abc" is less than "ab", because cb is 0 while ca is c.
    return static_cast<unsigned short>(cb) < static_cast<unsigned short>(ca);
}

size_t CBstrString::EstimateFormatLength(const wchar_t* p, va_list argsIn, bool& known)
{
    // Scans a copy of the argument list, so the caller's args stay unread for the formatting
    // passes.
    known = true;
    va_list args;
    va_copy(args, argsIn);
    long long estimate = 0;
    while (*p) {
        if (*p != L'%') {
            ++estimate;
            ++p;
            continue;
        }
        ++p;
        // %% prints one character and reads no argument.
        if (*p == L'%') {
            ++estimate;
            ++p;
            continue;
        }
        long long width = 0;
        long long precision = 0;
        long long item = 0;
        // Among the flags, # reserves two characters for a prefix such as 0x, and * takes the
        // width from the next int argument, in the order the formatter reads them.
        for (; *p == L'#' || *p == L'*' || *p == L'-' || *p == L'+' || *p == L'0' || *p == L' '; ++p) {
            if (*p == L'#')
                estimate += 2;
            else if (*p == L'*')
                width = va_arg(args, int);
        }
        // A width taken from * means no digits are read. A 0 flag has already been consumed as a
        // flag, so "%05d" reads width 5.
        if (width == 0)
            width = ReadNumber(p);
        if (*p == L'.') {
            ++p;
            if (*p == L'*') {
                precision = va_arg(args, int);
                ++p;
            } else {
                precision = ReadNumber(p);
            }
        }
        // h marks a narrow argument and l a wide one; F, L and N are skipped without changing the
        // size.
        enum class Size { None, Narrow, Wide } size = Size::None;
        if (*p == L'h') {
            size = Size::Narrow;
            ++p;
        } else if (*p == L'l') {
            size = Size::Wide;
            ++p;
        } else if (*p == L'F' || *p == L'L' || *p == L'N') {
            ++p;
        }
        const wchar_t conversion = *p;
        // When the pattern ends inside a conversion, the scan ends with what it has counted so
        // far, and the estimate stays known.
        if (!conversion)
            break;
        ++p;
        bool text = false;
        switch (conversion) {
        case L'c':
        case L'C':
            (void)va_arg(args, int);
            item = 2;
            text = true;
            break;
        case L's':
        case L'S': {
            // Plain %s is a wide string and plain %S a narrow one; h or l overrides either.
            const bool wide = size == Size::Wide || (size == Size::None && conversion == L's');
            // Bounded by the precision: the formatter reads no further either.
            const size_t limit = precision > 0 ? static_cast<size_t>(precision) : static_cast<size_t>(-1);
            if (wide) {
                const wchar_t* s = va_arg(args, const wchar_t*);
                // A null pointer is counted as 6 characters, and any string counts as at least 1.
                item = s ? static_cast<long long>(wcsnlen(s, limit)) : 6;
            } else {
                const char* s = va_arg(args, const char*);
                item = s ? static_cast<long long>(strnlen(s, limit)) : 6;
            }
            if (item < 1)
                item = 1;
            text = true;
            break;
        }
        case L'd':
        case L'i':
        case L'o':
        case L'u':
        case L'x':
        case L'X':
        case L'p':
            (void)va_arg(args, int);
            // Integers and pointers count at least 32 characters, or width plus precision when
            // that is larger: "%40.5d" counts 45.
            item = width + precision > 32 ? width + precision : 32;
            break;
        case L'e':
        case L'f':
        case L'g':
        case L'G':
            (void)va_arg(args, double);
            // Floating values count at least 128 characters, or width plus precision when that is
            // larger.
            item = width + precision > 128 ? width + precision : 128;
            break;
        case L'n':
            (void)va_arg(args, void*);
            // %n prints nothing, but its pointer argument must still be stepped over so that later
            // arguments line up.
            item = 0;
            break;
        default:
            // The formatter may take an argument here that the scan cannot size; stop reading arguments.
            known = false;
            va_end(args);
            return static_cast<size_t>(estimate < 0 ? 0 : estimate);
        }
        // For characters and strings, the field widens to the width and a nonzero precision caps
        // it. "%10s" with "abc" counts 10, and "%.2s" with "abcdef" counts 2.
        if (text) {
            if (width > item)
                item = width;
            if (precision != 0 && precision < item)
                item = precision;
        }
        if (item > 0)
            estimate += item;
    }
    va_end(args);
    return static_cast<size_t>(estimate < 0 ? 0 : estimate);
}

void CBstrString::FormatV(const wchar_t* pattern, va_list args)
{
    // A null pattern empties the string instead of formatting.
    if (!pattern) {
        Empty();
        return;
    }
    bool known = false;
    const size_t estimate = EstimateFormatLength(pattern, args, known);
    // An estimate above kMaxBstrChars could not be held by a BSTR, so it goes straight to exact
    // measurement.
    if (known && estimate <= kMaxBstrChars) {
        // Normal case: one allocation at the estimate, shrunk to the formatted length.
        BSTR result = ::SysAllocStringLen(nullptr, static_cast<UINT>(estimate));
        if (result) {
            va_list pass;
            va_copy(pass, args);
            // The buffer holds estimate characters plus the terminator slot SysAllocStringLen
            // adds, hence a count of estimate + 1. A negative return means the output did not fit.
            const int written = _vsnwprintf(result, estimate + 1, pattern, pass);
            va_end(pass);
            if (written >= 0 && static_cast<size_t>(written) <= estimate) {
                result[written] = L'\0';
                // Shrinks the BSTR so that its stored length matches the text. For example, "%d"
                // with 7 is estimated at 32 characters and ends at length 1.
                if (static_cast<size_t>(written) < estimate && !::SysReAllocStringLen(&result, result, written)) {
                    ::SysFreeString(result);
                    fw::ThrowHr(E_OUTOFMEMORY);
                }
                Attach(result);
                return;
            }
            ::SysFreeString(result);
        }
    }
    // The estimate was short or could not be made: measure exactly, then format into a buffer of that size.
    va_list measure;
    va_copy(measure, args);
    // _vscwprintf gives the exact character count without writing anything. A negative count means
    // the pattern cannot be formatted with these arguments, and the string is emptied.
    const int needed = _vscwprintf(pattern, measure);
    va_end(measure);
    if (needed < 0) {
        Empty();
        return;
    }
    BSTR result = ::SysAllocStringLen(nullptr, static_cast<UINT>(needed));
    if (!result)
        fw::ThrowHr(E_OUTOFMEMORY);
    va_list pass;
    va_copy(pass, args);
    int written = _vsnwprintf(result, static_cast<size_t>(needed) + 1, pattern, pass);
    va_end(pass);
    // A result outside [0, needed] is clamped so that the terminator below stays inside the
    // buffer.
    if (written < 0 || written > needed)
        written = needed;
    result[written] = L'\0';
    if (written < needed && !::SysReAllocStringLen(&result, result, written)) {
        ::SysFreeString(result);
        fw::ThrowHr(E_OUTOFMEMORY);
    }
    Attach(result);
}

void CBstrString::Format(const wchar_t* pattern, ...)
{
    va_list args;
    va_start(args, pattern);
    const ArgumentsEnd end(args);
    FormatV(pattern, args);
}

bool CBstrString::LoadString(HINSTANCE module, UINT id)
{
    constexpr int kFirst = 512;
    wchar_t buffer[kFirst];
    const int n = ::LoadStringW(module, id, buffer, kFirst);
    // LoadStringW cuts long texts without saying so. A count of 511 or more in the 512-slot buffer
    // may therefore be cut, so only shorter counts are taken at once. A count of 0 empties the
    // string.
    if (n < kFirst - 1) {
        if (n <= 0) {
            Empty();
            return false;
        }
        // On allocation failure, returns false and keeps the old value.
        BSTR text = ::SysAllocStringLen(buffer, static_cast<UINT>(n));
        if (!text)
            return false;
        Attach(text);
        return true;
    }
    // The text may have been cut: grow the buffer until the whole text fits with room to spare.
    for (int size = 2 * kFirst;; size += kFirst) {
        std::unique_ptr<wchar_t[]> heap(new (std::nothrow) wchar_t[size]);
        if (!heap)
            return false;
        const int got = ::LoadStringW(module, id, heap.get(), size);
        if (got <= 0)
            return false;
        // A cut text fills size - 1 slots, so a count at most size - 2 is known to be whole.
        if (got <= size - 2) {
            BSTR text = ::SysAllocStringLen(heap.get(), static_cast<UINT>(got));
            if (!text)
                return false;
            Attach(text);
            return true;
        }
    }
}

bool CBstrString::LoadModuleString(UINT id)
{
    // Without a current module object nothing is loaded, and the string keeps its value.
    const CComModule* module = CComModule::Current();
    return module && LoadString(module->GetResourceInstance(), id);
}

bool CBstrString::FormatResource(UINT id, HINSTANCE module, ...)
{
    CBstrString pattern;
    if (!(module ? pattern.LoadString(module, id) : pattern.LoadModuleString(id)))
        return false;
    va_list args;
    va_start(args, module);
    const ArgumentsEnd end(args);
    // The loaded pattern converts to its BSTR. LoadString succeeds only for a non-empty text, so
    // FormatV formats rather than empties.
    FormatV(pattern, args);
    return true;
}

void CBstrString::FormatModuleResource(UINT id, ...)
{
    CBstrString pattern;
    // A failed load is silent here: nothing is reported, and the string keeps its value.
    if (!pattern.LoadModuleString(id))
        return;
    va_list args;
    va_start(args, id);
    const ArgumentsEnd end(args);
    FormatV(pattern, args);
}

CBstrString operator+(const CBstrString& left, const wchar_t* text)
{
    // Appends to a copy, so left itself is never changed.
    CBstrString result(left);
    result += text;
    return result;
}
