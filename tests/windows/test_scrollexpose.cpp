// Scrolling a real window whose top lies above the screen, after the whole
// platform start-up: X cannot copy what is off screen and reports the rows
// it could not fill later, as GraphicsExpose in the coordinates of their own
// copy. The main loop moves each area by the scrolls queued after it and
// invalidates it, so the updates repaint exactly the uncovered rows, however
// many scrolls come before their events.
#include <string>
#include <utility>
#include <vector>

#include "graphics/drawport.h"
#include "graphics/exposequeue.h"
#include "graphics/pens.h"
#include "windows/wind.h"
#include "windows/windupdate.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/windows/looptest.h"
#include "graphics/xdoor.h"

namespace {

// The window shows horizontal stripes 4 rows high that move down with every
// scroll: local row v shows the stripe of v - gScrolled.
int32 gScrolled = 0;
constexpr uint32_t kStripes[] = {0x000000, 0xFF0000, 0x0000FF, 0x00FF00};
uint32_t StripeAt(int32 v) {
    const int32 row = v - gScrolled;
    const int32 stripe = (row >= 0 ? row : row - 3) / 4;
    return kStripes[((stripe % 4) + 4) % 4];
}

int32 DrawStripes(WEvent *event, intptr_t) {
    if (event->what != weWindDraw) return 0;
    WindHandle w = reinterpret_cast<WindHandle>(event->window);
    const Rect all = (*w)->localRect;
    for (int32 v = all.top; v < all.bottom; v++) {
        DSelectNormPen(StripeAt(v), gBlackHint);
        const Rect row = {int16(v), all.left, int16(v + 1), all.right};
        DPaintRect(&row);
    }
    return 1;
}

// Counts the events of a type waiting in the queue, leaving them there.
Bool CountType(Display *, XEvent *e, XPointer arg) {
    auto *count = reinterpret_cast<std::pair<int, int> *>(arg);
    if (e->type == count->first) count->second++;
    return False;
}
int Waiting(int type) {
    std::pair<int, int> count{type, 0};
    XEvent e;
    XCheckIfEvent(gDisplay, &e, CountType, reinterpret_cast<XPointer>(&count));
    return count.second;
}

// 200 wide and 100 high, its top 30 rows above the screen.
constexpr int kAbove = 30;

class ScrollExpose : public LoopTest {
protected:
    void SetUp() override {
        LoopTest::SetUp();
        ASSERT_TRUE(OpenPixelReader());
        gScrolled = 0;
        XResetGraphicsExpose();
        window_ = MakeWindow(kWStyleDocWindow, Rect{100, 100, 200, 300}, false);
        ASSERT_NE(window_, nullptr);
        WSetEventProc(window_, DrawStripes);
        XMoveWindow(gDisplay, (*window_)->xWindow, 100, -RowsOffScreen());
        Settle();
        WInvalRect(window_, &(*window_)->localRect);
        Settle();
    }
    void TearDown() override {
        XResetGraphicsExpose();
        LoopTest::TearDown();
    }

    // Scrolls the whole window down by each distance in turn, invalidating
    // what each scroll uncovers, without serving any event in between.
    void ScrollDown(const std::vector<int32> &distances) {
        WPortSave port;
        WSetup(window_, &port);
        const Rect all = (*window_)->localRect;
        for (int32 dv : distances) {
            DScrollRect(&all, 0, dv, 1, kDColorNone, kDColorNone);
            gScrolled += dv;
        }
        WRestore(&port);
        XSync(gDisplay, False);
    }

    // Serves until every scroll's events came and every update is done.
    bool Drain() {
        return Serve([] { return XGraphicsExposePending() == 0 && XPending(gDisplay) == 0 && !WAnyInvalid(); });
    }

    // The rows on screen that do not show their stripe (at most a few
    // reported), or "" when all do.
    std::string WrongRows() {
        const Rect local = (*window_)->localRect;
        const int width = local.right - local.left, height = local.bottom - local.top - RowsOffScreen();
        const std::vector<uint32_t> pixels =
            Pixels((*window_)->xWindow, 0, RowsOffScreen(), unsigned(width), unsigned(height));
        if (pixels.size() != size_t(width * height)) return "unreadable";
        std::string wrong;
        int reported = 0;
        for (int y = 0; y < height; y++) {
            const int32 v = local.top + RowsOffScreen() + y;
            for (int x = 0; x < width; x++)
                if (pixels[size_t(y * width + x)] != StripeAt(v)) {
                    if (reported++ < 4) wrong += " row " + std::to_string(v);
                    break;
                }
        }
        return wrong;
    }

    // The rows above the screen.
    virtual int RowsOffScreen() const { return kAbove; }

    WindHandle window_ = nullptr;
};

// The same window wholly on screen: every scroll copies all it keeps.
class ScrollOnScreen : public ScrollExpose {
protected:
    int RowsOffScreen() const override { return 0; }
};

TEST_F(ScrollExpose, TheWindowShowsItsStripesBeforeAnyScroll) {
    EXPECT_EQ(WrongRows(), "");
}

TEST_F(ScrollExpose, ThreeScrollsRepaintTheRowsXCouldNotCopyWhereTheyEndedUp) {
    ScrollDown({10, 20, 5});
    EXPECT_EQ(XGraphicsExposePending(), 3);
    // The off-screen rows could not be copied, so X has more to tell.
    EXPECT_GE(Waiting(GraphicsExpose), 3);
    ASSERT_TRUE(Drain());
    EXPECT_EQ(WrongRows(), "");
}

TEST_F(ScrollExpose, ScrollsByTheHundredBeforeAnyEventStillRepaintEveryStrip) {
    ScrollDown(std::vector<int32>(150, 1));
    EXPECT_EQ(XGraphicsExposePending(), 150);
    ASSERT_TRUE(Drain());
    EXPECT_EQ(WrongRows(), "");
}

TEST_F(ScrollExpose, ScrollsUpUncoverTheBottomRows) {
    // Only the part on screen scrolls: each scroll copies everything it
    // keeps and is answered by a NoExpose; the invalidated strip repaints.
    const Rect local = (*window_)->localRect;
    const Rect lower = {int16(local.top + kAbove), local.left, local.bottom, local.right};
    for (int32 dv : {-6, -9}) {
        WPortSave port;
        WSetup(window_, &port);
        DScrollRect(&lower, 0, dv, 1, kDColorNone, kDColorNone);
        WRestore(&port);
        gScrolled += dv;
        XSync(gDisplay, False);
        EXPECT_EQ(Waiting(GraphicsExpose), 0);
        EXPECT_EQ(Waiting(NoExpose), 1);
        ASSERT_TRUE(Drain());
        EXPECT_EQ(WrongRows(), "");
    }
}

// Two scrolls before the update: the first one's invalidated strip still
// holds stale pixels when the second copies them on, so the strip waiting
// to be redrawn moves with them; the update then leaves no stale row, down
// or up.
TEST_F(ScrollOnScreen, TwoScrollsBeforeTheUpdateLeaveNoStaleStrip) {
    ASSERT_EQ(WrongRows(), "");
    for (const std::vector<int32> &twice : {std::vector<int32>{10, 20}, std::vector<int32>{-6, -9}}) {
        ScrollDown(twice);
        ASSERT_TRUE(Drain());
        EXPECT_EQ(WrongRows(), "") << twice[0] << ", " << twice[1];
    }
}

}  // namespace
