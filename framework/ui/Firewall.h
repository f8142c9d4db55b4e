#pragma once
// No C++ exception may cross a window procedure, dialog procedure, hook, timer callback or COM method:
// the framework catches everything at those boundaries and reports it here, then answers a neutral
// result. Tests install a reporter to see what was caught.
#include <windows.h>

#include <functional>

namespace fw {

// Called with the boundary's name and the exception's text for every exception the framework stops.
using ExceptionReporter = std::function<void(const char* where, const char* what)>;
void SetExceptionReporter(ExceptionReporter reporter);

// Reports the exception that is being handled (call from inside a catch block).
void ReportCurrentException(const char* where) noexcept;

// Faults on this thread: every exception stopped at a boundary, and every window procedure that a system
// exception left without returning (the system swallows such an exception in some of its callbacks, and a
// window that was being made just goes). Whoever runs a dialog for a caller watches them, so that a dialog
// that faulted is never reported as a success.
class FaultWatch {
public:
    FaultWatch() noexcept;
    // True when a fault happened on this thread since the watch began.
    bool Faulted() noexcept;

private:
    unsigned long m_faults;
    long m_open;
};

// Marks one window procedure running; one left by a system exception counts as a fault.
class ProcedureScope {
public:
    ProcedureScope() noexcept;
    ~ProcedureScope();
    ProcedureScope(const ProcedureScope&) = delete;
    ProcedureScope& operator=(const ProcedureScope&) = delete;
    void Returned() noexcept { m_returned = true; }

private:
    bool m_returned = false;
};

// Runs f and returns its result; an exception is reported and `fallback` answered instead.
template <class R, class F>
R Firewall(const char* where, R fallback, F&& f) noexcept
{
    try {
        return f();
    } catch (...) {
        ReportCurrentException(where);
        return fallback;
    }
}

template <class F>
void FirewallVoid(const char* where, F&& f) noexcept
{
    try {
        f();
    } catch (...) {
        ReportCurrentException(where);
    }
}

} // namespace fw
