// Tests of the log path checked before a run that logs at completion: a
// usable path lets the run start; otherwise the user is asked for one, and
// without a choice the run is refused, with an alert naming the VI and its
// log file (or saying it has none) only when the user may be asked.
// Retrieval over real logs is tested with the datalog (test_datalog.cpp).
#include "shell/datalogmodes.h"

#include <string>

#include "exec/datalogmode.h"
#include "exec/shellhooks.h"
#include "loader/loadhooks.h"
#include "platform/qberrors.h"
#include "platform/qbpath.h"
#include "platform/qbstring.h"
#include "shell/datalog.h"
#include "tests/exec/exectest.h"
#include "tests/loader/loadshelltest.h"
#include "tests/shell/scriptedfiledialog.h"
#include "tests/vilib/vilibtest.h"

QB_PLATFORM_TESTS(complete);

namespace {

std::vector<std::string> gAlerts;

class LogPaths : public ::testing::Test {
protected:
    LoaderShellScope fShell{LoaderShellServices{}};
    ShellServices savedShell_ = gShellServices;
    void SetUp() override {
        gAlerts.clear();
        LoaderShellServices alerts{};
        alerts.oneButtonAlert = [](int32, const void *message, ConstPStr, int32, int32) {
            gAlerts.push_back(PStrText(static_cast<ConstPStr>(message)));
        };
        LoaderShellSetHooks(alerts);
        ShellInstallDatalogModes();
    }
    void TearDown() override { ShellRestoreHooks(savedShell_); }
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
        int32 interactive;
        int32 asked;
        int32 result;
        const char *alert;  // null: none
    } cases[] = {
        {"usable", "/tmp/a.log", 1, 0, 0, nullptr},
        {"folder missing", "/nonexistent-qb-folder/a.log", 1, 1, 1,
         "The log file of VI \"test\" cannot be used.  Its log file is /nonexistent-qb-folder/a.log."},
        {"none", nullptr, 1, 1, 1, "The log file of VI \"test\" cannot be used.  It has no log file."},
        {"not interactive", nullptr, 0, 0, 1, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LoggingVI vi(c.path);
        scripteddialog::ScriptedFileDialog cancelled;
        gAlerts.clear();
        EXPECT_EQ(PrepareAllLogPathsForRun(vi.t.vi, c.interactive), c.result);
        EXPECT_EQ(cancelled.shown(), c.asked);
        if (c.alert) {
            ASSERT_EQ(gAlerts.size(), 1u);
            EXPECT_EQ(gAlerts[0], c.alert);
        } else {
            EXPECT_TRUE(gAlerts.empty());
        }
    }
    LoggingVI quiet(nullptr);
    VISetExecFlags(quiet.t.vi, 0);
    EXPECT_EQ(PrepareAllLogPathsForRun(quiet.t.vi, 1), 0) << "a VI that does not log runs";
}

}  // namespace
