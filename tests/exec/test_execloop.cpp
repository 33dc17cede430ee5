// Tests of the doors into and out of compiled code (CallCode, Skidoodle), of
// the Exec loop on the user-interface context and on worker threads, of the
// C routine of normal VIs and of the clump trigger.
#include <execinfo.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "exec/exechooks.h"
#include "exec/execloop.h"
#include "exec/execsys.h"
#include "exec/runcontrol.h"
#include "platform/occur.h"
#include "tests/exec/exectest.h"
#include "tests/platform/waitlimit.h"

// Enters compiled-style code by way of CallCode and Skidoodle, then lets the Exec loop run small
// scripted clumps and compares what they report with the expected order and state. Direct tests
// put their observations in file-level records that are reset first. Exec tests build an Engine,
// make clumps whose codeWords hold a Script pointer, queue them on a slot and read the shared log.
// On slot 0 the test's own thread calls Exec; on other slots workers run the clumps and the test
// waits for log lines before it compares. The Engine has to exist before the run queues are used.
QB_PLATFORM_TESTS(complete);

// Clumps written in assembly: one that overwrites every callee-saved register
// and returns 77, and a caller that holds known values in them across
// CallCode and returns a mask of the registers (bit 0 rbx, 1 rbp, 2..5
// r12..r15) that came back changed.
extern "C" QBCodeAddr TestClobberingClump(QE *qe);
// The entry, data space and element arrive in the first three argument registers and are left
// there untouched, so they become CallCode's first three arguments. A result of 0 means that the
// six registers held their values.
extern "C" uint32 TestCallCodeKeepsRegisters(QBCodeAddr entry, DataSpace *ds, QE *qe);
// Written in assembly because a C++ function would save these registers itself and hide a CallCode
// that does not. In the caller, six pushes plus 8 bytes bring the stack to the 16-byte alignment
// that the System V ABI wants at a call, and the three cleared registers are CallCode's last three
// arguments. Each comparison adds its own bit, so changed r12 and r15 would give 4 + 32 = 36. The
// mask is built in eax, which the pops leave alone.
asm(R"(
        .pushsection .text
        .globl  TestClobberingClump
        .type   TestClobberingClump, @function
TestClobberingClump:
        movq    $0x1111, %rbx
        movq    $0x2222, %rbp
        movq    $0x3333, %r12
        movq    $0x4444, %r13
        movq    $0x5555, %r14
        movq    $0x6666, %r15
        movl    $77, %eax
        ret
        .size   TestClobberingClump, .-TestClobberingClump

        .globl  TestCallCodeKeepsRegisters
        .type   TestCallCodeKeepsRegisters, @function
TestCallCodeKeepsRegisters:
        pushq   %rbx
        pushq   %rbp
        pushq   %r12
        pushq   %r13
        pushq   %r14
        pushq   %r15
        subq    $8, %rsp
        movabsq $0x0b0b0b0b0b0b0b0b, %rbx
        movabsq $0x0c0c0c0c0c0c0c0c, %rbp
        movabsq $0x1212121212121212, %r12
        movabsq $0x1313131313131313, %r13
        movabsq $0x1414141414141414, %r14
        movabsq $0x1515151515151515, %r15
        xorl    %ecx, %ecx
        xorl    %r8d, %r8d
        xorl    %r9d, %r9d
        call    CallCode
        xorl    %eax, %eax
        movabsq $0x0b0b0b0b0b0b0b0b, %rdx
        cmpq    %rdx, %rbx
        je      1f
        orl     $1, %eax
1:      movabsq $0x0c0c0c0c0c0c0c0c, %rdx
        cmpq    %rdx, %rbp
        je      1f
        orl     $2, %eax
1:      movabsq $0x1212121212121212, %rdx
        cmpq    %rdx, %r12
        je      1f
        orl     $4, %eax
1:      movabsq $0x1313131313131313, %rdx
        cmpq    %rdx, %r13
        je      1f
        orl     $8, %eax
1:      movabsq $0x1414141414141414, %rdx
        cmpq    %rdx, %r14
        je      1f
        orl     $16, %eax
1:      movabsq $0x1515151515151515, %rdx
        cmpq    %rdx, %r15
        je      1f
        orl     $32, %eax
1:      addq    $8, %rsp
        popq    %r15
        popq    %r14
        popq    %r13
        popq    %r12
        popq    %rbp
        popq    %rbx
        ret
        .size   TestCallCodeKeepsRegisters, .-TestCallCodeKeepsRegisters

        .globl  TestClobberingCRoutine
        .type   TestClobberingCRoutine, @function
TestClobberingCRoutine:
        movq    $0x6666, %r15
        movl    $55, %eax
        ret
        .size   TestClobberingCRoutine, .-TestClobberingCRoutine
        .popsection
)");
// Breaks the C calling convention on purpose: it overwrites r15 and returns 55 without putting the
// old value back.
extern "C" QBCodeAddr TestClobberingCRoutine(DataSpace *ds, QE *qe);

namespace {

// Resume and entry addresses are held as integers, and a clump's return value is one too, so
// function pointers pass through here before they are stored or compared.
template <typename F>
QBCodeAddr Addr(F *f) {
    return reinterpret_cast<QBCodeAddr>(f);
}

// ---- CallCode, Skidoodle, CurrentCodeDataSpace ----

struct Seen {
    // Filled from CurrentCodeDataSpace by clumps, whereas cds is the data space that a C routine
    // got as an argument. Keeping them apart lets a test check both ways of handing it over.
    DataSpace *r15 = nullptr;
    QE *qe = nullptr;
    intptr_t a4 = 0, a5 = 0, a6 = 0;
    DataSpace *cds = nullptr;
    int32 calls = 0;
} gSeen;

// CallCode uses up the entry and the data space itself; its remaining four arguments arrive here
// as the first four. The data space is not among them and has to be read from the register.
extern "C" QBCodeAddr ProbeClump(QE *qe, intptr_t a4, intptr_t a5, intptr_t a6) {
    gSeen.r15 = CurrentCodeDataSpace();
    gSeen.qe = qe;
    gSeen.a4 = a4;
    gSeen.a5 = a5;
    gSeen.a6 = a6;
    return 0x5eed;
}

// Counts its calls, so that a test which goes through Skidoodle twice can tell two calls from one
// whose record was left over.
extern "C" QBCodeAddr RecordingCRoutine(DataSpace *ds, QE *qe) {
    gSeen.cds = ds;
    gSeen.qe = qe;
    gSeen.calls++;
    return 0xc0de;
}

// Returns into the system through Skidoodle, then looks at r15 again.
extern "C" QBCodeAddr SkidoodlingClump(QE *qe) {
    // The result is kept in a local so that control comes back here after Skidoodle. A direct
    // return of the call could become a jump, and the register could not be looked at afterwards.
    QBCodeAddr r = Skidoodle(qe);
    gSeen.r15 = CurrentCodeDataSpace();
    return r;
}

TEST(CallCode, EntersCodeWithDataSpaceRegisterAndArguments) {
    TestDataSpace t;
    gSeen = {};
    // The register's value before the call, whatever it is, must be back after CallCode returns;
    // the last check compares the two.
    DataSpace *outer = CurrentCodeDataSpace();
    QBCodeAddr r = CallCode(Addr(ProbeClump), t.ds(), &t.ds()->ownQE, 4, -5, 6);
    EXPECT_EQ(r, QBCodeAddr(0x5eed));
    EXPECT_EQ(gSeen.r15, t.ds());
    EXPECT_EQ(gSeen.qe, &t.ds()->ownQE);
    EXPECT_EQ(gSeen.a4, 4);
    // A negative value shows that the argument arrives with its full width and sign.
    EXPECT_EQ(gSeen.a5, -5);
    EXPECT_EQ(gSeen.a6, 6);
    EXPECT_EQ(CurrentCodeDataSpace(), outer);
}

TEST(CallCode, KeepsCalleeSavedRegistersOfTheCaller) {
    TestDataSpace t;
    EXPECT_EQ(TestCallCodeKeepsRegisters(Addr(TestClobberingClump), t.ds(), &t.ds()->ownQE),
              0u);
}

TEST(CallCode, ReturnsTheCodesResult) {
    TestDataSpace t;
    // The clump puts 77 in eax, which clears the upper half of rax, so the full-width result is 77
    // as well.
    EXPECT_EQ(CallCode(Addr(TestClobberingClump), t.ds(), &t.ds()->ownQE, 0, 0, 0),
              QBCodeAddr(77));
}

// A stack walk from inside a clump must pass through CallCode into its caller.
void *gFrames[32];
// Number of valid entries in gFrames, innermost frame first, as backtrace fills them.
int gNFrames = 0;
extern "C" QBCodeAddr BacktraceClump(QE *) {
    gNFrames = backtrace(gFrames, 32);
    return 0;
}
// Kept out of line so that its frame has return addresses in its own code range, which the test
// looks for right above CallCode's frame.
__attribute__((noinline)) void CallBacktraceClump(DataSpace *ds) {
    CallCode(Addr(BacktraceClump), ds, &ds->ownQE, 0, 0, 0);
    asm volatile("" ::: "memory");  // keeps the call from being a tail call
}

TEST(CallCode, StackUnwindsThroughIt) {
    TestDataSpace t;
    CallBacktraceClump(t.ds());
    // Tells whether a return address lies in the code of fn. It points behind a call instruction,
    // so it is above the start of the function and may equal the end: with f = 1000 and size =
    // 128, addresses 1001 to 1128 pass. The sizes given are rough upper bounds, not measured
    // lengths.
    auto in = [](void *pc, const void *fn, uintptr_t size) {
        uintptr_t a = reinterpret_cast<uintptr_t>(pc), f = reinterpret_cast<uintptr_t>(fn);
        return a > f && a <= f + size;
    };
    // Stays -1 if no frame matches; with several matches the outermost one wins, since later
    // frames overwrite it.
    int at = -1;
    for (int i = 0; i < gNFrames; i++)
        if (in(gFrames[i], reinterpret_cast<void *>(&CallCode), 128)) at = i;
    ASSERT_GE(at, 0) << "no frame inside CallCode";
    // Has to stop the test here, because the next line reads the frame after the match.
    ASSERT_LT(at + 1, gNFrames);
    EXPECT_TRUE(in(gFrames[at + 1], reinterpret_cast<void *>(&CallBacktraceClump), 4096));
}

TEST(Skidoodle, CallsTheCRoutineWithDataSpaceAndItsArgument) {
    TestDataSpace t;
    // Skidoodle finds the routine through the data space in the register, so it must be set before
    // the code is entered.
    t.ds()->procs.cRoutine = RecordingCRoutine;
    QE *qe = t.AddClump(0);
    gSeen = {};
    // Entered as a clump's resume address, and tail-reached from a clump.
    EXPECT_EQ(CallCode(Addr(Skidoodle), t.ds(), qe, 0, 0, 0), QBCodeAddr(0xc0de));
    EXPECT_EQ(gSeen.cds, t.ds());
    EXPECT_EQ(gSeen.qe, qe);
    EXPECT_EQ(CallCode(Addr(SkidoodlingClump), t.ds(), qe, 0, 0, 0), QBCodeAddr(0xc0de));
    EXPECT_EQ(gSeen.calls, 2);
    // RecordingCRoutine leaves this field alone, so the value comes from SkidoodlingClump after
    // Skidoodle returned.
    EXPECT_EQ(gSeen.r15, t.ds());
}

TEST(Skidoodle, KeepsTheDataSpaceRegisterAcrossACRoutineThatChangesIt) {
    TestDataSpace t;
    // An ordinary C function would give r15 back unchanged and prove nothing. This one leaves
    // 0x6666 in it, so the clump sees its data space again only if Skidoodle restores it.
    t.ds()->procs.cRoutine = TestClobberingCRoutine;
    gSeen = {};
    EXPECT_EQ(CallCode(Addr(SkidoodlingClump), t.ds(), &t.ds()->ownQE, 0, 0, 0),
              QBCodeAddr(55));
    EXPECT_EQ(gSeen.r15, t.ds());
}

// ---- Scripted clumps for the Exec loop ----

// What every test clump appends to, from whichever thread runs it.
struct Log {
    // Guards lines, which workers append to while the test thread waits or copies.
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::string> lines;
    void Add(const std::string &s) {
        std::lock_guard<std::mutex> g(m);
        lines.push_back(s);
        cv.notify_all();
    }
    // Gives false if fewer than n lines are in after kHangTime. It accepts more than n, so an
    // extra line shows up only in the later comparison of the contents.
    bool WaitFor(size_t n) {
        std::unique_lock<std::mutex> g(m);
        return cv.wait_for(g, kHangTime, [&] { return lines.size() >= n; });
    }
    // Returns a copy, so the caller can compare it without holding the lock.
    std::vector<std::string> Lines() {
        std::lock_guard<std::mutex> g(m);
        return lines;
    }
} *gLog;

// A clump that logs "<name><run>", runs its action, and yields (resuming at
// the same entry) until it has yielded `yields` times.
struct Script {
    // A count of y gives y + 1 runs, as the last run ends the clump: A with 2 logs A0, A1 and A2.
    Script(std::string n, int32 y) : name(std::move(n)), yields(y) {}
    std::string name;
    int32 yields;
    // Called before the run's own line is logged, so lines added by the action come first, as in
    // "slot2", "M0". May be empty.
    std::function<void(QE *, int32 run)> action;
    // A plain counter without a lock: it relies on a clump being run by one thread at a time, even
    // when it moves between workers.
    int32 runs = 0;
};

// Copies the pointer's bytes out of codeWords, as MakeClump put them in; memcpy needs no matching
// type or alignment there.
Script *ScriptOf(QE *qe) {
    Script *s;
    memcpy(&s, qe->codeWords, sizeof s);
    return s;
}

extern "C" QBCodeAddr ScriptClump(QE *qe) {
    Script *s = ScriptOf(qe);
    int32 run = s->runs++;
    if (s->action) s->action(qe, run);
    // Decided before the line is logged, since s may not be touched afterwards. With yields = 2,
    // runs 0 and 1 return this entry again and run 2 returns 0, which ends the clump.
    QBCodeAddr r = run < s->yields ? Addr(ScriptClump) : 0;
    // Last: a test may end, and free the script, once the line is in.
    gLog->Add(s->name + std::to_string(run));
    return r;
}

// Data spaces for MakeClump leave room for this many clumps.
constexpr int32 kRoom = 4 * int32(sizeof(QE));

// Prepares an element but does not queue it. The index counts elements and is turned into a byte
// offset, so with kRoom it must be 0 to 3 and differ for clumps of one data space. The script is
// borrowed and must live until the clump's last run.
QE *MakeClump(TestDataSpace &t, int32 index, Script *s) {
    QE *qe = t.AddClump(index * int32(sizeof(QE)));
    memcpy(qe->codeWords, &s, sizeof s);
    qe->resume = Addr(ScriptClump);
    return qe;
}

constexpr int32 kSlice = 1000;

// The engine for one test, from preference lines of its own.
struct Engine {
    ScopedPreferences prefs;
    MgErr err;
    // Initialised before the constructor body changes the global, so it holds the value to put
    // back.
    int32 savedSlice = gExecSlice;
    // A long slice, so that the tick thread's count-down during a test does
    // not bring a yield word near 0.
    explicit Engine(const std::string &lines) : prefs(lines) {
        // Set before InitExec for whatever reads it during start-up, and again afterwards so that
        // the tests get this value even if InitExec changes it.
        gExecSlice = kSlice;
        err = InitExec();
        gExecSlice = kSlice;
    }
    // Members are destroyed after this body, so the test's preferences are still in force while
    // FinishExec runs.
    ~Engine() {
        FinishExec();
        gExecSlice = savedSlice;
    }
};

// Without workers nothing runs until the test calls Exec on gEC[0], which lets a test look at
// queues and elements with no other thread taking them.
const std::string kUnthreaded = "*ESys.StdNParallel: 0\n";

// Per-slot thread counts: one thread for each listed slot, none elsewhere.
std::string WorkersOn(std::initializer_list<int32> slots) {
    // Slots start at 1 because slot 0 belongs to the user-interface context. WorkersOn({2, 3})
    // writes 1 for the keys of slots 2 and 3 and 0 for the rest.
    std::string text = "*ESys.StdNParallel: -1\n";
    for (int32 slot = 1; slot < kNumESysSlots; slot++) {
        // A Pascal string: the first byte is the length and the text starts at key + 1, with no
        // terminator to rely on.
        ConstPStr key = ESysSlotKey(slot);
        bool on = std::find(slots.begin(), slots.end(), slot) != slots.end();
        text += "*" + std::string(reinterpret_cast<const char *>(key + 1), key[0]) + ": " +
                (on ? "1" : "0") + "\n";
    }
    return text;
}

class ExecTest : public ::testing::Test {
protected:
    Log log;
    // Clumps reach the log through the global pointer. It is set before the test body and cleared
    // after it, when an Engine local to the body has already been finished.
    void SetUp() override { gLog = &log; }
    void TearDown() override { gLog = nullptr; }
};

using Lines = std::vector<std::string>;

TEST_F(ExecTest, EndsYieldsAndResumesAtTheReturnedAddress) {
    Engine e(kUnthreaded);
    ASSERT_EQ(e.err, mgNoErr);
    EC *ec = &gEC[0];
    TestDataSpace t(kVIKindStandard, 1, kRoom);
    // First part yields to a second entry point; the second one ends.
    static QBCodeAddr secondPart;
    // Static members of a local struct serve as entry points. They cannot reach the test's
    // automatic variables, which is why secondPart is static.
    struct Parts {
        static QBCodeAddr One(QE *qe) {
            int32 word = *qe->ec->yieldWordPtr;
            // Accepts 991 to 1000, so a few ticks between loading the word and reading it do not
            // fail the test.
            bool slice = word > kSlice - 10 && word <= kSlice;  // the tick may count it down
            gLog->Add("one yield=" + (slice ? std::string("slice") : std::to_string(word)));
            return secondPart;
        }
        static QBCodeAddr Two(QE *qe) {
            gLog->Add(std::string("two current=") + (qe->ec->current == qe ? "qe" : "other"));
            return 0;
        }
    };
    secondPart = Addr(Parts::Two);
    QE *qe = t.AddClump(0);
    qe->resume = Addr(Parts::One);
    EnqPrEQ(gESysRQs[0], qe);

    EXPECT_EQ(Exec(ec), 0);
    EXPECT_EQ(log.Lines(), (Lines{"one yield=slice", "two current=qe"}));
    // The first part's return value became the resume address; the final 0 ended the clump without
    // overwriting it.
    EXPECT_EQ(qe->resume, secondPart);
    EXPECT_EQ(qe->ec, ec);
    EXPECT_EQ(ec->current, nullptr);
    EXPECT_EQ(ec->running, 0);
    EXPECT_EQ(*ec->yieldWordPtr, 0);
    // A second argument of 0 asks without waiting, so an empty queue gives null at once.
    EXPECT_EQ(DeqPrEQ(gESysRQs[0], 0, ec), nullptr);
}

// Scheduling order of yielding clumps, on the user-interface context and on
// a worker: a starter clump queues the others so that the order is fixed.
struct OrderCase {
    const char *name;
    int32 slot;  // 0: the user-interface context; else a worker's slot
    bool preempt;
    Lines expected;
};

class ExecOrder : public ExecTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(ExecOrder, RoundRobinsEqualAndPreemptsForHigherPriority) {
    const OrderCase &c = GetParam();
    // One worker on the slot means one thread takes from that queue, so the log order is the
    // scheduling order.
    Engine e(c.slot ? WorkersOn({c.slot}) : kUnthreaded);
    ASSERT_EQ(e.err, mgNoErr);
    TestDataSpace normal(kVIKindStandard, 1, kRoom), high(kVIKindStandard, 3, kRoom);
    // Both data spaces share one queue, so their priorities, 1 and 3, are what tells their clumps
    // apart.
    normal.ds()->resolvedSlot = high.ds()->resolvedSlot = c.slot;
    Script a{"A", 2}, b{"B", 2}, h{"H", 2}, s{"S", 0};
    QE *qa = MakeClump(normal, 0, &a), *qb = MakeClump(normal, 1, &b);
    QE *qh = MakeClump(high, 0, &h), *qs = MakeClump(normal, 2, &s);
    PrEQ *rq = gESysRQs[c.slot];
    // H is queued from inside A's first run. When A yields, H has the higher priority and
    // completes its three runs before A1. In the other case A and B are equal, and each yield puts
    // the clump behind the other.
    if (c.preempt) {
        s.action = [&](QE *, int32) { EnqPrEQ(rq, qa); };
        a.action = [&](QE *, int32 run) {
            if (run == 0) EnqPrEQ(rq, qh);
        };
    } else {
        s.action = [&](QE *, int32) {
            EnqPrEQ(rq, qa);
            EnqPrEQ(rq, qb);
        };
    }
    // Queued alone. The others are added while the starter occupies the thread, so none of them
    // can start before they are all queued; queuing them from the test would race with a worker.
    EnqPrEQ(rq, qs);
    // Exec returns once the queue is empty, so the wait below is met at once; for a worker slot
    // that wait does the real work.
    if (c.slot == 0) {
        EXPECT_EQ(Exec(&gEC[0]), 0);
    }
    ASSERT_TRUE(log.WaitFor(c.expected.size()));
    EXPECT_EQ(log.Lines(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExecOrder,
    ::testing::Values(
        OrderCase{"uiRoundRobin", 0, false, {"S0", "A0", "B0", "A1", "B1", "A2", "B2"}},
        OrderCase{"workerRoundRobin", 2, false, {"S0", "A0", "B0", "A1", "B1", "A2", "B2"}},
        OrderCase{"uiPreempt", 0, true, {"S0", "A0", "H0", "H1", "H2", "A1", "A2"}},
        OrderCase{"workerPreempt", 2, true, {"S0", "A0", "H0", "H1", "H2", "A1", "A2"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ExecTest, WorkerMovesAClumpWhoseResolvedSlotChanged) {
    Engine e(WorkersOn({2, 3}));
    ASSERT_EQ(e.err, mgNoErr);
    TestDataSpace t(kVIKindStandard, 1, kRoom);
    t.ds()->resolvedSlot = 2;
    Script m{"M", 1};
    m.action = [&](QE *qe, int32 run) {
        gLog->Add("slot" + std::to_string(qe->ec->slot));
        // The change comes during run 0 on slot 2. When the clump yields, the worker there finds
        // the new slot and hands the element on, so run 1 reports slot 3. The store is atomic
        // because engine threads may read the plain field.
        if (run == 0) std::atomic_ref<int32>(t.ds()->resolvedSlot).store(3);
    };
    EnqPrEQ(gESysRQs[2], MakeClump(t, 0, &m));
    ASSERT_TRUE(log.WaitFor(4));
    EXPECT_EQ(log.Lines(), (Lines{"slot2", "M0", "slot3", "M1"}));
}

bool gEventArmed = false;
int32 gEventAsks = 0;
bool ArmedEventAvail() {
    gEventAsks++;
    return gEventArmed;
}

TEST_F(ExecTest, UISliceLeavesWithEventPendingAndPutsTheClumpAtTheTail) {
    Engine e(kUnthreaded);
    ASSERT_EQ(e.err, mgNoErr);
    EngineHooks hooks{};
    // The remaining hooks stay null, so just the event question is answered by the test.
    hooks.eventAvail = ArmedEventAvail;
    EngineHooks saved = EngineSetHooks(hooks);
    gEventArmed = false;
    gEventAsks = 0;
    // The count-down of the user-interface slice; storing 0 makes the slice look used up without
    // waiting for ticks.
    std::atomic<int32> &slice = gAA.load()->uiCountdown;
    TestDataSpace t(kVIKindStandard, 1, kRoom);
    Script a{"A", 5}, b{"B", 5};
    int32 rearmed = -1;
    a.action = [&](QE *, int32 run) {
        // Run 0: the slice has run out, but no event: the slice is re-armed.
        // Run 1: the slice has run out with an event waiting.
        slice.store(0);
        if (run == 1) gEventArmed = true;
    };
    b.action = [&](QE *, int32 run) {
        // B runs right after A's first yield, so this sees the value that Exec put back after it
        // found no event.
        if (run == 0) rearmed = slice.load();
    };
    QE *qa = MakeClump(t, 0, &a), *qb = MakeClump(t, 1, &b);
    EnqPrEQ(gESysRQs[0], qa);
    EnqPrEQ(gESysRQs[0], qb);

    EXPECT_EQ(Exec(&gEC[0]), 0);
    EngineRestoreHooks(saved);
    // After A0 there is no event and the loop goes on with B0. After A1 one is pending, so Exec
    // leaves although both clumps still have runs to go.
    EXPECT_EQ(log.Lines(), (Lines{"A0", "B0", "A1"}));
    EXPECT_GT(rearmed, 0);
    EXPECT_GE(gEventAsks, 2);
    EXPECT_EQ(gEC[0].current, nullptr);
    EXPECT_EQ(gEC[0].running, 0);
    // B yielded before A did and so stands in front; A was put at the tail rather than dropped or
    // left at the head.
    EXPECT_EQ(DeqPrEQ(gESysRQs[0], 0, &gEC[0]), qb);
    EXPECT_EQ(DeqPrEQ(gESysRQs[0], 0, &gEC[0]), qa);
    EXPECT_EQ(qa->resume, Addr(ScriptClump));
}

TEST_F(ExecTest, TimeCriticalContextEntersWithYieldWordZeroUnderHardWait) {
    // Declared outside the engine's block, so the setting is in place before InitExec and is put
    // back after the engine has finished.
    struct HardWait {
        int32 saved = gHardWaitTimeCritical;
        HardWait() { gHardWaitTimeCritical = 1; }
        ~HardWait() { gHardWaitTimeCritical = saved; }
    } hardWait;
    {
        Engine e(WorkersOn({2, 5}));
        ASSERT_EQ(e.err, mgNoErr);
        TestDataSpace normal(kVIKindStandard, 1, kRoom), critical(kVIKindStandard, 4, kRoom);
        normal.ds()->resolvedSlot = 2;
        critical.ds()->resolvedSlot = 5;
        Script n{"N", 0}, c{"C", 0};
        auto word = [](QE *qe, int32) {
            // Reduced to 0 or 1, since the tick may have counted down a positive word by an
            // unknown amount.
            gLog->Add("slot" + std::to_string(qe->ec->slot) + " word" +
                      std::to_string(*qe->ec->yieldWordPtr > 0 ? 1 : 0));
        };
        n.action = c.action = word;
        EnqPrEQ(gESysRQs[5], MakeClump(critical, 0, &c));
        // The two slots have separate threads, so each clump's two lines are awaited before the
        // next is queued; otherwise the order in the log would be open.
        ASSERT_TRUE(log.WaitFor(2));
        EnqPrEQ(gESysRQs[2], MakeClump(normal, 0, &n));
        ASSERT_TRUE(log.WaitFor(4));
        EXPECT_EQ(log.Lines(), (Lines{"slot5 word0", "C0", "slot2 word1", "N0"}));
    }
}

TEST_F(ExecTest, CondSchedClmpSchedulesWhenTheLastInputArrives) {
    Engine e(kUnthreaded);
    ASSERT_EQ(e.err, mgNoErr);
    TestDataSpace t(kVIKindStandard, 1, kRoom);
    Script s{"S", 0};
    QE *qe = MakeClump(t, 0, &s);
    // Two inputs are missing: the first call takes the count from 2 to 1 and queues nothing, the
    // second takes it to 0 and queues the clump.
    qe->shortCount = 2;
    CondSchedClmp(qe, -1);
    EXPECT_EQ(qe->shortCount, 1);
    EXPECT_EQ(DeqPrEQ(gESysRQs[0], 0, &gEC[0]), nullptr);
    CondSchedClmp(qe, -1);
    EXPECT_EQ(qe->shortCount, 0);
    EXPECT_EQ(DeqPrEQ(gESysRQs[0], 0, &gEC[0]), qe);

    int32 savedDebugging = gDebugging;
    gDebugging = 1;
    testing::internal::CaptureStderr();
    // With the count already 0, the call must report it, keep the count from going to -1 and not
    // queue the clump a second time.
    CondSchedClmp(qe, -1);
    std::string err = testing::internal::GetCapturedStderr();
    gDebugging = savedDebugging;
    EXPECT_NE(err.find("CondSchedClmp called with zero shortCount"), std::string::npos) << err;
    EXPECT_EQ(qe->shortCount, 0);
    EXPECT_EQ(DeqPrEQ(gESysRQs[0], 0, &gEC[0]), nullptr);
}

// With -1 the clump goes to the data space's resolved slot; with a system, to
// that system's slot at the data space's effective priority.
TEST_F(ExecTest, CondSchedClmpPicksTheSlot) {
    Engine e(WorkersOn({2, 3}));
    ASSERT_EQ(e.err, mgNoErr);
    TestDataSpace t(kVIKindStandard, 2, kRoom);
    t.ds()->resolvedSlot = 2;
    ASSERT_EQ(ThMutexCreate(&t.ds()->entry.dsRights, "dsRights"), mgNoErr);
    Script s{"S", 0}, u{"U", 0};
    auto where = [](QE *qe, int32) { gLog->Add("slot" + std::to_string(qe->ec->slot)); };
    s.action = u.action = where;
    QE *qs = MakeClump(t, 0, &s), *qu = MakeClump(t, 1, &u);
    qs->shortCount = qu->shortCount = 1;
    CondSchedClmp(qs, -1);
    // Waits for S's two lines first, because the next clump runs on another worker and could
    // overtake it.
    ASSERT_TRUE(log.WaitFor(2));
    // Effective priority 2 in the standard system is slot 3.
    CondSchedClmp(qu, 1);
    ASSERT_TRUE(log.WaitFor(4));
    EXPECT_EQ(log.Lines(), (Lines{"slot2", "S0", "slot3", "U0"}));
    // The test created this mutex, so it destroys it and clears the field before the data space is
    // torn down.
    ThMutexDestroy(t.ds()->entry.dsRights);
    t.ds()->entry.dsRights = nullptr;
}

// ---- The C routine of normal VIs ----

struct UserEvent {
    intptr_t window;
    int32 subCode;
    intptr_t a1;
};
std::vector<UserEvent> gEvents;
// Keeps the first three arguments of each posted event, so the test can count the events and tell
// a done event from others.
intptr_t RecordUserEvent(intptr_t window, int32 subCode, intptr_t a1, intptr_t, intptr_t,
                         intptr_t, intptr_t, int32, int32) {
    gEvents.push_back({window, subCode, a1});
    return window;
}

struct DiagramSeen {
    DataSpace *r15 = nullptr;
    QE *qe = nullptr;
    intptr_t ec = 0, flag = 0, four = 0;
    int32 entries = 0;
} gDiagram;

// The address at which the diagram resumes. Its Skidoodle call brings the run back into the C
// routine, now in phase 4, which posts the done event.
extern "C" QBCodeAddr DiagramEnd(QE *qe) { return Skidoodle(qe); }
// The VI's code: records how it was entered, yields once, then finishes
// through Skidoodle.
extern "C" QBCodeAddr Diagram(QE *qe, intptr_t ec, intptr_t flag, intptr_t four) {
    gDiagram.r15 = CurrentCodeDataSpace();
    gDiagram.qe = qe;
    gDiagram.ec = ec;
    gDiagram.flag = flag;
    gDiagram.four = four;
    gDiagram.entries++;
    // The C routine passes this address on to Exec as a yield, so it ends up in the element's
    // resume field.
    return Addr(DiagramEnd);
}

struct CRoutineCase {
    const char *name;
    bool delegate;
    bool aborting;
    // The delegate is the data space of a VI without code (no code entry)
    // or whose code is not executable: nothing is entered, the run ends.
    bool delegateWithoutEntry = false;
    // This flag and the one above are meant for cases with delegate set: the setup applies them to
    // the delegate alone, while the expectation that nothing is entered reads them in any case.
    bool delegateNotExecutable = false;
};

class CRoutine : public ExecTest, public ::testing::WithParamInterface<CRoutineCase> {};

TEST_P(CRoutine, RunsPhaseZeroThenFourThenDone) {
    const CRoutineCase &c = GetParam();
    Engine e(kUnthreaded);
    ASSERT_EQ(e.err, mgNoErr);
    EngineHooks hooks{};
    hooks.postUserEvent = RecordUserEvent;
    EngineHooks saved = EngineSetHooks(hooks);
    gEvents.clear();
    gDiagram = {};

    TestDataSpace top, other;
    DataSpace *ds = top.ds();
    int32 runFlags[64] = {};
    // A start value that differs from both possible results, 0 and 0xFFFF, so the check proves
    // that the word was written.
    runFlags[kRunFlagsCallerWord] = 0x1234;
    ds->runFlags = runFlags;
    ds->procs.cRoutine = VINormalCRoutine;
    ds->procs.codeEntry = Addr(Diagram);
    DataSpace *code = ds;
    if (c.delegate) {
        ds->delegate = other.dsh;
        other.ds()->procs.codeEntry = c.delegateWithoutEntry ? 0 : Addr(Diagram);
        if (c.delegateNotExecutable) VISetFlags(other.vi, VIGetFlags(other.vi) | kVIFlagNotExecutable);
        // With no entry of its own, the VI can reach Diagram only through the delegate.
        ds->procs.codeEntry = 0;
        code = other.ds();
    }
    const bool enters = !c.aborting && !c.delegateWithoutEntry && !c.delegateNotExecutable;
    QE *own = &ds->ownQE;
    // Exec's first entry thus goes through Skidoodle to the C routine; phase 0 then enters the
    // diagram, unless the run is aborting or there is no code to enter.
    own->resume = Addr(Skidoodle);
    own->runPhase = 0;
    own->abortFlag = c.aborting ? 1 : 0;
    EnqPrEQ(gESysRQs[0], own);

    EXPECT_EQ(Exec(&gEC[0]), 0);
    EngineRestoreHooks(saved);

    if (!enters) {
        EXPECT_EQ(gDiagram.entries, 0);
    } else {
        EXPECT_EQ(gDiagram.entries, 1);
        // The register must hold the data space whose code runs, here the delegate's, while the
        // element stays that of the top VI.
        EXPECT_EQ(gDiagram.r15, code);
        EXPECT_EQ(gDiagram.qe, own);
        EXPECT_EQ(gDiagram.ec, reinterpret_cast<intptr_t>(&gEC[0]));
        EXPECT_EQ(gDiagram.flag, c.delegate ? 0xFFFF : 0);
        EXPECT_EQ(gDiagram.four, 4);
        EXPECT_EQ(runFlags[kRunFlagsCallerWord], c.delegate ? 0xFFFF : 0);
        EXPECT_EQ(own->runPhase, 4);
        EXPECT_EQ(own->homeEC, &gEC[0]);
        EXPECT_EQ(own->resume, Addr(DiagramEnd));
    }
    // Holds for every case: a run that enters nothing still has to report its end, and exactly
    // once.
    ASSERT_EQ(gEvents.size(), 1u);
    EXPECT_EQ(gEvents[0].subCode, kUEvtDone);
    EXPECT_EQ(gEC[0].current, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, CRoutine,
                         ::testing::Values(CRoutineCase{"own", false, false},
                                           CRoutineCase{"delegate", true, false},
                                           CRoutineCase{"aborting", false, true},
                                           CRoutineCase{"delegateWithoutCodeEntry", true, false, true, false},
                                           CRoutineCase{"delegateNotExecutable", true, false, false, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// A clump element, or a phase that only compiled code may be in, never
// enters the code or ends the run.
TEST(CRoutineEdges, OtherPhasesReturnZeroWithoutRunning) {
    EngineHooks hooks{};
    hooks.postUserEvent = RecordUserEvent;
    EngineHooks saved = EngineSetHooks(hooks);
    gEvents.clear();
    gDiagram = {};
    TestDataSpace t(kVIKindStandard, 1, kRoom);
    DataSpace *ds = t.ds();
    ds->procs.codeEntry = Addr(Diagram);
    QE *clump = t.AddClump(0);
    // A clump in phase 0 would look ready to start if the element were not checked; the others
    // pair the entry element with 2 and the VI's own element with 3 and 5.
    struct {
        QE *qe;
        int32 phase;
    } cases[] = {{clump, 0}, {&ds->entry.entryQE, 2}, {&ds->ownQE, 3}, {&ds->ownQE, 5}};
    {
        // Lets the loop go on after an engine assertion, so that every case is tried and the
        // return value of 0 can be checked; its scope ends with the loop.
        ContinueAfterAssert keepGoing;
        for (auto &k : cases) {
            k.qe->runPhase = k.phase;
            EXPECT_EQ(VINormalCRoutine(ds, k.qe), QBCodeAddr(0)) << k.phase;
        }
    }
    EngineRestoreHooks(saved);
    EXPECT_EQ(gDiagram.entries, 0);
    EXPECT_TRUE(gEvents.empty());
}

TEST(ExecMisc, BreakOutClearsTheSliceWords) {
    Engine e(kUnthreaded);
    ASSERT_EQ(e.err, mgNoErr);
    // Both words start at 2, so that finding 0 afterwards shows they were cleared and had not been
    // 0 all along.
    gAA.load()->uiCountdown.store(2);
    *gEC[0].yieldWordPtr = 2;
    EXPECT_EQ(BreakOutUIExec(42), 42);
    EXPECT_EQ(gAA.load()->uiCountdown.load(), 0);
    EXPECT_EQ(*gEC[0].yieldWordPtr, 0);
    // The function gets 14 and triples it, so 42 shows that both the argument and the result pass
    // through.
    EXPECT_EQ(CallCINSparc([](intptr_t x) -> intptr_t { return x * 3; }, 14), 42);
    EXPECT_EQ(SingleNodeExec(), 0);
}

}  // namespace
