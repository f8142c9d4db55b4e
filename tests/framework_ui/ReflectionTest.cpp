// Reflection: an owner-drawn control's object draws itself from the parent's WM_DRAWITEM (a plain one
// leaves it to the parent); a combo box's reflected selection handler runs before the parent's and its
// non-zero answer keeps the parent's handler from running; the parent answers a control's custom
// notification code with its own result.
#include <gtest/gtest.h>

#include "support/DialogDriver.h"
#include "TestIds.h"
#include "TestSupport.h"

namespace {

// A custom notification code a control sends to its parent to ask about a pick.
constexpr UINT kValidatePick = 0x8000;

// Its DrawItem counts each call. When reflection works, the parent's WM_DRAWITEM for this button
// reaches this object, and the dialog's OnDrawItem never sees its id.
class SelfDrawnButton : public CButton {
public:
    int drawn = 0;
    void DrawItem(LPDRAWITEMSTRUCT item) override
    {
        ++drawn;
        ::FillRect(item->hDC, &item->rcItem, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    }
};

// Handles its own reflected CBN_SELENDOK. The handler asks the parent through a custom WM_COMMAND
// code and returns whether the answer is non-zero. With ON_CONTROL_REFLECT_EX, a TRUE return keeps
// the parent's own handler from running.
class ValidatingCombo : public CComboBox {
public:
    int picks = 0;
    // -99 is a sentinel that no case supplies, so it shows whether the question was ever asked.
    LRESULT parentAnswer = -99;

protected:
    BOOL OnSelEndOk()
    {
        ++picks;
        // A synchronous WM_COMMAND with the control id in the low word and kValidatePick in the
        // high word. The parent's ON_CONTROL_RESULT handler's return value comes back as the
        // result.
        parentAnswer = GetParent()->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), kValidatePick),
                                                reinterpret_cast<LPARAM>(m_hWnd));
        // Example: an answer of 7 gives TRUE, and the parent's OnComboSelEndOk is skipped; an
        // answer of 0 gives FALSE, and it runs.
        return parentAnswer != 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ValidatingCombo, CComboBox)
    ON_CONTROL_REFLECT_EX(CBN_SELENDOK, OnSelEndOk)
END_MESSAGE_MAP()

class ReflectDialog : public CDialog {
public:
    explicit ReflectDialog(LRESULT answer) : CDialog(IDD_REFLECT), validateAnswer(answer) {}
    SelfDrawnButton selfDrawn;
    CButton parentDrawn;
    ValidatingCombo combo;
    LRESULT validateAnswer;
    int drawnByParent = 0;
    int selfDrawnSeenByParent = 0;
    int parentSelEndOk = 0;
    int validateAsked = 0;

protected:
    // The strings are added after the base OnInitDialog, which runs DoDataExchange and so attaches
    // the combo object to its window.
    BOOL OnInitDialog() override
    {
        BOOL result = CDialog::OnInitDialog();
        combo.AddString(L"first");
        combo.AddString(L"second");
        return result;
    }
    // DDX_Control subclasses each control, so the reflected messages reach these C++ objects.
    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Control(dx, IDC_DRAWN_SELF, selfDrawn);
        DDX_Control(dx, IDC_DRAWN_PARENT, parentDrawn);
        DDX_Control(dx, IDC_COMBO, combo);
    }
    void OnDrawItem(int id, LPDRAWITEMSTRUCT)
    {
        if (id == IDC_DRAWN_PARENT)
            ++drawnByParent;
        else
            ++selfDrawnSeenByParent;
    }
    // Forces both buttons to repaint, which produces WM_DRAWITEM for each.
    void OnRedraw()
    {
        selfDrawn.RedrawWindow();
        parentDrawn.RedrawWindow();
    }
    LRESULT OnValidatePick()
    {
        ++validateAsked;
        // This value becomes the SendMessage result the combo sees.
        return validateAnswer;
    }
    void OnComboSelEndOk() { ++parentSelEndOk; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ReflectDialog, CDialog)
    ON_WM_DRAWITEM()
    ON_BN_CLICKED(IDC_REDRAW, OnRedraw)
    ON_CONTROL_RESULT(kValidatePick, IDC_COMBO, OnValidatePick)
    ON_CBN_SELENDOK(IDC_COMBO, OnComboSelEndOk)
END_MESSAGE_MAP()

TEST(ReflectionTest, OwnerDrawnControlDrawsItselfAndPlainOneIsLeftToTheParent)
{
    ReflectDialog dialog(1);
    // The script redraws both buttons and then closes the dialog with OK.
    INT_PTR result = drv::Drive([&] { return dialog.DoModal(); }, [](drv::Ui& ui) {
        HWND d = ui.WaitDialog(IDD_REFLECT);
        ui.Click(d, IDC_REDRAW);
        ui.Click(d, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_GT(dialog.selfDrawn.drawn, 0);
    EXPECT_EQ(dialog.selfDrawnSeenByParent, 0);
    // The plain button has no DrawItem of its own, so its drawing is left to the dialog.
    EXPECT_GT(dialog.drawnByParent, 0);
}

struct PickCase {
    const char* name;
    LRESULT parentAnswer;
    int parentHandlerRuns;
};

// Each case runs a fresh dialog; validateAnswer decides whether the parent's selection handler
// runs.
TEST(ReflectionTest, ReflectedComboPickAndTheParentsAnswer)
{
    const PickCase cases[] = {
        {"parent answers 0: the reflected handler lets the parent's run", 0, 1},
        {"parent answers 1: the parent's handler is kept from running", 1, 0},
        {"any non-zero answer reaches the control", 7, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReflectDialog dialog(c.parentAnswer);
        INT_PTR result = drv::Drive([&] { return dialog.DoModal(); }, [](drv::Ui& ui) {
            HWND d = ui.WaitDialog(IDD_REFLECT);
            ui.SelectCombo(d, IDC_COMBO, L"second");
            ui.Click(d, IDOK);
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(dialog.combo.picks, 1);
        EXPECT_EQ(dialog.validateAsked, 1);
        EXPECT_EQ(dialog.combo.parentAnswer, c.parentAnswer);
        EXPECT_EQ(dialog.parentSelEndOk, c.parentHandlerRuns);
    }
}

} // namespace
