// Cost of drawing the built-in graphics against bare Xlib, in the same run on
// a 24-bit screen, into a pixmap port: 1,000 IDraw of a rectangle graphic
// with a flat style beside XFillRectangle and XDrawRectangle of the same
// rectangles; 1,000 DrawRect of 40 x 20 with a bevel of 2 beside the same
// fill, pixels and lines drawn with XFillRectangle and XDrawLine; 1,000
// ShadeHLSRect of 100 x 100 beside XFillRectangle of the same bands in the
// same colours. Each draw ends in XSync. Runs under a private X server.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <mutex>
#include <vector>

#include "bench/benchdisplay.h"
#include "controls/drawglobals.h"
#include "controls/picc.h"
#include "controls/piccrender.h"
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

// ---- A bevelled rectangle ----

// 40 x 20, raised, a bevel of 2: the inside filled, the frame colour's two
// corner pixels, two light and two dark Manhattan lines.
constexpr uint32 kRaised = 0x2200;
constexpr DColor kFrame = 0xFF0000, kFill = 0x0000FF, kLight = 0xFF8080, kDark = 0x7F0000;

Rect Bevelled(int32 i) {
    const Rect at = SpreadRect(i, kWidth, kHeight);
    return Rect{at.top, at.left, int16(at.top + 20), int16(at.left + 40)};
}

void BevelProject(benchmark::State &state) {
    Setup();
    for (auto _ : state) {
        for (int32 i = 0; i < kDraws; i++) {
            const Rect r = Bevelled(i);
            DrawRect(&r, kFrame, kFill, int32(kRaised), 2, 0);
            XSync(gDisplay, False);
        }
    }
}

void BevelReference(benchmark::State &state) {
    Setup();
    const unsigned long frame = DColorToXColor(kFrame), fill = DColorToXColor(kFill);
    const unsigned long light = DColorToXColor(kLight), dark = DColorToXColor(kDark);
    for (auto _ : state) {
        for (int32 i = 0; i < kDraws; i++) {
            const Rect r = Bevelled(i);
            const int l = r.left, t = r.top, rt = r.right, b = r.bottom;
            XSetForeground(gDisplay, gReferenceGC, fill);
            XFillRectangle(gDisplay, gPort, gReferenceGC, l + 2, t + 2, 36, 16);
            XSetForeground(gDisplay, gReferenceGC, frame);
            XDrawPoint(gDisplay, gPort, gReferenceGC, rt - 1, t);
            XDrawPoint(gDisplay, gPort, gReferenceGC, l, b - 1);
            XSetForeground(gDisplay, gReferenceGC, light);
            for (int k = 0; k < 2; k++) {
                XDrawLine(gDisplay, gPort, gReferenceGC, l + k, b - 2, l + k, t + k);
                XDrawLine(gDisplay, gPort, gReferenceGC, l + k, t + k, rt - 2, t + k);
            }
            XSetForeground(gDisplay, gReferenceGC, dark);
            for (int k = 1; k <= 2; k++) {
                XDrawLine(gDisplay, gPort, gReferenceGC, rt - k, t + 1, rt - k, b - k);
                XDrawLine(gDisplay, gPort, gReferenceGC, rt - k, b - k, l + 1, b - k);
            }
            XSync(gDisplay, False);
        }
    }
}

// ---- A shaded rectangle ----

// 100 x 100 from a dark to a light blue, up from the bottom, in bands of 3
// rows (shift 5).
constexpr DColor kShadeFrom = 0x000066, kShadeTo = 0x9999FF;
constexpr int32 kShadeShift = 5;

Rect Shaded(int32 i) {
    const Rect at = SpreadRect(i, kWidth, kHeight);
    return Rect{int16(at.top / 4), int16(at.left / 2), int16(at.top / 4 + 100), int16(at.left / 2 + 100)};
}

void ShadeProject(benchmark::State &state) {
    Setup();
    for (auto _ : state) {
        for (int32 i = 0; i < kDraws; i++) {
            const Rect r = Shaded(i);
            ShadeHLSRect(&r, kShadeFrom, kShadeTo, 0xC0000, kShadeShift);
            XSync(gDisplay, False);
        }
    }
}

// The bands the shading paints, their rows from the bottom up and their
// pixels, worked out once.
struct Band {
    int top, height;
    unsigned long pixel;
};
std::vector<Band> ShadeBands() {
    std::vector<Band> bands;
    float h, l, s, h2, l2, s2;
    rgb2hls(kShadeFrom, &h, &l, &s);
    rgb2hls(kShadeTo, &h2, &l2, &s2);
    const int band = 100 >> kShadeShift;
    const float step = (l2 - l) / 100.0f * float(band);
    for (int edge = 100; edge > 0; edge -= band) {
        const int top = edge - band < 0 ? 0 : edge - band;
        DColor c;
        hls2rgb(h, l, s, &c);
        bands.push_back(Band{top, edge - top, DColorToXColor(c)});
        l += step;
    }
    return bands;
}

void ShadeReference(benchmark::State &state) {
    Setup();
    const std::vector<Band> bands = ShadeBands();
    for (auto _ : state) {
        for (int32 i = 0; i < kDraws; i++) {
            const Rect r = Shaded(i);
            for (const Band &b : bands) {
                XSetForeground(gDisplay, gReferenceGC, b.pixel);
                XFillRectangle(gDisplay, gPort, gReferenceGC, r.left, r.top + b.top, 100, unsigned(b.height));
            }
            XSync(gDisplay, False);
        }
    }
}

}  // namespace

BENCHMARK(BevelProject)->Name("bevelrect/project")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BevelReference)->Name("bevelrect/reference")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ShadeProject)->Name("shadehls/project")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ShadeReference)->Name("shadehls/reference")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DrawProject)->Name("flatrect/project")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DrawReference)->Name("flatrect/reference")->Unit(benchmark::kMillisecond)->UseRealTime();
