// Clumps made by the clump-code tool from C (tests/exec/clumps/counting.c),
// loaded with InitCode against a run-time routine table of the test's own and
// run through Exec on the user-interface context: the init routine reached
// through word 0 and its routine slots, a clump that polls its context's
// yield word and yields, and one that reads and clears the user-interface
// slice word through its patched address.
#include <fstream>
#include <iterator>
#include <vector>

#include "exec/codeblock.h"
#include "exec/dataspace.h"
#include "exec/exechooks.h"
#include "exec/execloop.h"
#include "exec/execsys.h"
#include "platform/occur.h"
#include "tests/exec/exectest.h"

QB_PLATFORM_TESTS(complete);

namespace {

constexpr int32 kLongSlice = 1000;

bool NoEvent() { return false; }

class Clumps : public ::testing::Test {
protected:
    void SetUp() override {
        fTable.SetClumpInit();
        EngineHooks hooks{};
        hooks.eventAvail = NoEvent;
        fSavedHooks = EngineSetHooks(hooks);
        fSavedSlice = gExecSlice;

        fCode = ReadClumpCode(QB_CLUMPS_CODE);
        ASSERT_NE(fCode, nullptr);
        ASSERT_EQ(CodeBlockCheckPlatform(fCode), 0);
    }
    void TearDown() override {
        if (fEngineUp) FinishExec();
        gExecSlice = fSavedSlice;
        EngineRestoreHooks(fSavedHooks);
        DisposeClumpCode(fCode);
    }

    // Starts an engine with only the user-interface context, whose contexts
    // are loaded with slice on every entry, and loads the block into the
    // data space: the clump elements are chained first, so that the init
    // routine numbers them.
    void Load(TestDataSpace &t, int32 slice) {
        ScopedPreferences prefs("*ESys.StdNParallel: 0\n");
        ASSERT_EQ(InitExec(), mgNoErr);
        fEngineUp = true;
        gExecSlice = slice;
        t.AddClump(offsetof(ClumpData, counter));
        t.AddClump(offsetof(ClumpData, slice));
        ASSERT_EQ(InitCode(fCode, t.dsh), mgNoErr);
        ASSERT_EQ(VIGetFlags(t.vi) & kVIFlagNotExecutable, 0u) << "the patch list failed";
        CodeInitCodePtrsMsg(t.dsh);
    }

    static ClumpData *Data(TestDataSpace &t) { return reinterpret_cast<ClumpData *>(*t.dsh + sizeof(DataSpace)); }

    bool InCode(QBCodeAddr a) const {
        const uint8 *copy = CodeBlockCopy(fCode);
        return copy && a > reinterpret_cast<uintptr_t>(copy) &&
               a < reinterpret_cast<uintptr_t>(copy) + uintptr_t(AZGetHandleSize(fCode));
    }

    TestRTTable fTable;
    EngineHooks fSavedHooks{};
    int32 fSavedSlice = 0;
    bool fEngineUp = false;
    UHandle fCode = nullptr;
};

TEST_F(Clumps, InitRoutineInstallsSlotsNumbersClumpsAndTakesEngineAddresses) {
    TestDataSpace t(kVIKindStandard, 1, int32(sizeof(ClumpData)));
    Load(t, kLongSlice);
    DataSpace *ds = t.ds();
    ClumpData *d = Data(t);
    EXPECT_EQ(ds->procs.go, NormalVIGoProc);  // installed through slot 1697
    EXPECT_EQ(ds->nClumpQEs, 2);              // through slot 1664
    EXPECT_EQ(ds->clumpQEs, d->table);
    EXPECT_EQ(d->table[0], &d->counter);
    EXPECT_EQ(d->table[1], &d->slice);
    EXPECT_TRUE(InCode(d->counter.resume));
    EXPECT_TRUE(InCode(d->slice.resume));
    EXPECT_EQ(d->rtTable, gAppRTTable);
    EXPECT_EQ(d->internals, gQBInternals);
}

// With a slice of 0 every poll finds the yield word run out: the clump yields
// after each step and is entered again at the address it returned; with a
// long slice it runs to its end in one entry.
TEST_F(Clumps, CounterPollsTheYieldWordAndYields) {
    struct Case {
        int32 slice;
        int32 target;
        int32 entries;
    } cases[] = {{0, 5, 5}, {kLongSlice, 100000, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.slice);
        TestDataSpace t(kVIKindStandard, 1, int32(sizeof(ClumpData)));
        Load(t, c.slice);
        ClumpData *d = Data(t);
        QBCodeAddr start = d->counter.resume;
        d->target = c.target;
        EnqPrEQ(gESysRQs[0], &d->counter);
        EXPECT_EQ(Exec(&gEC[0]), 0);
        EXPECT_EQ(d->count, c.target);
        EXPECT_EQ(d->entries, c.entries);
        // Each yield returned the clump's own address, where Exec entered it
        // again; it ended on the user-interface context.
        EXPECT_EQ(d->counter.resume, start);
        EXPECT_EQ(d->counter.ec, &gEC[0]);
        EXPECT_EQ(gEC[0].current, nullptr);
        FinishExec();
        fEngineUp = false;
    }
}

// The clump reads the slice word through its patched address and clears it;
// Exec, finding it 0 with no event pending, re-arms it.
TEST_F(Clumps, SliceClumpReadsAndClearsTheUISliceWord) {
    TestDataSpace t(kVIKindStandard, 1, int32(sizeof(ClumpData)));
    Load(t, kLongSlice);
    ClumpData *d = Data(t);
    std::atomic<int32> &word = gAA.load()->uiCountdown;
    word.store(1234);
    EnqPrEQ(gESysRQs[0], &d->slice);
    EXPECT_EQ(Exec(&gEC[0]), 0);
    EXPECT_EQ(d->sliceSeen, 1234);
    int32 rearmed = word.load();
    EXPECT_GT(rearmed, 0);
    EXPECT_LE(rearmed, kLongSlice);
}

}  // namespace
