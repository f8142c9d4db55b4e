/*
 * Converts among three forms of a path and maps each to a file on disk. A marked path is a marker,
 * ";;" and the rest; a display path is a root text and the rest; anything else is plain. ParsePath
 * sorts a path into one of these forms. LocalPath, DisplayPath and MarkedPath each start from
 * ParsePath: plain paths go through Absolute, and repository paths are rebuilt from their kind and
 * rest. The repository root and the test folder are read through AnswerText on each call, so a
 * changed answer applies to the next call.
 */
#include "Paths.h"
#include "Script.h"
#include <windows.h>
#include <shlwapi.h>
#include <cwchar>

namespace standin {
namespace {

// kind is the number ParsePath reports for the marker. Only kind 4 changes behaviour later:
// LocalPath puts it under "Resources", and DisplayPath uses the resource root for it.
struct Marker {
    const wchar_t* text;
    int kind;
};
// Markers compare case-sensitively and must be followed directly by ";;". For example,
// "[LH-TEST];;a\\b.txt" gives kind 1 and rest "a\\b.txt", while "[LH-TEST]a" falls through to the
// display and plain checks.
const Marker kMarkers[] = {{L"[PX]", 0}, {L"[LH-TEST]", 1}, {L"[LH-ATTACH]", 2}, {L"[LH-FOLDER]", 3},
                           {L"[LH-RESOURCE]", 4}};
// The trailing space belongs to the prefix. "[Lumbra]x" with no space is therefore not a display
// path and stays plain.
const wchar_t kRoot[] = L"[Lumbra] ";
const wchar_t kResourceRoot[] = L"[Lumbra\\Resources] ";

// Only as many characters as the prefix holds are compared, ignoring case. A text shorter than the
// prefix mismatches at its terminator.
bool StartsWithNoCase(const wchar_t* text, const wchar_t* prefix)
{
    return _wcsnicmp(text, prefix, std::wcslen(prefix)) == 0;
}

// An empty path stays empty. A relative path is joined to the test folder when one is set, and
// GetFullPathNameW then resolves "." and "..". With no test folder, the path resolves against the
// current directory.
std::wstring Absolute(const std::wstring& path)
{
    if (path.empty()) return path;
    std::wstring joined = path;
    if (PathIsRelativeW(path.c_str())) {
        std::wstring folder = TestFolder();
        if (!folder.empty()) {
            // Example: folder "C:\\T" and path "a.txt" join to "C:\\T\\a.txt". A folder already
            // ending in a backslash gets no second one.
            if (folder.back() != L'\\') folder += L'\\';
            joined = folder + path;
        }
    }
    wchar_t full[MAX_PATH * 2];
    DWORD n = GetFullPathNameW(joined.c_str(), MAX_PATH * 2, full, nullptr);
    // GetFullPathNameW returns the size it needs when the buffer is too small, so n >= the buffer
    // size is treated like failure, and the joined text is returned unresolved.
    if (n == 0 || n >= MAX_PATH * 2) return joined;
    return full;
}

} // namespace

// A null path gives form Plain, kind -1 and an empty rest. The marked forms are tried before the
// display roots.
ParsedPath ParsePath(const wchar_t* path)
{
    ParsedPath parsed;
    if (!path) return parsed;
    for (const Marker& m : kMarkers) {
        size_t length = std::wcslen(m.text);
        // rest begins after both the marker and ";;".
        if (std::wcsncmp(path, m.text, length) == 0 && std::wcsncmp(path + length, L";;", 2) == 0) {
            parsed.form = PathForm::Marked;
            parsed.kind = m.kind;
            parsed.rest = path + length + 2;
            return parsed;
        }
    }
    if (StartsWithNoCase(path, kResourceRoot)) {
        parsed.form = PathForm::Display;
        parsed.kind = 4;
        parsed.rest = path + std::wcslen(kResourceRoot);
    } else if (StartsWithNoCase(path, kRoot)) {
        parsed.form = PathForm::Display;
        parsed.kind = 0;
        parsed.rest = path + std::wcslen(kRoot);
    } else {
        parsed.rest = path;
    }
    return parsed;
}

// A non-empty "Repository.Root" answer is used as it stands. Otherwise the folder
// HostStandinsRepository is placed in the temp path, which GetTempPathW ends with a backslash. If
// that call fails or the path does not fit, the fallback is ".\\".
std::wstring RepositoryRoot()
{
    std::wstring root = AnswerText(L"Repository.Root", L"");
    if (!root.empty()) return root;
    wchar_t temp[MAX_PATH];
    DWORD n = GetTempPathW(MAX_PATH, temp);
    std::wstring base = (n > 0 && n < MAX_PATH) ? temp : L".\\";
    return base + L"HostStandinsRepository";
}

std::wstring TestFolder() { return AnswerText(L"Test.Folder", L""); }

// Every non-plain path lands under the repository root. Kinds 1 to 3 and display kind 0 all map to
// the root itself. Leading slashes of the rest are stripped, so "[PX];;\\x\\y" gives root +
// "\\x\\y" with one separator.
std::wstring LocalPath(const wchar_t* path)
{
    ParsedPath parsed = ParsePath(path);
    if (parsed.form == PathForm::Plain) return Absolute(parsed.rest);
    std::wstring local = RepositoryRoot();
    if (parsed.kind == 4) local += L"\\Resources";
    std::wstring rest = parsed.rest;
    while (!rest.empty() && (rest.front() == L'\\' || rest.front() == L'/')) rest.erase(0, 1);
    return local + L"\\" + rest;
}

// A display path comes back exactly as given, in its own case. A marked path keeps its rest, and
// its kind picks the root: "[LH-ATTACH];;a" gives "[Lumbra] a".
std::wstring DisplayPath(const wchar_t* path)
{
    ParsedPath parsed = ParsePath(path);
    switch (parsed.form) {
    case PathForm::Plain: return Absolute(parsed.rest);
    case PathForm::Display: return path;
    case PathForm::Marked: break;
    }
    return (parsed.kind == 4 ? kResourceRoot : kRoot) + parsed.rest;
}

// Display kind 4 becomes "[LH-RESOURCE];;" and display kind 0 becomes "[PX];;". The other marker
// kinds cannot come from a display path.
std::wstring MarkedPath(const wchar_t* path)
{
    ParsedPath parsed = ParsePath(path);
    switch (parsed.form) {
    case PathForm::Plain: return Absolute(parsed.rest);
    case PathForm::Marked: return path;
    case PathForm::Display: break;
    }
    return (parsed.kind == 4 ? std::wstring(L"[LH-RESOURCE];;") : std::wstring(L"[PX];;")) + parsed.rest;
}

// Only plain paths are shortened, and the folder prefix is compared ignoring case. The text must
// be longer than the folder plus its backslash, so the folder itself comes back unchanged.
// Example: folder "C:\\T" and path "c:\\t\\a.txt" give "a.txt". A null path gives an empty string.
std::wstring RelativeToTest(const wchar_t* path)
{
    std::wstring text = path ? path : L"";
    std::wstring folder = TestFolder();
    if (folder.empty() || ParsePath(path).form != PathForm::Plain) return text;
    if (folder.back() != L'\\') folder += L'\\';
    if (text.size() > folder.size() && _wcsnicmp(text.c_str(), folder.c_str(), folder.size()) == 0)
        return text.substr(folder.size());
    return text;
}

// The result is false both for directories and for paths whose attributes cannot be read.
bool FileExists(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace standin
