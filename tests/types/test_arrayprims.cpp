// The whole-array primitives: sub-array records over data views, transpose
// with its kept scratch handle and every element size, rotation by any
// amount (also without memory for its buffer), reversal, reshaping between
// handles and within one, and initialising arrays of flat and of owning
// elements.
#include <gtest/gtest.h>

#include <climits>
#include <numeric>
#include <string>
#include <vector>

#include "platform/qbmemory.h"
#include "tests/platform/allocfail.h"
#include "tests/types/datatest.h"
#include "types/datamgr.h"
#include "types/dataview.h"

namespace {

QB_DATA_TESTS();

// A handle owned for one scope.
struct OwnedHandle {
    // A null handle is allowed and skipped on destruction, so an owner can be declared first and
    // given its handle later, as the transpose test does with the scratch handle.
    UHandle h = nullptr;
    explicit OwnedHandle(UHandle handle = nullptr) : h(handle) {}
    ~OwnedHandle() {
        if (h) DSDisposeHandle(h);
    }
};

// Byte i is i * 7 + 1 modulo 256. Since 7 is odd, no value repeats within 256 bytes, and the
// longest pattern used here is 240 bytes (15 elements of 16), so a byte copied to the wrong place
// always shows.
std::vector<uint8> Pattern(int32 bytes) {
    std::vector<uint8> v(static_cast<size_t>(bytes));
    for (int32 i = 0; i < bytes; i++) v[size_t(i)] = uint8(i * 7 + 1);
    return v;
}

TEST(MakeSubArray, RecordOfViewSizesAndStrides) {
    Bytes arrayTD = TD("[,,]dbl");
    DataValue v(arrayTD);
    SetArray<double>(arrayTD.data(), v.p(), {2, 3, 4}, std::vector<double>(24, 1.0));
    UHandle h = LoadHandleSlot(v.p());
    // Three dimension words take 12 bytes, and the doubles' 8-byte alignment rounds the start of
    // the elements up to 16.
    int32 first = ArrayEltOffset(arrayTD.data());
    ASSERT_EQ(first, 16);

    // One spare byte to shift the record, four for the view id, then a size and a stride of four
    // bytes each for three dimensions.
    uint8 record[1 + 4 + 2 * 3 * 4];  // at an odd address
    UPtr r = record + 1;
    ASSERT_EQ(MakeSubArray(h, r, 3, first, 8), mgNoErr);
    DataViewId id = DataViewId(LoadI32(r));
    EXPECT_NE(id, kNullDataView);
    EXPECT_EQ(DataViewAddress(id), *h + first);
    // Sizes and byte strides alternate, outermost dimension first. The strides build up from the
    // 8-byte element: 8 for the last dimension, 4 * 8 = 32 for the middle one, 3 * 32 = 96 for the
    // first.
    const int32 expected[6] = {2, 96, 3, 32, 4, 8};
    for (int32 i = 0; i < 6; i++) EXPECT_EQ(LoadI32(r + 4 + 4 * i), expected[i]) << i;
    EXPECT_EQ(NSubArrayElts(3, reinterpret_cast<const int32 *>(r + 4)), 24);

    // The same array and offset give the same view; the view follows the
    // block when it moves.
    uint8 again[4 + 8];
    // One dimension instead of three: the id depends on the handle and the offset, not on the
    // shape the record describes.
    ASSERT_EQ(MakeSubArray(h, again, 1, first, 8), mgNoErr);
    EXPECT_EQ(DataViewId(LoadI32(again)), id);
    // Growing to 1 MiB is meant to make the block move. The next check reads *h again, so it
    // compares with the block's current address, not the one seen before.
    ASSERT_EQ(DSSetHandleSize(h, 1 << 20), mgNoErr);
    EXPECT_EQ(DataViewAddress(id), *h + first);

    uint8 none[4 + 16];
    // Filling with 0xAB first proves that the zeros are written by the call: for a null handle the
    // id and both size and stride pairs are cleared, and the result is still mgNoErr.
    memset(none, 0xAB, sizeof none);
    ASSERT_EQ(MakeSubArray(nullptr, none, 2, first, 8), mgNoErr);
    for (uint8 b : none) EXPECT_EQ(b, 0);
}

TEST(TransposeArray, EveryElementSizeAndTheScratchHandle) {
    const int32 rows = 3, cols = 5, header = 16;
    OwnedHandle scratch;
    // Zero bytes stand for no handle. The slot lives outside the loop, so the scratch made for one
    // element size is handed to the transposes of the next.
    uint8 slot[4] = {};
    for (int32 size : {1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 16}) {
        OwnedHandle a(DSNewHClr(header + rows * cols * size));
        StoreI32(*a.h, rows);
        StoreI32(*a.h + 4, cols);
        std::vector<uint8> data = Pattern(rows * cols * size);
        memcpy(*a.h + header, data.data(), data.size());
        ASSERT_EQ(TransposeArray(a.h, slot, size, header), mgNoErr) << size;
        EXPECT_EQ(LoadI32(*a.h), cols);
        EXPECT_EQ(LoadI32(*a.h + 4), rows);
        // Element [i][j] of the 3 x 5 source must land at [j][i] of the 5 x 3 result. For [1][4],
        // source index 1 * 5 + 4 = 9 becomes 4 * 3 + 1 = 13.
        for (int32 i = 0; i < rows; i++)
            for (int32 j = 0; j < cols; j++)
                EXPECT_EQ(memcmp(*a.h + header + (j * rows + i) * size, data.data() + (i * cols + j) * size,
                                 size_t(size)),
                          0)
                    << "size " << size << " element " << i << "," << j;
        // Twice gives the original back, through the same scratch handle.
        UHandle kept = LoadHandleSlot(slot);
        ASSERT_EQ(TransposeArray(a.h, slot, size, header), mgNoErr);
        EXPECT_EQ(LoadHandleSlot(slot), kept);
        EXPECT_EQ(memcmp(*a.h + header, data.data(), data.size()), 0) << size;
    }
    // The slot is only raw bytes and frees nothing, so its last handle passes to the owner
    // declared at the top.
    scratch.h = LoadHandleSlot(slot);
}

TEST(TransposeArray, OneRowOnlySwapsSizesAndLargeDataGivesScratchBack) {
    OwnedHandle a(DSNewHClr(8 + 5 * 4));
    StoreI32(*a.h, 1);
    StoreI32(*a.h + 4, 5);
    for (int32 i = 0; i < 5; i++) StoreI32(*a.h + 8 + 4 * i, i * 10);
    uint8 slot[4] = {};
    // A single row has the same element order in memory as a single column, so no scratch is
    // needed and the slot stays null.
    ASSERT_EQ(TransposeArray(a.h, slot, 4, 8), mgNoErr);
    EXPECT_EQ(LoadHandleSlot(slot), nullptr);
    EXPECT_EQ(LoadI32(*a.h), 5);
    EXPECT_EQ(LoadI32(*a.h + 4), 1);
    for (int32 i = 0; i < 5; i++) EXPECT_EQ(LoadI32(*a.h + 8 + 4 * i), i * 10);

    // 100 x 100 int16: 20000 bytes of data, more than the scratch keeps.
    OwnedHandle big(DSNewHClr(8 + 100 * 100 * 2));
    StoreI32(*big.h, 100);
    StoreI32(*big.h + 4, 100);
    // Each element holds its own flat index. The copy takes the low two bytes of i on a
    // little-endian machine, and the largest index, 9999, fits in an int16.
    for (int32 i = 0; i < 100 * 100; i++) memcpy(*big.h + 8 + 2 * i, &i, 2);
    ASSERT_EQ(TransposeArray(big.h, slot, 2, 8), mgNoErr);
    OwnedHandle scratch(LoadHandleSlot(slot));
    ASSERT_NE(scratch.h, nullptr);
    // What remains is the two dimension words, both zero: a valid empty 2-D array instead of a
    // block holding 20000 bytes.
    EXPECT_EQ(DSGetHandleSize(scratch.h), 8);
    EXPECT_EQ(LoadI32(*scratch.h), 0);
    EXPECT_EQ(LoadI32(*scratch.h + 4), 0);
    int16 e = 0;
    // Flat index 307 in the result; before the transpose that element was at 703, which is also
    // its value.
    memcpy(&e, *big.h + 8 + 2 * (3 * 100 + 7), 2);  // [3][7] was [7][3]
    EXPECT_EQ(e, int16(7 * 100 + 3));
}

TEST(TransposeArray, NoScratchMemoryLeavesTheArray) {
    OwnedHandle a(DSNewHClr(8 + 6 * 4));
    StoreI32(*a.h, 2);
    StoreI32(*a.h + 4, 3);
    std::vector<uint8> data = Pattern(24);
    memcpy(*a.h + 8, data.data(), 24);
    uint8 slot[4] = {};
    // Armed only after the array exists, so the allocation that fails is the one for the scratch.
    // Sizes and data must then be as before, because nothing may be changed until the scratch is
    // there.
    MMInjectAllocFailure(kMMZoneDS, 1);
    EXPECT_EQ(TransposeArray(a.h, slot, 4, 8), mgErrMemFull);
    MMInjectAllocFailure(0, 0);
    EXPECT_EQ(LoadHandleSlot(slot), nullptr);
    EXPECT_EQ(LoadI32(*a.h), 2);
    EXPECT_EQ(memcmp(*a.h + 8, data.data(), 24), 0);
}

// count elements of size bytes, element i holding bytes i*size+1...
std::vector<uint8> Elements(int32 count, int32 size) {
    // Values wrap after 256 bytes, yet elements stay distinct: with size 200 the six elements
    // start with 1, 201, 145, 89, 33 and 233.
    std::vector<uint8> v(static_cast<size_t>(count * size));
    for (int32 i = 0; i < count * size; i++) v[size_t(i)] = uint8(i + 1);
    return v;
}
// The elements in the order of the given indices.
std::vector<uint8> Order(const std::vector<uint8> &src, int32 size, const std::vector<int32> &idx) {
    std::vector<uint8> v;
    for (int32 i : idx) v.insert(v.end(), src.begin() + i * size, src.begin() + (i + 1) * size);
    return v;
}

TEST(RotateArray, ByAnyAmountWithAndWithoutItsBuffer) {
    struct Case {
        int32 n, count;
        // order[k] is the index of the source element that ends up at position k. Turning 5
        // elements by 2 to the right puts element 3 first, hence {3, 4, 0, 1, 2}.
        std::vector<int32> order;
    } cases[] = {
        {2, 5, {3, 4, 0, 1, 2}},
        {7, 5, {3, 4, 0, 1, 2}},    // 7 is 2 around a ring of 5
        {-1, 5, {1, 2, 3, 4, 0}},   // element 0 to the end
        {-7, 5, {2, 3, 4, 0, 1}},
        {4, 5, {1, 2, 3, 4, 0}},    // four to the right is one to the left
        {0, 5, {0, 1, 2, 3, 4}},
        {5, 5, {0, 1, 2, 3, 4}},
        {INT32_MIN, 5, {3, 4, 0, 1, 2}},  // -2147483648 leaves -3: two to the right
        {3, 1, {0}},
        {1, 0, {}},
        {-1, -3, {}},
    };
    for (int32 size : {1, 3, 8, 20}) {
        for (const Case &c : cases) {
            // The starved run expects the same result and mgNoErr: lack of memory for the buffer
            // may change how the rotation is done, but not its outcome.
            for (bool starved : {false, true}) {
                // Only the test data needs a count of at least zero; RotateArray itself is passed
                // the raw -3 and must treat it as nothing to do.
                int32 count = c.count > 0 ? c.count : 0;
                std::vector<uint8> data = Elements(count, size);
                std::vector<uint8> work = data;
                if (starved) MMInjectAllocFailure(kMMZoneDS, 1);
                EXPECT_EQ(RotateArray(c.n, c.count, work.data(), size), mgNoErr);
                // Cleared after each call, whether or not that call allocated, so a failure still
                // pending cannot hit a later case.
                MMInjectAllocFailure(0, 0);
                EXPECT_EQ(work, Order(data, size, c.order))
                    << "n " << c.n << " count " << c.count << " size " << size << (starved ? " without memory" : "");
            }
        }
    }
    ContinueAfterAssert keepGoing;
    uint8 b[4] = {};
    EXPECT_EQ(RotateArray(1, 4, b, 0), mgErrArg);
}

TEST(ReverseArray, EveryCountAndElementSize) {
    for (int32 size : {1, 2, 3, 4, 8, 12, 70, 200}) {
        for (int32 count : {0, 1, 2, 5, 6}) {
            std::vector<uint8> data = Elements(count, size), work = data;
            std::vector<int32> order(static_cast<size_t>(count));
            // Filling through reverse iterators numbers the positions from the back, so a count of
            // 5 gives {4, 3, 2, 1, 0}.
            std::iota(order.rbegin(), order.rend(), 0);
            // The count is returned even when there is nothing to swap. For count 0 the vector's
            // data pointer may be null, so it must not be read.
            EXPECT_EQ(ReverseArray(count, work.data(), size), count);
            EXPECT_EQ(work, Order(data, size, order)) << "count " << count << " size " << size;
        }
    }
}

TEST(ReshapeArray, FlatIntoAnotherHandle) {
    TDInHandle elt("i32");
    Bytes srcTD = TD("[]i32"), dstTD = TD("[,]i32");
    DataValue src(srcTD), dst(dstTD);
    SetArray<int32>(srcTD.data(), src.p(), {6}, {1, 2, 3, 4, 5, 6});
    SetArray<int32>(dstTD.data(), dst.p(), {1, 1}, {99});
    const int32 sizes[2] = {2, 4};
    // The source's count, 6, comes from its own dimension word. The target needs 8 elements, so
    // the six are copied over the old 99 and the last two are cleared.
    ASSERT_EQ(ReshapeArray(elt.h, elt.offset, src.p(), dst.p(), 1, 2, sizes), mgNoErr);
    EXPECT_EQ(ArrayDims(dst.p(), 2), (std::vector<int32>{2, 4}));
    EXPECT_EQ(GetArray<int32>(dstTD.data(), dst.p()), (std::vector<int32>{1, 2, 3, 4, 5, 6, 0, 0}));
    EXPECT_EQ(DSSizeAt(dst.p()), 8 + 32);

    // Smaller: the handle shrinks to the new count.
    const int32 small[2] = {1, 2};
    // The source still has six elements, but just the first two fit the new shape; the source
    // itself must stay unchanged.
    ASSERT_EQ(ReshapeArray(elt.h, elt.offset, src.p(), dst.p(), 1, 2, small), mgNoErr);
    EXPECT_EQ(GetArray<int32>(dstTD.data(), dst.p()), (std::vector<int32>{1, 2}));
    EXPECT_EQ(DSSizeAt(dst.p()), 8 + 8);
    EXPECT_EQ(GetArray<int32>(srcTD.data(), src.p()), (std::vector<int32>{1, 2, 3, 4, 5, 6}));
}

TEST(ReshapeArray, WithinOneHandleTheElementsMoveWithTheDimensionWords) {
    // Doubles start at byte 8 of a 1-D array and at byte 16 of a 3-D one.
    TDInHandle elt("dbl");
    Bytes oneTD = TD("[]dbl"), threeTD = TD("[,,]dbl");
    DataValue v(oneTD);
    SetArray<double>(oneTD.data(), v.p(), {5}, {1, 2, 3, 4, 5});
    const int32 sizes[3] = {1, 2, 3};
    // The same slot is both source and target. Five doubles move from bytes 8-47 to bytes 16-55;
    // the ranges overlap, so copying upwards from the first element would overwrite ones not yet
    // moved.
    ASSERT_EQ(ReshapeArray(elt.h, elt.offset, v.p(), v.p(), 1, 3, sizes), mgNoErr);
    EXPECT_EQ(ArrayDims(v.p(), 3), (std::vector<int32>{1, 2, 3}));
    EXPECT_EQ(GetArray<double>(threeTD.data(), v.p()), (std::vector<double>{1, 2, 3, 4, 5, 0}));
    EXPECT_EQ(DSSizeAt(v.p()), 16 + 48);

    const int32 back[1] = {4};
    // The opposite direction: four doubles move down from byte 16 to byte 8, and they must move
    // before the handle is cut to 40 bytes, or the last one would be lost.
    ASSERT_EQ(ReshapeArray(elt.h, elt.offset, v.p(), v.p(), 3, 1, back), mgNoErr);
    EXPECT_EQ(GetArray<double>(oneTD.data(), v.p()), (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(DSSizeAt(v.p()), 8 + 32);
}

TEST(ReshapeArray, StringsAreCopiedFreedAndGivenDefaults) {
    TDInHandle elt("string");
    Bytes srcTD = TD("[]string"), dstTD = TD("[,]string");
    DataValue src(srcTD), dst(dstTD);
    ConstTDPtr e = elt.td();
    // ArrayResize writes the dimension words itself. The temporary vector lives until the end of
    // the whole expression, so its data pointer is valid during the call.
    ASSERT_EQ(ArrayResize(e, 1, src.p(), std::vector<int32>{3}.data()), mgNoErr);
    for (int32 i = 0; i < 3; i++) SetString(ArrayElt(srcTD.data(), src.p(), i), "s" + std::to_string(i));
    ASSERT_EQ(ArrayResize(e, 2, dst.p(), std::vector<int32>{1, 5}.data()), mgNoErr);
    for (int32 i = 0; i < 5; i++) SetString(ArrayElt(dstTD.data(), dst.p(), i), "old" + std::to_string(i));

    const int32 sizes[2] = {2, 2};
    // The target goes from five strings to four: elements 0 to 2 take copies, element 3 goes back
    // to a default, and element 4 is dropped, so its string has to be freed.
    ASSERT_EQ(ReshapeArray(elt.h, elt.offset, src.p(), dst.p(), 1, 2, sizes), mgNoErr);
    EXPECT_EQ(ArrayDims(dst.p(), 2), (std::vector<int32>{2, 2}));
    EXPECT_EQ(DSSizeAt(dst.p()), 8 + 4 * 4);
    for (int32 i = 0; i < 3; i++)
        EXPECT_EQ(GetString(ArrayElt(dstTD.data(), dst.p(), i)), "s" + std::to_string(i));
    UPtr fourth = ArrayElt(dstTD.data(), dst.p(), 3);
    EXPECT_EQ(GetString(fourth), "");
    // Four bytes is a length word with no characters after it.
    EXPECT_EQ(DSSizeAt(fourth), 4);  // a default, not a leftover "old3"

    // Within one handle, growing: the kept strings stay, new ones are empty.
    const int32 more[1] = {4};
    ASSERT_EQ(ReshapeArray(elt.h, elt.offset, src.p(), src.p(), 1, 1, more), mgNoErr);
    EXPECT_EQ(GetString(ArrayElt(srcTD.data(), src.p(), 2)), "s2");
    EXPECT_EQ(DSSizeAt(ArrayElt(srcTD.data(), src.p(), 3)), 4);
    // and shrinking frees the dropped ones.
    const int32 fewer[2] = {1, 1};
    // The elements shrink while the header grows from one word to two: three strings are freed and
    // the kept handle moves from byte 4 to byte 8.
    ASSERT_EQ(ReshapeArray(elt.h, elt.offset, src.p(), src.p(), 1, 2, fewer), mgNoErr);
    EXPECT_EQ(ArrayDims(src.p(), 2), (std::vector<int32>{1, 1}));
    // The handle now has two dimension words, so elements are located with the 2-D descriptor
    // although the value was declared with the 1-D one.
    EXPECT_EQ(GetString(ArrayElt(dstTD.data(), src.p(), 0)), "s0");
    EXPECT_EQ(DSSizeAt(src.p()), 8 + 4);
    // and back to the value's own one dimension.
    const int32 one[1] = {1};
    ASSERT_EQ(ReshapeArray(elt.h, elt.offset, src.p(), src.p(), 2, 1, one), mgNoErr);
    EXPECT_EQ(GetString(ArrayElt(srcTD.data(), src.p(), 0)), "s0");
    EXPECT_EQ(DSSizeAt(src.p()), 4 + 4);
}

TEST(ReshapeArray, FixedStringsIntoNewElementsAndRefusedCounts) {
    TDInHandle elt("string<fixed 3>");
    Bytes srcTD = TD("[]string<fixed 3>");
    DataValue src(srcTD), dst(srcTD);
    ASSERT_EQ(SetArraySzAndInflateNewElt(elt.h, elt.offset, 1, src.p(), 2), mgNoErr);
    // Unlike ArrayResize, this resize leaves the dimension word to its caller, and without it the
    // array would not count its two new elements.
    StoreI32(*LoadHandleSlot(src.p()), 2);
    SetStringInPlace(ArrayElt(srcTD.data(), src.p(), 0), "abc");
    SetStringInPlace(ArrayElt(srcTD.data(), src.p(), 1), "xyz");
    const int32 sizes[1] = {2};
    ASSERT_EQ(ReshapeArray(elt.h, elt.offset, src.p(), dst.p(), 1, 1, sizes), mgNoErr);
    EXPECT_EQ(GetString(ArrayElt(srcTD.data(), dst.p(), 0)), "abc");
    EXPECT_EQ(GetString(ArrayElt(srcTD.data(), dst.p(), 1)), "xyz");

    // With more than one size, the significant bits of the sizes may add up to at most 30. 32768
    // has 16, so two of them make 32 and the count is refused, as a negative size is; the target
    // keeps its 2 elements.
    const int32 tooMany[2] = {32768, 32768}, negative[1] = {-1};
    EXPECT_EQ(ReshapeArray(elt.h, elt.offset, src.p(), dst.p(), 1, 2, tooMany), mgErrMemFull);
    EXPECT_EQ(ReshapeArray(elt.h, elt.offset, src.p(), dst.p(), 1, 1, negative), mgErrMemFull);
    EXPECT_EQ(ArrayDims(dst.p(), 1), (std::vector<int32>{2}));
    ContinueAfterAssert keepGoing;
    // A slot without a handle is refused as a target, whereas the resize routines make a handle
    // for it.
    uint8 none[4] = {};
    EXPECT_EQ(ReshapeArray(elt.h, elt.offset, src.p(), none, 1, 1, sizes), mgErrArg);
}

TEST(InitArray, FlatFillsAndNegativeSizes) {
    struct Case {
        // A negative size counts as zero here instead of failing as it does in ReshapeArray: {3,
        // -2} gives {3, 0}, and the handle keeps only its 8 header bytes.
        std::vector<int32> sizes;
        std::vector<int32> dims;
    } cases[] = {
        {{3, -2}, {3, 0}}, {{2, 3}, {2, 3}}, {{1, 5}, {1, 5}}, {{7, 1}, {7, 1}}, {{0, 4}, {0, 4}},
    };
    TDInHandle elt("i16");
    Bytes arrayTD = TD("[,]i16");
    for (const Case &c : cases) {
        DataValue v(arrayTD);
        int16 value = -7;
        ASSERT_EQ(InitArray(elt.h, elt.offset, &value, v.p(), 2, c.sizes.data()), mgNoErr);
        EXPECT_EQ(ArrayDims(v.p(), 2), c.dims);
        int32 count = c.dims[0] * c.dims[1];
        EXPECT_EQ(DSSizeAt(v.p()), 8 + 2 * count);
        EXPECT_EQ(GetArray<int16>(arrayTD.data(), v.p()), std::vector<int16>(size_t(count), -7));
    }
    // An odd element size and a count that is no power of two.
    TDInHandle cxt("cxt");
    Bytes cxtTD = TD("[]cxt");
    DataValue big(cxtTD);
    std::vector<uint8> value = Pattern(32);
    // A fill that doubles its finished part would reach 8 elements and then need just 5 more, so
    // 13 also checks a last step that is not a full one.
    const int32 thirteen[1] = {13};
    ASSERT_EQ(InitArray(cxt.h, cxt.offset, value.data(), big.p(), 1, thirteen), mgNoErr);
    for (int32 i = 0; i < 13; i++)
        EXPECT_EQ(memcmp(ArrayElt(cxtTD.data(), big.p(), i), value.data(), 32), 0) << i;

    const int32 tooMany[2] = {32768, 32768};
    DataValue v(arrayTD);
    int16 one = 1;
    EXPECT_EQ(InitArray(elt.h, elt.offset, &one, v.p(), 2, tooMany), mgErrMemFull);
}

TEST(InitArray, OwningElementsAreCopiesAndOldOnesGo) {
    TDInHandle elt("{string, i32}");
    Bytes arrayTD = TD("[]{string, i32}");
    DataValue v(arrayTD), value(TD("{string, i32}"));
    SetString(value.elt(0), "ab");
    StoreI32(value.elt(1), 12);
    const int32 four[1] = {4}, two[1] = {2};
    ASSERT_EQ(InitArray(elt.h, elt.offset, value.p(), v.p(), 1, four), mgNoErr);
    // Run on an array that already owns four strings: two elements are dropped and the other two
    // overwritten, and the old strings must be freed in both cases.
    ASSERT_EQ(InitArray(elt.h, elt.offset, value.p(), v.p(), 1, two), mgNoErr);
    EXPECT_EQ(ArrayDims(v.p(), 1), (std::vector<int32>{2}));
    EXPECT_EQ(DSSizeAt(v.p()), 4 + 2 * 8);
    for (int32 i = 0; i < 2; i++) {
        UPtr e = ArrayElt(arrayTD.data(), v.p(), i);
        EXPECT_EQ(GetString(e), "ab");
        EXPECT_EQ(LoadI32(e + 4), 12);
        // Each element needs its own string handle. Sharing the one in value would let two owners
        // free the same block.
        EXPECT_NE(LoadHandleSlot(e), LoadHandleSlot(value.elt(0)));
    }

    // Fixed strings: new elements get their capacity before the copy.
    TDInHandle fixedElt("string<fixed 2>");
    Bytes fixedTD = TD("[]string<fixed 2>");
    DataValue f(fixedTD), text(TD("string<fixed 2>"));
    SetStringInPlace(text.p(), "hi");
    const int32 three[1] = {3};
    ASSERT_EQ(InitArray(fixedElt.h, fixedElt.offset, text.p(), f.p(), 1, three), mgNoErr);
    for (int32 i = 0; i < 3; i++) EXPECT_EQ(GetString(ArrayElt(fixedTD.data(), f.p(), i)), "hi") << i;
}

// With memory failing at each allocation in turn, the arrays stay whole
// values (their sizes match their bytes, every string readable) and nothing
// is left behind once they are freed.
TEST(ArrayPrimitives, MemoryFailingAnywhere) {
    TDInHandle elt("{string, path}");
    Bytes oneTD = TD("[]{string, path}"), twoTD = TD("[,]{string, path}");
    // Works from the dimension words found in the handle, so it accepts either the old or the new
    // shape after a failure, as long as size and count agree. An element is 8 bytes, a string slot
    // and a path slot. The strings are read just to show that they can be.
    auto whole = [](const Bytes &td, UPtr slot) {
        int32 n = ArrayDimCount(td.data());
        std::vector<int32> dims = ArrayDims(slot, n);
        int64 count = 1;
        for (int32 d : dims) count *= d;
        EXPECT_EQ(DSSizeAt(slot), ArrayEltOffset(td.data()) + count * 8);
        for (int32 i = 0; i < count; i++) GetString(ArrayElt(td.data(), slot, i));
    };
    auto fill = [&](const Bytes &td, UPtr slot, int32 n, const char *prefix) {
        const int32 sizes[2] = {1, n};
        // ASSERT_EQ returns from the lambda alone, which is possible because the lambda returns no
        // value.
        ASSERT_EQ(SetArraySzAndInflateNewElt(elt.h, elt.offset, ArrayDimCount(td.data()), slot, n), mgNoErr);
        // The resize leaves the dimension words alone, so they are set here: {n} for one
        // dimension, {1, n} for two.
        StoreI32(*LoadHandleSlot(slot), ArrayDimCount(td.data()) == 1 ? n : 1);
        if (ArrayDimCount(td.data()) == 2) StoreI32(*LoadHandleSlot(slot) + 4, sizes[1]);
        for (int32 i = 0; i < n; i++) {
            UPtr e = ArrayElt(td.data(), slot, i);
            SetString(e, prefix + std::to_string(i));
            SetPath(e + 4, "/tmp/x" + std::to_string(i));
        }
    };
    // Fresh values are built on each run, since a failed call may have changed them. Arm and
    // Disarm enclose just the call under test, so neither the setup nor the checks meet a failure.
    ExpectAllocFailuresHandled("ReshapeArray", [&](AllocFailureRun &run) {
        DataValue src(oneTD), dst(twoTD);
        fill(oneTD, src.p(), 3, "s");
        fill(twoTD, dst.p(), 2, "d");
        const int32 sizes[2] = {2, 3};
        run.Arm();
        // Growing from 1 x 2 to 2 x 3 covers several kinds of work at once: two elements are
        // overwritten, one new element takes a copy, and three new ones get defaults.
        MgErr err = ReshapeArray(elt.h, elt.offset, src.p(), dst.p(), 1, 2, sizes);
        run.Disarm();
        whole(twoTD, dst.p());
        if (!err) {
            EXPECT_EQ(GetString(ArrayElt(twoTD.data(), dst.p(), 2)), "s2");
        }
        return err;
    });
    ExpectAllocFailuresHandled("InitArray", [&](AllocFailureRun &run) {
        DataValue v(oneTD), value(TD("{string, path}"));
        fill(oneTD, v.p(), 1, "old");
        SetString(value.p(), "new");
        SetPath(value.p() + 4, "/tmp/new");
        const int32 sizes[1] = {3};
        run.Arm();
        MgErr err = InitArray(elt.h, elt.offset, value.p(), v.p(), 1, sizes);
        run.Disarm();
        whole(oneTD, v.p());
        if (!err) {
            // Index 2 did not exist in the one-element array, so this shows that an added element
            // received the copy, not only the old one.
            EXPECT_EQ(GetString(ArrayElt(oneTD.data(), v.p(), 2)), "new");
        }
        return err;
    });
}

}  // namespace
