// A 64-byte request and its echoed response over loopback TCP: through the
// network manager (a write, a read that waits, and the main loop's checks of
// occurrences until SIGIO's poll completes it) beside a plain blocking socket
// pair. The same echo thread answers both.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "bench/benchstart.h"
#include "platform/occur.h"
#include "platform/qberrors.h"
#include "platform/qbnet.h"

namespace {

constexpr int kMessage = 64;

// A blocking listener on 127.0.0.1 with an ephemeral port.
int Listen(int *port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sa;
    if (bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0 || listen(fd, 4) != 0) abort();
    getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &len);
    *port = ntohs(sa.sin_port);
    return fd;
}

void NoDelay(int fd) {
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

bool RecvAll(int fd, char *buf, size_t n) {
    size_t got = 0;
    while (got < n) {
        ssize_t r = recv(fd, buf + got, n - got, 0);
        if (r <= 0) return false;
        got += size_t(r);
    }
    return true;
}

// Echoes whole messages until the other end closes.
void Echo(int fd) {
    char buf[kMessage];
    while (RecvAll(fd, buf, kMessage))
        if (send(fd, buf, kMessage, MSG_NOSIGNAL) != kMessage) break;
}

// The peer of one run: accepts one connection and echoes on it.
struct EchoPeer {
    int listener = -1;
    int port = 0;
    int conn = -1;
    std::thread thread;
    EchoPeer() { listener = Listen(&port); }
    void AcceptAndEcho() {
        conn = accept(listener, nullptr, nullptr);
        if (conn < 0) abort();
        NoDelay(conn);
        thread = std::thread(Echo, conn);
    }
    ~EchoPeer() {
        if (thread.joinable()) thread.join();
        if (conn >= 0) close(conn);
        close(listener);
    }
};

std::atomic<int32> gDone{0};
void Done(NCCompletion *c, NCRefnum) {
    if (c->error != mgNoErr) abort();
    gDone.store(1, std::memory_order_release);
}

// Runs the main loop's occurrence checks until the completion came.
void ServeUntilDone() {
    while (!gDone.load(std::memory_order_acquire)) ChkOccurrences();
}

void RoundTripProject(benchmark::State &state) {
    EnsurePlatform(PlatformLevel::network);
    EchoPeer peer;
    NCAddress to{0, int32(htonl(INADDR_LOOPBACK)), int16(peer.port), 0};
    NCRefnum conn = 0;
    gDone = 0;
    MgErr err = NCConnect2(nullptr, &to, Done, nullptr, -1, &conn);
    peer.AcceptAndEcho();
    if (err == mgErrNetInProgress) ServeUntilDone();
    else if (err != mgNoErr) abort();
    int32 fd = -1;
    NCGetRawNetObject(conn, &fd);
    NoDelay(fd);
    char request[kMessage] = "request", response[kMessage];
    for (auto _ : state) {
        int32 count = kMessage;
        if (NCWrite2(conn, request, &count, -1, Done, nullptr) != mgNoErr) abort();
        gDone = 0;
        count = kMessage;
        err = NCRead2(conn, response, &count, -1, Done, nullptr, kNCReadStandard);
        if (err == mgErrNetInProgress) ServeUntilDone();
        else if (err != mgNoErr) abort();
        benchmark::DoNotOptimize(response);
    }
    NCClose(conn);
}

void RoundTripReference(benchmark::State &state) {
    EchoPeer peer;
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(uint16(peer.port));
    if (connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0) abort();
    peer.AcceptAndEcho();
    NoDelay(fd);
    char request[kMessage] = "request", response[kMessage];
    for (auto _ : state) {
        if (send(fd, request, kMessage, MSG_NOSIGNAL) != kMessage) abort();
        if (!RecvAll(fd, response, kMessage)) abort();
        benchmark::DoNotOptimize(response);
    }
    close(fd);
}

BENCHMARK(RoundTripProject)->Name("net/roundtrip64/project")->UseRealTime();
BENCHMARK(RoundTripReference)->Name("net/roundtrip64/reference")->UseRealTime();

}  // namespace
