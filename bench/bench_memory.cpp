// Cost of the memory manager's handles against the C library allocator they
// are built on: new and dispose on one thread and on four at once, churn among
// many live handles, many handles made and then disposed of in a random order,
// and the validation that every handle operation starts with.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "bench/benchstart.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"

namespace {

void EnsureMemory() { EnsurePlatform(PlatformLevel::memory); }

// A new handle (or malloc block) of the size, disposed of at once.
void BM_NewDisposeProject(benchmark::State &state) {
    EnsureMemory();
    const int32 size = int32(state.range(0));
    for (auto _ : state) {
        UHandle h = AZNewHandle(size);
        benchmark::DoNotOptimize(h);
        AZDisposeHandle(h);
    }
}

void BM_NewDisposeReference(benchmark::State &state) {
    const size_t size = size_t(state.range(0));
    for (auto _ : state) {
        void *p = malloc(size);
        benchmark::DoNotOptimize(p);
        free(p);
    }
}

// A small random generator, the same sequence on both sides of a pair.
struct XorShift {
    uint64_t s = 0x9E3779B97F4A7C15ull;
    uint32_t Next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return uint32_t(s >> 32);
    }
};

constexpr int32 kChurnLive = 100000;

// Sizes from 16 to 271 bytes, so that the allocator's size classes mix.
int32 ChurnSize(uint32_t r) { return 16 + int32(r & 255u); }

// 100k live handles; each iteration disposes of a random one and makes a new
// one in its place.
void BM_ChurnProject(benchmark::State &state) {
    EnsureMemory();
    XorShift rng;
    std::vector<UHandle> live(kChurnLive);
    for (auto &h : live) h = DSNewHandle(ChurnSize(rng.Next()));
    for (auto _ : state) {
        uint32_t r = rng.Next();
        UHandle &slot = live[r % kChurnLive];
        DSDisposeHandle(slot);
        slot = DSNewHandle(ChurnSize(r >> 20));
        benchmark::DoNotOptimize(slot);
    }
    for (UHandle h : live) DSDisposeHandle(h);
}

void BM_ChurnReference(benchmark::State &state) {
    XorShift rng;
    std::vector<void *> live(kChurnLive);
    for (auto &p : live) p = malloc(size_t(ChurnSize(rng.Next())));
    for (auto _ : state) {
        uint32_t r = rng.Next();
        void *&slot = live[r % kChurnLive];
        free(slot);
        slot = malloc(size_t(ChurnSize(r >> 20)));
        benchmark::DoNotOptimize(slot);
    }
    for (void *p : live) free(p);
}

// 100k handles made one after the other, then disposed of in a random order
// (the same permutation on both sides), a whole round per iteration.
std::vector<int32> ShuffledOrder(int32 n) {
    XorShift rng;
    std::vector<int32> order(size_t(n), 0);
    for (int32 i = 0; i < n; i++) order[size_t(i)] = i;
    for (int32 i = n - 1; i > 0; i--) std::swap(order[size_t(i)], order[rng.Next() % uint32(i + 1)]);
    return order;
}

void BM_FillFreeRandomProject(benchmark::State &state) {
    EnsureMemory();
    XorShift rng;
    const std::vector<int32> order = ShuffledOrder(kChurnLive);
    std::vector<UHandle> live(kChurnLive);
    for (auto _ : state) {
        for (auto &h : live) h = DSNewHandle(ChurnSize(rng.Next()));
        for (int32 i : order) DSDisposeHandle(live[size_t(i)]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kChurnLive);
}

void BM_FillFreeRandomReference(benchmark::State &state) {
    XorShift rng;
    const std::vector<int32> order = ShuffledOrder(kChurnLive);
    std::vector<void *> live(kChurnLive);
    for (auto _ : state) {
        for (auto &p : live) p = malloc(size_t(ChurnSize(rng.Next())));
        for (int32 i : order) free(live[size_t(i)]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kChurnLive);
}

// Validation alone: alternates between handles in two master-pointer blocks.
void BM_GetHandleSize(benchmark::State &state) {
    EnsureMemory();
    UHandle first = DSNewHandle(8);
    DSMoreMasters();
    UHandle second = DSNewHandle(8);
    bool flip = false;
    for (auto _ : state) {
        benchmark::DoNotOptimize(DSGetHandleSize(flip ? first : second));
        flip = !flip;
    }
    DSDisposeHandle(first);
    DSDisposeHandle(second);
}

BENCHMARK(BM_NewDisposeProject)->Name("handle/new_dispose/project")->Arg(16)->Arg(256)->Arg(4096)->Arg(65536);
BENCHMARK(BM_NewDisposeReference)->Name("handle/new_dispose/reference")->Arg(16)->Arg(256)->Arg(4096)->Arg(65536);
BENCHMARK(BM_NewDisposeProject)->Name("handle/new_dispose_4threads/project")->Arg(256)->Threads(4)->UseRealTime();
BENCHMARK(BM_NewDisposeReference)->Name("handle/new_dispose_4threads/reference")->Arg(256)->Threads(4)->UseRealTime();
BENCHMARK(BM_ChurnProject)->Name("handle/churn_100k/project");
BENCHMARK(BM_ChurnReference)->Name("handle/churn_100k/reference");
BENCHMARK(BM_FillFreeRandomProject)->Name("handle/fill_free_random_100k/project")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillFreeRandomReference)->Name("handle/fill_free_random_100k/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetHandleSize)->Name("handle/get_size");

}  // namespace
