// Cost of building the font list (every name of the server read, parsed and
// sorted) against the XListFonts call alone that it starts with, in the same
// run. Runs under a private X server with the harness's fonts.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <mutex>

#include "bench/benchstart.h"
#include "windows/fontlist.h"
#include "windows/wstartup.h"

#include "graphics/xdoor.h"

namespace {

void EnsureDisplay() {
    static std::once_flag once;
    std::call_once(once, [] {
        EnsurePlatform(PlatformLevel::support);
        if (WOpenDisplay(0, nullptr) != 0) abort();
        XScreenDPI(nullptr);
    });
}

void BuildProject(benchmark::State &state) {
    EnsureDisplay();
    for (auto _ : state) {
        if (FontListBuild() != mgNoErr) abort();
        benchmark::DoNotOptimize(FontListCount());
    }
    state.counters["names"] = FontListCount();
    FontListDispose();
}

void BuildReference(benchmark::State &state) {
    EnsureDisplay();
    int count = 0;
    for (auto _ : state) {
        char **names = XListFonts(gDisplay, "-*-*-*-*-*-*-*-*-*-*-*-*-*-*", 65535, &count);
        benchmark::DoNotOptimize(names);
        if (names) XFreeFontNames(names);
    }
    state.counters["names"] = count;
}

BENCHMARK(BuildProject)->Name("fontlist/build/project")->Unit(benchmark::kMicrosecond);
BENCHMARK(BuildReference)->Name("fontlist/build/reference")->Unit(benchmark::kMicrosecond);

} // namespace
