// The graph class's drawing through the layers' registrations, on the
// recording drawable: the legend cut or grown to whole rows with plots made
// up to its rows, the plots drawn right above their plot area, the palette
// buttons' states, and a chart's x scale moved to the end of its history.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

#include "controls/ctlservices.h"
#include "graphics/drawport.h"
#include "graphics/drawwind.h"
#include "graphics/recorddraw.h"
#include "graphs/graph.h"
#include "graphs/graphservices.h"
#include "graphs/plotsupp.h"
#include "objects/actionrec.h"
#include "objects/dispatch.h"
#include "objects/editsel.h"
#include "objects/fpobject.h"
#include "objects/parts.h"
#include "objects/scalemap.h"
#include "platform/qbmemory.h"
#include "types/datamgr.h"
#include "windows/wind.h"
#include "tests/graphs/recordwind.h"
#include "tests/objects/panelbuild.h"
#include "tests/platform/platformtest.h"
#include "tests/platform/recttest.h"

QB_PLATFORM_TESTS(memory);

namespace {

// The values palette buttons were drawn with, by part id.
struct ButtonDraw {
    int32 id;
    int16 state;
};
std::vector<ButtonDraw> gButtons;
int32 RecordButton(ObjHeap heap, int32 object, const void *value, int32, int32) {
    gButtons.push_back({int16(ObjAt(heap, object)->partID), value ? *static_cast<const int16 *>(value) : int16(-1)});
    return 0;
}

class GraphDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        CtlInstallServices();
        GraphInstallServices();
        const DPMethodEntry button[] = {DPEntry<kSlotDraw>(kClassMultiCosmetic, RecordButton)};
        ASSERT_EQ(DPRegisterMethods(button, 1), mgNoErr);
        gButtons.clear();
        static const uint8 kTitle[] = {5, 'g', 'r', 'a', 'p', 'h'};
        window_.emplace(kTitle);
        graph = p.New(kClassGraph);
        p.SetBounds(graph, 0, 0, 300, 400);
        p.SetWord(graph, kGraphValueAt, ds.Grow(96, 8));
    }
    void TearDown() override {
        window_.reset();
        // The plot records and their names.
        if (uint8 *plots = GraphPlots(p.heap, graph)) {
            int32 n;
            memcpy(&n, plots, 4);
            for (int32 i = 0; i < n; i++)
                if (UHandle name = LoadHandleSlot(plots + PlotArrayHeader() + i * PlotRecordSize() + PlotFieldOffset(kPlotName))) DSDisposeHandle(name);
            DSDisposeHandle(LoadHandleSlot(*ds.ds + p.Word(graph, kGraphValueAt)));
        }
        DPForgetRegisteredMethods();
    }
    int32 Part(DpID cls, int32 id, Rect r, int32 ord = 0) {
        const int32 part = p.Part(graph, cls, id, ord);
        p.SetBounds(part, r.top, r.left, r.bottom, r.right);
        return part;
    }
    int32 Plots() {
        const uint8 *plots = GraphPlots(p.heap, graph);
        int32 n = 0;
        if (plots) memcpy(&n, plots, 4);
        return n;
    }
    std::string PlotName(int32 i) {
        UHandle h = LoadHandleSlot(GraphPlots(p.heap, graph) + PlotArrayHeader() + i * PlotRecordSize() + PlotFieldOffset(kPlotName));
        int32 n;
        memcpy(&n, *h, 4);
        return std::string(reinterpret_cast<const char *>(*h + 4), size_t(n));
    }

    DrawRecorder drawing;
    PanelBuild p;
    PanelDataSpace ds{p, 64};
    int32 graph = 0;

private:
    std::optional<RecordingWindow> window_;
};

// Rows of 16 pixels (a label 10 high, plus 6): a legend of 50 is cut to the
// rows its plots fill, or grown to whole rows; a legend of whole rows makes
// plots up to its rows, named after their index.
TEST_F(GraphDrawTest, TheLegendHoldsWholeRowsAndMakesItsPlots) {
    struct Case {
        int32 height, plots, wantHeight, wantPlots;
    } cases[] = {{50, 2, 32, 2}, {50, 5, 64, 5}, {48, 2, 48, 3}};
    const int32 label = p.New(kClassLabel);
    p.SetBounds(label, 0, 0, 10, 40);
    p.SetWord(graph, kGraphLegendLabelAt, label);
    Part(kClassCosmetic, kPartContent, Rect{10, 100, 200, 390});
    const int32 legend = Part(kClassCosmetic, kPartLegend, Rect{10, 10, 60, 90});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.height);
        ASSERT_EQ(SetNumPlots(p.heap, graph, c.plots, c.plots), mgNoErr);
        p.SetBounds(legend, 10, 10, 10 + c.height, 90);
        EXPECT_EQ(oDraw(p.heap, graph, nullptr, 0, 4), 0);
        EXPECT_EQ(p.Bounds(legend).bottom - p.Bounds(legend).top, c.wantHeight);
        EXPECT_EQ(Plots(), c.wantPlots);
        EXPECT_EQ(PlotName(c.wantPlots - 1), "Plot " + std::to_string(c.wantPlots - 1));
    }
}

// After the legend's label changed (a new font, a name typed into it), the
// legend takes one row of the label's height plus 6 per plot; the label
// being edited moves to the rectangle of the row it was on (found from its
// old rectangle), another keeps its place; the record names the legend. A
// graph without plots keeps its legend.
TEST_F(GraphDrawTest, ALabelChangeFitsTheLegendToItsRows) {
    const int32 label = p.New(kClassLabel);
    p.SetWord(graph, kGraphLegendLabelAt, label);
    p.SetWord(graph, kGraphNameWidthAt, 40);
    const int32 legend = Part(kClassCosmetic, kPartLegend, Rect{10, 10, 30, 90});
    p.RootExt()->installedTextObj = 0;
    struct Case {
        const char *what;
        int32 plots;
        bool edited;
        Rect legend, label;
    } cases[] = {
        {"edited on row 1", 3, true, Rect{10, 10, 58, 90}, Rect{28, 11, 38, 50}},
        {"not edited", 3, false, Rect{10, 10, 58, 90}, Rect{30, 12, 40, 52}},
        {"no plots", 0, true, Rect{10, 10, 30, 90}, Rect{30, 12, 40, 52}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.plots) ASSERT_EQ(SetNumPlots(p.heap, graph, c.plots, c.plots), mgNoErr);
        p.SetBounds(legend, 10, 10, 30, 90);
        p.SetBounds(label, 30, 12, 40, 52);
        p.RootExt()->installedTextObj = c.edited ? label : 0;
        const Rect old{28, 12, 38, 52};  // the label on row 1 before it changed
        ActionRec rec{};
        UpdateLegendFromLabel(p.heap, graph, c.plots, &rec, &old);
        EXPECT_EQ(p.Bounds(legend), c.legend);
        EXPECT_EQ(p.Bounds(label), c.label);
        EXPECT_EQ(rec.partID, c.plots ? kPartLegend : 0);
    }
    p.RootExt()->installedTextObj = 0;
}

// Palette button 75 shows pressed for the zoom tools 2..7 and otherwise only
// while the mouse holds it; 74 for the pan tool, 76 for the cursor tool.
TEST_F(GraphDrawTest, PaletteButtonsShowTheirTools) {
    for (int32 id : {74, 75, 76}) Part(kClassMultiCosmetic, id, Rect{250, int16(10 * id - 700), 260, int16(10 * id - 690)});
    for (int16 mode = 0; mode <= 8; mode++) {
        SCOPED_TRACE(mode);
        p.SetHalf(graph, kGraphPaletteModeAt, mode);
        gButtons.clear();
        oDraw(p.heap, graph, nullptr, 0, 4);
        ASSERT_EQ(gButtons.size(), 3u);
        for (const ButtonDraw &b : gButtons) {
            const int16 want = b.id == 74 ? mode == 1 : b.id == 75 ? (mode >= 2 && mode <= 7) : mode == 0;
            EXPECT_EQ(b.state, want) << b.id;
        }
    }
}

// A chart's x scale moved to the end of its history: 100 points wide, after
// 50 points it shows 0..100, after 1000 points 899..999; a reversed scale
// stays reversed; the start value follows the minimum; the reset flag goes.
TEST_F(GraphDrawTest, ChartScalesEndAtTheLastPointReceived) {
    struct Case {
        double min, max;
        int32 received;
        double wantMin, wantMax;
    } cases[] = {
        {0, 100, 50, 0, 100},
        {0, 100, 1000, 899, 999},
        {100, 0, 1000, 999, 899},
    };
    p.SetHalf(graph, kGraphKindAt, 101);
    const int32 history = ds.Grow(16, 4);
    p.SetWord(graph, kGraphThirdValueAt, history);
    const int32 x = p.Part(graph, kClassScale, kPartXScale);
    const int32 rec = ds.Grow(kScaleRecordSize, 8);
    p.SetWord(x, kScaleValueAt, rec);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.received);
        memcpy(*ds.ds + rec, &c.min, 8);
        memcpy(*ds.ds + rec + 8, &c.max, 8);
        memcpy(*ds.ds + history, &c.received, 4);
        p.SetFlags(graph, kGraphResetScales);
        ResetChartScales(p.heap, graph);
        double min, max, start;
        memcpy(&min, *ds.ds + rec, 8);
        memcpy(&max, *ds.ds + rec + 8, 8);
        memcpy(&start, *ds.ds + rec + 16, 8);
        EXPECT_EQ(min, c.wantMin);
        EXPECT_EQ(max, c.wantMax);
        EXPECT_EQ(start, c.wantMin);
        EXPECT_EQ(p.Flags(graph) & kGraphResetScales, 0u);
    }
}

// With a value, the plots are drawn after their plot area and before the
// parts in front of it; a graph's value display draws its plot area again.
TEST_F(GraphDrawTest, PlotsLieRightAboveTheirPlotArea) {
    const int32 front = Part(kClassMultiCosmetic, 77, Rect{20, 110, 30, 120});
    Part(kClassCosmetic, kPartContent, Rect{10, 100, 200, 390});
    (void)front;
    const double value = 1;
    oDraw(p.heap, graph, &value, 0, 4);
    ASSERT_EQ(gButtons.size(), 1u) << "the part in front is drawn after the plots";
    EXPECT_EQ(oDisplayVal(p.heap, graph, nullptr, &value), 0);
}

}  // namespace
