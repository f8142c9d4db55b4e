/*
 * Gathers path and folder helpers. They check and search path text, join and canonicalise paths,
 * create folder chains, probe free space and writability, and delete or copy folder trees.
 * Creation works prefix by prefix along the backslashes of a normalised path. Deletion first
 * reduces the path to a full, non-root folder with DeletableFolder, then walks it with
 * RemoveTreeRecursive, which shares one removeFolders flag across the whole walk. Copying drives a
 * late-bound Scripting.FileSystemObject through CallByName for folders and uses CopyFileW for
 * single files. FindHandle ties each directory listing to its closing.
 */
#include "shared/FileUtils.h"

#include "shared/BstrString.h"
#include "shared/ErrorText.h"
#include "shared/HostServices.h"
#include "resources/subsystems/shared_ids.h"

#include "com/ComPtr.h"
#include "com/ComVariant.h"

#include <shlwapi.h>

#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <io.h>
#include <string>

namespace {

// The warning that a drive lacks space; its one argument is the drive root. String ids are 16-bit: the
// loader reads this one as its low word (IDS_FREE_SPACE_WARNING).
constexpr UINT kFreeSpaceWarningId = 88891;
static_assert((kFreeSpaceWarningId & 0xFFFF) == IDS_FREE_SPACE_WARNING);

bool Exists(const wchar_t* path)
{
    return ::GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

// folder + "\" + name, with exactly one separator between them.
CBstrString JoinPath(const wchar_t* folder, const wchar_t* name)
{
    CBstrString joined(folder);
    const unsigned int length = joined.Length();
    if (length && joined.m_str[length - 1] != L'\\' && joined.m_str[length - 1] != L'/')
        joined += L"\\";
    joined += name;
    return joined;
}

// The pattern that lists every entry of a folder.
CBstrString ListPattern(const wchar_t* folder)
{
    CBstrString pattern(folder);
    pattern += L"\\*.*";
    return pattern;
}

class FindHandle {
public:
    // FindFirstFileW both opens the listing and fills data_ with the first entry, so Data is
    // meaningful as soon as Valid is true; each Next overwrites it.
    explicit FindHandle(const wchar_t* pattern) : handle_(::FindFirstFileW(pattern, &data_)) {}
    ~FindHandle()
    {
        if (handle_ != INVALID_HANDLE_VALUE)
            ::FindClose(handle_);
    }
    FindHandle(const FindHandle&) = delete;
    FindHandle& operator=(const FindHandle&) = delete;
    bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    bool Next() { return ::FindNextFileW(handle_, &data_) != FALSE; }
    const WIN32_FIND_DATAW& Data() const { return data_; }

private:
    // Declared before handle_, so it is initialised before the constructor's FindFirstFileW writes
    // into it. Declared after handle_, the empty initialiser would wipe the first entry.
    WIN32_FIND_DATAW data_{};
    HANDLE handle_;
};

// The length to search in: the given one, but never past the text's end (below 1: the whole text).
int TextLength(const wchar_t* text, int textLength)
{
    if (textLength < 1)
        return static_cast<int>(std::wcslen(text));
    return static_cast<int>(wcsnlen(text, static_cast<size_t>(textLength)));
}

bool IsFolder(const wchar_t* path)
{
    const DWORD attributes = ::GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

bool IsAbsolutePath(const wchar_t* path)
{
    // A leading backslash counts as absolute, which covers UNC paths and root-relative ones such
    // as \temp. Otherwise a letter followed by a colon is enough, so C:temp counts too.
    if (!path || !*path)
        return false;
    if (path[0] == L'\\')
        return true;
    if (!path[1] || (path[1] != L':' && path[1] != L'\\'))
        return false;
    if (::PathIsUNCW(path))
        return true;
    return path[1] == L':' && std::iswalpha(path[0]);
}

bool IsAbsolutePath(const CBstrString& path)
{
    return IsAbsolutePath(path.m_str);
}

bool IsDots(const wchar_t* name)
{
    return name && (std::wcscmp(name, L".") == 0 || std::wcscmp(name, L"..") == 0);
}

int RemovePathSegment(CBstrString& path, const wchar_t* name, bool withBackslash)
{
    CBstrString segment(withBackslash ? L"\\" : L"");
    segment += name;
    // Removes only the first occurrence and treats a match at index 0 as not found. With a
    // backslash, C:\a\tmp\b and tmp finds \tmp at 4 and leaves C:\a\b. Returns 0 on removal and 1
    // otherwise.
    const int at = path.Find(segment.m_str ? segment.m_str : L"");
    if (at < 1)
        return 1;
    path.Delete(at, static_cast<int>(segment.Length()));
    return 0;
}

int ReverseFindChar(wchar_t ch, const wchar_t* text, int from, int stop)
{
    if (!text)
        return -1;
    // Never look past the text's end, whatever `from` says.
    const int last = static_cast<int>(std::wcslen(text));
    if (from > last)
        from = last;
    // Scans backwards from from down to stop, both inclusive. A from equal to the length looks at
    // the terminator first.
    for (int i = from; i >= stop && i >= 0; --i)
        if (text[i] == ch)
            return i;
    return -1;
}

int FindNoCase(const wchar_t* text, int textLength, int from, const wchar_t* pattern)
{
    if (!text || !pattern || !*pattern)
        return -1;
    const int length = TextLength(text, textLength);
    const int patternLength = static_cast<int>(std::wcslen(pattern));
    // Tries every start at which the whole pattern still fits inside length, so a pattern longer
    // than the searched text finds nothing.
    for (int i = from < 0 ? 0 : from; i + patternLength <= length; ++i)
        if (_wcsnicmp(text + i, pattern, patternLength) == 0)
            return i;
    return -1;
}

int ReverseFindNoCase(const wchar_t* text, int textLength, int from, const wchar_t* pattern)
{
    if (!text || !pattern || !*pattern)
        return -1;
    const int length = TextLength(text, textLength);
    const int patternLength = static_cast<int>(std::wcslen(pattern));
    // The first candidate is the last start at which the pattern fits, or from when that comes
    // earlier.
    int i = length - patternLength;
    if (from < i)
        i = from;
    for (; i >= 0; --i)
        if (_wcsnicmp(text + i, pattern, patternLength) == 0)
            return i;
    return -1;
}

bool GetLineRange(const CBstrString& text, int line, int* start, int* end)
{
    *start = -1;
    *end = -1;
    const int length = static_cast<int>(text.Length());
    if (length == 0 || line < 0)
        return false;
    int begin = 0;
    for (int found = 0; found < line; ++found) {
        const wchar_t* feed = std::wmemchr(text.m_str + begin, L'\n', static_cast<size_t>(length - begin));
        if (!feed)
            return false;
        begin = static_cast<int>(feed - text.m_str) + 1;
    }
    const wchar_t* feed = std::wmemchr(text.m_str + begin, L'\n', static_cast<size_t>(length - begin));
    *start = begin;
    *end = feed ? static_cast<int>(feed - text.m_str) + 1 : length;
    return true;
}

HRESULT GetRelativePath(const wchar_t* fromFolder, const wchar_t* toFolder, CBstrString& out)
{
    wchar_t buffer[MAX_PATH] = {};
    // Both ends are treated as folders. Paths with no common root have no relative form and give
    // E_FAIL.
    if (!::PathRelativePathToW(buffer, fromFolder, FILE_ATTRIBUTE_DIRECTORY, toFolder, FILE_ATTRIBUTE_DIRECTORY))
        return E_FAIL;
    out = buffer;
    return S_OK;
}

HRESULT MakeAbsolutePath(const wchar_t* base, const wchar_t* relative, CBstrString& out)
{
    auto separatorOrBlank = [](wchar_t c) { return c == L' ' || c == L'\\' || c == L'/'; };
    const wchar_t* baseText = base ? base : L"";
    size_t baseLength = std::wcslen(baseText);
    while (baseLength && separatorOrBlank(baseText[baseLength - 1]))
        --baseLength;
    const wchar_t* rest = relative ? relative : L"";
    while (*rest && separatorOrBlank(*rest))
        ++rest;
    CBstrString joined(static_cast<int>(baseLength), baseText);
    joined += L"\\";
    joined += rest;
    // PathCanonicalizeW writes into a MAX_PATH buffer, so longer joins fail here.
    if (joined.Length() >= MAX_PATH)
        return E_FAIL;
    wchar_t canonical[MAX_PATH] = {};
    if (!::PathCanonicalizeW(canonical, joined.m_str))
        return E_FAIL;
    out = canonical;
    return S_OK;
}

int CreateFullPath(const wchar_t* path)
{
    CBstrString work(path);
    // Forward slashes become backslashes before any check, so both spellings split into the same
    // components.
    for (unsigned int i = 0; i < work.Length(); ++i)
        if (work.m_str[i] == L'/')
            work.m_str[i] = L'\\';
    work.TrimLeft();
    work.TrimRight();
    if (work.IsEmpty())
        return kPathEmpty;
    if (!IsAbsolutePath(work))
        return kPathNotAbsolute;
    if (std::wcspbrk(work.m_str, L"*?<>\"|/"))
        return kPathBadCharacter;
    // A colon is allowed only at index 1, as the drive separator.
    if (work.Find(L':', 2) >= 2)
        return kPathBadCharacter;

    int start = 0;
    // For \\server\share\dir, start is the backslash after the server name, so the first prefix
    // handled is \\server\share, and the server alone is never created.
    if (::PathIsUNCW(work.m_str)) {
        start = work.Find(L'\\', 3);
        if (start < 0)
            return kPathNoShare;
    }
    // The first pass checks every component before anything is created, so a rejected path leaves
    // no partial folders.
    for (int at = work.Find(L'\\', start + 1); at > start; at = work.Find(L'\\', at + 1)) {
        CBstrString before = work.Left(at);
        CBstrString trimmed(before);
        trimmed.TrimRight();
        // The two differ only when the component before this backslash ends in white space.
        if (!(trimmed == before.m_str))
            return kPathTrailingBlank;
    }
    // Creates each missing prefix in order: for C:\a\b it checks C:, then C:\a, and the full path
    // is handled below.
    for (int at = work.Find(L'\\', start + 1); at > start; at = work.Find(L'\\', at + 1)) {
        CBstrString before = work.Left(at);
        if (!Exists(before.m_str) && !::CreateDirectoryW(before.m_str, nullptr))
            return kPathCreateFailed;
    }
    // A path that already exists counts as created.
    if (Exists(work.m_str))
        return kPathCreated;
    return ::CreateDirectoryW(work.m_str, nullptr) ? kPathCreated : kPathCreateFailed;
}

bool GetFreeDiskSpace(const wchar_t* path, ULONGLONG* bytesFree, CBstrString& root)
{
    wchar_t buffer[MAX_PATH] = {};
    if (path)
        wcsncpy(buffer, path, MAX_PATH - 1);
    ::PathStripToRootW(buffer);
    // root is set before the query, so the caller gets it even when the query fails.
    root = buffer;
    ULARGE_INTEGER available{};
    // The free space reported is what the calling user may use, which quotas can make smaller than
    // the disk's total free space.
    if (!::GetDiskFreeSpaceExW(buffer, &available, nullptr, nullptr))
        return false;
    if (bytesFree)
        *bytesFree = available.QuadPart;
    return true;
}

bool CreateFolderChecked(const wchar_t* folder, bool askUser, ULONGLONG bytesNeeded)
{
    if (!folder)
        return false;
    // Success, or a folder that already exists, ends the call at once; the rest handles a failed
    // creation.
    if (::CreateDirectoryW(folder, nullptr) || IsFolder(folder))
        return true;
    // A file of that name takes the folder's place: no retry or space can change that.
    if (Exists(folder))
        return false;
    // Names longer than 254 characters are refused without any retry.
    if (std::wcslen(folder) > 254)
        return false;
    ULONGLONG bytesFree = 0;
    CBstrString root;
    if (!GetFreeDiskSpace(folder, &bytesFree, root))
        return false;
    if (bytesFree < bytesNeeded) {
        if (!askUser)
            return false;
        // The warning comes from the module's resource instance, the library itself.
        CBstrString warning;
        warning.FormatResource(kFreeSpaceWarningId, nullptr, root.m_str);
        if (warning.IsEmpty())
            return false;
        // The warning is shown at most four times. A Retry whose creation still fails shows it
        // again, and any answer other than Retry or Cancel also uses up a round.
        for (int shown = 0; shown < 4; ++shown) {
            const int answer = HostMessageBox(warning, MB_RETRYCANCEL | MB_ICONERROR, 0, -1, nullptr);
            if (answer == IDCANCEL)
                return false;
            if (answer == IDRETRY && ::CreateDirectoryW(folder, nullptr))
                return true;
        }
        return false;
    }
    // Enough space: the folder may just be busy for a moment.
    for (int attempt = 0; attempt < 4; ++attempt) {
        ::Sleep(20);
        // Four more attempts 20 ms apart follow the first failed creation.
        if (::CreateDirectoryW(folder, nullptr))
            return true;
    }
    return false;
}

bool ContainsReadOnlyFile(const wchar_t* folder)
{
    if (!folder)
        return false;
    // Only the folder's own files are checked, not those in subfolders.
    FindHandle find(ListPattern(folder));
    if (!find.Valid())
        return false;
    do {
        const DWORD attributes = find.Data().dwFileAttributes;
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) && (attributes & FILE_ATTRIBUTE_READONLY))
            return true;
    } while (find.Next());
    return false;
}

bool IsFolderWritable(const wchar_t* folder, bool createProbe, bool checkTestFile)
{
    if (!folder)
        return false;
    // A missing folder is judged only by whether it can be created: it is made, removed again, and
    // nothing else is checked.
    if (createProbe && !Exists(folder)) {
        if (!::CreateDirectoryW(folder, nullptr))
            return false;
        ::RemoveDirectoryW(folder);
        return true;
    }
    // Mode 6 asks for both read and write access.
    if (_waccess(folder, 6) != 0)
        return false;
    if (ContainsReadOnlyFile(folder))
        return false;
    if (checkTestFile) {
        const CBstrString testFile = JoinPath(folder, L"Test.tsp");
        if (Exists(testFile.m_str) && _waccess(testFile.m_str, 6) != 0)
            return false;
    }
    CBstrString probe;
    // Picks the first unused name of touch1.00, touch2.00 and so on, so an existing file is never
    // overwritten by the probe.
    for (unsigned int n = 1;; ++n) {
        probe.Format(L"%s\\touch%u.00", folder, n);
        if (!Exists(probe.m_str))
            break;
    }
    FILE* file = _wfopen(probe.m_str, L"wb+");
    if (!file)
        return false;
    // The folder counts as writable when all four bytes reach the new file.
    const bool written = std::fwrite("Test", 1, 4, file) == 4;
    std::fclose(file);
    if (written)
        ::DeleteFileW(probe.m_str);
    return written;
}

namespace {

bool RemoveTreeRecursive(const wchar_t* path, bool honourInUse, bool& removeFolders)
{
    // Only full drive or UNC paths are walked, and a name needs at least two characters to be
    // tested at all.
    if (!path || std::wcslen(path) < 2)
        return false;
    const DWORD attributes = ::GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    const bool drivePath = path[1] == L':';
    const bool uncPath = path[0] == L'\\' && path[1] == L'\\';
    if (!drivePath && !uncPath)
        return false;
    // A link to a folder elsewhere is removed as a link; what it points at is not part of this tree.
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return !removeFolders || ::RemoveDirectoryW(path);
    // An InUseDir entry stops every later folder removal in this walk. The flag is shared, so the
    // ancestors stay while files elsewhere are still deleted. Folders finished before the marker
    // was met are already gone.
    if (honourInUse && Exists(JoinPath(path, L"InUseDir").m_str)) {
        removeFolders = false;
        return true;
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return ::DeleteFileW(path) != FALSE;

    bool ok = true;
    {
        // The listing handle closes at the end of this block, before RemoveDirectoryW tries the
        // emptied folder.
        FindHandle find(ListPattern(path));
        if (find.Valid()) {
            do {
                const WIN32_FIND_DATAW& entry = find.Data();
                const CBstrString child = JoinPath(path, entry.cFileName);
                if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    // The . and .. entries are directories and are skipped. Failures are
                    // remembered, but the walk continues.
                    if (!IsDots(entry.cFileName) && !RemoveTreeRecursive(child.m_str, honourInUse, removeFolders))
                        ok = false;
                } else if (!::DeleteFileW(child.m_str)) {
                    ok = false;
                }
            } while (find.Next());
        }
    }
    // Post-order: a folder is removed after its content, and only while removeFolders is still
    // set.
    if (removeFolders && !::RemoveDirectoryW(path))
        ok = false;
    return ok;
}

bool StartsWithNoCase(const std::wstring& text, const wchar_t* prefix)
{
    const size_t length = std::wcslen(prefix);
    return text.size() >= length && _wcsnicmp(text.c_str(), prefix, length) == 0;
}

// The full canonical form of a folder path to delete: separators turned into backslashes, a "\\?\" or
// "\\.\" prefix taken off, "." and ".." resolved and a drive-relative path made full. Empty when the path
// cannot be made full, names something other than a drive or a share path, or is a drive, share or server
// root, in any spelling.
std::wstring DeletableFolder(const wchar_t* path)
{
    std::wstring text(path);
    for (wchar_t& c : text)
        if (c == L'/')
            c = L'\\';
    // \\?\UNC\srv\sh\d keeps \srv\sh\d and gets a second leading backslash back, giving
    // \\srv\sh\d; a \\?\C:\d prefix simply loses four characters.
    if (StartsWithNoCase(text, L"\\\\?\\UNC\\") || StartsWithNoCase(text, L"\\\\.\\UNC\\"))
        text = L"\\" + text.substr(7);
    else if (StartsWithNoCase(text, L"\\\\?\\") || StartsWithNoCase(text, L"\\\\.\\"))
        text.erase(0, 4);
    const bool drive = text.size() >= 2 && text[1] == L':' && std::iswalpha(text[0]);
    const bool share = text.size() >= 2 && text[0] == L'\\' && text[1] == L'\\';
    // Anything else ("\\?\Volume{...}", a bare relative name left by a prefix) would resolve against
    // the current folder.
    if (!drive && !share)
        return {};
    // The first call asks for the size including the terminator. A second result at or above that
    // size no longer fits, and the path is refused.
    const DWORD needed = ::GetFullPathNameW(text.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return {};
    std::wstring full(needed, L'\0');
    const DWORD written = ::GetFullPathNameW(text.c_str(), needed, full.data(), nullptr);
    if (written == 0 || written >= needed)
        return {};
    full.resize(written);
    while (full.size() > 1 && full.back() == L'\\')
        full.pop_back();
    if (full.size() >= 2 && full[1] == L':') {
        if (full.size() <= 2 || full[2] != L'\\')
            return {};
    } else if (full.size() > 2 && full[0] == L'\\' && full[1] == L'\\') {
        // "\\server\share" is a root: a share path needs a folder below the share.
        const size_t server = full.find(L'\\', 2);
        const size_t folder = server == std::wstring::npos ? server : full.find(L'\\', server + 1);
        // Refused here are a third backslash straight after the leading two, a share with no
        // folder below it, an empty share name, and nothing after the share's backslash.
        // \\srv\sh\d passes.
        if (server == 2 || folder == std::wstring::npos || folder == server + 1 || folder + 1 >= full.size())
            return {};
    } else {
        return {};
    }
    // A last check by the shell refuses any other spelling of a root.
    if (::PathIsRootW(full.c_str()))
        return {};
    return full;
}

} // namespace

void DeleteFolderTree(const wchar_t* path, bool* gone, bool honourInUse)
{
    // A null or refused path deletes nothing and reports the folder as not gone.
    const std::wstring folder = path ? DeletableFolder(path) : std::wstring();
    if (folder.empty()) {
        if (gone)
            *gone = false;
        return;
    }
    bool removeFolders = true;
    RemoveTreeRecursive(folder.c_str(), honourInUse, removeFolders);
    // The walk's own result is not used; gone reports only whether the folder is absent
    // afterwards.
    if (gone)
        *gone = !Exists(folder.c_str());
}

namespace {

// Calls a method of a late-bound object by name; args are in the order the method takes them.
HRESULT CallByName(IDispatch* object, const wchar_t* name, VARIANT* args, UINT count, VARIANT* result)
{
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr))
        return hr;
    // Dispatch takes its arguments last first.
    VARIANT reversed[4];
    // The copies are shallow: the VARIANTs still belong to the caller, so nothing here clears
    // them. At most four arguments are copied.
    for (UINT i = 0; i < count && i < 4; ++i)
        reversed[i] = args[count - 1 - i];
    // There are no named arguments, so the positional count describes the whole call.
    DISPPARAMS params{reversed, nullptr, count, 0};
    return object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, result, nullptr, nullptr);
}

VARIANT TextArgument(BSTR text)
{
    // The VARIANT shares text without copying it. The CBstrString that owns the BSTR frees it, and
    // the users here never clear the VARIANT.
    VARIANT v;
    ::VariantInit(&v);
    V_VT(&v) = VT_BSTR;
    V_BSTR(&v) = text;
    return v;
}

} // namespace

HRESULT CopyFolderTree(const wchar_t* source, const wchar_t* target, bool overwriteFolders)
{
    // An empty source would list the current drive's root.
    if (!source || !*source)
        return E_INVALIDARG;
    CComPtr<IDispatch> fso;
    HRESULT hr = fso.CoCreateInstance(L"Scripting.FileSystemObject", nullptr,
                                      CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER);
    if (FAILED(hr))
        return hr;

    // The target as a folder path ending in one separator, so its last folder is created too.
    CBstrString folder = JoinPath(target ? target : L"", L"");
    // Visits every backslash of the target path including the trailing one: D:\out\x gives D:,
    // D:\out and D:\out\x, each checked with FolderExists and created when missing. An empty
    // target gives no prefix.
    for (int at = folder.Find(L'\\', 0); at >= 0; at = folder.Find(L'\\', at + 1)) {
        CBstrString before = folder.Left(at);
        VARIANT arg = TextArgument(before.m_str);
        CComVariant exists;
        hr = CallByName(fso, L"FolderExists", &arg, 1, &exists);
        // A failed FolderExists call also leads to an attempt to create the folder.
        if (SUCCEEDED(hr) && exists.vt == VT_BOOL && exists.boolVal != VARIANT_FALSE)
            continue;
        CComVariant created;
        if (FAILED(CallByName(fso, L"CreateFolder", &arg, 1, &created)))
            return E_FAIL;
    }

    // Every entry is tried; the first failure is what the caller hears.
    HRESULT result = S_OK;
    FindHandle find(ListPattern(source));
    // A source that cannot be listed still returns S_OK, after the target chain has been created.
    if (!find.Valid())
        return result;
    do {
        const WIN32_FIND_DATAW& entry = find.Data();
        if (IsDots(entry.cFileName))
            continue;
        const CBstrString from = JoinPath(source, entry.cFileName);
        const CBstrString to = JoinPath(folder.m_str, entry.cFileName);
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            VARIANT args[3] = {TextArgument(from.m_str), TextArgument(to.m_str), {}};
            V_VT(&args[2]) = VT_BOOL;
            // The third CopyFolder argument decides whether existing files in the target are
            // overwritten.
            V_BOOL(&args[2]) = overwriteFolders ? VARIANT_TRUE : VARIANT_FALSE;
            hr = CallByName(fso, L"CopyFolder", args, 3, nullptr);
        } else {
            hr = S_OK;
            // Single files are always overwritten, because the fail-if-exists flag is FALSE.
            if (!::CopyFileW(from.m_str, to.m_str, FALSE)) {
                const DWORD error = ::GetLastError();
                // A failure without a last-error code still reports E_FAIL.
                hr = error ? HRESULT_FROM_WIN32(error) : E_FAIL;
            }
        }
        if (FAILED(hr) && SUCCEEDED(result))
            result = hr;
    } while (find.Next());
    return result;
}
