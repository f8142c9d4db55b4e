// The file side of this edition's function append, on real files: what a function's text becomes, which
// names a library declares already, the encoding a file keeps, and the files it refuses to touch.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "edition8/LibraryAppend.h"
#include "support/FileBytes.h"
#include "ops_support.h"

namespace {

using libappend::AppendResult;
using namespace filebytes;

// Each expected text shows how AppendedText builds its result. It puts one CR LF first, trims
// blank lines and spaces from both ends, and turns every line end into CR LF. For example,
// "Function A(Object)\nEnd Function" becomes "\r\nFunction A(Object)\r\nEnd Function". Spaces
// inside or at the end of an inner line stay. Null input and white-space-only input both give just
// "\r\n".
TEST(AppendedText, OneLineBreakThenTheTrimmedTextWithCrLfLineEnds)
{
    // The what field only labels the case in failure output.
    struct Case {
        const char* what;
        const wchar_t* text;
        const wchar_t* expected;
    } cases[] = {
        {"as typed in the edit", L"Function A(Object)\r\n\r\nEnd Function\r\n", L"\r\nFunction A(Object)\r\n\r\nEnd Function"},
        {"leading blank lines, trailing blanks", L"\r\n\r\n  Function A(Object)\r\nEnd Function   \r\n",
         L"\r\nFunction A(Object)\r\nEnd Function"},
        {"LF alone", L"Function A(Object)\nEnd Function", L"\r\nFunction A(Object)\r\nEnd Function"},
        {"CR CR LF not doubled", L"Function A(Object)\r\r\nEnd Function", L"\r\nFunction A(Object)\r\nEnd Function"},
        {"inner indentation kept", L"Function A(Object)\r\n\tObject.Close  \r\nEnd Function", L"\r\nFunction A(Object)\r\n\tObject.Close  \r\nEnd Function"},
        {"nothing but white space", L" \r\n\t ", L"\r\n"},
        {"null", nullptr, L"\r\n"},
    };
    for (const Case& c : cases) {
        // The trace names the failing case, because every case shares one EXPECT line.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(std::wstring(c.expected), libappend::AppendedText(c.text));
    }
}

TEST(DeclaredProcedures, FunctionsAndSubsOfAnyParametersInAnyLetterCase)
{
    // The library mixes several forms: a commented-out declaration, a lower-case "sub" with extra
    // spaces and an LF-only line end, Private and Public Default modifiers, and a tab after the
    // keyword. It also holds words that merely contain "Function".
    const std::wstring library =
        L"' Function Commented(Object) is no declaration\r\n"
        L"Function CloseDialog(Object)\r\n"
        L"End Function\r\n"
        L"  sub  helper\r\n"
        L"End Sub\n"
        L"Private Function Hidden()\r\n"
        L"Public Default Function Main(a, b, c)\r\n"
        L"Dim Functional\r\n"
        L"Function\tTabbed(Object)\r\n"
        L"x = Function_Result";
    // A name counts as declared only as a whole word after Function or Sub, in any letter case. So
    // "Close" and "CloseDialog2" are free although "CloseDialog" is declared.
    struct Case {
        const wchar_t* name;
        bool declared;
    } cases[] = {
        {L"CloseDialog", true}, {L"closedialog", true}, {L"HELPER", true},   {L"Hidden", true},     {L"Main", true},
        {L"Tabbed", true},      {L"Commented", false},  {L"Close", false},   {L"CloseDialog2", false}, {L"Functional", false},
        {L"Result", false},     {L"", false},
    };
    for (const Case& c : cases) {
        // The trace gives the name's length and the expected answer, so the empty name shows as "0
        // characters".
        SCOPED_TRACE(testing::Message() << "name of " << wcslen(c.name) << " characters: " << (c.declared ? "declared" : "free"));
        // An empty name must never match, however the library is written.
        EXPECT_EQ(c.declared, libappend::DeclaresProcedure(library, c.name));
    }
}

TEST(EncodingOfAFile, ByteOrderMarksOrTheAnsiCodePage)
{
    using libappend::FileEncoding;
    // The UTF-8 mark alone is enough, even with nothing after it.
    EXPECT_EQ(FileEncoding::Utf8Bom, libappend::DetectEncoding("\xEF\xBB\xBF" "Function"));
    EXPECT_EQ(FileEncoding::Utf8Bom, libappend::DetectEncoding("\xEF\xBB\xBF"));
    // The length is given explicitly because the bytes contain a zero, where a plain literal would
    // end.
    EXPECT_EQ(FileEncoding::Utf16LeBom, libappend::DetectEncoding(std::string("\xFF\xFE" "F\0", 4)));
    // The big-endian mark is recognised but reported as Unsupported, not as ANSI.
    EXPECT_EQ(FileEncoding::Unsupported, libappend::DetectEncoding(std::string("\xFE\xFF\0F", 4)));
    // Two of the three UTF-8 mark bytes are no mark, so the text falls back to ANSI, as empty
    // input does.
    EXPECT_EQ(FileEncoding::Ansi, libappend::DetectEncoding("\xEF\xBB"));
    EXPECT_EQ(FileEncoding::Ansi, libappend::DetectEncoding(""));
    EXPECT_EQ(FileEncoding::Ansi, libappend::DetectEncoding("Function A()"));
}

// Each file keeps its encoding; a text the file's encoding cannot hold leaves the file as it was.
TEST(AppendToFile, KeepsTheFilesEncodingOrRefusesTheText)
{
    opstest::TempFolder folder;
    // One path serves every case; WriteBytes replaces its whole content before each call.
    const std::wstring path = folder.File(L"lib.vbs");
    const std::wstring plain = L"Function Tidy(Object)\r\nEnd Function";
    // The comment line holds Cyrillic, Greek and a surrogate pair, which no single ANSI code page
    // can hold together.
    const std::wstring foreign = L"Function Tidy(Object)\r\n  ' \x041F\x0440\x0438\x0432\x0435\x0442 \x03A9 \xD83D\xDE00\r\nEnd Function";
    const std::string before = "Function A(Object)\r\nEnd Function\r\n";
    // content is the file before the call, result is the expected return, and after is the exact
    // bytes expected once the call returns.
    struct Case {
        const char* what;
        std::string content;
        std::wstring text;
        AppendResult result;
        std::string after;
    } cases[] = {
        {"ANSI file, ANSI text", before, plain, AppendResult::Written, before + "\r\n" + Utf8(plain)},
        {"ANSI file, a character of the code page", before, L"Function Tidy(Object) ' caf\xE9", AppendResult::Written,
         before + "\r\nFunction Tidy(Object) ' caf\xE9"},
        {"ANSI file, text outside the code page", before, foreign, AppendResult::EncodingRefused, before},
        {"UTF-8 file with its mark", "\xEF\xBB\xBF" + before, foreign, AppendResult::Written,
         "\xEF\xBB\xBF" + before + Utf8(L"\r\n" + foreign)},
        {"UTF-8 file holding nothing but its mark", "\xEF\xBB\xBF", foreign, AppendResult::Written, "\xEF\xBB\xBF" + Utf8(L"\r\n" + foreign)},
        {"UTF-16 file with its mark", "\xFF\xFE" + Utf16(L"Function A(Object)\r\nEnd Function\r\n"), foreign, AppendResult::Written,
         "\xFF\xFE" + Utf16(L"Function A(Object)\r\nEnd Function\r\n") + Utf16(L"\r\n" + foreign)},
        {"big-endian UTF-16 is not written", "\xFE\xFF" + std::string("\0F", 2), plain, AppendResult::EncodingRefused,
         "\xFE\xFF" + std::string("\0F", 2)},
        {"UTF-8 text that is no valid character", "\xEF\xBB\xBF" + before, L"Function Tidy(Object) ' \xD800", AppendResult::EncodingRefused,
         "\xEF\xBB\xBF" + before},
        {"a Sub of the name in UTF-16", "\xFF\xFE" + Utf16(L"Sub TIDY\r\nEnd Sub\r\n"), plain, AppendResult::AlreadyDeclared,
         "\xFF\xFE" + Utf16(L"Sub TIDY\r\nEnd Sub\r\n")},
        {"a Function of the name, other parameters", "Function tidy(a, b)\r\nEnd Function", plain, AppendResult::AlreadyDeclared,
         "Function tidy(a, b)\r\nEnd Function"},
        {"an empty file", "", plain, AppendResult::Written, "\r\n" + Utf8(plain)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The ASSERT stops the loop if the reset fails, so no later case reads bytes left over
        // from an earlier one.
        ASSERT_TRUE(WriteBytes(path, c.content));
        // The name is passed apart from the text. The AlreadyDeclared cases therefore match "Tidy"
        // against a Sub and against a Function with other parameters, in other letter cases.
        EXPECT_EQ(c.result, libappend::AppendFunction(path.c_str(), L"Tidy", c.text.c_str()));
        EXPECT_EQ(c.after, ReadBytes(path));
    }
}

// A library that is gone is not made again; one that cannot be written is left as it was.
TEST(AppendToFile, NeverCreatesAFileNorTouchesOneItCannotWrite)
{
    opstest::TempFolder folder;
    const std::wstring missing = folder.File(L"gone.vbs");
    // A path that does not exist gives Missing, and the attribute check confirms the file was not
    // created.
    EXPECT_EQ(AppendResult::Missing, libappend::AppendFunction(missing.c_str(), L"Tidy", L"Function Tidy()\r\nEnd Function"));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW(missing.c_str()));
    const std::wstring inMissingFolder = folder.File(L"no folder\\gone.vbs");
    // A missing folder also gives Missing, not NotWritable.
    EXPECT_EQ(AppendResult::Missing, libappend::AppendFunction(inMissingFolder.c_str(), L"Tidy", L"Function Tidy()"));

    const std::wstring held = folder.File(L"held.vbs");
    ASSERT_TRUE(WriteBytes(held, "Function A()\r\nEnd Function"));
    {
        // Another program has it open and lets nobody write.
        HANDLE other = ::CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        // FILE_SHARE_READ without FILE_SHARE_WRITE makes any later open for writing fail while
        // this handle lives.
        ASSERT_NE(INVALID_HANDLE_VALUE, other);
        EXPECT_EQ(AppendResult::NotWritable, libappend::AppendFunction(held.c_str(), L"Tidy", L"Function Tidy()"));
        ::CloseHandle(other);
    }
    // The refused call left every byte as it was.
    EXPECT_EQ("Function A()\r\nEnd Function", ReadBytes(held));
    EXPECT_EQ(AppendResult::Written, libappend::AppendFunction(held.c_str(), L"Tidy", L"Function Tidy()"));
    // The file had no final line break, so the appended text begins right after "End Function"
    // with the added CR LF.
    EXPECT_EQ("Function A()\r\nEnd Function\r\nFunction Tidy()", ReadBytes(held));
}

} // namespace
