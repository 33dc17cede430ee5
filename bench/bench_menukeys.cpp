// Cost of resolving a shortcut through a menu bar of 20 list menus of 50
// items each, where only the last item of the last menu matches, beside a
// linear scan of a flat array of the same 1,000 shortcuts, in the same run.
// The menus take their font from the window layer's display.
// Needs an X server.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "bench/benchdisplay.h"
#include "windows/eventq.h"
#include "windows/keys.h"
#include "windows/listmenu.h"
#include "windows/menu.h"
#include "windows/menukeys.h"

namespace {

constexpr int32 kMenus = 20;
constexpr int32 kItems = 50;
constexpr int16 kAscii = 27;  // the vkey of a character shortcut
constexpr int16 kTargetVKey = 26;
constexpr int32 kTargetMods = 0x22;

struct Triple {
    int32 character;
    int16 vkey;
    int32 modifiers;
};

// Every item's shortcut in bar order: Mk (or Mk and Shift) with a letter,
// except the last item of the last menu, Mk+Shift+F12, which nothing else has.
const std::vector<Triple> &Triples() {
    static const std::vector<Triple> triples = [] {
        std::vector<Triple> t;
        for (int32 i = 0; i < kMenus * kItems - 1; ++i)
            t.push_back({'A' + i % 26, kAscii, (i / 26) % 2 ? 0x22 : 0x20});
        t.push_back({0, kTargetVKey, kTargetMods});
        return t;
    }();
    return triples;
}

MenuHandle Bar() {
    static MenuHandle bar = [] {
        EnsureFonts();
        InitMenuManager();
        const uint8 title[] = {3, 'B', 'a', 'r'}, name[] = {4, 'I', 't', 'e', 'm'};
        MenuHandle b = nullptr;
        if (MCreateLMenu(&b, title, 1) != mgNoErr) abort();
        for (int32 m = 0; m < kMenus; ++m) {
            MenuHandle sub = nullptr;
            if (MCreateLMenu(&sub, name, 100 + m) != mgNoErr) abort();
            for (int32 i = 0; i < kItems; ++i) {
                const Triple &t = Triples()[size_t(m * kItems + i)];
                if (MInsertLItem(sub, name, nullptr, 0, nullptr, 0, -1, i + 1) != 0) abort();
                MSetCmdKey(sub, i + 1, t.character, t.vkey, t.modifiers);
            }
            if (MInsertLItem(b, name, nullptr, 0, nullptr, 0, -1, 0) != 0) abort();
            MAppendLSubMenu(b, m + 1, sub);
        }
        return b;
    }();
    return bar;
}

void BM_ResolveProject(benchmark::State &state) {
    MenuHandle bar = Bar();
    for (auto _ : state) {
        WEvent e{};
        e.what = weKey;
        e.modifiers = kTargetMods;
        e.vkey = WEventVKeyWord(kTargetVKey);
        if (!MResolveShortCut(&e, bar, 1) || e.global != kItems) abort();
        benchmark::DoNotOptimize(e);
    }
}

// The same search over the flat array: upper-cased character, vkey and the
// modifiers cut to Shift and Mk compared with each entry in turn.
void BM_ResolveReference(benchmark::State &state) {
    const std::vector<Triple> &triples = Triples();
    for (auto _ : state) {
        WEvent e{};
        e.what = weKey;
        e.modifiers = kTargetMods;
        e.vkey = WEventVKeyWord(kTargetVKey);
        benchmark::DoNotOptimize(e);
        const int32 ch = int32(e.ch >= 'a' && e.ch <= 'z' ? e.ch - 32 : e.ch);
        const int16 vkey = WEventVKey(e);
        const int32 mods = int32(e.modifiers) & 0x22;
        size_t found = triples.size();
        for (size_t i = 0; i < triples.size(); ++i)
            if (triples[i].character == ch && triples[i].vkey == vkey && triples[i].modifiers == mods) {
                found = i;
                break;
            }
        if (found != triples.size() - 1) abort();
        benchmark::DoNotOptimize(found);
    }
}

}  // namespace

BENCHMARK(BM_ResolveProject)->Name("menukeys/resolve/project");
BENCHMARK(BM_ResolveReference)->Name("menukeys/resolve/reference");
