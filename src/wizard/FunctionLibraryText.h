#pragma once
// The text rules of recovery functions in a function library: the prototype a trigger calls with, the text
// of a new function, the header rewrite after a rename, the parameter count and declared name of a
// declaration, the identifier syntax of a name, and the form in which a new function's text is kept until
// Finish writes it (and shown again).
#include <string>
#include <vector>

#include "ui/CString.h"

namespace funclib {

// What a function called for a trigger looks like.
struct Prototype {
    const wchar_t* text = nullptr; // "Function RecoveryFunction1(...)"
    long kind = 0;                 // what the function-call action is told
    long parameters = 0;           // the parameter count of a library function offered for the trigger
};
// False for a trigger type outside 0 to 3.
bool PrototypeForTrigger(long triggerType, Prototype& prototype);

inline constexpr wchar_t kDefaultFunctionName[] = L"RecoveryFunction1";
// The prototype followed by an empty body and "End Function".
CString NewFunctionText(const wchar_t* prototype);

// Renames the function a text declares in its first line: "Function " + name + "(" + the rest after the old
// name's "(". A text that does not start with the word Function, or whose first line has no "(" after the
// name, is left as it is (false).
bool RewriteFunctionHeader(const wchar_t* text, const wchar_t* newName, CString& rewritten);

// The parameter count of a declaration: -1 for a missing or empty text or one made only of "(", 0 without
// a parameter, else the non-empty pieces between the "(" and its ")".
long CountParameters(const wchar_t* declaration);
// Whether a count fits the expected one (compared in 16 bits, as the action's prototype kinds are).
bool ParameterCountMatches(long count, long expected);
// The word after the first word "function" (any case), split at blanks and tabs; it may still carry "("
// and what follows. False when there is none.
bool GetDeclaredFunctionName(const wchar_t* declaration, CString& name);
// The name a declaration gives its function: the declared name up to its "(" or line break (empty when
// none).
CString FunctionNameOf(const wchar_t* declaration);

// The names of the Functions and Subs a script text declares, in their order, found line by line: a line
// whose first word (after Public, Private or Default) is Function or Sub, standing alone, and the name after
// it. Comment lines declare nothing.
std::vector<std::wstring> DeclaredProcedures(const std::wstring& text);
// Whether the text declares a Function or Sub of that name (letter case ignored, as the script does).
bool DeclaresProcedure(const std::wstring& text, const wchar_t* name);

// A name the script accepts for a function: a letter, then letters, digits and "_", at most 255 characters,
// and no keyword of the script.
bool IsScriptIdentifier(const wchar_t* name);

// The text of a new function as kept until Finish: trimmed, without CR, " \n" before and " \n " after,
// and every "\n\n" made "\n \n".
CString StoredFunctionText(const wchar_t* shown);
// A kept text shown again: trimmed, with CR LF line breaks.
CString ShownStoredText(const wchar_t* stored);
// A library function's text shown: LF made CR LF, nothing trimmed.
CString ShownLibraryText(const wchar_t* text);

} // namespace funclib
