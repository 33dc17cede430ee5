// Cost of finding an interned descriptor in the type heap as the heap holds
// more of them: 1,000, 10,000 and 100,000 distinct labelled clusters, and
// fixed pseudo-random sequences of look-ups of descriptors that are interned
// already (each a copy outside the heap, as a loader or panel code holds it).
// "lookup/hot" draws from 256 descriptors spread over the whole heap, so the
// memory it touches is the same at every count: its time per look-up should
// stay flat. "lookup/any" draws from all of them, so at the larger counts it
// adds the cache misses of a heap and an index that no longer fit the cache.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/benchstart.h"
#include "types/tdtable.h"
#include "types/typeheap.h"

namespace {

constexpr size_t kLookups = 4096;
constexpr size_t kHotSet = 256;

typedef std::vector<uint8> Bytes;

Bytes Descriptor(int32 i) {
    // Labels and array sizes vary, so sizes and bytes both spread.
    std::string text = "{i32 \"count " + std::to_string(i) + "\", [fixed " + std::to_string(i % 97) +
                       "]dbl, string \"name\"} \"row\"";
    Bytes b(256);
    int32 n = TDBuildFromNotation(text.c_str(), b.data(), int32(b.size()));
    if (n <= 0) abort();
    b.resize(size_t(n));
    return b;
}

// A type heap holding count distinct descriptors (besides void), and the
// sequence of look-ups, both fixed by the seed.
struct Fixture {
    std::vector<Bytes> descriptors;
    std::vector<size_t> lookups;     // over all descriptors
    std::vector<size_t> hotLookups;  // over kHotSet of them

    explicit Fixture(int32 count) {
        EnsurePlatform(PlatformLevel::support);
        DisposeDataTypeMgr();
        if (InitDataTypeMgr() != mgNoErr) abort();
        for (int32 i = 0; i < count; i++) {
            descriptors.push_back(Descriptor(i));
            int32 found = 0;
            if (!InternTypeDesc(descriptors.back().data(), &found) || found) abort();
        }
        std::mt19937 rng(20261214);
        std::uniform_int_distribution<size_t> any(0, descriptors.size() - 1);
        for (size_t i = 0; i < kLookups; i++) lookups.push_back(any(rng));
        std::vector<size_t> hot;
        for (size_t i = 0; i < kHotSet; i++) hot.push_back(any(rng));
        std::uniform_int_distribution<size_t> anyHot(0, kHotSet - 1);
        for (size_t i = 0; i < kLookups; i++) hotLookups.push_back(hot[anyHot(rng)]);
    }
};

// One fixture at a time: the type heap is one per process.
Fixture &FixtureFor(int32 count) {
    static std::map<int32, Fixture *> made;
    static int32 current = -1;
    if (current != count) {
        for (auto &[n, f] : made) delete f;
        made.clear();
        made[count] = new Fixture(count);
        current = count;
    }
    return *made[count];
}

void Lookups(benchmark::State &state, bool hot) {
    Fixture &f = FixtureFor(int32(state.range(0)));
    const std::vector<size_t> &sequence = hot ? f.hotLookups : f.lookups;
    size_t i = 0;
    for (auto _ : state) {
        const Bytes &td = f.descriptors[sequence[i]];
        int32 found = 0;
        benchmark::DoNotOptimize(InternTypeDesc(td.data(), &found));
        if (++i == kLookups) i = 0;
    }
    state.SetLabel(std::to_string(state.range(0)) + " interned");
}
void BM_TypeHeapLookupHot(benchmark::State &state) { Lookups(state, true); }
void BM_TypeHeapLookupAny(benchmark::State &state) { Lookups(state, false); }
BENCHMARK(BM_TypeHeapLookupHot)->Name("typeheap/lookup/hot")->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_TypeHeapLookupAny)->Name("typeheap/lookup/any")->Arg(1000)->Arg(10000)->Arg(100000);

}  // namespace
