// A disabled icon button is drawn from its icon's shape alone: every opaque pixel in one grey. So the tool
// buttons' icons must be outlines and marks, not filled pictures: filled, each disabled button is a plain
// grey block and they cannot be told apart.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "subsystems/management_ids.h"
#include "subsystems/wizard_ids.h"

namespace {

// The icon's shape at the size the button loads it: true for each opaque pixel, rows from the top.
std::vector<std::vector<bool>> Shape(HMODULE module, int id, int size)
{
    std::vector<std::vector<bool>> shape;
    auto icon = static_cast<HICON>(::LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, 0));
    if (!icon) return shape;
    ICONINFO info{};
    if (::GetIconInfo(icon, &info)) {
        struct {
            BITMAPINFOHEADER header;
            RGBQUAD colours[2];
        } bits{};
        bits.header.biSize = sizeof(bits.header);
        bits.header.biWidth = size;
        bits.header.biHeight = -size;
        bits.header.biPlanes = 1;
        bits.header.biBitCount = 1;
        const int stride = ((size + 31) / 32) * 4;
        std::vector<unsigned char> mask(static_cast<size_t>(stride * size));
        HDC dc = ::GetDC(nullptr);
        if (::GetDIBits(dc, info.hbmMask, 0, size, mask.data(), reinterpret_cast<BITMAPINFO*>(&bits), DIB_RGB_COLORS) == size) {
            for (int y = 0; y < size; ++y) {
                std::vector<bool> row;
                for (int x = 0; x < size; ++x)
                    row.push_back((mask[static_cast<size_t>(y * stride + x / 8)] & (0x80 >> (x % 8))) == 0);
                shape.push_back(row);
            }
        }
        ::ReleaseDC(nullptr, dc);
        if (info.hbmMask) ::DeleteObject(info.hbmMask);
        if (info.hbmColor) ::DeleteObject(info.hbmColor);
    }
    ::DestroyIcon(icon);
    return shape;
}

TEST(IconShapeTest, DisabledToolButtonsKeepTheirPictures)
{
    HMODULE library = ::LoadLibraryW(MENDPANE_DLL);
    ASSERT_NE(nullptr, library);
    struct Icon {
        const char* button;
        int id;
        int size;
    };
    const Icon icons[] = {
        {"New Scenario", IDI_MGR_NEW_SCENARIO, 16}, {"Edit", IDI_MGR_EDIT, 16},   {"Properties", IDI_MGR_PROPERTIES, 16},
        {"Copy", IDI_MGR_COPY, 16},                 {"Paste", IDI_MGR_PASTE, 16}, {"Delete", IDI_MGR_DELETE, 16},
        {"New Scenario File", IDI_MGR_NEW_FILE, 16}, {"pointing hand", IDI_WIZ_POINTING_HAND, 32},
    };
    std::vector<std::vector<std::vector<bool>>> shapes;
    for (const Icon& icon : icons) {
        SCOPED_TRACE(icon.button);
        auto shape = Shape(library, icon.id, icon.size);
        ASSERT_EQ(static_cast<size_t>(icon.size), shape.size()) << "the icon's mask";
        // Within the box around the shape at most three fifths are opaque: the rest shows the button through it
        // (a filled sheet or board is nearly all opaque).
        int left = icon.size, right = -1, top = icon.size, bottom = -1, opaque = 0;
        for (int y = 0; y < icon.size; ++y)
            for (int x = 0; x < icon.size; ++x)
                if (shape[static_cast<size_t>(y)][static_cast<size_t>(x)]) {
                    ++opaque;
                    left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
                }
        ASSERT_GT(opaque, 0) << "the icon shows something";
        const int box = (right - left + 1) * (bottom - top + 1);
        EXPECT_LE(opaque * 5, box * 3) << opaque << " of the " << box << " pixels around the shape are opaque";
        for (size_t i = 0; i < shapes.size(); ++i)
            EXPECT_NE(shapes[i], shape) << "the same shape as " << icons[i].button;
        shapes.push_back(shape);
    }
    ::FreeLibrary(library);
}

} // namespace
