// The function-library text rules as tables: prototypes by trigger, the new function's text, the header
// rewrite, parameter counts, declared names, the identifier check, and the stored and shown forms.
#include <gtest/gtest.h>

#include <string>

#include "ops_support.h"
#include "wizard/FunctionLibraryText.h"

namespace {

using opstest::Narrow;

TEST(FunctionText, PrototypeByTriggerType)
{
    // Types 0 and 1 share the one-Object prototype of kind 1, type 2 has four parameters and kind
    // 0, and type 3 has two and kind 2. Types 4 and -1 are unknown, and their prototype is not
    // examined.
    struct Case {
        long type;
        bool known;
        const wchar_t* text;
        long kind;
        long parameters;
    } cases[] = {
        {0, true, L"Function RecoveryFunction1(Object)", 1, 1},
        {1, true, L"Function RecoveryFunction1(Object)", 1, 1},
        {2, true, L"Function RecoveryFunction1(Object, Method, Arguments, retVal)", 0, 4},
        {3, true, L"Function RecoveryFunction1(ProcessName, ProcessID)", 2, 2},
        {4, false, nullptr, 0, 0},
        {-1, false, nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        funclib::Prototype prototype;
        // ASSERT here stops the whole test at the first type whose known answer is wrong.
        ASSERT_EQ(c.known, funclib::PrototypeForTrigger(c.type, prototype));
        if (!c.known) continue;
        EXPECT_EQ(std::wstring(c.text), prototype.text);
        EXPECT_EQ(c.kind, prototype.kind);
        EXPECT_EQ(c.parameters, prototype.parameters);
        // Every prototype is a declaration its own trigger would list.
        EXPECT_EQ(c.parameters, funclib::CountParameters(prototype.text));
    }
    // A new function is its declaration, an empty body line and End Function, each followed by CR
    // LF.
    EXPECT_EQ(std::wstring(L"Function RecoveryFunction1(Object)\r\n\r\nEnd Function\r\n"),
              funclib::NewFunctionText(L"Function RecoveryFunction1(Object)").str());
}

TEST(FunctionText, HeaderRewriteAfterARename)
{
    // A header is rewritten only when the first line starts with Function, one or more spaces, a
    // name and an opening parenthesis. The result is always spelled as "Function Name(", so the
    // case and spacing of the old keyword are replaced. When nothing is rewritten, the result
    // equals the input.
    struct Case {
        const wchar_t* text;
        const wchar_t* name;
        bool rewritten;
        const wchar_t* result;
    } cases[] = {
        {L"Function RecoveryFunction1(Object)\r\n\r\nEnd Function\r\n", L"Cleanup", true,
         L"Function Cleanup(Object)\r\n\r\nEnd Function\r\n"},
        {L"function  Old (a, b)\r\nx = 1\r\nEnd Function", L"New", true, L"Function New(a, b)\r\nx = 1\r\nEnd Function"},
        // An emptied name leaves "Function (": the next name goes straight before the parenthesis.
        {L"Function (Object)\r\nEnd Function", L"Again", true, L"Function Again(Object)\r\nEnd Function"},
        {L"Function Old(Object)", L"", true, L"Function (Object)"},
        {L"Sub Old(Object)", L"New", false, L"Sub Old(Object)"},
        {L"' comment\r\nFunction Old(Object)", L"New", false, L"' comment\r\nFunction Old(Object)"},
        {L"Function\tOld(Object)", L"New", false, L"Function\tOld(Object)"},
        {L"Function Old", L"New", false, L"Function Old"},
        // A parenthesis of the body is not the header's.
        {L"Function Old\r\nx = Max(1, 2)\r\nEnd Function", L"New", false, L"Function Old\r\nx = Max(1, 2)\r\nEnd Function"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        CString result;
        EXPECT_EQ(c.rewritten, funclib::RewriteFunctionHeader(c.text, c.name, result));
        EXPECT_EQ(std::wstring(c.result), result.str());
    }
}

TEST(FunctionText, ParameterCounts)
{
    // Null, empty and "(((" give -1, while a declaration with no list gives 0. Empty entries
    // between commas are not counted, so "a,,b" gives 2 and "(,)" gives 0, and an unclosed list
    // still counts its entries.
    struct Case {
        const wchar_t* declaration;
        long count;
    } cases[] = {
        {nullptr, -1},
        {L"", -1},
        {L"(((", -1},
        {L"Function NoList", 0},
        {L"Function Empty()", 0},
        {L"Function Blank( )", 0},
        {L"Function Commas(,)", 0},
        {L"Function One(Object)", 1},
        {L"Function Two(a, b)", 2},
        {L"Function Gap(a,,b)", 2},
        {L"Function Four(Object, Method, Arguments, retVal)", 4},
        // The list ends at its parenthesis: the commas of a comment behind it are not parameters.
        {L"Function Commented(a) ' x, y", 1},
        {L"Function Open(a, b", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.declaration ? Narrow(c.declaration) : "null");
        EXPECT_EQ(c.count, funclib::CountParameters(c.declaration));
    }
    EXPECT_TRUE(funclib::ParameterCountMatches(0x10001, 1));
    EXPECT_FALSE(funclib::ParameterCountMatches(2, 1));
    // -1, the unreadable-declaration count above, does not match even zero parameters.
    EXPECT_FALSE(funclib::ParameterCountMatches(-1, 0));
}

TEST(FunctionText, DeclaredNames)
{
    // The declared name runs from after Function and its whitespace to the next space or tab, so
    // line breaks stay inside it: "Cleanup(Object)\r\n\r\nEnd". FunctionNameOf also cuts at the
    // parenthesis or the line break. Public and Private are skipped, the keyword's case does not
    // matter, and FunctionX is not the keyword.
    struct Case {
        const wchar_t* declaration;
        bool found;
        const wchar_t* declared;
        const wchar_t* function;
    } cases[] = {
        {L"Function Close(Object)", true, L"Close(Object)", L"Close"},
        {L"Public  Function\tReport (a, b)", true, L"Report", L"Report"},
        {L"Private FUNCTION Quit", true, L"Quit", L"Quit"},
        {L"Function Cleanup(Object)\r\n\r\nEnd Function", true, L"Cleanup(Object)\r\n\r\nEnd", L"Cleanup"},
        {L"Function Bare\r\nEnd Function", true, L"Bare\r\nEnd", L"Bare"},
        {L"Sub Helper(Object)", false, L"", L""},
        {L"Function", false, L"", L""},
        {L"FunctionX Y(a)", false, L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.declaration));
        CString name;
        EXPECT_EQ(c.found, funclib::GetDeclaredFunctionName(c.declaration, name));
        EXPECT_EQ(std::wstring(c.declared), name.str());
        EXPECT_EQ(std::wstring(c.function), funclib::FunctionNameOf(c.declaration).str());
    }
}

// Every Function and Sub a text declares, in order, whatever its modifiers, parameters and letter case; a
// comment, a longer word and an End line declare nothing.
TEST(FunctionText, DeclaredProcedures)
{
    const std::wstring text = L"' Function Commented(Object)\r\n"
                              L"Function CloseDialog(Object)\r\nEnd Function\r\n"
                              L"  sub  helper\nEnd Sub\n"
                              L"Private Default Function\tMain(a, b)\r\n"
                              L"Dim Functional\r\n"
                              L"Public Sub Quit";
    // Traced: the comment line is skipped, the End lines and Dim Functional add nothing, the
    // indented lower-case sub counts, and the last line counts without a line break of its own.
    EXPECT_EQ((std::vector<std::wstring>{L"CloseDialog", L"helper", L"Main", L"Quit"}), funclib::DeclaredProcedures(text));
    EXPECT_TRUE(funclib::DeclaresProcedure(text, L"HELPER"));
    EXPECT_FALSE(funclib::DeclaresProcedure(text, L"Commented"));
    EXPECT_FALSE(funclib::DeclaresProcedure(text, L"Functional"));
    // An empty name matches no declaration.
    EXPECT_FALSE(funclib::DeclaresProcedure(text, L""));
    EXPECT_TRUE(funclib::DeclaredProcedures(L"").empty());
}

TEST(FunctionText, ScriptIdentifiers)
{
    // A valid name starts with a letter, goes on with letters, digits or underscores, and is at
    // most 255 characters long. Keywords such as End, function and Nothing are rejected whatever
    // their case.
    struct Case {
        std::wstring name;
        bool valid;
    } cases[] = {
        {L"Cleanup", true},       {L"Clean_up2", true},  {L"x", true},         {std::wstring(255, L'a'), true},
        {std::wstring(256, L'a'), false},                 {L"", false},        {L"2Clean", false},
        {L"_Clean", false},       {L"Clean up", false},  {L"Clean-up", false}, {L"Clean(", false},
        {L"End", false},          {L"function", false},  {L"Nothing", false},
    };
    for (const Case& c : cases) {
        // Only the first 20 characters go into the trace, which keeps the 255- and 256-character
        // names short.
        SCOPED_TRACE(Narrow(c.name.substr(0, 20)));
        EXPECT_EQ(c.valid, funclib::IsScriptIdentifier(c.name.c_str()));
    }
}

TEST(FunctionText, StoredAndShownForms)
{
    // The stored form is the trimmed text with its CR LF turned to LF, preceded by " \n" and
    // followed by " \n ": for example "\r\n\t x \t\r\n" gives " \nx \n ". The shown form drops
    // that wrapping and restores CR LF but keeps the inserted blank-line space. A round trip
    // therefore does not give back the first shown text.
    struct Case {
        const wchar_t* shown;
        const wchar_t* stored;
        const wchar_t* shownAgain;
    } cases[] = {
        // The new function of an object-state trigger as offered.
        {L"Function RecoveryFunction1(Object)\r\n\r\nEnd Function\r\n", L" \nFunction RecoveryFunction1(Object)\n \nEnd Function \n ",
         L"Function RecoveryFunction1(Object)\r\n \r\nEnd Function"},
        // Three line feeds in a row: LF, blank, LF, LF.
        {L"a\r\n\r\n\r\nb", L" \na\n \n\nb \n ", L"a\r\n \r\n\r\nb"},
        {L"\r\n\t x \t\r\n", L" \nx \n ", L"x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.shown));
        const CString stored = funclib::StoredFunctionText(c.shown);
        EXPECT_EQ(std::wstring(c.stored), stored.str());
        EXPECT_EQ(std::wstring(c.shownAgain), funclib::ShownStoredText(stored).str());
    }
    // A library's own text keeps its margins; only its line breaks change.
    EXPECT_EQ(std::wstring(L"Function F(a)\r\n  F = 1\r\nEnd Function\r\n"),
              funclib::ShownLibraryText(L"Function F(a)\n  F = 1\nEnd Function\n").str());
}

} // namespace
