// 1 KiB written and read back with ibwrt and ibrd, through the dispatch and
// the local-board back end to the simulated board, beside the same two
// requests passed to the simulated driver's ioctl directly with blocks filled
// the same way. The simulated instrument echoes what it is sent.
#include <benchmark/benchmark.h>

#include <fcntl.h>

#include <cstdlib>

#include "instruments/gpib.h"
#include "instruments/sbdoor.h"
#include "instruments/simboard.h"

namespace {

constexpr int32 kBytes = 1024;

// The simulated board as the door, its bus as at start, and a device at
// primary address 1 of board 0.
struct Bench {
    int32 ud = -1;
    uint8 out[kBytes];
    uint8 in[kBytes];
    Bench() {
        SbSetDoor(&kSimBoardDoor);
        SimBoardReset();
        ud = ibdev(0, 1, 0, 13, 1, 0);
        if (ud < 0) abort();
        for (int32 i = 0; i < kBytes; i++) out[i] = uint8('a' + i % 26);
    }
};

void WriteReadProject(benchmark::State &state) {
    Bench b;
    for (auto _ : state) {
        if (ibwrt(b.ud, b.out, kBytes) & kGPIBStaErr) abort();
        if ((ibrd(b.ud, b.in, kBytes) & kGPIBStaErr) || ibcnt != kBytes) abort();
        benchmark::DoNotOptimize(b.in);
    }
}

void WriteReadReference(benchmark::State &state) {
    Bench b;
    const int fd = kSimBoardDoor.open(kSbDriverPath, O_RDWR | O_CLOEXEC);
    if (fd < 0) abort();
    for (auto _ : state) {
        SbArg w{};
        w.size = int32(sizeof w);
        w.ud = b.ud;
        w.buffer = b.out;
        w.value = kBytes;
        if (kSimBoardDoor.ioctl(fd, kSbWrt, &w) != 0 || (w.status & kGPIBStaErr)) abort();
        SbArg r{};
        r.size = int32(sizeof r);
        r.ud = b.ud;
        r.buffer = b.in;
        r.value = kBytes;
        if (kSimBoardDoor.ioctl(fd, kSbRd, &r) != 0 || (r.status & kGPIBStaErr) || r.count != kBytes) abort();
        benchmark::DoNotOptimize(b.in);
    }
    kSimBoardDoor.close(fd);
}

BENCHMARK(WriteReadProject)->Name("gpib/wrtrd1k/project");
BENCHMARK(WriteReadReference)->Name("gpib/wrtrd1k/reference");

}  // namespace
