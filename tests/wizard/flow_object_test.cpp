// The wizard object as its callers use it: what it needs before DoModal, what its properties answer before
// and after a run, Cancel, the edit's pre-fill of the sheet, and how the sheet's end turns into the result.
#include "flow_support.h"

#include "com/ComObject.h"
#include "ui/Wnd.h"
#include "wizard/RecoveryWizard.h"
#include "wizard/WizardPS.h"

namespace {

using namespace flowtest;

class WizardObjectTest : public WizardTest {};

// DoModal must refuse before creating any window unless both the rack and the scenario file were
// given. Each combination that lacks at least one of them is tried on a fresh wizard.
TEST_F(WizardObjectTest, DoModalWithoutRackOrScenarioFileFailsAndShowsNoWindow)
{
    // Flags handed to NewWizard that say whether the new wizard gets the rack and the scenario
    // file.
    struct Case {
        bool rack;
        bool repository;
    };
    for (Case c : {Case{false, true}, Case{true, false}, Case{false, false}}) {
        // The trace names the combination, e.g. "rack missing, scenario file set" for the first
        // case, so a failing expectation shows which case broke.
        SCOPED_TRACE(std::string("rack ") + (c.rack ? "set" : "missing") + ", scenario file " +
                     (c.repository ? "set" : "missing"));
        CComPtr<IRecoveryWizard> wizard = NewWizard(c.rack, c.repository);
        ASSERT_TRUE(wizard);
        // The counter starts right before DoModal, so only windows made by that call are counted.
        WindowCreationCounter windows;
        EXPECT_EQ(E_FAIL, wizard->DoModal());
        EXPECT_EQ(0, windows.Count());
    }
}

TEST_F(WizardObjectTest, ScenarioFileWithoutItsInterfaceIsRefused)
{
    // The wizard has a rack but no scenario file, so a refused put_Repository leaves nothing that
    // would let DoModal go on.
    CComPtr<IRecoveryWizard> wizard = NewWizard(true, false);
    ASSERT_TRUE(wizard);
    // rack_ does not offer the scenario file's interface, so it is refused with E_NOINTERFACE. A
    // null pointer is refused separately with E_POINTER.
    EXPECT_EQ(E_NOINTERFACE, wizard->put_Repository(rack_));
    EXPECT_EQ(E_POINTER, wizard->put_Repository(nullptr));
    WindowCreationCounter windows;
    // Both puts were refused, so the wizard still has no scenario file and DoModal fails as in the
    // test above.
    EXPECT_EQ(E_FAIL, wizard->DoModal());
    EXPECT_EQ(0, windows.Count());
}

TEST_F(WizardObjectTest, PropertiesBeforeAnyRun)
{
    CComPtr<IRecoveryWizard> wizard = NewWizard();
    ASSERT_TRUE(wizard);

    // No scenario held: an error, not a crash; the add-to values start at 0.
    CComPtr<IUnknown> scenario;
    EXPECT_EQ(E_FAIL, wizard->get_Scenario(&scenario));
    EXPECT_FALSE(scenario);
    // Preset to -1 so that a getter that answered S_OK without writing would show -1 and not pass
    // as 0.
    long value = -1;
    EXPECT_EQ(S_OK, wizard->get_AddToCurrent(&value));
    EXPECT_EQ(0, value);
    value = -1;
    EXPECT_EQ(S_OK, wizard->get_AddToDefault(&value));
    EXPECT_EQ(0, value);

    // Every getter checks its out pointer before anything else. put_Scenario answers a null
    // scenario with E_INVALIDARG instead.
    EXPECT_EQ(E_POINTER, wizard->get_Scenario(nullptr));
    EXPECT_EQ(E_POINTER, wizard->get_ScenarioName(nullptr));
    EXPECT_EQ(E_POINTER, wizard->get_AddToCurrent(nullptr));
    EXPECT_EQ(E_POINTER, wizard->get_AddToDefault(nullptr));
    EXPECT_EQ(E_INVALIDARG, wizard->put_Scenario(nullptr));

    // A name is copied exactly, embedded zero included; null stays null.
    const wchar_t raw[] = L"Log\0in";
    // The length is given explicitly so the BSTR holds all six characters, including the zero at
    // index 3. Building it from the pointer alone would stop after "Log".
    CComBSTR name(6, raw);
    EXPECT_EQ(S_OK, wizard->put_ScenarioName(name));
    CComBSTR back;
    EXPECT_EQ(S_OK, wizard->get_ScenarioName(&back));
    ASSERT_EQ(6u, back.Length());
    // sizeof(raw) counts seven wide characters with the terminator, so subtracting one compares
    // exactly the six stored characters.
    EXPECT_EQ(0, memcmp(raw, back.m_str, sizeof(raw) - sizeof(wchar_t)));
    // Putting null clears the name. The getter then answers S_OK with a null BSTR, not an empty
    // string.
    EXPECT_EQ(S_OK, wizard->put_ScenarioName(nullptr));
    EXPECT_EQ(S_OK, wizard->get_ScenarioName(&back));
    EXPECT_EQ(nullptr, back.m_str);
}

TEST_F(WizardObjectTest, PutScenarioKeepsTheHeldOneWhenRefused)
{
    CComPtr<IRecoveryWizard> wizard = NewWizard();
    ASSERT_TRUE(wizard);
    // A held scenario with an error trigger, no operations, option 2 and description "d" is put
    // first, so the refused put below has something to keep.
    CComPtr<IRecoveryScenario> scenario = NewScenario(NewErrorTrigger(0), {}, 2, L"d");
    ASSERT_EQ(S_OK, wizard->put_Scenario(scenario));
    // rack_ does not offer IRecoveryScenario, so the put fails. The held pointer must be neither
    // cleared nor replaced by the attempt.
    EXPECT_EQ(E_NOINTERFACE, wizard->put_Scenario(rack_));
    CComPtr<IUnknown> held;
    ASSERT_EQ(S_OK, wizard->get_Scenario(&held));
    // IsEqualObject compares IUnknown identities, so it holds even though one side was fetched as
    // IUnknown and the other is an IRecoveryScenario pointer.
    EXPECT_TRUE(scenario.IsEqualObject(held));
}

TEST_F(WizardObjectTest, CancelOnTheFirstPageGivesNoScenario)
{
    CComPtr<IRecoveryWizard> wizard = NewWizard();
    ASSERT_TRUE(wizard);
    // Run drives the sheet through the lambda while the wizard runs, and gives back the run's
    // HRESULT.
    HRESULT hr = Run(wizard, [](drv::Ui& ui) {
        HWND sheet = WaitSheet(ui);
        ui.ExpectEq(ui.WindowText(sheet), L"Recovery Scenario Wizard", "the sheet's caption");
        Buttons b = ReadButtons(ui, sheet);
        ui.Expect(!b.back, "Back disabled on the first page");
        ui.Expect(b.next, "Next enabled on the first page");
        ui.Expect(b.finishVisible && !b.finish, "Finish shown but disabled on the first page");
        ui.PressWizardButton(sheet, IDCANCEL);
    });
    // Cancel is reported as S_FALSE, not as an error. Nothing was put, so get_Scenario still fails
    // with E_FAIL.
    EXPECT_EQ(S_FALSE, hr);
    CComPtr<IUnknown> scenario;
    EXPECT_EQ(E_FAIL, wizard->get_Scenario(&scenario));
}

TEST_F(WizardObjectTest, CancelledEditKeepsTheScenarioAndNameThatWerePut)
{
    CComPtr<IRecoveryWizard> wizard = NewWizard();
    ASSERT_TRUE(wizard);
    CComPtr<IRecoveryScenario> scenario = NewScenario(NewErrorTrigger(0), {}, 2, L"old description");
    ASSERT_EQ(S_OK, wizard->put_Scenario(scenario));
    ASSERT_EQ(S_OK, wizard->put_ScenarioName(CComBSTR(L"Login")));
    HRESULT hr = Run(wizard, [](drv::Ui& ui) {
        HWND sheet = WaitSheet(ui);
        // An edit opens on the welcome page too.
        ui.ExpectEq(ui.CurrentPageId(sheet), IDD_WIZ_WELCOME, "first page of an edit");
        ui.PressWizardButton(sheet, ID_WIZNEXT);
        ui.WaitPage(sheet, IDD_WIZ_SELECT_TRIGGER);
        ui.PressWizardButton(sheet, IDCANCEL);
    });
    // The edit ends with S_FALSE as well. The held scenario and name are the very ones put before
    // the run, so Cancel writes nothing back.
    EXPECT_EQ(S_FALSE, hr);
    CComPtr<IUnknown> held;
    ASSERT_EQ(S_OK, wizard->get_Scenario(&held));
    EXPECT_TRUE(scenario.IsEqualObject(held));
    CComBSTR name;
    ASSERT_EQ(S_OK, wizard->get_ScenarioName(&name));
    EXPECT_TRUE(name == L"Login");
}

// When any one of three scenario getters fails during the edit's pre-fill, DoModal returns that
// exact HRESULT and makes no window.
TEST_F(WizardObjectTest, EditOfAnUnreadableScenarioReturnsItsFailureWithoutAWindow)
{
    struct Case {
        const wchar_t* method;
        HRESULT failure;
    };
    const Case cases[] = {
        {L"Scenario.get_Trigger", E_ACCESSDENIED},
        {L"Scenario.get_Operations", STG_E_READFAULT},
        {L"Scenario.get_PostRecoveryOption", E_UNEXPECTED},
    };
    for (const Case& c : cases) {
        // Narrow turns the wide method name into the narrow text SCOPED_TRACE takes.
        SCOPED_TRACE(Narrow(c.method));
        CComPtr<IRecoveryWizard> wizard = NewWizard();
        ASSERT_TRUE(wizard);
        CComPtr<IRecoveryScenario> scenario = NewScenario(NewErrorTrigger(0), {}, 2, L"d");
        ASSERT_EQ(S_OK, wizard->put_Scenario(scenario));
        // Arms the named method to fail with c.failure. It is armed only after put_Scenario, so
        // the put itself is not what fails.
        Fail(c.method, c.failure, 1);
        WindowCreationCounter windows;
        // Each case uses a different HRESULT (E_ACCESSDENIED, STG_E_READFAULT, E_UNEXPECTED). This
        // shows the failure is passed on as it is and not folded into E_FAIL.
        EXPECT_EQ(c.failure, wizard->DoModal());
        EXPECT_EQ(0, windows.Count());
        // Disarmed inside the loop so that one case's failure does not reach the next case.
        Fail(c.method, S_OK, 0);
    }
}

TEST_F(WizardObjectTest, AFaultInsideTheWizardIsNoSuccess)
{
    // A component faulting inside a page: whatever the sheet does next, the caller is told it failed and keeps
    // the scenario it put.
    struct Case {
        const char* what;
        // Whether Next is clicked on the trigger choice page, which builds the crash page whose
        // start-up faults.
        bool reachCrashPage;
        HRESULT expected;
    };
    const Case cases[] = {
        {"cancelled before the faulting page", false, S_FALSE},
        {"the faulting page reached", true, E_FAIL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The trigger lives on this pass's stack. The scenario and wizard that refer to it are
        // released at the end of the pass, before it leaves scope.
        FaultingCrashTrigger trigger;
        // The cast picks FaultingCrashTrigger's IRecoveryTrigger interface for NewScenario.
        CComPtr<IRecoveryScenario> scenario = NewScenario(static_cast<IRecoveryTrigger*>(&trigger), {}, 2, L"d");
        CComPtr<IRecoveryWizard> wizard = NewWizard();
        ASSERT_TRUE(wizard);
        ASSERT_EQ(S_OK, wizard->put_Scenario(scenario));
        HRESULT hr = Run(wizard, [&](drv::Ui& ui) {
            HWND sheet = WaitSheet(ui);
            ui.PressWizardButton(sheet, ID_WIZNEXT);
            ui.WaitPage(sheet, IDD_WIZ_SELECT_TRIGGER);
            // Next makes the crash page, whose start-up reads the trigger's process names.
            if (c.reachCrashPage) ::SendMessageW(::GetDlgItem(sheet, ID_WIZNEXT), BM_CLICK, 0, 0);
            // The sheet may have gone with its page.
            ::PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
        });
        // Without the crash page the cancel is an ordinary S_FALSE. Once the fault has run, the
        // result is E_FAIL, even though the last button pressed was Cancel.
        EXPECT_EQ(c.expected, hr);
        CComPtr<IUnknown> held;
        ASSERT_EQ(S_OK, wizard->get_Scenario(&held));
        EXPECT_TRUE(scenario.IsEqualObject(held));
        // Released explicitly here so that no reference to the stack trigger outlives this pass.
        wizard.Release();
        scenario.Release();
    }
}

// A scenario with a null trigger cannot be edited: DoModal fails with E_FAIL before any window
// exists.
TEST_F(WizardObjectTest, EditOfAScenarioWithoutTriggerFails)
{
    CComPtr<IRecoveryWizard> wizard = NewWizard();
    ASSERT_TRUE(wizard);
    CComPtr<IRecoveryScenario> scenario = NewScenario(nullptr, {}, 2, L"d");
    ASSERT_EQ(S_OK, wizard->put_Scenario(scenario));
    WindowCreationCounter windows;
    EXPECT_EQ(E_FAIL, wizard->DoModal());
    EXPECT_EQ(0, windows.Count());
}

// ---- the sheet's end and the pre-fill, seen from inside the wizard class --------------------------------------

// A scenario whose operations the stand-in would refuse: the elements are whatever the test gives.
class LooseScenario : public IRecoveryScenario {
public:
    // The operations are moved in as given. Null elements and elements of any interface are kept,
    // so the wizard's own filtering is what gets tested.
    LooseScenario(IUnknown* trigger, std::vector<CComPtr<IUnknown>> operations)
        : trigger_(trigger), operations_(std::move(operations))
    {
    }
    // Only IUnknown and IRecoveryScenario are answered, so the wizard can find no other interface
    // on this object.
    STDMETHOD(QueryInterface)(REFIID iid, void** out) override
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IRecoveryScenario)) return E_NOINTERFACE;
        *out = static_cast<IRecoveryScenario*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHOD_(ULONG, AddRef)() override { return ++refs_; }
    STDMETHOD_(ULONG, Release)() override { return --refs_; } // lives on the test's stack
    // The option is always 8, which is the value the edit test expects the sheet to receive.
    STDMETHOD(get_PostRecoveryOption)(long* option) override
    {
        *option = 8;
        return S_OK;
    }
    STDMETHOD(put_PostRecoveryOption)(long) override { return E_NOTIMPL; }
    // CopyTo adds a reference for the caller. A null trigger_ is handed back as null.
    STDMETHOD(get_Trigger)(IUnknown** trigger) override { return trigger_.CopyTo(trigger); }
    STDMETHOD(put_Trigger)(IUnknown*) override { return E_NOTIMPL; }
    // Builds a VT_UNKNOWN vector with one slot per stored pointer, null ones included.
    // SafeArrayPutElement adds a reference for each non-null interface, and the caller owns the
    // array.
    STDMETHOD(get_Operations)(SAFEARRAY** operations) override
    {
        SAFEARRAY* array = ::SafeArrayCreateVector(VT_UNKNOWN, 0, static_cast<ULONG>(operations_.size()));
        for (LONG i = 0; i < static_cast<LONG>(operations_.size()); ++i)
            ::SafeArrayPutElement(array, &i, operations_[static_cast<size_t>(i)].p);
        *operations = array;
        return S_OK;
    }
    STDMETHOD(put_Operations)(SAFEARRAY*) override { return E_NOTIMPL; }
    STDMETHOD(get_Description)(BSTR* description) override
    {
        *description = ::SysAllocString(L"loose");
        return S_OK;
    }
    STDMETHOD(put_Description)(BSTR) override { return E_NOTIMPL; }

private:
    // Starts at 1 for the test's own stack object, so the count never drops to zero during the
    // test.
    ULONG refs_ = 1;
    CComPtr<IUnknown> trigger_;
    std::vector<CComPtr<IUnknown>> operations_;
};

// A copy of what the sheet held when the runner was called, i.e. the result of the wizard's
// pre-fill.
struct SheetSnapshot {
    std::vector<CComPtr<IRecoveryAction>> operations;
    CComPtr<IRecoveryTrigger> trigger;
    long option = 0;
    std::wstring name;
    std::wstring description;
    // True when the sheet was given a scenario to edit.
    bool editing = false;
};

// These are globals because the runner is a plain function pointer with no context. The fixture
// resets them in both SetUp and TearDown.
SheetSnapshot g_snapshot;
// The value the runner returns as the sheet's answer. It defaults to IDCANCEL.
INT_PTR g_sheetAnswer = IDCANCEL;
// When set, the runner writes this scenario into the sheet as though the user had finished
// building it.
CComPtr<IRecoveryScenario> g_finished;

// Stands in for the user: notes what the sheet was given and ends it as the test says, without a window.
INT_PTR EndWithoutWindow(WizardPS& sheet)
{
    // The copies are taken before the writes below, so the snapshot shows the pre-fill and not the
    // finished values.
    g_snapshot.operations = sheet.m_operations;
    g_snapshot.trigger = sheet.m_trigger;
    g_snapshot.option = sheet.m_postRecoveryOption;
    // A null BSTR is recorded as an empty string.
    g_snapshot.name = sheet.m_scenarioName.m_str ? sheet.m_scenarioName.m_str : L"";
    g_snapshot.description = sheet.m_description.m_str ? sheet.m_description.m_str : L"";
    g_snapshot.editing = sheet.m_scenario != nullptr;
    // Overwrites the sheet's results the way a finished run would: the new scenario, the name
    // "Finished name", added to current but not to default.
    if (g_finished) {
        sheet.m_scenario = g_finished;
        sheet.m_scenarioName = L"Finished name";
        sheet.m_addToCurrent = 1;
        sheet.m_addToDefault = 0;
    }
    return g_sheetAnswer;
}

// Swaps in EndWithoutWindow as the sheet runner for each test and puts the previous runner back
// afterwards, so no sheet window is ever made.
class WizardSheetEndTest : public WizardTest {
protected:
    void SetUp() override
    {
        WizardTest::SetUp();
        // SetSheetRunnerForTesting returns the runner it replaces, which is kept in previous_ for
        // TearDown.
        previous_ = CRecoveryWizard::SetSheetRunnerForTesting(&EndWithoutWindow);
        g_snapshot = SheetSnapshot{};
        g_sheetAnswer = IDCANCEL;
        g_finished.Release();
    }
    void TearDown() override
    {
        CRecoveryWizard::SetSheetRunnerForTesting(previous_);
        // The globals are cleared again so that no reference taken in this test is held past it.
        g_snapshot = SheetSnapshot{};
        g_finished.Release();
        WizardTest::TearDown();
    }
    // Builds a CRecoveryWizard directly as a CComObject, then gives it the fixture's rack through
    // SetRack and the scenario file through put_Repository.
    CComPtr<IRecoveryWizard> LocalWizard()
    {
        CComObject<CRecoveryWizard>* created = nullptr;
        EXPECT_EQ(S_OK, CComObject<CRecoveryWizard>::CreateInstance(&created));
        // CreateInstance yields an object with no references. This CComPtr takes the first one, so
        // releasing wizard frees the object.
        CComPtr<IRecoveryWizard> wizard(created);
        if (created) {
            created->SetRack(rack_);
            wizard->put_Repository(repository_);
        }
        return wizard;
    }
    CRecoveryWizard::SheetRunner previous_ = nullptr;
};

// The pre-fill copies only the elements that are recovery actions and keeps their order: five
// elements go in and three come out.
TEST_F(WizardSheetEndTest, EditSkipsBadOperationsAndKeepsEveryGoodOne)
{
    CComPtr<IRecoveryAction> first = NewKeyboardAction({0x1000D, 0x3000D});
    CComPtr<IRecoveryAction> second = NewKeyboardAction({0x1001B, 0x3001B});
    CComPtr<IRecoveryAction> third = NewKeyboardAction({0x10071});
    // A null element and an element that is no recovery action sit between the good ones.
    LooseScenario scenario(NewErrorTrigger(0), {CComPtr<IUnknown>(first.p), CComPtr<IUnknown>(), CComPtr<IUnknown>(second.p),
                                                CComPtr<IUnknown>(rack_.p), CComPtr<IUnknown>(third.p)});
    CComPtr<IRecoveryWizard> wizard = LocalWizard();
    ASSERT_TRUE(wizard);
    ASSERT_EQ(S_OK, wizard->put_Scenario(&scenario));
    ASSERT_EQ(S_OK, wizard->put_ScenarioName(CComBSTR(L"Edited")));
    // The runner answers IDCANCEL and g_finished is empty, so DoModal gives S_FALSE. The checks
    // below read the snapshot taken inside the runner.
    EXPECT_EQ(S_FALSE, wizard->DoModal());

    ASSERT_EQ(3u, g_snapshot.operations.size());
    EXPECT_TRUE(g_snapshot.operations[0].IsEqualObject(first));
    EXPECT_TRUE(g_snapshot.operations[1].IsEqualObject(second));
    EXPECT_TRUE(g_snapshot.operations[2].IsEqualObject(third));
    EXPECT_EQ(2, TriggerType(g_snapshot.trigger));
    // The option 8 and the description "loose" come from LooseScenario's getters. The name comes
    // from put_ScenarioName.
    EXPECT_EQ(8, g_snapshot.option);
    EXPECT_EQ(L"Edited", g_snapshot.name);
    EXPECT_EQ(L"loose", g_snapshot.description);
    EXPECT_TRUE(g_snapshot.editing);
}

// Only ID_WIZFINISH together with a scenario written back yields S_OK. An answer of -1 or any
// other value gives E_FAIL, and Cancel gives S_FALSE.
TEST_F(WizardSheetEndTest, OnlyFinishWithAScenarioGivesResults)
{
    struct Case {
        const char* what;
        INT_PTR sheetResult;
        bool edit;
        // Whether the runner writes a finished scenario into the sheet, whatever answer it
        // returns.
        bool scenarioBuilt;
        HRESULT expected;
    };
    // A scenario written back does not count on its own. For example, the third row returns -1
    // with a scenario left in the sheet and still expects E_FAIL, just like IDOK in the fourth
    // row.
    const Case cases[] = {
        {"the sheet could not be made", -1, false, false, E_FAIL},
        {"the sheet could not be made during an edit", -1, true, false, E_FAIL},
        {"the sheet could not be made, a scenario left behind", -1, false, true, E_FAIL},
        {"an answer that is neither Finish nor Cancel", IDOK, true, true, E_FAIL},
        {"Cancel", IDCANCEL, false, false, S_FALSE},
        {"Cancel during an edit", IDCANCEL, true, false, S_FALSE},
        {"Finish without a scenario", ID_WIZFINISH, false, false, E_FAIL},
        {"Finish", ID_WIZFINISH, false, true, S_OK},
        {"Finish of an edit", ID_WIZFINISH, true, true, S_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CComPtr<IRecoveryWizard> wizard = LocalWizard();
        ASSERT_TRUE(wizard);
        CComPtr<IRecoveryScenario> edited;
        if (c.edit) {
            edited = NewScenario(NewErrorTrigger(0), {}, 2, L"d");
            ASSERT_EQ(S_OK, wizard->put_Scenario(edited));
        }
        ASSERT_EQ(S_OK, wizard->put_ScenarioName(CComBSTR(L"Before")));
        g_sheetAnswer = c.sheetResult;
        // Set on every pass, either to a new scenario or to an empty pointer, so one case's
        // finished scenario never carries into the next.
        g_finished = c.scenarioBuilt ? NewScenario(NewErrorTrigger(0), {}, 6, L"new") : CComPtr<IRecoveryScenario>();

        EXPECT_EQ(c.expected, wizard->DoModal());

        CComPtr<IUnknown> held;
        HRESULT scenarioHr = wizard->get_Scenario(&held);
        CComBSTR name;
        ASSERT_EQ(S_OK, wizard->get_ScenarioName(&name));
        long addToCurrent = -1;
        ASSERT_EQ(S_OK, wizard->get_AddToCurrent(&addToCurrent));
        // On S_OK every result comes from the sheet: g_finished replaces any edited scenario, and
        // the name and addToCurrent are the ones the runner wrote.
        if (c.expected == S_OK) {
            ASSERT_EQ(S_OK, scenarioHr);
            EXPECT_TRUE(g_finished.IsEqualObject(held));
            if (edited) { EXPECT_FALSE(edited.IsEqualObject(held)); }
            EXPECT_TRUE(name == L"Finished name");
            EXPECT_EQ(1, addToCurrent);
        } else {
            // A run without results leaves what the caller put.
            if (edited) {
                ASSERT_EQ(S_OK, scenarioHr);
                EXPECT_TRUE(edited.IsEqualObject(held));
            } else {
                EXPECT_EQ(E_FAIL, scenarioHr);
            }
            EXPECT_TRUE(name == L"Before");
            // addToCurrent stays 0 even in the rows where the runner wrote 1 into the sheet, so a
            // run without results copies nothing back.
            EXPECT_EQ(0, addToCurrent);
        }
    }
}

} // namespace
