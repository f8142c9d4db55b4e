#pragma once
// Property sheets and pages over the system's property-sheet control. Pages come from resource templates
// by id, so a wizard page can name the next page by its template id. DoModal creates the sheet modeless
// and runs it in the framework's modal loop: PreTranslateMessage sees keystrokes before the sheet does,
// and the loop itself tells Finish (or OK) from Cancel.
#include "ui/Dialog.h"

#include <prsht.h>

#include <vector>

class CPropertySheet;

class CPropertyPage : public CDialog {
public:
    PROPSHEETPAGEW m_psp;

    CPropertyPage();
    explicit CPropertyPage(UINT templateId, UINT captionId = 0);

    // Sheet notifications. OnSetActive answering FALSE refuses the activation (the sheet skips the page);
    // OnKillActive FALSE keeps the page; OnWizardBack/Next answer a template id to go to, 0 for the
    // neighbouring page or -1 to stay; OnWizardFinish FALSE keeps the wizard open.
    virtual BOOL OnSetActive();
    virtual BOOL OnKillActive();
    virtual BOOL OnApply();
    virtual void OnReset();
    virtual BOOL OnQueryCancel();
    virtual LRESULT OnWizardBack();
    virtual LRESULT OnWizardNext();
    virtual BOOL OnWizardFinish();
    void OnOK() override;
    void OnCancel() override;

    void SetModified(BOOL changed = TRUE);
    // The sheet object this page's window belongs to (null before the page window exists).
    CPropertySheet* GetSheet() const;

    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

protected:
    CString m_strCaption;
    bool m_firstSetActive = true;

private:
    friend class CPropertySheet;
    friend INT_PTR CALLBACK FwPageDialogProc(HWND, UINT, WPARAM, LPARAM);
    LRESULT HandleSheetNotification(NMHDR* header, bool& handled);
    void RouteHelp();
};

class CPropertySheet : public CWnd {
public:
    PROPSHEETHEADERW m_psh;

    CPropertySheet();
    explicit CPropertySheet(UINT captionId, CWnd* parent = nullptr, UINT selectPage = 0);
    explicit CPropertySheet(LPCWSTR caption, CWnd* parent = nullptr, UINT selectPage = 0);
    ~CPropertySheet() override;

    // Pages are the caller's; they must outlive the sheet's run.
    void AddPage(CPropertyPage* page);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CPropertyPage* GetPage(int index) const;
    int GetPageIndex(const CPropertyPage* page) const;
    CPropertyPage* GetActivePage() const;
    int GetActiveIndex() const;
    BOOL SetActivePage(int index);
    BOOL SetActivePage(CPropertyPage* page);

    void SetTitle(LPCWSTR title, UINT style = 0);
    void SetWizardMode() { m_psh.dwFlags |= PSH_WIZARD; }
    bool IsWizard() const { return (m_psh.dwFlags & (PSH_WIZARD | PSH_WIZARD97 | PSH_WIZARD_LITE)) != 0; }
    // Posted, as the system's own macro does: the buttons change once the loop handles the message.
    void SetWizardButtons(DWORD flags);
    HWND GetTabControl() const;

    // ID_WIZFINISH after a wizard's Finish, IDOK after OK, IDCANCEL otherwise; -1 when the sheet could
    // not be created.
    virtual INT_PTR DoModal();
    // After ID_WIZFINISH: whether something faulted on this thread while the accepted Finish ran, so that what
    // it made may not be whole. Faults the sheet recovered from before Finish do not count.
    bool FinishFaulted() const { return m_finishFaulted; }
    // Runs once the system's sheet set-up (which creates the first page) is done.
    virtual BOOL OnInitDialog();
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);
    bool SheetEnded() const;

    std::vector<CPropertyPage*> m_pages;
    std::vector<PROPSHEETPAGEW> m_builtPages;
    CString m_strCaption;
    CWnd* m_pParentWnd = nullptr;
    bool m_inModalLoop = false;
    bool m_wakePosted = false;
    bool m_finishAccepted = false;
    bool m_finishFaulted = false;

private:
    friend class CPropertyPage;
    friend int CALLBACK FwSheetCallback(HWND, UINT, LPARAM);
    void Init(CWnd* parent, UINT selectPage);
    // Gives the pages the room their own templates ask for: the sheet lays them out in its own font, and a
    // page in a wider one would be cut at the sheet's edge. Grows the sheet and moves its buttons.
    void FitPagesToTheirTemplates();
    // Sizes a page to the page area the sheet grew to.
    void FitPage(HWND page) const;

    SIZE m_pageSize{0, 0}; // the page area the sheet grew to; zero when it did not

    DECLARE_MESSAGE_MAP()
};
