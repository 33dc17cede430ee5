// Interpolation and threshold crossing through their run-time table slots:
// the results on plain arrays and arrays of points of every numeric type, the
// element layout the type system gives, empty and ill-fitting arrays, NaN and
// infinite positions, and values read exactly as ConvertNum reads them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/numeric.h"
#include "runtime/numprims.h"
#include "tests/runtime/rtslot.h"
#include "tests/types/datatest.h"

QB_DATA_TESTS();

namespace {

typedef void InterpolateFn(int32, UHandle, const float64 *, float64 *);
typedef void ThresholdFn(int32, UHandle, int32, const float64 *, float64 *);

const float64 kNaN = std::numeric_limits<float64>::quiet_NaN();
const float64 kInf = std::numeric_limits<float64>::infinity();

int32 Types(int32 xCode, int32 yCode) { return (yCode << 16) | xCode; }

const char *const kNotation[] = {"",    "i8",  "i16", "i32", "i64", "u8",  "u16", "u32",
                                 "u64", "sgl", "dbl", "ext", "csg", "cdb", "cxt"};

// Stores v as a number of type code at p. The imaginary part of a complex
// number gets a value of its own, which the routines must not read.
void Put(int32 code, uint8 *p, float64 v) {
    if (code == numInt64) return StoreNum(p, int64(v));
    if (code == numUInt64) return StoreNum(p, uint64(v));
    ConvertNum(numFloat64, &v, code, p);
    if (code >= numComplex64) {
        float64 im = 99;
        ConvertNum(numFloat64, &im, code - 3, p + NumSize(code - 3));
    }
}

// A DS array handle (freed with the object) of count plain numbers of type
// yCode, or of count points of types xCode and yCode, laid out as the type
// system lays out the descriptor []T or []{X, Y}.
class TestArray {
public:
    TestArray(int32 xCode, int32 yCode, int32 count) : fX(xCode), fY(yCode) {
        std::string element = xCode ? std::string("{") + kNotation[xCode] + ", " + kNotation[yCode] + "}"
                                    : std::string(kNotation[yCode]);
        Bytes td = TD("[]" + element);
        fFirst = ArrayEltOffset(td.data());
        fStride = DataSize(ArrayEltTD(td.data()));
        fYOffset = xCode ? ClusterEltOffset(ArrayEltTD(td.data()), 1) : 0;
        h = DSNewHClr(fFirst + count * fStride);
        EXPECT_NE(h, nullptr);
        StoreNum(*h, count);
    }
    TestArray(int32 yCode, const std::vector<float64> &ys) : TestArray(numNone, yCode, int32(ys.size())) {
        for (size_t i = 0; i < ys.size(); i++) Put(fY, Y(int32(i)), ys[i]);
    }
    TestArray(int32 xCode, int32 yCode, const std::vector<std::pair<float64, float64>> &points)
        : TestArray(xCode, yCode, int32(points.size())) {
        for (size_t i = 0; i < points.size(); i++) {
            Put(fX, X(int32(i)), points[i].first);
            Put(fY, Y(int32(i)), points[i].second);
        }
    }
    ~TestArray() { DSDisposeHandle(h); }
    TestArray(const TestArray &) = delete;
    TestArray &operator=(const TestArray &) = delete;

    int32 types() const { return Types(fX, fY); }
    uint8 *X(int32 i) const { return *h + fFirst + i * fStride; }
    uint8 *Y(int32 i) const { return X(i) + fYOffset; }

    UHandle h = nullptr;

private:
    int32 fX, fY;
    int32 fFirst = 0, fStride = 0, fYOffset = 0;
};

class Interp : public ::testing::Test {
protected:
    float64 Interpolate(int32 types, UHandle h, float64 q) {
        float64 r = -12345;
        interpolate(types, h, &q, &r);
        return r;
    }
    float64 Threshold(int32 types, UHandle h, int32 start, float64 t) {
        float64 r = -12345;
        threshold(types, h, start, &t, &r);
        return r;
    }

    InterpolateFn *interpolate = RTSlot<InterpolateFn>("RTInterpolate");
    ThresholdFn *threshold = RTSlot<ThresholdFn>("RTThreshold");
};

// The same bits (so 0 and -0 differ), or both NaN.
#define EXPECT_SAME(actual, expected)                                                       \
    do {                                                                                    \
        float64 a_ = (actual), e_ = (expected);                                             \
        if (std::isnan(e_)) EXPECT_TRUE(std::isnan(a_)) << a_;                              \
        else EXPECT_EQ(LoadNum<uint64>(&a_), LoadNum<uint64>(&e_)) << a_ << " for " << e_; \
    } while (0)

// Every numeric type code holds the small whole numbers of the tables.
const int32 kEveryCode[] = {numInt8,   numInt16,   numInt32,    numInt64,     numUInt8,
                            numUInt16, numUInt32,  numUInt64,   numFloat32,   numFloat64,
                            numFloatExt, numComplex64, numComplex128, numComplexExt};

TEST_F(Interp, InterpolatesPlainArraysOfEveryType) {
    struct Case {
        float64 position, expected;
    };
    const Case cases[] = {
        {0.5, 15}, {-1, 10},   {2, 30},      {7, 30},       {1.25, 22.5}, {0, 10},      {1, 20},
        {1.5, 25}, {-kInf, 10}, {kInf, 30}, {1e10, 30},    {-1e10, 10},  {3e9, 30},    {kNaN, kNaN},
    };
    for (int32 code : kEveryCode) {
        TestArray a(code, {10, 20, 30});
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(kNotation[code]) + " at " + std::to_string(c.position));
            EXPECT_SAME(Interpolate(a.types(), a.h, c.position), c.expected);
        }
    }
}

// Random positions over random float64 arrays, whole numbers and the
// doubles beside them and the smallest fractions among them, give the
// straight line between the element at the floor of the position and the
// next one.
TEST_F(Interp, RandomPositionsLieOnTheLineFromTheirFloor) {
    std::mt19937_64 rng(7741);
    std::uniform_real_distribution<float64> value(-1e6, 1e6);
    for (int32 count : {2, 3, 17, 1000}) {
        std::vector<float64> ys(static_cast<size_t>(count));
        for (float64 &y : ys) y = value(rng);
        TestArray a(numFloat64, ys);
        std::vector<float64> positions = {std::numeric_limits<float64>::denorm_min(), 1e-300, 0.5};
        for (int32 k = 0; k < 2000; k++) {
            const float64 whole = float64(rng() % uint64(count));
            positions.push_back(whole);
            positions.push_back(std::nextafter(whole, -kInf));
            positions.push_back(std::nextafter(whole, kInf));
            positions.push_back(std::uniform_real_distribution<float64>(-1, count)(rng));
        }
        for (const float64 q : positions) {
            float64 expected = 0;
            if (q <= 0) {
                expected = ys.front();
            } else if (q >= count - 1) {
                expected = ys.back();
            } else {
                const int32 i = int32(std::floor(q));
                expected = ys[size_t(i)] + (q - i) * (ys[size_t(i) + 1] - ys[size_t(i)]);
            }
            ASSERT_EQ(LoadNum<uint64>(&expected), [&] {
                const float64 got = Interpolate(a.types(), a.h, q);
                return LoadNum<uint64>(&got);
            }()) << count << " at " << q;
        }
    }
}

TEST_F(Interp, InterpolatesArraysOfPoints) {
    struct Case {
        float64 position, expected;
    };
    // A NaN position passes every x value by and gives the last y.
    const Case cases[] = {
        {2, 20}, {-5, 0}, {4, 30}, {kNaN, 30}, {1, 10}, {0, 0}, {0.5, 5}, {kInf, 30}, {-kInf, 0},
    };
    const std::pair<int32, int32> pairs[] = {
        {numFloat64, numFloat64}, {numInt16, numInt16},   {numFloat32, numFloat32},
        {numInt8, numFloatExt},   {numFloatExt, numInt8}, {numUInt64, numComplex64},
        {numComplex128, numInt32},
    };
    for (auto [x, y] : pairs) {
        TestArray a(x, y, {{0, 0}, {1, 10}, {3, 30}});
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(kNotation[x]) + "/" + kNotation[y] + " at " + std::to_string(c.position));
            EXPECT_SAME(Interpolate(a.types(), a.h, c.position), c.expected);
        }
    }
}

TEST_F(Interp, ThresholdOfPlainArraysOfEveryType) {
    struct Case {
        int32 start;
        float64 threshold, expected;
    };
    const Case cases[] = {
        {0, 4, 0.75},
        {2, 4, 2.0 + 2.0 / 6.0},
        {-3, 4, 0.75},  // a negative start searches from 0
        {0, 5, 1},
        {0, 1, 0},      // reached at the start itself
        {0, 0, 0},       {1, 0, 1},     {2, 0, 2}, {3, 0, 3},
        {0, 9, 3},      // never reached: the last index
        {1, 3, 1},      // 5 at the start ends the search at once
        {2, 1.5, 2},
        {3, 4, 3},
        {4, 4, kNaN},   // start at the count
        {100, 4, kNaN},
        {0, kNaN, 3},   // a NaN threshold reaches nothing
        {0, -kInf, 0},  {0, kInf, 3},
    };
    for (int32 code : kEveryCode) {
        TestArray a(code, {1, 5, 2, 8});
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(kNotation[code]) + " threshold " + std::to_string(c.threshold) + " from " +
                         std::to_string(c.start));
            EXPECT_SAME(Threshold(a.types(), a.h, c.start, c.threshold), c.expected);
        }
    }
}

TEST_F(Interp, ThresholdOfArraysOfPoints) {
    struct Case {
        int32 start;
        float64 threshold, expected;
    };
    const Case cases[] = {
        {0, 7, 15}, {0, 1, 0}, {0, 100, 20}, {0, 3, 5}, {1, 1, 10}, {-3, 7, 15},
        {2, 7, 20}, {3, 7, kNaN}, {0, kNaN, 20},
    };
    const std::pair<int32, int32> pairs[] = {
        {numFloat64, numFloat64}, {numInt16, numInt16},   {numFloat32, numFloat32},
        {numInt8, numFloatExt},   {numFloatExt, numInt8}, {numUInt16, numComplexExt},
    };
    for (auto [x, y] : pairs) {
        TestArray a(x, y, {{0, 1}, {10, 5}, {20, 9}});
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(kNotation[x]) + "/" + kNotation[y] + " threshold " +
                         std::to_string(c.threshold) + " from " + std::to_string(c.start));
            EXPECT_SAME(Threshold(a.types(), a.h, c.start, c.threshold), c.expected);
        }
    }
}

// A NaN value just before the element that reaches the threshold enters the
// interpolation; anywhere else it is passed over.
TEST_F(Interp, NaNValuesInTheArray) {
    for (int32 code : {numFloat32, numFloat64, numFloatExt}) {
        SCOPED_TRACE(kNotation[code]);
        TestArray before(code, {1, kNaN, 8});
        EXPECT_TRUE(std::isnan(Threshold(before.types(), before.h, 0, 4)));
        TestArray elsewhere(code, {kNaN, 1, 8});
        EXPECT_EQ(Threshold(elsewhere.types(), elsewhere.h, 0, 4), 1 + 3.0 / 7.0);
        TestArray points(numInt32, code, {{0, 1}, {10, kNaN}, {20, 2}, {30, 8}});
        EXPECT_EQ(Threshold(points.types(), points.h, 0, 5), 20 + 3.0 / 6.0 * 10);
    }
}

// The element layout under the alignment limits, written out: the first
// element, the y value inside an element and the element size.
TEST_F(Interp, PointsLieWhereTheTypeSystemPutsThem) {
    struct Case {
        int16 alignLimit;
        int32 xCode, yCode, first, yOffset, stride;
    };
    const Case cases[] = {
        {8, numInt8, numFloatExt, 8, 8, 24},  {8, numFloatExt, numInt8, 8, 16, 24},
        {8, numInt16, numFloat64, 8, 8, 16},  {8, numUInt8, numInt16, 4, 2, 4},
        {8, numComplex128, numInt32, 8, 16, 24}, {8, numFloat64, numFloat32, 8, 8, 16},
        {0, numInt8, numFloatExt, 4, 1, 17},  {0, numFloat64, numInt16, 4, 8, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(kNotation[c.xCode]) + "/" + kNotation[c.yCode] + " limit " +
                     std::to_string(c.alignLimit));
        ScopedAlignLimit limit(c.alignLimit);
        const float64 points[3][2] = {{0, 0}, {1, 10}, {3, 30}};
        UHandle h = DSNewHClr(c.first + 3 * c.stride);
        ASSERT_NE(h, nullptr);
        StoreNum(*h, int32(3));
        for (int32 i = 0; i < 3; i++) {
            Put(c.xCode, *h + c.first + i * c.stride, points[i][0]);
            Put(c.yCode, *h + c.first + i * c.stride + c.yOffset, points[i][1]);
        }
        const int32 types = Types(c.xCode, c.yCode);
        EXPECT_EQ(Interpolate(types, h, 2), 20);
        EXPECT_EQ(Interpolate(types, h, 4), 30);
        EXPECT_EQ(Threshold(types, h, 0, 20), 2);
        EXPECT_EQ(Threshold(types, h, 0, 100), 3);
        DSDisposeHandle(h);
    }
}

// Plain numbers start after the count where the type system puts an array's
// first element, under any alignment limit.
TEST_F(Interp, PlainNumbersLieWhereTheTypeSystemPutsThem) {
    for (int16 limitValue : {0, 1, 2, 3, 4, 5, 6, 8, 12, 16}) {
        ScopedAlignLimit limit(limitValue);
        for (int32 code : kEveryCode) {
            SCOPED_TRACE(std::string(kNotation[code]) + " limit " + std::to_string(limitValue));
            TestArray a(code, {10, 20, 30});
            EXPECT_EQ(Interpolate(a.types(), a.h, 1.5), 25);
            EXPECT_EQ(Threshold(a.types(), a.h, 0, 25), 1.5);
        }
    }
}

// Nothing to read gives NaN from both routines: no array, no elements, or
// more elements than the handle holds.
TEST_F(Interp, EmptyOrIllFittingArraysGiveNaN) {
    const int32 dbl = Types(numNone, numFloat64), pts = Types(numInt16, numFloat64);
    struct Case {
        const char *what;
        int32 types, count, bytes;
    };
    const Case cases[] = {
        {"no elements", dbl, 0, 4},
        {"no elements, room for some", dbl, 0, 64},
        {"a negative count", dbl, -1, 64},
        {"one element more than the handle holds", dbl, 3, 8 + 3 * 8 - 1},
        {"a handle shorter than the count", dbl, 1, 2},
        {"a huge count", dbl, 0x7FFFFFFF, 64},
        {"points: one more than the handle holds", pts, 2, 8 + 2 * 16 - 1},
        {"points: no elements", pts, 0, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        UHandle h = DSNewHClr(c.bytes);
        ASSERT_NE(h, nullptr);
        if (c.bytes >= 4) StoreNum(*h, c.count);
        EXPECT_TRUE(std::isnan(Interpolate(c.types, h, 0)));
        EXPECT_TRUE(std::isnan(Interpolate(c.types, h, 1)));
        EXPECT_TRUE(std::isnan(Threshold(c.types, h, 0, -kInf)));
        EXPECT_TRUE(std::isnan(Threshold(c.types, h, -3, 0)));
        DSDisposeHandle(h);
    }
    EXPECT_TRUE(std::isnan(Interpolate(dbl, nullptr, 0)));
    EXPECT_TRUE(std::isnan(Threshold(dbl, nullptr, 0, 0)));
    EXPECT_TRUE(std::isnan(Interpolate(pts, nullptr, 0)));
    EXPECT_TRUE(std::isnan(Threshold(pts, nullptr, 0, 0)));
}

// A type argument that names no number type reads nothing and gives NaN,
// though the array holds a float64 of 1.
TEST_F(Interp, TypesThatNameNoNumberGiveNaN) {
    TestArray a(numFloat64, {1});
    const int32 cases[] = {
        Types(numNone, numNone),          Types(numNone, 15),         Types(numNone, 0x1A),
        Types(numNone, 0x10A),            Types(numNone, 0x30),       Types(15, numFloat64),
        Types(0x1A, numFloat64),          Types(0x40, numFloat64),    Types(0x100 | numInt8, numFloat64),
        int32(0xFFFFFFFF),
    };
    for (int32 types : cases) {
        SCOPED_TRACE(types);
        EXPECT_TRUE(std::isnan(Interpolate(types, a.h, 0)));
        EXPECT_TRUE(std::isnan(Threshold(types, a.h, 0, 0)));
    }
}

// Each value is read as ConvertNum turns it into a float64 (64-bit integers,
// which ConvertNum keeps apart from floats, as NumToDouble reads them): bit
// patterns of every type, as plain numbers, as x and as y values.
TEST_F(Interp, ValuesReadAsConvertNumReadsThem) {
    std::mt19937_64 rng(5204);
    for (int32 code : kEveryCode) {
        const int32 size = NumSize(code);
        std::vector<std::vector<uint8>> patterns;
        for (uint8 fill : {0x00, 0xFF, 0x7F, 0x80, 0x01}) patterns.push_back(std::vector<uint8>(size_t(size), fill));
        std::vector<uint8> high(size_t(size), 0);  // the sign bit alone
        high[size_t(code >= numComplex64 ? NumSize(code - 3) : size) - 1] = 0x80;
        patterns.push_back(high);
        for (int32 k = 0; k < 50; k++) {
            std::vector<uint8> p(static_cast<size_t>(size));
            for (uint8 &b : p) b = uint8(rng());
            patterns.push_back(p);
        }
        for (const std::vector<uint8> &bytes : patterns) {
            float64 expected = 0;
            if (code == numInt64 || code == numUInt64) expected = NumToDouble(code, bytes.data());
            else ConvertNum(code, bytes.data(), numFloat64, &expected);
            SCOPED_TRACE(std::string(kNotation[code]) + " reading " + std::to_string(expected));

            TestArray plain(numNone, code, 1);
            memcpy(plain.Y(0), bytes.data(), bytes.size());
            EXPECT_SAME(Interpolate(plain.types(), plain.h, 0), expected);

            TestArray asX(code, numFloat64, 1);
            memcpy(asX.X(0), bytes.data(), bytes.size());
            EXPECT_SAME(Threshold(asX.types(), asX.h, 0, 0), expected);

            TestArray asY(numInt8, code, 1);
            memcpy(asY.Y(0), bytes.data(), bytes.size());
            EXPECT_SAME(Interpolate(asY.types(), asY.h, 0), expected);
        }
    }
}

TEST_F(Interp, ResultMayBeTheOperand) {
    TestArray a(numFloat64, {10, 20, 30});
    float64 v = 1.25;
    interpolate(a.types(), a.h, &v, &v);
    EXPECT_EQ(v, 22.5);
    v = 25;
    threshold(a.types(), a.h, 0, &v, &v);
    EXPECT_EQ(v, 1.5);
}

}  // namespace
