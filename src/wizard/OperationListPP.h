#pragma once
// The recovery operations built so far, in the order they run, with the restart of Microsoft Windows as
// the last row when it was chosen. The tester reorders and deletes operations and decides whether Next
// defines another operation or goes on to the post-recovery options. Every operation page returns here.
#include <string>

#include "com/ComBSTR.h"
#include "controls/RecoveryActionListCtrl.h"
#include "ui/Controls.h"
#include "ui/Gdi.h"
#include "wizard/WizardPPBase.h"

class OperationListPP : public WizardPPBase {
public:
    OperationListPP();

    // The last page of the road of a trigger of this type (Back from the list), or -1 for an unknown type.
    static LONG BackPageForTriggerType(long type);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;

    void OnMoveUp();
    void OnMoveDown();
    void OnDelete();
    void OnAddAnother();
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);
    void OnHelp();

    // Shows the sheet's operations and restart row again; false when an operation cannot be shown.
    bool RefillList();
    // Exactly one of the check box and the red message stands in their shared place.
    void ShowEmptyListMessage(bool empty);
    // Selects and focuses the row and focuses the list.
    void SelectRow(int row);
    int SelectedRow() const;
    // Drops the pending text of a new function (found under keyLibrary) once no remaining operation calls
    // the function of that library.
    void ForgetUnusedNewFunction(WizardPS& sheet, const wchar_t* keyLibrary, const wchar_t* library, const wchar_t* function);
    // The same for a function-call operation that is gone, its pending text looked up as this edition keys it.
    void ForgetNewFunctionOf(WizardPS& sheet, const CComBSTR& library, const CComBSTR& function);
    // A trigger of another kind calls its functions with other arguments: the function-call operations made
    // for the old kind go (and their pending new functions), and the tester is told once the page shows.
    void DropCallsOfAnotherTriggerKind(WizardPS& sheet);
    LRESULT OnShowDroppedCalls(WPARAM, LPARAM);

    CButton m_addAnother;
    RecoveryActionListCtrl m_list;
    CStatic m_emptyListMessage;
    CFont m_messageFont;
    // The function names of the calls the last trigger change dropped, one a line, until the tester is told.
    std::wstring m_droppedCalls;

    DECLARE_MESSAGE_MAP()
};
