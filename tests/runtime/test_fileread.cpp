// Reading, writing, positioning, the end of file and range locks of byte
// streams through the file refnums' slots of the run-time routine table:
// text and line reads (with the line reads' read-ahead kept coherent with
// everything else done to the refnum), typed values and arrays with short
// files, write flags, and failures injected into the file system.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/qberrors.h"
#include "platform/qbfile.h"
#include "platform/qbfile_sys.h"
#include "platform/qbmemory.h"
#include "runtime/fileio.h"
#include "runtime/fileref.h"
#include "runtime/fileref_internal.h"
#include "runtime/rtinstall.h"
#include "runtime/rtrecords.h"
#include "tests/platform/platformtest.h"
#include "tests/runtime/datalogtest.h"
#include "tests/runtime/rtslot.h"
#include "tests/types/typestest.h"
#include "tests/vilib/vilibtest.h"
#include "types/datamgr.h"
#include "types/dataview.h"
#include "types/typeshooks.h"
#include "tests/platform/waitlimit.h"

// Drives the byte-stream and datalog routines by calling them through slots fetched by name, the
// way generated code would reach them, and compares results, marks and raw file bytes with
// expected ones. A fixture creates files in a scratch folder, opens them as refnums and closes
// them when a test ends; a derived fixture adds a log of records on top of it. Most tests are
// tables of cases run in a loop, with a fresh refnum where a case must not see the mark or
// contents left by the one before. Tables without a fresh refnum are sequences whose order
// matters. Failures are armed just before the call that should meet them.
QB_PLATFORM_TESTS(cookies);

namespace {

using FPReadFn = MgErr(FRefNum, ConstTDPtr, int32, int32, ConstTDPtr, int32, const int32 *, int32, int32 *, void *,
                       ConstTDPtr, ConstTDPtr, int32);
using FPReadConvertFn = MgErr(const FPReadConvertRec *, const int32 *, int32, int32 *, void *, ConstTDPtr,
                              ConstTDPtr, int32);
using FPWriteFn = MgErr(FRefNum, ConstTDPtr, int32, int32, ConstTDPtr, const void *, int32 *, int32);
using FPSeekFn = MgErr(FRefNum, UHandle, int32, int32, int32, int32 *);
using FPEOFFn = MgErr(FRefNum, UHandle, int32, int32, int32, int32 *);
using FPLockRangeFn = MgErr(FRefNum, int32, int32, int32, int32);

// The text of the string handle in a 4-byte slot ("<null>" for none).
std::string StrText(UHandle h) {
    // A null handle and a handle of length 0 are different results, so null gets a text of its
    // own. Otherwise the 4-byte length is taken from the front of the block and the text from byte
    // 4.
    if (!h) return "<null>";
    return std::string(reinterpret_cast<const char *>(*h + 4), size_t(LoadI32(*h)));
}

// A DS string handle holding text.
UHandle NewString(const std::string &text) {
    UHandle h = nullptr;
    // Starting from a null handle, the resize makes the block and sets its length word, so only
    // the characters remain to be copied. The caller owns the handle and must dispose of it.
    EXPECT_EQ(LStrResize(&h, int32(text.size())), mgNoErr);
    if (!text.empty()) memcpy(*h + 4, text.data(), text.size());
    return h;
}

// The routines through their slots, files in a scratch folder opened as
// refnums (closed at the end), and the run-time library's hooks of the type
// layer.
class FileRWTest : public ::testing::Test {
protected:
    // Each pointer has its signature from the aliases above. A change to a routine's parameters
    // must be made there too, or the calls pass their arguments wrongly.
    FPReadFn *fRead = RTSlot<FPReadFn>("FPRead");
    FPReadConvertFn *fReadConvert = RTSlot<FPReadConvertFn>("FPReadConvert");
    FPWriteFn *fWrite = RTSlot<FPWriteFn>("FPWrite");
    FPSeekFn *fSeek = RTSlot<FPSeekFn>("FPSeek");
    FPEOFFn *fEOF = RTSlot<FPEOFFn>("FPEOF");
    FPLockRangeFn *fLock = RTSlot<FPLockRangeFn>("FPLockRange");
    ScratchDir fDir;

    void SetUp() override {
        // The hooks in force are kept before the run-time library's replace them, so that TearDown
        // can put them back for whatever test runs next.
        fSaved = gTypesHooks;
        RTInstallTypesHooks();
        ASSERT_EQ(InitFPMgr(), mgNoErr);
    }
    void TearDown() override {
        // Disarmed first, so that a failure a test armed and did not use up cannot hit the closing
        // calls below.
        FSysDisarm();
        for (FRefNum r : fRefnums) {
            File fd = nullptr;
            // The file must be fetched and closed while the refnum still leads to it. A refnum
            // that a test has already disposed of fails the lookup, and its file is not closed
            // twice.
            if (FRefNumToFD(r, &fd) == mgNoErr) FMClose(fd);
            FDisposeRefNum(r);
        }
        TypesRestoreHooks(fSaved);
    }

    std::string Name(const char *name = "data") { return fDir / name; }

    // A refnum of the file name holding bytes (written first when given).
    FRefNum Open(const std::string &bytes, const char *name = "data", bool write = true) {
        // Passing write as false leaves the file as it is: needed for a second refnum of the same
        // file, whose contents a truncation would wipe, and for a FIFO, which must not be opened
        // here as a plain output file.
        if (write) {
            // The stream lives only in this block, so its bytes are flushed and the file closed
            // before the refnum's own open below.
            std::ofstream out(Name(name), std::ios::binary | std::ios::trunc);
            out << bytes;
        }
        PathGuard p(Name(name));
        File fd = nullptr;
        // Opened with denyNeither because several refnums may have the same file open at once:
        // loops reopen "data" while the earlier refnums wait for TearDown, and the lock test needs
        // two together.
        EXPECT_EQ(FMOpen(&fd, p, openReadWrite, denyNeither), mgNoErr);
        FRefNum r = 0;
        EXPECT_EQ(FNewRefNum(p, fd, &r), mgNoErr);
        fRefnums.push_back(r);
        return r;
    }
    // Reads through a separate stream, so it shows what has reached the file itself and leaves the
    // refnum's mark alone.
    std::string Contents(const char *name = "data") {
        std::ifstream in(Name(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // A text read (line mode or not) into the string in *h.
    MgErr Text(FRefNum r, UHandle *h, const int32 *count, int32 line = 0, int32 *pos = nullptr, int32 convert = 0,
               int32 mode = 2, int32 offset = 0) {
        // The null data type is what makes this a text read. The defaults, mode 2 with offset 0,
        // read from the mark; mode 0 counts from the start and mode 1 from the end. A null count
        // sets no limit, which the line reads use.
        return fRead(r, nullptr, mode, offset, nullptr, convert, count, line, pos, h, nullptr, nullptr, 0);
    }

private:
    TypesHooks fSaved;
    std::vector<FRefNum> fRefnums;
};

// Owns a DS string handle for one test.
struct StrSlot {
    UHandle h = nullptr;
    ~StrSlot() {
        // A failed ASSERT leaves the test early, and the string is still freed here. Tests may
        // hand the same slot to several reads, which reuse the handle.
        if (h) DSDisposeHandle(h);
    }
};

TEST_F(FileRWTest, TextReadsByCountAndPosition) {
    struct Case {
        const char *what;
        std::string file;
        int32 mode, offset, count;
        bool convert;
        MgErr err;
        std::string text;
        int32 pos;
    };
    // The mark counts file bytes, not characters returned: the converted case takes 10 bytes and
    // gives 8 characters, as CR LF and LF CR each shrink to one LF. Asking for more than is left
    // returns what there is along with mgErrEOF: offset -2 from the end of 6 starts at 4, gives
    // "ef" and ends at 6.
    const Case cases[] = {
        {"ten bytes from a file of four", "abcd", 2, 0, 10, false, mgErrEOF, "abcd", 4},
        {"from the start", "abcdef", 0, 2, 3, false, mgNoErr, "cde", 5},
        {"from the end", "abcdef", 1, -2, 5, false, mgErrEOF, "ef", 6},
        {"count zero", "abcdef", 0, 1, 0, false, mgNoErr, "", 1},
        {"a large count cut to the bytes left", "abcdef", 0, 4, 5000000, false, mgErrEOF, "ef", 6},
        {"line ends made line feeds", "a\r\nb\rc\n\rd\n", 0, 0, 10, true, mgNoErr, "a\nb\nc\nd\n", 10},
        {"converted at the end of the file too", "x\r\r", 0, 0, 9, true, mgErrEOF, "x\n\n", 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FRefNum r = Open(c.file);
        StrSlot s;
        // Set to a value that no read reports, so a mark left unwritten shows up as a mismatch.
        int32 pos = -1;
        EXPECT_EQ(Text(r, &s.h, &c.count, 0, &pos, c.convert, c.mode, c.offset), c.err);
        EXPECT_EQ(StrText(s.h), c.text);
        // The block must be exactly the length word plus the text. The case asking for 5000000
        // bytes would show a buffer sized by the request: it must end at 4 + 2 bytes.
        EXPECT_EQ(DSGetHandleSize(s.h), 4 + int32(c.text.size()));
        EXPECT_EQ(pos, c.pos);
    }
}

TEST_F(FileRWTest, PositionsOutsideTheFileReadNothing) {
    FRefNum r = Open("abcdef");
    StrSlot s;
    // Starts with text in the string because the point is what survives: a position outside the
    // file leaves the old value in place, unlike a bad argument or an I/O error, which empty it.
    s.h = NewString("kept");
    const int32 count = 2;
    int32 pos = -1;
    // Offset 7 lies past the end of a 6-byte file. Below, -9 from the end gives 6 - 9 = -3, which
    // is before the start, and the mark is reported as 0.
    EXPECT_EQ(Text(r, &s.h, &count, 0, &pos, 0, 0, 7), mgErrEOF);
    EXPECT_EQ(StrText(s.h), "kept");
    EXPECT_EQ(Text(r, &s.h, &count, 0, &pos, 0, 1, -9), mgErrEOF);
    EXPECT_EQ(pos, 0);
    EXPECT_EQ(StrText(s.h), "kept");
}

TEST_F(FileRWTest, LineReads) {
    // The lengths put the CR on a boundary. After 1023 characters it is byte 1024 and its LF byte
    // 1025; after kFileReadAheadSize - 1 characters it is the last byte of one read-ahead, and the
    // LF comes only with the next.
    const std::string x1023(1023, 'x'), xAhead(size_t(kFileReadAheadSize - 1), 'y');
    struct Line {
        std::string text;
        MgErr err;
        int32 pos;  // the mark after the read
    };
    struct Case {
        const char *what;
        std::string file;
        int32 count;
        bool convert;
        std::vector<Line> lines;  // one read each
    };
    // A line includes its end of line. CR LF is taken as one, but after an LF a CR stands alone,
    // so "c\n\rd\n" yields "c\n", "\r" and "d\n". A last line without an end gives its text with
    // mgErrEOF, while a CR as the last byte completes its line without error and only the next
    // read meets the end. The count wins over pairing: with 3, "ab\r" is returned and the LF
    // becomes the next line.
    const Case cases[] = {
        {"CR LF is one end of line", "ab\r\ncd", 0, false, {{"ab\r\n", mgNoErr, 4}, {"cd", mgErrEOF, 6}}},
        {"LF, CR and LF CR",
         "a\nb\rc\n\rd\n",
         0,
         false,
         {{"a\n", 0, 2}, {"b\r", 0, 4}, {"c\n", 0, 6}, {"\r", 0, 7}, {"d\n", 0, 9}}},
        {"a CR as the 1024th byte pairs with its LF", x1023 + "\r\nz", 0, false,
         {{x1023 + "\r\n", mgNoErr, 1025}, {"z", mgErrEOF, 1026}}},
        {"and as the last byte of a read-ahead", xAhead + "\r\nz", 0, false,
         {{xAhead + "\r\n", mgNoErr, kFileReadAheadSize + 1}, {"z", mgErrEOF, kFileReadAheadSize + 2}}},
        {"a CR that ends the file", "ab\r", 0, false, {{"ab\r", mgNoErr, 3}, {"", mgErrEOF, 3}}},
        {"an empty file", "", 0, false, {{"", mgErrEOF, 0}}},
        {"at most count bytes", "abcdef\n", 4, false, {{"abcd", mgNoErr, 4}, {"ef\n", mgNoErr, 7}}},
        {"a CR at the count leaves its LF", "ab\r\ncd\n", 3, false,
         {{"ab\r", 0, 3}, {"\n", 0, 4}, {"cd\n", 0, 7}}},
        {"converted", "ab\r\ncd\r", 0, true, {{"ab\n", mgNoErr, 4}, {"cd\n", mgNoErr, 7}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FRefNum r = Open(c.file);
        for (size_t i = 0; i < c.lines.size(); i++) {
            // A new empty string for each read, so text left by the line before cannot pass for
            // this one's.
            StrSlot s;
            int32 pos = -1;
            // A count of 0 in the table stands for no limit and is passed as a null pointer; a
            // real count of 0 would ask for no bytes.
            EXPECT_EQ(Text(r, &s.h, c.count ? &c.count : nullptr, 1, &pos, c.convert), c.lines[i].err) << i;
            EXPECT_EQ(StrText(s.h), c.lines[i].text) << i;
            EXPECT_EQ(pos, c.lines[i].pos) << i;
        }
    }
}

// The writing end of a FIFO, served by its own thread: Write hands it text
// for the reader; a read still waiting 10 seconds after the text was written
// is freed with line feeds and the wait is reported by Returned.
class FifoWriter {
public:
    // Opening a FIFO for writing with O_NONBLOCK fails at once when nobody has it open for
    // reading, instead of waiting. The refnum must therefore be opened first, and Opened tells
    // whether that worked.
    explicit FifoWriter(const std::string &path) : fFd(open(path.c_str(), O_WRONLY | O_NONBLOCK)) {
        // Started in the constructor's body, when all the members the thread uses have been
        // initialised.
        fThread = std::thread([this] { Run(); });
    }
    ~FifoWriter() {
        {
            std::lock_guard<std::mutex> l(fMutex);
            // Set under the mutex so that the thread cannot test the flag, miss the change and
            // then go to sleep. The inner block releases the mutex before the join, since Run
            // needs it to wake and leave.
            fStop = true;
        }
        fWake.notify_all();
        fThread.join();
        // Closed only after the join, because Run writes to this descriptor.
        if (fFd >= 0) close(fFd);
    }
    bool Opened() const { return fFd >= 0; }
    // Only queues the text and marks a read as expected. The thread does the writing, so the test
    // can go straight on to the read that may block.
    void Write(const std::string &text) {
        std::lock_guard<std::mutex> l(fMutex);
        fQueue += text;
        fWaiting = true;
        fWake.notify_all();
    }
    // Whether the read after the last Write came back by itself.
    bool Returned() {
        // Clearing fWaiting stops the clock of the current read. fFreed is reset as it is
        // reported, so one read that had to be freed does not count against the steps after it.
        std::lock_guard<std::mutex> l(fMutex);
        fWaiting = false;
        fWake.notify_all();
        const bool ok = !fFreed;
        fFreed = false;
        return ok;
    }

private:
    void Run() {
        // The mutex is held throughout except inside the waits, which release it. That is what
        // lets Write and Returned change the queue and flags in between.
        std::unique_lock<std::mutex> l(fMutex);
        // Only a starting value: the timed wait is entered once fWaiting is set, and Write sets it
        // together with queued text, whose writing below sets the real deadline.
        auto deadline = std::chrono::steady_clock::now();
        while (!fStop) {
            if (!fQueue.empty()) {
                EXPECT_EQ(write(fFd, fQueue.data(), fQueue.size()), ssize_t(fQueue.size()));
                fQueue.clear();
                // The time runs from the moment the text is in the FIFO, not from the call of
                // Write, so a slow start of this thread is not charged to the reader.
                deadline = std::chrono::steady_clock::now() + kHangTime;
            }
            // Includes the end of waiting, so that Returned wakes the thread before the deadline
            // and no line feeds are sent for a read that has come back.
            auto woken = [&] { return fStop || !fQueue.empty() || !fWaiting; };
            if (!fWaiting) {
                // With no read pending there is nothing to time, so this sleeps without a deadline
                // until text is queued, a read is expected or the object is destroyed.
                fWake.wait(l, [&] { return fStop || !fQueue.empty() || fWaiting; });
            } else if (!fWake.wait_until(l, deadline, woken)) {
                // Two read-aheads' worth of line feeds, so that even a reader holding out for a
                // whole buffer, or for the LF after a CR, gets enough to return.
                const std::string feeds(2 * kFileReadAheadSize, '\n');
                EXPECT_EQ(write(fFd, feeds.data(), feeds.size()), ssize_t(feeds.size()));
                fFreed = true;
                // Cleared so that the feeds are sent once per hang; fFreed keeps the fact until
                // Returned collects it.
                fWaiting = false;
            }
        }
    }

    int fFd;
    // Guards the queue and the three flags, which the test's thread and the writer's thread share.
    // fWake is signalled after a change to them.
    std::mutex fMutex;
    std::condition_variable fWake;
    std::string fQueue;
    bool fWaiting = false, fFreed = false, fStop = false;
    std::thread fThread;
};

// A FIFO's line read gives the line as soon as it has come, never waiting
// for more; a CR ends it at once, and the next line read drops the LF that
// pairs with it. Its mark is 0, and writes to it succeed.
TEST_F(FileRWTest, LineReadsOfAFIFOTakeWhatHasArrived) {
    ASSERT_EQ(mkfifo(Name("fifo").c_str(), 0600), 0);
    // Opens the FIFO for reading and writing without touching its contents. This must come before
    // the FifoWriter, whose open needs a reader to be there.
    FRefNum r = Open("", "fifo", false);
    FifoWriter writer(Name("fifo"));
    ASSERT_TRUE(writer.Opened());
    // The steps form one conversation and depend on their order. "three\rfour\n" arrives at once,
    // so "four\n" must come from what was already read, with nothing sent. After "\r\n\n" the
    // first read gives "\r"; the second drops the first LF as its partner and returns the other LF
    // as an empty line of its own.
    const struct {
        const char *sent;  // before the read, "" for nothing
        bool line;         // a line read, else a read of 4 bytes
        const char *text;
    } steps[] = {
        {"one\r", true, "one\r"},
        {"\ntwo\n", true, "two\n"},
        {"three\rfour\n", true, "three\r"},
        {"", true, "four\n"},
        {"five\r", true, "five\r"},
        {"\nsix", false, "\nsix"},  // only a line read drops the LF
        {"\r\n\n", true, "\r"},
        {"", true, "\n"},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.text);
        if (*step.sent) writer.Write(step.sent);
        StrSlot s;
        int32 pos = -1;
        // Exactly the length of "\nsix": the read can be satisfied by what was sent, and shows
        // that the LF pending after "five\r" is still delivered to a read that is not by line.
        const int32 four = 4;
        EXPECT_EQ(Text(r, &s.h, step.line ? nullptr : &four, step.line ? 1 : 0, &pos), mgNoErr);
        // The text alone would not show a hang, as a freed read can still return the right first
        // line; this check does.
        EXPECT_TRUE(writer.Returned()) << "the read waited for more than had come";
        EXPECT_EQ(StrText(s.h), step.text);
        EXPECT_EQ(pos, 0);
    }
    std::vector<uint8> td = TD("string");
    UHandle text = NewString("back\n");
    int32 pos = -1;
    // The refnum has both ends of the FIFO, so what it writes here is what its own line read picks
    // up below.
    EXPECT_EQ(fWrite(r, nullptr, 2, 0, td.data(), &text, &pos, 0), mgNoErr);
    DSDisposeHandle(text);
    EXPECT_EQ(pos, 0);
    StrSlot s;
    EXPECT_EQ(Text(r, &s.h, nullptr, 1), mgNoErr);
    EXPECT_EQ(StrText(s.h), "back\n");
}

// Everything else done to a refnum after a line read works at the end of
// that line, never at the end of what was read ahead.
TEST_F(FileRWTest, TheReadAheadIsGivenBackBeforeAnythingElse) {
    const std::string file = "first\nsecond line\nthird\n";
    const int32 after = 6;  // just after "first\n"
    StrSlot s;
    int32 pos = -1;
    // The read-ahead may have moved the file's real position well past the line, so each step
    // checks one kind of operation that has to start from byte 6 all the same.
    struct Step {
        const char *what;
        std::function<void(FRefNum)> check;
    };
    // Brings a refnum to the common starting point: one line taken and the mark at 6. An ASSERT in
    // here leaves only the lambda, not the test.
    auto lineRead = [&](FRefNum r) {
        ASSERT_EQ(Text(r, &s.h, nullptr, 1, &pos), mgNoErr);
        ASSERT_EQ(StrText(s.h), "first\n");
        ASSERT_EQ(pos, after);
    };
    // All expected values follow from the mark at 6. The next line, "second line\n", is 12 bytes
    // and ends at 18; "SE" replaces bytes 6 and 7; an end of file set at the mark keeps just
    // "first\n". The last step shows that an explicit position overrides what was read ahead: from
    // byte 2 the line is "rst\n".
    const Step steps[] = {
        {"a text read",
         [&](FRefNum r) {
             const int32 two = 2;
             EXPECT_EQ(Text(r, &s.h, &two, 0, &pos), mgNoErr);
             EXPECT_EQ(StrText(s.h), "se");
         }},
        {"a typed read",
         [&](FRefNum r) {
             std::vector<uint8> td = TD("u8");
             uint8 v = 0;
             EXPECT_EQ(fRead(r, nullptr, 2, 0, td.data(), 0, nullptr, 0, &pos, &v, nullptr, nullptr, 0), mgNoErr);
             EXPECT_EQ(v, 's');
         }},
        {"a seek that reports the mark",
         [&](FRefNum r) {
             EXPECT_EQ(fSeek(r, nullptr, 0, 2, 0, &pos), mgNoErr);
             EXPECT_EQ(pos, after);
             EXPECT_EQ(fSeek(r, nullptr, 0, 2, 1, &pos), mgNoErr);
             EXPECT_EQ(pos, after + 1);
         }},
        {"a write",
         [&](FRefNum r) {
             std::vector<uint8> td = TD("string");
             UHandle text = NewString("SE");
             EXPECT_EQ(fWrite(r, nullptr, 2, 0, td.data(), &text, &pos, 0), mgNoErr);
             DSDisposeHandle(text);
             EXPECT_EQ(pos, after + 2);
             EXPECT_EQ(Contents(), "first\nSEcond line\nthird\n");
         }},
        {"an end of file from the mark",
         [&](FRefNum r) {
             EXPECT_EQ(fEOF(r, nullptr, 0, 2, 0, &pos), mgNoErr);
             EXPECT_EQ(pos, after);
             EXPECT_EQ(Contents(), "first\n");
         }},
        {"taking the file",
         [&](FRefNum r) {
             File fd = nullptr;
             // Code that takes the file works on it directly, without the refnum's read-ahead, so
             // the lookup itself has to put the real position back to the mark. FMTell shows
             // whether it did.
             ASSERT_EQ(FRefNumToFD(r, &fd), mgNoErr);
             EXPECT_EQ(FMTell(fd, &pos), mgNoErr);
             EXPECT_EQ(pos, after);
         }},
        {"the next line read",
         [&](FRefNum r) {
             EXPECT_EQ(Text(r, &s.h, nullptr, 1, &pos), mgNoErr);
             EXPECT_EQ(StrText(s.h), "second line\n");
             EXPECT_EQ(pos, 18);
         }},
        {"a line read from a position",
         [&](FRefNum r) {
             EXPECT_EQ(Text(r, &s.h, nullptr, 1, &pos, 0, 0, 2), mgNoErr);
             EXPECT_EQ(StrText(s.h), "rst\n");
         }},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        // Written anew for each step, as the write and the end-of-file steps change the file.
        FRefNum r = Open(file);
        lineRead(r);
        step.check(r);
    }
}

TEST_F(FileRWTest, LocksFromTheMarkFollowTheLineRead) {
    FRefNum a = Open("ab\ncdefgh");
    // A second open of the same file in the same process. The two still exclude each other, so a
    // lock belongs to the open file and not to the process.
    FRefNum b = Open("", "data", false);
    StrSlot s;
    ASSERT_EQ(Text(a, &s.h, nullptr, 1), mgNoErr);
    // From a's mark (3): bytes 3 and 4.
    EXPECT_EQ(fLock(a, 2, 0, 2, 1), mgNoErr);
    struct Case {
        int32 mode, offset, length;
        MgErr err;
    };
    // The file has 9 bytes and a holds bytes 3 and 4. Offset -6 from the end is 9 - 6 = 3, hence
    // refused; 4 bytes from 5 cover 5 to 8 and are free. A mode other than 0, 1 or 2 and a
    // negative length are argument errors, not conflicts.
    const Case cases[] = {
        {0, 0, 3, mgNoErr},       // bytes 0..2 are free
        {0, 4, 1, mgErrFilePerm}, // byte 4 is a's
        {1, -6, 1, mgErrFilePerm},// byte 3 counted from the end
        {0, 5, 4, mgNoErr},
        {3, 0, 1, mgErrArg},
        {0, 0, -1, mgErrArg},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.offset << " " << c.length);
        MgErr err = fLock(b, c.mode, c.offset, c.length, 1);
        EXPECT_EQ(err, c.err);
        if (!err) {
            // A lock that was granted is given back at once, so that it cannot affect the later
            // cases or the check at the end.
            EXPECT_EQ(fLock(b, c.mode, c.offset, c.length, 0), mgNoErr);
        }
    }
    // Unlocked by a, the range is b's to take.
    EXPECT_EQ(fLock(a, 0, 3, 2, 0), mgNoErr);
    // Now that b has bytes 3 and 4, a is refused byte 4: the exclusion works in both directions.
    EXPECT_EQ(fLock(b, 0, 3, 2, 1), mgNoErr);
    EXPECT_EQ(fLock(a, 0, 4, 1, 1), mgErrFilePerm);
}

TEST_F(FileRWTest, TypedValuesAndArrays) {
    struct Case {
        const char *what;
        const char *type;       // the element type (with counts) or the value type
        std::vector<int32> counts;  // none: one value
        std::string file;
        MgErr err;
        std::vector<int32> sizes;  // of the array read
        std::vector<int32> values; // int32 elements read, 0 for the cleared ones
    };
    // Builds the file's form of int32 values, most significant byte first, independently of the
    // code under test.
    auto be = [](std::vector<int32> v) {
        std::string s;
        for (int32 x : v) s += std::string{char(x >> 24), char(x >> 16), char(x >> 8), char(x)};
        return s;
    };
    std::vector<int32> v23;
    for (int32 i = 1; i <= 23; i++) v23.push_back(i);
    auto join = [](std::vector<int32> a, const std::vector<int32> &b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // 23 elements in rows of 5 are 4 full rows and 3 over. The array keeps the started row, giving
    // 5 x 5 = 25 elements with the last two cleared to 0.
    std::vector<int32> v25 = v23;
    v25.push_back(0), v25.push_back(0);
    // A short file cuts the first dimension to the rows begun: 23 elements for 30 x 2 give 12 rows
    // and one cleared element. With less than one row there is one row of just the elements found,
    // so 3 of 10 x 5 become 1 x 3. Bytes that do not make a whole element are dropped. Sizes too
    // large to allocate, or negative later ones, are treated as a short file, not refused.
    const Case cases[] = {
        {"one value", "i32", {}, be({7, 8}), mgNoErr, {}, {7}},
        {"one value short", "i32", {}, "\1\2", mgErrEOF, {}, {}},
        {"a whole array", "[]i32", {3}, be({1, 2, 3, 4}), mgNoErr, {3}, {1, 2, 3}},
        {"10 x 5 from 23 elements", "[,]i32", {10, 5}, be(v23), mgErrEOF, {5, 5}, v25},
        {"10 x 5 from 23 and a half", "[,]i32", {10, 5}, be(v23) + "\1\1", mgErrEOF, {5, 5}, v25},
        {"10 x 5 clusters from 23", "[,]{i32}", {10, 5}, be(v23) + "\1\1", mgErrEOF, {5, 5}, v25},
        {"clusters from 23 into 30 x 2", "[,]{i32}", {30, 2}, be(v23), mgErrEOF, {12, 2}, join(v23, {0})},
        {"fewer than a row", "[,]i32", {10, 5}, be({1, 2, 3}), mgErrEOF, {1, 3}, {1, 2, 3}},
        {"a count too large for memory reads what is there", "[,]i32", {40000, 40000}, be({1, 2, 3}), mgErrEOF,
         {1, 3}, {1, 2, 3}},
        {"a negative later count likewise", "[,]i32", {2, -1}, be({1, 2, 3}), mgErrEOF, {1, 3}, {1, 2, 3}},
        {"an empty file", "[]i32", {4}, "", mgErrEOF, {0}, {}},
        {"zero wanted", "[]i32", {0}, be({1}), mgNoErr, {0}, {}},
        // A zero count wants nothing whatever stands beside it.
        {"a zero after a huge count", "[,]i32", {1 << 30, 0}, be({1, 2, 3}), mgNoErr, {0, 0}, {}},
        {"a zero after a large count", "[,]i32", {40000, 0}, be({1, 2, 3}), mgNoErr, {40000, 0}, {}},
        {"a zero before a negative count", "[,]i32", {0, -1}, be({1, 2, 3}), mgNoErr, {0, 0}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FRefNum r = Open(c.file);
        std::vector<uint8> td = TD(c.type);
        if (c.counts.empty()) {
            int32 v = -1;
            EXPECT_EQ(fRead(r, nullptr, 0, 0, td.data(), 0, nullptr, 0, nullptr, &v, nullptr, nullptr, 0), c.err);
            // The short value has no expected result in the table; only its error is checked.
            if (!c.values.empty()) {
                EXPECT_EQ(v, c.values[0]);
            }
            continue;
        }
        // The counts come as a plain i32 for one dimension and as a cluster of them, one per
        // dimension, for more.
        std::vector<uint8> countTD = TD(c.counts.size() == 1 ? "i32" : "{i32, i32}");
        UHandle h = nullptr;
        int32 pos = -1;
        EXPECT_EQ(fRead(r, nullptr, 0, 0, ArrayElement(td.data()), 0, c.counts.data(), 0, &pos, &h, td.data(),
                        countTD.data(), 0),
                  c.err);
        ASSERT_NE(h, nullptr);
        std::vector<int32> sizes(c.sizes.size()), values;
        // The block starts with one int32 size per dimension, followed by the elements, which for
        // int32 need no padding. Hence element i is at 4 * dimensions + 4 * i.
        memcpy(sizes.data(), *h, 4 * sizes.size());
        EXPECT_EQ(sizes, c.sizes);
        const int32 n = NArrayElts(int32(sizes.size()), sizes.data());
        for (int32 i = 0; i < n; i++) values.push_back(LoadI32(*h + 4 * int32(sizes.size()) + 4 * i));
        EXPECT_EQ(values, c.values);
        DSDisposeHandle(h);
    }
}

// Arrays of numbers are swapped in pieces: every element, the last ones of
// a run that does not fill a whole piece included, comes back as written.
TEST_F(FileRWTest, NumberArraysRoundTrip) {
    for (const char *type : {"[]dbl", "[]sgl", "[]i16", "[]u8", "[]i64", "[]enum16(\"a\", \"b\")"}) {
        SCOPED_TRACE(type);
        FRefNum r = Open("");
        std::vector<uint8> td = TD(type);
        ConstTDPtr elt = ArrayElement(td.data());
        // The first element follows the 4-byte size at the offset its alignment asks for, so it is
        // computed per type instead of being taken as 4.
        const int32 count = 37, size = DataSize(elt), at = AlignDatum(elt, 4);
        UHandle out = nullptr, in = nullptr;
        ASSERT_EQ(SetArraySizeFromTDPtr(elt, 1, &out, count), mgNoErr);
        StoreI32(*out, count);
        // Neighbouring bytes all differ, so swapped, shifted or skipped bytes show up in the
        // comparison.
        for (int32 i = 0; i < count * size; i++) (*out)[at + i] = uint8(i * 7 + 1);
        // The byte pattern would give numbers outside an enum of two names, so enum elements are
        // overwritten with 0 and 1 in turn, low byte first.
        if (TDTypeCode(elt) == tdEnumU16)
            for (int32 i = 0; i < count; i++) (*out)[at + 2 * i] = uint8(i % 2), (*out)[at + 2 * i + 1] = 0;
        EXPECT_EQ(fWrite(r, nullptr, 0, 0, td.data(), &out, nullptr, 0), mgNoErr);
        // Without the header flag only the elements are written: 37 dbl values make 37 * 8 = 296
        // bytes, with no size in front.
        EXPECT_EQ(int32(Contents().size()), count * size);
        // Asks for 40 where 37 exist, so one read checks both that the elements survive and that a
        // short file cuts the size to what was found.
        const int32 wanted = count + 3;
        EXPECT_EQ(fRead(r, nullptr, 0, 0, elt, 0, &wanted, 0, nullptr, &in, td.data(), nullptr, 0), mgErrEOF);
        ASSERT_NE(in, nullptr);
        EXPECT_EQ(LoadI32(*in), count);
        EXPECT_EQ(memcmp(*in + at, *out + at, size_t(count * size)), 0);
        DSDisposeHandle(out);
        DSDisposeHandle(in);
    }
}

TEST_F(FileRWTest, ArraysOfNonFlatElements) {
    // Three strings "a", "bc", "def", then a length that reaches past the end.
    const std::string file = std::string("\0\0\0\1a\0\0\0\2bc\0\0\0\3def\0\0\0\x20zz", 22);
    struct Case {
        std::vector<int32> counts;
        MgErr err;
        std::vector<int32> sizes;
        std::vector<std::string> texts;  // "<null>" for a cleared element
    };
    // The fourth string claims 32 bytes that the file does not hold, so it does not count and
    // three are read. As 2 x 2 they leave the last slot null; as 3 x 4 they are less than a row
    // and become 1 x 3. Asking for 2 stops before the damaged end and gives no error.
    const Case cases[] = {
        {{2}, mgNoErr, {2}, {"a", "bc"}},
        {{5}, mgErrEOF, {3}, {"a", "bc", "def"}},
        {{2, 2}, mgErrEOF, {2, 2}, {"a", "bc", "def", "<null>"}},
        {{3, 4}, mgErrEOF, {1, 3}, {"a", "bc", "def"}},
        {{1 << 30, 0}, mgNoErr, {0, 0}, {}},
    };
    for (const Case &c : cases) {
        // A label only: dimensions times 10 plus the last count, such as 15 for {5} and 22 for {2,
        // 2}.
        SCOPED_TRACE(c.counts.size() * 10 + c.counts.back());
        FRefNum r = Open(file);
        std::vector<uint8> td = TD(c.counts.size() == 1 ? "[]string" : "[,]string");
        std::vector<uint8> countTD = TD(c.counts.size() == 1 ? "i32" : "{i32, i32}");
        // The array held strings before: none of them may survive.
        UHandle h = nullptr;
        ASSERT_EQ(SetArraySizeFromTDPtr(ArrayElement(td.data()), int32(c.counts.size()), &h, 4), mgNoErr);
        // Gives the old array valid sizes, 1 for the outer dimension if there is one and 4 for the
        // last, so that it has the four elements filled below.
        for (int32 i = 0; i < int32(c.counts.size()) - 1; i++) StoreI32(*h + 4 * i, 1);
        StoreI32(*h + 4 * (c.counts.size() - 1), 4);
        for (int32 i = 0; i < 4; i++)
            StoreHandleSlot(*h + 4 * c.counts.size() + 4 * i, NewString("old"));
        EXPECT_EQ(fRead(r, nullptr, 0, 0, ArrayElement(td.data()), 0, c.counts.data(), 0, nullptr, &h, td.data(),
                        countTD.data(), 0),
                  c.err);
        ASSERT_NE(h, nullptr);
        std::vector<int32> sizes(c.sizes.size());
        memcpy(sizes.data(), *h, 4 * sizes.size());
        EXPECT_EQ(sizes, c.sizes);
        std::vector<std::string> texts;
        for (int32 i = 0; i < NArrayElts(int32(sizes.size()), sizes.data()); i++)
            texts.push_back(StrText(LoadHandleSlot(*h + 4 * sizes.size() + 4 * i)));
        EXPECT_EQ(texts, c.texts);
        // Frees the strings held by the elements as well as the array. Disposing of the array's
        // handle alone would leak them.
        DeflateData(td.data(), reinterpret_cast<UPtr>(&h), reinterpret_cast<UPtr>(&h) + 4);
    }
}

TEST_F(FileRWTest, OldBooleansArePackedWords) {
    // Two rows of 20: true at 0, 17 and 19 of the first, 1 and 18 of the second.
    const std::string words = std::string("\x80\0\x50\0\x40\0\x20\0", 8);
    // Each row takes whole 16-bit words, the first element in the highest bit: 20 elements need
    // two words, with the last 12 bits unused. Row one is 0x8000 for element 0 and 0x5000 for 17
    // and 19; row two is 0x4000 for 1 and 0x2000 for 18.
    std::vector<uint8> td = TD("[,]bool"), countTD = TD("{i32, i32}");
    const int32 counts[2] = {2, 20};
    auto read = [&](const std::string &file, MgErr err, std::vector<int32> sizes, std::string bits) {
        FRefNum r = Open(file);
        UHandle h = nullptr;
        EXPECT_EQ(fRead(r, nullptr, 0, 0, ArrayElement(td.data()), 0, counts, 0, nullptr, &h, td.data(),
                        countTD.data(), kFPReadOldBooleans),
                  err);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(LoadI32(*h), sizes[0]);
        EXPECT_EQ(LoadI32(*h + 4), sizes[1]);
        std::string got;
        // In memory each boolean has its own byte, after the two 4-byte sizes. Only the file packs
        // them.
        for (int32 i = 0; i < sizes[0] * sizes[1]; i++) got += (*h)[8 + i] ? '1' : '0';
        EXPECT_EQ(got, bits);
        DSDisposeHandle(h);
    };
    read(words, mgNoErr, {2, 20}, "10000000000000000101" "01000000000000000010");
    // The second row's second word is missing: its last four are cleared.
    read(words.substr(0, 6), mgErrEOF, {2, 20}, "10000000000000000101" "01000000000000000000");

    // Written back in the same form, without the dimension words.
    FRefNum r = Open("", "out");
    UHandle h = nullptr;
    ASSERT_EQ(SetArraySizeFromTDPtr(ArrayElement(td.data()), 2, &h, 40), mgNoErr);
    StoreI32(*h, 2), StoreI32(*h + 4, 20);
    // Indexes run through both rows, so 21 is element 1 of the second row and 38 its element 18.
    // The rest stay at the zero of the new array.
    for (int32 i : {0, 17, 19, 21, 38}) (*h)[8 + i] = 1;
    EXPECT_EQ(fWrite(r, nullptr, 0, 0, td.data(), &h, nullptr, kFPWriteOldBooleans), mgNoErr);
    EXPECT_EQ(Contents("out"), words);
    DSDisposeHandle(h);
}

TEST_F(FileRWTest, WriteFlags) {
    struct Case {
        const char *what;
        const char *type;
        int32 flags;
        std::string expected;
    };
    // Conversion comes before the length is taken: "a\r\nb\rc" has 6 bytes and shrinks to 5, and
    // with both flags the header says 5. A string inside a cluster has its length written even
    // without the header flag, while one on its own has not.
    const Case strings[] = {
        {"as it is", "string", 0, "a\r\nb\rc"},
        {"line ends", "string", kFPWriteConvertEOL, "a\nb\nc"},
        {"with its length", "string", kFPWriteHeader, std::string("\0\0\0\6a\r\nb\rc", 10)},
        {"both", "string", kFPWriteConvertEOL | kFPWriteHeader, std::string("\0\0\0\5a\nb\nc", 9)},
        {"another string kind", "string(0x37)", 0, "a\r\nb\rc"},
        {"in a cluster", "{string}", 0, std::string("\0\0\0\6a\r\nb\rc", 10)},
    };
    for (const Case &c : strings) {
        SCOPED_TRACE(c.what);
        FRefNum r = Open("");
        std::vector<uint8> td = TD(c.type);
        UHandle text = NewString("a\r\nb\rc");
        int32 pos = -1;
        EXPECT_EQ(fWrite(r, nullptr, 2, 0, td.data(), &text, &pos, c.flags), mgNoErr);
        EXPECT_EQ(Contents(), c.expected);
        EXPECT_EQ(pos, int32(c.expected.size()));
        DSDisposeHandle(text);
    }

    const std::string one = std::string("\x3F\xF0\0\0\0\0\0\0", 8), two = std::string("\x40\0\0\0\0\0\0\0", 8);
    // The header is one 4-byte size per dimension, so a 1 x 2 array has 8 bytes before its data. A
    // cluster of one dbl is written byte for byte like the bare number.
    const Case arrays[] = {
        {"numbers", "[]dbl", 0, one + two},
        {"numbers with sizes", "[]dbl", kFPWriteHeader, std::string("\0\0\0\2", 4) + one + two},
        {"2-D with sizes", "[,]dbl", kFPWriteHeader, std::string("\0\0\0\1\0\0\0\2", 8) + one + two},
        {"clusters", "[]{dbl}", 0, one + two},
        {"clusters with sizes", "[]{dbl}", kFPWriteHeader, std::string("\0\0\0\2", 4) + one + two},
    };
    for (const Case &c : arrays) {
        SCOPED_TRACE(c.what);
        FRefNum r = Open("");
        std::vector<uint8> td = TD(c.type);
        const int32 n = ArrayDims(td.data());
        UHandle h = nullptr;
        ASSERT_EQ(SetArraySizeFromTDPtr(ArrayElement(td.data()), n, &h, 2), mgNoErr);
        // Outer dimensions are 1 and the last is 2, which keeps two elements whatever the number
        // of dimensions.
        for (int32 i = 0; i < n - 1; i++) StoreI32(*h + 4 * i, 1);
        StoreI32(*h + 4 * (n - 1), 2);
        const int32 at = AlignDatum(ArrayElement(td.data()), 4 * n);
        const float64 values[2] = {1.0, 2.0};
        memcpy(*h + at, values, sizeof values);
        EXPECT_EQ(fWrite(r, nullptr, 2, 0, td.data(), &h, nullptr, c.flags), mgNoErr);
        EXPECT_EQ(Contents(), c.expected);
        DSDisposeHandle(h);
    }

    // Booleans in either form; a value at a position overwrites.
    FRefNum r = Open("......");
    std::vector<uint8> td = TD("bool");
    const uint8 yes = 1;
    int32 pos = -1;
    EXPECT_EQ(fWrite(r, nullptr, 0, 1, td.data(), &yes, &pos, 0), mgNoErr);
    EXPECT_EQ(pos, 2);
    EXPECT_EQ(fWrite(r, nullptr, 1, -2, td.data(), &yes, &pos, kFPWriteOldBooleans), mgNoErr);
    EXPECT_EQ(pos, 6);
    EXPECT_EQ(Contents(), std::string(".\1..\x80\0", 6));
}

TEST_F(FileRWTest, AStringViewIsWrittenWithItsLength) {
    FRefNum r = Open("");
    std::vector<uint8> td = TD("strview");
    UHandle viewed = NewString("hello");
    uint8 view[12] = {};
    // The offset 6 counts from the start of the string's block: 4 bytes of length word and then 2
    // characters of "hello". The next word is the view's length, 3.
    StoreI32(view, int32(DataViewFor(viewed, 6)));  // "llo" of the string's block
    StoreI32(view + 4, 3);
    StoreI32(view + 8, 1);
    // None of the flags changes the output for a view: the length 3 and then "llo", 7 bytes. Each
    // write goes to the start, so it covers the one before exactly.
    for (int32 flags : {int32(0), int32(kFPWriteConvertEOL), int32(kFPWriteHeader)}) {
        SCOPED_TRACE(flags);
        EXPECT_EQ(fWrite(r, nullptr, 0, 0, td.data(), view, nullptr, flags), mgNoErr);
        EXPECT_EQ(Contents(), std::string("\0\0\0\3llo", 7));
    }
    // Freed only after the last write, since the view refers into this string's block.
    DSDisposeHandle(viewed);
}

TEST_F(FileRWTest, SeekAndEndOfFile) {
    struct Case {
        const char *what;
        bool eof;  // FPEOF, else FPSeek
        int32 mode, offset;
        MgErr err;
        int32 out;
        std::string after;  // the file afterwards
    };
    // Each case starts from "abcdefgh" with the mark at 2.
    const Case cases[] = {
        {"seek from the start", false, 0, 5, mgNoErr, 5, "abcdefgh"},
        {"seek from the end", false, 1, -1, mgNoErr, 7, "abcdefgh"},
        {"seek from the mark", false, 2, 3, mgNoErr, 5, "abcdefgh"},
        {"seek beyond the end", false, 0, 9, mgErrEOF, 8, "abcdefgh"},
        {"seek before the start", false, 2, -3, mgErrEOF, 0, "abcdefgh"},
        {"seek with a bad mode", false, 3, 0, mgErrArg, 0, "abcdefgh"},
        {"size only", true, 1, 0, mgNoErr, 8, "abcdefgh"},
        {"truncated to nothing", true, 0, 0, mgNoErr, 0, ""},
        {"cut at the mark", true, 2, 1, mgNoErr, 3, "abc"},
        {"cut from the end", true, 1, -3, mgNoErr, 5, "abcde"},
        {"extended", true, 0, 10, mgNoErr, 10, std::string("abcdefgh\0\0", 10)},
        {"a negative size", true, 0, -1, mgErrArg, 0, "abcdefgh"},
        {"a size past int32", true, 1, INT32_MAX, mgErrArg, 0, "abcdefgh"},
        {"end of file with a bad mode", true, 3, 0, mgErrArg, 0, "abcdefgh"},
    };
    // A seek out of range stops at the nearest end and says so: 9 gives 8 and 2 - 3 gives 0, both
    // with mgErrEOF. Setting the end of file works differently. A size below 0, or one like 8 +
    // INT32_MAX that does not fit an int32, is an argument error and leaves the file untouched,
    // while a larger valid size extends it with zeros.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FRefNum r = Open("abcdefgh");
        // Puts the mark at 2 for the cases relative to it. It also shows that the result pointer
        // may be null.
        ASSERT_EQ(fSeek(r, nullptr, 0, 0, 2, nullptr), mgNoErr);
        int32 out = -1;
        // Both routines take the same arguments, so one table serves both. For the end of file,
        // mode 1 with offset 0 sets the size to what it is, which is how the size is asked for.
        EXPECT_EQ(c.eof ? fEOF(r, nullptr, 0, c.mode, c.offset, &out) : fSeek(r, nullptr, 0, c.mode, c.offset, &out),
                  c.err);
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(Contents(), c.after);
    }
}

TEST_F(FileRWTest, DeadRefnumsAndBadArguments) {
    FRefNum r = Open("abcdef");
    // A file of its own, so that the final check of "data" concerns only the refnum that stays
    // alive.
    FRefNum dead = Open("abcdef", "other");
    File fd = nullptr;
    ASSERT_EQ(FRefNumToFD(dead, &fd), mgNoErr);
    // The file is closed by hand because TearDown can no longer reach it: once the refnum is
    // disposed of, the lookup there fails and the close is skipped.
    FMClose(fd);
    ASSERT_EQ(FDisposeRefNum(dead), mgNoErr);
    std::vector<uint8> str = TD("string");
    const int32 two = 2, negative = -1;
    struct Case {
        const char *what;
        FRefNum refnum;
        int32 mode;
        const int32 *count;
    };
    const Case reads[] = {
        {"dead", dead, 0, &two}, {"never made", 0x12345, 0, &two}, {"mode 3", r, 3, &two}, {"mode -1", r, -1, &two},
        {"negative count", r, 0, &negative},
    };
    for (const Case &c : reads) {
        SCOPED_TRACE(c.what);
        // A failing read leaves the string empty but keeps its handle.
        StrSlot s;
        s.h = NewString("old");
        int32 pos = -1;
        EXPECT_EQ(Text(c.refnum, &s.h, c.count, 0, &pos, 0, c.mode), mgErrArg);
        EXPECT_EQ(StrText(s.h), "");
        EXPECT_EQ(pos, 0);
        UHandle text = NewString("x");
        // Writes have no count to be wrong, so cases with mode 0 use mode 3 instead; without that
        // the case of the live refnum would succeed and change the file.
        EXPECT_EQ(fWrite(c.refnum, nullptr, c.mode == 0 ? 3 : c.mode, 0, str.data(), &text, &pos, 0), mgErrArg);
        DSDisposeHandle(text);
    }
    int32 out = -1;
    EXPECT_EQ(fSeek(dead, nullptr, 0, 0, 0, &out), mgErrArg);
    EXPECT_EQ(fEOF(dead, nullptr, 0, 1, 0, &out), mgErrArg);
    // A failed end-of-file call still sets its result, to 0, so a caller does not go on with an
    // old value.
    EXPECT_EQ(out, 0);
    EXPECT_EQ(fLock(dead, 0, 0, 1, 1), mgErrArg);
    // None of the refused writes may have touched the live refnum's file.
    EXPECT_EQ(Contents(), "abcdef");
}

TEST_F(FileRWTest, FailuresOfTheFileSystem) {
    std::vector<uint8> str = TD("string"), arr = TD("[]string");
    const int32 three = 3;
    {
        SCOPED_TRACE("a failing text read");
        FRefNum r = Open("abcdef");
        StrSlot s;
        s.h = NewString("old");
        // Makes the first read call after this fail with EIO. It is armed after Open, so that only
        // the routine under test meets it.
        FSysFailNth(1, EIO, kSysRead);
        EXPECT_EQ(Text(r, &s.h, &three), mgErrFileIO);
        EXPECT_EQ(StrText(s.h), "");
    }
    {
        SCOPED_TRACE("a failing read in the middle of an array");
        FRefNum r = Open(std::string("\0\0\0\1a\0\0\0\1b\0\0\0\1c", 15));
        UHandle h = nullptr;
        FSysFailNth(3, EIO, kSysRead);
        EXPECT_EQ(fRead(r, nullptr, 0, 0, ArrayElement(arr.data()), 0, &three, 0, nullptr, &h, arr.data(), nullptr,
                        0),
                  mgErrFileIO);
        ASSERT_NE(h, nullptr);
        // An I/O error drops the elements already read: the array comes back with size 0. That
        // differs from a short file, which keeps what was found.
        EXPECT_EQ(LoadI32(*h), 0);
        DSDisposeHandle(h);
    }
    {
        SCOPED_TRACE("a failing line read");
        FRefNum r = Open("ab\ncd\n");
        StrSlot s;
        FSysFailNth(1, EIO, kSysRead);
        EXPECT_EQ(Text(r, &s.h, nullptr, 1), mgErrFileIO);
        EXPECT_EQ(StrText(s.h), "");
        FSysDisarm();
        // The failed read must leave the mark at the start and nothing in the read-ahead, so the
        // same read, tried again, gets the first line.
        EXPECT_EQ(Text(r, &s.h, nullptr, 1), mgNoErr);
        EXPECT_EQ(StrText(s.h), "ab\n");
    }
    {
        SCOPED_TRACE("a failing write reports the position");
        FRefNum r = Open("abcdef");
        UHandle text = NewString("XY");
        int32 pos = -1;
        FSysFailNth(1, EIO, kSysWrite);
        EXPECT_EQ(fWrite(r, nullptr, 0, 4, str.data(), &text, &pos, 0), mgErrFileIO);
        // The position is where the write was to begin, offset 4, not the 6 it would have ended
        // at.
        EXPECT_EQ(pos, 4);
        DSDisposeHandle(text);
        EXPECT_EQ(Contents(), "abcdef");
    }
    {
        SCOPED_TRACE("a failing truncation");
        FRefNum r = Open("abcdef");
        int32 out = -1;
        FSysFailNth(1, EIO, kSysFtruncate);
        EXPECT_EQ(fEOF(r, nullptr, 0, 0, 2, &out), mgErrFileIO);
        EXPECT_EQ(out, 0);
    }
}

TEST_F(FileRWTest, ReadConvertTakesTheRecordsFields) {
    // The layout is "xx" at 0, a string's length 3 at 2, "abc" at 6 and the packed boolean word at
    // 9, 11 bytes in all.
    FRefNum r = Open(std::string("xx\0\0\0\3abc\x80\0", 11));
    std::vector<uint8> str = TD("string"), boolTD = TD("bool");
    // Both type descriptors go into one handle, the string's at 2 and the boolean's right behind
    // it. Neither starts at 0, so a read that ignored dataTDOffset would use the wrong type.
    UHandle tds = AZNewHandle(int32(2 + str.size() + boolTD.size()));
    memcpy(*tds + 2, str.data(), str.size());
    memcpy(*tds + 2 + str.size(), boolTD.data(), boolTD.size());
    FPReadConvertRec rec{};
    rec.refnum = r;
    rec.posMode = 0;
    rec.posOffset = 2;
    rec.dataTDBase = tds;
    rec.dataTDOffset = 2;
    UHandle h = nullptr;
    int32 pos = -1;
    EXPECT_EQ(fReadConvert(&rec, nullptr, 0, &pos, &h, nullptr, nullptr, 0), mgNoErr);
    EXPECT_EQ(StrText(h), "abc");
    // The read started at 2 and took 4 bytes of length and 3 of text, so it ends at 9, where the
    // boolean read goes on from the mark.
    EXPECT_EQ(pos, 9);
    // The old form of booleans is option bit 22.
    rec.posMode = 2, rec.posOffset = 0, rec.dataTDOffset = int32(2 + str.size());
    uint8 b = 0;
    EXPECT_EQ(fReadConvert(&rec, nullptr, 0, &pos, &b, nullptr, nullptr, kFPReadConvertOldForm), mgNoErr);
    EXPECT_EQ(b, 1);
    // Without a data type: a text read of count bytes.
    rec.dataTDBase = nullptr, rec.posMode = 0, rec.posOffset = 0;
    const int32 two = 2;
    // The handle still holds "abc" from the first read; the text read resizes it and replaces its
    // contents.
    EXPECT_EQ(fReadConvert(&rec, &two, 0, &pos, &h, nullptr, nullptr, 0), mgNoErr);
    EXPECT_EQ(StrText(h), "xx");
    DSDisposeHandle(h);
    AZDisposeHandle(tds);
}

// Datalogs through the same routines: records appended whatever the
// position, read one by one or as arrays (the index followed across leaves),
// positioned by record.
class DatalogRWTest : public FileRWTest {
protected:
    // Stays 0 until the log has been created, so TearDown does not try to close a log whose
    // creation failed.
    FRefNum fLog = 0;
    TDBlock fTD = TDBlock::Datalog("{i32, string}");

    void SetUp() override {
        // The base comes first because it sets up the hooks and the file manager. TearDown goes
        // the other way round and closes the log while they are still in place.
        FileRWTest::SetUp();
        PathGuard p(Name("log"));
        ASSERT_EQ(FPNewFile(p, denyNeither, nullptr, nullptr, fTD.h, 0, &fLog, 0), mgNoErr);
    }
    void TearDown() override {
        if (fLog) {
            EXPECT_EQ(FPClose(fLog), mgNoErr);
        }
        FileRWTest::TearDown();
    }
    // Appends records first..last - 1 ({i, "r<i>"}) one by one.
    void Append(int32 first, int32 last) {
        for (int32 i = first; i < last; i++) {
            ValueStore v(TD("{i32, string}"));
            StoreI32(v.get(), i);
            const std::string text = "r" + std::to_string(i);
            // The record is an i32 followed by a string handle in the slot at offset 4. The slot
            // starts out empty, and the resize puts a new handle in it.
            ASSERT_EQ(LStrResize(v.get() + 4, int32(text.size())), mgNoErr);
            // The handle is loaded from the slot only after the resize, which may have set it.
            memcpy(*LoadHandleSlot(v.get() + 4) + 4, text.data(), text.size());
            int32 pos = -1;
            // The position arguments are not used: records are appended.
            ASSERT_EQ(fWrite(fLog, fTD.refTD(), 0, 0, fTD.recordTD(), v.get(), &pos, 0), mgNoErr);
            // The mark reported by an append is the number of records, so record i leaves i + 1.
            ASSERT_EQ(pos, i + 1);
        }
    }
    // The record read at mode and offset: "<i>:<text>", or the error.
    std::string Record(int32 mode, int32 offset, int32 *pos) {
        ValueStore v(TD("{i32, string}"));
        // Null for the value's type and for the array's type asks for a single record, of the type
        // given by the log's own refnum type.
        MgErr err = fRead(fLog, fTD.refTD(), mode, offset, nullptr, 0, nullptr, 0, pos, v.get(), nullptr, nullptr, 0);
        if (err) return "error " + std::to_string(err);
        return std::to_string(LoadI32(v.get())) + ":" + SlotText(v.get() + 4);
    }
    // count records as an array from the record at offset: their numbers.
    std::vector<int32> Records(int32 offset, int32 count, MgErr err, int32 *pos) {
        Bytes array = TD("[]{i32, string}");
        UHandle h = nullptr;
        // A non-null array type together with a count turns the read into one of several records.
        // The position counts records, not bytes.
        EXPECT_EQ(fRead(fLog, fTD.refTD(), 0, offset, nullptr, 0, &count, 0, pos, &h, array.data(), nullptr, 0), err);
        std::vector<int32> numbers;
        if (!h) return numbers;
        const int32 n = LoadI32(*h), at = AlignDatum(ArrayElement(array.data()), 4);
        const int32 size = DataSize(ArrayElement(array.data()));
        for (int32 i = 0; i < n; i++) {
            UPtr e = *h + at + i * size;
            // Checks that number and text come from the same record, which a mix-up of
            // neighbouring records would break.
            EXPECT_EQ(SlotText(e + 4), "r" + std::to_string(LoadI32(e)));
            numbers.push_back(LoadI32(e));
        }
        // Each element has a string of its own, so the array is released by its type and not just
        // by its handle.
        DeflateData(array.data(), reinterpret_cast<UPtr>(&h), reinterpret_cast<UPtr>(&h) + 4);
        return numbers;
    }
};

// The numbers from first up to but not including last, the same convention as Append.
std::vector<int32> Range(int32 first, int32 last) {
    std::vector<int32> v;
    for (int32 i = first; i < last; i++) v.push_back(i);
    return v;
}

TEST_F(DatalogRWTest, RecordsAreReadThroughTheIndex) {
    Append(0, 300);
    int32 pos = -1;
    // After a write the mark is the count: a read there finds nothing.
    EXPECT_EQ(Record(2, 0, &pos), "error 4");
    EXPECT_EQ(pos, 300);
    struct Case {
        int32 mode, offset;
        std::string record;
        int32 pos;
    };
    // The third case relies on the second: reading record 127 leaves the mark at 128, where mode 2
    // goes on. Offset -1 from the end is 300 - 1 = 299. Positions outside the log report the
    // nearest end, 0 or 300, with the error.
    const Case singles[] = {
        {0, 0, "0:r0", 1}, {0, 127, "127:r127", 128}, {2, 0, "128:r128", 129}, {1, -1, "299:r299", 300},
        {0, -3, "error 4", 0}, {1, 1, "error 4", 300}, {0, 200, "200:r200", 201},
    };
    for (const Case &c : singles) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.offset);
        EXPECT_EQ(Record(c.mode, c.offset, &pos), c.record);
        EXPECT_EQ(pos, c.pos);
    }
    EXPECT_EQ(Records(0, 300, mgNoErr, &pos), Range(0, 300));
    EXPECT_EQ(pos, 300);
    EXPECT_EQ(Records(120, 20, mgNoErr, &pos), Range(120, 140));
    EXPECT_EQ(pos, 140);
    // Only 50 of the 80 records asked for exist from 250 on. They are returned together with
    // mgErrEOF, as for byte streams.
    EXPECT_EQ(Records(250, 80, mgErrEOF, &pos), Range(250, 300));
    EXPECT_EQ(pos, 300);

    // Seeking and the end of file count records.
    EXPECT_EQ(fSeek(fLog, fTD.h, 0, 0, -3, &pos), mgErrEOF);
    EXPECT_EQ(pos, 0);
    // Counts from the mark that the failed seek above left at 0, so 5 is the record read next.
    EXPECT_EQ(fSeek(fLog, fTD.h, 0, 2, 5, &pos), mgNoErr);
    EXPECT_EQ(pos, 5);
    EXPECT_EQ(Record(2, 0, &pos), "5:r5");
    int32 eof = -1;
    // On a byte stream, mode 0 with offset 0 would empty the file. On a datalog the same arguments
    // just report the count and leave the records there, as the reads below show.
    EXPECT_EQ(fEOF(fLog, fTD.h, 0, 0, 0, &eof), mgNoErr);
    EXPECT_EQ(eof, 300);

    // Appending again after reading leaves the mark at the new count.
    Append(300, 302);
    // Reading the last record, 301, moves the mark to 302, the new count, so the read after it
    // finds the end.
    EXPECT_EQ(Record(0, 301, &pos), "301:r301");
    EXPECT_EQ(Record(2, 0, &pos), "error 4");
}

// A failed append leaves the records before it whole and the mark at the
// record count.
TEST_F(DatalogRWTest, AFailedWriteReportsTheRecordIndex) {
    Append(0, 3);
    // Moves the mark to 2, away from the count, so that the 3 reported after the failed write can
    // only be the count and not a mark left as it was.
    ASSERT_EQ(Record(0, 1, nullptr), "1:r1");
    ValueStore v(TD("{i32, string}"));
    int32 pos = -1;
    FSysFailNth(1, EIO, kSysWrite);
    EXPECT_EQ(fWrite(fLog, fTD.refTD(), 2, 0, fTD.recordTD(), v.get(), &pos, 0), mgErrFileIO);
    FSysDisarm();
    EXPECT_EQ(pos, 3);
    int32 eof = -1;
    EXPECT_EQ(fEOF(fLog, fTD.h, 0, 0, 0, &eof), mgNoErr);
    EXPECT_EQ(eof, 3);
    // Reads the log whole again to show that the index and the records still agree after the
    // failure.
    EXPECT_EQ(Records(0, 3, mgNoErr, &pos), Range(0, 3));
}

TEST_F(DatalogRWTest, FlatRecordsAsArrays) {
    TDBlock td = TDBlock::Datalog("dbl");
    PathGuard p(Name("flat"));
    FRefNum log = 0;
    ASSERT_EQ(FPNewFile(p, denyNeither, nullptr, nullptr, td.h, 0, &log, 0), mgNoErr);
    Bytes array = TD("[]dbl");
    UHandle h = nullptr;
    ASSERT_EQ(SetArraySizeFromTDPtr(ArrayElement(array.data()), 1, &h, 200), mgNoErr);
    StoreI32(*h, 200);
    const int32 at = AlignDatum(ArrayElement(array.data()), 4);
    for (int32 i = 0; i < 200; i++) {
        const float64 v = i;
        memcpy(*h + at + 8 * i, &v, 8);
    }
    int32 pos = -1;
    // The value's type is an array of the record type, so one call appends 200 records and the
    // mark goes up by 200.
    EXPECT_EQ(fWrite(log, td.refTD(), 0, 0, array.data(), &h, &pos, 0), mgNoErr);
    EXPECT_EQ(pos, 200);
    const int32 wanted = 20;
    // From 190 only 10 of the 20 wanted are left. The handle still holds the 200 numbers written,
    // and the read must cut it down to 10.
    EXPECT_EQ(fRead(log, td.refTD(), 0, 190, nullptr, 0, &wanted, 0, &pos, &h, array.data(), nullptr, 0), mgErrEOF);
    EXPECT_EQ(pos, 200);
    ASSERT_EQ(LoadI32(*h), 10);
    for (int32 i = 0; i < 10; i++) {
        float64 v = 0;
        memcpy(&v, *h + at + 8 * i, 8);
        EXPECT_EQ(v, 190 + i);
    }
    float64 one = -1;
    EXPECT_EQ(fRead(log, td.refTD(), 0, 7, nullptr, 0, nullptr, 0, &pos, &one, nullptr, nullptr, 0), mgNoErr);
    EXPECT_EQ(one, 7.0);
    EXPECT_EQ(pos, 8);
    // An array of elements of another type than the records is refused.
    Bytes wrong = TD("[]i64");
    EXPECT_EQ(fRead(log, td.refTD(), 0, 0, nullptr, 0, &wanted, 0, &pos, &h, wrong.data(), nullptr, 0), mgErrArg);
    DSDisposeHandle(h);
    EXPECT_EQ(FPClose(log), mgNoErr);
}

// A record without handles is read in one piece: its fields in place and
// in byte order, the mark behind it for the next read, and a failed read
// reported and harmless to the next.
TEST_F(DatalogRWTest, FlatRecordsReadOneByOne) {
    TDBlock td = TDBlock::Datalog("{i16, bool, dbl}");
    const std::string name = Name("mixed");
    PathGuard p(name);
    FRefNum log = 0;
    ASSERT_EQ(FPNewFile(p, denyNeither, nullptr, nullptr, td.h, 0, &log, 0), mgNoErr);
    // The offsets are worked out by the alignment rules: the bool follows the 2-byte i16, and the
    // dbl follows the bool with whatever padding it needs.
    const int32 boolAt = AlignDatum(NthTDPtr(td.recordTD(), 1), 2);
    const int32 dblAt = AlignDatum(NthTDPtr(td.recordTD(), 2), boolAt + 1);
    struct Value {
        int16 n;
        uint8 b;
        float64 x;
    };
    const Value values[] = {{0x0102, 1, 1.5}, {-2, 0, -1e300}, {7, 1, 0.25}};
    for (const Value &v : values) {
        // Zeroed so that padding between the fields has known contents; the fields are then copied
        // to their offsets.
        uint8 data[24] = {};
        memcpy(data, &v.n, 2);
        data[boolAt] = v.b;
        memcpy(data + dblAt, &v.x, 8);
        ASSERT_EQ(fWrite(log, td.refTD(), 0, 0, td.recordTD(), data, nullptr, 0), mgNoErr);
    }
    // "<n> <b> <x>" of the record read at mode and offset, or the error.
    auto read = [&](int32 mode, int32 offset, int32 *pos) {
        uint8 data[24];
        // Filled with a pattern instead of zeros, so a field the read does not write cannot pass
        // for a 0 or false that was expected.
        memset(data, 0xAA, sizeof data);
        MgErr err = fRead(log, td.refTD(), mode, offset, nullptr, 0, nullptr, 0, pos, data, nullptr, nullptr, 0);
        if (err) return "error " + std::to_string(err);
        int16 n = 0;
        float64 x = 0;
        memcpy(&n, data, 2);
        memcpy(&x, data + dblAt, 8);
        return std::to_string(n) + " " + std::to_string(data[boolAt]) + " " + std::to_string(x);
    };
    int32 pos = -1;
    // 0x0102 is 258. Read in the wrong byte order it would be 0x0201, or 513, which is why the two
    // bytes differ.
    EXPECT_EQ(read(0, 0, &pos), "258 1 1.500000");
    EXPECT_EQ(pos, 1);
    EXPECT_EQ(read(2, 0, &pos), std::string("-2 0 ") + std::to_string(-1e300));
    EXPECT_EQ(pos, 2);
    EXPECT_EQ(read(2, 0, &pos), "7 1 0.250000");
    EXPECT_EQ(pos, 3);
    // All three records have been read one after another from the mark, which now stands at 3, the
    // end.
    EXPECT_EQ(read(2, 0, &pos), "error 4");

    FSysFailNth(1, EIO, kSysRead);
    // Code 6 is the general I/O error that an injected EIO turns into.
    EXPECT_EQ(read(0, 1, &pos), "error 6");
    FSysDisarm();
    // The same record is read again by its explicit position, so the result does not depend on
    // where the failed read left the mark.
    EXPECT_EQ(read(0, 1, &pos), std::string("-2 0 ") + std::to_string(-1e300));

    EXPECT_EQ(FPClose(log), mgNoErr);
}

}  // namespace
