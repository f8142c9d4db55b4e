/*
 * Opens a CInPlaceEdit over one report-list cell. The row must scroll into view, and the column
 * must exist and be at least kMinEditableWidth wide. The list scrolls sideways when the column's
 * left edge lies outside the client area, and the edit takes the column's alignment and width,
 * clipped to that area.
 */
#include "controls/EditableListCtrl.h"

#include <commctrl.h>

#include "controls/InPlaceEdit.h"
#include "subsystems/controls_ids.h"

CInPlaceEdit* CEditableListCtrl::EditSubItem(int item, int column)
{
    if (!EnsureVisible(item, TRUE)) return nullptr;

    CHeaderCtrl* header = GetHeaderCtrl();
    const int columns = header ? header->GetItemCount() : 0;
    if (column < 0 || column >= columns || GetColumnWidth(column) < kMinEditableWidth) return nullptr;

    int offset = 0;
    // This is the column's x position from the row's left edge: with widths 80 and 120, column 2
    // starts at 200.
    for (int i = 0; i < column; ++i) offset += GetColumnWidth(i);

    CRect rect;
    if (!GetItemRect(item, &rect, LVIR_BOUNDS)) return nullptr;
    CRect client;
    GetClientRect(&client);
    if (offset + rect.left < 0 || offset + rect.left > client.right) {
        CSize scroll(offset + rect.left, 0);
        Scroll(scroll);
        rect.left -= scroll.cx;
    }

    LVCOLUMNW info{};
    info.mask = LVCF_FMT;
    GetColumn(column, &info);
    DWORD alignment = ES_LEFT;
    switch (info.fmt & LVCFMT_JUSTIFYMASK) {
    case LVCFMT_RIGHT: alignment = ES_RIGHT; break;
    case LVCFMT_CENTER: alignment = ES_CENTER; break;
    default: break;
    }

    rect.left += offset + 4;
    rect.right = rect.left + GetColumnWidth(column) - 3;
    if (rect.right > client.right) rect.right = client.right;

    const DWORD style = WS_BORDER | WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOHSCROLL | ES_WANTRETURN | alignment;
    auto* edit = new CInPlaceEdit(item, column, GetItemText(item, column));
    if (!edit->Create(style, rect, this, IDC_INPLACE_EDIT)) {
        // Create failed, so the object is not yet self-owning and is deleted here.
        delete edit;
        return nullptr;
    }
    return edit;
}
