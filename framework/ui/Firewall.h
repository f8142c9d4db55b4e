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
