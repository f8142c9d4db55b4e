#include "ui/Firewall.h"

#include <exception>
#include <mutex>
#include <string>

namespace fw {
namespace {
std::mutex g_lock;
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

} // namespace fw
