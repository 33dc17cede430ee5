// Charts whose panel shows nothing, after the whole platform start-up on the
// test server: on a closed panel (drawn into the closed panel's window,
// which has no X window) and on a panel whose window is hidden, a chart
// decides what its drawing decides but maps and paints nothing. Strip,
// scope and sweep charts (one plot or two, X and Y autoscaled or not,
// transparent or covered plot areas, reversed X scales) get seeded random
// histories and X ranges written through property access and new points
// displayed, each alike into a chart drawn the general way on a target that
// records what it is given; after every step the history read back, the
// scales, the history's counters and the graph's flags are the same, and
// once the panel opens its window shows the same picture, before and after
// more points arrive.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "controls/attr.h"
#include "controls/ctlservices.h"
#include "controls/displayval.h"
#include "graphics/recorddraw.h"
#include "graphs/grafattr.h"
#include "graphs/graph.h"
#include "graphs/graphservices.h"
#include "graphs/linmap.h"
#include "graphs/plotfields.h"
#include "graphs/plotsup2.h"
#include "graphs/plotsupp.h"
#include "objects/ddopath.h"
#include "objects/dispatch.h"
#include "objects/objpath.h"
#include "objects/fpobject.h"
#include "objects/parts.h"
#include "objects/scalemap.h"
#include "platform/qbmemory.h"
#include "types/chartaccum.h"
#include "types/datamgr.h"
#include "types/tdtable.h"
#include "windows/windupdate.h"
#include "tests/controls/propvalue.h"
#include "tests/controls/typedpanel.h"
#include "tests/graphs/showngraph.h"
#include "tests/graphs/linearscale.h"
#include "tests/objects/panelbuild.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/windows/looptest.h"

namespace {

constexpr int16 kWidth = 96, kHeight = 64;
// The plot area's inside: 10..86 x 10..54.
constexpr Rect kInner = {10, 10, 54, 86};
// The properties of a chart past the common ones: its history, and the
// range of its X axis (the axis cluster starts at 14, its scale items at 5).
constexpr int32 kHistoryProperty = 12 + 58;
constexpr int32 kXRangeProperty = 12 + 14 + kAxisInfoScaleItems + kScaleInfoRange - 1;
constexpr DColor kLines[] = {0x0000FF, 0xFF0000};

// What happens to the chart while its panel shows nothing: its history
// written, its X range written ({minimum, maximum, increment}), new points
// appended and displayed.
enum StepKind { kWriteHistory, kWriteRange, kAppend };
const char *const kStepNames[] = {"history", "range", "append"};
struct Step {
    StepKind kind;
    std::vector<float64> values;
};

// One round: a chart and its steps, then the points appended once its
// panel is open. Values are per point, one per plot.
struct Round {
    int32 kind = 103, capacity = 10, plots = 1;
    float64 xMax = 9;
    bool reversed = false, autoX = false, autoY = false, transparent = false, covered = false;
    std::vector<Step> steps;
    std::vector<std::vector<float64>> appends;
};

// Where the chart is drawn while its panel shows nothing: the general way on
// a target that records it, into the closed panel's window, into a hidden
// window.
enum Way { kRecorded, kClosed, kHidden };
const char *const kWayNames[] = {"recorded", "closed", "hidden"};

// What the chart shows of itself after a step.
struct State {
    // The history's bytes: its values may be not-a-number.
    std::vector<uint8> history;
    std::vector<uint8> xScale, yScale;
    std::string scales;  // the limits, for a failure's message
    int32 counters[3] = {};
    uint32 flags = 0;
    int32 plots = 0, stripOffset = 0;
    bool pixmap = false;
    // Each plot's mapped points, and the plot area's pixels, once shown.
    std::vector<std::vector<int16>> mapped;
    std::vector<uint32_t> pixels;
};

class ClosedChart : public LoopTest {
protected:
    void SetUp() override {
        LoopTest::SetUp();
        ASSERT_TRUE(OpenPixelReader());
        CtlInstallServices();
        GraphInstallServices();
    }
    void TearDown() override {
        ForgetPanel();
        gShownGraphs.clear();
        DPForgetRegisteredMethods();
        DisplayDisposeClosedWindow();
        LoopTest::TearDown();
    }

    // A new panel that shows a chart of the round at (0, 0): X scale
    // 0..xMax on the inside's width, Y 0..100 on its height, no grid, no
    // plot drawn before, a history ring of the round's capacity.
    void MakeChart(const Round &r) {
        ForgetPanel();
        p.emplace();
        t = std::make_unique<TypedPanel>(*p);
        const char *type = r.plots == 1 ? "dbl" : "{dbl, dbl}";
        control = t->Add(kClassGraph, type, Rect{0, 0, kHeight, kWidth});
        graph = control.ddo;
        // The panel shows this chart alone.
        ObjAt<FrontPanelObj>(p->heap, p->root)->objects = p->List({control.dco});
        p->SetHalf(graph, kGraphKindAt, int16(r.kind));
        priv = t->Private(DataSize(gTDTable[kGraphPrivateTD]), 8);
        ObjField<be32>(p->heap, graph, kGraphValueAt) = priv;
        ObjField<be32>(p->heap, graph, kGraphXGridColorAt) = int32(kDColorNone);
        ObjField<be32>(p->heap, graph, kGraphYGridColorAt) = int32(kDColorNone);
        const int32 area = p->Part(graph, kClassCosmetic, kPartContent);
        p->SetBounds(area, kInner.top - 1, kInner.left - 1, kInner.bottom + 1, kInner.right + 1);
        ObjAt<CosmeticRec>(p->heap, area)->fore = 0xFFFFFF;
        ObjAt<CosmeticRec>(p->heap, area)->back = r.transparent ? kDColorNone : 0xFFFFFF;
        if (r.covered) p->SetFlags(area, p->Flags(area) | kFPObjOverlapped);
        x = Scale(kPartXScale, r.xMax, r.reversed ? kInner.right : kInner.left, r.reversed ? kInner.left : kInner.right);
        y = Scale(kPartYScale, 100, kInner.bottom, kInner.top);
        ASSERT_EQ(SetNumPlots(p->heap, graph, r.plots, r.plots), mgNoErr);
        for (int32 k = 0; k < r.plots; k++) {
            const uint32 colour = kLines[k];
            std::memcpy(PlotArrayRecord(GraphPlotArray(p->heap, graph), k) + PlotRecordLayout().lineColor, &colour, 4);
        }
        const std::string element = r.plots == 1 ? "dbl" : "{dbl, dbl}";
        ObjField<be32>(p->heap, graph, kGraphHistoryTypeIDAt) = t->Type(("{i32, i32, i32, []" + element + "}").c_str());
        history = t->Private(16, 4);
        ObjField<be32>(p->heap, graph, kGraphThirdValueAt) = history;
        elementSize = 8 * r.plots;
        ringOffset = AlignDatum(TD(element.c_str()).data(), 4);
        UHandle ring = DSNewHClr(ringOffset + elementSize * r.capacity);
        ASSERT_NE(ring, nullptr);
        std::memcpy(*ring, &r.capacity, 4);
        StoreHandleSlot(t->At(history + 12), ring);
        p->SetFlags(graph, (p->Flags(graph) & ~kGraphRedrawAll) | (r.autoX ? kGraphAutoscaleX : 0) |
                               (r.autoY ? kGraphAutoscaleY : 0));
    }
    int32 Scale(int32 id, float64 max, int16 pixStart, int16 pixEnd) {
        const int32 part = p->Part(graph, kClassScale, id, 0);
        const int32 ref = t->Private(kScaleRecordSize, 8);
        ObjField<be32>(p->heap, part, kScaleValueAt) = ref;
        EXPECT_TRUE(PutScaleData(p->heap, ref, LinearScale(0, max, pixStart, pixEnd)));
        return part;
    }
    // The chart's data and pixmap go, then its panel.
    void ForgetPanel() {
        if (graph) {
            DeflateData(gTDTable[kGraphPrivateTD], t->At(priv), t->At(priv) + DataSize(gTDTable[kGraphPrivateTD]));
            DSDisposeHandle(LoadHandleSlot(t->At(history + 12)));
            if (const ImageID pixmap = ImageID(ObjField<be32>(p->heap, graph, kGraphImageAt))) IRelease(pixmap);
            graph = 0;
        }
        t.reset();
        p.reset();
    }

    // Runs step with the port the way gives a panel that shows nothing: the
    // closed panel's window, on a target that records (what it is given is
    // no pixels, as in a window without pixels) or as the program has it;
    // the hidden window.
    template <typename F>
    void Unseen(Way way, WindHandle hidden, F step) {
        WPortSave port{};
        WSetup(way == kHidden ? hidden : DisplayClosedWindow(), &port);
        if (way == kRecorded) {
            DrawRecorder recorder;
            RecordDrawSetAnswers(24, 0, 0);
            step();
        } else {
            step();
        }
        WRestore(&port);
    }

    // A property written, the way gives: the program's property access on
    // a panel that shows nothing, or its road (the chart's path from the
    // panel root, the write action down it) on a target that records.
    void WriteProperty(Way way, WindHandle hidden, PropValue &v, int32 index) {
        if (way == kRecorded) {
            Unseen(way, hidden, [&] {
                PathScope scope;
                ASSERT_TRUE(scope.ok());
                AttrParams write = v.Block(0, 1);
                ASSERT_EQ(MakePathToDDO(p->heap, graph, scope.seg(), &write.hidden, &write.greyed), 1);
                write.index = index;
                ActionRec rec;
                rec.attr = &write;
                oDoit(p->heap, p->root, scope.seg(), kActWriteProperty, &rec);
                EXPECT_EQ(write.err, 0);
            });
            return;
        }
        MgErr err = mgErrArg;
        DoDDOAttrCall(p->heap, graph, v.Map(), 0, 0, 1, index, v.Data(), &err);
        EXPECT_EQ(err, mgNoErr);
    }

    void Take(Way way, WindHandle hidden, const Step &step, int32 plots) {
        switch (step.kind) {
        case kWriteHistory: {
            PropValue in(plots == 1 ? "[]dbl" : "[]{dbl, dbl}");
            const int32 n = int32(step.values.size()) / plots;
            ASSERT_EQ(ArrayResize(ArrayElement(in.Type()), 1, in.Data(), &n), mgNoErr);
            if (n > 0)
                std::memcpy(*in.Array() + AlignDatum(ArrayElement(in.Type()), 4), step.values.data(),
                            step.values.size() * 8);
            WriteProperty(way, hidden, in, kHistoryProperty);
            break;
        }
        case kWriteRange: {
            PropValue range("{dbl, dbl, dbl}");
            for (int32 i = 0; i < 3; i++) range.Put(8 * i, step.values[size_t(i)]);
            WriteProperty(way, hidden, range, kXRangeProperty);
            break;
        }
        case kAppend:
            Append(step.values, plots);
            Unseen(way, hidden, [&] { oDisplayVal(p->heap, graph, nullptr, t->Operand(control)); });
            break;
        }
    }
    void Append(const std::vector<float64> &values, int32 plots) {
        VectorAccum(elementSize, ringOffset, values.data(), int32(values.size()) / plots,
                    reinterpret_cast<ChartHistory *>(t->At(history)));
    }

    State Observe(int32 plots) {
        State s;
        PropValue out(plots == 1 ? "[]dbl" : "[]{dbl, dbl}");
        MgErr err = mgErrArg;
        DoDDOAttrCall(p->heap, graph, out.Map(), 0, 1, 1, kHistoryProperty, out.Data(), &err);
        EXPECT_EQ(err, mgNoErr);
        if (UHandle h = out.Array()) {
            int32 n = 0;
            std::memcpy(&n, *h, 4);
            const UPtr first = *h + AlignDatum(ArrayElement(out.Type()), 4);
            s.history.assign(first, first + 8 * n * plots);
        }
        for (auto [part, bytes] : {std::pair{x, &s.xScale}, std::pair{y, &s.yScale}}) {
            const UPtr rec = t->At(ObjField<be32>(p->heap, part, kScaleValueAt));
            bytes->assign(rec, rec + kScaleRecordSize);
            ScaleData d{};
            GetScaleData(p->heap, ScaleDataRef(p->heap, part), &d);
            s.scales += std::to_string(d.min) + ".." + std::to_string(d.max) + " from " + std::to_string(d.start) +
                        " by " + std::to_string(d.inc) + "; ";
        }
        std::memcpy(s.counters, t->At(history), 12);
        s.flags = p->Flags(graph);
        s.stripOffset = ObjField<be32>(p->heap, graph, kGraphStripOffsetAt);
        s.pixmap = ObjField<be32>(p->heap, graph, kGraphImageAt) != 0;
        const UHandle array = GraphPlotArray(p->heap, graph);
        s.plots = PlotArrayCount(array);
        for (int32 k = 0; k < s.plots; k++) {
            const uint8 *rec = PlotArrayRecord(GraphPlotArray(p->heap, graph), k);
            const int16 *px = nullptr, *py = nullptr;
            int32 n = 0, mapped = 0;
            std::memcpy(&mapped, rec + PlotRecordLayout().mapped, 4);
            std::vector<int16> points;
            if (PlotPixels(rec, &px, &py, &n))
                for (int32 i = 0; i < std::min(n, mapped); i++) points.insert(points.end(), {px[i], py[i]});
            s.mapped.push_back(points);
        }
        return s;
    }

    std::vector<uint32_t> Inside(WindHandle w) {
        return Pixels((*w)->xWindow, kInner.left, kInner.top, unsigned(kInner.right - kInner.left),
                      unsigned(kInner.bottom - kInner.top));
    }

    // The round's steps the way given, then the panel opened in a window
    // of its own and the round's points appended while it shows; the
    // state after each step.
    std::vector<State> Run(const Round &r, Way way) {
        std::vector<State> seen;
        MakeChart(r);
        const Rect at{100, 20, int16(100 + kHeight), int16(20 + kWidth)};
        WindHandle hidden = nullptr;
        if (way == kHidden) {
            hidden = WCreate(kWStyleDocWindow, "Hidden"_ps, DrawShownGraph, &at, 0, 0, 0);
            EXPECT_NE(hidden, nullptr);
            p->RootExt()->window = reinterpret_cast<UHandle>(hidden);
        }
        for (const Step &step : r.steps) {
            Take(way, hidden, step, r.plots);
            State s = Observe(r.plots);
            if (way == kRecorded) {
                // The general drawing maps what the window shows.
                if (step.kind == kWriteHistory && s.counters[0] > 0 && !r.covered)
                    EXPECT_TRUE(!s.mapped.empty() && !s.mapped[0].empty());
            } else {
                for (const std::vector<int16> &points : s.mapped) EXPECT_TRUE(points.empty()) << "nothing was mapped";
            }
            seen.push_back(s);
        }
        // The panel opens: its window shows and its update draws the chart.
        WindHandle window = hidden;
        if (window) {
            gShownGraphs[window] = ShownGraph{p->heap, t.get(), control};
            WShow(window);
        } else {
            window = MakeWindow(kWStyleDocWindow, at, false);
            WSetEventProc(window, DrawShownGraph);
            gShownGraphs[window] = ShownGraph{p->heap, t.get(), control};
            p->RootExt()->window = reinterpret_cast<UHandle>(window);
            WInvalRect(window, &(*window)->localRect);
        }
        Settle();
        State opened = Observe(r.plots);
        opened.pixels = Inside(window);
        seen.push_back(opened);
        for (const std::vector<float64> &a : r.appends) {
            Append(a, r.plots);
            WPortSave port{};
            WSetup(window, &port);
            oDisplayVal(p->heap, graph, nullptr, t->Operand(control));
            WRestore(&port);
            Settle();
            State s = Observe(r.plots);
            s.pixels = Inside(window);
            seen.push_back(s);
        }
        p->RootExt()->window = nullptr;
        gShownGraphs.erase(window);
        ForgetPanel();
        if (hidden) WDestroy(hidden);
        else Settle();
        return seen;
    }

    std::optional<PanelBuild> p;
    std::unique_ptr<TypedPanel> t;
    TypedPanel::Control control;
    int32 graph = 0, priv = 0, history = 0, x = 0, y = 0, elementSize = 8, ringOffset = 8;
};

// Values on and around the Y scale, now and then not a number.
float64 RandomValue(std::mt19937 &rng) {
    if (rng() % 25 == 0) return std::nan("");
    return float64(int32(rng() % 1401) - 200) / 10;
}

TEST_F(ClosedChart, DecidesWhatTheGeneralDrawingDecidesAndShowsTheSameOnceOpened) {
    std::mt19937 rng(1237);
    for (int32 round = 0; round < 12; round++) {
        Round r;
        r.kind = 101 + round % 3;
        r.capacity = 5 + int32(rng() % 60);
        r.plots = 1 + int32(rng() % 2);
        r.xMax = float64(4 + rng() % 100);
        r.reversed = rng() % 4 == 0;
        r.autoX = rng() % 3 == 0;
        r.autoY = rng() % 2 == 0;
        r.transparent = rng() % 4 == 0;
        r.covered = rng() % 4 == 0;
        // A history written first, then histories, X ranges and new points
        // in any order. A range lies anywhere (now and then between whole
        // points), or around the newest point, a width or more past 0,
        // where a sweep chart steps back a page to draw.
        const int32 steps = 1 + int32(rng() % 6);
        int32 total = 0;
        for (int32 i = 0; i < steps; i++) {
            const uint32 pick = i == 0 ? 0 : rng() % 3;
            Step step{pick == 0 ? kWriteHistory : pick == 1 ? kWriteRange : kAppend, {}};
            if (step.kind == kWriteRange) {
                float64 min = float64(rng() % 200) + (rng() % 3 == 0 ? 0.5 : 0), width = float64(4 + rng() % 100);
                if (total >= 12 && rng() % 2) {
                    width = float64(4 + rng() % uint32(total / 2 - 3));
                    min = float64(total - 1) - float64(rng() % uint32(width - 1));
                }
                step.values = {min, min + width, 10};
            } else {
                const uint32 most = step.kind == kWriteHistory ? uint32(3 * r.capacity) : uint32(r.capacity);
                const int32 n = int32(rng() % most) + (step.kind == kAppend);
                total = step.kind == kWriteHistory ? n : total + n;
                step.values.resize(size_t(n) * size_t(r.plots));
                for (float64 &v : step.values) v = RandomValue(rng);
            }
            r.steps.push_back(step);
        }
        r.appends.resize(2);
        for (std::vector<float64> &a : r.appends) {
            a.resize(size_t(1 + rng() % 12) * size_t(r.plots));
            for (float64 &v : a) v = RandomValue(rng);
        }
        SCOPED_TRACE("round " + std::to_string(round) + ": kind " + std::to_string(r.kind) + ", capacity " +
                     std::to_string(r.capacity) + ", plots " + std::to_string(r.plots) + ", X 0.." +
                     std::to_string(int32(r.xMax)) + (r.reversed ? " reversed" : "") + (r.autoX ? ", X auto" : "") +
                     (r.autoY ? ", Y auto" : "") + (r.transparent ? ", transparent" : "") +
                     (r.covered ? ", covered" : ""));
        const std::vector<State> want = Run(r, kRecorded);
        for (Way way : {kClosed, kHidden}) {
            SCOPED_TRACE(kWayNames[way]);
            const std::vector<State> got = Run(r, way);
            ASSERT_EQ(got.size(), want.size());
            const size_t opened = r.steps.size();
            for (size_t i = 0; i < want.size(); i++) {
                SCOPED_TRACE(i < opened ? "unseen, step " + std::to_string(i) + " (" + kStepNames[r.steps[i].kind] + ")"
                                        : "shown, step " + std::to_string(i - opened));
                const State &a = want[i], &b = got[i];
                EXPECT_EQ(b.history, a.history);
                EXPECT_EQ(b.xScale, a.xScale) << b.scales << " against " << a.scales;
                EXPECT_EQ(b.yScale, a.yScale) << b.scales << " against " << a.scales;
                EXPECT_EQ(std::vector<int32>(b.counters, b.counters + 3), std::vector<int32>(a.counters, a.counters + 3));
                EXPECT_EQ(b.flags, a.flags);
                EXPECT_EQ(b.plots, a.plots);
                EXPECT_EQ(b.stripOffset, a.stripOffset);
                EXPECT_EQ(b.pixmap, a.pixmap);
                if (i >= opened) {
                    EXPECT_EQ(b.mapped, a.mapped);
                    EXPECT_EQ(b.pixels, a.pixels);
                }
            }
        }
    }
}

}  // namespace
