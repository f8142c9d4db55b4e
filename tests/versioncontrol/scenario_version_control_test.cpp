// The scenario-file version control wrapper against the stand-ins' version control (statuses from the
// check-out table, scripted answers and failures) and history dialog (a scripted record), with an owner that
// records what the wrapper asks of the manager.
#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "HostContracts.h"
#include "StandinScript.h"
#include "com/ComBSTR.h"
#include "com/ComPtr.h"
#include "com/ComVariant.h"
#include "management/ScenarioVersionControl.h"

namespace {

using Log = std::vector<std::wstring>;

// Records each owner call as a short string: "open(reopen,version,label)", with null for a missing
// string, and "menu(" followed by five 0/1 digits in the order checkIn, checkOut, undo, version,
// baseline. For example, "menu(00011)" means only version and baseline are enabled. The opens
// field is what OpenScenarioFile returns, so a case can script a version that does not open.
class RecordingOwner : public ScenarioVersionControlOwner {
public:
    bool OpenScenarioFile(long reopen, const wchar_t* version, const wchar_t* label) override
    {
        calls.push_back(L"open(" + std::to_wstring(reopen) + L"," + (version ? version : L"null") + L"," +
                        (label ? label : L"null") + L")");
        return opens;
    }
    void EnableVersionControlMenu(bool checkIn, bool checkOut, bool undo, bool version, bool baseline) override
    {
        auto flag = [](bool on) { return on ? L"1" : L"0"; };
        calls.push_back(std::wstring(L"menu(") + flag(checkIn) + flag(checkOut) + flag(undo) + flag(version) + flag(baseline) + L")");
    }
    bool opens = true;
    std::vector<std::wstring> calls;
};

class VersionControl : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        ASSERT_EQ(S_OK, script_.CoCreateInstance(L"HostStandins.Script", nullptr, CLSCTX_INPROC_SERVER));
        ASSERT_EQ(S_OK, script_->Reset());
        ASSERT_EQ(S_OK, script_->CreateRack(&rack_));
        wchar_t temp[MAX_PATH] = L"";
        ::GetTempPathW(MAX_PATH, temp);
        // The process id keeps the roots of test processes that run at the same time apart.
        root_ = std::wstring(temp) + L"vc_repository_" + std::to_wstring(::GetCurrentProcessId());
        ::CreateDirectoryW(root_.c_str(), nullptr);
        ::CreateDirectoryW((root_ + L"\\Recovery").c_str(), nullptr);
        Answer(L"Repository.Root", CComVariant(root_.c_str()));
        // The scenario file behind the repository path.
        local_ = root_ + L"\\Recovery\\crash.wkz";
        HANDLE file = ::CreateFileW(local_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, file);
        ::CloseHandle(file);
    }
    // The read-only attribute is cleared first because DeleteFileW fails on a read-only file; the
    // directories are then removed from the inner one out.
    void TearDown() override
    {
        ::SetFileAttributesW(local_.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileW(local_.c_str());
        ::RemoveDirectoryW((root_ + L"\\Recovery").c_str());
        ::RemoveDirectoryW(root_.c_str());
        // The COM pointers are released before CoUninitialize ends the apartment.
        rack_.Release();
        if (script_) script_->Reset();
        script_.Release();
        ::CoUninitialize();
    }

    void Answer(const wchar_t* key, const CComVariant& value) { ASSERT_EQ(S_OK, script_->SetAnswer(CComBSTR(key), value)); }
    void Fail(const wchar_t* method, HRESULT failure, long count = -1)
    {
        ASSERT_EQ(S_OK, script_->InjectFailure(CComBSTR(method), failure, count));
    }
    void CheckedOutTo(const wchar_t* user) { ASSERT_EQ(S_OK, script_->SetCheckedOutUser(CComBSTR(kPath), CComBSTR(user))); }
    Log Calls(const std::wstring& prefix)
    {
        SAFEARRAY* lines = nullptr;
        Log log;
        if (FAILED(script_->GetCallLog(&lines)) || !lines) return log;
        LONG lower = 0, upper = -1;
        ::SafeArrayGetLBound(lines, 1, &lower);
        ::SafeArrayGetUBound(lines, 1, &upper);
        for (LONG i = lower; i <= upper; ++i) {
            BSTR line = nullptr;
            if (SUCCEEDED(::SafeArrayGetElement(lines, &i, &line)) && line && std::wstring(line).rfind(prefix, 0) == 0)
                log.emplace_back(line);
            ::SysFreeString(line);
        }
        ::SafeArrayDestroy(lines);
        return log;
    }
    void ClearLog() { script_->ClearCallLog(); }
    bool LocalReadOnly() const { return (::GetFileAttributesW(local_.c_str()) & FILE_ATTRIBUTE_READONLY) != 0; }

    static constexpr const wchar_t* kPath = L"[PX];;Recovery\\crash.wkz";
    CComPtr<IHostScript> script_;
    CComPtr<IObjectRack> rack_;
    std::wstring root_;
    std::wstring local_;
};

// ---- set-up ---------------------------------------------------------------------------------------------------

TEST_F(VersionControl, ComponentGetsTheServerConnectionAndTheRackWhenGiven)
{
    struct Case {
        const char* name;
        bool withRack;
        long connected;
        Log expected;
    } cases[] = {
        {"rack and connection", true, 1,
         {L"VersionControl.Create()", L"VersionControl.SetServerConnection(object)", L"VersionControl.SetRack(object)"}},
        {"no rack", false, 1, {L"VersionControl.Create()", L"VersionControl.SetServerConnection(object)"}},
        {"no connection: handed over as null", true, 0,
         {L"VersionControl.Create()", L"VersionControl.SetServerConnection(null)", L"VersionControl.SetRack(object)"}},
    };
    // Each case scripts Host.Connected and clears the log before constructing, so the log holds
    // only the constructor's calls, in order: Create, SetServerConnection (null when not
    // connected), then SetRack only when a rack is given.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Answer(L"Host.Connected", CComVariant(c.connected));
        ClearLog();
        ScenarioVersionControl control(c.withRack ? rack_.p : nullptr, nullptr);
        EXPECT_TRUE(control.HasComponent());
        EXPECT_EQ(c.expected, Calls(L"VersionControl."));
    }
}

TEST_F(VersionControl, ComponentThatTakesNoRackIsUsedAllTheSame)
{
    // SetRack fails, yet the component is kept and still answers queries.
    Fail(L"VersionControl.SetRack", E_NOINTERFACE);
    ScenarioVersionControl control(rack_, nullptr);
    EXPECT_TRUE(control.HasComponent());
    EXPECT_EQ(1, control.IsUnderVersionControl());
}

// ---- queries --------------------------------------------------------------------------------------------------

TEST_F(VersionControl, StateGivesTheComponentsFlagsOrKeepsTheCallersValues)
{
    ScenarioVersionControl control(rack_, nullptr);
    VARIANT_BOOL a = VARIANT_FALSE, b = VARIANT_FALSE;
    control.GetState(&a, &b);
    EXPECT_EQ(VARIANT_TRUE, a);
    EXPECT_EQ(VARIANT_TRUE, b);

    Answer(L"VersionControl.Enabled", CComVariant(0L));
    a = b = VARIANT_FALSE;
    control.GetState(&a, &b);
    EXPECT_EQ(VARIANT_TRUE, a);
    EXPECT_EQ(VARIANT_FALSE, b);

    // After the failure, a and b are set to opposite values so that any write by GetState would
    // show.
    Fail(L"VersionControl.GetState", E_FAIL);
    a = VARIANT_TRUE;
    b = VARIANT_FALSE;
    control.GetState(&a, &b);
    EXPECT_EQ(VARIANT_TRUE, a) << "a failing component leaves the caller's values";
    EXPECT_EQ(VARIANT_FALSE, b);
    control.GetState(nullptr, &b); // one pointer missing: nothing is asked
}

TEST_F(VersionControl, UnderVersionControlIsTheAnswerOrZero)
{
    ScenarioVersionControl control(rack_, nullptr);
    EXPECT_EQ(1, control.IsUnderVersionControl());
    Answer(L"VersionControl.UnderControl", CComVariant(0L));
    EXPECT_EQ(0, control.IsUnderVersionControl());
    Answer(L"VersionControl.UnderControl", CComVariant(1L));
    Fail(L"VersionControl.IsUnderVersionControl", E_FAIL);
    EXPECT_EQ(0, control.IsUnderVersionControl());
}

TEST_F(VersionControl, StatusAndReadOnlyForEachStateOfTheFile)
{
    struct Case {
        const char* name;
        const wchar_t* checkedOutTo; // null: nobody
        long scriptedStatus;         // -2: none scripted
        bool queryFails;
        long status;
        bool readOnly;
    } cases[] = {
        {"checked in", nullptr, -2, false, ScenarioVersionControl::kCheckedIn, true},
        {"checked out to the user", L"tester", -2, false, ScenarioVersionControl::kCheckedOutToUser, false},
        {"checked out to another user", L"morgan", -2, false, ScenarioVersionControl::kCheckedOutToOther, true},
        {"any other status", nullptr, 3, false, 3, false},
        {"status that cannot be read", nullptr, -2, true, ScenarioVersionControl::kStatusUnknown, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset clears the check-out table, the answers and the failures of the previous case, so
        // Repository.Root is answered again.
        ASSERT_EQ(S_OK, script_->Reset());
        Answer(L"Repository.Root", CComVariant(root_.c_str()));
        if (c.checkedOutTo) CheckedOutTo(c.checkedOutTo);
        if (c.scriptedStatus != -2) Answer(L"VersionControl.Status", CComVariant(c.scriptedStatus));
        if (c.queryFails) Fail(L"VersionControl.GetFileStatus", E_FAIL);
        ScenarioVersionControl control(rack_, nullptr);
        // Read-only holds only for a checked-in file and for one checked out to another user.
        // Other statuses, and an unreadable status, count as writable.
        EXPECT_EQ(c.status, control.GetFileStatus(kPath));
        EXPECT_EQ(c.readOnly, control.IsReadOnlyForUser(kPath));
    }
    ClearLog();
    ScenarioVersionControl control(rack_, nullptr);
    control.GetFileStatus(kPath);
    // The query passes the path and 0.
    EXPECT_EQ(Log{L"VersionControl.GetFileStatus(\"[PX];;Recovery\\crash.wkz\", 0)"}, Calls(L"VersionControl.GetFileStatus"));
}

// ---- commands -------------------------------------------------------------------------------------------------

TEST_F(VersionControl, CheckOutCheckInAndUndoChangeTheFilesState)
{
    ScenarioVersionControl control(rack_, nullptr);
    ::SetFileAttributesW(local_.c_str(), FILE_ATTRIBUTE_READONLY);
    ClearLog();
    EXPECT_EQ(S_OK, control.CheckOut(kPath));
    EXPECT_EQ(Log{L"VersionControl.CheckOut(\"[PX];;Recovery\\crash.wkz\", 0, 0, \"\")"}, Calls(L"VersionControl.CheckOut"));
    EXPECT_EQ(ScenarioVersionControl::kCheckedOutToUser, control.GetFileStatus(kPath));
    EXPECT_FALSE(LocalReadOnly()) << "a checked-out file is writable";

    EXPECT_EQ(S_OK, control.CheckIn(kPath));
    EXPECT_EQ(Log{L"VersionControl.CheckIn(\"[PX];;Recovery\\crash.wkz\", 0, 0, \"\")"}, Calls(L"VersionControl.CheckIn"));
    EXPECT_EQ(ScenarioVersionControl::kCheckedIn, control.GetFileStatus(kPath));
    EXPECT_TRUE(control.IsReadOnlyForUser(kPath));
    EXPECT_TRUE(LocalReadOnly());

    // Undoing a fresh check-out returns the file to checked in, and the local file is read-only
    // again.
    EXPECT_EQ(S_OK, control.CheckOut(kPath));
    EXPECT_EQ(S_OK, control.UndoCheckOut(kPath));
    EXPECT_EQ(Log{L"VersionControl.UndoCheckOut(\"[PX];;Recovery\\crash.wkz\", 0)"}, Calls(L"VersionControl.UndoCheckOut"));
    EXPECT_EQ(ScenarioVersionControl::kCheckedIn, control.GetFileStatus(kPath));
    EXPECT_TRUE(LocalReadOnly());

    // Refusals of the component come back as they are.
    EXPECT_TRUE(FAILED(control.CheckIn(kPath))) << "a checked-in file cannot be checked in";
    EXPECT_TRUE(FAILED(control.UndoCheckOut(kPath)));
    CheckedOutTo(L"morgan");
    EXPECT_TRUE(FAILED(control.CheckOut(kPath))) << "a file checked out to another user";
    EXPECT_EQ(ScenarioVersionControl::kCheckedOutToOther, control.GetFileStatus(kPath));
    // The failure is injected, then the other user's check-out is cleared, so CheckOut reaches the
    // component and returns its exact HRESULT.
    Fail(L"VersionControl.CheckOut", E_ACCESSDENIED);
    CheckedOutTo(nullptr);
    EXPECT_EQ(E_ACCESSDENIED, control.CheckOut(kPath));
}

TEST_F(VersionControl, WithoutAComponentQueriesSayNoAndCommandsFail)
{
    // Only the first Create fails, and that is the component's creation, so this control has no
    // component.
    Fail(L"VersionControl.Create", REGDB_E_CLASSNOTREG, 1);
    RecordingOwner owner;
    ScenarioVersionControl control(rack_, &owner);
    EXPECT_FALSE(control.HasComponent());
    // a and b start at opposite values, so the test can see that both are left unchanged.
    VARIANT_BOOL a = VARIANT_FALSE, b = VARIANT_TRUE;
    control.GetState(&a, &b);
    EXPECT_EQ(VARIANT_FALSE, a);
    EXPECT_EQ(VARIANT_TRUE, b);
    EXPECT_EQ(0, control.IsUnderVersionControl());
    EXPECT_EQ(ScenarioVersionControl::kStatusUnknown, control.GetFileStatus(kPath));
    EXPECT_FALSE(control.IsReadOnlyForUser(kPath));
    // Never a success for something not done.
    EXPECT_EQ(REGDB_E_CLASSNOTREG, control.CheckIn(kPath));
    EXPECT_EQ(REGDB_E_CLASSNOTREG, control.CheckOut(kPath));
    EXPECT_EQ(REGDB_E_CLASSNOTREG, control.UndoCheckOut(kPath));
    EXPECT_TRUE(Calls(L"VersionControl.Check").empty());
    EXPECT_TRUE(owner.calls.empty());
}

// ---- histories ------------------------------------------------------------------------------------------------

TEST_F(VersionControl, HistoriesOpenAChosenVersionAndNarrowTheMenu)
{
    struct Case {
        const char* name;
        bool baseline;
        long chosen;
        HRESULT dialogFailure; // S_OK: the dialog succeeds
        bool opens;
        bool withOwner;
        HRESULT result;
        std::vector<std::wstring> ownerCalls;
    } cases[] = {
        {"version chosen", false, 1, S_OK, true, true, S_OK, {L"open(0,7,Release 2)", L"menu(00011)"}},
        {"baseline chosen", true, 1, S_OK, true, true, S_OK, {L"open(0,7,Release 2)", L"menu(00011)"}},
        {"nothing chosen", false, 0, S_OK, true, true, S_OK, {}},
        {"failing dialog with a record", false, 1, E_ABORT, true, true, E_ABORT, {}},
        {"version that does not open", false, 1, S_OK, false, true, S_OK, {L"open(0,7,Release 2)"}},
        {"no owner", false, 1, S_OK, true, false, S_OK, {}},
    };
    // History.Chosen at 0 means nothing was chosen, and then the owner is not called. When the
    // owner's open fails, no menu call follows. A failing ShowDialog returns its HRESULT, and the
    // owner is not called.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(S_OK, script_->Reset());
        Answer(L"Repository.Root", CComVariant(root_.c_str()));
        Answer(L"History.Chosen", CComVariant(c.chosen));
        Answer(L"History.Label", CComVariant(L"Release 2"));
        Answer(L"History.Version", CComVariant(L"7"));
        if (FAILED(c.dialogFailure)) Fail(L"HistoryDialog.ShowDialog", c.dialogFailure);
        RecordingOwner owner;
        owner.opens = c.opens;
        ScenarioVersionControl control(rack_, c.withOwner ? &owner : nullptr);
        ClearLog();
        HRESULT hr = c.baseline ? control.ShowBaselineHistory(kPath) : control.ShowVersionHistory(kPath);
        EXPECT_EQ(c.result, hr);
        EXPECT_EQ(c.ownerCalls, owner.calls);
        // Initialize gets 0 for a baseline history and 1 for a version history, then -1, the
        // resolved path and the repository path.
        const std::wstring kind = c.baseline ? L"0" : L"1";
        EXPECT_EQ((Log{L"HistoryDialog.Create()",
                       L"HistoryDialog.Initialize(" + kind + L", -1, \"[Lumbra] Recovery\\crash.wkz\", \"[PX];;Recovery\\crash.wkz\")",
                       L"HistoryDialog.ShowDialog()"}),
                  Calls(L"HistoryDialog."));
    }
}

TEST_F(VersionControl, HistoryOfAnUnresolvablePathGetsAnEmptyResolvedPath)
{
    // The path cannot be resolved, yet the history is shown with an empty resolved path and the
    // result is S_OK.
    Fail(L"PluginManager.ResolvePath", E_FAIL);
    ScenarioVersionControl control(rack_, nullptr);
    ClearLog();
    EXPECT_EQ(S_OK, control.ShowVersionHistory(kPath));
    EXPECT_EQ(Log{L"HistoryDialog.Initialize(1, -1, \"\", \"[PX];;Recovery\\crash.wkz\")"}, Calls(L"HistoryDialog.Initialize"));
}

TEST_F(VersionControl, HistoryDialogThatCannotBeMadeGivesItsFailure)
{
    // Creating the dialog fails, so its HRESULT is returned and the owner is never called.
    Fail(L"HistoryDialog.Create", CO_E_CLASSSTRING, 1);
    RecordingOwner owner;
    ScenarioVersionControl control(rack_, &owner);
    EXPECT_EQ(CO_E_CLASSSTRING, control.ShowBaselineHistory(kPath));
    EXPECT_TRUE(owner.calls.empty());
}

} // namespace
