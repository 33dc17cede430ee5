// Tests of the Ethernet GPIB link and back end, each scenario against one
// qbgpibenet controller process on loopback (port 5000 redirected to it
// through the socket door, host names scripted behind it): the
// configuration file and its faults, boards and devices of the file, every
// request with its fields, reads ended early, resends, signal notices and
// urgent bytes, the operations refused, ibconfig and ibask, ibdiag, file
// transfers, a controller that breaks off, sends bad packets or goes
// silent, and the GPIB run-time routines on an Ethernet board, a VI among
// them aborted while it waits for a silent controller.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "instruments/enetgpib.h"
#include "instruments/enetlink.h"
#include "instruments/enetlink_internal.h"
#include "instruments/gpib.h"
#include "instruments/gpib_internal.h"
#include "instruments/gpibrt.h"
#include "instruments/gpibrt_internal.h"
#include "instruments/sbdoor.h"
#include "instruments/simboard.h"
#include "platform/qbdevice.h"
#include "platform/qbfile_sys.h"
#include "platform/qbmemory.h"
#include "platform/qbnet_sys.h"
#include "tests/instruments/gpibvis.h"
#include "tests/instruments/instrtest.h"
#include "tests/loader/enginetest.h"
#include "tests/platform/fakeresolver.h"
#include "tests/platform/scopedhooks.h"
#include "shell/appmanagers.h"
#include "read_offsets.h"

extern char **environ;

namespace {

[[maybe_unused]] ::testing::Environment *const gEngineEnvironment =
    ::testing::AddGlobalTestEnvironment(new EngineEnvironment);

constexpr int32 kCmpl = kGPIBStaCmpl;
constexpr int32 kErrCmpl = kGPIBStaErr | kGPIBStaCmpl;
constexpr int32 kBoardUd = 0x4000;  // board 0's descriptor
const std::string kIdn5 = "QUARBIT,SIMULATED INSTRUMENT,5,1.0\n";

// ---- The configuration file ----

struct Record {
    int8 board;
    uint8 device;
    uint16 flags;
    uint8 pad, sad, eos, spare5, tmo, spare7;
    std::string name, host;
};
Record BoardRecord(const std::string &name, const std::string &host) {
    return {-1, 0, 0x0001, 0, 0, 0, 0, 13, 0, name, host};
}
Record DeviceRecord(const std::string &name, int8 board, uint8 pad) {
    return {board, 1, 0x0001, pad, 0, 0, 0, 13, 0, name, ""};
}

void Put32(std::string &out, uint32 v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += char(v >> shift);
}

// The file's bytes, written out field by field: the counts, then each
// record of 90 bytes.
std::string ConfigBytes(int32 boards, int32 devices, const std::vector<Record> &records) {
    std::string out;
    Put32(out, uint32(boards));
    Put32(out, uint32(devices));
    for (const Record &r : records) {
        std::string rec(90, '\0');
        rec[0] = char(r.board);
        rec[1] = char(r.device);
        rec[2] = char(r.flags >> 8);
        rec[3] = char(r.flags);
        rec[4] = char(r.pad);
        rec[5] = char(r.sad);
        rec[6] = char(r.eos);
        rec[7] = char(r.spare5);
        rec[8] = char(r.tmo);
        rec[9] = char(r.spare7);
        rec.replace(10, std::min<size_t>(r.name.size(), 15), r.name, 0, 15);
        rec.replace(25, std::min<size_t>(r.host.size(), 65), r.host, 0, 65);
        out += rec;
    }
    return out;
}

// The configuration most scenarios use: board 0 on the controller "ctl",
// board 1 local; the devices dev1 and dev5 of board 0, an orphan without a
// board, and 18 device entries for ibdev.
constexpr int32 kBoards = 2;
constexpr int32 kDevices = 21;
constexpr int32 kDev5 = 3, kOrphan = 4, kLastDevice = kBoards + kDevices - 1;
std::string StandardConfig() {
    std::vector<Record> r = {BoardRecord("gpib0", "ctl"), BoardRecord("gpib1", ""), DeviceRecord("dev1", 0, 1),
                             DeviceRecord("dev5", 0, 5), DeviceRecord("orphan", -1, 2)};
    for (int32 i = 0; i < 18; i++) r.push_back(DeviceRecord("eth" + std::to_string(i), 0, 0));
    return ConfigBytes(kBoards, kDevices, r);
}

// ---- The controller ----

// One qbgpibenet process, listening on a free port of loopback, its
// requests logged to a file; ended when the scope ends.
class Controller {
public:
    Controller(const std::vector<std::string> &options, const std::string &log) : log_(log) {
        std::vector<std::string> args = {QB_GPIBENET_PATH, "-p", "0", "-l", log};
        args.insert(args.end(), options.begin(), options.end());
        std::vector<char *> argv;
        for (std::string &a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0) return;
        if (pipe2(out, O_CLOEXEC) != 0) {
            close(in[0]);
            close(in[1]);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        input_ = in[1];
        // Its first lines name its ports.
        std::string text;
        pollfd p{out[0], POLLIN, 0};
        while (pid_ > 0 && text.find("\n") == std::string::npos && poll(&p, 1, 30000) == 1) {
            char buf[64];
            const ssize_t n = read(out[0], buf, sizeof buf);
            if (n <= 0) break;
            text.append(buf, size_t(n));
        }
        close(out[0]);
        unsigned port = 0;
        if (sscanf(text.c_str(), "port %u", &port) == 1) port_ = uint16(port);
    }
    ~Controller() {
        if (input_ >= 0) close(input_);
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Controller(const Controller &) = delete;
    Controller &operator=(const Controller &) = delete;

    uint16 port() const { return port_; }
    // Ends the process at once: its connections close. From any thread.
    void Kill() const {
        if (pid_ > 0) kill(pid_, SIGKILL);
    }

    // What it logged: "req HEX", "list HEX" and "data HEX" lines without
    // their connection, in order.
    std::vector<std::string> Log() const {
        std::vector<std::string> lines;
        std::ifstream in(log_);
        for (std::string line; std::getline(in, line);) {
            const size_t space = line.find(' ');
            if (space != std::string::npos) lines.push_back(line.substr(space + 1));
        }
        return lines;
    }
    // The lines logged since the last call.
    std::vector<std::string> NewLines() {
        std::vector<std::string> all = Log();
        std::vector<std::string> fresh(all.begin() + std::min(seen_, all.size()), all.end());
        seen_ = all.size();
        return fresh;
    }

private:
    std::string log_;
    pid_t pid_ = -1;
    int input_ = -1;
    uint16 port_ = 0;
    size_t seen_ = 0;
};

// The port connections to kEnetPort go to, and the last address asked.
std::atomic<uint16> gControllerPort{0};
std::atomic<uint32> gAskedAddress{0};
std::atomic<uint16> gAskedPort{0};

int RedirectConnect(int fd, const sockaddr *addr, socklen_t len) {
    if (addr && addr->sa_family == AF_INET && len >= socklen_t(sizeof(sockaddr_in))) {
        sockaddr_in to;
        memcpy(&to, addr, sizeof to);
        gAskedAddress = to.sin_addr.s_addr;
        gAskedPort = ntohs(to.sin_port);
        if (ntohs(to.sin_port) == kEnetPort) to.sin_port = htons(gControllerPort);
        return kDefaultNetSys.connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to);
    }
    return kDefaultNetSys.connect(fd, addr, len);
}

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const std::string &value) : name_(name) {
        if (const char *old = getenv(name)) old_ = old, had_ = true;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char *name_;
    std::string old_;
    bool had_ = false;
};

std::string MakeTempDir() {
    char dir[] = "/tmp/qbenetXXXXXX";
    return mkdtemp(dir) ? dir : "";
}

void WriteFile(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string ReadFileText(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Hex(const void *bytes, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; i++) {
        const uint8 b = static_cast<const uint8 *>(bytes)[i];
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// A log line written with spaces between its fields for the reader.
std::string L(std::string line) {
    std::string out;
    for (char c : line)
        if (c != ' ') out += c;
    const size_t colon = out.find(':');
    return colon == std::string::npos ? out : out.substr(0, colon) + " " + out.substr(colon + 1);
}

void ExpectStatus(int32 sta, int32 err, int32 cnt) {
    EXPECT_EQ(ibsta, sta);
    EXPECT_EQ(iberr, err);
    EXPECT_EQ(ibcnt, cnt);
    EXPECT_EQ(ibcntl, cnt);
}

const GPIBConfEntry &Entry(int32 index) { return EnetCurrentTable()->entries[index]; }

// Each scenario: the host "ctl" resolving to loopback, connections to
// port 5000 going to the scenario's controller, the configuration file in a
// folder of its own, the simulated board as the local board, and
// everything of the link, the ring and the units put back at the end.
class EnetGpib : public ::testing::Test {
protected:
    EnetGpib() {
        resolver.Name("ctl", {"127.0.0.1"});
        gNetSys.connect = RedirectConnect;
        WriteFile(path, StandardConfig());
    }
    void SetUp() override {
        ASSERT_FALSE(dir.empty());
        EnetLinkReset();
        GPIBRingReset();
        SimBoardReset();
    }

    // Starts the scenario's controller with options.
    void Start(const std::vector<std::string> &options = {}) {
        controller = std::make_unique<Controller>(options, dir + "/log");
        ASSERT_NE(controller->port(), 0) << "the controller did not start";
        gControllerPort = controller->port();
    }

    // Board 0 and the device at address 5 of it, opened over Ethernet.
    void OpenBoardAndDevice() {
        bd = ibfind("gpib0");
        ASSERT_EQ(bd, kBoardUd);
        ASSERT_FALSE(ibsta & kGPIBStaErr);
        dev = ibdev(0, 5, 0, 13, 1, 0);
        ASSERT_EQ(dev, kBoardUd + kLastDevice);
        ASSERT_FALSE(ibsta & kGPIBStaErr);
        controller->NewLines();
    }

    std::string ReadAnswer(int32 ud, int32 count = 100) {
        std::string out(size_t(count), '\0');
        ibrd(ud, out.data(), count);
        out.resize(size_t(std::clamp(ibcnt, 0, count)));
        return out;
    }

    FakeResolver resolver;
    ScopedValue<NetSysTable> net{gNetSys};
    ScopedHooks<const SbDoorTable *> door{SbSetDoor, SbSetDoor, &kSimBoardDoor};
    std::string dir = MakeTempDir();
    std::string path = dir + "/gpibrc";
    ScopedEnv conf{"GPIBCONF", path};
    AtScopeEnd removeDir{[this] {
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }};
    AtScopeEnd reset{[] {
        GPIBOffline();  // the units, then every connection of the link
        GPIBRingReset();
        SimBoardReset();
    }};
    std::unique_ptr<Controller> controller;
    int32 bd = -1, dev = -1;
};

}  // namespace

// ---- The configuration file ----

// Without the file every board is local; the Ethernet find reports 229 as a
// system error, so ibfind falls back to the local board.
TEST_F(EnetGpib, WithoutTheFileEveryBoardIsLocalAndEthernetCallsReport229) {
    ScopedEnv none("GPIBCONF", dir + "/missing");
    for (int32 board = 0; board < 8; board++) EXPECT_EQ(test_gpib_enet_connection(board), 0) << board;
    EXPECT_EQ(egfind("gpib0"), -1);
    ExpectStatus(kGPIBStaErr, 0, 229);
    EXPECT_EQ(egrd(kBoardUd, nullptr, 0), kGPIBStaErr);
    EXPECT_EQ(ibcnt, 229);
    EXPECT_EQ(ibfind("gpib0"), 0) << "the simulated local board";
    EXPECT_FALSE(ibsta & kGPIBStaErr);
    EXPECT_EQ(resolver.Lookups(), 0);
}

// A file that cannot be read, or whose counts do not match its size, or are
// negative or too many, is no configuration: every board stays local, the
// file is read again at the next call, and with debugging on a debug line
// names the file and why, once while the reason stays the same. A FIFO in
// its place is refused without waiting for a writer.
TEST_F(EnetGpib, ADamagedFileIsRefusedAndNamedWithItsReason) {
    const std::string good = ConfigBytes(1, 0, {BoardRecord("gpib0", "ctl")});
    std::string tooLarge = ConfigBytes(0x4001, 0, {});
    tooLarge.resize(8 + size_t(0x4001) * 90, '\0');
    const std::string fifo = dir + "/fifo", folder = dir + "/folder", missing = dir + "/missing";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const struct {
        const char *what;
        std::string file;   // the file GPIBCONF names
        std::string bytes;  // written to path when file is path
        int32 failRead;     // an error the file door gives its first read, or 0
        std::string why;
    } cases[] = {
        {"missing", missing, "", 0, "it cannot be opened: No such file or directory"},
        {"a folder", folder, "", 0, "it is a folder"},
        {"a FIFO", fifo, "", 0, "it is no regular file"},
        {"unreadable", path, good, EIO, "it cannot be read: Input/output error"},
        {"empty", path, "", 0, "it holds 0 bytes, fewer than the 8 of its counts"},
        {"a header cut short", path, good.substr(0, 6), 0, "it holds 6 bytes, fewer than the 8 of its counts"},
        {"a record cut short", path, good.substr(0, good.size() - 1), 0,
         "its counts of 1 boards and 0 devices make 98 bytes, but it holds 97"},
        {"a byte more than the counts say", path, good + '\0', 0,
         "its counts of 1 boards and 0 devices make 98 bytes, but it holds 99"},
        {"counts beyond the file", path, ConfigBytes(2, 0, {BoardRecord("gpib0", "ctl")}), 0,
         "its counts of 2 boards and 0 devices make 188 bytes, but it holds 98"},
        {"no records for the devices counted", path, ConfigBytes(0, 3, {}), 0,
         "its counts of 0 boards and 3 devices make 278 bytes, but it holds 8"},
        {"a negative count", path, ConfigBytes(1, -1, {BoardRecord("gpib0", "ctl")}), 0,
         "its counts of 1 boards and -1 devices are not both 0 or more"},
        {"negative boards", path, ConfigBytes(-5, 0, {}), 0,
         "its counts of -5 boards and 0 devices are not both 0 or more"},
        {"more entries than descriptors can name", path, ConfigBytes(0x4001, 0, {}), 0,
         "its counts of 16385 boards and 0 devices pass the 16384 entries a configuration holds"},
        {"counts at the top of the range", path, ConfigBytes(0x7FFFFFFF, 0x7FFFFFFF, {}), 0,
         "its counts of 2147483647 boards and 2147483647 devices pass the 16384 entries a configuration holds"},
        {"larger than any configuration", path, tooLarge, 0,
         "it holds 1474658 bytes, more than a configuration of 16384 entries"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EnetLinkReset();
        ScopedEnv conf("GPIBCONF", c.file);
        if (c.file == path) WriteFile(path, c.bytes);
        if (c.failRead) FSysFailNth(1, c.failRead, kSysRead);
        AtScopeEnd disarm(FSysDisarm);
        int32 local = -1;
        const std::string lines = DebugLinesOf([&] {
            local = EndsWithinTenSeconds(fifo, "the read of the file", [] { return ibfind("gpib0"); });
            // An injected failure is spent: the file would be read whole.
            if (!c.failRead) ibfind("gpib0");
        });
        EXPECT_EQ(local, 0) << "the simulated local board";
        EXPECT_EQ(EnetCurrentTable(), nullptr);
        const std::string line =
            "GPIB Ethernet: the configuration file \"" + c.file + "\" is not used, " + c.why + "; every board is local";
        EXPECT_NE(lines.find(line), std::string::npos) << lines;
        EXPECT_EQ(lines.find(line), lines.rfind(line)) << "named once";
        if (c.failRead) continue;
        EXPECT_EQ(egfind("gpib0"), -1);
        EXPECT_EQ(ibcnt, 229);
    }
    WriteFile(path, good);
    EXPECT_EQ(test_gpib_enet_connection(0), 1) << "read again once it is whole";
}

// A name of 15 characters and a host of 65 fill their fields without a NUL:
// each is cut at its field. Hosts are resolved once, when the file is read,
// not on every call; a board without a host, or whose host does not
// resolve, is local.
TEST_F(EnetGpib, FieldsAreCutAtTheirLengthAndHostsResolvedOnce) {
    const std::string name15 = "ABCDEFGHIJKLMNO", host65(65, 'h');
    resolver.Name(host65, {"127.0.0.1"});
    WriteFile(path, ConfigBytes(3, 0,
                                {BoardRecord(name15 + "PQ", host65 + "xyz"), BoardRecord("local", ""),
                                 BoardRecord("nowhere", "nowhere.invalid")}));
    for (int32 i = 0; i < 50; i++) {
        EXPECT_EQ(test_gpib_enet_connection(0), 1);
        EXPECT_EQ(test_gpib_enet_connection(1), 0);
        EXPECT_EQ(test_gpib_enet_connection(2), 0);
        EXPECT_EQ(test_gpib_enet_connection(3), 0);
    }
    EXPECT_EQ(resolver.Asked(), (std::vector<std::string>{host65, "nowhere.invalid"}));
    EXPECT_EQ(EnetFindName(name15.c_str()), 0);
    EXPECT_EQ(EnetFindName((name15 + "P").c_str()), 3) << "no entry: the number of entries";
}

// ---- Boards and devices ----

// Board 0 is served by the controller at port 5000 of its host's address,
// board 1 by the local board. Opening the board sends its configuration, the
// board's open option and the online request.
TEST_F(EnetGpib, BoardZeroIsServedByItsControllerAndBoardOneStaysLocal) {
    Start();
    EXPECT_EQ(test_gpib_enet_connection(0), 1);
    EXPECT_EQ(test_gpib_enet_connection(1), 0);
    EXPECT_EQ(ibfind("gpib0"), kBoardUd);
    EXPECT_FALSE(ibsta & kGPIBStaErr);
    EXPECT_EQ(gAskedAddress.load(), htonl(INADDR_LOOPBACK));
    EXPECT_EQ(gAskedPort.load(), 5000);
    EXPECT_EQ(controller->NewLines(), (std::vector<std::string>{
                                          L("req: 07 00 0001 00 00 00 00 0d 00 0400"),
                                          L("req: 06 c8 0100 00000000 0000 0000"),
                                          L("req: 12 01 0000 00000000 0000 0000"),
                                      }));
    EXPECT_EQ(ibfind("gpib1"), 1) << "the simulated board's own descriptor";
    EXPECT_EQ(ibsic(1) & kGPIBStaErr, 0);
    EXPECT_TRUE(controller->NewLines().empty());

    const int32 enetDev = ibdev(0, 5, 0, 13, 1, 0);
    EXPECT_EQ(enetDev, kBoardUd + kLastDevice);
    EXPECT_EQ(ibwrt(enetDev, "*IDN?\n", 6), kCmpl);
    EXPECT_EQ(ibcnt, 6);
    EXPECT_EQ(ReadAnswer(enetDev), kIdn5);
    EXPECT_EQ(ibsta, kCmpl | kGPIBStaEnd);
}

// A named device opens on its board's controller with its own
// configuration, then its board's; ibdev takes device entries from the last
// down, and a device taken offline gives its entry back. A device of no
// board does not open, and ibfind then tries the local board.
TEST_F(EnetGpib, NamedDevicesAndTheDeviceEntriesIbdevTakes) {
    Start();
    const int32 d5 = ibfind("dev5");
    EXPECT_EQ(d5, kBoardUd + kDev5);
    EXPECT_FALSE(ibsta & kGPIBStaErr);
    EXPECT_EQ(controller->NewLines(), (std::vector<std::string>{
                                          L("req: 07 01 0001 05 00 00 00 0d 00 0400"),
                                          L("req: 07 00 0001 00 00 00 00 0d 00 0400"),
                                          L("req: 12 01 0000 00000000 0000 0000"),
                                      }));
    EXPECT_EQ(ibwrt(d5, "*IDN?\n", 6), kCmpl);
    EXPECT_EQ(ReadAnswer(d5), kIdn5);
    controller->NewLines();

    const int32 a = ibdev(0, 1, 0, 13, 1, 0), b = ibdev(0, 2, 0x61, 11, 0, 0x140A);
    EXPECT_EQ(a, kBoardUd + kLastDevice);
    EXPECT_EQ(b, kBoardUd + kLastDevice - 1);
    // EOT off and the EOS modes go into the flags; the secondary address
    // marks the primary.
    const std::vector<std::string> lines = controller->NewLines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[3], L("req: 07 01 0014 82 61 0a 00 0b 00 0400"));
    // A device its controller refuses gives no descriptor and its entry back.
    EXPECT_EQ(ibdev(0, 31, 0, 13, 1, 0), -1);
    EXPECT_EQ(ibsta & kGPIBStaErr, kGPIBStaErr);
    EXPECT_EQ(Entry(kLastDevice - 2).socket, -1);
    EXPECT_EQ(ibonl(a, 0), kCmpl);
    EXPECT_EQ(Entry(kLastDevice).socket, -1);
    EXPECT_EQ(ibdev(0, 1, 0, 13, 1, 0), kBoardUd + kLastDevice);

    EXPECT_EQ(egfind("orphan"), kBoardUd + kOrphan);
    EXPECT_EQ(iberr, kGPIBErrNoBoard);
    EXPECT_EQ(ibfind("orphan"), -1) << "no local node either";
    EXPECT_EQ(ibdev(2, 1, 0, 13, 1, 0), -1) << "board 2 is neither";
}

// ---- Every request ----

// Each call sends its request with its fields in place, and the lists and
// data after it; results come back where the caller asked.
TEST_F(EnetGpib, EveryRequestCarriesItsFields) {
    Start();
    OpenBoardAndDevice();
    uint8 byte = 0xEE;
    int16 word = -7;
    int32 value = -7;
    char buf[128] = {};
    int16 results[8] = {};
    const std::string idnQuery = "*IDN?\n";
    const int16 none[] = {kGPIBNoAddr}, five[] = {5, kGPIBNoAddr}, oneFive[] = {1, 5, kGPIBNoAddr},
                pads[] = {1, 2, 4, kGPIBNoAddr};
    struct Case {
        const char *what;
        std::function<int32()> call;
        std::vector<std::string> lines;
        int32 err = -1;  // the iberr of a failing call, -1 when it must not fail
        std::function<void()> check = nullptr;
    };
    const Case cases[] = {
        {"ibclr", [&] { return ibclr(dev); }, {L("req: 04 00 0000 00000000 0000 0000")}},
        {"ibtrg", [&] { return ibtrg(dev); }, {L("req: 20 00 0000 00000000 0000 0000")}},
        {"ibloc", [&] { return ibloc(dev); }, {L("req: 10 00 0000 00000000 0000 0000")}},
        {"ibllo", [&] { return ibllo(dev); }, {L("req: 0e 00 0000 00000000 0000 0000")}},
        {"iblock", [&] { return iblock(bd); }, {L("req: 11 00 0000 00000000 0000 0000")}},
        {"ibunlock", [&] { return ibunlock(bd); }, {L("req: 21 00 0000 00000000 0000 0000")}},
        {"ibcac is on or off", [&] { return ibcac(bd, 7); }, {L("req: 03 01 0000 00000000 0000 0000")}},
        {"ibgts", [&] { return ibgts(bd, 0); }, {L("req: 0a 00 0000 00000000 0000 0000")}},
        {"ibist", [&] { return ibist(bd, 1); }, {L("req: 0c 01 0000 00000000 0000 0000")}},
        {"ibrsc", [&] { return ibrsc(bd, 1); }, {L("req: 18 01 0000 00000000 0000 0000")}},
        {"ibsre", [&] { return ibsre(bd, 2); }, {L("req: 1d 01 0000 00000000 0000 0000")}},
        {"ibdma", [&] { return ibdma(bd, 1); }, {L("req: 4d 01 0000 00000000 0000 0000")}},
        {"ibrsv", [&] { return ibrsv(bd, 0x41); }, {L("req: 1a 41 0000 00000000 0000 0000")}},
        {"ibeot answers the setting before", [&] { return ibeot(dev, 1); }, {L("req: 09 01 0000 00000000 0000 0000")},
         -1, [] { EXPECT_EQ(iberr, 1); }},
        {"ibpad", [&] { return ibpad(dev, 5); }, {L("req: 13 05 0000 00000000 0000 0000")}, -1,
         [] { EXPECT_EQ(iberr, 5); }},
        {"ibsad", [&] { return ibsad(dev, 0); }, {L("req: 1b 00 0000 00000000 0000 0000")}},
        {"ibtmo", [&] { return ibtmo(dev, 13); }, {L("req: 1f 0d 0000 00000000 0000 0000")}, -1,
         [] { EXPECT_EQ(iberr, 13); }},
        {"ibppc", [&] { return ibppc(dev, 0); }, {L("req: 15 00 0000 00000000 0000 0000")}},
        {"ibeos: the modes, then the byte", [&] { return ibeos(dev, 0x140A); }, {L("req: 08 14 0a00 00000000 0000 0000")}},
        {"ibeos back", [&] { return ibeos(dev, 0); }, {L("req: 08 00 0000 00000000 0000 0000")}},
        {"ibwait", [&] { return ibwait(dev, 0x0100); }, {L("req: 22 00 0100 00000000 0000 0000")}},
        {"ibonl", [&] { return ibonl(bd, 1); }, {L("req: 12 01 0000 00000000 0000 0000")}},
        {"ibconfig", [&] { return ibconfig(dev, 6, 1); }, {L("req: 06 06 0100 00000000 0000 0000")}},
        {"ibask", [&] { return ibask(dev, 1, &value); }, {L("req: 4e 01 0000 00000000 0000 0000")}, -1,
         [&] { EXPECT_EQ(value, 5); }},
        {"ibrsp", [&] { return ibrsp(dev, &byte); }, {L("req: 19 00 0000 00000000 0000 0000")}, -1,
         [&] { EXPECT_EQ(byte, 0); }},
        {"ibrpp", [&] { return ibrpp(bd, &byte); }, {L("req: 17 00 0000 00000000 0000 0000")}, -1,
         [&] { EXPECT_EQ(byte, 0); }},
        {"iblines", [&] { return iblines(bd, &word); }, {L("req: 0d 00 0000 00000000 0000 0000")}, -1,
         [&] { EXPECT_EQ(word & 0xFF, 0xFF); }},
        {"ibln finds a listener", [&] { return ibln(bd, 5, 0, &word); }, {L("req: 0f 05 0000 00000000 0000 0000")},
         -1, [&] { EXPECT_EQ(word, 1); }},
        {"ibln with a secondary address", [&] { return ibln(bd, 7, 0x60, &word); },
         {L("req: 0f 87 6000 00000000 0000 0000")}, -1, [&] { EXPECT_EQ(word, 0); }},
        {"ibwrt to a device", [&] { return ibwrt(dev, idnQuery.data(), 6); },
         {L("req: 23 00 0000 00000006 0000 0000"), L("data: 2a49444e3f0a")}, -1, [] { EXPECT_EQ(ibcnt, 6); }},
        {"ibrd from a device", [&] { return ibrd(dev, buf, 100); }, {L("req: 16 00 0000 00000064 0000 0000")}, -1,
         [&] {
             EXPECT_EQ(ibcnt, 35);
             EXPECT_EQ(std::string(buf, 35), kIdn5);
         }},
        {"ibcmd", [&] { return ibcmd(bd, "\x3f\x25", 2); },
         {L("req: 05 00 0000 00000002 0000 0000"), L("data: 3f25")}},
        {"ibwrt through the board", [&] { return ibwrt(bd, "*TRG\n", 5); },
         {L("req: 02 00 0000 00000005 0000 0000"), L("data: 2a5452470a")}},
        {"ibrd through the board, with no talker", [&] { return ibrd(bd, buf, 4); },
         {L("req: 01 00 0000 00000004 0000 0000")}, kGPIBErrAborted},
        {"egwrtkey", [&] { return egwrtkey(bd, "key", 3); },
         {L("req: 42 00 0000 00000003 0000 0000"), L("data: 6b6579")}},
        {"egrdkey", [&] { return egrdkey(bd, buf, 32); }, {L("req: 41 00 0000 00000020 0000 0000")}, -1,
         [&] { EXPECT_EQ(std::string(buf, size_t(ibcnt)), "key"); }},
        {"ibpct", [&] { return ibpct(dev); }, {L("req: 14 00 0000 00000000 0000 0000")}},
        {"SendIFC", [&] { return SendIFC(0); }, {L("req: 1c 00 0000 00000000 0000 0000")}},
        {"SendLLO", [&] { return SendLLO(0); }, {L("req: 43 00 0000 00000000 0000 0000")}},
        {"DevClear", [&] { return DevClear(0, 5); },
         {L("req: 28 00 0002 00000000 0000 0000"), L("list: 0005")}},
        {"DevClearList with an empty list: the request alone", [&] { return DevClearList(0, none); },
         {L("req: 28 00 0000 00000000 0000 0000")}},
        {"EnableLocal", [&] { return EnableLocal(0, five); }, {L("req: 29 00 0002 00000000 0000 0000"), L("list: 0005")}},
        {"EnableRemote", [&] { return EnableRemote(0, oneFive); },
         {L("req: 2a 00 0004 00000000 0000 0000"), L("list: 00010005")}},
        {"PPollUnconfig", [&] { return PPollUnconfig(0, five); },
         {L("req: 2f 00 0002 00000000 0000 0000"), L("list: 0005")}},
        {"ResetSys", [&] { return ResetSys(0, five); }, {L("req: 33 00 0002 00000000 0000 0000"), L("list: 0005")}},
        {"SetRWLS", [&] { return SetRWLS(0, five); }, {L("req: 37 00 0002 00000000 0000 0000"), L("list: 0005")}},
        {"Trigger", [&] { return Trigger(0, 5); }, {L("req: 39 00 0002 00000000 0000 0000"), L("list: 0005")}},
        {"TriggerList", [&] { return TriggerList(0, oneFive); },
         {L("req: 39 00 0004 00000000 0000 0000"), L("list: 00010005")}},
        {"PPollConfig", [&] { return PPollConfig(0, 5, 3, 0); }, {L("req: 2e 00 0005 00030000 0000 0000")}},
        {"PPoll", [&] { return PPoll(0, &word); }, {L("req: 17 00 0000 00000000 0000 0000")}, -1,
         [&] { EXPECT_EQ(word, 1 << 2) << "the instrument at 5, not asking for service, answers on line 3"; }},
        {"TestSRQ", [&] { return TestSRQ(0, &word); }, {L("req: 22 00 0000 00000000 0000 0000")}, -1,
         [&] { EXPECT_EQ(word, 0); }},
        {"WaitSRQ", [&] { return WaitSRQ(0, &word); }, {L("req: 22 00 5000 00000000 0000 0000")}, -1,
         [&] { EXPECT_EQ(word, 0); }},
        {"AllSpoll", [&] { return AllSpoll(0, oneFive, results); },
         {L("req: 27 00 0004 00000000 0000 0000"), L("list: 00010005")}, -1, [&] {
             EXPECT_EQ(results[0], 0);
             EXPECT_EQ(results[1], 0);
             EXPECT_EQ(ibcnt, 2);
         }},
        {"ReadStatusByte", [&] { return ReadStatusByte(0, 5, &word); },
         {L("req: 27 00 0002 00000000 0000 0000"), L("list: 0005")}, -1, [&] { EXPECT_EQ(word, 0); }},
        {"TestSys", [&] { return TestSys(0, five, results); },
         {L("req: 38 00 0002 00000000 0000 0000"), L("list: 0005")}},
        {"FindLstn", [&] { return FindLstn(0, pads, results, 5); },
         {L("req: 2b 00 0006 00050000 0000 0000"), L("list: 000100020004")}, -1, [&] {
             EXPECT_EQ(ibcnt, 2);
             EXPECT_EQ(results[0], 1);
             EXPECT_EQ(results[1], 2);
         }},
        {"FindRQS when nobody asks", [&] { return FindRQS(0, oneFive, &word); },
         {L("req: 2c 00 0004 00000000 0000 0000"), L("list: 00010005")}, kGPIBErrNotFound},
        {"Send", [&] { return Send(0, 5, "*IDN?", 5, kGPIBNLEnd); },
         {L("req: 34 00 0001 00000005 0000 0002"), L("list: 0005"), L("data: 2a49444e3f")}},
        {"Receive", [&] { return Receive(0, 5, buf, 100, kGPIBStopEnd); },
         {L("req: 31 00 0100 00000064 0000 0005")}, -1, [&] { EXPECT_EQ(std::string(buf, size_t(ibcnt)), kIdn5); }},
        {"SendSetup", [&] { return SendSetup(0, five); }, {L("req: 36 00 0002 00000000 0000 0000"), L("list: 0005")}},
        {"SendDataBytes", [&] { return SendDataBytes(0, "*IDN?\n", 6, kGPIBDabEnd); },
         {L("req: 35 00 0002 00000006 0000 0000"), L("data: 2a49444e3f0a")}},
        {"ReceiveSetup", [&] { return ReceiveSetup(0, 5); }, {L("req: 32 00 0005 00000000 0000 0000")}},
        {"RcvRespMsg", [&] { return RcvRespMsg(0, buf, 100, kGPIBStopEnd); },
         {L("req: 30 00 0100 00000064 0000 0000")}, -1, [&] { EXPECT_EQ(std::string(buf, size_t(ibcnt)), kIdn5); }},
        {"SendCmds", [&] { return SendCmds(0, "\x3f", 1); }, {L("req: 05 00 0000 00000001 0000 0000"), L("data: 3f")}},
        {"PassControl", [&] { return PassControl(0, 5); }, {L("req: 2d 00 0005 00000000 0000 0000")}},
        {"SendIFC takes control back", [&] { return SendIFC(0); }, {L("req: 1c 00 0000 00000000 0000 0000")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int32 sta = c.call();
        EXPECT_EQ(sta, ibsta);
        if (c.err < 0) {
            EXPECT_FALSE(ibsta & kGPIBStaErr) << "iberr " << iberr << ", ibcnt " << ibcnt;
        } else {
            EXPECT_TRUE(ibsta & kGPIBStaErr);
            EXPECT_EQ(iberr, c.err);
        }
        EXPECT_EQ(controller->NewLines(), c.lines);
        if (c.check) c.check();
    }
}

// ---- Reads, resends, notices ----

// A read whose data ends before its count ends at the end packet; a last
// reply that counts more than the caller asked for, or than came, is kept
// to what came.
TEST_F(EnetGpib, AReadEndsAtTheEndPacketAndItsCountStaysWithinWhatCame) {
    Start({"-f", "22:over:1000"});
    OpenBoardAndDevice();
    ASSERT_EQ(ibwrt(dev, "*IDN?\n", 6), kCmpl);
    std::string buf(100, '#');
    EXPECT_EQ(ibrd(dev, buf.data(), 100), kCmpl | kGPIBStaEnd);
    EXPECT_EQ(ibcnt, 35) << "the controller counted 1035";
    EXPECT_EQ(ibcntl, 35);
    EXPECT_EQ(buf.substr(0, 35), kIdn5);
    EXPECT_EQ(buf.substr(35), std::string(65, '#'));
    // A read with the same answer again, now without the fault: the stream
    // is where it should be.
    ASSERT_EQ(ibwrt(dev, "*IDN?\n", 6), kCmpl);
    EXPECT_EQ(ReadAnswer(dev, 10), kIdn5.substr(0, 10));
    EXPECT_EQ(ibsta, kCmpl);
    EXPECT_EQ(ReadAnswer(dev), kIdn5.substr(10));
}

// A megabyte written to the instrument comes back whole in one read, in
// many packets each way. The connection sets no send buffer size: the
// system's grows with the traffic, and a fixed one smaller than a loopback
// segment makes each segment of a large write wait out a retransmission
// time-out, which timing alone does not show reliably.
namespace {
std::atomic<int> gSendBufferSets{0};
int CountingSetsockopt(int fd, int level, int name, const void *value, socklen_t len) {
    if (level == SOL_SOCKET && name == SO_SNDBUF) gSendBufferSets++;
    return kDefaultNetSys.setsockopt(fd, level, name, value, len);
}
}  // namespace

TEST_F(EnetGpib, AMegabyteCrossesTheLinkBothWays) {
    gSendBufferSets = 0;
    gNetSys.setsockopt = CountingSetsockopt;
    Start();
    OpenBoardAndDevice();
    constexpr int32 kBytes = 1 << 20;
    std::string out(size_t(kBytes), '\0');
    for (int32 i = 0; i < kBytes; i++) out[size_t(i)] = char('a' + i % 26);
    EXPECT_EQ(ibwrt(dev, out.data(), kBytes), kCmpl);
    EXPECT_EQ(ibcnt, kBytes);
    std::string in(size_t(kBytes), '#');
    EXPECT_EQ(ibrd(dev, in.data(), kBytes) & kGPIBStaErr, 0);
    EXPECT_EQ(ibcnt, kBytes);
    EXPECT_TRUE(in == out) << "the bytes read differ from those written";
    EXPECT_EQ(gSendBufferSets.load(), 0);
}

// A reply that asks for its request again gets the identical 12 bytes again;
// a controller that asks without end gets 16 resends and then the call fails
// with a system error, the link still in step.
TEST_F(EnetGpib, AResendRepeatsTheRequestAndSixteenAreTheMost) {
    Start({"-f", "32:resend:2", "-f", "4:resend:1000"});
    OpenBoardAndDevice();
    const std::string trg = L("req: 20 00 0000 00000000 0000 0000"), clr = L("req: 04 00 0000 00000000 0000 0000");
    EXPECT_EQ(ibtrg(dev), kCmpl);
    EXPECT_EQ(controller->NewLines(), std::vector<std::string>(3, trg));
    EXPECT_EQ(ibclr(dev), kGPIBStaErr);
    ExpectStatus(kGPIBStaErr, 0, EPROTO);
    EXPECT_EQ(controller->NewLines(), std::vector<std::string>(17, clr));
    EXPECT_EQ(ibtrg(dev), kCmpl);
    EXPECT_EQ(controller->NewLines(), std::vector<std::string>(1, trg));
}

// A signal notice in the middle of a reply is printed, and the reply is
// still read whole: the call has the controller's status, and the next call
// finds the stream in step.
TEST_F(EnetGpib, ASignalNoticeInsideAReplyIsPrintedAndTheReplyReadWhole) {
    Start({"-f", "32:signal:30"});
    OpenBoardAndDevice();
    testing::internal::CaptureStdout();
    const int32 sta = ibtrg(dev);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(sta, kCmpl);
    EXPECT_EQ(printed, "SIG number 0x1e was rcvd\n");
    ASSERT_EQ(ibwrt(dev, "*IDN?\n", 6), kCmpl);
    EXPECT_EQ(ReadAnswer(dev), kIdn5);
}

// ---- Urgent bytes ----

namespace {

int gSignalPipe[2] = {-1, -1};
void NoteSignal(int32 sig) {
    const uint8 byte = uint8(sig);
    [[maybe_unused]] ssize_t n = write(gSignalPipe[1], &byte, 1);
}

// The signals that reached the process within ms milliseconds.
std::string SignalsSeen(int ms) {
    std::string seen;
    pollfd p{gSignalPipe[0], POLLIN, 0};
    while (poll(&p, 1, ms) == 1) {
        uint8 byte;
        if (read(gSignalPipe[0], &byte, 1) != 1) break;
        seen += char(byte);
        ms = 0;
    }
    return seen;
}

}  // namespace

// The urgent byte of the signal registered with ibsgnl is raised in the
// process.
TEST_F(EnetGpib, AnUrgentByteOfTheRegisteredSignalIsRaised) {
    ASSERT_EQ(pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK), 0);
    AtScopeEnd closePipe{[] {
        close(gSignalPipe[0]);
        close(gSignalPipe[1]);
    }};
    ASSERT_EQ(SetSignalHandler(SIGUSR1, NoteSignal, 1), 0);
    AtScopeEnd detach{[] { SetSignalHandler(SIGUSR1, NoteSignal, 0); }};
    Start();
    OpenBoardAndDevice();
    EXPECT_EQ(ibsgnl(bd, SIGUSR1) & kGPIBStaErr, 0);
    EXPECT_EQ(controller->NewLines(), (std::vector<std::string>{L("req: 25 00 000a 00000000 0000 0000")}));
    ASSERT_TRUE(EnetWaitUrgent(1, 20000));
    EXPECT_EQ(EnetUrgentSeen().raised, 1u);
    EXPECT_EQ(SignalsSeen(20000), std::string(1, char(SIGUSR1)));
}

// An urgent byte that is not the registered signal (here 9, which would end
// the process) is logged and dropped.
TEST_F(EnetGpib, AnUrgentByteOfAnotherSignalIsDropped) {
    Start({"-u", "9"});
    OpenBoardAndDevice();
    EXPECT_EQ(ibsgnl(bd, SIGUSR1) & kGPIBStaErr, 0);
    ASSERT_TRUE(EnetWaitUrgent(1, 20000));
    EXPECT_EQ(EnetUrgentSeen().raised, 0u);
    EXPECT_EQ(EnetUrgentSeen().dropped, 1u);
    EXPECT_EQ(ibtrg(dev), kCmpl) << "and the process goes on";
}

// ---- Refusals, settings and diagnostics ----

// Asynchronous transfers, ibpoke and ibstop are refused once the descriptor
// is usable, without a request; ibxtrc is refused by the dispatch.
TEST_F(EnetGpib, AsynchronousTransfersPokeAndStopAreRefused) {
    Start();
    OpenBoardAndDevice();
    char buf[8] = {};
    const struct {
        const char *what;
        std::function<int32()> call;
    } cases[] = {
        {"ibrda", [&] { return ibrda(dev, buf, 8); }},   {"ibwrta", [&] { return ibwrta(dev, "x", 1); }},
        {"ibcmda", [&] { return ibcmda(bd, "x", 1); }},  {"ibpoke", [&] { return ibpoke(dev, 1, 1); }},
        {"ibstop", [&] { return ibstop(dev); }},         {"ibxtrc", [&] { return ibxtrc(dev, buf, 8); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(), kErrCmpl);
        ExpectStatus(kErrCmpl, kGPIBErrNotSupported, 0);
    }
    EXPECT_TRUE(controller->NewLines().empty());
    // A device entry without a connection is no device.
    ASSERT_EQ(ibonl(dev, 0), kCmpl);
    EXPECT_EQ(egrda(dev, buf, 8), kErrCmpl);
    EXPECT_EQ(iberr, kGPIBErrNoBoard);
}

// ibconfig sends on/off options as 0 or 1 and refuses values beyond a byte
// without a request; ibask asks the options the controller answers and
// refuses the others by kind.
TEST_F(EnetGpib, ConfigAndAskValues) {
    Start();
    OpenBoardAndDevice();
    EXPECT_EQ(ibconfig(dev, 7, 5), kCmpl);
    EXPECT_EQ(controller->NewLines(), (std::vector<std::string>{L("req: 06 07 0100 00000000 0000 0000")}));
    EXPECT_EQ(ibconfig(dev, 3, 300), kErrCmpl);
    ExpectStatus(kErrCmpl, kGPIBErrArg, 0);
    EXPECT_EQ(ibconfig(dev, 7, -1), kErrCmpl);
    EXPECT_EQ(iberr, kGPIBErrArg);
    EXPECT_TRUE(controller->NewLines().empty());
    int32 value = -1;
    EXPECT_EQ(ibask(dev, 6, &value), kErrCmpl);
    EXPECT_EQ(iberr, kGPIBErrArg);
    EXPECT_EQ(ibask(dev, 21, &value), kErrCmpl);
    EXPECT_EQ(iberr, kGPIBErrNotSupported);
    EXPECT_EQ(ibask(dev, 520, &value), kErrCmpl);
    EXPECT_EQ(iberr, kGPIBErrNotSupported);
    EXPECT_EQ(value, -1);
    EXPECT_TRUE(controller->NewLines().empty());
    EXPECT_EQ(ibask(dev, 3, &value), kCmpl);
    EXPECT_EQ(value, 13) << "the device's time-out code";
    EXPECT_EQ(ibask(dev, 7, &value), kCmpl);
    EXPECT_EQ(value, 1) << "the option set above";
}

// ibdiag gives the identification block and, beyond its 16 bytes, the
// controller's 90 bytes of data, which it asks for only then.
TEST_F(EnetGpib, DiagGivesTheIdentificationBlockThenTheControllersData) {
    Start();
    OpenBoardAndDevice();
    uint8 buf[200];
    memset(buf, 0xEE, sizeof buf);
    EXPECT_EQ(ibdiag(bd, buf, 10), kCmpl);
    EXPECT_EQ(ibcnt, 10);
    EXPECT_TRUE(controller->NewLines().empty());
    EXPECT_EQ(ibdiag(bd, buf, 20), kCmpl);
    ExpectStatus(kCmpl, iberr, 20);
    EXPECT_EQ(Hex(buf, 20), "0072312e32" + std::string(22, '0') + "71626770");
    EXPECT_EQ(Hex(buf, 21).substr(40), "ee");
    EXPECT_EQ(controller->NewLines(), (std::vector<std::string>{L("req: 0b 00 0000 00000000 0000 0000")}));
    EXPECT_EQ(ibdiag(bd, buf, 200), kCmpl);
    EXPECT_EQ(ibcnt, 106);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buf) + 16, 10), "qbgpibenet");
    EXPECT_EQ(ibdiag(bd, buf, -1), kErrCmpl);
    EXPECT_EQ(iberr, kGPIBErrArg);
}

// ibwrtf sends a file in 512-byte blocks with EOI off until the last;
// ibrdf reads the instrument's answer back into a file in 512-byte blocks
// until the message ends.
TEST_F(EnetGpib, FileTransfersGoInBlocksWithEOIOnlyOnTheLast) {
    Start();
    OpenBoardAndDevice();
    std::string text;
    for (int32 i = 0; text.size() < 1299; i++) text += char('a' + i % 26);
    text += '\n';
    WriteFile(dir + "/out", text);
    EXPECT_EQ(ibwrtf(dev, (dir + "/out").c_str()), kCmpl);
    EXPECT_EQ(ibcnt, 1300);
    std::vector<std::string> codes;
    for (const std::string &line : controller->NewLines()) codes.push_back(line.substr(0, 8));
    EXPECT_EQ(codes, (std::vector<std::string>{"req 0900", "req 2300", "data 616", "req 2300", "data 737",
                                               "req 0901", "req 2300", "data 6b6"}));
    EXPECT_EQ(ibrdf(dev, (dir + "/in").c_str()), kCmpl | kGPIBStaEnd);
    EXPECT_EQ(ibcnt, 1300);
    EXPECT_EQ(ReadFileText(dir + "/in"), text);
    EXPECT_EQ(controller->NewLines().size(), 3u) << "three reads of 512 bytes";
    EXPECT_EQ(ibrdf(dev, (dir + "/no/such/folder").c_str()), kErrCmpl);
    EXPECT_EQ(iberr, kGPIBErrFile);
    EXPECT_EQ(ibwrtf(dev, (dir + "/missing").c_str()), kGPIBStaErr);
    ExpectStatus(kGPIBStaErr, 0, ENOENT);
}

// A file that does not take the message's last bytes fails the call, and the
// status still says the message ended.
TEST_F(EnetGpib, AFileThatFailsOnTheLastBlockKeepsTheEndOfTheMessage) {
    Start();
    OpenBoardAndDevice();
    ASSERT_EQ(ibwrt(dev, "short\n", 6), kCmpl);
    AtScopeEnd disarm(FSysDisarm);
    FSysFailNth(1, ENOSPC, kSysWrite);
    EXPECT_EQ(ibrdf(dev, (dir + "/in").c_str()), kErrCmpl | kGPIBStaEnd);
    ExpectStatus(kErrCmpl | kGPIBStaEnd, kGPIBErrFile, 0);
}

// ---- A controller that breaks the link ----

// A controller that closes its connection in the middle of a packet fails
// the call with a system error and closes the entry; the device's
// descriptor is no device after that, while board 0 connects again.
TEST_F(EnetGpib, TheControllerClosingMidPacketFailsTheCallAndTheBoardReconnects) {
    Start({"-f", "22:close"});
    OpenBoardAndDevice();
    ASSERT_EQ(ibwrt(dev, "*IDN?\n", 6), kCmpl);
    char buf[64];
    EXPECT_EQ(ibrd(dev, buf, 64), kGPIBStaErr);
    ExpectStatus(kGPIBStaErr, 0, ECONNRESET);
    EXPECT_EQ(Entry(kLastDevice).socket, -1);
    EXPECT_EQ(ibtrg(dev), kErrCmpl);
    EXPECT_EQ(iberr, kGPIBErrNoBoard);
    ASSERT_EQ(ibsic(bd), kGPIBStaCmpl | kGPIBStaCic) << "its connection never broke";
    EnetCloseEntry(0);
    EXPECT_EQ(ibsic(0) & kGPIBStaErr, 0) << "a board index connects again";
    EXPECT_GE(Entry(0).socket, 0);
}

// A packet of an unknown type breaks the stream: the call fails with 233
// and the connection is closed rather than read out of step.
TEST_F(EnetGpib, APacketOfAnUnknownTypeClosesTheConnection) {
    Start({"-f", "32:type:7"});
    OpenBoardAndDevice();
    EXPECT_EQ(ibtrg(dev), kGPIBStaErr);
    ExpectStatus(kGPIBStaErr, 0, 233);
    EXPECT_EQ(Entry(kLastDevice).socket, -1);
}

// Each connection has its own reader: a reply whose packet carries bytes
// beyond it leaves that connection inside a packet, and the next reply of
// another connection is read from its own stream all the same.
TEST_F(EnetGpib, APacketLeftPartReadOnOneConnectionLeavesTheOthersAlone) {
    Start({"-f", "32:trail:7"});
    OpenBoardAndDevice();
    const int32 d5 = ibfind("dev5");
    ASSERT_FALSE(ibsta & kGPIBStaErr);
    EXPECT_EQ(ibtrg(dev), kCmpl);
    EXPECT_EQ(ibsic(bd), kGPIBStaCmpl | kGPIBStaCic);
    ASSERT_EQ(ibwrt(d5, "*IDN?\n", 6), kCmpl);
    EXPECT_EQ(ReadAnswer(d5), kIdn5);
}

// ---- A controller that goes silent ----

namespace {

// Lets a call that waits for a controller go when the scope has not ended
// after 30 seconds, by ending the controller, so that a test of a wait
// ends whatever the link does; fired() says whether it had to.
class Watchdog {
public:
    explicit Watchdog(const Controller &controller)
        : thread_([this, &controller] {
              std::unique_lock<std::mutex> hold(lock_);
              if (!ended_.wait_for(hold, std::chrono::seconds(30), [this] { return done_; })) {
                  fired_ = true;
                  controller.Kill();
              }
          }) {}
    ~Watchdog() { Stop(); }
    Watchdog(const Watchdog &) = delete;
    Watchdog &operator=(const Watchdog &) = delete;
    // Ends the watch. Returns whether the controller had to be ended.
    bool Stop() {
        {
            std::lock_guard<std::mutex> hold(lock_);
            done_ = true;
        }
        ended_.notify_all();
        if (thread_.joinable()) thread_.join();
        return fired_;
    }

private:
    std::mutex lock_;
    std::condition_variable ended_;
    bool done_ = false;
    bool fired_ = false;
    std::thread thread_;
};

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

// The link waits for a controller as long as the entry's time-out code,
// as the controller took it, plus the margin: the code of the record, of
// ibdev, ibtmo and ibconfig's time-out; code 0 has no limit. A setting the
// controller refused changes nothing.
TEST_F(EnetGpib, TheLinkWaitsAsLongAsTheTimeOutTheControllerTook) {
    Start();
    OpenBoardAndDevice();
    const int32 d = dev - kBoardUd;
    const struct {
        const char *call;
        std::function<int32()> set;
        int32 limitMs;
    } cases[] = {
        {"ibdev with T10s", [] { return ibsta; }, 12000},
        {"ibtmo T1s", [&] { return ibtmo(dev, 11); }, 3000},
        {"ibconfig T300ms", [&] { return ibconfig(dev, kGPIBOptTimeout, 10); }, 2300},
        {"ibtmo T1ms", [&] { return ibtmo(dev, 5); }, 2001},
        {"ibtmo TNONE", [&] { return ibtmo(dev, 0); }, -1},
        {"ibtmo refused", [&] { return ibtmo(dev, 18); }, -1},
        {"ibtmo T3s", [&] { return ibtmo(dev, 12); }, 5000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.call);
        c.set();
        EXPECT_EQ(EnetSilenceLimitMs(d), c.limitMs);
    }
    EXPECT_EQ(EnetSilenceLimitMs(0), 12000) << "the board's record: T10s";
    const int32 other = ibdev(0, 7, 0, 0, 1, 0);
    ASSERT_FALSE(ibsta & kGPIBStaErr);
    EXPECT_EQ(EnetSilenceLimitMs(other - kBoardUd), -1) << "a device opened with TNONE";
}

// A controller that takes a read and then says nothing more: the read ends
// with the time-out error once the time-out and the margin have passed,
// for ibrd and for the run-time routine alike, and the connection, whose
// stream can no longer be followed, is closed.
TEST_F(EnetGpib, AControllerSilentOnAReadEndsTheReadWithTheTimeOut) {
    const struct {
        const char *name;
        std::function<int32(int32 dev)> read;  // the read's status
    } cases[] = {
        {"ibrd",
         [](int32 d) {
             ibtmo(d, 10);  // T300ms
             char buf[64];
             ibrd(d, buf, 64);
             return ibsta;
         }},
        {"TradGPIBRead",
         [](int32) {
             Str answer;
             GPIBCallRec rec{};
             EXPECT_EQ(TradGPIBRead(0, 5, answer.h, 300, 0, 64, nullptr, &rec), mgNoErr);
             EXPECT_EQ(rec.err, kGPIBErrAborted);
             EXPECT_EQ(answer.text(), "");
             return int32(uint16(rec.status));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EnetLinkReset();
        Start({"-f", "22:silent"});
        OpenBoardAndDevice();
        ASSERT_EQ(ibwrt(dev, "*IDN?\n", 6), kCmpl);
        const auto start = std::chrono::steady_clock::now();
        Watchdog watchdog(*controller);
        std::string lines;
        int32 status = 0;
        lines = DebugLinesOf([&] { status = c.read(dev); });
        const double waited = SecondsSince(start);
        EXPECT_FALSE(watchdog.Stop()) << "the read waited until the controller was ended";
        EXPECT_EQ(status, kGPIBStaErr | kGPIBStaTimo | kGPIBStaCmpl);
        EXPECT_GE(waited, 2.3);
        EXPECT_NE(lines.find("was silent for 2300 ms"), std::string::npos) << lines;
        const GPIBUnit *u = GPIBUnitAt(0);
        const int32 used = u && u->lastDevice >= 0 ? u->devices[u->lastDevice].ud : dev;
        EXPECT_EQ(Entry(used - kBoardUd).socket, -1) << "closed";
        GPIBOffline();
    }
}

// A controller that never takes the connection (its queue of connections
// is full, so the connection stays in its handshake) is waited for as long
// as a silent one: the board's open then fails as a refused one does (ibfind
// falls back to the local board), and a debug line names the entry.
TEST_F(EnetGpib, AControllerThatNeverAcceptsIsWaitedForAsASilentOne) {
    std::vector<Record> records = {BoardRecord("gpib0", "ctl"), BoardRecord("gpib1", "")};
    records[0].tmo = 10;  // T300ms: the link waits 2.3 s
    WriteFile(path, ConfigBytes(kBoards, 0, records));
    Start({"-n", "accept"});
    Watchdog watchdog(*controller);
    int32 ud = -1;
    const std::string lines = DebugLinesOf([&] { ud = ibfind("gpib0"); });
    EXPECT_FALSE(watchdog.Stop()) << "the open waited until the controller was ended";
    EXPECT_EQ(ud, 0) << "the local board";
    EXPECT_FALSE(ibsta & kGPIBStaErr);
    EXPECT_NE(lines.find("the controller of entry 0 took no connection within 2300 ms"), std::string::npos)
        << lines;
    EXPECT_LT(Entry(0).socket, 0);
}

// ---- The run-time routines on an Ethernet board ----

namespace {

GPIBCallRec Rec(int32 phase = kGPIBPhaseSync) {
    GPIBCallRec rec{};
    rec.phase = phase;
    return rec;
}

}  // namespace

// Compiled code's routines open board 0 and its devices through the
// Ethernet controller; an asynchronous write, which Ethernet refuses, is
// made synchronously; closing the unit gives the connections up.
TEST_F(EnetGpib, TheRunTimeRoutinesWorkOnAnEthernetBoard) {
    Start();
    Str query("*IDN?"), answer;
    GPIBCallRec rec = Rec();
    ASSERT_EQ(TradGPIBWrite(0, 5, query.h, -1, 2, nullptr, &rec), mgNoErr);
    EXPECT_EQ(rec.err, 0);
    EXPECT_FALSE(uint16(rec.status) & kGPIBStaErr);
    GPIBUnit *u = GPIBUnitAt(0);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->boardUd, kBoardUd);
    rec = Rec();
    ASSERT_EQ(TradGPIBRead(0, 5, answer.h, -1, 0, 100, nullptr, &rec), mgNoErr);
    EXPECT_EQ(answer.text(), kIdn5);
    int16 spoll = -2;
    rec = Rec();
    ASSERT_EQ(TradGPIBSPoll(0, 5, &spoll, nullptr, &rec), mgNoErr);
    EXPECT_EQ(spoll, 0);
    rec = Rec();
    ASSERT_EQ(TradGPIBTrg(0, 5, nullptr, &rec), mgNoErr);
    EXPECT_EQ(rec.err, 0);

    Str again("*IDN?\n");
    rec = Rec(kGPIBPhaseAsync);
    ASSERT_EQ(TradGPIBWrite(0, 5, again.h, -1, 0, nullptr, &rec), mgNoErr);
    EXPECT_EQ(rec.notDone, 0) << "done at once";
    EXPECT_EQ(rec.err, 0);
    EXPECT_EQ(u->asyncAllowed, 0);
    rec = Rec();
    ASSERT_EQ(TradGPIBRead(0, 5, answer.h, -1, 0, 100, nullptr, &rec), mgNoErr);
    EXPECT_EQ(answer.text(), kIdn5);

    const int32 device = u->devices[u->lastDevice].ud;
    EXPECT_GE(device, kBoardUd + kBoards);
    ASSERT_EQ(GPIBCloseDevOrUnit(0, 5), mgNoErr);
    EXPECT_EQ(Entry(device - kBoardUd).socket, -1);
    EXPECT_EQ(GPIBOffline(), mgNoErr);
    EXPECT_EQ(EnetCurrentTable(), nullptr) << "the link forgot its configuration";
}

// A VI whose read waits, with no time limit, for a controller that never
// answers: aborting it as the quit does ends the wait at once, through the
// program's own registration of the link with the engine. The read reports
// the stop, the VI unwinds, and the board's shut-down that the quit runs
// next finds nothing holding it.
TEST_F(EnetGpib, AbortingAVIThatWaitsForASilentControllerEndsTheWait) {
    ScopedValue<EngineHooks> engine{gEngineHooks};
    ScopedValue<AppManagers> managers{gAppManagers};
    InstrInstallGPIB();
    Start({"-f", "22:silent"});
    GpibVIs run({{"read.vi", "GPIBRead.vi"}});
    ASSERT_NE(run.vis[0], nullptr);
    UHandle dsh = run.dsh(0);
    *reinterpret_cast<int32 *>(*dsh + QBVI_abortMode) = 1;
    ASSERT_EQ(Go(dsh), 0);
    auto readSent = [&] {
        for (const std::string &line : controller->Log())
            if (line.rfind("req 16", 0) == 0) return true;
        return false;
    };
    ASSERT_TRUE(ServeUntil(readSent)) << "the read never reached the controller";
    Watchdog watchdog(*controller);
    EXPECT_EQ(ResetVI(dsh), 0);
    EXPECT_FALSE(watchdog.Stop()) << "the abort waited until the controller was ended";
    EXPECT_EQ(Field<int32>(dsh, QBVI_finished), 1);
    const GPIBCallRec *rec = reinterpret_cast<const GPIBCallRec *>(*dsh + QBVI_call);
    EXPECT_EQ(uint16(rec->status), kGPIBStaErr | kGPIBStaCmpl) << "stopped, not timed out";
    EXPECT_EQ(rec->err, kGPIBErrAborted);
    run.Close();
    EXPECT_EQ(GPIBOffline(), mgNoErr);
}
