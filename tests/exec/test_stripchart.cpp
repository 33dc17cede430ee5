// Protected strip-chart histories: points written by the diagram into the
// transfer history (threaded) and moved into the chart by
// GetTransferHistory give the chart exactly what writing straight into it
// (unthreaded) gives; the record's making and disposal; offsets and buffers
// that do not fit are refused.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "exec/execsys.h"
#include "exec/transfer.h"
#include "platform/bigendian.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "tests/exec/exectest.h"
#include "tests/types/datatest.h"
#include "tests/types/typestest.h"
#include "types/chartaccum.h"
#include "types/typeheap.h"

QB_PLATFORM_TESTS(complete);

namespace {

constexpr int32 kHistoryAt = int32(sizeof(DataSpace)) + 8;  // the chart's history record
constexpr int32 kEltSize = 4;                                // int32 points

// A VI's data space holding one chart's history record (and the protected
// record behind it) with a buffer of capacity points (1-D) or rows of
// rowLength (2-D), threaded or not, and its panel with the chart object
// (history offset at byte 52, history type at byte 40).
struct Chart {
    TestDataSpace t{kVIKindStandard, 1, 128};
    int32 dims, capacity, rowLength, eltOffset;
    UHandle panel = nullptr;
    int32 object = 0;
    TransferServices saved;

    Chart(bool threaded, int32 dimensions, int32 cap, int32 row = 1)
        : dims(dimensions), capacity(cap), rowLength(row), eltOffset(4 * dimensions) {
        TransferServices hooks{};
        hooks.onUIThread = [] { return int32(1); };
        saved = TransferSetHooks(hooks);
        t.ds()->threadedApp = threaded ? 1 : 0;
        UHandle buffer = DSNewHClr(eltOffset + cap * row * kEltSize);
        const int32 sizes[2] = {cap, row};
        std::memcpy(*buffer, sizes, size_t(4 * dims));
        ChartHistory h{0, 0, 0, HandleSlot::HandleToSlotValue(buffer)};
        std::memcpy(*t.dsh + kHistoryAt, &h, sizeof h);

        EXPECT_EQ(InitDataTypeMgr(), mgNoErr);
        EXPECT_EQ(RegisterVI(t.vi), mgNoErr);
        panel = TestNewPanelHeap(t.vi);
        ObjHeap heap = reinterpret_cast<ObjHeap>(panel);
        object = NewObject(heap, 100, kClassList);
        const Bytes type = TD(dims == 1 ? "{i32, i32, i32, []i32}" : "{i32, i32, i32, [,]i32}");
        const TypeID id = MakeTypeIDFromPtr(heap, type.data());
        *reinterpret_cast<be32 *>(*panel + object + 40) = id;
        *reinterpret_cast<be32 *>(*panel + object + 52) = kHistoryAt;
        const int32 savedThreaded = gThreadedApp;
        gThreadedApp = threaded ? 1 : 0;
        EXPECT_EQ(InitDisposeProtectedStripChartRec(kHistoryAt, t.ds(), kEltSize, eltOffset, 1), mgNoErr);
        gThreadedApp = savedThreaded;
    }
    ~Chart() {
        EXPECT_EQ(InitDisposeProtectedStripChartRec(kHistoryAt, t.ds(), kEltSize, eltOffset, 0), mgNoErr);
        DSDisposeHandle(Buffer());
        TestDisposePanelHeap(panel);
        UnregisterVI(t.vi);
        TransferRestoreHooks(saved);
    }

    ChartHistory History() const {
        ChartHistory h;
        std::memcpy(&h, *t.dsh + kHistoryAt, sizeof h);
        return h;
    }
    ProtectedStripChartRec Transfer() const {
        ProtectedStripChartRec r;
        std::memcpy(&r, *t.dsh + kHistoryAt + sizeof(ChartHistory), sizeof r);
        return r;
    }
    UHandle Buffer() const { return HandleSlot::SlotValueToHandle(History().buffer); }
    std::vector<int32> Points() const {
        std::vector<int32> v(size_t(capacity * RowLength()));
        std::memcpy(v.data(), *Buffer() + eltOffset, v.size() * 4);
        return v;
    }
    int32 RowLength() const {
        int32 sizes[2] = {0, 1};
        std::memcpy(sizes, *Buffer(), size_t(4 * dims));
        return sizes[1];
    }
    // Writes n points from first on (1-D), or n rows of length each whose
    // elements count on from first (2-D), in one call.
    MgErr Write(int32 first, int32 n, int32 length = 0) {
        if (dims == 1) {
            std::vector<int32> v(static_cast<size_t>(n));
            for (int32 i = 0; i < n; i++) v[size_t(i)] = first + i;
            return WriteVectStripChartHistoryData(kEltSize, eltOffset, kHistoryAt, 0, v.data(), n, t.ds());
        }
        UHandle rows = DSNewHClr(8 + n * length * kEltSize);
        const int32 sizes[2] = {n, length};
        std::memcpy(*rows, sizes, 8);
        for (int32 i = 0; i < n * length; i++) {
            const int32 v = first + i;
            std::memcpy(*rows + 8 + 4 * i, &v, 4);
        }
        const MgErr err = Write2DStripChartHistoryData(kEltSize, eltOffset, kHistoryAt, 0, rows, nullptr, t.ds());
        DSDisposeHandle(rows);
        return err;
    }
    void Move() { GetTransferHistory(reinterpret_cast<ObjHeap>(panel), object); }
};

bool SameChart(const Chart &a, const Chart &b) {
    const ChartHistory x = a.History(), y = b.History();
    EXPECT_EQ(x.total, y.total);
    EXPECT_EQ(x.valid, y.valid);
    EXPECT_EQ(x.writeIndex, y.writeIndex);
    EXPECT_EQ(a.RowLength(), b.RowLength());
    EXPECT_EQ(a.Points(), b.Points());
    return x.total == y.total && x.valid == y.valid && x.writeIndex == y.writeIndex && a.Points() == b.Points();
}

}  // namespace

TEST(StripChart, MovedPointsLeaveTheChartAsDirectWritesDo) {
    ScopedAlignLimit align(8);
    struct Case {
        const char *name;
        int32 dims, capacity, rowLength;
        int32 writes;   // calls, each of perCall points (rows)
        int32 perCall;
        int32 before;   // points written and moved before
    } cases[] = {
        {"1-D, 50 writes", 1, 100, 1, 50, 1, 0},
        {"1-D, 1,000 writes, the chart wraps", 1, 100, 1, 1000, 1, 0},
        {"1-D, 1,000 writes after 7", 1, 100, 1, 1000, 1, 7},
        {"1-D, blocks of 3 past a capacity of 10", 1, 10, 1, 333, 3, 4},
        {"2-D, 50 rows", 2, 20, 3, 50, 1, 0},
        {"2-D, 1,000 rows after 5", 2, 20, 3, 1000, 1, 5},
        {"2-D, blocks of 4 rows", 2, 7, 2, 250, 4, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Chart threaded(true, c.dims, c.capacity, c.rowLength);
        Chart direct(false, c.dims, c.capacity, c.rowLength);
        int32 next = 1;
        auto write = [&](int32 calls) {
            for (int32 i = 0; i < calls; i++, next += c.perCall * c.rowLength) {
                ASSERT_EQ(threaded.Write(next, c.perCall, c.rowLength), mgNoErr);
                ASSERT_EQ(direct.Write(next, c.perCall, c.rowLength), mgNoErr);
            }
        };
        write(c.before);
        threaded.Move();
        write(c.writes);
        const ProtectedStripChartRec pending = threaded.Transfer();
        EXPECT_EQ(pending.total, c.writes * c.perCall);
        EXPECT_EQ(threaded.History().total, c.before * c.perCall) << "nothing reaches the chart before the move";
        threaded.Move();
        EXPECT_TRUE(SameChart(threaded, direct));
        const ProtectedStripChartRec after = threaded.Transfer();
        EXPECT_EQ(after.total, 0);
        EXPECT_EQ(after.valid, 0);
        EXPECT_EQ(after.writeIndex, 0);
        // A move with nothing pending changes nothing.
        threaded.Move();
        EXPECT_TRUE(SameChart(threaded, direct));
    }
}

TEST(StripChart, ARowLengthChangeReachesTheChartWithTheMove) {
    ScopedAlignLimit align(8);
    Chart threaded(true, 2, 5, 3);
    Chart direct(false, 2, 5, 3);
    for (Chart *c : {&threaded, &direct}) {
        ASSERT_EQ(c->Write(1, 2, 3), mgNoErr);
        ASSERT_EQ(c->Write(100, 12, 4), mgNoErr) << "rows of 4 now, more than the capacity";
    }
    threaded.Move();
    EXPECT_EQ(threaded.RowLength(), 4);
    EXPECT_TRUE(SameChart(threaded, direct));
}

// The move takes the ring out whole and hands the writers a fresh one, of
// the chart's capacity when that changed meanwhile (a history length set):
// the chart gets the newest points that fit it.
TEST(StripChart, TheMoveGivesTheWritersAFreshRingShapedAfterTheChart) {
    ScopedAlignLimit align(8);
    Chart c(true, 1, 10);
    ASSERT_EQ(c.Write(1, 5), mgNoErr);
    const uint32 ring = c.Transfer().buffer;
    // The chart's buffer now holds 4 points.
    UHandle buffer = c.Buffer();
    ASSERT_EQ(DSSetHandleSize(buffer, 4 + 4 * kEltSize), mgNoErr);
    StoreI32(*buffer, 4);
    c.capacity = 4;
    c.Move();
    EXPECT_EQ(c.History().total, 5);
    EXPECT_EQ(c.History().valid, 4);
    EXPECT_EQ(c.History().writeIndex, 1);
    EXPECT_EQ(c.Points(), (std::vector<int32>{5, 2, 3, 4}));
    const ProtectedStripChartRec after = c.Transfer();
    EXPECT_NE(after.buffer, ring);
    UHandle fresh = HandleSlot::SlotValueToHandle(after.buffer);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(LoadI32(*fresh), 4);
    EXPECT_EQ(DSGetHandleSize(fresh), DSGetHandleSize(buffer));
    EXPECT_EQ(after.capacity, 4);
    // Writes after the move go to the fresh ring.
    ASSERT_EQ(c.Write(6, 2), mgNoErr);
    c.Move();
    EXPECT_EQ(c.History().total, 7);
    EXPECT_EQ(c.Points(), (std::vector<int32>{5, 6, 7, 4}));
}

TEST(StripChart, TheProtectedRecordIsMadeAndFreedOnlyWhenThreaded) {
    ScopedAlignLimit align(8);
    {
        Chart warmUp(true, 1, 4);  // the mutexes' jar, made once
    }
    DisposeDataTypeMgr();
    const int32 before = Allocated();
    {
        Chart threaded(true, 1, 16);
        const ProtectedStripChartRec r = threaded.Transfer();
        EXPECT_NE(r.mutexID, 0u);
        EXPECT_NE(DCOTransferMutex(r.mutexID), nullptr);
        UHandle buffer = HandleSlot::SlotValueToHandle(r.buffer);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(DSGetHandleSize(buffer), DSGetHandleSize(threaded.Buffer()));
        EXPECT_EQ(LoadI32(*buffer), 16);
        EXPECT_EQ(r.elementSize, kEltSize);
        EXPECT_EQ(r.elementOffset, 4);
        EXPECT_EQ(r.capacity, 16);
        // Made twice: the record keeps what it has.
        ASSERT_EQ(InitDisposeProtectedStripChartRec(kHistoryAt, threaded.t.ds(), kEltSize, 4, 1), mgNoErr);
        EXPECT_EQ(threaded.Transfer().buffer, r.buffer);

        Chart direct(false, 1, 16);
        const ProtectedStripChartRec none = direct.Transfer();
        EXPECT_EQ(none.mutexID, 0u);
        EXPECT_EQ(none.buffer, 0u);
        ASSERT_EQ(direct.Write(5, 3), mgNoErr);
        EXPECT_EQ(direct.History().total, 3) << "unthreaded, the points go straight to the chart";
        EXPECT_EQ(direct.Transfer().total, 0);
    }
    DisposeDataTypeMgr();
    EXPECT_EQ(Allocated(), before) << "the dispose frees the mutex's buffer";
}

TEST(StripChart, RecordsAndBuffersThatDoNotFitAreRefused) {
    ScopedAlignLimit align(8);
    Chart c(true, 1, 8);
    const int32 size = DSGetHandleSize(c.t.dsh);
    const int32 value = 1;
    const int32 recordBytes = int32(sizeof(ChartHistory) + sizeof(ProtectedStripChartRec));
    for (int32 offset : {0, -16, 8, int32(sizeof(DataSpace)) - 4, size - recordBytes + 4, size, 0x7FFFFFF0}) {
        SCOPED_TRACE(offset);
        EXPECT_EQ(WriteVectStripChartHistoryData(kEltSize, 4, offset, 0, &value, 1, c.t.ds()), mgErrArg);
        EXPECT_EQ(InitDisposeProtectedStripChartRec(offset, c.t.ds(), kEltSize, 4, 1), mgErrArg);
    }
    // A chart buffer whose capacity word promises more than it holds: the
    // writer keeps to its own ring, and the move drops the points without
    // touching the chart.
    int32 *capacityWord = reinterpret_cast<int32 *>(*c.Buffer());
    *capacityWord = 1000;
    EXPECT_EQ(WriteVectStripChartHistoryData(kEltSize, 4, kHistoryAt, 0, &value, 1, c.t.ds()), mgNoErr);
    c.Move();
    EXPECT_EQ(c.History().total, 0);
    EXPECT_EQ(c.Transfer().total, 0);
    *capacityWord = 8;
    // Element words that reach past the ring and the chart's buffer.
    EXPECT_EQ(WriteVectStripChartHistoryData(kEltSize, 4 + 64, kHistoryAt, 0, &value, 1, c.t.ds()), mgErrArg);
    EXPECT_EQ(WriteVectStripChartHistoryData(0, 4, kHistoryAt, 0, &value, 1, c.t.ds()), mgErrArg);
    EXPECT_EQ(c.Transfer().total, 0) << "nothing accumulated";
    // No points: nothing at all.
    EXPECT_EQ(WriteVectStripChartHistoryData(kEltSize, 4, 0, 0, &value, 0, c.t.ds()), mgNoErr);

    // A stored chart history with hostile indices is reset before the
    // moved points go in.
    ASSERT_EQ(c.Write(10, 3), mgNoErr);
    ChartHistory h = c.History();
    h.writeIndex = -5;
    h.valid = 9999;
    std::memcpy(*c.t.dsh + kHistoryAt, &h, sizeof h);
    c.Move();
    EXPECT_EQ(c.History().valid, 3);
    EXPECT_EQ(c.History().writeIndex, 3);
    const std::vector<int32> points = c.Points();
    EXPECT_EQ(std::vector<int32>(points.begin(), points.begin() + 3), (std::vector<int32>{10, 11, 12}));
}
