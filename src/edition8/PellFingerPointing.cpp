#include "edition8/PellFingerPointing.h"

#include "WizardHostContracts.h"
#include "com/ComPtr.h"
#include "shared/HostServices.h"
#include "shared/WindowUtils.h"

namespace edition8 {
namespace {

constexpr int kOffScreenShift = 5000;
constexpr long kPickerSetting = 500;
// A chain of parents and owners is short; the bound only guards against a loop.
constexpr size_t kMaxChain = 64;

// Brings the host's main window forward when the pick ends, however it ends.
struct HostToForeground {
    ~HostToForeground()
    {
        if (HWND host = GetHostWindowHandle()) PellSetForegroundWindow(host);
    }
};

} // namespace

WindowsMovedAway::WindowsMovedAway(HWND first)
{
    for (HWND window = first; window && ::IsWindow(window) && m_moved.size() < kMaxChain; window = ::GetParent(window)) {
        bool seen = false;
        for (const Moved& moved : m_moved) seen = seen || moved.window == window;
        if (seen) break;
        RECT place{};
        if (!::GetWindowRect(window, &place)) continue;
        // A child window is placed in its parent's client coordinates.
        if (::GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD) {
            if (HWND parent = ::GetParent(window))
                ::MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&place), 2);
        }
        m_moved.push_back({window, place});
        ::MoveWindow(window, place.left - kOffScreenShift, place.top, place.right - place.left, place.bottom - place.top,
                     TRUE);
    }
}

void WindowsMovedAway::Restore() noexcept
{
    for (const Moved& moved : m_moved) {
        if (!::IsWindow(moved.window)) continue;
        const RECT& p = moved.place;
        ::MoveWindow(moved.window, p.left, p.top, p.right - p.left, p.bottom - p.top, TRUE);
    }
    m_moved.clear();
}

PointResult PointWithPellFinger(HWND page, const std::function<void(POINT)>& query)
{
    CLSID clsid{};
    CComPtr<IWindowPicker> picker;
    if (FAILED(::CLSIDFromProgID(L"Orrin.PellFinger", &clsid)) ||
        FAILED(picker.CoCreateInstance(clsid, nullptr, CLSCTX_ALL)) || !picker)
        return PointResult::kNoPointer;

    HostToForeground foreground;
    WindowsMovedAway away(page ? ::GetParent(page) : nullptr);
    picker->Prepare(kPickerSetting);
    // A failing component may leave anything in its outputs: they count only when the call succeeded.
    long x = 0, y = 0, cancelled = 1;
    const HRESULT hr = picker->Pick(&x, &y, &cancelled);
    if (FAILED(hr) || cancelled != 0) return PointResult::kNothing;
    query(POINT{x, y});
    return PointResult::kPicked;
}

} // namespace edition8
