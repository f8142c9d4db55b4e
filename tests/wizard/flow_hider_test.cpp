// Which windows the window hider takes away while the tester points: the host's process's windows, or,
// when the wizard's sheet is not one of them, also the sheet and every window it owns.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "wizard/WindowHider.h"

namespace {

// Visible top-level windows of this thread, owned as the test asks; destroyed with the object.
class Windows {
public:
    // Registers the window class once, on the first call, through the static lambda. Windows are
    // top-level WS_POPUP windows, and owner builds the owner chains the hider follows.
    HWND Add(HWND owner = nullptr, bool visible = true)
    {
        static const ATOM cls = [] {
            WNDCLASSEXW wc{sizeof(wc)};
            wc.lpfnWndProc = ::DefWindowProcW;
            wc.hInstance = ::GetModuleHandleW(nullptr);
            wc.lpszClassName = L"HiderTestWindow";
            return ::RegisterClassExW(&wc);
        }();
        HWND hwnd = ::CreateWindowExW(0, MAKEINTATOM(cls), L"", WS_POPUP | (visible ? WS_VISIBLE : 0), 0, 0, 50, 50, owner,
                                      nullptr, ::GetModuleHandleW(nullptr), nullptr);
        created_.push_back(hwnd);
        return hwnd;
    }
    // Windows are destroyed newest first, so owned windows go before their owners.
    ~Windows()
    {
        for (auto it = created_.rbegin(); it != created_.rend(); ++it) ::DestroyWindow(*it);
    }

private:
    std::vector<HWND> created_;
};

bool Holds(const std::vector<HWND>& list, HWND window) { return std::find(list.begin(), list.end(), window) != list.end(); }

TEST(WindowHider, FilterByProcessOrByOwnerChain)
{
    Windows w;
    HWND sheet = w.Add();
    HWND owned = w.Add(sheet);
    HWND ownedTwice = w.Add(owned);
    HWND other = w.Add();

    struct Case {
        const char* what;
        WindowHider::FilterMode mode;
        ULONG_PTR value;
        HWND window;
        bool passes;
    };
    // In process mode a window passes when its process id equals the value; 0 and self + 4 stand
    // for process ids that match nothing here.
    const ULONG_PTR self = ::GetCurrentProcessId();
    const Case cases[] = {
        {"a window of the process", WindowHider::kWindowsOfProcess, self, other, true},
        {"process 0 passes nothing", WindowHider::kWindowsOfProcess, 0, other, false},
        {"another process", WindowHider::kWindowsOfProcess, self + 4, other, false},
        {"the filter window itself", WindowHider::kWindowsOwnedBy, reinterpret_cast<ULONG_PTR>(sheet), sheet, true},
        {"owned by it", WindowHider::kWindowsOwnedBy, reinterpret_cast<ULONG_PTR>(sheet), owned, true},
        {"owned through another window", WindowHider::kWindowsOwnedBy, reinterpret_cast<ULONG_PTR>(sheet), ownedTwice, true},
        {"not owned by it", WindowHider::kWindowsOwnedBy, reinterpret_cast<ULONG_PTR>(sheet), other, false},
        {"its owner is not owned by it", WindowHider::kWindowsOwnedBy, reinterpret_cast<ULONG_PTR>(owned), sheet, false},
        {"no filter window", WindowHider::kWindowsOwnedBy, 0, sheet, false},
        {"no window", WindowHider::kWindowsOwnedBy, reinterpret_cast<ULONG_PTR>(sheet), nullptr, false},
    };
    for (const Case& c : cases) {
        // A new hider for each case, so no case depends on another.
        WindowHider hider(c.mode, c.value);
        EXPECT_EQ(c.passes, hider.Passes(c.window)) << c.what;
    }
}

TEST(WindowHider, CollectsTheSheetsWindowsWhenTheHostIsElsewhere)
{
    Windows w;
    HWND sheet = w.Add();
    HWND owned = w.Add(sheet);
    HWND hiddenOwned = w.Add(sheet, false);
    HWND other = w.Add();

    // No host window: the host's process is unknown, so only the wizard's own windows go.
    WindowHider hider(WindowHider::kWindowsOfProcess, ::GetCurrentProcessId());
    // With no host window, only the sheet and the visible windows it owns are collected.
    hider.Collect(sheet, nullptr);
    EXPECT_TRUE(Holds(hider.Windows(), sheet));
    EXPECT_TRUE(Holds(hider.Windows(), owned));
    EXPECT_FALSE(Holds(hider.Windows(), hiddenOwned)) << "only visible windows are collected";
    EXPECT_FALSE(Holds(hider.Windows(), other));

    // SW_SHOWNA shows the windows again without activating them. hiddenOwned stays hidden because
    // it was never collected.
    hider.ShowAll(SW_HIDE);
    EXPECT_FALSE(::IsWindowVisible(sheet));
    EXPECT_FALSE(::IsWindowVisible(owned));
    EXPECT_TRUE(::IsWindowVisible(other));
    hider.ShowAll(SW_SHOWNA);
    EXPECT_TRUE(::IsWindowVisible(sheet));
    EXPECT_TRUE(::IsWindowVisible(owned));
    EXPECT_FALSE(::IsWindowVisible(hiddenOwned));
    // Forget empties the list without showing or hiding anything.
    hider.Forget();
    EXPECT_TRUE(hider.Windows().empty());
}

TEST(WindowHider, CollectsTheHostsWindowsWithTheSheetInTheHostsProcess)
{
    Windows w;
    HWND host = w.Add();
    HWND sheet = w.Add();
    HWND other = w.Add();
    HWND hidden = w.Add(nullptr, false);

    WindowHider hider(WindowHider::kWindowsOfProcess, ::GetCurrentProcessId());
    // The sheet is in the host's process, so the process enumeration already lists it and it is
    // not added a second time.
    hider.Collect(sheet, host);
    const std::vector<HWND>& list = hider.Windows();
    for (HWND window : {host, sheet, other}) EXPECT_TRUE(Holds(list, window));
    EXPECT_FALSE(Holds(list, hidden));
    // One enumeration only: every window appears once.
    EXPECT_EQ(1, std::count(list.begin(), list.end(), sheet));
}

} // namespace
