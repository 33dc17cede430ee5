// The launch of a built application: the sample application (a variant of
// examples/counter whose loop stops after its first pass) is started, opens
// its top-level VI, whose first clump runs, reports and asks to quit, and the
// program exits; beside it Tk's wish starts, shows a window with a label and
// a button, and exits. Both run as child processes on the X server in
// DISPLAY (bench/ratios.sh gives them a private one). "launch/busy" runs the
// same pair with as many spinning processes as there are cores beside it.
// Needs an X server.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char **environ;

namespace {

// A run that has not ended by then is stopped and reported.
constexpr int kDeadlineMs = 10000;

// Runs the program with its arguments, output discarded, to its end.
// Returns "" when it exited with status 0, else what went wrong.
std::string RunToEnd(const std::vector<std::string> &args) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char *> argv;
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return args[0] + " cannot be started";
    int fd = int(syscall(SYS_pidfd_open, pid, 0));
    pollfd p{fd, POLLIN, 0};
    bool ended = fd < 0 || poll(&p, 1, kDeadlineMs) == 1;
    if (!ended) kill(pid, SIGKILL);
    if (fd >= 0) close(fd);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) break;
    if (!ended) return args[0] + " did not end within " + std::to_string(kDeadlineMs) + " ms";
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return args[0] + " failed";
    return "";
}

void Launch(benchmark::State &state, const std::vector<std::string> &args) {
    if (!getenv("DISPLAY")) {
        state.SkipWithError("no display in DISPLAY");
        return;
    }
    for (auto _ : state) {
        std::string error = RunToEnd(args);
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
}

void BM_LaunchProject(benchmark::State &state) { Launch(state, {QB_LAUNCH_APP, "-pref", QB_LAUNCH_PREF}); }

void BM_LaunchReference(benchmark::State &state) {
    Launch(state, {"wish", QB_LAUNCH_WISH_SCRIPT});
}

// One spinning child process per core while it lives; the children end with
// it, and with this process should it die first.
class BusyCores {
public:
    BusyCores() {
        const long cores = sysconf(_SC_NPROCESSORS_ONLN);
        for (long i = 0; i < cores; i++) {
            const pid_t pid = fork();
            if (pid == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                volatile unsigned long n = 0;
                for (;;) n = n + 1;
            }
            if (pid > 0) pids_.push_back(pid);
        }
    }
    ~BusyCores() {
        for (pid_t pid : pids_) kill(pid, SIGKILL);
        for (pid_t pid : pids_) waitpid(pid, nullptr, 0);
    }
    BusyCores(const BusyCores &) = delete;
    BusyCores &operator=(const BusyCores &) = delete;

private:
    std::vector<pid_t> pids_;
};

void BM_LaunchBusyProject(benchmark::State &state) {
    BusyCores busy;
    Launch(state, {QB_LAUNCH_APP, "-pref", QB_LAUNCH_PREF});
}

void BM_LaunchBusyReference(benchmark::State &state) {
    BusyCores busy;
    Launch(state, {"wish", QB_LAUNCH_WISH_SCRIPT});
}

}  // namespace

BENCHMARK(BM_LaunchProject)->Name("launch/project")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LaunchReference)->Name("launch/reference")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LaunchBusyProject)->Name("launch/busy/project")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LaunchBusyReference)->Name("launch/busy/reference")->Unit(benchmark::kMillisecond)->UseRealTime();
