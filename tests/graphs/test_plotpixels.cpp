// Charts and intensity graphs drawn by the plot-area driver on the 24, 16
// and 8-bit screens of tests/withx.sh: a sweep chart's line and its red
// sweep line ahead of the newest point; a strip chart after three updates,
// scrolled so that its line ends at the right edge; a 3 x 5 intensity
// graph's cells in the colours of its colour scale, and recoloured in
// place from its kept bitmap by a new colour table; a cursor dragged
// across a plotted sine, which leaves no trail; a sine's line drawn again
// after its graph was zoomed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "controls/ctlservices.h"
#include "graphics/drawwind.h"
#include "graphs/graph.h"
#include "graphs/graphcrs.h"
#include "graphs/graphservices.h"
#include "graphs/graphsettings.h"
#include "graphs/grafplot.h"
#include "graphs/graphsup.h"
#include "graphs/linmap.h"
#include "graphs/markers.h"
#include "graphs/plotfields.h"
#include "graphs/plotsup2.h"
#include "graphs/plotsup3.h"
#include "graphs/plotsupp.h"
#include "graphs/stdgraph.h"
#include "objects/actionrec.h"
#include "objects/dispatch.h"
#include "objects/objpath.h"
#include "objects/fpobject.h"
#include "objects/parts.h"
#include "objects/scalemap.h"
#include "platform/qbmemory.h"
#include "types/chartaccum.h"
#include "types/datamgr.h"
#include "types/tdtable.h"
#include "tests/controls/propvalue.h"
#include "tests/controls/typedpanel.h"
#include "tests/graphs/cursorrecs.h"
#include "tests/graphs/graphdata.h"
#include "tests/graphs/linearscale.h"
#include "tests/objects/panelbuild.h"
#include "tests/platform/scopedhooks.h"
#include "tests/platform/platformtest.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/graphics/xporttest.h"

QB_PLATFORM_TESTS(complete);

namespace {

constexpr DColor kLine = 0x0000FF;
// An intensity graph's property index of its colour table.
constexpr int32 kIGraphColourTableProperty = 66;

// A graph on the screen's port: plot area 10..86 x 10..54 inside (its
// rect one wider each side), X scale 0..span on pixels 10..86, Y scale
// 0..100 on pixels 54..10, no grid, one plot drawn in blue.
class PlotPixels : public XPortScreens {
protected:
    void SetUp() override {
        XPortScreens::SetUp();
        CtlInstallServices();
        GraphInstallServices();
        t = std::make_unique<TypedPanel>(p);
    }
    void TearDown() override {
        if (priv) DeflateData(gTDTable[kGraphPrivateTD], t->At(priv), t->At(priv) + DataSize(gTDTable[kGraphPrivateTD]));
        if (history) DSDisposeHandle(LoadHandleSlot(t->At(history + 12)));
        if (intensity) {
            IntensityRec *rec = reinterpret_cast<IntensityRec *>(t->At(intensity));
            for (uint32 *slot : {&rec->bitmap, &rec->colorTable})
                if (UHandle h = LoadHandleSlot(slot)) DSDisposeHandle(h);
        }
        if (markers) DSDisposeHandle(markers);
        if (UHandle h = LoadHandleSlot(cells.data())) DSDisposeHandle(h);
        if (graph) {
            if (const ImageID pixmap = ImageID(ObjField<be32>(p.heap, graph, kGraphImageAt))) IRelease(pixmap);
        }
        t.reset();
        DPForgetRegisteredMethods();
        XPortScreens::TearDown();
    }
    int32 Scale(int32 id, float64 min, float64 max, int16 pixStart, int16 pixEnd, int32 ord = 0) {
        const int32 part = p.Part(graph, kClassScale, id, ord);
        const int32 ref = t->Private(kScaleRecordSize, 8);
        ObjField<be32>(p.heap, part, kScaleValueAt) = ref;
        EXPECT_TRUE(PutScaleData(p.heap, ref, LinearScale(min, max, pixStart, pixEnd)));
        return part;
    }
    void MakeGraph(int32 kind, const char *type, float64 span) {
        control = t->Add(kClassGraph, type, Rect{0, 0, kHeight, kWidth});
        graph = control.ddo;
        p.SetHalf(graph, kGraphKindAt, kind);
        priv = t->Private(DataSize(gTDTable[kGraphPrivateTD]), 8);
        ObjField<be32>(p.heap, graph, kGraphValueAt) = priv;
        ObjField<be32>(p.heap, graph, kGraphXGridColorAt) = int32(kDColorNone);
        ObjField<be32>(p.heap, graph, kGraphYGridColorAt) = int32(kDColorNone);
        area = p.Part(graph, kClassCosmetic, kPartContent);
        p.SetBounds(area, 9, 9, 55, 87);
        ObjAt<CosmeticRec>(p.heap, area)->fore = kWhite;
        ObjAt<CosmeticRec>(p.heap, area)->back = kWhite;
        x = Scale(kPartXScale, 0, span, 10, 86);
        y = Scale(kPartYScale, 0, 100, 54, 10);
        ASSERT_EQ(SetNumPlots(p.heap, graph, 1, 1), mgNoErr);
        uint8 *rec = PlotArrayRecord(GraphPlotArray(p.heap, graph), 0);
        const uint32 colour = kLine;
        std::memcpy(rec + PlotRecordLayout().lineColor, &colour, 4);
    }
    void MakeChart(int32 kind, float64 span, int32 capacity) {
        MakeGraph(kind, "dbl", span);
        history = t->Private(16, 4);
        ObjField<be32>(p.heap, graph, kGraphThirdValueAt) = history;
        UHandle ring = DSNewHClr(RingOffset() + 8 * capacity);
        ASSERT_NE(ring, nullptr);
        std::memcpy(*ring, &capacity, 4);
        StoreHandleSlot(t->At(history + 12), ring);
    }
    void Append(std::initializer_list<float64> values) {
        std::vector<float64> v(values);
        VectorAccum(8, RingOffset(), v.data(), int32(v.size()), reinterpret_cast<ChartHistory *>(t->At(history)));
    }
    // Where the doubles start after the ring's capacity word.
    static int32 RingOffset() { return AlignDatum(TD("dbl").data(), 4); }
    int32 Display(const void *value = nullptr) {
        ScopedValue<WindHandle> window(gCurWind, Handle());
        return StdGraphImmDraw(p.heap, graph, value, 0, 0, 4);
    }
    // A 3 x 5 intensity graph of the values 0..14 (cells, the graph's value)
    // over X 0..span and Y 0..5, its colour scale 0..14 a ramp from black
    // to white, its colour table built.
    void MakeIntensity(float64 span) {
        MakeGraph(3, "[,]dbl", span);
        ScaleData s{};
        ASSERT_TRUE(GetScaleData(p.heap, ScaleDataRef(p.heap, y), &s));
        s.min = 0;
        s.max = 5;
        ASSERT_TRUE(PutScaleData(p.heap, ScaleDataRef(p.heap, y), s));
        const int32 colours = Scale(kPartColourScale, 0, 14, 0, 100);
        ScaleData c{};
        ASSERT_TRUE(GetScaleData(p.heap, ScaleDataRef(p.heap, colours), &c));
        c.lowColor = 0x000000;
        c.highColor = 0xFFFFFF;
        ASSERT_TRUE(PutScaleData(p.heap, ScaleDataRef(p.heap, colours), c));
        UPtr record = ScaleRecord(p.heap, colours);
        ASSERT_EQ(ResizeMarkerList(record, 2), mgNoErr);
        record = ScaleRecord(p.heap, colours);
        markers = LoadHandleSlot(record + kScaleMarkersAt);
        ASSERT_NE(markers, nullptr);
        const struct {
            float64 value;
            uint32 colour;
        } ramp[] = {{0, 0x000000}, {14, 0xFFFFFF}};
        for (int32 k = 0; k < 2; k++) {
            std::memcpy(*markers + kScaleMarkersFirstAt + k * kScaleMarkerSize, &ramp[k].value, 8);
            std::memcpy(*markers + kScaleMarkersFirstAt + k * kScaleMarkerSize + 8, &ramp[k].colour, 4);
        }
        intensity = t->Private(int32(sizeof(IntensityRec)), 4);
        ObjField<be32>(p.heap, graph, kGraphSecondValueAt) = intensity;
        StoreHandleSlot(&reinterpret_cast<IntensityRec *>(t->At(intensity))->bitmap, DSNewHClr(8));
        ASSERT_EQ(BuildColorTable(p.heap, graph), 0);
        UHandle h = DSNewHClr(8 + 15 * 8);
        const int32 dims[2] = {3, 5};
        std::memcpy(*h, dims, 8);
        for (int32 i = 0; i < 15; i++) {
            const float64 v = i;
            std::memcpy(*h + 8 + 8 * i, &v, 8);
        }
        StoreHandleSlot(cells.data(), h);
    }
    // Whether the column h between rows top and bottom holds the colour.
    bool ColumnHas(int32 h, int32 top, int32 bottom, DColor c) {
        const uint32_t want = Reading(c);
        for (int32 v = top; v < bottom; v++)
            if (At(h, v) == want) return true;
        return false;
    }

    PanelBuild p;
    std::unique_ptr<TypedPanel> t;
    TypedPanel::Control control;
    int32 graph = 0, priv = 0, area = 0, x = 0, y = 0, history = 0, intensity = 0;
    UHandle markers = nullptr;
    std::vector<uint64> cells = std::vector<uint64>(1, 0);
};

// A sweep chart of 0..19 (4 pixels a point): the line joins the points
// drawn so far, a red line stands just right of the newest point, and the
// plot area beyond it stays white.
TEST_P(PlotPixels, ASweepChartDrawsItsLineAndSweepLine) {
    ASSERT_TRUE(Start(GetParam()));
    GraphSettings settings{};
    settings.offscreenUpdates = [] { return int32(0); };
    ScopedHooks<GraphSettings> noPixmap(GraphSettingsSetHooks, GraphSettingsRestoreHooks, settings);
    MakeChart(kSweepChart, 19, 100);
    FillRaw(Rect{10, 10, 54, 86}, kWhite);
    Append({0, 50, 100, 50});
    Display();
    Append({0, 50});
    Display();
    // Points 0..5 at pixels 10, 14, ... 30; the line rises to 100 (row 10) at 18.
    for (int32 h : {12, 16, 22, 26}) EXPECT_TRUE(ColumnHas(h, 10, 54, kLine)) << h;
    EXPECT_TRUE(ColumnHas(18, 10, 13, kLine));
    EXPECT_TRUE(ColumnHas(31, 10, 54, kRed)) << "the sweep line";
    for (int32 h : {40, 60, 80}) EXPECT_FALSE(ColumnHas(h, 10, 54, kLine)) << h;
}

// A strip chart of 0..9 (about 8 pixels a point) after three updates of
// five points: it has scrolled through its ring pixmap so that the newest
// point lies at the right edge, and the line runs unbroken across the
// seam of the ring.
TEST_P(PlotPixels, AStripChartScrollsToItsNewestPoint) {
    ASSERT_TRUE(Start(GetParam()));
    MakeChart(kStripChart, 9, 100);
    FillRaw(Rect{10, 10, 54, 86}, kWhite);
    for (int32 update = 0; update < 3; update++) {
        Append({10, 90, 10, 90, 10});
        Display();
    }
    ScaleData s{};
    ASSERT_TRUE(GetScaleData(p.heap, ScaleDataRef(p.heap, x), &s));
    EXPECT_NEAR(s.max, 14, 0.2);
    // The zigzag fills the whole width: every column has the line.
    for (int32 h = 12; h < 84; h += 6) EXPECT_TRUE(ColumnHas(h, 10, 54, kLine)) << h;
    // The newest point (10, row 50) lies at the right edge.
    EXPECT_TRUE(ColumnHas(85, 46, 54, kLine));
}

// A 3 x 5 intensity graph (values 0..14, the colour scale 0..14 from black
// to white through its ramp): each cell is one colour, growing lighter
// with its value, row 0 at the bottom.
TEST_P(PlotPixels, AnIntensityGraphPaintsItsCells) {
    ASSERT_TRUE(Start(GetParam()));
    MakeIntensity(3);
    FillRaw(Rect{10, 10, 54, 86}, kGreen);
    Display(cells.data());
    // Cell (i, j) covers X i..i+1 (25 pixels each) and Y j..j+1 (8.8 pixels).
    std::vector<uint32_t> seen;
    for (int32 i = 0; i < 3; i++) {
        for (int32 j = 0; j < 5; j++) {
            const int32 h = 10 + 25 * i + 12, v = 54 - int32(8.8 * j + 4.4);
            const uint32_t here = At(h, v);
            EXPECT_EQ(At(h + 3, v + 2), here) << i << "," << j << ": a cell is one colour";
            EXPECT_NE(here, Reading(kGreen)) << i << "," << j << ": the cell is painted";
            seen.push_back(here);
        }
    }
    // Darker cells first: the first is the darkest, the last the lightest.
    auto light = [](uint32_t rgb) { return ((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF); };
    EXPECT_LT(light(seen.front()), light(seen.back()));
    EXPECT_LE(light(seen[0]), light(seen[5]));
    EXPECT_LE(light(seen[5]), light(seen[10]));
}

// The same graph over X 0..6, drawn through its chart pixmap with its
// bitmap kept: its cells cover the left half of the plot area (pixels
// 10..47 across, 11..53 down). A colour table of red written as a property
// recolours the kept bitmap: exactly those pixels turn red, and every other
// pixel of the plot area stays as it was.
TEST_P(PlotPixels, ANewColourTableRecoloursTheKeptBitmapInPlace) {
    ASSERT_TRUE(Start(GetParam()));
    GraphSettings settings{};
    settings.offscreenUpdates = [] { return int32(1); };
    settings.keepIntensityBitmap = [] { return int32(1); };
    ScopedHooks<GraphSettings> kept(GraphSettingsSetHooks, GraphSettingsRestoreHooks, settings);
    MakeIntensity(6);
    FillRaw(Rect{10, 10, 54, 86}, kGreen);
    Display(cells.data());
    ASSERT_NE(ObjField<be32>(p.heap, graph, kGraphImageAt), 0) << "drawn through the pixmap";
    const Rect plot{10, 10, 54, 86};
    const std::vector<uint32_t> before = Read(plot);

    PropValue table("[]u32");
    UHandle reds = DSNewHClr(4 + 4 * 256);
    ASSERT_NE(reds, nullptr);
    const int32 n = 256;
    std::memcpy(*reds, &n, 4);
    for (int32 k = 0; k < n; k++) std::memcpy(*reds + 4 + 4 * k, &kRed, 4);
    StoreHandleSlot(table.Data(), reds);
    AttrParams write = table.Block(0, 1);
    write.index = kIGraphColourTableProperty;
    {
        ScopedValue<WindHandle> window(gCurWind, Handle());
        EXPECT_NE(HandleIGraphClassAttr(p.heap, graph, &write), 0);
    }
    XSync(display(), False);
    const std::vector<uint32_t> after = Read(plot);
    const uint32_t red = Reading(kRed);
    int32 wrong = 0;
    for (int32 v = plot.top; v < plot.bottom; v++)
        for (int32 h = plot.left; h < plot.right; h++) {
            const size_t at = size_t((v - plot.top) * (plot.right - plot.left) + (h - plot.left));
            const bool cell = v >= 11 && h < 48;
            const uint32_t want = cell ? red : before[at];
            if (after[at] != want && wrong++ < 5)
                ADD_FAILURE() << (cell ? "not red" : "changed") << " at " << v << "," << h;
        }
    EXPECT_EQ(wrong, 0);
}

// A sine of 77 points (X 0..76, Y -1.1..1.1) drawn, then the X range zoomed
// to its middle half by a band of the whole height: the line is drawn
// again at the zoomed scale (half a period across the whole width: the
// crest at the left edge, the zero crossing in the middle, the trough at
// the right edge), and no longer where the crest was before.
TEST_P(PlotPixels, AZoomedSineFillsThePlotArea) {
    ASSERT_TRUE(Start(GetParam()));
    GraphSettings settings{};
    settings.offscreenUpdates = [] { return int32(0); };
    ScopedHooks<GraphSettings> noPixmap(GraphSettingsSetHooks, GraphSettingsRestoreHooks, settings);
    MakeGraph(1, "[]dbl", 76);
    ASSERT_TRUE(PutScaleData(p.heap, ScaleDataRef(p.heap, y), LinearScale(-1.1, 1.1, 54, 10)));
    std::vector<float64> points;
    for (int32 i = 0; i <= 76; i++) points.push_back(std::sin(2 * M_PI * i / 76.0));
    Flat flat;
    flat.F64s(points);
    WiredValue sine("[]dbl", flat);
    FillRaw(Rect{10, 10, 54, 86}, kWhite);
    Display(sine.Data());
    // Unzoomed: the crest (row 12) at a quarter of the width, the trough
    // (row 52) at three quarters.
    EXPECT_TRUE(ColumnHas(29, 10, 15, kLine));
    EXPECT_TRUE(ColumnHas(67, 49, 54, kLine));

    // The band over pixels 29..67 (values 19..57).
    ASSERT_EQ(ZoomToPixelRect(p.heap, graph, Point{10, 29}, Point{54, 67}, -1), 0);
    ScaleData s{};
    ASSERT_TRUE(GetScaleData(p.heap, ScaleDataRef(p.heap, x), &s));
    EXPECT_NEAR(s.min, 19, 1e-9);
    EXPECT_NEAR(s.max, 57, 1e-9);
    FillRaw(Rect{10, 10, 54, 86}, kWhite);
    Display(sine.Data());
    EXPECT_TRUE(ColumnHas(10, 10, 15, kLine));
    EXPECT_TRUE(ColumnHas(48, 28, 37, kLine));
    EXPECT_TRUE(ColumnHas(85, 49, 54, kLine));
    EXPECT_FALSE(ColumnHas(29, 10, 15, kLine)) << "the line moved with the zoom";
}

// A sine of 100 points with a red cursor (full hairs, a square point)
// dragged from x 20 to x 70 through the graph's cursor tracking: the
// cursor's old column is the line's and the background's again, its new
// column holds the hair, and the sine is whole.
TEST_P(PlotPixels, ADraggedCursorLeavesNoTrail) {
    ASSERT_TRUE(Start(GetParam()));
    MakeGraph(1, "[]dbl", 99);
    std::vector<double> sine;
    for (int32 i = 0; i < 100; i++) sine.push_back(50 + 40 * std::sin(i * 2 * M_PI / 100));
    TypedPanel::SetDoubles(t->Operand(control), sine);
    ASSERT_EQ(SetCursorCount(p.heap, priv, 1), mgNoErr);
    int32 count = 0;
    UPtr rec = GetFirstCursorPtr(p.heap, priv, &count);
    ASSERT_EQ(count, 1);
    const uint32 flags = kCrsVHairFull | kCrsHHairFull, style = 8, colour = kRed;
    const float64 x = 20, yv = 50;
    std::memcpy(rec + CursorFieldOffset(kCrsFlags), &flags, 4);
    std::memcpy(rec + CursorFieldOffset(kCrsPointStyle), &style, 4);
    std::memcpy(rec + CursorFieldOffset(kCrsColour), &colour, 4);
    std::memcpy(rec + CursorFieldOffset(kCrsX), &x, 8);
    std::memcpy(rec + CursorFieldOffset(kCrsY), &yv, 8);
    RemapGraphCursors(p.heap, graph);
    FillRaw(Rect{10, 10, 54, 86}, kWhite);
    Display(t->Operand(control));
    auto point = [&] {
        UPtr r = GetFirstCursorPtr(p.heap, priv, &count);
        int16 v = 0, h = 0;
        std::memcpy(&v, r + CursorFieldOffset(kCrsV), 2);
        std::memcpy(&h, r + CursorFieldOffset(kCrsH), 2);
        return Point{v, h};
    };
    const Point start = point();
    ASSERT_TRUE(ColumnHas(start.h, 10, 30, kRed)) << "the hair before the drag";
    {
        ScopedValue<WindHandle> window(gCurWind, Handle());
        PathSeg seg{graph, kDPGroupDDO, kPathElement, 0};
        ActionRec act{};
        auto step = [&](intptr_t phase, int32 h) {
            act.event.what = phase;
            act.event.where = WEventPointWord(start.v, int16(h));
            return GCDoit(p.heap, graph, &seg, kActTrack, &act, 0);
        };
        EXPECT_EQ(step(weMouseDown, start.h) & kReplyHandled, kReplyHandled);
        for (int32 h = start.h + 3; h < 63; h += 3) step(weMouseMove, h);
        step(weMouseMove, 63);
        step(weMouseUp, 63);
    }
    const Point end = point();
    EXPECT_EQ(end.h, 63);
    for (int32 h = start.h - 2; h <= start.h + 2; h++) {
        EXPECT_FALSE(ColumnHas(h, 10, start.v - 3, kRed)) << "a trail above at " << h;
        EXPECT_FALSE(ColumnHas(h, start.v + 3, 54, kRed)) << "a trail below at " << h;
    }
    EXPECT_TRUE(ColumnHas(start.h, 10, 54, kLine)) << "the sine repaired";
    EXPECT_TRUE(ColumnHas(end.h, 10, 30, kRed)) << "the hair at its new place";
}

const XPortScreen kColourScreens[] = {kXPortScreens[0], kXPortScreens[1], kXPortScreens[2]};
INSTANTIATE_TEST_SUITE_P(Screens, PlotPixels, ::testing::ValuesIn(kColourScreens), ScreenParamName);

}  // namespace
