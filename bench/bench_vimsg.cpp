// A VI server property reply of 20 entries of mixed types (strings, u32s,
// booleans, enumerations, a path, a rectangle, a list of strings), written
// by SendParamVector and read back into the same vector by
// RcvParamVectorReply, beside writing the same 20 descriptors and values
// with FlattenData2 alone and reading them back with UnFlatten into fresh
// storage that replaces the old, as the codec does. The codec adds the
// framing, the wire conversions and the checks of every descriptor.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/benchstart.h"
#include "platform/qbmemory.h"
#include "platform/qbpath.h"
#include "server/classtable.h"
#include "server/vimsg.h"
#include "types/datamgr.h"
#include "types/flatten.h"

namespace {

// Application properties: strings 0, 1, 2, 6, 7; u32s 9, 10, 11; booleans
// 12-16; enumerations 3, 4, 5; a path 25; a rectangle 33; string lists 8, 26.
constexpr int32 kIds[20] = {0, 1, 2, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16, 3, 4, 5, 25, 33, 8, 26};

struct Fixture {
    AttrVectorEntry e[20];
    ConstTDPtr td[20];
    Fixture() {
        EnsurePlatform(PlatformLevel::resources);
        for (int32 i = 0; i < 20; i++) {
            td[i] = QBPropTdp(kQBClassApp, kIds[i]);
            if (!td[i]) abort();
            UPtr p = AZNewPClr(DataSize(td[i]));
            if (!p || InflateDefData(td[i], p) != mgNoErr) abort();
            e[i] = AttrVectorEntry{1, kIds[i], p};
        }
        for (int32 i = 0; i < 5; i++) {
            static const char kText[] = "a value of some thirty bytes..";
            UHandle h = DSNewHandle(4 + 30);
            if (!h) abort();
            StoreI32(*h, 30);
            memcpy(*h + 4, kText, 30);
            DeflateData(td[i], static_cast<UPtr>(e[i].storage), static_cast<UPtr>(e[i].storage) + DataSize(td[i]));
            StoreHandleSlot(e[i].storage, h);
        }
        for (int32 i = 5; i < 8; i++) *static_cast<uint32 *>(e[i].storage) = 1000u * uint32(i);
        FPath path = nullptr;
        if (FTextToPath("/usr/local/quarbit/vi.lib", 25, &path) != mgNoErr) abort();
        DeflateData(td[16], static_cast<UPtr>(e[16].storage), static_cast<UPtr>(e[16].storage) + DataSize(td[16]));
        StoreHandleSlot(e[16].storage, reinterpret_cast<UHandle>(path));
    }
};

Fixture &Bench() {
    static Fixture f;
    return f;
}

void BM_Codec(benchmark::State &state) {
    Fixture &f = Bench();
    TSMsg m;
    UHandle data = DSNewHandle(0);
    for (auto _ : state) {
        if (SendParamVector(kTSAppPropReply, 1, TSVectorHead{}, 0, 20, f.e, &m) != mgNoErr) abort();
        const int32 len = int32(m.size()) - kTSHeaderSize;
        if (DSSetHandleSize(data, len) != mgNoErr) abort();
        memcpy(*data, m.data() + kTSHeaderSize, size_t(len));
        if (RcvParamVectorReply(kTSAppPropReply, data, len, 0, 20, f.e, nullptr, nullptr) != mgNoErr) abort();
        benchmark::DoNotOptimize(*data);
    }
    DSDisposeHandle(data);
}
BENCHMARK(BM_Codec)->Name("vimsg/20_properties/project");

void BM_Flatten(benchmark::State &state) {
    Fixture &f = Bench();
    std::vector<uint8> buf;
    UHandle data = DSNewHandle(0);
    for (auto _ : state) {
        buf.clear();
        for (int32 i = 0; i < 20; i++) {
            const int32 tdSize = TDSize(f.td[i]);
            const int32 flat = FlatSize2(f.td[i], f.e[i].storage, 0);
            const size_t at = buf.size();
            buf.resize(at + size_t(tdSize + flat));
            memcpy(buf.data() + at, f.td[i], size_t(tdSize));
            FlattenData2(buf.data() + at + tdSize, f.td[i], f.e[i].storage, 0);
        }
        if (DSSetHandleSize(data, int32(buf.size())) != mgNoErr) abort();
        memcpy(*data, buf.data(), buf.size());
        int32 pos = 0;
        for (int32 i = 0; i < 20; i++) {
            const int32 size = DataSize(f.td[i]);
            pos += TDSize(f.td[i]);
            UPtr p = AZNewPClr(size);
            const int32 used = UnFlatten(data, pos, f.td[i], p, int32(buf.size()) - pos, 0);
            if (used > int32(buf.size()) - pos) abort();
            pos += used;
            UPtr old = static_cast<UPtr>(f.e[i].storage);
            DeflateData(f.td[i], old, old + size);
            memcpy(old, p, size_t(size));
            AZDisposePtr(p);
        }
        benchmark::DoNotOptimize(*data);
    }
    DSDisposeHandle(data);
}
BENCHMARK(BM_Flatten)->Name("vimsg/20_properties/reference");

}  // namespace
