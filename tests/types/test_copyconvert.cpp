// Converting values between compatible types: numbers between every
// representation (64-bit integers and floats included), enumerations by item
// text, strings into views and back, arrays with element conversion into
// variable, bounded and fixed destinations, sub-array views both ways
// (strided ones too), clusters and unions, incompatible pairs, and memory
// failing at each allocation. LeakSanitizer checks that every value is freed.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/extended.h"
#include "platform/numeric.h"
#include "platform/qbmemory.h"
#include "tests/platform/allocfail.h"
#include "tests/types/datatest.h"
#include "types/datamgr.h"
#include "types/dataview.h"

namespace {

// Runs CopyDataConvert on values built from textual type descriptors and compares the destination
// with results worked out by hand. A test makes descriptor bytes with TD, lets a DataValue hold
// the storage for each side, fills the source, converts, and reads the result back through the
// Load and Get helpers. The descriptors passed to the call, not the storage, decide how bytes are
// read, so they have to match what the DataValues were built from unless a mismatch is the point.
// Destinations are often filled with stale values first, so that a skipped write shows up.
QB_DATA_TESTS();

// ---- Numbers ----

// Converts the number v of type T (descriptor from) into a value of type U
// (descriptor to).
template <typename U, typename T>
U Convert(const char *from, const char *to, T v) {
    // T and U must have the size and layout the descriptors name, because v goes in as raw bytes
    // and U is read back the same way. The 32-byte buffers leave room for the 16-byte ext and cdb.
    // A failed conversion is recorded with EXPECT, since ASSERT cannot be used in a function that
    // returns a value.
    Bytes s = TD(from), d = TD(to);
    uint8 in[32] = {}, out[32] = {};
    memcpy(in, &v, sizeof v);
    EXPECT_EQ(CopyDataConvert(s.data(), d.data(), in, out), mgNoErr) << from << " -> " << to;
    return LoadNum<U>(out);
}

TEST(CopyDataConvert, NumbersRoundSaturateAndKeepLowBits) {
    EXPECT_EQ((Convert<int32>("dbl", "i32", 2.25)), 2);
    // A tie goes to the even neighbour: 2.5 gives 2 here, while the real part 3.5 further down
    // gives 4. Rounding halves upwards would turn this result into 3.
    EXPECT_EQ((Convert<int32>("dbl", "i32", 2.5)), 2);
    // A float outside the integer's range stops at the nearest limit, so 1e10 becomes 32767.
    EXPECT_EQ((Convert<int16>("dbl", "i16", 1e10)), 32767);
    // Integer to integer does not saturate: the low bits are kept. The int32 -1 is 0xFFFFFFFF, and
    // its low byte is 255.
    EXPECT_EQ((Convert<uint8>("i32", "u8", int32(-1))), 255);
    EXPECT_EQ((Convert<double>("i16", "dbl", int16(-7))), -7.0);
    // The unit on the source does not scale the number: 0.5 stays 0.5.
    EXPECT_EQ((Convert<float>("dbl unit 3^1", "sgl", 0.5)), 0.5f);
    EXPECT_EQ((Convert<uint8>("enum8(\"a\", \"b\")", "u8", uint8(1))), 1);
    // 64-bit integers and floats meet exactly where the float allows.
    EXPECT_EQ((Convert<double>("i64", "dbl", int64(-(int64(1) << 53)))), -9007199254740992.0);
    // 2^64 - 1 needs 64 significant bits and a double has 53, so the result rounds up to 2^64. The
    // -2^53 before it is a power of two and stays exact.
    EXPECT_EQ((Convert<double>("u64", "dbl", ~uint64(0))), 18446744073709551616.0);
    EXPECT_EQ((Convert<int64>("dbl", "i64", 1e300)), std::numeric_limits<int64>::max());
    // Saturation at the lower end: a negative float gives 0 in an unsigned type instead of
    // wrapping as the integer -1 does.
    EXPECT_EQ((Convert<uint64>("sgl", "u64", -3.0f)), 0u);
    // This value needs more significant bits than a double has, so a conversion that went through
    // double would change its last digits.
    EXPECT_EQ((Convert<int64>("ext", "i64", floatExt(-123456789012345678.0Q))), -123456789012345678);
    EXPECT_EQ((Convert<int64>("u64", "i64", ~uint64(0))), -1);
    // A complex source gives its real part; a complex destination gets 0i.
    struct {
        double re, im;
    } c{3.5, -1.0};
    EXPECT_EQ((Convert<int64>("cdb", "i64", c)), 4);
    Bytes i64 = TD("i64"), cdb = TD("cdb");
    int64 big = int64(1) << 40;
    // Both halves start at 9, so the 0.0 expected in the second one proves that the imaginary part
    // is written and not just left alone.
    double out[2] = {9, 9};
    ASSERT_EQ(CopyDataConvert(i64.data(), cdb.data(), &big, out), mgNoErr);
    EXPECT_EQ(out[0], 1099511627776.0);
    EXPECT_EQ(out[1], 0.0);
}

// The item text is looked up in the destination first. Without a match the number itself is kept
// if it is below the destination's item count, and otherwise becomes 0. So 'green' (1) stays 1 in
// a two-item enumeration, while 'blue' (2) becomes 0 in a one-item one. Plain numeric sources have
// no text and follow the second rule alone: with three items, 2 stays 2 and 3 becomes 0.
TEST(CopyDataConvert, EnumerationsByItemText) {
    const char *rgb = "enum16(\"red\", \"green\", \"blue\")";
    struct Case {
        const char *from, *to;
        uint16 value;
        uint32 expected;
    } cases[] = {
        {rgb, "enum16(\"blue\", \"red\")", 2, 0},  // 'blue' is item 0 there
        {rgb, "enum16(\"blue\", \"red\")", 0, 1},  // 'red'
        {rgb, "enum16(\"blue\", \"red\")", 1, 1},  // 'green' missing: 1 is below the count
        {rgb, "enum8(\"a\")", 2, 0},               // no common item: 2 is beyond the count
        {rgb, "enum32(\"red\", \"green\", \"blue\", \"x\")", 2, 2},
        {rgb, "enum16(\"blue\", \"red\")", 9, 0},  // beyond the source's items
        {"u16", "enum8(\"a\", \"b\", \"c\")", 2, 2},
        {"u16", "enum8(\"a\", \"b\", \"c\")", 3, 0},
        {"dbl", "enum16(\"a\", \"b\")", 0, 0},
    };
    for (const Case &c : cases) {
        Bytes s = TD(c.from), d = TD(c.to);
        // The four bytes of 0xEE cover the widest enumeration in the table, so an expected 0 has
        // to come from a write.
        uint8 in[8] = {}, out[8] = {0xEE, 0xEE, 0xEE, 0xEE};
        // The table holds the source value as uint16; the one dbl source needs it stored as a
        // double, or its bytes would be read as another number.
        if (TDTypeCode(s.data()) == tdFloat64) StoreNum<double>(in, c.value);
        else StoreNum<uint16>(in, c.value);
        ASSERT_EQ(CopyDataConvert(s.data(), d.data(), in, out), mgNoErr) << c.from << " " << c.value;
        // Only as many bytes as the destination's representation has are read; the bytes after
        // them may still hold 0xEE.
        int32 width = NumSize(TDTypeCode(d.data()));
        uint32 got = width == 1 ? out[0] : width == 2 ? LoadNum<uint16>(out) : LoadNum<uint32>(out);
        EXPECT_EQ(got, c.expected) << c.from << " -> " << c.to << " value " << c.value;
    }
}

// ---- Strings and views ----

TEST(CopyDataConvert, StringIntoViewAndBack) {
    Bytes str = TD("string"), fixed3 = TD("strview<fixed 3>"), var = TD("strview"), bounded = TD("string<4>");
    DataValue s(str), view(fixed3), whole(var), back(str), small(bounded), none(str, DataValue::kRaw);
    SetString(s.p(), "hello");
    ASSERT_EQ(CopyDataConvert(str.data(), fixed3.data(), s.p(), view.p()), mgNoErr);
    // A view holds an id at byte 0, a length at 4 and a stride at 8. The id resolves to the first
    // character, 4 bytes into the string's handle, just after the length word. No characters are
    // copied, so the view depends on that handle staying alive.
    EXPECT_EQ(DataViewAddress(LoadI32(view.p())), *LoadHandleSlot(s.p()) + 4);
    EXPECT_EQ(LoadI32(view.p() + 4), 3);
    EXPECT_EQ(LoadI32(view.p() + 8), 1);
    ASSERT_EQ(CopyDataConvert(str.data(), var.data(), s.p(), whole.p()), mgNoErr);
    EXPECT_EQ(LoadI32(whole.p() + 4), 5);
    EXPECT_EQ(LoadI32(whole.p()), LoadI32(view.p()));  // the same (handle, offset), the same id

    // Going back to a string copies only the bytes the view covers: 3 of the 5 in "hello".
    ASSERT_EQ(CopyDataConvert(fixed3.data(), str.data(), view.p(), back.p()), mgNoErr);
    EXPECT_EQ(GetString(back.p()), "hel");
    // The view covers all 5 characters, but the bounded string has room for 4, so the last one is
    // dropped without an error.
    ASSERT_EQ(CopyDataConvert(var.data(), bounded.data(), whole.p(), small.p()), mgNoErr);
    EXPECT_EQ(GetString(small.p()), "hell");
    // A view into a view keeps the bytes and limits the length.
    DataValue view2(fixed3);
    ASSERT_EQ(CopyDataConvert(var.data(), fixed3.data(), whole.p(), view2.p()), mgNoErr);
    EXPECT_EQ(LoadI32(view2.p()), LoadI32(whole.p()));
    EXPECT_EQ(LoadI32(view2.p() + 4), 3);

    // A short string and a null one.
    SetString(s.p(), "hi");
    // A fixed view length is an upper limit and not a promise: "hi" gives length 2, because a
    // length of 3 would reach past the string's end.
    ASSERT_EQ(CopyDataConvert(str.data(), fixed3.data(), s.p(), view.p()), mgNoErr);
    EXPECT_EQ(LoadI32(view.p() + 4), 2);
    // The view still describes "hi" at this point, so id and length must be overwritten with
    // zeros. Converting that null view back then gives an empty string rather than an error.
    ASSERT_EQ(CopyDataConvert(str.data(), fixed3.data(), none.p(), view.p()), mgNoErr);
    EXPECT_EQ(LoadI32(view.p()), 0);
    EXPECT_EQ(LoadI32(view.p() + 4), 0);
    ASSERT_EQ(CopyDataConvert(fixed3.data(), str.data(), view.p(), back.p()), mgNoErr);
    EXPECT_EQ(GetString(back.p()), "");
    // A view into a bounded string whose capacity does not match.
    DataValue wrong("string<6>");
    // The storage was made for 6 characters while the descriptor passed says 4. The call reports
    // this as mgErrMemFull instead of adjusting the handle.
    EXPECT_EQ(CopyDataConvert(var.data(), bounded.data(), whole.p(), wrong.p()), mgErrMemFull);
}

TEST(CopyDataConvert, StringsOfOneKindTakeTheDestinationCapacity) {
    Bytes var = TD("string"), fixed = TD("string<fixed 4>");
    DataValue s(var), d(fixed);
    SetString(s.p(), "ab");
    ASSERT_EQ(CopyDataConvert(var.data(), fixed.data(), s.p(), d.p()), mgNoErr);
    // A fixed string has its full length whatever the source holds, with zero bytes after the
    // text. The explicit count of 4 keeps those zeros in the expected string, which would
    // otherwise end after "ab".
    EXPECT_EQ(GetString(d.p()), std::string("ab\0\0", 4));
}

// ---- Arrays ----

TEST(CopyDataConvert, ArraysConvertElementsIntoEveryCapacity) {
    Bytes src = TD("[]i16");
    DataValue s(src);
    // The four cases differ in how the destination treats a source of 4 elements: variable takes
    // 4, fixed 6 adds two zeros, bounded 3 drops the last, and bounded 8 holds 4 but keeps room
    // for 8. Handle sizes start with 8 bytes because the 4-byte dimension word is padded to align
    // the doubles.
    SetArray<int16>(src.data(), s.p(), {4}, {1, -2, 3, 4});
    struct Case {
        const char *to;
        std::vector<int32> dims;
        std::vector<double> values;
        int32 handleSize;
    } cases[] = {
        {"[]dbl", {4}, {1, -2, 3, 4}, 8 + 32},
        {"[fixed 6]dbl", {6}, {1, -2, 3, 4, 0, 0}, 8 + 48},
        {"[3]dbl", {3}, {1, -2, 3}, 8 + 24},
        {"[8]dbl", {4}, {1, -2, 3, 4}, 8 + 64},
    };
    for (const Case &c : cases) {
        Bytes d = TD(c.to);
        DataValue dst(d);
        // The last argument is the element capacity worked out from the handle: the 8-byte header
        // counts as one double, so for [fixed 6] it is 56 / 8 - 1 = 6. A variable array has no
        // preset capacity to fill.
        if (BoundedOrFixedArrayType(d.data()) != kTDSizeVariable) {
            // Stale values that the conversion must replace or reset.
            SetArray<double>(d.data(), dst.p(), {1}, {99}, DSSizeAt(dst.p()) / 8 - 1);
        }
        ASSERT_EQ(CopyDataConvert(src.data(), d.data(), s.p(), dst.p()), mgNoErr) << c.to;
        EXPECT_EQ(ArrayDims(dst.p(), 1), c.dims) << c.to;
        EXPECT_EQ(GetArray<double>(d.data(), dst.p()), c.values) << c.to;
        EXPECT_EQ(DSSizeAt(dst.p()), c.handleSize) << c.to;
    }
}

TEST(CopyDataConvert, TwoDimensionalBoundedDestinationMatchesByIndex) {
    Bytes src = TD("[,]i32"), dst = TD("[3, fixed 3]i32");
    DataValue s(src), d(dst);
    SetArray<int32>(src.data(), s.p(), {2, 4}, {1, 2, 3, 4, 5, 6, 7, 8});
    ASSERT_EQ(CopyDataConvert(src.data(), dst.data(), s.p(), d.p()), mgNoErr);
    EXPECT_EQ(ArrayDims(d.p(), 2), (std::vector<int32>{2, 3}));
    // Elements are matched by row and column, not by position in memory. Row 0 loses its fourth
    // column, so slot 3 holds 5, the start of source row 1; a flat copy would have put 4 there.
    // The bounded first dimension takes the source's 2 rows, below its limit of 3.
    EXPECT_EQ(GetArray<int32>(dst.data(), d.p()), (std::vector<int32>{1, 2, 3, 5, 6, 7}));
    // A smaller source: the fixed dimension keeps its size, missing elements
    // get their default.
    SetArray<int32>(src.data(), s.p(), {1, 2}, {10, 20});
    ASSERT_EQ(CopyDataConvert(src.data(), dst.data(), s.p(), d.p()), mgNoErr);
    EXPECT_EQ(ArrayDims(d.p(), 2), (std::vector<int32>{1, 3}));
    EXPECT_EQ(GetArray<int32>(dst.data(), d.p()), (std::vector<int32>{10, 20, 0}));
}

TEST(CopyDataConvert, FixedFlatArrayFromASourceOfAnotherCount) {
    // The same fixed type on both sides, but the source holds another count
    // (or none): element by element, the rest reset.
    Bytes td = TD("[fixed 4]i32");
    DataValue s(td), d(td), none(td, DataValue::kRaw);
    SetArray<int32>(td.data(), s.p(), {4}, {1, 2, 3, 4});
    SetArray<int32>(td.data(), d.p(), {4}, {9, 9, 9, 9});
    ASSERT_EQ(CopyDataConvert(td.data(), td.data(), s.p(), d.p()), mgNoErr);
    EXPECT_EQ(GetArray<int32>(td.data(), d.p()), (std::vector<int32>{1, 2, 3, 4}));
    // The source handle keeps room for 4 elements while its dimension word says 2. A block copy
    // chosen because both types are equal would carry stale elements along; 5, 6, 0, 0 shows that
    // the stored count is respected.
    SetArray<int32>(td.data(), s.p(), {2}, {5, 6}, 4);
    ASSERT_EQ(CopyDataConvert(td.data(), td.data(), s.p(), d.p()), mgNoErr);
    EXPECT_EQ(GetArray<int32>(td.data(), d.p()), (std::vector<int32>{5, 6, 0, 0}));
    // A null source counts as no elements, so the fixed destination keeps its size and is reset
    // throughout.
    ASSERT_EQ(CopyDataConvert(td.data(), td.data(), none.p(), d.p()), mgNoErr);
    EXPECT_EQ(GetArray<int32>(td.data(), d.p()), (std::vector<int32>{0, 0, 0, 0}));
    // A destination without room for its capacity is refused.
    ASSERT_EQ(DSSetHandleSize(LoadHandleSlot(d.p()), 4 + 8), mgNoErr);
    // The shrunken handle holds the dimension word and two elements, 12 bytes, where four elements
    // need 4 + 16 = 20.
    EXPECT_EQ(CopyDataConvert(td.data(), td.data(), s.p(), d.p()), mgErrMemFull);
    // So is one too short for its dimension word when the elements take no
    // bytes, instead of the dimension word being written past its end.
    Bytes empties = TD("[fixed 3]{}");
    DataValue es(empties), ed(empties);
    // With elements of no size the dimension word is all the handle needs, so 2 bytes is less than
    // even that.
    ASSERT_EQ(DSSetHandleSize(LoadHandleSlot(ed.p()), 2), mgNoErr);
    EXPECT_EQ(CopyDataConvert(empties.data(), empties.data(), es.p(), ed.p()), mgErrMemFull);
}

TEST(CopyDataConvert, ArrayOfStringsIntoArrayOfClustersKeepsHandlesWhereItCan) {
    Bytes src = TD("[]{i8, string}"), dst = TD("[]{dbl, string}");
    DataValue s(src), d(dst);
    // This only makes room for two elements; the dimension word is stored separately on the next
    // line, and until then it need not agree with the size.
    ASSERT_EQ(SetArraySizeFromTDPtr(ArrayEltTD(src.data()), 1, s.p(), 2), mgNoErr);
    StoreI32(*LoadHandleSlot(s.p()), 2);
    Bytes se = TD("{i8, string}"), de = TD("{dbl, string}");
    for (int32 i = 0; i < 2; i++) {
        UPtr e = ArrayElt(src.data(), s.p(), i);
        // Each element is set to its default before SetString works on its string slot. The
        // strings "q" and "qq" and the numbers 10 and 11 differ, so swapped elements would be
        // noticed.
        ASSERT_EQ(InflateDefData(se.data(), e), mgNoErr);
        *e = uint8(10 + i);
        SetString(e + ClusterEltOffset(se.data(), 1), std::string(size_t(i + 1), 'q'));
    }
    ASSERT_EQ(CopyDataConvert(src.data(), dst.data(), s.p(), d.p()), mgNoErr);
    EXPECT_EQ(ArrayDims(d.p(), 1), std::vector<int32>{2});
    for (int32 i = 0; i < 2; i++) {
        UPtr e = ArrayElt(dst.data(), d.p(), i);
        EXPECT_EQ(LoadNum<double>(e), 10.0 + i);
        EXPECT_EQ(GetString(e + ClusterEltOffset(de.data(), 1)), std::string(size_t(i + 1), 'q'));
    }
}

// ---- Sub-array views ----

TEST(CopyDataConvert, ArrayIntoViewsOfEveryDimensionKind) {
    Bytes src = TD("[,]i32");
    DataValue s(src);
    SetArray<int32>(src.data(), s.p(), {3, 4}, {0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23});
    struct Case {
        const char *view;
        std::vector<int32> counts;
    } cases[] = {
        {"sub[,]i32", {3, 4}},  // variable dimensions take the source's sizes
        {"sub[2, 9]i32", {2, 4}},
        {"sub[fixed 3, fixed 2]i32", {3, 2}},
    };
    for (const Case &c : cases) {
        Bytes vt = TD(c.view);
        DataValue v(vt);
        ASSERT_EQ(CopyDataConvert(src.data(), vt.data(), s.p(), v.p()), mgNoErr) << c.view;
        // The view begins after the two dimension words, hence 8 bytes into the handle.
        EXPECT_EQ(DataViewAddress(LoadI32(v.p())), *LoadHandleSlot(s.p()) + 8) << c.view;
        for (int32 i = 0; i < 2; i++) {
            // After the id come pairs of count and stride, 8 bytes per dimension. Counts are
            // limited by both sides, so sub[2, 9] on 3 x 4 gives 2 and 4. Strides stay those of
            // the source, 4 columns of 4 bytes = 16 per row, even when the view takes only 2
            // columns.
            EXPECT_EQ(LoadI32(v.p() + 4 + 8 * i), c.counts[size_t(i)]) << c.view << " dimension " << i;
            EXPECT_EQ(LoadI32(v.p() + 8 + 8 * i), i == 0 ? 16 : 4) << c.view << " stride " << i;
        }
        // And back into an array of doubles.
        Bytes dt = TD("[,]dbl");
        DataValue back(dt);
        ASSERT_EQ(CopyDataConvert(vt.data(), dt.data(), v.p(), back.p()), mgNoErr) << c.view;
        EXPECT_EQ(ArrayDims(back.p(), 2), c.counts) << c.view;
        std::vector<double> expected;
        for (int32 r = 0; r < c.counts[0]; r++)
            for (int32 k = 0; k < c.counts[1]; k++) expected.push_back(r * 10 + k);
        EXPECT_EQ(GetArray<double>(dt.data(), back.p()), expected) << c.view;
        // Into an array of the same elements (one block where the view is
        // contiguous).
        DataValue same(src);
        // Views with all 4 columns have rows that touch, 4 x 4 = 16 bytes, the row stride. With 2
        // columns a row uses 8 of its 16 bytes, so the gaps must be skipped.
        ASSERT_EQ(CopyDataConvert(vt.data(), src.data(), v.p(), same.p()), mgNoErr) << c.view;
        EXPECT_EQ(ArrayDims(same.p(), 2), c.counts) << c.view;
        std::vector<int32> ints(expected.begin(), expected.end());
        EXPECT_EQ(GetArray<int32>(src.data(), same.p()), ints) << c.view;
    }
    // A null array gives a null view.
    Bytes vt = TD("sub[,]i32");
    DataValue none(src, DataValue::kRaw), v(vt);
    // The pattern makes the check cover every byte of the view: id, counts and strides must all be
    // written as zero.
    memset(v.p(), 0x5A, size_t(v.size()));
    ASSERT_EQ(CopyDataConvert(src.data(), vt.data(), none.p(), v.p()), mgNoErr);
    for (int32 i = 0; i < v.size(); i++) EXPECT_EQ(v.p()[i], 0);
}

TEST(CopyDataConvert, StridedViewIntoArraysAndAViewThatReachesOutside) {
    Bytes src = TD("[,]i32"), vt = TD("sub[,]i32");
    DataValue s(src), v(vt);
    SetArray<int32>(src.data(), s.p(), {3, 4}, {0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23});
    // Rows 0 and 2, columns 1 and 3.
    StoreI32(v.p(), int32(DataViewFor(LoadHandleSlot(s.p()), 8 + 4)));
    // The start, 8 + 4, skips the dimension words and one element, which lands on the value 1. A
    // row step of 32 is two source rows of 16 bytes and a column step of 8 is two elements, so the
    // view reads 1, 3, 21, 23.
    StoreI32(v.p() + 4, 2);
    StoreI32(v.p() + 8, 32);
    StoreI32(v.p() + 12, 2);
    StoreI32(v.p() + 16, 8);
    struct Case {
        const char *to;
        std::vector<int32> dims;
        std::vector<int32> values;
    } cases[] = {
        {"[,]i32", {2, 2}, {1, 3, 21, 23}},
        {"[fixed 2, fixed 3]i32", {2, 3}, {1, 3, 0, 21, 23, 0}},
        {"[1, 5]i32", {1, 2}, {1, 3}},
    };
    for (const Case &c : cases) {
        Bytes d = TD(c.to);
        DataValue dst(d);
        ASSERT_EQ(CopyDataConvert(vt.data(), d.data(), v.p(), dst.p()), mgNoErr) << c.to;
        EXPECT_EQ(ArrayDims(dst.p(), 2), c.dims) << c.to;
        EXPECT_EQ(GetArray<int32>(d.data(), dst.p()), c.values) << c.to;
    }
    // A view whose strides reach past its handle is refused.
    DataValue dst(src);
    // The handle is 8 + 12 * 4 = 56 bytes long. With a row step of 64 the second row would start
    // at 12 + 64 = 76, past its end.
    StoreI32(v.p() + 8, 64);
    EXPECT_EQ(CopyDataConvert(vt.data(), src.data(), v.p(), dst.p()), mgErrArg);
    // A view whose handle is gone reads as the null view.
    StoreI32(v.p() + 8, 32);
    // The good stride is restored first, so that only the released handle can explain the result.
    // The view keeps its old id and counts, yet both dimensions come out as 0.
    DeflateData(src.data(), s.p(), s.end());
    ASSERT_EQ(CopyDataConvert(vt.data(), src.data(), v.p(), dst.p()), mgNoErr);
    EXPECT_EQ(ArrayDims(dst.p(), 2), (std::vector<int32>{0, 0}));
}

// ---- Clusters, unions and the rest ----

TEST(CopyDataConvert, ClustersAndUnionsMemberByMember) {
    Bytes src = TD("{i16, string, [fixed 2]u8}"), dst = TD("{dbl, string, [fixed 2]i32}");
    DataValue s(src), d(dst);
    StoreNum<int16>(s.elt(0), -4);
    SetString(s.elt(1), "cluster");
    // 200 does not fit a signed byte, so getting 200 back and not -56 shows that the elements are
    // read as unsigned.
    SetArray<uint8>(TD("[fixed 2]u8").data(), s.elt(2), {2}, {200, 7});
    ASSERT_EQ(CopyDataConvert(src.data(), dst.data(), s.p(), d.p()), mgNoErr);
    EXPECT_EQ(LoadNum<double>(d.elt(0)), -4.0);
    EXPECT_EQ(GetString(d.elt(1)), "cluster");
    EXPECT_EQ(GetArray<int32>(TD("[fixed 2]i32").data(), d.elt(2)), (std::vector<int32>{200, 7}));

    Bytes us = TD("union{{i16, i32}, {i16, string}}"), ud = TD("union{{i16, dbl}, {i16, string}}");
    DataValue u(us), w(ud);
    Bytes member = TD("{i16, string}");
    // Anything the constructor's inflation allocated is released before the bytes are zeroed;
    // zeroing first would lose the handles and leak them.
    DeflateData(us.data(), u.p(), u.end());
    memset(u.p(), 0, size_t(u.size()));
    ASSERT_EQ(InflateDefData(member.data(), u.p()), mgNoErr);
    // The leading int16 selects the union member, and 1 means {i16, string}. It is set after the
    // inflation, which would otherwise put the default back over it.
    StoreNum<int16>(u.p(), 1);
    SetString(u.p() + ClusterEltOffset(member.data(), 1), "member one");
    ASSERT_EQ(CopyDataConvert(us.data(), ud.data(), u.p(), w.p()), mgNoErr);
    EXPECT_EQ(LoadNum<int16>(w.p()), 1);
    EXPECT_EQ(GetString(w.p() + ClusterEltOffset(member.data(), 1)), "member one");
}

TEST(CopyDataConvert, BytesKindsAndResults) {
    struct Case {
        const char *from, *to;
        MgErr err;
        int32 copied;  // bytes expected equal afterwards
    } cases[] = {
        {"block(6)", "block(6)", mgNoErr, 6},
        {"block(6)", "block(5)", mgErrArg, 0},
        {"refnum(0)", "refnum(3)", mgNoErr, 4},
        {"refnum(3)", "refnum(3)", mgNoErr, 4},
        {"bool", "bool", mgNoErr, 1},
        {"code(0x34)", "code(0x34)", mgNoErr, 4},
        {"code(0x81)", "code(0x81)", mgNoErr, 4},
        {"variant(1)", "variant(1)", mgErrArg, 0},
        {"typedef(0, \"t\", i32)", "i32", mgNoErr, 4},
    };
    for (const Case &c : cases) {
        DataValue s(c.from), d(c.to);
        // Bytes counting up from 1 differ from a freshly made destination, so equality afterwards
        // means they were copied. Where the table expects 0 bytes the comparison passes by itself
        // and only the error code is tested.
        for (int32 i = 0; i < s.size(); i++) s.p()[i] = uint8(i + 1);
        EXPECT_EQ(CopyDataConvert(s.td(), d.td(), s.p(), d.p()), c.err) << c.from << " -> " << c.to;
        EXPECT_EQ(memcmp(s.p(), d.p(), size_t(c.copied)), 0) << c.from << " -> " << c.to;
    }
}

TEST(CopyDataConvert, IncompatiblePairsAreReportedNotCopied) {
    ContinueAfterAssert keepGoing;
    // The pairs differ in kind, in number of cluster members, in number of dimensions or in refnum
    // number. The refnum pair differs from the accepted conversion of refnum(0) to refnum(3) in
    // the test above.
    const char *pairs[][2] = {
        {"string", "i32"}, {"{i32}", "{i32, i32}"}, {"[]i32", "[,]i32"}, {"path", "string"}, {"refnum(3)", "refnum(4)"},
    };
    for (auto &p : pairs) {
        DataValue s(p[0]), d(p[1]);
        EXPECT_EQ(CopyDataConvert(s.td(), d.td(), s.p(), d.p()), mgErrArg) << p[0] << " -> " << p[1];
    }
}

TEST(CopyDataConvert, ValuesAtOddAddressesWithoutAlignment) {
    // No alignment: every value after the first byte lies at an odd offset,
    // and the storage itself starts off an 8-byte boundary.
    ScopedAlignLimit none(0);
    Bytes src = TD("{u8, ext, i64, string, []ext}"), dst = TD("{u8, dbl, dbl, string, []dbl}");
    // The last arguments shift each value's storage by 3, 1 and 5 bytes, so source and destination
    // are misaligned by different amounts.
    DataValue s(src, DataValue::kInflated, 3), d(dst, DataValue::kInflated, 1), copy(src, DataValue::kInflated, 5);
    *s.elt(0) = 9;
    StoreExt(s.elt(1), floatExt(-2.5));
    StoreNum<int64>(s.elt(2), int64(1) << 50);
    SetString(s.elt(3), "odd");
    // The array is laid out by hand: with no alignment padding the two 16-byte elements follow the
    // 4-byte count directly, at bytes 4 and 20. Storing the handle in the slot makes it part of s.
    UHandle h = DSNewHClr(4 + 2 * 16);
    ASSERT_NE(h, nullptr);
    StoreI32(*h, 2);
    StoreExt(*h + 4, floatExt(0.25));
    StoreExt(*h + 20, floatExt(8));
    StoreHandleSlot(s.elt(4), h);
    ASSERT_EQ(CopyDataConvert(src.data(), dst.data(), s.p(), d.p()), mgNoErr);
    EXPECT_EQ(*d.elt(0), 9);
    EXPECT_EQ(LoadNum<double>(d.elt(1)), -2.5);
    EXPECT_EQ(LoadNum<double>(d.elt(2)), 1125899906842624.0);
    EXPECT_EQ(GetString(d.elt(3)), "odd");
    EXPECT_EQ(GetArray<double>(TD("[]dbl").data(), d.elt(4)), (std::vector<double>{0.25, 8}));
    // Copying with a single descriptor must cope with the same odd offsets, and it gives the copy
    // an array handle of the full 36 bytes.
    ASSERT_EQ(CopyData(src.data(), s.p(), copy.p()), mgNoErr);
    EXPECT_TRUE(LoadExt(copy.elt(1)) == floatExt(-2.5));
    EXPECT_EQ(GetString(copy.elt(3)), "odd");
    EXPECT_EQ(DSSizeAt(copy.elt(4)), 4 + 32);
    EXPECT_TRUE(LoadExt(*LoadHandleSlot(copy.elt(4)) + 20) == floatExt(8));
}

TEST(CopyDataConvert, EveryAllocationFailureIsReported) {
    Bytes src = TD("{[]i16, [,]string, [,]string, string}");
    Bytes dst = TD("{[]dbl, [,]string, [2, fixed 2]string<3>, strview}");
    DataValue s(src);
    SetArray<int16>(TD("[]i16").data(), s.elt(0), {3}, {1, 2, 3});
    Bytes strings = TD("[,]string");
    for (int32 k = 1; k <= 2; k++) {
        ASSERT_EQ(ArrayResize(ArrayEltTD(strings.data()), 2, s.elt(k), std::vector<int32>{2, 2}.data()), mgNoErr);
        for (int32 i = 0; i < 4; i++) SetString(ArrayElt(strings.data(), s.elt(k), i), "abcd");
    }
    SetString(s.elt(3), "view me");
    {
        // The view registry keeps what it grows to: let it take the source
        // string's view before counting handles.
        DataValue warm(dst);
        // The result is dropped at the end of this block, so the counted runs below start without
        // its handles.
        ASSERT_EQ(CopyDataConvert(src.data(), dst.data(), s.p(), warm.p()), mgNoErr);
    }
    int32 runs = ExpectAllocFailuresHandled("CopyDataConvert", [&](AllocFailureRun &run) {
        DataValue d(dst);
        // Failures are armed after the destination exists and disarmed before the checks, so only
        // allocations inside the conversion can fail. When one does, d is still destroyed
        // normally, so a half-converted value has to remain releasable.
        run.Arm();
        MgErr err = CopyDataConvert(src.data(), dst.data(), s.p(), d.p());
        run.Disarm();
        // Contents are checked only for a run that succeeds. Index 3 is element [1][1] of the 2 x
        // 2 arrays, and the string<3> element cuts "abcd" to "abc".
        if (!err) {
            EXPECT_EQ(GetArray<double>(TD("[]dbl").data(), d.elt(0)), (std::vector<double>{1, 2, 3}));
            EXPECT_EQ(GetString(ArrayElt(strings.data(), d.elt(1), 3)), "abcd");
            EXPECT_EQ(GetString(ArrayElt(TD("[2, fixed 2]string<3>").data(), d.elt(2), 3)), "abc");
        }
        return err;
    });
    // Guards against a test that passes without exercising much: the nested arrays and strings
    // must lead to more than 5 runs.
    EXPECT_GT(runs, 5);
}

}  // namespace
