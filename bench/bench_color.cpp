// Colour to palette index at depth 8, with gray snapping, beside the bare
// cube index (three look-ups in a 6-level table); colour to X pixel at 24
// bits with blue in the high byte, beside a mask-and-shift, as the compiler
// vectorizes it and one colour at a time, and an array of colours at a time
// beside the mask and shift filling the same array. All on the same
// 1,000,000 random colours.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <vector>

#include "graphics/color.h"

#include "graphics/xdoor.h"

namespace {

constexpr int32 kColors = 1000000;

const std::vector<DColor> &Colors() {
    static const std::vector<DColor> colors = [] {
        std::vector<DColor> v(kColors);
        uint32 x = 1;
        for (DColor &c : v) {
            x = x * 1103515245u + 12345u;
            c = DColor(x >> 8) & 0xFFFFFF;
        }
        return v;
    }();
    return colors;
}

void BM_IndexProject(benchmark::State &state) {
    const std::vector<DColor> &colors = Colors();
    gMoreColors = 1;
    gCfgUseBWColors = 0;
    for (auto _ : state) {
        int64 sum = 0;
        for (DColor c : colors) sum += DColorToIndex(c, 8, nullptr);
        benchmark::DoNotOptimize(sum);
    }
}

void BM_IndexReference(benchmark::State &state) {
    const std::vector<DColor> &colors = Colors();
    static const std::array<uint8, 256> level = [] {
        std::array<uint8, 256> t{};
        for (int v = 0; v < 256; v++) t[v] = uint8((v + 25) / 51);
        return t;
    }();
    for (auto _ : state) {
        int64 sum = 0;
        for (DColor c : colors) sum += 36 * level[(c >> 16) & 0xFF] + 6 * level[(c >> 8) & 0xFF] + level[c & 0xFF];
        benchmark::DoNotOptimize(sum);
    }
}

void BM_PixelProject(benchmark::State &state) {
    const std::vector<DColor> &colors = Colors();
    gXVisualInfo.depth = 24;
    gXVisualMask = 1;
    for (auto _ : state) {
        unsigned long sum = 0;
        for (DColor c : colors) sum += DColorToXColor(c);
        benchmark::DoNotOptimize(sum);
    }
}

void BM_PixelReference(benchmark::State &state) {
    const std::vector<DColor> &colors = Colors();
    for (auto _ : state) {
        unsigned long sum = 0;
        for (DColor c : colors)
            sum += (unsigned long)(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
        benchmark::DoNotOptimize(sum);
    }
}

// The same mask and shift kept to one colour at a time, as a routine called
// per colour runs: the compiler would otherwise convert four colours at
// once with vector instructions, which no routine with a call-out for its
// rare cases can do.
#if defined(__clang__)
#define QB_SCALAR_FUNCTION
#define QB_SCALAR_LOOP _Pragma("clang loop vectorize(disable) interleave(disable)")
#else
#define QB_SCALAR_FUNCTION __attribute__((optimize("no-tree-vectorize")))
#define QB_SCALAR_LOOP
#endif
QB_SCALAR_FUNCTION void BM_PixelScalarReference(benchmark::State &state) {
    const std::vector<DColor> &colors = Colors();
    for (auto _ : state) {
        unsigned long sum = 0;
        QB_SCALAR_LOOP
        for (DColor c : colors)
            sum += (unsigned long)(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
        benchmark::DoNotOptimize(sum);
    }
}

// Colours to pixels an array at a time, as the image code fills its pixel
// maps, beside the mask and shift filling the same array: 1,024 colours a
// call, so that the pixels stay in the first-level cache.
constexpr int32 kChunk = 1024;

void BM_PixelArrayProject(benchmark::State &state) {
    const std::vector<DColor> &colors = Colors();
    gXVisualInfo.depth = 24;
    gXVisualMask = 1;
    std::vector<unsigned long> pixels(kChunk);
    for (auto _ : state) {
        for (size_t i = 0; i < colors.size(); i += kChunk) {
            DColorsToXColors(colors.data() + i, pixels.data(), int32(std::min<size_t>(kChunk, colors.size() - i)));
            benchmark::DoNotOptimize(pixels.data());
            benchmark::ClobberMemory();
        }
    }
}

void BM_PixelArrayReference(benchmark::State &state) {
    const std::vector<DColor> &colors = Colors();
    std::vector<unsigned long> pixels(kChunk);
    for (auto _ : state) {
        for (size_t i = 0; i < colors.size(); i += kChunk) {
            const size_t n = std::min<size_t>(kChunk, colors.size() - i);
            const DColor *in = colors.data() + i;
            unsigned long *out = pixels.data();
            for (size_t k = 0; k < n; k++) {
                const DColor c = in[k];
                out[k] = (unsigned long)(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
            }
            benchmark::DoNotOptimize(pixels.data());
            benchmark::ClobberMemory();
        }
    }
}

BENCHMARK(BM_IndexProject)->Name("colortoindex/depth8/project")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexReference)->Name("colortoindex/depth8/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixelProject)->Name("colortoxcolor/depth24/project")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixelReference)->Name("colortoxcolor/depth24/reference")->Unit(benchmark::kMillisecond);
// The per-call routine again, beside the mask and shift done one colour at a time.
BENCHMARK(BM_PixelProject)->Name("colortoxcolor/depth24/scalar/project")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixelScalarReference)->Name("colortoxcolor/depth24/scalar/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixelArrayProject)->Name("colortoxcolor/depth24/array/project")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixelArrayReference)->Name("colortoxcolor/depth24/array/reference")->Unit(benchmark::kMillisecond);

}  // namespace
