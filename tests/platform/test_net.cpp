// Tests of the network manager on loopback: socket errors, argument checks,
// the read modes under each kind of time limit, the receive buffer, accepts,
// connects, closing with operations pending, the peer going away, a failed
// start-up, SIGIO waking a read, the sockets a sleeping loop waits on,
// listeners bound to one address, descriptors above 1023, names, and memory
// and socket-call failures. Completions are
// served the way the main loop serves them: ChkOccurrences in a bounded loop.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/allocfail.h"
#include "tests/platform/plainsock.h"
#include "tests/platform/platformtest.h"
#include "tests/platform/scopedhooks.h"
#include "platform/occur.h"
#include "platform/qbdevice.h"
#include "platform/qberrors.h"
#include "platform/qbnet.h"
#include "platform/qbnet_sys.h"
#include "platform/qbtime.h"
#include "tests/platform/waitlimit.h"

namespace {

QB_PLATFORM_TESTS(network);

constexpr int kWaitMs = kHangMs;

NCAddress Addr(const char *dotted, int port) {
    return NCAddress{0, int32(inet_addr(dotted)), int16(port), 0};
}
NCAddress Loop(int port) { return Addr("127.0.0.1", port); }

// ---- Completions ----

struct Completed {
    NCCompletion c;
    NCRefnum refnum;
    std::string data;  // for reads and writes, the bytes the buffer holds
};

std::mutex gServeMutex;
std::condition_variable gServeCond;

class Recorder {
public:
    static void Proc(NCCompletion *c, NCRefnum refnum) {
        auto *self = static_cast<Recorder *>(c->userData);
        Completed done{*c, refnum, {}};
        if ((c->kind == kNCReadDone || c->kind == kNCWriteDone) && c->io.buffer && c->io.done > 0)
            done.data.assign(static_cast<const char *>(c->io.buffer), size_t(c->io.done));
        {
            std::lock_guard<std::mutex> lock(gServeMutex);
            self->fList.push_back(done);
        }
        gServeCond.notify_all();
    }
    size_t Count() {
        std::lock_guard<std::mutex> lock(gServeMutex);
        return fList.size();
    }
    Completed At(size_t i) {
        std::lock_guard<std::mutex> lock(gServeMutex);
        return fList.at(i);
    }

private:
    std::vector<Completed> fList;
};

// Checks occurrences on this thread, as the main loop does, until done() or
// the time runs out.
bool Serve(const std::function<bool()> &done, int ms = kWaitMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (int32 i = 0; i < 1000000; i++) {
        ChkOccurrences();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::unique_lock<std::mutex> lock(gServeMutex);
        gServeCond.wait_for(lock, std::chrono::milliseconds(1));
    }
    return false;
}

bool ServeCount(Recorder &r, size_t n, int ms = kWaitMs) {
    return Serve([&] { return r.Count() >= n; }, ms);
}

// ---- Plain blocking sockets for the other end ----

int NetPortOf(NCRefnum ref) {
    int32 fd = -1;
    EXPECT_EQ(NCGetRawNetObject(ref, &fd), mgNoErr);
    return PortOf(fd);
}

// Waits until the connection's socket holds at least n unread bytes.
bool WaitArrived(NCRefnum ref, int n) {
    int32 fd = -1;
    if (NCGetRawNetObject(ref, &fd) != mgNoErr) return false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (std::chrono::steady_clock::now() < deadline) {
        int have = 0;
        if (ioctl(fd, FIONREAD, &have) == 0 && have >= n) return true;
        pollfd p{fd, POLLIN, 0};
        poll(&p, 1, 5);
    }
    return false;
}

// A manager connection to a plain peer.
struct Pair {
    NCRefnum conn = 0;
    int peer = -1;
    Pair() {
        PlainListener listener;
        Recorder r;
        NCAddress to = Loop(listener.port);
        MgErr err = NCConnect2(nullptr, &to, Recorder::Proc, &r, -1, &conn);
        if (err == mgErrNetInProgress) {
            EXPECT_TRUE(ServeCount(r, 1));
            err = r.Count() ? r.At(0).c.error : mgErrNetTimeout;
        }
        EXPECT_EQ(err, mgNoErr);
        peer = listener.Accept();
        EXPECT_GE(peer, 0);
    }
    ~Pair() {
        if (conn) NCClose(conn);
        if (peer >= 0) close(peer);
    }
};

// Reads at once (limit 0) and gives the bytes.
std::string ReadNow(NCRefnum conn, int32 n, MgErr expected = mgNoErr) {
    std::string buf(size_t(n), '\0');
    int32 count = n;
    EXPECT_EQ(NCRead2(conn, buf.data(), &count, 0, nullptr, nullptr, kNCReadStandard), expected);
    buf.resize(size_t(count));
    return buf;
}

// ---- Socket errors ----

TEST(SockToMgErr, TranslatesEachSystemError) {
    const struct {
        int sErr;
        MgErr err;
    } cases[] = {
        {0, mgNoErr},
        {EAGAIN, mgErrNetInProgress},        {EINPROGRESS, mgErrNetInProgress},
        {ENOMEM, mgErrNetSysMemory},         {ENOBUFS, mgErrNetSysMemory},
        {EACCES, mgErrNetBadAddress},        {EADDRNOTAVAIL, mgErrNetBadAddress},
        {EINVAL, mgErrNetClosed},            {EPIPE, mgErrNetClosed},
        {ECONNRESET, mgErrNetClosed},        {EMFILE, mgErrTooManyFiles},
        {ENOTSOCK, mgErrArg},                {EDESTADDRREQ, mgErrArg},
        {EMSGSIZE, mgErrArg},                {EPROTOTYPE, mgErrArg},
        {ENOPROTOOPT, mgErrArg},             {EPROTONOSUPPORT, mgErrArg},
        {ESOCKTNOSUPPORT, mgErrArg},         {EOPNOTSUPP, mgErrNetNotSupported},
        {EPFNOSUPPORT, mgErrNetNotSupported}, {EAFNOSUPPORT, mgErrNetNotSupported},
        {EADDRINUSE, mgErrNetAddrInUse},     {ENETDOWN, mgErrNetDown},
        {ENETUNREACH, mgErrNetDown},         {ENETRESET, mgErrNetDown},
        {ECONNABORTED, mgErrNetAborted},     {EISCONN, mgErrNetConnected},
        {ENOTCONN, mgErrNetNotConnected},    {ETIMEDOUT, mgErrNetTimeout},
        {ECONNREFUSED, mgErrNetRefused},     {EALREADY, mgErrNetBusy},
        {ENOENT, mgErrGeneric},              {9999, mgErrGeneric},
    };
    for (const auto &c : cases) EXPECT_EQ(SockToMgErr(c.sErr), c.err) << "errno " << c.sErr;
}

// ---- Arguments ----

TEST(NCArguments, BadArgumentsAreErrorsAndTouchNothing) {
    Pair p;
    Recorder r;
    char buf[16];
    int32 count;
    // A negative count is an argument error, never a huge length.
    count = -1;
    EXPECT_EQ(NCRead2(p.conn, buf, &count, 0, nullptr, nullptr, kNCReadStandard), mgErrArg);
    EXPECT_EQ(count, 0);
    count = INT32_MIN;
    EXPECT_EQ(NCWrite2(p.conn, buf, &count, 0, nullptr, nullptr), mgErrArg);
    EXPECT_EQ(count, 0);
    count = 4;
    EXPECT_EQ(NCRead2(p.conn, buf, &count, -2, Recorder::Proc, &r, kNCReadStandard), mgErrArg);
    count = 4;
    EXPECT_EQ(NCRead2(p.conn, nullptr, &count, 0, nullptr, nullptr, kNCReadStandard), mgErrArg);
    count = 4;
    EXPECT_EQ(NCRead2(p.conn, buf, &count, 0, nullptr, nullptr, 4), mgErrArg);
    // What may wait must have a procedure to report its end.
    count = 4;
    EXPECT_EQ(NCRead2(p.conn, buf, &count, -1, nullptr, nullptr, kNCReadStandard), mgErrArg);
    count = 4;
    EXPECT_EQ(NCWrite2(p.conn, buf, &count, 500, nullptr, nullptr), mgErrArg);
    count = 4;
    EXPECT_EQ(NCWrite2(p.conn, buf, &count, -2, Recorder::Proc, &r), mgErrArg);
    EXPECT_EQ(NCRead2(p.conn, buf, nullptr, 0, nullptr, nullptr, kNCReadStandard), mgErrArg);

    // Nothing to write ends at once.
    count = 0;
    EXPECT_EQ(NCWrite2(p.conn, nullptr, &count, -1, nullptr, nullptr), mgNoErr);

    // Values that are not live refnums.
    for (NCRefnum bad : {NCRefnum(0), NCRefnum(0x12345678), p.conn + 1}) {
        count = 4;
        EXPECT_EQ(NCRead2(bad, buf, &count, 0, nullptr, nullptr, kNCReadStandard), mgErrArg);
        count = 4;
        EXPECT_EQ(NCWrite2(bad, buf, &count, 0, nullptr, nullptr), mgErrArg);
        EXPECT_EQ(NCClose(bad), mgErrArg);
        EXPECT_FALSE(NCIsARefnum(bad));
        int32 fd = 7;
        EXPECT_EQ(NCGetRawNetObject(bad, &fd), mgErrArg);
        EXPECT_EQ(fd, -1);
    }
    NCRefnum out = 1;
    NCAddress a{};
    EXPECT_EQ(NCWaitOnListen(p.conn, -1, Recorder::Proc, &r, &out, &a), mgErrArg);  // not a listener
    EXPECT_EQ(NCConnect2(nullptr, nullptr, nullptr, nullptr, -1, &out), mgErrArg);
    EXPECT_EQ(out, 0u);
    EXPECT_EQ(r.Count(), 0u);
}

TEST(NCArguments, OldInterfaceAndDatagramEntriesRefuse) {
    EXPECT_EQ(NCCreateListener(), mgErrNotSupported);
    EXPECT_EQ(NCAbortListener(), mgErrNotSupported);
    EXPECT_EQ(NCConnect(), mgErrNotSupported);
    EXPECT_EQ(NCConnectTo(), mgErrNotSupported);
    EXPECT_EQ(NCRead(), mgErrNotSupported);
    EXPECT_EQ(NCWrite(), mgErrNotSupported);
    EXPECT_EQ(NCStrToIP(), mgErrNotSupported);
    EXPECT_EQ(NCIPToStr(), mgErrNotSupported);
    EXPECT_EQ(NCReadFrom(), mgErrArg);
    EXPECT_EQ(NCWriteTo(), mgErrArg);
    EXPECT_EQ(NCMTU(), mgErrArg);
}

// ---- Reads ----

// 10 bytes wanted when 4 have arrived, in each mode under each kind of
// limit. A read that waits is then either given the other 6 bytes (no
// limit) or left to its limit (a short one). Afterwards a read of 4 bytes at
// once shows what the receive buffer kept.
TEST(NCRead2, ModesWithPartialInputUnderEachLimit) {
    constexpr int32 kShort = 150;
    const struct {
        int32 mode;
        int32 limit;
        MgErr now;            // NCRead2's result
        int32 nowCount;       // and count
        MgErr later;          // the completion's error, when now is mgErrNetInProgress
        const char *laterData;
        const char *kept;     // what a read of 4 at once gets afterwards
    } cases[] = {
        {kNCReadStandard, 0, mgErrNetTimeout, 4, 0, "", ""},
        {kNCReadBuffered, 0, mgErrNetTimeout, 0, 0, "", "0123"},
        {kNCReadCRLF, 0, mgErrNetTimeout, 0, 0, "", "0123"},
        {kNCReadImmediate, 0, mgErrNetTimeout, 4, 0, "", ""},
        {kNCReadStandard, -1, mgErrNetInProgress, 0, mgNoErr, "0123456789", ""},
        {kNCReadBuffered, -1, mgErrNetInProgress, 0, mgNoErr, "0123456789", ""},
        {kNCReadCRLF, -1, mgErrNetInProgress, 0, mgNoErr, "0123456789", ""},
        {kNCReadImmediate, -1, mgNoErr, 4, 0, "", ""},
        {kNCReadStandard, kShort, mgErrNetInProgress, 0, mgErrNetTimeout, "0123", ""},
        {kNCReadBuffered, kShort, mgErrNetInProgress, 0, mgErrNetTimeout, "", "0123"},
        {kNCReadCRLF, kShort, mgErrNetInProgress, 0, mgErrNetTimeout, "", "0123"},
        {kNCReadImmediate, kShort, mgNoErr, 4, 0, "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + ", limit " + std::to_string(c.limit));
        Pair p;
        Recorder r;
        SendAll(p.peer, "0123");
        ASSERT_TRUE(WaitArrived(p.conn, 4));
        char buf[10] = {};
        int32 count = 10;
        uint32 start = MilliSecs();
        EXPECT_EQ(NCRead2(p.conn, buf, &count, c.limit, Recorder::Proc, &r, c.mode), c.now);
        EXPECT_EQ(count, c.nowCount);
        if (c.now != mgErrNetInProgress) {
            EXPECT_EQ(std::string(buf, size_t(count)), std::string("0123", size_t(c.nowCount)));
        } else {
            if (c.limit == -1) SendAll(p.peer, "456789");
            ASSERT_TRUE(ServeCount(r, 1));
            Completed done = r.At(0);
            EXPECT_EQ(done.c.kind, kNCReadDone);
            EXPECT_EQ(done.c.error, c.later);
            EXPECT_EQ(done.refnum, p.conn);
            EXPECT_EQ(done.c.io.wanted, 10);
            EXPECT_EQ(done.c.io.buffer, buf);
            EXPECT_EQ(done.data, c.laterData);
            if (c.limit > 0) {
                EXPECT_GE(MillisecCmp(MilliSecs(), start), c.limit - 1);
            }
        }
        EXPECT_EQ(ReadNow(p.conn, 4, *c.kept ? mgNoErr : mgErrNetTimeout), c.kept);
        EXPECT_EQ(r.Count(), c.now == mgErrNetInProgress ? 1u : 0u);
    }
}

// Counts the socket door's receives.
std::atomic<int32> gRecvCalls{0};
ssize_t CountingRecv(int fd, void *buf, size_t n, int flags) {
    gRecvCalls++;
    return ::recv(fd, buf, n, flags);
}

TEST(NCRead2, LineModeKeepsWhatFollowsTheLineAndJoinsASplitCRLF) {
    NetSysGuard door;
    Pair p;
    Recorder r;
    SendAll(p.peer, "abc\r\ndef");
    ASSERT_TRUE(WaitArrived(p.conn, 8));
    char buf[100];
    int32 count = 100;
    EXPECT_EQ(NCRead2(p.conn, buf, &count, -1, Recorder::Proc, &r, kNCReadCRLF), mgNoErr);
    EXPECT_EQ(std::string(buf, size_t(count)), "abc\r\n");

    // The rest comes from the receive buffer without touching the socket.
    gNetSys.recv = CountingRecv;
    gRecvCalls = 0;
    EXPECT_EQ(ReadNow(p.conn, 3), "def");
    EXPECT_EQ(gRecvCalls.load(), 0);
    gNetSys.recv = kDefaultNetSys.recv;

    // A CR in the buffer and its LF still in the socket make one line.
    SendAll(p.peer, "xy\r");
    ASSERT_TRUE(WaitArrived(p.conn, 3));
    count = 100;
    EXPECT_EQ(NCRead2(p.conn, buf, &count, 0, nullptr, nullptr, kNCReadCRLF), mgErrNetTimeout);
    EXPECT_EQ(count, 0);  // given back to the receive buffer
    SendAll(p.peer, "\nzz");
    ASSERT_TRUE(WaitArrived(p.conn, 3));
    count = 100;
    MgErr err = NCRead2(p.conn, buf, &count, -1, Recorder::Proc, &r, kNCReadCRLF);
    EXPECT_EQ(err, mgNoErr);
    EXPECT_EQ(std::string(buf, size_t(count)), "xy\r\n");
    EXPECT_EQ(ReadNow(p.conn, 2), "zz");

    // A line longer than wanted ends at the count.
    SendAll(p.peer, "123456\r\n");
    ASSERT_TRUE(WaitArrived(p.conn, 8));
    count = 4;
    EXPECT_EQ(NCRead2(p.conn, buf, &count, 0, nullptr, nullptr, kNCReadCRLF), mgNoErr);
    EXPECT_EQ(std::string(buf, size_t(count)), "1234");
    EXPECT_EQ(ReadNow(p.conn, 4), "56\r\n");
    EXPECT_EQ(r.Count(), 0u);
}

TEST(NCRead2, PeerClosingMidReadEndsWithTheBytesSoFar) {
    for (bool pending : {false, true}) {
        SCOPED_TRACE(pending ? "read pending" : "read at once");
        Pair p;
        Recorder r;
        if (!pending) {
            SendAll(p.peer, "abcd");
            shutdown(p.peer, SHUT_WR);
            ASSERT_TRUE(Serve([&] {
                int32 fd;
                NCGetRawNetObject(p.conn, &fd);
                pollfd q{fd, POLLRDHUP, 0};
                return poll(&q, 1, 0) == 1;
            }));
        }
        char buf[10];
        int32 count = 10;
        MgErr err = NCRead2(p.conn, buf, &count, -1, Recorder::Proc, &r, kNCReadStandard);
        if (pending) {
            EXPECT_EQ(err, mgErrNetInProgress);
            SendAll(p.peer, "abcd");
            shutdown(p.peer, SHUT_WR);
            ASSERT_TRUE(ServeCount(r, 1));
            EXPECT_EQ(r.At(0).c.error, mgErrNetClosed);
            EXPECT_EQ(r.At(0).data, "abcd");
        } else {
            EXPECT_EQ(err, mgErrNetClosed);
            EXPECT_EQ(std::string(buf, size_t(count)), "abcd");
        }
        // The connection stays a refnum until it is closed.
        EXPECT_TRUE(NCIsARefnum(p.conn));
    }
}

// The poll is never scheduled by a timer here: the clock stands still, so
// only the signal of the arriving data can start it.
std::atomic<int32> gSigIOSeen{0};
void CountSigIO(int32) { gSigIOSeen++; }
uint32 gFrozenTick = 0;
uint32 FrozenMilliSecs() { return gFrozenTick; }

TEST(NCRead2, ArrivingDataWakesAPendingReadThroughSIGIOAlone) {
    Pair p;
    Recorder r;
    ASSERT_EQ(SetSignalHandler(SIGIO, CountSigIO, 1), 0);
    gFrozenTick = MilliSecs();
    MilliSecsSource saved = SetMilliSecsSource(FrozenMilliSecs);
    char buf[5];
    int32 count = 5;
    EXPECT_EQ(NCRead2(p.conn, buf, &count, -1, Recorder::Proc, &r, kNCReadStandard),
              mgErrNetInProgress);
    gSigIOSeen = 0;
    SendAll(p.peer, "hello");
    EXPECT_TRUE(ServeCount(r, 1));
    SetMilliSecsSource(saved);
    EXPECT_EQ(SetSignalHandler(SIGIO, CountSigIO, 0), 0);
    EXPECT_GE(gSigIOSeen.load(), 1);
    ASSERT_EQ(r.Count(), 1u);
    EXPECT_EQ(r.At(0).c.error, mgNoErr);
    EXPECT_EQ(r.At(0).data, "hello");
}

// ---- Writes and busy connections ----

TEST(NCWrite2, WriteLargerThanTheSocketBufferCompletesThroughItsProcedure) {
    Pair p;
    Recorder r;
    int small = 64 * 1024;
    setsockopt(p.peer, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    std::string data(8 << 20, '\0');
    for (size_t i = 0; i < data.size(); i++) data[i] = char(i * 7 + i / 251);
    int32 count = int32(data.size());
    ASSERT_EQ(NCWrite2(p.conn, data.data(), &count, -1, Recorder::Proc, &r), mgErrNetInProgress);
    EXPECT_EQ(count, 0);

    // One write and one read at a time; a second of either is refused.
    int32 again = 4;
    EXPECT_EQ(NCWrite2(p.conn, "more", &again, -1, Recorder::Proc, &r), mgErrNetBusy);
    char buf[4];
    int32 n = 4;
    EXPECT_EQ(NCRead2(p.conn, buf, &n, -1, Recorder::Proc, &r, kNCReadStandard), mgErrNetInProgress);
    n = 4;
    EXPECT_EQ(NCRead2(p.conn, buf, &n, -1, Recorder::Proc, &r, kNCReadStandard), mgErrNetBusy);

    std::string got;
    std::thread reader([&] { got = RecvN(p.peer, data.size()); });
    bool served = Serve([&] { return r.Count() >= 1; }, 30000);
    reader.join();
    ASSERT_TRUE(served);
    Completed done = r.At(0);
    EXPECT_EQ(done.c.kind, kNCWriteDone);
    EXPECT_EQ(done.c.error, mgNoErr);
    EXPECT_EQ(done.c.io.done, int32(data.size()));
    EXPECT_TRUE(got == data) << "the peer got " << got.size() << " bytes, not the same";

    // The read still waits; closing ends it.
    EXPECT_EQ(NCClose(p.conn), mgNoErr);
    ASSERT_EQ(r.Count(), 2u);
    EXPECT_EQ(r.At(1).c.kind, kNCReadDone);
    EXPECT_EQ(r.At(1).c.error, mgErrNetClosed);
    p.conn = 0;
}

TEST(NCWrite2, WriteToAPeerThatHasGoneEndsWithClosed) {
    Pair p;
    close(p.peer);
    p.peer = -1;
    std::string data(64 * 1024, 'x');
    MgErr err = mgNoErr;
    // The first writes may still be taken by the system before it learns of
    // the reset.
    bool closed = Serve([&] {
        int32 count = int32(data.size());
        err = NCWrite2(p.conn, data.data(), &count, 0, nullptr, nullptr);
        return err != mgNoErr && err != mgErrNetTimeout;
    });
    EXPECT_TRUE(closed);
    EXPECT_EQ(err, mgErrNetClosed);
}

TEST(NCClose, PendingReadAndWriteCompleteWithClosed) {
    Pair p;
    Recorder r;
    int small = 16 * 1024;
    setsockopt(p.peer, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    std::string data(8 << 20, 'w');
    int32 count = int32(data.size());
    ASSERT_EQ(NCWrite2(p.conn, data.data(), &count, -1, Recorder::Proc, &r), mgErrNetInProgress);
    char buf[8];
    int32 n = 8;
    ASSERT_EQ(NCRead2(p.conn, buf, &n, 5000, Recorder::Proc, &r, kNCReadStandard), mgErrNetInProgress);
    NCRefnum ref = p.conn;
    EXPECT_EQ(NCClose(ref), mgNoErr);
    p.conn = 0;
    ASSERT_EQ(r.Count(), 2u);
    std::vector<int32> kinds = {r.At(0).c.kind, r.At(1).c.kind};
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::vector<int32>{kNCReadDone, kNCWriteDone}));
    for (size_t i = 0; i < 2; i++) {
        EXPECT_EQ(r.At(i).c.error, mgErrNetClosed);
        EXPECT_EQ(r.At(i).refnum, ref);
    }
    EXPECT_FALSE(NCIsARefnum(ref));
    EXPECT_EQ(NCClose(ref), mgErrArg);
    n = 8;
    EXPECT_EQ(NCRead2(ref, buf, &n, 0, nullptr, nullptr, kNCReadStandard), mgErrArg);
    // The read's time limit never fires after the close.
    EXPECT_FALSE(Serve([&] { return r.Count() > 2; }, 300));
}

// ---- Listeners and connects ----

TEST(NCListener, AcceptWaitsUnderEachLimit) {
    NCAddress here = Loop(0);
    NCRefnum listener = 0;
    ASSERT_EQ(NCCreateListener2(&here, &listener), mgNoErr);
    int port = NetPortOf(listener);
    Recorder r;
    NCRefnum conn = 7;
    NCAddress peer{1, 1, 1, 1};

    EXPECT_EQ(NCWaitOnListen(listener, 0, Recorder::Proc, &r, &conn, &peer), mgErrNetTimeout);
    EXPECT_EQ(conn, 0u);
    EXPECT_EQ(peer.address, 0);
    EXPECT_EQ(NCWaitOnListen(listener, -1, nullptr, nullptr, &conn, &peer), mgErrArg);
    EXPECT_EQ(NCWaitOnListen(listener, -2, Recorder::Proc, &r, &conn, &peer), mgErrArg);

    // No limit: the procedure hears of the next connection.
    ASSERT_EQ(NCWaitOnListen(listener, -1, Recorder::Proc, &r, &conn, &peer), mgErrNetInProgress);
    EXPECT_EQ(NCWaitOnListen(listener, -1, Recorder::Proc, &r, &conn, &peer), mgErrNetAddrInUse);
    int client = PlainConnect(port);
    ASSERT_TRUE(ServeCount(r, 1));
    Completed done = r.At(0);
    EXPECT_EQ(done.c.kind, kNCAcceptDone);
    EXPECT_EQ(done.c.error, mgNoErr);
    EXPECT_EQ(done.refnum, listener);
    EXPECT_TRUE(NCIsARefnum(done.c.accept.refnum));
    EXPECT_EQ(done.c.accept.peer.address, int32(inet_addr("127.0.0.1")));
    EXPECT_EQ(uint16(done.c.accept.peer.port), uint16(PortOf(client)));
    // The accepted connection carries data both ways.
    SendAll(client, "ping");
    ASSERT_TRUE(WaitArrived(done.c.accept.refnum, 4));
    EXPECT_EQ(ReadNow(done.c.accept.refnum, 4), "ping");
    int32 count = 4;
    EXPECT_EQ(NCWrite2(done.c.accept.refnum, "pong", &count, 0, nullptr, nullptr), mgNoErr);
    EXPECT_EQ(RecvN(client, 4), "pong");

    // A connection that came while no wait was armed is handed out at once.
    int client2 = PlainConnect(port);
    ASSERT_TRUE(Serve([&] {
        return NCWaitOnListen(listener, 0, Recorder::Proc, &r, &conn, &peer) == mgNoErr;
    }));
    EXPECT_TRUE(NCIsARefnum(conn));
    EXPECT_EQ(uint16(peer.port), uint16(PortOf(client2)));
    EXPECT_EQ(NCClose(conn), mgNoErr);

    // A short limit ends the wait with the time-out.
    ASSERT_EQ(NCWaitOnListen(listener, 100, Recorder::Proc, &r, &conn, &peer), mgErrNetInProgress);
    ASSERT_TRUE(ServeCount(r, 2));
    EXPECT_EQ(r.At(1).c.kind, kNCAcceptDone);
    EXPECT_EQ(r.At(1).c.error, mgErrNetTimeout);
    EXPECT_EQ(r.At(1).c.accept.refnum, 0u);

    // Closing the listener ends an armed wait and the queued connections.
    ASSERT_EQ(NCWaitOnListen(listener, -1, Recorder::Proc, &r, &conn, &peer), mgErrNetInProgress);
    EXPECT_EQ(NCAbortListener2(listener), mgNoErr);
    ASSERT_EQ(r.Count(), 3u);
    EXPECT_EQ(r.At(2).c.error, mgErrNetClosed);
    EXPECT_EQ(r.At(2).c.accept.refnum, 0u);
    EXPECT_FALSE(NCIsARefnum(listener));
    EXPECT_EQ(NCClose(done.c.accept.refnum), mgNoErr);
    close(client);
    close(client2);
}

TEST(NCListener, ListenerOnOneAddressRefusesAnother) {
    NCAddress here = Loop(0);
    NCRefnum listener = 0;
    ASSERT_EQ(NCCreateListener2(&here, &listener), mgNoErr);
    int port = NetPortOf(listener);
    Recorder r;
    NCAddress other = Addr("127.0.0.2", port);
    NCRefnum conn = 0;
    MgErr err = NCConnect2(nullptr, &other, Recorder::Proc, &r, -1, &conn);
    if (err == mgErrNetInProgress) {
        ASSERT_TRUE(ServeCount(r, 1));
        err = r.At(0).c.error;
        EXPECT_FALSE(NCIsARefnum(conn));
    } else {
        EXPECT_EQ(conn, 0u);
    }
    EXPECT_EQ(err, mgErrNetRefused);
    // A second listener on the same address and port is refused.
    NCAddress same = Loop(port);
    NCRefnum second = 5;
    EXPECT_EQ(NCCreateListener2(&same, &second), mgErrNetAddrInUse);
    EXPECT_EQ(second, 0u);
    EXPECT_EQ(NCClose(listener), mgNoErr);
}

// The errno that accepts fail with while a shortage lasts (0: none), and
// the accepts that failed.
std::atomic<int> gAcceptShortOf{0};
std::atomic<int> gFailedAccepts{0};
std::vector<std::chrono::steady_clock::time_point> gFailedAt;

int ShortAccept(int fd, sockaddr *addr, socklen_t *len) {
    if (int e = gAcceptShortOf.load()) {
        gFailedAt.push_back(std::chrono::steady_clock::now());
        gFailedAccepts++;
        errno = e;
        return -1;
    }
    return kDefaultNetSys.accept(fd, addr, len);
}

// A connection waits while the process has no descriptor (or the system no
// descriptor or memory) for it: the listener tries again, less often each
// time, and takes it once the shortage has passed, with nothing else
// happening meanwhile.
TEST(NCListener, AnAcceptShortOfDescriptorsOrMemoryIsTriedAgain) {
    NetSysTable saved = gNetSys;
    AtScopeEnd restore([&] { gNetSys = saved; });
    gNetSys.accept = ShortAccept;
    for (int e : {EMFILE, ENFILE, ENOBUFS, ENOMEM}) {
        SCOPED_TRACE(strerror(e));
        NCAddress here = Loop(0);
        NCRefnum listener = 0;
        ASSERT_EQ(NCCreateListener2(&here, &listener), mgNoErr);
        Recorder r;
        int client = -1;
        AtScopeEnd closeBoth([&] {
            gAcceptShortOf = 0;
            NCClose(listener);
            close(client);
        });
        NCRefnum conn = 0;
        NCAddress peer{};
        ASSERT_EQ(NCWaitOnListen(listener, -1, Recorder::Proc, &r, &conn, &peer), mgErrNetInProgress);
        gAcceptShortOf = e;
        gFailedAccepts = 0;
        gFailedAt.clear();
        client = PlainConnect(NetPortOf(listener));
        ASSERT_TRUE(Serve([] { return gFailedAccepts >= 4; }));
        // Tried again 50, 100 and 200 ms apart, not at once.
        EXPECT_GE(gFailedAt[3] - gFailedAt[0], std::chrono::milliseconds(40));
        EXPECT_EQ(r.Count(), 0u);
        gAcceptShortOf = 0;
        ASSERT_TRUE(ServeCount(r, 1));
        EXPECT_EQ(r.At(0).c.error, mgNoErr);
        EXPECT_TRUE(NCIsARefnum(r.At(0).c.accept.refnum));
        EXPECT_EQ(NCClose(r.At(0).c.accept.refnum), mgNoErr);
    }
}

// The end that closes first keeps its connection on the port for a while;
// a listener on the port is made again at once all the same.
TEST(NCListener, APortIsListenedOnAgainRightAfterItsConnectionsClosed) {
    NCAddress here = Loop(0);
    NCRefnum listener = 0;
    ASSERT_EQ(NCCreateListener2(&here, &listener), mgNoErr);
    const int port = NetPortOf(listener);
    const int client = PlainConnect(port);
    Recorder r;
    NCRefnum conn = 0;
    NCAddress peer{};
    ASSERT_TRUE(Serve([&] { return NCWaitOnListen(listener, 0, Recorder::Proc, &r, &conn, &peer) == mgNoErr; }));
    ASSERT_EQ(NCClose(conn), mgNoErr);
    EXPECT_EQ(RecvN(client, 1), "");
    close(client);
    ASSERT_EQ(NCClose(listener), mgNoErr);
    NCAddress same = Loop(port);
    EXPECT_EQ(NCCreateListener2(&same, &listener), mgNoErr);
    EXPECT_EQ(NCClose(listener), mgNoErr);
}

TEST(NCConnect2, ClosedPortIsRefusedAtOnceOrThroughTheCompletion) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr *>(&sa), sizeof sa), 0);
    int port = PortOf(s);
    close(s);  // bound, never listened: nothing answers on the port

    for (int32 limit : {-1, 5000}) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        Recorder r;
        NCAddress to = Loop(port);
        NCRefnum conn = 9;
        MgErr err = NCConnect2(nullptr, &to, Recorder::Proc, &r, limit, &conn);
        if (err == mgErrNetInProgress) {
            EXPECT_NE(conn, 0u);
            ASSERT_TRUE(ServeCount(r, 1));
            EXPECT_EQ(r.At(0).c.kind, kNCConnectDone);
            EXPECT_EQ(r.At(0).refnum, conn);
            err = r.At(0).c.error;
            EXPECT_FALSE(NCIsARefnum(conn));
        } else {
            EXPECT_EQ(conn, 0u);
        }
        EXPECT_EQ(err, mgErrNetRefused);
    }
    // A limit of 0 never leaves a connect waiting, nor a refnum behind.
    NCAddress to = Loop(port);
    NCRefnum conn = 9;
    MgErr err = NCConnect2(nullptr, &to, Recorder::Proc, nullptr, 0, &conn);
    EXPECT_TRUE(err == mgErrNetTimeout || err == mgErrNetRefused) << err;
    EXPECT_EQ(conn, 0u);
}

TEST(NCConnect2, BindsTheLocalAddressItIsGiven) {
    PlainListener listener("127.0.0.1");
    // A port of 0 with an address binds that address with any port.
    NCAddress local = Addr("127.0.0.3", 0);
    NCAddress to = Loop(listener.port);
    Recorder r;
    NCRefnum conn = 0;
    MgErr err = NCConnect2(&local, &to, Recorder::Proc, &r, -1, &conn);
    if (err == mgErrNetInProgress) {
        ASSERT_TRUE(ServeCount(r, 1));
        err = r.At(0).c.error;
    }
    ASSERT_EQ(err, mgNoErr);
    int32 fd = -1;
    ASSERT_EQ(NCGetRawNetObject(conn, &fd), mgNoErr);
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &len);
    EXPECT_EQ(sa.sin_addr.s_addr, inet_addr("127.0.0.3"));
    int peer = listener.Accept();
    EXPECT_GE(peer, 0);
    close(peer);
    EXPECT_EQ(NCClose(conn), mgNoErr);
}

// ---- Descriptors above 1023 ----

constexpr int kHighFd = 1100;

int MoveHigh(int fd) {
    if (fd < 0) return fd;
    int high = fcntl(fd, F_DUPFD, kHighFd);
    close(fd);
    return high;
}
int HighSocket(int domain, int type, int protocol) { return MoveHigh(::socket(domain, type, protocol)); }
int HighAccept(int fd, sockaddr *addr, socklen_t *len) { return MoveHigh(::accept(fd, addr, len)); }

// Whether the socket holds small writes back (0) or sends them at once (1).
int NoDelayOf(NCRefnum conn) {
    int32 fd = -1;
    if (NCGetRawNetObject(conn, &fd) != mgNoErr || fd < 0) return -1;
    int value = -1;
    socklen_t len = sizeof value;
    if (getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &value, &len) != 0) return -1;
    return value ? 1 : 0;
}

int RefusedSetsockopt(int, int, int, const void *, socklen_t) {
    errno = ENOPROTOOPT;
    return -1;
}

TEST(NCSetNoDelay, TurnsHoldingBackOffAndOnAndRefusesWhatIsNoConnection) {
    NetSysGuard door;
    Pair p;
    EXPECT_EQ(NoDelayOf(p.conn), 0);  // the system's default: held back
    EXPECT_EQ(NCSetNoDelay(p.conn, 1), mgNoErr);
    EXPECT_EQ(NoDelayOf(p.conn), 1);
    EXPECT_EQ(NCSetNoDelay(p.conn, 0), mgNoErr);
    EXPECT_EQ(NoDelayOf(p.conn), 0);

    // A refusal by the socket comes back as its error and changes nothing.
    gNetSys.setsockopt = RefusedSetsockopt;
    EXPECT_EQ(NCSetNoDelay(p.conn, 1), SockToMgErr(ENOPROTOOPT));
    EXPECT_EQ(NoDelayOf(p.conn), 0);
    gNetSys.setsockopt = kDefaultNetSys.setsockopt;

    NCAddress here = Loop(0);
    NCRefnum listener = 0;
    ASSERT_EQ(NCCreateListener2(&here, &listener), mgNoErr);
    EXPECT_EQ(NCSetNoDelay(listener, 1), mgErrArg);
    EXPECT_EQ(NCClose(listener), mgNoErr);
    EXPECT_EQ(NCSetNoDelay(listener, 1), mgErrArg);  // closed
    EXPECT_EQ(NCSetNoDelay(0, 1), mgErrArg);
}

std::vector<pollfd> WaitingSockets() {
    const int32 n = NCWaitingSockets(nullptr, 0);
    std::vector<pollfd> fds(size_t(std::max(n, int32(0))));
    EXPECT_EQ(NCWaitingSockets(fds.data(), n), n);
    return fds;
}

short EventsOf(const std::vector<pollfd> &fds, int32 fd) {
    for (const pollfd &p : fds)
        if (p.fd == fd) return p.events;
    return 0;
}

struct GroupArg {
    int32 count = -1;
    std::atomic<bool> done{false};
};

void CountWaitingSockets(void *arg) {
    auto *g = static_cast<GroupArg *>(arg);
    g->count = NCWaitingSockets(nullptr, 0);
    g->done = true;
}

// The sockets a sleeping main loop waits on: each pending operation's, with
// what it waits for, and none of a connection with nothing pending. Made
// without the input signal, a read whose input came completes once the
// manager is told that a listed socket is ready; a thread of another group
// than the poll handler's is given none, as its checks never run that
// handler.
TEST(NCWaitingSockets, ListWhatPendingOperationsWaitForAndServeThemWithoutTheSignal) {
    NetSysGuard door;
    gNetSys.fcntl = FcntlWithoutSignal;
    Pair reading, writing, idle;
    int32 readFd = -1, writeFd = -1, idleFd = -1, listenFd = -1;
    ASSERT_EQ(NCGetRawNetObject(reading.conn, &readFd), mgNoErr);
    ASSERT_EQ(NCGetRawNetObject(writing.conn, &writeFd), mgNoErr);
    ASSERT_EQ(NCGetRawNetObject(idle.conn, &idleFd), mgNoErr);
    NCAddress here = Loop(0);
    NCRefnum listener = 0;
    ASSERT_EQ(NCCreateListener2(&here, &listener), mgNoErr);
    ASSERT_EQ(NCGetRawNetObject(listener, &listenFd), mgNoErr);
    EXPECT_EQ(fcntl(readFd, F_GETFL) & O_ASYNC, 0);

    Recorder r;
    char buf[5];
    int32 count = 5;
    ASSERT_EQ(NCRead2(reading.conn, buf, &count, -1, Recorder::Proc, &r, kNCReadStandard), mgErrNetInProgress);
    int small = 4096;
    setsockopt(writing.peer, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    setsockopt(writeFd, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    const std::string big(4 << 20, 'w');
    count = int32(big.size());
    ASSERT_EQ(NCWrite2(writing.conn, big.data(), &count, -1, Recorder::Proc, &r), mgErrNetInProgress);

    const std::vector<pollfd> fds = WaitingSockets();
    EXPECT_EQ(fds.size(), 3u);
    EXPECT_EQ(EventsOf(fds, readFd), POLLIN);
    EXPECT_EQ(EventsOf(fds, writeFd), POLLOUT);
    EXPECT_EQ(EventsOf(fds, listenFd), POLLIN);
    EXPECT_EQ(EventsOf(fds, idleFd), 0) << "nothing pending, nothing to wait for";
    pollfd one{};
    EXPECT_EQ(NCWaitingSockets(&one, 1), int32(fds.size())) << "the count, with room for one only";

    GroupArg other;
    ThThread th = nullptr;
    ASSERT_EQ(ThThreadCreate(&th, CountWaitingSockets, &other), mgNoErr);
    ASSERT_TRUE(Serve([&] { return other.done.load(); }));
    ThThreadDestroy(th);
    EXPECT_EQ(other.count, 0);

    // The write is not waited for any more once it ended with the close.
    EXPECT_EQ(NCClose(writing.conn), mgNoErr);
    writing.conn = 0;
    SendAll(reading.peer, "hello");
    std::vector<pollfd> ready = WaitingSockets();
    ASSERT_EQ(ready.size(), 2u);
    ASSERT_GT(poll(ready.data(), nfds_t(ready.size()), kWaitMs), 0);
    for (const pollfd &p : ready) EXPECT_EQ(p.revents, p.fd == readFd ? POLLIN : 0) << "descriptor " << p.fd;
    ASSERT_EQ(r.Count(), 1u) << "only the write's end so far";
    NCSocketsReady();
    ChkOccurrences();
    ASSERT_EQ(r.Count(), 2u);
    EXPECT_EQ(r.At(1).c.kind, kNCReadDone);
    EXPECT_EQ(r.At(1).data, "hello");
    EXPECT_EQ(EventsOf(WaitingSockets(), readFd), 0) << "the read has ended";
    EXPECT_EQ(NCClose(listener), mgNoErr);
}

TEST(NCDescriptors, SocketsAbove1023AreServed) {
    rlimit lim{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &lim), 0);
    if (lim.rlim_max != RLIM_INFINITY && lim.rlim_max < rlim_t(kHighFd + 100))
        GTEST_SKIP() << "the hard descriptor limit is " << lim.rlim_max;
    rlimit saved = lim;
    if (lim.rlim_cur == RLIM_INFINITY || lim.rlim_cur < rlim_t(kHighFd + 100)) {
        lim.rlim_cur = kHighFd + 100;
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lim), 0);
    }
    {
        NetSysGuard door;
        gNetSys.socket = HighSocket;
        gNetSys.accept = HighAccept;
        NCAddress here = Loop(0);
        NCRefnum listener = 0;
        ASSERT_EQ(NCCreateListener2(&here, &listener), mgNoErr);
        Recorder r;
        NCRefnum accepted = 0, conn = 0;
        NCAddress peer{};
        ASSERT_EQ(NCWaitOnListen(listener, -1, Recorder::Proc, &r, &accepted, &peer),
                  mgErrNetInProgress);
        NCAddress to = Loop(NetPortOf(listener));
        MgErr err = NCConnect2(nullptr, &to, Recorder::Proc, &r, -1, &conn);
        ASSERT_TRUE(err == mgNoErr || err == mgErrNetInProgress) << err;
        // The accept's completion, and the connect's when it waited.
        ASSERT_TRUE(ServeCount(r, err == mgNoErr ? 1u : 2u));
        for (size_t i = 0; i < r.Count(); i++) {
            EXPECT_EQ(r.At(i).c.error, mgNoErr);
            if (r.At(i).c.kind == kNCAcceptDone) accepted = r.At(i).c.accept.refnum;
        }
        for (NCRefnum ref : {listener, accepted, conn}) {
            int32 fd = -1;
            EXPECT_EQ(NCGetRawNetObject(ref, &fd), mgNoErr);
            EXPECT_GE(fd, kHighFd);
        }
        // A read waiting on the high descriptor is finished by the poll.
        char buf[4];
        int32 n = 4;
        ASSERT_EQ(NCRead2(accepted, buf, &n, -1, Recorder::Proc, &r, kNCReadStandard),
                  mgErrNetInProgress);
        size_t before = r.Count();
        int32 count = 4;
        EXPECT_EQ(NCWrite2(conn, "high", &count, -1, Recorder::Proc, &r), mgNoErr);
        ASSERT_TRUE(ServeCount(r, before + 1));
        EXPECT_EQ(r.At(before).c.error, mgNoErr);
        EXPECT_EQ(r.At(before).data, "high");
        EXPECT_EQ(NCClose(conn), mgNoErr);
        EXPECT_EQ(NCClose(accepted), mgNoErr);
        EXPECT_EQ(NCClose(listener), mgNoErr);
    }
    setrlimit(RLIMIT_NOFILE, &saved);
}

// ---- Names ----

std::string gAsked;
int NoSuchHost(const char *node, const char *, const addrinfo *, addrinfo **) {
    gAsked = node ? node : "";
    return EAI_NONAME;
}
int NoName(const sockaddr *, socklen_t, char *, socklen_t, char *, socklen_t, int) {
    return EAI_NONAME;
}

std::string PText(const uint8 *p) { return std::string(reinterpret_cast<const char *>(p + 1), p[0]); }

TEST(NCNames, NamesAndDottedTextConvert) {
    NetSysGuard door;
    int32 a = 0;
    EXPECT_EQ(NCStrToIP2("127.0.0.1"_ps, &a), mgNoErr);
    EXPECT_EQ(a, int32(inet_addr("127.0.0.1")));
    EXPECT_EQ(NCStrToIP2("localhost"_ps, &a), mgNoErr);
    EXPECT_EQ(a, int32(inet_addr("127.0.0.1")));
    // No name means this host, as the host database knows it.
    char host[257] = {};
    gethostname(host, 256);
    addrinfo hints{}, *res = nullptr;
    hints.ai_family = AF_INET;
    int32 expected = 0;
    if (getaddrinfo(host, nullptr, &hints, &res) == 0) {
        expected = int32(reinterpret_cast<sockaddr_in *>(res->ai_addr)->sin_addr.s_addr);
        freeaddrinfo(res);
    }
    for (ConstPStr none : {ConstPStr(nullptr), ""_ps}) {
        EXPECT_EQ(NCStrToIP2(none, &a), expected ? mgNoErr : mgErrNetBadAddress);
        EXPECT_EQ(a, expected);
    }

    gNetSys.getaddrinfo = NoSuchHost;
    EXPECT_EQ(NCStrToIP2("no.such.host"_ps, &a), mgErrNetBadAddress);
    EXPECT_EQ(a, 0);
    // All ones is what the dotted conversion gives for a failure, so that
    // text goes on to the host database.
    gAsked.clear();
    EXPECT_EQ(NCStrToIP2("255.255.255.255"_ps, &a), mgErrNetBadAddress);
    EXPECT_EQ(gAsked, "255.255.255.255");
    gAsked.clear();
    EXPECT_EQ(NCStrToIP2("10.1.2.3"_ps, &a), mgNoErr);
    EXPECT_EQ(gAsked, "");
    EXPECT_EQ(a, int32(inet_addr("10.1.2.3")));

    uint8 text[256];
    EXPECT_EQ(NCIPToStr2(int32(inet_addr("10.1.2.3")), text, 1), mgNoErr);
    EXPECT_EQ(PText(text), "10.1.2.3");
    gNetSys.getnameinfo = NoName;
    EXPECT_EQ(NCIPToStr2(int32(inet_addr("192.168.7.9")), text, 0), mgNoErr);
    EXPECT_EQ(PText(text), "192.168.7.9");
    gNetSys.getnameinfo = kDefaultNetSys.getnameinfo;
    EXPECT_EQ(NCIPToStr2(int32(inet_addr("127.0.0.1")), text, 0), mgNoErr);
    EXPECT_GT(text[0], 0);
    EXPECT_EQ(NCIPToStr2(0, nullptr, 1), mgErrArg);
}

// ---- Failures ----

int gSocketErrno = 0;
int FailingSocket(int, int, int) {
    errno = gSocketErrno;
    return -1;
}
int gBindErrno = 0;
int FailingBind(int, const sockaddr *, socklen_t) {
    errno = gBindErrno;
    return -1;
}

TEST(NCFailures, FailedSocketCallsLeaveNoRefnumOrDescriptor) {
    NetSysGuard door;
    int32 fds = OpenDescriptorCount();
    NCAddress here = Loop(0);
    NCAddress to = Loop(1);
    NCRefnum ref = 3;
    gNetSys.socket = FailingSocket;
    gSocketErrno = EMFILE;
    EXPECT_EQ(NCCreateListener2(&here, &ref), mgErrTooManyFiles);
    EXPECT_EQ(ref, 0u);
    ref = 3;
    EXPECT_EQ(NCConnect2(nullptr, &to, Recorder::Proc, nullptr, -1, &ref), mgErrTooManyFiles);
    EXPECT_EQ(ref, 0u);
    gNetSys.socket = kDefaultNetSys.socket;
    gNetSys.bind = FailingBind;
    gBindErrno = EADDRINUSE;
    ref = 3;
    EXPECT_EQ(NCCreateListener2(&here, &ref), mgErrNetAddrInUse);
    EXPECT_EQ(ref, 0u);
    gBindErrno = EADDRNOTAVAIL;
    NCAddress local = Addr("127.0.0.1", 4000);
    EXPECT_EQ(NCConnect2(&local, &to, Recorder::Proc, nullptr, -1, &ref), mgErrNetBadAddress);
    EXPECT_EQ(ref, 0u);
    EXPECT_EQ(OpenDescriptorCount(), fds);
}

// The manager is shut down and started afresh around each run, so every
// allocation of its start-up and of a listener's making is failed in turn.
TEST(NCFailures, MemoryFailuresGiveMemFullAndLeaveNothingBehind) {
    ASSERT_EQ(NCFinish(), mgNoErr);
    ASSERT_EQ(NCInitInit(), mgNoErr);
    LiveHandleCounts handles = CountLiveHandles();
    int32 fds = OpenDescriptorCount();
    int32 n = 1;
    for (; n < 1000; n++) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " failing");
        NCAddress here = Loop(0);
        NCRefnum listener = 3;
        MMInjectAllocFailure(kMMZoneAZ | kMMZoneDS, n);
        MgErr err = NCCreateListener2(&here, &listener);
        bool injected = MMInjectedAllocFailureHappened();
        MMInjectAllocFailure(0, 0);
        MMClearMemFullInfo();
        if (injected) {
            EXPECT_EQ(err, mgErrMemFull);
            EXPECT_EQ(listener, 0u);
            // A failed start is reported again without a retry; a listener
            // that failed after the start leaves the manager working.
            NCRefnum again = 3;
            MgErr second = NCCreateListener2(&here, &again);
            if (second == mgNoErr)
                EXPECT_EQ(NCClose(again), mgNoErr);
            else
                EXPECT_EQ(second, mgErrMemFull);
        } else {
            EXPECT_EQ(err, mgNoErr);
            EXPECT_TRUE(NCIsARefnum(listener));
            EXPECT_EQ(NCClose(listener), mgNoErr);
        }
        EXPECT_EQ(NCFinish(), mgNoErr);
        EXPECT_EQ(NCInitInit(), mgNoErr);
        EXPECT_EQ(CountLiveHandles(), handles);
        EXPECT_EQ(OpenDescriptorCount(), fds);
        if (!injected || HasFailure()) break;
    }
    EXPECT_GT(n, 3);
}

// ---- A start-up that fails ----

void FillerProc(int32) {}

// In a process of its own: with every SIGIO procedure place taken the start
// fails, and every later call gives the same error without trying again.
void FailedStartIsRepeated() {
    for (int i = 0; i < 6; i++)
        if (SetSignalHandler(SIGIO, FillerProc, 1) != 0) _exit(10);
    NCAddress here = Loop(0);
    NCRefnum ref = 0;
    if (NCCreateListener2(&here, &ref) != mgErrArg) _exit(11);
    // A place made free now is not tried again.
    if (SetSignalHandler(SIGIO, FillerProc, 0) != 0) _exit(12);
    if (NCCreateListener2(&here, &ref) != mgErrArg || ref != 0) _exit(13);
    if (NCConnect2(nullptr, &here, Recorder::Proc, nullptr, -1, &ref) != mgErrArg) _exit(14);
    int32 count = 1, a = 0;
    char c;
    if (NCRead2(1, &c, &count, 0, nullptr, nullptr, 0) != mgErrArg) _exit(15);
    if (NCStrToIP2("localhost"_ps, &a) != mgErrArg) _exit(16);
    if (NCInit() != mgErrArg) _exit(17);
    fprintf(stderr, "failed start repeated\n");
    _exit(0);
}

TEST(NCInitDeathTest, FailedStartIsRepeatedByEveryCall) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(FailedStartIsRepeated(), testing::ExitedWithCode(0), "failed start repeated");
}

}  // namespace
