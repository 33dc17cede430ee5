// Tests of a panel's style by VI kind and run state, of going idle with a
// locked VI and an open log file, and of the datalog modes the engine
// drives: completion flags, log paths checked down a hierarchy, the log file
// unbound and the deletion marks of retrieval.
#include "exec/panelstyle.h"

#include "exec/datalogmode.h"
#include "exec/runstate.h"
#include "exec/shellhooks.h"
#include "platform/qbpath.h"
#include "tests/exec/exectest.h"

QB_PLATFORM_TESTS(complete);
QB_RECORD_ENGINE_CALLS();

namespace {

// The shell services of one test, put back at its end.
struct ShellScope {
    ShellServices saved;
    explicit ShellScope(const ShellServices &hooks) { saved = ShellSetHooks(hooks); }
    ~ShellScope() { ShellRestoreHooks(saved); }
};

// The fake run-time window style for one scope.
struct FakeStyle {
    int32 saved = gFakeRTWinStyle;
    explicit FakeStyle(int32 style) { gFakeRTWinStyle = style; }
    ~FakeStyle() { gFakeRTWinStyle = saved; }
};

constexpr int16 kRunKind = 0x48;      // state panel, fill the screen
constexpr int16 kStoredStyle = 0x2C;  // the panel's stored window style
constexpr int16 kStoredKind = 0x1B;   // the panel's stored layout kind

TEST(PanelStyle, ByKindAndState) {
    const struct {
        const char *name;
        int32 kind;
        uint32 state;
        uint32 flags;      // VI flags
        int32 fake;        // gFakeRTWinStyle
        uint32 rootFlags;  // the Front Panel object's flags
        int32 wantKind, wantStyle;
    } cases[] = {
        {"standard, bad", kVIKindStandard, 0, 0, 0, 0, 31, 60},
        {"standard, idle", kVIKindStandard, 1, 0, 0, 0, 31, 60},
        {"standard, active", kVIKindStandard, 2, 0, 0, 0, kRunKind, kStoredStyle},
        {"standard, idle reserved", kVIKindStandard, 5, 0, 0, 0, kRunKind, kStoredStyle},
        {"standard, suspended", kVIKindStandard, 7, 0, 0, 0, kRunKind, kStoredStyle},
        {"standard, retrying", kVIKindStandard, 9, 0, 0, 0, kRunKind, kStoredStyle},
        {"standard, running as a subVI", kVIKindStandard, 13, 0, 0, 0, kRunKind, kStoredStyle},
        {"opened to run", kVIKindStandard, 1, 0, 2, 0, kRunKind, kStoredStyle},
        {"opened to run but bad", kVIKindStandard, 0, 0, 2, 0, 31, 60},
        {"opened, not run when opened", kVIKindStandard, 1, 0, 1, 0, 31, 60},
        {"opened, run when opened", kVIKindStandard, 1, kVIFlagRunWhenOpened, 1, 0, kRunKind, kStoredStyle},
        {"root keeps the run style", kVIKindStandard, 1, 0, 0, kFPRootRunStyle, kRunKind, kStoredStyle},
        {"dialog", kVIKindDialog, 2, 0, 2, 0, kStoredKind, kStoredStyle},
        {"probe", kVIKindProbe, 2, 0, 0, 0, kStoredKind, 14},
        {"global", kVIKindGlobal, 2, 0, 0, 0, kStoredKind, 60},
        {"hierarchy", kVIKindHierarchy, 1, 0, 0, 0, kStoredKind, 60},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestDataSpace t(c.kind);
        UHandle panel = TestNewPanelHeap(t.vi);
        ASSERT_NE(panel, nullptr);
        VISetStateWord(t.vi, c.state);
        VISetFlags(t.vi, c.flags);
        VIRec(t.vi)->windowKind = kRunKind;
        PanelHdrExt(panel)->panelStyle = kStoredStyle;
        PanelHdrExt(panel)->panelFlags = kStoredKind;
        FPRootObj(panel)->flags = c.rootFlags;
        FakeStyle fake(c.fake);
        int32 kind = -1, style = -1;
        HeapStyleInfo(panel, &kind, &style);
        EXPECT_EQ(kind, c.wantKind);
        EXPECT_EQ(style, c.wantStyle);
        EXPECT_EQ(int32(PanelHdrExt(panel)->panelFlags), c.wantKind) << "the kind is kept in the root";
        EXPECT_EQ(int32(PanelHdrExt(panel)->panelStyle), kStoredStyle) << "the stored style stays";
        HeapStyleInfo(panel, nullptr, nullptr);
    }
    int32 kind = -1, style = -1;
    HeapStyleInfo(nullptr, &kind, &style);
    EXPECT_EQ(kind, 31);
    EXPECT_EQ(style, 60);
}

// A run ends: a locked VI (every VI read from a file), one still reserved or
// one whose heap is disposable gets its window style again; a standard VI's
// open log file is closed.
TEST(PanelStyle, IdleAppliesTheStyleOfALockedVIAndClosesItsLog) {
    static int32 locked = 0, open = 0;
    ShellServices hooks{};
    hooks.isLocked = [](UHandle) { return locked; };
    hooks.logFileOpen = [](UHandle) { return open; };
    ShellScope scope(hooks);
    const struct {
        const char *name;
        int32 kind, locked, open;
        uint32 execFlags;
        int16 reserved;
        int32 styles, closes;
    } cases[] = {
        {"plain", kVIKindStandard, 0, 0, 0, 0, 0, 0},
        {"locked", kVIKindStandard, 2, 0, 0, 0, 1, 0},
        {"locked by the user", kVIKindStandard, 1, 0, 0, 0, 1, 0},
        {"disposable heap", kVIKindStandard, 0, 0, kVIExecHeapDisposable, 0, 1, 0},
        {"reserved", kVIKindStandard, 0, 0, 0, 1, 1, 0},
        {"log open", kVIKindStandard, 0, 1, 0, 0, 0, 1},
        {"global's log left alone", kVIKindGlobal, 0, 1, 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestDataSpace t(c.kind);
        ASSERT_NE(TestNewPanelHeap(t.vi), nullptr);
        locked = c.locked;
        open = c.open;
        VISetExecFlags(t.vi, c.execFlags);
        VISetReserveCount(t.vi, c.reserved);
        ClearServiceCalls();
        SetVIIdle(t.vi);
        EXPECT_EQ(ServiceCallCount("HeapApplyWindowStyle"), c.styles);
        EXPECT_EQ(ServiceCallCount("CloseLogFile"), c.closes);
    }
}

TEST(PanelStyle, TheDefaultLockTestTakesInternalVIs) {
    TestDataSpace t;
    EXPECT_EQ(gShellServices.isLocked(t.vi), 0);
    VISetFlags(t.vi, kVIFlagLoaded);
    EXPECT_EQ(gShellServices.isLocked(t.vi), 2);
}

// Logging and printing toggle the VI's and its data space's completion
// flags; a VI not read from a file reports the change.
TEST(DatalogModes, ToggleCompletionFlags) {
    TestDataSpace t;
    ASSERT_NE(TestNewPanelHeap(t.vi), nullptr);
    ClearServiceCalls();
    std::string lines = DebugLinesOf([&] { ToggleVILogging(t.vi); });
    EXPECT_EQ(VIGetExecFlags(t.vi), kVIExecLogAtCompletion);
    EXPECT_EQ(t.ds()->completionFlags, 1);
    EXPECT_EQ(ServiceCallCount("ClustRngCondChg"), 1);
    EXPECT_NE(lines.find("Doc Mod in RT!!!!!"), std::string::npos);
    EXPECT_NE(lines.find("modMask 10000100"), std::string::npos);

    ToggleVIPrinting(t.vi);
    EXPECT_EQ(VIGetExecFlags(t.vi), kVIExecLogAtCompletion | kVIExecPrintAtCompletion);
    EXPECT_EQ(t.ds()->completionFlags, 3);
    EXPECT_EQ(ServiceCallCount("ClustRngCondChg"), 1) << "printing checks no ranges";

    VISetFlags(t.vi, kVIFlagLoaded);
    lines = DebugLinesOf([&] {
        ToggleVILogging(t.vi);
        ToggleVIPrinting(t.vi);
    });
    EXPECT_EQ(VIGetExecFlags(t.vi), 0u);
    EXPECT_EQ(t.ds()->completionFlags, 0);
    EXPECT_EQ(lines.find("Doc Mod"), std::string::npos) << "an internal VI reports nothing";
}

// top (logs) calls mid (reserved, logs) calls leaf (logs); top also calls
// other (logs) and quiet (does not log). Every VI that logs and is not
// reserved is checked; a reserved one's subVIs are not reached through it.
TEST(DatalogModes, LogPathsCheckedDownTheHierarchy) {
    static std::vector<UHandle> checked;
    static UHandle refuse = nullptr;
    static int32 interactiveSeen = -1;
    ShellServices hooks{};
    hooks.prepareLogPath = [](UHandle vi, int32 interactive) {
        checked.push_back(vi);
        interactiveSeen = interactive;
        return vi == refuse ? int32(1) : int32(0);
    };
    ShellScope scope(hooks);
    TestDataSpace top, mid, leaf, other, quiet;
    ASSERT_EQ(TestAddSubVI(top.vi, mid.vi), mgNoErr);
    ASSERT_EQ(TestAddSubVI(mid.vi, leaf.vi), mgNoErr);
    ASSERT_EQ(TestAddSubVI(top.vi, other.vi), mgNoErr);
    ASSERT_EQ(TestAddSubVI(top.vi, quiet.vi), mgNoErr);
    for (UHandle vi : {top.vi, mid.vi, leaf.vi, other.vi}) VISetExecFlags(vi, kVIExecLogAtCompletion);

    checked.clear();
    EXPECT_EQ(PrepareAllLogPathsForRun(top.vi, 1), 0);
    EXPECT_EQ(checked, (std::vector<UHandle>{top.vi, mid.vi, leaf.vi, other.vi}));
    EXPECT_EQ(interactiveSeen, 1);

    VISetStateWord(mid.vi, kVIStateIdleReserved);
    refuse = other.vi;
    checked.clear();
    EXPECT_EQ(PrepareAllLogPathsForRun(top.vi, 0), 1);
    EXPECT_EQ(checked, (std::vector<UHandle>{top.vi, other.vi}));
    EXPECT_EQ(interactiveSeen, 0);
    refuse = nullptr;
}

// Unbinding makes the log path not-a-path, reports it and recounts; the
// deletion marks say whether a purge is due.
TEST(DatalogModes, UnbindAndDeletionMarks) {
    TestDataSpace t;
    UnbindLogFile(t.vi);  // no datalog record: nothing
    UHandle log = AZNewHClr(int32(sizeof(VIDatalogRecord)));
    ASSERT_NE(log, nullptr);
    FPath path = nullptr;
    ASSERT_EQ(FTextToPath("/tmp/a.log", 10, &path), mgNoErr);
    reinterpret_cast<VIDatalogRecord *>(*log)->logPath = reinterpret_cast<UHandle>(path);
    VIRec(t.vi)->datalogRec = log;
    ClearServiceCalls();
    const std::string lines = DebugLinesOf([&] { UnbindLogFile(t.vi); });
    FPath now = reinterpret_cast<FPath>(reinterpret_cast<VIDatalogRecord *>(*log)->logPath.get());
    EXPECT_TRUE(FIsAPathOrNotAPath(now));
    EXPECT_FALSE(FIsAPath(now));
    EXPECT_NE(lines.find("modMask 10001000"), std::string::npos);
    EXPECT_EQ(ServiceCallCount("UpdateNumLogs"), 1);
    FDisposePath(now);
    VIRec(t.vi)->datalogRec = nullptr;
    AZDisposeHandle(log);

    EXPECT_EQ(AnyRunsToDelete(t.vi), 0) << "no retrieve record";
    UHandle retrieve = AZNewHClr(int32(sizeof(VIRetrieveRecord)));
    UHandle marks = AZNewHClr(3);
    ASSERT_TRUE(retrieve && marks);
    VIRec(t.vi)->retrieveRec = retrieve;
    EXPECT_EQ(AnyRunsToDelete(t.vi), 0) << "no marks";
    reinterpret_cast<VIRetrieveRecord *>(*retrieve)->deleteMarks = marks;
    EXPECT_EQ(AnyRunsToDelete(t.vi), 0);
    (*marks)[2] = 1;
    EXPECT_EQ(AnyRunsToDelete(t.vi), 1);
    VIRec(t.vi)->retrieveRec = nullptr;
    AZDisposeHandle(marks);
    AZDisposeHandle(retrieve);
}

}  // namespace
