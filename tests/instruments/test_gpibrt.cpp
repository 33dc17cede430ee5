// Tests of the GPIB run-time routines against the simulated board: the
// time-out codes, writes in every mode, reads and how they end, asynchronous
// writes, reads and waits through their phases with deadlines on a stepped
// clock and aborts, the pinned string of a pending transfer, the cache of 16
// device descriptors, the status, trigger, clear, poll, command and
// initialisation routines, closing devices, units and every board at
// shut-down; then, on the engine, two VIs sharing a board through the unit
// lock and a VI aborted while its read is pending.
#include <algorithm>
#include <atomic>
#include <climits>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "exec/execsys.h"
#include "exec/runcontrol.h"
#include "exec/viaccess.h"
#include "exec/virecord.h"
#include "instruments/gpib.h"
#include "instruments/gpib_internal.h"
#include "instruments/gpibrt.h"
#include "instruments/gpibrt_internal.h"
#include "instruments/sbdoor.h"
#include "instruments/simboard.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbtime.h"
#include "tests/instruments/gpibvis.h"
#include "tests/instruments/instrtest.h"
#include "tests/loader/enginetest.h"
#include "tests/platform/platformtest.h"
#include "tests/platform/scopedhooks.h"
#include "tests/types/datatest.h"
#include "tests/vilib/vilibtest.h"
// The two VIs' offsets headers share their guard; the fields both VIs have
// come first in both, at the same offsets.
#include "read_offsets.h"
#undef QBVI_OFFSETS
#include "user_offsets.h"

namespace {

[[maybe_unused]] ::testing::Environment *const gEngineEnvironment =
    ::testing::AddGlobalTestEnvironment(new EngineEnvironment);

constexpr int32 kCmpl = kGPIBStaCmpl;
constexpr int32 kErr = kGPIBStaErr;
constexpr int32 kBoardSta = kGPIBStaCmpl | kGPIBStaCic;  // board 0 at rest
constexpr int16 kBoardAddr = kGPIBBoardAddr;
const std::string kIdn1 = "QUARBIT,SIMULATED INSTRUMENT,1,1.0\n";

// ---- The driver's requests, recorded ----

struct Request {
    uint32 code;
    int32 ud, value, value2, value3;
    std::string bytes;  // what a write or command request sent
};
RequestLog<Request> gRequests;
// A count the driver reports for the next wait, in place of its own
// (kOwnCount: its own).
constexpr int32 kOwnCount = INT32_MIN;
std::atomic<int32> gWaitCount{kOwnCount};
// Asynchronous requests refused as the interface refuses what it cannot do.
std::atomic<bool> gNoAsync{false};

int RecordingIoctl(int fd, unsigned long request, SbArg *arg) {
    Request r{uint32(request), arg->ud, arg->value, arg->value2, arg->value3, {}};
    const bool sends = request == kSbWrt || request == kSbWrta || request == kSbCmd;
    if (sends && arg->buffer && arg->value > 0) r.bytes.assign(static_cast<const char *>(arg->buffer), size_t(arg->value));
    gRequests.Add(r);
    if (gNoAsync && (request == kSbRda || request == kSbWrta)) {
        arg->status = kErr | kCmpl;
        arg->error = kGPIBErrNotSupported;
        arg->count = 0;
        return 0;
    }
    const int result = kSimBoardDoor.ioctl(fd, request, arg);
    if (request == kSbWait && gWaitCount != kOwnCount) arg->count = gWaitCount;
    return result;
}

const SbDoorTable kRecordingDoor = {kSimBoardDoor.open, RecordingIoctl, kSimBoardDoor.close, kSimBoardDoor.stat};


// ---- Arrays of the data space's kind (DS handles) ----

struct StatusArray {
    UHandle h = DSNewHClr(4);
    StatusArray() = default;
    ~StatusArray() { DSDisposeHandle(h); }
    StatusArray(const StatusArray &) = delete;
    StatusArray &operator=(const StatusArray &) = delete;
    int32 count() const { return LoadI32(*h); }
    std::string bits() const {
        std::string b;
        for (int32 i = 0; i < count() && i < 16; i++) b += char('0' + (*h)[4 + i]);
        return b;
    }
};

// The call record as compiled code starts an operation.
GPIBCallRec Record(int32 phase = kGPIBPhaseSync) {
    GPIBCallRec rec{};
    rec.phase = phase;
    return rec;
}

int32 Status(const GPIBCallRec &rec) { return uint16(rec.status); }

// Each test starts with the recording door, the simulated bus as at start,
// no unit, the default time-out at 10 s and the preferences unread; units
// are closed and everything put back at the end.
class GpibRT : public ::testing::Test {
protected:
    static void Reset() {
        GPIBOffline();
        SimBoardReset();
        GPIBRingReset();
        gRequests.Clear();
        gWaitCount = kOwnCount;
        gNoAsync = false;
        GPIBForgetSettings();
        SetGPIBTimeout(10000);
    }
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }

    // Advances the stepped clock.
    static void Pass(uint32 ms) { gNow += ms; }

    ScopedHooks<const SbDoorTable *> door{SbSetDoor, SbSetDoor, &kRecordingDoor};
    ScopedHooks<MilliSecsSource> clock{SetMilliSecsSource, SetMilliSecsSource, SteppedClock};
};

// Writes text to the instrument at pad synchronously; the status.
int32 Write(int32 pad, const std::string &text, int16 mode = 0) {
    Str s(text);
    GPIBCallRec rec = Record();
    EXPECT_EQ(TradGPIBWrite(0, int16(pad), s.h, -1, mode, nullptr, &rec), mgNoErr);
    return Status(rec);
}

}  // namespace

// ---- Time-out codes ----

// The default time-out is set to the shortest code at least as long as asked
// (2 ms: code 6, 3 ms), 0 is none, anything beyond 1000000 ms (and, compared
// unsigned, any negative value but -1) the longest; -1 only asks. Each call
// answers the default before it.
TEST_F(GpibRT, SetGPIBTimeoutPicksTheShortestCodeAtLeastAsLong) {
    EXPECT_EQ(SetGPIBTimeout(-1), 10000) << "code 13 at start";
    const struct {
        int32 ask, nowMs;
    } cases[] = {
        {2, 3},       {2000000, 1000000}, {0, 0},           {1, 1},    {3, 3},     {4, 10},
        {1000000, 1000000}, {1000001, 1000000}, {-5, 1000000}, {299, 300}, {10000, 10000},
    };
    int32 before = 10000;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ask);
        EXPECT_EQ(SetGPIBTimeout(c.ask), before);
        EXPECT_EQ(SetGPIBTimeout(-1), c.nowMs);
        before = c.nowMs;
    }
}

// A call's own time-out becomes the device's time-out code by the same
// search, but 0, anything beyond 1000000 ms and negative values mean no
// limit, and -1 the default.
TEST_F(GpibRT, ACallsTimeoutBecomesTheDevicesCode) {
    const struct {
        int32 ms, code;
    } cases[] = {{-1, 13}, {0, 0}, {1, 5}, {2, 6}, {3, 6}, {4, 7}, {1000000, 17}, {1000001, 0}, {-7, 0}};
    GPIBUnit *u = GetGPIBUnit(0);
    ASSERT_NE(u, nullptr);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ms);
        EXPECT_EQ(GPIBTimeoutCode(c.ms), c.code);
        const int32 dev = GetGPIBDevDescriptor(0, 1, c.ms, -1, -1, u);
        ASSERT_GE(dev, 0);
        int32 code = -1;
        ASSERT_EQ(ibask(dev, 3, &code), kCmpl);
        EXPECT_EQ(code, c.code);
    }
    ASSERT_EQ(SetGPIBTimeout(2), 10000);
    EXPECT_EQ(GPIBTimeoutCode(-1), 6);
}

// ---- Writes ----

// Each mode sends the string's bytes with its terminators and EOI (the EOT
// setting) on or off; the string keeps its length and its handle its size.
TEST_F(GpibRT, WriteModesAppendTheirTerminatorsAndSetEOI) {
    const struct {
        int16 mode;
        const char *sent;
        int32 eot;
    } cases[] = {
        {0, "ABC", 1},     {1, "ABC\r", 1}, {2, "ABC\n", 1},     {3, "ABC\r\n", 1},
        {4, "ABC\r", 0}, {5, "ABC\n", 0}, {6, "ABC\r\n", 0}, {7, "ABC", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        Reset();
        Str s("ABC");
        StatusArray sa;
        GPIBCallRec rec = Record();
        rec.err = 99;
        ASSERT_EQ(TradGPIBWrite(0, 1, s.h, -1, c.mode, sa.h, &rec), mgNoErr);
        EXPECT_EQ(Status(rec), kCmpl);
        EXPECT_EQ(rec.err, 0);
        EXPECT_EQ(rec.notDone, 0);
        EXPECT_EQ(sa.bits(), "0000000010000000");
        EXPECT_EQ(s.text(), "ABC");
        EXPECT_EQ(s.size(), 7) << "the terminators are gone again";
        std::vector<Request> writes;
        for (const Request &r : gRequests.All())
            if (r.code == kSbWrt) writes.push_back(r);
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0].bytes, c.sent);
        int32 eot = -1;
        ASSERT_EQ(ibask(writes[0].ud, 4, &eot), kCmpl);
        EXPECT_EQ(eot, c.eot);
    }
}

// A message that ends with EOI or a line feed reaches the instrument whole;
// one without either waits for more.
TEST_F(GpibRT, WithoutEOIOrALineFeedTheMessageWaitsForMore) {
    EXPECT_EQ(Write(1, "*IDN?", 0), kCmpl);
    EXPECT_EQ(Instrument(1).answer, kIdn1);
    EXPECT_EQ(Write(2, "*IDN?", 4), kCmpl);
    EXPECT_EQ(Instrument(2).answer, "") << "CR without EOI ends nothing";
    EXPECT_EQ(Write(2, "", 5), kCmpl);
    EXPECT_EQ(Instrument(2).lastMessage, "*IDN?\r\n");
}

// Settings go to the board only when they change: a loop of writes in one
// mode costs one write request each, and a write without data or without
// bytes only a wait.
TEST_F(GpibRT, SettingsAreSentOnlyWhenTheyChange) {
    ASSERT_EQ(Write(1, "a\n"), kCmpl);
    gRequests.Clear();
    ASSERT_EQ(Write(1, "b\n"), kCmpl);
    EXPECT_EQ(gRequests.Codes(), std::vector<uint32>{kSbWrt});
    gRequests.Clear();
    ASSERT_EQ(Write(1, "c", 4), kCmpl);
    EXPECT_EQ(gRequests.Codes(), (std::vector<uint32>{kSbEot, kSbWrt}));
    gRequests.Clear();
    ASSERT_EQ(SetGPIBTimeout(3000), 10000);
    ASSERT_EQ(Write(1, "d", 4), kCmpl);
    EXPECT_EQ(gRequests.Codes(), (std::vector<uint32>{kSbTmo, kSbWrt})) << "the default time-out changed";
    gRequests.Clear();
    GPIBCallRec rec = Record();
    ASSERT_EQ(TradGPIBWrite(0, 1, nullptr, -1, 0, nullptr, &rec), mgNoErr);
    Str empty;
    ASSERT_EQ(TradGPIBWrite(0, 1, empty.h, -1, 0, nullptr, &rec), mgNoErr);
    EXPECT_EQ(gRequests.Codes(), (std::vector<uint32>{kSbEot, kSbWait, kSbWait}));
}

// A board that cannot be found gives no descriptor: status 0x8000, error
// code 0, result 0, the string as it was. A board index outside 0..999 has
// no unit: the result is 2 and the record untouched but for its not-done
// flag.
TEST_F(GpibRT, NoBoardGivesStatus8000AndNoUnitGives2) {
    Str s("ABC");
    GPIBCallRec rec = Record();
    EXPECT_EQ(TradGPIBWrite(2, 1, s.h, -1, 2, nullptr, &rec), mgNoErr);
    EXPECT_EQ(Status(rec), kErr);
    EXPECT_EQ(rec.err, 0);
    EXPECT_EQ(s.size(), 7);
    for (int32 board : {-1, kGPIBMaxBoards}) {
        GPIBCallRec untouched = Record(kGPIBPhaseAsync);
        untouched.err = 5;
        untouched.notDone = 1;
        untouched.status = 0x1234;
        EXPECT_EQ(TradGPIBWrite(board, 1, s.h, -1, 0, nullptr, &untouched), mgErrMemFull);
        EXPECT_EQ(untouched.notDone, 0);
        EXPECT_EQ(untouched.err, 5);
        EXPECT_EQ(untouched.status, 0x1234);
        int32 access = -1;
        EXPECT_EQ(GPIBUnitAccess(board, &access, nullptr, kUnitAcquire), mgErrMemFull);
        EXPECT_EQ(access, kUnitGoOn);
    }
}

// ---- Reads ----

// A read grows the string to the count, then keeps what came: a short
// answer, an answer cut at the count, the end-of-string byte of its mode
// (CR, LF or any byte), nothing for a time-out, and nothing for a count of
// 0, which only waits.
TEST_F(GpibRT, ReadsEndAtTheAnswersEndTheirCountOrTheirModesByte) {
    const struct {
        const char *name;
        const char *sent;  // to the instrument at pad 1 first
        const char *before;
        int16 mode;
        int32 count;
        const char *read;
        int32 status, err;
    } cases[] = {
        {"short end", "*IDN?\n", "", 0, 100, "QUARBIT,SIMULATED INSTRUMENT,1,1.0\n", kCmpl | kGPIBStaEnd, 0},
        {"cut at the count", "*IDN?\n", "", 0, 3, "QUA", kCmpl, 0},
        {"LF end", "one\rtwo\nx", "", 2, 100, "one\rtwo\n", kCmpl | kGPIBStaEnd, 0},
        {"CR end", "one\rtwo\n", "", 1, 100, "one\r", kCmpl | kGPIBStaEnd, 0},
        {"own byte", "abxcd\n", "", 'x', 100, "abx", kCmpl | kGPIBStaEnd, 0},
        {"into a longer string", "xy\n", "0123456789", 0, 5, "xy\n", kCmpl | kGPIBStaEnd, 0},
        {"nothing to read", "", "", 0, 10, "", kErr | kCmpl | kGPIBStaTimo, kGPIBErrAborted},
        {"zero count", "*IDN?\n", "keep", 0, 0, "", kCmpl, 0},
        {"negative count", "*IDN?\n", "keep", 0, -4, "", kCmpl, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        if (*c.sent) ASSERT_EQ(Write(1, c.sent), kCmpl);
        gRequests.Clear();
        Str s(c.before);
        GPIBCallRec rec = Record();
        ASSERT_EQ(TradGPIBRead(0, 1, s.h, -1, c.mode, c.count, nullptr, &rec), mgNoErr);
        EXPECT_EQ(s.text(), c.read);
        EXPECT_EQ(s.size(), int32(4 + strlen(c.read)));
        EXPECT_EQ(Status(rec), c.status);
        EXPECT_EQ(rec.err, c.err);
        bool read = false;
        for (const Request &r : gRequests.All()) read = read || r.code == kSbRd;
        EXPECT_EQ(read, c.count > 0);
    }
    // The line's second half is still there for the next read.
    Str rest;
    GPIBCallRec rec = Record();
    ASSERT_EQ(Write(1, "one\ntwo\n"), kCmpl);
    ASSERT_EQ(TradGPIBRead(0, 1, rest.h, -1, 2, 100, nullptr, &rec), mgNoErr);
    ASSERT_EQ(TradGPIBRead(0, 1, rest.h, -1, 2, 100, nullptr, &rec), mgNoErr);
    EXPECT_EQ(rest.text(), "two\n");
}

// A read without a string returns 38 and reports nothing.
TEST_F(GpibRT, AReadWithoutAStringReturns38) {
    GPIBCallRec rec = Record();
    rec.status = 0x1234;
    StatusArray sa;
    EXPECT_EQ(TradGPIBRead(0, 1, nullptr, -1, 0, 10, sa.h, &rec), mgErrDevParam);
    EXPECT_EQ(rec.status, 0x1234);
    EXPECT_EQ(sa.count(), 0);
    EXPECT_TRUE(gRequests.All().empty());
}

// ---- Asynchronous transfers ----

// An asynchronous write pends while the instrument takes its time: the
// string is pinned meanwhile (no resize), polls before the instrument's
// delay find it running, the poll after it ends it with a last wait for
// completion, and the string has its size back.
TEST_F(GpibRT, AnAsynchronousWritePendsUntilTheInstrumentHasTakenIt) {
    ASSERT_EQ(SimBoardSetDelay(0, 1, 500), mgNoErr);
    Str s("*IDN?");
    GPIBCallRec rec = Record(kGPIBPhaseAsync);
    ASSERT_EQ(TradGPIBWrite(0, 1, s.h, 1000, 2, nullptr, &rec), mgNoErr);
    EXPECT_EQ(rec.notDone, 1);
    EXPECT_EQ(rec.deadline, gNow + 1000);
    EXPECT_EQ(DSSetHandleSize(s.handle(), 100), mgErrArg) << "pinned";
    Pass(100);
    rec.phase = kGPIBPhasePoll;
    ASSERT_EQ(TradGPIBWrite(0, 1, s.h, 1000, 2, nullptr, &rec), mgNoErr);
    EXPECT_EQ(rec.notDone, 1);
    EXPECT_EQ(Instrument(1).answer, "");
    Pass(400);
    gRequests.Clear();
    StatusArray sa;
    ASSERT_EQ(TradGPIBWrite(0, 1, s.h, 1000, 2, sa.h, &rec), mgNoErr);
    EXPECT_EQ(rec.notDone, 0);
    EXPECT_EQ(Status(rec), kCmpl);
    EXPECT_EQ(rec.err, 0);
    EXPECT_EQ(Instrument(1).answer, kIdn1);
    const std::vector<Request> done = gRequests.All();
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[0].code, kSbWait);
    EXPECT_EQ(done[0].value, 0);
    EXPECT_EQ(done[1].code, kSbWait);
    EXPECT_EQ(done[1].value, kCmpl) << "the last wait for completion";
    EXPECT_EQ(s.text(), "*IDN?");
    EXPECT_EQ(s.size(), 9);
    EXPECT_EQ(DSSetHandleSize(s.handle(), 9), mgNoErr);
    EXPECT_EQ(DSSetHandleSize(s.handle(), 100), mgNoErr) << "unpinned";
}

// An asynchronous read pends until the answer has come; the string has the
// answer and is free again.
TEST_F(GpibRT, AnAsynchronousReadGetsTheAnswerOnceItHasCome) {
    ASSERT_EQ(Write(1, "*IDN?\n"), kCmpl);
    ASSERT_EQ(SimBoardSetDelay(0, 1, 300), mgNoErr);
    Str s;
    GPIBCallRec rec = Record(kGPIBPhaseAsync);
    ASSERT_EQ(TradGPIBRead(0, 1, s.h, -1, 0, 100, nullptr, &rec), mgNoErr);
    EXPECT_EQ(rec.notDone, 1);
    EXPECT_EQ(rec.deadline, gNow + 10000) << "the default time-out";
    EXPECT_EQ(s.text(), std::string(100, '\0')) << "grown and cleared for the read";
    rec.phase = kGPIBPhasePoll;
    Pass(299);
    ASSERT_EQ(TradGPIBRead(0, 1, s.h, -1, 0, 100, nullptr, &rec), mgNoErr);
    EXPECT_EQ(rec.notDone, 1);
    Pass(1);
    ASSERT_EQ(TradGPIBRead(0, 1, s.h, -1, 0, 100, nullptr, &rec), mgNoErr);
    EXPECT_EQ(rec.notDone, 0);
    EXPECT_EQ(Status(rec), kCmpl | kGPIBStaEnd);
    EXPECT_EQ(s.text(), kIdn1);
    EXPECT_EQ(DSSetHandleSize(s.handle(), 8), mgNoErr) << "unpinned";
}

// A transfer whose deadline passes is stopped and completed by the last
// wait: the status keeps the stop's error and adds the time-out bit. An
// abort (phase 3) does the same without the time-out bit. Without a
// deadline (time-out 0) only an abort ends it. Polls before the deadline
// leave it running.
TEST_F(GpibRT, ADeadlineOrAnAbortStopsAPendingTransfer) {
    const struct {
        const char *name;
        int32 timeout;
        uint32 pass;
        int32 phase;
        int32 status;
    } cases[] = {
        {"deadline", 200, 200, kGPIBPhasePoll, kErr | kCmpl | kGPIBStaTimo},
        {"abort", 200, 100, kGPIBPhaseAbort, kErr | kCmpl},
        {"no deadline, then abort", 0, 5000000, kGPIBPhaseAbort, kErr | kCmpl},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        ASSERT_EQ(Write(1, "*IDN?\n"), kCmpl);
        ASSERT_EQ(SimBoardSetDelay(0, 1, -1), mgNoErr);
        Str s("x");
        GPIBCallRec rec = Record(kGPIBPhaseAsync);
        ASSERT_EQ(TradGPIBRead(0, 1, s.h, c.timeout, 0, 50, nullptr, &rec), mgNoErr);
        ASSERT_EQ(rec.notDone, 1);
        EXPECT_EQ(rec.deadline, c.timeout ? gNow + uint32(c.timeout) : 0u);
        rec.phase = kGPIBPhasePoll;
        Pass(c.pass - 1);
        ASSERT_EQ(TradGPIBRead(0, 1, s.h, c.timeout, 0, 50, nullptr, &rec), mgNoErr);
        EXPECT_EQ(rec.notDone, 1);
        Pass(1);
        gRequests.Clear();
        rec.phase = c.phase;
        ASSERT_EQ(TradGPIBRead(0, 1, s.h, c.timeout, 0, 50, nullptr, &rec), mgNoErr);
        EXPECT_EQ(rec.notDone, 0);
        EXPECT_EQ(Status(rec), c.status);
        EXPECT_EQ(rec.err, kGPIBErrAborted);
        EXPECT_EQ(gRequests.Codes(), (std::vector<uint32>{kSbWait, kSbStop, kSbWait}));
        EXPECT_EQ(gRequests.All().back().value, kCmpl);
        EXPECT_EQ(s.text(), "") << "nothing was read";
        EXPECT_EQ(DSSetHandleSize(s.handle(), 8), mgNoErr) << "unpinned";
    }
}

// A deadline that falls on tick 0 becomes 1, and deadlines hold across the
// clock's wrap.
TEST_F(GpibRT, DeadlinesHoldAcrossTheClocksWrap) {
    gNow = 0xFFFFFFFFu - 999;
    ASSERT_EQ(Write(1, "*IDN?\n"), kCmpl);
    ASSERT_EQ(SimBoardSetDelay(0, 1, -1), mgNoErr);
    Str s;
    GPIBCallRec rec = Record(kGPIBPhaseAsync);
    ASSERT_EQ(TradGPIBRead(0, 1, s.h, 1000, 0, 10, nullptr, &rec), mgNoErr);
    EXPECT_EQ(rec.deadline, 1u);
    rec.phase = kGPIBPhasePoll;
    Pass(1000);  // tick 0
    ASSERT_EQ(TradGPIBRead(0, 1, s.h, 1000, 0, 10, nullptr, &rec), mgNoErr);
    EXPECT_EQ(rec.notDone, 1);
    Pass(1);
    ASSERT_EQ(TradGPIBRead(0, 1, s.h, 1000, 0, 10, nullptr, &rec), mgNoErr);
    EXPECT_EQ(rec.notDone, 0);
    EXPECT_EQ(Status(rec), kErr | kCmpl | kGPIBStaTimo);
}

// An interface that cannot transfer without waiting (error 11) makes the
// unit synchronous for good: the same read is made at once, and later
// asynchronous calls are plain ones.
TEST_F(GpibRT, AnInterfaceWithoutAsynchronousTransfersMakesTheUnitSynchronous) {
    gNoAsync = true;
    ASSERT_EQ(Write(1, "*IDN?\n"), kCmpl);
    Str s;
    GPIBCallRec rec = Record(kGPIBPhaseAsync);
    ASSERT_EQ(TradGPIBRead(0, 1, s.h, -1, 0, 100, nullptr, &rec), mgNoErr);
    EXPECT_EQ(rec.notDone, 0);
    EXPECT_EQ(s.text(), kIdn1);
    EXPECT_EQ(Status(rec), kCmpl | kGPIBStaEnd);
    EXPECT_EQ(GPIBUnitAt(0)->asyncAllowed, 0);
    gRequests.Clear();
    Str q("*IDN?\n");
    rec = Record(kGPIBPhaseAsync);
    ASSERT_EQ(TradGPIBWrite(0, 1, q.h, -1, 0, nullptr, &rec), mgNoErr);
    EXPECT_EQ(gRequests.Codes(), std::vector<uint32>{kSbWrt});
}

// The count a driver reports when an asynchronous read completes is kept
// within what was asked for and what the string holds: a count beyond the
// request does not set the string's length past the bytes read, a negative
// one reads as nothing.
TEST_F(GpibRT, ACountBeyondTheRequestIsClampedToIt) {
    for (int32 reported : {1 << 20, 60, -3}) {
        SCOPED_TRACE(reported);
        Reset();
        ASSERT_EQ(Write(1, "*IDN?\n"), kCmpl);
        ASSERT_EQ(SimBoardSetDelay(0, 1, 10), mgNoErr);
        Str s(std::string(100, 'z'));
        GPIBCallRec rec = Record(kGPIBPhaseAsync);
        ASSERT_EQ(TradGPIBRead(0, 1, s.h, -1, 0, 40, nullptr, &rec), mgNoErr);
        ASSERT_EQ(rec.notDone, 1);
        Pass(10);
        gWaitCount = reported;
        rec.phase = kGPIBPhasePoll;
        ASSERT_EQ(TradGPIBRead(0, 1, s.h, -1, 0, 40, nullptr, &rec), mgNoErr);
        gWaitCount = kOwnCount;
        ASSERT_EQ(rec.notDone, 0);
        const int32 expected = reported < 0 ? 0 : 40;
        EXPECT_EQ((*s.h)->cnt, expected);
        EXPECT_EQ(s.size(), 4 + expected);
        EXPECT_EQ(s.text(), reported < 0 ? "" : kIdn1 + std::string(40 - kIdn1.size(), 'z'))
            << "the bytes read, then what was there";
    }
}

// While a read pends its string is pinned: the VI can neither resize it nor
// free it. A dispose meanwhile only marks it; the stop that ends the read
// frees it, once, and writes nothing into it. A first call on the unit
// while a transfer is left pending stops that transfer first.
TEST_F(GpibRT, APendingTransfersStringIsPinnedUntilTheTransferEnds) {
    static std::vector<UHandle> freed;
    freed.clear();
    static MMDisposeWatchProc before = nullptr;
    before = MMSetDisposeWatcher([](UHandle h) {
        freed.push_back(h);
        if (before) before(h);
    });
    AtScopeEnd restore([] { MMSetDisposeWatcher(before); });
    ASSERT_EQ(Write(1, "*IDN?\n"), kCmpl);
    ASSERT_EQ(SimBoardSetDelay(0, 1, -1), mgNoErr);
    UHandle h = DSNewHClr(4);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(MMWatchDispose(h), mgNoErr);
    GPIBCallRec rec = Record(kGPIBPhaseAsync);
    ASSERT_EQ(TradGPIBRead(0, 1, reinterpret_cast<LStrHandle>(h), 0, 0, 64, nullptr, &rec), mgNoErr);
    ASSERT_EQ(rec.notDone, 1);
    EXPECT_EQ(DSSetHandleSize(h, 4), mgErrArg);
    EXPECT_EQ(DSDisposeHandle(h), mgNoErr);
    EXPECT_EQ(DSCheckHandle(h), mgNoErr) << "kept while the read may write into it";
    EXPECT_TRUE(freed.empty());
    rec.phase = kGPIBPhaseAbort;
    ASSERT_EQ(TradGPIBRead(0, 1, nullptr, 0, 0, 64, nullptr, &rec), mgNoErr);
    EXPECT_EQ(rec.notDone, 0);
    EXPECT_EQ(Status(rec), kErr | kCmpl);
    EXPECT_EQ(freed, std::vector<UHandle>{h});
    EXPECT_EQ(DSCheckHandle(h), mgErrZone);

    // Left pending, then another operation starts on the unit.
    Str s;
    rec = Record(kGPIBPhaseAsync);
    ASSERT_EQ(TradGPIBRead(0, 1, s.h, 0, 0, 64, nullptr, &rec), mgNoErr);
    ASSERT_EQ(rec.notDone, 1);
    gRequests.Clear();
    ASSERT_EQ(SimBoardSetDelay(0, 1, 0), mgNoErr);
    EXPECT_EQ(Write(1, "*IDN?\n"), kCmpl);
    EXPECT_EQ(gRequests.Codes().front(), kSbStop);
    EXPECT_EQ(s.text(), "");
    EXPECT_EQ(DSSetHandleSize(s.handle(), 4), mgNoErr) << "unpinned";
    // A poll that finds nothing pending reports the transfer as stopped.
    rec.phase = kGPIBPhasePoll;
    ASSERT_EQ(TradGPIBRead(0, 1, s.h, 0, 0, 64, nullptr, &rec), mgNoErr);
    EXPECT_EQ(Status(rec), kErr | kCmpl);
    EXPECT_EQ(rec.err, kGPIBErrAborted);
}

// ---- Waits ----

// A mask of 0 reports the board's status at once. A wait for the device's
// request for service polls it: not done until the instrument asks, then
// the status has 0x0800 and the poll byte comes back. With time-out 0 no
// deadline is set, so only the status can end the wait; with a time-out
// and 0x4000 in the mask, the deadline ends it with 0x4000. A mask array
// left out means the mask kept in the record; phase 3 ends the wait.
TEST_F(GpibRT, WaitsEndOnTheirMaskTheirDeadlineOrAnAbort) {
    int16 spoll = 77;
    GPIBCallRec rec = Record(kGPIBPhaseAsync);
    ASSERT_EQ(TradGPIBWait(0, 2, &spoll, -1, nullptr, nullptr, &rec), mgNoErr);
    EXPECT_EQ(rec.notDone, 0);
    EXPECT_EQ(Status(rec), kBoardSta);
    EXPECT_EQ(spoll, -1);

    StatusArray mask, sa;
    ASSERT_EQ(SetGPIBStatusArray(mask.h, kGPIBStaRqs | kGPIBStaTimo), mgNoErr);
    rec = Record(kGPIBPhaseAsync);
    ASSERT_EQ(TradGPIBWait(0, 2, &spoll, 0, mask.h, sa.h, &rec), mgNoErr);
    EXPECT_EQ(rec.notDone, 1);
    EXPECT_EQ(rec.deadline, 0u) << "time-out 0: no deadline";
    EXPECT_EQ(rec.waitMask, int16(kGPIBStaRqs | kGPIBStaTimo));
    rec.phase = kGPIBPhasePoll;
    Pass(10000000);
    ASSERT_EQ(TradGPIBWait(0, 2, &spoll, 0, nullptr, sa.h, &rec), mgNoErr);
    EXPECT_EQ(rec.notDone, 1);
    ASSERT_EQ(SimBoardRequestService(0, 2, 0x05), mgNoErr);
    ASSERT_EQ(TradGPIBWait(0, 2, &spoll, 0, nullptr, sa.h, &rec), mgNoErr);
    EXPECT_EQ(rec.notDone, 0);
    EXPECT_EQ(spoll, 0x45);
    EXPECT_EQ(Status(rec) & (kGPIBStaRqs | kGPIBStaTimo), kGPIBStaRqs);
    EXPECT_EQ(GPIBStatusArrayToMask(sa.h), Status(rec));
    EXPECT_EQ(Instrument(2).statusByte, 0x05) << "the poll took the request";

    rec = Record(kGPIBPhaseAsync);
    ASSERT_EQ(TradGPIBWait(0, 2, &spoll, 300, mask.h, nullptr, &rec), mgNoErr);
    EXPECT_EQ(rec.deadline, gNow + 300);
    rec.phase = kGPIBPhasePoll;
    Pass(299);
    ASSERT_EQ(TradGPIBWait(0, 2, &spoll, 300, nullptr, nullptr, &rec), mgNoErr);
    EXPECT_EQ(rec.notDone, 1);
    Pass(1);
    ASSERT_EQ(TradGPIBWait(0, 2, &spoll, 300, nullptr, nullptr, &rec), mgNoErr);
    EXPECT_EQ(rec.notDone, 0);
    EXPECT_EQ(Status(rec) & kGPIBStaTimo, kGPIBStaTimo);
    EXPECT_EQ(spoll, -1);

    rec = Record(kGPIBPhaseAsync);
    ASSERT_EQ(TradGPIBWait(0, 2, &spoll, 300, mask.h, nullptr, &rec), mgNoErr);
    ASSERT_EQ(rec.notDone, 1);
    rec.phase = kGPIBPhaseAbort;
    ASSERT_EQ(TradGPIBWait(0, 2, &spoll, 300, nullptr, nullptr, &rec), mgNoErr);
    EXPECT_EQ(rec.notDone, 0);
    EXPECT_EQ(Status(rec) & (kGPIBStaRqs | kGPIBStaTimo), 0);
}

// ---- The cache of device descriptors ----

// Sixteen addresses get sixteen descriptors; the seventeenth re-addresses
// the least recently used one; a closed entry is re-used before any other,
// with a new descriptor.
TEST_F(GpibRT, TheSeventeenthAddressReaddressesTheLeastRecentlyUsed) {
    GPIBUnit *u = GetGPIBUnit(0);
    ASSERT_NE(u, nullptr);
    std::map<int32, int32> ud;
    for (int32 pad = 1; pad <= 16; pad++) {
        ud[pad] = GetGPIBDevDescriptor(0, int16(pad), -1, -1, -1, u);
        ASSERT_GE(ud[pad], 0);
    }
    EXPECT_EQ(GetGPIBDevDescriptor(0, 1, -1, -1, -1, u), ud[1]) << "cached";
    gRequests.Clear();
    EXPECT_EQ(GetGPIBDevDescriptor(0, 17, -1, -1, -1, u), ud[2]) << "2 is now the least recently used";
    std::vector<Request> r = gRequests.All();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].code, kSbPad);
    EXPECT_EQ(r[0].ud, ud[2]);
    EXPECT_EQ(r[0].value, 17);
    EXPECT_EQ(r[1].code, kSbSad);
    EXPECT_EQ(r[1].value, 0);
    EXPECT_EQ(Write(17, "*IDN?\n"), kErr | kCmpl) << "nobody at 17";
    EXPECT_EQ(GetGPIBDevDescriptor(0, 1, -1, -1, -1, u), ud[1]) << "still cached";

    EXPECT_EQ(CloseGPIBDevice(0, u, 9), mgNoErr);
    gRequests.Clear();
    const int32 reopened = GetGPIBDevDescriptor(0, 18, -1, -1, -1, u);
    ASSERT_GE(reopened, 0);
    EXPECT_EQ(gRequests.Codes().front(), kSbDev) << "the closed entry's new descriptor";
    gRequests.Clear();
    EXPECT_EQ(GetGPIBDevDescriptor(0, 3, -1, -1, -1, u), ud[3]);
    EXPECT_TRUE(gRequests.All().empty()) << "3 was not taken";
    EXPECT_EQ(u->devicesInUse, 16);
}

// ---- Status, trigger, clear, poll, commands, initialisation ----

// Status reports the board's status word and what the last GPIB call left
// in iberr and ibcnt; trigger needs an address (error code 30); clear and
// trigger reach the instrument; a serial poll gives the byte, 0x0800 when
// it asks for service, and -1 for the board or on error.
TEST_F(GpibRT, StatusTriggerClearAndSerialPoll) {
    ASSERT_EQ(Write(1, "*IDN?\n"), kCmpl);
    Str s;
    GPIBCallRec rec = Record();
    ASSERT_EQ(TradGPIBRead(0, 1, s.h, -1, 0, 100, nullptr, &rec), mgNoErr);
    rec = Record();
    ASSERT_EQ(TradGPIBStatus(0, nullptr, &rec), mgNoErr);
    EXPECT_EQ(Status(rec), kBoardSta);
    EXPECT_EQ(rec.count, int32(kIdn1.size()));
    EXPECT_EQ(rec.err, 0);

    rec = Record();
    ASSERT_EQ(TradGPIBTrg(0, kBoardAddr, nullptr, &rec), mgNoErr);
    EXPECT_EQ(Status(rec), kErr);
    EXPECT_EQ(rec.err, kGPIBErrCodeNoAddress);
    ASSERT_EQ(TradGPIBTrg(0, 3, nullptr, &rec), mgNoErr);
    EXPECT_EQ(Status(rec), kCmpl);
    EXPECT_EQ(Instrument(3).triggers, 1);
    ASSERT_EQ(TradGPIBClr(0, 3, nullptr, &rec), mgNoErr);
    EXPECT_EQ(Instrument(3).clears, 1);

    ASSERT_EQ(SimBoardRequestService(0, 2, 0x11), mgNoErr);
    const struct {
        int16 address;
        int16 response;
        int32 status;
    } polls[] = {{2, 0x51, kCmpl | kGPIBStaRqs}, {2, 0x11, kCmpl}, {kBoardAddr, -1, kErr}, {4, -1, kErr | kCmpl | kGPIBStaTimo}};
    for (const auto &p : polls) {
        SCOPED_TRACE(p.address);
        int16 response = 0;
        rec = Record();
        ASSERT_EQ(TradGPIBSPoll(0, p.address, &response, nullptr, &rec), mgNoErr);
        EXPECT_EQ(response, p.response);
        EXPECT_EQ(Status(rec), p.status);
    }
}

// Each board command makes its call with the value of the record; the first
// command sends interface clear once the board is controller; "rpp" needs a
// result string, and an index outside 0..15 gives error code 17.
TEST_F(GpibRT, BoardCommandsMakeTheirCalls) {
    static const uint8 kUnlisten[] = {0x3F};
    const struct {
        int32 command;
        int16 address;
        int32 value;
        uint32 code;
        int32 sent;  // the request's value
    } cases[] = {
        {0, kBoardAddr, 1, kSbCac, 1},  {1, kBoardAddr, 0, kSbCmd, 1},   {2, kBoardAddr, 0, kSbDma, 0},
        {3, kBoardAddr, 1, kSbGts, 1},  {4, kBoardAddr, 1, kSbIst, 1},   {5, kBoardAddr, 0, kSbCmd, 1},
        {6, 1, 0, kSbLoc, 0},           {8, 2, 0, kSbPct, 0},            {9, kBoardAddr, 0x61, kSbPpc, 0x61},
        {10, kBoardAddr, 0, kSbCmd, 1}, {12, kBoardAddr, 1, kSbRsc, 1},  {13, kBoardAddr, 0x41, kSbRsv, 0x41},
        {14, kBoardAddr, 0, kSbSic, 0}, {15, kBoardAddr, 1, kSbSre, 1},  {6, kBoardAddr, 0, kSbLoc, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        Reset();
        GPIBCallRec rec = Record();
        rec.value = 0x10000 | c.value;  // only the low 16 bits count
        rec.count = 1;
        ASSERT_EQ(TradGPIBMisc(0, c.command, c.address, kUnlisten, nullptr, nullptr, &rec), mgNoErr);
        EXPECT_EQ(rec.err, 0);
        EXPECT_EQ(Status(rec) & kErr, 0);
        const std::vector<Request> made = gRequests.All();
        ASSERT_FALSE(made.empty());
        // The board opened as controller-in-charge needs no interface clear
        // of its own.
        const auto last = c.command == 14 ? made.end() - 2 : made.end() - 1;
        EXPECT_EQ(last->code, c.code);
        EXPECT_EQ(last->value, c.sent);
        int32 clears = 0;
        for (const Request &r : made) clears += r.code == kSbSic;
        EXPECT_EQ(clears, c.command == 14 ? 1 : 0);
    }
    // Once system control was asked for again ("rsc" 1), the next command
    // first sends interface clear and remote enable.
    {
        Reset();
        GPIBCallRec rsc = Record();
        rsc.value = 1;
        ASSERT_EQ(TradGPIBMisc(0, 12, kBoardAddr, nullptr, nullptr, nullptr, &rsc), mgNoErr);
        EXPECT_EQ(GPIBUnitAt(0)->controllerInit, 0);
        gRequests.Clear();
        GPIBCallRec gts = Record();
        ASSERT_EQ(TradGPIBMisc(0, 3, kBoardAddr, nullptr, nullptr, nullptr, &gts), mgNoErr);
        EXPECT_EQ(gRequests.Codes(), (std::vector<uint32>{kSbSic, kSbSre, kSbGts}));
        EXPECT_EQ(GPIBUnitAt(0)->controllerInit, 1);
    }

    GPIBCallRec rec = Record();
    ASSERT_EQ(TradGPIBMisc(0, 11, kBoardAddr, nullptr, nullptr, nullptr, &rec), mgNoErr);
    EXPECT_EQ(rec.err, kGPIBErrCodeNoHandle);
    EXPECT_EQ(Status(rec), kErr);
    Str rpp("longer");
    ASSERT_EQ(TradGPIBMisc(0, 11, kBoardAddr, nullptr, rpp.h, nullptr, &rec), mgNoErr);
    EXPECT_EQ(rpp.text(), std::string(1, '\0'));
    ASSERT_EQ(TradGPIBMisc(0, 16, kBoardAddr, nullptr, nullptr, nullptr, &rec), mgNoErr);
    EXPECT_EQ(rec.err, kGPIBErrCodeBadCommand);
    EXPECT_EQ(Status(rec), kErr);

    // "llo" locks every instrument out; "off" with an address closes the
    // device's descriptor, without one takes the board offline.
    ASSERT_EQ(TradGPIBMisc(0, 5, kBoardAddr, nullptr, nullptr, nullptr, &rec), mgNoErr);
    EXPECT_TRUE(Instrument(5).lockout);
    const int32 dev = GetGPIBDevDescriptor(0, 1, -1, -1, -1, GetGPIBUnit(0));
    ASSERT_EQ(TradGPIBMisc(0, 7, 1, nullptr, nullptr, nullptr, &rec), mgNoErr);
    EXPECT_EQ(ibwait(dev, 0), kErr | kCmpl) << "offline";
    ASSERT_EQ(TradGPIBMisc(0, 7, kBoardAddr, nullptr, nullptr, nullptr, &rec), mgNoErr);
    EXPECT_EQ(GPIBUnitAt(0)->boardUd, -1);
    EXPECT_EQ(Write(1, "*IDN?\n"), kCmpl) << "the board opens again";
}

// Initialisation: system control taken (interface clear, remote enable)
// or given up, readdressing, IST and DMA as the flags say; the status is
// that of the system-control call.
TEST_F(GpibRT, InitialisationSetsTheBoardAsItsFlagsSay) {
    const struct {
        int32 flags;
        std::vector<std::pair<uint32, int32>> calls;  // after the board is open
    } cases[] = {
        {kGPIBInitSysCtrl | kGPIBInitAssertREN | kGPIBInitReaddressing,
         {{kSbConfig, 1}, {kSbRsc, 1}, {kSbSre, 1}, {kSbIst, 0}, {kSbDma, 1}}},
        {kGPIBInitSysCtrl, {{kSbConfig, 0}, {kSbRsc, 1}, {kSbIst, 0}, {kSbDma, 1}}},
        {kGPIBInitIST | kGPIBInitNoDMA, {{kSbConfig, 0}, {kSbRsc, 0}, {kSbIst, 1}, {kSbDma, 0}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.flags);
        Reset();
        GPIBUnit *u = GetGPIBUnit(0);
        ASSERT_GE(GetGPIBBoardDescriptor(0, kBoardAddr, -1, -1, -1, u, 1), 0);
        gRequests.Clear();
        GPIBCallRec rec = Record();
        ASSERT_EQ(TradGPIBInit(0, 0, c.flags, &rec), mgNoErr);
        std::vector<std::pair<uint32, int32>> calls;
        for (const Request &r : gRequests.All()) calls.emplace_back(r.code, r.code == kSbConfig ? r.value3 : r.value);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(u->readdressing, c.flags & kGPIBInitReaddressing);
        EXPECT_EQ(Status(rec) & kGPIBStaCmpl, kGPIBStaCmpl);
    }
}

// ---- Closing ----

// CloseUnit with a record that is not the one registered for the index
// returns 38 and disposes of it, leaving the registered unit in its slot and
// the record's own board without it. GPIBCloseDevOrUnit closes a device or
// the whole unit, and 39 when the board has none.
TEST_F(GpibRT, ClosingDevicesAndUnits) {
    GPIBUnit *u0 = GetGPIBUnit(0), *u1 = GetGPIBUnit(1);
    ASSERT_NE(u0, nullptr);
    ASSERT_NE(u1, nullptr);
    EXPECT_EQ(CloseUnit(0, u1, 0), mgErrDevParam);
    EXPECT_EQ(GPIBUnitAt(0), u0);
    EXPECT_EQ(GPIBUnitAt(1), nullptr);
    EXPECT_EQ(CloseGPIBDevice(1, u0, 1), mgErrDevParam);

    EXPECT_EQ(GPIBCloseDevOrUnit(1, 1), mgErrDevUnit);
    ASSERT_EQ(Write(1, "*IDN?\n"), kCmpl);
    const int32 dev = GetGPIBDevDescriptor(0, 1, -1, -1, -1, u0);
    EXPECT_EQ(GPIBCloseDevOrUnit(0, 1), mgNoErr);
    EXPECT_EQ(ibwait(dev, 0), kErr | kCmpl);
    EXPECT_EQ(GPIBUnitAt(0), u0);
    gRequests.Clear();
    EXPECT_EQ(GPIBCloseDevOrUnit(0, kBoardAddr), mgNoErr);
    EXPECT_EQ(GPIBUnitAt(0), nullptr);
    for (const Request &r : gRequests.All()) EXPECT_FALSE(r.code == kSbOnl && r.ud == 0) << "the board stays online";
}

// GPIBOffline closes every board's unit, each device offline and, with
// "GPIBCloseBoard" on, the boards too; the results are ORed (0 for units
// that are their boards' own). A unit with a transfer pending has it
// stopped and its string let go first.
TEST_F(GpibRT, GPIBOfflineClosesEveryUnit) {
    for (bool closeBoard : {false, true}) {
        SCOPED_TRACE(closeBoard);
        Reset();
        ScopedPreferences prefs(closeBoard ? "quarbit.GPIBCloseBoard: True\n" : "");
        ASSERT_EQ(Write(1, "*IDN?\n"), kCmpl);
        ASSERT_EQ(SimBoardSetDelay(0, 1, -1), mgNoErr);
        Str s;
        GPIBCallRec rec = Record(kGPIBPhaseAsync);
        ASSERT_EQ(TradGPIBRead(0, 1, s.h, 0, 0, 10, nullptr, &rec), mgNoErr);
        ASSERT_EQ(rec.notDone, 1);
        ASSERT_NE(GetGPIBUnit(999), nullptr);
        ASSERT_GE(GetGPIBBoardDescriptor(1, kBoardAddr, -1, -1, -1, GetGPIBUnit(1), 1), 0);
        const int32 dev = GPIBUnitAt(0)->devices[0].ud;
        gRequests.Clear();
        EXPECT_EQ(GPIBOffline(), mgNoErr);
        for (int32 board : {0, 1, 999}) EXPECT_EQ(GPIBUnitAt(board), nullptr);
        std::vector<std::pair<uint32, int32>> offline;
        for (const Request &r : gRequests.All())
            if (r.code == kSbOnl || r.code == kSbStop) offline.emplace_back(r.code, r.ud);
        std::vector<std::pair<uint32, int32>> expected = {{kSbStop, dev}, {kSbOnl, dev}};
        if (closeBoard) expected = {{kSbStop, dev}, {kSbOnl, dev}, {kSbOnl, 0}, {kSbOnl, 1}};
        EXPECT_EQ(offline, expected);
        EXPECT_EQ(DSSetHandleSize(s.handle(), 4), mgNoErr) << "let go";
        EXPECT_EQ(GPIBOffline(), mgNoErr) << "nothing left";
    }
}

// ---- Status arrays ----

TEST(GpibStatusArrays, ArraysAndMasksConvertBothWays) {
    StatusArray a;
    ASSERT_EQ(SetGPIBStatusArray(a.h, 0x8105), mgNoErr);
    EXPECT_EQ(DSGetHandleSize(a.h), 20);
    EXPECT_EQ(a.bits(), "1010000010000001");
    EXPECT_EQ(GPIBStatusArrayToMask(a.h), 0x8105);
    EXPECT_EQ(SetGPIBStatusArray(nullptr, 1), mgNoErr);
    EXPECT_EQ(GPIBStatusArrayToMask(nullptr), 0);
    // Elements beyond the count, or beyond the handle, do not count.
    StoreI32(*a.h, 3);
    EXPECT_EQ(GPIBStatusArrayToMask(a.h), 0x5);
    StoreI32(*a.h, 1000);
    ASSERT_EQ(DSSetHandleSize(a.h, 4 + 9), mgNoErr);
    EXPECT_EQ(GPIBStatusArrayToMask(a.h), 0x105);
    StoreI32(*a.h, -1);
    EXPECT_EQ(GPIBStatusArrayToMask(a.h), 0);
}

// ---- On the engine ----

namespace {

// The engine's tests run on the real clock: the simulated instruments' delays
// pass while the clumps yield.
class GpibOnEngine : public ::testing::Test {
protected:
    static void Reset() {
        GPIBOffline();
        SimBoardReset();
        GPIBRingReset();
        GPIBForgetSettings();
    }
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    ScopedHooks<const SbDoorTable *> door{SbSetDoor, SbSetDoor, &kSimBoardDoor};
};

}  // namespace

// Two VIs talk to one instrument through one board, each round a write and
// a read started asynchronously and polled: holding the board through
// GPIBUnitAccess for the round, each reads back its own query every time,
// though their rounds run at once on the engine's threads and one waits for
// the board while the other holds it.
TEST_F(GpibOnEngine, TwoVIsShareABoardOperationByOperation) {
    ASSERT_EQ(SimBoardSetDelay(0, 1, 2), mgNoErr);
    GpibVIs run({{"user.vi", "GPIBUser.vi"}, {"userb.vi", "GPIBUserB.vi"}});
    ASSERT_NE(run.vis[0], nullptr);
    ASSERT_NE(run.vis[1], nullptr);
    SetString(*run.dsh(0) + QBVI_query, "from A\n");
    SetString(*run.dsh(1) + QBVI_query, "from B, longer\n");
    ASSERT_EQ(Go(run.dsh(0)), 0);
    ASSERT_EQ(Go(run.dsh(1)), 0);
    ASSERT_TRUE(RunEvents::ServeDone(kDeadline));
    ASSERT_TRUE(RunEvents::ServeDone(kDeadline));
    int32 queued = 0;
    for (size_t i = 0; i < 2; i++) {
        SCOPED_TRACE(i);
        UHandle dsh = run.dsh(i);
        EXPECT_EQ(Field<int32>(dsh, QBVI_ended), 1);
        EXPECT_EQ(Field<int32>(dsh, QBVI_round), 20);
        EXPECT_EQ(Field<int32>(dsh, QBVI_mismatches), 0);
        EXPECT_EQ(Field<int32>(dsh, QBVI_failures), 0);
        EXPECT_GT(Field<int32>(dsh, QBVI_polls), 0) << "the transfers pended";
        EXPECT_EQ(GetString(*dsh + QBVI_answer), GetString(*dsh + QBVI_query));
        queued += Field<int32>(dsh, QBVI_queued);
    }
    EXPECT_GT(queued, 0) << "one waited for the board";
    GPIBUnit *u = GPIBUnitAt(0);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->access.owner, nullptr);
    EXPECT_EQ(u->pendingUd, -1);
}

// A VI aborted while its read pends, in each of the ways its code may let
// go: stopping the read itself (phase 3) and releasing the board, only
// releasing it (the release stops the read), or neither (the read is
// stopped when the board's unit is closed). Meanwhile the VI's string stays
// pinned, also through the closing of the VI that disposes of it, and it is
// freed once, when the read has stopped.
TEST_F(GpibOnEngine, AVIAbortedWhileItsReadPendsLetsGoOfItsStringOnce) {
    static std::vector<UHandle> freed;
    static MMDisposeWatchProc before = nullptr;
    static std::mutex freedLock;
    before = MMSetDisposeWatcher([](UHandle h) {
        {
            std::lock_guard<std::mutex> hold(freedLock);
            freed.push_back(h);
        }
        if (before) before(h);
    });
    AtScopeEnd restore([] { MMSetDisposeWatcher(before); });
    auto freedCount = [](UHandle h) {
        std::lock_guard<std::mutex> hold(freedLock);
        return std::count(freed.begin(), freed.end(), h);
    };
    for (int32 mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        Reset();
        {
            // A master pointer freed before may come back as this run's string.
            std::lock_guard<std::mutex> hold(freedLock);
            freed.clear();
        }
        ASSERT_EQ(SimBoardSetDelay(0, 1, -1), mgNoErr);
        GpibVIs run({{"read.vi", "GPIBRead.vi"}});
        ASSERT_NE(run.vis[0], nullptr);
        UHandle dsh = run.dsh(0);
        *reinterpret_cast<int32 *>(*dsh + QBVI_abortMode) = mode;
        SetString(*dsh + QBVI_text, "old");
        ASSERT_EQ(Go(dsh), 0);
        ASSERT_TRUE(ServeUntil([&] { return Field<int32>(dsh, QBVI_pending) == 1; })) << "the read never pended";
        UHandle answer = LoadHandleSlot(*dsh + QBVI_text);
        ASSERT_EQ(MMWatchDispose(answer), mgNoErr);
        EXPECT_EQ(DSSetHandleSize(answer, 4), mgErrArg) << "pinned while the read pends";
        EXPECT_EQ(Field<int32>(dsh, QBVI_startResult), mgNoErr);

        EXPECT_EQ(ResetVI(dsh), 0);
        EXPECT_EQ(Field<int32>(dsh, QBVI_finished), 1);
        GPIBUnit *u = GPIBUnitAt(0);
        ASSERT_NE(u, nullptr);
        if (mode == 0) {
            EXPECT_EQ(Field<int32>(dsh, QBVI_stopResult), mgNoErr);
            EXPECT_EQ(Field<int32>(dsh, QBVI_stopStatus), kErr | kCmpl);
            EXPECT_EQ(Field<int32>(dsh, QBVI_stopErr), kGPIBErrAborted);
        }
        if (mode < 2) {
            EXPECT_EQ(u->pendingUd, -1) << "stopped before the board was let go";
            EXPECT_EQ(GetString(*dsh + QBVI_text), "");
            EXPECT_EQ(DSSetHandleSize(answer, 4), mgNoErr) << "let go";
        } else {
            EXPECT_GE(u->pendingUd, 0) << "left pending";
        }
        run.Close();
        if (mode < 2) {
            EXPECT_EQ(freedCount(answer), 1) << "freed with the VI";
            continue;
        }
        EXPECT_EQ(freedCount(answer), 0) << "the read may still write into it";
        EXPECT_EQ(DSCheckHandle(answer), mgNoErr);
        EXPECT_EQ(GPIBCloseDevOrUnit(0, kBoardAddr), mgNoErr);
        EXPECT_EQ(freedCount(answer), 1) << "freed once the read stopped";
    }
}
