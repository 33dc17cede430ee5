// Calls by reference: compiled code of CallRef.vi calling AddRef.vi (and
// its reentrant twin) natively through a reference, the preparation's
// refusals (invalid, unreserved and released references, recursion), a
// release while a call runs; proxy callees called by compiled code against
// a loopback peer; non-native calls through proxy callers, from C and from
// the Python client over TCP; the connector-pane, parameter and string
// helpers, and the run-time routines that refuse their operation, reached
// through their run-time table slots as compiled code reaches them.
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "exec/codeblock.h"
#include "exec/panelrecords.h"
#include "exec/runcontrol.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "server/callbyref.h"
#include "platform/occur.h"
#include "platform/qbnet.h"
#include "server/conn.h"
#include "server/proxycallee.h"
#include "server/proxycaller.h"
#include "server/serverlog.h"
#include "server/tcpserver.h"
#include "server/vimsg.h"
#include "types/tdtable.h"
#include "types/typeheap.h"
#include "tests/graphics/xtest.h"
#include "windows/mainloop.h"
#include "tests/shell/apptest.h"
#include "tests/server/servertest.h"
#include "tests/server/codedvi.h"
#include "tests/server/tcptest.h"
#include "addref_offsets.h"
#undef QBVI_OFFSETS
#include "callref_offsets.h"
#undef QBVI_OFFSETS
#include "hold_offsets.h"

namespace {

using namespace codedvi;

// AddRef.vi's connector pane: a, b in; sum out; echo out, sharing a's storage.
constexpr const char *kAddPane =
    "connpane(0, 0, 0, 0x100, 0x500){i32 \"a\", "
    "i32 \"b\", i32 \"sum\", i32 \"echo\"}";

// A parameter table of four terminals with its status record.
struct Table {
    alignas(8) uint8 bytes[PTABSize(4)] = {};
    CallStatus status{};
    Table() {
        T()->magic = kPTABMagic;
        T()->flags = kPTABCallPending;
        T()->status = &status;
        status.error = -1;
    }
    PTAB *T() { return reinterpret_cast<PTAB *>(bytes); }
};

// The data space of the VI behind a reference, and the one its calls enter.
DataSpace *OwnDS(UHandle vi) { return reinterpret_cast<DataSpace *>(*VIGetOwnDS(vi)); }
DataSpace *CallDS(VIRef ref) {
    VIRefObj *viro = ResolveVIRef(ref);
    return viro && viro->callDS ? reinterpret_cast<DataSpace *>(*viro->callDS) : nullptr;
}
int32 NativeCalls(VIRef ref) {
    VIRefObj *viro = ResolveVIRef(ref);
    return viro ? viro->nativeCalls : -1;
}

// Sets a data space's entry owner for the scope, as a running call would.
struct OwnerGuard {
    DataSpace *ds;
    QE *saved;
    OwnerGuard(DataSpace *d, QE *owner) : ds(d), saved(d->entry.owner) { ds->entry.owner = owner; }
    ~OwnerGuard() { ds->entry.owner = saved; }
};

class CallByRef : public CodedApp {
protected:
    // Runs CallRef.vi once through ref with the inputs; true when it ended.
    bool RunCaller(VIRef caller, VIRef callee, int32 a, int32 b) {
        UHandle vi = VIOf(caller);
        SetField<uint32>(vi, QBVI_ref, callee);
        SetField<int32>(vi, QBVI_a, a);
        SetField<int32>(vi, QBVI_b, b);
        SetField<int32>(vi, QBVI_sum, 0);
        ValuePtr noWait = Value::OfBool(false);
        if (Invoke(caller, kVIMethodRunVI, {nullptr, noWait.get()}) != mgNoErr) return false;
        return Await([&] { return Idle(vi); });
    }
};

// The compiled caller gets the callee's result, the terminal that shares
// storage writes into the caller's storage of a, the table's call bit is
// cleared and the call count is back at 0 afterwards. A reentrant callee
// runs in the reference's own clone, not in the VI's data space.
TEST_F(CallByRef, CompiledCallerCallsNatively) {
    Run([&] {
        for (const char *name : {"AddRef.vi", "ReentAdd.vi"}) {
            SCOPED_TRACE(name);
            const bool reentrant = std::string(name) == "ReentAdd.vi";
            VIRef callee = 0, caller = 0;
            TextPath path(CodedVIFile(name));
            Bytes pane = TD(kAddPane);
            ASSERT_EQ(
                VIRefGetByPath(kThisAppRef, path, pane.data(), kLocal, nullptr, &callee, nullptr, nullptr, nullptr),
                mgNoErr);
            ASSERT_EQ(OpenCoded("CallRef.vi", &caller), mgNoErr);
            UHandle callerVI = VIOf(caller), calleeVI = VIOf(callee);

            for (int32 round = 1; round <= 2; round++) {
                ASSERT_TRUE(RunCaller(caller, callee, 2 + round, 3));
                EXPECT_EQ(GetField<int32>(callerVI, QBVI_err), mgNoErr);
                EXPECT_EQ(GetField<int32>(callerVI, QBVI_sum), 5 + round);
                EXPECT_EQ(GetField<int32>(callerVI, QBVI_a), 10 * (2 + round)) << "the shared terminal";
                EXPECT_EQ(GetField<uint32>(callerVI, QBVI_flags) & kPTABCallPending, 0u);
                EXPECT_EQ(GetField<int32>(callerVI, QBVI_calls), round);
            }
            DataSpace *ran = CallDS(callee);
            ASSERT_NE(ran, nullptr);
            EXPECT_EQ(__atomic_load_n(reinterpret_cast<int32 *>(reinterpret_cast<char *>(ran) + QBVI_entered),
                                      __ATOMIC_RELAXED),
                      2);
            EXPECT_EQ(ran == OwnDS(calleeVI), !reentrant);
            EXPECT_EQ(GetField<int32>(calleeVI, QBVI_entered), reentrant ? 0 : 2);
            EXPECT_EQ(NativeCalls(callee), 0);
            EXPECT_EQ(VIRefRelease(caller), mgNoErr);
            EXPECT_EQ(VIRefRelease(callee), mgNoErr);
            Serve();
        }
    });
}

// A reference that does not resolve, is not reserved for calling or is
// released is refused before anything is counted, with the error in the
// status record too; so is a call that would enter a data space already on
// its chain of callers. A reentrant VI may call another clone of itself.
TEST_F(CallByRef, PreparationRefusals) {
    Run([&] {
        VIRef typed = 0, plain = 0, reent = 0, caller = 0;
        TextPath path(CodedVIFile("AddRef.vi")), reentPath(CodedVIFile("ReentAdd.vi"));
        Bytes pane = TD(kAddPane);
        ASSERT_EQ(VIRefGetByPath(kThisAppRef, path, pane.data(), kLocal, nullptr, &typed, nullptr, nullptr, nullptr),
                  mgNoErr);
        ASSERT_EQ(
            VIRefGetByPath(kThisAppRef, reentPath, pane.data(), kLocal, nullptr, &reent, nullptr, nullptr, nullptr),
            mgNoErr);
        ASSERT_EQ(OpenCoded("AddRef.vi", &plain), mgNoErr);
        ASSERT_EQ(OpenCoded("CallRef.vi", &caller), mgNoErr);
        DataSpace *addDS = OwnDS(VIOf(typed)), *reentDS = OwnDS(VIOf(reent)), *callerDS = OwnDS(VIOf(caller));

        {
            // Each data space runs at top level: its own element owns its entry.
            OwnerGuard top1(addDS, &addDS->ownQE), top2(reentDS, &reentDS->ownQE), top3(callerDS, &callerDS->ownQE);
            struct Case {
                const char *what;
                VIRef ref;
                DataSpace *from;
                QE *callerOwner;  // CallRef.vi's caller while it calls, or null
                MgErr expected;
            };
            const Case cases[] = {
                {"no reference", 0, callerDS, nullptr, kVIErrRefInvalid},
                {"not reserved for calling", plain, callerDS, nullptr, kVIErrReservation},
                {"a VI calling itself", typed, addDS, nullptr, kVIErrRecursiveCall},
                {"called back through its caller", typed, callerDS, &addDS->ownQE, kVIErrRecursiveCall},
                {"a clone called from the reentrant VI", reent, reentDS, nullptr, mgNoErr},
                {"an unrelated caller", typed, callerDS, nullptr, mgNoErr},
            };
            for (const Case &c : cases) {
                SCOPED_TRACE(c.what);
                OwnerGuard chain(callerDS, c.callerOwner ? c.callerOwner : &callerDS->ownQE);
                Table caller, callee;
                caller.T()->entries[0].storage = &caller.status.nodeID;
                DataSpace *enter = nullptr;
                EXPECT_EQ(CBRPrepareCall(c.ref, &enter, c.from, callee.T(), caller.T()), c.expected);
                EXPECT_EQ(caller.status.error, c.expected);
                if (c.expected) {
                    EXPECT_EQ(enter, nullptr);
                    EXPECT_EQ(NativeCalls(c.ref), c.ref ? 0 : -1) << "the count is unchanged";
                    continue;
                }
                EXPECT_EQ(enter, CallDS(c.ref));
                EXPECT_EQ(caller.status.ref, c.ref);
                EXPECT_EQ(callee.T()->magic, kPTABMagic);
                EXPECT_EQ(callee.T()->flags, kPTABCallPending) << "the callee's copy keeps the caller's flags";
                EXPECT_EQ(caller.T()->flags, 0u);
                EXPECT_EQ(callee.T()->entries[3].storage, &caller.status.nodeID) << "echo shares a's storage";
                EXPECT_EQ(NativeCalls(c.ref), 1);
                VIRefFinishNativeCall(c.ref);
                EXPECT_EQ(NativeCalls(c.ref), 0);
            }
        }

        // Released: refused like a reference that does not resolve.
        ASSERT_EQ(VIRefRelease(plain), mgNoErr);
        UHandle dsh = nullptr;
        EXPECT_EQ(VIRefPrepNativeCall(plain, &dsh), kVIErrRefInvalid);
        EXPECT_EQ(dsh, nullptr);
        for (VIRef r : {typed, reent, caller}) EXPECT_EQ(VIRefRelease(r), mgNoErr);
        Serve();
    });
}

// A reference released while a native call of it runs stays usable by that
// call and goes away when the call ends; no new call starts meanwhile.
TEST_F(CallByRef, ReleaseDuringACall) {
    Run([&] {
        VIRef ref = 0;
        TextPath path(CodedVIFile("AddRef.vi"));
        Bytes pane = TD(kAddPane);
        ASSERT_EQ(VIRefGetByPath(kThisAppRef, path, pane.data(), kLocal, nullptr, &ref, nullptr, nullptr, nullptr),
                  mgNoErr);
        UHandle dsh = nullptr;
        ASSERT_EQ(VIRefPrepNativeCall(ref, &dsh), mgNoErr);
        EXPECT_EQ(dsh, VIGetOwnDS(VIOf(ref)));
        EXPECT_EQ(VIRefRelease(ref), mgNoErr);
        Serve();
        EXPECT_TRUE(VIRefIsARefNum(ref)) << "released under a running call";
        UHandle second = nullptr;
        EXPECT_EQ(VIRefPrepNativeCall(ref, &second), kVIErrRefInvalid);
        VIRefFinishNativeCall(ref);
        Serve();
        EXPECT_FALSE(VIRefIsARefNum(ref));
    });
}

// ---- Proxy callees ----

// A reference of a remote application to a proxy callee as opening the
// remote VI leaves it: native, reserved for calling, entering callDS. The
// application object stands for the remote one: its connection is conn.
struct RemoteRef {
    QBAppObj app{};
    VIRef ref = 0;
    RemoteRef(UHandle vi, UHandle callDS, uint32 conn) {
        app = QBAppObj{gThisApp.ops, gThisApp.name, nullptr, 1, conn};
        VIRefObj *viro = nullptr;
        EXPECT_EQ(NewVIRefObj(vi, kThisAppRef, &viro), mgNoErr);
        if (!viro) return;
        viro->app = &app;
        viro->flags |= kVIRefNative;
        viro->reservation = kVIRefReservedForCalling;
        viro->callDS = callDS;
        ref = viro->cookie;
    }
    ~RemoteRef() {
        EXPECT_EQ(app.asyncList, nullptr) << "an operation outlived its call";
        if (VIRefObj *viro = ResolveVIRef(ref)) ViroReleaseCore(viro);
    }
};

Bytes PaneOf(UHandle vi) {
    UHandle cptm = VIRec(vi)->connTypeMap.get();
    return cptm && *cptm ? Bytes(*cptm, *cptm + TDSize(*cptm)) : Bytes();
}

DataSpace *DS(UHandle dsh) { return reinterpret_cast<DataSpace *>(*dsh); }

// A proxy callee is made once under its name with an empty pane until the
// remote VI's is known, then found again; its data spaces run the proxy
// code. A pane that differs replaces the stored one unless a reference
// holds the VI for calling (1031). A reentrant one gives every reference a
// clone of its own.
TEST_F(CallByRef, ProxyCalleeVIs) {
    Run([&] {
        const Bytes pane = TD(kAddPane), other = TD("connpane(0, 0x100){i32 \"x\"}"), notPane = TD("i32");
        const Bytes empty(gTDTable[40], gTDTable[40] + TDSize(gTDTable[40]));
        const std::vector<uint8> name = PStrOf("AddRef.vi@peer");
        UHandle vi = nullptr, dsh = nullptr;
        ASSERT_EQ(GetPxCalleeVI(name.data(), nullptr, &vi, &dsh), mgNoErr);
        EXPECT_EQ(VIGetKind(vi), kVIKindProxyCallee);
        EXPECT_EQ(FindVIByName(name.data()), vi);
        EXPECT_EQ(dsh, VIGetOwnDS(vi));
        EXPECT_EQ(PaneOf(vi), empty);
        EXPECT_EQ(DS(dsh)->procs.cRoutine, &PxCalleeRunProc);
        EXPECT_EQ(DS(dsh)->procs.reset, &PxCalleeResetProc);

        UHandle again = nullptr, againDS = nullptr;
        ASSERT_EQ(GetPxCalleeVI(name.data(), pane.data(), &again, &againDS), mgNoErr);
        EXPECT_EQ(again, vi);
        EXPECT_EQ(againDS, dsh);
        EXPECT_EQ(PaneOf(vi), pane);

        VIRef standard = 0;
        ASSERT_EQ(OpenCoded("AddRef.vi", &standard), mgNoErr);
        const std::vector<uint8> standardName = PStrOf("AddRef.vi"), none = PStrOf("");
        struct Case {
            const char *what;
            const uint8 *name;
            const Bytes *pane;
            MgErr err;
        };
        const Case refusals[] = {
            {"a descriptor that is no pane", name.data(), &notPane, mgErrArg},
            {"the name of a VI of another kind", standardName.data(), &pane, mgErrArg},
            {"no name", none.data(), &pane, mgErrArg},
        };
        for (const Case &c : refusals) {
            SCOPED_TRACE(c.what);
            UHandle v = vi, d = dsh;
            EXPECT_EQ(GetPxCalleeVI(c.name, c.pane->data(), &v, &d), c.err);
            EXPECT_EQ(v, nullptr);
            EXPECT_EQ(d, nullptr);
        }
        EXPECT_EQ(VIRefRelease(standard), mgNoErr);
        {
            RemoteRef held(vi, dsh, 0);
            UHandle v = nullptr, d = nullptr;
            EXPECT_EQ(GetPxCalleeVI(name.data(), other.data(), &v, &d), kVIErrTypeMismatch);
            EXPECT_EQ(PaneOf(vi), pane);
            EXPECT_EQ(GetPxCalleeVI(name.data(), pane.data(), &v, &d), mgNoErr) << "the same pane";
        }

        MakePxCalleeReentrant(vi);
        UHandle c1 = nullptr, c2 = nullptr, v = nullptr;
        ASSERT_EQ(GetPxCalleeVI(name.data(), pane.data(), &v, &c1), mgNoErr);
        ASSERT_EQ(GetPxCalleeReentrantDS(vi, &c2), mgNoErr);
        EXPECT_NE(c1, dsh);
        EXPECT_NE(c1, c2);
        for (UHandle c : {c1, c2}) {
            EXPECT_EQ(DS(c)->viRecord, vi);
            EXPECT_EQ(DS(c)->procs.cRoutine, &PxCalleeRunProc);
            EXPECT_EQ(DS(c)->entry.magic, kMagicVENT);
        }
        DisposePxCalleeDS(vi, c1);
        DisposePxCalleeDS(vi, c2);
        EXPECT_EQ(DS(dsh)->nextClone, nullptr);
        DisposePxCalleeVI(vi);
        EXPECT_EQ(FindVIByName(name.data()), nullptr);
    });
}

using Peer = tcptest::LoopbackPeer;

std::atomic<int32> gConnectResult{-1};

// A client connection of this program to the peer, greeted, as the open
// of a remote application leaves it; await serves the program until its
// condition holds. Null when it cannot be made.
ConnInfo *ConnectToPeer(Peer &peer, const std::function<bool(const std::function<bool()> &)> &await) {
    NCAddress to{0, int32(htonl(INADDR_LOOPBACK)), int16(peer.port), 0};
    NCRefnum nc = 0;
    gConnectResult = -1;
    const MgErr connecting =
        NCConnect2(nullptr, &to, [](NCCompletion *done, NCRefnum) { gConnectResult = done->error; }, nullptr, -1, &nc);
    if (connecting != mgNoErr && connecting != mgErrNetInProgress) return nullptr;
    if (!await([&] {
            ChkOccurrences();
            return peer.Accepted() && (connecting == mgNoErr || gConnectResult != -1);
        }))
        return nullptr;
    ConnInfo *conn = TSNewConn(kTSConnGreeted, kTSIdle, nc, 0x7F000001, nullptr);
    if (conn) TSStartReading(conn);
    return conn;
}

// The reply to a call of AddRef.vi's pane with sum and echo as given.
TSMsg SumReply(VIRef ref, int32 sum, int32 echo) {
    const Bytes pane = TD(kAddPane);
    std::vector<TSCallTerm> out;
    TSCallTermsOf(pane.data(), &out);
    out[2].storage = &sum;
    out[3].storage = &echo;
    out[2].present = out[3].present = true;
    TSMsg reply;
    EXPECT_EQ(SendCallParams(kTSCallReturn, ref, 0, out.data(), 4, &reply), mgNoErr);
    return reply;
}

// The proxy callee of "AddRef.vi@peer" (its VI and data space) and the coded
// VI that calls it by reference.
void OpenProxyCall(UHandle *vi, UHandle *dsh, VIRef *caller) {
    const Bytes pane = TD(kAddPane);
    const std::vector<uint8> name = PStrOf("AddRef.vi@peer");
    ASSERT_EQ(GetPxCalleeVI(name.data(), pane.data(), vi, dsh), mgNoErr);
    ASSERT_EQ(OpenCoded("CallRef.vi", caller), mgNoErr);
}

// Calls of a proxy callee from compiled code: without a connection the
// caller gets 66 at once; with one the caller's table goes out as a "Call
// VI Request" to the server's reference, and the reply's outputs (sum, and
// echo into the storage it shares with a), an error reply, or the close of
// the connection end the call with the caller going on.
TEST_F(CallByRef, ProxyCalleeCallsGoToThePeer) {
    Run([&] {
        UHandle vi = nullptr, dsh = nullptr;
        VIRef caller = 0;
        OpenProxyCall(&vi, &dsh, &caller);
        if (HasFatalFailure()) return;
        UHandle callerVI = VIOf(caller);
        auto start = [&](VIRef callee, int32 a, int32 b) {
            SetField<uint32>(callerVI, QBVI_ref, callee);
            SetField<int32>(callerVI, QBVI_a, a);
            SetField<int32>(callerVI, QBVI_b, b);
            SetField<int32>(callerVI, QBVI_sum, 0);
            SetField<int32>(callerVI, QBVI_err, -1);
            ValuePtr noWait = Value::OfBool(false);
            return Invoke(caller, kVIMethodRunVI, {nullptr, noWait.get()}) == mgNoErr;
        };
        auto ended = [&] { return Await([&] { return Idle(callerVI); }); };
        auto entryFree = [&] { return DS(dsh)->entry.owner == nullptr && PxCalleeOp(dsh) == nullptr; };

        {
            RemoteRef r(vi, dsh, 0);
            ASSERT_TRUE(start(r.ref, 2, 3));
            ASSERT_TRUE(ended());
            EXPECT_EQ(GetField<int32>(callerVI, QBVI_err), mgErrNetClosed) << "no connection";
            EXPECT_EQ(GetField<int32>(callerVI, QBVI_sum), 0);
            EXPECT_EQ(NativeCalls(r.ref), 0);
            EXPECT_TRUE(entryFree());
        }

        Peer peer;
        constexpr uint32 kServerRef = 0x5EC0;
        enum Reply { kOutputs, kErrorReply, kClose };
        struct Case {
            const char *what;
            Reply reply;
            MgErr err;
            int32 sum, a;
        };
        const Case cases[] = {
            {"the outputs", kOutputs, mgNoErr, 40, 77},
            {"an error reply", kErrorReply, kVIErrBroken, 0, 6},
            {"the connection closed during the call", kClose, mgErrNetClosed, 0, 6},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            ConnInfo *conn = ConnectToPeer(peer, [&](const std::function<bool()> &done) { return Await(done); });
            ASSERT_NE(conn, nullptr);
            const uint32 cookie = conn->cookie;
            RemoteRef r(vi, dsh, cookie);
            conn->clientPairList.push_back(uint64_t(r.ref) << 32 | kServerRef);

            ASSERT_TRUE(start(r.ref, 6, 4));
            TSMsg request;
            ASSERT_TRUE(Await([&] {
                ChkOccurrences();
                return peer.Take(&request);
            }));
            const TSMsgHeader h = TSReadHeader(request.data());
            EXPECT_EQ(int32(h.type), kTSCallSend);
            EXPECT_EQ(uint32(h.uID), r.ref);
            ASSERT_NE(PxCalleeOp(dsh), nullptr);
            EXPECT_EQ(PxCalleeOp(dsh)->kind, kAsyncCallVIPxCalleeOp);
            EXPECT_EQ(r.app.asyncList, PxCalleeOp(dsh)) << "listed with its application";

            // The request as the server reads it: its reference, a and b,
            // and sum and echo wanted back.
            struct Read {
                int32 values[4] = {-1, -1, -1, -1};
                Bytes pane = TD(kAddPane);
                std::vector<TSCallTerm> terms;
                uint32 ref = 0;
            } read;
            UHandle data = DSNewHandle(int32(h.len));
            ASSERT_NE(data, nullptr);
            memcpy(*data, request.data() + 16, size_t(int32(h.len)));
            const MgErr readErr = RcvCallParams(
                kTSCallSend, h.uID, data, int32(h.len),
                [](int32, uint32 ref, void *cookie, TSCallTerm **terms, int32 *count) -> MgErr {
                    Read *rd = static_cast<Read *>(cookie);
                    rd->ref = ref;
                    TSCallTermsOf(rd->pane.data(), &rd->terms);
                    for (size_t i = 0; i < rd->terms.size(); i++) rd->terms[i].storage = &rd->values[i];
                    *terms = rd->terms.data();
                    *count = int32(rd->terms.size());
                    return mgNoErr;
                },
                &read);
            DSDisposeHandle(data);
            EXPECT_EQ(readErr, mgNoErr);
            EXPECT_EQ(read.ref, kServerRef);
            EXPECT_EQ(read.values[0], 6);
            EXPECT_EQ(read.values[1], 4);
            for (int32 i = 0; i < 4; i++) EXPECT_TRUE(read.terms.size() == 4 && read.terms[size_t(i)].present) << i;

            if (c.reply == kOutputs) {
                peer.Send(SumReply(r.ref, 40, 77));
            } else if (c.reply == kErrorReply) {
                peer.Send(TSErrorMsg(kTSCallReturn, r.ref, kVIErrBroken, "broken"));
            } else {
                peer.Close();
            }
            ASSERT_TRUE(Await([&] {
                ChkOccurrences();
                return Idle(callerVI);
            }));
            EXPECT_EQ(GetField<int32>(callerVI, QBVI_err), c.err);
            EXPECT_EQ(GetField<int32>(callerVI, QBVI_sum), c.sum);
            EXPECT_EQ(GetField<int32>(callerVI, QBVI_a), c.a);
            EXPECT_EQ(NativeCalls(r.ref), 0);
            EXPECT_TRUE(entryFree());
            EXPECT_EQ(r.app.asyncList, nullptr);
            if (c.reply == kClose) {
                EXPECT_EQ(ResolveConnID(cookie), nullptr);
            } else {
                TSCloseConnection(cookie, mgErrNetClosed);
                peer.Close();
            }
        }
        EXPECT_EQ(VIRefRelease(caller), mgNoErr);
        DisposePxCalleeVI(vi);
    });
}

// Two callers of one proxy callee: the second waits at the entry while the
// first call is out, and its request goes only after the first reply.
TEST_F(CallByRef, ProxyCalleeServesOneCallerAtATime) {
    Run([&] {
        const Bytes pane = TD(kAddPane);
        const std::vector<uint8> name = PStrOf("AddRef.vi@peer");
        UHandle vi = nullptr, dsh = nullptr;
        ASSERT_EQ(GetPxCalleeVI(name.data(), pane.data(), &vi, &dsh), mgNoErr);
        VIRef callers[2] = {0, 0};
        ASSERT_EQ(OpenCoded("CallRef.vi", &callers[0]), mgNoErr);
        ASSERT_EQ(OpenCoded("CallRef2.vi", &callers[1]), mgNoErr);
        Peer peer;
        ConnInfo *conn = ConnectToPeer(peer, [&](const std::function<bool()> &done) { return Await(done); });
        ASSERT_NE(conn, nullptr);
        const uint32 cookie = conn->cookie;
        {
            RemoteRef r(vi, dsh, cookie);
            conn->clientPairList.push_back(uint64_t(r.ref) << 32 | 0x5EC0);
            auto start = [&](int32 k, int32 a, int32 b) {
                UHandle v = VIOf(callers[k]);
                SetField<uint32>(v, QBVI_ref, r.ref);
                SetField<int32>(v, QBVI_a, a);
                SetField<int32>(v, QBVI_b, b);
                SetField<int32>(v, QBVI_err, -1);
                ValuePtr noWait = Value::OfBool(false);
                return Invoke(callers[k], kVIMethodRunVI, {nullptr, noWait.get()}) == mgNoErr;
            };
            auto request = [&](TSMsg *m) {
                return Await([&] {
                    ChkOccurrences();
                    return peer.Take(m);
                });
            };
            TSMsg first, second;
            ASSERT_TRUE(start(0, 1, 2));
            ASSERT_TRUE(request(&first));
            ASSERT_TRUE(start(1, 3, 4));
            ASSERT_TRUE(Await([&] { return NativeCalls(r.ref) == 2; }));
            for (int32 i = 0; i < 50; i++) {
                Serve();
                ChkOccurrences();
            }
            EXPECT_FALSE(peer.Take(&second)) << "a second request while the first call is out";
            EXPECT_EQ(GetField<int32>(VIOf(callers[1]), QBVI_err), -1) << "the second caller waits";

            peer.Send(SumReply(r.ref, 3, 10));
            ASSERT_TRUE(request(&second));
            EXPECT_EQ(uint32(TSReadHeader(second.data()).uID), r.ref);
            peer.Send(SumReply(r.ref, 7, 30));
            ASSERT_TRUE(Await([&] {
                ChkOccurrences();
                return Idle(VIOf(callers[0])) && Idle(VIOf(callers[1]));
            }));
            const int32 sums[2] = {3, 7};
            for (int32 k = 0; k < 2; k++) {
                EXPECT_EQ(GetField<int32>(VIOf(callers[k]), QBVI_err), mgNoErr) << k;
                EXPECT_EQ(GetField<int32>(VIOf(callers[k]), QBVI_sum), sums[k]) << k;
            }
            EXPECT_EQ(NativeCalls(r.ref), 0);
            EXPECT_EQ(DS(dsh)->entry.owner, nullptr);
            TSCloseConnection(cookie, mgErrNetClosed);
        }
        for (VIRef c : callers) EXPECT_EQ(VIRefRelease(c), mgNoErr);
        DisposePxCalleeVI(vi);
    });
}

// The peer's side of an abort, on a thread of its own while this program's
// reset waits on the test's: it reads the program's messages until a
// "Reset Down Request" comes (ten seconds at most) and answers it with the
// "Reset Down Reply" for the client's reference.
struct ResetDownAnswer {
    Peer &peer;
    VIRef clientRef;
    std::atomic<uint32> requested{0};  // the request's reference; 0 before it came
    std::thread thread;
    ResetDownAnswer(Peer &p, VIRef ref) : peer(p), clientRef(ref) {
        thread = std::thread([this] {
            for (int32 polls = 0; polls < 200; polls++) {
                pollfd in{peer.fd, POLLIN, 0};
                poll(&in, 1, 50);
                TSMsg m;
                while (peer.Take(&m)) {
                    const TSMsgHeader h = TSReadHeader(m.data());
                    if (int32(h.type) != kTSResetDownRequest) continue;
                    requested = uint32(h.uID);
                    peer.Send(TSMakeMsg(0, kTSResetDownReply, clientRef, nullptr, 0));
                    return;
                }
            }
        });
    }
    void Join() {
        if (thread.joinable()) thread.join();
    }
    ~ResetDownAnswer() { Join(); }
};

std::vector<std::string> gErrorDialogs;
void RecordErrorDialog(MgErr code, ConstPStr) { gErrorDialogs.push_back(std::to_string(code)); }

// A caller aborted while its call is out to the other program: the abort
// reaches the proxy callee, which asks the peer to reset the call ("Reset
// Down Request" with the server's reference); the peer's answer, read
// while the reset waits, hands the caller back, and the reset returns with
// the caller idle, the call counted off and no operation left. The abort
// comes from the user (a reset of the caller) or from the peer: an "Error
// Stop Notify" stops the caller with the peer's code, shown in the error
// dialog, and the reset that follows ends the call the same way.
TEST_F(CallByRef, ProxyCalleeCallEndedByResetOrPeersErrorStop) {
    Run([&] {
        Serve();  // the start-up's quit of a program without VIs, before any VI runs
        ProgramLoop loop;
        ScopedValue<decltype(gEngineHooks.errDialog)> dialog(gEngineHooks.errDialog, RecordErrorDialog);
        UHandle vi = nullptr, dsh = nullptr;
        VIRef caller = 0;
        OpenProxyCall(&vi, &dsh, &caller);
        if (HasFatalFailure()) return;
        UHandle callerVI = VIOf(caller);
        Peer peer;
        constexpr uint32 kServerRef = 0x5EC0;
        struct Case {
            const char *what;
            bool errorStop;
            bool canSend;  // the reset's request can go out to the peer
            std::vector<std::string> dialogs;
        };
        const Case cases[] = {
            {"a reset of the caller", false, true, {}},
            {"an error stop from the peer", true, true, {"5001"}},
            {"a reset whose request cannot go out", false, false, {}},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            gErrorDialogs.clear();
            ConnInfo *conn = ConnectToPeer(peer, [&](const std::function<bool()> &done) { return Await(done); });
            ASSERT_NE(conn, nullptr);
            const uint32 cookie = conn->cookie;
            {
                RemoteRef r(vi, dsh, cookie);
                conn->clientPairList.push_back(uint64_t(r.ref) << 32 | kServerRef);
                SetField<uint32>(callerVI, QBVI_ref, r.ref);
                SetField<int32>(callerVI, QBVI_a, 6);
                SetField<int32>(callerVI, QBVI_b, 4);
                SetField<int32>(callerVI, QBVI_sum, 0);
                SetField<int32>(callerVI, QBVI_calls, 0);
                ValuePtr noWait = Value::OfBool(false);
                ASSERT_EQ(Invoke(caller, kVIMethodRunVI, {nullptr, noWait.get()}), mgNoErr);
                TSMsg request;
                ASSERT_TRUE(Await([&] {
                    ChkOccurrences();
                    return peer.Take(&request);
                }));
                EXPECT_EQ(int32(TSReadHeader(request.data()).type), kTSCallSend);
                ASSERT_NE(PxCalleeOp(dsh), nullptr);
                {
                    std::optional<ResetDownAnswer> answer;
                    if (c.canSend)
                        answer.emplace(peer, r.ref);
                    else
                        conn->clientPairList.clear();  // the server's reference is not known
                    if (c.errorStop) {
                        peer.Send(TSErrorMsg(kTSErrorStopSend, r.ref, 5001, "stopped there"));
                    } else {
                        EXPECT_EQ(ResetVI(VIGetOwnDS(callerVI)), mgNoErr);
                        EXPECT_TRUE(Idle(callerVI)) << "the reset returned with the caller unwound";
                    }
                    ASSERT_TRUE(Await([&] {
                        ChkOccurrences();
                        return Idle(callerVI);
                    }));
                    if (answer) {
                        answer->Join();
                        EXPECT_EQ(answer->requested.load(), kServerRef) << "the reset went to the server's reference";
                    }
                }
                EXPECT_EQ(GetField<int32>(callerVI, QBVI_sum), 0) << "no outputs";
                EXPECT_EQ(GetField<int32>(callerVI, QBVI_calls), 1) << "the caller went on after the call";
                EXPECT_EQ(NativeCalls(r.ref), 0);
                EXPECT_EQ(DS(dsh)->entry.owner, nullptr);
                EXPECT_EQ(PxCalleeOp(dsh), nullptr);
                EXPECT_EQ(gErrorDialogs, c.dialogs);
                TSCloseConnection(cookie, mgErrNetClosed);
            }
            peer.Close();
        }
        EXPECT_EQ(VIRefRelease(caller), mgNoErr);
        DisposePxCalleeVI(vi);
    });
}

// The peer's side of a call that must never reach it: on a thread of its
// own it reads the program's messages until stopped (ten seconds at most),
// noting each type, and answers a "Call VI Request" with a sum of 10 (so
// that a program that sent it anyway is not left waiting) and a "Reset Down
// Request" with its reply. It ends at the first answer it sends.
struct CallWatch {
    Peer &peer;
    VIRef clientRef;
    std::atomic<bool> stop{false};
    std::vector<int32> seen;  // read after Join
    std::thread thread;
    CallWatch(Peer &p, VIRef ref) : peer(p), clientRef(ref) {
        thread = std::thread([this] {
            for (int32 polls = 0; polls < 200 && !stop; polls++) {
                pollfd in{peer.fd, POLLIN, 0};
                poll(&in, 1, 50);
                TSMsg m;
                while (peer.Take(&m)) {
                    const int32 type = int32(TSReadHeader(m.data()).type);
                    seen.push_back(type);
                    if (type == kTSCallSend) {
                        peer.Send(SumReply(clientRef, 10, 6));
                        return;
                    }
                    if (type == kTSResetDownRequest) {
                        peer.Send(TSMakeMsg(0, kTSResetDownReply, clientRef, nullptr, 0));
                        return;
                    }
                }
            }
        });
    }
    void Join() {
        if (thread.joinable()) thread.join();
    }
    ~CallWatch() { Join(); }
};

// A caller reset after its call was handed to the user-interface thread
// but before that thread sent it: the call is cancelled there, nothing
// reaches the peer, and the reset returns with the caller unwound, no
// outputs and no operation left, as when the peer resets a call.
TEST_F(CallByRef, ProxyCalleeCallResetBeforeItIsSent) {
    Run([&] {
        Serve();
        ProgramLoop loop;
        UHandle vi = nullptr, dsh = nullptr;
        VIRef caller = 0;
        OpenProxyCall(&vi, &dsh, &caller);
        if (HasFatalFailure()) return;
        UHandle callerVI = VIOf(caller);
        Peer peer;
        ConnInfo *conn = ConnectToPeer(peer, [&](const std::function<bool()> &done) { return Await(done); });
        ASSERT_NE(conn, nullptr);
        const uint32 cookie = conn->cookie;
        {
            RemoteRef r(vi, dsh, cookie);
            conn->clientPairList.push_back(uint64_t(r.ref) << 32 | 0x5EC0);
            SetField<uint32>(callerVI, QBVI_ref, r.ref);
            SetField<int32>(callerVI, QBVI_a, 6);
            SetField<int32>(callerVI, QBVI_b, 4);
            SetField<int32>(callerVI, QBVI_sum, 0);
            SetField<int32>(callerVI, QBVI_calls, 0);
            ValuePtr noWait = Value::OfBool(false);
            ASSERT_EQ(Invoke(caller, kVIMethodRunVI, {nullptr, noWait.get()}), mgNoErr);
            // Execution alone, no events served: the call stops at its post.
            ASSERT_TRUE(PumpUntil([&] { return DS(dsh)->entry.entryQE.runPhase == kPxCalleeCallOut; },
                                  [] { WBackground(0); }, 20000));
            EXPECT_EQ(PxCalleeOp(dsh), nullptr) << "posted, not sent";
            {
                CallWatch watch(peer, r.ref);
                EXPECT_EQ(ResetVI(VIGetOwnDS(callerVI)), mgNoErr);
                ASSERT_TRUE(Await([&] {
                    ChkOccurrences();
                    return Idle(callerVI);
                }));
                // A call sent anyway would have been answered before the
                // reset could return.
                watch.stop = true;
                watch.Join();
                EXPECT_EQ(watch.seen, std::vector<int32>{}) << "nothing went to the peer";
            }
            EXPECT_EQ(GetField<int32>(callerVI, QBVI_sum), 0) << "no outputs";
            EXPECT_EQ(GetField<int32>(callerVI, QBVI_calls), 1) << "the caller went on after the call";
            EXPECT_EQ(NativeCalls(r.ref), 0);
            EXPECT_EQ(DS(dsh)->entry.owner, nullptr);
            EXPECT_EQ(PxCalleeOp(dsh), nullptr);
            TSCloseConnection(cookie, mgErrNetClosed);
        }
        peer.Close();
        EXPECT_EQ(VIRefRelease(caller), mgNoErr);
        DisposePxCalleeVI(vi);
    });
}

// The completions of non-native calls: their states and the table's
// outputs at the time.
struct CallRecord {
    std::vector<int32> states;
    std::vector<int32> sums;
    std::vector<MgErr> errors;
    std::vector<Bytes> panes;    // the connector pane its outputs are read with
};
CallRecord gCalls;
void RecordCall(AsyncRef *op) {
    gCalls.states.push_back(op->callState);
    gCalls.errors.push_back(op->error);
    ConstTDPtr pane = PxCallerConnPane(op);
    gCalls.panes.push_back(pane ? Bytes(pane, pane + TDSize(pane)) : Bytes());
    PTAB *table = reinterpret_cast<PTAB *>(op->value2);
    gCalls.sums.push_back(table && table->entries[2].storage ? LoadI32(table->entries[2].storage) : -1);
}

class NonNative : public CallByRef {
protected:
    void SetUp() override {
        CallByRef::SetUp();
        gCalls = CallRecord{};
    }
    // A reference for calls that are not native: typed, so reserved for
    // calling at the open.
    MgErr OpenForCalls(const char *name, VIRef *ref) {
        TextPath path(CodedVIFile(name));
        Bytes pane = TD(kAddPane);
        return VIRefGetByPath(kThisAppRef, path, pane.data(), kVIRefLocal, nullptr, ref, nullptr, nullptr, nullptr);
    }
    // Fills a and b of the reference's table and starts the call.
    MgErr Start(VIRef ref, int32 a, int32 b, AsyncRef **op) {
        PTAB *table = nullptr;
        if (MgErr err = VIRefGetVIParamTable(ref, &table)) return err;
        for (int32 i = 0; i < 4; i++) EXPECT_EQ(table->entries[i].present, 0) << "the table as first made";
        StoreI32(table->entries[0].storage, a);
        StoreI32(table->entries[1].storage, b);
        for (int32 i = 0; i < 3; i++) table->entries[i].present = 1;
        return VIRefStartNonNativeCall(ref, RecordCall, op);
    }
};

// Calls through the proxy caller run the VI in the engine and complete with
// the outputs in the table; a second call starts from the table as first
// made; a call asked for while one runs, and an abort of a call that has
// ended, are refused. Both references share one proxy caller VI, which goes
// with the last of them.
TEST_F(NonNative, CallsThroughTheProxyCaller) {
    Run([&] {
        VIRef ref = 0, second = 0;
        ASSERT_EQ(OpenForCalls("AddRef.vi", &ref), mgNoErr);
        ASSERT_EQ(OpenForCalls("AddRef.vi", &second), mgNoErr);
        VIRefObj *viro = ResolveVIRef(ref), *viro2 = ResolveVIRef(second);
        ASSERT_NE(viro->pxCaller, nullptr);
        EXPECT_EQ(viro->pxCaller, viro2->pxCaller);
        EXPECT_NE(viro->pxCallerDS, viro2->pxCallerDS);
        EXPECT_EQ(InMemory("AddRef.vi.ProxyCaller"), viro->pxCaller);
        EXPECT_EQ(VIGetKind(viro->pxCaller), kVIKindProxyCaller);

        AsyncRef *op = nullptr;
        ASSERT_EQ(Start(ref, 2, 3, &op), mgNoErr);
        ASSERT_NE(op, nullptr);
        EXPECT_TRUE(Listed(op));
        PTAB *busy = nullptr;
        EXPECT_EQ(VIRefGetVIParamTable(ref, &busy), kVIErrNotIdle);
        ASSERT_TRUE(Await([&] { return gCalls.states.size() == 1; }));
        EXPECT_EQ(gCalls.states[0], kVIRefDoneSuccessful);
        EXPECT_EQ(gCalls.sums[0], 5);
        EXPECT_FALSE(Listed(op));
        EXPECT_EQ(op->callState, kVIRefCallIdle);
        EXPECT_EQ(KillQBObjAsyncRef(op->cookie), mgErrArg) << "no longer on the list";

        ASSERT_EQ(Start(ref, 40, 2, &op), mgNoErr);
        ASSERT_EQ(Start(second, 7, 8, nullptr), mgNoErr);
        ASSERT_TRUE(Await([&] { return gCalls.states.size() == 3; }));
        EXPECT_EQ(gCalls.sums[1] + gCalls.sums[2], 42 + 15);
        ASSERT_TRUE(Await([&] { return Idle(viro->pxCaller); }));
        EXPECT_EQ(GetField<int32>(VIOf(ref), QBVI_entered), 3);

        EXPECT_EQ(VIRefRelease(ref), mgNoErr);
        Serve();
        EXPECT_NE(InMemory("AddRef.vi.ProxyCaller"), nullptr) << "the other reference still uses it";
        EXPECT_EQ(VIRefRelease(second), mgNoErr);
        Serve();
        EXPECT_EQ(InMemory("AddRef.vi.ProxyCaller"), nullptr);
    });
}

// A reference released while its call is out: the call is reset or ends,
// its completion still runs once with everything it reads alive (the
// connector pane its outputs are read with among them), and the proxy
// caller goes afterwards.
TEST_F(NonNative, ReleaseWhileACallIsOut) {
    Run([&] {
        VIRef ref = 0;
        ASSERT_EQ(OpenForCalls("ReentAdd.vi", &ref), mgNoErr);
        ASSERT_EQ(Start(ref, 1, 1, nullptr), mgNoErr);
        EXPECT_EQ(VIRefRelease(ref), mgNoErr);
        ASSERT_TRUE(Await([&] { return gCalls.states.size() == 1; }));
        EXPECT_TRUE(gCalls.states[0] == kVIRefDoneReset || gCalls.states[0] == kVIRefDoneSuccessful)
            << gCalls.states[0];
        EXPECT_EQ(gCalls.panes[0], TD(kAddPane));
        Serve();
        EXPECT_EQ(InMemory("ReentAdd.vi.ProxyCaller"), nullptr);
        EXPECT_EQ(gThisApp.asyncList, nullptr);
    });
}

// A call held inside Hold.vi: aborting its operation resets it (state 4,
// the VI unwound); an error stop in the VI reaches the completion as state
// 3 with its code while the call goes on running until it is aborted; a
// held call that is let go ends with its outputs. The operation is off the
// list after each end, and the proxy caller goes with the reference.
TEST_F(NonNative, HeldCallsEndByResetErrorStopOrOutputs) {
    Run([&] {
        VIRef ref = 0;
        ASSERT_EQ(OpenForCalls("Hold.vi", &ref), mgNoErr);
        UHandle vi = VIOf(ref);
        auto held = [&] { return Await([&] { return GetField<int32>(vi, QBVI_held) == 1; }); };
        auto ended = [&](size_t n) { return Await([&] { return gCalls.states.size() == n; }); };

        AsyncRef *op = nullptr;
        ASSERT_EQ(Start(ref, 0, 5, &op), mgNoErr);
        ASSERT_TRUE(held());
        EXPECT_EQ(KillQBObjAsyncRef(op->cookie), mgNoErr);
        ASSERT_TRUE(ended(1));
        EXPECT_EQ(gCalls.states[0], kVIRefDoneReset);
        EXPECT_EQ(GetField<int32>(vi, QBVI_aborted), 1);
        EXPECT_EQ(GetField<int32>(vi, QBVI_held), 0);
        EXPECT_FALSE(Listed(op));

        ASSERT_EQ(Start(ref, 7, 1, &op), mgNoErr);
        ASSERT_TRUE(ended(2));
        EXPECT_EQ(gCalls.states[1], kVIRefDoneErrorStop);
        EXPECT_EQ(gCalls.errors[1], 7);
        EXPECT_EQ(GetField<int32>(vi, QBVI_stops), 1);
        EXPECT_TRUE(Listed(op)) << "the stopped call still runs";
        EXPECT_EQ(op->callState, kVIRefCallRunning);
        EXPECT_EQ(KillQBObjAsyncRef(op->cookie), mgNoErr);
        ASSERT_TRUE(ended(3));
        EXPECT_EQ(gCalls.states[2], kVIRefDoneReset);
        EXPECT_EQ(GetField<int32>(vi, QBVI_aborted), 2);

        ASSERT_EQ(Start(ref, 0, 5, &op), mgNoErr);
        ASSERT_TRUE(held());
        SetField<int32>(vi, QBVI_go, 1);
        ASSERT_TRUE(ended(4));
        EXPECT_EQ(gCalls.states[3], kVIRefDoneSuccessful);
        EXPECT_EQ(gCalls.errors[3], mgNoErr);
        EXPECT_EQ(gCalls.sums[3], 5);
        EXPECT_EQ(GetField<int32>(vi, QBVI_finished), 1);
        EXPECT_EQ(GetField<int32>(vi, QBVI_entered), 3);
        EXPECT_FALSE(Listed(op));

        EXPECT_EQ(VIRefRelease(ref), mgNoErr);
        Serve();
        EXPECT_EQ(InMemory("Hold.vi.ProxyCaller"), nullptr);
        EXPECT_EQ(gThisApp.asyncList, nullptr);
    });
}

// A VI run from C as the shell runs its plug-in VIs, through the member
// the VI server registers: inputs converted into the terminals' types,
// outputs converted back; a name that is no terminal, or an input that
// names an output, gives 1 and runs nothing; whatever the outcome the
// reference is gone and the VI's reservation and panel style are as before.
TEST_F(NonNative, CallInstrumentThroughTheShellsMember) {
    Run([&] {
        ProgramLoop loop;
        VIRef keep = 0;
        ASSERT_EQ(OpenCoded("AddRef.vi", &keep), mgNoErr);  // keeps the VI in memory between cases
        UHandle vi = VIOf(keep);
        UHandle panel = VIGetPanelHeap(vi);
        ASSERT_NE(panel, nullptr);
        const int16 style = PanelHdrExt(panel)->panelStyle;
        TextPath path(CodedVIFile("AddRef.vi"));
        Bytes dbl = TD("dbl"), i16 = TD("i16");
        struct Case {
            const char *what;
            const char *in1;
            const char *in2;
            const char *out;
            MgErr expected;
        };
        const Case cases[] = {
            {"converted types", "a", "b", "sum", mgNoErr},
            {"a name that is no terminal", "a", "c", "sum", mgErrArg},
            {"an input that names an output", "a", "sum", "sum", mgErrArg},
            {"an output that is no terminal", "a", "b", "total", mgErrArg},
        };
        for (const Case &c : cases) {
            for (int32 dialog : {0, 1}) {
                SCOPED_TRACE(std::string(c.what) + (dialog ? ", as a dialog" : ""));
                const int32 before = GetField<int32>(vi, QBVI_entered);
                double a = 2.5, sum = -1;
                int16 b = 4;
                std::vector<uint8> n1 = PStrOf(c.in1), n2 = PStrOf(c.in2), n3 = PStrOf(c.out);
                const CallInstrumentParam params[] = {
                    {n1.data(), dbl.data(), &a}, {n2.data(), i16.data(), &b}, {n3.data(), dbl.data(), &sum}};
                EXPECT_EQ(gAppManagers.callInstrument(path, dialog, 2, 1, params), c.expected);
                EXPECT_EQ(GetField<int32>(vi, QBVI_entered), before + (c.expected ? 0 : 1));
                if (!c.expected) {
                    EXPECT_EQ(GetField<int32>(vi, QBVI_lastA), 2) << "a converted to i32";
                    EXPECT_EQ(sum, 6.0);
                }
                int32 refs = 0;
                VIHasReferences(vi, &refs);
                EXPECT_EQ(refs, 1) << "only the test's own reference is left";
                EXPECT_FALSE(VIHasRefsInXReservation(vi, kVIRefReservedForCalling));
                EXPECT_EQ(PanelHdrExt(panel)->panelStyle, style);
                Serve();
                EXPECT_EQ(InMemory("AddRef.vi.ProxyCaller"), nullptr);
            }
        }
        EXPECT_EQ(VIRefRelease(keep), mgNoErr);
    });
}

// The proxy caller of Hold.vi is reset, as the user's abort of it does,
// once a call is held inside the VI; the loop's slice that does it.
UHandle gHoldVI = nullptr;
bool gResetArmed = false;
int32 ResetHeldCall(int32 flag) {
    if (gResetArmed && gHoldVI && GetField<int32>(gHoldVI, QBVI_held) == 1) {
        gResetArmed = false;
        if (UHandle px = InMemory("Hold.vi.ProxyCaller")) EXPECT_EQ(ResetVI(VIGetOwnDS(px)), mgNoErr);
    }
    return WBackground(flag);
}

// Calls from C that do not end with their outputs: an error stop inside
// the VI aborts the call, and so does a reset of the proxy caller while the
// call is held; both give 1024 with the outputs untouched, the VI unwound,
// and the reference, reservation and panel style as before the call.
TEST_F(NonNative, CallInstrumentAbortedByErrorStopOrReset) {
    Run([&] {
        ProgramLoop loop(ResetHeldCall);
        VIRef keep = 0;
        ASSERT_EQ(OpenCoded("Hold.vi", &keep), mgNoErr);
        UHandle vi = VIOf(keep);
        gHoldVI = vi;
        struct Forget {
            ~Forget() {
                gHoldVI = nullptr;
                gResetArmed = false;
            }
        } forget;
        UHandle panel = VIGetPanelHeap(vi);
        ASSERT_NE(panel, nullptr);
        const int16 style = PanelHdrExt(panel)->panelStyle;
        TextPath path(CodedVIFile("Hold.vi"));
        const Bytes i32 = TD("i32");
        struct Case {
            const char *what;
            int32 a;
            int32 stops, aborted;  // Hold.vi's counts afterwards
        };
        const Case cases[] = {
            {"an error stop in the VI", 7, 1, 1},
            {"a reset of the proxy caller", 0, 1, 2},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            gResetArmed = c.a == 0;
            int32 a = c.a, b = 1, sum = -1;
            std::vector<uint8> n1 = PStrOf("a"), n2 = PStrOf("b"), n3 = PStrOf("sum");
            const CallInstrumentParam params[] = {
                {n1.data(), i32.data(), &a}, {n2.data(), i32.data(), &b}, {n3.data(), i32.data(), &sum}};
            EXPECT_EQ(gAppManagers.callInstrument(path, 1, 2, 1, params), kVIErrCallAborted);
            EXPECT_EQ(sum, -1);
            EXPECT_EQ(GetField<int32>(vi, QBVI_stops), c.stops);
            EXPECT_EQ(GetField<int32>(vi, QBVI_aborted), c.aborted);
            EXPECT_EQ(GetField<int32>(vi, QBVI_held), 0);
            int32 refs = 0;
            VIHasReferences(vi, &refs);
            EXPECT_EQ(refs, 1) << "only the test's own reference is left";
            EXPECT_FALSE(VIHasRefsInXReservation(vi, kVIRefReservedForCalling));
            EXPECT_EQ(PanelHdrExt(panel)->panelStyle, style);
            Serve();
            EXPECT_EQ(InMemory("Hold.vi.ProxyCaller"), nullptr);
            EXPECT_EQ(gThisApp.asyncList, nullptr);
        }
        EXPECT_EQ(VIRefRelease(keep), mgNoErr);
    });
}

// Another program calls AddRef.vi of this one over TCP (viclient.py's call
// scenario): each call runs the VI through a proxy caller and the reply
// carries its outputs; an input of another type is refused unrun.
TEST_F(NonNative, AClientCallsAVIOverTCP) {
    const int port = tcptest::FreePort();
    Run(
        [&] {
            ASSERT_TRUE(TSGetServerStatus(nullptr));
            VIRef keep = 0;
            ASSERT_EQ(OpenCoded("AddRef.vi", &keep), mgNoErr);  // found by name by the client
            std::string output;
            EXPECT_EQ(tcptest::RunPython(port, "call AddRef.vi", &output), 0) << output;
            EXPECT_EQ(GetField<int32>(VIOf(keep), QBVI_entered), 2);
            EXPECT_TRUE(tcptest::Pump([] { return TSServerActive() == 0; }));
            EXPECT_EQ(InMemory("AddRef.vi.ProxyCaller"), nullptr) << "gone with the client's reference";
            EXPECT_EQ(VIRefRelease(keep), mgNoErr);
            gAppMenuServices.tcpServerShutDown();
        },
        "*server.tcp.enabled: True\n*server.tcp.port: " + std::to_string(port) + "\n");
}

// Calls of another program that end early, through viclient.py's scenarios
// on Hold.vi, whose calls do not end by themselves: an error stop in the VI
// reaches the client as "Error Stop Notify", and its "Reset Down Request"
// then ends the call; a reset asked for ends a held call; a client that
// closes its connection during a call leaves nothing behind, and one that
// releases the reference gets the call's end, never an error. After each,
// every call that entered the VI was aborted, the proxy caller and the
// operations are gone, and the next client's call is served.
TEST_F(NonNative, AClientsCallsEndedEarlyOverTCP) {
    const int port = tcptest::FreePort();
    Run(
        [&] {
            ASSERT_TRUE(TSGetServerStatus(nullptr));
            VIRef hold = 0, add = 0;
            ASSERT_EQ(OpenCoded("Hold.vi", &hold), mgNoErr);  // found by name by the client
            ASSERT_EQ(OpenCoded("AddRef.vi", &add), mgNoErr);
            UHandle vi = VIOf(hold);
            for (const char *scenario :
                 {"errorstop Hold.vi", "resetdown Hold.vi", "closed Hold.vi", "released Hold.vi"}) {
                SCOPED_TRACE(scenario);
                std::string output;
                EXPECT_EQ(tcptest::RunPython(port, scenario, &output), 0) << output;
                EXPECT_TRUE(tcptest::Pump([&] {
                    return TSServerActive() == 0 && InMemory("Hold.vi.ProxyCaller") == nullptr &&
                           GetField<int32>(vi, QBVI_held) == 0;
                }));
                EXPECT_EQ(GetField<int32>(vi, QBVI_stops), 1);
                EXPECT_EQ(GetField<int32>(vi, QBVI_finished), 0);
                EXPECT_EQ(GetField<int32>(vi, QBVI_aborted), GetField<int32>(vi, QBVI_entered));
                EXPECT_EQ(gThisApp.asyncList, nullptr);
            }
            std::string output;
            EXPECT_EQ(tcptest::RunPython(port, "call AddRef.vi", &output), 0) << output;
            EXPECT_EQ(GetField<int32>(VIOf(add), QBVI_entered), 2);
            EXPECT_TRUE(tcptest::Pump([] { return TSServerActive() == 0; }));
            EXPECT_EQ(VIRefRelease(hold), mgNoErr);
            EXPECT_EQ(VIRefRelease(add), mgNoErr);
            gAppMenuServices.tcpServerShutDown();
        },
        "*server.tcp.enabled: True\n*server.tcp.port: " + std::to_string(port) + "\n");
}

// Terminals by label: each label finds its terminal and the offset of its
// descriptor; a missing label, an unlabelled pane and a non-pane find none.
TEST(CallByRefHelpers, FindConnByName) {
    Bytes pane = TD(kAddPane), bare = TD("connpane(0, 0, 0x100){i32, i32}"), notPane = TD("{i32 \"a\"}");
    struct Case {
        const Bytes *td;
        const char *name;
        int32 index;
    };
    const Case cases[] = {{&pane, "a", 0}, {&pane, "echo", 3}, {&pane, "sum", 2},  {&pane, "Sum", -1},
                          {&pane, "", -1}, {&bare, "a", -1},   {&notPane, "a", -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int32 offset = -1;
        const int32 index = FindConnByName(c.td->data(), PStrOf(c.name).data(), &offset);
        EXPECT_EQ(index, c.index);
        if (index >= 0)
            EXPECT_EQ(c.td->data() + offset, NthTDPtr(c.td->data(), index));
        else
            EXPECT_EQ(offset, 0);
    }
}

// Parameters by label on Loop.vi's panel, whose control list holds Number
// (an i32 control), Twice (an i32 indicator), Stop and Text (a string
// control): the type must match up to representation and the direction
// exactly, and only the first control of a label is looked at.
TEST_F(CallByRef, GetParamIndexByLabelTypeAndDirection) {
    Run([&] {
        VIRef ref = 0;
        ASSERT_EQ(OpenCoded("Loop.vi", &ref), mgNoErr);
        ASSERT_EQ(VIRefHoldPanel(ResolveVIRef(ref)), mgNoErr);
        UHandle panel = VIGetPanelHeap(VIOf(ref));
        ASSERT_NE(panel, nullptr);
        const Bytes i32 = TD("i32"), u32 = TD("u32"), dbl = TD("dbl"), str = TD("string"),
                    cstr = TD("code(0x0034)"), pstr = TD("code(0x0035)");
        struct Case {
            const char *name;
            const Bytes *td;
            int32 indicator;
            MgErr err;
            int32 index;
        };
        const Case cases[] = {
            {"Number", &i32, 0, mgNoErr, 0},  {"Number", &u32, 0, mgNoErr, 0},
            {"Twice", &i32, 1, mgNoErr, 1},   {"Text", &str, 0, mgNoErr, 3},
            {"Text", &cstr, 0, mgNoErr, 3},   {"Text", &pstr, 0, mgNoErr, 3},
            {"Number", &dbl, 0, mgErrArg, -1}, {"Number", &cstr, 0, mgErrArg, -1},
            {"Twice", &i32, 0, mgErrArg, -1}, {"Number", &i32, 1, mgErrArg, -1},
            {"Text", &i32, 0, mgErrArg, -1},  {"Numbe", &i32, 0, mgErrArg, -1},
            {"Missing", &i32, 0, mgErrArg, -1},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + " indicator " + std::to_string(c.indicator));
            int32 index = 99;
            EXPECT_EQ(GetParamIndex(panel, PStrOf(c.name).data(), c.td->data(), c.indicator, &index), c.err);
            EXPECT_EQ(index, c.index);
        }
        EXPECT_EQ(VIRefRelease(ref), mgNoErr);
    });
}

// A VI-refnum type of a VI gets a new connector pane and keeps its label;
// a type that is no VI refnum, an unused ID and a descriptor that is no
// pane are refused and leave the type as it was.
TEST_F(CallByRef, CBRSetRefNumCPTMReplacesTheRefnumsPane) {
    Run([&] {
        VIRef ref = 0;
        ASSERT_EQ(OpenCoded("Loop.vi", &ref), mgNoErr);
        ASSERT_EQ(VIRefHoldPanel(ResolveVIRef(ref)), mgNoErr);
        UHandle vi = VIOf(ref);
        ObjHeap heap = reinterpret_cast<ObjHeap>(VIGetPanelHeap(vi));
        ASSERT_NE(heap, nullptr);
        const Bytes labelled = TD("refnum(8, sub-kind 2, connpane(0)) \"VI in\""),
                    bare = TD("refnum(8, sub-kind 1, 0)"), generic = TD("refnum(5)"), pane = TD(kAddPane);
        const TypeID withLabel = MakeTypeIDFromPtr(heap, labelled.data());
        const TypeID noLabel = MakeTypeIDFromPtr(heap, bare.data());
        const TypeID other = MakeTypeIDFromPtr(heap, generic.data());
        ASSERT_NE(withLabel, 0);
        ASSERT_NE(noLabel, 0);
        ASSERT_NE(other, 0);

        ASSERT_EQ(CBRSetRefNumCPTM(vi, withLabel, pane.data()), mgNoErr);
        const std::string addPane = kAddPane;
        const Bytes expected = TD("refnum(8, sub-kind 2, " + addPane + ") \"VI in\"");
        ConstTDPtr now = TDPtrFromID(heap, withLabel);
        EXPECT_EQ(Bytes(now, now + TDSize(now)), expected);
        EXPECT_EQ(TDSize(now) % 2, 0);

        ASSERT_EQ(CBRSetRefNumCPTM(vi, noLabel, pane.data()), mgNoErr);
        now = TDPtrFromID(heap, noLabel);
        EXPECT_EQ(Bytes(now, now + TDSize(now)), TD("refnum(8, sub-kind 2, " + addPane + ")"));

        const Bytes i32 = TD("i32");
        EXPECT_EQ(CBRSetRefNumCPTM(vi, other, pane.data()), mgErrArg);
        EXPECT_EQ(CBRSetRefNumCPTM(vi, 1, pane.data()), mgErrArg) << "type 1 of Loop.vi is an i32";
        EXPECT_EQ(CBRSetRefNumCPTM(vi, 9999, pane.data()), mgErrArg);
        EXPECT_EQ(CBRSetRefNumCPTM(vi, noLabel, i32.data()), mgErrArg);
        now = TDPtrFromID(heap, other);
        EXPECT_EQ(Bytes(now, now + TDSize(now)), generic);
        EXPECT_EQ(VIRefRelease(ref), mgNoErr);
    });
}

TEST(CallByRefHelpers, DSAppendStr) {
    UHandle h = DSNewHClr(4);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(DSAppendStr(52, h, "ab"), mgNoErr);
    EXPECT_EQ(DSAppendStr(53, h,
                          "\x02"
                          "cdXX"),
              mgNoErr);
    EXPECT_EQ(DSAppendStr(54, h, "ef"), mgErrArg);
    EXPECT_EQ(DSAppendStr(52, nullptr, "ef"), mgErrArg);
    ASSERT_EQ(LoadI32(*h), 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(*h) + 4, 4), "abcd");
    DSDisposeHandle(h);
}

// Compiled code's refused operations, through their slots: 53 and nothing
// else, but for the server block, whose result is cleared and whose error
// string, when it is a live counted string, gets the text appended.
TEST(CallByRefHelpers, RefusedOperationsThroughTheirSlots) {
    for (int32 slot : {1075, 1076, 1077, 1078, 1457, 1458}) {
        SCOPED_TRACE(slot);
        ASSERT_NE(gAppRTTable, nullptr);
        EXPECT_EQ(reinterpret_cast<MgErr (*)(void)>(gAppRTTable[slot])(), mgErrNotSupported);
    }
    auto local = reinterpret_cast<MgErr (*)(void *)>(gAppRTTable[1082]);
    const std::string appended = "VI Server: Unsupported operation.";
    UHandle text = DSNewHClr(7);
    ASSERT_NE(text, nullptr);
    StoreI32(*text, 3);
    memcpy(*text + 4, "Hi ", 3);
    UHandle broken = DSNewHClr(4);
    ASSERT_NE(broken, nullptr);
    StoreI32(*broken, 100);  // claims more than it holds
    struct Case {
        UHandle h;
        std::string expected;
    };
    for (const Case &c : {Case{nullptr, ""}, Case{text, "Hi " + appended}, Case{broken, ""}}) {
        LocalVIServerBlock block{};
        block.result = 77;
        StoreHandleSlot(&block.errString, c.h);
        EXPECT_EQ(local(&block), mgErrNotSupported);
        EXPECT_EQ(block.result, 0);
        if (c.h && !c.expected.empty())
            EXPECT_EQ(std::string(reinterpret_cast<const char *>(*c.h) + 4, size_t(LoadI32(*c.h))), c.expected);
    }
    EXPECT_EQ(LoadI32(*broken), 100) << "an inconsistent string is left alone";
    DSDisposeHandle(text);
    DSDisposeHandle(broken);
}

}  // namespace
