#pragma once
// CDropDwnBtn: an owner-drawn push button with a drop-down menu. A click on its rightmost 10 pixels (the
// arrow zone) opens the menu below the button, and the parent receives the chosen command; a click anywhere
// else is an ordinary button click. The parent's WM_DRAWITEM is reflected to DrawItem.
#include <windows.h>

#include "ui/Controls.h"
#include "ui/Gdi.h"

class CDropDwnBtn : public CButton {
public:
    static constexpr int kArrowZoneWidth = 10;
    static constexpr int kContentInset = 4;
    static constexpr int kArrowZoneInset = 2;
    static constexpr int kBitmapOffset = 6;
    static constexpr int kTextGap = 2;

    CDropDwnBtn();
    ~CDropDwnBtn() override;

    using CButton::Create;
    // The button is always owner-drawn.
    BOOL Create(LPCWSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id) override;

    BOOL AddMenuItem(UINT commandId, LPCWSTR text, UINT flags);
    BOOL RemoveMenuItem(UINT position);
    // The item's previous state, as EnableMenuItem answers it.
    UINT EnableMenuItem(UINT commandId, UINT enable);
    // Shows a bitmap of the resource module on the button; mask is its transparent colour.
    BOOL SetBitmap(UINT bitmapId, COLORREF mask);

    // Whether a client point lies in the arrow zone of a button that has menu items.
    BOOL HitTestArrow(CPoint point) const;
    void DrawItem(LPDRAWITEMSTRUCT item) override;

    // The drop-down menu (read by the dialogs that fill it, and by tests).
    CMenu& GetMenu() { return m_menu; }
    bool IsPressed() const { return m_pressed != 0; }
    bool IsMenuShowing() const { return m_menuShowing != 0; }
    bool HasMenu() const { return m_hasMenu != 0; }
    bool HasBitmap() const { return m_hasBitmap != 0; }

protected:
    // Draws the arrow: a black tip pixel and three rows above it in the current pen.
    void DrawArrow(CDC* dc, CPoint tip);

    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnSetFocus(CWnd* old);
    void OnKillFocus(CWnd* next);
    void OnSysColorChange();

    DECLARE_MESSAGE_MAP()

private:
    void Repaint();

    CMenu m_menu;
    CBitmap m_bitmap;
    CImageList m_imageList;
    BOOL m_pressed = FALSE;
    BOOL m_menuShowing = FALSE;
    BOOL m_hasMenu = FALSE;
    BOOL m_hasBitmap = FALSE;
    BITMAP m_bitmapInfo{};
    COLORREF m_maskColor = 0;
    HBITMAP m_disabledImage = nullptr;
};
