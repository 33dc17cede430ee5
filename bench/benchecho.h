// Shared by the network benchmarks: a peer thread on loopback that accepts
// one connection and echoes whole messages of a fixed size until the other
// end closes, the socket settings both sides of a round trip use, and the
// network manager's connection to the peer and round trip through it.
#pragma once

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "bench/benchstart.h"
#include "platform/occur.h"
#include "platform/qberrors.h"
#include "platform/qbnet.h"

// A blocking listener on 127.0.0.1 with an ephemeral port.
inline int Listen(int *port) {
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

inline void NoDelay(int fd) {
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

inline bool RecvAll(int fd, char *buf, size_t n) {
    size_t got = 0;
    while (got < n) {
        ssize_t r = recv(fd, buf + got, n - got, 0);
        if (r <= 0) return false;
        got += size_t(r);
    }
    return true;
}

// The peer of one run: accepts one connection and echoes messages of size
// bytes on it.
struct EchoPeer {
    int listener = -1;
    int port = 0;
    int conn = -1;
    size_t size;
    std::thread thread;
    explicit EchoPeer(size_t messageSize) : size(messageSize) { listener = Listen(&port); }
    void AcceptAndEcho() {
        conn = accept(listener, nullptr, nullptr);
        if (conn < 0) abort();
        NoDelay(conn);
        thread = std::thread([this] {
            char buf[4096];
            if (size > sizeof buf) abort();
            while (RecvAll(conn, buf, size))
                if (send(conn, buf, size, MSG_NOSIGNAL) != ssize_t(size)) break;
        });
    }
    ~EchoPeer() {
        if (thread.joinable()) thread.join();
        if (conn >= 0) close(conn);
        close(listener);
    }
    EchoPeer(const EchoPeer &) = delete;
    EchoPeer &operator=(const EchoPeer &) = delete;
};

// The network manager's completions of the benchmarks: any error ends the
// program.
inline std::atomic<int32> gEchoDone{0};
inline void EchoDone(NCCompletion *c, NCRefnum) {
    if (c->error != mgNoErr) abort();
    gEchoDone.store(1, std::memory_order_release);
}

// Runs the main loop's occurrence checks until the completion came.
inline void ServeUntilDone() {
    while (!gEchoDone.load(std::memory_order_acquire)) ChkOccurrences();
}

// A connection of the network manager to the peer, which then echoes on it;
// no delay on either side. The platform must be started to its network
// manager.
inline NCRefnum ConnectToPeer(EchoPeer &peer) {
    NCAddress to{0, int32(htonl(INADDR_LOOPBACK)), int16(peer.port), 0};
    NCRefnum conn = 0;
    gEchoDone = 0;
    MgErr err = NCConnect2(nullptr, &to, EchoDone, nullptr, -1, &conn);
    peer.AcceptAndEcho();
    if (err == mgErrNetInProgress)
        ServeUntilDone();
    else if (err != mgNoErr)
        abort();
    int32 fd = -1;
    NCGetRawNetObject(conn, &fd);
    NoDelay(fd);
    return conn;
}

// One message out and its echo back through NCWrite2 and NCRead2, the read
// completed by the main loop's checks of occurrences.
inline void ManagerRoundTrip(NCRefnum conn, const char *request, char *response, int32 n) {
    int32 count = n;
    if (NCWrite2(conn, request, &count, -1, EchoDone, nullptr) != mgNoErr) abort();
    gEchoDone = 0;
    count = n;
    MgErr err = NCRead2(conn, response, &count, -1, EchoDone, nullptr, kNCReadStandard);
    if (err == mgErrNetInProgress)
        ServeUntilDone();
    else if (err != mgNoErr)
        abort();
}

// Round trips of size-byte messages to an echo peer through the network
// manager for as long as the benchmark runs; starts the platform up to its
// network manager first.
inline void ManagerRoundTrips(benchmark::State &state, int32 size) {
    EnsurePlatform(PlatformLevel::network);
    const size_t bytes = static_cast<size_t>(size);
    EchoPeer peer(bytes);
    NCRefnum conn = ConnectToPeer(peer);
    std::vector<char> request(bytes), response(bytes);
    const char text[] = "request";
    memcpy(request.data(), text, std::min(sizeof text, request.size()));
    for (auto _ : state) {
        ManagerRoundTrip(conn, request.data(), response.data(), size);
        benchmark::DoNotOptimize(response.data());
    }
    NCClose(conn);
}

// A raw loopback connection to a thread that answers each request with
// reply: the floor under a protocol's round trip of the same bytes.
class RawEcho {
public:
    RawEcho(const std::vector<uint8_t> &request, const std::vector<uint8_t> &reply)
        : request_(request), reply_(reply), in_(reply.size()) {
        int port = 0;
        listener_ = Listen(&port);
        echo_ = std::thread([this] {
            const int conn = accept(listener_, nullptr, nullptr);
            NoDelay(conn);
            std::vector<char> buf(request_.size());
            while (RecvAll(conn, buf.data(), buf.size()))
                if (send(conn, reply_.data(), reply_.size(), MSG_NOSIGNAL) != ssize_t(reply_.size())) break;
            close(conn);
        });
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sa.sin_port = htons(uint16_t(port));
        if (connect(fd_, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0) abort();
        NoDelay(fd_);
    }
    ~RawEcho() {
        close(fd_);
        echo_.join();
        close(listener_);
    }
    RawEcho(const RawEcho &) = delete;
    RawEcho &operator=(const RawEcho &) = delete;

    // Sends the request and reads the whole reply.
    void RoundTrip() {
        if (send(fd_, request_.data(), request_.size(), MSG_NOSIGNAL) != ssize_t(request_.size())) abort();
        if (!RecvAll(fd_, in_.data(), in_.size())) abort();
        benchmark::DoNotOptimize(in_.data());
    }

private:
    std::vector<uint8_t> request_, reply_;
    std::vector<char> in_;
    int listener_ = -1, fd_ = -1;
    std::thread echo_;
};
