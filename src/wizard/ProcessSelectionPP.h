#pragma once
// The common part of the wizard's two process pages (the application crash trigger and the close-processes
// operation): the running processes from a system snapshot, the chosen names with in-place editing and the
// checks on typed names, and the names as an array of strings for the page's component.
#include <string>
#include <vector>

#include "ui/Controls.h"
#include "wizard/WizardPPBase.h"

class ProcessSelectionPP : public WizardPPBase {
public:
    // The second argument is not used.
    ProcessSelectionPP(UINT templateId, UINT unused);
    ~ProcessSelectionPP() override;

    // Why a typed name is refused: the message string, or 0 when the name may stand. row is the edited row,
    // which does not count as a duplicate of itself.
    UINT CheckTypedName(const std::wstring& trimmed, int row) const;
    // True for the characters a process name cannot contain.
    static bool IsRefusedCharacter(wchar_t c);
    // The text without white space at either end.
    static std::wstring TrimName(const wchar_t* text);

protected:
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    LRESULT OnWizardBack() override;

    // Leaving the page ends a name edit first: an editor still open is ended as a click elsewhere ends it,
    // and what the ended edit leaves to do is done at once, not when its posted message comes. False when
    // the typed name was refused: its message has been shown and the editor is open again, so the page stays.
    bool EndNameEdit();

    // Rebuilds the array of names (one BSTR per row, in row order); false without rows or when the array
    // cannot be made. The array stays in m_nameArray until the next build or the page goes.
    bool BuildProcessNameArray();
    // The executable names of the running processes, once per process (so duplicates occur), sorted by the
    // list box; empty when no snapshot can be taken.
    virtual void FillProcessList();
#if MENDPANE_EDITION == 8
    // The running list by the system's version class: the native query before Windows NT 5, else ToolHelp.
    // When the version cannot be read the list stays as it was.
    void RefreshProcessList();
    void FillProcessListNT4();
    // Adds the names; a list that could not be read says so in the list box, which is disabled meanwhile.
    void ShowRunningProcesses(HRESULT listed, const std::vector<std::wstring>& names);
#endif

    void OnAddSelected();
    void OnNewProcess();
    void OnRemoveProcess();
    void OnNameListKeyDown(NMHDR* header, LRESULT* result);
    void OnEndLabelEdit(NMHDR* header, LRESULT* result);
    // What an ended edit leaves to do once the list view's notification has returned.
    LRESULT OnAfterLabelEdit(WPARAM, LPARAM);
    // Does what the last ended edit left to do, once; false when it refused the typed name.
    bool FinishEndedEdit();

    // A row with this text (letter case ignored) other than skipRow, or -1.
    int FindName(const wchar_t* text, int skipRow) const;
    void SelectAndFocusRow(int row);

    CListCtrl m_nameList;
    CListBox m_runningList;
    SAFEARRAY* m_nameArray = nullptr;

private:
    enum class AfterEdit { kNone, kRemoveRow, kAccepted, kRefused };
    // Set by an ended edit until what it leaves to do has been done (by its posted message or by leaving
    // the page, whichever comes first).
    bool m_afterEditPending = false;
    AfterEdit m_afterEdit = AfterEdit::kNone;
    int m_afterEditRow = -1;
    UINT m_afterEditMessage = 0;
    std::wstring m_afterEditText;

    DECLARE_MESSAGE_MAP()
};
