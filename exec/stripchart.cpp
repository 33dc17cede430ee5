// Protected strip-chart histories: the points compiled code writes to a
// chart, kept beside the chart's history until the user-interface thread
// moves them into it (GetTransferHistory). Compiled code calls the routines
// with the data-space offset of the chart's history record (ChartHistory);
// the 32-byte ProtectedStripChartRec lies right after it, and the two words
// given at creation are the history buffer's element size and element
// offset. A chart object keeps its history record's data offset at byte 52
// and its history type's ID at byte 40. Unthreaded, the writers accumulate
// straight into the chart's history and the record stays cleared.
// Threaded, only the user-interface thread touches the chart: the writers
// keep to the transfer ring (shaped after the chart's buffer when made, and
// again at each move), and the move takes the ring out under the record's
// mutex and accumulates into the chart after releasing it.
#include "exec/transfer.h"

#include <cstddef>
#include <cstring>

#include "exec/panelrecords.h"
#include "platform/bigendian.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "types/chartaccum.h"
#include "types/datamgr.h"

namespace {

constexpr int32 kChartHistoryOffsetAt = 52;
constexpr int32 kChartHistoryTypeAt = 40;
constexpr int32 kHistoryBytes = int32(sizeof(ChartHistory));
constexpr int32 kProtectedBytes = int32(sizeof(ProtectedStripChartRec));

// The chart history at offset and the protected record behind it, copied
// out of the data space and written back (the data space gives no alignment
// guarantee for offsets that compiled code and files hand over). The
// mutex's id is written only when the record is made or disposed of, so it
// may be read before the mutex is taken.
struct ChartRecords {
    DataSpace *ds = nullptr;
    int32 offset = 0;
    ChartHistory chart{};
    ProtectedStripChartRec transfer{};

    // Whether both records lie inside the data space behind the header.
    bool Place(DataSpace *space, int32 at) {
        if (!space || !space->self || reinterpret_cast<DataSpace *>(*space->self) != space) return false;
        const int64_t size = DSGetHandleSize(space->self);
        if (at < int32(sizeof(DataSpace)) || int64_t(at) + kHistoryBytes + kProtectedBytes > size) return false;
        ds = space;
        offset = at;
        return true;
    }
    uint32 MutexID() const {
        uint32 id;
        std::memcpy(&id, Bytes() + kHistoryBytes + kMutexAt, sizeof id);
        return id;
    }
    void ReadChart() { std::memcpy(&chart, Bytes(), sizeof chart); }
    void ReadTransfer() { std::memcpy(&transfer, Bytes() + kHistoryBytes, sizeof transfer); }
    void Read() {
        ReadChart();
        ReadTransfer();
    }
    // The counts: accumulating never changes the buffer's slot, which a
    // writer making its first ring may read meanwhile.
    void StoreChart() const { std::memcpy(Bytes(), &chart, offsetof(ChartHistory, buffer)); }
    // Everything but the mutex's id.
    void StoreTransfer() const {
        std::memcpy(Bytes() + kHistoryBytes + kAfterMutex, reinterpret_cast<const uint8 *>(&transfer) + kAfterMutex,
                    sizeof transfer - kAfterMutex);
    }
    void StoreMutexID() const {
        std::memcpy(Bytes() + kHistoryBytes + kMutexAt, &transfer.mutexID, sizeof transfer.mutexID);
    }
    uint8 *Bytes() const { return reinterpret_cast<uint8 *>(ds) + offset; }

    static constexpr size_t kMutexAt = offsetof(ProtectedStripChartRec, mutexID);
    static constexpr size_t kAfterMutex = kMutexAt + sizeof(uint32);
};
static_assert(offsetof(ProtectedStripChartRec, mutexID) == 0);

// The history of the protected record (its words shaped as a ChartHistory).
ChartHistory TransferHistory(const ProtectedStripChartRec &rec) {
    return ChartHistory{rec.total, rec.valid, rec.writeIndex, rec.buffer};
}
void SetTransferHistory(ProtectedStripChartRec &rec, const ChartHistory &h) {
    rec.total = h.total;
    rec.valid = h.valid;
    rec.writeIndex = h.writeIndex;
    rec.buffer = h.buffer;
}

// A history buffer's shape, checked against its handle: capacity (first
// size word) and row length (second size word of a two-dimensional one, 1
// otherwise). False for no buffer, negative sizes, an element size below 1,
// or rows that would reach past the handle.
struct BufferShape {
    UHandle h = nullptr;
    int32 capacity = 0;
    int32 rowLength = 1;
};
bool ShapeOf(uint32 slot, int32 dims, int32 elementSize, int32 elementOffset, BufferShape *shape) {
    UHandle h = HandleSlot::SlotValueToHandle(slot);
    if (!h || !*h || elementSize < 1 || elementOffset < 4 * dims) return false;
    const int64_t size = DSGetHandleSize(h);
    if (size < 4 * dims || elementOffset > size) return false;
    int32 words[2] = {0, 1};
    std::memcpy(words, *h, size_t(4 * dims));
    if (words[0] < 0 || words[1] < 0) return false;
    // Rows of no length yet (a two-dimensional chart never written) hold
    // nothing; otherwise every slot the capacity names lies in the handle.
    const int64_t slotBytes = int64_t(words[1]) * elementSize;
    if (words[0] > 0 && slotBytes > 0 && ChartHistoryUsable(h, elementOffset, slotBytes, nullptr) != words[0])
        return false;
    shape->h = h;
    shape->capacity = words[0];
    shape->rowLength = words[1];
    return true;
}

// Makes the transfer buffer the chart buffer's size with its size words,
// emptied. Returns mgNoErr or mgErrMemFull.
MgErr MatchTransferBuffer(ProtectedStripChartRec &rec, UHandle chartBuffer) {
    const int32 size = DSGetHandleSize(chartBuffer);
    UHandle h = HandleSlot::SlotValueToHandle(rec.buffer);
    if (!h) {
        h = DSNewHClr(size);
        if (!h) return mgErrMemFull;
        rec.buffer = HandleSlot::HandleToSlotValue(h);
    } else if (DSSetHandleSize(h, size) != mgNoErr) {
        return mgErrMemFull;
    }
    std::memcpy(*h, *chartBuffer, size_t(size < 8 ? size : 8));
    std::memcpy(&rec.capacity, *chartBuffer, size >= 4 ? 4 : 0);
    rec.valid = 0;
    rec.writeIndex = 0;
    return mgNoErr;
}

bool Threaded(const DataSpace *ds) { return ds->threadedApp != 0; }

// The writers' common part: checks, then accumulate(history) into the chart
// (unthreaded) or, under the record's mutex, into the transfer history. A
// writer reads the chart only to make a ring it does not have yet.
template <typename Accumulate>
MgErr WriteHistory(DataSpace *ds, int32 offset, int32 dims, int32 elementSize, int32 elementOffset,
                   Accumulate accumulate) {
    ChartRecords r;
    if (!r.Place(ds, offset)) return mgErrArg;
    if (!Threaded(ds)) {
        r.ReadChart();
        BufferShape chart;
        if (!ShapeOf(r.chart.buffer, dims, elementSize, elementOffset, &chart)) return mgErrArg;
        const MgErr err = accumulate(r.chart);
        r.StoreChart();
        return err;
    }
    const DCOTransferRec lockRec{0, r.MutexID(), 0};
    DCOTransferGuard lock(&lockRec);
    r.ReadTransfer();
    BufferShape transfer;
    if (!ShapeOf(r.transfer.buffer, dims, elementSize, elementOffset, &transfer)) {
        std::memcpy(&r.chart.buffer, r.Bytes() + offsetof(ChartHistory, buffer), sizeof r.chart.buffer);
        BufferShape chart;
        if (!ShapeOf(r.chart.buffer, dims, elementSize, elementOffset, &chart)) return mgErrArg;
        if (MatchTransferBuffer(r.transfer, chart.h) != mgNoErr) {
            r.StoreTransfer();
            return mgErrMemFull;
        }
    }
    ChartHistory h = TransferHistory(r.transfer);
    const MgErr err = accumulate(h);
    SetTransferHistory(r.transfer, h);
    r.StoreTransfer();
    return err;
}

// The history's dimension count from the chart's history type: a cluster
// whose fourth element is the buffer array, or that array itself. 0 when
// the type says neither.
int32 HistoryDims(ObjHeap panel, int32 chart) {
    const int32 id = *reinterpret_cast<const be32 *>(*reinterpret_cast<UHandle>(panel) + chart + kChartHistoryTypeAt);
    ConstTDPtr td = PanelTypeTD(panel, id);
    if (!td) return 0;
    td = SkipTypeDefPtr(td);
    if (TDTypeCode(td) == tdCluster) {
        if (TDReadI16(td, 4) < 4) return 0;
        td = SkipTypeDefPtr(NthTDPtr(td, 3));
    }
    if (TDTypeCode(td) != tdArray && TDTypeCode(td) != tdSubArray) return 0;
    return TDReadI16(td, 4);
}

// Moves n rows (1-D: values) of the transfer, the newest it holds, into the
// chart: the oldest first, in at most two runs of the transfer's ring.
MgErr MoveRows(ObjHeap panel, int32 chartObject, ChartHistory &chart, const ProtectedStripChartRec &t,
               const BufferShape &from, int32 dims, int32 n) {
    const int64_t rowBytes = int64_t(from.rowLength) * t.elementSize;
    const int32 start = (t.writeIndex - n + from.capacity) % from.capacity;
    const int32 first = n < from.capacity - start ? n : from.capacity - start;
    UPtr rows = *from.h + t.elementOffset;
    if (dims == 1) {
        VectorAccum(t.elementSize, t.elementOffset, rows + start * rowBytes, first, &chart);
        if (n > first) VectorAccum(t.elementSize, t.elementOffset, rows, n - first, &chart);
        return mgNoErr;
    }
    // Two dimensions: the rows, in order, as one array for SpectroAccum
    // (which also follows a change of row length).
    UHandle source = DSNewHandle(int32(t.elementOffset + int64_t(n) * rowBytes));
    if (!source) return mgErrMemFull;
    const int32 sizes[2] = {n, from.rowLength};
    std::memcpy(*source, sizes, sizeof sizes);
    rows = *from.h + t.elementOffset;
    std::memcpy(*source + t.elementOffset, rows + start * rowBytes, size_t(first * rowBytes));
    std::memcpy(*source + t.elementOffset + first * rowBytes, rows, size_t((n - first) * rowBytes));
    const MgErr err = SpectroAccum(t.elementSize, t.elementOffset, panel, chartObject, source, &chart, nullptr);
    DSDisposeHandle(source);
    return err;
}

}  // namespace

extern "C" MgErr InitDisposeProtectedStripChartRec(int32 offset, DataSpace *ds, int32 elementSize,
                                                   int32 elementOffset, int32 create) {
    ChartRecords r;
    if (!r.Place(ds, offset)) return mgErrArg;
    r.Read();
    if (!Threaded(ds)) {
        r.transfer = ProtectedStripChartRec{};
        r.StoreTransfer();
        r.StoreMutexID();
        return mgNoErr;
    }
    DCOTransferRec mutex{0, r.transfer.mutexID, 0};
    if (!create) {
        InitDisposeDCOOpDataFlags(&mutex, 0);
        if (UHandle h = HandleSlot::SlotValueToHandle(r.transfer.buffer)) DSDisposeHandle(h);
        r.transfer = ProtectedStripChartRec{};
        r.StoreTransfer();
        r.StoreMutexID();
        return mgNoErr;
    }
    // A record made before keeps its mutex and history.
    if (r.transfer.mutexID && DCOTransferMutex(r.transfer.mutexID)) return mgNoErr;
    r.transfer = ProtectedStripChartRec{};
    mutex.opRights = 0;
    if (InitDisposeDCOOpDataFlags(&mutex, 1) != mgNoErr) {
        r.StoreTransfer();
        r.StoreMutexID();
        return mgErrMemFull;
    }
    r.transfer.mutexID = mutex.opRights;
    r.transfer.elementSize = elementSize;
    r.transfer.elementOffset = elementOffset;
    UHandle chartBuffer = HandleSlot::SlotValueToHandle(r.chart.buffer);
    if (chartBuffer && *chartBuffer && MatchTransferBuffer(r.transfer, chartBuffer) != mgNoErr) {
        InitDisposeDCOOpDataFlags(&mutex, 0);
        r.transfer = ProtectedStripChartRec{};
        r.StoreTransfer();
        r.StoreMutexID();
        return mgErrMemFull;
    }
    r.StoreTransfer();
    r.StoreMutexID();
    return mgNoErr;
}

extern "C" MgErr WriteVectStripChartHistoryData(int32 elementSize, int32 elementOffset, int32 offset, int32,
                                                const void *data, int32 count, DataSpace *ds) {
    if (!data || count <= 0) return mgNoErr;
    return WriteHistory(ds, offset, 1, elementSize, elementOffset, [&](ChartHistory &h) -> MgErr {
        return MgErr(VectorAccum(elementSize, elementOffset, data, count, &h));
    });
}

extern "C" MgErr Write2DStripChartHistoryData(int32 elementSize, int32 elementOffset, int32 offset, int32,
                                              UHandle data, const void *options, DataSpace *ds) {
    if (!data || !*data || DSGetHandleSize(data) < 8) return mgNoErr;
    int32 sizes[2];
    std::memcpy(sizes, *data, sizeof sizes);
    if (sizes[0] <= 0 || sizes[1] <= 0) return mgNoErr;
    if (int64_t(elementOffset) + int64_t(sizes[0]) * sizes[1] * elementSize > DSGetHandleSize(data))
        return mgErrArg;
    return WriteHistory(ds, offset, 2, elementSize, elementOffset, [&](ChartHistory &h) -> MgErr {
        return SpectroAccum(elementSize, elementOffset, nullptr, 0, data, &h, options);
    });
}

extern "C" void GetTransferHistory(ObjHeap panel, int32 chart) {
    if (!gTransferServices.onUIThread()) return;
    const UHandle panelHandle = reinterpret_cast<UHandle>(panel);
    if (!panel || !*panel || chart <= 0 || GetObjSize(panel, chart) < kChartHistoryOffsetAt + 4) return;
    const UHandle dsh = HeapToDS(panelHandle);
    if (!dsh || !*dsh || DSGetHandleSize(dsh) < int32(sizeof(DataSpace))) return;
    DataSpace *ds = reinterpret_cast<DataSpace *>(*dsh);
    if (ds->magic != kMagicDATA || !Threaded(ds)) return;
    const int32 dims = HistoryDims(panel, chart);
    if (dims != 1 && dims != 2) return;
    const int32 offset = *reinterpret_cast<const be32 *>(*panelHandle + chart + kChartHistoryOffsetAt);

    ChartRecords r;
    if (!r.Place(ds, offset)) return;
    // Under the mutex the ring is taken out whole, a fresh empty one put in
    // its place (the chart's capacity when that changed), and the counts
    // zeroed; the chart is then written with the mutex released.
    ProtectedStripChartRec t;
    BufferShape from, to;
    {
        const DCOTransferRec lockRec{0, r.MutexID(), 0};
        DCOTransferGuard lock(&lockRec);
        r.Read();
        t = r.transfer;
        const bool usable = ShapeOf(t.buffer, dims, t.elementSize, t.elementOffset, &from) && from.capacity >= 1 &&
                            ShapeOf(r.chart.buffer, dims, t.elementSize, t.elementOffset, &to) &&
                            to.capacity >= 1 && t.valid >= 0 && t.valid <= from.capacity && t.writeIndex >= 0 &&
                            t.writeIndex < from.capacity;
        ProtectedStripChartRec &ring = r.transfer;
        if (usable && t.valid > 0) {
            ring.buffer = 0;
            if (MatchTransferBuffer(ring, from.capacity == to.capacity ? from.h : to.h) != mgNoErr)
                return;  // nothing changed: the points wait for the next move
        } else {
            t.valid = 0;
        }
        ring.total = 0;
        ring.valid = 0;
        ring.writeIndex = 0;
        r.StoreTransfer();
    }
    if (t.valid <= 0) return;

    const int32 n = t.valid < to.capacity ? t.valid : to.capacity;
    // Points written beyond what the transfer kept are counted; when the
    // chart's whole ring is rewritten its write index first moves on by
    // them, so that the newest point ends just before it as if every point
    // had been written to the chart.
    const int64_t surplus = int64_t(t.total) - n > 0 ? int64_t(t.total) - n : 0;
    ChartHistory &c = r.chart;
    ChartHistoryUsable(to.h, t.elementOffset, int64_t(to.rowLength) * t.elementSize, &c);
    const bool sameRows = dims == 1 || from.rowLength == to.rowLength;
    if (sameRows) {
        c.total = int32(uint32(c.total) + uint32(surplus));
        if (n == to.capacity) c.writeIndex = int32((c.writeIndex + surplus) % to.capacity);
    }
    if (MoveRows(panel, chart, c, t, from, dims, n) == mgNoErr && !sameRows && surplus > 0) {
        // The row length changed: the chart started afresh with these rows
        // from its first slot on; the skipped rows move them on.
        c.total = int32(uint32(c.total) + uint32(surplus));
        if (n == to.capacity) {
            const int32 shift = int32(surplus % to.capacity);
            RotateArray(shift, to.capacity, *to.h + t.elementOffset, int32(int64_t(from.rowLength) * t.elementSize));
            c.writeIndex = shift;
        }
    }
    r.StoreChart();
    DSDisposeHandle(from.h);
}
