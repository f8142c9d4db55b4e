// Every static text, check box, radio button, push button and column header shows its text whole: the text is
// measured in the control's own font (the dialog's) against the room the control gives it. Over every dialog
// template of the edition's library, made from the template as it is, and over the real dialogs of the table
// with the texts and columns they set at run time.
#include "dialogs_support.h"

#include <commctrl.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "ui/AxHost.h"

namespace {

using namespace dlgtest;

std::wstring TextOf(HWND window)
{
    const int length = ::GetWindowTextLengthW(window);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(::GetWindowTextW(window, text.data(), length + 1)));
    return text;
}

// A DC of the window with the window's font selected (the dialog's font for a template's control).
class FontDC {
public:
    FontDC(HWND window, HFONT font) : window_(window), dc_(::GetDC(window))
    {
        if (!font) font = reinterpret_cast<HFONT>(::SendMessageW(window, WM_GETFONT, 0, 0));
        if (dc_ && font) old_ = ::SelectObject(dc_, font);
    }
    ~FontDC()
    {
        if (old_) ::SelectObject(dc_, old_);
        if (dc_) ::ReleaseDC(window_, dc_);
    }
    FontDC(const FontDC&) = delete;
    FontDC& operator=(const FontDC&) = delete;
    HDC get() const { return dc_; }
    // The room the text takes in `width` pixels (wrapping unless single-line): right may exceed width.
    RECT Measure(const std::wstring& text, int width, UINT flags) const
    {
        RECT r{0, 0, width, 0};
        ::DrawTextW(dc_, text.c_str(), static_cast<int>(text.size()), &r, flags | DT_CALCRECT | DT_EXPANDTABS);
        return r;
    }

private:
    HWND window_;
    HDC dc_;
    HGDIOBJ old_ = nullptr;
};

std::string Where(HWND control)
{
    return "control " + std::to_string(::GetDlgCtrlID(control)) + " " + drv::Narrow(drv::ClassName(control)) + " \"" +
           drv::Narrow(TextOf(control)) + "\"";
}

std::string Room(const RECT& needed, const RECT& client)
{
    std::ostringstream out;
    out << "needs " << needed.right << " x " << needed.bottom << " px, has " << client.right << " x " << client.bottom;
    return out.str();
}

// What of the control's text does not show ("" when all of it does). Shown in its window, the control also
// ends where the window it sits in ends.
std::string CutText(HWND control, bool clipToParent)
{
    const std::wstring cls = drv::ClassName(control);
    const LONG_PTR style = ::GetWindowLongPtrW(control, GWL_STYLE);
    RECT client{};
    ::GetClientRect(control, &client);
    if (clipToParent) {
        RECT place{}, room{};
        ::GetWindowRect(control, &place);
        ::MapWindowPoints(nullptr, ::GetParent(control), reinterpret_cast<POINT*>(&place), 2);
        ::GetClientRect(::GetParent(control), &room);
        client.right = std::min(client.right, room.right - place.left);
        client.bottom = std::min(client.bottom, room.bottom - place.top);
    }
    if (cls == L"Static") {
        const LONG_PTR type = style & SS_TYPEMASK;
        if (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT && type != SS_SIMPLE && type != SS_LEFTNOWORDWRAP)
            return "";
        if (style & SS_ELLIPSISMASK) return ""; // made to be shortened
        const std::wstring text = TextOf(control);
        if (text.empty()) return "";
        UINT flags = (style & SS_NOPREFIX) ? DT_NOPREFIX : 0;
        if (style & SS_CENTERIMAGE)
            flags |= DT_SINGLELINE;
        else if (type != SS_SIMPLE && type != SS_LEFTNOWORDWRAP)
            flags |= DT_WORDBREAK;
        FontDC dc(control, nullptr);
        RECT needed = dc.Measure(text, client.right, flags);
        if (needed.right > client.right || needed.bottom > client.bottom) return Where(control) + ": " + Room(needed, client);
        return "";
    }
    if (cls == L"Button") {
        const LONG_PTR type = style & BS_TYPEMASK;
        if (style & (BS_ICON | BS_BITMAP)) return "";
        const bool box = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON ||
                         type == BS_AUTORADIOBUTTON || type == BS_3STATE || type == BS_AUTO3STATE;
        const bool push = type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
        if (!box && !push) return "";
        const std::wstring text = TextOf(control);
        if (text.empty()) return "";
        FontDC dc(control, nullptr);
        // The box and the gap the button leaves before its text: 12 pixels and one more at 96 dpi, then half
        // the width of a digit; a push button's frame takes two pixels each side.
        int before = 0, after = 0;
        if (box) {
            int digit = 0;
            ::GetCharWidth32W(dc.get(), L'0', L'0', &digit);
            before = 12 * ::GetDeviceCaps(dc.get(), LOGPIXELSX) / 96 + 1 + digit / 2;
        } else {
            before = after = 2;
        }
        const int width = client.right - before - after;
        RECT needed = dc.Measure(text, width, (style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE);
        if (needed.right > width || needed.bottom > client.bottom) {
            RECT asked{0, 0, needed.right + before + after, needed.bottom};
            return Where(control) + ": " + Room(asked, client);
        }
        return "";
    }
    if (cls == L"SysHeader32") {
        std::string cuts;
        const int count = static_cast<int>(::SendMessageW(control, HDM_GETITEMCOUNT, 0, 0));
        const int margin = static_cast<int>(::SendMessageW(control, HDM_GETBITMAPMARGIN, 0, 0));
        FontDC dc(control, nullptr);
        for (int i = 0; i < count; ++i) {
            wchar_t buffer[256] = L"";
            HDITEMW item{};
            item.mask = HDI_TEXT | HDI_WIDTH;
            item.pszText = buffer;
            item.cchTextMax = 256;
            if (!::SendMessageW(control, HDM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item)) || !*buffer)
                continue;
            RECT needed = dc.Measure(buffer, item.cxy, DT_SINGLELINE);
            if (needed.right + 2 * margin > item.cxy) {
                std::ostringstream out;
                out << "column header " << i << " \"" << drv::Narrow(buffer) << "\" of list "
                    << ::GetDlgCtrlID(::GetParent(control)) << ": needs " << needed.right + 2 * margin << " px, has "
                    << item.cxy;
                cuts += out.str();
            }
        }
        return cuts;
    }
    return "";
}

// Every cut text among the windows under root (the shown ones, in their windows, for a dialog on the screen),
// but those skipped.
std::vector<std::string> CutTexts(HWND root, bool shownOnly, const std::function<bool(HWND)>& skip = nullptr)
{
    std::vector<HWND> windows;
    ::EnumChildWindows(
        root,
        [](HWND hwnd, LPARAM param) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(param)->push_back(hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    std::vector<std::string> cuts;
    auto hosted = [root](HWND window) {
        // The host's own controls inside a hosted control are not the library's.
        for (HWND w = ::GetParent(window); w && w != root; w = ::GetParent(w))
            if (drv::ClassStartsWith(w, L"AtlAxWin")) return true;
        return false;
    };
    for (HWND window : windows) {
        if ((shownOnly && !::IsWindowVisible(window)) || hosted(window) || (skip && skip(window))) continue;
        std::string cut = CutText(window, shownOnly);
        if (!cut.empty()) cuts.push_back(cut);
    }
    return cuts;
}

class TextFitTest : public DialogTableTest {};

// A text no width of its page can hold, left as the page lays it out: the function call page's prototype
// label shows "Function prototype: " and the prototype of the trigger kind in place of the template's text, and
// for a test run error or a crash that is wider than the page (from the label's start to the page's edge).
struct LeftAlone {
    int templateId;
    int controlId;
};
constexpr LeftAlone kLeftAlone[] = {{122, 1125}};

bool IsLeftAlone(int templateId, HWND control)
{
    for (const LeftAlone& known : kLeftAlone)
        if (known.templateId == templateId && known.controlId == ::GetDlgCtrlID(control)) return true;
    return false;
}

INT_PTR CALLBACK QuietDialog(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

BOOL CALLBACK CollectDialogId(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR param)
{
    if (IS_INTRESOURCE(name)) reinterpret_cast<std::vector<int>*>(param)->push_back(static_cast<int>(reinterpret_cast<ULONG_PTR>(name)));
    return TRUE;
}

TEST_F(TextFitTest, EveryTemplateShowsItsTextsWhole)
{
    ASSERT_TRUE(fw::AxWinInit()) << "templates name hosted controls";
    std::vector<int> ids;
    ::EnumResourceNamesW(library_, RT_DIALOG, CollectDialogId, reinterpret_cast<LONG_PTR>(&ids));
    ASSERT_GE(ids.size(), 25u) << "the library's dialog templates";
    // The templates' parent: pages and other child templates need one.
    HWND parent = ::CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, parent);
    for (int id : ids) {
        SCOPED_TRACE("template " + std::to_string(id));
        HRSRC resource = ::FindResourceW(library_, MAKEINTRESOURCEW(id), RT_DIALOG);
        auto* dialogTemplate = resource ? static_cast<LPCDLGTEMPLATEW>(::LockResource(::LoadResource(library_, resource))) : nullptr;
        ASSERT_NE(nullptr, dialogTemplate);
        HWND dialog = ::CreateDialogIndirectParamW(library_, dialogTemplate, parent, QuietDialog, 0);
        ASSERT_NE(nullptr, dialog);
        for (const std::string& cut : CutTexts(dialog, false, [id](HWND control) { return IsLeftAlone(id, control); }))
            ADD_FAILURE() << "template " << id << ", " << cut;
        ::DestroyWindow(dialog);
    }
    ::DestroyWindow(parent);
}

TEST_F(TextFitTest, TheRealDialogsShowTheirTextsAndColumnsWhole)
{
    for (const DialogCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        c.run([&](drv::Ui& ui, HWND top) {
            ui.Settle();
            for (const std::string& cut : CutTexts(top, true)) ui.Expect(false, "whole: " + cut);
        });
    }
}

} // namespace
