// Cost of double-buffered drawing in a window: IDrawOffscreen of 400 x 300
// pixels, 100 rectangles painted through the pens in two alternating
// colours, and ICopyOffscreen onto the window, against the same 100
// rectangles filled with bare Xlib into a pixmap of our own and one
// XCopyArea of it onto the window, in the same run. Every run ends in XSync,
// so the server's drawing counts on both sides. Runs under a private X
// server.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <mutex>

#include "bench/benchstart.h"
#include "graphics/color.h"
#include "graphics/drawport.h"
#include "graphics/image.h"
#include "graphics/pens.h"
#include "windows/wind.h"
#include "windows/windupdate.h"
#include "windows/wstartup.h"

#include "graphics/xdoor.h"

namespace {

constexpr int16 kWidth = 400, kHeight = 300;
constexpr int kRects = 100;
constexpr DColor kColours[2] = {0x336699, 0xCC9933};

WindHandle gWindow = nullptr;
Pixmap gPixmap = 0;
GC gGC = nullptr;
unsigned long gPixels[2] = {};

// The i-th rectangle, spread over the area.
Rect RectOf(int i) {
    const int16 top = int16((i * 7) % (kHeight - 40)), left = int16((i * 13) % (kWidth - 40));
    return Rect{top, left, int16(top + 40), int16(left + 40)};
}

void Setup() {
    static std::once_flag once;
    std::call_once(once, [] {
        StartWindows();
        const Rect bounds = {50, 50, 50 + kHeight, 50 + kWidth};
        gWindow = WCreate(kWStyleDocWindow, "Offscreen"_ps, nullptr, &bounds, 0, 1, 0);
        if (!gWindow || !(*gWindow)->xWindow) abort();
        const int screen = XDefaultScreen(gDisplay);
        gPixmap = XCreatePixmap(gDisplay, XRootWindow(gDisplay, screen), kWidth, kHeight,
                                unsigned(XDefaultDepth(gDisplay, screen)));
        XGCValues v{};
        v.graphics_exposures = False;
        gGC = XCreateGC(gDisplay, gPixmap, GCGraphicsExposures, &v);
        for (int c = 0; c < 2; c++) gPixels[c] = DColorToXColor(kColours[c]);
        // The window is the port, as for a control drawing itself.
        WSetup(gWindow, nullptr);
        XSync(gDisplay, False);
    });
}

void OffscreenProject(benchmark::State &state) {
    Setup();
    const Rect area = {0, 0, kHeight, kWidth};
    for (auto _ : state) {
        WClipSave save;
        if (IDrawOffscreen(&area, &save) != mgNoErr) state.SkipWithError("no off-screen pixmap");
        for (int i = 0; i < kRects; i++) {
            DSelectNormPen(kColours[i & 1], gBlackHint);
            const Rect r = RectOf(i);
            DPaintRect(&r);
        }
        ICopyOffscreen(&save, 1);
        XSync(gDisplay, False);
    }
}

void OffscreenReference(benchmark::State &state) {
    Setup();
    for (auto _ : state) {
        for (int i = 0; i < kRects; i++) {
            XSetForeground(gDisplay, gGC, gPixels[i & 1]);
            const Rect r = RectOf(i);
            XFillRectangle(gDisplay, gPixmap, gGC, r.left, r.top, unsigned(r.right - r.left),
                           unsigned(r.bottom - r.top));
        }
        XCopyArea(gDisplay, gPixmap, (*gWindow)->xWindow, gGC, 0, 0, kWidth, kHeight, 0, 0);
        XSync(gDisplay, False);
    }
}

BENCHMARK(OffscreenProject)->Name("offscreen/400x300/project")->Unit(benchmark::kMicrosecond);
BENCHMARK(OffscreenReference)->Name("offscreen/400x300/reference")->Unit(benchmark::kMicrosecond);

}  // namespace
