// Scrolling a VI window by its scroll bars on screen 0, with the track
// events scripted and the millisecond clock stepped by the script: an arrow
// pressed 10 pixels from the start, an arrow held down, pages and thumb
// drags, each checked against the panel rectangle and the window origin;
// and a window move, which notes where the panel is on the screen and
// leaves its layout alone.
#include <deque>
#include <memory>

#include "controls/ctlservices.h"
#include "exec/panelrecords.h"
#include "objects/bounds.h"
#include "objects/objservices.h"
#include "platform/mgconfig.h"
#include "shell/viwind.h"
#include "shell/viwind_internal.h"
#include "windows/scrollbar.h"
#include "windows/scrollbar_internal.h"
#include "windows/windgeom.h"
#include "windows/wtrack.h"
#include "tests/objects/panelbuild.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/windows/looptest.h"
#include "tests/windows/trackclock.h"

namespace {

// The scripted track events: what each holds and the clock when it comes.
struct Step {
    int32 what;
    Point local;
    uint32 clock;
};
std::deque<WEvent> gScript;
std::deque<uint32> gClocks;

void ScriptedTrackEvent(WEvent *event, int32) {
    *event = WEvent{};
    if (gScript.empty()) {
        event->what = weTrackEnd;
        return;
    }
    *event = gScript.front();
    gScript.pop_front();
    gClock = gClocks.front();
    gClocks.pop_front();
}

class VIWindScroll : public TrackClockTest {
protected:
    void SetUp() override {
        static const bool registered = [] {
            ObjInstallEngineServices();
            CtlInstallServices();
            return true;
        }();
        (void)registered;
        TrackClockTest::SetUp();
        UseTestClock(0, 0);
        gClock = 5000;
        savedTimeout_ = gMGConfigSettings.trackTimeout;
        gMGConfigSettings.trackTimeout = 100;
        p_ = std::make_unique<PanelBuild>();
        ds_ = std::make_unique<PanelDataSpace>(*p_);
        vi_ = AZNewHClr(kVIRecordSize);
        ASSERT_NE(vi_, nullptr);
        VIRec(vi_)->kind = kVIKindStandard;
        p_->RootExt()->vi = vi_;
        p_->RootExt()->panelFlags = kVIStyleHScroll | kVIStyleVScroll;
        VIWindCalls calls{};
        calls.getTrackEvent = ScriptedTrackEvent;
        savedCalls_ = VIWindCallsSetHooks(calls);
        const Rect global{100, 100, 300, 400};
        window_ = WCreate(kWStyleDocWindow, nullptr, VIWinProc, &global, 0, 1,
                          reinterpret_cast<intptr_t>(p_->heap));
        ASSERT_NE(window_, nullptr);
        Settle();
        panel_ = VIPanelRect(p_->heap);
        ASSERT_EQ(RectWidth(&panel_), 285);
        ASSERT_EQ(RectHeight(&panel_), 185);
    }
    void TearDown() override {
        gScript.clear();
        gClocks.clear();
        if (window_) WDestroy(window_);
        VIWindCallsRestoreHooks(savedCalls_);
        if (p_) p_->RootExt()->vi = nullptr;
        ds_.reset();
        p_.reset();
        if (vi_) AZDisposeHandle(vi_);
        gMGConfigSettings.trackTimeout = savedTimeout_;
        TrackClockTest::TearDown();
    }
    // One object of the panel at bounds (relative to the panel's top-left),
    // which the document rectangle grows by a quarter of the panel each way.
    void Object(Rect bounds) {
        const int32 cosm = p_->New(kClassCosmetic);
        p_->SetOwner(cosm, p_->root);
        p_->SetBounds(cosm, panel_.top + bounds.top, panel_.left + bounds.left, panel_.top + bounds.bottom,
                      panel_.left + bounds.right);
        ObjAt<FrontPanelObj>(p_->heap, p_->root)->objects = p_->List({cosm});
        InvalVIBounds(p_->heap);
    }
    // The bar's parts for the panel as it is now.
    SBarLayout Parts(int32 vertical) {
        Rect bar{};
        (vertical ? CalcVIVSBarBounds : CalcVIHSBarBounds)(p_->heap, &bar);
        const Rect P = VIPanelRect(p_->heap), D = VIDocUnitedWithPanel(p_->heap);
        SBarLayout l{};
        if (vertical) SBLayout(&bar, P.top - D.top, RectHeight(&P), RectHeight(&D), 1, &l);
        else SBLayout(&bar, P.left - D.left, RectWidth(&P), RectWidth(&D), 0, &l);
        return l;
    }
    static Point Mid(const Rect &r) { return Point{int16((r.top + r.bottom) / 2), int16((r.left + r.right) / 2)}; }
    // Queues an event at the local point, as global, arriving at the clock.
    void Then(int32 what, Point local, uint32 clock) {
        WLocalToGlobal(window_, &local);
        WEvent e{};
        e.what = what;
        e.window = reinterpret_cast<intptr_t>(window_);
        e.global = WEventPointWord(local.v, local.h);
        gScript.push_back(e);
        gClocks.push_back(clock);
    }
    // Presses at the local point and tracks the script; answers how far the
    // panel moved, {dv, dh}, checking that the window origin followed.
    Point Track(Point press, int32 vertical) {
        const Rect before = VIPanelRect(p_->heap);
        // As the window's event procedure runs it: the window is the port.
        WPortSave save{};
        WSetup(window_, &save);
        TrackVIScrollBar(p_->heap, press, vertical);
        WRestore(&save);
        EXPECT_TRUE(gScript.empty());
        const Rect after = VIPanelRect(p_->heap);
        Rect local{};
        WGetRect(window_, &local);
        EXPECT_EQ(local.top, after.top);
        EXPECT_EQ(local.left, after.left);
        EXPECT_EQ(RectHeight(&after), RectHeight(&before));
        return Point{int16(after.top - before.top), int16(after.left - before.left)};
    }

    std::unique_ptr<PanelBuild> p_;
    std::unique_ptr<PanelDataSpace> ds_;
    UHandle vi_ = nullptr;
    WindHandle window_ = nullptr;
    Rect panel_{};

private:
    VIWindCalls savedCalls_{};
    int32 savedTimeout_ = 0;
};

TEST_F(VIWindScroll, AnArrowTenPixelsFromTheStartScrollsTen) {
    Object(Rect{36, 61, 1000, 400});  // the document starts 10 above the panel, 10 left of it
    const SBarLayout v = Parts(1);
    Then(weMouseUp, Mid(v.first), gClock);
    EXPECT_EQ(Track(Mid(v.first), 1).v, -10);
    const SBarLayout h = Parts(0);
    Then(weMouseUp, Mid(h.first), gClock);
    EXPECT_EQ(Track(Mid(h.first), 0).h, -10);
    // At the start now: the arrow does nothing more.
    Then(weMouseUp, Mid(v.first), gClock);
    EXPECT_EQ(Track(Mid(v.first), 1).v, 0);
}

TEST_F(VIWindScroll, AHeldArrowRepeatsAtTheTrackInterval) {
    Object(Rect{36, 0, 2000, 200});
    const SBarLayout v = Parts(1);
    const Point at = Mid(v.second);
    // The press scrolls once; two idles a full interval apart scroll again;
    // one that comes too soon does not.
    Then(weMouseIdle, at, gClock + 150);
    Then(weMouseIdle, at, gClock + 300);
    Then(weMouseIdle, at, gClock + 350);
    Then(weMouseUp, at, gClock + 360);
    EXPECT_EQ(Track(at, 1).v, 3 * kVIArrowStep);
}

TEST_F(VIWindScroll, PagesScrollAVisibleHeightAndStopAtTheEnds) {
    Object(Rect{36, 0, 400, 200});  // document rows -10 .. 446 of the panel's frame
    SBarLayout v = Parts(1);
    Point below{int16(v.second.top - 2), Mid(v.shaft).h};
    Then(weMouseUp, below, gClock);
    EXPECT_EQ(Track(below, 1).v, 185) << "one visible height";
    v = Parts(1);
    below = Point{int16(v.second.top - 2), Mid(v.shaft).h};
    Then(weMouseUp, below, gClock);
    EXPECT_EQ(Track(below, 1).v, 446 - 185 - 185) << "up to the document's end";
    Rect D{};
    HeapDocRect(p_->heap, &D);
    EXPECT_EQ(VIPanelRect(p_->heap).bottom, D.bottom);
    v = Parts(1);
    const Point above{int16(v.first.bottom + 2), Mid(v.shaft).h};
    Then(weMouseUp, above, gClock);
    EXPECT_EQ(Track(above, 1).v, -185);
}

TEST_F(VIWindScroll, ThumbDragsFollowThePointerWithinTheDocument) {
    Object(Rect{36, 0, 1000, 200});
    Rect D{};
    HeapDocRect(p_->heap, &D);
    SBarLayout v = Parts(1);
    const Point grab = Mid(v.thumb);
    Then(weMouseMove, Point{int16(grab.v + 20), grab.h}, gClock + 200);
    Then(weMouseUp, Point{int16(grab.v + 20), grab.h}, gClock + 210);
    const int32 moved = Track(grab, 1).v;
    EXPECT_GT(moved, 20) << "the thumb stands for more than a pixel of the document";
    // Dragged far past the end, then back past the start.
    v = Parts(1);
    const Point again = Mid(v.thumb);
    Then(weMouseMove, Point{int16(again.v + 5000), again.h}, gClock + 400);
    Then(weMouseUp, Point{int16(again.v + 5000), again.h}, gClock + 410);
    Track(again, 1);
    EXPECT_EQ(VIPanelRect(p_->heap).bottom, D.bottom);
    v = Parts(1);
    const Point back = Mid(v.thumb);
    Then(weMouseMove, Point{int16(back.v - 5000), back.h}, gClock + 600);
    Then(weMouseUp, Point{int16(back.v - 5000), back.h}, gClock + 610);
    Track(back, 1);
    EXPECT_EQ(VIPanelRect(p_->heap).top, D.top);
}

TEST_F(VIWindScroll, AMoveNotesThePanelsScreenCornerAndKeepsItsLayout) {
    // The layout the window was made with, not the one the VI's state would
    // give now (an idle standard VI's edit look has every fixed area).
    p_->RootExt()->windowPos[0] = p_->RootExt()->windowPos[1] = 0;
    WEvent moved{};
    moved.what = weWindMove;
    moved.window = reinterpret_cast<intptr_t>(window_);
    VIWinProc(&moved, reinterpret_cast<intptr_t>(p_->heap));
    EXPECT_EQ(p_->RootExt()->panelFlags, kVIStyleHScroll | kVIStyleVScroll);
    EXPECT_EQ(p_->RootExt()->windowPos[0], 100);
    EXPECT_EQ(p_->RootExt()->windowPos[1], 100);
    EXPECT_EQ(VIPanelRect(p_->heap), panel_);
}

}  // namespace
