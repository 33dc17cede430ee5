// Cost of drawing a panel's numerics against bare Xlib, in the same run on the
// 24-bit screen 0: the 200 numerics of bench/benchpanel.h's VI (each a
// housing with a shaded frame, filled white around its digital display)
// drawn one by one with oDraw of its controller in a shown window,
// beside XFillRectangle, XDrawRectangle and XDrawString of the same
// rectangles and texts in the same window. Each draw ends in XSync. Runs
// under a private X server.
#include <benchmark/benchmark.h>

#include "bench/benchpanel.h"
#include "controls/paneldraw.h"

#include "graphics/xdoor.h"

namespace {

using namespace benchpanel;

// The shown panel, with a graphics context for the bare Xlib reference.
struct Fixture : PanelFixture {
    GC gc = nullptr;
    unsigned long black = 0, white = 0;

    Fixture() {
        gc = NewReferenceGC(xWindow);
        black = DColorToXColor(0x000000);
        white = DColorToXColor(0xFFFFFF);
        XSync(gDisplay, False);
        CheckDrawn();
    }

    // Numeric 0 drawn once must show its housing's frame (grey on the top
    // and left edges, black on the bottom and right), its white fill and
    // black digits inside: else the benchmark would time nothing.
    void CheckDrawn() {
        WPortSave save{};
        WSetup(window, &save);
        oDraw(heap, dco[0], *ObjAt<FrontPanelObj>(heap, PanelHdrExt(reinterpret_cast<UHandle>(heap))->topObject)
                                ->dataSpace.get(),
              objects, kDrawNormal);
        WRestore(&save);
        XSync(gDisplay, False);
        const Rect r = Housing(0);
        XImage *image = XGetImage(gDisplay, xWindow, r.left, r.top, kHousingWidth, kHousingHeight, AllPlanes, ZPixmap);
        if (!image) Fail("the window cannot be read");
        int inkInside = 0;
        for (int v = 3; v < kHousingHeight - 3; v++)
            for (int h = 3; h < kHousingWidth - 3; h++) inkInside += XGetPixel(image, h, v) == black;
        const unsigned long grey = DColorToXColor(0x808080);
        const bool framed = XGetPixel(image, 0, 0) == grey &&
                            XGetPixel(image, kHousingWidth - 1, kHousingHeight - 1) == black &&
                            XGetPixel(image, 4, 2) == white;
        XDestroyImage(image);
        if (!framed || inkInside == 0) Fail("the numeric did not draw");
    }
};


Fixture &TheFixture() {
    static Fixture fixture;
    return fixture;
}

void DrawProject(benchmark::State &state) {
    Fixture &f = TheFixture();
    for (auto _ : state) {
        WPortSave save{};
        WSetup(f.window, &save);
        for (int32 i = 0; i < kNumerics; i++) {
            // The data space may move: its address is taken per draw, as
            // the panel root takes it.
            UHandle ds = ObjAt<FrontPanelObj>(f.heap, PanelHdrExt(reinterpret_cast<UHandle>(f.heap))->topObject)
                             ->dataSpace.get();
            oDraw(f.heap, f.dco[i], *ds, f.objects, kDrawNormal);
            XSync(gDisplay, False);
        }
        WRestore(&save);
    }
}

void DrawReference(benchmark::State &state) {
    Fixture &f = TheFixture();
    char texts[kNumerics][32];
    int lengths[kNumerics];
    for (int32 i = 0; i < kNumerics; i++) lengths[i] = snprintf(texts[i], sizeof texts[i], "%.2f", ValueOf(i));
    for (auto _ : state) {
        for (int32 i = 0; i < kNumerics; i++) {
            const Rect r = Housing(i);
            XSetForeground(gDisplay, f.gc, f.white);
            XFillRectangle(gDisplay, f.xWindow, f.gc, r.left + 1, r.top + 1, kHousingWidth - 2, kHousingHeight - 2);
            XSetForeground(gDisplay, f.gc, f.black);
            XDrawRectangle(gDisplay, f.xWindow, f.gc, r.left, r.top, kHousingWidth - 1, kHousingHeight - 1);
            XDrawString(gDisplay, f.xWindow, f.gc, r.right - 8 - 6 * lengths[i], r.bottom - 7, texts[i],
                        lengths[i]);
            XSync(gDisplay, False);
        }
    }
}

}  // namespace

BENCHMARK(DrawProject)->Name("numerics_200/project")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DrawReference)->Name("numerics_200/reference")->Unit(benchmark::kMillisecond)->UseRealTime();
