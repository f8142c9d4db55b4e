/*
 * Wraps the standard and common controls as classes whose members send one control message each,
 * or fill a message structure and send it. ItemText reads one list or combo entry: it asks the
 * length, sizes a CString buffer for it and releases the buffer to the count the control reports.
 * The list view members build LVITEMW, LVCOLUMNW or HDITEMW structures on the stack, with only the
 * fields their mask names set. The tooltip members share ToolInfo, so that adding, removing and
 * updating a tool all name it by the same window and id pair.
 */
#include "ui/Controls.h"

#include <cwchar>

namespace {
// Reads entry `index` with a length message and a text message. A length of zero or below,
// including the error value for a bad index, leaves the text empty. A negative copied count is
// released as zero, so the text never keeps an unset length.
CString ItemText(HWND control, UINT lengthMessage, UINT textMessage, int index)
{
    CString text;
    auto length = static_cast<int>(::SendMessageW(control, lengthMessage, static_cast<WPARAM>(index), 0));
    if (length > 0) {
        // GetBuffer(length) leaves room for the terminator the control writes after `length`
        // characters.
        auto copied = static_cast<int>(::SendMessageW(control, textMessage, static_cast<WPARAM>(index),
                                                      reinterpret_cast<LPARAM>(text.GetBuffer(length))));
        text.ReleaseBuffer(copied > 0 ? copied : 0);
    }
    return text;
}
} // namespace

// ---- CButton ----------------------------------------------------------------------------------------------

BOOL CButton::Create(LPCWSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    // WS_CHILD is always added, so every button made here is a child of `parent`; the CreateEx
    // overloads below do the same for their classes.
    return CreateEx(0, WC_BUTTONW, caption, style | WS_CHILD, rect, parent, id);
}

// ---- CEdit ------------------------------------------------------------------------------------------------

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateEx(0, WC_EDITW, nullptr, style | WS_CHILD, rect, parent, id);
}

void CEdit::SetSel(int start, int end, BOOL noScroll)
{
    // EM_SETSEL only moves the selection; EM_SCROLLCARET is what brings it into view, so noScroll
    // skips just that second message.
    SendMessage(EM_SETSEL, static_cast<WPARAM>(start), end);
    if (!noScroll) SendMessage(EM_SCROLLCARET);
}

void CEdit::GetSel(int& start, int& end) const
{
    DWORD first = 0, last = 0;
    // EM_GETSEL writes both ends through the pointers; its return value is not used.
    SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&first), reinterpret_cast<LPARAM>(&last));
    start = static_cast<int>(first);
    end = static_cast<int>(last);
}

// ---- CStatic ----------------------------------------------------------------------------------------------

BOOL CStatic::Create(LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateEx(0, WC_STATICW, text, style | WS_CHILD, rect, parent, id);
}

// ---- CComboBox --------------------------------------------------------------------------------------------

BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateEx(0, WC_COMBOBOXW, nullptr, style | WS_CHILD, rect, parent, id);
}

void CComboBox::GetLBText(int index, CString& text) const
{
    // Same path as CListBox::GetText, with the combo box's own length and text messages.
    text = ItemText(m_hWnd, CB_GETLBTEXTLEN, CB_GETLBTEXT, index);
}

// ---- CListBox ---------------------------------------------------------------------------------------------

BOOL CListBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateEx(0, WC_LISTBOXW, nullptr, style | WS_CHILD, rect, parent, id);
}

void CListBox::GetText(int index, CString& text) const { text = ItemText(m_hWnd, LB_GETTEXTLEN, LB_GETTEXT, index); }

// ---- CListCtrl --------------------------------------------------------------------------------------------

BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateEx(0, WC_LISTVIEWW, nullptr, style | WS_CHILD, rect, parent, id);
}

CHeaderCtrl* CListCtrl::GetHeaderCtrl() const
{
    auto header = reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER));
    if (!header) return nullptr;
    // A list view whose header has its own bound CHeaderCtrl object gets that object back.
    if (auto* bound = dynamic_cast<CHeaderCtrl*>(FromHandlePermanent(header))) return bound;
    // An unbound wrapper: it only sends messages to the header.
    m_header.m_hWnd = header;
    // m_header is one object reused on each call, so the pointer is valid only while this list
    // control object lives, and its handle is overwritten each time.
    return &m_header;
}

int CListCtrl::InsertColumn(int index, LPCWSTR heading, int format, int width, int subItem)
{
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_FMT;
    column.fmt = format;
    // A null heading becomes an empty text, because the control reads pszText under LVCF_TEXT.
    column.pszText = const_cast<LPWSTR>(heading ? heading : L"");
    // -1 for width or subItem leaves that field out of the mask, so the control picks its own
    // value.
    if (width != -1) {
        column.mask |= LVCF_WIDTH;
        column.cx = width;
    }
    if (subItem != -1) {
        column.mask |= LVCF_SUBITEM;
        column.iSubItem = subItem;
    }
    // The control answers the new column's index, or -1 when the insert fails.
    return static_cast<int>(SendMessage(LVM_INSERTCOLUMNW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&column)));
}

BOOL CListCtrl::SetColumnWidth(int index, int width)
{
    const auto set = [&](int pixels) {
        return static_cast<BOOL>(SendMessage(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(index), MAKELPARAM(pixels, 0)));
    };
    // The result of this first request is what the method returns, whatever the widening below
    // does.
    const BOOL done = set(width);
    if (!done || width != LVSCW_AUTOSIZE_USEHEADER) return done;
    // The list can come a pixel short of the heading, which it then shows cut with an ellipsis: the heading's
    // text and the header's margin on each side must fit.
    auto header = reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER));
    wchar_t text[256] = L"";
    HDITEMW item{};
    item.mask = HDI_TEXT;
    item.pszText = text;
    item.cchTextMax = 256;
    // Only the first 255 characters of a heading are read, and so measured. With no header, a
    // failed read or an empty heading, the control's own width stands.
    if (!header || !::SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)) || !*text)
        return done;
    SIZE size{0, 0};
    // When no device context is had, size stays zero and only the margins count toward `needed`.
    if (HDC dc = ::GetDC(header)) {
        auto font = reinterpret_cast<HGDIOBJ>(::SendMessageW(header, WM_GETFONT, 0, 0));
        // The header's font is selected so the measure matches what the header draws; with no font
        // the context's default is used.
        HGDIOBJ old = font ? ::SelectObject(dc, font) : nullptr;
        ::GetTextExtentPoint32W(dc, text, static_cast<int>(::wcslen(text)), &size);
        if (old) ::SelectObject(dc, old);
        ::ReleaseDC(header, dc);
    }
    // Example: a heading 60 pixels wide with a margin of 6 needs 72; a column the control made 71
    // wide is set to 72, one of 72 or more is left alone.
    const int needed = size.cx + 2 * static_cast<int>(::SendMessageW(header, HDM_GETBITMAPMARGIN, 0, 0));
    if (GetColumnWidth(index) < needed) set(needed);
    return done;
}

int CListCtrl::InsertItem(int index, LPCWSTR text)
{
    // iSubItem stays 0 from the zeroed structure, since an insert always adds an item's first
    // column.
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = index;
    item.pszText = const_cast<LPWSTR>(text ? text : L"");
    // Goes to the inline InsertItem(const LVITEMW*), which answers the new index or -1.
    return InsertItem(&item);
}

int CListCtrl::InsertItem(int index, LPCWSTR text, int image)
{
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    item.iItem = index;
    item.iImage = image;
    item.pszText = const_cast<LPWSTR>(text ? text : L"");
    return InsertItem(&item);
}

BOOL CListCtrl::SetItemText(int index, int subItem, LPCWSTR text)
{
    // LVM_SETITEMTEXTW reads only iSubItem and pszText, so no mask is set; a null text clears the
    // cell.
    LVITEMW item{};
    item.iSubItem = subItem;
    item.pszText = const_cast<LPWSTR>(text ? text : L"");
    return static_cast<BOOL>(SendMessage(LVM_SETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)));
}

CString CListCtrl::GetItemText(int index, int subItem) const
{
    // The control answers the copied length; a full buffer may mean a longer text, so grow and ask again.
    CString text;
    // Buffer sizes are 256, 1024, 4096 and so on up to 1<<20, which is seven tries at most.
    for (int size = 256; size <= (1 << 20); size *= 4) {
        LVITEMW item{};
        item.iSubItem = subItem;
        item.cchTextMax = size;
        item.pszText = text.GetBuffer(size);
        auto copied = static_cast<int>(SendMessage(LVM_GETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)));
        text.ReleaseBuffer(copied > 0 ? copied : 0);
        // The control copies at most size-1 characters. Example: a 300-character text fills 255 of
        // 256, so the loop tries again with 1024 and stops on 300. A text still filling the last
        // buffer is returned cut to its 1048575 characters.
        if (copied < size - 1) break;
    }
    return text;
}

BOOL CListCtrl::SetItemState(int index, UINT state, UINT mask)
{
    LVITEMW item{};
    item.state = state;
    item.stateMask = mask;
    // Only the bits in `mask` change. The state itself is sent in the structure, not in the
    // message parameters.
    return static_cast<BOOL>(SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)));
}

DWORD_PTR CListCtrl::GetItemData(int index) const
{
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = index;
    // A failed read and data stored as zero both give 0; callers cannot tell them apart.
    return GetItem(&item) ? static_cast<DWORD_PTR>(item.lParam) : 0;
}

BOOL CListCtrl::SetItemData(int index, DWORD_PTR data)
{
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = index;
    item.lParam = static_cast<LPARAM>(data);
    return SetItem(&item);
}

BOOL CListCtrl::GetCheck(int index) const
{
    // State image 2 is the checked box, 1 the empty one.
    return ((GetItemState(index, LVIS_STATEIMAGEMASK) >> 12) - 1) == 1;
}

BOOL CListCtrl::SetCheck(int index, BOOL check)
{
    // INDEXTOSTATEIMAGEMASK moves the index into bits 12 to 15, the same bits GetCheck reads back.
    return SetItemState(index, INDEXTOSTATEIMAGEMASK(check ? 2 : 1), LVIS_STATEIMAGEMASK);
}

BOOL CListCtrl::GetItemRect(int index, LPRECT rect, UINT code) const
{
    // LVM_GETITEMRECT takes the LVIR_ code in rect->left on input, so `rect` must not be null.
    rect->left = static_cast<LONG>(code);
    return static_cast<BOOL>(SendMessage(LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)));
}

BOOL CListCtrl::GetSubItemRect(int index, int subItem, int code, LPRECT rect) const
{
    // LVM_GETSUBITEMRECT reads the sub-item from top and the LVIR_ code from left before writing
    // the result.
    rect->top = subItem;
    rect->left = code;
    return static_cast<BOOL>(SendMessage(LVM_GETSUBITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)));
}

// ---- CHotKeyCtrl ------------------------------------------------------------------------------------------

void CHotKeyCtrl::GetHotKey(WORD& virtualKey, WORD& modifiers) const
{
    // Example: a value of 0x0241 gives virtualKey 0x41 and modifiers 0x02.
    DWORD value = GetHotKey();
    virtualKey = LOBYTE(LOWORD(value));
    modifiers = HIBYTE(LOWORD(value));
}

// ---- CToolTipCtrl -----------------------------------------------------------------------------------------

BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style)
{
    // A topmost popup; with no `parent` it has no owner window.
    return CreateEx(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | style, CW_USEDEFAULT, CW_USEDEFAULT,
                    CW_USEDEFAULT, CW_USEDEFAULT, parent ? parent->m_hWnd : nullptr, nullptr);
}

namespace {
TTTOOLINFOW ToolInfo(HWND tooltip, CWnd* wnd, UINT_PTR toolId)
{
    TTTOOLINFOW info{};
    info.cbSize = sizeof(info);
    // With no window given, the tool is named by the tooltip's parent; for a popup, GetParent
    // answers its owner.
    info.hwnd = wnd ? wnd->m_hWnd : ::GetParent(tooltip);
    info.uId = toolId;
    return info;
}
} // namespace

BOOL CToolTipCtrl::AddTool(CWnd* wnd, LPCWSTR text, LPCRECT rect, UINT_PTR toolId)
{
    TTTOOLINFOW info = ToolInfo(m_hWnd, wnd, toolId);
    info.uFlags = 0; // the owner relays the mouse messages itself
    // A null text becomes LPSTR_TEXTCALLBACKW, so the tooltip asks its window for the text each
    // time it shows.
    info.lpszText = const_cast<LPWSTR>(text ? text : LPSTR_TEXTCALLBACKW);
    // Without a rectangle the tool covers the window's whole client area. With no window either,
    // the rectangle stays zero.
    if (rect)
        info.rect = *rect;
    else if (info.hwnd)
        ::GetClientRect(info.hwnd, &info.rect);
    // Answers nonzero when the tooltip added the tool.
    return static_cast<BOOL>(SendMessage(TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)));
}

void CToolTipCtrl::DelTool(CWnd* wnd, UINT_PTR toolId)
{
    TTTOOLINFOW info = ToolInfo(m_hWnd, wnd, toolId);
    // Only a tool added with the same window and id is removed.
    SendMessage(TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
}

void CToolTipCtrl::UpdateTipText(LPCWSTR text, CWnd* wnd, UINT_PTR toolId)
{
    TTTOOLINFOW info = ToolInfo(m_hWnd, wnd, toolId);
    // Unlike AddTool, a null text here becomes empty, not the callback text.
    info.lpszText = const_cast<LPWSTR>(text ? text : L"");
    SendMessage(TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
}
