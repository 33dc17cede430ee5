// Tests of the priority queue and the run queue: order by priority and
// arrival, removal with the tails kept right, rotation of a yielding clump,
// resting elements, and the checks on elements given twice.
#include <initializer_list>
#include <vector>

#include "exec/execsys.h"
#include "tests/exec/exectest.h"

QB_PLATFORM_TESTS(complete);

namespace {

constexpr int32 kClumps = 8;

// Clump elements of one data space; each enqueue takes the priority given,
// through the data space's effective priority as the engine does.
class QueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(fDS.dsh, nullptr);
        for (int32 i = 0; i < kClumps; i++) fQE[i] = fDS.AddClump(i * int32(sizeof(QE)));
    }
    void TearDown() override {
        DisposeExecQ(fQ);
        DisposePrEQ(&fRun);
    }

    void Enq(ExecQ *q, int32 i, int16 priority) {
        fDS.ds()->effPriority = priority;
        EnQUnprotected(q, fQE[i]);
    }
    // Enqueues clumps 0, 1, ... (from first on) with the priorities in turn.
    void EnqAll(ExecQ *q, int32 first, std::initializer_list<int16> priorities) {
        for (int16 p : priorities) Enq(q, first++, p);
    }
    // Dequeues everything and gives the clump numbers in order.
    std::vector<int32> Drain(ExecQ *q) {
        std::vector<int32> out;
        while (QE *qe = DeQUnprotected(q)) {
            EXPECT_EQ(qe->link, nullptr);
            out.push_back(Index(qe));
        }
        return out;
    }
    int32 Index(const QE *qe) const {
        for (int32 i = 0; i < kClumps; i++)
            if (fQE[i] == qe) return i;
        return -1;
    }
    void MakeRunQueue() {
        fRun = PrEQ{};
        ASSERT_EQ(InitPrEQ(&fRun, "PrEQ for test", 1, 2), mgNoErr);
    }

    TestDataSpace fDS{kVIKindStandard, 1, kClumps * int32(sizeof(QE))};
    QE *fQE[kClumps] = {};
    ExecQ *fQ = nullptr;
    PrEQ fRun{};
    EC fEC = [] {
        EC ec{};
        ec.keepRunning = 1;
        return ec;
    }();
};

TEST_F(QueueTest, HigherPriorityFirstThenArrivalOrder) {
    ASSERT_EQ(InitExecQ(&fQ, 5), mgNoErr);
    EnqAll(fQ, 0, {1, 3, 1});
    EXPECT_EQ(fQE[1]->qPriority, 3);
    EXPECT_EQ(Drain(fQ), (std::vector<int32>{1, 0, 2}));
    EXPECT_EQ(fQ->head, nullptr);
    for (int32 k = 0; k <= 5; k++) EXPECT_EQ(fQ->tail[k], &fQ->head) << k;

    // Emptied, the queue orders new arrivals as a fresh one.
    EnqAll(fQ, 3, {0, 4, 2, 4, 0});
    EXPECT_EQ(Drain(fQ), (std::vector<int32>{4, 6, 5, 3, 7}));
}

TEST_F(QueueTest, PrioritiesAboveTheLevelsShareTheTopLevel) {
    ASSERT_EQ(InitExecQ(&fQ, 1), mgNoErr);
    EnqAll(fQ, 0, {0, 3, 1, 0, 4});
    EXPECT_EQ(Drain(fQ), (std::vector<int32>{1, 2, 4, 0, 3}));
}

// After each removal the tails must still be right: elements enqueued later
// land where their priority puts them.
TEST_F(QueueTest, RemovalKeepsTheOrderOfLaterArrivals) {
    struct Case {
        const char *what;
        int32 remove;
        int32 removed;
        std::vector<int32> order;
    };
    // Queue before removal: 1 (3), 0 (1), 2 (1); then 5 (3), 6 (1), 7 (0) arrive.
    const Case cases[] = {
        {"the head", 1, 1, {5, 0, 2, 6, 7}},
        {"the middle", 0, 1, {1, 5, 2, 6, 7}},
        {"the tail", 2, 1, {1, 5, 0, 6, 7}},
        {"an element in no queue", 3, 0, {1, 5, 0, 2, 6, 7}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(InitExecQ(&fQ, 5), mgNoErr);
        Enq(fQ, 0, 1);
        Enq(fQ, 1, 3);
        Enq(fQ, 2, 1);
        fQE[3]->qPriority = 1;
        EXPECT_EQ(RemQUnprotected(fQ, fQE[c.remove]), c.removed);
        EXPECT_EQ(fQE[c.remove]->link, nullptr);
        Enq(fQ, 5, 3);
        Enq(fQ, 6, 1);
        Enq(fQ, 7, 0);
        EXPECT_EQ(Drain(fQ), c.order);
        DisposeExecQ(fQ);
        fQ = nullptr;
    }
}

TEST_F(QueueTest, RemovalOfTheOnlyElementEmptiesTheQueue) {
    ASSERT_EQ(InitExecQ(&fQ, 5), mgNoErr);
    Enq(fQ, 0, 2);
    EXPECT_EQ(RemQUnprotected(fQ, fQE[0]), 1);
    EXPECT_EQ(RemQUnprotected(fQ, fQE[0]), 0);
    EXPECT_EQ(fQ->head, nullptr);
    for (int32 k = 0; k <= 5; k++) EXPECT_EQ(fQ->tail[k], &fQ->head) << k;
}

TEST_F(QueueTest, AnElementGivenTwiceIsRefused) {
    ASSERT_EQ(InitExecQ(&fQ, 5), mgNoErr);
    Enq(fQ, 0, 1);
    Enq(fQ, 1, 1);
    {
        ContinueAfterAssert keepGoing;
        Enq(fQ, 0, 1);  // linked in the middle
        Enq(fQ, 1, 1);  // the last element
        QE stray{};     // no magic word
        stray.ds = fDS.ds();
        EnQUnprotected(fQ, &stray);
    }
    EXPECT_EQ(Drain(fQ), (std::vector<int32>{0, 1}));
}

TEST_F(QueueTest, RunQueueNamesItsMutexAndEventAndKeepsAGivenEvent) {
    MakeRunQueue();
    EXPECT_EQ(fRun.magic, kMagicPREQ);
    EXPECT_EQ(fRun.slot, 2);
    EXPECT_NE(fRun.qRights, nullptr);
    EXPECT_NE(fRun.qeAvail, nullptr);
    EXPECT_EQ(fRun.mainQ->levels, 5);
    EXPECT_EQ(fRun.restingQ->levels, 1);
    DisposePrEQ(&fRun);
    EXPECT_EQ(fRun.mainQ, nullptr);

    // Unthreaded: no mutex and no event, but one that comes with the record stays.
    ThEvent given = nullptr;
    ASSERT_EQ(ThEventCreate(&given, "given", 0), mgNoErr);
    fRun = PrEQ{};
    fRun.qeAvail = given;
    ASSERT_EQ(InitPrEQ(&fRun, nullptr, 0, 0), mgNoErr);
    EXPECT_EQ(fRun.qRights, nullptr);
    EXPECT_EQ(fRun.qeAvail, given);
    fRun.qeAvail = nullptr;
    DisposePrEQ(&fRun);
    EXPECT_EQ(ThEventDestroy(given), mgNoErr);
}

TEST_F(QueueTest, RunQueueSignalsEveryEnqueueAndLeftOverWork) {
    MakeRunQueue();
    EC ec{};
    ec.keepRunning = 1;
    fDS.ds()->effPriority = 1;
    EnqPrEQ(&fRun, fQE[0]);
    EnqPrEQ(&fRun, fQE[1]);
    EXPECT_EQ(RemPrEQ(&fRun, fQE[1]), 1);
    EXPECT_EQ(RemPrEQ(&fRun, fQE[1]), 0);
    // The worker's wait returns at once (signalled), and so does the next.
    EnqPrEQ(&fRun, fQE[1]);
    EXPECT_EQ(DeqPrEQ(&fRun, 1, &ec), fQE[0]);
    EXPECT_EQ(DeqPrEQ(&fRun, 1, &ec), fQE[1]);
    EXPECT_EQ(DeqPrEQ(&fRun, 0, &ec), nullptr);

    // Told to stop, a worker gets nothing and passes the signal on.
    ec.keepRunning = 0;
    EnqPrEQ(&fRun, fQE[2]);
    EXPECT_EQ(DeqPrEQ(&fRun, 1, &ec), nullptr);
    EXPECT_EQ(DeqPrEQ(&fRun, 1, &ec), nullptr);
    EXPECT_EQ(RemPrEQ(&fRun, fQE[2]), 1);
}

TEST_F(QueueTest, RotationLetsAnEqualOrHigherHeadRunNext) {
    MakeRunQueue();
    struct Case {
        int16 head;
        int16 running;
        bool headRuns;
    };
    const Case cases[] = {{0, 1, false}, {1, 1, true}, {3, 1, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "head " << c.head << ", running " << c.running);
        fDS.ds()->effPriority = c.running;
        EnqPrEQ(&fRun, fQE[1]);
        ASSERT_EQ(DeqPrEQ(&fRun, 0, &fEC), fQE[1]);
        fDS.ds()->effPriority = c.head;
        EnqPrEQ(&fRun, fQE[0]);
        EnqPrEQ(&fRun, fQE[2]);
        QE *next = RotPrEQ(&fRun, fQE[1]);
        std::vector<int32> rest = Drain(fRun.mainQ);
        if (c.headRuns) {
            EXPECT_EQ(next, fQE[0]);
            // The yielded clump goes behind the clumps of its own priority.
            EXPECT_EQ(rest, (std::vector<int32>{2, 1}));
        } else {
            EXPECT_EQ(next, fQE[1]);
            EXPECT_EQ(rest, (std::vector<int32>{0, 2}));
        }
    }
    // Nothing waiting: the clump goes on at once.
    EXPECT_EQ(RotPrEQ(&fRun, fQE[1]), fQE[1]);
    EXPECT_EQ(fRun.mainQ->head, nullptr);
}

TEST_F(QueueTest, RestingElementsWaitForAnEmptyMainQueueOrEverySecondRotation) {
    MakeRunQueue();
    EC running{};
    running.magic = kMagicECTX;
    running.runQueue = &fRun;
    running.keepRunning = 1;
    fDS.ds()->effPriority = 1;
    fQE[0]->ec = &running;
    fQE[1]->ec = &running;
    Rest(fQE[0]);
    EXPECT_EQ(fRun.resting, 1);
    EnqPrEQ(&fRun, fQE[2]);
    // The main queue comes first; the resting element when it is empty.
    EXPECT_EQ(DeqPrEQ(&fRun, 0, &running), fQE[2]);
    EXPECT_EQ(DeqPrEQ(&fRun, 0, &running), fQE[0]);
    EXPECT_EQ(fRun.resting, 0);

    // An aborting element does not rest.
    fQE[1]->abortFlag = 1;
    Rest(fQE[1]);
    EXPECT_EQ(fRun.resting, 0);
    EXPECT_EQ(fRun.mainQ->head, fQE[1]);
    EXPECT_EQ(DeqPrEQ(&fRun, 0, &running), fQE[1]);

    // A yielding clump of the same priority: the first rotation only flips
    // the toggle, the second brings the resting element back and runs it.
    Rest(fQE[0]);
    EXPECT_EQ(RotPrEQ(&fRun, fQE[3]), fQE[3]);
    EXPECT_EQ(fRun.rotation, 1);
    EXPECT_EQ(fRun.resting, 1);
    EXPECT_EQ(RotPrEQ(&fRun, fQE[3]), fQE[0]);
    EXPECT_EQ(fRun.rotation, 0);
    EXPECT_EQ(fRun.resting, 0);
    EXPECT_EQ(Drain(fRun.mainQ), (std::vector<int32>{3}));
}

}  // namespace
