#include "ui/Firewall.h"

#include <exception>
#include <mutex>
#include <string>

namespace fw {
namespace {
std::mutex g_lock;
thread_local unsigned long t_faults = 0;
// Window procedures entered and not yet left on this thread.
thread_local long t_openProcedures = 0;
ExceptionReporter& Reporter()
{
    static ExceptionReporter reporter;
    return reporter;
}
} // namespace

void SetExceptionReporter(ExceptionReporter reporter)
{
    std::lock_guard<std::mutex> guard(g_lock);
    Reporter() = std::move(reporter);
}

void ReportCurrentException(const char* where) noexcept
{
    ++t_faults;
    try {
        std::string what = "unknown exception";
        try {
            throw;
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        std::string line = std::string("fw: exception stopped at ") + (where ? where : "?") + ": " + what + "\n";
        ::OutputDebugStringA(line.c_str());
        ExceptionReporter reporter;
        {
            std::lock_guard<std::mutex> guard(g_lock);
            reporter = Reporter();
        }
        if (reporter) reporter(where ? where : "", what.c_str());
    } catch (...) {
        // Reporting must never throw out of a boundary itself.
    }
}

FaultWatch::FaultWatch() noexcept : m_faults(t_faults), m_open(t_openProcedures) {}

bool FaultWatch::Faulted() noexcept
{
    // Procedures still open beyond where the watch began were left by a system exception whose unwinding
    // ran no clean-up of theirs.
    if (t_openProcedures > m_open) {
        t_openProcedures = m_open;
        ++t_faults;
    }
    return t_faults != m_faults;
}

ProcedureScope::ProcedureScope() noexcept { ++t_openProcedures; }

ProcedureScope::~ProcedureScope()
{
    // Unwound by a system exception: the procedure never returned.
    if (!m_returned) ++t_faults;
    if (t_openProcedures > 0) --t_openProcedures;
}

} // namespace fw
