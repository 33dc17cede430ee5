// Tests of the procedure slots of a data space: their defaults, the messages
// to the code through them, the entry lock and the clump table.

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "exec/dataspace.h"
#include "exec/exechooks.h"
#include "exec/execloop.h"
#include "exec/execsys.h"
#include "exec/runcontrol.h"
#include "tests/exec/exectest.h"
#include "types/dataspace.h"
#include "types/tdtable.h"

// Runs engine entry points against small test data spaces and checks return values, slot contents
// and header fields afterwards. Most tests fill the procedure table with fakes: a message takes
// the data space handle, calls one slot, and the fake logs its arguments in gSlotCalls and returns
// a number the test can recognise. That log is shared by the whole program, so a test clears it
// just before the step it measures. Other tests change engine globals such as gESysByPriority,
// gDebugging and gThreadedApp and put the saved value back. The entry lock and clump table tests
// skip the messages and call the setup functions directly.
QB_PLATFORM_TESTS(complete);

namespace {

// ---- Slots that record their calls ----

struct SlotCall {
    std::string slot;
    DataSpace *ds;
    intptr_t args[3];
};
// The log is global because the slots are plain function pointers, which cannot carry a reference
// to a test's own state.
std::vector<SlotCall> gSlotCalls;

// Arguments a fake does not pass are logged as 0, so the three words have a defined value whatever
// the slot's signature.
void Note(const char *slot, DataSpace *ds, intptr_t a = 0, intptr_t b = 0, intptr_t c = 0) {
    gSlotCalls.push_back({slot, ds, {a, b, c}});
}

void FakeGo(DataSpace *ds) { Note("go", ds); }
// Note returns nothing; the comma operator runs it first and then yields the right-hand operand as
// the result. The other one-line fakes with a result use the same form.
QE *FakeRetry(DataSpace *ds) { return Note("retry", ds), nullptr; }
QE *FakeResume(DataSpace *ds) { return Note("resume", ds), nullptr; }
// The element is logged as an integer so that a test can check which one was handed over. The
// answer 0x5E7 differs from the 0 of a refused reset and the 1 of the default one.
QBCodeAddr FakeReset(DataSpace *ds, QE *qe) {
    Note("reset", ds, reinterpret_cast<intptr_t>(qe));
    return 0x5E7;
}
void FakeDispose(DataSpace *ds) { Note("dispose", ds); }
// The fakes behind the messages answer with different numbers, 41 to 47 and 49, so a message that
// called the wrong slot would show it in its result.
int32 FakeInit(DataSpace *ds) { return Note("init", ds), 47; }
int32 FakeLoad(DataSpace *ds) { return Note("load", ds), 41; }
int32 FakeSave(DataSpace *ds) { return Note("save", ds), 0; }
// The 49 is not expected to reach the sender: the message table below wants mgNoErr from
// CodeErrorStopMsg even when this slot is filled.
int32 FakeErrorStop(DataSpace *ds, int32 code, int32 source, intptr_t object) {
    Note("errorStop", ds, code, source, object);
    return 49;
}
int32 FakeConstant(DataSpace *ds) { return Note("constant", ds), 0; }
int32 FakeRngChk(DataSpace *ds, intptr_t a, intptr_t b, intptr_t value) {
    Note("rngChk", ds, a, b, value);
    return 46;
}
int32 FakeDCODflt(DataSpace *ds, int32) { return Note("dcoDflt", ds), 0; }
int32 FakeSetAllDflt(DataSpace *ds, int32 mode) { return Note("setAllDflt", ds, mode), 42; }
int32 FakeDCOCopy(DataSpace *ds, int32 dco, void *from, void *to) {
    Note("dcoCopy", ds, dco, reinterpret_cast<intptr_t>(from), reinterpret_cast<intptr_t>(to));
    return 43;
}
int32 FakeDCOCopyToOp(DataSpace *ds, int32 dco, void *to) {
    Note("dcoCopyToOp", ds, dco, reinterpret_cast<intptr_t>(to));
    return 44;
}
int32 FakeDCOCopyFrOp(DataSpace *ds, int32 dco, void *from) {
    Note("dcoCopyFrOp", ds, dco, reinterpret_cast<intptr_t>(from));
    return 45;
}
void FakeInitCodePtrs(DataSpace *ds) { Note("initCodePtrs", ds); }
int32 FakeReInit(DataSpace *ds) { return Note("reInit", ds), 0; }
QBCodeAddr FakeCRoutine(DataSpace *ds, QE *) { return Note("cRoutine", ds), 0; }

// The initialiser is positional, so its order has to match the member order of CProcs exactly. The
// plain numbers 0x1111 and 0x2222 stand in the codeEntry and spare slots; they are only stored and
// compared, and jumping to either would crash.
CProcs AllFakes() {
    return CProcs{FakeGo,          FakeRetry,   FakeResume,       FakeReset,     FakeDispose,
                  FakeInit,        FakeLoad,    FakeSave,         FakeErrorStop, FakeConstant,
                  FakeRngChk,      FakeDCODflt, FakeSetAllDflt,   FakeDCOCopy,   FakeDCOCopyToOp,
                  FakeDCOCopyFrOp, 0x1111,      FakeInitCodePtrs, 0x2222,        FakeReInit,
                  FakeCRoutine};
}

// Comparing raw bytes is valid because the table is nothing but word-sized slots without padding,
// which the static_assert below enforces.
bool SameSlots(const CProcs &a, const CProcs &b) { return memcmp(&a, &b, sizeof(CProcs)) == 0; }
bool AllClear(const CProcs &p) { return SameSlots(p, CProcs{}); }

// The 21 slots as words, to compare them one by one.
const uintptr_t *Words(const CProcs &p) { return reinterpret_cast<const uintptr_t *>(&p); }
// SameSlots, Words and the loops that step through the table by uintptr_t rely on this. A slot
// added to CProcs needs kCProcsSlots and AllFakes brought in line.
static_assert(sizeof(CProcs) == kCProcsSlots * sizeof(uintptr_t));

// A test data space whose VI is a standard VI with code and the given slots.
struct SlotFixture : ::testing::Test {
    TestDataSpace t;
    void SetUp() override {
        // A fatal failure in SetUp makes the test framework skip the test body, so the tests of
        // this fixture can use t.ds() without checking the handle again.
        ASSERT_NE(t.dsh, nullptr);
        t.ds()->procs = AllFakes();
        gSlotCalls.clear();
    }
    void MarkNotExecutable() { VISetFlags(t.vi, VIGetFlags(t.vi) | kVIFlagNotExecutable); }
};

// ---- Defaults ----

TEST_F(SlotFixture, FullInstallationSetsTheDefaultsAndLeavesTheCodesSlots) {
    DataSpace *ds = t.ds();
    // Mode 0 installs the full set of defaults over the fakes; mode 1, used further down, replaces
    // three slots only.
    VINormalInitCProcsHelper(ds, 0);
    const CProcs &p = ds->procs;
    EXPECT_EQ(p.go, NormalVIGoProc);
    EXPECT_EQ(p.retry, EmptyVIRetryProc);
    EXPECT_EQ(p.resume, EmptyVIResumeProc);
    EXPECT_EQ(p.reset, ResetDSProc);
    EXPECT_EQ(p.codeEntry, reinterpret_cast<QBCodeAddr>(Skidoodle));
    EXPECT_EQ(p.cRoutine, VINormalCRoutine);
    // NormalVIErrorStopProc belongs to the partial installation. The full one puts a different
    // procedure here, whose posting is checked in the next test.
    EXPECT_NE(p.errorStop, NormalVIErrorStopProc);
    // The init, init-code-pointers and spare slots are the code's own.
    EXPECT_EQ(p.init, FakeInit);
    EXPECT_EQ(p.initCodePtrs, FakeInitCodePtrs);
    EXPECT_EQ(p.spare, QBCodeAddr(0x2222));

    // The empty defaults answer 0 without touching anything.
    char buf[8] = {};
    EXPECT_EQ(CodeLoadMsg(t.dsh), mgNoErr);
    EXPECT_EQ(CodeSetAllDfltMsg(t.dsh, 3), mgNoErr);
    EXPECT_EQ(CodeRngChkMsg(t.dsh, 1, 2, 3), 0);
    EXPECT_EQ(CodeDCOCopyMsg(t.dsh, 0, buf, buf), mgNoErr);
    EXPECT_EQ(CodeDCOCopyToOpMsg(t.dsh, 0, buf), mgNoErr);
    EXPECT_EQ(CodeDCOCopyFrOpMsg(t.dsh, 0, buf), mgNoErr);
    // These four slots are called straight through the table, since no message for them is used
    // here.
    EXPECT_EQ(p.save(ds), 0);
    EXPECT_EQ(p.constant(ds), 0);
    EXPECT_EQ(p.dcoDflt(ds, 1), 0);
    EXPECT_EQ(p.reInit(ds), 0);
    CodeDisposeMsg(t.dsh);
    // A fake still sitting in one of the slots called above would have logged itself, so an empty
    // log shows that they were replaced.
    EXPECT_TRUE(gSlotCalls.empty());
}

TEST_F(SlotFixture, ErrorStopDefaultPostsTheResetWithItsArgumentsInOrder) {
    EventRecorder events;
    DataSpace *ds = t.ds();
    ds->serial = 12;
    VINormalInitCProcsHelper(ds, 0);
    // The three values differ so that a swap cannot go unnoticed. The order does change on the
    // way: the message takes code, source, object, while the event carries the handle, object,
    // code, source and then the serial.
    EXPECT_EQ(CodeErrorStopMsg(t.dsh, 1003, 7, 0x5A5A), mgNoErr);
    ASSERT_EQ(gPosted.size(), 1u);
    const PostedEvent &e = gPosted[0];
    EXPECT_EQ(e.window, kRootWindow);
    EXPECT_EQ(e.code, kUEvtReset);
    EXPECT_EQ(e.a[0], reinterpret_cast<intptr_t>(t.dsh));
    EXPECT_EQ(e.a[1], 0x5A5A);  // object
    EXPECT_EQ(e.a[2], 1003);    // error code
    EXPECT_EQ(e.a[3], 7);       // source
    EXPECT_EQ(e.a[4], 12);      // serial
    EXPECT_EQ(e.unique, 1);
    EXPECT_EQ(e.level, 0);
}

TEST_F(SlotFixture, PartialInstallationChangesOnlyGoErrorStopAndCRoutine) {
    DataSpace *ds = t.ds();
    // This has to be a copy, because the installation rewrites ds->procs in place and p below
    // refers to the changed table.
    const CProcs before = ds->procs;
    VINormalInitCProcsHelper(ds, 1);
    const CProcs &p = ds->procs;
    EXPECT_EQ(p.go, NormalVIGoProc);
    EXPECT_EQ(p.errorStop, NormalVIErrorStopProc);
    EXPECT_EQ(p.cRoutine, VINormalCRoutine);
    const size_t changed[] = {offsetof(CProcs, go), offsetof(CProcs, errorStop),
                              offsetof(CProcs, cRoutine)};
    int32 kept = 0;
    for (int32 i = 0; i < kCProcsSlots; i++) {
        size_t at = size_t(i) * sizeof(uintptr_t);
        if (at == changed[0] || at == changed[1] || at == changed[2]) continue;
        EXPECT_EQ(Words(p)[i], Words(before)[i]) << "slot " << i;
        kept++;
    }
    // 21 slots less the 3 replaced ones leave 18. The count guards against a loop that skips too
    // much and so compares too little.
    EXPECT_EQ(kept, 18);
}

TEST_F(SlotFixture, DefaultGoRetryAndResumePrepareTheirElements) {
    DataSpace *ds = t.ds();
    // A marker address that is never jumped to. It tells the two defaults apart: retry sets the
    // element to continue at Skidoodle, resume at whatever codeEntry holds.
    ds->procs.codeEntry = 0xC0DE;
    // Both elements start in phase 4 so that the return to phase 0 can be seen.
    ds->ownQE.runPhase = 4;
    ds->entry.entryQE.runPhase = 4;

    // The go default prepares the data space's own element and returns nothing; retry and resume
    // prepare the entry's element and return its address.
    NormalVIGoProc(ds);
    EXPECT_EQ(ds->ownQE.runPhase, 0);
    EXPECT_EQ(ds->ownQE.resume, reinterpret_cast<QBCodeAddr>(Skidoodle));

    QE *retry = EmptyVIRetryProc(ds);
    EXPECT_EQ(retry, &ds->entry.entryQE);
    EXPECT_EQ(retry->ds, ds);
    EXPECT_EQ(retry->runPhase, 0);
    EXPECT_EQ(retry->resume, reinterpret_cast<QBCodeAddr>(Skidoodle));

    // Retry has just cleared the phase of this same element, so it is set again to show that
    // resume clears it as well.
    retry->runPhase = 4;
    QE *resume = EmptyVIResumeProc(ds);
    EXPECT_EQ(resume, &ds->entry.entryQE);
    EXPECT_EQ(resume->runPhase, 0);
    EXPECT_EQ(resume->resume, QBCodeAddr(0xC0DE));
}

// An error stop inside a subVI climbs to its caller, whose own error stop
// posts the reset about the top-level data space.
TEST(ErrorStop, ClimbsFromTheSubVIToTheTopLevelVI) {
    EventRecorder events;
    TestDataSpace top, sub;
    // The clump belongs to top, so an owner pointing at it leads the climb from sub to top's data
    // space.
    QE *callerClump = top.AddClump(0);
    // Mode 1 is needed in both data spaces, because it installs NormalVIErrorStopProc, the error
    // stop that climbs.
    VINormalInitCProcsHelper(top.ds(), 1);
    VINormalInitCProcsHelper(sub.ds(), 1);
    top.ds()->entry.owner = &top.ds()->ownQE;  // a top-level run
    sub.ds()->entry.owner = callerClump;       // called from the top-level VI's clump
    // Set on top only. The event is expected to carry this 3, which shows that the serial comes
    // from the data space reported and not from the one that failed.
    top.ds()->serial = 3;

    EXPECT_EQ(CodeErrorStopMsg(sub.dsh, 1097, 2, 77), mgNoErr);
    ASSERT_EQ(gPosted.size(), 1u);
    EXPECT_EQ(gPosted[0].code, kUEvtReset);
    EXPECT_EQ(gPosted[0].a[0], reinterpret_cast<intptr_t>(top.dsh));
    EXPECT_EQ(gPosted[0].a[1], 77);
    EXPECT_EQ(gPosted[0].a[2], 1097);
    EXPECT_EQ(gPosted[0].a[3], 2);
    EXPECT_EQ(gPosted[0].a[4], 3);

    // A VI whose entry has no owner has no caller: it posts about itself.
    gPosted.clear();
    // The same error stop now has nowhere to climb, so the handle in the event changes from top to
    // sub.
    sub.ds()->entry.owner = nullptr;
    EXPECT_EQ(CodeErrorStopMsg(sub.dsh, 1097, 2, 77), mgNoErr);
    ASSERT_EQ(gPosted.size(), 1u);
    EXPECT_EQ(gPosted[0].a[0], reinterpret_cast<intptr_t>(sub.dsh));
}

// ---- Messages ----

// One message: how to send it, what it answers with the slot present, for
// non-executable code and without the slot, and whether a missing slot is a
// broken invariant.
struct Message {
    const char *name;
    size_t slot;  // offset in CProcs
    // Wraps messages of different signatures behind one call; results are widened to intptr_t so
    // that error codes and code addresses fit the same columns.
    std::function<intptr_t(UHandle)> send;
    intptr_t withSlot, notExecutable, withoutSlot;
    bool missingAsserts;
    // Set for the two init messages alone: on non-executable code they wipe the whole procedure
    // table, where the other messages leave it as it was.
    bool clearsWhenNotExecutable;
    // Left empty for messages that pass nothing to check beyond the data space, and the argument
    // check then makes no comparison.
    std::vector<intptr_t> args = {};  // what the slot receives after the data space
};

// Only the addresses matter; the fakes log them and never read or write the bytes. They have
// static storage, so the expected arguments match those sent.
char gFrom[4], gTo[4];
constexpr intptr_t kNone = -1;  // the message answers nothing

// Each row gives the name, the slot and the call, then the answers with the slot, for
// non-executable code and without the slot, then the two flags and the arguments. Messages that
// return an error code refuse with mgErrMemFull for non-executable code and mgErrArg for an empty
// slot; the reset and range-check messages answer 0 in both cases.
std::vector<Message> Messages() {
    return {
        {"CodeInitCodePtrsMsg", offsetof(CProcs, initCodePtrs),
         [](UHandle h) { return CodeInitCodePtrsMsg(h), kNone; }, kNone, kNone, kNone, true, true},
        {"CodeInitMsg", offsetof(CProcs, init), [](UHandle h) { return intptr_t(CodeInitMsg(h)); },
         47, mgErrMemFull, mgErrArg, true, true},
        {"CodeResetMsg", offsetof(CProcs, reset),
         [](UHandle h) { return intptr_t(CodeResetMsg(h, nullptr)); }, 0x5E7, 0, 0, true, false},
        {"CodeLoadMsg", offsetof(CProcs, load), [](UHandle h) { return intptr_t(CodeLoadMsg(h)); },
         41, mgErrMemFull, mgErrArg, true, false},
        {"CodeDisposeMsg", offsetof(CProcs, dispose),
         [](UHandle h) { return CodeDisposeMsg(h), kNone; }, kNone, kNone, kNone, false, false},
        {"CodeRngChkMsg",
         offsetof(CProcs, rngChk),
         [](UHandle h) { return intptr_t(CodeRngChkMsg(h, 5, 6, 7)); },
         46,
         0,
         0,
         false,
         false,
         {5, 6, 7}},
        {"CodeSetAllDfltMsg",
         offsetof(CProcs, setAllDflt),
         [](UHandle h) { return intptr_t(CodeSetAllDfltMsg(h, 2)); },
         42,
         mgErrMemFull,
         mgErrArg,
         true,
         false,
         {2}},
        {"CodeDCOCopyMsg",
         offsetof(CProcs, dcoCopy),
         [](UHandle h) { return intptr_t(CodeDCOCopyMsg(h, 9, gFrom, gTo)); },
         43,
         mgErrMemFull,
         mgErrArg,
         false,
         false,
         {9, intptr_t(gFrom), intptr_t(gTo)}},
        {"CodeDCOCopyToOpMsg",
         offsetof(CProcs, dcoCopyToOp),
         [](UHandle h) { return intptr_t(CodeDCOCopyToOpMsg(h, 9, gTo)); },
         44,
         mgErrMemFull,
         mgErrArg,
         false,
         false,
         {9, intptr_t(gTo)}},
        {"CodeDCOCopyFrOpMsg",
         offsetof(CProcs, dcoCopyFrOp),
         [](UHandle h) { return intptr_t(CodeDCOCopyFrOpMsg(h, 9, gFrom)); },
         45,
         mgErrMemFull,
         mgErrArg,
         false,
         false,
         {9, intptr_t(gFrom)}},
        {"CodeErrorStopMsg",
         offsetof(CProcs, errorStop),
         [](UHandle h) { return intptr_t(CodeErrorStopMsg(h, 1097, 4, 88)); },
         mgNoErr,
         mgErrMemFull,
         mgErrArg,
         true,
         false,
         {1097, 4, 88}},
    };
}

TEST(Messages, CallTheirSlotWithTheirArguments) {
    for (const Message &m : Messages()) {
        SCOPED_TRACE(m.name);
        TestDataSpace t;
        t.ds()->procs = AllFakes();
        // The fake reset does not touch this field, so finding it at 0 afterwards proves that
        // CodeResetMsg itself cleared it.
        t.ds()->resetProcRan = 1;
        gSlotCalls.clear();
        EXPECT_EQ(m.send(t.dsh), m.withSlot);
        ASSERT_EQ(gSlotCalls.size(), 1u);
        EXPECT_EQ(gSlotCalls[0].ds, t.ds());
        // Only the arguments listed in the row are compared, at most three, which is what SlotCall
        // has room for.
        for (size_t i = 0; i < m.args.size(); i++) EXPECT_EQ(gSlotCalls[0].args[i], m.args[i]) << i;
        if (m.slot == offsetof(CProcs, reset)) {
            EXPECT_EQ(t.ds()->resetProcRan, 0);
        }
    }
}

TEST(Messages, NeverCallNonExecutableCode) {
    for (const Message &m : Messages()) {
        SCOPED_TRACE(m.name);
        TestDataSpace t;
        t.ds()->procs = AllFakes();
        VISetFlags(t.vi, kVIFlagNotExecutable);
        gSlotCalls.clear();
        // Non-executable code is an ordinary state and not a broken invariant: the message must
        // refuse quietly, with its result and no assertion.
        EXPECT_FALSE(Asserts([&] { EXPECT_EQ(m.send(t.dsh), m.notExecutable); }));
        EXPECT_TRUE(gSlotCalls.empty());
        if (m.clearsWhenNotExecutable)
            EXPECT_TRUE(AllClear(t.ds()->procs));
        else
            EXPECT_TRUE(SameSlots(t.ds()->procs, AllFakes()));
    }
}

TEST(Messages, MissingSlotAssertsWhereTheSlotIsRequired) {
    for (const Message &m : Messages()) {
        SCOPED_TRACE(m.name);
        TestDataSpace t;
        t.ds()->procs = AllFakes();
        // Empties just this message's slot through its byte offset and leaves the other twenty
        // filled, so the outcome depends on that slot alone.
        memset(reinterpret_cast<char *>(&t.ds()->procs) + m.slot, 0, sizeof(uintptr_t));
        gSlotCalls.clear();
        intptr_t result = 0;
        // The result is read after the call because a message that asserts still goes on to return
        // its refusal, for example mgErrArg from CodeLoadMsg.
        EXPECT_EQ(Asserts([&] { result = m.send(t.dsh); }), m.missingAsserts);
        EXPECT_EQ(result, m.withoutSlot);
        EXPECT_TRUE(gSlotCalls.empty());
    }
}

TEST(Messages, BadHeaderAssertsAndCallsNothing) {
    for (const Message &m : Messages()) {
        SCOPED_TRACE(m.name);
        TestDataSpace t;
        t.ds()->procs = AllFakes();
        // A header without its magic is treated more strictly than an empty slot: even the
        // messages that accept a missing slot, such as CodeDisposeMsg, must assert here.
        t.ds()->magic = 0;
        gSlotCalls.clear();
        EXPECT_TRUE(Asserts([&] { m.send(t.dsh); }));
        EXPECT_TRUE(gSlotCalls.empty());
    }
    EXPECT_TRUE(Asserts([] { CodeLoadMsg(nullptr); }));
}

// The kinds without code of their own (dialog, clipboard, hierarchy window)
// are left alone by both init messages; every other kind is initialised.
TEST(Messages, InitMessagesByKind) {
    // The loop walks the kinds by number, so it relies on their values being consecutive; a kind
    // added after the last one needs a new upper bound.
    for (int32 kind = kVIKindDialog; kind <= kVIKindProxyCallee; kind++) {
        SCOPED_TRACE(kind);
        const bool hasCode =
            kind != kVIKindDialog && kind != kVIKindClipboard && kind != kVIKindHierarchy;
        // The second argument is the VI's priority. CodeInitMsg copies it into the data space,
        // hence the 2 expected below for kinds with code.
        TestDataSpace t(kind, 2);
        t.ds()->procs = AllFakes();
        // The 9 is a marker: where it survives, the init message did not write the priorities at
        // all.
        t.ds()->priority = t.ds()->effPriority = 9;
        gSlotCalls.clear();
        CodeInitCodePtrsMsg(t.dsh);
        // A kind without code is not a failure: the message answers mgNoErr although its init slot
        // is filled and never called.
        EXPECT_EQ(CodeInitMsg(t.dsh), hasCode ? 47 : mgNoErr);
        ASSERT_EQ(gSlotCalls.size(), hasCode ? 2u : 0u);
        if (hasCode) {
            EXPECT_EQ(gSlotCalls[0].slot, "initCodePtrs");
            EXPECT_EQ(gSlotCalls[1].slot, "init");
        }
        EXPECT_EQ(t.ds()->priority, hasCode ? 2 : 9);
        EXPECT_EQ(t.ds()->effPriority, hasCode ? 2 : 9);
    }
}

// The slots whose absence refuses code: those the engine calls without
// asking whether they are filled. Each slot is emptied in turn; code marked
// not executable is never called, so nothing of it is refused.
TEST(Messages, CodeMissingASlotTheEngineCallsIsRefused) {
    // The initCodePtrs slot is not in this list, because CodeInitCodePtrsMsg can fill it from the
    // code block when it is empty.
    const std::vector<size_t> required = {
        offsetof(CProcs, go),         offsetof(CProcs, retry),      offsetof(CProcs, resume),
        offsetof(CProcs, reset),      offsetof(CProcs, init),       offsetof(CProcs, load),
        offsetof(CProcs, errorStop),  offsetof(CProcs, setAllDflt), offsetof(CProcs, codeEntry),
        offsetof(CProcs, cRoutine)};
    for (size_t slot = 0; slot < sizeof(CProcs); slot += sizeof(uintptr_t)) {
        SCOPED_TRACE(slot);
        TestDataSpace t;
        t.ds()->procs = AllFakes();
        // Checked before the slot is emptied, so a refusal afterwards can only come from that one
        // slot.
        EXPECT_TRUE(CodeInstalledWhole(t.dsh));
        memset(reinterpret_cast<char *>(&t.ds()->procs) + slot, 0, sizeof(uintptr_t));
        const bool refused = std::find(required.begin(), required.end(), slot) != required.end();
        EXPECT_EQ(CodeInstalledWhole(t.dsh), !refused);
        // The slot is still empty here; the flag alone turns the refusal into acceptance.
        VISetFlags(t.vi, kVIFlagNotExecutable);
        EXPECT_TRUE(CodeInstalledWhole(t.dsh));
    }
    TestDataSpace none;
    EXPECT_FALSE(CodeInstalledWhole(none.dsh)) << "nothing installed";
}

// Resolution goes through the table of slots by priority; it is filled
// here by hand, without an engine.
TEST(Messages, InitResolvesTheExecutionSystemFromTheVI) {
    // The table is a global of the engine, so its contents are kept and copied back after the
    // cases.
    int32 saved[kNumESysPriorities][kNumESystems];
    memcpy(saved, gESysByPriority, sizeof saved);
    for (int32 p = 0; p < kNumESysPriorities; p++)
        for (int32 s = 0; s < kNumESystems; s++) gESysByPriority[p][s] = p * 5 + s;

    // A subroutine's 5 stays in the data space and takes the row of 4; a
    // priority below 0 reads as 0.
    struct Case {
        // Each case lists the VI's priority and preferred system, then the priority the data space
        // keeps, the row used and the slot found. With values of row * 5 + column, priority 3 and
        // system 2 give 17. System -1 selects column 1, so priority 3 gives 16; priority 5 uses
        // row 4 and gives 21.
        int16 priority;
        int32 system;
        int16 kept;
        int32 row;
        int32 slot;
    } cases[] = {{3, 2, 3, 3, 17}, {3, -1, 3, 3, 16}, {0, 0, 0, 0, 0}, {4, 5, 4, 4, 25},
                 {5, -1, 5, 4, 21}, {5, 3, 5, 4, 23}, {-1, 2, 0, 0, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.priority << " in system " << c.system);
        TestDataSpace t(kVIKindStandard, 1);
        VISetPriority(t.vi, c.priority);
        VIRec(t.vi)->prefExecSystem = c.system;
        t.ds()->procs.init = FakeInit;
        EXPECT_EQ(CodeInitMsg(t.dsh), 47);
        EXPECT_EQ(t.ds()->priority, c.kept);
        EXPECT_EQ(t.ds()->effPriority, c.kept);
        // The preference is stored as given, so -1 stays -1 here; only resolvedSlot reflects the
        // column chosen for it.
        EXPECT_EQ(t.ds()->prefExecSystem, c.system);
        EXPECT_EQ(t.ds()->resolvedSlot, c.slot);
        // The slot number alone does not settle the row, since column 5 of row 0 and column 0 of
        // row 1 both hold 5. The pointer to the row does.
        EXPECT_EQ(t.ds()->byPriority, gESysByPriority[c.row]);
    }
    memcpy(gESysByPriority, saved, sizeof saved);
}

// The cases sit on both sides of each edge: 0x05008008 is just outside and 0x05008009 inside,
// 0x05018000 is inside and 0x05018001 outside. A version of 0 needs no repair.
TEST(Messages, VersionsWhoseItemsNeedTheNoShrinkRepair) {
    struct Case {
        uint32 version;
        bool repaired;
    } cases[] = {{0x05008007, false}, {0x05008008, false}, {0x05008009, true},
                 {0x05018000, true},  {0x05018001, false}, {0, false}};
    for (const Case &c : cases)
        EXPECT_EQ(VIVersionNeedsNoShrinkRepair(c.version), c.repaired) << std::hex << c.version;
}

// A VI saved by a version that lost the no-shrink flags: after its init
// slot, every non-flat item of its front-panel table gets the flag on its
// type in the type map again, with a debug line; flat items and VIs of
// other versions are left as they are.
TEST(Messages, InitRepairsTheNoShrinkFlagsOfNonFlatItems) {
    // Rows of the item table, as compiled code lays it out: number, transfer
    // record, type offset, data length, flat, value offset, code words.
    struct Row {
        int32 number, transfer, typeOffset, length, flat, value, code[3];
    };
    // Nine words of 4 bytes make 36, so the two rows fill the block(72) in the notation below
    // exactly.
    static_assert(sizeof(Row) == 36);
    // The type map: the header block, the table's block, then the types of
    // the two items (a flat i32 and a string that owns a handle).
    const std::string text = "{block(" + std::to_string(sizeof(DataSpace)) + "), block(72), i32, string}";
    uint8 buf[64];
    const int32 n = TDBuildFromNotation(text.c_str(), buf, int32(sizeof buf));
    ASSERT_GT(n, 0);
    int32 at[4] = {};
    // Each type starts where the one before it ends, beginning at offset 6. This leaves at[2] on
    // the i32 and at[3] on the string, the offsets the table rows have to name.
    for (int32 i = 0, offset = 6; i < 4; offset += TDSize(buf + offset), i++) at[i] = offset;

    struct Case {
        uint32 version;
        bool repaired;
    } cases[] = {{0x05008008, false}, {0x05008009, true}, {0x05018000, true}, {0x05018001, false}};
    const int32 saved = gDebugging;
    // Turned on for the debug line that the checks below look for on stderr.
    gDebugging = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.version);
        // The third argument asks for room behind the header, here for the two rows that are
        // written there by hand.
        TestDataSpace t(kVIKindStandard, 1, 2 * int32(sizeof(Row)));
        UHandle typeMap = DSNewHandle(n);
        ASSERT_NE(typeMap, nullptr);
        // The repair writes into the type map, so each case starts from a fresh copy, and buf
        // stays unchanged as the reference to compare with.
        memcpy(*typeMap, buf, size_t(n));
        VIRec(t.vi)->version = c.version;
        DataSpace *ds = t.ds();
        ds->typeMap = typeMap;
        // The slot only has to succeed, because the repair comes after it. A lambda without
        // captures converts to the plain function pointer the slot holds.
        ds->procs.init = [](DataSpace *) { return int32(0); };
        ds->nDCOs = 2;
        ds->dcoTableOffset = int32(sizeof(DataSpace));
        Row *rows = reinterpret_cast<Row *>(*t.dsh + sizeof(DataSpace));
        // Row 0 is flat and names the i32; row 1 is not flat and names the string, which makes it
        // the only candidate for the repair.
        rows[0] = Row{0, 0, at[2], 4, 1, 0, {}};
        rows[1] = Row{1, 0, at[3], 4, 0, 0, {}};

        testing::internal::CaptureStderr();
        EXPECT_EQ(CodeInitMsg(t.dsh), mgNoErr);
        const std::string lines = testing::internal::GetCapturedStderr();
        EXPECT_EQ(TDFlagByte(*typeMap + at[2]), TDFlagByte(buf + at[2])) << "the flat item is left alone";
        // The mask is shifted down by 8 bits to line up with the single flag byte that TDFlagByte
        // reads.
        EXPECT_EQ((TDFlagByte(*typeMap + at[3]) & (tdNoShrinkMask >> 8)) != 0, c.repaired);
        EXPECT_EQ(lines.find("SETTING cleared tdNoShrinkMask in dco 1 of \"test\"") != std::string::npos,
                  c.repaired)
            << lines;
        EXPECT_EQ(lines.find("dco 0"), std::string::npos);
        EXPECT_EQ(memcmp(*typeMap, buf, size_t(at[3])), 0) << "nothing before the string's type changed";

        // Once repaired, the flag is there: a second init changes nothing.
        testing::internal::CaptureStderr();
        EXPECT_EQ(CodeInitMsg(t.dsh), mgNoErr);
        EXPECT_EQ(testing::internal::GetCapturedStderr().find("SETTING"), std::string::npos);
        // The data space outlives the handle freed on the next line, so its pointer to the type
        // map is cleared first.
        t.ds()->typeMap = nullptr;
        DSDisposeHandle(typeMap);
    }
    gDebugging = saved;
}

// ---- The init-code-pointers slot from the code block ----

DataSpace *gInitCodePtrsRanOn = nullptr;
// Plays the part of the code's own routine. The full installation leaves the init slot alone, so
// the routine fills it itself, and a later CodeInitMsg answers 47.
void InitCodePtrsOfTheBlock(DataSpace *ds) {
    gInitCodePtrsRanOn = ds;
    VINormalInitCProcsHelper(ds, 0);
    ds->procs.init = FakeInit;
}

// A code block in its handle: word 0 (big-endian) is the offset of a
// routine that jumps to InitCodePtrsOfTheBlock; it has no patch list.
struct CodeBlock {
    static constexpr uint32 kRoutineOffset = 0x40;
    // The block is allocated cleared, so only the bytes that are not zero need writing. Its size
    // is the 64 bytes before the routine plus the routine's 12.
    UHandle code = AZNewHClr(int32(kRoutineOffset) + 12);
    CodeBlock() {
        if (!code) return;
        uint8 *block = *code;
        // Written big-endian, 0x40 is the bytes 00 00 00 40, so the last byte of the word is
        // enough. An offset above 255 would need the other bytes too.
        block[3] = uint8(kRoutineOffset);
        memcpy(block + 4, "x64c", 4);
        memcpy(block + 20, "code", 4);
        uint8 *routine = block + kRoutineOffset;
        // The routine runs from a copy at another address. An absolute target stays right there,
        // where a relative jump would miss.
        uint64_t target = reinterpret_cast<uintptr_t>(&InitCodePtrsOfTheBlock);
        routine[0] = 0x48, routine[1] = 0xB8;  // movabs rax, target
        // The 8 address bytes follow the 2 opcode bytes in the processor's own byte order, and
        // memcpy copes with the unaligned position.
        memcpy(routine + 2, &target, sizeof target);
        // These two bytes complete the 12. A jump leaves the stack and the argument registers as
        // they were, so InitCodePtrsOfTheBlock receives the data space and returns straight to the
        // message.
        routine[10] = 0xFF, routine[11] = 0xE0;  // jmp rax
    }
    ~CodeBlock() { DisposeClumpCode(code); }
};

TEST(InitCodePtrs, FillsTheSlotFromTheCodeBlockAndCallsIt) {
    // Declared before the data spaces whose VIs point at its handle, so it is destroyed after
    // them.
    CodeBlock block;
    ASSERT_NE(block.code, nullptr);
    TestDataSpace t;
    VIRec(t.vi)->code = block.code;
    EXPECT_EQ(VIGetCodeBlock(t.vi), nullptr) << "no executable copy yet";
    // This makes the executable copy of the block and attaches it to the VI; before it,
    // VIGetCodeBlock has nothing to return.
    ASSERT_EQ(InitCode(block.code, t.dsh), mgNoErr);
    const uint8 *copy = VIGetCodeBlock(t.vi);
    ASSERT_NE(copy, nullptr);
    // Empties the slot so that the message has to work the address out: the start of the
    // executable copy plus the 0x40 read from word 0.
    t.ds()->procs.initCodePtrs = nullptr;
    gInitCodePtrsRanOn = nullptr;
    CodeInitCodePtrsMsg(t.dsh);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(t.ds()->procs.initCodePtrs),
              reinterpret_cast<uintptr_t>(copy) + CodeBlock::kRoutineOffset);
    EXPECT_EQ(gInitCodePtrsRanOn, t.ds());
    // Finding the default go procedure shows that the block's routine was actually run and not
    // merely stored in the slot.
    EXPECT_EQ(t.ds()->procs.go, NormalVIGoProc);
    gSlotCalls.clear();
    EXPECT_EQ(CodeInitMsg(t.dsh), 47);
    EXPECT_EQ(gSlotCalls.size(), 1u);

    // A slot the code set already is kept and called.
    TestDataSpace other;
    // The same block is attached here, so a routine to take is named; it is the filled slot that
    // makes the message ignore it.
    VIRec(other.vi)->code = block.code;
    other.ds()->procs.initCodePtrs = FakeInitCodePtrs;
    gInitCodePtrsRanOn = nullptr;
    gSlotCalls.clear();
    CodeInitCodePtrsMsg(other.dsh);
    EXPECT_EQ(other.ds()->procs.initCodePtrs, FakeInitCodePtrs);
    EXPECT_EQ(gInitCodePtrsRanOn, nullptr);
    EXPECT_EQ(gSlotCalls.size(), 1u);
}

// ---- Reset ----

TEST(ResetDefault, RemovesFromTheEntryAndResetsTheDelegate) {
    // Set up before the default reset runs and taken down at the end of the test, after the entry
    // has been disposed.
    ASSERT_EQ(InitResetDataSpaces(8), mgNoErr);
    TestDataSpace t, delegate;
    // The default reset works on the entry, so its lock and queue have to exist first;
    // DisposeVIEntry below releases them.
    ASSERT_EQ(InitVIEntry(&t.ds()->entry, 0, 0), mgNoErr);
    VINormalInitCProcsHelper(t.ds(), 0);
    // A fake in the delegate shows whether the reset is passed on, and with which element.
    delegate.ds()->procs.reset = FakeReset;
    delegate.ds()->resetProcRan = 1;
    t.ds()->delegate = delegate.dsh;
    t.ds()->resetProcRan = 1;
    gSlotCalls.clear();

    // The answer is the default's own 1 and not the delegate's 0x5E7, so the delegate's result is
    // not handed up.
    EXPECT_EQ(CodeResetMsg(t.dsh, nullptr), QBCodeAddr(1));  // a whole reset
    EXPECT_EQ(t.ds()->entry.entryQE.abortFlag, 1);
    EXPECT_EQ(t.ds()->resetProcRan, 0);
    ASSERT_EQ(gSlotCalls.size(), 1u);
    EXPECT_EQ(gSlotCalls[0].ds, delegate.ds());
    // No element was given for t, yet the delegate gets its own one: the default chooses it and
    // does not pass the null along.
    EXPECT_EQ(gSlotCalls[0].args[0], reinterpret_cast<intptr_t>(&delegate.ds()->ownQE));
    EXPECT_EQ(delegate.ds()->resetProcRan, 0);

    DisposeVIEntry(&t.ds()->entry);
    DisposeResetDataSpaces();
}

// ---- Entry lock ----

struct ThreadedApp {
    // Member initialisers run before the constructor body, so the old value is saved before it is
    // overwritten. The destructor restores it even when a failed ASSERT leaves the test early.
    int32 saved = gThreadedApp;
    explicit ThreadedApp(int32 threaded) { gThreadedApp = threaded; }
    ~ThreadedApp() { gThreadedApp = saved; }
};

struct EntryCase {
    int32 threaded, messageLock, subroutine;
};
const EntryCase kEntryCases[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}};

bool EntryIsEmpty(const VIEntry &e) {
    return !e.dsRights && !e.dsMessageLock && !e.waitQ && !e.busyFlag && !e.owner && e.magic == 0;
}

TEST(VIEntryLock, MakesWhatTheVINeeds) {
    for (const EntryCase &c : kEntryCases) {
        SCOPED_TRACE(testing::Message() << c.threaded << c.messageLock << c.subroutine);
        // Has to be in place before InitVIEntry, which decides from this global whether to make
        // mutexes.
        ThreadedApp app(c.threaded);
        VIEntry entry;
        // Filling the entry with 0x5C first means that a field InitVIEntry forgets shows up as
        // garbage and not as a lucky zero.
        memset(&entry, 0x5C, sizeof entry);
        ASSERT_EQ(InitVIEntry(&entry, c.messageLock, c.subroutine), mgNoErr);
        EXPECT_EQ(entry.magic, kMagicVENT);
        EXPECT_EQ(entry.dsRights != nullptr, bool(c.threaded));
        EXPECT_EQ(entry.dsMessageLock != nullptr, c.threaded && c.messageLock);
        EXPECT_EQ(entry.owner, nullptr);
        // The busy flag and the wait queue exclude each other: a subroutine gets a flag starting
        // at 0, another VI gets a queue with kExecQMaxLevels levels.
        if (c.subroutine) {
            EXPECT_EQ(entry.waitQ, nullptr);
            ASSERT_NE(entry.busyFlag, nullptr);
            EXPECT_EQ(*entry.busyFlag, 0);
        } else {
            EXPECT_EQ(entry.busyFlag, nullptr);
            ASSERT_NE(entry.waitQ, nullptr);
            EXPECT_EQ(entry.waitQ->magic, kMagicEXEQ);
            EXPECT_EQ(entry.waitQ->levels, kExecQMaxLevels);
        }
        QE cleared{};
        cleared.magic = kMagicQELM;
        EXPECT_EQ(memcmp(&entry.entryQE, &cleared, sizeof(QE)), 0);

        // Without threads dsRights is null here, so those cases also exercise the mutex calls with
        // a null mutex.
        ThMutexAcquire(entry.dsRights);
        ThMutexRelease(entry.dsRights);
        DisposeVIEntry(&entry);
        EXPECT_TRUE(!entry.dsRights && !entry.dsMessageLock && !entry.waitQ && !entry.busyFlag);
        const QE zero{};
        // After disposal the element is wholly zero, its magic included, unlike the state after
        // InitVIEntry, where the magic is set.
        EXPECT_EQ(memcmp(&entry.entryQE, &zero, sizeof(QE)), 0);
    }
}

// Each allocation failing in turn leaves nothing made (the leak checker sees
// anything left behind).
TEST(VIEntryLock, FailureLeavesNothingMade) {
    for (const EntryCase &c : kEntryCases) {
        SCOPED_TRACE(testing::Message() << c.threaded << c.messageLock << c.subroutine);
        ThreadedApp app(c.threaded);
        int32 failures = 0;
        // Each round makes a later allocation fail, until InitVIEntry needs fewer than nth and
        // succeeds, which ends the loop. The limit of 100 only stops a loop that would not end by
        // itself.
        for (int32 nth = 1; nth < 100; nth++) {
            VIEntry entry;
            memset(&entry, 0x5C, sizeof entry);
            MMInjectAllocFailure(kMMZoneAZ | kMMZoneDS, nth);
            MgErr err = InitVIEntry(&entry, c.messageLock, c.subroutine);
            // Read before the next line disarms the injection, which has to happen before other
            // code allocates from these zones.
            bool failed = MMInjectedAllocFailureHappened();
            MMInjectAllocFailure(0, 0);
            if (!failed) {
                EXPECT_EQ(err, mgNoErr);
                DisposeVIEntry(&entry);
                break;
            }
            failures++;
            EXPECT_EQ(err, mgErrMemFull) << nth;
            // The entry started out full of 0x5C, so passing this means that the failing call
            // cleared the fields itself.
            EXPECT_TRUE(EntryIsEmpty(entry)) << nth;
        }
        // One allocation at least for the queue or busy flag, one for the mutex when threaded and
        // one for the message lock: threaded with a message lock gives 3, unthreaded gives 1. It
        // is a lower bound, since one object may take several allocations.
        EXPECT_GE(failures, 1 + c.threaded + (c.threaded && c.messageLock));
    }
}

// ---- Clump table ----

constexpr int32 kRoomFor3Clumps = 3 * int32(sizeof(QE));

TEST(ClumpTable, NumbersTheChainBehindTheOwnElement) {
    TestDataSpace t(kVIKindStandard, 1, kRoomFor3Clumps);
    // The offsets lay the three elements end to end in the room reserved behind the header, so
    // they do not overlap.
    QE *clumps[3] = {t.AddClump(0), t.AddClump(int32(sizeof(QE))),
                     t.AddClump(2 * int32(sizeof(QE)))};
    // A marker showing that the data space's own element is passed over: numbering starts at 0
    // with the first clump behind it.
    t.ds()->ownQE.clumpNumber = -7;
    QE *table[3] = {};
    // The data space keeps the address of this array and not a copy, as the check on clumpQEs
    // shows, so the array must live as long as the table is used.
    InitQETable(t.ds(), table, 3);
    EXPECT_EQ(t.ds()->nClumpQEs, 3);
    EXPECT_EQ(t.ds()->clumpQEs, table);
    for (int32 i = 0; i < 3; i++) {
        EXPECT_EQ(table[i], clumps[i]);
        EXPECT_EQ(clumps[i]->clumpNumber, i);
    }
    EXPECT_EQ(t.ds()->ownQE.clumpNumber, -7);
}

// A table that cannot hold the chain is the code's fault, not a broken
// invariant: the table is never written past its count or where an element
// is not a clump's, and the data space is left without a clump table, which
// refuses the code however whole its slots are.
TEST(ClumpTable, ATableThatCannotHoldTheChainRefusesTheCode) {
    struct Case {
        const char *name;
        int32 count;
        bool noTable;
        bool secondNoClump;
        // With a count of 2 the walk numbers two elements and stops at the third; with the second
        // element broken it numbers one; without a table or with a negative count it numbers none.
        int32 numbered;  // elements numbered before the walk stopped
    } cases[] = {
        {"a chain longer than the table", 2, false, false, 2},
        {"an element without its magic", 3, false, true, 1},
        {"no table", 3, true, false, 0},
        {"a count below 0", -1, false, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestDataSpace t(kVIKindStandard, 1, kRoomFor3Clumps);
        t.ds()->procs = AllFakes();
        QE *clumps[3] = {t.AddClump(0), t.AddClump(int32(sizeof(QE))),
                         t.AddClump(2 * int32(sizeof(QE)))};
        // Set to -1 so that an element the walk never reached can be told from one numbered 0.
        for (QE *qe : clumps) qe->clumpNumber = -1;
        if (c.secondNoClump) clumps[1]->magic = 0;
        // An address that is neither null nor a clump's, used only for comparison and never
        // followed. Where it survives, the table was not written.
        QE *sentinel = reinterpret_cast<QE *>(0x10);
        QE *table[3] = {sentinel, sentinel, sentinel};
        EXPECT_FALSE(Asserts([&] { InitQETable(t.ds(), c.noTable ? nullptr : table, c.count); }));
        EXPECT_EQ(t.ds()->nClumpQEs, kBrokenClumpTable);
        EXPECT_EQ(t.ds()->clumpQEs, nullptr);
        for (int32 i = 0; i < 3; i++) {
            // Entries written before the walk stopped are not undone. For a count of 2, the first
            // two hold their clumps while the third keeps the sentinel and its clump keeps -1.
            EXPECT_EQ(table[i], i < c.numbered ? clumps[i] : sentinel) << i;
            EXPECT_EQ(clumps[i]->clumpNumber, i < c.numbered ? i : -1) << i;
        }
        // The slots are filled with the fakes, so this refusal can come only from the broken clump
        // table.
        EXPECT_FALSE(CodeInstalledWhole(t.dsh));
    }
}

// ---- The type layer's view of the header ----

// A data-space type in a DS handle: the header block of size headerBytes,
// then an int32.
UHandle HeaderThenInt32(int32 headerBytes) {
    std::string text = "{block(" + std::to_string(headerBytes) + "), i32}";
    uint8 buf[64];
    int32 n = TDBuildFromNotation(text.c_str(), buf, int32(sizeof buf));
    // A non-fatal check, because the framework's fatal ones can be used only in functions that
    // return void.
    EXPECT_GT(n, 0);
    UHandle h = DSNewHandle(n);
    if (h) memcpy(*h, buf, size_t(n));
    return h;
}

TEST(DataSpaceHost, TheEngineRegistersTheDerivedHeaderAndTheVIsType) {
    // Both the host and the layout are saved before the engine installs its own, and put back at
    // the end for the tests that follow.
    DSHost saved = gDSHost;
    DSLayout savedLayout = gDSLayout;
    ExecInstallDSHost();
    EXPECT_EQ(gDSLayout.headerSize, int32(sizeof(DataSpace)));
    EXPECT_EQ(gDSLayout.sizeWordOffset, int32(offsetof(DataSpace, size)));
    EXPECT_EQ(gDSLayout.typeMapOffset, int32(offsetof(DataSpace, typeMap)));

    TestDataSpace t;
    UHandle type = HeaderThenInt32(int32(sizeof(DataSpace)));
    ASSERT_NE(type, nullptr);
    VIRec(t.vi)->dsTypeMap = type;
    UHandle dsh = BuildVIDataSpace(t.vi, nullptr, 0);
    ASSERT_NE(dsh, nullptr);
    DataSpace *ds = reinterpret_cast<DataSpace *>(*dsh);
    // The header block takes sizeof(DataSpace) bytes and the i32 behind it 4 more.
    EXPECT_EQ(ds->size, int32(sizeof(DataSpace)) + 4);
    // The new data space refers to the VI's own type handle and not to a copy, so that handle is
    // kept until the end and disposed of separately.
    EXPECT_EQ(ds->typeMap, type);
    DSDisposeHandle(dsh);

    // A header block of any other size is refused.
    UHandle other = HeaderThenInt32(int32(sizeof(DataSpace)) + 8);
    VIRec(t.vi)->dsTypeMap = other;
    EXPECT_EQ(BuildVIDataSpace(t.vi, nullptr, 0), nullptr);
    // The VI is detached from its type before the handles are freed, because t still exists after
    // that.
    VIRec(t.vi)->dsTypeMap = nullptr;
    DSDisposeHandle(other);
    DSDisposeHandle(type);
    DSRestoreHost(saved);
    DSSetLayout(savedLayout);
}

}  // namespace
