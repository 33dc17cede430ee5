// The array editors on handles made here: the number of dimensions changed
// in place (of numbers and of strings, of empty arrays, with the memory for
// a growth refused), sizes past the limit refused, a whole array pasted into
// a block of another, and the pastes refused because the source does not fit
// where it is put.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/qbmemory.h"
#include "tests/platform/allocfail.h"
#include "tests/types/datatest.h"
#include "types/arrayedit.h"
#include "types/datamgr.h"

namespace {

QB_DATA_TESTS();

// An array value of a descriptor held for one scope; its handle lives in the
// value's slot and is freed with it.
struct ArrayValue {
    explicit ArrayValue(const char *notation) : v(notation) {}
    UHandle h() const { return LoadHandleSlot(v.p()); }
    ConstTDPtr elt() const { return ArrayEltTD(v.td()); }
    DataValue v;
};

// Strings of the slot's string array (count of them, row-major).
std::vector<std::string> Strings(const ArrayValue &a, int32 count) {
    std::vector<std::string> out;
    for (int32 i = 0; i < count; i++) out.push_back(GetString(ArrayElt(a.v.td(), a.v.p(), i)));
    return out;
}

void SetStrings(ConstTDPtr td, void *slot, const std::vector<int32> &dims, const std::vector<std::string> &s) {
    int32 count = 1;
    for (int32 d : dims) count *= d;
    ASSERT_EQ(ArrayResize(ArrayEltTD(td), int32(dims.size()), slot, dims.data()), mgNoErr);
    ASSERT_EQ(int32(s.size()), count);
    for (int32 i = 0; i < count; i++) SetString(ArrayElt(td, slot, i), s[size_t(i)]);
}

// The bytes a handle of n dimensions of the element type holds for count
// elements.
int32 HandleBytes(ConstTDPtr elt, int32 n, int32 count) { return AlignDatum(elt, 4 * n) + count * DataSize(elt); }

TEST(AdjustArrayDims, NumbersChangeTheirDimensions) {
    struct Case {
        const char *from, *to;
        std::vector<int32> dims, newDims;
        std::vector<float64> values, kept;
    } cases[] = {
        {"[]dbl", "[,]dbl", {4}, {1, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"[]dbl", "[,]dbl", {0}, {0, 0}, {}, {}},
        {"[]dbl", "[,,]dbl", {3}, {1, 1, 3}, {5, 6, 7}, {5, 6, 7}},
        {"[,]dbl", "[]dbl", {3, 2}, {2}, {1, 2, 3, 4, 5, 6}, {1, 2}},
        {"[,]dbl", "[]dbl", {0, 2}, {0}, {}, {}},
        {"[,,]dbl", "[,]dbl", {2, 1, 3}, {1, 3}, {1, 2, 3, 4, 5, 6}, {1, 2, 3}},
        {"[,]dbl", "[,]dbl", {2, 2}, {2, 2}, {1, 2, 3, 4}, {1, 2, 3, 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        const Bytes toTD = TD(c.to);
        ArrayValue a(c.from);
        SetArray<float64>(a.v.td(), a.v.p(), c.dims, c.values);
        const int32 n = int32(c.dims.size()), m = int32(c.newDims.size());
        ASSERT_EQ(AdjustArrayDims(a.elt(), a.h(), n, m), 0);
        EXPECT_EQ(ArrayDims(a.v.p(), m), c.newDims);
        EXPECT_EQ(GetArray<float64>(toTD.data(), a.v.p()), c.kept);
        EXPECT_EQ(DSGetHandleSize(a.h()), HandleBytes(a.elt(), m, int32(c.kept.size())));
        // Back to the old count, so that the value is freed as its own type.
        ASSERT_EQ(AdjustArrayDims(a.elt(), a.h(), m, n), 0);
    }
}

// Strings: their handles move with the elements, and those a smaller
// array no longer covers are freed (the value's own clean-up and the
// sanitizer's leak check see the rest).
TEST(AdjustArrayDims, StringsMoveAndThoseCutOffAreFreed) {
    {
        ArrayValue a("[]string");
        SetStrings(a.v.td(), a.v.p(), {3}, {"a", "bb", "ccc"});
        ASSERT_EQ(AdjustArrayDims(a.elt(), a.h(), 1, 2), 0);
        EXPECT_EQ(ArrayDims(a.v.p(), 2), (std::vector<int32>{1, 3}));
        const Bytes twoTD = TD("[,]string");
        std::vector<std::string> got;
        for (int32 i = 0; i < 3; i++) got.push_back(GetString(ArrayElt(twoTD.data(), a.v.p(), i)));
        EXPECT_EQ(got, (std::vector<std::string>{"a", "bb", "ccc"}));
        ASSERT_EQ(AdjustArrayDims(a.elt(), a.h(), 2, 1), 0);
        EXPECT_EQ(Strings(a, 3), (std::vector<std::string>{"a", "bb", "ccc"}));
    }
    ArrayValue a("[,]string");
    SetStrings(a.v.td(), a.v.p(), {3, 2}, {"r0c0", "r0c1", "r1c0", "r1c1", "r2c0", "r2c1"});
    const LiveHandleCounts before = CountLiveHandles();
    ASSERT_EQ(AdjustArrayDims(a.elt(), a.h(), 2, 1), 0);
    EXPECT_EQ(CountLiveHandles().ds, before.ds - 4) << "the four strings cut off are freed";
    ASSERT_EQ(AdjustArrayDims(a.elt(), a.h(), 1, 2), 0);
    EXPECT_EQ(ArrayDims(a.v.p(), 2), (std::vector<int32>{1, 2}));
    EXPECT_EQ(Strings(a, 2), (std::vector<std::string>{"r0c0", "r0c1"}));
}

TEST(AdjustArrayDims, RefusesWhatItCannotDoAndLeavesTheArray) {
    ArrayValue a("[,]i32");
    SetArray<int32>(a.v.td(), a.v.p(), {2, 2}, {1, 2, 3, 4});
    const ConstTDPtr elt = a.elt();
    EXPECT_EQ(AdjustArrayDims(elt, a.h(), 0, 1), 2);
    EXPECT_EQ(AdjustArrayDims(elt, a.h(), 2, 0), 2);
    EXPECT_EQ(AdjustArrayDims(elt, a.h(), 3, 1), 2) << "a handle shorter than three sizes and their elements";
    EXPECT_EQ(AdjustArrayDims(elt, nullptr, 2, 1), 2);
    StoreI32(*a.h(), -1);
    EXPECT_EQ(AdjustArrayDims(elt, a.h(), 2, 3), 2);
    StoreI32(*a.h(), 2);
    StoreI32(*a.h() + 4, 2);
    EXPECT_EQ(GetArray<int32>(a.v.td(), a.v.p()), (std::vector<int32>{1, 2, 3, 4}));
    EXPECT_EQ(DSGetHandleSize(a.h()), HandleBytes(elt, 2, 4));

    // No memory to grow the handle: 2, and the array is as it was.
    ExpectAllocFailuresHandled("2 to 3 dimensions", [&](AllocFailureRun &run) {
        run.Arm();
        const int32 err = AdjustArrayDims(elt, a.h(), 2, 3);
        if (run.Disarm()) {
            EXPECT_EQ(ArrayDims(a.v.p(), 2), (std::vector<int32>{2, 2}));
            EXPECT_EQ(GetArray<int32>(a.v.td(), a.v.p()), (std::vector<int32>{1, 2, 3, 4}));
        } else if (err == 0) {
            EXPECT_EQ(ArrayDims(a.v.p(), 3), (std::vector<int32>{1, 2, 2}));
            EXPECT_EQ(AdjustArrayDims(elt, a.h(), 3, 2), 0);
        }
        return MgErr(err);
    });
}

// Element counts and byte sizes that pass 2^30 only when taken in 64 bits
// (in 32 bits they wrap to 0 or to a small number): both editors refuse
// them and leave the array as it was.
TEST(ArrayEditors, SizesPastTheLimitIn64BitsAreRefused) {
    struct Case {
        const char *type;
        std::vector<int32> dims, claimed, count;
    } cases[] = {
        // 2^16 x 2^16 elements.
        {"[,]u8", {1, 65536}, {65536, 65536}, {65535, 0}},
        // 2^20 elements of 4096 bytes: 2^32 bytes.
        {"[,]block(4096)", {1, 1}, {65536, 16}, {1048575, 0}},
        // 2^20 x 2^12 x 2^2 elements.
        {"[,,]u8", {1, 1, 4}, {1048576, 4096, 4}, {1048575, 4095, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        ArrayValue a(c.type);
        const int32 n = int32(c.dims.size());
        ASSERT_EQ(ArrayResize(a.elt(), n, a.v.p(), c.dims.data()), mgNoErr);
        const int32 bytes = DSGetHandleSize(a.h());
        std::vector<int32> start(size_t(n), 0), count = c.count;
        EXPECT_EQ(AdjustArray(a.v.td(), a.h(), start.data(), count.data(), nullptr), 2);
        EXPECT_EQ(ArrayDims(a.v.p(), n), c.dims);
        EXPECT_EQ(DSGetHandleSize(a.h()), bytes);
        // The same sizes claimed by the handle's words.
        for (int32 d = 0; d < n; d++) StoreI32(*a.h() + 4 * d, c.claimed[size_t(d)]);
        EXPECT_EQ(AdjustArrayDims(a.elt(), a.h(), n, 1), 2);
        EXPECT_EQ(AdjustArrayDims(a.elt(), a.h(), n, n + 1), 2);
        EXPECT_EQ(DSGetHandleSize(a.h()), bytes);
        for (int32 d = 0; d < n; d++) StoreI32(*a.h() + 4 * d, c.dims[size_t(d)]);
    }
}

TEST(AdjustArrayDims, TheHandleFormReadsTheElementTypeAtItsOffset) {
    const TDInHandle arrayTD("[]{i16, dbl}");
    const int32 eltAt = arrayTD.offset + int32(ArrayEltTD(arrayTD.td()) - arrayTD.td());
    ArrayValue a("[]{i16, dbl}");
    ASSERT_EQ(SetArraySize(arrayTD.h, eltAt, 1, a.v.p(), 2), mgNoErr);
    StoreI32(*a.h(), 2);
    ASSERT_EQ(AdjustArrayDims_Old(arrayTD.h, eltAt, a.h(), 1, 3), 0);
    EXPECT_EQ(ArrayDims(a.v.p(), 3), (std::vector<int32>{1, 1, 2}));
    // The cluster aligns to 8: the elements start behind 12 bytes of sizes
    // at 16.
    EXPECT_EQ(DSGetHandleSize(a.h()), 16 + 2 * 16);
    ASSERT_EQ(AdjustArrayDims_Old(arrayTD.h, eltAt, a.h(), 3, 1), 0);
    EXPECT_EQ(AdjustArrayDims_Old(arrayTD.h, DSGetHandleSize(arrayTD.h), a.h(), 1, 2), 2);
}

TEST(ReplaceArraySubset, PastesTheWholeSourceAtTheStarts) {
    const Bytes td = TD("[,]i32");
    struct Case {
        std::vector<int32> dstDims, srcDims, start;
        std::vector<int32> result;
    } cases[] = {
        // A 2 x 2 block into the lower right of 3 x 3.
        {{3, 3}, {2, 2}, {1, 1}, {1, 2, 3, 4, -1, -2, 7, -3, -4}},
        {{3, 3}, {1, 3}, {2, 0}, {1, 2, 3, 4, 5, 6, -1, -2, -3}},
        {{3, 3}, {3, 1}, {0, 2}, {1, 2, -1, 4, 5, -2, 7, 8, -3}},
        {{3, 3}, {3, 3}, {0, 0}, {-1, -2, -3, -4, -5, -6, -7, -8, -9}},
        {{3, 3}, {0, 2}, {3, 1}, {1, 2, 3, 4, 5, 6, 7, 8, 9}},  // nothing, at the very end
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.srcDims) + " at " + ::testing::PrintToString(c.start));
        DataValue dst(td), src(td);
        SetArray<int32>(td.data(), dst.p(), c.dstDims, {1, 2, 3, 4, 5, 6, 7, 8, 9});
        std::vector<int32> values;
        for (int32 i = 0; i < c.srcDims[0] * c.srcDims[1]; i++) values.push_back(-1 - i);
        SetArray<int32>(td.data(), src.p(), c.srcDims, values);
        ASSERT_EQ(ReplaceArraySubset(td.data(), LoadHandleSlot(dst.p()), c.start.data(), LoadHandleSlot(src.p())),
                  mgNoErr);
        EXPECT_EQ(GetArray<int32>(td.data(), dst.p()), c.result);
        EXPECT_EQ(ArrayDims(dst.p(), 2), c.dstDims);
        EXPECT_EQ(GetArray<int32>(td.data(), src.p()), values);
    }
}

TEST(ReplaceArraySubset, StringsAreCopiedOverTheOnesTheyReplace) {
    const Bytes td = TD("[,]string");
    DataValue dst(td), src(td);
    SetStrings(td.data(), dst.p(), {3, 3}, {"a", "b", "c", "d", "e", "f", "g", "h", "i"});
    SetStrings(td.data(), src.p(), {2, 2}, {"W", "XX", "", "ZZZZ"});
    const int32 start[2] = {1, 1};
    const LiveHandleCounts before = CountLiveHandles();
    ASSERT_EQ(ReplaceArraySubset(td.data(), LoadHandleSlot(dst.p()), start, LoadHandleSlot(src.p())), mgNoErr);
    EXPECT_EQ(CountLiveHandles().ds, before.ds) << "the replaced strings' handles take the copies";
    std::vector<std::string> got;
    for (int32 i = 0; i < 9; i++) got.push_back(GetString(ArrayElt(td.data(), dst.p(), i)));
    EXPECT_EQ(got, (std::vector<std::string>{"a", "b", "c", "d", "W", "XX", "g", "", "ZZZZ"}));
    // The source keeps its own strings.
    SetString(ArrayElt(td.data(), src.p(), 0), "changed");
    EXPECT_EQ(GetString(ArrayElt(td.data(), dst.p(), 4)), "W");
}

// A source that does not fit at the starts in some dimension, a negative
// start, or a handle that is no array of the type: nothing is written.
TEST(ReplaceArraySubset, RefusesASourceThatDoesNotFit) {
    const Bytes td = TD("[,]i32");
    struct Case {
        std::vector<int32> srcDims, start;
    } cases[] = {
        {{2, 2}, {2, 1}}, {{2, 2}, {1, 2}}, {{4, 1}, {0, 0}}, {{1, 1}, {3, 0}},
        {{1, 1}, {-1, 0}}, {{1, 1}, {0, INT32_MAX}}, {{0, 1}, {0, 3}},
    };
    const std::vector<int32> dstValues = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.srcDims) + " at " + ::testing::PrintToString(c.start));
        DataValue dst(td), src(td);
        SetArray<int32>(td.data(), dst.p(), {3, 3}, dstValues);
        SetArray<int32>(td.data(), src.p(), c.srcDims, std::vector<int32>(size_t(c.srcDims[0] * c.srcDims[1]), -7));
        EXPECT_EQ(ReplaceArraySubset(td.data(), LoadHandleSlot(dst.p()), c.start.data(), LoadHandleSlot(src.p())),
                  mgErrArg);
        EXPECT_EQ(GetArray<int32>(td.data(), dst.p()), dstValues);
        EXPECT_EQ(DSGetHandleSize(LoadHandleSlot(dst.p())), 8 + 9 * 4);
    }
    // A destination whose sizes claim more elements than its handle holds.
    DataValue dst(td), src(td);
    SetArray<int32>(td.data(), dst.p(), {2, 2}, {1, 2, 3, 4});
    SetArray<int32>(td.data(), src.p(), {1, 1}, {-7});
    StoreI32(*LoadHandleSlot(dst.p()), 3);
    const int32 start[2] = {2, 0};
    EXPECT_EQ(ReplaceArraySubset(td.data(), LoadHandleSlot(dst.p()), start, LoadHandleSlot(src.p())), mgErrArg);
    StoreI32(*LoadHandleSlot(dst.p()), 2);
    EXPECT_EQ(GetArray<int32>(td.data(), dst.p()), (std::vector<int32>{1, 2, 3, 4}));
}

}  // namespace
