#pragma once
// The base of every wizard page: its template and place in the flow, the Back and Next targets, the
// complete flag that drives the wizard buttons, the bold page title, and hiding the host's windows while
// the tester points at something on the screen.
#include <memory>

#include "HostContracts.h"
#include "ui/Gdi.h"
#include "ui/PropertySheet.h"
#include "wizard/WindowHider.h"

class WizardPS;

// Which wizard buttons a page offers.
enum WizardPagePosition : LONG {
    kFirstPage = 0,
    kMiddlePage = 1,
    kLastPage = 2,
};

class WizardPPBase : public CPropertyPage {
public:
    // For dynamic creation: only the title font object is set up.
    WizardPPBase();
    // The page's template and place; the page's title is the wizard's caption, both targets are the
    // neighbouring pages and the page starts incomplete.
    WizardPPBase(UINT templateId, WizardPagePosition position);
    ~WizardPPBase() override;

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    LRESULT OnWizardBack() override;
    LRESULT OnWizardNext() override;

    // Stores the flag; with the page window made, the wizard buttons follow it.
    void SetPageComplete(bool complete);
    bool IsPageComplete() const { return m_complete != 0; }
    // Posts the buttons for the page's place and completeness to the sheet.
    void UpdateWizardButtons();
    // Makes the page title (control 1013) bold, 10 point.
    void SetTitleFont();
    // SW_HIDE with collect: hides the host's windows (and the wizard) before pointing; a show command
    // without collect brings back every window hidden so far, without activating it, and forgets them.
    void ShowHostWindows(int showCommand, BOOL collect);

    // The sheet this page belongs to, or null while the page has no window.
    WizardPS* GetWizardSheet() const;

    // Keeps the host's windows hidden while it lives, so they come back on every way out of a pointing
    // handler; Restore brings them back early.
    class HostWindowsHidden {
    public:
        explicit HostWindowsHidden(WizardPPBase& page) : m_page(&page) { page.ShowHostWindows(SW_HIDE, TRUE); }
        ~HostWindowsHidden() { Restore(); }
        HostWindowsHidden(const HostWindowsHidden&) = delete;
        HostWindowsHidden& operator=(const HostWindowsHidden&) = delete;
        void Restore() noexcept;

    private:
        WizardPPBase* m_page;
    };

    LRESULT GetBackPage() const { return m_backPage; }
    LRESULT GetNextPage() const { return m_nextPage; }

protected:
    // Opens the page's help topic.
    void ShowHelp(const wchar_t* topic);
    // An icon of the resource module at the given square size; shared, so never destroyed by the caller.
    static HICON LoadSharedIcon(UINT id, int size);
    // Frees the side art's bitmap (see the .cpp); a page handling WM_DESTROY itself calls this.
    void OnDestroy();

    std::unique_ptr<WindowHider> m_windowHider;
    WizardPagePosition m_position = kMiddlePage;
    CFont m_titleFont;
    // Template ids of the pages Back and Next lead to: 0 the neighbouring page, -1 stay.
    LONG m_backPage = 0;
    LONG m_nextPage = 0;
    BYTE m_complete = 0;

    DECLARE_MESSAGE_MAP()
};
