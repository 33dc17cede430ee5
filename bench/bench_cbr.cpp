// A call by reference beside an ordinary subVI call, in the same run of the
// engine: Caller.vi (bench/callvis/caller.c) calls Add.vi (two inputs, one
// output) 100,000 times in one run, either natively through a reference
// reserved for calling (CBRPrepareCall, entry, VIRefFinishNativeCall) or as
// the subVI the linker stored for its call site (entry alone). Both VIs are
// made by qbvi with code from the clump-code tool; the run is started with
// Go and its end served as the user-interface thread serves it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>

#include "app/rttable.h"
#include "exec/exechooks.h"
#include "exec/runcontrol.h"
#include "exec/viaccess.h"
#include "exec/virecord.h"
#include "loader/loader.h"
#include "loader/loaderstartup.h"
#include "platform/qberrors.h"
#include "platform/qbpath.h"
#include "server/viref.h"
#include "types/tdtable.h"
#include "caller_offsets.h"

namespace {

constexpr int32 kCalls = 100000;
constexpr const char *kAddPane = "connpane(0, 0, 0, 0x100){i32 \"a\", i32 \"b\", i32 \"sum\"}";

[[noreturn]] void Fail(const char *what) {
    fprintf(stderr, "bench_cbr: %s\n", what);
    abort();
}

// The data spaces whose runs ended, posted by the engine's threads.
std::mutex gLock;
std::condition_variable gPosted;
std::deque<UHandle> gDone;

intptr_t PostEvent(intptr_t window, int32 code, intptr_t a1, intptr_t, intptr_t, intptr_t, intptr_t, int32, int32) {
    if (code == kUEvtDone) {
        std::lock_guard<std::mutex> guard(gLock);
        gDone.push_back(reinterpret_cast<UHandle>(a1));
        gPosted.notify_all();
    }
    return window;
}

// Waits for the end of a run and serves it as the user-interface thread does.
void ServeDone() {
    UHandle dsh = nullptr;
    {
        std::unique_lock<std::mutex> guard(gLock);
        if (!gPosted.wait_for(guard, std::chrono::seconds(60), [] { return !gDone.empty(); }))
            Fail("the run did not end");
        dsh = gDone.front();
        gDone.pop_front();
    }
    DoneService(dsh);
}

FPath PathOf(const std::string &text) {
    FPath p = nullptr;
    if (FTextToPath(text.data(), int32(text.size()), &p) != mgNoErr) Fail("no path");
    return p;
}

// The engine started with the program's run-time table, Caller.vi loaded
// with Add.vi as its subVI, and a reference to Add.vi reserved for calling
// natively stored in Caller.vi's field ref.
struct Fixture {
    UHandle caller = nullptr;
    VIRef ref = 0;
    Fixture() {
        ShellInstallRTTable();
        char program[] = "quarbit", pref[] = "-pref", none[] = "";
        char *argv[] = {program, pref, none, nullptr};
        if (LoaderStartUp(3, argv, nullptr, nullptr) != mgNoErr || InitAppServer() != mgNoErr)
            Fail("the engine did not start");
        EngineHooks hooks{};
        hooks.postUserEvent = PostEvent;
        EngineSetHooks(hooks);
        FPath callerPath = PathOf(std::string(QB_CALL_VI_DIR) + "/Caller.vi");  // the VI keeps it
        if (OpenInstrument(callerPath, &caller, 0) != 0 || !caller) Fail("Caller.vi did not load");
        FPath addPath = PathOf(std::string(QB_CALL_VI_DIR) + "/Add.vi");
        uint8 pane[kTDMaxSize];
        if (TDBuildFromNotation(kAddPane, pane, int32(sizeof pane)) <= 0) Fail("no connector pane");
        const MgErr err = VIRefGetByPath(kThisAppRef, addPath, pane, kVIRefNative | kVIRefLocal, nullptr, &ref,
                                         nullptr, nullptr, nullptr);
        FDisposePath(addPath);
        if (err != mgNoErr) Fail("no reference to Add.vi");
        Set(QBVI_ref, int32(ref));
        Set(QBVI_count, kCalls);
        Set(QBVI_a, 7);
    }
    int32 Get(int32 offset) const { return *reinterpret_cast<const int32 *>(*VIGetOwnDS(caller) + offset); }
    void Set(int32 offset, int32 v) { *reinterpret_cast<int32 *>(*VIGetOwnDS(caller) + offset) = v; }

    // One run of kCalls calls; fails unless every call returned a + b.
    void Run(bool byRef) {
        Set(QBVI_byRef, byRef ? 1 : 0);
        if (Go(VIGetOwnDS(caller)) != 0) Fail("the run did not start");
        ServeDone();
        uint32 total = 0;
        for (int32 b = 0; b < kCalls; b++) total += uint32(7 + b);
        if (Get(QBVI_err) != 0) Fail("a call by reference failed");
        if (Get(QBVI_calls) != kCalls || uint32(Get(QBVI_total)) != total) Fail("a call returned a wrong sum");
    }
};

Fixture &Bench() {
    static Fixture f;
    return f;
}

void SetPerCall(benchmark::State &state) {
    state.counters["per_call"] =
        benchmark::Counter(kCalls, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_CallByReference(benchmark::State &state) {
    Fixture &f = Bench();
    for (auto _ : state) f.Run(true);
    SetPerCall(state);
}
BENCHMARK(BM_CallByReference)->Name("call/add_100000/project")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SubVICall(benchmark::State &state) {
    Fixture &f = Bench();
    for (auto _ : state) f.Run(false);
    SetPerCall(state);
}
BENCHMARK(BM_SubVICall)->Name("call/add_100000/reference")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
