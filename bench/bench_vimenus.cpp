// Cost of the VI window's menu update with 200 VI windows open: VIUpdateMenus
// for one of them (every menu of the panel bar updated, the Windows menu's
// list of the 200 window titles built again in sorted order) beside building
// the same 200 titles as strings and sorting them with std::sort, in the same
// run. Runs inside the program (its menus come from its resources) on a
// private X server.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/benchlaunch.h"
#include "exec/panelrecords.h"
#include "exec/viaccess.h"
#include "exec/virecord.h"
#include "objects/objmenu.h"
#include "platform/qbmemory.h"
#include "shell/vimenus.h"
#include "windows/menu.h"
#include "windows/wind.h"

#include "graphics/xdoor.h"

namespace {

constexpr int32 kWindows = 200;
constexpr int32 kPanelBar = 4, kWindowsMenu = 13;

[[noreturn]] void Fail(const char *what) {
    fprintf(stderr, "bench_vimenus: %s\n", what);
    abort();
}

// The VIs, each with a panel whose window is a bare record (the update reads
// only its style and state), named in an order unlike the sorted one.
std::vector<UHandle> gVIs;

void Open() {
    if (!gVIs.empty()) return;
    for (int32 i = 0; i < kWindows; i++) {
        char text[32];
        const int n = snprintf(text, sizeof text, "Window %03d.vi", (i * 37) % kWindows);
        uint8 name[32];
        name[0] = uint8(n);
        std::copy(text, text + n, name + 1);
        UHandle vi = NewVICore(kVIKindStandard, name, -1);
        UHandle panel = vi ? VIGetPanelHeap(vi) : nullptr;
        if (!panel) Fail("no VI");
        UHandle window = AZNewHClr(int32(sizeof(WindRec)));
        if (!window) Fail("no memory");
        reinterpret_cast<WindRec *>(*window)->style = kWStyleDocWindow | kWStyleResizable;
        PanelHdrExt(panel)->window = window;
        PanelHdrExt(panel)->menuBar = reinterpret_cast<UHandle>(GetMenuByID(kPanelBar));
        gVIs.push_back(vi);
    }
}

ObjHeap Heap() { return reinterpret_cast<ObjHeap>(VIGetPanelHeap(gVIs[0])); }

void BM_UpdateMenus(benchmark::State &state) {
    Open();
    for (auto _ : state) {
        if (VIUpdateMenus(Heap()) != 1) Fail("no update");
        benchmark::DoNotOptimize(GetMenuByID(kWindowsMenu));
    }
    if (MCountItems(GetMenuByID(kWindowsMenu)) < kWindows) Fail("the window list is short");
}

// The same titles, read from the VIs in the order the update meets them,
// as strings sorted in place.
void BM_SortTitles(benchmark::State &state) {
    Open();
    for (auto _ : state) {
        std::vector<std::string> titles;
        titles.reserve(gVIs.size());
        for (UHandle vi : gVIs) {
            ConstPStr name = VIGetName(vi);
            titles.emplace_back(reinterpret_cast<const char *>(name + 1), name[0]);
        }
        std::sort(titles.begin(), titles.end());
        benchmark::DoNotOptimize(titles.data());
    }
}

// The bare windows go before the shut-down closes the VIs.
void Tidy() {
    for (UHandle vi : gVIs) {
        UHandle panel = VIGetPanelHeap(vi);
        if (UHandle window = PanelHdrExt(panel)->window.get()) AZDisposeHandle(window);
        PanelHdrExt(panel)->window = nullptr;
    }
}

}  // namespace

BENCHMARK(BM_UpdateMenus)->Name("vimenus/200_windows/project")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SortTitles)->Name("vimenus/200_windows/reference")->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char **argv) { return benchlaunch::RunInProgram(argc, argv, nullptr, Tidy); }
