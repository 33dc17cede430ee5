// The VI server over TCP on loopback: a property read ("Application:Name")
// from a plain client, its round trip served by the server's connection in
// the main loop's checks of occurrences, beside a raw echo of the same
// request and reply bytes by a minimal echo thread in the same run
// ("appname_roundtrip"), and beside the same bytes sent and read back
// through one connection by one thread, which like the project never sleeps
// ("appname_inline"); and 200 clients holding 1,000 requests each at once,
// every reply received and matched to its request, none lost.
#include <benchmark/benchmark.h>

#include <poll.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "bench/benchecho.h"
#include "bench/benchstart.h"
#include "platform/qbmemory.h"
#include "platform/qbstring.h"
#include "server/access.h"
#include "server/tcpserver.h"
#include "server/vimsg.h"
#include "server/viref.h"
#include "shell/appsettings.h"

namespace {

int gPort = 0;

// The server of this application on a port of its own, admitting this
// machine; started once.
void StartServer() {
    if (gPort) return;
    EnsurePlatform(PlatformLevel::network);
    if (InitAppServer()) abort();
    int fd = Listen(&gPort);
    close(fd);
    gQBConfigSettings.tcpEnabled = 1;
    gQBConfigSettings.tcpPort = gPort;
    gQBConfigSettings.tcpParanoid = 0;
    gQBConfigSettings.appPropertiesEnabled = 1;
    CPStrHandle list = reinterpret_cast<CPStrHandle>(AZNewHClr(sizeof(int32)));
    const uint8 entry[] = "\012+127.0.0.1";
    if (!list || CPStrInsert(list, entry, 0)) abort();
    gQBConfigSettings.tcpAccess = list;
    if (InitTCPServer()) abort();
}

TSMsg NameRequest(uint32 uID) {
    uint32 slot = 0;
    AttrVectorEntry e{1, 0, &slot};
    TSMsg m;
    if (SendParamVector(kTSAppPropRequest, uID, TSVectorHead{}, 0, 1, &e, &m)) abort();
    return m;
}

int Connect() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(uint16_t(gPort));
    if (connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0) abort();
    NoDelay(fd);
    return fd;
}

// Reads n bytes while serving the server's completions on this thread.
void ServeRecv(int fd, uint8 *buf, size_t n) {
    size_t got = 0;
    while (got < n) {
        ChkOccurrences();
        const ssize_t r = recv(fd, buf + got, n - got, MSG_DONTWAIT);
        if (r > 0) got += size_t(r);
        else if (r == 0) abort();
    }
}

// A greeted connection and one reply, whose bytes the echo answers with.
int Greeted(std::vector<uint8> *reply) {
    int fd = Connect();
    const TSMsg hello = TSClientHello();
    if (send(fd, hello.data(), hello.size(), 0) != ssize_t(hello.size())) abort();
    uint8 h[16];
    ServeRecv(fd, h, 16);
    const TSMsg request = NameRequest(1);
    if (send(fd, request.data(), request.size(), 0) != ssize_t(request.size())) abort();
    ServeRecv(fd, h, 16);
    reply->assign(h, h + 16);
    reply->resize(16 + size_t(int32(TSReadHeader(h).len)));
    ServeRecv(fd, reply->data() + 16, reply->size() - 16);
    return fd;
}

void NameRoundTripServer(benchmark::State &state) {
    StartServer();
    std::vector<uint8> reply;
    const int fd = Greeted(&reply);
    const TSMsg request = NameRequest(7);
    std::vector<uint8> in(reply.size());
    for (auto _ : state) {
        if (send(fd, request.data(), request.size(), 0) != ssize_t(request.size())) abort();
        ServeRecv(fd, in.data(), in.size());
        benchmark::DoNotOptimize(in.data());
    }
    close(fd);
}
BENCHMARK(NameRoundTripServer)->Name("viserver/appname_roundtrip/project")->UseRealTime();

// The same bytes each way, answered by a thread that reads the request and
// writes the reply.
void NameRoundTripEcho(benchmark::State &state) {
    StartServer();
    std::vector<uint8> reply;
    close(Greeted(&reply));
    const TSMsg request = NameRequest(7);
    RawEcho echo(request, reply);
    for (auto _ : state) echo.RoundTrip();
}
BENCHMARK(NameRoundTripEcho)->Name("viserver/appname_roundtrip/reference")->UseRealTime();

// The floor of the project's own arrangement, in which one thread sends the
// request, serves it and reads the reply without ever sleeping: the same
// bytes through one loopback connection, the request read and the reply
// written at its other end by the same thread. The echo above adds the
// wake-ups of its two threads, which the project does not have.
void NameRoundTripInline(benchmark::State &state) {
    StartServer();
    std::vector<uint8> reply;
    close(Greeted(&reply));
    const TSMsg request = NameRequest(7);
    int port = 0;
    const int listener = Listen(&port);
    const int client = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(uint16_t(port));
    if (connect(client, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0) abort();
    const int server = accept(listener, nullptr, nullptr);
    if (server < 0) abort();
    NoDelay(client);
    NoDelay(server);
    std::vector<char> asked(request.size()), answered(reply.size());
    for (auto _ : state) {
        if (send(client, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size())) abort();
        if (!RecvAll(server, asked.data(), asked.size())) abort();
        if (send(server, reply.data(), reply.size(), MSG_NOSIGNAL) != ssize_t(reply.size())) abort();
        if (!RecvAll(client, answered.data(), answered.size())) abort();
        benchmark::DoNotOptimize(answered.data());
    }
    close(server);
    close(client);
    close(listener);
}
BENCHMARK(NameRoundTripServer)->Name("viserver/appname_inline/project")->UseRealTime();
BENCHMARK(NameRoundTripInline)->Name("viserver/appname_inline/reference")->UseRealTime();

// 200 clients, each with its 1,000 requests outstanding at once; every
// reply must come back and name its own request.
void ManyClients(benchmark::State &state) {
    StartServer();
    constexpr int kClients = 200, kRequests = 1000;
    for (auto _ : state) {
        std::vector<int> fds;
        for (int i = 0; i < kClients; i++) {
            std::vector<uint8> reply;
            fds.push_back(Greeted(&reply));
        }
        std::atomic<bool> done{false};
        std::atomic<int64_t> matched{0};
        std::thread clients([&] {
            std::vector<std::vector<uint8>> out(kClients), in(kClients);
            std::vector<size_t> sent(kClients, 0);
            std::vector<int> next(kClients, 0);
            for (int i = 0; i < kClients; i++)
                for (int k = 0; k < kRequests; k++) {
                    const TSMsg m = NameRequest(uint32(i) << 16 | uint32(k));
                    out[i].insert(out[i].end(), m.begin(), m.end());
                }
            int finished = 0;
            std::vector<pollfd> p(kClients);
            while (finished < kClients) {
                for (int i = 0; i < kClients; i++) {
                    p[i].fd = fds[i];
                    p[i].events = short(POLLIN | (sent[i] < out[i].size() ? POLLOUT : 0));
                }
                if (poll(p.data(), p.size(), 5000) <= 0) abort();
                for (int i = 0; i < kClients; i++) {
                    if (p[i].revents & POLLOUT) {
                        const ssize_t n = send(fds[i], out[i].data() + sent[i], out[i].size() - sent[i], MSG_DONTWAIT);
                        if (n > 0) sent[i] += size_t(n);
                    }
                    if (!(p[i].revents & POLLIN)) continue;
                    uint8 buf[65536];
                    const ssize_t n = recv(fds[i], buf, sizeof buf, MSG_DONTWAIT);
                    if (n <= 0) abort();  // lost
                    in[i].insert(in[i].end(), buf, buf + n);
                    size_t off = 0;
                    while (in[i].size() - off >= 16) {
                        const TSMsgHeader h = TSReadHeader(in[i].data() + off);
                        const size_t whole = 16 + size_t(int32(h.len));
                        if (in[i].size() - off < whole) break;
                        if (int32(h.err) != 0 || uint32(h.uID) != (uint32(i) << 16 | uint32(next[i]))) abort();
                        next[i]++;
                        matched.fetch_add(1, std::memory_order_relaxed);
                        off += whole;
                    }
                    in[i].erase(in[i].begin(), in[i].begin() + long(off));
                    if (next[i] == kRequests) finished++;
                }
            }
            done.store(true);
        });
        while (!done.load()) {
            ChkOccurrences();
            poll(nullptr, 0, 0);
        }
        clients.join();
        if (matched.load() != int64_t(kClients) * kRequests) abort();
        for (int fd : fds) close(fd);
        // The server notices the closes before the next round.
        while (TSServerActive() > 0) ChkOccurrences();
    }
    state.counters["replies"] = double(kClients) * kRequests;
}
BENCHMARK(ManyClients)->Name("viserver/200_clients_x_1000")->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
