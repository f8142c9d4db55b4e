/*
 * Lists the running processes' file names in one of two ways: the native system-information query,
 * read into a buffer that grows until the records fit and then walked record by record within the
 * filled bytes, or a ToolHelp snapshot walked entry by entry. Every system function is found with
 * GetProcAddress at run time. The caller picks the way by passing the version class to
 * ChooseProcessListSource, then calls the matching lister. A test may install its own version
 * reader and query, which the two accessors answer in place of the running system.
 */
#include "edition8/ProcessListNT4.h"

#include "shared/WindowUtils.h"

#include <tlhelp32.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

namespace {

// WalkRecords reads the image name at this offset of each copied record head, so any padding
// change in NativeProcessRecord would misread every record.
static_assert(offsetof(NativeProcessRecord, imageName) == 56, "the image name follows the record's first 56 bytes");

// A system with more process information than this is not believed: the query is not asked again.
constexpr ULONG kLargestProcessBufferBytes = 64u * 1024 * 1024;
constexpr int kQueryTries = 8;

// Keeps what follows the last backslash: a path without one comes back whole, one ending in a
// backslash gives an empty name.
std::wstring FileNameOf(const wchar_t* path, size_t length)
{
    size_t start = 0;
    for (size_t i = 0; i < length; ++i)
        if (path[i] == L'\\')
            start = i + 1;
    return std::wstring(path + start, length - start);
}

// The names of the records filled into buffer[0, filled). Every record head and every name must lie inside
// the filled part; the walk ends at the first record that does not.
void WalkRecords(const BYTE* buffer, size_t filled, std::vector<std::wstring>& names)
{
    size_t at = 0;
    // Written this way so that the subtraction cannot wrap when fewer bytes were filled than one
    // record head takes.
    while (filled >= sizeof(NativeProcessRecord) && at <= filled - sizeof(NativeProcessRecord)) {
        NativeProcessRecord record;
        std::memcpy(&record, buffer + at, sizeof(record)); // records need not be aligned for this reader
        const NativeCountedText& name = record.imageName;
        const BYTE* text = reinterpret_cast<const BYTE*>(name.characters);
        // The name's characters must start and end inside the filled bytes; a zero length (the
        // idle process) or a null pointer adds no name, but the walk goes on.
        if (name.length && name.maximumLength && text && text >= buffer && text <= buffer + filled &&
            name.length <= static_cast<size_t>(buffer + filled - text)) {
            // An odd byte length drops its last byte.
            const size_t count = name.length / sizeof(wchar_t);
            std::wstring characters(count, L'\0');
            std::memcpy(characters.data(), text, count * sizeof(wchar_t));
            names.push_back(FileNameOf(characters.c_str(), count));
        }
        // A zero offset marks the last record; an offset past the filled bytes ends the walk
        // instead of reading outside them.
        if (record.nextOffset == 0 || record.nextOffset > filled - at)
            break;
        at += record.nextOffset;
    }
}

// A null module or a missing export gives a null pointer, which every caller checks before
// calling.
template <class F>
F Bound(HMODULE module, const char* name)
{
    return module ? reinterpret_cast<F>(reinterpret_cast<void*>(::GetProcAddress(module, name))) : nullptr;
}

// Null while the running system is used; set only through SetProcessListSystemForTesting.
const ProcessListSystem* g_testSystem = nullptr;

bool RunningVersionClass(int* versionClass)
{
    OSVERSIONINFOEXW version{};
    // Only the base structure's size is declared, so only its fields are asked for and the
    // extended ones stay zero.
    version.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!::GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&version)))
        return false;
#pragma GCC diagnostic pop
    *versionClass = ClassifyOSVersion(&version);
    return true;
}

} // namespace

// Any class other than NT 3 or NT 4, an unknown one included, goes to ToolHelp.
ProcessListSource ChooseProcessListSource(int osVersionClass)
{
    return osVersionClass == kOSNT3 || osVersionClass == kOSNT4 ? ProcessListSource::NativeQuery
                                                               : ProcessListSource::ToolHelp;
}

HRESULT ListProcessesNT4(SystemInformationQuery query, std::vector<std::wstring>& names)
{
    if (!query)
        return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
    ULONG size = kFirstProcessBufferBytes;
    for (int tries = 0; tries < kQueryTries; ++tries) {
        // Without nothrow a failed allocation would throw; here it becomes E_OUTOFMEMORY.
        std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[size]);
        if (!buffer)
            return E_OUTOFMEMORY;
        ULONG returned = 0;
        const LONG status = query(kSystemProcessInformation, buffer.get(), size, &returned);
        if (status == 0) {
            // Names are gathered apart and appended only after the walk, so names grows just on
            // success.
            std::vector<std::wstring> found;
            // The returned length is trusted only when it is non-zero and smaller than the buffer;
            // otherwise the whole buffer is walked.
            WalkRecords(buffer.get(), returned && returned < size ? returned : size, found);
            names.insert(names.end(), found.begin(), found.end());
            return S_OK;
        }
        if (status != kStatusInfoLengthMismatch)
            return HRESULT_FROM_NT(status);
        // Processes may start between two calls: take what the query asked for and some room besides.
        ULONG next = returned > size ? returned : size;
        // Doubling from kFirstProcessBufferBytes (1 MiB) gives 2, 4, … 64 MiB; once the next size
        // would pass the 64 MiB limit the loop stops asking.
        if (next > kLargestProcessBufferBytes / 2)
            break;
        size = next * 2;
    }
    // Reached when the buffer could not be grown far enough; names is left as it was.
    return HRESULT_FROM_NT(kStatusInfoLengthMismatch);
}

HRESULT ListProcessesNT4(std::vector<std::wstring>& names)
{
    return ListProcessesNT4(ProcessListQuery(), names);
}

bool ProcessListVersionClass(int* versionClass)
{
    if (!versionClass)
        return false;
    // A test system without a version reader answers false, as an unreadable version would.
    if (g_testSystem)
        return g_testSystem->versionClass && g_testSystem->versionClass(versionClass);
    return RunningVersionClass(versionClass);
}

SystemInformationQuery ProcessListQuery()
{
    if (g_testSystem)
        return g_testSystem->query;
    // ntdll is already mapped in every process, so its handle is looked up rather than loaded.
    return Bound<SystemInformationQuery>(::GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation");
}

const ProcessListSystem* SetProcessListSystemForTesting(const ProcessListSystem* system)
{
    // Answering the previous system lets a test put it back when it ends.
    const ProcessListSystem* previous = g_testSystem;
    g_testSystem = system;
    return previous;
}

HRESULT ListProcessesToolHelp(std::vector<std::wstring>& names)
{
    using Snapshot = HANDLE(WINAPI*)(DWORD, DWORD);
    using Walk = BOOL(WINAPI*)(HANDLE, PROCESSENTRY32W*);
    // Bound at run time because NT 4's Kernel32 has no ToolHelp exports; without this the library
    // would not load there.
    const HMODULE kernel = ::GetModuleHandleW(L"Kernel32.dll");
    const auto snapshot = Bound<Snapshot>(kernel, "CreateToolhelp32Snapshot");
    const auto first = Bound<Walk>(kernel, "Process32FirstW");
    const auto next = Bound<Walk>(kernel, "Process32NextW");
    if (!snapshot || !first || !next)
        return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
    const HANDLE taken = snapshot(TH32CS_SNAPPROCESS, 0);
    if (taken == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        return error ? HRESULT_FROM_WIN32(error) : E_FAIL; // a failure is never told as success
    }
    std::vector<std::wstring> found;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = first(taken, &entry); more; more = next(taken, &entry)) {
        // Forces a terminator even if the entry's name filled the whole array.
        entry.szExeFile[MAX_PATH - 1] = L'\0';
        const std::wstring path(entry.szExeFile);
        found.push_back(FileNameOf(path.c_str(), path.size()));
    }
    ::CloseHandle(taken);
    // As with the native query, names is extended only after the whole snapshot was read.
    names.insert(names.end(), found.begin(), found.end());
    return S_OK;
}
