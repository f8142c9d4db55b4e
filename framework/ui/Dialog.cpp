#include "ui/Dialog.h"

#include "core/ModuleState.h"
#include "ui/AxHost.h"

#include <cstring>

namespace {
// Every message reaches the dialog's object through the framework's window procedure first; what the
// object leaves to the default handling comes here and gets the dialog manager's defaults.
INT_PTR CALLBACK FwDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
} // namespace

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
    ON_COMMAND(IDOK, OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT templateId, CWnd* parent)
    : m_lpszTemplateName(MAKEINTRESOURCEW(templateId)), m_nIDHelp(templateId), m_pParentWnd(parent)
{
}

CDialog::CDialog(LPCWSTR templateName, CWnd* parent) : m_pParentWnd(parent)
{
    if (IS_INTRESOURCE(templateName)) {
        m_lpszTemplateName = templateName;
    } else {
        m_strTemplateName = templateName;
        m_lpszTemplateName = m_strTemplateName.GetString();
    }
}

BOOL CDialog::CreateFromTemplate(HWND parent)
{
    HINSTANCE module = AfxGetResourceHandle();
    HRSRC resource = ::FindResourceW(module, m_lpszTemplateName, MAKEINTRESOURCEW(5) /* RT_DIALOG */);
    HGLOBAL loaded = resource ? ::LoadResource(module, resource) : nullptr;
    auto* dialogTemplate = loaded ? static_cast<LPCDLGTEMPLATEW>(::LockResource(loaded)) : nullptr;
    if (!dialogTemplate) return FALSE;
    m_hTemplateModule = module;

    fw::EnsureCommonControls();
    fw::AxWinInit(); // templates may name ActiveX controls
    fw::HookWindowCreate(this);
    HWND hwnd = ::CreateDialogIndirectParamW(module, dialogTemplate, parent, FwDialogProc, 0);
    fw::UnhookWindowCreate();
    if (!hwnd) return FALSE;
    if (m_hWnd != hwnd) {
        // Not routed through the object (should not happen): the dialog cannot work, drop it.
        ::DestroyWindow(hwnd);
        return FALSE;
    }
    return TRUE;
}

INT_PTR CDialog::DoModal()
{
    if (m_hWnd) return -1;
    HWND owner = fw::GetSafeOwner(m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr);
    bool ownerDisabled = owner && ::IsWindowEnabled(owner);
    if (ownerDisabled) ::EnableWindow(owner, FALSE);

    m_nModalResult = -1;
    m_modalEnded = false;
    if (CreateFromTemplate(owner)) {
        if (!m_modalEnded) {
            ShowWindow(SW_SHOWNORMAL);
            m_inModalLoop = true;
            fw::RunModalLoop([this] { return !m_modalEnded && m_hWnd != nullptr; });
            m_inModalLoop = false;
        }
    }

    bool wasActive = m_hWnd && ::GetActiveWindow() == m_hWnd;
    if (ownerDisabled) ::EnableWindow(owner, TRUE);
    if (m_hWnd) ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
    if (owner && wasActive) ::SetActiveWindow(owner);
    if (m_hWnd) DestroyWindow();
    return m_nModalResult;
}

void CDialog::EndDialog(int result)
{
    m_nModalResult = result;
    m_modalEnded = true;
    // The loop may be waiting for a posted message when this runs inside a sent one.
    if (m_hWnd && m_inModalLoop) ::PostMessageW(m_hWnd, WM_NULL, 0, 0);
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM)
{
    if (IS_INTRESOURCE(m_lpszTemplateName) && m_lpszTemplateName)
        ::SetPropW(m_hWnd, fw::kDialogIdProperty, reinterpret_cast<HANDLE>(reinterpret_cast<ULONG_PTR>(m_lpszTemplateName)));
    fw::AxCreateTemplateControls(m_hWnd, m_hTemplateModule ? m_hTemplateModule : AfxGetResourceHandle(), m_lpszTemplateName);
    ConnectEventSinks();
    return OnInitDialog();
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

BOOL CDialog::PreTranslateMessage(MSG* msg)
{
    // Child dialogs (pages) leave dialog keys to their top-level window.
    if (!m_hWnd || (GetStyle() & WS_CHILD)) return FALSE;
    if (msg->hwnd != m_hWnd && !::IsChild(m_hWnd, msg->hwnd)) return FALSE;
    // The dialog manager asks the message's target what it wants: for a key the edit only passes on, the
    // dialog itself is asked.
    MSG routed = *msg;
    if (fw::IsDialogKeyOfEdit(routed)) routed.hwnd = m_hWnd;
    return ::IsDialogMessageW(m_hWnd, &routed);
}

void CDialog::OnOK()
{
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

namespace {

// Reads a sz_Or_Ord field of a dialog template and returns the position after it.
const WORD* SkipSzOrOrd(const WORD* p)
{
    if (*p == 0xFFFF) return p + 2;
    while (*p) ++p;
    return p + 1;
}

} // namespace

namespace fw {

SIZE DialogTemplateSize(HINSTANCE module, LPCWSTR templateName)
{
    SIZE size{0, 0};
    HRSRC info = ::FindResourceW(module, templateName, reinterpret_cast<LPCWSTR>(RT_DIALOG));
    if (!info) return size;
    HGLOBAL data = ::LoadResource(module, info);
    auto* base = data ? static_cast<const BYTE*>(::LockResource(data)) : nullptr;
    DWORD bytes = ::SizeofResource(module, info);
    if (!base || bytes < sizeof(DLGTEMPLATE)) return size;

    // DLGTEMPLATEEX starts with dlgVer 1 and signature 0xFFFF.
    const auto* words = reinterpret_cast<const WORD*>(base);
    const bool extended = words[0] == 1 && words[1] == 0xFFFF;
    DWORD style = 0;
    short cx = 0, cy = 0;
    const WORD* p = nullptr;
    if (extended) {
        if (bytes < 26) return size;
        std::memcpy(&style, base + 12, sizeof(style));
        std::memcpy(&cx, base + 22, sizeof(cx));
        std::memcpy(&cy, base + 24, sizeof(cy));
        p = reinterpret_cast<const WORD*>(base + 26);
    } else {
        const auto* plain = reinterpret_cast<const DLGTEMPLATE*>(base);
        style = plain->style;
        cx = plain->cx;
        cy = plain->cy;
        p = reinterpret_cast<const WORD*>(base + 18);
    }

    // Base units of the template's font, as the dialog manager computes them; the system font without one.
    LONG unitX = LOWORD(::GetDialogBaseUnits()), unitY = HIWORD(::GetDialogBaseUnits());
    if (style & DS_SETFONT) {
        p = SkipSzOrOrd(p); // menu
        p = SkipSzOrOrd(p); // class
        p = SkipSzOrOrd(p); // title
        WORD points = *p++;
        WORD weight = FW_NORMAL;
        BYTE italic = 0, charset = DEFAULT_CHARSET;
        if (extended) {
            weight = *p++;
            italic = LOBYTE(*p);
            charset = HIBYTE(*p);
            ++p;
        }
        const auto* face = reinterpret_cast<const wchar_t*>(p);
        if (reinterpret_cast<const BYTE*>(face) < base + bytes) {
            HDC dc = ::GetDC(nullptr);
            if (dc) {
                LOGFONTW font{};
                font.lfHeight = -::MulDiv(points, ::GetDeviceCaps(dc, LOGPIXELSY), 72);
                font.lfWeight = weight;
                font.lfItalic = italic;
                font.lfCharSet = charset;
                ::wcsncpy(font.lfFaceName, face, LF_FACESIZE - 1);
                HFONT hfont = ::CreateFontIndirectW(&font);
                if (hfont) {
                    HGDIOBJ old = ::SelectObject(dc, hfont);
                    TEXTMETRICW metrics{};
                    SIZE extent{0, 0};
                    static const wchar_t alphabet[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
                    if (::GetTextMetricsW(dc, &metrics) && ::GetTextExtentPoint32W(dc, alphabet, 52, &extent)) {
                        unitX = (extent.cx / 26 + 1) / 2;
                        unitY = metrics.tmHeight;
                    }
                    ::SelectObject(dc, old);
                    ::DeleteObject(hfont);
                }
                ::ReleaseDC(nullptr, dc);
            }
        }
    }
    size.cx = ::MulDiv(cx, unitX, 4);
    size.cy = ::MulDiv(cy, unitY, 8);
    return size;
}

} // namespace fw
