// Tests of the clean-up table: registration and its refusals (duplicates,
// modes 4 and 5 from the VI's own clump, a table that cannot grow), which
// entries the stop, the reset and the exit call, registration from a running
// clump and by VI name, and the growth of the table.
#include "exec/cleanup.h"

#include <algorithm>
#include <string>

#include "exec/execsys.h"
#include "tests/exec/exectest.h"

QB_PLATFORM_TESTS(complete);

namespace {

// The calls a procedure received: its user data is a tag, each call appends
// the tag.
std::string gCalls;
void Record(intptr_t tag) { gCalls += char(tag); }
void Other(intptr_t tag) { gCalls += char(tag + 'A' - 'a'); }

// The engine with the user-interface context only, so that the calling
// thread has a context whose current clump a test can set.
class CleanupTable : public ::testing::Test {
protected:
    void SetUp() override {
        gCalls.clear();
        ScopedPreferences prefs("*ESys.StdNParallel: 0\n");
        ASSERT_EQ(InitExec(), mgNoErr);
        fEngineUp = true;
        ASSERT_NE(GetCurrentEC(), nullptr);
    }
    void TearDown() override {
        if (fEngineUp) FinishExec();
    }
    // Makes qe the clump the calling thread runs, for one scope.
    struct Running {
        EC *ec = GetCurrentEC();
        QE *saved = ec->current;
        explicit Running(QE *qe) { ec->current = qe; }
        ~Running() { ec->current = saved; }
    };
    bool fEngineUp = false;
};

TEST_F(CleanupTable, DuplicatesAreRefusedAndRemovalFreesTheEntry) {
    TestDataSpace t;
    EXPECT_EQ(CoreRTSetCleanupProc(t.vi, t.dsh, Record, 'a', kCleanupOnStop), 1);
    EXPECT_EQ(CoreRTSetCleanupProc(t.vi, t.dsh, Record, 'a', kCleanupOnStop), 0) << "duplicate";
    EXPECT_EQ(CoreRTSetCleanupProc(t.vi, t.dsh, Record, 'a', kCleanupOnReset), 0)
        << "the mode does not make it another entry";
    EXPECT_EQ(CoreRTSetCleanupProc(t.vi, t.dsh, Record, 'b', kCleanupOnStop), 1) << "other data";
    EXPECT_EQ(CoreRTSetCleanupProc(t.vi, nullptr, Record, 'a', kCleanupOnStop), 1)
        << "other data space";
    EXPECT_EQ(CoreRTSetCleanupProc(t.vi, t.dsh, nullptr, 'c', kCleanupOnStop), 0) << "no procedure";
    EXPECT_EQ(CleanupEntriesInUse(), 3);

    EXPECT_EQ(CoreRTSetCleanupProc(nullptr, nullptr, Record, 'b', kCleanupRemove), 1);
    EXPECT_EQ(CoreRTSetCleanupProc(nullptr, nullptr, Record, 'b', kCleanupRemove), 0);
    EXPECT_EQ(CleanupEntriesInUse(), 2);
    EXPECT_EQ(CoreRTSetCleanupProc(t.vi, t.dsh, Record, 'b', kCleanupOnStop), 1)
        << "registered again once removed";

    CallCleanupProcs(t.dsh);
    std::sort(gCalls.begin(), gCalls.end());
    EXPECT_EQ(gCalls, "aab");
    EXPECT_EQ(CleanupEntriesInUse(), 0);
}

// Stop, reset and exit each call the entries of their modes, in table
// order, and free them; the exit calls every entry left exactly once.
TEST_F(CleanupTable, ModesChooseWhoCallsTheEntry) {
    TestDataSpace t, other;
    UHandle clone = DSNewHClr(int32(sizeof(DataSpace)));
    ASSERT_NE(clone, nullptr);
    reinterpret_cast<DataSpace *>(*clone)->viRecord = t.vi;
    const struct {
        UHandle vi, dsh;
        int32 mode;
        char tag;
    } entries[] = {
        {nullptr, t.dsh, kCleanupOnExit, 'a'},
        {t.vi, t.dsh, kCleanupOnStop, 'b'},
        {t.vi, nullptr, kCleanupOnReset, 'c'},
        {t.vi, nullptr, kCleanupOnStopOther, 'd'},
        {t.vi, t.dsh, kCleanupOnResetOther, 'e'},
        {t.vi, clone, kCleanupOnStop, 'f'},
        {other.vi, other.dsh, kCleanupOnStop, 'g'},
        {t.vi, t.dsh, kCleanupOnExit, 'h'},
    };
    for (const auto &e : entries)
        ASSERT_EQ(CoreRTSetCleanupProc(e.vi, e.dsh, Record, e.tag, e.mode), 1) << e.tag;

    CallCleanupProcs(t.dsh);
    EXPECT_EQ(gCalls, "bd") << "modes 2 and 4 of the VI, for this data space or any";
    CallCleanupProcs(t.dsh);
    EXPECT_EQ(gCalls, "bd") << "called entries are gone";
    CallResetCleanupProcs(clone);
    EXPECT_EQ(gCalls, "bdc") << "modes 3 and 5; e names another data space";
    CallResetCleanupProcs(t.dsh);
    EXPECT_EQ(gCalls, "bdce");
    CallResetCleanupProcs(nullptr);
    EXPECT_EQ(gCalls, "bdce") << "no data space: nothing to reset";

    gCalls.clear();
    CallCleanupProcs(nullptr);
    EXPECT_EQ(gCalls, "afgh") << "the exit calls every entry left, whatever its mode";
    CallCleanupProcs(nullptr);
    EXPECT_EQ(gCalls, "afgh") << "each once";
    DSDisposeHandle(clone);
}

// A clump registers for its hierarchy: mode 1 for its own data space (exit
// only), others for the top-level run's VI; modes 4 and 5 not for the VI
// whose clump asks. Without a running clump it is a broken invariant.
TEST_F(CleanupTable, RegistrationFromARunningClump) {
    TestDataSpace top, sub;
    top.ds()->inUse = 1;
    top.ds()->entry.owner = &top.ds()->ownQE;
    sub.ds()->inUse = 1;
    sub.ds()->entry.owner = &top.ds()->ownQE;
    QE *subClump = sub.AddClump(0);
    {
        Running inSub(subClump);
        EXPECT_EQ(RTSetCleanupProc(Record, 'a', kCleanupOnExit), 1);
        EXPECT_EQ(RTSetCleanupProc(Record, 'b', kCleanupOnStop), 1);
        EXPECT_EQ(RTSetCleanupProc(Record, 'c', kCleanupOnResetOther), 1)
            << "the top-level VI is not the asking clump's";
        EXPECT_EQ(RTSetCleanupProc(Record, 'b', kCleanupOnStop), 0) << "duplicate";
    }
    {
        Running inTop(&top.ds()->ownQE);
        EXPECT_EQ(RTSetCleanupProc(Other, 'd', kCleanupOnStopOther), 0) << "its own VI";
        EXPECT_EQ(RTSetCleanupProc(Other, 'd', kCleanupOnStop), 1);
    }
    {
        sub.ds()->inUse = 0;
        Running idle(subClump);
        EXPECT_EQ(RTSetCleanupProc(Other, 'e', kCleanupOnStop), 0) << "no top-level run";
        EXPECT_EQ(RTSetCleanupProc(Record, 'c', kCleanupRemove), 1);
    }
    {
        Running none(nullptr);
        EXPECT_TRUE(Asserts([] { EXPECT_EQ(RTSetCleanupProc(Other, 'f', kCleanupOnStop), 0); }));
    }

    CallCleanupProcs(sub.dsh);
    EXPECT_EQ(gCalls, "") << "registered for the top-level VI, not the subVI";
    CallCleanupProcs(top.dsh);
    EXPECT_EQ(gCalls, "bD");
    CallCleanupProcs(nullptr);
    EXPECT_EQ(gCalls, "bDa");
}

TEST_F(CleanupTable, ExternalCodeRegistersByVIName) {
    TestDataSpace t;
    EXPECT_EQ(ExtRTSetCleanupProc(reinterpret_cast<ConstPStr>("\004test"), Record, 'a', kCleanupOnStop), 1);
    EXPECT_EQ(ExtRTSetCleanupProc(reinterpret_cast<ConstPStr>("\004TEST"), Record, 'b', kCleanupOnStop), 0)
        << "names match byte for byte";
    EXPECT_EQ(ExtRTSetCleanupProc(nullptr, Record, 'b', kCleanupOnStop), 0);
    CallCleanupProcs(t.dsh);
    EXPECT_EQ(gCalls, "a");
}

// The table grows by 8 entries, keeping the ones it has; when it cannot
// grow the registration is refused and the failure recorded, and it works
// again once memory is there.
TEST_F(CleanupTable, GrowsByEightAndRefusesWhenItCannotGrow) {
    TestDataSpace t;
    int32 n = 0;
    for (; n < 20; n++) ASSERT_EQ(CoreRTSetCleanupProc(t.vi, nullptr, Record, 'a' + n, kCleanupOnStop), 1);
    ASSERT_NE(gCleanTbl, nullptr);
    const int32 capacity = AZGetHandleSize(gCleanTbl) / int32(sizeof(CleanupEntry));
    EXPECT_EQ(capacity % 8, 0);
    for (; n < capacity; n++)
        ASSERT_EQ(CoreRTSetCleanupProc(t.vi, nullptr, Record, 'a' + n, kCleanupOnStop), 1);
    EXPECT_EQ(CleanupEntriesInUse(), capacity);

    MMClearMemFullInfo();
    MMInjectAllocFailure(kMMZoneAZ, 1);
    EXPECT_EQ(CoreRTSetCleanupProc(t.vi, nullptr, Record, '!', kCleanupOnStop), 0);
    EXPECT_TRUE(MMInjectedAllocFailureHappened());
    MMInjectAllocFailure(0, 0);
    EXPECT_TRUE(MMGetMemFullInfo(nullptr)) << "memory full is recorded";
    MMClearMemFullInfo();
    EXPECT_EQ(AZGetHandleSize(gCleanTbl), capacity * int32(sizeof(CleanupEntry)));

    EXPECT_EQ(CoreRTSetCleanupProc(t.vi, nullptr, Record, '!', kCleanupOnStop), 1);
    EXPECT_EQ(AZGetHandleSize(gCleanTbl), (capacity + 8) * int32(sizeof(CleanupEntry)));
    CallCleanupProcs(t.dsh);
    EXPECT_EQ(int32(gCalls.size()), capacity + 1);
    EXPECT_EQ(gCalls.substr(0, 3), "abc") << "table order";
    EXPECT_EQ(gCalls.back(), '!');
}

TEST_F(CleanupTable, TheEngineStopCallsWhatIsLeftAndFreesTheTable) {
    TestDataSpace t;
    ASSERT_EQ(CoreRTSetCleanupProc(t.vi, t.dsh, Record, 'a', kCleanupOnReset), 1);
    FinishExec();
    fEngineUp = false;
    EXPECT_EQ(gCalls, "a");
    EXPECT_EQ(gCleanTbl, nullptr);
}

}  // namespace
