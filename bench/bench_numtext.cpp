// Benchmarks of number formatting (NumToTextExt and the formatter's SNPrintf)
// and number parsing (TextToNumExt), each beside the C library's snprintf,
// strfromf128, strtod, strtol and strtof128 on the same values.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "platform/numeric.h"
#include "platform/numtext.h"
#include "platform/qbchar.h"
#include "platform/qbprintf.h"

namespace {

// A spread of magnitudes, so that no one digit count dominates.
const std::vector<float64> &Doubles() {
    static const std::vector<float64> values = [] {
        std::vector<float64> v;
        float64 x = 1.2345678901234567e-12;
        for (int i = 0; i < 64; i++, x *= 3.7) v.push_back(i & 1 ? -x : x);
        return v;
    }();
    return values;
}

const std::vector<floatExt> &Extendeds() {
    static const std::vector<floatExt> values = [] {
        std::vector<floatExt> v;
        for (float64 d : Doubles()) v.push_back(floatExt(d) * (EOne + ldexpl(EOne, -100)));
        return v;
    }();
    return values;
}

std::vector<std::string> Texts(int32 format) {
    std::vector<std::string> texts;
    char buf[128];
    for (float64 d : Doubles()) {
        NumToTextExt(&d, numFloat64, format, buf, sizeof buf, '.');
        texts.push_back(buf);
    }
    return texts;
}

// ---- Formatting ----

// The sample doubles in turn through the number formatter with the format
// code of the benchmark's argument: -6 fixed, 17 scientific, 103 engineering.
void BM_NumToText(benchmark::State &state) {
    char buf[256];
    int32 code = int32(state.range(0));
    size_t i = 0;
    for (auto _ : state) {
        const float64 &d = Doubles()[i++ & 63];
        benchmark::DoNotOptimize(NumToTextExt(&d, numFloat64, code, buf, sizeof buf, '.'));
    }
}
BENCHMARK(BM_NumToText)->Arg(-6)->Arg(17)->Arg(103);

// The same doubles through the system's printf and the C library's.
void BM_SNPrintf(benchmark::State &state, const char *format) {
    char buf[256];
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(SNPrintf(buf, sizeof buf, format, Doubles()[i++ & 63]));
}
BENCHMARK_CAPTURE(BM_SNPrintf, Fixed, "%f");
BENCHMARK_CAPTURE(BM_SNPrintf, Scientific17, "%.16e");

void BM_snprintf(benchmark::State &state, const char *format) {
    char buf[256];
    size_t i = 0;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    for (auto _ : state) benchmark::DoNotOptimize(snprintf(buf, sizeof buf, format, Doubles()[i++ & 63]));
#pragma GCC diagnostic pop
}
BENCHMARK_CAPTURE(BM_snprintf, Fixed, "%f");
BENCHMARK_CAPTURE(BM_snprintf, Scientific17, "%.16E");

void BM_NumToText_Extended36(benchmark::State &state) {
    char buf[256];
    size_t i = 0;
    for (auto _ : state) {
        const floatExt &x = Extendeds()[i++ & 63];
        benchmark::DoNotOptimize(NumToTextExt(&x, numFloatExt, 36, buf, sizeof buf, '.'));
    }
}
BENCHMARK(BM_NumToText_Extended36);

void BM_strfromf128_Extended36(benchmark::State &state) {
    char buf[256];
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(strfromf128(buf, sizeof buf, "%.35E", Extendeds()[i++ & 63]));
}
BENCHMARK(BM_strfromf128_Extended36);

void BM_NumToText_Int64Decimal(benchmark::State &state) {
    char buf[32];
    int64 v = -1234567890123456789ll;
    for (auto _ : state) {
        benchmark::DoNotOptimize(NumToTextExt(&v, numInt64, 64, buf, sizeof buf, '.'));
        v += 7919;
    }
}
BENCHMARK(BM_NumToText_Int64Decimal);

void BM_snprintf_Int64Decimal(benchmark::State &state) {
    char buf[32];
    long long v = -1234567890123456789ll;
    for (auto _ : state) {
        benchmark::DoNotOptimize(snprintf(buf, sizeof buf, "%lld", v));
        v += 7919;
    }
}
BENCHMARK(BM_snprintf_Int64Decimal);

// ---- Parsing ----

void BM_TextToNum_Float64(benchmark::State &state) {
    std::vector<std::string> texts = Texts(17);
    float64 d;
    size_t i = 0;
    for (auto _ : state) {
        const std::string &t = texts[i++ & 63];
        benchmark::DoNotOptimize(TextToNumExt(reinterpret_cast<const uint8 *>(t.data()),
                                              int32(t.size()), numFloat64, &d, 0, 0, nullptr,
                                              '.'));
    }
}
BENCHMARK(BM_TextToNum_Float64);

void BM_strtod(benchmark::State &state) {
    std::vector<std::string> texts = Texts(17);
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(strtod(texts[i++ & 63].c_str(), nullptr));
}
BENCHMARK(BM_strtod);

void BM_TextToNum_Extended(benchmark::State &state) {
    std::vector<std::string> texts;
    char buf[128];
    for (const floatExt &x : Extendeds()) {
        NumToTextExt(&x, numFloatExt, 36, buf, sizeof buf, '.');
        texts.push_back(buf);
    }
    floatExt x;
    size_t i = 0;
    for (auto _ : state) {
        const std::string &t = texts[i++ & 63];
        benchmark::DoNotOptimize(TextToNumExt(reinterpret_cast<const uint8 *>(t.data()),
                                              int32(t.size()), numFloatExt, &x, 0, 0, nullptr,
                                              '.'));
    }
}
BENCHMARK(BM_TextToNum_Extended);

void BM_strtof128(benchmark::State &state) {
    std::vector<std::string> texts;
    char buf[128];
    for (const floatExt &x : Extendeds()) {
        strfromf128(buf, sizeof buf, "%.35E", x);
        texts.push_back(buf);
    }
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(strtof128(texts[i++ & 63].c_str(), nullptr));
}
BENCHMARK(BM_strtof128);

void BM_TextToNum_Int32(benchmark::State &state) {
    const char *texts[] = {"12", "-123456", "2147483647", "  987654 ", "-7", "100000", "42", "0"};
    int32 v;
    size_t i = 0;
    for (auto _ : state) {
        const char *t = texts[i++ & 7];
        benchmark::DoNotOptimize(TextToNumExt(reinterpret_cast<const uint8 *>(t),
                                              int32(strlen(t)), numInt32, &v, 64, 0, nullptr,
                                              '.'));
    }
}
BENCHMARK(BM_TextToNum_Int32);

void BM_strtol(benchmark::State &state) {
    const char *texts[] = {"12", "-123456", "2147483647", "  987654 ", "-7", "100000", "42", "0"};
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(strtol(texts[i++ & 7], nullptr, 10));
}
BENCHMARK(BM_strtol);

}  // namespace
