#include "Pointing.h"

#include <deque>
#include <mutex>

namespace wizstandin {
namespace {

struct QueuedPick {
    long x;
    long y;
    long cancelled;
};

struct State {
    std::mutex lock;
    std::deque<QueuedPick> picks;
    std::set<HWND> visibleAtPick;
    long pickCount = 0;
    long editorFailures = 0;
};

State& Shared()
{
    static State state;
    return state;
}

BOOL CALLBACK NoteVisible(HWND window, LPARAM param)
{
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    if (process == ::GetCurrentProcessId() && ::IsWindowVisible(window))
        reinterpret_cast<std::set<HWND>*>(param)->insert(window);
    return TRUE;
}

} // namespace

STDMETHODIMP CPointingScript::Reset()
{
    State& s = Shared();
    std::lock_guard<std::mutex> guard(s.lock);
    s.picks.clear();
    s.visibleAtPick.clear();
    s.pickCount = 0;
    s.editorFailures = 0;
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
    s.editorFailures = count < 0 ? 0 : count;
    return S_OK;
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
    return fw::ComGuard([&] {
        std::set<HWND> visible;
        ::EnumWindows(NoteVisible, reinterpret_cast<LPARAM>(&visible));
        State& s = Shared();
        std::lock_guard<std::mutex> guard(s.lock);
        s.visibleAtPick.swap(visible);
        ++s.pickCount;
        // Without a queued point the tester pressed Escape.
        if (!s.picks.empty()) {
            QueuedPick pick = s.picks.front();
            s.picks.pop_front();
            *x = pick.x;
            *y = pick.y;
            *cancelled = pick.cancelled;
        }
        return S_OK;
    });
}

} // namespace wizstandin
