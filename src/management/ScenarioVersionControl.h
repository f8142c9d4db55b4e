#pragma once
// The Recovery Scenario Manager's door to version control of scenario files kept in the test-management
// repository: the server state, whether version control serves the project, a file's status, check in,
// check out, undo check out, and the version and baseline history dialogs, from which an older version
// of the file can be opened in the manager. The manager is reached through a small owner interface.
// Edition 8 has no version control.
#include "frame/Edition.h"

#if MENDPANE_EDITION != 8
#include <windows.h>
#include <oleauto.h>

#include "HostContracts.h"
#include "com/ComPtr.h"

// What the wrapper needs of the dialog that owns it.
class ScenarioVersionControlOwner {
public:
    // Opens a version of the current file read-only (reopen 0), or the current file again (reopen non-zero,
    // no version). The strings are copied. True only when the file was really opened.
    virtual bool OpenScenarioFile(long reopen, const wchar_t* version, const wchar_t* label) = 0;
    // Enables or greys each item of the version-control menu.
    virtual void EnableVersionControlMenu(bool checkIn, bool checkOut, bool undoCheckOut, bool versionHistory,
                                          bool baselineHistory) = 0;

protected:
    ~ScenarioVersionControlOwner() = default;
};

class ScenarioVersionControl {
public:
    // A file's status as the component tells it; kStatusUnknown when it could not be read.
    enum FileStatus : long {
        kCheckedIn = 0,
        kCheckedOutToUser = 1,
        kCheckedOutToOther = 2,
        kStatusUnknown = -1,
    };
    // History kinds of the history dialog.
    enum HistoryKind : long { kBaselineHistory = 0, kVersionHistory = 1 };

    // Creates the component, hands it the server connection (even a null one) and the rack (when given).
    // The owner may be null; it is not owned.
    ScenarioVersionControl(IObjectRack* rack, ScenarioVersionControlOwner* owner);
    ~ScenarioVersionControl();
    ScenarioVersionControl(const ScenarioVersionControl&) = delete;
    ScenarioVersionControl& operator=(const ScenarioVersionControl&) = delete;

    bool HasComponent() const { return m_component != nullptr; }

    // Both flags VARIANT_TRUE: the server serves version control. Without a component, or when the
    // component fails, the flags keep the caller's values.
    void GetState(VARIANT_BOOL* connected, VARIANT_BOOL* enabled);
    // 1 when version control serves the project; 0 without a component or an answer.
    long IsUnderVersionControl();
    long GetFileStatus(const wchar_t* path);
    // True exactly for a file checked in or checked out to another user.
    bool IsReadOnlyForUser(const wchar_t* path);

    // The commands answer the component's HRESULT; without a component, an error (never success).
    HRESULT CheckIn(const wchar_t* path);
    HRESULT CheckOut(const wchar_t* path);
    HRESULT UndoCheckOut(const wchar_t* path);
    HRESULT ShowVersionHistory(const wchar_t* path) { return ShowHistory(path, kVersionHistory); }
    HRESULT ShowBaselineHistory(const wchar_t* path) { return ShowHistory(path, kBaselineHistory); }

private:
    HRESULT ShowHistory(const wchar_t* path, long kind);
    HRESULT MissingComponent() const;

    CComPtr<IVersionControl> m_component;
    ScenarioVersionControlOwner* m_owner = nullptr;
    HRESULT m_creationResult = S_OK;
};
#endif
