/*
 * Keeps one process-wide state behind a mutex. CPointingScript writes and reads it; CWindowPicker,
 * CPellFinger and the editor's creation use it up. A test queues picks, failed picks and failure
 * counts. Each Pick call records this process's top-level windows, counts itself and takes the
 * oldest queued pick, or answers a cancel when none is queued. Reset puts every field back to its
 * starting value.
 */
#include "Pointing.h"

#include <deque>
#include <map>
#include <mutex>

namespace wizstandin {
namespace {

// One scripted answer for Pick. result is what Pick returns after it has written the point, so a
// failed pick still hands out its coordinates with cancelled 0.
struct QueuedPick {
    long x;
    long y;
    long cancelled;
    HRESULT result = S_OK;
};

// pickCount counts every Pick, including those with an empty queue. The two failure fields count
// creations still to be refused.
struct State {
    std::mutex lock;
    std::deque<QueuedPick> picks;
    std::set<HWND> visibleAtPick;
    std::map<HWND, RECT> placesAtPick;
    long pickCount = 0;
    long editorFailures = 0;
    long pointerFailures = 0;
};

// A function-local static is built on first use and shared by every object in the process.
State& Shared()
{
    static State state;
    return state;
}

struct Seen {
    std::set<HWND> visible;
    std::map<HWND, RECT> places;
};

// EnumWindows callback that skips windows of other processes. A window whose GetWindowRect fails
// is missing from places but can still be in visible.
BOOL CALLBACK NoteVisible(HWND window, LPARAM param)
{
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    if (process != ::GetCurrentProcessId()) return TRUE;
    Seen& seen = *reinterpret_cast<Seen*>(param);
    if (::IsWindowVisible(window)) seen.visible.insert(window);
    RECT place{};
    if (::GetWindowRect(window, &place)) seen.places[window] = place;
    return TRUE;
}

} // namespace

STDMETHODIMP CPointingScript::Reset()
{
    State& s = Shared();
    std::lock_guard<std::mutex> guard(s.lock);
    s.picks.clear();
    s.visibleAtPick.clear();
    s.placesAtPick.clear();
    s.pickCount = 0;
    s.editorFailures = 0;
    s.pointerFailures = 0;
    return S_OK;
}

STDMETHODIMP CPointingScript::QueuePick(long x, long y, long cancelled)
{
    return fw::ComGuard([&] {
        State& s = Shared();
        std::lock_guard<std::mutex> guard(s.lock);
        s.picks.push_back({x, y, cancelled});
        return S_OK;
    });
}

STDMETHODIMP CPointingScript::GetPickCount(long* count)
{
    if (!count) return E_POINTER;
    State& s = Shared();
    std::lock_guard<std::mutex> guard(s.lock);
    *count = s.pickCount;
    return S_OK;
}

STDMETHODIMP CPointingScript::WasVisibleAtPick(long window, long* visible)
{
    if (!visible) return E_POINTER;
    State& s = Shared();
    std::lock_guard<std::mutex> guard(s.lock);
    *visible = s.visibleAtPick.count(static_cast<HWND>(LongToHandle(window))) ? 1 : 0;
    return S_OK;
}

STDMETHODIMP CPointingScript::FailEditorCreation(long count)
{
    State& s = Shared();
    std::lock_guard<std::mutex> guard(s.lock);
    // A negative count is stored as zero, so nothing fails.
    s.editorFailures = count < 0 ? 0 : count;
    return S_OK;
}

STDMETHODIMP CPointingScript::QueueFailedPick(long x, long y, long hr)
{
    // Only failure codes are queued; a success code is refused with E_INVALIDARG.
    if (SUCCEEDED(hr)) return E_INVALIDARG;
    return fw::ComGuard([&] {
        State& s = Shared();
        std::lock_guard<std::mutex> guard(s.lock);
        s.picks.push_back({x, y, 0, static_cast<HRESULT>(hr)});
        return S_OK;
    });
}

STDMETHODIMP CPointingScript::GetRectAtPick(long window, long* left, long* top, long* right, long* bottom)
{
    if (!left || !top || !right || !bottom) return E_POINTER;
    *left = *top = *right = *bottom = 0;
    State& s = Shared();
    std::lock_guard<std::mutex> guard(s.lock);
    auto found = s.placesAtPick.find(static_cast<HWND>(LongToHandle(window)));
    // An unknown window, or any window before the first Pick, gives E_INVALIDARG with all four
    // outputs left at zero.
    if (found == s.placesAtPick.end()) return E_INVALIDARG;
    *left = found->second.left;
    *top = found->second.top;
    *right = found->second.right;
    *bottom = found->second.bottom;
    return S_OK;
}

STDMETHODIMP CPointingScript::FailPointerCreation(long count)
{
    State& s = Shared();
    std::lock_guard<std::mutex> guard(s.lock);
    s.pointerFailures = count < 0 ? 0 : count;
    return S_OK;
}

HRESULT CPellFinger::FinalConstruct()
{
    State& s = Shared();
    std::lock_guard<std::mutex> guard(s.lock);
    // Each refusal uses up one failure. With a count of 2, the next two creations fail with E_FAIL
    // and the third succeeds.
    if (s.pointerFailures <= 0) return S_OK;
    --s.pointerFailures;
    return E_FAIL;
}

bool TakeEditorFailure() noexcept
{
    State& s = Shared();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.editorFailures <= 0) return false;
    --s.editorFailures;
    return true;
}

STDMETHODIMP CWindowPicker::Prepare(long) { return S_OK; }

STDMETHODIMP CWindowPicker::Pick(long* x, long* y, long* cancelled)
{
    if (!x || !y || !cancelled) return E_POINTER;
    *x = *y = 0;
    *cancelled = 1;
    // The outputs are preset to a cancel at 0,0, so an empty queue or a thrown failure leaves the
    // caller a cancelled pick.
    return fw::ComGuard([&] {
        // Windows are enumerated before the lock is taken. The swaps then replace the previous
        // snapshot whole.
        Seen seen;
        ::EnumWindows(NoteVisible, reinterpret_cast<LPARAM>(&seen));
        State& s = Shared();
        std::lock_guard<std::mutex> guard(s.lock);
        s.visibleAtPick.swap(seen.visible);
        s.placesAtPick.swap(seen.places);
        ++s.pickCount;
        // Without a queued point the tester pressed Escape.
        if (s.picks.empty()) return S_OK;
        QueuedPick pick = s.picks.front();
        s.picks.pop_front();
        *x = pick.x;
        *y = pick.y;
        *cancelled = pick.cancelled;
        // For a QueueFailedPick entry this is its failure code, returned after x and y are already
        // written.
        return pick.result;
    });
}

} // namespace wizstandin
