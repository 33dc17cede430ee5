// The data codes of wired data for each kind of graph and chart, with the
// descriptor the caller walks next, and the autoscaling range of runs of
// values of every numeric type.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "graphs/plotsupp.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "platform/extended.h"
#include "tests/objects/panelbuild.h"
#include "tests/platform/platformtest.h"
#include "tests/types/typestest.h"

// Checks two lookups that plotting relies on. The first half feeds textual type descriptions
// through CheckedTD and asks GraphKindDataCode, then GraphDataCode with a real graph object, for a
// code; both take the address of the descriptor pointer, so each query starts from a fresh one.
// The second half runs FindMinMax over small arrays, mostly through MinMaxOf. There a Range
// carries min, max and the found flag from call to call, so a test must reset it whenever it wants
// an independent result.
QB_PLATFORM_TESTS(memory);

namespace {

constexpr float64 kNaN = std::numeric_limits<float64>::quiet_NaN();
constexpr float64 kInf = std::numeric_limits<float64>::infinity();

// The expected offsets are sums of descriptor headers: 10 bytes for a one-dimensional array, 14
// for a two-dimensional one, 6 for a cluster. So "[]{[]{sgl, sgl}}" gives 10 + 6 + 10 = 26, the
// innermost cluster, while "[]{[]dbl, []i32}" stops at 10 + 6 = 16, its first array.
struct CodeCase {
    int32 kind;
    const char *type;
    int32 code;
    int32 next;  // byte offset of the descriptor handed back (code != 0)
};

// Kinds: 1 and 2 waveform graphs, 0 an XY graph, 3 an intensity graph, 101
// a chart, 105 an intensity chart.
const CodeCase kCodes[] = {
    // Charts.
    {101, "dbl", 1, 0},
    {101, "{dbl, i32}", 2, 0},
    {101, "[]dbl", 15, 10},
    {101, "[]i64", 15, 10},
    {101, "[]{dbl, u8}", 16, 10},
    {101, "[,]sgl", 18, 14},
    {101, "[][,]sgl", 0, 0},
    {101, "{}", 0, 0},
    {101, "{dbl, bool}", 0, 0},
    {101, "bool", 0, 0},
    {101, "[]cdb", 0, 0},
    {101, "[]enum8(\"a\", \"b\")", 0, 0},
    // Intensity charts and graphs.
    {105, "[,]dbl", 14, 14},
    {105, "[]dbl", 0, 0},
    {3, "[,]u16", 17, 14},
    {3, "dbl", 0, 0},
    // XY graphs.
    {0, "[]{dbl, dbl}", 6, 10},
    {0, "[]{dbl, dbl, dbl}", 0, 0},
    {0, "[]{[]{sgl, sgl}}", 7, 26},
    {0, "[]{[]{sgl, sgl, sgl}}", 0, 0},
    {0, "{[]dbl, []dbl}", 8, 6},
    {0, "[]{[]dbl, []i32}", 9, 16},
    {0, "{[]dbl, []dbl, []dbl}", 0, 0},
    {0, "{[]dbl, dbl}", 0, 0},
    {0, "[,]dbl", 0, 0},
    {0, "dbl", 0, 0},
    // Waveform graphs.
    {1, "dbl", 0, 0},
    {1, "[]dbl", 3, 10},
    {1, "[]u64", 3, 10},
    {1, "[]typedef(0, \"t\", dbl)", 3, 10},
    {1, "[]{dbl, dbl}", 0, 0},
    {1, "[]{[]dbl}", 4, 10},
    {1, "[,]dbl", 5, 14},
    {2, "[,]dbl", 5, 14},
    {1, "{dbl, dbl, []dbl}", 10, 6},
    {1, "[]{dbl, dbl, []dbl}", 11, 10},
    {1, "{dbl, dbl, []{[]dbl}}", 12, 6},
    {1, "{dbl, dbl, [,]dbl}", 13, 6},
    {1, "{dbl, dbl, dbl}", 0, 0},
    {1, "{dbl, dbl, []dbl, []dbl}", 0, 0},
    {1, "{dbl unit 2^1, dbl, []dbl}", 0, 0},
    {1, "{dbl unit 2^1, dbl unit 2^1, []dbl}", 10, 6},
    {1, "{dbl unit 2^1, dbl unit 3^1, []dbl}", 0, 0},
    {1, "[]{dbl unit 2^1, dbl, []dbl}", 0, 0},
    {1, "[]bool", 0, 0},
    {1, "[]cdb", 0, 0},
};

TEST(GraphDataCode, ShapesOfEachKindAndTheDescriptorWalkedNext) {
    for (const CodeCase &c : kCodes) {
        const Bytes td = CheckedTD(c.type);
        // The pointer aims into td's storage, so td has to outlive it, and it is set anew for each
        // row because the call may move it.
        ConstTDPtr at = td.data();
        EXPECT_EQ(GraphKindDataCode(c.kind, &at), c.code) << c.type << " on kind " << c.kind;
        // Rows with code 0 leave the pointer unchecked, so their next value of 0 promises nothing
        // about where it ends up.
        if (c.code) {
            EXPECT_EQ(at - td.data(), c.next) << c.type << " on kind " << c.kind;
        }
    }
}

TEST(GraphDataCode, ReadsTheKindOfTheGraphObject) {
    PanelBuild p;
    const int32 graph = p.New(kClassGraph);
    const Bytes td = CheckedTD("[]{dbl, dbl}");
    const struct {
        int16 kind;
        int32 code;
    } kinds[] = {{0, 6}, {201, 6}, {1, 0}, {101, 16}};
    for (const auto &k : kinds) {
        // One graph object serves all rows, as only its kind field is rewritten. The same type
        // gives 6 on kind 0 but 16 on chart kind 101, so the answer has to come from that field.
        ObjField<be16>(p.heap, graph, kGraphKindAt) = k.kind;
        ConstTDPtr at = td.data();
        EXPECT_EQ(GraphDataCode(p.heap, graph, &at), k.code) << "kind " << k.kind;
    }
}

// Both limits start at -1 with found clear, so a limit that the first counted value fails to
// replace shows up as a stray -1.
struct Range {
    float64 min = -1, max = -1;
    int16 found = 0;
};

// Passes tightly packed values, with sizeof(T) as the stride. The type code is given separately
// and must match T's layout, since the data travels as a bare pointer.
template <class T>
int32 MinMaxOf(const std::vector<T> &v, int16 code, Range *r, int32 positiveOnly = 0) {
    return FindMinMax(v.data(), int32(sizeof(T)), int32(v.size()), code, &r->min, &r->max, &r->found,
                      positiveOnly);
}

TEST(FindMinMax, FiniteValuesOfEachTypeWidenTheRange) {
    Range r;
    EXPECT_EQ(MinMaxOf<float64>({kNaN, 3, -kInf, 1, 7}, tdFloat64, &r), 1);
    EXPECT_EQ(r.min, 1);
    EXPECT_EQ(r.max, 7);
    EXPECT_EQ(r.found, 1);

    r = {};
    // With positiveOnly set, zero is dropped along with -5, which leaves 2 as the minimum; the
    // same values without it reach down to -5.
    MinMaxOf<int16>({0, -5, 4, 2}, tdInt16, &r, 1);
    EXPECT_EQ(r.min, 2);
    EXPECT_EQ(r.max, 4);
    r = {};
    MinMaxOf<int16>({0, -5, 4, 2}, tdInt16, &r);
    EXPECT_EQ(r.min, -5);
    EXPECT_EQ(r.max, 4);

    r = {};
    // Read as signed, 0xFFFFFFFF would be -1 and become the minimum.
    MinMaxOf<uint32>({0xFFFFFFFFu, 1}, tdUInt32, &r);
    EXPECT_EQ(r.min, 1);
    EXPECT_EQ(r.max, 4294967295.0);

    // 64-bit integers are compared in their own type and widened to double.
    r = {};
    // A double holds 2^53 exactly, so both limits can be compared without rounding.
    MinMaxOf<int64>({int64(1) << 53, -(int64(1) << 53), 5}, tdInt64, &r);
    EXPECT_EQ(r.min, -9007199254740992.0);
    EXPECT_EQ(r.max, 9007199254740992.0);
    r = {};
    // Taken as signed, 2^63 would be negative and positiveOnly would drop it. Zero is dropped, so
    // the one remaining value is both limits.
    MinMaxOf<uint64>({0, uint64(1) << 63}, tdUInt64, &r, 1);
    EXPECT_EQ(r.min, 9223372036854775808.0);
    EXPECT_EQ(r.max, 9223372036854775808.0);

    // Extended values are judged as doubles; a unit-bearing real counts as
    // its plain type.
    r = {};
    MinMaxOf<floatExt>({floatExt(1.5), floatExt(kNaN), floatExt(-2)}, tdFloatExt, &r);
    EXPECT_EQ(r.min, -2);
    EXPECT_EQ(r.max, 1.5);
    r = {};
    MinMaxOf<float32>({-1.0f, 0.25f, 8.0f}, tdUnitFloat32, &r, 1);
    EXPECT_EQ(r.min, 0.25);
    EXPECT_EQ(r.max, 8);
}

TEST(FindMinMax, LaterRunsWidenUntilTheFoundFlagIsCleared) {
    Range r;
    MinMaxOf<float64>({1, 7}, tdFloat64, &r);
    MinMaxOf<float64>({10, 20}, tdFloat64, &r);
    EXPECT_EQ(r.min, 1);
    EXPECT_EQ(r.max, 20);
    // Clearing found is enough to start over: the old 1 and 20 remain in the range but are
    // ignored, and the minimum becomes 10.
    r.found = 0;
    MinMaxOf<float64>({10, 20}, tdFloat64, &r);
    EXPECT_EQ(r.min, 10);
    EXPECT_EQ(r.max, 20);
}

TEST(FindMinMax, RunsWithNothingThatCountsChangeNothing) {
    // Limits of 4 and 5 with found clear make a stray write by any of the calls below visible at
    // the end.
    Range r{4, 5, 0};
    EXPECT_EQ(MinMaxOf<float64>({kNaN, kInf, -kInf}, tdFloat64, &r), 0);
    EXPECT_EQ(MinMaxOf<int32>({0, -3}, tdInt32, &r, 1), 0);
    // A count of zero or below returns 0 even with a null data pointer.
    EXPECT_EQ(FindMinMax(nullptr, 8, 0, tdFloat64, &r.min, &r.max, &r.found, 0), 0);
    EXPECT_EQ(FindMinMax(nullptr, 8, -1, tdFloat64, &r.min, &r.max, &r.found, 0), 0);
    {
        // The inner block confines keepGoing to the one call with a type code that has no range.
        ContinueAfterAssert keepGoing;
        EXPECT_EQ(MinMaxOf<float64>({1, 2}, tdComplex64, &r), 0);
    }
    EXPECT_EQ(r.min, 4);
    EXPECT_EQ(r.max, 5);
    EXPECT_EQ(r.found, 0);
}

TEST(FindMinMax, StridedValuesAtAnyAlignment) {
    // float32 values 12 bytes apart, starting at an odd address.
    std::vector<uint8> bytes(1 + 12 * 4);
    const float32 v[] = {3.5f, -1.0f, std::numeric_limits<float32>::quiet_NaN(), 9.0f};
    // Values land at offsets 1, 13, 25 and 37, so they are copied bytewise rather than stored
    // through a misaligned float32 pointer.
    for (int i = 0; i < 4; i++) std::memcpy(&bytes[1 + 12 * i], &v[i], 4);
    Range r;
    // Called directly because MinMaxOf would pass a stride of 4 instead of 12.
    EXPECT_EQ(FindMinMax(&bytes[1], 12, 4, tdFloat32, &r.min, &r.max, &r.found, 0), 1);
    EXPECT_EQ(r.min, -1);
    EXPECT_EQ(r.max, 9);
}

}  // namespace
