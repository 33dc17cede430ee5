// Tests of host line and shape drawing: the pixels of rectangles, lines,
// polylines, polygons, arcs, ovals, round rectangles, gray-out, inversion and
// point markers on screens of 24, 16 and 8 bits and on a black-and-white
// pixmap, the X requests they map onto, the pen position, the transparent
// colour, shapes left with a negative size, recording instead of drawing, and
// the point buffer.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "graphics/pens.h"
#include "graphics/drawport.h"
#include "graphics/drawrecord.h"
#include "graphics/hostdraw.h"
#include "graphics/hostshape.h"
#include "graphics/image.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory_internal.h"
#include "tests/exec/exectest.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/graphics/xporttest.h"

QB_PLATFORM_TESTS(files);

static bool operator==(Point a, Point b) { return a.h == b.h && a.v == b.v; }
[[maybe_unused]] static void PrintTo(Point p, std::ostream *os) { *os << "(h " << p.h << ", v " << p.v << ")"; }

namespace {

// Which pixels of an area a drawing changed: one string per row, '#' for a
// pixel of the ink and '.' for any other.
using Mask = std::vector<std::string>;

std::string Show(const Mask &m) {
    std::string s = "\n";
    for (const std::string &row : m) s += row + "\n";
    return s;
}

// The mask of area with the pixels of the given rectangles set.
Mask MaskOf(const Rect &area, const std::vector<Rect> &set) {
    Mask m(size_t(area.bottom - area.top), std::string(size_t(area.right - area.left), '.'));
    for (const Rect &r : set)
        for (int32 v = r.top; v < r.bottom; v++)
            for (int32 h = r.left; h < r.right; h++)
                if (v >= area.top && v < area.bottom && h >= area.left && h < area.right)
                    m[size_t(v - area.top)][size_t(h - area.left)] = '#';
    return m;
}

// The outline of r, t pixels thick inside it.
std::vector<Rect> Outline(const Rect &r, int16 t) {
    return {{r.top, r.left, int16(r.top + t), r.right},
            {int16(r.bottom - t), r.left, r.bottom, r.right},
            {r.top, r.left, r.bottom, int16(r.left + t)},
            {r.top, int16(r.right - t), r.bottom, r.right}};
}

// The X arcs, rectangles and lines the door was asked to draw.
struct ArcCall {
    int x, y;
    unsigned width, height;
    int angle1, angle2;
    bool operator==(const ArcCall &) const = default;
};
struct BoxCall {
    int x, y;
    unsigned width, height;
    bool operator==(const BoxCall &) const = default;
};
std::vector<ArcCall> gArcCalls;
std::vector<BoxCall> gBoxCalls;

int CaptureDrawArc(Display *d, Drawable w, GC gc, int x, int y, unsigned wd, unsigned ht, int a1, int a2) {
    gArcCalls.push_back({x, y, wd, ht, a1, a2});
    return kDefaultXDoor.XDrawArc(d, w, gc, x, y, wd, ht, a1, a2);
}
int CaptureFillArc(Display *d, Drawable w, GC gc, int x, int y, unsigned wd, unsigned ht, int a1, int a2) {
    gArcCalls.push_back({x, y, wd, ht, a1, a2});
    return kDefaultXDoor.XFillArc(d, w, gc, x, y, wd, ht, a1, a2);
}
int CaptureDrawRectangle(Display *d, Drawable w, GC gc, int x, int y, unsigned wd, unsigned ht) {
    gBoxCalls.push_back({x, y, wd, ht});
    return kDefaultXDoor.XDrawRectangle(d, w, gc, x, y, wd, ht);
}
int CaptureFillRectangle(Display *d, Drawable w, GC gc, int x, int y, unsigned wd, unsigned ht) {
    gBoxCalls.push_back({x, y, wd, ht});
    return kDefaultXDoor.XFillRectangle(d, w, gc, x, y, wd, ht);
}

// The door entries that draw.
const XDoorEntry kDrawingEntries[] = {
    kXDoor_XDrawPoint,     kXDoor_XDrawPoints, kXDoor_XDrawLine,  kXDoor_XDrawLines,
    kXDoor_XDrawSegments,  kXDoor_XDrawRectangle, kXDoor_XFillRectangle, kXDoor_XFillRectangles,
    kXDoor_XDrawArc,       kXDoor_XDrawArcs,   kXDoor_XFillArc,   kXDoor_XFillArcs,
    kXDoor_XFillPolygon,
};
int DrawingCalls() {
    int n = 0;
    for (XDoorEntry e : kDrawingEntries) n += XDoorCalls(e);
    return n;
}

class Shapes : public XPortScreens {
protected:
    void SetUp() override {
        XPortScreens::SetUp();
        gArcCalls.clear();
        gBoxCalls.clear();
    }
    void TearDown() override {
        for (int32 pen : pens_) DDestroyPen(pen);
        XPortScreens::TearDown();
    }

    // Starts on the test's screen with the normal pen in black.
    ::testing::AssertionResult StartBlack() {
        ::testing::AssertionResult started = Start(GetParam());
        if (started) DSelectNormPen(kBlack, kBlack);
        return started;
    }
    // Selects a new black-on-white pen of the line width.
    void SelectWidePen(int16 width) {
        PenState s{};
        s.fore = kBlack;
        s.back = kWhite;
        s.width = width;
        const int32 pen = DNewPen(-1, kPenWidth | kPenFore | kPenBack, &s);
        ASSERT_GT(pen, 1);
        pens_.push_back(pen);
        DSelectPen(pen, kBlack, kWhite);
        ASSERT_EQ(gThePen, pen);
    }
    // The mask of the area's pixels drawn in colour (the black-and-white
    // colour on a black-and-white port).
    Mask Drawn(const Rect &area, DColor colour = kBlack) {
        const uint32_t ink = Reading(colour);
        const std::vector<uint32_t> got = Read(area);
        const size_t w = size_t(area.right - area.left);
        Mask m(size_t(area.bottom - area.top), std::string(w, '.'));
        for (size_t i = 0; i < got.size(); i++)
            if (got[i] == ink) m[i / w][i % w] = '#';
        return m;
    }
    void Clear() { FillRaw(kWhole, kWhite); }

    static constexpr Rect kWhole = {0, 0, kHeight, kWidth};
    std::vector<int32> pens_;
};

// ---- Rectangles ----

TEST_P(Shapes, FramedAndPaintedRectanglesWithThePenWidthInset) {
    ASSERT_TRUE(StartBlack());
    const Rect r = {10, 10, 20, 30};
    const Rect area = {5, 5, 25, 35};
    gXDoor.XDrawRectangle = CaptureDrawRectangle;
    gXDoor.XFillRectangle = CaptureFillRectangle;
    struct Case {
        const char *what;
        int16 width;  // 0 for the normal pen
        bool frame;
        BoxCall x;
        std::vector<Rect> pixels;
    };
    const std::vector<Case> cases = {
        {"frame", 0, true, {10, 10, 19, 9}, Outline(r, 1)},
        {"frame, width 1", 1, true, {10, 10, 19, 9}, Outline(r, 1)},
        {"frame, width 3", 3, true, {11, 11, 17, 7}, Outline(r, 3)},
        {"paint", 0, false, {10, 10, 20, 10}, {r}},
        {"paint, width 1", 1, false, {10, 10, 20, 10}, {r}},
        {"paint, width 3", 3, false, {11, 11, 18, 8}, {{11, 11, 19, 29}}},
    };
    for (const Case &c : cases) {
        Clear();
        if (c.width) {
            SelectWidePen(c.width);
        } else {
            DSelectNormPen(kBlack, kBlack);
        }
        gBoxCalls.clear();
        if (c.frame) {
            DFrameRect(&r);
        } else {
            DPaintRect(&r);
        }
        ASSERT_EQ(gBoxCalls.size(), 1u) << c.what;
        EXPECT_EQ(gBoxCalls[0], c.x) << c.what;
        EXPECT_EQ(Drawn(area), MaskOf(area, c.pixels)) << c.what << Show(Drawn(area));
    }
    // An empty rectangle frames nothing; a reversed one painted is an
    // internal error.
    gBoxCalls.clear();
    const Rect empty = {10, 10, 10, 30}, reversed = {20, 30, 10, 10};
    DFrameRect(&empty);
    EXPECT_TRUE(AssertsIn("drawmgr", [&] { DPaintRect(&reversed); }));
    EXPECT_TRUE(gBoxCalls.empty());
}

// ---- Lines and the pen position ----

TEST_P(Shapes, LinesMoveThePen) {
    ASSERT_TRUE(StartBlack());
    const Rect area = {0, 0, 30, 40};
    DMoveTo(5, 5);
    DLine(10, 0);
    EXPECT_EQ(HostPenPosition(), (Point{5, 15}));
    DLineTo(15, 20);
    EXPECT_EQ(HostPenPosition(), (Point{20, 15}));
    DMove(5, -15);
    DSetPixel(30, 25);
    EXPECT_EQ(HostPenPosition(), (Point{25, 30}));
    EXPECT_EQ(Drawn(area), MaskOf(area, {{5, 5, 6, 16}, {5, 15, 21, 16}, {25, 30, 26, 31}})) << Show(Drawn(area));

    // The position wraps at 16 bits.
    DMoveTo(32767, -32768);
    DMove(1, -1);
    EXPECT_EQ(HostPenPosition(), (Point{32767, -32768}));
    DMoveTo(0x12345, 0x10007);
    EXPECT_EQ(HostPenPosition(), (Point{7, 0x2345}));
}

TEST_P(Shapes, TwoLegLinesAndOneLegWhenVSharesTheRow) {
    ASSERT_TRUE(StartBlack());
    const Rect area = {0, 0, 30, 40};
    struct Case {
        const char *what;
        Point to;  // from (v 10, h 10)
        int32 verticalFirst;
        int lines;
        std::vector<Rect> pixels;
    };
    const std::vector<Case> cases = {
        {"vertical first", {20, 30}, 1, 2, {{10, 10, 21, 11}, {20, 10, 21, 31}}},
        {"horizontal first", {20, 30}, 0, 2, {{10, 10, 11, 31}, {10, 30, 21, 31}}},
        {"same v, vertical first", {10, 30}, 1, 1, {{10, 10, 11, 31}}},
        {"same v, horizontal first", {10, 30}, 0, 1, {{10, 10, 11, 31}}},
        {"same h", {25, 10}, 0, 1, {{10, 10, 26, 11}}},
    };
    CountXDoorCalls();
    for (const Case &c : cases) {
        Clear();
        DMoveTo(10, 10);
        ClearXDoorCounts();
        DMHLineTo(c.to.h, c.to.v, c.verticalFirst);
        EXPECT_EQ(XDoorCalls(kXDoor_XDrawLine), c.lines) << c.what;
        EXPECT_EQ(HostPenPosition(), c.to) << c.what;
        EXPECT_EQ(Drawn(area), MaskOf(area, c.pixels)) << c.what << Show(Drawn(area));
        // The relative form goes through the same path.
        Clear();
        DMoveTo(10, 10);
        DMHLine(c.to.h - 10, c.to.v - 10, c.verticalFirst);
        EXPECT_EQ(HostPenPosition(), c.to) << c.what;
        EXPECT_EQ(Drawn(area), MaskOf(area, c.pixels)) << c.what << " (relative)";
    }
}

TEST_P(Shapes, PolylinesAndPolygons) {
    ASSERT_TRUE(StartBlack());
    const Rect area = {0, 0, 30, 40};
    const Point pts[] = {{5, 5}, {5, 25}, {20, 25}, {20, 5}};
    CountXDoorCalls();

    // No segment: nothing drawn, the pen stays.
    DMoveTo(1, 2);
    DPolyLine(pts, 0);
    DPolyLine(pts, -3);
    EXPECT_EQ(HostPenPosition(), (Point{2, 1}));
    EXPECT_EQ(DrawingCalls(), 0);
    EXPECT_EQ(Drawn(area), MaskOf(area, {}));

    // One segment through two points, the pen at the second.
    DPolyLine(pts, 1);
    EXPECT_EQ(XDoorCalls(kXDoor_XDrawLines), 1);
    EXPECT_EQ(HostPenPosition(), pts[1]);
    EXPECT_EQ(Drawn(area), MaskOf(area, {{5, 5, 6, 26}})) << Show(Drawn(area));

    // Three segments.
    Clear();
    DPolyLine(pts, 3);
    EXPECT_EQ(HostPenPosition(), pts[3]);
    EXPECT_EQ(Drawn(area), MaskOf(area, {{5, 5, 6, 26}, {5, 25, 21, 26}, {20, 5, 21, 26}})) << Show(Drawn(area));

    // A polygon of n + 1 points fills its inside and leaves the pen.
    Clear();
    ClearXDoorCounts();
    for (int32 shape : {0, 1, 2}) DPaintPoly(pts, 3, shape);
    EXPECT_EQ(XDoorCalls(kXDoor_XFillPolygon), 3);
    EXPECT_EQ(HostPenPosition(), pts[3]);
    EXPECT_EQ(Drawn(area), MaskOf(area, {{5, 5, 20, 25}})) << Show(Drawn(area));
    ClearXDoorCounts();
    DPaintPoly(pts, 0, 0);
    EXPECT_EQ(DrawingCalls(), 0);
}

// ---- Arcs, ovals and round rectangles ----

TEST_P(Shapes, ArcsMapToXAngles) {
    ASSERT_TRUE(StartBlack());
    gXDoor.XDrawArc = CaptureDrawArc;
    gXDoor.XFillArc = CaptureFillArc;
    const Rect r = {10, 10, 50, 50};
    DFrameArc(&r, 0, 90);
    ASSERT_EQ(gArcCalls.size(), 1u);
    EXPECT_EQ(gArcCalls[0], (ArcCall{10, 10, 39, 39, 5760, -5760}));
    // The quarter from 12 to 3 o'clock: only the top-right quadrant, both
    // ends reached.
    const Mask m = Drawn(kWhole);
    int drawn = 0;
    for (int32 v = 0; v < kHeight; v++)
        for (int32 h = 0; h < kWidth; h++)
            if (m[size_t(v)][size_t(h)] == '#') {
                drawn++;
                EXPECT_TRUE(h >= 29 && h <= 49 && v >= 10 && v <= 30) << h << "," << v;
            }
    EXPECT_GT(drawn, 20);
    EXPECT_NE(m[10].find('#'), std::string::npos);
    bool rightmost = false;
    for (int32 v = 25; v <= 30; v++) rightmost = rightmost || m[size_t(v)][49] == '#';
    EXPECT_TRUE(rightmost);

    // Ovals are arcs of 360 degrees; painted ones lie one pixel further in.
    // Angles keep to 16 bits.
    gArcCalls.clear();
    DFrameOval(&r);
    DPaintOval(&r);
    DPaintArc(&r, 45, -30);
    DFrameArc(&r, 90 + 1024, 0);
    const std::vector<ArcCall> want = {
        {10, 10, 39, 39, 5760, -23040},
        {11, 11, 38, 38, 5760, -23040},
        {11, 11, 38, 38, 2880, 1920},
        {10, 10, 39, 39, 0, 0},
    };
    EXPECT_EQ(gArcCalls, want);
}

TEST_P(Shapes, RoundRectanglesInTwoRequests) {
    ASSERT_TRUE(StartBlack());
    CountXDoorCalls();
    const Rect r = {10, 10, 40, 50};
    DFrameRoundRect(&r, 10, 8);
    EXPECT_EQ(XDoorCalls(kXDoor_XDrawSegments), 1);
    EXPECT_EQ(XDoorCalls(kXDoor_XDrawArcs), 1);
    EXPECT_EQ(DrawingCalls(), 2);
    Mask m = Drawn(kWhole);
    // The straight edges are drawn, the corners cut.
    EXPECT_EQ(m[10][30], '#');
    EXPECT_EQ(m[39][30], '#');
    EXPECT_EQ(m[25][10], '#');
    EXPECT_EQ(m[25][49], '#');
    EXPECT_EQ(m[10][10], '.');
    EXPECT_EQ(m[39][49], '.');

    Clear();
    ClearXDoorCounts();
    DPaintRoundRect(&r, 10, 8);
    EXPECT_EQ(XDoorCalls(kXDoor_XFillRectangles), 1);
    EXPECT_EQ(XDoorCalls(kXDoor_XFillArcs), 1);
    EXPECT_EQ(DrawingCalls(), 2);
    m = Drawn(kWhole);
    // Inside and every edge's middle filled, corners cut, nothing outside.
    for (Point p : {Point{25, 30}, Point{10, 30}, Point{39, 30}, Point{25, 10}, Point{25, 49}, Point{12, 13}})
        EXPECT_EQ(m[size_t(p.v)][size_t(p.h)], '#') << p.h << "," << p.v;
    for (Point p : {Point{10, 10}, Point{10, 49}, Point{39, 10}, Point{39, 49}, Point{9, 30}, Point{40, 30}})
        EXPECT_EQ(m[size_t(p.v)][size_t(p.h)], '.') << p.h << "," << p.v;

    // As wide and as high as its oval: only the four pie arcs.
    Clear();
    ClearXDoorCounts();
    const Rect square = {10, 10, 30, 30};
    DPaintRoundRect(&square, 20, 20);
    EXPECT_EQ(XDoorCalls(kXDoor_XFillRectangles), 0);
    EXPECT_EQ(XDoorCalls(kXDoor_XFillArcs), 1);
    m = Drawn(kWhole);
    EXPECT_EQ(m[20][20], '#');
    EXPECT_EQ(m[10][10], '.');

    // As wide as its oval but higher: the band between the corners is the
    // one rectangle.
    Clear();
    ClearXDoorCounts();
    const Rect pill = {10, 10, 50, 30};
    DPaintRoundRect(&pill, 20, 20);
    EXPECT_EQ(XDoorCalls(kXDoor_XFillRectangles), 1);
    m = Drawn(kWhole);
    for (int32 v = 20; v < 40; v++)
        for (int32 h = 10; h < 30; h++) ASSERT_EQ(m[size_t(v)][size_t(h)], '#') << h << "," << v;
    EXPECT_EQ(m[10][10], '.');
    EXPECT_EQ(m[49][29], '.');
}

// ---- Gray-out and inversion ----

TEST_P(Shapes, GrayingOutPaintsEveryOtherPixelAndKeepsTheSelection) {
    ASSERT_TRUE(StartBlack());
    FillRaw(kWhole, kBlack);
    // White graying: the colour on colour ports, the white hint on
    // black-and-white ones.
    const Rect r = {3, 5, 19, 29};
    DGrayOutRect(&r, kWhite);
    Mask want = MaskOf(kWhole, {});
    for (int32 v = r.top; v < r.bottom; v++)
        for (int32 h = r.left; h < r.right; h++)
            if (gDGrayPat[v & 7] & (0x80 >> (h & 7))) want[size_t(v)][size_t(h)] = '#';
    EXPECT_EQ(Drawn(kWhole, kWhite), want) << Show(Drawn(kWhole, kWhite));
    // The normal pen in black is selected again.
    EXPECT_EQ(gThePen, kNormPen);
    FillRaw(kWhole, kWhite);
    DPaintRect(&r);
    EXPECT_EQ(Drawn(kWhole), MaskOf(kWhole, {r}));
}

TEST_P(Shapes, InvertingExchangesTwoColoursAndTwiceRestores) {
    ASSERT_TRUE(StartBlack());
    const bool bw = GetParam().oneBit;
    const DColor a = bw ? kBlack : kRed, b = bw ? kWhite : kBlue;
    const Rect left = {0, 0, 20, 20}, right = {0, 20, 20, 40}, both = {0, 0, 20, 40};
    const Rect hilite = {5, 10, 15, 30};
    FillRaw(left, a);
    FillRaw(right, b);
    const DColorBlock colours = {kRed, kBlue, kBlack, kWhite};
    const Mask before = Drawn(both, a);
    DHiliteRect(&hilite, &colours, 0);
    Mask want = before;
    for (int32 v = hilite.top; v < hilite.bottom; v++)
        for (int32 h = hilite.left; h < hilite.right; h++) want[size_t(v)][size_t(h)] = h < 20 ? '.' : '#';
    EXPECT_EQ(Drawn(both, a), want) << Show(Drawn(both, a));
    // The pixels left of a are b's.
    EXPECT_EQ(At(12, 8), Reading(b));
    DHiliteRect(&hilite, &colours, 0);
    EXPECT_EQ(Drawn(both, a), before);
    EXPECT_EQ(At(25, 8), Reading(b));
}

// ---- The transparent colour ----

TEST_P(Shapes, TheTransparentColourDrawsNothingAndLinesOnlyMoveThePen) {
    ASSERT_TRUE(Start(GetParam()));
    DSelectNormPen(kDColorNone, kDColorNone);
    ASSERT_EQ(gTransparent, 1);
    const Rect r = {10, 10, 30, 40};
    const Point pts[] = {{1, 1}, {8, 9}, {3, 4}};
    const int16 hs[] = {3, 4}, vs[] = {5, 6};
    const uint8 brush[5] = {0, 0, 0x20, 0, 0};
    struct Case {
        const char *what;
        std::function<void()> draw;
        Point pen;  // after the call, from (v 10, h 20)
    };
    const Case cases[] = {
        {"DLine", [] { DLine(5, 0); }, {10, 25}},
        {"DLineTo", [] { DLineTo(3, 4); }, {4, 3}},
        {"DMHLine", [] { DMHLine(5, 7, 1); }, {17, 25}},
        {"DMHLineTo", [] { DMHLineTo(5, 7, 0); }, {7, 5}},
        {"DSetPixel", [] { DSetPixel(6, 8); }, {8, 6}},
        {"DPolyLine", [&] { DPolyLine(pts, 2); }, {3, 4}},
        {"DPolyPatt", [&] { DPolyPatt(brush, 2, hs, vs, &r); }, {6, 4}},
        {"DPaintPoly", [&] { DPaintPoly(pts, 2, 0); }, {10, 20}},
        {"DPaintRect", [&] { DPaintRect(&r); }, {10, 20}},
        {"DFrameRect", [&] { DFrameRect(&r); }, {10, 20}},
        {"DFrameOval", [&] { DFrameOval(&r); }, {10, 20}},
        {"DPaintOval", [&] { DPaintOval(&r); }, {10, 20}},
        {"DFrameArc", [&] { DFrameArc(&r, 0, 90); }, {10, 20}},
        {"DPaintArc", [&] { DPaintArc(&r, 0, 90); }, {10, 20}},
        {"DFrameRoundRect", [&] { DFrameRoundRect(&r, 6, 6); }, {10, 20}},
        {"DPaintRoundRect", [&] { DPaintRoundRect(&r, 6, 6); }, {10, 20}},
        {"DGrayOutRect", [&] { DGrayOutRect(&r, kBlack); }, {10, 20}},
    };
    CountXDoorCalls();
    for (const Case &c : cases) {
        DMoveTo(20, 10);
        EXPECT_EQ(AssertionsOf(c.draw), "") << c.what;
        EXPECT_EQ(HostPenPosition(), c.pen) << c.what;
    }
    EXPECT_EQ(XDoorCallsInAll(), 0);
    for (uint32_t p : Read(kWhole)) ASSERT_EQ(p, Reading(kWhite));
}

// ---- Shapes left with a negative size ----

// Each would reach X as a size near 65535 and cover the port.
TEST_P(Shapes, ShapesWithANegativeSizeDrawNothing) {
    ASSERT_TRUE(StartBlack());
    struct Case {
        const char *what;
        int16 width;  // of the pen; 0 the normal pen
        std::function<void()> draw;
    };
    const Rect tiny = {20, 20, 22, 22}, flat = {20, 20, 20, 40}, thin = {20, 20, 21, 40}, narrow = {20, 20, 40, 20};
    const Case cases[] = {
        {"a frame narrower than the pen", 5, [&] { DFrameRect(&tiny); }},
        {"a paint narrower than the pen", 6, [&] { DPaintRect(&tiny); }},
        {"a framed arc of no height", 0, [&] { DFrameArc(&flat, 0, 90); }},
        {"a framed oval of no width", 0, [&] { DFrameOval(&narrow); }},
        {"a painted arc one pixel high", 0, [&] { DPaintArc(&thin, 0, 180); }},
        {"a painted oval one pixel high", 0, [&] { DPaintOval(&thin); }},
        {"a framed round rectangle narrower than the pen", 6, [&] { DFrameRoundRect(&tiny, 2, 2); }},
        {"a painted round rectangle narrower than the pen", 6, [&] { DPaintRoundRect(&tiny, 2, 2); }},
        {"a framed round rectangle of no width", 0, [&] { DFrameRoundRect(&narrow, 4, 4); }},
        {"an oval width below zero", 0, [&] { DFrameRoundRect(&tiny, -4, 2); }},
        {"an oval height below zero", 0, [&] { DPaintRoundRect(&tiny, 2, -4); }},
    };
    CountXDoorCalls();
    for (const Case &c : cases) {
        if (c.width) {
            SelectWidePen(c.width);
        } else {
            DSelectNormPen(kBlack, kBlack);
        }
        ClearXDoorCounts();
        c.draw();
        EXPECT_EQ(DrawingCalls(), 0) << c.what;
        EXPECT_EQ(Drawn(kWhole), MaskOf(kWhole, {})) << c.what;
    }
}

// ---- Point markers ----

TEST_P(Shapes, PointMarkersPlotEachBitOfTheBrush) {
    ASSERT_TRUE(StartBlack());
    const int16 hs[] = {10, 30, 50}, vs[] = {10, 20, 40};
    const Rect bounds = {0, 0, 64, 96};
    CountXDoorCalls();

    // The centre bit alone plots each point once, at its own position.
    const uint8 centre[5] = {0, 0, 0x20, 0, 0};
    DPolyPatt(centre, 3, hs, vs, &bounds);
    EXPECT_EQ(XDoorCalls(kXDoor_XDrawPoints), 1);
    EXPECT_EQ(HostPenPosition(), (Point{40, 50}));
    EXPECT_EQ(Drawn(kWhole), MaskOf(kWhole, {{10, 10, 11, 11}, {20, 30, 21, 31}, {40, 50, 41, 51}}));

    // A plus: byte 2 holds the vertical bar, bytes 1 and 3 the arms.
    Clear();
    ClearXDoorCounts();
    const uint8 plus[5] = {0, 0x20, 0x70, 0x20, 0};
    DPolyPatt(plus, 1, hs, vs, &bounds);
    EXPECT_EQ(XDoorCalls(kXDoor_XDrawPoints), 5);
    EXPECT_EQ(Drawn(kWhole), MaskOf(kWhole, {{9, 10, 12, 11}, {10, 9, 11, 12}}));

    // No points: nothing at all, the pen where it was, even with no arrays.
    DMoveTo(1, 2);
    ClearXDoorCounts();
    EXPECT_EQ(AssertionsOf([&] {
                  DPolyPatt(plus, 0, nullptr, nullptr, &bounds);
                  DPolyPatt(plus, -5, hs, vs, &bounds);
              }),
              "");
    EXPECT_EQ(XDoorCallsInAll(), 0);
    EXPECT_EQ(HostPenPosition(), (Point{2, 1}));

    // No brush or no bounds: an internal error; the pen still moves.
    EXPECT_TRUE(AssertsIn("drawmgr", [&] { DPolyPatt(nullptr, 3, hs, vs, &bounds); }));
    EXPECT_EQ(HostPenPosition(), (Point{40, 50}));
    DMoveTo(1, 2);
    EXPECT_TRUE(AssertsIn("drawmgr", [&] { DPolyPatt(plus, 2, hs, vs, nullptr); }));
    EXPECT_EQ(HostPenPosition(), (Point{20, 30}));
    EXPECT_EQ(DrawingCalls(), 0);
}

INSTANTIATE_TEST_SUITE_P(Screens, Shapes, ::testing::ValuesIn(kXPortScreens), ScreenParamName);

// ---- Recording ----

std::vector<std::vector<int32>> gRecorded;
void RecordInto(const DRecordedOp *op) {
    std::vector<int32> words = {op->opcode};
    words.insert(words.end(), op->args, op->args + op->nArgs);
    words.push_back(op->dataSize);
    gRecorded.push_back(words);
}

class ShapeRecording : public XPortTest {
protected:
    void TearDown() override {
        DRecordRestoreHooks(DRecordDefaultHooks());
        XPortTest::TearDown();
    }
};

TEST_F(ShapeRecording, APicturePortRecordsEachOperationInsteadOfDrawing) {
    ASSERT_TRUE(Start(kXPortScreens[0]));
    DSelectNormPen(kBlack, kBlack);
    DMoveTo(7, 9);
    const Rect frame = {0, 0, 100, 100};
    ImageID picture = 0;
    ASSERT_EQ(ICreatePict(nullptr, &frame, 24, nullptr, 0, &picture), mgNoErr);
    ISetGPort(picture, Handle());
    ASSERT_EQ(gPort.recording, 1);
    gRecorded.clear();
    DRecordSetHooks(DRecordHooks{RecordInto});
    CountXDoorCalls();

    const Rect r = {1, 2, 3, 4};
    const Point pts[] = {{1, 2}, {3, 4}, {5, 6}};
    const int16 hs[] = {1, 2}, vs[] = {3, 4};
    const uint8 brush[5] = {1, 2, 3, 4, 5};
    const DColorBlock colours = {kRed, kBlue, kBlack, kWhite};
    DSetPixel(5, 6);
    DMove(1, 2);
    DMoveTo(3, 4);
    DLine(5, 6);
    DLineTo(7, 8);
    DMHLine(1, 1, 1);
    DMHLineTo(2, 3, 0);
    DPolyLine(pts, 2);
    DPaintPoly(pts, 2, 1);
    DFrameRect(&r);
    DPaintRect(&r);
    DFrameRoundRect(&r, 5, 6);
    DPaintRoundRect(&r, 5, 6);
    DFrameOval(&r);
    DPaintOval(&r);
    DFrameArc(&r, 10, 20);
    DPaintArc(&r, 10, 20);
    DGrayOutRect(&r, kRed);
    DPolyPatt(brush, 2, hs, vs, &r);
    DHiliteRect(&r, &colours, 0);

    const std::vector<std::vector<int32>> want = {
        {4, 5, 6, 0},
        {5, 1, 2, 0},
        {6, 3, 4, 0},
        {7, 5, 6, 0},
        {8, 7, 8, 0},
        {34, 8, 10, 1, 0},  // the pen stood still at (v 9, h 7)
        {34, 2, 3, 0, 0},
        {16, 2, 12},
        {17, 2, 1, 12},
        {9, 1, 2, 3, 4, 0},
        {10, 1, 2, 3, 4, 0},
        {24, 1, 2, 3, 4, 5, 6, 0},
        {25, 1, 2, 3, 4, 5, 6, 0},
        {11, 1, 2, 3, 4, 0},
        {12, 1, 2, 3, 4, 0},
        {13, 1, 2, 3, 4, 10, 20, 0},
        {14, 1, 2, 3, 4, 10, 20, 0},
        {15, 1, 2, 3, 4, kRed, 0},
        {35, 2, 1, 2, 3, 4, 1, 2, 3, 4, 5, 8},
    };
    EXPECT_EQ(gRecorded, want);
    EXPECT_EQ(XDoorCallsInAll(), 0);
    EXPECT_EQ(HostPenPosition(), (Point{9, 7}));

    // The default hook says what it would record.
    DRecordRestoreHooks(DRecordDefaultHooks());
    const int32 debugging = gDebugging;
    gDebugging = 1;
    ::testing::internal::CaptureStderr();
    DFrameRect(&r);
    const std::string line = ::testing::internal::GetCapturedStderr();
    gDebugging = debugging;
    EXPECT_NE(line.find("record opcode 9 {1, 2, 3, 4} + 0 bytes"), std::string::npos) << line;
}

// ---- The point buffer ----

TEST_F(ShapeRecording, AFailedPointBufferSkipsTheDrawing) {
    ASSERT_TRUE(Start(kXPortScreens[0]));
    DSelectNormPen(kBlack, kBlack);
    const Point pts[] = {{5, 5}, {5, 25}, {20, 25}, {20, 5}, {5, 5}};
    CountXDoorCalls();
    HostFreePointBuffer();
    ::testing::internal::CaptureStderr();
    MMInjectAllocFailure(kMMZoneAZ, 1);
    DPolyLine(pts, 3);
    MMInjectAllocFailure(0, 0);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("XPoint memory allocation failed"), std::string::npos);
    EXPECT_EQ(XDoorCalls(kXDoor_XDrawLines), 0);
    for (uint32_t p : Read(Rect{0, 0, 30, 30})) ASSERT_EQ(p, Reading(kWhite));

    // Growing a buffer that exists fails the same way and keeps it.
    DPolyLine(pts, 1);
    EXPECT_EQ(XDoorCalls(kXDoor_XDrawLines), 1);
    ::testing::internal::CaptureStderr();
    MMInjectAllocFailure(kMMZoneAZ, 1);
    DPaintPoly(pts, 4, 0);
    MMInjectAllocFailure(0, 0);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("XPoint memory allocation failed"), std::string::npos);
    EXPECT_EQ(XDoorCalls(kXDoor_XFillPolygon), 0);
    // The same count again needs no allocation.
    MMInjectAllocFailure(kMMZoneAZ, 1);
    DPolyLine(pts, 1);
    const bool allocated = MMInjectedAllocFailureHappened();
    MMInjectAllocFailure(0, 0);
    EXPECT_FALSE(allocated);
    EXPECT_EQ(XDoorCalls(kXDoor_XDrawLines), 2);
    HostFreePointBuffer();
}

}  // namespace
