// Benchmarks of the numeric primitives called through their slots of the
// run-time routine table, as compiled code calls them: float32 and float64
// Add, Mul and Div beside the same operation behind a plain function
// pointer; RTfSinD and RTfPowxD beside the C library's sin and pow; extended
// Add, Mul and Div beside inline __float128 arithmetic.
// "<name>/project" beside "<name>/reference".
#include <benchmark/benchmark.h>

#include <math.h>

#include <string>

#include "app/rttable.h"
#include "runtime/numprims.h"

namespace {

constexpr int32 kValues = 64;

// Operands of a spread of magnitudes, none zero, the same in every precision.
template <typename T>
const T *Operands(int32 which) {
    static T values[2][kValues];
    static const bool filled = [] {
        for (int32 i = 0; i < kValues; i++) {
            values[0][i] = T(1.0 + i * 0.37);
            values[1][i] = T(0.5 + (kValues - i) * 0.11);
        }
        return true;
    }();
    (void)filled;
    return values[which];
}

// The routine's slot, found in the table by the routine's address so that
// the index is not a constant the compiler could see through; calls then
// load the slot, as code patched against the table does.
template <typename F>
int32 SlotOf(F *routine) {
    for (int32 i = 0; i < kQBRTSlots; i++)
        if (QBRTTable[i] == reinterpret_cast<QBRTProc>(routine)) return i;
    return -1;
}

template <typename T>
using Binary = void(const T *, const T *, T *);

// One binary routine of a table of routines, called through its entry on the
// operands in turn: the entry is loaded for every call, as code patched
// against the run-time routine table loads its slot. Both sides of a pair
// run this one loop, so that only the routine called differs.
template <typename T>
[[gnu::noinline]] void BM_Entry(benchmark::State &state, const QBRTProc *table, int32 entry) {
    if (entry < 0) {
        state.SkipWithError("no slot");
        return;
    }
    const T *a = Operands<T>(0), *b = Operands<T>(1);
    T r;
    int32 i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(table);
        reinterpret_cast<Binary<T> *>(table[entry])(&a[i], &b[i], &r);
        benchmark::DoNotOptimize(r);
        i = (i + 1) & (kValues - 1);
    }
}

// A routine through its slot of the run-time routine table.
template <typename T>
void BM_Slot(benchmark::State &state, Binary<T> *routine) {
    BM_Entry<T>(state, QBRTTable, SlotOf(routine));
}

// The same operation behind a plain function pointer, called by the same
// loop from a table of its own.
template <typename T>
[[gnu::noinline]] void PlainAdd(const T *a, const T *b, T *r) { *r = *a + *b; }
template <typename T>
[[gnu::noinline]] void PlainMul(const T *a, const T *b, T *r) { *r = *a * *b; }
template <typename T>
[[gnu::noinline]] void PlainDiv(const T *a, const T *b, T *r) { *r = *a / *b; }

template <typename T>
void BM_Pointer(benchmark::State &state, Binary<T> *plain) {
    const QBRTProc table[1] = {reinterpret_cast<QBRTProc>(plain)};
    BM_Entry<T>(state, table, 0);
}

// Extended arithmetic written inline. The operands are read through
// pointers the compiler cannot see into, not through copies passed to
// DoNotOptimize (whose memory form may leave a copy unwritten).
template <int32 kOp>
void BM_InlineExt(benchmark::State &state) {
    const floatExt *a = Operands<floatExt>(0), *b = Operands<floatExt>(1);
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    int32 i = 0;
    for (auto _ : state) {
        const floatExt x = a[i], y = b[i];
        floatExt r = kOp == 0 ? x + y : kOp == 1 ? x * y : x / y;
        benchmark::DoNotOptimize(r);
        i = (i + 1) & (kValues - 1);
    }
}

// RTfSinD through its slot beside sin, RTfPowxD beside pow.
void BM_SinSlot(benchmark::State &state) {
    using Unary = void(const float64 *, float64 *);
    const int32 slot = SlotOf(RTfSinD);
    if (slot < 0) {
        state.SkipWithError("no slot");
        return;
    }
    const float64 *a = Operands<float64>(0);
    float64 r;
    int32 i = 0;
    for (auto _ : state) {
        const QBRTProc *table = QBRTTable;
        benchmark::DoNotOptimize(table);
        reinterpret_cast<Unary *>(table[slot])(&a[i], &r);
        benchmark::DoNotOptimize(r);
        i = (i + 1) & (kValues - 1);
    }
}
void BM_SinLibrary(benchmark::State &state) {
    const float64 *a = Operands<float64>(0);
    benchmark::DoNotOptimize(a);
    int32 i = 0;
    for (auto _ : state) {
        float64 r = sin(a[i]);
        benchmark::DoNotOptimize(r);
        i = (i + 1) & (kValues - 1);
    }
}
void BM_PowLibrary(benchmark::State &state) {
    const float64 *a = Operands<float64>(0), *b = Operands<float64>(1);
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    int32 i = 0;
    for (auto _ : state) {
        float64 r = pow(a[i], b[i]);
        benchmark::DoNotOptimize(r);
        i = (i + 1) & (kValues - 1);
    }
}

// Registered by hand: the benchmark macros take no template names.
[[maybe_unused]] const bool gRegistered = [] {
    auto pair = [](const std::string &name, auto project, auto reference) {
        benchmark::RegisterBenchmark((name + "/project").c_str(), project);
        benchmark::RegisterBenchmark((name + "/reference").c_str(), reference);
    };
    pair("AddS", [](benchmark::State &s) { BM_Slot<float32>(s, RTfAddS); },
         [](benchmark::State &s) { BM_Pointer<float32>(s, PlainAdd<float32>); });
    pair("MulS", [](benchmark::State &s) { BM_Slot<float32>(s, RTfMulS); },
         [](benchmark::State &s) { BM_Pointer<float32>(s, PlainMul<float32>); });
    pair("DivS", [](benchmark::State &s) { BM_Slot<float32>(s, RTfDivS); },
         [](benchmark::State &s) { BM_Pointer<float32>(s, PlainDiv<float32>); });
    pair("AddD", [](benchmark::State &s) { BM_Slot<float64>(s, RTfAddD); },
         [](benchmark::State &s) { BM_Pointer<float64>(s, PlainAdd<float64>); });
    pair("MulD", [](benchmark::State &s) { BM_Slot<float64>(s, RTfMulD); },
         [](benchmark::State &s) { BM_Pointer<float64>(s, PlainMul<float64>); });
    pair("DivD", [](benchmark::State &s) { BM_Slot<float64>(s, RTfDivD); },
         [](benchmark::State &s) { BM_Pointer<float64>(s, PlainDiv<float64>); });
    pair("SinD", BM_SinSlot, BM_SinLibrary);
    pair("PowxD", [](benchmark::State &s) { BM_Slot<float64>(s, RTfPowxD); }, BM_PowLibrary);
    pair("AddX", [](benchmark::State &s) { BM_Slot<floatExt>(s, RTfAddX); }, BM_InlineExt<0>);
    pair("MulX", [](benchmark::State &s) { BM_Slot<floatExt>(s, RTfMulX); }, BM_InlineExt<1>);
    pair("DivX", [](benchmark::State &s) { BM_Slot<floatExt>(s, RTfDivX); }, BM_InlineExt<2>);
    return true;
}();

}  // namespace
