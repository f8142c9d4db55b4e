/*
 * Converts among the host's path forms: simple "[PX];;first;;second" paths, ten-field tagged
 * paths, paths under a display root, and test-id paths. Null inputs are read as empty text through
 * View, and root matching folds only ASCII letters. Every BSTR goes through Hand, which throws on
 * allocation failure rather than returning an error, so out-of-memory leaves these functions as an
 * exception. Callers get 0 or 1 for yes or no, and HRESULTs elsewhere.
 */
#include "edition8/PXPathMarkers.h"

#include "com/ComError.h"
#include "shared/WindowUtils.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>

namespace {

constexpr std::wstring_view kPX = L"[PX]";
constexpr std::wstring_view kSeparator = L";;";
// Both roots end in a blank; matching that drops the blank goes through WithoutTrailingBlank, so
// "[Lumbra]x" is recognised there as well.
constexpr std::wstring_view kDisplayRoot = L"[Lumbra] ";
constexpr std::wstring_view kOlderRoot = L"[Praxdeck] ";
constexpr std::wstring_view kSpacedRoot = L"[Lumbra Hub]";
constexpr std::wstring_view kTestIdKey = L"TEST_ID";
// Where the first field of "[PX];;first;;second" begins.
constexpr size_t kFirstFieldAt = kPX.size() + kSeparator.size();

// A kind is compared without letter case but written back in the spelling shown here; a null or
// unknown kind becomes "Test".
constexpr const wchar_t* kKindWords[] = {L"BusinessComponent", L"ApplicationArea"};
constexpr wchar_t kOtherKind[] = L"Test";

std::wstring_view View(const wchar_t* text)
{
    return text ? std::wstring_view(text) : std::wstring_view();
}

bool StartsWith(std::wstring_view text, std::wstring_view prefix)
{
    // substr clamps to the text's length, so text shorter than the prefix compares unequal rather
    // than failing.
    return text.substr(0, prefix.size()) == prefix;
}

// Only A to Z are folded: the roots are plain ASCII and stored paths are compared that way by the host.
std::wstring LowerAscii(std::wstring_view text)
{
    std::wstring lower(text);
    for (wchar_t& c : lower)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    return lower;
}

bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix)
{
    return text.size() >= prefix.size() && LowerAscii(text.substr(0, prefix.size())) == LowerAscii(prefix);
}

std::wstring_view TrimLeading(std::wstring_view text)
{
    size_t i = 0;
    while (i < text.size() && std::iswspace(text[i]))
        ++i;
    return text.substr(i);
}

std::wstring_view WithoutTrailingBlank(std::wstring_view root)
{
    // Drops the last character unconditionally, so it suits only roots ending in their blank.
    return root.substr(0, root.size() - 1);
}

HRESULT Hand(std::wstring_view text, BSTR* out)
{
    *out = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (!*out)
        fw::ThrowHr(E_OUTOFMEMORY);
    return S_OK;
}

// For example, n = 3 gives "#3#"; 16 characters hold the longest int tag, "#-2147483648#", with
// its terminator.
std::wstring Tag(int n)
{
    wchar_t tag[16];
    std::swprintf(tag, std::size(tag), L"#%d#", n);
    return tag;
}

// Where field n's text begins and ends in a tagged path: between its tag and the tag's next occurrence.
bool FindField(std::wstring_view path, int n, size_t& begin, size_t& end)
{
    // Only the first occurrence of the tag opens the field, and the next occurrence closes it. In
    // "#2#abc#2#" the field runs from 3 to 6; a field whose text holds its own tag ends early.
    const std::wstring tag = Tag(n);
    const size_t first = path.find(tag);
    if (first == std::wstring_view::npos)
        return false;
    begin = first + tag.size();
    end = path.find(tag, begin);
    return end != std::wstring_view::npos;
}

bool Field(std::wstring_view path, int n, std::wstring& field)
{
    size_t begin = 0, end = 0;
    if (!FindField(path, n, begin, end))
        return false;
    field.assign(path.substr(begin, end - begin));
    return true;
}

// The text after the root of a path carrying the display root or the older root. Both are recognised past
// leading white space and in any letter case, as IsRootMarkedPath recognises them, so that every path it
// accepts has a display form.
bool TextAfterDisplayRoot(std::wstring_view path, std::wstring_view& rest)
{
    path = TrimLeading(path);
    // The older root is checked first and needs its blank. The display root needs none, and at
    // most one space after it is removed: "[Lumbra]  x" leaves " x".
    if (StartsWithNoCase(path, kOlderRoot)) {
        rest = path.substr(kOlderRoot.size());
        return true;
    }
    const std::wstring_view bare = WithoutTrailingBlank(kDisplayRoot);
    if (StartsWithNoCase(path, bare)) {
        rest = path.substr(bare.size());
        if (!rest.empty() && rest.front() == L' ')
            rest.remove_prefix(1);
        return true;
    }
    return false;
}

HRESULT StripRoots(const wchar_t* path, BSTR* out, std::initializer_list<std::wstring_view> roots)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    const std::wstring_view trimmed = TrimLeading(View(path));
    // Roots are tried in order without their trailing blank, and white space after the root is
    // trimmed: "[Lumbra]   a" gives "a".
    for (std::wstring_view root : roots) {
        if (root.back() == L' ')
            root = WithoutTrailingBlank(root);
        if (StartsWithNoCase(trimmed, root))
            return Hand(TrimLeading(trimmed.substr(root.size())), out);
    }
    return E_FAIL;
}

bool IsAbsolute(std::wstring_view path)
{
    // A drive letter and colon, or a leading double backslash (UNC).
    return (path.size() >= 2 && std::iswalpha(path[0]) && path[1] == L':') || StartsWith(path, L"\\\\");
}

// A test id: decimal, greater than 0, within the range of the stored 32-bit value. Text after the digits is
// ignored, as the host's older files may carry it.
bool ParseTestId(const wchar_t* text, long& id)
{
    // The caller passes non-null text. wcstoll skips leading white space and accepts a sign, so
    // "+5" reads as 5 and "-3" is refused by the value check; "42abc" gives 42.
    if (!*text)
        return false;
    errno = 0;
    wchar_t* end = nullptr;
    const long long value = std::wcstoll(text, &end, 10);
    if (end == text || errno == ERANGE || value <= 0 || value > INT_MAX)
        return false;
    id = static_cast<long>(value);
    return true;
}

void RemoveAll(std::wstring& text, std::wstring_view what)
{
    // Removes every occurrence anywhere in the text, not only a leading one.
    for (size_t at = text.find(what); at != std::wstring::npos; at = text.find(what, at))
        text.erase(at, what.size());
}

} // namespace

void GetRepositoryRootMarker(BSTR* out)
{
    if (out)
        Hand(kDisplayRoot, out);
}

void GetRepositoryDisplayMarker(BSTR* out)
{
    if (out)
        Hand(kSpacedRoot, out);
}

int GetPXPathKind(const wchar_t* path)
{
    const std::wstring_view text = View(path);
    // "[PX]x;;y" gives 1: the first ";;" has to follow "[PX]" directly.
    return StartsWith(text, kPX) && text.find(kSeparator) == kPX.size() ? 0 : 1;
}

int IsRootMarkedPath(const wchar_t* path)
{
    const std::wstring_view text = TrimLeading(View(path));
    // The display root is matched without its blank and the older root with it, as
    // TextAfterDisplayRoot matches them.
    return StartsWithNoCase(text, WithoutTrailingBlank(kDisplayRoot)) || StartsWithNoCase(text, kOlderRoot) ? 0 : 1;
}

HRESULT MakeRepositoryDisplayPath(const wchar_t* path, BSTR* out)
{
    if (!out)
        return E_INVALIDARG;
    *out = nullptr;
    if (IsBlankText(path))
        return E_INVALIDARG;
    std::wstring_view rest;
    if (!TextAfterDisplayRoot(path, rest))
        return E_FAIL;
    // For example "  [praxdeck] a\b" becomes "[Lumbra] a\b".
    return Hand(std::wstring(kDisplayRoot) + std::wstring(rest), out);
}

HRESULT ResolvePXPath(const wchar_t* path, BSTR* out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    const std::wstring_view text = View(path);
    // An absolute path is returned as it is, without checking for any marker.
    if (IsAbsolute(text))
        return Hand(text, out);
    if (GetPXPathKind(path) != 0)
        return E_FAIL;
    // The second separator is searched from the first field's start at 6. "[PX];;Tests;;Login"
    // gives "[Lumbra] Tests\Login", "[PX];;Tests;;x" gives "[Lumbra] Tests", and "[PX];;Tests"
    // gives E_FAIL.
    const size_t separator = text.find(kSeparator, kFirstFieldAt);
    if (separator == std::wstring_view::npos)
        return E_FAIL;
    std::wstring resolved(kDisplayRoot);
    resolved += text.substr(kFirstFieldAt, separator - kFirstFieldAt);
    // A single character after the separator is not taken as a second field: older files end some paths
    // with one.
    const std::wstring_view second = text.substr(separator + kSeparator.size());
    if (second.size() > 1) {
        resolved += L'\\';
        resolved += second;
    }
    return Hand(resolved, out);
}

HRESULT StripRootMarker(const wchar_t* path, BSTR* out)
{
    return StripRoots(path, out, {kDisplayRoot, kOlderRoot});
}

HRESULT StripDisplayRootMarker(const wchar_t* path, BSTR* out)
{
    return StripRoots(path, out, {kSpacedRoot});
}

HRESULT FormatLumbraPath(const wchar_t* first, const wchar_t* second, BSTR* out)
{
    if (!out)
        return E_POINTER;
    // The backslash is always written, so an empty second still ends the path with one: "[Lumbra]
    // a\".
    return Hand(std::wstring(kDisplayRoot) + std::wstring(View(first)) + L'\\' + std::wstring(View(second)), out);
}

HRESULT ConvertMarkedPathToPX(const wchar_t* path, BSTR* out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    const std::wstring_view text = View(path);
    // Unlike IsRootMarkedPath, this matching keeps letter case, keeps the root's blank and trims
    // nothing. "[Lumbra] a\b" gives "[PX];;a\b;;".
    for (std::wstring_view root : {kDisplayRoot, kOlderRoot}) {
        if (StartsWith(text, root))
            return FormatPXPath(std::wstring(text.substr(root.size())).c_str(), L"", out);
    }
    return E_FAIL;
}

HRESULT FormatPXPath(const wchar_t* first, const wchar_t* second, BSTR* out)
{
    if (!out)
        return E_POINTER;
    // Fields are not escaped; because SplitMarkedPath cuts at the first ";;" after the marker, a
    // first field holding ";;" does not come back whole.
    std::wstring path(kPX);
    path += kSeparator;
    path += View(first);
    path += kSeparator;
    path += View(second);
    return Hand(path, out);
}

HRESULT SplitMarkedPath(const wchar_t* path, BSTR* first, BSTR* second)
{
    if (!first && !second)
        return E_POINTER;
    if (first)
        *first = nullptr;
    if (second)
        *second = nullptr;
    const std::wstring_view text = View(path);
    // The leading six characters are skipped without checking that they are "[PX];;".
    if (text.size() < kFirstFieldAt)
        return E_FAIL;
    const size_t separator = text.find(kSeparator, kFirstFieldAt);
    if (separator == std::wstring_view::npos)
        return E_FAIL;
    if (first)
        Hand(text.substr(kFirstFieldAt, separator - kFirstFieldAt), first);
    if (second) {
        try {
            Hand(text.substr(separator + kSeparator.size()), second);
        } catch (...) {
            if (first) {
                ::SysFreeString(*first);
                *first = nullptr;
            }
            throw;
        }
    }
    return S_OK;
}

HRESULT FormatBusinessComponentPath(const wchar_t* folder, const wchar_t* field4, const wchar_t* field3,
                                    const wchar_t* field5, const wchar_t* field6, const wchar_t* name, long number,
                                    const wchar_t* field9, BSTR* out, const wchar_t* kind)
{
    if (!out)
        return E_POINTER;
    const wchar_t* kindWord = kOtherKind;
    for (const wchar_t* word : kKindWords)
        if (kind && _wcsicmp(kind, word) == 0)
            kindWord = word;
    wchar_t numberText[16];
    std::swprintf(numberText, std::size(numberText), L"%d", static_cast<int>(number));
    // Fields go in tag order 1 to 10 whatever the parameter order: field 2 is the folder, 7 the
    // name, 8 the number, 10 the kind word.
    const std::wstring_view fields[] = {kPX,          View(folder), View(field3), View(field4), View(field5),
                                        View(field6), View(name),   numberText,   View(field9), kindWord};
    std::wstring path;
    int n = 1;
    for (std::wstring_view field : fields) {
        const std::wstring tag = Tag(n++);
        path += tag;
        path += field;
        path += tag;
    }
    return Hand(path, out);
}

bool ExtractMarkerField(const wchar_t* path, BSTR* field, int n)
{
    std::wstring text;
    if (!field || !Field(View(path), n, text))
        return false;
    BSTR found = nullptr;
    // The new string is made before the old one is freed, so a throw leaves *field as it was. The
    // caller's previous BSTR, which must be its own or null, is released.
    Hand(text, &found);
    ::SysFreeString(*field);
    *field = found;
    return true;
}

bool ReplaceTaggedField(BSTR* path, const wchar_t* text, int n)
{
    if (!path)
        return false;
    // A null BSTR reads as empty, because SysStringLen of null is 0; the length comes from the
    // BSTR, so embedded nulls are kept.
    const std::wstring_view current(*path ? *path : L"", ::SysStringLen(*path));
    size_t begin = 0, end = 0;
    if (!FindField(current, n, begin, end))
        return false;
    // Both tags stay, and only the text between them changes.
    std::wstring replaced(current.substr(0, begin));
    replaced += View(text);
    replaced += current.substr(end);
    BSTR made = nullptr;
    Hand(replaced, &made);
    ::SysFreeString(*path);
    *path = made;
    return true;
}

int IsPXMarkedPath(const wchar_t* path)
{
    std::wstring marker;
    // Field 1 must be exactly "[PX]"; a simple "[PX];;" path has no tags and gives 1.
    return Field(View(path), 1, marker) && marker == kPX ? 0 : 1;
}

HRESULT GetPXPathFolder(const wchar_t* path, BSTR* out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    std::wstring folder;
    if (IsPXMarkedPath(path) != 0 || !Field(View(path), 2, folder))
        return E_FAIL;
    return Hand(folder, out);
}

HRESULT MakePXPathFromTagged(const wchar_t* path, BSTR* out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    std::wstring folder, name;
    if (IsPXMarkedPath(path) != 0 || !Field(View(path), 2, folder))
        return E_FAIL;
    Field(View(path), 7, name); // a missing name leaves the second field empty
    return FormatPXPath(folder.c_str(), name.c_str(), out);
}

HRESULT FormatTestIdPath(long testId, BSTR* out)
{
    if (!out)
        return E_POINTER;
    wchar_t path[64];
    // Id 7 gives "[Praxdeck]  TEST_ID=7". ParseTestIdPath reads any run of white space there, but
    // refuses ids below 1 that this still writes.
    std::swprintf(path, std::size(path), L"[Praxdeck]  TEST_ID=%d", static_cast<int>(testId));
    return Hand(path, out);
}

HRESULT ParseTestIdPath(const wchar_t* path, long* testId)
{
    // The results 0 and 1 are numerically S_OK and S_FALSE, so SUCCEEDED holds for both; callers
    // must compare with 0.
    if (!testId)
        return E_INVALIDARG;
    *testId = -1;
    const std::wstring_view root = WithoutTrailingBlank(kOlderRoot);
    std::wstring text(View(path));
    // The root is matched with its letter case and with no leading white space, unlike
    // IsRootMarkedPath.
    if (!StartsWith(text, root))
        return 1;
    RemoveAll(text, root);
    text.erase(0, text.size() - TrimLeading(text).size());
    if (!StartsWith(text, kTestIdKey))
        return 1;
    RemoveAll(text, kTestIdKey);
    // The "=" must follow the key directly, with no white space between.
    if (!StartsWith(text, L"="))
        return 1;
    long id = 0;
    // Skips the "=" so the digits are parsed.
    if (!ParseTestId(text.c_str() + 1, id))
        return 1;
    *testId = id;
    return 0;
}

int IsTestIdPath(const wchar_t* path)
{
    long id = -1;
    return ParseTestIdPath(path, &id) == 0 ? 0 : 1;
}
