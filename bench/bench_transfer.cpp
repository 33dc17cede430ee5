// Cost of the common indicator write of compiled code: WriteDCOTransferData
// of a flat value equal to the one already in the transfer slot, in a
// threaded data space (the record's mutex taken), beside a lock of a mutex,
// a memcmp of the same bytes and the unlock.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "bench/benchstart.h"
#include "exec/execsys.h"
#include "exec/transfer.h"
#include "platform/qbmemory.h"
#include "platform/qbthread.h"

namespace {

constexpr int32 kMaxLength = 256;

struct Fixture {
    UHandle dsh = nullptr;
    DCOTransferRec *rec = nullptr;
    uint8 *operand = nullptr;
    uint8 value[kMaxLength] = {};
    ThMutex mutex = nullptr;
};

Fixture &Setup() {
    static Fixture f;
    static std::once_flag once;
    std::call_once(once, [] {
        EnsurePlatform(PlatformLevel::complete);
        const int32 saved = gThreadedApp;
        gThreadedApp = 1;
        f.dsh = DSNewHClr(int32(sizeof(DataSpace)) + kDCOTransferHeadSize + 5 * kMaxLength);
        if (!f.dsh) abort();
        DataSpace *ds = reinterpret_cast<DataSpace *>(*f.dsh);
        ds->self = f.dsh;
        ds->threadedApp = 1;
        ds->panelUpdate = 1;
        f.rec = reinterpret_cast<DCOTransferRec *>(*f.dsh + sizeof(DataSpace));
        if (InitDisposeDCOOpDataFlags(f.rec, 1) != mgNoErr || !f.rec->opRights) abort();
        if (ThMutexCreate(&f.mutex, nullptr) != mgNoErr) abort();
        gThreadedApp = saved;
        f.operand = reinterpret_cast<uint8 *>(f.rec) + kDCOTransferHeadSize;
        for (int32 i = 0; i < kMaxLength; i++) f.value[i] = uint8(i * 7);
    });
    return f;
}

// The value already sits in the transfer slot, shown: nothing to copy.
void BM_WriteUnchangedProject(benchmark::State &state) {
    Fixture &f = Setup();
    const int32 length = int32(state.range(0));
    DataSpace *ds = reinterpret_cast<DataSpace *>(*f.dsh);
    memcpy(f.operand + 3 * length, f.value, size_t(length));
    f.rec->flags = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(WriteDCOTransferData(ds, 0, f.rec, f.operand, f.value, length, 1, kDCOToDisplay));
}

void BM_WriteUnchangedReference(benchmark::State &state) {
    Fixture &f = Setup();
    const int32 length = int32(state.range(0));
    memcpy(f.operand + 3 * length, f.value, size_t(length));
    for (auto _ : state) {
        ThMutexAcquire(f.mutex);
        benchmark::DoNotOptimize(memcmp(f.value, f.operand + 3 * length, size_t(length)));
        ThMutexRelease(f.mutex);
    }
}

}  // namespace

BENCHMARK(BM_WriteUnchangedProject)->Name("transfer/write_unchanged/project")->Arg(8)->Arg(256);
BENCHMARK(BM_WriteUnchangedReference)->Name("transfer/write_unchanged/reference")->Arg(8)->Arg(256);
