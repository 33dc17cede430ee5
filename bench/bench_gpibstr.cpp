// ParseAddressString over 100,000 address strings of every form (a primary
// alone, with a board, with a secondary, with both, 31 for none), beside a
// hand loop of strtol calls that takes the same fields from the same texts
// as C strings.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/benchstart.h"
#include "instruments/gpibstr.h"
#include "platform/qbmemory.h"

namespace {

constexpr int32 kStrings = 100000;

// The same texts held twice in the same order: as C strings for the strtol loop and as counted
// string handles for ParseAddressString. The handles are never disposed, so they last as long as
// the process.
struct Strings {
    std::vector<std::string> texts;
    std::vector<LStrHandle> handles;
    Strings() {
        EnsurePlatform(PlatformLevel::memory);
        // The fixed seed makes every run parse the same strings. The product wraps modulo 2^32,
        // and the upper 16 bits are taken because the low bits of such a generator repeat quickly.
        uint32 seed = 12345;
        auto next = [&seed](uint32 n) {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 16) % n;
        };
        for (int32 i = 0; i < kStrings; i++) {
            char text[32];
            // All three are drawn whatever the form, so a string's numbers don't depend on its
            // case. The longest text, such as "999:31+30", is 9 characters.
            const uint32 board = next(1000), primary = next(32), secondary = next(31);
            switch (i % 4) {
            case 0: snprintf(text, sizeof text, "%u", primary); break;
            case 1: snprintf(text, sizeof text, "%u:%u", board, primary); break;
            case 2: snprintf(text, sizeof text, "%u+%u", primary, secondary); break;
            default: snprintf(text, sizeof text, "%u:%u+%u", board, primary, secondary); break;
            }
            texts.push_back(text);
            const size_t n = strlen(text);
            // Four bytes for the count, then the characters with no terminating zero.
            auto h = reinterpret_cast<LStrHandle>(DSNewHandle(int32(4 + n)));
            if (!h) abort();
            (*h)->cnt = int32(n);
            memcpy((*h)->str, text, n);
            handles.push_back(h);
        }
    }
};

const Strings &TheStrings() {
    // Built on the first call, which both benchmarks make before their timed loops.
    static const Strings strings;
    return strings;
}

void BM_ParseProject(benchmark::State &state) {
    const Strings &s = TheStrings();
    for (auto _ : state) {
        int64 sum = 0;
        for (LStrHandle h : s.handles) {
            int32 board, err;
            int16 address;
            ParseAddressString(h, &board, &address, &err);
            sum += board + address + err;
        }
        benchmark::DoNotOptimize(sum);
    }
}

// The same fields by strtol: an optional board before ":", the primary (31
// none), an optional secondary after "+".
void BM_ParseReference(benchmark::State &state) {
    const Strings &s = TheStrings();
    for (auto _ : state) {
        int64 sum = 0;
        for (const std::string &t : s.texts) {
            const char *p = t.c_str();
            char *end;
            long board = 0, v = strtol(p, &end, 10);
            // The first number is a board only if a colon follows; otherwise it is already the
            // primary.
            if (*end == ':') {
                board = v;
                v = strtol(end + 1, &end, 10);
            }
            long secondary = 0;
            if (*end == '+') secondary = 0x60 + strtol(end + 1, &end, 10);
            // "12:5+3" gives board 12 and 0x63 << 8 | 5 = 0x6305. A primary of 31 gives -1 and
            // drops any secondary.
            const int16 address = v < 31 ? int16(v | secondary << 8) : int16(-1);
            sum += board + address;
        }
        benchmark::DoNotOptimize(sum);
    }
}

BENCHMARK(BM_ParseProject)->Name("addressstrings/100000/project")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseReference)->Name("addressstrings/100000/reference")->Unit(benchmark::kMillisecond);

}  // namespace
