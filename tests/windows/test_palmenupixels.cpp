// Palette menus drawn by their draw event on the test server's screens (24,
// 16 and 8 bits): raised cells with their bevel and submenu mark, the check
// frames, disabled cells greyed out, the highlight, and the highlight taken
// away beside a raised neighbour whose frame it shares.
#include <functional>
#include <string>
#include <vector>

#include "graphics/color.h"
#include "platform/mgconfig.h"
#include "platform/qberrors.h"
#include "windows/menu.h"
#include "windows/palmenu.h"
#include "windows/palmenu_internal.h"
#include "windows/textedit.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/graphics/xporttest.h"
#include "tests/windows/textport.h"
#include "tests/platform/recttest.h"

QB_PLATFORM_TESTS(occurrences);

namespace {

constexpr DColor kButtonGrey = 0xB3B3B3;
// Two cells side by side: item 1 at (4, 2) and item 2 at (4, 37), each 36
// pixels square, sharing the column h = 37.
constexpr int16 kTop = 4, kBottom = 40, kLeft1 = 2, kLeft2 = 37, kRight2 = 73;
constexpr int16 kMid = 20;

// Which shade a probe expects.
enum Shade { kFore, kBack, kGrey, kLight, kDark, kHilite };

struct Probe {
    int16 h, v;
    Shade shade;
};

class PalMenuPixels : public WithTextPort<XPortScreens> {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartTextPort(GetParam()));
        InitMenuManager();
        static const uint8 kClear[kIconDataSize] = {};
        static const uint8 kSolid[kIconDataSize] = {
#define QB_ROW 0xff, 0xff, 0xff, 0xff
#define QB_8ROWS QB_ROW, QB_ROW, QB_ROW, QB_ROW, QB_ROW, QB_ROW, QB_ROW, QB_ROW
            QB_8ROWS, QB_8ROWS, QB_8ROWS, QB_8ROWS
#undef QB_8ROWS
#undef QB_ROW
        };
        clear_ = TestIconImage(kImageICON, kClear);
        solid_ = TestIconImage(kImageICON, kSolid);
        ASSERT_TRUE(clear_ && solid_);
        ASSERT_EQ(MCreatePMenu(&menu_, nullptr, 400, 2), mgNoErr);
        ASSERT_EQ(MCreatePMenu(&sub_, nullptr, 401, 2), mgNoErr);
    }
    void TearDown() override {
        if (menu_) MDispose(menu_);
        if (sub_) MDispose(sub_);
        FinishTextPort();
    }

    void Add(ImageID image, int32 flags) {
        ASSERT_EQ(MAppendPItem(menu_, nullptr, image, nullptr, nullptr, flags, nullptr, 0, 0), mgNoErr);
    }
    void Draw() {
        FillRaw(Rect{0, 0, kHeight, kWidth}, kRed);
        MCalcSize(menu_);
        MenuMsg draw = MMakeMsg(kMenuMsgDraw);
        MCallProc(menu_, &draw);
    }
    uint32_t Expected(Shade s) {
        DColor light, dark;
        DGetHilites(kButtonGrey, &light, &dark);
        switch (s) {
            case kFore: return Reading(DColor(gMGConfigSettings.menuForeground));
            case kBack: return Reading(DColor(gMGConfigSettings.menuBackground));
            case kGrey: return Reading(kButtonGrey);
            case kLight: return Reading(light);
            case kDark: return Reading(dark);
            case kHilite: return Reading(DColor(gMGColorSettings.hiliteBackground));
        }
        return 0;
    }
    void Check(const std::vector<Probe> &probes) {
        for (const Probe &p : probes) {
            SCOPED_TRACE("pixel " + std::to_string(p.h) + ", " + std::to_string(p.v));
            EXPECT_EQ(At(p.h, p.v), Expected(p.shade));
        }
    }
    int32 Count(const Rect &r, DColor c) {
        const uint32_t want = Reading(c);
        int32 n = 0;
        for (uint32_t p : Read(r)) n += p == want;
        return n;
    }

    MenuHandle menu_ = nullptr, sub_ = nullptr;
    ImageID clear_ = 0, solid_ = 0;
};

// A raised cell is a grey button in a frame of the menu text colour with a
// light top-left and a dark bottom-right bevel; a cell with a submenu looks
// the same with a triangle in its top-right corner.
TEST_P(PalMenuPixels, RaisedCellsAndSubMenus) {
    Add(0, kPItemRaised);
    Add(0, 0);
    PMenuItem(menu_, 2)->submenu = UHandle(sub_);
    Draw();
    Check({
        {kLeft1 + 10, kMid, kGrey},
        {kLeft1, kMid, kFore},               // the frame
        {kLeft1 + 10, kTop, kFore},
        {kLeft1 + 1, kMid, kLight},          // the bevel
        {kLeft1 + 10, kTop + 1, kLight},
        {kLeft1 + 10, kBottom - 2, kDark},
        {kLeft2 - 1, kMid, kDark},
        {kLeft2 + 10, kMid, kGrey},          // the second, a submenu's cell
        {kRight2 - 6, kTop + 6, kFore},      // its triangle
        {kRight2 - 10, kTop + 6, kGrey},
        {kLeft2 + 20, kBottom + 2, kBack},   // below the grid
    });
}

// A checked cell shows two frames in the highlight colour around its icon;
// the cell's own frame stays the background.
TEST_P(PalMenuPixels, CheckedCell) {
    Add(clear_, kPItemChecked);
    Add(clear_, 0);
    Draw();
    Check({
        {kLeft1 + 1, kMid, kHilite},
        {kLeft1 + 2, kMid, kHilite},
        {kLeft1 + 3, kMid, kBack},
        {kLeft1 + 10, kBottom - 2, kHilite},
        {kLeft1, kMid, kBack},
        {kLeft2 + 2, kMid, kBack},  // the unchecked neighbour
    });
}

// A disabled icon is stippled over with the background; an enabled one is
// drawn whole.
TEST_P(PalMenuPixels, DisabledCellIsGreyedOut) {
    Add(solid_, 0);
    Add(solid_, 0);
    MDisableItem(menu_, 1);
    Draw();
    const Rect icon1{kTop + 2, kLeft1 + 2, kBottom - 2, kLeft1 + 34};
    const Rect icon2{kTop + 2, kLeft2 + 2, kBottom - 2, kLeft2 + 34};
    EXPECT_EQ(Count(icon2, kBlack), 32 * 32);
    const int32 black = Count(icon1, kBlack);
    EXPECT_GT(black, 32 * 32 / 4);
    EXPECT_LT(black, 32 * 32 * 3 / 4);
    EXPECT_EQ(Count(icon1, kBlack) + Count(icon1, DColor(gMGConfigSettings.menuBackground)), 32 * 32);
}

// The current item is sunken (dark top-left, light bottom-right) in a frame
// of the highlight colour; a disabled current item shows neither.
TEST_P(PalMenuPixels, Highlight) {
    Add(clear_, 0);
    Add(clear_, 0);
    (*menu_)->currentItem = 1;
    Draw();
    Check({
        {kLeft1, kMid, kHilite},
        {kLeft1 + 10, kTop, kHilite},
        {kLeft2, kMid, kHilite},
        {kLeft1 + 1, kMid, kDark},
        {kLeft1 + 10, kTop + 1, kDark},
        {kLeft1 + 10, kBottom - 2, kLight},
        {kLeft2 - 1, kMid, kLight},
        {kLeft2 + 10, kTop, kBack},  // the second cell is plain
    });
    MDisableItem(menu_, 1);
    Draw();
    Check({{kLeft1, kMid, kBack}, {kLeft1 + 1, kMid, kBack}, {kLeft1 + 10, kBottom - 2, kBack}});
}

// Taking the highlight away paints the cell's frame and bevel back to the
// background, except for the edge it shares with a raised neighbour, whose
// frame stays.
TEST_P(PalMenuPixels, UnhighlightKeepsARaisedNeighboursFrame) {
    for (int32 neighbourFlags : {int32(kPItemRaised), 0}) {
        SCOPED_TRACE(neighbourFlags);
        MEmptyMenu(menu_);
        Add(clear_, 0);
        Add(clear_, neighbourFlags);
        (*menu_)->currentItem = 1;
        Draw();
        Rect cell;
        EraseLastPItem(menu_, 1, &cell);
        EXPECT_EQ(cell, (Rect{kTop, kLeft1, kBottom, int16(kLeft1 + 36)}));
        Check({
            {kLeft1, kMid, kBack},
            {kLeft1 + 10, kTop, kBack},
            {kLeft1 + 10, kBottom - 1, kBack},
            {kLeft1 + 1, kMid, kBack},
            {kLeft1 + 10, kBottom - 2, kBack},
            {kLeft2, kMid, neighbourFlags ? kFore : kBack},
        });
    }
}

// The 24-, 16- and 8-bit screens.
const XPortScreen kColourScreens[] = {kXPortScreens[0], kXPortScreens[1], kXPortScreens[2]};
INSTANTIATE_TEST_SUITE_P(Screens, PalMenuPixels, ::testing::ValuesIn(kColourScreens), ScreenParamName);

}  // namespace
