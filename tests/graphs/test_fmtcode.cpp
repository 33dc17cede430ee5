// The digit count of display format codes, and the line width and line
// style menus: their size, the item under the pointer, the frames the
// pointer moves, the marked item and the pictures drawn on the recording
// drawable with the plot pen the application registers.
#include <gtest/gtest.h>

#include <string>

#include "graphics/drawport.h"
#include "graphics/pens.h"
#include "graphics/recorddraw.h"
#include "graphs/fmtcode.h"
#include "graphs/graphpens.h"
#include "objects/objmenu.h"
#include "platform/mgconfig.h"
#include "windows/eventq.h"
#include "windows/menu.h"
#include "tests/platform/platformtest.h"
#include "tests/platform/scopedhooks.h"
#include "tests/windows/fakefontmanager.h"

QB_PLATFORM_TESTS(complete);

namespace {

TEST(FormatCodes, DigitsOfACode) {
    struct Case {
        int32 code, digits;
    } cases[] = {{-5, 5}, {0, 0}, {7, 6}, {64, 0}, {66, 0}, {67, 0}, {68, 0}, {150, 50}, {250, 50}, {0x4B7, 3}, {0x4B4, 0}};
    for (const Case &c : cases) EXPECT_EQ(FmtToDigits(c.code), c.digits) << c.code;
    // A code of no kind (from a damaged panel) gives 0 digits, no stop.
    const std::string lines = DebugLinesOf([] { EXPECT_EQ(FmtToDigits(70), 0); });
    EXPECT_NE(lines.find("bad format code 70"), std::string::npos) << lines;
}

// ---- Line menus ----

class LineMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The pens without a display, then the fonts on the fake server.
        DInitDraw();
        PenState st{};
        plotPen = DNewPen(kNormPen, 0, &st);
        ASSERT_GT(plotPen, kNormPen);
        ASSERT_EQ(fonts_.Start(), mgNoErr);
        InitMenuManager();
        gMGConfigSettings.menuForeground = kFore;
        gMGConfigSettings.menuBackground = kBack;
        gMGColorSettings.hiliteBackground = kHiliteBack;
        gMGColorSettings.hiliteText = kHiliteText;
        ASSERT_EQ(NewLineWidthMenu(kLineWidthMenuID, &widths), mgNoErr);
        ASSERT_EQ(NewLineStyleMenu(kLineStyleMenuID, &styles), mgNoErr);
    }
    void TearDown() override {
        DisposeLineMenu(widths);
        DisposeLineMenu(styles);
        EXPECT_EQ(GetMenuByID(kLineWidthMenuID), nullptr);
        EXPECT_EQ(GetMenuByID(kLineStyleMenuID), nullptr);
        gMGConfigSettings = saved_;
        gMGColorSettings = savedColours_;
        fonts_.FinishFonts();
        fonts_.Stop();
        DDestroyPen(plotPen);
        DFinishDraw();
    }
    // Message 22 at local (v, h) with the current item; returns word 4.
    static int32 Track(MenuHandle m, int16 v, int16 h, int32 current) {
        MenuMsg msg = MMakeMsg(kMenuMsgTrack);
        msg.w[2] = WEventPointWord(v, h);
        msg.w[4] = current;
        MCallProc(m, &msg);
        return int32(msg.w[4]);
    }
    static std::string Draw(MenuHandle m) {
        DrawRecorder rec;
        MenuMsg msg = MMakeMsg(kMenuMsgDraw);
        EXPECT_EQ(MCallProc(m, &msg), 0);
        return rec.Text();
    }

    static constexpr DColor kFore = 0x112233, kBack = 0xDDEEFF, kHiliteBack = 0x0000AA, kHiliteText = 0xFFFF00;
    MGConfigSettings saved_ = gMGConfigSettings;
    MGColorSettings savedColours_ = gMGColorSettings;
    FakeFontManager fonts_;
    MenuHandle widths = nullptr, styles = nullptr;
    int32 plotPen = 0;
};

TEST_F(LineMenuTest, AreFixedMenusOfTheirItemsAndSize) {
    EXPECT_EQ(GetMenuByID(kLineWidthMenuID), widths);
    EXPECT_EQ(GetMenuByID(kLineStyleMenuID), styles);
    struct Case {
        MenuHandle menu;
        int32 id, items;
        const char *title;
        Rect size;
    } cases[] = {
        {widths, 93, 6, "LineWidth", Rect{0, 0, 120, 100}},
        {styles, 48, 5, "Linestyles", Rect{0, 0, 100, 100}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        MenuInfo info{};
        MGetInfo(c.menu, &info);
        EXPECT_EQ(info.menuID, c.id);
        EXPECT_EQ(info.itemCount, c.items);
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(info.title + 1), info.title[0]), c.title);
        MCalcSize(c.menu);
        EXPECT_EQ((*c.menu)->rect.bottom, c.size.bottom);
        EXPECT_EQ((*c.menu)->rect.right, c.size.right);
    }
}

// The item under the pointer is what a release picks: item k is width (or
// style) k - 1; outside the menu nothing.
TEST_F(LineMenuTest, ThePointerPicksTheItemUnderIt) {
    struct Case {
        bool widthMenu;
        int16 v, h;
        int32 item;
    } cases[] = {
        {true, 0, 0, 1},    {true, 19, 99, 1}, {true, 20, 50, 2},  {true, 45, 50, 3},
        {true, 119, 50, 6}, {true, 120, 50, 0}, {true, 50, 100, 0}, {true, -1, 50, 0},
        {false, 99, 1, 5},  {false, 100, 1, 0}, {false, 65, 30, 4},
    };
    DrawRecorder frames;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.widthMenu << " " << c.v << "," << c.h);
        EXPECT_EQ(Track(c.widthMenu ? widths : styles, c.v, c.h, 0), c.item);
    }
}

// Moving from item 2 to item 3 erases 2's frame and frames 3 (inset 2 and 1
// in the width menu, 1 and 1 in the style menu); staying draws nothing;
// leaving the menu only erases.
TEST_F(LineMenuTest, TheFrameFollowsThePointer) {
    MCalcSize(widths);
    MCalcSize(styles);
    const std::string erase = "SelectNormPen 14544639 " + std::to_string(gMenuColorsBGHint) + "\n";
    const std::string frame = "SelectNormPen 170 " + std::to_string(gMenuColorsFGHint) + "\n";
    {
        DrawRecorder rec;
        EXPECT_EQ(Track(widths, 45, 50, 2), 3);
        EXPECT_EQ(rec.Text(), erase + "FrameRect 21 2 39 98\n" + frame + "FrameRect 41 2 59 98\n");
    }
    {
        DrawRecorder rec;
        EXPECT_EQ(Track(widths, 45, 50, 3), 3);
        EXPECT_EQ(rec.Text(), "");
    }
    {
        DrawRecorder rec;
        EXPECT_EQ(Track(styles, 200, 50, 3), 0);
        EXPECT_EQ(rec.Text(), erase + "FrameRect 41 1 59 99\n");
    }
}

// The width menu on the recording drawable with the plot pen registered:
// the background, the marked item filled in the highlight colour, one line
// per item through the plot pen (the marked one with its colour hints
// exchanged), the two strokes of width 0; the plot pen is left at the
// marked width.
TEST_F(LineMenuTest, TheWidthMenuDrawsItsLinesWithThePlotPen) {
    const int32 pen = plotPen;
    GraphPens pens{};
    static int32 sPen;
    sPen = pen;
    pens.plotPen = [] { return sPen; };
    ScopedHooks<GraphPens> registered(GraphPensSetHooks, GraphPensRestoreHooks, pens);
    MCheckItem(widths, 2, 1);
    MCalcSize(widths);
    const std::string fg = std::to_string(gMenuColorsFGHint), bg = std::to_string(gMenuColorsBGHint);
    const std::string p = std::to_string(pen);
    std::string want = "SelectNormPen 14544639 " + bg + "\nPaintRect 0 0 120 100\n";
    for (int32 k = 1; k <= 6; ++k) {
        const int32 y = (k - 1) * 20 + 10;
        if (k == 2) want += "SelectNormPen 170 " + fg + "\nPaintRect 22 2 38 98\nSelectPen " + p + " " + bg + " " + fg + "\n";
        else want += "SelectPen " + p + " " + fg + " " + bg + "\n";
        want += "MoveTo 5 " + std::to_string(y) + "\nLineTo 95 " + std::to_string(y) + "\n";
        if (k == 1) want += "MoveTo 45 6\nLineTo 45 14\nMoveTo 55 6\nLineTo 55 14\n";
    }
    EXPECT_EQ(Draw(widths), want);
    PenState after{};
    ASSERT_EQ(DGetPenState(pen, kPenAll, &after), mgNoErr);
    EXPECT_EQ(after.width, 1);
    EXPECT_EQ(after.lineStyle, kDLineSolid);
    // Unmarking the marked item leaves none marked: no fill.
    MCheckItem(widths, 2, 0);
    EXPECT_EQ(Draw(widths).find("PaintRect 22 2 38 98"), std::string::npos);
}

// The style menu: one line per style at width 1, no strokes; the plot pen
// keeps the last style drawn. Without a registered plot pen the normal pen
// draws in the menu's colours.
TEST_F(LineMenuTest, TheStyleMenuDrawsEachStyle) {
    MCalcSize(styles);
    const int32 pen = plotPen;
    static int32 sPen;
    sPen = pen;
    GraphPens pens{};
    pens.plotPen = [] { return sPen; };
    {
        ScopedHooks<GraphPens> registered(GraphPensSetHooks, GraphPensRestoreHooks, pens);
        const std::string text = Draw(styles);
        EXPECT_EQ(text.find("LineTo 95 90\n"), text.size() - 13) << text;
        EXPECT_EQ(text.find("MoveTo 45"), std::string::npos);
        PenState after{};
        ASSERT_EQ(DGetPenState(pen, kPenAll, &after), mgNoErr);
        EXPECT_EQ(after.width, 1);
        EXPECT_EQ(after.lineStyle, kDLineDash434131);
    }
    const std::string text = Draw(styles);
    EXPECT_EQ(text.find("SelectPen"), std::string::npos);
    EXPECT_NE(text.find("SelectNormPen 1122867"), std::string::npos) << text;
}

}  // namespace
