// qbgpibenet: an Ethernet GPIB controller of our own. It speaks the
// controller's side of the link of instruments/enetlink.h (12-byte
// requests, data, end and signal packets, resends, urgent bytes) and serves
// each request on the simulated board and its instruments
// (instruments/simboard.h). Tests and the benchmark run one per scenario;
// its options make it misbehave where a scenario needs it.
//
//   qbgpibenet [-a ADDRESS] [-p PORT] [-b BOARD] [-l LOG] [-u BYTE] [-R]
//              [-n accept|read] [-f CODE:FAULT]...
//
// -a the loopback address it listens on (127.0.0.1 by default; only
// addresses of 127.0.0.0/8); -p the port there (5000, the protocol's, by
// default; 0 any free one); -b the simulated board it is (0 or 1); -l appends each request and
// the lists and data after it to LOG, one line each, before it answers;
// -u sends BYTE as the urgent byte that follows a signal's registration
// instead of the signal registered; -R also serves plain reads and writes
// of the instrument at address 1 on a second port, with no framing; -f
// misbehaves at requests of CODE: "resend:N" asks for the request N times
// again, "signal:N" puts a signal notice for N inside the next reply,
// "close" closes the connection inside the next reply, "over:N" counts N
// bytes more than were read in the next read's last reply, "type:N" sends
// the next reply in a packet of type N, "trail:N" puts N bytes more behind
// the next reply in its packet, "silent" answers neither the request nor
// anything after it on its connection. -n makes a controller that is never
// heard from at all: "accept" never accepts a connection, its queue of
// connections full, so that a connection waits in its handshake; "read"
// accepts connections and never reads from them. It prints "port N" (and
// "raw N") once it listens and serves until its standard input ends.
#include <arpa/inet.h>
#include <fcntl.h>
#include <getopt.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "instruments/enetlink_internal.h"
#include "instruments/gpib.h"
#include "instruments/sbdoor.h"
#include "instruments/simboard.h"
#include "platform/qbnet_sys.h"

namespace {

// The most data bytes one transfer moves.
constexpr int32 kMaxTransfer = 64 * 1024 * 1024;
constexpr int32 kMaxListBytes = 2 * 31 * 32;

int32 gBoard = 0;
int gDriver = -1;
int32 gUrgentByte = -1;
FILE *gLog = nullptr;
std::mutex gLock;  // the log and the faults

enum class FaultKind { kResend, kSignal, kClose, kOver, kType, kTrail, kSilent };
struct Fault {
    int32 code;
    FaultKind kind;
    int32 arg;
    int32 left;  // how many more times it applies
};
std::vector<Fault> gFaults;

// Takes the fault of kind for code, if one is left.
bool TakeFault(int32 code, FaultKind kind, int32 *arg = nullptr) {
    std::lock_guard<std::mutex> hold(gLock);
    for (Fault &f : gFaults)
        if (f.code == code && f.kind == kind && f.left > 0) {
            f.left--;
            if (arg) *arg = f.arg;
            return true;
        }
    return false;
}

void LogBytes(int32 conn, const char *what, const void *bytes, size_t n) {
    if (!gLog) return;
    std::lock_guard<std::mutex> hold(gLock);
    fprintf(gLog, "%d %s", int(conn), what);
    const uint8 *p = static_cast<const uint8 *>(bytes);
    if (n <= 4096) {
        fputc(' ', gLog);
        for (size_t i = 0; i < n; i++) fprintf(gLog, "%02x", p[i]);
    } else {
        fprintf(gLog, " (%zu bytes)", n);
    }
    fputc('\n', gLog);
    fflush(gLog);
}

// One request to the simulated driver.
int32 Sim(uint32 code, int32 ud, SbArg &a) {
    a.size = int32(sizeof a);
    a.ud = ud;
    if (kSimBoardDoor.ioctl(gDriver, code, &a) != 0) {
        // Answered as a driver's failure: a system error with its number.
        a.status = kGPIBStaErr | kGPIBStaCmpl;
        a.error = kGPIBErrSystem;
        a.count = errno;
        return -1;
    }
    return 0;
}

// One connection: what it is on the simulated board, and the response
// being put together.
struct Conn {
    int fd = -1;
    int32 id = 0;
    int32 ud = -1;  // the simulated descriptor: the board until a device is configured
    bool device = false;
    EnetDevConfig config{};
    std::string out;
    bool closed = false;

    bool ReadAll(void *to, size_t n) {
        uint8 *p = static_cast<uint8 *>(to);
        while (n > 0) {
            const ssize_t got = gNetSys.recv(fd, p, n, 0);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            p += got;
            n -= size_t(got);
        }
        return true;
    }
    bool Flush() {
        size_t at = 0;
        while (at < out.size()) {
            const ssize_t put = gNetSys.send(fd, out.data() + at, out.size() - at, MSG_NOSIGNAL);
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) return false;
            at += size_t(put);
        }
        out.clear();
        return true;
    }
    void Packet(uint16 type, const void *payload, size_t n) {
        EnetPacketHeader h;
        h.type = type;
        h.length = uint16(n);
        out.append(reinterpret_cast<const char *>(&h), sizeof h);
        if (n > 0) out.append(static_cast<const char *>(payload), n);
    }
    void Data(const void *bytes, size_t n) {
        const char *p = static_cast<const char *>(bytes);
        while (n > 0) {
            const size_t k = n < 0xFFFF ? n : 0xFFFF;
            Packet(kEnetPacketData, p, k);
            p += k;
            n -= k;
        }
    }
    void End() { Packet(kEnetPacketEnd, nullptr, 0); }
    // A reply, misbehaving as a fault for code asks.
    void Reply(int32 code, int32 status, int32 error, int32 count, bool resend = false) {
        EnetReply r{};
        r.status = uint16(status);
        r.error = uint16(error);
        r.resend = resend;
        r.count = uint32(count);
        int32 arg = 0;
        if (TakeFault(code, FaultKind::kSignal, &arg)) {
            const uint8 sig = uint8(arg);
            Packet(kEnetPacketData, &r, 5);
            Packet(kEnetPacketSignal, &sig, 1);
            Packet(kEnetPacketData, reinterpret_cast<const uint8 *>(&r) + 5, sizeof r - 5);
        } else if (TakeFault(code, FaultKind::kType, &arg)) {
            Packet(uint16(arg), &r, sizeof r);
        } else if (TakeFault(code, FaultKind::kTrail, &arg)) {
            std::string packed(reinterpret_cast<const char *>(&r), sizeof r);
            packed.append(size_t(arg & 0xFF), '\0');
            Packet(kEnetPacketData, packed.data(), packed.size());
        } else if (TakeFault(code, FaultKind::kClose)) {
            Packet(kEnetPacketData, &r, sizeof r);
            out.resize(out.size() - 6);  // the header and half the reply
            Flush();
            shutdown(fd, SHUT_RDWR);
            closed = true;
        } else {
            Packet(kEnetPacketData, &r, sizeof r);
        }
    }
    void Reply(int32 code, const SbArg &a) { Reply(code, a.status, a.error, a.count); }
    void Ok(int32 code) { Reply(code, kGPIBStaCmpl, 0, 0); }
};

void AppendBE16(std::string &out, uint16 v) {
    ube16 be = v;
    out.append(reinterpret_cast<const char *>(&be), sizeof be);
}

// The simulated node of the board, as a find names it.
uint32 BoardNode() {
    char path[32];
    snprintf(path, sizeof path, "/dev/gpib%d", int(gBoard));
    struct stat st {};
    return kSimBoardDoor.stat(path, &st) == 0 ? uint32(st.st_rdev) : 0;
}

// The board online, as its find makes it.
void BoardOnline(SbArg &a) {
    a = SbArg{};
    a.value = int32(BoardNode());
    Sim(kSbFind, 0, a);
}

int32 Pad(const EnetDevConfig &c) { return c.pad & ~kEnetCfgSecondary; }
int32 Sad(const EnetDevConfig &c) { return (c.pad & kEnetCfgSecondary) ? c.sad : 0; }
int32 Eos(const EnetDevConfig &c) { return (c.flags & kEnetCfgEosModes) << 8 | c.eos; }

void SetConfig(Conn &c, const EnetRequestBlock &r) {
    EnetDevConfig cfg;
    memcpy(&cfg, reinterpret_cast<const uint8 *>(&r) + kEnetConfigAt, sizeof cfg);
    SbArg a{};
    if (r.arg) {
        if (c.device && c.ud >= 0) {
            SbArg off{};
            off.value = 0;
            Sim(kSbOnl, c.ud, off);
        }
        int32 six[6] = {gBoard, Pad(cfg), Sad(cfg), cfg.timeout, cfg.flags & kEnetCfgEot, Eos(cfg)};
        a.buffer = six;
        a.value = int32(sizeof six);
        Sim(kSbDev, gBoard, a);
        c.device = true;
        c.ud = a.ud;
        c.config = cfg;
        return c.Reply(r.code, a);
    }
    if (c.device) return c.Ok(r.code);  // the board's configuration, given to a device: kept as it is
    c.ud = gBoard;
    BoardOnline(a);
    if (!(a.status & kGPIBStaErr)) {
        const std::pair<uint32, int32> settings[] = {
            {kSbPad, Pad(cfg)}, {kSbSad, Sad(cfg)}, {kSbTmo, cfg.timeout}, {kSbEot, cfg.flags & kEnetCfgEot},
            {kSbEos, Eos(cfg)}};
        for (const auto &[code, value] : settings) {
            a = SbArg{};
            a.value = value;
            Sim(code, c.ud, a);
            if (a.status & kGPIBStaErr) break;
        }
    }
    c.Reply(r.code, a);
}

// A read of r.count bytes with the driver's code: a first reply, the data,
// an end packet when fewer came, the last reply.
void ReadRequest(Conn &c, const EnetRequestBlock &r, uint32 code, int32 ud, SbArg a) {
    const uint32 count = r.count;
    if (count > uint32(kMaxTransfer)) return c.Reply(r.code, kGPIBStaErr | kGPIBStaCmpl, kGPIBErrArg, 0);
    std::vector<uint8> bytes(count ? count : 1);
    a.buffer = bytes.data();
    a.value = int32(count);
    Sim(code, ud, a);
    if ((a.status & kGPIBStaErr) && a.count <= 0) return c.Reply(r.code, a);
    c.Ok(r.code);
    const int32 n = a.count < 0 ? 0 : a.count > int32(count) ? int32(count) : a.count;
    c.Data(bytes.data(), size_t(n));
    if (uint32(n) < count) c.End();
    int32 over = 0;
    TakeFault(r.code, FaultKind::kOver, &over);
    c.Reply(r.code, a.status, a.error, n + over);
}

// A write of r.count bytes: a first reply, the data, the last reply.
void WriteRequest(Conn &c, const EnetRequestBlock &r, uint32 code, int32 ud, SbArg a) {
    const uint32 count = r.count;
    if (count > uint32(kMaxTransfer)) return c.Reply(r.code, kGPIBStaErr | kGPIBStaCmpl, kGPIBErrArg, 0);
    c.Ok(r.code);
    if (!c.Flush()) return;
    std::vector<uint8> bytes(count ? count : 1);
    if (!c.ReadAll(bytes.data(), count)) {
        c.closed = true;
        return;
    }
    LogBytes(c.id, "data", bytes.data(), count);
    a.buffer = bytes.data();
    a.value = int32(count);
    Sim(code, ud, a);
    c.Reply(r.code, a);
}

// Reads the list that follows a request: bytes long, kept with its end.
bool ReadList(Conn &c, int32 bytes, std::vector<int16> *list) {
    std::vector<ube16> words(size_t(bytes / 2));
    if (bytes > 0 && !c.ReadAll(words.data(), size_t(bytes))) {
        c.closed = true;
        return false;
    }
    LogBytes(c.id, "list", words.data(), size_t(bytes));
    list->clear();
    for (const ube16 &w : words) list->push_back(int16(uint16(w)));
    list->push_back(kGPIBNoAddr);
    return true;
}

uint32 ListCode(uint8 code) {
    switch (code) {
    case kEnetReqDevClearList: return kSbDevClearList;
    case kEnetReqEnableLocal: return kSbEnableLocal;
    case kEnetReqEnableRemote: return kSbEnableRemote;
    case kEnetReqPPollUnconfig: return kSbPPollUnconfig;
    case kEnetReqResetSys: return kSbResetSys;
    case kEnetReqSendSetup: return kSbSendSetup;
    case kEnetReqSetRWLS: return kSbSetRWLS;
    case kEnetReqTriggerList: return kSbTriggerList;
    default: return 0;
    }
}

// A list operation: with an empty list the one reply is the operation's;
// else a first reply, the list, the operation's reply.
void ListRequest(Conn &c, const EnetRequestBlock &r) {
    const int32 bytes = r.word2;
    if (bytes % 2 || bytes > kMaxListBytes) return c.Reply(r.code, kGPIBStaErr | kGPIBStaCmpl, kGPIBErrArg, 0);
    std::vector<int16> list = {kGPIBNoAddr};
    if (bytes > 0) {
        c.Ok(r.code);
        if (!c.Flush() || !ReadList(c, bytes, &list)) return;
    }
    SbArg a{};
    a.list = list.data();
    Sim(ListCode(r.code), gBoard, a);
    c.Reply(r.code, a);
}

// A list operation with results: a first reply, the list, the operation's
// reply and, without an error, the results' length and the results.
void ResultRequest(Conn &c, const EnetRequestBlock &r) {
    const int32 bytes = r.word2;
    if (bytes % 2 || bytes > kMaxListBytes) return c.Reply(r.code, kGPIBStaErr | kGPIBStaCmpl, kGPIBErrArg, 0);
    c.Ok(r.code);
    std::vector<int16> list;
    if (!c.Flush() || !ReadList(c, bytes, &list)) return;
    const int32 limit = int32(r.count >> 16);
    std::vector<int16> results(list.size() + size_t(limit) + 1);
    SbArg a{};
    a.list = list.data();
    a.results = results.data();
    a.value = limit;
    uint32 code = kSbAllSpoll;
    if (r.code == kEnetReqTestSys) code = kSbTestSys;
    if (r.code == kEnetReqFindLstn) code = kSbFindLstn;
    if (r.code == kEnetReqFindRQS) code = kSbFindRQS;
    Sim(code, gBoard, a);
    c.Reply(r.code, a);
    if (a.status & kGPIBStaErr) return;
    size_t n = list.size() - 1;
    if (code == kSbFindLstn) n = size_t(a.count);
    if (code == kSbFindRQS) {
        results[0] = int16(a.value);
        n = 1;
    }
    std::string payload;
    AppendBE16(payload, uint16(n * 2));
    for (size_t i = 0; i < n; i++) AppendBE16(payload, uint16(results[i]));
    c.Data(payload.data(), payload.size());
}

void SendListRequest(Conn &c, const EnetRequestBlock &r) {
    const int32 bytes = r.word10;
    const uint32 count = r.count;
    if (bytes % 2 || bytes > kMaxListBytes || count > uint32(kMaxTransfer))
        return c.Reply(r.code, kGPIBStaErr | kGPIBStaCmpl, kGPIBErrArg, 0);
    c.Ok(r.code);
    std::vector<int16> list;
    if (!c.Flush() || !ReadList(c, bytes, &list)) return;
    c.Ok(r.code);
    std::vector<uint8> data(count ? count : 1);
    if (!c.Flush() || !c.ReadAll(data.data(), count)) {
        c.closed = true;
        return;
    }
    LogBytes(c.id, "data", data.data(), count);
    SbArg a{};
    a.list = list.data();
    a.buffer = data.data();
    a.value = int32(count);
    a.value3 = r.word2;
    Sim(kSbSendList, gBoard, a);
    c.Reply(r.code, a);
}

// The 90 bytes request 11 brings.
void Diag(Conn &c, const EnetRequestBlock &r) {
    char text[kEnetDiagBytes] = {};
    snprintf(text, sizeof text, "qbgpibenet: simulated Ethernet GPIB controller of board %d", int(gBoard));
    c.Ok(r.code);
    c.Data(text, sizeof text);
}

// A request whose driver answer brings a result of size bytes.
template <typename T>
void ResultValue(Conn &c, const EnetRequestBlock &r, uint32 code, int32 value) {
    T result{};
    SbArg a{};
    a.buffer = &result;
    a.value = value;
    Sim(code, c.ud, a);
    c.Reply(r.code, a);
    if (a.status & kGPIBStaErr) return;
    if constexpr (sizeof(T) == 1) {
        c.Data(&result, 1);
    } else {
        std::string be;
        AppendBE16(be, uint16(result));
        c.Data(be.data(), be.size());
    }
}

void Serve(Conn &c, const EnetRequestBlock &r) {
    SbArg a{};
    const int32 v = r.arg;
    auto value = [&](uint32 code, int32 x) {
        a.value = x;
        Sim(code, c.ud, a);
        c.Reply(r.code, a);
    };
    auto board = [&](uint32 code) {
        Sim(code, gBoard, a);
        c.Reply(r.code, a);
    };
    switch (r.code) {
    case kEnetReqSetConfig: return SetConfig(c, r);
    case kEnetReqGetConfig:
        c.Ok(r.code);
        return c.Data(&c.config, sizeof c.config);
    case kEnetReqConfig:
        if (v == kEnetOptOpenBoard) return c.Ok(r.code);
        a.value2 = v;
        a.value3 = r.word2 >> 8;
        Sim(kSbConfig, c.ud, a);
        return c.Reply(r.code, a);
    case kEnetReqOnl:
        if (!c.device && v) {
            BoardOnline(a);
            return c.Reply(r.code, a);
        }
        value(kSbOnl, v);
        // A device taken offline is gone; its number may be another's next.
        if (c.device && !v && !(a.status & kGPIBStaErr)) c.ud = -1;
        return;
    case kEnetReqRdBoard:
    case kEnetReqRdDev: return ReadRequest(c, r, kSbRd, c.ud, a);
    case kEnetReqRdKey: return ReadRequest(c, r, kSbRdKey, c.ud, a);
    case kEnetReqWrtBoard:
    case kEnetReqWrtDev: return WriteRequest(c, r, kSbWrt, c.ud, a);
    case kEnetReqWrtKey: return WriteRequest(c, r, kSbWrtKey, c.ud, a);
    case kEnetReqCmd: return WriteRequest(c, r, kSbCmd, c.ud, a);
    case kEnetReqCac: return value(kSbCac, v);
    case kEnetReqEot: return value(kSbEot, v);
    case kEnetReqGts: return value(kSbGts, v);
    case kEnetReqIst: return value(kSbIst, v);
    case kEnetReqRsc: return value(kSbRsc, v);
    case kEnetReqSre: return value(kSbSre, v);
    case kEnetReqDma: return value(kSbDma, v);
    case kEnetReqPad: return value(kSbPad, v);
    case kEnetReqSad: return value(kSbSad, v);
    case kEnetReqTmo: return value(kSbTmo, v);
    case kEnetReqPpc: return value(kSbPpc, v);
    case kEnetReqRsv: return value(kSbRsv, v);
    case kEnetReqEos: return value(kSbEos, v << 8 | r.word2 >> 8);
    case kEnetReqWait: return value(kSbWait, r.word2);
    case kEnetReqClr: return value(kSbClr, 0);
    case kEnetReqLlo: return value(kSbLlo, 0);
    case kEnetReqLoc: return value(kSbLoc, 0);
    case kEnetReqPct: return value(kSbPct, 0);
    case kEnetReqSic: return value(kSbSic, 0);
    case kEnetReqTrg: return value(kSbTrg, 0);
    case kEnetReqLock:
    case kEnetReqUnlock: return c.Ok(r.code);
    case kEnetReqDiag: return Diag(c, r);
    case kEnetReqLines: return ResultValue<int16>(c, r, kSbLines, 0);
    case kEnetReqLn: {
        const int32 sad = (v & kEnetCfgSecondary) ? r.word2 >> 8 : 0;
        return ResultValue<int16>(c, r, kSbLn, (v & ~kEnetCfgSecondary) | sad << 8);
    }
    case kEnetReqRpp: return ResultValue<uint8>(c, r, kSbRpp, 0);
    case kEnetReqRsp: return ResultValue<uint8>(c, r, kSbRsp, 0);
    case kEnetReqSgnl: {
        value(kSbSgnl, r.word2);
        if ((a.status & kGPIBStaErr) || r.word2 == 0) return;
        // The registration is announced at once with an urgent byte.
        if (!c.Flush()) return;
        const uint8 byte = uint8(gUrgentByte >= 0 ? gUrgentByte : int32(r.word2));
        gNetSys.send(c.fd, &byte, 1, MSG_OOB | MSG_NOSIGNAL);
        return;
    }
    case kEnetReqAsk:
        a.value2 = v;
        Sim(kSbAsk, c.ud, a);
        if (a.status & kGPIBStaErr) return c.Reply(r.code, a);
        return c.Reply(r.code, a.status, a.value3, 0);
    case kEnetReqAllSpoll:
    case kEnetReqTestSys:
    case kEnetReqFindLstn:
    case kEnetReqFindRQS: return ResultRequest(c, r);
    case kEnetReqDevClearList:
    case kEnetReqEnableLocal:
    case kEnetReqEnableRemote:
    case kEnetReqPPollUnconfig:
    case kEnetReqResetSys:
    case kEnetReqSendSetup:
    case kEnetReqSetRWLS:
    case kEnetReqTriggerList: return ListRequest(c, r);
    case kEnetReqPassControl: a.value = r.word2; return board(kSbPassControl);
    case kEnetReqReceiveSetup: a.value = r.word2; return board(kSbReceiveSetup);
    case kEnetReqPPollConfig:
        a.value = r.word2;
        a.value2 = int32(r.count >> 16);
        a.value3 = int32(r.count & 0xFFFF);
        return board(kSbPPollConfig);
    case kEnetReqSendLLO: return board(kSbSendLLO);
    case kEnetReqRcvRespMsg: a.value2 = r.word2; return ReadRequest(c, r, kSbRcvRespMsg, gBoard, a);
    case kEnetReqReceive:
        a.value2 = r.word10;
        a.value3 = r.word2;
        return ReadRequest(c, r, kSbReceive, gBoard, a);
    case kEnetReqSendDataBytes: a.value3 = r.word2; return WriteRequest(c, r, kSbSendDataBytes, gBoard, a);
    case kEnetReqSendList: return SendListRequest(c, r);
    default: return c.Reply(r.code, kGPIBStaErr | kGPIBStaCmpl, kGPIBErrNotSupported, 0);
    }
}

void ServeConnection(int fd, int32 id) {
    Conn c;
    c.fd = fd;
    c.id = id;
    c.ud = gBoard;
    const int one = 1;
    gNetSys.setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    EnetRequestBlock r;
    while (!c.closed && c.ReadAll(&r, sizeof r)) {
        LogBytes(id, "req", &r, sizeof r);
        if (TakeFault(r.code, FaultKind::kSilent)) {
            // Takes whatever comes until the client closes, and answers none of it.
            uint8 drop[256];
            while (gNetSys.recv(fd, drop, sizeof drop, 0) > 0) {
            }
            break;
        }
        int32 times = 0;
        if (TakeFault(r.code, FaultKind::kResend, &times)) {
            // Asks for the request again, as often as the fault says, or
            // until the client gives up.
            bool gone = false;
            for (int32 i = 0; i < times && !gone; i++) {
                c.Reply(r.code, kGPIBStaCmpl, 0, 0, true);
                EnetRequestBlock again;
                gone = !c.Flush() || !c.ReadAll(&again, sizeof again);
                if (!gone) LogBytes(id, "req", &again, sizeof again);
                if (!gone && memcmp(&again, &r, sizeof r) != 0) {
                    r = again;
                    break;
                }
            }
            if (gone) break;
        }
        Serve(c, r);
        if (!c.closed && !c.Flush()) break;
    }
    if (c.device && c.ud >= 0) {
        SbArg off{};
        Sim(kSbOnl, c.ud, off);
    }
    gNetSys.close(fd);
}

// Plain reads and writes for the benchmark's reference: "W" and a 4-byte
// count, then that many bytes for the instrument at address 1, answered
// with one byte; "R" and a 4-byte count, answered with the bytes the
// instrument gave, unframed.
void ServeRaw(int fd) {
    SbArg a{};
    int32 six[6] = {gBoard, 1, 0, 13, 1, 0};
    a.buffer = six;
    a.value = int32(sizeof six);
    Sim(kSbDev, gBoard, a);
    const int32 ud = a.ud;
    Conn c;
    c.fd = fd;
    std::vector<uint8> bytes;
    for (;;) {
        uint8 head[5];
        if (!c.ReadAll(head, sizeof head)) break;
        ube32 be;
        memcpy(&be, head + 1, sizeof be);
        const uint32 n = be;
        if (n > uint32(kMaxTransfer)) break;
        bytes.resize(n ? n : 1);
        a = SbArg{};
        a.buffer = bytes.data();
        a.value = int32(n);
        if (head[0] == 'W') {
            if (!c.ReadAll(bytes.data(), n)) break;
            Sim(kSbWrt, ud, a);
            c.out.assign(1, 'k');
        } else {
            Sim(kSbRd, ud, a);
            c.out.assign(reinterpret_cast<const char *>(bytes.data()), size_t(a.count > 0 ? a.count : 0));
        }
        if (!c.Flush()) break;
    }
    a = SbArg{};
    Sim(kSbOnl, ud, a);
    gNetSys.close(fd);
}

// The address it listens on (network order).
in_addr_t gAddress = htonl(INADDR_LOOPBACK);

int Listen(uint16 port, int backlog, uint16 *bound) {
    const int fd = gNetSys.socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int one = 1;
    gNetSys.setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    at.sin_addr.s_addr = gAddress;
    socklen_t len = sizeof at;
    if (gNetSys.bind(fd, reinterpret_cast<sockaddr *>(&at), sizeof at) != 0 || gNetSys.listen(fd, backlog) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr *>(&at), &len) != 0) {
        gNetSys.close(fd);
        return -1;
    }
    *bound = ntohs(at.sin_port);
    return fd;
}

// Fills the queue of a listener made with a backlog of 0 with a connection
// of its own, which is never accepted: the system then leaves every later
// connection in its handshake. Returns false when the connection fails.
bool FillQueue(uint16 port) {
    const int fd = gNetSys.socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = gAddress;
    return gNetSys.connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) == 0;
}

// Accepts connections and keeps them open without reading a byte.
[[noreturn]] void AcceptAndIgnore(int listener) {
    std::vector<int> kept;
    for (;;) {
        const int fd = gNetSys.accept(listener, nullptr, nullptr);
        if (fd >= 0) {
            kept.push_back(fd);
        } else if (errno != EINTR && errno != ECONNABORTED) {
            perror("qbgpibenet: accept");
            _exit(1);
        }
    }
}

void Accept(int listener, bool raw) {
    for (int32 id = 1;; id++) {
        const int fd = gNetSys.accept(listener, nullptr, nullptr);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            perror("qbgpibenet: accept");
            _exit(1);
        }
        if (raw)
            std::thread(ServeRaw, fd).detach();
        else
            std::thread(ServeConnection, fd, id).detach();
    }
}

bool ParseFault(const char *text) {
    int code = 0, arg = 0;
    char kind[16] = {};
    const int n = sscanf(text, "%d:%15[a-z]:%d", &code, kind, &arg);
    if (n < 2 || code < 0 || code > 255) return false;
    const struct {
        const char *name;
        FaultKind kind;
    } kinds[] = {{"resend", FaultKind::kResend}, {"signal", FaultKind::kSignal}, {"close", FaultKind::kClose},
                 {"over", FaultKind::kOver},     {"type", FaultKind::kType},     {"trail", FaultKind::kTrail},
                 {"silent", FaultKind::kSilent}};
    for (const auto &k : kinds)
        if (strcmp(kind, k.name) == 0) {
            gFaults.push_back(Fault{code, k.kind, arg, 1});
            return true;
        }
    return false;
}

[[noreturn]] void Usage() {
    fprintf(stderr,
            "usage: qbgpibenet [-a ADDRESS] [-p PORT] [-b BOARD] [-l LOG] [-u BYTE] [-R] [-n accept|read] "
            "[-f CODE:FAULT[:N]]...\n");
    exit(2);
}

// What a controller that is never heard from does not do (-n).
enum class Never { kNothing, kAccept, kRead };

}  // namespace

int main(int argc, char **argv) {
    int port = kEnetPort;
    bool raw = false;
    Never never = Never::kNothing;
    for (int opt; (opt = getopt(argc, argv, "a:p:b:l:u:Rn:f:")) != -1;) {
        switch (opt) {
        case 'a': {
            // Loopback only: the tests' controllers are on this machine.
            in_addr address{};
            if (inet_pton(AF_INET, optarg, &address) != 1 || (ntohl(address.s_addr) >> 24) != 127) Usage();
            gAddress = address.s_addr;
            break;
        }
        case 'n':
            if (strcmp(optarg, "accept") == 0)
                never = Never::kAccept;
            else if (strcmp(optarg, "read") == 0)
                never = Never::kRead;
            else
                Usage();
            break;
        case 'p': port = atoi(optarg); break;
        case 'b': gBoard = atoi(optarg); break;
        case 'l':
            gLog = fopen(optarg, "a");
            if (!gLog) {
                perror(optarg);
                return 1;
            }
            break;
        case 'u': gUrgentByte = atoi(optarg) & 0xFF; break;
        case 'R': raw = true; break;
        case 'f':
            if (!ParseFault(optarg)) Usage();
            break;
        default: Usage();
        }
    }
    if (optind != argc || port < 0 || port > 0xFFFF || (gBoard != 0 && gBoard != 1) ||
        (never != Never::kNothing && raw))
        Usage();
    gDriver = kSimBoardDoor.open(kSbDriverPath, O_RDWR);
    if (gDriver < 0) {
        perror("qbgpibenet: the simulated driver");
        return 1;
    }
    uint16 bound = 0, rawBound = 0;
    const int listener = Listen(uint16(port), never == Never::kAccept ? 0 : 64, &bound);
    const int rawListener = raw ? Listen(0, 64, &rawBound) : -1;
    if (listener < 0 || (raw && rawListener < 0)) {
        perror("qbgpibenet: listen");
        return 1;
    }
    if (never == Never::kAccept && !FillQueue(bound)) {
        perror("qbgpibenet: filling the queue of connections");
        return 1;
    }
    printf("port %u\n", unsigned(bound));
    if (raw) printf("raw %u\n", unsigned(rawBound));
    fflush(stdout);
    // Whoever started the controller ends it by closing its input.
    std::thread([] {
        char byte;
        while (read(0, &byte, 1) > 0) {
        }
        _exit(0);
    }).detach();
    if (never == Never::kAccept) {
        for (;;) pause();
    }
    if (never == Never::kRead) AcceptAndIgnore(listener);
    if (raw) std::thread(Accept, rawListener, true).detach();
    Accept(listener, false);
}
