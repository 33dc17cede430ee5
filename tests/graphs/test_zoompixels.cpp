// A zoomed graph on the 24, 16 and 8-bit screens of tests/withx.sh: a sine
// of 77 points drawn over the plot area, then the X range zoomed to its
// middle half by a band of the whole height; the line is drawn again at the
// zoomed scale (half a period across the whole width: the crest at the
// left edge, the zero crossing in the middle, the trough at the right
// edge), and not where the crest was before.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "controls/ctlservices.h"
#include "graphics/drawwind.h"
#include "graphs/graph.h"
#include "graphs/graphservices.h"
#include "graphs/graphsettings.h"
#include "graphs/linmap.h"
#include "graphs/plotfields.h"
#include "graphs/plotsup2.h"
#include "graphs/plotsupp.h"
#include "graphs/stdgraph.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/parts.h"
#include "objects/scalemap.h"
#include "platform/qbmemory.h"
#include "types/datamgr.h"
#include "types/tdtable.h"
#include "tests/controls/typedpanel.h"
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

class ZoomPixels : public XPortScreens {
protected:
    void SetUp() override {
        XPortScreens::SetUp();
        CtlInstallServices();
        GraphInstallServices();
        t = std::make_unique<TypedPanel>(p);
    }
    void TearDown() override {
        if (priv) DeflateData(gTDTable[kGraphPrivateTD], t->At(priv), t->At(priv) + DataSize(gTDTable[kGraphPrivateTD]));
        if (graph)
            if (const ImageID pixmap = ImageID(ObjField<be32>(p.heap, graph, kGraphImageAt))) IRelease(pixmap);
        sine.reset();
        t.reset();
        DPForgetRegisteredMethods();
        XPortScreens::TearDown();
    }
    // A waveform graph: plot area 10..86 x 10..54 inside, X 0..76 on pixels
    // 10..86, Y -1.1..1.1 on pixels 54..10, no grid, its plot blue.
    void MakeGraph() {
        graph = t->Add(kClassGraph, "[]dbl", Rect{0, 0, kHeight, kWidth}).ddo;
        p.SetHalf(graph, kGraphKindAt, 1);
        priv = t->Private(DataSize(gTDTable[kGraphPrivateTD]), 8);
        ObjField<be32>(p.heap, graph, kGraphValueAt) = priv;
        ObjField<be32>(p.heap, graph, kGraphXGridColorAt) = int32(kDColorNone);
        ObjField<be32>(p.heap, graph, kGraphYGridColorAt) = int32(kDColorNone);
        area = p.Part(graph, kClassCosmetic, kPartContent);
        p.SetBounds(area, 9, 9, 55, 87);
        ObjAt<CosmeticRec>(p.heap, area)->fore = kWhite;
        ObjAt<CosmeticRec>(p.heap, area)->back = kWhite;
        x = Scale(kPartXScale, 0, 76, 10, 86);
        y = Scale(kPartYScale, -1.1, 1.1, 54, 10);
        ASSERT_EQ(SetNumPlots(p.heap, graph, 1, 1), mgNoErr);
        uint8 *rec = PlotArrayRecord(GraphPlotArray(p.heap, graph), 0);
        const uint32 colour = kLine;
        std::memcpy(rec + PlotRecordLayout().lineColor, &colour, 4);
    }
    int32 Scale(int32 id, float64 min, float64 max, int16 pixStart, int16 pixEnd) {
        const int32 part = p.Part(graph, kClassScale, id, 0);
        const int32 ref = t->Private(kScaleRecordSize, 8);
        ObjField<be32>(p.heap, part, kScaleValueAt) = ref;
        EXPECT_TRUE(PutScaleData(p.heap, ref, LinearScale(min, max, pixStart, pixEnd)));
        return part;
    }
    // One period of a sine over points 0..76, the graph's value.
    void MakeSine() {
        std::vector<float64> v;
        for (int32 i = 0; i <= 76; i++) v.push_back(std::sin(2 * M_PI * i / 76.0));
        Flat flat;
        flat.F64s(v);
        sine = std::make_unique<WiredValue>("[]dbl", flat);
    }
    int32 Display() {
        ScopedValue<WindHandle> window(gCurWind, Handle());
        return StdGraphImmDraw(p.heap, graph, sine->Data(), 0, 0, 4);
    }
    bool ColumnHas(int32 h, int32 top, int32 bottom, DColor c) {
        const uint32_t want = Reading(c);
        for (int32 v = top; v < bottom; v++)
            if (At(h, v) == want) return true;
        return false;
    }

    PanelBuild p;
    std::unique_ptr<TypedPanel> t;
    int32 graph = 0, priv = 0, area = 0, x = 0, y = 0;
    std::unique_ptr<WiredValue> sine;
};

TEST_P(ZoomPixels, AZoomedSineFillsThePlotArea) {
    ASSERT_TRUE(Start(GetParam()));
    GraphSettings settings{};
    settings.offscreenUpdates = [] { return int32(0); };
    ScopedHooks<GraphSettings> noPixmap(GraphSettingsSetHooks, GraphSettingsRestoreHooks, settings);
    MakeGraph();
    MakeSine();
    FillRaw(Rect{10, 10, 54, 86}, kWhite);
    Display();
    // Unzoomed: the crest (row 12) at a quarter of the width, the trough
    // (row 52) at three quarters.
    EXPECT_TRUE(ColumnHas(29, 10, 15, kLine));
    EXPECT_TRUE(ColumnHas(67, 49, 54, kLine));

    // The band over pixels 29..67 (values 19..57), the whole height, zooms
    // X to half a period and leaves Y.
    ASSERT_EQ(ZoomToPixelRect(p.heap, graph, Point{10, 29}, Point{54, 67}, -1), 0);
    ScaleData s{};
    ASSERT_TRUE(GetScaleData(p.heap, ScaleDataRef(p.heap, x), &s));
    EXPECT_NEAR(s.min, 19, 1e-9);
    EXPECT_NEAR(s.max, 57, 1e-9);
    FillRaw(Rect{10, 10, 54, 86}, kWhite);
    Display();
    // Now the crest is at the left edge, the zero crossing (row 32) in the
    // middle and the trough at the right edge; nothing of the old drawing
    // is left at the old crest.
    EXPECT_TRUE(ColumnHas(10, 10, 15, kLine));
    EXPECT_TRUE(ColumnHas(48, 28, 37, kLine));
    EXPECT_TRUE(ColumnHas(85, 49, 54, kLine));
    EXPECT_FALSE(ColumnHas(29, 10, 15, kLine)) << "the line moved with the zoom";
}

const XPortScreen kColourScreens[] = {kXPortScreens[0], kXPortScreens[1], kXPortScreens[2]};
INSTANTIATE_TEST_SUITE_P(Screens, ZoomPixels, ::testing::ValuesIn(kColourScreens), ScreenParamName);

}  // namespace
