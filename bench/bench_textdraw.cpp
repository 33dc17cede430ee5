// Cost of drawing a text record against bare Xlib, in the same run on a
// 24-bit screen: TDraw of a record of 1,000 lines scrolled to its middle with
// 40 lines in view, into a pixmap port, beside XDrawImageString of the same
// 40 lines on one GC. Each side ends in XSync. Runs under a private X server.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "bench/benchdisplay.h"
#include "graphics/drawport.h"
#include "platform/mgconfig.h"
#include "platform/qberrors.h"
#include "windows/fontmgr.h"
#include "windows/textedit.h"
#include "windows/textrec.h"

#include "graphics/xdoor.h"

namespace {

constexpr int32 kLines = 1000;
constexpr int32 kInView = 40;
constexpr int32 kFirst = 480;  // the first line in view
constexpr int16 kWidth = 480;

TH gRecord = nullptr;
std::vector<std::string> gText;  // the lines, without their line ends
Pixmap gPort = 0;
GC gReferenceGC = nullptr;
int32 gAscent = 0, gHeight = 0;

void Setup() {
    static std::once_flag once;
    std::call_once(once, [] {
        const FontId font = gMGConfigSettings.appFont;
        int16 ascent = 0, descent = 0, leading = 0;
        gPort = Pixmap(OpenPixmapPort(QB_APP_RESOURCE_FILE, kWidth, 600));
        if (TInitText() != mgNoErr) abort();
        if (TGetFontSizes(font, &ascent, &descent, &leading) != 0) abort();
        gAscent = ascent;
        gHeight = ascent + descent + leading;
        std::string all;
        for (int32 i = 0; i < kLines; i++) {
            char line[96];
            snprintf(line, sizeof line, "Line %04d of the record: the quick brown fox jumps over the lazy dog", int(i));
            gText.emplace_back(line);
            all += line;
            all += '\n';
        }
        const Rect view = {0, 0, int16(kInView * gHeight), kWidth};
        gRecord = TNew(&view, kTextKindLineEnds, all.data(), int32(all.size()), font, 0x000000, 0xFFFFFF);
        if (!gRecord) abort();
        Recalc(gRecord);
        if (TNLines(gRecord) < kLines) abort();
        (*gRecord)->dest.top -= kFirst * gHeight;
        (*gRecord)->dest.bottom -= kFirst * gHeight;

        XGCValues v{};
        v.foreground = XBlackPixel(gDisplay, XDefaultScreen(gDisplay));
        v.background = XWhitePixel(gDisplay, XDefaultScreen(gDisplay));
        v.font = static_cast<XFontStruct *>(TFontEntry(font)->xfont)->fid;
        v.graphics_exposures = False;
        gReferenceGC = XCreateGC(gDisplay, gPort, GCForeground | GCBackground | GCFont | GCGraphicsExposures, &v);
        XSync(gDisplay, False);
    });
}

void DrawProject(benchmark::State &state) {
    Setup();
    for (auto _ : state) {
        TDraw(gRecord);
        XSync(gDisplay, False);
    }
}

void DrawReference(benchmark::State &state) {
    Setup();
    for (auto _ : state) {
        for (int32 i = 0; i < kInView; i++) {
            const std::string &line = gText[size_t(kFirst + i)];
            XDrawImageString(gDisplay, gPort, gReferenceGC, 1, i * gHeight + gAscent, line.data(), int(line.size()));
        }
        XSync(gDisplay, False);
    }
}

}  // namespace

BENCHMARK(DrawProject)->Name("textrecord/project")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(DrawReference)->Name("textrecord/reference")->Unit(benchmark::kMicrosecond)->UseRealTime();
