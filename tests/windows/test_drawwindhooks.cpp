// Tests of drawing into real windows through the window layer's hooks: a
// hidden window selects the table that draws nothing (no X call at all,
// depth 0), a window of the style outside the list draws through the host
// table even hidden, a shown window's port takes its X window, origin and
// visible rectangle, showing or hiding the port's window switches its
// table at once, and a pixmap port moves the window's origin. X calls are
// counted at the door.
#include <vector>

#include "graphics/drawport.h"
#include "graphics/image.h"
#include "tests/graphics/imagetest.h"
#include "platform/qbrect.h"
#include "tests/graphics/drawtest.h"
#include "windows/wind.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/windows/looptest.h"
#include "tests/graphics/xdoorcount.h"
#include "graphics/xdoor.h"

namespace {

class DrawWindows : public LoopTest {
protected:
    void SetUp() override {
        LoopTest::SetUp();
        ASSERT_EQ(ICreateWindowImage(&image_, 0), mgNoErr);
    }
    void TearDown() override {
        ISetGPort(0, nullptr);
        for (WindHandle w : windows_) WDestroy(w);
        LoopTest::TearDown();
    }
    // A window of the style at (100, 100), shown or not, made the port
    // through the test's window image.
    WindHandle PortOn(int32 style, bool show) {
        Rect rect = {100, 100, 200, 260};
        WindHandle w = WCreate(style, "Drawing"_ps, nullptr, &rect, 0, show ? 1 : 0, 0);
        EXPECT_NE(w, nullptr);
        if (!w) return nullptr;
        windows_.push_back(w);
        if (show) Settle();
        ISetWindowImageWindow(image_, w);
        ISetGPort(image_, w);
        return w;
    }

    ImageID image_ = 0;
    std::vector<WindHandle> windows_;
};

TEST_F(DrawWindows, AHiddenWindowDrawsNothingAndHasDepthZero) {
    WindHandle w = PortOn(0, false);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(gQBDrawable, &gQBHiddenDrawableFuncTab);
    CountXDoorCalls();
    EXPECT_EQ(DGetDepth(), 0);
    EXPECT_EQ(DIsBW(), 0);
    EXPECT_EQ(DIsBitmap(), 0);
    DrawEverything(image_);
    EXPECT_EQ(XDoorCallsInAll(), 0);
}

TEST_F(DrawWindows, StyleOutsideTheListDrawsThroughTheHostTableEvenHidden) {
    WindHandle w = PortOn(kWStyleOutsideList, false);
    ASSERT_NE(w, nullptr);
    ASSERT_FALSE(WIsVisible(w));
    ASSERT_EQ(gQBDrawable, &gQBHostDrawableFuncTab);
    EXPECT_EQ(gPort.unlisted, 1);
    EXPECT_EQ(DGetDepth(), WGetDepth(w));
    EXPECT_EQ(DGetDepth(), 24);
    EXPECT_EQ(DIsBitmap(), 0);
    CountXDoorCalls();
    DFlush();
    EXPECT_EQ(XDoorCallsInAll(), 1);
}

TEST_F(DrawWindows, AShownWindowsPortIsItsXWindow) {
    WindHandle w = PortOn(kWStyleDocWindow, true);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(WIsVisible(w));
    ASSERT_EQ(gQBDrawable, &gQBHostDrawableFuncTab);
    const WindRec &rec = **w;
    EXPECT_EQ(gPort.drawable, rec.xWindow);
    EXPECT_NE(gPort.drawable, 0u);
    EXPECT_EQ(gPort.originH, rec.localRect.left);
    EXPECT_EQ(gPort.originV, rec.localRect.top);
    EXPECT_TRUE(DEqualRect(&gPort.clipRect, &rec.localRect));
    EXPECT_EQ(gPort.unlisted, 0);
    EXPECT_EQ(DGetDepth(), 24);
    EXPECT_EQ(DIsBitmap(), 1);
    CountXDoorCalls();
    DFlush();
    EXPECT_EQ(XDoorCallsInAll(), 1);

    // Hiding puts the port aside and back: from then on the window draws
    // nothing, and showing it again draws.
    WHide(w);
    EXPECT_EQ(gCurWind, w);
    EXPECT_EQ(gQBDrawable, &gQBHiddenDrawableFuncTab);
    WShow(w);
    EXPECT_EQ(gQBDrawable, &gQBHostDrawableFuncTab);
}

TEST_F(DrawWindows, APixmapPortMovesTheWindowsOrigin) {
    WindHandle w = PortOn(kWStyleDocWindow, false);
    ASSERT_NE(w, nullptr);
    Rect before = (*w)->localRect;
    Rect pixRect = {100, 50, 200, 150};
    const ImageID pixmap = TestPixmapImage(pixRect, 24, 0);
    ASSERT_NE(pixmap, 0);
    ISetGPort(pixmap, w);
    EXPECT_EQ(gQBDrawable, &gQBHostDrawableFuncTab);
    EXPECT_EQ((*w)->localRect.top, 100);
    EXPECT_EQ((*w)->localRect.left, 50);
    EXPECT_EQ(RectWidth(&(*w)->localRect), RectWidth(&before));
    EXPECT_EQ(RectHeight(&(*w)->localRect), RectHeight(&before));
    EXPECT_EQ(gPort.originH, 50);
    EXPECT_EQ(gPort.originV, 100);
    EXPECT_TRUE(DEqualRect(&gPort.clipRect, &pixRect));
    ISetGPort(0, nullptr);
    IRelease(pixmap);
}

}  // namespace
