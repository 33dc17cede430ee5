// A graph's legend in a real window of the test server (24 bits), after the
// whole platform start-up, the window's own regions its clip: the samples
// drawn by the graph's Draw method in the window's update, and one row's
// sample drawn at once when a colour is given to that row. A sample's
// zigzag runs past the right of its rectangle and, on low rows or with
// thick markers, above and below it; every pixel outside the rectangles
// stays as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controls/ctlservices.h"
#include "graphics/color.h"
#include "graphs/graphservices.h"
#include "graphs/plotfields.h"
#include "graphs/plotsup4.h"
#include "graphs/plotsupp.h"
#include "graphs/stdgraph.h"
#include "objects/actionrec.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/objpath.h"
#include "objects/parts.h"
#include "objects/scalemap.h"
#include "types/datamgr.h"
#include "types/tdtable.h"
#include "windows/windupdate.h"
#include "tests/controls/typedpanel.h"
#include "tests/graphs/linearscale.h"
#include "tests/objects/panelbuild.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/windows/appcolorsloop.h"

namespace {

constexpr int16 kWidth = 200, kHeight = 180;
constexpr DColor kBase = 0x808080, kLine = 0x0000FF, kMarks = 0xFF0000;
// The legend's rectangle without its height, and its name column's width.
constexpr int16 kLegendTop = 110, kLegendLeft = 10, kLegendRight = 190, kNameWidth = 40;
constexpr int32 kRows = 3;

// How the plots and the legend's rows look.
struct Look {
    const char *what;
    int16 labelHeight;  // a row is the label's height plus 6
    int16 lineWidth, pointStyle, fillStyle;
};
const Look kLooks[] = {
    {"a thick line and big squares", 14, 5, 9, 0},
    {"rows lower than the zigzag", 3, 1, 0, 0},
    {"round markers over a fill to zero", 14, 3, 5, kFillBaselineZero},
};

// The sample rectangle of row j: below the legend's top by j rows and 2,
// the label's height high, from right of the name column to 3 inside the
// legend's right.
Rect SampleRect(const Look &look, int32 j) {
    const int16 top = int16(kLegendTop + j * (look.labelHeight + 6) + 2);
    return Rect{top, int16(kLegendLeft + kNameWidth + 1), int16(top + look.labelHeight), int16(kLegendRight - 3)};
}

// The graph the window shows, drawn by its Draw method in the update.
struct Shown {
    ObjHeap heap = nullptr;
    TypedPanel *panel = nullptr;
    TypedPanel::Control control;
};
Shown gShown;

int32 DrawGraph(WEvent *event, intptr_t) {
    if (event->what != weWindDraw) return 0;
    if (gShown.heap) oDraw(gShown.heap, gShown.control.ddo, gShown.panel->Operand(gShown.control), 0, 4);
    return 1;
}

class LegendWindow : public AppColorsLoopTest {
protected:
    void SetUp() override {
        AppColorsLoopTest::SetUp();
        if (HasFatalFailure()) return;
        CtlInstallServices();
        GraphInstallServices();
        p.emplace();
        t = std::make_unique<TypedPanel>(*p);
        window = MakeWindow(kWStyleDocWindow, Rect{100, 100, int16(100 + kHeight), int16(100 + kWidth)}, false);
        ASSERT_NE(window, nullptr);
        ASSERT_EQ((*window)->localRect.top, 0);
        ASSERT_EQ((*window)->localRect.left, 0);
        WSetEventProc(window, DrawGraph);
        gc_ = XCreateGC(display(), (*window)->xWindow, 0, nullptr);

        control = t->Add(kClassGraph, "[]dbl", Rect{0, 0, kHeight, kWidth});
        graph = control.ddo;
        priv_ = t->Private(DataSize(gTDTable[kGraphPrivateTD]), 8);
        ObjField<be32>(p->heap, graph, kGraphValueAt) = priv_;
        ObjField<be32>(p->heap, graph, kGraphXGridColorAt) = int32(kDColorNone);
        ObjField<be32>(p->heap, graph, kGraphYGridColorAt) = int32(kDColorNone);
        const int32 area = p->Part(graph, kClassCosmetic, kPartContent);
        p->SetBounds(area, 9, 9, 101, 191);
        ObjAt<CosmeticRec>(p->heap, area)->fore = 0xFFFFFF;
        ObjAt<CosmeticRec>(p->heap, area)->back = 0xFFFFFF;
        Scale(kPartXScale, 10, 190);
        Scale(kPartYScale, 100, 10);
        legend = p->Part(graph, kClassCosmetic, kPartLegend);
        label_ = p->New(kClassLabel);
        p->SetWord(graph, kGraphLegendLabelAt, label_);
        ObjField<be32>(p->heap, graph, kGraphNameWidthAt) = kNameWidth;
        ASSERT_EQ(SetNumPlots(p->heap, graph, kRows, kRows), mgNoErr);
        gShown = Shown{p->heap, t.get(), control};
    }
    void TearDown() override {
        gShown = Shown{};
        if (priv_) DeflateData(gTDTable[kGraphPrivateTD], t->At(priv_), t->At(priv_) + DataSize(gTDTable[kGraphPrivateTD]));
        if (gc_) XFreeGC(display(), gc_);
        t.reset();
        p.reset();
        DPForgetRegisteredMethods();
        AppColorsLoopTest::TearDown();
    }

    void Scale(int32 id, int16 pixStart, int16 pixEnd) {
        const int32 part = p->Part(graph, kClassScale, id, 0);
        const int32 ref = t->Private(kScaleRecordSize, 8);
        ObjField<be32>(p->heap, part, kScaleValueAt) = ref;
        EXPECT_TRUE(PutScaleData(p->heap, ref, LinearScale(0, 10, pixStart, pixEnd)));
    }
    // The legend's rows and every plot as the look has them, in the
    // colours given (transparent: nothing drawn).
    void SetLook(const Look &look, DColor line, DColor marks) {
        p->SetBounds(label_, 0, 0, look.labelHeight, 40);
        p->SetBounds(legend, kLegendTop, kLegendLeft, int16(kLegendTop + kRows * (look.labelHeight + 6)), kLegendRight);
        const PlotLayout &l = PlotRecordLayout();
        for (int32 k = 0; k < kRows; k++) {
            uint8 *rec = PlotArrayRecord(GraphPlotArray(p->heap, graph), k);
            ASSERT_NE(rec, nullptr);
            std::memcpy(rec + l.lineColor, &line, 4);
            std::memcpy(rec + l.fillColor, &marks, 4);
            SetPlotI16(rec, l.interp, 2);
            SetPlotI16(rec, l.lineWidth, look.lineWidth);
            SetPlotI16(rec, l.pointStyle, look.pointStyle);
            SetPlotI16(rec, l.fillStyle, look.fillStyle);
        }
    }
    // The window painted in the base colour, then drawn whole in its update.
    void Redraw() {
        XSetForeground(display(), gc_, DColorToXColor(kBase));
        XFillRectangle(display(), (*window)->xWindow, gc_, 0, 0, kWidth, kHeight);
        XSync(display(), False);
        WInvalRect(window, &(*window)->localRect);
        Settle();
    }
    std::vector<uint32_t> Read() {
        XSync(gDisplay, False);
        return Pixels((*window)->xWindow, 0, 0, kWidth, kHeight, 0);
    }
    // The colour action (as the colour pop-up sends it) on legend row j.
    int32 GiveColour(int32 row, DColor line, DColor marks) {
        PathScope path;
        PathSeg *own = PutPathSeg(path.seg(), graph, kDPGroupDDO, kPathPart, 0);
        EXPECT_NE(PutPathSeg(own, legend, uint32(kGraphSegLegend), kPathSelf, row), nullptr);
        ActionRec rec{};
        rec.color.fore = line;
        rec.color.back = marks;
        WPortSave save{};
        WSetup(window, &save);
        const int32 reply = oDoit(p->heap, graph, path.seg(), kActColor, &rec);
        WRestore(&save);
        return reply;
    }

    std::optional<PanelBuild> p;
    std::unique_ptr<TypedPanel> t;
    TypedPanel::Control control;
    WindHandle window = nullptr;
    int32 graph = 0, legend = 0;

private:
    GC gc_ = nullptr;
    int32 priv_ = 0, label_ = 0;
};

bool Inside(const Rect &r, int h, int v) { return h >= r.left && h < r.right && v >= r.top && v < r.bottom; }

// The pixels that differ between two readings outside the rectangles (at
// most a few, as "(h,v)"), and how many inside hold the colour.
struct Compared {
    std::string outside;
    int inside = 0;
};
Compared Compare(const std::vector<uint32_t> &before, const std::vector<uint32_t> &after,
                 const std::vector<Rect> &rects, DColor colour) {
    Compared c;
    int wrong = 0;
    for (int v = 0; v < kHeight; v++)
        for (int h = 0; h < kWidth; h++) {
            const size_t i = size_t(v * kWidth + h);
            bool in = false;
            for (const Rect &r : rects) in = in || Inside(r, h, v);
            if (in) {
                c.inside += after[i] == uint32_t(colour) ? 1 : 0;
            } else if (after[i] != before[i] && wrong++ < 8) {
                c.outside += " (" + std::to_string(h) + "," + std::to_string(v) + ")";
            }
        }
    if (wrong > 8) c.outside += " and " + std::to_string(wrong - 8) + " more";
    return c;
}

// The graph drawn in its update with transparent plots and then with
// coloured ones: the samples' lines show inside their rectangles, and no
// pixel outside them changes.
TEST_F(LegendWindow, TheGraphsSamplesStayInTheirRectangles) {
    for (const Look &look : kLooks) {
        SCOPED_TRACE(look.what);
        ASSERT_NO_FATAL_FAILURE(SetLook(look, kDColorNone, kDColorNone));
        Redraw();
        const std::vector<uint32_t> bare = Read();
        ASSERT_NO_FATAL_FAILURE(SetLook(look, kLine, kMarks));
        Redraw();
        std::vector<Rect> samples;
        for (int32 j = 0; j < kRows; j++) samples.push_back(SampleRect(look, j));
        const Compared c = Compare(bare, Read(), samples, kLine);
        EXPECT_EQ(c.outside, "");
        EXPECT_GT(c.inside, 0) << "the samples' lines";
    }
}

// A colour given to row 1 draws its sample at once in the new colours,
// inside the sample rectangle less its first 2 columns only.
TEST_F(LegendWindow, AColouredRowsSampleStaysInItsRectangle) {
    constexpr DColor kNewLine = 0x00FF00, kNewMarks = 0xFF00FF;
    for (const Look &look : kLooks) {
        SCOPED_TRACE(look.what);
        ASSERT_NO_FATAL_FAILURE(SetLook(look, kLine, kMarks));
        Redraw();
        const std::vector<uint32_t> before = Read();
        EXPECT_NE(GiveColour(1, kNewLine, kNewMarks) & kReplyVIModified, 0);
        Rect sample = SampleRect(look, 1);
        sample.left = int16(sample.left + 2);
        const Compared c = Compare(before, Read(), {sample}, kNewLine);
        EXPECT_EQ(c.outside, "");
        EXPECT_GT(c.inside, 0) << "the sample's new line";
    }
}

}  // namespace
