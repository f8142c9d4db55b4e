/*
 * Holds GDI and USER handles for code that paints, builds menus and fills image lists. CGdiObject
 * keeps the one public handle for pens, brushes, fonts and bitmaps; each subclass only creates
 * into it and casts it back to its own handle type. CDC and CClientDC wrap a device context
 * without destroying it: CClientDC gets one for a window and releases it when it goes. CImageList
 * and CMenu follow the same attach, detach and destroy pattern as CGdiObject, with their own
 * handles. None can be copied, so each handle has one owner.
 */
#pragma once
// Thin owners of GDI and USER resources: device contexts, pens, brushes, fonts, bitmaps, image lists and
// menus. Each deletes what it created or attached when it goes.
#include <windows.h>
#include <commctrl.h>

#include "ui/CString.h"
#include "ui/Types.h"

class CWnd;

class CGdiObject {
public:
    // The owned handle, or null; anything assigned here directly is deleted by the destructor.
    HGDIOBJ m_hObject = nullptr;

    CGdiObject() = default;
    virtual ~CGdiObject() { DeleteObject(); }
    // Copying is disabled, because two copies would delete the same handle.
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    BOOL Attach(HGDIOBJ object);
    HGDIOBJ Detach();
    BOOL DeleteObject();
    // Returns the handle still owned here; the caller must not delete it.
    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    BOOL CreateStockObject(int index);
};

class CPen : public CGdiObject {
public:
    CPen() = default;
    // A failed create leaves m_hObject null; check GetSafeHandle before use.
    CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
    BOOL CreatePen(int style, int width, COLORREF color) { return Attach(::CreatePen(style, width, color)); }
    // The cast does not check that the held object is really a pen.
    operator HPEN() const { return static_cast<HPEN>(m_hObject); }
};

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
    BOOL CreateSolidBrush(COLORREF color) { return Attach(::CreateSolidBrush(color)); }
    operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
};

class CFont : public CGdiObject {
public:
    // Replaces and deletes any font held before, but only when the new one is created.
    BOOL CreateFontIndirect(const LOGFONTW* font) { return Attach(::CreateFontIndirectW(font)); }
    // lfHeight in tenths of a point, converted for the screen (or the given device).
    BOOL CreatePointFontIndirect(const LOGFONTW* font, HDC dc = nullptr);
    BOOL CreatePointFont(int tenthsOfPoint, LPCWSTR faceName, HDC dc = nullptr);
    // Returns the bytes written into font, or 0 when no font is held.
    int GetLogFont(LOGFONTW* font) const;
    operator HFONT() const { return static_cast<HFONT>(m_hObject); }
};

class CBitmap : public CGdiObject {
public:
    // From the current resource module.
    BOOL LoadBitmap(UINT id);
    // A failed create keeps any bitmap held before.
    BOOL CreateCompatibleBitmap(HDC dc, int width, int height) { return Attach(::CreateCompatibleBitmap(dc, width, height)); }
    int GetBitmap(BITMAP* info) const;
    operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
};

class CDC {
public:
    // Not owned: neither the destructor nor Detach releases or deletes it.
    HDC m_hDC = nullptr;

    CDC() = default;
    // Wraps a device context the caller keeps owning.
    explicit CDC(HDC dc) : m_hDC(dc) {}
    // Deletes nothing; a context is released only by a subclass that took it, such as CClientDC.
    virtual ~CDC() = default;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    BOOL Attach(HDC dc);
    HDC Detach();
    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }

    // Returns the object selected before, which the caller should select back before the new
    // object is deleted.
    HGDIOBJ SelectObject(HGDIOBJ object) { return ::SelectObject(m_hDC, object); }
    // object must not be null; its handle is read directly.
    HGDIOBJ SelectObject(const CGdiObject* object) { return ::SelectObject(m_hDC, object->m_hObject); }
    HGDIOBJ SelectStockObject(int index) { return ::SelectObject(m_hDC, ::GetStockObject(index)); }
    int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
    COLORREF SetBkColor(COLORREF color) { return ::SetBkColor(m_hDC, color); }
    COLORREF SetTextColor(COLORREF color) { return ::SetTextColor(m_hDC, color); }
    // The value returned is what RestoreDC needs to bring the saved state back.
    int SaveDC() { return ::SaveDC(m_hDC); }
    BOOL RestoreDC(int saved) { return ::RestoreDC(m_hDC, saved); }
    int GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }

    CSize GetTextExtent(const CString& text) const;
    int DrawText(const CString& text, LPRECT rect, UINT format);
    BOOL TextOut(int x, int y, const CString& text);
    void FillSolidRect(LPCRECT rect, COLORREF color);
    // The brush is not deleted here; the caller keeps it.
    void FillRect(LPCRECT rect, HBRUSH brush) { ::FillRect(m_hDC, rect, brush); }
    void FrameRect(LPCRECT rect, HBRUSH brush) { ::FrameRect(m_hDC, rect, brush); }
    void DrawFocusRect(LPCRECT rect) { ::DrawFocusRect(m_hDC, rect); }
    BOOL Rectangle(LPCRECT rect) { return ::Rectangle(m_hDC, rect->left, rect->top, rect->right, rect->bottom); }
    CPoint MoveTo(int x, int y);
    BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
    COLORREF SetPixel(int x, int y, COLORREF color) { return ::SetPixel(m_hDC, x, y, color); }
    BOOL DrawFrameControl(LPRECT rect, UINT type, UINT state) { return ::DrawFrameControl(m_hDC, rect, type, state); }
    BOOL DrawEdge(LPRECT rect, UINT edge, UINT flags) { return ::DrawEdge(m_hDC, rect, edge, flags); }
    BOOL DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(m_hDC, x, y, icon); }
    // Draws a bitmap in the given state (DSS_NORMAL, DSS_DISABLED, ...).
    BOOL DrawState(CPoint at, CSize size, HBITMAP bitmap, UINT flags, HBRUSH brush = nullptr);
};

// The client area's device context for the life of the object.
class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* wnd);
    ~CClientDC() override;

private:
    // The window whose context was taken, needed again to release it.
    HWND m_hWnd;
};

class CImageList {
public:
    // The owned list, destroyed with the object unless detached first.
    HIMAGELIST m_hImageList = nullptr;

    CImageList() = default;
    // Destroying the list also frees the images it holds.
    ~CImageList() { DeleteImageList(); }
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
    // A strip bitmap from the current resource module, cut into images `cx` wide, with a mask colour.
    BOOL Create(UINT bitmapId, int cx, int grow, COLORREF mask);
    BOOL Attach(HIMAGELIST list);
    HIMAGELIST Detach();
    BOOL DeleteImageList();
    HIMAGELIST GetSafeHandle() const { return m_hImageList; }
    operator HIMAGELIST() const { return m_hImageList; }

    // Returns the new image's index, or -1 on failure.
    int Add(HICON icon) { return ImageList_AddIcon(m_hImageList, icon); }
    int Add(CBitmap* bitmap, COLORREF mask);
    // Reads the count from m_hImageList directly; nothing checks that a list is held.
    int GetImageCount() const { return ImageList_GetImageCount(m_hImageList); }
    BOOL Draw(CDC* dc, int image, POINT at, UINT style);
    BOOL DrawIndirect(IMAGELISTDRAWPARAMS* params);
};

class CMenu {
public:
    // The owned menu, destroyed with the object; a menu handed to a window should be detached
    // first.
    HMENU m_hMenu = nullptr;

    CMenu() = default;
    // Destroys the menu and any submenus it holds.
    ~CMenu() { DestroyMenu(); }
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    BOOL CreateMenu() { return Attach(::CreateMenu()); }
    BOOL CreatePopupMenu() { return Attach(::CreatePopupMenu()); }
    BOOL LoadMenu(UINT id);
    BOOL Attach(HMENU menu);
    HMENU Detach();
    BOOL DestroyMenu();
    HMENU GetSafeHmenu() const { return m_hMenu; }
    operator HMENU() const { return m_hMenu; }

    BOOL AppendMenu(UINT flags, UINT_PTR id = 0, LPCWSTR text = nullptr) { return ::AppendMenuW(m_hMenu, flags, id, text); }
    BOOL InsertMenu(UINT position, UINT flags, UINT_PTR id = 0, LPCWSTR text = nullptr)
    {
        return ::InsertMenuW(m_hMenu, position, flags, id, text);
    }
    BOOL RemoveMenu(UINT position, UINT flags) { return ::RemoveMenu(m_hMenu, position, flags); }
    BOOL DeleteMenu(UINT position, UINT flags) { return ::DeleteMenu(m_hMenu, position, flags); }
    UINT EnableMenuItem(UINT id, UINT enable) { return ::EnableMenuItem(m_hMenu, id, enable); }
    DWORD CheckMenuItem(UINT id, UINT check) { return ::CheckMenuItem(m_hMenu, id, check); }
    int GetMenuItemCount() const { return ::GetMenuItemCount(m_hMenu); }
    // For an item that opens a submenu this answers -1 as a UINT.
    UINT GetMenuItemID(int position) const { return ::GetMenuItemID(m_hMenu, position); }
    UINT GetMenuState(UINT id, UINT flags) const { return ::GetMenuState(m_hMenu, id, flags); }
    int GetMenuString(UINT id, CString& text, UINT flags) const;
    // The submenu stays owned by this menu; the returned handle must not be destroyed separately.
    HMENU GetSubMenu(int position) const { return ::GetSubMenu(m_hMenu, position); }
    // Tracks the menu; the chosen command goes to `owner` as WM_COMMAND (or is returned with TPM_RETURNCMD).
    BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT ignored = nullptr);
};

