// A 64-byte message and its echo over loopback TCP through the TCP nodes'
// covers (TCPWriteCover, then TCPReadCover into a string, its completion
// served by the main loop's checks of occurrences) beside the same round
// trip through the network manager's own NCWrite2 and NCRead2. The same
// echo thread answers both.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/benchecho.h"
#include "bench/benchstart.h"
#include "platform/qbmemory.h"
#include "runtime/tcpsupp.h"

namespace {

constexpr int32 kMessage = 64;
constexpr MgErr kNotYet = -1;

// A DS string handle of the message's size.
LStrHandle NewMessage(const char *text) {
    auto h = reinterpret_cast<LStrHandle>(DSNewHClr(int32(sizeof(int32)) + kMessage));
    if (!h) abort();
    (*h)->cnt = kMessage;
    memcpy((*h)->str, text, strlen(text));
    return h;
}

void RoundTripProject(benchmark::State &state) {
    EnsurePlatform(PlatformLevel::network);
    EchoPeer peer(kMessage);
    NCRefnum conn = ConnectToPeer(peer);
    LStrHandle request = NewMessage("request");
    LStrHandle response = NewMessage("");
    for (auto _ : state) {
        int32 count = 0;
        TCPWaitRec out{};
        out.io = &count;
        if (TCPWriteCover(conn, request, -1, &out, 0) != mgNoErr) abort();
        TCPWaitRec in{};
        in.err = kNotYet;
        in.io = response;
        MgErr err = TCPReadCover(conn, kMessage, -1, &in, 0);
        if (err == mgErrNetInProgress) {
            while (in.err == kNotYet) ChkOccurrences();
            err = in.err;
        }
        if (err != mgNoErr) abort();
        benchmark::DoNotOptimize(**response);
    }
    NCClose(conn);
    DSDisposeHandle(reinterpret_cast<UHandle>(request));
    DSDisposeHandle(reinterpret_cast<UHandle>(response));
}

void RoundTripReference(benchmark::State &state) { ManagerRoundTrips(state, kMessage); }

BENCHMARK(RoundTripProject)->Name("tcp/roundtrip64/project")->UseRealTime();
BENCHMARK(RoundTripReference)->Name("tcp/roundtrip64/reference")->UseRealTime();

}  // namespace
