// QSort beside the C library's qsort on one million int32 values in four
// arrangements: random, already sorted, reversed, and only 16 distinct values.
// Both sides use an out-of-line compare of the same shape (CmpInt32's).
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <random>
#include <vector>

#include "platform/qbsort.h"

namespace {

// Builds each arrangement once, then sorts a fresh copy of it in every iteration, with the copying
// kept out of the timing. One template serves both sides, its bool choosing the sort, and a static
// initialiser registers a project and a reference benchmark for each arrangement.
constexpr int32 kCount = 1 << 20;

enum Pattern { kRandom, kSorted, kReversed, kDistinct16 };

const std::vector<int32> &Input(Pattern pattern) {
    static std::vector<int32> inputs[4];
    std::vector<int32> &v = inputs[pattern];
    // Filled on first request and kept, so both sides sort the same values; the fixed seed also
    // repeats them from run to run.
    if (v.empty()) {
        std::mt19937 rng(20240611);
        v.resize(kCount);
        for (int32 i = 0; i < kCount; i++) {
            switch (pattern) {
            case kRandom: v[size_t(i)] = int32(rng()); break;
            case kSorted: v[size_t(i)] = i; break;
            case kReversed: v[size_t(i)] = kCount - i; break;
            case kDistinct16: v[size_t(i)] = int32(rng() % 16) * 1000; break;
            }
        }
    }
    return v;
}

// The reference's compare: the same work as CmpInt32, kept out of line.
__attribute__((noinline)) int CmpInt32Reference(const void *a, const void *b) {
    int32 x, y;
    memcpy(&x, a, sizeof x);
    memcpy(&y, b, sizeof y);
    // Gives -1, 0 or 1 without computing x - y, which could overflow for a large positive and a
    // large negative value.
    return (x > y) - (x < y);
}

template <bool kProject>
void BM_Sort(benchmark::State &state, Pattern pattern) {
    const std::vector<int32> &input = Input(pattern);
    std::vector<int32> work(input.size());
    for (auto _ : state) {
        state.PauseTiming();
        // Sorting is in place, so without this copy every iteration after the first would be
        // handed sorted input.
        std::copy(input.begin(), input.end(), work.begin());
        state.ResumeTiming();
        if (kProject) {
            QSort(work.data(), kCount, sizeof(int32), CmpInt32);
        } else {
            qsort(work.data(), kCount, sizeof(int32), CmpInt32Reference);
        }
        benchmark::ClobberMemory();
    }
    if (!std::is_sorted(work.begin(), work.end())) state.SkipWithError("not sorted");
}

struct Named {
    const char *name;
    Pattern pattern;
};
const Named kPatterns[] = {
    {"random", kRandom}, {"sorted", kSorted}, {"reversed", kReversed}, {"distinct16", kDistinct16},
};

// Exists for its initialiser, which registers the benchmarks during static initialisation; each
// pattern travels as BM_Sort's extra argument.
const bool gRegistered = [] {
    for (const Named &p : kPatterns) {
        std::string base = std::string("qsort/") + p.name;
        benchmark::RegisterBenchmark((base + "/project").c_str(), BM_Sort<true>, p.pattern)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((base + "/reference").c_str(), BM_Sort<false>, p.pattern)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
