// Cost of finding a loaded resource by type and id in a large resource file,
// against a hash map keyed by (type, id) holding the same entries: a file of
// 10,000 resources of a few types with spread ids, opened as a memory image,
// and one fixed pseudo-random sequence of present keys on both sides.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "bench/benchstart.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbrsrc.h"

namespace {

constexpr int32 kResources = 10000;
constexpr size_t kLookups = 4096;
const uint32 kTypes[] = {FourCC("STR#"), FourCC("VICD"), FourCC("LIBD"), FourCC("icl8"), FourCC("PTH#")};
constexpr int32 kTypeCount = int32(sizeof kTypes / sizeof kTypes[0]);

struct Key {
    uint32 type;
    int32 id;
};

typedef std::vector<uint8> Bytes;

void PutBE32(Bytes &b, uint32 v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(uint8(v >> s));
}

void EnsureResources() { EnsurePlatform(PlatformLevel::resources); }

// The keys of the file (per type, ascending ids spread over the whole int32
// range) and the sequence of lookups, both fixed by the seed.
struct Fixture {
    std::vector<std::vector<int32>> ids;   // per type, ascending
    std::vector<Key> lookups;
    RsrcFileRefnum ref = kNoRsrcFile;

    Fixture() {
        std::mt19937 rng(20261214);
        std::uniform_int_distribution<int32> anyId(INT32_MIN, INT32_MAX);
        ids.resize(kTypeCount);
        std::unordered_set<uint64> seen;
        for (int32 i = 0; i < kResources; i++) {
            int32 t = i % kTypeCount;
            int32 id = 0;
            do id = anyId(rng);
            while (!seen.insert(uint64(kTypes[t]) << 32 | uint32(id)).second);
            ids[t].push_back(id);
        }
        for (auto &list : ids) std::sort(list.begin(), list.end());
        std::uniform_int_distribution<int32> anyType(0, kTypeCount - 1);
        for (size_t i = 0; i < kLookups; i++) {
            int32 t = anyType(rng);
            std::uniform_int_distribution<size_t> anyIndex(0, ids[t].size() - 1);
            lookups.push_back({kTypes[t], ids[t][anyIndex(rng)]});
        }
        Open();
    }

    // Lays the file out as this system writes it (header, 8-byte items, map)
    // and opens it as a memory image, every resource loaded.
    void Open() {
        Bytes data;
        for (int32 i = 0; i < kResources; i++) {
            PutBE32(data, 4);
            PutBE32(data, uint32(i));
        }
        Bytes map(44, 0);
        PutBE32(map, 52);   // type-list offset
        PutBE32(map, 0);    // name-list offset: no names
        PutBE32(map, uint32(kTypeCount - 1));
        uint32 refOff = uint32(4 + 12 * kTypeCount);
        for (int32 t = 0; t < kTypeCount; t++) {
            PutBE32(map, kTypes[t]);
            PutBE32(map, uint32(ids[t].size() - 1));
            PutBE32(map, refOff);
            refOff += uint32(20 * ids[t].size());
        }
        uint32 item = 0;
        for (int32 t = 0; t < kTypeCount; t++)
            for (int32 id : ids[t]) {
                PutBE32(map, uint32(id));
                PutBE32(map, uint32(-1));
                PutBE32(map, 0);
                PutBE32(map, 8 * item++);
                PutBE32(map, 0);
            }
        Bytes file;
        file.insert(file.end(), {'R', 'S', 'R', 'C', 0x0D, 0x0A, 0, 3, 'A', 'P', 'P', 'L', 'Q', 'R', 'B', 'T'});
        PutBE32(file, uint32(32 + data.size()));
        PutBE32(file, uint32(map.size()));
        PutBE32(file, 32);
        PutBE32(file, uint32(data.size()));
        file.insert(file.end(), data.begin(), data.end());
        file.insert(file.end(), map.begin(), map.end());

        UHandle image = AZNewHandle(int32(file.size()));
        if (!image) abort();
        memcpy(*image, file.data(), file.size());
        if (ROpenFileRefnum(nullptr, kRsrcOpenReadOnly, &ref, nullptr, nullptr, image) != mgNoErr) abort();
        for (int32 t = 0; t < kTypeCount; t++)
            for (int32 id : ids[t]) {
                UHandle h = nullptr;
                if (RGet(ref, kTypes[t], id, &h) != mgNoErr) abort();
            }
    }
};

const Fixture &TheFixture() {
    EnsureResources();
    static const Fixture fixture;
    return fixture;
}

void BM_GetProject(benchmark::State &state) {
    const Fixture &f = TheFixture();
    size_t i = 0;
    for (auto _ : state) {
        const Key &k = f.lookups[i];
        UHandle h = nullptr;
        MgErr err = RGet(f.ref, k.type, k.id, &h);
        benchmark::DoNotOptimize(err);
        benchmark::DoNotOptimize(h);
        i = (i + 1) % kLookups;
    }
}

// What the reference holds per key: what a reference entry holds beside its
// id and type.
struct Entry {
    UHandle handle;
    uint32 attrs;
    uint32 dataOffset;
    int32 nameOffset;
};

void BM_GetReference(benchmark::State &state) {
    const Fixture &f = TheFixture();
    std::unordered_map<uint64, Entry> table;
    for (int32 t = 0; t < kTypeCount; t++)
        for (int32 id : f.ids[t]) {
            UHandle h = nullptr;
            RGet(f.ref, kTypes[t], id, &h);
            table[uint64(kTypes[t]) << 32 | uint32(id)] = Entry{h, 0, 0, -1};
        }
    size_t i = 0;
    for (auto _ : state) {
        const Key &k = f.lookups[i];
        auto it = table.find(uint64(k.type) << 32 | uint32(k.id));
        UHandle h = it == table.end() ? nullptr : it->second.handle;
        benchmark::DoNotOptimize(h);
        i = (i + 1) % kLookups;
    }
}

BENCHMARK(BM_GetProject)->Name("rsrc/get_10k/project");
BENCHMARK(BM_GetReference)->Name("rsrc/get_10k/reference");

}  // namespace
