// What keeps the stand-ins from being fooled: injections only for methods that exist, the scenario file
// keeping copies as a file does, its own work off the product's call log and injections, the order the
// file demands of its callers, host message boxes nobody expected, and every result the recorder's pick
// can give.
#include "HostTestSupport.h"
#include "ScenarioSamples.h"

using namespace hosttest;

namespace {

// Fixture for tests that need the script's object rack from the start; SetUp makes a fresh rack_
// for each test, and folder_ is where a test saves files of its own.
class HarnessTest : public StandinTest {
protected:
    void SetUp() override
    {
        StandinTest::SetUp();
        // A fatal failure here makes gtest skip the test body, so no test runs without a rack.
        ASSERT_EQ(S_OK, script_->CreateRack(&rack_));
    }
    // Creates the repository by its ProgID and hands it the rack through IObjectRackClient, as
    // every caller does before opening. withRack false leaves the rack out, so a test can see
    // calls refused before SetRack. EXPECT is used rather than ASSERT because gtest's ASSERT
    // cannot return from a function with a value.
    CComPtr<IRecoveryRepository> NewRepository(bool withRack = true)
    {
        CComPtr<IRecoveryRepository> repository = Create<IRecoveryRepository>(L"Orrin.RecoveryRepository");
        CComQIPtr<IObjectRackClient> client(repository.p);
        EXPECT_TRUE(client);
        if (client && withRack) {
            EXPECT_EQ(S_OK, client->SetRack(rack_));
        }
        return repository;
    }
    // A null BSTR comes back as an empty string, so an unset description compares equal to L"".
    static std::wstring DescriptionOf(IRecoveryScenario* scenario)
    {
        CComBSTR text;
        EXPECT_EQ(S_OK, scenario->get_Description(&text));
        return text.m_str ? text.m_str : L"";
    }
    // Takes the texts of message boxes that no answer covered, turned by TakeTexts into a vector.
    // Taking empties the script's list, so a second call right after returns nothing.
    std::vector<std::wstring> TakeUnexpected()
    {
        SAFEARRAY* texts = nullptr;
        EXPECT_EQ(S_OK, script_->TakeUnexpectedMessageBoxes(&texts));
        return TakeTexts(texts);
    }
    // The rack's recorder by both its pick interfaces, and a window "Main" with a button "OK" to pick.
    struct Recorder {
        CComQIPtr<IRecordManagerObjects> objects;
        CComQIPtr<IRecordManagerPicking> picking;
        CComPtr<IStandinTestObject> window, button;
    };
    // The ASSERTs here only leave this helper, so each caller checks HasFatalFailure before going
    // on. Both interface pointers are queried from the one object held under "RecordMgr". The
    // button is made a child of the window, which gives the pick a two-level hierarchy: the
    // button, then its window.
    void PrepareRecorder(Recorder& recorder)
    {
        CComPtr<IUnknown> object;
        GUID iid = __uuidof(IRecordManagerObjects);
        ASSERT_EQ(S_OK, rack_->GetObject(CComBSTR(L"RecordMgr"), &iid, &object));
        recorder.objects = object.p;
        recorder.picking = object.p;
        ASSERT_TRUE(recorder.objects && recorder.picking);
        ASSERT_EQ(S_OK, script_->CreateTestObject(CComBSTR(L"Window"), CComBSTR(L"Main"), &recorder.window));
        ASSERT_EQ(S_OK, recorder.window->AddChild(CComBSTR(L"Button"), CComBSTR(L"OK"), &recorder.button));
    }
    CComPtr<IObjectRack> rack_;
    TempFolder folder_;
};

// InjectFailure accepts "Component.Method" spelled exactly, optionally followed by "#n" with n of
// 1 or more (the first failing call) and then ":text". Anything else is E_INVALIDARG, including a
// well-formed suffix on an unknown method, "#0", a bare "#" and a non-number.
TEST_F(HarnessTest, InjectionsForAMethodNoStandinHasAreRefused)
{
    struct Case {
        const wchar_t* method;
        HRESULT expected;
    } cases[] = {
        {L"Recorder.PickObject", S_OK},
        {L"TestOptions.GetItem:ReplayRecovery", S_OK},
        {L"Scenario.put_Trigger", S_OK},
        {L"RecoveryRepository.SetRack", S_OK},     // named by the rack holder, before any file exists
        {L"ObjectStateTrigger.GetRack", S_OK},
        {L"TestObject.FillPropertyTable", S_OK},   // logged under a name of its own
        {L"PluginManager.CanUseRelativePath", S_OK},
        {L"CurrentTest.GetStatus", S_OK},
        {L"TestObject.Reserved9", S_OK},
        {L"Recorder.PickObjekt", E_INVALIDARG},    // no such method
        {L"Recordr.PickObject", E_INVALIDARG},     // no such component
        {L"recorder.pickobject", E_INVALIDARG},    // names are exact
        {L"Recorder", E_INVALIDARG},
        {L"Recorder.PickObjekt:text", E_INVALIDARG},
        {L"", E_INVALIDARG},
        {L"Recorder.PickObject#2", S_OK},          // from the second call on
        {L"TestOptions.GetItem#3:ReplayRecovery", S_OK},
        {L"Recorder.PickObjekt#2", E_INVALIDARG},
        {L"Recorder.PickObject#0", E_INVALIDARG},
        {L"Recorder.PickObject#", E_INVALIDARG},
        {L"Recorder.PickObject#x", E_INVALIDARG},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, script_->InjectFailure(CComBSTR(c.method), E_FAIL, 1)) << Narrow(c.method);
        // A count of 0 clears the injection just accepted, so it cannot fail calls in later cases.
        // The result is ignored because refused names have nothing to clear.
        script_->InjectFailure(CComBSTR(c.method), E_FAIL, 0);
    }
}

TEST_F(HarnessTest, AnInjectionMayLetTheFirstCallsThrough)
{
    CComPtr<IRecoveryRepository> repository = NewRepository();
    // The second and third calls fail; the first and the fourth go through.
    Fail(L"RecoveryRepository.Open#2", STG_E_MEDIUMFULL, 2);
    // "#2" with a count of 2 covers calls two and three. Call one comes before the start and call
    // four is past the count, so both return S_OK.
    const HRESULT expected[] = {S_OK, STG_E_MEDIUMFULL, STG_E_MEDIUMFULL, S_OK};
    for (HRESULT hr : expected) EXPECT_EQ(hr, repository->Open(nullptr, 0));
    // Removed by the method's name alone.
    Fail(L"RecoveryRepository.Open#2", STG_E_MEDIUMFULL, -1);
    Fail(L"RecoveryRepository.Open", S_OK, 0);
    // All three calls succeed, which shows that clearing by the plain method name also removed the
    // injection set under "#2".
    for (int i = 0; i < 3; ++i) EXPECT_EQ(S_OK, repository->Open(nullptr, 0));
}

// The repository keeps its own copy of each scenario. Every GetScenario builds a new object, so
// changes on either side stay apart until AddScenario is called again.
TEST_F(HarnessTest, TheFileStoresACopyAndHandsOutFreshObjects)
{
    CComPtr<IRecoveryRepository> repository = NewRepository();
    ASSERT_EQ(S_OK, repository->Open(nullptr, 0));
    const ScenarioSample& sample = ScenarioSamples()[0];
    CComPtr<IRecoveryScenario> original;
    ASSERT_EQ(S_OK, sample.build(&original));
    ASSERT_EQ(S_OK, repository->AddScenario(original, CComBSTR(L"Stored"), 0));
    // Changing the object after storing it changes nothing stored.
    ASSERT_EQ(S_OK, original->put_Description(CComBSTR(L"changed after storing")));
    CComPtr<IRecoveryScenario> read;
    ASSERT_EQ(S_OK, repository->GetScenario(CComBSTR(L"Stored"), &read));
    EXPECT_NE(original.p, read.p);
    // check returns an empty string when the object matches the sample. This one still matches
    // although the original's description was changed after storing.
    EXPECT_EQ(L"", sample.check(read));
    // Nor does changing an object read from the file, until it is stored again.
    ASSERT_EQ(S_OK, read->put_Description(CComBSTR(L"changed after reading")));
    CComPtr<IRecoveryScenario> again;
    ASSERT_EQ(S_OK, repository->GetScenario(CComBSTR(L"Stored"), &again));
    EXPECT_NE(read.p, again.p);
    EXPECT_EQ(L"", sample.check(again));
    // Storing again under the existing name "Stored", with 1 as the last argument, replaces the
    // stored copy. The read at 133 then shows the changed description.
    ASSERT_EQ(S_OK, repository->AddScenario(read, CComBSTR(L"Stored"), 1));
    CComPtr<IRecoveryScenario> stored;
    ASSERT_EQ(S_OK, repository->GetScenario(CComBSTR(L"Stored"), &stored));
    EXPECT_EQ(L"changed after reading", DescriptionOf(stored));
}

TEST_F(HarnessTest, TheFilesOwnWorkNeitherLogsNorTakesTheProductsInjections)
{
    CComPtr<IRecoveryRepository> repository = NewRepository();
    ASSERT_EQ(S_OK, repository->Open(nullptr, 0));
    std::vector<CComPtr<IRecoveryScenario>> scenarios;
    for (const ScenarioSample& sample : ScenarioSamples()) {
        CComPtr<IRecoveryScenario> scenario;
        ASSERT_EQ(S_OK, sample.build(&scenario));
        scenarios.push_back(scenario);
    }
    // Every getter of every component fails for the product; storing, saving and reading do not care.
    const wchar_t* getters[] = {L"Scenario.get_Trigger", L"Scenario.get_Operations", L"Scenario.get_Description",
                                L"Scenario.get_PostRecoveryOption", L"PopUpTrigger.GetType", L"ErrorTrigger.GetType",
                                L"CrashTrigger.GetType", L"ObjectStateTrigger.GetType", L"KeyboardAction.GetType",
                                L"ProcessControlAction.GetType", L"FunctionCallAction.GetType",
                                L"ObjectAccessorAction.GetType", L"TestObject.GetProperty"};
    for (const wchar_t* getter : getters) Fail(getter, E_FAIL);
    // Cleared after the samples are built and the injections set, so the log holds only the
    // repository calls made from here on.
    ASSERT_EQ(S_OK, script_->ClearCallLog());
    for (size_t i = 0; i < scenarios.size(); ++i)
        EXPECT_EQ(S_OK, repository->AddScenario(scenarios[i], CComBSTR(ScenarioSamples()[i].name), 0));
    std::wstring path = folder_.File(L"own.wkz");
    EXPECT_EQ(S_OK, repository->Save(CComBSTR(path.c_str()), 1));
    for (const ScenarioSample& sample : ScenarioSamples()) {
        CComPtr<IRecoveryScenario> read;
        EXPECT_EQ(S_OK, repository->GetScenario(CComBSTR(sample.name), &read)) << Narrow(sample.name);
    }
    for (const std::wstring& line : Log())
        EXPECT_EQ(0u, line.rfind(L"RecoveryRepository.", 0)) << "only the caller's calls are logged: " << Narrow(line);
    // The injections are cleared before checking, because check reads the scenarios through the
    // same getters that were failing.
    for (const wchar_t* getter : getters) Fail(getter, E_FAIL, 0);
    for (const ScenarioSample& sample : ScenarioSamples()) {
        CComPtr<IRecoveryScenario> read;
        ASSERT_EQ(S_OK, repository->GetScenario(CComBSTR(sample.name), &read));
        EXPECT_EQ(L"", sample.check(read)) << Narrow(sample.name);
    }
}

// Without a rack, both Open and OpenVersion return E_UNEXPECTED. Once SetRack is given the rack,
// Open succeeds on the same object.
TEST_F(HarnessTest, TheFileOpensOnlyOnceItHasTheRack)
{
    CComPtr<IRecoveryRepository> repository = NewRepository(false);
    EXPECT_EQ(E_UNEXPECTED, repository->Open(nullptr, 0));
    EXPECT_EQ(E_UNEXPECTED, repository->OpenVersion(CComBSTR(folder_.File(L"a.wkz").c_str()), nullptr, 0, 1));
    CComQIPtr<IObjectRackClient> client(repository.p);
    ASSERT_EQ(S_OK, client->SetRack(rack_));
    EXPECT_EQ(S_OK, repository->Open(nullptr, 0));
}

TEST_F(HarnessTest, HostMessageBoxesNobodyExpectedAreKeptForTheFixture)
{
    CComPtr<IHostApplication> application;
    ASSERT_EQ(S_OK, application.CoCreateInstance(CLSID_HostApplication, nullptr, CLSCTX_INPROC_SERVER));
    int result = 0;
    // Nothing answers this box, so it returns the default button's result. MB_DEFBUTTON2 on a
    // Yes/No box gives IDNO, and the text is kept as unexpected.
    EXPECT_EQ(S_OK, application->ShowMessageBox(0, CComBSTR(L"Unasked"), MB_YESNO | MB_DEFBUTTON2, 0, -1, nullptr, &result));
    EXPECT_EQ(IDNO, result);
    EXPECT_EQ(std::vector<std::wstring>{L"Unasked"}, TakeUnexpected());
    EXPECT_TRUE(TakeUnexpected().empty()) << "taken once";
    // A queued answer expects one box, a standing one every box.
    ASSERT_EQ(S_OK, script_->QueueAnswer(CComBSTR(L"MessageBox.Result"), CComVariant(static_cast<long>(IDYES))));
    // The queued IDYES is used up by this box. The next box, with nothing queued, counts as
    // unexpected again.
    EXPECT_EQ(S_OK, application->ShowMessageBox(0, CComBSTR(L"Queued"), MB_YESNO, 0, -1, nullptr, &result));
    EXPECT_EQ(IDYES, result);
    EXPECT_EQ(S_OK, application->ShowMessageBox(0, CComBSTR(L"After the queue"), MB_OK, 0, -1, nullptr, &result));
    Answer(L"MessageBox.Result", CComVariant(static_cast<long>(IDOK)));
    // A standing answer covers every box, so "Standing" is not kept. Only "After the queue"
    // remains.
    EXPECT_EQ(S_OK, application->ShowMessageBox(0, CComBSTR(L"Standing"), MB_OK, 0, -1, nullptr, &result));
    EXPECT_EQ(std::vector<std::wstring>{L"After the queue"}, TakeUnexpected());
}

// Each case sets the picked object and the two pick answers, then calls both PickObject and
// GetObjectsAtPoint. Both must give the same result and row count. A failure result never returns
// an array, even with an array key set, and S_FALSE still returns rows when an object is picked.
TEST_F(HarnessTest, ThePickAnswersEveryResultTheProductHandles)
{
    Recorder recorder;
    PrepareRecorder(recorder);
    if (HasFatalFailure()) return;
    struct Case {
        const char* name;
        HRESULT result; // "Recorder.PickResult"; S_OK: not set
        const wchar_t* array; // "Recorder.PickArray"; null: not set
        HRESULT expected;
        long rows; // -1: no array
        bool picked = true; // the button is the picked object
    } cases[] = {
        {"the picked hierarchy", S_OK, nullptr, S_OK, 2},
        {"success without an array", S_OK, L"none", S_OK, -1},
        {"an empty array", S_OK, L"empty", S_OK, 0},
        {"nothing picked", S_FALSE, nullptr, S_FALSE, -1, false},
        {"another success code with a picked object", S_FALSE, nullptr, S_FALSE, 2},
        {"a failure", E_ABORT, nullptr, E_ABORT, -1},
        {"a failure with an array key", E_ABORT, L"empty", E_ABORT, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(S_OK, script_->SetPickedObject(c.picked ? recorder.button.p : nullptr));
        // S_OK is sent as an empty variant, which leaves the result unset rather than storing
        // S_OK.
        script_->SetAnswer(CComBSTR(L"Recorder.PickResult"), c.result == S_OK ? CComVariant() : CComVariant(static_cast<long>(c.result)));
        script_->SetAnswer(CComBSTR(L"Recorder.PickArray"), c.array ? CComVariant(c.array) : CComVariant());
        for (int way = 0; way < 2; ++way) {
            // Cleared for each way, so the log compared at the end holds only that one pick.
            ASSERT_EQ(S_OK, script_->ClearCallLog());
            SAFEARRAY* array = nullptr;
            EXPECT_EQ(c.expected, way == 0 ? recorder.objects->PickObject(&array, 0, 0, 0) : recorder.picking->GetObjectsAtPoint(&array, 31, -4));
            LONG rows = -1;
            if (array) {
                EXPECT_EQ(2u, SafeArrayGetDim(array));
                LONG upper = -1;
                // Rows are the upper bound of dimension 2 plus one. This relies on the default
                // lower bound of 0, since PickLowerBound is not set here. An empty array gives an
                // upper bound of -1, so 0 rows.
                SafeArrayGetUBound(array, 2, &upper);
                rows = upper + 1;
                SafeArrayDestroy(array);
            }
            EXPECT_EQ(c.rows, rows);
            // Only the pick itself is logged, with the point it was given.
            EXPECT_EQ(std::vector<std::wstring>{way == 0 ? L"Recorder.PickObject(0, 0, 0)" : L"Recorder.GetObjectsAtPoint(31, -4)"},
                      Log());
        }
    }
}

// A fixed pick (the button in the window) is asked for with different lower bounds and array keys.
// Both pick methods must return the same shape and contents.
TEST_F(HarnessTest, ThePickHandsItsObjectsInTheShapeAsked)
{
    Recorder recorder;
    PrepareRecorder(recorder);
    if (HasFatalFailure()) return;
    ASSERT_EQ(S_OK, script_->SetPickedObject(recorder.button));
    struct Case {
        const char* name;
        const wchar_t* array; // "Recorder.PickArray"; null: not set
        long lower;           // "Recorder.PickLowerBound"; 0: not set
        UINT dimensions;
    } cases[] = {
        {"a table counted from 0", nullptr, 0, 2},
        {"a table counted from 1", nullptr, 1, 2},
        {"a table counted from -3", L"objects", -3, 2},
        {"planes", L"planes", 0, 3},
        {"planes counted from 1", L"planes", 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(S_OK, script_->SetAnswer(CComBSTR(L"Recorder.PickArray"), c.array ? CComVariant(c.array) : CComVariant()));
        // A lower bound of 0 is sent as an empty variant, so the default bound is what is checked.
        ASSERT_EQ(S_OK, script_->SetAnswer(CComBSTR(L"Recorder.PickLowerBound"), c.lower ? CComVariant(c.lower) : CComVariant()));
        for (int way = 0; way < 2; ++way) {
            SAFEARRAY* array = nullptr;
            ASSERT_EQ(S_OK, way == 0 ? recorder.objects->PickObject(&array, 0, 0, 0) : recorder.picking->GetObjectsAtPoint(&array, 1, 1));
            ASSERT_NE(nullptr, array);
            EXPECT_EQ(c.dimensions, SafeArrayGetDim(array));
            // One column, the button and its window as rows, and two planes where there are planes.
            const LONG counts[3] = {1, 2, 2};
            for (UINT d = 1; d <= SafeArrayGetDim(array); ++d) {
                // 99 is neither a bound nor a count any case expects, so a call that leaves these
                // untouched still fails.
                LONG low = 99, high = 99;
                EXPECT_EQ(S_OK, SafeArrayGetLBound(array, d, &low));
                EXPECT_EQ(S_OK, SafeArrayGetUBound(array, d, &high));
                EXPECT_EQ(c.lower, low) << "dimension " << d;
                EXPECT_EQ(counts[d - 1], high - low + 1) << "dimension " << d;
            }
            // The objects lie in the first plane, the pointed object first; the second plane is empty.
            for (LONG row = 0; row < 2; ++row) {
                // The index is laid out as column, row, plane. A two-dimensional array reads only
                // the first two entries. For example, with a lower bound of 1 the button is at
                // {1,1,1}, the window at {1,2,1}, and the empty cells of plane two are at {1,1,2}
                // and {1,2,2}.
                LONG index[3] = {c.lower, c.lower + row, c.lower};
                CComVariant cell;
                ASSERT_EQ(S_OK, SafeArrayGetElement(array, index, &cell));
                ASSERT_EQ(VT_DISPATCH, cell.vt);
                IUnknown* expected = row == 0 ? static_cast<IUnknown*>(recorder.button.p) : static_cast<IUnknown*>(recorder.window.p);
                // IsEqualObject compares COM identity, so the dispatch pointer may be any
                // interface of the expected object.
                EXPECT_TRUE(CComPtr<IUnknown>(cell.pdispVal).IsEqualObject(expected));
                if (c.dimensions == 3) {
                    index[2] = c.lower + 1;
                    CComVariant other;
                    ASSERT_EQ(S_OK, SafeArrayGetElement(array, index, &other));
                    EXPECT_EQ(VT_EMPTY, other.vt);
                }
            }
            SafeArrayDestroy(array);
        }
    }
}

} // namespace
