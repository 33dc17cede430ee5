// Cost of operating a panel from the keyboard and the mouse, in the same run
// on the 24-bit screen 0 with the 200 numerics of bench/benchpanel.h's VI:
// 1,000 digits typed through DoKey into the first numeric's installed text
// edit beside TKey of the same keys on the same text record alone; cursor
// queries (mouse moves) at 10,000 points of the panel through DoMouse beside
// a DPtInRect loop over the controls' rectangles. Runs under a private X
// server.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/benchpanel.h"
#include "objects/actionrec.h"
#include "objects/textentry.h"
#include "objects/transact.h"
#include "windows/keys.h"
#include "windows/textkeys.h"
#include "windows/wind.h"

#include "graphics/xdoor.h"

namespace {

using namespace benchpanel;

constexpr int32 kDigits = 1000;
constexpr int32 kPoints = 10000;

struct Fixture : PanelFixture {
    ObjHeapHdrExtension *Ext() const { return PanelHdrExt(reinterpret_cast<UHandle>(heap)); }

    // The first numeric's text edit, installed by Tab as the keyboard gives
    // a panel its first focus.
    TH FocusFirst() {
        if (!Ext()->installedTextObj) {
            WEvent tab = Key(vkAscii, '\t');
            DoKey(&tab, heap);
        }
        TH t = reinterpret_cast<TH>(Ext()->installedText.get());
        if (!t || Ext()->installedTextObj != ObjAt<FPDCORec>(heap, dco[0])->ddo)
            Fail("Tab did not give the first numeric the text edit");
        return t;
    }
    WEvent Key(int16 vkey, int32 ch) const {
        WEvent e{};
        e.what = weKey;
        e.window = reinterpret_cast<intptr_t>(window);
        e.ch = ch;
        e.vkey = WEventVKeyWord(vkey);
        return e;
    }
    WEvent Move(Point p) const {
        WEvent e{};
        e.what = weMouseMove;
        e.window = reinterpret_cast<intptr_t>(window);
        e.where = WEventPointWord(p.v, p.h);
        e.global = WEventPointWord(int16(p.v + 100), int16(p.h + 100));
        return e;
    }
};

Fixture &TheFixture() {
    static Fixture fixture;
    return fixture;
}

// The text emptied between runs, outside the timing.
void Empty(benchmark::State &state, TH t) {
    state.PauseTiming();
    if (TReplaceText(t, "", 0) != mgNoErr) Fail("the text could not be emptied");
    TSelectText(t, 0, 0);
    state.ResumeTiming();
}

void KeysProject(benchmark::State &state) {
    Fixture &f = TheFixture();
    TH t = f.FocusFirst();
    for (auto _ : state) {
        Empty(state, t);
        for (int32 i = 0; i < kDigits; i++) {
            WEvent key = f.Key(vkAscii, '0' + i % 10);
            if (!DoKey(&key, f.heap)) Fail("a digit was not used");
        }
        XSync(gDisplay, False);
    }
    if ((*TGetText(t))->cnt != kDigits) Fail("the digits did not reach the text");
}

void KeysReference(benchmark::State &state) {
    Fixture &f = TheFixture();
    TH t = f.FocusFirst();
    for (auto _ : state) {
        Empty(state, t);
        WPortSave save{};
        WSetup(f.window, &save);
        for (int32 i = 0; i < kDigits; i++) TKey(t, vkAscii, '0' + i % 10, 0, 1);
        WRestore(&save);
        XSync(gDisplay, False);
    }
}

// The points of the queries: a fixed scatter over the whole panel.
std::vector<Point> Points() {
    std::vector<Point> points(kPoints);
    uint32 seed = 12345;
    for (Point &p : points) {
        seed = seed * 1103515245u + 12345u;
        p.h = int16((seed >> 8) % uint32(kWidth));
        seed = seed * 1103515245u + 12345u;
        p.v = int16((seed >> 8) % uint32(kHeight));
    }
    return points;
}

void CursorProject(benchmark::State &state) {
    Fixture &f = TheFixture();
    EmptyText(f.heap);
    const std::vector<Point> points = Points();
    for (auto _ : state) {
        for (const Point &p : points) {
            WEvent move = f.Move(p);
            benchmark::DoNotOptimize(DoMouse(&move, f.heap));
        }
    }
}

void CursorReference(benchmark::State &state) {
    Fixture &f = TheFixture();
    const std::vector<Point> points = Points();
    std::vector<Rect> rects(kNumerics);
    for (int32 i = 0; i < kNumerics; i++) {
        const StoredRect &b = ObjAt(f.heap, ObjAt<FPDCORec>(f.heap, f.dco[i])->ddo)->bounds;
        rects[size_t(i)] = Rect{b.top, b.left, b.bottom, b.right};
    }
    for (auto _ : state) {
        for (const Point &p : points) {
            int32 hit = -1;
            for (int32 i = 0; i < kNumerics && hit < 0; i++)
                if (DPtInRect(&p, &rects[size_t(i)])) hit = i;
            benchmark::DoNotOptimize(hit);
        }
    }
}

}  // namespace

BENCHMARK(KeysProject)->Name("digits_1000/project")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(KeysReference)->Name("digits_1000/reference")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CursorProject)->Name("cursor_10000/project")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CursorReference)->Name("cursor_10000/reference")->Unit(benchmark::kMillisecond)->UseRealTime();
