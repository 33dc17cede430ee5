// Calls by reference: compiled code of CallRef.vi calling AddRef.vi (and
// its reentrant twin) natively through a reference, the preparation's
// refusals (invalid, unreserved and released references, recursion), a
// release while a call runs, the connector-pane and string helpers, and
// the run-time routines that refuse their operation, reached through their
// run-time table slots as compiled code reaches them.
#include <string>

#include "exec/codeblock.h"
#include "exec/panelrecords.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "server/callbyref.h"
#include "server/proxycaller.h"
#include "tests/graphics/xtest.h"
#include "windows/mainloop.h"
#include "tests/shell/apptest.h"
#include "tests/server/servertest.h"
#include "tests/server/codedvi.h"
#include "addref_offsets.h"
#undef QBVI_OFFSETS
#include "callref_offsets.h"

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

// The completions of non-native calls: their states and the table's
// outputs at the time.
struct CallRecord {
    std::vector<int32> states;
    std::vector<int32> sums;
};
CallRecord gCalls;
void RecordCall(AsyncRef *op) {
    gCalls.states.push_back(op->callState);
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
// its completion still runs once with everything it reads alive, and the
// proxy caller goes afterwards.
TEST_F(NonNative, ReleaseWhileACallIsOut) {
    Run([&] {
        VIRef ref = 0;
        ASSERT_EQ(OpenForCalls("ReentAdd.vi", &ref), mgNoErr);
        ASSERT_EQ(Start(ref, 1, 1, nullptr), mgNoErr);
        EXPECT_EQ(VIRefRelease(ref), mgNoErr);
        ASSERT_TRUE(Await([&] { return gCalls.states.size() == 1; }));
        EXPECT_TRUE(gCalls.states[0] == kVIRefDoneReset || gCalls.states[0] == kVIRefDoneSuccessful)
            << gCalls.states[0];
        Serve();
        EXPECT_EQ(InMemory("ReentAdd.vi.ProxyCaller"), nullptr);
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
        // The nested loop of the call serves events and runs execution as
        // the program's main loop does.
        struct ProgramLoop {
            WMainLoopHooks before = WSetMainLoopHooks(WMainLoopHooks{WBackground, WBackgroundImportant});
            WEventProc proc = WGetEventProc(gAppWind);
            ProgramLoop() { WSetEventProc(gAppWind, AppEventProc); }
            ~ProgramLoop() {
                WSetEventProc(gAppWind, proc);
                WRestoreMainLoopHooks(before);
            }
        } loop;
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
