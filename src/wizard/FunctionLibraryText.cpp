/*
 * Text rules for recovery functions, kept as free functions with no shared state. They cover the
 * prototype per trigger type, new function text, header renames, parameter counts, declared names,
 * identifier checks, and the conversion between the editor's CR LF text and the LF form a new
 * function is kept in. Case-insensitive matches all go through ordinal comparison, so the user's
 * locale plays no part.
 */
#include "wizard/FunctionLibraryText.h"

#include <windows.h>

#include <cwctype>
#include <string>
#include <vector>

namespace funclib {
namespace {

bool EqualNoCase(const std::wstring& a, const wchar_t* b)
{
    // Both strings are compared in full after case folding, with no locale rules.
    return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b, -1, TRUE) == CSTR_EQUAL;
}

bool IsWhite(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

std::wstring TrimWhite(const std::wstring& text)
{
    size_t first = 0, last = text.size();
    while (first < last && IsWhite(text[first])) ++first;
    while (last > first && IsWhite(text[last - 1])) --last;
    return text.substr(first, last - first);
}

// Words of a text split at any of the separators; empty pieces are skipped.
std::vector<std::wstring> SplitWords(const std::wstring& text, const wchar_t* separators)
{
    std::vector<std::wstring> words;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of(separators, start);
        if (end == std::wstring::npos) end = text.size();
        // Runs of separators yield no empty words, so "a,,b" gives "a" and "b", and a trailing
        // separator adds nothing.
        if (end > start) words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

std::wstring ReplaceAll(std::wstring text, const std::wstring& from, const std::wstring& to)
{
    size_t at = 0;
    while ((at = text.find(from, at)) != std::wstring::npos) {
        text.replace(at, from.size(), to);
        // The search resumes after the inserted text, so a replacement that contains from is not
        // replaced again.
        at += to.size();
    }
    return text;
}

// Keywords that cannot name a function.
const wchar_t* const kKeywords[] = {
    L"And",   L"ByRef",  L"ByVal",    L"Call",    L"Case",    L"Class",  L"Const",   L"Dim",      L"Do",
    L"Each",  L"Else",   L"ElseIf",   L"Empty",   L"End",     L"Eqv",    L"Erase",   L"Error",    L"Exit",
    L"Explicit", L"False", L"For",    L"Function", L"Get",    L"Goto",   L"If",      L"Imp",      L"In",
    L"Is",    L"Let",    L"Loop",     L"Me",      L"Mod",     L"New",    L"Next",    L"Not",      L"Nothing",
    L"Null",  L"On",     L"Option",   L"Or",      L"Preserve", L"Private", L"Property", L"Public", L"ReDim",
    L"Rem",   L"Resume", L"Select",   L"Set",     L"Step",    L"Stop",   L"Sub",     L"Then",     L"To",
    L"True",  L"Until",  L"Wend",     L"While",   L"With",    L"Xor",
};

} // namespace

bool PrototypeForTrigger(long triggerType, Prototype& prototype)
{
    switch (triggerType) {
    case 0:
    // Types 0 and 1 share one prototype; each case fills in the text, kind and parameter count
    // together.
    case 1: prototype = {L"Function RecoveryFunction1(Object)", 1, 1}; return true;
    case 2: prototype = {L"Function RecoveryFunction1(Object, Method, Arguments, retVal)", 0, 4}; return true;
    case 3: prototype = {L"Function RecoveryFunction1(ProcessName, ProcessID)", 2, 2}; return true;
    default: return false;
    }
}

CString NewFunctionText(const wchar_t* prototype)
{
    CString text(prototype ? prototype : L"");
    text += L"\r\n\r\nEnd Function\r\n";
    return text;
}

bool RewriteFunctionHeader(const wchar_t* text, const wchar_t* newName, CString& rewritten)
{
    const std::wstring source = text ? text : L"";
    // rewritten starts as the unchanged text, so every false return leaves a copy of the input in
    // it.
    rewritten = source.c_str();
    const size_t blank = source.find(L' ');
    if (blank == std::wstring::npos || !EqualNoCase(source.substr(0, blank), L"function")) return false;
    const std::wstring after = source.substr(blank + 1);
    size_t paren = 0;
    // A text like "Function (x)" has no old name: paren stays 0, and everything after that "(" is
    // kept.
    if (after.empty() || after[0] != L'(') {
        paren = after.find(L'(');
        // The old name belongs to the first line: a "(" further down is the body's, not the header's.
        if (paren == std::wstring::npos || after.find_first_of(L"\r\n") < paren) return false;
    }
    std::wstring result = L"Function ";
    result += newName ? newName : L"";
    result += L"(";
    result += after.substr(paren + 1);
    // "function Old(a)\r\nx = (1)" renamed to New gives "Function New(a)\r\nx = (1)"; the keyword
    // is always written as Function.
    rewritten = result.c_str();
    return true;
}

long CountParameters(const wchar_t* declaration)
{
    if (!declaration || !*declaration) return -1;
    const std::wstring text = declaration;
    // A text made only of "(" characters counts as -1, like an empty one.
    if (text.find_first_not_of(L'(') == std::wstring::npos) return -1;
    const size_t open = text.find(L'(');
    if (open == std::wstring::npos) return 0;
    std::wstring list = text.substr(open + 1);
    // The list ends at its closing parenthesis: what follows (a comment) holds no parameter.
    const size_t close = list.find(L')');
    if (close != std::wstring::npos) list.resize(close);
    long count = 0;
    // "Function F(a, , b) ' c" keeps "a, , b", and its pieces "a", " " and " b" count 2.
    for (const std::wstring& piece : SplitWords(list, L","))
        if (!TrimWhite(piece).empty()) ++count;
    return count;
}

bool ParameterCountMatches(long count, long expected)
{
    // Only the low 16 bits are compared, so -1 and 65535 both become 0xFFFF and match.
    return (static_cast<unsigned long>(count) & 0xFFFFu) == (static_cast<unsigned long>(expected) & 0xFFFFu);
}

bool GetDeclaredFunctionName(const wchar_t* declaration, CString& name)
{
    name.Empty();
    if (!declaration) return false;
    // Only blanks and tabs split, so "Public Function Foo(a)" yields "Foo(a)" and leaves the
    // parameter list for FunctionNameOf to cut.
    const std::vector<std::wstring> words = SplitWords(declaration, L" \t");
    for (size_t i = 0; i < words.size(); ++i) {
        if (!EqualNoCase(words[i], L"function")) continue;
        if (i + 1 >= words.size()) return false;
        name = words[i + 1].c_str();
        return true;
    }
    return false;
}

CString FunctionNameOf(const wchar_t* declaration)
{
    CString name;
    if (!GetDeclaredFunctionName(declaration, name)) return CString();
    // The name ends at its parameter list, or at the line's end when there is none.
    const size_t end = name.str().find_first_of(L"(\r\n");
    // "Foo(a)" is cut at its "(" to "Foo"; a name without "(" or a line break is returned whole.
    return end == std::wstring::npos ? name : name.Left(static_cast<int>(end));
}

std::vector<std::wstring> DeclaredProcedures(const std::wstring& text)
{
    const auto isNameChar = [](wchar_t c) { return std::iswalnum(c) || c == L'_'; };
    const auto same = [&](size_t begin, size_t length, const wchar_t* word) {
        return ::CompareStringOrdinal(text.data() + begin, static_cast<int>(length), word, -1, TRUE) == CSTR_EQUAL;
    };
    std::vector<std::wstring> names;
    size_t lineStart = 0;
    // A CR LF pair leaves an empty line between its two characters, and that line declares
    // nothing; the break below ends the loop after the last line.
    while (lineStart <= text.size()) {
        size_t lineEnd = text.find_first_of(L"\r\n", lineStart);
        if (lineEnd == std::wstring::npos) lineEnd = text.size();
        size_t at = lineStart;
        // The next word of the line; false at its end or at a character that starts no word (a comment).
        auto nextWord = [&](size_t& begin, size_t& length) {
            while (at < lineEnd && (text[at] == L' ' || text[at] == L'\t')) ++at;
            begin = at;
            while (at < lineEnd && isNameChar(text[at])) ++at;
            length = at - begin;
            return length > 0;
        };
        size_t begin = 0, length = 0;
        bool word = nextWord(begin, length);
        // Any number of Public, Private or Default words are skipped. "Private Sub Go()" yields
        // "Go", while "Function(x)" and "'Function F" yield nothing.
        while (word && (same(begin, length, L"public") || same(begin, length, L"private") || same(begin, length, L"default")))
            word = nextWord(begin, length);
        const bool keyword = word && (same(begin, length, L"function") || same(begin, length, L"sub"));
        // The keyword must stand alone ("Functional" is no declaration) and be followed by the name.
        if (keyword && at < lineEnd && (text[at] == L' ' || text[at] == L'\t') && nextWord(begin, length))
            names.push_back(text.substr(begin, length));
        if (lineEnd >= text.size()) break;
        lineStart = lineEnd + 1;
    }
    return names;
}

bool DeclaresProcedure(const std::wstring& text, const wchar_t* name)
{
    if (!name || !*name) return false;
    for (const std::wstring& declared : DeclaredProcedures(text))
        if (EqualNoCase(declared, name)) return true;
    return false;
}

bool IsScriptIdentifier(const wchar_t* name)
{
    if (!name || !*name) return false;
    const std::wstring text = name;
    // Only ASCII letters count, so a name starting with "_", a digit or an accented letter is
    // refused.
    if (text.size() > 255) return false;
    auto letter = [](wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); };
    if (!letter(text[0])) return false;
    for (wchar_t c : text)
        if (!letter(c) && !(c >= L'0' && c <= L'9') && c != L'_') return false;
    for (const wchar_t* keyword : kKeywords)
        if (EqualNoCase(text, keyword)) return false;
    return true;
}

CString StoredFunctionText(const wchar_t* shown)
{
    std::wstring text = TrimWhite(shown ? shown : L"");
    std::wstring withoutCr;
    for (wchar_t c : text)
        if (c != L'\r') withoutCr += c;
    // "A\r\n\r\nB" becomes " \nA\n \nB \n ": CRs dropped, the text wrapped, and the blank line
    // given a space. ShownStoredText turns that back into "A\r\n \r\nB".
    text = L" \n" + withoutCr + L" \n ";
    return ReplaceAll(text, L"\n\n", L"\n \n").c_str();
}

CString ShownStoredText(const wchar_t* stored)
{
    return ReplaceAll(TrimWhite(stored ? stored : L""), L"\n", L"\r\n").c_str();
}

CString ShownLibraryText(const wchar_t* text) { return ReplaceAll(text ? text : L"", L"\n", L"\r\n").c_str(); }

} // namespace funclib
