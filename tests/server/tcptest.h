// Helpers of the tests that talk to the program's TCP server on loopback:
// a free port, serving the program while waiting, the Python client
// (QB_VICLIENT_PY) run as a live peer, and a loopback peer that speaks the
// server's messages from inside the test.
#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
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
#include "tests/platform/waitlimit.h"

extern char **environ;

namespace tcptest {

constexpr int kWaitMs = kHangMs;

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

// What Pump runs each time round, when set: the main loop's own passes,
// for instance. By default the occurrences and the application's events.
inline std::function<void()> gPumpPass;

// Serves the network and the application's events, as the main loop does,
// until done() or the time runs out.
inline bool Pump(const std::function<bool()> &done, int ms = kWaitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (gPumpPass) {
            gPumpPass();
        } else {
            ChkOccurrences();
            AppServeEvents(-1);
        }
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

// The Python client started on a scenario against the server at the port;
// it runs while the test serves the program, and is killed at the end of
// the scope unless it has ended.
struct PythonPeer {
    pid_t pid = 0;
    int status = -1;  // its exit status once it has ended; -1 while it runs or when killed
    std::string out;
    PythonPeer(int port, const std::string &scenario) {
        static int serial = 0;
        out = std::string(testing::TempDir()) + "viclient." + std::to_string(getpid()) + "." +
              std::to_string(++serial) + ".out";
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
        if (posix_spawnp(&pid, "python3", &actions, nullptr, argv.data(), environ) != 0) pid = 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~PythonPeer() {
        Kill();
        unlink(out.c_str());
    }
    PythonPeer(const PythonPeer &) = delete;
    PythonPeer &operator=(const PythonPeer &) = delete;
    bool Ended() {
        int s = 0;
        if (pid && waitpid(pid, &s, WNOHANG) == pid) {
            pid = 0;
            status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
        }
        return pid == 0;
    }
    void Kill() {
        if (!pid) return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = 0;
    }
    std::string Output() const { return ReadFile(out); }
};

// The Python client, run against the server while the program serves it.
// Returns its exit status (0 when every check of the scenario held).
inline int RunPython(int port, const std::string &scenario, std::string *output) {
    PythonPeer peer(port, scenario);
    if (!Pump([&] { return peer.Ended(); })) peer.Kill();
    *output = peer.Output();
    return peer.status;
}

// The program (its executable program) started on the display with a
// preference file that turns its server on at a free loopback port and its
// trace on (its start-up steps, which tell when it listens, and its debug
// lines), and the documents given; killed at the end of the scope.
// makeDocs, when given, makes further documents in the program's folder
// before it starts, and returns their paths. With maxFiles above 0 the
// program may have that many descriptors open at most.
struct ServerProgram {
    std::string dir;
    pid_t pid = 0;
    int port = 0;
    ServerProgram(const std::string &program, const std::string &display, std::vector<std::string> documents,
                  const std::function<std::vector<std::string>(const std::string &)> &makeDocs = {},
                  int maxFiles = 0) {
        char tmpl[] = "/tmp/qbserverXXXXXX";
        if (!mkdtemp(tmpl)) return;
        dir = tmpl;
        mkdir((dir + "/tmp").c_str(), 0700);
        port = FreePort();
        std::ofstream prefs(dir + "/prefs");
        prefs << "*tmpdir: " << dir << "/tmp\n*server.tcp.enabled: True\n*server.tcp.port: " << port
              << "\n*server.vi.callsEnabled: True\n*server.vi.propertiesEnabled: True\n"
                 "*server.app.propertiesEnabled: True\n*debugging: True\n";
        prefs.close();
        std::vector<std::string> args = {program, "-pref", dir + "/prefs", "-display", display};
        args.insert(args.end(), documents.begin(), documents.end());
        if (makeDocs) {
            const std::vector<std::string> docs = makeDocs(dir);
            if (docs.empty()) return;
            args.insert(args.end(), docs.begin(), docs.end());
        }
        std::vector<char *> argv;
        for (auto &a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::string out = dir + "/out";
        // Only calls that are safe in the child of a process with threads
        // run between the fork and the program's start.
        pid = fork();
        if (pid == 0) {
            const rlimit files{rlim_t(maxFiles), rlim_t(maxFiles)};
            const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd < 0 || dup2(fd, 1) < 0 || dup2(fd, 2) < 0 || close(fd) != 0 ||
                (maxFiles > 0 && setrlimit(RLIMIT_NOFILE, &files) != 0))
                _exit(127);
            execv(argv[0], argv.data());
            _exit(127);
        }
        if (pid < 0) pid = 0;
    }
    ~ServerProgram() {
        if (pid) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (!dir.empty()) {
            const std::string cmd = "rm -rf '" + dir + "'";
            EXPECT_EQ(system(cmd.c_str()), 0);
        }
    }
    ServerProgram(const ServerProgram &) = delete;
    ServerProgram &operator=(const ServerProgram &) = delete;
    std::string Output() const { return ReadFile(dir + "/out"); }
};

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
