// The real numeric primitives that answer a flag, and maximum-and-minimum,
// called through their slots of the run-time routine table in the three
// precisions: IEEE comparisons (+0 equals -0, a NaN is unordered), extended
// values compared in full binary128.
#include <gtest/gtest.h>

#include "platform/qbchar.h"
#include "platform/qbsupport.h"
#include "runtime/numprims.h"
#include "tests/platform/platformtest.h"
#include "tests/runtime/realtest.h"

QB_PLATFORM_TESTS(support);

namespace {

using namespace realtest;

const float64 kInf = __builtin_inf();
const float64 kNaN = __builtin_nan("");

// The flags of one value's tests, in the order of kTests: '1' true, '0' false.
const char *const kTests[] = {"IsNan", "EQ0", "NE0", "GE0", "LE0", "GT0", "LT0"};
struct TestCase {
    float64 x;
    const char *flags;
};
const TestCase kTestCases[] = {
    {1, "0011010"},    {-1, "0010101"}, {0.0, "0101100"},  {-0.0, "0101100"},
    {kInf, "0011010"}, {-kInf, "0010101"}, {kNaN, "1010000"}, {-kNaN, "1010000"},
};

template <typename T>
void CheckTests(T (*widen)(float64)) {
    for (int32 t = 0; t < 7; t++) {
        auto *f = Routine<ValueTest<T>, T>(kTests[t]);
        ASSERT_NE(f, nullptr) << kTests[t];
        for (const TestCase &c : kTestCases) {
            Cells<1> cell;
            cell.set(0, widen(c.x));
            EXPECT_EQ(f(cell.at<T>(0)), c.flags[t] - '0') << kTests[t] << Letter<T>() << "(" << c.x << ")";
        }
    }
}

// The flags of a op b for EQ, NE, GE, LE, GT, LT.
const char *const kCompares[] = {"EQ", "NE", "GE", "LE", "GT", "LT"};
struct CompareCase {
    float64 a, b;
    const char *flags;
};
const CompareCase kCompareCases[] = {
    {1, 2, "010101"},      {2, 1, "011010"},       {2, 2, "101100"},     {0.0, -0.0, "101100"},
    {-kInf, kInf, "010101"}, {kInf, kInf, "101100"}, {kNaN, 1, "010000"},  {1, kNaN, "010000"},
    {kNaN, kNaN, "010000"},
};

template <typename T>
void CheckCompares(T (*widen)(float64)) {
    for (int32 k = 0; k < 6; k++) {
        auto *f = Routine<Compare<T>, T>(kCompares[k]);
        ASSERT_NE(f, nullptr) << kCompares[k];
        for (const CompareCase &c : kCompareCases) {
            Cells<2> cells;
            cells.set(0, widen(c.a));
            cells.set(1, widen(c.b));
            EXPECT_EQ(f(cells.at<T>(0), cells.at<T>(1)), c.flags[k] - '0')
                << kCompares[k] << Letter<T>() << "(" << c.a << ", " << c.b << ")";
        }
    }
}

float32 ToS(float64 x) { return float32(x); }
float64 ToD(float64 x) { return x; }
floatExt ToX(float64 x) { return floatExt(x); }

TEST(RealTests, OfOneValue) {
    CheckTests(ToS);
    CheckTests(ToD);
    CheckTests(ToX);
}

TEST(RealTests, Comparisons) {
    CheckCompares(ToS);
    CheckCompares(ToD);
    CheckCompares(ToX);
}

// Extended values differ below float64's precision and range: 1 + 2^-112
// against 1, and the smallest subnormal against 0.
TEST(RealTests, ExtendedComparesAllItsBits) {
    Cells<3> e;
    e.set(0, ExtFromBits(0x3FFF000000000000ull, 1));
    e.set(1, EOne);
    e.set(2, ExtFromBits(0, 1));
    EXPECT_EQ(RTSlot<Compare<floatExt>>("RTfEQX")(e.at(0), e.at(1)), 0);
    EXPECT_EQ(RTSlot<Compare<floatExt>>("RTfGTX")(e.at(0), e.at(1)), 1);
    EXPECT_EQ(RTSlot<Compare<floatExt>>("RTfLTX")(e.at(1), e.at(0)), 1);
    EXPECT_EQ(RTSlot<ValueTest<floatExt>>("RTfNE0X")(e.at(2)), 1);
    EXPECT_EQ(RTSlot<ValueTest<floatExt>>("RTfGT0X")(e.at(2)), 1);
    EXPECT_EQ(RTSlot<ValueTest<floatExt>>("RTfEQ0X")(e.at(2)), 0);
}

// ---- Maximum and minimum ----

template <typename T>
using MaxMinFn = void(const T *, const T *, T *, T *);

template <typename T>
void CheckMaxMin(T (*widen)(float64)) {
    struct Case {
        float64 a, b, max, min;
    };
    // Equal operands give the first for both: the maximum of -0 and +0 is -0.
    const Case cases[] = {
        {1, 2, 2, 1},        {2, 1, 2, 1},         {2, 2, 2, 2},         {-0.0, 0.0, -0.0, -0.0},
        {0.0, -0.0, 0.0, 0.0}, {-kInf, 3, 3, -kInf}, {1, kNaN, kNaN, kNaN}, {kNaN, 1, kNaN, kNaN},
    };
    auto *f = Routine<MaxMinFn<T>, T>("MaxMin");
    ASSERT_NE(f, nullptr);
    for (const Case &c : cases) {
        Cells<4> m;
        m.set(0, widen(c.a));
        m.set(1, widen(c.b));
        f(m.at<T>(0), m.at<T>(1), m.at<T>(2), m.at<T>(3));
        EXPECT_TRUE(Same(m.get<T>(2), widen(c.max)) && Same(m.get<T>(3), widen(c.min)))
            << Letter<T>() << "(" << c.a << ", " << c.b << ") = " << Show(m.get<T>(2)) << ", "
            << Show(m.get<T>(3));

        // Results over the operands, either way round, and null results.
        f(m.at<T>(0), m.at<T>(1), m.at<T>(0), m.at<T>(1));
        EXPECT_TRUE(Same(m.get<T>(0), widen(c.max)) && Same(m.get<T>(1), widen(c.min)));
        m.set(0, widen(c.a));
        m.set(1, widen(c.b));
        f(m.at<T>(0), m.at<T>(1), m.at<T>(1), m.at<T>(0));
        EXPECT_TRUE(Same(m.get<T>(1), widen(c.max)) && Same(m.get<T>(0), widen(c.min)));
        m.set(0, widen(c.a));
        m.set(1, widen(c.b));
        m.set(3, widen(42));
        f(m.at<T>(0), m.at<T>(1), m.at<T>(2), nullptr);
        f(m.at<T>(0), m.at<T>(1), nullptr, nullptr);
        EXPECT_TRUE(Same(m.get<T>(2), widen(c.max)) && Same(m.get<T>(3), widen(42)));
        m.set(2, widen(42));
        f(m.at<T>(0), m.at<T>(1), nullptr, m.at<T>(3));
        EXPECT_TRUE(Same(m.get<T>(2), widen(42)) && Same(m.get<T>(3), widen(c.min)));
    }
}

TEST(RealMaxMin, Cases) {
    CheckMaxMin(ToS);
    CheckMaxMin(ToD);
    CheckMaxMin(ToX);
}

}  // namespace
