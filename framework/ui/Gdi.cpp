#include "ui/Gdi.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "core/ModuleState.h"
#include "ui/Wnd.h"

namespace {
struct TemporaryDCs {
    std::mutex lock;
    std::unordered_map<HDC, std::unique_ptr<CDC>> map;
};
TemporaryDCs& DCs()
{
    static TemporaryDCs dcs;
    return dcs;
}
} // namespace

namespace fw::detail {
void PruneTemporaryDCs()
{
    auto& dcs = DCs();
    std::lock_guard<std::mutex> guard(dcs.lock);
    dcs.map.clear();
}
} // namespace fw::detail

// ---- CGdiObject -------------------------------------------------------------------------------------------

BOOL CGdiObject::Attach(HGDIOBJ object)
{
    if (!object) return FALSE;
    DeleteObject();
    m_hObject = object;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach()
{
    HGDIOBJ object = m_hObject;
    m_hObject = nullptr;
    return object;
}

BOOL CGdiObject::DeleteObject()
{
    if (!m_hObject) return FALSE;
    BOOL ok = ::DeleteObject(m_hObject);
    m_hObject = nullptr;
    return ok;
}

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
    if (!screen) return FALSE;
    // Tenths of a point to device units: points * pixels per inch / 72, taken as a negative character height.
    POINT pt{0, ::MulDiv(::GetDeviceCaps(screen, LOGPIXELSY), logical.lfHeight, 720)};
    POINT origin{0, 0};
    ::DPtoLP(screen, &pt, 1);
    ::DPtoLP(screen, &origin, 1);
    logical.lfHeight = -std::abs(pt.y - origin.y);
    if (!dc) ::ReleaseDC(nullptr, screen);
    return CreateFontIndirect(&logical);
}

BOOL CFont::CreatePointFont(int tenthsOfPoint, LPCWSTR faceName, HDC dc)
{
    LOGFONTW logical{};
    logical.lfCharSet = DEFAULT_CHARSET;
    logical.lfHeight = tenthsOfPoint;
    if (faceName) ::lstrcpynW(logical.lfFaceName, faceName, LF_FACESIZE);
    return CreatePointFontIndirect(&logical, dc);
}

int CFont::GetLogFont(LOGFONTW* font) const
{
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

CDC* CDC::FromHandle(HDC dc)
{
    if (!dc) return nullptr;
    auto& dcs = DCs();
    std::lock_guard<std::mutex> guard(dcs.lock);
    auto& wrapper = dcs.map[dc];
    if (!wrapper) wrapper = std::make_unique<CDC>(dc);
    return wrapper.get();
}

BOOL CDC::Attach(HDC dc)
{
    if (!dc || m_hDC) return FALSE;
    m_hDC = dc;
    return TRUE;
}

HDC CDC::Detach()
{
    HDC dc = m_hDC;
    m_hDC = nullptr;
    return dc;
}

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
    COLORREF previous = ::SetBkColor(m_hDC, color);
    ::ExtTextOutW(m_hDC, 0, 0, ETO_OPAQUE, rect, nullptr, 0, nullptr);
    ::SetBkColor(m_hDC, previous);
}

CPoint CDC::MoveTo(int x, int y)
{
    POINT previous{0, 0};
    ::MoveToEx(m_hDC, x, y, &previous);
    return CPoint(previous);
}

BOOL CDC::DrawState(CPoint at, CSize size, HBITMAP bitmap, UINT flags, HBRUSH brush)
{
    return ::DrawStateW(m_hDC, brush, nullptr, reinterpret_cast<LPARAM>(bitmap), 0, at.x, at.y, size.cx, size.cy,
                        flags | DST_BITMAP);
}

CClientDC::CClientDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr) { m_hDC = ::GetDC(m_hWnd); }

CClientDC::~CClientDC()
{
    if (m_hDC) ::ReleaseDC(m_hWnd, m_hDC);
    m_hDC = nullptr;
}

CPaintDC::CPaintDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr) { m_hDC = ::BeginPaint(m_hWnd, &m_ps); }

CPaintDC::~CPaintDC()
{
    if (m_hDC) ::EndPaint(m_hWnd, &m_ps);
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

BOOL CImageList::Attach(HIMAGELIST list)
{
    if (!list) return FALSE;
    DeleteImageList();
    m_hImageList = list;
    return TRUE;
}

HIMAGELIST CImageList::Detach()
{
    HIMAGELIST list = m_hImageList;
    m_hImageList = nullptr;
    return list;
}

BOOL CImageList::DeleteImageList()
{
    if (!m_hImageList) return FALSE;
    BOOL ok = ImageList_Destroy(m_hImageList);
    m_hImageList = nullptr;
    return ok;
}

int CImageList::Add(CBitmap* bitmap, COLORREF mask)
{
    return bitmap ? ImageList_AddMasked(m_hImageList, static_cast<HBITMAP>(bitmap->m_hObject), mask) : -1;
}

BOOL CImageList::Draw(CDC* dc, int image, POINT at, UINT style)
{
    return ImageList_Draw(m_hImageList, image, dc->m_hDC, at.x, at.y, style);
}

BOOL CImageList::DrawIndirect(IMAGELISTDRAWPARAMS* params)
{
    if (!params) return FALSE;
    params->cbSize = sizeof(IMAGELISTDRAWPARAMS);
    params->himl = m_hImageList;
    return ImageList_DrawIndirect(params);
}

// ---- CMenu ------------------------------------------------------------------------------------------------

BOOL CMenu::LoadMenu(UINT id) { return Attach(::LoadMenuW(AfxGetResourceHandle(), MAKEINTRESOURCEW(id))); }

BOOL CMenu::Attach(HMENU menu)
{
    if (!menu) return FALSE;
    DestroyMenu();
    m_hMenu = menu;
    return TRUE;
}

HMENU CMenu::Detach()
{
    HMENU menu = m_hMenu;
    m_hMenu = nullptr;
    return menu;
}

BOOL CMenu::DestroyMenu()
{
    if (!m_hMenu) return FALSE;
    BOOL ok = ::DestroyMenu(m_hMenu);
    m_hMenu = nullptr;
    return ok;
}

int CMenu::GetMenuString(UINT id, CString& text, UINT flags) const
{
    int length = ::GetMenuStringW(m_hMenu, id, nullptr, 0, flags);
    if (length <= 0) {
        text.Empty();
        return 0;
    }
    int copied = ::GetMenuStringW(m_hMenu, id, text.GetBuffer(length), length + 1, flags);
    text.ReleaseBuffer(copied > 0 ? copied : 0);
    return text.GetLength();
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT)
{
    return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, owner ? owner->m_hWnd : nullptr, nullptr);
}
