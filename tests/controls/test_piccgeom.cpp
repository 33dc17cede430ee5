// The built-in graphics' geometry and pens: the bounded inset and its
// answer, triangles for each orientation, the oval, pie and convex-polygon
// hit tests at their edges, the line graphic's polygon lists, the dither
// and highlight pens, and the process symbols' figures (points, flanges,
// caps, bores) with the rectangles and orientations they refuse.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "controls/drawglobals.h"
#include "controls/piccgeom.h"
#include "graphics/drawport.h"
#include "graphics/pens.h"
#include "graphics/recorddraw.h"
#include "platform/qbdebug.h"
#include "tests/graphics/drawcalls.h"
#include "tests/platform/platformtest.h"
#include "tests/platform/recttest.h"

// Runs the geometry functions on small rectangles and points and compares what they write with
// fixed coordinates, so a change in rounding or in which edge is included shows as a shift of a
// pixel. Points are written (v, h) and rectangles (top, left, bottom, right), with the bottom row
// and right column outside. A polygon list travels as a count, points and entries from the line
// builder to the bounding, hit and scaling functions. The pen tests use a fixture, because pens
// live in the drawing manager's table, and they read a pen back before the next call recolours it.
// The symbol builders answer 1 for a figure made and 0 for a refusal.
QB_PLATFORM_TESTS(diagnostics);

// Stands outside the unnamed namespace, as does PrintTo, so that GoogleTest's templates find both
// by argument-dependent lookup on Point. Without it, EXPECT_EQ on two points would not compile.
static bool operator==(const Point &a, const Point &b) { return a.v == b.v && a.h == b.h; }
[[maybe_unused]] static void PrintTo(const Point &p, std::ostream *os) { *os << "(" << p.v << ", " << p.h << ")"; }

namespace {

constexpr int32 kUp = kPiccUp, kDown = kPiccDown, kLeft = kPiccLeft, kRight = kPiccRight;

// ---- Rectangles and triangles ----

TEST(PiccGeom, MyInsetRectAnswersTheAmountItUsed) {
    struct Case {
        Rect r;
        int32 n, used;
        Rect want;
    };
    const Case cases[] = {
        {{0, 0, 4, 20}, 5, 1, {1, 1, 3, 19}},    // m 4: k 2
        {{0, 0, 3, 20}, 5, 0, {0, 0, 3, 20}},    // m 3: untouched
        {{0, 0, 20, 30}, 3, 3, {3, 3, 17, 27}},  // within the limit
        {{0, 0, 10, 30}, 9, 4, {4, 4, 6, 26}},   // k 8
        {{0, 0, 11, 30}, 9, 4, {4, 4, 7, 26}},   // k 9 made even
        {{0, 0, 0, 0}, 1, 0, {0, 0, 0, 0}},      // empty: untouched
        {{5, 5, 10, 10}, -2, -2, {3, 3, 12, 12}},  // growing has no limit
        {{5, 5, 10, 10}, 0, 0, {5, 5, 10, 10}},
    };
    for (const Case &c : cases) {
        Rect r = c.r;
        EXPECT_EQ(MyInsetRect(&r, c.n), c.used) << ::testing::PrintToString(c.r) << " by " << c.n;
        EXPECT_EQ(r, c.want) << ::testing::PrintToString(c.r) << " by " << c.n;
    }
}

TEST(PiccGeom, InsetAndOutsetOfRightAndBottomAssertOnEmptying) {
    Rect r = {0, 0, 10, 20};
    // The horizontal amount comes first: 1 comes off the right (20 to 19) and 2 off the bottom (10
    // to 8). Unequal amounts make a swap of the two show up.
    InsetRBOfRect(&r, 1, 2);
    EXPECT_EQ(r, (Rect{0, 0, 8, 19}));
    OutsetRBOfRect(&r, 1, 2);
    EXPECT_EQ(r, (Rect{0, 0, 10, 20}));
    Rect tiny = {0, 0, 1, 1};
    EXPECT_TRUE(AssertsIn("piccgeom", [&] { InsetRBOfRect(&tiny, 1, 1); }));
    // A negative outset shrinks: -6 would take the right edge from 5 to -1, left of the left edge,
    // so the outset needs the same assertion as the inset.
    Rect inverted = {0, 0, 5, 5};
    EXPECT_TRUE(AssertsIn("piccgeom", [&] { OutsetRBOfRect(&inverted, -6, 0); }));
}

TEST(PiccGeom, MakeTriCornersForEachOrientation) {
    // The midpoints come from the exclusive edges, the corners from the last row and column
    // inside: vm is (10 + 30) / 2 = 20, where the last row 29 would give 19, and hm is (20 + 61) /
    // 2 = 40 after truncation. The odd width makes that truncation visible.
    const Rect r = {10, 20, 30, 61};  // hm 40, vm 20, last row 29, last column 60
    struct Case {
        int32 orientation;
        Point p0, p1, p2;
    };
    // Orientation is a set of bits, so combinations need a fixed order: up and down each win over
    // left, and an orientation of 0 gives the same triangle as right.
    const Case cases[] = {
        {kUp, {29, 20}, {10, 40}, {29, 60}},
        {kUp | kLeft, {29, 20}, {10, 40}, {29, 60}},  // up is tested first
        {kDown, {29, 40}, {10, 20}, {10, 60}},
        {kDown | kLeft, {29, 40}, {10, 20}, {10, 60}},
        {kLeft, {10, 60}, {29, 60}, {20, 20}},
        {kRight, {29, 20}, {10, 20}, {20, 60}},
        {0, {29, 20}, {10, 20}, {20, 60}},
    };
    for (const Case &c : cases) {
        Point t[4];
        ASSERT_EQ(MakeTri(&r, c.orientation, t), 1);
        EXPECT_EQ(t[0], c.p0) << std::hex << c.orientation;
        EXPECT_EQ(t[1], c.p1) << std::hex << c.orientation;
        EXPECT_EQ(t[2], c.p2) << std::hex << c.orientation;
    }
}

TEST(PiccGeom, MakeRightTriCornersForEachOrientation) {
    const Rect r = {0, 0, 10, 20};
    struct Case {
        int32 orientation;
        Point p0, p1, p2;
    };
    // The right angle has no fixed place in the array: it is p1 for up and down, p0 for left and
    // p2 for right. Code that shades or frames by side has to go by the orientation, not by the
    // index alone.
    const Case cases[] = {
        {kUp, {9, 0}, {0, 0}, {0, 19}},      // right angle top left
        {kDown, {0, 19}, {9, 19}, {9, 0}},   // bottom right
        {kLeft, {9, 0}, {0, 0}, {9, 19}},    // bottom left
        {kRight, {9, 19}, {0, 0}, {0, 19}},  // top right
    };
    for (const Case &c : cases) {
        Point t[4];
        ASSERT_EQ(MakeRightTri(&r, c.orientation, t), 1);
        EXPECT_EQ(t[0], c.p0) << std::hex << c.orientation;
        EXPECT_EQ(t[1], c.p1) << std::hex << c.orientation;
        EXPECT_EQ(t[2], c.p2) << std::hex << c.orientation;
    }
}

TEST(PiccGeom, TheTriangleBuildersRefuseAnEmptyRectangleWithADebugLine) {
    // One rectangle has no height; the other is inverted, its right edge 19 lying left of its left
    // edge 20. Both have to count as empty.
    for (const Rect &empty : {Rect{10, 10, 10, 20}, Rect{10, 20, 30, 19}}) {
        Point t[4] = {{1, 1}, {1, 1}, {1, 1}, {1, 1}};
        // Starts at a value no builder returns, so the 0 checked after the first call can only
        // have come from MakeTri.
        int32 made = -1;
        EXPECT_NE(DebugLinesOf([&] { made = MakeTri(&empty, kUp, t); }).find("MakeTri empty rect"), std::string::npos);
        EXPECT_EQ(made, 0);
        EXPECT_EQ(t[0], (Point{1, 1}));
        EXPECT_NE(DebugLinesOf([&] { made = MakeRightTri(&empty, kUp, t); }).find("MakeRightTri empty rect"),
                  std::string::npos);
        EXPECT_EQ(made, 0);
    }
}

// ---- Hit tests ----

TEST(PiccGeom, PtInOvalUsesIntegralHalfAxesAndTheHalfOpenRectangle) {
    const Rect r = {0, 0, 10, 10};
    struct Case {
        Point pt;
        int32 in;
    };
    // Centre and half axes are all 5 here. (5, 0) lies at distance 5 and counts, while (1, 1)
    // gives 16 + 16 = 32 against 25 and does not. (10, 5) would satisfy the curve too, at distance
    // 5, and is kept out only by the rectangle's exclusive bottom.
    const Case cases[] = {
        {{5, 9}, 1},   // dx 4 of a 5
        {{5, 5}, 1},   {{0, 5}, 1},  {{5, 0}, 1},
        {{10, 5}, 0},  // bottom is exclusive
        {{0, 0}, 0},   {{9, 9}, 0},  {{1, 1}, 0}, {{-1, 5}, 0},
    };
    for (const Case &c : cases) EXPECT_EQ(PtInOval(&c.pt, &r), c.in) << c.pt.v << ", " << c.pt.h;
    // An oval one pixel wide or high holds no pixel.
    for (const Rect &thin : {Rect{0, 0, 10, 1}, Rect{0, 0, 1, 10}}) {
        // The half axis across the thin side is 1 / 2 = 0 in integers, which must give a plain 0
        // for each point and no division by zero. One of the two walks covers the ten pixels of
        // the thin rectangle; the other leaves it after the first.
        for (int16 i = 0; i < 10; i++) {
            const Point a = {i, 0}, b = {0, i};
            EXPECT_EQ(PtInOval(&a, &thin), 0);
            EXPECT_EQ(PtInOval(&b, &thin), 0);
        }
    }
}

TEST(PiccGeom, RectInOvalAtTheCentreLinesAndBeyondTheCurvedCorners) {
    const Rect oval = {0, 0, 20, 20};
    struct Case {
        Rect sel;
        int32 touches;
    };
    // A selection across a centre line needs only to overlap the oval's box, since the oval
    // reaches its box there. Elsewhere the corner nearest the centre decides: with centre and half
    // axes 10, (18, 18) gives 64 + 64 = 128 against 100 and misses, while (4, 4) gives 72 and is
    // inside.
    const Case cases[] = {
        {{0, 0, 2, 2}, 0},       // inside the box, beyond the curved corner
        {{18, 18, 20, 20}, 0},   // the opposite corner
        {{-5, 8, 1, 12}, 1},     // straddles the centre column, overlaps the rows
        {{-5, 8, 0, 12}, 0},     // straddles the centre column above the oval
        {{8, 19, 12, 30}, 1},    // straddles the centre row
        {{5, 5, 6, 6}, 1},       // inside
        {{-10, -10, 30, 30}, 1}, // around it
        {{3, 3, 4, 4}, 1},       // within the curve of its quadrant
    };
    for (const Case &c : cases) EXPECT_EQ(RectInOval(&c.sel, &oval), c.touches) << ::testing::PrintToString(c.sel);
}

TEST(PiccGeom, PtInPolyCountsEdgesAndCornersInEitherWinding) {
    const Point tri[3] = {{0, 10}, {10, 20}, {10, 0}};
    // Reversing the corners flips the sign of each edge's side test, so the same points must get
    // the same answers whichever way round a builder lists its corners.
    const Point reversed[3] = {tri[2], tri[1], tri[0]};
    struct Case {
        Point pt;
        int32 in;
    };
    // The sloping edges are v + h = 10 and h = v + 10. So (5, 5) is on the left one and (4, 5),
    // with a sum of 9, is just outside. A point in line with one edge must be turned down by
    // another: (10, 21) is level with the bottom edge, but there h may be at most 20.
    const Case cases[] = {
        {{5, 10}, 1}, {{0, 10}, 1}, {{10, 0}, 1}, {{10, 20}, 1},  // inside and the corners
        {{10, 10}, 1}, {{5, 5}, 1},                               // on edges
        {{4, 5}, 0},  {{11, 10}, 0}, {{0, 9}, 0}, {{5, 16}, 0},
        {{10, 21}, 0},  // on the line through the bottom edge, past the corner
        {{-2, 8}, 0},   // on the line through the right edge, beyond the apex
    };
    for (const Case &c : cases) {
        EXPECT_EQ(PtInPoly(&c.pt, 3, tri), c.in) << c.pt.v << ", " << c.pt.h;
        EXPECT_EQ(PtInPoly(&c.pt, 3, reversed), c.in) << c.pt.v << ", " << c.pt.h << " reversed";
    }
    const Point inside = {5, 10};
    // Two corners enclose no area, so the count alone refuses a point that is inside the full
    // triangle.
    EXPECT_EQ(PtInPoly(&inside, 2, tri), 0);
}

TEST(PiccGeom, PtInPieTakesTheQuarterOrHalfOfTheOval) {
    const Rect oval = {0, 0, 21, 21};  // centre (10, 10)
    struct Case {
        int32 start, extent;
        Point pt;
        int32 in;
    };
    // Angles run clockwise from the top, so 90 + 90 goes from the right to the bottom, and 270 +
    // 180 from the left over the top to the right, past 360. A start of -90 means 270, which puts
    // (5, 5) in the upper left quarter. Both bounding angles belong to the pie.
    const Case cases[] = {
        {90, 90, {15, 15}, 1},  {90, 90, {5, 15}, 0}, {90, 90, {15, 5}, 0},  // bottom right quarter
        {90, 90, {10, 18}, 1},  {90, 90, {18, 10}, 1},                       // its two edges
        {270, 180, {2, 10}, 1}, {270, 180, {18, 10}, 0},                     // upper half
        {0, 360, {18, 10}, 1},  {0, 360, {0, 0}, 0},                         // the whole oval
        {-90, 90, {5, 5}, 1},                                                // a start below 0
    };
    for (const Case &c : cases) {
        const SymbolPie pie = {oval, c.start, c.extent};
        EXPECT_EQ(PtInPie(&c.pt, &pie), c.in) << c.start << "+" << c.extent << " at " << c.pt.v << ", " << c.pt.h;
    }
}

// ---- Polygon lists ----

TEST(PiccGeom, MakeLinePolysCountsPerWidthAndStyle) {
    const Point p1 = {0, 0}, p2 = {0, 40};
    struct Case {
        int32 forDrawing, width, style;
        // Each entry is the number of edges and a shape, which is 1 for the notched, four-edged
        // heads made for drawing and 0 otherwise. For hits the same styles give plain three-edged
        // heads.
        std::vector<PolyListEntry> entries;
    };
    const Case cases[] = {
        {1, 1, 0, {}},
        {1, 1, 0x30001, {}},                         // orientation bits are not style
        {1, 2, 0, {{4, 0}}},                         // a body
        {1, 2, 0x100 | 0x400, {{4, 0}, {3, 0}}},     // body and an arrowhead at p2
        {1, 2, 0x100 | 0x400 | 0x200, {{4, 0}, {3, 0}, {3, 0}}},
        {1, 2, 0x100 | 0x400 | 0x200 | 0x800, {{4, 0}, {4, 1}, {4, 1}}},  // notched
        {0, 2, 0x100 | 0x400 | 0x200 | 0x800, {{4, 0}, {3, 0}, {3, 0}}},  // not for hits
        {1, 1, 0x100, {{3, 0}}},                     // a wedge
        {1, 1, 0x100 | 0x200, {{3, 0}}},             // a wedge takes no second head
        {1, 1, 0x100 | 0x800, {{4, 1}}},
        {0, 1, 0x100 | 0x800, {{3, 0}}},
    };
    for (const Case &c : cases) {
        PolyList list{};
        list.count = MakeLinePolys(c.forDrawing, &p1, &p2, c.width, c.style, list.points, list.entries);
        // Stops the test on a mismatch, because the loop below uses the list's count to index the
        // expected entries.
        ASSERT_EQ(list.count, int32(c.entries.size())) << std::hex << c.style << " width " << c.width;
        // Offset of the current polygon in the shared point array. A polygon takes one point more
        // than its edges, so a body and an arrowhead fill 5 + 4 = 9 points. Reading the list with
        // the edge count alone would drift by a point per polygon.
        int32 points = 0;
        for (int32 i = 0; i < list.count; i++) {
            EXPECT_EQ(list.entries[i].edges, c.entries[size_t(i)].edges) << std::hex << c.style << " polygon " << i;
            EXPECT_EQ(list.entries[i].shape, c.entries[size_t(i)].shape) << std::hex << c.style << " polygon " << i;
            // Each polygon is closed on its first corner.
            EXPECT_EQ(list.points[points + list.entries[i].edges], list.points[points]);
            points += list.entries[i].edges + 1;
        }
        EXPECT_EQ(PolyListPointCount(list.count, list.entries), points);
        // The points go into a fixed array in PolyList, so the longest list has to fit: a body and
        // two notched heads take 5 + 5 + 5 = 15.
        EXPECT_LE(points, kPolyListMaxPoints);
    }
}

TEST(PiccGeom, MakeLinePolysBodyAndArrowheadCorners) {
    // A horizontal line: the body 2 x width across it, the arrowhead 17
    // long at 22.5 degrees either side.
    const Point p1 = {5, 0}, p2 = {5, 40};
    PolyList list{};
    list.count = MakeLinePolys(1, &p1, &p2, 2, 0x500, list.points, list.entries);
    ASSERT_EQ(list.count, 2);
    // The body reaches 2 rows either side of row 5. The arrowhead's offsets are 17 x sin 22.5 =
    // 6.5 and 17 x cos 22.5 = 15.7, truncated to 6 and 15, which gives rows 11 and -1 at column 40
    // - 15 = 25. Rounding would move both barbs.
    const Point want[] = {{7, 0}, {3, 0}, {3, 40}, {7, 40}, {7, 0}, {5, 40}, {11, 25}, {-1, 25}, {5, 40}};
    for (size_t i = 0; i < std::size(want); i++) EXPECT_EQ(list.points[i], want[i]) << i;
    // A wedge of width 1 from p1 up to its point at p2.
    const Point a = {0, 0}, b = {0, 20};
    list.count = MakeLinePolys(0, &a, &b, 1, 0x100, list.points, list.entries);
    ASSERT_EQ(list.count, 1);
    // The list begins and ends at the tip p2; the base lies across p1, 8 rows either side even
    // though the line's width is 1.
    const Point wedge[] = {{0, 20}, {8, 0}, {-8, 0}, {0, 20}};
    for (size_t i = 0; i < std::size(wedge); i++) EXPECT_EQ(list.points[i], wedge[i]) << i;
}

TEST(PiccGeom, BoundingScaleAndHitOfPolygonLists) {
    const Point p1 = {5, 0}, p2 = {5, 40};
    PolyList list{};
    list.count = MakeLinePolys(0, &p1, &p2, 2, 0, list.points, list.entries);
    // Being empty, it counts as no rectangle at all: the result starts at row 3, the first row of
    // the points, and not at the 0 given. Bottom and right come out one past the largest point, 7
    // + 1 and 40 + 1.
    Rect bounds = {0, 0, 0, 0};
    BoundingRectOfPolys(&bounds, list.count, list.points, list.entries);
    EXPECT_EQ(bounds, (Rect{3, 0, 8, 41}));
    // A rectangle given grows to hold the points.
    Rect grown = {0, 10, 4, 20};
    BoundingRectOfPolys(&grown, list.count, list.points, list.entries);
    EXPECT_EQ(grown, (Rect{0, 0, 8, 41}));

    const Point in = {3, 20}, out = {8, 20};
    EXPECT_EQ(PtInPolys(&in, list.count, list.points, list.entries), 1);
    EXPECT_EQ(PtInPolys(&out, list.count, list.points, list.entries), 0);

    // Twice the size, moved by (100, 200).
    const Rect to = {106, 200, 116, 282};
    // Copies, because ScalePolys moves the end points in place along with the list.
    Point a = p1, b = p2;
    ScalePolys(list.count, list.points, list.entries, &bounds, &to, &a, &b);
    EXPECT_EQ(a, (Point{110, 200}));
    EXPECT_EQ(b, (Point{110, 280}));
    // The factor is 10 / 5 down and 82 / 41 across, so row 7 becomes 106 + (7 - 3) x 2 = 114. The
    // closing point must move with the first one or the polygon would come open.
    EXPECT_EQ(list.points[0], (Point{114, 200}));
    EXPECT_EQ(list.points[4], list.points[0]);
    // An empty source leaves everything as it was.
    const Rect empty = {0, 0, 0, 5};
    // A source with no height gives no factor to scale by. The call also shows that an end point
    // may be passed as null.
    ScalePolys(list.count, list.points, list.entries, &empty, &to, &a, nullptr);
    EXPECT_EQ(a, (Point{110, 200}));
}

// ---- Pens ----

// The drawing manager's pen table and the graphics' pens, without a
// display.
class PiccPenTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The pen table must exist before the graphics' pens are made in it, and TearDown disposes
        // of them before it closes the table.
        DInitDraw();
        ASSERT_EQ(InitPiccPens(), mgNoErr);
    }
    void TearDown() override {
        DisposePiccPens();
        DFinishDraw();
    }
    PenState StateOf(int32 pen) {
        PenState st{};
        // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot stand in a
        // function that returns one. On failure the caller gets the state as the call left it,
        // starting from zeros.
        EXPECT_EQ(DGetPenState(pen, kPenFore | kPenBack | kPenPattern, &st), mgNoErr);
        return st;
    }
};

TEST_F(PiccPenTest, ThePensAreMadeOnceWithTheirPatterns) {
    ASSERT_NE(gGrayPen, 0);
    const uint8 gray2[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
    EXPECT_EQ(memcmp(StateOf(gGrayPen).pattern, gray2, 8), 0);
    EXPECT_EQ(StateOf(gGrayPen).fore, 0x000000);
    const uint8 patterns[3][8] = {{0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22},
                                  {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55},
                                  {0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD}};
    for (int32 i = 0; i < 3; i++) EXPECT_EQ(memcmp(StateOf(gPiccPens[i]).pattern, patterns[i], 8), 0) << i;
    // SetUp has already made the pens, so this call is the second one; it must succeed and keep
    // the same pen numbers, or numbers held elsewhere would go stale and pens would pile up in the
    // table.
    const int32 before = gPiccPens[1];
    EXPECT_EQ(InitPiccPens(), mgNoErr);
    EXPECT_EQ(gPiccPens[1], before);
}

TEST_F(PiccPenTest, GetCorrectPenChoosesByTheRatioOfTheErrors) {
    struct Case {
        DColor a, aTarget, b, bTarget;
        int32 index;
        DColor fore, back;
    };
    // The colour nearer its target becomes the foreground, whichever argument it came in, and the
    // ratio of the smaller error to the larger picks the pattern. Channels do not count alike: in
    // the first case equal weights would give 16 / 32, more than the 3 / 7 that gets index 1, yet
    // the index is 0 because red and green outweigh blue.
    const Case cases[] = {
        // 16 off in blue against 0x101000 off in red and green.
        {0x000000, 0x000010, 0x000000, 0x101000, 0, 0x000000, 0x000000},
        {0x112233, 0x112243, 0x445566, 0x546676, 0, 0x112233, 0x445566},
        {0x445566, 0x546676, 0x112233, 0x112243, 0, 0x112233, 0x445566},  // swapped: b is the foreground
        {0x000000, 0x000003, 0x000001, 0x000008, 1, 0x000000, 0x000001},  // 3 / 7
        {0x000000, 0x000005, 0x000001, 0x000008, 2, 0x000000, 0x000001},  // 5 / 7
        {0x000000, 0x000004, 0x000001, 0x000005, 2, 0x000000, 0x000001},  // equal: a
        {0x336699, 0x336699, 0x996633, 0x996633, 2, 0x336699, 0x996633},  // both exact
    };
    for (const Case &c : cases) {
        const int32 pen = GetCorrectPen(c.a, c.aTarget, c.b, c.bTarget);
        EXPECT_EQ(pen, gPiccPens[c.index]) << std::hex << c.a << " " << c.b;
        // The three pens are shared and get new colours from call to call, so the state has to be
        // read before the next case.
        EXPECT_EQ(StateOf(pen).fore, c.fore) << std::hex << c.a << " " << c.b;
        EXPECT_EQ(StateOf(pen).back, c.back) << std::hex << c.a << " " << c.b;
    }
}

TEST_F(PiccPenTest, SelectHilitePenAtDepthsEightAndFour) {
    DrawRecorder rec;
    RecordDrawSetAnswers(8, 0, 1);
    SelectHilitePen(0xFF0000, 1);
    SelectHilitePen(0xFF0000, 0);
    SelectHilitePen(kDColorNone, 1);
    const std::vector<std::vector<int64>> norm = CallsNamed(rec.Calls(), "SelectNormPen");
    ASSERT_EQ(norm.size(), 3u);
    // At depth 8 the shade is a real colour: each channel is halved, and the light one adds 0x80,
    // so FF gives 7F or FF and 00 gives 00 or 80. A missing colour must pass through as it is,
    // since halving it would turn it into a paintable one.
    EXPECT_EQ(norm[0], (std::vector<int64>{0xFF8080, gBlackHint}));
    EXPECT_EQ(norm[1], (std::vector<int64>{0x7F0000, gBlackHint}));
    EXPECT_EQ(norm[2][0], kDColorNone);

    // Drops the calls made at depth 8, so that the SelectPen calls counted below belong to depth 4
    // alone.
    RecordDrawClear();
    RecordDrawSetAnswers(4, 0, 1);
    SelectHilitePen(0xFF0000, 1);
    // At depth 4 the shade is a stipple of the colour with white for light or black for dark. Both
    // use the one pen, so its state is checked between the two calls; the hint follows the shade
    // too, unlike at depth 8, where it is black for both.
    EXPECT_EQ(StateOf(gHiliteStipplePen).fore, 0xFF0000);
    EXPECT_EQ(StateOf(gHiliteStipplePen).back, 0xFFFFFF);
    const uint8 checker[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
    EXPECT_EQ(memcmp(StateOf(gHiliteStipplePen).pattern, checker, 8), 0);
    SelectHilitePen(0xFF0000, 0);
    EXPECT_EQ(StateOf(gHiliteStipplePen).back, 0x000000);
    const std::vector<std::vector<int64>> pens = CallsNamed(rec.Calls(), "SelectPen");
    ASSERT_EQ(pens.size(), 2u);
    EXPECT_EQ(pens[0], (std::vector<int64>{gHiliteStipplePen, gWhiteHint, gBlackHint}));
}

// ---- Process-symbol figures ----

TEST(PiccSymbolFigures, ElbowPointsBendAndFlanges) {
    const Rect r = {0, 0, 100, 100};  // t 6, b 37
    Point P[8];
    Rect oval, f1, f2;
    int32 angle = -1;
    ASSERT_EQ(MakeElbowPoly(&r, kLeft, P, &oval, &angle, &f1, &f2), 1);
    // The last row and column are 99, so the outer wall is at 99 - 6 = 93 and the inner one at 93
    // - 37 = 56. P3 to P5 cut the inner corner with a slope from (50, 56) to (56, 50).
    const Point want[8] = {{71, 93}, {6, 93}, {6, 56}, {50, 56}, {56, 50}, {56, 6}, {93, 6}, {93, 71}};
    for (int32 i = 0; i < 8; i++) EXPECT_EQ(P[i], want[i]) << "P" << i;
    EXPECT_EQ(oval, (Rect{50, 50, 94, 94}));
    EXPECT_EQ(angle, 90);
    EXPECT_EQ(f1, (Rect{0, 50, 7, 100}));
    EXPECT_EQ(f2, (Rect{50, 0, 100, 7}));
    // The other orientations bend at their own corners.
    struct Case {
        int32 orientation, angle;
        Rect oval;
    };
    // The angle is the start of the quarter that holds the bend, counted clockwise from the top as
    // in PtInPie: 0 for upper right, 90 for lower right, 180 for lower left and 270 for upper
    // left. Angle and oval must change together, or the arc would bulge the wrong way.
    const Case others[] = {{kRight, 180, {49, 6, 94, 49}}, {kUp, 0, {6, 50, 50, 94}}, {kDown, 270, {6, 6, 50, 50}}};
    for (const Case &c : others) {
        ASSERT_EQ(MakeElbowPoly(&r, c.orientation, P, &oval, &angle, &f1, &f2), 1);
        EXPECT_EQ(angle, c.angle) << std::hex << c.orientation;
        EXPECT_EQ(oval, c.oval) << std::hex << c.orientation;
    }
}

TEST(PiccSymbolFigures, TeePointsAndBranchFlange) {
    const Rect r = {0, 0, 100, 100};
    Point P[11];
    Rect fA, fB, fC;
    ASSERT_EQ(MakeTeePoly(&r, kUp, P, &fA, &fB, &fC), 1);
    EXPECT_EQ(P[3], (Point{56, 73}));
    EXPECT_EQ(P[4], (Point{50, 67}));
    EXPECT_EQ(P[5], (Point{0, 67}));
    EXPECT_EQ(P[6], (Point{0, 31}));
    // Ten edges take eleven points, the last repeating the first, so the outline is closed without
    // a further line.
    EXPECT_EQ(P[10], P[0]);
    // The branch walls are at columns 31 and 67, and its flange stands out by the flange size: 31
    // - 6 = 25 and 67 + 6 = 73.
    EXPECT_EQ(fC, (Rect{0, 25, 7, 73}));
    EXPECT_EQ(fA, (Rect{50, 0, 100, 7}));
    EXPECT_EQ(fB, (Rect{50, 93, 100, 100}));
    // Down is up mirrored about the main pipe's far wall.
    ASSERT_EQ(MakeTeePoly(&r, kDown, P, &fA, &fB, &fC), 1);
    EXPECT_EQ(P[5], (Point{93, 67}));
    EXPECT_EQ(fC, (Rect{93, 25, 100, 73}));
}

TEST(PiccSymbolFigures, PipeBodyAndFlanges) {
    const Rect tall = {0, 0, 32, 16};  // 16 wide, 32 high
    Rect body, f1, f2;
    ASSERT_EQ(MakePipePoly(&tall, kPiccOrientVertical, &body, &f1, &f2), 1);
    // Flange and body share a row: the first flange covers rows 0 to 2 and the body starts at row
    // 2. The overlap leaves no gap between the two frames; the horizontal pipe is the same figure
    // with rows and columns exchanged.
    EXPECT_EQ(body, (Rect{2, 2, 30, 14}));
    EXPECT_EQ(f1, (Rect{0, 0, 3, 16}));
    EXPECT_EQ(f2, (Rect{29, 0, 32, 16}));
    const Rect wide = {0, 0, 16, 32};
    ASSERT_EQ(MakePipePoly(&wide, kPiccOrientHorizontal, &body, &f1, &f2), 1);
    EXPECT_EQ(body, (Rect{2, 2, 14, 30}));
    EXPECT_EQ(f1, (Rect{0, 0, 16, 3}));
    EXPECT_EQ(f2, (Rect{0, 29, 16, 32}));
}

TEST(PiccSymbolFigures, ValveBowTieStemAndActuator) {
    const Rect r = {0, 0, 100, 100};
    Point P[6];
    Rect act, stem;
    ASSERT_EQ(MakeValvePoly(&r, kUp, kValveFlat, P, &act, &stem), 1);
    EXPECT_EQ(P[0], (Point{75, 50}));
    EXPECT_EQ(P[5], P[0]);
    EXPECT_EQ(P[1], (Point{50, 0}));
    EXPECT_EQ(P[4], (Point{99, 99}));
    // The stem runs from row 24, the actuator's last row, down to the bow tie's centre, so the
    // parts join. It is three columns wide, 49 to 51, around the centre column 50.
    EXPECT_EQ(stem, (Rect{24, 49, 75, 52}));
    EXPECT_EQ(act, (Rect{0, 25, 25, 76}));
    // Domed: the actuator moves in by a quarter of the half height.
    ASSERT_EQ(MakeValvePoly(&r, kUp, kValveDomed, P, &act, &stem), 1);
    EXPECT_EQ(act, (Rect{12, 25, 37, 76}));
    ASSERT_EQ(MakeValvePoly(&r, kLeft, kValveFlat, P, &act, &stem), 1);
    EXPECT_EQ(P[0], (Point{50, 75}));
    EXPECT_EQ(act, (Rect{25, 0, 76, 25}));
}

TEST(PiccSymbolFigures, FlangeSizeIsCappedAt30AndTheBoreCanBe0) {
    const Rect huge = {0, 0, 1000, 1000};
    Point P[8];
    Rect oval, f1, f2;
    int32 angle = 0;
    ASSERT_EQ(MakeElbowPoly(&huge, kLeft, P, &oval, &angle, &f1, &f2), 1);
    EXPECT_EQ(RectHeight(&f1), 31);  // t + 1
    // 6 x 6: t 1, and the bore min(2, 2) - 2 = 0: the arms' walls meet.
    const Rect small = {0, 0, 6, 6};
    ASSERT_EQ(MakeElbowPoly(&small, kLeft, P, &oval, &angle, &f1, &f2), 1);
    // The last column is 5, so the outer wall is at 5 - 1 = 4, and with no bore the inner wall is
    // at 4 as well. A negative bore would cross the walls.
    EXPECT_EQ(P[1].h, P[2].h);  // R - t and R - t - b
    EXPECT_EQ(P[0], (Point{3, 4}));
    Point T[11];
    Rect fA, fB, fC;
    ASSERT_EQ(MakeTeePoly(&small, kUp, T, &fA, &fB, &fC), 1);
    EXPECT_EQ(T[5].h, T[6].h);  // the branch has no bore
}

TEST(PiccSymbolFigures, PumpMotorBinHopperAndOpenTank) {
    const Rect r = {0, 0, 32, 48};  // R 47, B 31
    Rect outlet, casing;
    Point stand[4];
    int32 angle = -1;
    ASSERT_EQ(MakePumpPoly(&r, kRight, &outlet, &casing, stand, &angle), 1);
    EXPECT_EQ(angle, 0);
    EXPECT_EQ(casing, (Rect{0, 0, 28, 28}));   // h 31, f 3, d 28
    EXPECT_EQ(outlet, (Rect{0, 14, 10, 47}));
    EXPECT_EQ(stand[1], (Point{3, 14}));       // apex under the casing's middle
    Point foot[4];
    Rect body, capL, capR;
    ASSERT_EQ(MakeMotorPoly(&r, foot, &body, &capL, &capR), 1);
    EXPECT_EQ(body, (Rect{0, 6, 26, 42}));     // e 6, g 6
    // The caps meet at column 24, half of 48, and together cover the full width, 6 columns beyond
    // the body on either side.
    EXPECT_EQ(capL, (Rect{0, 0, 26, 24}));
    EXPECT_EQ(capR, (Rect{0, 24, 26, 48}));
    EXPECT_EQ(foot[0], (Point{25, 15}));
    // Reused for three figures and sized for the largest: the tank fills nine points, the bin and
    // the hopper seven, with the first one repeated at the end.
    Point P[9];
    ASSERT_EQ(MakeBinPoly(&r, P), 1);
    EXPECT_EQ(P[2], (Point{15, 47}));
    EXPECT_EQ(P[3], (Point{31, 36}));
    EXPECT_EQ(P[6], P[0]);
    ASSERT_EQ(MakeHopperPoly(&r, P), 1);
    // The outlet's ends are a quarter of the last column in from each side: 47 / 4 = 11, and 47 -
    // 11 = 36.
    EXPECT_EQ(P[2], (Point{24, 36}));
    EXPECT_EQ(P[5], (Point{24, 11}));
    ASSERT_EQ(MakeOpenTankPoly(&r, P), 1);
    const Point tank[9] = {{0, 0}, {0, 2}, {29, 2}, {29, 45}, {0, 45}, {0, 47}, {31, 47}, {31, 0}, {0, 0}};
    for (int32 i = 0; i < 9; i++) EXPECT_EQ(P[i], tank[i]) << i;
}

TEST(PiccSymbolFigures, BuildersRefuseThinRectanglesAndOrientationsTheyDoNotTake) {
    const Rect thin[] = {{0, 0, 0, 40}, {0, 0, 1, 40}, {0, 0, 40, 1}, {5, 5, 6, 6}};
    const Rect good = {0, 0, 40, 40};
    // Each builder with its debug line and its outputs, which a refusal
    // leaves as they were.
    struct Builder {
        const char *line;
        // Gives builders with different outputs one signature, so a single loop can drive them.
        // Rectangles go to the caller's array of three, where they can be compared; points and
        // angles stay in locals of the adapter.
        int32 (*build)(const Rect *r, int32 orientation, Rect *sentinel);
        int32 badOrientation;  // 0 when it takes any
    };
    const Builder builders[] = {
        {"DrawPipe empty rect",
         [](const Rect *r, int32 o, Rect *s) { return MakePipePoly(r, o, s, s + 1, s + 2); }, kPiccShaded},
        {"DrawElbow empty rect",
         [](const Rect *r, int32 o, Rect *s) {
             Point P[8];
             int32 angle;
             return MakeElbowPoly(r, o, P, s, &angle, s + 1, s + 2);
         },
         0x100000},
        {"DrawTee empty rect",
         [](const Rect *r, int32 o, Rect *s) {
             Point P[11];
             return MakeTeePoly(r, o, P, s, s + 1, s + 2);
         },
         0},
        {"DrawValve empty rect",
         [](const Rect *r, int32 o, Rect *s) {
             Point P[6];
             return MakeValvePoly(r, o, kValveFlat, P, s, s + 1);
         },
         0x100},
        {"DrawPump empty rect",
         [](const Rect *r, int32 o, Rect *s) {
             Point stand[4];
             int32 angle;
             return MakePumpPoly(r, o, s, s + 1, stand, &angle);
         },
         kUp | kDown},
        {"DrawMotor empty rect",
         [](const Rect *r, int32, Rect *s) {
             Point foot[4];
             return MakeMotorPoly(r, foot, s, s + 1, s + 2);
         },
         -1},
        {"MakeBin empty rect",
         [](const Rect *r, int32, Rect *) {
             Point P[7];
             return MakeBinPoly(r, P);
         },
         -1},
        {"MakeHopper empty rect",
         [](const Rect *r, int32, Rect *) {
             Point P[7];
             return MakeHopperPoly(r, P);
         },
         -1},
        {"Make Open Tank empty rect",
         [](const Rect *r, int32, Rect *) {
             Point P[9];
             return MakeOpenTankPoly(r, P);
         },
         -1},
    };
    const Rect sentinel = {1, 2, 3, 4};
    for (const Builder &b : builders) {
        for (const Rect &r : thin) {
            Rect out[3] = {sentinel, sentinel, sentinel};
            int32 made = -1;
            // This orientation is one that the builders with an orientation check accept, as the
            // last check in the loop shows, so a refusal here can only be due to the rectangle.
            const std::string lines = DebugLinesOf([&] { made = b.build(&r, kLeft | kUp, out); });
            EXPECT_EQ(made, 0) << b.line << " " << ::testing::PrintToString(r);
            EXPECT_NE(lines.find(b.line), std::string::npos) << lines;
            EXPECT_EQ(out[0], sentinel) << b.line;
        }
        // A negative value marks the figures built without an orientation. 0 does not skip the
        // checks: it is an orientation like the others here, and the tee must refuse it.
        if (b.badOrientation < 0) continue;
        Rect out[3] = {sentinel, sentinel, sentinel};
        EXPECT_EQ(b.build(&good, b.badOrientation, out), 0) << b.line;
        EXPECT_EQ(out[0], sentinel) << b.line;
        EXPECT_EQ(b.build(&good, kLeft | kUp, out), 1) << b.line;
    }
    // A valve too small for its stem is refused too.
    const Rect small = {0, 0, 2, 40};
    Point P[6];
    Rect act, stem;
    EXPECT_EQ(MakeValvePoly(&small, kDown, kValveFlat, P, &act, &stem), 0);
}

}  // namespace
