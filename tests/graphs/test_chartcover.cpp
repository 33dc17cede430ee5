// A strip chart in a real window of the test server, half of which another
// client's window covers while the chart takes three updates, at 24, 16
// and 8 bits: once the cover goes, the expose reaches the window's update,
// whose graph Draw method repaints the chart, and the plot area shows
// exactly what the same chart shows in a window never covered. It holds
// whether the chart scrolls through its ring pixmap or moves the window's
// own pixels ("scrollingStripCharts"), which cannot copy what another
// window hides.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controls/ctlservices.h"
#include "graphics/colormap.h"
#include "graphs/graph.h"
#include "graphs/graphservices.h"
#include "graphs/graphsettings.h"
#include "graphs/graphsup.h"
#include "graphs/linmap.h"
#include "graphs/plotfields.h"
#include "graphs/plotsup2.h"
#include "graphs/plotsupp.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/parts.h"
#include "objects/scalemap.h"
#include "platform/qbmemory.h"
#include "types/chartaccum.h"
#include "types/datamgr.h"
#include "types/tdtable.h"
#include "windows/windupdate.h"
#include "tests/controls/typedpanel.h"
#include "tests/graphs/showngraph.h"
#include "tests/graphs/linearscale.h"
#include "tests/objects/panelbuild.h"
#include "tests/platform/scopedhooks.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/windows/looptest.h"
#include "tests/graphics/colormaptest.h"

namespace {

constexpr DColor kLine = 0x0000FF, kPlotBack = 0xFFFFFF;
constexpr int16 kWidth = 96, kHeight = 64;
// The plot area's inside: 10..86 x 10..54.
constexpr Rect kInner = {10, 10, 54, 86};

struct Screen {
    const char *name;
    int screen;
    XScreenSpec spec;
};

class CoveredChart : public LoopTest, public ::testing::WithParamInterface<Screen> {
protected:
    StartOn StartScreen() const override { return {GetParam().screen, GetParam().spec}; }
    void SetUp() override {
        LoopTest::SetUp();
        ASSERT_TRUE(OpenPixelReader());
        // The application's colours and palette, as the program sets them.
        ASSERT_NO_FATAL_FAILURE(appColors_.Load());
        ASSERT_EQ(DSetAppColors(appColors_.colors, appColors_.palette, nullptr), 0);
        CtlInstallServices();
        GraphInstallServices();
        p.emplace();
        t = std::make_unique<TypedPanel>(*p);
    }
    void TearDown() override {
        for (const Chart &c : charts_) {
            DeflateData(gTDTable[kGraphPrivateTD], t->At(c.priv), t->At(c.priv) + DataSize(gTDTable[kGraphPrivateTD]));
            DSDisposeHandle(LoadHandleSlot(t->At(c.history + 12)));
            if (const ImageID pixmap = ImageID(ObjField<be32>(p->heap, c.graph, kGraphImageAt))) IRelease(pixmap);
        }
        gShownGraphs.clear();
        if (cover_) XDestroyWindow(display(), cover_);
        t.reset();
        p.reset();
        DPForgetRegisteredMethods();
        if (appColors_.app != kNoRsrcFile) appColors_.Release();
        LoopTest::TearDown();
    }

    struct Chart {
        WindHandle window = nullptr;
        int32 graph = 0, priv = 0, history = 0, x = 0;
    };

    int32 Scale(int32 graph, int32 id, float64 min, float64 max, int16 pixStart, int16 pixEnd) {
        const int32 part = p->Part(graph, kClassScale, id, 0);
        const int32 ref = t->Private(kScaleRecordSize, 8);
        ObjField<be32>(p->heap, part, kScaleValueAt) = ref;
        EXPECT_TRUE(PutScaleData(p->heap, ref, LinearScale(min, max, pixStart, pixEnd)));
        return part;
    }
    // A strip chart of 0..9 on a plot area whose inside is kInner, a blue
    // line, no grid, its history a ring of 100 points, in a window of its
    // own at (left, 100) on the screen, shown and drawn. The plot area is a
    // cosmetic without an image (the built-in images are not made here), so
    // only the chart's own drawing paints it: the ring pixmap keeps its
    // first contents where no stripe has been painted yet, in every window
    // alike.
    Chart MakeChart(int16 left) {
        Chart c;
        c.window = MakeWindow(kWStyleDocWindow, Rect{100, left, int16(100 + kHeight), int16(left + kWidth)}, false);
        if (!c.window) return c;
        WSetEventProc(c.window, DrawShownGraph);
        const TypedPanel::Control control = t->Add(kClassGraph, "dbl", Rect{0, 0, kHeight, kWidth});
        c.graph = control.ddo;
        p->SetHalf(c.graph, kGraphKindAt, kStripChart);
        c.priv = t->Private(DataSize(gTDTable[kGraphPrivateTD]), 8);
        ObjField<be32>(p->heap, c.graph, kGraphValueAt) = c.priv;
        ObjField<be32>(p->heap, c.graph, kGraphXGridColorAt) = int32(kDColorNone);
        ObjField<be32>(p->heap, c.graph, kGraphYGridColorAt) = int32(kDColorNone);
        const int32 area = p->Part(c.graph, kClassCosmetic, kPartContent);
        p->SetBounds(area, kInner.top - 1, kInner.left - 1, kInner.bottom + 1, kInner.right + 1);
        ObjAt<CosmeticRec>(p->heap, area)->fore = kPlotBack;
        ObjAt<CosmeticRec>(p->heap, area)->back = kPlotBack;
        c.x = Scale(c.graph, kPartXScale, 0, 9, kInner.left, kInner.right);
        Scale(c.graph, kPartYScale, 0, 100, kInner.bottom, kInner.top);
        EXPECT_EQ(SetNumPlots(p->heap, c.graph, 1, 1), mgNoErr);
        const uint32 colour = kLine;
        std::memcpy(PlotArrayRecord(GraphPlotArray(p->heap, c.graph), 0) + PlotRecordLayout().lineColor, &colour, 4);
        c.history = t->Private(16, 4);
        ObjField<be32>(p->heap, c.graph, kGraphThirdValueAt) = c.history;
        const int32 capacity = 100;
        UHandle ring = DSNewHClr(RingOffset() + 8 * capacity);
        EXPECT_NE(ring, nullptr);
        if (ring) std::memcpy(*ring, &capacity, 4);
        StoreHandleSlot(t->At(c.history + 12), ring);
        charts_.push_back(c);
        gShownGraphs[c.window] = ShownGraph{p->heap, t.get(), control};
        WInvalRect(c.window, &(*c.window)->localRect);
        Settle();
        return c;
    }
    static int32 RingOffset() { return AlignDatum(TD("dbl").data(), 4); }

    // One update of the chart: five new points displayed, as the panel's
    // value display draws them, then the loop serves what X answers.
    void Update(const Chart &c) {
        std::vector<float64> v = {10, 90, 10, 90, 10};
        VectorAccum(8, RingOffset(), v.data(), int32(v.size()), reinterpret_cast<ChartHistory *>(t->At(c.history)));
        WPortSave port;
        WSetup(c.window, &port);
        StdGraphImmDraw(p->heap, c.graph, nullptr, 0, 0, 4);
        WRestore(&port);
        Settle();
    }

    // Another client's window over the right half of the chart's window.
    void Cover(const Chart &c) {
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(display(), (*c.window)->xWindow, DefaultRootWindow(display()), 0, 0, &x, &y, &child);
        XSetWindowAttributes a{};
        a.override_redirect = True;
        a.background_pixel = BlackPixel(display(), DefaultScreen(display()));
        cover_ = XCreateWindow(display(), DefaultRootWindow(display()), x + kWidth / 2, y - 10, kWidth, kHeight + 20,
                               0, CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
        XMapRaised(display(), cover_);
        XSync(display(), False);
        Settle();
    }
    void Uncover() {
        XDestroyWindow(display(), cover_);
        cover_ = 0;
        XSync(display(), False);
        Settle();
    }

    // The plot area's inside as colours (8 bits: through the program's own
    // colormap).
    std::vector<uint32_t> Inside(const Chart &c) {
        return Pixels((*c.window)->xWindow, kInner.left, kInner.top, unsigned(kInner.right - kInner.left),
                      unsigned(kInner.bottom - kInner.top), GetParam().spec.depth == 8 ? gColormap : 0);
    }

    std::optional<PanelBuild> p;
    std::unique_ptr<TypedPanel> t;
    std::vector<Chart> charts_;
    Window cover_ = 0;
    SavedColorState savedColors_;
    AppColorResources appColors_;
};

// The inside as text for a failure's message: '.' for white, '#' for the
// line's blue, '0' for black, '?' for anything else.
std::string Art(const std::vector<uint32_t> &pixels) {
    const int width = kInner.right - kInner.left;
    std::string art;
    for (size_t i = 0; i < pixels.size(); i++) {
        art += pixels[i] == 0xFFFFFF ? '.' : pixels[i] == kLine ? '#' : pixels[i] == 0 ? '0' : '?';
        if (int(i % size_t(width)) == width - 1) art += '\n';
    }
    std::map<uint32_t, int> seen;
    for (uint32_t px : pixels) seen[px]++;
    char hex[32];
    for (const auto &[px, n] : seen) {
        std::snprintf(hex, sizeof hex, "%06x:%d ", unsigned(px), n);
        art += hex;
    }
    return art;
}

TEST_P(CoveredChart, ShowsWhatAnUncoveredOneShowsOnceUncovered) {
    for (int32 scrollWindow : {0, 1}) {
        SCOPED_TRACE(scrollWindow ? "moving window pixels" : "through the ring pixmap");
        GraphSettings settings{};
        settings.scrollingStripCharts = scrollWindow ? [] { return int32(1); } : [] { return int32(0); };
        ScopedHooks<GraphSettings> mode(GraphSettingsSetHooks, GraphSettingsRestoreHooks, settings);
        const Chart open = MakeChart(int16(20 + 240 * scrollWindow));
        const Chart covered = MakeChart(int16(140 + 240 * scrollWindow));
        ASSERT_NE(covered.window, nullptr);
        ASSERT_EQ((*covered.window)->localRect.top, 0);
        ASSERT_EQ((*covered.window)->localRect.left, 0);
        Cover(covered);
        for (int32 update = 0; update < 3; update++) {
            Update(open);
            Update(covered);
        }
        Uncover();
        ScaleData s{};
        ASSERT_TRUE(GetScaleData(p->heap, ScaleDataRef(p->heap, covered.x), &s));
        EXPECT_NEAR(s.max, 14, 0.2) << "scrolled to the newest point";
        const std::vector<uint32_t> want = Inside(open), got = Inside(covered);
        ASSERT_EQ(want.size(), size_t((kInner.right - kInner.left) * (kInner.bottom - kInner.top)));
        ASSERT_EQ(got.size(), want.size());
        // The zigzag runs across the whole width of the uncovered chart,
        // and the covered one shows every pixel alike.
        const int width = kInner.right - kInner.left, height = kInner.bottom - kInner.top;
        for (int h = 2; h < width; h += 6) {
            bool line = false;
            for (int v = 0; v < height; v++) line = line || want[size_t(v * width + h)] == kLine;
            EXPECT_TRUE(line) << "column " << h << "\n" << Art(want);
        }
        std::string wrong;
        for (int v = 0; v < height; v++)
            for (int h = 0; h < width; h++)
                if (got[size_t(v * width + h)] != want[size_t(v * width + h)] && wrong.size() < 80)
                    wrong += " (" + std::to_string(h + kInner.left) + "," + std::to_string(v + kInner.top) + ")";
        EXPECT_EQ(wrong, "") << "uncovered:\n" << Art(want) << "covered:\n" << Art(got);
    }
}

const Screen kScreens[] = {{"bits24", 0, kScreen24}, {"bits16", 1, kScreen16}, {"bits8", 2, kScreen8}};
INSTANTIATE_TEST_SUITE_P(Screens, CoveredChart, ::testing::ValuesIn(kScreens),
                         [](const ::testing::TestParamInfo<Screen> &info) { return std::string(info.param.name); });

}  // namespace
