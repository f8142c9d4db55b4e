#include "ui/MessageBox.h"
#include "ui/MessageBoxMark.h"

namespace fw {
namespace {
// All message boxes come from user-interface threads; the answerer is set by the test on that thread.
MessageBoxAnswerer& Answerer()
{
    static MessageBoxAnswerer answerer;
    return answerer;
}

const wchar_t kMessageBoxProperty[] = L"Mendpane.MessageBox";

// Marks the box the system makes for this thread's call, so it is known as a message box by what it is.
thread_local HHOOK t_markHook = nullptr;
thread_local bool t_marked = false;

LRESULT CALLBACK MarkBox(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_CREATEWND && !t_marked) {
        auto hwnd = reinterpret_cast<HWND>(wParam);
        auto* create = reinterpret_cast<CBT_CREATEWNDW*>(lParam);
        wchar_t name[16] = L"";
        ::GetClassNameW(hwnd, name, 16);
        if (create && create->lpcs && !(create->lpcs->style & WS_CHILD) && ::lstrcmpW(name, L"#32770") == 0) {
            ::SetPropW(hwnd, kMessageBoxProperty, reinterpret_cast<HANDLE>(1));
            t_marked = true; // the box itself, not a window something opens while it shows
        }
    } else if (code == HCBT_DESTROYWND) {
        ::RemovePropW(reinterpret_cast<HWND>(wParam), kMessageBoxProperty);
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

} // namespace

bool IsFrameworkMessageBox(HWND hwnd) noexcept { return hwnd && ::GetPropW(hwnd, kMessageBoxProperty) != nullptr; }

void SetMessageBoxAnswerer(MessageBoxAnswerer answerer) { Answerer() = std::move(answerer); }

int MessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type)
{
    if (Answerer()) {
        int answer = Answerer()(MessageBoxRequest{owner, text ? text : L"", caption ? caption : L"", type});
        if (answer != 0) return answer;
    }
    HHOOK outerHook = t_markHook;
    bool outerMarked = t_marked;
    t_marked = false;
    t_markHook = ::SetWindowsHookExW(WH_CBT, MarkBox, nullptr, ::GetCurrentThreadId());
    int answer = ::MessageBoxW(owner, text, caption, type);
    if (t_markHook) ::UnhookWindowsHookEx(t_markHook);
    t_markHook = outerHook;
    t_marked = outerMarked;
    return answer;
}

} // namespace fw
