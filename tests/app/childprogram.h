// A program run as a child process with its standard output and standard
// error in a file, for the tests that run the program and watch it from
// outside: the VI window tests (viwindowtest.h) and the window driver
// (vidriver.cpp).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char **environ;

// Killed at the end of the scope unless it has ended.
class ChildProgram {
public:
    // Runs args[0] (looked for on PATH unless it names a path) with the
    // arguments, its output going to the file output.
    ChildProgram(const std::vector<std::string> &args, const std::string &output) : output_(output) {
        std::vector<std::string> copy = args;
        std::vector<char *> argv;
        for (auto &a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~ChildProgram() {
        if (pid_ && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    ChildProgram(const ChildProgram &) = delete;
    ChildProgram &operator=(const ChildProgram &) = delete;

    bool Started() const { return pid_ != 0; }
    // Whether the program has ended; its wait status in *status.
    bool Exited(int *status = nullptr) {
        if (!exited_ && pid_ && waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
        if (status) *status = status_;
        return exited_;
    }
    // Stops the program where it is (SIGSTOP) or lets it go on (SIGCONT);
    // false when it has ended. A stopped program still counts as running.
    bool Stop() { return pid_ && !Exited() && kill(pid_, SIGSTOP) == 0; }
    bool Continue() { return pid_ && !Exited() && kill(pid_, SIGCONT) == 0; }
    // Once it has ended: its exit status, or 128 + the signal that ended it.
    int ExitStatus() const {
        if (WIFEXITED(status_)) return WEXITSTATUS(status_);
        return WIFSIGNALED(status_) ? 128 + WTERMSIG(status_) : 1;
    }
    // What it has written so far.
    std::string Output() const {
        std::ifstream in(output_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    pid_t pid_ = 0;
    int status_ = 0;
    bool exited_ = false;
    std::string output_;
};
