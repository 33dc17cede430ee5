// The TCP VI server in the running program, on loopback: the hello at both
// levels, the rules before it and of direction, unknown messages dropped in
// chunks, a refused address, connections waiting at the first accept, an
// open held while a modal loop nests, graceful closes, the server turned
// off and on again at once, references released at a close, the quit, a
// peer that never reads, one that floods beside it while others are served
// and the main loop turns; each case also driven by viclient.py as a live
// client. Requests cut short, which must leave nothing behind. The server
// log: its switches, prefixes, path changes and line format, and peer text
// escaped. The status text and the application properties of the server,
// and random property reads against the same reads made here. The program
// itself, started with few descriptors, accepting again once its
// connections have gone.
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/occur.h"
#include "platform/qberrors.h"
#include "platform/qbmemory_internal.h"
#include "platform/qbnet_sys.h"
#include "server/conn.h"
#include "server/propvalue.h"
#include "server/serverlog.h"
#include "server/tcpserver.h"
#include "server/vimsg.h"
#include "shell/appmenu.h"
#include "types/datamgr.h"
#include "windows/windupdate.h"
#include "tests/graphics/xtest.h"
#include "tests/shell/apptest.h"
#include "tests/server/servertest.h"
#include "tests/server/tcptest.h"



namespace {

using namespace servertest;
using namespace tcptest;

// A plain client socket on the other end; every wait serves the program.
struct Client {
    int fd = -1;
    std::vector<uint8> in;
    bool eof = false;

    explicit Client(int port, int rcvbuf = 0) {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        if (rcvbuf) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(uint16_t(port));
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a), 0) << strerror(errno);
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    ~Client() { Close(); }
    Client(const Client &) = delete;
    Client &operator=(const Client &) = delete;
    void Close() {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    void Send(const TSMsg &m) {
        size_t off = 0;
        ASSERT_TRUE(Pump([&] {
            const ssize_t n = send(fd, m.data() + off, m.size() - off, MSG_NOSIGNAL);
            if (n > 0) off += size_t(n);
            return off == m.size();
        }));
    }
    void Drain() {
        uint8 buf[65536];
        for (;;) {
            const ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n > 0) {
                in.insert(in.end(), buf, buf + n);
                continue;
            }
            if (n == 0 || (n < 0 && errno == ECONNRESET)) eof = true;
            return;
        }
    }
    // The next whole message, or false (nothing more came, or the end).
    bool Read(TSMsg *m, int ms = kWaitMs) {
        auto whole = [&] {
            Drain();
            if (in.size() < 16) return false;
            const int32 len = TSReadHeader(in.data()).len;
            return in.size() >= size_t(16 + len);
        };
        if (!Pump([&] { return whole() || eof; }, ms) || !whole()) return false;
        const size_t n = 16 + size_t(int32(TSReadHeader(in.data()).len));
        m->assign(in.begin(), in.begin() + long(n));
        in.erase(in.begin(), in.begin() + long(n));
        return true;
    }
    // True when the server closed the connection (after what it sent).
    bool Closed(int ms = kWaitMs) {
        return Pump([&] {
            Drain();
            return eof;
        }, ms);
    }
    TSMsgHeader Hello(int32 level = kTSProtocolLevel) {
        Send(TSMakeMsg(0, kTSClientHello, uint32(level), nullptr, 0));
        TSMsg m;
        EXPECT_TRUE(Read(&m));
        return m.size() >= 16 ? TSReadHeader(m.data()) : TSMsgHeader{};
    }
};

// "Application:Name" asked for in an application property request.
TSMsg NameRequest(uint32 uID) {
    uint32 slot = 0;
    AttrVectorEntry e{1, 0, &slot};
    TSMsg m;
    EXPECT_EQ(SendParamVector(kTSAppPropRequest, uID, TSVectorHead{}, 0, 1, &e, &m), mgNoErr);
    return m;
}

// The name a property reply carries; "" for an error reply.
std::string NameOf(const TSMsg &reply) {
    const TSMsgHeader h = TSReadHeader(reply.data());
    if (int32(h.err) != 0 || int32(h.type) != kTSAppPropReply) return "";
    UHandle data = DSNewHandle(h.len);
    memcpy(*data, reply.data() + 16, size_t(int32(h.len)));
    uint32 slot = 0;
    AttrVectorEntry e{1, 0, &slot};
    int32 position = -1, entryErr = -1;
    const MgErr err = RcvParamVectorReply(kTSAppPropReply, data, h.len, 0, 1, &e, &position, &entryErr);
    DSDisposeHandle(data);
    std::string name;
    if (!err && slot) {
        UHandle s = reinterpret_cast<UHandle>(uintptr_t(slot));
        name.assign(reinterpret_cast<char *>(*s + 4), size_t(LoadI32(*s)));
        DSDisposeHandle(s);
    }
    return name;
}

// An open request naming the VI file by its path.
TSMsg OpenPathRequest(uint32 uID, const std::string &file) {
    TextPath p(file);
    std::vector<uint8> flat(size_t(FFlattenPath(p, nullptr)));
    FFlattenPath(p, flat.data());
    TSMsg m;
    EXPECT_EQ(SendGetVIRefRequest(uID, 0, nullptr, flat.data(), int32(flat.size()), nullptr, nullptr, 0, &m), mgNoErr);
    return m;
}

TSMsg OpenRequest(uint32 uID, const std::string &name) {
    TSMsg m;
    const std::vector<uint8> p = PStrOf(name);
    EXPECT_EQ(SendGetVIRefRequest(uID, 0, p.data(), nullptr, 0, nullptr, nullptr, 0, &m), mgNoErr);
    return m;
}

int32 Type(const TSMsg &m) { return m.size() >= 16 ? int32(TSReadHeader(m.data()).type) : -1; }
int32 Err(const TSMsg &m) { return m.size() >= 16 ? int32(TSReadHeader(m.data()).err) : -1; }

class TCPServer : public ServerApp {
protected:
    void SetUp() override {
        ServerApp::SetUp();
        // The test's program opens no VI, and its launch would quit it (and
        // stop the server with it): quits are ignored while a case runs.
        AppManagers noQuit{};
        noQuit.menuCommand = [](int32, int32, int32) {};
        AppManagersSetHooks(noQuit);
        port_ = FreePort();
        // A folder of the test's own: files in shared folders keep only
        // the owner's permissions.
        std::string dir = std::string(testing::TempDir()) + "qbtcpXXXXXX";
        ASSERT_NE(mkdtemp(dir.data()), nullptr);
        dir_ = dir;
        log_ = dir_ + "/serverlog.txt";
    }
    void TearDown() override {
        for (const char *name : {"serverlog.txt", "serverlog.txt.2", "serverlog.txt.target"})
            unlink((dir_ + "/" + name).c_str());
        rmdir(dir_.c_str());
        ServerApp::TearDown();
    }
    std::string Prefs(const std::string &more = "") const {
        return "*server.tcp.enabled: True\n*server.tcp.port: " + std::to_string(port_) + "\n*tcpServer.logPath: " +
               log_ + "\n" + more;
    }
    // Runs the server with the log on and body; then stops it as the quit does.
    void Serve(const std::function<void()> &body, const std::string &more = "*tcpServer.log: True\n") {
        Run([&] {
            ASSERT_TRUE(TSGetServerStatus(nullptr));
            body();
            gAppMenuServices.tcpServerShutDown();
        }, Prefs(more));
    }
    void Python(const std::string &scenario) {
        std::string output;
        EXPECT_EQ(RunPython(port_, scenario, &output), 0) << scenario << ":\n" << output;
    }
    int port_ = 0;
    std::string dir_, log_;
};

// ---- The hello and the rules of a fresh connection ----

TEST_F(TCPServer, HelloAtEachLevelAndTheRulesBeforeIt) {
    Serve([&] {
        {
            Client c(port_);
            const TSMsgHeader h = c.Hello(5);
            EXPECT_EQ(int32(h.type), kTSServerHello);
            EXPECT_EQ(int32(h.err), 0);
            EXPECT_EQ(int32(h.uID), 5);
            EXPECT_EQ(int32(h.len), 0);
            // Greeted: a request is answered, and the connection stays.
            c.Send(NameRequest(77));
            TSMsg reply;
            ASSERT_TRUE(c.Read(&reply));
            EXPECT_EQ(int32(TSReadHeader(reply.data()).uID), 77);
            EXPECT_EQ(NameOf(reply), "quarbit");
            EXPECT_EQ(TSServerActive(), 1);
        }
        {
            // Level 4: refused with 1037 and the text, then closed without a bye.
            Client c(port_);
            c.Send(TSMakeMsg(0, kTSClientHello, 4, nullptr, 0));
            TSMsg reply;
            ASSERT_TRUE(c.Read(&reply));
            const TSMsg expected = {0, 0, 0x04, 0x0D, 0, 0, 0, 10, 0, 0, 0, 5, 0, 0, 0, 19, 18, 'B', 'a', 'd', ' ',
                                    'p', 'r', 'o', 't', 'o', 'c', 'o', 'l', ' ', 'l', 'e', 'v', 'e', 'l'};
            EXPECT_EQ(reply, expected);
            EXPECT_TRUE(c.Closed());
            EXPECT_TRUE(c.in.empty());
        }
        // Anything but the hello first closes at once, unanswered.
        const struct {
            const char *what;
            TSMsg first;
        } kFirst[] = {
            {"a request", NameRequest(1)},
            {"the server's hello", TSMakeMsg(0, kTSServerHello, 5, nullptr, 0)},
            {"an unknown type", TSMakeMsg(0, 99, 5, nullptr, 0)},
            {"a hello of negative length", TSMakeMsg(0, kTSClientHello, 5, nullptr, 0)},
        };
        for (const auto &k : kFirst) {
            Client c(port_);
            TSMsg m = k.first;
            if (std::string(k.what).find("negative") != std::string::npos) m[12] = 0xFF;
            c.Send(m);
            EXPECT_TRUE(c.Closed()) << k.what;
            EXPECT_TRUE(c.in.empty()) << k.what;
        }
        EXPECT_TRUE(Pump([] { return TSServerActive() == 0; }));
        Python("hello");
    });
}

TEST_F(TCPServer, WrongDirectionAndUnknownTypesAreDroppedInChunks) {
    Serve([&] {
        Client c(port_);
        c.Hello();
        // The server's own messages coming from a client are dropped, not obeyed.
        c.Send(TSMakeMsg(0, kTSServerBye, 0, nullptr, 0));
        c.Send(TSMakeMsg(0, kTSAppPropReply, 3, nullptr, 0));
        // 2000 bytes of an unknown type are read and dropped 512 at a time.
        std::vector<int> reads;
        NetSysTable saved = gNetSys;
        AtScopeEnd restore([&] { gNetSys = saved; });
        static std::vector<int> *gReads;
        gReads = &reads;
        gNetSys.recv = [](int fd, void *buf, size_t n, int flags) -> ssize_t {
            gReads->push_back(int(n));
            return kDefaultNetSys.recv(fd, buf, n, flags);
        };
        std::vector<uint8> junk(2000, 0xA5);
        c.Send(TSMakeMsg(0, 4321, 9, junk.data(), 2000));
        c.Send(NameRequest(8));
        TSMsg reply;
        ASSERT_TRUE(c.Read(&reply));
        EXPECT_EQ(int32(TSReadHeader(reply.data()).uID), 8);
        gNetSys = saved;
        std::vector<int> chunks;
        for (int n : reads)
            if (n != 16 && n != 65536) chunks.push_back(n);
        const std::vector<int> expected = {512, 512, 512, 464};
        std::vector<int> found;
        for (size_t i = 0; i + 4 <= chunks.size(); i++)
            if (std::vector<int>(chunks.begin() + long(i), chunks.begin() + long(i) + 4) == expected) found = expected;
        EXPECT_EQ(found, expected) << "reads of the dropped data";
        EXPECT_EQ(TSServerActive(), 1);
        EXPECT_TRUE(c.in.empty()) << "nothing but the one reply";
        Python("direction");
    });
}

// ---- Accepting ----

TEST_F(TCPServer, ARefusedAddressIsLoggedAndGetsNoConnection) {
    Serve([&] {
        // An empty access list admits nobody.
        CPStrHandle none = reinterpret_cast<CPStrHandle>(AZNewHClr(sizeof(int32)));
        ASSERT_EQ(QBSSpecifyTcpAccess(none), mgNoErr);
        AtScopeEnd restore([&] {
            QBSSpecifyTcpAccess(gQBConfigSettings.tcpAccess);
            AZDisposeHandle(reinterpret_cast<UHandle>(none));
        });
        {
            Client c(port_);
            EXPECT_TRUE(c.Closed());
            EXPECT_TRUE(c.in.empty()) << "no hello for a refused client";
            EXPECT_EQ(TSServerActive(), 0);
        }
        Python("refused");
        EXPECT_EQ(TSServerActive(), 0);
        const std::string log = ReadFile(log_);
        EXPECT_NE(log.find("## New incoming connection\n\t\tCONNECTION FAILED; err=1032; client=\""), std::string::npos)
            << log;
        EXPECT_NE(log.find("(127.0.0.1)\n"), std::string::npos) << log;
    });
}

TEST_F(TCPServer, ConnectionsWaitingAtTheFirstAcceptAreAllTaken) {
    Serve([&] {
        // Both are queued by the system before the program looks: the
        // completion takes the first, the posted accept the second.
        Client a(port_), b(port_);
        EXPECT_EQ(int32(a.Hello().type), kTSServerHello);
        EXPECT_EQ(int32(b.Hello().type), kTSServerHello);
        EXPECT_EQ(TSServerActive(), 2);
        // Replies are small and each answers a waiting client: none is held
        // back behind an unacknowledged one.
        for (ConnInfo *conn : TSAllConns()) EXPECT_EQ(NoDelayOf(conn->nc), 1);
        Python("two");
    });
}

// ---- Requests ----

TEST_F(TCPServer, AnOpenWaitsForTheRootLoop) {
    Serve([&] {
        Client c(port_);
        c.Hello();
        {
            // A modal loop inside the root loop.
            const int32 level = gNestingLevel.exchange(2);
            AtScopeEnd restore([&] { gNestingLevel.store(level); });
            c.Send(OpenPathRequest(31, VIFile("Std.vi")));
            // The request has been read and waits in the queue.
            ASSERT_TRUE(Pump([&] { return ReadFile(log_).find("msg=\"Get VI Ref Request\"") != std::string::npos; }));
            TSMsg early;
            EXPECT_FALSE(c.Read(&early, 300)) << "answered inside a nested loop";
        }
        TSMsg reply;
        ASSERT_TRUE(c.Read(&reply));
        EXPECT_EQ(Type(reply), kTSGetVIRefReply);
        EXPECT_EQ(int32(TSReadHeader(reply.data()).uID), 31);
        EXPECT_EQ(Err(reply), 0);
    });
}

TEST_F(TCPServer, ReferencesGoWithTheirConnection) {
    Serve([&] {
        VIRef kept = 0, released = 0;
        {
            Client c(port_);
            c.Hello();
            TSMsg reply;
            for (VIRef *ref : {&kept, &released}) {
                c.Send(OpenPathRequest(1, VIFile("Std.vi")));
                ASSERT_TRUE(c.Read(&reply));
                ASSERT_EQ(Err(reply), 0);
                bool reentrant = true;
                ASSERT_EQ(RcvGetVIRefReply(reply.data() + 16, 8, ref, &reentrant), mgNoErr);
                EXPECT_FALSE(reentrant);
                EXPECT_TRUE(VIRefIsAuthenticated(*ref));
            }
            // A release names a reference of this connection; others are ignored.
            c.Send(TSMakeMsg(0, kTSReleaseRef, released, nullptr, 0));
            c.Send(TSMakeMsg(0, kTSReleaseRef, 0x12345678, nullptr, 0));
            ASSERT_TRUE(Pump([&] { return !VIRefIsAuthenticated(released); }));
            EXPECT_TRUE(VIRefIsAuthenticated(kept));
            // Another connection cannot use this one's reference.
            Client other(port_);
            other.Hello();
            uint32 slot = 0;
            AttrVectorEntry e{1, 500, &slot};
            TSVectorHead head;
            head.viRef = kept;
            TSMsg m;
            ASSERT_EQ(SendParamVector(kTSVIPropRequest, 5, head, 0, 1, &e, &m), mgNoErr);
            other.Send(m);
            ASSERT_TRUE(other.Read(&reply));
            EXPECT_EQ(Err(reply), kVIErrRefInvalid);
        }
        // The peer went: its references go with the connection.
        ASSERT_TRUE(Pump([] { return TSServerActive() == 0; }));
        EXPECT_FALSE(VIRefIsAuthenticated(kept));
        // By name, once the VI is in memory.
        VIRef local = 0;
        ASSERT_EQ(OpenByPath("Std.vi", &local), mgNoErr);
        Python("open Std.vi");
        VIRefRelease(local);
    });
}

TEST_F(TCPServer, CallsWithoutAReferenceAreRefusedAndMethodsRun) {
    Serve([&] {
        Client c(port_);
        c.Hello();
        TSMsg m = TSMakeMsg(0, kTSCallSend, 9, nullptr, 0);
        c.Send(m);
        TSMsg reply;
        ASSERT_TRUE(c.Read(&reply));
        EXPECT_EQ(Type(reply), kTSCallReturn);
        EXPECT_EQ(Err(reply), mgErrArg) << "a call that names no reference of the connection";
        // "Bring To Front" on the application.
        TSVectorHead head;
        head.selector = 2014;
        ASSERT_EQ(SendParamVector(kTSAppMethodRequest, 12, head, 2014, 0, nullptr, &m), mgNoErr);
        c.Send(m);
        ASSERT_TRUE(c.Read(&reply));
        EXPECT_EQ(Type(reply), kTSAppMethodReply);
        EXPECT_EQ(Err(reply), 0);
        EXPECT_EQ(int32(TSReadHeader(reply.data()).uID), 12);
        Python("method");
    });
}

// ---- Closing ----

TEST_F(TCPServer, AGracefulCloseWritesWhatIsQueuedThenTheBye) {
    Serve([&] {
        Client c(port_, 4096);
        c.Hello();
        ASSERT_TRUE(Pump([] { return TSServerActive() == 1; }));
        ConnInfo *conn = TSAllConns().at(0);
        // More than the sockets hold: the write is still going on at the close.
        std::vector<uint8> big(4 << 20, 0x5A);
        ASSERT_EQ(TSQueueMsg(conn, TSMakeMsg(0, kTSAppPropReply, 44, big.data(), int32(big.size())), nullptr), mgNoErr);
        ASSERT_NE(conn->writeQ, nullptr);
        EXPECT_EQ(TSCloseConnection(conn->cookie, 0), 0);
        EXPECT_EQ(TSServerActive(), 1) << "closed before its queue was written";
        TSMsg first, bye;
        ASSERT_TRUE(c.Read(&first));
        EXPECT_EQ(int32(TSReadHeader(first.data()).uID), 44);
        EXPECT_EQ(first.size(), big.size() + 16);
        ASSERT_TRUE(c.Read(&bye));
        EXPECT_EQ(bye, TSMakeMsg(0, kTSServerBye, 0, nullptr, 0));
        EXPECT_TRUE(c.Closed());
        EXPECT_TRUE(Pump([] { return TSServerActive() == 0; }));
    });
}

TEST_F(TCPServer, TurningTheServerOffClosesServerConnectionsOnly) {
    Serve([&] {
        Client c(port_);
        c.Hello();
        // A client connection of this program to another server.
        const int other = FreePort();
        NCAddress any{0, 0, int16(other), 0};
        NCRefnum listener = 0, out = 0;
        ASSERT_EQ(NCCreateListener2(&any, &listener), mgNoErr);
        AtScopeEnd closeListener([&] { NCClose(listener); });
        NCAddress to{0, int32(htonl(INADDR_LOOPBACK)), int16(other), 0};
        const MgErr connected = NCConnect2(nullptr, &to, TSNetCompletion, nullptr, -1, &out);
        ASSERT_TRUE(connected == mgNoErr || connected == mgErrNetInProgress) << connected;
        ConnInfo *client = TSNewConn(0, kTSIdle, out, 0x7F000001, nullptr);
        ASSERT_NE(client, nullptr);
        const uint32 clientCookie = client->cookie;
        ASSERT_TRUE(Pump([] { return TSServerActive() == 2; }));

        ASSERT_EQ(TSSetServerStatus(0), mgNoErr);
        EXPECT_FALSE(TSGetServerStatus(nullptr));
        TSMsg bye;
        ASSERT_TRUE(c.Read(&bye));
        EXPECT_EQ(Type(bye), kTSServerBye);
        EXPECT_TRUE(c.Closed());
        EXPECT_TRUE(Pump([] { return TSServerActive() == 1; }));
        EXPECT_NE(ResolveConnID(clientCookie), nullptr) << "the client connection stays";
        // Nobody is accepted any more.
        const int late = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(uint16_t(port_));
        EXPECT_NE(connect(late, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
        close(late);
        TSCloseConnection(clientCookie, mgErrNetClosed);
        EXPECT_EQ(TSServerActive(), 0);
    });
}

TEST_F(TCPServer, TheServerListensAgainRightAfterItServedConnections) {
    Serve([&] {
        {
            Client a(port_), b(port_);
            a.Hello();
            b.Hello();
            a.Send(NameRequest(1));
            TSMsg reply;
            ASSERT_TRUE(a.Read(&reply));
            // Turned off, the server says goodbye and closes first: its ends
            // of the connections linger on the port for a while.
            ASSERT_EQ(TSSetServerStatus(0), mgNoErr);
            for (Client *c : {&a, &b}) {
                ASSERT_TRUE(c->Read(&reply));
                EXPECT_EQ(Type(reply), kTSServerBye);
                EXPECT_TRUE(c->Closed());
            }
        }
        // On again at once, on the same port.
        ASSERT_EQ(TSSetServerStatus(1), mgNoErr);
        EXPECT_TRUE(TSGetServerStatus(nullptr));
        Client c(port_);
        EXPECT_EQ(int32(c.Hello().type), kTSServerHello);
        Python("hello");
    });
}

TEST_F(TCPServer, TheQuitStopsTheServer) {
    Serve([&] {
        Client c(port_);
        c.Hello();
        gAppMenuServices.tcpServerShutDown();
        EXPECT_FALSE(TSGetServerStatus(nullptr));
        TSMsg bye;
        ASSERT_TRUE(c.Read(&bye));
        EXPECT_EQ(Type(bye), kTSServerBye);
        EXPECT_TRUE(c.Closed());
        const std::string log = ReadFile(log_);
        EXPECT_NE(log.find("## Setting server status\n\t\tTurning off server.\n"), std::string::npos) << log;
        EXPECT_NE(log.find("## Shutting down server\n\t\tTurning off logging.\n"), std::string::npos) << log;
    });
}

// The requests of a burst, one name request each, uIDs from 0.
TSMsg NameBurst(int n) {
    TSMsg burst;
    for (int i = 0; i < n; i++) {
        const TSMsg m = NameRequest(uint32(i));
        burst.insert(burst.end(), m.begin(), m.end());
    }
    return burst;
}

// The replies queued on the connection to be written.
int QueuedReplies(const ConnInfo *c) {
    int n = 0;
    for (const TSWriteNode *node = c->writeQ; node; node = node->next) n++;
    return n;
}

// The bytes that have come on the connection's socket and wait to be read.
int UnreadBytes(uint32 cookie) {
    ConnInfo *c = ResolveConnID(cookie);
    int32 fd = -1;
    int n = -1;
    if (c && NCGetRawNetObject(c->nc, &fd) == mgNoErr) ioctl(fd, FIONREAD, &n);
    return n;
}

// The connection that is not other's, its socket made to hold few bytes
// waiting to be sent, so that its queue fills after a few replies; its
// cookie.
uint32 SmallSendBuffer(uint32 other = 0) {
    for (ConnInfo *c : TSAllConns()) {
        if (c->cookie == other) continue;
        int32 fd = -1;
        const int bytes = 4096;
        EXPECT_EQ(NCGetRawNetObject(c->nc, &fd), mgNoErr);
        EXPECT_EQ(setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes), 0);
        return c->cookie;
    }
    return 0;
}

TEST_F(TCPServer, APeerThatNeverReadsIsHeldAtItsCapAndServedOnceItReads) {
    Serve([&] {
        // A burst of requests and no reading: the replies wait, 64 at most,
        // and the server stops reading the peer.
        constexpr int kRequests = 5000;
        const TSMsg burst = NameBurst(kRequests);
        Client c(port_, 4096);
        c.Hello();
        ASSERT_TRUE(Pump([] { return TSServerActive() == 1; }));
        const uint32 cookie = SmallSendBuffer();
        size_t off = 0;
        int most = 0;
        auto sendAndWatch = [&] {
            const ssize_t n = send(c.fd, burst.data() + off, burst.size() - off, MSG_NOSIGNAL);
            if (n > 0) off += size_t(n);
            if (ConnInfo *conn = ResolveConnID(cookie)) most = std::max(most, QueuedReplies(conn));
        };
        ASSERT_TRUE(Pump([&] {
            sendAndWatch();
            return most == 64;
        }, 30000)) << "replies queued: " << most;
        // Held, not closed: nothing more is read while the peer reads nothing.
        for (int i = 0; i < 50; i++) Pump([&] {
            sendAndWatch();
            return true;
        });
        EXPECT_EQ(most, 64);
        EXPECT_GT(UnreadBytes(cookie), 0) << "the server read on";
        EXPECT_EQ(TSServerActive(), 1);
        // Once it reads, every reply comes, in order.
        int got = 0;
        bool ordered = true;
        ASSERT_TRUE(Pump([&] {
            sendAndWatch();
            c.Drain();
            while (c.in.size() >= 16 && c.in.size() >= size_t(16 + int32(TSReadHeader(c.in.data()).len))) {
                const TSMsgHeader h = TSReadHeader(c.in.data());
                ordered = ordered && int32(h.uID) == got && int32(h.type) == kTSAppPropReply && int32(h.err) == 0;
                got++;
                c.in.erase(c.in.begin(), c.in.begin() + 16 + int32(h.len));
            }
            return got == kRequests;
        }, 60000)) << got << " replies";
        EXPECT_TRUE(ordered);
        EXPECT_EQ(TSServerActive(), 1);

        // A peer held this way that goes is closed all the same.
        Client gone(port_, 4096);
        gone.Hello();
        ASSERT_TRUE(Pump([] { return TSServerActive() == 2; }));
        const uint32 heldCookie = SmallSendBuffer(cookie);
        off = 0;
        ASSERT_TRUE(Pump([&] {
            const ssize_t n = send(gone.fd, burst.data() + off, burst.size() - off, MSG_NOSIGNAL);
            if (n > 0) off += size_t(n);
            ConnInfo *conn = ResolveConnID(heldCookie);
            return conn && QueuedReplies(conn) == 64;
        }, 30000));
        gone.Close();
        EXPECT_TRUE(Pump([&] { return ResolveConnID(heldCookie) == nullptr; }));
        EXPECT_EQ(TSServerActive(), 1);
    });
}

TEST_F(TCPServer, AWriteQueuePastItsLimitClosesTheConnection) {
    Serve([&] {
        ScopedValue<int64_t> limit(gTS.writeQueueLimit, int64_t(64) << 10);
        Client c(port_, 4096);
        c.Hello();
        ASSERT_TRUE(Pump([] { return TSServerActive() == 1; }));
        // More than the limit, and more than the sockets hold: a reply that
        // a call or a method sends once the server has stopped reading.
        std::vector<uint8> big(4 << 20, 0x5A);
        EXPECT_EQ(TSQueueMsg(TSAllConns().at(0), TSMakeMsg(0, kTSAppPropReply, 1, big.data(), int32(big.size())),
                             nullptr),
                  mgErrMemFull);
        EXPECT_TRUE(Pump([] { return TSServerActive() == 0; }));
        const std::string log = ReadFile(log_);
        EXPECT_NE(log.find("over its limit"), std::string::npos);
    });
}

// A message queued for a peer that has reset its end: the write fails and
// closes the connection, and the caller hears that it was not sent, where
// before it was told the message was on its way and would have waited for
// an answer that cannot come.
TEST_F(TCPServer, AMessageForAPeerThatHasGoneIsNotSent) {
    Serve([&] {
        Client c(port_, 4096);
        c.Hello();
        ASSERT_TRUE(Pump([] { return TSServerActive() == 1; }));
        ConnInfo *conn = TSAllConns().at(0);
        const linger reset{1, 0};
        setsockopt(c.fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        c.Close();
        const uint8 data[8] = {};
        EXPECT_EQ(TSQueueMsg(conn, TSMakeMsg(0, kTSAppPropReply, 1, data, int32(sizeof data)), nullptr),
                  mgErrNetClosed);
        EXPECT_TRUE(Pump([] { return TSServerActive() == 0; }));
    });
}

// A "VI Property Request" setting "VI Description" (502) to "abc" in a
// block of odd length (15) whose pad byte is missing: the message ends
// with the block.
TSMsg UnpaddedRequest(uint32 uID) {
    const uint8 data[] = {
        0, 0, 0, 0,                              // VI reference
        0, 0, 0, 1,                              // one entry
        0, 0, 0, 0,                              // set
        0, 0, 0x01, 0xF6,                        // property 502
        0, 0, 0, 15,                             // L
        0, 8, 0, 0x30, 0xFF, 0xFF, 0xFF, 0xFF,   // a string's descriptor
        0, 0, 0, 3, 'a', 'b', 'c',               // "abc"
    };
    return TSMakeMsg(0, kTSVIPropRequest, uID, data, int32(sizeof data));
}

// Requests cut short after a value was read from them are refused with 42,
// and the value goes with them: a thousand in a row leave the handles in
// use as they were.
TEST_F(TCPServer, MalformedRequestsLeaveNoHandlesBehind) {
    Serve([&] {
        Client c(port_);
        c.Hello();
        auto refused = [&](int n) {
            TSMsg burst;
            for (int i = 0; i < n; i++) {
                const TSMsg m = UnpaddedRequest(uint32(i));
                burst.insert(burst.end(), m.begin(), m.end());
            }
            c.Send(burst);
            for (int i = 0; i < n; i++) {
                TSMsg reply;
                ASSERT_TRUE(c.Read(&reply)) << "reply " << i;
                ASSERT_EQ(Type(reply), kTSVIPropReply);
                ASSERT_EQ(Err(reply), 42);
            }
        };
        refused(1);  // the first fills what the server keeps between requests
        const int32 before = MemLiveHandlesOfBothZones();
        refused(1000);
        EXPECT_EQ(MemLiveHandlesOfBothZones(), before);
        EXPECT_EQ(TSServerActive(), 1) << "the connection stays";
    }, "");
}

// ---- Sharing the server ----

int gDraws = 0;
int32 CountDraws(WEvent *event, intptr_t) {
    if (event->what != weWindDraw) return 0;
    gDraws++;
    return 1;
}

// One peer sends requests without pause, another never reads its replies:
// while they go on, a third is answered, an open included (it waits in the
// event queue behind the flooder's methods), and the program's main loop
// goes on making passes that redraw a window between its requests. The
// two keep their connections until they go.
TEST_F(TCPServer, AFloodingPeerAndOneThatNeverReadsLeaveTheOthersServed) {
    Serve([&] {
        ProgramLoop loop;
        ScopedValue<std::function<void()>> pass(gPumpPass, [&] {
            gWQuitFlag = 0;
            WMainLoop(0);
        });
        Rect rect{60, 60, 160, 260};
        WindHandle w = WCreate(kWStyleDocWindow, "Flood"_ps, CountDraws, &rect, 0, 1, 0);
        ASSERT_NE(w, nullptr);
        AtScopeEnd destroy([&] { WDestroy(w); });
        ASSERT_TRUE(Pump([] { return gDraws > 0; })) << "the window's first drawing";

        // Both go on until they are killed below.
        PythonPeer flood(port_, "flood 3600"), stall(port_, "stall 3600");
        ASSERT_TRUE(Pump([&] {
            return flood.Output().find("flooding") != std::string::npos &&
                   stall.Output().find("stalled") != std::string::npos;
        })) << flood.Output() << stall.Output();
        Client c(port_);
        c.Hello();
        for (uint32 i = 0; i < 20; i++) {
            const int draws = gDraws;
            WInvalRect(w, nullptr);
            c.Send(NameRequest(i));
            TSMsg reply;
            ASSERT_TRUE(c.Read(&reply)) << "request " << i;
            EXPECT_EQ(int32(TSReadHeader(reply.data()).uID), int32(i));
            EXPECT_TRUE(Pump([&] { return gDraws > draws; })) << "the window's update " << i;
        }
        c.Send(OpenPathRequest(99, VIFile("Std.vi")));
        TSMsg reply;
        ASSERT_TRUE(c.Read(&reply)) << "the open";
        EXPECT_EQ(Type(reply), kTSGetVIRefReply);
        EXPECT_EQ(Err(reply), 0);
        EXPECT_FALSE(flood.Ended()) << "the flood went on all along\n" << flood.Output();
        EXPECT_FALSE(stall.Ended()) << stall.Output();
        EXPECT_EQ(TSServerActive(), 3) << "the flooder and the one that never reads keep their connections";
        // They go, and so do their connections.
        flood.Kill();
        stall.Kill();
        EXPECT_TRUE(Pump([] { return TSServerActive() == 1; }));
    });
}

// ---- The log ----

// The lines of a log: time, prefix, label, text.
struct LogLine {
    std::string prefix, label, text;
};
std::vector<LogLine> ParseLog(const std::string &log) {
    std::vector<LogLine> out;
    static const std::regex line(R"((\d{4}\.\d{2}\.\d{2} - \d{2}:\d{2}:\d{2}); ([A-Za-z]*:?) ## ([^\n]*)\n\t\t)");
    std::smatch m;
    std::string rest = log;
    while (std::regex_search(rest, m, line)) {
        if (!out.empty()) out.back().text = m.prefix().str().substr(0, m.prefix().length() - 1);
        out.push_back({m[2], m[3], ""});
        rest = m.suffix();
    }
    if (!out.empty()) out.back().text = rest.substr(0, rest.empty() ? 0 : rest.size() - 1);
    return out;
}

TEST_F(TCPServer, LogSwitchesPrefixesAndPaths) {
    const std::string second = log_ + ".2";
    AtScopeEnd removeSecond([&] { unlink(second.c_str()); });
    Run([&] {
        const struct {
            bool log, details;
            int32 kind;
            const char *prefix;  // null: no line
        } kCases[] = {
            {false, false, kTSLogServer, nullptr},
            {true, false, kTSLogServer, ""},
            {true, false, kTSLogClient, nullptr},
            {true, false, kTSLogServerSent, nullptr},
            {true, true, kTSLogClient, "CLIENT:"},
            {true, true, kTSLogServer, "SERVER:"},
            {true, true, kTSLogClientSent, "client:"},
            {true, true, kTSLogServerSent, "server:"},
        };
        for (const auto &k : kCases) {
            TSSetLogDetails(k.details);
            ASSERT_EQ(TSSetServerLoggingStatus(k.log, "case"_ps), mgNoErr);
            TSrvrLog(k.kind, "Label", "text %ld", int32(7));
            ASSERT_EQ(TSSetServerLoggingStatus(0, "end"_ps), mgNoErr);
            const std::vector<LogLine> lines = ParseLog(ReadFile(log_));
            const LogLine *found = nullptr;
            for (const LogLine &l : lines)
                if (l.label == "Label") found = &l;
            if (!k.prefix) {
                EXPECT_EQ(found, nullptr) << k.log << k.details << k.kind;
                continue;
            }
            if (!k.log) continue;
            ASSERT_NE(found, nullptr) << k.log << k.details << k.kind;
            EXPECT_EQ(found->prefix, k.prefix);
            EXPECT_EQ(found->text, "text 7");
            // Each switch on makes the file anew, starting with its own line.
            EXPECT_EQ(lines.front().label, "case");
            EXPECT_EQ(lines.front().text, "Turning on logging.");
            EXPECT_EQ(lines.back().label, "end");
            EXPECT_EQ(lines.back().text, "Turning off logging.");
        }
        TSSetLogDetails(false);

        // Twice on: one file, one line.
        ASSERT_EQ(TSSetServerLoggingStatus(1, "first"_ps), mgNoErr);
        ASSERT_EQ(TSSetServerLoggingStatus(1, "second"_ps), mgNoErr);
        // A path change while on: the change ends the old file, the new one begins.
        TextPath next(second);
        ASSERT_EQ(TSSetServerLoggingPath(next, "move"_ps), mgNoErr);
        TSrvrLog(kTSLogServer, "After", "moved");
        std::vector<LogLine> old = ParseLog(ReadFile(log_));
        ASSERT_EQ(old.size(), 3u);
        EXPECT_EQ(old[0].label, "first");
        EXPECT_EQ(old[1].label, "move");
        EXPECT_EQ(old[1].text, "Setting log file path to \"" + second + "\"");
        EXPECT_EQ(old[2].label, "\tChanging log file path.");
        EXPECT_EQ(old[2].text, "Turning off logging.");
        std::vector<LogLine> now = ParseLog(ReadFile(second));
        ASSERT_EQ(now.size(), 2u);
        EXPECT_EQ(now[0].label, "move");
        EXPECT_EQ(now[0].text, "Turning on logging.");
        EXPECT_EQ(now[1].text, "moved");
        FPath path = nullptr;
        int32 on = 0;
        ASSERT_EQ(TSGetServerLoggingInfo(&path, &on), mgNoErr);
        EXPECT_EQ(on, 1);
        EXPECT_EQ(FPathCmp(path, next), 0);
        FDisposePath(path);
        ASSERT_EQ(TSSetServerLoggingStatus(0, "done"_ps), mgNoErr);
        EXPECT_EQ(TSSetServerLoggingPath(nullptr, "none"_ps), mgErrArg);
    }, Prefs());
}

TEST_F(TCPServer, TheLogFileReplacesALinkAndPeerTextCannotForgeLines) {
    const std::string target = log_ + ".target";
    AtScopeEnd removeTarget([&] { unlink(target.c_str()); });
    { std::ofstream(target) << "keep\n"; }
    ASSERT_EQ(symlink(target.c_str(), log_.c_str()), 0);
    Serve([&] {
        struct stat st {};
        ASSERT_EQ(lstat(log_.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << "the link was written through";
        const mode_t mask = umask(0);
        umask(mask);
        EXPECT_EQ(st.st_mode & 0777, 0644 & ~mask);
        EXPECT_EQ(ReadFile(target), "keep\n");
        // A peer's name with a line end and a forged time stamp in it.
        Client c(port_);
        c.Hello();
        c.Send(OpenRequest(3, "X.vi\n2026.01.01 - 00:00:00; ## Forged\n\t\tline"));
        TSMsg reply;
        ASSERT_TRUE(c.Read(&reply));
        EXPECT_NE(Err(reply), 0);
        const std::string log = ReadFile(log_);
        EXPECT_EQ(log.find("\n2026.01.01 - 00:00:00; ## Forged"), std::string::npos) << log;
        EXPECT_NE(log.find("name=\"X.vi\\x0A2026.01.01 - 00:00:00; ## Forged\\x0A\\x09\\x09line\""), std::string::npos)
            << log;
        for (const LogLine &l : ParseLog(log)) EXPECT_NE(l.label, "Forged");
    });
}

// ---- Status and properties ----

// The reply this program makes itself for a read of the application
// properties ids, as the server's answer to a request uID would be.
TSMsg LocalPropertyReply(uint32 uID, const std::vector<int32> &ids) {
    struct alignas(8) Storage {
        uint8 bytes[64];
    };
    std::vector<Storage> storage(ids.size(), Storage{});
    std::vector<AttrVectorEntry> entries;
    for (size_t i = 0; i < ids.size(); i++) entries.push_back(AttrVectorEntry{1, ids[i], storage[i].bytes});
    const int32 count = int32(ids.size());
    int32 entryErr = 0, position = 0;
    MgErr err = QBAppRefAttrVector(kThisAppRef, count, entries.data(), 0, &entryErr, &position, nullptr, nullptr,
                                   nullptr);
    TSMsg reply;
    if (!err) {
        TSVectorHead head;
        head.position = position;
        head.entryErr = entryErr;
        err = SendParamVector(kTSAppPropReply, uID, head, 0, count, entries.data(), &reply);
    }
    if (err) reply = TSErrorMsg(kTSAppPropReply, uID, err, "Error");
    for (int32 i = 0; i < count; i++)
        if (ConstTDPtr td = TSEntryTD(kTSAppPropReply, 0, i, entries[size_t(i)]))
            DeflateData(td, storage[size_t(i)].bytes, storage[size_t(i)].bytes + DataSize(td));
    return reply;
}

// Seeded random application property requests on three connections, sent
// in bursts before their replies are read, each asking for a random list of
// properties (the unsupported user name among them, whose error ends the
// read): every reply is, byte for byte, the one this program makes from its
// own read of the same properties, and replies come in the order asked.
TEST_F(TCPServer, RandomPropertyReadsGiveWhatALocalReadGives) {
    Serve([&] {
        std::vector<std::unique_ptr<Client>> clients;
        for (int i = 0; i < 3; i++) {
            clients.push_back(std::make_unique<Client>(port_));
            EXPECT_EQ(int32(clients.back()->Hello().type), kTSServerHello);
        }
        // Names, the version, kinds and targets, the systems, lists of
        // VIs, the folder, the server's state and the desktop.
        const int32 ids[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 25, 28, 30, 32, 33};
        std::mt19937 rng(0xacce55);
        for (int round = 0; round < 60; round++) {
            SCOPED_TRACE(round);
            Client &c = *clients[rng() % clients.size()];
            std::vector<TSMsg> expected;
            for (int k = int(1 + rng() % 12); k > 0; k--) {
                const uint32 uID = uint32(rng());
                std::vector<int32> asked(1 + rng() % 4);
                for (int32 &id : asked) id = ids[rng() % std::size(ids)];
                std::vector<uint32> slots(asked.size(), 0);
                std::vector<AttrVectorEntry> entries;
                for (size_t i = 0; i < asked.size(); i++) entries.push_back(AttrVectorEntry{1, asked[i], &slots[i]});
                TSMsg request;
                ASSERT_EQ(SendParamVector(kTSAppPropRequest, uID, TSVectorHead{}, 0, int32(entries.size()),
                                          entries.data(), &request),
                          mgNoErr);
                c.Send(request);
                expected.push_back(LocalPropertyReply(uID, asked));
            }
            for (const TSMsg &want : expected) {
                TSMsg got;
                ASSERT_TRUE(c.Read(&got));
                EXPECT_EQ(got, want) << "reply to 0x" << std::hex << uint32(TSReadHeader(want.data()).uID);
            }
        }
    });
}

// The data of a message is read into a handle that grows with what has
// come, not with the length its header announces. A peer announcing 8 MiB
// and sending 1000 bytes costs the server 64 KiB; a request of some 240 KB
// read through several growths is answered as a local read of the same
// properties is; a growth that fails drops that request, which is answered
// as one whose data could not be kept, and the connection reads on in step.
TEST_F(TCPServer, MessageDataIsKeptAsItArrivesNotAsItIsAnnounced) {
    Serve([&] {
        // The one connection's record once it waits for more data of the
        // message it reads, everything sent so far taken off its socket.
        auto waitingForData = [] {
            ConnInfo *conn = nullptr;
            EXPECT_TRUE(Pump([&] {
                const std::vector<ConnInfo *> all = TSAllConns();
                conn = all.size() == 1 ? all[0] : nullptr;
                return conn && conn->nextRead == kTSReadData && UnreadBytes(conn->cookie) == 0;
            })) << "the data was not read";
            return conn;
        };
        {
            Client first(port_);  // what the first connection makes stays
            first.Hello();
        }
        ASSERT_TRUE(Pump([] { return TSServerActive() == 0; }));
        const int32 before = MemLiveHandlesOfBothZones();
        {
            Client liar(port_);
            liar.Hello();
            TSMsg m = TSMakeMsg(0, kTSVIPropRequest, 7, nullptr, 0);
            TSMsgHeader h = TSReadHeader(m.data());
            h.len = 8 << 20;
            memcpy(m.data(), &h, sizeof h);
            m.resize(16 + 1000, 0x11);
            liar.Send(m);
            ConnInfo *conn = waitingForData();
            ASSERT_NE(conn, nullptr);
            EXPECT_EQ(DSGetHandleSize(conn->data), 65536);
        }
        ASSERT_TRUE(Pump([] { return TSServerActive() == 0; }));
        EXPECT_EQ(MemLiveHandlesOfBothZones(), before) << "the dropped message left handles";

        // 12,000 reads of application properties: names, the version,
        // kinds and targets.
        std::vector<int32> asked;
        for (int i = 0; i < 12000; i++) asked.push_back(i % 9);
        std::vector<uint32> slots(asked.size(), 0);
        std::vector<AttrVectorEntry> entries;
        for (size_t i = 0; i < asked.size(); i++) entries.push_back(AttrVectorEntry{1, asked[i], &slots[i]});
        TSMsg big;
        ASSERT_EQ(SendParamVector(kTSAppPropRequest, 41, TSVectorHead{}, 0, int32(entries.size()), entries.data(), &big),
                  mgNoErr);
        ASSERT_GT(big.size(), size_t(200000));
        Client c(port_);
        c.Hello();
        c.Send(big);
        TSMsg reply;
        ASSERT_TRUE(c.Read(&reply, 60000));
        EXPECT_EQ(Err(reply), 0);
        EXPECT_TRUE(reply == LocalPropertyReply(41, asked)) << "the reply differs from a local read's";

        // The same request, all but the last byte of its first 64 KiB read;
        // then every allocation of a data handle on this thread fails until
        // the server has given the message up.
        big[11] = 42;  // uID 42
        const auto at = [&](size_t offset) { return big.begin() + long(16 + offset); };
        c.Send(TSMsg(big.begin(), at(65535)));
        ConnInfo *conn = waitingForData();
        ASSERT_NE(conn, nullptr);
        {
            AtScopeEnd disarm([] { MMInjectAllocFailure(0, 0); });
            MMInjectAllocFailures(kMMZoneDS | kMMInjectThisThread, 1, 1 << 20);
            c.Send(TSMsg(at(65535), at(65536)));
            ASSERT_TRUE(Pump([&] { return conn->nextRead == kTSReadDiscard; }));
        }
        EXPECT_EQ(conn->data, nullptr);
        c.Send(TSMsg(at(65536), big.end()));
        ASSERT_TRUE(c.Read(&reply, 60000));
        EXPECT_TRUE(reply == TSErrorMsg(kTSAppPropReply, 42, mgErrMemFull, "reading data"))
            << "type " << Type(reply) << ", err " << Err(reply);
        c.Send(NameRequest(43));
        ASSERT_TRUE(c.Read(&reply));
        EXPECT_FALSE(NameOf(reply).empty()) << "the connection is out of step";
    }, "");
}

TEST_F(TCPServer, StatusTextsAndProperties) {
    // Somebody else holds the port: the listen fails and says why.
    const int holder = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port_));
    ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    ASSERT_EQ(listen(holder, 1), 0);
    AtScopeEnd closeHolder([&] { close(holder); });
    Run([&] {
        uint8 text[256];
        EXPECT_FALSE(TSGetServerStatus(text));
        EXPECT_EQ(std::string(reinterpret_cast<char *>(text + 1), text[0]),
                  "TCP Server inactive:  listen failed with error " + std::to_string(mgErrNetAddrInUse));
        close(holder);
        // "Server:TCP Listener Active" turns it on; a remote caller may not.
        uint8 on = 1;
        AttrVectorEntry e{0, 32, &on};
        int32 entryErr = 0, position = 0;
        ASSERT_EQ(QBAppRefAttrVector(kThisAppRef, 1, &e, kVIRefLocal, &entryErr, &position, nullptr, nullptr, nullptr),
                  mgNoErr);
        EXPECT_EQ(entryErr, 0);
        EXPECT_TRUE(TSGetServerStatus(text));
        EXPECT_EQ(std::string(reinterpret_cast<char *>(text + 1), text[0]),
                  "TCP Server active on port " + std::to_string(port_));
        uint8 off = 0;
        AttrVectorEntry remote{0, 32, &off};
        ASSERT_EQ(QBAppRefAttrVector(kThisAppRef, 1, &remote, 0, &entryErr, &position, nullptr, nullptr, nullptr),
                  mgNoErr);
        EXPECT_EQ(entryErr, kVIErrAccessDenied);
        EXPECT_TRUE(TSGetServerStatus(nullptr));
        // "Server:Logging Enabled" and "Server:Logging File Path".
        uint8 logging = 1;
        AttrVectorEntry log{0, 39, &logging};
        ASSERT_EQ(QBAppRefAttrVector(kThisAppRef, 1, &log, kVIRefLocal, &entryErr, &position, nullptr, nullptr, nullptr),
                  mgNoErr);
        EXPECT_EQ(entryErr, 0);
        const std::vector<LogLine> lines = ParseLog(ReadFile(log_));
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0].label, "Setting app property");
        uint32 slot = 0;
        AttrVectorEntry getPath{1, 40, &slot};
        ASSERT_EQ(QBAppRefAttrVector(kThisAppRef, 1, &getPath, kVIRefLocal, &entryErr, &position, nullptr, nullptr,
                                     nullptr),
                  mgNoErr);
        EXPECT_EQ(entryErr, 0);
        TextPath expected(log_);
        FPath got = GetPath(&slot);
        EXPECT_EQ(FPathCmp(got, expected), 0);
        if (got) FDisposePath(got);
        gAppMenuServices.tcpServerShutDown();
        EXPECT_FALSE(TSGetServerStatus(text));
        EXPECT_EQ(std::string(reinterpret_cast<char *>(text + 1), text[0]), "TCP Server inactive");
    }, Prefs());
}

// ---- The program itself ----

// A connection to the port started without waiting; -1 when no socket is
// left.
int StartConnect(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    return fd;
}

// Whether the connection, once made, is greeted within ms of its hello.
bool GreetedWithin(int fd, int ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    auto left = [&] {
        return int(std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(
                                            deadline - std::chrono::steady_clock::now()).count()));
    };
    pollfd p{fd, POLLOUT, 0};
    int err = 0;
    socklen_t len = sizeof err;
    if (poll(&p, 1, left()) != 1 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) return false;
    const TSMsg hello = TSMakeMsg(0, kTSClientHello, kTSProtocolLevel, nullptr, 0);
    if (send(fd, hello.data(), hello.size(), MSG_NOSIGNAL) != ssize_t(hello.size())) return false;
    uint8 reply[16];
    size_t got = 0;
    while (got < sizeof reply) {
        p = pollfd{fd, POLLIN, 0};
        if (poll(&p, 1, left()) != 1) return false;
        const ssize_t n = recv(fd, reply + got, sizeof reply - got, 0);
        if (n <= 0) return false;
        got += size_t(n);
    }
    const TSMsgHeader h = TSReadHeader(reply);
    return int32(h.type) == kTSServerHello && int32(h.err) == 0;
}

// The descriptors the process has open; -1 when they cannot be listed.
int OpenDescriptors(pid_t pid) {
    DIR *d = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
    if (!d) return -1;
    int n = 0;
    while (const dirent *e = readdir(d))
        if (e->d_name[0] != '.') n++;
    closedir(d);
    return n;
}

class TCPServerProgram : public XDisplayTest {};

// The program runs with 64 descriptors at most; idle connections take the
// last of them, further ones wait in the listener's queue until it is full.
// Once all have gone the program accepts again.
TEST_F(TCPServerProgram, TheListenerAcceptsAgainOnceDescriptorsAreFree) {
    constexpr int kMaxFiles = 64;
    ServerProgram program(QB_PROGRAM, ScreenName(screen()), {VIFile("Std.vi")}, {}, kMaxFiles);
    ASSERT_NE(program.pid, 0);
    ASSERT_TRUE(PumpUntil([&] { return program.Output().find("AppInitialized: done") != std::string::npos; },
                          [] { poll(nullptr, 0, 20); }, 90000))
        << program.Output();
    std::vector<int> peers;
    AtScopeEnd closePeers([&] {
        for (int fd : peers) close(fd);
    });
    // Each connection made while the program has a descriptor free is
    // greeted, until none is free.
    int greeted = 0;
    while (greeted < 100 && OpenDescriptors(program.pid) < kMaxFiles) {
        const int fd = StartConnect(program.port);
        ASSERT_GE(fd, 0);
        peers.push_back(fd);
        ASSERT_TRUE(GreetedWithin(fd, kHangMs))
            << "connection " << greeted + 1 << ", made with a descriptor free\n" << program.Output();
        greeted++;
    }
    ASSERT_LT(greeted, 100) << "the program never ran out of descriptors";
    ASSERT_GT(greeted, 0) << program.Output();
    // More, until the listener's queue takes no more.
    for (int i = 0; i < 10; i++) peers.push_back(StartConnect(program.port));
    // All go while the program is stopped, so that it meets their ends at once.
    ASSERT_EQ(kill(program.pid, SIGSTOP), 0);
    for (int fd : peers) close(fd);
    peers.clear();
    ASSERT_EQ(kill(program.pid, SIGCONT), 0);
    // A new client is greeted: it tries until the program takes it.
    bool taken = false;
    const auto deadline = std::chrono::steady_clock::now() + kHangTime;
    while (!taken && std::chrono::steady_clock::now() < deadline) {
        const int fd = StartConnect(program.port);
        ASSERT_GE(fd, 0);
        taken = GreetedWithin(fd, 5000);
        close(fd);
    }
    EXPECT_TRUE(taken) << "after " << greeted << " connections\n" << program.Output();
}

}  // namespace
