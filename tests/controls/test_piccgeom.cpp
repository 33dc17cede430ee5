// The built-in graphics' geometry: triangles for each orientation, the
// inscribed oval and convex polygon tests at their edges, the limits of the
// bounded inset, line bands of widths 1 and 2, and the process symbols'
// parts (inside their rectangle, convex, facing their orientation).
#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <string>
#include <utility>

#include "controls/piccgeom.h"
#include "platform/qbdebug.h"
#include "tests/platform/platformtest.h"
#include "tests/platform/recttest.h"

QB_PLATFORM_TESTS(diagnostics);

static bool operator==(const Point &a, const Point &b) { return a.v == b.v && a.h == b.h; }
[[maybe_unused]] static void PrintTo(const Point &p, std::ostream *os) { *os << "(" << p.v << ", " << p.h << ")"; }

namespace {

constexpr int32 kUp = kPiccOrientUp, kDown = kPiccOrientDown, kLeft = kPiccOrientLeft, kRight = kPiccOrientRight;

TEST(PiccGeom, MakeTriPutsTheApexOnTheOrientationsSide) {
    const Rect r = {10, 20, 30, 61};  // pixels 10..29 down, 20..60 across
    struct Case {
        int32 orientation;
        Point apex, b, c;
    };
    const Case cases[] = {
        {kUp, {10, 40}, {29, 60}, {29, 20}},
        {kUp | kLeft, {10, 40}, {29, 60}, {29, 20}},  // up wins over left
        {kDown, {29, 40}, {10, 20}, {10, 60}},
        {kLeft, {19, 20}, {10, 60}, {29, 60}},
        {kRight, {19, 60}, {29, 20}, {10, 20}},
        {0, {19, 60}, {29, 20}, {10, 20}},  // none: right
    };
    for (const Case &c : cases) {
        Point pts[3];
        ASSERT_EQ(MakeTri(&r, c.orientation, pts), 1) << std::hex << c.orientation;
        EXPECT_EQ(pts[0], c.apex) << std::hex << c.orientation;
        EXPECT_EQ(pts[1], c.b) << std::hex << c.orientation;
        EXPECT_EQ(pts[2], c.c) << std::hex << c.orientation;
    }
}

TEST(PiccGeom, MakeRightTriPutsTheRightAngleAwayFromItsSide) {
    const Rect r = {0, 0, 10, 20};
    const std::pair<int32, Point> cases[] = {
        {kUp, {9, 19}}, {kDown, {0, 0}}, {kLeft, {0, 19}}, {kRight, {9, 0}}, {0, {9, 0}}};
    for (const auto &[orientation, corner] : cases) {
        Point pts[3];
        ASSERT_EQ(MakeRightTri(&r, orientation, pts), 1);
        EXPECT_EQ(pts[0], corner) << std::hex << orientation;
        // The legs run along the rectangle's edges from the right angle.
        EXPECT_TRUE(pts[1].v == corner.v || pts[1].h == corner.h);
        EXPECT_TRUE(pts[2].v == corner.v || pts[2].h == corner.h);
        EXPECT_TRUE(PtInPoly(&corner, 3, pts));
    }
}

TEST(PiccGeom, TheTriangleBuildersRefuseAnEmptyRectangleWithADebugLine) {
    for (const Rect &empty : {Rect{10, 10, 10, 20}, Rect{10, 20, 30, 19}}) {
        Point pts[3] = {{1, 1}, {1, 1}, {1, 1}};
        int32 made = -1;
        EXPECT_NE(DebugLinesOf([&] { made = MakeTri(&empty, kUp, pts); }).find("MakeTri empty rect"),
                  std::string::npos);
        EXPECT_EQ(made, 0);
        EXPECT_EQ(pts[0], (Point{1, 1}));
        EXPECT_NE(DebugLinesOf([&] { made = MakeRightTri(&empty, kUp, pts); }).find("MakeRightTri empty rect"),
                  std::string::npos);
        EXPECT_EQ(made, 0);
        Point tank[8];
        EXPECT_EQ(MakeOpenTankPoly(&empty, tank), 0);
    }
}

TEST(PiccGeom, PtInOvalAtTheEdgesOfTheRectangle) {
    const Rect r = {0, 0, 10, 20};
    struct Case {
        Point pt;
        bool in;
    };
    const Case cases[] = {
        {{5, 10}, true},  {{0, 9}, true},   {{0, 10}, true}, {{9, 10}, true},  {{4, 0}, true},
        {{5, 19}, true},  {{0, 0}, false},  {{0, 19}, false}, {{9, 0}, false}, {{9, 19}, false},
        {{1, 2}, false},  {{10, 10}, false}, {{5, 20}, false}, {{-1, 10}, false},
    };
    for (const Case &c : cases) EXPECT_EQ(PtInOval(&c.pt, &r), c.in) << c.pt.v << ", " << c.pt.h;
    const Point centre = {0, 0};
    const Rect empty = {0, 0, 0, 0};
    EXPECT_FALSE(PtInOval(&centre, &empty));
    // A one-pixel oval holds its pixel.
    const Rect one = {0, 0, 1, 1};
    EXPECT_TRUE(PtInOval(&centre, &one));
}

TEST(PiccGeom, RectInOvalIsTrueWhenTheyShareAPixel) {
    const Rect oval = {0, 0, 20, 20};
    struct Case {
        Rect r;
        bool touches;
    };
    const Case cases[] = {
        {{0, 0, 2, 2}, false},       // the corner outside the oval
        {{-5, -5, 1, 1}, false},     // overlapping only the corner pixel
        {{-5, 8, 1, 12}, true},      // over the top middle
        {{5, 5, 6, 6}, true},        // inside
        {{-10, -10, 30, 30}, true},  // around it
        {{20, 0, 30, 20}, false},    // below, sharing no pixel
        {{8, 19, 12, 30}, true},     // the right middle
    };
    for (const Case &c : cases) EXPECT_EQ(RectInOval(&c.r, &oval), c.touches) << ::testing::PrintToString(c.r);
}

TEST(PiccGeom, PtInPolyCountsEdgesAndVerticesAndRejectsTheOutside) {
    const Point tri[3] = {{0, 10}, {10, 20}, {10, 0}};
    struct Case {
        Point pt;
        bool in;
    };
    const Case cases[] = {
        {{5, 10}, true}, {{0, 10}, true},  {{10, 0}, true},  {{10, 20}, true}, {{10, 10}, true},
        {{5, 5}, true},  {{4, 5}, false},  {{11, 10}, false}, {{0, 9}, false},  {{5, 16}, false},
    };
    for (const Case &c : cases) EXPECT_EQ(PtInPoly(&c.pt, 3, tri), c.in) << c.pt.v << ", " << c.pt.h;
    // Either winding.
    const Point reversed[3] = {tri[2], tri[1], tri[0]};
    const Point inside = {5, 10};
    EXPECT_TRUE(PtInPoly(&inside, 3, reversed));
    // A polygon flattened to a segment holds the segment only, not the
    // line beyond it.
    const Point flat[2] = {{5, 0}, {5, 10}};
    for (const Case &c : {Case{{5, 4}, true}, Case{{5, 11}, false}, Case{{5, -3}, false}, Case{{6, 4}, false}})
        EXPECT_EQ(PtInPoly(&c.pt, 2, flat), c.in) << c.pt.h;
    EXPECT_FALSE(PtInPoly(&inside, 0, tri));
}

TEST(PiccGeom, MyInsetRectNeverInsetsPastTheLimitOfTheSmallerSide) {
    struct Case {
        Rect r;
        int32 n;
        Rect want;
    };
    const Case cases[] = {
        {{0, 0, 20, 30}, 3, {3, 3, 17, 27}},    // within the limit
        {{0, 0, 10, 30}, 9, {4, 4, 6, 26}},     // m 10: at most 4
        {{0, 0, 11, 30}, 9, {4, 4, 7, 26}},     // m 11: at most 4
        {{0, 0, 4, 30}, 9, {1, 1, 3, 29}},      // m 4: at most 1
        {{0, 0, 3, 30}, 9, {0, 0, 3, 30}},      // m 3: untouched
        {{0, 0, 30, 2}, 1, {0, 0, 30, 2}},      // m 2: untouched
        {{0, 0, 0, 0}, 1, {0, 0, 0, 0}},        // empty: untouched
        {{5, 5, 10, 10}, -2, {3, 3, 12, 12}},   // growing has no limit
        {{5, 5, 10, 10}, 0, {5, 5, 10, 10}},
    };
    for (const Case &c : cases) {
        Rect r = c.r;
        MyInsetRect(&r, c.n);
        EXPECT_EQ(r, c.want) << ::testing::PrintToString(c.r) << " by " << c.n;
    }
}

TEST(PiccGeom, InsetRBOfRectPullsInRightAndBottomAndAssertsOnEmptying) {
    Rect r = {0, 0, 10, 20};
    InsetRBOfRect(&r, 1, 2);
    EXPECT_EQ(r, (Rect{0, 0, 8, 19}));
    Rect tiny = {0, 0, 1, 1};
    EXPECT_TRUE(AssertsIn("piccgeom", [&] { InsetRBOfRect(&tiny, 1, 1); }));
}

// The pixels a set of polygons covers within an area.
std::set<std::pair<int, int>> Covered(int32 n, const Point *polys, const int32 *counts, const Rect &area) {
    std::set<std::pair<int, int>> out;
    for (int v = area.top; v < area.bottom; v++)
        for (int h = area.left; h < area.right; h++) {
            const Point pt = {int16(v), int16(h)};
            if (PtInPolys(&pt, n, polys, counts)) out.insert({v, h});
        }
    return out;
}

TEST(PiccGeom, LineBandsOfWidthsOneAndTwo) {
    struct Case {
        const char *what;
        Point start, end;
        int32 width;
        Rect bounds;
        std::set<std::pair<int, int>> pixels;
    };
    const Case cases[] = {
        {"horizontal 1", {5, 2}, {5, 5}, 1, {5, 2, 6, 6}, {{5, 2}, {5, 3}, {5, 4}, {5, 5}}},
        {"horizontal 2", {5, 2}, {5, 4}, 2, {5, 2, 7, 5}, {{5, 2}, {5, 3}, {5, 4}, {6, 2}, {6, 3}, {6, 4}}},
        {"vertical 2", {1, 3}, {3, 3}, 2, {1, 3, 4, 5}, {{1, 3}, {2, 3}, {3, 3}, {1, 4}, {2, 4}, {3, 4}}},
        {"vertical 3", {1, 3}, {2, 3}, 3, {1, 2, 3, 5}, {{1, 2}, {2, 2}, {1, 3}, {2, 3}, {1, 4}, {2, 4}}},
        {"diagonal 1", {0, 0}, {3, 3}, 1, {0, 0, 4, 4}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {"point 2", {4, 4}, {4, 4}, 2, {4, 4, 6, 5}, {{4, 4}, {5, 4}}},
    };
    for (const Case &c : cases) {
        Point polys[kLinePolyMax * kLinePolyPoints];
        int32 counts[kLinePolyMax];
        for (int32 mode : {0, 1}) {
            const int32 n = MakeLinePolys(mode, c.start, c.end, c.width, 0x30001, polys, counts);
            ASSERT_EQ(n, 1) << c.what;
            EXPECT_EQ(Covered(n, polys, counts, Rect{-2, -2, 12, 12}), c.pixels) << c.what << " mode " << mode;
            Rect bounds = {0, 0, 0, 0};
            BoundingRectOfPolys(&bounds, n, polys, counts);
            EXPECT_EQ(bounds, c.bounds) << c.what;
        }
    }
    Point polys[kLinePolyPoints];
    int32 counts[1];
    EXPECT_EQ(MakeLinePolys(0, {0, 0}, {5, 5}, 0, 0, polys, counts), 0);
}

TEST(PiccGeom, ScalePolysMapsThePolygonsAndThePoints) {
    Point polys[kLinePolyPoints];
    int32 counts[1];
    const int32 n = MakeLinePolys(0, {0, 0}, {0, 9}, 2, 0, polys, counts);
    const Rect from = {0, 0, 2, 10}, to = {10, 100, 14, 120};
    Point a = {0, 0}, b = {0, 9};
    ScalePolys(n, polys, counts, &from, &to, &a, &b);
    EXPECT_EQ(a, (Point{10, 100}));
    EXPECT_EQ(b, (Point{10, 118}));
    Rect bounds = {0, 0, 0, 0};
    BoundingRectOfPolys(&bounds, n, polys, counts);
    EXPECT_TRUE(DRectInRect(&bounds, &to)) << ::testing::PrintToString(bounds);
    ScalePolys(n, polys, counts, &from, &to, nullptr, nullptr);
}

// ---- The process symbols' parts ----

typedef int32 (*Builder)(const Rect *r, int32 orientation, SymbolParts *parts);
int32 GateValve(const Rect *r, int32 o, SymbolParts *p) { return MakeValvePoly(r, o, kValveGate, p); }
int32 RoundValve(const Rect *r, int32 o, SymbolParts *p) { return MakeValvePoly(r, o, kValveRound, p); }
int32 Motor(const Rect *r, int32, SymbolParts *p) { return MakeMotorPoly(r, p); }
int32 Hopper(const Rect *r, int32, SymbolParts *p) { return MakeHopperPoly(r, p); }
int32 Bin(const Rect *r, int32, SymbolParts *p) { return MakeBinPoly(r, p); }

struct SymbolCase {
    const char *name;
    Builder build;
    int32 rects, ovals, polys;  // the parts it is made of
};
const SymbolCase kSymbols[] = {
    {"GateValve", GateValve, 2, 0, 2}, {"RoundValve", RoundValve, 1, 1, 2},
    {"Tee", MakeTeePoly, 3, 0, 1},     {"Pipe", MakePipePoly, 3, 0, 0},
    {"Elbow", MakeElbowPoly, 2, 1, 1}, {"Pump", MakePumpPoly, 1, 1, 1},
    {"Motor", Motor, 1, 2, 2},         {"Hopper", Hopper, 1, 0, 2},
    {"Bin", Bin, 2, 0, 2},
};

TEST(PiccGeom, EverySymbolPartLiesInItsRectangleAndIsConvex) {
    const Rect rects[] = {{0, 0, 32, 32}, {10, 20, 26, 52}, {-5, -7, 40, 3}, {0, 0, 3, 3}, {0, 0, 1, 1}};
    for (const SymbolCase &s : kSymbols) {
        for (const Rect &r : rects) {
            for (int32 o : {kUp, kDown, kLeft, kRight, kPiccOrientHorizontal, kPiccOrientVertical}) {
                SymbolParts parts;
                ASSERT_EQ(s.build(&r, o, &parts), 1) << s.name;
                EXPECT_EQ(parts.nRects, s.rects) << s.name;
                EXPECT_EQ(parts.nOvals, s.ovals) << s.name;
                EXPECT_EQ(parts.nPolys, s.polys) << s.name;
                const std::string where = std::string(s.name) + " in " + ::testing::PrintToString(r);
                for (int32 i = 0; i < parts.nRects; i++)
                    EXPECT_TRUE(DRectInRect(&parts.rects[i], &r)) << where;
                for (int32 i = 0; i < parts.nOvals; i++)
                    EXPECT_TRUE(DRectInRect(&parts.ovals[i], &r)) << where;
                for (int32 i = 0; i < parts.nPolys; i++) {
                    long sumV = 0, sumH = 0;
                    for (int32 j = 0; j < parts.polyCounts[i]; j++) {
                        const Point &p = parts.polys[i][j];
                        EXPECT_TRUE(DPtInRect(&p, &r)) << where;
                        sumV += p.v, sumH += p.h;
                    }
                    // A convex polygon holds the average of its corners.
                    const Point mid = {int16(sumV / parts.polyCounts[i]), int16(sumH / parts.polyCounts[i])};
                    if (RectWidth(&r) >= 16 && RectHeight(&r) >= 16) {
                        EXPECT_TRUE(PtInPoly(&mid, parts.polyCounts[i], parts.polys[i])) << where << " poly " << i;
                    }
                }
            }
        }
    }
}

TEST(PiccGeom, SymbolsRefuseAnEmptyRectangle) {
    const Rect empty = {10, 10, 10, 40};
    for (const SymbolCase &s : kSymbols) {
        SymbolParts parts;
        parts.nRects = 3;
        int32 made = -1;
        const std::string lines = DebugLinesOf([&] { made = s.build(&empty, kUp, &parts); });
        EXPECT_EQ(made, 0) << s.name;
        EXPECT_NE(lines.find("Poly empty rect"), std::string::npos) << s.name << ": " << lines;
        EXPECT_EQ(parts.nRects + parts.nOvals + parts.nPolys, 0) << s.name;
        const Point pt = {10, 20};
        EXPECT_FALSE(SymbolPartsHit(&pt, &parts)) << s.name;
    }
}

TEST(PiccGeom, TurningSymbolsFaceTheirOrientation) {
    // 32 x 32: the middle of the edge the symbol faces is hit (actuator,
    // branch or arm), the middle of the opposite edge is not.
    const Rect r = {0, 0, 32, 32};
    struct Facing {
        int32 orientation;
        Point faced, opposite;
    };
    const Facing facings[] = {{kUp, {0, 16}, {31, 16}},
                              {kDown, {31, 16}, {0, 16}},
                              {kLeft, {16, 0}, {16, 31}},
                              {kRight, {16, 31}, {16, 0}}};
    for (Builder build : {Builder(GateValve), Builder(RoundValve), Builder(MakeTeePoly), Builder(MakeElbowPoly)}) {
        for (const Facing &f : facings) {
            SymbolParts parts;
            ASSERT_EQ(build(&r, f.orientation, &parts), 1);
            EXPECT_TRUE(SymbolPartsHit(&f.faced, &parts)) << std::hex << f.orientation;
            EXPECT_FALSE(SymbolPartsHit(&f.opposite, &parts)) << std::hex << f.orientation;
        }
    }
    // A pump's outlet runs to the right edge, or the left one for 0x10000.
    for (const auto &[orientation, outlet, closed] :
         {std::tuple{kRight, Point{5, 31}, Point{5, 0}}, std::tuple{kLeft, Point{5, 0}, Point{5, 31}}}) {
        SymbolParts parts;
        ASSERT_EQ(MakePumpPoly(&r, orientation, &parts), 1);
        EXPECT_TRUE(SymbolPartsHit(&outlet, &parts));
        EXPECT_FALSE(SymbolPartsHit(&closed, &parts));
    }
    // A pipe runs along its orientation.
    const Rect wide = {0, 0, 16, 32}, tall = {0, 0, 32, 16};
    SymbolParts parts;
    ASSERT_EQ(MakePipePoly(&wide, kPiccOrientHorizontal, &parts), 1);
    for (const Point &p : {Point{8, 0}, Point{8, 16}, Point{8, 31}}) EXPECT_TRUE(SymbolPartsHit(&p, &parts));
    const Point above = {0, 16};
    EXPECT_FALSE(SymbolPartsHit(&above, &parts));
    ASSERT_EQ(MakePipePoly(&tall, kPiccOrientVertical, &parts), 1);
    for (const Point &p : {Point{0, 8}, Point{16, 8}, Point{31, 8}}) EXPECT_TRUE(SymbolPartsHit(&p, &parts));
    const Point beside = {16, 0};
    EXPECT_FALSE(SymbolPartsHit(&beside, &parts));
}

TEST(PiccGeom, TheOpenTankIsAnOctagonInsideItsRectangle) {
    const Rect r = {0, 0, 17, 33};
    Point pts[8];
    ASSERT_EQ(MakeOpenTankPoly(&r, pts), 8);
    const Point want[8] = {{0, 2}, {0, 30}, {2, 32}, {14, 32}, {16, 30}, {16, 2}, {14, 0}, {2, 0}};
    for (int32 i = 0; i < 8; i++) EXPECT_EQ(pts[i], want[i]) << i;
    const Point corner = {0, 0}, middle = {8, 16};
    EXPECT_FALSE(PtInPoly(&corner, 8, pts));
    EXPECT_TRUE(PtInPoly(&middle, 8, pts));
}

}  // namespace
