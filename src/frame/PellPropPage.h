#pragma once
// CPellPropPage: the base of the settings page that the host's Test Settings sheet shows. A dialog page
// that can host ActiveX controls, paints itself on white when its host asks for that style, makes itself
// read-only, reports its child pages, and declares the two operations through which a page tells the
// host's sheet that it has (or no longer has) unsaved changes. The edition for host version 8 has no
// style and no child pages.
#include <windows.h>
#include <oleauto.h>

#include "HostContracts.h" // IPageHost
#include "ObjectRack.h"    // IObjectRack, IPropertyPageStyle, IPropertyPageChildrens
#include "com/ComPtr.h"
#include "frame/Edition.h"
#include "ui/DialogImpl.h"

template <class T>
class CPellPropPage : public CAxDialogImpl<T>
#if MENDPANE_EDITION != 8
    ,
                      public IPropertyPageStyle,
                      public IPropertyPageChildrens
#endif
{
public:
    CPellPropPage() = default;
    ~CPellPropPage() override
    {
        // The window paints with the brush until it is gone.
        this->DestroyWithObject();
#if MENDPANE_EDITION != 8
        if (m_hWhiteBrush) ::DeleteObject(m_hWhiteBrush);
        m_hWhiteBrush = nullptr;
#endif
        m_spPageHost.Release();
        m_spRack.Release();
    }
    CPellPropPage(const CPellPropPage&) = delete;
    CPellPropPage& operator=(const CPellPropPage&) = delete;

    // Makes the page read-only: edit boxes become read-only but stay enabled (their text can still be
    // selected and copied), static texts and controls that are already disabled stay as they are, every
    // other window below the page is disabled. FALSE without a page window.
    virtual BOOL DisableChildControls();
    // The sheet-wide unsaved-changes protocol; the derived page implements both.
    virtual HRESULT ClearSheetDirty() = 0;
    virtual HRESULT SetSheetDirty(BOOL dirty) = 0;

#if MENDPANE_EDITION != 8
    // The page's child pages as a one-dimensional array of BSTR, which the caller destroys; none here.
    virtual HRESULT GetChildPages(SAFEARRAY** pages);

    // IPropertyPageStyle: only exactly VARIANT_TRUE asks for white; the next repaint picks it up.
    STDMETHOD(SetWhiteBackground)(VARIANT_BOOL white) override
    {
        m_bWhiteBackground = white == VARIANT_TRUE;
        return S_OK;
    }
    // IPropertyPageChildrens: hands the array of GetChildPages over to the caller.
    STDMETHOD(GetChildren)(SAFEARRAY** children) override;
#endif

    BEGIN_MSG_MAP(CPellPropPage)
#if MENDPANE_EDITION != 8
        MESSAGE_HANDLER(WM_CTLCOLORDLG, OnCtlColor)
        MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColor)
#endif
        CHAIN_MSG_MAP(CAxDialogImpl<T>)
    END_MSG_MAP()

protected:
#if MENDPANE_EDITION != 8
    // The page and its static texts on white while the style is set; 0 leaves the colours to the system.
    LRESULT OnCtlColor(UINT, WPARAM, LPARAM, BOOL&)
    {
        if (!m_hWhiteBrush) m_hWhiteBrush = ::CreateSolidBrush(RGB(255, 255, 255));
        if (m_bWhiteBackground && m_hWhiteBrush) return reinterpret_cast<LRESULT>(m_hWhiteBrush);
        return 0;
    }

    bool m_bWhiteBackground = false;
#endif
    // Filled by the derived page from the objects the host hands to IPropertyPage::SetObjects.
    CComPtr<IObjectRack> m_spRack;
    CComPtr<IPageHost> m_spPageHost;
#if MENDPANE_EDITION != 8
    HBRUSH m_hWhiteBrush = nullptr; // made on the first colour request, deleted with the page
#endif
};

template <class T>
BOOL CPellPropPage<T>::DisableChildControls()
{
    HWND page = this->m_hWnd;
    if (!page || !::IsWindow(page)) return FALSE;
    ::EnumChildWindows(
        page,
        [](HWND child, LPARAM) -> BOOL {
            if (!::IsWindowEnabled(child)) return TRUE;
            wchar_t className[MAX_PATH] = L"";
            ::GetClassNameW(child, className, MAX_PATH);
            if (::_wcsicmp(className, L"Edit") == 0)
                ::SendMessageW(child, EM_SETREADONLY, TRUE, 0);
            else if (::_wcsicmp(className, L"Static") != 0)
                ::EnableWindow(child, FALSE);
            return TRUE; // every window below the page, children of children too
        },
        0);
    return TRUE;
}

#if MENDPANE_EDITION != 8
template <class T>
HRESULT CPellPropPage<T>::GetChildPages(SAFEARRAY** pages)
{
    if (!pages) return E_POINTER;
    SAFEARRAYBOUND bound{0, 0};
    *pages = ::SafeArrayCreate(VT_BSTR, 1, &bound);
    return *pages ? S_OK : E_OUTOFMEMORY;
}

template <class T>
HRESULT CPellPropPage<T>::GetChildren(SAFEARRAY** children)
{
    // A null out pointer is refused; other bad pointers are not probed (probing memory is not safe).
    if (!children) return E_POINTER;
    *children = nullptr;
    return fw::Firewall("GetChildren", E_UNEXPECTED, [&] { return GetChildPages(children); });
}
#endif
