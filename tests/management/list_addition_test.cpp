// Entries added to a stored scenario list, as the manager adds the scenarios waiting for a test: where they go
// (after the entries the list reads to, before the part it could not read), in which form (the stored
// string's own; a list in the form this edition does not write is rewritten whole in its own), and the
// additions that cannot be stored.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/Edition.h"
#include "management/ScenarioListString.h"

namespace {

// Converts each wide character to a char one at a time; it is used only to label failure messages,
// never to compute a result.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// Every addition is enabled and activated on error, so the text it is expected to become (kPop for
// "Pop") carries those two values, and Read in the third test compares them after reading back.
ScenarioListEntry Addition(const wchar_t* file, const wchar_t* name)
{
    ScenarioListEntry entry;
    entry.file = file;
    entry.name = name;
    entry.enabled = true;
    entry.activation = kActivationOnError;
    return entry;
}

// A case written in the "|" form, in the form this edition writes (edition 8: ";").
std::wstring F(const std::wstring& text)
{
    // Every "|" becomes ";" in edition 8, so F(L"half|entry") gives "half;entry" there and stays
    // "half|entry" in editions 10 and 11; a case text must use "|" only as a separator.
    std::wstring result(text);
    if (edition::kIs8)
        for (wchar_t& c : result)
            if (c == L'|') c = L';';
    return result;
}

// One addition scenario: refused holds the indexes into additions that AddToStoredList could not
// store, in the order it reports them.
struct Case {
    const char* what;
    std::wstring stored;
    std::vector<ScenarioListEntry> additions;
    std::wstring expected;
    std::vector<size_t> refused;
    std::vector<std::wstring> names; // what the result reads back as
};

void Check(const Case& c)
{
    SCOPED_TRACE(c.what);
    // The vector starts with 99 in it, so a call that leaves it untouched fails the comparison
    // rather than passing as "nothing refused"; AddToStoredList must clear it.
    std::vector<size_t> refused{99};
    CComBSTR result = AddToStoredList(c.stored.c_str(), c.additions, &refused);
    // A null BSTR counts as the empty string, so a case expecting L"" passes whether the result is
    // empty or null.
    const std::wstring text = result.m_str ? result.m_str : L"";
    EXPECT_EQ(c.expected, text);
    EXPECT_EQ(c.refused, refused);
    ScenarioList back;
    // Reading the result back checks that the additions are readable in place, not just that the
    // text matches, and the names list shows where the reader stops.
    ParseScenarioList(text.c_str(), back, false);
    std::vector<std::wstring> names;
    for (const ScenarioListEntry& entry : back.entries) names.emplace_back(entry.name.m_str);
    EXPECT_EQ(c.names, names) << Narrow(text);
}

// kErr and kPop are written in the "|" form; the first test passes them through F, and the second
// test's non-8 branch uses them raw because those editions write "|".
const wchar_t kErr[] = L"C:\\s\\a.wkz|Err|0|1*";
const wchar_t kPop[] = L"C:\\s\\a.wkz|Pop|1|1*";

TEST(ScenarioListAddition, AdditionsGoAfterTheReadEntriesAndBeforeTheUnreadPart)
{
    const ScenarioListEntry pop = Addition(L"C:\\s\\a.wkz", L"Pop");
    const std::wstring err = F(kErr), added = F(kPop);
    // "Half*" holds the entry terminator, so it is refused at index 0 while Pop is still stored. A
    // last entry missing its "*" gets one before the addition is appended, and the "**" empty
    // entries stay ahead of it.
    const Case cases[] = {
        {"an empty list", L"", {pop}, added, {}, {L"Pop"}},
        {"entries only", err, {pop}, err + added, {}, {L"Err", L"Pop"}},
        {"an unread part stays last", err + F(L"half|entry"), {pop}, err + added + F(L"half|entry"), {},
         {L"Err", L"Pop"}},
        {"empty entries at the end count as read", err + L"**", {pop}, err + L"**" + added, {}, {L"Err", L"Pop"}},
        {"a last entry without its \"*\" gets it first", F(L"C:\\s\\a.wkz|Err|0|1"), {pop}, err + added, {},
         {L"Err", L"Pop"}},
        {"an addition that cannot be stored is left out", err, {Addition(L"C:\\s\\a.wkz", L"Half*"), pop},
         err + added, {0}, {L"Err", L"Pop"}},
    };
    for (const Case& c : cases) Check(c);
}

TEST(ScenarioListAddition, AListInTheOlderFormIsRewrittenWholeInTheFormThisEditionWrites)
{
    const ScenarioListEntry pop = Addition(L"C:\\s\\a.wkz", L"Pop");
    // A path that no entry of the older form can hold.
    const ScenarioListEntry split = Addition(L"C:\\s;t\\b.wkz", L"Split");
    // The second entry spells its enabled flag "01" and its activation in upper-case hex; the
    // rewrite below shows both normalised.
    const std::wstring older = L"C:\\s\\a.wkz;Err;0;1*C:\\s\\a.wkz;Other;01;FFFFFFFF*";
    if constexpr (edition::kIs8) {
        // Edition 8 writes only the older form: the additions join it as they are.
        const Case cases[] = {
            {"older form", older, {pop}, older + L"C:\\s\\a.wkz;Pop;1;1*", {}, {L"Err", L"Other", L"Pop"}},
            {"a path it cannot hold", older, {split}, older, {0}, {L"Err", L"Other"}},
        };
        for (const Case& c : cases) Check(c);
    } else {
        // Rewriting turns "01" into "1" and "FFFFFFFF" into "ffffffff", so the expected text is
        // not the stored text with its separators swapped.
        const std::wstring rewritten = std::wstring(kErr) + L"C:\\s\\a.wkz|Other|1|ffffffff*";
        // "junk" reads in the older form (see the last test) and yields no entry, so the addition
        // is written in the "|" form ahead of the unread part.
        const Case cases[] = {
            {"older form", older, {pop}, rewritten + kPop, {}, {L"Err", L"Other", L"Pop"}},
            {"older form with an unread part", older + L"half;entry", {pop}, rewritten + kPop + L"half;entry", {},
             {L"Err", L"Other", L"Pop"}},
            {"a path the older form cannot hold", older, {split}, rewritten + L"C:\\s;t\\b.wkz|Split|1|1*", {},
             {L"Err", L"Other", L"Split"}},
            {"nothing but an unread part", L"junk", {pop}, std::wstring(kPop) + L"junk", {}, {L"Pop"}},
        };
        for (const Case& c : cases) Check(c);
    }
}

// An entry as the reader gives it back, for comparing lists.
std::wstring Read(const ScenarioListEntry& entry)
{
    // Null file or name fields count as empty, and the four fields are joined with "/", so whole
    // entries compare as strings, including enabled and activation.
    return std::wstring(entry.file.m_str ? entry.file.m_str : L"") + L"/" + (entry.name.m_str ? entry.name.m_str : L"") +
           L"/" + (entry.enabled ? L"on" : L"off") + L"/" + std::to_wstring(entry.activation);
}

TEST(ScenarioListAddition, EveryStoredShapeKeepsWhatItReadAndReadsEveryAddition)
{
    const std::vector<ScenarioListEntry> additions = {Addition(L"C:\\s\\a.wkz", L"Pop"),
                                                      Addition(L"C:\\s\\b.wkz", L"Crash")};
    const std::wstring err = F(kErr);
    // Every stored shape in the form this edition writes, then the older form (which editions 10 and 11
    // rewrite whole).
    const struct {
        const char* what;
        std::wstring stored;
        // The ASSERT on this count stops the whole test, since a shape that reads differently from
        // what the case describes would make the comparisons after it meaningless.
        size_t reads; // entries it reads as stored: the case is about them
    } shapes[] = {
        {"empty", L"", 0},
        {"whole entries", err, 1},
        {"one entry without its \"*\"", F(L"C:\\s\\a.wkz|Err|0|1"), 1},
        {"the last of two without its \"*\"", err + F(L"C:\\s\\a.wkz|Two|1|ffffffff"), 2},
        {"the last in upper-case hex without its \"*\"", err + F(L"C:\\s\\a.wkz|Up|1|FFFFFFFF"), 2},
        {"empty entries before a last one without its \"*\"", L"**" + F(L"C:\\s\\a.wkz|Err|0|1"), 1},
        {"a partial entry at the end", err + F(L"half|entry"), 1},
        {"a partial entry missing its activation", err + F(L"x|y|1|"), 1},
        {"whitespace at the end", err + L" ", 1},
        {"a line break at the end", err + L"\r\n", 1},
        {"an entry with whitespace after its activation", F(L"C:\\s\\a.wkz|Err|0|1 "), 0},
        {"whitespace alone", L" ", 0},
        {"separators at the end", err + F(L"||"), 1},
        {"separators before the first entry", F(L"||") + err, 1},
        {"the older form", L"C:\\s\\a.wkz;Err;0;1*C:\\s\\a.wkz;Two;1;ffffffff*", 2},
        {"the older form, the last without its \"*\"", L"C:\\s\\a.wkz;Err;0;1*C:\\s\\a.wkz;Two;1;1", 2},
        {"the older form with a partial entry", L"C:\\s\\a.wkz;Err;0;1*half;entry", 1},
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.what);
        ScenarioList before;
        ParseScenarioList(shape.stored.c_str(), before, false);
        ASSERT_EQ(shape.reads, before.entries.size()) << Narrow(shape.stored);
        std::vector<std::wstring> expected;
        // Expected is what the stored text read as, followed by both additions in their given
        // order; nothing may be lost, reordered or merged.
        for (const ScenarioListEntry& entry : before.entries) expected.push_back(Read(entry));
        for (const ScenarioListEntry& entry : additions) expected.push_back(Read(entry));

        std::vector<size_t> refused{99};
        CComBSTR result = AddToStoredList(shape.stored.c_str(), additions, &refused);
        const std::wstring text = result.m_str ? result.m_str : L"";
        ScenarioList after;
        ParseScenarioList(text.c_str(), after, false);
        std::vector<std::wstring> got;
        for (const ScenarioListEntry& entry : after.entries) got.push_back(Read(entry));
        EXPECT_EQ(expected, got) << Narrow(shape.stored) << " became " << Narrow(text);
        // The unread tail must survive exactly, including whitespace, a line break or a partial
        // entry.
        EXPECT_EQ(before.unread, after.unread) << "what could not be read stays, unread";
        EXPECT_TRUE(refused.empty());
    }
}

TEST(ScenarioListAddition, NothingToAddGivesAListOfThisEditionsFormBackUnchanged)
{
    // All three strings are already in this edition's form: empty, entries followed by an unread
    // part, and entries followed by empty entries; each must come back character for character.
    for (const std::wstring& stored : {std::wstring(), F(kErr) + F(L"half|entry"), F(kErr) + L"**"}) {
        std::vector<size_t> refused{7};
        CComBSTR result = AddToStoredList(stored.c_str(), {}, &refused);
        EXPECT_EQ(stored, std::wstring(result.m_str ? result.m_str : L""));
        EXPECT_TRUE(refused.empty());
    }
}

TEST(ScenarioListAddition, TheFormAStoredStringIsReadIn)
{
    const struct {
        const wchar_t* text;
        ScenarioListForm form; // editions 10 and 11
    } cases[] = {
        {L"", ScenarioListForm::kBar},
        {nullptr, ScenarioListForm::kBar},
        {L"a;b;1;1*", ScenarioListForm::kSemicolon},
        {L"a;b;1;1*c|d|1|1*", ScenarioListForm::kBar},
        {L"junk", ScenarioListForm::kSemicolon},
    };
    // Edition 8 reports ";" for every case, null included. Otherwise empty and null read as "|",
    // and so does a string holding a "|" entry after a ";" one.
    for (const auto& c : cases)
        EXPECT_EQ(edition::kIs8 ? ScenarioListForm::kSemicolon : c.form, StoredListForm(c.text))
            << Narrow(c.text ? c.text : L"(null)");
}

} // namespace
