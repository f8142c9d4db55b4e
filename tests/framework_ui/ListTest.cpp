// Lists as a tester uses them: the rows of a list view read back, a row picked with the notifications a
// real pick sends, a list box selection; and colour requests answered by the control's own object before
// the parent's handler, which answers the rest.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/DialogDriver.h"
#include "TestIds.h"
#include "TestSupport.h"

namespace {

// The two colours differ, so the colour of the returned brush tells which handler answered.
constexpr COLORREF kParentColour = RGB(10, 20, 30);
constexpr COLORREF kControlColour = RGB(40, 50, 60);

// Answers reflected colour requests through CtlColor and counts them in asked.
class ReflectingStatic : public CStatic {
public:
    // The brush lives as long as the control object, so the handle CtlColor returns stays valid.
    ReflectingStatic() { brush.CreateSolidBrush(kControlColour); }
    int asked = 0;

protected:
    HBRUSH CtlColor(CDC*, UINT)
    {
        ++asked;
        return brush;
    }
    CBrush brush;
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ReflectingStatic, CStatic)
    ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

class ListDialog : public CDialog {
public:
    ListDialog() : CDialog(IDD_LIST) { parentBrush.CreateSolidBrush(kParentColour); }
    CListCtrl list;
    CListBox box;
    ReflectingStatic selected;
    std::vector<int> selectedRows;
    int clicks = 0;
    int clickedRow = -1;
    int boxSelection = -1;
    // Holds 0 for a request with no control; parentColourKinds holds the kind at the same index.
    std::vector<int> parentColourRequests; // control ids
    std::vector<UINT> parentColourKinds;

protected:
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        list.InsertColumn(0, L"Name", LVCFMT_LEFT, 80);
        list.InsertColumn(1, L"File", LVCFMT_LEFT, 120);
        // Three rows of two columns each; the script expects exactly these from ListRows.
        const wchar_t* rows[][2] = {{L"Main", L"a.wkz"}, {L"Popup", L"b.wkz"}, {L"Crash", L"c.wkz"}};
        for (int i = 0; i < 3; ++i) {
            list.InsertItem(i, rows[i][0]);
            list.SetItemText(i, 1, rows[i][1]);
        }
        for (const wchar_t* item : {L"first", L"second", L"third"}) box.AddString(item);
        return TRUE;
    }
    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Control(dx, IDC_LISTVIEW, list);
        DDX_Control(dx, IDC_LISTBOX, box);
        // Binding selected is what lets reflected requests reach ReflectingStatic's CtlColor.
        DDX_Control(dx, IDC_SELECTED, selected);
    }
    void OnItemChanged(NMHDR* header, LRESULT* result)
    {
        auto* change = reinterpret_cast<NMLISTVIEW*>(header);
        // Only a row that turns selected counts; deselection and changes to other state bits are
        // ignored, so picking row 2 records 2 once.
        if ((change->uChanged & LVIF_STATE) && (change->uNewState & LVIS_SELECTED) && !(change->uOldState & LVIS_SELECTED)) {
            selectedRows.push_back(change->iItem);
            SetDlgItemText(IDC_SELECTED, list.GetItemText(change->iItem, 0));
        }
        *result = 0;
    }
    void OnClick(NMHDR* header, LRESULT*)
    {
        ++clicks;
        clickedRow = reinterpret_cast<NMITEMACTIVATE*>(header)->iItem;
    }
    void OnBoxSelection() { boxSelection = box.GetCurSel(); }
    HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind)
    {
        // A request without a control object is recorded as id 0.
        int id = control ? control->GetDlgCtrlID() : 0;
        parentColourRequests.push_back(id);
        parentColourKinds.push_back(kind);
        // Only IDC_COLOURED gets the parent's brush; every other control gets the base answer.
        if (id == IDC_COLOURED) return parentBrush;
        return CDialog::OnCtlColor(dc, control, kind);
    }
    CBrush parentBrush;
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ListDialog, CDialog)
    ON_NOTIFY(LVN_ITEMCHANGED, IDC_LISTVIEW, OnItemChanged)
    ON_NOTIFY(NM_CLICK, IDC_LISTVIEW, OnClick)
    ON_LBN_SELCHANGE(IDC_LISTBOX, OnBoxSelection)
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

COLORREF ColourAnswered(drv::Ui& ui, HWND dialog, HWND control)
{
    HDC dc = ::GetDC(control);
    // Sends the request a static control would send, then reads the colour of the brush that comes
    // back.
    auto brush = reinterpret_cast<HBRUSH>(ui.Send(dialog, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
    ::ReleaseDC(control, dc);
    LOGBRUSH info{};
    // CLR_INVALID when there is no brush or GetObjectW does not fill a whole LOGBRUSH, so the
    // colour check fails.
    if (!brush || ::GetObjectW(brush, sizeof(info), &info) != sizeof(info)) return CLR_INVALID;
    return info.lbColor;
}

TEST(ListTest, RowsAreReadAndPickedLikeATesterDoes)
{
    ListDialog dialog;
    INT_PTR result = drv::Drive([&] { return dialog.DoModal(); }, [](drv::Ui& ui) {
        HWND d = ui.WaitDialog(IDD_LIST);
        auto rows = ui.ListRows(d, IDC_LISTVIEW);
        ui.Expect(rows == std::vector<std::vector<std::wstring>>{{L"Main", L"a.wkz"}, {L"Popup", L"b.wkz"}, {L"Crash", L"c.wkz"}},
                  "the list's rows and columns");
        ui.SelectListRow(d, IDC_LISTVIEW, 2);
        ui.ExpectEq(ui.Text(d, IDC_SELECTED), L"Crash", "the dialog saw the picked row");
        ui.SelectListBox(d, IDC_LISTBOX, 1);
        ui.ExpectEq(ui.ListBoxSelection(d, IDC_LISTBOX), 1, "list box selection");
        ui.Click(d, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    // Exactly one selection, of row 2, shows the pick sent the same notifications as a real one.
    EXPECT_EQ(dialog.selectedRows, std::vector<int>{2});
    EXPECT_EQ(dialog.clicks, 1);
    EXPECT_EQ(dialog.clickedRow, 2);
    EXPECT_EQ(dialog.boxSelection, 1);
}

TEST(ListTest, ColourRequestsGoToTheControlFirstThenTheParent)
{
    ListDialog dialog;
    INT_PTR result = drv::Drive([&] { return dialog.DoModal(); }, [](drv::Ui& ui) {
        HWND d = ui.WaitDialog(IDD_LIST);
        ui.ExpectEq(ColourAnswered(ui, d, ui.Item(d, IDC_COLOURED)), kParentColour, "the parent's colour");
        ui.ExpectEq(ColourAnswered(ui, d, ui.Item(d, IDC_SELECTED)), kControlColour, "the control's own colour");
        ui.Click(d, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_GT(dialog.selected.asked, 0);
    // IDC_SELECTED's requests are answered by its own object and must never reach the parent's
    // OnCtlColor.
    EXPECT_EQ(std::count(dialog.parentColourRequests.begin(), dialog.parentColourRequests.end(), IDC_SELECTED), 0)
        << "the parent never handles what the control answered";
    auto at = std::find(dialog.parentColourRequests.begin(), dialog.parentColourRequests.end(), IDC_COLOURED);
    ASSERT_NE(at, dialog.parentColourRequests.end());
    // The kind stored at the same index as IDC_COLOURED must be CTLCOLOR_STATIC.
    EXPECT_EQ(dialog.parentColourKinds[static_cast<size_t>(at - dialog.parentColourRequests.begin())],
              static_cast<UINT>(CTLCOLOR_STATIC));
}

} // namespace
