// A clump that waits on an occurrence, on the engine: Wait.vi, made by qbvi
// from the text and clump source of tests/runtime/waitvi, waits once with
// the waiting helper of clump code (QBWaitOnOccurrence), calling the
// occurrence routines through their slots of the run-time routine table,
// while the test's thread plays the user-interface thread. While it waits
// the clump is on no run queue and runs on no context; the firing of its
// occurrence, its time-out or an abort of the VI queues it again, and its
// code is entered once to start the wait and once when it is over.
#include <chrono>
#include <string>
#include <thread>

#include "exec/execsys.h"
#include "exec/runcontrol.h"
#include "exec/viaccess.h"
#include "exec/virecord.h"
#include "platform/occur.h"
#include "platform/qbthread.h"
#include "tests/loader/enginetest.h"
#include "tests/platform/waitlimit.h"
#include "tests/vilib/vilibtest.h"
#include "wait_offsets.h"

namespace {

[[maybe_unused]] ::testing::Environment *const gEngineEnvironment =
    ::testing::AddGlobalTestEnvironment(new EngineEnvironment);

constexpr auto kDeadline = kHangTime;

// A field of the running VI's data space, read without a lock.
template <typename T>
T Field(UHandle dsh, int32 offset) {
    return __atomic_load_n(reinterpret_cast<T *>(*dsh + offset), __ATOMIC_RELAXED);
}

// The engine's reset wait, from the test's thread: each pass of the wait
// serves the end of the run the abort posts. A wait that outlasts the
// deadline is reported and ended by clearing the abort flags it waits on.
UHandle gAbortedDS = nullptr;
std::chrono::steady_clock::time_point gResetDeadline;

void ResetDialogStep(intptr_t) {
    if (UHandle dsh = RunEvents::TakeDone()) {
        DoneService(dsh);
        return;
    }
    if (std::chrono::steady_clock::now() < gResetDeadline || !gAbortedDS) return;
    ADD_FAILURE() << "the abort did not end the wait";
    DataSpace *ds = reinterpret_cast<DataSpace *>(*gAbortedDS);
    for (QE *e = &ds->ownQE; e; e = e->clumpNext) __atomic_store_n(&e->abortFlag, int16(0), __ATOMIC_RELAXED);
}

// Wait.vi opened from a scratch folder with its time-out set, the engine's
// reset wait served as above.
struct WaitVI : MadeVIs {
    explicit WaitVI(int32 timeout) : MadeVIs(QB_WAITVI_DIR, {{"wait.vi", "Wait.vi"}}, ResetDialogStep) {
        if (vi) *reinterpret_cast<int32 *>(*dsh() + QBVI_timeout) = timeout;
    }
    QE *element() const { return &reinterpret_cast<DataSpace *>(*dsh())->ownQE; }
};

bool RunsOnAContext(const QE *qe) {
    for (int32 i = 0; i < gNECsCreated; i++)
        if (__atomic_load_n(&gEC[i].current, __ATOMIC_RELAXED) == qe) return true;
    return false;
}

bool Listed(const ExecQ *q, const QE *qe) {
    for (const QE *e = q->head; e; e = e->link)
        if (e == qe) return true;
    return false;
}

bool OnARunQueue(const QE *qe) {
    for (int32 i = 0; i < gNTotalExecSystems; i++) {
        PrEQ *preq = &gRQ[i];
        ThMutexGuard lock(preq->qRights);
        if (Listed(preq->mainQ, qe) || Listed(preq->restingQ, qe)) return true;
    }
    return false;
}

// Starts the run and waits until its clump has started its wait and gone
// back to the engine; false at the deadline.
bool StartWaiting(WaitVI &run) {
    if (Go(run.dsh()) != 0) return false;
    const auto end = std::chrono::steady_clock::now() + kDeadline;
    while (!(Field<int32>(run.dsh(), QBVI_waiting) == 1 && !RunsOnAContext(run.element()))) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::yield();
    }
    return true;
}

// Without a time-out only the occurrence ends the wait: meanwhile the clump
// is marked waiting, on no run queue and on no context; the firing, made
// here on another thread than the one that armed the handler, wakes the
// engine's thread, which queues the clump again.
TEST(OccurrenceWait, WaitingClumpIsOffTheRunQueuesUntilItsOccurrenceFires) {
    WaitVI run(-1);
    ASSERT_NE(run.vi, nullptr);
    ASSERT_TRUE(StartWaiting(run)) << "the clump never waited";
    QE *qe = run.element();
    EXPECT_EQ(__atomic_load_n(&qe->waitState, __ATOMIC_ACQUIRE), kQEWaiting);
    EXPECT_EQ(__atomic_load_n(&qe->link, __ATOMIC_RELAXED), nullptr);
    EXPECT_FALSE(OnARunQueue(qe));
    EXPECT_EQ(Field<int32>(run.dsh(), QBVI_entries), 1);

    ASSERT_EQ(Occur(Field<uint32>(run.dsh(), QBVI_occ)), mgNoErr);
    ASSERT_TRUE(RunEvents::ServeDone(kDeadline)) << "the firing did not resume the clump";
    EXPECT_EQ(Field<int32>(run.dsh(), QBVI_entries), 2);
    EXPECT_EQ(Field<int32>(run.dsh(), QBVI_aborted), 0);
    EXPECT_EQ(qe->waitState, kQEReady);
    EXPECT_EQ(VIExecState(run.vi), kVIStateIdle);
}

// The time-out ends a wait on an occurrence that never fires: the clump
// resumes once its time has passed, and not before, and its code is not
// entered in between.
TEST(OccurrenceWait, WaitingClumpResumesAfterItsTime) {
    constexpr int32 kTimeout = 100;
    WaitVI run(kTimeout);
    ASSERT_NE(run.vi, nullptr);
    ASSERT_EQ(Go(run.dsh()), 0);
    ASSERT_TRUE(RunEvents::ServeDone(kDeadline)) << "the time-out did not resume the clump";
    const uint32 started = Field<uint32>(run.dsh(), QBVI_startedAt),
                 resumed = Field<uint32>(run.dsh(), QBVI_resumedAt);
    EXPECT_GE(int32(resumed - started), kTimeout);
    EXPECT_EQ(Field<int32>(run.dsh(), QBVI_entries), 2);
    EXPECT_EQ(Field<int32>(run.dsh(), QBVI_aborted), 0);
    EXPECT_EQ(VIExecState(run.vi), kVIStateIdle);
}

// An abort of the VI ends a wait that nothing else would end: the reset wait
// queues the waiting clump, which disarms its handler and unwinds.
TEST(OccurrenceWait, AbortEndsTheWait) {
    WaitVI run(-1);
    ASSERT_NE(run.vi, nullptr);
    ASSERT_TRUE(StartWaiting(run)) << "the clump never waited";
    gAbortedDS = run.dsh();
    gResetDeadline = std::chrono::steady_clock::now() + kDeadline;
    EXPECT_EQ(ResetVI(run.dsh()), 0);
    gAbortedDS = nullptr;
    EXPECT_EQ(VIExecState(run.vi), kVIStateIdle);
    EXPECT_EQ(Field<int32>(run.dsh(), QBVI_aborted), 1);
    EXPECT_EQ(Field<int32>(run.dsh(), QBVI_entries), 2);
}

}  // namespace
