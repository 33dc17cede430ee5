// Tests of the VI file loader on VI files that qbvi makes from the texts of
// tests/exec/vi: every resource left out, cut short or overwritten fails
// the load with its load error and alert, or loads with its empty value,
// and leaves nothing in memory; versions around both limits; a VI loaded
// with code is patched, started and runnable; the repairs of a renamed file,
// a broken log binding and out-of-range record words; and the top-level
// entries: a subVI found along the search path, loads stopped or opened
// without what is missing through the progress procedure, and why a
// document opened no VI.
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "exec/dataspace.h"
#include "exec/execsys.h"
#include "exec/linker.h"
#include "exec/linker_internal.h"
#include "loader/linkmethods.h"
#include "loader/linkinfo.h"
#include "loader/loader.h"
#include "exec/panelrecords.h"
#include "exec/runstate.h"
#include "loader/loadhooks.h"
#include "loader/loadprogress.h"
#include "loader/searchpath.h"
#include "loader/vifind.h"
#include "tests/loader/enginetest.h"
#include "tests/exec/exectest.h"
#include "tests/platform/allocfail.h"
#include "tests/loader/loadtest.h"
#include "tests/vilib/vilibtest.h"

namespace {

constexpr int32 kFakeIcon = 7;

// The image layer: a VI file's icon family when it holds an 'ICON' of the
// id, none from the application's file.
MgErr FakeIGet(uint32 file, int32 kind, int32 id, int32 *image, int32) {
    UHandle h = nullptr;
    *image = 0;
    if (kind != 5 || file == gAppFile) return mgErrImageNotFound;
    if (MgErr err = RGet(file, kRsrcKindICON, id, &h)) return err == mgErrMemFull ? err : mgErrImageNotFound;
    *image = kFakeIcon;
    return mgNoErr;
}
void FakeIRelease(int32) {}

// The engine started once, with the application resource file open and the
// image, alert and resource hooks of the tests.
class LoaderEnvironment : public AppFileEnvironment {
public:
    LoaderEnvironment() : AppFileEnvironment(QB_APP_RESOURCE_FILE) {}

protected:
    void AddHooks(EngineHooks &hooks) override {
        hooks.iGet = FakeIGet;
        hooks.iRelease = FakeIRelease;
    }
};
[[maybe_unused]] ::testing::Environment *const gLoaderEnvironment =
    ::testing::AddGlobalTestEnvironment(new LoaderEnvironment);
QB_RECORD_ENGINE_CALLS();

// The progress dialog of these tests: it answers what gDecide says (go on
// while unset); a loading report answers only a stop, and a stop or an
// "open without" stays the answer for the rest of the top-level load.
int32 (*gDecide)(int32 what, ConstPStr name, FPath path, uint32 kind) = nullptr;
int32 gDecision = kLoadGoOn;

int32 DecidingProgress(int32 what, ConstPStr name, FPath path, uint32 kind, void *) {
    if (gDecision == kLoadStop || gDecision == kLoadOpenWithout) return gDecision;
    int32 decision = gDecide ? gDecide(what, name, path, kind) : kLoadGoOn;
    if (what == kProgressLoading && decision != kLoadStop) decision = kLoadGoOn;
    gDecision = decision;
    return decision;
}

bool InstallDecidingProgress() {
    if (!InstallProgressProc(DecidingProgress, nullptr)) return false;
    gDecision = kLoadGoOn;
    return true;
}

std::string VIFile(const std::string &variant) { return std::string(QB_LOADER_VI_DIR) + "/" + variant + ".vi"; }

// Load with the allocation of run failing, armed around LoadInstrument only.
int32 LoadFailing(const std::string &file, UHandle *vi, AllocFailureRun &run) {
    return LoadVIFile(file, "Loaded.vi", vi, 0, [&run](bool on) {
        if (on)
            run.Arm();
        else
            run.Disarm();
    });
}

// The load error that an alert reports; -1 when it is no load-error alert.
int32 LoadErrorOf(const std::string &alert) {
    const std::string key = "load error code ";
    size_t at = alert.find(key);
    return at == std::string::npos ? -1 : std::stoi(alert.substr(at + key.size()));
}
int32 LoadErrorAlerts() {
    int32 n = 0;
    for (const std::string &a : gAlerts) n += LoadErrorOf(a) >= 0;
    return n;
}

DataSpace *DS(UHandle vi) { return reinterpret_cast<DataSpace *>(*VIGetOwnDS(vi)); }
int32 Field(UHandle vi, int32 index) {
    int32 v = 0;
    memcpy(&v, *VIGetOwnDS(vi) + sizeof(DataSpace) + 4 * index, sizeof v);
    return v;
}
std::string HandleText(UHandle h, int32 skip) {
    return h ? std::string(reinterpret_cast<const char *>(*h) + skip, size_t(AZGetHandleSize(h) - skip)) : "<none>";
}
bool IsNotAPath(FPath p) {
    int32 type = -1;
    return FGetPathType(p, &type) == mgNoErr && type == kPathNotAPath;
}
FPath LogPath(UHandle vi) {
    return reinterpret_cast<FPath>(reinterpret_cast<VIDatalogRecord *>(*VIRec(vi)->datalogRec.get())->logPath.get());
}

// Takes every VI off the test set; a test that counts live handles loads,
// fails a load and purges once first, so that what lives on once made (the
// alert's texts of the application file among them) is made.
void PurgeAll() { PurgeTestSet(0); }
int32 WarmAllocated() {
    UHandle vi = nullptr;
    LoadVIFile(VIFile("whole"), "Loaded.vi", &vi);
    PurgeAll();
    LoadVIFile(VIFile("cptm_omitted"), "Loaded.vi", &vi);
    gAlerts.clear();
    return Allocated();
}

class Loader : public ::testing::Test {
protected:
    TestRTTable fTable;
    LoaderShellScope fShell{[] {
        LoaderShellServices s{};
        s.oneButtonAlert = RecordAlert;
        s.installLoadProgress = InstallDecidingProgress;
        return s;
    }()};

    void SetUp() override {
        fTable.SetClumpInit();
        gAlerts.clear();
        gDecide = nullptr;
    }
    void TearDown() override {
        PurgeAll();
        EXPECT_EQ(gTestSet, nullptr);
        gDecide = nullptr;
        EXPECT_EQ(ResetVISearchPath(), mgNoErr);
        EXPECT_EQ(gQBLoadErrorCode, 0);
        EXPECT_EQ(gCurrentVIRf, kNoRsrcFile);
    }
};

// ---- The table of files ----

TEST_F(Loader, EachFileLoadsOrFailsWithItsLoadErrorLeavingNothing) {
    for (const Variant &v : ReadVariants(QB_LOADER_VARIANTS, 40)) {
        SCOPED_TRACE(v.name);
        // Once to make what lives on once made (the texts of the alerts,
        // read from the application file, stay loaded), then counted.
        UHandle vi = nullptr;
        LoadVIFile(VIFile(v.name), "Loaded.vi", &vi);
        PurgeAll();
        gAlerts.clear();
        const int32 before = Allocated();
        const int32 result = LoadVIFile(VIFile(v.name), "Loaded.vi", &vi);
        if (v.loadError == 0) {
            EXPECT_EQ(result, kLoadFoundAsRecorded);
            ASSERT_NE(vi, nullptr);
            EXPECT_TRUE(OnTestSet(vi));
            EXPECT_EQ(PublicObject("Loaded.vi", kRsrcKindQBIN), vi);
            EXPECT_EQ(LoadErrorAlerts(), 0) << (gAlerts.empty() ? "" : gAlerts[0]);
            PurgeAll();
        } else {
            EXPECT_EQ(result, kLoadNotFound);
            EXPECT_EQ(vi, nullptr);
            ASSERT_EQ(gAlerts.size(), 1u);
            EXPECT_EQ(LoadErrorOf(gAlerts[0]), v.loadError) << gAlerts[0];
            EXPECT_EQ(gAlerts[0].rfind("An error occurred loading VI 'Loaded.vi'.\nQuarbit load error code ", 0), 0u)
                << gAlerts[0];
        }
        EXPECT_EQ(gTestSet, nullptr);
        EXPECT_EQ(PublicObject("Loaded.vi", kRsrcKindQBIN), nullptr);
        EXPECT_EQ(PublicObject("Loaded.vi", kRsrcKindVIDS), nullptr);
        EXPECT_EQ(Allocated(), before);
    }
}

// The alert explains the load error with its text of the application's
// list, and an allocation failure goes to the error dialog with its code.
TEST_F(Loader, TheAlertExplainsTheLoadError) {
    UHandle vi = nullptr;
    EXPECT_EQ(LoadVIFile(VIFile("cptm_omitted"), "Loaded.vi", &vi), kLoadNotFound);
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_EQ(gAlerts[0],
              "An error occurred loading VI 'Loaded.vi'.\n"
              "Quarbit load error code 12: Could not load connector type map.");
}

// ---- A VI with code ----

TEST_F(Loader, AVIWithCodeIsPatchedStartedAndRunnable) {
    UHandle vi = nullptr;
    ASSERT_EQ(LoadVIFile(VIFile("whole"), "Loaded.vi", &vi), kLoadFoundAsRecorded);
    ASSERT_NE(vi, nullptr);
    EXPECT_EQ(gAlerts.size(), 0u);
    EXPECT_EQ(VIGetFlags(vi) & (kVIFlagNotExecutable | kVIFlagPatchFailed | kVIFlagErrorMaskAll), 0u);
    EXPECT_EQ(VIExecState(vi), kVIStateIdle);
    EXPECT_EQ(VIGetExecFlags(vi) & kVIExecCodeNotStarted, 0u) << "the code was started";
    EXPECT_NE(VIGetCodeBlock(vi), nullptr);
    ASSERT_NE(VIGetOwnDS(vi), nullptr);
    DataSpace *ds = DS(vi);
    EXPECT_EQ(ds->magic, kMagicDATA);
    EXPECT_EQ(ds->viRecord, vi);
    EXPECT_EQ(ds->headerRepaired, 0);
    EXPECT_NE(ds->procs.go, nullptr) << "the code installed its procedure slots";
    EXPECT_EQ(Field(vi, 0), 1) << "the code's init procedure ran once";
    EXPECT_EQ(Field(vi, 1), 1) << "the code's load procedure ran once";
    EXPECT_EQ(Field(vi, 2), 42) << "the defaults were read";
    EXPECT_EQ(PublicObject("Loaded.vi", kRsrcKindVIDS), VIGetOwnDS(vi));

    // The record's words.
    VIRecord *r = VIRec(vi);
    EXPECT_EQ(PStrText(VIGetName(vi)), "Loaded.vi");
    EXPECT_EQ(int32(r->rsrcID), 130);
    EXPECT_EQ(uint32(r->rsrcFile), 0u) << "the file is closed";
    EXPECT_EQ(PathText(VIGetPath(vi)), VIFile("whole"));
    EXPECT_EQ(r->icon, kFakeIcon);
    EXPECT_EQ(HandleText(r->description, 4), "Loaded by the tests.");
    EXPECT_EQ(HandleText(r->customTitle, 1), "Loaded");
    EXPECT_EQ(PathText(reinterpret_cast<FPath>(r->helpPath.get())), "help.txt");
    EXPECT_EQ(PathText(reinterpret_cast<FPath>(r->rtMenuPath.get())), std::string(QB_LOADER_VI_DIR) + "/menu.mnu");
    EXPECT_NE(VIRsrcModDate(vi), 0u);
    EXPECT_EQ(VIGetLoadFlags(vi) & kVILoadFromLibrary, 0u);
    EXPECT_NE(VIGetFlags(vi) & kVIFlagLoaderMark, 0u);
    EXPECT_NE(VIGetExecFlags(vi) & kVIExecHeapDisposable, 0u);
    // An unbound standard VI's datalog record.
    ASSERT_NE(r->datalogRec.get(), nullptr);
    EXPECT_TRUE(IsNotAPath(LogPath(vi)));
    EXPECT_NE(r->retrieveRec.get(), nullptr);
    EXPECT_NE(r->callers2.get(), nullptr);
}

void NotExecutable(UHandle vi) {
    EXPECT_NE(VIGetFlags(vi) & kVIFlagNotExecutable, 0u);
    EXPECT_EQ(VIExecState(vi), kVIStateBad);
}

// ---- Code that leaves out what the engine calls ----

std::string SlotsFile(const std::string &variant) { return std::string(QB_SLOTS_VI_DIR) + "/" + variant + ".vi"; }

// Each file of Slots.vi loads without an alert. Code that left empty a slot
// the engine calls without looking, or a clump table that does not hold its
// clumps, and code of a kind whose code is never initialised, is refused:
// the VI loads not executable and bad, as a VI without code does, its code's
// init and load procedures never ran and its slots are cleared. Code that
// fills them loads runnable, its init and load called once. Either way the
// purge leaves nothing behind.
TEST_F(Loader, CodeThatLeavesOutAProcedureTheEngineCallsIsRefused) {
    for (const Variant &v : ReadVariants(QB_SLOTS_VARIANTS, 10)) {
        SCOPED_TRACE(v.name);
        UHandle vi = nullptr;
        LoadVIFile(SlotsFile(v.name), "Slots.vi", &vi);
        PurgeAll();
        gAlerts.clear();
        const int32 before = Allocated();
        ASSERT_EQ(LoadVIFile(SlotsFile(v.name), "Slots.vi", &vi), kLoadFoundAsRecorded)
            << (gAlerts.empty() ? "" : gAlerts[0]);
        ASSERT_NE(vi, nullptr);
        EXPECT_TRUE(gAlerts.empty()) << gAlerts[0];
        ASSERT_NE(VIGetOwnDS(vi), nullptr);
        if (v.loadError != 0) {
            NotExecutable(vi);
            EXPECT_EQ(Field(vi, 0), 0) << "the init procedure ran";
            EXPECT_EQ(Field(vi, 1), 0) << "the load procedure ran";
            const CProcs none{};
            EXPECT_EQ(memcmp(&DS(vi)->procs, &none, sizeof none), 0) << "slots left";
        } else {
            EXPECT_EQ(VIGetFlags(vi) & kVIFlagErrorMaskAll, 0u);
            EXPECT_EQ(VIExecState(vi), kVIStateIdle);
            EXPECT_EQ(Field(vi, 0), 1) << "the init procedure ran once";
            EXPECT_EQ(Field(vi, 1), 1) << "the load procedure ran once";
        }
        PurgeAll();
        EXPECT_EQ(gTestSet, nullptr);
        EXPECT_EQ(Allocated(), before);
    }
}

// ---- Repairs and optional parts ----

void EmptyDescription(UHandle vi) { EXPECT_EQ(HandleText(VIRec(vi)->description, 0), std::string(4, '\0')); }

TEST_F(Loader, OutOfRangeWordsAndOptionalPartsAreRepaired) {
    struct Case {
        const char *variant;
        std::function<void(UHandle)> check;
    } cases[] = {
        {"system_unknown", [](UHandle vi) { EXPECT_EQ(VIGetPrefExecSystem(vi), -1); }},
        {"priority_high", [](UHandle vi) { EXPECT_EQ(VIGetPriority(vi), 4); }},
        {"subroutine",
         [](UHandle vi) {
             EXPECT_EQ(VIGetPriority(vi), 5);
             EXPECT_EQ(VIGetPrefExecSystem(vi), -1);
         }},
        // Without code, whatever the execution flags say of code to come,
        // and with code not started, the VI cannot run: it loads bad.
        {"code_omitted", NotExecutable},
        {"no_code_not_runnable", NotExecutable},
        {"dstm_other_header_size",
         [](UHandle vi) {
             ASSERT_NE(VIGetOwnDS(vi), nullptr);
             EXPECT_EQ(DS(vi)->headerRepaired, 1);
             EXPECT_NE(VIGetExecFlags(vi) & kVIExecCodeNotStarted, 0u) << "code not started";
             EXPECT_EQ(Field(vi, 0), 0);
             EXPECT_EQ(Field(vi, 2), 42);
             NotExecutable(vi);
         }},
        {"dstm_size_in_handle",
         [](UHandle vi) {
             ASSERT_NE(VIGetOwnDS(vi), nullptr);
             EXPECT_EQ(Field(vi, 2), 42);
         }},
        {"description_omitted", EmptyDescription},
        {"description_overwritten", EmptyDescription},
        {"title_truncated", [](UHandle vi) { EXPECT_EQ(VIRec(vi)->customTitle.get(), nullptr); }},
        {"help_path_truncated", [](UHandle vi) { EXPECT_EQ(VIRec(vi)->helpPath.get(), nullptr); }},
        {"menu_path_truncated", [](UHandle vi) { EXPECT_EQ(VIRec(vi)->rtMenuPath.get(), nullptr); }},
        {"qbin_shorter_record", [](UHandle vi) { EXPECT_EQ(PStrText(VIGetName(vi)), "Loaded.vi"); }},
        // A record of 120 bytes grown with its words cleared: no stored name
        // (the name it is loaded under), the user-interface execution system,
        // and, with no state word, runnable as its flags allow.
        {"qbin_truncated",
         [](UHandle vi) {
             EXPECT_EQ(PStrText(VIGetName(vi)), "Loaded.vi");
             EXPECT_EQ(VIGetPrefExecSystem(vi), 0);
             EXPECT_EQ(VIExecState(vi), kVIStateIdle);
             EXPECT_EQ(VIGetFlags(vi) & kVIFlagErrorMaskAll, 0u);
         }},
        {"dthp_omitted", [](UHandle vi) { EXPECT_TRUE(OnTestSet(vi)); }},
        {"log_binding",
         [](UHandle vi) { EXPECT_EQ(PathText(LogPath(vi)), std::string(QB_LOADER_VI_DIR) + "/run.log"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.variant);
        gAlerts.clear();
        UHandle vi = nullptr;
        ASSERT_EQ(LoadVIFile(VIFile(c.variant), "Loaded.vi", &vi), kLoadFoundAsRecorded);
        ASSERT_NE(vi, nullptr);
        EXPECT_EQ(gAlerts.size(), 0u);
        c.check(vi);
        PurgeAll();
    }
}

// Stored priorities with and without the subroutine-priority flag, each VI
// with code: a subroutine keeps 5 in its record and data space and takes
// its slot from the row of 4; any other VI is capped at 4, and a priority
// below 0 reads as 0. Each loads, starts its code and is runnable.
TEST_F(Loader, PrioritiesLoadIntoTheRecordAndTheDataSpace) {
    struct Case {
        const char *variant;
        bool subroutine;
        int16 priority;  // in the record and the data space
        int32 row;       // of the table of slots by priority
    } cases[] = {
        {"priority_below_0", false, 0, 0},
        {"priority_4", false, 4, 4},
        {"priority_5", false, 4, 4},
        {"priority_high", false, 4, 4},
        {"subroutine_priority_below_0", true, 5, 4},
        {"subroutine_priority_4", true, 5, 4},
        {"subroutine_priority_5", true, 5, 4},
        {"subroutine_priority_7", true, 5, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.variant);
        UHandle vi = nullptr;
        ASSERT_EQ(LoadVIFile(VIFile(c.variant), "Loaded.vi", &vi), kLoadFoundAsRecorded);
        ASSERT_NE(vi, nullptr);
        EXPECT_EQ(gAlerts.size(), 0u);
        EXPECT_EQ((VIGetFlags(vi) & kVIFlagSubroutine) != 0, c.subroutine);
        EXPECT_EQ(VIGetFlags(vi) & kVIFlagNotExecutable, 0u);
        EXPECT_EQ(VIExecState(vi), kVIStateIdle);
        EXPECT_EQ(VIGetPriority(vi), c.priority);
        EXPECT_EQ(VIGetPrefExecSystem(vi), -1);
        ASSERT_NE(VIGetOwnDS(vi), nullptr);
        const DataSpace *ds = DS(vi);
        EXPECT_EQ(Field(vi, 0), 1) << "the code's init procedure ran";
        EXPECT_EQ(ds->priority, c.priority);
        EXPECT_EQ(ds->effPriority, c.priority);
        EXPECT_EQ(ds->byPriority, gESysByPriority[c.row]);
        EXPECT_EQ(ds->resolvedSlot, gESysByPriority[c.row][1]);
        EXPECT_EQ(ds->entry.busyFlag != nullptr, c.subroutine);
        EXPECT_EQ(ds->entry.waitQ == nullptr, c.subroutine);
        PurgeAll();
    }
}

// The panel loads with the VI when the VI keeps it or the load opens it,
// and stays in the file otherwise.
TEST_F(Loader, ThePanelLoadsWhenKeptOrOpened) {
    struct Case {
        const char *variant;
        int32 flags;
        bool loaded, window;
    } cases[] = {
        {"panel_loaded", 0, true, false},
        {"panel_on_open", 0, false, false},
        {"panel_on_open", kLoadOpenPanel, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.variant) + " with flags " + std::to_string(c.flags));
        ClearServiceCalls();
        UHandle vi = nullptr;
        ASSERT_EQ(LoadVIFile(VIFile(c.variant), "Loaded.vi", &vi, c.flags), kLoadFoundAsRecorded);
        UHandle panel = VIGetPanelHeap(vi);
        EXPECT_EQ(panel != nullptr, c.loaded);
        EXPECT_EQ(ServiceCallCount("oDoit") > 0, c.loaded) << "the root hears that its panel is loaded";
        if (panel) {
            EXPECT_EQ(PanelHdrExt(panel)->vi.get(), vi);
            EXPECT_EQ(DS(vi)->panelHeap, panel) << "the code's data space is shown";
            EXPECT_EQ(ServiceCallCount("OpenFrontPanel"), c.window ? 1 : 0) << "the panel is opened";
        }
        EXPECT_EQ(Field(vi, 0), 1);
        ClearServiceCalls();
        CloseInstrument(vi, 0, 0, 1);
        EXPECT_EQ(gTestSet, nullptr);
    }
}

// A binding to a log file that cannot be read is cleared after an alert,
// and the VI loads.
TEST_F(Loader, ABrokenLogBindingIsClearedAfterAnAlert) {
    UHandle vi = nullptr;
    ASSERT_EQ(LoadVIFile(VIFile("log_binding_broken"), "Loaded.vi", &vi), kLoadFoundAsRecorded);
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_EQ(gAlerts[0], "The log file binding of \"Loaded.vi\" could not be read and has been cleared.");
    EXPECT_TRUE(IsNotAPath(LogPath(vi)));
}

// A VI whose record or link information names it otherwise takes the name
// it is loaded under, and so do its publics.
TEST_F(Loader, AVIRenamedOnDiskLoadsUnderItsNewName) {
    ScratchDir dir;
    WriteFileBytes(dir / "Renamed.vi", ReadFileBytes(VIFile("whole")));
    UHandle vi = nullptr;
    ASSERT_EQ(OpenInstrument(NewPath(dir / "Renamed.vi"), &vi, 0), 0);
    ASSERT_NE(vi, nullptr);
    EXPECT_EQ(PStrText(VIGetName(vi)), "Renamed.vi");
    EXPECT_EQ(PublicObject("Renamed.vi", kRsrcKindQBIN), vi);
    EXPECT_EQ(PublicObject("Renamed.vi", kRsrcKindVIDS), VIGetOwnDS(vi));
    EXPECT_EQ(PublicObject("Loaded.vi", kRsrcKindQBIN), nullptr);
    EXPECT_EQ(PublicObject("Loaded.vi", kRsrcKindVIDS), nullptr);
    EXPECT_EQ(Field(vi, 0), 1);
    EXPECT_EQ(gAlerts.size(), 0u);
}

TEST_F(Loader, ANameDifferingInTheRecordOrTheLinkInformationIsReplaced) {
    for (const char *variant : {"name_differs", "link_owner_differs"}) {
        SCOPED_TRACE(variant);
        UHandle vi = nullptr;
        ASSERT_EQ(LoadVIFile(VIFile(variant), "Loaded.vi", &vi), kLoadFoundAsRecorded);
        EXPECT_EQ(PStrText(VIGetName(vi)), "Loaded.vi");
        EXPECT_EQ(PublicObject("Loaded.vi", kRsrcKindQBIN), vi);
        EXPECT_EQ(PublicObject("Moaded.vi", kRsrcKindQBIN), nullptr);
        PurgeAll();
    }
}

// Whichever allocation fails, the load ends with a load error of memory
// (or of the part it was making) and gives everything back, or it recovers.
TEST_F(Loader, AFailedAllocationEndsTheLoadLeavingNothing) {
    for (const char *variant : {"whole", "panel_loaded", "log_binding"}) {
        SCOPED_TRACE(variant);
        // Every alert's text once, so that the texts are loaded before
        // handles are counted.
        UHandle vi = nullptr;
        for (const char *warm : {variant, "log_binding_broken", "cptm_omitted"}) {
            LoadVIFile(VIFile(warm), "Loaded.vi", &vi);
            PurgeAll();
        }
        ExpectAllocFailuresHandled(
            variant,
            [&](AllocFailureRun &run) -> MgErr {
                gAlerts.clear();
                const int32 result = LoadFailing(VIFile(variant), &vi, run);
                if (result == kLoadFoundAsRecorded) {
                    EXPECT_NE(vi, nullptr);
                    PurgeAll();
                    return mgNoErr;
                }
                EXPECT_EQ(result, kLoadNotFound);
                EXPECT_EQ(vi, nullptr);
                EXPECT_EQ(gTestSet, nullptr);
                EXPECT_EQ(LoadErrorAlerts(), 1);
                const int32 code = gAlerts.empty() ? -1 : LoadErrorOf(gAlerts.back());
                EXPECT_TRUE(code == kLoadErrMemory || code == kLoadErrDefaults || code == kLoadErrMenuPath ||
                            code == kLoadErrPanel || code == kLoadErrPanelLinkInfo)
                    << (gAlerts.empty() ? "" : gAlerts.back());
                return mgErrMemFull;
            },
            mgErrMemFull, OnAllocFailure::mayRecover);
    }
}

// Undoing a load, whatever its stage, leaves the type registry without a
// complaint: the VI's types are unregistered once, and only when they were
// registered.
TEST_F(Loader, AFailedLoadUnregistersItsTypesOnce) {
    for (const char *variant : {"cptm_omitted", "dthp_truncated", "panel_link_omitted", "livi_omitted"}) {
        SCOPED_TRACE(variant);
        UHandle vi = nullptr;
        const int32 saved = gDebugging;
        gDebugging = 1;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(LoadVIFile(VIFile(variant), "Loaded.vi", &vi), kLoadNotFound);
        const std::string out = ::testing::internal::GetCapturedStderr();
        gDebugging = saved;
        EXPECT_NE(out.find("can't load vi:Loaded.vi"), std::string::npos) << out;
        EXPECT_EQ(out.find("FindInstrTypeRec"), std::string::npos) << out;
    }
}

// ---- The loader's globals ----

// Each load has its own error code and silent flag; the caller's survive.
TEST_F(Loader, ALoadKeepsTheCallersErrorCodeAndSilentFlag) {
    UHandle vi = nullptr;
    gQBLoadErrorCode = 5;
    EXPECT_EQ(LoadVIFile(VIFile("cptm_omitted"), "Loaded.vi", &vi), kLoadNotFound);
    EXPECT_EQ(gQBLoadErrorCode, 5);
    EXPECT_EQ(LoadErrorOf(gAlerts.at(0)), 12);
    gQBLoadErrorCode = 0;

    gAlerts.clear();
    gQBLoadSilentExit = 1;
    EXPECT_EQ(LoadVIFile(VIFile("cptm_omitted"), "Loaded.vi", &vi), kLoadNotFound);
    EXPECT_EQ(gQBLoadSilentExit, 1);
    gQBLoadSilentExit = 0;
    EXPECT_EQ(gAlerts.size(), 0u);
}

// A second VI of a name in memory cannot take the name's publics; the
// first stays as it was.
TEST_F(Loader, AVIOfANameInMemoryIsNotLoadedAgain) {
    UHandle first = nullptr, second = nullptr;
    ASSERT_EQ(LoadVIFile(VIFile("whole"), "Loaded.vi", &first), kLoadFoundAsRecorded);
    EXPECT_EQ(LoadVIFile(VIFile("code_omitted"), "Loaded.vi", &second), kLoadNotFound);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(LoadErrorOf(gAlerts.at(0)), kLoadErrDSLinkInfo);
    EXPECT_EQ(PublicObject("Loaded.vi", kRsrcKindQBIN), first);
    EXPECT_EQ(PublicObject("Loaded.vi", kRsrcKindVIDS), VIGetOwnDS(first));
    EXPECT_EQ(VIsInMemoryCount(), 2) << "the VI and the clipboard VI";
}

TEST_F(Loader, TheProgramsVersionsComeFromTheApplicationFile) {
    EXPECT_EQ(ReadProgramVersions(gAppFile), mgNoErr);
    EXPECT_EQ(gFileBCDVersion, kProgramBCDVersion);
    EXPECT_EQ(gOldestCompatVers, kOldestCompatBCDVersion);

    // A file without both records changes neither.
    PathGuard path{VIFile("version_newer_loadable")};
    RsrcFileRefnum ref = kNoRsrcFile;
    ASSERT_EQ(ROpenFile(path, kRsrcOpenReadOnly, &ref, nullptr, nullptr), mgNoErr);
    EXPECT_EQ(ReadProgramVersions(ref), mgErrRsrcNotFound);
    EXPECT_EQ(RCloseFile(ref), mgNoErr);
    EXPECT_EQ(gFileBCDVersion, kProgramBCDVersion);
    EXPECT_EQ(gOldestCompatVers, kOldestCompatBCDVersion);
}

// ---- Top-level opens and nested loads ----

// Top.vi in one folder calls Sub.vi, recorded in a folder that does not
// exist and found in the folder of the VI search path.
class LoaderHierarchy : public Loader {
protected:
    ScratchDir fDir;
    std::string fTop = fDir / "top/Top.vi";

    void SetUp() override {
        Loader::SetUp();
        ASSERT_EQ(mkdir((fDir / "top").c_str(), 0700), 0);
        ASSERT_EQ(mkdir((fDir / "lib").c_str(), 0700), 0);
        WriteFileBytes(fTop, ReadFileBytes(VIFile("top")));
        WriteFileBytes(fDir / "lib/Sub.vi", ReadFileBytes(VIFile("sub")));
        PathGuard lib{fDir / "lib"};
        FPath entries[] = {lib.p};
        ASSERT_EQ(SetVISearchPath(entries, 1), mgNoErr);
    }

    // Opens Top.vi with the progress procedure.
    int32 OpenTop(UHandle *vi) { return OpenInstrument(NewPath(fTop), vi, kOpenProgress); }
    // WarmAllocated after a whole open, which makes "<topvi>" on first use.
    int32 WarmHierarchyAllocated() {
        UHandle vi = nullptr;
        EXPECT_EQ(OpenTop(&vi), 0);
        return WarmAllocated();
    }
};

TEST_F(LoaderHierarchy, ASubVIIsFoundAlongTheSearchPathAndLinked) {
    const int32 before = WarmHierarchyAllocated();
    UHandle top = nullptr;
    ASSERT_EQ(OpenTop(&top), 0);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(gAlerts.size(), 0u);
    ASSERT_EQ(VISubVICount(top), 1);
    UHandle sub = VISubVIAt(top, 0);
    EXPECT_EQ(PStrText(VIGetName(sub)), "Sub.vi");
    EXPECT_EQ(PathText(VIGetPath(sub)), fDir / "lib/Sub.vi");
    EXPECT_EQ(VICallerAt(sub, 0), top);
    EXPECT_EQ(gTestSet, sub) << "the subVI stands before its caller";
    EXPECT_EQ(VIGetFlags(top) & kVIFlagErrorMaskAll, 0u);
    EXPECT_EQ(VIExecState(top), kVIStateIdle);
    EXPECT_EQ(PathText(gTopLevelVIPath), fDir / "top");
    EXPECT_EQ(ReleaseProgressProc(), nullptr) << "the progress procedure is removed";

    // Asked again, the VI in memory is returned without its file.
    ASSERT_EQ(unlink(fTop.c_str()), 0);
    UHandle again = nullptr;
    const std::string name = PStrOf("Top.vi");
    EXPECT_TRUE(GetInstHandle(P(name), PathGuard(fTop).p, &again, 0));
    EXPECT_EQ(again, top);

    PurgeAll();
    EXPECT_EQ(gTestSet, nullptr);
    EXPECT_EQ(Allocated(), before);
}

// "Stop" answered to the search unwinds every load silently; "open
// without" opens the top-level VI, broken where the subVI is missing.
TEST_F(LoaderHierarchy, TheProgressDecisionStopsOrOpensWithoutTheMissingSubVI) {
    const int32 before = WarmHierarchyAllocated();
    static int32 sAnswer = 0;
    // Answered to the search of a folder, not to the plain requests.
    gDecide = [](int32 what, ConstPStr, FPath path, uint32) {
        return what == kProgressSearching && path ? sAnswer : -1;
    };

    sAnswer = kLoadStop;
    UHandle top = nullptr;
    EXPECT_EQ(OpenTop(&top), kOpenNoVI);
    EXPECT_EQ(top, nullptr);
    EXPECT_EQ(gAlerts.size(), 0u) << gAlerts[0];
    EXPECT_EQ(gTestSet, nullptr);
    EXPECT_EQ(Allocated(), before);

    sAnswer = kLoadOpenWithout;
    ASSERT_EQ(OpenTop(&top), 0);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(gAlerts.size(), 0u);
    EXPECT_EQ(VISubVICount(top), 0);
    EXPECT_NE(VIGetFlags(top) & kVIFlagBadSubVIRef, 0u) << "a subVI reference is missing";
    EXPECT_EQ(VIExecState(top), kVIStateBad);
    EXPECT_EQ(PublicObject("Sub.vi", kRsrcKindQBIN), nullptr);
}

// A stop answered to the report that the subVI loads ends the same way.
TEST_F(LoaderHierarchy, AStopWhileASubVILoadsUnwindsTheWholeLoad) {
    gDecide = [](int32 what, ConstPStr name, FPath, uint32) {
        return what == kProgressLoading && name && PStrText(name) == "Sub.vi" ? kLoadStop : -1;
    };
    UHandle top = nullptr;
    EXPECT_EQ(OpenTop(&top), kOpenNoVI);
    EXPECT_EQ(top, nullptr);
    EXPECT_EQ(gAlerts.size(), 0u);
    EXPECT_EQ(gTestSet, nullptr);
}

// The loader's own progress procedure over a dialog that records what it is
// asked: the search for Sub.vi opens the dialog titled with the top-level VI;
// "Stop..." answered "No" ends the whole load with nothing left, answered
// "Continue Loading" lets it go on. The dialog is freed when the load ends.
TEST_F(LoaderHierarchy, ASearchShowsTheProgressDialogAndItsStopEndsTheLoad) {
    static std::vector<std::string> sCalls;
    static int32 sAnswer = 0;
    static LoaderDlgItemProc sProc = nullptr;
    static void *sRefcon = nullptr;
    LoaderShellServices dialog{};
    dialog.installLoadProgress = InstallLoadProgressProc;
    dialog.uninstallLoadProgress = UninstallLoadProgressProc;
    dialog.dlgLoad = [](int32 id, LoaderDlgItemProc proc, void *refcon) -> intptr_t {
        sCalls.push_back("load " + std::to_string(id));
        sProc = proc;
        sRefcon = refcon;
        return 1;
    };
    dialog.dlgSetTitle = [](intptr_t, ConstPStr title) { sCalls.push_back("title " + PStrText(title)); };
    dialog.dlgShow = [](intptr_t) { sCalls.push_back("show"); };
    dialog.dlgUnload = [](intptr_t) { sCalls.push_back("unload"); };
    // The user presses Stop as soon as the dialog serves its first event.
    dialog.dlgBoxStep = [](intptr_t) -> int32 {
        if (!sProc) return 0;
        sProc(sRefcon, kProgressItemStop);
        sProc = nullptr;
        return 1;
    };
    dialog.threeButtonAlert = [](int32, const void *, ConstPStr, ConstPStr, ConstPStr, int32, int32, int32) {
        sCalls.push_back("ask");
        return sAnswer;
    };
    LoaderShellScope watching(dialog);
    const int32 before = WarmHierarchyAllocated();

    sCalls.clear();
    sAnswer = 2;  // No
    UHandle top = nullptr;
    EXPECT_EQ(OpenTop(&top), kOpenNoVI);
    EXPECT_EQ(top, nullptr);
    EXPECT_EQ(sCalls, (std::vector<std::string>{"load 6306", "title Top.vi", "show", "ask", "unload"}));
    EXPECT_EQ(gAlerts.size(), 0u);
    EXPECT_EQ(gTestSet, nullptr);
    EXPECT_EQ(Allocated(), before);
    EXPECT_EQ(ReleaseProgressProc(), nullptr) << "the progress procedure is removed";

    sCalls.clear();
    sAnswer = 3;  // Continue Loading
    ASSERT_EQ(OpenTop(&top), 0);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(VISubVICount(top), 1);
    EXPECT_EQ(sCalls, (std::vector<std::string>{"load 6306", "title Top.vi", "show", "ask", "unload"}));
}

// Without a path the user chooses the VI; a cancelled choice opens none.
TEST_F(LoaderHierarchy, WithoutAPathTheUserChoosesTheVI) {
    static std::string sChoice;
    LoaderShellServices dialog{};
    dialog.fileDialog = [](int32, int32, ConstPStr, FPath path, PStr, ConstPStr, int32, int32, void *, void *,
                           int32) -> MgErr {
        if (sChoice.empty()) return kFileDialogCancelled;
        PathGuard chosen{sChoice};
        return FPathCpy(path, chosen);
    };
    LoaderShellScope choosing(dialog);
    UHandle vi = nullptr;
    sChoice.clear();
    EXPECT_EQ(OpenInstrument(nullptr, &vi, 0), kOpenNoVI);
    EXPECT_EQ(vi, nullptr);
    sChoice = fTop;
    EXPECT_EQ(OpenInstrument(nullptr, &vi, 0), 0);
    ASSERT_NE(vi, nullptr);
    EXPECT_EQ(PStrText(VIGetName(vi)), "Top.vi");
    EXPECT_EQ(VISubVICount(vi), 1);
}

// The VI link classes load only for the owners that may hold them.
TEST_F(LoaderHierarchy, TheLoadMethodsLoadForVIOwnersOnly) {
    const std::string name = PStrOf("Sub.vi");
    PathGuard caller{fTop};
    EXPECT_EQ(InstLoadMethod(P(name), caller, nullptr, kLinkFPHP, nullptr, 0), kLoadNotFound);
    EXPECT_EQ(CustCtlLoadMethod(P(name), caller, nullptr, kLinkVIDS, nullptr, 0), kLoadNotFound);
    EXPECT_EQ(gTestSet, nullptr);
    EXPECT_EQ(InstLoadMethod(P(name), caller, nullptr, kLinkQBIN, nullptr, 0), kLoadFoundElsewhere)
        << (gAlerts.empty() ? "" : gAlerts[0]);
    UHandle sub = PublicObject("Sub.vi", kRsrcKindQBIN);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(PathText(VIGetPath(sub)), fDir / "lib/Sub.vi");
}

// LoopA.vi calls LoopB.vi, which calls LoopA.vi back: B's reference is
// linked while A loads it, and A's to B is then refused as recursive, which
// marks A bad. The refused reference holds nothing, so closing A lets a
// purge take both.
TEST_F(Loader, ALoopOfVIsCallingEachOtherIsPurgedAfterItsCallerCloses) {
    ScratchDir dir;
    WriteFileBytes(dir / "LoopA.vi", ReadFileBytes(VIFile("loop_a")));
    WriteFileBytes(dir / "LoopB.vi", ReadFileBytes(VIFile("loop_b")));
    PathGuard folder{dir.path};
    FPath entries[] = {folder.p};
    ASSERT_EQ(SetVISearchPath(entries, 1), mgNoErr);

    UHandle a = nullptr;
    ASSERT_EQ(OpenInstrument(NewPath(dir / "LoopA.vi"), &a, 0), 0);
    ASSERT_NE(a, nullptr);
    UHandle b = PublicObject("LoopB.vi", kRsrcKindQBIN);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(OnTestSet(a));
    EXPECT_TRUE(OnTestSet(b));
    ASSERT_EQ(VICallerCount(a), 1);
    EXPECT_EQ(VICallerAt(a, 0), b);
    EXPECT_EQ(VICallerCount(b), 0) << "the recursive reference is no call";
    EXPECT_NE(VIGetFlags(a) & kVIFlagBadSubVIRef, 0u);
    EXPECT_FALSE(HasCallersOnTestSet(b));
    EXPECT_TRUE(HasCallersOnTestSet(a));

    CloseInstrument(a, 0, 0, 0);
    PurgeAll();
    EXPECT_EQ(gTestSet, nullptr);
    EXPECT_EQ(PublicObject("LoopA.vi", kRsrcKindQBIN), nullptr);
    EXPECT_EQ(PublicObject("LoopB.vi", kRsrcKindQBIN), nullptr);
}

// A file of another kind is not opened.
TEST_F(Loader, OpeningAFileThatIsNoVIOpensNothing) {
    ScratchDir dir;
    WriteFileBytes(dir / "Note.vi", Bytes{'n', 'o', 't', 'e'});
    UHandle vi = nullptr;
    EXPECT_EQ(OpenInstrument(NewPath(dir / "Note.vi"), &vi, 0), kOpenNoVI);
    EXPECT_EQ(vi, nullptr);
}

// A document the user names that opens no VI says why: the file check's
// error, the error of opening a file the loader could not read, or, for a
// load that failed, its load error's explanation (after its alert). Nothing
// stays in memory.
TEST_F(Loader, OpeningADocumentSaysWhyNoVIOpened) {
    ScratchDir dir;
    const Bytes whole = ReadFileBytes(VIFile("whole"));
    WriteFileBytes(dir / "Whole.vi", whole);
    WriteFileBytes(dir / "Empty.vi", Bytes{});
    WriteFileBytes(dir / "Note.vi", Bytes{'n', 'o', 't', 'e'});
    WriteFileBytes(dir / "Truncated.vi", Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(whole.size() / 2)));
    WriteFileBytes(dir / "Unloadable.vi", ReadFileBytes(VIFile("cptm_omitted")));
    ASSERT_EQ(mkdir((dir / "Folder.vi").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo((dir / "Fifo.vi").c_str(), 0600), 0);
    ASSERT_EQ(RCreateFile(PathGuard(dir / "Other.rsrc").p, 0, FourCC("QRBT"), FourCC("TEXT"), 0600), mgNoErr);
    struct Case {
        const char *file;
        MgErr err;
        const char *why;
        int32 alerts;
    } cases[] = {
        {"Whole.vi", mgNoErr, "", 0},
        {"Missing.vi", mgErrFileNotFound, "", 0},
        {"No folder/Missing.vi", mgErrFileNotFound, "", 0},
        {"Empty.vi", mgErrRsrcFileNotFound, "", 0},
        {"Note.vi", mgErrRsrcFileNotFound, "", 0},
        {"Folder.vi", mgErrFileIO, "", 0},
        {"Fifo.vi", mgErrFileIO, "", 0},
        {"Other.rsrc", mgErrRsrcNotFound, "", 0},
        {"Truncated.vi", mgErrRsrcFileNotFound, "", 0},
        {"Unloadable.vi", mgErrFileNotFound, "Could not load connector type map.", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        gAlerts.clear();
        UHandle vi = nullptr;
        uint8 why[256] = {3, 'o', 'l', 'd'};
        EXPECT_EQ(OpenVIDocument(NewPath(dir / c.file), &vi, 0, why), c.err);
        EXPECT_EQ(PStrText(why), c.why);
        EXPECT_EQ(int32(gAlerts.size()), c.alerts);
        if (c.err) {
            EXPECT_EQ(vi, nullptr);
            EXPECT_EQ(gTestSet, nullptr);
        } else {
            EXPECT_NE(vi, nullptr);
            PurgeAll();
        }
    }
}

}  // namespace
