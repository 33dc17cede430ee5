// The spreadsheet strings on a 1000 x 100 table of float64: ArrayToTable
// beside an snprintf loop writing the same text, and TableToArray beside a
// strtod loop reading it back: "<name>/project" beside "<name>/reference".
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/benchstart.h"
#include "platform/qbmemory.h"
#include "runtime/sheet.h"
#include "types/datamgr.h"
#include "types/tdtable.h"

namespace {

constexpr int32 kRows = 1000, kColumns = 100, kCount = kRows * kColumns;

constexpr auto kTableTD = QB_TD_NOTATION("[,]dbl");

// Values of a spread of magnitudes and signs, all in fixed notation under
// the default element format (which writes six fraction digits, as "%f").
const std::vector<float64> &Values() {
    static const std::vector<float64> values = [] {
        std::vector<float64> v(kCount);
        for (int32 i = 0; i < kCount; i++) v[size_t(i)] = (i % 997) * 1.618034 - 400.0 + i * 1e-3;
        return v;
    }();
    return values;
}

// The view of the whole table: rows, then columns, row-major.
struct TableView {
    uint64 words[3];
    TableView() {
        auto *view = reinterpret_cast<ArrayView *>(words);
        view->first = reinterpret_cast<uint8 *>(const_cast<float64 *>(Values().data()));
        *ArrayViewDimAt(view, 0) = {kRows, kColumns * 8};
        *ArrayViewDimAt(view, 1) = {kColumns, 8};
    }
    ArrayView *view() { return reinterpret_cast<ArrayView *>(words); }
};

void Start() {
    EnsurePlatform(PlatformLevel::support);
    gCompile.alignLimit = 8;
}

// The table's text, as ArrayToTable writes it.
const std::string &Text() {
    static const std::string text = [] {
        Start();
        TableView v;
        HandleSlot out{};
        if (ArrayToTable(v.view(), kTableTD.bytes, 0, nullptr, &out, 0, nullptr)) abort();
        LStrHandle h = reinterpret_cast<LStrHandle>(out.get());
        std::string s(reinterpret_cast<const char *>((*h)->str), size_t((*h)->cnt));
        DSDisposeHandle(out.get());
        return s;
    }();
    return text;
}

void BM_WriteProject(benchmark::State &state) {
    Start();
    TableView v;
    HandleSlot out{};
    for (auto _ : state) {
        if (ArrayToTable(v.view(), kTableTD.bytes, 0, nullptr, &out, 0, nullptr)) abort();
        benchmark::DoNotOptimize(out);
    }
    DSDisposeHandle(out.get());
}

// The same text written by snprintf into a buffer that grows as it needs.
void BM_WriteReference(benchmark::State &state) {
    const std::vector<float64> &values = Values();
    std::vector<char> buffer(16);
    for (auto _ : state) {
        size_t used = 0;
        for (int32 i = 0; i < kCount; i++) {
            for (;;) {
                size_t room = buffer.size() - used;
                int n = snprintf(buffer.data() + used, room, "%f", values[size_t(i)]);
                if (size_t(n) + 1 < room) {
                    used += size_t(n);
                    break;
                }
                buffer.resize(buffer.size() * 2);
            }
            buffer[used++] = (i % kColumns == kColumns - 1) ? '\n' : '\t';
        }
        benchmark::DoNotOptimize(buffer.data());
    }
}

void BM_ReadProject(benchmark::State &state) {
    const std::string &text = Text();
    HandleSlot array{};
    for (auto _ : state) {
        if (TableToArray(int32(text.size()), reinterpret_cast<const uint8 *>(text.data()), 0, nullptr,
                         kTableTD.bytes, &array, 0, nullptr))
            abort();
        benchmark::DoNotOptimize(array);
    }
    DSDisposeHandle(array.get());
}

// The same text read by strtod into an array of its shape.
void BM_ReadReference(benchmark::State &state) {
    const std::string &text = Text();
    std::vector<float64> values(kCount);
    for (auto _ : state) {
        const char *p = text.c_str();
        for (int32 i = 0; i < kCount; i++) {
            char *end;
            values[size_t(i)] = strtod(p, &end);
            p = *end ? end + 1 : end;
        }
        benchmark::DoNotOptimize(values.data());
    }
}

BENCHMARK(BM_WriteProject)->Name("ArrayToTable/project")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteReference)->Name("ArrayToTable/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadProject)->Name("TableToArray/project")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadReference)->Name("TableToArray/reference")->Unit(benchmark::kMillisecond);

}  // namespace
