// Tests of the datalog format: the bytes of new flat and non-flat datalogs,
// the radix index as records are appended one by one and in arrays (new
// roots, batches, flushes), flat records appended (against the general
// writer, by two refnums, by a child that is killed, by two programs at once,
// while another program cuts the file), positioning, the header check of
// files that are no datalog of the type or are broken, the refusal of writes
// past an int32 offset, and the filter that must never open a FIFO.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <future>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/qbfile_sys.h"
#include "runtime/datalog_internal.h"
#include "runtime/datalogfile.h"
#include "runtime/fileref_internal.h"
#include "types/flatten.h"
#include "tests/runtime/datalogtest.h"
#include "tests/vilib/vilibtest.h"

QB_PLATFORM_TESTS(cookies);

namespace {

// A new datalog of the record type in a scratch folder, open as a refnum.
class NewDatalog : public RefnumJarTest {
protected:
    ScratchDir fDir;
    std::string fName;
    FRefNum fRef = 0;

    void Create(const TDBlock &td, const std::string &name = "log.dat") {
        fName = fDir / name;
        PathGuard p(fName);
        ASSERT_EQ(FPNewFile(p, denyNeither, nullptr, nullptr, td.h, 0, &fRef, 0), mgNoErr);
    }
    void TearDown() override {
        if (fRef) {
            EXPECT_EQ(FPClose(fRef), mgNoErr);
        }
        RefnumJarTest::TearDown();
    }
    // A child process that appends to a datalog: its pid (0 in the child,
    // -1 when none could be made), the pipe of its reports (the child keeps
    // the write end alone), and in the child the datalog opened again.
    struct ChildAppender {
        pid_t pid = -1;
        int fds[2] = {-1, -1};
        FRefNum ref = 0;
        FileRefHandle rec = nullptr;
    };
    // Creates the datalog name of the type, closes it and forks a child that
    // opens it again to append (the child ends with status 1 when it does
    // not open).
    ChildAppender ForkAppender(const TDBlock &td, const std::string &name) {
        Create(td, name);
        EXPECT_EQ(FPClose(fRef), mgNoErr);
        fRef = 0;
        return ForkAnotherAppender(td);
    }
    // Forks one more child that opens the datalog made last to append.
    ChildAppender ForkAnotherAppender(const TDBlock &td) {
        ChildAppender child;
        if (pipe(child.fds) != 0) return child;
        child.pid = fork();
        if (child.pid != 0) return child;
        close(child.fds[0]);
        PathGuard p(fName);
        if (FPOpen(p, openReadWrite, denyNeither, td.h, 0, &child.ref) != mgNoErr ||
            FRefNumRecord(child.ref, &child.rec) != mgNoErr)
            _exit(1);
        return child;
    }
    FileRefHandle Rec() {
        FileRefHandle rec = nullptr;
        EXPECT_EQ(FRefNumRecord(fRef, &rec), mgNoErr);
        return rec;
    }
    // The record count of the datalog, opened again read-only as one of the
    // type; -1 when it does not open as one.
    int32 CountOpenedAgain(const TDBlock &td) {
        PathGuard p(fName);
        FRefNum again = 0;
        if (FPOpen(p, openReadOnly, denyNeither, td.h, 0, &again) != mgNoErr) return -1;
        File fd = nullptr;
        int32 count = -1;
        if (FRefNumToFD(again, &fd) != mgNoErr || DatalogCount(fd, &count) != mgNoErr) count = -1;
        FMClose(fd);
        FDisposeRefNum(again);
        return count;
    }
    MgErr Write(const TDBlock &td, ConstTDPtr dataTD, const void *data, int32 *pos = nullptr) {
        return DatalogWrite(Rec(), td.recordTD(), dataTD, data, pos);
    }
    MgErr WriteString(const TDBlock &td, const std::string &s) {
        StringValue v(s);
        return Write(td, td.recordTD(), &v.slot);
    }
    // The string record at index.
    std::string ReadString(const TDBlock &td, int32 index) {
        int32 pos = -1;
        EXPECT_EQ(DatalogSeek(Rec(), td.recordTD(), 0, index, &pos), mgNoErr) << index;
        EXPECT_EQ(pos, index);
        ValueStore v(Bytes(td.recordTD(), td.recordTD() + TDSize(td.recordTD())));
        EXPECT_EQ(UnFlattenRead(td.recordTD(), v.get(), ReadFromTestFile, (*Rec())->file, 0), mgNoErr) << index;
        return SlotText(v.get());
    }
};

TEST_F(NewDatalog, FlatRecordsHaveFixedPlacesAndNoIndex) {
    TDBlock td = TDBlock::Datalog("{i16, bool}");
    Create(td);
    const Bytes rec = TD("{i16, bool}");
    EXPECT_EQ(FileBytes(fName).size(), 16 + rec.size()) << "header and descriptor only";
    struct {
        int16 n;
        uint8 b;
    } values[] = {{0x0102, 1}, {-2, 0}};
    for (auto &v : values) {
        uint8 data[4] = {};
        memcpy(data, &v.n, 2);
        data[2] = v.b;
        ASSERT_EQ(Write(td, td.recordTD(), data), mgNoErr);
    }
    Bytes want = {'D', 'T', 'L', 'G', 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 0};
    want.insert(want.end(), rec.begin(), rec.end());
    want.insert(want.end(), {0x01, 0x02, 0x01, 0xFF, 0xFE, 0x00});
    EXPECT_EQ(FileBytes(fName), want);
    int32 count = -1;
    EXPECT_EQ(DatalogCount((*Rec())->file, &count), mgNoErr);
    EXPECT_EQ(count, 2);
}

TEST_F(NewDatalog, NonFlatRecordsGoThroughALeafBlock) {
    TDBlock td = TDBlock::Datalog("string");
    Create(td);
    ASSERT_EQ(WriteString(td, "ab"), mgNoErr);
    ASSERT_EQ(WriteString(td, "c"), mgNoErr);
    const Bytes rec = TD("string");
    const int32 leaf = int32(16 + rec.size());
    Bytes want = {'D', 'T', 'L', 'G', 0, 0, 0, 3, 0, 0, 0, 2};
    AppendBe32(want, leaf);
    want.insert(want.end(), rec.begin(), rec.end());
    want.resize(size_t(leaf) + 512);
    PutBe32(want, size_t(leaf), leaf + 512);
    PutBe32(want, size_t(leaf) + 4, leaf + 512 + 6);
    want.insert(want.end(), {0, 0, 0, 2, 'a', 'b', 0, 0, 0, 1, 'c'});
    EXPECT_EQ(FileBytes(fName), want);
    EXPECT_EQ((*Rec())->recordIndex, 2) << "the record index is the count after a write";
}

// fsync calls counted through the file-system table.
int gFsyncs = 0;
int CountingFsync(int fd) {
    gFsyncs++;
    return kDefaultFileSys.fsync(fd);
}
struct FsyncCounter {
    FsyncCounter() {
        gFsyncs = 0;
        gFileSys.fsync = CountingFsync;
    }
    ~FsyncCounter() { gFileSys.fsync = kDefaultFileSys.fsync; }
};

TEST_F(NewDatalog, ThreeHundredRecordsOneByOne) {
    TDBlock td = TDBlock::Datalog("string");
    Create(td);
    const int32 leaf0 = int32(16 + TD("string").size());
    std::vector<int32> flushedAt;
    std::vector<int32> roots;
    {
        FsyncCounter counter;
        for (int32 i = 0; i < 300; i++) {
            int before = gFsyncs;
            int32 pos = -1;
            StringValue v(std::to_string(i));
            ASSERT_EQ(Write(td, td.recordTD(), &v.slot, &pos), mgNoErr) << i;
            EXPECT_EQ(pos, i + 1);
            if (gFsyncs != before) flushedAt.push_back(i + 1);
            roots.push_back(Be32At(FileBytes(fName), 12));
        }
    }
    EXPECT_EQ(flushedAt, (std::vector<int32>{1, 129, 257}));
    // The first leaf is the root up to record 128; then a root of level 1
    // holds the leaves in its first slots.
    EXPECT_EQ(roots[0], leaf0);
    EXPECT_EQ(roots[127], leaf0);
    EXPECT_NE(roots[128], leaf0);
    EXPECT_EQ(roots[299], roots[128]);
    const Bytes file = FileBytes(fName);
    const size_t root = size_t(roots[128]);
    EXPECT_EQ(Be32At(file, root), leaf0);
    const int32 leaf1 = Be32At(file, root + 4), leaf2 = Be32At(file, root + 8);
    EXPECT_EQ(leaf1, roots[128] + 512) << "the new leaf follows the new root";
    EXPECT_GT(leaf2, leaf1);
    EXPECT_EQ(Be32At(file, root + 12), 0);
    EXPECT_EQ(Be32At(file, size_t(leaf2) + 4 * (299 - 256)), int32(file.size()) - 4 - 3) << "record 299's offset";

    for (int32 i : {0, 1, 127, 128, 129, 255, 256, 299, 5}) EXPECT_EQ(ReadString(td, i), std::to_string(i));
}

// Appending flat records as the writer did before it kept the header's facts
// in the refnum: the header read back, the record written at its place and
// the header rewritten, through seeks and writes on the file.
MgErr GeneralFlatWrite(File fd, ConstTDPtr recordTD, ConstTDPtr dataTD, const void *data, int64 n) {
    datalog::Facts f;
    if (MgErr err = datalog::LoadFacts(fd, &f)) return err;
    if (MgErr err = datalog::CheckCount(f, recordTD)) return err;
    UHandle flat = Flatten(nullptr, dataTD, data, 0);
    if (!flat) return mgErrMemFull;
    const int32 skip = TDTypeCode(dataTD) == tdArray ? 4 : 0;
    const int32 size = datalog::RecordFlatSize(recordTD, f.version);
    MgErr err = mgNoErr;
    if (n > 0) {
        err = datalog::WriteAt(fd, f.dataStart + f.count * size, int32(n * size), *flat + skip);
        if (!err) {
            datalog::HeaderImage h;
            h.magic = f.magic;
            h.version = f.version;
            h.count = f.count + int32(n);
            h.root = f.root;
            err = datalog::WriteAt(fd, 0, 16, &h);
        }
    }
    AZDisposeHandle(flat);
    return err;
}

// A value of the record type with random bytes (flat records hold no
// handles), or an array of k of them.
struct FlatValue {
    Bytes one;
    uint32 array = 0;
    FlatValue(ConstTDPtr recordTD, std::mt19937 &rng) : one(size_t(DataSize(recordTD))) {
        for (uint8 &b : one) b = uint8(rng());
    }
    FlatValue(ConstTDPtr recordTD, ConstTDPtr arrayTD, int32 k, std::mt19937 &rng) {
        EXPECT_EQ(SetArraySizeFromTDPtr(recordTD, 1, &array, k), mgNoErr);
        UHandle h = LoadHandleSlot(&array);
        StoreI32(*h, k);
        const int32 at = AlignDatum(ArrayElement(arrayTD), 4);
        for (int32 i = 0; i < k * DataSize(recordTD); i++) (*h)[at + i] = uint8(rng());
    }
    ~FlatValue() {
        if (UHandle h = LoadHandleSlot(&array)) DSDisposeHandle(h);
    }
    const void *data() const { return one.empty() ? static_cast<const void *>(&array) : one.data(); }
};

// The last one's labels make its descriptor longer than 64 bytes.
const char *const kFlatRecords[] = {"{i16, bool}", "dbl", "{i32, i16, u8}", "i32", "{u8, {dbl, i16}}",
                                    ("{i32 \"the run's number\", dbl \"the reading in volts\", "
                                     "u8 \"the channel it came from\"}")};

// Random appends of single records and arrays of them (none too), with
// seeks and reads between them: after every append the file holds exactly
// the general writer's bytes, whatever the length of the record type's
// descriptor, and the record index follows the count.
TEST_F(NewDatalog, FlatAppendsWriteWhatTheGeneralWriterWrites) {
    std::mt19937 rng(770);
    for (const char *record : kFlatRecords) {
        SCOPED_TRACE(record);
        TDBlock td = TDBlock::Datalog(record);
        const Bytes arrayTD = TD(std::string("[]") + record);
        Create(td, std::string("fast") + std::to_string(rng() % 1000));
        const std::string general = fDir / "general.dat";
        unlink(general.c_str());
        FRefNum other = 0;
        PathGuard g(general);
        ASSERT_EQ(FPNewFile(g, denyNeither, nullptr, nullptr, td.h, 0, &other, 0), mgNoErr);
        File otherFile = nullptr;
        ASSERT_EQ(FRefNumToFD(other, &otherFile), mgNoErr);
        int32 count = 0;
        for (int32 step = 0; step < 300; step++) {
            const bool asArray = rng() % 4 == 0;
            const int32 k = asArray ? int32(rng() % 6) : 1;
            std::unique_ptr<FlatValue> v(asArray ? new FlatValue(td.recordTD(), arrayTD.data(), k, rng)
                                                 : new FlatValue(td.recordTD(), rng));
            ConstTDPtr dataTD = asArray ? arrayTD.data() : td.recordTD();
            int32 pos = -1;
            ASSERT_EQ(Write(td, dataTD, v->data(), &pos), mgNoErr) << step;
            ASSERT_EQ(GeneralFlatWrite(otherFile, td.recordTD(), dataTD, v->data(), k), mgNoErr);
            count += k;
            ASSERT_EQ(pos, count);
            ASSERT_EQ((*Rec())->recordIndex, count);
            ASSERT_EQ(FileBytes(fName), FileBytes(general)) << step;
            if (rng() % 8 == 0 && count > 0) {
                // A seek and a read between appends move the mark only.
                const int32 at = int32(rng() % uint32(count));
                ASSERT_EQ(DatalogSeek(Rec(), td.recordTD(), 0, at, nullptr), mgNoErr);
                ValueStore read(Bytes(td.recordTD(), td.recordTD() + TDSize(td.recordTD())));
                ASSERT_EQ(UnFlattenRead(td.recordTD(), read.get(), ReadFromTestFile, (*Rec())->file, 0), mgNoErr);
            }
        }
        ASSERT_EQ(FPClose(other), mgNoErr);
        ASSERT_EQ(FPClose(fRef), mgNoErr);
        fRef = 0;
        EXPECT_EQ(FileBytes(fName), FileBytes(general)) << "closed";
    }
}

// The file-system table's positioned writes until a crash: the write that
// crashes puts down a random part of its bytes and fails, and nothing is
// written after it.
struct CrashingWrites {
    static inline int32 left = 0;
    static inline uint32 part = 0;
    static ssize_t Pwrite(int fd, const void *buf, size_t n, off_t at) {
        if (left <= 0) {
            errno = EIO;
            return -1;
        }
        if (--left == 0) {
            if (n > 1) kDefaultFileSys.pwrite(fd, buf, part % n, at);
            errno = EIO;
            return -1;
        }
        return kDefaultFileSys.pwrite(fd, buf, n, at);
    }
    CrashingWrites(int32 writes, uint32 bytes) {
        left = writes;
        part = bytes;
        gFileSys.pwrite = Pwrite;
    }
    ~CrashingWrites() { gFileSys.pwrite = kDefaultFileSys.pwrite; }
};

// A crash at every write of a run of appends: the datalog read back holds
// every record whose append returned, and its header and records are the
// general writer's after those appends.
TEST_F(NewDatalog, ACrashAtAnyWriteKeepsEveryAppendThatReturned) {
    std::mt19937 rng(771);
    TDBlock td = TDBlock::Datalog("{i32, i16, u8}");
    const int32 appends = 12;
    std::vector<Bytes> values;
    for (int32 i = 0; i < appends; i++) values.push_back(FlatValue(td.recordTD(), rng).one);
    for (int32 crashAt = 1; crashAt <= 2 * appends; crashAt++) {
        SCOPED_TRACE(crashAt);
        Create(td, "crash" + std::to_string(crashAt));
        int32 returned = 0;
        {
            CrashingWrites crash(crashAt, rng());
            while (returned < appends && Write(td, td.recordTD(), values[size_t(returned)].data()) == mgNoErr)
                returned++;
        }
        // Each append writes its record, then the header.
        EXPECT_EQ(returned, (crashAt - 1) / 2);
        ASSERT_EQ(FPClose(fRef), mgNoErr);
        fRef = 0;
        // A header torn by the crash may hold the new count already: the
        // record it counts was written whole before it.
        const Bytes crashed = FileBytes(fName);
        const int32 count = Be32At(crashed, 8);
        EXPECT_TRUE(count == returned || (crashAt % 2 == 0 && count == returned + 1)) << count;

        const std::string general = fDir / ("general" + std::to_string(crashAt));
        PathGuard g(general);
        FRefNum ref = 0;
        ASSERT_EQ(FPNewFile(g, denyNeither, nullptr, nullptr, td.h, 0, &ref, 0), mgNoErr);
        File fd = nullptr;
        ASSERT_EQ(FRefNumToFD(ref, &fd), mgNoErr);
        for (int32 i = 0; i < count; i++)
            ASSERT_EQ(GeneralFlatWrite(fd, td.recordTD(), td.recordTD(), values[size_t(i)].data(), 1), mgNoErr);
        FMClose(fd);
        FDisposeRefNum(ref);

        const Bytes want = FileBytes(general);
        ASSERT_GE(crashed.size(), want.size());
        EXPECT_EQ(Bytes(crashed.begin(), crashed.begin() + ptrdiff_t(want.size())), want);
        // Opened again, it is a sound datalog of those records.
        EXPECT_EQ(CountOpenedAgain(td), count);
    }
}

// The record {i, i / 4} of a {i32, dbl} datalog, as data and as its
// flattened bytes.
struct IndexRecord {
    uint8 data[16] = {};
    uint8 flat[12] = {};
    IndexRecord(ConstTDPtr recordTD, int32 i) {
        const float64 x = i / 4.0;
        StoreI32(data, i);
        memcpy(data + AlignDatum(NthTDPtr(recordTD, 1), 4), &x, 8);
        uint64 bits;
        memcpy(&bits, &x, 8);
        for (int b = 0; b < 4; b++) flat[b] = uint8(uint32(i) >> (24 - 8 * b));
        for (int b = 0; b < 8; b++) flat[4 + b] = uint8(bits >> (56 - 8 * b));
    }
};

// A child appends {i, i / 4} records one by one and reports each append that
// returned through a pipe; it is killed at a random point (after a random
// number of reports and a random spin, so mostly in the middle of an
// append). The datalog it leaves opens as a datalog of the type, counts at
// least every record reported, and holds every record it counts; past them
// lies at most the record an unfinished append may have begun. The next
// appends to it go behind the records it counts, and the file ends at them.
TEST_F(NewDatalog, AKilledAppenderLeavesEveryRecordItsAppendsReturned) {
    std::mt19937 rng(772);
    TDBlock td = TDBlock::Datalog("{i32, dbl}");
    ASSERT_EQ(FlatSize2(td.recordTD(), nullptr, 0), 12);
    const int32 start = 16 + TDSize(td.recordTD());
    for (int32 round = 0; round < 16; round++) {
        SCOPED_TRACE(round);
        const int32 reports = int32(rng() % 30000);
        const uint32 spin = rng() % 20000;
        const ChildAppender child = ForkAppender(td, "killed" + std::to_string(round));
        ASSERT_GE(child.pid, 0);
        if (child.pid == 0) {
            for (int32 i = 0;; i++) {
                IndexRecord r(td.recordTD(), i);
                int32 pos = 0;
                if (DatalogWrite(child.rec, td.recordTD(), td.recordTD(), r.data, &pos) != mgNoErr || pos != i + 1)
                    _exit(2);
                if (write(child.fds[1], &pos, sizeof pos) != ssize_t(sizeof pos)) _exit(3);
            }
        }
        close(child.fds[1]);
        int32 returned = 0, got = 0;
        while (returned < reports && read(child.fds[0], &got, sizeof got) == ssize_t(sizeof got)) returned = got;
        for (volatile uint32 k = 0; k < spin; k = k + 1) {
        }
        kill(child.pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child.pid, &status, 0), child.pid);
        close(child.fds[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself: " << WEXITSTATUS(status);

        const int32 count = CountOpenedAgain(td);
        ASSERT_GE(count, returned);
        const Bytes file = FileBytes(fName);
        ASSERT_GE(file.size(), size_t(start) + 12 * size_t(count));
        EXPECT_LE(file.size(), size_t(start) + 12 * size_t(count + 1));
        for (int32 i = 0; i < count; i++) {
            IndexRecord r(td.recordTD(), i);
            ASSERT_EQ(memcmp(file.data() + start + 12 * i, r.flat, 12), 0) << "record " << i << " of " << count;
        }

        PathGuard p(fName);
        ASSERT_EQ(FPOpen(p, openReadWrite, denyNeither, td.h, 0, &fRef), mgNoErr);
        for (int32 i = count; i < count + 5; i++) {
            IndexRecord next(td.recordTD(), i);
            int32 pos = -1;
            ASSERT_EQ(Write(td, td.recordTD(), next.data, &pos), mgNoErr);
            EXPECT_EQ(pos, i + 1);
        }
        EXPECT_EQ(FileBytes(fName).size(), size_t(start) + 12 * size_t(count + 5));
        ASSERT_EQ(FPClose(fRef), mgNoErr);
        fRef = 0;
    }
}

// Two refnums append to one file in turn: each sees the other's records,
// and a cut made through the file itself while both are open is seen too
// (the next append goes where the cut leaves it, and the file holds it).
TEST_F(NewDatalog, FlatAppendsThroughTwoRefnumsInterleave) {
    TDBlock td = TDBlock::Datalog("i32");
    Create(td);
    PathGuard p(fName);
    FRefNum second = 0;
    ASSERT_EQ(FPOpen(p, openReadWrite, denyNeither, td.h, 0, &second), mgNoErr);
    FileRefHandle secondRec = nullptr;
    ASSERT_EQ(FRefNumRecord(second, &secondRec), mgNoErr);
    for (int32 i = 0; i < 15; i++) {
        int32 pos = -1;
        if (i % 3 == 2) {
            ASSERT_EQ(DatalogWrite(secondRec, td.recordTD(), td.recordTD(), &i, &pos), mgNoErr);
        } else {
            ASSERT_EQ(Write(td, td.recordTD(), &i, &pos), mgNoErr);
        }
        EXPECT_EQ(pos, i + 1);
    }
    const size_t start = 16 + TD("i32").size();
    const Bytes file = FileBytes(fName);
    ASSERT_EQ(file.size(), start + 60);
    EXPECT_EQ(Be32At(file, 8), 15);
    for (int32 i = 0; i < 15; i++) EXPECT_EQ(Be32At(file, start + 4 * size_t(i)), i);

    // The file cut back to four records and its header to match, through
    // the file itself: the next append goes fifth, into the file.
    Bytes header(file.begin(), file.begin() + 16);
    PutBe32(header, 8, 4);
    File fd = (*Rec())->file;
    ASSERT_EQ(FMSeek(fd, 0, fStart), mgNoErr);
    ASSERT_EQ(FMWrite(fd, 16, nullptr, header.data()), mgNoErr);
    ASSERT_EQ(FSetEOF(fd, int32(start + 16)), mgNoErr);
    int32 v = 99, pos = -1;
    ASSERT_EQ(Write(td, td.recordTD(), &v, &pos), mgNoErr);
    EXPECT_EQ(pos, 5);
    v = 100;
    ASSERT_EQ(DatalogWrite(secondRec, td.recordTD(), td.recordTD(), &v, &pos), mgNoErr);
    EXPECT_EQ(pos, 6);

    const Bytes stored = FileBytes(fName);
    ASSERT_EQ(stored.size(), start + 24);
    EXPECT_EQ(Be32At(stored, 8), 6);
    EXPECT_EQ(Be32At(stored, start + 16), 99);
    EXPECT_EQ(Be32At(stored, start + 20), 100);
    EXPECT_EQ(FPClose(second), mgNoErr);
}

// Another program holds the file's append lock and never lets it go, as
// one stopped in the middle of an append would: an append waits for it a
// bounded time, then is refused with the file as it was, and once the lock
// is let go the appends go on behind the records.
TEST_F(NewDatalog, AnAppendLockHeldForGoodIsWaitedForABoundedTime) {
    TDBlock td = TDBlock::Datalog("i32");
    Create(td);
    for (int32 i = 0; i < 3; i++) ASSERT_EQ(Write(td, td.recordTD(), &i, nullptr), mgNoErr);
    const Bytes before = FileBytes(fName);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        const int fd = open(fName.c_str(), O_RDWR);
        if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(2);
        if (write(ready[1], "h", 1) != 1) _exit(3);
        for (;;) pause();
    }
    close(ready[1]);
    char held = 0;
    const ssize_t got = read(ready[0], &held, 1);
    close(ready[0]);
    int32 v = 77, pos = -1;
    const MgErr err = got == 1 ? Write(td, td.recordTD(), &v, &pos) : mgNoErr;
    kill(holder, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(holder, &status, 0), holder);
    ASSERT_EQ(got, 1) << "the holder did not take the lock";
    EXPECT_EQ(err, mgErrFilePerm);
    EXPECT_EQ(FileBytes(fName), before);

    ASSERT_EQ(Write(td, td.recordTD(), &v, &pos), mgNoErr);
    EXPECT_EQ(pos, 4);
    const Bytes after = FileBytes(fName);
    ASSERT_EQ(after.size(), before.size() + 4);
    EXPECT_EQ(Be32At(after, before.size()), 77);
    EXPECT_EQ(Be32At(after, 8), 4);
}

// Another program cuts the file short between two appends of a refnum (to
// nothing, into the header, into a record, or to fewer records with the
// header rewritten to match). The next append neither touches bytes past
// the file's end nor ends the program: it reports a file error, or appends
// behind the records that are left. Each round runs in a child, so that a
// store past the end shows as the child's death.
TEST_F(NewDatalog, AFileCutShortByAnotherProgramIsNoCrash) {
    TDBlock td = TDBlock::Datalog("i32");
    const size_t start = 16 + TD("i32").size();
    struct Case {
        const char *what;
        size_t cutTo;
        int32 newCount;  // the count written into the header after the cut; -1: none
        MgErr err;
    } cases[] = {
        {"to nothing", 0, -1, mgErrFileIO},
        {"into the header", 10, -1, mgErrFileIO},
        {"into a record", start + 4 * 3 + 2, -1, mgErrFileIO},
        {"to three records and a header to match", start + 4 * 3, 3, mgNoErr},
    };
    int32 round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ChildAppender child = ForkAppender(td, "cut" + std::to_string(round++));
        ASSERT_GE(child.pid, 0);
        if (child.pid == 0) {
            for (int32 i = 0; i < 8; i++)
                if (DatalogWrite(child.rec, td.recordTD(), td.recordTD(), &i, nullptr) != mgNoErr) _exit(2);
            // The other program's cut, on a descriptor of its own.
            int other = open(fName.c_str(), O_RDWR);
            if (other < 0 || ftruncate(other, off_t(c.cutTo)) != 0) _exit(4);
            if (c.newCount >= 0) {
                const uint8 count[4] = {0, 0, 0, uint8(c.newCount)};
                if (pwrite(other, count, 4, 8) != 4) _exit(5);
            }
            close(other);
            int32 v = 77, pos = -1;
            int32 result[2] = {DatalogWrite(child.rec, td.recordTD(), td.recordTD(), &v, &pos), pos};
            if (write(child.fds[1], result, sizeof result) != ssize_t(sizeof result)) _exit(6);
            FPClose(child.ref);
            _exit(0);
        }
        close(child.fds[1]);
        int32 result[2] = {-1, -1};
        const ssize_t got = read(child.fds[0], result, sizeof result);
        close(child.fds[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child.pid, &status, 0), child.pid);
        ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
        ASSERT_EQ(WEXITSTATUS(status), 0);
        ASSERT_EQ(got, ssize_t(sizeof result));
        EXPECT_EQ(result[0], c.err);
        if (c.err) continue;
        EXPECT_EQ(result[1], c.newCount + 1);
        EXPECT_EQ(CountOpenedAgain(td), c.newCount + 1);
        const Bytes file = FileBytes(fName);
        ASSERT_EQ(file.size(), start + 4 * size_t(c.newCount + 1));
        for (int32 i = 0; i < c.newCount; i++) EXPECT_EQ(Be32At(file, start + 4 * size_t(i)), i);
        EXPECT_EQ(Be32At(file, start + 4 * size_t(c.newCount)), 77);
    }
}

// The records that the appenders of the tests below store: n int32s (a flat
// type; 4 of them make 16 bytes, 512 of them 2 KB behind a descriptor of
// 2 KB), or with n = 0 {i32, i32, string}, which goes through the index.
// Record k of writer w holds w and k, then numbers (or letters) mixed from
// w, k and their place, so that a record torn, cut short or put together
// from two is told from a whole one.
class MarkedRecords {
public:
    explicit MarkedRecords(int32 n) : fN(n), fTD(TDBlock::Datalog(Notation(n))) {}
    const TDBlock &td() const { return fTD; }
    ConstTDPtr recordTD() const { return fTD.recordTD(); }

    // Appends record k of writer w through rec.
    MgErr Append(FileRefHandle rec, int32 w, int32 k, int32 *pos) const {
        if (fN > 0) {
            std::vector<int32> v(static_cast<size_t>(fN));
            for (int32 j = 0; j < fN; j++) v[size_t(j)] = Number(w, k, j);
            return DatalogWrite(rec, recordTD(), recordTD(), v.data(), pos);
        }
        uint8 data[16] = {};
        StoreI32(data, w);
        StoreI32(data + 4, k);
        StringValue text(Text(w, k));
        memcpy(data + TextAt(), &text.slot, sizeof text.slot);
        return DatalogWrite(rec, recordTD(), recordTD(), data, pos);
    }

    enum Kind { kWhole, kZeros, kOther };
    // What record i of the datalog open as rec holds: a whole record (*w
    // and *k tell whose), the zeros of a hole, or anything else.
    Kind Read(FileRefHandle rec, int32 i, int32 *w, int32 *k) const {
        if (DatalogSeek(rec, recordTD(), 0, i, nullptr) != mgNoErr) return kOther;
        if (fN == 0) {
            ValueStore v(Bytes(recordTD(), recordTD() + TDSize(recordTD())));
            if (UnFlattenRead(recordTD(), v.get(), ReadFromTestFile, (*rec)->file, 0) != mgNoErr) return kOther;
            *w = LoadI32(v.get());
            *k = LoadI32(v.get() + 4);
            return SlotText(v.get() + TextAt()) == Text(*w, *k) ? kWhole : kOther;
        }
        // The flattened numbers, big-endian, read in one request.
        Bytes flat(4 * size_t(fN));
        if (ReadFromTestFile(flat.data(), int32(flat.size()), (*rec)->file) != mgNoErr) return kOther;
        *w = Be32At(flat, 0);
        *k = Be32At(flat, 4);
        bool whole = true, zeros = true;
        for (int32 j = 0; j < fN; j++) {
            const int32 x = Be32At(flat, 4 * size_t(j));
            whole = whole && x == Number(*w, *k, j);
            zeros = zeros && x == 0;
        }
        return whole ? kWhole : zeros ? kZeros : kOther;
    }

private:
    int32 fN;
    TDBlock fTD;

    static std::string Notation(int32 n) {
        if (n == 0) return "{i32, i32, string}";
        std::string s = "{i32";
        for (int32 j = 1; j < n; j++) s += ", i32";
        return s + "}";
    }
    static int32 Number(int32 w, int32 k, int32 j) {
        if (j < 2) return j == 0 ? w : k;
        return int32(uint32(w) * 0x9E3779B9u ^ uint32(k) * 0x85EBCA6Bu ^ uint32(j) * 0xC2B2AE35u);
    }
    static std::string Text(int32 w, int32 k) {
        std::string s(size_t(1 + (7 * k + w) % 40), ' ');
        for (size_t j = 0; j < s.size(); j++) s[j] = char('a' + (3 * w + k + int32(j)) % 26);
        return s;
    }
    int32 TextAt() const { return AlignDatum(NthTDPtr(recordTD(), 2), 8); }
};

// Two programs append to one datalog at once, each its own records as fast
// as it can: every append answers success with a position past the last
// one it gave, and the datalog ends with every record of both, each whole,
// each program's in the order it appended them. Records of 16 bytes, of
// 2 KB, and records found through the index.
TEST_F(NewDatalog, TwoProgramsAppendingAtOnceKeepEveryRecord) {
    const struct {
        int32 n, appends;  // appends by each program
    } cases[] = {{4, 2000}, {512, 500}, {0, 2000}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.n);
        const int32 n = c.n, appends = c.appends;
        const MarkedRecords records(n);
        for (int32 round = 0; round < 3; round++) {
            SCOPED_TRACE(round);
            // The children begin together, once the gate's write end is closed.
            int gate[2];
            ASSERT_EQ(pipe(gate), 0);
            std::vector<ChildAppender> children;
            for (int32 w = 1; w <= 2; w++) {
                const ChildAppender child = w == 1 ? ForkAppender(records.td(), "two" + std::to_string(n) + "-" +
                                                                                     std::to_string(round))
                                                   : ForkAnotherAppender(records.td());
                ASSERT_GE(child.pid, 0);
                if (child.pid == 0) {
                    close(gate[1]);
                    char go;
                    if (read(gate[0], &go, 1) != 0) _exit(4);
                    int32 last = 0;
                    for (int32 k = 0; k < appends; k++) {
                        int32 pos = -1;
                        if (records.Append(child.rec, w, k, &pos) != mgNoErr) _exit(2);
                        if (pos <= last) _exit(3);
                        last = pos;
                    }
                    FPClose(child.ref);
                    _exit(0);
                }
                close(child.fds[1]);
                close(child.fds[0]);
                children.push_back(child);
            }
            close(gate[0]);
            close(gate[1]);
            for (const ChildAppender &child : children) {
                int status = 0;
                ASSERT_EQ(waitpid(child.pid, &status, 0), child.pid);
                ASSERT_TRUE(WIFEXITED(status)) << "a child died of signal " << WTERMSIG(status);
                EXPECT_EQ(WEXITSTATUS(status), 0) << "2: an append failed; 3: a position went back";
            }

            PathGuard p(fName);
            ASSERT_EQ(FPOpen(p, openReadOnly, denyNeither, records.td().h, 0, &fRef), mgNoErr);
            int32 count = -1;
            ASSERT_EQ(DatalogCount((*Rec())->file, &count), mgNoErr);
            EXPECT_EQ(count, 2 * appends);
            std::vector<int32> next(3, 0);
            for (int32 i = 0; i < count; i++) {
                int32 w = 0, k = 0;
                ASSERT_EQ(records.Read(Rec(), i, &w, &k), MarkedRecords::kWhole) << "record " << i;
                ASSERT_TRUE(w == 1 || w == 2) << "record " << i;
                ASSERT_EQ(k, next[size_t(w)]) << "record " << i << " of writer " << w;
                next[size_t(w)]++;
            }
            EXPECT_EQ(next[1], appends);
            EXPECT_EQ(next[2], appends);
            ASSERT_EQ(FPClose(fRef), mgNoErr);
            fRef = 0;
        }
    }
}

// Another program cuts the datalog while a refnum appends to it as fast as
// it can: it rotates it (cuts it to nothing and writes a new header, as a
// copy-and-truncate rotation of a log that begins it again would) or trims
// it to the records its header counts, over and over. The appender never
// dies of it: each append lands or answers a file error. What the datalog
// holds in the end is whole records of the appender, or the zeros of a
// hole that a cut left behind one.
TEST_F(NewDatalog, AppendsSurviveAnotherProgramCuttingTheFile) {
    struct Case {
        const char *what;
        int32 n;
        bool rotate;
        int32 appends;
    } cases[] = {
        {"16-byte records rotated", 4, true, 2000},
        {"16-byte records trimmed", 4, false, 2000},
        {"2 KB records rotated", 512, true, 500},
        {"2 KB records trimmed", 512, false, 500},
    };
    int32 round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const MarkedRecords records(c.n);
        const size_t start = 16 + size_t(TDSize(records.recordTD())), size = 4 * size_t(c.n);
        Bytes fresh = HandMadeDatalog(3, Bytes(records.recordTD(), records.recordTD() + start - 16), {}, true);
        for (int32 r = 0; r < 4; r++, round++) {
            SCOPED_TRACE(r);
            const ChildAppender child = ForkAppender(records.td(), "cutloop" + std::to_string(round));
            ASSERT_GE(child.pid, 0);
            if (child.pid == 0) {
                // Open: the cuts may begin.
                if (write(child.fds[1], "r", 1) != 1) _exit(4);
                for (int32 k = 0; k < c.appends; k++) {
                    const MgErr err = records.Append(child.rec, 1, k, nullptr);
                    if (err != mgNoErr && err != mgErrFileIO) _exit(2);
                }
                FPClose(child.ref);
                _exit(0);
            }
            close(child.fds[1]);
            char ready = 0;
            ASSERT_EQ(read(child.fds[0], &ready, 1), 1) << "the appender did not open the datalog";
            close(child.fds[0]);
            // The other program, on a descriptor of its own, until the
            // appender is done.
            const int other = open(fName.c_str(), O_RDWR);
            ASSERT_GE(other, 0);
            int status = 0;
            pid_t ended = 0;
            while ((ended = waitpid(child.pid, &status, WNOHANG)) == 0) {
                if (c.rotate) {
                    ASSERT_EQ(ftruncate(other, 0), 0);
                    ASSERT_EQ(pwrite(other, fresh.data(), fresh.size(), 0), ssize_t(fresh.size()));
                } else {
                    uint8 header[16];
                    if (pread(other, header, sizeof header, 0) != ssize_t(sizeof header)) continue;
                    const int32 count = Be32At(Bytes(header, header + 16), 8);
                    ASSERT_EQ(ftruncate(other, off_t(start + size * size_t(uint32(count)))), 0);
                }
            }
            close(other);
            ASSERT_EQ(ended, child.pid);
            ASSERT_TRUE(WIFEXITED(status)) << "the appender died of signal " << WTERMSIG(status);
            ASSERT_EQ(WEXITSTATUS(status), 0) << "1: the appender died (the end of its output tells of what); "
                                                  "2: an append answered another error";

            // A datalog whose header the cuts left sound: each record in the
            // file is one of the appender's, or zeros.
            PathGuard p(fName);
            if (FPOpen(p, openReadOnly, denyNeither, records.td().h, 0, &fRef) != mgNoErr) continue;
            int32 count = 0;
            ASSERT_EQ(DatalogCount((*Rec())->file, &count), mgNoErr);
            const int32 inFile = int32(std::min<size_t>(size_t(count), (FileBytes(fName).size() - start) / size));
            for (int32 i = 0; i < inFile; i++) {
                int32 w = 0, k = 0;
                const MarkedRecords::Kind kind = records.Read(Rec(), i, &w, &k);
                ASSERT_NE(kind, MarkedRecords::kOther) << "record " << i;
                if (kind == MarkedRecords::kWhole) ASSERT_TRUE(w == 1 && k >= 0 && k < c.appends) << "record " << i;
            }
            ASSERT_EQ(FPClose(fRef), mgNoErr);
            fRef = 0;
        }
    }
}

// The end of a datalog is its record count; the end of the same refnum
// looked at as a byte stream is the file's size, behind its last record.
TEST_F(NewDatalog, AByteStreamLookAtADatalogSeesItAsStored) {
    TDBlock td = TDBlock::Datalog("{i32, dbl}");
    Create(td);
    for (int32 i = 0; i < 6; i++) {
        IndexRecord r(td.recordTD(), i);
        ASSERT_EQ(Write(td, td.recordTD(), r.data), mgNoErr);
    }
    int32 eof = -1;
    ASSERT_EQ(FPEOF(fRef, td.h, 0, 1, 0, &eof), mgNoErr);
    EXPECT_EQ(eof, 6);
    ASSERT_EQ(FPEOF(fRef, nullptr, 0, 1, 0, &eof), mgNoErr);
    EXPECT_EQ(eof, 16 + TDSize(td.recordTD()) + 72);
}

TEST_F(NewDatalog, SeekClampsAndTheEndGoesToTheEndOfTheFile) {
    TDBlock td = TDBlock::Datalog("string");
    Create(td);
    for (int32 i = 0; i < 5; i++) ASSERT_EQ(WriteString(td, std::to_string(i)), mgNoErr);
    struct Case {
        int32 mode, offset;
        MgErr err;
        int32 pos;
    } cases[] = {
        {0, -3, mgErrEOF, 0}, {0, 2, mgNoErr, 2}, {2, 1, mgNoErr, 3}, {1, -1, mgNoErr, 4},
        {1, 0, mgNoErr, 5},   {2, 4, mgErrEOF, 5}, {1, -9, mgErrEOF, 0}, {0, INT32_MAX, mgErrEOF, 5},
        {3, 0, mgErrArg, 5},
    };
    for (const Case &c : cases) {
        int32 pos = -1, count = -1;
        EXPECT_EQ(DatalogSeek(Rec(), td.recordTD(), c.mode, c.offset, &pos, &count), c.err)
            << c.mode << " " << c.offset;
        EXPECT_EQ(pos, c.pos) << c.mode << " " << c.offset;
        EXPECT_EQ(count, c.err == mgErrArg ? 0 : 5) << "the count of the header it loaded";
        EXPECT_EQ((*Rec())->recordIndex, c.pos);
    }
    int32 mark = 0, size = 0;
    ASSERT_EQ(FMTell((*Rec())->file, &mark), mgNoErr);
    ASSERT_EQ(FGetEOF((*Rec())->file, &size), mgNoErr);
    EXPECT_EQ(mark, size) << "record 5 of 5 is the end of the file";
}

// The header's counts as the writes through the file-system table rewrite
// it: one rewrite per batch.
std::vector<int32> gHeaderCounts;
ssize_t RecordingWrite(int fd, const void *buf, size_t n) {
    if (n == 16 && memcmp(buf, "DTLG", 4) == 0) gHeaderCounts.push_back(Be32At(Bytes((const uint8 *)buf, (const uint8 *)buf + 16), 8));
    return kDefaultFileSys.write(fd, buf, n);
}

TEST_F(NewDatalog, AnArrayOfRecordsIsWrittenInBatchesOfOneLeaf) {
    TDBlock td = TDBlock::Datalog("string");
    Create(td);
    const Bytes arrayTD = TD("[]string");
    auto writeArray = [&](int32 first, int32 n) {
        uint32 slot = 0;
        ASSERT_EQ(SetArraySizeFromTDPtr(td.recordTD(), 1, &slot, n), mgNoErr);
        UHandle h = LoadHandleSlot(&slot);
        StoreI32(*h, n);
        for (int32 i = 0; i < n; i++) {
            UHandle s = nullptr;
            std::string text = std::to_string(first + i);
            ASSERT_EQ(LStrResize(&s, int32(text.size())), mgNoErr);
            memcpy((*reinterpret_cast<LStrHandle>(s))->str, text.data(), text.size());
            StoreHandleSlot(*h + 4 + 4 * i, s);
        }
        int32 pos = -1;
        EXPECT_EQ(Write(td, arrayTD.data(), &slot, &pos), mgNoErr);
        EXPECT_EQ(pos, first + n);
        DeflateData(arrayTD.data(), reinterpret_cast<UPtr>(&slot), reinterpret_cast<UPtr>(&slot) + 4);
    };
    gHeaderCounts.clear();
    gFileSys.write = RecordingWrite;
    writeArray(0, 100);
    writeArray(100, 200);
    writeArray(300, 0);
    gFileSys.write = kDefaultFileSys.write;
    EXPECT_EQ(gHeaderCounts, (std::vector<int32>{100, 128, 256, 300})) << "100, then 28, 128 and 44";
    for (int32 i : {0, 99, 100, 127, 128, 255, 256, 299}) EXPECT_EQ(ReadString(td, i), std::to_string(i));

    // Neither a record nor an array of records.
    int32 n = 3;
    uint32 empty = 0;
    EXPECT_EQ(Write(td, TD("i32").data(), &n), mgErrArg);
    EXPECT_EQ(Write(td, TD("[]i32").data(), &empty), mgErrArg);
    EXPECT_EQ(Be32At(FileBytes(fName), 8), 300);
}

// A sparse file brings a datalog near the largest int32 offset: the write
// that would pass it is refused before anything is written.
TEST_F(NewDatalog, WritesPastTheLargestOffsetAreRefused) {
    for (const char *record : {"string", "{i32, i32}"}) {
        SCOPED_TRACE(record);
        TDBlock td = TDBlock::Datalog(record);
        Create(td, std::string("big") + record[0]);
        int32 pair[2] = {1, 2};
        StringValue s("0123456789");
        const void *data = record[0] == 's' ? static_cast<const void *>(&s.slot) : pair;
        ASSERT_EQ(Write(td, td.recordTD(), data), mgNoErr);
        File fd = (*Rec())->file;
        Bytes header = FileBytes(fName);
        if (record[0] == '{') {
            // Enough records to reach within 12 bytes of the limit.
            const int32 start = 16 + TDSize(td.recordTD()), count = (INT32_MAX - start) / 8 - 1;
            Bytes h(header.begin(), header.begin() + 16);
            PutBe32(h, 8, count);
            ASSERT_EQ(FMSeek(fd, 0, fStart), mgNoErr);
            ASSERT_EQ(FMWrite(fd, 16, nullptr, h.data()), mgNoErr);
            ASSERT_EQ(FSetEOF(fd, start + count * 8), mgNoErr);
            ASSERT_EQ(Write(td, td.recordTD(), data), mgNoErr) << "the last record that fits";
        } else {
            ASSERT_EQ(FSetEOF(fd, INT32_MAX - 10), mgNoErr);  // 14 bytes do not fit
        }
        int32 sizeBefore = 0, countBefore = 0;
        ASSERT_EQ(FGetEOF(fd, &sizeBefore), mgNoErr);
        ASSERT_EQ(DatalogCount(fd, &countBefore), mgNoErr);
        EXPECT_EQ(Write(td, td.recordTD(), data), mgErrFileIO);
        int32 sizeAfter = 0, countAfter = 0;
        ASSERT_EQ(FGetEOF(fd, &sizeAfter), mgNoErr);
        ASSERT_EQ(DatalogCount(fd, &countAfter), mgNoErr);
        EXPECT_EQ(sizeAfter, sizeBefore);
        EXPECT_EQ(countAfter, countBefore);
        EXPECT_EQ(FPClose(fRef), mgNoErr);
        fRef = 0;
        unlink(fName.c_str());
    }
}

// A datalog whose header or index was damaged after it was opened: the
// routines report a file error and never read outside the file.
TEST_F(NewDatalog, DamageFoundLaterIsAFileError) {
    TDBlock td = TDBlock::Datalog("string");
    Create(td);
    for (int32 i = 0; i < 3; i++) ASSERT_EQ(WriteString(td, std::to_string(i)), mgNoErr);
    const Bytes good = FileBytes(fName);
    const int32 leaf = Be32At(good, 12);
    File fd = (*Rec())->file;
    auto patch = [&](int32 at, int32 value) {
        be32 v = value;
        ASSERT_EQ(FMSeek(fd, at, fStart), mgNoErr);
        ASSERT_EQ(FMWrite(fd, 4, nullptr, &v), mgNoErr);
    };
    struct Case {
        const char *what;
        int32 at, value;
        MgErr seek, write;
    } cases[] = {
        {"root outside the file", 12, int32(good.size()), mgErrFileIO, mgErrFileIO},
        {"root inside the header", 12, 4, mgErrFileIO, mgErrFileIO},
        {"negative count", 8, -1, mgErrFileIO, mgErrFileIO},
        {"count without root", 12, 0, mgErrFileIO, mgErrFileIO},
        {"record offset past the end", leaf + 4, int32(good.size()) + 100, mgErrFileIO, mgNoErr},
        {"record offset in the header", leaf + 4, 3, mgErrFileIO, mgNoErr},
        {"wrong magic", 0, 0x44544C48, mgErrFileIO, mgErrFileIO},
        {"version 4", 4, 4, mgErrFileIO, mgErrFileIO},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PutFileBytes(fName, good);
        patch(c.at, c.value);
        int32 pos = -1;
        (*Rec())->recordIndex = 0;
        EXPECT_EQ(DatalogSeek(Rec(), td.recordTD(), 0, 1, &pos), c.seek);
        EXPECT_EQ(pos, 0) << "the record index stays";
        EXPECT_EQ(WriteString(td, "x"), c.write);
    }
    PutFileBytes(fName, good);
    patch(12, 0);
    int32 count = 7;
    EXPECT_EQ(DatalogCount(fd, &count), mgNoErr) << "the count alone is still readable";
    EXPECT_EQ(count, 3);
    patch(0, 0);
    EXPECT_EQ(DatalogCount(fd, &count), mgErrFileIO);
    EXPECT_EQ(count, 0);
}

// The header check: which files are datalogs of which type.
class HeaderCheck : public RefnumJarTest {
protected:
    ScratchDir fDir;
    std::string Put(const std::string &name, const Bytes &bytes) {
        PutFileBytes(fDir / name, bytes);
        return fDir / name;
    }
};

TEST_F(HeaderCheck, OpeningWithAndWithoutARecordType) {
    const Bytes rec = TD("{i32, string}");
    const Bytes flat = TD("{i32, dbl}");
    Bytes v3 = HandMadeDatalog(3, rec, {{0, 0, 0, 1, 0, 0, 0, 1, 'a'}}, false);
    Bytes v1 = v3, v4 = v3;
    PutBe32(v1, 4, 1);
    PutBe32(v4, 4, 4);
    Bytes shortFile(v3.begin(), v3.begin() + 19);
    Bytes flatShort = HandMadeDatalog(3, flat, {Bytes(12, 0), Bytes(12, 0)}, true);
    flatShort.pop_back();
    Bytes badTD = v3;
    PutBe32(badTD, 16, 0x00060050);  // a cluster of 6 bytes whose count word is missing
    Bytes voidTD = HandMadeDatalog(3, TD("void"), {}, false);
    Bytes rootPast = v3;
    PutBe32(rootPast, 12, int32(v3.size()) - 100);
    TDBlock want = TDBlock::Datalog("{i32, string}");
    TDBlock other = TDBlock::Datalog("{i32, string, bool}");
    TDBlock named = TDBlock::Datalog("{i32 \"n\", string}");
    TDBlock stream(TD("refnum(1, void)"));
    struct Case {
        const char *what;
        Bytes bytes;
        const TDBlock *td;
        MgErr err;
    } cases[] = {
        {"version 3", v3, &want, mgNoErr},
        {"labels do not count", v3, &named, mgNoErr},
        {"another record type", v3, &other, kNotADatalogErr},
        {"version 1", v1, &want, kNotADatalogErr},
        {"version 4", v4, &want, kNotADatalogErr},
        {"19 bytes", shortFile, &want, kNotADatalogErr},
        {"empty", {}, &want, kNotADatalogErr},
        {"flat records missing", flatShort, &want, kNotADatalogErr},
        {"malformed descriptor", badTD, &want, kNotADatalogErr},
        {"undefined record type", voidTD, &want, kNotADatalogErr},
        {"root past the end", rootPast, &want, kNotADatalogErr},
        {"byte stream of a datalog", v3, &stream, mgNoErr},
        {"byte stream of a version 1 file", v1, &stream, mgNoErr},
        {"no descriptor at all", v3, nullptr, mgNoErr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PathGuard p(Put("f", c.bytes));
        FRefNum ref = 12345;
        EXPECT_EQ(FPOpen(p, openReadOnly, denyNeither, c.td ? c.td->h : nullptr, 0, &ref), c.err);
        if (c.err) {
            EXPECT_EQ(ref, 0u);
            continue;
        }
        ASSERT_TRUE(FIsARefNum(ref));
        File fd = nullptr;
        ASSERT_EQ(FRefNumToFD(ref, &fd), mgNoErr);
        int32 mark = -1;
        EXPECT_EQ(FMTell(fd, &mark), mgNoErr);
        EXPECT_EQ(mark, 0) << "the header check keeps the mark";
        EXPECT_EQ(FPClose(ref), mgNoErr);
    }

    // The header check itself, without an expected type: 71 for datalogs.
    PathGuard p(Put("f", v3));
    File fd = nullptr;
    ASSERT_EQ(FMOpen(&fd, p, openReadOnly, denyNeither), mgNoErr);
    int32 notADatalog = -1, version = -1;
    EXPECT_EQ(FPReadDatalogHeader(fd, &notADatalog, nullptr, 0, &version), kNotADatalogErr);
    EXPECT_EQ(notADatalog, 0);
    EXPECT_EQ(version, 3);
    FMClose(fd);
    PathGuard q(Put("g", v4));
    ASSERT_EQ(FMOpen(&fd, q, openReadOnly, denyNeither), mgNoErr);
    EXPECT_EQ(FPReadDatalogHeader(fd, &notADatalog, nullptr, 0, &version), mgNoErr);
    EXPECT_EQ(notADatalog, 1);
    EXPECT_EQ(version, 0);
    FMClose(fd);
}

TEST_F(HeaderCheck, OpenModesDenyLocksAndArguments) {
    TDBlock td = TDBlock::Datalog("string");
    PathGuard p(Put("f", HandMadeDatalog(3, TD("string"), {}, false)));
    PathGuard missing(fDir / "missing");
    FRefNum a = 0, b = 0;
    ASSERT_EQ(FPOpen(p, openReadWrite, denyReadWrite, td.h, 0, &a), mgNoErr);
    EXPECT_EQ(FPOpen(p, openReadOnly, denyWriteOnly, td.h, 0, &b), mgErrFilePerm);
    EXPECT_EQ(FPOpen(p, openReadOnly, denyNeither, td.h, 0, &b), mgNoErr);
    EXPECT_EQ(FPClose(b), mgNoErr);
    EXPECT_EQ(FPClose(a), mgNoErr);
    EXPECT_EQ(FPClose(a), mgErrArg) << "a dead refnum";
    EXPECT_EQ(FPFlush(a), mgErrArg);
    // A close that fails has released the file all the same: the refnum
    // goes with it, and the lock is gone.
    ASSERT_EQ(FPOpen(p, openReadWrite, denyReadWrite, td.h, 0, &a), mgNoErr);
    FSysFailNth(1, EIO, kSysClose);
    EXPECT_EQ(FPClose(a), mgErrFileIO);
    FSysDisarm();
    EXPECT_FALSE(FIsARefNum(a));
    ASSERT_EQ(FPOpen(p, openReadWrite, denyReadWrite, td.h, 0, &a), mgNoErr);
    EXPECT_EQ(FPClose(a), mgNoErr);
    const struct {
        FPath path;
        int32 open, deny;
        MgErr err;
    } cases[] = {
        {p, 4, 0, mgErrArg}, {p, -1, 0, mgErrArg}, {p, 0, 3, mgErrArg},
        {nullptr, 0, 0, mgErrArg}, {missing, 0, 0, mgErrFileNotFound}, {missing, 3, 0, mgErrFileNotFound},
    };
    for (const auto &c : cases) {
        FRefNum ref = 99;
        EXPECT_EQ(FPOpen(c.path, c.open, c.deny, td.h, 0, &ref), c.err) << c.open << " " << c.deny;
        EXPECT_EQ(ref, 0u);
    }
}

TEST_F(HeaderCheck, NewFilesAndReplacing) {
    TDBlock td = TDBlock::Datalog("{i32, dbl}");
    PathGuard p(Put("old", {'k', 'e', 'e', 'p'}));
    FRefNum ref = 7;
    EXPECT_EQ(FPNewFile(p, denyNeither, nullptr, nullptr, td.h, 0, &ref, 0), mgErrDupPath);
    EXPECT_EQ(ref, 0u);
    EXPECT_EQ(FileBytes(fDir / "old"), (Bytes{'k', 'e', 'e', 'p'}));
    ASSERT_EQ(FPNewFile(p, denyReadWrite, nullptr, nullptr, td.h, 0, &ref, 1), mgNoErr);
    EXPECT_EQ(FileBytes(fDir / "old").size(), 16 + TD("{i32, dbl}").size());
    FRefNum other = 0;
    EXPECT_EQ(FPOpen(p, openReadOnly, denyWriteOnly, td.h, 0, &other), mgErrFilePerm) << "its write lock";
    EXPECT_EQ(FPClose(ref), mgNoErr);

    // Permissions as given, or 0666 less the creation mask; a byte stream
    // stays empty.
    const int16 perms = 0640;
    PathGuard q(fDir / "new");
    ASSERT_EQ(FPNewFile(q, denyNeither, nullptr, &perms, nullptr, 0, &ref, 0), mgNoErr);
    struct stat st;
    ASSERT_EQ(stat((fDir / "new").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(FPClose(ref), mgNoErr);
    PathGuard r(fDir / "default");
    ASSERT_EQ(FPNewFile(r, denyNeither, nullptr, nullptr, nullptr, 0, &ref, 0), mgNoErr);
    ASSERT_EQ(stat((fDir / "default").c_str(), &st), 0);
    EXPECT_EQ(int32(st.st_mode & 0777), FGetDefPerm(0666));
    EXPECT_EQ(FPClose(ref), mgNoErr);
    EXPECT_EQ(FPNewFile(r, 3, nullptr, nullptr, nullptr, 0, &ref, 1), mgErrArg);
    EXPECT_EQ(FPNewFile(nullptr, 0, nullptr, nullptr, nullptr, 0, &ref, 1), mgErrArg);
}

TEST_F(HeaderCheck, TheFilterOpensRegularFilesOnlyAndKeepsOtherLocks) {
    TDBlock td = TDBlock::Datalog("{i32, string}");
    const std::string log = Put("log", HandMadeDatalog(3, TD("{i32, string}"), {}, false));
    const std::string other = Put("other", HandMadeDatalog(3, TD("string"), {}, false));
    const std::string text = Put("text", {'h', 'i'});
    const std::string fifo = fDir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct {
        std::string path;
        bool is;
    } cases[] = {{log, true}, {other, false}, {text, false}, {fifo, false}, {fDir.path, false}};
    for (const auto &c : cases) {
        PathGuard p(c.path);
        auto filter = std::async(std::launch::async, [&] { return FileIsDatalogOfType(p, td.h, 0); });
        if (filter.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << c.path << ": the filter blocked";
            while (filter.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
                int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) close(fd);
            }
        }
        EXPECT_EQ(filter.get(), c.is) << c.path;
    }
    PathGuard p(log);
    EXPECT_FALSE(FileIsDatalogOfType(p, nullptr, 0)) << "no type";
    TDBlock stream(TD("refnum(1, void)"));
    EXPECT_FALSE(FileIsDatalogOfType(p, stream.h, 0));

    // A file a refnum holds with a write lock is refused, and the refnum's
    // lock survives the filter's open and close.
    FRefNum ref = 0;
    ASSERT_EQ(FPOpen(p, openReadWrite, denyReadWrite, td.h, 0, &ref), mgNoErr);
    EXPECT_FALSE(FileIsDatalogOfType(p, td.h, 0));
    FRefNum second = 0;
    EXPECT_EQ(FPOpen(p, openReadOnly, denyWriteOnly, td.h, 0, &second), mgErrFilePerm);
    EXPECT_EQ(FPClose(ref), mgNoErr);
    // A read-only refnum shares its read lock with the filter, and keeps it.
    ASSERT_EQ(FPOpen(p, openReadOnly, denyWriteOnly, td.h, 0, &ref), mgNoErr);
    EXPECT_TRUE(FileIsDatalogOfType(p, td.h, 0));
    EXPECT_EQ(FPOpen(p, openReadWrite, denyWriteOnly, td.h, 0, &second), mgErrFilePerm);
    EXPECT_EQ(FPClose(ref), mgNoErr);
}

}  // namespace
