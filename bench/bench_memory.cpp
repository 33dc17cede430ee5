// Cost of the memory manager's handles against the C library allocator they
// are built on: new/resize/dispose cycles of a few sizes in both zones, and
// the validation that every handle operation starts with.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbstartup.h"

namespace {

// The platform up to the memory manager, through the program's start-up,
// with no preference file of the user's.
void EnsureMemory() {
    static const bool ready = [] {
        char program[] = "quarbit", pref[] = "-pref", none[] = "";
        char *argv[] = {program, pref, none, nullptr};
        return PlatformStartUp(3, argv, PlatformLevel::memory, nullptr, nullptr) == mgNoErr;
    }();
    if (!ready) abort();
}

template <UHandle (*New)(int32), MgErr (*SetSize)(UHandle, int32), MgErr (*Dispose)(UHandle)>
void BM_HandleCycle(benchmark::State &state) {
    EnsureMemory();
    const int32 size = int32(state.range(0));
    for (auto _ : state) {
        UHandle h = New(size);
        benchmark::DoNotOptimize(h);
        SetSize(h, size * 2);
        Dispose(h);
    }
}

void BM_MallocCycle(benchmark::State &state) {
    const size_t size = size_t(state.range(0));
    for (auto _ : state) {
        void *p = malloc(size);
        benchmark::DoNotOptimize(p);
        p = realloc(p, size * 2);
        benchmark::DoNotOptimize(p);
        free(p);
    }
}

// Alternates between handles in two master-pointer blocks so that the
// zone's two-slot cache is exercised rather than one slot only.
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

BENCHMARK(BM_HandleCycle<AZNewHandle, AZSetHandleSize, AZDisposeHandle>)->Arg(16)->Arg(256)->Arg(4096)->Arg(65536);
BENCHMARK(BM_HandleCycle<DSNewHandle, DSSetHandleSize, DSDisposeHandle>)->Arg(16)->Arg(256)->Arg(4096)->Arg(65536);
BENCHMARK(BM_MallocCycle)->Arg(16)->Arg(256)->Arg(4096)->Arg(65536);
BENCHMARK(BM_GetHandleSize);

}  // namespace
