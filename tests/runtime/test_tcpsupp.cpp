// Tests of the TCP nodes' covers on loopback, called directly by the test's
// thread while it plays a clump of a top-level run (so that what they open
// is registered for that run): reads cut short by the peer, the
// length-prefixed write, this host as the default address, resolve
// failures, the outputs of a wait on a listener, and the closing at the
// run's stop of what it left open. Completions run as the main loop runs
// them: ChkOccurrences in a bounded loop.
#include "runtime/tcpsupp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "exec/cleanup.h"
#include "exec/execsys.h"
#include "platform/occur.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "tests/exec/exectest.h"
#include "tests/platform/plainsock.h"
#include "tests/types/datatest.h"

QB_PLATFORM_TESTS(complete);

namespace {

// The error word of a record whose operation has not ended.
constexpr MgErr kNotYet = -1;

// The result of an operation: at once, or from its completion.
MgErr Outcome(MgErr err, const TCPWaitRec &wr) {
    if (err != mgErrNetInProgress) return err;
    EXPECT_TRUE(ServeUntil([&] { return wr.err != kNotYet; })) << "no completion";
    return wr.err;
}

TCPWaitRec NewWait() {
    TCPWaitRec wr{};
    wr.err = kNotYet;
    return wr;
}

// A DS string handle held in a 4-byte slot for one scope.
struct Str {
    HandleSlot slot{};
    explicit Str(const std::string &s) { SetString(&slot, s); }
    ~Str() {
        if (UHandle h = LoadHandleSlot(&slot)) DSDisposeHandle(h);
    }
    LStrHandle h() const { return reinterpret_cast<LStrHandle>(LoadHandleSlot(&slot)); }
    std::string text() const { return GetString(&slot); }
};

int LocalPortOf(NCRefnum ref) {
    int32 fd = -1;
    EXPECT_EQ(NCGetRawNetObject(ref, &fd), mgNoErr);
    return PortOf(fd);
}

// Whether a closing at stop is registered for the refnum.
bool Registered(NCRefnum ref) {
    if (!gCleanTbl) return false;
    const int32 n = AZGetHandleSize(gCleanTbl) / int32(sizeof(CleanupEntry));
    const auto *entries = reinterpret_cast<const CleanupEntry *>(*gCleanTbl);
    for (int32 i = 0; i < n; i++)
        if (entries[i].proc && entries[i].userData == intptr_t(ref)) return true;
    return false;
}

// When a completion comes, in the cases of a run's stop.
enum class Completion { kBeforeTheStop, kFinishedBeforeTheStop, kInsideTheStop, kAfterTheStop };

const char *NameOf(Completion when) {
    switch (when) {
    case Completion::kBeforeTheStop: return "before the stop";
    case Completion::kFinishedBeforeTheStop: return "before the stop, finished by the clump";
    case Completion::kInsideTheStop: return "inside the stop, from an earlier clean-up procedure";
    case Completion::kAfterTheStop: return "after the stop";
    }
    return "";
}

// A clean-up procedure that serves the network manager's completions until
// its condition holds: completions then run inside the stop, as they do
// when a clean-up procedure closes a connection.
void ServeAtStop(intptr_t done) { EXPECT_TRUE(ServeUntil(*reinterpret_cast<std::function<bool()> *>(done))); }

// The engine with the user-interface context only, whose current clump is
// the own element of a top-level run; TearDown stops the run.
class TcpCovers : public ::testing::Test {
protected:
    void SetUp() override {
        ScopedPreferences prefs("*ESys.StdNParallel: 0\n");
        ASSERT_EQ(InitExec(), mgNoErr);
        fEngineUp = true;
        fTop = std::make_unique<TestDataSpace>();
        fTop->ds()->inUse = 1;
        fTop->ds()->entry.owner = &fTop->ds()->ownQE;
        fEC = GetCurrentEC();
        ASSERT_NE(fEC, nullptr);
        fSaved = fEC->current;
        fEC->current = &fTop->ds()->ownQE;
    }
    void TearDown() override {
        gNetSys = kDefaultNetSys;
        if (fTop) StopRun();
        if (fEC) fEC->current = fSaved;
        fTop.reset();
        if (fEngineUp) FinishExec();
    }
    void StopRun() { CallCleanupProcs(fTop->dsh); }

    // A listener of the covers on an ephemeral port.
    NCRefnum Listen(int *port) {
        const int16 any = 0;
        NCRefnum listener = 0;
        EXPECT_EQ(TCPCreateListenCover(&any, &listener), mgNoErr);
        *port = LocalPortOf(listener);
        return listener;
    }
    // A connection of the covers to a plain listener; its peer in *peer.
    NCRefnum Connect(PlainListener &listener, int *peer) {
        Str address("127.0.0.1");
        TCPWaitRec wr = NewWait();
        const int16 local = 0, remote = int16(listener.port);
        NCRefnum conn = 0;
        EXPECT_EQ(Outcome(TCPOpenConCover(&wr, -1, &local, &remote, &conn, address.h()), wr), mgNoErr);
        *peer = listener.Accept();
        EXPECT_GE(*peer, 0);
        return conn;
    }

    std::unique_ptr<TestDataSpace> fTop;
    EC *fEC = nullptr;
    QE *fSaved = nullptr;
    bool fEngineUp = false;
};

// ---- Reads ----

// Reads and writes that end before reaching the network manager leave no
// clump waiting on the record: a count of 0 (at once, the string untouched;
// the invalid refnum would be an error from the network manager), a
// negative count, and memory that runs out for the string or the framed
// copy.
TEST_F(TcpCovers, TransfersEndingBeforeTheNetworkManagerClearTheWaitingClump) {
    Str s("kept");
    int32 count = -1;
    const struct {
        const char *what;
        int32 zones;  // allocations made to fail, or 0
        bool read;
        std::function<MgErr(TCPWaitRec *)> call;
        MgErr err;
    } cases[] = {
        {"read of 0", 0, true, [&](TCPWaitRec *wr) { return TCPReadCover(0x7777, 0, -1, wr, kNCReadStandard); }, mgNoErr},
        {"read of -1", 0, true, [&](TCPWaitRec *wr) { return TCPReadCover(0x7777, -1, -1, wr, kNCReadStandard); },
         mgErrArg},
        {"read short of memory", kMMZoneDS, true,
         [&](TCPWaitRec *wr) { return TCPReadCover(0x7777, 100, -1, wr, kNCReadStandard); }, mgErrMemFull},
        {"framed write short of memory", kMMZoneAZ, false, [&](TCPWaitRec *wr) { return TCPWriteCover(0x7777, s.h(), -1, wr, 1); },
         mgErrMemFull},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TCPWaitRec wr = NewWait();
        wr.qe = &fTop->ds()->ownQE;
        wr.io = c.read ? static_cast<void *>(s.h()) : &count;
        if (c.zones) MMInjectAllocFailure(c.zones, 1);
        EXPECT_EQ(c.call(&wr), c.err);
        MMInjectAllocFailure(c.zones, 0);
        EXPECT_EQ(wr.qe, nullptr);
        EXPECT_EQ(wr.err, kNotYet);
        EXPECT_EQ(wr.connection, 0u);
        EXPECT_EQ(s.text(), "kept");
    }
}

// 100 bytes wanted, 40 come and the peer closes: the string holds the 40,
// sized to them, with the error: when the read ends at once (the bytes
// already there) and when it ends in its completion.
TEST_F(TcpCovers, ReadCutShortByThePeerKeepsWhatCame) {
    for (bool pending : {false, true}) {
        SCOPED_TRACE(pending ? "completed later" : "at once");
        PlainListener listener;
        int peer = -1;
        NCRefnum conn = Connect(listener, &peer);
        const std::string forty(40, 'x');
        auto peerSends = [&] {
            SendAll(peer, forty);
            close(peer);
        };
        if (!pending) {
            peerSends();
            int32 fd = -1;
            ASSERT_EQ(NCGetRawNetObject(conn, &fd), mgNoErr);
            pollfd p{fd, POLLRDHUP, 0};
            ASSERT_EQ(poll(&p, 1, kPlainWaitMs), 1) << "the close did not arrive";
        }
        HandleSlot slot{};
        TCPWaitRec wr = NewWait();
        MgErr err = TCPReadCover(conn, 100, -1, &wr, kNCReadStandard);
        auto h = static_cast<LStrHandle>(wr.io);
        ASSERT_NE(h, nullptr) << "a null string handle is made";
        StoreHandleSlot(&slot, reinterpret_cast<UHandle>(h));
        if (pending) {
            EXPECT_EQ(err, mgErrNetInProgress);
            EXPECT_EQ(wr.connection, conn);
            peerSends();
        }
        EXPECT_EQ(Outcome(err, wr), mgErrNetClosed);
        EXPECT_EQ(GetString(&slot), forty);
        EXPECT_EQ(DSGetHandleSize(reinterpret_cast<UHandle>(h)), 44);
        DSDisposeHandle(reinterpret_cast<UHandle>(h));
        EXPECT_EQ(TCPCloseConCover(conn), mgNoErr);
    }
}

// ---- Writes ----

// Mode 1 sends the length big-endian before the bytes; other modes send the
// bytes alone. The count word says what was asked, then what went; the
// string itself is left as it was.
TEST_F(TcpCovers, WriteModesPutTheseBytesOnTheWire) {
    const struct {
        int32 mode;
        std::string wire;
    } cases[] = {
        {1, std::string("\0\0\0\5hello", 9)},
        {0, "hello"},
        {2, "hello"},
    };
    PlainListener listener;
    int peer = -1;
    NCRefnum conn = Connect(listener, &peer);
    Str s("hello");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        int32 count = -1;
        TCPWaitRec wr = NewWait();
        wr.io = &count;
        EXPECT_EQ(Outcome(TCPWriteCover(conn, s.h(), -1, &wr, c.mode), wr), mgNoErr);
        EXPECT_EQ(count, int32(c.wire.size()));
        EXPECT_EQ(wr.connection, conn);
        EXPECT_EQ(RecvN(peer, c.wire.size()), c.wire);
        EXPECT_EQ(s.text(), "hello");
    }
    close(peer);
}

// A mode-1 write that has to wait: the framed copy outlives the call and
// the string it came from, and the completion gives the count. The peer
// reads only after the cover has returned, through a small receive buffer.
TEST_F(TcpCovers, APendingFramedWriteSendsItsCopyAfterTheCallReturned) {
    PlainListener listener;
    int peer = -1;
    NCRefnum conn = Connect(listener, &peer);
    int small = 64 * 1024;
    setsockopt(peer, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    std::string body(8 << 20, '\0');
    for (size_t i = 0; i < body.size(); i++) body[i] = char('a' + i % 26);
    int32 count = -1;
    TCPWaitRec wr = NewWait();
    wr.io = &count;
    MgErr err;
    {
        Str s(body);
        err = TCPWriteCover(conn, s.h(), -1, &wr, 1);
        EXPECT_EQ(err, mgErrNetInProgress);
        EXPECT_EQ(count, 0) << "nothing written yet is reported while pending";
    }  // the string is gone; the bytes on their way are the cover's own
    std::string got;
    std::thread reader([&] { got = RecvN(peer, body.size() + 4); });
    EXPECT_EQ(Outcome(err, wr), mgNoErr);
    reader.join();
    EXPECT_EQ(count, int32(body.size()) + 4);
    ASSERT_EQ(got.size(), body.size() + 4);
    EXPECT_EQ(got.substr(0, 4), std::string("\0\200\0\0", 4));
    EXPECT_TRUE(got.compare(4, std::string::npos, body) == 0);
    EXPECT_EQ(TCPCloseConCover(conn), mgNoErr);
    close(peer);
}

// ---- Opening ----

// A null or empty address is this host: the connection reaches a listener
// bound to any address. The connection goes to word 8 and the output, and
// is registered to be closed at stop.
TEST_F(TcpCovers, AnEmptyAddressConnectsToThisHost) {
    int port = 0;
    NCRefnum listener = Listen(&port);
    for (bool null : {true, false}) {
        SCOPED_TRACE(null ? "null" : "empty");
        Str empty("");
        TCPWaitRec wr = NewWait();
        const int16 local = 0, remote = int16(port);
        NCRefnum conn = 0;
        MgErr err = TCPOpenConCover(&wr, -1, &local, &remote, &conn, null ? nullptr : empty.h());
        EXPECT_NE(conn, 0u);
        EXPECT_EQ(wr.connection, conn);
        EXPECT_TRUE(Registered(conn));
        EXPECT_EQ(Outcome(err, wr), mgNoErr);

        NCRefnum accepted = 0;
        int16 peerPort = 0;
        TCPWaitRec accept = NewWait();
        accept.listener = listener;
        accept.io = &accepted;
        accept.remotePort = &peerPort;
        EXPECT_EQ(Outcome(TCPWaitListenCover(&accept), accept), mgNoErr);
        EXPECT_EQ(accepted, accept.connection);
        EXPECT_EQ(int(uint16(peerPort)), LocalPortOf(conn)) << "the listener took this connection";
        EXPECT_EQ(TCPCloseConCover(accepted), mgNoErr);
        EXPECT_EQ(TCPCloseConCover(conn), mgNoErr);
        EXPECT_FALSE(Registered(conn)) << "the close removes the registration";
    }
}

// A name that does not resolve is 54, with words 0 and 8 and the output
// cleared and nothing opened.
TEST_F(TcpCovers, AnAddressThatDoesNotResolveClearsTheRecord) {
    NetSysGuard door;
    gNetSys.getaddrinfo = [](const char *, const char *, const addrinfo *, addrinfo **) { return EAI_NONAME; };
    for (const std::string &name : {std::string("no-such-host"), std::string(300, 'h')}) {
        SCOPED_TRACE(name.size());
        Str address(name);
        TCPWaitRec wr = NewWait();
        wr.qe = &fTop->ds()->ownQE;
        wr.connection = 0x1234;
        NCRefnum conn = 0x5678;
        const int16 port = 80;
        EXPECT_EQ(TCPOpenConCover(&wr, -1, &port, &port, &conn, address.h()), mgErrNetBadAddress);
        EXPECT_EQ(wr.qe, nullptr);
        EXPECT_EQ(wr.connection, 0u);
        EXPECT_EQ(conn, 0u);
    }
}

// A connect that never gets anywhere, and a socket that says it was
// refused: a pending open that fails, through the socket door.
int ConnectNever(int, const sockaddr *, socklen_t) {
    errno = EINPROGRESS;
    return -1;
}
int Refused(int fd, int level, int name, void *value, socklen_t *len) {
    if (level == SOL_SOCKET && name == SO_ERROR) {
        *static_cast<int *>(value) = ECONNREFUSED;
        return 0;
    }
    return getsockopt(fd, level, name, value, len);
}

// A pending open is registered at once, so a run stopped before its clump
// comes back closes it; the stop completes the open with 66.
TEST_F(TcpCovers, APendingOpenIsClosedByAStopBeforeItCompletes) {
    NetSysGuard door;
    gNetSys.connect = ConnectNever;
    Str address("127.0.0.1");
    TCPWaitRec wr = NewWait();
    const int16 local = 0, remote = 9;
    NCRefnum conn = 0;
    ASSERT_EQ(TCPOpenConCover(&wr, -1, &local, &remote, &conn, address.h()), mgErrNetInProgress);
    EXPECT_EQ(wr.connection, conn);
    EXPECT_TRUE(NCIsARefnum(conn));
    EXPECT_TRUE(Registered(conn)) << "registered before any later call";
    StopRun();
    EXPECT_FALSE(NCIsARefnum(conn));
    EXPECT_EQ(Outcome(mgErrNetInProgress, wr), mgErrNetClosed);
}

// A pending open that fails: the network manager closes the refnum. Whether
// the failure comes before the stop (with the clump finishing the open or
// not) or inside it, the stop closes nothing (a connection beside it stays
// open) and leaves nothing registered.
TEST_F(TcpCovers, AFailedPendingOpenLeavesNothingForTheStop) {
    for (Completion when : {Completion::kBeforeTheStop, Completion::kFinishedBeforeTheStop,
                            Completion::kInsideTheStop}) {
        SCOPED_TRACE(NameOf(when));
        const NCAddress any{};
        NCRefnum bystander = 0;
        ASSERT_EQ(NCCreateListener2(&any, &bystander), mgNoErr);
        TCPWaitRec wr = NewWait();
        std::function<bool()> failed = [&] { return wr.err != kNotYet; };
        if (when == Completion::kInsideTheStop) RTSetCleanupProc(ServeAtStop, intptr_t(&failed), kCleanupOnStop);
        NCRefnum conn = 0;
        {
            NetSysGuard door;
            gNetSys.connect = ConnectNever;
            gNetSys.getsockopt = Refused;
            Str address("127.0.0.1");
            const int16 localPort = 0, remotePort = 9;
            ASSERT_EQ(TCPOpenConCover(&wr, -1, &localPort, &remotePort, &conn, address.h()), mgErrNetInProgress);
            if (when != Completion::kInsideTheStop) {
                EXPECT_EQ(Outcome(mgErrNetInProgress, wr), mgErrNetRefused);
                EXPECT_FALSE(NCIsARefnum(conn));
            }
            if (when == Completion::kFinishedBeforeTheStop) {
                EXPECT_EQ(TCPFinishWait(&wr), mgNoErr);
                EXPECT_FALSE(Registered(conn)) << "the clump takes the failed open's registration away";
            }
            StopRun();
        }
        EXPECT_EQ(wr.err, mgErrNetRefused);
        EXPECT_EQ(CleanupEntriesInUse(), 0);
        EXPECT_TRUE(NCIsARefnum(bystander));
        EXPECT_EQ(NCClose(bystander), mgNoErr);
    }
}

// ---- Waiting on a listener ----

struct ListenOutputs {
    NCRefnum connection = 0xdead;
    int16 port = -1;
    Str address{"stale"};
    int32 timeout = 0;
    TCPWaitRec wr = NewWait();
    ListenOutputs(NCRefnum listener, int32 hostName, bool limited) {
        wr.listener = listener;
        wr.io = &connection;
        wr.remotePort = &port;
        wr.remoteAddress = address.h();
        wr.timeout = limited ? &timeout : nullptr;
        wr.hostName = hostName;
    }
};

int NamedPeer(const sockaddr *, socklen_t, char *host, socklen_t len, char *, socklen_t, int) {
    snprintf(host, len, "peer.example");
    return 0;
}

// Success fills the connection, the peer's port and its address, as a
// host name when asked and the look-up works, else in dotted numbers; the
// connection is registered. Whether it came at once or through the
// completion, the outputs are the same.
TEST_F(TcpCovers, WaitOnListenerFillsTheOutputs) {
    NetSysGuard door;
    gNetSys.getnameinfo = NamedPeer;
    int port = 0;
    NCRefnum listener = Listen(&port);
    const struct {
        bool connectFirst;
        int32 hostName;
        const char *text;
    } cases[] = {
        {true, 0, "127.0.0.1"},
        {true, 1, "peer.example"},
        {false, 0, "127.0.0.1"},
        {false, 1, "peer.example"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.connectFirst ? "at once, " : "completed, ") + c.text);
        ListenOutputs out(listener, c.hostName, c.connectFirst);
        int plain = -1;
        MgErr err;
        if (c.connectFirst) {
            // With a limit of 0 the wait takes a connection only when the
            // network manager has one queued: ask until it has.
            plain = PlainConnect(port);
            ASSERT_TRUE(ServeUntil([&] {
                err = TCPWaitListenCover(&out.wr);
                return err != mgErrNetTimeout;
            }));
        } else {
            err = TCPWaitListenCover(&out.wr);
            EXPECT_EQ(err, mgErrNetInProgress);
            plain = PlainConnect(port);
        }
        EXPECT_EQ(Outcome(err, out.wr), mgNoErr);
        if (err != mgErrNetInProgress) {
            EXPECT_EQ(out.wr.err, mgNoErr);
        }
        EXPECT_EQ(out.connection, out.wr.connection);
        EXPECT_TRUE(NCIsARefnum(out.connection));
        EXPECT_EQ(out.port, int16(PortOf(plain)));
        EXPECT_EQ(out.address.text(), c.text);
        if (err == mgErrNetInProgress) {
            EXPECT_EQ(TCPFinishWait(&out.wr), mgNoErr);
        }
        EXPECT_TRUE(Registered(out.connection));
        close(plain);
    }
}

// An error gives the connection out word 8, port 0 and an empty address:
// a time limit of 0 with none waiting (at once), and the listener closed
// under a pending wait (through the completion).
TEST_F(TcpCovers, WaitOnListenerErrorsEmptyTheOutputs) {
    int port = 0;
    NCRefnum listener = Listen(&port);
    {
        ListenOutputs out(listener, 0, true);
        EXPECT_EQ(TCPWaitListenCover(&out.wr), mgErrNetTimeout);
        EXPECT_EQ(out.wr.err, mgErrNetTimeout);
        EXPECT_EQ(out.connection, 0u);
        EXPECT_EQ(out.port, 0);
        EXPECT_EQ(out.address.text(), "");
    }
    {
        ListenOutputs out(listener, 1, false);
        MgErr err = TCPWaitListenCover(&out.wr);
        ASSERT_EQ(err, mgErrNetInProgress);
        EXPECT_EQ(TCPCloseConCover(listener), mgNoErr);
        EXPECT_EQ(Outcome(err, out.wr), mgErrNetClosed);
        EXPECT_EQ(out.connection, 0u);
        EXPECT_EQ(out.port, 0);
        EXPECT_EQ(out.address.text(), "");
        EXPECT_EQ(TCPFinishWait(&out.wr), mgNoErr);
        EXPECT_FALSE(Registered(listener));
    }
}

// A pending wait whose run stops before the clump has finished it: the
// connection it takes is closed by the stop (the peer sees the end) and
// nothing is left registered, whether the connection came before the stop,
// inside it while an earlier clean-up procedure serves the network
// manager, or after it. The listener is not the run's, so the stop leaves
// it and the wait armed.
TEST_F(TcpCovers, AConnectionTakenForAStoppedRunIsClosed) {
    const NCAddress any{};
    NCRefnum listener = 0;
    ASSERT_EQ(NCCreateListener2(&any, &listener), mgNoErr);
    const int port = LocalPortOf(listener);
    for (Completion when : {Completion::kBeforeTheStop, Completion::kInsideTheStop, Completion::kAfterTheStop}) {
        SCOPED_TRACE(NameOf(when));
        ListenOutputs out(listener, 0, false);
        std::function<bool()> taken = [&] { return out.wr.err != kNotYet; };
        if (when == Completion::kInsideTheStop) RTSetCleanupProc(ServeAtStop, intptr_t(&taken), kCleanupOnStop);
        ASSERT_EQ(TCPWaitListenCover(&out.wr), mgErrNetInProgress);
        int plain = -1;
        if (when != Completion::kAfterTheStop) plain = PlainConnect(port);
        if (when == Completion::kBeforeTheStop) {
            ASSERT_TRUE(ServeUntil(taken));
            EXPECT_TRUE(NCIsARefnum(out.wr.connection));
        }
        StopRun();
        if (when == Completion::kAfterTheStop) {
            plain = PlainConnect(port);
            ASSERT_TRUE(ServeUntil(taken));
        }
        EXPECT_EQ(out.wr.err, mgNoErr);
        EXPECT_NE(out.wr.connection, 0u);
        EXPECT_FALSE(NCIsARefnum(out.wr.connection));
        EXPECT_EQ(RecvN(plain, 1), "") << "the peer sees the close";
        EXPECT_EQ(CleanupEntriesInUse(), 0);
        close(plain);
    }
    EXPECT_EQ(NCClose(listener), mgNoErr);
}

// ---- Closing at stop ----

// The stop of the run closes every connection and listener the covers
// opened and left open; one closed before is not closed again.
TEST_F(TcpCovers, TheStopClosesWhatTheRunLeftOpen) {
    int port = 0;
    NCRefnum listener = Listen(&port);
    PlainListener plain;
    int peer = -1;
    NCRefnum out = Connect(plain, &peer);
    NCRefnum closed = 0;
    {
        NetSysGuard door;
        gNetSys.connect = ConnectReportingPending;
        Str address("127.0.0.1");
        TCPWaitRec wr = NewWait();
        const int16 local = 0, remote = int16(port);
        EXPECT_EQ(Outcome(TCPOpenConCover(&wr, -1, &local, &remote, &closed, address.h()), wr), mgNoErr);
        EXPECT_EQ(TCPFinishWait(&wr), mgNoErr) << "a duplicate registration is refused harmlessly";
    }
    NCRefnum in = 0;
    TCPWaitRec accept = NewWait();
    accept.listener = listener;
    accept.io = &in;
    EXPECT_EQ(Outcome(TCPWaitListenCover(&accept), accept), mgNoErr);
    EXPECT_EQ(TCPCloseConCover(closed), mgNoErr);
    EXPECT_FALSE(Registered(closed));
    for (NCRefnum r : {listener, out, in}) EXPECT_TRUE(Registered(r)) << r;

    StopRun();
    for (NCRefnum r : {listener, out, in, closed}) EXPECT_FALSE(NCIsARefnum(r)) << r;
    EXPECT_EQ(RecvN(peer, 1), "") << "the peer sees the close";
    close(peer);
}

}  // namespace
