// The plot-area driver through the layer's registration, on the recording
// drawable: cell ranges on straight and reversed scales; graphs autoscaled
// and mapped, or only invalidated when their plot area cannot be painted;
// the X window and mapped points of charts in each update mode, from the
// history that the chart accumulator fills; hostile history counters; a
// mapping short of memory; a zoom drag's rubber band framed again over the
// painted plot area.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

#include "controls/ctlservices.h"
#include "graphics/drawport.h"
#include "graphics/image.h"
#include "graphics/recorddraw.h"
#include "graphs/graph.h"
#include "graphs/graphpens.h"
#include "graphs/graphsettings.h"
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
#include "types/chartaccum.h"
#include "types/datamgr.h"
#include "types/dataspace.h"
#include "types/storedrecords.h"
#include "types/tdtable.h"
#include "types/typeheap.h"
#include "tests/controls/steppedtrack.h"
#include "tests/graphs/graphdata.h"
#include "tests/graphs/graphpanel.h"
#include "tests/graphs/linearscale.h"
#include "tests/graphs/panelvi.h"
#include "tests/graphs/recordwind.h"
#include "tests/objects/panelbuild.h"
#include "tests/platform/platformtest.h"
#include "tests/platform/recttest.h"
#include "tests/platform/scopedhooks.h"

QB_PLATFORM_TESTS(memory);

namespace {

using Xs = std::vector<int>;

class PlotAreaTest : public GraphPanelTest {
protected:
    uint8 *Plot(int32 k) { return PlotArrayRecord(GraphPlotArray(p.heap, graph), k); }
    Xs PlotX(int32 k) {
        const int16 *px = nullptr, *py = nullptr;
        int32 n = 0;
        Xs out;
        if (Plot(k) && PlotPixels(Plot(k), &px, &py, &n))
            for (int32 i = 0; i < n; i++) out.push_back(px[i]);
        return out;
    }
    Xs PlotY(int32 k) {
        const int16 *px = nullptr, *py = nullptr;
        int32 n = 0;
        Xs out;
        if (Plot(k) && PlotPixels(Plot(k), &px, &py, &n))
            for (int32 i = 0; i < n; i++) out.push_back(py[i]);
        return out;
    }

    ChartHistory *History() { return reinterpret_cast<ChartHistory *>(*ds.ds + history); }
    // Frees the chart's ring and forgets its mapped points, for the next case.
    void DropChart() {
        DSDisposeHandle(LoadHandleSlot(*ds.ds + history + 12));
        history = 0;
        EmptyGraphDisplayData(p.heap, graph);
    }
    // Appends the values through the chart accumulator.
    void Append(const std::vector<float64> &values) {
        VectorAccum(8, kRingOffset, values.data(), int32(values.size()), History());
    }
    void AppendRun(int32 from, int32 n) {
        std::vector<float64> v;
        for (int32 i = 0; i < n; i++) v.push_back(10 * (from + i));
        Append(v);
    }
    int32 Draw(int32 fromUpdate = 0) { return StdGraphImmDraw(p.heap, graph, nullptr, fromUpdate, 0, 4); }
};

// Cells first..last - 1 on a scale: cut to the whole cells it shows, the
// pixel past the last moved one towards it, both ends exchanged on a
// reversed scale; a range outside the scale maps to pixels 0; autoscaling
// first sets the limits to the range.
TEST_F(PlotAreaTest, MapCellRangeCutsAndOrdersTheCells) {
    struct Case {
        const char *what;
        float64 min, max;
        int32 first, last, autoscale;
        int32 wantFirst, wantLast, wantPix, wantPast, wantChanged;
    } cases[] = {
        {"the whole scale", 0, 10, 0, 10, 0, 0, 9, 10, 110, 0},
        {"cut to the scale's cells", 2, 7, 0, 10, 0, 2, 7, 10, 130, 0},
        {"reversed", 10, 0, 0, 10, 0, 9, 0, 11, 111, 0},
        {"outside", 0, 10, 20, 30, 0, 20, 30, 0, 0, 0},
        {"autoscaled", 0, 10, 0, 5, 1, 0, 4, 10, 110, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetLimits(x, c.min, c.max, 10, 110);
        int32 first = c.first, last = c.last, pix = -1, past = -1, changed = -1;
        EXPECT_EQ(MapCellRange(p.heap, x, &first, &last, &pix, &past, c.autoscale, &changed), 0);
        EXPECT_EQ(first, c.wantFirst);
        EXPECT_EQ(last, c.wantLast);
        EXPECT_EQ(pix, c.wantPix);
        EXPECT_EQ(past, c.wantPast);
        EXPECT_EQ(changed, c.wantChanged);
    }
}

// A waveform graph fits its X scale to 0 .. n - 1 and its Y scale to the
// values when autoscaling, maps each row (or column, kind 2) as a plot and
// empties the records the data does not fill; no points leave the X limits.
TEST_F(PlotAreaTest, AWaveformGraphAutoscalesAndMapsEachPlot) {
    Wire("[,]dbl");
    struct Case {
        const char *what;
        int32 kind;
        uint32 autoscale;
        int32 rows, cols;
        std::vector<float64> values;
        float64 wantXMax, wantYMax;
        std::vector<Xs> wantX, wantY;
    } cases[] = {
        {"rows", 1, 0, 2, 3, {0, 50, 100, 100, 50, 0}, 10, 100,
         {{10, 20, 30}, {10, 20, 30}}, {{200, 150, 100}, {100, 150, 200}}},
        {"columns", 2, 0, 3, 2, {0, 100, 50, 50, 100, 0}, 10, 100,
         {{10, 20, 30}, {10, 20, 30}}, {{200, 150, 100}, {100, 150, 200}}},
        {"autoscaled", 1, kGraphAutoscaleX | kGraphAutoscaleY, 1, 3, {0, 25, 50}, 2, 50,
         {{10, 60, 110}, {}}, {{200, 150, 100}, {}}},
        {"no points keep the X limits", 1, kGraphAutoscaleX, 0, 0, {}, 10, 100, {{}, {}}, {{}, {}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetLimits(x, 0, 10, 10, 110);
        SetLimits(y, 0, 100, 200, 100);
        p.SetHalf(graph, kGraphKindAt, c.kind);
        p.SetFlags(graph, c.autoscale);
        Flat flat;
        flat.I32(c.rows).I32(c.cols);
        for (float64 v : c.values) flat.F64(v);
        WiredValue value("[,]dbl", flat);
        // Two records first, so that the second must be emptied when one plot comes.
        ASSERT_EQ(SetNumPlots(p.heap, graph, 2, 2), mgNoErr);
        EXPECT_EQ(StdGraphImmDraw(p.heap, graph, value.Data(), 0, 0, 4) & 16, 0);
        EXPECT_EQ(Limits(x).max, c.wantXMax);
        EXPECT_EQ(Limits(y).max, c.wantYMax);
        for (int32 k = 0; k < 2; k++) {
            EXPECT_EQ(PlotX(k), c.wantX[size_t(k)]) << k;
            EXPECT_EQ(PlotY(k), c.wantY[size_t(k)]) << k;
        }
    }
}

// A graph drawn with data of fewer plots than it has records (the empty
// value its panel shows before the VI first writes) keeps the records with
// their stored styles, mapped empty; the data that then comes maps into
// them, whichever of the two drawings comes first.
TEST_F(PlotAreaTest, DataOfFewerPlotsKeepsTheStoredPlotRecords) {
    Wire("[,]dbl");
    p.SetHalf(graph, kGraphKindAt, 1);
    const PlotLayout &l = PlotRecordLayout();
    WiredValue empty("[,]dbl", Flat().I32(0).I32(0));
    WiredValue two("[,]dbl", Flat().I32(2).I32(3).F64s({0, 50, 100, 100, 50, 0}));
    for (bool emptyFirst : {true, false}) {
        SCOPED_TRACE(emptyFirst ? "empty value first" : "data first");
        ASSERT_EQ(SetNumPlots(p.heap, graph, 2, 2), mgNoErr);
        SetPlotI16(Plot(1), l.fillStyle, 0x10);  // a fill to zero, in green
        const uint32 green = 0x00FF00;
        std::memcpy(Plot(1) + l.fillColor, &green, 4);
        WiredValue *order[] = {emptyFirst ? &empty : &two, emptyFirst ? &two : &empty};
        for (WiredValue *value : order) {
            EXPECT_EQ(StdGraphImmDraw(p.heap, graph, value->Data(), 0, 0, 4) & 16, 0);
            ASSERT_EQ(PlotArrayCount(GraphPlotArray(p.heap, graph)), 2);
            EXPECT_EQ(PlotI16(Plot(1), l.fillStyle), 0x10);
            EXPECT_EQ(PlotU32(Plot(1), l.fillColor), green);
            EXPECT_EQ(PlotX(1), value == &two ? Xs({10, 20, 30}) : Xs{});
        }
    }
}

// A hidden graph draws nothing; a transparent or covered one receiving data
// only invalidates its plot area and waits for the update, which draws it;
// data of a shape the graph cannot show maps nothing.
TEST_F(PlotAreaTest, GraphsThatCannotBePaintedDirectlyWaitForTheUpdate) {
    Wire("[]dbl");
    p.SetHalf(graph, kGraphKindAt, 1);
    WiredValue value("[]dbl", Flat().F64s({0, 50, 100}));
    struct Case {
        const char *what;
        uint32 graphFlags, areaFlags, fill;
        int32 fromUpdate;
        int32 wantReply;
        bool wantPending;
        Xs wantX;
    } cases[] = {
        {"hidden", kFPObjHidden, 0, 0xFFFFFF, 0, 0, false, {}},
        {"transparent", 0, 0, kDColorNone, 0, 0x20000, true, {}},
        {"covered", 0, kFPObjOverlapped, 0xFFFFFF, 0, 0x20000, true, {}},
        {"the update after it", kGraphRedrawPending, kFPObjOverlapped, 0xFFFFFF, 1, 0, false, {10, 20, 30}},
        {"painted directly", 0, 0, 0xFFFFFF, 0, 0, false, {10, 20, 30}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EmptyGraphDisplayData(p.heap, graph);
        p.SetFlags(graph, c.graphFlags);
        p.SetFlags(area, c.areaFlags);
        ObjAt<CosmeticRec>(p.heap, area)->back = c.fill;
        EXPECT_EQ(StdGraphImmDraw(p.heap, graph, value.Data(), c.fromUpdate, 0, 4), c.wantReply);
        EXPECT_EQ((p.Flags(graph) & kGraphRedrawPending) != 0, c.wantPending);
        EXPECT_EQ(PlotX(0), c.wantX);
    }
    // A string is no graph data.
    p.SetFlags(graph, 0);
    p.SetFlags(area, 0);
    EmptyGraphDisplayData(p.heap, graph);
    Wire("[]string");
    WiredValue text("[]string", Flat().I32(0));
    EXPECT_EQ(StdGraphImmDraw(p.heap, graph, text.Data(), 0, 0, 4), 0);
    EXPECT_EQ(PlotX(0), Xs{});
}

// The X window of a strip chart: with X autoscale it shows 0 .. total - 1
// until the history is full, then the newest capacity points; a window
// wider than the history is cut to its capacity; more new points than the
// window is wide map only the newest window-width points and move the
// window to end at the newest. Every pending point is consumed.
TEST_F(PlotAreaTest, ChartWindowsFollowTheHistory) {
    struct Case {
        const char *what;
        uint32 flags;
        float64 min, max;
        int32 before, added;
        float64 wantMin, wantMax;
        size_t wantPoints;
    } cases[] = {
        {"autoscale, not full", kGraphAutoscaleX, 0, 10, 0, 4, 0, 3, 4},
        {"autoscale, full", kGraphAutoscaleX, 0, 10, 0, 15, 5, 14, 10},
        {"window wider than the history", kGraphRedrawAll, 0, 20, 0, 4, 0, 9, 4},
        {"more points than the window", 0, 0, 4, 2, 8, 5, 9, 5},
        {"points within the window", 0, 0, 9, 2, 3, 0, 9, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MakeChart(kStripChart, 10);
        SetLimits(x, c.min, c.max, 10, 110);
        if (c.before) {
            AppendRun(0, c.before);
            ASSERT_EQ(Draw() & 16, 0);
        }
        p.SetFlags(graph, c.flags);
        AppendRun(c.before, c.added);
        EXPECT_EQ(Draw() & 16, 0);
        EXPECT_EQ(Limits(x).min, c.wantMin);
        EXPECT_EQ(Limits(x).max, c.wantMax);
        EXPECT_EQ(History()->valid, 0) << "pending points left";
        EXPECT_EQ(PlotX(0).size(), c.wantPoints);
        EXPECT_EQ(p.Flags(graph) & kGraphRedrawAll, 0u);
        DropChart();
    }
}

// A sweep chart whose newest point passes the right end moves its window a
// whole width on (9 points, 90 pixels): the points before the edge are drawn
// where they were, and the ones from the edge on continue from the left.
TEST_F(PlotAreaTest, ASweepChartWrapsAtTheRightEdge) {
    MakeChart(kSweepChart, 100);
    SetLimits(x, 0, 9, 10, 100);
    p.SetBounds(area, 99, 9, 201, 101);  // inner rect 10..100
    AppendRun(0, 8);
    ASSERT_EQ(Draw() & 16, 0);
    EXPECT_EQ(PlotX(0), (Xs{10, 20, 30, 40, 50, 60, 70, 80}));
    AppendRun(8, 4);
    ASSERT_EQ(Draw() & 16, 0);
    EXPECT_EQ(Limits(x).min, 9);
    EXPECT_EQ(Limits(x).max, 18);
    EXPECT_EQ(PlotX(0), (Xs{10, 20, 30}));
    EXPECT_EQ(History()->valid, 0);
}

// A chart whose plot area is covered maps again from one pixel before the
// last point drawn, so that the line stays whole once the area shows.
TEST_F(PlotAreaTest, ACoveredChartRedrawsFromBeforeItsLastPoint) {
    for (int32 kind : {kSweepChart, kScopeChart}) {
        SCOPED_TRACE(kind);
        MakeChart(kind, 100);
        SetLimits(x, 0, 9, 10, 100);
        p.SetFlags(area, 0);
        AppendRun(0, 5);
        ASSERT_EQ(Draw() & 16, 0);
        p.SetFlags(area, kFPObjOverlapped);
        AppendRun(5, 2);
        Draw();
        EXPECT_EQ(PlotX(0), (Xs{40, 50, 60, 70}));
        DropChart();
        p.SetFlags(graph, 0);
    }
}

// A strip chart whose plot area is covered does not paint new points: it
// invalidates the area, keeps them pending and marks a redraw; the update
// that follows maps them all.
TEST_F(PlotAreaTest, ACoveredStripChartWaitsForTheUpdate) {
    MakeChart(kStripChart, 100);
    SetLimits(x, 0, 9, 10, 100);
    AppendRun(0, 3);
    p.SetFlags(area, kFPObjOverlapped);
    EXPECT_EQ(Draw(), 0x20000);
    EXPECT_EQ(History()->valid, 3);
    EXPECT_NE(p.Flags(graph) & kGraphRedrawPending, 0u);
    EXPECT_EQ(Draw(1) & 16, 0);
    EXPECT_EQ(History()->valid, 0);
    EXPECT_EQ(PlotX(0), (Xs{10, 20, 30}));
    EXPECT_EQ(p.Flags(graph) & kGraphRedrawPending, 0u);
}

// A window update with no new points (an expose) redraws the line of the
// points in the window from the history: sweep and scope charts, and strip
// charts that scroll window pixels, rebuild their mapped points, and the
// rebuilt points are all the visible ones, not only those not drawn yet.
TEST_F(PlotAreaTest, AWindowUpdateRedrawsTheVisiblePoints) {
    GraphSettings settings{};
    settings.scrollingStripCharts = [] { return int32(1); };
    ScopedHooks<GraphSettings> scrolling(GraphSettingsSetHooks, GraphSettingsRestoreHooks, settings);
    for (int32 kind : {kStripChart, kSweepChart, kScopeChart}) {
        SCOPED_TRACE(kind);
        MakeChart(kind, 100);
        SetLimits(x, 0, 9, 10, 100);
        p.SetFlags(graph, 0);
        AppendRun(0, 6);
        ASSERT_EQ(Draw() & 16, 0);
        ASSERT_EQ(History()->valid, 0);
        EXPECT_EQ(Draw(1) & 16, 0);
        EXPECT_EQ(PlotX(0), (Xs{10, 20, 30, 40, 50, 60}));
        DropChart();
    }
}

// History counters that do not fit the ring (a damaged or hostile record)
// draw what the ring holds or nothing, never past it.
TEST_F(PlotAreaTest, HostileHistoryCountersDrawWhatFits) {
    struct Case {
        const char *what;
        int32 total, pending, writeIndex, capacityWord;
        uint32 flags;
    } cases[] = {
        {"pending past the capacity", 50, 1000, 3, 10, 0},
        {"pending past the total", 2, 9, 0, 10, 0},
        {"negative counters", -5, -7, -1, 10, kGraphAutoscaleX | kGraphAutoscaleY},
        {"write index past the capacity", 30, 5, 99, 10, kGraphRedrawAll},
        {"a capacity the ring cannot hold", 30, 30, 0, 1 << 20, kGraphAutoscaleX},
        {"an empty ring", 30, 30, 0, 0, kGraphAutoscaleX},
    };
    for (int32 kind : {kStripChart, kScopeChart, kSweepChart}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + " " + std::to_string(kind));
            MakeChart(kind, 10);
            SetLimits(x, 0, 9, 10, 110);
            AppendRun(0, 10);
            ChartHistory *h = History();
            h->total = c.total;
            h->valid = c.pending;
            h->writeIndex = c.writeIndex;
            std::memcpy(*LoadHandleSlot(&h->buffer), &c.capacityWord, 4);
            p.SetFlags(graph, c.flags);
            EXPECT_EQ(Draw() & 16, 0);
            EXPECT_LE(PlotX(0).size(), 10u);
            for (int v : PlotY(0)) EXPECT_TRUE(v >= 100 && v <= 200) << v;
            DropChart();
        }
    }
}

// A mapping that runs out of memory does not report success: the reply
// keeps 16, and the plot keeps the points it had, which are painted.
TEST_F(PlotAreaTest, AMappingShortOfMemoryIsReported) {
    Wire("[]dbl");
    p.SetHalf(graph, kGraphKindAt, 1);
    WiredValue few("[]dbl", Flat().F64s({0, 50, 100}));
    ASSERT_EQ(StdGraphImmDraw(p.heap, graph, few.Data(), 0, 0, 4), 0);
    ASSERT_EQ(PlotX(0), (Xs{10, 20, 30}));
    std::vector<float64> many(200, 50);
    WiredValue more("[]dbl", Flat().F64s(many));
    RecordDrawClear();
    MMInjectAllocFailures(kMMZoneAZ | kMMZoneDS | kMMInjectThisThread, 1, 1000);
    const int32 reply = StdGraphImmDraw(p.heap, graph, more.Data(), 0, 0, 4);
    MMInjectAllocFailure(0, 0);
    EXPECT_NE(reply & 16, 0);
    EXPECT_EQ(PlotX(0), (Xs{10, 20, 30}));
    // The points kept are painted: the plot's line ends at its third point.
    EXPECT_NE(drawing.Text().find("LineTo 30 100"), std::string::npos) << drawing.Text();
}

// While a zoom drag on the graph is under way (the graph the current track,
// a zoom tool chosen, the band's record the track state), painting the plot
// area frames the band again with the drag pen, after the plots; a pan, a
// drag on another object or a state word of another kind frames nothing.
TEST_F(PlotAreaTest, AZoomDragsBandIsFramedAgainOverThePlots) {
    Wire("[]dbl");
    p.SetHalf(graph, kGraphKindAt, 1);
    WiredValue value("[]dbl", Flat().F64s({0, 50, 100}));
    GraphPens pens{};
    pens.dragPen = [] { return int32(23); };
    struct PensGuard {
        GraphPens saved;
        ~PensGuard() { GraphPensRestoreHooks(saved); }
    } pensGuard{GraphPensSetHooks(pens)};
    CurrentTrackGuard trackGuard;
    struct BandHandle {
        UHandle h = DSNewHClr(int32(sizeof(ZoomBandState)));
        ~BandHandle() { DSDisposeHandle(h); }
    } bandHandle;
    UHandle band = bandHandle.h;
    ASSERT_NE(band, nullptr);
    // Dragged from (150, 80) up and left to (120, 30).
    const ZoomBandState state{150, 80, 120, 30};
    std::memcpy(*band, &state, sizeof state);
    const int32 bandWord = int32(HandleSlot::HandleToSlotValue(band));
    struct Case {
        const char *what;
        int32 tool;
        bool trackGraph;
        int32 stateWord;
        bool wantBand;
    } cases[] = {
        {"zoom rectangle", kZoomRectTool, true, bandWord, true},
        {"X zoom", kZoomXTool, true, bandWord, true},
        {"Y zoom", kZoomYTool, true, bandWord, true},
        {"pan", 1, true, bandWord, false},
        {"zoom in at a point", 6, true, bandWord, false},
        {"another object tracked", kZoomRectTool, false, bandWord, false},
        {"saved flags as the state", kZoomRectTool, true, int32(kGraphAutoscaleX), false},
        {"no state", kZoomRectTool, true, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        p.SetHalf(graph, kGraphPaletteModeAt, c.tool);
        GetSetCurrentTrack(p.heap, c.trackGraph ? graph : area, nullptr, nullptr, 1);
        GetSetCurrentTrackState(c.stateWord, nullptr, 1);
        RecordDrawClear();
        EXPECT_EQ(StdGraphImmDraw(p.heap, graph, value.Data(), 0, 0, 4) & 16, 0);
        const std::string text = drawing.Text();
        const size_t line = text.find("LineTo 30 100");
        const size_t pen = text.rfind("SelectPen 23 ");
        const size_t frame = text.rfind("FrameRect 120 30 150 80");
        ASSERT_NE(line, std::string::npos) << text;
        if (c.wantBand) {
            ASSERT_NE(frame, std::string::npos) << text;
            EXPECT_LT(line, pen) << text;
            EXPECT_LT(pen, frame) << text;
        } else {
            EXPECT_EQ(frame, std::string::npos) << text;
        }
    }
}

// An intensity chart of 10 columns of 3 values, 10 pixels a column: new
// columns go into the bitmap over their cells (row 0 at the bottom, cells
// of 33 pixels); past the window's end a strip chart moves by the columns
// it passed, a scope chart by a whole window, drawing the new page from its
// start; a covered chart keeps its columns pending for the update.
TEST_F(PlotAreaTest, IntensityChartsDrawTheirNewColumnsByMode) {
    struct Case {
        const char *what;
        int32 kind, total, pending;
        uint32 areaFlags;
        float64 wantMin, wantMax;
        int32 wantPending;
        Rect wantBounds;
    } cases[] = {
        {"strip, within the window", kStripIntensityChart, 4, 4, 0, 0, 9, 0, Rect{101, 10, 200, 50}},
        {"strip, past the end", kStripIntensityChart, 14, 4, 0, 4, 13, 0, Rect{101, 60, 200, 110}},
        {"scope, past the end", kScopeIntensityChart, 14, 4, 0, 9, 18, 0, Rect{101, 10, 200, 60}},
        {"sweep, within the window", kSweepIntensityChart, 6, 2, 0, 0, 9, 0, Rect{101, 50, 200, 70}},
        {"scope, covered", kScopeIntensityChart, 4, 4, kFPObjOverlapped, 0, 9, 4, Rect{}},
    };
    // The image manager, for the picture the bitmap is drawn through.
    struct Images {
        Images() { IInit(16); }
        ~Images() { IFinish(); }
    } images;
    Scale(kPartColourScale, 0, 30, 0, 100);
    const int32 rec = ds.Grow(int32(sizeof(IntensityRec)), 4);
    p.SetWord(graph, kGraphSecondValueAt, rec);
    StoreHandleSlot(*ds.ds + rec + offsetof(IntensityRec, bitmap), DSNewHClr(8));
    ASSERT_EQ(BuildColorTable(p.heap, graph), 0);
    SetLimits(y, 0, 3, 200, 100);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        p.SetHalf(graph, kGraphKindAt, c.kind);
        Wire("[,]dbl");
        history = ds.Grow(16, 4);
        p.SetWord(graph, kGraphThirdValueAt, history);
        p.SetWord(graph, kGraphHistoryTypeIDAt, MakeTypeIDFromPtr(p.heap, TD("{i32, i32, i32, [,]dbl}").data()));
        const int32 at = AlignDatum(TD("dbl").data(), 8);
        UHandle ring = DSNewHClr(at + 8 * 30);
        const int32 dims[2] = {10, 3};
        std::memcpy(*ring, dims, 8);
        for (int32 i = 0; i < 30; i++) {
            const float64 v = i;
            std::memcpy(*ring + at + 8 * i, &v, 8);
        }
        StoreHandleSlot(*ds.ds + history + 12, ring);
        ChartHistory *h = History();
        h->total = c.total;
        h->valid = c.pending;
        h->writeIndex = c.total % 10;
        SetLimits(x, 0, 9, 10, 100);
        p.SetFlags(area, c.areaFlags);
        p.SetFlags(graph, 0);
        SetIntensityBounds(reinterpret_cast<IntensityRec *>(*ds.ds + rec), Rect{});
        EXPECT_EQ(Draw() & 16, 0);
        EXPECT_EQ(Limits(x).min, c.wantMin);
        EXPECT_EQ(Limits(x).max, c.wantMax);
        EXPECT_EQ(History()->valid, c.wantPending);
        EXPECT_EQ(IntensityBounds(*reinterpret_cast<IntensityRec *>(*ds.ds + rec)), c.wantBounds);
        DSDisposeHandle(LoadHandleSlot(*ds.ds + history + 12));
        history = 0;
    }
    for (int32 at : {int32(offsetof(IntensityRec, bitmap)), int32(offsetof(IntensityRec, colorTable))})
        if (UHandle hh = LoadHandleSlot(*ds.ds + rec + at)) DSDisposeHandle(hh);
}

}  // namespace
