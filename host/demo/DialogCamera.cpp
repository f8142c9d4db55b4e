/*
 * Pictures and dismisses the windows the current thread shows besides its main window, driven by a
 * 250 ms timer set on that main window. On each tick, Look enumerates the thread's top-level
 * windows through OnWindow, which adds a Seen entry for each new visible window and counts a tick
 * for each known one. Once an entry reaches three ticks it is pictured, and MoveOn either presses
 * Next on a wizard or cancels the window. The timer procedure reaches the camera only through
 * g_camera, so the camera that called Start last gets the ticks.
 */
#include "DialogCamera.h"

#include <commctrl.h>
#include <prsht.h>

#include "PageNames.h"
#include "PictureFolder.h"
#include "ui/Wnd.h"

namespace {
constexpr UINT_PTR kTimerId = 0x4D50;
constexpr int kTicksBeforeShot = 3; // 750 ms: time to draw
constexpr int kTicksBeforeForcedClose = 12;
constexpr int kMaxWizardPages = 12;
constexpr int kNextButton = 0x3024; // a wizard sheet's Next button
DialogCamera* g_camera = nullptr;   // the timer procedure has no context of its own

// The text of the selected tab of a tab control that is a direct child of the window, or "".
std::wstring SelectedTab(HWND window)
{
    // Only direct children are searched, and the first visible tab control found decides the
    // result, even when it has no selection.
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[32] = L"";
        GetClassNameW(child, name, 32);
        if (lstrcmpiW(name, WC_TABCONTROLW) != 0 || !IsWindowVisible(child)) continue;
        const int selected = static_cast<int>(SendMessageW(child, TCM_GETCURSEL, 0, 0));
        if (selected < 0) return L"";
        wchar_t text[80] = L"";
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = 80;
        SendMessageW(child, TCM_GETITEMW, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(&item));
        text[79] = 0;
        return text;
    }
    return L"";
}
} // namespace

DialogCamera::DialogCamera(PictureFolder& pictures, HWND mainWindow, std::wstring prefix)
    : pictures_(pictures), mainWindow_(mainWindow), prefix_(std::move(prefix))
{
}

DialogCamera::~DialogCamera() { Stop(); }

void DialogCamera::Start()
{
    g_camera = this;
    timer_ = SetTimer(mainWindow_, kTimerId, 250, &DialogCamera::OnTimer);
}

void DialogCamera::Stop()
{
    if (timer_) KillTimer(mainWindow_, kTimerId);
    timer_ = 0;
    // Stop leaves g_camera alone when another camera has taken it over, so stopping an older
    // camera does not silence the newer one.
    if (g_camera == this) g_camera = nullptr;
}

void CALLBACK DialogCamera::OnTimer(HWND, UINT, UINT_PTR, DWORD)
{
    // No exception may leave a timer procedure.
    try {
        if (g_camera) g_camera->Look();
    } catch (...) {
    }
}

BOOL CALLBACK DialogCamera::OnWindow(HWND window, LPARAM self)
{
    auto* camera = reinterpret_cast<DialogCamera*>(self);
    // Hidden windows are neither added nor counted, so their ticks pause until they show again.
    if (window == camera->mainWindow_ || !IsWindowVisible(window)) return TRUE;
    for (Seen& s : camera->seen_)
        if (s.window == window) {
            ++s.ticks;
            return TRUE;
        }
    camera->seen_.push_back(Seen{window, 0, false, false, nullptr, 0});
    return TRUE;
}

std::wstring DialogCamera::Describe(HWND window)
{
    wchar_t caption[80] = L"";
    GetWindowTextW(window, caption, 80);
    std::wstring name = caption;
    auto page = reinterpret_cast<HWND>(SendMessageW(window, PSM_GETCURRENTPAGEHWND, 0, 0));
    // A page without the dialog-id property gives 0, and then no wizard page text is added.
    const int pageId = page ? static_cast<int>(reinterpret_cast<ULONG_PTR>(GetPropW(page, fw::kDialogIdProperty))) : 0;
    const std::wstring tab = SelectedTab(window);
    if (!tab.empty())
        name += L" " + tab;
    else if (pageId)
        name += L" " + demo::WizardPageState(page, pageId);
    return name;
}

void DialogCamera::Look()
{
    EnumThreadWindows(GetCurrentThreadId(), &DialogCamera::OnWindow, reinterpret_cast<LPARAM>(this));
    for (Seen& s : seen_) {
        if (!IsWindow(s.window) || !IsWindowVisible(s.window)) continue;
        // Ticks start at 0 on the tick a window is first seen, so it is pictured on its fourth
        // tick, about 750 ms later.
        if (!s.shot && s.ticks >= kTicksBeforeShot) {
            s.shot = true;
            const std::wstring path = pictures_.Save(s.window, prefix_ + L"-" + demo::Number(++taken_) + L"-" + Describe(s.window));
            if (path.empty())
                ++failed_;
            else
                saved_.push_back(path);
            MoveOn(s);
        } else if (s.closing && s.ticks >= kTicksBeforeForcedClose) {
            PostMessageW(s.window, WM_CLOSE, 0, 0);
        }
    }
}

void DialogCamera::MoveOn(Seen& s)
{
    HWND next = GetDlgItem(s.window, kNextButton);
    HWND page = reinterpret_cast<HWND>(SendMessageW(s.window, PSM_GETCURRENTPAGEHWND, 0, 0));
    bool wizard = next && IsWindowVisible(next) && IsWindowEnabled(next) && page;
    // ++s.pages runs only for a new page, so at most 11 Next presses are made per window; the
    // twelfth new page, or a Next that left the page unchanged, falls through to Cancel.
    if (wizard && page != s.page && ++s.pages < kMaxWizardPages) {
        // A person would go on: Next, then a picture of the page it leads to.
        s.page = page;
        s.shot = false;
        s.ticks = 0;
        PostMessageW(s.window, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
        return;
    }
    s.closing = true;
    s.ticks = 0;
    PostMessageW(s.window, WM_COMMAND, IDCANCEL, 0);
}
