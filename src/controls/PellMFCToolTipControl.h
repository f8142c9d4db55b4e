#pragma once
// A control that carries its own tooltip: the dialogs put a short text from their string table on each of
// their small image buttons. T is the control class (CButton, CDropDwnBtn).
#include <windows.h>
#include <commctrl.h>

#include "ui/CString.h"
#include "ui/Controls.h"

template <class T>
class CPellMFCToolTipControl : public T {
public:
    // The single tool the tooltip holds.
    static constexpr UINT_PTR kToolId = 1;

    CPellMFCToolTipControl() = default;
    ~CPellMFCToolTipControl() override { DestroyToolTip(); }

    // Sets the tip; the tooltip window is made on the first call. False without a control window, for an
    // empty text, or when the tooltip cannot be made.
    bool SetToolTipText(LPCWSTR text)
    {
        if (!this->IsWindow() || !text || !*text) return false;
        m_tipText = text;
        if (m_toolTip.m_hWnd) {
            m_toolTip.UpdateTipText(m_tipText, this, kToolId);
            return true;
        }
        if (!m_toolTip.Create(this, 0)) return false;
        CRect client;
        this->GetClientRect(&client);
        if (!m_toolTip.AddTool(this, m_tipText, &client, kToolId)) {
            m_toolTip.DestroyWindow();
            return false;
        }
        m_toolTip.Activate(TRUE);
        return true;
    }

    void DestroyToolTip()
    {
        if (!m_toolTip.m_hWnd) return;
        m_toolTip.Activate(FALSE);
        m_toolTip.DelTool(this, kToolId);
        m_toolTip.DestroyWindow();
    }

    const CString& GetToolTipText() const { return m_tipText; }
    // The tooltip window, null until the first successful SetToolTipText.
    HWND GetToolTipWindow() const { return m_toolTip.m_hWnd; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
            // The tool is added without TTF_SUBCLASS, so the tooltip learns of the mouse only from us.
            if (m_toolTip.m_hWnd) {
                MSG relayed{this->m_hWnd, message, wParam, lParam, 0, {0, 0}};
                m_toolTip.RelayEvent(&relayed);
            }
            break;
        case WM_DESTROY:
            DestroyToolTip();
            break;
        default:
            break;
        }
        return T::WindowProc(message, wParam, lParam);
    }

private:
    CToolTipCtrl m_toolTip;
    CString m_tipText;
};
