// The scenario file, the scenario, the triggers and the actions: persistence, names, errors.
#include "HostTestSupport.h"
#include "ScenarioSamples.h"
#include <fstream>

using namespace hosttest;

namespace {

// Fixture shared by every repository test. Each test gets a fresh rack and a temporary folder. The
// helpers build repositories bound to that rack, fill files with the sample scenarios, and read
// back names and paths.
class RecoveryFileTest : public StandinTest {
protected:
    void SetUp() override
    {
        StandinTest::SetUp();
        // The rack must exist before NewRepository runs, because every repository created in a
        // test is handed this same rack through SetRack.
        ASSERT_EQ(S_OK, script_->CreateRack(&rack_));
    }
    CComPtr<IRecoveryRepository> NewRepository()
    {
        // Creates the repository by its ProgID and binds it to the fixture's rack. A missing
        // IObjectRackClient is recorded as a test failure, but the unbound object is still
        // returned so the calling test can go on.
        CComPtr<IRecoveryRepository> repository = Create<IRecoveryRepository>(L"Orrin.RecoveryRepository");
        CComQIPtr<IObjectRackClient> client(repository.p);
        EXPECT_TRUE(client);
        if (client) {
            EXPECT_EQ(S_OK, client->SetRack(rack_));
        }
        return repository;
    }
    // A saved file holding every sample, in order.
    std::wstring SaveSamples(const std::wstring& path)
    {
        CComPtr<IRecoveryRepository> repository = NewRepository();
        // A null path with flag 0 gives an empty untitled list to add into, so the file holds only
        // the samples.
        EXPECT_EQ(S_OK, repository->Open(nullptr, 0));
        for (const ScenarioSample& sample : ScenarioSamples()) {
            CComPtr<IRecoveryScenario> scenario;
            EXPECT_EQ(S_OK, sample.build(&scenario)) << Narrow(sample.name);
            // Flag 0 refuses a name already present, so two samples sharing a name would fail this
            // check instead of one silently replacing the other.
            EXPECT_EQ(S_OK, repository->AddScenario(scenario, CComBSTR(sample.name), 0));
        }
        // A path with flag 1 is a save as: the untitled object writes the file and from then on
        // names it as its own. The path is returned so callers can build and save in one
        // expression.
        EXPECT_EQ(S_OK, repository->Save(CComBSTR(path.c_str()), 1));
        return path;
    }
    std::vector<std::wstring> Names(IRecoveryRepository* repository)
    {
        SAFEARRAY* names = nullptr;
        // The names come back as a SAFEARRAY whose lower bound must be 0; a one-based array fails
        // here rather than in a later comparison. A null array still reaches TakeTexts.
        EXPECT_EQ(S_OK, repository->GetScenarioNames(&names));
        if (names) {
            LONG low = -1;
            SafeArrayGetLBound(names, 1, &low);
            EXPECT_EQ(0, low);
        }
        return TakeTexts(names);
    }
    // A new object with the file open read-only.
    CComPtr<IRecoveryRepository> NewRepositoryOn(const std::wstring& path)
    {
        CComPtr<IRecoveryRepository> repository = NewRepository();
        // Flag 1 opens read-only, which is still granted while another object holds the file for
        // writing.
        EXPECT_EQ(S_OK, repository->Open(CComBSTR(path.c_str()), 1)) << Narrow(path);
        return repository;
    }
    std::wstring FilePath(IRecoveryRepository* repository)
    {
        CComBSTR path;
        EXPECT_EQ(S_OK, repository->GetFilePath(&path));
        // An untitled object yields a null BSTR; mapping it to an empty string lets tests compare
        // against L"".
        return path.m_str ? path.m_str : L"";
    }
    // Rack shared by all repositories of one test, created in SetUp.
    CComPtr<IObjectRack> rack_;
    // Temporary folder for every file a test writes; File builds paths inside it.
    TempFolder folder_;
};

// Runs this test exe again as a second process that checks the file; its exit code.
DWORD CheckInSecondProcess(const std::wstring& path)
{
    // Full path of this test executable, so the child runs the same binary with the checking
    // switch.
    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    // Both the executable and the file path are quoted so spaces in either survive the
    // command-line split.
    std::wstring command = L"\"" + std::wstring(exe) + L"\" --check-scenario-file \"" + path + L"\"";
    STARTUPINFOW startup = {sizeof(startup)};
    PROCESS_INFORMATION process = {};
    // CreateProcessW may write into its command-line buffer, so a pointer into the string's own
    // storage is passed rather than a literal.
    if (!CreateProcessW(exe, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return 100;
    // Result codes: 100 when the child cannot start; 101 stays when the 60-second wait runs out,
    // because the child is then killed and its exit code is never read; otherwise the child's own
    // exit code, where 0 means the file checked out.
    DWORD code = 101;
    if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &code);
    else
        TerminateProcess(process.hProcess, 102);
    // After a successful start, both handles are closed whether or not the child finished.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

TEST_F(RecoveryFileTest, ScenariosSavedAsAreReadBackByANewObjectAndAnotherProcess)
{
    // The file is written by one object, read by a second object in this process, and read by a
    // separate process. None of the three checks depends on the writer's in-memory state.
    std::wstring path = SaveSamples(folder_.File(L"samples.wkz"));
    CComPtr<IRecoveryRepository> reader = NewRepository();
    ASSERT_EQ(S_OK, reader->Open(CComBSTR(path.c_str()), 1));
    // The path reported must be the exact string passed to Open.
    EXPECT_EQ(path, FilePath(reader));
    // CheckScenarioFile returns an empty string when every sample matches.
    EXPECT_EQ(L"", CheckScenarioFile(reader));
    EXPECT_EQ(0u, CheckInSecondProcess(path));
}

TEST_F(RecoveryFileTest, SaveInPlaceWritesTheOpenFileAndSaveAsMovesToTheNewOne)
{
    // Trace: first.wkz starts with the four samples. Removing Crash and saving in place leaves
    // three in first.wkz. Removing "object not found" and saving as second.wkz writes two there
    // and makes it the open file. Removing "Button disabled" and saving in place then changes only
    // second.wkz, which keeps one name, while first.wkz keeps its three.
    std::wstring first = SaveSamples(folder_.File(L"first.wkz"));
    CComPtr<IRecoveryRepository> editor = NewRepository();
    ASSERT_EQ(S_OK, editor->Open(CComBSTR(first.c_str()), 0));
    ASSERT_EQ(S_OK, editor->RemoveScenario(CComBSTR(L"Crash")));
    // A null path with flag 0 saves in place to the file opened for writing just above.
    ASSERT_EQ(S_OK, editor->Save(nullptr, 0));
    std::wstring second = folder_.File(L"second.wkz");
    ASSERT_EQ(S_OK, editor->RemoveScenario(CComBSTR(L"object not found")));
    // A path with flag 1 moves the object onto the new file; later in-place saves no longer touch
    // the old one.
    ASSERT_EQ(S_OK, editor->Save(CComBSTR(second.c_str()), 1));
    EXPECT_EQ(second, FilePath(editor));
    ASSERT_EQ(S_OK, editor->RemoveScenario(CComBSTR(L"Button disabled")));
    ASSERT_EQ(S_OK, editor->Save(nullptr, 0)); // now into the second file only

    // Expected names per file, in stored order; removals keep the remaining names in their
    // original order.
    struct Case {
        std::wstring path;
        std::vector<std::wstring> names;
    } cases[] = {
        {first, {L"Pop-up with four operations", L"Button disabled", L"object not found"}},
        {second, {L"Pop-up with four operations"}},
    };
    // Each file is read back by a fresh read-only object, so nothing held in the editor takes
    // part.
    for (const Case& c : cases) {
        CComPtr<IRecoveryRepository> reader = NewRepository();
        ASSERT_EQ(S_OK, reader->Open(CComBSTR(c.path.c_str()), 1)) << Narrow(c.path);
        EXPECT_EQ(c.names, Names(reader)) << Narrow(c.path);
    }
}

TEST_F(RecoveryFileTest, OpenWithoutPathStartsAnUntitledFile)
{
    // The object first holds a.wkz open for writing; opening with a null path then replaces it
    // with an empty untitled list.
    std::wstring path = SaveSamples(folder_.File(L"a.wkz"));
    CComPtr<IRecoveryRepository> repository = NewRepository();
    ASSERT_EQ(S_OK, repository->Open(CComBSTR(path.c_str()), 0));
    ASSERT_EQ(S_OK, repository->Open(nullptr, 0));
    EXPECT_EQ(L"", FilePath(repository));
    EXPECT_TRUE(Names(repository).empty());
    // With no file, saving in place gives STG_E_INVALIDNAME, while a save as with a null path is
    // an argument error, E_INVALIDARG.
    EXPECT_EQ(STG_E_INVALIDNAME, repository->Save(nullptr, 0));
    EXPECT_EQ(E_INVALIDARG, repository->Save(nullptr, 1));
    // The untitled file let the old one go: another object may now write it.
    CComPtr<IRecoveryRepository> other = NewRepository();
    EXPECT_EQ(S_OK, other->Open(CComBSTR(path.c_str()), 0));
}

TEST_F(RecoveryFileTest, NamesAreAddedReplacedAndRemovedWithoutRegardToCase)
{
    CComPtr<IRecoveryRepository> repository = NewRepository();
    ASSERT_EQ(S_OK, repository->Open(nullptr, 0));
    // a and b come from samples 2 and 3, so the lookups below can tell which scenario ended up
    // under which name.
    CComPtr<IRecoveryScenario> a, b;
    ASSERT_EQ(S_OK, ScenarioSamples()[2].build(&a));
    ASSERT_EQ(S_OK, ScenarioSamples()[3].build(&b));
    enum Op { Add, Remove };
    // Each step lists the names expected afterwards, in stored order. "pop" with replace 0 matches
    // "Pop" regardless of case, fails with STG_E_FILEALREADYEXISTS and changes nothing. "POP" with
    // replace 1 overwrites that entry in first place under the new spelling. Replacing the absent
    // "New" appends it. An empty name or a null scenario gives E_INVALIDARG. "err" removes "Err",
    // and removing it again gives TYPE_E_ELEMENTNOTFOUND.
    struct Step {
        Op op;
        const wchar_t* name;
        IRecoveryScenario* scenario;
        long replace;
        HRESULT expected;
        std::vector<std::wstring> names;
    } steps[] = {
        {Add, L"Pop", a, 0, S_OK, {L"Pop"}},
        {Add, L"Err", b, 0, S_OK, {L"Pop", L"Err"}},
        {Add, L"pop", b, 0, STG_E_FILEALREADYEXISTS, {L"Pop", L"Err"}},
        {Add, L"POP", b, 1, S_OK, {L"POP", L"Err"}},   // replaced in place, under the new spelling
        {Add, L"New", a, 1, S_OK, {L"POP", L"Err", L"New"}}, // replace of a missing name adds it
        {Add, L"", a, 0, E_INVALIDARG, {L"POP", L"Err", L"New"}},
        {Add, L"X", nullptr, 0, E_INVALIDARG, {L"POP", L"Err", L"New"}},
        {Remove, L"err", nullptr, 0, S_OK, {L"POP", L"New"}},
        {Remove, L"Err", nullptr, 0, TYPE_E_ELEMENTNOTFOUND, {L"POP", L"New"}},
    };
    // The list is read after every step, failed ones included, which shows that a refused call
    // leaves the names as they were.
    for (const Step& s : steps) {
        HRESULT hr = s.op == Add ? repository->AddScenario(s.scenario, CComBSTR(s.name), s.replace)
                                 : repository->RemoveScenario(CComBSTR(s.name));
        EXPECT_EQ(s.expected, hr) << Narrow(s.name);
        EXPECT_EQ(s.names, Names(repository)) << Narrow(s.name);
    }
    // The file answers copies of what was stored: each is checked against the sample it was built from.
    struct Lookup {
        const wchar_t* name;
        long exists;
        int sample; // -1: none
    } lookups[] = {{L"pop", 1, 3}, {L"NEW", 1, 2}, {L"Err", 0, -1}, {L"", 0, -1}};
    // ScenarioExists succeeds for any name and reports presence through its out value. GetScenario
    // fails with TYPE_E_ELEMENTNOTFOUND and leaves the pointer null. "pop" now holds b, the
    // replacement built from sample 3, and "NEW" holds a from sample 2.
    for (const Lookup& l : lookups) {
        long exists = -1;
        EXPECT_EQ(S_OK, repository->ScenarioExists(CComBSTR(l.name), &exists));
        EXPECT_EQ(l.exists, exists) << Narrow(l.name);
        CComPtr<IRecoveryScenario> found;
        EXPECT_EQ(l.sample >= 0 ? S_OK : TYPE_E_ELEMENTNOTFOUND, repository->GetScenario(CComBSTR(l.name), &found));
        if (l.sample >= 0) {
            ASSERT_TRUE(found) << Narrow(l.name);
            // check returns an empty string when the scenario matches the sample it was built
            // from.
            EXPECT_EQ(L"", ScenarioSamples()[l.sample].check(found)) << Narrow(l.name);
        } else {
            EXPECT_EQ(nullptr, found.p) << Narrow(l.name);
        }
    }
}

TEST_F(RecoveryFileTest, EachProgIdAnswersItsInterfaceAndType)
{
    // One row per ProgID: the interface it must answer at creation, its family, and the value
    // GetType must return. Triggers and actions are each numbered 0 to 3 in the order listed.
    struct Case {
        const wchar_t* progId;
        IID specific;
        IID family; // IRecoveryTrigger or IRecoveryAction; IID_NULL for none
        long type;
    } cases[] = {
        {L"Orrin.RecoveryRepository", __uuidof(IRecoveryRepository), IID_NULL, 0},
        {L"Orrin.ReplayRecoveryScenario", __uuidof(IRecoveryScenario), IID_NULL, 0},
        {L"Orrin.ObjectStateRecoveryTrigger", __uuidof(IObjectStateRecoveryTrigger), __uuidof(IRecoveryTrigger), 0},
        {L"Orrin.PopUpRecoveryTrigger", __uuidof(IPopUpRecoveryTrigger), __uuidof(IRecoveryTrigger), 1},
        {L"Orrin.ErrorRecoveryTrigger", __uuidof(IErrorRecoveryTrigger), __uuidof(IRecoveryTrigger), 2},
        {L"Orrin.CrashRecoveryTrigger", __uuidof(ICrashRecoveryTrigger), __uuidof(IRecoveryTrigger), 3},
        {L"Orrin.ObjectAccessorRecoveryAction", __uuidof(IObjectAccessorRecoveryAction), __uuidof(IRecoveryAction), 0},
        {L"Orrin.FunctionCallRecoveryAction", __uuidof(IFunctionCallRecoveryAction), __uuidof(IRecoveryAction), 1},
        {L"Orrin.ProcessControlRecoveryAction", __uuidof(IProcessControlRecoveryAction), __uuidof(IRecoveryAction), 2},
        {L"Orrin.KeyBoardSimulatorRecoveryAction", __uuidof(IKeyboardSimulatorRecoveryAction), __uuidof(IRecoveryAction), 3},
    };
    for (const Case& c : cases) {
        CLSID clsid;
        ASSERT_EQ(S_OK, CLSIDFromProgID(c.progId, &clsid)) << Narrow(c.progId);
        CComPtr<IUnknown> object;
        // Asking CoCreateInstance for the specific interface directly makes creation itself fail
        // when the class lacks that interface.
        ASSERT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_ALL, c.specific, reinterpret_cast<void**>(&object)))
            << Narrow(c.progId);
        // The repository and the scenario belong to no family, so for them only creation is
        // checked.
        if (IsEqualIID(c.family, IID_NULL)) continue;
        CComPtr<IUnknown> family;
        ASSERT_EQ(S_OK, object->QueryInterface(c.family, reinterpret_cast<void**>(&family))) << Narrow(c.progId);
        // GetType is the first method of both family interfaces.
        long type = -1;
        // Slot 3 is the first after QueryInterface, AddRef and Release, so one call through the
        // raw vtable serves both family interfaces.
        EXPECT_EQ(S_OK, CallSlot(family.p, 3, &type)) << Narrow(c.progId);
        EXPECT_EQ(c.type, type) << Narrow(c.progId);
        // A trigger is no action and an action no trigger.
        IID other = IsEqualIID(c.family, __uuidof(IRecoveryTrigger)) ? __uuidof(IRecoveryAction) : __uuidof(IRecoveryTrigger);
        CComPtr<IUnknown> none;
        EXPECT_EQ(E_NOINTERFACE, object->QueryInterface(other, reinterpret_cast<void**>(&none))) << Narrow(c.progId);
    }
}

TEST_F(RecoveryFileTest, ComponentsRefuseValuesOutsideTheirRange)
{
    CComPtr<IRecoveryScenario> scenario = Create<IRecoveryScenario>(L"Orrin.ReplayRecoveryScenario");
    // Only options 1 to 8 are accepted; the neighbours 0 and 9 and a negative value are refused
    // with E_INVALIDARG.
    for (long option : {0L, 9L, -1L}) EXPECT_EQ(E_INVALIDARG, scenario->put_PostRecoveryOption(option)) << option;
    for (long option = 1; option <= 8; ++option) EXPECT_EQ(S_OK, scenario->put_PostRecoveryOption(option)) << option;
    CComPtr<IRecoveryScenario> notATrigger = Create<IRecoveryScenario>(L"Orrin.ReplayRecoveryScenario");
    // A scenario object passed as the trigger answers no trigger interface and is refused with
    // E_NOINTERFACE rather than E_INVALIDARG.
    EXPECT_EQ(E_NOINTERFACE, scenario->put_Trigger(notATrigger));
    // Operations must be actions, in a one-dimensional array of objects.
    SAFEARRAY* wrong = SafeArrayCreateVector(VT_UNKNOWN, 0, 1);
    LONG i = 0;
    // SafeArrayPutElement adds a reference to the scenario, and SafeArrayDestroy releases it
    // again.
    SafeArrayPutElement(wrong, &i, notATrigger.p);
    EXPECT_EQ(E_INVALIDARG, scenario->put_Operations(wrong));
    SafeArrayDestroy(wrong);
    SAFEARRAY* texts = SafeArrayCreateVector(VT_BSTR, 0, 1);
    // The string array holds only a null BSTR, but it is refused for its element type alone.
    EXPECT_EQ(E_INVALIDARG, scenario->put_Operations(texts));
    SafeArrayDestroy(texts);
    CComPtr<IFunctionCallRecoveryAction> call = Create<IFunctionCallRecoveryAction>(L"Orrin.FunctionCallRecoveryAction");
    // PrototypeKind 3 lies outside the accepted range.
    EXPECT_EQ(E_INVALIDARG, call->put_PrototypeKind(3));
    CComPtr<IKeyboardSimulatorRecoveryAction> keys = Create<IKeyboardSimulatorRecoveryAction>(L"Orrin.KeyBoardSimulatorRecoveryAction");
    SAFEARRAY* strings = SafeArrayCreateVector(VT_BSTR, 0, 1);
    EXPECT_EQ(E_INVALIDARG, keys->put_KeyEvents(strings));
    SafeArrayDestroy(strings);
}

// Writes a compound file with the given streams (name, bytes).
void WriteCompoundFile(const std::wstring& path, const std::vector<std::pair<std::wstring, std::string>>& streams)
{
    CComPtr<IStorage> storage;
    // STGM_CREATE overwrites any existing file. Without STGM_TRANSACTED the storage works in
    // direct mode, so the streams reach the file without a Commit once the pointers are released.
    ASSERT_EQ(S_OK, StgCreateDocfile(path.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &storage));
    for (const auto& s : streams) {
        CComPtr<IStream> stream;
        ASSERT_EQ(S_OK, storage->CreateStream(s.first.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream));
        ULONG written = 0;
        // For an empty byte string only the Write is skipped, so the stream still exists with
        // length zero.
        if (!s.second.empty()) stream->Write(s.second.data(), static_cast<ULONG>(s.second.size()), &written);
    }
}

std::string ReadAll(const std::wstring& path)
{
    std::ifstream in(path.c_str(), std::ios::binary);
    // Reads the whole file as raw bytes; the extra parentheses keep the first iterator from being
    // parsed as a function declaration.
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const std::wstring& path, const std::string& bytes)
{
    // trunc makes an empty string produce a zero-length file instead of leaving old content.
    std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The stream of a good file, cut to its first `keep` bytes.
void CutStream(const std::wstring& path, const wchar_t* name, size_t keep)
{
    // The file must already be a compound file. The named stream is opened inside it and SetSize
    // shortens it to keep bytes, where 0 empties it.
    CComPtr<IStorage> storage;
    ASSERT_EQ(S_OK, StgOpenStorage(path.c_str(), nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0, &storage));
    CComPtr<IStream> stream;
    ASSERT_EQ(S_OK, storage->OpenStream(name, nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &stream));
    ULARGE_INTEGER size;
    size.QuadPart = keep;
    ASSERT_EQ(S_OK, stream->SetSize(size));
}

TEST_F(RecoveryFileTest, DamagedFilesFailToOpenAndLeaveTheOpenFileAsItWas)
{
    std::wstring good = SaveSamples(folder_.File(L"good.wkz"));
    std::string bytes = ReadAll(good);
    // The saved file must exceed 2048 bytes so the 1000-byte cut falls below the half cut. Both
    // are then real truncations and differ from each other.
    ASSERT_GT(bytes.size(), 2048u);
    // The length is given explicitly because the bytes contain NULs, which would end a string
    // built from the pointer alone. The other byte strings in the cases pass their lengths for the
    // same reason.
    const std::string header("\x57\x4B\x5A\x31\x01\x00\x00\x00", 8);
    struct Case {
        const char* what;
        std::function<void(const std::wstring&)> make;
    } cases[] = {
        {"empty file", [](const std::wstring& p) { WriteAll(p, ""); }},
        {"plain text", [](const std::wstring& p) { WriteAll(p, "Scenario: pop-up\r\n"); }},
        {"truncated after 1000 bytes", [&](const std::wstring& p) { WriteAll(p, bytes.substr(0, 1000)); }},
        {"truncated to half", [&](const std::wstring& p) { WriteAll(p, bytes.substr(0, bytes.size() / 2)); }},
        {"no contents stream", [](const std::wstring& p) { WriteCompoundFile(p, {{L"Other", "x"}}); }},
        {"wrong contents magic", [](const std::wstring& p) { WriteCompoundFile(p, {{L"Contents", "ABCD\x01\0\0\0\0\0\0\0"}}); }},
        {"contents count past its end",
         [&](const std::wstring& p) { WriteCompoundFile(p, {{L"Contents", header + std::string("\xff\xff\0\0", 4)}}); }},
        {"listed scenario without stream",
         [&](const std::wstring& p) {
             WriteCompoundFile(p, {{L"Contents", header + std::string("\x01\0\0\0\x01\0\0\0A\0", 10)}});
         }},
        {"scenario stream cut short",
         [&](const std::wstring& p) {
             WriteAll(p, bytes);
             CutStream(p, L"Scenario0", 21);
         }},
        {"scenario stream empty",
         [&](const std::wstring& p) {
             WriteAll(p, bytes);
             CutStream(p, L"Scenario3", 0);
         }},
    };
    // The repository holds the good file first; every failed Open below must leave this file and
    // its names in place.
    CComPtr<IRecoveryRepository> repository = NewRepository();
    ASSERT_EQ(S_OK, repository->Open(CComBSTR(good.c_str()), 1));
    std::vector<std::wstring> before = Names(repository);
    int index = 0;
    for (const Case& c : cases) {
        // Each case writes its own file (bad0.wkz, bad1.wkz and so on), so no case reads a file
        // left by another.
        std::wstring bad = folder_.File((L"bad" + std::to_wstring(index++) + L".wkz").c_str());
        c.make(bad);
        // Each damaged file is tried both writable and read-only. After each try the object must
        // still report the good file's path and the same names.
        for (long readOnly : {0L, 1L}) {
            HRESULT hr = repository->Open(CComBSTR(bad.c_str()), readOnly);
            EXPECT_TRUE(FAILED(hr)) << c.what << " opened";
            EXPECT_EQ(good, FilePath(repository)) << c.what;
            EXPECT_EQ(before, Names(repository)) << c.what;
            // The run-time loader is given the same damaged file and must also fail without
            // handing out a scenario.
            CComPtr<IReplayRecovery> recovery = FromRack<IReplayRecovery>(rack_, L"Replay Recovery");
            CComPtr<IRecoveryScenario> scenario;
            EXPECT_TRUE(FAILED(recovery->LoadScenario(CComBSTR(bad.c_str()), CComBSTR(L"Crash"), &scenario))) << c.what;
            EXPECT_EQ(nullptr, scenario.p) << c.what;
        }
    }
}

TEST_F(RecoveryFileTest, FilesOpenForWritingAreRefusedToOtherWritersOnly)
{
    std::wstring path = SaveSamples(folder_.File(L"shared.wkz"));
    CComPtr<IRecoveryRepository> writer = NewRepository();
    ASSERT_EQ(S_OK, writer->Open(CComBSTR(path.c_str()), 0));
    CComPtr<IRecoveryRepository> second = NewRepository();
    HRESULT hr = second->Open(CComBSTR(path.c_str()), 0);
    // A second writer is refused; either STG_E_SHAREVIOLATION or STG_E_LOCKVIOLATION counts as the
    // refusal.
    EXPECT_TRUE(hr == STG_E_SHAREVIOLATION || hr == STG_E_LOCKVIOLATION) << std::hex << hr;
    // Read-only access is still granted while the writer holds the file, but an in-place save from
    // that read-only object gives STG_E_ACCESSDENIED.
    ASSERT_EQ(S_OK, second->Open(CComBSTR(path.c_str()), 1));
    EXPECT_EQ(STG_E_ACCESSDENIED, second->Save(nullptr, 0));
    // The writer still saves, and reopening its own file for writing works.
    EXPECT_EQ(S_OK, writer->Save(nullptr, 0));
    EXPECT_EQ(S_OK, writer->Open(CComBSTR(path.c_str()), 0));
    // Releasing the last reference ends the writer's hold, after which the second object can take
    // the file for writing.
    writer.Release();
    EXPECT_EQ(S_OK, second->Open(CComBSTR(path.c_str()), 0));
}

TEST_F(RecoveryFileTest, AFileLockedByAnotherUserIsNotWritten)
{
    // The root answer points the repository root at the temporary folder, so the marked path and
    // the local path name the same Locked.wkz.
    Answer(L"Repository.Root", CComVariant(folder_.Path().c_str()));
    const std::wstring marked = L"[PX];;Locked.wkz";
    const std::wstring local = folder_.File(L"Locked.wkz");
    SaveSamples(marked);
    CComPtr<IRecoveryRepository> writer = NewRepository();
    ASSERT_EQ(S_OK, writer->Open(CComBSTR(marked.c_str()), 0));
    // The removal stays unsaved until a save is let through at the end.
    ASSERT_EQ(S_OK, writer->RemoveScenario(CComBSTR(L"Crash")));
    CComPtr<IRecoveryRepository> other = NewRepository();
    ASSERT_EQ(S_OK, other->Open(nullptr, 0));
    // The test sets the lock under another user's name, so every save below meets a lock held by
    // someone else.
    ASSERT_EQ(S_OK, script_->LockFileAs(CComBSTR(marked.c_str()), CComBSTR(L"carol")));
    struct Case {
        const char* what;
        IRecoveryRepository* repository;
        const wchar_t* path; // null: the open file
        long saveAs;
    } cases[] = {
        {"the open file saved in place", writer, nullptr, 0},
        {"saved as onto its marked path", other, marked.c_str(), 1},
        {"saved as onto its local path", other, local.c_str(), 1},
        {"a copy saved onto it", other, marked.c_str(), 0},
    };
    for (const Case& c : cases) {
        // The in-place case passes a null BSTR. After each refusal, a fresh read-only object opens
        // the file through its local path, and the file must still hold all four samples.
        EXPECT_EQ(STG_E_LOCKVIOLATION, c.repository->Save(c.path ? CComBSTR(c.path) : CComBSTR(), c.saveAs)) << c.what;
        EXPECT_EQ(4u, Names(NewRepositoryOn(local)).size()) << c.what << ": the file is untouched";
    }
    EXPECT_EQ(L"", FilePath(other)) << "a refused save as leaves the object untitled";
    // The user's own lock, or none, lets the save through.
    ASSERT_EQ(S_OK, script_->LockFileAs(CComBSTR(marked.c_str()), CComBSTR(L"tester")));
    EXPECT_EQ(S_OK, writer->Save(nullptr, 0));
    ASSERT_EQ(S_OK, script_->LockFileAs(CComBSTR(marked.c_str()), nullptr));
    // The save made under the user's own lock wrote the Crash removal, so the file now holds three
    // scenarios.
    EXPECT_EQ(3u, Names(NewRepositoryOn(local)).size());
}

TEST_F(RecoveryFileTest, MissingAndReadOnlyFilesGiveTheStorageErrors)
{
    std::wstring path = SaveSamples(folder_.File(L"ro.wkz"));
    // The saved file is made read-only in the file system, so both a writable open and a save onto
    // it meet access denied.
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
    struct Case {
        std::wstring path;
        long readOnly;
        HRESULT expected;
    } cases[] = {
        {folder_.File(L"missing.wkz"), 1, STG_E_FILENOTFOUND},
        {folder_.File(L"no\\such\\folder.wkz"), 1, STG_E_PATHNOTFOUND},
        {path, 0, STG_E_ACCESSDENIED},
        {path, 1, S_OK},
    };
    // A missing file and a missing folder give different errors, STG_E_FILENOTFOUND and
    // STG_E_PATHNOTFOUND; the read-only file opens only with the read-only flag.
    for (const Case& c : cases) {
        CComPtr<IRecoveryRepository> repository = NewRepository();
        EXPECT_EQ(c.expected, repository->Open(CComBSTR(c.path.c_str()), c.readOnly)) << Narrow(c.path);
    }
    CComPtr<IRecoveryRepository> repository = NewRepository();
    ASSERT_EQ(S_OK, repository->Open(nullptr, 0));
    // A save as from an untitled object onto the read-only file is refused too.
    EXPECT_EQ(STG_E_ACCESSDENIED, repository->Save(CComBSTR(path.c_str()), 1));
    // The normal attribute is restored because Windows refuses to delete a read-only file.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(RecoveryFileTest, InjectedStorageErrorsComeBackFromOpenSaveAndLoad)
{
    std::wstring path = SaveSamples(folder_.File(L"inject.wkz"));
    CComPtr<IRecoveryRepository> repository = NewRepository();
    CComPtr<IReplayRecovery> recovery = FromRack<IReplayRecovery>(rack_, L"Replay Recovery");
    // Each error is injected once per operation. The loop checks that the error comes back
    // unchanged and that the very next call succeeds.
    const HRESULT errors[] = {STG_E_ACCESSDENIED, STG_E_LOCKVIOLATION, STG_E_SHAREVIOLATION, STG_E_FILENOTFOUND,
                              STG_E_PATHNOTFOUND, STG_E_MEDIUMFULL};
    for (HRESULT error : errors) {
        // Opening untitled first lets go of the file held from the previous iteration, so the
        // failed open starts with no file.
        ASSERT_EQ(S_OK, repository->Open(nullptr, 0));
        Fail(L"RecoveryRepository.Open", error, 1);
        EXPECT_EQ(error, repository->Open(CComBSTR(path.c_str()), 0));
        EXPECT_EQ(L"", FilePath(repository)); // nothing opened
        ASSERT_EQ(S_OK, repository->Open(CComBSTR(path.c_str()), 0)); // the injection is used up
        Fail(L"RecoveryRepository.Save", error, 1);
        EXPECT_EQ(error, repository->Save(nullptr, 0));
        EXPECT_EQ(S_OK, repository->Save(nullptr, 0));
        Fail(L"ReplayRecovery.LoadScenario", error, 1);
        CComPtr<IRecoveryScenario> scenario;
        EXPECT_EQ(error, recovery->LoadScenario(CComBSTR(path.c_str()), CComBSTR(L"Crash"), &scenario));
        EXPECT_EQ(nullptr, scenario.p);
        EXPECT_EQ(S_OK, recovery->LoadScenario(CComBSTR(path.c_str()), CComBSTR(L"Crash"), &scenario));
    }
    // The call log shows the path in quotes and then the flag; the last logged open is the
    // writable open by path that ends the final iteration.
    std::vector<std::wstring> opens = Calls(L"RecoveryRepository.Open");
    ASSERT_FALSE(opens.empty());
    EXPECT_EQ(L"RecoveryRepository.Open(\"" + path + L"\", 0)", opens.back());
}

TEST_F(RecoveryFileTest, RunTimeRecoveryFindsScenariosByFileAndName)
{
    // The root answer maps the marked form onto the temporary folder, and the Recovery subfolder
    // must exist before saving into it.
    Answer(L"Repository.Root", CComVariant(folder_.Path().c_str()));
    std::wstring marked = L"[PX];;Recovery\\Marked.wkz";
    CreateDirectoryW(folder_.File(L"Recovery").c_str(), nullptr);
    SaveSamples(marked);
    CComPtr<IReplayRecovery> recovery = FromRack<IReplayRecovery>(rack_, L"Replay Recovery");
    // The same file is reached in its marked, displayed and local forms, and scenario names match
    // regardless of case. An unknown name in an existing file gives TYPE_E_ELEMENTNOTFOUND, while
    // a missing file and a missing folder keep their distinct storage errors.
    struct Case {
        std::wstring file;
        const wchar_t* name;
        HRESULT expected;
    } cases[] = {
        {marked, L"crash", S_OK},
        {L"[Lumbra] Recovery\\Marked.wkz", L"Button disabled", S_OK},
        {folder_.File(L"Recovery\\Marked.wkz"), L"object not found", S_OK},
        {marked, L"No such scenario", TYPE_E_ELEMENTNOTFOUND},
        {folder_.File(L"Missing.wkz"), L"Crash", STG_E_FILENOTFOUND},
        {folder_.File(L"NoFolder\\Missing.wkz"), L"Crash", STG_E_PATHNOTFOUND},
    };
    for (const Case& c : cases) {
        CComPtr<IRecoveryScenario> scenario;
        EXPECT_EQ(c.expected, recovery->LoadScenario(CComBSTR(c.file.c_str()), CComBSTR(c.name), &scenario))
            << Narrow(c.file) << " " << Narrow(c.name);
        // A scenario is handed out only on success.
        EXPECT_EQ(c.expected == S_OK, scenario != nullptr);
    }
}

TEST_F(RecoveryFileTest, StoredVersionsOpenReadOnly)
{
    std::wstring path = SaveSamples(folder_.File(L"versioned.wkz"));
    // The stored version is a copy named after the file plus a dot and the version, so version 3
    // reads versioned.wkz.3.
    ASSERT_TRUE(CopyFileW(path.c_str(), (path + L".3").c_str(), FALSE));
    CComPtr<IRecoveryRepository> repository = NewRepository();
    ASSERT_EQ(S_OK, repository->OpenVersion(CComBSTR(path.c_str()), CComBSTR(L"3"), 0, 0));
    // The object reports the base path, not the path of the copy it read.
    EXPECT_EQ(path, FilePath(repository));
    EXPECT_EQ(4u, Names(repository).size());
    // The opened version cannot be saved in place.
    EXPECT_EQ(STG_E_ACCESSDENIED, repository->Save(nullptr, 0));
    // No copy exists for version 4.
    EXPECT_EQ(STG_E_FILENOTFOUND, repository->OpenVersion(CComBSTR(path.c_str()), CComBSTR(L"4"), 0, 1));
    // With no version the base file itself is opened, and this time saving in place works.
    ASSERT_EQ(S_OK, repository->OpenVersion(CComBSTR(path.c_str()), nullptr, 1, 0));
    EXPECT_EQ(S_OK, repository->Save(nullptr, 0));
}

} // namespace
