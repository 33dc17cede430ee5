// Clipping, invalidation and update of real windows after the whole platform
// start-up: invalid areas and their weWindDraw, the port switched by WSetup
// and WRestore and the lazy port of a background slice, clip rectangles and
// their restoring, the origin, WNeedsDraw, the internal errors, and pixels
// showing that drawing during an update stays in the draw region.
#include "windows/windupdate.h"

#include <string>
#include <vector>

#include "graphics/pens.h"
#include "graphics/drawport.h"
#include "graphics/image.h"
#include "tests/graphics/imagetest.h"
#include "tests/exec/exectest.h"
#include "windows/mainloop.h"
#include "windows/wind.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/windows/looptest.h"
#include "graphics/xdoor.h"

namespace {

struct Drawn {
    WindHandle window;
    Rect box;
};
std::vector<Drawn> gDrawn;
// Set by a test: what a draw event does besides recording itself.
void (*gDuringDraw)(WindHandle window) = nullptr;

int32 RecordDraw(WEvent *event, intptr_t) {
    if (event->what != weWindDraw) return 0;
    WindHandle window = reinterpret_cast<WindHandle>(event->window);
    gDrawn.push_back({window, Rect{WEventPointV(event->where), WEventPointH(event->where),
                                   WEventPointV(event->global), WEventPointH(event->global)}});
    if (gDuringDraw) gDuringDraw(window);
    return 1;
}

std::string Text(const Rect &r) {
    return "{" + std::to_string(r.top) + ", " + std::to_string(r.left) + ", " + std::to_string(r.bottom) +
           ", " + std::to_string(r.right) + "}";
}
::testing::AssertionResult RectIs(const Rect &r, const Rect &expected) {
    if (DEqualRect(&r, &expected)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << Text(r) << " is not " << Text(expected);
}

// The bounding box of an X region, as a Rect of X coordinates.
Rect RegionBox(WXRegion region) {
    XRectangle box{};
    XClipBox(region, &box);
    return Rect{box.y, box.x, int16(box.y + box.height), int16(box.x + box.width)};
}

constexpr Rect kWindowRect = {100, 100, 200, 300};  // global: 100 high, 200 wide

// The whole start-up, and windows of the test's own with the recording draw
// procedure; what the test leaves as the port or lazy state is undone.
class WindUpdate : public LoopTest {
protected:
    void SetUp() override {
        LoopTest::SetUp();
        ASSERT_TRUE(OpenPixelReader());
        gDrawn.clear();
        gDuringDraw = nullptr;
    }
    void TearDown() override {
        gDuringDraw = nullptr;
        gWBackgroundAtRoot = 0;
        WGiveUpLazyPort();
        while (WSetupDepth() > 0) {
            WPortSave none{nullptr};
            WRestore(&none);
        }
        for (WindHandle w : mine_) WDestroy(w);
        mine_.clear();
        LoopTest::TearDown();
    }

    // A window of the style at kWindowRect (moved down by 120 for each
    // window made before), shown or not, settled.
    WindHandle Make(int32 style = kWStyleDocWindow, bool show = true) {
        Rect r = kWindowRect;
        DOffsetRect(&r, 0, int32(mine_.size()) * 120);
        WindHandle w = WCreate(style, "Update"_ps, RecordDraw, &r, 0, show ? 1 : 0, 0);
        EXPECT_NE(w, nullptr);
        if (!w) return nullptr;
        mine_.push_back(w);
        if (show) Settle();
        gDrawn.clear();
        return w;
    }
    // The test destroys the window itself: it is no longer the fixture's.
    void Forget(WindHandle w) { std::erase(mine_, w); }

    std::vector<WindHandle> mine_;
};

// ---- Invalidation and update ----

TEST_F(WindUpdate, OverlappingInvalidationsGiveOneDrawOfTheirBoundingBox) {
    WindHandle w = Make();
    ASSERT_NE(w, nullptr);
    WSetOrigin(w, Point{100, 50});
    Rect first{110, 60, 130, 90}, second{120, 80, 150, 100};
    WInvalRect(w, &first);
    WInvalRect(w, &second);
    // Kept in X coordinates, drawn in local ones.
    EXPECT_TRUE(RectIs(RegionBox((*w)->xInvalRgn), Rect{10, 10, 50, 50}));
    WUpdate(w);
    ASSERT_EQ(gDrawn.size(), 1u);
    EXPECT_EQ(gDrawn[0].window, w);
    EXPECT_TRUE(RectIs(gDrawn[0].box, Rect{110, 60, 150, 100}));
    EXPECT_EQ((*w)->xInvalRgn, nullptr);
    EXPECT_EQ((*w)->xUpdateRgn, nullptr);
    EXPECT_EQ((*w)->xDrawRgn, nullptr);
    // Nothing is left to draw.
    WUpdate(w);
    EXPECT_EQ(gDrawn.size(), 1u);
    EXPECT_FALSE(WAnyInvalid());
}

TEST_F(WindUpdate, OnlyARealAreaIsInvalidated) {
    WindHandle w = Make();
    ASSERT_NE(w, nullptr);
    struct Case {
        const char *name;
        WindHandle window;
        const Rect *rect;
        bool invalid;
        Rect bounds;
    };
    Rect empty{10, 10, 10, 40}, inverted{30, 30, 20, 20}, any{1, 2, 3, 4};
    const Case cases[] = {
        {"empty rectangle", w, &empty, false, {}},
        {"inverted rectangle", w, &inverted, false, {}},
        {"null window", nullptr, &any, false, {}},
        {"whole window", w, nullptr, true, {0, 0, 100, 200}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WInvalRect(c.window, c.rect);
        Rect bounds;
        EXPECT_EQ(WGetInvalBounds(w, &bounds), c.invalid);
        if (c.invalid) {
            EXPECT_TRUE(RectIs(bounds, c.bounds));
        }
        WUpdate(w);
    }
}

// A copy of the pixels inside a rectangle moves the invalid area inside it
// by the copy's distance, cut to the rectangle; what lies outside stays,
// and a window with nothing invalid keeps nothing.
TEST_F(WindUpdate, ACopyMovesTheInvalidAreaInsideItsRectangle) {
    WindHandle w = Make();
    ASSERT_NE(w, nullptr);
    WSetOrigin(w, Point{100, 50});
    const Rect scrolled{100, 50, 150, 150};
    WScrollInvalid(w, &scrolled, 0, 10);
    EXPECT_EQ((*w)->xInvalRgn, nullptr);

    const Rect inside{110, 60, 120, 70}, leaving{140, 80, 150, 90}, outside{160, 60, 170, 70};
    for (const Rect &r : {inside, leaving, outside}) WInvalRect(w, &r);
    WScrollInvalid(w, &scrolled, 5, 10);
    // In X coordinates (local less the origin {100, 50}).
    struct Probe {
        const char *what;
        XRectangle r;
        int in;
    } probes[] = {
        {"moved", {15, 20, 10, 10}, RectangleIn},
        {"where it was", {10, 10, 5, 10}, RectangleOut},
        {"moved past the rectangle", {35, 50, 10, 10}, RectangleOut},
        {"left where it was", {30, 40, 10, 10}, RectangleOut},
        {"outside the rectangle", {10, 60, 10, 10}, RectangleIn},
    };
    for (const Probe &p : probes)
        EXPECT_EQ(gXDoor.XRectInRegion((*w)->xInvalRgn, p.r.x, p.r.y, p.r.width, p.r.height), p.in) << p.what;
    EXPECT_TRUE(RectIs(RegionBox((*w)->xInvalRgn), Rect{20, 10, 70, 25}));
}

TEST_F(WindUpdate, AnInvalidationDuringTheDrawWaitsForTheNextUpdate) {
    WindHandle w = Make();
    ASSERT_NE(w, nullptr);
    WInvalRect(w, nullptr);
    gDuringDraw = [](WindHandle window) {
        // The window is the port, drawn through the window image.
        EXPECT_EQ(gCurWind, window);
        EXPECT_EQ(gPort.image, gWindowImage);
        Rect more{5, 5, 10, 10};
        WInvalRect(window, &more);
        WUpdate(window);  // ignored: an update is in progress
    };
    WUpdate(w);
    ASSERT_EQ(gDrawn.size(), 1u);
    EXPECT_TRUE(RectIs(gDrawn[0].box, Rect{0, 0, 100, 200}));
    gDuringDraw = nullptr;
    EXPECT_EQ(gWM.updating, 0);
    EXPECT_EQ(gCurWind, nullptr);
    EXPECT_EQ(WUpdateInvalid(), 1);
    ASSERT_EQ(gDrawn.size(), 2u);
    EXPECT_TRUE(RectIs(gDrawn[1].box, Rect{5, 5, 10, 10}));
}

TEST_F(WindUpdate, BroadcastsSkipHiddenEventHandlerAndRootWindows) {
    WindHandle shown = Make(), hidden = Make(kWStyleDocWindow, false);
    WindHandle handler = Make(kWStyleEventHandler, false), root = Make(kWStyleRoot);
    ASSERT_TRUE(shown && hidden && handler && root);
    WInvalRect(kWindAllVisible, nullptr);
    Rect bounds;
    EXPECT_TRUE(WGetInvalBounds(shown, &bounds));
    for (WindHandle w : {hidden, handler, root}) EXPECT_FALSE(WGetInvalBounds(w, &bounds));

    // Invalidated by name, each has an area; the broadcast update draws the
    // shown one only, the main loop's pass the root window too.
    Rect some{0, 0, 10, 10};
    for (WindHandle w : {shown, hidden, handler, root}) WInvalRect(w, &some);
    WUpdate(kWindAllVisible);
    ASSERT_EQ(gDrawn.size(), 1u);
    EXPECT_EQ(gDrawn[0].window, shown);
    EXPECT_EQ(WUpdateInvalid(), 1);
    ASSERT_EQ(gDrawn.size(), 2u);
    EXPECT_EQ(gDrawn[1].window, root);
    // A hidden window keeps its area until it is shown.
    EXPECT_TRUE(WGetInvalBounds(hidden, &bounds));
    EXPECT_FALSE(WAnyInvalid());
}

TEST_F(WindUpdate, AWindowDestroyedByAnotherWindowsDrawIsNotDrawn) {
    static WindHandle gFront, gVictim;
    gVictim = Make();
    gFront = Make();
    ASSERT_TRUE(gFront && gVictim);
    Forget(gVictim);
    WInvalRect(kWindAllVisible, nullptr);
    gDuringDraw = [](WindHandle window) {
        if (window == gFront) WDestroy(gVictim);
    };
    EXPECT_EQ(WUpdateInvalid(), 1);
    ASSERT_EQ(gDrawn.size(), 1u);
    EXPECT_EQ(gDrawn[0].window, gFront);
}

// ---- The port ----

TEST_F(WindUpdate, SetupAndRestoreSwitchTheRealPort) {
    WindHandle a = Make(), b = Make();
    ASSERT_TRUE(a && b);
    WPortSave outer, inner;
    WSetup(a, &outer);
    EXPECT_EQ(gCurWind, a);
    EXPECT_EQ(outer.previous, nullptr);
    EXPECT_EQ(gPort.image, gWindowImage);
    EXPECT_EQ(gPort.drawable, (*a)->xWindow);
    EXPECT_EQ(gQBDrawable, &gQBHostDrawableFuncTab);
    WindHandle imageWindow = nullptr;
    ASSERT_TRUE(IWindowImageWindow(gWindowImage, &imageWindow));
    EXPECT_EQ(imageWindow, a);
    // The port's clip is the visible-rect region, and the window's own clip
    // region that in X coordinates.
    EXPECT_TRUE(RectIs(gPort.clipRect, (*a)->localRect));
    ASSERT_NE((*a)->xClipRgn, nullptr);
    EXPECT_TRUE(RectIs(RegionBox((*a)->xClipRgn), Rect{0, 0, 100, 200}));

    WSetup(b, &inner);
    EXPECT_EQ(gCurWind, b);
    EXPECT_EQ(inner.previous, a);
    EXPECT_EQ(gPort.drawable, (*b)->xWindow);
    EXPECT_EQ(WSetupDepth(), 2);
    EXPECT_EQ((*a)->portUses, 1);
    EXPECT_EQ((*b)->portUses, 1);
    WRestore(&inner);
    EXPECT_EQ(gCurWind, a);
    EXPECT_EQ(gPort.drawable, (*a)->xWindow);
    EXPECT_EQ((*b)->portUses, 0);
    WRestore(&outer);
    EXPECT_EQ(gCurWind, nullptr);
    EXPECT_EQ(gPort.image, 0);
    EXPECT_EQ(gPort.drawable, 0u);
    EXPECT_EQ((*a)->portUses, 0);
    EXPECT_EQ(WSetupDepth(), 0);
}

TEST_F(WindUpdate, APortOnAWindowWithoutAnXWindowDrawsNothing) {
    WindHandle w = Make(kWStyleOutsideList, false);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ((*w)->xWindow, 0u);
    WPortSave save;
    WSetup(w, &save);
    EXPECT_EQ(gCurWind, w);
    EXPECT_EQ(gPort.drawable, 0u);
    Rect r{0, 0, 5, 5};
    DSelectNormPen(0x000000, gBlackHint);
    DPaintRect(&r);  // no X request: an X error would fail the test
    XSync(gDisplay, False);
    WRestore(&save);
    EXPECT_EQ(gCurWind, nullptr);
}

TEST_F(WindUpdate, ResettingThePortFollowsTheRecord) {
    WindHandle a = Make(), b = Make();
    ASSERT_TRUE(a && b);
    WPortSave save;
    WSetup(a, &save);
    // Geometry changed the record behind the port's back.
    DOffsetRect(&(*a)->localRect, 7, 9);
    WRebuildVisRgn(a);
    WResetPort(b);
    EXPECT_EQ(gPort.originH, 0);
    WResetPort(a);
    EXPECT_EQ(gCurWind, a);
    EXPECT_EQ(gPort.originH, 7);
    EXPECT_EQ(gPort.originV, 9);
    EXPECT_TRUE(RectIs(gPort.clipRect, (*a)->localRect));
    WRestore(&save);
}

TEST_F(WindUpdate, BackgroundAtRootLeavesTheLazyPort) {
    WindHandle a = Make(), b = Make(), c = Make();
    ASSERT_TRUE(a && b && c);
    gWBackgroundAtRoot = 1;
    WPortSave save;
    WSetup(a, &save);
    WRestore(&save);
    // The port stays on the window, unused.
    EXPECT_EQ(gCurWind, a);
    EXPECT_EQ(gPort.drawable, (*a)->xWindow);
    EXPECT_EQ(WLazyWind(), a);
    EXPECT_EQ((*a)->portUses, 0);
    // The same window again: nothing to switch, nothing to restore.
    WSetup(a, &save);
    EXPECT_EQ(save.previous, nullptr);
    EXPECT_EQ(WLazyWind(), nullptr);
    WRestore(&save);
    EXPECT_EQ(WLazyWind(), a);
    // Another window gives the lazy port up first.
    WSetup(b, &save);
    EXPECT_EQ(save.previous, nullptr);
    EXPECT_EQ(gCurWind, b);
    WRestore(&save);
    WGiveUpLazyPort();
    EXPECT_EQ(gCurWind, nullptr);
    EXPECT_EQ(gPort.image, 0);
    // A window destroyed while it is the port is not kept as the port.
    WSetup(c, &save);
    Forget(c);
    WDestroy(c);
    WRestore(&save);
    EXPECT_EQ(gCurWind, nullptr);
    EXPECT_EQ(WLazyWind(), nullptr);
    // Destroying a window gives the lazy port up.
    WSetup(a, &save);
    WRestore(&save);
    ASSERT_EQ(WLazyWind(), a);
    Forget(b);
    WDestroy(b);
    EXPECT_EQ(WLazyWind(), nullptr);
    EXPECT_EQ(gCurWind, nullptr);
    gWBackgroundAtRoot = 0;
}

// Counts the window-image port switches: each clips the port to the window.
int gClipsToVisible = 0;
DWindowHooks gUncountedHooks;
void CountClipToVisible(WindHandle window) {
    gClipsToVisible++;
    gUncountedHooks.setClipToVisible(window);
}

WindHandle gSliceWindow = nullptr;
int gSlices = 0;
WindHandle gLazyAfterFirst = nullptr;
WPortSave gSecondSave{};
// A background slice of compiled code that draws into a window twice.
int32 DrawTwiceInASlice(int32) {
    if (gSlices++) return 0;
    Rect r{0, 0, 10, 10};
    WPortSave save;
    WSetup(gSliceWindow, &save);
    DSelectNormPen(0x000000, gBlackHint);
    DPaintRect(&r);
    WRestore(&save);
    gLazyAfterFirst = WLazyWind();
    WSetup(gSliceWindow, &gSecondSave);
    DPaintRect(&r);
    WRestore(&gSecondSave);
    return 0;
}

TEST_F(WindUpdate, TheLazyPortSwitchesOnceForTwoDrawsInOneSlice) {
    gSliceWindow = Make();
    ASSERT_NE(gSliceWindow, nullptr);
    gSlices = 0;
    gLazyAfterFirst = nullptr;
    gClipsToVisible = 0;
    DWindowHooks counting{};
    counting.setClipToVisible = CountClipToVisible;
    gUncountedHooks = DSetWindowHooks(counting);
    WMainLoopHooks loopHooks{};
    loopHooks.background = DrawTwiceInASlice;
    WMainLoopHooks savedLoop = WSetMainLoopHooks(loopHooks);
    ASSERT_TRUE(Serve([] { return gSlices > 0; }));
    WRestoreMainLoopHooks(savedLoop);
    DRestoreWindowHooks(gUncountedHooks);

    EXPECT_EQ(gLazyAfterFirst, gSliceWindow);
    EXPECT_EQ(gSecondSave.previous, nullptr);
    EXPECT_EQ(gClipsToVisible, 1);
    // The slice is over: the port is given up.
    EXPECT_EQ(WLazyWind(), nullptr);
    EXPECT_EQ(gCurWind, nullptr);
    EXPECT_EQ(gPort.image, 0);
    EXPECT_EQ(gWBackgroundAtRoot, 0);
}

// ---- Clipping ----

TEST_F(WindUpdate, LimitingOutsideTheClipLeavesNothingAndRestoringBringsItBack) {
    WindHandle w = Make();
    ASSERT_NE(w, nullptr);
    WPortSave port;
    WSetup(w, &port);
    Rect clip{10, 10, 50, 50}, outside{60, 60, 80, 80};
    WClipSave none, limited;
    WSetClipRect(&clip, &none);
    EXPECT_EQ(none.flag, 0);
    EXPECT_TRUE(RectIs(gPort.clipRect, clip));
    WLimitClip(&outside, &limited);
    EXPECT_EQ(limited.flag, 1);
    EXPECT_TRUE(RectIs(limited.rect, clip));
    EXPECT_TRUE(DEmptyRect(&(*w)->clipRect));
    EXPECT_TRUE(DEmptyRect(&gPort.clipRect));
    EXPECT_TRUE(XEmptyRegion((*w)->xClipRgn));
    Rect inside{20, 20, 30, 30};
    EXPECT_EQ(WNeedsDraw(&inside), 0);

    WRestoreClip(&limited);
    EXPECT_EQ((*w)->clipFlag, 1);
    EXPECT_TRUE(RectIs(gPort.clipRect, clip));
    EXPECT_TRUE(RectIs(RegionBox((*w)->xClipRgn), clip));
    WRestoreClip(&none);
    EXPECT_EQ((*w)->clipFlag, 0);
    EXPECT_TRUE(RectIs(gPort.clipRect, (*w)->localRect));
    WRestore(&port);
}

TEST_F(WindUpdate, AnImageOfTheWindowsOwnClipsByThePortsRectangle) {
    WindHandle w = Make();
    ASSERT_NE(w, nullptr);
    Rect pixRect{0, 0, 60, 80};
    const ImageID pixmap = TestPixmapImage(pixRect, 24, 0);
    ASSERT_NE(pixmap, 0);
    WPortSave port;
    WSetup(w, &port);
    IPortSave opened;
    IOpen(pixmap, &opened);
    EXPECT_EQ((*w)->ownImage, pixmap);
    EXPECT_EQ(gPort.image, pixmap);
    EXPECT_TRUE(RectIs(gPort.clipRect, pixRect));
    Rect limit{50, 70, 100, 100};
    WClipSave saved;
    WLimitClip(&limit, &saved);
    EXPECT_EQ(saved.flag, 1);
    EXPECT_TRUE(RectIs(gPort.clipRect, Rect{50, 70, 60, 80}));
    EXPECT_EQ((*w)->clipFlag, 0);
    // Set up again while it is the port, the window keeps that clip.
    WPortSave again;
    WSetup(w, &again);
    EXPECT_TRUE(RectIs(gPort.clipRect, Rect{50, 70, 60, 80}));
    WRestore(&again);
    Rect any{55, 75, 56, 76};
    EXPECT_EQ(WNeedsDraw(&any), 1);
    WRestoreClip(&saved);
    EXPECT_TRUE(RectIs(gPort.clipRect, pixRect));
    IClose(pixmap, &opened);
    EXPECT_EQ((*w)->ownImage, 0);
    EXPECT_EQ(gPort.image, gWindowImage);
    WRestore(&port);
    IRelease(pixmap);
}

TEST_F(WindUpdate, WhatNeedsDrawingFollowsTheClipAndTheDrawRegion) {
    WindHandle w = Make();
    ASSERT_NE(w, nullptr);
    struct Case {
        Rect r;
        int32 outside, during;  // outside the update; during it
    };
    // The update covers {20, 20, 60, 100}.
    static const Case cases[] = {
        {{30, 30, 40, 40}, 1, 1},      // inside both
        {{10, 10, 30, 30}, 1, 2},      // straddles the update's edge
        {{70, 120, 80, 130}, 1, 0},    // inside the window only
        {{90, 150, 120, 250}, 2, 0},   // straddles the window's edge
        {{200, 300, 210, 310}, 0, 0},  // outside the window
        {{30, 30, 30, 40}, 0, 0},      // empty
    };
    WPortSave port;
    WSetup(w, &port);
    for (const Case &c : cases) EXPECT_EQ(WNeedsDraw(&c.r), c.outside) << Text(c.r);
    WRestore(&port);
    Rect update{20, 20, 60, 100};
    WInvalRect(w, &update);
    gDuringDraw = [](WindHandle) {
        for (const Case &c : cases) EXPECT_EQ(WNeedsDraw(&c.r), c.during) << Text(c.r);
    };
    WUpdate(w);
    ASSERT_EQ(gDrawn.size(), 1u);
}

TEST_F(WindUpdate, TheInternalErrorsAreAssertions) {
    WindHandle a = Make(), b = Make();
    ASSERT_TRUE(a && b);
    Rect r{0, 0, 10, 10};
    WClipSave save;
    EXPECT_TRUE(AssertsIn("windupdate", [&] { WLimitClip(&r, &save); }));  // no current window
    EXPECT_TRUE(AssertsIn("windupdate", [] { WSetClipRgn(nullptr); }));
    // WNeedsDraw without a current window is the fatal "Window is null.".
    EXPECT_NE(AssertionsOf([&] { EXPECT_EQ(WNeedsDraw(&r), 0); }).find("Error #26"), std::string::npos);

    WPortSave port;
    WSetup(a, &port);
    EXPECT_TRUE(AssertsIn("windupdate", [] { WLimitClip(nullptr, nullptr); }));
    WRestore(&port);

    // An update region left over from an earlier update.
    WInvalRect(a, nullptr);
    (*a)->xUpdateRgn = XCreateRegion();
    EXPECT_TRUE(AssertsIn("windupdate", [&] { WUpdate(a); }));
    EXPECT_TRUE(gDrawn.empty());
    XDestroyRegion((*a)->xUpdateRgn);
    (*a)->xUpdateRgn = nullptr;

    gWBackgroundAtRoot = 1;
    // A restore at root level with a saved window: the port stays lazy.
    WPortSave saved{b};
    WSetup(a, &port);
    EXPECT_TRUE(AssertsIn("windupdate", [&] { WRestore(&saved); }));
    EXPECT_EQ(WLazyWind(), a);
    EXPECT_EQ(gCurWind, a);
    // A lazy window that is no longer the current window.
    WSwitchPort(b);
    EXPECT_TRUE(AssertsIn("windupdate", [] { WGiveUpLazyPort(); }));
    EXPECT_EQ(gCurWind, nullptr);
    gWBackgroundAtRoot = 0;
}

// ---- The origin ----

TEST_F(WindUpdate, TheOriginMovesLocalCoordinatesNotTheXWindow) {
    WindHandle w = Make();
    ASSERT_NE(w, nullptr);
    WPortSave port;
    WSetup(w, &port);
    Rect clip{10, 20, 30, 40};
    WSetClipRect(&clip, nullptr);
    WSetOrigin(w, Point{100, 50});
    EXPECT_TRUE(RectIs((*w)->localRect, Rect{100, 50, 200, 250}));
    EXPECT_TRUE(RectIs((*w)->clipRect, Rect{110, 70, 130, 90}));
    Point origin{0, 0};
    WGetOrigin(w, &origin);
    EXPECT_EQ(origin.v, 100);
    EXPECT_EQ(origin.h, 50);
    EXPECT_EQ(gPort.originH, 50);
    EXPECT_EQ(gPort.originV, 100);
    // The port's clip follows into the new coordinates; X's does not move.
    EXPECT_TRUE(RectIs(gPort.clipRect, (*w)->clipRect));
    EXPECT_TRUE(RectIs(RegionBox((*w)->xClipRgn), Rect{10, 20, 30, 40}));
    // With the window image as the port the true origin is the origin.
    WGetTrueOrigin(w, &origin);
    EXPECT_EQ(origin.v, 100);
    EXPECT_TRUE(DEmptyRect(&(*w)->trueOrigin));
    WSetClipRect(nullptr, nullptr);
    WRestore(&port);

    Rect all = (*w)->localRect;
    WInvalRect(w, &all);
    EXPECT_TRUE(RectIs(RegionBox((*w)->xInvalRgn), Rect{0, 0, 100, 200}));
    WUpdate(w);
    ASSERT_EQ(gDrawn.size(), 1u);
    EXPECT_TRUE(RectIs(gDrawn[0].box, all));
}

TEST_F(WindUpdate, AnImageOpenedOnTheWindowKeepsInvalidationsAtTheSavedOrigin) {
    WindHandle w = Make();
    ASSERT_NE(w, nullptr);
    // An image takes the window's drawing over at origin (0, 0) and moves
    // the window's origin to its own rectangle.
    const ImageID pixmap = TestPixmapImage(Rect{300, 400, 360, 480}, 24, 0);
    ASSERT_NE(pixmap, 0);
    WPortSave port;
    WSetup(w, &port);
    IPortSave opened;
    IOpen(pixmap, &opened);
    EXPECT_EQ(gSaveOrigin.window, w);
    EXPECT_TRUE(RectIs((*w)->localRect, Rect{300, 400, 400, 600}));
    Rect r{10, 20, 30, 40};
    WInvalRect(w, &r);
    EXPECT_TRUE(RectIs(RegionBox((*w)->xInvalRgn), r));
    IClose(pixmap, &opened);
    WRestore(&port);
    IRelease(pixmap);
    EXPECT_EQ(gSaveOrigin.window, nullptr);
    // Without an image the window's own origin counts.
    WSetOriginInternal(w, Point{300, 400}, 0);
    Rect moved{310, 420, 320, 430};
    WInvalRect(w, &moved);
    EXPECT_TRUE(RectIs(RegionBox((*w)->xInvalRgn), Rect{10, 20, 30, 40}));
    // Freeing a window makes the saved origin forget it.
    gSaveOrigin.window = w;
    Forget(w);
    WDestroy(w);
    Settle();
    EXPECT_EQ(gSaveOrigin.window, nullptr);
}

TEST_F(WindUpdate, ThePixmapOfAWindowKeepsTheTrueOrigin) {
    WindHandle w = Make();
    ASSERT_NE(w, nullptr);
    Rect pixRect{40, 30, 80, 90};
    const ImageID pixmap = TestPixmapImage(pixRect, 24, 0);
    ASSERT_NE(pixmap, 0);
    ISetGPort(pixmap, w);
    EXPECT_TRUE(RectIs((*w)->localRect, Rect{40, 30, 140, 230}));
    Point origin{0, 0};
    WGetTrueOrigin(w, &origin);
    EXPECT_EQ(origin.v, 0);
    EXPECT_EQ(origin.h, 0);
    WGetOrigin(w, &origin);
    EXPECT_EQ(origin.v, 40);
    ISetGPort(0, nullptr);
    WSetOriginInternal(w, Point{0, 0}, 0);
    IRelease(pixmap);
}

// ---- Pixels ----

constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000;

// Paints the whole window black under its clip rectangle, then removes the
// clip and paints it again in red: during an update both stay in the
// update area.
void PaintEverything(WindHandle window) {
    Rect all = (*window)->localRect;
    DSelectNormPen(0x000000, gBlackHint);
    DPaintRect(&all);
    WClipSave saved;
    WSetClipRect(nullptr, &saved);
    DSelectNormPen(0xFF0000, gBlackHint);
    Rect lower = all;
    lower.top = 50;
    DPaintRect(&lower);
    WRestoreClip(&saved);
}

TEST_F(WindUpdate, PensClipToTheDrawRegionDuringAnUpdate) {
    WindHandle w = Make();
    ASSERT_NE(w, nullptr);
    const unsigned long xw = (*w)->xWindow;
    // A clip rectangle over the top half.
    WPortSave port;
    WSetup(w, &port);
    Rect top{0, 0, 50, 200};
    WSetClipRect(&top, nullptr);
    WRestore(&port);

    Rect update{20, 20, 80, 120};
    WInvalRect(w, &update);
    gDuringDraw = PaintEverything;
    WUpdate(w);
    ASSERT_EQ(gDrawn.size(), 1u);
    XSync(gDisplay, False);
    struct Probe {
        int x, y;
        uint32_t colour;
    };
    const Probe probes[] = {
        {30, 30, kBlack},   // update and clip
        {30, 60, 0xFF0000}, // update, below the clip: only the unclipped red
        {10, 10, kWhite},   // clip, outside the update
        {130, 30, kWhite},  // clip, outside the update
        {30, 90, kWhite},   // below the update
        {119, 79, 0xFF0000},
        {120, 60, kWhite},
    };
    for (const Probe &p : probes)
        EXPECT_EQ(PixelAt(xw, p.x, p.y), p.colour) << p.x << "," << p.y;

    // Outside an update the clip rectangle alone limits drawing.
    WSetup(w, &port);
    Rect all = (*w)->localRect;
    DSelectNormPen(0x000000, gBlackHint);
    DPaintRect(&all);
    WSetClipRect(nullptr, nullptr);
    WRestore(&port);
    XSync(gDisplay, False);
    EXPECT_EQ(PixelAt(xw, 150, 40), kBlack);
    EXPECT_EQ(PixelAt(xw, 150, 60), kWhite);
}

TEST_F(WindUpdate, TheGrowIconIsAGreyBoxFramedInBlack) {
    WindHandle w = Make();
    ASSERT_NE(w, nullptr);
    WPortSave port;
    WSetup(w, &port);
    Rect box{80, 180, 100, 200};
    WDrawGrowIcon(&box);
    WDrawGrowIcon(nullptr);
    WRestore(&port);
    XSync(gDisplay, False);
    EXPECT_EQ(PixelAt((*w)->xWindow, 180, 80), kBlack);
    EXPECT_EQ(PixelAt((*w)->xWindow, 199, 99), kBlack);
    EXPECT_EQ(PixelAt((*w)->xWindow, 190, 90), 0xB3B3B3u);
    EXPECT_EQ(PixelAt((*w)->xWindow, 179, 90), kWhite);
}

}  // namespace
