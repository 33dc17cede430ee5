// Shared by the platform tests: starts the managers a test program needs
// through the program's own start-up, lets failed assertions return for one
// scope and collects what they or the debug lines reported, guards paths and
// environment variables, runs an operation that may block on a FIFO with a
// deadline, and runs an operation with each of its file-system calls failing
// in turn.
#pragma once

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>

#include "platform/qbconfig.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbfile.h"
#include "platform/qbfile_sys.h"
#include "platform/qbmemory.h"
#include "platform/qbpath.h"
#include "platform/qbrsrc.h"
#include "platform/qbstartup.h"
#include "platform/qbsupport.h"
#include "platform/qbthread.h"

// Starts the platform for a test program through the program's own start-up,
// up to a level (platform/qbstartup.h), and shuts it down after the last
// test. The preference file is named empty, so that the store starts empty
// and has nowhere to write: the tester's own preferences neither reach the
// tests nor get rewritten by them.
class PlatformEnvironment : public ::testing::Environment {
public:
    explicit PlatformEnvironment(PlatformLevel upTo) : fUpTo(upTo) {}
    void SetUp() override {
        char program[] = "quarbit", pref[] = "-pref", none[] = "";
        char *argv[] = {program, pref, none, nullptr};
        ASSERT_EQ(PlatformStartUp(3, argv, fUpTo, ReportFailure, nullptr), mgNoErr);
    }
    void TearDown() override { EXPECT_EQ(PlatformShutDown(ReportFailure, nullptr), mgNoErr); }

private:
    static void ReportFailure(const char *routine, MgErr err, void *) {
        if (err) ADD_FAILURE() << routine << " failed with error " << err;
    }
    PlatformLevel fUpTo;
};

// QB_PLATFORM_TESTS(level): registers the start-up for this test program.
#define QB_PLATFORM_TESTS(level)                                                 \
    [[maybe_unused]] static ::testing::Environment *const gPlatformEnvironment = \
        ::testing::AddGlobalTestEnvironment(new PlatformEnvironment(PlatformLevel::level))

// Sets gDBContinue for one scope, so that a failed internal check reports and
// returns instead of aborting.
struct ContinueAfterAssert {
    int32 saved = gDBContinue;
    ContinueAfterAssert() { gDBContinue = 1; }
    ~ContinueAfterAssert() { gDBContinue = saved; }
};

// Runs op with failed assertions returning; gives what they reported.
inline std::string AssertionsOf(const std::function<void()> &op) {
    ContinueAfterAssert keepGoing;
    ::testing::internal::CaptureStderr();
    op();
    return ::testing::internal::GetCapturedStderr();
}

// Whether op, run with failed assertions returning, reported one from the
// named source file ("drawmgr", "image" ...).
inline bool AssertsIn(const char *source, const std::function<void()> &op) {
    return AssertionsOf(op).find(std::string("\"") + source + "\" line") != std::string::npos;
}

// Runs op with debugging on; gives the debug lines it wrote.
inline std::string DebugLinesOf(const std::function<void()> &op) {
    const int32 saved = gDebugging;
    gDebugging = 1;
    ::testing::internal::CaptureStderr();
    op();
    const std::string text = ::testing::internal::GetCapturedStderr();
    gDebugging = saved;
    return text;
}

// Runs op on a thread of its own and gives its result, failing the test
// (with what) when op has not ended after ten seconds. An op blocked on
// opening the FIFO at fifo is then let go by writers that come and go, and
// the read behind the open finds the FIFO's end: the test fails instead of
// hanging.
template <typename Op>
auto EndsWithinTenSeconds(const std::string &fifo, const std::string &what, Op op) {
    auto running = std::async(std::launch::async, op);
    if (running.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << what << ": still waiting after ten seconds";
        while (running.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
            const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) close(fd);
        }
    }
    return running.get();
}

// Owns a path handle for one scope; made from a path or parsed from text.
struct PathGuard : OwnedPath {
    PathGuard() = default;
    explicit PathGuard(FPath path) : OwnedPath(path) {}
    explicit PathGuard(const std::string &text) {
        EXPECT_EQ(FTextToPath(text.data(), int32(text.size()), &p), mgNoErr) << text;
    }
    operator FPath() const { return p; }
};

// Sets an environment variable for one scope (null unsets it).
struct EnvGuard {
    std::string name;
    bool had;
    std::string old;
    EnvGuard(const char *n, const char *value) : name(n) {
        const char *v = getenv(n);
        had = v != nullptr;
        if (had) old = v;
        if (value)
            setenv(n, value, 1);
        else
            unsetenv(n);
    }
    ~EnvGuard() {
        if (had)
            setenv(name.c_str(), old.c_str(), 1);
        else
            unsetenv(name.c_str());
    }
};

// ---- Failures of file-system calls (platform/qbfile_sys.h) ----

// The number of entries of a folder of /proc other than "." and "..".
inline int32 ProcEntryCount(const char *dir) {
    int32 n = 0;
    if (DIR *d = opendir(dir)) {
        while (struct dirent *e = readdir(d))
            if (e->d_name[0] != '.') n++;
        closedir(d);
    }
    return n;
}

// The number of descriptors the process has open.
inline int32 OpenDescriptorCount() { return ProcEntryCount("/proc/self/fd"); }

// The number of threads of the process.
inline int32 TaskCount() { return ProcEntryCount("/proc/self/task"); }

// Runs prepare (unarmed) and then op (returning an MgErr) with the nth
// file-system call failing with err, for n = 1, 2, ... until op runs without
// meeting the injected failure, and calls check(n, result, kind of the failed
// call) after every run that met it. Returns the number of those runs.
template <typename Prepare, typename Op, typename Check>
int32 ForEachInjectedFailure(int32 err, Prepare prepare, Op op, Check check, int32 only = kSysAny) {
    for (int32 n = 1;; n++) {
        prepare();
        FSysFailNth(n, err, only);
        MgErr result = op();
        FSysDisarm();
        int32 kind = kSysAny;
        if (!FSysFaultHappened(&kind)) return n - 1;
        check(n, result, kind);
        if (::testing::Test::HasFatalFailure() || n > 10000) return n;
    }
}

// ---- Preferences for one scope ----

// Starts the preference store afresh from a file of its own holding the given
// lines of X resource text ("*ESys.StdNParallel: 0"), and afresh and empty
// again at the end of the scope. Reads see the lines; writes go to the file.
struct ScopedPreferences {
    std::string file;
    explicit ScopedPreferences(const std::string &lines) {
        char name[] = "/tmp/qbprefXXXXXX";
        int fd = mkstemp(name);
        EXPECT_GE(fd, 0);
        if (fd >= 0) {
            EXPECT_EQ(write(fd, lines.data(), lines.size()), ssize_t(lines.size()));
            close(fd);
        }
        file = name;
        Start(file.c_str());
    }
    ~ScopedPreferences() {
        Start("");
        unlink(file.c_str());
        unlink((file + ".bak").c_str());
    }
    static void Start(const char *prefFile) {
        char program[] = "quarbit", pref[] = "-pref";
        char *argv[] = {program, pref, const_cast<char *>(prefFile), nullptr};
        CfgInit(3, argv);
    }
};
