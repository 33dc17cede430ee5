// The text-edit engine in a real window after the whole platform start-up:
// the caret blinking in the window it was installed in, served by the main
// loop's occurrence pass on a stepped clock, and the invalidation that
// deactivation leaves for transparent records.
#include <string>
#include <vector>

#include "platform/occur.h"
#include "platform/qbtime.h"
#include "windows/fontmgr.h"
#include "windows/textedit.h"
#include "windows/textedit_internal.h"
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

}  // namespace
