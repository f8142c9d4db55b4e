// How the drop-down button draws itself, read back pixel by pixel: the arrow zone with its separator and
// arrow, the pushed look, the disabled image and text, and the grey arrow of a button without items.
// Geometry: the arrow zone is the 10 pixels left of the 2-pixel inset at the right edge, the arrow's tip the
// zone's centre; the bitmap sits at (6, 6); everything inside moves one pixel right and down while pushed.
#include <gtest/gtest.h>

#include "ControlTestIds.h"
#include "ControlTestSupport.h"
#include "controls/DropDwnBtn.h"

namespace {

constexpr COLORREF kGlyphBlue = RGB(0, 0, 255);
constexpr COLORREF kGlyphMask = RGB(255, 0, 255);
constexpr int kWidth = 100;
constexpr int kHeight = 24;
constexpr UINT kButtonId = 77;

class DropDownDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host_.IsWindow());
        ASSERT_TRUE(button_.Create(L"Open", WS_CHILD | WS_VISIBLE, CRect(0, 0, kWidth, kHeight), &host_, kButtonId));
    }

    void Draw(ctltest::Canvas& canvas, UINT state = 0) { ctltest::DrawButton(button_, canvas, state); }

    // The arrow's tip and the separator, from the geometry above.
    static POINT Tip(int pressed)
    {
        const int zoneLeft = kWidth - 2 - 10;
        return POINT{(zoneLeft + zoneLeft + 10) / 2 + pressed, (2 + kHeight - 2) / 2 + pressed};
    }

    void Press() { button_.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, kHeight / 2)); }
    void Release() { button_.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(10, kHeight / 2)); }

    ctltest::HostWindow host_;
    CDropDwnBtn button_;
};

TEST_F(DropDownDrawing, CreateMakesAnOwnerDrawnButton)
{
    EXPECT_EQ(static_cast<DWORD>(BS_OWNERDRAW), button_.GetStyle() & BS_TYPEMASK);
    EXPECT_FALSE(button_.HasMenu());
    EXPECT_FALSE(button_.HasBitmap());
}

TEST_F(DropDownDrawing, ArrowZoneHasASeparatorAndAnArrowPointingDown)
{
    ASSERT_TRUE(button_.AddMenuItem(1, L"Save", MF_STRING));
    ctltest::Canvas canvas(kWidth, kHeight);
    Draw(canvas);
    const POINT tip = Tip(0);
    const COLORREF text = ::GetSysColor(COLOR_WINDOWTEXT);
    const int separator = kWidth - 2 - 10;
    EXPECT_EQ(::GetSysColor(COLOR_BTNSHADOW), canvas.Pixel(separator, kHeight / 2));
    EXPECT_EQ(::GetSysColor(COLOR_BTNHIGHLIGHT), canvas.Pixel(separator + 1, kHeight / 2));
    EXPECT_EQ(RGB(0, 0, 0), canvas.Pixel(tip.x, tip.y));
    // Three rows above the tip, 3, 5 and 7 pixels wide.
    for (int row = 1; row <= 3; ++row) {
        SCOPED_TRACE(row);
        for (int x = tip.x - row; x <= tip.x + row; ++x) EXPECT_EQ(text, canvas.Pixel(x, tip.y - row)) << x;
        EXPECT_NE(text, canvas.Pixel(tip.x - row - 1, tip.y - row));
        EXPECT_NE(text, canvas.Pixel(tip.x + row + 1, tip.y - row));
    }
    EXPECT_NE(text, canvas.Pixel(tip.x, tip.y - 4)) << "four rows high";
    EXPECT_NE(RGB(0, 0, 0), canvas.Pixel(0, 0)) << "a raised frame, not the pushed black one";
}

TEST_F(DropDownDrawing, ArrowTurnsGreyWhenTheLastItemIsRemoved)
{
    struct Case {
        int items;
        int removals;
        bool hasMenu;
        int colorIndex;
    };
    const Case cases[] = {{0, 0, false, COLOR_GRAYTEXT}, {2, 1, true, COLOR_WINDOWTEXT}, {2, 2, false, COLOR_GRAYTEXT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.items * 10 + c.removals);
        CDropDwnBtn button;
        ASSERT_TRUE(button.Create(L"Save", WS_CHILD | WS_VISIBLE, CRect(0, 30, kWidth, 30 + kHeight), &host_, kButtonId + 1));
        for (int i = 0; i < c.items; ++i) ASSERT_TRUE(button.AddMenuItem(100 + i, L"Item", MF_STRING));
        for (int i = 0; i < c.removals; ++i) ASSERT_TRUE(button.RemoveMenuItem(0));
        EXPECT_FALSE(button.RemoveMenuItem(5)) << "no such position";
        EXPECT_EQ(c.hasMenu, button.HasMenu());
        // The arrow zone answers clicks only while there are items.
        EXPECT_EQ(c.hasMenu, button.HitTestArrow(CPoint(kWidth - 9, kHeight / 2)) != FALSE);
        EXPECT_FALSE(button.HitTestArrow(CPoint(kWidth - 11, kHeight / 2)));
        ctltest::Canvas canvas(kWidth, kHeight);
        ctltest::DrawButton(button, canvas, 0);
        const POINT tip = Tip(0);
        EXPECT_EQ(::GetSysColor(c.colorIndex), canvas.Pixel(tip.x, tip.y - 2));
    }
}

TEST_F(DropDownDrawing, PushedButtonMovesItsContentAndGetsABlackFrame)
{
    ASSERT_TRUE(button_.AddMenuItem(1, L"Save", MF_STRING));
    ASSERT_TRUE(button_.SetBitmap(IDB_GLYPH, kGlyphMask));
    struct Case {
        bool pushed;
    };
    for (const Case c : {Case{false}, Case{true}}) {
        SCOPED_TRACE(c.pushed);
        if (c.pushed) Press();
        ctltest::Canvas canvas(kWidth, kHeight);
        Draw(canvas);
        if (c.pushed) Release();
        const int p = c.pushed ? 1 : 0;
        // The glyph's blue square starts 4 pixels into the 16-pixel image.
        EXPECT_EQ(kGlyphBlue, canvas.Pixel(6 + 4 + p, 6 + 4 + p));
        EXPECT_NE(kGlyphBlue, canvas.Pixel(6 + 3 + p, 6 + 3 + p)) << "the mask colour is transparent";
        EXPECT_NE(kGlyphMask, canvas.Pixel(6 + 3 + p, 6 + 3 + p));
        const POINT tip = Tip(p);
        EXPECT_EQ(RGB(0, 0, 0), canvas.Pixel(tip.x, tip.y));
        EXPECT_EQ(c.pushed, canvas.Pixel(0, 0) == RGB(0, 0, 0)) << "black frame";
    }
    EXPECT_FALSE(button_.IsPressed());
}

TEST_F(DropDownDrawing, DisabledButtonShowsTheEmbossedImageAndGreyText)
{
    ASSERT_TRUE(button_.SetBitmap(IDB_GLYPH, kGlyphMask));
    EXPECT_TRUE(button_.HasBitmap());
    // The text area: right of the glyph, left of the arrow zone.
    const RECT textArea{6 + 16 + 2, 4, kWidth - 4 - 10, kHeight - 4};
    struct Case {
        UINT state;
        bool blueGlyph;
        bool blackText;
        bool greyText;
    };
    const Case cases[] = {{0, true, true, false}, {ODS_DISABLED, false, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        ctltest::Canvas canvas(kWidth, kHeight);
        Draw(canvas, c.state);
        const RECT glyph{6, 6, 6 + 16, 6 + 16};
        EXPECT_EQ(c.blueGlyph, canvas.Contains(glyph, kGlyphBlue));
        if (!c.blueGlyph) {
            EXPECT_EQ(::GetSysColor(COLOR_BTNSHADOW), canvas.Pixel(6 + 4, 6 + 4)) << "the image drawn disabled";
        }
        EXPECT_EQ(c.blackText, canvas.Contains(textArea, ::GetSysColor(COLOR_WINDOWTEXT)));
        EXPECT_EQ(c.greyText, canvas.Contains(textArea, ::GetSysColor(COLOR_GRAYTEXT)));
    }
}

TEST_F(DropDownDrawing, SetBitmapFailsForAMissingImage)
{
    EXPECT_FALSE(button_.SetBitmap(4711, kGlyphMask));
    EXPECT_FALSE(button_.HasBitmap());
}

} // namespace
