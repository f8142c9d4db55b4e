/*
 * Saves pictures of windows as PNG files in one folder, each under a unique name. Save turns the
 * requested name into a lower-case ASCII file name, then adds -2, -3 and so on until it differs,
 * ignoring case, from every name handed out before. It then calls Write, which refuses hidden,
 * minimized or covered windows, grabs the window's screen area as 24-bit rows and hands them to
 * the PNG encoder. An empty folder turns saving off, and Save then returns empty. given_ keeps
 * names even when the write failed, so a later try gets a new name.
 */
#include "PictureFolder.h"

#include <cwctype>

#include "PngWriter.h"

namespace {

std::wstring Lower(std::wstring text)
{
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

// The screen area of the window as bottom-up 24-bit rows; false when it cannot be read.
bool GrabWindow(HWND window, std::vector<BYTE>& pixels, int& width, int& height, DWORD& stride)
{
    RECT r;
    if (!GetWindowRect(window, &r)) return false;
    width = r.right - r.left;
    height = r.bottom - r.top;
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
    BITMAPINFOHEADER info = {};
    info.biSize = sizeof(info);
    info.biWidth = width;
    info.biHeight = height; // bottom-up
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    // Rows are padded to four bytes: a width of 101 gives 303 bytes, stored as 304.
    stride = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
    if (ok) {
        pixels.resize(static_cast<size_t>(stride) * height);
        // GetDIBits returns the number of rows copied; anything short of height counts as failure.
        ok = GetDIBits(memory, bitmap, 0, height, pixels.data(), reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS) ==
             height;
    }
    if (bitmap) DeleteObject(bitmap);
    if (memory) DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return ok;
}

bool OwnedBy(HWND window, HWND owner)
{
    // Caps the owner chain at 64 steps.
    for (int depth = 0; window && depth < 64; ++depth, window = GetWindow(window, GW_OWNER))
        if (window == owner) return true;
    return false;
}

// Another window of the process lies over part of this one: a picture of the screen would show it instead.
// The window's own pop-ups (a drop-down list, a tooltip, a dialog it owns) do not count.
bool Covered(HWND window)
{
    RECT mine;
    // A window whose rect cannot be read counts as covered, so no picture is taken.
    if (!GetWindowRect(window, &mine)) return true;
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    int steps = 0;
    // Walks up the z-order from this window, at most 4096 steps.
    for (HWND above = GetWindow(window, GW_HWNDPREV); above && steps < 4096; above = GetWindow(above, GW_HWNDPREV), ++steps) {
        DWORD owner = 0;
        GetWindowThreadProcessId(above, &owner);
        RECT theirs, common;
        if (owner == process && IsWindowVisible(above) && !OwnedBy(above, window) && GetWindowRect(above, &theirs) &&
            IntersectRect(&common, &mine, &theirs))
            return true;
    }
    return false;
}

} // namespace

PictureFolder::PictureFolder(std::wstring folder) : folder_(std::move(folder))
{
    if (!folder_.empty()) CreateDirectoryW(folder_.c_str(), nullptr);
}

std::wstring PictureFolder::NamePart(const std::wstring& text)
{
    std::wstring name;
    for (wchar_t c : text) {
        // Only ASCII letters and digits are kept; each run of other characters becomes one hyphen,
        // and a trailing one is dropped, so "Login button gone!" becomes "login-button-gone".
        if (std::iswalnum(c) && c < 0x80)
            name += static_cast<wchar_t>(std::towlower(c));
        else if (!name.empty() && name.back() != L'-')
            name += L'-';
    }
    while (!name.empty() && name.back() == L'-') name.pop_back();
    return name;
}

std::wstring PictureFolder::Save(HWND window, const std::wstring& name)
{
    if (folder_.empty()) return {};
    std::wstring base = NamePart(name);
    if (base.empty()) base = L"window";
    std::wstring file = base;
    // Saving "Summary" twice gives summary.png, then summary-2.png.
    for (int n = 2; given_.count(Lower(file)); ++n) file = base + L"-" + std::to_wstring(n);
    given_.insert(Lower(file));
    std::wstring path = folder_ + L"\\" + file + L".png";
    if (Write(window, path))
        saved_.push_back(path);
    else
        failed_.push_back(path);
    // The path comes back only when this call's write succeeded.
    return saved_.empty() || saved_.back() != path ? std::wstring() : path;
}

bool PictureFolder::Write(HWND window, const std::wstring& path)
{
    if (!IsWindow(window) || !IsWindowVisible(window) || IsIconic(window) || Covered(window)) return false;
    std::vector<BYTE> pixels;
    int width = 0, height = 0;
    DWORD stride = 0;
    if (!GrabWindow(window, pixels, width, height, stride)) return false;
    std::vector<uint8_t> bytes = png::EncodeBgrBottomUp(pixels.data(), width, height, stride);
    HANDLE out = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool saved = WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
    CloseHandle(out);
    if (!saved) DeleteFileW(path.c_str()); // a part of a picture is no picture
    return saved;
}
