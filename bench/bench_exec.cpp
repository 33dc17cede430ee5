// The Exec loop's costs: one yield-and-resume cycle of a clump on the
// user-interface context, plain and as a clump made by the clump-code tool,
// and a hand-off between two clumps on two worker slots beside a
// condition-variable ping-pong between two std::threads.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/benchstart.h"
#include "exec/codeblock.h"
#include "exec/dataspace.h"
#include "exec/execloop.h"
#include "exec/execsys.h"
#include "exec/viaccess.h"
#include "platform/qbconfig.h"
#include "platform/qbmemory.h"

namespace {

constexpr int32 kCycles = 1000;  // yields, or round trips, per iteration

// The preference store started from the given lines of a file of our own.
void StartPreferences(const std::string &lines) {
    char name[] = "/tmp/qbbenchprefXXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) abort();
    if (write(fd, lines.data(), lines.size()) != ssize_t(lines.size())) abort();
    close(fd);
    char program[] = "quarbit", pref[] = "-pref";
    char *argv[] = {program, pref, name, nullptr};
    CfgInit(3, argv);
    unlink(name);
}

// An engine for one benchmark; the data spaces its clumps belong to.
struct BenchEngine {
    explicit BenchEngine(const std::string &prefs) {
        EnsurePlatform(PlatformLevel::complete);
        StartPreferences(prefs);
        if (InitExec() != mgNoErr) abort();
    }
    ~BenchEngine() { FinishExec(); }
};

struct BenchDataSpace {
    UHandle dsh = DSNewHClr(int32(sizeof(DataSpace) + 2 * sizeof(QE)));
    explicit BenchDataSpace(int32 slot) {
        if (!dsh) abort();
        DataSpace *d = ds();
        d->self = dsh;
        d->priority = d->effPriority = 1;
        d->prefExecSystem = -1;
        d->resolvedSlot = slot;
        d->magic = kMagicDATA;
    }
    ~BenchDataSpace() { DSDisposeHandle(dsh); }
    DataSpace *ds() const { return reinterpret_cast<DataSpace *>(*dsh); }
    QE *Clump(int32 i, QBCodeAddr resume) {
        QE *qe = reinterpret_cast<QE *>(*dsh + sizeof(DataSpace)) + i;
        *qe = QE{};
        qe->magic = kMagicQELM;
        qe->ds = ds();
        qe->resume = resume;
        return qe;
    }
};

// Seconds per cycle (a yield and resume, or a round trip), printed as, e.g.,
// "21n"; every benchmark of the program reports it, as the CSV output needs.
void SetPerCycle(benchmark::State &state) {
    state.counters["per_cycle"] = benchmark::Counter(
        kCycles, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// ---- One yield-and-resume cycle ----

int32 gYieldsLeft = 0;

extern "C" QBCodeAddr YieldingClump(QE *) {
    return --gYieldsLeft > 0 ? reinterpret_cast<QBCodeAddr>(YieldingClump) : 0;
}

void BM_ExecYield(benchmark::State &state) {
    BenchEngine engine("*ESys.StdNParallel: 0\n");
    BenchDataSpace space(0);
    QE *qe = space.Clump(0, 0);
    for (auto _ : state) {
        gYieldsLeft = kCycles;
        qe->resume = reinterpret_cast<QBCodeAddr>(YieldingClump);
        EnqPrEQ(gESysRQs[0], qe);
        Exec(&gEC[0]);
    }
    SetPerCycle(state);
}
BENCHMARK(BM_ExecYield)->Name("exec/yield_cycle")->UseRealTime();

// ---- The same cycle through a clump made by the clump-code tool ----

// The data behind the header that the counting clump's source lays out.
struct CountingData {
    QE counter, slice;
    QE *table[2];
    int32 target, count, entries, sliceSeen;
    void *rtTable;
    intptr_t *internals;
};

void UnusedRoutine() {}

void BM_ExecYieldToolClump(benchmark::State &state) {
    BenchEngine engine("*ESys.StdNParallel: 0\n");
    // The routines the block's init routine calls through its patched slots.
    std::vector<QBRTProc> table(kQBRTSlots, UnusedRoutine);
    table[1664] = reinterpret_cast<QBRTProc>(InitQETable);
    table[1697] = reinterpret_cast<QBRTProc>(VINormalInitCProcsHelper);
    const QBRTProc *savedTable = gAppRTTable;
    gAppRTTable = table.data();

    std::ifstream in(QB_BENCH_CLUMPS_CODE, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    UHandle code = AZNewHandle(int32(bytes.size()));
    // A bare VI record, as the loader makes one, whose code is the block.
    UHandle vi = AZNewHClr(kVIRecordSize);
    if (bytes.empty() || !code || !vi) abort();
    VIRec(vi)->kind = int16(kVIKindStandard);
    VIRec(vi)->prefExecSystem = -1;
    VIRec(vi)->stateWord = 1;
    VIRec(vi)->code = code;
    memcpy(*code, bytes.data(), bytes.size());

    BenchDataSpace space(0);
    UHandle dsh = space.dsh;
    if (DSSetHandleSize(dsh, int32(sizeof(DataSpace) + sizeof(CountingData))) != mgNoErr) abort();
    DataSpace *ds = space.ds();
    ds->viRecord = vi;
    VISetOwnDS(vi, dsh);
    auto *data = reinterpret_cast<CountingData *>(*dsh + sizeof(DataSpace));
    *data = CountingData{};
    ds->ownQE = QE{};
    ds->ownQE.magic = kMagicQELM;
    ds->ownQE.ds = ds;
    for (QE *qe : {&data->counter, &data->slice}) {
        qe->magic = kMagicQELM;
        qe->ds = ds;
    }
    ds->ownQE.clumpNext = &data->counter;
    data->counter.clumpNext = &data->slice;
    if (InitCode(code, dsh) != mgNoErr) abort();
    CodeInitCodePtrsMsg(dsh);

    // A slice of 0: the clump yields at every check of its yield word.
    int32 savedSlice = gExecSlice;
    gExecSlice = 0;
    for (auto _ : state) {
        data->target = data->count + kCycles;
        EnqPrEQ(gESysRQs[0], &data->counter);
        Exec(&gEC[0]);
    }
    gExecSlice = savedSlice;
    SetPerCycle(state);
    CodeBlockRelease(code);
    AZDisposeHandle(code);
    AZDisposeHandle(vi);
    gAppRTTable = savedTable;
}
BENCHMARK(BM_ExecYieldToolClump)->Name("exec/yield_cycle_tool_clump")->UseRealTime();

// ---- Hand-off between two slots ----

constexpr int32 kPingSlot = 2, kPongSlot = 3;

struct HandOff {
    QE *ping = nullptr, *pong = nullptr;
    int32 left = 0;  // touched only by the clump that runs
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
} gHandOff;

extern "C" QBCodeAddr PingClump(QE *) {
    if (--gHandOff.left < 0) {
        std::lock_guard<std::mutex> g(gHandOff.m);
        gHandOff.done = true;
        gHandOff.cv.notify_one();
        return 0;
    }
    EnqPrEQ(gESysRQs[kPongSlot], gHandOff.pong);
    return 0;
}

extern "C" QBCodeAddr PongClump(QE *) {
    EnqPrEQ(gESysRQs[kPingSlot], gHandOff.ping);
    return 0;
}

std::string OneWorkerOn(int32 a, int32 b) {
    std::string text = "*ESys.StdNParallel: -1\n";
    for (int32 slot = 1; slot < kNumESysSlots; slot++) {
        ConstPStr key = ESysSlotKey(slot);
        text += '*';
        text.append(reinterpret_cast<const char *>(key + 1), key[0]);
        text += slot == a || slot == b ? ": 1\n" : ": 0\n";
    }
    return text;
}

void BM_HandOffProject(benchmark::State &state) {
    BenchEngine engine(OneWorkerOn(kPingSlot, kPongSlot));
    BenchDataSpace pingSpace(kPingSlot), pongSpace(kPongSlot);
    gHandOff.ping = pingSpace.Clump(0, reinterpret_cast<QBCodeAddr>(PingClump));
    gHandOff.pong = pongSpace.Clump(0, reinterpret_cast<QBCodeAddr>(PongClump));
    for (auto _ : state) {
        gHandOff.left = kCycles;
        {
            std::lock_guard<std::mutex> g(gHandOff.m);
            gHandOff.done = false;
        }
        EnqPrEQ(gESysRQs[kPingSlot], gHandOff.ping);
        std::unique_lock<std::mutex> g(gHandOff.m);
        gHandOff.cv.wait(g, [] { return gHandOff.done; });
    }
    SetPerCycle(state);
}
BENCHMARK(BM_HandOffProject)->Name("exec/handoff/project")->UseRealTime();

// Two threads passing a turn back and forth through one mutex and two
// condition variables, started by the benchmark thread as the clumps are.
void BM_HandOffReference(benchmark::State &state) {
    std::mutex m;
    std::condition_variable pingCv, pongCv, doneCv;
    int32 turn = 0;  // 0 idle, 1 ping, 2 pong, 3 done, -1 stop
    int32 left = 0;
    std::thread ping([&] {
        std::unique_lock<std::mutex> g(m);
        for (;;) {
            pingCv.wait(g, [&] { return turn == 1 || turn == -1; });
            if (turn == -1) return;
            if (--left < 0) {
                turn = 3;
                doneCv.notify_one();
            } else {
                turn = 2;
                pongCv.notify_one();
            }
        }
    });
    std::thread pong([&] {
        std::unique_lock<std::mutex> g(m);
        for (;;) {
            pongCv.wait(g, [&] { return turn == 2 || turn == -1; });
            if (turn == -1) return;
            turn = 1;
            pingCv.notify_one();
        }
    });
    for (auto _ : state) {
        std::unique_lock<std::mutex> g(m);
        left = kCycles;
        turn = 1;
        pingCv.notify_one();
        doneCv.wait(g, [&] { return turn == 3; });
    }
    SetPerCycle(state);
    {
        std::lock_guard<std::mutex> g(m);
        turn = -1;
    }
    pingCv.notify_one();
    pongCv.notify_one();
    ping.join();
    pong.join();
}
BENCHMARK(BM_HandOffReference)->Name("exec/handoff/reference")->UseRealTime();

}  // namespace
