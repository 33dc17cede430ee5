// Tests of the diagnostics: assertion and manager-error reports (message,
// crash log, stack trace, abort, the files kept for a fatal end removed), the
// crash log's safety against planted files, the fatal-signal handler,
// DBPrintf, StopHere and the failure-report path.
#include "platform/qbdebug.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/platformtest.h"
#include "platform/qberrors.h"
#include "platform/qbfile.h"
#include "platform/qbhooks.h"
#include "platform/qbmemory.h"
#include "platform/qbstring.h"
#include "platform/qbtime.h"

// The fatal-signal tests need the default actions of SIGSEGV, SIGBUS and
// SIGFPE behind the handler; without these options the address sanitizer's
// own handlers would sit there and end the process with an exit status
// instead of the signal.
extern "C" const char *__asan_default_options() {
    return "handle_segv=0:handle_sigbus=0:handle_sigfpe=0";
}

namespace {

using ::testing::AllOf;
using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::KilledBySignal;
using ::testing::Not;
using ::testing::StartsWith;

QB_PLATFORM_TESTS(diagnostics);

// The reports are made in children that start afresh, with the handlers
// installed by their own start-up.
class ThreadsafeDeathTests : public ::testing::Environment {
public:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};
[[maybe_unused]] ::testing::Environment *const gDeathTestStyle =
    ::testing::AddGlobalTestEnvironment(new ThreadsafeDeathTests);

const char kBuiltInRecord[] = "Record this information and contact Kovrasta for Technical Support.";

std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string &path, const std::string &text) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size()));
    close(fd);
}

// Redirects standard error into a temporary file until Stop.
class StderrCapture {
public:
    StderrCapture() {
        fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        file_ = tmpfile();
        dup2(fileno(file_), STDERR_FILENO);
    }
    ~StderrCapture() { Stop(); }
    std::string Stop() {
        if (!file_) return text_;
        fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        rewind(file_);
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, file_)) > 0) text_.append(buf, n);
        fclose(file_);
        file_ = nullptr;
        return text_;
    }

private:
    int saved_ = -1;
    FILE *file_ = nullptr;
    std::string text_;
};

// The time stamps that ASCIITimeBuf gave during the last few minutes.
std::set<std::string> RecentStamps() {
    std::set<std::string> stamps;
    uint32 now = TimeInSecs();
    for (uint32 s = now - 180; s != now + 2; s++) {
        char buf[kDateTimeTextSize];
        stamps.insert(ASCIITimeBuf(s, buf));
    }
    return stamps;
}

// Every test that writes a crash log names it after a user of its own: the
// name is made once by the test process and inherited by the death-test
// children, which set USER to it. The fixture removes the log around each
// test.
class CrashLog : public ::testing::Test {
protected:
    void SetUp() override {
        if (!getenv("QB_DEBUG_TEST_USER"))
            setenv("QB_DEBUG_TEST_USER", ("qbdebugtest-" + std::to_string(getpid())).c_str(), 0);
        user_ = getenv("QB_DEBUG_TEST_USER");
        logPath_ = "/tmp/qbfail." + user_;
        Clean();
        gDBContinue = 0;
        gDebugging = 0;
        SaveEnv("USER", savedUser_);
        SaveEnv("LOGNAME", savedLogname_);
    }
    void TearDown() override {
        Clean();
        gDBContinue = 0;
        gDebugging = 0;
        DBSetDebugStrings(nullptr);
        RestoreEnv("USER", savedUser_);
        RestoreEnv("LOGNAME", savedLogname_);
    }
    static void SaveEnv(const char *name, std::optional<std::string> &saved) {
        const char *value = getenv(name);
        saved = value ? std::optional<std::string>(value) : std::nullopt;
    }
    static void RestoreEnv(const char *name, const std::optional<std::string> &saved) {
        if (saved) setenv(name, saved->c_str(), 1); else unsetenv(name);
    }
    void Clean() {
        unlink(logPath_.c_str());
        unlink(TargetPath().c_str());
    }
    std::string TargetPath() const { return logPath_ + ".target"; }
    // Inside a death-test child: the crash log becomes this test's own.
    void BecomeUser() const {
        setenv("USER", user_.c_str(), 1);
        unsetenv("LOGNAME");
    }
    std::string SeeLine() const { return "See " + logPath_ + " for more information.\n"; }

    // Splits a log entry "\n[stamp]\n\n<rest>" and checks the stamp.
    std::string CheckStampAndRest(const std::string &log) const {
        EXPECT_THAT(log, StartsWith("\n["));
        size_t close = log.find("]\n\n");
        if (close == std::string::npos) {
            ADD_FAILURE() << "no time stamp in " << log;
            return "";
        }
        std::string stamp = log.substr(2, close - 2);
        std::set<std::string> recent = RecentStamps();
        EXPECT_TRUE(recent.count(stamp)) << "stamp " << stamp << " is not a recent time";
        return log.substr(close + 3);
    }

    std::string user_;
    std::string logPath_;
    std::optional<std::string> savedUser_, savedLogname_;
};

// ---------------------------------------------------------------------------
// Reports with the built-in and the installed formats.

TEST_F(CrashLog, AssertionWithBuiltInFormatGoesToStderrAndLogThenAborts) {
    const std::string message = std::string("Failure h != nullptr: \"memory\" line 42\n\n") + kBuiltInRecord;
    EXPECT_EXIT(
        {
            BecomeUser();
            DBAssert("memory", 42, "h != nullptr");
        },
        KilledBySignal(SIGABRT),
        AllOf(HasSubstr(message + "\n" + SeeLine()), Not(HasSubstr("Stack trace:"))));
    std::string rest = CheckStampAndRest(ReadFile(logPath_));
    EXPECT_THAT(rest, StartsWith(message + "\nStack trace:\n"));
    // Frames as backtrace_symbols_fd writes them; the test program's start
    // in the C library is among them.
    EXPECT_THAT(rest, ContainsRegex("\\[0x[0-9a-f]+\\]\n"));
    EXPECT_THAT(rest, HasSubstr("libc.so"));
}

TEST_F(CrashLog, AssertionWithoutTextOrSource) {
    const std::string message = std::string("Failure : \"\" line 7\n\n") + kBuiltInRecord;
    EXPECT_EXIT(
        {
            BecomeUser();
            DBAssert(nullptr, 7, nullptr);
        },
        KilledBySignal(SIGABRT), HasSubstr(message + "\n" + SeeLine()));
}

TEST_F(CrashLog, ManagerErrorWithBuiltInFormat) {
    const std::string message = std::string("Error #7: open \"file\" line 1234\n\n") + kBuiltInRecord;
    EXPECT_EXIT(
        {
            BecomeUser();
            DBMgErr("file", 1234, mgErrFileNotFound, "open");
        },
        KilledBySignal(SIGABRT), HasSubstr(message + "\n" + SeeLine()));
    EXPECT_THAT(CheckStampAndRest(ReadFile(logPath_)), StartsWith(message + "\nStack trace:\n"));
}

TEST_F(CrashLog, ManagerErrorZeroReturnsAtOnceAndReportsNothing) {
    BecomeUser();
    StderrCapture capture;
    EXPECT_EQ(DBMgErr("file", 1, mgNoErr, "anything"), 0);
    EXPECT_EQ(capture.Stop(), "");
    EXPECT_NE(access(logPath_.c_str(), F_OK), 0);
}

// The formats as the application installs them from its resource file: the
// backslash codes are turned into quotes and line ends by the formatter.
class InstalledFormats : public CrashLog {
protected:
    void SetUp() override {
        CrashLog::SetUp();
        memcpy(savedVersion_, gAppVersString, sizeof savedVersion_);
        const uint8 version[] = {5, '9', '.', '8', '.', '7'};
        memcpy(gAppVersString, version, sizeof version);
    }
    void TearDown() override {
        CrashLog::TearDown();
        memcpy(gAppVersString, savedVersion_, sizeof savedVersion_);
        if (list_) AZDisposeHandle(reinterpret_cast<UHandle>(list_));
    }
    // A CPStr list of the given entries in an AZ handle, installed.
    void Install(const std::vector<std::string> &entries) {
        std::string bytes(sizeof(int32), '\0');
        int32 count = int32(entries.size());
        memcpy(bytes.data(), &count, sizeof count);
        for (const std::string &e : entries) bytes += char(e.size()) + e;
        list_ = reinterpret_cast<CPStrHandle>(AZNewHandle(int32(bytes.size())));
        ASSERT_NE(list_, nullptr);
        memcpy(*list_, bytes.data(), bytes.size());
        EXPECT_EQ(DBSetDebugStrings(list_), list_);
    }

    static constexpr const char *kMgErrEntry =
        R"(Error #%ld %s: \"%s\", line %ld\nQuarbit version %p\nPlease record the preceding information and contact Kovrasta for technical support)";
    static constexpr const char *kAssertEntry =
        R"(Failure %s: \"%s\", line %ld\nQuarbit version %p\nPlease record the preceding information and contact Kovrasta for technical support)";
    static constexpr const char *kPlease =
        "Please record the preceding information and contact Kovrasta for technical support";

    CPStrHandle list_ = nullptr;
    uint8 savedVersion_[256];
};

TEST_F(InstalledFormats, AssertionPrintsVersion) {
    const std::string message =
        std::string("Failure count > 0: \"objheap\", line 310\nQuarbit version 9.8.7\n") + kPlease;
    EXPECT_EXIT(
        {
            Install({kMgErrEntry, kAssertEntry});
            BecomeUser();
            DBAssert("objheap", 310, "count > 0");
        },
        KilledBySignal(SIGABRT), HasSubstr(message + "\n" + SeeLine()));
    EXPECT_THAT(CheckStampAndRest(ReadFile(logPath_)), StartsWith(message + "\nStack trace:\n"));
}

TEST_F(InstalledFormats, ManagerErrorPrintsVersion) {
    const std::string message =
        std::string("Error #2 grow: \"memory\", line 88\nQuarbit version 9.8.7\n") + kPlease;
    EXPECT_EXIT(
        {
            Install({kMgErrEntry, kAssertEntry});
            BecomeUser();
            DBMgErr("memory", 88, mgErrMemFull, "grow");
        },
        KilledBySignal(SIGABRT), HasSubstr(message + "\n" + SeeLine()));
}

// A list without an entry for the assertion falls back to the built-in
// format rather than feeding the assertion's arguments to the wrong format.
TEST_F(InstalledFormats, ShortListFallsBackToBuiltIn) {
    const std::string message = std::string("Failure ok: \"thread\" line 5\n\n") + kBuiltInRecord;
    EXPECT_EXIT(
        {
            Install({kMgErrEntry});
            BecomeUser();
            DBAssert("thread", 5, "ok");
        },
        KilledBySignal(SIGABRT), HasSubstr(message + "\n" + SeeLine()));
}

TEST_F(CrashLog, PendingMemoryFullMessageComesFirst) {
    EXPECT_EXIT(
        {
            BecomeUser();
            MMSetMemFullInfo(1000, 1);
            DBAssert("memory", 3, "h");
        },
        KilledBySignal(SIGABRT),
        ::testing::Truly([](const std::string &err) {
            size_t full = err.find("Not enough memory to complete this operation.");
            size_t failure = err.find("Failure h:");
            return full != std::string::npos && failure != std::string::npos && full < failure;
        }));
}

// With the continue flag set (as a debugger would), the report is written and
// the caller gets control back; with "debugging" on StopHere shows where.
TEST_F(CrashLog, ContinueFlagReturnsAfterTheReport) {
    BecomeUser();
    gDBContinue = 1;
    gDebugging = 1;
    StderrCapture capture;
    int32 assertResult = DBAssert("strings", 11, "len >= 0");
    int32 errResult = DBMgErr("strings", 12, mgErrArg, "bad");
    std::string err = capture.Stop();
    EXPECT_EQ(assertResult, 0);
    EXPECT_EQ(errResult, 1);
    EXPECT_THAT(err, HasSubstr("Failure len >= 0: \"strings\" line 11\n\n" + std::string(kBuiltInRecord) +
                               "\n" + SeeLine() + "StopHere: From Die\n"));
    EXPECT_THAT(err, HasSubstr("Error #1: bad \"strings\" line 12\n\n" + std::string(kBuiltInRecord) +
                               "\n" + SeeLine() + "StopHere: From Die\n"));
    // Two entries appended to the one log.
    std::string log = ReadFile(logPath_);
    std::string second = CheckStampAndRest(log);
    EXPECT_THAT(second, StartsWith("Failure len >= 0"));
    size_t next = second.find("\n[");
    ASSERT_NE(next, std::string::npos);
    EXPECT_THAT(CheckStampAndRest(second.substr(next)), StartsWith("Error #1: bad"));
}

// A failed assertion and a fatal signal remove the files kept for a fatal
// end once their report is written; a report the continue flag returns from
// removes nothing. (Each death-test child runs the test from its start: the
// folder's name is the test user's, and nothing before a death statement
// may end the test early.)
TEST_F(CrashLog, AFatalEndRemovesTheFilesKeptForItAfterItsReport) {
    const std::string folder = "/tmp/qbfatalend." + user_, file = folder + "/kept";
    auto make = [&] {
        mkdir(folder.c_str(), 0700);
        WriteFile(file, "kept");
    };
    auto keep = [&] {
        if (FFatalRemovalAdd(folder.c_str(), true) != mgNoErr || FFatalRemovalAdd(file.c_str(), false) != mgNoErr)
            _exit(99);
    };
    make();
    EXPECT_EXIT(
        {
            BecomeUser();
            keep();
            DBAssert("debug", 3, "kept files");
        },
        KilledBySignal(SIGABRT), HasSubstr("Failure kept files:"));
    EXPECT_NE(access(folder.c_str(), F_OK), 0);
    EXPECT_THAT(ReadFile(logPath_), HasSubstr("Failure kept files:"));

    make();
    EXPECT_EXIT(
        {
            BecomeUser();
            keep();
            raise(SIGXFSZ);
        },
        KilledBySignal(SIGXFSZ), HasSubstr("\nReceived: SIGXFSZ\n"));
    EXPECT_NE(access(folder.c_str(), F_OK), 0);

    make();
    BecomeUser();
    gDBContinue = 1;
    keep();
    StderrCapture capture;
    DBAssert("debug", 4, "going on");
    capture.Stop();
    EXPECT_EQ(ReadFile(file), "kept");
    EXPECT_EQ(FFatalRemovalForget(file.c_str()), mgNoErr);
    EXPECT_EQ(FFatalRemovalForget(folder.c_str()), mgNoErr);
    unlink(file.c_str());
    rmdir(folder.c_str());
}

// ---------------------------------------------------------------------------
// The crash log's name and its safety in the shared folder.

TEST_F(CrashLog, LogNameFromUserElseLognameElseUserId) {
    struct Case {
        const char *user;
        const char *logname;
        std::string suffix;
    };
    const std::string other = user_ + "-login";
    const std::string uid = std::to_string(getuid());
    const Case cases[] = {
        {user_.c_str(), other.c_str(), user_},
        {nullptr, other.c_str(), other},
        {nullptr, nullptr, uid},
    };
    for (const Case &c : cases) {
        std::string path = "/tmp/qbfail." + c.suffix;
        // The log of the real user id may exist already, and other programs
        // of the user may append to it meanwhile: the entry is looked for
        // after what was there, and an existing log is left as it grew.
        std::string before = ReadFile(path);
        bool existed = access(path.c_str(), F_OK) == 0;
        EXPECT_EXIT(
            {
                if (c.user) setenv("USER", c.user, 1); else unsetenv("USER");
                if (c.logname) setenv("LOGNAME", c.logname, 1); else unsetenv("LOGNAME");
                DBAssert("debug", 1, "name");
            },
            KilledBySignal(SIGABRT), HasSubstr("See " + path + " for more information.\n"))
            << c.suffix;
        std::string after = ReadFile(path);
        ASSERT_GE(after.size(), before.size()) << path;
        EXPECT_EQ(after.compare(0, before.size(), before), 0) << path << ": the earlier entries were changed";
        EXPECT_NE(after.find("Failure name: \"debug\" line 1", before.size()), std::string::npos) << path;
        if (!existed) unlink(path.c_str());
    }
}

TEST_F(CrashLog, CreatedForOwnerOnly) {
    EXPECT_EXIT(
        {
            BecomeUser();
            umask(0);
            DBAssert("debug", 1, "first");
        },
        KilledBySignal(SIGABRT), HasSubstr(SeeLine()));
    struct stat st;
    ASSERT_EQ(lstat(logPath_.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(CrashLog, AppendsToEarlierReports) {
    const std::string earlier = "\n[earlier]\n\nFailure earlier\n";
    WriteFile(logPath_, earlier);
    EXPECT_EXIT(
        {
            BecomeUser();
            DBAssert("debug", 2, "second");
        },
        KilledBySignal(SIGABRT), HasSubstr(SeeLine()));
    std::string both = ReadFile(logPath_);
    ASSERT_THAT(both, StartsWith(earlier));
    EXPECT_THAT(CheckStampAndRest(both.substr(earlier.size())), StartsWith("Failure second:"));
}

// A link planted at the predictable name is not followed: nothing is written
// through it, and the whole report, stack trace included, goes to standard
// error without the "See" line.
TEST_F(CrashLog, RefusesPlantedSymlink) {
    const std::string message = std::string("Failure linked: \"debug\" line 9\n\n") + kBuiltInRecord;
    EXPECT_EXIT(
        {
            Clean();
            WriteFile(TargetPath(), "");
            if (symlink(TargetPath().c_str(), logPath_.c_str()) != 0) _exit(99);
            BecomeUser();
            DBAssert("debug", 9, "linked");
        },
        KilledBySignal(SIGABRT),
        AllOf(HasSubstr(message + "\nStack trace:\n"), Not(HasSubstr("for more information."))));
    struct stat st;
    ASSERT_EQ(lstat(logPath_.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadFile(TargetPath()), "");
}

// A FIFO planted at the name neither blocks the report nor receives it.
TEST_F(CrashLog, RefusesPlantedFifo) {
    EXPECT_EXIT(
        {
            Clean();
            if (mkfifo(logPath_.c_str(), 0600) != 0) _exit(99);
            BecomeUser();
            DBAssert("debug", 10, "fifo");
        },
        KilledBySignal(SIGABRT), AllOf(HasSubstr("Failure fifo:"), HasSubstr("Stack trace:\n"),
                                       Not(HasSubstr("for more information."))));
}

// ---------------------------------------------------------------------------
// Fatal signals.

const int kFatalSignals[] = {SIGBUS, SIGFPE, SIGILL, SIGSEGV, SIGXCPU, SIGXFSZ};

// Stands for an action that someone installed before the handlers.
void EarlierHandler(int) {}

// Whether sig's action is the fatal-signal handler's: with the signal
// information, every signal blocked while it runs, and not the earlier one.
bool HandlerInstalled(int sig) {
    struct sigaction action;
    if (sigaction(sig, nullptr, &action) != 0) return false;
    return (action.sa_flags & SA_SIGINFO) && action.sa_handler != EarlierHandler &&
           action.sa_handler != SIG_DFL && sigismember(&action.sa_mask, SIGINT) &&
           sigismember(&action.sa_mask, SIGTERM);
}

TEST(FatalSignals, InstalledByTheStartUp) {
    for (int sig : kFatalSignals) EXPECT_TRUE(HandlerInstalled(sig)) << sig;
}

// A second installation must not keep the handler itself as the action to
// put back: the removal restores what was there before the first.
TEST(FatalSignals, RemovalAfterTwoInstallationsPutsBackTheEarlierAction) {
    RemoveFatalSignalHandlers();
    struct sigaction earlier;
    memset(&earlier, 0, sizeof earlier);
    earlier.sa_handler = EarlierHandler;
    struct sigaction saved[std::size(kFatalSignals)];
    for (size_t i = 0; i < std::size(kFatalSignals); i++)
        ASSERT_EQ(sigaction(kFatalSignals[i], &earlier, &saved[i]), 0);

    InstallFatalSignalHandlers();
    InstallFatalSignalHandlers();
    for (int sig : kFatalSignals) EXPECT_TRUE(HandlerInstalled(sig)) << sig;
    RemoveFatalSignalHandlers();
    RemoveFatalSignalHandlers();  // nothing left to remove
    for (int sig : kFatalSignals) {
        struct sigaction now;
        ASSERT_EQ(sigaction(sig, nullptr, &now), 0);
        EXPECT_EQ(now.sa_handler, EarlierHandler) << sig;
    }

    // Back to the state the other tests expect.
    for (size_t i = 0; i < std::size(kFatalSignals); i++) sigaction(kFatalSignals[i], &saved[i], nullptr);
    InstallFatalSignalHandlers();
    for (int sig : kFatalSignals) EXPECT_TRUE(HandlerInstalled(sig)) << sig;
}

TEST_F(CrashLog, SignalSentByKillNamesSender) {
    const std::string uid = std::to_string(getuid());
    EXPECT_EXIT(
        {
            BecomeUser();
            kill(getpid(), SIGSEGV);
        },
        KilledBySignal(SIGSEGV),
        AllOf(HasSubstr("\nQuarbit caught fatal signal\n\n" + SeeLine() + "\nReceived: SIGSEGV\nSent by pid "),
              ContainsRegex("Sent by pid [0-9]+, user " + uid + "\nType: SI_USER\n$")));
    std::string rest = CheckStampAndRest(ReadFile(logPath_));
    EXPECT_THAT(rest, StartsWith("\nQuarbit caught fatal signal\n\n\nReceived: SIGSEGV\nSent by pid "));
    EXPECT_THAT(rest, ContainsRegex(", user " + uid + "\nType: SI_USER\nStack trace:\n"));
}

TEST_F(CrashLog, SignalRaisedByThreadIsLwpType) {
    EXPECT_EXIT(
        {
            BecomeUser();
            raise(SIGXFSZ);
        },
        KilledBySignal(SIGXFSZ), HasSubstr("\nReceived: SIGXFSZ\nSent by pid "));
    EXPECT_THAT(ReadFile(logPath_), HasSubstr("\nType: SI_LWP\nStack trace:\n"));
}

// Faults made for real: the handler explains them from the signal
// information, then the signal's default action ends the process.
void FaultUnmapped() { *reinterpret_cast<volatile int *>(uintptr_t(0x10)) = 1; }

void FaultProtected() {
    void *page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile int *>(page) = 1;
}

void FaultDivide() {
    // The instruction itself: compiled division by zero would be caught by
    // the undefined-behaviour sanitizer first.
    int a = 1, d = 0, zero = 0;
    asm volatile("idivl %2" : "+a"(a), "+d"(d) : "r"(zero));
}

void FaultIllegal() { asm volatile("ud2"); }

void FaultBeyondFile() {
    char name[] = "/tmp/qbdebugtestXXXXXX";
    int fd = mkstemp(name);
    unlink(name);
    void *page = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
    (void)*static_cast<volatile char *>(page);
}

TEST_F(CrashLog, FaultsAreExplained) {
    struct Case {
        const char *name;
        void (*fault)();
        int sig;
        std::string report;  // a regular expression
    };
    const Case cases[] = {
        {"unmapped", FaultUnmapped, SIGSEGV,
         "\nReceived: SIGSEGV\nReason: address not mapped to object\n"
         "Attempt to reference address: 0x10\n$"},
        {"protected", FaultProtected, SIGSEGV,
         "\nReceived: SIGSEGV\nReason: invalid permissions for mapped object\n"
         "Attempt to reference address: 0x[0-9A-F]+\n$"},
        {"divide", FaultDivide, SIGFPE,
         "\nReceived: SIGFPE\nReason: integer divide by zero\n"
         "Faulting instuction at: [^\n]+\\(\\) \\+ 0x[0-9A-F]+\n$"},
        {"illegal", FaultIllegal, SIGILL,
         "\nReceived: SIGILL\nReason: illegal operand\n"
         "Faulting instuction at: [^\n]+\\(\\) \\+ 0x[0-9A-F]+\n$"},
        {"beyond file", FaultBeyondFile, SIGBUS,
         "\nReceived: SIGBUS\nReason: non-existent physical address\n"
         "Attempt to reference address: 0x[0-9A-F]+\n$"},
    };
    for (const Case &c : cases) {
        EXPECT_EXIT(
            {
                BecomeUser();
                c.fault();
            },
            KilledBySignal(c.sig), AllOf(HasSubstr("\nQuarbit caught fatal signal\n\n" + SeeLine()),
                                         ContainsRegex(c.report)))
            << c.name;
        std::string rest = CheckStampAndRest(ReadFile(logPath_));
        EXPECT_THAT(rest, StartsWith("\nQuarbit caught fatal signal\n\n\nReceived: ")) << c.name;
        std::string inLog = c.report.substr(0, c.report.size() - 1) + "Stack trace:\n";
        EXPECT_THAT(rest, ContainsRegex(inLog)) << c.name;
        Clean();
    }
}

// ---------------------------------------------------------------------------
// DBPrintf and StopHere.

class DebugOutput : public ::testing::Test {
protected:
    void SetUp() override {
        gDebugging = 0;
        gDBContinue = 0;
    }
    void TearDown() override {
        gDebugging = 0;
        gDBContinue = 0;
    }
};

TEST_F(DebugOutput, OffPrintsNothing) {
    StderrCapture capture;
    EXPECT_EQ(DBPrintf("not shown %ld", 1), 0);
    EXPECT_EQ(StopHere("here"), 0);
    gDBContinue = 1;
    EXPECT_EQ(StopHere("here"), 1);
    EXPECT_EQ(capture.Stop(), "");
}

TEST_F(DebugOutput, OnPrintsLinesInTheSystemLanguageAndCountsThem) {
    gDebugging = 1;
    StderrCapture capture;
    int32 first = DBPrintf("%p has %ld items", reinterpret_cast<ConstPStr>("\x04list"), 3);
    int32 second = DBPrintf("plain");
    std::string err = capture.Stop();
    EXPECT_GT(first, 0);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(err, "list has 3 items\nplain\n");
}

TEST_F(DebugOutput, LineIsCutAt512Characters) {
    gDebugging = 1;
    std::string longText(600, 'x');
    StderrCapture capture;
    DBPrintf("%s", longText.c_str());
    EXPECT_EQ(capture.Stop(), std::string(512, 'x') + "\n");
}

TEST_F(DebugOutput, LinesFromThreadsStayWhole) {
    gDebugging = 1;
    constexpr int kThreads = 4;
    constexpr int kLines = 200;
    StderrCapture capture;
    int32 start = DBPrintf("start");
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++)
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; i++) DBPrintf("thread %ld line %ld of the test", t, i);
        });
    for (std::thread &th : threads) th.join();
    int32 end = DBPrintf("end");
    std::string err = capture.Stop();
    EXPECT_EQ(end, start + kThreads * kLines + 1);
    std::istringstream lines(err);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        if (line == "start" || line == "end") continue;
        EXPECT_THAT(line, ::testing::MatchesRegex("thread [0-9] line [0-9]+ of the test"));
        count++;
    }
    EXPECT_EQ(count, kThreads * kLines);
}

TEST_F(DebugOutput, StopHerePrintsAndReturnsContinueFlag) {
    gDebugging = 1;
    StderrCapture capture;
    EXPECT_EQ(StopHere("here"), 0);
    gDBContinue = 1;
    EXPECT_EQ(StopHere(nullptr), 1);
    EXPECT_EQ(capture.Stop(), "StopHere: here\nStopHere: \n");
}

// ---------------------------------------------------------------------------
// The failure-report path.

TEST(FailReportPath, InTheTemporaryFolderElseBesideTheProgram) {
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    exe[n] = '\0';
    std::string exeDir(exe, strrchr(exe, '/'));
    struct Case {
        const char *tmpdir;  // null: unset
        std::string expected;
    };
    const std::string tooLong(PATH_MAX + 10, 'd');
    const Case cases[] = {
        {nullptr, "/tmp/QB_Fail.txt"},
        {"", "/tmp/QB_Fail.txt"},
        {"/var/tmp/work", "/var/tmp/work/QB_Fail.txt"},
        {"/var/tmp/", "/var/tmp/QB_Fail.txt"},
        {tooLong.c_str(), exeDir + "/QB_Fail.txt"},
    };
    const char *old = getenv("TMPDIR");
    std::string saved = old ? old : "";
    for (const Case &c : cases) {
        if (c.tmpdir) setenv("TMPDIR", c.tmpdir, 1); else unsetenv("TMPDIR");
        InitCoreDump();
        ASSERT_NE(gFailReportPath, nullptr);
        EXPECT_EQ(std::string(gFailReportPath), c.expected);
        EXPECT_EQ(AZCheckPtr(gFailReportPath), mgNoErr);
    }
    if (old) setenv("TMPDIR", saved.c_str(), 1); else unsetenv("TMPDIR");
}

}  // namespace
