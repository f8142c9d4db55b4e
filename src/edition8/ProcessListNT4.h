#pragma once
// The names of the running processes (executable file names without their folder) for the process pages.
// Windows NT before version 5 has no ToolHelp snapshots: there the list comes from the native
// system-information query. Every system function is bound at run time, so the library loads on all of them.
#include <windows.h>

#include <string>
#include <vector>

#if MENDPANE_EDITION == 8

// The native query's signature (information class, buffer, its length in bytes, length needed or filled).
using SystemInformationQuery = LONG(WINAPI*)(ULONG infoClass, void* buffer, ULONG length, ULONG* returned);

inline constexpr ULONG kSystemProcessInformation = 5;
inline constexpr ULONG kFirstProcessBufferBytes = 0x100000;
// The query's answer for a buffer too small to take the records.
inline constexpr LONG kStatusInfoLengthMismatch = static_cast<LONG>(0xC0000004L);

// The head of one process record as the query writes it, up to the image name; records follow each other at
// their next offsets and the names' characters lie in the same buffer.
struct NativeCountedText {
    USHORT length;        // bytes
    USHORT maximumLength; // bytes
    wchar_t* characters;
};
struct NativeProcessRecord {
    ULONG nextOffset; // from this record to the next; 0 for the last
    BYTE unread[52];
    NativeCountedText imageName;
};

enum class ProcessListSource { NativeQuery, ToolHelp };
// Windows NT 3 and 4 (by the version class) read the native query; every other system ToolHelp.
ProcessListSource ChooseProcessListSource(int osVersionClass);

// Appends the named processes of the native query to names, the idle process (which has no name) left out.
// A buffer too small is grown to what the query asks for and the query asked again. S_OK, or the failure of
// the query (also when it is missing) with names unchanged: a failure is for the caller to tell.
HRESULT ListProcessesNT4(SystemInformationQuery query, std::vector<std::wstring>& names);
// The same through ntdll's own query.
HRESULT ListProcessesNT4(std::vector<std::wstring>& names);
// Appends the processes of a ToolHelp snapshot; the failure of a missing function or of the snapshot.
HRESULT ListProcessesToolHelp(std::vector<std::wstring>& names);

// What the process pages read of the running system: its version class (false when the version cannot be
// read) and the native query (ntdll's own, bound at run time; null when it is missing).
bool ProcessListVersionClass(int* versionClass);
SystemInformationQuery ProcessListQuery();

// Tests of the pages (which run the page classes linked into the test program) put a system of their own in
// place of the running one; null puts the running system back. Answers the system it replaces. Nothing
// outside the library can reach this.
struct ProcessListSystem {
    bool (*versionClass)(int* versionClass);
    SystemInformationQuery query;
};
const ProcessListSystem* SetProcessListSystemForTesting(const ProcessListSystem* system);

#endif
