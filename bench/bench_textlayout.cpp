// Cost of laying out a text of 10,000 lines in the application font (a
// server font with a width table), broken at line ends (kind 2) and wrapped
// at words (kind 4), each beside a bare loop of Xlib's XTextWidth over the
// lines that layout gives, in the same run; and of typing one character in
// the middle of the wrapped text and bringing its layout up to date, beside
// the full layout of that text. Runs under a private X server.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "bench/benchdisplay.h"
#include "platform/mgconfig.h"
#include "platform/qbmemory.h"
#include "windows/fontmgr.h"
#include "windows/textint.h"
#include "windows/textrec.h"
#include "windows/wstartup.h"

#include "graphics/xdoor.h"

namespace {

constexpr int32 kLines = 10000;
constexpr int16 kViewWidth = 400;

// 10,000 paragraphs of words, 20 to 120 characters each.
const std::string &Text() {
    static const std::string text = [] {
        std::string t;
        uint32 seed = 4242;
        auto next = [&] {
            seed = seed * 1103515245u + 12345u;
            return seed >> 16;
        };
        for (int32 i = 0; i < kLines; i++) {
            int32 len = 20 + int32(next() % 101);
            int32 n = 0;
            while (n < len) {
                int32 word = 1 + int32(next() % 9);
                for (int32 k = 0; k < word && n < len; ++k, ++n) t += char('a' + next() % 26);
                if (n < len) {
                    t += ' ';
                    ++n;
                }
            }
            t += '\n';
        }
        return t;
    }();
    return text;
}

// A record of the text in the given kind, laid out once.
TH Record(int32 kind) {
    FontId font = EnsureFonts();
    Rect view{0, 0, 300, kViewWidth};
    const std::string &text = Text();
    TH t = TNew(&view, kind, text.data(), int32(text.size()), font, 0, 0xffffff);
    if (!t) abort();
    Recalc(t);
    return t;
}

// The lines of a record, as (start, length) without their line ends.
std::vector<std::pair<int32, int32>> LineSpans(TH t) {
    std::vector<std::pair<int32, int32>> out;
    TextLinesHandle l = TLinesOf(t);
    int32 len = TTextLen(t);
    const uint8 *p = TTextBytes(t);
    for (int32 i = 0; i < (*l)->h.count; ++i) {
        int32 s = (*l)->line[i].start;
        int32 e = i + 1 < (*l)->h.count ? (*l)->line[i + 1].start : len;
        while (e > s && (p[e - 1] == '\n' || p[e - 1] == '\r')) --e;
        out.push_back({s, e - s});
    }
    return out;
}

void LayoutProject(benchmark::State &state, int32 kind) {
    TH t = Record(kind);
    for (auto _ : state) {
        TRecalc(t);
        Recalc(t);
        benchmark::DoNotOptimize((**t).dest.bottom);
    }
    state.counters["lines"] = double((*TLinesOf(t))->h.count);
    TDispose(t);
}

void LayoutReference(benchmark::State &state, int32 kind) {
    TH t = Record(kind);
    std::vector<std::pair<int32, int32>> spans = LineSpans(t);
    auto *xf = static_cast<XFontStruct *>(TFontEntry(gMGConfigSettings.appFont)->xfont);
    const char *p = reinterpret_cast<const char *>(TTextBytes(t));
    for (auto _ : state) {
        int64 sum = 0;
        for (const auto &s : spans) sum += XTextWidth(xf, p + s.first, s.second);
        benchmark::DoNotOptimize(sum);
    }
    TDispose(t);
}

// One character typed in the middle of the wrapped text and the layout
// brought up to date; the character is taken out again untimed.
void TypingProject(benchmark::State &state) {
    TH t = Record(kTextKindWordWrap);
    int32 mid = TTextLen(t) / 2;
    for (auto _ : state) {
        auto begin = std::chrono::steady_clock::now();
        LStrHandle text = TTextOf(t);
        int32 len = (*text)->cnt;
        if (AZSetHandleSize(reinterpret_cast<UHandle>(text), 4 + len + 1) != mgNoErr) abort();
        memmove((*text)->str + mid + 1, (*text)->str + mid, size_t(len - mid));
        (*text)->str[mid] = 'x';
        (*text)->cnt = len + 1;
        TXMarkChange(t, mid, 0, 1);
        Recalc(t);
        auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
        memmove((*text)->str + mid, (*text)->str + mid + 1, size_t(len - mid));
        (*text)->cnt = len;
        AZSetHandleSize(reinterpret_cast<UHandle>(text), 4 + len);
        TXMarkChange(t, mid, 1, 0);
        Recalc(t);
    }
    TDispose(t);
}

void TypingReference(benchmark::State &state) {
    TH t = Record(kTextKindWordWrap);
    for (auto _ : state) {
        auto begin = std::chrono::steady_clock::now();
        TRecalc(t);
        Recalc(t);
        auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
    }
    TDispose(t);
}

void BM_Kind2Project(benchmark::State &state) { LayoutProject(state, kTextKindLineEnds); }
void BM_Kind2Reference(benchmark::State &state) { LayoutReference(state, kTextKindLineEnds); }
void BM_Kind4Project(benchmark::State &state) { LayoutProject(state, kTextKindWordWrap); }
void BM_Kind4Reference(benchmark::State &state) { LayoutReference(state, kTextKindWordWrap); }

BENCHMARK(BM_Kind2Project)->Name("textlayout/kind2/project")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Kind2Reference)->Name("textlayout/kind2/reference")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Kind4Project)->Name("textlayout/kind4/project")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Kind4Reference)->Name("textlayout/kind4/reference")->Unit(benchmark::kMicrosecond);
// The typing pair's ratio is the typed character's share of a full layout.
BENCHMARK(TypingProject)->Name("textlayout/typing/project")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(TypingReference)->Name("textlayout/typing/reference")->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
