// The demo host's pictures: a window's screen area saved as a 24-bit BMP of the window's size.
#include "HostTestSupport.h"
#include "DialogCamera.h"
#include <fstream>

using namespace hosttest;

namespace {

TEST(DemoCamera, SavesAWindowAsABitmapOfItsSize)
{
    TempFolder folder;
    struct Case {
        int width, height;
    } cases[] = {{320, 200}, {301, 157}}; // 301 * 3 bytes needs row padding
    for (const Case& c : cases) {
        HWND window = CreateWindowExW(WS_EX_TOPMOST, L"STATIC", L"picture", WS_POPUP | WS_VISIBLE | SS_WHITERECT, 10, 10,
                                      c.width, c.height, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, window);
        std::wstring path = folder.File(L"shot.bmp");
        ASSERT_TRUE(DialogCamera::SaveWindow(window, path));
        DestroyWindow(window);
        std::ifstream in(path.c_str(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GE(bytes.size(), sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER));
        BITMAPFILEHEADER file;
        BITMAPINFOHEADER info;
        memcpy(&file, bytes.data(), sizeof(file));
        memcpy(&info, bytes.data() + sizeof(file), sizeof(info));
        // 0x4D42 is the BMP signature "BM" read as a little-endian WORD.
        EXPECT_EQ(0x4D42, file.bfType);
        EXPECT_EQ(c.width, info.biWidth);
        EXPECT_EQ(c.height, info.biHeight);
        EXPECT_EQ(24, info.biBitCount);
        // Each row is padded to a multiple of 4 bytes: 320 * 3 = 960 needs none, while 301 * 3 =
        // 903 rounds up to 904.
        size_t stride = (static_cast<size_t>(c.width) * 3 + 3) & ~size_t(3);
        // Pixel rows follow the headers with nothing after them: for 301 by 157 that is bfOffBits
        // + 904 * 157 = bfOffBits + 141928 bytes.
        EXPECT_EQ(file.bfOffBits + stride * c.height, bytes.size());
        EXPECT_EQ(bytes.size(), file.bfSize);
    }
}

TEST(DemoCamera, RefusesAWindowThatIsGone)
{
    TempFolder folder;
    // Destroyed at once, so the handle no longer names a window.
    HWND window = CreateWindowExW(0, L"STATIC", L"gone", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    DestroyWindow(window);
    EXPECT_FALSE(DialogCamera::SaveWindow(window, folder.File(L"gone.bmp")));
    // A refused save leaves no file behind.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(folder.File(L"gone.bmp").c_str()));
}

} // namespace
