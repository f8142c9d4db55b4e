#pragma once
// Template-style window classes: CWindow (a handle with operations), message maps written inside
// the class with a handled flag and chaining, and dialog classes driven by a dialog procedure. The
// settings page is such a dialog: the host's own sheet hosts it through IPropertyPage.
//
//   class CMyPage : public CAxDialogImpl<CMyPage> {
//   public:
//       enum { IDD = 115 };
//       BEGIN_MSG_MAP(CMyPage)
//           MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
//           COMMAND_HANDLER(1003, BN_CLICKED, OnAdd)
//           NOTIFY_HANDLER(1002, LVN_ITEMCHANGED, OnItemChanged)
//           CHAIN_MSG_MAP(CAxDialogImpl<CMyPage>)
//       END_MSG_MAP()
//   };
#include <windows.h>
#include <commctrl.h>

#include "core/ModuleState.h"
#include "ui/AxHost.h"
#include "ui/CString.h"
#include "ui/Firewall.h"
#include "ui/Wnd.h"

class CWindow {
public:
    HWND m_hWnd = nullptr;

    CWindow(HWND hwnd = nullptr) : m_hWnd(hwnd) {}
    CWindow& operator=(HWND hwnd)
    {
        m_hWnd = hwnd;
        return *this;
    }
    operator HWND() const { return m_hWnd; }
    void Attach(HWND hwnd) { m_hWnd = hwnd; }
    HWND Detach()
    {
        HWND hwnd = m_hWnd;
        m_hWnd = nullptr;
        return hwnd;
    }

    BOOL IsWindow() const { return ::IsWindow(m_hWnd); }
    BOOL DestroyWindow()
    {
        if (!::DestroyWindow(m_hWnd)) return FALSE;
        m_hWnd = nullptr;
        return TRUE;
    }
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const { return ::SendMessageW(m_hWnd, message, wParam, lParam); }
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const { return ::PostMessageW(m_hWnd, message, wParam, lParam); }
    HWND GetParent() const { return ::GetParent(m_hWnd); }
    HWND GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
    LRESULT SendDlgItemMessage(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::SendDlgItemMessageW(m_hWnd, id, message, wParam, lParam);
    }
    // The ActiveX control object in the child window with this id.
    HRESULT GetDlgControl(int id, REFIID iid, void** object) const { return fw::AxQueryControl(GetDlgItem(id), iid, object); }

    BOOL SetWindowText(LPCWSTR text) { return ::SetWindowTextW(m_hWnd, text); }
    CString GetWindowText() const { return fw::WindowText(m_hWnd); }
    BOOL SetDlgItemText(int id, LPCWSTR text) { return ::SetDlgItemTextW(m_hWnd, id, text); }
    BOOL CheckDlgButton(int id, UINT check) { return ::CheckDlgButton(m_hWnd, id, check); }
    UINT IsDlgButtonChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id); }
    BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
    BOOL ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    BOOL GetClientRect(LPRECT rect) const { return ::GetClientRect(m_hWnd, rect); }
    BOOL GetWindowRect(LPRECT rect) const { return ::GetWindowRect(m_hWnd, rect); }
    BOOL MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE) { return ::MoveWindow(m_hWnd, x, y, width, height, repaint); }
    BOOL MoveWindow(LPCRECT rect, BOOL repaint = TRUE)
    {
        return ::MoveWindow(m_hWnd, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
    }
    BOOL SetWindowPos(HWND after, int x, int y, int cx, int cy, UINT flags) { return ::SetWindowPos(m_hWnd, after, x, y, cx, cy, flags); }
    HWND SetFocus() { return ::SetFocus(m_hWnd); }
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse) { return ::SetTimer(m_hWnd, id, elapse, nullptr); }
    BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
    DWORD GetStyle() const { return static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_STYLE)); }
    DWORD GetExStyle() const { return static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE)); }
    BOOL Invalidate(BOOL erase = TRUE) { return ::InvalidateRect(m_hWnd, nullptr, erase); }
};

class CMessageMap {
public:
    // TRUE when the map handled the message; lResult is then the answer.
    virtual BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                                      DWORD dwMsgMapID = 0) = 0;

protected:
    ~CMessageMap() = default;
};

// ---- message map macros -------------------------------------------------------------------------------------
// Handlers: LRESULT OnMessage(UINT, WPARAM, LPARAM, BOOL& bHandled); LRESULT OnCommand(WORD code, WORD id,
// HWND control, BOOL& bHandled); LRESULT OnNotify(int id, LPNMHDR, BOOL& bHandled). A handler that sets
// bHandled to FALSE lets the map go on looking.
#define BEGIN_MSG_MAP(theClass)                                                                         \
public:                                                                                                 \
    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,     \
                              DWORD dwMsgMapID = 0)                                                     \
    {                                                                                                   \
        BOOL bHandled = TRUE;                                                                           \
        (void)hWnd; (void)uMsg; (void)wParam; (void)lParam; (void)lResult; (void)bHandled;             \
        switch (dwMsgMapID) {                                                                           \
        case 0:

#define MESSAGE_HANDLER(msg, func)                                   \
    if (uMsg == (msg)) {                                             \
        bHandled = TRUE;                                             \
        lResult = func(uMsg, wParam, lParam, bHandled);              \
        if (bHandled) return TRUE;                                   \
    }

#define COMMAND_HANDLER(id, notifyCode, func)                                                                   \
    if (uMsg == WM_COMMAND && LOWORD(wParam) == (id) && HIWORD(wParam) == (notifyCode)) {                      \
        bHandled = TRUE;                                                                                  \
        lResult = func(HIWORD(wParam), LOWORD(wParam), reinterpret_cast<HWND>(lParam), bHandled);        \
        if (bHandled) return TRUE;                                                                        \
    }

#define COMMAND_ID_HANDLER(id, func)                                                                      \
    if (uMsg == WM_COMMAND && LOWORD(wParam) == (id)) {                                                   \
        bHandled = TRUE;                                                                                  \
        lResult = func(HIWORD(wParam), LOWORD(wParam), reinterpret_cast<HWND>(lParam), bHandled);        \
        if (bHandled) return TRUE;                                                                        \
    }

#define COMMAND_CODE_HANDLER(notifyCode, func)                                                                  \
    if (uMsg == WM_COMMAND && HIWORD(wParam) == (notifyCode)) {                                                 \
        bHandled = TRUE;                                                                                  \
        lResult = func(HIWORD(wParam), LOWORD(wParam), reinterpret_cast<HWND>(lParam), bHandled);        \
        if (bHandled) return TRUE;                                                                        \
    }

#define NOTIFY_HANDLER(id, notifyCode, func)                                                                    \
    if (uMsg == WM_NOTIFY && reinterpret_cast<LPNMHDR>(lParam)->idFrom == static_cast<UINT_PTR>(id) &&   \
        reinterpret_cast<LPNMHDR>(lParam)->code == static_cast<UINT>(notifyCode)) {                             \
        bHandled = TRUE;                                                                                  \
        lResult = func(static_cast<int>(wParam), reinterpret_cast<LPNMHDR>(lParam), bHandled);           \
        if (bHandled) return TRUE;                                                                        \
    }

#define NOTIFY_CODE_HANDLER(notifyCode, func)                                                                   \
    if (uMsg == WM_NOTIFY && reinterpret_cast<LPNMHDR>(lParam)->code == static_cast<UINT>(notifyCode)) {        \
        bHandled = TRUE;                                                                                  \
        lResult = func(static_cast<int>(wParam), reinterpret_cast<LPNMHDR>(lParam), bHandled);           \
        if (bHandled) return TRUE;                                                                        \
    }

#define CHAIN_MSG_MAP(theChainClass)                                                                      \
    {                                                                                                     \
        if (theChainClass::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult)) return TRUE;       \
    }

#define END_MSG_MAP()                                                                                     \
        break;                                                                                            \
        default:                                                                                          \
            break;                                                                                        \
        }                                                                                                 \
        return FALSE;                                                                                     \
    }

// ---- dialogs ------------------------------------------------------------------------------------------------

template <class TBase = CWindow>
class CDialogImplBaseT : public TBase, public CMessageMap {
public:
    // A dialog whose object goes first (a host may release a page before it deactivates it) is destroyed
    // with it, and no message ever reaches the object again.
    virtual ~CDialogImplBaseT() { DestroyWithObject(); }
    // The procedure the dialog is created with.
    virtual DLGPROC GetDialogProc() { return DialogProc; }
    // Called after the last message (WM_NCDESTROY), once the object is no longer bound.
    virtual void OnFinalMessage(HWND) {}

    BOOL EndDialog(int result) { return ::EndDialog(this->m_hWnd, result); }

    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

protected:
    // Unbinds the window from the object, then destroys it (on its own thread; elsewhere the window only
    // loses its object). A derived class whose members the window can still use calls it first.
    void DestroyWithObject() noexcept
    {
        HWND hwnd = this->m_hWnd;
        if (!hwnd) return;
        this->m_hWnd = nullptr;
        if (!::IsWindow(hwnd)) return;
        if (reinterpret_cast<CDialogImplBaseT*>(::GetWindowLongPtrW(hwnd, DWLP_USER)) == this)
            ::SetWindowLongPtrW(hwnd, DWLP_USER, 0);
        if (::GetWindowThreadProcessId(hwnd, nullptr) == ::GetCurrentThreadId()) ::DestroyWindow(hwnd);
    }

    // The object whose dialog this thread is creating; taken by the first message the dialog gets.
    static inline thread_local CDialogImplBaseT* t_creating = nullptr;
};

template <class TBase>
INT_PTR CALLBACK CDialogImplBaseT<TBase>::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<CDialogImplBaseT*>(::GetWindowLongPtrW(hwnd, DWLP_USER));
    if (!self) {
        self = t_creating;
        if (!self) return FALSE;
        t_creating = nullptr;
        self->m_hWnd = hwnd;
        ::SetWindowLongPtrW(hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(self));
    }
    LRESULT result = 0;
    BOOL handled = fw::Firewall("dialog procedure", TRUE, [&] {
        return self->ProcessWindowMessage(hwnd, message, wParam, lParam, result, 0);
    });
    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtrW(hwnd, DWLP_USER, 0);
        self->m_hWnd = nullptr;
        fw::FirewallVoid("final message", [&] { self->OnFinalMessage(hwnd); });
        return FALSE;
    }
    if (!handled) return FALSE;
    switch (message) {
    // These answer through the procedure's own result.
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_INITDIALOG:
    case WM_QUERYDRAGICON:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        return static_cast<INT_PTR>(result);
    default:
        ::SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, result);
        return TRUE;
    }
}

template <class T, class TBase = CWindow>
class CDialogImpl : public CDialogImplBaseT<TBase> {
public:
    // A modeless dialog (a child when the template says WS_CHILD) from template T::IDD of the current
    // resource module.
    HWND Create(HWND parent, LPARAM initParam = 0)
    {
        if (this->m_hWnd) return nullptr;
        this->t_creating = this;
        HWND hwnd = ::CreateDialogParamW(AfxGetResourceHandle(), MAKEINTRESOURCEW(static_cast<T*>(this)->IDD), parent,
                                         this->GetDialogProc(), initParam);
        this->t_creating = nullptr;
        return hwnd;
    }
    INT_PTR DoModal(HWND parent = ::GetActiveWindow(), LPARAM initParam = 0)
    {
        if (this->m_hWnd) return -1;
        this->t_creating = this;
        INT_PTR result = ::DialogBoxParamW(AfxGetResourceHandle(), MAKEINTRESOURCEW(static_cast<T*>(this)->IDD), parent,
                                           this->GetDialogProc(), initParam);
        this->t_creating = nullptr;
        return result;
    }
};

template <class T, class TBase = CWindow>
class CAxDialogImpl : public CDialogImpl<T, TBase> {
public:
    // The platform's host classes must exist before a template that names an ActiveX control is created.
    virtual HRESULT CreateActiveXControls(UINT) { return fw::AxWinInit() ? S_OK : E_FAIL; }

    HWND Create(HWND parent, LPARAM initParam = 0)
    {
        CreateActiveXControls(static_cast<T*>(this)->IDD);
        return CDialogImpl<T, TBase>::Create(parent, initParam);
    }
    INT_PTR DoModal(HWND parent = ::GetActiveWindow(), LPARAM initParam = 0)
    {
        CreateActiveXControls(static_cast<T*>(this)->IDD);
        return CDialogImpl<T, TBase>::DoModal(parent, initParam);
    }

    BEGIN_MSG_MAP(CAxDialogImpl)
    END_MSG_MAP()
};
