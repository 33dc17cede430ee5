// The image manager's X pixmaps on the 24-bit screen of tests/withx.sh:
// pixmaps made at the asked depth, or the window's, cleared 1-bit ones, the
// server's refusal caught as an error code, sizes that never reach the
// server, the port on a pixmap image, and release freeing the pixmap.
#include <gtest/gtest.h>

#include "graphics/drawport.h"
#include "graphics/image.h"
#include "platform/qberrors.h"
#include "tests/platform/platformtest.h"
#include "tests/graphics/xtest.h"

// Xlib after the project's headers.
#include "graphics/xdoor.h"
#include "tests/graphics/colormaptest.h"

QB_PLATFORM_TESTS(memory);

namespace {

int gPixmapsAsked = 0;

class ImagePixmaps : public XDisplayTest {
protected:
    void SetUp() override {
        XDisplayTest::SetUp();
        ASSERT_TRUE(OpenScreen(0, kScreen24));
        ASSERT_TRUE(KeepDefaultVisual());
        gXPixmapFormats = XListPixmapFormats(display(), &gXPixmapFormatCount);
        IInit(16);
        gPixmapsAsked = 0;
        gXDoor.XCreatePixmap = [](Display *d, Drawable on, unsigned w, unsigned h, unsigned depth) {
            gPixmapsAsked++;
            return XCreatePixmap(d, on, w, h, depth);
        };
    }
    void TearDown() override {
        ISetGPort(0, nullptr);
        gQBDrawable = nullptr;
        IFinish();
        XFree(gXPixmapFormats);
        gXPixmapFormats = nullptr;
        gXPixmapFormatCount = 0;
        XDisplayTest::TearDown();
    }
    Pixmap PixmapOf(ImageID id) { return Pixmap(IEntry(id)->word[1]); }
    // The pixmap's size and depth as the server has them; false when it has
    // no such pixmap.
    bool Geometry(Pixmap p, unsigned *w, unsigned *h, unsigned *depth) {
        XErrorTrap trap;
        Window root;
        int x, y;
        unsigned border;
        const Status got = XGetGeometry(display(), p, &root, &x, &y, w, h, &border, depth);
        return trap.Sync() == Success && got;
    }
};

TEST_F(ImagePixmaps, PixmapsAreMadeAtTheAskedOrTheWindowsDepth) {
    struct Case {
        int32 depth;
        unsigned want;
    };
    const Case cases[] = {{24, 24}, {1, 1}, {0, 24}, {7, 24}};
    const Rect r = {10, 20, 60, 120};
    for (const Case &c : cases) {
        ImageID id = 0;
        ASSERT_EQ(ICreatePixmap(nullptr, &r, c.depth, &id), mgNoErr) << c.depth;
        unsigned w = 0, h = 0, depth = 0;
        ASSERT_TRUE(Geometry(PixmapOf(id), &w, &h, &depth));
        EXPECT_EQ(w, 100u);
        EXPECT_EQ(h, 50u);
        EXPECT_EQ(depth, c.want) << c.depth;
        EXPECT_EQ(IGetDepth(id), int32(c.want));
        Rect got;
        IGetRect(id, &got);
        EXPECT_EQ(got.top, 10);
        EXPECT_EQ(got.left, 20);
        if (c.depth == 1) {
            // Made from a cleared bitmap: every pixel 0.
            XImage *image = XGetImage(display(), PixmapOf(id), 0, 0, w, h, 1, XYPixmap);
            ASSERT_NE(image, nullptr);
            unsigned long any = 0;
            for (unsigned y = 0; y < h; y++)
                for (unsigned x = 0; x < w; x++) any |= XGetPixel(image, int(x), int(y));
            XDestroyImage(image);
            EXPECT_EQ(any, 0u);
        }
        // The port draws into the pixmap, its rectangle's top-left at (0, 0).
        static int dummyWindow;
        ISetGPort(id, reinterpret_cast<WindHandle>(&dummyWindow));
        EXPECT_EQ(gPort.drawable, PixmapOf(id));
        EXPECT_EQ(gPort.originH, 20);
        EXPECT_EQ(gPort.originV, 10);
        ISetGPort(0, nullptr);
        const Pixmap p = PixmapOf(id);
        EXPECT_EQ(IRelease(id), mgNoErr);
        EXPECT_FALSE(Geometry(p, &w, &h, &depth)) << "the pixmap was not freed";
    }
}

TEST_F(ImagePixmaps, ARefusedOrEmptyPixmapIsAnErrorCode) {
    // The server refuses a depth it does not have; the trap turns its error
    // into 17 (an untrapped error would fail the test).
    gXDoor.XCreatePixmap = [](Display *d, Drawable on, unsigned w, unsigned h, unsigned) {
        gPixmapsAsked++;
        return XCreatePixmap(d, on, w, h, 5);
    };
    const Rect r = {0, 0, 10, 10};
    ImageID id = 9;
    EXPECT_EQ(ICreatePixmap(nullptr, &r, 24, &id), mgErrImageMemory);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(gPixmapsAsked, 1);
    // Sizes below 1 never reach the server.
    for (Rect empty : {Rect{0, 0, 0, 10}, Rect{0, 0, 10, -3}, Rect{0, 0, -32768, 32767}}) {
        EXPECT_EQ(ICreatePixmap(nullptr, &empty, 24, &id), mgErrImageMemory);
        EXPECT_EQ(id, 0);
    }
    EXPECT_EQ(gPixmapsAsked, 1);
    for (ImageID n = 1; n <= gNImages; n++) EXPECT_FALSE(IIsImage(n));
}

}  // namespace
