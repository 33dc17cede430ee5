// The numbers of a scale: values to pixels and back in every representation
// (through the routines the graphs layer registers for the controls), the
// round mappings around the dead zone of the arc, the round increments of
// decimal, radix, time and logarithmic scales, and the spacing of labels
// after a change of limits or a typed label.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "graphs/graphservices.h"
#include "graphs/linmap.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/parts.h"
#include "objects/scalemap.h"
#include "platform/numeric.h"
#include "tests/objects/geomtest.h"
#include "tests/objects/panelbuild.h"
#include "tests/platform/platformtest.h"
#include "tests/windows/fakefontmanager.h"
#include "windows/textrec.h"

QB_PLATFORM_TESTS(memory);

namespace {

constexpr float64 kPi = 3.141592653589793;
// The record that the fixture's scale and the calls made by reference share. A later Put
// overwrites it, so a case sees only its own limits, whereas flags and the format sit in the scale
// object and last until the test ends.
constexpr int32 kRef = ScaleDataSpace::kScaleDataAt;

// Fields not named here stay zero, so the record starts with no increment, no sweep and no
// markers. The multiplier is set to 1 so that a label reads the same as its value.
ScaleData Straight(float64 min, float64 max, int16 pixStart, int16 pixEnd, int16 mapping = 0) {
    ScaleData s{};
    s.min = min;
    s.max = max;
    s.pixStart = pixStart;
    s.pixEnd = pixEnd;
    s.mapping = mapping;
    s.mult = 1;
    return s;
}

// A knob's dial: 0..10 from 225 degrees clockwise through 270 degrees
// around (100, 100), so the dead zone is 225..315 degrees.
ScaleData Dial(float64 min = 0, float64 max = 10, int16 mapping = 0) {
    // Both pixel ends are 0 because a dial is placed by its angles, centre and radius. With the
    // defaults, value 0 sits at 225 degrees, 5 at 225 - 135 = 90 degrees, and 10 at 225 - 270 =
    // -45, that is 315 degrees.
    ScaleData s = Straight(min, max, 0, 0, mapping);
    s.startAngle = 5 * kPi / 4;
    s.sweepAngle = 3 * kPi / 2;
    s.center = Point{100, 100};
    s.radius = 50;
    return s;
}

class LinMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The copy has to be taken before the graphs layer installs its routines; taken
        // afterwards, TearDown would put those same routines back and they would leak into later
        // tests.
        saved = gScaleServices;
        GraphInstallServices();
        scale = p.New(kClassScale);
        // The scale object holds just a reference to its record. The hooks are given the object
        // and find the record through this field, while Map, InvMap and their kin are given kRef
        // directly.
        p.SetWord(scale, kScaleValueAt, kRef);
    }
    void TearDown() override {
        ScaleRestoreHooks(saved);
        DPForgetRegisteredMethods();
    }

    void Put(const ScaleData &s) { ASSERT_TRUE(PutScaleData(p.heap, kRef, s)); }
    // Reads the record back from the heap, which is how a test sees what LabelCalc wrote, since
    // LabelCalc returns only a reply code.
    ScaleData Got() {
        ScaleData s{};
        EXPECT_TRUE(GetScaleData(p.heap, kRef, &s));
        return s;
    }
    // Maps one float64 through the registered hook. The strides of 8 and 2 bytes are the sizes of
    // the value and the pixel, though with a count of 1 they step over nothing.
    int16 Pixel(float64 v) {
        int16 px = 0;
        gScaleServices.map(p.heap, scale, numFloat64, &v, 8, 1, &px, 2);
        return px;
    }

    ScaleServices saved{};
    PanelBuild p;
    // Must be declared after p: members are built in order of declaration and destroyed in
    // reverse, so the data space is made from a live panel and goes before it.
    ScaleDataSpace ds{p};
    int32 scale = 0;
};

// Ten units over 100 pixels make 0.05 land on 0.5, which rounds to 1, and -0.05 on -0.5, which
// rounds to -1. Results are pinned to -15000..15000, and NaN gives 15005, outside that range, so
// it can't be mistaken for a far value. On the log scale 10 is one of three decades, 300 / 3 =
// 100, and values of zero or less go to the far end beyond the minimum: -15000, or 15000 when the
// pixels run backwards.
TEST_F(LinMapTest, ValuesMapToPixelsRoundedHalfAwayFromZeroAndPinned) {
    const float64 nan = std::nan("");
    struct Case {
        const char *what;
        ScaleData s;
        float64 v;
        int16 want;
    } cases[] = {
        {"linear", Straight(0, 10, 0, 100), 5, 50},
        {"half up", Straight(0, 10, 0, 100), 0.05, 1},
        {"half down", Straight(0, 10, 0, 100), -0.05, -1},
        {"below half", Straight(0, 100, 0, 100), 2.49, 2},
        {"far", Straight(0, 10, 0, 100), 1e9, 15000},
        {"far below", Straight(0, 10, 0, 100), -1e9, -15000},
        {"infinite", Straight(0, 10, 0, 100), HUGE_VAL, 15000},
        {"reversed far below", Straight(0, 10, 100, 0), -1e9, 15000},
        {"reversed far", Straight(0, 10, 100, 0), 1e9, -15000},
        {"inverted", Straight(10, 0, 0, 100), 2, 80},
        {"NaN", Straight(0, 10, 0, 100), nan, 15005},
        {"log", Straight(1, 1000, 0, 300, 1), 10, 100},
        {"log zero", Straight(1, 1000, 0, 300, 1), 0, -15000},
        {"log negative", Straight(1, 1000, 0, 300, 1), -5, -15000},
        {"log NaN", Straight(1, 1000, 0, 300, 1), nan, 15005},
        {"log vertical", Straight(1, 1000, 300, 0, 1), 0, 15000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Put(c.s);
        EXPECT_EQ(Pixel(c.v), c.want);
    }
}

// Every representation, the 64-bit integers and extended included, widens
// to the same pixel; strides pick one member of an array of clusters.
TEST_F(LinMapTest, EveryRepresentationMapsThroughItsValue) {
    // Half a pixel per unit, so odd values fall on a tie and show the rounding: 101 gives 50.5 and
    // then 51, 255 gives 127.5 and then 128. The last case sets bit 0x10 on the int16 code and
    // must still read the value as an int16.
    Put(Straight(0, 200, 0, 100));
    // The buffer isn't cleared between cases, so bytes past the width just stored may be left from
    // an earlier, wider value; they must not affect the result.
    alignas(16) uint8 buf[16];
    auto mapped = [&](int32 code) {
        int16 px = -1;
        gScaleServices.map(p.heap, scale, code, buf, 0, 1, &px, 0);
        return px;
    };
    struct Case {
        int32 code;
        void (*store)(uint8 *);
        int16 want;
    } cases[] = {
        {numInt8, [](uint8 *b) { StoreNum<int8>(b, -128); }, -64},
        {numInt16, [](uint8 *b) { StoreNum<int16>(b, 150); }, 75},
        {numInt32, [](uint8 *b) { StoreNum<int32>(b, 101); }, 51},
        {numInt64, [](uint8 *b) { StoreNum<int64>(b, int64(1) << 40); }, 15000},
        {numInt64, [](uint8 *b) { StoreNum<int64>(b, -40); }, -20},
        {numUInt8, [](uint8 *b) { StoreNum<uint8>(b, 255); }, 128},
        {numUInt16, [](uint8 *b) { StoreNum<uint16>(b, 20); }, 10},
        {numUInt32, [](uint8 *b) { StoreNum<uint32>(b, 0xFFFFFFFFu); }, 15000},
        {numUInt64, [](uint8 *b) { StoreNum<uint64>(b, 199); }, 100},
        {numFloat32, [](uint8 *b) { StoreNum<float32>(b, 3.0f); }, 2},
        {numFloatExt, [](uint8 *b) { StoreNum<floatExt>(b, floatExt(61)); }, 31},
        {numInt16 | 0x10, [](uint8 *b) { StoreNum<int16>(b, 20); }, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        c.store(buf);
        EXPECT_EQ(mapped(c.code), c.want);
    }

    struct XY {
        float64 x, y;
    } points[3] = {{0, 20}, {1, 40}, {2, 200}};
    int16 pixels[3][2] = {};
    // The source steps by a whole struct and the destination by 4 bytes, one row of two pixels, so
    // results land in the second column and the first must keep its zeros. The second call passes
    // a count of 0 and must write nothing; had it mapped y = 20, pixels[0][0] would be 10.
    Map(p.heap, kRef, numFloat64, &points[0].y, sizeof(XY), 3, &pixels[0][1], 4);
    EXPECT_EQ(pixels[0][1], 10);
    EXPECT_EQ(pixels[1][1], 20);
    EXPECT_EQ(pixels[2][1], 100);
    EXPECT_EQ(pixels[1][0], 0);
    Map(p.heap, kRef, numFloat64, &points[0].y, sizeof(XY), 0, &pixels[0][0], 4);
    EXPECT_EQ(pixels[0][0], 0);
}

TEST_F(LinMapTest, PixelsMapBackIntoEachRepresentation) {
    struct Case {
        const char *what;
        ScaleData s;
        int32 code;
        int16 pixel;
        float64 want;  // the stored value, widened
    } cases[] = {
        {"int8 above", Straight(0, 127.6, 0, 1), numInt8, 1, 127},
        {"int8 below", Straight(-200, 0, 0, 1), numInt8, 0, -128},
        {"int16 tie to even", Straight(0, 10, 0, 4), numInt16, 1, 2},
        {"int16 tie up to even", Straight(0, 7, 0, 2), numInt16, 1, 4},
        {"int32 beyond", Straight(0, 1e12, 0, 1), numInt32, 1, 2147483647},
        {"int64 beyond", Straight(0, 1e30, 0, 1), numInt64, 1, 9223372036854775807.0},
        {"int64", Straight(0, 1e12, 0, 100), numInt64, 50, 5e11},
        {"uint8 above", Straight(0, 300, 0, 1), numUInt8, 1, 255},
        {"uint16 below", Straight(-5, 0, 0, 1), numUInt16, 0, 0},
        {"uint32 negative", Straight(-3, 0, 0, 1), numUInt32, 0, 0},
        {"uint32 beyond", Straight(0, 5e9, 0, 1), numUInt32, 1, 4294967295.0},
        {"uint64 negative", Straight(-5, 0, 0, 1), numUInt64, 0, 0},
        {"float32", Straight(0, 1, 0, 4), numFloat32, 1, 0.25},
        {"extended", Straight(0, 1, 0, 4), numFloatExt, 3, 0.75},
        {"reversed", Straight(0, 10, 100, 0), numFloat64, 25, 7.5},
        {"log", Straight(1, 1000, 0, 300, 1), numFloat64, 200, 100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Put(c.s);
        alignas(16) uint8 out[16] = {};
        gScaleServices.invMap(p.heap, scale, c.code, &c.pixel, 1, 1, out, 16);
        // The logarithmic inverse goes through transcendental functions, so a small tolerance is
        // allowed; the linear cases have to match exactly.
        if (c.code == numFloat64 && c.s.mapping) {
            EXPECT_NEAR(LoadNum<float64>(out), c.want, 1e-9);
        } else {
            EXPECT_EQ(NumToDouble(c.code, out), c.want);
        }
    }
}

// The ends give the limits exactly, whatever the step's rounding.
TEST_F(LinMapTest, TheEndPixelsGiveTheLimitsExactly) {
    Put(Straight(0.1, 0.7, 10, 40));
    const int16 pixels[] = {10, 99, 40};  // every second element
    float64 v[2] = {};
    // The pixel stride is counted in elements here, not bytes as in Map, so 2 skips the 99. The
    // output stride is in bytes, 8 for a float64.
    InvMap(p.heap, kRef, numFloat64, pixels, 2, 2, v, 8);
    EXPECT_EQ(v[0], 0.1);
    EXPECT_EQ(v[1], 0.7);
}

// The pixels run backwards, 100 at value 0 and 0 at value 10, so a huge value pins to 0 and -3
// pins to 100. Here NaN gives the start pixel instead of the 15005 that Map returns.
TEST_F(LinMapTest, InRangeMappingsPinToThePixelRange) {
    Put(Straight(0, 10, 100, 0));
    const float64 far = 1e9, below = -3, nan = std::nan("");
    int16 px = 0;
    gScaleServices.mapInRange(p.heap, scale, numFloat64, &far, &px);
    EXPECT_EQ(px, 0);
    MapInRange(p.heap, kRef, numFloat64, &below, &px);
    EXPECT_EQ(px, 100);
    MapInRange(p.heap, kRef, numFloat64, &nan, &px);
    EXPECT_EQ(px, 100);

    px = 150;
    float64 v = -1;
    // The pixel is both input and output: 150 lies outside 0..100, so it is written back as 100
    // and the value comes from that pinned pixel. In the same way -7 below becomes 0 and yields
    // the maximum, 10.
    InvMapInRange(p.heap, kRef, numFloat64, &px, &v);
    EXPECT_EQ(px, 100);
    EXPECT_EQ(v, 0);
    px = -7;
    int64 i = -1;
    InvMapInRange(p.heap, kRef, numInt64, &px, &i);
    EXPECT_EQ(px, 0);
    EXPECT_EQ(i, 10);
}

// A Point is vertical first, and v grows downwards. The minimum at 225 degrees with radius 50 is
// 35.36 below and 35.36 left of the centre, which rounds to {135, 65}. Values past a limit stop at
// that end of the arc, and NaN gives the centre, as radius 0 does. On the 1..100 log dial, 10 is
// halfway and so lands at the top.
TEST_F(LinMapTest, RoundScalesMapValuesToPointsOnTheArc) {
    struct Case {
        const char *what;
        ScaleData s;
        float64 v;
        int32 radius;
        Point want;
    } cases[] = {
        {"minimum", Dial(), 0, 50, Point{135, 65}},
        {"middle", Dial(), 5, 50, Point{50, 100}},
        {"maximum", Dial(), 10, 50, Point{135, 135}},
        {"beyond the maximum", Dial(), 20, 50, Point{135, 135}},
        {"below the minimum", Dial(), -4, 50, Point{135, 65}},
        {"radius 0", Dial(), 5, 0, Point{100, 100}},
        {"not a number", Dial(), std::nan(""), 50, Point{100, 100}},
        {"log middle", Dial(1, 100, 1), 10, 50, Point{50, 100}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Put(c.s);
        Point pt{-1, -1};
        gScaleServices.rMap(p.heap, scale, numFloat64, c.radius, &c.v, &pt);
        EXPECT_EQ(pt.v, c.want.v);
        EXPECT_EQ(pt.h, c.want.h);
    }
}

TEST_F(LinMapTest, AnglesAroundTheDialAndItsDeadZone) {
    // Angles run counter-clockwise from the right and are reported from 0 up to a full turn:
    // straight above the centre is a quarter turn, straight below is three quarters. The centre
    // itself has no direction and answers 0.
    Put(Dial());
    struct {
        Point pt;
        float64 want;
    } points[] = {{{100, 100}, 0}, {{50, 100}, kPi / 2}, {{100, 50}, kPi}, {{150, 100}, 3 * kPi / 2}, {{100, 150}, 0}};
    for (const auto &c : points) {
        float64 a = -1;
        InvRMapPoint(p.heap, kRef, &c.pt, &a);
        EXPECT_NEAR(a, c.want, 1e-12) << c.pt.v << "," << c.pt.h;
        EXPECT_NEAR(gScaleServices.invRMapPoint(p.heap, scale, &c.pt), c.want, 1e-12);
    }

    // The dead zone is split at its middle, 270 degrees, and an angle in it snaps to the nearer
    // end of the arc. On the arc the value follows the clockwise distance from 225 degrees: at 0
    // degrees that is 225 / 270 * 10 = 8.33, which an int32 receives as 8.
    const float64 deg = kPi / 180;
    struct Case {
        float64 degrees;
        float64 want;
    } angles[] = {
        {226, 0},       // just counter-clockwise of the minimum
        {269.9, 0},     // the first half of the dead zone
        {270.1, 10},    // the second half
        {314, 10},      // just clockwise past the end of the arc
        {315, 10},      // the end of the arc itself
        {225, 0},       // the minimum
        {90, 5},        // the top
        {0, 225.0 / 27},
    };
    for (const Case &c : angles) {
        SCOPED_TRACE(c.degrees);
        float64 v = -1;
        gScaleServices.invRMapAngle(p.heap, scale, numFloat64, c.degrees * deg, &v);
        EXPECT_NEAR(v, c.want, 1e-9);
    }
    int32 i = -1;
    InvRMapAngle(p.heap, kRef, numInt32, 0, &i);
    EXPECT_EQ(i, 8);
    Put(Dial(1, 100, 1));
    float64 v = 0;
    InvRMapAngle(p.heap, kRef, numFloat64, kPi / 2, &v);
    EXPECT_NEAR(v, 10, 1e-9);
}

// Limits that leave no span, angles without a sweep and values far beyond
// every range give a pixel or a value, never a fault.
TEST_F(LinMapTest, DegenerateRecordsStillAnswer) {
    // In turn: no value span, no pixel span, a log scale with no positive limit, limits that are
    // not finite, and an ordinary dial whose sweep is made absurd below.
    const ScaleData records[] = {Straight(5, 5, 0, 100), Straight(0, 10, 7, 7), Straight(-1, 0, 0, 10, 1),
                                 Straight(std::nan(""), HUGE_VAL, 0, 100), Dial(0, 10)};
    for (ScaleData s : records) {
        // Straight records keep their zero sweep and the dial gets an enormous one, so the round
        // mappings meet both extremes.
        s.sweepAngle = s.sweepAngle == 0 ? 0 : 1e300;
        Put(s);
        const float64 values[] = {5, -1e308, std::nan(""), HUGE_VAL};
        for (float64 v : values) {
            int16 px = 0;
            Map(p.heap, kRef, numFloat64, &v, 0, 1, &px, 0);
            // Only the forward pixel has a checked range. For the calls after it, returning at all
            // is what is tested, so their results are ignored; v also serves as an angle, which
            // makes NaN and infinity angles too.
            EXPECT_TRUE(px == 15005 || (px >= -15000 && px <= 15000));
            int8 i8 = 0;
            InvMap(p.heap, kRef, numInt8, &px, 1, 1, &i8, 1);
            int64 i64 = 0;
            InvRMapAngle(p.heap, kRef, numInt64, v, &i64);
            Point pt{};
            RMap(p.heap, kRef, numFloat64, 30000, &v, &pt);
        }
    }
}

// A relative difference of 1e-14 counts as equal and one of 1e-12 does not. The three answers
// don't exclude one another: 1e-14 against 0 is both equal and greater, so a caller can't derive
// one from the negation of another.
TEST(SloppyCompare, ToleranceIsRelativeButAbsoluteAtZero) {
    struct Case {
        float64 a, b;
        int32 eq, gt, ge;
    } cases[] = {
        {1, 1 + 1e-14, 1, 0, 1},
        {1e-14, 0, 1, 1, 1},
        {1, -1, 0, 1, 1},
        {-1, 1, 0, 0, 0},
        {2, 1, 0, 1, 1},
        {1 + 1e-12, 1, 0, 1, 1},
        {-2, -1, 0, 0, 0},
        {-1, -2, 0, 1, 1},
        {0, -1, 0, 1, 1},
        {-1 - 1e-14, -1, 1, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " vs " << c.b);
        EXPECT_EQ(SloppyIsEQ(c.a, c.b), c.eq);
        EXPECT_EQ(SloppyIsGT(c.a, c.b), c.gt);
        EXPECT_EQ(SloppyIsGE(c.a, c.b), c.ge);
    }
}

// The count is of labels, so n labels leave n - 1 steps: 0..10 with 5 labels needs at least 2.5,
// which is raised to 5 when no decimals may show. A step that divides the span exactly wins over a
// smaller one that merely fits: 0..75 with 5 labels needs 18.75, and 25 is taken over 20. For
// 0..35 with 4 labels 25 is not exact either, so 20 stays. Spans that are empty or not finite fall
// back to 1.
TEST(NiceIncrements, DecimalRadixAndTimeSteps) {
    constexpr int32 kTime = 512 + 0x4 + 0x10;  // time with seconds, no fractions
    struct Case {
        const char *what;
        float64 a, b;
        int32 n;
        int16 digits;
        int32 format;
        float64 want;
    } cases[] = {
        {"eleven labels", 0, 10, 11, 0, 0, 1},
        {"five labels, no decimals", 0, 10, 5, 0, 0, 5},
        {"five labels, one decimal", 0, 10, 5, 1, -1, 2.5},
        {"five labels, no limit", 0, 10, 5, -1, 0, 2.5},
        {"either order", 10, 0, 11, 0, 0, 1},
        {"never below the digits", 0, 1, 11, 0, 0, 1},
        {"finer with digits", 0, 1, 11, 2, -2, 0.1},
        {"an exact fit beats an earlier fit", 0, 75, 5, 0, 0, 25},
        {"a fit without an exact one", 0, 35, 4, 0, 0, 20},
        {"hexadecimal", 0, 255, 5, 0, 66, 64},
        {"octal", 0, 64, 5, 0, 67, 16},
        {"binary", 0, 12, 5, 0, 68, 4},
        {"ten minutes", 0, 3600, 7, 0, 200, 600},
        {"two hours", 0, 36000, 7, 0, 200, 7200},
        {"sub-second", 0, 2, 5, 1, 201, 0.5},
        {"absolute time: smallest row", 0, 3600, 7, 0, kTime, 600},
        {"absolute time: days", 0, 864000, 6, 0, 512 + 0x20, 172800},
        {"two labels", 0, 10, 2, 0, 0, 10},
        {"negative span", -7, -3, 5, 0, 0, 1},
        {"no span", 5, 5, 11, 0, 0, 1},
        {"unbounded", -HUGE_VAL, 0, 11, 0, 0, 1},
        {"not a number", std::nan(""), 1, 11, 0, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(NiceIncrement(c.a, c.b, c.n, c.digits, c.format), c.want);
    }
}

// The increment is a factor between neighbouring labels, not a distance. From 1 to 1e6 with 4
// labels there are six decades over three steps, hence 100; 1 to 3600 with 3 labels gives 60, its
// square root. Limits without a ratio or not positive fall back to 10.
TEST(NiceIncrements, LogarithmicFactors) {
    struct Case {
        const char *what;
        float64 a, b;
        int32 n;
        int32 format;
        float64 want;
    } cases[] = {
        {"decades", 1, 1000, 4, 0, 10},
        {"every second decade", 1, 1e6, 4, 0, 100},
        {"two labels", 1, 1000, 2, 0, 1000},
        {"binary", 1, 16, 5, 68, 2},
        {"minutes", 1, 3600, 3, 200, 60},
        {"no ratio", 5, 5, 4, 0, 10},
        {"not positive", -1, 10, 4, 0, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(LogNiceIncrement(c.a, c.b, c.n, c.format), c.want);
    }
}

// Label spacing on a vertical scale whose label part is 10 pixels tall
// (14 with its margin): a pixel range of 140 holds 11 labels, 56 holds 5.
class LabelCalcTest : public LinMapTest {
protected:
    void SetUp() override {
        // The base set-up comes first because it creates the scale that the marker label becomes a
        // part of.
        LinMapTest::SetUp();
        label = p.Part(scale, kClassCosmetic, kPartScaleMarkers, 0);
        p.SetBounds(label, 0, 0, 10, 30);
    }
    // The format belongs to the scale object, so Put doesn't reset it and it carries over to the
    // next case unless set again.
    void Format(int32 f) { p.SetHalf(scale, kScaleFormatAt, f); }
    int32 label = 0;
};

// A which of -2 recomputes the spacing without a typed label, and the index pointer may then be
// null. With 14 pixels a label, 140 pixels give 140 / 14 + 1 = 11 labels and 42 give 4. The minor
// step is not a fixed fraction of the increment: 1 is split into quarters, 5 into steps of 1, and
// 2.5 is not split.
TEST_F(LabelCalcTest, RecomputedSpacingFollowsTheLimitsAndTheLabelsThatFit) {
    struct Case {
        const char *what;
        ScaleData s;
        int32 format;
        float64 inc, start, minorInc;
    } cases[] = {
        {"eleven labels", Straight(0, 10, 140, 0), 0, 1, 0, 0.25},
        {"five labels", Straight(0, 10, 56, 0), 0, 5, 0, 1},
        {"five labels with a decimal", Straight(0, 10, 56, 0), -1, 2.5, 0, 2.5},
        {"inverted", Straight(10, 0, 140, 0), 0, 1, 0, 0.25},
        {"first multiple above the minimum", Straight(0.3, 9.7, 140, 0), 0, 1, 1, 0.25},
        {"log decades", Straight(1, 1000, 42, 0, 1), 0, 10, 1, 2.5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Format(c.format);
        Put(c.s);
        // The reply reports whether the record changed. Straight leaves the increment at 0, so
        // each of these cases expects kLabelsChanged.
        EXPECT_EQ(LabelCalc(p.heap, scale, -2, 0, nullptr), c.s.inc == c.inc ? 0 : kLabelsChanged);
        const ScaleData got = Got();
        EXPECT_DOUBLE_EQ(got.inc, c.inc);
        EXPECT_DOUBLE_EQ(got.start, c.start);
        EXPECT_DOUBLE_EQ(got.minorInc, c.minorInc);
    }

    // Labels 8..102 (multiplier 10, offset 5): the first inner label reads
    // 10, so the first tick is at 0.5.
    ScaleData s = Straight(0.3, 9.7, 140, 0);
    // A label reads value * 10 + 5, and the increment and start are stored in values, not in label
    // numbers. Labels 10 apart are therefore 1 apart in value, and the label 10 belongs to (10 -
    // 5) / 10 = 0.5.
    s.mult = 10;
    s.off = 5;
    Put(s);
    LabelCalc(p.heap, scale, -2, 0, nullptr);
    EXPECT_DOUBLE_EQ(Got().inc, 1);
    EXPECT_DOUBLE_EQ(Got().start, 0.5);

    // A zero multiplier counts as 1; a round scale's minor ticks are quarters.
    s = Straight(0, 10, 140, 0);
    // The replacement multiplier is written back to the record, not just used in the calculation.
    s.mult = 0;
    Put(s);
    LabelCalc(p.heap, scale, -2, 0, nullptr);
    EXPECT_EQ(Got().mult, 1);
    EXPECT_DOUBLE_EQ(Got().inc, 1);
    s = Dial(0, 10);
    s.sweepAngle = 3 * kPi / 2;
    s.radius = 200;
    Put(s);
    // The flag is set last because it stays on the scale object and would make the straight cases
    // above count as round. The minor step is then compared with the increment itself, so the
    // check doesn't depend on how many labels fit around the arc.
    p.SetFlags(scale, kScaleRound);
    LabelCalc(p.heap, scale, -2, 0, nullptr);
    EXPECT_DOUBLE_EQ(Got().minorInc, Got().inc / 4);
}

// The scale of a slide is spaced by its own numbers: the slide's data
// pointer for its scale part is the scale's record, no list of ring texts.
TEST_F(LabelCalcTest, ASlidesScaleIsSpacedByItsNumbers) {
    const int32 slide = p.New(kClassSlide);
    const int32 owned = p.Part(slide, kClassScale, kPartScale, 0);
    // The slide's own scale refers to the same record as the fixture's, so Put and Got serve it
    // too. With the same label height, 140 pixels hold 11 labels and 0..100 is split into steps of
    // 10.
    p.SetWord(owned, kScaleValueAt, kRef);
    const int32 ownedLabel = p.Part(owned, kClassCosmetic, kPartScaleMarkers, 0);
    p.SetBounds(ownedLabel, 0, 0, 10, 30);
    Put(Straight(0, 100, 140, 0));
    EXPECT_EQ(LabelCalc(p.heap, owned, -2, 0, nullptr), kLabelsChanged);
    EXPECT_DOUBLE_EQ(Got().inc, 10);
    EXPECT_DOUBLE_EQ(Got().minorInc, 2.5);
}

TEST_F(LabelCalcTest, TypedLabelsMoveALimitOrSetTheIncrement) {
    struct Case {
        const char *what;
        ScaleData s;
        int32 which;
        float64 value;
        int32 reply;
        float64 min, max, inc;
    } cases[] = {
        {"larger limit", Straight(0, 10, 140, 0), 0, 20, 0x280, 0, 20, 2},
        {"larger limit unchanged", Straight(0, 10, 140, 0), 0, 10, 0, 0, 10, 1},
        {"smaller limit: no finer than the format shows", Straight(0, 10, 140, 0), 1, 5, 0x280, 5, 10, 1},
        {"the larger value into the smaller label", Straight(0, 10, 140, 0), 1, 10, 0x280, 10, 0, 1},
        {"below the smaller into the larger", Straight(0, 10, 140, 0), 0, -10, 0x280, 0, -10, 1},
        {"inverted keeps its direction", Straight(10, 0, 140, 0), 0, 20, 0x280, 20, 0, 2},
        {"inner label", Straight(0, 10, 140, 0), 2, 2, 0x80, 0, 10, 2},
        {"inner label above the limit", Straight(0, 10, 140, 0), 2, 15, 0, 0, 10, 1},
        {"inner label at the minimum", Straight(0, 10, 140, 0), 3, 0, 0, 0, 10, 1},
        {"too many labels", Straight(0, 10, 140, 0), 2, 0.5, 0, 0, 10, 1},
        {"not a number", Straight(0, 10, 140, 0), 0, std::nan(""), 0, 0, 10, 1},
        {"log larger limit", Straight(1, 1000, 42, 0, 1), 0, 1e4, 0x280, 1, 1e4, 100},
        {"log non-positive", Straight(1, 1000, 42, 0, 1), 0, 0, 0, 1, 1000, 10},
        {"log inner label", Straight(1, 1000, 42, 0, 1), 2, 100, 0x80, 1, 1000, 100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScaleData s = c.s;
        // Starts from the spacing that already suits the limits. Otherwise an unchanged limit
        // would still cause a new increment and a non-zero reply, and a refused value couldn't be
        // shown to leave the increment alone.
        s.inc = s.mapping ? 10 : 1;
        Put(s);
        int32 index = -9;
        EXPECT_EQ(LabelCalc(p.heap, scale, c.which, c.value, &index), c.reply);
        // The index is written even when the value is refused, which the initial -9 would reveal
        // if it weren't. Without arbitrary markers it is simply the label that was passed in.
        EXPECT_EQ(index, c.which);
        const ScaleData got = Got();
        EXPECT_DOUBLE_EQ(got.min, c.min);
        EXPECT_DOUBLE_EQ(got.max, c.max);
        EXPECT_DOUBLE_EQ(got.inc, c.inc);
    }
}

TEST_F(LabelCalcTest, LogarithmicLimitsThatAreNotPositiveAreReplaced) {
    struct Case {
        float64 min, max, wantMin, wantMax;
    } cases[] = {{-5, 0, 0.01, 10}, {-5, 100, 0.1, 100}, {100, -5, 100, 0.1}};
    // A positive limit is kept and the other is placed three decades below it, on whichever end it
    // was: 100 / 1000 = 0.1. With no positive limit at all the range becomes 0.01..10, also three
    // decades.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.min);
        Put(Straight(c.min, c.max, 42, 0, 1));
        LabelCalc(p.heap, scale, -2, 0, nullptr);
        EXPECT_DOUBLE_EQ(Got().min, c.wantMin);
        EXPECT_DOUBLE_EQ(Got().max, c.wantMax);
        // Logarithmic ticks are reached by multiplying from the start, so a start of 0 would never
        // advance.
        EXPECT_GT(Got().start, 0);
    }
}

// An arbitrary marker takes the typed value and moves to its place in the
// sorted list; the caller learns its new label index.
TEST_F(LabelCalcTest, ATypedMarkerValueIsSortedIntoTheList) {
    UHandle list = DSNewHClr(kScaleMarkersFirstAt + 3 * kScaleMarkerSize);
    ASSERT_NE(list, nullptr);
    ds.kept.push_back(list);
    const int32 n = 3;
    // The list begins with its int32 count; the entries follow from kScaleMarkersFirstAt,
    // kScaleMarkerSize bytes apart, each with its float64 value first.
    std::memcpy(*list, &n, 4);
    const float64 values[] = {1, 5, 8};
    for (int32 i = 0; i < 3; i++) StoreNum(*list + kScaleMarkersFirstAt + i * kScaleMarkerSize, values[i]);
    ScaleData s = Straight(0, 10, 140, 0);
    s.markers = HandleSlot::HandleToSlotValue(list);
    Put(s);
    p.SetFlags(scale, kScaleArbitraryMarkers);
    int32 index = -1;
    // Inner labels start at 2, so label 3 is the second entry, the 5. Replaced by 9 it gives 1, 9,
    // 8, which sorts to 1, 8, 9; the 9 is now the third entry and so label 4.
    EXPECT_EQ(LabelCalc(p.heap, scale, 3, 9, &index), kLabelsChanged);
    EXPECT_EQ(index, 4);
    float64 now[3];
    for (int32 i = 0; i < 3; i++) now[i] = LoadNum<float64>(*list + kScaleMarkersFirstAt + i * kScaleMarkerSize);
    EXPECT_EQ(now[0], 1);
    EXPECT_EQ(now[1], 8);
    EXPECT_EQ(now[2], 9);
    // A label index past the list changes nothing.
    EXPECT_EQ(LabelCalc(p.heap, scale, 7, 2, &index), 0);
}

// A label part that follows its text: the wider of the two limits' texts
// in the label's font (6 pixels a character, the text's rect one more),
// grown by 1 and 2 pixels on each side, decides how many labels fit along a
// horizontal scale of 300 pixels: "10" 19 pixels, "1000" 31, "-1000" 37.
TEST_F(LinMapTest, LabelsThatFollowTheirTextFitByTheirLimitsWidth) {
    FakeFontManager fonts;
    ASSERT_EQ(fonts.Start(), mgNoErr);
    const Rect view{0, 0, 12, 40};
    TH text = TNew(&view, kTextKindOneLine, "0", 1, gMonoFont, 0, 0xFFFFFF);
    ASSERT_NE(text, nullptr);
    const int32 label = p.Part(scale, kClassLabel, kPartScaleMarkers, 0);
    ObjAt<LabelRec>(p.heap, label)->text = reinterpret_cast<UHandle>(text);
    p.SetFlags(label, kLabelWidthFollowsText);
    // Makes the label's width, not its height, count along the scale.
    p.SetFlags(scale, kScaleHorizontal);
    struct Case {
        float64 min, max, mult;
        int32 want;
    } cases[] = {
        {0, 10, 1, 16},
        {0, 1000, 1, 10},
        {-1000, 10, 1, 9},
        {0, 10, 100, 10},  // labels 0 .. 1000
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.max);
        ScaleData s = Straight(c.min, c.max, 10, 310);
        s.mult = c.mult;
        Put(s);
        EXPECT_EQ(ScaleMaxMarkers(p.heap, scale, 0), c.want);
    }
    // The label's own text is left as it was.
    EXPECT_EQ((*TGetText(text))->cnt, 1);
    // The label's pointer is cleared before the text is disposed of, so the panel, which outlives
    // this test body, is not left with a dangling one. The text in turn goes before the fonts it
    // was made with.
    ObjAt<LabelRec>(p.heap, label)->text = nullptr;
    TDispose(text);
    fonts.FinishFonts();
    fonts.Stop();
}

}  // namespace
