#include "ui/MessageBox.h"

namespace fw {
namespace {
// All message boxes come from user-interface threads; the answerer is set by the test on that thread.
MessageBoxAnswerer& Answerer()
{
    static MessageBoxAnswerer answerer;
    return answerer;
}
} // namespace

void SetMessageBoxAnswerer(MessageBoxAnswerer answerer) { Answerer() = std::move(answerer); }

int MessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type)
{
    if (Answerer()) {
        int answer = Answerer()(MessageBoxRequest{owner, text ? text : L"", caption ? caption : L"", type});
        if (answer != 0) return answer;
    }
    return ::MessageBoxW(owner, text, caption, type);
}

} // namespace fw
