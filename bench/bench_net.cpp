// A 64-byte request and its echoed response over loopback TCP: through the
// network manager (a write, a read that waits, and the main loop's checks of
// occurrences until SIGIO's poll completes it) beside a plain blocking socket
// pair. The same echo thread answers both.
#include <benchmark/benchmark.h>

#include "bench/benchecho.h"
#include "bench/benchstart.h"

namespace {

constexpr int kMessage = 64;

void RoundTripProject(benchmark::State &state) { ManagerRoundTrips(state, kMessage); }

void RoundTripReference(benchmark::State &state) {
    EchoPeer peer(kMessage);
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
