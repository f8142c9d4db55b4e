/*
 * Binds Win32 windows to CWnd objects and runs their messages through the framework's message
 * maps. A process-wide map guarded by a mutex holds the bound object of each window; a per-thread
 * map holds throwaway wrappers for windows no object owns. Subclassing puts FwWndProc in front of
 * the window's procedure and also keeps the previous one in a window property, so messages still
 * flow when the object has gone but another subclasser kept our procedure in its chain.
 * HookWindowCreate installs a per-thread CBT hook that binds an object to the next window created,
 * before the window handles any message. RunModalLoop feeds messages through WalkPreTranslateTree
 * before dispatching them.
 */
#include "ui/Wnd.h"

#include <commctrl.h>

#include <memory>
#include <mutex>
#include <atomic>
#include <unordered_map>

#include "core/ModuleState.h"
#include "core/WinApp.h"
#include "ui/AxHost.h"
#include "ui/Firewall.h"
#include "ui/Gdi.h"
#include "ui/MessageBox.h"

namespace {

// A wrapper for a window that no object is bound to; it never acts on the window when it goes.
class TemporaryWnd final : public CWnd {
public:
    explicit TemporaryWnd(HWND hwnd) : CWnd(hwnd) {}
    // Clearing the handle makes ~CWnd return before it could destroy, unsubclass or detach the
    // window.
    ~TemporaryWnd() override { m_hWnd = nullptr; }
};

// The bound object of each window, shared by all threads; every read and write takes the lock.
struct HandleMaps {
    std::mutex lock;
    std::unordered_map<HWND, CWnd*> permanent;
};

// Wrappers of unbound windows, one map per thread: a thread never frees what another thread was handed.
// A wrapper lives while its window does; those of destroyed windows go when the map grows (so code
// outside any framework loop, a page in the host's sheet, frees them too) and when a loop ends.
thread_local std::unordered_map<HWND, std::unique_ptr<CWnd>> t_temporary;
// Once the thread's map holds this many wrappers, FromHandle prunes it before adding another.
constexpr size_t kTemporaryPruneSize = 32;

HandleMaps& Maps()
{
    // Created on first use; the language makes that first initialisation safe across threads.
    static HandleMaps maps;
    return maps;
}

// The message being handled on this thread, for Default().
thread_local MSG t_current{};
// The window creation that HookWindowCreate waits for.
thread_local CWnd* t_createWnd = nullptr;
thread_local HHOOK t_cbtHook = nullptr;
// Nesting depth of RunModalLoop on this thread; wrappers are pruned when the outermost loop ends.
thread_local int t_modalDepth = 0;

// The procedure a window had before the framework subclassed it, kept on the window itself so messages
// still reach it when no object is bound any more (another subclasser on top kept ours in its chain).
const wchar_t* SuperProperty()
{
    // The buffer is static and so zero-filled; writing at most 63 characters keeps its last one as
    // the terminator.
    static wchar_t name[64];
    static std::once_flag once;
    std::call_once(once, [] {
        // Named after this copy of the framework: the library and a test program each have their own.
        ::_snwprintf(name, 63, L"fw.super.%p", reinterpret_cast<void*>(&::fw::FrameworkWindowProc));
    });
    return name;
}

// Set on a window whose chain still holds our procedure after its object went: the library must stay
// loaded until that window is destroyed (each such window holds one lock of the application).
const wchar_t* StrandedProperty()
{
    static wchar_t name[64];
    static std::once_flag once;
    std::call_once(once, [] {
        ::_snwprintf(name, 63, L"fw.stranded.%p", reinterpret_cast<void*>(&::fw::FrameworkWindowProc));
    });
    return name;
}

void MarkStranded(HWND hwnd)
{
    // One lock per window: a window already marked takes no second one.
    if (::GetPropW(hwnd, StrandedProperty())) return;
    if (::SetPropW(hwnd, StrandedProperty(), reinterpret_cast<HANDLE>(1))) AfxOleLockApp();
}

void ClearStranded(HWND hwnd)
{
    // Unlocks only when the mark was actually there, so it pairs with MarkStranded.
    if (::RemovePropW(hwnd, StrandedProperty())) AfxOleUnlockApp();
}

LRESULT CALLBACK CbtHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    // Only the first window created after HookWindowCreate is bound: the target is cleared before
    // binding, so windows created during its creation, such as its children, pass untouched.
    if (code == HCBT_CREATEWND && t_createWnd) {
        CWnd* wnd = t_createWnd;
        t_createWnd = nullptr;
        fw::FirewallVoid("window creation hook", [&] { FwSubclassOnCreate(wnd, reinterpret_cast<HWND>(wParam)); });
    }
    return ::CallNextHookEx(t_cbtHook, code, wParam, lParam);
}

// Drops the wrappers of windows that no longer exist, which also invalidates any pointer
// FromHandle gave out for them.
void PruneTemporaryWindows()
{
    for (auto it = t_temporary.begin(); it != t_temporary.end();) {
        if (!::IsWindow(it->first))
            it = t_temporary.erase(it);
        else
            ++it;
    }
}

} // namespace

// ---- procedure ---------------------------------------------------------------------------------------

LRESULT CALLBACK FwWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A bound window goes to its object; otherwise this is a window whose object went while our
    // procedure stayed in someone's chain.
    if (CWnd* wnd = CWnd::FromHandlePermanent(hwnd)) return wnd->DispatchFromProcedure(message, wParam, lParam);
    auto super = reinterpret_cast<WNDPROC>(::GetPropW(hwnd, SuperProperty()));
    // Properties come off before the message is forwarded, and the stranded lock is released with
    // them.
    if (message == WM_NCDESTROY) {
        // The window's last message: nothing will call our procedure for it again.
        ::RemovePropW(hwnd, SuperProperty());
        ClearStranded(hwnd);
    }
    if (super) return ::CallWindowProcW(super, hwnd, message, wParam, lParam);
    // Without a saved procedure the system default answers.
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

void FwSubclassOnCreate(CWnd* wnd, HWND hwnd) { wnd->SubclassWindowNow(hwnd); }

namespace fw {

WNDPROC FrameworkWindowProc() { return &FwWndProc; }

void HookWindowCreate(CWnd* wnd)
{
    t_createWnd = wnd;
    // One hook per thread, kept between creations until UnhookWindowCreate.
    if (!t_cbtHook) t_cbtHook = ::SetWindowsHookExW(WH_CBT, CbtHookProc, nullptr, ::GetCurrentThreadId());
}

bool UnhookWindowCreate()
{
    // True when the hook took the target, meaning the window creation reached it.
    bool taken = t_createWnd == nullptr;
    t_createWnd = nullptr;
    // The hook is removed after every creation.
    if (t_cbtHook) {
        ::UnhookWindowsHookEx(t_cbtHook);
        t_cbtHook = nullptr;
    }
    return taken;
}

HWND GetSafeOwner(HWND parent)
{
    // The top-level ancestor of the given parent, or of the active window when none is given; null
    // when neither exists.
    HWND hwnd = parent ? parent : ::GetActiveWindow();
    return hwnd ? ::GetAncestor(hwnd, GA_ROOT) : nullptr;
}

// Gives each bound window from the target up through its parents a chance to consume the message,
// stopping at the first top-level window. For an edit on a page in a sheet, the edit, the page and
// the sheet are asked in that order.
BOOL WalkPreTranslateTree(MSG* msg)
{
    // A hosted control's own keys come before any dialog's handling of Tab, Enter and the arrows.
    if (AxTranslateAccelerator(msg)) return TRUE;
    for (HWND hwnd = msg->hwnd; hwnd;) {
        if (CWnd* wnd = CWnd::FromHandlePermanent(hwnd))
            if (wnd->PreTranslateMessage(msg)) return TRUE;
        // A window without WS_CHILD is top-level; its parent, if any, is its owner and is not
        // asked.
        if (!(::GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD)) break;
        hwnd = ::GetParent(hwnd);
    }
    return FALSE;
}

// True when a Tab, Enter or Escape key-down in a multi-line edit directly on a dialog should be
// taken as a dialog key rather than left to the edit.
bool IsDialogKeyOfEdit(const MSG& msg)
{
    if (msg.message != WM_KEYDOWN || !msg.hwnd) return false;
    const WPARAM key = msg.wParam;
    if (key != VK_TAB && key != VK_RETURN && key != VK_ESCAPE) return false;
    // Alt combinations are left alone.
    if (::GetKeyState(VK_MENU) & 0x8000) return false;
    wchar_t name[16] = {};
    ::GetClassNameW(msg.hwnd, name, 16);
    if (::lstrcmpiW(name, L"Edit") != 0) return false;
    const LONG_PTR style = ::GetWindowLongPtrW(msg.hwnd, GWL_STYLE);
    if (!(style & ES_MULTILINE)) return false;
    // An edit on anything else (an in-place edit in a list) keeps its keys.
    HWND parent = ::GetParent(msg.hwnd);
    wchar_t parentName[16] = {};
    // The parent must have the system dialog class.
    if (!parent || !::GetClassNameW(parent, parentName, 16) || ::lstrcmpW(parentName, L"#32770") != 0) return false;
    const bool control = (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
    switch (key) {
    // Control+Tab inserts a tab into a writable edit, so only there does the edit keep Tab.
    case VK_TAB: return !control || (style & ES_READONLY);
    // An edit with ES_WANTRETURN keeps Enter, as does Control+Enter.
    case VK_RETURN: return !control && !(style & ES_WANTRETURN);
    default: return true;
    }
}

namespace {
// Where a window comes in the tab walk of `root` (the order of its descendants), -1 when it is not in it.
int TabWalkPosition(HWND root, HWND window)
{
    // The target, the position found so far, and the count of descendants already seen.
    struct Search {
        HWND window;
        int position;
        int index;
    } search{window, -1, 0};
    ::EnumChildWindows(
        root,
        [](HWND hwnd, LPARAM param) -> BOOL {
            auto* s = reinterpret_cast<Search*>(param);
            if (hwnd == s->window) {
                // Stops the walk at the target; the index counts every descendant before it,
                // nested ones included.
                s->position = s->index;
                return FALSE;
            }
            ++s->index;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.position;
}

bool IsDown(int key) { return (::GetKeyState(key) & 0x8000) != 0; }
} // namespace

// Handles Tab, Enter and Escape inside a page without letting the page pass them on, and answers
// false when a key belongs to the sheet instead. Other messages go to IsDialogMessageW on the
// page.
bool IsPageDialogMessage(HWND page, MSG* msg)
{
    if (!page || !msg) return false;
    if (msg->message == WM_KEYDOWN && !IsDown(VK_MENU) &&
        (msg->wParam == VK_TAB || msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) {
        HWND focus = ::GetFocus();
        // The key is the page's only while the focus is on the page or inside it.
        if (!focus || (focus != page && !::IsChild(page, focus))) return false;
        const LRESULT wants = ::SendMessageW(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
        const bool editPassesIt = IsDialogKeyOfEdit(*msg);
        // A control asking for the whole message keeps it, unless it is a multi-line edit whose
        // key counts as a dialog key.
        const bool controlTakesIt = (wants & DLGC_WANTMESSAGE) && !editPassesIt;
        // What goes on to the sheet from a multi-line edit is offered as the page's own key: the sheet's dialog
        // handling would ask the edit, which wants every key, and hand the key straight back to it.
        auto leave = [&] {
            if (editPassesIt) msg->hwnd = page;
            return false;
        };
        switch (msg->wParam) {
        case VK_TAB: {
            // Control+Tab and a control that wants Tab fall through to IsDialogMessageW.
            if (IsDown(VK_CONTROL) || (wants & DLGC_WANTTAB) || controlTakesIt) break;
            const bool back = IsDown(VK_SHIFT);
            HWND next = ::GetNextDlgTabItem(page, focus, back);
            const int from = TabWalkPosition(page, focus), to = next ? TabWalkPosition(page, next) : -1;
            // Going round to the page's other end is leaving the page: that is the sheet's to do.
            if (to < 0 || from < 0 || (back ? to >= from : to <= from)) return leave();
            ::SendMessageW(page, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(next), TRUE);
            return true;
        }
        case VK_RETURN: {
            // A push button of the page, a control that takes Enter, or the page's own default button.
            const LRESULT focusCode = ::SendMessageW(focus, WM_GETDLGCODE, 0, 0);
            const bool button = (focusCode & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
            const LRESULT defaultId = ::SendMessageW(page, DM_GETDEFID, 0, 0);
            // The page's default id counts only when a control with that id exists.
            const bool pageDefault = HIWORD(defaultId) == DC_HASDEFID && ::GetDlgItem(page, LOWORD(defaultId));
            if (button || controlTakesIt || pageDefault) break;
            return leave();
        }
        default: // Escape
            if (controlTakesIt) break;
            return leave();
        }
    }
    // Also reached for every case that broke out of the switch above.
    return ::IsDialogMessageW(page, msg) != FALSE;
}

// keepGoing is tested before each GetMessageW, so a condition that turns false while the loop is
// waiting takes effect only when the next message arrives. WM_QUIT ends the loop, is posted again
// so an outer loop sees it too, and makes the result false; an error from GetMessageW ends it with
// true.
bool RunModalLoop(const std::function<bool()>& keepGoing)
{
    ++t_modalDepth;
    bool quit = false;
    WPARAM quitCode = 0;
    while (keepGoing()) {
        MSG msg;
        BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            quit = true;
            quitCode = msg.wParam;
            break;
        }
        if (got == -1) break;
        // An exception while pre-translating counts as not consumed, so the message is still
        // dispatched.
        BOOL consumed = Firewall("message pre-translation", FALSE, [&] { return WalkPreTranslateTree(&msg); });
        if (!consumed) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    // Only the outermost loop prunes, so wrappers handed out inside nested loops stay valid until
    // it ends.
    if (--t_modalDepth == 0) PruneTemporaryWindows();
    if (quit) ::PostQuitMessage(static_cast<int>(quitCode));
    return !quit;
}

int ModalLoopDepth() { return t_modalDepth; }

CString WindowText(HWND hwnd)
{
    CString text;
    // A null window gives an empty string.
    int length = hwnd ? ::GetWindowTextLengthW(hwnd) : 0;
    if (length > 0) {
        // The length is an upper bound, so the buffer is released at the count actually copied.
        int copied = ::GetWindowTextW(hwnd, text.GetBuffer(length), length + 1);
        text.ReleaseBuffer(copied > 0 ? copied : 0);
    }
    return text;
}

void EnsureCommonControls()
{
    static std::once_flag once;
    // Registers the common control classes once per process.
    std::call_once(once, [] {
        INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
        ::InitCommonControlsEx(&icc);
    });
}

} // namespace fw

// ---- CWnd -----------------------------------------------------------------------------------------------

CWnd::~CWnd()
{
    // Counted down for every object, bound or not.
    CountLive(-1);
    if (!m_hWnd) return;
    if (m_eventSinks) DisconnectEventSinks();
    // Only a window this object created, still existing and owned by this thread, is destroyed;
    // its WM_NCDESTROY clears m_hWnd.
    if (m_ownsWindow && ::IsWindow(m_hWnd) && ::GetWindowThreadProcessId(m_hWnd, nullptr) == ::GetCurrentThreadId()) {
        // Destruction ends with WM_NCDESTROY, which unbinds the object.
        ::DestroyWindow(m_hWnd);
    }
    // Still bound when the window was not destroyed above or its destruction did not unbind it.
    if (m_hWnd) {
        if (m_pfnSuper) UnsubclassWindow();
        Detach();
    }
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd)
{
    if (!hwnd) return nullptr;
    auto& maps = Maps();
    std::lock_guard<std::mutex> guard(maps.lock);
    // A lookup under the lock; null for a window with no bound object.
    auto it = maps.permanent.find(hwnd);
    return it == maps.permanent.end() ? nullptr : it->second;
}

CWnd* CWnd::FromHandle(HWND hwnd)
{
    if (!hwnd) return nullptr;
    // A bound object wins over any wrapper.
    if (CWnd* bound = FromHandlePermanent(hwnd)) return bound;
    auto found = t_temporary.find(hwnd);
    if (found != t_temporary.end()) return found->second.get();
    if (t_temporary.size() >= kTemporaryPruneSize) PruneTemporaryWindows();
    // The wrapper stays in this thread's map until pruning finds its window gone.
    auto& temp = t_temporary[hwnd];
    temp = std::make_unique<TemporaryWnd>(hwnd);
    return temp.get();
}

size_t CWnd::TemporaryWrapperCount() { return t_temporary.size(); }

namespace {
std::atomic<long> g_liveObjects{0};
} // namespace

// A plain counter with no ordering on other memory, so relaxed access suffices.
void CWnd::CountLive(long delta) noexcept { g_liveObjects.fetch_add(delta, std::memory_order_relaxed); }

long CWnd::LiveObjectCount() { return g_liveObjects.load(std::memory_order_relaxed); }

size_t CWnd::BoundWindowCount()
{
    auto& maps = Maps();
    std::lock_guard<std::mutex> guard(maps.lock);
    return maps.permanent.size();
}

BOOL CWnd::Attach(HWND hwnd)
{
    // Fails for a null handle or an object already bound.
    if (!hwnd || m_hWnd) return FALSE;
    auto& maps = Maps();
    std::lock_guard<std::mutex> guard(maps.lock);
    auto [it, inserted] = maps.permanent.emplace(hwnd, this);
    // A window already bound to another object keeps that object; emplace does not overwrite.
    if (!inserted) return FALSE;
    m_hWnd = hwnd;
    return TRUE;
}

HWND CWnd::Detach()
{
    HWND hwnd = m_hWnd;
    if (!hwnd) return nullptr;
    {
        auto& maps = Maps();
        std::lock_guard<std::mutex> guard(maps.lock);
        auto it = maps.permanent.find(hwnd);
        // Only this object's own entry is removed, so a window bound to another object stays
        // bound.
        if (it != maps.permanent.end() && it->second == this) maps.permanent.erase(it);
    }
    m_hWnd = nullptr;
    return hwnd;
}

BOOL CWnd::SubclassWindowNow(HWND hwnd)
{
    if (!Attach(hwnd)) return FALSE;
    if (auto super = reinterpret_cast<WNDPROC>(::GetPropW(hwnd, SuperProperty()))) {
        // Our procedure still sits inside another subclasser's chain (an earlier object left it there):
        // reuse it. Installing it again on top would call that chain, which calls our procedure again,
        // without end.
        m_pfnSuper = super;
        return TRUE;
    }
    // SetWindowLongPtrW returns the previous procedure, or zero when it failed.
    auto previous = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FwWndProc)));
    if (!previous || previous == &FwWndProc) {
        // Not a window whose procedure we can take, or one another object of this framework holds.
        if (previous == &FwWndProc) ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        Detach();
        return FALSE;
    }
    m_pfnSuper = previous;
    ::SetPropW(hwnd, SuperProperty(), reinterpret_cast<HANDLE>(previous));
    return TRUE;
}

BOOL CWnd::SubclassWindow(HWND hwnd) { return SubclassWindowNow(hwnd); }

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    // FALSE without a parent or when it has no control with that id.
    if (!parent) return FALSE;
    HWND control = ::GetDlgItem(parent->m_hWnd, static_cast<int>(id));
    return control ? SubclassWindow(control) : FALSE;
}

HWND CWnd::UnsubclassWindow()
{
    if (!m_hWnd || !m_pfnSuper) return nullptr;
    HWND hwnd = m_hWnd;
    // The old procedure can be put back only while ours is on top of the chain.
    if (reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(hwnd, GWLP_WNDPROC)) == &FwWndProc) {
        ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
        ::RemovePropW(hwnd, SuperProperty());
        ClearStranded(hwnd);
    } else {
        // Someone subclassed on top of us: our procedure stays in their chain and forwards through the
        // window property, so the library must stay loaded until the window goes.
        MarkStranded(hwnd);
    }
    // Whichever way, the object ends unbound and without a superclass procedure.
    m_pfnSuper = nullptr;
    Detach();
    return hwnd;
}

BOOL CWnd::Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    // WS_CHILD is added to whatever style the caller gave.
    return CreateEx(0, className, windowName, style | WS_CHILD, rect, parent, id);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect,
                    CWnd* parent, UINT id, LPVOID param)
{
    // The id travels in the menu parameter, as CreateWindowExW takes it for child windows.
    return CreateEx(exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), param);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menuOrId, LPVOID param)
{
    // An object already bound creates nothing.
    if (m_hWnd) return FALSE;
    fw::EnsureCommonControls();
    // Binds the object during CreateWindowExW, so it handles the window's very first messages.
    fw::HookWindowCreate(this);
    HWND hwnd = ::CreateWindowExW(exStyle, className, windowName, style, x, y, width, height, parent, menuOrId,
                                  AfxGetResourceHandle(), param);
    fw::UnhookWindowCreate();
    if (!hwnd) return FALSE;
    // The hook could not subclass the window, so the object is bound without a procedure of its
    // own.
    if (m_hWnd != hwnd) {
        // The class refused our procedure; still bind the object so it can act on the window.
        Attach(hwnd);
    }
    // Marks the window for destruction in the destructor.
    m_ownsWindow = true;
    return TRUE;
}

BOOL CWnd::DestroyWindow()
{
    if (!m_hWnd) return FALSE;
    HWND hwnd = m_hWnd;
    // A window bound without subclassing has no saved procedure.
    BOOL bound = m_pfnSuper != nullptr;
    BOOL ok = ::DestroyWindow(hwnd);
    // A window bound without subclassing sees no WM_NCDESTROY through us: unbind it here.
    if (ok && !bound && m_hWnd == hwnd) Detach();
    return ok;
}

LRESULT CWnd::DispatchFromProcedure(UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND hwnd = m_hWnd;
    // Saved and restored around the call, so after a nested message Default still sees the one
    // handled here.
    MSG saved = t_current;
    t_current = MSG{hwnd, message, wParam, lParam, 0, {0, 0}};
    LRESULT result = 0;
    {
        fw::ProcedureScope running;
        try {
            result = WindowProc(message, wParam, lParam);
        } catch (...) {
            // An exception is reported and the message answers 0.
            fw::ReportCurrentException("window procedure");
            result = 0;
        }
        running.Returned();
    }
    t_current = saved;
    // Event sinks are disconnected on WM_DESTROY and, if still connected, again on WM_NCDESTROY.
    if (message == WM_DESTROY && m_eventSinks) DisconnectEventSinks();
    // Cleans up only while the object is still bound to the window this message was for.
    if (message == WM_NCDESTROY && m_hWnd == hwnd) {
        if (m_eventSinks) DisconnectEventSinks();
        ::RemovePropW(hwnd, SuperProperty());
        ClearStranded(hwnd);
        ::RemovePropW(hwnd, fw::kDialogIdProperty);
        m_pfnSuper = nullptr;
        m_ownsWindow = false;
        Detach();
        // Runs last, after the object is unbound, so it may act on an object with no window.
        fw::FirewallVoid("PostNcDestroy", [&] { PostNcDestroy(); });
    }
    return result;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    // The message map first; unhandled messages go on to the window's default handling.
    if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
    return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The procedure the window had before subclassing, else the system default.
    if (m_pfnSuper) return ::CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default()
{
    // Answers 0 unless the message being handled on this thread is for this window.
    if (!m_hWnd || t_current.hwnd != m_hWnd) return 0;
    return DefWindowProc(t_current.message, t_current.wParam, t_current.lParam);
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

const fw::MessageMap* CWnd::GetThisMessageMap()
{
    // The base of every chain: its single entry has a null handler and so ends the table at once,
    // and it has no base.
    static const fw::MessageMapEntry entries[] = {{fw::EntryKind::Message, 0, 0, 0, 0, 0, nullptr}};
    static const fw::MessageMap map = {nullptr, entries};
    return &map;
}

const fw::MessageMap* CWnd::GetMessageMap() const { return GetThisMessageMap(); }

namespace {
template <class Match>
BOOL RunEntries(CWnd* self, const fw::MessageMap* map, Match&& match, UINT message, WPARAM wParam, LPARAM lParam,
                LRESULT* result)
{
    // Walks this class's table and then each base's, each table ending at an entry with a null
    // handler; an entry that matches but answers FALSE lets the search go on.
    for (; map; map = map->base ? map->base() : nullptr)
        for (const fw::MessageMapEntry* e = map->entries; e->handler; ++e)
            if (match(*e) && e->handler(self, message, wParam, lParam, result)) return TRUE;
    return FALSE;
}
} // namespace

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    *result = 0;
    switch (message) {
    case WM_COMMAND:
        if (OnCommand(wParam, lParam, result)) return TRUE;
        break;
    case WM_NOTIFY:
        if (OnNotify(wParam, lParam, result)) return TRUE;
        break;
    case WM_DRAWITEM: {
        auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        // Menu items have no control window, so only control items go to a child object first.
        if (item && item->CtlType != ODT_MENU && ReflectToChild(item->hwndItem, message, wParam, lParam, result))
            return TRUE;
        break;
    }
    case WM_MEASUREITEM: {
        auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (item && item->CtlType != ODT_MENU &&
            ReflectToChild(::GetDlgItem(m_hWnd, static_cast<int>(item->CtlID)), message, wParam, lParam, result))
            return TRUE;
        break;
    }
    case WM_COMPAREITEM: {
        auto* item = reinterpret_cast<COMPAREITEMSTRUCT*>(lParam);
        if (item && ReflectToChild(item->hwndItem, message, wParam, lParam, result)) return TRUE;
        break;
    }
    case WM_DELETEITEM: {
        auto* item = reinterpret_cast<DELETEITEMSTRUCT*>(lParam);
        if (item && ReflectToChild(item->hwndItem, message, wParam, lParam, result)) return TRUE;
        break;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_HSCROLL:
    case WM_VSCROLL:
        // For these messages lParam is the control's handle; a null one, or the window itself,
        // goes to the map only.
        if (lParam && reinterpret_cast<HWND>(lParam) != m_hWnd &&
            ReflectToChild(reinterpret_cast<HWND>(lParam), message, wParam, lParam, result))
            return TRUE;
        break;
    default:
        break;
    }
    return RunEntries(
        this, GetMessageMap(),
        [&](const fw::MessageMapEntry& e) {
            return e.kind == fw::EntryKind::Message && message >= e.message && message <= e.lastMessage;
        },
        message, wParam, lParam, result);
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto control = reinterpret_cast<HWND>(lParam);
    UINT id = LOWORD(wParam);
    UINT code = HIWORD(wParam);
    if (control) {
        // The control's own object sees its command first.
        if (control != m_hWnd && ReflectToChild(control, WM_COMMAND, wParam, lParam, result)) return TRUE;
    } else if (code == 1) {
        code = 0; // an accelerator runs the command like its menu item
    }
    return RunEntries(
        this, GetMessageMap(),
        [&](const fw::MessageMapEntry& e) {
            return e.kind == fw::EntryKind::Command && e.code == code && id >= e.firstId && id <= e.lastId;
        },
        WM_COMMAND, wParam, lParam, result);
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (!header) return FALSE;
    // The object of the sending control gets the first chance.
    if (header->hwndFrom && header->hwndFrom != m_hWnd &&
        ReflectToChild(header->hwndFrom, WM_NOTIFY, wParam, lParam, result))
        return TRUE;
    UINT code = header->code;
    UINT_PTR id = header->idFrom;
    return RunEntries(
        this, GetMessageMap(),
        [&](const fw::MessageMapEntry& e) {
            return e.kind == fw::EntryKind::Notify && e.code == code && id >= e.firstId && id <= e.lastId;
        },
        WM_NOTIFY, wParam, lParam, result);
}

BOOL CWnd::ReflectToChild(HWND child, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // FALSE when no object is bound to the child.
    CWnd* wnd = FromHandlePermanent(child);
    return wnd ? wnd->OnChildNotify(message, wParam, lParam, result) : FALSE;
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_DRAWITEM || message == WM_MEASUREITEM) {
        // Cleared before the call; if it is still false afterwards, the item counts as handled and
        // answers TRUE.
        m_drawLeftToParent = false;
        if (message == WM_DRAWITEM)
            DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        else
            MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
        if (!m_drawLeftToParent) {
            *result = TRUE;
            return TRUE;
        }
    }
    return ReflectChildNotify(message, wParam, lParam, result);
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_COMMAND) {
        UINT code = HIWORD(wParam);
        // Reflected commands match on the notification code alone.
        return RunEntries(
            this, GetMessageMap(),
            [&](const fw::MessageMapEntry& e) { return e.kind == fw::EntryKind::ReflectCommand && e.code == code; },
            message, wParam, lParam, result);
    }
    if (message == WM_NOTIFY) {
        UINT code = reinterpret_cast<NMHDR*>(lParam)->code;
        return RunEntries(
            this, GetMessageMap(),
            [&](const fw::MessageMapEntry& e) { return e.kind == fw::EntryKind::ReflectNotify && e.code == code; },
            message, wParam, lParam, result);
    }
    // Any other reflected message matches by message range.
    return RunEntries(
        this, GetMessageMap(),
        [&](const fw::MessageMapEntry& e) {
            return e.kind == fw::EntryKind::ReflectMessage && message >= e.message && message <= e.lastMessage;
        },
        message, wParam, lParam, result);
}

// ---- window operations -------------------------------------------------------------------------------

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::SendMessageW(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::PostMessageW(m_hWnd, message, wParam, lParam);
}

// These return the bound object or a per-thread wrapper that lives until its window is gone and
// pruning runs.
CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
CWnd* CWnd::GetOwner() const { return FromHandle(::GetWindow(m_hWnd, GW_OWNER)); }
CWnd* CWnd::GetTopLevelParent() const { return FromHandle(::GetAncestor(m_hWnd, GA_ROOT)); }
CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }

LRESULT CWnd::SendDlgItemMessage(int id, UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::SendDlgItemMessageW(m_hWnd, id, message, wParam, lParam);
}

int CWnd::GetDlgItemText(int id, CString& text) const
{
    text = fw::WindowText(::GetDlgItem(m_hWnd, id));
    return text.GetLength();
}

void CWnd::GetWindowText(CString& text) const { text = fw::WindowText(m_hWnd); }
CString CWnd::GetWindowText() const { return fw::WindowText(m_hWnd); }

void CWnd::ScreenToClient(LPRECT rect) const
{
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(rect), 2);
}

void CWnd::ClientToScreen(LPRECT rect) const
{
    ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<LPPOINT>(rect), 2);
}

void CWnd::MoveWindow(LPCRECT rect, BOOL repaint)
{
    ::MoveWindow(m_hWnd, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
}

BOOL CWnd::SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags)
{
    return ::SetWindowPos(m_hWnd, after ? after->m_hWnd : nullptr, x, y, cx, cy, flags);
}

void CWnd::CenterWindow(CWnd* alternateOwner)
{
    CRect area;
    HWND owner = alternateOwner ? alternateOwner->m_hWnd : ::GetWindow(m_hWnd, GW_OWNER);
    // A child centres in its parent's client area, a popup over a visible owner, and otherwise in
    // the work area.
    if (GetStyle() & WS_CHILD) {
        ::GetClientRect(::GetParent(m_hWnd), &area);
    } else if (owner && ::IsWindowVisible(owner)) {
        ::GetWindowRect(owner, &area);
    } else {
        ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    }
    CRect mine;
    GetWindowRect(&mine);
    // Example: an area from 0 to 1000 wide and a 300-wide window give x = 350.
    int x = area.left + (area.Width() - mine.Width()) / 2;
    int y = area.top + (area.Height() - mine.Height()) / 2;
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CWnd::RedrawWindow(LPCRECT rect, HRGN region, UINT flags) { return ::RedrawWindow(m_hWnd, rect, region, flags); }

void CWnd::SetFont(CFont* font, BOOL redraw) { SetFont(font ? static_cast<HFONT>(font->GetSafeHandle()) : nullptr, redraw); }

HICON CWnd::SetIcon(HICON icon, BOOL big)
{
    return reinterpret_cast<HICON>(SendMessage(WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
}

CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }
CWnd* CWnd::SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
CWnd* CWnd::GetCapture() { return FromHandle(::GetCapture()); }

namespace {

// Changes the style bits at index (GWL_STYLE or GWL_EXSTYLE); FALSE when nothing changes. With swpFlags the
// frame is told through SetWindowPos.
BOOL ModifyStyleBits(HWND hwnd, int index, DWORD remove, DWORD add, UINT swpFlags)
{
    DWORD style = static_cast<DWORD>(::GetWindowLongPtrW(hwnd, index));
    DWORD updated = (style & ~remove) | add;
    // Example: removing a bit that is not set and adding none changes nothing and answers FALSE.
    if (style == updated) return FALSE;
    ::SetWindowLongPtrW(hwnd, index, static_cast<LONG_PTR>(updated));
    // Flags such as SWP_FRAMECHANGED make the frame take up the new style without moving or sizing
    // it.
    if (swpFlags)
        ::SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | swpFlags);
    return TRUE;
}

} // namespace

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT swpFlags)
{
    return ModifyStyleBits(m_hWnd, GWL_STYLE, remove, add, swpFlags);
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT swpFlags)
{
    return ModifyStyleBits(m_hWnd, GWL_EXSTYLE, remove, add, swpFlags);
}

int CWnd::MessageBox(LPCWSTR text, LPCWSTR caption, UINT type)
{
    return fw::MessageBox(m_hWnd, text, caption, type);
}
