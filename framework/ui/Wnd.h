#pragma once
// CWnd: a C++ object bound to a window handle. Objects are found from handles through one permanent map,
// filled when the framework subclasses a window (at creation, or when a template control is bound), so a
// page finds its sheet from its parent window before the page's first WM_INITDIALOG. Messages go through
// the class's message map, chained to the base class, then to the window's original procedure.
#include <windows.h>
#include <oaidl.h>

#include <functional>

#include "ui/CString.h"
#include "ui/MessageMap.h"
#include "ui/Types.h"

class CDataExchange;
class CDC;
class CFont;
class CMenu;

namespace fw {
struct EventSinkMap;
class AxEventSinks;
} // namespace fw

class CWnd;
// The framework's window procedure and its creation hook (internal).
LRESULT CALLBACK FwWndProc(HWND, UINT, WPARAM, LPARAM);
void FwSubclassOnCreate(CWnd* wnd, HWND hwnd);

// The framework's help command (the sheet's Help button and F1 reach pages and dialogs as this command).
inline constexpr UINT ID_HELP = 0xE146;
// Wizard results and buttons.
inline constexpr UINT ID_WIZBACK = 0x3023;
inline constexpr UINT ID_WIZNEXT = 0x3024;
inline constexpr UINT ID_WIZFINISH = 0x3025;
inline constexpr UINT ID_APPLY_NOW = 0x3021;

class CWnd {
public:
    HWND m_hWnd = nullptr;

    CWnd() noexcept { CountLive(1); }
    // A window the object created itself is destroyed with it; a window it only subclassed is handed back
    // to its original procedure.
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // ---- handle map --------------------------------------------------------------------------------
    // The object bound to the window, or null.
    static CWnd* FromHandlePermanent(HWND hwnd);
    // The bound object, or a wrapper of this thread that lives until the window is gone (null for a null
    // handle); use it on the thread that asked.
    static CWnd* FromHandle(HWND hwnd);
    // How many wrappers of unbound windows this thread holds now.
    static size_t TemporaryWrapperCount();
    // Live window objects of this copy of the framework (wrappers included), and windows bound to one:
    // leak checks read them.
    static long LiveObjectCount();
    static size_t BoundWindowCount();

    BOOL Attach(HWND hwnd);
    HWND Detach();
    // Routes the window's messages through this object (message map first, then the original procedure).
    BOOL SubclassWindow(HWND hwnd);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    HWND UnsubclassWindow();

    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }

    // ---- creation ------------------------------------------------------------------------------------
    virtual BOOL Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    virtual BOOL CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect,
                          CWnd* parent, UINT id, LPVOID param = nullptr);
    BOOL CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                  int height, HWND parent, HMENU menuOrId, LPVOID param = nullptr);
    virtual BOOL DestroyWindow();

    // ---- message handling ----------------------------------------------------------------------------
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The original window procedure with the given message.
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The original window procedure with the message being handled now.
    LRESULT Default();
    // Sees a queued message before it is translated and dispatched; non-zero consumes it. The framework's
    // modal loops ask every bound window from the target up to its top-level window.
    virtual BOOL PreTranslateMessage(MSG* msg);
    // Called after the last message (WM_NCDESTROY) once the object is no longer bound; a self-owning
    // window deletes itself here.
    virtual void PostNcDestroy() {}

    // Commands and notifications: the control's own object may take them first (reflection), then the
    // message map. Return TRUE when handled; *result is what the sender receives.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
    // A message the parent reflects to this control's object; TRUE keeps the parent's handler from running.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // An owner-drawn control draws (and measures) itself by overriding these; without an override the
    // parent's WM_DRAWITEM / WM_MEASUREITEM handler does it.
    virtual void DrawItem(LPDRAWITEMSTRUCT) { m_drawLeftToParent = true; }
    virtual void MeasureItem(LPMEASUREITEMSTRUCT) { m_drawLeftToParent = true; }

    // ---- data exchange -------------------------------------------------------------------------------
    virtual void DoDataExchange(CDataExchange*) {}
    // TRUE reads the controls into the members (and validates), FALSE writes the members to the controls.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    // ---- ActiveX controls ----------------------------------------------------------------------------
    // The control object hosted in the child window with this id, as the asked interface.
    HRESULT GetDlgControl(int id, REFIID iid, void** object) const;
    // Dispatches an event of the control with this id to the event sink map; S_OK when an entry ran.
    virtual HRESULT OnAxEvent(UINT controlId, DISPID dispid, DISPPARAMS* params);
    void ConnectEventSinks();
    void DisconnectEventSinks();

    // ---- window operations ---------------------------------------------------------------------------
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    CWnd* GetParent() const;
    CWnd* GetOwner() const;
    CWnd* GetTopLevelParent() const;
    CWnd* GetDlgItem(int id) const;
    HWND GetDlgItemHandle(int id) const { return ::GetDlgItem(m_hWnd, id); }
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
    LRESULT SendDlgItemMessage(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    void SetDlgItemText(int id, LPCWSTR text) { ::SetDlgItemTextW(m_hWnd, id, text); }
    int GetDlgItemText(int id, CString& text) const;
    void CheckDlgButton(int id, UINT check) { ::CheckDlgButton(m_hWnd, id, check); }
    UINT IsDlgButtonChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id); }
    void CheckRadioButton(int first, int last, int check) { ::CheckRadioButton(m_hWnd, first, last, check); }

    void SetWindowText(LPCWSTR text) { ::SetWindowTextW(m_hWnd, text); }
    void GetWindowText(CString& text) const;
    CString GetWindowText() const;
    int GetWindowTextLength() const { return ::GetWindowTextLengthW(m_hWnd); }

    BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
    BOOL ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    BOOL IsWindow() const { return m_hWnd && ::IsWindow(m_hWnd); }
    BOOL IsChild(const CWnd* wnd) const { return wnd && ::IsChild(m_hWnd, wnd->m_hWnd); }

    void GetWindowRect(LPRECT rect) const { ::GetWindowRect(m_hWnd, rect); }
    void GetClientRect(LPRECT rect) const { ::GetClientRect(m_hWnd, rect); }
    void ScreenToClient(LPPOINT point) const { ::ScreenToClient(m_hWnd, point); }
    void ScreenToClient(LPRECT rect) const;
    void ClientToScreen(LPPOINT point) const { ::ClientToScreen(m_hWnd, point); }
    void ClientToScreen(LPRECT rect) const;
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE) { ::MoveWindow(m_hWnd, x, y, width, height, repaint); }
    void MoveWindow(LPCRECT rect, BOOL repaint = TRUE);
    BOOL SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags);
    void CenterWindow(CWnd* alternateOwner = nullptr);

    void Invalidate(BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, erase); }
    void InvalidateRect(LPCRECT rect, BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, rect, erase); }
    void UpdateWindow() { ::UpdateWindow(m_hWnd); }
    BOOL RedrawWindow(LPCRECT rect = nullptr, HRGN region = nullptr, UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    void SetRedraw(BOOL redraw = TRUE) { SendMessage(WM_SETREDRAW, redraw); }

    void SetFont(CFont* font, BOOL redraw = TRUE);
    void SetFont(HFONT font, BOOL redraw = TRUE) { SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw); }
    HFONT GetFont() const { return reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)); }
    HICON SetIcon(HICON icon, BOOL big);

    CWnd* SetFocus();
    static CWnd* GetFocus();
    CWnd* SetCapture();
    static CWnd* GetCapture();

    DWORD GetStyle() const { return static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_STYLE)); }
    DWORD GetExStyle() const { return static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE)); }
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT swpFlags = 0);
    BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT swpFlags = 0);

    UINT_PTR SetTimer(UINT_PTR id, UINT elapse) { return ::SetTimer(m_hWnd, id, elapse, nullptr); }
    BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }

    // Message boxes owned by this window go through the framework's one message-box seam.
    int MessageBox(LPCWSTR text, LPCWSTR caption = nullptr, UINT type = MB_OK);

protected:
    // A wrapper of a window no object is bound to (see FromHandle).
    explicit CWnd(HWND unbound) : m_hWnd(unbound) { CountLive(1); }
    static void CountLive(long delta) noexcept;

    // Message-map plumbing.
    static const fw::MessageMap* GetThisMessageMap();
    virtual const fw::MessageMap* GetMessageMap() const;
    static const fw::EventSinkMap* GetThisEventSinkMap();
    virtual const fw::EventSinkMap* GetEventSinkMap() const;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // Looks for a reflection entry of this control's own map.
    BOOL ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // Offers a parent message to the control's own object (see OnChildNotify).
    static BOOL ReflectToChild(HWND child, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

    // Default handlers: each runs the original window procedure with the current message.
    int OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
    void OnDestroy() { Default(); }
    void OnClose() { Default(); }
    void OnPaint() { Default(); }
    void OnSysColorChange() { Default(); }
    void OnSize(UINT, int, int) { Default(); }
    void OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
    void OnTimer(UINT_PTR) { Default(); }
    BOOL OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
    void OnLButtonDown(UINT, CPoint) { Default(); }
    void OnLButtonUp(UINT, CPoint) { Default(); }
    void OnLButtonDblClk(UINT, CPoint) { Default(); }
    void OnRButtonDown(UINT, CPoint) { Default(); }
    void OnRButtonUp(UINT, CPoint) { Default(); }
    void OnMouseMove(UINT, CPoint) { Default(); }
    void OnSetFocus(CWnd*) { Default(); }
    void OnKillFocus(CWnd*) { Default(); }
    void OnKeyDown(UINT, UINT, UINT) { Default(); }
    void OnKeyUp(UINT, UINT, UINT) { Default(); }
    void OnChar(UINT, UINT, UINT) { Default(); }
    UINT OnGetDlgCode() { return static_cast<UINT>(Default()); }
    BOOL OnHelpInfo(HELPINFO*) { return static_cast<BOOL>(Default()); }
    void OnContextMenu(CWnd*, CPoint) { Default(); }
    void OnShowWindow(BOOL, UINT) { Default(); }
    BOOL OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }
    void OnDrawItem(int, LPDRAWITEMSTRUCT) { Default(); }
    void OnMeasureItem(int, LPMEASUREITEMSTRUCT) { Default(); }
    HBRUSH OnCtlColor(CDC*, CWnd*, UINT) { return reinterpret_cast<HBRUSH>(Default()); }

    WNDPROC m_pfnSuper = nullptr; // the window's procedure before the framework subclassed it
    bool m_ownsWindow = false;    // created by this object: destroyed with it
    // Set by the default DrawItem/MeasureItem: the object does not draw itself, so the reflected message
    // goes on to the parent.
    bool m_drawLeftToParent = false;

    // Runs one message through the object as its window procedure would (exceptions stopped), for
    // procedures that bind the object on the message itself (a page on its WM_INITDIALOG).
    LRESULT DispatchFromProcedure(UINT message, WPARAM wParam, LPARAM lParam);

private:
    friend LRESULT CALLBACK FwWndProc(HWND, UINT, WPARAM, LPARAM);
    friend class fw::AxEventSinks;
    BOOL SubclassWindowNow(HWND hwnd); // also used while the window is being created
    friend void FwSubclassOnCreate(CWnd* wnd, HWND hwnd);

    fw::AxEventSinks* m_eventSinks = nullptr;
};

// Holds a shown window's drawing off while it is filled, and draws it once when the object goes: a window
// redrawn for every inserted row makes long lists slow. A hidden window is left alone, since turning its
// drawing back on would show it.
class CRedrawPause {
public:
    explicit CRedrawPause(CWnd& window)
        : m_window(window.m_hWnd && (window.GetStyle() & WS_VISIBLE) ? &window : nullptr)
    {
        if (m_window) m_window->SetRedraw(FALSE);
    }
    ~CRedrawPause()
    {
        if (!m_window) return;
        m_window->SetRedraw(TRUE);
        m_window->Invalidate();
    }
    CRedrawPause(const CRedrawPause&) = delete;
    CRedrawPause& operator=(const CRedrawPause&) = delete;

private:
    CWnd* m_window;
};

namespace fw {
// The framework's window procedure (installed by SubclassWindow).
WNDPROC FrameworkWindowProc();

// Routes the next window created on this thread through `wnd` from its first message (WM_NCCREATE); undo
// with UnhookWindowCreate after the creating call returns (true when the window was taken).
void HookWindowCreate(CWnd* wnd);
bool UnhookWindowCreate();

// The owner a modal window should have: the given parent's top-level window, or without a parent the
// top-level window of this thread's active window (null when there is none).
HWND GetSafeOwner(HWND parent);

// Offers a queued message to the bound windows from its target up to the top-level window.
BOOL WalkPreTranslateTree(MSG* msg);

// A multi-line edit tells the dialog manager that it wants every key, then hands Tab, Escape and (without
// ES_WANTRETURN) Enter on to the dialog it sits on. On a page that dialog is the page: Tab would go round the
// page's controls for ever and Enter and Escape would reach no button. True when `msg` is such a key (Tab
// unless Control types it into a writable edit, Enter unless the edit keeps it, Escape) for a multi-line edit
// whose parent is a dialog: the dialog around it takes the key as its own, as it does for other controls.
bool IsDialogKeyOfEdit(const MSG& msg);

// The dialog handling of a page that lives in a sheet other than the framework's (a host's property frame,
// which offers the page its keys first): the page handles its own controls' keys and leaves the sheet's to
// the sheet, so Tab off the page's last control (Shift+Tab off its first), and Enter and Escape that no
// control of the page takes, go on to the sheet's own controls and buttons. True when the page took it. A key
// left to the sheet that a multi-line edit only passes on gets the page as its target.
bool IsPageDialogMessage(HWND page, MSG* msg);

// The framework's modal message loop: runs until keepGoing() answers false. WM_QUIT ends it and is posted
// again for the outer loop (the result is then false). Whatever ends the loop from inside a sent message
// must post a message (WM_NULL will do) to wake it.
bool RunModalLoop(const std::function<bool()>& keepGoing);
// How many framework modal loops run on this thread now.
int ModalLoopDepth();

// Registers the common-control classes the dialogs use (once).
void EnsureCommonControls();

// The whole text of a window (empty for none).
CString WindowText(HWND hwnd);

// The window property under which dialogs and pages made by the framework keep their template id, so a
// dialog driver (or any other observer) can recognise them.
inline const wchar_t kDialogIdProperty[] = L"fw.DialogId";
} // namespace fw
