#pragma once
// IPropertyPageImpl: the IPropertyPage side of a settings page that is a CDialogImpl-style dialog (T::IDD,
// T::Create). The host's sheet drives it: SetPageSite, SetObjects, GetPageInfo, Activate (creates the dialog
// as a child of the sheet's container), Show, Move, IsPageDirty, TranslateAccelerator, Apply, Help,
// Deactivate. The derived page overrides Apply and Help and reports its changes with SetDirty.
#include <windows.h>
#include <ocidl.h>

#include <vector>

#include "com/ComBSTR.h"
#include "com/ComPtr.h"
#include "com/ComVariant.h"
#include "core/ModuleState.h"
#include "frame/Edition.h"
#include "ui/Dialog.h"
#include "ui/Firewall.h"
#include "ui/Wnd.h"

template <class T>
class IPropertyPageImpl : public IPropertyPage {
public:
    IPropertyPageImpl() = default;
    virtual ~IPropertyPageImpl() { ReleaseObjects(); }
    IPropertyPageImpl(const IPropertyPageImpl&) = delete;
    IPropertyPageImpl& operator=(const IPropertyPageImpl&) = delete;

    STDMETHOD(SetPageSite)(IPropertyPageSite* site) override
    {
        if (!site && !m_spPageSite) return E_UNEXPECTED;
        if (site && m_spPageSite) return E_UNEXPECTED;
        m_spPageSite = site;
        return S_OK;
    }

    STDMETHOD(Activate)(HWND parent, LPCRECT rect, BOOL) override
    {
        if (!rect) return E_POINTER;
        MENDPANE_MANAGE_STATE();
        T* page = static_cast<T*>(this);
        if (page->m_hWnd) return E_UNEXPECTED;
        HWND hwnd = page->Create(parent);
        if (!hwnd) return E_FAIL;
        ::MoveWindow(hwnd, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
        return S_OK;
    }

    STDMETHOD(Deactivate)() override
    {
        T* page = static_cast<T*>(this);
        if (page->m_hWnd) page->DestroyWindow();
        return S_OK;
    }

    STDMETHOD(GetPageInfo)(PROPPAGEINFO* info) override
    {
        if (!info) return E_POINTER;
        MENDPANE_MANAGE_STATE();
        info->cb = sizeof(PROPPAGEINFO);
        info->pszTitle = LoadTaskString(m_dwTitleID);
        info->pszHelpFile = LoadTaskString(m_dwHelpFileID);
        info->pszDocString = LoadTaskString(m_dwDocStringID);
        info->dwHelpContext = m_dwHelpContext;
        if (m_size.cx == 0 && m_size.cy == 0) m_size = fw::DialogTemplateSize(AfxGetResourceHandle(), MAKEINTRESOURCEW(T::IDD));
        info->size = m_size;
        if ((m_dwTitleID && !info->pszTitle) || (m_dwHelpFileID && !info->pszHelpFile) ||
            (m_dwDocStringID && !info->pszDocString)) {
            ::CoTaskMemFree(info->pszTitle);
            ::CoTaskMemFree(info->pszHelpFile);
            ::CoTaskMemFree(info->pszDocString);
            info->pszTitle = info->pszHelpFile = info->pszDocString = nullptr;
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }

    STDMETHOD(SetObjects)(ULONG count, IUnknown** objects) override
    {
        if (count && !objects) return E_POINTER;
        return fw::Firewall("SetObjects", E_OUTOFMEMORY, [&] {
            ReleaseObjects();
            for (ULONG i = 0; i < count; ++i) {
                if (objects[i]) objects[i]->AddRef();
                m_objects.push_back(objects[i]);
            }
            return S_OK;
        });
    }

    STDMETHOD(Show)(UINT command) override
    {
        T* page = static_cast<T*>(this);
        if (!page->m_hWnd) return E_UNEXPECTED;
        ::ShowWindow(page->m_hWnd, static_cast<int>(command));
        return S_OK;
    }

    STDMETHOD(Move)(LPCRECT rect) override
    {
        if (!rect) return E_POINTER;
        T* page = static_cast<T*>(this);
        if (!page->m_hWnd) return E_UNEXPECTED;
        ::MoveWindow(page->m_hWnd, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
        return S_OK;
    }

    STDMETHOD(IsPageDirty)() override { return m_bDirty ? S_OK : S_FALSE; }
    STDMETHOD(Apply)() override { return S_OK; }
    STDMETHOD(Help)(LPCOLESTR) override { return E_NOTIMPL; }

    // Keyboard and mouse messages go through the page's dialog handling (tabbing, Enter, Escape, mnemonics);
    // what belongs to the sheet (Tab off the page's edge, Enter and Escape no control takes) is left to it.
    STDMETHOD(TranslateAccelerator)(MSG* msg) override
    {
        if (!msg) return E_POINTER;
        T* page = static_cast<T*>(this);
        if (!page->m_hWnd) return S_FALSE;
        if ((msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST) &&
            (msg->message < WM_MOUSEFIRST || msg->message > WM_MOUSELAST))
            return S_FALSE;
        return fw::IsPageDialogMessage(page->m_hWnd, msg) ? S_OK : S_FALSE;
    }

    // What a change of the dirty flag reports to the page site (the version-8 host expects dirty with
    // validate, and 0 for clean).
#if MENDPANE_EDITION == 8
    static constexpr DWORD kDirtyStatus = PROPPAGESTATUS_DIRTY | PROPPAGESTATUS_VALIDATE;
    static constexpr DWORD kCleanStatus = 0;
#else
    static constexpr DWORD kDirtyStatus = PROPPAGESTATUS_DIRTY;
    static constexpr DWORD kCleanStatus = PROPPAGESTATUS_CLEAN;
#endif

    // Records the dirty flag; a change is reported to the page site.
    void SetDirty(bool dirty)
    {
        if (m_bDirty == dirty) return;
        m_bDirty = dirty;
        if (m_spPageSite) m_spPageSite->OnStatusChange(dirty ? kDirtyStatus : kCleanStatus);
    }

protected:
    void ReleaseObjects()
    {
        for (IUnknown* object : m_objects)
            if (object) object->Release();
        m_objects.clear();
    }

    static LPOLESTR LoadTaskString(UINT id)
    {
        if (!id) return nullptr;
        const wchar_t* text = nullptr;
        int length = ::LoadStringW(AfxGetResourceHandle(), id, reinterpret_cast<LPWSTR>(&text), 0);
        if (length <= 0 || !text) return nullptr;
        auto* copy = static_cast<LPOLESTR>(::CoTaskMemAlloc((static_cast<size_t>(length) + 1) * sizeof(wchar_t)));
        if (!copy) return nullptr;
        ::memcpy(copy, text, static_cast<size_t>(length) * sizeof(wchar_t));
        copy[length] = L'\0';
        return copy;
    }

    CComPtr<IPropertyPageSite> m_spPageSite;
    std::vector<IUnknown*> m_objects; // one reference each
    bool m_bDirty = false;
    UINT m_dwTitleID = 0;
    UINT m_dwHelpFileID = 0;
    UINT m_dwDocStringID = 0;
    DWORD m_dwHelpContext = 0;
    SIZE m_size{0, 0};
};
