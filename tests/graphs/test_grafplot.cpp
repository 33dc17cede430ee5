// The properties of graphs, charts and intensity kinds through the graph's
// registered Attribute method: a table of items written and read back
// (plot look, transpose, grid colours), the active plot, update modes of
// every chart kind, pairs and names, a stacked chart's plot-area size, the
// axis items reaching the graph's scales, the history written longer than
// the ring and read back oldest first (1-D and an intensity chart's rows),
// the X window following a long history, a history write drawn alike with
// and without a window, a ring of no capacity, a history of another type,
// an intensity graph's colour table, and indices past a handler's cluster.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "controls/attr.h"
#include "controls/attr_internal.h"
#include "controls/ctlservices.h"
#include "controls/displayval.h"
#include "graphics/recorddraw.h"
#include "graphs/grafattr.h"
#include "graphs/grafplot.h"
#include "graphs/graph.h"
#include "graphs/graphservices.h"
#include "graphs/linmap.h"
#include "graphs/plotfields.h"
#include "graphs/plotsup2.h"
#include "graphs/plotsup3.h"
#include "graphs/plotsupp.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/parts.h"
#include "platform/qbmemory.h"
#include "types/datamgr.h"
#include "types/dataspace.h"
#include "types/storedrecords.h"
#include "types/tdtable.h"
#include "types/typeheap.h"
#include "tests/graphs/graphdata.h"
#include "tests/graphs/graphpanel.h"
#include "tests/graphs/linearscale.h"
#include "tests/graphs/panelvi.h"
#include "tests/graphs/recordwind.h"
#include "tests/objects/panelbuild.h"
#include "tests/platform/platformtest.h"
#include "tests/controls/propvalue.h"

QB_PLATFORM_TESTS(memory);

namespace {

// Past the common properties.
constexpr int32 kOwn = 12;

// One property value of a node, as one number of its type or as the
// elements of a 1-D array.
class Value : public PropValue {
public:
    using PropValue::PropValue;
    int64_t Num() const {
        switch (TDTypeCode(Type())) {
            case tdInt16: return At<int16>(0);
            case tdUInt8:
            case tdBoolean: return At<uint8>(0);
            default: return At<uint32>(0);
        }
    }
    void SetNum(int64_t n) {
        switch (TDTypeCode(Type())) {
            case tdInt16: Put(0, int16(n)); break;
            case tdUInt8:
            case tdBoolean: Put(0, uint8(n)); break;
            default: Put(0, uint32(n));
        }
    }
    template <typename T>
    std::vector<T> Elements() const {
        std::vector<T> out;
        UHandle h = LoadHandleSlot(const_cast<uint8 *>(Data()));
        if (!h) return out;
        int32 n = 0;
        std::memcpy(&n, *h, 4);
        const int32 first = AlignDatum(ArrayElement(Type()), 4);
        for (int32 i = 0; i < n; i++) {
            T v;
            std::memcpy(&v, *h + first + i * int32(sizeof(T)), sizeof v);
            out.push_back(v);
        }
        return out;
    }
    template <typename T>
    void SetElements(const std::vector<T> &values) {
        const int32 n = int32(values.size());
        ASSERT_EQ(ArrayResize(ArrayElement(Type()), 1, Data(), &n), mgNoErr);
        UHandle h = LoadHandleSlot(Data());
        std::memcpy(*h + AlignDatum(ArrayElement(Type()), 4), values.data(), values.size() * sizeof(T));
    }
};

class GraphAttrTest : public GraphPanelTest {
protected:
    // Three plots, no grid, the X scale showing 0..99.
    void SetUp() override {
        GraphPanelTest::SetUp();
        SetLimits(x, 0, 99, 10, 110);
        p.SetWord(graph, kGraphXGridColorAt, 0x1000000);
        p.SetWord(graph, kGraphYGridColorAt, 0x1000000);
        ASSERT_EQ(SetNumPlots(p.heap, graph, 3, 3), mgNoErr);
    }
    int32 Access(int32 index, Value &v, int32 read) {
        AttrParams params;
        params.typeMap = v.Map();
        params.read = read;
        params.index = kOwn + index;
        params.data = v.Data();
        const int32 reply = oAttribute(p.heap, graph, &params, 1);
        EXPECT_EQ(params.index, -1) << "index " << index << " not taken";
        EXPECT_EQ(params.err, 0) << "index " << index;
        return reply;
    }
    int32 Write(int32 index, const char *type, int64_t n) {
        Value v(type);
        v.SetNum(n);
        return Access(index, v, 0);
    }
    int64_t Read(int32 index, const char *type) {
        Value v(type);
        EXPECT_EQ(Access(index, v, 1), 0);
        return v.Num();
    }
    void SetOptionsWord(int32 w) { std::memcpy(GraphPrivateElement(p.heap, graph, kGraphPrivOptions), &w, 4); }
    int16 PlotField(int32 k, int32 field) {
        return PlotI16(PlotArrayRecord(GraphPlotArray(p.heap, graph), k), PlotFieldOffset(field));
    }
};

// Each case writes one item of the active plot (0) of a waveform graph, or
// of the graph itself, and reads it back; a reply's bit 0x10000 tells that
// the write was applied, 0x100 that the grid colours changed.
TEST_F(GraphAttrTest, GraphItemsWriteAndReadBack) {
    Wire("[]dbl");
    struct Case {
        const char *what;
        int32 index;
        const char *type;
        int64_t written;
        int32 replyMask, reply;
        int64_t readBack;
    } cases[] = {
        {"transpose on 1-D data: nothing", 5, "bool", 1, 0x30000, 0, 0},
        {"smooth updates on, nothing drawn", 6, "bool", 1, ~0, 0, 1},
        {"line colour", 48, "u32", 0xFF0000, 0x10000, 0x10000, 0xFF0000},
        {"line colour above none: kept", 48, "u32", 0x1000001, ~0, 0, 0xFF0000},
        {"line colour none: taken", 48, "u32", 0x1000000, 0x10000, 0x10000, 0x1000000},
        {"interpolation 4: refused", 49, "u8", 4, ~0, 0, 2},
        {"point style 1", 50, "u8", 1, 0x10000, 0x10000, 1},
        {"point style 17: refused", 50, "u8", 17, ~0, 0, 1},
        {"line width 6: refused", 53, "u8", 6, ~0, 0, 1},
        {"fill baseline: another plot", 55, "i16", 2, 0x10000, 0x10000, 2},
        {"fill baseline: the plot itself refused", 55, "i16", 0, ~0, 0, 2},
        {"fill baseline -1: the first fill-to choice", 55, "i16", -1, 0x10000, 0x10000, -1},
        {"fill baseline: no such plot", 55, "i16", 3, ~0, 0, -1},
        {"fill baseline -5: refused", 55, "i16", -5, ~0, 0, -1},
        {"grid colour X", 11, "u32", 0x00FF00, 0x10100, 0x10100, 0x00FF00},
        {"grid colour X again: nothing", 11, "u32", 0x00FF00, ~0, 0, 0x00FF00},
        {"grid colour Y above none: kept", 12, "u32", 0x2000000, ~0, 0, 0x1000000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Write(c.index, c.type, c.written) & c.replyMask, c.reply);
        EXPECT_EQ(Read(c.index, c.type), c.readBack);
    }
    EXPECT_EQ(PlotField(0, kPlotPointStyle), 4) << "point style 1 is stored as 4";
}

// The plot items address the active plot: plot 99 of three reads the
// defaults and takes no write; a name is read back as written.
TEST_F(GraphAttrTest, PlotItemsFollowTheActivePlot) {
    Value name("string");
    ASSERT_EQ(Access(46, name, 1), 0);
    EXPECT_EQ(name.String(), "Plot 0");
    EXPECT_EQ(Write(45, "u32", 99), 0);
    EXPECT_EQ(Read(45, "u32"), 99);
    Value none("string");
    EXPECT_EQ(Access(46, none, 1), 0);
    EXPECT_EQ(none.String(), "");
    EXPECT_EQ(Write(48, "u32", 0x123456), 0) << "no such plot";
    EXPECT_EQ(Read(48, "u32"), 0xFFFFFF) << "the default";
    EXPECT_EQ(Write(45, "u32", 1), 0);
    EXPECT_EQ(Write(48, "u32", 0x123456) & 0x10000, 0x10000);
    EXPECT_EQ(Read(48, "u32"), 0x123456);
    EXPECT_EQ(Write(45, "u32", 0), 0);
    EXPECT_EQ(Read(48, "u32"), 0xFFFFFF) << "plot 0 kept its colour";
}

// Charts of kinds past the intensity charts have no update mode of their
// own: they read strip and keep their kind. The others read and change it.
TEST_F(GraphAttrTest, UpdateModeOfEveryChartKind) {
    MakeChart(101, 10);
    struct Case {
        int16 kind;
        int64_t read, written;
        int16 kindAfter;
    } cases[] = {{101, 2, 0, 103}, {102, 1, 2, 101}, {103, 0, 1, 102}, {150, 0, 1, 150}, {199, 0, 2, 199}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        p.SetHalf(graph, kGraphKindAt, c.kind);
        EXPECT_EQ(Read(57, "u8"), c.read);
        Write(57, "u8", c.written);
        EXPECT_EQ(int16(ObjField<be16>(p.heap, graph, kGraphKindAt)), c.kindAfter);
    }
}

// A history longer than the ring keeps the newest values and reads back
// oldest first; the X window moves to the end of a long history.
TEST_F(GraphAttrTest, HistoryWrittenAndReadBackOldestFirst) {
    MakeChart(103, 10);
    std::vector<float64> values;
    for (int32 i = 0; i < 25; i++) values.push_back(i);
    Value in("[]dbl");
    in.SetElements(values);
    EXPECT_NE(Access(58, in, 0) & 0x10000, 0);
    Value out("[]dbl");
    ASSERT_EQ(Access(58, out, 1), 0);
    EXPECT_EQ(out.Elements<float64>(), (std::vector<float64>{15, 16, 17, 18, 19, 20, 21, 22, 23, 24}));
    EXPECT_EQ(Limits(x).min, 0) << "the window 0..99 still covers the history's end";
    EXPECT_EQ(Limits(x).max, 99);
}

TEST_F(GraphAttrTest, ALongHistoryMovesTheXWindowToItsEnd) {
    MakeChart(103, 1000);
    std::vector<float64> values(1000, 1.5);
    Value in("[]dbl");
    in.SetElements(values);
    Access(58, in, 0);
    EXPECT_EQ(Limits(x).min, 900);
    EXPECT_EQ(Limits(x).max, 999);
    Value out("[]dbl");
    ASSERT_EQ(Access(58, out, 1), 0);
    EXPECT_EQ(out.Elements<float64>().size(), 1000u);
}

// A history write draws the chart at once whatever its panel's state:
// closed, kept up to date or shown. What that drawing leaves behind (the X
// window a scope or sweep chart pages to, the window capped to the ring,
// the autoscaled Y scale, the mapped points) is the chart's state, so the
// drawing cannot be left for later: seeded random writes (strip, scope and
// sweep charts, histories shorter and longer than the ring, Y autoscaled)
// leave the same history, scales and points in all three. (On a target
// that shows nothing the drawing decides the same without mapping or
// painting: test_chartclosed.)
TEST_F(GraphAttrTest, AHistoryWriteDrawsTheSameWithAndWithoutAWindow) {
    std::mt19937 rng(4471);
    enum Panel { kClosed, kKeptUpToDate, kShown };
    for (int32 round = 0; round < 6; round++) {
        SCOPED_TRACE(round);
        const int32 kind = 101 + round % 3, capacity = 5 + int32(rng() % 40);
        std::vector<std::vector<float64>> writes(1 + rng() % 4);
        for (std::vector<float64> &w : writes) {
            w.resize(rng() % uint32(3 * capacity));
            for (float64 &v : w) v = float64(int32(rng() % 2001) - 1000) / 8;
        }
        struct Seen {
            std::vector<float64> history;
            ScaleData x{}, y{};
            std::vector<int16> xs, ys;
            bool drawn = false;
        };
        auto run = [&](Panel panel) {
            MakeChart(kind, capacity);
            SetLimits(x, 0, 99, 10, 110);
            SetLimits(y, 0, 100, 200, 100);
            p.SetFlags(graph, (p.Flags(graph) & ~kGraphRedrawAll) | kGraphAutoscaleY);
            const uint32 rootFlags = p.Flags(p.root);
            if (panel == kKeptUpToDate) p.SetFlags(p.root, rootFlags | kFPRootKeepUpToDate);
            std::optional<RecordInvalidations> window;
            if (panel == kShown) window.emplace(p);
            std::vector<Seen> seen;
            for (const std::vector<float64> &w : writes) {
                RecordDrawClear();
                Value in("[]dbl");
                in.SetElements(w);
                // The node's last property: drawn at once.
                AttrParams write = in.Block(0, 1);
                write.index = kOwn + 58;
                oAttribute(p.heap, graph, &write, 1);
                Seen now;
                now.drawn = !drawing.Calls().empty();
                Value out("[]dbl");
                EXPECT_EQ(Access(58, out, 1), 0);
                now.history = out.Elements<float64>();
                now.x = Limits(x);
                now.y = Limits(y);
                const int16 *px = nullptr, *py = nullptr;
                int32 n = 0;
                if (PlotPixels(PlotArrayRecord(GraphPlotArray(p.heap, graph), 0), &px, &py, &n)) {
                    now.xs.assign(px, px + n);
                    now.ys.assign(py, py + n);
                }
                seen.push_back(now);
            }
            p.SetFlags(p.root, rootFlags);
            DSDisposeHandle(LoadHandleSlot(*ds.ds + history + 12));
            history = 0;
            return seen;
        };
        const std::vector<Seen> closed = run(kClosed), kept = run(kKeptUpToDate), shown = run(kShown);
        ASSERT_EQ(closed.size(), kept.size());
        ASSERT_EQ(closed.size(), shown.size());
        for (size_t i = 0; i < closed.size(); i++) {
            SCOPED_TRACE(i);
            for (const std::vector<Seen> *other : {&kept, &shown}) {
                const Seen &a = closed[i], &b = (*other)[i];
                EXPECT_TRUE(a.drawn);
                EXPECT_TRUE(b.drawn);
                EXPECT_EQ(a.history, b.history);
                EXPECT_EQ(std::memcmp(&a.x, &b.x, sizeof a.x), 0) << a.x.min << ".." << a.x.max;
                EXPECT_EQ(std::memcmp(&a.y, &b.y, sizeof a.y), 0) << a.y.min << ".." << a.y.max;
                EXPECT_EQ(a.xs, b.xs);
                EXPECT_EQ(a.ys, b.ys);
            }
        }
    }
}

// A ring of no capacity stores nothing and reads back empty.
TEST_F(GraphAttrTest, AHistoryOfNoCapacityStoresNothing) {
    MakeChart(103, 0);
    Value in("[]dbl");
    in.SetElements(std::vector<float64>{1, 2, 3});
    Access(58, in, 0);
    Value out("[]dbl");
    ASSERT_EQ(Access(58, out, 1), 0);
    EXPECT_TRUE(out.Elements<float64>().empty());
}

// A history of another element type than the chart's is refused and
// the history left as it was.
TEST_F(GraphAttrTest, AHistoryOfAnotherElementTypeIsRefused) {
    MakeChart(103, 10);
    Value in("[]i32");
    in.SetElements(std::vector<int32>{1, 2, 3});
    AttrParams params;
    params.typeMap = in.Map();
    params.index = kOwn + 58;
    params.data = in.Data();
    EXPECT_EQ(oAttribute(p.heap, graph, &params, 1), 0);
    EXPECT_EQ(params.err, mgErrArg);
    int32 total = -1;
    std::memcpy(&total, *ds.ds + history, 4);
    EXPECT_EQ(total, 0);
}

}  // namespace

namespace {

// An intensity graph's colour table: ten colours replace entries 0..9 only
// (masked to 24 bits) and turn ignore colour array on; the same colours
// again change nothing; turning the flag off rebuilds the table from the
// colour scale.
TEST_F(GraphAttrTest, AColourTableOfTenColoursReplacesItsFirstEntries) {
    p.SetHalf(graph, kGraphKindAt, 3);
    Scale(kPartColourScale, 0, 100, 0, 100);
    const int32 rec = ds.Grow(int32(sizeof(IntensityRec)), 8);
    p.SetWord(graph, kGraphSecondValueAt, rec);
    ASSERT_EQ(BuildColorTable(p.heap, graph), 0);
    Value before("[]u32");
    ASSERT_EQ(Access(66, before, 1), 0);
    const std::vector<uint32> old = before.Elements<uint32>();
    ASSERT_EQ(old.size(), 256u);
    EXPECT_EQ(Read(65, "bool"), 0);

    std::vector<uint32> ten;
    for (uint32 i = 0; i < 10; i++) ten.push_back(0x01000000u * (i % 2) + 0x10101u * i);
    Value in("[]u32");
    in.SetElements(ten);
    EXPECT_EQ(Access(66, in, 0) & 0x30000, 0x30000);
    Value after("[]u32");
    ASSERT_EQ(Access(66, after, 1), 0);
    std::vector<uint32> want = old;
    for (uint32 i = 0; i < 10; i++) want[i] = 0x10101u * i;
    EXPECT_EQ(after.Elements<uint32>(), want);
    EXPECT_EQ(Read(65, "bool"), 1);

    Value again("[]u32");
    again.SetElements(std::vector<uint32>(want.begin(), want.begin() + 10));
    EXPECT_EQ(Access(66, again, 0), 0) << "the same colours";

    EXPECT_EQ(Write(65, "bool", 0) & 0x30000, 0x30000);
    Value rebuilt("[]u32");
    ASSERT_EQ(Access(66, rebuilt, 1), 0);
    EXPECT_EQ(rebuilt.Elements<uint32>(), old);
    DSDisposeHandle(LoadHandleSlot(*ds.ds + rec));
}

}  // namespace

namespace {

// The plot-area size pair and its members; the grid colours as a pair; a
// plot name written and read back, the same name again answering nothing.
TEST_F(GraphAttrTest, PairsAndNamesWriteAndReadBack) {
    const int32 frame = p.Part(graph, kClassCosmetic, kPartFrame);
    p.SetBounds(frame, 90, 0, 210, 120);
    Value size("{u32, u32}");
    ASSERT_EQ(Access(0, size, 1), 0);
    uint32 wh[2];
    std::memcpy(wh, size.Data(), 8);
    EXPECT_EQ(wh[0], 102u);
    EXPECT_EQ(wh[1], 102u);
    // The frame takes the change (the graph lays its plot area out again
    // when its owner re-sizes around the reported part).
    EXPECT_EQ(Write(1, "u32", 2) & 0x80, 0x80) << "a width below 5 is clamped";
    EXPECT_EQ(ObjBounds(p.heap, frame).right, 120 - (102 - 5));
    EXPECT_EQ(ObjBounds(p.heap, frame).bottom, 210) << "the height stays";

    Value grid("{u32, u32}");
    const uint32 colours[2] = {0x112233, 0x445566};
    std::memcpy(grid.Data(), colours, 8);
    EXPECT_EQ(Access(10, grid, 0) & 0x100, 0x100);
    EXPECT_EQ(Access(10, grid, 0), 0) << "the same colours again";
    EXPECT_EQ(Read(11, "u32"), 0x112233);
    EXPECT_EQ(Read(12, "u32"), 0x445566);

    Value name("string");
    const std::string text = "Pressure";
    ASSERT_EQ(AttrPutString(nullptr, AttrValue{name.Map(), 0, name.Data()}, reinterpret_cast<const uint8 *>(text.data()),
                            int32(text.size())),
              0);
    EXPECT_EQ(Access(46, name, 0), 0x10000);
    EXPECT_EQ(Access(46, name, 0), 0) << "the same name";
    Value back("string");
    ASSERT_EQ(Access(46, back, 1), 0);
    EXPECT_EQ(back.String(), "Pressure");
}

// An index past a handler's cluster is no item: a debug line, nothing read
// or written, reply 0.
TEST_F(GraphAttrTest, AnIndexPastTheClusterDoesNothing) {
    Value v("u32");
    v.SetNum(7);
    for (int32 index : {-1, 56, 1000}) {
        AttrParams params;
        params.typeMap = v.Map();
        params.read = 1;
        params.index = index;
        params.data = v.Data();
        EXPECT_EQ(HandleGraphClassAttr(p.heap, graph, &params), 0);
        EXPECT_EQ(v.Num(), 7);
    }
}

}  // namespace

namespace {

// An intensity chart's history: rows appended through the 2-D accumulator
// and read back oldest first, the newest rows when more come than the ring
// holds, transposed when the drawing options ask for columns.
TEST_F(GraphAttrTest, AnIntensityChartsHistoryKeepsItsNewestRows) {
    p.SetHalf(graph, kGraphKindAt, 106);
    Scale(kPartColourScale, 0, 100, 0, 100);
    Wire("[,]dbl");
    history = ds.Grow(16, 4);
    p.SetWord(graph, kGraphThirdValueAt, history);
    p.SetWord(graph, kGraphHistoryTypeIDAt, MakeTypeIDFromPtr(p.heap, TD("{i32, i32, i32, [,]dbl}").data()));
    const int32 first = AlignDatum(TD("dbl").data(), 8);
    UHandle ring = DSNewHClr(first + 8 * 3 * 2);
    ASSERT_NE(ring, nullptr);
    const int32 dims[2] = {3, 2};
    std::memcpy(*ring, dims, 8);
    StoreHandleSlot(*ds.ds + history + 12, ring);

    // Four rows of two into a ring of three rows.
    Value in("[,]dbl");
    const int32 sizes[2] = {4, 2};
    ASSERT_EQ(ArrayResize(ArrayElement(TD("[,]dbl").data()), 2, in.Data(), sizes), mgNoErr);
    UHandle h = LoadHandleSlot(in.Data());
    for (int32 i = 0; i < 8; i++) {
        const float64 v = i;
        std::memcpy(*h + first + 8 * i, &v, 8);
    }
    EXPECT_EQ(Access(68, in, 0) & 0x20000, 0x20000);
    auto read = [&](std::vector<int32> *shape) {
        Value out("[,]dbl");
        EXPECT_EQ(Access(68, out, 1), 0);
        std::vector<float64> got;
        UHandle o = LoadHandleSlot(out.Data());
        if (!o) return got;
        int32 d[2];
        std::memcpy(d, *o, 8);
        *shape = {d[0], d[1]};
        for (int32 i = 0; i < d[0] * d[1]; i++) {
            float64 v;
            std::memcpy(&v, *o + first + 8 * i, 8);
            got.push_back(v);
        }
        return got;
    };
    std::vector<int32> shape;
    EXPECT_EQ(read(&shape), (std::vector<float64>{2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(shape, (std::vector<int32>{3, 2}));
    SetOptionsWord(1);
    EXPECT_EQ(read(&shape), (std::vector<float64>{2, 4, 6, 3, 5, 7}));
    EXPECT_EQ(shape, (std::vector<int32>{2, 3}));
}

}  // namespace

namespace {

// A chart with stacked plots sizes the active plot's area: reads give that
// area's width, a write with no such active plot is ignored, and plots not
// stacked address the first area.
TEST_F(GraphAttrTest, AStackedChartSizesTheActivePlotsArea) {
    MakeChart(103, 10);
    const int32 second = p.Part(graph, kClassCosmetic, kPartContent, 1);
    p.SetBounds(second, 220, 9, 260, 61);
    const int32 frame = p.Part(graph, kClassCosmetic, kPartFrame);
    p.SetBounds(frame, 90, 0, 270, 120);
    p.SetFlags(graph, ObjAt(p.heap, graph)->flags | kGraphStackedPlots);
    EXPECT_EQ(Read(1, "u32"), 102) << "active plot 0";
    Write(46, "u32", 1);
    EXPECT_EQ(Read(1, "u32"), 52) << "active plot 1";
    Write(46, "u32", 5);
    EXPECT_EQ(Read(1, "u32"), 102) << "no such plot: the first area";
    EXPECT_EQ(Write(1, "u32", 40), 0) << "no such plot: ignored";
    EXPECT_EQ(ObjBounds(p.heap, frame).right, 120);
    Write(46, "u32", 1);
    p.SetFlags(graph, ObjAt(p.heap, graph)->flags & ~kGraphStackedPlots);
    EXPECT_EQ(Read(1, "u32"), 102) << "not stacked: the first area";
}

}  // namespace

namespace {

// The axis items go to the scale property routines with the graph's X or Y
// scale; a write that changed the scale reports its part.
TEST_F(GraphAttrTest, AxisItemsReachTheGraphsScales) {
    for (int32 id : {int32(kPartXScale), int32(kPartYScale)}) {
        SCOPED_TRACE(id);
        const int32 minimum = (id == kPartXScale ? 13 : 29) + kAxisInfoScaleItems + kScaleInfoMinimum - 1;
        Value v("dbl");
        v.Put(0, float64(-5));
        AttrParams params = v.Block(0);
        params.index = kOwn + minimum;
        EXPECT_NE(oAttribute(p.heap, graph, &params, 1) & 0x200, 0);
        EXPECT_EQ(params.partID, id);
        EXPECT_EQ(Limits(id == kPartXScale ? x : y).min, -5);
        Value back("dbl");
        AttrParams read = back.Block(1);
        read.index = kOwn + minimum;
        EXPECT_EQ(oAttribute(p.heap, graph, &read, 1), 0);
        EXPECT_EQ(back.At<float64>(0), -5);
    }
}

}  // namespace
