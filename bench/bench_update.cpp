// Cost of redrawing an invalid area of a window: WInvalRect of 200 x 200
// pixels and WUpdate, whose event procedure paints the area with DPaintRect
// under the port, clip and draw region the update sets up, against a bare
// XCopyArea of 200 x 200 pixels onto the same window, in the same run. Every
// run ends in XSync, so the server's drawing counts on both sides. Runs under
// a private X server.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <mutex>

#include "bench/benchstart.h"
#include "graphics/color.h"
#include "graphics/pens.h"
#include "graphics/drawport.h"
#include "windows/wind.h"
#include "windows/wstartup.h"
#include "windows/windupdate.h"

#include "graphics/xdoor.h"

namespace {

constexpr int16 kSide = 200;

WindHandle gWindow = nullptr;
Pixmap gPixmap = 0;
GC gCopyGC = nullptr;
int32 gDraws = 0;

// Paints the area of each draw event.
int32 PaintUpdate(WEvent *event, intptr_t) {
    if (event->what != weWindDraw) return 0;
    Rect r = {WEventPointV(event->where), WEventPointH(event->where), WEventPointV(event->global),
              WEventPointH(event->global)};
    DSelectNormPen(0x336699, gBlackHint);
    DPaintRect(&r);
    gDraws++;
    return 1;
}

void Setup() {
    static std::once_flag once;
    std::call_once(once, [] {
        StartWindows();
        const Rect bounds = {50, 50, 50 + kSide, 50 + kSide};
        gWindow = WCreate(kWStyleDocWindow, "Update"_ps, PaintUpdate, &bounds, 0, 1, 0);
        if (!gWindow || !(*gWindow)->xWindow) abort();
        // The first update of the shown window.
        WUpdate(gWindow);
        const int screen = XDefaultScreen(gDisplay);
        gPixmap = XCreatePixmap(gDisplay, XRootWindow(gDisplay, screen), kSide, kSide,
                                unsigned(XDefaultDepth(gDisplay, screen)));
        XGCValues v{};
        v.foreground = DColorToXColor(0x336699);
        v.graphics_exposures = False;
        gCopyGC = XCreateGC(gDisplay, gPixmap, GCForeground | GCGraphicsExposures, &v);
        XFillRectangle(gDisplay, gPixmap, gCopyGC, 0, 0, kSide, kSide);
        XSync(gDisplay, False);
    });
}

void UpdateProject(benchmark::State &state) {
    Setup();
    const Rect area = {0, 0, kSide, kSide};
    const int32 before = gDraws;
    for (auto _ : state) {
        WInvalRect(gWindow, &area);
        WUpdate(gWindow);
        XSync(gDisplay, False);
    }
    if (gDraws - before != int32(state.iterations())) state.SkipWithError("an update did not draw");
}

void CopyReference(benchmark::State &state) {
    Setup();
    for (auto _ : state) {
        XCopyArea(gDisplay, gPixmap, (*gWindow)->xWindow, gCopyGC, 0, 0, kSide, kSide, 0, 0);
        XSync(gDisplay, False);
    }
}

BENCHMARK(UpdateProject)->Name("update/200x200/project")->Unit(benchmark::kMicrosecond);
BENCHMARK(CopyReference)->Name("update/200x200/reference")->Unit(benchmark::kMicrosecond);

}  // namespace
