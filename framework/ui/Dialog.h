#pragma once
// CDialog: a dialog from a template of the current resource module. DoModal runs it modeless inside the
// framework's own modal loop (so PreTranslateMessage sees keystrokes first), with the owner disabled for the
// run: the given parent's top-level window, or without a parent the active window's top-level window.
#include "ui/Wnd.h"

class CDialog : public CWnd {
public:
    CDialog() = default;
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    explicit CDialog(LPCWSTR templateName, CWnd* parent = nullptr);

    // IDOK, IDCANCEL or the value given to EndDialog; -1 when the dialog could not be created.
    virtual INT_PTR DoModal();
    // Ends the modal run with the result (the window is destroyed when DoModal returns).
    void EndDialog(int result);

    virtual BOOL OnInitDialog();
    BOOL PreTranslateMessage(MSG* msg) override;

    UINT GetTemplateId() const { return IS_INTRESOURCE(m_lpszTemplateName) ? static_cast<UINT>(reinterpret_cast<ULONG_PTR>(m_lpszTemplateName)) : 0; }

protected:
    virtual void OnOK();
    virtual void OnCancel();
    // Creates the dialog window as a child or popup of `parent` from this dialog's template (modeless).
    BOOL CreateFromTemplate(HWND parent);
    // Shared by dialogs and pages: marks the window with its template id, creates the template's ActiveX
    // controls with their stored state, binds their event sinks, then runs OnInitDialog.
    LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);

    LPCWSTR m_lpszTemplateName = nullptr;
    HINSTANCE m_hTemplateModule = nullptr; // the module the window's template came from
    CString m_strTemplateName; // holds a template given by name
    UINT m_nIDHelp = 0;
    CWnd* m_pParentWnd = nullptr;
    INT_PTR m_nModalResult = -1;
    bool m_inModalLoop = false;
    bool m_modalEnded = false;

    DECLARE_MESSAGE_MAP()
};

namespace fw {
// The size in pixels that a dialog template of `module` gets from its own font, without making a window.
SIZE DialogTemplateSize(HINSTANCE module, LPCWSTR templateName);
} // namespace fw
