// Tests of the board-level GPIB interface: the dispatch of each call to its
// back end by descriptor and board, every request of the local board through
// the simulated board with the fields it fills, the simulated bus itself,
// file transfers, the driver door with the system's own calls and with each
// call failing, the preference that chooses the simulated board, and
// external code that calls the interface by name.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "instruments/gpib.h"
#include "instruments/gpib_internal.h"
#include "instruments/sboard.h"
#include "instruments/simboard.h"
#include "platform/qbextcode.h"
#include "platform/qbtime.h"
#include "tests/platform/platformtest.h"
#include "tests/platform/scopedhooks.h"

// Calls the public GPIB entry points and compares the status globals ibsta, iberr, ibcnt and
// ibcntl with exact expected values. A call looks its descriptor up in a ring, fills an SbArg
// block and hands it to the driver through a table of four functions: open, ioctl, close and stat.
// The tests swap that table to record requests, change their counts or make them fail, and mostly
// forward to the simulated board. The table, the ring, the simulated board and the globals are
// shared by the whole process, so tests restore the table and reset ring and board through scope
// guards.
QB_PLATFORM_TESTS(files);

namespace {

constexpr int32 kErrCmpl = kGPIBStaErr | kGPIBStaCmpl;  // 0x8100
constexpr int32 kDev = 16;  // the first device descriptor the simulated board gives
// The answer of the instrument at primary address 1, 35 bytes with its line feed. The third field
// is the address, so tests of instruments 2 and 3 spell out their own text.
const std::string kIdn = "QUARBIT,SIMULATED INSTRUMENT,1,1.0\n";

// The requests that reached the simulated driver, with their blocks as the
// back end filled them.
struct Recorded {
    uint32 code;
    // A copy taken before the driver runs. It shows what the back end asked for, not the status
    // and count that the driver writes into the same block afterwards.
    SbArg in;
    int32 six[6];  // what a device request's buffer held
};
std::vector<Recorded> gRequests;

// Stores the request first and forwards it second. The other order would record the block after
// the simulated driver had put its answer in it.
int RecordingIoctl(int fd, unsigned long request, SbArg *arg) {
    Recorded r{uint32(request), *arg, {}};
    // The buffer pointer of a device request may be dead by the time a test looks at the record,
    // so the 24 bytes behind it (six int32) are copied now.
    if (request == kSbDev && arg->buffer) memcpy(r.six, arg->buffer, sizeof r.six);
    gRequests.push_back(r);
    return kSimBoardDoor.ioctl(fd, request, arg);
}

// Only ioctl is replaced, so opening, closing and looking up nodes behave exactly as on the
// simulated board and leave no record.
const SbDoorTable kRecordingDoor = {kSimBoardDoor.open, RecordingIoctl, kSimBoardDoor.close, kSimBoardDoor.stat};

// Each test starts with the simulated board registered as the door, the bus
// and the ring as at start and one device opened at primary address 1 of
// board 0; everything is put back at the end.
class Gpib : public ::testing::Test {
protected:
    void SetUp() override {
        SimBoardReset();
        GPIBRingReset();
        gRequests.clear();
        // The arguments are board 0, primary address 1, no secondary address, time limit code 13,
        // EOI on and no EOS setting. Tests that read a previous setting back, such as ibtmo
        // answering 13, depend on these values.
        dev = ibdev(0, 1, 0, 13, 1, 0);
        // The request table uses the constant kDev instead of this member, so a different number
        // must stop the test here.
        ASSERT_EQ(dev, kDev);
        // Drops the request that ibdev has just made, so a test finds only its own requests in the
        // list.
        gRequests.clear();
    }

    // Reads the device's answer into a string.
    std::string Read(int32 ud, int32 count = 200) {
        // The string is made at full size so that ibrd can write into it, then cut to ibcnt. An
        // ibcnt below 0 gives an empty string and one above count is held at count, so a wrong
        // count cannot pad the result: 35 bytes read of 200 leave 35 characters.
        std::string out(size_t(count), '\0');
        ibrd(ud, out.data(), count);
        out.resize(size_t(ibcnt < 0 ? 0 : ibcnt > count ? count : ibcnt));
        return out;
    }
    // Looks at the instrument inside the simulator without sending a GPIB request. It uses EXPECT
    // because the ASSERT macros return without a value and cannot be used in a function that
    // returns one.
    SimInstrumentState Instrument(int32 pad, int32 board = 0) {
        SimInstrumentState state;
        EXPECT_EQ(SimBoardInstrument(board, pad, &state), mgNoErr);
        return state;
    }

    // Members are built before SetUp runs, so the recording table is already in place when SetUp
    // opens the device. They are destroyed in reverse order: the board and the ring are reset
    // first, and then the earlier table comes back.
    ScopedHooks<const SbDoorTable *> door{SbSetDoor, SbSetDoor, &kRecordingDoor};
    AtScopeEnd reset{[] {
        SimBoardReset();
        GPIBRingReset();
    }};
    int32 dev = -1;
};

// Requires ibcnt and ibcntl to agree. The stub leaves ibcntl alone, so after a stub call this
// holds only if the call before it left the same count there.
void ExpectStatus(int32 sta, int32 err, int32 cnt) {
    EXPECT_EQ(ibsta, sta);
    EXPECT_EQ(iberr, err);
    EXPECT_EQ(ibcnt, cnt);
    EXPECT_EQ(ibcntl, cnt);
}

}  // namespace

// ---- Dispatch ----

TEST(GpibDispatch, TheLocalAndEthernetColumnsServeTheirCallsAndTheStubColumnNone) {
    // Calls that the local back end does not offer. The loop compares two truth values, so it
    // fails both when a call in this set has gained a local function and when one outside it has
    // lost its own.
    const std::set<int32> withoutLocal = {kGPIBLock, kGPIBUnlock, kGPIBXtrc};
    for (int32 call = 0; call < kGPIBNumCalls; call++) {
        SCOPED_TRACE(call);
        EXPECT_EQ(kGPIBDispatch[size_t(call)][kGPIBColLocal] == GPIBStub, withoutLocal.count(call) == 1);
        EXPECT_EQ(kGPIBDispatch[size_t(call)][kGPIBColEnet] == GPIBStub, call == kGPIBXtrc);
        EXPECT_EQ(kGPIBDispatch[size_t(call)][kGPIBColStub], GPIBStub);
    }
}

// Board indices 0..7 reach the local board whatever the ring holds (the
// simulated driver knows boards 0 and 1 and refuses the others' descriptors
// as a driver does); other descriptors only through the ring.
TEST_F(Gpib, BoardIndicesReachTheBoardAndOtherDescriptorsOnlyThroughTheRing) {
    struct Route {
        int32 ud;
        int32 sta, err, cnt;
    };
    // The order of the rows matters. The stub does not write ibcntl, and the kDev row leaves 0
    // there for the three stub rows after it. Straight after the row for 7, ibcntl would still
    // hold EBADF and ExpectStatus would fail.
    const Route routes[] = {
        {0, kGPIBStaCmpl | kGPIBStaCic, 0, 0},
        {1, kGPIBStaCmpl | kGPIBStaCic, 0, 0},
        {2, kErrCmpl, kGPIBErrSystem, EBADF},
        {7, kErrCmpl, kGPIBErrSystem, EBADF},
        {kDev, kGPIBStaCmpl, 0, 0},
        {8, kErrCmpl, kGPIBErrNotSupported, 0},
        {17, kErrCmpl, kGPIBErrNotSupported, 0},
        {-1, kErrCmpl, kGPIBErrNotSupported, 0},
    };
    for (const Route &r : routes) {
        SCOPED_TRACE(r.ud);
        // A mask of 0 asks for the present status without waiting for an event, which makes ibwait
        // a cheap probe of whether a descriptor can be reached.
        EXPECT_EQ(ibwait(r.ud, 0), r.sta);
        ExpectStatus(r.sta, r.err, r.cnt);
    }
}

TEST_F(Gpib, AnUnknownDescriptorGetsTheStubsAnswerAndKeepsIbcntl) {
    // A value no call here would produce, so that an ibcntl left alone can be told from one set to
    // 0.
    ibcntl = 1234;
    EXPECT_EQ(ibwrt(100, "x", 1), kErrCmpl);
    EXPECT_EQ(ibsta, kErrCmpl);
    EXPECT_EQ(iberr, kGPIBErrNotSupported);
    EXPECT_EQ(ibcnt, 0);
    EXPECT_EQ(ibcntl, 1234);
    EXPECT_TRUE(gRequests.empty());
    // The local board has no lock and no extended trace.
    EXPECT_EQ(iblock(0), kErrCmpl);
    EXPECT_EQ(iberr, kGPIBErrNotSupported);
    // kDev is in the ring and does reach the local column, but that column holds the stub for this
    // call. The answer is therefore the same as for an unknown descriptor.
    EXPECT_EQ(ibunlock(kDev), kErrCmpl);
    char buf[4];
    EXPECT_EQ(ibxtrc(0, buf, 4), kErrCmpl);
    EXPECT_EQ(iberr, kGPIBErrNotSupported);
    EXPECT_TRUE(gRequests.empty());
}

TEST_F(Gpib, ARingEntryLastsUntil64LaterDescriptorsOverwriteIt) {
    // The device is entry 0; 63 more finds fill the ring.
    for (int i = 0; i < 63; i++) ASSERT_EQ(ibfind("gpib1"), 1);
    // Finds that return the same descriptor still take an entry each. The device has entry 0 and
    // the 63 finds of descriptor 1 have entries 1 to 63, so the device is still there.
    EXPECT_EQ(ibwait(dev, 0), kGPIBStaCmpl);
    // The 64th later descriptor wraps around to entry 0 and overwrites the device.
    ASSERT_EQ(ibfind("gpib1"), 1);
    EXPECT_EQ(ibwait(dev, 0), kErrCmpl);
    EXPECT_EQ(iberr, kGPIBErrNotSupported);
    // A device the driver hands out again is reachable again.
    ASSERT_EQ(ibdev(0, 2, 0, 13, 1, 0), 17);
    // The new device got 17 and not 16: dropping out of the ring did not free descriptor 16 in the
    // driver.
    EXPECT_EQ(ibwait(17, 0), kGPIBStaCmpl);
}

TEST_F(Gpib, TakingADescriptorOfflineForgetsItsFirstRingEntry) {
    EXPECT_EQ(ibonl(dev, 0), kGPIBStaCmpl);
    EXPECT_EQ(ibwrt(dev, "*IDN?\n", 6), kErrCmpl);
    EXPECT_EQ(iberr, kGPIBErrNotSupported);
    // The driver freed it: the next device gets its number and is reachable.
    ASSERT_EQ(ibdev(0, 2, 0, 13, 1, 0), dev);
    EXPECT_EQ(ibwrt(dev, "*IDN?\n", 6), kGPIBStaCmpl);

    // A descriptor handed out twice keeps its later entry when the first is
    // taken offline, until that one is too.
    const int32 d = ibfind("dev3");
    // The first device holds 16 again, so the named one gets 17.
    ASSERT_EQ(d, 17);
    // The second find returns the same number but adds another ring entry, so 17 now stands in the
    // ring twice.
    ASSERT_EQ(ibfind("dev3"), d);
    EXPECT_EQ(ibonl(d, 0), kGPIBStaCmpl);
    // Taking 17 offline removed one entry. The lookup finds the other one, so the write still
    // reaches the instrument.
    EXPECT_EQ(ibwrt(d, "*IDN?\n", 6), kGPIBStaCmpl);
    EXPECT_EQ(Instrument(3).answer, "QUARBIT,SIMULATED INSTRUMENT,3,1.0\n");
    EXPECT_EQ(ibonl(d, 0), kGPIBStaCmpl);
    EXPECT_EQ(ibwait(d, 0), kErrCmpl);
    EXPECT_EQ(iberr, kGPIBErrNotSupported);
}

// ---- Every request code and its fields ----

namespace {

// What a test case's call can point the block's pointer fields at.
struct Objects {
    uint8 buf[64] = {};
    uint8 byte = 0;
    // No expected answer is -7, so a result that was never stored shows up as this value. r32 uses
    // the same marker.
    int16 r16 = -7;
    int32 r32 = -7;
    // Address lists carry no length and end at kGPIBNoAddr. This one names two instruments, so
    // calls that take it report at most two results.
    int16 list[3] = {1, 2, kGPIBNoAddr};
    int16 pads[6] = {0, 1, 2, 3, 4, kGPIBNoAddr};
    int16 results[8] = {};
    // Six characters and the terminating zero. The cases pass counts of 4, 5 or 6, so the zero is
    // never sent.
    const char query[7] = "*IDN?\n";
    const uint8 commands[2] = {0x3F, 0x21};  // UNL, listen 1
};

// Names a member of Objects in place of its address, because each case gets a fresh Objects that
// does not exist yet when the table is built. kSomewhere stands for a buffer the back end supplies
// itself, of which only its being there can be checked.
enum Points { kNull, kBuf, kByte, kR16, kQuery, kCommands, kList, kPads, kResults, kSomewhere };

// Turns a name into the address expected in the block. kNull and kSomewhere both give nullptr, so
// the caller has to deal with kSomewhere before comparing.
const void *PointedAt(Objects &o, Points p) {
    switch (p) {
    case kBuf: return o.buf;
    case kByte: return &o.byte;
    case kR16: return &o.r16;
    case kQuery: return o.query;
    case kCommands: return o.commands;
    case kList: return o.list;
    case kPads: return o.pads;
    case kResults: return o.results;
    default: return nullptr;
    }
}

// Success cannot be written as an iberr of 0, because some calls that succeed return the previous
// setting there: ibeot answers 1 and ibtmo 13. With this value only the error bit in ibsta is
// checked, and a check function looks at iberr where it matters.
constexpr int32 kNoError = -1;

// One call and the block it must produce. The test runs setup, forgets the requests setup made,
// runs call, compares the recorded block with the fields from code to results, and runs check
// last. setup and check may be null.
struct RequestCase {
    const char *name;
    std::function<void(Objects &)> setup;
    std::function<int32(Objects &)> call;
    // The table gives these as plain numbers, not by their constants, so a constant whose value
    // changes makes its case fail.
    uint32 code;
    int32 ud, value, value2, value3;
    Points buffer, list, results;
    int32 error;                                // iberr with kGPIBStaErr, or kNoError
    std::function<void(Objects &)> check;       // what the driver answered, where it says more
};

// Leaves an identity answer waiting in instrument 1, which a read needs; without it the read would
// time out.
void WriteIdn(Objects &) { ASSERT_EQ(ibwrt(kDev, "*IDN?\n", 6), kGPIBStaCmpl); }
// The same preparation through the bus call. Only five characters are passed, because kGPIBNLEnd
// adds the line feed that ends the message. The status carries the controller bit as well, since
// this is a board and not a device.
void SendIdn(Objects &) { ASSERT_EQ(Send(0, 1, "*IDN?", 5, kGPIBNLEnd), kGPIBStaCmpl | kGPIBStaCic); }

std::string Text(const uint8 *bytes, int32 n) { return std::string(reinterpret_cast<const char *>(bytes), size_t(n)); }

// Transfers put their byte count in value: ibrd of 64 bytes has 64 there, and Receive adds the
// address 1 in value2 and its way of ending, 0x100, in value3. A primary and a secondary address
// share one word with the secondary in the high byte, so ibln with 3 and 0x60 sends 0x6003. Calls
// such as ibask, PPoll and TestSRQ have null pointer fields although they fill a caller's
// variable: the back end stores that result itself.
const RequestCase kRequestCases[] = {
    {"ibdiag", nullptr, [](Objects &o) { return ibdiag(kDev, o.buf, 64); },
     0x6405, kDev, 64, 0, 0, kBuf, kNull, kNull, kNoError,
     [](Objects &o) { EXPECT_EQ(Text(o.buf, ibcnt), "simulated board 0\n"); }},
    {"ibtrg", nullptr, [](Objects &) { return ibtrg(kDev); }, 0x640A, kDev, 0, 0, 0, kNull, kNull, kNull, kNoError,
     nullptr},
    {"ibclr", WriteIdn, [](Objects &) { return ibclr(kDev); }, 0x640B, kDev, 0, 0, 0, kNull, kNull, kNull,
     kNoError, nullptr},
    {"ibcmd", nullptr, [](Objects &o) { return ibcmd(0, o.commands, 2); },
     0x640C, 0, 2, 0, 0, kCommands, kNull, kNull, kNoError, [](Objects &) { EXPECT_EQ(ibcnt, 2); }},
    {"sbxtrc", nullptr, [](Objects &o) { return sbxtrc(kDev, o.buf, 8); },
     0x640E, kDev, 8, 0, 0, kBuf, kNull, kNull, kGPIBErrNotSupported, nullptr},
    {"ibrsp", [](Objects &) { ASSERT_EQ(SimBoardRequestService(0, 1, 0x05), mgNoErr); },
     [](Objects &o) { return ibrsp(kDev, &o.byte); }, 0x640F, kDev, 0, 0, 0, kByte, kNull, kNull, kNoError,
     [](Objects &o) { EXPECT_EQ(o.byte, 0x45); }},
    {"ibrpp", [](Objects &) { ASSERT_EQ(PPollConfig(0, 2, 3, 0), kGPIBStaCmpl | kGPIBStaCic); },
     [](Objects &o) { return ibrpp(0, &o.byte); }, 0x6410, 0, 0, 0, 0, kByte, kNull, kNull, kNoError,
     [](Objects &o) { EXPECT_EQ(o.byte, 0x04); }},
    {"ibbna", nullptr, [](Objects &) { return ibbna(kDev, "gpib1"); },
     0x6411, kDev, 0xF002, 0, 0, kNull, kNull, kNull, kNoError, nullptr},
    {"ibwait", nullptr, [](Objects &) { return ibwait(kDev, kGPIBStaCmpl); },
     0x6412, kDev, 0x100, 0, 0, kNull, kNull, kNull, kNoError, nullptr},
    {"ibonl", nullptr, [](Objects &) { return ibonl(kDev, 1); }, 0x6413, kDev, 1, 0, 0, kNull, kNull, kNull,
     kNoError, nullptr},
    {"ibrsv", nullptr, [](Objects &) { return ibrsv(0, 0x41); }, 0x6414, 0, 0x41, 0, 0, kNull, kNull, kNull,
     kNoError, nullptr},
    {"ibgts", nullptr, [](Objects &) { return ibgts(0, 1); }, 0x6415, 0, 1, 0, 0, kNull, kNull, kNull, kNoError,
     nullptr},
    {"ibcac", nullptr, [](Objects &) { return ibcac(0, 0); }, 0x6416, 0, 0, 0, 0, kNull, kNull, kNull, kNoError,
     nullptr},
    {"ibpoke", nullptr, [](Objects &) { return ibpoke(0, 5, 7); }, 0x6417, 0, 5, 7, 0, kNull, kNull, kNull,
     kGPIBErrNotSupported, nullptr},
    {"ibsgnl", nullptr, [](Objects &) { return ibsgnl(0, 10); }, 0x6418, 0, 10, 0, 0, kNull, kNull, kNull,
     kNoError, [](Objects &) { EXPECT_EQ(iberr, 0); }},
    {"ibsre", nullptr, [](Objects &) { return ibsre(0, 1); }, 0x6419, 0, 1, 0, 0, kNull, kNull, kNull, kNoError,
     [](Objects &) { EXPECT_EQ(iberr, 0) << "the previous setting"; }},
    {"ibrsc", nullptr, [](Objects &) { return ibrsc(0, 1); }, 0x641A, 0, 1, 0, 0, kNull, kNull, kNull, kNoError,
     [](Objects &) { EXPECT_EQ(iberr, 1) << "already system controller"; }},
    {"ibrd", WriteIdn, [](Objects &o) { return ibrd(kDev, o.buf, 64); },
     0x641B, kDev, 64, 0, 0, kBuf, kNull, kNull, kNoError, [](Objects &o) {
         EXPECT_EQ(Text(o.buf, ibcnt), kIdn);
         // The buffer is larger than the answer, so the read ended on the last byte of the message
         // and not on a full buffer.
         EXPECT_TRUE(ibsta & kGPIBStaEnd);
     }},
    {"ibwrt", nullptr, [](Objects &o) { return ibwrt(kDev, o.query, 6); },
     0x641C, kDev, 6, 0, 0, kQuery, kNull, kNull, kNoError, [](Objects &) { EXPECT_EQ(ibcnt, 6); }},
    {"ibloc", nullptr, [](Objects &) { return ibloc(kDev); }, 0x641D, kDev, 0, 0, 0, kNull, kNull, kNull,
     kNoError, nullptr},
    {"ibpct", nullptr, [](Objects &) { return ibpct(kDev); }, 0x641E, kDev, 0, 0, 0, kNull, kNull, kNull,
     kNoError, [](Objects &) { EXPECT_FALSE(ibwait(0, 0) & kGPIBStaCic); }},
    {"ibsic", nullptr, [](Objects &) { return ibsic(0); }, 0x641F, 0, 0, 0, 0, kNull, kNull, kNull, kNoError,
     nullptr},
    {"ibist", nullptr, [](Objects &) { return ibist(0, 1); }, 0x6420, 0, 1, 0, 0, kNull, kNull, kNull, kNoError,
     nullptr},
    {"ibppc", nullptr, [](Objects &) { return ibppc(kDev, 0x61); }, 0x6421, kDev, 0x61, 0, 0, kNull, kNull,
     kNull, kNoError, nullptr},
    {"iblines", nullptr, [](Objects &o) { return iblines(0, &o.r16); }, 0x6422, 0, 0, 0, 0, kR16, kNull, kNull,
     kNoError, [](Objects &o) { EXPECT_EQ(o.r16, 0x00FF); }},
    {"ibeot", nullptr, [](Objects &) { return ibeot(kDev, 0); }, 0x6423, kDev, 0, 0, 0, kNull, kNull, kNull,
     kNoError, [](Objects &) { EXPECT_EQ(iberr, 1); }},
    {"ibpad", nullptr, [](Objects &) { return ibpad(kDev, 2); }, 0x6424, kDev, 2, 0, 0, kNull, kNull, kNull,
     kNoError, [](Objects &) { EXPECT_EQ(iberr, 1); }},
    {"ibsad", nullptr, [](Objects &) { return ibsad(kDev, 0x60); }, 0x6425, kDev, 0x60, 0, 0, kNull, kNull,
     kNull, kNoError, [](Objects &) { EXPECT_EQ(iberr, 0); }},
    {"ibdma", nullptr, [](Objects &) { return ibdma(0, 0); }, 0x6426, 0, 0, 0, 0, kNull, kNull, kNull, kNoError,
     nullptr},
    {"ibeos", nullptr, [](Objects &) { return ibeos(kDev, 0x140A); }, 0x6427, kDev, 0x140A, 0, 0, kNull, kNull,
     kNull, kNoError, nullptr},
    {"ibtmo", nullptr, [](Objects &) { return ibtmo(kDev, 11); }, 0x6428, kDev, 11, 0, 0, kNull, kNull, kNull,
     kNoError, [](Objects &) { EXPECT_EQ(iberr, 13); }},
    {"ibllo", nullptr, [](Objects &) { return ibllo(0); }, 0x642B, 0, 0, 0, 0, kNull, kNull, kNull, kNoError,
     nullptr},
    {"ibln", nullptr, [](Objects &o) { return ibln(0, 3, 0x60, &o.r16); },
     0x642D, 0, 0x6003, 0, 0, kR16, kNull, kNull, kNoError, [](Objects &o) { EXPECT_EQ(o.r16, 0); }},
    {"ibdev", nullptr, [](Objects &) { return ibdev(0, 2, 0, 11, 1, 0x140A); },
     0x642E, 0, 24, 0, 0, kSomewhere, kNull, kNull, kNoError, [](Objects &) {
         // The assertion keeps the next line from indexing an empty list.
         ASSERT_EQ(gRequests.size(), 1u);
         const int32 *six = gRequests[0].six;
         // The six values keep the order of ibdev's arguments: board, primary address, secondary
         // address, time limit, EOI and EOS. Together they are the 24 bytes given in the value
         // field.
         EXPECT_EQ(std::vector<int32>(six, six + 6), (std::vector<int32>{0, 2, 0, 11, 1, 0x140A}));
     }},
    {"AllSpoll", [](Objects &) { ASSERT_EQ(SimBoardRequestService(0, 2, 0x11), mgNoErr); },
     [](Objects &o) { return AllSpoll(0, o.list, o.results); }, 0x6432, 0, 0, 0, 0, kNull, kList, kResults,
     kNoError, [](Objects &o) {
         EXPECT_EQ(o.results[0], 0);
         // Instrument 2 was given 0x11. A serial poll adds the request bit 0x40, which makes 0x51,
         // while instrument 1 asked for nothing and answers 0.
         EXPECT_EQ(o.results[1], 0x51);
         EXPECT_EQ(ibcnt, 2);
     }},
    {"DevClearList", nullptr, [](Objects &o) { return DevClearList(0, o.list); }, 0x6433, 0, 0, 0, 0, kNull,
     kList, kNull, kNoError, nullptr},
    {"EnableLocal", nullptr, [](Objects &o) { return EnableLocal(0, o.list); }, 0x6434, 0, 0, 0, 0, kNull, kList,
     kNull, kNoError, nullptr},
    {"EnableRemote", nullptr, [](Objects &o) { return EnableRemote(0, o.list); }, 0x6435, 0, 0, 0, 0, kNull,
     kList, kNull, kNoError, nullptr},
    {"FindRQS", [](Objects &) { ASSERT_EQ(SimBoardRequestService(0, 2, 0x01), mgNoErr); },
     [](Objects &o) { return FindRQS(0, o.list, &o.r16); }, 0x6436, 0, 0, 0, 0, kNull, kList, kNull, kNoError,
     [](Objects &o) {
         EXPECT_EQ(o.r16, 0x41);
         // For FindRQS the count is an index into the list: the instrument that asked, address 2,
         // is element 1.
         EXPECT_EQ(ibcnt, 1);
     }},
    {"FindLstn", nullptr, [](Objects &o) { return FindLstn(0, o.pads, o.results, 4); },
     0x6437, 0, 4, 0, 0, kNull, kPads, kResults, kNoError, [](Objects &o) {
         // Five addresses from 0 to 4 were tried and three instruments answered, fewer than the
         // limit of 4, so the call succeeds.
         EXPECT_EQ(ibcnt, 3);
         EXPECT_EQ(std::vector<int16>(o.results, o.results + 3), (std::vector<int16>{1, 2, 3}));
     }},
    {"PassControl", nullptr, [](Objects &) { return PassControl(0, 1); }, 0x6438, 0, 1, 0, 0, kNull, kNull, kNull,
     kNoError, nullptr},
    {"PPollConfig", nullptr, [](Objects &) { return PPollConfig(0, 1, 3, 1); }, 0x6439, 0, 1, 3, 1, kNull, kNull,
     kNull, kNoError, nullptr},
    {"PPollUnconfig", nullptr, [](Objects &o) { return PPollUnconfig(0, o.list); }, 0x643A, 0, 0, 0, 0, kNull,
     kList, kNull, kNoError, nullptr},
    {"PPoll", [](Objects &) { ASSERT_EQ(PPollConfig(0, 3, 8, 0), kGPIBStaCmpl | kGPIBStaCic); },
     [](Objects &o) { return PPoll(0, &o.r16); }, 0x643B, 0, 0, 0, 0, kNull, kNull, kNull, kNoError,
     [](Objects &o) { EXPECT_EQ(o.r16, 0x80); }},
    {"Receive", SendIdn, [](Objects &o) { return Receive(0, 1, o.buf, 64, kGPIBStopEnd); },
     0x643C, 0, 64, 1, 0x100, kBuf, kNull, kNull, kNoError,
     [](Objects &o) { EXPECT_EQ(Text(o.buf, ibcnt), kIdn); }},
    {"RcvRespMsg", [](Objects &o) {
         // RcvRespMsg does no addressing of its own. The query has to go out first, and
         // ReceiveSetup must follow it, because Send addresses the instrument as a listener and
         // not as a talker.
         SendIdn(o);
         ASSERT_EQ(ReceiveSetup(0, 1), kGPIBStaCmpl | kGPIBStaCic);
     },
     [](Objects &o) { return RcvRespMsg(0, o.buf, 64, ','); }, 0x643D, 0, 64, ',', 0, kBuf, kNull, kNull,
     kNoError, [](Objects &o) { EXPECT_EQ(Text(o.buf, ibcnt), "QUARBIT,"); }},
    {"ReceiveSetup", nullptr, [](Objects &) { return ReceiveSetup(0, int16(0x6001)); },
     0x643E, 0, 0x6001, 0, 0, kNull, kNull, kNull, kNoError, nullptr},
    {"ResetSys", nullptr, [](Objects &o) { return ResetSys(0, o.list); }, 0x643F, 0, 0, 0, 0, kNull, kList, kNull,
     kNoError, nullptr},
    {"SendCmds", nullptr, [](Objects &o) { return SendCmds(0, o.commands, 2); },
     0x6440, 0, 2, 0, 0, kCommands, kNull, kNull, kNoError, nullptr},
    {"SendDataBytes", [](Objects &o) { ASSERT_EQ(SendSetup(0, o.list), kGPIBStaCmpl | kGPIBStaCic); },
     [](Objects &o) { return SendDataBytes(0, o.query, 5, kGPIBNLEnd); }, 0x6441, 0, 5, 0, 1, kQuery, kNull,
     kNull, kNoError, nullptr},
    {"SendIFC", nullptr, [](Objects &) { return SendIFC(0); }, 0x6442, 0, 0, 0, 0, kNull, kNull, kNull, kNoError,
     nullptr},
    {"SendList", nullptr, [](Objects &o) { return SendList(0, o.list, o.query, 6, kGPIBDabEnd); },
     0x6443, 0, 6, 0, 2, kQuery, kList, kNull, kNoError, nullptr},
    {"SendLLO", nullptr, [](Objects &) { return SendLLO(0); }, 0x6444, 0, 0, 0, 0, kNull, kNull, kNull, kNoError,
     nullptr},
    {"SendSetup", nullptr, [](Objects &o) { return SendSetup(0, o.list); }, 0x6445, 0, 0, 0, 0, kNull, kList,
     kNull, kNoError, nullptr},
    {"SetRWLS", nullptr, [](Objects &o) { return SetRWLS(0, o.list); }, 0x6446, 0, 0, 0, 0, kNull, kList, kNull,
     kNoError, nullptr},
    {"TestSys", nullptr, [](Objects &o) { return TestSys(0, o.list, o.results); }, 0x6447, 0, 0, 0, 0, kNull,
     kList, kResults, kNoError, nullptr},
    {"TriggerList", nullptr, [](Objects &o) { return TriggerList(0, o.list); }, 0x6448, 0, 0, 0, 0, kNull, kList,
     kNull, kNoError, nullptr},
    // An address word is widened unsigned: no address is 0xFFFF, not -1.
    {"DevClear", nullptr, [](Objects &) { return DevClear(0, kGPIBNoAddr); }, 0x6449, 0, 0xFFFF, 0, 0, kNull,
     kNull, kNull, kNoError, nullptr},
    {"ReadStatusByte", [](Objects &) { ASSERT_EQ(SimBoardRequestService(0, 1, 0x02), mgNoErr); },
     [](Objects &o) { return ReadStatusByte(0, 1, &o.r16); }, 0x644A, 0, 1, 0, 0, kNull, kNull, kNull, kNoError,
     [](Objects &o) { EXPECT_EQ(o.r16, 0x42); }},
    {"Send", nullptr, [](Objects &o) { return Send(0, 1, o.query, 5, kGPIBNLEnd); },
     0x644B, 0, 5, 1, 1, kQuery, kNull, kNull, kNoError, nullptr},
    {"TestSRQ", nullptr, [](Objects &o) { return TestSRQ(0, &o.r16); }, 0x644C, 0, 0, 0, 0, kNull, kNull, kNull,
     kNoError, [](Objects &o) { EXPECT_EQ(o.r16, 0); }},
    {"Trigger", nullptr, [](Objects &) { return Trigger(0, 3); }, 0x644D, 0, 3, 0, 0, kNull, kNull, kNull,
     kNoError, nullptr},
    {"WaitSRQ", [](Objects &) { ASSERT_EQ(SimBoardRequestService(0, 3, 0), mgNoErr); },
     [](Objects &o) { return WaitSRQ(0, &o.r16); }, 0x644E, 0, 0, 0, 0, kNull, kNull, kNull, kNoError,
     [](Objects &o) { EXPECT_EQ(o.r16, 1); }},
    {"ibfind", nullptr, [](Objects &) { return ibfind("gpib0"); }, 0x6483, 0, 0xF001, 0, 0, kNull, kNull, kNull,
     kNoError, nullptr},
    {"ibconfig", nullptr, [](Objects &) { return ibconfig(kDev, kGPIBOptReaddressing, 0); },
     0x6484, kDev, 0, kGPIBOptReaddressing, 0, kNull, kNull, kNull, kNoError,
     [](Objects &) { EXPECT_EQ(iberr, 1); }},
    {"ibask", nullptr, [](Objects &o) { return ibask(kDev, 3, &o.r32); }, 0x6485, kDev, 0, 3, 0, kNull, kNull,
     kNull, kNoError, [](Objects &o) { EXPECT_EQ(o.r32, 13); }},
    {"ibwrta", nullptr, [](Objects &o) { return ibwrta(kDev, o.query, 6); },
     0x6496, kDev, 6, 0, 0, kQuery, kNull, kNull, kNoError, nullptr},
    {"ibrda", WriteIdn, [](Objects &o) { return ibrda(kDev, o.buf, 64); },
     0x6497, kDev, 64, 0, 0, kBuf, kNull, kNull, kNoError, nullptr},
    {"ibcmda", nullptr, [](Objects &o) { return ibcmda(0, o.commands, 2); },
     0x6498, 0, 2, 0, 0, kCommands, kNull, kNull, kNoError, nullptr},
    {"ibstop", nullptr, [](Objects &) { return ibstop(kDev); }, 0x6499, kDev, 0, 0, 0, kNull, kNull, kNull,
     kNoError, nullptr},
    {"ibwrtkey", nullptr, [](Objects &o) { return ibwrtkey(0, o.query, 4); },
     0x649A, 0, 4, 0, 0, kQuery, kNull, kNull, kNoError, nullptr},
    {"ibrdkey", [](Objects &o) { ASSERT_EQ(ibwrtkey(0, o.query, 4), kGPIBStaCmpl | kGPIBStaCic); },
     [](Objects &o) { return ibrdkey(0, o.buf, 64); }, 0x649B, 0, 64, 0, 0, kBuf, kNull, kNull, kNoError,
     [](Objects &o) { EXPECT_EQ(Text(o.buf, ibcnt), "*IDN"); }},
};

}  // namespace

// Each request reaches the driver once, with the code and the fields of its
// call, and the simulated board serves it.
TEST_F(Gpib, EveryRequestReachesTheDriverWithItsFields) {
    // Collects the distinct codes, so that two rows with the same code show up in the count at the
    // end.
    std::set<uint32> codes;
    for (const RequestCase &c : kRequestCases) {
        SCOPED_TRACE(c.name);
        // A fresh board for each row. Some calls change lasting state, such as ibpct, which gives
        // control away, and the next ibdev must return kDev again.
        SimBoardReset();
        GPIBRingReset();
        ASSERT_EQ(ibdev(0, 1, 0, 13, 1, 0), kDev);
        Objects o;
        // An ASSERT that fails inside setup returns only from setup. The loop goes on, and the
        // checks below report the consequences.
        if (c.setup) c.setup(o);
        // Setup may have made requests of its own; from here on only the call under test is
        // recorded.
        gRequests.clear();
        const int32 result = c.call(o);
        ASSERT_EQ(gRequests.size(), 1u);
        const Recorded &r = gRequests[0];
        codes.insert(r.code);
        EXPECT_EQ(r.code, c.code);
        // The back end must put the size of the block into the block itself.
        EXPECT_EQ(r.in.size, int32(sizeof(SbArg)));
        EXPECT_EQ(r.in.ud, c.ud);
        EXPECT_EQ(r.in.value, c.value);
        EXPECT_EQ(r.in.value2, c.value2);
        EXPECT_EQ(r.in.value3, c.value3);
        // The parameters of ibdev are gathered in memory of the back end, whose address the test
        // cannot know.
        if (c.buffer == kSomewhere)
            EXPECT_NE(r.in.buffer, nullptr);
        else
            EXPECT_EQ(r.in.buffer, PointedAt(o, c.buffer));
        EXPECT_EQ(r.in.list, PointedAt(o, c.list));
        EXPECT_EQ(r.in.results, PointedAt(o, c.results));
        // ibfind and ibdev return a descriptor, or -1, where the other calls in the table return
        // the new ibsta.
        if (c.code != kSbFind && c.code != kSbDev) EXPECT_EQ(result, ibsta);
        if (c.error == kNoError) {
            EXPECT_FALSE(ibsta & kGPIBStaErr) << std::hex << ibsta << " iberr " << std::dec << iberr;
        } else {
            EXPECT_TRUE(ibsta & kGPIBStaErr);
            EXPECT_EQ(iberr, c.error);
        }
        // Comes last because a check may make calls itself. The one for ibpct calls ibwait, which
        // overwrites the status globals and adds to gRequests, after which the reference r may no
        // longer be valid.
        if (c.check) c.check(o);
    }
    // The first comparison catches two rows that share a code, and the fixed number catches a row
    // that was removed.
    EXPECT_EQ(codes.size(), std::size(kRequestCases));
    EXPECT_EQ(codes.size(), 72u);
}

TEST_F(Gpib, ResultsOfFields32And36AreWrittenOnlyWhenTheRequestReachedTheDriver) {
    int16 result = -7;
    // Here ioctl itself fails with -1 and errno, so there is no answer in the block. The failure
    // must come out as a system error with EIO as the count.
    const SbDoorTable refusing = {kSimBoardDoor.open,
                                  [](int, unsigned long, SbArg *) {
                                      errno = EIO;
                                      return -1;
                                  },
                                  kSimBoardDoor.close, kSimBoardDoor.stat};
    ScopedHooks<const SbDoorTable *> failing(SbSetDoor, SbSetDoor, &refusing);
    EXPECT_EQ(ReadStatusByte(0, 1, &result), kErrCmpl);
    // The marker is still there: the caller's variable is written only after a successful ioctl.
    EXPECT_EQ(result, -7);
    // A null pointer does no harm in this call, because the result is not stored when the request
    // fails.
    EXPECT_EQ(PPoll(0, nullptr), kErrCmpl);
    int32 value = -7;
    EXPECT_EQ(ibask(kDev, 3, &value), kErrCmpl);
    EXPECT_EQ(value, -7);
    ExpectStatus(kErrCmpl, kGPIBErrSystem, EIO);
}

// ---- The simulated bus ----

TEST_F(Gpib, AnInstrumentAnswersItsIdentityAndEchoesOtherMessages) {
    EXPECT_EQ(ibwrt(dev, "*IDN?\n", 6), kGPIBStaCmpl);
    EXPECT_EQ(Read(dev), kIdn);
    EXPECT_EQ(ibsta, kGPIBStaCmpl | kGPIBStaEnd);
    EXPECT_EQ(ibcnt, 35);

    // Without EOI a message goes on until its line feed; a read stops at the
    // EOS byte when the setting says so.
    ASSERT_EQ(ibeot(dev, 0), kGPIBStaCmpl);
    // Neither EOI nor a line feed comes with these bytes, so the instrument keeps the message open
    // and its last complete message is still the query.
    ASSERT_EQ(ibwrt(dev, "ab\r", 3), kGPIBStaCmpl);
    EXPECT_EQ(Instrument(1).lastMessage, "*IDN?\n");
    ASSERT_EQ(ibwrt(dev, "cd\n", 3), kGPIBStaCmpl);
    // The line feed completes the message, and both writes arrive as one.
    EXPECT_EQ(Instrument(1).lastMessage, "ab\rcd\n");
    // The low byte 0x0D is the carriage return, the byte that reads are now to stop at.
    ASSERT_EQ(ibeos(dev, 0x140D), kGPIBStaCmpl);
    EXPECT_EQ(Read(dev), "ab\r");
    EXPECT_EQ(ibsta, kGPIBStaCmpl | kGPIBStaEnd);
    // The count of 1 runs out before the message or an EOS byte ends the read, so the end bit is
    // not set. The rest stays for the next read.
    EXPECT_EQ(Read(dev, 1), "c");
    EXPECT_EQ(ibsta, kGPIBStaCmpl);
    EXPECT_EQ(Read(dev), "d\n");

    // Nothing to say: the read times out; nobody at the address: nobody
    // listens.
    EXPECT_EQ(ibrd(dev, nullptr, 0), kGPIBStaCmpl);
    char buf[8];
    // A buffer with room is needed to see the time-out; the read of 0 bytes just above succeeds
    // although there is nothing to say.
    EXPECT_EQ(ibrd(dev, buf, 8), kErrCmpl | kGPIBStaTimo);
    ExpectStatus(kErrCmpl | kGPIBStaTimo, kGPIBErrAborted, 0);
    // Opening a descriptor does not look for an instrument at the address. That none is there
    // shows only at the first write.
    const int32 nobody = ibdev(0, 9, 0, 13, 1, 0);
    EXPECT_EQ(ibwrt(nobody, "x\n", 2), kErrCmpl);
    ExpectStatus(kErrCmpl, kGPIBErrNoListener, 0);
}

TEST_F(Gpib, ServiceRequestsShowUntilTheSerialPollReadsThem) {
    ASSERT_EQ(SimBoardRequestService(0, 2, 0x05), mgNoErr);
    const int32 other = ibdev(0, 2, 0, 13, 1, 0);
    // The board sees that some instrument asks for service, while the device status below names
    // which one.
    EXPECT_EQ(ibwait(0, 0), kGPIBStaCmpl | kGPIBStaCic | kGPIBStaSrqi);
    EXPECT_EQ(ibwait(other, 0), kGPIBStaCmpl | kGPIBStaRqs);
    // Instrument 1 never asked, so a wait for its request runs into the time limit. That sets the
    // time-out bit but not the error bit.
    EXPECT_EQ(ibwait(dev, kGPIBStaRqs), kGPIBStaCmpl | kGPIBStaTimo);
    int16 srq = -1;
    EXPECT_EQ(TestSRQ(0, &srq), kGPIBStaCmpl | kGPIBStaCic | kGPIBStaSrqi);
    EXPECT_EQ(srq, 1);
    uint8 response = 0;
    EXPECT_EQ(ibrsp(other, &response), kGPIBStaCmpl);
    // The status byte 0x05 with the request bit 0x40 added.
    EXPECT_EQ(response, 0x45);
    // The poll withdrew the request, so the service bit is gone from the board's status.
    EXPECT_EQ(ibwait(0, 0), kGPIBStaCmpl | kGPIBStaCic);
    EXPECT_EQ(ibwait(0, kGPIBStaSrqi), kGPIBStaCmpl | kGPIBStaCic | kGPIBStaTimo);
    // When nobody asks, WaitSRQ answers 0 in its result and does not set the time-out bit, unlike
    // ibwait just above.
    EXPECT_EQ(WaitSRQ(0, &srq), kGPIBStaCmpl | kGPIBStaCic);
    EXPECT_EQ(srq, 0);
    EXPECT_EQ(ibrsp(other, &response), kGPIBStaCmpl);
    // A second poll returns the plain status byte, 0x05, because the request bit went with the
    // first one.
    EXPECT_EQ(response, 0x05);
}

namespace {
// The time in milliseconds seen by the code under test. It moves only when a test changes it, so
// delays can be checked to the millisecond.
uint32 gNow = 1000;
uint32 SteppedClock() { return gNow; }
}  // namespace

// A delayed instrument: blocking calls end at once within the time limit
// and time out beyond it; an asynchronous transfer ends when its delay has
// passed on the clock, or is stopped.
TEST_F(Gpib, DelaysEndAsynchronousTransfersOnTheClockAndTimeOutBlockingOnes) {
    gNow = 1000;
    ScopedHooks<MilliSecsSource> clock(SetMilliSecsSource, SetMilliSecsSource, SteppedClock);
    ASSERT_EQ(SimBoardSetDelay(0, 1, 500), mgNoErr);
    ASSERT_EQ(ibtmo(dev, 9), kGPIBStaCmpl);  // 100 ms
    // The delay of 500 ms is beyond the 100 ms limit. With the 1 s limit below, the same write
    // succeeds.
    EXPECT_EQ(ibwrt(dev, "*IDN?\n", 6), kErrCmpl | kGPIBStaTimo);
    EXPECT_EQ(iberr, kGPIBErrAborted);
    ASSERT_EQ(ibtmo(dev, 11), kGPIBStaCmpl);  // 1 s
    EXPECT_EQ(ibwrt(dev, "*IDN?\n", 6), kGPIBStaCmpl);

    // Must stay in scope until the transfer has ended or been stopped, since the driver fills it
    // after ibrda has returned.
    char buf[64] = {};
    // A status of 0, with neither the complete bit nor the error bit, means that the transfer is
    // running.
    EXPECT_EQ(ibrda(dev, buf, 64), 0);
    // A second transfer on the same device is refused, and the first one keeps running, as the
    // waits below show.
    EXPECT_EQ(ibrda(dev, buf, 64), kGPIBStaErr);
    EXPECT_EQ(iberr, kGPIBErrInProgress);
    gNow += 499;
    // 499 of the 500 ms have passed, so the transfer is still running. It ends with the next
    // millisecond.
    EXPECT_EQ(ibwait(dev, 0), 0);
    gNow += 1;
    EXPECT_EQ(ibwait(dev, 0), kGPIBStaCmpl | kGPIBStaEnd);
    EXPECT_EQ(ibcnt, 35);
    EXPECT_EQ(std::string(buf, 35), kIdn);

    // A wait for the end that comes within the time limit ends it now.
    EXPECT_EQ(ibwrta(dev, "*IDN?\n", 6), 0);
    // The clock has not moved since the transfer began. The wait ends it at once because its 500
    // ms lie within the 1 s limit.
    EXPECT_EQ(ibwait(dev, kGPIBStaCmpl), kGPIBStaCmpl);
    EXPECT_EQ(ibcnt, 6);

    // A silent instrument: the wait times out, the stop ends the transfer.
    ASSERT_EQ(SimBoardSetDelay(0, 1, -1), mgNoErr);
    EXPECT_EQ(ibrda(dev, buf, 64), 0);
    // The time-out bit without the complete bit: the wait gave up, but the transfer is still
    // running and has to be stopped.
    EXPECT_EQ(ibwait(dev, kGPIBStaCmpl), kGPIBStaTimo);
    EXPECT_EQ(ibstop(dev), kErrCmpl);
    EXPECT_EQ(iberr, kGPIBErrAborted);
    EXPECT_EQ(ibwait(dev, 0), kGPIBStaCmpl);
    EXPECT_EQ(ibstop(dev), kGPIBStaCmpl) << "nothing left to stop";
}

TEST_F(Gpib, TheIeee4882CallsAddressTheBus) {
    const int32 board = kGPIBStaCmpl | kGPIBStaCic;
    // Six addresses to try. The answer below leaves out 0 and 4, where nothing listens, and keeps
    // the order of the list.
    const int16 all[] = {0, 1, 2, 3, 4, 5, kGPIBNoAddr};
    int16 found[6] = {};
    EXPECT_EQ(FindLstn(0, all, found, 6), board);
    EXPECT_EQ(ibcnt, 4);
    EXPECT_EQ(std::vector<int16>(found, found + 4), (std::vector<int16>{1, 2, 3, 5}));
    // Four instruments listen but there is room for two. The call fills both places, reports the
    // error and gives 2 as the count.
    EXPECT_EQ(FindLstn(0, all, found, 2), board | kGPIBStaErr);
    EXPECT_EQ(iberr, kGPIBErrNotFound);
    EXPECT_EQ(ibcnt, 2);

    EXPECT_EQ(Send(0, 2, "*IDN?", 5, kGPIBNLEnd), board);
    char buf[64];
    EXPECT_EQ(Receive(0, 2, buf, 64, kGPIBStopEnd), board | kGPIBStaEnd);
    EXPECT_EQ(std::string(buf, size_t(ibcnt)), "QUARBIT,SIMULATED INSTRUMENT,2,1.0\n");

    const int16 two[] = {2, 3, kGPIBNoAddr};
    EXPECT_EQ(SetRWLS(0, two), board);
    EXPECT_TRUE(Instrument(2).remote);
    EXPECT_TRUE(Instrument(3).lockout);
    // Instrument 1 is not in the list and must not be touched.
    EXPECT_FALSE(Instrument(1).remote);
    EXPECT_EQ(EnableLocal(0, two), board);
    EXPECT_FALSE(Instrument(2).remote);
    EXPECT_EQ(TriggerList(0, two), board);
    EXPECT_EQ(Trigger(0, 3), board);
    // One trigger came from the list and one from the single call.
    EXPECT_EQ(Instrument(3).triggers, 2);
    // kGPIBNullEnd adds nothing to mark the end, so the line feed in the data is what completes
    // the message.
    EXPECT_EQ(SendList(0, two, "hello\n", 6, kGPIBNullEnd), board);
    EXPECT_EQ(Instrument(2).answer, "hello\n");
    EXPECT_EQ(DevClearList(0, two), board);
    // A clear also throws away an answer that was waiting to be read.
    EXPECT_EQ(Instrument(2).answer, "");
    EXPECT_EQ(Instrument(2).clears, 1);

    const int16 missing[] = {1, 9, kGPIBNoAddr};
    int16 bytes[2] = {};
    // The poll stops at the address that does not answer. The count of 1 is the number of
    // instruments polled before it.
    EXPECT_EQ(AllSpoll(0, missing, bytes), board | kGPIBStaErr | kGPIBStaTimo);
    EXPECT_EQ(iberr, kGPIBErrAborted);
    EXPECT_EQ(ibcnt, 1);
    EXPECT_EQ(DevClear(0, 9), board | kGPIBStaErr);
    EXPECT_EQ(iberr, kGPIBErrNoListener);
    // Descriptor 5 still goes to the local board, but a bus call on a board that does not exist
    // reports kGPIBErrNoBoard. ibwait on such a board gives a system error with EBADF instead.
    EXPECT_EQ(SendIFC(5), kErrCmpl);
    EXPECT_EQ(iberr, kGPIBErrNoBoard);
}

// A list must end within the addresses a bus can have: 992. Past that, or
// without a list, the call is refused before the driver sees it.
TEST_F(Gpib, ListsWithoutTheirEndAreRefusedWithBadArgument) {
    // One element more than the limit, to hold the end mark: 992 addresses followed by kGPIBNoAddr
    // is the longest list accepted.
    std::vector<int16> list(kSbMaxListLength + 1, 1);
    list.back() = kGPIBNoAddr;
    EXPECT_EQ(DevClearList(0, list.data()), kGPIBStaCmpl | kGPIBStaCic);
    // Duplicates are not filtered out. Address 1 stands in the list 992 times and is cleared 992
    // times.
    EXPECT_EQ(Instrument(1).clears, kSbMaxListLength);

    // Replaces the end mark with one more address and puts a new mark behind it. The list is now
    // properly ended but holds 993 addresses, one too many.
    list.back() = 1;
    list.push_back(kGPIBNoAddr);
    // A value left over from an earlier call, so the check for 0 below shows that the refusal sets
    // ibcnt.
    ibcnt = 77;
    gRequests.clear();
    int16 results[4];
    // The lambdas ask for list.data() when they run, after push_back may have moved the elements
    // to other memory.
    for (const auto &call : std::vector<std::function<int32()>>{
             [&] { return DevClearList(0, list.data()); },
             [&] { return AllSpoll(0, list.data(), results); },
             [&] { return FindRQS(0, list.data(), results); },
             [&] { return FindLstn(0, list.data(), results, 4); },
             [&] { return SendList(0, list.data(), "x", 1, kGPIBDabEnd); },
             [] { return EnableRemote(0, nullptr); },
         }) {
        EXPECT_EQ(call(), kErrCmpl);
        ExpectStatus(kErrCmpl, kGPIBErrArg, 0);
    }
    EXPECT_TRUE(gRequests.empty());
}

// ---- Counts the driver reports ----

namespace {
// The simulated board, but a driver that reports more than it was given.
int32 gCountExtra = 0;
// Changes the count after the simulated board has answered, because the board writes that field
// itself.
int InflatingIoctl(int fd, unsigned long request, SbArg *arg) {
    const int rc = kSimBoardDoor.ioctl(fd, request, arg);
    arg->count += gCountExtra;
    return rc;
}
const SbDoorTable kInflatingDoor = {kSimBoardDoor.open, InflatingIoctl, kSimBoardDoor.close, kSimBoardDoor.stat};
}  // namespace

TEST_F(Gpib, CountsTheDriverReportsAreClampedToTheCallersBufferAndList) {
    // Takes the place of the fixture's recording table until the test ends, so gRequests records
    // nothing here.
    ScopedHooks<const SbDoorTable *> inflating(SbSetDoor, SbSetDoor, &kInflatingDoor);
    {
        ScopedValue<int32> less(gCountExtra, -1000);
        EXPECT_EQ(ibwrt(dev, "*IDN?\n", 6), kGPIBStaCmpl);
        // The driver's 6 less 1000 is -994, which must come out as 0 and not as a negative count.
        EXPECT_EQ(ibcnt, 0);
    }
    ScopedValue<int32> extra(gCountExtra, 1000);
    ASSERT_EQ(ibwrt(dev, "*IDN?\n", 6), kGPIBStaCmpl);
    // A reported 1006 is cut to the 6 bytes that were passed in.
    EXPECT_EQ(ibcnt, 6);
    char buf[10];
    // Ten of the 35 bytes fit, so the read ends on a full buffer, without the end bit. The
    // reported 1010 is cut to 10.
    EXPECT_EQ(ibrd(dev, buf, 10), kGPIBStaCmpl);
    EXPECT_EQ(ibcnt, 10);
    EXPECT_EQ(ibcntl, 10);
    EXPECT_EQ(ibrdkey(0, buf, 3), kGPIBStaCmpl | kGPIBStaCic);
    EXPECT_EQ(ibcnt, 3);
    const int16 pads[] = {1, 2, 3, kGPIBNoAddr};
    int16 results[3];
    EXPECT_EQ(FindLstn(0, pads, results, 3), kGPIBStaCmpl | kGPIBStaCic);
    // FindLstn is held to the limit the caller gave for results.
    EXPECT_EQ(ibcnt, 3);
    EXPECT_EQ(AllSpoll(0, pads, results), kGPIBStaCmpl | kGPIBStaCic);
    // AllSpoll takes no limit, so its count is held to the length of the list, 3, without the end
    // mark.
    EXPECT_EQ(ibcnt, 3);
}

TEST_F(Gpib, ASystemErrorsNumberIsNotClamped) {
    // This ioctl succeeds and the error is reported inside the block, with the system's error
    // number in the count field.
    const SbDoorTable failing = {kSimBoardDoor.open,
                                 [](int, unsigned long, SbArg *arg) {
                                     arg->status = kErrCmpl;
                                     arg->error = kGPIBErrSystem;
                                     arg->count = ENXIO;
                                     return 0;
                                 },
                                 kSimBoardDoor.close, kSimBoardDoor.stat};
    ScopedHooks<const SbDoorTable *> door2(SbSetDoor, SbSetDoor, &failing);
    // Two bytes are fewer than the value of ENXIO, so clamping the number like a byte count would
    // turn it into 2.
    char buf[2];
    EXPECT_EQ(ibrd(dev, buf, 2), kErrCmpl);
    ExpectStatus(kErrCmpl, kGPIBErrSystem, ENXIO);
}

// ---- File transfers ----

namespace {

// A temporary file that exists as long as the object and is removed by the destructor, even when
// an ASSERT ends the test early.
struct ScratchFile {
    std::string path;
    explicit ScratchFile(const std::string &contents = "") {
        // mkstemp replaces the X characters in place, so the name has to be an array that can be
        // written to.
        char name[] = "/tmp/qbgpibXXXXXX";
        const int fd = mkstemp(name);
        EXPECT_GE(fd, 0);
        if (fd >= 0) {
            EXPECT_EQ(write(fd, contents.data(), contents.size()), ssize_t(contents.size()));
            close(fd);
        }
        path = name;
    }
    ~ScratchFile() { unlink(path.c_str()); }
    // Reads the file again at each call. A file that cannot be opened also gives an empty string.
    std::string Contents() const {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

// The alphabet repeats every 26 bytes, which does not divide the block sizes. The blocks at 0, 512
// and 1024 begin with a, s and k, so a lost, repeated or swapped block changes the text.
std::string Pattern(size_t n) {
    std::string s(n, 'a');
    for (size_t i = 0; i < n; i++) s[i] = char('a' + i % 26);
    return s;
}

// The code and the count field of each request recorded.
std::vector<std::pair<uint32, int32>> Requests() {
    std::vector<std::pair<uint32, int32>> out;
    for (const Recorded &r : gRequests) out.emplace_back(r.code, r.in.value);
    return out;
}

}  // namespace

TEST_F(Gpib, WritingAFileSendsBlocksWithEoiOnlyOnItsLastByte) {
    {
        ScratchFile empty;
        EXPECT_EQ(ibwrtf(dev, empty.path.c_str()), kGPIBStaCmpl);
        EXPECT_EQ(ibcnt, 0);
        // An empty file sends no data at all, but EOI is still switched off and on again.
        EXPECT_EQ(Requests(), (std::vector<std::pair<uint32, int32>>{{kSbEot, 0}, {kSbEot, 1}}));
        EXPECT_EQ(Instrument(1).lastMessage, "");
    }
    // 1300 bytes end in the middle of the third block.
    const std::string text = Pattern(1300);
    ScratchFile file(text);
    gRequests.clear();
    EXPECT_EQ(ibwrtf(dev, file.path.c_str()), kGPIBStaCmpl);
    ExpectStatus(kGPIBStaCmpl, 0, 1300);
    // 1300 is 512 + 512 + 276. EOI goes back on before the last block, so that the final byte
    // carries it, and with that the setting is already restored.
    EXPECT_EQ(Requests(), (std::vector<std::pair<uint32, int32>>{
                              {kSbEot, 0}, {kSbWrt, 512}, {kSbWrt, 512}, {kSbEot, 1}, {kSbWrt, 276}}));
    EXPECT_EQ(Instrument(1).lastMessage, text);
    int32 eot = -1;
    // Option 4 is the EOI setting, which must be on again as ibdev left it.
    ASSERT_EQ(ibask(dev, 4, &eot), kGPIBStaCmpl);
    EXPECT_EQ(eot, 1);

    // A device nobody listens at: the first block fails, EOI is put back.
    const int32 nobody = ibdev(0, 9, 0, 13, 1, 0);
    gRequests.clear();
    EXPECT_EQ(ibwrtf(nobody, file.path.c_str()), kErrCmpl);
    ExpectStatus(kErrCmpl, kGPIBErrNoListener, 0);
    // The failure comes before the last block, so here the switch back to 1 is a step of its own
    // after the failed write.
    EXPECT_EQ(Requests(), (std::vector<std::pair<uint32, int32>>{{kSbEot, 0}, {kSbWrt, 512}, {kSbEot, 1}}));

    // A file that cannot be opened or read is a system error; EOI is back.
    EXPECT_EQ(ibwrtf(dev, "/nonexistent/qbgpib"), kErrCmpl);
    ExpectStatus(kErrCmpl, kGPIBErrSystem, ENOENT);
    // Declared before the failure is armed, so no later test meets it even if this one ends early.
    AtScopeEnd disarm(FSysDisarm);
    // The first read of the file works and the second fails, which puts the error in the middle of
    // the transfer.
    FSysFailNth(2, EIO, kSysRead);
    EXPECT_EQ(ibwrtf(dev, file.path.c_str()), kErrCmpl);
    ExpectStatus(kErrCmpl, kGPIBErrSystem, EIO);
    ASSERT_EQ(ibask(dev, 4, &eot), kGPIBStaCmpl);
    EXPECT_EQ(eot, 1);
}

TEST_F(Gpib, ReadingIntoAFileStopsAfterTheBlockThatEndsTheMessage) {
    const std::string text = Pattern(1500);
    ASSERT_EQ(ibwrt(dev, text.data(), int32(text.size())), kGPIBStaCmpl);
    ScratchFile file("old contents");
    gRequests.clear();
    EXPECT_EQ(ibrdf(dev, file.path.c_str()), kGPIBStaCmpl | kGPIBStaEnd);
    ExpectStatus(kGPIBStaCmpl | kGPIBStaEnd, 0, 1500);
    EXPECT_EQ(file.Contents(), text);
    // Each read asks for 1024 bytes. The first fills its block, and the second gets the remaining
    // 476 and the end bit, after which no third read is made.
    EXPECT_EQ(Requests(), (std::vector<std::pair<uint32, int32>>{{kSbRd, 1024}, {kSbRd, 1024}}));

    // A read that times out keeps what came before it.
    EXPECT_EQ(ibrdf(dev, file.path.c_str()), kErrCmpl | kGPIBStaTimo);
    EXPECT_EQ(ibcnt, 0);
    // The file is emptied when it is opened, so the 1500 bytes of the transfer before are gone
    // even though nothing arrived.
    EXPECT_EQ(file.Contents(), "");

    // A file that cannot be made.
    EXPECT_EQ(ibrdf(dev, "/nonexistent/qbgpib"), kErrCmpl);
    // For ibrdf a file that cannot be created is a file error with count 0, whereas ibwrtf reports
    // a file it cannot open as a system error with errno.
    ExpectStatus(kErrCmpl, kGPIBErrFile, 0);

    // A file that does not take the bytes read is a failure, not a short
    // success.
    ASSERT_EQ(ibwrt(dev, text.data(), int32(text.size())), kGPIBStaCmpl);
    AtScopeEnd disarm(FSysDisarm);
    // The device read succeeds and storing its bytes fails, so the error must come from the file
    // and the count must be 0.
    FSysFailNth(1, ENOSPC, kSysWrite);
    EXPECT_EQ(ibrdf(dev, file.path.c_str()), kErrCmpl);
    ExpectStatus(kErrCmpl, kGPIBErrFile, 0);
}

namespace {
// The simulated board, but the second write of a call fails in the driver
// with a system error.
int gWrites = 0;
int SecondWriteFailsIoctl(int fd, unsigned long request, SbArg *arg) {
    // Only data writes are counted. The requests that switch EOI pass straight through and do not
    // move the failure to another block.
    if (request == kSbWrt && ++gWrites == 2) {
        arg->status = kErrCmpl;
        arg->error = kGPIBErrSystem;
        arg->count = ENXIO;
        return 0;
    }
    return kSimBoardDoor.ioctl(fd, request, arg);
}
const SbDoorTable kSecondWriteFailsDoor = {kSimBoardDoor.open, SecondWriteFailsIoctl, kSimBoardDoor.close,
                                           kSimBoardDoor.stat};
}  // namespace

// The count of a file sent is the bytes the device took: a write's system
// error number is no byte count, and EOI is back on.
TEST_F(Gpib, AWriteFailingWithASystemErrorLeavesItsNumberOutOfTheFilesCount) {
    ScratchFile file(Pattern(1300));
    ScopedHooks<const SbDoorTable *> failing(SbSetDoor, SbSetDoor, &kSecondWriteFailsDoor);
    // The counter is global, so it starts from 0 here for the second write of this test to be the
    // one that fails.
    ScopedValue<int> writes(gWrites, 0);
    EXPECT_EQ(ibwrtf(dev, file.path.c_str()), kErrCmpl);
    // The first block of 512 bytes went out. The ENXIO that the second write left in the count
    // field must not be added to it.
    ExpectStatus(kErrCmpl, kGPIBErrSystem, 512);
    int32 eot = -1;
    ASSERT_EQ(ibask(dev, 4, &eot), kGPIBStaCmpl);
    EXPECT_EQ(eot, 1);
}

// ---- The door ----

namespace {

// The flags of the last open, kept so that a test can check them.
int gOpenFlags = 0;
// The system's own calls, with /dev/null in place of the driver's node: a
// character device that takes no requests.
int NullOpen(const char *path, int flags) {
    gOpenFlags = flags;
    // Only the path of the driver node is sent to /dev/null. Opening another path fails as if
    // there were no such file.
    if (strcmp(path, kSbDriverPath) != 0) {
        errno = ENOENT;
        return -1;
    }
    return kDefaultSbDoor.open("/dev/null", flags);
}
const SbDoorTable kNullDoor = {NullOpen, kDefaultSbDoor.ioctl, kDefaultSbDoor.close, kDefaultSbDoor.stat};

}  // namespace

TEST(GpibSystemDoor, TheSystemsCallsReachTheNodesAndRefuseWhatIsNoDriver) {
    ScopedHooks<const SbDoorTable *> door(SbSetDoor, SbSetDoor, &kNullDoor);
    AtScopeEnd reset(GPIBRingReset);
    EXPECT_EQ(ibwait(0, 0), kErrCmpl);
    // The open succeeds, since /dev/null exists, and then the system's ioctl refuses the request
    // with ENOTTY.
    ExpectStatus(kErrCmpl, kGPIBErrSystem, ENOTTY);
    // O_CLOEXEC keeps the driver's descriptor from being inherited by programs that the process
    // starts.
    EXPECT_EQ(gOpenFlags, O_RDWR | O_CLOEXEC);
    // A name may be given with or without the /dev/ in front. Both lead to a character device and
    // pass the stat check, so it is the driver request that fails.
    for (const char *name : {"null", "/dev/null"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ibfind(name), -1);
        ExpectStatus(kErrCmpl, kGPIBErrSystem, ENOTTY);
    }

    // Names whose node is missing or no character device.
    ScratchFile plain("not a device");
    // In turn: a name with no node, an ordinary file, a name of 300 characters and a directory.
    for (const std::string &name : {std::string("qb-no-such-board"), plain.path, std::string(300, 'g'),
                                     std::string("/tmp")}) {
        SCOPED_TRACE(name);
        // Earlier calls left kGPIBErrSystem in iberr, so without this the check below could pass
        // on an old value.
        iberr = 99;
        EXPECT_EQ(ibfind(name.c_str()), -1);
        EXPECT_EQ(ibsta, kErrCmpl);
        EXPECT_EQ(iberr, kGPIBErrSystem);
        // For the same bad name ibbna reports a wrong argument, where ibfind reports a system
        // error.
        EXPECT_EQ(ibbna(0, name.c_str()), kErrCmpl);
        EXPECT_EQ(iberr, kGPIBErrArg);
    }
}

// Without a driver on this machine, a device cannot be opened and the
// status globals stay as they were.
TEST(GpibSystemDoor, WithoutTheDriverNodeADeviceCannotBeOpened) {
    struct stat st;
    // With a real driver node the open could succeed and the expectations would not hold.
    if (stat(kSbDriverPath, &st) == 0) GTEST_SKIP() << "this machine has a GPIB driver";
    ScopedHooks<const SbDoorTable *> door(SbSetDoor, SbSetDoor, &kDefaultSbDoor);
    AtScopeEnd reset(GPIBRingReset);
    // Values no call would leave together, to show that ibdev does not write the status globals
    // when the driver cannot be opened.
    ibsta = 0x1234;
    iberr = 56;
    ibcnt = ibcntl = 78;
    EXPECT_EQ(ibdev(0, 1, 0, 13, 1, 0), -1);
    ExpectStatus(0x1234, 56, 78);
    EXPECT_EQ(ibwait(0, 0), kErrCmpl);
    // A board call does report the failed open, with the system's error number as the count.
    ExpectStatus(kErrCmpl, kGPIBErrSystem, ENOENT);
}

namespace {

// The simulated board behind a door whose chosen call fails.
enum FailingCall { kFailNone, kFailOpen, kFailIoctl, kFailClose, kFailStat };
// Read at each call of the table, so a test can move the failure from one function to another
// without changing the table, which would close the driver.
FailingCall gFailing = kFailNone;
int gCloses = 0;
const SbDoorTable kFailingDoor = {
    [](const char *path, int flags) {
        // The comma expression sets errno first and then yields -1, as a failing system call does.
        return gFailing == kFailOpen ? (errno = EACCES, -1) : kSimBoardDoor.open(path, flags);
    },
    [](int fd, unsigned long request, SbArg *arg) {
        return gFailing == kFailIoctl ? (errno = EIO, -1) : kSimBoardDoor.ioctl(fd, request, arg);
    },
    [](int fd) {
        // Counted before the choice, so a close that fails is counted too.
        gCloses++;
        return gFailing == kFailClose ? (errno = EIO, -1) : kSimBoardDoor.close(fd);
    },
    [](const char *path, struct stat *st) {
        return gFailing == kFailStat ? (errno = EACCES, -1) : kSimBoardDoor.stat(path, st);
    },
};

}  // namespace

TEST(GpibFailingDoor, EachCallOfTheDoorFailingIsASystemErrorOrNoDescriptor) {
    SimBoardReset();
    AtScopeEnd reset([] {
        SimBoardReset();
        GPIBRingReset();
    });
    ScopedValue<FailingCall> failing(gFailing, kFailNone);
    {
        // The inner scope ends with the table being changed back, and that is what closes the
        // driver. The close must happen before gCloses is checked.
        ScopedHooks<const SbDoorTable *> door(SbSetDoor, SbSetDoor, &kFailingDoor);

        gFailing = kFailOpen;
        EXPECT_EQ(ibwait(0, 0), kErrCmpl);
        ExpectStatus(kErrCmpl, kGPIBErrSystem, EACCES);
        ibsta = 0x1234;
        // An ibdev that cannot open the driver leaves the globals alone. Further down, when the
        // open works and the request fails, the same call sets them.
        EXPECT_EQ(ibdev(0, 1, 0, 13, 1, 0), -1);
        EXPECT_EQ(ibsta, 0x1234) << "no driver: the globals stay";
        // The next request opens the driver again.
        gFailing = kFailNone;
        // The failed open was not remembered: this request tries again and succeeds.
        EXPECT_EQ(ibwait(0, 0), kGPIBStaCmpl | kGPIBStaCic);

        gFailing = kFailIoctl;
        EXPECT_EQ(ibwait(0, 0), kErrCmpl);
        ExpectStatus(kErrCmpl, kGPIBErrSystem, EIO);
        EXPECT_EQ(ibdev(0, 1, 0, 13, 1, 0), -1);
        ExpectStatus(kErrCmpl, kGPIBErrSystem, EIO);
        EXPECT_EQ(ibfind("gpib0"), -1);
        ExpectStatus(kErrCmpl, kGPIBErrSystem, EIO);

        gFailing = kFailStat;
        // The node is looked up before the driver is asked, so a failing stat stops ibfind even
        // though requests would work.
        EXPECT_EQ(ibfind("gpib0"), -1);
        EXPECT_EQ(ibsta, kErrCmpl);
        EXPECT_EQ(iberr, kGPIBErrSystem);
        EXPECT_EQ(ibbna(0, "gpib1"), kErrCmpl);
        EXPECT_EQ(iberr, kGPIBErrArg);

        // A close that fails when the door changes leaves nothing open: the
        // next door opens the driver afresh.
        gFailing = kFailClose;
        gCloses = 0;
    }
    // One close, although it failed: it is not tried again.
    EXPECT_EQ(gCloses, 1);
    gFailing = kFailNone;
    ScopedHooks<const SbDoorTable *> door(SbSetDoor, SbSetDoor, &kFailingDoor);
    EXPECT_EQ(ibwait(0, 0), kGPIBStaCmpl | kGPIBStaCic);
}

// The preference chooses the door at the first request: the simulated board
// when it is on, the system's calls otherwise.
TEST(GpibDoorChoice, ThePreferenceGpibSimulateChoosesTheSimulatedBoard) {
    // A null table means that none has been chosen yet, so the first request has to choose.
    ScopedHooks<const SbDoorTable *> unchosen(SbSetDoor, SbSetDoor, nullptr);
    AtScopeEnd reset([] {
        SimBoardReset();
        GPIBRingReset();
    });
    SimBoardReset();
    GPIBRingReset();
    {
        ScopedPreferences prefs("quarbit.gpib.simulate: True\n");
        ASSERT_EQ(ibdev(0, 1, 0, 13, 1, 0), kDev);
        EXPECT_EQ(ibwrt(kDev, "*IDN?\n", 6), kGPIBStaCmpl);
        char buf[64];
        EXPECT_EQ(ibrd(kDev, buf, 64), kGPIBStaCmpl | kGPIBStaEnd);
        EXPECT_EQ(std::string(buf, size_t(ibcnt)), kIdn);
        // SbSetDoor returns the table it replaces. This reads the choice just made and also clears
        // it, so the request after the scope has to choose again.
        EXPECT_EQ(SbSetDoor(nullptr), &kSimBoardDoor);
    }
    // The preference ended with its scope, so this request falls back on the system's calls.
    EXPECT_EQ(ibfind("gpib0"), -1);
    EXPECT_EQ(SbSetDoor(nullptr), &kDefaultSbDoor);
}

// ---- External code ----

extern "C" const SparcSymEntry QBSymTab[];

TEST_F(Gpib, ExternalCodeCallsTheEntriesAndReadsTheStatusGlobalsByName) {
    // The call returns the table that was in use, which the guard below puts back.
    const SparcSymEntry *before = ExtCodeSetSymTab(QBSymTab);
    AtScopeEnd restore([before] { ExtCodeSetSymTab(before); });
    // Variables and functions share one table of names, and each lookup must give the address of
    // the very object this program uses.
    EXPECT_EQ(LookupSparcSymTab("ibsta"), uintptr_t(&ibsta));
    EXPECT_EQ(LookupSparcSymTab("ibcntl"), uintptr_t(&ibcntl));
    EXPECT_EQ(LookupSparcSymTab("ibwrt"), uintptr_t(&ibwrt));
    EXPECT_EQ(LookupSparcSymTab("FindLstn"), uintptr_t(&FindLstn));
    // The same module in two forms, a relocatable object and a shared object. Both must load and
    // behave alike.
    for (const char *file : {"gpibmodule.o", "gpibmodule.so"}) {
        SCOPED_TRACE(file);
        std::ifstream in(std::string(QB_GPIB_MODULES_DIR) + "/" + file, std::ios::binary);
        // The extra parentheses around the first iterator keep the line from being read as the
        // declaration of a function.
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty());
        UHandle image = AZNewHandle(int32(bytes.size()));
        ASSERT_NE(image, nullptr);
        memcpy(*image, bytes.data(), bytes.size());
        ExtCodeRec *head = nullptr;
        const MgErr err = PrepExternalCode(image, &head, nullptr, nullptr, nullptr);
        // The image is disposed of before the error is checked, so an ASSERT that stops the test
        // does not leak it. The loaded code does not need it any more.
        AZDisposeHandle(image);
        ASSERT_EQ(err, mgNoErr);
        typedef int64 (*GpibMainProc)(int32);
        // The entry field points to a function pointer, so it is dereferenced once before the
        // call.
        const int64 got = (*static_cast<GpibMainProc *>(head->entry))(dev);
        // The module packs two results into one 64-bit value: ibsta in the upper half and the
        // count, 6 bytes for the query, in the lower half.
        EXPECT_EQ(int32(got >> 32), kGPIBStaCmpl);
        EXPECT_EQ(int32(got), 6);
        EXPECT_EQ(Instrument(1).lastMessage, "*IDN?\n");
        char buf[64];
        // Reading from the test's side shows that the module used the same open device. It also
        // takes the answer away before the next module runs.
        EXPECT_EQ(ibrd(dev, buf, 64), kGPIBStaCmpl | kGPIBStaEnd);
        EXPECT_EQ(std::string(buf, size_t(ibcnt)), kIdn);
        // Unloads the code, so it must come after the last use of head and its entry.
        ReleaseExternalCode(head);
    }
}
