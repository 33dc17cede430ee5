// Tests of unit-access locks: who owns the unit and where every clump is put
// after each acquire, release and withdrawal, for units without an execution
// system and units tied to the instrument I/O system; the lock's making and
// disposal.
#include <functional>
#include <string>

#include "exec/unitaccess.h"
#include "tests/exec/exectest.h"
#include "tests/exec/fakeslots.h"

QB_PLATFORM_TESTS(complete);

namespace {

constexpr int32 kNormalSlot = 2;      // standard system, normal priority
constexpr int32 kHighSlot = 3;        // standard system, above normal
constexpr int32 kInstrNormalSlot = 7; // instrument I/O system, normal priority
constexpr int32 kInstrSystem = 2;

// Where a clump is after a step: nowhere, in the lock's wait queue, or on
// the run queue of a slot (0..25).
constexpr int32 kNowhere = -1;
constexpr int32 kWaiting = 100;

// Three clumps A, B, C, each the own element of a data space of its own,
// whose home is the standard normal slot.
struct UnitFixture : ::testing::Test {
    FakeSlots slots;
    TestDataSpace ds[3];
    UnitAccessRec *rec = nullptr;

    QE *Clump(int32 i) { return &ds[i].ds()->ownQE; }
    void SetUp() override {
        for (int32 i = 0; i < 3; i++) {
            Clump(i)->homeEC = &slots.ec[kNormalSlot];
            Clump(i)->ec = &slots.ec[kNormalSlot];
        }
    }
    void TearDown() override { DisposeUnitAccessRec(rec); }
    int32 Where(const QE *qe) {
        for (QE *e = rec->waitQ->head; e; e = e->link)
            if (e == qe) return kWaiting;
        return slots.SlotHolding(qe);
    }
};

enum Who { A, B, C };

struct Step {
    Who who;
    int32 op;
    int32 runOn;   // the slot whose context runs the clump for this step
    int32 result;
    int32 where;   // where the clump is afterwards
};

struct Case {
    const char *name;
    int32 system;
    int16 priority[3];
    bool aborting[3];
    std::vector<Step> steps;
    int32 owner;       // index of the owner at the end, -1 free
    int32 ownerWhere;  // where the owner is at the end
};

TEST_F(UnitFixture, OwnershipAndPlacementStepByStep) {
    const Case cases[] = {
        {"free unit", -1, {1, 1, 1}, {},
         {{A, kUnitAcquire, kNormalSlot, kUnitOwned, kNowhere}}, A, kNowhere},
        {"acquiring a unit already owned", -1, {1, 1, 1}, {},
         {{A, kUnitAcquire, kNormalSlot, kUnitOwned, kNowhere},
          {A, kUnitAcquire, kNormalSlot, kUnitOwned, kNowhere}}, A, kNowhere},
        // The waiter becomes the owner and goes back to the context it last
        // ran on, not to its home.
        {"waiter handed the unit", -1, {1, 1, 1}, {},
         {{A, kUnitAcquire, kNormalSlot, kUnitOwned, kNowhere},
          {B, kUnitAcquire, kHighSlot, kUnitQueued, kWaiting},
          {A, kUnitRelease, kNormalSlot, kUnitGoOn, kNowhere}}, B, kHighSlot},
        {"highest priority waiter first", -1, {1, 1, 3}, {},
         {{A, kUnitAcquire, kNormalSlot, kUnitOwned, kNowhere},
          {B, kUnitAcquire, kNormalSlot, kUnitQueued, kWaiting},
          {C, kUnitAcquire, kNormalSlot, kUnitQueued, kWaiting},
          {A, kUnitRelease, kNormalSlot, kUnitGoOn, kNowhere}}, C, kNormalSlot},
        // Tied to the instrument system: moved there to acquire, home again
        // at the release.
        {"instrument system move and return", kInstrSystem, {1, 1, 1}, {},
         {{A, kUnitAcquire, kNormalSlot, kUnitQueued, kInstrNormalSlot},
          {A, kUnitAcquire, kInstrNormalSlot, kUnitOwned, kNowhere},
          {A, kUnitRelease, kInstrNormalSlot, kUnitSentHome, kNormalSlot}}, -1, kNowhere},
        {"instrument unit handed to a waiter on the unit's slot", kInstrSystem, {1, 1, 1}, {},
         {{A, kUnitAcquire, kInstrNormalSlot, kUnitOwned, kNowhere},
          {B, kUnitAcquire, kNormalSlot, kUnitQueued, kWaiting},
          {A, kUnitRelease, kInstrNormalSlot, kUnitSentHome, kNormalSlot}}, B, kInstrNormalSlot},
        {"aborting acquire of an owned unit", -1, {1, 1, 1}, {false, true, false},
         {{A, kUnitAcquire, kNormalSlot, kUnitOwned, kNowhere},
          {B, kUnitAcquire, kNormalSlot, kUnitOwned, kNowhere}}, A, kNowhere},
        {"aborting acquire of a free unit", kInstrSystem, {1, 1, 1}, {true, false, false},
         {{A, kUnitAcquire, kNormalSlot, kUnitOwned, kNowhere}}, -1, kNowhere},
        {"double release", -1, {1, 1, 1}, {},
         {{A, kUnitAcquire, kNormalSlot, kUnitOwned, kNowhere},
          {A, kUnitRelease, kNormalSlot, kUnitGoOn, kNowhere},
          {A, kUnitRelease, kNormalSlot, kUnitGoOn, kNowhere}}, -1, kNowhere},
        {"release by another clump changes nothing", -1, {1, 1, 1}, {},
         {{A, kUnitAcquire, kNormalSlot, kUnitOwned, kNowhere},
          {B, kUnitAcquire, kNormalSlot, kUnitQueued, kWaiting},
          {C, kUnitRelease, kNormalSlot, kUnitGoOn, kNowhere}}, A, kNowhere},
        {"withdrawn waiter goes back where it last ran", -1, {1, 1, 1}, {},
         {{A, kUnitAcquire, kNormalSlot, kUnitOwned, kNowhere},
          {B, kUnitAcquire, kHighSlot, kUnitQueued, kWaiting},
          {B, kUnitWithdraw, kHighSlot, kUnitGoOn, kHighSlot},
          {C, kUnitWithdraw, kNormalSlot, kUnitGoOn, kNowhere}}, A, kNowhere},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        rec = AllocStdUnitAccessRec(c.system);
        ASSERT_NE(rec, nullptr);
        for (int32 i = 0; i < 3; i++) {
            ds[i].ds()->effPriority = c.priority[i];
            Clump(i)->abortFlag = c.aborting[i] ? 1 : 0;
        }
        int32 n = 0;
        for (const Step &s : c.steps) {
            SCOPED_TRACE(n++);
            QE *qe = Clump(s.who);
            slots.RunOn(qe, s.runOn);
            EXPECT_EQ(UnitAccess(rec, qe, s.op), s.result);
            EXPECT_EQ(Where(qe), s.where);
        }
        EXPECT_EQ(rec->owner, c.owner < 0 ? nullptr : Clump(c.owner));
        if (c.owner >= 0) {
            EXPECT_EQ(Where(Clump(c.owner)), c.ownerWhere);
        }
        for (int32 i = 0; i < 3; i++) slots.RunOn(Clump(i), kNormalSlot);
        DisposeUnitAccessRec(rec);
        rec = nullptr;
    }
}

TEST_F(UnitFixture, ReleaseWithoutOwnershipPrintsTheDebugLine) {
    rec = AllocStdUnitAccessRec(-1);
    ASSERT_NE(rec, nullptr);
    int32 saved = gDebugging;
    gDebugging = 1;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(UnitAccess(rec, Clump(A), kUnitRelease), kUnitGoOn);
    std::string out = ::testing::internal::GetCapturedStderr();
    gDebugging = saved;
    EXPECT_NE(out.find("releasing unit access it does not have"), std::string::npos) << out;
    EXPECT_EQ(rec->owner, nullptr);
}

TEST_F(UnitFixture, EmptyingTheWaitQueueSendsEveryWaiterHome) {
    rec = AllocStdUnitAccessRec(-1);
    ASSERT_NE(rec, nullptr);
    Clump(B)->homeEC = &slots.ec[kHighSlot];
    Clump(C)->homeEC = nullptr;  // no home context: its data space's slot
    ds[C].ds()->effPriority = 3;
    EXPECT_EQ(UnitAccess(rec, Clump(A), kUnitAcquire), kUnitOwned);
    EXPECT_EQ(UnitAccess(rec, Clump(B), kUnitAcquire), kUnitQueued);
    EXPECT_EQ(UnitAccess(rec, Clump(C), kUnitAcquire), kUnitQueued);
    EmptyUnitWaitQ(rec);
    EXPECT_EQ(rec->waitQ->head, nullptr);
    EXPECT_EQ(rec->owner, Clump(A));
    EXPECT_EQ(slots.SlotHolding(Clump(B)), kHighSlot);
    EXPECT_EQ(slots.SlotHolding(Clump(C)), GetESystemIndex(3, 1));
    // Waiters are not resumed by the lock itself otherwise: the owner's
    // release finds nobody to hand the unit to.
    EXPECT_EQ(UnitAccess(rec, Clump(A), kUnitRelease), kUnitGoOn);
    EXPECT_EQ(rec->owner, nullptr);
}

TEST(UnitAccessRecs, MadeWithTheirQueueMutexAndRoomForTheCallersData) {
    struct Case {
        int32 size, levels, system, withMutex;
        bool made;
        int32 madeLevels;
    } cases[] = {
        {kUnitAccessRecBaseSize, 5, 2, 1, true, 5},
        {kUnitAccessRecBaseSize + 64, 0, -1, 0, true, 1},
        {kUnitAccessRecBaseSize, -3, 1, 1, true, 1},
        {kUnitAccessRecBaseSize, 9, 1, 1, true, 5},
        {kUnitAccessRecBaseSize - 1, 5, 1, 1, false, 0},
        {0, 5, 1, 1, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        UnitAccessRec *rec = AllocUnitAccessRec(c.size, c.levels, c.system, c.withMutex);
        ASSERT_EQ(rec != nullptr, c.made);
        if (!rec) continue;
        EXPECT_EQ(rec->magic, kMagicUACC);
        EXPECT_EQ(rec->system, c.system);
        EXPECT_EQ(rec->owner, nullptr);
        EXPECT_EQ(rec->unitRights != nullptr, c.withMutex != 0);
        ASSERT_NE(rec->waitQ, nullptr);
        EXPECT_EQ(rec->waitQ->levels, c.madeLevels);
        // The caller's bytes behind the record are zeroed and its own.
        uint8 *mine = reinterpret_cast<uint8 *>(rec + 1);
        int32 extra = c.size - kUnitAccessRecBaseSize;
        for (int32 i = 0; i < extra; i++) ASSERT_EQ(mine[i], 0) << i;
        memset(mine, 0xA5, size_t(extra));
        DisposeUnitAccessRec(rec);
    }
    UnitAccessRec *std = AllocStdUnitAccessRec(kInstrSystem);
    ASSERT_NE(std, nullptr);
    EXPECT_EQ(std->waitQ->levels, kExecQMaxLevels);
    EXPECT_NE(std->unitRights, nullptr);
    DisposeUnitAccessRec(std);
    DisposeUnitAccessRec(nullptr);
}

TEST(UnitAccessRecs, EveryAllocationFailureGivesNullAndLeavesNothing) {
    for (int32 n = 1;; n++) {
        ASSERT_LT(n, 20);
        MMInjectAllocFailure(kMMZoneAZ | kMMZoneDS, n);
        UnitAccessRec *rec = AllocStdUnitAccessRec(1);
        bool failed = MMInjectedAllocFailureHappened();
        MMInjectAllocFailure(0, 0);
        if (!failed) {
            ASSERT_NE(rec, nullptr);
            DisposeUnitAccessRec(rec);
            break;
        }
        EXPECT_EQ(rec, nullptr) << n;
        if (rec) DisposeUnitAccessRec(rec);
    }
}

TEST_F(UnitFixture, BrokenCallsAssertAndGoOn) {
    EXPECT_EQ(UnitAccess(nullptr, Clump(A), kUnitAcquire), kUnitGoOn);
    rec = AllocStdUnitAccessRec(-1);
    ASSERT_NE(rec, nullptr);
    EXPECT_TRUE(Asserts([&] { EXPECT_EQ(UnitAccess(rec, Clump(A), 7), kUnitGoOn); }));
    EXPECT_EQ(rec->owner, nullptr);
    rec->magic = 0;
    EXPECT_TRUE(Asserts([&] { EXPECT_EQ(UnitAccess(rec, Clump(A), kUnitAcquire), kUnitGoOn); }));
    EXPECT_TRUE(Asserts([&] { EmptyUnitWaitQ(rec); }));
    EXPECT_EQ(rec->owner, nullptr);
    rec->magic = kMagicUACC;
}

}  // namespace
