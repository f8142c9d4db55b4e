#pragma once
// CEditableListCtrl: a report list whose cells can be edited in place. The edit's result reaches the
// list's parent as LVN_ENDLABELEDITW (see CInPlaceEdit).
#include <windows.h>

#include "ui/Controls.h"

class CInPlaceEdit;

class CEditableListCtrl : public CListCtrl {
public:
    // Narrower columns are never edited.
    static constexpr int kMinEditableWidth = 5;

    // Opens an edit over the cell (scrolling it into view); the edit owns itself. Null when the cell cannot
    // be shown or edited.
    CInPlaceEdit* EditSubItem(int item, int column);
};
