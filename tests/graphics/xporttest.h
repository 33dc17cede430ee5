// Shared by the tests that draw pixels through the host table: a pixmap port
// on a screen of tests/withx.sh (24, 16 or 8 bits, or a one-bit pixmap of a
// black-and-white display) with the program's palette allocated and the
// drawing manager started, a stand-in window for the port, raw fills and
// pixel reads in local coordinates, and (tests/graphics/xdoorcount.h) a
// count of every X door call by entry. Include it after the project's
// headers and after "tests/graphics/xtest.h"; it brings in Xlib.
#pragma once

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/pens.h"
#include "graphics/drawport.h"
#include "graphics/image.h"
#include "tests/graphics/imagetest.h"
#include "platform/qberrors.h"
#include "platform/qbrsrc.h"
#include "tests/platform/platformtest.h"
#include "tests/graphics/xtest.h"
#include "tests/graphics/colormaptest.h"
#include "tests/graphics/xdoorcount.h"
#include "graphics/xdoor.h"

// The colours the port tests draw in.
inline constexpr DColor kBlack = 0x000000;
inline constexpr DColor kWhite = 0xFFFFFF;
inline constexpr DColor kRed = 0xFF0000;
inline constexpr DColor kGreen = 0x00FF00;
inline constexpr DColor kBlue = 0x0000FF;

// ---- A stand-in window ----

// A window as drawing's window hooks see it.
struct XPortWindow {
    int32 depth = 24;
    Point origin = {0, 0};
};

inline DWindowHooks StandInWindowHooks() {
    DWindowHooks h{};
    h.style = [](WindHandle) { return int32(0); };
    h.visible = [](WindHandle) { return int32(1); };
    h.depth = [](WindHandle w) {
        return w ? reinterpret_cast<XPortWindow *>(w)->depth : gXDoor.XDefaultDepth(gDisplay, 0);
    };
    h.origin = [](WindHandle w, Point *p) { *p = reinterpret_cast<XPortWindow *>(w)->origin; };
    h.setOrigin = [](WindHandle w, Point p) { reinterpret_cast<XPortWindow *>(w)->origin = p; };
    return h;
}

// ---- The screens ----

struct XPortScreen {
    const char *name;
    int screen;
    XScreenSpec spec;
    bool oneBit;  // a black-and-white display: one-bit visual, one-bit pixmaps
};
inline constexpr XPortScreen kXPortScreens[] = {
    {"bits24", 0, kScreen24, false},
    {"bits16", 1, kScreen16, false},
    {"bits8", 2, kScreen8, false},
    {"bits1", 0, kScreen24, true},
};

// ---- The fixture ----

class XPortTest : public XDisplayTest {
protected:
    void SetUp() override {
        XDisplayTest::SetUp();
        savedColors_ = SavedColorState();
        ASSERT_NO_FATAL_FAILURE(appColors_.Load());
        savedHooks_ = DSetWindowHooks(StandInWindowHooks());
        IInit(16);
    }
    void TearDown() override {
        ISetGPort(0, nullptr);
        gQBDrawable = nullptr;
        if (drawing_) DFinishDraw();
        IFinish();
        for (Pixmap p : pixmaps_) XFreePixmap(display(), p);
        for (GC gc : gcs_) XFreeGC(display(), gc);
        DRestoreWindowHooks(savedHooks_);
        savedColors_.Restore();
        appColors_.Release();
        XDisplayTest::TearDown();
    }

    // Opens the screen as the platform start-up does (its default visual, the
    // colormap and the palette), starts drawing and makes a white pixmap port
    // whose top-left pixel is local (topLeft.h, topLeft.v).
    ::testing::AssertionResult Start(const XPortScreen &s, Point topLeft = {0, 0}) {
        ::testing::AssertionResult open = OpenScreen(s.screen, s.spec);
        if (!open) return open;
        if (s.oneBit) XDoorInjectOneBitVisual(s.screen);
        if (!KeepDefaultVisual()) return ::testing::AssertionFailure() << "no default visual";
        DSetUpColormap(0);
        if (DSetAppColors(appColors_.colors, appColors_.palette, nullptr) != 0)
            return ::testing::AssertionFailure() << "the palette was not allocated";
        depth_ = s.oneBit ? 1 : s.spec.depth;
        window_.depth = depth_;
        DInitDraw();
        drawing_ = true;
        if (!gPenTable) return ::testing::AssertionFailure() << "no pen table";
        SetPort(topLeft);
        return ::testing::AssertionSuccess();
    }

    // A new pixmap port of the screen's port depth, painted white, its
    // top-left pixel at local topLeft.
    void SetPort(Point topLeft) {
        const Rect r = {topLeft.v, topLeft.h, int16(topLeft.v + kHeight), int16(topLeft.h + kWidth)};
        const Pixmap pixmap = NewPixmap(kWidth, kHeight);
        pixmap_ = pixmap;
        // The image owns the pixmap from now on.
        portImage_ = TestPixmapImage(r, depth_, pixmap);
        ASSERT_NE(portImage_, 0);
        pixmaps_.pop_back();
        ISetGPort(portImage_, Handle());
        FillRaw(r, 0xFFFFFF);
    }

    Pixmap NewPixmap(unsigned width, unsigned height) {
        const Pixmap p =
            XCreatePixmap(display(), XDefaultRootWindow(display()), width, height, unsigned(depth_));
        pixmaps_.push_back(p);
        return p;
    }

    WindHandle Handle() { return reinterpret_cast<WindHandle>(&window_); }

    // The pixel a colour is drawn with at the port's depth.
    unsigned long PixelOf(DColor c) const {
        const unsigned long p = DColorToXColor(c);
        return depth_ < 32 ? p & ((1UL << depth_) - 1) : p;
    }
    // A plain GC for drawing on the drawable around the pens.
    GC RawGC(Drawable drawable, unsigned long pixel) {
        XGCValues v{};
        v.foreground = pixel;
        GC gc = XCreateGC(display(), drawable, GCForeground, &v);
        gcs_.push_back(gc);
        return gc;
    }
    // Fills the local rectangle with the colour's pixel, around the pens.
    void FillRaw(const Rect &r, DColor c) {
        XFillRectangle(display(), pixmap_, RawGC(pixmap_, PixelOf(c)), r.left - gPort.originH,
                       r.top - gPort.originV, unsigned(r.right - r.left), unsigned(r.bottom - r.top));
    }
    // Fills the local rectangle with the selected pen's GC.
    void FillWithPen(const Rect &r) {
        XFillRectangle(display(), pixmap_, reinterpret_cast<GC>(DThePenGC()), r.left - gPort.originH,
                       r.top - gPort.originV, unsigned(r.right - r.left), unsigned(r.bottom - r.top));
    }
    // How a pixel of the colour reads back (0xRRGGBB).
    uint32_t Reading(DColor c) {
        const Pixmap scratch = NewPixmap(1, 1);
        XFillRectangle(display(), scratch, RawGC(scratch, PixelOf(c)), 0, 0, 1, 1);
        return PixelAt(scratch, 0, 0, gColormap);
    }
    // The pixels of the local rectangle, row by row.
    std::vector<uint32_t> Read(const Rect &r) {
        return Pixels(pixmap_, r.left - gPort.originH, r.top - gPort.originV, unsigned(r.right - r.left),
                      unsigned(r.bottom - r.top), gColormap);
    }
    uint32_t At(int32 h, int32 v) {
        return PixelAt(pixmap_, h - gPort.originH, v - gPort.originV, gColormap);
    }

    static constexpr int16 kWidth = 96;
    static constexpr int16 kHeight = 64;

    int32 depth_ = 0;
    Pixmap pixmap_ = 0;
    ImageID portImage_ = 0;  // the pixmap port's image
    XPortWindow window_;

private:
    bool drawing_ = false;
    std::vector<Pixmap> pixmaps_;
    std::vector<GC> gcs_;
    DWindowHooks savedHooks_{};
    AppColorResources appColors_;
    SavedColorState savedColors_;
};

// The same fixture run on each screen of kXPortScreens.
class XPortScreens : public XPortTest, public ::testing::WithParamInterface<XPortScreen> {};

inline void PrintTo(const XPortScreen &s, std::ostream *os) { *os << s.name; }

inline std::string ScreenParamName(const ::testing::TestParamInfo<XPortScreen> &info) {
    return info.param.name;
}
