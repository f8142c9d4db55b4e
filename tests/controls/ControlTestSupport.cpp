/*
 * Helpers for the control tests. Canvas is a 32-bit top-down DIB selected into its own memory DC,
 * so a control can be drawn into it and single pixels read back. PopupMenus finds the visible
 * popup menu windows of a thread. TestKey gives each instance its own key under HKEY_CURRENT_USER,
 * separate per process and per instance, creates it on first write and deletes its branch when it
 * goes.
 */
#include "ControlTestSupport.h"

#include <atomic>

namespace ctltest {

Canvas::Canvas(int width, int height) : width_(width), height_(height)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // A negative height makes the DIB top-down, so row y starts at bits_[y * width_], which is how
    // Pixel reads it.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC screen = ::GetDC(nullptr);
    dc_ = ::CreateCompatibleDC(screen);
    ::ReleaseDC(nullptr, screen);
    void* bits = nullptr;
    bitmap_ = ::CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bits_ = static_cast<const DWORD*>(bits);
    // The DC's original bitmap is kept so it can be selected back before the DIB is deleted.
    previous_ = ::SelectObject(dc_, bitmap_);
}

Canvas::~Canvas()
{
    ::SelectObject(dc_, previous_);
    ::DeleteObject(bitmap_);
    ::DeleteDC(dc_);
}

COLORREF Canvas::Pixel(int x, int y) const
{
    // Points outside the canvas give CLR_INVALID, which no converted pixel can equal, since RGB
    // leaves the top byte zero.
    if (!bits_ || x < 0 || y < 0 || x >= width_ || y >= height_) return CLR_INVALID;
    ::GdiFlush();
    // DIB pixels hold blue in the low byte, then green, then red. For example 0x00FF8040 becomes
    // red 0xFF, green 0x80 and blue 0x40 in the COLORREF.
    DWORD value = bits_[y * width_ + x];
    return RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

bool Canvas::Contains(const RECT& area, COLORREF color) const
{
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (Pixel(x, y) == color) return true;
    return false;
}

HostWindow::HostWindow()
{
    CreateEx(0, L"Static", L"Control host", WS_POPUP | WS_VISIBLE, 40, 40, 400, 300, nullptr, nullptr);
}

std::vector<HWND> PopupMenus(DWORD thread)
{
    std::vector<HWND> menus;
    ::EnumThreadWindows(
        thread,
        [](HWND hwnd, LPARAM param) -> BOOL {
            wchar_t name[16] = {};
            ::GetClassNameW(hwnd, name, 16);
            if (::IsWindowVisible(hwnd) && ::lstrcmpW(name, L"#32768") == 0)
                reinterpret_cast<std::vector<HWND>*>(param)->push_back(hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&menus));
    return menus;
}

namespace {
std::atomic<int> g_keyCounter{0};
} // namespace

TestKey::TestKey() : root_(L"Software\\Mendpane control tests")
{
    // The counter keeps keys of one process apart: for example, process 4321's second key is
    // root_\4321-2\ReplayRecovery.
    path_ = root_ + L"\\" + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(++g_keyCounter) +
            L"\\ReplayRecovery";
}

TestKey::~TestKey()
{
    // The branch deleted is the instance's own parent, root_\pid-n, together with everything under
    // it.
    const std::wstring mine = path_.substr(0, path_.rfind(L'\\'));
    ::RegDeleteTreeW(HKEY_CURRENT_USER, mine.c_str());
    // The shared parent goes once no test process uses it.
    ::RegDeleteKeyW(HKEY_CURRENT_USER, root_.c_str());
}

void TestKey::Create() const
{
    HKEY key = nullptr;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) ==
        ERROR_SUCCESS)
        ::RegCloseKey(key);
}

bool TestKey::Exists() const
{
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    ::RegCloseKey(key);
    return true;
}

void TestKey::SetString(const wchar_t* name, const std::wstring& value) const
{
    // The key is created first, so writing works on a fresh TestKey.
    Create();
    ::RegSetKeyValueW(HKEY_CURRENT_USER, path_.c_str(), name, REG_SZ, value.c_str(),
                      static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

void TestKey::SetDword(const wchar_t* name, DWORD value) const
{
    Create();
    ::RegSetKeyValueW(HKEY_CURRENT_USER, path_.c_str(), name, REG_DWORD, &value, sizeof(value));
}

DWORD TestKey::Read(const wchar_t* name, std::wstring& text) const
{
    text.clear();
    HKEY key = nullptr;
    // Read answers the value's type, or REG_NONE when the key or value is absent; text is filled
    // only for REG_SZ.
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return REG_NONE;
    DWORD type = REG_NONE, size = 0;
    if (::RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
        ::RegCloseKey(key);
        return REG_NONE;
    }
    // One extra zeroed character ends the text even when the stored string has no terminator.
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
    ::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size);
    ::RegCloseKey(key);
    if (type == REG_SZ) text = buffer.data();
    return type;
}

std::string Narrow(const std::wstring& text)
{
    std::string out;
    // Characters outside ASCII become '?': L"né" gives "n?".
    for (wchar_t ch : text) out += ch < 128 ? static_cast<char>(ch) : '?';
    return out;
}

} // namespace ctltest
