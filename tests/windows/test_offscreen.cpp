// Drawing off screen in real windows after the whole platform start-up: a
// pixmap opened on a window takes over its local coordinates, update and
// draw regions, and the window's style stays fixed meanwhile; closing it
// gives the window port, origin, clip and regions back; double buffering
// copies to the window once, at the outermost end, counted at the X door and
// seen in pixels; while an update draws through the double buffer, only
// its draw region needs drawing.
#include <vector>

#include "graphics/drawport.h"
#include "graphics/image.h"
#include "graphics/pens.h"
#include "platform/qberrors.h"
#include "tests/exec/exectest.h"
#include "windows/wind.h"
#include "windows/windupdate.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/graphics/xporttest.h"
#include "tests/windows/looptest.h"
#include "graphics/xdoor.h"

namespace {

constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

// The bounding box of an X region, as a Rect of X coordinates.
Rect RegionBox(WXRegion region) {
    XRectangle box{};
    XClipBox(region, &box);
    return Rect{box.y, box.x, int16(box.y + box.height), int16(box.x + box.width)};
}
Rect Moved(Rect r, int32 dh, int32 dv) { return *DOffsetRect(&r, dh, dv); }
bool Same(const Rect &a, const Rect &b) { return DEqualRect(&a, &b); }

void Paint(const Rect &r, DColor colour) {
    DSelectNormPen(colour, gBlackHint);
    DPaintRect(&r);
}

int Copies() { return XDoorCalls(kXDoor_XCopyArea) + XDoorCalls(kXDoor_XCopyPlane); }

// What the test's draw event does.
void (*gDuringDraw)(WindHandle window) = nullptr;
int32 DrawEvent(WEvent *event, intptr_t) {
    if (event->what == weWindDraw && gDuringDraw) gDuringDraw(reinterpret_cast<WindHandle>(event->window));
    return 1;
}

class Offscreen : public LoopTest {
protected:
    void SetUp() override {
        LoopTest::SetUp();
        ASSERT_TRUE(OpenPixelReader());
        gDuringDraw = nullptr;
        // 100 high, 200 wide, painted white.
        window_ = MakeWindow(kWStyleDocWindow, Rect{100, 100, 200, 300}, false);
        ASSERT_NE(window_, nullptr);
        WSetEventProc(window_, DrawEvent);
        Settle();
        WSetup(window_, &port_);
        Paint((*window_)->localRect, kWhite);
    }
    void TearDown() override {
        gDuringDraw = nullptr;
        while (WSetupDepth() > 0) WRestore(&port_);
        LoopTest::TearDown();
    }
    uint32_t WindowPixel(int x, int y) {
        XSync(gDisplay, False);
        return PixelAt((*window_)->xWindow, x, y);
    }

    WindHandle window_ = nullptr;
    WPortSave port_{};
};

TEST_F(Offscreen, APixmapOpenedOnTheWindowTakesOverItsLocalCoordinates) {
    const Rect clip = {10, 10, 90, 190};
    WSetClipRect(&clip, nullptr);
    const Rect r = {100, 50, 200, 150};
    ImageID pixmap = 0;
    ASSERT_EQ(ICreatePixmap(window_, &r, 0, &pixmap), mgNoErr);

    IPortSave save{};
    IOpen(pixmap, &save);
    EXPECT_EQ(gPort.image, pixmap);
    EXPECT_EQ((*window_)->ownImage, pixmap);
    EXPECT_EQ(gSaveOrigin.window, window_);
    Point origin{};
    WGetOrigin(window_, &origin);
    EXPECT_EQ(origin.v, 100);
    EXPECT_EQ(origin.h, 50);
    WGetTrueOrigin(window_, &origin);
    EXPECT_EQ(origin.v, 0);
    EXPECT_EQ(origin.h, 0);
    // The whole pixmap is drawable: the window's clip is lifted.
    EXPECT_TRUE(DEqualRect(&gPort.clipRect, &r));
    Paint(r, kWhite);
    Paint(Rect{100, 50, 110, 60}, kRed);
    Paint(Rect{190, 140, 200, 150}, kBlue);
    // A set-up of the window while the pixmap is open keeps the pixmap.
    WPortSave again;
    WSetup(window_, &again);
    EXPECT_EQ(gPort.image, pixmap);
    WRestore(&again);
    // The window's style is not changed under an opened image.
    EXPECT_NE(AssertionsOf([&] { EXPECT_EQ(WSetStyle(window_, 0), mgErrArg); }).find("\"window\" line"),
              std::string::npos);

    IClose(pixmap, &save);
    ImageID image = 0;
    WindHandle window = nullptr;
    IGetGPort(&image, &window);
    EXPECT_EQ(image, gWindowImage);
    EXPECT_EQ(window, window_);
    EXPECT_EQ((*window_)->ownImage, 0);
    EXPECT_EQ(gSaveOrigin.window, nullptr);
    WGetOrigin(window_, &origin);
    EXPECT_EQ(origin.v, 0);
    EXPECT_EQ(origin.h, 0);
    EXPECT_EQ((*window_)->clipFlag, 1);
    EXPECT_TRUE(DEqualRect(&(*window_)->clipRect, &clip));
    EXPECT_TRUE(DEqualRect(&gPort.clipRect, &clip));

    XSync(gDisplay, False);
    const Pixmap p = Pixmap(IEntry(pixmap)->word[1]);
    EXPECT_EQ(PixelAt(p, 0, 0), kRed);
    EXPECT_EQ(PixelAt(p, 9, 9), kRed);
    EXPECT_EQ(PixelAt(p, 10, 10), kWhite);
    EXPECT_EQ(PixelAt(p, 99, 99), kBlue);
    // Nothing reached the window.
    EXPECT_EQ(WindowPixel(5, 5), kWhite);
    EXPECT_EQ(WindowPixel(99, 99), kWhite);
    IRelease(pixmap);
}

TEST_F(Offscreen, TheUpdateAndDrawRegionsFollowThePixmapAndComeBack) {
    WRestore(&port_);
    const Rect r = {100, 50, 200, 150};
    static ImageID pixmap = 0;
    ASSERT_EQ(ICreatePixmap(window_, &r, 0, &pixmap), mgNoErr);
    static int updates;
    updates = 0;
    gDuringDraw = [](WindHandle w) {
        updates++;
        const Rect update = RegionBox((*w)->xUpdateRgn), draw = RegionBox((*w)->xDrawRgn);
        const Rect clip = RegionBox((*w)->xClipRgn);
        IPortSave save{};
        IOpen(pixmap, &save);
        // Pixmap coordinates: X window coordinates less (50, 100).
        EXPECT_TRUE(Same(RegionBox((*w)->xUpdateRgn), Moved(update, -50, -100)));
        EXPECT_TRUE(Same(RegionBox((*w)->xDrawRgn), Moved(draw, -50, -100)));
        EXPECT_TRUE(Same(RegionBox((*w)->xClipRgn), Moved(clip, -50, -100)));
        IClose(pixmap, &save);
        EXPECT_TRUE(Same(RegionBox((*w)->xUpdateRgn), update));
        EXPECT_TRUE(Same(RegionBox((*w)->xDrawRgn), draw));
        EXPECT_TRUE(Same(RegionBox((*w)->xClipRgn), clip));
    };
    const Rect invalid = {20, 20, 60, 100};
    WInvalRect(window_, &invalid);
    WUpdate(window_);
    EXPECT_EQ(updates, 1);
    IRelease(pixmap);
    WSetup(window_, &port_);
}

TEST_F(Offscreen, NestedDoubleBufferingCopiesOnceAtTheOutermostEnd) {
    const Rect before = gPort.clipRect;
    const Rect outer = {10, 20, 60, 120}, inner = {30, 40, 50, 80};
    CountXDoorCalls();
    WClipSave outerSave{}, innerSave{};
    ASSERT_EQ(IDrawOffscreen(&outer, &outerSave), mgNoErr);
    const ImageID pixmap = gPort.image;
    EXPECT_EQ(IGetType(pixmap), kImagePixmap);
    Paint(outer, kRed);
    ASSERT_EQ(IDrawOffscreen(&inner, &innerSave), mgNoErr);
    EXPECT_EQ(gPort.image, pixmap);
    EXPECT_TRUE(DEqualRect(&gPort.clipRect, &inner));
    Paint(outer, kBlue);  // clipped to the inner rectangle
    ICopyOffscreen(&innerSave, 1);
    EXPECT_EQ(gPort.image, pixmap);
    EXPECT_EQ(Copies(), 0);
    EXPECT_EQ(WindowPixel(25, 15), kWhite);

    ICopyOffscreen(&outerSave, 1);
    EXPECT_EQ(Copies(), 1);
    EXPECT_EQ(gPort.image, gWindowImage);
    EXPECT_TRUE(DEqualRect(&gPort.clipRect, &before));
    EXPECT_EQ(WindowPixel(25, 15), kRed);
    EXPECT_EQ(WindowPixel(119, 59), kRed);
    EXPECT_EQ(WindowPixel(50, 35), kBlue);
    EXPECT_EQ(WindowPixel(35, 35), kRed);
    EXPECT_EQ(WindowPixel(120, 35), kWhite);
    EXPECT_EQ(WindowPixel(19, 9), kWhite);

    // The pixmap is kept and fitted again; without copy the window stays.
    ClearXDoorCounts();
    const Rect other = {0, 0, 30, 30};
    ASSERT_EQ(IDrawOffscreen(&other, &outerSave), mgNoErr);
    EXPECT_EQ(gPort.image, pixmap);
    Paint(other, kBlue);
    ICopyOffscreen(&outerSave, 0);
    EXPECT_EQ(Copies(), 0);
    EXPECT_EQ(WindowPixel(5, 5), kWhite);
}

// During an update drawn through the double buffer, only the draw region
// reaches the window: what lies between two invalid strips needs no drawing
// in the buffer, and what is painted there anyway is not copied; another
// pixmap opened meanwhile is drawn whole.
TEST_F(Offscreen, TheDoubleBufferOfAnUpdateNeedsOnlyTheDrawRegion) {
    WRestore(&port_);
    static ImageID other = 0;
    const Rect otherRect = {0, 0, 100, 200};
    ASSERT_EQ(ICreatePixmap(window_, &otherRect, 0, &other), mgNoErr);
    static int updates;
    updates = 0;
    gDuringDraw = [](WindHandle) {
        updates++;
        struct Case {
            Rect r;
            int32 needs;
        };
        static const Case cases[] = {
            {{40, 50, 50, 60}, 0},   // between the strips
            {{12, 20, 18, 30}, 1},   // inside the upper strip
            {{15, 20, 30, 30}, 2},   // across its lower edge
            {{82, 20, 95, 30}, 2},   // across the lower strip's lower edge
        };
        const Rect box = {10, 10, 90, 190};
        WClipSave save{};
        ASSERT_EQ(IDrawOffscreen(&box, &save), mgNoErr);
        ASSERT_TRUE(IIsOffscreenBuffer(gPort.image));
        for (const Case &c : cases) EXPECT_EQ(WNeedsDraw(&c.r), c.needs) << c.r.top << "," << c.r.left;
        Paint(box, kBlue);
        IPortSave opened{};
        IOpen(other, &opened);
        EXPECT_FALSE(IIsOffscreenBuffer(gPort.image));
        EXPECT_EQ(WNeedsDraw(&cases[0].r), 1);
        IClose(other, &opened);
        ICopyOffscreen(&save, 1);
        EXPECT_FALSE(IIsOffscreenBuffer(gPort.image));
    };
    const Rect upper = {10, 10, 20, 190}, lower = {80, 10, 90, 190};
    WInvalRect(window_, &upper);
    WInvalRect(window_, &lower);
    WUpdate(window_);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(WindowPixel(100, 15), kBlue);
    EXPECT_EQ(WindowPixel(100, 85), kBlue);
    EXPECT_EQ(WindowPixel(100, 45), kWhite);
    IRelease(other);
    WSetup(window_, &port_);
}

}  // namespace
