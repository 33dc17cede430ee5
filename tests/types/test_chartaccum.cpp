// Tests of chart history accumulation: values and blocks into a
// one-dimensional history, rows and columns into a two-dimensional one, the
// row-length change with and without a panel heap, and histories whose
// stored indices or capacity cannot be used as they are.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "platform/objheap.h"
#include "platform/qbmemory.h"
#include "tests/types/datatest.h"
#include "types/chartaccum.h"

QB_DATA_TESTS();

namespace {

// A history of int32 values (or rows) in a buffer of the given sizes,
// slot k holding 100 + k (row-major).
struct History {
    Bytes td;
    DataValue buffer;
    ChartHistory h{};
    History(const char *type, const std::vector<int32> &dims, int32 total, int32 valid, int32 w)
        : td(CheckedTD(type)), buffer(td) {
        int32 n = 1;
        for (int32 d : dims) n *= d > 0 ? d : 0;
        std::vector<int32> values;
        for (int32 k = 0; k < n; k++) values.push_back(100 + k);
        SetArray<int32>(td.data(), buffer.p(), dims, values);
        h = {total, valid, w, HandleSlot::HandleToSlotValue(handle())};
    }
    UHandle handle() const { return LoadHandleSlot(buffer.p()); }
    int32 offset() const { return ArrayEltOffset(td.data()); }
    std::vector<int32> values() const { return GetArray<int32>(td.data(), buffer.p()); }
    std::vector<int32> dims() const { return ArrayDims(buffer.p(), ArrayDimCount(td.data())); }
};

std::vector<int32> Range(int32 from, int32 count) {
    std::vector<int32> v;
    for (int32 i = 0; i < count; i++) v.push_back(from + i);
    return v;
}

TEST(VectorAccum, ValuesAndBlocksGoRoundTheBuffer) {
    struct Case {
        int32 capacity, total, valid, w;
        std::vector<int32> in;
        std::vector<int32> buffer;
        int32 total2, valid2, w2;
    } cases[] = {
        // One value into the last slot wraps the write index.
        {4, 3, 3, 3, {7}, {100, 101, 102, 7}, 4, 4, 0},
        {4, 0, 0, 0, {7}, {7, 101, 102, 103}, 1, 1, 1},
        // A block that reaches the end goes on at slot 0.
        {4, 2, 2, 2, {1, 2, 3}, {3, 101, 1, 2}, 5, 4, 1},
        {4, 0, 0, 0, {1, 2, 3, 4}, {1, 2, 3, 4}, 4, 4, 0},
        // Ten at once: the last four, the newest just before the write index.
        {4, 1, 1, 1, Range(1, 10), {8, 9, 10, 7}, 11, 4, 3},
        {4, 0, 0, 0, Range(1, 10), {9, 10, 7, 8}, 10, 4, 2},
        {1, 5, 1, 0, {1, 2, 3}, {3}, 8, 1, 0},
        // Stored indices that name no slot are reset first.
        {4, 9, 2, -1, {1, 2}, {1, 2, 102, 103}, 11, 2, 2},
        {4, 9, 2, 4, {1, 2}, {1, 2, 102, 103}, 11, 2, 2},
        {4, 9, 2, 70, {1}, {1, 101, 102, 103}, 10, 1, 1},
        {4, 9, -3, 1, {1}, {1, 101, 102, 103}, 10, 1, 1},
        {4, 9, 5, 1, {1}, {1, 101, 102, 103}, 10, 1, 1},
        // A capacity of 0 keeps nothing.
        {0, 9, 3, 2, {1, 2}, {}, 11, 0, 0},
        // The total counts on past the int32 range.
        {2, INT_MAX, 2, 1, {1}, {100, 1}, INT_MIN, 2, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "capacity " << c.capacity << " w " << c.w << " n " << c.in.size());
        History hist("[]i32", {c.capacity}, c.total, c.valid, c.w);
        EXPECT_EQ(VectorAccum(4, hist.offset(), c.in.data(), int32(c.in.size()), &hist.h), 0);
        EXPECT_EQ(hist.values(), c.buffer);
        EXPECT_EQ(hist.h.total, c.total2);
        EXPECT_EQ(hist.h.valid, c.valid2);
        EXPECT_EQ(hist.h.writeIndex, c.w2);
    }
}

TEST(VectorAccum, WideElementsAndBuffersThatCannotHoldTheirCapacity) {
    // 16-byte elements, after an 8-byte aligned size block.
    Bytes td = CheckedTD("[]cdb");
    DataValue buffer(td);
    ASSERT_EQ(SetArraySizeFromTDPtr(ArrayEltTD(td.data()), 1, buffer.p(), 3), mgNoErr);
    StoreI32(*LoadHandleSlot(buffer.p()), 3);
    const int32 offset = ArrayEltOffset(td.data());
    ASSERT_EQ(offset, 8);
    ChartHistory h = {0, 0, 2, HandleSlot::HandleToSlotValue(LoadHandleSlot(buffer.p()))};
    const double in[4] = {1.5, -2.5, 3.5, 4.5};
    EXPECT_EQ(VectorAccum(16, offset, in, 2, &h), 0);
    UPtr slots = *LoadHandleSlot(buffer.p()) + offset;
    EXPECT_EQ(memcmp(slots + 32, in, 16), 0);
    EXPECT_EQ(memcmp(slots, in + 2, 16), 0);
    EXPECT_EQ(h.writeIndex, 1);
    EXPECT_EQ(h.valid, 2);

    // A capacity word beyond what the handle holds, a negative one, and no
    // buffer at all: nothing is written anywhere, the indices reset.
    History big("[]i32", {2}, 4, 2, 1);
    StoreI32(*big.handle(), 1000);
    const int32 one = 5;
    EXPECT_EQ(VectorAccum(4, big.offset(), &one, 1, &big.h), 0);
    EXPECT_EQ(big.h.writeIndex, 0);
    EXPECT_EQ(big.h.valid, 0);
    EXPECT_EQ(big.h.total, 5);
    StoreI32(*big.handle(), -2);
    EXPECT_EQ(VectorAccum(4, big.offset(), &one, 1, &big.h), 0);
    StoreI32(*big.handle(), 2);
    EXPECT_EQ(big.values(), (std::vector<int32>{100, 101}));
    ChartHistory none = {0, 3, 1, 0};
    EXPECT_EQ(VectorAccum(4, 4, &one, 1, &none), 0);
    EXPECT_EQ(none.total, 1);
    EXPECT_EQ(none.writeIndex, 0);
}

// ---- Two-dimensional histories ----

// A source block of r0 x r1 int32, element [i][j] = 10 * i + j.
struct Source {
    Bytes td = CheckedTD("[,]i32");
    DataValue value{td};
    Source(int32 r0, int32 r1) {
        std::vector<int32> v;
        for (int32 i = 0; i < r0; i++)
            for (int32 j = 0; j < r1; j++) v.push_back(10 * i + j);
        SetArray<int32>(td.data(), value.p(), {r0, r1}, v);
    }
    UHandle handle() const { return LoadHandleSlot(value.p()); }
};

// The options record: the word at byte 20 holds the columns bit.
struct Options {
    int32 words[6] = {};
    explicit Options(int32 word) { words[5] = word; }
};

TEST(SpectroAccum, RowsAndColumnsBecomeHistoryRows) {
    struct Case {
        int32 r0, r1;
        bool columns;
        int32 w;
        std::vector<int32> buffer;  // 3 rows of 2
        int32 total2, valid2, w2;
    } cases[] = {
        // Two rows from slot 2: the second wraps to slot 0.
        {2, 2, false, 2, {10, 11, 102, 103, 0, 1}, 2, 2, 1},
        // Five rows, three slots: the newest three.
        {5, 2, false, 0, {30, 31, 40, 41, 20, 21}, 5, 3, 2},
        {5, 2, false, 1, {20, 21, 30, 31, 40, 41}, 5, 3, 0},
        // Columns of a 2 x 3 block: three history rows of length 2.
        {2, 3, true, 0, {0, 10, 1, 11, 2, 12}, 3, 3, 0},
        // Columns of a 2 x 4 block into three slots: the last three columns.
        {2, 4, true, 1, {2, 12, 3, 13, 1, 11}, 4, 3, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.r0 << " x " << c.r1 << (c.columns ? " columns" : " rows"));
        History hist("[,]i32", {3, 2}, 0, 0, c.w);
        Source src(c.r0, c.r1);
        Options opt(c.columns ? kSpectroColumnsBit : 2);
        EXPECT_EQ(SpectroAccum(4, hist.offset(), nullptr, 0, src.handle(), &hist.h, &opt), mgNoErr);
        EXPECT_EQ(hist.values(), c.buffer);
        EXPECT_EQ(hist.h.total, c.total2);
        EXPECT_EQ(hist.h.valid, c.valid2);
        EXPECT_EQ(hist.h.writeIndex, c.w2);
    }

    // Columns of a 3 x 5 block into two slots of length 3.
    History two("[,]i32", {2, 3}, 0, 0, 0);
    Source src(3, 5);
    Options columns(kSpectroColumnsBit);
    EXPECT_EQ(SpectroAccum(4, two.offset(), nullptr, 0, src.handle(), &two.h, &columns), mgNoErr);
    EXPECT_EQ(two.values(), (std::vector<int32>{4, 14, 24, 3, 13, 23}));
    EXPECT_EQ(two.h.total, 5);
    EXPECT_EQ(two.h.valid, 2);
    EXPECT_EQ(two.h.writeIndex, 1);

    // An empty source changes nothing.
    Source empty(0, 2);
    History same("[,]i32", {3, 2}, 4, 2, 1);
    EXPECT_EQ(SpectroAccum(4, same.offset(), nullptr, 0, empty.handle(), &same.h, nullptr), mgNoErr);
    EXPECT_EQ(same.h.total, 4);
    EXPECT_EQ(same.values(), Range(100, 6));
}

TEST(SpectroAccum, HostileHistoriesAndNoCapacityKeepTheBufferSafe) {
    struct Case {
        int32 capacity, valid, w;
    } cases[] = {{3, 0, 3}, {3, 4, 0}, {3, -1, 1}, {3, 1, -2}, {0, 0, 0}, {0, 2, 5}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "capacity " << c.capacity << " valid " << c.valid << " w " << c.w);
        History hist("[,]i32", {c.capacity, 2}, 7, c.valid, c.w);
        Source src(1, 2);
        EXPECT_EQ(SpectroAccum(4, hist.offset(), nullptr, 0, src.handle(), &hist.h, nullptr), mgNoErr);
        EXPECT_EQ(hist.h.total, 8);
        if (c.capacity == 0) {
            EXPECT_EQ(hist.h.valid, 0);
            EXPECT_EQ(hist.h.writeIndex, 0);
        } else {
            EXPECT_EQ(hist.values(), (std::vector<int32>{0, 1, 102, 103, 104, 105}));
            EXPECT_EQ(hist.h.valid, 1);
            EXPECT_EQ(hist.h.writeIndex, 1);
        }
    }
}

// A new row length resizes the buffer for its capacity: a capacity word
// that the buffer does not hold at its old row length is taken as 0.
TEST(SpectroAccum, ARowLengthChangeTrustsOnlyACapacityTheBufferHolds) {
    struct Case {
        const char *what;
        int32 capacityWord, lengthWord;
        int32 capacity;  // what the buffer keeps after the change
    } cases[] = {
        {"a capacity the buffer holds", 3, 2, 3},
        {"a smaller one", 2, 2, 2},
        {"a capacity past the buffer", 1000, 2, 0},
        {"the largest capacity", INT_MAX, 2, 0},
        {"a negative capacity", -3, 2, 0},
        {"an old row length past the buffer", 3, 1000, 0},
        {"a negative old row length", 3, -2, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        History hist("[,]i32", {3, 2}, 5, 2, 1);
        StoreI32(*hist.handle(), c.capacityWord);
        StoreI32(*hist.handle() + 4, c.lengthWord);
        Source src(1, 3);
        EXPECT_EQ(SpectroAccum(4, hist.offset(), nullptr, 0, src.handle(), &hist.h, nullptr), mgNoErr);
        EXPECT_EQ(hist.dims(), (std::vector<int32>{c.capacity, 3}));
        EXPECT_EQ(DSGetHandleSize(hist.handle()), hist.offset() + c.capacity * 3 * 4);
        EXPECT_EQ(hist.h.total, 1);
        EXPECT_EQ(hist.h.valid, c.capacity ? 1 : 0);
        EXPECT_EQ(hist.h.writeIndex, c.capacity ? 1 : 0);
        if (c.capacity) {
            std::vector<int32> first = hist.values();
            first.resize(3);
            EXPECT_EQ(first, (std::vector<int32>{0, 1, 2}));
        }
    }
}

// What the row-length change asked of the graph layer.
struct FitRecord {
    int32 calls = 0;
    ObjHeap heap = nullptr;
    int32 graph = 0;
    MgErr answer = mgNoErr;
};
FitRecord gFit;
MgErr RecordFit(ObjHeap heap, int32 graph) {
    gFit.calls++;
    gFit.heap = heap;
    gFit.graph = graph;
    return gFit.answer;
}

TEST(SpectroAccum, ANewRowLengthResizesResetsAndRefitsTheChart) {
    // Without a heap: the buffer takes rows of the new length, emptied first.
    History hist("[,]i32", {3, 3}, 5, 3, 1);
    Source src(1, 2);
    EXPECT_EQ(SpectroAccum(4, hist.offset(), nullptr, 0, src.handle(), &hist.h, nullptr), mgNoErr);
    EXPECT_EQ(hist.dims(), (std::vector<int32>{3, 2}));
    EXPECT_EQ(DSGetHandleSize(hist.handle()), hist.offset() + 3 * 2 * 4);
    EXPECT_EQ(hist.h.total, 1);
    EXPECT_EQ(hist.h.valid, 1);
    EXPECT_EQ(hist.h.writeIndex, 1);
    EXPECT_EQ(hist.values()[0], 0);
    EXPECT_EQ(hist.values()[1], 1);

    // With a heap: the chart's word cleared, its flag set, its scale fitted.
    ObjHeap heap = NewObjHeap(512, FourCC("FPHP"), 0, 0);
    ASSERT_NE(heap, nullptr);
    const int32 graph = NewObject(heap, 120, 94);
    ASSERT_NE(graph, 0);
    uint8 *object = reinterpret_cast<uint8 *>(*heap) + graph;
    *reinterpret_cast<be32 *>(object + 64) = 77;
    *reinterpret_cast<ube32 *>(object) = 0x5;
    ChartAccumServices hooks = {};
    hooks.fitRowScale = RecordFit;
    ChartAccumServices saved = ChartAccumSetHooks(hooks);
    gFit = FitRecord{};
    Source three(2, 3);
    EXPECT_EQ(SpectroAccum(4, hist.offset(), heap, graph, three.handle(), &hist.h, nullptr), mgNoErr);
    object = reinterpret_cast<uint8 *>(*heap) + graph;
    EXPECT_EQ(int32(*reinterpret_cast<be32 *>(object + 64)), 0);
    EXPECT_EQ(uint32(*reinterpret_cast<ube32 *>(object)), 0x100005u);
    EXPECT_EQ(gFit.calls, 1);
    EXPECT_EQ(gFit.heap, heap);
    EXPECT_EQ(gFit.graph, graph);
    EXPECT_EQ(hist.h.total, 2);
    // The third row was never written: only the two stored rows are compared.
    std::vector<int32> stored = hist.values();
    stored.resize(6);
    EXPECT_EQ(stored, (std::vector<int32>{0, 1, 2, 10, 11, 12}));

    // The scale's error is returned before anything is stored.
    gFit.answer = mgErrArg;
    EXPECT_EQ(SpectroAccum(4, hist.offset(), heap, graph, src.handle(), &hist.h, nullptr), mgErrArg);
    EXPECT_EQ(hist.h.total, 0);
    EXPECT_EQ(gFit.calls, 2);
    ChartAccumRestoreHooks(saved);
    // The default fits nothing and answers no error.
    EXPECT_EQ(gChartAccumServices.fitRowScale(heap, graph), mgNoErr);
    DisposeObjHeap(heap);

    // A buffer that cannot grow: memory full, the history as it was.
    History full("[,]i32", {3, 1}, 2, 2, 2);
    Source wide(1, 50);
    MMInjectAllocFailure(kMMZoneDS, 1);
    EXPECT_EQ(SpectroAccum(4, full.offset(), nullptr, 0, wide.handle(), &full.h, nullptr), mgErrMemFull);
    MMInjectAllocFailure(0, 0);
    MMClearMemFullInfo();
    EXPECT_EQ(full.h.total, 2);
    EXPECT_EQ(full.dims(), (std::vector<int32>{3, 1}));
}

}  // namespace
