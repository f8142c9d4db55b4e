// The demo host's pictures: a window's screen area saved as a PNG of the window's size, one file per
// picture (a name asked for again gets a number, never the first picture's file), counted only when written.
#include "HostTestSupport.h"
#include "PictureFolder.h"
#include <wincodec.h>
#include <algorithm>

using namespace hosttest;

namespace {

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The size of the picture in a PNG file, read by the system's own decoder (which checks the file whole).
bool DecodePng(const std::wstring& path, UINT& width, UINT& height, std::vector<BYTE>* bgra = nullptr)
{
    CComPtr<IWICImagingFactory> factory;
    CComPtr<IWICBitmapDecoder> decoder;
    CComPtr<IWICBitmapFrameDecode> frame;
    GUID format{};
    if (FAILED(factory.CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER)) ||
        FAILED(factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                                  &decoder)) ||
        FAILED(decoder->GetContainerFormat(&format)) || format != GUID_ContainerFormatPng ||
        FAILED(decoder->GetFrame(0, &frame)) || FAILED(frame->GetSize(&width, &height)))
        return false;
    // Every row must decode: a damaged stream fails here.
    std::vector<BYTE> pixels(static_cast<size_t>(width) * height * 4);
    CComPtr<IWICFormatConverter> converter;
    const bool decoded = SUCCEEDED(factory->CreateFormatConverter(&converter)) &&
                         SUCCEEDED(converter->Initialize(frame, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr,
                                                         0, WICBitmapPaletteTypeCustom)) &&
                         SUCCEEDED(converter->CopyPixels(nullptr, width * 4, static_cast<UINT>(pixels.size()), pixels.data()));
    if (decoded && bgra) *bgra = std::move(pixels);
    return decoded;
}

// A window painted in bands: red, green and blue thirds across its top half, white below.
const COLORREF kBands[] = {RGB(0xFF, 0, 0), RGB(0, 0xC0, 0), RGB(0, 0, 0xFF)};

void PaintBands(HWND window, HDC dc)
{
    RECT client;
    GetClientRect(window, &client);
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    for (int i = 0; i < 3; ++i) {
        RECT band{client.right * i / 3, 0, client.right * (i + 1) / 3, client.bottom / 2};
        HBRUSH brush = CreateSolidBrush(kBands[i]);
        FillRect(dc, &band, brush);
        DeleteObject(brush);
    }
}

// Painted on the screen, or into a picture when the screen cannot be read (WM_PRINTCLIENT).
LRESULT CALLBACK BandsProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PRINTCLIENT) {
        PaintBands(window, reinterpret_cast<HDC>(wParam));
        return 0;
    }
    if (message != WM_PAINT) return DefWindowProcW(window, message, wParam, lParam);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    PaintBands(window, dc);
    EndPaint(window, &paint);
    return 0;
}

HWND ShowWindowOfSize(int width, int height)
{
    static const ATOM registered = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = BandsProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"DemoPicturesBands";
        return RegisterClassW(&wc);
    }();
    HWND window = registered ? CreateWindowExW(WS_EX_TOPMOST, L"DemoPicturesBands", L"picture", WS_POPUP | WS_VISIBLE, 10,
                                               10, width, height, nullptr, nullptr, nullptr, nullptr)
                             : nullptr;
    if (window) UpdateWindow(window);
    return window;
}

// The colour at (x, y) of decoded 32-bit BGRA rows.
COLORREF Pixel(const std::vector<BYTE>& bgra, UINT width, UINT x, UINT y)
{
    const BYTE* p = &bgra[(static_cast<size_t>(y) * width + x) * 4];
    return RGB(p[2], p[1], p[0]);
}

class DemoPictures : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
    void TearDown() override
    {
        if (window_) DestroyWindow(window_);
        CoUninitialize();
    }
    HWND window_ = nullptr;
};

TEST_F(DemoPictures, SavesAWindowAsAPngOfItsSize)
{
    TempFolder folder;
    struct Case {
        int width, height;
    } cases[] = {{320, 200}, {301, 157}}; // 301 * 3 bytes needs row padding in the screen copy
    for (const Case& c : cases) {
        window_ = ShowWindowOfSize(c.width, c.height);
        ASSERT_NE(nullptr, window_);
        PictureFolder pictures(folder.Path());
        const std::wstring path = pictures.Save(window_, L"shot");
        DestroyWindow(window_);
        window_ = nullptr;
        ASSERT_EQ(folder.File(L"shot.png"), path);
        UINT width = 0, height = 0;
        std::vector<BYTE> pixels;
        ASSERT_TRUE(DecodePng(path, width, height, &pixels)) << "not a whole PNG: " << c.width << "x" << c.height;
        // What the window showed, where it showed it: the top-down rows and the colours come through.
        for (int band = 0; band < 3; ++band) {
            const UINT x = static_cast<UINT>(c.width * (2 * band + 1) / 6);
            EXPECT_EQ(kBands[band], Pixel(pixels, width, x, 1)) << "band " << band << " of " << c.width << "x" << c.height;
            EXPECT_EQ(kBands[band], Pixel(pixels, width, x, height / 4));
            EXPECT_EQ(RGB(0xFF, 0xFF, 0xFF), Pixel(pixels, width, x, height - 2));
        }
        EXPECT_EQ(static_cast<UINT>(c.width), width);
        EXPECT_EQ(static_cast<UINT>(c.height), height);
    }
}

TEST_F(DemoPictures, ANameAskedForAgainGetsANumberAndNoPictureIsOverwritten)
{
    TempFolder folder;
    window_ = ShowWindowOfSize(120, 80);
    PictureFolder pictures(folder.Path());
    // The same name, and names that come to the same file name once made file-safe.
    const wchar_t* asked[] = {L"wizard-01-welcome", L"wizard-01-welcome", L"Wizard 01 Welcome", L"wizard-01-welcome-2"};
    std::vector<std::wstring> paths;
    for (const wchar_t* name : asked) paths.push_back(pictures.Save(window_, name));
    const std::vector<std::wstring> expected = {folder.File(L"wizard-01-welcome.png"), folder.File(L"wizard-01-welcome-2.png"),
                                                folder.File(L"wizard-01-welcome-3.png"),
                                                folder.File(L"wizard-01-welcome-2-2.png")};
    EXPECT_EQ(expected, paths);
    EXPECT_EQ(expected, pictures.Saved());
    for (const std::wstring& path : expected) EXPECT_TRUE(Exists(path));
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(folder.File(L"*.png").c_str(), &found);
    size_t files = 0;
    if (search != INVALID_HANDLE_VALUE) {
        do ++files;
        while (FindNextFileW(search, &found));
        FindClose(search);
    }
    EXPECT_EQ(pictures.Saved().size(), files);
}

TEST_F(DemoPictures, CountsOnlyPicturesReallyWritten)
{
    TempFolder folder;
    // A window that is not on show: its screen area would show what lies under it.
    window_ = CreateWindowExW(0, L"STATIC", L"hidden", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, window_);
    PictureFolder pictures(folder.Path());
    EXPECT_EQ(L"", pictures.Save(window_, L"hidden"));
    DestroyWindow(window_);
    // A window that is gone.
    EXPECT_EQ(L"", pictures.Save(window_, L"gone"));
    window_ = nullptr;
    EXPECT_TRUE(pictures.Saved().empty());
    EXPECT_EQ((std::vector<std::wstring>{folder.File(L"hidden.png"), folder.File(L"gone.png")}), pictures.Failed());
    EXPECT_FALSE(Exists(folder.File(L"hidden.png")));
    EXPECT_FALSE(Exists(folder.File(L"gone.png")));

    // A folder that cannot be made (its parent is a file): nothing is written, nothing counted.
    HANDLE file = CreateFileW(folder.File(L"plain").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    CloseHandle(file);
    window_ = ShowWindowOfSize(60, 40);
    PictureFolder nowhere(folder.File(L"plain") + L"\\pictures");
    EXPECT_EQ(L"", nowhere.Save(window_, L"shot"));
    EXPECT_TRUE(nowhere.Saved().empty());
    EXPECT_EQ(1u, nowhere.Failed().size());
}

TEST_F(DemoPictures, AFolderLeftEmptyTakesNoPicture)
{
    window_ = ShowWindowOfSize(60, 40);
    PictureFolder none(L"");
    EXPECT_FALSE(none.Enabled());
    EXPECT_EQ(L"", none.Save(window_, L"shot"));
    EXPECT_TRUE(none.Saved().empty());
    EXPECT_TRUE(none.Failed().empty());
}

TEST(DemoPictureNames, FreeTextBecomesAFileSafeName)
{
    const struct {
        const wchar_t* text;
        const wchar_t* name;
    } cases[] = {
        {L"Recovery Scenario Wizard welcome", L"recovery-scenario-wizard-welcome"},
        {L"Test Settings: Recovery", L"test-settings-recovery"},
        {L"manager-01-untitled-file", L"manager-01-untitled-file"},
        {L"  --Add  Recovery\\Scenario?*--", L"add-recovery-scenario"},
        {L"C:\\x\\Demo.wkz", L"c-x-demo-wkz"},
        {L"\u00e9t\u00e9 2", L"t-2"}, // letters outside ASCII do not reach a file name
        {L"", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(std::wstring(c.name), PictureFolder::NamePart(c.text)) << std::string(c.text, c.text + wcslen(c.text));
}

} // namespace
