// Remote applications: application references to another program's VI
// server. Against a peer socket of the test, which reads the client's
// messages and answers as it chooses: the hello and the sharing of one
// object and connection by every open of a machine and port, the orders of
// release and the bye after the last, a refused hello, an unreachable name
// and a refused connect, property and method requests that always wait for
// their reply, replies of the wrong kind or naming no operation, and the
// server's close. Against a second instance of the program serving on a
// free loopback port: references opened, properties read and VIs called by
// compiled code through their proxy callees: two callers of one callee
// served in turn, a reentrant callee with a data space per reference, a
// caller reset while its call is out, and seeded random calls checked
// against the same calls made here.
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/occur.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbnet_sys.h"
#include "platform/qbnetlookup.h"
#include "server/conn.h"
#include "server/proxycallee.h"
#include "server/methods.h"
#include "server/remoteapp.h"
#include "server/serverlog.h"
#include "server/tcpserver.h"
#include "shell/appmenu.h"
#include "server/vimsg.h"
#include "tests/graphics/xtest.h"
#include "tests/shell/apptest.h"
#include "tests/server/servertest.h"
#include "tests/server/codedvi.h"
#include "tests/server/tcptest.h"
#include "windows/mainloop.h"
#include "exec/exechooks.h"
#include "exec/runcontrol.h"
#include "callref_offsets.h"

extern char **environ;

namespace {

using namespace codedvi;
using tcptest::ServerProgram;

// AddRef.vi's connector pane: a, b in; sum out; echo out, sharing a's storage.
constexpr const char *kAddPane =
    "connpane(0, 0, 0, 0x100, 0x500){i32 \"a\", "
    "i32 \"b\", i32 \"sum\", i32 \"echo\"}";

// The ends of the operations the test waits on, in order.
struct Ended {
    MgErr err;
    intptr_t value1;
    VIRef viRef;
};
std::vector<Ended> gEnded;
void RecordEnd(AsyncRef *op) { gEnded.push_back({op->error, op->value1, op->viRef}); }

using Peer = tcptest::LoopbackPeer;

TSMsgHeader Head(const TSMsg &m) { return TSReadHeader(m.data()); }

std::vector<uint8> P(const std::string &s) { return PStrOf(s); }

int32 ClientConns() {
    int32 n = 0;
    for (ConnInfo *c : TSAllConns()) n += (c->connFlags & kTSConnServer) ? 0 : 1;
    return n;
}

class RemoteApp : public CodedApp {
protected:
    void SetUp() override {
        CodedApp::SetUp();
        gEnded.clear();
    }
    // Serves the program and its network completions until done holds.
    bool Wait(const std::function<bool()> &done) {
        return Await([&] {
            ChkOccurrences();
            return done();
        });
    }
    bool Next(Peer &peer, TSMsg *m) { return Wait([&] { return peer.Take(m); }); }

    // Opens an application reference to the peer and greets: the open
    // waits for the hello, which the peer answers. Returns the reference.
    QBAppRef OpenGreeted(Peer &peer) {
        QBAppRef ref = 0;
        AsyncRef *op = nullptr;
        const size_t ended = gEnded.size();
        // A connect that ends at once gives the reference at once, its
        // requests going out behind the hello.
        const MgErr err = QBAppRefGetByTCP(P("127.0.0.1").data(), peer.port, &ref, RecordEnd, &op);
        EXPECT_TRUE(err == mgErrNetInProgress || err == mgNoErr) << err;
        EXPECT_EQ(ref != 0, err == mgNoErr);
        TSMsg hello;
        if (!Next(peer, &hello)) return 0;
        EXPECT_EQ(int32(Head(hello).type), kTSClientHello);
        EXPECT_EQ(int32(Head(hello).uID), 5);
        peer.Send(TSMakeMsg(0, kTSServerHello, 5, nullptr, 0));
        if (err == mgNoErr) return ref;
        if (!Wait([&] { return gEnded.size() > ended; })) return 0;
        EXPECT_EQ(gEnded.back().err, mgNoErr);
        return QBAppRef(gEnded.back().value1);
    }

    // Opens a reference to the remote VI by name (with the pane, typed) and
    // answers for the server with its reference serverRef.
    VIRef OpenVI(Peer &peer, QBAppRef app, const char *name, uint32 serverRef, const char *pane = nullptr) {
        VIRef ref = 0;
        AsyncRef *op = nullptr;
        Bytes td = pane ? TD(pane) : Bytes();
        const size_t ended = gEnded.size();
        EXPECT_EQ(VIRefGetByName(app, P(name).data(), pane ? td.data() : nullptr, kLocal, nullptr, &ref, nullptr,
                                 RecordEnd, &op),
                  mgErrNetInProgress);
        TSMsg request;
        if (!op || !Next(peer, &request)) return 0;
        EXPECT_EQ(int32(Head(request).type), kTSGetVIRefRequest);
        EXPECT_EQ(uint32(Head(request).uID), op->cookie);
        TSOpenRequest read;
        EXPECT_EQ(SrvrRcvGetVIRefRequest(request.data() + 16, int32(request.size() - 16), &read), mgNoErr);
        EXPECT_EQ(read.name, P(name));
        peer.Send(SendGetVIRefReply(Head(request).uID, serverRef, false));
        if (!Wait([&] { return gEnded.size() > ended; })) return 0;
        EXPECT_EQ(gEnded.back().err, mgNoErr);
        return gEnded.back().viRef;
    }
};

// Two opens of one machine and port, by address and by name, give two
// references to one object over one connection; both wait for the hello,
// and an open after it is ready at once.
TEST_F(RemoteApp, OpensShareOneObjectAndConnection) {
    Run([&] {
        Peer peer;
        QBAppRef r1 = 0, r2 = 0, r3 = 0;
        AsyncRef *op1 = nullptr, *op2 = nullptr;
        const MgErr first = QBAppRefGetByTCP(P("127.0.0.1").data(), peer.port, &r1, RecordEnd, &op1);
        ASSERT_TRUE(first == mgErrNetInProgress || first == mgNoErr) << first;
        if (first == mgErrNetInProgress) {
            ASSERT_NE(op1, nullptr);
            EXPECT_EQ(op1->kind, kAsyncGetAppRefOp);
        }
        TSMsg hello;
        ASSERT_TRUE(Next(peer, &hello));
        EXPECT_EQ(int32(Head(hello).type), kTSClientHello);
        // Before the hello is answered a second open waits, and one that
        // cannot wait is refused with nothing left of it.
        ASSERT_EQ(QBAppRefGetByTCP(P("localhost").data(), peer.port, &r2, RecordEnd, &op2), mgErrNetInProgress);
        QBAppRef refused = 1;
        EXPECT_EQ(QBAppRefGetByTCP(P("127.0.0.1").data(), peer.port, &refused, nullptr, nullptr), mgErrArg);
        EXPECT_EQ(refused, 0u);
        EXPECT_TRUE(gEnded.empty()) << "nothing ends before the hello";
        peer.Send(TSMakeMsg(0, kTSServerHello, 5, nullptr, 0));
        const size_t waiting = first == mgNoErr ? 1 : 2;
        ASSERT_TRUE(Wait([&] { return gEnded.size() == waiting; }));
        for (const Ended &e : gEnded) EXPECT_EQ(e.err, mgNoErr);
        if (first == mgErrNetInProgress) r1 = QBAppRef(gEnded[0].value1);
        r2 = QBAppRef(gEnded.back().value1);
        EXPECT_NE(r1, r2);
        ASSERT_NE(ResolveQBAppRef(r1), nullptr);
        EXPECT_EQ(ResolveQBAppRef(r1), ResolveQBAppRef(r2));
        EXPECT_TRUE(IsTSApp(ResolveQBAppRef(r1)));
        EXPECT_EQ(TSAllRemoteApps().size(), 1u);
        EXPECT_EQ(ClientConns(), 1);
        // Requests are small and each waits for its reply: none is held back.
        for (ConnInfo *c : TSAllConns()) EXPECT_EQ(tcptest::NoDelayOf(c->nc), 1);

        EXPECT_EQ(QBAppRefGetByTCP(P("127.0.0.1").data(), peer.port, &r3, nullptr, nullptr), mgNoErr)
            << "ready at once after the hello";
        EXPECT_EQ(ResolveQBAppRef(r3), ResolveQBAppRef(r1));
        EXPECT_EQ(ClientConns(), 1);

        QBAppRef self = 0;
        EXPECT_EQ(QBAppRefGetByTCP(P("").data(), peer.port, &self, nullptr, nullptr), mgNoErr);
        EXPECT_EQ(self, kThisAppRef);

        for (QBAppRef r : {r1, r2, r3}) EXPECT_EQ(QBAppRefRelease(r), mgNoErr);
        TSMsg bye;
        ASSERT_TRUE(Next(peer, &bye));
        EXPECT_EQ(int32(Head(bye).type), kTSClientBye);
        EXPECT_TRUE(TSAllRemoteApps().empty());
        EXPECT_TRUE(Wait([&] { return ClientConns() == 0; }));
    });
}

// The application's references and the VI references opened through it go
// in either order; the connection lasts until the last of them, and only
// then does "Client Says Bye" go out, after the server's reference has been
// released. While only a VI reference keeps the object, a new open of the
// machine finds it and its connection.
TEST_F(RemoteApp, ReleaseOrdersAndTheBye) {
    Run([&] {
        Peer peer;
        for (bool appFirst : {true, false}) {
            SCOPED_TRACE(appFirst ? "application first" : "VI reference first");
            const QBAppRef app = OpenGreeted(peer);
            ASSERT_NE(app, 0u);
            const VIRef vi = OpenVI(peer, app, "AddRef.vi", 0x5EC0);
            ASSERT_NE(vi, 0u);
            VIRefObj *viro = ResolveVIRef(vi);
            ASSERT_NE(viro, nullptr);
            EXPECT_EQ(VIGetKind(viro->vi), kVIKindProxyCallee);
            EXPECT_EQ(viro->app, ResolveQBAppRef(app));
            const std::vector<uint8> proxyName(VIGetName(viro->vi), VIGetName(viro->vi) + VIGetName(viro->vi)[0] + 1);
            TSMsg m;
            if (appFirst) {
                EXPECT_EQ(QBAppRefRelease(app), mgNoErr);
                EXPECT_FALSE(QBAppRefIsARefNum(app));
                ASSERT_EQ(TSAllRemoteApps().size(), 1u) << "the VI reference keeps it";
                QBAppRef again = 0;
                EXPECT_EQ(QBAppRefGetByTCP(P("127.0.0.1").data(), peer.port, &again, nullptr, nullptr), mgNoErr);
                EXPECT_EQ(ResolveQBAppRef(again), static_cast<QBAppObj *>(TSAllRemoteApps()[0]));
                EXPECT_EQ(QBAppRefRelease(again), mgNoErr);
                EXPECT_EQ(VIRefRelease(vi), mgNoErr);
            } else {
                EXPECT_EQ(VIRefRelease(vi), mgNoErr);
                ASSERT_TRUE(Next(peer, &m));
                EXPECT_EQ(int32(Head(m).type), kTSReleaseRef);
                EXPECT_EQ(uint32(Head(m).uID), 0x5EC0u);
                EXPECT_EQ(QBAppRefRelease(app), mgNoErr);
            }
            if (appFirst) {
                ASSERT_TRUE(Next(peer, &m));
                EXPECT_EQ(int32(Head(m).type), kTSReleaseRef);
                EXPECT_EQ(uint32(Head(m).uID), 0x5EC0u);
            }
            ASSERT_TRUE(Next(peer, &m));
            EXPECT_EQ(int32(Head(m).type), kTSClientBye);
            EXPECT_TRUE(Wait([&] {
                peer.Fill();
                return peer.eof;
            })) << "the client closes after its bye";
            EXPECT_TRUE(TSAllRemoteApps().empty());
            EXPECT_EQ(FindVIByName(proxyName.data()), nullptr) << "the proxy callee goes with its last reference";
            peer.Close();
            EXPECT_TRUE(Wait([&] { return ClientConns() == 0; }));
        }
    });
}

// Opens that do not come to a greeted connection: the server refuses the
// hello (1037), the name does not resolve, nobody listens. Each ends with
// its error and leaves no object and no connection behind.
TEST_F(RemoteApp, OpensThatFail) {
    Run([&] {
        {
            SCOPED_TRACE("a refused hello");
            Peer peer;
            QBAppRef ref = 0;
            AsyncRef *op = nullptr;
            const MgErr err = QBAppRefGetByTCP(P("127.0.0.1").data(), peer.port, &ref, RecordEnd, &op);
            ASSERT_TRUE(err == mgErrNetInProgress || err == mgNoErr) << err;
            TSMsg hello;
            ASSERT_TRUE(Next(peer, &hello));
            peer.Send(TSErrorMsg(kTSServerHello, 5, kTSErrBadProtocol, "Bad protocol level"));
            peer.Close();
            if (err == mgErrNetInProgress) {
                ASSERT_TRUE(Wait([&] { return gEnded.size() == 1; }));
                EXPECT_EQ(gEnded[0].err, kTSErrBadProtocol);
                EXPECT_FALSE(QBAppRefIsARefNum(QBAppRef(gEnded[0].value1)));
            } else {
                // Ready at once: the refusal closes the connection, and the
                // reference's requests get 66.
                ASSERT_TRUE(Wait([&] { return ClientConns() == 0; }));
                EXPECT_TRUE(QBAppRefIsARefNum(ref));
                VIRef vi = 0;
                EXPECT_EQ(VIRefGetByName(ref, P("AddRef.vi").data(), nullptr, kLocal, nullptr, &vi, nullptr,
                                         RecordEnd, &op),
                          mgErrNetClosed);
                EXPECT_EQ(QBAppRefRelease(ref), mgNoErr);
            }
            EXPECT_TRUE(TSAllRemoteApps().empty());
            EXPECT_TRUE(Wait([&] { return ClientConns() == 0; }));
        }
        {
            SCOPED_TRACE("an unreachable name");
            gEnded.clear();
            QBAppRef ref = 1;
            AsyncRef *op = nullptr;
            ASSERT_EQ(QBAppRefGetByTCP(P("no-such-host.invalid").data(), 3363, &ref, RecordEnd, &op),
                      mgErrNetInProgress);
            EXPECT_EQ(ref, 0u);
            ASSERT_TRUE(Wait([&] { return gEnded.size() == 1; }));
            EXPECT_TRUE(gEnded[0].err == mgErrNetBadAddress || gEnded[0].err == mgErrNetTimeout) << gEnded[0].err;
            EXPECT_EQ(gEnded[0].value1, 0) << "no reference handed out";
            EXPECT_TRUE(TSAllRemoteApps().empty());
            EXPECT_EQ(ClientConns(), 0);
            // A caller that cannot wait looks the name up itself.
            const MgErr err = QBAppRefGetByTCP(P("no-such-host.invalid").data(), 3363, &ref, nullptr, nullptr);
            EXPECT_TRUE(err == mgErrNetBadAddress || err == mgErrNetTimeout) << err;
            EXPECT_EQ(ref, 0u);
            EXPECT_TRUE(TSAllRemoteApps().empty());
        }
        {
            SCOPED_TRACE("nobody listens");
            gEnded.clear();
            const int port = tcptest::FreePort();
            QBAppRef ref = 0;
            AsyncRef *op = nullptr;
            const MgErr err = QBAppRefGetByTCP(P("127.0.0.1").data(), port, &ref, RecordEnd, &op);
            if (err == mgErrNetInProgress) {
                ASSERT_TRUE(Wait([&] { return gEnded.size() == 1; }));
                EXPECT_NE(gEnded[0].err, mgNoErr);
                EXPECT_FALSE(QBAppRefIsARefNum(QBAppRef(gEnded[0].value1)));
            } else {
                EXPECT_NE(err, mgNoErr);
            }
            EXPECT_TRUE(TSAllRemoteApps().empty());
            EXPECT_TRUE(Wait([&] { return ClientConns() == 0; }));
        }
    });
}

// Property and method requests through a remote reference always wait for
// their reply, which fills the vector that was sent. A reply of another
// kind than its operation's, or naming no outstanding operation, is
// dropped and the operation still waits; an error reply ends it with the
// error and the outputs at their defaults.
TEST_F(RemoteApp, RequestsWaitForTheirReplies) {
    Run([&] {
        Peer peer;
        const QBAppRef app = OpenGreeted(peer);
        ASSERT_NE(app, 0u);
        gEnded.clear();

        // A pending open of a VI, and a property reply naming it.
        VIRef ref = 0;
        AsyncRef *openOp = nullptr;
        ASSERT_EQ(VIRefGetByName(app, P("AddRef.vi").data(), nullptr, kLocal, nullptr, &ref, nullptr, RecordEnd,
                                 &openOp),
                  mgErrNetInProgress);
        TSMsg request;
        ASSERT_TRUE(Next(peer, &request));
        const uint32 openID = Head(request).uID;
        {
            ValuePtr name = Value::OfString("forged");
            AttrVectorEntry e{1, 0, name->p()};
            TSVectorHead head;
            TSMsg forged;
            ASSERT_EQ(SendParamVector(kTSAppPropReply, openID, head, 0, 1, &e, &forged), mgNoErr);
            peer.Send(forged);
        }
        peer.Send(SendGetVIRefReply(0x7777, 0x1234, false));  // no such operation
        peer.Send(SendGetVIRefReply(openID, 0x5EC0, false));
        ASSERT_TRUE(Wait([&] { return !gEnded.empty(); }));
        EXPECT_EQ(gEnded.size(), 1u);
        EXPECT_EQ(gEnded[0].err, mgNoErr) << "the forged replies left the open to its own reply";
        const VIRef vi = gEnded[0].viRef;
        ASSERT_NE(ResolveVIRef(vi), nullptr);

        struct Case {
            const char *what;
            bool toVI;
            bool method;
            bool errorReply;
        };
        const Case cases[] = {
            {"an application property", false, false, false},
            {"a VI property", true, false, false},
            {"a VI property refused", true, false, true},
            {"an application method refused", false, true, true},
            {"a VI method", true, true, false},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            gEnded.clear();
            ValuePtr value = Value::OfString("before");
            AsyncRef *op = nullptr;
            AttrVectorEntry e{1, c.toVI ? 500 : 0, value->p()};
            MgErr err;
            int32 entryErr = -1, position = -1;
            if (c.method) {
                err = c.toVI ? VIRefDoMethod(vi, kVIMethodAbortVI, 0, nullptr, kVIRefLocal, nullptr, RecordEnd, &op)
                             : QBAppRefDoMethod(app, kAppMethodBringToFront, 0, nullptr, kVIRefLocal, nullptr,
                                                RecordEnd, &op);
            } else {
                err = c.toVI ? VIRefAttrVector(vi, 1, &e, kVIRefLocal, &entryErr, &position, nullptr, RecordEnd, &op)
                             : QBAppRefAttrVector(app, 1, &e, kVIRefLocal, &entryErr, &position, nullptr, RecordEnd,
                                                  &op);
            }
            ASSERT_EQ(err, mgErrNetInProgress) << "never answered at once";
            ASSERT_NE(op, nullptr);
            ASSERT_TRUE(Next(peer, &request));
            const TSMsgHeader h = Head(request);
            EXPECT_EQ(uint32(h.uID), op->cookie);
            const int32 type = int32(h.type);
            EXPECT_EQ(type, c.method ? (c.toVI ? kTSVIMethodRequest : kTSAppMethodRequest)
                                     : (c.toVI ? kTSVIPropRequest : kTSAppPropRequest));
            UHandle data = DSNewHandle(int32(h.len));
            ASSERT_NE(data, nullptr);
            memcpy(*data, request.data() + 16, size_t(int32(h.len)));
            TSParamVector got;
            EXPECT_EQ(RcvParamVector(type, data, int32(h.len), &got), mgNoErr);
            DSDisposeHandle(data);
            if (c.toVI) EXPECT_EQ(got.head.viRef, 0x5EC0u) << "the server's reference travels";
            EXPECT_TRUE(gEnded.empty());

            if (c.errorReply) {
                peer.Send(TSErrorMsg(type + 10, h.uID, kVIErrNotIdle, "Error"));
            } else {
                // The reply, first sent under the wrong kind.
                ValuePtr answer = Value::OfString("answered");
                std::vector<AttrVectorEntry> reply(got.entries, got.entries + got.count);
                if (!reply.empty()) reply[0].storage = answer->p();
                TSVectorHead head;
                head.position = c.toVI ? 2 : 0;
                TSMsg wrong, right;
                const int32 wrongType = type == kTSAppPropRequest ? kTSVIPropReply : kTSAppPropReply;
                ASSERT_EQ(SendParamVector(wrongType, h.uID, head, 0, int32(reply.size()), reply.data(), &wrong),
                          mgNoErr);
                ASSERT_EQ(SendParamVector(type + 10, h.uID, head, got.head.selector, int32(reply.size()),
                                          reply.data(), &right),
                          mgNoErr);
                peer.Send(wrong);
                peer.Send(right);
            }
            ASSERT_TRUE(Wait([&] { return !gEnded.empty(); }));
            EXPECT_EQ(gEnded.size(), 1u);
            EXPECT_EQ(gEnded[0].err, c.errorReply ? MgErr(kVIErrNotIdle) : MgErr(mgNoErr));
            if (!c.method) EXPECT_EQ(value->Text(), c.errorReply ? "" : "answered");
        }

        // The server closes: a request waiting then ends with 66, the VI
        // reference is released, and later requests get 66 at once.
        gEnded.clear();
        ValuePtr value = Value::OfString("before");
        AttrVectorEntry e{1, 0, value->p()};
        AsyncRef *op = nullptr;
        ASSERT_EQ(QBAppRefAttrVector(app, 1, &e, kVIRefLocal, nullptr, nullptr, nullptr, RecordEnd, &op),
                  mgErrNetInProgress);
        ASSERT_TRUE(Next(peer, &request));
        peer.Send(TSMakeMsg(0, kTSServerBye, 0, nullptr, 0));
        ASSERT_TRUE(Wait([&] { return !gEnded.empty(); }));
        EXPECT_EQ(gEnded[0].err, mgErrNetClosed);
        EXPECT_EQ(value->Text(), "");
        EXPECT_FALSE(VIRefIsARefNum(vi));
        EXPECT_TRUE(Wait([&] { return ClientConns() == 0; }));
        EXPECT_EQ(QBAppRefAttrVector(app, 1, &e, kVIRefLocal, nullptr, nullptr, nullptr, RecordEnd, &op),
                  mgErrNetClosed);
        EXPECT_EQ(VIRefGetByName(app, P("AddRef.vi").data(), nullptr, kLocal, nullptr, &ref, nullptr, RecordEnd,
                                 &op),
                  mgErrNetClosed);
        EXPECT_EQ(QBAppRefRelease(app), mgNoErr);
        EXPECT_TRUE(TSAllRemoteApps().empty());
    });
}

// A lookup of the machine's name that the test holds: it ends when the test
// lets it go. Other names are looked up as usual.
std::mutex gHeldMutex;
std::condition_variable gHeldCV;
bool gHeldGo = false;
int HeldGetaddrinfo(const char *node, const char *service, const addrinfo *hints, addrinfo **res) {
    if (node && std::string(node) == "held.test") {
        std::unique_lock<std::mutex> lock(gHeldMutex);
        gHeldCV.wait(lock, [] { return gHeldGo; });
        node = "127.0.0.1";
    }
    return kDefaultNetSys.getaddrinfo(node, service, hints, res);
}
void LetLookupsGo(bool go) {
    {
        std::lock_guard<std::mutex> lock(gHeldMutex);
        gHeldGo = go;
    }
    gHeldCV.notify_all();
}

// The machine's name is looked up on a thread of its own: the open is
// pending at once and the program goes on while the lookup is held; once
// it ends the connection is made and greeted. An open aborted while its
// lookup runs leaves nothing, and the lookup's late answer connects nothing.
TEST_F(RemoteApp, TheLookupRunsBesideTheProgram) {
    Run([&] {
        const int32 limit = NCSetLookupLimit(15000);
        struct Restore {
            int32 limit;
            ~Restore() {
                LetLookupsGo(true);
                NCSetLookupLimit(limit);
            }
        } restore{limit};
        LetLookupsGo(false);
        ScopedValue<decltype(gNetSys.getaddrinfo)> held(gNetSys.getaddrinfo, HeldGetaddrinfo);
        Peer peer;
        QBAppRef ref = 0;
        AsyncRef *op = nullptr;
        ASSERT_EQ(QBAppRefGetByTCP(P("held.test").data(), peer.port, &ref, RecordEnd, &op), mgErrNetInProgress);
        ASSERT_NE(op, nullptr);
        KillQBObjAsyncRef(op->cookie);
        EXPECT_TRUE(TSAllRemoteApps().empty()) << "the aborted open left nothing";

        ASSERT_EQ(QBAppRefGetByTCP(P("held.test").data(), peer.port, &ref, RecordEnd, &op), mgErrNetInProgress);
        EXPECT_EQ(ClientConns(), 0) << "no connection before the lookup's answer";
        EXPECT_TRUE(gEnded.empty());
        LetLookupsGo(true);
        TSMsg hello;
        ASSERT_TRUE(Next(peer, &hello));
        EXPECT_EQ(int32(Head(hello).type), kTSClientHello);
        peer.Send(TSMakeMsg(0, kTSServerHello, 5, nullptr, 0));
        ASSERT_TRUE(Wait([&] { return !gEnded.empty(); }));
        EXPECT_EQ(gEnded.size(), 1u) << "only the open that was not aborted ends";
        EXPECT_EQ(gEnded[0].err, mgNoErr);
        ref = QBAppRef(gEnded[0].value1);
        EXPECT_TRUE(IsTSApp(ResolveQBAppRef(ref)));
        EXPECT_EQ(TSAllRemoteApps().size(), 1u);
        EXPECT_EQ(ClientConns(), 1);
        EXPECT_EQ(QBAppRefRelease(ref), mgNoErr);
        TSMsg bye;
        ASSERT_TRUE(Next(peer, &bye));
        EXPECT_EQ(int32(Head(bye).type), kTSClientBye);
        // The aborted open's lookup answers late, on its own thread: its
        // answer is served (and its record freed) before the program ends.
        EXPECT_TRUE(Wait([&] {
            return ClientConns() == 0 && NCLookupsRunning() == 0 && TSAppRefResolvesPending() == 0;
        }));
        EXPECT_TRUE(TSAllRemoteApps().empty());
    });
}

// ---- A second instance of the program as the server ----

std::vector<std::string> gErrorDialogs;
void RecordErrorDialog(MgErr code, ConstPStr) { gErrorDialogs.push_back(std::to_string(code)); }

class TwoPrograms : public RemoteApp {
protected:
    // What the other program does (its start-up, its loads and runs, with
    // the sanitizers and beside a whole test run) may take far longer than
    // a reply of this program's own: every wait here has this bound.
    static constexpr int kOtherProgramMs = 90000;

    // Serves this program until done holds; false after kOtherProgramMs.
    bool Wait(const std::function<bool()> &done) {
        return PumpUntil(
            [&] {
                ChkOccurrences();
                return done();
            },
            [] {
                WBackground(0);
                AppServeEvents(-1);
                gWQuitFlag = 0;
            },
            kOtherProgramMs);
    }

    // Wait, ended early (false) when the other program has ended.
    bool WaitOnOther(ServerProgram &server, const std::function<bool()> &done) {
        bool ended = false;
        return Wait([&] {
                   if (done()) return true;
                   int status = 0;
                   ended = server.pid && waitpid(server.pid, &status, WNOHANG) == server.pid;
                   if (ended) server.pid = 0;
                   return ended;
               }) &&
               !ended;
    }

    // Opens an application reference to the server program once it has
    // started: its start-up prints each step, and the one after the step
    // that starts its listener says that it listens. A connect to its port
    // before that would be refused, and probing the port with connects
    // could meet a connect of the probe's own to itself (the port is one of
    // the kernel's ephemeral ones) and take the port from the program.
    QBAppRef OpenServer(ServerProgram &server) {
        if (!WaitOnOther(server, [&] { return server.Output().find("AppInitialized: done") != std::string::npos; }))
            return 0;
        gEnded.clear();
        QBAppRef ref = 0;
        AsyncRef *op = nullptr;
        MgErr err = QBAppRefGetByTCP(P("127.0.0.1").data(), server.port, &ref, RecordEnd, &op);
        if (err == mgErrNetInProgress) {
            if (!WaitOnOther(server, [&] { return !gEnded.empty(); })) return 0;
            err = gEnded[0].err;
            ref = QBAppRef(gEnded[0].value1);
        }
        EXPECT_EQ(err, mgNoErr);
        return err ? 0 : ref;
    }
    // Opens the server's AddRef.vi (or another) by path, typed with the
    // pane and so reserved for calling.
    VIRef OpenRemoteVI(QBAppRef app, const std::string &name) {
        gEnded.clear();
        TextPath path(CodedVIFile(name));
        Bytes td = TD(kAddPane);
        VIRef ref = 0;
        AsyncRef *op = nullptr;
        const MgErr err = VIRefGetByPath(app, path, td.data(), kLocal, nullptr, &ref, nullptr, RecordEnd, &op);
        EXPECT_EQ(err, mgErrNetInProgress);
        if (err != mgErrNetInProgress || !Wait([&] { return !gEnded.empty(); })) return 0;
        EXPECT_EQ(gEnded[0].err, mgNoErr);
        return gEnded[0].viRef;
    }
    // The VI name that a remote reference's property read gives; "" when
    // the read fails.
    std::string RemoteName(VIRef callee) {
        gEnded.clear();
        ValuePtr name = Value::OfString("");
        AttrVectorEntry e{1, 500, name->p()};
        AsyncRef *op = nullptr;
        EXPECT_EQ(VIRefAttrVector(callee, 1, &e, kVIRefLocal, nullptr, nullptr, nullptr, RecordEnd, &op),
                  mgErrNetInProgress);
        if (!op || !Wait([&] { return !gEnded.empty(); }) || gEnded[0].err != mgNoErr) return "";
        return name->Text();
    }
    // Starts CallRef.vi (or its twin) through callee without waiting.
    bool StartCaller(VIRef caller, VIRef callee, int32 a, int32 b) {
        UHandle vi = VIOf(caller);
        SetField<uint32>(vi, QBVI_ref, callee);
        SetField<int32>(vi, QBVI_a, a);
        SetField<int32>(vi, QBVI_b, b);
        SetField<int32>(vi, QBVI_sum, 0);
        SetField<int32>(vi, QBVI_err, -1);
        ValuePtr noWait = Value::OfBool(false);
        return Invoke(caller, kVIMethodRunVI, {nullptr, noWait.get()}) == mgNoErr;
    }
    // Runs CallRef.vi through callee with the inputs; true when it ended.
    bool RunCaller(VIRef caller, VIRef callee, int32 a, int32 b) {
        return StartCaller(caller, callee, a, b) && Wait([&] { return Idle(VIOf(caller)); });
    }
    // The data space the reference's calls enter.
    static UHandle CallDSOf(VIRef ref) {
        VIRefObj *viro = ResolveVIRef(ref);
        return viro ? viro->callDS : nullptr;
    }
};

// This program opens the other's AddRef.vi, reads its name remotely and
// calls it from compiled code through the proxy callee, once and again;
// when the other program goes, a call gets 66 and the reference is gone.
TEST_F(TwoPrograms, RemotePropertiesAndCallsByCompiledCode) {
    Run([&] {
        ServerProgram server(QB_PROGRAM, ScreenName(screen()), {CodedVIFile("AddRef.vi")});
        ASSERT_NE(server.pid, 0);
        const QBAppRef app = OpenServer(server);
        ASSERT_NE(app, 0u) << server.Output();
        const VIRef callee = OpenRemoteVI(app, "AddRef.vi");
        ASSERT_NE(callee, 0u) << server.Output();
        ASSERT_NE(ResolveVIRef(callee), nullptr);
        EXPECT_EQ(ResolveVIRef(callee)->reservation, kVIRefReservedForCalling);

        EXPECT_EQ(RemoteName(callee), "AddRef.vi");

        VIRef caller = 0;
        ASSERT_EQ(OpenCoded("CallRef.vi", &caller), mgNoErr);
        UHandle callerVI = VIOf(caller);
        for (auto [a, b] : {std::pair{2, 3}, std::pair{40, -7}}) {
            ASSERT_TRUE(RunCaller(caller, callee, a, b));
            EXPECT_EQ(GetField<int32>(callerVI, QBVI_err), mgNoErr);
            EXPECT_EQ(GetField<int32>(callerVI, QBVI_sum), a + b);
        }

        kill(server.pid, SIGKILL);
        waitpid(server.pid, nullptr, 0);
        server.pid = 0;
        ASSERT_TRUE(Wait([&] { return ClientConns() == 0; }));
        EXPECT_FALSE(VIRefIsARefNum(callee)) << "released with its connection";
        EXPECT_EQ(VIRefRelease(caller), mgNoErr);
        EXPECT_EQ(QBAppRefRelease(app), mgNoErr);
        EXPECT_TRUE(TSAllRemoteApps().empty());
    });
}

// Two callers of the other program's AddRef.vi started together both get
// their sums, one call out at a time; ReentAdd.vi, reentrant over there,
// gives its reference a data space of its own here.
TEST_F(TwoPrograms, TwoCallersAndAReentrantCallee) {
    Run([&] {
        ServerProgram server(QB_PROGRAM, ScreenName(screen()), {CodedVIFile("AddRef.vi")});
        ASSERT_NE(server.pid, 0);
        const QBAppRef app = OpenServer(server);
        ASSERT_NE(app, 0u) << server.Output();
        VIRef c1 = 0, c2 = 0;
        ASSERT_EQ(OpenCoded("CallRef.vi", &c1), mgNoErr);
        ASSERT_EQ(OpenCoded("CallRef2.vi", &c2), mgNoErr);
        for (const char *name : {"AddRef.vi", "ReentAdd.vi"}) {
            SCOPED_TRACE(name);
            const VIRef callee = OpenRemoteVI(app, name);
            ASSERT_NE(callee, 0u) << server.Output();
            UHandle proxy = VIOf(callee);
            const bool reentrant = std::string(name) == "ReentAdd.vi";
            EXPECT_EQ((VIGetFlags(proxy) & kVIFlagReentrant) != 0, reentrant);
            EXPECT_EQ(CallDSOf(callee) != VIGetOwnDS(proxy), reentrant);
            ASSERT_TRUE(StartCaller(c1, callee, 1, 2));
            ASSERT_TRUE(StartCaller(c2, callee, 30, 40));
            ASSERT_TRUE(Wait([&] { return Idle(VIOf(c1)) && Idle(VIOf(c2)); }));
            EXPECT_EQ(GetField<int32>(VIOf(c1), QBVI_err), mgNoErr);
            EXPECT_EQ(GetField<int32>(VIOf(c1), QBVI_sum), 3);
            EXPECT_EQ(GetField<int32>(VIOf(c2), QBVI_err), mgNoErr);
            EXPECT_EQ(GetField<int32>(VIOf(c2), QBVI_sum), 70);
            EXPECT_EQ(PxCalleeOp(CallDSOf(callee)), nullptr);
            EXPECT_EQ(VIRefRelease(callee), mgNoErr);
        }
        EXPECT_EQ(VIRefRelease(c1), mgNoErr);
        EXPECT_EQ(VIRefRelease(c2), mgNoErr);
        EXPECT_EQ(QBAppRefRelease(app), mgNoErr);
        EXPECT_TRUE(Wait([&] { return ClientConns() == 0; }));
        EXPECT_TRUE(TSAllRemoteApps().empty());
    });
}

// A caller reset while its call of the other program's Hold.vi is out:
// the other program is asked to reset the call, and its answer, read while
// the reset waits, hands the caller back with no outputs and no call out.
TEST_F(TwoPrograms, ACallerResetWhileItsCallIsOut) {
    Run([&] {
        Serve();
        ProgramLoop loop;
        ServerProgram server(QB_PROGRAM, ScreenName(screen()), {CodedVIFile("AddRef.vi")});
        ASSERT_NE(server.pid, 0);
        const QBAppRef app = OpenServer(server);
        ASSERT_NE(app, 0u) << server.Output();
        const VIRef callee = OpenRemoteVI(app, "Hold.vi");
        ASSERT_NE(callee, 0u) << server.Output();
        VIRef caller = 0;
        ASSERT_EQ(OpenCoded("CallRef.vi", &caller), mgNoErr);
        UHandle callerVI = VIOf(caller);
        ASSERT_TRUE(StartCaller(caller, callee, 0, 4));
        ASSERT_TRUE(Wait([&] { return PxCalleeOp(CallDSOf(callee)) != nullptr; })) << "the call goes out";
        EXPECT_EQ(ResetVI(VIGetOwnDS(callerVI)), mgNoErr);
        ASSERT_TRUE(Wait([&] { return Idle(callerVI); }));
        EXPECT_EQ(GetField<int32>(callerVI, QBVI_sum), 0) << "no outputs";
        EXPECT_TRUE(Wait([&] { return PxCalleeOp(CallDSOf(callee)) == nullptr; }));
        EXPECT_EQ(VIRefRelease(caller), mgNoErr);
        EXPECT_EQ(VIRefRelease(callee), mgNoErr);
        EXPECT_EQ(QBAppRefRelease(app), mgNoErr);
        EXPECT_TRUE(Wait([&] { return ClientConns() == 0; }));
    });
}

// An error stop of the call over there reaches the caller here: the other
// program's Hold.vi stops on the error its input a names, the caller gets
// the error stop with that code (shown in the error dialog), and the reset
// that follows ends the call on both sides, so that the next call of the
// same reference is served again.
TEST_F(TwoPrograms, AnErrorStopOverThereStopsTheCallerHere) {
    Run([&] {
        Serve();
        ProgramLoop loop;
        gErrorDialogs.clear();
        ScopedValue<decltype(gEngineHooks.errDialog)> dialog(gEngineHooks.errDialog, RecordErrorDialog);
        ServerProgram server(QB_PROGRAM, ScreenName(screen()), {CodedVIFile("AddRef.vi")});
        ASSERT_NE(server.pid, 0);
        const QBAppRef app = OpenServer(server);
        ASSERT_NE(app, 0u) << server.Output();
        const VIRef callee = OpenRemoteVI(app, "Hold.vi");
        ASSERT_NE(callee, 0u) << server.Output();
        VIRef caller = 0;
        ASSERT_EQ(OpenCoded("CallRef.vi", &caller), mgNoErr);
        UHandle callerVI = VIOf(caller);
        for (int32 code : {5001, 5002}) {
            SCOPED_TRACE(code);
            gErrorDialogs.clear();
            ASSERT_TRUE(StartCaller(caller, callee, code, 4));
            ASSERT_TRUE(Wait([&] {
                return !gErrorDialogs.empty() && Idle(callerVI) && PxCalleeOp(CallDSOf(callee)) == nullptr;
            })) << server.Output();
            EXPECT_EQ(gErrorDialogs, std::vector<std::string>{std::to_string(code)});
            EXPECT_EQ(GetField<int32>(callerVI, QBVI_sum), 0) << "no outputs";
        }
        EXPECT_EQ(VIRefRelease(caller), mgNoErr);
        EXPECT_EQ(VIRefRelease(callee), mgNoErr);
        EXPECT_EQ(QBAppRefRelease(app), mgNoErr);
        EXPECT_TRUE(Wait([&] { return ClientConns() == 0; }));
    });
}

// Seeded random calls of the other program's AddRef.vi and ReentAdd.vi
// from compiled code here, each checked against the same call of this
// program's own AddRef.vi: single calls, two callers started together on
// one reference, and reads of the remote VI's name between them. The sum
// and the output that shares a's storage come back as the local call gives
// them.
TEST_F(TwoPrograms, RandomRemoteCallsGiveWhatLocalCallsGive) {
    Run([&] {
        ServerProgram server(QB_PROGRAM, ScreenName(screen()), {CodedVIFile("AddRef.vi")});
        ASSERT_NE(server.pid, 0);
        const QBAppRef app = OpenServer(server);
        ASSERT_NE(app, 0u) << server.Output();
        const char *const names[2] = {"AddRef.vi", "ReentAdd.vi"};
        VIRef remote[2] = {};
        for (int i = 0; i < 2; i++) {
            remote[i] = OpenRemoteVI(app, names[i]);
            ASSERT_NE(remote[i], 0u) << server.Output();
        }
        TextPath path(CodedVIFile("AddRef.vi"));
        Bytes pane = TD(kAddPane);
        VIRef local = 0;
        ASSERT_EQ(VIRefGetByPath(kThisAppRef, path, pane.data(), kLocal, nullptr, &local, nullptr, nullptr, nullptr),
                  mgNoErr);
        VIRef callers[2] = {};
        ASSERT_EQ(OpenCoded("CallRef.vi", &callers[0]), mgNoErr);
        ASSERT_EQ(OpenCoded("CallRef2.vi", &callers[1]), mgNoErr);

        // What a caller holds after a call: its error, the sum and a (which
        // the callee's output replaced with ten times a).
        struct Outputs {
            int32 err, sum, a;
            bool operator==(const Outputs &) const = default;
        };
        auto OutputsOf = [](VIRef caller) {
            UHandle vi = VIOf(caller);
            return Outputs{GetField<int32>(vi, QBVI_err), GetField<int32>(vi, QBVI_sum), GetField<int32>(vi, QBVI_a)};
        };
        auto Local = [&](int32 a, int32 b) {
            EXPECT_TRUE(RunCaller(callers[0], local, a, b));
            const Outputs want = OutputsOf(callers[0]);
            EXPECT_EQ(want, (Outputs{mgNoErr, a + b, a * 10}));
            return want;
        };

        std::mt19937 rng(0x0c0ffee);
        // No sum or product that these give leaves the int32 range.
        std::uniform_int_distribution<int32> smallA(-200000000, 200000000), largeB(-1900000000, 1900000000);
        for (int32 step = 0; step < 200; step++) {
            SCOPED_TRACE(step);
            const int which = int(rng() % 2);
            const VIRef callee = remote[which];
            const int32 a0 = smallA(rng), b0 = largeB(rng), a1 = smallA(rng), b1 = largeB(rng);
            switch (rng() % 3) {
                case 0: {
                    const Outputs want = Local(a0, b0);
                    ASSERT_TRUE(RunCaller(callers[0], callee, a0, b0)) << server.Output();
                    EXPECT_EQ(OutputsOf(callers[0]), want);
                    break;
                }
                case 1: {
                    const Outputs want0 = Local(a0, b0), want1 = Local(a1, b1);
                    ASSERT_TRUE(StartCaller(callers[0], callee, a0, b0));
                    ASSERT_TRUE(StartCaller(callers[1], callee, a1, b1));
                    ASSERT_TRUE(Wait([&] { return Idle(VIOf(callers[0])) && Idle(VIOf(callers[1])); }))
                        << server.Output();
                    EXPECT_EQ(OutputsOf(callers[0]), want0);
                    EXPECT_EQ(OutputsOf(callers[1]), want1);
                    break;
                }
                default:
                    EXPECT_EQ(RemoteName(callee), names[which]) << server.Output();
                    break;
            }
        }
        for (VIRef ref : {callers[0], callers[1], local, remote[0], remote[1]}) EXPECT_EQ(VIRefRelease(ref), mgNoErr);
        EXPECT_EQ(QBAppRefRelease(app), mgNoErr);
        EXPECT_TRUE(Wait([&] { return ClientConns() == 0; }));
        EXPECT_TRUE(TSAllRemoteApps().empty());
    });
}

// Two programs each the other's client at once: this one calls the other's
// AddRef.vi from compiled code while the other runs RemoteCount.vi (the
// example, made for this program's port, Loop.vi and its control Number),
// which opens an application reference back to this program, reads Loop.vi's
// Number and runs Loop.vi here.
TEST_F(TwoPrograms, EachIsTheOthersClient) {
    const int myPort = tcptest::FreePort();
    AppManagers noQuit{};
    noQuit.menuCommand = [](int32, int32, int32) {};
    Run([&] {
        AppManagersSetHooks(noQuit);  // the launch's quit of a program without VIs
        ASSERT_TRUE(TSGetServerStatus(nullptr));
        VIRef loopRef = 0;
        ASSERT_EQ(OpenCoded("Loop.vi", &loopRef), mgNoErr);
        UHandle loopVI = VIOf(loopRef);
        ServerProgram server(QB_PROGRAM, ScreenName(screen()), {CodedVIFile("AddRef.vi")},
                             [&](const std::string &dir) {
            const std::string vi = dir + "/RemoteCount.vi";
            const std::vector<std::string> args = {QB_QBVI, "-o", vi,
                                                   "-e", "field port \"i32\" = " + std::to_string(myPort),
                                                   "-e", "field viName \"string\" = \"Loop.vi\"",
                                                   "-e", "field control \"string\" = \"Number\"",
                                                   "-e", std::string("code \"") + QB_REMOTE_CODE + "\"",
                                                   QB_REMOTE_SOURCE};
            std::vector<char *> argv;
            for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
            argv.push_back(nullptr);
            pid_t made = 0;
            int status = -1;
            if (posix_spawn(&made, argv[0], nullptr, nullptr, argv.data(), environ) != 0 ||
                waitpid(made, &status, 0) != made || status != 0)
                return std::vector<std::string>{};
            return std::vector<std::string>{vi};
        });
        ASSERT_NE(server.pid, 0);
        const QBAppRef app = OpenServer(server);
        ASSERT_NE(app, 0u) << server.Output();
        const VIRef callee = OpenRemoteVI(app, "AddRef.vi");
        ASSERT_NE(callee, 0u) << server.Output();
        VIRef caller = 0;
        ASSERT_EQ(OpenCoded("CallRef.vi", &caller), mgNoErr);
        UHandle callerVI = VIOf(caller);
        for (auto [a, b] : {std::pair{2, 3}, std::pair{40, -7}}) {
            ASSERT_TRUE(RunCaller(caller, callee, a, b));
            EXPECT_EQ(GetField<int32>(callerVI, QBVI_err), mgNoErr);
            EXPECT_EQ(GetField<int32>(callerVI, QBVI_sum), a + b);
        }
        // The example retries its opens for 30 seconds while this program
        // is not yet served.
        const std::string read = "RemoteCount.vi: Count reads 21";
        EXPECT_TRUE(WaitOnOther(server, [&] {
            const std::string out = server.Output();
            return out.find(read) != std::string::npos || out.find("RemoteCount.vi: error") != std::string::npos;
        }));
        EXPECT_NE(server.Output().find(read), std::string::npos) << server.Output();
        EXPECT_TRUE(Wait([&] { return !Idle(loopVI); })) << "the other program ran Loop.vi here";
        EXPECT_TRUE(Wait([&] { return TSAllConns().size() == 1; })) << "the other program let go of this one";
        EXPECT_EQ(Invoke(loopRef, kVIMethodAbortVI, {nullptr}), mgNoErr);
        EXPECT_TRUE(Wait([&] { return Idle(loopVI); }));
        EXPECT_EQ(VIRefRelease(caller), mgNoErr);
        EXPECT_EQ(VIRefRelease(callee), mgNoErr);
        EXPECT_EQ(QBAppRefRelease(app), mgNoErr);
        EXPECT_TRUE(Wait([&] { return ClientConns() == 0; }));
        EXPECT_EQ(VIRefRelease(loopRef), mgNoErr);
        gAppMenuServices.tcpServerShutDown();
    }, "*server.tcp.enabled: True\n*server.tcp.port: " + std::to_string(myPort) + "\n");
}

}  // namespace
