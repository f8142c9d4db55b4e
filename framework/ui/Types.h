/*
 * Point, size and rectangle classes deriving straight from POINT, SIZE and RECT, adding no
 * members, with zeroing constructors, conversions and the usual arithmetic. Since each object is
 * its Win32 structure, a pointer to one passes to any API taking that structure, and CRect
 * converts to LPRECT and LPCRECT on its own.
 */
#pragma once
// Point, size and rectangle values over the Win32 structures, so they pass straight to the API.
#include <windows.h>

class CPoint : public POINT {
public:
    CPoint() noexcept { x = 0; y = 0; }
    CPoint(int ix, int iy) noexcept { x = ix; y = iy; }
    CPoint(POINT p) noexcept { x = p.x; y = p.y; }
    // From the packed coordinates of a mouse message.
    explicit CPoint(LPARAM packed) noexcept
    {
        // The short casts keep negative coordinates, which arise left of or above the primary
        // monitor: a low word of 0xFFFF gives x = -1, not 65535.
        x = static_cast<short>(LOWORD(packed));
        y = static_cast<short>(HIWORD(packed));
    }
    void Offset(int dx, int dy) noexcept { x += dx; y += dy; }
    bool operator==(const POINT& o) const noexcept { return x == o.x && y == o.y; }
    bool operator!=(const POINT& o) const noexcept { return !(*this == o); }
};

class CSize : public SIZE {
public:
    CSize() noexcept { cx = 0; cy = 0; }
    CSize(int w, int h) noexcept { cx = w; cy = h; }
    CSize(SIZE s) noexcept { cx = s.cx; cy = s.cy; }
    bool operator==(const SIZE& o) const noexcept { return cx == o.cx && cy == o.cy; }
    bool operator!=(const SIZE& o) const noexcept { return !(*this == o); }
};

class CRect : public RECT {
public:
    CRect() noexcept { left = top = right = bottom = 0; }
    CRect(int l, int t, int r, int b) noexcept { left = l; top = t; right = r; bottom = b; }
    CRect(const RECT& r) noexcept { left = r.left; top = r.top; right = r.right; bottom = r.bottom; }
    CRect(POINT topLeft, SIZE size) noexcept
    {
        // right and bottom are exclusive edges: a 10 by 5 size at (2, 3) gives (2, 3, 12, 8).
        left = topLeft.x; top = topLeft.y; right = left + size.cx; bottom = top + size.cy;
    }

    int Width() const noexcept { return right - left; }
    int Height() const noexcept { return bottom - top; }
    CSize Size() const noexcept { return CSize(Width(), Height()); }
    CPoint TopLeft() const noexcept { return CPoint(left, top); }
    CPoint BottomRight() const noexcept { return CPoint(right, bottom); }
    // Integer division truncates toward zero: (0, 0, 5, 5) has its centre at (2, 2).
    CPoint CenterPoint() const noexcept { return CPoint((left + right) / 2, (top + bottom) / 2); }
    // A rectangle of zero or negative width or height counts as empty, whatever its position.
    bool IsRectEmpty() const noexcept { return right <= left || bottom <= top; }
    // Uses the API, so the right and bottom edges are outside.
    bool PtInRect(POINT p) const noexcept { return ::PtInRect(this, p) != FALSE; }

    void SetRect(int l, int t, int r, int b) noexcept { left = l; top = t; right = r; bottom = b; }
    void SetRectEmpty() noexcept { left = top = right = bottom = 0; }
    void OffsetRect(int dx, int dy) noexcept { left += dx; right += dx; top += dy; bottom += dy; }
    void OffsetRect(POINT p) noexcept { OffsetRect(p.x, p.y); }
    // Moves each edge inward by the amount, so the width shrinks by twice dx.
    void DeflateRect(int dx, int dy) noexcept { left += dx; right -= dx; top += dy; bottom -= dy; }
    void DeflateRect(int d) noexcept { DeflateRect(d, d); }
    // Growing is shrinking by the negated amounts: InflateRect(1, 2) turns (5, 5, 10, 10) into (4,
    // 3, 11, 12).
    void InflateRect(int dx, int dy) noexcept { DeflateRect(-dx, -dy); }
    void InflateRect(int d) noexcept { DeflateRect(-d, -d); }
    void NormalizeRect() noexcept
    {
        // Swaps reversed edges: (10, 0, 2, 4) becomes (2, 0, 10, 4).
        if (left > right) { LONG t = left; left = right; right = t; }
        if (top > bottom) { LONG t = top; top = bottom; bottom = t; }
    }

    operator LPRECT() noexcept { return this; }
    operator LPCRECT() const noexcept { return this; }
    // EqualRect compares all four edges.
    bool operator==(const RECT& o) const noexcept { return ::EqualRect(this, &o) != FALSE; }
    bool operator!=(const RECT& o) const noexcept { return !(*this == o); }
};
