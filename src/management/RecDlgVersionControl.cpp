// The manager's version-control commands for scenario files kept in the test-management repository: the
// Version Control menu and its states, the warning for a file checked out to another user, the check-in offer
// before the user leaves a file checked out to them, check in, check out, undo check out, the version and
// baseline histories, and the refresh that makes the host read the test's scenario list again. Edition 8 has
// no version control: there these members do nothing.
#include "management/RecDlg.h"

#include "frame/Edition.h"
#include "management/ScenarioListString.h"
#include "shared/HostServices.h"
#include "shared/PathMarkers.h"
#include "subsystems/management_ids.h"
#include "subsystems/management_versioncontrol_ids.h"

#if MENDPANE_EDITION != 8

// A null version or label is passed on as null, not as an empty string.
bool RecDlg::VersionControlOwner::OpenScenarioFile(long reopen, const wchar_t* version, const wchar_t* label)
{
    // The dialog frees what it is handed: it gets copies.
    return dialog->OpenScenarioFile(reopen, version ? ::SysAllocString(version) : nullptr,
                                    label ? ::SysAllocString(label) : nullptr);
}

void RecDlg::VersionControlOwner::EnableVersionControlMenu(bool checkIn, bool checkOut, bool undoCheckOut,
                                                           bool versionHistory, bool baselineHistory)
{
    dialog->EnableVersionControlMenu(checkIn, checkOut, undoCheckOut, versionHistory, baselineHistory);
}

// A file counts only when the path has a marker kind that reads without error and is not the
// attach kind, the version-control object exists and reports both connected and enabled, and
// IsUnderVersionControl returns exactly 1.
bool RecDlg::IsVersionControlledFile(const wchar_t* path)
{
    long kind = -1;
    if (!path || GetPathMarkerKind(path, &kind) != 0 || kind == kMarkerAttach) return false;
    if (!m_scenarioVersionControl) return false;
    // Both start false, so a GetState call that writes nothing counts as disconnected.
    VARIANT_BOOL connected = VARIANT_FALSE, enabled = VARIANT_FALSE;
    m_scenarioVersionControl->GetState(&connected, &enabled);
    if (connected != VARIANT_TRUE || enabled != VARIANT_TRUE) return false;
    return m_scenarioVersionControl->IsUnderVersionControl() == 1;
}

// Each of the five flags maps to one menu command; a false flag both grays and disables its item.
void RecDlg::EnableVersionControlMenu(bool checkIn, bool checkOut, bool undoCheckOut, bool versionHistory,
                                      bool baselineHistory)
{
    const struct {
        UINT id;
        bool on;
    } items[] = {{ID_MGR_CHECK_IN, checkIn},
                 {ID_MGR_CHECK_OUT, checkOut},
                 {ID_MGR_UNDO_CHECK_OUT, undoCheckOut},
                 {ID_MGR_VERSION_HISTORY, versionHistory},
                 {ID_MGR_BASELINE_HISTORY, baselineHistory}};
    for (const auto& item : items)
        m_versionControl.EnableMenuItem(item.id, item.on ? MF_ENABLED : (MF_GRAYED | MF_DISABLED));
}

// All five flags start false, so with no current path every item is disabled. Baseline history
// needs only a connected, enabled repository, even for an empty path. The other items also need a
// version-controlled file. For example, a checked-in file on a connected, enabled repository turns
// on check out, version history and baseline history, and leaves check in and undo off.
void RecDlg::UpdateVersionControlMenu()
{
    // Without the version-control object the menu is not touched, and its items keep whatever
    // state they had.
    if (!m_scenarioVersionControl) return;
    bool checkIn = false, checkOut = false, undo = false, versionHistory = false, baselineHistory = false;
    CComBSTR path;
    GetCurrentFilePath(&path);
    if (path) {
        VARIANT_BOOL connected = VARIANT_FALSE, enabled = VARIANT_FALSE;
        m_scenarioVersionControl->GetState(&connected, &enabled);
        baselineHistory = connected == VARIANT_TRUE && enabled == VARIANT_TRUE;
        if (path.Length() > 0 && IsVersionControlledFile(path)) {
            versionHistory = true;
            switch (m_scenarioVersionControl->GetFileStatus(path)) {
            case ScenarioVersionControl::kCheckedIn: checkOut = true; break;
            case ScenarioVersionControl::kCheckedOutToUser: checkIn = undo = true; break;
            // Nothing is enabled for such a file, and the warning shows again each time this runs,
            // including from OnCheckIn and OnVersionControl.
            case ScenarioVersionControl::kCheckedOutToOther: WarnCheckedOutByOther(path); break;
            default: break; // unknown: nothing is offered for it
            }
        }
    }
    EnableVersionControlMenu(checkIn, checkOut, undo, versionHistory, baselineHistory);
}

// The warning is dropped without a word in three cases: the plugin manager lacks the checkout-info
// interface, the user lookup returns anything but S_OK (S_FALSE included), or the path cannot be
// resolved to a non-empty one. A null user name appears as empty text.
void RecDlg::WarnCheckedOutByOther(const wchar_t* path)
{
    CComPtr<IPluginManager> manager;
    GetPluginManager(&manager);
    CComQIPtr<IRepositoryCheckoutInfo> info(manager.p);
    if (!info) return;
    CComBSTR user;
    if (info->GetCheckedOutUser(CComBSTR(path), &user) != S_OK) return;
    CComBSTR resolved;
    if (FAILED(ResolveScenarioPath(path, &resolved)) || resolved.Length() == 0) return;
    CString text;
    text.Format(LoadText(IDS_VC_CHECKED_OUT_BY_OTHER), resolved.m_str, user.m_str ? user.m_str : L"");
    HostMessageBox(text, MB_ICONEXCLAMATION, 0, -1, nullptr);
}

void RecDlg::RefreshTestScenarioList()
{
    // Nothing is rewritten unless the rack, the settings item and the current list can all be
    // read.
    if (!m_rack) return;
    CComPtr<ITestOptions> item;
    if (FAILED(GetReplayRecoveryItem(m_rack, &item))) return;
    const wchar_t* key = SettingsKey::CurrentTestList();
    CComBSTR old;
    if (FAILED(ReadSettingsText(item, L"", key, old))) return;

    // The host's mode object is optional; without it the list is still rewritten, and nothing is
    // marked or reloaded.
    CComPtr<ITestOptionItem> optionItem;
    {
        CComPtr<IHostObjectTable> table;
        CreateHostObjectTable(&table);
        CComPtr<IUnknown> mode;
        if (table && SUCCEEDED(table->GetModeObject(&mode)) && mode)
            mode->QueryInterface(IID_ITestOptionItem, reinterpret_cast<void**>(&optionItem.p));
    }
    const bool marked = optionItem && optionItem->MarkChanged() == S_OK;

    // The list goes empty and comes back: the host sees it change. It is never left empty: a first write
    // that fails stops here, and a failing second one is tried once more with the old list.
    const wchar_t* oldText = old.m_str ? old.m_str : L"";
    if (SUCCEEDED(WriteSettingsText(item, L"", key, L"", kCurrentTestValue))) {
        if (FAILED(WriteSettingsText(item, L"", key, oldText, kCurrentTestValue)))
            WriteSettingsText(item, L"", key, oldText, kCurrentTestValue);
    }
    // The reload is asked for only when an option item was found and MarkChanged did not return
    // S_OK.
    if (optionItem && !marked) optionItem->Reload();
}

// This runs only when the current file is version-controlled and checked out to this user. Unlike
// OnCheckIn it saves nothing, leaves the read-only state and the menu as they are, and changes
// only the lock and the host's list.
void RecDlg::OfferCheckIn()
{
    if (!m_scenarioVersionControl) return;
    CComBSTR path;
    GetCurrentFilePath(&path);
    if (!path || path.Length() == 0 || !IsVersionControlledFile(path)) return;
    if (m_scenarioVersionControl->GetFileStatus(path) != ScenarioVersionControl::kCheckedOutToUser) return;
    // UpdateData(TRUE) moves the control values into the members, so m_fileText in both messages
    // is the text shown now.
    UpdateData(TRUE);
    if (Message(IDS_VC_CHECK_IN_QUESTION, MB_YESNO | MB_ICONQUESTION, m_fileText) != IDYES) return;
    if (FAILED(m_scenarioVersionControl->CheckIn(path))) {
        Message(IDS_VC_CHECK_IN_FAILED_FILE, MB_OK | MB_ICONERROR, m_fileText);
        return;
    }
    // Checked in, the file is no longer the user's to write: its lock goes.
    if (m_locked) UnlockScenarioFile(m_lockedPath);
    RefreshTestScenarioList();
}

bool RecDlg::AskSaveBeforeCheckIn()
{
    // Changes are saved before the check in or the check in waits: a checked-in file is never left with
    // changes that could no longer be saved.
    if (Message(IDS_VC_SAVE_BEFORE_CHECK_IN, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return false;
    // A failed save also returns false, so the check in does not go ahead.
    return SaveFile();
}

void RecDlg::OnCheckIn()
{
    if (!m_scenarioVersionControl) return;
    // The save prompt comes before the path checks, so a modified file is offered for saving even
    // if it then turns out not to be version-controlled.
    if (m_modified && !AskSaveBeforeCheckIn()) return;
    CComBSTR path;
    GetCurrentFilePath(&path);
    if (!path || path.Length() == 0 || !IsVersionControlledFile(path)) return;
    if (FAILED(m_scenarioVersionControl->CheckIn(path))) {
        Message(IDS_VC_CHECK_IN_FAILED, MB_OK);
        return;
    }
    // After a successful check in the dialog becomes read-only and titled, its lock is released,
    // and the first row gets the focus.
    m_readOnly = true;
    m_untitled = false;
    if (m_locked) UnlockScenarioFile(m_lockedPath);
    EnableScenarioButtons(true);
    SelectRow(0);
    m_list.SetFocus();
    // The menu is rebuilt after the status change, so check out becomes the offered item.
    UpdateVersionControlMenu();
    RefreshTestScenarioList();
}

void RecDlg::OnCheckOut()
{
    if (!m_scenarioVersionControl) return;
    CComBSTR path;
    GetCurrentFilePath(&path);
    if (!path || path.Length() == 0 || !IsVersionControlledFile(path)) return;
    if (FAILED(m_scenarioVersionControl->CheckOut(path))) {
        Message(IDS_VC_CHECK_OUT_FAILED, MB_OK);
        return;
    }
    // The flag is 1 only while the file is reopened, so code reached from OpenScenarioFile can
    // tell this reopen apart. A failed check out returns before it is set and leaves the file as
    // it was.
    m_reopenAfterVersionControl = 1;
    OpenScenarioFile(1, nullptr, nullptr);
    m_reopenAfterVersionControl = 0;
    RefreshTestScenarioList();
}

void RecDlg::OnUndoCheckOut()
{
    if (!m_scenarioVersionControl) return;
    CComBSTR path;
    GetCurrentFilePath(&path);
    if (!path || path.Length() == 0 || !IsVersionControlledFile(path)) return;
    // No and Cancel both keep the check out; only Yes undoes it.
    if (Message(IDS_VC_UNDO_CHECK_OUT_QUESTION, MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES) return;
    if (FAILED(m_scenarioVersionControl->UndoCheckOut(path))) {
        Message(IDS_VC_UNDO_CHECK_OUT_FAILED, MB_OK);
        return;
    }
    // The file is reopened in the same way as after a check out, with the flag set only for the
    // call.
    m_reopenAfterVersionControl = 1;
    OpenScenarioFile(1, nullptr, nullptr);
    m_reopenAfterVersionControl = 0;
    RefreshTestScenarioList();
}

void RecDlg::OnVersionHistory()
{
    if (!m_scenarioVersionControl) return;
    CComBSTR path;
    GetCurrentFilePath(&path);
    if (!path || path.Length() == 0 || !IsVersionControlledFile(path)) return;
    if (FAILED(m_scenarioVersionControl->ShowVersionHistory(path))) Message(IDS_VC_VERSION_HISTORY_FAILED, MB_OK);
}

// Only a null path is refused: an empty or non-version-controlled path is still passed on. This
// matches the menu, where baseline history depends only on the repository state.
void RecDlg::OnBaselineHistory()
{
    if (!m_scenarioVersionControl) return;
    CComBSTR path;
    GetCurrentFilePath(&path);
    if (!path) return;
    if (FAILED(m_scenarioVersionControl->ShowBaselineHistory(path))) Message(IDS_VC_BASELINE_HISTORY_FAILED, MB_OK);
}

void RecDlg::OnVersionControl()
{
    UpdateVersionControlMenu();
}

// The out-parameters are written only when there is a path, an object and a non-zero
// IsUnderVersionControl result. Connection state is not checked here, unlike
// IsVersionControlledFile; otherwise the caller's values stay as they were.
void RecDlg::VersionControlledReopen(CComBSTR& pathToLock, bool& readOnly)
{
    CComBSTR path;
    GetCurrentFilePath(&path);
    if (!path || !m_scenarioVersionControl || m_scenarioVersionControl->IsUnderVersionControl() == 0) return;
    pathToLock = path;
    readOnly = m_scenarioVersionControl->IsReadOnlyForUser(path);
}

bool RecDlg::ReadOnlyByVersionControl(const wchar_t* path)
{
    // A null or empty path, or a file outside version control, is never read-only for this reason.
    if (!path || !*path || !m_scenarioVersionControl || !IsVersionControlledFile(path)) return false;
    return m_scenarioVersionControl->IsReadOnlyForUser(path);
}

#else

// Every query here answers false and every command returns at once. VersionControlledReopen leaves
// its out-parameters as the caller set them.
bool RecDlg::IsVersionControlledFile(const wchar_t*) { return false; }
void RecDlg::UpdateVersionControlMenu() {}
void RecDlg::EnableVersionControlMenu(bool, bool, bool, bool, bool) {}
void RecDlg::WarnCheckedOutByOther(const wchar_t*) {}
void RecDlg::OfferCheckIn() {}
void RecDlg::RefreshTestScenarioList() {}
void RecDlg::OnCheckIn() {}
void RecDlg::OnCheckOut() {}
void RecDlg::OnUndoCheckOut() {}
void RecDlg::OnVersionHistory() {}
void RecDlg::OnBaselineHistory() {}
bool RecDlg::AskSaveBeforeCheckIn() { return false; }
void RecDlg::OnVersionControl() {}
void RecDlg::VersionControlledReopen(CComBSTR&, bool&) {}
bool RecDlg::ReadOnlyByVersionControl(const wchar_t*) { return false; }

#endif
