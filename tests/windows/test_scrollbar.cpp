// Scroll bars on a pixmap port: the layout of bars of several sizes and
// numbers, the pixels of whole bars at 24, 16 and 8 bits, redrawing for new
// numbers against drawing afresh, what a recording port receives, and
// tracking one event at a time (arrows, pages, the thumb dragged past both
// ends, bars too small for their thumb).
#include <climits>
#include <string>
#include <vector>

#include "graphics/drawport.h"
#include "graphics/drawrecord.h"
#include "graphics/image.h"
#include "graphics/pens.h"
#include "platform/mgconfig.h"
#include "platform/qberrors.h"
#include "windows/eventq.h"
#include "windows/scrollbar.h"
#include "windows/scrollbar_internal.h"
#include "windows/textedit.h"
#include "windows/wglyphs.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/graphics/xporttest.h"
#include "tests/windows/sbartest.h"

QB_PLATFORM_TESTS(occurrences);

namespace {

// ---- Layout ----

struct LayoutCase {
    const char *name;
    Rect rect;
    int32 value, visible, total, vertical;
    Rect first, second, shaft, thumb;
};

std::string Show(const Rect &r) {
    return "{" + std::to_string(r.top) + ", " + std::to_string(r.left) + ", " + std::to_string(r.bottom) + ", " +
           std::to_string(r.right) + "}";
}

TEST(SBarLayoutTable, BoxesFollowTheSizeAndTheNumbers) {
    const LayoutCase cases[] = {
        // Arrows as long as the bar is thick; a thumb of 168 x 10 / 100 = 16.
        {"16 by 200 at the top", {0, 0, 200, 16}, 0, 10, 100, 1,
         {0, 0, 16, 16}, {184, 0, 200, 16}, {16, 0, 184, 16}, {16, 0, 32, 16}},
        {"16 by 200 at the bottom", {0, 0, 200, 16}, 90, 10, 100, 1,
         {0, 0, 16, 16}, {184, 0, 200, 16}, {16, 0, 184, 16}, {168, 0, 184, 16}},
        {"16 by 200 half way", {10, 20, 210, 36}, 45, 10, 100, 1,
         {10, 20, 26, 36}, {194, 20, 210, 36}, {26, 20, 194, 36}, {102, 20, 118, 36}},
        // Arrows a quarter of the length; the computed thumb of 2 grows to
        // the thickness.
        {"16 by 40 at the top", {0, 0, 40, 16}, 0, 10, 100, 1,
         {0, 0, 10, 16}, {30, 0, 40, 16}, {10, 0, 30, 16}, {10, 0, 26, 16}},
        {"16 by 40 at the bottom", {0, 0, 40, 16}, 90, 10, 100, 1,
         {0, 0, 10, 16}, {30, 0, 40, 16}, {10, 0, 30, 16}, {14, 0, 30, 16}},
        {"horizontal 200 by 16", {5, 0, 21, 200}, 90, 10, 100, 0,
         {5, 0, 21, 16}, {5, 184, 21, 200}, {5, 16, 21, 184}, {5, 168, 21, 184}},
        // The inactive numbers: half the shaft.
        {"inactive", {0, 0, 200, 16}, 0, 1, 2, 1,
         {0, 0, 16, 16}, {184, 0, 200, 16}, {16, 0, 184, 16}, {16, 0, 100, 16}},
        // A shaft no longer than the thickness: a thumb of half the shaft.
        {"16 by 20", {0, 0, 20, 16}, 1, 1, 2, 1,
         {0, 0, 5, 16}, {15, 0, 20, 16}, {5, 0, 15, 16}, {10, 0, 15, 16}},
        {"16 by 3", {0, 0, 3, 16}, 1, 1, 2, 1,
         {0, 0, 0, 16}, {3, 0, 3, 16}, {0, 0, 3, 16}, {2, 0, 3, 16}},
        // Numbers whose products pass 32 bits.
        {"large numbers", {0, 0, 200, 16}, 0x40000000, 0x3FFFFFFF, INT32_MAX, 1,
         {0, 0, 16, 16}, {184, 0, 200, 16}, {16, 0, 184, 16}, {101, 0, 184, 16}},
        // Negative sizes lay out as empty.
        {"negative length", {50, 0, 10, 16}, 0, 10, 100, 1,
         {50, 0, 50, 16}, {50, 0, 50, 16}, {50, 0, 50, 16}, {50, 0, 50, 16}},
        {"negative thickness", {0, 16, 200, 0}, 0, 10, 100, 1,
         {0, 16, 0, 16}, {200, 16, 200, 16}, {0, 16, 200, 16}, {0, 16, 20, 16}},
    };
    for (const LayoutCase &c : cases) {
        SCOPED_TRACE(c.name);
        SBarLayout l{};
        SBLayout(&c.rect, c.value, c.visible, c.total, c.vertical, &l);
        EXPECT_EQ(Show(l.first), Show(c.first));
        EXPECT_EQ(Show(l.second), Show(c.second));
        EXPECT_EQ(Show(l.shaft), Show(c.shaft));
        EXPECT_EQ(Show(l.thumb), Show(c.thumb));
    }
}

// ---- A pixmap port with arrow glyphs ----

constexpr DColor kGlyph = 0xFF0000;
constexpr DColor kBar = 0xB3B3B3;

class SBarPort : public XPortTest {
public:
    uint32_t ReadingOf(DColor c) { return Reading(c); }

protected:
    void StartOn(const XPortScreen &s) {
        ASSERT_TRUE(Start(s));
        ASSERT_EQ(TInitText(), mgNoErr);
        started_ = true;
        ASSERT_EQ(MakeTestArrows(), mgNoErr);
    }
    void TearDown() override {
        DRecordRestoreHooks(DRecordDefaultHooks());
        ReleaseTestArrows();
        if (started_) TFinishText();
        XPortTest::TearDown();
    }
    void Clear() { FillRaw(Rect{0, 0, kHeight, kWidth}, kWhite); }
    std::vector<uint32_t> All() { return Read(Rect{0, 0, kHeight, kWidth}); }

    bool started_ = false;
};

// The picture a bar should make, pixel by pixel, as the port reads back.
class Expected {
public:
    Expected(SBarPort &port, const Rect &area) : port_(port), area_(area) {
        px_.assign(size_t(RectWidth(&area) * RectHeight(&area)), port.ReadingOf(kWhite));
        either_.assign(px_.size(), 0);
    }
    void Fill(const Rect &r, DColor c) {
        const uint32_t p = port_.ReadingOf(c);
        for (int32 v = r.top; v < r.bottom; v++)
            for (int32 h = r.left; h < r.right; h++) px_[Index(h, v)] = p;
    }
    // A pattern of two colours: either may show.
    void Pattern(const Rect &r, DColor a, DColor b) {
        Fill(r, a);
        const uint32_t p = port_.ReadingOf(b);
        for (int32 v = r.top; v < r.bottom; v++)
            for (int32 h = r.left; h < r.right; h++) either_[Index(h, v)] = p;
    }
    void Frame(const Rect &r, DColor c) {
        Fill(Rect{r.top, r.left, int16(r.top + 1), r.right}, c);
        Fill(Rect{int16(r.bottom - 1), r.left, r.bottom, r.right}, c);
        Fill(Rect{r.top, r.left, r.bottom, int16(r.left + 1)}, c);
        Fill(Rect{r.top, int16(r.right - 1), r.bottom, r.right}, c);
    }
    // A bevelled button with a 7 x 4 glyph centred, when given.
    void Button(const Rect &r, DColor first, DColor second, DColor fill, bool glyph) {
        Fill(r, fill);
        Fill(Rect{r.top, r.left, int16(r.bottom - 1), int16(r.left + 1)}, first);
        Fill(Rect{r.top, r.left, int16(r.top + 1), int16(r.right - 1)}, first);
        Fill(Rect{int16(r.bottom - 1), r.left, r.bottom, r.right}, second);
        Fill(Rect{r.top, int16(r.right - 1), r.bottom, r.right}, second);
        if (!glyph) return;
        const int16 v = int16((r.top + r.bottom - 4) / 2), h = int16((r.left + r.right - 7) / 2);
        Fill(Rect{v, h, int16(v + 4), int16(h + 7)}, kGlyph);
    }
    // The differences from the port's pixels, at most a few.
    std::string Differences(const std::vector<uint32_t> &got) const {
        std::string out;
        int n = 0;
        for (size_t i = 0; i < px_.size() && i < got.size(); i++) {
            if (got[i] == px_[i] || (either_[i] && got[i] == either_[i])) continue;
            if (n++ < 8) {
                const int32 w = RectWidth(&area_);
                char line[80];
                snprintf(line, sizeof line, "(h %d, v %d): %06x, want %06x\n", int(area_.left + int32(i) % w),
                         int(area_.top + int32(i) / w), got[i], px_[i]);
                out += line;
            }
        }
        return got.size() == px_.size() ? out : "unreadable";
    }

private:
    size_t Index(int32 h, int32 v) const {
        return size_t((v - area_.top) * RectWidth(&area_) + (h - area_.left));
    }
    SBarPort &port_;
    Rect area_;
    std::vector<uint32_t> px_;
    std::vector<uint32_t> either_;
};

class SBarPixels : public SBarPort, public ::testing::WithParamInterface<XPortScreen> {};

// An active bar: background, frames, the patterned shaft, the raised thumb
// and both raised arrows with their glyphs; the buttons in the bar colour
// pointer's colour or in "scrollbar.foreground".
TEST_P(SBarPixels, ABarIsDrawnWithFramesShaftThumbAndArrows) {
    ASSERT_NO_FATAL_FAILURE(StartOn(GetParam()));
    DColor light = 0, dark = 0;
    DGetHilites(kBar, &light, &dark);
    const DColor glyph = kGlyph, bar = kBar;
    struct Case {
        const char *name;
        Rect rect;
        int32 value, vertical;
        const DColor *barColour;
        DColor button;
    } cases[] = {
        {"vertical", {2, 4, 62, 20}, 0, 1, nullptr, 0x000000},
        {"vertical at the end", {2, 4, 62, 20}, 90, 1, &bar, kBar},
        {"horizontal", {10, 2, 26, 94}, 45, 0, nullptr, 0x000000},
    };
    const Rect area = {0, 0, kHeight, kWidth};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        EXPECT_EQ(DrawSBar(&c.rect, c.value, 10, 100, &glyph, c.barColour, c.vertical), c.vertical);
        SBarLayout l{};
        SBLayout(&c.rect, c.value, 10, 100, c.vertical, &l);
        Expected want(*this, area);
        want.Fill(c.rect, kBar);
        want.Frame(c.rect, kBlack);
        want.Frame(l.first, kBlack);
        want.Frame(l.second, kBlack);
        const int32 across = c.vertical ? 1 : 0, along = c.vertical ? 0 : 1;
        Rect shaft = l.shaft, thumb = l.thumb, first = l.first, second = l.second;
        DInsetRect(&shaft, across, along);
        DInsetRect(&thumb, across, along);
        DInsetRect(&first, 1, 1);
        DInsetRect(&second, 1, 1);
        want.Pattern(shaft, kBar, 0x666666);
        want.Button(thumb, light, dark, kBar, false);
        want.Button(first, light, dark, c.button, true);
        want.Button(second, light, dark, c.button, true);
        EXPECT_EQ(want.Differences(All()), "");
    }

    // Inactive numbers and a transparent bar colour.
    const Rect rect = {2, 4, 62, 20};
    for (int32 visible : {0, 100, 200}) {
        SCOPED_TRACE(visible);
        Clear();
        DrawSBar(&rect, 5, visible, 100, &glyph, nullptr, 1);
        SBarLayout l{};
        SBLayout(&rect, 0, 1, 2, 1, &l);
        Expected want(*this, area);
        want.Fill(rect, kBar);
        want.Frame(rect, kBlack);
        want.Frame(l.first, kBlack);
        want.Frame(l.second, kBlack);
        EXPECT_EQ(want.Differences(All()), "");
    }
    Clear();
    const DColor none = kDColorNone;
    DrawSBar(&rect, 0, 100, 100, &glyph, &none, 1);
    EXPECT_EQ(Expected(*this, area).Differences(All()), "");
}

// Redrawing for new numbers leaves the same pixels as drawing the bar for
// them afresh, whether the numbers, the thumb or the activity changed.
TEST_P(SBarPixels, AnUpdateGivesWhatDrawingAfreshGives) {
    ASSERT_NO_FATAL_FAILURE(StartOn(GetParam()));
    const DColor glyph = kGlyph, bar = kBar;
    struct Numbers {
        int32 value, visible, total;
    };
    struct Case {
        const char *name;
        Numbers from, to;
        int32 vertical;
    } cases[] = {
        {"thumb moved", {0, 10, 100}, {50, 10, 100}, 1},
        {"thumb resized", {0, 10, 100}, {0, 50, 100}, 0},
        {"the same boxes", {0, 10, 100}, {1, 10, 100}, 1},
        {"turned active", {0, 0, 0}, {10, 20, 100}, 1},
        // The boxes for half the total are those of the inactive bar.
        {"turned active at half", {0, 100, 100}, {0, 50, 100}, 0},
        {"turned inactive", {30, 10, 100}, {0, 100, 100}, 1},
    };
    const Rect vertical = {2, 4, 62, 20}, horizontal = {10, 2, 26, 94};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Rect &r = c.vertical ? vertical : horizontal;
        Clear();
        DrawSBar(&r, c.from.value, c.from.visible, c.from.total, &glyph, &bar, c.vertical);
        UpdateSBar(&r, c.to.value, c.to.visible, c.to.total, c.from.value, c.from.visible, c.from.total, &glyph,
                   &bar, c.vertical);
        const std::vector<uint32_t> updated = All();
        Clear();
        DrawSBar(&r, c.to.value, c.to.visible, c.to.total, &glyph, &bar, c.vertical);
        EXPECT_EQ(updated, All());
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, SBarPixels,
                         ::testing::Values(kXPortScreens[0], kXPortScreens[1], kXPortScreens[2]),
                         ScreenParamName);

// ---- Recording ----

std::vector<std::vector<int32>> gRecorded;
void RecordOp(const DRecordedOp *op) {
    std::vector<int32> entry = {op->opcode};
    entry.insert(entry.end(), op->args, op->args + op->nArgs);
    gRecorded.push_back(entry);
}

class SBarRecording : public SBarPort {
protected:
    void SetUp() override {
        SBarPort::SetUp();
        ASSERT_NO_FATAL_FAILURE(StartOn(kXPortScreens[0]));
        const Rect frame = {0, 0, 100, 100};
        ASSERT_EQ(ICreatePict(nullptr, &frame, 24, nullptr, 0, &picture_), mgNoErr);
        ISetGPort(picture_, Handle());
        ASSERT_TRUE(gPort.recording);
        DRecordSetHooks(DRecordHooks{RecordOp});
    }
    void TearDown() override {
        ISetGPort(portImage_, Handle());
        if (picture_) IRelease(picture_);
        SBarPort::TearDown();
    }
    std::vector<std::vector<int32>> Draw(int32 value, int32 visible, int32 total) {
        gRecorded.clear();
        DrawSBar(&rect_, value, visible, total, nullptr, nullptr, 1);
        return gRecorded;
    }
    const Rect rect_ = {0, 0, 100, 16};
    ImageID picture_ = 0;
};

// Numbers that are the same once made active or inactive and clamped draw
// nothing; numbers that differ draw.
TEST_F(SBarRecording, AnUpdateToTheSameNumbersDrawsNothing) {
    struct Case {
        int32 value, visible, total, oldValue, oldVisible, oldTotal;
        bool draws;
    } cases[] = {
        {5, 10, 100, 5, 10, 100, false},
        {500, 10, 100, 90, 10, 100, false},  // both clamped to 90
        {-3, 10, 100, 0, 10, 100, false},
        {7, 100, 100, 0, 0, 50, false},      // both inactive
        {7, 0, 0, 3, 200, 100, false},
        {6, 10, 100, 5, 10, 100, true},
        {5, 11, 100, 5, 10, 100, true},
        {0, 50, 100, 0, 100, 100, true},     // turned active
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " " + std::to_string(c.visible) + " " + std::to_string(c.total));
        gRecorded.clear();
        UpdateSBar(&rect_, c.value, c.visible, c.total, c.oldValue, c.oldVisible, c.oldTotal, nullptr, nullptr, 1);
        EXPECT_EQ(!gRecorded.empty(), c.draws);
    }
}

// A value beyond the range draws as the range's end; inactive numbers all
// draw the same bar, without its shaft, thumb and arrows.
TEST_F(SBarRecording, NumbersAreClampedAndInactiveNumbersLookAlike) {
    EXPECT_EQ(Draw(500, 10, 100), Draw(90, 10, 100));
    EXPECT_EQ(Draw(-20, 10, 100), Draw(0, 10, 100));
    const auto inactive = Draw(0, 100, 100);
    for (auto numbers : {std::vector<int32>{7, 100, 100}, {5, 0, 100}, {5, 300, 100}, {5, -1, -1}})
        EXPECT_EQ(Draw(numbers[0], numbers[1], numbers[2]), inactive);
    EXPECT_LT(inactive.size(), Draw(0, 50, 100).size());
}

// ---- Tracking, one event at a time ----

constexpr int32 kV = int32(kSBarVThumb), kH = int32(kSBarHThumb);

class SBarEvents : public SBarPort {
protected:
    void SetUp() override {
        SBarPort::SetUp();
        ASSERT_NO_FATAL_FAILURE(StartOn(kXPortScreens[0]));
    }
    int32 Event(const Rect &r, int16 v, int16 h, int32 code, int32 value, int32 vertical, int32 visible = 10) {
        return TrackSBarEvent(&r, Point{v, h}, code, value, visible, 100, nullptr, nullptr, vertical);
    }
};

// Each press finds its part; page parts hold while the pointer stays on
// their side of the thumb; the thumb follows the value the caller passes.
TEST_F(SBarEvents, PressesFindTheirPartsAndPagesHoldOnTheirSide) {
    const Rect v = {0, 0, 200, 16};  // thumb 16 .. 32 at value 0
    struct Step {
        int16 v, h;
        int32 code, value, result;
    };
    struct Case {
        const char *name;
        Rect rect;
        int32 vertical;
        std::vector<Step> steps;
    } cases[] = {
        {"up arrow", v, 1, {{5, 5, weMouseDown, 0, kSBarUpArrow}, {5, 5, weMouseIdle, 0, kSBarUpArrow},
                            {5, 5, weKey, 0, kSBarTracking}, {5, 5, weMouseUp, 0, kSBarDone}}},
        {"down arrow", v, 1, {{190, 5, weMouseDown, 0, kSBarDownArrow}, {199, 15, weMouseMove, 0, kSBarDownArrow},
                              {190, 16, weMouseMove, 0, kSBarTracking}, {190, 5, weTrackEnd, 0, kSBarDone}}},
        {"page down until the thumb arrives",
         v, 1, {{100, 5, weMouseDown, 0, kSBarPageDown}, {100, 5, weMouseIdle, 40, kSBarPageDown},
                {100, 5, weMouseIdle, 45, kSBarTracking},  // thumb 92 .. 108 covers the pointer
                {150, 5, weMouseMove, 45, kSBarPageDown}, {150, 20, weMouseMove, 45, kSBarTracking},
                {150, 5, weMouseUp, 45, kSBarDone}}},
        {"page up", v, 1, {{120, 5, weMouseDown, 90, kSBarPageUp}, {170, 5, weMouseMove, 90, kSBarTracking},
                           {17, 5, weMouseMove, 90, kSBarPageUp}, {0, 0, weMouseUp, 90, kSBarDone}}},
        {"left, right and pages", {0, 0, 16, 200}, 0,
         {{5, 5, weMouseDown, 0, kSBarLeftArrow}, {5, 190, weMouseMove, 0, kSBarTracking}, {0, 0, weMouseUp, 0, 0},
          {5, 190, weMouseDown, 0, kSBarRightArrow}, {0, 0, weMouseUp, 0, 0},
          {5, 100, weMouseDown, 0, kSBarPageRight}, {0, 0, weMouseUp, 0, 0},
          {5, 100, weMouseDown, 90, kSBarPageLeft}, {0, 0, weMouseUp, 0, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int n = 0;
        for (const Step &s : c.steps) {
            SCOPED_TRACE(n++);
            EXPECT_EQ(Event(c.rect, s.v, s.h, s.code, s.value, c.vertical), s.result);
        }
    }
}

// The thumb dragged past either end stands for 0 or the range, snapped to
// whole values; a thumb that does not move reports nothing new.
TEST_F(SBarEvents, TheThumbIsDraggedPastBothEnds) {
    struct Case {
        const char *name;
        Rect rect;
        int32 vertical;
        int16 pressV, pressH;  // on the thumb at value 30
        int16 beforeV, beforeH, afterV, afterH;
        int32 marker;
    } cases[] = {
        // 16 by 200: travel 152 for a range of 90.
        {"vertical", {0, 0, 200, 16}, 1, 70, 8, -40, 8, 400, 8, kV},
        {"horizontal", {0, 0, 16, 200}, 0, 8, 70, 8, -40, 8, 400, kH},
        // 16 by 3: no arrows, a thumb of 1 with a travel of 2.
        {"tiny", {0, 0, 3, 16}, 1, 2, 8, -5, 8, 9, 8, kV},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int32 value = c.rect.bottom == 3 ? 90 : 30;
        ASSERT_EQ(Event(c.rect, c.pressV, c.pressH, weMouseDown, value, c.vertical), kSBarTracking);
        EXPECT_EQ(Event(c.rect, c.pressV, c.pressH, weMouseMove, value, c.vertical), kSBarTracking);
        EXPECT_EQ(Event(c.rect, c.beforeV, c.beforeH, weMouseMove, value, c.vertical), c.marker + 0);
        EXPECT_EQ(Event(c.rect, c.beforeV, c.beforeH, weMouseIdle, 0, c.vertical), kSBarTracking);
        EXPECT_EQ(Event(c.rect, c.afterV, c.afterH, weMouseMove, 0, c.vertical), c.marker + 90);
        EXPECT_EQ(Event(c.rect, c.afterV, c.afterH, weMouseUp, 90, c.vertical), kSBarDone);
    }
    // One pixel along the 16 by 200 bar is 90 / 152 of a value: a move of
    // 2 pixels from value 30 rounds to 31.
    const Rect r = {0, 0, 200, 16};
    ASSERT_EQ(Event(r, 70, 8, weMouseDown, 30, 1), kSBarTracking);
    EXPECT_EQ(Event(r, 72, 8, weMouseMove, 30, 1), kV + 31);
    EXPECT_EQ(Event(r, 72, 8, weMouseUp, 31, 1), kSBarDone);
}

// An inactive bar is not tracked; bars of empty and negative sizes draw,
// redraw and answer presses without faults; a moving caller's rectangle
// carries the boxes.
TEST_F(SBarEvents, InactiveEmptyAndMovingBars) {
    const Rect r = {0, 0, 200, 16};
    EXPECT_EQ(Event(r, 5, 5, weMouseDown, 0, 1, 100), kSBarDone);
    EXPECT_EQ(Event(r, 5, 5, weMouseDown, 0, 1, 0), kSBarDone);
    for (Rect odd : {Rect{0, 0, 0, 16}, Rect{50, 0, 10, 16}, Rect{0, 16, 200, 0}, Rect{0, 0, 0, 0}}) {
        SCOPED_TRACE(Show(odd));
        DrawSBar(&odd, 50, 10, 100, nullptr, nullptr, 1);
        UpdateSBar(&odd, 0, 0, 0, 50, 10, 100, nullptr, nullptr, 1);
        UpdateSBar(&odd, 50, 10, 100, 0, 0, 0, nullptr, nullptr, 0);
        for (int16 v : {-10, 0, 5, 100, 250}) {
            const int32 press = Event(odd, v, 5, weMouseDown, 50, 1);
            EXPECT_TRUE(press >= kSBarTracking && press <= kSBarPageRight) << press;
            const int32 moved = Event(odd, int16(v + 300), 5, weMouseMove, 50, 1);
            EXPECT_TRUE(moved == kSBarTracking || (moved >= kSBarUpArrow && moved <= kSBarPageRight) ||
                        moved == kV + 90)
                << moved;
            EXPECT_EQ(Event(odd, v, 5, weMouseUp, 50, 1), kSBarDone);
        }
    }
    // Pressed on the up arrow, the bar moves 30 down: the arrow goes with it.
    ASSERT_EQ(Event(r, 5, 5, weMouseDown, 0, 1), kSBarUpArrow);
    const Rect moved = {30, 0, 230, 16};
    EXPECT_EQ(Event(moved, 5, 5, weMouseMove, 0, 1), kSBarTracking);
    EXPECT_EQ(Event(moved, 35, 5, weMouseMove, 0, 1), kSBarUpArrow);
    EXPECT_EQ(Event(moved, 35, 5, weMouseUp, 0, 1), kSBarDone);
}

}  // namespace
