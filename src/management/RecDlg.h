#pragma once
// RecDlg: the Recovery Scenario Manager dialog (template 101). It works on one scenario file at a time,
// held by a scenario file object of the host: lists its scenarios with their trigger icons, shows the
// selected one's description, and runs the scenario commands (new and edit through the wizard, copy, paste,
// delete, properties) and the file commands (new, open, recent files, save, save as). Scenarios the wizard
// was asked to add to the current test or to the defaults wait in two pending lists, which the next
// successful save of that file writes into the test settings.
#include <windows.h>

#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "HostContracts.h"
#include "ObjectRack.h"
#include "com/ComBSTR.h"
#include "com/ComPtr.h"
#include "controls/DropDwnBtn.h"
#include "controls/PellMFCToolTipControl.h"
#include "management/RecoveryScenListCtrl.h"
#include "management/ScenarioVersionControl.h"
#include "ui/Framework.h"

// Scenarios the wizard was asked to associate with a test, waiting for the next successful save of the file.
// Each pair names its scenario as the file holds it: the pair follows a rename and goes with a delete, so a
// save never associates a name the file no longer holds.
class PendingAssociations {
public:
    using Pair = std::pair<CComPtr<IRecoveryScenario>, CComBSTR>;

    // False, and nothing added, when the name is pending already (compared exactly). Edition 8 keeps every
    // pair it is given.
    bool Add(IRecoveryScenario* scenario, const wchar_t* name);
    bool Holds(const wchar_t* name) const;
    // The file's names ignore letter case, so a pair names its scenario in any spelling.
    void Remove(const wchar_t* name);
    // The scenario stored under oldName is now stored under newName (perhaps only spelt differently).
    void Rename(const wchar_t* oldName, const wchar_t* newName, IRecoveryScenario* scenario);
    void Clear() { pairs_.clear(); }
    bool Empty() const { return pairs_.empty(); }
    const std::vector<Pair>& Pairs() const { return pairs_; }

private:
    std::vector<Pair> pairs_;
};

class RecDlg : public CDialog {
public:
    explicit RecDlg(CWnd* parent = nullptr);
    ~RecDlg() override;

    void SetRack(IObjectRack* rack);
    // The enabling rule of the scenario buttons.
    void EnableScenarioButtons(bool hasSelection);
    // True when the wizard's scenario was stored in the file.
    bool RunScenarioWizard(IRecoveryScenario* scenario, BSTR name);

    // ---- file commands ----
    void OnNewFile();
    void OnOpenFile();
    // True only when the file was really opened.
    bool OpenScenarioFile(long reopen, BSTR version, BSTR versionLabel);
    bool BrowseScenarioFile(bool open, BSTR* path);
    void OnRecentFile(UINT commandId);
    bool LoadRecentFiles();
    bool SaveRecentFiles();
    void AddRecentFile(const wchar_t* path);
    void RemoveRecentFile(UINT position);
    bool SaveFile();
    bool SaveFileAs();
    // Takes the repository lock on a marked repository path (taken true); other paths are not locked (S_OK,
    // taken false). The caller frees the record's texts.
    HRESULT LockScenarioFile(BSTR path, long kind, FileLockInfo* record, bool* taken);
    HRESULT UnlockScenarioFile(BSTR path);
    void GetCurrentFilePath(BSTR* path);
    bool WritePendingAssociations();
    // After a save: the associations written, a failure told when scenarios were waiting.
    void WriteAssociationsAfterSave();
    void ShowReadOnlyMessage();

    // Default extension of Save As: marked repository paths and absolute plain paths without any "." get
    // ".wkz"; a plain relative path is taken as typed.
    static CComBSTR WithDefaultExtension(const wchar_t* path);

    // ---- version control (none in edition 8: these do nothing there) ----
    bool IsVersionControlledFile(const wchar_t* path);
    void UpdateVersionControlMenu();
    void EnableVersionControlMenu(bool checkIn, bool checkOut, bool undoCheckOut, bool versionHistory,
                                  bool baselineHistory);
    void WarnCheckedOutByOther(const wchar_t* path);
    void OfferCheckIn();
    void RefreshTestScenarioList();
    void OnCheckIn();
    void OnCheckOut();
    void OnUndoCheckOut();
    void OnVersionHistory();
    void OnBaselineHistory();
    bool AskSaveBeforeCheckIn();

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnCancel() override;

    void OnSize(UINT type, int cx, int cy);
    void OnGetMinMaxInfo(MINMAXINFO* info);
    void OnClose();
    void OnCloseManager();
    void OnListDblClk(NMHDR* header, LRESULT* result);
    void OnListItemChanged(NMHDR* header, LRESULT* result);
    void OnListGetInfoTip(NMHDR* header, LRESULT* result);
    void OnNewScenario();
    void OnDeleteScenario();
    void OnEditScenario();
    void OnScenarioProperties();
    void OnCopyScenario();
    void OnPasteScenario();
    void OnSave();
    void OnSaveAs();
    void OnVersionControl();
    // The reopen and version forms of Open: the path to lock and whether the file opens read-only.
    void VersionControlledReopen(CComBSTR& pathToLock, bool& readOnly);
    // Browse and recent files: read-only when the file is checked in or checked out to another user.
    bool ReadOnlyByVersionControl(const wchar_t* path);
    void OnHelp();
    BOOL OnHelpInfo(HELPINFO* info);
    void OnRecentFileCommand(UINT id);
    DECLARE_MESSAGE_MAP()

private:
    struct RecentFile {
        CString path;
        UINT commandId;
    };

    // The save question: true when the command may go on (saved with every association written, or the
    // changes given up).
    bool AskToSaveChanges();
    // Scenarios waiting to be associated: before the file's next save, or after a save whose association
    // write failed, until a later save writes them or the tester gives them up.
    bool AssociationsWaiting() const { return !m_pendingCurrent.Empty() || !m_pendingDefault.Empty(); }
    // After a switch to another file: the lock of the old file goes unless it is the new one's.
    void CommitLock(const CComBSTR& newPath, bool newLocked);
    // A command that took a lock and then failed gives it back (unless the manager held it already).
    void AbandonLock(const CComBSTR& newPath, bool newLocked);
    void ShowLockFailure(const FileLockInfo& record);
    void RefillList();
    // No row is selected: the row commands go off and no description is shown.
    void ShowNoSelection();
    void SelectRow(int row);
    int SelectedRow() const;
    void ResumeRecorder();
    void DropPendingAssociations();
    CString LoadText(UINT id) const;
    int Message(UINT id, UINT type, const wchar_t* argument = nullptr);

public:
    // Fields, in this order.
    RecoveryScenListCtrl m_list;
    CString m_description;
    CString m_fileText;
    CComPtr<IObjectRack> m_rack;
    CPellMFCToolTipControl<CButton> m_newFile, m_newScenario, m_edit, m_properties, m_copy, m_paste, m_delete;
    CPellMFCToolTipControl<CDropDwnBtn> m_open;
    CPellMFCToolTipControl<CDropDwnBtn> m_save;
    CPellMFCToolTipControl<CDropDwnBtn> m_versionControl;
    CComBSTR m_copiedName;
    CComPtr<IRecoveryScenario> m_copiedScenario;
    CComPtr<IRecoveryRepository> m_repository;
    int m_lastWidth = -1;
    int m_lastHeight = -1;
    int m_minWidth = 0;
    int m_minHeight = 0;
    bool m_modified = false;
    bool m_untitled = true;
    bool m_readOnly = false;
    bool m_initialised = false;
    bool m_recorderSuspended = false;
    std::deque<RecentFile> m_recentFiles;
    PendingAssociations m_pendingCurrent;
    PendingAssociations m_pendingDefault;
    long m_reopenAfterVersionControl = 0;
    bool m_locked = false;
    // The path the lock was taken on (the manager releases exactly what it took).
    CComBSTR m_lockedPath;
#if MENDPANE_EDITION != 8
    // The wrapper reaches the dialog through this owner.
    struct VersionControlOwner final : ScenarioVersionControlOwner {
        explicit VersionControlOwner(RecDlg* dialog) : dialog(dialog) {}
        bool OpenScenarioFile(long reopen, const wchar_t* version, const wchar_t* label) override;
        void EnableVersionControlMenu(bool checkIn, bool checkOut, bool undoCheckOut, bool versionHistory,
                                      bool baselineHistory) override;
        RecDlg* dialog;
    };
    VersionControlOwner m_versionControlOwner{this};
    // Made by SetRack.
    std::unique_ptr<ScenarioVersionControl> m_scenarioVersionControl;
#endif
};
