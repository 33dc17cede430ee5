// Tests of the platform start-up: the order of its steps, partial and failed
// start-ups and the shut-down that undoes exactly what ran (with stand-in
// steps), and the real steps: the fatal-signal handlers, and preferences
// read before the program's locale is set.
#include "platform/qbstartup.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/qbconfig.h"
#include "platform/qberrors.h"
#include "platform/qbstartup_internal.h"

namespace {

// The start-up routines in the program's order, as main prints them.
const std::vector<std::string> kStartNames = {
    "InstallFatalSignalHandlers", "CfgInit",      "SetUpMemory",     "InitDBG",
    "InitThreads",                "InitSupport",  "InitResourceMgr", "SetUpFileMgr",
    "MCInit",                     "InitOccurrences", "InitDevices",     "NCInitInit",
    "FinishInitDBG",
};

static_assert(kPlatformNumSteps == 13, "every step is named above");

// Steps 1.. with something to undo, and the routine that undoes each.
const std::vector<std::pair<int, std::string>> kFinishNames = {
    {1, "RemoveFatalSignalHandlers"}, {3, "MFinish"},     {4, "CleanUpDBG"},
    {6, "SupportFinish"},             {7, "UninitResourceMgr"}, {8, "FMFinish"},
    {10, "EndOccurrences"},           {11, "CloseAllDevices"},   {12, "NCFinish"},
};

// What ran, as the report heard it: routine names, and their errors.
struct Heard {
    std::vector<std::string> names;
    std::vector<MgErr> errors;
    static void Report(const char *routine, MgErr err, void *arg) {
        auto *heard = static_cast<Heard *>(arg);
        heard->names.push_back(routine);
        heard->errors.push_back(err);
    }
};

// ---- Stand-in steps ----

// What the stand-ins did, in order: +n for the start of step n, -n for its
// undoing.
std::vector<int> gRan;
int gFailingStep = 0;          // the step whose start fails, 0 for none
MgErr gFailure = mgErrMemFull;
int gFailingFinish = 0;        // the step whose undoing fails, 0 for none

template <int Step>
MgErr StandInStart(int32, char **) {
    gRan.push_back(Step);
    return Step == gFailingStep ? gFailure : mgNoErr;
}

template <int Step>
MgErr StandInFinish() {
    gRan.push_back(-Step);
    return Step == gFailingFinish ? mgErrFileIO : mgNoErr;
}

// Every step gets a stand-in start; those that the real table undoes get a
// stand-in undoing, the others none.
template <size_t... I>
std::vector<PlatformStepRoutines> StandIns(std::index_sequence<I...>) {
    std::vector<PlatformStepRoutines> routines = {{StandInStart<int(I) + 1>, StandInFinish<int(I) + 1>}...};
    for (size_t i = 0; i < routines.size(); i++) {
        bool undone = false;
        for (const auto &f : kFinishNames) undone |= f.first == int(i) + 1;
        if (!undone) routines[i].finish = nullptr;
    }
    return routines;
}

class StartUpSteps : public ::testing::Test {
protected:
    void SetUp() override {
        routines_ = StandIns(std::make_index_sequence<kPlatformNumSteps>());
        PlatformSetStepRoutines(routines_.data());
        gRan.clear();
        gFailingStep = gFailingFinish = 0;
    }
    void TearDown() override {
        PlatformShutDown(nullptr, nullptr);
        PlatformSetStepRoutines(nullptr);
    }
    static MgErr StartTo(PlatformLevel level, Heard *heard = nullptr) {
        return PlatformStartUp(0, nullptr, level, heard ? Heard::Report : nullptr, heard);
    }
    std::vector<PlatformStepRoutines> routines_;
};

// The steps 1..n, then the undoing of those of them that have one, last first.
std::vector<int> RunAndUndone(int n) {
    std::vector<int> ran;
    for (int i = 1; i <= n; i++) ran.push_back(i);
    for (auto f = kFinishNames.rbegin(); f != kFinishNames.rend(); ++f)
        if (f->first <= n) ran.push_back(-f->first);
    return ran;
}

TEST_F(StartUpSteps, RunInTheProgramsOrderAndAreUndoneInReverse) {
    Heard heard;
    ASSERT_EQ(StartTo(PlatformLevel::complete, &heard), mgNoErr);
    EXPECT_EQ(heard.names, kStartNames);
    EXPECT_EQ(heard.errors, std::vector<MgErr>(kStartNames.size(), mgNoErr));

    Heard down;
    EXPECT_EQ(PlatformShutDown(Heard::Report, &down), mgNoErr);
    std::vector<std::string> undone;
    for (auto f = kFinishNames.rbegin(); f != kFinishNames.rend(); ++f) undone.push_back(f->second);
    EXPECT_EQ(down.names, undone);
    EXPECT_EQ(gRan, RunAndUndone(kPlatformNumSteps));

    // Nothing left to undo.
    Heard again;
    EXPECT_EQ(PlatformShutDown(Heard::Report, &again), mgNoErr);
    EXPECT_TRUE(again.names.empty());
    EXPECT_EQ(gRan, RunAndUndone(kPlatformNumSteps));
}

TEST_F(StartUpSteps, LevelsStartOnlyTheStepsNotYetRun) {
    ASSERT_EQ(StartTo(PlatformLevel::memory), mgNoErr);
    EXPECT_EQ(gRan, (std::vector<int>{1, 2, 3}));
    // A level already reached runs nothing; a higher one runs the rest.
    ASSERT_EQ(StartTo(PlatformLevel::preferences), mgNoErr);
    ASSERT_EQ(StartTo(PlatformLevel::memory), mgNoErr);
    EXPECT_EQ(gRan, (std::vector<int>{1, 2, 3}));
    ASSERT_EQ(StartTo(PlatformLevel::support), mgNoErr);
    EXPECT_EQ(gRan, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    ASSERT_EQ(StartTo(PlatformLevel::none), mgNoErr);

    gRan.clear();
    EXPECT_EQ(PlatformShutDown(nullptr, nullptr), mgNoErr);
    EXPECT_EQ(gRan, (std::vector<int>{-6, -4, -3, -1}));
}

// A layer above takes the platform down in parts: only the steps after the
// level are undone, and the start-up goes on from there; a failure is kept
// until everything is undone.
TEST_F(StartUpSteps, ShutDownToALevelUndoesOnlyTheStepsAfterIt) {
    ASSERT_EQ(StartTo(PlatformLevel::devices), mgNoErr);
    gRan.clear();
    EXPECT_EQ(PlatformShutDownTo(PlatformLevel::support, nullptr, nullptr), mgNoErr);
    EXPECT_EQ(gRan, (std::vector<int>{-11, -10, -8, -7}));
    EXPECT_EQ(PlatformStartUpLevel(), PlatformLevel::support);
    EXPECT_EQ(PlatformShutDownTo(PlatformLevel(99), nullptr, nullptr), mgErrArg);
    EXPECT_EQ(PlatformStartUpLevel(), PlatformLevel::support);

    gFailingStep = 8;
    EXPECT_EQ(StartTo(PlatformLevel::devices), gFailure);
    EXPECT_EQ(PlatformShutDownTo(PlatformLevel::threads, nullptr, nullptr), mgNoErr);
    EXPECT_EQ(StartTo(PlatformLevel::support), gFailure);
    gFailingStep = 0;
    EXPECT_EQ(PlatformShutDown(nullptr, nullptr), mgNoErr);
    EXPECT_EQ(PlatformStartUpLevel(), PlatformLevel::none);
    EXPECT_EQ(StartTo(PlatformLevel::memory), mgNoErr);
}

TEST_F(StartUpSteps, LevelOutsideTheRangeIsRefused) {
    EXPECT_EQ(StartTo(PlatformLevel(-1)), mgErrArg);
    EXPECT_EQ(StartTo(PlatformLevel(int32(PlatformLevel::complete) + 1)), mgErrArg);
    EXPECT_TRUE(gRan.empty());
}

// A failed step ends the start-up, and is undone with the steps before it:
// it may have set up part of its manager.
TEST_F(StartUpSteps, FailedStepEndsTheStartUpAndIsUndoneWithTheOthers) {
    for (int failing : {1, 2, 3, 5, 6, 10, 11, 12}) {
        SCOPED_TRACE(failing);
        gRan.clear();
        gFailingStep = failing;
        Heard heard;
        EXPECT_EQ(StartTo(PlatformLevel::complete, &heard), mgErrMemFull);
        std::vector<std::string> expected(kStartNames.begin(), kStartNames.begin() + failing);
        EXPECT_EQ(heard.names, expected);
        EXPECT_EQ(heard.errors.back(), mgErrMemFull);

        // Until the shut-down, a start-up runs nothing and repeats the error.
        EXPECT_EQ(StartTo(PlatformLevel::complete), mgErrMemFull);
        EXPECT_EQ(StartTo(PlatformLevel::none), mgErrMemFull);
        EXPECT_EQ(PlatformShutDown(nullptr, nullptr), mgNoErr);
        EXPECT_EQ(gRan, RunAndUndone(failing));

        // After it, the start-up begins again from the first step.
        gFailingStep = 0;
        gRan.clear();
        EXPECT_EQ(StartTo(PlatformLevel::signals), mgNoErr);
        EXPECT_EQ(gRan, (std::vector<int>{1}));
        EXPECT_EQ(PlatformShutDown(nullptr, nullptr), mgNoErr);
    }
}

TEST_F(StartUpSteps, ShutDownReportsTheFirstErrorAndUndoesEverything) {
    ASSERT_EQ(StartTo(PlatformLevel::complete), mgNoErr);
    gFailingFinish = 6;
    gRan.clear();
    Heard heard;
    EXPECT_EQ(PlatformShutDown(Heard::Report, &heard), mgErrFileIO);
    EXPECT_EQ(gRan, (std::vector<int>{-12, -11, -10, -8, -7, -6, -4, -3, -1}));
    ASSERT_EQ(heard.names.size(), 9u);
    EXPECT_EQ(heard.names[5], "SupportFinish");
    EXPECT_EQ(heard.errors[5], mgErrFileIO);
}

// ---- The real steps ----

const int kFatalSignals[] = {SIGBUS, SIGFPE, SIGILL, SIGSEGV, SIGXCPU, SIGXFSZ};

void EarlierHandler(int) {}

TEST(StartUpSignals, HandlersFromTheFirstStepToTheShutDown) {
    struct sigaction earlier, saved[std::size(kFatalSignals)];
    memset(&earlier, 0, sizeof earlier);
    earlier.sa_handler = EarlierHandler;
    for (size_t i = 0; i < std::size(kFatalSignals); i++)
        ASSERT_EQ(sigaction(kFatalSignals[i], &earlier, &saved[i]), 0);

    ASSERT_EQ(PlatformStartUp(0, nullptr, PlatformLevel::signals, nullptr, nullptr), mgNoErr);
    for (int sig : kFatalSignals) {
        struct sigaction now;
        ASSERT_EQ(sigaction(sig, nullptr, &now), 0);
        EXPECT_NE(now.sa_handler, EarlierHandler) << sig;
        EXPECT_TRUE(now.sa_flags & SA_SIGINFO) << sig;
    }
    EXPECT_EQ(PlatformShutDown(nullptr, nullptr), mgNoErr);
    for (int sig : kFatalSignals) {
        struct sigaction now;
        ASSERT_EQ(sigaction(sig, nullptr, &now), 0);
        EXPECT_EQ(now.sa_handler, EarlierHandler) << sig;
    }
    for (size_t i = 0; i < std::size(kFatalSignals); i++) sigaction(kFatalSignals[i], &saved[i], nullptr);
}

// Runs the whole start-up in a child that ends with 0 when every check held.
// The preference file ends inside a comment with the first byte of a
// two-byte UTF-8 character, and the environment asks for a UTF-8 locale:
// read under that locale, such a file sends libX11's reader past the end
// of its buffer (a fault, or a sanitizer report), so the child gets through
// only if the store is read before the locale is set.
[[noreturn]] void StartWithUtf8PreferenceFile(const std::string &prefFile) {
    auto fail = [](const std::string &what) {
        fprintf(stderr, "FAILED: %s\n", what.c_str());
        _exit(1);
    };
    setenv("LC_ALL", "C.UTF-8", 1);
    char program[] = "quarbit", pref[] = "-pref";
    std::string file = prefFile;
    char *argv[] = {program, pref, file.data(), nullptr};
    Heard heard;
    if (PlatformStartUp(3, argv, PlatformLevel::support, Heard::Report, &heard) != mgNoErr)
        fail("start-up to the support library");
    const char *ctype = setlocale(LC_CTYPE, nullptr);
    if (!ctype || strcmp(ctype, "C.UTF-8") != 0) fail("the locale was not set from the environment");
    int32 answer = 0;
    if (CfgGetDefault(cfgTypeInt, "answer"_ps, &answer) != mgNoErr || answer != 42)
        fail("preference not read");

    // The rest of the start-up from where it stood, and a shut-down that
    // undoes it all, once.
    if (PlatformStartUp(3, argv, PlatformLevel::complete, Heard::Report, &heard) != mgNoErr)
        fail("the rest of the start-up");
    if (heard.names != kStartNames) fail("steps out of order");
    heard.names.clear();
    if (PlatformShutDown(Heard::Report, &heard) != mgNoErr) fail("shut-down");
    if (heard.names.size() != kFinishNames.size()) fail("shut-down did not undo every step");
    heard.names.clear();
    if (PlatformShutDown(Heard::Report, &heard) != mgNoErr || !heard.names.empty())
        fail("second shut-down");
    fprintf(stderr, "started and shut down\n");
    _exit(0);
}

TEST(StartUpPreferences, ReadBeforeTheLocaleIsSet) {
    std::string saved = setlocale(LC_CTYPE, nullptr);
    bool haveUtf8 = setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
    setlocale(LC_CTYPE, saved.c_str());
    if (!haveUtf8) GTEST_SKIP() << "no C.UTF-8 locale on this machine";
    // The child is forked: it inherits the file, and this program has no
    // other thread.
    GTEST_FLAG_SET(death_test_style, "fast");
    char dir[] = "/tmp/qbstartuptestXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string file = std::string(dir) + "/prefs";
    {
        std::ofstream out(file, std::ios::binary);
        out << "quarbit.answer:\t42\n! a comment that ends inside a character \xC3";
    }
    EXPECT_EXIT(StartWithUtf8PreferenceFile(file), testing::ExitedWithCode(0), "started and shut down");
    unlink(file.c_str());
    rmdir(dir);
}

}  // namespace
