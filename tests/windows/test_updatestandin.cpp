// The stand-ins of the update machinery and of the later window services,
// on window records made by the test (no server needed): invalid areas and
// their weWindDraw, the counted and lazy port, the idle filter, the root
// cursor, the graphics-expose ring and the menu-bar and selection flags.
#include "windows/updatestandin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "windows/eventq.h"
#include "windows/laterstandin.h"
#include "windows/wind.h"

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
    if (r.top == expected.top && r.left == expected.left && r.bottom == expected.bottom &&
        r.right == expected.right)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << Text(r) << " is not " << Text(expected);
}

// A window record of the test's own, without an X window: its handle is the
// address of a pointer to the record, as an AZ handle is.
struct TestWindow {
    WindRec rec{};
    WindRec *master = &rec;
    WindHandle handle() { return &master; }
};

// Up to four records in the window list (front first), all visible, with
// the local rectangle {0, 0, 100, 200}; the list, the port and the stand-ins'
// state are put back afterwards.
class UpdateStandIn : public ::testing::Test {
protected:
    void SetUp() override {
        savedWM_ = gWM;
        savedCur_ = gCurWind;
        gWM = WMState{};
        gCurWind = nullptr;
        gDrawn.clear();
        gDuringDraw = nullptr;
        WindHandle *at = &gWM.first;
        for (TestWindow &w : windows_) {
            w.rec.visible = 1;
            w.rec.proc = RecordDraw;
            w.rec.localRect = Rect{0, 0, 100, 200};
            *at = w.handle();
            at = &w.rec.next;
        }
        LaterStandInReset();
    }
    void TearDown() override {
        for (TestWindow &w : windows_) WDisposeXRegions(w.handle());
        gWBackgroundAtRoot = 0;
        WGiveUpLazyPort();
        gWM = savedWM_;
        gCurWind = savedCur_;
        LaterStandInReset();
    }
    WindHandle W(int i) { return windows_[i].handle(); }
    TestWindow windows_[4];
    WMState savedWM_;
    WindHandle savedCur_;
};

// ---- Invalidation and update ----

TEST_F(UpdateStandIn, InvalidAreasGatherIntoOneDrawOfTheirBoundingBox) {
    WindHandle w = W(0);
    // The local origin at {100, 50}: the area is kept in X coordinates and
    // drawn in local ones.
    (*w)->localRect = Rect{100, 50, 200, 250};
    Rect first{110, 60, 130, 90}, second{120, 80, 150, 100};
    WInvalRect(w, &first);
    WInvalRect(w, &second);
    Rect bounds;
    ASSERT_TRUE(WGetInvalBounds(w, &bounds));
    EXPECT_TRUE(RectIs(bounds, Rect{110, 60, 150, 100}));
    EXPECT_TRUE(WAnyInvalid());
    WUpdate(w);
    ASSERT_EQ(gDrawn.size(), 1u);
    EXPECT_EQ(gDrawn[0].window, w);
    EXPECT_TRUE(RectIs(gDrawn[0].box, Rect{110, 60, 150, 100}));
    EXPECT_FALSE(WGetInvalBounds(w, &bounds));
    EXPECT_TRUE(RectIs(bounds, Rect{0, 0, 0, 0}));
    EXPECT_EQ((*w)->xUpdateRgn, nullptr);

    // Nothing is left to draw.
    WUpdate(w);
    EXPECT_EQ(gDrawn.size(), 1u);
    EXPECT_FALSE(WAnyInvalid());
}

TEST_F(UpdateStandIn, WhatIsInvalidatedIsClippedToNothingElse) {
    struct Case {
        const char *name;
        WindHandle window;
        const Rect *rect;
        bool invalid;
        Rect bounds;
    };
    Rect empty{10, 10, 10, 40}, inverted{30, 30, 20, 20}, any{1, 2, 3, 4};
    const Case cases[] = {
        {"empty rectangle", W(0), &empty, false, {}},
        {"inverted rectangle", W(0), &inverted, false, {}},
        {"null window", nullptr, &any, false, {}},
        {"whole window", W(1), nullptr, true, {0, 0, 100, 200}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WInvalRect(c.window, c.rect);
        Rect bounds;
        WindHandle target = c.window ? c.window : W(0);
        EXPECT_EQ(WGetInvalBounds(target, &bounds), c.invalid);
        if (c.invalid) {
            EXPECT_TRUE(RectIs(bounds, c.bounds));
        }
        WDisposeXRegions(target);
    }
}

TEST_F(UpdateStandIn, AnInvalidationDuringTheDrawWaitsForTheNextUpdate) {
    WindHandle w = W(0);
    WInvalRect(w, nullptr);
    gDuringDraw = [](WindHandle window) {
        Rect more{5, 5, 10, 10};
        WInvalRect(window, &more);
        WUpdate(window);  // ignored: an update is in progress
    };
    WUpdate(w);
    ASSERT_EQ(gDrawn.size(), 1u);
    EXPECT_TRUE(RectIs(gDrawn[0].box, Rect{0, 0, 100, 200}));
    gDuringDraw = nullptr;
    EXPECT_EQ(gWM.updating, 0);
    EXPECT_EQ(WUpdateInvalid(), 1);
    ASSERT_EQ(gDrawn.size(), 2u);
    EXPECT_TRUE(RectIs(gDrawn[1].box, Rect{5, 5, 10, 10}));
}

TEST_F(UpdateStandIn, BroadcastsSkipHiddenEventHandlerAndRootWindows) {
    (*W(1))->visible = 0;
    (*W(2))->style = kWStyleEventHandler;
    (*W(3))->style = kWStyleRoot;
    WInvalRect(kWindAllVisible, nullptr);
    Rect bounds;
    EXPECT_TRUE(WGetInvalBounds(W(0), &bounds));
    for (int i : {1, 2, 3}) EXPECT_FALSE(WGetInvalBounds(W(i), &bounds)) << i;

    // A root window invalidated by name is updated by the main loop's pass
    // but not by the broadcast.
    WInvalRect(W(3), nullptr);
    WUpdate(kWindAllVisible);
    ASSERT_EQ(gDrawn.size(), 1u);
    EXPECT_EQ(gDrawn[0].window, W(0));
    EXPECT_EQ(WUpdateInvalid(), 1);
    ASSERT_EQ(gDrawn.size(), 2u);
    EXPECT_EQ(gDrawn[1].window, W(3));

    // A hidden window keeps its invalid area until it is shown.
    WInvalRect(W(1), nullptr);
    EXPECT_FALSE(WAnyInvalid());
    EXPECT_EQ(WUpdateInvalid(), 0);
    (*W(1))->visible = 1;
    EXPECT_TRUE(WAnyInvalid());
    EXPECT_EQ(WUpdateInvalid(), 1);
}

TEST_F(UpdateStandIn, AWindowDestroyedByAnotherWindowsDrawIsNotDrawn) {
    static WindHandle gFront, gVictim;
    gFront = W(0);
    gVictim = W(1);
    WInvalRect(kWindAllVisible, nullptr);
    gDuringDraw = [](WindHandle window) {
        if (window != gFront) return;
        // The front window's draw destroys the next one, as WDestroy does:
        // hidden and out of the list.
        (*gFront)->next = (*gVictim)->next;
        (*gVictim)->next = nullptr;
        (*gVictim)->visible = 0;
    };
    EXPECT_EQ(WUpdateInvalid(), 3);
    ASSERT_EQ(gDrawn.size(), 3u);
    for (const Drawn &d : gDrawn) EXPECT_NE(d.window, W(1));
    gDuringDraw = nullptr;
    WUpdate(kWindAllVisible);
    EXPECT_EQ(gDrawn.size(), 3u);
}

// ---- The port ----

TEST_F(UpdateStandIn, SetupAndRestoreCountThePortUses) {
    WPortSave outer, inner;
    WSetup(W(0), &outer);
    EXPECT_EQ(gCurWind, W(0));
    EXPECT_EQ(outer.previous, nullptr);
    WSetup(W(1), &inner);
    EXPECT_EQ(gCurWind, W(1));
    EXPECT_EQ(inner.previous, W(0));
    EXPECT_EQ(WSetupDepth(), 2);
    EXPECT_EQ((*W(0))->portUses, 1);
    EXPECT_EQ((*W(1))->portUses, 1);
    WRestore(&inner);
    EXPECT_EQ(gCurWind, W(0));
    EXPECT_EQ((*W(1))->portUses, 0);
    WRestore(&outer);
    EXPECT_EQ(gCurWind, nullptr);
    EXPECT_EQ((*W(0))->portUses, 0);
    EXPECT_EQ(WSetupDepth(), 0);
}

TEST_F(UpdateStandIn, BackgroundAtRootLeavesTheLazyPort) {
    gWBackgroundAtRoot = 1;
    WPortSave save;
    WSetup(W(0), &save);
    WRestore(&save);
    // The port stays on the window, unused.
    EXPECT_EQ(gCurWind, W(0));
    EXPECT_EQ(WLazyWind(), W(0));
    EXPECT_EQ((*W(0))->portUses, 0);
    // The same window again: nothing to switch, nothing to restore.
    WSetup(W(0), &save);
    EXPECT_EQ(save.previous, nullptr);
    EXPECT_EQ(WLazyWind(), nullptr);
    WRestore(&save);
    EXPECT_EQ(WLazyWind(), W(0));
    // Another window gives the lazy port up first.
    WSetup(W(1), &save);
    EXPECT_EQ(save.previous, nullptr);
    EXPECT_EQ(gCurWind, W(1));
    WRestore(&save);
    // A dying window is not kept as the port.
    WGiveUpLazyPort();
    EXPECT_EQ(gCurWind, nullptr);
    (*W(2))->dying = 1;
    WSetup(W(2), &save);
    WRestore(&save);
    EXPECT_EQ(gCurWind, nullptr);
    EXPECT_EQ(WLazyWind(), nullptr);
    gWBackgroundAtRoot = 0;
}

// ---- Later services ----

TEST_F(UpdateStandIn, TheIdleFilterLetsMovesThroughByRegionAndFlag) {
    WindHandle w = W(0);
    Rect content{0, 0, 100, 200};
    struct Case {
        const Rect *region;
        int32 flag;
        Point where;
        int32 through;
    } cases[] = {
        {nullptr, 0, {50, 50}, 1},     // a new window: every move
        {nullptr, 1, {50, 50}, 0},
        {&content, 1, {50, 50}, 1},   // inside, flag 1
        {&content, 1, {150, 50}, 0},  // outside, flag 1
        {&content, 0, {50, 50}, 0},
        {&content, 0, {100, 0}, 1},   // the bottom edge is outside
    };
    for (const Case &c : cases) {
        WSetIdleRgn(w, c.region, c.flag);
        EXPECT_EQ(WIdleRgnLetsThrough(w, c.where), c.through)
            << (c.region ? "content" : "empty") << " flag " << c.flag << " at " << c.where.v << ","
            << c.where.h;
    }
    EXPECT_EQ(WIdleRgnLetsThrough(nullptr, Point{0, 0}), 1);
    EXPECT_EQ(LaterStandInCallsNow()->setIdleRgn, 6);
}

TEST_F(UpdateStandIn, TheRootCursorKeepsItsLowSixteenBits) {
    EXPECT_EQ(WSetRootCursor(-1), 0);
    EXPECT_EQ(gWM.rootCursor, -1);
    EXPECT_EQ(WSetRootCursor(0x12345), -1);
    EXPECT_EQ(gWM.rootCursor, 0x2345);
    EXPECT_EQ(WSetRootCursor(0), 0x2345);
    EXPECT_EQ(LaterStandInCallsNow()->setRootCursor, 3);
}

TEST_F(UpdateStandIn, TheGraphicsExposeRingSumsLaterScrolls) {
    Point sum{7, 7};
    EXPECT_EQ(XDeqGraphicsExpose(&sum, 1), 0);  // empty
    ASSERT_TRUE(XEnqGraphicsExpose(Point{1, 2}));
    ASSERT_TRUE(XEnqGraphicsExpose(Point{10, 20}));
    ASSERT_TRUE(XEnqGraphicsExpose(Point{100, -200}));
    // The oldest scroll's events are shifted by the scrolls after it; it
    // stays until the last event of its series.
    EXPECT_EQ(XDeqGraphicsExpose(&sum, 0), 1);
    EXPECT_EQ(sum.v, 110);
    EXPECT_EQ(sum.h, -180);
    EXPECT_EQ(XDeqGraphicsExpose(&sum, 1), 1);
    EXPECT_EQ(sum.v, 110);
    EXPECT_EQ(XDeqGraphicsExpose(&sum, 1), 1);
    EXPECT_EQ(sum.v, 100);
    EXPECT_EQ(sum.h, -200);
    EXPECT_EQ(XDeqGraphicsExpose(nullptr, 1), 1);
    EXPECT_EQ(XDeqGraphicsExpose(nullptr, 1), 0);

    // At most 99 scrolls wait, also across the ring's end.
    for (int i = 0; i < 99; i++) ASSERT_TRUE(XEnqGraphicsExpose(Point{1, 1})) << i;
    EXPECT_FALSE(XEnqGraphicsExpose(Point{1, 1}));
    EXPECT_EQ(XDeqGraphicsExpose(&sum, 1), 1);
    EXPECT_EQ(sum.v, 98);
}

TEST_F(UpdateStandIn, MenuBarAndSelectionFlags) {
    gMenuBarStale = 1;
    EXPECT_EQ(MUpdateBar(42), 42);
    EXPECT_EQ(gMenuBarStale, 0);
    gSelectionControl = 1;
    WSelectionClear();
    EXPECT_EQ(gSelectionControl, 0);
    WEndTrack();
    const LaterStandInCalls *calls = LaterStandInCallsNow();
    EXPECT_EQ(calls->updateBar, 1);
    EXPECT_EQ(calls->selectionClear, 1);
    EXPECT_EQ(calls->endTrack, 1);
}

}  // namespace
