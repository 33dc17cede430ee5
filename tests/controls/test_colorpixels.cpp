// The colour pop-up's palette drawn on the 24, 16 and 8-bit screens of
// tests/withx.sh: the cells of the 228-colour grid in their colours with
// the background between them, the transparent cell's mark ("T" when it
// can be chosen, X when not), a recent colour in the first free cell and
// the black frame of the next; and the menu's place above a click, or
// below it near the screen's top.
#include <gtest/gtest.h>

#include "controls/colormenu.h"
#include "exec/exechooks.h"
#include "objects/objmenu.h"
#include "platform/qbpath.h"
#include "windows/fontmgr.h"
#include "windows/textedit.h"
#include "windows/textrec.h"
#include "tests/platform/platformtest.h"
#include "tests/platform/scopedhooks.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/graphics/xporttest.h"

QB_PLATFORM_TESTS(complete);

namespace {

RsrcFileRefnum gApp = kNoRsrcFile;

class PalettePixels : public XPortScreens {
protected:
    void SetUp() override {
        XPortScreens::SetUp();
        PathGuard path{std::string(QB_APP_RESOURCE_FILE)};
        ASSERT_EQ(ROpenFile(path, kRsrcOpenReadOnly, &gApp, nullptr, nullptr), mgNoErr);
        EngineHooks hooks{};
        hooks.appResFile = [] { return uint32(gApp); };
        savedEngine_ = EngineSetHooks(hooks);
    }
    void TearDown() override {
        DisposeColorMenu();
        if (text_) TFinishText();
        EngineRestoreHooks(savedEngine_);
        if (gApp != kNoRsrcFile) RCloseFile(gApp);
        gApp = kNoRsrcFile;
        XPortScreens::TearDown();
    }
    // The screen open, the fonts started and the menu made in black on white.
    ::testing::AssertionResult Open() {
        ::testing::AssertionResult started = Start(GetParam());
        if (!started) return started;
        if (TInitText() != mgNoErr) return ::testing::AssertionFailure() << "no fonts";
        text_ = true;
        const DColor colours[4] = {0x000000, 0xFFFFFF, gBlackHint, gWhiteHint};
        if (NewColorMenu(kColorMenuID, 0, colours, 0, &menu) != mgNoErr)
            return ::testing::AssertionFailure() << "no colour menu";
        return ::testing::AssertionSuccess();
    }
    void Draw() {
        MenuMsg m = MMakeMsg(kMenuMsgDraw);
        TrackColorPalette(&m, menu);
    }

    MenuHandle menu = nullptr;

private:
    EngineHooks savedEngine_{};
    bool text_ = false;
};

// The palette of "moreColors" (the screens' palette is allocated with it
// on): 36 columns and 7 rows of cells 8 pixels square at a pitch of 9, one
// pixel in from the menu's edges.
TEST_P(PalettePixels, TheGridShowsEachCellInItsColour) {
    ASSERT_TRUE(Open());
    for (uint32 flags : {0u, uint32(kColorMenuNoClear)}) {
        SCOPED_TRACE(flags);
        FillRaw(Rect{0, 0, kHeight, kWidth}, kGreen);
        PrepareColorMenu(0, 0xFFFFFF, flags | kColorMenuFore | kColorMenuNoLabels | kColorMenuNoMore, 8, nullptr,
                         nullptr);
        MCalcSize(menu);
        ASSERT_EQ((*menu)->rect.right, 36 * 9 + 1);
        ASSERT_EQ((*menu)->rect.bottom, 7 * 9 + 1);
        Draw();
        struct Pixel {
            int32 h, v;
            DColor colour;
            const char *what;
        } pixels[] = {
            {4, 4, 0x000000, "cell 1, black"},
            {1, 1, 0x000000, "its top-left pixel"},
            {8, 8, 0x000000, "its bottom-right pixel"},
            {9, 4, 0xFFFFFF, "the gap right of it"},
            {4, 0, 0xFFFFFF, "the edge above it"},
            {0, 4, 0xFFFFFF, "the edge left of it"},
            {49, 4, 0x0000FF, "cell 6, blue"},
            {4, 50, 0xFF0000, "cell 181, red"},
            {49, 50, 0xFF00FF, "cell 186, magenta"},
            {4, 45, 0xFFFFFF, "the gap above red"},
        };
        for (const Pixel &p : pixels) EXPECT_EQ(At(p.h, p.v), Reading(p.colour)) << p.what;
        // Cell 217 is transparent: only its mark is drawn, on the
        // background. The mark's square is (56, 2) to (62, 8).
        if (flags) {
            EXPECT_EQ(At(5, 59), Reading(0x000000)) << "the X's diagonal";
            EXPECT_EQ(At(3, 56), Reading(0xFFFFFF)) << "no bar of a T";
        } else {
            EXPECT_EQ(At(3, 56), Reading(0x000000)) << "the T's bar";
            EXPECT_EQ(At(4, 60), Reading(0x000000)) << "the T's stem";
            EXPECT_EQ(At(5, 59), Reading(0xFFFFFF)) << "beside the stem";
        }
    }
}

TEST_P(PalettePixels, RecentColoursFillTheFreeCells) {
    ASSERT_TRUE(Open());
    RememberRecentColor(0x00FF00);
    // The free cells start at cell 229: row 7, column 13, left edge 109.
    SetPort(Point{0, 96});
    FillRaw(Rect{0, 96, kHeight, int16(96 + kWidth)}, kRed);
    PrepareColorMenu(0, 0xFFFFFF, kColorMenuFore | kColorMenuNoLabels | kColorMenuNoMore, 8, nullptr, nullptr);
    MCalcSize(menu);
    Draw();
    EXPECT_EQ(At(112, 58), Reading(0x00FF00)) << "the recent colour";
    EXPECT_EQ(At(118, 55), Reading(0x000000)) << "the next free cell's frame";
    EXPECT_EQ(At(125, 62), Reading(0x000000)) << "its bottom-right corner";
    EXPECT_EQ(At(121, 58), Reading(0xFFFFFF)) << "inside the frame";
    EXPECT_EQ(At(103, 58), Reading(0xFFFFFF)) << "cell 228, white";
}

INSTANTIATE_TEST_SUITE_P(Screens, PalettePixels, ::testing::ValuesIn(kXPortScreens, kXPortScreens + 3),
                         ScreenParamName);

// The pop-up's place on the real screen: centred on the click, 30 pixels
// above it, or 30 below it when the menu would start above the screen.
int32 gTracks = 0;
Rect gAnchor{};
int32 NoChoice(MenuHandle, const Rect *anchor, int32 *menuID, int32 *item, int32) {
    ++gTracks;
    gAnchor = *anchor;
    *menuID = *item = 0;
    return 0;
}

class PopUpPlace : public PalettePixels {};

TEST_P(PopUpPlace, TheMenuOpensAboveTheClickOrBelowItNearTheTop) {
    ASSERT_TRUE(Open());
    ObjMenuHooks hooks{};
    hooks.trackPopUp = NoChoice;
    ScopedHooks<ObjMenuHooks> menus(ObjMenuSetHooks, ObjMenuRestoreHooks, hooks);
    // A panel heap without a window: the click's panel point is global.
    ActionRec rec;
    rec.color.flags = kColorMenuFore | kColorMenuNoLabels | kColorMenuNoMore;
    rec.color.fore = 0x123456;
    struct Case {
        int16 v, h;
        int16 top, left;
        const char *what;
    } cases[] = {
        {300, 400, int16(300 - 64 - 30), int16(400 - 325 / 2), "above"},
        {50, 400, 80, int16(400 - 325 / 2), "below, near the top"},
        {300, 20, int16(300 - 64 - 30), 0, "pinned to the left edge"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        rec.where = Point{c.v, c.h};
        gTracks = 0;
        EXPECT_EQ(PopupColor(nullptr, nullptr, &rec), 0);
        ASSERT_EQ(gTracks, 1);
        EXPECT_EQ(gAnchor.top, c.top);
        EXPECT_EQ(gAnchor.left, c.left);
        EXPECT_EQ(gAnchor.bottom, c.top);
        EXPECT_EQ(gAnchor.right, c.left);
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, PopUpPlace, ::testing::ValuesIn(kXPortScreens, kXPortScreens + 1),
                         ScreenParamName);

}  // namespace
