// The scan node reading an integer, a float64 and a word by "%d %f %s",
// beside sscanf reading the same values with "%d %lf %63s"; and "%d" alone
// into an int32 beside strtol with a check that it read a digit
// ("scan/d").
// "<name>/project" beside "<name>/reference".
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/benchstart.h"
#include "platform/qbmemory.h"
#include "runtime/rtrecords.h"
#include "runtime/scan.h"
#include "types/tdtable.h"

namespace {

// Reads 16 generated texts in rotation, so that no single length decides the result. The project
// side copies its texts into counted string handles before the timed loop and gets values back
// through an argument list that pairs BuildTD's bytes with a variable's address. The reference
// side parses the same characters as C strings. Results pass through DoNotOptimize so that the
// parsing cannot be dropped.
constexpr int32 kInputs = 16;

// Lines of the three values, of a spread of lengths.
const char *Line(int32 i) {
    static char lines[kInputs][64];
    // A function-local static is initialised once, so calls inside a timed loop cost only its
    // check and an index. k = 0 gives "-50000 -20.000 word0" and k = 15 gives "68785 28.750
    // word15", well inside 64 bytes.
    static const bool made = [] {
        for (int32 k = 0; k < kInputs; k++)
            snprintf(lines[k], sizeof lines[k], "%d %.3f word%d", k * 7919 - 50000, k * 3.25 - 20, k);
        return true;
    }();
    (void)made;
    return lines[i];
}

// The handle holds a 4-byte count, then the bytes without a terminator; the caller disposes of it.
LStrHandle NewString(const char *text) {
    int32 n = int32(strlen(text));
    auto h = reinterpret_cast<LStrHandle>(DSNewHandle(4 + n));
    if (!h) abort();
    (*h)->cnt = n;
    memcpy((*h)->str, text, size_t(n));
    return h;
}

// Asks for the size first, then fills a vector of that size. Argument lists keep only its data
// pointer, so the vector must outlive them.
std::vector<uint8> BuildTD(const char *notation) {
    std::vector<uint8> td(size_t(TDNotationSize(notation)));
    TDBuildFromNotation(notation, td.data(), int32(td.size()));
    return td;
}

void BM_Scan(benchmark::State &state) {
    EnsurePlatform(PlatformLevel::support);
    std::vector<uint8> i32 = BuildTD("i32"), dbl = BuildTD("dbl"), str = BuildTD("string");
    LStrHandle format = NewString("%d %f %s");
    LStrHandle inputs[kInputs];
    for (int32 k = 0; k < kInputs; k++) inputs[k] = NewString(Line(k));
    int32 n = 0;
    float64 x = 0;
    LStrHandle word = nullptr;
    // Room for the list's header and exactly three entries, matching the 3 passed to DoScanfNode
    // and the three conversions in the format.
    alignas(8) uint8 block[offsetof(FormatArgList, arg) + 3 * sizeof(FormatArg)];
    auto *args = reinterpret_cast<FormatArgList *>(block);
    *FormatArgAt(args, 0) = {i32.data(), &n};
    *FormatArgAt(args, 1) = {dbl.data(), &x};
    *FormatArgAt(args, 2) = {str.data(), &word};
    int32 i = 0;
    for (auto _ : state) {
        int32 r = DoScanfNode(nullptr, format, inputs[i], nullptr, 0, nullptr, 3, nullptr, args);
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(x);
        // The mask turns 15 + 1 into 0, which works only while kInputs is a power of two.
        i = (i + 1) & (kInputs - 1);
    }
    // No input holds a zero for either number, so two zeros here mean that neither was stored.
    if (n == 0 && x == 0) state.SkipWithError("nothing scanned");
    for (LStrHandle h : inputs) DSDisposeHandle(reinterpret_cast<UHandle>(h));
    DSDisposeHandle(reinterpret_cast<UHandle>(format));
    if (word) DSDisposeHandle(reinterpret_cast<UHandle>(word));
}

void BM_Sscanf(benchmark::State &state) {
    int n = 0;
    double x = 0;
    char word[64];
    int32 i = 0;
    for (auto _ : state) {
        int r = sscanf(Line(i), "%d %lf %63s", &n, &x, word);
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(word);
        i = (i + 1) & (kInputs - 1);
    }
}

// Integers of a spread of lengths.
const char *IntText(int32 i) {
    static char texts[kInputs][16];
    static const bool made = [] {
        for (int32 k = 0; k < kInputs; k++) snprintf(texts[k], sizeof texts[k], "%d", k * 7919 - 50000);
        return true;
    }();
    (void)made;
    return texts[i];
}

void BM_ScanD(benchmark::State &state) {
    EnsurePlatform(PlatformLevel::support);
    std::vector<uint8> i32 = BuildTD("i32");
    LStrHandle format = NewString("%d");
    LStrHandle inputs[kInputs];
    for (int32 k = 0; k < kInputs; k++) inputs[k] = NewString(IntText(k));
    int32 n = 0;
    alignas(8) uint8 block[offsetof(FormatArgList, arg) + sizeof(FormatArg)];
    auto *args = reinterpret_cast<FormatArgList *>(block);
    *FormatArgAt(args, 0) = {i32.data(), &n};
    int32 i = 0;
    for (auto _ : state) {
        int32 r = DoScanfNode(nullptr, format, inputs[i], nullptr, 0, nullptr, 1, nullptr, args);
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(n);
        i = (i + 1) & (kInputs - 1);
    }
    // The inputs nearest zero are -2486 (k = 6) and 5433 (k = 7), so a zero cannot be a value
    // read.
    if (n == 0) state.SkipWithError("nothing scanned");
    for (LStrHandle h : inputs) DSDisposeHandle(reinterpret_cast<UHandle>(h));
    DSDisposeHandle(reinterpret_cast<UHandle>(format));
}

void BM_StrtolD(benchmark::State &state) {
    int32 n = 0;
    int32 i = 0;
    for (auto _ : state) {
        const char *text = IntText(i);
        benchmark::DoNotOptimize(text);
        char *end = nullptr;
        const long v = strtol(text, &end, 10);
        // strtol leaves end at the start when it finds no digit, which tells a failed read from a
        // real 0.
        const bool ok = end != text;
        n = ok ? int32(v) : 0;
        benchmark::DoNotOptimize(n);
        i = (i + 1) & (kInputs - 1);
    }
}

BENCHMARK(BM_ScanD)->Name("scan/d/project");
BENCHMARK(BM_StrtolD)->Name("scan/d/reference");
BENCHMARK(BM_Scan)->Name("scan/int-float-word/project");
BENCHMARK(BM_Sscanf)->Name("scan/int-float-word/reference");

}  // namespace
