#pragma once
// Shared by the control tests: a canvas to draw controls into and read pixels back, a plain window to hold
// controls outside a dialog, the popup menus of a thread, and a registry key of the test's own.
#include <windows.h>

#include <string>
#include <vector>

#include "ui/Framework.h"

namespace ctltest {

// A 32-bit top-down bitmap selected into a memory device context.
class Canvas {
public:
    Canvas(int width, int height);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC Dc() const { return dc_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    COLORREF Pixel(int x, int y) const;
    // Whether any pixel of the rectangle has exactly this colour.
    bool Contains(const RECT& area, COLORREF color) const;

private:
    int width_;
    int height_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    const DWORD* bits_ = nullptr;
};

// Lets a control draw itself into the canvas as its parent's WM_DRAWITEM would ask it to.
template <class Control>
void DrawButton(Control& control, Canvas& canvas, UINT state, UINT action = ODA_DRAWENTIRE)
{
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_BUTTON;
    item.CtlID = static_cast<UINT>(control.GetDlgCtrlID());
    item.itemAction = action;
    item.itemState = state;
    item.hwndItem = control.m_hWnd;
    item.hDC = canvas.Dc();
    ::SetRect(&item.rcItem, 0, 0, canvas.Width(), canvas.Height());
    control.DrawItem(&item);
}

// A visible top-level window that holds controls created by a test.
class HostWindow : public CWnd {
public:
    HostWindow();
};

// The visible popup menus of a thread (the menu window while TrackPopupMenu runs).
std::vector<HWND> PopupMenus(DWORD thread);

// HKEY_CURRENT_USER\Software\Mendpane control tests\<process>-<n>: the sub-key path of a key made for one
// test (Create makes it), removed with everything below it when the object goes.
class TestKey {
public:
    TestKey();
    ~TestKey();
    TestKey(const TestKey&) = delete;
    TestKey& operator=(const TestKey&) = delete;

    const std::wstring& Path() const { return path_; }
    void Create() const;
    bool Exists() const;
    void SetString(const wchar_t* name, const std::wstring& value) const;
    void SetDword(const wchar_t* name, DWORD value) const;
    // The value's type and text (REG_NONE when there is no value).
    DWORD Read(const wchar_t* name, std::wstring& text) const;

private:
    std::wstring root_;
    std::wstring path_;
};

std::string Narrow(const std::wstring& text);

} // namespace ctltest
