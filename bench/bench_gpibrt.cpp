// 10,000 synchronous writes and reads of 64 bytes through the GPIB run-time
// routines (TradGPIBWrite and TradGPIBRead, each under gGPIBMutex with the
// board's unit, its cached device descriptor and the string's handle) to the
// simulated instrument, which echoes what it is sent, beside the same pairs
// of ibwrt and ibrd on a descriptor opened once, the calls that the
// routines make.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "bench/benchstart.h"
#include "instruments/gpib.h"
#include "instruments/gpibrt.h"
#include "instruments/sbdoor.h"
#include "instruments/simboard.h"
#include "loader/loaderstartup.h"
#include "platform/qbmemory.h"

namespace {

constexpr int32 kBytes = 64;
constexpr int32 kPairs = 10000;

// The engine started (for gGPIBMutex), the simulated board as the door, its
// bus as at start, and the message: 63 letters and a line feed.
struct Bench {
    uint8 out[kBytes];
    uint8 in[kBytes];
    Bench() {
        static const bool started = [] {
            BenchArgv args;
            if (LoaderStartUp(3, args.argv, nullptr, nullptr) != mgNoErr) abort();
            return true;
        }();
        (void)started;
        GPIBOffline();
        SbSetDoor(&kSimBoardDoor);
        SimBoardReset();
        for (int32 i = 0; i < kBytes - 1; i++) out[i] = uint8('a' + i % 26);
        out[kBytes - 1] = '\n';
    }
};

// A string handle of the data space's kind holding bytes.
LStrHandle NewString(const uint8 *bytes, int32 n) {
    UHandle h = DSNewHandle(int32(sizeof(int32)) + n);
    if (!h) abort();
    memcpy(*h, &n, sizeof n);
    memcpy(*h + sizeof n, bytes, size_t(n));
    return reinterpret_cast<LStrHandle>(h);
}

void WriteReadProject(benchmark::State &state) {
    Bench b;
    LStrHandle out = NewString(b.out, kBytes), in = NewString(b.in, 0);
    GPIBCallRec rec{};
    for (auto _ : state) {
        rec.phase = kGPIBPhaseSync;
        if (TradGPIBWrite(0, 1, out, -1, 0, nullptr, &rec) || rec.err) abort();
        if (TradGPIBRead(0, 1, in, -1, 0, kBytes, nullptr, &rec) || rec.err || (*in)->cnt != kBytes) abort();
        benchmark::DoNotOptimize(**in);
    }
    DSDisposeHandle(reinterpret_cast<UHandle>(out));
    DSDisposeHandle(reinterpret_cast<UHandle>(in));
}

void WriteReadReference(benchmark::State &state) {
    Bench b;
    const int32 ud = ibdev(0, 1, 0, 13, 1, 0);
    if (ud < 0) abort();
    for (auto _ : state) {
        if (ibwrt(ud, b.out, kBytes) & kGPIBStaErr) abort();
        if ((ibrd(ud, b.in, kBytes) & kGPIBStaErr) || ibcnt != kBytes) abort();
        benchmark::DoNotOptimize(b.in);
    }
    ibonl(ud, 0);
}

BENCHMARK(WriteReadProject)->Name("gpibrt/wrtrd64/project")->Iterations(kPairs);
BENCHMARK(WriteReadReference)->Name("gpibrt/wrtrd64/reference")->Iterations(kPairs);

}  // namespace
