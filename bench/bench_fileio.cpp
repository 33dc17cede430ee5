// Byte streams through the file refnums' slots of the run-time routine
// table, as compiled code calls them: 64 MB of float64 written as one array
// by FPWrite and read back as one array by FPRead beside write() and read()
// of the same bytes; a file of text lines read line by line by FPRead's line
// mode beside std::getline over a std::ifstream.
// "<name>/project" beside "<name>/reference".
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "app/rttable.h"
#include "bench/benchstart.h"
#include "platform/qbmemory.h"
#include "platform/qbpath.h"
#include "runtime/fileio.h"
#include "runtime/fileref.h"
#include "runtime/rtinstall.h"
#include "types/datamgr.h"
#include "types/tdtable.h"

namespace {

constexpr int32 kDoubles = 8 << 20;  // 64 MB
constexpr int32 kLines = 100000;

using FPReadFn = MgErr(FRefNum, ConstTDPtr, int32, int32, ConstTDPtr, int32, const int32 *, int32, int32 *, void *,
                       ConstTDPtr, ConstTDPtr, int32);
using FPWriteFn = MgErr(FRefNum, ConstTDPtr, int32, int32, ConstTDPtr, const void *, int32 *, int32);

// The routine in its table entry, found by address so that the index is not
// a constant the compiler could see through.
template <typename F>
F *Slot(F *routine) {
    for (int32 i = 0; i < kQBRTSlots; i++)
        if (QBRTTable[i] == reinterpret_cast<QBRTProc>(routine)) return reinterpret_cast<F *>(QBRTTable[i]);
    abort();
}

// The scratch folder of the program's files, made once.
const std::string &Folder() {
    static const std::string folder = BenchTempFolder("qbbench");
    return folder;
}

void Start() {
    EnsurePlatform(PlatformLevel::cookies);
    RTInstallTypesHooks();
    if (InitFPMgr() != mgNoErr) abort();
}

// A refnum of the file at path, opened for reading and writing.
FRefNum OpenRefnum(const std::string &path) {
    FPath p = nullptr;
    File fd = nullptr;
    FRefNum r = 0;
    if (FTextToPath(path.data(), int32(path.size()), &p) || FMOpen(&fd, p, openReadWrite, denyNeither) ||
        FNewRefNum(p, fd, &r))
        abort();
    FDisposePath(p);
    return r;
}

void CloseRefnum(FRefNum r) {
    File fd = nullptr;
    FRefNumToFD(r, &fd);
    FMClose(fd);
    FDisposeRefNum(r);
}

// The descriptors of []dbl and its element.
struct DoubleArrayTD {
    uint8 bytes[16];
    DoubleArrayTD() {
        const uint8 td[] = {0, 14, 0, tdArray, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0, 4, 0, tdFloat64};
        memcpy(bytes, td, sizeof td);
    }
    ConstTDPtr array() const { return bytes; }
    ConstTDPtr element() const { return ArrayElement(bytes); }
};

// A []dbl array handle of kDoubles values.
UHandle DoubleArray() {
    DoubleArrayTD td;
    UHandle h = nullptr;
    if (SetArraySizeFromTDPtr(td.element(), 1, &h, kDoubles)) abort();
    StoreI32(*h, kDoubles);
    float64 *v = reinterpret_cast<float64 *>(*h + AlignDatum(td.element(), 4));
    for (int32 i = 0; i < kDoubles; i++) v[i] = i * 0.5;
    return h;
}

const std::string &DoublesFile() {
    static const std::string path = Folder() + "/doubles";
    return path;
}

void BM_WriteDoublesProject(benchmark::State &state) {
    Start();
    auto *write = Slot<FPWriteFn>(&FPWrite);
    DoubleArrayTD td;
    UHandle h = DoubleArray();
    close(open(DoublesFile().c_str(), O_CREAT | O_WRONLY, 0600));
    FRefNum r = OpenRefnum(DoublesFile());
    for (auto _ : state)
        if (write(r, nullptr, 0, 0, td.array(), &h, nullptr, 0)) abort();
    CloseRefnum(r);
    DSDisposeHandle(h);
    state.SetBytesProcessed(int64_t(state.iterations()) * kDoubles * 8);
}

void BM_WriteDoublesReference(benchmark::State &state) {
    Start();
    UHandle h = DoubleArray();
    int fd = open(DoublesFile().c_str(), O_CREAT | O_RDWR, 0600);
    const uint8 *bytes = *h + 8;
    for (auto _ : state) {
        lseek(fd, 0, SEEK_SET);
        if (write(fd, bytes, size_t(kDoubles) * 8) != ssize_t(kDoubles) * 8) abort();
    }
    close(fd);
    DSDisposeHandle(h);
    state.SetBytesProcessed(int64_t(state.iterations()) * kDoubles * 8);
}

// The file of doubles, written once by FPWrite.
void EnsureDoublesFile() {
    static bool made = [] {
        DoubleArrayTD td;
        UHandle h = DoubleArray();
        close(open(DoublesFile().c_str(), O_CREAT | O_WRONLY, 0600));
        FRefNum r = OpenRefnum(DoublesFile());
        if (FPWrite(r, nullptr, 0, 0, td.array(), &h, nullptr, 0)) abort();
        CloseRefnum(r);
        DSDisposeHandle(h);
        return true;
    }();
    (void)made;
}

void BM_ReadDoublesProject(benchmark::State &state) {
    Start();
    EnsureDoublesFile();
    auto *read = Slot<FPReadFn>(&FPRead);
    DoubleArrayTD td;
    FRefNum r = OpenRefnum(DoublesFile());
    UHandle h = nullptr;
    const int32 count = kDoubles;
    for (auto _ : state)
        if (read(r, nullptr, 0, 0, td.element(), 0, &count, 0, nullptr, &h, td.array(), nullptr, 0)) abort();
    CloseRefnum(r);
    DSDisposeHandle(h);
    state.SetBytesProcessed(int64_t(state.iterations()) * kDoubles * 8);
}

void BM_ReadDoublesReference(benchmark::State &state) {
    Start();
    EnsureDoublesFile();
    int fd = open(DoublesFile().c_str(), O_RDONLY);
    void *buf = malloc(size_t(kDoubles) * 8);
    for (auto _ : state) {
        lseek(fd, 0, SEEK_SET);
        if (read(fd, buf, size_t(kDoubles) * 8) != ssize_t(kDoubles) * 8) abort();
        benchmark::DoNotOptimize(buf);
    }
    free(buf);
    close(fd);
    state.SetBytesProcessed(int64_t(state.iterations()) * kDoubles * 8);
}

// Lines of 20 to 120 characters.
const std::string &LinesFile() {
    static const std::string path = [] {
        std::string p = Folder() + "/lines";
        std::ofstream out(p, std::ios::binary);
        for (int32 i = 0; i < kLines; i++) out << std::string(size_t(20 + (i * 37) % 101), char('a' + i % 26)) << '\n';
        return p;
    }();
    return path;
}

void BM_LinesProject(benchmark::State &state) {
    Start();
    auto *read = Slot<FPReadFn>(&FPRead);
    FRefNum r = OpenRefnum(LinesFile());
    UHandle line = nullptr;
    int32 pos = 0;
    for (auto _ : state) {
        int32 n = 0;
        MgErr err = read(r, nullptr, 0, 0, nullptr, 0, nullptr, 1, &pos, &line, nullptr, nullptr, 0);
        for (; !err; n++) err = read(r, nullptr, 2, 0, nullptr, 0, nullptr, 1, &pos, &line, nullptr, nullptr, 0);
        if (n != kLines) abort();
    }
    CloseRefnum(r);
    DSDisposeHandle(line);
}

void BM_LinesReference(benchmark::State &state) {
    Start();
    std::ifstream in(LinesFile(), std::ios::binary);
    std::string line;
    for (auto _ : state) {
        in.clear();
        in.seekg(0);
        int32 n = 0;
        while (std::getline(in, line)) n++;
        if (n != kLines) abort();
    }
}

}  // namespace

BENCHMARK(BM_WriteDoublesProject)->Name("float64_write_64MB/project")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteDoublesReference)->Name("float64_write_64MB/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDoublesProject)->Name("float64_read_64MB/project")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDoublesReference)->Name("float64_read_64MB/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinesProject)->Name("lines_100k/project")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinesReference)->Name("lines_100k/reference")->Unit(benchmark::kMillisecond);
