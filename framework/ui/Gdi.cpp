/*
 * Wraps the GDI and USER calls behind the owner classes declared in the header. Each owning class
 * routes Attach, Detach and its delete or destroy call through three shared helpers, so they all
 * treat null, repeated and replaced handles alike. CDC is the exception: its Attach never replaces
 * a held context, and nothing here destroys one. Loading calls take their resources from
 * AfxGetResourceHandle().
 */
#include "ui/Gdi.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "core/ModuleState.h"
#include "ui/Wnd.h"

namespace {
// The owners below share one way of taking, giving up and destroying their handle.
template <class Handle, class Destroy>
BOOL AttachHandle(Handle& slot, Handle value, Destroy destroy)
{
    // A null handle fails and leaves the current one in place, so a failed create call never drops
    // a working object.
    if (!value) return FALSE;
    // Taking the handle already held again must not destroy it.
    if (slot && slot != value) destroy(slot);
    slot = value;
    return TRUE;
}

template <class Handle>
Handle DetachHandle(Handle& slot)
{
    // Ownership passes to the caller; the destructor will no longer touch this handle.
    Handle value = slot;
    slot = nullptr;
    return value;
}

template <class Handle, class Destroy>
BOOL DestroyHandle(Handle& slot, Destroy destroy)
{
    // With nothing held there is nothing to destroy, and FALSE is returned without calling
    // destroy.
    if (!slot) return FALSE;
    BOOL ok = destroy(slot);
    // The slot is cleared even when destroy fails, so a handle is never destroyed twice.
    slot = nullptr;
    return ok;
}
} // namespace

// ---- CGdiObject -------------------------------------------------------------------------------------------

BOOL CGdiObject::Attach(HGDIOBJ object) { return AttachHandle(m_hObject, object, ::DeleteObject); }
HGDIOBJ CGdiObject::Detach() { return DetachHandle(m_hObject); }
BOOL CGdiObject::DeleteObject() { return DestroyHandle(m_hObject, ::DeleteObject); }

BOOL CGdiObject::CreateStockObject(int index)
{
    // Deleting a stock object does nothing, so holding one here is harmless.
    return Attach(::GetStockObject(index));
}

// ---- CFont ------------------------------------------------------------------------------------------------

BOOL CFont::CreatePointFontIndirect(const LOGFONTW* font, HDC dc)
{
    if (!font) return FALSE;
    LOGFONTW logical = *font;
    HDC screen = dc ? dc : ::GetDC(nullptr);
    // With no device given, the screen's context is borrowed for the conversion; failing to get it
    // fails the whole call.
    if (!screen) return FALSE;
    // Tenths of a point to device units: points * pixels per inch / 72, taken as a negative character height.
    POINT pt{0, ::MulDiv(::GetDeviceCaps(screen, LOGPIXELSY), logical.lfHeight, 720)};
    // Converting the origin as well and taking the difference removes any viewport or window
    // offset of the mapping mode.
    POINT origin{0, 0};
    ::DPtoLP(screen, &pt, 1);
    ::DPtoLP(screen, &origin, 1);
    // abs keeps the height correct when the mapping mode flips the y axis; the negative sign asks
    // for character height.
    logical.lfHeight = -std::abs(pt.y - origin.y);
    // Only the context borrowed above is released; a caller's context stays with the caller.
    if (!dc) ::ReleaseDC(nullptr, screen);
    return CreateFontIndirect(&logical);
}

BOOL CFont::CreatePointFont(int tenthsOfPoint, LPCWSTR faceName, HDC dc)
{
    LOGFONTW logical{};
    logical.lfCharSet = DEFAULT_CHARSET;
    logical.lfHeight = tenthsOfPoint;
    // lstrcpynW copies at most LF_FACESIZE - 1 characters plus a terminator; a null faceName
    // leaves the zeroed name.
    if (faceName) ::lstrcpynW(logical.lfFaceName, faceName, LF_FACESIZE);
    return CreatePointFontIndirect(&logical, dc);
}

int CFont::GetLogFont(LOGFONTW* font) const
{
    // Returns the bytes GetObjectW stored, or 0 when no font is held.
    return m_hObject ? ::GetObjectW(m_hObject, sizeof(LOGFONTW), font) : 0;
}

// ---- CBitmap ----------------------------------------------------------------------------------------------

BOOL CBitmap::LoadBitmap(UINT id)
{
    return Attach(::LoadBitmapW(AfxGetResourceHandle(), MAKEINTRESOURCEW(id)));
}

int CBitmap::GetBitmap(BITMAP* info) const
{
    return m_hObject ? ::GetObjectW(m_hObject, sizeof(BITMAP), info) : 0;
}

// ---- CDC --------------------------------------------------------------------------------------------------

BOOL CDC::Attach(HDC dc)
{
    // Unlike the other owners, this refuses to replace a context already held; Detach first.
    if (!dc || m_hDC) return FALSE;
    m_hDC = dc;
    return TRUE;
}

HDC CDC::Detach() { return DetachHandle(m_hDC); }

CSize CDC::GetTextExtent(const CString& text) const
{
    SIZE size{0, 0};
    ::GetTextExtentPoint32W(m_hDC, text.GetString(), text.GetLength(), &size);
    return CSize(size);
}

int CDC::DrawText(const CString& text, LPRECT rect, UINT format)
{
    return ::DrawTextW(m_hDC, text.GetString(), text.GetLength(), rect, format);
}

BOOL CDC::TextOut(int x, int y, const CString& text)
{
    return ::TextOutW(m_hDC, x, y, text.GetString(), text.GetLength());
}

void CDC::FillSolidRect(LPCRECT rect, COLORREF color)
{
    // ExtTextOutW with ETO_OPAQUE and no text fills the rectangle with the background colour,
    // which is then restored.
    COLORREF previous = ::SetBkColor(m_hDC, color);
    ::ExtTextOutW(m_hDC, 0, 0, ETO_OPAQUE, rect, nullptr, 0, nullptr);
    ::SetBkColor(m_hDC, previous);
}

CPoint CDC::MoveTo(int x, int y)
{
    POINT previous{0, 0};
    ::MoveToEx(m_hDC, x, y, &previous);
    // The pen's position before the move is returned.
    return CPoint(previous);
}

BOOL CDC::DrawState(CPoint at, CSize size, HBITMAP bitmap, UINT flags, HBRUSH brush)
{
    // DST_BITMAP is always added, so flags carry only the state; the bitmap travels in the lParam
    // slot.
    return ::DrawStateW(m_hDC, brush, nullptr, reinterpret_cast<LPARAM>(bitmap), 0, at.x, at.y, size.cx, size.cy,
                        flags | DST_BITMAP);
}

// A null window gives null to GetDC, and m_hWnd keeps that same value so the destructor releases
// with it.
CClientDC::CClientDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr) { m_hDC = ::GetDC(m_hWnd); }

CClientDC::~CClientDC()
{
    if (m_hDC) ::ReleaseDC(m_hWnd, m_hDC);
    // Cleared so nothing later sees a released context.
    m_hDC = nullptr;
}

// ---- CImageList -------------------------------------------------------------------------------------------

BOOL CImageList::Create(int cx, int cy, UINT flags, int initial, int grow)
{
    return Attach(ImageList_Create(cx, cy, flags, initial, grow));
}

BOOL CImageList::Create(UINT bitmapId, int cx, int grow, COLORREF mask)
{
    return Attach(ImageList_LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(bitmapId), cx, grow, mask,
                                       IMAGE_BITMAP, LR_CREATEDIBSECTION));
}

BOOL CImageList::Attach(HIMAGELIST list) { return AttachHandle(m_hImageList, list, ImageList_Destroy); }
HIMAGELIST CImageList::Detach() { return DetachHandle(m_hImageList); }
BOOL CImageList::DeleteImageList() { return DestroyHandle(m_hImageList, ImageList_Destroy); }

int CImageList::Add(CBitmap* bitmap, COLORREF mask)
{
    // A null bitmap answers -1, the same value ImageList_AddMasked gives on failure.
    return bitmap ? ImageList_AddMasked(m_hImageList, static_cast<HBITMAP>(bitmap->m_hObject), mask) : -1;
}

BOOL CImageList::Draw(CDC* dc, int image, POINT at, UINT style)
{
    return ImageList_Draw(m_hImageList, image, dc->m_hDC, at.x, at.y, style);
}

BOOL CImageList::DrawIndirect(IMAGELISTDRAWPARAMS* params)
{
    if (!params) return FALSE;
    // cbSize and himl are always filled in here, overwriting whatever the caller put there.
    params->cbSize = sizeof(IMAGELISTDRAWPARAMS);
    params->himl = m_hImageList;
    return ImageList_DrawIndirect(params);
}

// ---- CMenu ------------------------------------------------------------------------------------------------

BOOL CMenu::LoadMenu(UINT id) { return Attach(::LoadMenuW(AfxGetResourceHandle(), MAKEINTRESOURCEW(id))); }

BOOL CMenu::Attach(HMENU menu) { return AttachHandle(m_hMenu, menu, ::DestroyMenu); }
HMENU CMenu::Detach() { return DetachHandle(m_hMenu); }
BOOL CMenu::DestroyMenu() { return DestroyHandle(m_hMenu, ::DestroyMenu); }

int CMenu::GetMenuString(UINT id, CString& text, UINT flags) const
{
    // The first call, with no buffer, only measures; 0 or less means no such item or no text, and
    // the result is an empty string.
    int length = ::GetMenuStringW(m_hMenu, id, nullptr, 0, flags);
    if (length <= 0) {
        text.Empty();
        return 0;
    }
    // The buffer size passed is length + 1 for the terminator.
    int copied = ::GetMenuStringW(m_hMenu, id, text.GetBuffer(length), length + 1, flags);
    // A failed second call leaves the string empty.
    text.ReleaseBuffer(copied > 0 ? copied : 0);
    return text.GetLength();
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT)
{
    // The rectangle argument is ignored, and the reserved value is always 0.
    return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, owner ? owner->m_hWnd : nullptr, nullptr);
}
