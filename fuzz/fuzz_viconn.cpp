// Fuzz target of the VI server's connections. The input's first byte sets
// the largest read the socket door hands the connection at once (1 to 256
// bytes, so that headers and data arrive in pieces); the rest is what a
// peer sends to a server connection on loopback, in pieces of a size the
// second byte sets, after which the peer closes (at whatever byte the input
// ends). The peer reads and drops every reply. After each piece the
// connection table and the connection's write queue must be consistent:
// at most the one connection, a state of its own, a queue whose counted
// bytes and messages are those of its nodes and whose tail is its last
// node, no more replies waiting than the cap lets through while reading
// pauses, a message's data handle no larger than what has arrived lets it
// grow to (never the length a header only announces), and nothing left once
// the peer has gone: no connection, and the handles in use those before the
// input. Built with libFuzzer under clang,
// and replayed over the corpus by fuzz_replay.cpp.
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzzleaks.h"
#include "fuzz/fuzzsupport.h"
#include "platform/qbmemory_internal.h"
#include "platform/occur.h"
#include "platform/qbnet.h"
#include "platform/qbnet_sys.h"
#include "server/conn.h"
#include "server/tcpserver.h"

namespace {

constexpr size_t kMaxInput = 1 << 14;

void Require(bool ok) {
    if (!ok) abort();
}

NCRefnum gListener = 0;
int gPort = 0;
size_t gMaxRead = 16;

// Every read of the connection is cut to gMaxRead bytes.
ssize_t CutRecv(int fd, void *buf, size_t n, int flags) {
    return kDefaultNetSys.recv(fd, buf, n < gMaxRead ? n : gMaxRead, flags);
}

void Drop(int fd) {
    uint8 buf[4096];
    while (recv(fd, buf, sizeof buf, MSG_DONTWAIT) > 0) {
    }
}

// The table holds at most the one connection, and its queue adds up.
void CheckConn(uint32 cookie) {
    Require(TSServerActive() <= 1);
    ConnInfo *c = ResolveConnID(cookie);
    if (!c) return;
    Require(c->state == kTSIdle || c->state == kTSReading || c->state == kTSWriting || c->state == kTSReadWrite);
    int64_t bytes = 0;
    int32 nodes = 0;
    const TSWriteNode *last = nullptr;
    for (TSWriteNode *n = c->writeQ; n; n = n->next) {
        Require(++nodes < 100000);
        Require(n->offset >= 0 && size_t(n->offset) <= n->bytes.size());
        bytes += int64_t(n->bytes.size());
        last = n;
    }
    Require(bytes == c->queued);
    Require(nodes == c->queuedMsgs && last == c->writeQTail);
    Require(c->queued <= gTS.writeQueueLimit);
    // Reading stops at the cap; the message being read when it was reached
    // may add its reply.
    Require(c->posted >= 0 && nodes + c->posted <= kTSMaxWaitingReplies + 1);
    // The data handle starts at kTSFirstDataRoom at most and doubles only
    // once it is full.
    if (c->nextRead == kTSReadData) {
        Require(c->data != nullptr);
        const int32 room = DSGetHandleSize(c->data);
        Require(room <= c->readWanted && (room <= kTSFirstDataRoom || room <= 2 * c->readGot));
    }
}

// Serves occurrences until the connection has taken what the peer sent (or
// has gone), bounded in time.
void Serve(int peer, uint32 cookie, bool untilGone) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(2000);
    for (;;) {
        ChkOccurrences();
        Drop(peer);
        CheckConn(cookie);
        ConnInfo *c = ResolveConnID(cookie);
        if (!c) return;
        int32 fd = -1;
        int pending = 0;
        if (NCGetRawNetObject(c->nc, &fd) == mgNoErr) ioctl(fd, FIONREAD, &pending);
        if (!untilGone && pending == 0 && c->state != kTSWriting && c->state != kTSReadWrite) return;
        if (std::chrono::steady_clock::now() > deadline) return;
        pollfd p{fd, POLLIN, 0};
        poll(&p, 1, 1);
    }
}

// Connects a non-blocking peer to the listener. The connect is not blocking
// because libFuzzer's time-out alarm (a signal without SA_RESTART) would end
// a blocking one with EINTR while the handshake goes on; the handshake is
// waited for instead, bounded in time. A failure says why and ends the run.
int ConnectPeer() {
    const int peer = socket(AF_INET, SOCK_STREAM, 0);
    fcntl(peer, F_SETFL, fcntl(peer, F_GETFL) | O_NONBLOCK);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(gPort));
    int err = 0;
    if (connect(peer, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) err = errno;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(5000);
    while (err == EINPROGRESS || err == EINTR) {
        pollfd p{peer, POLLOUT, 0};
        if (poll(&p, 1, 100) > 0) {
            socklen_t len = sizeof err;
            if (getsockopt(peer, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
        } else if (std::chrono::steady_clock::now() > deadline) {
            err = ETIMEDOUT;
        }
    }
    if (err) {
        fprintf(stderr, "the peer's connect failed: %s\n", strerror(err));
        abort();
    }
    return peer;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    FuzzStartUp(PlatformLevel::complete);
    FuzzRequire(InitTCPServer(), "the TCP server's tables");
    // Queues stay small, so that a peer that never reads meets the limit.
    gTS.writeQueueLimit = 1 << 16;
    NCAddress any{0, 0, 0, 0};
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t n = sizeof a;
    getsockname(probe, reinterpret_cast<sockaddr *>(&a), &n);
    close(probe);
    gPort = ntohs(a.sin_port);
    any.port = int16(gPort);
    FuzzRequire(NCCreateListener2(&any, &gListener), "the listener");
    gNetSys.recv = CutRecv;
    return 0;
}

namespace {

// Feeds the input to a connection of its own until the peer has gone.
void FeedOnce(const uint8_t *input, size_t size) {
    gMaxRead = size_t(input[0]) + 1;
    const size_t piece = size_t(input[1]) * 8 + 1;
    const uint8 *data = input + 2;
    const size_t n = size - 2;

    // A connection from a plain peer, taken as the listener would take it.
    const int peer = ConnectPeer();
    NCRefnum conn = 0;
    NCAddress from{};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(2000);
    while (NCWaitOnListen(gListener, 0, TSNetCompletion, nullptr, &conn, &from) != mgNoErr) {
        Require(std::chrono::steady_clock::now() < deadline);
        ChkOccurrences();
    }
    ConnInfo *c = TSNewConn(kTSConnServer, kTSIdle, conn, 0x7F000001, nullptr);
    Require(c != nullptr);
    const uint32 cookie = c->cookie;
    TSStartReading(c);

    for (size_t off = 0; off < n && ResolveConnID(cookie); off += piece) {
        const size_t len = n - off < piece ? n - off : piece;
        size_t sent = 0;
        while (sent < len && ResolveConnID(cookie)) {
            const ssize_t w = send(peer, data + off + sent, len - sent, MSG_NOSIGNAL);
            if (w > 0) sent += size_t(w);
            else if (w < 0 && errno != EAGAIN) break;
            Serve(peer, cookie, false);
        }
        Serve(peer, cookie, false);
    }
    // The peer goes at whatever byte the input ended: the connection follows.
    close(peer);
    Serve(-1, cookie, true);
    Require(ResolveConnID(cookie) == nullptr);
    Require(TSServerActive() == 0);
    // Posted work for connections that no longer exist is skipped.
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *input, size_t size) {
    if (size < 2 || size > kMaxInput) return 0;
    // What a connection leaves behind is the peer's doing: the handles in
    // use afterwards are those before it.
    if (const int32 left = FuzzHandlesLeft([&] { FeedOnce(input, size); })) {
        fprintf(stderr, "a connection left %d handles\n", int(left));
        abort();
    }
    return 0;
}
