// The object rack, the test settings and the script's own rules.
#include "HostTestSupport.h"

using namespace hosttest;

namespace {

// There is no fixture state; each test makes its own rack from script_.
class RackTest : public StandinTest {};

// Rack keys match only exactly; different case or a trailing space is E_INVALIDARG, as is an
// unknown key. An interface the object lacks gives E_NOINTERFACE. No failing case hands out an
// object.
TEST_F(RackTest, KeysAreExactAndObjectsComeBackAsTheAskedInterface)
{
    CComPtr<IObjectRack> rack;
    ASSERT_EQ(S_OK, script_->CreateRack(&rack));
    struct Case {
        const wchar_t* key;
        GUID iid;
        HRESULT expected;
        bool object;
    } cases[] = {
        {L"TestOptions", __uuidof(ITestOptions), S_OK, true},
        {L"TestOptions", __uuidof(IStandinSettings), S_OK, true},
        {L"TestOptions", __uuidof(IRecordManager), E_NOINTERFACE, false},
        {L"testoptions", __uuidof(ITestOptions), E_INVALIDARG, false},
        {L"TestOptions ", __uuidof(ITestOptions), E_INVALIDARG, false},
        {L"NoSuchKey", __uuidof(IUnknown), E_INVALIDARG, false},
    };
    for (const Case& c : cases) {
        CComPtr<IUnknown> object;
        // GetObject takes the interface id by address, so it is copied out of the const case.
        GUID iid = c.iid;
        EXPECT_EQ(c.expected, rack->GetObject(CComBSTR(c.key), &iid, &object)) << Narrow(c.key);
        EXPECT_EQ(c.object, object != nullptr) << Narrow(c.key);
        if (object) {
            // Handed out as the interface asked for: its own QueryInterface gives back the same pointer.
            CComPtr<IUnknown> same;
            // Querying the same interface returning the same pointer shows that the rack returned
            // the asked interface itself, not some other interface of the object.
            EXPECT_EQ(S_OK, object->QueryInterface(c.iid, reinterpret_cast<void**>(&same)));
            EXPECT_EQ(object.p, same.p);
        }
    }
}

TEST_F(RackTest, RemovedKeyIsMissingAndNullObjectIsHeld)
{
    CComPtr<IObjectRack> rack;
    ASSERT_EQ(S_OK, script_->CreateRack(&rack));
    GUID iid = __uuidof(ITestOptions);
    CComPtr<IUnknown> object;
    EXPECT_EQ(S_OK, rack->RemoveObject(CComBSTR(L"TestOptions")));
    // A second removal finds nothing and returns S_FALSE rather than an error.
    EXPECT_EQ(S_FALSE, rack->RemoveObject(CComBSTR(L"TestOptions")));
    EXPECT_EQ(E_INVALIDARG, rack->GetObject(CComBSTR(L"TestOptions"), &iid, &object));
    EXPECT_EQ(S_OK, rack->SetObject(CComBSTR(L"TestOptions"), nullptr));
    // A key held with a null object returns S_OK and null. A removed key returns E_INVALIDARG, so
    // the two cases stay distinguishable.
    EXPECT_EQ(S_OK, rack->GetObject(CComBSTR(L"TestOptions"), &iid, &object));
    EXPECT_EQ(nullptr, object.p);
    EXPECT_EQ(E_POINTER, rack->GetObject(CComBSTR(L"TestOptions"), nullptr, &object));
}

// Each test gets the "TestOptions" object from a fresh rack. Item opens a sub-item by name and
// returns null when it is not an ITestOptions, so callers can ASSERT on it.
class SettingsTest : public StandinTest {
protected:
    void SetUp() override
    {
        StandinTest::SetUp();
        ASSERT_EQ(S_OK, script_->CreateRack(&rack_));
        settings_ = FromRack<ITestOptions>(rack_, L"TestOptions");
        ASSERT_TRUE(settings_);
    }
    CComPtr<ITestOptions> Item(ITestOptions* from, const wchar_t* name)
    {
        CComVariant key(name);
        CComVariant item;
        EXPECT_EQ(S_OK, from->GetItem(&key, &item)) << Narrow(name);
        EXPECT_EQ(VT_DISPATCH, item.vt);
        CComQIPtr<ITestOptions> typed(item.vt == VT_DISPATCH ? item.pdispVal : nullptr);
        return CComPtr<ITestOptions>(typed.p);
    }
    CComPtr<IObjectRack> rack_;
    CComPtr<ITestOptions> settings_;
};

TEST_F(SettingsTest, RecoveryItemStartsWithTheValuesOfANewTest)
{
    CComPtr<ITestOptions> item = Item(settings_, L"ReplayRecovery");
    ASSERT_TRUE(item);
    struct Case {
        const wchar_t* key;
        VARTYPE type;
        const wchar_t* text;
    } cases[] = {
        {L"RunTimeRecoveryScenarios", VT_BSTR, L""}, {L"RecoveryDefScenarios", VT_BSTR, L""},
        {L"RecoveryScenarios", VT_BSTR, L""},       {L"RecoveryManagerMRU", VT_BSTR, L""},
        {L"Enabled", VT_I4, nullptr},
    };
    for (const Case& c : cases) {
        CComVariant value;
        // The empty section name reads values of the item itself.
        ASSERT_EQ(S_OK, item->GetValue(CComBSTR(L""), CComBSTR(c.key), &value, 0, 0)) << Narrow(c.key);
        EXPECT_EQ(c.type, value.vt) << Narrow(c.key);
        // An empty list is an empty text, not a null one: callers refuse a null list.
        if (c.text) {
            EXPECT_NE(nullptr, value.bstrVal) << Narrow(c.key);
        }
    }
    CComVariant missing;
    // A missing value is refused and leaves the output VT_EMPTY.
    EXPECT_EQ(E_INVALIDARG, item->GetValue(CComBSTR(L""), CComBSTR(L"NoSuchValue"), &missing, 0, 0));
    EXPECT_EQ(VT_EMPTY, missing.vt);
}

TEST_F(SettingsTest, ValuesAreKeptWithTheFlagPairOfTheirLastWrite)
{
    struct Case {
        const wchar_t* key;
        const wchar_t* value;
        long a, b;
    } cases[] = {
        {L"RunTimeRecoveryScenarios", L"C:\\r\\a.wkz|Pop|1|ffffffff*", 0, 1},
        {L"RecoveryDefScenarios", L"C:\\r\\a.wkz|Err|0|1*", 1, 0},
        {L"RecoveryManagerMRU", L"C:\\a.wkz;C:\\b.wkz", 1, 0},
        {L"NewValue", L"x", 0, 0},
    };
    for (const Case& c : cases) {
        // A new item reference is taken for each write, so no value can persist only in one
        // object.
        CComPtr<ITestOptions> writer = Item(settings_, L"ReplayRecovery");
        CComVariant value(c.value);
        // c.a and c.b are the flag pair this test reads back; the other arguments stay at 0, 3, 0.
        // "NewValue" shows that SetValue also creates a key not yet present.
        ASSERT_EQ(S_OK, writer->SetValue(CComBSTR(L""), CComBSTR(c.key), &value, c.a, c.b, 0, 3, 0));
    }
    // Read back through a fresh reference to the item: the values live in the settings, not in one object.
    CComPtr<ITestOptions> reader = Item(settings_, L"ReplayRecovery");
    CComQIPtr<IStandinSettings> flags(reader.p);
    ASSERT_TRUE(flags);
    for (const Case& c : cases) {
        CComVariant value;
        ASSERT_EQ(S_OK, reader->GetValue(CComBSTR(L""), CComBSTR(c.key), &value, 0, 0));
        ASSERT_EQ(VT_BSTR, value.vt);
        EXPECT_STREQ(c.value, value.bstrVal);
        // Starting at -1 means a call that leaves the flags untouched cannot pass for the 0 or 1
        // expected.
        long a = -1, b = -1;
        EXPECT_EQ(S_OK, flags->GetWriteFlags(CComBSTR(L""), CComBSTR(c.key), &a, &b));
        EXPECT_EQ(c.a, a) << Narrow(c.key);
        EXPECT_EQ(c.b, b) << Narrow(c.key);
    }
    long a = -1, b = -1;
    // "Enabled" holds only its starting value and was never written, so it has no flag pair and
    // gives S_FALSE.
    EXPECT_EQ(S_FALSE, flags->GetWriteFlags(CComBSTR(L""), CComBSTR(L"Enabled"), &a, &b));
}

TEST_F(SettingsTest, SectionIsCreatedFilledThroughItsObjectAndReadOnTheSettings)
{
    CComVariant name(L"GlobalVariables");
    VARIANT_BOOL exists = VARIANT_TRUE;
    // Before AddSection, the section is reported missing. Opening it and writing into it through
    // the settings are both refused.
    ASSERT_EQ(S_OK, settings_->HasSection(&name, &exists));
    EXPECT_EQ(VARIANT_FALSE, exists);
    CComVariant section;
    EXPECT_EQ(E_INVALIDARG, settings_->GetItem(&name, &section));
    CComVariant one(1L);
    EXPECT_EQ(E_INVALIDARG, settings_->SetValue(CComBSTR(L"GlobalVariables"), CComBSTR(L"g_bDirty"), &one, 0, 0, 0, 3, 0));

    ASSERT_EQ(S_OK, settings_->AddSection(CComBSTR(L"GlobalVariables"), 0));
    ASSERT_EQ(S_OK, settings_->HasSection(&name, &exists));
    EXPECT_EQ(VARIANT_TRUE, exists);
    CComPtr<ITestOptions> values = Item(settings_, L"GlobalVariables");
    ASSERT_TRUE(values);
    const wchar_t* names[] = {L"g_bAlreadyInit", L"g_bAllowApply", L"g_bDirty", L"g_bIsPropertySheetReadOnly"};
    long initial = 0;
    for (const wchar_t* n : names) {
        CComVariant key(n);
        CComVariant value(initial++);
        ASSERT_EQ(S_OK, values->AddValue(&key, &value, 3, 0, 0, 0));
    }
    initial = 0;
    for (const wchar_t* n : names) {
        CComVariant value;
        // The lower-case section name still finds the values added through the section's own
        // object. Section names here are not matched exactly, unlike rack keys.
        ASSERT_EQ(S_OK, settings_->GetValue(CComBSTR(L"globalvariables"), CComBSTR(n), &value, 0, 0));
        ASSERT_EQ(VT_I4, value.vt);
        EXPECT_EQ(initial++, value.lVal) << Narrow(n);
    }
    EXPECT_EQ(S_OK, settings_->SetValue(CComBSTR(L"GlobalVariables"), CComBSTR(L"g_bDirty"), &one, 0, 0, 0, 3, 0));
    CComVariant dirty;
    // The value written through the settings is seen through the section object, which shows that
    // both work on the same storage.
    ASSERT_EQ(S_OK, values->GetValue(CComBSTR(L""), CComBSTR(L"g_bDirty"), &dirty, 0, 0));
    EXPECT_EQ(1, dirty.lVal);
}

TEST_F(SettingsTest, RegistryPathIsTheTestsOwn)
{
    CComBSTR path;
    ASSERT_EQ(S_OK, settings_->GetRegistryPath(&path));
    EXPECT_STREQ(L"Software\\HostStandins\\TestSettings", path);
    Answer(L"TestOptions.RegistryPath", CComVariant(L"Software\\HostStandins\\Test42"));
    ASSERT_EQ(S_OK, settings_->GetRegistryPath(&path));
    EXPECT_STREQ(L"Software\\HostStandins\\Test42", path);
}

class ScriptTest : public StandinTest {};

// Answer keys are checked against the known names for both SetAnswer and QueueAnswer, so a
// misspelt key fails at once instead of never applying.
TEST_F(ScriptTest, UnknownAnswerKeysAreRefused)
{
    EXPECT_EQ(E_INVALIDARG, script_->SetAnswer(CComBSTR(L"MessageBox.Reslt"), CComVariant(1L)));
    EXPECT_EQ(E_INVALIDARG, script_->QueueAnswer(CComBSTR(L"Nothing"), CComVariant(1L)));
    EXPECT_EQ(S_OK, script_->SetAnswer(CComBSTR(L"MessageBox.Result"), CComVariant(1L)));
}

TEST_F(ScriptTest, QueuedAnswersComeFirstThenTheStandingOne)
{
    CComBSTR key(L"Host.Mode");
    ASSERT_EQ(S_OK, script_->SetAnswer(key, CComVariant(5L)));
    ASSERT_EQ(S_OK, script_->QueueAnswer(key, CComVariant(1L)));
    ASSERT_EQ(S_OK, script_->QueueAnswer(key, CComVariant(2L)));
    CComVariant peeked;
    // Queued answers come before the standing 5. The second peek still showing 1 shows that
    // peeking does not use up the queue.
    ASSERT_EQ(S_OK, script_->PeekAnswer(key, &peeked));
    EXPECT_EQ(1, peeked.lVal);
    // An empty variant removes the standing answer.
    ASSERT_EQ(S_OK, script_->SetAnswer(key, CComVariant()));
    ASSERT_EQ(S_OK, script_->PeekAnswer(key, &peeked));
    EXPECT_EQ(1, peeked.lVal); // removing the standing answer leaves the queue
}

TEST_F(ScriptTest, InjectedFailuresCountDownAndMayNameTheFirstTextArgument)
{
    CComPtr<IObjectRack> rack;
    ASSERT_EQ(S_OK, script_->CreateRack(&rack));
    CComPtr<ITestOptions> settings = FromRack<ITestOptions>(rack, L"TestOptions");
    ASSERT_TRUE(settings);
    // The ":ReplayRecovery" suffix limits the injection to GetItem calls whose text argument is
    // ReplayRecovery. Its count of 2 fails steps one and three. HasSection's count of 1 fails only
    // step two.
    Fail(L"TestOptions.GetItem:ReplayRecovery", STG_E_ACCESSDENIED, 2);
    Fail(L"TestOptions.HasSection", E_UNEXPECTED, 1);
    CComVariant recovery(L"ReplayRecovery");
    CComVariant sectionName(L"GlobalVariables");
    struct Step {
        VARIANT* name;
        bool item; // GetItem, else HasSection
        HRESULT expected;
    } steps[] = {
        {&recovery, true, STG_E_ACCESSDENIED}, {&sectionName, false, E_UNEXPECTED},
        {&recovery, true, STG_E_ACCESSDENIED}, {&sectionName, false, S_OK},
        {&recovery, true, S_OK},
    };
    for (const Step& s : steps) {
        if (s.item) {
            CComVariant out;
            EXPECT_EQ(s.expected, settings->GetItem(s.name, &out));
            // A failed GetItem leaves its output VT_EMPTY.
            EXPECT_EQ(s.expected == S_OK ? VT_DISPATCH : VT_EMPTY, out.vt);
        } else {
            VARIANT_BOOL exists = VARIANT_TRUE;
            EXPECT_EQ(s.expected, settings->HasSection(s.name, &exists));
            // HasSection reports VARIANT_FALSE both when it fails and when it succeeds, since
            // GlobalVariables was never added.
            EXPECT_EQ(VARIANT_FALSE, exists);
        }
    }
}

TEST_F(ScriptTest, CallLogShowsEachCallWithItsArguments)
{
    CComPtr<IObjectRack> rack;
    ASSERT_EQ(S_OK, script_->CreateRack(&rack));
    CComPtr<ITestOptions> settings = FromRack<ITestOptions>(rack, L"TestOptions");
    // Cleared after the rack and settings are fetched, so exactly the two calls below are logged.
    ASSERT_EQ(S_OK, script_->ClearCallLog());
    CComVariant value(L"a|b|1|1*");
    // Return values are ignored; only the log entries are checked.
    settings->SetValue(CComBSTR(L""), CComBSTR(L"Key"), &value, 0, 1, 0, 3, 0);
    settings->GetValue(nullptr, CComBSTR(L"Key"), &value, 0, 0);
    std::vector<std::wstring> log = Log();
    ASSERT_EQ(2u, log.size());
    // Strings are quoted, a null BSTR is logged as null, and a VARIANT shows its type number with
    // its value (8 is VT_BSTR). GetValue's output argument is not logged.
    EXPECT_EQ(L"TestOptions.SetValue(\"\", \"Key\", vt8:\"a|b|1|1*\", 0, 1, 0, 3, 0)", log[0]);
    EXPECT_EQ(L"TestOptions.GetValue(null, \"Key\", 0, 0)", log[1]);
}

} // namespace
