// Helpers of the tests that talk to the program's TCP server on loopback:
// a free port, serving the program while waiting, and the Python client
// (QB_VICLIENT_PY) run as a live peer, and a loopback peer that speaks the
// server's messages from inside the test.
#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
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
#include "platform/qbnet.h"
#include "server/vimsg.h"
#include "shell/appmain.h"
#include "windows/wind.h"

extern char **environ;

namespace tcptest {

constexpr int kWaitMs = 10000;

// Whether the connection's socket sends small writes at once (1) or holds
// them back until earlier ones are acknowledged (0); -1 when it has none.
inline int NoDelayOf(NCRefnum conn) {
    int32 fd = -1;
    if (NCGetRawNetObject(conn, &fd) != mgNoErr || fd < 0) return -1;
    int value = -1;
    socklen_t len = sizeof value;
    if (getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &value, &len) != 0) return -1;
    return value ? 1 : 0;
}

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

// The other program as a client connection or a proxy callee's connection
// sees it: a loopback listener on a free port that accepts one connection at
// a time, reads what has arrived without waiting and hands out whole
// messages, and sends whole messages.
struct LoopbackPeer {
    int listener = -1, fd = -1, port = 0;
    std::vector<uint8> in;
    bool eof = false;  // the other side closed
    LoopbackPeer(const LoopbackPeer &) = delete;
    LoopbackPeer &operator=(const LoopbackPeer &) = delete;
    LoopbackPeer() {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
        EXPECT_EQ(listen(listener, 4), 0);
        socklen_t n = sizeof a;
        getsockname(listener, reinterpret_cast<sockaddr *>(&a), &n);
        port = ntohs(a.sin_port);
        fcntl(listener, F_SETFL, fcntl(listener, F_GETFL) | O_NONBLOCK);
    }
    ~LoopbackPeer() {
        Close();
        close(listener);
    }
    void Close() {
        if (fd >= 0) close(fd);
        fd = -1;
        in.clear();
        eof = false;
    }
    bool Accepted() {
        if (fd < 0) fd = accept(listener, nullptr, nullptr);
        if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        return fd >= 0;
    }
    void Fill() {
        if (!Accepted()) return;
        uint8 buf[4096];
        ssize_t n;
        while ((n = recv(fd, buf, sizeof buf, 0)) > 0) in.insert(in.end(), buf, buf + n);
        if (n == 0) eof = true;
    }
    // The next whole message; false until one has arrived.
    bool Take(TSMsg *m) {
        Fill();
        if (in.size() < 16) return false;
        const size_t whole = 16 + size_t(int32(TSReadHeader(in.data()).len));
        if (in.size() < whole) return false;
        m->assign(in.begin(), in.begin() + long(whole));
        in.erase(in.begin(), in.begin() + long(whole));
        return true;
    }
    void Send(const TSMsg &m) { EXPECT_EQ(send(fd, m.data(), m.size(), MSG_NOSIGNAL), ssize_t(m.size())); }
};

}  // namespace tcptest
