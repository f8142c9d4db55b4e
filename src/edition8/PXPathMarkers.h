#pragma once
// The version-8 host's repository path forms. A simple marked path is "[PX];;first;;second"; a tagged path is
// ten fields, each wrapped in its tag "#n#", field 1 being "[PX]". Paths shown to the user carry the display
// root "[Lumbra] " (older files: "[Praxdeck] "), or the spaced "[Lumbra Hub]". A test can also be named by its
// identifier: "[Praxdeck]  TEST_ID=n".
// The "0 or 1" answers are 0 for yes and 1 for no. Every BSTR handed out is a new string of the caller's.
#include <windows.h>
#include <oleauto.h>

#if MENDPANE_EDITION == 8

// Markers and roots.
void GetRepositoryRootMarker(BSTR* out);    // "[Lumbra] "
void GetRepositoryDisplayMarker(BSTR* out); // "[Lumbra Hub]"
// 0 when the path begins with "[PX]" immediately followed by its first ";;".
int GetPXPathKind(const wchar_t* path);
// 0 when the path, past leading white space and in any letter case, begins with "[Lumbra]" or "[Praxdeck] ".
int IsRootMarkedPath(const wchar_t* path);
// The "[Lumbra] " form of a path carrying either display root; E_INVALIDARG for a blank path or no out,
// E_FAIL for any other path.
HRESULT MakeRepositoryDisplayPath(const wchar_t* path, BSTR* out);
// An absolute path unchanged; a "[PX]" path in its "[Lumbra] first\second" display form; else E_FAIL.
HRESULT ResolvePXPath(const wchar_t* path, BSTR* out);
// The path without its display root (or older root), trimmed; E_FAIL when it carries none.
HRESULT StripRootMarker(const wchar_t* path, BSTR* out);
// The path without the spaced root "[Lumbra Hub]", trimmed; E_FAIL when it carries none.
HRESULT StripDisplayRootMarker(const wchar_t* path, BSTR* out);
HRESULT FormatLumbraPath(const wchar_t* first, const wchar_t* second, BSTR* out);
// "[Lumbra] x" or "[Praxdeck] x" as "[PX];;x;;".
HRESULT ConvertMarkedPathToPX(const wchar_t* path, BSTR* out);

// Simple marked paths.
HRESULT FormatPXPath(const wchar_t* first, const wchar_t* second, BSTR* out);
// Either out may be null, not both.
HRESULT SplitMarkedPath(const wchar_t* path, BSTR* first, BSTR* second);

// Tagged paths. Field numbers run from 1 to 10.
HRESULT FormatBusinessComponentPath(const wchar_t* folder, const wchar_t* field4, const wchar_t* field3,
                                    const wchar_t* field5, const wchar_t* field6, const wchar_t* name, long number,
                                    const wchar_t* field9, BSTR* out, const wchar_t* kind);
// True with the text between the first "#n#" and the next one; false (field untouched) otherwise.
bool ExtractMarkerField(const wchar_t* path, BSTR* field, int n);
// Puts text in place of field n; false (path untouched) when the field is not there.
bool ReplaceTaggedField(BSTR* path, const wchar_t* text, int n);
int IsPXMarkedPath(const wchar_t* path);
HRESULT GetPXPathFolder(const wchar_t* path, BSTR* out);
// The simple form of a tagged path: "[PX];;field 2;;field 7".
HRESULT MakePXPathFromTagged(const wchar_t* path, BSTR* out);

// Test-id paths.
HRESULT FormatTestIdPath(long testId, BSTR* out);
int IsTestIdPath(const wchar_t* path);
// 0 with the id, 1 (id -1) when the path names no test, E_INVALIDARG without an out.
HRESULT ParseTestIdPath(const wchar_t* path, long* testId);

#endif
