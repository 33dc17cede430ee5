// Cost of drawing a built-in flat rectangle graphic against bare Xlib, in the
// same run on a 24-bit screen: 1,000 IDraw of a rectangle graphic with a flat
// style into a pixmap port, beside XFillRectangle and XDrawRectangle of the
// same rectangles in the same colours. Each draw ends in XSync. Runs under a
// private X server.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <mutex>

#include "bench/benchdisplay.h"
#include "controls/picc.h"
#include "graphics/color.h"
#include "graphics/drawport.h"
#include "graphics/image.h"
#include "platform/qberrors.h"
#include "windows/wind.h"
#include "windows/wstartup.h"

#include "graphics/xdoor.h"

namespace {

constexpr int32 kDraws = 1000;
constexpr int16 kWidth = 512, kHeight = 384;
// A flat rectangle: frame in the frame colour, inside in the fill colour.
constexpr uint32 kFlatRect = 0x4400;
constexpr DColorBlock kColours = {0xFF0000, 0x0000FF, 0x000000, 0xFFFFFF};

ImageID gRect = 0;
Pixmap gPort = 0;  // the port's X pixmap
GC gReferenceGC = nullptr;
unsigned long gFramePixel = 0, gFillPixel = 0;

Rect Where(int32 i) { return SpreadRect(i, kWidth, kHeight); }

void Setup() {
    static std::once_flag once;
    std::call_once(once, [] {
        gPort = Pixmap(OpenPixmapPort(QB_APP_RESOURCE_FILE, kWidth, kHeight));
        if (ICreatePicc(PiccRect, int32(kFlatRect), &gRect) != mgNoErr) abort();

        XGCValues v{};
        v.graphics_exposures = False;
        gReferenceGC = XCreateGC(gDisplay, gPort, GCGraphicsExposures, &v);
        gFramePixel = DColorToXColor(kColours.fore);
        gFillPixel = DColorToXColor(kColours.back);
        XSync(gDisplay, False);
    });
}

void DrawProject(benchmark::State &state) {
    Setup();
    for (auto _ : state) {
        for (int32 i = 0; i < kDraws; i++) {
            const Rect dest = Where(i);
            IDraw(gRect, nullptr, &dest, &kColours);
            XSync(gDisplay, False);
        }
    }
}

void DrawReference(benchmark::State &state) {
    Setup();
    for (auto _ : state) {
        for (int32 i = 0; i < kDraws; i++) {
            const Rect dest = Where(i);
            XSetForeground(gDisplay, gReferenceGC, gFillPixel);
            XFillRectangle(gDisplay, gPort, gReferenceGC, dest.left, dest.top, 32, 32);
            XSetForeground(gDisplay, gReferenceGC, gFramePixel);
            XDrawRectangle(gDisplay, gPort, gReferenceGC, dest.left, dest.top, 31, 31);
            XSync(gDisplay, False);
        }
    }
}

}  // namespace

BENCHMARK(DrawProject)->Name("flatrect/project")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DrawReference)->Name("flatrect/reference")->Unit(benchmark::kMillisecond)->UseRealTime();
