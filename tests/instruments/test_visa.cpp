// Tests of the VISA layer against the project's own VISA library, copied
// into a temporary search folder: the search for the library (nowhere,
// the order of its places, a library without asynchronous entry points, a
// resource manager that fails), opening sessions of both kinds of resource
// and their refnums, GPIB sessions sharing their board's unit, closing and
// disposing, the lists of sessions and the run-time library's refnum test;
// reads and writes, synchronous and asynchronous, through their phases on a
// stepped clock with deadlines and aborts, their pinned strings and the
// counts the library reports; then, on the engine, a VI that talks to both
// instruments without holding a thread, and "cleanupVisa".
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "exec/runcontrol.h"
#include "exec/viaccess.h"
#include "exec/virecord.h"
#include "instruments/gpib_internal.h"
#include "instruments/gpibrt.h"
#include "instruments/gpibrt_internal.h"
#include "instruments/sbdoor.h"
#include "instruments/simboard.h"
#include "instruments/visa.h"
#include "instruments/visa_internal.h"
#include "instruments/visaio.h"
#include "platform/qberrors.h"
#include "platform/qbextcode.h"
#include "platform/qbmemory.h"
#include "platform/qbtime.h"
#include "runtime/fileref.h"
#include "runtime/rtservices.h"
#include "shell/appmanagers.h"
#include "tests/instruments/visatest.h"
#include "tests/instruments/instrtest.h"
#include "tests/loader/enginetest.h"
#include "tests/platform/platformtest.h"
#include "tests/platform/scopedhooks.h"
#include "tests/platform/waitlimit.h"
#include "tests/types/datatest.h"
#include "tests/types/typestest.h"
#include "tests/vilib/vilibtest.h"
#include "session_offsets.h"

namespace {

[[maybe_unused]] ::testing::Environment *const gEngineEnvironment =
    ::testing::AddGlobalTestEnvironment(new EngineEnvironment);

constexpr int32 kInvObject = int32(0xBFFF000E);
constexpr int32 kLibraryNotFound = int32(0xBFFF009E);
constexpr int32 kTmo = int32(0xBFFF0015);
constexpr int32 kRsrcNotFound = int32(0xBFFF0011);
constexpr int32 kInvRsrcName = int32(0xBFFF0012);
constexpr int32 kSystemError = int32(0xBFFF0000);
constexpr int32 kTermChar = 0x3FFF0005;
constexpr int32 kDevNotPresent = 0x3FFF007D;
constexpr uint32 kNever = 0xFFFFFFFF;
// The project's library's own attributes (tools/visa): the wait that hands
// out a job's completion, the terminations asked for, the jobs started.
constexpr uint32 kHoldWaits = 0x3FFF7F01;
constexpr uint32 kTerminations = 0x3FFF7F02;
constexpr uint32 kJobsStarted = 0x3FFF7F03;
const std::string kSocketIdn = "QUARBIT,SOCKET INSTRUMENT,0,1.0\n";
const std::string kGpibIdn5 = "QUARBIT,SIMULATED INSTRUMENT,5,1.0\n";
const std::string kPlatformBin = "/" QB_VXIPNP_PLATFORM "/bin/libvisa.so";

GPIBCallRec Record(int32 phase) {
    GPIBCallRec rec{};
    rec.phase = phase;
    return rec;
}

// ---- The library, called directly ----

uint32 LibAttr(uint32 session, uint32 attribute) {
    uint32 value = 0;
    EXPECT_EQ(QB_VISA_FN(viGetAttribute)(session, attribute, &value), 0) << std::hex << attribute;
    return value;
}
void SetLibAttr(uint32 session, uint32 attribute, uint64_t value) {
    EXPECT_EQ(QB_VISA_FN(viSetAttribute)(session, attribute, value), 0) << std::hex << attribute;
}
// Sends the identification query to the instrument of the session.
void Query(uint32 session) {
    ViUInt32 sent = 0;
    EXPECT_EQ(QB_VISA_FN(viWrite)(session, reinterpret_cast<const ViUInt8 *>("*IDN?\n"), 6, &sent), 0);
}
// A zero-time wait for a completion left on the session's queue.
int32 LeftOver(uint32 session) {
    ViEventType type = 0;
    ViEvent context = 0;
    const int32 st = QB_VISA_FN(viWaitOnEvent)(session, VI_EVENT_IO_COMPLETION, 0, &type, &context);
    if (context) QB_VISA_FN(viClose)(context);
    return st;
}

// The library session of a refnum.
uint32 Session(uint32 refnum) {
    uint32 session = 0;
    VCookieToSesn(refnum, &session);
    return session;
}

// Opens name with no refnum descriptor; the refnum (0 when none was made).
uint32 Open(const std::string &name, int32 expected = 0) {
    Str s(name);
    uint32 refnum = 0;
    EXPECT_EQ(VisaOpen(s.h, 0, 2000, nullptr, &refnum), expected) << name;
    return refnum;
}

// ---- The loader's door, recorded ----

std::vector<std::string> gTried;   // every path asked for
std::vector<std::string> gLoaded;  // the paths that loaded
std::vector<std::string> gClosed;  // the paths of the libraries closed
std::map<void *, std::string> gHandles;
// The failure faked for a path (its message; null: none); paths not listed
// are opened for real.
std::function<bool(const std::string &, const char **message)> gRefuse;
const char *gFakedMessage = nullptr;
bool gFaked = false;

void *RecordingDlopen(const char *file, int mode) {
    const std::string path = file ? file : "";
    gTried.push_back(path);
    const char *message = nullptr;
    if (gRefuse && gRefuse(path, &message)) {
        gFaked = true;
        gFakedMessage = message;
        return nullptr;
    }
    gFaked = false;
    void *h = kDefaultExtCodeSys.dlopen(file, mode);
    if (h) {
        gLoaded.push_back(path);
        gHandles[h] = path;
    }
    return h;
}
char *RecordingDlerror() {
    if (gFaked) {
        gFaked = false;
        return const_cast<char *>(gFakedMessage);
    }
    return kDefaultExtCodeSys.dlerror();
}
int RecordingDlclose(void *h) {
    gClosed.push_back(gHandles[h]);
    return kDefaultExtCodeSys.dlclose(h);
}

// The door recorded for one scope.
struct RecordedDoor {
    ScopedValue<ExtCodeSysTable> door{gExtCodeSys, [] {
                                          ExtCodeSysTable t = kDefaultExtCodeSys;
                                          t.dlopen = RecordingDlopen;
                                          t.dlerror = RecordingDlerror;
                                          t.dlclose = RecordingDlclose;
                                          return t;
                                      }()};
    RecordedDoor() { Clear(); }
    ~RecordedDoor() {
        Clear();
        gRefuse = nullptr;
    }
    static void Clear() {
        gTried.clear();
        gLoaded.clear();
        gClosed.clear();
    }
};

// The layer started for one scope.
struct Layer {
    Layer() { EXPECT_EQ(VisaInit(), mgNoErr); }
    ~Layer() { EXPECT_EQ(VUnInitVisa(), mgNoErr); }
};

// ---- A board 2 ----

// The simulated driver, with a board 2 that is its board 0 under another
// number: a device request for board 2 goes to board 0.
int BoardTwoIoctl(int fd, unsigned long request, SbArg *arg) {
    if (request == kSbDev && arg->ud == 2 && arg->buffer) {
        arg->ud = 0;
        static_cast<int32 *>(arg->buffer)[0] = 0;
    }
    return kSimBoardDoor.ioctl(fd, request, arg);
}
const SbDoorTable kBoardTwoDoor = {kSimBoardDoor.open, BoardTwoIoctl, kSimBoardDoor.close, kSimBoardDoor.stat};

// A queue element as far as a unit-access lock looks at one.
struct FakeClump {
    alignas(16) uint8 space[512] = {};
    QE qe{};
    FakeClump() {
        qe.magic = kMagicQELM;
        qe.ds = reinterpret_cast<DataSpace *>(space);
    }
};

// Each test starts with the project's library in a search folder of its
// own, the simulated board (with a board 2), the boards as at start, no
// preferences and the layer started; the layer is ended and the boards put
// back at the end.
class Visa : public ::testing::Test {
protected:
    void SetUp() override {
        ResetBoards();
        ASSERT_GT(Instrument().port(), 0);
        ASSERT_EQ(VisaInit(), mgNoErr);
    }
    void TearDown() override {
        EXPECT_EQ(VUnInitVisa(), mgNoErr);
        ResetBoards();
    }

    VisaRoot root{QB_VISA_LIBRARY};
    ScopedHooks<const SbDoorTable *> door{SbSetDoor, SbSetDoor, &kBoardTwoDoor};
    ScopedHooks<MilliSecsSource> clock{SetMilliSecsSource, SetMilliSecsSource, SteppedClock};
    ScopedPreferences prefs{""};
};

}  // namespace

// ---- The search for the library ----

// With no library in any place, every VISA routine answers "library not
// found" and searches again, in the order: the system's own search, the
// platform folder below $VXIPNPPATH, each folder of $LD_LIBRARY_PATH (an
// empty entry names none), the platform folder below /opt/vxipnp. Places
// whose variable is not set are left out. A library found last that cannot
// be loaded gives the loader's error instead. Each search says so in one
// debug line, which names the places tried and the loader's last message.
TEST(VisaSearch, WithNoLibraryEveryCallSearchesAgainAndAnswersNotFound) {
    RecordedDoor door;
    gRefuse = [](const std::string &, const char **message) {
        *message = nullptr;
        return true;
    };
    Layer layer;
    {
        EnvGuard vxi("VXIPNPPATH", "/vx");
        EnvGuard ld("LD_LIBRARY_PATH", "/a::/b");
        const std::vector<std::string> search = {"libvisa.so", "/vx" + kPlatformBin, "/a/libvisa.so",
                                                 "/b/libvisa.so", "/opt/vxipnp" + kPlatformBin};
        int32 access = -1, board = 0;
        uint32 refnum = 99, bytes = 99;
        Str s("x");
        GPIBCallRec rec = Record(kGPIBPhaseAsync);
        FakeClump clump;
        const std::vector<std::pair<const char *, std::function<int32()>>> calls = {
            {"LoadVisaLib", [] { return LoadVisaLib(); }},
            {"VisaOpen", [&] { return VisaOpen(s.h, 0, 0, nullptr, &refnum); }},
            {"VisaClose", [] { return VisaClose(0x10001); }},
            {"VisaAccess", [&] { return VisaAccess(0x10001, &access, &clump.qe, kUnitAcquire); }},
            {"VisaIsGPIB", [&] { return VisaIsGPIB(0x10001, &board); }},
            {"VNewRMSesn", [&] { return VNewRMSesn(&refnum); }},
            {"VisaRead", [&] { return VisaRead(0x10001, s.h, 10, &bytes, &rec); }},
            {"VisaWrite", [&] { return VisaWrite(0x10001, s.h, &bytes, &rec); }},
        };
        for (const auto &[name, call] : calls) {
            SCOPED_TRACE(name);
            gTried.clear();
            EXPECT_EQ(call(), kLibraryNotFound);
            EXPECT_EQ(gTried, search);
        }
        EXPECT_EQ(DebugLinesOf([] { LoadVisaLib(); }),
                  "No VISA library: tried libvisa.so, /vx" + kPlatformBin +
                      ", /a/libvisa.so, /b/libvisa.so, /opt/vxipnp" + kPlatformBin + "\n");
        EXPECT_EQ(access, kUnitGoOn);
        EXPECT_EQ(board, -1);
        EXPECT_EQ(refnum, 0u);
        EXPECT_EQ(bytes, 0u);
        EXPECT_EQ(rec.err, 0) << "the record is not written";
        EXPECT_EQ(s.text(), "x");
    }
    {
        EnvGuard vxi("VXIPNPPATH", nullptr);
        EnvGuard ld("LD_LIBRARY_PATH", nullptr);
        gTried.clear();
        EXPECT_EQ(LoadVisaLib(), kLibraryNotFound);
        EXPECT_EQ(gTried, (std::vector<std::string>{"libvisa.so", "/opt/vxipnp" + kPlatformBin}));
        // A file found last that is no library.
        gRefuse = [](const std::string &path, const char **message) {
            *message = path[0] == '/' ? "/opt/vxipnp/sun/bin/libvisa.so: invalid ELF header" : nullptr;
            return true;
        };
        int32 err = 0;
        EXPECT_EQ(DebugLinesOf([&] { err = LoadVisaLib(); }),
                  "No VISA library: tried libvisa.so, /opt/vxipnp" + kPlatformBin +
                      "; the last: /opt/vxipnp/sun/bin/libvisa.so: invalid ELF header\n");
        EXPECT_EQ(err, mgErrNotEnabled);
    }
    EXPECT_TRUE(gLoaded.empty());
}

// The first place that holds a library loads it and the search stops there:
// the folder below $VXIPNPPATH before $LD_LIBRARY_PATH, and the folders of
// $LD_LIBRARY_PATH in their order. Which library loaded shows in whether
// transfers became synchronous (the one without asynchronous entry points).
// The places tried before, which the loader could not open, are the
// search's course: no debug line gives the loader's message for them.
TEST(VisaSearch, TheFirstPlaceHoldingALibraryLoadsIt) {
    VisaRoot full(QB_VISA_LIBRARY);
    ScratchDir empty, noAsync, other;
    std::filesystem::copy_file(QB_VISA_NOASYNC_LIBRARY, noAsync / "libvisa.so");
    std::filesystem::copy_file(QB_VISA_LIBRARY, other / "libvisa.so");
    struct Case {
        const char *name;
        bool vxi;
        std::string ld;
        std::string loaded;
        int32 sync;
    };
    const Case cases[] = {
        {"$VXIPNPPATH first", true, noAsync.path, full.library(), 0},
        {"$LD_LIBRARY_PATH in order", false, empty.path + ":" + noAsync.path + ":" + other.path,
         noAsync / "libvisa.so", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordedDoor door;
        EnvGuard vxi("VXIPNPPATH", c.vxi ? full.root().c_str() : nullptr);
        EnvGuard ld("LD_LIBRARY_PATH", c.ld.c_str());
        Layer layer;
        int32 err = -1;
        const std::string lines = DebugLinesOf([&] { err = LoadVisaLib(); });
        ASSERT_EQ(err, 0);
        EXPECT_EQ(lines.find("cannot open shared object file"), std::string::npos) << lines;
        EXPECT_GT(gTried.size(), 1u) << "a place was tried before the one that loaded";
        EXPECT_EQ(gLoaded, std::vector<std::string>{c.loaded});
        EXPECT_EQ(gTried.back(), c.loaded);
        EXPECT_EQ(gVisa.sync.load(), c.sync);
        EXPECT_NE(gVisa.rmSession.load(), 0u);
        EXPECT_EQ(LoadVisaLib(), 0) << "loaded once";
        EXPECT_EQ(gLoaded.size(), 1u);
    }
}

// A library whose default resource manager cannot be opened gives that
// status to the call, is let go again, and the next call loads it again.
TEST(VisaSearch, AResourceManagerThatFailsLeavesNothingLoaded) {
    VisaRoot failing(QB_VISA_FAILRM_LIBRARY);
    RecordedDoor door;
    Layer layer;
    EXPECT_EQ(Open("GPIB0::5::INSTR", kSystemError), 0u);
    EXPECT_EQ(gVisa.rmSession.load(), 0u);
    EXPECT_EQ(gVisa.lib, nullptr);
    EXPECT_EQ(gClosed, std::vector<std::string>{failing.library()});
    EXPECT_EQ(LoadVisaLib(), kSystemError);
    EXPECT_EQ(gLoaded, (std::vector<std::string>{failing.library(), failing.library()}));
}

// A library without viReadAsync and viWriteAsync makes every read and write
// synchronous whatever "syncVisa" says, as "syncVisa" does with the full
// library: a transfer started in phase 1 is done in that one call, and the
// library starts no job.
TEST(VisaSearch, WithoutAsynchronousEntryPointsTransfersAreSynchronous) {
    struct Case {
        const char *library;
        const char *prefs;
        bool sync;
    };
    const Case cases[] = {
        {QB_VISA_NOASYNC_LIBRARY, "*syncVisa: False\n", true},
        {QB_VISA_LIBRARY, "*syncVisa: True\n", true},
        {QB_VISA_LIBRARY, "*syncVisa: False\n", false},
    };
    ASSERT_GT(Instrument().port(), 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.library) + " " + c.prefs);
        VisaRoot root(c.library);
        ScopedPreferences prefs(c.prefs);
        Layer layer;
        const uint32 refnum = Open(Instrument().Resource());
        ASSERT_NE(refnum, 0u);
        Str query("*IDN?\n"), answer("old");
        uint32 bytes = 0;
        GPIBCallRec rec = Record(kGPIBPhaseAsync);
        ASSERT_EQ(VisaWrite(refnum, query.h, &bytes, &rec), 0);
        EXPECT_EQ(rec.notDone, c.sync ? 0 : 1);
        if (!c.sync) continue;
        EXPECT_EQ(rec.err, 0);
        EXPECT_EQ(bytes, 6u);
        rec = Record(kGPIBPhaseAsync);
        ASSERT_EQ(VisaRead(refnum, answer.h, 200, &bytes, &rec), 0);
        EXPECT_EQ(rec.notDone, 0);
        EXPECT_EQ(rec.err, kTermChar);
        EXPECT_EQ(answer.text(), kSocketIdn);
        EXPECT_EQ(bytes, uint32(kSocketIdn.size()));
        EXPECT_EQ(LibAttr(Session(refnum), kJobsStarted), 0u);
    }
}

// Refnums made for sessions of external code before any library was loaded
// are freed with the layer's end (the leak check sees what is not).
TEST(VisaSearch, RecordsMadeWithoutALibraryGoAtTheEnd) {
    RecordedDoor door;
    gRefuse = [](const std::string &, const char **message) {
        *message = nullptr;
        return true;
    };
    Layer layer;
    uint32 refnum = 0;
    ASSERT_EQ(VNewSesn("made outside"_ps, nullptr, 5, &refnum), 0);
    EXPECT_EQ(VIsAVisaRefnum(refnum), 1);
    EXPECT_TRUE(gTried.empty()) << "no library needed";
}

// ---- Sessions ----

// An open reads the session's interface: a GPIB session is marked with its
// board (2 for "GPIB2"), any other has none. An open the library answers
// with a warning (nobody listens at the address) makes the refnum but does
// not look further; one it refuses makes none, nor one without a place for
// the refnum. The refnum keeps the name and the class of the refnum
// descriptor given.
TEST_F(Visa, OpenMarksGPIBSessionsWithTheirBoard) {
    struct Case {
        std::string name;
        int32 result;
        bool made;
        int32 board;
    };
    const Case cases[] = {
        {Instrument().Resource(), 0, true, -1},
        {"GPIB0::5::INSTR", 0, true, 0},
        {"gpib2::5::instr", 0, true, 2},
        {"GPIB0::7::INSTR", kDevNotPresent, true, -1},
        {"GPIB0::31::INSTR", kInvRsrcName, false, -1},
        {"TCPIP0::127.0.0.1::1::SOCKET", kRsrcNotFound, false, -1},
        {"", kInvRsrcName, false, -1},
    };
    const Bytes td = TD("refnum(6, name \"Instr\")");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Str name(c.name);
        uint32 refnum = 77;
        EXPECT_EQ(VisaOpen(name.h, 0, 2000, td.data(), &refnum), c.result);
        EXPECT_EQ(refnum != 0, c.made);
        EXPECT_EQ(VIsAVisaRefnum(refnum), c.made ? 1 : 0);
        if (!c.made) continue;
        int32 board = 99;
        EXPECT_EQ(VisaIsGPIB(refnum, &board), 0);
        EXPECT_EQ(board, c.board);
        const Sesn *s = VisaSesn(refnum);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(s->name + 1), s->name[0]), c.name);
        ASSERT_NE(s->classId, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(s->classId), 8), std::string("\0\6\5Instr", 8));
        EXPECT_EQ(VisaClose(refnum), 0);
    }
    int32 board = 99;
    EXPECT_EQ(VisaIsGPIB(0x10001, &board), kInvObject);
    EXPECT_EQ(board, -1);
    Str socket(Instrument().Resource());
    EXPECT_EQ(VisaOpen(socket.h, 0, 2000, nullptr, nullptr), mgErrArg) << "nowhere to put the refnum";
}

// VisaAccess holds a GPIB session through its board's unit, the one the
// GPIB routines take (GPIB2's is board 2's), and any other session through
// a lock of its own; a refnum that is not live answers "go on".
TEST_F(Visa, VisaAccessOfAGPIBSessionTakesItsBoardsUnit) {
    const uint32 gpib = Open("GPIB2::5::INSTR");
    const uint32 socket = Open(Instrument().Resource());
    ASSERT_NE(gpib, 0u);
    ASSERT_NE(socket, 0u);
    FakeClump a;
    int32 access = -1;
    EXPECT_EQ(VisaAccess(gpib, &access, &a.qe, kUnitAcquire), 0);
    EXPECT_EQ(access, kUnitOwned);
    ASSERT_NE(GPIBUnitAt(2), nullptr);
    EXPECT_EQ(GPIBUnitAt(2)->access.owner, &a.qe);
    EXPECT_EQ(GPIBUnitAt(0), nullptr);
    EXPECT_EQ(VisaSesn(gpib)->access, nullptr);
    EXPECT_EQ(VisaAccess(socket, &access, &a.qe, kUnitAcquire), 0);
    EXPECT_EQ(access, kUnitOwned);
    ASSERT_NE(VisaSesn(socket)->access, nullptr);
    EXPECT_EQ(VisaSesn(socket)->access->owner, &a.qe);
    for (uint32 refnum : {gpib, socket}) {
        EXPECT_EQ(VisaAccess(refnum, &access, &a.qe, kUnitRelease), 0);
        EXPECT_EQ(access, kUnitGoOn);
    }
    EXPECT_EQ(GPIBUnitAt(2)->access.owner, nullptr);
    EXPECT_EQ(VisaSesn(socket)->access->owner, nullptr);
    access = -1;
    EXPECT_EQ(VisaAccess(0x10001, &access, &a.qe, kUnitAcquire), kInvObject);
    EXPECT_EQ(access, kUnitGoOn);
}

// VisaClose closes the library's session and disposes of the refnum; a
// second close answers "invalid object". VDisposeSesn disposes of the
// refnum only: the library's session stays open. The record routines check
// their arguments.
TEST_F(Visa, CloseAndDisposeAndTheRecordsOfSessions) {
    const uint32 closed = Open(Instrument().Resource());
    const uint32 closedSession = Session(closed);
    ASSERT_NE(closedSession, 0u);
    EXPECT_EQ(VisaClose(closed), 0);
    EXPECT_EQ(VIsAVisaRefnum(closed), 0);
    uint32 tmo = 0;
    EXPECT_EQ(QB_VISA_FN(viGetAttribute)(closedSession, VI_ATTR_TMO_VALUE, &tmo), kInvObject);
    EXPECT_EQ(VisaClose(closed), kInvObject);

    const uint32 disposed = Open(Instrument().Resource());
    const uint32 kept = Session(disposed);
    EXPECT_EQ(VDisposeSesn(disposed), 0);
    EXPECT_EQ(VIsAVisaRefnum(disposed), 0);
    EXPECT_EQ(QB_VISA_FN(viGetAttribute)(kept, VI_ATTR_TMO_VALUE, &tmo), 0) << "still open";
    EXPECT_EQ(VDisposeSesn(disposed), mgErrArg);
    EXPECT_EQ(VDisposeSesn(0), mgErrArg);

    // A new refnum for the session the library kept.
    uint32 refnum = 77;
    EXPECT_EQ(VNewSesn("again"_ps, nullptr, kept, nullptr), mgErrArg);
    EXPECT_EQ(VNewSesn("again"_ps, nullptr, 0, &refnum), mgErrArg);
    EXPECT_EQ(refnum, 77u) << "set only when both are given";
    ASSERT_EQ(VNewSesn("again"_ps, nullptr, kept, &refnum), 0);
    uint32 session = 0;
    EXPECT_EQ(VCookieToSesn(refnum, &session), 0);
    EXPECT_EQ(session, kept);
    EXPECT_EQ(VCookieToSesn(refnum, nullptr), mgErrArg);
    EXPECT_EQ(VCookieToSesn(disposed, &session), mgErrArg);
    EXPECT_EQ(session, 0u);
    EXPECT_EQ(VisaClose(refnum), 0);
}

// The list of open sessions: empty, then every live refnum; a null handle
// is refused. A resource manager of its own ("RM") is one of them, and
// closing it leaves the default one working.
TEST_F(Visa, VGetAllOpenSessionsListsTheLiveRefnums) {
    UHandle list = DSNewHClr(4);
    AtScopeEnd free([&] { DSDisposeHandle(list); });
    auto listed = [&] {
        int32 n = 0;
        memcpy(&n, *list, 4);
        EXPECT_EQ(DSGetHandleSize(list), 4 + 4 * n);
        std::vector<uint32> refnums(size_t(std::max(n, 0)));
        if (n > 0) memcpy(refnums.data(), *list + 4, 4 * size_t(n));
        return refnums;
    };
    ASSERT_EQ(VGetAllOpenSessions(list), 0);
    EXPECT_TRUE(listed().empty());
    EXPECT_EQ(VGetAllOpenSessions(nullptr), mgErrArg);

    const uint32 socket = Open(Instrument().Resource());
    uint32 rm = 0;
    ASSERT_EQ(VNewRMSesn(&rm), 0);
    EXPECT_EQ(VNewRMSesn(nullptr), mgErrArg);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(VisaSesn(rm)->name + 1), VisaSesn(rm)->name[0]), "RM");
    EXPECT_NE(Session(rm), gVisa.rmSession.load());
    ASSERT_EQ(VGetAllOpenSessions(list), 0);
    std::vector<uint32> refnums = listed();
    std::sort(refnums.begin(), refnums.end());
    std::vector<uint32> expected = {socket, rm};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(refnums, expected);

    EXPECT_EQ(VisaClose(rm), 0);
    const uint32 another = Open(Instrument().Resource());
    EXPECT_NE(another, 0u);
    ASSERT_EQ(VGetAllOpenSessions(list), 0);
    EXPECT_EQ(listed().size(), 2u);
}

// Once the layer is registered, the run-time library's refnum test answers
// for VISA refnums of both kinds (6 and 10) from any thread: live sessions
// are refnums, closed ones and other values are not.
TEST_F(Visa, FPIsARefnumAsksTheSessions) {
    const RTUpperServices rt = RTUpperSetHooks(RTUpperServices{});
    const AppManagers app = AppManagersSetHooks(AppManagers{});
    AtScopeEnd restore([&] {
        RTUpperRestoreHooks(rt);
        AppManagersRestoreHooks(app);
    });
    const uint32 live = Open(Instrument().Resource());
    const uint32 closed = Open(Instrument().Resource());
    ASSERT_EQ(VisaClose(closed), 0);
    RTUpperRestoreHooks(RTUpperDefaultHooks());
    EXPECT_FALSE(FPIsARefnum(live, kRefKindVisa, 0)) << "not registered yet";
    InstrInstallVisa();
    std::vector<bool> answers;
    std::thread([&] {
        for (uint32 value : {live, closed, 0u})
            for (int32 kind : {kRefKindVisa, kRefKindIVI}) answers.push_back(FPIsARefnum(value, kind, 0));
        answers.push_back(FPIsARefnum(live, kRefKindAutomation, 0));
    }).join();
    EXPECT_EQ(answers, (std::vector<bool>{true, true, false, false, false, false, false}));
}

// ---- Reads and writes ----

namespace {

enum Direction { kRead, kWrite };

// One transfer, started in phase 1 and polled (phase 2) with the clock
// moving step ms before each poll, until it is done; at call abortAt
// (counting the polls from 1) an abort (phase 3) is made instead.
struct TransferCase {
    const char *name;
    Direction direction;
    bool gpib;        // the simulated GPIB instrument at address 5, else the socket one
    bool sync;        // "syncVisa"
    uint32 timeout;   // the session's time-out (ms)
    bool query;       // a read's answer asked for first
    uint32 hold;      // socket: the wait that hands out the completion
    int32 delay;      // GPIB: the instrument's delay (ms, -1 never)
    uint32 start;     // the clock at the start
    uint32 step;
    int32 abortAt;    // 0: none
    // What comes of it.
    int32 polls;
    int32 status;
    uint32 bytes;
    std::string text;  // a read's string ("old" before)
    uint32 terminations;
};

int32 Transfer(const TransferCase &c, uint32 refnum, Str &s, uint32 *bytes, GPIBCallRec *rec) {
    return c.direction == kRead ? VisaRead(refnum, s.h, 200, bytes, rec) : VisaWrite(refnum, s.h, bytes, rec);
}

}  // namespace

// Reads and writes of both kinds of session, synchronous and asynchronous:
// a transfer polled until its completion gives the string exactly the bytes
// read and the transfer's own status, also when the completion is found on
// the poll after the deadline; one still running at the deadline is
// terminated and times out; without a time-out only an abort ends it. The
// deadline holds across the clock's wrap. Each leaves its string free and
// no completion behind.
TEST_F(Visa, TransfersThroughTheirPhases) {
    const uint32 kSocketIdnBytes = uint32(kSocketIdn.size()), kGpibIdnBytes = uint32(kGpibIdn5.size());
    const TransferCase cases[] = {
        {"synchronous read", kRead, false, true, 2000, true, 0, 0, 1000, 0, 0, 0, kTermChar, kSocketIdnBytes,
         kSocketIdn, 0},
        {"synchronous write", kWrite, false, true, 2000, false, 0, 0, 1000, 0, 0, 0, 0, 6, "", 0},
        {"synchronous GPIB read", kRead, true, true, 2000, true, 0, 0, 1000, 0, 0, 0, 0, kGpibIdnBytes, kGpibIdn5, 0},
        {"read done at the second poll", kRead, false, false, 2000, true, 2, 0, 1000, 10, 0, 2, kTermChar,
         kSocketIdnBytes, kSocketIdn, 0},
        {"write done at the first poll", kWrite, false, false, 2000, false, 1, 0, 1000, 10, 0, 1, 0, 6, "", 0},
        {"completion found on the poll past the deadline", kRead, false, false, 100, true, 2, 0, 1000, 60, 0, 2,
         kTermChar, kSocketIdnBytes, kSocketIdn, 0},
        {"still running past the deadline", kRead, false, false, 100, false, kNever, 0, 1000, 60, 0, 2, kTmo, 0,
         "old", 1},
        {"no time-out: polled until the abort", kRead, false, false, VI_TMO_INFINITE, false, kNever, 0, 1000,
         1000000, 6, 5, 0, 0, "old", 1},
        {"deadline across the clock's wrap", kRead, false, false, 100, true, 2, 0, 0xFFFFFFF0u, 10, 0, 2, kTermChar,
         kSocketIdnBytes, kSocketIdn, 0},
        {"GPIB read done once the instrument's delay has passed", kRead, true, false, 2000, true, 0, 50, 1000, 20, 0,
         3, 0, kGpibIdnBytes, kGpibIdn5, 0},
        {"GPIB read that never ends, aborted", kRead, true, false, VI_TMO_INFINITE, true, 0, -1, 1000, 1000, 3, 2, 0,
         0, "old", 1},
    };
    for (const TransferCase &c : cases) {
        SCOPED_TRACE(c.name);
        ScopedPreferences prefs(c.sync ? "*syncVisa: True\n" : "*syncVisa: False\n");
        ASSERT_EQ(VisaInit(), mgNoErr);
        gNow = c.start;
        ASSERT_EQ(SimBoardSetDelay(0, 5, 0), mgNoErr);
        const uint32 refnum = Open(c.gpib ? "GPIB0::5::INSTR" : Instrument().Resource());
        ASSERT_NE(refnum, 0u);
        const uint32 vi = Session(refnum);
        SetLibAttr(vi, VI_ATTR_TMO_VALUE, c.timeout);
        if (!c.gpib) SetLibAttr(vi, kHoldWaits, c.hold);
        if (c.direction == kRead && c.query) Query(vi);
        ASSERT_EQ(SimBoardSetDelay(0, 5, c.delay), mgNoErr);
        Str s(c.direction == kRead ? "old" : "*IDN?\n");
        GPIBCallRec rec = Record(kGPIBPhaseAsync);
        uint32 bytes = 99;
        ASSERT_EQ(Transfer(c, refnum, s, &bytes, &rec), 0);
        int32 polls = 0;
        for (int32 call = 1; rec.notDone && call <= 20; call++) {
            gNow += c.step;
            rec.phase = call == c.abortAt ? kGPIBPhaseAbort : kGPIBPhasePoll;
            if (rec.phase == kGPIBPhasePoll) polls++;
            ASSERT_EQ(Transfer(c, refnum, s, &bytes, &rec), 0);
        }
        EXPECT_EQ(polls, c.polls);
        EXPECT_EQ(rec.notDone, 0);
        EXPECT_EQ(rec.err, c.status);
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_EQ(s.text(), c.direction == kRead ? c.text : "*IDN?\n");
        EXPECT_EQ(LibAttr(vi, kTerminations), c.terminations);
        EXPECT_EQ(LibAttr(vi, kJobsStarted), c.sync ? 0u : 1u);
        EXPECT_EQ(DSSetHandleSize(s.handle(), 64), mgNoErr) << "let go";
        if (!c.gpib) SetLibAttr(vi, kHoldWaits, 0);
        if (!c.sync) EXPECT_EQ(LeftOver(vi), kTmo) << "no completion left behind";
        EXPECT_EQ(VisaClose(refnum), 0);
    }
}

// Calls that start nothing: an abort with no transfer, a phase beyond the
// abort (both clear only the status), a refnum that is not live (the
// record untouched, no bytes), and a start the library refuses (its status
// in the record, the string as it was).
TEST_F(Visa, CallsThatStartNothing) {
    const uint32 refnum = Open(Instrument().Resource());
    ASSERT_NE(refnum, 0u);
    Str s("old");
    uint32 bytes = 99;

    GPIBCallRec rec = Record(kGPIBPhaseAbort);
    rec.err = 77;
    rec.notDone = 1;
    EXPECT_EQ(VisaRead(refnum, s.h, 10, &bytes, &rec), 0);
    EXPECT_EQ(rec.err, 0);
    EXPECT_EQ(rec.notDone, 0);
    EXPECT_EQ(LibAttr(Session(refnum), kTerminations), 0u);

    rec = Record(4);
    rec.err = 77;
    rec.notDone = 5;
    EXPECT_EQ(VisaRead(refnum, s.h, 10, &bytes, &rec), 0);
    EXPECT_EQ(rec.err, 0);
    EXPECT_EQ(rec.notDone, 5);

    GPIBCallRec untouched = Record(kGPIBPhaseAsync);
    untouched.err = 7;
    untouched.notDone = 8;
    untouched.deadline = 9;
    rec = untouched;
    bytes = 99;
    EXPECT_EQ(VisaRead(0x10001, s.h, 10, &bytes, &rec), kInvObject);
    EXPECT_EQ(memcmp(&rec, &untouched, sizeof rec), 0);
    EXPECT_EQ(bytes, 0u);

    // The library's session closed under the refnum: the completion event
    // cannot be enabled, so nothing starts.
    QB_VISA_FN(viClose)(Session(refnum));
    rec = Record(kGPIBPhaseAsync);
    const int32 size = DSGetHandleSize(s.handle());
    EXPECT_EQ(VisaRead(refnum, s.h, 10, &bytes, &rec), 0);
    EXPECT_EQ(rec.err, kInvObject);
    EXPECT_EQ(rec.notDone, 0);
    EXPECT_EQ(s.text(), "old");
    EXPECT_EQ(DSGetHandleSize(s.handle()), size);
    EXPECT_EQ(VDisposeSesn(refnum), 0);
}

// The string of a pending transfer is pinned: the VI can neither resize nor
// free it while the library may write into it. Disposed of meanwhile, it is
// freed once the transfer stops. The transfer stops, and its string is let
// go, at an abort, when the session's owner lets it go, and when the
// session is closed.
TEST_F(Visa, APendingTransferPinsItsString) {
    static std::vector<UHandle> freed;
    static MMDisposeWatchProc before = nullptr;
    freed.clear();
    before = MMSetDisposeWatcher([](UHandle h) {
        freed.push_back(h);
        if (before) before(h);
    });
    AtScopeEnd restore([] { MMSetDisposeWatcher(before); });
    enum { kAbort, kRelease, kClose };
    for (int32 how : {kAbort, kRelease, kClose}) {
        SCOPED_TRACE(how);
        freed.clear();
        const uint32 refnum = Open(Instrument().Resource());
        ASSERT_NE(refnum, 0u);
        const uint32 vi = Session(refnum);
        SetLibAttr(vi, VI_ATTR_TMO_VALUE, VI_TMO_INFINITE);
        FakeClump a;
        int32 access = -1;
        ASSERT_EQ(VisaAccess(refnum, &access, &a.qe, kUnitAcquire), 0);
        auto *s = new Str("old");
        AtScopeEnd gone([&] { delete s; });
        GPIBCallRec rec = Record(kGPIBPhaseAsync);
        uint32 bytes = 0;
        ASSERT_EQ(VisaRead(refnum, s->h, 100, &bytes, &rec), 0);
        ASSERT_EQ(rec.notDone, 1);
        const UHandle h = s->handle();
        EXPECT_EQ(DSSetHandleSize(h, 8), mgErrArg) << "pinned";
        ASSERT_EQ(MMWatchDispose(h), mgNoErr);
        EXPECT_EQ(DSDisposeHandle(h), mgNoErr);
        s->h = nullptr;
        EXPECT_TRUE(freed.empty()) << "the library may still write into it";
        if (how == kAbort) {
            rec.phase = kGPIBPhaseAbort;
            EXPECT_EQ(VisaRead(refnum, nullptr, 100, &bytes, &rec), 0);
        }
        if (how != kClose) {
            EXPECT_EQ(VisaAccess(refnum, &access, &a.qe, kUnitRelease), 0);
            EXPECT_EQ(LibAttr(vi, kTerminations), 1u);
            EXPECT_EQ(LeftOver(vi), kTmo) << "no completion left behind";
        }
        EXPECT_EQ(VisaClose(refnum), 0);
        EXPECT_EQ(freed, std::vector<UHandle>{h});
    }
}

namespace {

// A library whose transfers report more bytes than they were given: three
// bytes read, count + 5 reported; all written, count + 7 reported.
ViStatus OverReportingRead(ViSession, ViBuf buffer, ViUInt32 count, ViUInt32 *got) {
    memcpy(buffer, "abc", std::min<ViUInt32>(count, 3));
    *got = count + 5;
    return VI_SUCCESS;
}
ViStatus OverReportingWrite(ViSession, ViConstBuf, ViUInt32 count, ViUInt32 *got) {
    *got = count + 7;
    return VI_SUCCESS;
}
ViStatus ThreeBytesRead(ViSession, ViBuf buffer, ViUInt32 count, ViUInt32 *got) {
    memcpy(buffer, "abc", std::min<ViUInt32>(count, 3));
    *got = std::min<ViUInt32>(count, 3);
    return VI_SUCCESS;
}

}  // namespace

// Counts the library reports are kept within what the transfer was given:
// a read reported longer than asked for leaves the string as it was, a
// write's count is cut to the string's length; a count within the buffer
// sets the string's length.
TEST_F(Visa, CountsBeyondTheBufferAreTheLibrarysError) {
    ScopedPreferences sync("*syncVisa: True\n");
    ASSERT_EQ(VisaInit(), mgNoErr);
    const uint32 refnum = Open(Instrument().Resource());
    ASSERT_NE(refnum, 0u);
    ScopedValue<void *> read(gVisa.entries[kVisa_viRead], reinterpret_cast<void *>(&OverReportingRead));
    ScopedValue<void *> write(gVisa.entries[kVisa_viWrite], reinterpret_cast<void *>(&OverReportingWrite));
    Str s("the old text");
    uint32 bytes = 0;
    GPIBCallRec rec = Record(kGPIBPhaseSync);
    EXPECT_EQ(VisaRead(refnum, s.h, 10, &bytes, &rec), 0);
    EXPECT_EQ(s.text(), "abc old text") << "bytes overwritten, length kept";
    EXPECT_EQ(bytes, 10u);
    rec = Record(kGPIBPhaseSync);
    EXPECT_EQ(VisaWrite(refnum, s.h, &bytes, &rec), 0);
    EXPECT_EQ(bytes, 12u);
    gVisa.entries[kVisa_viRead] = reinterpret_cast<void *>(&ThreeBytesRead);
    rec = Record(kGPIBPhaseSync);
    EXPECT_EQ(VisaRead(refnum, s.h, 10, &bytes, &rec), 0);
    EXPECT_EQ(s.text(), "abc");
    EXPECT_EQ(DSGetHandleSize(s.handle()), 7);
    EXPECT_EQ(bytes, 3u);
}

// ---- On the engine ----

namespace {

constexpr auto kDeadline = kHangTime;

// VisaSession.vi opened from a scratch folder, its runs' user events posted
// to RunEvents.
struct SessionVI : MadeVIs {
    SessionVI() : MadeVIs(QB_VISAVIS_DIR, {{"session.vi", "VisaSession.vi"}}) {}
};

// The engine's tests run on the real clock and the simulated board.
class VisaOnEngine : public ::testing::Test {
protected:
    void SetUp() override {
        ResetBoards();
        ASSERT_GT(Instrument().port(), 0);
    }
    void TearDown() override { ResetBoards(); }
    VisaRoot root{QB_VISA_LIBRARY};
    ScopedHooks<const SbDoorTable *> door{SbSetDoor, SbSetDoor, &kSimBoardDoor};
};

}  // namespace

// A VI opens a GPIB and a socket session and, taking each through
// VisaAccess, writes the query and reads the answer, each transfer started
// and then polled by yielding, so that no thread waits for an instrument.
// With "cleanupVisa" on, the GPIB session is closed when the VI stops and
// the socket one stays open; with it off, both stay open.
TEST_F(VisaOnEngine, AVITalksToBothAndCleanupVisaClosesItsGPIBSession) {
    for (bool cleanup : {false, true}) {
        SCOPED_TRACE(cleanup);
        ScopedPreferences prefs(cleanup ? "*cleanupVisa: True\n" : "");
        Layer layer;
        SessionVI run;
        ASSERT_NE(run.vi, nullptr);
        UHandle dsh = run.dsh();
        SetString(*dsh + QBVI_socketName, Instrument().Resource());
        ASSERT_EQ(Go(dsh), 0);
        ASSERT_TRUE(RunEvents::ServeDone(kDeadline));
        EXPECT_EQ(Field<int32>(dsh, QBVI_ended), 1);
        EXPECT_EQ(Field<int32>(dsh, QBVI_gpibOpen), 0);
        EXPECT_EQ(Field<int32>(dsh, QBVI_socketOpen), 0);
        EXPECT_EQ(Field<int32>(dsh, QBVI_failures), 0);
        EXPECT_GE(Field<int32>(dsh, QBVI_polls), 4) << "every transfer pended";
        EXPECT_EQ(GetString(*dsh + QBVI_gpibAnswer), kGpibIdn5);
        EXPECT_EQ(GetString(*dsh + QBVI_socketAnswer), kSocketIdn);
        const uint32 gpib = Field<uint32>(dsh, QBVI_gpib), socket = Field<uint32>(dsh, QBVI_socket);
        EXPECT_EQ(VIsAVisaRefnum(gpib), cleanup ? 0 : 1);
        EXPECT_EQ(VIsAVisaRefnum(socket), 1);
        GPIBUnit *u = GPIBUnitAt(0);
        ASSERT_NE(u, nullptr);
        EXPECT_EQ(u->access.owner, nullptr) << "the board is free again";
    }
}
