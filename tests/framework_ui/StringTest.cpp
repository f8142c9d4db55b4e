// CString: Microsoft wide-printf meaning of %s whatever the C++ library does, growth past the first
// buffer, string resources, and the editing operations the dialogs use.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "TestIds.h"
#include "ui/CString.h"

namespace {

// Concatenates piece the given number of times, for example "ab" three times gives "ababab"; zero
// or a negative count gives an empty string.
std::wstring Repeat(const std::wstring& piece, int times)
{
    std::wstring out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

struct FormatCase {
    const char* name;
    std::function<CString()> format;
    std::wstring expected;
};

TEST(CStringTest, FormatKeepsMicrosoftMeaningAndGrows)
{
    // 700 repeats of 10 characters make 7000 characters, so the format buffer has to grow.
    const std::wstring longText = Repeat(L"abcdefghij", 700); // past any first buffer
    // In wide Format, %s takes a wide string and %S a narrow one. In "[%5.2s]", precision 2 keeps
    // "ab" and width 5 pads it on the left with three spaces.
    const FormatCase cases[] = {
        {"wide %s", [] { CString s; s.Format(L"%s-%d", L"ab", 7); return s; }, L"ab-7"},
        {"explicit %ls", [] { CString s; s.Format(L"%ls|%ls", L"x", L"yz"); return s; }, L"x|yz"},
        {"narrow %S", [] { CString s; s.Format(L"%S", "narrow"); return s; }, L"narrow"},
        {"precision and width", [] { CString s; s.Format(L"[%5.2s]", L"abcdef"); return s; }, L"[   ab]"},
        {"percent", [] { CString s; s.Format(L"100%%"); return s; }, L"100%"},
        {"hex and unsigned", [] { CString s; s.Format(L"%x %u", 0xffffffffu, 42u); return s; }, L"ffffffff 42"},
        {"long argument", [&] { CString s; s.Format(L"<%s>", longText.c_str()); return s; }, L"<" + longText + L">"},
        {"from a resource pattern", [] { CString s; s.Format(IDS_PATTERN, L"List", 3); return s; }, L"List has 3 rows"},
        {"appended", [] { CString s(L"a"); s.AppendFormat(L"%d%s", 1, L"b"); return s; }, L"a1b"},
    };
    // Each case builds its string fresh, and its name is printed if it fails.
    for (const auto& c : cases) EXPECT_EQ(c.format().str(), c.expected) << c.name;
}

TEST(CStringTest, LoadsStringResourcesOfAnyLength)
{
    CString greeting;
    EXPECT_TRUE(greeting.LoadString(IDS_GREETING));
    EXPECT_EQ(greeting.str(), L"Hello from the string table");

    CString longOne;
    EXPECT_TRUE(longOne.LoadString(IDS_LONG));
    // 52 repeats of ten digits plus "END" make 523 characters.
    EXPECT_EQ(longOne.str(), Repeat(L"0123456789", 52) + L"END");

    // A failed load empties the string rather than keeping "previous".
    CString missing(L"previous");
    EXPECT_FALSE(missing.LoadString(9999));
    EXPECT_TRUE(missing.IsEmpty());

    // A MAKEINTRESOURCE pointer passed to the constructor loads that string resource.
    CString fromId(MAKEINTRESOURCEW(IDS_GREETING));
    EXPECT_EQ(fromId.str(), greeting.str());
}

struct EditCase {
    const char* name;
    std::function<CString()> edit;
    std::wstring expected;
};

TEST(CStringTest, EditingOperations)
{
    // Left(-1) and Mid past the end give empty strings. Replacing "a" with "aa" does not rescan
    // inserted text, so "aa" becomes "aaaa". Delete(1, 2) removes "bc". ReleaseBuffer(3) sets the
    // length to 3.
    const EditCase cases[] = {
        {"left past end", [] { return CString(L"abc").Left(10); }, L"abc"},
        {"left negative", [] { return CString(L"abc").Left(-1); }, L""},
        {"mid", [] { return CString(L"abcdef").Mid(2, 3); }, L"cde"},
        {"mid past end", [] { return CString(L"abc").Mid(5); }, L""},
        {"right", [] { return CString(L"abcdef").Right(2); }, L"ef"},
        {"trim", [] { CString s(L" \t x y \r\n"); s.Trim(); return s; }, L"x y"},
        {"trim all blank", [] { CString s(L"   "); s.Trim(); return s; }, L""},
        {"trim chars", [] { CString s(L"**a*b**"); s.Trim(L"*"); return s; }, L"a*b"},
        {"replace", [] { CString s(L"a.b.c"); s.Replace(L".", L"::"); return s; }, L"a::b::c"},
        {"replace growing overlap", [] { CString s(L"aa"); s.Replace(L"a", L"aa"); return s; }, L"aaaa"},
        {"delete", [] { CString s(L"abcdef"); s.Delete(1, 2); return s; }, L"adef"},
        {"insert", [] { CString s(L"ad"); s.Insert(1, L"bc"); return s; }, L"abcd"},
        {"upper", [] { CString s(L"MiXed"); s.MakeUpper(); return s; }, L"MIXED"},
        {"buffer", [] { CString s; wcscpy(s.GetBuffer(10), L"filled"); s.ReleaseBuffer(); return s; }, L"filled"},
        {"buffer cut", [] { CString s(L"abcdef"); s.GetBuffer(0); s.ReleaseBuffer(3); return s; }, L"abc"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.edit().str(), c.expected) << c.name;
}

TEST(CStringTest, SearchingAndComparing)
{
    CString text(L"path\\to\\file.txt");
    // In "path\to\file.txt" the backslashes sit at indexes 4 and 7 and "file" starts at 8.
    // Searching from 5 skips the first backslash, and a start of 100 past the end gives -1.
    EXPECT_EQ(text.Find(L'\\'), 4);
    EXPECT_EQ(text.Find(L'\\', 5), 7);
    EXPECT_EQ(text.ReverseFind(L'\\'), 7);
    EXPECT_EQ(text.Find(L"file"), 8);
    EXPECT_EQ(text.Find(L"none"), -1);
    EXPECT_EQ(text.Find(L'x', 100), -1);
    EXPECT_EQ(CString(L"ABC").CompareNoCase(L"abc"), 0);
    // The comparison is case-sensitive: uppercase letters have lower code points, so "ABC" sorts
    // before "abc".
    EXPECT_LT(CString(L"ABC").Compare(L"abc"), 0);
    EXPECT_GT(CString(L"x").Compare(nullptr), 0);

    // The explicit length keeps the embedded null, so the BSTR holds all three characters.
    BSTR copy = CString(L"a\0b", 3).AllocSysString();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(::SysStringLen(copy), 3u);
    ::SysFreeString(copy);
}

} // namespace
