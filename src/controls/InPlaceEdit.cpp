#include "controls/InPlaceEdit.h"

#include <commctrl.h>

#include <atomic>

#include "ui/Gdi.h"

BEGIN_MESSAGE_MAP(CInPlaceEdit, CEdit)
    ON_WM_CREATE()
    ON_WM_KEYDOWN()
    ON_WM_CHAR()
    ON_WM_KILLFOCUS()
    ON_MESSAGE(WM_GETDLGCODE, OnGetDlgCode)
END_MESSAGE_MAP()

namespace {
std::atomic<int> g_instances{0};
bool IsEndKey(WPARAM key) { return key == VK_RETURN || key == VK_ESCAPE; }
} // namespace

CInPlaceEdit::CInPlaceEdit(int item, int subItem, const CString& initialText)
    : m_item(item), m_subItem(subItem), m_initialText(initialText)
{
    ++g_instances;
}

CInPlaceEdit::~CInPlaceEdit() { --g_instances; }

int CInPlaceEdit::InstanceCount() { return g_instances.load(); }

BOOL CInPlaceEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    if (!CEdit::Create(style, rect, parent, id)) return FALSE;
    // Taking the focus at creation may have ended another edit whose handler took this window down too.
    if (!m_hWnd || !::IsWindow(m_hWnd)) return FALSE;
    m_ownsSelf = true;
    return TRUE;
}

void CInPlaceEdit::PostNcDestroy()
{
    if (m_ownsSelf) delete this;
}

BOOL CInPlaceEdit::PreTranslateMessage(MSG* msg)
{
    // Keys a dialog would take as its own (Enter, Escape, Delete, Control shortcuts) go to the edit at once.
    if (msg->message == WM_KEYDOWN &&
        (msg->wParam == VK_RETURN || msg->wParam == VK_DELETE || msg->wParam == VK_ESCAPE ||
         (::GetKeyState(VK_CONTROL) & 0x8000))) {
        ::TranslateMessage(msg);
        ::DispatchMessageW(msg);
        return TRUE;
    }
    return CEdit::PreTranslateMessage(msg);
}

int CInPlaceEdit::OnCreate(LPCREATESTRUCT)
{
    const int result = static_cast<int>(Default());
    if (result == -1) return -1;
    CWnd* list = GetParent();
    if (list) SetFont(list->GetFont());
    SetWindowText(m_initialText);
    SetFocus();
    SetSel(0, -1);
    return result;
}

LRESULT CInPlaceEdit::OnGetDlgCode(WPARAM, LPARAM lParam)
{
    LRESULT code = Default();
    // Without this a dialog loop turns Escape into its Cancel (closing the page) and Enter into its
    // default button, and the edit never ends the way the user asked.
    const auto* msg = reinterpret_cast<const MSG*>(lParam);
    if (msg && (msg->message == WM_KEYDOWN || msg->message == WM_CHAR) && IsEndKey(msg->wParam))
        code |= DLGC_WANTMESSAGE;
    return code;
}

void CInPlaceEdit::OnKeyDown(UINT key, UINT, UINT)
{
    // The edit's own handling of these keys (a new line, or closing its parent inside a dialog) is not
    // wanted: the characters that follow end the edit.
    if (IsEndKey(key)) return;
    Default();
}

void CInPlaceEdit::OnChar(UINT ch, UINT, UINT)
{
    if (IsEndKey(ch)) {
        if (ch == VK_ESCAPE) m_escape = true;
        // Losing the focus ends the edit (and may delete this object).
        ::SetFocus(::GetParent(m_hWnd));
        return;
    }
    Default();
    FitToText();
}

void CInPlaceEdit::FitToText()
{
    CWnd* list = GetParent();
    if (!list) return;
    const CString text = GetWindowText();
    CSize extent;
    {
        CClientDC dc(this);
        HFONT font = list->GetFont();
        HGDIOBJ previous = font ? dc.SelectObject(font) : nullptr;
        extent = dc.GetTextExtent(text);
        if (previous) dc.SelectObject(previous);
    }
    CRect window;
    GetWindowRect(&window);
    list->ScreenToClient(&window);
    const int wanted = extent.cx + 5;
    if (wanted <= window.Width()) return;
    CRect client;
    list->GetClientRect(&client);
    window.right = window.left + wanted < client.right ? window.left + wanted : client.right;
    MoveWindow(&window);
}

void CInPlaceEdit::OnKillFocus(CWnd*)
{
    Default();
    if (m_ending) return;
    m_ending = true;

    HWND self = m_hWnd;
    HWND list = ::GetParent(self);
    HWND owner = list ? ::GetParent(list) : nullptr;
    CString text = GetWindowText();

    NMLVDISPINFOW info{};
    info.hdr.hwndFrom = list;
    info.hdr.idFrom = static_cast<UINT_PTR>(::GetDlgCtrlID(list));
    info.hdr.code = LVN_ENDLABELEDITW;
    info.item.mask = LVIF_TEXT;
    info.item.iItem = m_item;
    info.item.iSubItem = m_subItem;
    info.item.pszText = m_escape ? nullptr : const_cast<wchar_t*>(text.GetString());
    info.item.cchTextMax = m_escape ? 0 : text.GetLength();
    if (owner) ::SendMessageW(owner, WM_NOTIFY, info.hdr.idFrom, reinterpret_cast<LPARAM>(&info));
    // The handler may have taken the list (and this edit with it) down already; touch no member from here.
    if (::IsWindow(self)) ::DestroyWindow(self);
}
