// Cost of drawing through the drawable table against the same Xlib calls made
// directly on one GC, in the same run and into the same pixmap: 10,000
// lines, 10,000 framed and 10,000 painted rectangles in one colour, and
// 10,000 painted rectangles cycling through 64 palette colours (the direct
// calls change the GC's foreground for each). Every run ends in XSync, so the
// server's drawing counts on both sides. Runs under a private X server.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "bench/benchdisplay.h"
#include "graphics/pens.h"
#include "graphics/drawport.h"
#include "graphics/image.h"
#include "platform/qberrors.h"
#include "platform/qbpath.h"
#include "platform/qbrsrc.h"
#include "windows/wind.h"
#include "windows/wstartup.h"

#include "graphics/colormap.h"
#include "graphics/xdoor.h"

namespace {

constexpr int32 kShapes = 10000;
constexpr int32 kColours = 64;
constexpr int16 kWidth = 512, kHeight = 384;

struct Shape {
    Rect r;
    Point to;  // the end of the line drawn from the previous one's
};

std::vector<Shape> gShapes;
DColor gColours[kColours];
unsigned long gPixels[kColours];
Pixmap gPixmap = 0;
GC gReferenceGC = nullptr;

void Setup() {
    static std::once_flag once;
    std::call_once(once, [] {
        gPixmap = Pixmap(OpenPixmapPort(QB_APP_RESOURCE_FILE, kWidth, kHeight));

        XGCValues v{};
        v.foreground = DColorToXColor(0x000000);
        v.background = DColorToXColor(0xFFFFFF);
        gReferenceGC = XCreateGC(gDisplay, gPixmap, GCForeground | GCBackground, &v);

        // Rectangles of 1 to 40 pixels anywhere in the pixmap; every line
        // starts where the one before ended.
        uint32 seed = 2463534242u;
        auto next = [&](uint32 n) {
            seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
            return int16(seed % n);
        };
        for (int32 i = 0; i < kShapes; i++) {
            Shape s;
            s.r.left = next(kWidth - 40);
            s.r.top = next(kHeight - 40);
            s.r.right = int16(s.r.left + 1 + next(40));
            s.r.bottom = int16(s.r.top + 1 + next(40));
            s.to = Point{next(kHeight), next(kWidth)};
            gShapes.push_back(s);
        }
        // 64 colours spread over the palette.
        for (int32 i = 0; i < kColours; i++) {
            gColours[i] = DIndexToColor(i * 3 + 1, 24);
            gPixels[i] = DColorToXColor(gColours[i]);
        }
    });
}

void LinesProject(benchmark::State &state) {
    Setup();
    for (auto _ : state) {
        DSelectNormPen(0x000000, 0x000000);
        DMoveTo(0, 0);
        for (const Shape &s : gShapes) DLineTo(s.to.h, s.to.v);
        XSync(gDisplay, False);
    }
}

void LinesReference(benchmark::State &state) {
    Setup();
    for (auto _ : state) {
        XSetForeground(gDisplay, gReferenceGC, gPixels[0]);
        int x = 0, y = 0;
        for (const Shape &s : gShapes) {
            XDrawLine(gDisplay, gPixmap, gReferenceGC, x, y, s.to.h, s.to.v);
            x = s.to.h, y = s.to.v;
        }
        XSync(gDisplay, False);
    }
}

// One colour's rectangles through the drawable table, framed (DFrameRect)
// or painted (DPaintRect).
template <void (*Draw)(const Rect *)>
void RectsProject(benchmark::State &state) {
    Setup();
    for (auto _ : state) {
        DSelectNormPen(0x000000, 0x000000);
        for (const Shape &s : gShapes) Draw(&s.r);
        XSync(gDisplay, False);
    }
}

// A rectangle drawn with Xlib on the reference GC: framed on its inside
// edge as DFrameRect frames it, or filled.
void ReferenceRect(const Rect &r, bool frame) {
    if (frame)
        XDrawRectangle(gDisplay, gPixmap, gReferenceGC, r.left, r.top, unsigned(r.right - r.left - 1),
                       unsigned(r.bottom - r.top - 1));
    else
        XFillRectangle(gDisplay, gPixmap, gReferenceGC, r.left, r.top, unsigned(r.right - r.left),
                       unsigned(r.bottom - r.top));
}

template <bool Frame>
void RectsReference(benchmark::State &state) {
    Setup();
    for (auto _ : state) {
        XSetForeground(gDisplay, gReferenceGC, gPixels[0]);
        for (const Shape &s : gShapes) ReferenceRect(s.r, Frame);
        XSync(gDisplay, False);
    }
}

void ColoursProject(benchmark::State &state) {
    Setup();
    for (auto _ : state) {
        int32 i = 0;
        for (const Shape &s : gShapes) {
            DSelectNormPen(gColours[i++ % kColours], 0x000000);
            DPaintRect(&s.r);
        }
        XSync(gDisplay, False);
    }
}

void ColoursReference(benchmark::State &state) {
    Setup();
    for (auto _ : state) {
        int32 i = 0;
        for (const Shape &s : gShapes) {
            XSetForeground(gDisplay, gReferenceGC, gPixels[i++ % kColours]);
            ReferenceRect(s.r, false);
        }
        XSync(gDisplay, False);
    }
}

BENCHMARK(LinesProject)->Name("draw/lines/project")->Unit(benchmark::kMillisecond);
BENCHMARK(LinesReference)->Name("draw/lines/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(RectsProject<DFrameRect>)->Name("draw/framedrects/project")->Unit(benchmark::kMillisecond);
BENCHMARK(RectsReference<true>)->Name("draw/framedrects/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(RectsProject<DPaintRect>)->Name("draw/paintedrects/project")->Unit(benchmark::kMillisecond);
BENCHMARK(RectsReference<false>)->Name("draw/paintedrects/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(ColoursProject)->Name("draw/64colours/project")->Unit(benchmark::kMillisecond);
BENCHMARK(ColoursReference)->Name("draw/64colours/reference")->Unit(benchmark::kMillisecond);

}  // namespace
