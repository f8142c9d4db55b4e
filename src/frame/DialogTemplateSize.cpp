/*
 * Computes the pixel size of a dialog template resource the way the dialog manager would lay it
 * out. It locks the resource, reads the style and size from a plain or extended header, and, when
 * the template names a font, creates that font to measure its base units; otherwise the system's
 * dialog base units are used. The template's dialog units are then scaled by those units. Any
 * missing or short resource gives a size of zero.
 */
#include "frame/PropertyPageImpl.h"

#include <cstring>

namespace {

// Reads a sz_Or_Ord field of a dialog template and returns the position after it.
const WORD* SkipSzOrOrd(const WORD* p)
{
    // 0xFFFF means one ordinal word follows; otherwise a zero-terminated string is skipped with
    // its terminator.
    if (*p == 0xFFFF) return p + 2;
    while (*p) ++p;
    return p + 1;
}

} // namespace

SIZE GetDialogTemplateSize(HINSTANCE module, UINT id)
{
    SIZE size{0, 0};
    HRSRC info = ::FindResourceW(module, MAKEINTRESOURCEW(id), reinterpret_cast<LPCWSTR>(RT_DIALOG));
    if (!info) return size;
    HGLOBAL data = ::LoadResource(module, info);
    auto* base = data ? static_cast<const BYTE*>(::LockResource(data)) : nullptr;
    DWORD bytes = ::SizeofResource(module, info);
    if (!base || bytes < sizeof(DLGTEMPLATE)) return size;

    // DLGTEMPLATEEX starts with dlgVer 1 and signature 0xFFFF.
    const auto* words = reinterpret_cast<const WORD*>(base);
    const bool extended = words[0] == 1 && words[1] == 0xFFFF;
    DWORD style = 0;
    short cx = 0, cy = 0;
    const WORD* p = nullptr;
    if (extended) {
        // The extended header's fixed part is 26 bytes, with the style at byte 12 and cx, cy at
        // bytes 22 and 24.
        if (bytes < 26) return size;
        std::memcpy(&style, base + 12, sizeof(style));
        std::memcpy(&cx, base + 22, sizeof(cx));
        std::memcpy(&cy, base + 24, sizeof(cy));
        p = reinterpret_cast<const WORD*>(base + 26);
    } else {
        const auto* plain = reinterpret_cast<const DLGTEMPLATE*>(base);
        style = plain->style;
        cx = plain->cx;
        cy = plain->cy;
        // The plain header's fixed part is 18 bytes; the menu field follows it.
        p = reinterpret_cast<const WORD*>(base + 18);
    }

    // Base units of the template's font, as the dialog manager computes them; the system font without one.
    LONG unitX = LOWORD(::GetDialogBaseUnits()), unitY = HIWORD(::GetDialogBaseUnits());
    // Only with DS_SETFONT does the template carry font data after the menu, class and title.
    if (style & DS_SETFONT) {
        p = SkipSzOrOrd(p); // menu
        p = SkipSzOrOrd(p); // class
        p = SkipSzOrOrd(p); // title
        // The point size comes first; only the extended form adds weight, then italic and charset
        // packed in one word.
        WORD points = *p++;
        WORD weight = FW_NORMAL;
        BYTE italic = 0, charset = DEFAULT_CHARSET;
        if (extended) {
            weight = *p++;
            italic = LOBYTE(*p);
            charset = HIBYTE(*p);
            ++p;
        }
        const auto* face = reinterpret_cast<const wchar_t*>(p);
        // Only the start of the face name is checked against the resource's end.
        if (reinterpret_cast<const BYTE*>(face) < base + bytes) {
            HDC dc = ::GetDC(nullptr);
            if (dc) {
                LOGFONTW font{};
                // A negative height asks for the character height; for example 8 points at 96 dpi
                // gives -MulDiv(8, 96, 72) = -11.
                font.lfHeight = -::MulDiv(points, ::GetDeviceCaps(dc, LOGPIXELSY), 72);
                font.lfWeight = weight;
                font.lfItalic = italic;
                font.lfCharSet = charset;
                ::wcsncpy(font.lfFaceName, face, LF_FACESIZE - 1);
                HFONT hfont = ::CreateFontIndirectW(&font);
                if (hfont) {
                    HGDIOBJ old = ::SelectObject(dc, hfont);
                    TEXTMETRICW metrics{};
                    SIZE extent{0, 0};
                    static const wchar_t alphabet[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
                    if (::GetTextMetricsW(dc, &metrics) && ::GetTextExtentPoint32W(dc, alphabet, 52, &extent)) {
                        // Half the extent of 52 letters per 26 is the average width, rounded: an
                        // extent of 312 gives 12, and (12 + 1) / 2 = 6.
                        unitX = (extent.cx / 26 + 1) / 2;
                        unitY = metrics.tmHeight;
                    }
                    ::SelectObject(dc, old);
                    ::DeleteObject(hfont);
                }
                ::ReleaseDC(nullptr, dc);
            }
        }
    }
    // A horizontal dialog unit is a quarter of unitX and a vertical one an eighth of unitY: cx 200
    // with unitX 6 gives 300, cy 120 with unitY 13 gives 195.
    size.cx = ::MulDiv(cx, unitX, 4);
    size.cy = ::MulDiv(cy, unitY, 8);
    return size;
}
