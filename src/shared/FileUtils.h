#pragma once
// Path, text and folder helpers of the shared library. The dialogs use IsAbsolutePath; the rest serve the
// library's own file handling.
#include <windows.h>

class CBstrString;

// Path and text helpers.
bool IsAbsolutePath(const wchar_t* path);
bool IsAbsolutePath(const CBstrString& path);
bool IsDots(const wchar_t* name);
// Deletes the first occurrence of name (after a backslash when withBackslash) when it stands at index 1 or
// later: 0 when deleted, 1 when the path is unchanged.
int RemovePathSegment(CBstrString& path, const wchar_t* name, bool withBackslash);
// The highest index i, stop <= i <= from, holding ch; -1 when none.
int ReverseFindChar(wchar_t ch, const wchar_t* text, int from, int stop);
// Case-insensitive search of pattern in the first textLength characters (below 1: the whole text).
int FindNoCase(const wchar_t* text, int textLength, int from, const wchar_t* pattern);
int ReverseFindNoCase(const wchar_t* text, int textLength, int from, const wchar_t* pattern);
// The character range [start, end) of line `line` (lines end with a line feed).
bool GetLineRange(const CBstrString& text, int line, int* start, int* end);

// Folder helpers.
HRESULT GetRelativePath(const wchar_t* fromFolder, const wchar_t* toFolder, CBstrString& out);
HRESULT MakeAbsolutePath(const wchar_t* base, const wchar_t* relative, CBstrString& out);

// Results of CreateFullPath.
enum CreateFullPathResult : int {
    kPathCreated = 1,
    kPathEmpty = -1,
    kPathNotAbsolute = -2,
    kPathBadCharacter = -3,
    kPathNoShare = -4,
    kPathCreateFailed = -5,
    kPathTrailingBlank = -6,
};
// Creates every missing folder of an absolute path.
int CreateFullPath(const wchar_t* path);
// Creates one folder, checking the free space first; with askUser, a lack of space is offered for retry.
bool CreateFolderChecked(const wchar_t* folder, bool askUser, ULONGLONG bytesNeeded);
bool GetFreeDiskSpace(const wchar_t* path, ULONGLONG* bytesFree, CBstrString& root);
bool ContainsReadOnlyFile(const wchar_t* folder);
bool IsFolderWritable(const wchar_t* folder, bool createProbe, bool checkTestFile);
// Deletes a folder and its contents (never a drive, share or server root, however written). With
// honourInUse, a folder holding an entry named "InUseDir" is left in place, and so are the folders above it.
// gone tells whether the path is gone.
void DeleteFolderTree(const wchar_t* path, bool* gone, bool honourInUse);
// Copies a folder's contents into target (created when missing).
HRESULT CopyFolderTree(const wchar_t* source, const wchar_t* target, bool overwriteFolders);
