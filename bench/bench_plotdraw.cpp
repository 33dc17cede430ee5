// Cost of drawing a plot: DrawPlot of 100,000 mapped points (straight
// lines, drawn as polylines of 200 points through the drawable table)
// beside one XDrawLines of the same points on one GC, in the same run and
// into the same pixmap. Every run ends in XSync, so the server's drawing
// counts on both sides. Runs under a private X server.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "bench/benchdisplay.h"
#include "graphics/colormap.h"
#include "graphics/drawport.h"
#include "graphics/image.h"
#include "graphics/pens.h"
#include "graphics/xdoor.h"
#include "graphs/plotsupp.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "types/datamgr.h"
#include "windows/wind.h"
#include "windows/wstartup.h"

namespace {

constexpr int32 kPoints = 100000;
constexpr int16 kWidth = 512, kHeight = 384;

Pixmap gPixmap = 0;
GC gReferenceGC = nullptr;
std::vector<XPoint> gXPoints;
std::vector<uint64> gPlot;

uint8 *PlotRec() { return reinterpret_cast<uint8 *>(gPlot.data()); }

void Setup() {
    static std::once_flag once;
    std::call_once(once, [] {
        gPixmap = Pixmap(OpenPixmapPort(QB_APP_RESOURCE_FILE, kWidth, kHeight));
        XGCValues v{};
        v.foreground = DColorToXColor(0x000000);
        v.background = DColorToXColor(0xFFFFFF);
        gReferenceGC = XCreateGC(gDisplay, gPixmap, GCForeground | GCBackground, &v);

        // A noisy trace across the pixmap, 100,000 points wide, wrapping.
        const PlotLayout &l = PlotRecordLayout();
        gPlot.assign(size_t(l.size / 8 + 1), 0);
        const uint32 black = 0;
        const int16 two = 2, zero = 0;
        std::memcpy(PlotRec() + l.lineColor, &black, 4);
        std::memcpy(PlotRec() + l.fillColor, &black, 4);
        std::memcpy(PlotRec() + l.interp, &two, 2);
        std::memcpy(PlotRec() + l.lineWidth, &zero, 2);
        uint32 seed = 2463534242u;
        for (int32 at : {l.xPixels, l.yPixels})
            if (NumericArrayResize(tdInt16, 1, PlotRec() + at, kPoints) != mgNoErr) abort();
        UHandle xh = LoadHandleSlot(PlotRec() + l.xPixels), yh = LoadHandleSlot(PlotRec() + l.yPixels);
        const int32 n = kPoints;
        std::memcpy(*xh, &n, 4);
        std::memcpy(*yh, &n, 4);
        std::memcpy(PlotRec() + l.mapped, &n, 4);
        for (int32 i = 0; i < kPoints; i++) {
            seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
            const int16 x = int16(i * kWidth / kPoints), y = int16(seed % kHeight);
            std::memcpy(*xh + 4 + 2 * i, &x, 2);
            std::memcpy(*yh + 4 + 2 * i, &y, 2);
            gXPoints.push_back(XPoint{x, y});
        }
    });
}

void PlotProject(benchmark::State &state) {
    Setup();
    for (auto _ : state) {
        DrawPlot(PlotRec(), nullptr, nullptr);
        XSync(gDisplay, False);
    }
}

void PlotReference(benchmark::State &state) {
    Setup();
    for (auto _ : state) {
        XSetForeground(gDisplay, gReferenceGC, DColorToXColor(0x000000));
        XDrawLines(gDisplay, gPixmap, gReferenceGC, gXPoints.data(), int(gXPoints.size()), CoordModeOrigin);
        XSync(gDisplay, False);
    }
}

}  // namespace

BENCHMARK(PlotProject)->Name("plot/lines/project")->Unit(benchmark::kMillisecond);
BENCHMARK(PlotReference)->Name("plot/lines/reference")->Unit(benchmark::kMillisecond);
