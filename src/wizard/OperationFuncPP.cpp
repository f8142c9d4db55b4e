/*
 * Builds a function-call recovery operation. The tester names a library through the recent list,
 * by typing a path or by browsing, and the page loads it. Edition 8 reads the file text; the other
 * editions open the library through the host's lock service after a version-control check, and
 * keep each opened document on the sheet. The page parses the text and lists the functions whose
 * parameter count suits the trigger's prototype, along with new functions already pending on the
 * sheet for that library. The tester either selects one of them or defines a new function, whose
 * header follows the typed name. Next checks a new function, creates the action, appends it to the
 * sheet's operations and stores any new text in the sheet's m_newFunctions, keyed by full path and
 * name.
 */
#include "wizard/OperationFuncPP.h"

#include "com/ComBSTR.h"
#include "com/ComVariant.h"
#include "core/ModuleState.h"
#include "frame/Edition.h"
#include "subsystems/wizard_function_ids.h"
#include "subsystems/wizard_ids.h"
#include "shared/BstrString.h"
#include "shared/HostServices.h"
#include "shared/PathMarkers.h"
#include "ui/DataExchange.h"
#include "wizard/FunctionLibraryText.h"
#include "wizard/WizardPS.h"

#if MENDPANE_EDITION == 8
#include "edition8/LibraryAppend.h"
#endif

namespace {

// The parse-node kind of a function declaration.
constexpr long kFunctionNode = 14;

// Runs visit for every function declaration node under node, in the parser's order.
template <class Visit>
void ForEachFunctionNode(IScriptParseNode* node, const Visit& visit)
{
    // A node whose kind cannot be read is skipped together with its subtree.
    if (!node) return;
    long kind = -1;
    if (FAILED(node->GetKind(&kind))) return;
    if (kind == kFunctionNode) {
        // The search does not descend into a function node, so declarations nested inside one are
        // never visited.
        visit(node);
        return;
    }
    CComPtr<IScriptParseNodes> children;
    if (FAILED(node->GetChildren(&children)) || !children) return;
    children->Reset();
    for (;;) {
        CComPtr<IScriptParseNode> child;
        ULONG fetched = 0;
        // Enumeration ends at the first reply other than S_OK, including S_FALSE at the end of the
        // list.
        if (children->Next(1, &child, &fetched) != S_OK || fetched == 0 || !child) break;
        ForEachFunctionNode(child.p, visit);
    }
}

const wchar_t kParserProgId[] = L"Orrin.VBScriptParser";
const wchar_t kActionProgId[] = L"Orrin.FunctionCallRecoveryAction";
const wchar_t kRecentLibrariesValue[] = L"RecoveryFuncLibMRU";
// The recent-library list keeps at most this many entries.
constexpr UINT kRecentLibraries = 4;
// How the file locator is asked for a library.
constexpr long kLocateLibrary = 5;
// Item data of the function list: a pending new function of this wizard run, or one of the library.
constexpr DWORD_PTR kLibraryFunction = 0;
// The list holds both kinds of entry, and OnFunctionSelected reads this value to decide where an
// entry's text comes from.
constexpr DWORD_PTR kPendingFunction = 1;
#if MENDPANE_EDITION != 8
const wchar_t kVersionControlProgId[] = L"Orrin.PXVersionControl";
// Version statuses that keep a library read-only for the tester.
constexpr long kCheckedIn = 0;
constexpr long kCheckedOutToOther = 2;
// Lock states whose holder record names who holds the lock.
constexpr long kHeldByUser = 2;
constexpr long kHeldByUserElsewhere = 3;

// Nulling the fields makes a second call on the same holder harmless. OpenLibraryForEditing relies
// on this when it frees holder again after the lock-violation path.
void FreeHolder(LibraryLockHolder& holder)
{
    ::SysFreeString(holder.User);
    ::SysFreeString(holder.Machine);
    holder.User = holder.Machine = nullptr;
}
#endif

CString LoadText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

} // namespace

BEGIN_MESSAGE_MAP(OperationFuncPP, WizardPPBase)
    ON_BN_CLICKED(IDC_WIZ_FUNC_BROWSE, OnBrowseLibrary)
    ON_CBN_KILLFOCUS(IDC_WIZ_FUNC_LIBRARY, OnLibraryKillFocus)
    ON_CBN_SELENDOK(IDC_WIZ_FUNC_LIST, OnFunctionSelected)
    ON_CONTROL_RESULT(MRUCN_VALIDATE, IDC_WIZ_FUNC_LIBRARY, OnLibraryChosen)
    ON_EN_CHANGE(IDC_WIZ_FUNC_TEXT, OnFunctionTextChanged)
    ON_EN_CHANGE(IDC_WIZ_FUNC_NAME, OnFunctionNameChanged)
    ON_BN_CLICKED(IDC_WIZ_FUNC_DEFINE, OnDefineNewFunction)
    ON_BN_CLICKED(IDC_WIZ_FUNC_SELECT, OnSelectFunction)
    ON_COMMAND(ID_HELP, OnHelp)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

OperationFuncPP::OperationFuncPP() : WizardPPBase(IDD_WIZ_OPERATION_FUNC, kMiddlePage)
{
    m_backPage = IDD_WIZ_SELECT_OPERATION;
    m_nextPage = IDD_WIZ_OPERATION_LIST;
    m_psp.dwFlags |= PSP_HASHELP;
    m_choosing = 0;
    m_blocked = 0;
    // The pending name starts at the default so a newly defined function already has a name.
    m_pendingName = funclib::kDefaultFunctionName;
}

OperationFuncPP::~OperationFuncPP()
{
    // The parse nodes held in the map are released before the parser that produced them.
    m_libraryFunctions.clear();
    m_parser.Release();
}

void OperationFuncPP::DoDataExchange(CDataExchange* dx)
{
    WizardPPBase::DoDataExchange(dx);
    DDX_Control(dx, IDC_WIZ_FUNC_PROTOTYPE, m_prototypeLabel);
    DDX_Control(dx, IDC_WIZ_FUNC_NAME_LABEL, m_nameLabel);
    DDX_Control(dx, IDC_WIZ_FUNC_LIBRARY, m_libraryBox);
    DDX_Control(dx, IDC_WIZ_FUNC_TEXT, m_textEdit);
    DDX_Control(dx, IDC_WIZ_FUNC_NAME, m_nameEdit);
    DDX_Control(dx, IDC_WIZ_FUNC_LIST, m_functionList);
    DDX_Control(dx, IDC_WIZ_FUNC_DEFINE, m_defineRadio);
    DDX_Control(dx, IDC_WIZ_FUNC_SELECT, m_selectRadio);
}

BOOL OperationFuncPP::OnInitDialog()
{
    WizardPPBase::OnInitDialog();
    // Without a parser the recent list is not loaded, and ListLibraryText later refuses every
    // library.
    if (FAILED(m_parser.CoCreateInstance(kParserProgId, nullptr, CLSCTX_ALL)) || !m_parser) return TRUE;
    WizardPS* sheet = GetWizardSheet();
    if (!sheet || !sheet->m_rack) return TRUE;
    if (CComPtr<ITestOptions> options = sheet->RackObject<ITestOptions>(L"TestOptions")) {
        CComBSTR settingsKey;
        if (SUCCEEDED(options->GetRegistryPath(&settingsKey)) && settingsKey.Length() > 0) {
            CString key;
            // The recent list lives in HKEY_CURRENT_USER under the options' registry path plus
            // "\ReplayRecovery". An empty path from the options skips the loading.
            key.Format(L"%s\\%s", static_cast<const wchar_t*>(settingsKey), L"ReplayRecovery");
            m_libraryBox.LoadFromRegistry(HKEY_CURRENT_USER, key, kRecentLibrariesValue, kRecentLibraries);
        }
    }
    return TRUE;
}

BOOL OperationFuncPP::OnSetActive()
{
    WizardPPBase::OnSetActive();
    // Each activation starts over: no new function, an incomplete page and disabled function
    // controls, until a library loads.
    ResetNewFunction();
    SetPageComplete(false);
    EnableFunctionControls(false);
    WizardPS* sheet = GetWizardSheet();
    long type = -1;
    funclib::Prototype prototype;
    // No trigger, or a trigger type without a prototype, leaves the page incomplete with
    // everything disabled.
    if (!sheet || !sheet->m_trigger || FAILED(sheet->m_trigger->GetType(&type)) ||
        !funclib::PrototypeForTrigger(type, prototype))
        return TRUE;
    m_prototype = prototype.text;
    m_prototypeKind = prototype.kind;
    m_parameterCount = prototype.parameters;
    m_prototypeLabel.SetWindowText(LoadText(IDS_WIZ_FUNC_PROTOTYPE) + L": " + m_prototype);
    // The new-function text starts from the prototype, so it matches the trigger's parameter
    // shape.
    m_pendingText = funclib::NewFunctionText(m_prototype);
    // Only a library shown as an entry of the list is reloaded; typed text waits for Enter or for
    // the box to lose focus.
    if (m_libraryBox.GetWindowTextLength() > 0 && m_libraryBox.GetCurSel() >= 0) {
        // The library shown is loaded again, as a choice from the list would load it.
        OnLibraryChosen();
    }
    UpdateData(FALSE);
    return TRUE;
}

// ---- controls ------------------------------------------------------------------------------------------------

void OperationFuncPP::SetEditText(CEdit& edit, const wchar_t* text)
{
    // While the flag is set, the EN_CHANGE handlers ignore the change, so text set by the page
    // does not count as the tester's edit.
    m_settingText = true;
    edit.SetWindowText(text);
    m_settingText = false;
}

void OperationFuncPP::EnableFunctionControls(bool loaded)
{
    m_functionList.EnableWindow(loaded);
    m_selectRadio.EnableWindow(loaded);
    // Defining a new function also needs a library that is not read-only (m_blocked). Selecting
    // only needs a loaded library.
    const bool define = loaded && !m_blocked;
    for (CWnd* control : {static_cast<CWnd*>(&m_defineRadio), static_cast<CWnd*>(&m_nameLabel),
                          static_cast<CWnd*>(&m_prototypeLabel), static_cast<CWnd*>(&m_nameEdit),
                          static_cast<CWnd*>(&m_textEdit)})
        control->EnableWindow(define);
}

void OperationFuncPP::SetSelectMode(bool select)
{
    // In select mode both edit boxes only show the chosen function; the list is usable only in
    // that mode.
    m_textEdit.SetReadOnly(select);
    m_nameEdit.SetReadOnly(select);
    m_functionList.EnableWindow(select);
}

void OperationFuncPP::ResetNewFunction()
{
    SetEditText(m_textEdit, L"");
    SetEditText(m_nameEdit, L"");
    m_functionList.ResetContent();
    m_pendingName = funclib::kDefaultFunctionName;
    m_pendingText = funclib::NewFunctionText(m_prototype);
}

void OperationFuncPP::UpdateDefineCompleteness()
{
    SetPageComplete(!m_pendingText.IsEmpty() && !m_pendingName.IsEmpty());
}

void OperationFuncPP::RewriteFunctionHeader()
{
    // Example: a typed name of "  Recover1 " is trimmed to "Recover1", and the header is rewritten
    // only when that changes the text.
    CString name = m_pendingName;
    name.Trim();
    CString rewritten;
    // The header names the function exactly as the action will call it: the name without its margins.
    if (funclib::RewriteFunctionHeader(m_textEdit.GetWindowText(), name, rewritten) &&
        rewritten != m_textEdit.GetWindowText()) {
        SetEditText(m_textEdit, rewritten);
        m_pendingText = rewritten;
    }
}

void OperationFuncPP::OnFunctionTextChanged()
{
    // Changes made by SetEditText, and edits while define mode is off, leave the pending text
    // alone.
    if (m_settingText || m_defineRadio.GetCheck() != BST_CHECKED) return;
    m_pendingText = m_textEdit.GetWindowText();
    UpdateDefineCompleteness();
}

void OperationFuncPP::OnFunctionNameChanged()
{
    if (m_settingText || m_defineRadio.GetCheck() != BST_CHECKED) return;
    m_pendingName = m_nameEdit.GetWindowText();
    // The header is rewritten before the completeness check, so the check sees the text as it now
    // stands.
    RewriteFunctionHeader();
    UpdateDefineCompleteness();
}

void OperationFuncPP::OnDefineNewFunction()
{
    SetSelectMode(false);
    // Going back to define mode restores the pending text and name, which survive time spent in
    // select mode.
    SetEditText(m_textEdit, m_pendingText);
    SetEditText(m_nameEdit, m_pendingName);
    UpdateDefineCompleteness();
}

void OperationFuncPP::OnSelectFunction()
{
    SetSelectMode(true);
    OnFunctionSelected();
}

void OperationFuncPP::OnFunctionSelected()
{
    SetEditText(m_textEdit, L"");
    SetEditText(m_nameEdit, L"");
    SetSelectMode(true);
    const int index = m_functionList.GetCurSel();
    CString name;
    DWORD_PTR data = kLibraryFunction;
    // With no current item, the name stays empty and the item is treated as a library function;
    // the empty-name check below then makes the page incomplete.
    if (index >= 0) {
        m_functionList.GetLBText(index, name);
        data = m_functionList.GetItemData(index);
    }
    // This edition takes any choice from the list as a complete page (an empty one is taken back below).
    if constexpr (edition::kIs8) SetPageComplete(true);
    WizardPS* sheet = GetWizardSheet();
    // A pending function's text comes from the sheet, looked up by this library's full path and
    // the listed name.
    if (data == kPendingFunction) {
        if (!sheet) return;
        auto pending = sheet->FindNewFunction(m_currentFullPath.c_str(), name);
        if (pending != sheet->m_newFunctions.end()) {
            CString kept(pending->second);
            // This edition keeps the text as typed: its line breaks become CR LF once when shown again.
            if constexpr (edition::kIs8) kept.Remove(L'\r');
            SetEditText(m_textEdit, funclib::ShownStoredText(kept));
        }
        SetEditText(m_nameEdit, name);
        return;
    }
    if (name.IsEmpty()) {
        SetPageComplete(false);
        return;
    }
    // A library function's text comes from its parse node. A name missing from the map leaves both
    // boxes empty.
    auto function = m_libraryFunctions.find(name);
    if (function == m_libraryFunctions.end() || !function->second) return;
    CComBSTR text;
    if (SUCCEEDED(function->second->GetText(&text))) SetEditText(m_textEdit, funclib::ShownLibraryText(text));
    SetEditText(m_nameEdit, name);
}

// ---- choosing the library ------------------------------------------------------------------------------------

LRESULT OperationFuncPP::OnLibraryChosen()
{
    m_blocked = 0;
    const int index = m_libraryBox.GetCurSel();
    if (index < 0) return 0;
    CString text;
    m_libraryBox.GetLBText(index, text);
    // Set while loading, so message boxes that take the focus from the library box do not start a
    // second load in OnLibraryKillFocus.
    m_choosing = 1;
    const LoadResult result = LoadLibrary(text);
    // The chosen text is dealt with, loaded or not: leaving the box does not load it once more.
    m_currentLibrary = text;
    EnableFunctionControls(result == LoadResult::Loaded);
    m_choosing = 0;
    // A library the tester only declined to save now is still a good entry of the recent list.
    return result == LoadResult::Failed ? 0 : 1;
}

void OperationFuncPP::CommitLibraryText(const wchar_t* text)
{
    m_blocked = 0;
    // Without a text argument, the box's own edit text is the path.
    CString path = text ? CString(text) : m_libraryBox.GetWindowText();
    const int entry = m_libraryBox.FindStringExact(-1, path);
    m_currentLibrary = path;
    const LoadResult result = LoadLibrary(path);
    // A path that failed to load is removed from the list. A path that loaded, or whose save was
    // declined, is selected when already listed and added when not.
    if (result == LoadResult::Failed) {
        if (entry >= 0) m_libraryBox.DeleteString(static_cast<UINT>(entry));
    } else if (entry >= 0) {
        m_libraryBox.SetCurSel(entry);
    } else {
        m_libraryBox.AddString(path);
    }
    // Only a loaded library enables the function controls; a declined one leaves them disabled.
    EnableFunctionControls(result == LoadResult::Loaded);
}

void OperationFuncPP::OnDestroy()
{
    // Set before the base class destroys the window, so a focus loss during destruction loads
    // nothing.
    m_closing = true;
    WizardPPBase::OnDestroy();
}

void OperationFuncPP::OnLibraryKillFocus()
{
    // The box loses the focus as the wizard closes too: nothing is opened then.
    if (m_choosing || m_closing) return;
    const CString text = m_libraryBox.GetWindowText();
    // A library is loaded only when the text differs from the last library dealt with, so a focus
    // change without an edit does nothing.
    if (text.Compare(m_currentLibrary) != 0) CommitLibraryText(text);
}

BOOL OperationFuncPP::PreTranslateMessage(MSG* msg)
{
    // Enter typed in the box's edit child, whose parent is the combo, commits the typed path.
    // Returning TRUE keeps the key from going on to the dialog.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN && m_libraryBox.m_hWnd &&
        ::GetParent(msg->hwnd) == m_libraryBox.m_hWnd) {
        CommitLibraryText();
        if (m_libraryBox.GetDroppedState()) m_libraryBox.ShowDropDown(FALSE);
        return TRUE;
    }
    return WizardPPBase::PreTranslateMessage(msg);
}

void OperationFuncPP::OnBrowseLibrary()
{
    CComBSTR path;
    const CString filter = LoadText(IDS_WIZ_FUNC_FILTER);
    // Passed as 0 when GetZBKMode() is nonzero, else 1.
    const long fileSystemButton = GetZBKMode() != 0 ? 0 : 1;
#if MENDPANE_EDITION == 11
    const HRESULT hr = ShowHostOpenFileDialog(L"", filter, &path, 1, 1, fileSystemButton, L"", L"", L"", 1, 1, nullptr, 0, m_hWnd);
#elif MENDPANE_EDITION == 10
    const HRESULT hr = ShowHostOpenFileDialog(L"", filter, &path, 1, 1, fileSystemButton, L"", L"", L"", 1, 1, nullptr);
#else
    const HRESULT hr = ShowHostOpenFileDialog(L"", filter, &path, 1, 1, fileSystemButton, L"", L"", L"");
#endif
    // Any result other than S_OK, S_FALSE included, leaves the page unchanged.
    if (hr != S_OK) return;
    CComBSTR resolved;
    // The resolved path is used only when resolution succeeds with a non-empty result; otherwise
    // the chosen path is kept.
    if (SUCCEEDED(ResolveScenarioPath(path, &resolved)) && resolved.Length() > 0) path = resolved;
    CommitLibraryText(path);
}

// ---- loading a library -----------------------------------------------------------------------------------------

OperationFuncPP::LoadResult OperationFuncPP::LoadLibrary(const wchar_t* path)
{
    // Every earlier listing, pending text and path is cleared first, so a failed load leaves an
    // empty, incomplete page.
    ResetNewFunction();
    SetPageComplete(false);
    m_currentFullPath.clear();
    m_libraryFunctions.clear();
    m_declaredNames.clear();
    m_libraryText.clear();
    WizardPS* sheet = GetWizardSheet();
    if (!sheet || !path || !*path) return LoadResult::Failed;
#if MENDPANE_EDITION == 8
    // No lock and no library object: the file is read as it stands, and Finish appends to it itself.
    std::wstring fullPath, text;
    if (!ReadLibraryFile(path, fullPath, text)) return LoadResult::Failed;
    m_currentFullPath = fullPath;
    // Edition 8 parses the file's text directly; a text that does not parse clears the path again.
    if (!ListLibraryText(text.c_str())) {
        m_currentFullPath.clear();
        return LoadResult::Failed;
    }
#else
    CComPtr<IFileLocator3> locator = sheet->RackObject<IFileLocator3>(L"RACK_FILE_LOCATOR");
    if (!locator) return LoadResult::Failed;
    CComBSTR shown, fullPath;
    // The library is known by its located full path from here on; that path keys the sheet's open
    // libraries and new functions.
    if (FAILED(locator->LocateFullPath(CComBSTR(path), kLocateLibrary, &shown, &fullPath)) || fullPath.Length() == 0)
        return LoadResult::Failed;

    // A library this wizard run opened already is used as it was opened: opening it again would collide
    // with its own lock.
    const CBstrString key(static_cast<const wchar_t*>(fullPath));
    CComPtr<IFunctionLibraryDocument> library;
    bool reused = false;
    auto open = sheet->m_openLibraries.find(key);
    if (open != sheet->m_openLibraries.end() && open->second) {
        library = open->second;
        // A reused library keeps the read-only state it was opened with, as recorded in the
        // sheet's m_readOnlyLibraries.
        m_blocked = sheet->m_readOnlyLibraries.count(key) ? 1 : 0;
        reused = true;
    } else {
        const HRESULT hr = OpenLibraryForEditing(fullPath, path, &library);
        // E_ABORT means the tester declined to save the library's unsaved changes; the caller
        // keeps such a path in the list.
        if (hr == E_ABORT) return LoadResult::Declined;
        if (FAILED(hr) || !library) return LoadResult::Failed;
    }
    m_currentFullPath = static_cast<const wchar_t*>(fullPath);
    if (!ListLibraryFunctions(library)) {
        // Only a library opened by this call is unlocked here; a reused one stays the sheet's.
        if (!reused) library->Unlock();
        m_currentFullPath.clear();
        return LoadResult::Failed;
    }
    if (!reused) {
        // The library is recorded with its read-only state, so a later load reuses both.
        sheet->m_openLibraries[key] = library;
        if (m_blocked)
            sheet->m_readOnlyLibraries.insert(key);
        else
            sheet->m_readOnlyLibraries.erase(key);
    }
#endif

    // With functions listed, the first one is selected. With none, a read-only library allows
    // nothing and the page stays incomplete; otherwise define mode opens with the pending text.
    if (m_functionList.GetCount() > 0) {
        SetSelectMode(true);
        m_functionList.SetCurSel(0);
        m_selectRadio.SetCheck(BST_CHECKED);
        m_defineRadio.SetCheck(BST_UNCHECKED);
        OnFunctionSelected();
        SetPageComplete(true);
    } else {
        SetSelectMode(false);
        if (m_blocked) {
            SetPageComplete(false);
            m_selectRadio.SetCheck(BST_UNCHECKED);
            m_defineRadio.SetCheck(BST_UNCHECKED);
            m_selectRadio.EnableWindow(FALSE);
        } else {
            m_defineRadio.SetCheck(BST_CHECKED);
            m_selectRadio.SetCheck(BST_UNCHECKED);
            m_selectRadio.EnableWindow(FALSE);
            OnDefineNewFunction();
            SetPageComplete(true);
        }
    }
    return LoadResult::Loaded;
}

#if MENDPANE_EDITION == 8
bool OperationFuncPP::ReadLibraryFile(const wchar_t* path, std::wstring& fullPath, std::wstring& text)
{
    fullPath.clear();
    text.clear();
    WizardPS* sheet = GetWizardSheet();
    CComPtr<IFileLocator> locator = sheet ? sheet->RackObject<IFileLocator>(L"RACK_FILE_LOCATOR") : nullptr;
    if (!locator) return false;
    CComBSTR located;
    // A library that is not there, or cannot be read, is no library the tester can use: told, not ignored.
    if (FAILED(locator->LocateFile(CComBSTR(path), kLocateLibrary, &located, 0)) || located.Length() == 0 ||
        !libappend::ReadLibraryText(located, text)) {
        TellNotALibrary();
        return false;
    }
    fullPath = static_cast<const wchar_t*>(located);
    return true;
}

void OperationFuncPP::TellNotALibrary()
{
    MessageBox(LoadText(IDS_WIZ_FUNC_NOT_A_LIBRARY), LoadText(IDS_WIZ_MESSAGE_CAPTION), MB_OK);
}
#else
HRESULT OperationFuncPP::OpenLibraryForEditing(const wchar_t* fullPath, const wchar_t* shownPath,
                                               IFunctionLibraryDocument** library)
{
    if (!library) return E_POINTER;
    *library = nullptr;
    if (!GetWizardSheet()) return E_NOINTERFACE;
    CComPtr<IHostObjectTable> table;
    // A failed table creation leaves link null, which the check below turns into E_NOINTERFACE.
    CreateHostObjectTable(&table);
    CComQIPtr<IHostServerLink> link(table.p);
    CComPtr<IUnknown> serviceObject;
    if (!link || FAILED(link->GetFileLockService(&serviceObject)) || !serviceObject) return E_NOINTERFACE;
    CComQIPtr<ILibraryLockService> service(serviceObject.p);
    if (!service) return E_NOINTERFACE;

    const CString caption = LoadText(IDS_WIZ_MESSAGE_CAPTION);
    long readOnly = 0;
    // Version control knows a library by its repository path: the located path when it is one, else the
    // path the tester gave in its repository form.
    CComBSTR versionPath(fullPath);
#if MENDPANE_EDITION != 8
    // A located path that carries a path marker is converted from the tester's path. If the
    // conversion fails, the full path is kept.
    if (GetPathMarkerKind(fullPath, nullptr) != 0) {
        CComBSTR marked;
        if (SUCCEEDED(ConvertScenarioPath(&marked, shownPath, 0)) && marked.Length() > 0) versionPath = marked;
    }
#endif
    const long status = GetLibraryVersionStatus(versionPath);
    // Checked in, or checked out to someone else, means the library is opened read-only, and
    // m_blocked limits the page to selecting. Only edition 11 warns the tester.
    if (status == kCheckedIn || status == kCheckedOutToOther) {
        m_blocked = 1;
        readOnly = 1;
        if constexpr (edition::kIs11) {
            CString text;
            text.Format(LoadText(IDS_WIZ_FUNC_VERSION_BLOCKED).GetString(), shownPath);
            HostMessageBox(text, MB_ICONEXCLAMATION, 0, -1, nullptr);
        }
    }

    const CComBSTR path(fullPath);
    CComPtr<IUnknown> object;
    long lockState = 0;
    LibraryLockHolder holder{};
    // The first attempt honours readOnly.
    HRESULT hr = service->OpenLibrary(path, readOnly, -1, &object, &lockState, &holder);
    if (FAILED(hr) || !object) {
        // A failure other than a lock violation is reported as a path not found. A success without
        // an object becomes E_FAIL.
        if (hr != STG_E_LOCKVIOLATION) {
            FreeHolder(holder);
            CString text;
            text.Format(LoadText(IDS_WIZ_FUNC_PATH_NOT_FOUND).GetString(), shownPath);
            HostMessageBoxSimple(text, caption, MB_ICONERROR);
            return FAILED(hr) ? hr : E_FAIL;
        }
        CString text;
        // Only these two lock states have a holder whose user and machine can be named in the
        // message.
        if (lockState == kHeldByUser || lockState == kHeldByUserElsewhere)
            text.Format(LoadText(IDS_WIZ_FUNC_LOCKED_BY).GetString(), shownPath, holder.User ? holder.User : L"",
                        holder.Machine ? holder.Machine : L"");
        else
            text.Format(LoadText(IDS_WIZ_FUNC_NOT_LOCKED).GetString(), shownPath);
        FreeHolder(holder);
        object.Release();
        LibraryLockHolder again{};
        // On a lock violation the library is opened again read-only. A result that is readable
        // only puts the page into select-only mode.
        hr = service->OpenLibrary(path, 1, -1, &object, &lockState, &again);
        FreeHolder(again);
        if (!object) {
            // Not even readable: the tester learns why the library cannot be used.
            HostMessageBoxSimple(text, caption, MB_ICONEXCLAMATION);
            return E_NOINTERFACE;
        }
        m_blocked = 1;
        HostMessageBoxSimple(text + LoadText(IDS_WIZ_FUNC_SELECT_ONLY), caption, MB_ICONEXCLAMATION);
    }
    // Frees the holder of the first attempt; after the lock-violation path it is already empty.
    FreeHolder(holder);

    CComQIPtr<IFunctionLibraryDocument> document(object.p);
    if (!document) return E_NOINTERFACE;
    CComQIPtr<IPersistFile> file(object.p);
    // Unsaved changes must be saved before the library is used. Yes saves to the document's
    // current file; No unlocks it and ends in E_ABORT.
    if (file && file->IsDirty() == S_OK) {
        if (HostMessageBoxSimple(LoadText(IDS_WIZ_FUNC_UNSAVED), caption, MB_YESNO) == IDYES) {
            file->Save(nullptr, FALSE);
        } else {
            document->Unlock();
            return E_ABORT;
        }
    }
    *library = document.Detach();
    return S_OK;
}

long OperationFuncPP::GetLibraryVersionStatus(const wchar_t* path)
{
    CComPtr<IVersionControl> control;
    // Every failure on the way to a status gives kStatusNotApplicable, which neither blocking
    // status matches, so the library can be edited.
    if (FAILED(control.CoCreateInstance(kVersionControlProgId, nullptr, CLSCTX_ALL)) || !control) return kStatusNotApplicable;
    CComPtr<IUnknown> connection;
    GetRepositoryConnection(&connection);
    control->SetServerConnection(connection);
    WizardPS* sheet = GetWizardSheet();
    CComQIPtr<IObjectRackClient> client(control.p);
    if (!sheet || !sheet->m_rack || !client || FAILED(client->SetRack(sheet->m_rack))) return kStatusNotApplicable;
    if (!IsVersionControlUsable(control, path)) return kStatusNotApplicable;
    long status = kStatusNotApplicable;
    // A status that could not be read is no status: the library is not taken for checked in.
    if (FAILED(control->GetFileStatus(CComBSTR(path), 0, &status))) return kStatusNotApplicable;
    return status;
}

bool OperationFuncPP::IsVersionControlUsable(IVersionControl* control, const wchar_t* path)
{
    // Version control counts only for a path without a marker, while it is connected and enabled,
    // and only when IsUnderVersionControl reports exactly 1.
    if (!control || GetPathMarkerKind(path, nullptr) != 0) return false;
    VARIANT_BOOL connected = VARIANT_FALSE, enabled = VARIANT_FALSE;
    if (FAILED(control->GetState(&connected, &enabled)) || connected != VARIANT_TRUE || enabled != VARIANT_TRUE) return false;
    long underControl = 0;
    return SUCCEEDED(control->IsUnderVersionControl(&underControl)) && underControl == 1;
}

bool OperationFuncPP::ListLibraryFunctions(IFunctionLibraryDocument* library)
{
    MENDPANE_MANAGE_STATE();
    if (!m_parser || !GetWizardSheet() || !library) return false;
    CComBSTR text;
    if (FAILED(library->GetText(&text))) return false;
    // A library with no text is parsed as an empty one.
    return ListLibraryText(text.m_str ? text.m_str : L"");
}
#endif

bool OperationFuncPP::ListLibraryText(const wchar_t* text)
{
    MENDPANE_MANAGE_STATE();
    WizardPS* sheet = GetWizardSheet();
    if (!m_parser || !sheet || !text) return false;
    m_functionList.ResetContent();
    m_libraryFunctions.clear();
    m_declaredNames.clear();
    // The whole text is kept so ValidateNewFunctionName can look for subs of the same name.
    m_libraryText = text;
    if (FAILED(m_parser->Reset())) return false;
    CComVariant source(text);
    long declarations = 0;
    // A text that does not parse is reported as no library, and the load fails.
    if (FAILED(m_parser->Parse(source, &declarations))) {
#if MENDPANE_EDITION == 8
        TellNotALibrary();
#else
        HostMessageBoxSimple(LoadText(IDS_WIZ_FUNC_NOT_A_LIBRARY), LoadText(IDS_WIZ_MESSAGE_CAPTION), 0);
#endif
        return false;
    }
    // A text with no declarations still loads; only pending functions may then be listed.
    if (declarations != 0) {
        CComPtr<IScriptParseNode> root;
        if (FAILED(m_parser->GetFunctions(&root)) || !root) return false;
        CollectFunctions(root, m_parameterCount);
    }
    for (const auto& [key, pending] : sheet->m_newFunctions) {
        // Pending functions belong to the library whose full path matches, ignoring case.
        if (::CompareStringOrdinal(key.first.c_str(), -1, m_currentFullPath.c_str(), -1, TRUE) != CSTR_EQUAL) continue;
        const int index = m_functionList.AddString(key.second.c_str());
        if (index >= 0) m_functionList.SetItemData(index, kPendingFunction);
    }
    return true;
}

void OperationFuncPP::CollectFunctions(IScriptParseNode* node, long count)
{
    ForEachFunctionNode(node, [&](IScriptParseNode* function) { CollectFunction(function, count); });
}

void OperationFuncPP::CollectFunction(IScriptParseNode* node, long count)
{
    CComBSTR declaration;
    if (FAILED(node->GetDeclaration(&declaration))) return;
    const CString name = funclib::FunctionNameOf(declaration);
    if (name.IsEmpty()) return;
    // Every declared name is taken, whatever its parameters: a new function may not repeat any of them.
    m_declaredNames.insert(name);
    // Only functions whose parameter count matches the prototype are offered for selection.
    if (!funclib::ParameterCountMatches(funclib::CountParameters(declaration), count)) return;
    const bool listed = m_libraryFunctions.count(name) != 0;
    // For a repeated name the later declaration replaces the map entry, but the list keeps a
    // single entry. Two "Recover" functions show once, with the later text.
    m_libraryFunctions[name] = node;
    if (listed) return;
    const int index = m_functionList.AddString(name);
    if (index >= 0) m_functionList.SetItemData(index, kLibraryFunction);
}

// ---- Next ------------------------------------------------------------------------------------------------------

bool OperationFuncPP::ValidateNewFunctionName(const CString& name)
{
    WizardPS* sheet = GetWizardSheet();
    if (!sheet || name.IsEmpty() || !funclib::IsScriptIdentifier(name)) return false;
    // Refused when the name matches a listed entry, pending or from the library, as the combo box
    // looks it up.
    if (m_functionList.FindStringExact(-1, name) >= 0) return false;
    if (m_declaredNames.count(name)) return false;
    // Subs share the one name space of the script with the functions.
    if (funclib::DeclaresProcedure(m_libraryText, name)) return false;
    // Also refused when the sheet already holds a pending function of that name for this library.
    if (sheet->FindNewFunction(m_currentFullPath.c_str(), name) != sheet->m_newFunctions.end()) return false;
    // The text must declare the function under exactly the name the action calls.
    return funclib::FunctionNameOf(m_textEdit.GetWindowText()) == name;
}

UINT OperationFuncPP::CheckNewFunctionText(const CString& text, const CString& name) const
{
    // A parser of its own: the page's parser still stands behind the listed functions.
    CComPtr<IVBScriptParser> parser;
    if (FAILED(parser.CoCreateInstance(kParserProgId, nullptr, CLSCTX_ALL)) || !parser) return IDS_WIZ_FUNC_TEXT_NOT_PARSED;
    long declarations = 0;
    CComPtr<IScriptParseNode> root;
    // A parser that cannot be created, text that does not parse, or text without declarations is
    // reported as not parsed.
    if (FAILED(parser->Reset()) || FAILED(parser->Parse(CComVariant(text.GetString()), &declarations)) || declarations == 0 ||
        FAILED(parser->GetFunctions(&root)) || !root)
        return IDS_WIZ_FUNC_TEXT_NOT_PARSED;
    size_t functions = 0;
    bool named = false;
    ForEachFunctionNode(root.p, [&](IScriptParseNode* node) {
        ++functions;
        CComBSTR declaration;
        if (SUCCEEDED(node->GetDeclaration(&declaration)) && funclib::FunctionNameOf(declaration) == name) named = true;
    });
    // The parser must see the function itself, not only accept the text.
    if (!named) return IDS_WIZ_FUNC_TEXT_NOT_PARSED;
    // Anything more would go into the library unlisted and unchecked, its names included.
    if (functions != 1 || funclib::DeclaredProcedures(text.str()).size() != 1) return IDS_WIZ_FUNC_TEXT_OTHER_PROCEDURES;
    return 0;
}

CString OperationFuncPP::ActionLibraryPath(const CString& shown) const
{
#if MENDPANE_EDITION == 8
    CComBSTR resolved;
    if (SUCCEEDED(ResolveScenarioPath(shown, &resolved)) && resolved.Length() > 0) return CString(resolved.m_str);
    return shown;
#else
    CComBSTR resolved;
    const bool converted = SUCCEEDED(ConvertScenarioPath(&resolved, shown, 0)) && resolved.Length() > 0;
    if (!converted) return shown;
    // In edition 11 a path relative to the test stays as the tester wrote it; any other path takes
    // its converted form.
    if constexpr (edition::kIs11) {
        if (IsTestPathRelative(shown)) return shown;
    }
    return CString(resolved.m_str);
#endif
}

LRESULT OperationFuncPP::OnWizardNext()
{
    WizardPS* sheet = GetWizardSheet();
    // Without a loaded library, Next stays on the page.
    if (!sheet || m_currentFullPath.empty()) return -1;
    const bool define = m_defineRadio.GetCheck() == BST_CHECKED;
    // The trimmed name comes from the edit box in both modes, so a selected function is called by
    // its listed name.
    CString name = m_nameEdit.GetWindowText();
    name.Trim();
    if (define && !ValidateNewFunctionName(name)) {
        HostMessageBoxSimple(LoadText(IDS_WIZ_FUNC_INVALID_NAME), LoadText(IDS_WIZ_MESSAGE_CAPTION), 0);
        return -1;
    }
    if (define) {
        if (const UINT refusal = CheckNewFunctionText(m_textEdit.GetWindowText(), name)) {
            CString message;
            // The refusal's string is formatted with the function's name.
            message.Format(LoadText(refusal).GetString(), name.GetString());
            HostMessageBoxSimple(message, LoadText(IDS_WIZ_MESSAGE_CAPTION), 0);
            return -1;
        }
    }
    if (name.IsEmpty()) return -1;
    const CString shown = m_libraryBox.GetWindowText();
    // The action names the library by the box's text, in the form from ActionLibraryPath; the
    // sheet maps that form to the full path below.
    const CString library = ActionLibraryPath(shown);
    const CString text = m_textEdit.GetWindowText();

    CComPtr<IFunctionCallRecoveryAction> call;
    if (FAILED(call.CoCreateInstance(kActionProgId, nullptr, CLSCTX_ALL)) || !call) return -1;
    if (FAILED(call->put_FunctionName(CComBSTR(name))) || FAILED(call->put_Library(CComBSTR(library))) ||
        FAILED(call->put_PrototypeKind(m_prototypeKind)))
        return -1;
    CComQIPtr<IRecoveryAction> action(call.p);
    if (!action) return -1;
    sheet->m_operations.push_back(action);
    // Links the action's library text to the located path for the later steps of the wizard.
    sheet->m_libraryFullPaths[CBstrString(library)] = m_currentFullPath;
    if (define) {
        auto existing = sheet->FindNewFunction(m_currentFullPath.c_str(), name);
        if (existing != sheet->m_newFunctions.end()) sheet->m_newFunctions.erase(existing);
        // This edition's Finish trims the text itself as it appends it to the file.
        sheet->m_newFunctions[{m_currentFullPath, name.str()}] =
            CComBSTR(edition::kIs8 ? text : funclib::StoredFunctionText(text));
    }
    return WizardPPBase::OnWizardNext();
}

void OperationFuncPP::OnHelp() { ShowHelp(L"Recovery_Scenario_Wizard_Function.htm"); }
