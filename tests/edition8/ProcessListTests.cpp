/*
 * Tests the NT 4 process lister against a scripted query that lays out process records in the
 * caller's buffer the way the system does. The tests also cover how the version class picks
 * between the native query and ToolHelp, and run both sources on the live system. The scripted
 * query reads all its behaviour from the shared g_query, which each test fills before calling
 * ListProcessesNT4 and which the fixture resets before and after every test. The checks cover the
 * names returned (file names only, duplicates kept, the nameless idle record dropped), how many
 * times the lister asks again for a larger buffer, output left untouched on failure, and damaged
 * records skipped without leaving the buffer.
 */
#include "edition8/ProcessListNT4.h"

#include "shared/WindowUtils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// A stand-in for the native query: it lays out one record per process as the system does, each name's
// characters after its record, and asks for a larger buffer when the records do not fit.
struct QueryScript {
    std::vector<std::wstring> processes; // an empty name is a process without one (the idle process)
    LONG failure = 0;                    // answered instead of the records
    // When set, every call answers with a length mismatch and asks for one byte more than it was
    // offered, so no retry can ever succeed and only the lister's own limit on attempts stops it.
    bool neverFits = false;
    std::function<void(BYTE* buffer, ULONG filled)> damage; // applied to the filled records
    // Every length the lister offered, in call order, including calls that failed; tests read it
    // to count attempts and to check the first and the later sizes.
    std::vector<ULONG> lengthsAsked;
};
// Global because StandinQuery is passed as a plain function pointer with no context argument, so
// the script can only reach it this way.
QueryScript g_query;

// Rounds up to a multiple of 8: "a.exe" is 5 characters, so 10 bytes, which becomes 16; 0 stays 0.
size_t Aligned(size_t n)
{
    return (n + 7) & ~size_t{7};
}

// Bytes the scripted query needs for the whole record set; it must match the layout loop in
// StandinQuery, one record plus its aligned name text each, and a nameless record adds only the
// record.
size_t RecordsSize()
{
    size_t size = 0;
    for (const std::wstring& name : g_query.processes)
        size += sizeof(NativeProcessRecord) + Aligned(name.size() * sizeof(wchar_t));
    return size;
}

// Records the offered length before anything else, so rejected calls are counted too. It then
// answers a wrong class, the scripted failure, or a length mismatch, in that order, and only then
// writes the records.
LONG WINAPI StandinQuery(ULONG infoClass, void* buffer, ULONG length, ULONG* returned)
{
    g_query.lengthsAsked.push_back(length);
    if (infoClass != kSystemProcessInformation)
        return static_cast<LONG>(0xC0000003L); // invalid information class
    if (g_query.failure)
        return g_query.failure;
    const size_t needed = RecordsSize();
    // On a mismatch the needed size goes back through returned only when the caller passed a
    // pointer; the neverFits answer of length + 1 keeps every later request short as well.
    if (g_query.neverFits || needed > length) {
        if (returned)
            *returned = static_cast<ULONG>(g_query.neverFits ? length + 1 : needed);
        return kStatusInfoLengthMismatch;
    }
    BYTE* bytes = static_cast<BYTE*>(buffer);
    // Filling the buffer first means the lister cannot rely on zeroed bytes in name padding or in
    // unused space.
    std::memset(bytes, 0xCD, length); // what the buffer held before does not count
    size_t at = 0;
    for (size_t i = 0; i < g_query.processes.size(); ++i) {
        const std::wstring& name = g_query.processes[i];
        const size_t nameBytes = name.size() * sizeof(wchar_t);
        const size_t next = sizeof(NativeProcessRecord) + Aligned(nameBytes);
        NativeProcessRecord record{};
        // Each offset is relative to the start of its own record; the last record's 0 ends the
        // chain.
        record.nextOffset = i + 1 < g_query.processes.size() ? static_cast<ULONG>(next) : 0;
        // The idle process keeps the value-initialised empty name, with length 0 and a null
        // pointer.
        if (!name.empty()) {
            wchar_t* text = reinterpret_cast<wchar_t*>(bytes + at + sizeof(NativeProcessRecord));
            std::memcpy(text, name.data(), nameBytes);
            // The name points into the buffer right after its record; length counts bytes without
            // a terminator and maximumLength allows two more.
            record.imageName = {static_cast<USHORT>(nameBytes), static_cast<USHORT>(nameBytes + 2), text};
        }
        std::memcpy(bytes + at, &record, sizeof(record));
        at += next;
    }
    // Damage runs after all records are in place and sees the filled size, so a test can aim an
    // offset or a pointer just past it.
    if (g_query.damage)
        g_query.damage(bytes, static_cast<ULONG>(at));
    if (returned)
        *returned = static_cast<ULONG>(at);
    return 0;
}

// The per-test reset keeps one test's script, especially damage and failure, from reaching the
// next one.
class ProcessListNT4Test : public ::testing::Test {
protected:
    void SetUp() override { g_query = QueryScript{}; }
    void TearDown() override { g_query = QueryScript{}; }
};

// The part of this program's path after the last backslash, or the whole path if it has none.
std::wstring ThisExecutable()
{
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    const wchar_t* slash = std::wcsrchr(path, L'\\');
    return slash ? slash + 1 : path;
}

// Compared without case, because the two sources need not report a name in the same case.
bool Holds(const std::vector<std::wstring>& names, const std::wstring& name)
{
    for (const std::wstring& n : names)
        if (_wcsicmp(n.c_str(), name.c_str()) == 0)
            return true;
    return false;
}

} // namespace

// The set needs more than the lister's first buffer (the ASSERT_GT below makes sure of this), so
// this checks one retry with the reported size.
TEST_F(ProcessListNT4Test, ARecordSetLargerThanTheFirstBufferIsReadWhole)
{
    // More process information than the first megabyte holds: long names, a few of them twice.
    std::vector<std::wstring> expected;
    // Not added to expected: the lister leaves out the record without a name.
    g_query.processes.push_back(L""); // the idle process
    const std::wstring longPart(240, L'x');
    for (int i = 0; i < 3000; ++i) {
        // i % 2950 reuses the numbers 0 to 49 for i from 2950 to 2999, so i = 2950 gives the same
        // name as i = 0; the expected list keeps both, so the lister must not merge duplicates.
        const std::wstring name = L"process" + std::to_wstring(i % 2950) + longPart + L".exe";
        // Where i % 3 is nonzero (i = 1, 2, 4, ...) the record carries a directory prefix, while
        // expected holds only the file name, so the lister must strip the path.
        g_query.processes.push_back(i % 3 ? L"C:\\Programs\\Tools\\" + name : name);
        expected.push_back(name);
    }
    // A path in the system's own form still yields just "smss.exe".
    g_query.processes.push_back(L"\\SystemRoot\\System32\\smss.exe");
    expected.push_back(L"smss.exe");
    ASSERT_GT(RecordsSize(), kFirstProcessBufferBytes);

    std::vector<std::wstring> names;
    EXPECT_EQ(ListProcessesNT4(StandinQuery, names), S_OK);
    EXPECT_EQ(names, expected);
    // Exactly two calls: the first, with kFirstProcessBufferBytes, gets a mismatch and the needed
    // size; the second offers at least that size and succeeds.
    ASSERT_EQ(g_query.lengthsAsked.size(), 2u) << "asked again once, with room enough";
    EXPECT_EQ(g_query.lengthsAsked[0], kFirstProcessBufferBytes);
    EXPECT_GE(g_query.lengthsAsked[1], RecordsSize());
}

TEST_F(ProcessListNT4Test, FailuresAreToldAndLeaveTheListAlone)
{
    struct FailureCase {
        const char* name;
        std::function<void()> set;
        bool boundedRetries;
    };
    const std::vector<FailureCase> cases = {
        {"query fails", [] { g_query.failure = static_cast<LONG>(0xC0000022L); }, false},
        {"buffer never large enough", [] { g_query.neverFits = true; }, true},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture only resets once per test, so each case starts from a fresh script here.
        g_query = QueryScript{};
        g_query.processes = {L"", L"a.exe"};
        c.set();
        // A name already in the list shows that a failure leaves the caller's vector as it was,
        // not cleared or partly filled.
        std::vector<std::wstring> names = {L"kept.exe"};
        EXPECT_TRUE(FAILED(ListProcessesNT4(StandinQuery, names)));
        EXPECT_EQ(names, std::vector<std::wstring>{L"kept.exe"});
        if (c.boundedRetries) {
            // With neverFits the lister must try more than once but give up by the eighth call.
            EXPECT_GT(g_query.lengthsAsked.size(), 1u);
            EXPECT_LE(g_query.lengthsAsked.size(), 8u);
        }
    }
    std::vector<std::wstring> names;
    // A null query function must fail without touching the list.
    EXPECT_TRUE(FAILED(ListProcessesNT4(nullptr, names))) << "no query to ask";
    EXPECT_TRUE(names.empty());
}

// Records are at index 0 (idle), 1 "a.exe", 2 "b.exe" and 3 "c.exe"; each case damages one record
// and expects the lister to skip what it cannot trust while keeping the rest.
TEST_F(ProcessListNT4Test, TheWalkStaysInsideTheRecords)
{
    struct DamageCase {
        const char* name;
        std::function<void(BYTE*, ULONG)> damage;
        std::vector<std::wstring> expected;
    };
    // Follows the chain from the start by reading each record's first four bytes as its offset,
    // which holds only while nextOffset is the record's first field.
    auto recordAt = [](BYTE* buffer, size_t index) {
        size_t at = 0;
        for (size_t i = 0; i < index; ++i) {
            ULONG next = 0;
            std::memcpy(&next, buffer + at, sizeof(next));
            at += next;
        }
        return reinterpret_cast<NativeProcessRecord*>(buffer + at);
    };
    const std::vector<DamageCase> cases = {
        {"next offset past the end",
         [&](BYTE* b, ULONG filled) { recordAt(b, 1)->nextOffset = filled + 4096; },
         {L"a.exe"}},
        {"name outside the buffer",
         [&](BYTE* b, ULONG) {
             // Static, so the pointer stays valid after the lambda returns; its address lies
             // outside the query buffer.
             static wchar_t elsewhere[] = L"elsewhere.exe";
             recordAt(b, 2)->imageName.characters = elsewhere;
         },
         {L"a.exe", L"c.exe"}},
        {"name longer than the buffer",
         [&](BYTE* b, ULONG) { recordAt(b, 3)->imageName.length = 0xFFFE; },
         {L"a.exe", L"b.exe"}},
        {"empty maximum length", [&](BYTE* b, ULONG) { recordAt(b, 2)->imageName.maximumLength = 0; },
         {L"a.exe", L"c.exe"}},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        g_query = QueryScript{};
        g_query.processes = {L"", L"a.exe", L"b.exe", L"c.exe"};
        g_query.damage = c.damage;
        std::vector<std::wstring> names;
        // Damage is not a failure: the call still succeeds, and the list holds only the records
        // that could be read.
        EXPECT_EQ(ListProcessesNT4(StandinQuery, names), S_OK);
        EXPECT_EQ(names, c.expected);
    }
}

// Only the NT 3 and NT 4 classes use the native query; every other class in the table, the unknown
// one included, uses ToolHelp.
TEST(ProcessList, TheVersionClassChoosesTheSource)
{
    struct SourceCase {
        int osClass;
        ProcessListSource source;
    };
    const std::vector<SourceCase> cases = {
        {kOSNT3, ProcessListSource::NativeQuery},   {kOSNT4, ProcessListSource::NativeQuery},
        {kOSWin95, ProcessListSource::ToolHelp},    {kOSWin98, ProcessListSource::ToolHelp},
        {kOSWinMe, ProcessListSource::ToolHelp},    {kOSWin2000, ProcessListSource::ToolHelp},
        {kOSWinXP, ProcessListSource::ToolHelp},    {kOSWin7, ProcessListSource::ToolHelp},
        {kOSNewer, ProcessListSource::ToolHelp},    {kOSUnknown, ProcessListSource::ToolHelp},
    };
    for (const SourceCase& c : cases) {
        SCOPED_TRACE(c.osClass);
        EXPECT_EQ(ChooseProcessListSource(c.osClass), c.source);
    }
    // A Windows NT 4 record is classed so.
    OSVERSIONINFOEXW nt4{};
    // The size is that of the smaller OSVERSIONINFOW, so the classifier must accept the basic
    // structure; the NT platform with major version 4 must then classify as NT 4.
    nt4.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
    nt4.dwPlatformId = VER_PLATFORM_WIN32_NT;
    nt4.dwMajorVersion = 4;
    EXPECT_EQ(ChooseProcessListSource(ClassifyOSVersion(&nt4)), ProcessListSource::NativeQuery);
}

// Both sources on the running system list this test's own process.
TEST(ProcessList, BothSourcesListThisProcess)
{
    // These checks run against the real system, where this test's own process is always present.
    const std::wstring self = ThisExecutable();
    std::vector<std::wstring> native, toolHelp, running;
    EXPECT_EQ(ListProcessesNT4(native), S_OK);
    EXPECT_TRUE(Holds(native, self)) << "native query";
    EXPECT_EQ(ListProcessesToolHelp(toolHelp), S_OK);
    EXPECT_TRUE(Holds(toolHelp, self)) << "ToolHelp";
    // And the source the running system's version class chooses.
    int versionClass = 0;
    // The running system's version class must be readable before a source can be chosen from it.
    ASSERT_TRUE(ProcessListVersionClass(&versionClass));
    EXPECT_EQ(ChooseProcessListSource(versionClass) == ProcessListSource::NativeQuery ? ListProcessesNT4(running)
                                                                                       : ListProcessesToolHelp(running),
              S_OK);
    EXPECT_TRUE(Holds(running, self));
    // Even the real native query, whose names can carry paths, must yield bare file names.
    for (const std::wstring& name : native)
        EXPECT_EQ(name.find(L'\\'), std::wstring::npos) << "file names only";
}
