// Benchmarks of MatchPattern called through its slot of the run-time routine
// table, as compiled code calls it: a literal pattern found at the end of
// 1 MB of words, its three strings returned, beside std::string::find
// ("literal/project" beside "literal/reference"); and a*a*a*a*a*a*b on 2,000
// a's, which finds no match ("backtrack/project", timed alone).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "app/rttable.h"
#include "bench/benchstart.h"
#include "platform/qbmemory.h"
#include "runtime/pattern.h"

namespace {

using MatchFn = MgErr(UHandle, int32, const uint8 *, int32, LStrHandle *, LStrHandle *, LStrHandle *, int32 *);

MatchFn *MatchSlot() {
    for (int32 i = 0; i < kQBRTSlots; i++)
        if (QBRTTable[i] == reinterpret_cast<QBRTProc>(&MatchPattern)) return reinterpret_cast<MatchFn *>(QBRTTable[i]);
    return nullptr;
}

const char kNeedle[] = "needlework";

// 1 MB of lower-case words of 2 to 9 letters, the needle at its end.
const std::string &Haystack() {
    static const std::string text = [] {
        std::string t;
        uint32 seed = 12345;
        auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
        const size_t size = 1 << 20;
        while (t.size() < size - sizeof kNeedle) {
            const uint32 n = 2 + next() % 8;
            for (uint32 i = 0; i < n; i++) t += char('a' + next() % 26);
            t += ' ';
        }
        t += kNeedle;
        return t;
    }();
    return text;
}

UHandle Compile(const std::string &pattern) {
    UHandle h = nullptr;
    if (MakePattern(int32(pattern.size()), reinterpret_cast<const uint8 *>(pattern.data()), &h) != mgNoErr) abort();
    return h;
}

// Runs the pattern over the text, the strings kept in handle slots between
// iterations as a data space keeps them.
void RunMatch(benchmark::State &state, const std::string &pattern, const std::string &text, int32 expected) {
    EnsurePlatform(PlatformLevel::support);
    MatchFn *match = MatchSlot();
    if (!match) {
        state.SkipWithError("no slot");
        return;
    }
    UHandle h = Compile(pattern);
    uint32 slots[3] = {0, 0, 0};
    int32 end = 0;
    for (auto _ : state) {
        match(h, int32(text.size()), reinterpret_cast<const uint8 *>(text.data()), 0,
              reinterpret_cast<LStrHandle *>(&slots[0]), reinterpret_cast<LStrHandle *>(&slots[1]),
              reinterpret_cast<LStrHandle *>(&slots[2]), &end);
        benchmark::DoNotOptimize(end);
    }
    if (end != expected) state.SkipWithError("wrong match");
    for (uint32 slot : slots) DSDisposeHandle(HandleSlot::SlotValueToHandle(slot));
    DSDisposeHandle(h);
}

void BM_LiteralProject(benchmark::State &state) {
    RunMatch(state, kNeedle, Haystack(), int32(Haystack().size()));
}

void BM_LiteralReference(benchmark::State &state) {
    const std::string &text = Haystack();
    size_t at = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(text.data());
        at = text.find(kNeedle);
        benchmark::DoNotOptimize(at);
    }
    if (at + strlen(kNeedle) != text.size()) state.SkipWithError("wrong match");
}

void BM_Backtrack(benchmark::State &state) {
    RunMatch(state, "a*a*a*a*a*a*b", std::string(2000, 'a'), -1);
}

}  // namespace

BENCHMARK(BM_LiteralProject)->Name("literal/project")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LiteralReference)->Name("literal/reference")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Backtrack)->Name("backtrack/project")->Unit(benchmark::kMillisecond);
