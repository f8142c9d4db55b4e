#pragma once
// How the dialogs reach the host's services: host message boxes, the host's main window and installation
// folder, its mode flags, scenario and library paths resolved against the current test, the host's file
// dialog, the server connection, test-object properties and the display text of a property value. Each call
// creates or fetches the component it needs and releases it before returning.
#include <windows.h>
#include <oleauto.h>

#include "HostContracts.h"

class CBstrString;

// Host object table and its objects.
void CreateHostObjectTable(IHostObjectTable** out);
void GetPluginManager(IPluginManager** out);
// Non-zero when the host runs in its business-process edition.
long GetZBKMode();
#if MENDPANE_EDITION != 8
long GetHostStateFlag();
void GetRepositoryConnection(IUnknown** out);
#endif

// Paths.
bool IsTestPathRelative(const wchar_t* path);
HRESULT ResolveScenarioPath(const wchar_t* path, BSTR* out);
#if MENDPANE_EDITION != 8
HRESULT ConvertScenarioPath(BSTR* out, const wchar_t* path, long flag);
HRESULT MakeRelativePath(const wchar_t* path, BSTR* out);
#endif

// The host's file dialog, or the system's open-file dialog when the host's cannot be created. S_OK with the
// chosen path, the dialog's own result when the user cancelled, E_FAIL for an empty choice.
#if MENDPANE_EDITION == 11
HRESULT ShowHostFileDialog(long mode, const wchar_t* initialFolder, const wchar_t* filter, BSTR* path, long flagA,
                           long flagB, long fileSystemButton, const wchar_t* caption, const wchar_t* fileSystemCaption,
                           const wchar_t* initialTestName, long readOnlyCheckBox, long initialReadOnly,
                           long* readOnly, long noValidate, HWND parent);
HRESULT ShowHostOpenFileDialog(const wchar_t* initialFolder, const wchar_t* filter, BSTR* path, long flagA, long flagB,
                               long fileSystemButton, const wchar_t* caption, const wchar_t* fileSystemCaption,
                               const wchar_t* initialTestName, long readOnlyCheckBox, long initialReadOnly,
                               long* readOnly, long noValidate, HWND parent);
#elif MENDPANE_EDITION == 10
HRESULT ShowHostFileDialog(long mode, const wchar_t* initialFolder, const wchar_t* filter, BSTR* path, long flagA,
                           long flagB, long fileSystemButton, const wchar_t* caption, const wchar_t* fileSystemCaption,
                           const wchar_t* initialTestName, long readOnlyCheckBox, long initialReadOnly,
                           long* readOnly);
HRESULT ShowHostOpenFileDialog(const wchar_t* initialFolder, const wchar_t* filter, BSTR* path, long flagA, long flagB,
                               long fileSystemButton, const wchar_t* caption, const wchar_t* fileSystemCaption,
                               const wchar_t* initialTestName, long readOnlyCheckBox, long initialReadOnly,
                               long* readOnly);
#else
HRESULT ShowHostFileDialog(long mode, const wchar_t* initialFolder, const wchar_t* filter, BSTR* path, long flagA,
                           long flagB, long fileSystemButton, const wchar_t* caption, const wchar_t* fileSystemCaption,
                           const wchar_t* initialTestName);
HRESULT ShowHostOpenFileDialog(const wchar_t* initialFolder, const wchar_t* filter, BSTR* path, long flagA, long flagB,
                               long fileSystemButton, const wchar_t* caption, const wchar_t* fileSystemCaption,
                               const wchar_t* initialTestName);
#endif

// Host application.
// A message box owned by the host; without the host, a system box captioned caption (or "Ombra").
int HostMessageBox(const wchar_t* text, UINT type, long hostValue1, long hostValue2, const wchar_t* caption);
// The text is string id of module (null: the library's own resources).
int HostMessageBoxFromResource(UINT id, UINT type, long hostValue1, long hostValue2, const wchar_t* caption,
                               HINSTANCE module);
int HostMessageBoxSimple(const wchar_t* text, const wchar_t* caption, UINT type);
HWND GetHostWindowHandle();
// A library of the host, by file name: the copy the process already has loaded (with one more reference),
// else the one in the host executable's folder, loaded by its full path, never one the search path would
// find elsewhere. Null when neither exists; release with FreeLibrary.
HMODULE LoadHostLibrary(const wchar_t* fileName);
#if MENDPANE_EDITION != 8
// The host's installation folder, cached once known; false while the host does not tell it.
bool GetInstallationDir(CBstrString& folder);
#endif

// Test objects and values.
HRESULT GetTestObjectProperty(IUnknown* object, const wchar_t* name, VARIANT* value, long reserved1, long reserved2,
                              long reserved3);
// The display text of a property value and the image of its row (160 for a regular expression, else 161).
bool FormatPropertyValue(const VARIANT& value, BSTR* text, long* imageId, long flags);

// Bitmaps of the property rows.
constexpr long kImageRegularExpression = 160;
constexpr long kImagePlainValue = 161;
