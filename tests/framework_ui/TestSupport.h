#pragma once
// Small helpers shared by the framework's window tests.
#include <string>
#include <vector>

#include "ui/Framework.h"

namespace uitest {

// Collects what the framework's exception firewall stopped while it lives.
class CaughtExceptions {
public:
    CaughtExceptions()
    {
        fw::SetExceptionReporter([this](const char* where, const char* what) {
            entries.push_back(std::string(where) + ": " + what);
        });
    }
    ~CaughtExceptions() { fw::SetExceptionReporter(nullptr); }
    std::vector<std::string> entries;
};

// Answers the framework's message boxes without showing them, recording each request.
class AnsweredMessageBoxes {
public:
    explicit AnsweredMessageBoxes(int answer)
    {
        fw::SetMessageBoxAnswerer([this, answer](const fw::MessageBoxRequest& request) {
            texts.emplace_back(request.text);
            return answer;
        });
    }
    ~AnsweredMessageBoxes() { fw::SetMessageBoxAnswerer(nullptr); }
    std::vector<std::wstring> texts;
};

} // namespace uitest
