// Helpers of the tests that talk to the program's TCP server on loopback:
// a free port, serving the program while waiting, and the Python client
// (QB_VICLIENT_PY) run as a live peer.
#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/occur.h"
#include "shell/appmain.h"
#include "windows/wind.h"

extern char **environ;

namespace tcptest {

constexpr int kWaitMs = 10000;

// A port nobody listens on now.
inline int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t n = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &n);
    close(fd);
    return ntohs(a.sin_port);
}

// Serves the network and the application's events, as the main loop does,
// until done() or the time runs out.
inline bool Pump(const std::function<bool()> &done, int ms = kWaitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        ChkOccurrences();
        AppServeEvents(-1);
        gWQuitFlag = 0;
        if (done()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        poll(nullptr, 0, 1);
    }
}

inline std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The Python client, run against the server while the program serves it.
// Returns its exit status (0 when every check of the scenario held).
inline int RunPython(int port, const std::string &scenario, std::string *output) {
    const std::string out = std::string(testing::TempDir()) + "viclient." + std::to_string(getpid()) + ".out";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<std::string> args = {"python3", QB_VICLIENT_PY, "--port", std::to_string(port)};
    std::istringstream words(scenario);
    for (std::string w; words >> w;) args.push_back(w);
    std::vector<char *> argv;
    for (auto &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "python3", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    const bool ended = Pump([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 30000);
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    *output = ReadFile(out);
    unlink(out.c_str());
    return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace tcptest
