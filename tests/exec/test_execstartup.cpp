// Tests of the program's start-up and shut-down up to the engine: the order
// of the steps, the failure contract, and an idle engine that uses no
// processor time beyond the tick thread.
#include <dirent.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "exec/execstartup.h"
#include "exec/execsys.h"
#include "platform/qbdevice.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "tests/platform/waitlimit.h"

namespace {

constexpr auto kWait = kHangTime;

using Steps = std::vector<std::pair<std::string, MgErr>>;

void Hear(const char *routine, MgErr err, void *arg) {
    static_cast<Steps *>(arg)->emplace_back(routine, err);
}

// A preference file of the test's own for one scope.
struct PrefFile {
    std::string name;
    explicit PrefFile(const std::string &lines) {
        char path[] = "/tmp/qbprefXXXXXX";
        int fd = mkstemp(path);
        EXPECT_GE(fd, 0);
        if (fd >= 0) {
            EXPECT_EQ(write(fd, lines.data(), lines.size()), ssize_t(lines.size()));
            close(fd);
        }
        name = path;
    }
    ~PrefFile() {
        unlink(name.c_str());
        unlink((name + ".bak").c_str());
    }
};

// Worker threads on a few slots of different priorities, none elsewhere.
std::string SomeWorkers() {
    std::string text = "*ESys.StdNParallel: -1\n";
    for (int32 slot = 1; slot < kNumESysSlots; slot++) {
        ConstPStr key = ESysSlotKey(slot);
        int32 n = slot == 2 ? 2 : slot == 1 || slot == 3 || slot == 7 ? 1 : 0;
        text += "*" + std::string(reinterpret_cast<const char *>(key + 1), key[0]) + ": " +
                std::to_string(n) + "\n";
    }
    return text;
}

// The program's own start-up, with the preference file named (the empty
// name gives an empty store).
MgErr StartUp(Steps *heard, const std::string &prefFile = "") {
    std::string file = prefFile;
    char program[] = "quarbit", pref[] = "-pref";
    char *argv[] = {program, pref, file.data(), nullptr};
    return EngineStartUp(3, argv, heard ? Hear : nullptr, heard);
}

// Starts the platform alone with the preference file, then the program's
// start-up with the first allocation from zone failing. Returns what the
// start-up returned (or the platform's error); heard gets its steps.
MgErr StartUpFailingIn(int32 zone, Steps *heard, const std::string &prefFile) {
    std::string file = prefFile;
    char program[] = "quarbit", pref[] = "-pref";
    char *argv[] = {program, pref, file.data(), nullptr};
    MgErr err = PlatformStartUp(3, argv, PlatformLevel::complete, nullptr, nullptr);
    EXPECT_EQ(err, mgNoErr);
    if (err) return err;
    MMInjectAllocFailure(zone, 1);
    err = StartUp(heard, prefFile);
    EXPECT_TRUE(MMInjectedAllocFailureHappened());
    MMInjectAllocFailure(0, 0);
    return err;
}

TEST(EngineStartUp, StartsThePlatformThenTheEngineAndStopsThemInReverse) {
    PrefFile prefs(SomeWorkers());
    Steps up;
    ASSERT_EQ(StartUp(&up, prefs.name), mgNoErr);
    ASSERT_GE(up.size(), 3u);
    EXPECT_EQ(up[up.size() - 3], (std::pair<std::string, MgErr>{"FinishInitDBG", mgNoErr}));
    EXPECT_EQ(up[up.size() - 2], (std::pair<std::string, MgErr>{"InitTypes", mgNoErr}));
    EXPECT_EQ(up.back(), (std::pair<std::string, MgErr>{"InitExec", mgNoErr}));
    EXPECT_EQ(gExecInited, 1);
    EXPECT_NE(gEC, nullptr);

    Steps again;
    EXPECT_EQ(StartUp(&again, prefs.name), mgNoErr);
    EXPECT_TRUE(again.empty());

    Steps down;
    EXPECT_EQ(EngineShutDown(Hear, &down), mgNoErr);
    ASSERT_GE(down.size(), 3u);
    EXPECT_EQ(down[0], (std::pair<std::string, MgErr>{"FinishExec", mgNoErr}));
    EXPECT_EQ(down[1], (std::pair<std::string, MgErr>{"FinishTypes", mgNoErr}));
    EXPECT_EQ(down[2].first, "NCFinish");  // the platform's last step undone first
    EXPECT_EQ(gEC, nullptr);

    Steps twice;
    EXPECT_EQ(EngineShutDown(Hear, &twice), mgNoErr);
    EXPECT_TRUE(twice.empty());
}

TEST(EngineStartUp, AFailedEngineStartStaysFailedUntilTheShutDown) {
    PrefFile prefs(SomeWorkers());

    // The platform has run already: only the type layer and the engine
    // start, and the engine's first allocation fails.
    Steps up;
    MgErr err = StartUpFailingIn(kMMZoneDS, &up, prefs.name);
    EXPECT_NE(err, mgNoErr);
    EXPECT_EQ(up, (Steps{{"InitTypes", mgNoErr}, {"InitExec", err}}));

    Steps again;
    EXPECT_EQ(StartUp(&again, prefs.name), err);
    EXPECT_TRUE(again.empty());

    Steps down;
    EXPECT_EQ(EngineShutDown(Hear, &down), mgNoErr);
    ASSERT_GE(down.size(), 2u);
    EXPECT_EQ(down[0], (std::pair<std::string, MgErr>{"FinishExec", mgNoErr}));
    EXPECT_EQ(down[1], (std::pair<std::string, MgErr>{"FinishTypes", mgNoErr}));
    EXPECT_EQ(gEC, nullptr);
}

TEST(EngineStartUp, AFailedTypeLayerStopsTheStartUpBeforeTheEngine) {
    PrefFile prefs(SomeWorkers());

    // The type heap is the first thing the type layer allocates.
    Steps up;
    MgErr err = StartUpFailingIn(kMMZoneAZ, &up, prefs.name);
    EXPECT_EQ(err, mgErrMemFull);
    EXPECT_EQ(up, (Steps{{"InitTypes", err}}));
    EXPECT_EQ(gExecInited, 0);

    Steps again;
    EXPECT_EQ(StartUp(&again, prefs.name), err);
    EXPECT_TRUE(again.empty());

    // Only the type layer is undone; the engine never started.
    Steps down;
    EXPECT_EQ(EngineShutDown(Hear, &down), mgNoErr);
    ASSERT_GE(down.size(), 2u);
    EXPECT_EQ(down[0], (std::pair<std::string, MgErr>{"FinishTypes", mgNoErr}));
    EXPECT_EQ(down[1].first, "NCFinish");
}

// ---- An idle engine ----

// The engine's tick procedure, wrapped so that the test hears of every tick
// and learns the tick thread's kernel id.
struct Ticks {
    static std::mutex mutex;
    static std::condition_variable cond;
    static int64 count;
    static pid_t tid;
    static void Proc() {
        ExecTickProc();
        {
            std::lock_guard<std::mutex> lock(mutex);
            count++;
            tid = gettid();
        }
        cond.notify_all();
    }
    static bool WaitFor(int64 n) {
        std::unique_lock<std::mutex> lock(mutex);
        int64 target = count + n;
        return cond.wait_for(lock, kWait, [&] { return count >= target; });
    }
};
std::mutex Ticks::mutex;
std::condition_variable Ticks::cond;
int64 Ticks::count = 0;
pid_t Ticks::tid = 0;

struct TaskStat {
    char state = '?';
    unsigned long long cpu = 0;       // user and system time, in clock ticks
    unsigned long long switches = 0;  // times it blocked or was preempted
};

// The sum of the context-switch counts in a thread's status file: a thread
// that wakes up to poll adds to it even when its processor time rounds to 0.
unsigned long long ContextSwitches(const std::string &dir) {
    unsigned long long total = 0;
    FILE *f = fopen((dir + "/status").c_str(), "r");
    if (!f) return 0;
    char line[256];
    unsigned long long n;
    while (fgets(line, sizeof line, f))
        if (sscanf(line, "voluntary_ctxt_switches: %llu", &n) == 1 ||
            sscanf(line, "nonvoluntary_ctxt_switches: %llu", &n) == 1)
            total += n;
    fclose(f);
    return total;
}

// Every thread of the process but the given ones, by kernel id.
std::map<pid_t, TaskStat> OtherTasks(pid_t a, pid_t b) {
    std::map<pid_t, TaskStat> tasks;
    DIR *d = opendir("/proc/self/task");
    if (!d) return tasks;
    while (struct dirent *e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        pid_t tid = pid_t(atoi(e->d_name));
        if (tid == a || tid == b) continue;
        std::string dir = std::string("/proc/self/task/") + e->d_name;
        FILE *f = fopen((dir + "/stat").c_str(), "r");
        if (!f) continue;  // the thread has just ended
        char buf[1024];
        size_t n = fread(buf, 1, sizeof buf - 1, f);
        fclose(f);
        buf[n] = 0;
        // The fields after the name in parentheses: state, then utime and
        // stime as the 12th and 13th after it.
        const char *p = strrchr(buf, ')');
        if (!p) continue;
        TaskStat st;
        unsigned long long utime = 0, stime = 0;
        if (sscanf(p + 2, "%c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &st.state, &utime,
                   &stime) != 3)
            continue;
        st.cpu = utime + stime;
        st.switches = ContextSwitches(dir);
        tasks[tid] = st;
    }
    closedir(d);
    return tasks;
}

TEST(EngineStartUp, AnIdleEngineUsesNoProcessorBeyondTheTickThread) {
    PrefFile prefs(SomeWorkers());
    ASSERT_EQ(StartUp(nullptr, prefs.name), mgNoErr);
    ASSERT_EQ(gNEContexts, 6);
    CDMgrSetProc(Ticks::Proc);
    ASSERT_TRUE(Ticks::WaitFor(1));
    pid_t tickTid;
    {
        std::lock_guard<std::mutex> lock(Ticks::mutex);
        tickTid = Ticks::tid;
    }
    const pid_t self = gettid();

    // Every other thread comes to rest.
    std::map<pid_t, TaskStat> before;
    auto deadline = std::chrono::steady_clock::now() + kWait;
    for (;;) {
        before = OtherTasks(self, tickTid);
        bool allAsleep = true;
        for (const auto &[tid, st] : before) allAsleep = allAsleep && st.state == 'S';
        if (allAsleep) break;
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "a thread does not come to rest";
        std::this_thread::yield();
    }
    EXPECT_GE(before.size(), size_t(gNEContexts)) << "the workers and the timer thread";

    // ...and stays there across a few ticks.
    ASSERT_TRUE(Ticks::WaitFor(5));
    std::map<pid_t, TaskStat> after = OtherTasks(self, tickTid);
    for (const auto &[tid, st] : before) {
        auto it = after.find(tid);
        ASSERT_NE(it, after.end()) << "thread " << tid << " ended";
        EXPECT_EQ(it->second.cpu, st.cpu) << "thread " << tid << " used the processor";
        EXPECT_EQ(it->second.switches, st.switches) << "thread " << tid << " woke up";
    }

    CDMgrSetProc(ExecTickProc);
    EXPECT_EQ(EngineShutDown(nullptr, nullptr), mgNoErr);
}

}  // namespace
