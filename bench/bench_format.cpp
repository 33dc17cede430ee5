// The format node called through its slot of the run-time routine table, as
// compiled code calls it, on "%d %.3f %s" with an int32, a double and a
// string laid out in a value list, beside snprintf of the same format into a
// buffer. "format/project" beside "format/reference". And "%d" alone with an
// int32 beside snprintf of "%d" ("format/d").
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "app/rttable.h"
#include "bench/benchstart.h"
#include "platform/qbmemory.h"
#include "runtime/format.h"
#include "types/tdtable.h"

namespace {

// Must stay a power of two, because the loops below wrap their index with a mask of kValues - 1.
constexpr int32 kValues = 64;

// Over indexes 0 to 63 this runs from -250000 to 248897 and turns positive at 32, so both signs
// and several digit counts get formatted.
int32 Int(int32 i) { return i * 7919 - 250000; }
// Runs from 1.0 at index 0 to 2339.777728 at 63, which "%.3f" prints as 2339.778.
double Dbl(int32 i) { return 1.0 + i * 37.123456; }
const char kText[] = "a string value";

// The block is a 4-byte count followed by the characters, with no terminating zero, so "" gives a
// 4-byte block with cnt 0. The caller disposes of the handle.
UHandle NewText(const char *s) {
    int32 n = int32(strlen(s));
    UHandle h = DSNewHandle(4 + n);
    reinterpret_cast<LStrPtr>(*h)->cnt = n;
    memcpy(reinterpret_cast<LStrPtr>(*h)->str, s, size_t(n));
    return h;
}

// The format node's slot, found by the routine's address so that calls load
// the slot as patched code does.
int32 SlotOf(void *routine) {
    // A linear scan, so the benchmarks run it once before their timed loops and keep the index.
    for (int32 i = 0; i < kQBRTSlots; i++)
        if (QBRTTable[i] == reinterpret_cast<QBRTProc>(routine)) return i;
    return -1;
}

void BM_FormatNode(benchmark::State &state) {
    EnsurePlatform(PlatformLevel::cookies);
    using PrintfFn = int32(void *, LStrHandle, LStrHandle, LStrHandle, int32, FormatArgList *);
    int32 slot = SlotOf(reinterpret_cast<void *>(&DoPrintfNode));
    // Leaves before any handle is made, so there is nothing to dispose of on this path.
    if (slot < 0) {
        state.SkipWithError("no slot");
        return;
    }
    static const auto i32 = QB_TD_NOTATION("i32");
    static const auto dbl = QB_TD_NOTATION("dbl");
    static const auto str = QB_TD_NOTATION("string");
    LStrHandle format = reinterpret_cast<LStrHandle>(NewText("%d %.3f %s"));
    LStrHandle result = reinterpret_cast<LStrHandle>(NewText(""));
    HandleSlot text = NewText(kText);
    int32 number = 0;
    double real = 0;
    // Room for the list's header and three trailing arguments, aligned for the pointers they hold.
    alignas(8) uint8 block[offsetof(FormatArgList, arg) + 3 * sizeof(FormatArg)];
    FormatArgList *args = reinterpret_cast<FormatArgList *>(block);
    FormatArgAt(args, 0)->td = i32.bytes;
    // The list keeps addresses, so the loop changes the formatted values just by assigning number
    // and real.
    FormatArgAt(args, 0)->data = &number;
    FormatArgAt(args, 1)->td = dbl.bytes;
    FormatArgAt(args, 1)->data = &real;
    FormatArgAt(args, 2)->td = str.bytes;
    // A string argument points at the slot holding the handle, not at the characters.
    FormatArgAt(args, 2)->data = &text;
    const QBRTProc *table = QBRTTable;
    int32 i = 0;
    for (auto _ : state) {
        number = Int(i);
        real = Dbl(i);
        // Makes the compiler treat the table pointer as possibly changed, so the routine's address
        // is loaded again for each call.
        benchmark::DoNotOptimize(table);
        int32 err = reinterpret_cast<PrintfFn *>(table[slot])(nullptr, format, nullptr, result, 3, args);
        benchmark::DoNotOptimize(err);
        // Goes through the handle afresh, since resizing the result may move its block.
        benchmark::DoNotOptimize((**result).str[0]);
        // Steps through 0 to 63 and back to 0: (63 + 1) & 63 is 0.
        i = (i + 1) & (kValues - 1);
    }
    DSDisposeHandle(reinterpret_cast<UHandle>(format));
    DSDisposeHandle(reinterpret_cast<UHandle>(result));
    DSDisposeHandle(text.get());
}

void BM_Snprintf(benchmark::State &state) {
    char buf[128];
    int32 i = 0;
    for (auto _ : state) {
        // Index 0 gives "-250000 1.000 a string value", far below the buffer's 128 bytes. The
        // values are computed inside the timed loop, as in BM_FormatNode.
        int n = snprintf(buf, sizeof buf, "%d %.3f %s", Int(i), Dbl(i), kText);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(buf[0]);
        i = (i + 1) & (kValues - 1);
    }
}

// "%d" with one int32 through the slot, beside snprintf.
void BM_FormatD(benchmark::State &state) {
    EnsurePlatform(PlatformLevel::cookies);
    using PrintfFn = int32(void *, LStrHandle, LStrHandle, LStrHandle, int32, FormatArgList *);
    int32 slot = SlotOf(reinterpret_cast<void *>(&DoPrintfNode));
    if (slot < 0) {
        state.SkipWithError("no slot");
        return;
    }
    static const auto i32 = QB_TD_NOTATION("i32");
    LStrHandle format = reinterpret_cast<LStrHandle>(NewText("%d"));
    LStrHandle result = reinterpret_cast<LStrHandle>(NewText(""));
    int32 number = 0;
    // The same layout as in BM_FormatNode, with room for one argument.
    alignas(8) uint8 block[offsetof(FormatArgList, arg) + sizeof(FormatArg)];
    FormatArgList *args = reinterpret_cast<FormatArgList *>(block);
    FormatArgAt(args, 0)->td = i32.bytes;
    FormatArgAt(args, 0)->data = &number;
    const QBRTProc *table = QBRTTable;
    int32 i = 0;
    for (auto _ : state) {
        number = Int(i);
        benchmark::DoNotOptimize(table);
        int32 err = reinterpret_cast<PrintfFn *>(table[slot])(nullptr, format, nullptr, result, 1, args);
        benchmark::DoNotOptimize(err);
        benchmark::DoNotOptimize((**result).str[0]);
        i = (i + 1) & (kValues - 1);
    }
    // Looks only at the last result, after timing ends; an empty one marks the run as failed, and
    // the handles are still disposed of.
    if ((**result).cnt < 1) state.SkipWithError("nothing formatted");
    DSDisposeHandle(reinterpret_cast<UHandle>(format));
    DSDisposeHandle(reinterpret_cast<UHandle>(result));
}

void BM_SnprintfD(benchmark::State &state) {
    // The longest text here is "-250000", 7 characters and the terminator.
    char buf[32];
    int32 i = 0;
    for (auto _ : state) {
        int n = snprintf(buf, sizeof buf, "%d", Int(i));
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(buf[0]);
        i = (i + 1) & (kValues - 1);
    }
}

BENCHMARK(BM_FormatD)->Name("format/d/project");
BENCHMARK(BM_SnprintfD)->Name("format/d/reference");
BENCHMARK(BM_FormatNode)->Name("format/project");
BENCHMARK(BM_Snprintf)->Name("format/reference");

}  // namespace
