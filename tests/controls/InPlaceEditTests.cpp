// The in-place edit over a list cell, used as a tester would: where it opens and what it shows, how it ends
// (Enter, Escape with a null text, a click elsewhere), the result its list's parent receives, and the edit
// object gone afterwards; also inside a property sheet's own loop, where Escape must not close the sheet.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>

#include "ControlTestIds.h"
#include "ControlTestSupport.h"
#include "controls/EditableListCtrl.h"
#include "controls/InPlaceEdit.h"
#include "support/DialogDriver.h"

namespace {

// Opens the edit over (wParam item, lParam column); answers the edit's window or 0.
constexpr UINT WM_TEST_EDIT = WM_APP + 1;
// The control id the opened edit must carry; the test that opens an edit over each kind of column
// compares it with GetDlgCtrlID of the edit window.
constexpr int kInPlaceEditId = 1179;

// One column's title, width in pixels and LVCFMT alignment, used both to build the list and to
// work out where the edit must be placed.
struct Column {
    const wchar_t* title;
    int width;
    int format;
};
// Widths 150, 90, 4 and 60 pixels. Summing the widths before a column gives its left offset in the
// row, e.g. column 3 starts at 150 + 90 + 4 = 244. The 4-pixel column is one the edit refuses to
// open over.
const Column kColumns[] = {
    {L"File", 150, LVCFMT_LEFT}, {L"Name", 90, LVCFMT_RIGHT}, {L"Tiny", 4, LVCFMT_LEFT}, {L"Centre", 60, LVCFMT_CENTER}};
// Three rows, one text per column, with column 2 always empty; row 2's texts are the ones the edit
// must show and select when it opens.
const wchar_t* const kRows[][4] = {
    {L"C:\\Tests\\one.wkz", L"First", L"", L"A"},
    {L"C:\\Tests\\two.wkz", L"Second", L"", L"B"},
    {L"[PX];;Tests\\three.wkz", L"Third", L"", L"C"},
};

// Shared by the dialog and the property-sheet page so both lists hold the same cells.
void FillList(CListCtrl& list)
{
    // Columns go in before any row, so that SetItemText for sub-items 1 to 3 has columns to land
    // in.
    for (int c = 0; c < 4; ++c) list.InsertColumn(c, kColumns[c].title, kColumns[c].format, kColumns[c].width);
    for (int r = 0; r < 3; ++r) {
        list.InsertItem(r, kRows[r][0]);
        for (int c = 1; c < 4; ++c) list.SetItemText(r, c, kRows[r][c]);
    }
}

// What the list's parent was told when an edit ended.
struct EndLog {
    // Record and Count take this lock, and the tests hold it while reading several fields, so the
    // values read together all come from one notification.
    std::mutex lock;
    // How many end notifications arrived; every test expects exactly one per edit it opened.
    int count = 0;
    int item = -1;
    int subItem = -1;
    // Empty when the notification's pszText was null, which is how an edit ended by Escape reports
    // that it sends no text; an empty string stays distinct from that.
    std::optional<std::wstring> text;
    // The notification's cchTextMax, expected to equal the length of the typed text when text is
    // sent.
    int length = -1;
    // The sending window, expected to be the list, not the edit.
    HWND from = nullptr;
    UINT_PTR fromId = 0;

    // Copies the text out of pszText rather than keeping the pointer, so the checks made later in
    // the driver's callback read a copy.
    void Record(const NMLVDISPINFOW* info)
    {
        std::lock_guard<std::mutex> hold(lock);
        ++count;
        item = info->item.iItem;
        subItem = info->item.iSubItem;
        text = info->item.pszText ? std::optional<std::wstring>(info->item.pszText) : std::nullopt;
        length = info->item.cchTextMax;
        from = info->hdr.hwndFrom;
        fromId = info->hdr.idFrom;
    }
    int Count()
    {
        std::lock_guard<std::mutex> hold(lock);
        return count;
    }
};

// The modal dialog used by most tests: the list is bound to IDC_EDIT_LIST, filled at init, and
// edits are opened and their endings logged through its message map.
class ListDialog : public CDialog {
public:
    ListDialog() : CDialog(IDD_LIST) {}
    CEditableListCtrl list;
    EndLog ended;

protected:
    void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, IDC_EDIT_LIST, list); }
    BOOL OnInitDialog() override
    {
        // The base OnInitDialog runs the data exchange that attaches list to its window, so it
        // must come before FillList.
        BOOL result = CDialog::OnInitDialog();
        FillList(list);
        return result;
    }
    // Handler for WM_TEST_EDIT: opens the edit over cell (wParam, lParam) and hands back its
    // window as the message result, or 0 when EditSubItem refuses the cell.
    LRESULT OnEdit(WPARAM wParam, LPARAM lParam)
    {
        CInPlaceEdit* edit = list.EditSubItem(static_cast<int>(wParam), static_cast<int>(lParam));
        return edit ? reinterpret_cast<LRESULT>(edit->m_hWnd) : 0;
    }
    // Logs each end-of-label-edit notification from the list; the result is set to 0 after the
    // text has been copied into the log.
    void OnEndEdit(NMHDR* header, LRESULT* result)
    {
        ended.Record(reinterpret_cast<NMLVDISPINFOW*>(header));
        *result = 0;
    }
    DECLARE_MESSAGE_MAP()
};

// Only LVN_ENDLABELEDITW notifications from the list's id are routed to OnEndEdit, so the log
// counts nothing from other controls.
BEGIN_MESSAGE_MAP(ListDialog, CDialog)
    ON_MESSAGE(WM_TEST_EDIT, OnEdit)
    ON_NOTIFY(LVN_ENDLABELEDITW, IDC_EDIT_LIST, OnEndEdit)
END_MESSAGE_MAP()

HWND StartEdit(drv::Ui& ui, HWND page, int item, int column)
{
    // A sent message, not a posted one, so its reply carries the HWND that OnEdit or SheetPageProc
    // put into the result; null means no edit opened.
    return reinterpret_cast<HWND>(ui.Send(page, WM_TEST_EDIT, static_cast<WPARAM>(item), column));
}

void TypeInto(drv::Ui& ui, HWND edit, const std::wstring& text) { ui.TypeInto(edit, text); }

// The focus window of the given GUI thread, or null when GetGUIThreadInfo fails; cbSize must be
// set before the call.
HWND Focus(DWORD thread)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    return ::GetGUIThreadInfo(thread, &info) ? info.hwndFocus : nullptr;
}

enum class Ending { Enter, Escape, FocusLoss };

// TearDown checks after every test that no CInPlaceEdit object is left, so an edit that survives
// its ending fails the test even when the test's own checks passed.
class InPlaceEditTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(0, CInPlaceEdit::InstanceCount()) << "an edit object was left behind"; }
    // Taken on the thread that builds the fixture; comparing the focus of this thread with the
    // edit window requires the dialog to run on it.
    DWORD uiThread_ = ::GetCurrentThreadId();
};

TEST_F(InPlaceEditTest, EndsOnEnterEscapeAndFocusLossAndDeletesItself)
{
    struct Case {
        Ending ending;
        bool textSent;
    };
    // Escape ends the edit with no text (a null pszText); Enter and moving the focus away both
    // send the typed text.
    const Case cases[] = {{Ending::Enter, true}, {Ending::Escape, false}, {Ending::FocusLoss, true}};
    const std::wstring typed = L"D:\\Recovery\\new.wkz";
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.ending));
        // A new dialog per case, so each log starts at a count of 0 and the final check counts
        // this case's notifications only.
        ListDialog dialog;
        // The first callable runs the modal loop; the second acts as the user and must close the
        // dialog with Cancel on every path so that DoModal returns.
        drv::Drive([&] { return dialog.DoModal(); },
                   [&](drv::Ui& ui) {
                       HWND d = ui.WaitDialog(IDD_LIST);
                       HWND list = ui.Item(d, IDC_EDIT_LIST);
                       HWND edit = StartEdit(ui, d, 1, 0);
                       ui.Expect(edit != nullptr, "an edit opens");
                       // Without an edit the checks below have nothing to act on, but Cancel is
                       // still clicked so the modal loop ends.
                       if (!edit) return ui.Click(d, IDCANCEL);
                       ui.ExpectEq(CInPlaceEdit::InstanceCount(), 1, "one edit object");
                       TypeInto(ui, edit, typed);
                       switch (c.ending) {
                       case Ending::Enter: ui.PressKey(edit, VK_RETURN); break;
                       case Ending::Escape: ui.PressKey(edit, VK_ESCAPE); break;
                       case Ending::FocusLoss:
                           // WM_NEXTDLGCTL with lParam TRUE gives the focus to IDC_OTHER through
                           // the dialog manager; that focus change is the third way an edit ends.
                           ui.Send(d, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(ui.Item(d, IDC_OTHER)), TRUE);
                           break;
                       }
                       // The notification is awaited instead of being checked at once after the
                       // key or the focus change.
                       ui.WaitUntil([&] { return dialog.ended.Count() == 1; }, "the end of the edit");
                       ui.Settle();
                       ui.Expect(!::IsWindow(edit), "the edit window is gone");
                       ui.ExpectEq(CInPlaceEdit::InstanceCount(), 0, "the edit object deleted itself");
                       // Enter and Escape reached the edit, so neither may have ended the dialog
                       // through its default or cancel handling.
                       ui.Expect(::IsWindowVisible(d) != FALSE, "the dialog stays open");
                       {
                           // Held across all the field checks so they read one consistent record.
                           std::lock_guard<std::mutex> hold(dialog.ended.lock);
                           ui.ExpectEq(dialog.ended.item, 1, "item");
                           ui.ExpectEq(dialog.ended.subItem, 0, "sub-item");
                           ui.Expect(dialog.ended.from == list, "sent for the list");
                           ui.ExpectEq(static_cast<long long>(dialog.ended.fromId), IDC_EDIT_LIST, "the list's id");
                           ui.ExpectEq(dialog.ended.text.has_value(), c.textSent, "text sent");
                           // The text and its length are only compared when the case sends text
                           // and a text arrived; a missing text is already reported by the check
                           // above.
                           if (c.textSent && dialog.ended.text) {
                               ui.ExpectEq(*dialog.ended.text, typed, "the typed text");
                               ui.ExpectEq(dialog.ended.length, static_cast<long long>(typed.size()), "its length");
                           }
                       }
                       ui.Click(d, IDCANCEL);
                   });
        // Checked after the dialog has closed, so ending the dialog with Cancel must not have
        // produced a second notification.
        EXPECT_EQ(1, dialog.ended.Count()) << "one notification";
    }
}

TEST_F(InPlaceEditTest, OpensOverTheCellWithItsTextAlignedAsTheColumn)
{
    struct Case {
        int column;
        DWORD alignment;
    };
    // ES_LEFT is 0, so masking the style with ES_RIGHT | ES_CENTER leaves 0 for the left-aligned
    // column 0 and the matching flag for columns 1 and 3.
    const Case cases[] = {{0, ES_LEFT}, {1, ES_RIGHT}, {3, ES_CENTER}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        ListDialog dialog;
        drv::Drive([&] { return dialog.DoModal(); },
                   [&](drv::Ui& ui) {
                       HWND d = ui.WaitDialog(IDD_LIST);
                       HWND list = ui.Item(d, IDC_EDIT_LIST);
                       // Row 2 is used so the cell's text, as stored, must appear unchanged in the
                       // edit.
                       HWND edit = StartEdit(ui, d, 2, c.column);
                       ui.Expect(edit != nullptr, "an edit opens");
                       if (!edit) return ui.Click(d, IDCANCEL);
                       ui.Expect(::GetParent(edit) == list, "a child of the list");
                       ui.ExpectEq(::GetDlgCtrlID(edit), kInPlaceEditId, "control id");
                       const DWORD style = static_cast<DWORD>(::GetWindowLongPtrW(edit, GWL_STYLE));
                       ui.ExpectEq(style & (ES_RIGHT | ES_CENTER), c.alignment, "alignment");
                       // The edit takes Enter itself, as a multi-line edit with ES_WANTRETURN,
                       // rather than leaving it to the dialog.
                       ui.Expect((style & ES_MULTILINE) && (style & ES_WANTRETURN), "a multi-line edit that takes Enter");
                       ui.ExpectEq(ui.WindowText(edit), kRows[2][c.column], "the cell's text");
                       // Start values that differ from the expected ones, so a reply that wrote
                       // nothing cannot pass.
                       DWORD first = 1, last = 0;
                       ui.Send(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&first), reinterpret_cast<LPARAM>(&last));
                       ui.ExpectEq(first, 0, "selected from the start");
                       ui.ExpectEq(last, static_cast<long long>(::wcslen(kRows[2][c.column])), "to the end");
                       ui.Expect(Focus(uiThread_) == edit, "the edit has the focus");

                       // Placed over the cell: 4 pixels into it, 3 pixels narrower than the column.
                       int offset = 0;
                       // Sum of the widths of the earlier columns. For column 3: offset 244, so
                       // the left edge is bounds.left + 248 and the width 60 - 3 = 57.
                       for (int i = 0; i < c.column; ++i) offset += kColumns[i].width;
                       // For LVM_GETITEMRECT, left holds the LVIR_ code on input; LVIR_BOUNDS asks
                       // for the whole row of item 2.
                       RECT bounds{LVIR_BOUNDS, 0, 0, 0};
                       ui.Send(list, LVM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&bounds));
                       RECT placed;
                       ::GetWindowRect(edit, &placed);
                       ::MapWindowPoints(nullptr, list, reinterpret_cast<POINT*>(&placed), 2);
                       ui.ExpectEq(placed.left, bounds.left + offset + 4, "left edge");
                       ui.ExpectEq(placed.right - placed.left, kColumns[c.column].width - 3, "width");
                       // Top and bottom follow the row exactly; only the horizontal placement is
                       // inset.
                       ui.ExpectEq(placed.top, bounds.top, "top edge");
                       ui.ExpectEq(placed.bottom, bounds.bottom, "bottom edge");

                       // Ends the edit before Cancel, so the object is gone by the time TearDown
                       // counts instances.
                       ui.PressKey(edit, VK_ESCAPE);
                       ui.WaitUntil([&] { return dialog.ended.Count() == 1; }, "the end of the edit");
                       ui.Click(d, IDCANCEL);
                   });
    }
}

TEST_F(InPlaceEditTest, RefusesCellsItCannotShow)
{
    struct Case {
        int item;
        int column;
    };
    const Case cases[] = {{7, 0}, {0, 4}, {0, -1}, {0, 2}}; // no such row, no such columns, a 4-pixel column
    ListDialog dialog;
    drv::Drive([&] { return dialog.DoModal(); },
               [&](drv::Ui& ui) {
                   HWND d = ui.WaitDialog(IDD_LIST);
                   for (const Case& c : cases) {
                       const std::string what = "cell " + std::to_string(c.item) + "," + std::to_string(c.column);
                       // Each refused cell answers a null window and must leave no edit object
                       // behind, checked case by case within one dialog.
                       ui.Expect(StartEdit(ui, d, c.item, c.column) == nullptr, what + " not edited");
                       ui.ExpectEq(CInPlaceEdit::InstanceCount(), 0, what + ": no edit object");
                   }
                   ui.Click(d, IDCANCEL);
               });
    // No edit opened, so no end notification may have reached the dialog.
    EXPECT_EQ(0, dialog.ended.Count());
}

TEST_F(InPlaceEditTest, GrowsWithItsTextUpToTheListsEdge)
{
    ListDialog dialog;
    drv::Drive([&] { return dialog.DoModal(); },
               [&](drv::Ui& ui) {
                   HWND d = ui.WaitDialog(IDD_LIST);
                   HWND list = ui.Item(d, IDC_EDIT_LIST);
                   HWND edit = StartEdit(ui, d, 0, 0);
                   ui.Expect(edit != nullptr, "an edit opens");
                   if (!edit) return ui.Click(d, IDCANCEL);
                   RECT before, client;
                   ::GetWindowRect(edit, &before);
                   ::MapWindowPoints(nullptr, list, reinterpret_cast<POINT*>(&before), 2);
                   ::GetClientRect(list, &client);
                   // Twelve W's fit in the column's 150 - 3 = 147 pixels, so the edit keeps its
                   // size.
                   TypeInto(ui, edit, std::wstring(12, L'W'));
                   RECT grown;
                   ::GetWindowRect(edit, &grown);
                   ::MapWindowPoints(nullptr, list, reinterpret_cast<POINT*>(&grown), 2);
                   ui.ExpectEq(grown.left, before.left, "left edge kept");
                   ui.ExpectEq(grown.right, before.right, "a short text fits");
                   // A text far wider than the list makes the edit grow to the right only.
                   TypeInto(ui, edit, std::wstring(120, L'W'));
                   ::GetWindowRect(edit, &grown);
                   ::MapWindowPoints(nullptr, list, reinterpret_cast<POINT*>(&grown), 2);
                   ui.Expect(grown.right > before.right, "widened for a long text");
                   // The growth stops at the list's client edge, not at the text's width.
                   ui.ExpectEq(grown.right, client.right, "up to the list's edge");
                   ui.PressKey(edit, VK_RETURN);
                   ui.WaitUntil([&] { return dialog.ended.Count() == 1; }, "the end of the edit");
                   ui.Click(d, IDCANCEL);
               });
}

// ---- inside a property sheet's own loop (the host's settings sheet runs its pages this way) -------------

struct SheetPage {
    // State one sheet page shares with the test: the list attached at init and its end log, owned
    // by the test's stack frame.
    CEditableListCtrl list;
    EndLog ended;
};

// A plain dialog procedure for the page; the SheetPage pointer lives in DWLP_USER and is stored
// there only at WM_INITDIALOG.
INT_PTR CALLBACK SheetPageProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* page = reinterpret_cast<SheetPage*>(::GetWindowLongPtrW(hwnd, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        // For a property-sheet page, WM_INITDIALOG's lParam points to the PROPSHEETPAGEW, whose
        // own lParam is the test's SheetPage.
        page = reinterpret_cast<SheetPage*>(reinterpret_cast<PROPSHEETPAGEW*>(lParam)->lParam);
        ::SetWindowLongPtrW(hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(page));
        // Attaches the control object to the list made from the page template, so EditSubItem
        // works on it.
        page->list.SubclassWindow(::GetDlgItem(hwnd, IDC_EDIT_LIST));
        FillList(page->list);
        return TRUE;
    }
    case WM_TEST_EDIT: {
        CInPlaceEdit* edit = page->list.EditSubItem(static_cast<int>(wParam), static_cast<int>(lParam));
        ::SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, edit ? reinterpret_cast<LONG_PTR>(edit->m_hWnd) : 0);
        return TRUE;
    }
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        // Only the list's end-of-edit notifications are logged; everything else is left to the
        // default handling by returning FALSE.
        if (header->idFrom == IDC_EDIT_LIST && header->code == LVN_ENDLABELEDITW) {
            page->ended.Record(reinterpret_cast<NMLVDISPINFOW*>(header));
            return TRUE;
        }
        return FALSE;
    }
    default:
        return FALSE;
    }
}

TEST_F(InPlaceEditTest, EnterAndEscapeEndTheEditInsideAPropertySheetLoop)
{
    struct Case {
        UINT key;
        bool textSent;
    };
    // Escape must end the edit with no text, Enter with the typed one; the sheet must stay open in
    // both cases.
    const Case cases[] = {{VK_ESCAPE, false}, {VK_RETURN, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        SheetPage state;
        PROPSHEETPAGEW page{};
        page.dwSize = sizeof(page);
        page.hInstance = ::GetModuleHandleW(nullptr);
        page.pszTemplate = MAKEINTRESOURCEW(IDD_LIST_PAGE);
        page.pfnDlgProc = SheetPageProc;
        // The page procedure gets this pointer back at WM_INITDIALOG.
        page.lParam = reinterpret_cast<LPARAM>(&state);
        PROPSHEETHEADERW header{};
        header.dwSize = sizeof(header);
        // PSH_PROPSHEETPAGE makes ppsp point to PROPSHEETPAGEW structures rather than page
        // handles; PSH_NOAPPLYNOW drops the Apply button.
        header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
        header.hInstance = ::GetModuleHandleW(nullptr);
        header.pszCaption = L"Test Settings";
        header.nPages = 1;
        header.ppsp = &page;
        fw::EnsureCommonControls();
        drv::Drive([&] { return ::PropertySheetW(&header); },
                   [&](drv::Ui& ui) {
                       // Found by the caption set in the header.
                       HWND sheet = ui.WaitWindow(L"Test Settings");
                       // The page window, not the sheet, owns the list and handles WM_TEST_EDIT.
                       auto pageWindow = reinterpret_cast<HWND>(ui.Send(sheet, PSM_GETCURRENTPAGEHWND));
                       HWND list = ui.Item(pageWindow, IDC_EDIT_LIST);
                       HWND edit = StartEdit(ui, pageWindow, 0, 0);
                       ui.Expect(edit != nullptr, "an edit opens");
                       if (!edit) return ui.Click(sheet, IDCANCEL);
                       TypeInto(ui, edit, L"E:\\moved.wkz");
                       ui.PressKey(edit, c.key);
                       ui.WaitUntil([&] { return state.ended.Count() == 1; }, "the end of the edit");
                       ui.Settle();
                       // The key ended the edit without being taken as the sheet's own Cancel or
                       // OK.
                       ui.Expect(::IsWindow(sheet) && ::IsWindowVisible(sheet), "the sheet stays open");
                       ui.Expect(::IsWindow(list) && ::IsWindowVisible(list), "the list stays");
                       ui.Expect(!::IsWindow(edit), "the edit is gone");
                       ui.ExpectEq(CInPlaceEdit::InstanceCount(), 0, "the edit object deleted itself");
                       {
                           std::lock_guard<std::mutex> hold(state.ended.lock);
                           ui.ExpectEq(state.ended.text.has_value(), c.textSent, "text sent");
                           if (state.ended.text) ui.ExpectEq(*state.ended.text, L"E:\\moved.wkz", "the typed text");
                       }
                       ui.Click(sheet, IDCANCEL);
                   });
        // One notification per case, counted after the sheet has closed.
        EXPECT_EQ(1, state.ended.Count()) << "one notification";
    }
}

} // namespace
