// Array counting and sizing: the count rule and its 30-bit limit, the size
// limit, growing and shrinking handles of flat and of owning elements, and
// for each routine of the resize family where its count comes from and what
// it leaves in the dimension words.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "platform/qbmemory.h"
#include "tests/types/datatest.h"
#include "types/datamgr.h"

namespace {

QB_DATA_TESTS();

// A handle slot that frees its handle (an array of flat elements) at the end.
struct FlatSlot {
    uint8 bytes[4] = {};
    ~FlatSlot() {
        if (UHandle h = LoadHandleSlot(bytes)) DSDisposeHandle(h);
    }
    UHandle h() const { return LoadHandleSlot(bytes); }
    int32 size() const { return DSSizeAt(bytes); }
    int32 word(int32 i) const { return HandleI32(bytes, 4 * i); }
};

// A DS handle whose first word is a length, for the routines that take their
// count from another handle.
struct LengthHandle {
    UHandle h;
    explicit LengthHandle(int32 n) : h(DSNewHClr(4)) { StoreI32(*h, n); }
    ~LengthHandle() { DSDisposeHandle(h); }
};

TEST(ArrayCount, CountRule) {
    struct Case {
        std::vector<int32> sizes;
        int32 count;
    } cases[] = {
        {{32768, 32768}, -1},          // 16 + 16 significant bits pass 30
        {{16384, 16384}, 268435456},   // 15 + 15 is still allowed
        {{2, 3, 4}, 24},
        {{0, 5}, 0},
        {{5, 0, 7}, 0},
        {{3, -1}, -1},
        {{-1, 0}, -1},
        {{0, -2}, -1},                 // a negative size after a zero one
        {{7}, 7},
        {{INT32_MAX}, INT32_MAX},      // one size alone is its own count
        {{2, 0x10000000}, -1},         // 2 + 29 bits
        {{1, 0x10000000}, 0x10000000}, // 1 + 29 bits
    };
    for (const Case &c : cases) {
        std::string text;
        for (int32 s : c.sizes) text += std::to_string(s) + " ";
        EXPECT_EQ(NArrayElts(int32(c.sizes.size()), c.sizes.data()), c.count) << text;
        // A sub-array record's sizes lie between its strides.
        std::vector<int32> record;
        for (int32 s : c.sizes) {
            record.push_back(s);
            record.push_back(-99);
        }
        EXPECT_EQ(NSubArrayElts(int32(c.sizes.size()), record.data()), c.count) << text;
    }
}

TEST(ArrayCount, SignificantBitsAndPackedBooleanWords) {
    const std::pair<int32, int32> bits[] = {{0, 0},      {1, 1},      {-1, 1},      {2, 2},
                                            {16384, 15}, {32768, 16}, {INT32_MAX, 31}, {INT32_MIN, 32}};
    for (auto [x, n] : bits) EXPECT_EQ(CeilLog2(x), n) << x;

    struct Case {
        std::vector<int32> sizes;
        int32 words;
    } cases[] = {
        {{20}, 2}, {{16}, 1}, {{0}, 0}, {{3, 17}, 6}, {{2, 0}, 0}, {{0, 40}, 0},
        {{-1}, -1}, {{3, -5}, -1}, {{INT32_MAX}, 0x8000000},
        {{32768, 32768 * 16}, -1},  // 16 + 16 bits of rows and words
    };
    for (const Case &c : cases)
        EXPECT_EQ(NArrayBinwds(int32(c.sizes.size()), c.sizes.data()), c.words)
            << c.sizes.size() << " sizes, last " << c.sizes.back();
}

TEST(SetArraySize, ShrinkingFreesDroppedStringsAndCountsBelowMinusOneFail) {
    DataValue v("[]string");
    ConstTDPtr elt = ArrayEltTD(v.td());
    ASSERT_EQ(SetArraySizeFromTDPtr(elt, 1, v.p(), 3), mgNoErr);
    StoreI32(*LoadHandleSlot(v.p()), 3);
    for (int32 i = 0; i < 3; i++) SetString(ArrayElt(v.td(), v.p(), i), "s" + std::to_string(i));
    UHandle before = LoadHandleSlot(v.p());

    EXPECT_EQ(SetArraySizeFromTDPtr(elt, 1, v.p(), -2), mgErrMemFull);
    EXPECT_EQ(LoadHandleSlot(v.p()), before);
    EXPECT_EQ(DSSizeAt(v.p()), 16);
    EXPECT_EQ(GetString(ArrayElt(v.td(), v.p(), 2)), "s2");

    // Dropping two: the first string stays, the others are freed (the
    // sanitizer's leak check sees any that is not).
    ASSERT_EQ(SetArraySizeFromTDPtr(elt, 1, v.p(), 1), mgNoErr);
    StoreI32(*LoadHandleSlot(v.p()), 1);
    EXPECT_EQ(DSSizeAt(v.p()), 8);
    EXPECT_EQ(GetString(ArrayElt(v.td(), v.p(), 0)), "s0");

    ASSERT_EQ(SetArraySizeFromTDPtr(elt, 1, v.p(), -1), mgNoErr);
    StoreI32(*LoadHandleSlot(v.p()), 0);
    EXPECT_EQ(DSSizeAt(v.p()), 4);
}

TEST(SetArraySize, GrowingKeepsElementsAndClearsAddedBytes) {
    Bytes arrayTD = TD("[,]dbl");
    DataValue v(arrayTD);
    ConstTDPtr elt = ArrayEltTD(arrayTD.data());
    SetArray<double>(arrayTD.data(), v.p(), {1, 2}, {1.5, 2.5});
    ASSERT_EQ(SetArraySizeFromTDPtr(elt, 2, v.p(), 5), mgNoErr);
    // Two dimension words, then the doubles from byte 8.
    EXPECT_EQ(DSSizeAt(v.p()), 8 + 5 * 8);
    EXPECT_EQ(ArrayDims(v.p(), 2), (std::vector<int32>{1, 2}));  // left to the caller
    StoreI32(*LoadHandleSlot(v.p()) + 4, 5);
    EXPECT_EQ(GetArray<double>(arrayTD.data(), v.p()), (std::vector<double>{1.5, 2.5, 0, 0, 0}));

    // The same count changes nothing, even a handle with room to spare.
    ASSERT_EQ(DSSetHandleSize(LoadHandleSlot(v.p()), 8 + 9 * 8), mgNoErr);
    ASSERT_EQ(SetArraySizeFromTDPtr(elt, 2, v.p(), 5), mgNoErr);
    EXPECT_EQ(DSSizeAt(v.p()), 8 + 9 * 8);
}

TEST(SetArraySize, NullHandleGetsAClearedOne) {
    uint8 slot[4] = {};
    Bytes elt = TD("{i16, string}");
    ASSERT_EQ(SetArraySizeFromTDPtr(elt.data(), 1, slot, 0), mgNoErr);
    EXPECT_EQ(DSSizeAt(slot), 4);
    DSDisposeHandle(LoadHandleSlot(slot));
    StoreHandleSlot(slot, nullptr);

    ASSERT_EQ(SetArraySizeFromTDPtr(elt.data(), 3, slot, 2), mgNoErr);
    // Three dimension words, rounded up to the cluster's 4-byte alignment.
    EXPECT_EQ(DSSizeAt(slot), 12 + 2 * 8);
    for (int32 i = 0; i < 12 + 2 * 8; i++) EXPECT_EQ((*LoadHandleSlot(slot))[i], 0) << i;
    // Cleared elements own nothing; the array can be freed as it is.
    Bytes arrayTD = TD("[,,]{i16, string}");
    DeflateData(arrayTD.data(), slot, slot + 4);
    EXPECT_EQ(LoadHandleSlot(slot), nullptr);
}

TEST(SetArraySize, SizeLimitAndMemoryFull) {
    Bytes dbl = TD("dbl"), block3 = TD("block(3)"), empty = TD("{}");
    FlatSlot s;
    ASSERT_EQ(SetArraySizeFromTDPtr(dbl.data(), 1, s.bytes, 2), mgNoErr);
    UHandle before = s.h();
    struct Case {
        ConstTDPtr elt;
        int32 count;
    } refused[] = {
        {dbl.data(), 0x40000000 / 8},      // exactly 2^30 bytes
        {dbl.data(), INT32_MAX},           // the bytes overflow 32 bits
        {block3.data(), 0x40000000 / 3},   // the limit rounds down
        {dbl.data(), INT32_MIN},
    };
    for (const Case &c : refused) {
        EXPECT_EQ(SetArraySizeFromTDPtr(c.elt, 1, s.bytes, c.count), mgErrMemFull) << c.count;
        EXPECT_EQ(s.h(), before);
        EXPECT_EQ(s.size(), 8 + 16);
    }
    // Elements of no bytes are never over the limit.
    FlatSlot none;
    EXPECT_EQ(SetArraySizeFromTDPtr(empty.data(), 1, none.bytes, INT32_MAX), mgNoErr);
    EXPECT_EQ(none.size(), 4);

    MMInjectAllocFailure(kMMZoneDS, 1);
    EXPECT_EQ(SetArraySizeFromTDPtr(dbl.data(), 1, s.bytes, 100), mgErrMemFull);
    MMInjectAllocFailure(0, 0);
    EXPECT_EQ(s.h(), before);
    EXPECT_EQ(s.size(), 8 + 16);
    FlatSlot fresh;
    MMInjectAllocFailure(kMMZoneDS, 1);
    EXPECT_EQ(SetArraySizeFromTDPtr(dbl.data(), 1, fresh.bytes, 1), mgErrMemFull);
    MMInjectAllocFailure(0, 0);
    EXPECT_EQ(fresh.h(), nullptr);
}

TEST(SetArraySize, NumericCodesAndInflatedNewElements) {
    FlatSlot s;
    struct Case {
        int32 code, count, bytes;
    } cases[] = {
        {tdInt16, 5, 4 + 10}, {tdEnumU16, 3, 4 + 6}, {tdEnumU32, 2, 4 + 8},
        {tdUnitFloat64, 3, 8 + 24}, {tdComplexExt, 1, 8 + 32}, {tdUInt8, -1, 4},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(NumericArrayResize(c.code, 1, s.bytes, c.count), mgNoErr) << c.code;
        EXPECT_EQ(s.size(), c.bytes) << c.code;
        StoreI32(*s.h(), c.count < 0 ? 0 : c.count);  // the dimension word is the caller's
    }
    {
        ContinueAfterAssert keepGoing;
        for (int32 code : {0, 0x10, 0x18, 0x1F, 0x30})
            EXPECT_EQ(NumericArrayResize(code, 1, s.bytes, 3), mgErrArg) << code;
    }

    TDInHandle elt("{i32, string<fixed 3>}");
    DataValue v("[]{i32, string<fixed 3>}");
    ASSERT_EQ(SetArraySzAndInflateNewElt(elt.h, elt.offset, 1, v.p(), 2), mgNoErr);
    StoreI32(*LoadHandleSlot(v.p()), 2);
    for (int32 i = 0; i < 2; i++) {
        UPtr e = ArrayElt(v.td(), v.p(), i);
        EXPECT_EQ(DSSizeAt(e + 4), 4 + 3) << i;  // a fixed string's full capacity
    }
    // The resize's error comes before any default is written.
    EXPECT_EQ(SetArraySzAndInflateNewElt(elt.h, elt.offset, 1, v.p(), -5), mgErrMemFull);
    EXPECT_EQ(DSSizeAt(v.p()), 4 + 2 * 8);
}

// The family: where each routine takes its count, and what it leaves in the
// dimension words. Each case starts from a 1-D or 2-D handle of i32 holding
// the sizes {2} or {2, 1} and two elements.
TEST(SetArraySize, ResizeFamilyCountsAndDimensionWords) {
    TDInHandle i32("i32");
    LengthHandle seven(7), three(3);
    const int32 sizesA[2] = {2, 5}, sizesB[2] = {3, 4}, bad[2] = {-1, 3};
    struct Case {
        const char *name;
        int32 dims;
        std::function<MgErr(void *)> call;
        MgErr err;
        int32 bytes;                // handle size afterwards
        std::vector<int32> words;   // dimension words afterwards
    } cases[] = {
        {"SetArraySize", 1, [&](void *s) { return SetArraySize(i32.h, i32.offset, 1, s, 5); }, mgNoErr, 4 + 20, {2}},
        {"ArrayResize", 2, [&](void *s) { return ArrayResize(i32.td(), 2, s, sizesA); }, mgNoErr, 8 + 40, {2, 5}},
        {"ArrayResize null", 2, [&](void *s) { return ArrayResize(i32.td(), 2, s, nullptr); }, mgNoErr, 8, {0, 0}},
        {"ArrayResize bad", 2, [&](void *s) { return ArrayResize(i32.td(), 2, s, bad); }, mgErrMemFull, 8 + 8, {2, 1}},
        {"ArrayResize_Old", 2, [&](void *s) { return ArrayResize_Old(i32.h, i32.offset, 2, s, sizesB); }, mgNoErr, 8 + 48, {3, 4}},
        {"ArrayResize2_Old", 2, [&](void *s) { return ArrayResize2_Old(i32.h, i32.offset, 2, s, sizesA, sizesB); }, mgNoErr, 8 + 32, {2, 4}},
        {"ArrayResize2_Old first", 2, [&](void *s) { return ArrayResize2_Old(i32.h, i32.offset, 2, s, sizesB, nullptr); }, mgNoErr, 8 + 48, {3, 4}},
        {"ArrayResize2_Old second", 2, [&](void *s) { return ArrayResize2_Old(i32.h, i32.offset, 2, s, nullptr, sizesA); }, mgNoErr, 8 + 40, {2, 5}},
        {"ArrayResize2_Old none", 2, [&](void *s) { return ArrayResize2_Old(i32.h, i32.offset, 2, s, nullptr, nullptr); }, mgNoErr, 8, {0, 0}},
        {"VectorResize", 1, [&](void *s) { return VectorResize(i32.td(), s, seven.h); }, mgNoErr, 4 + 28, {7}},
        {"VectorResize null", 1, [&](void *s) { return VectorResize(i32.td(), s, nullptr); }, mgNoErr, 4, {0}},
        {"VectorResize_Old", 1, [&](void *s) { return VectorResize_Old(i32.h, i32.offset, s, three.h); }, mgNoErr, 4 + 12, {3}},
        {"VectorResize2_Old", 1, [&](void *s) { return VectorResize2_Old(i32.h, i32.offset, s, seven.h, three.h); }, mgNoErr, 4 + 12, {3}},
        {"VectorResize2_Old missing", 1, [&](void *s) { return VectorResize2_Old(i32.h, i32.offset, s, seven.h, nullptr); }, mgNoErr, 4, {0}},
        {"FlatHandleResize", 1, [&](void *s) { return FlatHandleResize(s, 4, 4, 6); }, mgNoErr, 4 + 24, {2}},
        {"FlatHandleResize -1", 1, [&](void *s) { return FlatHandleResize(s, 4, 4, -1); }, mgNoErr, 4, {2}},
        {"FlatHandleResize -2", 1, [&](void *s) { return FlatHandleResize(s, 4, 4, -2); }, mgErrMemFull, 4 + 8, {2}},
        {"FlatVectorResize", 1, [&](void *s) { return FlatVectorResize(s, 4, 4, seven.h); }, mgNoErr, 4 + 28, {7}},
        {"FlatVectorResize2", 1, [&](void *s) { return FlatVectorResize2(s, 4, 4, three.h, seven.h); }, mgNoErr, 4 + 12, {3}},
        {"FlatVectorResize2 missing", 1, [&](void *s) { return FlatVectorResize2(s, 4, 4, nullptr, seven.h); }, mgNoErr, 4, {0}},
        {"FlatArrayResize", 2, [&](void *s) { return FlatArrayResize(s, 4, 8, 2, sizesB); }, mgNoErr, 8 + 48, {3, 4}},
        {"FlatArrayResize null", 2, [&](void *s) { return FlatArrayResize(s, 4, 8, 2, nullptr); }, mgNoErr, 8, {0, 0}},
        {"FlatArrayResize bad", 2, [&](void *s) { return FlatArrayResize(s, 4, 8, 2, bad); }, mgErrMemFull, 8 + 8, {2, 1}},
        {"FlatArrayResize2", 2, [&](void *s) { return FlatArrayResize2(s, 4, 8, 2, sizesA, sizesB); }, mgNoErr, 8 + 32, {2, 4}},
        {"FlatArrayResize2 one", 2, [&](void *s) { return FlatArrayResize2(s, 4, 8, 2, nullptr, sizesA); }, mgNoErr, 8 + 40, {2, 5}},
        {"LStrResize", 1, [&](void *s) { return LStrResize(s, 5); }, mgNoErr, 4 + 5, {5}},
    };
    for (const Case &c : cases) {
        FlatSlot s;
        UHandle h = DSNewHClr(4 * c.dims + 8);
        ASSERT_NE(h, nullptr);
        StoreHandleSlot(s.bytes, h);
        StoreI32(*h, 2);
        if (c.dims == 2) StoreI32(*h + 4, 1);
        StoreI32(*h + 4 * c.dims, 41);
        EXPECT_EQ(c.call(s.bytes), c.err) << c.name;
        EXPECT_EQ(s.size(), c.bytes) << c.name;
        EXPECT_EQ(ArrayDims(s.bytes, c.dims), c.words) << c.name;
        if (s.size() > 4 * c.dims) {
            EXPECT_EQ(s.word(c.dims), 41) << c.name << ": first element kept";
        }
    }
    // A null slot gets a handle from every member of the family.
    for (const Case &c : cases) {
        if (c.err) continue;
        FlatSlot s;
        EXPECT_EQ(c.call(s.bytes), mgNoErr) << c.name;
        EXPECT_NE(s.h(), nullptr) << c.name;
    }
}

TEST(SetArraySize, FlatResizesLeaveAHandleOfTheSameCountAlone) {
    LengthHandle three(3);
    const int32 sizes[2] = {2, 3};
    FlatSlot v;
    ASSERT_EQ(FlatVectorResize(v.bytes, 2, 4, three.h), mgNoErr);
    ASSERT_EQ(DSSetHandleSize(v.h(), 64), mgNoErr);  // room kept by its owner
    EXPECT_EQ(FlatVectorResize(v.bytes, 2, 4, three.h), mgNoErr);
    EXPECT_EQ(v.size(), 64);

    FlatSlot a;
    const int32 other[2] = {3, 2};
    ASSERT_EQ(FlatArrayResize(a.bytes, 4, 8, 2, other), mgNoErr);
    ASSERT_EQ(DSSetHandleSize(a.h(), 100), mgNoErr);
    EXPECT_EQ(FlatArrayResize(a.bytes, 4, 8, 2, sizes), mgNoErr);
    EXPECT_EQ(a.size(), 100);
    EXPECT_EQ(ArrayDims(a.bytes, 2), (std::vector<int32>{2, 3}));
}

TEST(SetArraySize, SizesBlockInsideTheResizedHandle) {
    // The new sizes are two elements of the very array that grows (and whose
    // block may move while it does).
    Bytes arrayTD = TD("[,]i32");
    DataValue v(arrayTD);
    SetArray<int32>(arrayTD.data(), v.p(), {1, 2}, {30, 40});
    const int32 *inside = reinterpret_cast<const int32 *>(ArrayElt(arrayTD.data(), v.p(), 0));
    ASSERT_EQ(ArrayResize(ArrayEltTD(arrayTD.data()), 2, v.p(), inside), mgNoErr);
    EXPECT_EQ(ArrayDims(v.p(), 2), (std::vector<int32>{30, 40}));
    EXPECT_EQ(DSSizeAt(v.p()), 8 + 30 * 40 * 4);
    std::vector<int32> values = GetArray<int32>(arrayTD.data(), v.p());
    EXPECT_EQ(values[0], 30);
    EXPECT_EQ(values[1], 40);
    EXPECT_EQ(values[2], 0);
}

}  // namespace
