// Datalogs of 100,000 non-flat records ({i32, string} of 20 bytes): appended
// one by one (the index kept, the file flushed per leaf of 128) beside write()
// of the flattened bytes with an fsync per 128; and read at random positions
// through the index beside the same look-ups (header, a slot per level, the
// record) made with pread(). And 10,000 flat records ({i32, dbl}) appended
// one by one to a new datalog that is then closed, beside fwrite() of the
// same header and records to a new file ("datalog/appendflat10k"; both sides
// remove the file of the last round first).
// "<name>/project" beside "<name>/reference".
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/benchstart.h"
#include "platform/qbmemory.h"
#include "platform/qbpath.h"
#include "runtime/datalog_internal.h"
#include "runtime/fileio.h"
#include "runtime/fileio_internal.h"
#include "runtime/fileref_internal.h"
#include "runtime/rtinstall.h"
#include "types/datamgr.h"
#include "types/flatten.h"
#include "types/tdtable.h"

namespace {

constexpr int32 kRecords = 100000;
constexpr int32 kLeaf = 128;
constexpr size_t kText = 20;

// Everything the benchmarks share: the platform, a folder, the refnum
// descriptor and the record values.
struct Setup {
    std::string dir;
    UHandle refTD = nullptr;
    Setup() {
        EnsurePlatform(PlatformLevel::support);
        if (InitFPMgr()) abort();
        RTInstallTypesHooks();
        dir = BenchTempFolder("qbbenchdatalog");
        uint8 td[64];
        int32 n = TDBuildFromNotation("refnum(1, {i32, string})", td, int32(sizeof td));
        refTD = AZNewHandle(n);
        memcpy(*refTD, td, size_t(n));
    }
    ConstTDPtr recordTD() const { return *refTD + 6; }
};
Setup &Shared() {
    static Setup s;
    return s;
}

// The value of record i: {i, 20 letters}, laid out as typed data.
struct RecordValue {
    std::vector<uint8> bytes;
    UHandle text = nullptr;
    explicit RecordValue(ConstTDPtr td) : bytes(size_t(DataSize(td))) {
        if (LStrResize(&text, int32(kText))) abort();
        StoreHandleSlot(bytes.data() + AlignDatum(NthTDPtr(td, 1), 4), text);
    }
    ~RecordValue() { DSDisposeHandle(text); }
    void Set(int32 i) {
        StoreI32(bytes.data(), i);
        for (size_t k = 0; k < kText; k++) (*text)[4 + k] = uint8('a' + (i + int32(k)) % 26);
    }
};

// The flattened bytes of record i, as the reference writes them.
void FlatRecord(int32 i, uint8 *out) {
    const uint32 v[2] = {uint32(i), uint32(kText)};
    for (int w = 0; w < 2; w++)
        for (int b = 0; b < 4; b++) out[4 * w + b] = uint8(v[w] >> (24 - 8 * b));
    for (size_t k = 0; k < kText; k++) out[8 + k] = uint8('a' + (i + int32(k)) % 26);
}

FRefNum NewDatalog(const std::string &name) {
    Setup &s = Shared();
    unlink(name.c_str());
    FPath p = nullptr;
    if (FTextToPath(name.data(), int32(name.size()), &p)) abort();
    FRefNum ref = 0;
    if (FPNewFile(p, denyNeither, nullptr, nullptr, s.refTD, 0, &ref, 0)) abort();
    FDisposePath(p);
    return ref;
}

FileRefHandle Record(FRefNum ref) {
    FileRefHandle rec = nullptr;
    if (FRefNumRecord(ref, &rec)) abort();
    return rec;
}

void BM_AppendProject(benchmark::State &state) {
    Setup &s = Shared();
    RecordValue value(s.recordTD());
    for (auto _ : state) {
        FRefNum ref = NewDatalog(s.dir + "/append.log");
        FileRefHandle rec = Record(ref);
        for (int32 i = 0; i < kRecords; i++) {
            value.Set(i);
            if (DatalogWrite(rec, s.recordTD(), s.recordTD(), value.bytes.data(), nullptr)) abort();
        }
        if (FPClose(ref)) abort();
    }
}

void BM_AppendReference(benchmark::State &state) {
    Setup &s = Shared();
    const std::string name = s.dir + "/append.ref";
    uint8 flat[8 + kText];
    for (auto _ : state) {
        int fd = open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        if (fd < 0) abort();
        for (int32 i = 0; i < kRecords; i++) {
            FlatRecord(i, flat);
            if (write(fd, flat, sizeof flat) != ssize_t(sizeof flat)) abort();
            if (i % kLeaf == 0 && fsync(fd) != 0) abort();
        }
        close(fd);
    }
}

constexpr int32 kFlatRecords = 10000;

// The refnum descriptor of {i32, dbl} records.
UHandle FlatRefTD() {
    static UHandle h = [] {
        uint8 td[64];
        int32 n = TDBuildFromNotation("refnum(1, {i32, dbl})", td, int32(sizeof td));
        UHandle made = AZNewHandle(n);
        memcpy(*made, td, size_t(n));
        return made;
    }();
    return h;
}

void BM_AppendFlatProject(benchmark::State &state) {
    Setup &s = Shared();
    const std::string name = s.dir + "/flat.log";
    ConstTDPtr recordTD = *FlatRefTD() + 6;
    std::vector<uint8> value(size_t(DataSize(recordTD)));
    const int32 xAt = AlignDatum(NthTDPtr(recordTD, 1), 4);
    for (auto _ : state) {
        unlink(name.c_str());
        FPath p = nullptr;
        if (FTextToPath(name.data(), int32(name.size()), &p)) abort();
        FRefNum ref = 0;
        if (FPNewFile(p, denyNeither, nullptr, nullptr, FlatRefTD(), 0, &ref, 0)) abort();
        FDisposePath(p);
        FileRefHandle rec = Record(ref);
        for (int32 i = 0; i < kFlatRecords; i++) {
            StoreI32(value.data(), i);
            const float64 x = i * 0.5;
            memcpy(value.data() + xAt, &x, sizeof x);
            if (DatalogWrite(rec, recordTD, recordTD, value.data(), nullptr)) abort();
        }
        if (FPClose(ref)) abort();
    }
}

void BM_AppendFlatReference(benchmark::State &state) {
    Setup &s = Shared();
    const std::string name = s.dir + "/flat.ref";
    ConstTDPtr recordTD = *FlatRefTD() + 6;
    const int32 tdSize = TDSize(recordTD);
    std::vector<uint8> header(size_t(16 + tdSize));
    memcpy(header.data(), "DTLG\0\0\0\3", 8);
    memcpy(header.data() + 16, recordTD, size_t(tdSize));
    for (auto _ : state) {
        unlink(name.c_str());
        FILE *f = fopen(name.c_str(), "wb");
        if (!f) abort();
        if (fwrite(header.data(), 1, header.size(), f) != header.size()) abort();
        for (int32 i = 0; i < kFlatRecords; i++) {
            uint8 flat[12];
            const uint32 n = uint32(i);
            float64 x = i * 0.5;
            uint64 bits;
            memcpy(&bits, &x, 8);
            for (int b = 0; b < 4; b++) flat[b] = uint8(n >> (24 - 8 * b));
            for (int b = 0; b < 8; b++) flat[4 + b] = uint8(bits >> (56 - 8 * b));
            if (fwrite(flat, 1, sizeof flat, f) != sizeof flat) abort();
        }
        if (fclose(f) != 0) abort();
    }
}

// The datalog both read benchmarks read, made once, and the order of reads.
struct ReadFixture {
    FRefNum ref = 0;
    std::string name;
    std::vector<int32> order;
    ReadFixture() {
        Setup &s = Shared();
        name = s.dir + "/read.log";
        ref = NewDatalog(name);
        RecordValue value(s.recordTD());
        for (int32 i = 0; i < kRecords; i++) {
            value.Set(i);
            if (DatalogWrite(Record(ref), s.recordTD(), s.recordTD(), value.bytes.data(), nullptr)) abort();
        }
        order.resize(kRecords);
        for (int32 i = 0; i < kRecords; i++) order[size_t(i)] = i;
        std::shuffle(order.begin(), order.end(), std::mt19937(54));
    }
};
ReadFixture &Reads() {
    static ReadFixture r;
    return r;
}

void BM_ReadProject(benchmark::State &state) {
    Setup &s = Shared();
    ReadFixture &r = Reads();
    FileRefHandle rec = Record(r.ref);
    RecordValue value(s.recordTD());
    for (auto _ : state) {
        for (int32 i : r.order) {
            if (DatalogSeek(rec, s.recordTD(), 0, i, nullptr)) abort();
            if (UnFlattenRead(s.recordTD(), value.bytes.data(), FileStreamRead, (*rec)->file, 0)) abort();
        }
    }
}

uint32 Be32(const uint8 *p) { return uint32(p[0]) << 24 | uint32(p[1]) << 16 | uint32(p[2]) << 8 | p[3]; }

// The same look-ups with pread(): the header, one slot per index level and
// the record.
void BM_ReadReference(benchmark::State &state) {
    ReadFixture &r = Reads();
    int fd = open(r.name.c_str(), O_RDONLY);
    uint8 header[18], slot[4], flat[8 + kText];
    for (auto _ : state) {
        for (int32 i : r.order) {
            if (pread(fd, header, sizeof header, 0) != ssize_t(sizeof header)) abort();
            const int32 count = int32(Be32(header + 8));
            int32 levels = 0;
            for (int32 x = count - 1; x >= kLeaf; x >>= 7) levels++;
            uint32 at = Be32(header + 12);
            for (int32 a = levels; a >= 0; a--) {
                if (pread(fd, slot, 4, off_t(at) + 4 * ((i >> (7 * a)) & 0x7F)) != 4) abort();
                at = Be32(slot);
            }
            if (pread(fd, flat, sizeof flat, off_t(at)) != ssize_t(sizeof flat)) abort();
        }
    }
    close(fd);
}

}  // namespace

BENCHMARK(BM_AppendProject)->Name("datalog/append100k/project")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AppendReference)->Name("datalog/append100k/reference")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AppendFlatProject)->Name("datalog/appendflat10k/project")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendFlatReference)->Name("datalog/appendflat10k/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadProject)->Name("datalog/read100k/project")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReadReference)->Name("datalog/read100k/reference")->Unit(benchmark::kMillisecond)->Iterations(1);
