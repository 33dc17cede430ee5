// Tests of the log path checked before a run that logs at completion: a
// usable path lets the run start; otherwise the run is refused, with an
// alert naming the VI and its log file (or saying it has none) only when
// the user may be asked. The datalog's stand-in chooses no log file.
#include "shell/datalogmodes.h"
#include "shell/statepnl.h"

#include <string>

#include "exec/datalogmode.h"
#include "exec/shellhooks.h"
#include "loader/loadhooks.h"
#include "platform/qberrors.h"
#include "platform/qbpath.h"
#include "platform/qbstring.h"
#include "shell/laterparts.h"
#include "tests/exec/exectest.h"
#include "tests/loader/loadshelltest.h"
#include "tests/vilib/vilibtest.h"

QB_PLATFORM_TESTS(complete);

namespace {

std::vector<std::string> gAlerts;
MgErr gCheckResult = mgNoErr;
int32 gMayAsk = -1;

class LogPaths : public ::testing::Test {
protected:
    LoaderShellScope fShell{LoaderShellServices{}};
    LaterPartServices savedLater_ = gLaterPartServices;
    ShellServices savedShell_ = gShellServices;
    void SetUp() override {
        gAlerts.clear();
        gMayAsk = -1;
        LoaderShellServices alerts{};
        alerts.oneButtonAlert = [](int32, const void *message, ConstPStr, int32, int32) {
            gAlerts.push_back(PStrText(static_cast<ConstPStr>(message)));
        };
        LoaderShellSetHooks(alerts);
        ShellInstallDatalogModes();
    }
    void TearDown() override {
        LaterPartsRestoreHooks(savedLater_);
        ShellRestoreHooks(savedShell_);
    }
    void CheckAnswers(MgErr err) {
        gCheckResult = err;
        LaterPartServices later{};
        later.checkDatalogPath = [](UHandle, int32, int32, int32 mayAsk) {
            gMayAsk = mayAsk;
            return gCheckResult;
        };
        LaterPartsSetHooks(later);
    }
};

// A logging VI with a log path (or none) in its datalog record.
struct LoggingVI {
    TestDataSpace t;
    UHandle log = AZNewHClr(int32(sizeof(VIDatalogRecord)));
    explicit LoggingVI(const char *path) {
        FPath p = nullptr;
        if (path)
            EXPECT_EQ(FTextToPath(path, int32(strlen(path)), &p), mgNoErr);
        else
            p = FNotAPath(nullptr);
        reinterpret_cast<VIDatalogRecord *>(*log)->logPath = reinterpret_cast<UHandle>(p);
        VIRec(t.vi)->datalogRec = log;
        VISetExecFlags(t.vi, kVIExecLogAtCompletion);
    }
    ~LoggingVI() {
        FDisposePath(reinterpret_cast<FPath>(reinterpret_cast<VIDatalogRecord *>(*log)->logPath.get()));
        VIRec(t.vi)->datalogRec = nullptr;
        AZDisposeHandle(log);
    }
};

TEST_F(LogPaths, AnUnusablePathRefusesTheRunAndAlertsWhenInteractive) {
    const struct {
        const char *name;
        const char *path;
        MgErr check;
        int32 interactive;
        int32 result;
        const char *alert;  // null: none
    } cases[] = {
        {"usable", "/tmp/a.log", mgNoErr, 1, 0, nullptr},
        {"unusable", "/tmp/a.log", mgErrFileNotFound, 1, 1,
         "The log file of VI \"test\" cannot be used.  Its log file is /tmp/a.log."},
        {"none chosen", nullptr, mgErrCancelled, 1, 1, "The log file of VI \"test\" cannot be used.  It has no log file."},
        {"not interactive", nullptr, mgErrFileNotFound, 0, 1, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LoggingVI vi(c.path);
        CheckAnswers(c.check);
        gAlerts.clear();
        EXPECT_EQ(PrepareAllLogPathsForRun(vi.t.vi, c.interactive), c.result);
        EXPECT_EQ(gMayAsk, c.interactive);
        if (c.alert) {
            ASSERT_EQ(gAlerts.size(), 1u);
            EXPECT_EQ(gAlerts[0], c.alert);
        } else {
            EXPECT_TRUE(gAlerts.empty());
        }
    }
}

TEST_F(LogPaths, TheStandInChoosesNoLogFile) {
    LoggingVI vi(nullptr);
    EXPECT_EQ(PrepareAllLogPathsForRun(vi.t.vi, 1), 1);
    EXPECT_EQ(gAlerts.size(), 1u);
    VISetExecFlags(vi.t.vi, 0);
    EXPECT_EQ(PrepareAllLogPathsForRun(vi.t.vi, 1), 0) << "a VI that does not log runs";
}

}  // namespace

namespace {

// Retrieval over a datalog stand-in whose log file holds gRecords records
// (opening fails with gOpenErr), counting what it is asked to do.
int32 gRecords = 0;
MgErr gOpenErr = mgNoErr;
int32 gPurges = 0, gShown = 0, gCloses = 0;
bool gConfirm = true;

class Retrieval : public LogPaths {
protected:
    void SetUp() override {
        LogPaths::SetUp();
        gRecords = 0;
        gOpenErr = mgNoErr;
        gPurges = gShown = gCloses = 0;
        LaterPartServices later{};
        later.openLogFile = [](UHandle) { return gOpenErr; };
        later.logRecordCount = [](UHandle) { return gRecords; };
        later.purgeData = [](UHandle) { gPurges++; };
        later.retrieveRun = [](UHandle) { gShown++; };
        LaterPartsSetHooks(later);
        ShellServices shell{};
        shell.closeLogFile = [](UHandle) { gCloses++; };
        ShellSetHooks(shell);
        LoaderShellServices alerts{};
        alerts.twoButtonAlert = [](int32, const void *message, ConstPStr, ConstPStr, int32, int32, int32) {
            gAlerts.push_back(PStrText(static_cast<ConstPStr>(message)));
            return gConfirm;
        };
        LoaderShellSetHooks(alerts);
    }
};

// A logging VI with a panel and a retrieve record.
struct RetrievableVI : LoggingVI {
    UHandle retrieve = AZNewHClr(int32(sizeof(VIRetrieveRecord)));
    UHandle caller = nullptr;
    TestDataSpace up;
    RetrievableVI() : LoggingVI("/tmp/a.log") {
        VIRec(t.vi)->retrieveRec = retrieve;
        EXPECT_NE(TestNewPanelHeap(t.vi), nullptr);
        PanelHdrExt(VIGetPanelHeap(t.vi))->panelFlags = 0x1B;
        EXPECT_EQ(TestAddSubVI(up.vi, t.vi), mgNoErr);
    }
    ~RetrievableVI() {
        if (VIGetExecFlags(t.vi) & kVIExecRetrieveMode) ClearVIRetrieve(t.vi);
        VIRec(t.vi)->retrieveRec = nullptr;
        AZDisposeHandle(retrieve);
    }
    VIRetrieveRecord *rec() { return reinterpret_cast<VIRetrieveRecord *>(*retrieve); }
    UHandle marks() { return rec()->deleteMarks.get(); }
};

TEST_F(Retrieval, RefusedWithAnAlertWhenNoLogFileOpensOrItIsEmpty) {
    const struct {
        const char *name;
        MgErr open;
        int32 records;
        int32 closes;
        const char *alert;
    } cases[] = {
        {"stand-in: no log file", mgErrFileNotFound, 0, 0,
         "Cannot enter interactive retrieval mode.  The VI's log file could not be opened."},
        {"wrong type", mgErrDatalogType, 0, 0,
         "Cannot enter interactive retrieval mode.  The data in the VI's log file is incompatible with the VI's "
         "front panel."},
        {"no records", mgNoErr, 0, 1, "Cannot enter interactive retrieval mode.  The VI's log file has no records."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RetrievableVI vi;
        gOpenErr = c.open;
        gRecords = c.records;
        gAlerts.clear();
        gCloses = 0;
        SetVIRetrieve(vi.t.vi);
        ASSERT_EQ(gAlerts.size(), 1u);
        EXPECT_EQ(gAlerts[0], c.alert);
        EXPECT_EQ(VIGetExecFlags(vi.t.vi) & kVIExecRetrieveMode, 0u);
        EXPECT_EQ(vi.marks(), nullptr);
        EXPECT_EQ(gCloses, c.closes);
        EXPECT_EQ(RetrieveText(vi.t.vi), nullptr);
        EXPECT_EQ(PanelHdrExt(VIGetPanelHeap(vi.t.vi))->panelFlags, 0x1B);
    }
    // With the datalogging stand-in itself.
    LaterPartsRestoreHooks(savedLater_);
    RetrievableVI vi;
    gAlerts.clear();
    SetVIRetrieve(vi.t.vi);
    EXPECT_EQ(gAlerts.size(), 1u);
    EXPECT_EQ(VIGetExecFlags(vi.t.vi) & kVIExecRetrieveMode, 0u);
}

TEST_F(Retrieval, EntersAndLeavesRetrieveMode) {
    RetrievableVI vi;
    gRecords = 3;
    SetVIRetrieve(vi.t.vi);
    EXPECT_TRUE(gAlerts.empty());
    EXPECT_NE(VIGetExecFlags(vi.t.vi) & kVIExecRetrieveMode, 0u);
    EXPECT_EQ(PanelHdrExt(VIGetPanelHeap(vi.t.vi))->panelFlags, 8);
    ASSERT_NE(vi.marks(), nullptr);
    EXPECT_EQ(AZGetHandleSize(vi.marks()), 3);
    EXPECT_EQ(AnyRunsToDelete(vi.t.vi), 0);
    TH box = RetrieveText(vi.t.vi);
    ASSERT_NE(box, nullptr) << "the record-number box is made";
    EXPECT_EQ(gShown, 1);
    EXPECT_NE(VIGetFlags(vi.up.vi) & kVIFlagNotReservable, 0u) << "the caller cannot reserve it";
    SetVIRetrieve(vi.t.vi);
    EXPECT_EQ(RetrieveText(vi.t.vi), box) << "entering twice does nothing";

    ClearVIRetrieve(vi.t.vi);
    EXPECT_TRUE(gAlerts.empty()) << "nothing marked, nothing asked";
    EXPECT_EQ(gPurges, 0);
    EXPECT_EQ(VIGetExecFlags(vi.t.vi) & kVIExecRetrieveMode, 0u);
    EXPECT_EQ(PanelHdrExt(VIGetPanelHeap(vi.t.vi))->panelFlags, 0x1B);
    EXPECT_EQ(vi.marks(), nullptr);
    EXPECT_EQ(RetrieveText(vi.t.vi), nullptr) << "the box goes with retrieval";
    EXPECT_EQ(gCloses, 1);
    EXPECT_EQ(VIGetFlags(vi.up.vi) & kVIFlagNotReservable, 0u);
}

TEST_F(Retrieval, LeavingAsksBeforePurgingMarkedRecords) {
    for (bool confirm : {true, false}) {
        SCOPED_TRACE(confirm);
        RetrievableVI vi;
        gRecords = 2;
        gPurges = 0;
        gAlerts.clear();
        gConfirm = confirm;
        SetVIRetrieve(vi.t.vi);
        (*vi.marks())[1] = 1;
        EXPECT_EQ(AnyRunsToDelete(vi.t.vi), 1);
        gPanelServices.clearVIRetrieve(vi.t.vi);
        EXPECT_EQ(gAlerts.size(), 1u);
        EXPECT_EQ(gPurges, confirm ? 1 : 0);
        EXPECT_EQ(VIGetExecFlags(vi.t.vi) & kVIExecRetrieveMode, 0u);
    }
    gConfirm = true;
}

TEST_F(Retrieval, TheShownRecordIsPinned) {
    RetrievableVI vi;
    gRecords = 4;
    SetVIRetrieve(vi.t.vi);
    const struct {
        int32 n, want;
    } cases[] = {{2, 2}, {-5, 0}, {4, 3}, {0x7FFFFFFF, 3}, {int32(0x80000000), 0}};
    for (const auto &c : cases) {
        RefreshRetrievePanel(vi.t.vi, c.n);
        EXPECT_EQ(int32(vi.rec()->current), c.want) << c.n;
    }
}

TEST_F(Retrieval, BindingKeepsTheOldPathOnAFailedCheck) {
    RetrievableVI vi;
    auto logPath = [&] { return reinterpret_cast<VIDatalogRecord *>(*vi.log)->logPath.get(); };
    UHandle before = logPath();
    CheckAnswers(mgErrCancelled);
    const std::string lines = DebugLinesOf([&] { BindLogFile(vi.t.vi); });
    EXPECT_NE(lines.find("cannot be used"), std::string::npos);
    EXPECT_EQ(logPath(), before);
    EXPECT_TRUE(FIsAPath(reinterpret_cast<FPath>(logPath())));
    EXPECT_TRUE(gAlerts.empty());
}

}  // namespace
