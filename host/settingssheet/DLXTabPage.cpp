/*
 * Implements a property page by hand that reads no settings and writes two values to the rack's
 * "TestOptions" object. Create returns a Page whose one reference comes from QueryInterface.
 * SetObjects keeps the rack of the first object that gives one. Activate builds the page window
 * with its single check box. Show and clicks on that box then go through Write. Write changes
 * nothing until SetObjects has found a rack, and Show fails until Activate has made the window.
 */
#include "DLXTabPage.h"

#include "HostContracts.h"
#include "ObjectRack.h"
#include "com/ComBSTR.h"
#include "com/ComPtr.h"
#include "com/ComVariant.h"

#include <cstring>
#include <new>

namespace standin {

namespace {

// Registered in the executable's module on the first Activate; later pages find it with
// GetClassInfoExW and reuse it.
constexpr wchar_t kPageClass[] = L"StandinDLXTabPage";
constexpr wchar_t kTitle[] = L"DLX";
// GetPageInfo reports this size. TestSettingsSheet::Create grows its page area only to the largest
// reported size, so this page fits inside the sheet's 400x360 minimum.
constexpr SIZE kSize{320, 240};

class Page final : public IPropertyPage {
public:
    STDMETHOD(QueryInterface)(REFIID iid, void** out) override
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        // Only IUnknown and IPropertyPage are answered, and both return the same pointer.
        if (iid != IID_IUnknown && iid != IID_IPropertyPage) return E_NOINTERFACE;
        *out = static_cast<IPropertyPage*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHOD_(ULONG, AddRef)() override { return static_cast<ULONG>(InterlockedIncrement(&m_refs)); }
    STDMETHOD_(ULONG, Release)() override
    {
        LONG left = InterlockedDecrement(&m_refs);
        // The count starts at zero, so the page lives only after Create's QueryInterface takes the
        // first reference.
        if (!left) delete this;
        return static_cast<ULONG>(left);
    }

    STDMETHOD(SetPageSite)(IPropertyPageSite* site) override
    {
        // The site is held until the sheet's ReleasePages passes nullptr here.
        m_site = site;
        return S_OK;
    }
    STDMETHOD(Activate)(HWND parent, LPCRECT rect, BOOL) override
    {
        if (!rect) return E_POINTER;
        // A second Activate is refused while the window exists; Deactivate clears m_hwnd so the
        // page can be activated again.
        if (m_hwnd) return E_UNEXPECTED;
        HINSTANCE instance = ::GetModuleHandleW(nullptr);
        WNDCLASSEXW pageClass{sizeof(pageClass)};
        // Checking first avoids a second RegisterClassExW, which would fail because the class
        // already exists.
        if (!::GetClassInfoExW(instance, kPageClass, &pageClass)) {
            pageClass = WNDCLASSEXW{sizeof(pageClass)};
            pageClass.lpfnWndProc = &Page::WindowProc;
            pageClass.hInstance = instance;
            pageClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
            pageClass.lpszClassName = kPageClass;
            if (!::RegisterClassExW(&pageClass)) return HRESULT_FROM_WIN32(::GetLastError());
        }
        // Created without WS_VISIBLE, so the page appears only when Show is called; passing this
        // lets WindowProc store the page pointer at WM_NCCREATE.
        m_hwnd = ::CreateWindowExW(WS_EX_CONTROLPARENT, kPageClass, kTitle, WS_CHILD | WS_CLIPCHILDREN, rect->left,
                                   rect->top, rect->right - rect->left, rect->bottom - rect->top, parent, nullptr,
                                   instance, this);
        if (!m_hwnd) return HRESULT_FROM_WIN32(::GetLastError());
        // The child ID kConfigured is what WindowProc matches in WM_COMMAND.
        HWND box = ::CreateWindowExW(0, L"BUTTON", L"DLX configured", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX,
                                     12, 12, 200, 20, m_hwnd,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(DLXTabPage::kConfigured)), instance,
                                     nullptr);
        ::SendMessageW(box, WM_SETFONT, reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)), FALSE);
        return S_OK;
    }
    STDMETHOD(Deactivate)() override
    {
        // Succeeds even when not active, so the sheet may call it on any slot.
        if (m_hwnd) ::DestroyWindow(m_hwnd);
        m_hwnd = nullptr;
        return S_OK;
    }
    STDMETHOD(GetPageInfo)(PROPPAGEINFO* info) override
    {
        if (!info) return E_POINTER;
        // sizeof(kTitle) counts the terminating null: "DLX" is 3 characters plus 1, at 2 bytes
        // each, so 8 bytes. The caller frees the copy with CoTaskMemFree, as the sheet's AddPage
        // does.
        const size_t bytes = sizeof(kTitle);
        auto* title = static_cast<LPOLESTR>(::CoTaskMemAlloc(bytes));
        if (!title) return E_OUTOFMEMORY;
        ::memcpy(title, kTitle, bytes);
        info->cb = sizeof(*info);
        info->pszTitle = title;
        info->size = kSize;
        info->pszDocString = nullptr;
        info->pszHelpFile = nullptr;
        info->dwHelpContext = 0;
        return S_OK;
    }
    STDMETHOD(SetObjects)(ULONG count, IUnknown** objects) override
    {
        // Releasing first means a later call whose objects give no rack leaves the page without
        // one.
        m_rack.Release();
        // The loop stops at the first rack found. With the sheet's {rack client, page host}, index
        // 0 answers, so the page host is never queried.
        for (ULONG i = 0; objects && i < count && !m_rack; ++i) {
            CComPtr<IObjectRackClient> client;
            // If GetRack fails, m_rack stays empty and the loop tries the next object.
            if (objects[i] && SUCCEEDED(objects[i]->QueryInterface(IID_IObjectRackClient, reinterpret_cast<void**>(&client))) &&
                client)
                client->GetRack(&m_rack);
        }
        return S_OK;
    }
    STDMETHOD(Show)(UINT command) override
    {
        // Show before Activate is an error and writes nothing.
        if (!m_hwnd) return E_UNEXPECTED;
        ::ShowWindow(m_hwnd, command);
        // The tab on show tells the other pages so, as the host's own tab does.
        Write(L"g_bIsDLXTabActive", command == SW_HIDE ? 0 : 1);
        return S_OK;
    }
    STDMETHOD(Move)(LPCRECT rect) override
    {
        if (!rect) return E_POINTER;
        // Move before Activate is ignored but still reports success.
        if (m_hwnd) ::MoveWindow(m_hwnd, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
        return S_OK;
    }
    // Because the page never reports dirty, the sheet's ApplyAll never calls Apply. Values reach
    // the rack as soon as they change.
    STDMETHOD(IsPageDirty)() override { return S_FALSE; }
    STDMETHOD(Apply)() override { return S_OK; }
    STDMETHOD(Help)(LPCOLESTR) override { return E_NOTIMPL; }
    // S_FALSE lets the sheet's RunModal go on to IsDialogMessageW with the message.
    STDMETHOD(TranslateAccelerator)(MSG*) override { return S_FALSE; }

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        // Messages that arrive before WM_NCCREATE find no page pointer and go to DefWindowProcW.
        if (message == WM_NCCREATE)
            ::SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                                reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
        auto* page = reinterpret_cast<Page*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        // An auto check box has already toggled before it sends BN_CLICKED, so BM_GETCHECK reads
        // the new state.
        if (page && message == WM_COMMAND && LOWORD(wParam) == DLXTabPage::kConfigured && HIWORD(wParam) == BN_CLICKED) {
            const bool checked = ::SendMessageW(reinterpret_cast<HWND>(lParam), BM_GETCHECK, 0, 0) == BST_CHECKED;
            page->Write(L"g_bWasDLXConfigured", checked ? 1 : 0);
            return 0;
        }
        // Clearing the pointer keeps messages after destruction from reaching the page.
        if (message == WM_NCDESTROY) ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }

    // Fetches "TestOptions" from the rack on every call; any failed step ends the call quietly,
    // and SetValue's result is not checked.
    void Write(const wchar_t* name, long value)
    {
        if (!m_rack) return;
        CComPtr<IUnknown> object;
        GUID iid = IID_ITestOptions;
        if (FAILED(m_rack->GetObject(CComBSTR(L"TestOptions"), &iid, &object)) || !object) return;
        CComPtr<ITestOptions> options;
        if (FAILED(object->QueryInterface(IID_ITestOptions, reinterpret_cast<void**>(&options))) || !options) return;
        CComVariant typed(value);
        // The type is set to VT_I4 explicitly so the value is a four-byte integer.
        V_VT(&typed) = VT_I4;
        options->SetValue(CComBSTR(L"GlobalVariables"), CComBSTR(name), &typed, 0, 0, 0, 3, 0);
    }

    LONG m_refs = 0;
    HWND m_hwnd = nullptr;
    CComPtr<IPropertyPageSite> m_site;
    CComPtr<IObjectRack> m_rack;
};

} // namespace

// nothrow new turns an allocation failure into E_OUTOFMEMORY; the QueryInterface sets *page and
// takes the one reference the caller receives.
HRESULT DLXTabPage::Create(IPropertyPage** page)
{
    if (!page) return E_POINTER;
    *page = nullptr;
    auto* created = new (std::nothrow) Page;
    if (!created) return E_OUTOFMEMORY;
    return created->QueryInterface(IID_IPropertyPage, reinterpret_cast<void**>(page));
}

} // namespace standin
