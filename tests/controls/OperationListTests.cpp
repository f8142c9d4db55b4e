// The recovery-operation list over the host's action components: the type and details of every kind of
// operation, the restart row, the key names of keyboard operations, and the fills that stop (a button action
// without a text label, an unknown type, a failing component).
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "support/StandinChecks.h"
#include "ControlTestSupport.h"
#include "HostContracts.h"
#include "StandinScript.h"
#include "com/ComBSTR.h"
#include "com/ComPtr.h"
#include "com/ComVariant.h"
#include "controls/RecoveryActionListCtrl.h"

namespace {

using Rows = std::vector<std::vector<std::wstring>>;
using Action = CComPtr<IRecoveryAction>;

// Packs the key code into the low word with a flag above it; the list names each key such a value
// carries.
constexpr DWORD Down(WORD key) { return 0x10000 | key; }
// A key release: the same key code with other high bits; the list skips these, as
// NamesKeysAndSkipsKeyUps shows.
constexpr DWORD Up(WORD key) { return 0x30000 | key; }

// A zero-based VT_BSTR array; SafeArrayPutElement copies each BSTR, so the temporary CComBSTR may
// free its own, and the caller destroys the array.
SAFEARRAY* Texts(const std::vector<std::wstring>& texts)
{
    SAFEARRAY* array = ::SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(texts.size()));
    for (LONG i = 0; i < static_cast<LONG>(texts.size()); ++i) {
        CComBSTR text(texts[i].c_str());
        ::SafeArrayPutElement(array, &i, text.m_str);
    }
    return array;
}

// An action of a kind the list does not know.
class StrangeAction : public IRecoveryAction {
public:
    // Reports whatever type it is given (4 or -1 in the tests) so the list meets a type it has no
    // row for.
    explicit StrangeAction(long type) : type_(type) {}
    virtual ~StrangeAction() = default;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        // Answers only IUnknown and IRecoveryAction; the out pointer is cleared first so a refusal
        // leaves null.
        if (iid != IID_IUnknown && iid != __uuidof(IRecoveryAction)) return E_NOINTERFACE;
        *out = static_cast<IRecoveryAction*>(this);
        AddRef();
        return S_OK;
    }
    // Starts from 0; wrapping the new object in an Action adds the first reference, and the last
    // Release deletes it.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        ULONG left = --references_;
        if (!left) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE GetType(long* type) override
    {
        *type = type_;
        return S_OK;
    }

private:
    long type_;
    ULONG references_ = 0;
};

class OperationList : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The script object is created and reset so answers and failures set by earlier tests do
        // not carry over.
        ASSERT_EQ(S_OK, script_.CoCreateInstance(CLSID_StandinScript));
        script_->Reset();
        ASSERT_TRUE(list_.Create(LVS_REPORT | WS_CHILD | WS_VISIBLE, CRect(0, 0, 380, 200), &host_, 50));
    }
    void TearDown() override
    {
        // Fails the test if the script recorded message boxes it was not told to expect.
        standincheck::ExpectNoUnexpectedMessageBoxes(script_);
        if (script_) script_->Reset();
    }

    // Uses EXPECT rather than ASSERT, since an ASSERT cannot return from a function that returns a
    // value; a failed creation leaves a null pointer.
    template <class I>
    CComPtr<I> Make(const wchar_t* progId)
    {
        CComPtr<I> object;
        EXPECT_EQ(S_OK, object.CoCreateInstance(progId));
        return object;
    }
    // Queries for IRecoveryAction; an object without it gives a null Action, which the list meets
    // as a missing operation.
    Action AsAction(IUnknown* object)
    {
        CComQIPtr<IRecoveryAction> action(object);
        return Action(action.p);
    }

    // Arguments are [label, "Click"]; the label may be any VARIANT so a non-text label can be
    // tried.
    Action ClickButton(const VARIANT& label)
    {
        auto accessor = Make<IObjectAccessorRecoveryAction>(L"Orrin.ObjectAccessorRecoveryAction");
        SAFEARRAY* arguments = ::SafeArrayCreateVector(VT_VARIANT, 0, 2);
        LONG i = 0;
        ::SafeArrayPutElement(arguments, &i, const_cast<VARIANT*>(&label));
        CComVariant click(L"Click");
        i = 1;
        ::SafeArrayPutElement(arguments, &i, &click);
        accessor->put_Arguments(arguments);
        ::SafeArrayDestroy(arguments);
        return AsAction(accessor);
    }
    Action ClickButton(const wchar_t* label) { return ClickButton(CComVariant(label)); }
    // A zero-length argument array: a button action with no label at all.
    Action ClickWithoutArguments()
    {
        auto accessor = Make<IObjectAccessorRecoveryAction>(L"Orrin.ObjectAccessorRecoveryAction");
        SAFEARRAY* arguments = ::SafeArrayCreateVector(VT_VARIANT, 0, 0);
        accessor->put_Arguments(arguments);
        ::SafeArrayDestroy(arguments);
        return AsAction(accessor);
    }
    Action CallFunction(const wchar_t* library, const wchar_t* function)
    {
        auto call = Make<IFunctionCallRecoveryAction>(L"Orrin.FunctionCallRecoveryAction");
        call->put_Library(CComBSTR(library));
        call->put_FunctionName(CComBSTR(function));
        return AsAction(call);
    }
    // An empty name list still gives a row, with empty details.
    Action CloseProcesses(const std::vector<std::wstring>& names)
    {
        auto processes = Make<IProcessControlRecoveryAction>(L"Orrin.ProcessControlRecoveryAction");
        SAFEARRAY* array = Texts(names);
        processes->put_ProcessNames(array);
        ::SafeArrayDestroy(array);
        return AsAction(processes);
    }
    // Each event goes in as one VT_UI4 element, in order.
    Action PressKeys(const std::vector<DWORD>& events)
    {
        auto keyboard = Make<IKeyboardSimulatorRecoveryAction>(L"Orrin.KeyBoardSimulatorRecoveryAction");
        SAFEARRAY* array = ::SafeArrayCreateVector(VT_UI4, 0, static_cast<ULONG>(events.size()));
        for (LONG i = 0; i < static_cast<LONG>(events.size()); ++i) {
            ULONG value = events[i];
            ::SafeArrayPutElement(array, &i, &value);
        }
        keyboard->put_KeyEvents(array);
        ::SafeArrayDestroy(array);
        return AsAction(keyboard);
    }
    // Makes the named component method return E_FAIL until the script is reset.
    void Fail(const wchar_t* method) { script_->InjectFailure(CComBSTR(method), E_FAIL, -1); }

    // Reads the Type and Details texts of every row, top to bottom.
    Rows ReadRows()
    {
        Rows rows;
        for (int r = 0; r < list_.GetItemCount(); ++r)
            rows.push_back({list_.GetItemText(r, 0).str(), list_.GetItemText(r, 1).str()});
        return rows;
    }

    CComPtr<IHostScript> script_;
    ctltest::HostWindow host_;
    RecoveryActionListCtrl list_;
};

TEST_F(OperationList, ShowsEveryKindOfOperationAndTheRestartRow)
{
    struct Case {
        const char* name;
        std::function<std::vector<Action>()> operations;
        bool restart;
        Rows expected;
    };
    const Case cases[] = {
        {"button", [&] { return std::vector<Action>{ClickButton(L"OK")}; }, false,
         {{L"Keyboard click", L"Click button with label: OK "}}},
        {"function in the repository",
         [&] { return std::vector<Action>{CallFunction(L"[PX];;Libraries\\recovery.vbs", L"CloseDialog")}; }, false,
         {{L"Function call", L"[Lumbra] Libraries\\recovery.vbs::CloseDialog"}}},
        {"processes", [&] { return std::vector<Action>{CloseProcesses({L"notepad.exe", L"calc.exe"})}; }, false,
         {{L"Close process", L"notepad.exe;calc.exe"}}},
        {"no processes", [&] { return std::vector<Action>{CloseProcesses({})}; }, false, {{L"Close process", L""}}},
        {"keys", [&] { return std::vector<Action>{PressKeys({Down(VK_CONTROL), Down('A'), Up('A'), Up(VK_CONTROL)})}; },
         false, {{L"Keyboard click", L"Control + A"}}},
        {"all kinds in order, then the restart",
         [&] {
             // Rows follow the vector's order, and the restart row comes after them all.
             return std::vector<Action>{PressKeys({Down(VK_RETURN), Up(VK_RETURN)}), ClickButton(L"Retry"),
                                        CloseProcesses({L"app.exe"})};
         },
         true,
         {{L"Keyboard click", L"Enter"},
          {L"Keyboard click", L"Click button with label: Retry "},
          {L"Close process", L"app.exe"},
          {L"Restart Microsoft Windows", L""}}},
        {"restart alone", [&] { return std::vector<Action>{}; }, true, {{L"Restart Microsoft Windows", L""}}},
        {"nothing", [&] { return std::vector<Action>{}; }, false, {}},
    };
    // The same list is filled by every case and each expects only its own rows, so every fill
    // replaces the rows already shown.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(list_.FillOperationList(c.operations(), c.restart));
        EXPECT_EQ(c.expected, ReadRows());
    }
    // The columns are made once, however often the list is filled.
    EXPECT_EQ(2, list_.GetHeaderCtrl()->GetItemCount());
    // Reads each column's title into a 32-character buffer.
    LVCOLUMNW column{};
    wchar_t title[32] = {};
    column.mask = LVCF_TEXT;
    column.pszText = title;
    column.cchTextMax = 32;
    ASSERT_TRUE(list_.GetColumn(0, &column));
    EXPECT_STREQ(L"Type", title);
    ASSERT_TRUE(list_.GetColumn(1, &column));
    EXPECT_STREQ(L"Details", title);
    EXPECT_TRUE(list_.GetExtendedStyle() & LVS_EX_FULLROWSELECT);
}

TEST_F(OperationList, ProcessNamesOfEveryElementTypeTheHostMayHandOver)
{
    // Names come as BSTRs or as VARIANTs holding them; an array of anything else is an operation the list
    // cannot show, and it stops there.
    struct Case {
        long type;
        Rows expected;
    };
    const Rows shown{{L"Close process", L"notepad.exe;calc.exe"}, {L"Keyboard click", L"Enter"}};
    // Names as BSTRs or VARIANTs give the full row; a VT_I4 array gives the process row with empty
    // details and stops the fill, so the keyboard row is missing.
    const Case cases[] = {{VT_BSTR, shown}, {VT_VARIANT, shown}, {VT_I4, {{L"Close process", L""}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        std::vector<Action> operations{CloseProcesses({L"notepad.exe", L"calc.exe"}), PressKeys({Down(VK_RETURN), Up(VK_RETURN)})};
        // The answer is cleared right after the fill, so the type only affects this fill.
        ASSERT_EQ(S_OK, script_->SetAnswer(CComBSTR(L"Host.TextArrayType"), CComVariant(c.type)));
        list_.FillOperationList(operations, false);
        ASSERT_EQ(S_OK, script_->SetAnswer(CComBSTR(L"Host.TextArrayType"), CComVariant()));
        EXPECT_EQ(c.expected, ReadRows());
    }
}

TEST_F(OperationList, FunctionLibraryIsShownAsStoredWhenItCannotBeResolved)
{
    // With the path not resolved the library is shown in its stored form, and the fill still
    // succeeds.
    Fail(L"PluginManager.ResolvePath");
    EXPECT_TRUE(list_.FillOperationList({CallFunction(L"[PX];;Libraries\\recovery.vbs", L"CloseDialog")}, false));
    EXPECT_EQ((Rows{{L"Function call", L"[PX];;Libraries\\recovery.vbs::CloseDialog"}}), ReadRows());
}

// The widths the list asks its control for, seen on the way in.
LRESULT CALLBACK RecordColumnWidths(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR log)
{
    // Logs each (column, width) pair. The low word is read as a short so the negative
    // LVSCW_AUTOSIZE and LVSCW_AUTOSIZE_USEHEADER values survive; the message is then passed on so
    // the widths still apply.
    if (message == LVM_SETCOLUMNWIDTH)
        reinterpret_cast<std::vector<std::pair<int, int>>*>(log)->emplace_back(static_cast<int>(wParam),
                                                                              static_cast<short>(LOWORD(lParam)));
    return ::DefSubclassProc(hwnd, message, wParam, lParam);
}

TEST_F(OperationList, TypeColumnFitsItsRowsOrItsHeader)
{
    using Widths = std::vector<std::pair<int, int>>;
    struct Case {
        const char* name;
        std::function<std::vector<Action>()> operations;
        Widths asked;
    };
    // With operations the type column is sized to its rows; with only the restart row both columns
    // also take their header into account.
    const Case cases[] = {
        {"operations", [&] { return std::vector<Action>{CloseProcesses({L"a.exe"})}; },
         {{0, LVSCW_AUTOSIZE}, {1, LVSCW_AUTOSIZE_USEHEADER}}},
        {"restart alone", [&] { return std::vector<Action>{}; },
         {{0, LVSCW_AUTOSIZE_USEHEADER}, {1, LVSCW_AUTOSIZE_USEHEADER}}},
    };
    Widths asked;
    // Subclass id 1, with the vector as reference data for the recorder.
    ASSERT_TRUE(::SetWindowSubclass(list_.m_hWnd, RecordColumnWidths, 1, reinterpret_cast<DWORD_PTR>(&asked)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        asked.clear();
        EXPECT_TRUE(list_.FillOperationList(c.operations(), true));
        EXPECT_EQ(c.asked, asked);
    }
    ::RemoveWindowSubclass(list_.m_hWnd, RecordColumnWidths, 1);
    // Sized to its contents, the column shows the longest row whole.
    const int restartWidth = static_cast<int>(
        list_.SendMessage(LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(L"Restart Microsoft Windows")));
    // Filled again without the recorder, so the widths are applied and can be read back.
    ASSERT_TRUE(list_.FillOperationList({CloseProcesses({L"a.exe"})}, true));
    EXPECT_GE(list_.GetColumnWidth(0), restartWidth);
}

TEST_F(OperationList, StopsAtAnOperationItCannotShow)
{
    struct Case {
        const char* name;
        std::function<std::vector<Action>()> operations;
        const wchar_t* failing; // a component method made to fail, or null
        Rows expected;
    };
    const Case cases[] = {
        {"button without arguments", [&] { return std::vector<Action>{CloseProcesses({L"a.exe"}), ClickWithoutArguments()}; },
         nullptr, {{L"Close process", L"a.exe"}, {L"Keyboard click", L""}}},
        {"button label not a text", [&] { return std::vector<Action>{ClickButton(CComVariant(42L)), CloseProcesses({L"a.exe"})}; },
         nullptr, {{L"Keyboard click", L""}}},
        {"unknown type",
         [&] { return std::vector<Action>{ClickButton(L"OK"), Action(new StrangeAction(4)), ClickButton(L"Never")}; }, nullptr,
         {{L"Keyboard click", L"Click button with label: OK "}}},
        {"negative type", [&] { return std::vector<Action>{Action(new StrangeAction(-1))}; }, nullptr, {}},
        {"missing operation", [&] { return std::vector<Action>{ClickButton(L"OK"), Action()}; }, nullptr,
         {{L"Keyboard click", L"Click button with label: OK "}}},
        {"type not told", [&] { return std::vector<Action>{CloseProcesses({L"a.exe"}), PressKeys({Down('A')})}; },
         L"KeyboardAction.GetType", {{L"Close process", L"a.exe"}}},
        {"processes not told", [&] { return std::vector<Action>{CloseProcesses({L"a.exe"})}; },
         L"ProcessControlAction.get_ProcessNames", {{L"Close process", L""}}},
        {"keys not told", [&] { return std::vector<Action>{PressKeys({Down('A')})}; }, L"KeyboardAction.get_KeyEvents",
         {{L"Keyboard click", L""}}},
        {"function name not told", [&] { return std::vector<Action>{CallFunction(L"C:\\lib.vbs", L"F")}; },
         L"FunctionCallAction.get_FunctionName", {{L"Function call", L""}}},
        {"label not told", [&] { return std::vector<Action>{ClickButton(L"OK")}; }, L"ObjectAccessorAction.get_Arguments",
         {{L"Keyboard click", L""}}},
    };
    // The script is reset per case, so a failure injected earlier does not carry over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script_->Reset();
        std::vector<Action> operations = c.operations();
        if (c.failing) Fail(c.failing);
        // The restart row is asked for, and never added after a failure.
        EXPECT_FALSE(list_.FillOperationList(operations, true));
        EXPECT_EQ(c.expected, ReadRows());
    }
}

TEST_F(OperationList, NamesKeysAndSkipsKeyUps)
{
    struct Case {
        std::vector<DWORD> events;
        const wchar_t* details;
    };
    // Only presses are named, joined by " + "; a list of releases only gives empty details.
    const Case cases[] = {
        {{Down(VK_SHIFT), Down(VK_MENU), Down(VK_ESCAPE), Up(VK_ESCAPE), Up(VK_MENU), Up(VK_SHIFT)}, L"Shift + Alt + Esc"},
        {{Down(VK_F1), Up(VK_F1), Down(VK_F12), Down(VK_F5)}, L"F1 + F12 + F5"},
        {{Down('1'), Down('Z'), Down(VK_OEM_MINUS)}, L"1 + Z + -"},
        {{Up('A'), Up(VK_CONTROL)}, L""},
        // A key that gives no character adds nothing.
        {{Down(VK_LEFT), Down('B')}, L"B"},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE is given the details as a narrow string.
        SCOPED_TRACE(ctltest::Narrow(c.details));
        ASSERT_TRUE(list_.FillOperationList({PressKeys(c.events)}, false));
        EXPECT_EQ((Rows{{L"Keyboard click", c.details}}), ReadRows());
    }
}

TEST_F(OperationList, KeyNamesDoNotDependOnTheKeysHeldWhileFilling)
{
    // The thread's keyboard state, restored after the fill.
    BYTE saved[256] = {};
    ASSERT_TRUE(::GetKeyboardState(saved));
    BYTE held[256] = {};
    // Shift and Ctrl held down (high bit set) and Caps Lock toggled on (low bit set).
    held[VK_SHIFT] = held[VK_LSHIFT] = 0x80;
    held[VK_CONTROL] = held[VK_LCONTROL] = 0x80;
    held[VK_CAPITAL] = 0x01;
    ASSERT_TRUE(::SetKeyboardState(held));
    // The result is kept and the state restored before the assertion, so a failing fill does not
    // leave keys held for later tests.
    const bool filled = list_.FillOperationList({PressKeys({Down('1'), Down('Q'), Down(VK_OEM_2)})}, false);
    ::SetKeyboardState(saved);
    ASSERT_TRUE(filled);
    // The names come out unshifted: the 1 key, Q and the VK_OEM_2 character, whatever the held
    // keys.
    EXPECT_EQ((Rows{{L"Keyboard click", L"1 + Q + /"}}), ReadRows());
}

} // namespace
