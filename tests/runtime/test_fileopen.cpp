// Tests of the run-time forms of opening, creating and closing file refnums
// inside a running VI (their closing when the VI stops, at once for an old
// datalog waiting for its conversion question), of the conversion of old
// datalogs (run-time and asked on the calling thread) and of a conversion
// failing at each system call, which keeps the old file whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exec/cleanup.h"
#include "exec/execsys.h"
#include "platform/qbfile_sys.h"
#include "platform/qbrsrc.h"
#include "runtime/fileref_internal.h"
#include "tests/exec/exectest.h"
#include "tests/loader/loadshelltest.h"
#include "tests/runtime/datalogtest.h"
#include "tests/runtime/rtslot.h"
#include "tests/vilib/vilibtest.h"

// Builds old datalog files byte by byte, opens them through the routine table's slots or the plain
// calls, and checks the refnum, the file's bytes and the clean-up registrations after each step.
// RunningVI supplies the faked running VI that registrations attach to, and AskedConversion adds a
// message list and an alert that the test answers. A run-time open of an old datalog takes two
// calls: the first returns -1 with a waiting refnum, and the second passes that refnum back with a
// last argument of 1 to convert it. The plain open does both in one call by asking through the
// alert.
QB_PLATFORM_TESTS(complete);

namespace {

using RTOpenFn = MgErr(FPath, int32, int32, UHandle, int32, FRefNum *, int32);
using RTNewFileFn = MgErr(FPath, int32, LStrHandle, const int16 *, UHandle, int32, FRefNum *, int32);
using RTCloseFn = MgErr(FRefNum);

// Old-form descriptors: 16-bit booleans, strings without their size word.
const Bytes kOldNonFlat = {0, 14, 0, 0x50, 0, 2, 0, 4, 0, 0x20, 0, 4, 0, 0x30};
// Differs from the non-flat descriptor in the last type code alone: 0x03 (int32) in place of 0x30
// (string). The leading 14 is the whole length in bytes: 6 for the cluster's size, code and
// element count, and 4 for each of the two elements.
const Bytes kOldFlat = {0, 14, 0, 0x50, 0, 2, 0, 4, 0, 0x20, 0, 4, 0, 0x03};

// Record i of the old datalogs: a boolean (true for odd i) and a string
// or an int32.
Bytes OldRecord(int32 i, bool flat) {
    // The old boolean takes two bytes, high byte first, so true is 0x80 0x00. A converted record
    // holds it in one byte.
    Bytes r = {uint8(i & 1 ? 0x80 : 0), 0};
    // The length runs 0, 1, 2, 3 and starts again, and the letter follows the index: record 2 is
    // "cc", record 3 is "ddd", record 4 is empty. The tests work out the expected text by the same
    // rule, so the two must change together.
    std::string text(size_t(i % 4), char('a' + i));
    AppendBe32(r, flat ? i * 1000 : int32(text.size()));
    if (!flat) r.insert(r.end(), text.begin(), text.end());
    return r;
}
Bytes OldDatalog(bool flat, int32 n) {
    std::vector<Bytes> records;
    for (int32 i = 0; i < n; i++) records.push_back(OldRecord(i, flat));
    // The first argument ends up as the file's format number. The converted files are expected to
    // hold 3 at byte 4.
    return HandMadeDatalog(2, flat ? kOldFlat : kOldNonFlat, records, flat);
}

// A running top-level VI: the engine with its user-interface context, whose
// current clump is the VI's own, so that the run-time forms register what
// they open for the VI's stop.
class RunningVI : public RefnumJarTest {
protected:
    ScratchDir fDir;
    std::unique_ptr<TestDataSpace> fTop;
    QE *fSaved = nullptr;

    // The order matters: the preference object lives until SetUp returns, so it covers InitExec,
    // and the execution context can be pointed at the VI's own queue element once both exist. The
    // previous element is kept for TearDown.
    void SetUp() override {
        RefnumJarTest::SetUp();
        ScopedPreferences prefs("*ESys.StdNParallel: 0\n");
        ASSERT_EQ(InitExec(), mgNoErr);
        fTop = std::make_unique<TestDataSpace>();
        fTop->ds()->inUse = 1;
        fTop->ds()->entry.owner = &fTop->ds()->ownQE;
        fSaved = GetCurrentEC()->current;
        GetCurrentEC()->current = &fTop->ds()->ownQE;
    }
    // Undoes SetUp backwards. The context must stop pointing into the data space before fTop frees
    // it, and the data space goes before the execution system is shut down.
    void TearDown() override {
        GetCurrentEC()->current = fSaved;
        fTop.reset();
        FinishExec();
        RefnumJarTest::TearDown();
    }
    std::string Put(const std::string &name, const Bytes &bytes) {
        PutFileBytes(fDir / name, bytes);
        return fDir / name;
    }
    // Record index of the datalog refnum as {boolean, string or int32}.
    static std::pair<uint8, std::string> ReadRecord(FRefNum ref, const Bytes &recordTD, int32 index,
                                                    int32 options = 0) {
        // The checks here are EXPECT because gtest's ASSERT macros cannot be used in a function
        // that returns a value. That is why a missing record needs its own early return.
        FileRefHandle rec = nullptr;
        EXPECT_EQ(FRefNumRecord(ref, &rec), mgNoErr);
        if (!rec) return {};
        EXPECT_EQ(DatalogSeek(rec, recordTD.data(), 0, index, nullptr), mgNoErr);
        ValueStore v(recordTD);
        // Reads from where DatalogSeek left the file. The descriptor gives the current form of the
        // value; when the file still has the old form, the caller passes kFlatOldForm in options.
        EXPECT_EQ(UnFlattenRead(recordTD.data(), v.get(), ReadFromTestFile, (*rec)->file, options), mgNoErr);
        ConstTDPtr second = NthTDPtr(recordTD.data(), 1);
        // The boolean fills byte 0 of the value, so the second element starts at offset 1 rounded
        // up to its own alignment.
        const uint8 *at = v.get() + AlignDatum(second, 1);
        return {v.get()[0], TDTypeCode(second) == tdInt32 ? std::to_string(LoadI32(at)) : SlotText(at)};
    }
};

TEST_F(RunningVI, WhatTheRunTimeFormsOpenIsClosedWhenTheVIStops) {
    auto *rtOpen = RTSlot<RTOpenFn>("RTFPOpen");
    auto *rtNew = RTSlot<RTNewFileFn>("RTFPNewFile");
    auto *rtClose = RTSlot<RTCloseFn>("RTFPClose");
    auto *flush = RTSlot<RTCloseFn>("FPFlush");
    ASSERT_TRUE(rtOpen && rtNew && rtClose && flush);
    TDBlock td(TD("refnum(1, {bool, string})"));
    PathGuard old(Put("old", OldDatalog(false, 3)));
    PathGuard plain(Put("plain", {'x'}));
    PathGuard made(fDir / "made");

    // Four refnums cover the different cases: a holds a lock on a plain file, b is a new datalog,
    // c is an old datalog left waiting, and d is closed by hand before the VI stops.
    FRefNum a = 0, b = 0, c = 0, d = 0;
    ASSERT_EQ(rtOpen(plain, openReadWrite, denyReadWrite, nullptr, 0, &a, 0), mgNoErr);
    ASSERT_EQ(rtNew(made, denyReadWrite, nullptr, nullptr, td.h, 0, &b, 0), mgNoErr);
    EXPECT_EQ(flush(b), mgNoErr);
    // An old datalog waits for the caller's question, already registered.
    ASSERT_EQ(rtOpen(old, openReadWrite, denyReadWrite, td.h, 0, &c, 0), -1);
    EXPECT_TRUE(FIsARefNum(c));
    // Opening with denyNeither gets past the denyReadWrite that a holds on the same file. The
    // later open that asks for denyReadWrite itself is refused.
    ASSERT_EQ(rtOpen(plain, openReadOnly, denyNeither, nullptr, 0, &d, 0), mgNoErr);
    EXPECT_EQ(CleanupEntriesInUse(), 4);
    EXPECT_EQ(rtClose(d), mgNoErr);
    EXPECT_EQ(CleanupEntriesInUse(), 3) << "closing removes the registration";
    EXPECT_FALSE(FIsARefNum(d));
    EXPECT_EQ(rtOpen(plain, openReadWrite, denyReadWrite, nullptr, 0, nullptr, 0), mgErrFilePerm) << "a's lock";

    // Stands for the VI stopping: a, b and c are closed here without any close call of their own,
    // including c, whose conversion was never answered.
    CallCleanupProcs(fTop->dsh);
    EXPECT_FALSE(FIsARefNum(a));
    EXPECT_FALSE(FIsARefNum(b));
    EXPECT_FALSE(FIsARefNum(c));
    EXPECT_EQ(CleanupEntriesInUse(), 0);
    // The locks went with the files.
    for (FPath p : {FPath(plain), FPath(made), FPath(old)}) {
        // An open with denyReadWrite would fail with mgErrFilePerm if a lock were left, as it did
        // above while a was open.
        File fd = nullptr;
        EXPECT_EQ(FMOpen(&fd, p, openReadWrite, denyReadWrite), mgNoErr);
        if (fd) FMClose(fd);
    }
    // Failures give no refnum and register nothing.
    FRefNum e = 5;
    // The file made earlier is still on disk after its refnum was closed, so creating it again is
    // a duplicate path. Starting e at 5 shows that the failing call itself writes the 0.
    EXPECT_EQ(rtNew(made, denyNeither, nullptr, nullptr, td.h, 0, &e, 0), mgErrDupPath);
    EXPECT_EQ(e, 0u);
    EXPECT_EQ(rtOpen(plain, openReadOnly, denyNeither, td.h, 0, &e, 0), kNotADatalogErr);
    EXPECT_EQ(e, 0u);
    EXPECT_EQ(CleanupEntriesInUse(), 0);
}

TEST_F(RunningVI, OldDatalogsAreConvertedWithTheirRecords) {
    auto *rtOpen = RTSlot<RTOpenFn>("RTFPOpen");
    ASSERT_TRUE(rtOpen);
    for (bool flat : {false, true}) {
        SCOPED_TRACE(flat ? "flat" : "non-flat");
        const char *record = flat ? "{bool, i32}" : "{bool, string}";
        const Bytes current = TD(record);
        TDBlock td = TDBlock::Datalog(record);
        const Bytes old = OldDatalog(flat, 7);
        PathGuard p(Put("log", old));
        FRefNum ref = 0;
        // The return of -1 is a question, not a failure: ref now names the open old file, and the
        // next call needs it.
        ASSERT_EQ(rtOpen(p, openReadWrite, denyReadWrite, td.h, 0, &ref, 0), -1);
        EXPECT_EQ(FileBytes(fDir / "log"), old) << "asking changes nothing";
        // The last argument of 1 converts the file behind the refnum passed in through ref.
        ASSERT_EQ(rtOpen(p, openReadWrite, denyReadWrite, td.h, 0, &ref, 1), mgNoErr);
        ASSERT_TRUE(FIsARefNum(ref));
        EXPECT_EQ(fDir.Names(), std::vector<std::string>{"log"}) << "nothing left beside it";
        const Bytes now = FileBytes(fDir / "log");
        EXPECT_EQ(Be32At(now, 4), 3);
        EXPECT_EQ(Be32At(now, 8), 7) << "the count is kept";
        // The current descriptor starts right after a 16-byte header, and the records follow it.
        EXPECT_EQ(Bytes(now.begin() + 16, now.begin() + 16 + long(current.size())), current);
        if (flat) {
            // An old flat record takes 2 + 4 = 6 bytes and a converted one 1 + 4 = 5, so the seven
            // records fill 35 bytes.
            EXPECT_EQ(now.size(), 16 + current.size() + 7 * 5) << "one byte per boolean";
        }
        for (int32 i = 0; i < 7; i++) {
            auto [b, value] = ReadRecord(ref, current, i);
            EXPECT_EQ(b, i & 1) << i;
            EXPECT_EQ(value, flat ? std::to_string(i * 1000) : std::string(size_t(i % 4), char('a' + i))) << i;
        }
        FileRefHandle rec = nullptr;
        ASSERT_EQ(FRefNumRecord(ref, &rec), mgNoErr);
        EXPECT_EQ(DatalogSeek(rec, current.data(), 1, 0, nullptr), mgNoErr);
        // The converted file is held with the caller's deny mode.
        FRefNum other = 0;
        EXPECT_EQ(FPOpen(p, openReadOnly, denyWriteOnly, td.h, 0, &other), mgErrFilePerm);
        EXPECT_EQ(RTFPClose(ref), mgNoErr);
        EXPECT_EQ(FPOpen(p, openReadOnly, denyWriteOnly, td.h, 0, &other), mgNoErr) << "now a current datalog";
        EXPECT_EQ(FPClose(other), mgNoErr);
    }
    // A read-only conversion holds a read lock: other readers may share it.
    TDBlock td = TDBlock::Datalog("{bool, string}");
    PathGuard shared(Put("shared", OldDatalog(false, 2)));
    FRefNum reader = 0, other = 0;
    ASSERT_EQ(rtOpen(shared, openReadOnly, denyWriteOnly, td.h, 0, &reader, 0), -1);
    ASSERT_EQ(rtOpen(shared, openReadOnly, denyWriteOnly, td.h, 0, &reader, 1), mgNoErr);
    // Same deny mode, different access: the writer is refused while the reader holds the file, and
    // the read-only open that follows is let in.
    EXPECT_EQ(FPOpen(shared, openReadWrite, denyWriteOnly, td.h, 0, &other), mgErrFilePerm);
    ASSERT_EQ(FPOpen(shared, openReadOnly, denyWriteOnly, td.h, 0, &other), mgNoErr);
    EXPECT_EQ(FPClose(other), mgNoErr);
    EXPECT_EQ(RTFPClose(reader), mgNoErr);
    // A refnum that is no old datalog is refused, and goes.
    PathGuard p(Put("plain", {'x'}));
    FRefNum ref = 0;
    ASSERT_EQ(rtOpen(p, openReadOnly, denyNeither, nullptr, 0, &ref, 0), mgNoErr);
    // The file was opened without a record type, so there is nothing to convert. The refusal also
    // closes the refnum and drops its registration, hence the zero count below.
    EXPECT_EQ(rtOpen(p, openReadOnly, denyNeither, nullptr, 0, &ref, 1), mgErrFileIO);
    EXPECT_EQ(ref, 0u);
    EXPECT_EQ(CleanupEntriesInUse(), 0);
}

// The alert's question from the application's 'STR#' 701, answered by the
// test.
class AskedConversion : public RunningVI {
protected:
    // The hook and alert lambdas capture nothing, so what they share with the test is static.
    // SetUp clears sAsked but leaves sAnswer alone, so a test sets its answer before it opens a
    // file.
    static inline RsrcFileRefnum sRef = kNoRsrcFile;
    static inline std::vector<std::string> sAsked;
    static inline bool sAnswer = false;
    EngineHooks fSavedEngine{};
    std::unique_ptr<LoaderShellScope> fShell;

    void SetUp() override {
        RunningVI::SetUp();
        sAsked.clear();
        PathGuard p(fDir / "app.rsrc");
        ASSERT_EQ(RCreateFile(p, 0, FourCC("QRBT"), FourCC("QRSC"), 0600), mgNoErr);
        RsrcFileRefnum ref = kNoRsrcFile;
        ASSERT_EQ(ROpenFile(p, kRsrcOpenReadWrite, &ref, nullptr, nullptr), mgNoErr);
        // A 16-bit count, high byte first, then each item as a length byte and its text. Items 8
        // and 12 carry the question and the button; the other ten are single zero bytes that keep
        // the numbering right.
        std::string body = {0, 12};
        for (int32 i = 1; i <= 12; i++) {
            std::string item = i == 8 ? "The datalog \"%z\" must be converted." : i == 12 ? "Convert" : "";
            body += char(item.size()) + item;
        }
        UHandle h = nullptr;
        ASSERT_EQ(AZPtrToHand(body.data(), &h, int32(body.size())), mgNoErr);
        ASSERT_EQ(RAdd(h, ref, FourCC("STR#"), 701, nullptr), mgNoErr);
        // The list is written through one refnum, closed, and reopened read-only as the file that
        // the hook hands out.
        ASSERT_EQ(RCloseFile(ref), mgNoErr);
        ASSERT_EQ(ROpenFile(p, kRsrcOpenReadOnly, &sRef, nullptr, nullptr), mgNoErr);
        EngineHooks hooks{};
        hooks.appResFile = [] { return uint32(sRef); };
        fSavedEngine = EngineSetHooks(hooks);
        LoaderShellServices alerts{};
        alerts.twoButtonAlert = [](int32 type, const void *message, ConstPStr b1, ConstPStr b2, int32 def, int32 h,
                                   int32 v) {
            auto m = static_cast<ConstPStr>(message);
            // Flattens the whole call into one string, type|message|button 1|button 2|default|h,v,
            // so one comparison checks every argument. A null second button leaves its field
            // empty.
            sAsked.push_back(std::to_string(type) + "|" + std::string((const char *)m + 1, m[0]) + "|" +
                             std::string((const char *)b1 + 1, b1[0]) + "|" + (b2 ? "b2" : "") + "|" +
                             std::to_string(def) + "|" + std::to_string(h) + "," + std::to_string(v));
            return sAnswer;
        };
        fShell = std::make_unique<LoaderShellScope>(alerts);
    }
    void TearDown() override {
        fShell.reset();
        EngineRestoreHooks(fSavedEngine);
        // A test may already have closed the file and reset sRef, so it is closed here only if
        // still open.
        if (sRef != kNoRsrcFile) RCloseFile(sRef);
        sRef = kNoRsrcFile;
        RunningVI::TearDown();
    }
};

TEST_F(AskedConversion, ThePlainOpenAsksOnTheCallingThread) {
    TDBlock td = TDBlock::Datalog("{bool, string}");
    const Bytes old = OldDatalog(false, 3);
    const std::string name = Put("log", old);
    PathGuard p(name);
    const std::string question = "53|The datalog \"" + name + "\" must be converted.|Convert||1|-32768,-32768";

    sAnswer = false;
    FRefNum ref = 9;
    EXPECT_EQ(FPOpen(p, openReadWrite, denyReadWrite, td.h, 0, &ref), kCancelledErr);
    EXPECT_EQ(ref, 0u);
    EXPECT_EQ(sAsked, std::vector<std::string>{question});
    EXPECT_EQ(FileBytes(name), old);
    FRefNum probe = 0;
    // This open asks for denyReadWrite, so it can succeed only if the declined open released its
    // lock. Passing no record type keeps it from raising the question again.
    ASSERT_EQ(FPOpen(p, openReadWrite, denyReadWrite, nullptr, 0, &probe), mgNoErr) << "the declined file is closed";
    EXPECT_EQ(FPClose(probe), mgNoErr);

    sAnswer = true;
    ASSERT_EQ(FPOpen(p, openReadWrite, denyReadWrite, td.h, 0, &ref), mgNoErr);
    EXPECT_EQ(Be32At(FileBytes(name), 4), 3);
    EXPECT_EQ(ReadRecord(ref, TD("{bool, string}"), 2).second, "cc");
    EXPECT_EQ(FPClose(ref), mgNoErr);
    EXPECT_EQ(CleanupEntriesInUse(), 0) << "the plain form registers nothing";

    // Without the message list nothing is asked.
    PutFileBytes(name, old);
    // The file was converted above, so the old bytes are put back first; otherwise there would be
    // no conversion to ask about. Resetting sRef makes the hook report no resource file and keeps
    // TearDown from closing it twice.
    RCloseFile(sRef);
    sRef = kNoRsrcFile;
    sAsked.clear();
    EXPECT_EQ(FPOpen(p, openReadWrite, denyReadWrite, td.h, 0, &ref), mgErrRsrcNotFound);
    EXPECT_EQ(ref, 0u);
    EXPECT_TRUE(sAsked.empty());
}

// Every system call of the conversion made to fail in turn: a failed
// conversion leaves the old file under its name and in the refnum, a
// successful one the new file in both, and nothing is left beside it.
TEST_F(RunningVI, AConversionFailingAtAnyCallKeepsTheOldFile) {
    auto *rtOpen = RTSlot<RTOpenFn>("RTFPOpen");
    ASSERT_TRUE(rtOpen);
    TDBlock td = TDBlock::Datalog("{bool, string}");
    const Bytes current = TD("{bool, string}");
    const Bytes old = OldDatalog(false, 5);
    const std::string name = fDir / "log";
    PathGuard p(name);
    int32 keptOld = 0;
    bool succeeded = false;
    // Round n makes the n-th call fail. Once n passes the number of calls the conversion makes, no
    // fault happens and the loop ends; 400 only bounds it. A round that succeeds despite a fault
    // is checked as a conversion, and the loop goes on.
    for (int32 n = 1; n < 400 && !succeeded; n++) {
        SCOPED_TRACE(n);
        PutFileBytes(name, old);
        FRefNum ref = 0;
        ASSERT_EQ(rtOpen(p, openReadWrite, denyReadWrite, td.h, 0, &ref, 0), -1);
        FSysFailNth(n, EIO);
        // The fault is armed around this call alone, so that neither the setup nor the checks,
        // which use files too, can trip it. The conversion is called directly, which leaves the
        // refnum open after a failure so that its file can still be read.
        MgErr err = FPConvertDatalog(ref, openReadWrite, denyReadWrite);
        FSysDisarm();
        const bool failed = FSysFaultHappened(nullptr);
        EXPECT_EQ(fDir.Names(), std::vector<std::string>{"log"});
        const Bytes now = FileBytes(name);
        if (err) {
            EXPECT_TRUE(failed);
            EXPECT_EQ(now, old) << "the name still leads to the refnum's file";
            keptOld++;
            // Record 3 is odd, so its boolean is true, and its text is 3 % 4 = 3 letters of 'a' +
            // 3. The option is needed because the file keeps its two-byte booleans.
            EXPECT_EQ(ReadRecord(ref, current, 3, kFlatOldForm), std::make_pair(uint8(1), std::string("ddd")))
                << "the old file, read in its old form";
        } else {
            EXPECT_EQ(Be32At(now, 4), 3);
            EXPECT_EQ(ReadRecord(ref, current, 3).second, "ddd");
            succeeded = !failed;
        }
        EXPECT_TRUE(FIsARefNum(ref));
        EXPECT_EQ(RTFPClose(ref), mgNoErr);
    }
    EXPECT_TRUE(succeeded);
    // Guards against a loop that passes without testing much, for instance if faults stopped
    // reaching the conversion and the first round succeeded.
    EXPECT_GT(keptOld, 20) << "most calls come before the new file is put in place";
}

}  // namespace
