/*
 * Gives the drop-down button its behaviour and its look. The mouse handlers send a click on the
 * arrow zone to a modal popup menu owned by the parent, and any other click to the standard button
 * handling. They set the flags m_pressed and m_menuShowing and call Repaint, and DrawItem paints
 * the face from those flags and the menu's item count on every draw. SetBitmap prepares two
 * images: a masked image list for the enabled look and a colour-mapped bitmap for the disabled
 * look.
 */
#include "controls/DropDwnBtn.h"

#include <commctrl.h>

#include "core/ModuleState.h"

BEGIN_MESSAGE_MAP(CDropDwnBtn, CWnd)
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
    ON_WM_SYSCOLORCHANGE()
END_MESSAGE_MAP()

CDropDwnBtn::CDropDwnBtn() { m_menu.CreatePopupMenu(); }

CDropDwnBtn::~CDropDwnBtn()
{
    // Only the disabled image is deleted here; SetBitmap deletes the previous one whenever it
    // replaces it.
    if (m_disabledImage) ::DeleteObject(m_disabledImage);
}

BOOL CDropDwnBtn::Create(LPCWSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CButton::Create(caption, style | BS_OWNERDRAW, rect, parent, id);
}

void CDropDwnBtn::Repaint()
{
    // A null window would invalidate the whole desktop.
    if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

BOOL CDropDwnBtn::AddMenuItem(UINT commandId, LPCWSTR text, UINT flags)
{
    BOOL added = m_menu.AppendMenu(flags, commandId, text);
    if (added) m_hasMenu = TRUE;
    // Repaint runs even when appending fails; DrawItem takes the arrow colour from the item count.
    Repaint();
    return added;
}

BOOL CDropDwnBtn::RemoveMenuItem(UINT position)
{
    BOOL removed = m_menu.RemoveMenu(position, MF_BYPOSITION);
    if (removed) {
        m_hasMenu = m_menu.GetMenuItemCount() > 0;
        // The arrow turns grey once the last item is gone.
        Repaint();
    }
    return removed;
}

UINT CDropDwnBtn::EnableMenuItem(UINT commandId, UINT enable) { return m_menu.EnableMenuItem(commandId, enable); }

BOOL CDropDwnBtn::SetBitmap(UINT bitmapId, COLORREF mask)
{
    CBitmap loaded;
    if (!loaded.LoadBitmap(bitmapId)) return FALSE;
    BITMAP info{};
    if (!loaded.GetBitmap(&info)) return FALSE;
    CImageList images;
    // The whole bitmap becomes the list's single image, its width taken from the loaded bitmap;
    // any failure up to here leaves the current bitmap untouched.
    if (!images.Create(bitmapId, info.bmWidth, 1, mask)) return FALSE;

    m_bitmap.Attach(loaded.Detach());
    m_bitmapInfo = info;
    m_imageList.Attach(images.Detach());
    m_hasBitmap = TRUE;
    m_maskColor = mask;

    // The disabled image: the mask colour turned white, which DrawState's embossing treats as background.
    COLORMAP map{mask, RGB(255, 255, 255)};
    HBITMAP mapped = ::CreateMappedBitmap(AfxGetResourceHandle(), static_cast<INT_PTR>(bitmapId), 0, &map, 1);
    // LR_COPYDELETEORG deletes mapped once the copy succeeds, so only a failed copy leaves it to
    // delete here; if mapping or copying fails, the disabled look draws no bitmap.
    HBITMAP disabled = mapped ? static_cast<HBITMAP>(::CopyImage(mapped, IMAGE_BITMAP, info.bmWidth, info.bmHeight,
                                                                 LR_COPYDELETEORG))
                              : nullptr;
    if (mapped && !disabled) ::DeleteObject(mapped);
    if (m_disabledImage) ::DeleteObject(m_disabledImage);
    m_disabledImage = disabled;
    // Always TRUE at this point; a missing disabled image does not fail the call.
    return m_hasBitmap;
}

BOOL CDropDwnBtn::HitTestArrow(CPoint point) const
{
    if (!m_hasMenu) return FALSE;
    CPoint screen(point);
    // The zone is the rightmost kArrowZoneWidth pixels of the window rectangle in screen terms,
    // over its full height; e.g. a window from x 100 to 200 takes x 190 to 199, since PtInRect
    // excludes the right edge.
    ClientToScreen(&screen);
    CRect zone;
    GetWindowRect(&zone);
    zone.left = zone.right - kArrowZoneWidth;
    return zone.PtInRect(screen);
}

void CDropDwnBtn::OnLButtonDown(UINT, CPoint point)
{
    // A click while the flag is still set only clears it and is not handed to the button.
    if (m_menuShowing) {
        m_menuShowing = FALSE;
        Repaint();
        return;
    }
    if (m_menu.GetMenuItemCount() > 0 && HitTestArrow(point)) {
        m_menuShowing = TRUE;
        Repaint();
        CRect window;
        GetWindowRect(&window);
        HWND self = m_hWnd;
        // Tracking is modal and returns once the menu closes; the parent owns the menu, so the
        // chosen command goes there. The handle is copied beforehand so the check afterwards reads
        // no member of this object.
        m_menu.TrackPopupMenu(0, window.left, window.bottom, GetParent());
        // The command reached the parent while the menu tracked; the parent may have closed the dialog.
        if (!::IsWindow(self)) return;
        m_menuShowing = FALSE;
        Repaint();
        // The button never saw this click as its own: handing it on now would capture the mouse and turn
        // the next button-up into a click nobody made.
        return;
    }
    // Any other click shows the pressed look and goes to the standard button handling, which
    // captures the mouse and reports a click on button-up.
    m_pressed = TRUE;
    Repaint();
    Default();
}

void CDropDwnBtn::OnLButtonUp(UINT, CPoint)
{
    if (m_pressed) {
        m_pressed = FALSE;
        Repaint();
    }
    // The standard handling decides whether the release counts as a click.
    Default();
}

void CDropDwnBtn::OnMouseMove(UINT, CPoint point)
{
    if (m_pressed) {
        CPoint screen(point);
        ClientToScreen(&screen);
        // Leaving the button, even onto a window lying over it, drops the pressed look and the
        // capture, so the later button-up is no click; moving back does not press it again.
        if (::WindowFromPoint(screen) != m_hWnd) {
            m_pressed = FALSE;
            ::ReleaseCapture();
            Repaint();
        }
    }
    Default();
}

void CDropDwnBtn::OnSetFocus(CWnd*)
{
    Default();
    // The repaint follows the standard handling so the focus rectangle reflects the new focus
    // state.
    Repaint();
}

void CDropDwnBtn::OnKillFocus(CWnd*) { Default(); }

void CDropDwnBtn::OnSysColorChange()
{
    Default();
    // The pens are made from system colours on each draw, so a repaint picks up the new colours.
    Repaint();
}

void CDropDwnBtn::DrawArrow(CDC* dc, CPoint tip)
{
    // Rows 1 to 3 widen by one pixel on each side above the tip, giving 3, 5 and 7 pixels since
    // LineTo stops short of its end point; the arrow points down.
    dc->SetPixel(tip.x, tip.y, RGB(0, 0, 0));
    for (int row = 1; row <= 3; ++row) {
        dc->MoveTo(tip.x - row, tip.y - row);
        dc->LineTo(tip.x + row + 1, tip.y - row);
    }
}

void CDropDwnBtn::DrawItem(LPDRAWITEMSTRUCT item)
{
    // Only button draws are handled; anything else is left undrawn.
    if (!item || item->CtlType != ODT_BUTTON) return;

    const bool hasItems = m_menu.GetMenuItemCount() > 0;
    // Pens outlive the restored device context, so none is deleted while selected.
    CPen shadowPen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
    CPen highlightPen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNHIGHLIGHT));
    CPen arrowPen(PS_SOLID, 1, ::GetSysColor(hasItems ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));

    CDC dc(item->hDC);
    const int saved = dc.SaveDC();

    dc.FillRect(&item->rcItem, ::GetSysColorBrush(COLOR_BTNFACE));

    const bool isDefault = (item->itemState & ODS_DEFAULT) != 0;
    const bool disabled = (item->itemState & ODS_DISABLED) != 0;
    const int pressed = m_pressed ? 1 : 0;
    CRect rect(item->rcItem);
    // A default button gives up one pixel all round for its black frame.
    if (isDefault) rect.DeflateRect(1);

    CRect content(rect);
    content.DeflateRect(kContentInset);
    // The pressed look shifts the content one pixel down and right, except while the menu shows;
    // the arrow zone is then cut off its right side.
    if (!m_menuShowing) content.OffsetRect(pressed, pressed);
    content.right -= kArrowZoneWidth;

    // A pressed button skips the raised frame and, unless disabled, is outlined in black instead;
    // the inner outline differs from the outer only for a default button.
    if (!m_pressed || m_menuShowing) dc.DrawFrameControl(rect, DFC_BUTTON, DFCS_BUTTONPUSH);
    if ((isDefault || m_pressed) && !disabled) {
        auto black = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
        dc.FrameRect(&item->rcItem, black);
        if (m_pressed && !m_menuShowing) dc.FrameRect(rect, black);
    }

    // Focus rectangles are XOR-drawn, so a focus change drawn over a focused state toggles it off.
    if (((item->itemState & ODS_FOCUS) || m_pressed) && !m_menuShowing) dc.DrawFocusRect(content);
    if ((item->itemAction & ODA_FOCUS) && !m_menuShowing) dc.DrawFocusRect(content);

    int bitmapWidth = 0;
    if (m_hasBitmap) {
        bitmapWidth = m_bitmapInfo.bmWidth;
        // The bitmap sits 6 pixels in from the item's top-left corner, one more when pressed,
        // whatever the content rectangle is.
        CPoint at(item->rcItem.left + kBitmapOffset + pressed, item->rcItem.top + kBitmapOffset + pressed);
        if (!disabled) {
            IMAGELISTDRAWPARAMS params{};
            params.i = 0;
            params.hdcDst = dc;
            params.x = at.x;
            params.y = at.y;
            params.cx = m_bitmapInfo.bmWidth;
            params.cy = m_bitmapInfo.bmHeight;
            params.rgbBk = CLR_DEFAULT;
            params.rgbFg = CLR_DEFAULT;
            params.fStyle = ILD_NORMAL;
            params.dwRop = SRCCOPY;
            m_imageList.DrawIndirect(&params);
        } else if (m_disabledImage) {
            dc.DrawState(at, CSize(m_bitmapInfo.bmWidth, m_bitmapInfo.bmHeight), m_disabledImage, DSS_DISABLED);
        }
    }

    dc.SelectStockObject(DEFAULT_GUI_FONT);
    CRect textRect(content);
    // Text is centred in the space right of the bitmap; disabled text is drawn white one pixel
    // down and right, then grey on top, for an embossed look.
    textRect.left += bitmapWidth + kTextGap;
    const CString text = GetWindowText();
    dc.SetBkMode(TRANSPARENT);
    dc.SetBkColor(::GetSysColor(COLOR_BTNFACE));
    const UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    if (disabled) {
        CRect embossed(textRect);
        embossed.OffsetRect(1, 1);
        dc.SetTextColor(::GetSysColor(COLOR_WINDOW));
        dc.DrawText(text, embossed, format);
        dc.SetTextColor(::GetSysColor(COLOR_GRAYTEXT));
        dc.DrawText(text, textRect, format);
    } else {
        dc.SetTextColor(::GetSysColor(COLOR_WINDOWTEXT));
        dc.DrawText(text, textRect, format);
    }

    CRect zone(rect);
    zone.DeflateRect(kArrowZoneInset);
    // Example: an item 80 wide gives a right edge of 78 after the inset, then 68, so the shadow
    // line is at x 68, the highlight at 69, and the arrow zone runs from 68 to 78 with its tip
    // centred at x 73.
    zone.right -= kArrowZoneWidth;
    if (m_pressed && m_menuShowing) zone.OffsetRect(1, 1);
    dc.SelectObject(&shadowPen);
    dc.MoveTo(zone.right, zone.top);
    dc.LineTo(zone.right, zone.bottom);
    dc.SelectObject(&highlightPen);
    dc.MoveTo(zone.right + 1, zone.top);
    dc.LineTo(zone.right + 1, zone.bottom);
    zone.left = zone.right;
    zone.right += kArrowZoneWidth;

    CPoint tip = zone.CenterPoint();
    tip.Offset(pressed, pressed);
    dc.SelectObject(&arrowPen);
    DrawArrow(&dc, tip);

    if (m_menuShowing && hasItems) {
        // The sunken edge around the arrow shows that the menu is open.
        zone.InflateRect(1);
        dc.DrawEdge(zone, BDR_SUNKENOUTER, BF_RECT);
    }

    // Restoring before the pens are destroyed puts the original objects back into the DC; Detach
    // leaves the DC, which belongs to the sender of the drawing message, with its owner.
    dc.RestoreDC(saved);
    dc.Detach();
}
