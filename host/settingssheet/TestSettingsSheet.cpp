/*
 * Builds a dialog-like window that hosts IPropertyPage objects in tabs and runs it modally. Pages
 * must be added before Create, either directly or from a specifier's list of CLSIDs. Each page
 * gets its own Site and the same objects: the rack client and, when it exists, the page host.
 * Create lays out the tab control, a container for page windows and four buttons, then shows page
 * 0. RunModal pumps messages until the window is destroyed. Tab changes activate pages only when
 * first needed and tag their windows with kPageIndexProperty. OK and Apply call Apply on pages
 * that report dirty, and page calls are logged through Record.
 */
#include "TestSettingsSheet.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>

#include "StandinScript.h"
#include "com/ComBSTR.h"

namespace standin {

namespace {

// Both classes are registered once per module by Create and reused after that.
constexpr wchar_t kSheetClass[] = L"StandinTestSettingsSheet";
constexpr wchar_t kContainerClass[] = L"StandinTestSettingsContainer";
// Layout sizes in pixels, used by Create's worked arithmetic.
constexpr int kMargin = 8, kButtonWidth = 75, kButtonHeight = 23, kTabHeader = 24;

// Eight lowercase hex digits for the log; for example, E_FAIL becomes "80004005". The 16-character
// buffer leaves room for the null.
std::wstring Hex(HRESULT hr)
{
    wchar_t text[16];
    std::swprintf(text, 16, L"%08lx", static_cast<unsigned long>(hr));
    return text;
}

// Holds index + 1, so an untagged window (no property, reads 0) is never mistaken for page 0.
constexpr wchar_t kPageIndexProperty[] = L"Standin.SettingsPageIndex";

} // namespace

// The page site: records what its page reports and lets the sheet enable Apply.
class TestSettingsSheet::Site final : public IPropertyPageSite {
public:
    // The Site keeps a plain reference to the sheet, so OnStatusChange relies on the sheet
    // outliving every page that still holds this site.
    Site(TestSettingsSheet& sheet, int index) : m_sheet(sheet), m_index(index) {}

    STDMETHOD(QueryInterface)(REFIID iid, void** out) override
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (iid != IID_IUnknown && iid != IID_IPropertyPageSite) return E_NOINTERFACE;
        *out = static_cast<IPropertyPageSite*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHOD_(ULONG, AddRef)() override { return static_cast<ULONG>(InterlockedIncrement(&m_refs)); }
    STDMETHOD_(ULONG, Release)() override
    {
        LONG left = InterlockedDecrement(&m_refs);
        if (!left) delete this;
        return static_cast<ULONG>(left);
    }

    STDMETHOD(OnStatusChange)(DWORD flags) override
    {
        m_sheet.Record(L"page" + std::to_wstring(m_index) + L".OnStatusChange(" + std::to_wstring(flags) + L")");
        // Only the DIRTY bit enables Apply, and only once the window exists. Apply is disabled
        // again only by the kApplyNow handler.
        if ((flags & PROPPAGESTATUS_DIRTY) && m_sheet.m_hwnd)
            ::EnableWindow(::GetDlgItem(m_sheet.m_hwnd, kApplyNow), TRUE);
        return S_OK;
    }
    STDMETHOD(GetLocaleID)(LCID* locale) override
    {
        if (!locale) return E_POINTER;
        *locale = ::GetUserDefaultLCID();
        return S_OK;
    }
    STDMETHOD(GetPageContainer)(IUnknown** container) override
    {
        // There is no page container; the out parameter is nulled so the caller never sees
        // garbage.
        if (container) *container = nullptr;
        return E_NOTIMPL;
    }
    STDMETHOD(TranslateAccelerator)(MSG*) override { return S_FALSE; }

private:
    TestSettingsSheet& m_sheet;
    int m_index;
    LONG m_refs = 0;
};

// Among the objects handed to the pages: the object that gives them the host's rack.
class TestSettingsSheet::RackClient final : public IObjectRackClient {
public:
    explicit RackClient(IObjectRack* rack) : m_rack(rack) {}

    STDMETHOD(QueryInterface)(REFIID iid, void** out) override
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (iid != IID_IUnknown && iid != IID_IObjectRackClient) return E_NOINTERFACE;
        *out = static_cast<IObjectRackClient*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHOD_(ULONG, AddRef)() override { return static_cast<ULONG>(InterlockedIncrement(&m_refs)); }
    STDMETHOD_(ULONG, Release)() override
    {
        LONG left = InterlockedDecrement(&m_refs);
        if (!left) delete this;
        return static_cast<ULONG>(left);
    }
    STDMETHOD(GetRack)(IObjectRack** rack) override
    {
        if (!rack) return E_POINTER;
        *rack = m_rack;
        if (m_rack) m_rack->AddRef();
        return m_rack ? S_OK : E_FAIL;
    }
    STDMETHOD(SetRack)(IObjectRack* rack) override
    {
        m_rack = rack;
        return S_OK;
    }

private:
    CComPtr<IObjectRack> m_rack;
    LONG m_refs = 0;
};

TestSettingsSheet::TestSettingsSheet(IObjectRack* rack) : m_rack(rack)
{
    // The new client starts at zero references; QueryInterface gives m_rackClient its only one. If
    // the page host cannot be created, AddPage hands pages only the rack client.
    auto* client = new RackClient(rack);
    client->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&m_rackClient));
    ::CoCreateInstance(CLSID_StandinPageHost, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                       reinterpret_cast<void**>(&m_pageHost));
}

TestSettingsSheet::~TestSettingsSheet()
{
    // DestroyWindow runs WM_DESTROY, which deactivates active pages before m_pages drops them.
    if (m_hwnd && ::IsWindow(m_hwnd)) ::DestroyWindow(m_hwnd);
    m_pages.clear();
}

HRESULT TestSettingsSheet::AddPage(IPropertyPage* page)
{
    if (!page) return E_POINTER;
    // Pages can only be added before Create, because the tab items and layout are built from
    // m_pages there.
    if (m_hwnd) return E_UNEXPECTED;
    PageSlot slot;
    slot.page = page;
    // The site index is the current size, which becomes this slot's index once it is pushed.
    auto* site = new Site(*this, static_cast<int>(m_pages.size()));
    site->QueryInterface(IID_IPropertyPageSite, reinterpret_cast<void**>(&slot.site));
    HRESULT hr = page->SetPageSite(slot.site);
    if (FAILED(hr)) return hr;
    IUnknown* objects[2] = {m_rackClient, m_pageHost};
    // With a page host both objects go in order; without one, count 1 passes only the rack client.
    hr = page->SetObjects(m_pageHost ? 2 : 1, objects);
    if (FAILED(hr)) return hr;
    PROPPAGEINFO info{sizeof(info)};
    hr = page->GetPageInfo(&info);
    if (FAILED(hr)) return hr;
    // The title is copied before the page's strings are freed; CoTaskMemFree ignores a null
    // pointer.
    slot.title = info.pszTitle ? info.pszTitle : L"";
    slot.size = info.size;
    ::CoTaskMemFree(info.pszTitle);
    ::CoTaskMemFree(info.pszHelpFile);
    ::CoTaskMemFree(info.pszDocString);
    m_pages.push_back(std::move(slot));
    return S_OK;
}

// Resolves the ProgID to a specifier, gives it the rack when it accepts one, then adds one page
// per row of the 2-D array GetPages returns.
HRESULT TestSettingsSheet::AddPagesFromSpecifier(const wchar_t* progId)
{
    CLSID clsid;
    HRESULT hr = ::CLSIDFromProgID(progId, &clsid);
    if (FAILED(hr)) return hr;
    CComPtr<IPellSpecifyPropertyPages> specifier;
    hr = ::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IPellSpecifyPropertyPages,
                            reinterpret_cast<void**>(&specifier));
    if (FAILED(hr)) return hr;
    CComPtr<IObjectRackClient> client;
    if (SUCCEEDED(specifier->QueryInterface(IID_IObjectRackClient, reinterpret_cast<void**>(&client))) && client)
        client->SetRack(m_rack);
    SAFEARRAY* pages = nullptr;
    hr = specifier->GetPages(&pages);
    if (FAILED(hr)) return hr;
    if (!pages) return E_FAIL;
    // array(column, row): column 0 the page's CLSID text, column 1 its value.
    LONG rows = 0, lower = 0;
    ::SafeArrayGetLBound(pages, 2, &lower);
    ::SafeArrayGetUBound(pages, 2, &rows);
    // The row count comes from the bounds; for example, bounds 0 to 2 give 3 rows.
    rows = rows - lower + 1;
    // Stops at the first failure and returns it; pages added before then stay in the sheet.
    for (LONG row = 0; row < rows && SUCCEEDED(hr); ++row) {
        LONG index[2] = {0, row};
        VARIANT id;
        ::VariantInit(&id);
        hr = ::SafeArrayGetElement(pages, index, &id);
        if (FAILED(hr)) break;
        CLSID page;
        hr = V_VT(&id) == VT_BSTR ? ::CLSIDFromString(V_BSTR(&id), &page) : E_INVALIDARG;
        ::VariantClear(&id);
        if (FAILED(hr)) break;
        CComPtr<IPropertyPage> object;
        hr = ::CoCreateInstance(page, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage, reinterpret_cast<void**>(&object));
        if (SUCCEEDED(hr)) hr = AddPage(object);
    }
    ::SafeArrayDestroy(pages);
    return hr;
}

bool TestSettingsSheet::Create(HWND owner)
{
    // A second Create is refused while the window exists.
    if (m_hwnd) return false;
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_TAB_CLASSES | ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
    WNDCLASSEXW sheetClass{sizeof(sheetClass)};
    if (!::GetClassInfoExW(instance, kSheetClass, &sheetClass)) {
        sheetClass = WNDCLASSEXW{sizeof(sheetClass)};
        sheetClass.lpfnWndProc = &TestSettingsSheet::WindowProc;
        sheetClass.hInstance = instance;
        sheetClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        sheetClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        sheetClass.lpszClassName = kSheetClass;
        if (!::RegisterClassExW(&sheetClass)) return false;
    }
    WNDCLASSEXW containerClass{sizeof(containerClass)};
    if (!::GetClassInfoExW(instance, kContainerClass, &containerClass)) {
        containerClass = WNDCLASSEXW{sizeof(containerClass)};
        containerClass.lpfnWndProc = ::DefWindowProcW;
        containerClass.hInstance = instance;
        containerClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        containerClass.lpszClassName = kContainerClass;
        if (!::RegisterClassExW(&containerClass)) return false;
    }

    SIZE page{400, 360};
    for (const auto& slot : m_pages) {
        page.cx = std::max(page.cx, slot.size.cx);
        page.cy = std::max(page.cy, slot.size.cy);
    }
    // With no page larger than 400x360, the width is 400 + 32 = 432 and the height is 8 + 24 + 360
    // + 16 + 23 + 8 = 439.
    const int clientWidth = page.cx + 4 * kMargin;
    const int clientHeight = kMargin + kTabHeader + page.cy + 2 * kMargin + kButtonHeight + kMargin;
    RECT frame{0, 0, clientWidth, clientHeight};
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    ::AdjustWindowRectEx(&frame, style, FALSE, WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT);
    // Passing this lets WindowProc set m_hwnd at WM_NCCREATE, before CreateWindowExW returns.
    m_hwnd = ::CreateWindowExW(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, kSheetClass, L"Test Settings", style, 40, 40,
                               frame.right - frame.left, frame.bottom - frame.top, owner, nullptr, instance, this);
    if (!m_hwnd) return false;
    HFONT font = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    // The tab control spans the width minus both margins and is 24 + 360 + 16 = 400 high in the
    // default case.
    m_tab = ::CreateWindowExW(0, WC_TABCONTROLW, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP, kMargin,
                              kMargin, clientWidth - 2 * kMargin, kTabHeader + page.cy + 2 * kMargin, m_hwnd,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTabControl)), instance, nullptr);
    ::SendMessageW(m_tab, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    for (size_t i = 0; i < m_pages.size(); ++i) {
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<LPWSTR>(m_pages[i].title.c_str());
        ::SendMessageW(m_tab, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
    }
    // The container sits inside the tab control's area at (16, 36). It is raised to the top so it
    // is drawn above its sibling, the tab control, which clips it.
    m_container = ::CreateWindowExW(WS_EX_CONTROLPARENT, kContainerClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                                    2 * kMargin, kMargin + kTabHeader + kMargin / 2, page.cx, page.cy, m_hwnd,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(kContainer)), instance, nullptr);
    ::SetWindowPos(m_container, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    const struct {
        int id;
        const wchar_t* text;
    } buttons[] = {{IDOK, L"OK"}, {IDCANCEL, L"Cancel"}, {kApplyNow, L"&Apply"}, {IDHELP, L"Help"}};
    // The buttons are right-aligned. With the 432 width, x starts at 432 − 4 × 83 = 100 and steps
    // to 183, 266 and 349; the last ends at 424, leaving an 8-pixel margin.
    int x = clientWidth - 4 * (kButtonWidth + kMargin);
    const int y = clientHeight - kMargin - kButtonHeight;
    for (const auto& button : buttons) {
        HWND hwnd = ::CreateWindowExW(0, L"BUTTON", button.text,
                                      WS_CHILD | WS_VISIBLE | WS_TABSTOP | (button.id == IDOK ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON),
                                      x, y, kButtonWidth, kButtonHeight, m_hwnd,
                                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(button.id)), instance, nullptr);
        ::SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        x += kButtonWidth + kMargin;
    }
    ::EnableWindow(::GetDlgItem(m_hwnd, kApplyNow), FALSE);
    // The first page is activated before the sheet becomes visible.
    if (!m_pages.empty()) ShowPage(0);
    ::ShowWindow(m_hwnd, SW_SHOW);
    ::UpdateWindow(m_hwnd);
    return true;
}

// Disables the owner for the sheet's lifetime and returns m_result, which the button and close
// handlers set.
int TestSettingsSheet::RunModal()
{
    HWND owner = m_hwnd ? ::GetWindow(m_hwnd, GW_OWNER) : nullptr;
    if (owner) ::EnableWindow(owner, FALSE);
    MSG msg;
    while (m_hwnd && ::IsWindow(m_hwnd)) {
        BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (got < 0) break;
        // The current page sees keys and mouse messages of its own windows first, as the host's sheet does.
        if (m_current >= 0 && m_container && (msg.hwnd == m_container || ::IsChild(m_container, msg.hwnd)) &&
            m_pages[static_cast<size_t>(m_current)].page->TranslateAccelerator(&msg) == S_OK)
            continue;
        // Then the sheet's own dialog keys: Tab through its controls and into the page, Enter for OK, Escape.
        if (::IsDialogMessageW(m_hwnd, &msg)) continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    // The owner is re-enabled before it is activated, so it can take activation.
    if (owner) {
        ::EnableWindow(owner, TRUE);
        ::SetActiveWindow(owner);
    }
    return m_result;
}

// Returns -1 if the window could not be made.
int TestSettingsSheet::DoModal(HWND owner)
{
    if (!Create(owner)) return -1;
    return RunModal();
}

// TCM_SETCURSEL sends no TCN_SELCHANGE, so the notification is sent here to run ShowPage as a
// click would.
void TestSettingsSheet::SelectTab(int index)
{
    if (!m_tab) return;
    ::SendMessageW(m_tab, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
    NMHDR header{m_tab, static_cast<UINT_PTR>(kTabControl), static_cast<UINT>(TCN_SELCHANGE)};
    ::SendMessageW(m_hwnd, WM_NOTIFY, kTabControl, reinterpret_cast<LPARAM>(&header));
}

// Active pages are deactivated and every site is detached before the list is cleared.
void TestSettingsSheet::ReleasePages()
{
    for (auto& slot : m_pages) {
        if (slot.active) slot.page->Deactivate();
        slot.active = false;
        slot.page->SetPageSite(nullptr);
    }
    m_pages.clear();
    m_current = -1;
}

// Returns nullptr for a page that has not been activated, since only activated pages have tagged
// windows.
HWND TestSettingsSheet::PageWindow(int index) const
{
    if (!m_container) return nullptr;
    for (HWND child = ::GetWindow(m_container, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        if (reinterpret_cast<INT_PTR>(::GetPropW(child, kPageIndexProperty)) == index + 1) return child;
    return nullptr;
}

// Works from any sheet handle by finding the container by its ID; returns the first visible tagged
// child.
HWND TestSettingsSheet::ShownPage(HWND sheet)
{
    HWND container = sheet ? ::GetDlgItem(sheet, kContainer) : nullptr;
    for (HWND child = container ? ::GetWindow(container, GW_CHILD) : nullptr; child;
         child = ::GetWindow(child, GW_HWNDNEXT))
        if (::IsWindowVisible(child) && ::GetPropW(child, kPageIndexProperty)) return child;
    return nullptr;
}

// Client coordinates start at (0, 0), so page rectangles are relative to the container.
RECT TestSettingsSheet::PageRect() const
{
    RECT rect{0, 0, 0, 0};
    if (m_container) ::GetClientRect(m_container, &rect);
    return rect;
}

void TestSettingsSheet::ShowPage(int index)
{
    // Out-of-range indexes are ignored, including -1 from a tab control with no selection.
    if (index < 0 || static_cast<size_t>(index) >= m_pages.size()) return;
    auto& slot = m_pages[static_cast<size_t>(index)];
    const RECT rect = PageRect();
    // When the flag is off, pages stay active once shown and are only hidden.
    if (m_deactivateOnTabChange) {
        // The page that was shown lets go of its window before the next one makes its own.
        for (size_t i = 0; i < m_pages.size(); ++i) {
            if (static_cast<int>(i) == index || !m_pages[i].active) continue;
            HRESULT hr = m_pages[i].page->Deactivate();
            Record(L"page" + std::to_wstring(i) + L".Deactivate=" + Hex(hr));
            m_pages[i].active = false;
        }
    }
    if (!slot.active) {
        // Which child windows the page made: the one new dialog below the container.
        std::vector<HWND> before;
        for (HWND child = ::GetWindow(m_container, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
            before.push_back(child);
        HRESULT hr = slot.page->Activate(m_container, &rect, FALSE);
        Record(L"page" + std::to_wstring(index) + L".Activate=" + Hex(hr));
        // A failed activation leaves the slot inactive, m_current unchanged and nothing shown.
        if (FAILED(hr)) return;
        slot.active = true;
        // Every container child missing from the snapshot is tagged index + 1.
        for (HWND child = ::GetWindow(m_container, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
            bool old = false;
            for (HWND each : before) old = old || each == child;
            if (!old) ::SetPropW(child, kPageIndexProperty, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(index + 1)));
        }
    }
    // Other active pages are hidden first; Move after Show fits the page to the container.
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (static_cast<int>(i) != index && m_pages[i].active) m_pages[i].page->Show(SW_HIDE);
    slot.page->Show(SW_SHOW);
    slot.page->Move(&rect);
    m_current = index;
    // Keeps the tab selection in step when ShowPage is called from Create rather than by a tab
    // click.
    if (m_tab && ::SendMessageW(m_tab, TCM_GETCURSEL, 0, 0) != index) ::SendMessageW(m_tab, TCM_SETCURSEL, index, 0);
}

bool TestSettingsSheet::ApplyAll()
{
    // As the host: in tab order, every page that answers it has changes, whether its tab is on show, hidden or
    // deactivated; a clean page is not asked to apply.
    bool ok = true;
    for (size_t i = 0; i < m_pages.size(); ++i) {
        // Only an exact S_OK counts as dirty; S_FALSE and errors both skip the page.
        if (m_pages[i].page->IsPageDirty() != S_OK) continue;
        HRESULT hr = m_pages[i].page->Apply();
        Record(L"page" + std::to_wstring(i) + L".Apply=" + Hex(hr));
        // One failure makes the result false, but the remaining dirty pages are still applied.
        ok = ok && SUCCEEDED(hr);
    }
    return ok;
}

// Drives the Apply button's enabled state after Apply runs.
bool TestSettingsSheet::AnyPageDirty() const
{
    for (const auto& slot : m_pages)
        if (slot.page->IsPageDirty() == S_OK) return true;
    return false;
}

// Messages before WM_NCCREATE have no sheet and go to DefWindowProcW. At WM_NCDESTROY all three
// handles are cleared, so RunModal's loop and the destructor see no window.
LRESULT CALLBACK TestSettingsSheet::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        static_cast<TestSettingsSheet*>(create->lpCreateParams)->m_hwnd = hwnd;
    }
    auto* sheet = reinterpret_cast<TestSettingsSheet*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!sheet) return ::DefWindowProcW(hwnd, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        sheet->m_hwnd = nullptr;
        sheet->m_container = nullptr;
        sheet->m_tab = nullptr;
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
    return sheet->Handle(message, wParam, lParam);
}

LRESULT TestSettingsSheet::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // Only counts the probes it receives.
    case kProbeMessage:
        ++m_probeCount;
        return 0;
    // Applies without changing the Apply button's state.
    case kApplyWithoutCommand:
        ApplyAll();
        return 0;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            // The sheet closes only if every Apply succeeded; otherwise it stays open and m_result
            // keeps its value.
            if (ApplyAll()) {
                m_result = IDOK;
                ::DestroyWindow(m_hwnd);
            }
            return 0;
        case IDCANCEL:
            m_result = IDCANCEL;
            ::DestroyWindow(m_hwnd);
            return 0;
        case kApplyNow:
            // Afterwards the button stays enabled only while some page still reports dirty.
            ApplyAll();
            ::EnableWindow(::GetDlgItem(m_hwnd, kApplyNow), AnyPageDirty());
            return 0;
        case IDHELP:
            // Help's result is not checked.
            if (m_current >= 0) m_pages[static_cast<size_t>(m_current)].page->Help(nullptr);
            return 0;
        default:
            break;
        }
        break;
    case WM_NOTIFY:
        // lParam is checked for null before it is read as a header.
        if (lParam && reinterpret_cast<LPNMHDR>(lParam)->code == static_cast<UINT>(TCN_SELCHANGE)) {
            ShowPage(static_cast<int>(::SendMessageW(m_tab, TCM_GETCURSEL, 0, 0)));
            return 0;
        }
        break;
    // Closing the window counts as Cancel.
    case WM_CLOSE:
        m_result = IDCANCEL;
        ::DestroyWindow(m_hwnd);
        return 0;
    case WM_DESTROY:
        // The pages go before their parent does.
        for (size_t i = 0; i < m_pages.size(); ++i) {
            if (!m_pages[i].active) continue;
            m_pages[i].page->Deactivate();
            m_pages[i].active = false;
        }
        // With m_current at -1, RunModal stops routing messages to a page that is gone.
        m_current = -1;
        break;
    default:
        break;
    }
    return ::DefWindowProcW(m_hwnd, message, wParam, lParam);
}

} // namespace standin
