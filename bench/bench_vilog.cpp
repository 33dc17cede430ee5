// Needs an X server.
// A VI's panel logged and read back: 10,000 records of a 20-control VI
// (Logger20.vi, made by qbvi from logvi/logger20.qbvi) logged one by one
// with VIDataLog as a run's completion logs them (the log checked, opened,
// appended to and closed for each), then each record read back with
// ProgRetrieveRun as compiled code reads it; beside the same time stamps
// and values written to a file with write() as fixed-size records and read
// back with pread(). The program runs as its main starts it.
// "vilog/<name>/project" beside "vilog/<name>/reference".
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/benchlaunch.h"
#include "bench/benchstart.h"
#include "controls/displayval.h"
#include "exec/panelrecords.h"
#include "exec/transfer.h"
#include "exec/viaccess.h"
#include "exec/virecord.h"
#include "loader/heapload.h"
#include "loader/loader.h"
#include "platform/qbmemory.h"
#include "platform/qbpath.h"
#include "platform/qbtime.h"
#include "shell/datalog.h"
#include "types/tdtable.h"
#include "types/typedesc.h"

namespace {

constexpr int32 kRecords = 10000;
constexpr int32 kControls = 20;
// The panel cluster of the VI's records, as the VI text gives it.
constexpr const char *kPanelCluster =
    "{dbl, dbl, i32, dbl, bool, dbl, dbl, i32, dbl, bool, dbl, dbl, i32, dbl, bool, dbl, dbl, i32, dbl, bool}";
// Room for one panel cluster, aligned for its dbl fields.
struct Cluster {
    alignas(8) uint8 bytes[256];
};

[[noreturn]] void Fail(const char *what) {
    fprintf(stderr, "bench_vilog: %s\n", what);
    abort();
}

// The kind of control k (0-based) as the VI text lays them out: every fifth
// a Boolean, every fifth from the third an i32, the rest dbl.
enum class Kind { dbl, i32, boolean };
Kind KindOf(int32 k) {
    if (k % 5 == 4) return Kind::boolean;
    if (k % 5 == 2) return Kind::i32;
    return Kind::dbl;
}
int32 SizeOf(Kind kind) { return kind == Kind::dbl ? 8 : kind == Kind::i32 ? 4 : 1; }

// Control k's value in record i, as a dbl, an i32 or a Boolean.
double DblValue(int32 i, int32 k) { return i * 0.25 + k; }
int32 I32Value(int32 i, int32 k) { return i * 7 - k; }
uint8 BoolValue(int32 i, int32 k) { return uint8((i + k) & 1); }

// The fixed-size record of the reference: the time stamp (seconds,
// milliseconds), then each control's value unpadded.
struct FlatLayout {
    int32 at[kControls] = {};
    int32 size = 8;
    FlatLayout() {
        for (int32 k = 0; k < kControls; k++) {
            at[k] = size;
            size += SizeOf(KindOf(k));
        }
    }
};
const FlatLayout kFlat;
// Room for one fixed-size record.
constexpr int32 kFlatMax = 8 + kControls * 8;

// Writes control k's value in record i at `out`.
void PutValue(int32 i, int32 k, uint8 *out) {
    switch (KindOf(k)) {
    case Kind::dbl: {
        const double v = DblValue(i, k);
        memcpy(out, &v, 8);
        break;
    }
    case Kind::i32: {
        const int32 v = I32Value(i, k);
        memcpy(out, &v, 4);
        break;
    }
    case Kind::boolean: *out = BoolValue(i, k); break;
    }
}

// Writes record i's values at `out` by the layout `at` (offsets per control).
void PutValues(int32 i, const int32 *at, uint8 *out) {
    for (int32 k = 0; k < kControls; k++) PutValue(i, k, out + at[k]);
}

// Whether the values at `in` by the layout `at` are record i's.
bool HasValues(int32 i, const int32 *at, const uint8 *in) {
    for (int32 k = 0; k < kControls; k++) {
        switch (KindOf(k)) {
        case Kind::dbl: {
            double v = 0;
            memcpy(&v, in + at[k], 8);
            if (v != DblValue(i, k)) return false;
            break;
        }
        case Kind::i32: {
            int32 v = 0;
            memcpy(&v, in + at[k], 4);
            if (v != I32Value(i, k)) return false;
            break;
        }
        case Kind::boolean:
            if (in[at[k]] != BoolValue(i, k)) return false;
            break;
        }
    }
    return true;
}

// Logger20.vi loaded with its panel, the offsets of the panel cluster's
// fields as ProgRetrieveRun fills it, and a private folder for the logs.
struct Fixture {
    UHandle vi = nullptr;
    ObjHeap heap = nullptr;
    std::string dir;
    int32 clusterAt[kControls] = {};
    int32 clusterSize = 0;
    Fixture() {
        dir = BenchTempFolder("qbbenchvilog");
        const std::string file = std::string(QB_LOGGER20_VI);
        FPath path = nullptr;
        if (FTextToPath(file.data(), int32(file.size()), &path) != mgNoErr) Fail("no path");
        if (OpenInstrument(path, &vi, 0) != 0 || !vi) Fail("Logger20.vi did not load");
        if (LoadFPHeap(vi) != mgNoErr) Fail("the panel did not load");
        heap = reinterpret_cast<ObjHeap>(VIGetPanelHeap(vi));
        if (!heap) Fail("no panel");
        // The panel cluster's layout in memory, from the type layer.
        uint8 td[512];
        if (TDBuildFromNotation(kPanelCluster, td, int32(sizeof td)) <= 0) Fail("no panel cluster type");
        int32 at = 0;
        for (int32 k = 0; k < kControls; k++) {
            ConstTDPtr e = NthTDPtr(td, k);
            at = AlignDatum(e, at);
            clusterAt[k] = at;
            at += DataSize(e);
        }
        clusterSize = DataSize(td);
        if (clusterSize > int32(sizeof(Cluster{}.bytes))) Fail("the panel cluster is larger than expected");
    }
    // Puts record i's values into the panel's controls.
    void SetPanel(int32 i) {
        for (int32 k = 0; k < kControls; k++) {
            void *operand = DCOOperandPtr(heap, DCOObject(heap, k), nullptr);
            if (!operand) Fail("a control has no value");
            PutValue(i, k, static_cast<uint8 *>(operand));
        }
    }
    // Makes the VI log to a new file `name` in the folder, the old log closed.
    void LogTo(const std::string &name) {
        CloseLogFile(vi);
        const std::string text = dir + "/" + name;
        unlink(text.c_str());
        FPath p = nullptr;
        if (FTextToPath(text.data(), int32(text.size()), &p) != mgNoErr) Fail("no path");
        UHandle log = VIRec(vi)->datalogRec.get();
        if (!log) Fail("no datalog record");
        if (FPathCpy(reinterpret_cast<FPath>(reinterpret_cast<VIDatalogRecord *>(*log)->logPath.get()), p))
            Fail("the log path was not set");
        FDisposePath(p);
    }
    void LogAll() {
        for (int32 i = 0; i < kRecords; i++) {
            SetPanel(i);
            if (VIDataLog(vi, 0) != mgNoErr) Fail("a record was not logged");
        }
        if (reinterpret_cast<VIDatalogRecord *>(*VIRec(vi)->datalogRec.get())->recordCount != kRecords)
            Fail("the log does not count every record");
    }
};

Fixture *gFixture = nullptr;
Fixture &Bench() {
    if (!gFixture) gFixture = new Fixture;
    return *gFixture;
}

// The log that both read benchmarks read, written once.
const std::string &ReadLog() {
    static const std::string name = [] {
        Fixture &f = Bench();
        f.LogTo("read.log");
        f.LogAll();
        return f.dir + "/read.log";
    }();
    return name;
}
const std::string &ReadFlat() {
    static const std::string name = [] {
        const std::string file = Bench().dir + "/read.flat";
        int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0) Fail("no flat file");
        uint8 record[kFlatMax] = {};
        for (int32 i = 0; i < kRecords; i++) {
            PutValues(i, kFlat.at, record);
            if (write(fd, record, size_t(kFlat.size)) != ssize_t(kFlat.size)) Fail("write");
        }
        close(fd);
        return file;
    }();
    return name;
}

void BM_LogProject(benchmark::State &state) {
    Fixture &f = Bench();
    for (auto _ : state) {
        f.LogTo("append.log");
        f.LogAll();
    }
}
BENCHMARK(BM_LogProject)->Name("vilog/log10k/project")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The same time stamps and values appended with write() as fixed-size
// records to a file that stays open.
void BM_LogReference(benchmark::State &state) {
    Fixture &f = Bench();
    const std::string file = f.dir + "/append.flat";
    uint8 record[kFlatMax] = {};
    for (auto _ : state) {
        int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0) Fail("no flat file");
        for (int32 i = 0; i < kRecords; i++) {
            LongTimeRec now{};
            GetLongTime(&now);
            memcpy(record, &now.secs, 4);
            memcpy(record + 4, &now.millisecs, 4);
            PutValues(i, kFlat.at, record);
            if (write(fd, record, size_t(kFlat.size)) != ssize_t(kFlat.size)) Fail("write");
        }
        close(fd);
    }
}
BENCHMARK(BM_LogReference)->Name("vilog/log10k/reference")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Each record read back by number into a time stamp and a panel cluster.
void BM_RetrieveProject(benchmark::State &state) {
    Fixture &f = Bench();
    ReadLog();
    Cluster cluster{};
    uint32 stamp[2] = {};
    for (auto _ : state) {
        for (int32 i = 0; i < kRecords; i++) {
            uint8 flag = 1;
            ProgRetrieveRun(f.vi, stamp, i, cluster.bytes, &flag);
            if (flag != 0) Fail("a record was not retrieved");
            if (!HasValues(i, f.clusterAt, cluster.bytes)) Fail("a record read back wrong values");
        }
    }
}
BENCHMARK(BM_RetrieveProject)
    ->Name("vilog/retrieve10k/project")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// Each fixed-size record read with pread() and its values taken out.
void BM_RetrieveReference(benchmark::State &state) {
    Fixture &f = Bench();
    int fd = open(ReadFlat().c_str(), O_RDONLY);
    if (fd < 0) Fail("no flat file");
    uint8 record[kFlatMax] = {};
    Cluster cluster{};
    uint32 stamp[2] = {};
    for (auto _ : state) {
        for (int32 i = 0; i < kRecords; i++) {
            if (pread(fd, record, size_t(kFlat.size), off_t(i) * kFlat.size) != ssize_t(kFlat.size)) Fail("pread");
            memcpy(stamp, record, 8);
            for (int32 k = 0; k < kControls; k++)
                memcpy(cluster.bytes + f.clusterAt[k], record + kFlat.at[k], size_t(SizeOf(KindOf(k))));
            if (!HasValues(i, f.clusterAt, cluster.bytes)) Fail("a record read back wrong values");
        }
    }
    close(fd);
}
BENCHMARK(BM_RetrieveReference)
    ->Name("vilog/retrieve10k/reference")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// Closes the log and leaves the VI before the shut-down.
void Tidy() {
    if (gFixture) CloseLogFile(gFixture->vi);
}

}  // namespace

int main(int argc, char **argv) { return benchlaunch::RunInProgram(argc, argv, nullptr, Tidy); }
