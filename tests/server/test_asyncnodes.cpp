// The reference nodes in the running program, as compiled code uses them:
// Node.vi's code posts one node's request through user event 3 or 5 and
// waits on its occurrence, and the application event procedure runs the
// node's procedure. Each kind done at once (open VI reference by name and
// by path, typed and untyped; property node on a VI and on the
// application; close reference; invoke node; open application reference);
// an invoke node's waiting "Run VI" pending until the run ends, aborted
// with the run, its operation aborted through KillQBObjAsyncRef, and
// completed after the node's VI was aborted or closed, when nothing may be
// stored or fired and the posted-event handle is freed exactly once.
#include <cstring>
#include <string>
#include <vector>

#include "exec/runcontrol.h"
#include "platform/qberrors.h"
#include "server/asyncnodes.h"
#include "shell/fpwind.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/shell/apptest.h"
#include "tests/server/servertest.h"
#include "tests/server/codedvi.h"
#include "node_offsets.h"

namespace {

using namespace codedvi;

static_assert(QBVI_block % 8 == 0, "the node's block is aligned for its pointers");

// A value the procedures never store.
constexpr int32 kUntouched = -77;

class RefNodes : public CodedApp {
protected:
    // The node's block of type T in the VI's data space.
    template <typename T>
    static T *Block(UHandle node) {
        static_assert(sizeof(T) <= 96);
        return reinterpret_cast<T *>(*VIGetOwnDS(node) + QBVI_block);
    }
    // Clears the block for a request of the kind, posted as user event
    // event, and gives it to fill.
    template <typename T>
    static T *Prepare(UHandle node, int32 kind, int32 event = kUEvtPostedRequest) {
        memset(Block<T>(node), 0, sizeof(T));
        SetField<int32>(node, QBVI_kind, kind);
        SetField<int32>(node, QBVI_event, event);
        return Block<T>(node);
    }
    // Runs the node and serves the program until its run has ended.
    void RunNode(UHandle node) {
        const int32 posted = GetField<int32>(node, QBVI_posted);
        ASSERT_EQ(DoRunCommand(node, 0), mgNoErr);
        ASSERT_TRUE(Await([&] { return Idle(node); }));
        EXPECT_EQ(GetField<int32>(node, QBVI_posted), posted + 1);
        EXPECT_EQ(GetField<int32>(node, QBVI_failed), 0);
    }
};

// A VI-refnum descriptor whose connector pane (8 bytes into it) is pane.
Bytes RefnumWithPane(const char *pane) {
    const Bytes inner = TD(pane), outer = TD("refnum(8, sub-kind 2, void)");
    Bytes td(outer.begin(), outer.begin() + 8);
    td.insert(td.end(), inner.begin(), inner.end());
    const int32 size = int32(td.size());
    td[0] = uint8(size >> 8);
    td[1] = uint8(size);
    EXPECT_EQ(TDCheck(td.data(), size), mgNoErr);
    return td;
}

// Open VI reference, done at once: by name and by path (a relative path
// from the calling VI's folder, else the executable's), untyped and typed,
// with the errors of each way; every reference made is a native one of the
// program's own, released again by a close-reference node. The cases by
// path find Loop.vi on disk: it is in memory only while a case holds it.
// Node.vi's panel stays open, so that the program does not quit when
// Loop.vi goes.
TEST_F(RefNodes, OpenAndCloseVIReferenceNodes) {
    Run([&] {
        VIRef loopRef = 0, nodeRef = 0;
        ASSERT_EQ(OpenCoded("Loop.vi", &loopRef), mgNoErr);
        ASSERT_EQ(OpenCoded("Node.vi", &nodeRef), mgNoErr);
        UHandle node = VIOf(nodeRef);
        ASSERT_NE(ZoomOpenFrontPanel(0, node), 0);
        const Bytes samePane = RefnumWithPane("connpane(0)"), otherPane = RefnumWithPane("connpane(0, 0){i32}");
        struct Case {
            const char *what;
            bool byName;
            std::string name;  // a name, or a path's text
            const Bytes *refTD;
            QBAppRef appRef;
            bool fromNode;     // the calling VI is the node's
            MgErr err;
            int32 reservation;
        } cases[] = {
            {"by name", true, "Loop.vi", nullptr, kThisAppRef, true, mgNoErr, kVIRefNoReservation},
            {"by name, typed", true, "Loop.vi", &samePane, kThisAppRef, true, mgNoErr, kVIRefReservedForCalling},
            {"by name, another pane", true, "Loop.vi", &otherPane, kThisAppRef, true, kVIErrTypeMismatch, 0},
            {"by name, not in memory", true, "Elsewhere.vi", nullptr, kThisAppRef, true, kVIErrNotInMemory, 0},
            {"by name, no name", true, "", nullptr, kThisAppRef, true, mgErrArg, 0},
            {"by name, no application", true, "Loop.vi", nullptr, 0x12345678u, true, kVIErrAppRefInvalid, 0},
            {"by absolute path", false, CodedVIFile("Loop.vi"), nullptr, kThisAppRef, false, mgNoErr, 0},
            {"by path from the calling VI's folder", false, "Loop.vi", nullptr, kThisAppRef, true, mgNoErr, 0},
            {"by path from the executable's folder", false, "Loop.vi", nullptr, kThisAppRef, false,
             mgErrFileNotFound, 0},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            if (!c.byName && loopRef) {
                EXPECT_EQ(VIRefRelease(loopRef), mgNoErr);
                loopRef = 0;
                Serve();
                ASSERT_EQ(InMemory("Loop.vi"), nullptr);
            }
            ValuePtr text = Value::OfString(c.name);
            FPath path = nullptr;
            if (!c.byName) ASSERT_EQ(FTextToPath(c.name.data(), int32(c.name.size()), &path), mgNoErr);
            OwnedPath pathGuard(path);
            auto *p = Prepare<GetVIRefParams>(node, kPostGetVIRef);
            p->byName = c.byName;
            p->nameOrPath = c.byName ? text->Handle() : reinterpret_cast<UHandle>(path);
            p->options = 0x7;  // only the two option bits are taken
            p->refTD = c.refTD ? c.refTD->data() : nullptr;
            p->appRef = c.appRef;
            p->callingVI = c.fromNode ? node : nullptr;
            p->viRef = 0xDEAD;
            RunNode(node);
            p = Block<GetVIRefParams>(node);
            EXPECT_EQ(p->err, c.err);
            EXPECT_EQ(p->head.pending, 0u);
            EXPECT_EQ(GetField<int32>(node, QBVI_woken), 1);
            SetField<int32>(node, QBVI_woken, 0);
            if (c.err) {
                EXPECT_EQ(p->viRef, 0u);
                continue;
            }
            const VIRef made = p->viRef;
            VIRefObj *viro = ResolveVIRef(made);
            ASSERT_NE(viro, nullptr);
            EXPECT_EQ(viro->vi, InMemory("Loop.vi"));
            EXPECT_EQ(viro->flags & 0xFFFF, kVIRefOptNoServerMark | kVIRefOptSecond | kVIRefNative | kVIRefLocal);
            EXPECT_EQ(viro->reservation, c.reservation);

            // A close-reference node releases it, posted as user event 5; a
            // second close is 1026.
            for (MgErr err : {MgErr(mgNoErr), MgErr(kVIErrRefInvalid)}) {
                auto *close = Prepare<ReleaseVIRefParams>(node, kPostReleaseVIRef, kUEvtPostedEvt2);
                close->isVI = 1;
                close->ref = made;
                close->err = kUntouched;
                RunNode(node);
                EXPECT_EQ(Block<ReleaseVIRefParams>(node)->err, err);
            }
            SetField<int32>(node, QBVI_woken, 0);
        }
        // The application reference: this application's closes with 0, a
        // value that is none with 1.
        for (auto [ref, err] : {std::pair<uint32, MgErr>{kThisAppRef, mgNoErr}, {0u, MgErr(mgErrArg)}}) {
            auto *close = Prepare<ReleaseVIRefParams>(node, kPostReleaseVIRef);
            close->ref = ref;
            RunNode(node);
            EXPECT_EQ(Block<ReleaseVIRefParams>(node)->err, err);
        }
        CloseFrontPanel(node, 0);
        EXPECT_EQ(VIRefRelease(nodeRef), mgNoErr);
        if (loopRef) EXPECT_EQ(VIRefRelease(loopRef), mgNoErr);
    });
}

// Property and invoke nodes on a VI and on the application, and the open
// application reference node, all done at once.
TEST_F(RefNodes, PropertyInvokeAndApplicationNodesAreDoneAtOnce) {
    Run([&] {
        VIRef loopRef = 0, nodeRef = 0;
        ASSERT_EQ(OpenCoded("Loop.vi", &loopRef), mgNoErr);
        ASSERT_EQ(OpenCoded("Node.vi", &nodeRef), mgNoErr);
        UHandle node = VIOf(nodeRef);

        Value name(15), appName(15);
        AttrVectorEntry viVector[] = {{1, 500, name.p()}};
        auto *attr = Prepare<QBObjAttrParams>(node, kPostObjAttr);
        attr->isVI = 1;
        attr->ref = loopRef;
        attr->count = 1;
        attr->vector = viVector;
        RunNode(node);
        attr = Block<QBObjAttrParams>(node);
        EXPECT_EQ(attr->err, mgNoErr);
        EXPECT_EQ(attr->entryErr, mgNoErr);
        EXPECT_EQ(attr->position, 2);
        EXPECT_EQ(name.Text(), "Loop.vi");

        AttrVectorEntry appVector[] = {{1, 0, appName.p()}};
        attr = Prepare<QBObjAttrParams>(node, kPostObjAttr, kUEvtPostedEvt2);
        attr->ref = kThisAppRef;
        attr->count = 1;
        attr->vector = appVector;
        RunNode(node);
        EXPECT_EQ(Block<QBObjAttrParams>(node)->err, mgNoErr);
        EXPECT_EQ(Block<QBObjAttrParams>(node)->position, 0);
        EXPECT_FALSE(appName.Text().empty());

        attr = Prepare<QBObjAttrParams>(node, kPostObjAttr);
        attr->isVI = 1;
        attr->ref = 0x4242;
        attr->count = 1;
        attr->vector = viVector;
        RunNode(node);
        EXPECT_EQ(Block<QBObjAttrParams>(node)->err, kVIErrRefInvalid);

        Value value(15);
        ValuePtr control = Value::OfString("Number");
        AttrVectorEntry getValue[] = {{1, 0, value.p()}, {0, 0, control->p()}};
        auto *meth = Prepare<QBObjMethParams>(node, kPostObjMeth);
        meth->isVI = 1;
        meth->ref = loopRef;
        meth->selector = kVIMethodGetControlValue;
        meth->count = 2;
        meth->vector = getValue;
        RunNode(node);
        EXPECT_EQ(Block<QBObjMethParams>(node)->err, mgNoErr);
        EXPECT_EQ(value.Text(), FlatI32(21));

        meth = Prepare<QBObjMethParams>(node, kPostObjMeth);
        meth->ref = kThisAppRef;
        meth->selector = kAppMethodBringToFront;
        meth->err = kUntouched;
        RunNode(node);
        EXPECT_EQ(Block<QBObjMethParams>(node)->err, mgNoErr);

        // No machine is this application; a machine whose name does not
        // resolve gives the lookup's error and no reference.
        ValuePtr elsewhere = Value::OfString("no-such-host.invalid");
        for (Value *machine : {static_cast<Value *>(nullptr), elsewhere.get()}) {
            auto *app = Prepare<GetQBAppRefParams>(node, kPostGetAppRef);
            app->machine = machine ? machine->Handle() : nullptr;
            app->port = 3363;
            app->appRef = 0xDEAD;
            RunNode(node);
            app = Block<GetQBAppRefParams>(node);
            if (machine) {
                EXPECT_TRUE(app->err == mgErrNetBadAddress || app->err == mgErrNetTimeout) << app->err;
            } else {
                EXPECT_EQ(app->err, mgNoErr);
            }
            EXPECT_EQ(app->appRef, machine ? 0u : kThisAppRef);
        }
        EXPECT_EQ(GetField<int32>(node, QBVI_woken), 7);
        EXPECT_EQ(VIRefRelease(nodeRef), mgNoErr);
        EXPECT_EQ(VIRefRelease(loopRef), mgNoErr);
    });
}

// An invoke node's "Run VI" that waits for Loop.vi's run: the node stays
// pending, its block naming the operation, until the run ends (0) or is
// aborted (1039); then its occurrence fires and the block is cleared of the
// operation.
TEST_F(RefNodes, AWaitingRunVIIsPendingUntilTheRunEnds) {
    Run([&] {
        VIRef loopRef = 0, nodeRef = 0;
        ASSERT_EQ(OpenCoded("Loop.vi", &loopRef), mgNoErr);
        ASSERT_EQ(OpenCoded("Node.vi", &nodeRef), mgNoErr);
        UHandle node = VIOf(nodeRef), loop = VIOf(loopRef);
        ValuePtr wait = Value::OfBool(true);
        AttrVectorEntry run[] = {{1, 0, nullptr}, {0, 0, wait->p()}};
        for (bool aborted : {false, true}) {
            SCOPED_TRACE(aborted ? "the run aborted" : "the run ended");
            auto *meth = Prepare<QBObjMethParams>(node, kPostObjMeth, aborted ? kUEvtPostedEvt2 : kUEvtPostedRequest);
            meth->isVI = 1;
            meth->ref = loopRef;
            meth->selector = kVIMethodRunVI;
            meth->count = 2;
            meth->vector = run;
            meth->err = kUntouched;
            ASSERT_EQ(DoRunCommand(node, 0), mgNoErr);
            ASSERT_TRUE(Await([&] { return Block<QBObjMethParams>(node)->head.pending != 0; }));
            EXPECT_NE(ResolveAsyncRef(Block<QBObjMethParams>(node)->head.pending), nullptr);
            EXPECT_FALSE(Idle(loop));
            EXPECT_FALSE(Idle(node));
            EXPECT_EQ(Block<QBObjMethParams>(node)->err, mgErrNetInProgress);
            if (aborted) {
                EXPECT_EQ(Invoke(loopRef, kVIMethodAbortVI, {}), mgNoErr);
            } else {
                ValuePtr stop = Value::OfString("Stop"), one = Value::OfString(FlatI32(1));
                EXPECT_EQ(Invoke(loopRef, kVIMethodSetControlValue, {nullptr, stop.get(), nullptr, one.get()}),
                          mgNoErr);
            }
            ASSERT_TRUE(Await([&] { return Idle(node) && Idle(loop); }));
            EXPECT_EQ(GetField<int32>(node, QBVI_woken), 1);
            EXPECT_EQ(Block<QBObjMethParams>(node)->err, aborted ? MgErr(kVIErrAborted) : MgErr(mgNoErr));
            EXPECT_EQ(Block<QBObjMethParams>(node)->head.pending, 0u);
            EXPECT_EQ(gThisApp.asyncList, nullptr);
            SetField<int32>(node, QBVI_woken, 0);
            ValuePtr stop = Value::OfString("Stop"), zero = Value::OfString(FlatI32(0));
            EXPECT_EQ(Invoke(loopRef, kVIMethodSetControlValue, {nullptr, stop.get(), nullptr, zero.get()}), mgNoErr);
        }
        EXPECT_EQ(VIRefRelease(nodeRef), mgNoErr);
        EXPECT_EQ(VIRefRelease(loopRef), mgNoErr);
    });
}

// The ways a waiting node can be left: its operation aborted through
// KillQBObjAsyncRef (the run it waited for is aborted, the node is not
// woken), its VI aborted before the run ends, or its VI closed before the
// run ends. The completions that come after the node stopped waiting store
// nothing and fire nothing, and every posted-event handle is freed once: a
// second run of a case leaves as many handles in use as the first, and the
// completion for a node that has gone takes exactly one handle away.
TEST_F(RefNodes, ANodeThatStoppedWaitingGetsNothing) {
    enum Way { kKilled, kNodeAborted, kNodeClosed };
    // One case: Node.vi waits on a "Run VI" of Loop.vi, then stops waiting.
    auto leave = [&](Way way) {
        VIRef loopRef = 0, nodeRef = 0;
        ASSERT_EQ(OpenCoded("Loop.vi", &loopRef), mgNoErr);
        ASSERT_EQ(OpenCoded("Node.vi", &nodeRef), mgNoErr);
        UHandle node = VIOf(nodeRef), loop = VIOf(loopRef);
        // Loop.vi's panel stays open while Node.vi is closed, so that the
        // program does not quit then.
        if (way == kNodeClosed) ASSERT_NE(ZoomOpenFrontPanel(0, loop), 0);
        ValuePtr wait = Value::OfBool(true);
        AttrVectorEntry run[] = {{1, 0, nullptr}, {0, 0, wait->p()}};
        auto *meth = Prepare<QBObjMethParams>(node, kPostObjMeth);
        meth->isVI = 1;
        meth->ref = loopRef;
        meth->selector = kVIMethodRunVI;
        meth->count = 2;
        meth->vector = run;
        ASSERT_EQ(DoRunCommand(node, 0), mgNoErr);
        ASSERT_TRUE(Await([&] { return Block<QBObjMethParams>(node)->head.pending != 0; }));
        const uint32 pending = Block<QBObjMethParams>(node)->head.pending;
        Block<QBObjMethParams>(node)->err = kUntouched;

        if (way == kKilled) {
            EXPECT_EQ(KillQBObjAsyncRef(pending), mgNoErr);
            EXPECT_EQ(ResolveAsyncRef(pending), nullptr);
            ASSERT_TRUE(Await([&] { return Idle(loop); }));
            EXPECT_EQ(CleanupProcsOf(loop), 0);
            EXPECT_EQ(KillQBObjAsyncRef(pending), mgErrArg) << "a second abort finds nothing";
            Reset(VIGetOwnDS(node));
            ASSERT_TRUE(Await([&] { return Idle(node); }));
            EXPECT_EQ(GetField<int32>(node, QBVI_aborted), 1);
        } else {
            LiveHandleCounts withRequest{};
            if (way == kNodeAborted) {
                Reset(VIGetOwnDS(node));
                ASSERT_TRUE(Await([&] { return Idle(node); }));
                EXPECT_EQ(GetField<int32>(node, QBVI_aborted), 1);
            } else {
                // Its last reference goes: the program closes it, its run
                // aborted, the VI gone from memory.
                EXPECT_EQ(VIRefRelease(nodeRef), mgNoErr);
                nodeRef = 0;
                ASSERT_TRUE(Await([&] { return InMemory("Node.vi") == nullptr; }));
                node = nullptr;
                Serve();
                withRequest = CountLiveHandles();
            }
            EXPECT_NE(ResolveAsyncRef(pending), nullptr) << "the run is still awaited";
            {
                ValuePtr stop = Value::OfString("Stop"), one = Value::OfString(FlatI32(1));
                EXPECT_EQ(Invoke(loopRef, kVIMethodSetControlValue, {nullptr, stop.get(), nullptr, one.get()}),
                          mgNoErr);
            }
            ASSERT_TRUE(Await([&] { return ResolveAsyncRef(pending) == nullptr && Idle(loop); }));
            if (node) {
                EXPECT_EQ(Block<QBObjMethParams>(node)->err, kUntouched);
                EXPECT_EQ(Block<QBObjMethParams>(node)->head.pending, pending);
            } else {
                Serve();
                const LiveHandleCounts after = CountLiveHandles();
                EXPECT_EQ(after.az, withRequest.az - 1) << "the posted-event handle is freed once";
                EXPECT_EQ(after.ds, withRequest.ds);
            }
        }
        if (node) {
            EXPECT_TRUE(Idle(node));
            EXPECT_EQ(GetField<int32>(node, QBVI_woken), 0);
        }
        EXPECT_EQ(gThisApp.asyncList, nullptr);
        if (way == kNodeClosed) CloseFrontPanel(loop, 0);
        if (nodeRef) EXPECT_EQ(VIRefRelease(nodeRef), mgNoErr);
        EXPECT_EQ(VIRefRelease(loopRef), mgNoErr);
    };
    Run([&] {
        for (Way way : {kKilled, kNodeAborted}) {
            SCOPED_TRACE(way == kKilled ? "operation aborted" : "node aborted");
            NoLeak([&] { leave(way); });
        }
        SCOPED_TRACE("node closed");
        leave(kNodeClosed);
    });
}

}  // namespace
