// Cost of flattening and unflattening typed data beside copying the same
// number of bytes with memcpy: a 1M-element array of doubles (one run of
// 8-byte swaps each way), a nested cluster of arrays (strings, numbers and an
// array of clusters that each hold an array), whose walk adds the
// per-element work of the descriptor, and 1M-element arrays of small flat
// clusters (project/reference at most 3). Arrays of clusters holding a string
// go beside the memcpy of their strings plus the flattening of the same
// array without the strings (at most 2). The size and flattening of a type
// nested 61 levels deep go beside those of one nested 8 levels (at most 20).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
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
    Bytes b(kTDMaxSize);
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

// Makes the string handle s hold text.
void SetString(UHandle s, std::string_view text) {
    DSSetHandleSize(s, 4 + int32(text.size()));
    StoreI32(*s, int32(text.size()));
    memcpy(*s + 4, text.data(), text.size());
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
            SetString(LoadHandleSlot(r), name);
            StoreI32(r + EltOffset(row, 1), i);
            FillArray(NthTDPtr(row, 2), r + EltOffset(row, 2), 2048, i);
        }
        made->Finish();
        return made;
    }();
    return *f;
}

// A 1M-element array of clusters of flat fields, filled with a pattern.
Fixture *FlatClusters(const char *text) {
    Fixture *made = new Fixture(text);
    FillArray(made->td.data(), made->value.data(), 1 << 20, 3);
    made->Finish();
    return made;
}
Fixture &ClustersI32U8Dbl() {
    static Fixture *f = FlatClusters("[]{i32, u8, dbl}");
    return *f;
}
Fixture &ClustersI32I16U8() {
    static Fixture *f = FlatClusters("[]{i32, i16, u8}");
    return *f;
}
Fixture &ClustersDblDbl() {
    static Fixture *f = FlatClusters("[]{dbl, dbl}");
    return *f;
}

// 100,000 clusters of a string of 8 to 39 bytes, an int32 and a double; and
// the same clusters without their strings, for the reference.
constexpr int32 kStringRows = 100000;
Fixture &ClustersWithStrings() {
    static Fixture *f = [] {
        Fixture *made = new Fixture("[]{string, i32, dbl}");
        ConstTDPtr elt = ArrayElement(made->td.data());
        uint8 *p = made->value.data();
        if (SetArraySizeFromTDPtr(elt, 1, p, kStringRows) != mgNoErr) abort();
        StoreI32(*LoadHandleSlot(p), kStringRows);
        int32 offset = AlignDatum(elt, 4), size = DataSize(elt);
        for (int32 i = 0; i < kStringRows; i++) {
            uint8 *r = *LoadHandleSlot(p) + offset + i * size;
            if (InflateDefData(elt, r) != mgNoErr) abort();
            std::string text(size_t(8 + i % 32), char('a' + i % 26));
            SetString(LoadHandleSlot(r), text);
            StoreI32(r + EltOffset(elt, 1), i);
            double d = i * 0.5;
            memcpy(r + EltOffset(elt, 2), &d, 8);
        }
        made->Finish();
        return made;
    }();
    return *f;
}
Fixture &ClustersWithoutStrings() {
    static Fixture *f = [] {
        Fixture *made = new Fixture("[]{i32, dbl}");
        FillArray(made->td.data(), made->value.data(), kStringRows, 4);
        made->Finish();
        return made;
    }();
    return *f;
}

// A cluster nested depth levels deep, {i32, string, {i32, string, ...}},
// each string holding a few bytes.
std::string NestedText(int32 depth) {
    return depth <= 1 ? "{i32, string}" : "{i32, string, " + NestedText(depth - 1) + "}";
}
void FillNested(ConstTDPtr td, uint8 *p, int32 level) {
    StoreI32(p, level);
    SetString(LoadHandleSlot(p + EltOffset(td, 1)), "abc");
    if (TDReadI16(td, 4) > 2) FillNested(NthTDPtr(td, 2), p + EltOffset(td, 2), level + 1);
}
Fixture *Deep(int32 depth) {
    Fixture *made = new Fixture(NestedText(depth).c_str());
    FillNested(made->td.data(), made->value.data(), 0);
    made->Finish();
    return made;
}
Fixture &Deep8() {
    static Fixture *f = Deep(8);
    return *f;
}
Fixture &Deep61() {
    static Fixture *f = Deep(61);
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

void Size(benchmark::State &state, Fixture &f) {
    for (auto _ : state) {
        int32 size = FlatSize(f.td.data(), f.value.data());
        if (size != int32(f.flat.size())) abort();
        benchmark::DoNotOptimize(size);
    }
}

// The strings' bytes copied one by one, as flattening them must at least.
void CopyStrings(Fixture &f, uint8 *out) {
    ConstTDPtr elt = ArrayElement(f.td.data());
    UHandle h = LoadHandleSlot(f.value.data());
    int32 offset = AlignDatum(elt, 4), size = DataSize(elt);
    for (int32 i = 0; i < kStringRows; i++) {
        UHandle s = LoadHandleSlot(*h + offset + i * size);
        int32 n = LoadI32(*s);
        memcpy(out, *s + 4, size_t(n));
        out += n;
    }
}
void FlattenStringsReference(benchmark::State &state) {
    Fixture &f = ClustersWithStrings(), &flat = ClustersWithoutStrings();
    for (auto _ : state) {
        CopyStrings(f, f.copy.data());
        UPtr end = FlattenData(flat.copy.data(), flat.td.data(), flat.value.data());
        benchmark::DoNotOptimize(end);
        benchmark::ClobberMemory();
    }
}
void UnflattenStringsReference(benchmark::State &state) {
    Fixture &f = ClustersWithStrings(), &flat = ClustersWithoutStrings();
    for (auto _ : state) {
        CopyStrings(f, f.copy.data());
        int32 taken = UnFlattenData(flat.flatHandle, 0, flat.td.data(), flat.value.data(), int32(flat.flat.size()), 0);
        if (taken != int32(flat.flat.size())) abort();
        benchmark::ClobberMemory();
    }
}

void BM_FlattenDoubles(benchmark::State &state) { Flatten(state, DoubleArray()); }
void BM_UnflattenDoubles(benchmark::State &state) { Unflatten(state, DoubleArray()); }
void BM_CopyDoubles(benchmark::State &state) { Copy(state, DoubleArray()); }
void BM_FlattenNested(benchmark::State &state) { Flatten(state, NestedCluster()); }
void BM_UnflattenNested(benchmark::State &state) { Unflatten(state, NestedCluster()); }
void BM_CopyNested(benchmark::State &state) { Copy(state, NestedCluster()); }

void BM_FlattenA(benchmark::State &state) { Flatten(state, ClustersI32U8Dbl()); }
void BM_UnflattenA(benchmark::State &state) { Unflatten(state, ClustersI32U8Dbl()); }
void BM_CopyA(benchmark::State &state) { Copy(state, ClustersI32U8Dbl()); }
void BM_FlattenB(benchmark::State &state) { Flatten(state, ClustersI32I16U8()); }
void BM_UnflattenB(benchmark::State &state) { Unflatten(state, ClustersI32I16U8()); }
void BM_CopyB(benchmark::State &state) { Copy(state, ClustersI32I16U8()); }
void BM_FlattenC(benchmark::State &state) { Flatten(state, ClustersDblDbl()); }
void BM_UnflattenC(benchmark::State &state) { Unflatten(state, ClustersDblDbl()); }
void BM_CopyC(benchmark::State &state) { Copy(state, ClustersDblDbl()); }
void BM_FlattenStrings(benchmark::State &state) { Flatten(state, ClustersWithStrings()); }
void BM_UnflattenStrings(benchmark::State &state) { Unflatten(state, ClustersWithStrings()); }
void BM_SizeDeep61(benchmark::State &state) { Size(state, Deep61()); }
void BM_SizeDeep8(benchmark::State &state) { Size(state, Deep8()); }
void BM_FlattenDeep61(benchmark::State &state) { Flatten(state, Deep61()); }
void BM_FlattenDeep8(benchmark::State &state) { Flatten(state, Deep8()); }

}  // namespace

BENCHMARK(BM_FlattenDoubles)->Name("flatten/doubles/project");
BENCHMARK(BM_CopyDoubles)->Name("flatten/doubles/reference");
BENCHMARK(BM_UnflattenDoubles)->Name("unflatten/doubles/project");
BENCHMARK(BM_CopyDoubles)->Name("unflatten/doubles/reference");
BENCHMARK(BM_FlattenNested)->Name("flatten/nested/project");
BENCHMARK(BM_CopyNested)->Name("flatten/nested/reference");
BENCHMARK(BM_UnflattenNested)->Name("unflatten/nested/project");
BENCHMARK(BM_CopyNested)->Name("unflatten/nested/reference");
BENCHMARK(BM_FlattenA)->Name("flatten/cluster-i32-u8-dbl/project");
BENCHMARK(BM_CopyA)->Name("flatten/cluster-i32-u8-dbl/reference");
BENCHMARK(BM_UnflattenA)->Name("unflatten/cluster-i32-u8-dbl/project");
BENCHMARK(BM_CopyA)->Name("unflatten/cluster-i32-u8-dbl/reference");
BENCHMARK(BM_FlattenB)->Name("flatten/cluster-i32-i16-u8/project");
BENCHMARK(BM_CopyB)->Name("flatten/cluster-i32-i16-u8/reference");
BENCHMARK(BM_UnflattenB)->Name("unflatten/cluster-i32-i16-u8/project");
BENCHMARK(BM_CopyB)->Name("unflatten/cluster-i32-i16-u8/reference");
BENCHMARK(BM_FlattenC)->Name("flatten/cluster-dbl-dbl/project");
BENCHMARK(BM_CopyC)->Name("flatten/cluster-dbl-dbl/reference");
BENCHMARK(BM_UnflattenC)->Name("unflatten/cluster-dbl-dbl/project");
BENCHMARK(BM_CopyC)->Name("unflatten/cluster-dbl-dbl/reference");
BENCHMARK(BM_FlattenStrings)->Name("flatten/cluster-string-i32-dbl/project");
BENCHMARK(FlattenStringsReference)->Name("flatten/cluster-string-i32-dbl/reference");
BENCHMARK(BM_UnflattenStrings)->Name("unflatten/cluster-string-i32-dbl/project");
BENCHMARK(UnflattenStringsReference)->Name("unflatten/cluster-string-i32-dbl/reference");
BENCHMARK(BM_SizeDeep61)->Name("flatsize/depth61-vs-8/project");
BENCHMARK(BM_SizeDeep8)->Name("flatsize/depth61-vs-8/reference");
BENCHMARK(BM_FlattenDeep61)->Name("flatten/depth61-vs-8/project");
BENCHMARK(BM_FlattenDeep8)->Name("flatten/depth61-vs-8/reference");
