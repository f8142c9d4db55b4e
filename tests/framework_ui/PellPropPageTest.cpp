// The settings page base on a small test page: the white background only for exactly VARIANT_TRUE, the
// brush made once and deleted with the page, the read-only form of the page, the empty child-page array,
// and what the page releases when it goes. Built once per edition (the edition for host version 8 has
// neither the style nor the child pages).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TestIds.h"
#include "frame/PellPropPage.h"

namespace {

// A minimal concrete page over the template base. It names its dialog template, passes every
// message to the base map, and stubs the two sheet-dirty hooks. In editions other than 8 it
// answers the COM identity calls itself, because it lives on the stack and not inside a COM
// object.
class TestPage final : public CPellPropPage<TestPage> {
public:
    // The controls the tests fetch with GetDlgItem (IDC_PP_STATIC, IDC_PP_EDIT and the rest) come
    // from this dialog template.
    enum { IDD = IDD_PELLPAGE };

    // Chaining sends colour requests and destruction to the base class handlers. Without it the
    // tests would only see the default dialog behaviour.
    BEGIN_MSG_MAP(TestPage)
        CHAIN_MSG_MAP(CPellPropPage<TestPage>)
    END_MSG_MAP()

    HRESULT ClearSheetDirty() override { return S_OK; }
    // Both dirty hooks return S_OK and do nothing, since no test here checks dirty state.
    HRESULT SetSheetDirty(BOOL) override { return S_OK; }

#if MENDPANE_EDITION != 8
    // The COM object around a real page answers these; the test page lives on the stack.
    STDMETHOD(QueryInterface)(REFIID iid, void** object) override
    {
        // The out pointer is cleared before the lookup, so a refused interface leaves it null.
        if (!object) return E_POINTER;
        *object = nullptr;
        // IUnknown is answered with the IPropertyPageStyle pointer, so every identity query
        // returns the same address.
        if (iid == IID_IUnknown || iid == __uuidof(IPropertyPageStyle))
            *object = static_cast<IPropertyPageStyle*>(this);
        else if (iid == __uuidof(IPropertyPageChildrens))
            *object = static_cast<IPropertyPageChildrens*>(this);
        else
            return E_NOINTERFACE;
        // There is no AddRef on success. The counts are fixed, so leaving it out changes nothing.
        return S_OK;
    }
    // AddRef always returns 2 and Release always returns 1. No call ever reports zero, and nothing
    // deletes the stack object.
    STDMETHOD_(ULONG, AddRef)() override { return 2; }
    STDMETHOD_(ULONG, Release)() override { return 1; }
    // Exposes the base's brush handle, so tests can see when the brush is made and whether it
    // still exists when the page goes.
    HBRUSH Brush() const { return m_hWhiteBrush; }
#endif
    // Stores the fakes in the base's smart-pointer members. The test expects each fake's count to
    // go from 1 to 2 here, and the order in which they are released at destruction is what the
    // last test checks.
    void Hold(IObjectRack* rack, IPageHost* host)
    {
        m_spRack = rack;
        m_spPageHost = host;
    }
};

// Records its releases, and whether the page's brush was already gone at that moment.
std::vector<std::string> g_releases;
// The brush that NoteRelease and WatchPageEnd inspect. Null means there is nothing to watch, and
// NoteRelease then counts the brush as already gone.
HBRUSH g_watchedBrush = nullptr;

// GetObjectType returns 0 for a handle that no longer names a GDI object. A brush that still
// exists therefore adds the suffix to the entry, and the expected list no longer matches.
void NoteRelease(const char* who)
{
    bool brushGone = !g_watchedBrush || ::GetObjectType(g_watchedBrush) == 0;
    g_releases.push_back(std::string(who) + (brushGone ? "" : " (brush still alive)"));
}

// A rack whose count starts at 1, standing for the test's own reference. Release only logs and
// decrements; it never deletes, because the object is on the test's stack. Every rack operation
// answers E_NOTIMPL.
class FakeRack final : public IObjectRack {
public:
    STDMETHOD(QueryInterface)(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHOD_(ULONG, AddRef)() override { return static_cast<ULONG>(++refs); }
    STDMETHOD_(ULONG, Release)() override
    {
        NoteRelease("rack");
        return static_cast<ULONG>(--refs);
    }
    STDMETHOD(SetObject)(BSTR, IUnknown*) override { return E_NOTIMPL; }
    STDMETHOD(GetObject)(BSTR, GUID*, IUnknown**) override { return E_NOTIMPL; }
    STDMETHOD(RemoveObject)(BSTR) override { return E_NOTIMPL; }
    // The count is expected to be 2 while the page holds the rack and 1 again after the page is
    // gone.
    LONG refs = 1;
};

// The same pattern as FakeRack, with a release entry named "page host". It reports the page as not
// read-only.
class FakePageHost final : public IPageHost {
public:
    STDMETHOD(QueryInterface)(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHOD_(ULONG, AddRef)() override { return static_cast<ULONG>(++refs); }
    STDMETHOD_(ULONG, Release)() override
    {
        NoteRelease("page host");
        return static_cast<ULONG>(--refs);
    }
    STDMETHOD(GetPageReadOnly)(VARIANT_BOOL* readOnly) override
    {
        *readOnly = VARIANT_FALSE;
        return S_OK;
    }
    LONG refs = 1;
};

// A window standing for the host's sheet.
class HostWindow {
public:
    // A visible 500x400 popup Static window that acts as parent for the pages. The destructor
    // destroys it, so tests declare it before their page and it outlives the page.
    HostWindow()
    {
        hwnd = ::CreateWindowExW(0, L"Static", L"Settings", WS_POPUP | WS_VISIBLE, 0, 0, 500, 400, nullptr, nullptr,
                                 nullptr, nullptr);
    }
    ~HostWindow() { ::DestroyWindow(hwnd); }
    HWND hwnd;
};

#if MENDPANE_EDITION != 8
// Reads the colour out of a brush handle. A null handle, or one GetObjectW cannot fill as a
// LOGBRUSH, gives CLR_INVALID, which matches neither white nor the button face colour.
COLORREF BrushColor(HBRUSH brush)
{
    LOGBRUSH info{};
    if (!brush || ::GetObjectW(brush, sizeof(info), &info) != sizeof(info)) return CLR_INVALID;
    return info.lbColor;
}

// The brush the page answers to a colour request, as its window's dialog manager returns it.
HBRUSH AskColour(HWND page, UINT message, HWND control)
{
    // The WM_CTLCOLOR messages carry a device context in WPARAM and the control in LPARAM. A real
    // DC from the page is passed and released once the answer is back.
    HDC dc = ::GetDC(page);
    auto brush = reinterpret_cast<HBRUSH>(::SendMessageW(page, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
    ::ReleaseDC(page, dc);
    return brush;
}
#endif

// One row of the expected state after DisableChildControls. readOnly is compared only for the two
// edit controls.
struct ControlState {
    const char* name;
    int id;
    bool enabled;
    bool readOnly;
};

TEST(PellPropPageTest, DisableChildControlsMakesThePageReadOnly)
{
    HostWindow host;
    TestPage page;
    // A null handle here means the dialog could not be created from its template, and every later
    // lookup would be meaningless.
    ASSERT_NE(page.Create(host.hwnd), nullptr);
    // Children of children are visited too: an edit and a button inside a static container.
    HWND box = ::CreateWindowExW(0, L"Static", L"", WS_CHILD | WS_VISIBLE, 190, 60, 60, 60, page.m_hWnd, nullptr, nullptr, nullptr);
    // The edit and the button sit inside a static container, not directly on the page. They pass
    // only if the method also walks grandchildren.
    HWND nestedEdit = ::CreateWindowExW(0, L"Edit", L"x", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, box, nullptr, nullptr, nullptr);
    HWND nestedButton = ::CreateWindowExW(0, L"Button", L"b", WS_CHILD | WS_VISIBLE, 0, 25, 50, 20, box, nullptr, nullptr, nullptr);
    ASSERT_TRUE(box && nestedEdit && nestedButton);
    // Returns TRUE when the page has a live window.
    EXPECT_TRUE(page.DisableChildControls());

    // ES_READONLY is an edit style bit, so the lambda's answer only means something for edit
    // controls.
    auto readOnly = [](HWND control) { return (::GetWindowLongPtrW(control, GWL_STYLE) & ES_READONLY) != 0; };
    const ControlState expected[] = {
        {"static text untouched", IDC_PP_STATIC, true, false},
        {"edit read-only but enabled", IDC_PP_EDIT, true, true},
        {"disabled edit unchanged", IDC_PP_EDIT_OFF, false, false},
        {"button disabled", IDC_PP_BUTTON, false, false},
        {"disabled button unchanged", IDC_PP_BUTTON_OFF, false, false},
        {"check box disabled", IDC_PP_CHECK, false, false},
        {"list box disabled", IDC_PP_LIST, false, false},
        {"combo box disabled", IDC_PP_COMBO, false, false},
        {"list view disabled", IDC_PP_LISTVIEW, false, false},
        {"group box disabled", IDC_PP_GROUP, false, false},
    };
    for (const auto& c : expected) {
        SCOPED_TRACE(c.name);
        HWND control = ::GetDlgItem(page.m_hWnd, c.id);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(::IsWindowEnabled(control) != FALSE, c.enabled);
        // Only the edits have a read-only flag to compare. Every other class is judged by its
        // enabled state alone.
        if (c.id == IDC_PP_EDIT || c.id == IDC_PP_EDIT_OFF) {
            EXPECT_EQ(readOnly(control), c.readOnly);
        }
    }
    // A combo box takes its own edit field along when it is disabled.
    HWND comboEdit = ::FindWindowExW(::GetDlgItem(page.m_hWnd, IDC_PP_COMBO), nullptr, L"Edit", nullptr);
    // The combo box is expected to contain an Edit child, found by its class name.
    ASSERT_NE(comboEdit, nullptr);
    EXPECT_FALSE(::IsWindowEnabled(comboEdit));
    // The same rules hold one level down: the static container stays enabled, the nested edit
    // stays enabled but read-only, and the nested button is disabled.
    EXPECT_TRUE(::IsWindowEnabled(box));
    EXPECT_TRUE(::IsWindowEnabled(nestedEdit));
    EXPECT_TRUE(readOnly(nestedEdit));
    EXPECT_FALSE(::IsWindowEnabled(nestedButton));
    // The page window is destroyed explicitly while the host window still exists.
    page.DestroyWindow();
}

// Both a page that never had a window and one whose handle is stale must give FALSE.
TEST(PellPropPageTest, DisableChildControlsWithoutAPageWindow)
{
    TestPage never;
    EXPECT_FALSE(never.DisableChildControls());

    HostWindow host;
    TestPage gone;
    ASSERT_NE(gone.Create(host.hwnd), nullptr);
    HWND stale = gone.m_hWnd;
    gone.DestroyWindow();
    // Puts back the handle of the destroyed window, so the method sees a non-null handle that is
    // no longer a window.
    gone.m_hWnd = stale; // a handle that is no window any more
    EXPECT_FALSE(gone.DisableChildControls());
    // Cleared so the page's destructor has no stale handle to act on.
    gone.m_hWnd = nullptr;
}

#if MENDPANE_EDITION != 8

// A sequence of SetWhiteBackground calls made in order, and whether the page should then paint
// white.
struct StyleCase {
    const char* name;
    std::vector<VARIANT_BOOL> calls;
    bool white;
};

// Only the last value counts, and only an exact VARIANT_TRUE (-1) means white. The value 1 is
// non-zero but still gives the button face colour.
TEST(PellPropPageTest, WhiteOnlyForExactlyVariantTrue)
{
    const StyleCase cases[] = {
        {"never asked", {}, false},
        {"VARIANT_TRUE", {VARIANT_TRUE}, true},
        {"1 is not VARIANT_TRUE", {1}, false},
        {"VARIANT_FALSE", {VARIANT_FALSE}, false},
        {"switched back", {VARIANT_TRUE, VARIANT_FALSE}, false},
    };
    const COLORREF white = RGB(255, 255, 255);
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    // If the system button face colour were white, the test could not tell the two outcomes apart.
    ASSERT_NE(face, white);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HostWindow host;
        TestPage page;
        ASSERT_NE(page.Create(host.hwnd), nullptr);
        for (VARIANT_BOOL value : c.calls) EXPECT_EQ(page.SetWhiteBackground(value), S_OK);
        // SetWhiteBackground alone makes no brush; the brush is made on the first colour request.
        EXPECT_EQ(page.Brush(), nullptr) << "no brush before the first colour request";

        HWND label = ::GetDlgItem(page.m_hWnd, IDC_PP_STATIC);
        COLORREF expected = c.white ? white : face;
        // The dialog background and the static label must get the same colour.
        EXPECT_EQ(BrushColor(AskColour(page.m_hWnd, WM_CTLCOLORDLG, page.m_hWnd)), expected);
        EXPECT_EQ(BrushColor(AskColour(page.m_hWnd, WM_CTLCOLORSTATIC, label)), expected);
        HBRUSH made = page.Brush();
        EXPECT_NE(made, nullptr) << "the brush is made on the first colour request";
        AskColour(page.m_hWnd, WM_CTLCOLORDLG, page.m_hWnd);
        // A second request returns the same handle, so no new brush is made each time.
        EXPECT_EQ(page.Brush(), made) << "and only once";
        page.DestroyWindow();
    }
}

TEST(PellPropPageTest, GetChildrenHandsOverAnEmptyArray)
{
    TestPage page;
    // A null out parameter is refused with E_POINTER.
    EXPECT_EQ(page.GetChildren(nullptr), E_POINTER);

    // Starting from a non-null sentinel shows that the method writes the pointer, rather than the
    // test relying on a null start.
    SAFEARRAY* children = reinterpret_cast<SAFEARRAY*>(1);
    ASSERT_EQ(page.GetChildren(&children), S_OK);
    ASSERT_NE(children, nullptr);
    EXPECT_EQ(::SafeArrayGetDim(children), 1u);
    VARTYPE type = VT_EMPTY;
    EXPECT_EQ(::SafeArrayGetVartype(children, &type), S_OK);
    EXPECT_EQ(type, VT_BSTR);
    // The starting values differ from the expected results, so bounds left unchanged would fail.
    LONG lower = -1, upper = 0;
    EXPECT_EQ(::SafeArrayGetLBound(children, 1, &lower), S_OK);
    EXPECT_EQ(::SafeArrayGetUBound(children, 1, &upper), S_OK);
    EXPECT_EQ(lower, 0);
    // An empty one-dimensional array reports an upper bound one below its lower bound: 0 and -1.
    EXPECT_EQ(upper, -1) << "no elements";
    // The array is handed over to the caller, who destroys it.
    EXPECT_EQ(::SafeArrayDestroy(children), S_OK) << "the caller owns and destroys it";
}

// Both interfaces are reached through the page's own QueryInterface. Nothing is released, because
// the page's counts are fixed.
TEST(PellPropPageTest, QueryInterfaceOfTheTwoStyleInterfaces)
{
    TestPage page;
    IPropertyPageStyle* style = nullptr;
    IPropertyPageChildrens* childrens = nullptr;
    ASSERT_EQ(page.QueryInterface(__uuidof(IPropertyPageStyle), reinterpret_cast<void**>(&style)), S_OK);
    ASSERT_EQ(page.QueryInterface(__uuidof(IPropertyPageChildrens), reinterpret_cast<void**>(&childrens)), S_OK);
    EXPECT_EQ(style->SetWhiteBackground(VARIANT_TRUE), S_OK);
    SAFEARRAY* children = nullptr;
    EXPECT_EQ(childrens->GetChildren(&children), S_OK);
    ::SafeArrayDestroy(children);
}

#endif

// What the page's window saw of the brush when it went.
WNDPROC g_pageProc = nullptr;
// Set by WatchPageEnd when the page window receives WM_DESTROY.
bool g_pageDestroyed = false;
bool g_brushAliveAtDestroy = false;

// Subclass procedure for the page window. At WM_DESTROY it notes whether the watched handle is
// still a brush, then passes every message to the saved procedure so the base keeps handling them.
LRESULT CALLBACK WatchPageEnd(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        g_pageDestroyed = true;
        // GetObjectType reports OBJ_BRUSH only while the brush has not been deleted.
        g_brushAliveAtDestroy = g_watchedBrush && ::GetObjectType(g_watchedBrush) == OBJ_BRUSH;
    }
    return ::CallWindowProcW(g_pageProc, hwnd, message, wParam, lParam);
}

// A host may release the page before it deactivates it: the window goes with the object, before the
// brush it paints with, and never reaches the freed object.
TEST(PellPropPageTest, APageReleasedWhileItsWindowLivesTakesTheWindowFirst)
{
    HostWindow host;
    g_watchedBrush = nullptr;
    g_pageDestroyed = false;
    g_brushAliveAtDestroy = false;
    auto page = std::make_unique<TestPage>();
    HWND hwnd = page->Create(host.hwnd);
    ASSERT_NE(hwnd, nullptr);
#if MENDPANE_EDITION != 8
    page->SetWhiteBackground(VARIANT_TRUE);
    // The colour request forces the brush to be made, so there is a brush to watch.
    AskColour(hwnd, WM_CTLCOLORDLG, hwnd);
    g_watchedBrush = page->Brush();
    ASSERT_NE(g_watchedBrush, nullptr);
#endif
    // Subclassing after Create means only the window's end is observed. SetWindowLongPtrW returns
    // the previous procedure, which is kept for forwarding.
    g_pageProc = reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WatchPageEnd)));
    // Destroying the object while its window lives must destroy the window during destruction,
    // with the brush still alive at WM_DESTROY and deleted afterwards.
    page.reset();
    EXPECT_FALSE(::IsWindow(hwnd)) << "the window outlived its object";
    EXPECT_TRUE(g_pageDestroyed);
#if MENDPANE_EDITION != 8
    EXPECT_TRUE(g_brushAliveAtDestroy) << "the brush went while the window could still paint with it";
    EXPECT_EQ(::GetObjectType(g_watchedBrush), 0u) << "the brush goes with the page";
#endif
    // Cleared so later release logging does not inspect a handle that has been freed.
    g_watchedBrush = nullptr;
}

TEST(PellPropPageTest, DestructionDeletesTheBrushThenReleasesPageHostThenRack)
{
    // The fakes are declared outside the inner scope, so they outlive the page and can record its
    // releases.
    FakeRack rack;
    FakePageHost pageHost;
    g_releases.clear();
    g_watchedBrush = nullptr;
    {
        HostWindow host;
        auto page = std::make_unique<TestPage>();
        ASSERT_NE(page->Create(host.hwnd), nullptr);
        page->Hold(&rack, &pageHost);
        // A count of 2 is the test's own reference plus the page's.
        EXPECT_EQ(rack.refs, 2);
        EXPECT_EQ(pageHost.refs, 2);
#if MENDPANE_EDITION != 8
        // Makes the brush and watches it, so each release entry shows whether the brush had
        // already been deleted.
        AskColour(page->m_hWnd, WM_CTLCOLORDLG, page->m_hWnd);
        g_watchedBrush = page->Brush();
        ASSERT_NE(g_watchedBrush, nullptr);
#endif
        // The window is destroyed first, then the object; the releases come from the page's
        // destructor.
        page->DestroyWindow();
        page.reset();
    }
    EXPECT_EQ(rack.refs, 1);
    EXPECT_EQ(pageHost.refs, 1);
    // Entries without the "(brush still alive)" suffix prove the brush was deleted before either
    // release. The page host is released before the rack.
    EXPECT_EQ(g_releases, (std::vector<std::string>{"page host", "rack"}));
    g_watchedBrush = nullptr;
}

} // namespace
