// Cost of the properties of graphs and charts through the property access
// that compiled code's property nodes make (DoDDOAttrCall: the object's path
// built, action 27 down it, the value converted into the node's type), on a
// VI that the VI-building tool's library makes at start and loads with its
// panel, which has no window (a subVI's panel, closed):
//  - x_range: 100,000 reads of a waveform graph's X scale range (the
//    cluster {minimum, maximum, increment}), beside GetLScaleLimits' way
//    of reading a control's scale (the scale part found, its record read)
//    applied to the same X scale;
//  - history: 1,000 writes of a strip chart's history, 1,000 values each,
//    into its ring of 1,000, beside copying the same values into the ring
//    and setting its counters directly.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

#include "bench/benchpanel.h"
#include "controls/attr.h"
#include "graphs/grafattr.h"
#include "graphs/graph.h"
#include "graphs/graphservices.h"
#include "graphs/linmap.h"
#include "objects/parts.h"
#include "platform/qbmemory.h"
#include "types/datamgr.h"
#include "types/dataspace.h"
#include "types/typedesc.h"

namespace {

using namespace benchpanel;

constexpr int32 kReads = 100000, kWrites = 1000, kValues = 1000;
// The X scale's limits and increment.
constexpr float64 kXMin = 0, kXMax = 99, kXInc = 10;

// The property indices past the common cluster's 12: a graph's X axis
// starts at 13 of its own cluster, its range is the axis's item 9; a
// chart's history is its item 58.
constexpr int32 kCommon = 12;
constexpr int32 kXRange = kCommon + 13 + kAxisInfoScaleItems + kScaleInfoRange - 1;
constexpr int32 kHistory = kCommon + 58;

// The graphs' private data and a scale record, as the VI file stores them.
constexpr const char *kPrivateType =
    "\"{[]{i32, i16x6, string, i32, []i16x6, u32x2, i16x2}, i32x2, {boolx4}, "
    "[]{u32x4, string, dblx3, u32, i16x2, u32x2, i16x4, boolx3}, i32x2, dblx4}\"";
constexpr const char *kScaleType = "\"{dblx9, i16x6, u32x2, []{dbl, u32}}\"";

// text with each key of the pairs replaced by its value.
std::string Fill(std::string text, std::initializer_list<std::pair<const char *, std::string>> pairs) {
    for (const auto &[key, value] : pairs)
        for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
            text.replace(at, std::strlen(key), value);
    return text;
}

// A graph object (class 94) named n of the kind, with its type words and
// its parts (plot area, X and Y scale, whose records are the fields n + "xs"
// and n + "ys"); the four objects take the resource ids from rsrc on, the
// graph's top is at top.
std::string GraphObject(const std::string &n, int32 kind, int32 rsrc, int32 top, const std::string &words) {
    static const char *const kObjects =
        "object $ 94 rsrc R0 size 100\nhead $ flags 0x3\nhead $ owner d$\nhead $ bounds TOP 20 BOTTOM 240\n"
        "head $ parts $parts\nWORDSobjword $ 44 field $priv\nobjword $ 48 fieldtype $priv\n"
        "objword $ 88 0x1000000\nobjword $ 92 0x1000000\nobjword $ 96 KIND\nlist $parts $x $y $area\n"
        "object $area 9 rsrc R1 size 36\nhead $area owner $\nhead $area partid 28\n"
        "head $area bounds AREATOP 30 AREABOTTOM 230\nobjword $area 24 0xFFF50000\n"
        "objword $area 28 0x000000\nobjword $area 32 0xFFFFFF\n"
        "object $x 143 rsrc R2 size 52\nhead $x flags 0x200000\nhead $x owner $\nhead $x partid 18\n"
        "head $x bounds AREABOTTOM 30 BOTTOM 230\nobjword $x 28 field $xs\nobjword $x 32 fieldtype $xs\n"
        "objword $x 48 0x0000FFFF\n"
        "object $y 143 rsrc R3 size 52\nhead $y owner $\nhead $y partid 19\n"
        "head $y bounds AREATOP 20 AREABOTTOM 30\nobjword $y 28 field $ys\nobjword $y 32 fieldtype $ys\n"
        "objword $y 48 0x0000FFFF\n";
    return Fill(kObjects, {{"WORDS", words},
                           {"$", n},
                           {"R0", std::to_string(rsrc)},
                           {"R1", std::to_string(rsrc + 1)},
                           {"R2", std::to_string(rsrc + 2)},
                           {"R3", std::to_string(rsrc + 3)},
                           {"AREATOP", std::to_string(top + 10)},
                           {"AREABOTTOM", std::to_string(top + 100)},
                           {"TOP", std::to_string(top)},
                           {"BOTTOM", std::to_string(top + 120)},
                           {"KIND", std::to_string(kind)}});
}

// The VI: a waveform graph of a 1-D array (X scale 0..99 by 10) and a
// strip chart of doubles whose history rings kValues values (X scale
// 0..kValues - 1).
std::string Text() {
    std::string t = "name \"Props.vi\"\nconnector \"connpane(0)\"\ndco graph \"[]dbl\"\ndco chart \"dbl\" = 0\n";
    for (const char *n : {"graph", "chart"}) t += std::string("field ") + n + "priv " + kPrivateType + "\n";
    t += std::string("field graphxs ") + kScaleType + " = { float64 0 99 0 10 5 1 0 0 0 int16 0 0 0 30 230 0 "
         "uint32 0 0 int32 0 }\n";
    t += std::string("field chartxs ") + kScaleType + " = { float64 0 " + std::to_string(kValues - 1) + " 0 100 50 1 "
         "0 0 0 int16 0 0 0 30 230 0 uint32 0 0 int32 0 }\n";
    for (const char *n : {"graph", "chart"})
        t += std::string("field ") + n + "ys " + kScaleType + " = { float64 0 1 0 0.5 0.25 1 0 0 0 int16 0 0 0 " +
             (n[0] == 'g' ? "110 20" : "250 160") + " 0 uint32 0 0 int32 0 }\n";
    t += "field history \"{i32, i32, i32, []dbl}\" = { int32 0 0 0 " + std::to_string(kValues) + " float64";
    for (int32 i = 0; i < kValues; i++) t += " 0";
    t += " }\n";
    t += "type \"[]dbl\"\ntype \"dbl\"\ntype \"{i32, i32, i32, []dbl}\"\n";
    t += "panel\nobject fp 76 rsrc 1 size 76 top\nlist elements dgraph dchart\nlist objects dgraph dchart\n"
         "objword fp 40 object elements\nobjword fp 44 object objects\nobjword fp 56 0xCCCCCC\n";
    // Each controller names its control's type in the type list (word 12).
    for (const char *n : {"graph", "chart"}) {
        const std::string d = std::string("d") + n;
        t += "object " + d + " 18 rsrc 1 size 36\nobjword " + d + " 4 object fp\nobjword " + d + " 20 object " + n +
             "\nobjword " + d + " 24 field " + n + "\nobjword " + d + " 28 fieldtype " + n + "\nobjword " + d +
             " 12 " + (n[0] == 'g' ? "1" : "2") + "\n";
    }
    t += GraphObject("graph", 1, 1, 20, "objword graph 36 1\n");
    t += GraphObject("chart", kStripChart, 10, 160,
                     "objword chart 36 2\nobjword chart 40 3\nobjword chart 52 field history\n"
                     "objword chart 56 fieldtype history\n");
    return t;
}

// A descriptor handle of the bytes.
template <size_t N>
UHandle Descriptor(const uint8 (&bytes)[N]) {
    UHandle h = DSNewHandle(int32(N));
    if (!h) Fail("no memory for a descriptor");
    std::memcpy(*h, bytes, N);
    return h;
}

struct Fixture {
    UHandle vi = nullptr;
    ObjHeap heap = nullptr;
    int32 graph = 0, chart = 0;
    // The nodes' descriptors: the range cluster, the history's array.
    UHandle rangeTD = nullptr, historyTD = nullptr;
    // The history's value: an array handle of kValues doubles.
    UHandle values = nullptr;
    int32 valuesAt = 0;

    Fixture() {
        StartEngine();
        GraphInstallServices();
        vi = MakeAndLoadVI("Props.vi"_ps, Text(), &heap);
        graph = PanelControl(heap, 0);
        chart = PanelControl(heap, 1);
        if (ObjDpID(heap, graph) != kClassGraph || ObjDpID(heap, chart) != kClassGraph) Fail("no graph and chart");

        static const uint8 kRange[] = {0, 18, 0, tdCluster, 0, 3, 0, 4, 0, tdFloat64, 0, 4, 0, tdFloat64,
                                       0, 4, 0, tdFloat64};
        static const uint8 kDoubles[] = {0, 14, 0, tdArray, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0, 4, 0, tdFloat64};
        rangeTD = Descriptor(kRange);
        historyTD = Descriptor(kDoubles);
        float64 range[3] = {};
        DoDDOAttrCall(heap, graph, rangeTD, 0, 1, 1, kXRange, range, nullptr);
        if (range[0] != kXMin || range[1] != kXMax || range[2] != kXInc) Fail("the X range did not read the scale");

        static const uint8 kDouble[] = {0, 4, 0, tdFloat64};
        valuesAt = AlignDatum(kDouble, 4);
        values = DSNewHClr(valuesAt + 8 * kValues);
        if (!values) Fail("no memory for the values");
        std::memcpy(*values, &kValues, 4);
        for (int32 i = 0; i < kValues; i++) {
            const float64 v = std::sin(i / 50.0);
            std::memcpy(*values + valuesAt + 8 * i, &v, 8);
        }
        MgErr err = mgNoErr;
        DoDDOAttrCall(heap, chart, historyTD, 0, 0, 1, kHistory, &values, &err);
        if (err != mgNoErr || HistoryRecord().total != kValues) Fail("the history was not written");
    }

    ChartHistory &HistoryRecord() {
        return *reinterpret_cast<ChartHistory *>(PrivateDataSpan(
            reinterpret_cast<UHandle>(heap), ObjField<be32>(heap, chart, kGraphThirdValueAt), sizeof(ChartHistory)));
    }
};

Fixture &TheFixture() {
    static Fixture fixture;
    return fixture;
}

void XRangeProject(benchmark::State &state) {
    Fixture &f = TheFixture();
    float64 range[3] = {};
    for (auto _ : state) {
        for (int32 i = 0; i < kReads; i++) DoDDOAttrCall(f.heap, f.graph, f.rangeTD, 0, 1, 1, kXRange, range, nullptr);
        benchmark::DoNotOptimize(range);
    }
    if (range[0] != kXMin || range[1] != kXMax) state.SkipWithError("the X range read wrong");
}

void XRangeReference(benchmark::State &state) {
    Fixture &f = TheFixture();
    float64 min = 0, max = 0;
    for (auto _ : state) {
        for (int32 i = 0; i < kReads; i++) {
            ScaleData s;
            GetScaleData(f.heap, ScaleDataRef(f.heap, FindPart(f.heap, f.graph, kPartXScale, 0)), &s);
            min = s.min;
            max = s.max;
            benchmark::DoNotOptimize(min);
            benchmark::DoNotOptimize(max);
        }
    }
}

void HistoryProject(benchmark::State &state) {
    Fixture &f = TheFixture();
    MgErr err = mgNoErr;
    for (auto _ : state)
        for (int32 i = 0; i < kWrites; i++)
            DoDDOAttrCall(f.heap, f.chart, f.historyTD, 0, 0, 1, kHistory, &f.values, &err);
    if (err != mgNoErr || f.HistoryRecord().total != kValues) state.SkipWithError("the history was not written");
}

void HistoryReference(benchmark::State &state) {
    Fixture &f = TheFixture();
    for (auto _ : state) {
        for (int32 i = 0; i < kWrites; i++) {
            ChartHistory &h = f.HistoryRecord();
            UHandle ring = LoadHandleSlot(&h.buffer);
            std::memcpy(*ring + f.valuesAt, *f.values + f.valuesAt, 8 * kValues);
            h.total = kValues;
            h.valid = kValues;
            h.writeIndex = 0;
            benchmark::ClobberMemory();
        }
    }
}

}  // namespace

BENCHMARK(XRangeProject)->Name("x_range_100000/project")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(XRangeReference)->Name("x_range_100000/reference")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(HistoryProject)->Name("history_1000x1000/project")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(HistoryReference)->Name("history_1000x1000/reference")->Unit(benchmark::kMillisecond)->UseRealTime();
