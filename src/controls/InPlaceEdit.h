#pragma once
// CInPlaceEdit: the edit that a list places over one cell. It owns itself: made on the heap by
// CEditableListCtrl::EditSubItem, it ends when it loses the focus (Enter, Escape or a click elsewhere),
// sends the list's parent LVN_ENDLABELEDITW with the text (null after Escape), and deletes itself once its
// window is gone.
#include <windows.h>

#include "ui/CString.h"
#include "ui/Controls.h"

class CInPlaceEdit : public CEdit {
public:
    CInPlaceEdit(int item, int subItem, const CString& initialText);
    ~CInPlaceEdit() override;

    // How many edits exist now: an edit that ended has deleted itself.
    static int InstanceCount();

    // Creates the edit as a child of the list. On failure the caller still owns (and deletes) the object.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) override;
    BOOL PreTranslateMessage(MSG* msg) override;

    int GetItem() const { return m_item; }
    int GetSubItem() const { return m_subItem; }

protected:
    void PostNcDestroy() override;

    int OnCreate(LPCREATESTRUCT create);
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    void OnChar(UINT ch, UINT repeat, UINT flags);
    void OnKillFocus(CWnd* next);
    // Asks for Enter and Escape also when a dialog loop around the list (IsDialogMessage) sees them first.
    LRESULT OnGetDlgCode(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()

private:
    // Widens the edit to its text in the list's font, within the list's client area.
    void FitToText();

    int m_item;
    int m_subItem;
    CString m_initialText;
    bool m_escape = false;
    // The result was sent: a second focus change while the parent handles it must not send it again.
    bool m_ending = false;
    // Set once Create succeeded; from then on the window's end deletes the object.
    bool m_ownsSelf = false;
};
