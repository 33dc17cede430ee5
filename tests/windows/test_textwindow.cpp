// The text-edit engine in a real window after the whole platform start-up:
// the caret blinking in the window it was installed in, served by the main
// loop's occurrence pass on a stepped clock, the invalidation that
// deactivation leaves for transparent records, and selections made with
// XTEST clicks, double clicks and drags.
#include <string>
#include <vector>

#include "platform/occur.h"
#include "platform/qbtime.h"
#include "windows/fontmgr.h"
#include "windows/textedit.h"
#include "windows/textedit_internal.h"
#include "windows/textkeys.h"
#include "windows/keys.h"
#include "windows/textrec.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/windows/looptest.h"
#include "tests/windows/textfixture.h"

namespace {

uint32 gClock = 0;
uint32 SteppedClock() { return gClock; }

constexpr Rect kWindowRect = {100, 100, 200, 300};
constexpr Rect kView = {20, 20, 40, 180};

class TextWindow : public LoopTest, protected TextRecords {
protected:
    void SetUp() override {
        LoopTest::SetUp();
        ASSERT_TRUE(OpenPixelReader());
        ASSERT_EQ(TInitText(), mgNoErr);
        started_ = true;
        w_ = MakeWindow(kWStyleDocWindow, kWindowRect, false);
        ASSERT_NE(w_, nullptr);
        Settle();
        gClock = MilliSecs();
        savedClock_ = SetMilliSecsSource(SteppedClock);
    }
    void TearDown() override {
        if (w_) {
            WPortSave port;
            WSetup(w_, &port);
            DisposeRecords();
            WRestore(&port);
        }
        made_.clear();
        SetMilliSecsSource(savedClock_);
        if (started_) TFinishText();
        LoopTest::TearDown();
    }

    TH Make(const std::string &text, int32 mode, DColor background) {
        return MakeRecord(kView, mode, text, gMonoFont, 0x000000, background);
    }
    // Moves the clock on and runs one pass of the main loop.
    void Step(uint32 ms) {
        gClock += ms;
        FireDueTimers();
        WMainLoop(0);
    }
    uint32_t Pixel(int32 h, int32 v) {
        XSync(gDisplay, False);
        return PixelAt((*w_)->xWindow, h - (*w_)->localRect.left, v - (*w_)->localRect.top);
    }

    WindHandle w_ = nullptr;
    bool started_ = false;
    MilliSecsSource savedClock_ = nullptr;
};

TEST_F(TextWindow, TheCaretBlinksInItsWindowThroughTheMainLoop) {
    WPortSave port;
    WSetup(w_, &port);
    TH t = Make("hello", kTextEditBlink, 0xFFFFFF);
    TSelectText(t, 2, 2);
    TActivate(t, 0);
    WRestore(&port);
    ASSERT_EQ(WSetupDepth(), 0);

    const int32 x = TXGetPoint(t, 2, 0, nullptr).h - 1, y = kView.top + 3;
    EXPECT_EQ(Pixel(x, y), 0x000000u);
    EXPECT_EQ(Pixel(x + 1, y), 0xFFFFFFu);
    Step(999);
    EXPECT_EQ(Pixel(x, y), 0x000000u);
    Step(1);
    EXPECT_EQ(Pixel(x, y), 0xFFFFFFu);
    Step(500);
    EXPECT_EQ(Pixel(x, y), 0x000000u);
    // The port was only borrowed for the toggles.
    EXPECT_EQ(WSetupDepth(), 0);

    WSetup(w_, &port);
    TDeactivate(t, 1);
    WRestore(&port);
    EXPECT_EQ(Pixel(x, y), 0xFFFFFFu);
    Step(1000);
    EXPECT_EQ(Pixel(x, y), 0xFFFFFFu);
}

TEST_F(TextWindow, DeactivationInvalidatesTransparentRecords) {
    struct Case {
        const char *name;
        DColor background;
        int32 mode;
        int32 redraw;
        bool invalid;
    } cases[] = {
        {"transparent", kDColorNone, 0, 1, true},
        {"redrawn through update", 0xFFFFFF, kTextInvalOnDeactivate, 1, true},
        {"opaque", 0xFFFFFF, 0, 1, false},
        {"no redraw", kDColorNone, 0, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Settle();
        WPortSave port;
        WSetup(w_, &port);
        TH t = Make("abc", kTextEditBlink | c.mode, c.background);
        TActivate(t, 0);
        TDeactivate(t, c.redraw);
        WRestore(&port);
        Rect bounds;
        EXPECT_EQ(WGetInvalBounds(w_, &bounds), c.invalid);
        if (c.invalid) {
            EXPECT_TRUE(DEqualRect(&bounds, &kView));
        }
    }
}

// Clicks and drags made with XTEST: the main loop counts the clicks, the
// press's modifiers choose the tracking flags as a string control does, and
// TTrack follows the drag already queued until the button's release.
TEST_F(TextWindow, ClicksDoubleClicksAndWordDragsSelect) {
    struct Case {
        const char *name;
        bool twice;            // a double click
        int32 press, to;       // offsets under the pointer
        int32 start, end;
    } cases[] = {
        {"a drag selects the characters passed", false, 2, 9, 2, 9},
        {"a double click selects the word", true, 8, 8, 6, 10},
        {"a double click dragged takes whole words", true, 8, 13, 6, 16},
        {"a double click dragged backward", true, 13, 2, 0, 16},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WPortSave port;
        WSetup(w_, &port);
        TH t = Make("alpha beta gamma", kTextEditBlink | kTextKindLineEnds, 0xFFFFFF);
        auto pointOf = [t](int32 offset) {
            Point32 p = TXGetPoint(t, offset, 0, nullptr);
            return Point{int16(p.v - 2), int16(p.h + 1)};
        };
        const Point press = pointOf(c.press), to = pointOf(c.to);
        WRestore(&port);

        WResetClicks();
        MovePointerTo(w_, press.v, press.h);
        Settle();
        PressButton(1);
        if (c.twice) {
            ReleaseButton(1);
            PressButton(1);
        }
        const size_t downs = c.twice ? 2 : 1;
        ASSERT_TRUE(Serve([&] { return Seen(weMouseDown, w_).size() == downs; }));
        const WEvent down = Seen(weMouseDown, w_).back();
        EXPECT_EQ(uint32(down.modifiers) & kWModTripleClick, c.twice ? uint32(kWModDoubleClick) : 0u);
        MovePointerTo(w_, to.v, to.h);
        ReleaseButton(1);
        XSync(gDisplay, False);

        Point where{WEventPointV(down.where), WEventPointH(down.where)};
        WSetup(w_, &port);
        EXPECT_EQ(TTrack(t, &where, int32(uint32(down.modifiers) & (kWModShift | kWModDoubleClick))), kTTrackSelected);
        WRestore(&port);
        EXPECT_EQ(std::make_pair((*t)->selStart, (*t)->selEnd), std::make_pair(c.start, c.end));
        EXPECT_EQ(gTrackLevel, 0);
        WSetup(w_, &port);
        TDeactivate(t, 0);
        WRestore(&port);
        Settle();
    }
}

}  // namespace
