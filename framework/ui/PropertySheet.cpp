/*
 * Binds the system's property-sheet control to framework objects and routes its notifications to
 * virtual handlers on the pages. DoModal copies each page's record, points it at FwPageDialogProc
 * with the page object as lParam, and creates the sheet modeless under a creation hook so the
 * sheet window is bound before it sets itself up. It then runs the framework's modal loop until
 * the sheet reports no current page, and reads the result from m_finishAccepted or PSM_GETRESULT.
 * HandleInitDialog grows the sheet so every page template fits, and each later activation sizes
 * the incoming page to that area.
 */
#include "ui/PropertySheet.h"

#include "core/ModuleState.h"
#include "ui/AxHost.h"
#include "ui/Firewall.h"

#include <algorithm>

namespace {
// The sheet DoModal is creating on this thread; FwSheetCallback reads it, and it is only set while
// PropertySheetW runs.
thread_local CPropertySheet* t_creatingSheet = nullptr;

// The codes are unsigned, so PSN_FIRST is the larger bound and PSN_LAST the smaller; codes outside
// the range, from controls on the page, fall through.
bool IsSheetNotification(UINT code)
{
    // PSN_* codes run from PSN_FIRST (-200) down to PSN_LAST (-299).
    return code <= PSN_FIRST && code >= PSN_LAST;
}
} // namespace

// A page is bound to its object on its first WM_INITDIALOG, which carries the page record we built.
INT_PTR CALLBACK FwPageDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Once the page is bound, messages reach the object through the subclassed window procedure,
    // so this procedure answers FALSE to everything and leaves the rest to the dialog defaults.
    if (message != WM_INITDIALOG || CWnd::FromHandlePermanent(hwnd)) return FALSE;
    auto* record = reinterpret_cast<PROPSHEETPAGEW*>(lParam);
    // The record the sheet passes is its copy of the one DoModal built, whose lParam holds the
    // page object.
    auto* page = record ? reinterpret_cast<CPropertyPage*>(record->lParam) : nullptr;
    if (!page || !page->SubclassWindow(hwnd)) return FALSE;
    // Keeps the module the template came from.
    page->m_hTemplateModule = record->hInstance;
    // Sends WM_INITDIALOG through the object with the original lParam, so its OnInitDialog and
    // message map see it like any other dialog.
    return page->DispatchFromProcedure(WM_INITDIALOG, wParam, lParam);
}

// The sheet window is bound when it is created; this only makes sure of it before the first page exists.
int CALLBACK FwSheetCallback(HWND hwnd, UINT message, LPARAM)
{
    // The creation hook normally binds the sheet first; this binds it only when the hook did not.
    if (message == PSCB_INITIALIZED && t_creatingSheet && !CWnd::FromHandlePermanent(hwnd))
        t_creatingSheet->SubclassWindow(hwnd);
    return 0;
}

// ---- CPropertyPage ----------------------------------------------------------------------------------------

CPropertyPage::CPropertyPage() : m_psp{} { m_psp.dwSize = sizeof(m_psp); }

// The template comes from the current resource module; DoModal fills in the same module for
// records that have none.
CPropertyPage::CPropertyPage(UINT templateId, UINT captionId) : CDialog(templateId), m_psp{}
{
    m_psp.dwSize = sizeof(m_psp);
    m_psp.hInstance = AfxGetResourceHandle();
    m_psp.pszTemplate = MAKEINTRESOURCEW(templateId);
    if (captionId) {
        // The caption is held in the page and becomes the record's title in DoModal; PSP_USETITLE
        // tells the sheet to use it.
        m_strCaption.LoadString(captionId);
        m_psp.dwFlags |= PSP_USETITLE;
    }
}

BOOL CPropertyPage::OnSetActive()
{
    // The first activation follows OnInitDialog, which has just written the members to the controls.
    if (m_firstSetActive)
        m_firstSetActive = false;
    else
        UpdateData(FALSE);
    return TRUE;
}

// Answering FALSE when the controls fail validation keeps the user on the page.
BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }
// Apply runs OnOK and always accepts.
BOOL CPropertyPage::OnApply()
{
    OnOK();
    return TRUE;
}
void CPropertyPage::OnReset() { OnCancel(); }
BOOL CPropertyPage::OnQueryCancel() { return TRUE; }
LRESULT CPropertyPage::OnWizardBack() { return 0; }
LRESULT CPropertyPage::OnWizardNext() { return 0; }
BOOL CPropertyPage::OnWizardFinish() { return TRUE; }
void CPropertyPage::OnOK() {}
void CPropertyPage::OnCancel() {}

// The page's parent is the sheet; PSM_CHANGED enables its Apply button for this page, and
// PSM_UNCHANGED clears it again.
void CPropertyPage::SetModified(BOOL changed)
{
    // Before the page window exists, nothing is sent.
    if (!m_hWnd) return;
    ::SendMessageW(::GetParent(m_hWnd), changed ? PSM_CHANGED : PSM_UNCHANGED, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

CPropertySheet* CPropertyPage::GetSheet() const
{
    // Null as well when the parent is not bound to a CPropertySheet object.
    return m_hWnd ? dynamic_cast<CPropertySheet*>(FromHandlePermanent(::GetParent(m_hWnd))) : nullptr;
}

BOOL CPropertyPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    // Only notifications sent by the sheet itself are handled here, so a control on the page whose
    // code falls in the same range reaches the base handling.
    if (header && IsSheetNotification(header->code) && header->hwndFrom == ::GetParent(m_hWnd)) {
        bool handled = false;
        LRESULT answer = HandleSheetNotification(header, handled);
        if (handled) {
            *result = answer;
            return TRUE;
        }
    }
    return CDialog::OnNotify(wParam, lParam, result);
}

LRESULT CPropertyPage::HandleSheetNotification(NMHDR* header, bool& handled)
{
    // Set first so that each case below counts as handled; only the default case clears it.
    handled = true;
    // Each answer on an exception is the one that changes nothing: stay on the page, keep the wizard open,
    // but never block Cancel.
    switch (header->code) {
    case PSN_SETACTIVE:
        // Sizes the incoming page to the grown page area before it shows; FitPage does nothing
        // when the sheet did not grow.
        if (CPropertySheet* sheet = GetSheet()) sheet->FitPage(m_hWnd);
        // 0 accepts the activation and -1 refuses it, so on an exception the page is accepted.
        return fw::Firewall("page activation", LRESULT{0}, [&] { return OnSetActive() ? LRESULT{0} : LRESULT{-1}; });
    case PSN_KILLACTIVE:
        // The sheet expects FALSE to let the page go and TRUE to keep it, the reverse of
        // OnKillActive's answer.
        return fw::Firewall("page deactivation", LRESULT{TRUE}, [&] { return OnKillActive() ? LRESULT{FALSE} : LRESULT{TRUE}; });
    case PSN_APPLY:
        // PSNRET_INVALID_NOCHANGEPAGE keeps the sheet open on this page, which is also the answer
        // when OnApply throws.
        return fw::Firewall("page apply", LRESULT{PSNRET_INVALID_NOCHANGEPAGE},
                            [&] { return OnApply() ? LRESULT{PSNRET_NOERROR} : LRESULT{PSNRET_INVALID_NOCHANGEPAGE}; });
    case PSN_RESET:
        fw::FirewallVoid("page reset", [&] { OnReset(); });
        return 0;
    case PSN_QUERYCANCEL:
        // TRUE blocks Cancel; the fallback FALSE lets Cancel proceed even if the handler throws.
        return fw::Firewall("page cancel query", LRESULT{FALSE}, [&] { return OnQueryCancel() ? LRESULT{FALSE} : LRESULT{TRUE}; });
    case PSN_WIZBACK:
        // A template id, 0 or -1 passes straight to the sheet; -1 on an exception stays on the
        // page.
        return fw::Firewall("wizard back", LRESULT{-1}, [&] { return OnWizardBack(); });
    case PSN_WIZNEXT:
        return fw::Firewall("wizard next", LRESULT{-1}, [&] { return OnWizardNext(); });
    case PSN_WIZFINISH: {
        // Created before the handler runs, so Faulted covers only what happens during
        // OnWizardFinish.
        fw::FaultWatch watch;
        // An exception counts as refusing Finish.
        BOOL accepted = fw::Firewall("wizard finish", FALSE, [&] { return OnWizardFinish(); });
        if (accepted)
            if (CPropertySheet* sheet = GetSheet()) {
                // DoModal reads these flags after the loop to answer ID_WIZFINISH and
                // FinishFaulted.
                sheet->m_finishAccepted = true;
                sheet->m_finishFaulted = watch.Faulted();
            }
        // FALSE lets the wizard close and TRUE keeps it open.
        return accepted ? FALSE : TRUE;
    }
    case PSN_HELP:
        fw::FirewallVoid("page help", [&] { RouteHelp(); });
        return 0;
    default:
        // Left to CDialog::OnNotify and the page's message map.
        handled = false;
        return 0;
    }
}

void CPropertyPage::RouteHelp()
{
    // The page's own ID_HELP handler if it has one, else the sheet's.
    LRESULT ignored = 0;
    // A command with no control handle and code 0 matches the page's ID_HELP command entries.
    if (OnCommand(MAKEWPARAM(ID_HELP, 0), 0, &ignored)) return;
    HWND sheet = ::GetParent(m_hWnd);
    // Sent to the sheet only when the page handled nothing.
    if (sheet) ::SendMessageW(sheet, WM_COMMAND, MAKEWPARAM(ID_HELP, 0), 0);
}

// ---- CPropertySheet ---------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPropertySheet, CWnd)
    ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
END_MESSAGE_MAP()

CPropertySheet::CPropertySheet() : m_psh{} { Init(nullptr, 0); }

// Init runs first in each constructor, so the caption set afterwards is not overwritten.
CPropertySheet::CPropertySheet(UINT captionId, CWnd* parent, UINT selectPage) : m_psh{}
{
    Init(parent, selectPage);
    m_strCaption.LoadString(captionId);
}

CPropertySheet::CPropertySheet(LPCWSTR caption, CWnd* parent, UINT selectPage) : m_psh{}
{
    Init(parent, selectPage);
    m_strCaption = caption;
}

// With PSH_PROPSHEETPAGE, ppsp points to an array of page records, which DoModal fills.
void CPropertySheet::Init(CWnd* parent, UINT selectPage)
{
    m_psh.dwSize = sizeof(m_psh);
    m_psh.dwFlags = PSH_PROPSHEETPAGE;
    m_psh.nStartPage = selectPage;
    m_pParentWnd = parent;
}

CPropertySheet::~CPropertySheet()
{
    // Tears down a sheet still alive when the object goes.
    if (m_hWnd) DestroyWindow();
}

void CPropertySheet::AddPage(CPropertyPage* page)
{
    // Null pages are ignored.
    if (page) m_pages.push_back(page);
}

CPropertyPage* CPropertySheet::GetPage(int index) const
{
    // Indexes outside the list give null.
    return index >= 0 && index < GetPageCount() ? m_pages[static_cast<size_t>(index)] : nullptr;
}

int CPropertySheet::GetPageIndex(const CPropertyPage* page) const
{
    // The first entry matching the pointer wins; -1 when the page was never added.
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i] == page) return static_cast<int>(i);
    return -1;
}

CPropertyPage* CPropertySheet::GetActivePage() const
{
    // Before the sheet exists, the start page stands for the active one; GetPage makes an index
    // out of range null.
    if (!m_hWnd) return GetPage(static_cast<int>(m_psh.nStartPage));
    auto current = reinterpret_cast<HWND>(SendMessage(PSM_GETCURRENTPAGEHWND));
    // Null when no page is current, which is also the case once the sheet has ended.
    return dynamic_cast<CPropertyPage*>(FromHandlePermanent(current));
}

int CPropertySheet::GetActiveIndex() const
{
    if (!m_hWnd) return static_cast<int>(m_psh.nStartPage);
    auto current = SendMessage(PSM_GETCURRENTPAGEHWND);
    // -1 when there is no current page; before creation the stored start index is returned
    // unchecked.
    return current ? static_cast<int>(SendMessage(PSM_HWNDTOINDEX, static_cast<WPARAM>(current))) : -1;
}

BOOL CPropertySheet::SetActivePage(int index)
{
    if (!m_hWnd) {
        // Stored as the start page; DoModal falls back to page 0 when it is past the last page, so
        // 5 with three pages starts on the first.
        m_psh.nStartPage = static_cast<UINT>(index);
        return TRUE;
    }
    return static_cast<BOOL>(SendMessage(PSM_SETCURSEL, static_cast<WPARAM>(index), 0));
}

BOOL CPropertySheet::SetActivePage(CPropertyPage* page)
{
    int index = GetPageIndex(page);
    return index >= 0 ? SetActivePage(index) : FALSE;
}

void CPropertySheet::SetTitle(LPCWSTR title, UINT style)
{
    m_strCaption = title;
    // Only the PSH_PROPTITLE bit of style enters the header flags; the rest of the flags stay as
    // they were.
    m_psh.dwFlags = (m_psh.dwFlags & ~PSH_PROPTITLE) | (style & PSH_PROPTITLE);
    // The caption is kept in the member, so the string the sheet receives stays valid after the
    // call.
    if (m_hWnd) SendMessage(PSM_SETTITLEW, style, reinterpret_cast<LPARAM>(m_strCaption.GetString()));
}

void CPropertySheet::SetWizardButtons(DWORD flags)
{
    // Nothing happens before the sheet window exists.
    if (m_hWnd) PostMessage(PSM_SETWIZBUTTONS, 0, static_cast<LPARAM>(flags));
}

HWND CPropertySheet::GetTabControl() const
{
    return m_hWnd ? reinterpret_cast<HWND>(SendMessage(PSM_GETTABCONTROL)) : nullptr;
}

bool CPropertySheet::SheetEnded() const
{
    // Straight to the sheet's own procedure: this also runs from inside WindowProc.
    if (!m_hWnd) return true;
    // The saved superclass procedure skips WindowProc and so cannot re-enter it; without one, the
    // window's current procedure is used.
    WNDPROC procedure = m_pfnSuper ? m_pfnSuper : reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(m_hWnd, GWLP_WNDPROC));
    // A modeless sheet reports no current page once OK, Cancel, Finish or Close ended it.
    return ::CallWindowProcW(procedure, m_hWnd, PSM_GETCURRENTPAGEHWND, 0, 0) == 0;
}

INT_PTR CPropertySheet::DoModal()
{
    // Fails when a run is already going or there are no pages.
    if (m_hWnd || m_pages.empty()) return -1;

    // Rebuilt on each run and kept in the object, because the header points into it and
    // FitPagesToTheirTemplates reads it again during set-up.
    m_builtPages.clear();
    for (CPropertyPage* page : m_pages) {
        // A copy, so the page's own record is left untouched.
        PROPSHEETPAGEW record = page->m_psp;
        record.dwSize = sizeof(record);
        if (!record.hInstance) record.hInstance = AfxGetResourceHandle();
        record.pfnDlgProc = FwPageDialogProc;
        // FwPageDialogProc finds the page object through this lParam.
        record.lParam = reinterpret_cast<LPARAM>(page);
        if ((record.dwFlags & PSP_USETITLE) && !record.pszTitle && !page->m_strCaption.IsEmpty())
            record.pszTitle = page->m_strCaption.GetString();
        m_builtPages.push_back(record);
    }

    HWND owner = fw::GetSafeOwner(m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr);
    // Only an owner enabled now is disabled, so an owner already disabled stays disabled
    // afterwards.
    bool ownerDisabled = owner && ::IsWindowEnabled(owner);

    m_psh.dwSize = sizeof(m_psh);
    // Or-ed in, so a wizard flag set by SetWizardMode stays; PSH_MODELESS makes PropertySheetW
    // return the window so this code can run the loop.
    m_psh.dwFlags |= PSH_PROPSHEETPAGE | PSH_MODELESS | PSH_USECALLBACK;
    m_psh.pfnCallback = FwSheetCallback;
    m_psh.hwndParent = owner;
    if (!m_psh.hInstance) m_psh.hInstance = AfxGetResourceHandle();
    m_psh.pszCaption = m_strCaption.GetString();
    m_psh.nPages = static_cast<UINT>(m_builtPages.size());
    m_psh.ppsp = m_builtPages.data();
    // A start index past the last page falls back to 0.
    if (m_psh.nStartPage >= m_psh.nPages) m_psh.nStartPage = 0;
    // Cleared for each run, so a refused Finish from a previous run cannot count.
    m_finishAccepted = false;
    m_finishFaulted = false;
    m_wakePosted = false;

    fw::EnsureCommonControls();
    fw::AxWinInit(); // page templates may name ActiveX controls
    // Disabled before creation, so the owner takes no input while the sheet is up.
    if (ownerDisabled) ::EnableWindow(owner, FALSE);
    t_creatingSheet = this;
    // The hook binds the first window created on this thread, the sheet, so its WM_INITDIALOG
    // reaches HandleInitDialog.
    fw::HookWindowCreate(this);
    INT_PTR created = ::PropertySheetW(&m_psh);
    fw::UnhookWindowCreate();
    t_creatingSheet = nullptr;

    auto hwnd = reinterpret_cast<HWND>(created);
    // The run fails unless PropertySheetW gave a live window that ended up bound to this object; a
    // window that exists but is not bound is destroyed.
    if (created == 0 || created == -1 || !::IsWindow(hwnd) || m_hWnd != hwnd) {
        if (created != 0 && created != -1 && ::IsWindow(hwnd)) ::DestroyWindow(hwnd);
        if (ownerDisabled) ::EnableWindow(owner, TRUE);
        return -1;
    }
    // Shown explicitly if the sheet came up hidden.
    if (!::IsWindowVisible(hwnd)) ShowWindow(SW_SHOW);

    m_inModalLoop = true;
    // Runs until the sheet reports no current page; WindowProc wakes the loop when that happens
    // inside a sent message.
    fw::RunModalLoop([this] { return !SheetEnded(); });
    m_inModalLoop = false;

    INT_PTR result = IDCANCEL;
    if (m_hWnd) {
        // A wizard counts as finished only when a page accepted Finish; otherwise a positive
        // PSM_GETRESULT means OK.
        if (IsWizard())
            result = m_finishAccepted ? ID_WIZFINISH : IDCANCEL;
        else
            result = SendMessage(PSM_GETRESULT) > 0 ? IDOK : IDCANCEL;
    }

    // Taken before the owner is re-enabled and the sheet hidden.
    bool wasActive = m_hWnd && ::GetActiveWindow() == m_hWnd;
    if (ownerDisabled) ::EnableWindow(owner, TRUE);
    if (m_hWnd) ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
    // The owner is enabled before it is activated, and the sheet hidden before it goes, so
    // activation passes back to the owner rather than to some other window.
    if (owner && wasActive) ::SetActiveWindow(owner);
    if (m_hWnd) DestroyWindow();
    return result;
}

LRESULT CPropertySheet::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Handled first; the ended check below sees the sheet's state after this message.
    LRESULT result = CWnd::WindowProc(message, wParam, lParam);
    // A button pressed through a sent message ends the sheet while the loop waits for a posted one.
    if (m_inModalLoop && !m_wakePosted && message != WM_DESTROY && message != WM_NCDESTROY && SheetEnded()) {
        // One wake per run: WM_NULL makes GetMessage return so the loop tests SheetEnded again.
        m_wakePosted = true;
        ::PostMessageW(m_hWnd, WM_NULL, 0, 0);
    }
    return result;
}

LRESULT CPropertySheet::HandleInitDialog(WPARAM wParam, LPARAM lParam)
{
    // The system sets the sheet up first, which creates the first page, so the layout below has a
    // page area to measure.
    LRESULT result = DefWindowProc(WM_INITDIALOG, wParam, lParam);
    // A failure while laying out leaves the sheet at its system size.
    fw::FirewallVoid("sheet layout", [&] { FitPagesToTheirTemplates(); });
    ConnectEventSinks();
    OnInitDialog();
    // The system's answer about the focus is returned unchanged.
    return result;
}

void CPropertySheet::FitPagesToTheirTemplates()
{
    // Zero first, so FitPage stays a no-op whenever this returns early.
    m_pageSize = SIZE{0, 0};
    auto current = reinterpret_cast<HWND>(SendMessage(PSM_GETCURRENTPAGEHWND));
    // Without a current page there is no page area to measure.
    if (!current) return;
    SIZE need{0, 0};
    for (const PROPSHEETPAGEW& record : m_builtPages) {
        // Such a record's pszTemplate points to a template in memory, not to a resource name.
        if (record.dwFlags & PSP_DLGINDIRECT) continue;
        // need ends as the largest width and the largest height over all templates, which may come
        // from different pages.
        SIZE size = fw::DialogTemplateSize(record.hInstance, record.pszTemplate);
        need.cx = std::max(need.cx, size.cx);
        need.cy = std::max(need.cy, size.cy);
    }
    // The page area as the sheet laid it out, where its first page sits.
    RECT area{};
    ::GetWindowRect(current, &area);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&area), 2);
    // Example: templates needing 420 in a 380-wide area give dx 40; any template narrower than the
    // area gives 0, so the sheet never shrinks.
    const int dx = std::max(0L, need.cx - (area.right - area.left));
    const int dy = std::max(0L, need.cy - (area.bottom - area.top));
    // Nothing to grow.
    if (dx == 0 && dy == 0) return;
    // What spans the page area (the tab strip, a wizard's rule) grows with it; the buttons beside and below it
    // keep their places at the right and bottom edges.
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        // The first page is sized by FitPage at the end.
        if (child == current) continue;
        RECT r{};
        ::GetWindowRect(child, &r);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        // A child covering the whole width of the page area, such as the tab strip, grows by dx.
        const bool spansAcross = r.left <= area.left && r.right >= area.right;
        const bool spansDown = r.top <= area.top && r.bottom >= area.bottom;
        // Children left of the area keep their place; those starting at or right of its left edge
        // and not spanning it move right by dx.
        int x = r.left, y = r.top, width = r.right - r.left, height = r.bottom - r.top;
        if (spansAcross)
            width += dx;
        else if (r.left >= area.left)
            x += dx;
        // Likewise down: one spanning the area's height grows, one starting at its bottom edge or
        // below (the buttons) moves down by dy.
        if (spansDown)
            height += dy;
        else if (r.top >= area.bottom - 1)
            y += dy;
        ::SetWindowPos(child, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The frame grows by the same amounts, keeping its top-left corner.
    RECT frame{};
    ::GetWindowRect(m_hWnd, &frame);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, frame.right - frame.left + dx, frame.bottom - frame.top + dy,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Example: a 380 by 250 area with dx 40 and dy 0 gives pages 420 by 250.
    m_pageSize = SIZE{area.right - area.left + dx, area.bottom - area.top + dy};
    // Later pages are sized on their PSN_SETACTIVE.
    FitPage(current);
}

void CPropertySheet::FitPage(HWND page) const
{
    // Does nothing for a null page or when the sheet did not grow.
    if (!page || (m_pageSize.cx == 0 && m_pageSize.cy == 0)) return;
    ::SetWindowPos(page, nullptr, 0, 0, m_pageSize.cx, m_pageSize.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Reached from HandleInitDialog after the layout and event sinks.
BOOL CPropertySheet::OnInitDialog() { return TRUE; }

BOOL CPropertySheet::PreTranslateMessage(MSG* msg)
{
    // Only messages to the sheet or one of its descendants are looked at.
    if (!m_hWnd || (msg->hwnd != m_hWnd && !::IsChild(m_hWnd, msg->hwnd))) return FALSE;
    // A copy, so redirecting it leaves the caller's message as it was.
    MSG routed = *msg;
    const bool control = (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
    // The system's sheet turns to the next or previous page by index on Control+Tab, Control+Shift+Tab,
    // Control+PageDown and Control+PageUp, without asking the page. A wizard's page changes only through Back
    // and Next, which ask the page where to go: in a wizard these keys do what they do in any dialog.
    const bool pageKey =
        msg->message == WM_KEYDOWN && (msg->wParam == VK_TAB || msg->wParam == VK_NEXT || msg->wParam == VK_PRIOR);
    // In a wizard, IsDialogMessageW on the sheet window treats these keys as a plain dialog would,
    // without turning the page.
    if (IsWizard() && control && pageKey) return ::IsDialogMessageW(m_hWnd, &routed);
    // A multi-line edit on a page would hand Tab, Enter and Escape to its page, which keeps them; the sheet
    // takes them as its own (Tab through the whole sheet, Control+Tab to the next page, its default button,
    // its Cancel).
    if (fw::IsDialogKeyOfEdit(routed) && !(IsWizard() && control)) routed.hwnd = m_hWnd;
    // PSM_ISDIALOGMESSAGE answers TRUE when the sheet consumed the message, which ends its way
    // through the modal loop.
    return static_cast<BOOL>(SendMessage(PSM_ISDIALOGMESSAGE, 0, reinterpret_cast<LPARAM>(&routed)));
}
