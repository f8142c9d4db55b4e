#pragma once
// Adding a new recovery function to the end of a function library file, as this edition's Finish does it:
// the file is opened as it stands (never created), keeps its own encoding (UTF-8 or UTF-16 LE with their
// byte-order marks, otherwise the ANSI code page), and grows by one line break and the function's text with
// CR LF line ends. Its earlier content is never rewritten.
#include <string>

namespace libappend {

enum class AppendResult {
    Written,
    Missing,          // no such file: nothing is created
    NotWritable,      // read-only, held by another program, or not a file
    EncodingRefused,  // the file's encoding cannot hold the text (nothing would be written as '?')
    AlreadyDeclared,  // the file declares a Function or Sub of that name already
};

enum class FileEncoding { Ansi, Utf8Bom, Utf16LeBom, Unsupported };

// The encoding its first bytes show: a UTF-8 or UTF-16 LE byte-order mark, a UTF-16 BE mark (which this
// edition does not write), or none (the ANSI code page).
FileEncoding DetectEncoding(const std::string& bytes);

// What the file receives for a function's text: one CR LF, then the text trimmed of white space at both
// ends, every line ending in CR LF (no CR doubled), and no line break after it.
std::wstring AppendedText(const wchar_t* text);

// Whether a library's text declares a Function or Sub named name (letter case ignored, as the script
// does; Public, Private and Default may stand before the keyword; any parameters).
bool DeclaresProcedure(const std::wstring& libraryText, const wchar_t* name);

// Reads a library file's whole text by its encoding, as the append will write it. The file is read as it
// stands, whoever else has it open (this edition keeps no lock on its libraries). False when it cannot be
// opened or read, or its encoding is not one the append keeps.
bool ReadLibraryText(const wchar_t* fullPath, std::wstring& text);

// Appends the function to the existing file at fullPath. Written only when the whole text is in the file;
// on any failure the file is left as it was.
AppendResult AppendFunction(const wchar_t* fullPath, const wchar_t* name, const wchar_t* text);

} // namespace libappend
