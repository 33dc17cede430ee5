// Tests of where VI windows go: the cascade of new windows over desktops of
// several sizes, its going round and its restart when the last VI leaves
// memory, and windows kept on screen. The window layer's desktop and frames
// are set through its X door and its learnt frames.
#include "shell/windplace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exec/exechooks.h"
#include "exec/shellhooks.h"
#include "graphics/xdoor.h"
#include "loader/loadhooks.h"
#include "shell/appsettings.h"
#include "shell/shellservices.h"
#include "shell/windplace_internal.h"
#include "windows/wind.h"
#include "windows/windgeom.h"

namespace {

// The style of a panel window, and a style without a title.
constexpr int32 kPanelStyle = kWStyleDocWindow | kWStyleResizable;
constexpr int32 kUntitledStyle = kWStyleFloating;

std::string Text(const Rect &r) {
    return "{" + std::to_string(r.top) + ", " + std::to_string(r.left) + ", " + std::to_string(r.bottom) + ", " +
           std::to_string(r.right) + "}";
}

// A screen of the size the test gives, and the window manager's frames
// {top 20, left 4, bottom 4, right 4} for titled windows and one pixel all
// round for the others. The cascade starts each test as the program does.
int gScreenWidth = 0, gScreenHeight = 0;
alignas(16) unsigned char gNoDisplay[64];

class WindowPlacing : public ::testing::Test {
protected:
    void SetUp() override {
        savedDoor_ = gXDoor;
        savedDisplay_ = gDisplay;
        gDisplay = reinterpret_cast<Display *>(gNoDisplay);
        gXDoor.XDefaultScreen = [](Display *) { return 0; };
        gXDoor.XDisplayWidth = [](Display *, int) { return gScreenWidth; };
        gXDoor.XDisplayHeight = [](Display *, int) { return gScreenHeight; };
        WForgetShellRects();
        const Rect titled{20, 4, 4, 4}, untitled{1, 1, 1, 1};
        WLearnShellRect(kPanelStyle, &titled);
        WLearnShellRect(kUntitledStyle, &untitled);
        gWindowCascade = kInitialWindowCascade;
        savedRect_ = gQBConfigSettings.defaultWindRect;
        gQBConfigSettings.defaultWindRect = QBConfigBuiltInSettings().defaultWindRect;
    }
    void TearDown() override {
        gXDoor = savedDoor_;
        gDisplay = savedDisplay_;
        WForgetShellRects();
        gWindowCascade = kInitialWindowCascade;
        gQBConfigSettings.defaultWindRect = savedRect_;
    }
    // A screen whose cascade area (the screen less the frame's top and left,
    // inset by 2, less 130 at the left and 50 at the bottom) is width x
    // height, its top-left at (22, 136).
    static void AreaOf(int width, int height) {
        gScreenWidth = width + 4 + 2 * 2 + 130;
        gScreenHeight = height + 20 + 2 * 2 + 50;
    }
    static Rect Next() {
        Rect r{-1, -1, -1, -1};
        NextCascadeRect(&r);
        return r;
    }

private:
    XDoorTable savedDoor_;
    Display *savedDisplay_ = nullptr;
    Rect savedRect_{};
};

constexpr int16 kAreaTop = 22, kAreaLeft = 136;

// ---- The cascade ----

struct CascadeCase {
    const char *what;
    int width, height;          // the cascade area
    int32 positions, stepH, stepV;
    Rect defaultRect;
};

TEST_F(WindowPlacing, TheCascadeSpreadsItsPositionsOverTheRoomBesideTheDefaultRectangle) {
    const CascadeCase cases[] = {
        // Room 450 x 300: min(46, 11, 10) positions, 450 / 9 and 300 / 9 apart.
        {"a 1000 x 700 area", 1000, 700, 10, 50, 33, {0, 0, 400, 550}},
        // Room 450 x 60: three positions, the room's halves apart.
        {"little room below", 1000, 460, 3, 225, 30, {0, 0, 400, 550}},
        // Room 10 x 600: the one step across the room makes two positions.
        {"little room beside", 560, 1000, 2, 10, 600, {0, 0, 400, 550}},
        // The default rectangle shrinks to the area: no room at all.
        {"an area smaller than the default rectangle", 500, 300, 2, 10, 30, {0, 0, 300, 500}},
        {"an area exactly the default rectangle", 550, 400, 2, 10, 30, {0, 0, 400, 550}},
    };
    for (const CascadeCase &c : cases) {
        SCOPED_TRACE(c.what);
        gWindowCascade = kInitialWindowCascade;
        gQBConfigSettings.defaultWindRect = Rect{0, 0, 400, 550};
        AreaOf(c.width, c.height);
        std::vector<Rect> placed;
        for (int32 i = 0; i < c.positions + 1; i++) placed.push_back(Next());
        EXPECT_EQ(gWindowCascade.positions, c.positions);
        EXPECT_EQ(gWindowCascade.stepH, c.stepH);
        EXPECT_EQ(gWindowCascade.stepV, c.stepV);
        Rect kept{};
        GetDefaultWindRect(&kept);
        EXPECT_EQ(Text(kept), Text(c.defaultRect));
        for (int32 i = 0; i < c.positions; i++) {
            Rect want = c.defaultRect;
            DOffsetRect(&want, kAreaLeft + i * c.stepH, kAreaTop + i * c.stepV);
            EXPECT_EQ(Text(placed[size_t(i)]), Text(want)) << "position " << i;
        }
        EXPECT_EQ(Text(placed.back()), Text(placed.front())) << "the positions go round";
    }
}

// The default rectangle is the application settings': a rectangle set there
// before the first window is placed is moved along the cascade, with the
// positions spread over the room it leaves, and one too large for the area
// is shrunk there for good, keeping its top-left corner.
TEST_F(WindowPlacing, TheDefaultRectangleComesFromTheSettings) {
    EXPECT_EQ(Text(QBConfigBuiltInSettings().defaultWindRect), Text(Rect{0, 0, 400, 550}));
    AreaOf(1000, 700);
    gQBConfigSettings.defaultWindRect = Rect{0, 0, 250, 300};
    // Room 700 x 450: min(71, 16, 10) positions, 700 / 9 and 450 / 9 apart.
    EXPECT_EQ(Text(Next()), Text(Rect{22, 136, 272, 436}));
    EXPECT_EQ(Text(Next()), Text(Rect{22 + 50, 136 + 77, 272 + 50, 436 + 77}));
    EXPECT_EQ(gWindowCascade.positions, 10);

    RestartWindowCascade();
    AreaOf(500, 300);
    gQBConfigSettings.defaultWindRect = Rect{10, 20, 410, 620};
    EXPECT_EQ(Text(Next()), Text(Rect{32, 156, 332, 656}));
    EXPECT_EQ(Text(gQBConfigSettings.defaultWindRect), Text(Rect{10, 20, 310, 520}));
    Rect kept{};
    GetDefaultWindRect(&kept);
    EXPECT_EQ(Text(kept), Text(Rect{10, 20, 310, 520}));
}

TEST_F(WindowPlacing, TheEleventhWindowOnA1000By700AreaTakesTheFirstPositionAgain) {
    AreaOf(1000, 700);
    const Rect first = Next();
    EXPECT_EQ(Text(first), Text(Rect{22, 136, 422, 686}));
    Rect tenth{};
    for (int i = 2; i <= 10; i++) tenth = Next();
    EXPECT_EQ(Text(tenth), Text(Rect{22 + 9 * 33, 136 + 9 * 50, 422 + 9 * 33, 686 + 9 * 50}));
    EXPECT_EQ(Text(Next()), Text(first));
    EXPECT_EQ(Text(Next()), Text(Rect{55, 186, 455, 736}));
}

// The area is worked out again only when the cascade restarts; a shrunk
// default rectangle and the fewer positions stay.
TEST_F(WindowPlacing, TheCascadeRestartsWhenTheLastVILeavesMemory) {
    const ShellServices saved = gShellServices;
    const EngineHooks savedEngine = gEngineHooks;
    const LoaderShellServices savedLoader = gLoaderShellServices;
    ShellInstallEngineHooks();
    AreaOf(1000, 700);
    Next();
    Next();
    Next();
    AreaOf(500, 300);
    EXPECT_EQ(Text(Next()), Text(Rect{22 + 3 * 33, 136 + 3 * 50, 422 + 3 * 33, 686 + 3 * 50}))
        << "the area of a running cascade stays";
    gShellServices.testSetEmptied();
    EXPECT_EQ(Text(Next()), Text(Rect{22, 136, 322, 636})) << "the first position of the smaller area";
    EXPECT_EQ(Text(Next()), Text(Rect{52, 146, 352, 646}));
    EXPECT_EQ(Text(Next()), Text(Rect{22, 136, 322, 636}));

    // On a large desktop again: the shrunk rectangle and the two positions
    // are kept.
    RestartWindowCascade();
    AreaOf(1000, 700);
    EXPECT_EQ(Text(Next()), Text(Rect{22, 136, 322, 636}));
    EXPECT_EQ(gWindowCascade.positions, 2);
    Rect kept{};
    GetDefaultWindRect(&kept);
    EXPECT_EQ(Text(kept), Text(Rect{0, 0, 300, 500}));
    ShellRestoreHooks(saved);
    EngineRestoreHooks(savedEngine);
    LoaderShellRestoreHooks(savedLoader);
}

// ---- Keeping windows on screen ----

struct OnScreenCase {
    const char *what;
    int32 style;
    Rect rect, placed;
};

// A 1280 x 1024 screen: an off-screen frame corner goes 4 pixels inside,
// and no nearer than 64 pixels to the right and bottom edges (the last
// pixel being at 1279 and 1023).
TEST_F(WindowPlacing, AWindowWhoseFrameCornerIsOffTheScreenIsMovedOntoIt) {
    gScreenWidth = 1280;
    gScreenHeight = 1024;
    const OnScreenCase cases[] = {
        {"on screen", kPanelStyle, {100, 100, 500, 650}, {100, 100, 500, 650}},
        {"the frame's top at the screen's top", kPanelStyle, {20, 0, 420, 550}, {20, 0, 420, 550}},
        {"the corner at the last pixel", kPanelStyle, {1043, 1279, 1443, 1829}, {1043, 1279, 1443, 1829}},
        {"the title bar above the screen", kPanelStyle, {10, 100, 410, 650}, {24, 100, 424, 650}},
        {"left of the screen", kPanelStyle, {100, -300, 500, 250}, {100, 4, 500, 554}},
        {"right of the screen", kPanelStyle, {100, 1280, 500, 1830}, {100, 1215, 500, 1765}},
        {"below and right", kPanelStyle, {2000, 3000, 2400, 3550}, {979, 1215, 1379, 1765}},
        {"far above and left", kPanelStyle, {-32000, -32000, -31600, -31450}, {24, 4, 424, 554}},
        {"an untitled window above", kUntitledStyle, {0, 10, 100, 110}, {5, 10, 105, 110}},
    };
    for (const OnScreenCase &c : cases) {
        SCOPED_TRACE(c.what);
        Rect r = c.rect;
        PlaceOnScreen(c.style, &r);
        EXPECT_EQ(Text(r), Text(c.placed));
    }
}

}  // namespace
