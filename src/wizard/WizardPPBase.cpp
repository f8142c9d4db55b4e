/*
 * Base for every wizard page. It keeps the back and next page ids, the completeness flag and the
 * page's position, and turns them into the sheet's wizard buttons on each activation and on each
 * change of completeness. It also bolds the title, frees the side-art bitmap when the page is
 * destroyed, and hides or shows the host's windows through its WindowHider.
 */
#include "wizard/WizardPPBase.h"

#include "core/ModuleState.h"
#include "subsystems/wizard_ids.h"
#include "shared/Help.h"
#include "shared/HostServices.h"
#include "ui/Firewall.h"
#include "wizard/WizardPS.h"

BEGIN_MESSAGE_MAP(WizardPPBase, CPropertyPage)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

WizardPPBase::WizardPPBase() = default;

// The hider starts out filtered to this process, but Collect sets its own filters before each use.
WizardPPBase::WizardPPBase(UINT templateId, WizardPagePosition position)
    : CPropertyPage(templateId),
      m_windowHider(std::make_unique<WindowHider>(WindowHider::kWindowsOfProcess, ::GetCurrentProcessId())),
      m_position(position)
{
    m_psp.dwFlags |= PSP_USETITLE;
    m_strCaption.LoadString(IDS_WIZ_CAPTION);
}

WizardPPBase::~WizardPPBase() = default;

BOOL WizardPPBase::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    SetTitleFont();
    return TRUE;
}

void WizardPPBase::OnDestroy()
{
    // The side art's static control loaded its bitmap from the template and not every platform's control
    // frees such a bitmap when it goes: take it back and free it, or each page shown leaks one.
    if (HWND art = GetDlgItemHandle(IDC_WIZ_SIDE_ART)) {
        if ((::GetWindowLongPtrW(art, GWL_STYLE) & SS_TYPEMASK) == SS_BITMAP) {
            if (auto bitmap = reinterpret_cast<HBITMAP>(::SendMessageW(art, STM_SETIMAGE, IMAGE_BITMAP, 0)))
                ::DeleteObject(bitmap);
        }
    }
    CPropertyPage::OnDestroy();
}

BOOL WizardPPBase::OnSetActive()
{
    CPropertyPage::OnSetActive();
    UpdateWizardButtons();
    return TRUE;
}

// The stored page template id is handed to the sheet as the page to switch to.
LRESULT WizardPPBase::OnWizardBack() { return m_backPage; }

LRESULT WizardPPBase::OnWizardNext() { return m_nextPage; }

void WizardPPBase::SetPageComplete(bool complete)
{
    m_complete = complete ? 1 : 0;
    // Before the page window exists only the flag is kept; OnSetActive applies it later.
    if (m_hWnd) UpdateWizardButtons();
}

void WizardPPBase::UpdateWizardButtons()
{
    HWND sheet = m_hWnd ? ::GetParent(m_hWnd) : nullptr;
    if (!sheet) return;
    LPARAM buttons;
    switch (m_position) {
    case kFirstPage:
        // Finish is shown, but disabled, on every page except a complete last page. For example,
        // an incomplete middle page gets Back and a disabled Finish.
        buttons = m_complete ? (PSWIZB_NEXT | PSWIZB_DISABLEDFINISH) : PSWIZB_DISABLEDFINISH;
        break;
    case kMiddlePage:
        buttons = m_complete ? (PSWIZB_BACK | PSWIZB_NEXT | PSWIZB_DISABLEDFINISH) : (PSWIZB_BACK | PSWIZB_DISABLEDFINISH);
        break;
    case kLastPage:
        buttons = m_complete ? (PSWIZB_BACK | PSWIZB_FINISH) : (PSWIZB_BACK | PSWIZB_DISABLEDFINISH);
        break;
    default:
        return;
    }
    ::PostMessageW(sheet, PSM_SETWIZBUTTONS, 0, buttons);
}

void WizardPPBase::SetTitleFont()
{
    HWND title = GetDlgItemHandle(IDC_WIZ_TITLE);
    if (!title) return;
    auto font = reinterpret_cast<HFONT>(::SendMessageW(title, WM_GETFONT, 0, 0));
    if (!font) return;
    LOGFONTW logFont{};
    if (::GetObjectW(font, sizeof(logFont), &logFont) != sizeof(logFont)) return;
    // Passed to CreatePointFontIndirect, a height of 100 means 10 points; the dialog font's face
    // is kept.
    logFont.lfHeight = 100; // tenths of a point
    logFont.lfWeight = FW_BOLD;
    // Dropping the previous font first means repeated calls do not keep old fonts alive.
    m_titleFont.DeleteObject();
    if (!m_titleFont.CreatePointFontIndirect(&logFont)) return;
    ::SendMessageW(title, WM_SETFONT, reinterpret_cast<WPARAM>(static_cast<HFONT>(m_titleFont)), TRUE);
}

void WizardPPBase::ShowHostWindows(int showCommand, BOOL collect)
{
    if (!m_windowHider) return;
    HWND sheet = m_hWnd ? ::GetParent(m_hWnd) : nullptr;
    // Windows are collected only when asked, so a later call to show them acts on the windows
    // collected when they were hidden.
    if (collect && sheet) m_windowHider->Collect(sheet, GetHostWindowHandle());
    m_windowHider->ShowAll(showCommand);
    // Windows shown again are forgotten, so a later pick never brings back a window the host has hidden
    // itself in the meantime.
    if (showCommand != SW_HIDE) m_windowHider->Forget();
}

void WizardPPBase::HostWindowsHidden::Restore() noexcept
{
    // Clearing m_page first makes a second Restore do nothing. The firewall keeps an exception
    // from leaving this noexcept method.
    if (!m_page) return;
    WizardPPBase* page = m_page;
    m_page = nullptr;
    fw::FirewallVoid("showing the host's windows", [&] { page->ShowHostWindows(SW_SHOWNA, FALSE); });
}

WizardPS* WizardPPBase::GetWizardSheet() const
{
    if (!m_hWnd) return nullptr;
    // The result is null when the parent has no permanent MFC object or is not a WizardPS.
    return dynamic_cast<WizardPS*>(CWnd::FromHandlePermanent(::GetParent(m_hWnd)));
}

void WizardPPBase::ShowHelp(const wchar_t* topic) { ShowHelpTopic(m_hWnd, topic, nullptr); }

HICON WizardPPBase::LoadSharedIcon(UINT id, int size)
{
    // With LR_SHARED the system owns the icon, and the caller must not destroy it.
    return static_cast<HICON>(
        ::LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, LR_SHARED));
}
