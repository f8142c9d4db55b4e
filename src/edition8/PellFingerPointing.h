#pragma once
// Pointing in edition 8: the host's pointer component ("Orrin.PellFinger") tells where the tester clicked,
// while the wizard's own windows (the sheet and every window up its chain of parents and owners) stand far
// off to the left of the screen. Each window goes back to the very rectangle it had, on every way out.
#include <windows.h>
#include <functional>
#include <vector>

namespace edition8 {

// Moves a window and the windows up its parent/owner chain 5000 pixels to the left, remembering where
// each stood; Restore (or the destructor) puts each back exactly there.
class WindowsMovedAway {
public:
    explicit WindowsMovedAway(HWND first);
    ~WindowsMovedAway() { Restore(); }
    WindowsMovedAway(const WindowsMovedAway&) = delete;
    WindowsMovedAway& operator=(const WindowsMovedAway&) = delete;

    void Restore() noexcept;

private:
    struct Moved {
        HWND window;
        RECT place; // in the coordinates MoveWindow takes for this window
    };
    std::vector<Moved> m_moved;
};

enum class PointResult {
    kNoPointer, // the pointer component could not be made: nothing was moved
    kNothing,   // the tester gave up, or the component failed: the page stays as it is
    kPicked,    // the query ran with the clicked point
};

// The whole pick for a page: makes the pointer component, moves the page's sheet and its owners away, asks
// for a point and, only when one was clicked, runs query with it while the windows are still away (so that
// what lies under the point is the tester's application, not the wizard). Then the windows come back and
// the host's main window comes to the foreground.
PointResult PointWithPellFinger(HWND page, const std::function<void(POINT)>& query);

} // namespace edition8
