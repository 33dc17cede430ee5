// The VI server's property engine beside its plain form: VIRefAttrVector
// with ten gets of VI properties (flags, priority, run state, execution
// system and kind) on a reference to a VI in memory, beside reading the
// same ten fields from the VI record through its accessors and storing
// them into the same storage.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "exec/virecord.h"
#include "loader/loaderstartup.h"
#include "platform/qberrors.h"
#include "server/viref.h"

namespace {

constexpr int32 kGets = 10;
// The order matters: entry i of the vector stores into slot i of Storage, and BM_DirectFields
// fills the slots by the same index.
constexpr int32 kProps[kGets] = {518, 521, 522, 523, 524, 525, 526, 557, 559, 562};

struct Fixture {
    UHandle vi = nullptr;
    VIRef ref = 0;
    Fixture() {
        char program[] = "quarbit", pref[] = "-pref", none[] = "";
        char *argv[] = {program, pref, none, nullptr};
        if (LoaderStartUp(3, argv, nullptr, nullptr) != mgNoErr || InitAppServer() != mgNoErr) abort();
        // A Pascal string: the length byte 8, then the eight characters. The literal is split
        // because B and e are hex digits and would otherwise be read as part of the \x escape.
        static const uint8 kName[] = "\x08" "Bench.vi";
        vi = NewVICore(kVIKindStandard, kName, -1);
        if (!vi || VIRefGetByName(kThisAppRef, kName, nullptr, kVIRefNative | kVIRefLocal, nullptr, &ref, nullptr,
                                  nullptr, nullptr) != mgNoErr)
            abort();
    }
};

Fixture &Bench() {
    // Built on the first call and shared by both benchmarks, so the start-up runs once and outside
    // the timed loops.
    static Fixture f;
    return f;
}

struct Storage {
    alignas(8) uint8 bytes[kGets][8] = {};
};

// The caller's masked flag becomes a bool before it is stored; a mask such as 0x200 put straight
// into a byte would leave 0.
void PutBool(void *p, bool b) { *static_cast<uint8 *>(p) = b ? 1 : 0; }
void PutI32(void *p, int32 v) { memcpy(p, &v, sizeof v); }

void BM_AttrVector(benchmark::State &state) {
    Fixture &f = Bench();
    Storage s;
    AttrVectorEntry vector[kGets];
    // Filled once, before timing; every pass overwrites the same slots.
    for (int32 i = 0; i < kGets; i++) vector[i] = {1, kProps[i], s.bytes[i]};
    for (auto _ : state) {
        int32 entryErr = 0, position = 0;
        MgErr err = VIRefAttrVector(f.ref, kGets, vector, kVIRefLocal, &entryErr, &position, nullptr, nullptr,
                                    nullptr);
        // The call's own result and the entry error are both checked, so a failed get ends the run
        // instead of being timed.
        if (err || entryErr) abort();
        benchmark::DoNotOptimize(s.bytes);
    }
}
BENCHMARK(BM_AttrVector)->Name("attrvector/ten_gets/project");

void BM_DirectFields(benchmark::State &state) {
    Fixture &f = Bench();
    Storage s;
    for (auto _ : state) {
        UHandle vi = f.vi;
        // Makes the handle opaque to the compiler, so the reads below can't be worked out once and
        // moved out of the loop.
        benchmark::DoNotOptimize(vi);
        const uint32 flags = VIGetFlags(vi), exec = VIGetExecFlags(vi);
        PutBool(s.bytes[0], exec & 0x200);
        PutBool(s.bytes[1], flags & 0x400);
        PutBool(s.bytes[2], flags & 0x8000);
        PutBool(s.bytes[3], flags & 0x40);
        PutBool(s.bytes[4], flags & 0x4000);
        PutBool(s.bytes[5], flags & 0x20);
        // Flag 0x20000 wins over the stored priority and gives 6; otherwise the priority is
        // shifted by one, so 0 gives 1.
        PutI32(s.bytes[6], (flags & 0x20000) ? 6 : VIGetPriority(vi) + 1);
        const int32 run = VIExecState(vi);
        // States up to 1 pass unchanged; above that bit 1 decides, so 2, 3 and 6 give 2, while 4
        // gives 3.
        PutI32(s.bytes[7], run <= 1 ? run : (run & 2) ? 2 : 3);
        const int32 system = VIGetPrefExecSystem(vi);
        // -1 maps to 7 and other values move up by one, so 0 gives 1.
        PutI32(s.bytes[8], system == -1 ? 7 : system + 1);
        PutI32(s.bytes[9], VIGetKind(vi) == kVIKindStandard ? 1 : 0);
        benchmark::DoNotOptimize(s.bytes);
    }
}
BENCHMARK(BM_DirectFields)->Name("attrvector/ten_gets/reference");

}  // namespace
