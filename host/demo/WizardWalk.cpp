/*
 * Implements the wizard walk as polling on a window timer of the main window. On each tick, Look
 * finds the thread's visible dialog whose current property-sheet page carries a page id; on a new
 * page it calls Fill, which derived walks may override. After kTicksBeforeShot further ticks it
 * pictures the sheet and calls Act, and once Act asks for nothing more, Leave posts Next or
 * Finish. Start must run before the wizard is shown; Stop, also run by the destructor, clears the
 * shared g_walk only if it still names this walk.
 */
#include "WizardWalk.h"

#include <commctrl.h>
#include <prsht.h>
#include <cwchar>

#include "PageNames.h"
#include "PictureFolder.h"
#include "subsystems/wizard_ids.h"
#include "ui/Wnd.h"

namespace {

constexpr UINT_PTR kTimerId = 0x4D57;
constexpr int kTicksBeforeShot = 3; // 750 ms: time to draw
constexpr int kMaxVisits = 20;      // a road longer than this has gone wrong: the walk gives up
WizardWalk* g_walk = nullptr;       // the timer procedure has no context of its own

// The page id kept as a window property; 0 when the property is absent, which FindSheet treats as
// not a wizard page.
int PageId(HWND page) { return static_cast<int>(reinterpret_cast<ULONG_PTR>(GetPropW(page, fw::kDialogIdProperty))); }

// Depth first: a child is checked before its own children, then its next sibling, so the first
// match in that order is returned; class names longer than 63 characters are cut and cannot match.
HWND FindDescendant(HWND parent, const wchar_t* className)
{
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[64] = L"";
        GetClassNameW(child, name, 64);
        if (lstrcmpiW(name, className) == 0) return child;
        if (HWND deeper = FindDescendant(child, className)) return deeper;
    }
    return nullptr;
}

// Sent, not posted, so the button's handler has run when Click returns; a missing or disabled
// control is skipped.
void Click(HWND page, int id)
{
    HWND control = GetDlgItem(page, id);
    if (control && IsWindowEnabled(control)) SendMessageW(control, BM_CLICK, 0, 0);
}

// Clicks only when the check state differs from the one wanted, so calling it twice leaves the box
// as asked.
void SetChecked(HWND page, int id, bool checked)
{
    HWND control = GetDlgItem(page, id);
    if (control && (SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED) != checked) Click(page, id);
}

// The value's edit box: the page's own, or the one inside the editor control that holds it.
void SetValue(HWND page, int editId, int editorId, const wchar_t* text)
{
    HWND target = GetDlgItem(page, editId);
    if (!target) {
        HWND editor = GetDlgItem(page, editorId);
        target = editor ? FindDescendant(editor, L"Edit") : nullptr;
    }
    if (!target) return;
    // Typed as a person types it: a multi-line box tells no change for a text set in one go.
    SendMessageW(target, EM_SETSEL, 0, -1);
    // The backspace removes the selected text, so the box is empty before the first character is
    // typed.
    SendMessageW(target, WM_CHAR, VK_BACK, 1);
    for (const wchar_t* c = text; *c; ++c) SendMessageW(target, WM_CHAR, *c, 1);
}

struct SheetSearch {
    HWND sheet = nullptr;
};

// Enumeration callback: skips hidden windows and any not of the standard dialog class, then asks
// each for its current page and stops at the first whose page has a page id.
BOOL CALLBACK FindSheet(HWND window, LPARAM param)
{
    wchar_t name[16] = L"";
    GetClassNameW(window, name, 16);
    if (!IsWindowVisible(window) || std::wcscmp(name, L"#32770") != 0) return TRUE;
    auto page = reinterpret_cast<HWND>(SendMessageW(window, PSM_GETCURRENTPAGEHWND, 0, 0));
    if (page && PageId(page) != 0) {
        reinterpret_cast<SheetSearch*>(param)->sheet = window;
        return FALSE;
    }
    return TRUE;
}

} // namespace

WizardWalk::WizardWalk(PictureFolder& pictures, HWND mainWindow, std::wstring picturePrefix)
    : pictures_(pictures), picturePrefix_(std::move(picturePrefix)), mainWindow_(mainWindow)
{
}

WizardWalk::~WizardWalk() { Stop(); }

// Points g_walk at this walk, replacing any other; timer ticks then go to this walk only.
void WizardWalk::Start()
{
    g_walk = this;
    timer_ = SetTimer(mainWindow_, kTimerId, 250, &WizardWalk::OnTimer);
}

void WizardWalk::Stop()
{
    if (timer_) KillTimer(mainWindow_, kTimerId);
    timer_ = 0;
    if (g_walk == this) g_walk = nullptr;
}

void CALLBACK WizardWalk::OnTimer(HWND, UINT, UINT_PTR, DWORD)
{
    // No exception may leave a timer procedure.
    try {
        if (g_walk) g_walk->Look();
    } catch (...) {
    }
}

void WizardWalk::Look()
{
    // busy_ is set while Fill or Act runs; a click there may start a modal loop that fires this
    // timer again, and that nested tick must not act on the same page.
    if (busy_) return;
    SheetSearch search;
    EnumThreadWindows(GetCurrentThreadId(), &FindSheet, reinterpret_cast<LPARAM>(&search));
    HWND sheet = search.sheet;
    if (!sheet) return;
    auto page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    int pageId = PageId(page);
    // The page counts as new when the sheet shows another page, or when the walk has already
    // pressed Next or Finish and more than 2 × 3 = 6 ticks passed without a change; either way it
    // is filled again.
    if (page != page_ || (left_ && ticks_ > 2 * kTicksBeforeShot)) {
        // A new page, or a page that did not let the walk go on (filled and pictured again).
        page_ = page;
        ticks_ = 0;
        left_ = false;
        // visits_ counts every entry, refills of the same page included, so a page that keeps
        // refusing Next also ends the walk after kMaxVisits.
        bool tooLong = ++visits_ > kMaxVisits;
        busy_ = true;
        const bool onRoad = !tooLong && Fill(page, pageId);
        busy_ = false;
        if (!onRoad) {
            wchar_t why[96];
            _snwprintf(why, 96, tooLong ? L"the road went on past %d pages" : L"page %d is not on the road", tooLong ? kMaxVisits : pageId);
            why[95] = 0;
            stall_ = why;
            // Cancel is posted, so the sheet closes after this tick returns and stall_ already
            // holds the reason.
            PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
        }
        return;
    }
    ++ticks_;
    // After leaving, ticks keeps growing so the check above can notice a page that did not change.
    if (left_ || ticks_ < kTicksBeforeShot) return;
    const std::wstring path =
        pictures_.Save(sheet, picturePrefix_ + L"-" + demo::Number(++taken_) + L"-" + PictureName(page, pageId));
    if (!path.empty()) saved_.push_back(path);
    ticks_ = 0;
    busy_ = true;
    const bool again = Act(page, pageId);
    busy_ = false;
    if (again) return;
    Leave(sheet, pageId);
    left_ = true;
}

// By default nothing more is done on a page, so each page is pictured once.
bool WizardWalk::Act(HWND, int) { return false; }

std::wstring WizardWalk::PictureName(HWND page, int pageId) const { return demo::WizardPageState(page, pageId); }

bool WizardWalk::Fill(HWND page, int pageId)
{
    switch (pageId) {
    case IDD_WIZ_WELCOME:
        return true;
    case IDD_WIZ_SELECT_TRIGGER:
        Click(page, IDC_WIZ_TRIGGER_POPUP);
        return true;
    case IDD_WIZ_POPUP:
        SetChecked(page, IDC_WIZ_POPUP_TITLE_CHECK, true);
        SetChecked(page, IDC_WIZ_POPUP_TEXT_CHECK, true);
        SetValue(page, IDC_WIZ_POPUP_TITLE_EDIT, IDC_WIZ_POPUP_TITLE_EDITOR, L"Login failed");
        SetValue(page, IDC_WIZ_POPUP_TEXT_EDIT, IDC_WIZ_POPUP_TEXT_EDITOR, L"Wrong password.\rTry again.");
        return true;
    case IDD_WIZ_OPERATION_LIST:
        // First visit: on to the choice of an operation; after the operation: no other one.
        if (++operationListVisits_ > 1) SetChecked(page, IDC_WIZ_ADD_ANOTHER, false);
        return true;
    case IDD_WIZ_SELECT_OPERATION:
        Click(page, IDC_WIZ_OPERATION_KEYBOARD_MOUSE);
        return true;
    case IDD_WIZ_OPERATION_CLICK:
        Click(page, IDC_WIZ_CLICK_ESCAPE);
        return true;
    case IDD_WIZ_TEST_FLOW:
        Click(page, IDC_WIZ_OPTION_RESTART_RUN);
        return true;
    case IDD_WIZ_DESCRIPTION:
        // The name comes from the virtual ScenarioName, so a derived walk can change it without
        // overriding Fill.
        SetValue(page, IDC_WIZ_SCENARIO_NAME, 0, ScenarioName().c_str());
        SetValue(page, IDC_WIZ_DESCRIPTION, 0, L"Closes the login error message and restarts the run.");
        return true;
    case IDD_WIZ_SUMMARY:
        return true;
    default:
        return false;
    }
}

void WizardWalk::Leave(HWND sheet, int pageId)
{
    if (pageId == IDD_WIZ_SUMMARY) {
        // Only a Finish a person could press counts: shown and enabled.
        HWND finish = GetDlgItem(sheet, 0x3025);
        if (!finish || !IsWindowVisible(finish) || !IsWindowEnabled(finish)) {
            stall_ = L"the last page's Finish button cannot be pressed";
            PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
            return;
        }
        // Set when Finish is posted, before the sheet has handled it.
        finished_ = true;
        PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_FINISH, 0);
    } else {
        PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
    }
}
