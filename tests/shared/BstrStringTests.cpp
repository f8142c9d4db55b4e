/*
 * Checks CBstrString, a wrapper around a BSTR held in m_str, through table-driven gtest cases:
 * formatting with a length estimate from a pattern scan, loading and formatting string resources,
 * cutting, searching, state and case-insensitive ordering. Small helpers build strings straight
 * from std::optional text and read them back the same way, so a null BSTR and an empty one stay
 * distinct in every comparison. Each formatting case also checks that the stored length matches
 * wcslen and that the process heap still validates, so a write past the buffer shows up even when
 * the text looks right. One resource test destroys the library's module object and calls
 * InstallTestModule before leaving its block, so later tests still find a module.
 */
#include "shared/BstrString.h"

#include "TestModule.h"
#include "TestResourceIds.h"
#include "com/ComModule.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using Text = std::optional<std::wstring>;

// Builds a CBstrString from optional text: nullopt gives a default-constructed null string,
// anything else a BSTR from SysAllocStringLen, so empty text yields an allocated zero-length BSTR
// rather than null. Setting m_str directly keeps the input independent of how the class's own
// constructors treat empty text.
CBstrString Make(const Text& text)
{
    if (!text)
        return CBstrString();
    CBstrString s;
    s.m_str = ::SysAllocStringLen(text->data(), static_cast<UINT>(text->size()));
    return s;
}

// What a string holds: nothing for a null BSTR, else its stored characters.
Text Held(const CBstrString& s)
{
    if (!s.m_str)
        return std::nullopt;
    // Reads Length() characters instead of stopping at the first NUL, so the result reflects the
    // stored length.
    return std::wstring(s.m_str, s.Length());
}

// Quoted text or <null>, so a failing comparison shows whether a string was null or merely empty.
std::wstring Show(const Text& t)
{
    return t ? L"'" + *t + L"'" : L"<null>";
}

// Repeats TEST_ALPHABET until at least length characters exist, then cuts to exactly length; the
// long resource texts are compared against this.
std::wstring Alphabet(size_t length)
{
    std::wstring text;
    while (text.size() < length)
        text += TEST_ALPHABET;
    return text.substr(0, length);
}

// HeapValidate over the whole process heap returns FALSE on a damaged block, so calling it after
// each Format catches an overrun that the text comparison alone might miss.
bool HeapIsSound()
{
    return ::HeapValidate(::GetProcessHeap(), 0, nullptr) != FALSE;
}

// One row of the format table: a trace name, the call to run on a string that already holds text,
// and the exact text expected.
struct FormatCase {
    const char* name;
    std::function<void(CBstrString&)> format;
    std::wstring expected;
};

} // namespace

TEST(BstrStringFormat, FormatsWithWideSemanticsAndNeverOverruns)
{
    // Arguments of 5000 wide and 3000 narrow characters check that the whole argument reaches the
    // result.
    const std::wstring longText(5000, L'x');
    const std::string longNarrow(3000, 'n');
    // Some rows pair a conversion the length estimate does not recognise (%I64d, %E) with a later
    // %s, so the output must still be complete when the estimate gives up; width 40 with precision
    // 2 pads 38 blanks before the two kept characters.
    const std::vector<FormatCase> cases = {
        {"wide %s and %d", [](CBstrString& s) { s.Format(L"%s-%d", L"ab", 7); }, L"ab-7"},
        {"precision cuts the text", [](CBstrString& s) { s.Format(L"%2.4s", L"abcdef"); }, L"abcd"},
        {"percent pair", [](CBstrString& s) { s.Format(L"%%"); }, L"%"},
        {"narrow %S", [](CBstrString& s) { s.Format(L"[%S]", "narrow"); }, L"[narrow]"},
        {"narrow %hs and wide %ls", [](CBstrString& s) { s.Format(L"%hs/%ls", "n", L"w"); }, L"n/w"},
        {"null wide text", [](CBstrString& s) { s.Format(L"<%s>", static_cast<const wchar_t*>(nullptr)); }, L"<(null)>"},
        {"long wide argument", [&](CBstrString& s) { s.Format(L"a%sb", longText.c_str()); }, L"a" + longText + L"b"},
        {"long narrow argument", [&](CBstrString& s) { s.Format(L"%S", longNarrow.c_str()); },
         std::wstring(longNarrow.begin(), longNarrow.end())},
        {"width larger than precision", [](CBstrString& s) { s.Format(L"%40.2s|", L"abcdef"); },
         std::wstring(38, L' ') + L"ab|"},
        {"left-aligned width beyond precision", [](CBstrString& s) { s.Format(L"%-30.1s|", L"zz"); },
         L"z" + std::wstring(29, L' ') + L"|"},
        {"starred width", [](CBstrString& s) { s.Format(L"%*d", 6, 42); }, L"    42"},
        {"alternate hex", [](CBstrString& s) { s.Format(L"%#x", 255); }, L"0xff"},
        {"character", [](CBstrString& s) { s.Format(L"%c%C", L'w', 'n'); }, L"wn"},
        {"floating point", [](CBstrString& s) { s.Format(L"%.2f", 3.14159); }, L"3.14"},
        {"64-bit prefix the scan does not know", [](CBstrString& s) { s.Format(L"%I64d:%s", 1LL << 40, L"t"); },
         L"1099511627776:t"},
        {"upper-case exponent the scan does not know", [](CBstrString& s) { s.Format(L"%.1E|%s", 1.5e300, L"t"); },
         L"1.5E+300|t"},
        {"trailing percent", [](CBstrString& s) { s.Format(L"abc%"); }, L"abc"},
        {"empty pattern", [](CBstrString& s) { s.Format(L""); }, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from "previous" checks that Format replaces the old content rather than adding
        // to it.
        CBstrString s(L"previous");
        c.format(s);
        ASSERT_NE(s.m_str, nullptr);
        EXPECT_EQ(std::wstring(s.m_str, s.Length()), c.expected);
        EXPECT_EQ(s.Length(), wcslen(s.m_str)) << "length must match the text";
        EXPECT_TRUE(HeapIsSound());
    }
}

TEST(BstrStringFormat, FloatingValueLongerThanTheEstimate)
{
    // 200 integer digits (the nearest double lies just below 10^200): more than the scan allows for.
    CBstrString s;
    s.Format(L"%f", 1e200);
    ASSERT_NE(s.m_str, nullptr);
    // %f prints six decimals by default, so 200 integer digits plus the point and six zeros give
    // 207 characters.
    EXPECT_EQ(s.Length(), 200u + 7u);
    EXPECT_EQ(s.Length(), wcslen(s.m_str));
    EXPECT_EQ(std::wstring(s.m_str + 200), L".000000");
    EXPECT_TRUE(HeapIsSound());
}

TEST(BstrStringFormat, EstimateCountsAsTheScanReadsThePattern)
{
    struct EstimateCase {
        const char* name;
        std::function<size_t()> estimate;
        size_t expected;
        bool known;
    };
    // Variadic so that va_start can build a real va_list from the test's arguments, the form
    // EstimateFormatLength takes; returns the estimate together with the known flag.
    auto scan = [](const wchar_t* pattern, ...) {
        va_list args;
        va_start(args, pattern);
        bool known = false;
        const size_t n = CBstrString::EstimateFormatLength(pattern, args, known);
        va_end(args);
        return std::make_pair(n, known);
    };
    // The expected values show the counting rules: %s counts the string's length, a precision caps
    // it (4 for %2.4s), %d counts 32, a null %s counts 6, %% and a literal character count 1 each,
    // a lone trailing % adds nothing, the # flag adds 2, and %f counts 128.
    const std::vector<EstimateCase> cases = {
        {"text and number", [&] { return scan(L"%s-%d", L"ab", 7).first; }, 2 + 1 + 32, true},
        {"width and precision", [&] { return scan(L"%2.4s", L"abcdef").first; }, 4, true},
        {"null wide text", [&] { return scan(L"%s", static_cast<const wchar_t*>(nullptr)).first; }, 6, true},
        {"percent pair", [&] { return scan(L"%%").first; }, 1, true},
        {"trailing percent", [&] { return scan(L"abc%").first; }, 3, true},
        {"alternate flag", [&] { return scan(L"%#x", 1).first; }, 2 + 32, true},
        {"floating point", [&] { return scan(L"%f", 1.0).first; }, 128, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.estimate(), c.expected);
    }
    EXPECT_FALSE(scan(L"%I64d %s", 5LL, L"x").second) << "an unknown conversion must stop the scan";
    // %E stops the scan as well, matching the format table rows that still expect full output.
    EXPECT_FALSE(scan(L"%E", 1.0).second);
}

TEST(BstrStringFormat, FormatsFromStringResources)
{
    CBstrString s(L"kept");
    // The expected texts show IDS_TEST_PATTERN turning a string and a number into "ab-7" style
    // output.
    EXPECT_TRUE(s.FormatResource(IDS_TEST_PATTERN, ::GetModuleHandleW(nullptr), L"ab", 7));
    EXPECT_EQ(Held(s), Text(L"ab-7"));
    EXPECT_TRUE(s.FormatResource(IDS_TEST_PATTERN, nullptr, L"cd", 8)) << "module 0 means the library's own";
    EXPECT_EQ(Held(s), Text(L"cd-8"));

    CBstrString unchanged(L"previous");
    // A missing resource makes FormatResource return false and keeps the previous text;
    // FormatModuleResource likewise leaves it on a missing id.
    EXPECT_FALSE(unchanged.FormatResource(IDS_TEST_MISSING, ::GetModuleHandleW(nullptr), L"x", 1));
    EXPECT_EQ(Held(unchanged), Text(L"previous"));
    unchanged.FormatModuleResource(IDS_TEST_MISSING, L"x", 1);
    EXPECT_EQ(Held(unchanged), Text(L"previous"));
    unchanged.FormatModuleResource(IDS_TEST_PATTERN, L"ef", 9);
    EXPECT_EQ(Held(unchanged), Text(L"ef-9"));
}

TEST(BstrStringResources, LoadsTextsOfEveryLength)
{
    const HINSTANCE exe = ::GetModuleHandleW(nullptr);
    // Each length must come back whole, matched against Alphabet of the same length; the string
    // starts as "old" so a stale result would show.
    for (auto [id, length] : {std::pair{IDS_TEST_TEXT_510, 510}, {IDS_TEST_TEXT_511, 511}, {IDS_TEST_TEXT_600, 600}}) {
        SCOPED_TRACE(length);
        CBstrString s(L"old");
        EXPECT_TRUE(s.LoadString(exe, id));
        EXPECT_EQ(Held(s), Text(Alphabet(length)));
    }
    CBstrString own;
    EXPECT_TRUE(own.LoadModuleString(IDS_TEST_SHORT));
    EXPECT_EQ(Held(own), Text(L"short text"));
    {
        // Without the library's module object nothing is loaded.
        { CComModule gone; }
        // The module object destroyed at the end of its inner block leaves no current module,
        // which must hold before the loads are tried.
        ASSERT_EQ(CComModule::Current(), nullptr);
        CBstrString kept(L"kept");
        EXPECT_FALSE(kept.LoadModuleString(IDS_TEST_SHORT));
        // Module 0 also goes through the library's module object, so this fails too and "kept"
        // stays.
        EXPECT_FALSE(kept.FormatResource(IDS_TEST_PATTERN, nullptr, L"x", 1));
        EXPECT_EQ(Held(kept), Text(L"kept"));
        // Puts a module back so the tests that follow can load resources again.
        InstallTestModule();
    }

    CBstrString missing(L"old");
    // Unlike FormatResource, LoadString on a missing id does not keep the old text: the string
    // ends up null.
    EXPECT_FALSE(missing.LoadString(exe, IDS_TEST_MISSING));
    EXPECT_EQ(missing.m_str, nullptr) << "a missing resource leaves a null string";
}

TEST(BstrStringCut, NullAndEmptyResultsAreKeptApart)
{
    struct CutCase {
        const char* name;
        Text input;
        std::function<CBstrString(const CBstrString&)> op;
        Text expected;
    };
    // Each operation works on a copy so the shared const input stays untouched.
    auto trimRight = [](const CBstrString& s) { CBstrString c(s); c.TrimRight(); return c; };
    auto trimLeft = [](const CBstrString& s) { CBstrString c(s); c.TrimLeft(); return c; };
    // The first rows show an asymmetry: TrimRight of blanks only yields null, while TrimLeft of
    // the same text yields an empty non-null string; Left(0) gives empty even on null input,
    // Mid(-2, 2) counts from index 0 and so gives "ab", and operator+ on null gives just the
    // appended text.
    const std::vector<CutCase> cases = {
        {"TrimRight of blanks only", L" \t  ", trimRight, std::nullopt},
        {"TrimLeft of blanks only", L" \t  ", trimLeft, L""},
        {"TrimRight keeps leading blanks", L"  ab \t", trimRight, L"  ab"},
        {"TrimLeft keeps trailing blanks", L"\t ab  ", trimLeft, L"ab  "},
        {"TrimRight of null", std::nullopt, trimRight, std::nullopt},
        {"TrimLeft of empty", L"", trimLeft, L""},
        {"TrimLeft without blanks", L"ab", trimLeft, L"ab"},
        {"Left 0", L"abc", [](const CBstrString& s) { return s.Left(0); }, L""},
        {"Left 0 of null", std::nullopt, [](const CBstrString& s) { return s.Left(0); }, L""},
        {"Left negative", L"abc", [](const CBstrString& s) { return s.Left(-4); }, L""},
        {"Left beyond length", L"abc", [](const CBstrString& s) { return s.Left(10); }, L"abc"},
        {"Left 2", L"abc", [](const CBstrString& s) { return s.Left(2); }, L"ab"},
        {"Mid beyond length", L"abcd", [](const CBstrString& s) { return s.Mid(4 + 5); }, L""},
        {"Mid with count past the end", L"abcd", [](const CBstrString& s) { return s.Mid(1, 10); }, L"bcd"},
        {"Mid negative start", L"abcd", [](const CBstrString& s) { return s.Mid(-2, 2); }, L"ab"},
        {"Mid negative count", L"abcd", [](const CBstrString& s) { return s.Mid(1, -1); }, L""},
        {"Mid rest", L"abcd", [](const CBstrString& s) { return s.Mid(2); }, L"cd"},
        {"Delete middle", L"abcdef", [](const CBstrString& s) { CBstrString c(s); c.Delete(1, 2); return c; }, L"adef"},
        {"Delete past end", L"abcdef", [](const CBstrString& s) { CBstrString c(s); c.Delete(4, 9); return c; }, L"abcd"},
        {"operator+ on null", std::nullopt, [](const CBstrString& s) { return s + L"xy"; }, L"xy"},
        {"operator+", L"ab", [](const CBstrString& s) { return s + L"cd"; }, L"abcd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CBstrString input = Make(c.input);
        const CBstrString result = c.op(input);
        // Comparing through Show keeps null and empty apart, since only a null BSTR shows as
        // <null>.
        EXPECT_EQ(Show(Held(result)), Show(c.expected));
    }
}

TEST(BstrStringFind, AnswersIndexOrMinusOne)
{
    struct FindCase {
        const char* name;
        Text input;
        std::function<int(const CBstrString&)> op;
        int expected;
    };
    // Find returns -1 on a null or empty string even for an empty substring, but in a nonempty
    // string an empty substring is found at the start index; searching for L'\0' from 1 finds the
    // terminator at index 3, the length.
    const std::vector<FindCase> cases = {
        {"character in null", std::nullopt, [](const CBstrString& s) { return s.Find(L'a', 0); }, -1},
        {"character in empty", L"", [](const CBstrString& s) { return s.Find(L'a', 0); }, -1},
        {"character found", L"abcabc", [](const CBstrString& s) { return s.Find(L'c', 0); }, 2},
        {"character after start", L"abcabc", [](const CBstrString& s) { return s.Find(L'c', 3); }, 5},
        {"character absent", L"abc", [](const CBstrString& s) { return s.Find(L'z', 0); }, -1},
        {"start at length", L"abc", [](const CBstrString& s) { return s.Find(L'a', 3); }, -1},
        {"NUL finds the terminator", L"abc", [](const CBstrString& s) { return s.Find(L'\0', 1); }, 3},
        {"empty substring at start", L"abcd", [](const CBstrString& s) { return s.Find(L"", 2); }, 2},
        {"substring found", L"abcdcd", [](const CBstrString& s) { return s.Find(L"cd"); }, 2},
        {"substring after start", L"abcdcd", [](const CBstrString& s) { return s.Find(L"cd", 3); }, 4},
        {"null substring", L"abcd", [](const CBstrString& s) { return s.Find(static_cast<const wchar_t*>(nullptr)); }, -1},
        {"substring in null", std::nullopt, [](const CBstrString& s) { return s.Find(L""); }, -1},
        {"substring in empty", L"", [](const CBstrString& s) { return s.Find(L""); }, -1},
        {"substring start past end", L"abcd", [](const CBstrString& s) { return s.Find(L"a", 4); }, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.op(Make(c.input)), c.expected);
    }
}

TEST(BstrStringState, EmptinessValidityAndAssignment)
{
    // IsEmpty is true for both a null and a zero-length string.
    EXPECT_TRUE(CBstrString().IsEmpty());
    EXPECT_TRUE(Make(L"").IsEmpty());
    EXPECT_FALSE(Make(L"a").IsEmpty());
    EXPECT_TRUE(Make(L"a").IsValid());

    CBstrString invalid;
    invalid.m_str = ::SysAllocStringLen(L"abcd", 4);
    invalid.m_str[4] = L'x'; // terminator overwritten: the stored length no longer agrees
    EXPECT_FALSE(invalid.IsValid());
    // Find refuses a string that IsValid rejects, returning -1 although 'a' sits at index 0.
    EXPECT_EQ(invalid.Find(L'a', 0), -1);
    // Puts the terminator back so the string is in its valid form again when it is freed.
    invalid.m_str[4] = L'\0';

    CBstrString self(L"keep");
    BSTR before = self.m_str;
    self.Assign(self.m_str);
    EXPECT_EQ(self.m_str, before) << "assigning the held pointer keeps it";

    CBstrString tail(L"abcdef");
    tail.Assign(tail.m_str + 2);
    EXPECT_EQ(Held(tail), Text(L"cdef")) << "a text inside the string itself must survive the assignment";
    tail.Assign(nullptr);
    EXPECT_EQ(tail.m_str, nullptr);

    CBstrString grown(L"ab");
    // Appending the string to itself doubles "ab" to "abab", so the source must be read before the
    // buffer changes.
    grown.Append(grown.m_str);
    EXPECT_EQ(Held(grown), Text(L"abab"));
    // The count-and-text constructor takes the first n characters; a count of 0 gives a null
    // string, not an empty one.
    EXPECT_EQ(CBstrString(0, L"abc").m_str, nullptr);
    EXPECT_EQ(Held(CBstrString(2, L"abc")), Text(L"ab"));
}

TEST(BstrStringOrder, LessNoCaseIsDescendingWithNullFirst)
{
    struct OrderCase {
        Text left;
        Text right;
        bool less;
    };
    // LessNoCase orders case-insensitively and descending: "abd" is less than "abc", "abc" less
    // than its prefix "ab", null less than empty, and "a" less than "[", which shows letters
    // compare in lower case since '[' falls between the upper- and lower-case letters.
    const std::vector<OrderCase> cases = {
        {L"ABC", L"abc", false}, {L"abc", L"ABC", false}, {L"abd", L"abc", true}, {L"abc", L"abd", false},
        {L"abc", L"ab", true},   {L"ab", L"abc", false},  {std::nullopt, L"", true}, {L"", std::nullopt, false},
        {std::nullopt, std::nullopt, false}, {L"[", L"a", false}, {L"a", L"[", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Show(c.left) + L" < " + Show(c.right));
        EXPECT_EQ(Make(c.left).LessNoCase(Make(c.right).m_str), c.less);
    }
    // The expected order shows the set sorting by the same rule: case variants collapse into one
    // key and iteration runs null first, then descending.
    std::set<CBstrString> keys;
    for (const wchar_t* k : {L"ab", L"ABC", L"abd", L"b"})
        keys.emplace(k);
    // emplace with no arguments inserts a null string, which must come first.
    keys.emplace();
    EXPECT_FALSE(keys.emplace(L"abc").second) << "keys differing only in letter case are one key";
    std::vector<Text> order;
    for (const auto& k : keys)
        order.push_back(Held(k));
    const std::vector<Text> expected = {std::nullopt, L"b", L"abd", L"ABC", L"ab"};
    EXPECT_EQ(order, expected);
}
