// Hostile scenario list strings: generated lists with a fixed seed (separator runs, empty entries, truncated
// entries, non-hexadecimal activations, huge fields) and random texts. Reading and writing back must keep
// every entry that was read and every part that could not be read, and a second round must change nothing.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "StandinSession.h"
#include "frame/Edition.h"
#include "management/ScenarioListString.h"

namespace {

std::string Narrow(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text.substr(0, 200)) out += (c >= 32 && c < 127) ? static_cast<char>(c) : '?';
    if (text.size() > 200) out += "...(" + std::to_string(text.size()) + " chars)";
    return out;
}
std::wstring Str(const CComBSTR& text) { return text.m_str ? text.m_str : L""; }

// The separator this edition writes and reads lists in.
constexpr wchar_t kSep = edition::kIs8 ? L';' : L'|';
// A character that is no separator of this form; fields may hold it.
constexpr wchar_t kOtherSep = edition::kIs8 ? L'|' : L';';

class Random {
public:
    explicit Random(uint32_t seed) : engine_(seed) {}
    // 0 .. n-1
    size_t Below(size_t n) { return n ? static_cast<size_t>(engine_() % n) : 0; }
    bool OneIn(size_t n) { return Below(n) == 0; }
    uint32_t Word() { return static_cast<uint32_t>(engine_()); }

private:
    std::mt19937 engine_;
};

// A field of a file or scenario name: path characters, spaces, non-ASCII letters and the other form's
// separator; sometimes huge.
std::wstring Field(Random& random, bool path)
{
    static const std::wstring alphabet = std::wstring(L"abcXYZ019 _-.()[]{}'\"#%&\u00e9\u4e2d\u0416") + kOtherSep;
    size_t length = 1 + random.Below(12);
    if (random.OneIn(25)) length = 1000 + random.Below(40000);
    std::wstring field = path ? L"C:\\s\\" : L"";
    for (size_t i = 0; i < length; ++i) {
        wchar_t c = alphabet[random.Below(alphabet.size())];
        if (path && random.OneIn(8)) c = L'\\';
        field += c;
    }
    return field;
}

// A run of one to three separators (a single one most of the time).
std::wstring SepRun(Random& random)
{
    return std::wstring(random.OneIn(4) ? 2 + random.Below(2) : 1, kSep);
}

struct Generated {
    std::wstring text;
    std::vector<ScenarioListEntry> entries; // what must be read
    std::wstring unread;                    // what must be kept as it stands
};

// The text of one good entry; the entry's values go to entry.
std::wstring GoodEntry(Random& random, ScenarioListEntry& entry)
{
    std::wstring file = Field(random, true), name = Field(random, false);
    const bool enabled = random.OneIn(2);
    const uint32_t activation = random.OneIn(3) ? 0xFFFFFFFFu : (random.OneIn(2) ? 1u : random.Word());
    wchar_t hex[16] = {};
    std::swprintf(hex, 16, random.OneIn(3) ? L"%X" : L"%x", activation);
    std::wstring digits(hex);
    if (digits.size() < 8 && random.OneIn(4)) digits.insert(0, 8 - digits.size(), L'0');
    entry.file = file.c_str();
    entry.name = name.c_str();
    entry.enabled = enabled;
    entry.activation = static_cast<long>(activation);
    // Runs of separators are read as one between the first three fields; the activation follows one alone.
    return file + SepRun(random) + name + SepRun(random) + (enabled ? L"1" : L"0") + kSep + digits + L"*";
}

// An entry that cannot be read, whatever follows it.
std::wstring BadEntry(Random& random)
{
    ScenarioListEntry ignored;
    std::wstring good = GoodEntry(random, ignored);
    const size_t first = good.find(kSep);
    switch (random.Below(7)) {
    case 0: { // truncated after its first separator and before its activation, no entry end (a last entry
              // that lacks only its "*" still reads)
        const size_t last = good.rfind(kSep);
        return good.substr(0, first + 1 + random.Below(last - first + 1));
    }
    case 1: // an entry end inside its file
        return good.substr(0, first / 2 + 1) + L"*" + good.substr(first / 2 + 1);
    case 2: { // non-hexadecimal activations
        static const wchar_t* const bad[] = {L"zz", L"0x1f", L"123456789", L"-1", L"1 ", L"ffff ffff", L"g"};
        const size_t last = good.rfind(kSep);
        return good.substr(0, last + 1) + bad[random.Below(7)] + L"*";
    }
    case 3: // one field too many
        return good.substr(0, good.size() - 1) + kSep + L"1*";
    case 4: // an entry end inside its name
        return good.substr(0, first + 1) + L"na*me" + good.substr(first + 1);
    case 5: // only a file and an entry end
        return good.substr(0, first) + L"*";
    default: // an empty activation
        return good.substr(0, good.rfind(kSep) + 1) + L"*";
    }
}

Generated Generate(Random& random)
{
    Generated g;
    // Empty entries and separators may stand anywhere between entries.
    auto gap = [&] {
        std::wstring text;
        if (random.OneIn(4))
            for (size_t i = 1 + random.Below(3); i > 0; --i) text += random.OneIn(2) ? L'*' : kSep;
        return text;
    };
    g.text = gap();
    const size_t good = random.Below(6);
    for (size_t i = 0; i < good; ++i) {
        ScenarioListEntry entry;
        g.text += GoodEntry(random, entry);
        g.entries.push_back(entry);
        g.text += gap();
    }
    if (random.OneIn(3)) return g; // every entry reads
    const size_t unreadAt = g.text.size();
    g.text += BadEntry(random);
    // What follows a bad entry is kept with it, good or not.
    // (No entry end right after it: that would finish a truncated entry.)
    for (size_t i = random.Below(3); i > 0; --i) {
        ScenarioListEntry ignored;
        g.text += std::wstring(random.Below(2), kSep) + (random.OneIn(2) ? GoodEntry(random, ignored) : BadEntry(random));
    }
    g.unread = g.text.substr(unreadAt);
    return g;
}

void ExpectSame(const std::vector<ScenarioListEntry>& expected, const std::vector<ScenarioListEntry>& read,
                const std::string& where)
{
    ASSERT_EQ(expected.size(), read.size()) << where;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_TRUE(Str(expected[i].file) == Str(read[i].file)) << where << " entry " << i << ": " << Narrow(Str(read[i].file));
        EXPECT_TRUE(Str(expected[i].name) == Str(read[i].name)) << where << " entry " << i << ": " << Narrow(Str(read[i].name));
        EXPECT_EQ(expected[i].enabled, read[i].enabled) << where << " entry " << i;
        EXPECT_EQ(expected[i].activation, read[i].activation) << where << " entry " << i;
    }
}

// Writes the list back and reads it again: every entry stored, the unread part at the end unchanged, and the
// second reading the same as the first; a second writing gives the same text.
void ExpectRoundTrip(const ScenarioList& list, const std::string& where)
{
    CComBSTR written;
    std::vector<size_t> refused;
    EXPECT_EQ(S_OK, BuildScenarioList(list, written, &refused, false)) << where;
    EXPECT_TRUE(refused.empty()) << where << ": an entry that was read could not be written back, #"
                                 << (refused.empty() ? 0 : refused[0]);
    const std::wstring text = Str(written);
    ASSERT_GE(text.size(), list.unread.size()) << where;
    EXPECT_TRUE(list.unread == text.substr(text.size() - list.unread.size())) << where << ": unread part not kept";

    // Without entries the text written is the unread part alone, and what form it is read in next depends
    // on separators that were skipped as empty; it is kept whole, which is what matters.
    if (list.entries.empty()) {
        EXPECT_TRUE(text == list.unread) << where;
        return;
    }
    ScenarioList again;
    ParseScenarioList(written, again, false);
    ExpectSame(list.entries, again.entries, where + " (read back)");
    EXPECT_TRUE(list.unread == again.unread) << where << " (read back): " << Narrow(again.unread);

    CComBSTR rewritten;
    EXPECT_EQ(S_OK, BuildScenarioList(again, rewritten, nullptr, false)) << where;
    EXPECT_TRUE(text == Str(rewritten)) << where << ": a second round changed the text: " << Narrow(Str(rewritten));
}

TEST(HostileListStrings, GeneratedListsKeepEveryEntryAndWhatCannotBeRead)
{
    Random random(20261215);
    for (int i = 0; i < 400; ++i) {
        const Generated g = Generate(random);
        const std::string where = "generated #" + std::to_string(i) + ": " + Narrow(g.text);
        ScenarioList list;
        ParseScenarioList(g.text.c_str(), list, false);
        ExpectSame(g.entries, list.entries, where);
        EXPECT_TRUE(g.unread == list.unread) << where << ": unread " << Narrow(list.unread);
        ExpectRoundTrip(list, where);
        if (HasFailure()) return; // the first case that fails tells enough
    }
}

TEST(HostileListStrings, RandomTextsReadBackAsTheyWereWritten)
{
    // Weighted towards what the reader looks at: both separators, entry ends, hex digits, other letters.
    const std::wstring alphabet = L"||||;;;;****0011ffFFaz9 \\:.\u00e9";
    Random random(7);
    for (int i = 0; i < 3000; ++i) {
        std::wstring text;
        const size_t length = random.OneIn(50) ? 5000 + random.Below(5000) : random.Below(60);
        for (size_t k = 0; k < length; ++k) text += alphabet[random.Below(alphabet.size())];
        const std::string where = "random #" + std::to_string(i) + ": " + Narrow(text);
        ScenarioList list;
        ParseScenarioList(text.c_str(), list, false);
        // The unread part is the text's own tail.
        ASSERT_LE(list.unread.size(), text.size()) << where;
        EXPECT_TRUE(list.unread == text.substr(text.size() - list.unread.size())) << where;
        ExpectRoundTrip(list, where);
        if (HasFailure()) return;
    }
}

TEST(HostileListStrings, EmptyEntriesBeforeAnEntryAreNotPartOfIt)
{
    const std::wstring s(1, kSep);
    const struct {
        std::wstring text;
        size_t entries;
        std::wstring unread;
    } cases[] = {
        {L"a" + s + L"b" + s + L"1" + s + L"1**c" + s + L"d" + s + L"0" + s + L"ff*", 2, L""},
        {L"***a" + s + L"b" + s + L"1" + s + L"1*", 1, L""},
        {L"*" + s + L"*a" + s + L"b" + s + L"1" + s + L"1*" + s + L"*", 1, L""},
        {L"a" + s + L"b" + s + L"1" + s + L"1*" + s + L"*x*y" + s + L"z" + s + L"1" + s + L"1*", 1,
         L"x*y" + s + L"z" + s + L"1" + s + L"1*"},
    };
    for (const auto& c : cases) {
        ScenarioList list;
        ParseScenarioList(c.text.c_str(), list, false);
        EXPECT_EQ(c.entries, list.entries.size()) << Narrow(c.text);
        EXPECT_EQ(c.unread, list.unread) << Narrow(c.text);
        for (const ScenarioListEntry& entry : list.entries)
            EXPECT_EQ(std::wstring::npos, Str(entry.file).find(L'*')) << Narrow(c.text);
        ExpectRoundTrip(list, Narrow(c.text));
    }
}

// Files at and beyond the platform's path limits, plain and with repository markers, read and written through
// the host's path services as the settings page and the manager do: the path comes back whole.
TEST(HostileListStrings, PathsAtAndBeyondTheLengthLimitsKeepTheirFiles)
{
    StandinSession session;
    CComPtr<IObjectRack> rack;
    ASSERT_EQ(S_OK, session->CreateRack(&rack));
    std::vector<std::wstring> prefixes = {L"C:\\t\\"};
#if MENDPANE_EDITION != 8
    prefixes.push_back(L"[PX];;");
    prefixes.push_back(L"[LH-TEST];;");
#endif
    for (const std::wstring& prefix : prefixes) {
        // The host's shown form of a repository path names no marker kind: it is written back as "[PX]".
        const bool throughHost = prefix != L"[LH-TEST];;";
        for (size_t length : {259u, 260u, 261u, 32767u, 70000u}) {
            std::wstring file = prefix;
            while (file.size() < length - 4) file += (file.size() % 40 == 39) ? L'\\' : L'p';
            file += L".wkz";
            std::wstring name(length, L'n');
            const std::string where = Narrow(prefix) + " " + std::to_string(length);
            for (bool host : {false, true}) {
                if (host && !throughHost) continue;
                ScenarioList list;
                ScenarioListEntry entry;
                entry.file = file.c_str();
                entry.name = name.c_str();
                list.entries.push_back(entry);
                list.unread = L"tail" + std::wstring(1, kSep) + std::wstring(length, L'u');
                CComBSTR text;
                std::vector<size_t> refused;
                EXPECT_EQ(S_OK, BuildScenarioList(list, text, &refused, host)) << where;
                ScenarioList back;
                ParseScenarioList(text, back, host);
                ASSERT_EQ(1u, back.entries.size()) << where << (host ? " through the host" : "");
                // Through the host a marked file reads in its shown form and is written marked again.
                const std::wstring tail = file.substr(prefix.size());
                const std::wstring read = Str(back.entries[0].file);
                EXPECT_TRUE(host ? read.size() >= tail.size() && read.compare(read.size() - tail.size(), tail.size(), tail) == 0
                                 : read == file)
                    << where << (host ? " through the host: " : ": ") << Narrow(read);
                EXPECT_TRUE(name == Str(back.entries[0].name)) << where;
                EXPECT_TRUE(list.unread == back.unread) << where;
                CComBSTR again;
                EXPECT_EQ(S_OK, BuildScenarioList(back, again, &refused, host)) << where;
                EXPECT_TRUE(Str(text) == Str(again)) << where << ": written again differently: " << Narrow(Str(again));
            }
        }
    }
}

} // namespace
