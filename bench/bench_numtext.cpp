// Benchmarks of number formatting (NumToTextExt and the formatter's SNPrintf)
// and number parsing (TextToNumExt), each paired with the C library's
// snprintf, strfromf128, strtod, strtol and strtof128 on the same values:
// "<name>/project" beside "<name>/reference"; and, as "<name>/tochars/..."
// and "<name>/fromchars/...", with the C++ library's std::to_chars and
// std::from_chars.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <charconv>
#include <string>
#include <vector>

#include "platform/numeric.h"
#include "platform/numtext.h"
#include "platform/qbchar.h"
#include "platform/qbprintf.h"

#pragma GCC diagnostic ignored "-Wformat-nonliteral"

namespace {

// A spread of magnitudes, so that no one digit count dominates.
const std::vector<float64> &Doubles() {
    // Built on the first call and kept, so the timed loops that call this function again pay only
    // for the check of the static, and both sides of a pair pay it alike.
    static const std::vector<float64> values = [] {
        std::vector<float64> v;
        float64 x = 1.2345678901234567e-12;
        // The steps of 3.7 carry the magnitude from about 1.2e-12 at i = 0 to about 7.7e23 at i =
        // 63, with the odd entries negative. The readers index with & 63, so the count must stay
        // 64.
        for (int i = 0; i < 64; i++, x *= 3.7) v.push_back(i & 1 ? -x : x);
        return v;
    }();
    return values;
}

// What a panel's numerics mostly show: values from 0.001 to 100,000 with up
// to four decimals, both signs.
const std::vector<float64> &PanelDoubles() {
    static const std::vector<float64> values = [] {
        std::vector<float64> v;
        uint32 x = 12345;
        for (int i = 0; i < 64; i++) {
            // The unsigned product wraps modulo 2^32, which keeps the sequence well defined and
            // the same in every run.
            x = x * 1103515245u + 12345u;
            const float64 scale[] = {1e-3, 1e-2, 1e-1, 1, 10};
            // The shift binds before the mask, so this takes 16 bits, 0 to 65535. With i % 5 == 0
            // the value is at most 65.535, with i % 5 == 4 at most 655,350. The smallest scale
            // leaves three decimals, as many as format code -3 prints below.
            float64 d = float64(x >> 12 & 0xFFFF) * scale[i % 5];
            v.push_back(i & 1 ? -d : d);
        }
        return v;
    }();
    return values;
}

// Integers of every digit count, both signs.
const std::vector<int32> &Ints() {
    static const std::vector<int32> values = [] {
        std::vector<int32> v;
        int64 x = 7;
        // x stays below 2^31 - 1, so x * 13 fits in an int64 and the shifted result in an int32.
        // The shift, which varies with i, sets the digit count: 7 >> 0 gives 7, then x = 91 gives
        // -(91 >> 1) = -45, then x = 1183 gives 1183 >> 2 = 295.
        for (int i = 0; i < 64; i++, x = x * 13 % 2147483647) v.push_back(int32(i & 1 ? -(x >> (i % 31)) : x >> (i % 29)));
        return v;
    }();
    return values;
}

// The Doubles samples in extended precision, 64 of them in the same order, for the loops that
// index with & 63.
const std::vector<floatExt> &Extendeds() {
    static const std::vector<floatExt> values = [] {
        std::vector<floatExt> v;
        // The factor 1 + 2^-100 sets bits far below the 53 that a float64 holds, so the values
        // need the extended type and are not merely widened doubles.
        for (float64 d : Doubles()) v.push_back(floatExt(d) * (EOne + ldexpExt(EOne, -100)));
        return v;
    }();
    return values;
}

// Formats each Doubles sample with the given code, as input for the parsers. Callers do this
// before their timed loop, so the cost of formatting is not counted as parsing.
std::vector<std::string> Texts(int32 format) {
    std::vector<std::string> texts;
    char buf[128];
    for (float64 d : Doubles()) {
        NumToTextExt(&d, numFloat64, format, buf, sizeof buf, '.');
        texts.push_back(buf);
    }
    return texts;
}

// ---- The formatter beside snprintf, one conversion of each kind ----

// One conversion of the sample values in turn, through the formatter or
// through snprintf.
template <typename T>
void BM_PrintfProject(benchmark::State &state, const char *format, const std::vector<T> &(*values)()) {
    char buf[256];
    size_t i = 0;
    // The mask turns the running count into an index from 0 to 63 without a division, so each
    // sample source must hold at least 64 values. The samples are fetched inside the timing here
    // and in the reference alike.
    for (auto _ : state) benchmark::DoNotOptimize(SNPrintf(buf, sizeof buf, format, values()[i++ & 63]));
}
// Buffer, index and loop are those of the project side, so that only the function called differs.
// Keep the two in step when changing either.
template <typename T>
void BM_PrintfReference(benchmark::State &state, const char *format, const std::vector<T> &(*values)()) {
    char buf[256];
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(snprintf(buf, sizeof buf, format, values()[i++ & 63]));
}

// Five conversions with literal text between them, as a message line has.
const char kMixed5[] = "item %d of %s: mask %x, value %8.3f, scale %g";

void BM_PrintfMixedProject(benchmark::State &state) {
    char buf[256];
    size_t i = 0;
    for (auto _ : state) {
        // One index serves all the arguments. XOR with 5 or 9 changes only low bits, so the result
        // stays within 0 to 63 and is never k itself: k = 0 takes Ints 0 and 5 and Doubles 0 and
        // 9.
        size_t k = i++ & 63;
        benchmark::DoNotOptimize(SNPrintf(buf, sizeof buf, kMixed5, Ints()[k], "channel", Ints()[k ^ 5],
                                          Doubles()[k], Doubles()[k ^ 9]));
    }
}
// Must pass the same arguments in the same order as the project side, since both read the one
// format kMixed5.
void BM_PrintfMixedReference(benchmark::State &state) {
    char buf[256];
    size_t i = 0;
    for (auto _ : state) {
        size_t k = i++ & 63;
        benchmark::DoNotOptimize(snprintf(buf, sizeof buf, kMixed5, Ints()[k], "channel", Ints()[k ^ 5],
                                          Doubles()[k], Doubles()[k ^ 9]));
    }
}

// Registered by hand: the benchmark macros take no template names.
[[maybe_unused]] const bool gPrintfOneRegistered = [] {
    for (const char *side : {"project", "reference"}) {
        bool project = side[0] == 'p';
        // Both instantiations have the same signature, so one function pointer can hold either
        // side and the registrations below need writing only once.
        auto ints = project ? BM_PrintfProject<int32> : BM_PrintfReference<int32>;
        auto doubles = project ? BM_PrintfProject<float64> : BM_PrintfReference<float64>;
        // The benchmark runs long after this call, so what it is handed must last: the format is a
        // literal, and Ints is passed as a function, which builds its samples only when first
        // called. The name's temporary string need live only through the call.
        benchmark::RegisterBenchmark((std::string("printf/d/") + side).c_str(), ints, "%d", Ints);
        benchmark::RegisterBenchmark((std::string("printf/x/") + side).c_str(), ints, "%x", Ints);
        benchmark::RegisterBenchmark((std::string("printf/8.3f/") + side).c_str(), doubles, "%8.3f", Doubles);
        benchmark::RegisterBenchmark((std::string("printf/g/") + side).c_str(), doubles, "%g", Doubles);
    }
    // The value only gives the constant an initializer, whose evaluation registers the benchmarks
    // before main runs.
    return true;
}();
BENCHMARK(BM_PrintfMixedProject)->Name("printf/mixed5/project");
BENCHMARK(BM_PrintfMixedReference)->Name("printf/mixed5/reference");

// ---- The number formatter beside snprintf ----

// The samples in turn through the number formatter as the given type with a
// format code; the references below give the same digits.
template <class T>
void BM_NumToTextProject(benchmark::State &state, const std::vector<T> &(*samples)(), int32 type, int32 code) {
    char buf[256];
    size_t i = 0;
    for (auto _ : state) {
        // The address of v is passed with a separate type code, so T and type must agree: float64
        // with numFloat64, floatExt with numFloatExt, int32 with numInt32.
        const T &v = samples()[i++ & 63];
        benchmark::DoNotOptimize(NumToTextExt(&v, type, code, buf, sizeof buf, '.'));
    }
}
// Registers BM_NumToTextProject over the samples (the benchmark macros take
// no template names).
template <class T>
bool RegisterNumToText(const char *name, const std::vector<T> &(*samples)(), int32 type, int32 code) {
    // The samples function, type and code are stored with the benchmark and handed to it after the
    // state on each run.
    benchmark::RegisterBenchmark(name, BM_NumToTextProject<T>, samples, type, code);
    return true;
}
void BM_NumToTextReference(benchmark::State &state, const char *format) {
    char buf[256];
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(snprintf(buf, sizeof buf, format, Doubles()[i++ & 63]));
}
// A negative code asks for fixed notation with that many decimals: -6 pairs with "%.6f".
[[maybe_unused]] const bool gFixed = RegisterNumToText("numtext/fixed/project", Doubles, numFloat64, -6);
BENCHMARK_CAPTURE(BM_NumToTextReference, fixed, "%.6f")->Name("numtext/fixed/reference");
// A positive code counts significant digits, while the C precision counts those after the point.
// So 17 pairs with "%.16E": one digit before the point and sixteen after.
[[maybe_unused]] const bool gSci17 = RegisterNumToText("numtext/sci17/project", Doubles, numFloat64, 17);
BENCHMARK_CAPTURE(BM_NumToTextReference, sci17, "%.16E")->Name("numtext/sci17/reference");
// Engineering notation has no C library twin.
[[maybe_unused]] const bool gEng103 = RegisterNumToText("numtext/eng103", Doubles, numFloat64, 103);

// snprintf has no standard conversion for a 128-bit float, so the reference is strfromf128, which
// takes a single conversion and one value.
void BM_NumToTextExtendedReference(benchmark::State &state) {
    char buf[256];
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(strfromf128(buf, sizeof buf, "%.35E", Extendeds()[i++ & 63]));
}
// 36 significant digits, paired with "%.35E", are enough to tell any two 128-bit floats apart, as
// 17 are for a float64.
[[maybe_unused]] const bool gExtended36 = RegisterNumToText("numtext/extended36/project", Extendeds, numFloatExt, 36);
BENCHMARK(BM_NumToTextExtendedReference)->Name("numtext/extended36/reference");

void BM_NumToTextInt64Project(benchmark::State &state) {
    char buf[32];
    int64 v = -1234567890123456789ll;
    for (auto _ : state) {
        benchmark::DoNotOptimize(NumToTextExt(&v, numInt64, 64, buf, sizeof buf, '.'));
        // Stepping the value gives each iteration a new number to convert. The text keeps its 19
        // digits and sign, because reaching 18 digits would take some 3e13 iterations.
        v += 7919;
    }
}
// Starts at the same value and takes the same step as the project side. The variable is a long
// long because "%lld" requires that type.
void BM_NumToTextInt64Reference(benchmark::State &state) {
    char buf[32];
    long long v = -1234567890123456789ll;
    for (auto _ : state) {
        benchmark::DoNotOptimize(snprintf(buf, sizeof buf, "%lld", v));
        v += 7919;
    }
}
BENCHMARK(BM_NumToTextInt64Project)->Name("numtext/int64decimal/project");
BENCHMARK(BM_NumToTextInt64Reference)->Name("numtext/int64decimal/reference");

// ---- Parsing ----

void BM_TextToNumFloat64Project(benchmark::State &state) {
    // Made before the timed loop. Seventeen significant digits identify a float64 exactly, so the
    // parser gets texts of full length.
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
void BM_TextToNumFloat64Reference(benchmark::State &state) {
    std::vector<std::string> texts = Texts(17);
    size_t i = 0;
    // strtod finds the end of the text by its terminator, hence c_str(), where the project's
    // parser is given a length.
    for (auto _ : state) benchmark::DoNotOptimize(strtod(texts[i++ & 63].c_str(), nullptr));
}
BENCHMARK(BM_TextToNumFloat64Project)->Name("textnum/float64/project");
BENCHMARK(BM_TextToNumFloat64Reference)->Name("textnum/float64/reference");

void BM_TextToNumExtendedProject(benchmark::State &state) {
    std::vector<std::string> texts;
    char buf[128];
    for (const floatExt &x : Extendeds()) {
        // This side parses texts from the project's own formatter and the reference parses those
        // of strfromf128, both with 36 significant digits of the same values.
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
void BM_TextToNumExtendedReference(benchmark::State &state) {
    std::vector<std::string> texts;
    char buf[128];
    for (const floatExt &x : Extendeds()) {
        strfromf128(buf, sizeof buf, "%.35E", x);
        texts.push_back(buf);
    }
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(strtof128(texts[i++ & 63].c_str(), nullptr));
}
BENCHMARK(BM_TextToNumExtendedProject)->Name("textnum/extended/project");
BENCHMARK(BM_TextToNumExtendedReference)->Name("textnum/extended/reference");

// Both loops index this with & 7, so it must keep eight entries. One has blanks around the number:
// strtol skips those in front and stops at the one behind. The third is the largest int32.
const char *const kIntTexts[] = {"12", "-123456", "2147483647", "  987654 ", "-7", "100000", "42", "0"};

// The project's parser takes counted text, as the system's strings carry
// their length; the lengths are measured once, outside the timing.
void BM_TextToNumInt32Project(benchmark::State &state) {
    int32 lengths[8];
    for (int k = 0; k < 8; k++) lengths[k] = int32(strlen(kIntTexts[k]));
    int32 v;
    size_t i = 0;
    for (auto _ : state) {
        size_t k = i++ & 7;
        benchmark::DoNotOptimize(TextToNumExt(reinterpret_cast<const uint8 *>(kIntTexts[k]),
                                              lengths[k], numInt32, &v, 64, 0, nullptr, '.'));
    }
}
void BM_TextToNumInt32Reference(benchmark::State &state) {
    size_t i = 0;
    // Base 10 is given outright, so that no prefix is looked for.
    for (auto _ : state) benchmark::DoNotOptimize(strtol(kIntTexts[i++ & 7], nullptr, 10));
}
BENCHMARK(BM_TextToNumInt32Project)->Name("textnum/int32/project");
BENCHMARK(BM_TextToNumInt32Reference)->Name("textnum/int32/reference");

// ---- Beside the C++ library's own conversions ----

// The same digits as format code `code`: fixed with -code digits after the
// point, or scientific with code significant digits.
void BM_ToCharsReference(benchmark::State &state, int32 code, const std::vector<float64> &(*samples)()) {
    char buf[256];
    size_t i = 0;
    // Code -3 becomes fixed with precision 3, code 17 scientific with precision 16, and code 0
    // would be fixed with no decimals.
    std::chars_format form = code <= 0 ? std::chars_format::fixed : std::chars_format::scientific;
    int precision = code <= 0 ? -code : code - 1;
    for (auto _ : state) {
        // to_chars writes no terminator, so one is stored at the returned end to match the text
        // the other formatters leave. That needs a spare byte: the longest sample at -6 takes 32
        // characters (sign, 24 digits, point, 6 decimals) of the 256.
        std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, samples()[i++ & 63], form, precision);
        *r.ptr = 0;
        benchmark::DoNotOptimize(r.ptr);
    }
}
// The same work as numtext/fixed/project, registered again under a name that pairs it with the
// to_chars reference.
[[maybe_unused]] const bool gFixedToChars = RegisterNumToText("numtext/fixed/tochars/project", Doubles, numFloat64, -6);
BENCHMARK_CAPTURE(BM_ToCharsReference, fixed, -6, Doubles)->Name("numtext/fixed/tochars/reference");
[[maybe_unused]] const bool gPanelToChars =
    RegisterNumToText("numtext/fixedpanel/tochars/project", PanelDoubles, numFloat64, -3);
BENCHMARK_CAPTURE(BM_ToCharsReference, fixedpanel, -3, PanelDoubles)->Name("numtext/fixedpanel/tochars/reference");
[[maybe_unused]] const bool gSci17ToChars = RegisterNumToText("numtext/sci17/tochars/project", Doubles, numFloat64, 17);
BENCHMARK_CAPTURE(BM_ToCharsReference, sci17, 17, Doubles)->Name("numtext/sci17/tochars/reference");

void BM_ToCharsInt32Reference(benchmark::State &state) {
    char buf[32];
    size_t i = 0;
    for (auto _ : state) {
        // An int32 needs at most 11 characters, sign included, so the terminator fits in the
        // buffer.
        std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, Ints()[i++ & 63]);
        *r.ptr = 0;
        benchmark::DoNotOptimize(r.ptr);
    }
}
[[maybe_unused]] const bool gInt32ToChars =
    RegisterNumToText("numtext/int32decimal/tochars/project", Ints, numInt32, numFmtDecimal);
BENCHMARK(BM_ToCharsInt32Reference)->Name("numtext/int32decimal/tochars/reference");

// Number texts as std::from_chars takes them too (no blanks, no '+').
std::vector<std::string> IntTexts() {
    std::vector<std::string> texts;
    for (int32 v : Ints()) texts.push_back(std::to_string(v));
    return texts;
}

template <typename T>
void BM_FromCharsProject(benchmark::State &state, int32 type, std::vector<std::string> (*make)()) {
    // The texts come from a function, called here before the loop, so that registration builds
    // nothing and their making is not timed.
    std::vector<std::string> texts = make();
    T v{};
    size_t i = 0;
    for (auto _ : state) {
        const std::string &t = texts[i++ & 63];
        benchmark::DoNotOptimize(TextToNumExt(reinterpret_cast<const uint8 *>(t.data()), int32(t.size()),
                                              type, &v, 0, 0, nullptr, '.'));
    }
}
// T alone selects the from_chars overload, so unlike the project side this one needs no type code.
template <typename T>
void BM_FromCharsReference(benchmark::State &state, std::vector<std::string> (*make)()) {
    std::vector<std::string> texts = make();
    T v{};
    size_t i = 0;
    for (auto _ : state) {
        const std::string &t = texts[i++ & 63];
        // The end pointer and the parsed value are both kept alive, since the compiler can see
        // into from_chars and could drop a result nobody reads.
        benchmark::DoNotOptimize(std::from_chars(t.data(), t.data() + t.size(), v).ptr);
        benchmark::DoNotOptimize(v);
    }
}
// Fixes the format code, because the benchmarks take a function without arguments.
std::vector<std::string> Sci17Texts() { return Texts(17); }

[[maybe_unused]] const bool gFromCharsRegistered = [] {
    benchmark::RegisterBenchmark("textnum/float64/fromchars/project", BM_FromCharsProject<float64>,
                                 int32(numFloat64), Sci17Texts);
    benchmark::RegisterBenchmark("textnum/float64/fromchars/reference", BM_FromCharsReference<float64>,
                                 Sci17Texts);
    benchmark::RegisterBenchmark("textnum/int32/fromchars/project", BM_FromCharsProject<int32>,
                                 int32(numInt32), IntTexts);
    benchmark::RegisterBenchmark("textnum/int32/fromchars/reference", BM_FromCharsReference<int32>,
                                 IntTexts);
    return true;
}();

// "%s" of short names, as messages print them.
const char *const kNames[] = {"channel", "x", "front panel", "", "Untitled 1", "data", "a long name of a VI", "ok"};

void BM_PrintfStringProject(benchmark::State &state) {
    char buf[256];
    size_t i = 0;
    // The mask 7 matches the eight names, whose differing lengths, one of them zero, are taken in
    // turn.
    for (auto _ : state) benchmark::DoNotOptimize(SNPrintf(buf, sizeof buf, "%s", kNames[i++ & 7]));
}
// Same names, order and buffer size as the project side, so the pair differs only in the formatter
// called.
void BM_PrintfStringReference(benchmark::State &state) {
    char buf[256];
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(snprintf(buf, sizeof buf, "%s", kNames[i++ & 7]));
}
BENCHMARK(BM_PrintfStringProject)->Name("printf/s/project");
BENCHMARK(BM_PrintfStringReference)->Name("printf/s/reference");

}  // namespace
