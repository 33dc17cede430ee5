// Benchmarks of MatchPattern called through its slot of the run-time routine
// table, as compiled code calls it: a literal pattern found at the end of
// 1 MB of words, its three strings returned, beside std::string::find
// ("literal/project" beside "literal/reference"); and a*a*a*a*a*a*b on 2,000
// a's, which finds no match ("backtrack/project", timed alone). And over 64 KB
// of words with the match at the end, beside POSIX regexec of the same
// pattern on the same text: a literal ("search64k/literal"), a pattern that
// begins with a class of bytes the text seldom holds ("search64k/digits")
// and one that begins with a class that takes nearly every byte
// ("search64k/word").
#include <benchmark/benchmark.h>

#include <regex.h>

#include <cstring>
#include <string>

#include "app/rttable.h"
#include "bench/benchstart.h"
#include "platform/qbmemory.h"
#include "runtime/pattern.h"

namespace {

using MatchFn = MgErr(UHandle, int32, const uint8 *, int32, LStrHandle *, LStrHandle *, LStrHandle *, int32 *);

MatchFn *MatchSlot() {
    for (int32 i = 0; i < kQBRTSlots; i++)
        if (QBRTTable[i] == reinterpret_cast<QBRTProc>(&MatchPattern)) return reinterpret_cast<MatchFn *>(QBRTTable[i]);
    return nullptr;
}

const char kNeedle[] = "needlework";

// 1 MB of lower-case words of 2 to 9 letters, the needle at its end.
const std::string &Haystack() {
    static const std::string text = [] {
        std::string t;
        uint32 seed = 12345;
        auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
        const size_t size = 1 << 20;
        while (t.size() < size - sizeof kNeedle) {
            const uint32 n = 2 + next() % 8;
            for (uint32 i = 0; i < n; i++) t += char('a' + next() % 26);
            t += ' ';
        }
        t += kNeedle;
        return t;
    }();
    return text;
}

UHandle Compile(const std::string &pattern) {
    UHandle h = nullptr;
    if (MakePattern(int32(pattern.size()), reinterpret_cast<const uint8 *>(pattern.data()), &h) != mgNoErr) abort();
    return h;
}

// Runs the pattern over the text, the strings kept in handle slots between
// iterations as a data space keeps them.
void RunMatch(benchmark::State &state, const std::string &pattern, const std::string &text, int32 expected) {
    EnsurePlatform(PlatformLevel::support);
    MatchFn *match = MatchSlot();
    if (!match) {
        state.SkipWithError("no slot");
        return;
    }
    UHandle h = Compile(pattern);
    uint32 slots[3] = {0, 0, 0};
    int32 end = 0;
    for (auto _ : state) {
        match(h, int32(text.size()), reinterpret_cast<const uint8 *>(text.data()), 0,
              reinterpret_cast<LStrHandle *>(&slots[0]), reinterpret_cast<LStrHandle *>(&slots[1]),
              reinterpret_cast<LStrHandle *>(&slots[2]), &end);
        benchmark::DoNotOptimize(end);
    }
    if (end != expected) state.SkipWithError("wrong match");
    for (uint32 slot : slots) DSDisposeHandle(HandleSlot::SlotValueToHandle(slot));
    DSDisposeHandle(h);
}

void BM_LiteralProject(benchmark::State &state) {
    RunMatch(state, kNeedle, Haystack(), int32(Haystack().size()));
}

void BM_LiteralReference(benchmark::State &state) {
    const std::string &text = Haystack();
    size_t at = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(text.data());
        at = text.find(kNeedle);
        benchmark::DoNotOptimize(at);
    }
    if (at + strlen(kNeedle) != text.size()) state.SkipWithError("wrong match");
}

// 64 KB of lower-case words, the given tail at the end.
std::string Words64k(const std::string &tail) {
    std::string t;
    uint32 seed = 777;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    while (t.size() < (size_t(1) << 16) - tail.size() - 10) {
        const uint32 n = 2 + next() % 8;
        for (uint32 i = 0; i < n; i++) t += char('a' + next() % 26);
        t += ' ';
    }
    return t + tail;
}

struct SearchCase {
    const char *pattern;  // in both syntaxes
    const char *tail;     // the text's end, which the pattern matches
};
constexpr SearchCase kLiteral{"needlework", " needlework"};
constexpr SearchCase kDigits{"[0-9]+\\.[0-9]+", " 3.14159"};
constexpr SearchCase kWord{"[a-z]+[0-9]", " word7"};

void SearchProject(benchmark::State &state, const SearchCase &c) {
    const std::string text = Words64k(c.tail);
    RunMatch(state, c.pattern, text, int32(text.size()));
}

void SearchReference(benchmark::State &state, const SearchCase &c) {
    const std::string text = Words64k(c.tail);
    regex_t re;
    if (regcomp(&re, c.pattern, REG_EXTENDED) != 0) abort();
    regmatch_t m[1] = {};
    for (auto _ : state) {
        benchmark::DoNotOptimize(text.data());
        if (regexec(&re, text.c_str(), 1, m, 0) != 0) m[0].rm_eo = -1;
        benchmark::DoNotOptimize(m);
    }
    if (size_t(m[0].rm_eo) != text.size()) state.SkipWithError("wrong match");
    regfree(&re);
}

void BM_Backtrack(benchmark::State &state) {
    RunMatch(state, "a*a*a*a*a*a*b", std::string(2000, 'a'), -1);
}

}  // namespace

BENCHMARK(BM_LiteralProject)->Name("literal/project")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LiteralReference)->Name("literal/reference")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SearchProject, literal, kLiteral)->Name("search64k/literal/project")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SearchReference, literal, kLiteral)->Name("search64k/literal/reference")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SearchProject, digits, kDigits)->Name("search64k/digits/project")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SearchReference, digits, kDigits)->Name("search64k/digits/reference")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SearchProject, word, kWord)->Name("search64k/word/project")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SearchReference, word, kWord)->Name("search64k/word/reference")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Backtrack)->Name("backtrack/project")->Unit(benchmark::kMillisecond);
