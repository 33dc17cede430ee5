// Scroll bars tracked in a window through the tracking loop, with XTEST on
// screen 0: an arrow pressed, left and entered again (vertical bars show
// it, horizontal ones keep the pressed look), the thumb dragged past both
// ends, and a held arrow repeating at the "trackTimeout" interval on a test
// clock.
#include "windows/scrollbar.h"

#include "graphics/drawport.h"
#include "platform/mgconfig.h"
#include "windows/eventq.h"
#include "windows/windupdate.h"
#include "windows/wind.h"
#include "windows/wtrack.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/windows/looptest.h"
#include "tests/windows/sbartest.h"
#include "tests/windows/trackclock.h"

namespace {

constexpr DColor kBar = 0xB3B3B3, kGlyph = 0xFF0000;

class SBarTracking : public TrackClockTest {
protected:
    void SetUp() override {
        TrackClockTest::SetUp();
        savedTimeout_ = gMGConfigSettings.trackTimeout;
        ASSERT_EQ(MakeTestArrows(), mgNoErr);
        ASSERT_TRUE(OpenPixelReader());
        window_ = MakeWindow(kWStyleDocWindow, Rect{100, 100, 300, 400});
        ASSERT_NE(window_, nullptr);
        WSetup(window_, &save_);
        setUp_ = true;
    }
    void TearDown() override {
        if (setUp_) WRestore(&save_);
        ReleaseTestArrows();
        gMGConfigSettings.trackTimeout = savedTimeout_;
        TrackClockTest::TearDown();
    }
    void Draw(const Rect &r, int32 value, int32 vertical) {
        DrawSBar(&r, value, 10, 100, &kGlyphColour, &kBarColour, vertical);
        DFlush();
        XSync(gDisplay, False);
    }
    int32 Track(const Rect &r, Point press, int32 value, int32 vertical) {
        const int32 result = TrackSBar(&r, press, value, 10, 100, &kGlyphColour, &kBarColour, vertical);
        DFlush();
        XSync(gDisplay, False);
        return result;
    }
    // The window's pixel at local (v, h).
    uint32_t At(int v, int h) {
        return PixelAt((*window_)->xWindow, h - (*window_)->localRect.left, v - (*window_)->localRect.top);
    }

    static constexpr DColor kGlyphColour = kGlyph, kBarColour = kBar;
    WindHandle window_ = nullptr;
    WPortSave save_{};
    int32 savedTimeout_ = 0;
    bool setUp_ = false;
};

// The bevel's first row of an arrow's button shows whether it is pressed:
// dark when pressed, light when raised.
TEST_F(SBarTracking, AnArrowPressedLeftAndEnteredAgain) {
    DColor light = 0, dark = 0;
    DGetHilites(kBar, &light, &dark);
    struct Case {
        const char *name;
        Rect rect;
        int32 vertical, part;
        Point on, off;
        bool showsLeaving;
    } cases[] = {
        {"vertical", {10, 10, 190, 26}, 1, kSBarUpArrow, {15, 18}, {100, 100}, true},
        {"horizontal", {170, 30, 186, 250}, 0, kSBarLeftArrow, {178, 35}, {100, 100}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Draw(c.rect, 0, c.vertical);
        // The top row of the button inside the arrow's frame.
        const int bevelV = c.rect.top + 1, bevelH = c.rect.left + 5;
        ASSERT_EQ(At(bevelV, bevelH), uint32_t(light));
        MovePointerTo(window_, c.on.v, c.on.h);
        Settle();
        PressButton(1);
        EXPECT_EQ(Track(c.rect, c.on, 0, c.vertical), c.part);
        EXPECT_EQ(At(bevelV, bevelH), uint32_t(dark));
        EXPECT_EQ(Track(c.rect, c.on, 0, c.vertical), c.part);  // the press itself
        MovePointerTo(window_, c.off.v, c.off.h);
        EXPECT_EQ(Track(c.rect, c.on, 0, c.vertical), kSBarTracking);
        EXPECT_EQ(At(bevelV, bevelH), uint32_t(c.showsLeaving ? light : dark));
        MovePointerTo(window_, c.on.v, c.on.h);
        EXPECT_EQ(Track(c.rect, c.on, 0, c.vertical), c.part);
        EXPECT_EQ(At(bevelV, bevelH), uint32_t(dark));
        ReleaseButton(1);
        EXPECT_EQ(Track(c.rect, c.on, 0, c.vertical), kSBarDone);
        EXPECT_EQ(At(bevelV, bevelH), uint32_t(light));
        EXPECT_EQ(gTrackLevel, 0);
    }
}

// A bar of 180: shaft 26 .. 174, thumb 16 long, travel 132; value 30 puts
// the thumb at 70.
TEST_F(SBarTracking, TheThumbIsDraggedPastBothEnds) {
    const Rect r = {10, 10, 190, 26};
    Draw(r, 30, 1);
    MovePointerTo(window_, 75, 18);
    Settle();
    PressButton(1);
    EXPECT_EQ(Track(r, Point{75, 18}, 30, 1), kSBarTracking);
    EXPECT_EQ(Track(r, Point{75, 18}, 30, 1), kSBarTracking);
    MovePointerTo(window_, 2, 18);
    EXPECT_EQ(Track(r, Point{75, 18}, 30, 1), int32(kSBarVThumb));
    DColor light = 0, dark = 0;
    DGetHilites(kBar, &light, &dark);
    EXPECT_EQ(At(26, 14), uint32_t(light));  // the thumb's top at the shaft's
    MovePointerTo(window_, 196, 18);
    EXPECT_EQ(Track(r, Point{75, 18}, 0, 1), int32(kSBarVThumb + 90));
    ReleaseButton(1);
    EXPECT_EQ(Track(r, Point{75, 18}, 90, 1), kSBarDone);
    // The thumb was left at the bottom of the shaft.
    EXPECT_EQ(At(174 - 16, 14), uint32_t(light));
}

// An arrow held down comes back each time the time-out passes on the clock,
// the caller scrolling meanwhile; a "trackTimeout" of 0 or less repeats at
// the default 100 ms instead of spinning or never repeating.
TEST_F(SBarTracking, AHeldArrowRepeatsEveryTrackTimeout) {
    const Rect r = {10, 10, 190, 26};
    struct Case {
        int32 setting;
        uint32 period;
    } cases[] = {{50, 50}, {0, 100}, {-1, 100}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.setting);
        gMGConfigSettings.trackTimeout = c.setting;
        EXPECT_EQ(TrackTimeout(), int32(c.period));
        Draw(r, 0, 1);
        MovePointerTo(window_, 185, 18);
        Settle();
        UseTestClock(10, 2);
        PressButton(1);
        int32 value = 0;
        EXPECT_EQ(Track(r, Point{185, 18}, value, 1), kSBarDownArrow);
        EXPECT_EQ(Track(r, Point{185, 18}, value, 1), kSBarDownArrow);  // the press itself
        for (int i = 0; i < 4; i++) {
            SCOPED_TRACE(i);
            value += 10;
            const uint32 before = gClock.load();
            EXPECT_EQ(Track(r, Point{185, 18}, value, 1), kSBarDownArrow);
            const uint32 waited = gClock.load() - before;
            EXPECT_GT(waited, c.period);
            EXPECT_LE(waited, c.period + 10);
        }
        ReleaseButton(1);
        EXPECT_EQ(Track(r, Point{185, 18}, value, 1), kSBarDone);
    }
}

}  // namespace
