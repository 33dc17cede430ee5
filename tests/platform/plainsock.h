// Shared by the tests of the network manager and of the run-time TCP nodes:
// the other end of a loopback connection as plain blocking sockets with
// time limits, a socket door without the input signal, a guard that puts
// the door back, and a wait that serves the network manager's completions
// as the main loop does.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "platform/occur.h"
#include "platform/qbnet_sys.h"
#include "tests/platform/waitlimit.h"

// How long a plain socket waits for its peer.
constexpr int kPlainWaitMs = kHangMs;

inline void SetTimeouts(int fd) {
    timeval tv{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// The local port of a socket.
inline int PortOf(int fd) {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &len);
    return ntohs(sa.sin_port);
}

// A listener on an ephemeral port of the address.
struct PlainListener {
    int fd = -1;
    int port = 0;
    explicit PlainListener(const char *dotted = "127.0.0.1") {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = inet_addr(dotted);
        EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa), 0);
        EXPECT_EQ(listen(fd, 8), 0);
        port = PortOf(fd);
    }
    ~PlainListener() { close(fd); }
    PlainListener(const PlainListener &) = delete;
    PlainListener &operator=(const PlainListener &) = delete;
    // The next connection, with time limits; -1 when none came in time.
    int Accept() {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, kPlainWaitMs) != 1) return -1;
        int s = accept(fd, nullptr, nullptr);
        if (s >= 0) SetTimeouts(s);
        return s;
    }
};

// A connection to the port of 127.0.0.1.
inline int PlainConnect(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(uint16(port));
    // Set after the connect: a connect with a time-out is not restarted
    // after a signal (the manager's SIGIO).
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa), 0) << strerror(errno);
    SetTimeouts(fd);
    return fd;
}

inline void SendAll(int fd, const std::string &s) {
    EXPECT_EQ(send(fd, s.data(), s.size(), MSG_NOSIGNAL), ssize_t(s.size()));
}

// Up to n bytes: fewer when the peer closes or the time limit passes.
inline std::string RecvN(int fd, size_t n) {
    std::string out(n, '\0');
    size_t got = 0;
    while (got < n) {
        ssize_t r = recv(fd, out.data() + got, n - got, 0);
        if (r <= 0) break;
        got += size_t(r);
    }
    out.resize(got);
    return out;
}

// A connect for the socket door that always reports pending: the real
// connect runs, so the poll pass finds the connection made (or refused) and
// the completion path is taken whatever loopback does.
inline int ConnectReportingPending(int fd, const sockaddr *to, socklen_t len) {
    int r = connect(fd, to, len);
    if (r == 0 || errno == EINPROGRESS) errno = EINPROGRESS;
    return -1;
}

// An fcntl for the socket door that makes sockets without the input
// signal: O_ASYNC and the owner are never set, so that only a thread that
// polls the manager's waiting sockets learns of their input.
inline int FcntlWithoutSignal(int fd, int cmd, ...) {
    va_list args;
    va_start(args, cmd);
    const long arg = va_arg(args, long);
    va_end(args);
    if (cmd == F_SETOWN) return 0;
    if (cmd == F_SETFL) return fcntl(fd, cmd, arg & ~long(O_ASYNC));
    return fcntl(fd, cmd, arg);
}

// Puts the socket door back after a test that changed it.
struct NetSysGuard {
    ~NetSysGuard() { gNetSys = kDefaultNetSys; }
};

// Checks occurrences, as the main loop does, until done() or the time runs
// out: SIGIO's poll of the network manager runs only there.
inline bool ServeUntil(const std::function<bool()> &done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPlainWaitMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        ChkOccurrences();
        std::this_thread::yield();
    }
    return true;
}
