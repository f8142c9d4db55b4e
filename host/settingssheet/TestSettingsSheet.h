#pragma once
// The host's Test Settings sheet, as the settings pages meet it: a top-level window captioned "Test Settings"
// with a tab control (TCN_SELCHANGE to the sheet), a container window that is every page's parent, and the
// buttons OK, Cancel, Apply (0x3021) and Help. Pages are IPropertyPage objects, named by a page specifier or
// added directly; each gets a site of its own that records what the page reports, the objects a page expects
// (a rack client that gives the rack, and the host's page-host object), and is activated when its tab is
// first shown. OK and Apply call the Apply of every page whose IsPageDirty answers S_OK, in tab order, shown
// or not, from inside the sheet's own command handling; a clean page is not applied.
// A sheet may also deactivate the page whose tab is left and activate it again when its tab comes back, as
// the property-page contract allows (SetDeactivateOnTabChange).
#include <windows.h>
#include <ocidl.h>

#include <string>
#include <vector>

#include "ObjectRack.h"
#include "com/ComPtr.h"

namespace standin {

class TestSettingsSheet {
public:
    static constexpr int kApplyNow = 0x3021;
    static constexpr int kTabControl = 0x3020;
    static constexpr int kContainer = 0x3022;
    // A message the tests send to see how often it reaches the sheet's own procedure.
    static constexpr UINT kProbeMessage = WM_APP + 0x1A0;
    // Asks the sheet to apply its pages with changes outside its OK and Apply handling (as a host may when it
    // closes).
    static constexpr UINT kApplyWithoutCommand = WM_APP + 0x1A1;

    // The rack goes to the pages (through the rack client among their objects) and to the specifiers.
    explicit TestSettingsSheet(IObjectRack* rack);
    ~TestSettingsSheet();
    TestSettingsSheet(const TestSettingsSheet&) = delete;
    TestSettingsSheet& operator=(const TestSettingsSheet&) = delete;

    // Adds a tab for the page: SetPageSite, SetObjects, GetPageInfo (the tab text). Before Create only.
    HRESULT AddPage(IPropertyPage* page);
    // Creates the specifier, hands it the rack, asks GetPages and adds each page it names, created by CLSID.
    HRESULT AddPagesFromSpecifier(const wchar_t* progId);
    // The host's page-host object that goes with the pages' objects; none: no page host is handed.
    void SetPageHost(IUnknown* pageHost) { m_pageHost = pageHost; }

    // Makes the window (owned by owner) and shows the first page.
    bool Create(HWND owner = nullptr);
    // Runs the sheet's message loop until the window is gone: IDOK after OK, IDCANCEL otherwise. A message for
    // the current page goes to the page's TranslateAccelerator first; what the page leaves gets the sheet's
    // dialog keys (Tab through the sheet, Enter for OK, Escape for Cancel).
    int RunModal();
    // Create and RunModal.
    int DoModal(HWND owner = nullptr);
    // Deactivates and lets go of every page while the window stays (as a host may before it closes).
    void ReleasePages();
    // Shows tab i as a click on it would (the tab control's own notification reaches the sheet).
    void SelectTab(int index);
    // On: a tab change deactivates the page that was shown (its window goes) before the new one shows, and a
    // page whose tab comes back is activated again on the same object. Off (the start): pages stay activated
    // and are only hidden.
    void SetDeactivateOnTabChange(bool on) { m_deactivateOnTabChange = on; }

    HWND Window() const { return m_hwnd; }
    HWND Container() const { return m_container; }
    // The page window of tab i once it was activated (the container's i-th dialog child), else null.
    HWND PageWindow(int index) const;
    // The page window on show in the sheet window, or null; from any thread, with the window alone.
    static HWND ShownPage(HWND sheet);
    size_t PageCount() const { return m_pages.size(); }
    IPropertyPage* Page(int index) const { return m_pages[static_cast<size_t>(index)].page; }

    // What the pages reported and what the sheet did, one line each: "page<i>.OnStatusChange(<flags>)",
    // "page<i>.Activate=<hr as hex>", "page<i>.Deactivate=<hr as hex>", "page<i>.Apply=<hr as hex>".
    std::vector<std::wstring> Log() const { return m_log; }
    void ClearLog() { m_log.clear(); }
    // How often kProbeMessage reached the sheet's own procedure.
    int ProbeCount() const { return m_probeCount; }
    // The title each page gave in GetPageInfo, and the size.
    std::wstring PageTitle(int index) const { return m_pages[static_cast<size_t>(index)].title; }
    SIZE PageSize(int index) const { return m_pages[static_cast<size_t>(index)].size; }

private:
    struct PageSlot {
        CComPtr<IPropertyPage> page;
        CComPtr<IPropertyPageSite> site;
        std::wstring title;
        SIZE size{0, 0};
        bool active = false;
    };
    class Site;
    class RackClient;

    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void ShowPage(int index);
    // The Apply of every page with changes, activated or not; true when all succeeded.
    bool ApplyAll();
    bool AnyPageDirty() const;
    RECT PageRect() const;
    void Record(std::wstring line) { m_log.push_back(std::move(line)); }

    CComPtr<IObjectRack> m_rack;
    CComPtr<IUnknown> m_rackClient;
    CComPtr<IUnknown> m_pageHost;
    std::vector<PageSlot> m_pages;
    HWND m_hwnd = nullptr;
    HWND m_container = nullptr;
    HWND m_tab = nullptr;
    int m_current = -1;
    int m_result = IDCANCEL;
    int m_probeCount = 0;
    bool m_deactivateOnTabChange = false;
    std::vector<std::wstring> m_log;
};

} // namespace standin
