#include "DialogCamera.h"
#include "PngWriter.h"
#include <commctrl.h>
#include <cwchar>

namespace {
constexpr UINT_PTR kTimerId = 0x4D50;
constexpr int kTicksBeforeShot = 3; // 750 ms: time to draw
constexpr int kTicksBeforeForcedClose = 12;
constexpr int kMaxWizardPages = 12;
constexpr int kNextButton = 0x3024; // a wizard sheet's Next button
DialogCamera* g_camera = nullptr; // the timer procedure has no context of its own

std::wstring FileName(int index, HWND window)
{
    wchar_t caption[80] = L"";
    GetWindowTextW(window, caption, 80);
    std::wstring name;
    for (const wchar_t* c = caption; *c && name.size() < 40; ++c)
        name += (iswalnum(*c) ? *c : L'_');
    wchar_t prefix[16];
    _snwprintf(prefix, 16, L"%02d-", index);
    prefix[15] = 0;
    return prefix + (name.empty() ? std::wstring(L"window") : name) + L".png";
}

bool EndsWith(const std::wstring& text, const wchar_t* suffix)
{
    const size_t length = std::wcslen(suffix);
    return text.size() >= length && _wcsicmp(text.c_str() + text.size() - length, suffix) == 0;
}
} // namespace

DialogCamera::DialogCamera(std::wstring folder, HWND mainWindow, bool closeAfterShot)
    : folder_(std::move(folder)), mainWindow_(mainWindow), closeAfterShot_(closeAfterShot)
{
}

DialogCamera::~DialogCamera() { Stop(); }

void DialogCamera::Start()
{
    g_camera = this;
    timer_ = SetTimer(mainWindow_, kTimerId, 250, &DialogCamera::OnTimer);
}

void DialogCamera::Stop()
{
    if (timer_) KillTimer(mainWindow_, kTimerId);
    timer_ = 0;
    if (g_camera == this) g_camera = nullptr;
}

void CALLBACK DialogCamera::OnTimer(HWND, UINT, UINT_PTR, DWORD)
{
    // No exception may leave a timer procedure.
    try {
        if (g_camera) g_camera->Look();
    } catch (...) {
    }
}

BOOL CALLBACK DialogCamera::OnWindow(HWND window, LPARAM self)
{
    auto* camera = reinterpret_cast<DialogCamera*>(self);
    if (window == camera->mainWindow_ || !IsWindowVisible(window)) return TRUE;
    for (Seen& s : camera->seen_)
        if (s.window == window) {
            ++s.ticks;
            return TRUE;
        }
    camera->seen_.push_back(Seen{window, 0, false, false, nullptr, 0});
    return TRUE;
}

void DialogCamera::Look()
{
    EnumThreadWindows(GetCurrentThreadId(), &DialogCamera::OnWindow, reinterpret_cast<LPARAM>(this));
    for (Seen& s : seen_) {
        if (!IsWindow(s.window) || !IsWindowVisible(s.window)) continue;
        if (!s.shot && s.ticks >= kTicksBeforeShot) {
            s.shot = true;
            std::wstring path = folder_ + L"\\" + FileName(static_cast<int>(saved_.size()) + 1, s.window);
            if (SaveWindow(s.window, path)) {
                saved_.push_back(path);
            } else {
                wchar_t caption[80] = L"";
                GetWindowTextW(s.window, caption, 80);
                failed_.push_back(caption);
            }
            if (closeAfterShot_) MoveOn(s);
        } else if (s.closing && s.ticks >= kTicksBeforeForcedClose) {
            PostMessageW(s.window, WM_CLOSE, 0, 0);
        }
    }
}

void DialogCamera::MoveOn(Seen& s)
{
    HWND next = GetDlgItem(s.window, kNextButton);
    HWND page = reinterpret_cast<HWND>(SendMessageW(s.window, PSM_GETCURRENTPAGEHWND, 0, 0));
    bool wizard = next && IsWindowVisible(next) && IsWindowEnabled(next) && page;
    if (wizard && page != s.page && ++s.pages < kMaxWizardPages) {
        // A person would go on: Next, then a picture of the page it leads to.
        s.page = page;
        s.shot = false;
        s.ticks = 0;
        PostMessageW(s.window, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
        return;
    }
    s.closing = true;
    s.ticks = 0;
    PostMessageW(s.window, WM_COMMAND, IDCANCEL, 0);
}

bool DialogCamera::SaveWindow(HWND window, const std::wstring& path)
{
    RECT r;
    if (!GetWindowRect(window, &r)) return false;
    int width = r.right - r.left, height = r.bottom - r.top;
    if (width <= 0 || height <= 0) return false;
    HDC screen = GetDC(nullptr);
    if (!screen) return false;
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    bool ok = false;
    if (memory && bitmap) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        // What the screen shows; without a screen to read (a display driver that draws nowhere), the
        // window draws itself into the picture.
        ok = BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY) != FALSE ||
             PrintWindow(window, memory, 0) != FALSE;
        SelectObject(memory, old);
    }
    std::vector<BYTE> pixels;
    BITMAPINFOHEADER info = {};
    info.biSize = sizeof(info);
    info.biWidth = width;
    info.biHeight = height; // bottom-up, as a BMP file stores rows
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    const DWORD stride = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
    if (ok) {
        pixels.resize(static_cast<size_t>(stride) * height);
        ok = GetDIBits(memory, bitmap, 0, height, pixels.data(), reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS) ==
             height;
    }
    if (bitmap) DeleteObject(bitmap);
    if (memory) DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    if (!ok) return false;
    if (EndsWith(path, L".png")) {
        std::vector<uint8_t> bytes = png::EncodeBgrBottomUp(pixels.data(), width, height, stride);
        HANDLE out = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (out == INVALID_HANDLE_VALUE) return false;
        DWORD written = 0;
        bool saved = WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                     written == bytes.size();
        CloseHandle(out);
        return saved;
    }
    BITMAPFILEHEADER file = {};
    file.bfType = 0x4D42; // "BM"
    file.bfOffBits = sizeof(file) + sizeof(info);
    file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size());
    info.biSizeImage = static_cast<DWORD>(pixels.size());
    HANDLE out = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool saved = WriteFile(out, &file, sizeof(file), &written, nullptr) && written == sizeof(file) &&
                 WriteFile(out, &info, sizeof(info), &written, nullptr) && written == sizeof(info) &&
                 WriteFile(out, pixels.data(), static_cast<DWORD>(pixels.size()), &written, nullptr) &&
                 written == pixels.size();
    CloseHandle(out);
    return saved;
}
