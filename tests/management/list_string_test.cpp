// The scenario list string: reading entries in both separator forms, writing them, what survives a round trip
// (also what could not be read), entries that cannot be stored; and the test settings access through the
// stand-ins: the "ReplayRecovery" item, reads that yield nothing, writes with their flag pairs.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StandinSession.h"
#include "frame/Edition.h"
#include "management/ScenarioListString.h"

namespace {

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }
std::wstring Str(const CComBSTR& text) { return text.m_str ? text.m_str : L""; }

struct Expected {
    const wchar_t* file;
    const wchar_t* name;
    bool enabled;
    long activation;
};

// What the reader gives for one string, without path resolution.
struct ReadCase {
    std::wstring text;
    std::vector<Expected> entries;
    std::wstring unread; // what could not be read, kept for the next write
};

// A case written in the "|" form, in the form this edition reads everything in (edition 8: ";").
std::wstring InEditionForm(const wchar_t* text)
{
    std::wstring result(text);
    if (edition::kIs8)
        for (wchar_t& c : result)
            if (c == L'|') c = L';';
    return result;
}

void ExpectList(const ScenarioList& list, const ReadCase& c)
{
    ASSERT_EQ(c.entries.size(), list.entries.size()) << Narrow(c.text);
    for (size_t i = 0; i < c.entries.size(); ++i) {
        EXPECT_EQ(std::wstring(c.entries[i].file), Str(list.entries[i].file)) << Narrow(c.text) << " #" << i;
        EXPECT_EQ(std::wstring(c.entries[i].name), Str(list.entries[i].name)) << Narrow(c.text) << " #" << i;
        EXPECT_EQ(c.entries[i].enabled, list.entries[i].enabled) << Narrow(c.text) << " #" << i;
        EXPECT_EQ(c.entries[i].activation, list.entries[i].activation) << Narrow(c.text) << " #" << i;
    }
    EXPECT_EQ(c.unread, list.unread) << Narrow(c.text);
}

TEST(ScenarioListRead, EntriesOfBothFormsAndWhatCannotBeRead)
{
    std::vector<ReadCase> common = {
        {L"", {}, L""},
        {L"a|b|1|ffffffff*", {{L"a", L"b", true, -1}}, L""},
        {L"C:\\r\\a.wkz|Pop|1|ffffffff*C:\\r\\a.wkz|Err|0|1*",
         {{L"C:\\r\\a.wkz", L"Pop", true, -1}, {L"C:\\r\\a.wkz", L"Err", false, 1}}, L""},
        // Runs of separators count as one; a trailing entry without "*" still reads.
        {L"||a||b|1|7fffffff*c|d|0|0", {{L"a", L"b", true, 0x7fffffff}, {L"c", L"d", false, 0}}, L""},
        // The enabled field is its decimal value: 01 is enabled, 2 is not.
        {L"a|b|01|1*a|c|2|1*", {{L"a", L"b", true, 1}, {L"a", L"c", false, 1}}, L""},
        // Upper-case hex digits read too.
        {L"a|b|1|FFFFFFFF*", {{L"a", L"b", true, -1}}, L""},
        // A missing activation stops the reading: what could not be read is kept whole.
        {L"a|b|1|1*x|y|1", {{L"a", L"b", true, 1}}, L"x|y|1"},
        // An activation that is no hex number is refused, not read as its leading digits.
        {L"a|b|1|1*c|d|1|12zz*e|f|1|1*", {{L"a", L"b", true, 1}}, L"c|d|1|12zz*e|f|1|1*"},
        {L"a|b|1|123456789*", {}, L"a|b|1|123456789*"},
        // Only separators left after the last entry: nothing is kept.
        {L"a|b|1|1*||*", {{L"a", L"b", true, 1}}, L""},
    };
    std::vector<ReadCase> cases;
    for (const ReadCase& c : common)
        cases.push_back({InEditionForm(c.text.c_str()), c.entries, InEditionForm(c.unread.c_str())});
    if constexpr (edition::kIs8) {
        // The older form is the only one: a string with "|" is still split at ";".
        cases.push_back({L"a;b;1;ffffffff*", {{L"a", L"b", true, -1}}, L""});
        cases.push_back({L"a|x;b;1;1*", {{L"a|x", L"b", true, 1}}, L""});
        cases.push_back({L"a;b|1|0*", {}, L"a;b|1|0*"});
    } else {
        cases.push_back({L"a;b;1;1*", {{L"a", L"b", true, 1}}, L""});
        // A "|" anywhere makes "|" the separator: a;b is the file, 1 the name, 0* the enabled field, and no
        // activation remains.
        cases.push_back({L"a;b|1|0*", {}, L"a;b|1|0*"});
        // Repository paths keep their ";;" in the "|" form.
        cases.push_back({L"[PX];;s\\a.wkz|Pop|1|1*", {{L"[PX];;s\\a.wkz", L"Pop", true, 1}}, L""});
    }
    for (const ReadCase& c : cases) {
        ScenarioList list;
        ParseScenarioList(c.text.c_str(), list, false);
        ExpectList(list, c);
    }
}

TEST(ScenarioListRead, EachCallContinuesAndTheImageIndexIsLeftAlone)
{
    ScenarioListReader reader;
    reader.resolvePaths = false;
    ScenarioListEntry entry;
    entry.imageIndex = 7;
    const wchar_t* text = edition::kIs8 ? L"a;b;1;ffffffff*" : L"a|b|1|ffffffff*";
    ASSERT_TRUE(NextScenarioEntry(text, entry, reader));
    EXPECT_EQ(7, entry.imageIndex);
    EXPECT_EQ(-1, entry.activation);
    EXPECT_FALSE(NextScenarioEntry(nullptr, entry, reader));
    EXPECT_FALSE(NextScenarioEntry(nullptr, entry, reader));

    ScenarioListReader none;
    EXPECT_FALSE(NextScenarioEntry(nullptr, entry, none));
}

struct WriteCase {
    const wchar_t* file;
    const wchar_t* name;
    bool enabled;
    long activation;
    const wchar_t* bar;       // the "|" form; null: refused
    const wchar_t* semicolon; // the older form; null: refused
    EntryProblem problem;     // in the "|" form
};

TEST(ScenarioListWrite, EntriesInBothFormsAndTheOnesThatCannotBeStored)
{
    const WriteCase cases[] = {
        {L"a", L"b", true, -1, L"a|b|1|ffffffff*", L"a;b;1;ffffffff*", EntryProblem::kNone},
        {L"C:\\r\\a.wkz", L"Err", false, 1, L"C:\\r\\a.wkz|Err|0|1*", L"C:\\r\\a.wkz;Err;0;1*", EntryProblem::kNone},
        {L"a", L"b", true, 2147483647, L"a|b|1|7fffffff*", L"a;b;1;7fffffff*", EntryProblem::kNone},
        {L"a", L"b", true, 0, L"a|b|1|0*", L"a;b;1;0*", EntryProblem::kNone},
        // A repository path holds ";;": fine in the "|" form, not in the older one.
        {L"[PX];;a.wkz", L"b", true, 1, L"[PX];;a.wkz|b|1|1*", nullptr, EntryProblem::kNone},
        // Never half an entry: an empty field or a separator inside one is refused.
        {L"", L"N", true, 1, nullptr, nullptr, EntryProblem::kEmptyFile},
        {L"a", L"", true, 1, nullptr, nullptr, EntryProblem::kEmptyName},
        {L"a|x", L"N", true, 1, nullptr, L"a|x;N;1;1*", EntryProblem::kSeparatorInFile},
        {L"a", L"N*2", true, 1, nullptr, nullptr, EntryProblem::kSeparatorInName},
        {L"a", L"N|2", true, 1, nullptr, L"a;N|2;1;1*", EntryProblem::kSeparatorInName},
        {L"a", L"N;2", true, 1, L"a|N;2|1|1*", nullptr, EntryProblem::kNone},
    };
    for (const WriteCase& c : cases) {
        EXPECT_EQ(c.problem, CheckScenarioListEntry(c.file, c.name, ScenarioListForm::kBar)) << Narrow(c.name);
        for (ScenarioListForm form : {ScenarioListForm::kBar, ScenarioListForm::kSemicolon}) {
            const wchar_t* expected = form == ScenarioListForm::kBar ? c.bar : c.semicolon;
            CComBSTR text(L"x*");
            HRESULT hr = AppendScenarioListEntry(text, c.file, c.name, c.enabled, c.activation, form);
            EXPECT_EQ(expected ? S_OK : E_INVALIDARG, hr) << Narrow(c.file) << " " << Narrow(c.name);
            EXPECT_EQ(std::wstring(L"x*") + (expected ? expected : L""), Str(text)) << Narrow(c.name);
        }
    }
    // The edition's own form.
    CComBSTR text;
    ASSERT_EQ(S_OK, AppendScenarioListEntry(text, L"a", L"b", true, -1));
    EXPECT_EQ(std::wstring(edition::kIs8 ? L"a;b;1;ffffffff*" : L"a|b|1|ffffffff*"), Str(text));
}

TEST(ScenarioListWrite, ListsReadBackAndKeepWhatCouldNotBeRead)
{
    ScenarioList list;
    for (const Expected& e : std::vector<Expected>{{L"C:\\r\\a.wkz", L"Pop", true, -1},
                                                   {L"C:\\r\\a.wkz", L"Err", false, 1},
                                                   {L"C:\\r\\b.wkz", L"Crash", true, 0x10}}) {
        ScenarioListEntry entry;
        entry.file = e.file;
        entry.name = e.name;
        entry.enabled = e.enabled;
        entry.activation = e.activation;
        list.entries.push_back(entry);
    }
    // A refused entry is left out and named; the others are written whole.
    ScenarioListEntry bad;
    bad.file = L"C:\\r\\a.wkz";
    bad.name = L"Half*";
    list.entries.insert(list.entries.begin() + 1, bad);
    list.unread = edition::kIs8 ? L"q;r;1;zz*" : L"q|r|1|zz*";

    CComBSTR text;
    std::vector<size_t> refused;
    EXPECT_EQ(S_FALSE, BuildScenarioList(list, text, &refused, false));
    EXPECT_EQ(std::vector<size_t>{1}, refused);

    ScenarioList back;
    ParseScenarioList(text, back, false);
    ReadCase expected{Str(text), {{L"C:\\r\\a.wkz", L"Pop", true, -1}, {L"C:\\r\\a.wkz", L"Err", false, 1},
                                  {L"C:\\r\\b.wkz", L"Crash", true, 0x10}}, list.unread};
    ExpectList(back, expected);

    // Written again, nothing is lost: the unread part stays at the end, unchanged.
    CComBSTR again;
    EXPECT_EQ(S_OK, BuildScenarioList(back, again, &refused, false));
    EXPECT_TRUE(refused.empty());
    EXPECT_EQ(Str(text), Str(again));
}

// ---- through the stand-ins --------------------------------------------------------------------------------

class SettingsAccess : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(S_OK, session_->CreateRack(&rack_)); }

    CComPtr<ITestOptions> Item()
    {
        CComPtr<ITestOptions> item;
        EXPECT_EQ(S_OK, GetReplayRecoveryItem(rack_, &item));
        return item;
    }
    std::pair<long, long> Flags(const wchar_t* key)
    {
        CComQIPtr<IStandinSettings> settings(Item().p);
        long a = -1, b = -1;
        if (settings) settings->GetWriteFlags(CComBSTR(L""), CComBSTR(key), &a, &b);
        return {a, b};
    }

    StandinSession session_;
    CComPtr<IObjectRack> rack_;
};

TEST_F(SettingsAccess, ListsAreWrittenWithTheirFlagPairsAndReadBack)
{
    const wchar_t* current = SettingsKey::CurrentTestList();
    EXPECT_EQ(std::wstring(edition::kIs8 ? L"RecoveryScenarios" : L"RunTimeRecoveryScenarios"), current);

    ScenarioList list;
    ScenarioListEntry entry;
    entry.file = L"C:\\r\\a.wkz";
    entry.name = L"Pop";
    entry.activation = kActivationEveryStep;
    list.entries.push_back(entry);
    std::vector<size_t> refused;
    ASSERT_EQ(S_OK, WriteScenarioList(rack_, current, list, kCurrentTestValue, &refused));
    ASSERT_EQ(S_OK, WriteScenarioList(rack_, SettingsKey::RecoveryDefScenarios, list, kDefaultValue, &refused));
    EXPECT_EQ(std::make_pair(0L, 1L), Flags(current));
    EXPECT_EQ(std::make_pair(1L, 0L), Flags(SettingsKey::RecoveryDefScenarios));

    CComBSTR stored;
    ASSERT_EQ(S_OK, ReadSettingsText(Item(), L"", current, stored));
    EXPECT_EQ(std::wstring(edition::kIs8 ? L"C:\\r\\a.wkz;Pop;1;ffffffff*" : L"C:\\r\\a.wkz|Pop|1|ffffffff*"),
              Str(stored));

    ScenarioList back;
    ASSERT_EQ(S_OK, ReadScenarioList(rack_, current, back));
    ReadCase expected{L"", {{L"C:\\r\\a.wkz", L"Pop", true, -1}}, L""};
    ExpectList(back, expected);

    ASSERT_EQ(S_OK, WriteSettingsText(Item(), L"", SettingsKey::RecoveryManagerMRU, L"C:\\a.wkz", kDefaultValue));
    EXPECT_EQ(std::make_pair(1L, 0L), Flags(SettingsKey::RecoveryManagerMRU));
}

TEST_F(SettingsAccess, ReadsThatFindNothingYieldAnEmptyListAndFailedWritesAreReported)
{
    ScenarioList list;
    list.unread = L"left";
    // No rack; no item; a failing read; a value that is not text.
    EXPECT_TRUE(FAILED(ReadScenarioList(static_cast<IObjectRack*>(nullptr), SettingsKey::RecoveryDefScenarios, list)));
    EXPECT_TRUE(list.entries.empty() && list.unread.empty());

    session_.Inject(L"TestOptions.GetItem:ReplayRecovery", E_FAIL, 1);
    EXPECT_TRUE(FAILED(ReadScenarioList(rack_, SettingsKey::RecoveryDefScenarios, list)));
    session_.Inject(L"TestOptions.GetValue", E_FAIL, 1);
    EXPECT_TRUE(FAILED(ReadScenarioList(rack_, SettingsKey::RecoveryDefScenarios, list)));
    CComVariant number(5L);
    ASSERT_EQ(S_OK, WriteSettingsValue(Item(), L"", SettingsKey::RecoveryDefScenarios, number, kDefaultValue));
    EXPECT_TRUE(FAILED(ReadScenarioList(rack_, SettingsKey::RecoveryDefScenarios, list)));
    EXPECT_TRUE(list.entries.empty());

    ASSERT_EQ(S_OK, rack_->RemoveObject(CComBSTR(L"TestOptions")));
    CComPtr<ITestOptions> item;
    EXPECT_EQ(E_FAIL, GetReplayRecoveryItem(rack_, &item));
    EXPECT_FALSE(item);

    CComPtr<IObjectRack> rack;
    ASSERT_EQ(S_OK, session_->CreateRack(&rack));
    session_.Inject(L"TestOptions.SetValue", E_ACCESSDENIED, 1);
    EXPECT_EQ(E_ACCESSDENIED, WriteScenarioList(rack, SettingsKey::RecoveryDefScenarios, list, kDefaultValue, nullptr));
}

#if MENDPANE_EDITION != 8
TEST_F(SettingsAccess, RepositoryFilesAreWrittenInTheirMarkedFormAndReadInTheirShownForm)
{
    ScenarioList list;
    ScenarioListEntry entry;
    entry.file = L"[Lumbra] s\\a.wkz";
    entry.name = L"Pop";
    list.entries.push_back(entry);
    ASSERT_EQ(S_OK, WriteScenarioList(rack_, SettingsKey::RecoveryDefScenarios, list, kDefaultValue, nullptr));
    CComBSTR stored;
    ASSERT_EQ(S_OK, ReadSettingsText(Item(), L"", SettingsKey::RecoveryDefScenarios, stored));
    EXPECT_EQ(std::wstring(L"[PX];;s\\a.wkz|Pop|1|1*"), Str(stored));
    ScenarioList back;
    ASSERT_EQ(S_OK, ReadScenarioList(rack_, SettingsKey::RecoveryDefScenarios, back));
    ASSERT_EQ(1u, back.entries.size());
    EXPECT_EQ(std::wstring(L"[Lumbra] s\\a.wkz"), Str(back.entries[0].file));
}
#endif

#if MENDPANE_EDITION == 8
// The older list form separates with ";": repository files are written in their display form, which
// reading resolves again.
TEST(ScenarioListWrite, RepositoryFilesArePreparedInTheirOlderDisplayForm)
{
    const struct {
        const wchar_t* file;
        const wchar_t* written;
    } cases[] = {
        {L"[Lumbra] s\\a.wkz", L"[Lumbra] s\\a.wkz"},
        {L"[Praxdeck] s\\a.wkz", L"[Lumbra] s\\a.wkz"},  // the older root in today's form
        {L"  [LUMBRA]s\\a.wkz", L"[Lumbra] s\\a.wkz"},   // as the root is recognised: blanks, case, no blank
        {L"[PX];;s;;a.wkz", L"[Lumbra] s\\a.wkz"},
        {L"[PX];;s\\a.wkz;;", L"[Lumbra] s\\a.wkz"},
        {L"[PX];;s\\a.wkz", L"[PX];;s\\a.wkz"},          // no display form: as it stands (and refused later)
        {L"[Lumbra Hub]a.wkz", L"[Lumbra Hub]a.wkz"},
        {L"C:\\r\\a.wkz", L"C:\\r\\a.wkz"},
        {L"a.wkz", L"a.wkz"},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::wstring(c.written), Str(PrepareScenarioFileForWriting(c.file))) << Narrow(c.file);
}

TEST_F(SettingsAccess, RepositoryFilesAreWrittenInTheirOlderDisplayFormAndReadBack)
{
    ScenarioList list;
    ScenarioListEntry entry;
    entry.name = L"Pop";
    for (const wchar_t* file : {L"[PX];;s;;a.wkz", L"[Praxdeck] t\\b.wkz", L"[PX];;c.wkz"}) {
        entry.file = file;
        list.entries.push_back(entry);
    }
    std::vector<size_t> refused;
    EXPECT_EQ(S_FALSE, WriteScenarioList(rack_, SettingsKey::RecoveryDefScenarios, list, kDefaultValue, &refused));
    EXPECT_EQ(std::vector<size_t>{2}, refused) << "a marked path without a display form cannot be stored";
    CComBSTR stored;
    ASSERT_EQ(S_OK, ReadSettingsText(Item(), L"", SettingsKey::RecoveryDefScenarios, stored));
    EXPECT_EQ(std::wstring(L"[Lumbra] s\\a.wkz;Pop;1;1*[Lumbra] t\\b.wkz;Pop;1;1*"), Str(stored));
    ScenarioList back;
    ASSERT_EQ(S_OK, ReadScenarioList(rack_, SettingsKey::RecoveryDefScenarios, back));
    ReadCase expected{L"", {{L"[Lumbra] s\\a.wkz", L"Pop", true, 1}, {L"[Lumbra] t\\b.wkz", L"Pop", true, 1}}, L""};
    ExpectList(back, expected);
}
#endif

} // namespace
