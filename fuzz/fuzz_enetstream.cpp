// Fuzz target of an Ethernet GPIB controller's byte stream. The input is a
// count n, n operations, and then the bytes every connection reads: the
// socket door's connections all take them in turn, in pieces whose sizes
// the operations' bytes vary, and anything written is swallowed. Each
// operation is a back-end call (opening boards and devices, transfers,
// results, lists, file transfers, settings, signals) or a direct read of
// the stream or a reply; each call's count stays within what it asked for,
// and results within the caller's buffers, which are exactly as large as
// they say. Built with libFuzzer under clang, and replayed over the corpus
// by fuzz_replay.cpp.
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "fuzz/fuzzsupport.h"
#include "instruments/enetgpib.h"
#include "instruments/enetlink.h"
#include "instruments/enetlink_internal.h"
#include "instruments/gpib.h"
#include "platform/qbnet_sys.h"

namespace {

constexpr size_t kMaxInput = 1 << 16;
constexpr int32 kMaxOps = 32;
constexpr int kFakeBase = 1 << 20;  // no real descriptor is this high

void Require(bool ok) {
    if (!ok) abort();
}

// The stream of one input, shared by every connection; read by the
// caller's thread only (the watcher polls, and fake sockets never report).
std::mutex gStreamLock;
const uint8_t *gStream = nullptr;
size_t gLeft = 0;
size_t gPiece = 0;  // the most one recv gives; 0: as much as asked
std::atomic<int> gNextFd{kFakeBase};

bool Fake(int fd) { return fd >= kFakeBase; }

int FakeSocket(int, int, int) { return gNextFd++; }
int FakeConnect(int fd, const sockaddr *, socklen_t) { return Fake(fd) ? 0 : (errno = EBADF, -1); }
int FakeSetsockopt(int, int, int, const void *, socklen_t) { return 0; }
int FakeFcntl(int fd, int, ...) { return Fake(fd) ? 0 : (errno = EBADF, -1); }
int FakeClose(int fd) { return Fake(fd) ? 0 : (errno = EBADF, -1); }
ssize_t FakeSend(int fd, const void *, size_t n, int) { return Fake(fd) ? ssize_t(n) : (errno = EBADF, -1); }

ssize_t FakeRecv(int fd, void *buf, size_t n, int flags) {
    if (!Fake(fd)) {
        errno = EBADF;
        return -1;
    }
    if (flags & MSG_OOB) {
        errno = EINVAL;
        return -1;
    }
    std::lock_guard<std::mutex> hold(gStreamLock);
    size_t k = std::min(n, gLeft);
    if (gPiece) k = std::min(k, gPiece);
    memcpy(buf, gStream, k);
    gStream += k;
    gLeft -= k;
    return ssize_t(k);
}

// The wake-up pipe is polled as it is; fake sockets never have anything.
int FakePoll(pollfd *fds, nfds_t n, int timeout) {
    std::vector<pollfd> real;
    std::vector<size_t> at;
    for (nfds_t i = 0; i < n; i++) {
        fds[i].revents = 0;
        if (!Fake(fds[i].fd)) {
            real.push_back(fds[i]);
            at.push_back(i);
        }
    }
    const int r = poll(real.data(), nfds_t(real.size()), timeout);
    for (size_t i = 0; i < real.size(); i++) fds[at[i]].revents = real[i].revents;
    return r;
}

int NumericAddrInfo(const char *node, const char *service, const addrinfo *hints, addrinfo **res) {
    addrinfo numeric = hints ? *hints : addrinfo{};
    numeric.ai_flags |= AI_NUMERICHOST;
    return kDefaultNetSys.getaddrinfo(node, service, &numeric, res);
}

std::string gDir;
// Signal notices are printed on the standard output, which each input sends
// to /dev/null; libFuzzer reports on the standard error.
int gQuiet = -1, gStdout = -1;

void WriteConfig() {
    std::string bytes;
    auto put32 = [&](uint32 v) {
        for (int shift = 24; shift >= 0; shift -= 8) bytes += char(v >> shift);
    };
    auto record = [&](int8 board, uint8 device, uint8 pad, const char *name, const char *host) {
        std::string r(90, '\0');
        r[0] = char(board);
        r[1] = char(device);
        r[3] = 1;  // EOT
        r[4] = char(pad);
        r[8] = 13;
        r.replace(10, strlen(name), name);
        r.replace(25, strlen(host), host);
        bytes += r;
    };
    put32(2);
    put32(4);
    record(-1, 0, 0, "gpib0", "127.0.0.1");
    record(-1, 0, 0, "gpib1", "");
    record(0, 1, 5, "dev5", "");
    record(0, 1, 1, "dev1", "");
    record(1, 1, 2, "far", "");
    record(0, 1, 0, "spare", "");
    const std::string path = gDir + "/gpibrc";
    FILE *f = fopen(path.c_str(), "wb");
    Require(f && fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && fclose(f) == 0);
    setenv("GPIBCONF", path.c_str(), 1);
    f = fopen((gDir + "/send").c_str(), "wb");
    Require(f);
    for (int i = 0; i < 1100; i++) fputc('a' + i % 26, f);
    Require(fclose(f) == 0);
}

// A transfer's count kept within what was asked, unless it is a system
// error's number.
void CheckCount(int32 asked) {
    if ((ibsta & kGPIBStaErr) && iberr == kGPIBErrSystem) return;
    Require(ibcnt >= 0 && ibcnt <= asked && ibcnt == ibcntl);
}

template <typename T>
std::vector<T> Sized(size_t n) {
    return std::vector<T>(n);
}

void RunOp(uint8 op, int32 *ud, int32 *dev) {
    static const int16 kList[] = {1, 5, 0x0761, kGPIBNoAddr};
    static const int16 kEmpty[] = {kGPIBNoAddr};
    const int32 u = (op & 0x80) ? *dev : *ud;
    switch (op % 34) {
    case 0: *ud = egfind("gpib0"); break;
    case 1: *dev = egdev(0, 5, 0, 13, 1, 0x140A); break;
    case 2: *dev = egfind("dev5"); break;
    case 3: {
        auto buf = Sized<uint8>(64);
        egrd(u, buf.data(), 64);
        CheckCount(64);
        break;
    }
    case 4: {
        auto buf = Sized<uint8>(20000);
        egrd(u, buf.data(), 20000);
        CheckCount(20000);
        break;
    }
    case 5: egwrt(u, "*IDN?\n", 6); CheckCount(6); break;
    case 6: egcmd(u, "\x3f", 1); CheckCount(1); break;
    case 7: {
        auto buf = Sized<uint8>(106);
        egdiag(u, buf.data(), 106);
        CheckCount(106);
        break;
    }
    case 8: {
        uint8 b;
        egrsp(u, &b);
        egrpp(u, &b);
        break;
    }
    case 9: {
        int16 w;
        eglines(u, &w);
        egln(u, 5, 0x60, &w);
        break;
    }
    case 10: {
        int32 v;
        egask(u, 3, &v);
        egconfig(u, 7, 1);
        break;
    }
    case 11: egonl(u, 0); break;
    case 12: egonl(u, 1); break;
    case 13: egbna(u, "gpib1"); break;
    case 14: egsgnl(u, 10); break;
    case 15: egsgnl(u, 0); break;
    case 16: {
        auto results = Sized<int16>(3);
        egAllSpoll(0, kList, results.data());
        CheckCount(3);
        break;
    }
    case 17: {
        auto results = Sized<int16>(2);
        egFindLstn(0, kList, results.data(), 2);
        CheckCount(2);
        break;
    }
    case 18: {
        auto result = Sized<int16>(1);
        egFindRQS(0, kList, result.data());
        egReadStatusByte(0, 5, result.data());
        break;
    }
    case 19: egDevClearList(0, kList); egDevClearList(0, kEmpty); break;
    case 20: egSendList(0, kList, "abc", 3, 1); CheckCount(3); break;
    case 21: {
        auto buf = Sized<uint8>(40);
        egReceive(0, 5, buf.data(), 40, 0x100);
        CheckCount(40);
        egRcvRespMsg(0, buf.data(), 40, 0x0A);
        CheckCount(40);
        break;
    }
    case 22: egrdf(u, "/dev/null"); break;
    case 23: egwrtf(u, (gDir + "/send").c_str()); break;
    case 24: egeos(u, 0x140A); egtmo(u, 11); egwait(u, 0x4100); break;
    case 25: {
        auto buf = Sized<uint8>(300);
        const int32 got = EnetReadStream(u & ~kEnetUdBase, buf.data(), 300);
        Require(got >= -1 && got <= 300);
        break;
    }
    case 26: EnetReadReply(u & ~kEnetUdBase); break;
    case 27: {
        int16 w;
        egTestSRQ(0, &w);
        egWaitSRQ(0, &w);
        egPPoll(0, &w);
        break;
    }
    case 28: egSendDataBytes(0, "xy", 2, 2); CheckCount(2); break;
    case 29: egTrigger(0, 5); egDevClear(0, 1); egPPollConfig(0, 5, 3, 1); break;
    case 30: {
        auto results = Sized<int16>(3);
        egTestSys(0, kList, results.data());
        break;
    }
    case 31: egrda(u, nullptr, 0); egstop(u); break;
    case 32: EnetCloseEntry(u & ~kEnetUdBase); break;
    case 33: *ud = kEnetUdBase; *dev = kEnetUdBase + 2; break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    FuzzStartUp(PlatformLevel::complete);
    gQuiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    gStdout = dup(1);
    Require(gQuiet >= 0 && gStdout >= 0);
    gNetSys.socket = FakeSocket;
    gNetSys.connect = FakeConnect;
    gNetSys.setsockopt = FakeSetsockopt;
    gNetSys.fcntl = FakeFcntl;
    gNetSys.close = FakeClose;
    gNetSys.send = FakeSend;
    gNetSys.recv = FakeRecv;
    gNetSys.poll = FakePoll;
    gNetSys.getaddrinfo = NumericAddrInfo;
    gDir = FuzzTempFolder("qbfuzzenet");
    WriteConfig();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > kMaxInput) return 0;
    const size_t ops = std::min<size_t>(data[0] % (kMaxOps + 1), size - 1);
    {
        std::lock_guard<std::mutex> hold(gStreamLock);
        gStream = data + 1 + ops;
        gLeft = size - 1 - ops;
        // The first operation's byte also chooses how the bytes arrive: all
        // at once, or in pieces of 1 to 7 bytes.
        gPiece = ops > 0 ? size_t(data[1] >> 5) : 0;
    }
    fflush(stdout);
    dup2(gQuiet, 1);
    EnetLinkReset();
    int32 ud = kEnetUdBase, dev = kEnetUdBase + 2;
    for (size_t i = 0; i < ops; i++) RunOp(data[1 + i], &ud, &dev);
    EnetLinkReset();
    fflush(stdout);
    dup2(gStdout, 1);
    return 0;
}
