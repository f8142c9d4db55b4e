/*
 * Implements the host objects declared in HostServices.h. Each method logs the call, gives an
 * injected failure its chance to return early, and then answers from the test's answers
 * (AnswerLong, AnswerText, TakeAnswer), with a built-in default when the test gives none. Most out
 * pointers are checked and set empty before that injection point, so a call that fails early still
 * leaves them defined. Work that can throw runs inside fw::ComGuard. The LONG-returning methods
 * catch exceptions themselves and return 0. The recorder's pause flag, the host rack and file
 * locks live in host-wide state reached through helper calls.
 */
#include "HostServices.h"
#include "FunctionLibrary.h"
#include "Paths.h"
#include "TestObjects.h"
#include <commdlg.h>
#include <shlwapi.h>
#include <cwchar>

namespace standin {
namespace {

// Copies the whole string, embedded zeros included, into a new BSTR that the caller owns. An empty
// string still gives a valid zero-length BSTR, not null.
HRESULT CopyOut(const std::wstring& text, BSTR* out)
{
    *out = SysAllocStringLen(text.c_str(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

// What a person pressing Enter answers: the box's default button.
int DefaultButton(long type)
{
    // Rows follow the MB_ button sets 0 to 6 in order, from MB_OK through MB_CANCELTRYCONTINUE.
    // Columns are the first, second and third button, and 0 marks a position the set lacks.
    static const int buttons[][3] = {
        {IDOK, 0, 0},           {IDOK, IDCANCEL, 0},       {IDABORT, IDRETRY, IDIGNORE}, {IDYES, IDNO, IDCANCEL},
        {IDYES, IDNO, 0},       {IDRETRY, IDCANCEL, 0},    {IDCANCEL, IDTRYAGAIN, IDCONTINUE},
    };
    // MB_TYPEMASK picks the button set; a set past the table answers IDOK.
    unsigned set = static_cast<unsigned>(type) & MB_TYPEMASK;
    if (set >= sizeof(buttons) / sizeof(buttons[0])) return IDOK;
    // MB_DEFMASK >> 8 maps MB_DEFBUTTON1..4 to 0..3. Example: MB_YESNOCANCEL | MB_DEFBUTTON2 gives
    // set 3 and index 1, so the answer is IDNO.
    unsigned index = (static_cast<unsigned>(type) & MB_DEFMASK) >> 8;
    // A fourth default button (index 3), or a default past the set's buttons such as MB_OK |
    // MB_DEFBUTTON2, falls back to the first button.
    if (index > 2 || buttons[set][index] == 0) index = 0;
    return buttons[set][index];
}

// The recorder's objects as the test shapes them: a table of one column, (column, row), both dimensions counted
// from `lower`; with `planes` a third, rightmost dimension of two planes, the objects in the first and nothing
// in the second, as a recorder that answered in planes would hand them over.
SAFEARRAY* MakePickedArray(long rows, long lower, bool planes)
{
    // Each bound is {count, lower bound}: one column, one row per object, and two planes that are
    // used only when planes is true.
    SAFEARRAYBOUND bounds[3] = {{1, lower}, {static_cast<ULONG>(rows), lower}, {2, lower}};
    // SafeArrayCreate zero-fills the array, so every cell starts as VT_EMPTY, including the whole
    // second plane.
    SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, planes ? 3 : 2, bounds);
    // Thrown rather than returned, for the caller's ComGuard to turn into a result.
    if (!array) fw::ThrowHr(E_OUTOFMEMORY);
    return array;
}

// Returns the folder of the module that holds this code, found from the address of this function.
// It is empty when the name cannot be read or fills MAX_PATH.
std::wstring StandinsFolder()
{
    HMODULE self = nullptr;
    // UNCHANGED_REFCOUNT keeps the lookup from adding a module reference, so no FreeLibrary is
    // needed.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&StandinsFolder), &self);
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(self, path, MAX_PATH);
    // A result equal to MAX_PATH means the name was truncated, so it counts as a failure.
    if (n == 0 || n >= MAX_PATH) return L"";
    PathRemoveFileSpecW(path);
    return path;
}

} // namespace

// ---- Recorder -----------------------------------------------------------------------------------------

STDMETHODIMP CRecordManager::Resume()
{
    STANDIN_LOG("Recorder.Resume");
    STANDIN_INJECTED();
    // Clears the shared pause flag that IsActive reads.
    SetRecorderPaused(false);
    return S_OK;
}

STDMETHODIMP CRecordManager::Suspend()
{
    STANDIN_LOG("Recorder.Suspend");
    STANDIN_INJECTED();
    // Sets the pause flag, so IsActive reports 0 whatever Recorder.Active answers.
    SetRecorderPaused(true);
    return S_OK;
}

STDMETHODIMP CRecordManager::IsActive(long* active)
{
    STANDIN_LOG("Recorder.IsActive");
    if (!active) return E_POINTER;
    *active = 0;
    // The recorder is active only when the test answers Recorder.Active with a nonzero value and
    // Suspend has not paused it; the default is 0.
    STANDIN_INJECTED();
    *active = AnswerLong(L"Recorder.Active", 0) != 0 && !RecorderPaused() ? 1 : 0;
    return S_OK;
}

// Builds the pick result from test answers. The default answer is S_OK when an object was picked
// and S_FALSE when not. Recorder.PickArray chooses the shape: none (S_OK with no array), empty (an
// empty table), planes (three dimensions), or by default the two-dimensional objects table.
HRESULT CRecordManager::PickedHierarchy(SAFEARRAY** objects)
{
    CComPtr<IUnknown> picked;
    // PickedObject hands over a reference, which picked now owns and releases.
    picked.Attach(PickedObject());
    HRESULT answer = AnswerLong(L"Recorder.PickResult", picked ? S_OK : S_FALSE);
    std::wstring array = AnswerText(L"Recorder.PickArray", L"objects");
    const long lower = AnswerLong(L"Recorder.PickLowerBound", 0);
    // These checks come before the picked-object check, so these two shapes are returned even when
    // nothing was picked.
    if (answer == S_OK && array == L"none") return S_OK; // success without an array
    if (answer == S_OK && array == L"empty") {
        return fw::ComGuard([&] {
            *objects = MakeTable(0, 1);
            return S_OK;
        });
    }
    // Another success code with a picked object comes with the objects, as a recorder may answer.
    if (FAILED(answer) || !picked) return FAILED(answer) ? answer : S_FALSE;
    return fw::ComGuard([&] {
        // The picked object first, then each object that contains it (read inside, not through the logged
        // property call).
        std::vector<CComPtr<IDispatch>> levels;
        CComQIPtr<IDispatch> current(picked.p);
        // The walk stops after 64 levels, so a parent chain that loops still ends.
        while (current && levels.size() < 64) {
            levels.push_back(current);
            CComQIPtr<IStandinTestObject> object(current.p);
            CComPtr<IDispatch> parent;
            if (!object || FAILED(static_cast<TestObjectBase*>(object.p)->ParentObject(&parent)) || !parent) break;
            current = parent;
        }
        SAFEARRAY* table = MakePickedArray(static_cast<long>(levels.size()), lower, array == L"planes");
        for (long row = 0; row < static_cast<long>(levels.size()); ++row) {
            CComVariant cell(levels[row].p);
            // Each object goes into the first column and, with planes, the first plane; rows
            // advance from lower.
            LONG index[3] = {lower, lower + row, lower};
            HRESULT hr = SafeArrayPutElement(table, index, &cell);
            // On failure the half-filled table is destroyed, so *objects stays null.
            if (FAILED(hr)) {
                SafeArrayDestroy(table);
                return hr;
            }
        }
        *objects = table;
        // Returns the recorder's own success code, which may differ from S_OK.
        return answer;
    });
}

STDMETHODIMP CRecordManager::PickObject(SAFEARRAY** objects, long reserved1, long reserved2, long reserved3)
{
    // The reserved arguments are only logged.
    STANDIN_LOG("Recorder.PickObject", Num(reserved1), Num(reserved2), Num(reserved3));
    if (!objects) return E_POINTER;
    *objects = nullptr;
    STANDIN_INJECTED();
    return PickedHierarchy(objects);
}

STDMETHODIMP CRecordManager::GetObjectsAtPoint(SAFEARRAY** objects, long x, long y)
{
    // The point is only logged; the result does not depend on it.
    STANDIN_LOG("Recorder.GetObjectsAtPoint", Num(x), Num(y));
    if (!objects) return E_POINTER;
    *objects = nullptr;
    STANDIN_INJECTED();
    return PickedHierarchy(objects);
}

// ---- File locator -------------------------------------------------------------------------------------

STDMETHODIMP CFileLocator::LocateFile(BSTR path, long flags, BSTR* found, long reserved)
{
    STANDIN_LOG("FileLocator.LocateFile", Text(path), Num(flags), Num(reserved));
    if (!found) return E_POINTER;
    *found = nullptr;
    STANDIN_INJECTED();
    // Null and empty paths are rejected after the injection point, so an injected failure takes
    // precedence over E_INVALIDARG.
    if (!path || !*path) return E_INVALIDARG;
    return fw::ComGuard([&] {
        std::wstring local = LocalPath(path);
        // Returns S_FALSE with a null result when LocalPath maps to no existing file.
        return FileExists(local) ? CopyOut(local, found) : S_FALSE;
    });
}

STDMETHODIMP CFileLocator::ReportFileWritten(BSTR fullPath)
{
    STANDIN_LOG("FileLocator.ReportFileWritten", Text(fullPath));
    // Only logs; nothing is recorded about the written file.
    STANDIN_INJECTED();
    return S_OK;
}

// Both locator forms give the path as shown and the local file, when there is one.
static HRESULT LocateShownAndFull(BSTR path, BSTR* shownPath, BSTR* fullPath)
{
    // Neither string is set unless the local file exists. Then the shown form comes from
    // DisplayPath and the full form from LocalPath.
    if (!path || !*path) return E_INVALIDARG;
    return fw::ComGuard([&] {
        std::wstring local = LocalPath(path);
        if (!FileExists(local)) return S_FALSE;
        HRESULT hr = CopyOut(DisplayPath(path), shownPath);
        // The full path is copied only after the shown path succeeded.
        return SUCCEEDED(hr) ? CopyOut(local, fullPath) : hr;
    });
}

STDMETHODIMP CFileLocator::LocatePath(BSTR path, long flags, BSTR* shownPath, BSTR* fullPath)
{
    STANDIN_LOG("FileLocator.LocatePath", Text(path), Num(flags));
    if (!shownPath || !fullPath) return E_POINTER;
    *shownPath = *fullPath = nullptr;
    STANDIN_INJECTED();
    // Both locator methods share one answer, so a test sees the same result from either.
    return LocateShownAndFull(path, shownPath, fullPath);
}

STDMETHODIMP CFileLocator::LocateFullPath(BSTR path, long flags, BSTR* shownPath, BSTR* fullPath)
{
    STANDIN_LOG("FileLocator.LocateFullPath", Text(path), Num(flags));
    if (!shownPath || !fullPath) return E_POINTER;
    *shownPath = *fullPath = nullptr;
    STANDIN_INJECTED();
    return LocateShownAndFull(path, shownPath, fullPath);
}

// ---- Page host ----------------------------------------------------------------------------------------

STDMETHODIMP CPageHost::GetPageReadOnly(VARIANT_BOOL* readOnly)
{
    STANDIN_LOG("PageHost.GetPageReadOnly");
    if (!readOnly) return E_POINTER;
    *readOnly = VARIANT_FALSE;
    // Reads PageHost.ReadOnly; the flag is false unless the test answers nonzero.
    STANDIN_INJECTED();
    *readOnly = AnswerLong(L"PageHost.ReadOnly", 0) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

STDMETHODIMP CPageHost::GetReadOnly(VARIANT_BOOL* readOnly)
{
    STANDIN_LOG("PageHost.GetReadOnly");
    if (!readOnly) return E_POINTER;
    *readOnly = VARIANT_FALSE;
    // Reads the sheet-wide PageHost.SheetReadOnly, separate from the page's own flag.
    STANDIN_INJECTED();
    *readOnly = AnswerLong(L"PageHost.SheetReadOnly", 0) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

STDMETHODIMP CPageHost::GetForceDLXConfiguration(VARIANT_BOOL* force)
{
    STANDIN_LOG("PageHost.GetForceDLXConfiguration");
    if (!force) return E_POINTER;
    *force = VARIANT_FALSE;
    // The configuration is forced only when PageHost.ForceDLX is answered nonzero.
    STANDIN_INJECTED();
    *force = AnswerLong(L"PageHost.ForceDLX", 0) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

STDMETHODIMP CPageHost::GetApplyErrOkMsgBoxText(BSTR* text)
{
    STANDIN_LOG("PageHost.GetApplyErrOkMsgBoxText");
    if (!text) return E_POINTER;
    *text = nullptr;
    STANDIN_INJECTED();
    // The test can replace the text; otherwise the built-in wording is returned.
    return CopyOut(AnswerText(L"PageHost.ApplyErrText", L"Please complete the DLX configuration first."), text);
}

STDMETHODIMP CPageHost::GetCancelErrYesNoMsgBoxText(BSTR* text)
{
    STANDIN_LOG("PageHost.GetCancelErrYesNoMsgBoxText");
    if (!text) return E_POINTER;
    *text = nullptr;
    STANDIN_INJECTED();
    return CopyOut(AnswerText(L"PageHost.CancelErrText", L"The DLX configuration is not complete. Leave anyway?"),
                   text);
}

// ---- Host object table, mode object, plug-in manager ---------------------------------------------------

STDMETHODIMP CHostObjectTable::GetObject(BSTR name, IUnknown** object)
{
    STANDIN_LOG("HostObjectTable.GetObject", Text(name));
    if (!object) return E_POINTER;
    *object = nullptr;
    STANDIN_INJECTED();
    // Only this name is known, and it is compared case-sensitively. Any other name, or null, gives
    // E_INVALIDARG.
    if (!name || std::wcscmp(name, L"VRPluginMgrObject") != 0) return E_INVALIDARG;
    return NewObject<CPluginManager>(object);
}

STDMETHODIMP CHostObjectTable::GetModeObject(IUnknown** modeObject)
{
    STANDIN_LOG("HostObjectTable.GetModeObject");
    if (!modeObject) return E_POINTER;
    *modeObject = nullptr;
    STANDIN_INJECTED();
    // Created through NewObject, like the plug-in manager above.
    return NewObject<CModeObject>(modeObject);
}

STDMETHODIMP CHostObjectTable::GetMode(long* mode)
{
    STANDIN_LOG("HostObjectTable.GetMode");
    if (!mode) return E_POINTER;
    *mode = 0;
    STANDIN_INJECTED();
    *mode = AnswerLong(L"Host.Mode", 0);
    return S_OK;
}

STDMETHODIMP CHostObjectTable::GetServerConnection(IUnknown** connection)
{
    STANDIN_LOG("HostObjectTable.GetServerConnection");
    if (!connection) return E_POINTER;
    *connection = nullptr;
    STANDIN_INJECTED();
    // Connected unless the test answers Host.Connected with 0, which gives S_FALSE and a null
    // connection.
    if (!AnswerLong(L"Host.Connected", 1)) return S_FALSE;
    return NewObject<CServerConnection>(connection);
}

STDMETHODIMP CHostObjectTable::GetFileLockService(IUnknown** service)
{
    STANDIN_LOG("HostObjectTable.GetFileLockService");
    if (!service) return E_POINTER;
    *service = nullptr;
    STANDIN_INJECTED();
    // The lock service through which function library documents are opened under repository locks.
    return NewObject<CLibraryLockService>(service);
}

STDMETHODIMP CModeObject::GetEditState(long* state)
{
    STANDIN_LOG("ModeObject.GetEditState");
    if (!state) return E_POINTER;
    *state = 0;
    // The edit state is 0 unless the test answers Host.EditState.
    STANDIN_INJECTED();
    *state = AnswerLong(L"Host.EditState", 0);
    return S_OK;
}

STDMETHODIMP CModeObject::MarkChanged()
{
    STANDIN_LOG("ModeObject.MarkChanged");
    // MarkChanged and Reload only log, so a test can check that they were called.
    STANDIN_INJECTED();
    return S_OK;
}

STDMETHODIMP CModeObject::Reload()
{
    STANDIN_LOG("ModeObject.Reload");
    STANDIN_INJECTED();
    return S_OK;
}

STDMETHODIMP CModeObject::SetRack(IObjectRack* rack)
{
    STANDIN_LOG("ModeObject.SetRack", Ptr(rack));
    STANDIN_INJECTED();
    // Stored host-wide; GetRack reads it back through HostRack.
    SetHostRack(rack);
    return S_OK;
}

STDMETHODIMP CModeObject::GetRack(IObjectRack** rack)
{
    STANDIN_LOG("ModeObject.GetRack");
    if (!rack) return E_POINTER;
    *rack = nullptr;
    STANDIN_INJECTED();
    CComPtr<IUnknown> held;
    // HostRack returns an owned reference, released when held goes out of scope.
    held.Attach(HostRack());
    if (!held) return S_FALSE;
    // The stored rack is queried for IObjectRack, so a rack without that interface gives
    // E_NOINTERFACE.
    return held->QueryInterface(__uuidof(IObjectRack), reinterpret_cast<void**>(rack));
}

STDMETHODIMP CPluginManager::ResolvePath(BSTR path, BSTR* resolved)
{
    STANDIN_LOG("PluginManager.ResolvePath", Text(path));
    if (!resolved) return E_POINTER;
    *resolved = nullptr;
    STANDIN_INJECTED();
    if (!path || !*path) return E_INVALIDARG;
    // Resolves to the display form of the path, unlike ResolveFullPath, which uses MarkedPath.
    return fw::ComGuard([&] { return CopyOut(DisplayPath(path), resolved); });
}

STDMETHODIMP CPluginManager::ReportFileWritten(BSTR path)
{
    STANDIN_LOG("PluginManager.ReportFileWritten", Text(path));
    STANDIN_INJECTED();
    return S_OK;
}

LONG STDMETHODCALLTYPE CPluginManager::CanUseRelativePath(BSTR path)
{
    STANDIN_KNOWN_METHOD("PluginManager.CanUseRelativePath");
    // Call logs the invocation and carries any injected failure. With no HRESULT to return, a
    // failure gives 0.
    Call call(L"PluginManager.CanUseRelativePath", [&]() { return std::vector<Arg>{Text(path)}; });
    if (FAILED(call.Failure())) return 0;
    try {
        // Plain paths default to 1 and other forms to 0; a test answer overrides either.
        long fallback = ParsePath(path).form == PathForm::Plain ? 1 : 0;
        return AnswerLong(L"PluginManager.CanUseRelativePath", fallback);
    } catch (...) {
        return 0;
    }
}

LONG STDMETHODCALLTYPE CPluginManager::IsRelativeToTest(BSTR path)
{
    STANDIN_KNOWN_METHOD("PluginManager.IsRelativeToTest");
    Call call(L"PluginManager.IsRelativeToTest", [&]() { return std::vector<Arg>{Text(path)}; });
    if (FAILED(call.Failure())) return 0;
    try {
        // A path counts as relative to the test only when it is non-empty, in plain form, relative
        // by PathIsRelativeW, and a test folder is known. Example: a path that starts with a drive
        // fails PathIsRelativeW and gives 0.
        bool relative = path && *path && ParsePath(path).form == PathForm::Plain && PathIsRelativeW(path) &&
                        !TestFolder().empty();
        return AnswerLong(L"PluginManager.IsRelativeToTest", relative ? 1 : 0);
    } catch (...) {
        return 0;
    }
}

STDMETHODIMP CPluginManager::ResolveFullPath(BSTR path, long flags, BSTR* fullPath)
{
    STANDIN_LOG("PluginManager.ResolveFullPath", Text(path), Num(flags));
    if (!fullPath) return E_POINTER;
    *fullPath = nullptr;
    STANDIN_INJECTED();
    if (!path || !*path) return E_INVALIDARG;
    // Gives the marked form from MarkedPath rather than the display form.
    return fw::ComGuard([&] { return CopyOut(MarkedPath(path), fullPath); });
}

STDMETHODIMP CPluginManager::LockFile(BSTR path, long lockKind, FileLockInfo* info)
{
    STANDIN_LOG("PluginManager.LockFile", Text(path), Num(lockKind));
    if (!info) return E_POINTER;
    STANDIN_INJECTED();
    if (!path || !*path) return E_INVALIDARG;
    return fw::ComGuard([&] {
        // Locks are keyed by the local path, so paths that map to one local file share a lock.
        std::wstring key = LocalPath(path);
        std::wstring user = CurrentUser();
        std::wstring owner = LockOwner(key.c_str());
        // The lock is refused only when another user holds it, compared without case. No lock, or
        // a lock held by the caller, takes or renews it. Example: an owner and current user
        // differing only in case count as the same user.
        bool refused = !owner.empty() && _wcsicmp(owner.c_str(), user.c_str()) != 0;
        if (!refused) SetLockOwner(key.c_str(), user.c_str());
        std::wstring machine = CurrentMachine();
        std::wstring holder = refused ? owner : user;
        std::wstring message = refused ? L"The file is locked by " + owner + L"." : L"";
        // Any strings already in info are freed first, so repeated calls with the same info
        // replace them.
        BSTR* texts[] = {&info->Path, &info->User, &info->Machine, &info->Message};
        for (BSTR* text : texts) {
            SysFreeString(*text);
            *text = nullptr;
        }
        info->Path = SysAllocString(path);
        info->User = SysAllocString(holder.c_str());
        info->Machine = SysAllocString(machine.c_str());
        // Message stays null on success; on refusal it names the owner.
        info->Message = message.empty() ? nullptr : SysAllocString(message.c_str());
        info->LockKind = lockKind;
        // Even on refusal info describes the lock, and User is the owner who holds it.
        return refused ? STG_E_LOCKVIOLATION : S_OK;
    });
}

STDMETHODIMP CPluginManager::UnlockFile(BSTR path)
{
    STANDIN_LOG("PluginManager.UnlockFile", Text(path));
    STANDIN_INJECTED();
    if (!path || !*path) return E_INVALIDARG;
    return fw::ComGuard([&] {
        std::wstring key = LocalPath(path);
        std::wstring owner = LockOwner(key.c_str());
        // No lock gives S_FALSE. Another user's lock gives STG_E_LOCKVIOLATION and stays in place.
        if (owner.empty()) return S_FALSE;
        if (_wcsicmp(owner.c_str(), CurrentUser().c_str()) != 0) return STG_E_LOCKVIOLATION;
        SetLockOwner(key.c_str(), nullptr);
        return S_OK;
    });
}

STDMETHODIMP CPluginManager::GetCheckedOutUser(BSTR path, BSTR* user)
{
    STANDIN_LOG("PluginManager.GetCheckedOutUser", Text(path));
    if (!user) return E_POINTER;
    *user = nullptr;
    STANDIN_INJECTED();
    if (!path || !*path) return E_INVALIDARG;
    return fw::ComGuard([&] {
        std::wstring holder = CheckedOutUser(LocalPath(path).c_str());
        // No check-out gives S_FALSE with a null user.
        if (holder.empty()) return S_FALSE;
        HRESULT hr = CopyOut(holder, user);
        if (FAILED(hr)) return hr;
        // S_OK only for a check-out by somebody else.
        return _wcsicmp(holder.c_str(), CurrentUser().c_str()) != 0 ? S_OK : S_FALSE;
    });
}

// ---- Host application ---------------------------------------------------------------------------------

STDMETHODIMP CHostApplication::GetProperty(BSTR name, VARIANT* value)
{
    STANDIN_LOG("HostApplication.GetProperty", Text(name));
    if (!value) return E_POINTER;
    // value starts as VT_EMPTY, which is what the caller gets for a VT_NULL answer or when no
    // window handle is answered.
    VariantInit(value);
    STANDIN_INJECTED();
    return fw::ComGuard([&] {
        if (name && std::wcscmp(name, L"WindowHandle") == 0) {
            std::optional<CComVariant> answer = TakeAnswer(L"HostApp.WindowHandle");
            if (!answer || answer->vt == VT_NULL) return S_OK; // no main window: VT_EMPTY
            CComVariant handle;
            // Any answer convertible to a 32-bit integer is accepted; one that is not returns the
            // conversion error.
            HRESULT hr = handle.ChangeType(VT_I4, &*answer);
            return SUCCEEDED(hr) ? handle.Detach(value) : hr;
        }
        if (name && std::wcscmp(name, L"Installation Dir") == 0) {
            std::optional<CComVariant> answer = TakeAnswer(L"HostApp.InstallationDir");
            // With no answer, the folder of this module is returned as a BSTR.
            if (!answer) return CComVariant(StandinsFolder().c_str()).Detach(value);
            if (answer->vt == VT_NULL) return S_OK; // the host does not offer it (yet)
            return answer->CopyTo(value);
        }
        // Any other property name, or a null name, gives E_INVALIDARG.
        return E_INVALIDARG;
    });
}

STDMETHODIMP CHostApplication::ShowMessageBox(long reserved, BSTR text, long type, long hostValue1, long hostValue2,
                                              BSTR caption, int* result)
{
    STANDIN_LOG("HostApplication.ShowMessageBox", Num(reserved), Text(text), Hex(type), Num(hostValue1),
                Num(hostValue2), Text(caption));
    if (!result) return E_POINTER;
    *result = 0;
    STANDIN_INJECTED();
    return fw::ComGuard([&] {
        // Interactive mode shows a real box, owned by the answered window handle (0 gives no
        // owner), with a built-in caption when none is passed.
        if (AnswerLong(L"MessageBox.Interactive", 0)) {
            HWND owner = reinterpret_cast<HWND>(static_cast<LONG_PTR>(AnswerLong(L"HostApp.WindowHandle", 0)));
            *result = MessageBoxW(owner, text ? text : L"", caption && *caption ? caption : L"Vestrel Workbench",
                                  static_cast<UINT>(type));
            return S_OK;
        }
        // Otherwise the test's MessageBox.Result, converted to an integer, is taken as the button
        // pressed.
        std::optional<CComVariant> answer = TakeAnswer(L"MessageBox.Result");
        CComVariant button;
        if (answer && SUCCEEDED(button.ChangeType(VT_I4, &*answer))) {
            *result = static_cast<int>(button.lVal);
            return S_OK;
        }
        // Nobody expected this box: answer as a person pressing Enter would, and let the test know.
        NoteUnexpectedMessageBox(text ? text : L"");
        *result = DefaultButton(type);
        return S_OK;
    });
}

// ---- Common file dialog -------------------------------------------------------------------------------

const VARIANT* CCommonFileDialog::Property(const wchar_t* name) const
{
    // Linear search with exact, case-sensitive matching. The pointer is valid only until
    // properties_ next grows.
    for (const auto& p : properties_)
        if (p.first == name) return &p.second;
    return nullptr;
}

STDMETHODIMP CCommonFileDialog::Initialize(long mode, long flag)
{
    STANDIN_LOG("FileDialog.Initialize", Num(mode), Num(flag));
    STANDIN_INJECTED();
    // Must come before DoModal, which otherwise returns E_UNEXPECTED.
    initialized_ = true;
    mode_ = mode;
    return S_OK;
}

HRESULT CCommonFileDialog::ShowSystemDialog()
{
    // The host's filter form "Name|*.x|Name|*.y||" becomes the system's double-zero list.
    std::wstring filter;
    // Example: "Text|*.txt||" becomes Text\0*.txt\0\0 and then gets two more zeros.
    if (const VARIANT* f = Property(L"FileFilter"); f && f->vt == VT_BSTR && f->bstrVal) filter = f->bstrVal;
    for (wchar_t& c : filter)
        if (c == L'|') c = L'\0';
    // The two added zeros end the list even when the filter lacks a trailing ||.
    filter.push_back(L'\0');
    filter.push_back(L'\0');
    std::wstring title;
    if (const VARIANT* c = Property(L"SetDialogCaption"); c && c->vt == VT_BSTR && c->bstrVal) title = c->bstrVal;
    HWND owner = nullptr;
    // The parent window is taken only from a VT_I4 SetParentHWND value.
    if (const VARIANT* h = Property(L"SetParentHWND"); h && h->vt == VT_I4)
        owner = reinterpret_cast<HWND>(static_cast<LONG_PTR>(h->lVal));
    wchar_t file[MAX_PATH] = L"";
    OPENFILENAMEW ofn = {};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = owner;
    // A filter made only of the added zeros means none was set, so the dialog gets no filter.
    ofn.lpstrFilter = filter.size() > 2 ? filter.c_str() : nullptr;
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
    ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
    // Cancel and dialog errors both give S_FALSE, with path_ still empty from DoModal.
    if (!GetOpenFileNameW(&ofn)) return S_FALSE;
    path_ = file;
    return S_OK;
}

STDMETHODIMP CCommonFileDialog::DoModal()
{
    STANDIN_LOG("FileDialog.DoModal");
    STANDIN_INJECTED();
    if (!initialized_) return E_UNEXPECTED;
    return fw::ComGuard([&] {
        // Cleared first, so a cancelled or failed run leaves GetPath with nothing to return.
        path_.clear();
        if (AnswerLong(L"FileDialog.Interactive", 0)) return ShowSystemDialog();
        // Only an S_OK answer takes FileDialog.Path; any other answer is returned with no path.
        HRESULT answer = AnswerLong(L"FileDialog.Result", S_FALSE); // nobody there: cancelled
        if (answer == S_OK) path_ = AnswerText(L"FileDialog.Path", L"");
        return answer;
    });
}

STDMETHODIMP CCommonFileDialog::GetPath(BSTR* path)
{
    STANDIN_LOG("FileDialog.GetPath");
    if (!path) return E_POINTER;
    *path = nullptr;
    STANDIN_INJECTED();
    // With no chosen file the result is S_OK with a null path, not S_FALSE.
    if (path_.empty()) return S_OK;
    return CopyOut(path_, path);
}

STDMETHODIMP CCommonFileDialog::GetProperty(BSTR name, VARIANT* value)
{
    STANDIN_LOG("FileDialog.GetProperty", Text(name));
    if (!value) return E_POINTER;
    VariantInit(value);
    STANDIN_INJECTED();
    if (!name) return E_INVALIDARG;
    return fw::ComGuard([&] {
        // For OpenInReadOnly only, the test's read-only choice overrides any stored value; without
        // one, the stored property answers.
        if (std::wcscmp(name, L"OpenInReadOnly") == 0) {
            // The user's choice in the dialog, when the test made one.
            if (std::optional<CComVariant> choice = TakeAnswer(L"FileDialog.ReadOnly")) return choice->CopyTo(value);
        }
        const VARIANT* stored = Property(name);
        // Names never set give E_INVALIDARG.
        return stored ? VariantCopy(value, const_cast<VARIANT*>(stored)) : E_INVALIDARG;
    });
}

STDMETHODIMP CCommonFileDialog::SetProperty(BSTR name, VARIANT value)
{
    STANDIN_LOG("FileDialog.SetProperty", Text(name), Var(&value));
    STANDIN_INJECTED();
    if (!name || !*name) return E_INVALIDARG;
    return fw::ComGuard([&] {
        // Setting a name again overwrites its value in place, so each name is kept once.
        for (auto& p : properties_)
            if (p.first == name) return p.second.Copy(&value);
        properties_.emplace_back(name, CComVariant(value));
        return S_OK;
    });
}

// ---- Relative-path checker, current test ---------------------------------------------------------------

STDMETHODIMP CRelativePathChecker::MakeRelativePath(BSTR path, BSTR* relative)
{
    STANDIN_LOG("RelativePathChecker.MakeRelativePath", Text(path));
    if (!relative) return E_POINTER;
    *relative = nullptr;
    STANDIN_INJECTED();
    // Only null is rejected; an empty path is passed on to RelativeToTest.
    if (!path) return E_INVALIDARG;
    return fw::ComGuard([&] { return CopyOut(RelativeToTest(path), relative); });
}

LONG STDMETHODCALLTYPE CCurrentTest::GetStatus()
{
    STANDIN_KNOWN_METHOD("CurrentTest.GetStatus");
    Call call(L"CurrentTest.GetStatus");
    // With no HRESULT to return, an injected failure is reported as status 0.
    if (FAILED(call.Failure())) return 0;
    try {
        // The status is 1 unless the test answers CurrentTest.Status.
        return AnswerLong(L"CurrentTest.Status", 1);
    } catch (...) {
        return 0;
    }
}

} // namespace standin
