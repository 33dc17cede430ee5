// The CPU time of the sample application while it pauses: the sample, built
// to run 20 passes 250 ms apart, whose loop waits out each pause on an
// occurrence off the run queues, beside the same application built with the
// busy pause clump it had before (pause_busy.c), which the engine enters
// again and again until the pause is over. Each runs as a child process on
// the X server in DISPLAY (bench/ratios.sh gives them a private one) until
// it quits by itself; its CPU time is the user and system time that
// /proc/<pid>/stat reports once it has ended, before it is reaped. The
// benchmarks' times are those CPU times (manual time, so that ratios.sh
// prints their ratio); each also reports its wall time and its CPU time as
// a percentage of one core, and the program ends with a summary line.
// Needs an X server.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char **environ;

namespace {

// 20 passes of 250 ms run for five seconds; a run that has not ended after
// six times that is stopped and reported.
constexpr int kDeadlineMs = 30000;

// The utime and stime of a process that has ended and is not reaped yet, in
// seconds; negative when /proc cannot tell.
double ProcessCpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return -1;
    // The name in parentheses may hold spaces; the fields after it start
    // with the state (field 3), utime and stime being fields 14 and 15.
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 1));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int n = 3; n <= 15 && fields >> field; n++) {
        if (n == 14) utime = std::stoull(field);
        if (n == 15) stime = std::stoull(field);
    }
    if (!fields) return -1;
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

struct RunCost {
    double cpu = 0;   // seconds
    double wall = 0;  // seconds
    std::string error;
};

// Runs the program with its arguments, output discarded, to its end.
RunCost RunToEnd(const std::vector<std::string> &args) {
    RunCost cost;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char *> argv;
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        cost.error = args[0] + " cannot be started";
        return cost;
    }
    int fd = int(syscall(SYS_pidfd_open, pid, 0));
    pollfd p{fd, POLLIN, 0};
    bool ended = fd >= 0 && poll(&p, 1, kDeadlineMs) == 1;
    cost.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Ended but not reaped: /proc still holds the whole process's times.
    if (ended) cost.cpu = ProcessCpuSeconds(pid);
    if (!ended) kill(pid, SIGKILL);
    if (fd >= 0) close(fd);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) break;
    if (!ended)
        cost.error = args[0] + " did not end within " + std::to_string(kDeadlineMs) + " ms";
    else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        cost.error = args[0] + " failed";
    else if (cost.cpu < 0)
        cost.error = "no CPU time in /proc for " + args[0];
    return cost;
}

// The CPU times of every run, for the summary.
std::vector<double> gProjectCpu, gReferenceCpu;
std::vector<double> gProjectWall;

void Pause(benchmark::State &state, const char *app, std::vector<double> *cpus, std::vector<double> *walls) {
    if (!getenv("DISPLAY")) {
        state.SkipWithError("no display in DISPLAY");
        return;
    }
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        RunCost cost = RunToEnd({app, "-pref", QB_PAUSE_PREF});
        if (!cost.error.empty()) {
            state.SkipWithError(cost.error.c_str());
            return;
        }
        state.SetIterationTime(cost.cpu);
        cpus->push_back(cost.cpu);
        if (walls) walls->push_back(cost.wall);
        cpu += cost.cpu;
        wall += cost.wall;
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpu * 1000, benchmark::Counter::kAvgIterations);
    state.counters["wall_ms"] = benchmark::Counter(wall * 1000, benchmark::Counter::kAvgIterations);
    state.counters["core_pct"] = benchmark::Counter(wall > 0 ? 100 * cpu / wall : 0);
}

void BM_PauseProject(benchmark::State &state) { Pause(state, QB_PAUSE_APP, &gProjectCpu, &gProjectWall); }
void BM_PauseReference(benchmark::State &state) { Pause(state, QB_PAUSE_BUSY_APP, &gReferenceCpu, nullptr); }

double Mean(const std::vector<double> &v) {
    double sum = 0;
    for (double x : v) sum += x;
    return v.empty() ? 0 : sum / double(v.size());
}

}  // namespace

BENCHMARK(BM_PauseProject)->Name("pause/project")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PauseReference)->Name("pause/reference")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!gProjectCpu.empty() && !gReferenceCpu.empty()) {
        const double project = Mean(gProjectCpu), reference = Mean(gReferenceCpu), wall = Mean(gProjectWall);
        printf("pause: CPU time of 20 passes of 250 ms: project %.0f ms (%.1f%% of one core over %.0f ms), "
               "reference %.0f ms; project/reference = %.3f\n",
               project * 1000, wall > 0 ? 100 * project / wall : 0.0, wall * 1000, reference * 1000,
               reference > 0 ? project / reference : 0.0);
    }
    return 0;
}
