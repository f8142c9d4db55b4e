// The manager's file commands: new file, open by browsing, the recent files of the Open button, save and save
// as, the repository lock on files kept in the test-management repository, and the writing of the pending
// test associations when a file is saved.
#include "management/RecDlg.h"

#include <commctrl.h>

#include <cwchar>
#include <string>

#include "controls/PellMRUComboBox.h"
#include "core/ModuleState.h"
#include "frame/Edition.h"
#include "management/ScenarioListString.h"
#include "shared/BstrString.h"
#include "shared/FileUtils.h"
#include "shared/HostServices.h"
#include "shared/PathMarkers.h"
#include "shared/WindowUtils.h"
#include "subsystems/management_ids.h"
#if MENDPANE_EDITION == 8
#include "edition8/PXPathMarkers.h"
#endif

namespace {
// ProgID of the separate repository object that OnRecentFile creates to test-open a recent file
// before the manager's own repository is asked to open it.
const wchar_t kRepositoryProgId[] = L"Orrin.RecoveryRepository";
// The lock kind passed by every lock request in this file: browse open, recent file and save as.
constexpr long kLockKind = 6;
// Caps the recent-file list: LoadRecentFiles stops reading past it, and AddRecentFile drops the
// oldest entry to stay within it.
constexpr size_t kMaxRecentFiles = 4;

// The storage errors after which an open is retried read-only: the file exists, but another holder
// keeps it from being opened for writing.
bool IsSharingFailure(HRESULT hr)
{
    return hr == STG_E_ACCESSDENIED || hr == STG_E_LOCKVIOLATION || hr == STG_E_SHAREVIOLATION;
}

// Only paths carrying a path marker count as repository paths and get locked; for every other path
// LockScenarioFile returns S_OK without taking a lock.
bool IsRepositoryPath(const wchar_t* path)
{
#if MENDPANE_EDITION == 8
    (void)path;
    return false; // edition 8 keeps no repository locks
#else
    // kind only fills the required out parameter, and a null path counts as not a repository path.
    long kind = -1;
    return path && GetPathMarkerKind(path, &kind) == 0;
#endif
}

// Compares ignoring letter case; a null on either side never matches, so an empty recorded lock
// path never equals a new one.
bool SamePath(const wchar_t* a, const wchar_t* b)
{
    return a && b && _wcsicmp(a, b) == 0;
}

// The texts of a lock record, freed with it.
struct LockRecord {
    // Value-initialised so that the destructor frees null for any text the lock call left
    // unfilled; SysFreeString accepts null.
    FileLockInfo info{};
    ~LockRecord()
    {
        ::SysFreeString(info.Path);
        ::SysFreeString(info.User);
        ::SysFreeString(info.Machine);
        ::SysFreeString(info.Message);
    }
};

// The lock service is reached by querying the plug-in manager; an empty result means no service,
// which the callers turn into E_NOINTERFACE or a skipped unlock.
CComPtr<IRepositoryFileLock> GetFileLock()
{
    CComPtr<IPluginManager> manager;
    GetPluginManager(&manager);
    CComQIPtr<IRepositoryFileLock> locks(manager.p);
    return CComPtr<IRepositoryFileLock>(locks.p);
}
} // namespace

// ---- locks ------------------------------------------------------------------------------------------------

HRESULT RecDlg::LockScenarioFile(BSTR path, long kind, FileLockInfo* record, bool* taken)
{
    // taken reports only a lock this call took: it stays false on the early S_OK for plain paths
    // and when the lock fails.
    if (taken) *taken = false;
    if (!IsRepositoryPath(path)) return S_OK;
    CComPtr<IRepositoryFileLock> locks = GetFileLock();
    if (!locks) return E_NOINTERFACE;
    HRESULT hr = locks->LockFile(path, kind, record);
    if (SUCCEEDED(hr) && taken) *taken = true;
    return hr;
}

HRESULT RecDlg::UnlockScenarioFile(BSTR path)
{
    // Only a lock the manager holds is released; with m_locked false the service is not asked at
    // all.
    if (!m_locked) return S_OK;
    CComPtr<IRepositoryFileLock> locks = GetFileLock();
    if (!locks) return E_NOINTERFACE;
    // A null path releases the recorded path, so a caller can give back exactly what was taken
    // without knowing it.
    HRESULT hr = locks->UnlockFile(path ? path : m_lockedPath.m_str);
    // The bookkeeping clears only on success, so after a failed unlock the manager still counts
    // the lock as held and a later call tries again.
    if (SUCCEEDED(hr)) {
        m_locked = false;
        m_lockedPath.Empty();
    }
    return hr;
}

void RecDlg::CommitLock(const CComBSTR& newPath, bool newLocked)
{
    // The old lock is released unless the new file holds a lock on the same path, compared
    // ignoring case; a switch to an unlocked file (newLocked false) always releases it.
    if (m_locked && !(newLocked && SamePath(m_lockedPath, newPath))) UnlockScenarioFile(m_lockedPath);
    // Only a lock taken for the new file is recorded, so after a switch to an unlocked file the
    // manager holds none.
    if (newLocked) {
        m_locked = true;
        m_lockedPath = newPath;
    }
}

void RecDlg::AbandonLock(const CComBSTR& newPath, bool newLocked)
{
    // Nothing goes back when no lock was taken, or when the path is the one the manager held
    // before the command, since that lock stays with the open file.
    if (!newLocked || (m_locked && SamePath(m_lockedPath, newPath))) return;
    // Released directly through the service rather than UnlockScenarioFile, because m_locked and
    // m_lockedPath still describe the file that stays open.
    if (CComPtr<IRepositoryFileLock> locks = GetFileLock()) locks->UnlockFile(newPath);
}

void RecDlg::ShowLockFailure(const FileLockInfo& record)
{
    CString text = LoadText(IDS_LOCK_FAILED);
    // The service's explanation is appended only when it supplied non-empty text.
    if (record.Message && *record.Message) {
        text += L":\r\n";
        text += record.Message;
    }
    MessageBox(text, LoadText(IDS_MGR_CAPTION), MB_OK | MB_ICONERROR);
}

void RecDlg::GetCurrentFilePath(BSTR* path)
{
    // A null out parameter is ignored; otherwise *path stays null on every failure below.
    if (!path) return;
    *path = nullptr;
    if (!m_repository) return;
    CComBSTR file;
    if (FAILED(m_repository->GetFilePath(&file)) || !file) return;
#if MENDPANE_EDITION != 8
    CComBSTR converted;
    // Outside edition 8 the stored path is converted before it is handed out; a failed conversion
    // yields null, not the unconverted path.
    if (FAILED(ConvertScenarioPath(&converted, file, 0))) return;
    *path = converted.Detach();
#else
    *path = file.Detach();
#endif
}

void RecDlg::ShowReadOnlyMessage()
{
    Message(IDS_READ_ONLY_FILE, MB_OK);
}

// ---- the save question ---------------------------------------------------------------------------------

bool RecDlg::AskToSaveChanges()
{
    // Scenarios still waiting for their association count as unsaved work: a save writes them.
    if (!m_modified && !AssociationsWaiting()) return true;
    // Yes lets the command go on only when the save succeeded and left no association waiting, so
    // a failed association write after a good save still stops it; No goes on with the changes
    // given up.
    const int answer = Message(IDS_SAVE_CHANGES, MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL) return false;
    if (answer == IDYES) return SaveFile() && !AssociationsWaiting();
    return true;
}

// ---- new file ---------------------------------------------------------------------------------------------

void RecDlg::OnNewFile()
{
    if (!m_repository) return;
    if (!AskToSaveChanges()) return;
    OfferCheckIn();
    // An open with no path gives an untitled file; if it fails, the old file, its flags and its
    // lock all stay as they were.
    if (FAILED(m_repository->Open(nullptr, 0))) return;
    // An empty path with no new lock releases whatever lock the old file held.
    CommitLock(CComBSTR(), false);
    // The scenarios waiting for the old file's save are not the new file's.
    DropPendingAssociations();
    m_untitled = true;
    m_readOnly = false;
    m_modified = false;
    m_fileText = LoadText(IDS_UNTITLED);
    UpdateData(FALSE);
    m_list.DeleteAllItems();
    // Emptying the list deselects without a notification: the old file's description goes here.
    ShowNoSelection();
}

// ---- open -------------------------------------------------------------------------------------------------

bool RecDlg::BrowseScenarioFile(bool open, BSTR* path)
{
    if (!m_repository || !path) return false;
    *path = nullptr;
    CBstrString filter;
    filter.LoadModuleString(IDS_SCENARIO_FILE_FILTER);
    CString caption = LoadText(open ? IDS_OPEN_RECOVERY_FILE : IDS_SAVE_RECOVERY_FILE);
    // The host dialog's file-system button is offered only when GetZBKMode returns false.
    const long fileSystemButton = GetZBKMode() ? 0 : 1;
#if MENDPANE_EDITION == 11
    // The editions differ only in the trailing arguments their host dialog takes.
    HRESULT hr = ShowHostOpenFileDialog(L"", filter, path, open ? 1 : 0, 0, fileSystemButton, caption, L"", L"", 1, 1,
                                        nullptr, 0, m_hWnd);
#elif MENDPANE_EDITION == 10
    HRESULT hr = ShowHostOpenFileDialog(L"", filter, path, open ? 1 : 0, 0, fileSystemButton, caption, L"", L"", 1, 1,
                                        nullptr);
#else
    HRESULT hr = ShowHostOpenFileDialog(L"", filter, path, open ? 1 : 0, 0, fileSystemButton, caption, L"", L"");
#endif
    // Only S_OK counts as a choice: other success codes and a blank path both return false.
    return hr == S_OK && !IsBlankText(*path);
}

void RecDlg::OnOpenFile()
{
    OpenScenarioFile(0, nullptr, nullptr);
}

bool RecDlg::OpenScenarioFile(long reopen, BSTR version, BSTR versionLabel)
{
    // Attached before any return, so the caller's strings are freed on every path out of this
    // method, early ones included.
    CComBSTR ownedVersion, ownedLabel; // the callee frees them
    ownedVersion.Attach(version);
    ownedLabel.Attach(versionLabel);
    if (!m_repository) return false;
    // Only a plain Open asks the save question; reopen forms go straight on.
    if (reopen == 0 && !AskToSaveChanges()) return false;

    CComBSTR fileToOpen, pathToLock;
    bool readOnly = false;
    // A plain Open browses for the file; a reopen or a named version works on the file currently
    // shown.
    if (reopen == 0 && !ownedVersion) {
        CComBSTR chosen;
        if (!BrowseScenarioFile(true, &chosen)) return false;
        pathToLock = chosen;
        CComBSTR resolved;
        // The chosen path is the one locked, while the resolved path, when resolution yields one,
        // is opened and shown; the version-control read-only check is made only in that case.
        if (SUCCEEDED(ResolveScenarioPath(chosen, &resolved)) && resolved.Length() > 0) {
            fileToOpen = resolved;
            readOnly = ReadOnlyByVersionControl(chosen);
        } else {
            fileToOpen = chosen;
        }
    } else {
        // Without version control the file is not one to lock: only the lock of the open file is kept.
        fileToOpen = m_fileText.GetString();
        VersionControlledReopen(pathToLock, readOnly);
    }

    LockRecord record;
    bool newLocked = false;
    // A read-only open takes no lock, and neither does one with no path to lock.
    if (!readOnly && pathToLock) {
        HRESULT hr = LockScenarioFile(pathToLock, kLockKind, &record.info, &newLocked);
        if (FAILED(hr)) {
            // Edition 10 fails without telling the lock failure.
            if constexpr (!edition::kIs10) ShowLockFailure(record.info);
            return false;
        }
    }

    // Read once: the value 1 is used up by this open, while other values stay set for later opens.
    const long reopenAfter = m_reopenAfterVersionControl;
    if (reopenAfter == 1) m_reopenAfterVersionControl = 0;
    // The plain Open is used only with no version and no reopen mode; OpenVersion opens read-only
    // whenever a version is named.
    auto openIt = [&](bool asReadOnly) {
        if (!ownedVersion && reopenAfter == 0) return m_repository->Open(fileToOpen, asReadOnly ? 1 : 0);
        return m_repository->OpenVersion(fileToOpen, ownedVersion, reopenAfter, ownedVersion || asReadOnly ? 1 : 0);
    };
    if (ownedVersion) readOnly = true;
    HRESULT hr = openIt(readOnly);
    if (FAILED(hr)) {
        // Only a sharing failure earns a read-only retry; any other failure, or a failed retry,
        // gives back the lock taken above and leaves the old file in place.
        if (!IsSharingFailure(hr) || FAILED(openIt(true))) {
            AbandonLock(pathToLock, newLocked);
            return false;
        }
        ShowReadOnlyMessage();
        m_readOnly = true;
    } else {
        m_readOnly = readOnly;
    }

    // The lock is committed only after the open succeeded, which also releases the old file's
    // lock.
    CommitLock(pathToLock, newLocked);
    DropPendingAssociations();
    m_fileText = fileToOpen.m_str;
    UpdateData(FALSE);
    AddRecentFile(m_fileText);
    m_untitled = false;
    m_modified = false;
    RefillList();
    ShowNoSelection();
    SelectRow(0);
    m_list.SetFocus();
    UpdateVersionControlMenu();
    return true;
}

// ---- recent files -----------------------------------------------------------------------------------------

bool RecDlg::LoadRecentFiles()
{
    if (!m_rack) return false;
    CComPtr<ITestOptions> item;
    if (FAILED(GetReplayRecoveryItem(m_rack, &item))) return false;
    CComBSTR value;
    // A failed read leaves the list untouched; the entries read get consecutive command ids from
    // the first one.
    if (FAILED(ReadSettingsText(item, L"", SettingsKey::RecoveryManagerMRU, value))) return false;
    UINT id = ID_MGR_RECENT_FIRST;
    for (const CString& path : PellMRUComboBox::SplitEntries(value)) {
        if (m_recentFiles.size() >= kMaxRecentFiles) break;
        m_recentFiles.push_back(RecentFile{path, id++});
    }
    return true;
}

bool RecDlg::SaveRecentFiles()
{
    if (!m_rack) return false;
    CComPtr<ITestOptions> item;
    if (FAILED(GetReplayRecoveryItem(m_rack, &item))) return false;
    std::vector<CString> paths;
    for (const RecentFile& entry : m_recentFiles) paths.push_back(entry.path);
    // A path holding ";" is quoted so that it reads back whole.
    CString joined = PellMRUComboBox::JoinEntries(paths);
    return SUCCEEDED(WriteSettingsText(item, L"", SettingsKey::RecoveryManagerMRU, joined, kDefaultValue));
}

void RecDlg::AddRecentFile(const wchar_t* path)
{
    if (!path) return;
    // CString comparison is exact, so a path differing only in letter case is added as a new
    // entry.
    for (const RecentFile& entry : m_recentFiles)
        if (entry.path == path) return;
    UINT id = 0;
    // When full, the oldest entry's command id is reused: with four entries, adding a fifth path
    // removes the front entry and gives its id to the new one.
    if (m_recentFiles.size() >= kMaxRecentFiles) {
        id = m_recentFiles.front().commandId;
        RemoveRecentFile(0);
        // The menu refused to remove the oldest entry, so the list is still full and the path is
        // not added.
        if (m_recentFiles.size() >= kMaxRecentFiles) return;
    } else {
        // Otherwise the lowest id in the recent-file range that no entry uses.
        for (UINT candidate = ID_MGR_RECENT_FIRST; candidate <= ID_MGR_RECENT_LAST && !id; ++candidate) {
            bool used = false;
            for (const RecentFile& entry : m_recentFiles) used = used || entry.commandId == candidate;
            if (!used) id = candidate;
        }
    }
    if (!id) return;
    // The entry is recorded only when its menu item was added, so list positions match menu
    // positions.
    if (m_open.AddMenuItem(id, path, MF_ENABLED)) m_recentFiles.push_back(RecentFile{CString(path), id});
}

void RecDlg::RemoveRecentFile(UINT position)
{
    // position indexes both the deque and the menu; the entry leaves the list only after its menu
    // item was removed.
    if (position >= kMaxRecentFiles || position >= m_recentFiles.size()) return;
    if (m_open.RemoveMenuItem(position)) m_recentFiles.erase(m_recentFiles.begin() + position);
}

void RecDlg::OnRecentFileCommand(UINT id)
{
    OnRecentFile(id);
}

void RecDlg::OnRecentFile(UINT commandId)
{
    if (!m_repository || !m_rack) return;
    if (!AskToSaveChanges()) return;
    size_t position = 0;
    while (position < m_recentFiles.size() && m_recentFiles[position].commandId != commandId) ++position;
    if (position >= m_recentFiles.size()) return;
    // Copied, because RemoveRecentFile below may erase the entry it comes from.
    const CString entryPath = m_recentFiles[position].path;

    // The probe opens the file read-only to test that it exists, without touching the manager's
    // open file.
    CComPtr<IRecoveryRepository> probe;
    if (FAILED(probe.CoCreateInstance(kRepositoryProgId, nullptr, CLSCTX_ALL))) return;
    CComQIPtr<IObjectRackClient> client(probe.p);
    if (!client || FAILED(client->SetRack(m_rack))) return;

    CComBSTR path(entryPath.GetString());
#if MENDPANE_EDITION != 8
    CComBSTR converted;
    if (SUCCEEDED(ConvertScenarioPath(&converted, entryPath, 0)) && converted.Length() > 0) path = converted;
#endif
    HRESULT hr = probe->Open(path, 1);
    // A missing file is told and dropped from the list; any other failure returns without a
    // message.
    if (hr == STG_E_FILENOTFOUND || hr == STG_E_PATHNOTFOUND) {
        Message(IDS_FILE_NOT_FOUND, MB_OK, entryPath);
        RemoveRecentFile(static_cast<UINT>(position));
        return;
    }
    if (FAILED(hr)) return;

    // Checked on the converted path, which is also the one locked and opened.
    const bool readOnly = ReadOnlyByVersionControl(path);
    LockRecord record;
    bool newLocked = false;
    if (!readOnly && FAILED(LockScenarioFile(path, kLockKind, &record.info, &newLocked))) return;

    // With the lock taken, the manager's own repository now opens the file, read-only when version
    // control requires it.
    hr = m_repository->Open(path, readOnly ? 1 : 0);
    if (FAILED(hr)) {
        if (!IsSharingFailure(hr)) {
            AbandonLock(path, newLocked);
            return;
        }
        // The probe already holds the file read-only: it becomes the manager's file.
        m_repository = probe;
        ShowReadOnlyMessage();
        m_readOnly = true;
    } else {
        m_readOnly = readOnly;
    }

    CommitLock(path, newLocked);
    DropPendingAssociations();
    m_fileText = entryPath;
    UpdateData(FALSE);
    AddRecentFile(m_fileText);
    m_untitled = false;
    m_modified = false;
    RefillList();
    ShowNoSelection();
    SelectRow(0);
    m_list.SetFocus();
    UpdateVersionControlMenu();
}

// ---- save -------------------------------------------------------------------------------------------------

void RecDlg::OnSave()
{
    SaveFile();
}

void RecDlg::OnSaveAs()
{
    SaveFileAs();
}

bool RecDlg::SaveFile()
{
    if (!m_repository) return false;
    // An untitled file has no path yet, so saving it becomes Save As.
    if (m_untitled) return SaveFileAs();
    if (!m_modified) {
        // The file is saved, but the associations its save should have written failed: they are tried again.
        if (AssociationsWaiting()) WriteAssociationsAfterSave();
        return true;
    }
    // Saves to the file's current path; on failure m_modified stays set and no association is
    // written.
    if (FAILED(m_repository->Save(nullptr, 0))) {
        Message(IDS_SAVE_FAILED, MB_OK);
        return false;
    }
    m_modified = false;
    WriteAssociationsAfterSave();
    return true;
}

CComBSTR RecDlg::WithDefaultExtension(const wchar_t* path)
{
    // Example: an absolute "C:\Tests\rec" becomes "C:\Tests\rec.wkz", while "C:\Tests.v2\rec" is
    // kept as typed, since a "." anywhere in the path counts.
    CComBSTR result(path);
    if (!path) return result;
    bool qualifies = IsAbsolutePath(path);
#if MENDPANE_EDITION != 8
    long kind = -1;
    qualifies = qualifies || GetPathMarkerKind(path, &kind) == 0;
#else
    // Edition 8 qualifies a path by its own two marker checks instead.
    qualifies = qualifies || GetPXPathKind(path) == 0 || IsRootMarkedPath(path) == 0;
#endif
    if (qualifies && !std::wcschr(path, L'.')) result.Append(L".wkz");
    return result;
}

bool RecDlg::SaveFileAs()
{
    if (!m_repository) return false;
    CComBSTR chosen;
    if (!BrowseScenarioFile(false, &chosen)) return false;
    CComBSTR path = WithDefaultExtension(chosen);

    // The lock comes before anything is written: a file that another user holds locked is never replaced,
    // and the manager stays on the file it had, with that file's lock.
    LockRecord record;
    bool newLocked = false;
    // For a plain path the lock call succeeds without a lock, so only a failed repository lock
    // stops here.
    if (FAILED(LockScenarioFile(path, kLockKind, &record.info, &newLocked))) {
        ShowLockFailure(record.info);
        return false;
    }
    if (FAILED(m_repository->Save(path, 1))) {
        // The new lock goes back; the old file's lock was never released, because CommitLock is
        // reached only after a successful save.
        AbandonLock(path, newLocked);
        Message(IDS_SAVE_FAILED, MB_OK);
        return false;
    }
    m_modified = false;
    CommitLock(path, newLocked);
    CComBSTR resolved;
    // Shows the resolved form when resolution yields a non-empty one, otherwise the saved path
    // with its extension.
    CComBSTR fileText = SUCCEEDED(ResolveScenarioPath(path, &resolved)) && resolved.Length() > 0 ? resolved : path;
    m_fileText = fileText.m_str;
    AddRecentFile(m_fileText);
    m_untitled = false;
    UpdateData(FALSE);
    WriteAssociationsAfterSave();
    UpdateVersionControlMenu();
    return true;
}

void RecDlg::WriteAssociationsAfterSave()
{
    // Only scenarios waiting to be associated make a failure worth telling: the test's list written back
    // unchanged is lost on nobody.
    const bool pending = !m_pendingCurrent.Empty() || !m_pendingDefault.Empty();
    if (!WritePendingAssociations() && pending) Message(IDS_ASSOCIATION_WRITE_FAILED, MB_OK | MB_ICONEXCLAMATION);
}

// ---- pending associations ---------------------------------------------------------------------------------

bool RecDlg::WritePendingAssociations()
{
    // Failing here writes nothing, so both lists stay pending for a later save.
    if (!m_rack) return false;
    CComPtr<ITestOptions> item;
    if (FAILED(GetReplayRecoveryItem(m_rack, &item))) return false;
    // Reads the file text from the dialog; that text is the file name stored in each new entry and
    // compared against the listed ones.
    UpdateData(TRUE);
    const CComBSTR fileText(m_fileText.GetString());
    std::wstring duplicates, refusedNames;
    std::vector<std::wstring> reported;

    // The test's list is written at every save, with nothing to add as it stands; the defaults only when
    // something is added.
    auto write = [&](const wchar_t* key, PendingAssociations& pending, SettingsFlags flags, bool always) {
        CComBSTR old;
        if (FAILED(ReadSettingsText(item, L"", key, old))) return false;
        ScenarioList current;
        ParseScenarioList(old, current);
        std::vector<ScenarioListEntry> additions;
        for (const PendingAssociations::Pair& pair : pending.Pairs()) {
            bool listed = false;
            // Edition 8 skips the listed check, so every pending pair is added.
            if constexpr (!edition::kIs8) {
                for (const ScenarioListEntry& entry : current.entries)
                    listed = listed || (entry.file == fileText && entry.name == pair.second);
            }
            // A pair already listed for this file is not added again, and its name is reported
            // once however many pairs repeat it.
            if (listed) {
                bool known = false;
                for (const std::wstring& name : reported) known = known || name == pair.second.m_str;
                if (!known) {
                    duplicates += L"\n";
                    duplicates += pair.second.m_str;
                    reported.emplace_back(pair.second.m_str);
                }
                continue;
            }
            ScenarioListEntry entry;
            entry.file = fileText;
            entry.name = pair.second;
            entry.enabled = true;
            // New entries start enabled and activate on error.
            entry.activation = kActivationOnError;
            additions.push_back(std::move(entry));
        }
        // Nothing to add to a list that is written only on additions: its pairs are cleared
        // without writing.
        if (additions.empty() && !always) {
            pending.Clear();
            return true;
        }
        // Starting from the stored text means the current test's list is written back unchanged
        // when there is nothing to add.
        CComBSTR value = old;
        if (!additions.empty()) {
            // With no stored text there is nothing to add to: the write fails and the pairs stay
            // pending.
            if (!old) return false;
            std::vector<size_t> refused;
            // AddToStoredList reports the indices of additions it refused; their names are
            // gathered for one message.
            value = AddToStoredList(old, additions, &refused);
            for (size_t i : refused) {
                refusedNames += L"\n";
                refusedNames += additions[i].name.m_str;
            }
        }
        // A null value is written as an empty text.
        if (FAILED(WriteSettingsText(item, L"", key, value.m_str ? value.m_str : L"", flags))) return false;
        // Written: these pairs are done, also when the other list fails after this.
        pending.Clear();
        return true;
    };

    // The current test's list goes first: if it fails, neither list is written; if the defaults
    // then fail, only their pairs stay pending.
    if (!write(SettingsKey::CurrentTestList(), m_pendingCurrent, kCurrentTestValue, true)) return false;
    if (!write(SettingsKey::RecoveryDefScenarios, m_pendingDefault, kDefaultValue, false)) return false;
    DropPendingAssociations();

    if constexpr (!edition::kIs8) {
        // Outside edition 8, the names that were already associated are told through the host's
        // message box.
        if (!duplicates.empty()) {
            CBstrString text;
            text.FormatModuleResource(IDS_ALREADY_ASSOCIATED, duplicates.c_str());
            HostMessageBoxSimple(text, LoadText(IDS_MGR_CAPTION), MB_ICONEXCLAMATION);
        }
    }
    // Additions the list refused are told after everything was written, so the method still
    // reports success.
    if (!refusedNames.empty()) {
        CString text;
        text.Format(LoadText(IDS_ASSOCIATION_REFUSED), refusedNames.c_str());
        MessageBox(text, LoadText(IDS_MGR_CAPTION), MB_OK | MB_ICONEXCLAMATION);
    }
    return true;
}
