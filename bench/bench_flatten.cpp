// Cost of flattening and unflattening typed data beside copying the same
// number of bytes with memcpy: a 1M-element array of doubles (one run of
// 8-byte swaps each way), and a nested cluster of arrays (strings, numbers
// and an array of clusters that each hold an array), whose walk adds the
// per-element work of the descriptor. Flattening should reach half of
// memcpy's bandwidth or better (project/reference at most 2).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/benchstart.h"
#include "platform/qbmemory.h"
#include "types/datamgr.h"
#include "types/flatten.h"
#include "types/tdtable.h"
#include "types/typedesc.h"
#include "types/typesstartup.h"

namespace {

typedef std::vector<uint8> Bytes;

Bytes Descriptor(const char *text) {
    Bytes b(512);
    int32 n = TDBuildFromNotation(text, b.data(), int32(b.size()));
    if (n <= 0) abort();
    b.resize(size_t(n));
    return b;
}

// Makes the array handle in slot hold count elements of elemSize bytes,
// filled with a pattern, for one dimension.
void FillArray(ConstTDPtr arrayTD, void *slot, int32 count, int32 seed) {
    ConstTDPtr elt = ArrayElement(arrayTD);
    if (SetArraySizeFromTDPtr(elt, 1, slot, count) != mgNoErr) abort();
    UHandle h = LoadHandleSlot(slot);
    StoreI32(*h, count);
    int32 offset = AlignDatum(elt, 4), size = DataSize(elt);
    for (int64 i = 0; i < int64(count) * size; i++) (*h)[offset + i] = uint8(i * 31 + seed);
}

// The byte offset of element i of a cluster value.
int32 EltOffset(ConstTDPtr cluster, int32 i) {
    int32 offset = 0;
    for (int32 j = 0; j < i; j++) offset = AlignDatum(NthTDPtr(cluster, j), offset) + DataSize(NthTDPtr(cluster, j));
    return AlignDatum(NthTDPtr(cluster, i), offset);
}

// One value of a type with its flattened form and a buffer to write into.
struct Fixture {
    Bytes td;
    std::vector<uint8> value;
    Bytes flat;
    UHandle flatHandle = nullptr;
    std::vector<uint8> copy;

    explicit Fixture(const char *text) : td(Descriptor(text)) {
        EnsurePlatform(PlatformLevel::cookies);
        if (InitTypes() != mgNoErr) abort();
        value.assign(size_t(DataSize(td.data())), 0);
        if (InflateDefData(td.data(), value.data()) != mgNoErr) abort();
    }
    void Finish() {
        flat.resize(size_t(FlatSize(td.data(), value.data())));
        FlattenData(flat.data(), td.data(), value.data());
        flatHandle = AZNewHandle(int32(flat.size()));
        memcpy(*flatHandle, flat.data(), flat.size());
        copy.resize(flat.size());
    }
};

Fixture &DoubleArray() {
    static Fixture *f = [] {
        Fixture *made = new Fixture("[]dbl");
        FillArray(made->td.data(), made->value.data(), 1 << 20, 1);
        made->Finish();
        return made;
    }();
    return *f;
}

// A cluster of arrays: 64 rows, each a cluster of a name, an id and an array
// of 2048 doubles, beside a 64K-element array of int32.
Fixture &NestedCluster() {
    static Fixture *f = [] {
        Fixture *made = new Fixture("{[]{string, i32, []dbl}, []i32}");
        ConstTDPtr cluster = made->td.data();
        ConstTDPtr rows = NthTDPtr(cluster, 0), ints = NthTDPtr(cluster, 1);
        uint8 *p = made->value.data();
        FillArray(ints, p + EltOffset(cluster, 1), 1 << 16, 2);
        ConstTDPtr row = rows + 6 + 4;
        if (SetArraySizeFromTDPtr(row, 1, p, 64) != mgNoErr) abort();
        UHandle h = LoadHandleSlot(p);
        StoreI32(*h, 64);
        int32 offset = AlignDatum(row, 4), size = DataSize(row);
        for (int32 i = 0; i < 64; i++) {
            uint8 *r = *LoadHandleSlot(p) + offset + i * size;
            if (InflateDefData(row, r) != mgNoErr) abort();
            std::string name = "row " + std::to_string(i);
            UHandle s = LoadHandleSlot(r);
            DSSetHandleSize(s, 4 + int32(name.size()));
            StoreI32(*s, int32(name.size()));
            memcpy(*s + 4, name.data(), name.size());
            StoreI32(r + EltOffset(row, 1), i);
            FillArray(NthTDPtr(row, 2), r + EltOffset(row, 2), 2048, i);
        }
        made->Finish();
        return made;
    }();
    return *f;
}

void Flatten(benchmark::State &state, Fixture &f) {
    for (auto _ : state) {
        UPtr end = FlattenData(f.copy.data(), f.td.data(), f.value.data());
        benchmark::DoNotOptimize(end);
        benchmark::ClobberMemory();
    }
    if (f.copy != f.flat) abort();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.flat.size()));
}

void Unflatten(benchmark::State &state, Fixture &f) {
    for (auto _ : state) {
        int32 taken = UnFlattenData(f.flatHandle, 0, f.td.data(), f.value.data(), int32(f.flat.size()), 0);
        if (taken != int32(f.flat.size())) abort();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.flat.size()));
}

void Copy(benchmark::State &state, Fixture &f) {
    for (auto _ : state) {
        memcpy(f.copy.data(), f.flat.data(), f.flat.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.flat.size()));
}

void BM_FlattenDoubles(benchmark::State &state) { Flatten(state, DoubleArray()); }
void BM_UnflattenDoubles(benchmark::State &state) { Unflatten(state, DoubleArray()); }
void BM_CopyDoubles(benchmark::State &state) { Copy(state, DoubleArray()); }
void BM_FlattenNested(benchmark::State &state) { Flatten(state, NestedCluster()); }
void BM_UnflattenNested(benchmark::State &state) { Unflatten(state, NestedCluster()); }
void BM_CopyNested(benchmark::State &state) { Copy(state, NestedCluster()); }

}  // namespace

BENCHMARK(BM_FlattenDoubles)->Name("flatten/doubles/project");
BENCHMARK(BM_CopyDoubles)->Name("flatten/doubles/reference");
BENCHMARK(BM_UnflattenDoubles)->Name("unflatten/doubles/project");
BENCHMARK(BM_CopyDoubles)->Name("unflatten/doubles/reference");
BENCHMARK(BM_FlattenNested)->Name("flatten/nested/project");
BENCHMARK(BM_CopyNested)->Name("flatten/nested/reference");
BENCHMARK(BM_UnflattenNested)->Name("unflatten/nested/project");
BENCHMARK(BM_CopyNested)->Name("unflatten/nested/reference");
