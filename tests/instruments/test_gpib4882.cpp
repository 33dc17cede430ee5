// Tests of the IEEE 488.2 run-time routines against the simulated board:
// every selector as one table (the call that reaches the driver with the
// record's fields and a list of 0, 1 and 15 devices ended where it must
// be, the status reported, the lists and strings sized back), missing
// handles, the board's opening and interface clear, what the calls do on
// the simulated bus, FindLstn's limit against the room of its result list
// on a driver that fills whatever it is let, received strings, the SRQ wait
// through its phases on a stepped clock; then a VI on the engine that names
// its instrument by an address string.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "exec/runcontrol.h"
#include "exec/viaccess.h"
#include "exec/virecord.h"
#include "instruments/gpib.h"
#include "instruments/gpib4882.h"
#include "instruments/gpib_internal.h"
#include "instruments/gpibrt.h"
#include "instruments/gpibrt_internal.h"
#include "instruments/gpibstr.h"
#include "instruments/sbdoor.h"
#include "instruments/simboard.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbtime.h"
#include "tests/instruments/instrtest.h"
#include "tests/loader/enginetest.h"
#include "tests/platform/scopedhooks.h"
#include "tests/platform/waitlimit.h"
#include "tests/types/datatest.h"
#include "tests/vilib/vilibtest.h"
#include "address_offsets.h"

namespace {

[[maybe_unused]] ::testing::Environment *const gEngineEnvironment =
    ::testing::AddGlobalTestEnvironment(new EngineEnvironment);

constexpr int32 kCmpl = kGPIBStaCmpl;
constexpr int32 kErr = kGPIBStaErr;
constexpr int32 kBoardSta = kGPIBStaCmpl | kGPIBStaCic;  // board 0 at rest

// ---- The driver's requests, recorded ----

struct Request {
    uint32 code;
    int32 ud, value, value2, value3;
    bool listed;               // the request carried an address list
    std::vector<int16> list;   // its addresses before the end
    int32 status, error, count;  // the driver's answer
    int32 out, out2;           // the fields it answers a result in
};
RequestLog<Request> gRequests;
// Answers a request in the driver's place when it returns true (and sets
// *result to what the door returns).
std::function<bool(uint32, SbArg *, int *)> gOverride;

int RecordingIoctl(int fd, unsigned long request, SbArg *arg) {
    Request r{uint32(request), arg->ud, arg->value, arg->value2, arg->value3, arg->list != nullptr, {}, 0, 0, 0, 0, 0};
    if (arg->list)
        for (int32 i = 0; arg->list[i] != kGPIBNoAddr; i++) r.list.push_back(arg->list[i]);
    int result = 0;
    if (!gOverride || !gOverride(uint32(request), arg, &result)) result = kSimBoardDoor.ioctl(fd, request, arg);
    r.status = arg->status;
    r.error = arg->error;
    r.count = arg->count;
    r.out = arg->value;
    r.out2 = arg->value2;
    gRequests.Add(r);
    return result;
}

const SbDoorTable kRecordingDoor = {kSimBoardDoor.open, RecordingIoctl, kSimBoardDoor.close, kSimBoardDoor.stat};

bool Is4882Code(uint32 code) { return code >= kSbAllSpoll && code <= kSbWaitSRQ; }

// ---- Handles of the data space's kind ----

// A list {int32 count, int16 words}, a string, or nothing.
struct Handle {
    UHandle h = nullptr;
    Handle() = default;
    explicit Handle(const std::vector<int16> &words) {
        h = DSNewHandle(int32(4 + 2 * words.size()));
        EXPECT_NE(h, nullptr);
        StoreI32(*h, int32(words.size()));
        if (!words.empty()) memcpy(*h + 4, words.data(), 2 * words.size());
    }
    explicit Handle(const std::string &s) {
        h = DSNewHandle(int32(4 + s.size()));
        EXPECT_NE(h, nullptr);
        StoreI32(*h, int32(s.size()));
        if (!s.empty()) memcpy(*h + 4, s.data(), s.size());
    }
    ~Handle() {
        if (h) DSDisposeHandle(h);
    }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    // The list's words; fails when the handle is not exactly their size.
    std::vector<int16> words() const {
        const int32 n = LoadI32(*h);
        EXPECT_EQ(DSGetHandleSize(h), 4 + 2 * n) << "the list's handle is not its count's size";
        std::vector<int16> w(size_t(n > 0 ? n : 0));
        if (n > 0) memcpy(w.data(), *h + 4, 2 * size_t(n));
        return w;
    }
    std::string text() const {
        const int32 n = LoadI32(*h);
        EXPECT_EQ(DSGetHandleSize(h), 4 + n) << "the string's handle is not its count's size";
        return std::string(reinterpret_cast<const char *>(*h + 4), size_t(n > 0 ? n : 0));
    }
};

struct StatusArray {
    UHandle h = DSNewHClr(4);
    ~StatusArray() { DSDisposeHandle(h); }
    StatusArray() = default;
    StatusArray(const StatusArray &) = delete;
    StatusArray &operator=(const StatusArray &) = delete;
    int32 mask() const { return LoadI32(*h) == 16 ? GPIBStatusArrayToMask(h) : -1; }
};

int32 Status(const GPIBCallRec &rec) { return uint16(rec.status); }

std::vector<int16> Pads(int32 n) {
    std::vector<int16> pads;
    for (int32 i = 1; i <= n; i++) pads.push_back(int16(i));
    return pads;
}

// Each test starts with the recording door, the simulated bus as at start,
// no unit, the default time-out at 10 s and nothing overridden.
class Gpib4882 : public ::testing::Test {
protected:
    static void Reset() {
        GPIBOffline();
        SimBoardReset();
        GPIBRingReset();
        gRequests.Clear();
        gOverride = nullptr;
        GPIBForgetSettings();
        SetGPIBTimeout(10000);
    }
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Pass(uint32 ms) { gNow += ms; }

    ScopedHooks<const SbDoorTable *> door{SbSetDoor, SbSetDoor, &kRecordingDoor};
    ScopedHooks<MilliSecsSource> clock{SetMilliSecsSource, SetMilliSecsSource, SteppedClock};
};

// A call on board 0 with the record's handles and fields as given; the
// result.
struct Call {
    GPIBCallRec rec{};
    MgErr operator()(int32 selector, UHandle statusArray = nullptr, int32 board = 0) {
        return GPIB4882(board, statusArray, selector, &rec);
    }
};

// What a selector's call takes from the record and gives back.
enum Uses : uint32 {
    kUsesList = 1,      // the address list
    kUsesResults = 2,   // the result list, one entry per address
    kSends = 4,         // the data string, sent; the count gets ibcnt
    kReceives = 8,      // the data string, received into; the count gets what came
    kResultOut = 16,    // the result word from the driver's first result field
    kResultOut2 = 32,   // the result word from its second
    kCountOut = 64,     // the count gets ibcnt
};

constexpr int32 kAny = INT32_MIN;

}  // namespace

// Every selector reaches its call with the record's fields in its
// arguments (address 5, mode 3, limit 0, 6 bytes to send or 64 to
// receive) and, for the list calls, with lists of 0, 1 and 15 devices ended
// right behind their addresses; the status, error code, status array and
// outputs are the driver's, and the lists and strings are sized back to
// what they hold. 17, 35 and numbers that name no call reach nothing and
// report status 0.
TEST_F(Gpib4882, EverySelectorReachesItsCall) {
    struct Case {
        int32 selector;
        uint32 code;
        uint32 uses;
        int32 value, value2, value3;  // the request's fields, kAny: not checked
    } cases[] = {
        {kGPIB4882AllSpoll, kSbAllSpoll, kUsesList | kUsesResults, kAny, kAny, kAny},
        {kGPIB4882DevClear, kSbDevClear, 0, 5, kAny, kAny},
        {kGPIB4882DevClearList, kSbDevClearList, kUsesList, kAny, kAny, kAny},
        {kGPIB4882EnableLocal, kSbEnableLocal, kUsesList, kAny, kAny, kAny},
        {kGPIB4882EnableRemote, kSbEnableRemote, kUsesList, kAny, kAny, kAny},
        {kGPIB4882FindRQS, kSbFindRQS, kUsesList | kResultOut | kCountOut, kAny, kAny, kAny},
        {kGPIB4882PassControl, kSbPassControl, 0, 5, kAny, kAny},
        {kGPIB4882PPoll, kSbPPoll, kResultOut, kAny, kAny, kAny},
        {kGPIB4882PPollConfig, kSbPPollConfig, 0, 5, 3, 0},
        {kGPIB4882PPollUnconfig, kSbPPollUnconfig, kUsesList, kAny, kAny, kAny},
        {kGPIB4882RcvRespMsg, kSbRcvRespMsg, kReceives, 64, 3, kAny},
        {kGPIB4882ReadStatusByte, kSbReadStatusByte, kResultOut2, 5, kAny, kAny},
        {kGPIB4882Receive, kSbReceive, kReceives, 64, 5, 3},
        {kGPIB4882ReceiveSetup, kSbReceiveSetup, 0, 5, kAny, kAny},
        {kGPIB4882ResetSys, kSbResetSys, kUsesList, kAny, kAny, kAny},
        {kGPIB4882Send, kSbSend, kSends, 6, 5, 3},
        {kGPIB4882SendCmds, kSbSendCmds, kSends, 6, kAny, kAny},
        {kGPIB4882SendDataBytes, kSbSendDataBytes, kSends, 6, kAny, 3},
        {kGPIB4882SendList, kSbSendList, kUsesList | kSends, 6, kAny, 3},
        {kGPIB4882SendLLO, kSbSendLLO, 0, kAny, kAny, kAny},
        {kGPIB4882SendSetup, kSbSendSetup, kUsesList, kAny, kAny, kAny},
        {kGPIB4882SetRWLS, kSbSetRWLS, kUsesList, kAny, kAny, kAny},
        {kGPIB4882TestSRQ, kSbTestSRQ, kResultOut, kAny, kAny, kAny},
        {kGPIB4882TestSys, kSbTestSys, kUsesList | kUsesResults, kAny, kAny, kAny},
        {kGPIB4882Trigger, kSbTrigger, 0, 5, kAny, kAny},
        {kGPIB4882TriggerList, kSbTriggerList, kUsesList, kAny, kAny, kAny},
        {kGPIB4882WaitSRQ, kSbWaitSRQ, kResultOut, kAny, kAny, kAny},
    };
    for (const Case &c : cases) {
        const std::vector<int32> sizes = c.uses & kUsesList ? std::vector<int32>{0, 1, 15} : std::vector<int32>{1};
        for (int32 n : sizes) {
            SCOPED_TRACE(testing::Message() << "selector " << c.selector << ", " << n << " devices");
            Reset();
            ASSERT_EQ(SimBoardRequestService(0, 5, 0x01), mgNoErr);
            Handle list(Pads(n)), results(std::vector<int16>{7, 7, 7}), data(std::string("*IDN?\n"));
            StatusArray sa;
            Call call;
            call.rec.addressList = list.h;
            call.rec.resultList = results.h;
            call.rec.dataString = data.h;
            call.rec.address = 5;
            call.rec.mode = 3;
            call.rec.limit = 0;
            call.rec.count = c.uses & kReceives ? 64 : 0;
            call.rec.result = 0x77;
            call.rec.err = 77;
            ASSERT_EQ(call(c.selector, sa.h), mgNoErr);
            const std::vector<Request> requests = gRequests.All();
            ASSERT_FALSE(requests.empty());
            const Request &r = requests.back();
            EXPECT_EQ(r.code, c.code);
            if (c.value != kAny) EXPECT_EQ(r.value, c.value);
            if (c.value2 != kAny) EXPECT_EQ(r.value2, c.value2);
            if (c.value3 != kAny) EXPECT_EQ(r.value3, c.value3);
            EXPECT_EQ(Status(call.rec), uint16(r.status));
            EXPECT_EQ(call.rec.err, (r.status & kErr) ? r.error : 0);
            EXPECT_EQ(sa.mask(), uint16(r.status));
            if (c.uses & kUsesList) {
                EXPECT_EQ(r.list, Pads(n)) << "the driver's list";
                EXPECT_EQ(list.words(), Pads(n)) << "the list afterwards";
            }
            if (c.uses & kUsesResults) {
                EXPECT_EQ(results.words().size(), size_t(n));
                EXPECT_EQ(call.rec.count, r.count);
            } else {
                EXPECT_EQ(results.words(), (std::vector<int16>{7, 7, 7})) << "untouched";
            }
            if (c.uses & (kSends | kCountOut)) EXPECT_EQ(call.rec.count, r.count);
            if (c.uses & kSends) EXPECT_EQ(data.text(), "*IDN?\n");
            if (c.uses & kReceives) {
                EXPECT_EQ(call.rec.count, r.count);
                EXPECT_EQ(data.text().size(), size_t(call.rec.count));
            }
            if (c.uses & kResultOut) EXPECT_EQ(call.rec.result, int16(r.out));
            if (c.uses & kResultOut2) EXPECT_EQ(call.rec.result, int16(r.out2));
            if (!(c.uses & (kResultOut | kResultOut2))) EXPECT_EQ(call.rec.result, 0x77) << "untouched";
        }
    }

    // Interface clear sends its own clear and remote enable.
    Reset();
    Call ifc;
    ASSERT_EQ(ifc(kGPIB4882SendIFC), mgNoErr);
    const std::vector<Request> requests = gRequests.All();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[requests.size() - 2].code, kSbSendIFC);
    EXPECT_EQ(requests.back().code, kSbEnableRemote);
    EXPECT_TRUE(requests.back().listed && requests.back().list.empty());
    EXPECT_EQ(Status(ifc.rec), uint16(requests.back().status));

    for (int32 selector : {17, 35, 0, 9, 41, -1, INT32_MAX}) {
        SCOPED_TRACE(selector);
        Reset();
        StatusArray sa;
        Call call;
        call.rec.status = 0x1234;
        call.rec.err = 77;
        EXPECT_EQ(call(selector, sa.h), mgNoErr);
        EXPECT_EQ(Status(call.rec), 0);
        EXPECT_EQ(call.rec.err, 0);
        EXPECT_EQ(sa.mask(), 0);
        for (uint32 code : gRequests.Codes()) EXPECT_FALSE(Is4882Code(code)) << std::hex << code;
    }
}

// A missing list, result list or received string is 38, a missing string
// to send 31, a board without a unit 2: each returns at once, reporting
// nothing and sending none of the call, with every handle given as it was.
TEST_F(Gpib4882, MissingHandles) {
    enum Missing { kList = 1, kResults = 2, kData = 4 };
    struct Case {
        int32 selector;
        uint32 missing;
        MgErr result;
    } cases[] = {
        {kGPIB4882AllSpoll, kList, mgErrDevParam},
        {kGPIB4882AllSpoll, kResults, mgErrDevParam},
        {kGPIB4882TestSys, kResults, mgErrDevParam},
        {kGPIB4882FindLstn, kList, mgErrDevParam},
        {kGPIB4882FindLstn, kResults, mgErrDevParam},
        {kGPIB4882DevClearList, kList, mgErrDevParam},
        {kGPIB4882EnableLocal, kList, mgErrDevParam},
        {kGPIB4882FindRQS, kList, mgErrDevParam},
        {kGPIB4882PPollUnconfig, kList, mgErrDevParam},
        {kGPIB4882ResetSys, kList, mgErrDevParam},
        {kGPIB4882SendSetup, kList, mgErrDevParam},
        {kGPIB4882SetRWLS, kList, mgErrDevParam},
        {kGPIB4882TriggerList, kList, mgErrDevParam},
        {kGPIB4882RcvRespMsg, kData, mgErrDevParam},
        {kGPIB4882Receive, kData, mgErrDevParam},
        {kGPIB4882Send, kData, kGPIB4882ErrNoSendData},
        {kGPIB4882SendCmds, kData, kGPIB4882ErrNoSendData},
        {kGPIB4882SendDataBytes, kData, kGPIB4882ErrNoSendData},
        {kGPIB4882SendList, kData, kGPIB4882ErrNoSendData},
        {kGPIB4882SendList, kList, mgErrDevParam},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "selector " << c.selector << ", missing " << c.missing);
        Reset();
        Handle list(Pads(2)), results(std::vector<int16>{7}), data(std::string("ab"));
        StatusArray sa;
        Call call;
        call.rec.addressList = c.missing & kList ? nullptr : list.h;
        call.rec.resultList = c.missing & kResults ? nullptr : results.h;
        call.rec.dataString = c.missing & kData ? nullptr : data.h;
        call.rec.count = 10;
        call.rec.status = 0x1234;
        EXPECT_EQ(call(c.selector, sa.h), c.result);
        EXPECT_EQ(Status(call.rec), 0x1234);
        EXPECT_EQ(sa.mask(), -1) << "the status array is untouched";
        EXPECT_EQ(call.rec.count, 10);
        for (uint32 code : gRequests.Codes()) EXPECT_FALSE(Is4882Code(code)) << std::hex << code;
        EXPECT_EQ(list.words(), Pads(2));
        EXPECT_EQ(results.words(), std::vector<int16>{7});
        EXPECT_EQ(data.text(), "ab");
    }

    // EnableRemote without a list enables remote with no device named.
    Call remote;
    ASSERT_EQ(remote(kGPIB4882EnableRemote), mgNoErr);
    ASSERT_FALSE(gRequests.All().empty());
    EXPECT_EQ(gRequests.All().back().code, kSbEnableRemote);
    EXPECT_TRUE(gRequests.All().back().list.empty());
    EXPECT_EQ(Status(remote.rec), kBoardSta);

    for (int32 board : {-1, kGPIBMaxBoards}) {
        Call call;
        call.rec.status = 0x1234;
        EXPECT_EQ(call(kGPIB4882SendLLO, nullptr, board), mgErrMemFull);
        EXPECT_EQ(GPIB4882WaitSRQ(board, nullptr, &call.rec), mgErrMemFull);
        EXPECT_EQ(Status(call.rec), 0x1234);
    }
}

// The board is opened with the default time-out, as controller unless the
// call is interface clear; a board that has not sent interface clear
// sends it once, with remote enabled, before the first call that is not
// interface clear itself; a change of the default time-out reaches the
// board with the next call.
TEST_F(Gpib4882, BoardOpenedWithTheDefaultTimeOutAndClearedOnce) {
    Call call;
    ASSERT_EQ(call(kGPIB4882TestSRQ), mgNoErr);
    GPIBUnit *u = GPIBUnitAt(0);
    ASSERT_NE(u, nullptr);
    EXPECT_GE(u->boardUd, 0);
    EXPECT_EQ(u->boardTimeoutCode, 13);
    EXPECT_EQ(u->controllerInit, 1) << "the board was controller-in-charge already";

    // "rsc 1" leaves the controller to be initialised.
    GPIBCallRec misc{};
    misc.value = 1;
    ASSERT_EQ(TradGPIBMisc(0, kGPIBMiscRsc, -1, nullptr, nullptr, nullptr, &misc), mgNoErr);
    ASSERT_EQ(u->controllerInit, 0);
    gRequests.Clear();
    ASSERT_EQ(call(kGPIB4882TestSRQ), mgNoErr);
    EXPECT_EQ(gRequests.Codes(), (std::vector<uint32>{kSbSendIFC, kSbEnableRemote, kSbTestSRQ}));
    EXPECT_TRUE(gRequests.All()[1].list.empty());
    gRequests.Clear();
    ASSERT_EQ(call(kGPIB4882TestSRQ), mgNoErr);
    EXPECT_EQ(gRequests.Codes(), (std::vector<uint32>{kSbTestSRQ}));

    ASSERT_EQ(TradGPIBMisc(0, kGPIBMiscRsc, -1, nullptr, nullptr, nullptr, &misc), mgNoErr);
    gRequests.Clear();
    ASSERT_EQ(call(kGPIB4882SendIFC), mgNoErr);
    EXPECT_EQ(gRequests.Codes(), (std::vector<uint32>{kSbSendIFC, kSbEnableRemote})) << "interface clear is sent once";
    EXPECT_EQ(u->controllerInit, 1);

    SetGPIBTimeout(3000);
    gRequests.Clear();
    ASSERT_EQ(call(kGPIB4882TestSRQ), mgNoErr);
    const std::vector<Request> requests = gRequests.All();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].code, kSbTmo);
    EXPECT_EQ(requests[0].value, 12);
    EXPECT_EQ(u->boardTimeoutCode, 12);

    // A board that was not system controller is opened without taking
    // control for interface clear, and with it for every other call.
    for (int32 selector : {kGPIB4882SendIFC, kGPIB4882TestSRQ}) {
        SCOPED_TRACE(selector);
        Reset();
        GPIBCallRec off{};
        ASSERT_EQ(TradGPIBMisc(0, kGPIBMiscRsc, -1, nullptr, nullptr, nullptr, &off), mgNoErr);
        ASSERT_EQ(GPIBCloseDevOrUnit(0, kGPIBBoardAddr), mgNoErr);
        gRequests.Clear();
        Call fresh;
        ASSERT_EQ(fresh(selector), mgNoErr);
        std::vector<int32> rsc;
        for (const Request &r : gRequests.All())
            if (r.code == kSbRsc) rsc.push_back(r.value);
        const std::vector<int32> taken = {1}, givenUp = {1, 0};
        EXPECT_EQ(rsc, selector == kGPIB4882SendIFC ? givenUp : taken);
        const std::vector<uint32> codes = gRequests.Codes();
        EXPECT_EQ(std::count(codes.begin(), codes.end(), kSbSendIFC), 1);
    }
}

// What the calls do on the simulated bus: a query sent and its answer
// received, a message to a list of devices and part of an answer, the
// polls, and parallel polls as configured.
TEST_F(Gpib4882, CallsOnTheBus) {
    Handle data(std::string("*IDN?"));
    Call call;
    call.rec.dataString = data.h;
    call.rec.address = 3;
    call.rec.mode = kGPIBNLEnd;
    ASSERT_EQ(call(kGPIB4882Send), mgNoErr);
    EXPECT_EQ(Status(call.rec), kBoardSta);
    EXPECT_EQ(call.rec.count, 5);
    EXPECT_EQ(Instrument(3).lastMessage, "*IDN?\n");
    call.rec.count = 100;
    call.rec.mode = kGPIBStopEnd;
    ASSERT_EQ(call(kGPIB4882Receive), mgNoErr);
    EXPECT_EQ(Status(call.rec), kBoardSta | kGPIBStaEnd);
    EXPECT_EQ(data.text(), "QUARBIT,SIMULATED INSTRUMENT,3,1.0\n");
    EXPECT_EQ(call.rec.count, 35);
    // Nothing more to say: the receive times out with an empty string.
    ASSERT_EQ(call(kGPIB4882Receive), mgNoErr);
    EXPECT_EQ(Status(call.rec), kBoardSta | kErr | kGPIBStaTimo);
    EXPECT_EQ(call.rec.err, kGPIBErrAborted);
    EXPECT_EQ(data.text(), "");
    EXPECT_EQ(call.rec.count, 0);

    Handle list(std::vector<int16>{1, 2});
    Handle message(std::string("hello\n"));
    call.rec.addressList = list.h;
    call.rec.dataString = message.h;
    call.rec.mode = kGPIBNullEnd;
    ASSERT_EQ(call(kGPIB4882SendList), mgNoErr);
    EXPECT_EQ(Instrument(1).lastMessage, "hello\n");
    EXPECT_EQ(Instrument(2).lastMessage, "hello\n");
    call.rec.address = 2;
    ASSERT_EQ(call(kGPIB4882ReceiveSetup), mgNoErr);
    call.rec.count = 3;
    call.rec.mode = kGPIBStopEnd;
    ASSERT_EQ(call(kGPIB4882RcvRespMsg), mgNoErr);
    EXPECT_EQ(Status(call.rec), kBoardSta);
    EXPECT_EQ(message.text(), "hel");
    EXPECT_EQ(call.rec.count, 3);

    // Polls: the instrument at 5 requests service with 0x01.
    ASSERT_EQ(SimBoardRequestService(0, 5, 0x01), mgNoErr);
    ASSERT_EQ(call(kGPIB4882TestSRQ), mgNoErr);
    EXPECT_EQ(call.rec.result, 1);
    Handle polled(std::vector<int16>{1, 5}), results;
    results.h = DSNewHandle(4);
    StoreI32(*results.h, 0);
    call.rec.addressList = polled.h;
    call.rec.resultList = results.h;
    ASSERT_EQ(call(kGPIB4882AllSpoll), mgNoErr);
    EXPECT_EQ(results.words(), (std::vector<int16>{0x00, 0x41}));
    EXPECT_EQ(call.rec.count, 2);
    ASSERT_EQ(call(kGPIB4882WaitSRQ), mgNoErr);
    EXPECT_EQ(call.rec.result, 0) << "the poll took the request";
    ASSERT_EQ(SimBoardRequestService(0, 5, 0x01), mgNoErr);
    Handle searched(std::vector<int16>{1, 2, 5});
    call.rec.addressList = searched.h;
    ASSERT_EQ(call(kGPIB4882FindRQS), mgNoErr);
    EXPECT_EQ(call.rec.result, 0x41);
    EXPECT_EQ(call.rec.count, 2) << "its index in the list";
    call.rec.address = 5;
    ASSERT_EQ(call(kGPIB4882ReadStatusByte), mgNoErr);
    EXPECT_EQ(call.rec.result, 0x01);

    // Instrument 2 answers a parallel poll on line 3 while it does not
    // request service (sense 0).
    call.rec.address = 2;
    call.rec.mode = 3;
    call.rec.limit = 0;
    ASSERT_EQ(call(kGPIB4882PPollConfig), mgNoErr);
    EXPECT_EQ(Instrument(2).ppollConfig, 0x62);
    ASSERT_EQ(call(kGPIB4882PPoll), mgNoErr);
    EXPECT_EQ(call.rec.result, 0x04);
    Handle two(std::vector<int16>{2});
    call.rec.addressList = two.h;
    ASSERT_EQ(call(kGPIB4882PPollUnconfig), mgNoErr);
    ASSERT_EQ(call(kGPIB4882PPoll), mgNoErr);
    EXPECT_EQ(call.rec.result, 0);
}

// FindLstn's result list holds 30 addresses for each primary address it
// looks at, and the limit given to the driver never passes that room: a
// driver that fills all the limit lets it (as a bus with many secondary
// addresses would) never writes past the list. What was found sizes the
// list; a failed system call finds nothing.
TEST_F(Gpib4882, FindLstnLimitsKeepWithinTheResultList) {
    int32 wrote = 0;
    gOverride = [&](uint32 code, SbArg *a, int *) {
        if (code != kSbFindLstn) return false;
        wrote = a->value;
        for (int32 i = 0; i < a->value; i++) a->results[i] = int16(0x6001 + i % 31);
        a->status = kBoardSta;
        a->error = 0;
        a->count = a->value;
        return true;
    };
    struct Case {
        int32 pads;
        int16 limit;
        int32 found;
    } cases[] = {
        {2, 10, 10}, {2, 59, 59}, {2, 60, 60}, {2, 61, 60}, {2, 200, 60}, {2, -1, 60}, {0, 5, 0}, {1, 0, 0},
        {15, 450, 450}, {15, 451, 450},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.pads << " pads, limit " << c.limit);
        Handle list(Pads(c.pads)), results(std::vector<int16>{});
        Call call;
        call.rec.addressList = list.h;
        call.rec.resultList = results.h;
        call.rec.limit = c.limit;
        ASSERT_EQ(call(kGPIB4882FindLstn), mgNoErr);
        EXPECT_EQ(wrote, c.found) << "the limit the driver got";
        const std::vector<int16> found = results.words();
        ASSERT_EQ(found.size(), size_t(c.found));
        for (int32 i = 0; i < c.found; i++) EXPECT_EQ(found[size_t(i)], int16(0x6001 + i % 31));
        EXPECT_EQ(call.rec.count, c.found);
        EXPECT_EQ(list.words(), Pads(c.pads));
    }

    gOverride = [](uint32 code, SbArg *, int *result) {
        if (code != kSbFindLstn) return false;
        errno = EIO;
        *result = -1;
        return true;
    };
    Handle list(Pads(2)), results(std::vector<int16>{});
    Call call;
    call.rec.addressList = list.h;
    call.rec.resultList = results.h;
    call.rec.limit = 60;
    ASSERT_EQ(call(kGPIB4882FindLstn), mgNoErr);
    EXPECT_EQ(Status(call.rec), kErr | kCmpl);
    EXPECT_EQ(call.rec.err, kGPIBErrSystem);
    EXPECT_TRUE(results.words().empty()) << "ibcnt holds the error number, not a count";
    EXPECT_EQ(call.rec.count, 0);

    // On the simulated bus: the instruments at 1, 2, 3 and 5, up to the limit.
    gOverride = nullptr;
    Handle six(Pads(6)), listeners(std::vector<int16>{});
    call.rec.addressList = six.h;
    call.rec.resultList = listeners.h;
    call.rec.limit = 30;
    ASSERT_EQ(call(kGPIB4882FindLstn), mgNoErr);
    EXPECT_EQ(Status(call.rec), kBoardSta);
    EXPECT_EQ(listeners.words(), (std::vector<int16>{1, 2, 3, 5}));
    EXPECT_EQ(call.rec.count, 4);
    call.rec.limit = 2;
    ASSERT_EQ(call(kGPIB4882FindLstn), mgNoErr);
    EXPECT_EQ(Status(call.rec), kBoardSta | kErr);
    EXPECT_EQ(call.rec.err, kGPIBErrNotFound);
    EXPECT_EQ(listeners.words(), (std::vector<int16>{1, 2}));
}

// A received string is sized to the count asked for during the call and
// ends as long as what came; a negative count asks for nothing, and a
// failed system call (whose error number ibcnt holds) gives nothing.
TEST_F(Gpib4882, ReceivedStrings) {
    struct Case {
        int32 count;
        std::string text;
    } cases[] = {{100, "QUARBIT,SIMULATED INSTRUMENT,1,1.0\n"}, {10, "QUARBIT,SI"}, {0, ""}, {-5, ""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        Reset();
        Handle query(std::string("*IDN?\n"));
        Handle answer(std::string("old contents, longer than some answers"));
        Call call;
        call.rec.address = 1;
        call.rec.dataString = query.h;
        ASSERT_EQ(call(kGPIB4882Send), mgNoErr);
        call.rec.dataString = answer.h;
        call.rec.count = c.count;
        call.rec.mode = kGPIBStopEnd;
        ASSERT_EQ(call(kGPIB4882Receive), mgNoErr);
        EXPECT_EQ(answer.text(), c.text);
        EXPECT_EQ(call.rec.count, int32(c.text.size()));
    }

    gOverride = [](uint32 code, SbArg *, int *result) {
        if (code != kSbReceive) return false;
        errno = EIO;
        *result = -1;
        return true;
    };
    Handle answer(std::string("old"));
    Call call;
    call.rec.address = 1;
    call.rec.dataString = answer.h;
    call.rec.count = 20;
    ASSERT_EQ(call(kGPIB4882Receive), mgNoErr);
    EXPECT_EQ(Status(call.rec), kErr | kCmpl);
    EXPECT_EQ(answer.text(), "");
    EXPECT_EQ(call.rec.count, 0);

    // A string too long for any handle is refused before anything is sent.
    call.rec.count = INT32_MAX;
    EXPECT_EQ(call(kGPIB4882Receive), mgErrMemFull);
}

// The SRQ wait in each phase, with SRQ asserted and not, on the stepped
// clock: SRQ or a failed test ends it in any phase; otherwise phase 1 sets
// the deadline of the default time-out, phase 2 waits for it and then times
// out, phase 3 ends the wait as it stands, and phase 0 and a poll without a
// deadline wait on.
TEST_F(Gpib4882, SRQWaitPhases) {
    constexpr uint32 kStale = 999;  // a deadline an earlier wait left
    struct Case {
        int32 phase;
        bool srq;
        uint32 deadline;  // the record's deadline before the call
        bool done;
        int32 status;     // when done
        int32 err;
        uint32 deadlineAfter;
    } cases[] = {
        {kGPIBPhaseSync, true, 0, true, kBoardSta | kGPIBStaSrqi, 0, 0},
        {kGPIBPhaseAsync, true, 0, true, kBoardSta | kGPIBStaSrqi, 0, 0},
        {kGPIBPhasePoll, true, 5000, true, kBoardSta | kGPIBStaSrqi, 0, 5000},
        {kGPIBPhaseAbort, true, 5000, true, kBoardSta | kGPIBStaSrqi, 0, 5000},
        {kGPIBPhaseSync, false, kStale, false, 0, 0, 0},
        {kGPIBPhaseAsync, false, 0, false, 0, 0, 1000 + 10000},
        {kGPIBPhasePoll, false, 1001, false, 0, 0, 1001},
        {kGPIBPhasePoll, false, 1000, true, kBoardSta | kErr | kGPIBStaTimo, kGPIBErrAborted, 1000},
        {kGPIBPhasePoll, false, 0, false, 0, 0, 0},
        {kGPIBPhaseAbort, false, 5000, true, kBoardSta, 0, 5000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "phase " << c.phase << (c.srq ? ", SRQ" : "") << ", deadline "
                                        << c.deadline);
        Reset();
        gNow = 1000;
        if (c.srq) ASSERT_EQ(SimBoardRequestService(0, 2, 0x01), mgNoErr);
        StatusArray sa;
        GPIBCallRec rec{};
        rec.phase = c.phase;
        rec.deadline = c.deadline;
        rec.status = 0x1234;
        rec.err = 77;
        rec.notDone = 1;
        ASSERT_EQ(GPIB4882WaitSRQ(0, sa.h, &rec), mgNoErr);
        EXPECT_EQ(rec.notDone, c.done ? 0 : 1);
        EXPECT_EQ(rec.result, c.srq ? 1 : 0);
        EXPECT_EQ(rec.deadline, c.deadlineAfter);
        if (c.done) {
            EXPECT_EQ(Status(rec), c.status);
            EXPECT_EQ(rec.err, c.err);
            EXPECT_EQ(sa.mask(), c.status);
        } else {
            EXPECT_EQ(Status(rec), 0x1234) << "nothing reported while not done";
            EXPECT_EQ(sa.mask(), -1);
        }
    }

    // With no default time-out a wait has no deadline and never times out.
    SetGPIBTimeout(0);
    GPIBCallRec rec{};
    rec.phase = kGPIBPhaseAsync;
    ASSERT_EQ(GPIB4882WaitSRQ(0, nullptr, &rec), mgNoErr);
    EXPECT_EQ(rec.deadline, 0u);
    Pass(2000000);
    rec.phase = kGPIBPhasePoll;
    ASSERT_EQ(GPIB4882WaitSRQ(0, nullptr, &rec), mgNoErr);
    EXPECT_EQ(rec.notDone, 1);
    // The request comes: the next poll ends the wait.
    ASSERT_EQ(SimBoardRequestService(0, 3, 0x01), mgNoErr);
    ASSERT_EQ(GPIB4882WaitSRQ(0, nullptr, &rec), mgNoErr);
    EXPECT_EQ(rec.notDone, 0);
    EXPECT_EQ(rec.result, 1);

    // A test that fails ends the wait in any phase with its error.
    for (int32 phase : {kGPIBPhaseSync, kGPIBPhaseAsync, kGPIBPhasePoll}) {
        GPIBCallRec failed{};
        failed.phase = phase;
        ASSERT_EQ(GPIB4882WaitSRQ(7, nullptr, &failed), mgNoErr);
        EXPECT_EQ(failed.notDone, 0);
        EXPECT_EQ(Status(failed) & kErr, kErr);
        EXPECT_EQ(failed.err, kGPIBErrNoBoard);
    }
}

// ---- On the engine ----

namespace {

constexpr auto kDeadline = kHangTime;

template <typename T>
T Field(UHandle dsh, int32 offset) {
    return __atomic_load_n(reinterpret_cast<T *>(*dsh + offset), __ATOMIC_RELAXED);
}

// GPIBAddress.vi opened from a scratch folder, its runs' user events posted
// to RunEvents.
struct AddressVI : MadeVIs {
    AddressVI() : MadeVIs(QB_GPIBVIS_DIR, {{"address.vi", "GPIBAddress.vi"}}) {}
};

}  // namespace

// A VI names its instrument "0:3" and its board command "0:llo": through
// the slots it parses both, asks the instrument who it is with Send and
// Receive, locks every instrument out, and waits for a service request,
// polling while the test has yet to make one, then reads the status byte.
TEST(Gpib4882OnEngine, AVINamesItsInstrumentByAnAddressString) {
    GPIBOffline();
    SimBoardReset();
    GPIBRingReset();
    ScopedHooks<const SbDoorTable *> door{SbSetDoor, SbSetDoor, &kSimBoardDoor};
    // No deadline: only the request ends the wait, however slow the machine.
    const int32 before = SetGPIBTimeout(0);
    AtScopeEnd restore([before] {
        SetGPIBTimeout(before);
        GPIBOffline();
    });
    AddressVI run;
    ASSERT_NE(run.vi, nullptr);
    UHandle dsh = run.dsh();
    ASSERT_EQ(Go(dsh), 0);
    const auto end = std::chrono::steady_clock::now() + kDeadline;
    while (Field<int32>(dsh, QBVI_polls) == 0 && Field<int32>(dsh, QBVI_finished) == 0) {
        ASSERT_LT(std::chrono::steady_clock::now(), end) << "the VI never waited";
        std::this_thread::yield();
    }
    ASSERT_EQ(Field<int32>(dsh, QBVI_finished), 0) << "the VI ended before the request";
    ASSERT_EQ(SimBoardRequestService(0, 3, 0x01), mgNoErr);
    ASSERT_TRUE(RunEvents::ServeDone(kDeadline));

    EXPECT_EQ(Field<int32>(dsh, QBVI_board), 0);
    EXPECT_EQ(Field<int16>(dsh, QBVI_device), 3);
    EXPECT_EQ(Field<int32>(dsh, QBVI_parseErr), 0);
    EXPECT_EQ(Field<int16>(dsh, QBVI_made), 3);
    EXPECT_EQ(Field<int32>(dsh, QBVI_makeResult), 0);
    EXPECT_EQ(Field<int32>(dsh, QBVI_sendResult), mgNoErr);
    EXPECT_EQ(Field<int32>(dsh, QBVI_sendStatus), kBoardSta);
    EXPECT_EQ(Field<int32>(dsh, QBVI_receiveResult), mgNoErr);
    EXPECT_EQ(Field<int32>(dsh, QBVI_receiveStatus), kBoardSta | kGPIBStaEnd);
    EXPECT_EQ(GetString(*dsh + QBVI_answer), "QUARBIT,SIMULATED INSTRUMENT,3,1.0\n");
    EXPECT_EQ(Field<int32>(dsh, QBVI_received), 35);
    EXPECT_EQ(Field<int32>(dsh, QBVI_commandIndex), kGPIBMiscLlo);
    EXPECT_EQ(Field<int32>(dsh, QBVI_commandErr), 0);
    EXPECT_EQ(Field<int32>(dsh, QBVI_miscResult), mgNoErr);
    EXPECT_EQ(Field<int32>(dsh, QBVI_miscStatus), kBoardSta);
    for (int32 pad : {1, 2, 3, 5}) EXPECT_TRUE(Instrument(pad).lockout) << pad;
    EXPECT_GT(Field<int32>(dsh, QBVI_polls), 0);
    EXPECT_EQ(Field<int32>(dsh, QBVI_srq), 1);
    EXPECT_EQ(Field<int32>(dsh, QBVI_waitStatus), kBoardSta | kGPIBStaSrqi);
    EXPECT_EQ(Field<int32>(dsh, QBVI_waitErr), 0);
    EXPECT_EQ(Field<int32>(dsh, QBVI_statusByte), 0x41);
    EXPECT_EQ(Field<int32>(dsh, QBVI_finished), 1);
    GPIBUnit *u = GPIBUnitAt(0);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->access.owner, nullptr) << "the board was let go";
}
