// The whole way of a VI from its files to a finished run: a top-level VI
// that calls Double.vi, kept in a folder beside it, and the reentrant
// Offset.vi, kept in a VI library, all three made by qbvi from the texts
// and clump sources of tests/exec/loadrun. The top-level VI is opened by
// path, its subVIs are found through the search order and linked, and it
// runs on the engine's threads to its end while the test's thread plays the
// user-interface thread; closing and purging then leave nothing behind.
// The same files damaged in every way qbvi can damage them either fail
// their load, refuse every way of running, or run; a field that qbvi gets
// as an extra statement keeps its value in a run at open.
#include <chrono>
#include <filesystem>
#include <string>

#include "exec/execsys.h"
#include "exec/linker_internal.h"
#include "loader/loader.h"
#include "loader/loadprogress.h"
#include "loader/searchpath.h"
#include "exec/runcontrol.h"
#include "exec/runstate.h"
#include "exec/subvi.h"
#include "vilib/vilibwrite.h"
#include "tests/exec/exectest.h"
#include "tests/loader/loadshelltest.h"
#include "tests/loader/loadtest.h"
#include "tests/loader/enginetest.h"
#include "tests/platform/waitlimit.h"
#include "tests/vilib/vilibtest.h"

namespace {

[[maybe_unused]] ::testing::Environment *const gEngineEnvironment =
    ::testing::AddGlobalTestEnvironment(new EngineEnvironment);

constexpr auto kDeadline = kHangTime;
// Slots of the run-time routine table that the subVI calls of the code use.
constexpr int32 kVIEntranceSlot = 768;
constexpr int32 kVIExitSlot = 771;
constexpr int32 kSubrVIEntranceSlot = 1668;
constexpr int32 kSubrVIExitSlot = 1669;

// Input 17: Double.vi gives 34, Offset.vi 117.
constexpr int32 kInput = 17;
constexpr int32 kExpected = 2 * kInput + kInput + 100;

// The data behind each VI's header, in the order of its text's fields.
struct TopData {
    uint64 skid;
    int32 input, result;
    uint32 doubleDS, offsetDS;
};
struct SubData {
    int32 in, out;
};
struct SubrData {
    uint64 skid;
    int32 in, out, runs;
};
struct SubrCallerData {
    uint64 skid;
    int32 runFlags[31];
    int32 input, result, entered, flagsSeen;
    uint32 subrDS;
};

bool ServeDone() { return RunEvents::ServeDone(kDeadline); }

std::string Built(const char *name) { return std::string(QB_LOADRUN_DIR) + "/" + name; }

// Copies a built VI file to path, making its folder.
void Place(const char *built, const std::string &path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::filesystem::copy_file(Built(built), path, std::filesystem::copy_options::overwrite_existing);
}

// Makes the library at folder/helpers.vpk holding Offset.vi, made from the
// VI file at offset.
void PlaceLibrary(const std::string &folder, const std::string &offset = Built("offset.vi")) {
    std::filesystem::create_directories(folder);
    PathGuard member(folder + "/helpers.vpk/Offset.vi");
    PathGuard file(offset);
    uint8 message[256] = {};
    ASSERT_EQ(AddVPKFile(member, file, nullptr, 0, message), mgNoErr) << PStrText(message);
}

int32 LinkRowsInUse() {
    const LinkTableHdr *h = reinterpret_cast<const LinkTableHdr *>(LinkRowAt(0));
    return h->capacity - h->freeCount;
}

bool Published(const char *name, uint32 cls) {
    const std::string p = PStrOf(name);
    return PublicPresent(P(p), cls, nullptr);
}

template <typename T>
T *Data(UHandle dsh) {
    return reinterpret_cast<T *>(*dsh + sizeof(DataSpace));
}
UHandle SlotDS(uint32 slot) { return HandleSlot::SlotValueToHandle(slot); }

class LoadRun : public ::testing::Test {
protected:
    void SetUp() override {
        fTable.SetClumpInit();
        fTable.Set(kVIEntranceSlot, VIEntrance);
        fTable.Set(kVIExitSlot, VIExit);
        fTable.Set(kSubrVIEntranceSlot, SubrVIEntrance);
        fTable.Set(kSubrVIExitSlot, SubrVIExit);
        EngineHooks hooks{};
        hooks.postUserEvent = RunEvents::Post;
        fSavedHooks = EngineSetHooks(hooks);
        RunEvents::Clear();
        // The top-level VI's folder and everything below it, nothing else.
        PathGuard topvi("/<topvi>/*");
        ASSERT_EQ(SetVISearchPath(&topvi.p, 1), mgNoErr);
        fVIs = VIsInMemoryCount();
        fRows = LinkRowsInUse();
    }
    void TearDown() override {
        // A test that stopped half-way leaves nothing to the next.
        if (fTop) CloseInstrument(fTop, 0, 0, 1);
        PurgeTestSet(0);
        EXPECT_EQ(ResetVISearchPath(), mgNoErr);
        EngineRestoreHooks(fSavedHooks);
        CleanUpArchive();
    }

    // Opens the top-level VI at path, runs it with Go to its end and
    // checks its result; the VI stays open (fTop).
    void OpenAndRun(const std::string &path) {
        ASSERT_EQ(OpenInstrument(NewPath(path), &fTop, 0), 0);
        ASSERT_NE(fTop, nullptr);
        ASSERT_EQ(VIExecState(fTop), kVIStateIdle);
        UHandle dsh = VIGetOwnDS(fTop);
        ASSERT_NE(dsh, nullptr);
        TopData *top = Data<TopData>(dsh);
        EXPECT_EQ(top->input, kInput);
        ASSERT_NE(top->doubleDS, 0u) << "Double.vi's data space is linked";
        ASSERT_NE(top->offsetDS, 0u) << "a clone of Offset.vi is linked";

        ASSERT_EQ(Go(dsh), 0);
        ASSERT_TRUE(ServeDone());
        EXPECT_EQ(VIExecState(fTop), kVIStateIdle);
        top = Data<TopData>(dsh);
        EXPECT_EQ(top->result, kExpected);
        EXPECT_EQ(Data<SubData>(SlotDS(top->doubleDS))->out, 2 * kInput);
        EXPECT_EQ(Data<SubData>(SlotDS(top->offsetDS))->out, kInput + 100);
    }

    // Closes the top-level VI and purges the subVIs it left in memory: the
    // VIs in memory are those before the load (the start-up's clipboard VI)
    // and the linker holds nothing of the three.
    void CloseAndPurge() {
        CloseInstrument(fTop, 0, 0, 0);
        fTop = nullptr;
        PurgeTestSet(0);
        EXPECT_EQ(VIsInMemoryCount(), fVIs);
        for (const char *name : {"Top.vi", "Double.vi", "Offset.vi"}) {
            EXPECT_FALSE(Published(name, kRsrcKindQBIN)) << name;
            EXPECT_FALSE(Published(name, kRsrcKindVIDS)) << name;
        }
        EXPECT_EQ(LinkRowsInUse(), fRows) << "no public or extern is left in the linker";
    }

    UHandle Sub(const char *name) {
        for (int32 i = 0; i < VIsInMemoryCount(); i++) {
            UHandle vi = VIInMemoryAt(i);
            if (PStrText(VIGetName(vi)) == name) return vi;
        }
        return nullptr;
    }

    TestRTTable fTable;
    EngineHooks fSavedHooks{};
    ScratchDir fDir;
    SharedScratchDir fTmp;
    TmpDirGuard fTmpGuard{fTmp.path};
    int32 fVIs = 0;
    int32 fRows = 0;
    UHandle fTop = nullptr;
};

// Double.vi lies in the folder recorded for it, Offset.vi in the library
// recorded for it: both are found as recorded, linked, and the run adds
// their results. The library member is marked as such, the reentrant VI's
// call site has a clone of its own whose caller is the top-level VI's data
// space, and the shared subVI's own data space serves its call site.
TEST_F(LoadRun, SubVIsFoundAsRecordedRunToTheirSum) {
    Place("top.vi", fDir / "Top.vi");
    Place("double.vi", fDir / "sub/Double.vi");
    PlaceLibrary(fDir.path);

    OpenAndRun(fDir / "Top.vi");
    UHandle dbl = Sub("Double.vi"), off = Sub("Offset.vi");
    ASSERT_NE(dbl, nullptr);
    ASSERT_NE(off, nullptr);
    EXPECT_EQ(PathText(VIGetPath(dbl)), fDir / "sub/Double.vi");
    EXPECT_EQ(PathText(VIGetPath(off)), fDir / "helpers.vpk/Offset.vi");
    EXPECT_EQ(VIGetLoadFlags(dbl) & kVILoadFromLibrary, 0u);
    EXPECT_NE(VIGetLoadFlags(off) & kVILoadFromLibrary, 0u);
    EXPECT_NE(VIGetFlags(off) & kVIFlagReentrant, 0u);
    EXPECT_EQ(VIExecState(dbl), kVIStateIdle);

    const TopData *top = Data<TopData>(VIGetOwnDS(fTop));
    EXPECT_EQ(SlotDS(top->doubleDS), VIGetOwnDS(dbl));
    UHandle clone = SlotDS(top->offsetDS);
    EXPECT_NE(clone, VIGetOwnDS(off));
    EXPECT_EQ(reinterpret_cast<DataSpace *>(*clone)->callerDS, VIGetOwnDS(fTop));
    EXPECT_EQ(Data<SubData>(VIGetOwnDS(off))->out, 0) << "the reentrant VI's own data space did not run";
    CloseAndPurge();
}

// The files have moved away from the folders the top-level VI recorded:
// the search path's "<topvi>/*" walks the top-level VI's folder tree and
// finds Double.vi in a subfolder and Offset.vi inside a library there.
TEST_F(LoadRun, MovedSubVIsFoundThroughTheSearchPath) {
    Place("top.vi", fDir / "app/Top.vi");
    Place("double.vi", fDir / "app/parts/more/Double.vi");
    PlaceLibrary(fDir / "app/libs");

    OpenAndRun(fDir / "app/Top.vi");
    UHandle dbl = Sub("Double.vi"), off = Sub("Offset.vi");
    ASSERT_NE(dbl, nullptr);
    ASSERT_NE(off, nullptr);
    EXPECT_EQ(PathText(VIGetPath(dbl)), fDir / "app/parts/more/Double.vi");
    EXPECT_EQ(PathText(VIGetPath(off)), fDir / "app/libs/helpers.vpk/Offset.vi");
    EXPECT_NE(VIGetLoadFlags(off) & kVILoadFromLibrary, 0u);
    CloseAndPurge();
}

// A second open, run, close and purge of the same files leaves exactly the
// handles the first left: nothing of a load survives its purge.
TEST_F(LoadRun, RepeatedRunsLeaveNoHandles) {
    Place("top.vi", fDir / "Top.vi");
    Place("double.vi", fDir / "sub/Double.vi");
    PlaceLibrary(fDir.path);

    OpenAndRun(fDir / "Top.vi");
    CloseAndPurge();
    const int32 live = Allocated();
    OpenAndRun(fDir / "Top.vi");
    CloseAndPurge();
    EXPECT_EQ(Allocated(), live);
}

// ---- Defaults given to qbvi ----

// The field given and its value reach qbvi as an extra statement (-e): the
// value is in the data space's defaults, and the run at open (flag 0x4000)
// reads it.
TEST_F(LoadRun, AFieldGivenAsAnExtraStatementHasItsValueInTheRunAtOpen) {
    struct GivenData {
        uint64 skid;
        int32 result, given;
    };
    Place("given.vi", fDir / "Given.vi");
    ASSERT_EQ(OpenInstrument(NewPath(fDir / "Given.vi"), &fTop, 0), 0);
    ASSERT_NE(fTop, nullptr);
    ASSERT_TRUE(ServeDone()) << "the VI ran when opened";
    const GivenData *data = Data<GivenData>(VIGetOwnDS(fTop));
    EXPECT_EQ(data->given, 41);
    EXPECT_EQ(data->result, 42);
}

// ---- Damaged files ----

int32 gRunOnlyErrs = 0;
void CountRunOnlyErrs(UHandle) { gRunOnlyErrs++; }

// Each line of damaged.txt through the program's own loader and run
// paths: Top.vi opened to run when opened, its subVIs found beside it. It
// does not load (the alert gives its load error); or it loads and refuses
// every way of running it (at open, the Run and Run Continuously commands,
// Go) with the error for a VI that cannot run; or its run at open ends with
// the sum. Never an assertion; every variant leaves nothing loaded.
class DamagedRun : public LoadRun {
protected:
    void SetUp() override {
        LoadRun::SetUp();
        EngineHooks hooks{};
        hooks.showVIRunOnlyErrs = CountRunOnlyErrs;
        fSavedRunOnly = EngineSetHooks(hooks);
    }
    void TearDown() override {
        EngineRestoreHooks(fSavedRunOnly);
        LoadRun::TearDown();
    }

    static std::string Damaged(const std::string &name) { return std::string(QB_DAMAGED_DIR) + "/" + name + ".vi"; }
    static void PlaceFile(const std::string &from, const std::string &path) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::filesystem::copy_file(from, path, std::filesystem::copy_options::overwrite_existing);
    }

    EngineHooks fSavedRunOnly{};
    LoaderShellScope fAlerts{[] {
        LoaderShellServices s{};
        s.oneButtonAlert = RecordAlert;
        return s;
    }()};
};

TEST_F(DamagedRun, EachFileFailsItsLoadRefusesToRunOrRuns) {
    for (const Variant &v : ReadVariants(QB_DAMAGED_LIST, 40)) {
        SCOPED_TRACE(v.name);
        auto damaged = [&](const char *vi) { return v.name.rfind(vi, 0) == 0; };
        PlaceFile(Damaged(damaged("top_") ? v.name : "top_whole"), fDir / "Top.vi");
        PlaceFile(Damaged(damaged("double_") ? v.name : "double_whole"), fDir / "sub/Double.vi");
        std::filesystem::remove_all(fDir / "helpers.vpk");
        PlaceLibrary(fDir.path, damaged("offset_") ? Damaged(v.name) : Built("offset.vi"));
        gAlerts.clear();
        gRunOnlyErrs = 0;
        RunEvents::Clear();

        const int32 opened = OpenInstrument(NewPath(fDir / "Top.vi"), &fTop, 0);
        if (v.loadError == 0) {
            ASSERT_EQ(opened, 0);
            ASSERT_NE(fTop, nullptr);
            ASSERT_TRUE(ServeDone()) << "the VI ran when opened";
            EXPECT_EQ(VIExecState(fTop), kVIStateIdle);
            EXPECT_EQ(Data<TopData>(VIGetOwnDS(fTop))->result, kExpected);
            EXPECT_EQ(gRunOnlyErrs, 0);
        } else if (v.loadError == kRunErrBadVI) {
            ASSERT_EQ(opened, 0);
            ASSERT_NE(fTop, nullptr);
            EXPECT_EQ(VIExecState(fTop), kVIStateBad);
            EXPECT_EQ(gRunOnlyErrs, 1) << "the run at open was refused with the reason shown";
            EXPECT_EQ(DoRunCommand(fTop, 0), kRunErrBadVI);
            EXPECT_EQ(gRunOnlyErrs, 2);
            DoFreeRunCommand(fTop);
            EXPECT_EQ(VIGetExecFlags(fTop) & kVIExecRunContinuously, 0u);
            if (UHandle dsh = VIGetOwnDS(fTop)) EXPECT_EQ(Go(dsh), kRunErrBadVI);
            EXPECT_EQ(VIExecState(fTop), kVIStateBad);
            std::lock_guard<std::mutex> guard(RunEvents::lock);
            for (const RunEvents::Event &e : RunEvents::queue) EXPECT_NE(e.code, kUEvtDone) << "a run ended";
        } else {
            EXPECT_EQ(opened, kOpenNoVI);
            EXPECT_EQ(fTop, nullptr);
            EXPECT_EQ(gAlerts.size(), 1u);
            if (!gAlerts.empty())
                EXPECT_EQ(gAlerts[0].rfind("An error occurred loading VI 'Top.vi'.\nQuarbit load error code " +
                                           std::to_string(v.loadError) + ":",
                                       0),
                      0u)
                << gAlerts[0];
        }
        // A run that was not expected is let end, so that the next line
        // starts afresh.
        if (fTop && VIExecState(fTop) == kVIStateActive) EXPECT_TRUE(ServeDone());
        // A refused run gives the VI back to the purge, as a run's end does.
        if (fTop) CloseInstrument(fTop, 0, 0, 0);
        fTop = nullptr;
        PurgeTestSet(0);
        EXPECT_EQ(VIsInMemoryCount(), fVIs);
        EXPECT_EQ(LinkRowsInUse(), fRows) << "no public or extern is left in the linker";
    }
}

// ---- A subroutine-priority VI ----

// Subr.vi, flagged subroutine priority and carrying code, loads with
// priority 5 kept in its record and data space and its slot chosen from the
// row of priority 4; it runs at top level, and SubrCaller.vi's clump runs it
// in place through its busy flag. While the flag is taken, the caller is
// told to retry with bit 0x40000000 of its run-flags word.
TEST_F(LoadRun, ASubroutinePriorityVIWithCodeLoadsRunsAndIsCalled) {
    Place("subrcaller.vi", fDir / "SubrCaller.vi");
    Place("subr.vi", fDir / "Subr.vi");
    ASSERT_EQ(OpenInstrument(NewPath(fDir / "SubrCaller.vi"), &fTop, 0), 0);
    ASSERT_NE(fTop, nullptr);
    EXPECT_EQ(VIExecState(fTop), kVIStateIdle);
    UHandle subr = Sub("Subr.vi");
    ASSERT_NE(subr, nullptr);
    EXPECT_EQ(VIExecState(subr), kVIStateIdle);
    EXPECT_EQ(VIGetFlags(subr) & (kVIFlagNotExecutable | kVIFlagErrorMaskAll), 0u);
    EXPECT_EQ(VIGetPriority(subr), kSubroutinePriority);
    UHandle subrDS = VIGetOwnDS(subr);
    ASSERT_NE(subrDS, nullptr);
    const DataSpace *sds = reinterpret_cast<const DataSpace *>(*subrDS);
    EXPECT_EQ(sds->priority, kSubroutinePriority);
    EXPECT_EQ(sds->effPriority, kSubroutinePriority);
    EXPECT_EQ(sds->byPriority, gESysByPriority[kNumESysPriorities - 1]);
    EXPECT_EQ(sds->resolvedSlot, GetESystemIndex(kNumESysPriorities - 1, -1));
    ASSERT_NE(sds->entry.busyFlag, nullptr);
    EXPECT_EQ(sds->restingQ, nullptr);

    // At top level.
    ASSERT_EQ(Go(subrDS), 0);
    ASSERT_TRUE(ServeDone());
    EXPECT_EQ(VIExecState(subr), kVIStateIdle);
    EXPECT_EQ(Data<SubrData>(subrDS)->out, 15);
    EXPECT_EQ(Data<SubrData>(subrDS)->runs, 1);

    // Called by the caller's clump, busy first, then free.
    UHandle callerDS = VIGetOwnDS(fTop);
    ASSERT_EQ(SlotDS(Data<SubrCallerData>(callerDS)->subrDS), subrDS);
    *reinterpret_cast<DataSpace *>(*subrDS)->entry.busyFlag = 1;
    ASSERT_EQ(Go(callerDS), 0);
    ASSERT_TRUE(ServeDone());
    SubrCallerData *c = Data<SubrCallerData>(callerDS);
    EXPECT_EQ(c->entered, 0);
    EXPECT_EQ(c->result, -2);
    EXPECT_EQ(uint32(c->flagsSeen) & kRunFlagWaitingForSubroutine, kRunFlagWaitingForSubroutine);
    EXPECT_EQ(uint32(c->runFlags[kRunFlagsCallerWord]) & kRunFlagWaitingForSubroutine,
              kRunFlagWaitingForSubroutine);
    EXPECT_EQ(Data<SubrData>(subrDS)->runs, 1) << "a busy subroutine does not run";

    *reinterpret_cast<DataSpace *>(*subrDS)->entry.busyFlag = 0;
    ASSERT_EQ(Go(callerDS), 0);
    ASSERT_TRUE(ServeDone());
    c = Data<SubrCallerData>(callerDS);
    EXPECT_EQ(c->entered, 1);
    EXPECT_EQ(c->result, 21);
    EXPECT_EQ(uint32(c->flagsSeen) & kRunFlagWaitingForSubroutine, 0u);
    EXPECT_EQ(Data<SubrData>(subrDS)->runs, 2);
    EXPECT_EQ(*reinterpret_cast<DataSpace *>(*subrDS)->entry.busyFlag, 0) << "the flag is given back";
    EXPECT_EQ(VIExecState(fTop), kVIStateIdle);

    CloseInstrument(fTop, 0, 0, 0);
    fTop = nullptr;
    PurgeTestSet(0);
    EXPECT_EQ(VIsInMemoryCount(), fVIs);
    EXPECT_EQ(LinkRowsInUse(), fRows);
}

}  // namespace
