// The painting of a plot area on the recording drawable: the sweep band and
// its red line, erases turned into invalidations for covered or transparent
// areas, plots drawn last first within their plot areas, cursors for graphs
// only, the strip ring copied to the window in its two pieces; and the
// strip ring of a strip chart scrolled by painting only its exposed
// columns, the plots drawn at each piece's shift and the strip offset
// advanced.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "controls/ctlservices.h"
#include "graphics/color.h"
#include "graphics/image.h"
#include "graphics/recorddraw.h"
#include "graphs/graph.h"
#include "graphs/graphcrs.h"
#include "graphs/graphpens.h"
#include "graphs/linmap.h"
#include "graphs/graphservices.h"
#include "graphs/graphsup.h"
#include "graphs/plotfields.h"
#include "graphs/scalesup.h"
#include "graphs/plotsupp.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/overlap.h"
#include "objects/parts.h"
#include "objects/scalemap.h"
#include "types/datamgr.h"
#include "types/tdtable.h"
#include "tests/graphs/recordwind.h"
#include "tests/objects/panelbuild.h"
#include "tests/platform/platformtest.h"

QB_PLATFORM_TESTS(memory);

namespace {

constexpr int64 kWhite = 0xFFFFFF, kRed = 0xFF0000;

std::vector<Rect> gInvalid;

std::string R(int32 t, int32 l, int32 b, int32 r) {
    return std::to_string(t) + " " + std::to_string(l) + " " + std::to_string(b) + " " + std::to_string(r);
}
std::string Str(const Rect &r) { return R(r.top, r.left, r.bottom, r.right); }

// Each plot's first point (row 40) as it is drawn, with the window's clip
// then, while the spy lives.
struct PlotStart {
    int32 h;
    Rect clip;
};
std::vector<PlotStart> gStarts;
class ClipSpy {
public:
    ClipSpy() : saved_(gQBDrawable) {
        gStarts.clear();
        spy_ = gQBRecordDrawable;
        spy_.procs.moveTo = [](int32 h, int32 v) {
            if (v == 40) gStarts.push_back({h, (*gCurWind)->clipRect});
            gQBRecordDrawable.procs.moveTo(h, v);
        };
        gQBDrawable = &spy_;
    }
    ~ClipSpy() { gQBDrawable = saved_; }
    ClipSpy(const ClipSpy &) = delete;
    ClipSpy &operator=(const ClipSpy &) = delete;

private:
    QBDrawable *saved_;
    QBDrawable spy_{};
};

class PaintTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gNImages) {
            IInit(16);
            ownImages_ = true;
        }
        CtlInstallServices();
        GraphInstallServices();
        OverlapHooks h{};
        h.invalRect = [](WindHandle, const Rect *r) { gInvalid.push_back(*r); };
        savedOverlap_ = OverlapSetHooks(h);
        gInvalid.clear();
        static const uint8 kTitle[] = {5, 'p', 'a', 'i', 'n', 't'};
        window_.emplace(kTitle);
        graph = p.New(kClassGraph);
        p.SetBounds(graph, 0, 0, 300, 300);
        priv_ = ds.Grow(DataSize(gTDTable[kGraphPrivateTD]), 8);
        p.SetWord(graph, kGraphValueAt, priv_);
        p.SetWord(graph, kGraphXGridColorAt, int32(kDColorNone));
        p.SetWord(graph, kGraphYGridColorAt, int32(kDColorNone));
        // Stripe 0's inside is {10, 20, 110, 120}: 100 columns.
        areas_[0] = Area(0, Rect{9, 19, 111, 121});
        ASSERT_EQ(SetNumPlots(p.heap, graph, 1, 1), mgNoErr);
        SetPoints(0, {70, 80}, {40, 60});
    }
    void TearDown() override {
        if (pensSet_) GraphPensRestoreHooks(savedPens_);
        if (image_) IRelease(image_);
        window_.reset();
        DeflateData(gTDTable[kGraphPrivateTD], *ds.ds + priv_, *ds.ds + priv_ + DataSize(gTDTable[kGraphPrivateTD]));
        OverlapRestoreHooks(savedOverlap_);
        DPForgetRegisteredMethods();
        if (ownImages_) IFinish();
    }
    int32 Area(int32 ord, const Rect &r) {
        const int32 a = p.Part(graph, kClassCosmetic, kPartContent, ord);
        p.SetBounds(a, r.top, r.left, r.bottom, r.right);
        ObjAt<CosmeticRec>(p.heap, a)->back = int32(kWhite);
        return a;
    }
    void Kind(int32 kind) { p.SetHalf(graph, kGraphKindAt, kind); }
    UHandle Plots() { return LoadHandleSlot(*ds.ds + priv_); }
    uint8 *Plot(int32 k) { return PlotArrayRecord(Plots(), k); }
    UPtr Private() { return *ds.ds + priv_; }
    void SetPoints(int32 k, const std::vector<int16> &x, const std::vector<int16> &y) {
        const PlotLayout &l = PlotRecordLayout();
        const int32 n = int32(x.size());
        for (int32 at : {l.xPixels, l.yPixels}) {
            ASSERT_EQ(NumericArrayResize(tdInt16, 1, Plot(k) + at, n), mgNoErr);
            UHandle h = LoadHandleSlot(Plot(k) + at);
            std::memcpy(*h, &n, 4);
            std::memcpy(*h + 4, (at == l.xPixels ? x : y).data(), size_t(2 * n));
        }
        std::memcpy(Plot(k) + l.mapped, &n, 4);
        SetPlotI16(Plot(k), l.interp, 2);
    }
    void SetLineColour(int32 k, uint32 colour) { std::memcpy(Plot(k) + PlotRecordLayout().lineColor, &colour, 4); }
    std::vector<int16> XPixels(int32 k) {
        const int16 *x = nullptr, *y = nullptr;
        int32 n = 0;
        if (!PlotPixels(Plot(k), &x, &y, &n)) return {};
        return std::vector<int16>(x, x + n);
    }
    void GivePixmap() {
        const Rect r = ObjBounds(p.heap, graph);
        ASSERT_EQ(ICreatePict(nullptr, &r, 24, nullptr, 0, &image_), mgNoErr);
        p.SetWord(graph, kGraphImageAt, int32(image_));
    }
    int32 StripOffset() { return p.Word(graph, kGraphStripOffsetAt); }
    // An X scale over stripe 0 (pixels 20..120, 0..100 by 10) and a Y
    // scale, an X grid in green, and grid pens of their own.
    void GiveScales() {
        GraphPens pens{};
        pens.majorGridPen = [] { return int32(11); };
        pens.minorGridPen = [] { return int32(12); };
        savedPens_ = GraphPensSetHooks(pens);
        pensSet_ = true;
        const int32 x = p.Part(graph, kClassScale, kPartXScale, 0);
        const int32 y = p.Part(graph, kClassScale, kPartYScale, 0);
        for (int32 scale : {x, y}) {
            const int32 ref = ds.Grow(200, 8);
            p.SetWord(scale, kScaleValueAt, ref);
            p.SetHalf(scale, kScaleEditLabelAt, -1);
            p.SetFlags(scale, kScaleInnerTicks | (scale == x ? kScaleHorizontal : 0));
            ScaleData s{};
            s.max = 100;
            s.inc = 10;
            s.minorInc = 5;
            s.mult = 1;
            s.pixStart = scale == x ? 20 : 110;
            s.pixEnd = scale == x ? 120 : 10;
            EXPECT_TRUE(PutScaleData(p.heap, ref, s));
        }
        p.SetWord(graph, kGraphXGridColorAt, 0x00FF00);
    }


    // The recorded calls of these kinds, as text.
    std::vector<std::string> Calls(std::initializer_list<QBDrawableSlot> ops) {
        std::vector<std::string> out;
        for (const DrawCall &c : drawing.Calls()) {
            bool want = false;
            for (QBDrawableSlot op : ops) want = want || c.op == op;
            if (!want) continue;
            std::string line = QBDrawableSlotName(c.op);
            for (int64 a : c.args) line += " " + std::to_string(a);
            out.push_back(line);
        }
        return out;
    }
    // The rectangles painted in the plot area's fill colour.
    std::vector<std::string> Filled() {
        std::vector<std::string> out;
        bool white = false;
        for (const DrawCall &c : drawing.Calls()) {
            if (c.op == kQBDSelectNormPen) white = c.args[0] == kWhite;
            if (c.op == kQBDPaintRect && white) out.push_back(R(int32(c.args[0]), int32(c.args[1]), int32(c.args[2]), int32(c.args[3])));
        }
        return out;
    }
    // The lines drawn in red: the sweep line.
    std::vector<std::string> RedLines() {
        std::vector<std::string> out;
        bool red = false;
        for (const DrawCall &c : drawing.Calls()) {
            if (c.op == kQBDSelectNormPen) red = c.args[0] == kRed;
            if (red && (c.op == kQBDMoveTo || c.op == kQBDLineTo))
                out.push_back(std::string(QBDrawableSlotName(c.op)) + " " + std::to_string(c.args[0]) + " " +
                              std::to_string(c.args[1]));
        }
        return out;
    }
    // Where each drawing of a plot starts: the h of its first MoveTo after
    // the pen of its line colour.
    std::vector<int64> PlotStarts() {
        std::vector<int64> out;
        for (const DrawCall &c : drawing.Calls())
            if (c.op == kQBDMoveTo && c.args[1] == 40) out.push_back(c.args[0]);
        return out;
    }

    DrawRecorder drawing;
    PanelBuild p;
    PanelDataSpace ds{p, 64};
    int32 graph = 0;
    int32 areas_[2] = {0, 0};
    ImageID image_ = 0;

private:
    int32 priv_ = 0;
    bool ownImages_ = false;
    bool pensSet_ = false;
    GraphPens savedPens_{};
    OverlapHooks savedOverlap_{};
    std::optional<RecordingWindow> window_;
};

Rect PlotRectOf(int32 left, int32 right) { return Rect{9, int16(left), 111, int16(right)}; }

// ---- EraseAndDrawData ----

// Sweep charts erase only a band ahead of the newest point and draw the red
// sweep line just past it (behind it when the sweep runs backwards); a
// scroll keeps the band's old edge; intensity charts sweep at the plot's
// left; a scope chart sweeps only when covered and not scrolled; a line
// outside the plot is not drawn; without plots or a scroll nothing is
// erased.
TEST_F(PaintTest, TheSweepBandAndItsRedLine) {
    constexpr int32 kE = kEDErase, kP = kEDDrawPlots, kS = kEDScrolled;
    struct Case {
        int32 kind, flags;
        Rect in;
        std::string out;
        std::vector<std::string> filled, line;
    } cases[] = {
        {101, kE | kP, {10, 50, 110, 60}, R(10, 51, 110, 63), {R(10, 51, 110, 63)}, {"MoveTo 61 10", "LineTo 61 110"}},
        {101, kE | kS, {10, 50, 110, 60}, R(10, 50, 110, 63), {R(10, 50, 110, 63)}, {"MoveTo 61 10", "LineTo 61 110"}},
        {101, kE | kP, {10, 60, 110, 50}, R(10, 48, 110, 60), {R(10, 48, 110, 60)}, {"MoveTo 49 10", "LineTo 49 110"}},
        {101, kE | kP | kS, {10, 60, 110, 50}, R(10, 48, 110, 61), {R(10, 48, 110, 61)}, {"MoveTo 49 10", "LineTo 49 110"}},
        {104, kE | kP, {10, 50, 110, 60}, R(10, 50, 110, 60), {R(10, 50, 110, 60)}, {"MoveTo 21 10", "LineTo 21 110"}},
        {102, kE | kP | kEDCovered | kEDUpdate, {10, 50, 110, 60}, R(10, 51, 110, 63), {R(10, 51, 110, 63)},
         {"MoveTo 61 10", "LineTo 61 110"}},
        {102, kE | kP, {10, 50, 110, 60}, R(10, 50, 110, 60), {R(10, 50, 110, 60)}, {}},
        {101, kE | kP, {10, 100, 110, 118}, R(10, 101, 110, 121), {R(10, 101, 110, 120)}, {"MoveTo 119 10", "LineTo 119 110"}},
        {101, kE | kP, {10, 100, 110, 119}, R(10, 101, 110, 122), {R(10, 101, 110, 120)}, {}},
        {101, kE, {10, 50, 110, 60}, R(10, 51, 110, 63), {}, {"MoveTo 61 10", "LineTo 61 110"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " flags " + std::to_string(c.flags) + " from " + Str(c.in));
        Kind(c.kind);
        Rect plot = PlotRectOf(19, 121), erase = c.in;
        RecordDrawClear();
        EXPECT_EQ(EraseAndDrawData(p.heap, graph, &plot, &erase, c.flags, Private(), 1), 0);
        EXPECT_EQ(Str(erase), c.out);
        EXPECT_EQ(Str(plot), R(9, 19, 111, 121)) << "the plot rect comes back";
        EXPECT_EQ(Filled(), c.filled);
        EXPECT_EQ(RedLines(), c.line);
        EXPECT_TRUE(gInvalid.empty());
    }
}

// With several plot areas the sweep line crosses each area's inside.
TEST_F(PaintTest, TheSweepLineCrossesEveryPlotArea) {
    Kind(101);
    areas_[1] = Area(1, Rect{119, 19, 201, 121});
    Rect plot = PlotRectOf(19, 121), erase{10, 50, 200, 60};
    plot.bottom = 201;
    EraseAndDrawData(p.heap, graph, &plot, &erase, kEDErase | kEDDrawPlots, Private(), 2);
    EXPECT_EQ(RedLines(), (std::vector<std::string>{"MoveTo 61 10", "LineTo 61 109", "MoveTo 61 120", "LineTo 61 199"}));
}

// A covered or transparent plot area is invalidated rather than erased,
// unless this is a window update; the reply says so.
TEST_F(PaintTest, HiddenAreasAreInvalidatedOutsideUpdates) {
    struct Case {
        int32 kind, flags;
        int32 reply;
        std::vector<std::string> invalid, filled;
    } cases[] = {
        {1, kEDTransparent, kEDInvalidated, {R(10, 50, 110, 60)}, {}},
        {1, kEDCovered, kEDInvalidated, {R(10, 50, 110, 60)}, {}},
        {1, kEDTransparent | kEDUpdate, 0, {}, {R(10, 50, 110, 60)}},
        {101, kEDCovered, kEDInvalidated, {R(10, 51, 110, 63)}, {}},
        {103, kEDTransparent, kEDInvalidated, {R(10, 50, 110, 60)}, {}},
        {1, 0, 0, {}, {R(10, 50, 110, 60)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " flags " + std::to_string(c.flags));
        Kind(c.kind);
        gInvalid.clear();
        RecordDrawClear();
        Rect plot = PlotRectOf(19, 121), erase{10, 50, 110, 60};
        EXPECT_EQ(EraseAndDrawData(p.heap, graph, &plot, &erase, kEDErase | c.flags, Private(), 1), c.reply);
        std::vector<std::string> invalid;
        for (const Rect &r : gInvalid) invalid.push_back(Str(r));
        EXPECT_EQ(invalid, c.invalid);
        EXPECT_EQ(Filled(), c.filled);
    }
}

// Plots are drawn last first, so plot 0 ends on top, each clipped to its
// own plot area (its Y scale index, at most the last area); graphs then get
// their cursors, charts never.
TEST_F(PaintTest, PlotsLastFirstInTheirAreasThenCursors) {
    areas_[1] = Area(1, Rect{119, 19, 201, 121});
    ASSERT_EQ(SetNumPlots(p.heap, graph, 3, 3), mgNoErr);
    const uint32 colours[3] = {0x0000AA, 0x0000BB, 0x0000CC};
    for (int32 k = 0; k < 3; k++) {
        SetPoints(k, {int16(30 + k), int16(40 + k)}, {40, 60});
        SetLineColour(k, colours[k]);
    }
    SetPlotI16(Plot(1), PlotRecordLayout().yScale, 1);
    SetPlotI16(Plot(2), PlotRecordLayout().yScale, 7);
    // A movable cursor with a short horizontal hair.
    ConstTDPtr td = nullptr;
    UPtr slot = GetCursorArrayPtr(p.heap, &td, p.Word(graph, kGraphValueAt));
    ASSERT_EQ(SetArraySizeFromTDPtr(ArrayElement(td), 1, slot, 1), mgNoErr);
    const int32 one = 1;
    std::memcpy(*LoadHandleSlot(GetCursorArrayPtr(p.heap, nullptr, p.Word(graph, kGraphValueAt))), &one, 4);
    int32 count = 0;
    UPtr cursor = GetFirstCursorPtr(p.heap, p.Word(graph, kGraphValueAt), &count);
    const uint32 hair = kCrsHHairShort, green = 0x00FF00;
    const int16 v = 50, h = 60;
    std::memcpy(cursor + CursorFieldOffset(kCrsFlags), &hair, 4);
    std::memcpy(cursor + CursorFieldOffset(kCrsColour), &green, 4);
    std::memcpy(cursor + CursorFieldOffset(kCrsV), &v, 2);
    std::memcpy(cursor + CursorFieldOffset(kCrsH), &h, 2);

    for (int32 kind : {1, 101}) {
        SCOPED_TRACE(kind);
        Kind(kind);
        RecordDrawClear();
        ClipSpy spy;
        Rect plot{9, 19, 201, 121}, erase{};
        EXPECT_EQ(EraseAndDrawData(p.heap, graph, &plot, &erase, kEDDrawPlots, Private(), 2), 0);
        std::vector<std::string> order;
        for (const PlotStart &s : gStarts) order.push_back(std::to_string(s.h) + " in " + Str(s.clip));
        EXPECT_EQ(order, (std::vector<std::string>{"32 in " + R(120, 20, 200, 120), "31 in " + R(120, 20, 200, 120),
                                                   "30 in " + R(10, 20, 110, 120)}));
        bool cursor = false;
        for (const DrawCall &c : drawing.Calls()) cursor = cursor || (c.op == kQBDSelectNormPen && c.args[0] == green);
        EXPECT_EQ(cursor, kind == 1);
    }
}

// Strip mode copies the chart pixmap to the plot in the ring's two pieces
// (one piece at offset 0); no plot is drawn then.
TEST_F(PaintTest, TheStripRingIsCopiedInTwoPieces) {
    Kind(103);
    GivePixmap();
    struct Case {
        int32 offset;
        std::vector<std::string> copies;
    } cases[] = {
        {30, {"DrawImage " + std::to_string(image_) + " " + R(10, 50, 110, 120) + " " + R(10, 20, 110, 90),
              "DrawImage " + std::to_string(image_) + " " + R(10, 20, 110, 50) + " " + R(10, 90, 110, 120)}},
        {0, {"DrawImage " + std::to_string(image_) + " " + R(10, 20, 110, 120) + " " + R(10, 20, 110, 120)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.offset);
        p.SetWord(graph, kGraphStripOffsetAt, c.offset);
        RecordDrawClear();
        Rect plot = PlotRectOf(19, 121), erase{};
        EXPECT_EQ(EraseAndDrawData(p.heap, graph, &plot, &erase, kEDDrawPlots | kEDStripCopy, Private(), 1), 0);
        std::vector<std::string> copies;
        for (std::string s : Calls({kQBDDrawImage})) copies.push_back(s.substr(0, s.rfind(" ", s.rfind(" ", s.rfind(" ", s.rfind(" ") - 1) - 1) - 1)));
        EXPECT_EQ(copies, c.copies);
        EXPECT_TRUE(PlotStarts().empty());
    }
}

// ---- PaintStripes ----

// A 100-column stripe (inside 20..120) scrolled by a pixels from strip
// offset f: the exposed columns painted, the plot (first point at 70)
// drawn once per piece at the piece's shift, the offset advanced; a scroll
// wider than the stripe repaints it all and resets the offset. The plot's
// pixels are as before afterwards.
TEST_F(PaintTest, StripRingsPaintOnlyTheExposedColumns) {
    Kind(103);
    struct Case {
        int32 offset, scroll;
        std::vector<std::string> painted;
        std::vector<int64> starts;
        int32 next;
    } cases[] = {
        {0, 30, {R(10, 20, 110, 50)}, {70, -30}, 30},                        // wraps right from no offset
        {30, 20, {R(10, 50, 110, 70)}, {0}, 50},                             // forward
        {90, 20, {R(10, 110, 110, 120), R(10, 20, 110, 30)}, {60, -40}, 10}, // wraps right
        {30, -20, {R(10, 30, 110, 50)}, {100}, 10},                          // backward
        {10, -30, {R(10, 20, 110, 30), R(10, 100, 110, 120)}, {80, 180}, 80},// wraps left
        {0, -30, {R(10, 90, 110, 120)}, {70, 170}, 70},                      // backward without wrap
        {40, 0, {}, {10}, 40},                                               // still
        {40, 150, {R(10, 20, 110, 120)}, {-80}, 0},                          // full repaint
        {40, -150, {R(10, 20, 110, 120)}, {220}, 0},
        {340, 20, {R(10, 60, 110, 80)}, {10}, 60},                            // an offset past the width
        {-60, 20, {R(10, 60, 110, 80)}, {10}, 60},                            // and below 0
        {40, INT32_MIN, {R(10, 20, 110, 120)}, {32000}, 0},                   // the extreme scroll
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.offset) + " by " + std::to_string(c.scroll));
        p.SetWord(graph, kGraphStripOffsetAt, c.offset);
        RecordDrawClear();
        PaintStripes(p.heap, graph, Plots(), c.scroll, 1);
        EXPECT_EQ(Filled(), c.painted);
        EXPECT_EQ(PlotStarts(), c.starts);
        EXPECT_EQ(StripOffset(), c.next);
        EXPECT_EQ(XPixels(0), (std::vector<int16>{70, 80}));
    }
}

// With two stripes each is clipped to its inside and gets only its own
// plots, in plot order.
TEST_F(PaintTest, EachStripeDrawsItsOwnPlots) {
    Kind(103);
    areas_[1] = Area(1, Rect{119, 19, 201, 121});
    ASSERT_EQ(SetNumPlots(p.heap, graph, 2, 2), mgNoErr);
    SetPoints(0, {70, 80}, {40, 60});
    SetPoints(1, {75, 85}, {40, 60});
    SetPlotI16(Plot(0), PlotRecordLayout().yScale, 1);
    p.SetWord(graph, kGraphStripOffsetAt, 30);
    ClipSpy spy;
    PaintStripes(p.heap, graph, Plots(), 20, 2);
    std::vector<std::string> order;
    for (const PlotStart &s : gStarts) order.push_back(std::to_string(s.h) + " in " + Str(s.clip));
    // Forward by 20 from offset 30: both plots at shift -70.
    EXPECT_EQ(order, (std::vector<std::string>{"5 in " + R(10, 20, 110, 120), "0 in " + R(120, 20, 200, 120)}));
    EXPECT_EQ(Filled(), (std::vector<std::string>{R(10, 50, 110, 70), R(120, 50, 200, 70)}));
    EXPECT_EQ(StripOffset(), 50);
}

// The grid of the exposed columns: the lines whose place in the scrolled
// window falls into the new strip, moved to where the ring shows them.
// The X scale spans the stripe (pixels 20..120, lines every 10 pixels at
// 30..110). A strip that wraps from no offset repaints its grid too.
TEST_F(PaintTest, TheGridOfTheExposedColumns) {
    Kind(103);
    GiveScales();
    struct Case {
        int32 offset, scroll;
        std::vector<int64> lines;
    } cases[] = {
        {30, 20, {50, 60}},     // forward: window 100 and 110 at -50
        {30, -20, {40, 50}},    // backward: window 30 and 40 at +10
        {0, -30, {100, 110}},   // backward without wrap: window 30 and 40 at +70
        {0, 30, {20, 30, 40}},  // wraps right: window 90..110 at -70 (the piece at the right is empty)
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.offset) + " by " + std::to_string(c.scroll));
        p.SetWord(graph, kGraphStripOffsetAt, c.offset);
        RecordDrawClear();
        PaintStripes(p.heap, graph, Plots(), c.scroll, 1);
        std::vector<int64> lines;
        for (const DrawCall &call : drawing.Calls())
            if (call.op == kQBDMoveTo && call.args[1] == 10) lines.push_back(call.args[0]);
        // Both passes of the grid draw: no grid has the area's colour.
        std::vector<int64> twice = c.lines;
        twice.insert(twice.end(), c.lines.begin(), c.lines.end());
        EXPECT_EQ(lines, twice);
    }
}

// A window update without an erase repaints the grid inside the erase
// rectangle (both passes); with an erase the eraser brings the grid back.
TEST_F(PaintTest, AnUpdateRepaintsTheGridInItsRectangle) {
    GiveScales();
    struct Case {
        int32 flags;
        std::vector<std::string> filled;
    } cases[] = {
        {kEDUpdate, {}},
        {kEDUpdate | kEDErase, {R(10, 50, 110, 80)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        RecordDrawClear();
        Rect plot = PlotRectOf(19, 121), erase{10, 50, 110, 80};
        EXPECT_EQ(EraseAndDrawData(p.heap, graph, &plot, &erase, c.flags, Private(), 1), 0);
        std::vector<int64> lines;
        for (const DrawCall &call : drawing.Calls())
            if (call.op == kQBDMoveTo && call.args[1] == 10) lines.push_back(call.args[0]);
        EXPECT_EQ(lines, (std::vector<int64>{50, 60, 70, 50, 60, 70}));
        EXPECT_EQ(Filled(), c.filled);
    }
}

}  // namespace
