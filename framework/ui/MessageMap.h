#pragma once
// Message maps: a static table of entries per class, chained to the base class's table. Each entry holds
// a small adapter (a capture-less lambda) that unpacks the message and calls the class's handler, so the
// handlers keep their usual typed signatures.
//
//   // in the class:                       // in the .cpp:
//   DECLARE_MESSAGE_MAP()                   BEGIN_MESSAGE_MAP(RecDlg, CDialog)
//                                               ON_WM_SIZE()
//                                               ON_BN_CLICKED(1169, OnNewScenario)
//                                               ON_NOTIFY(LVN_ITEMCHANGED, 1093, OnListItemChanged)
//                                           END_MESSAGE_MAP()
#include <windows.h>
#include <commctrl.h>

class CWnd;
class CDC;

namespace fw {

enum class EntryKind : unsigned char {
    Message,        // a window message (or a range of them)
    Command,        // WM_COMMAND by notification code and control id range
    Notify,         // WM_NOTIFY by notification code and control id range
    ReflectCommand, // WM_COMMAND reflected from the parent to the control's own object
    ReflectNotify,  // WM_NOTIFY reflected to the control's own object
    ReflectMessage  // another parent message (WM_CTLCOLOR*, ...) reflected to the control
};

// Answers whether the entry handled the message; the result goes to *result.
using EntryHandler = bool (*)(CWnd* self, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

struct MessageMapEntry {
    EntryKind kind;
    UINT message;     // Message/ReflectMessage: first message of the range
    UINT lastMessage; // Message/ReflectMessage: last message of the range
    UINT code;        // notification code (Command, Notify and the reflected forms)
    UINT firstId;     // control id range (Command, Notify)
    UINT lastId;
    EntryHandler handler; // null ends the table
};

struct MessageMap {
    const MessageMap* (*base)();
    const MessageMapEntry* entries;
};

} // namespace fw

#define DECLARE_MESSAGE_MAP()                                   \
protected:                                                      \
    static const ::fw::MessageMap* GetThisMessageMap();         \
    const ::fw::MessageMap* GetMessageMap() const override;     \
                                                                \
private:

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                        \
    const ::fw::MessageMap* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const ::fw::MessageMap* theClass::GetThisMessageMap()                              \
    {                                                                                 \
        using ThisClass [[maybe_unused]] = theClass;                                  \
        using TheBaseClass = baseClass;                                               \
        static const ::fw::MessageMapEntry entries[] = {

#define END_MESSAGE_MAP()                                                       \
        {::fw::EntryKind::Message, 0, 0, 0, 0, 0, nullptr}};                    \
        static const ::fw::MessageMap map = {&TheBaseClass::GetThisMessageMap, entries}; \
        return &map;                                                            \
    }

// ---- building blocks -----------------------------------------------------------------------------
#define FW_SELF static_cast<ThisClass*>(self_)
#define FW_ADAPTER(body) \
    [](CWnd* self_, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result_) -> bool {      \
        (void)self_; (void)message; (void)wParam; (void)lParam; (void)result_;                   \
        body                                                                                     \
    }
#define FW_MSG_ENTRY(msg, body) {::fw::EntryKind::Message, (msg), (msg), 0, 0, 0, FW_ADAPTER(body)},

// ---- generic ----------------------------------------------------------------------------------------
// LRESULT fn(WPARAM, LPARAM)
#define ON_MESSAGE(msg, fn) FW_MSG_ENTRY(msg, *result_ = FW_SELF->fn(wParam, lParam); return true;)
// void fn()
#define ON_COMMAND(id, fn) \
    {::fw::EntryKind::Command, WM_COMMAND, WM_COMMAND, 0, (UINT)(id), (UINT)(id), FW_ADAPTER(FW_SELF->fn(); return true;)},
// void fn(UINT id)
#define ON_COMMAND_RANGE(first, last, fn) \
    {::fw::EntryKind::Command, WM_COMMAND, WM_COMMAND, 0, (UINT)(first), (UINT)(last), \
     FW_ADAPTER(FW_SELF->fn(LOWORD(wParam)); return true;)},
// void fn()
#define ON_CONTROL(code, id, fn) \
    {::fw::EntryKind::Command, WM_COMMAND, WM_COMMAND, (UINT)(code), (UINT)(id), (UINT)(id), \
     FW_ADAPTER(FW_SELF->fn(); return true;)},
// LRESULT fn(): the parent's own answer to a control's custom notification code, returned to the control.
#define ON_CONTROL_RESULT(code, id, fn) \
    {::fw::EntryKind::Command, WM_COMMAND, WM_COMMAND, (UINT)(code), (UINT)(id), (UINT)(id), \
     FW_ADAPTER(*result_ = FW_SELF->fn(); return true;)},
// void fn(NMHDR*, LRESULT*)
#define ON_NOTIFY(code, id, fn) \
    {::fw::EntryKind::Notify, WM_NOTIFY, WM_NOTIFY, (UINT)(code), (UINT)(id), (UINT)(id), \
     FW_ADAPTER(FW_SELF->fn(reinterpret_cast<NMHDR*>(lParam), result_); return true;)},

// ---- reflection to the control's own object ----------------------------------------------------------
// A reflected handler runs before the parent's; the _EX forms keep the parent's handler from running when
// they answer non-zero.
// BOOL fn()
#define ON_CONTROL_REFLECT_EX(code, fn) \
    {::fw::EntryKind::ReflectCommand, WM_COMMAND, WM_COMMAND, (UINT)(code), 0, 0, \
     FW_ADAPTER(BOOL r_ = FW_SELF->fn(); *result_ = r_; return r_ != FALSE;)},
// HBRUSH CtlColor(CDC*, UINT nCtlColor): a non-null brush answers the parent's WM_CTLCOLOR*.
#define ON_WM_CTLCOLOR_REFLECT()                                                                        \
    {::fw::EntryKind::ReflectMessage, WM_CTLCOLORMSGBOX, WM_CTLCOLORSTATIC, 0, 0, 0,                     \
     FW_ADAPTER(CDC dc_(reinterpret_cast<HDC>(wParam));                                                 \
                HBRUSH b_ = FW_SELF->CtlColor(&dc_, message - WM_CTLCOLORMSGBOX);                      \
                *result_ = reinterpret_cast<LRESULT>(b_); return b_ != nullptr;)},

// ---- control notifications --------------------------------------------------------------------------
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_BN_DOUBLECLICKED(id, fn) ON_CONTROL(BN_DOUBLECLICKED, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
#define ON_EN_UPDATE(id, fn) ON_CONTROL(EN_UPDATE, id, fn)
#define ON_EN_SETFOCUS(id, fn) ON_CONTROL(EN_SETFOCUS, id, fn)
#define ON_EN_KILLFOCUS(id, fn) ON_CONTROL(EN_KILLFOCUS, id, fn)
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(CBN_SELCHANGE, id, fn)
#define ON_CBN_SELENDOK(id, fn) ON_CONTROL(CBN_SELENDOK, id, fn)
#define ON_CBN_SELENDCANCEL(id, fn) ON_CONTROL(CBN_SELENDCANCEL, id, fn)
#define ON_CBN_EDITCHANGE(id, fn) ON_CONTROL(CBN_EDITCHANGE, id, fn)
#define ON_CBN_EDITUPDATE(id, fn) ON_CONTROL(CBN_EDITUPDATE, id, fn)
#define ON_CBN_DROPDOWN(id, fn) ON_CONTROL(CBN_DROPDOWN, id, fn)
#define ON_CBN_CLOSEUP(id, fn) ON_CONTROL(CBN_CLOSEUP, id, fn)
#define ON_CBN_KILLFOCUS(id, fn) ON_CONTROL(CBN_KILLFOCUS, id, fn)
#define ON_LBN_SELCHANGE(id, fn) ON_CONTROL(LBN_SELCHANGE, id, fn)
#define ON_LBN_DBLCLK(id, fn) ON_CONTROL(LBN_DBLCLK, id, fn)

// ---- window messages ----------------------------------------------------------------------------------
// int OnCreate(LPCREATESTRUCT)
#define ON_WM_CREATE() FW_MSG_ENTRY(WM_CREATE, *result_ = FW_SELF->OnCreate(reinterpret_cast<LPCREATESTRUCT>(lParam)); return true;)
#define ON_WM_DESTROY() FW_MSG_ENTRY(WM_DESTROY, FW_SELF->OnDestroy(); return true;)
#define ON_WM_CLOSE() FW_MSG_ENTRY(WM_CLOSE, FW_SELF->OnClose(); return true;)
#define ON_WM_PAINT() FW_MSG_ENTRY(WM_PAINT, FW_SELF->OnPaint(); return true;)
#define ON_WM_SYSCOLORCHANGE() FW_MSG_ENTRY(WM_SYSCOLORCHANGE, FW_SELF->OnSysColorChange(); return true;)
// void OnSize(UINT type, int cx, int cy)
#define ON_WM_SIZE() \
    FW_MSG_ENTRY(WM_SIZE, FW_SELF->OnSize(static_cast<UINT>(wParam), (short)LOWORD(lParam), (short)HIWORD(lParam)); return true;)
#define ON_WM_GETMINMAXINFO() \
    FW_MSG_ENTRY(WM_GETMINMAXINFO, FW_SELF->OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam)); return true;)
// void OnTimer(UINT_PTR id)
#define ON_WM_TIMER() FW_MSG_ENTRY(WM_TIMER, FW_SELF->OnTimer(static_cast<UINT_PTR>(wParam)); return true;)
// BOOL OnEraseBkgnd(CDC*)
#define ON_WM_ERASEBKGND() \
    FW_MSG_ENTRY(WM_ERASEBKGND, CDC dc_(reinterpret_cast<HDC>(wParam)); *result_ = FW_SELF->OnEraseBkgnd(&dc_); return true;)
// void fn(UINT flags, CPoint point)
#define FW_MOUSE_ENTRY(msg, fn) \
    FW_MSG_ENTRY(msg, FW_SELF->fn(static_cast<UINT>(wParam), CPoint(lParam)); return true;)
#define ON_WM_LBUTTONDOWN() FW_MOUSE_ENTRY(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() FW_MOUSE_ENTRY(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() FW_MOUSE_ENTRY(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() FW_MOUSE_ENTRY(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() FW_MOUSE_ENTRY(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_MOUSEMOVE() FW_MOUSE_ENTRY(WM_MOUSEMOVE, OnMouseMove)
// void fn(CWnd* other)
#define ON_WM_SETFOCUS() \
    FW_MSG_ENTRY(WM_SETFOCUS, FW_SELF->OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam))); return true;)
#define ON_WM_KILLFOCUS() \
    FW_MSG_ENTRY(WM_KILLFOCUS, FW_SELF->OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam))); return true;)
// void fn(UINT ch, UINT repeat, UINT flags)
#define FW_KEY_ENTRY(msg, fn) \
    FW_MSG_ENTRY(msg, FW_SELF->fn(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); return true;)
#define ON_WM_KEYDOWN() FW_KEY_ENTRY(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() FW_KEY_ENTRY(WM_KEYUP, OnKeyUp)
#define ON_WM_CHAR() FW_KEY_ENTRY(WM_CHAR, OnChar)
// UINT OnGetDlgCode()
#define ON_WM_GETDLGCODE() FW_MSG_ENTRY(WM_GETDLGCODE, *result_ = FW_SELF->OnGetDlgCode(); return true;)
// BOOL OnHelpInfo(HELPINFO*)
#define ON_WM_HELPINFO() FW_MSG_ENTRY(WM_HELP, *result_ = FW_SELF->OnHelpInfo(reinterpret_cast<HELPINFO*>(lParam)); return true;)
// void OnContextMenu(CWnd*, CPoint)
#define ON_WM_CONTEXTMENU() \
    FW_MSG_ENTRY(WM_CONTEXTMENU, FW_SELF->OnContextMenu(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)), CPoint(lParam)); return true;)
// void OnShowWindow(BOOL show, UINT status)
#define ON_WM_SHOWWINDOW() \
    FW_MSG_ENTRY(WM_SHOWWINDOW, FW_SELF->OnShowWindow(static_cast<BOOL>(wParam), static_cast<UINT>(lParam)); return true;)
// BOOL OnSetCursor(CWnd*, UINT hitTest, UINT message)
#define ON_WM_SETCURSOR() \
    FW_MSG_ENTRY(WM_SETCURSOR, *result_ = FW_SELF->OnSetCursor(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)), LOWORD(lParam), HIWORD(lParam)); return true;)
// void OnDrawItem(int id, LPDRAWITEMSTRUCT)
#define ON_WM_DRAWITEM() \
    FW_MSG_ENTRY(WM_DRAWITEM, FW_SELF->OnDrawItem(static_cast<int>(wParam), reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)); *result_ = TRUE; return true;)
// void OnMeasureItem(int id, LPMEASUREITEMSTRUCT)
#define ON_WM_MEASUREITEM() \
    FW_MSG_ENTRY(WM_MEASUREITEM, FW_SELF->OnMeasureItem(static_cast<int>(wParam), reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam)); *result_ = TRUE; return true;)
// HBRUSH OnCtlColor(CDC*, CWnd*, UINT nCtlColor), for every WM_CTLCOLOR* message
#define ON_WM_CTLCOLOR()                                                                              \
    {::fw::EntryKind::Message, WM_CTLCOLORMSGBOX, WM_CTLCOLORSTATIC, 0, 0, 0,                          \
     FW_ADAPTER(CDC dc_(reinterpret_cast<HDC>(wParam));                                               \
                *result_ = reinterpret_cast<LRESULT>(FW_SELF->OnCtlColor(                             \
                    &dc_, CWnd::FromHandle(reinterpret_cast<HWND>(lParam)), message - WM_CTLCOLORMSGBOX)); \
                return true;)},
