/*
 * Reaches the host application's COM objects for the rest of the library: the host application
 * object, the host object table with the plugin manager and mode objects, and the host's common
 * file dialog. Each call creates its own connection, and most calls answer with null, zero or an
 * error code when a host object is unreachable. Path calls build on each other:
 * ResolveScenarioPath first asks IsTestPathRelative, and both go through the plugin manager looked
 * up by name in the object table. The edition macros choose which functions exist, their
 * signatures, and which dialog properties are sent. File dialogs fall back to the system open
 * dialog, and message boxes fall back to MessageBoxW, when the host's component is missing.
 */
#include "shared/HostServices.h"

#include "com/ComPtr.h"
#include "com/ComVariant.h"
#include "frame/Edition.h"
#include "shared/BstrString.h"
#include "com/ComError.h"
#include "shared/PathMarkers.h"
#if MENDPANE_EDITION == 8
#include "edition8/PXPathMarkers.h"
#endif

#include "resources/subsystems/shared_ids.h"

#include <commdlg.h>
#include <shlwapi.h>

#include <cwchar>
#include <vector>

namespace {

constexpr wchar_t kPluginManagerName[] = L"VRPluginMgrObject";
constexpr wchar_t kFileDialogProgId[] = L"Orrin.VRCommonFileDialog";
constexpr wchar_t kRelativePathCheckerProgId[] = L"Orrin.RelativePathChecker";
// Caption of the fallback message box when the caller gives none.
constexpr wchar_t kDefaultCaption[] = L"Ombra";

bool HasText(const wchar_t* text)
{
    return text && *text;
}

// The host application object, created through its class object in this process; null when unreachable.
CComPtr<IHostApplication> ConnectHostApplication()
{
    // On any failure application stays null, which callers treat as an unreachable host.
    CComPtr<IHostApplication> application;
    CComPtr<IClassFactory> factory;
    if (SUCCEEDED(::CoGetClassObject(CLSID_HostApplication, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                     reinterpret_cast<void**>(&factory))) &&
        factory)
        factory->CreateInstance(nullptr, IID_IHostApplication, reinterpret_cast<void**>(&application));
    return application;
}

CComVariant HostApplicationProperty(const wchar_t* name)
{
    // Stays VT_EMPTY when the host cannot be reached.
    CComVariant value;
    if (CComPtr<IHostApplication> application = ConnectHostApplication())
        application->GetProperty(CBstrString(name), &value);
    return value;
}

// Every edition tells the host's dialog the folder, attachment handling, filter, button and captions; the
// newer ones add the read-only choice, version 11 also the validation flag and the parent window.
struct FileDialogRequest {
    // The brace lists in ShowHostFileDialog fill these fields in declaration order, so the order
    // must not change; editions with shorter argument lists leave the trailing fields at these
    // defaults. A value of 1 for fileSystemButton and readOnlyCheckBox keeps the host's behaviour,
    // since only 0 sends a property.
    long mode = 1;
    const wchar_t* initialFolder = nullptr;
    const wchar_t* filter = nullptr;
    // Receives a BSTR the caller then owns; when null, the choice is not handed out.
    BSTR* path = nullptr;
    long flagA = 0;
    long flagB = 0;
    long fileSystemButton = 1;
    const wchar_t* caption = nullptr;
    const wchar_t* fileSystemCaption = nullptr;
    const wchar_t* initialTestName = nullptr;
    long readOnlyCheckBox = 1;
    long initialReadOnly = 0;
    // A non-null readOnly both sends initialReadOnly and receives the user's choice.
    long* readOnly = nullptr;
    long noValidate = 0;
    HWND parent = nullptr;
};

void SetDialogProperty(ICommonFileDialog* dialog, const wchar_t* name, const CComVariant& value)
{
    // A property the dialog refuses does not stop the others.
    dialog->SetProperty(CBstrString(name), value);
}

// The caller's "text|pattern|...||" filter in the system's form: NUL-separated, ending in two NULs.
std::vector<wchar_t> SystemFilter(const wchar_t* filter)
{
    // E.g. "A|*.a" becomes A, NUL, *.a, NUL, NUL, NUL; a null filter gives just the two closing
    // NULs.
    std::vector<wchar_t> converted;
    for (const wchar_t* p = filter ? filter : L""; *p; ++p)
        converted.push_back(*p == L'|' ? L'\0' : *p);
    converted.push_back(L'\0');
    converted.push_back(L'\0');
    return converted;
}

HRESULT ShowSystemOpenDialog(const FileDialogRequest& request)
{
    const std::vector<wchar_t> filter = SystemFilter(request.filter);
    // The chosen path is written here, with room for 32K characters.
    std::vector<wchar_t> file(32 * 1024, L'\0');
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = request.parent;
    // An empty caller filter sends no filter list at all.
    ofn.lpstrFilter = HasText(request.filter) ? filter.data() : nullptr;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    // An open dialog: the chosen file must be there.
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
    // A cancel and a dialog error both give S_FALSE, with nothing written to path.
    if (!::GetOpenFileNameW(&ofn))
        return S_FALSE;
    if (request.path) {
        *request.path = ::SysAllocString(file.data());
        // An allocation failure is passed to fw::ThrowHr rather than returned.
        if (!*request.path)
            fw::ThrowHr(E_OUTOFMEMORY);
    }
    return S_OK;
}

HRESULT ShowFileDialog(const FileDialogRequest& request)
{
    CComPtr<ICommonFileDialog> dialog;
    CLSID clsid{};
    // The fallback uses only filter, parent and path; folder, captions, mode and flags are
    // dropped.
    if (FAILED(::CLSIDFromProgID(kFileDialogProgId, &clsid)) ||
        FAILED(dialog.CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER)) || !dialog)
        return ShowSystemOpenDialog(request);

    SetDialogProperty(dialog, L"InitialVirtualPath", CComVariant(request.initialFolder));
    // flagA 0 sends flagB as the attachment property; a non-zero flagA with flagB 0 turns the
    // existence check off; both non-zero send neither.
    if (request.flagA == 0)
        SetDialogProperty(dialog, L"CreateAttachmnet", CComVariant(request.flagB));
    else if (request.flagB == 0)
        SetDialogProperty(dialog, L"SetCheckAttachmentExistence", CComVariant(0L));
    if (HasText(request.filter))
        SetDialogProperty(dialog, L"FileFilter", CComVariant(request.filter));
    if (request.fileSystemButton == 0)
        SetDialogProperty(dialog, L"ShowFileSystemButton", CComVariant(0L));
    // Edition 8 never sends the read-only properties.
    if (!edition::kIs8 && request.readOnlyCheckBox == 0)
        SetDialogProperty(dialog, L"ShowOpenInReadOnlyCheckBox", CComVariant(0L));
    if (HasText(request.caption))
        SetDialogProperty(dialog, L"SetDialogCaption", CComVariant(request.caption));
    if (HasText(request.fileSystemCaption))
        SetDialogProperty(dialog, L"SetDialogCaption4FileSystem", CComVariant(request.fileSystemCaption));
    if (HasText(request.initialTestName))
        SetDialogProperty(dialog, L"InitialTestName", CComVariant(request.initialTestName));
    if (!edition::kIs8 && request.readOnly)
        SetDialogProperty(dialog, L"OpenInReadOnly", CComVariant(request.initialReadOnly));
    if (edition::kIs11) {
        SetDialogProperty(dialog, L"NoValidate", CComVariant(request.noValidate));
        if (request.parent)
            SetDialogProperty(dialog, L"SetParentHWND", CComVariant(static_cast<long>(HandleToLong(request.parent))));
    }

    // A failed Initialize is returned as is, before the dialog is shown.
    HRESULT hr = dialog->Initialize(request.mode, request.flagA);
    if (FAILED(hr))
        return hr;
    hr = dialog->DoModal();
    // Any result other than S_OK, including S_FALSE, is returned unchanged and leaves path
    // untouched.
    if (hr != S_OK)
        return hr;
    CBstrString chosen;
    dialog->GetPath(&chosen);
    // A success without a path is reported as E_FAIL.
    if (chosen.IsEmpty())
        return E_FAIL;
    if (request.path)
        *request.path = chosen.Detach();
    if (!edition::kIs8 && request.readOnly) {
        CComVariant choice;
        // readOnly keeps its old value when the property cannot be read or turned into a 4-byte
        // integer.
        if (SUCCEEDED(dialog->GetProperty(CBstrString(L"OpenInReadOnly"), &choice)) &&
            SUCCEEDED(choice.ChangeType(VT_I4)))
            *request.readOnly = choice.lVal;
    }
    return S_OK;
}

} // namespace

// The caller gets an owned reference or null, never an error code.
void CreateHostObjectTable(IHostObjectTable** out)
{
    if (!out)
        return;
    *out = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_HostObjectTable, nullptr, CLSCTX_ALL, IID_IHostObjectTable,
                                  reinterpret_cast<void**>(out))))
        *out = nullptr;
}

// A new table is made on each call; out stays null if the table, the named object or the interface
// is missing.
void GetPluginManager(IPluginManager** out)
{
    if (!out)
        return;
    *out = nullptr;
    CComPtr<IHostObjectTable> table;
    CreateHostObjectTable(&table);
    if (!table)
        return;
    CComPtr<IUnknown> object;
    if (SUCCEEDED(table->GetObject(CBstrString(kPluginManagerName), &object)) && object)
        object->QueryInterface(IID_IPluginManager, reinterpret_cast<void**>(out));
}

// IHostMode is asked of the table itself; an unreachable host and a failed call both give 0, which
// reads like mode 0.
long GetZBKMode()
{
    CComPtr<IHostObjectTable> table;
    CreateHostObjectTable(&table);
    CComQIPtr<IHostMode> mode(table.p);
    long value = 0;
    if (!mode || FAILED(mode->GetMode(&value)))
        return 0;
    return value;
}

#if MENDPANE_EDITION != 8
// 0 when the table, its mode object or the edit-state interface is missing, or when the call
// fails.
long GetHostStateFlag()
{
    CComPtr<IHostObjectTable> table;
    CreateHostObjectTable(&table);
    if (!table)
        return 0;
    CComPtr<IUnknown> modeObject;
    if (FAILED(table->GetModeObject(&modeObject)))
        return 0;
    CComQIPtr<IHostEditState> state(modeObject.p);
    long value = 0;
    if (!state || FAILED(state->GetEditState(&value)))
        return 0;
    return value;
}

void GetRepositoryConnection(IUnknown** out)
{
    if (!out)
        return;
    *out = nullptr;
    CComPtr<IHostObjectTable> table;
    CreateHostObjectTable(&table);
    CComQIPtr<IHostServerLink> link(table.p);
    // Without the link interface, out simply stays null.
    if (link && FAILED(link->GetServerConnection(out)) && *out) {
        // A failed call hands nothing out, whatever it left behind.
        (*out)->Release();
        *out = nullptr;
    }
}
#endif

bool IsTestPathRelative(const wchar_t* path)
{
#if MENDPANE_EDITION == 8
    // Repository paths, in their display or marked form, are never relative to the test.
    if (IsRootMarkedPath(path) == 0 || GetPXPathKind(path) == 0)
        return false;
#endif
    // A null path counts as not relative.
    const bool relative = path && ::PathIsRelativeW(path);
    CComPtr<IPluginManager> manager;
    GetPluginManager(&manager);
    // Without a plugin manager, PathIsRelativeW alone decides; with one, the manager's two checks
    // and PathIsRelativeW must all agree, e.g. a relative path the manager may not use gives
    // false.
    if (!manager)
        return relative;
    const CBstrString text(path);
    return manager->CanUseRelativePath(text) != 0 && manager->IsRelativeToTest(text) != 0 && relative;
}

HRESULT ResolveScenarioPath(const wchar_t* path, BSTR* out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // Test-relative paths are copied back unchanged, without asking the manager.
    if (IsTestPathRelative(path)) {
        *out = CBstrString(path).Detach();
        return S_OK;
    }
    CBstrString asked(path);
#if MENDPANE_EDITION == 8
    // The host resolves the display form of the older repository paths; a path that cannot be put in that
    // form is asked for as it stands.
    CBstrString shown;
    // When the conversion fails, asked keeps the path as given.
    if (IsRootMarkedPath(path) == 0) {
        if (SUCCEEDED(MakeRepositoryDisplayPath(path, &shown)))
            asked = std::move(shown);
    } else if (GetPXPathKind(path) == 0) {
        if (SUCCEEDED(ResolvePXPath(path, &shown)))
            asked = std::move(shown);
    }
#endif
    CComPtr<IPluginManager> manager;
    GetPluginManager(&manager);
    // The error code for a missing manager differs by edition.
    if (!manager)
        return edition::kIs8 ? E_FAIL : E_UNEXPECTED;
    // On success the caller owns *out.
    HRESULT hr = manager->ResolvePath(asked, out);
    if constexpr (edition::kIs8) {
        // The version-8 host answers an unresolvable path with an empty one.
        if (SUCCEEDED(hr) && ::SysStringLen(*out) == 0) {
            ::SysFreeString(*out);
            *out = nullptr;
            hr = E_FAIL;
        }
    }
    return hr;
}

#if MENDPANE_EDITION != 8
HRESULT ConvertScenarioPath(BSTR* out, const wchar_t* path, long flag)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    CComPtr<IPluginManager> manager;
    GetPluginManager(&manager);
    // A missing plugin manager also leaves resolver null, giving E_UNEXPECTED.
    CComQIPtr<IPathResolver> resolver(manager.p);
    if (!resolver)
        return E_UNEXPECTED;
    return resolver->ResolveFullPath(CBstrString(path), flag, out);
}

HRESULT MakeRelativePath(const wchar_t* path, BSTR* out)
{
    long kind = -1;
    // A resource path returns S_OK unchanged even when out is null.
    if (GetPathMarkerKind(path, &kind) == 0 && kind == kMarkerResource) {
        // Resource paths of the repository stay as they are.
        if (out)
            *out = CBstrString(path).Detach();
        return S_OK;
    }
    CComPtr<IRelativePathChecker> checker;
    // A new checker is created on each call; on failure its HRESULT is returned and out is
    // untouched.
    const HRESULT hr = checker.CoCreateInstance(kRelativePathCheckerProgId, nullptr, CLSCTX_ALL);
    if (FAILED(hr))
        return hr;
    return checker->MakeRelativePath(CBstrString(path), out);
}
#endif

#if MENDPANE_EDITION == 11
HRESULT ShowHostFileDialog(long mode, const wchar_t* initialFolder, const wchar_t* filter, BSTR* path, long flagA,
                           long flagB, long fileSystemButton, const wchar_t* caption, const wchar_t* fileSystemCaption,
                           const wchar_t* initialTestName, long readOnlyCheckBox, long initialReadOnly,
                           long* readOnly, long noValidate, HWND parent)
{
    // Every argument is forwarded, so the dialog can also get the validation flag and the parent
    // window.
    return ShowFileDialog({mode, initialFolder, filter, path, flagA, flagB, fileSystemButton, caption,
                           fileSystemCaption, initialTestName, readOnlyCheckBox, initialReadOnly, readOnly, noValidate,
                           parent});
}

HRESULT ShowHostOpenFileDialog(const wchar_t* initialFolder, const wchar_t* filter, BSTR* path, long flagA, long flagB,
                               long fileSystemButton, const wchar_t* caption, const wchar_t* fileSystemCaption,
                               const wchar_t* initialTestName, long readOnlyCheckBox, long initialReadOnly,
                               long* readOnly, long noValidate, HWND parent)
{
    // Mode 1 is the same mode FileDialogRequest uses by default.
    return ShowHostFileDialog(1, initialFolder, filter, path, flagA, flagB, fileSystemButton, caption,
                              fileSystemCaption, initialTestName, readOnlyCheckBox, initialReadOnly, readOnly,
                              noValidate, parent);
}
#elif MENDPANE_EDITION == 10
HRESULT ShowHostFileDialog(long mode, const wchar_t* initialFolder, const wchar_t* filter, BSTR* path, long flagA,
                           long flagB, long fileSystemButton, const wchar_t* caption, const wchar_t* fileSystemCaption,
                           const wchar_t* initialTestName, long readOnlyCheckBox, long initialReadOnly, long* readOnly)
{
    // noValidate and parent keep their defaults, 0 and null.
    return ShowFileDialog({mode, initialFolder, filter, path, flagA, flagB, fileSystemButton, caption,
                           fileSystemCaption, initialTestName, readOnlyCheckBox, initialReadOnly, readOnly});
}

HRESULT ShowHostOpenFileDialog(const wchar_t* initialFolder, const wchar_t* filter, BSTR* path, long flagA, long flagB,
                               long fileSystemButton, const wchar_t* caption, const wchar_t* fileSystemCaption,
                               const wchar_t* initialTestName, long readOnlyCheckBox, long initialReadOnly,
                               long* readOnly)
{
    return ShowHostFileDialog(1, initialFolder, filter, path, flagA, flagB, fileSystemButton, caption,
                              fileSystemCaption, initialTestName, readOnlyCheckBox, initialReadOnly, readOnly);
}
#else
HRESULT ShowHostFileDialog(long mode, const wchar_t* initialFolder, const wchar_t* filter, BSTR* path, long flagA,
                           long flagB, long fileSystemButton, const wchar_t* caption, const wchar_t* fileSystemCaption,
                           const wchar_t* initialTestName)
{
    // The read-only arguments keep their defaults too, so readOnly stays null and no read-only
    // property is sent or read back.
    return ShowFileDialog({mode, initialFolder, filter, path, flagA, flagB, fileSystemButton, caption,
                           fileSystemCaption, initialTestName});
}

HRESULT ShowHostOpenFileDialog(const wchar_t* initialFolder, const wchar_t* filter, BSTR* path, long flagA, long flagB,
                               long fileSystemButton, const wchar_t* caption, const wchar_t* fileSystemCaption,
                               const wchar_t* initialTestName)
{
    return ShowHostFileDialog(1, initialFolder, filter, path, flagA, flagB, fileSystemButton, caption,
                              fileSystemCaption, initialTestName);
}
#endif

int HostMessageBox(const wchar_t* text, UINT type, long hostValue1, long hostValue2, const wchar_t* caption)
{
    if (CComPtr<IHostApplication> application = ConnectHostApplication()) {
        // -1 is returned when the host call fails; hostValue1 and hostValue2 go only to the host.
        int result = -1;
        if (FAILED(application->ShowMessageBox(0, CBstrString(text), static_cast<long>(type), hostValue1, hostValue2,
                                               CBstrString(caption), &result)))
            return -1;
        return result;
    }
    // The fallback uses only text, caption and type.
    return ::MessageBoxW(nullptr, text ? text : L"", HasText(caption) ? caption : kDefaultCaption, type);
}

int HostMessageBoxFromResource(UINT id, UINT type, long hostValue1, long hostValue2, const wchar_t* caption,
                               HINSTANCE module)
{
    CBstrString text;
    // When the string cannot be loaded, the message box is shown with empty text.
    if (module)
        text.LoadString(module, id);
    else
        text.LoadModuleString(id);
    return HostMessageBox(text, type, hostValue1, hostValue2, caption);
}

int HostMessageBoxSimple(const wchar_t* text, const wchar_t* caption, UINT type)
{
    // Fixed host values 0 and -1.
    return HostMessageBox(text, type, 0, -1, caption);
}

HWND GetHostWindowHandle()
{
    // VT_EMPTY means the host was unreachable or did not supply the property.
    const CComVariant handle = HostApplicationProperty(L"WindowHandle");
    if (handle.vt == VT_EMPTY)
        return nullptr;
    // The host hands the handle over as a 4-byte integer.
    return static_cast<HWND>(LongToHandle(handle.lVal));
}

#if MENDPANE_EDITION != 8
bool GetInstallationDir(CBstrString& folder)
{
    static CBstrString cached;
    // Only a non-empty answer is kept, so later calls ask the host again until it gives one.
    if (cached.IsEmpty()) {
        const CComVariant value = HostApplicationProperty(L"Installation Dir");
        if (value.vt == VT_BSTR)
            cached = value.bstrVal;
    }
    folder = cached;
    return !folder.IsEmpty();
}
#endif

HRESULT GetTestObjectProperty(IUnknown* object, const wchar_t* name, VARIANT* value, long reserved1, long reserved2,
                              long reserved3)
{
    // A null object, or one without the interface, gives E_NOINTERFACE.
    CComQIPtr<ITestObject> testObject(object);
    if (!testObject)
        return E_NOINTERFACE;
    return testObject->GetProperty(CBstrString(name), reserved1, reserved2, reserved3, value);
}

bool FormatPropertyValue(const VARIANT& value, BSTR* text, long* imageId, long flags)
{
    CBstrString display;
    const VARTYPE type = value.vt;
    const VARTYPE element = type & VT_TYPEMASK;
    // Only arrays of 4-byte integers, strings or variants count as complex; arrays of other
    // element types take the conversion path.
    const bool array = (type & VT_ARRAY) != 0 && (element == VT_I4 || element == VT_BSTR || element == VT_VARIANT);
    const bool multiLine = type == VT_BSTR && ::SysStringLen(value.bstrVal) > 0 &&
                           std::wcspbrk(value.bstrVal, L"\r\n") != nullptr;
    // Complex values and strings holding a line break show the resource text instead of their
    // content.
    if (array || multiLine) {
        display.LoadModuleString(IDS_COMPLEX_VALUE);
    } else if (type == VT_BSTR) {
        display = value.bstrVal;
    } else {
        CComVariant converted;
        // VARIANT_ALPHABOOL makes booleans read as words, not -1 or 0; e.g. a VT_I4 of 42 becomes
        // "42", and a failed conversion leaves the text empty.
        if (SUCCEEDED(::VariantChangeType(&converted, const_cast<VARIANT*>(&value),
                                          type == VT_BOOL ? VARIANT_ALPHABOOL : 0, VT_BSTR)))
            display = converted.bstrVal;
    }
    // A null display string is replaced by empty text before it is handed out.
    if (!display.m_str)
        display = L"";
    if (text)
        *text = display.Detach();
    if (imageId)
        *imageId = (flags & 1) ? kImageRegularExpression : kImagePlainValue;
    return true;
}
