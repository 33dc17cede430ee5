// Points and rectangles: setting, measuring, moving, combining, tests,
// mapping between frames and proportional fitting, with the edges of the
// 16-bit range.
#include "platform/qbrect.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>

// Printers for failure messages (they must live with the types).
std::ostream &operator<<(std::ostream &os, const Point &p) {
    // Prints v before h, the order that P takes, so a failure message can be copied back into a
    // table.
    return os << "(v " << p.v << ", h " << p.h << ")";
}
std::ostream &operator<<(std::ostream &os, const Rect &r) {
    return os << "(" << r.top << ", " << r.left << ", " << r.bottom << ", " << r.right << ")";
}
std::ostream &operator<<(std::ostream &os, const Rect32 &r) {
    return os << "(" << r.top << ", " << r.left << ", " << r.bottom << ", " << r.right << ")";
}
// Points are compared field by field here, without help from the library. Like the printers, these
// operators sit beside the global types so that argument-dependent lookup finds them from inside
// gtest's templates.
bool operator==(const Point &a, const Point &b) { return a.v == b.v && a.h == b.h; }
// EXPECT_EQ on rectangles rests on DEqualRect, so a DEqualRect that returned true too readily
// would hide failures elsewhere. The EXPECT_FALSE checks in EqualAndEmpty guard against that.
bool operator==(const Rect &a, const Rect &b) { return DEqualRect(&a, &b); }
bool operator==(const Rect32 &a, const Rect32 &b) { return DEqualRect32(&a, &b); }

namespace {

// Rectangles are written top, left, bottom, right as in the record.
Rect R(int16 top, int16 left, int16 bottom, int16 right) { return Rect{top, left, bottom, right}; }
// The vertical coordinate comes first, matching the record; several functions under test take h
// first instead.
Point P(int16 v, int16 h) { return Point{v, h}; }

// ---------------------------------------------------------------------------
// Setting and measuring

TEST(RectSet, ArgumentOrderAndPinning) {
    Rect r;
    // The arguments run left, top, right, bottom, so 1, 2, 3, 4 lands in the record as top 2, left
    // 1, bottom 4, right 3.
    EXPECT_EQ(DSetRect(&r, 1, 2, 3, 4), &r);
    EXPECT_EQ(r, R(2, 1, 4, 3));
    // Values outside 16 bits stop at the nearest limit instead of wrapping, and the edges are not
    // sorted afterwards: top 40000 becomes 32767 and bottom INT32_MIN becomes -32768, leaving top
    // below bottom.
    DSetRect(&r, -40000, 40000, INT32_MAX, INT32_MIN);
    EXPECT_EQ(r, R(32767, -32768, -32768, 32767));

    Rect32 r32;
    EXPECT_EQ(DSetRect32(&r32, 1, 2, 3, 4), &r32);
    EXPECT_EQ(r32, (Rect32{2, 1, 4, 3}));
}

// The near edge is the centre minus half the size rounded down, and the far edge is the near edge
// plus the size. Width 5 around 0 gives left -2 and right 3; width -5 gives left 3 and right -2.
// In the last row right would be 32772, so it stops at 32767 while left stays 32762.
TEST(RectSet, CentredRectanglesRoundHalvesDown) {
    struct Case {
        int32 h, v, width, height;
        Rect want;
    } cases[] = {
        {10, 20, 4, 6, R(17, 8, 23, 12)},
        {0, 0, 5, 3, R(-1, -2, 2, 3)},      // odd sizes: the extra pixel goes right and down
        {0, 0, -5, -3, R(2, 3, -1, -2)},    // half of -5 rounds down to -3
        {32767, 0, 10, 10, R(-5, 32762, 5, 32767)},  // right pinned
    };
    for (const Case &c : cases) {
        Rect r;
        EXPECT_EQ(DSetRectCtr(&r, c.h, c.v, c.width, c.height), &r);
        EXPECT_EQ(r, c.want) << c.h << "," << c.v << " " << c.width << "x" << c.height;
    }
}

TEST(RectMeasure, WidthHeightAndCentroid) {
    // The full 16-bit span is 32767 + 32768 = 65535, which does not fit in an int16, so the
    // measurement has to be made and returned in a wider type.
    Rect r = R(-32768, -32768, 32767, 32767);
    EXPECT_EQ(RectWidth(&r), 65535);
    EXPECT_EQ(RectHeight(&r), 65535);
    // The true difference is 2^32 - 1, too large for the int32 result, so it is held at the limit
    // rather than wrapping to -1.
    Rect32 big = {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    EXPECT_EQ(Rect32Width(&big), INT32_MAX);  // pinned
    EXPECT_EQ(Rect32Height(&big), INT32_MAX);
    // With the edges reversed the size is negative, and it is held at the lower limit in the same
    // way.
    Rect32 neg = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    EXPECT_EQ(Rect32Width(&neg), INT32_MIN);

    // The centre is the sum of opposite edges halved and rounded down: -3 + 0 gives -1.5, hence
    // -2. The rows at the range limits need the sum in more than 16 bits, since 32767 + 32767 is
    // 65534.
    struct Case {
        Rect r;
        Point centre;
    } cases[] = {
        {R(0, 0, 10, 20), P(5, 10)},
        {R(0, 0, 3, 3), P(1, 1)},
        {R(-3, -3, 0, 0), P(-2, -2)},  // toward minus infinity, not toward zero
        {R(32767, 32767, 32767, 32767), P(32767, 32767)},
        {R(-32768, -32768, 32767, 32767), P(-1, -1)},
    };
    for (const Case &c : cases) {
        Point p;
        EXPECT_EQ(RectCentroid(&c.r, &p), &p);
        EXPECT_EQ(p, c.centre) << c.r;
    }
}

TEST(RectMeasure, ConversionsTruncateAndWiden) {
    // Narrowing keeps the low 16 bits and does not pin as DSetRect does: 0x12345 leaves 0x2345,
    // -70000 + 65536 is -4464, and 32768 turns into -32768.
    Rect32 r32 = {0x12345, -70000, 32768, -1};
    Rect r;
    EXPECT_EQ(Rect32ToRect(&r32, &r), &r);
    EXPECT_EQ(r, R(0x2345, -4464, -32768, -1));
    // Widening keeps the sign but cannot bring back the bits dropped above, so a round trip is
    // lossless only for values that fit in 16 bits.
    Rect32 back;
    EXPECT_EQ(RectToRect32(&r, &back), &back);
    EXPECT_EQ(back, (Rect32{0x2345, -4464, -32768, -1}));
}

// ---------------------------------------------------------------------------
// Moving and combining

TEST(RectMove, PointArithmeticPins) {
    Point a = P(3, -4), b = P(10, 10);
    // The sum goes into the second operand, and the pointer returned is the first, which stays
    // unchanged.
    EXPECT_EQ(DAddPt(&a, &b), &a);
    EXPECT_EQ(b, P(13, 6));
    // Subtraction is second minus first, again stored in the second, so it undoes the addition: 13
    // - 3 = 10 and 6 - (-4) = 10.
    EXPECT_EQ(DSubPt(&a, &b), &a);
    EXPECT_EQ(b, P(10, 10));
    EXPECT_EQ(a, P(3, -4));

    // Both coordinates leave the range, in opposite directions: 60000 is held at 32767 and -60000
    // at -32768.
    Point big = P(30000, -30000), c = P(30000, -30000);
    DAddPt(&big, &c);
    EXPECT_EQ(c, P(32767, -32768));
    Point d = P(-30000, 30000);
    DSubPt(&big, &d);
    EXPECT_EQ(d, P(-32768, 32767));
}

TEST(RectMove, OffsetAndInset) {
    Rect r = R(10, 20, 30, 40);
    // The horizontal distance comes first: 5 moves left and right, -7 moves top and bottom.
    EXPECT_EQ(DOffsetRect(&r, 5, -7), &r);
    EXPECT_EQ(r, R(3, 25, 23, 45));
    // An inset moves opposite edges toward each other, so width shrinks by twice the first amount,
    // from 20 to 16, and height by twice the second, from 20 to 14.
    EXPECT_EQ(DInsetRect(&r, 2, 3), &r);
    EXPECT_EQ(r, R(6, 27, 20, 43));
    DInsetRect(&r, -2, -3);  // negative grows
    EXPECT_EQ(r, R(3, 25, 23, 45));

    // Each edge is pinned on its own, so an offset at the limit can change the size. Top 33000 and
    // bottom 33700 both become 32767, and a height of 700 collapses to 0.
    Rect edge = R(32000, -32000, 32700, -31000);
    DOffsetRect(&edge, -1000, 1000);
    EXPECT_EQ(edge, R(32767, -32768, 32767, -32000));
    Rect wide = R(0, 0, 10, 10);
    // Right becomes 10 - INT32_MIN, which does not fit in 32 bits either; the result must still
    // pin at 32767 instead of overflowing first.
    DInsetRect(&wide, INT32_MIN, INT32_MAX);
    EXPECT_EQ(wide, R(32767, -32768, -32768, 32767));

    Rect32 r32 = {0, 0, 10, INT32_MAX - 5};
    EXPECT_EQ(DOffsetRect32(&r32, 10, -10), &r32);
    EXPECT_EQ(r32, (Rect32{-10, 10, 0, INT32_MAX}));
}

TEST(RectMove, AddSubAndScale) {
    Rect a = R(1, 2, 3, 4), b = R(10, 20, 30, 40);
    EXPECT_EQ(DAddRect(&a, &b), &a);
    EXPECT_EQ(b, R(11, 22, 33, 44));
    EXPECT_EQ(DSubRect(&a, &b), &a);
    EXPECT_EQ(b, R(10, 20, 30, 40));
    // The first addition stays in range; the second pushes the four fields past a limit, such as
    // 32000 + 32010 for the top.
    Rect big = R(32000, 32000, -32000, -32000);
    DAddRect(&big, &b);
    EXPECT_EQ(b, R(32010, 32020, -31970, -31960));
    DAddRect(&big, &b);
    EXPECT_EQ(b, R(32767, 32767, -32768, -32768));

    // The edges moved by +5, -5, +10 and 0 from old to new.
    Rect oldR = R(0, 0, 10, 10), newR = R(5, -5, 20, 10), r = R(100, 100, 200, 200);
    // The edge differences are added as they are, with no ratio applied: r is ten times the size
    // of oldR, yet its bottom moves by the same 10, from 200 to 210.
    EXPECT_EQ(ScaleRect(&oldR, &newR, &r), &oldR);
    EXPECT_EQ(r, R(105, 95, 210, 200));
}

// The result is the smallest rectangle enclosing both, gap included, unless one is empty. Without
// that exception the empty (5, 5, 5, 50) would stretch the right edge from 10 to 50.
TEST(RectMove, Union) {
    struct Case {
        Rect a, b, want;
    } cases[] = {
        {R(0, 0, 10, 10), R(5, 5, 20, 20), R(0, 0, 20, 20)},
        {R(30, 30, 40, 40), R(0, 0, 10, 10), R(0, 0, 40, 40)},   // apart
        {R(2, 2, 4, 4), R(0, 0, 10, 10), R(0, 0, 10, 10)},       // inside
        {R(5, 5, 5, 50), R(0, 0, 10, 10), R(0, 0, 10, 10)},      // empty a ignored
        {R(1, 2, 3, 4), R(50, 50, 40, 60), R(1, 2, 3, 4)},       // empty b takes a
        {R(1, 2, 3, 4), R(0, 0, 0, 0), R(1, 2, 3, 4)},
    };
    for (const Case &c : cases) {
        // The union is written over its second operand, so a copy keeps the table row intact for
        // the failure message.
        Rect b = c.b;
        EXPECT_EQ(DUnionRect(&c.a, &b), &c.a);
        EXPECT_EQ(b, c.want) << c.a << " into " << c.b;
    }
}

// The rectangle grows just enough for its edges to reach the point. A point that becomes the right
// or bottom edge still fails DPtInRect, because those edges are excluded.
TEST(RectMove, PointAndRect) {
    struct Case {
        Point p;
        Rect want;
    } cases[] = {
        {P(5, 5), R(0, 0, 10, 10)},     // inside: unchanged
        {P(5, -3), R(0, -3, 10, 10)},
        {P(-4, 15), R(-4, 0, 10, 15)},  // the point becomes the right edge
        {P(12, 10), R(0, 0, 12, 10)},   // h on the right edge: no change there
    };
    for (const Case &c : cases) {
        Rect r = R(0, 0, 10, 10);
        EXPECT_EQ(DPtAndRect(&c.p, &r), &c.p);
        EXPECT_EQ(r, c.want) << c.p;
    }

    // The points may be any two opposite corners: the smaller v and h form top and left, the
    // larger ones bottom and right.
    Point a = P(10, -5), b = P(-2, 7);
    Rect out;
    EXPECT_EQ(DPt2Rect(&a, &b, &out), &a);
    EXPECT_EQ(out, R(-2, -5, 10, 7));
}

// The rectangle is moved, not resized. If it is too large to fit, its left or top edge wins:
// columns 50 to 350 become 0 to 300, spilling over the right side of a container 200 wide.
TEST(RectMove, PinRectInRect) {
    const Rect c = R(0, 0, 100, 200);
    struct Case {
        Rect r, want;
    } cases[] = {
        {R(10, 10, 20, 20), R(10, 10, 20, 20)},          // inside
        {R(10, -5, 20, 15), R(10, 0, 20, 20)},           // left of it
        {R(10, 190, 20, 230), R(10, 160, 20, 200)},      // right of it
        {R(-30, 10, -10, 20), R(0, 10, 20, 20)},         // above
        {R(95, 10, 120, 20), R(75, 10, 100, 20)},        // below
        {R(-10, -10, 5, 5), R(0, 0, 15, 15)},            // corner
        {R(10, 50, 20, 350), R(10, 0, 20, 300)},         // wider, starting inside
        {R(10, -80, 20, 220), R(10, 0, 20, 300)},        // wider, starting left
        {R(-50, 10, 150, 20), R(0, 10, 200, 20)},        // taller
    };
    for (const Case &k : cases) {
        Rect r = k.r;
        EXPECT_EQ(PinRectInRect(&c, &r), &c);
        EXPECT_EQ(r, k.want) << k.r;
    }
    // A move that passes beyond the 16-bit range on the way keeps the size.
    Rect box = R(0, -32000, 10, -31000);
    // Aligning the right edges at -31000 would put left at -63767, which an int16 cannot hold.
    // Left ends at -32000 instead, and right at -32000 + 32767 = 767, so the width survives.
    Rect huge = R(0, 0, 10, 32767);
    PinRectInRect(&box, &huge);
    EXPECT_EQ(huge, R(0, -32000, 10, 767));
}

// The rectangle is centred on the origin, so only its size matters: both 5 x 5 rows end at (-2,
// -2, 3, 3), with the odd pixel on the right and bottom.
TEST(RectMove, CenterRect) {
    struct Case {
        Rect r, want;
    } cases[] = {
        {R(10, 20, 30, 60), R(-10, -20, 10, 20)},
        {R(0, 0, 5, 5), R(-2, -2, 3, 3)},
        {R(-7, -7, -2, -2), R(-2, -2, 3, 3)},
    };
    for (const Case &c : cases) {
        Rect r = c.r;
        EXPECT_EQ(CenterRect(&r), &r);
        EXPECT_EQ(r, c.want) << c.r;
    }
}

// ---------------------------------------------------------------------------
// Tests and queries

TEST(RectQuery, Intersection) {
    struct Case {
        Rect a, b, want;
        bool nonEmpty;
    } cases[] = {
        {R(0, 0, 10, 10), R(5, 5, 20, 20), R(5, 5, 10, 10), true},
        {R(0, 0, 10, 10), R(0, 0, 10, 10), R(0, 0, 10, 10), true},
        {R(0, 0, 10, 10), R(0, 10, 10, 20), R(0, 10, 10, 10), false},  // touching
        {R(0, 0, 10, 10), R(30, 40, 50, 60), R(30, 40, 30, 40), false},  // apart
        {R(0, 0, 10, 10), R(2, 2, 2, 8), R(2, 2, 2, 8), false},         // empty b
    };
    for (const Case &c : cases) {
        // The result is defined even when there is no overlap: top and left are the larger of the
        // two, and bottom and right are raised to meet them if they fall short. For the separate
        // pair, bottom 10 is raised to 30. Starting from -1 exposes a result that was not written.
        Rect out = R(-1, -1, -1, -1);
        EXPECT_EQ(DSectRect(&c.a, &c.b, &out), c.nonEmpty) << c.a << " " << c.b;
        EXPECT_EQ(out, c.want) << c.a << " " << c.b;
        // The output pointer is optional; the answer must be the same without it.
        EXPECT_EQ(DSectRect(&c.a, &c.b, nullptr), c.nonEmpty);

        // The same rows run through the 32-bit version. Their values fit in 16 bits, so converting
        // the result back loses nothing.
        Rect32 a32, b32, out32;
        RectToRect32(&c.a, &a32);
        RectToRect32(&c.b, &b32);
        EXPECT_EQ(DSectRect32(&a32, &b32, &out32), c.nonEmpty);
        Rect back;
        EXPECT_EQ(*Rect32ToRect(&out32, &back), c.want);
    }
    // The result may be written over either operand.
    Rect a = R(0, 0, 10, 10), b = R(5, 5, 20, 20);
    // Writing over an operand works only if its edges are no longer needed once the first output
    // field is stored.
    EXPECT_TRUE(DSectRect(&a, &b, &a));
    EXPECT_EQ(a, R(5, 5, 10, 10));
    a = R(0, 0, 10, 10);
    EXPECT_TRUE(DSectRect(&a, &b, &b));
    EXPECT_EQ(b, R(5, 5, 10, 10));
}

TEST(RectQuery, EqualAndEmpty) {
    Rect a = R(1, 2, 3, 4), b = R(1, 2, 3, 5);
    EXPECT_TRUE(DEqualRect(&a, &a));
    EXPECT_FALSE(DEqualRect(&a, &b));
    Rect32 a32 = {1, 2, 3, 4}, b32 = {1, 2, 4, 4};
    EXPECT_TRUE(DEqualRect32(&a32, &a32));
    EXPECT_FALSE(DEqualRect32(&a32, &b32));

    // A rectangle is empty when bottom is not below top or right is not beyond left. The
    // full-range row would look empty if its height of 65535 were computed in 16 bits, where it
    // wraps to -1.
    struct Case {
        Rect r;
        bool empty;
    } cases[] = {
        {R(0, 0, 1, 1), false}, {R(0, 0, 0, 1), true}, {R(0, 0, 1, 0), true},
        {R(5, 5, 1, 10), true}, {R(-32768, -32768, 32767, 32767), false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(DEmptyRect(&c.r), c.empty) << c.r;
        Rect32 r32;
        RectToRect32(&c.r, &r32);
        EXPECT_EQ(DEmptyRect32(&r32), c.empty) << c.r;
    }
}

TEST(RectQuery, PointInRectExcludesRightAndBottom) {
    const Rect r = R(0, 0, 10, 10);
    struct Case {
        Point p;
        bool in;
    } cases[] = {
        {P(0, 0), true},   {P(9, 9), true},    {P(0, 10), false}, {P(10, 0), false},
        {P(-1, 5), false}, {P(5, -1), false},  {P(9, 10), false}, {P(5, 5), true},
    };
    for (const Case &c : cases) EXPECT_EQ(DPtInRect(&c.p, &r), c.in) << c.p;
    // With top equal to bottom no v can satisfy 3 <= v < 3, so even the rectangle's own corner is
    // outside.
    const Rect empty = R(3, 3, 3, 8);
    Point corner = P(3, 3);
    EXPECT_FALSE(DPtInRect(&corner, &empty));
}

TEST(RectQuery, RectInRect) {
    // Shared edges count as inside, unlike the point test. Each failing row crosses just one side
    // of b, so the four comparisons are exercised separately.
    const Rect b = R(0, 0, 10, 10);
    struct Case {
        Rect a;
        bool in;
    } cases[] = {
        {R(0, 0, 10, 10), true}, {R(2, 2, 5, 5), true}, {R(0, 0, 11, 10), false},
        {R(-1, 0, 5, 5), false}, {R(0, 0, 10, 11), false}, {R(5, -1, 6, 6), false},
    };
    for (const Case &c : cases) EXPECT_EQ(DRectInRect(&c.a, &b), c.in) << c.a;
}

TEST(RectQuery, PinPointIntoRect) {
    // The furthest positions are bottom - 1 and right - 1, here v 9 and h 19, so a pinned point
    // also passes DPtInRect.
    const Rect r = R(0, 0, 10, 20);
    struct Case {
        Point p, want;
    } cases[] = {
        {P(5, 5), P(5, 5)},     {P(-3, 25), P(0, 19)}, {P(10, 20), P(9, 19)},
        {P(15, -8), P(9, 0)},   {P(9, 19), P(9, 19)},
    };
    for (const Case &c : cases) {
        Point p = c.p, out = P(-1, -1);
        // The pinned point is stored in both p and out; out may be null, and p is still changed.
        EXPECT_EQ(DPinRect(&p, &r, &out), &p);
        EXPECT_EQ(p, c.want) << c.p;
        EXPECT_EQ(out, c.want) << c.p;
    }
    Point p = P(50, 50);
    DPinRect(&p, &r, nullptr);
    EXPECT_EQ(p, P(9, 19));
}

TEST(RectQuery, CommonCorner) {
    // Corners are numbered clockwise from the top left: 0 top-left, 1 top-right, 2 bottom-right, 3
    // bottom-left, and -1 for none. A corner counts only when both of its edges coincide.
    const Rect a = R(0, 0, 10, 10);
    struct Case {
        Rect b;
        int32 corner;
    } cases[] = {
        {R(0, 0, 10, 10), 0},     // all four shared: top-left is tested first
        {R(0, 0, 5, 5), 0},
        {R(5, 0, 10, 5), 3},      // same left and bottom
        {R(5, 5, 10, 10), 2},
        {R(0, 5, 5, 10), 1},
        {R(0, 5, 10, 8), -1},     // only the top and bottom edges
        {R(1, 1, 9, 9), -1},
    };
    for (const Case &c : cases) EXPECT_EQ(DCmnCnrOfRect(&a, &c.b), c.corner) << c.b;
    EXPECT_EQ(DCmnCnrOfRect(nullptr, &a), -1);
    EXPECT_EQ(DCmnCnrOfRect(&a, nullptr), -1);
}

TEST(RectQuery, XYDist) {
    // The distance is the horizontal and vertical gaps added together, measured to the last pixel
    // inside. For (v 12, h 14) that is 3 + 5 = 8. The extreme row sums to 65526, so the result
    // needs more than 16 bits.
    const Rect r = R(0, 0, 10, 10);
    struct Case {
        Point p;
        int32 dist;
    } cases[] = {
        {P(5, 5), 0},   {P(0, 0), 0},    {P(9, 9), 0},   {P(5, 10), 1},   {P(10, 5), 1},
        {P(5, -3), 3},  {P(-4, 5), 4},   {P(12, 14), 8}, {P(-1, -1), 2},
        {P(32767, -32768), 32758 + 32768},
    };
    for (const Case &c : cases) EXPECT_EQ(XYDist(&c.p, &r), c.dist) << c.p;
}

TEST(RectQuery, RCShift) {
    // The index is the offset from the cell's top left divided by the cell size, rounded down.
    // Rounding toward zero would put -1 and 1 in the same cell; here -1 to -10 is column -1 and
    // -11 starts column -2.
    const Rect cell = R(0, 0, 10, 10);
    struct Case {
        Point p, want;  // want: (row, column)
    } cases[] = {
        {P(0, 0), P(0, 0)},     {P(9, 9), P(0, 0)},     {P(0, 10), P(0, 1)},
        {P(0, -1), P(0, -1)},   {P(0, -10), P(0, -1)},  {P(0, -11), P(0, -2)},
        {P(25, 0), P(2, 0)},    {P(-1, 0), P(-1, 0)},   {P(-21, 35), P(-3, 3)},
    };
    for (const Case &c : cases) {
        Point out;
        EXPECT_EQ(RCShift(&c.p, &cell, &out), &out);
        EXPECT_EQ(out, c.want) << c.p;
    }
    // A cell away from the origin, one-pixel cells whose index leaves the
    // 16-bit range, and a zero-size cell.
    Rect off = R(100, 100, 110, 105);
    Point p = P(99, 95), out;
    RCShift(&p, &off, &out);
    EXPECT_EQ(out, P(-1, -1));
    // The index would be 32767 + 32768 = 65535 and is pinned to 32767.
    Rect tiny = R(-32768, -32768, -32767, -32767);
    p = P(32767, 32767);
    RCShift(&p, &tiny, &out);
    EXPECT_EQ(out, P(32767, 32767));
    // A cell without size would mean dividing by zero; the answer is row 0, column 0.
    Rect flat = R(0, 0, 0, 0);
    p = P(50, -50);
    RCShift(&p, &flat, &out);
    EXPECT_EQ(out, P(0, 0));
}

// ---------------------------------------------------------------------------
// Mapping between frames

TEST(RectMap, MapPoint) {
    // Here 55 * 10 / 100 = 5.5 becomes 5 and -5.5 becomes -5, unlike RCShift, which rounds down.
    const Rect from = R(0, 0, 100, 100), to = R(0, 0, 10, 10);
    struct Case {
        Point p, want;
    } cases[] = {
        {P(55, 99), P(5, 9)},
        {P(-55, -99), P(-5, -9)},  // the quotient truncates toward zero
        {P(100, 0), P(10, 0)},
    };
    for (const Case &c : cases) {
        Point p = c.p;
        DMapPt(&p, &from, &to);
        EXPECT_EQ(p, c.want) << c.p;
    }
    // Offsets of both frames, and an upscale beyond 15000 that is pinned.
    Rect from2 = R(10, 20, 20, 40), to2 = R(-100, 50, 0, 250);
    Point p = P(15, 30);
    DMapPt(&p, &from2, &to2);
    EXPECT_EQ(p, P(-50, 150));
    // The pin applies after the target origin is added; pinning the scaled offset first would give
    // 15000 - 32768 = -17768 for v.
    Rect unit = R(0, 0, 1, 1), huge = R(-32768, -32768, 32767, 32767);
    p = P(32767, -32768);
    DMapPt(&p, &unit, &huge);
    EXPECT_EQ(p, P(15000, -15000));

    // No target, or a source frame without width or height: unchanged.
    p = P(7, 8);
    DMapPt(&p, &from, nullptr);
    EXPECT_EQ(p, P(7, 8));
    // Only the height is zero, yet h is left alone too; mapped by itself it would have become 0.
    Rect flat = R(0, 0, 0, 100);
    DMapPt(&p, &flat, &to);
    EXPECT_EQ(p, P(7, 8));
}

TEST(RectMap, MapRectKeepsNonZeroDimensions) {
    // Both corners are mapped like points, then a lost dimension is restored. Rows 10 to 15 both
    // map to 1, so bottom is moved to 2 because the source height was not zero.
    const Rect from = R(0, 0, 100, 100), to = R(0, 0, 10, 10);
    struct Case {
        Rect r, want;
    } cases[] = {
        {R(10, 20, 50, 80), R(1, 2, 5, 8)},
        {R(10, 20, 15, 25), R(1, 2, 2, 3)},  // shrank to nothing: made 1
        {R(10, 20, 10, 20), R(1, 2, 1, 2)},  // was zero: stays zero
    };
    for (const Case &c : cases) {
        Rect r = c.r;
        DMapRect(&r, &from, &to);
        EXPECT_EQ(r, c.want) << c.r;
    }
    Rect r = R(1, 2, 3, 4);
    DMapRect(&r, &from, nullptr);
    EXPECT_EQ(r, R(1, 2, 3, 4));
}

// A source too large is shrunk by one ratio for both sides, then centred in the container; its own
// position does not matter. In the last row height needs 40/100 and width 100/200, so the smaller
// ratio 0.4 gives 80 x 40, centred at columns 30 to 110.
TEST(RectMap, PropScaleRect) {
    struct Case {
        Rect source, container, want;
    } cases[] = {
        {R(0, 0, 100, 200), R(0, 0, 100, 100), R(25, 0, 75, 100)},   // 200 x 100 -> 100 x 50
        {R(0, 0, 10, 10), R(0, 0, 100, 100), R(45, 45, 55, 55)},     // fits: never enlarged
        {R(0, 0, 1, 1000), R(0, 0, 10, 10), R(4, 0, 6, 10)},         // 1000 x 1 -> 10 x 2
        {R(0, 0, 300, 100), R(0, 0, 100, 100), R(0, 34, 100, 67)},   // tall: 100 x 300 -> 33 x 100
        {R(0, 0, 100, 100), R(0, 0, 50, 50), R(0, 0, 50, 50)},       // equal excess
        {R(5, 5, 105, 205), R(10, 20, 50, 120), R(10, 30, 50, 110)}, // both too large: fits both
    };
    for (const Case &c : cases) {
        Rect out;
        PropScaleRect(&c.source, &c.container, &out);
        EXPECT_EQ(out, c.want) << c.source << " into " << c.container;
        // Containment is checked apart from the exact values; a result that fills the container
        // passes because DRectInRect accepts shared edges.
        EXPECT_TRUE(DRectInRect(&out, &c.container)) << out;
    }
}

}  // namespace
