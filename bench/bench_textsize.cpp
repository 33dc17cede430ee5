// Cost of measuring 1,000 characters with TTextSize against Xlib's own
// XTextWidth on the same font, in the same run: with the font's width table,
// and with gUseNativeFontSizing, where every width is asked of the server's
// font record. Runs under a private X server (the application font of the
// harness is a bitmap Helvetica).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <mutex>
#include <string>

#include "bench/benchdisplay.h"
#include "platform/mgconfig.h"
#include "windows/fontmgr.h"
#include "windows/wstartup.h"

#include "graphics/xdoor.h"

namespace {

constexpr int32 kChars = 1000;

// Printable text with a tab now and then, as a label or a string control
// holds it.
const std::string &Text() {
    static const std::string text = [] {
        std::string t;
        uint32 seed = 12345;
        for (int32 i = 0; i < kChars; i++) {
            seed = seed * 1103515245u + 12345u;
            t += (i % 97 == 96) ? '\t' : char(' ' + (seed >> 16) % 95);
        }
        return t;
    }();
    return text;
}

void MeasureProject(benchmark::State &state, int32 native) {
    FontId font = EnsureFonts();
    const std::string &text = Text();
    gUseNativeFontSizing = native;
    int16 out[2];
    for (auto _ : state) {
        TTextSize(text.data(), kChars, font, out);
        benchmark::DoNotOptimize(out[1]);
    }
    gUseNativeFontSizing = 0;
}

void MeasureReference(benchmark::State &state) {
    FontId font = EnsureFonts();
    auto *xf = static_cast<XFontStruct *>(TFontEntry(font)->xfont);
    const std::string &text = Text();
    for (auto _ : state) {
        int width = XTextWidth(xf, text.data(), kChars);
        benchmark::DoNotOptimize(width);
    }
}

void BM_TableProject(benchmark::State &state) { MeasureProject(state, 0); }
void BM_NativeProject(benchmark::State &state) { MeasureProject(state, 1); }

BENCHMARK(BM_TableProject)->Name("textsize/table/project");
BENCHMARK(MeasureReference)->Name("textsize/table/reference");
BENCHMARK(BM_NativeProject)->Name("textsize/native/project");
BENCHMARK(MeasureReference)->Name("textsize/native/reference");

}  // namespace
