// Benchmarks of the string primitives called through their slots of the
// run-time routine table, as compiled code calls them: SplitString of 1 MB
// at a byte near its end beside std::string::find with the two parts
// assigned into strings that keep their room.
// "<name>/project" beside "<name>/reference".
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "app/rttable.h"
#include "bench/benchstart.h"
#include "platform/qbmemory.h"
#include "runtime/strprims.h"

namespace {

constexpr int32 kTextSize = 1 << 20;
constexpr char kSeparator = '=';

// The text: letters, with the one separator 100 bytes before the end.
std::string Text() {
    std::string text(size_t(kTextSize), 'a');
    for (size_t i = 0; i < text.size(); i++) text[i] = char('a' + i % 26);
    text[text.size() - 100] = kSeparator;
    return text;
}

LStrHandle NewStr(const std::string &s) {
    auto h = reinterpret_cast<LStrHandle>(DSNewHandle(int32(4 + s.size())));
    if (!h) abort();
    (*h)->cnt = int32(s.size());
    memcpy((*h)->str, s.data(), s.size());
    return h;
}

void Free(LStrHandle h) { DSDisposeHandle(reinterpret_cast<UHandle>(h)); }

using SplitFn = MgErr(LStrHandle, int32, LStrHandle, LStrHandle, LStrHandle, int32 *);

// The routine through its table entry, found by address so that the index is
// not a constant the compiler could see through.
SplitFn *SplitSlot() {
    for (int32 i = 0; i < kQBRTSlots; i++)
        if (QBRTTable[i] == reinterpret_cast<QBRTProc>(&SplitString)) return reinterpret_cast<SplitFn *>(QBRTTable[i]);
    return nullptr;
}

void BM_SplitProject(benchmark::State &state) {
    EnsurePlatform(PlatformLevel::memory);
    SplitFn *split = SplitSlot();
    if (!split) {
        state.SkipWithError("no slot");
        return;
    }
    LStrHandle s = NewStr(Text()), search = NewStr(std::string(1, kSeparator));
    LStrHandle before = NewStr(""), after = NewStr("");
    int32 position = 0;
    for (auto _ : state) {
        split(s, 0, search, before, after, &position);
        benchmark::DoNotOptimize(position);
        benchmark::ClobberMemory();
    }
    if (position != kTextSize - 100 || (*before)->cnt != position) state.SkipWithError("wrong split");
    state.SetBytesProcessed(int64_t(state.iterations()) * kTextSize);
    for (LStrHandle h : {s, search, before, after}) Free(h);
}

void BM_SplitReference(benchmark::State &state) {
    const std::string s = Text();
    std::string before, after;
    size_t position = 0;
    for (auto _ : state) {
        position = s.find(kSeparator);
        if (position == std::string::npos) position = s.size();
        before.assign(s, 0, position);
        after.assign(s, position, std::string::npos);
        benchmark::DoNotOptimize(position);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kTextSize);
}

}  // namespace

BENCHMARK(BM_SplitProject)->Name("splitstring/1MB/project");
BENCHMARK(BM_SplitReference)->Name("splitstring/1MB/reference");
