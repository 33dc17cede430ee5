// Chart history accumulation: new values appended to a chart's circular
// history buffer, one value or block at a time (VectorAccum) or row by row
// (SpectroAccum), and the default of the graph service a row-length change
// asks for. Used by the panel transfers and the chart properties.
#include "types/chartaccum.h"

#include <algorithm>
#include <cstring>

#include "platform/bigendian.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "types/datamgr.h"

static const char kDBSource[] = "chartaccum";

namespace chart_accum_defaults {
// Without the graph layer there is no scale to fit.
MgErr fitRowScale(ObjHeap, int32) { return mgNoErr; }
}  // namespace chart_accum_defaults

QB_HOOK_DEFINE(ChartAccumServices, ChartAccum, QB_CHART_ACCUM_SERVICES, chart_accum_defaults)

namespace {

// The words of a chart object (big-endian, as the panel heap keeps them)
// that a row-length change resets: the int32 at byte 64 and the flag that
// marks the plot to be redrawn from the history.
constexpr int32 kGraphRowResetWordAt = 64;
constexpr uint32 kGraphRowLengthChanged = 0x100000;

int32 LoadWord(const uint8 *p) {
    int32 v;
    memcpy(&v, p, sizeof v);
    return v;
}
void StoreWord(uint8 *p, int32 v) { memcpy(p, &v, sizeof v); }

// Adds n to the history's total, which counts on (modulo 2^32) for as long
// as the chart is written.
void AddTotal(ChartHistory *history, int64 n) {
    history->total = int32(uint32(history->total) + uint32(uint64(n)));
}

// Copies bytes from src to dst; single small values byte by byte.
void CopyValues(uint8 *dst, const uint8 *src, int64 bytes) {
    if (bytes <= 8) {
        for (int64 i = 0; i < bytes; i++) dst[i] = src[i];
    } else {
        MoveBlock(src, dst, int32(bytes));
    }
}

// The number of slots of slotBytes each that the buffer may be written in:
// its capacity (first size word) when the handle holds that many slots
// from offset on, else 0. The history's indices are reset when they do not
// name a slot (write index) or a count of slots (valid count) of it.
int32 UsableCapacity(UHandle buffer, int32 offset, int64 slotBytes, ChartHistory *history) {
    int32 capacity = 0;
    if (buffer && *buffer && offset >= 4 && slotBytes > 0 && DSGetHandleSize(buffer) >= offset) {
        capacity = LoadWord(*buffer);
        if (capacity < 0 || capacity > (DSGetHandleSize(buffer) - offset) / slotBytes) capacity = 0;
    }
    if (capacity < 1 || history->writeIndex < 0 || history->writeIndex >= capacity || history->valid < 0 ||
        history->valid > capacity) {
        history->writeIndex = 0;
        history->valid = 0;
    }
    return capacity;
}

// Ends an accumulation of n new slots into a buffer of capacity slots,
// the write index already at the first of them.
void Advance(ChartHistory *history, int32 n, int32 capacity) {
    AddTotal(history, n);
    history->writeIndex = int32((int64(history->writeIndex) + n) % capacity);
    history->valid = int32(std::min<int64>(int64(history->valid) + n, capacity));
}

// The capacity of a two-dimensional buffer (of at least 8 bytes) when its
// rows of the current length lie inside the handle; else 0.
int64 FittingCapacity(UHandle buffer, int32 offset, int32 elementSize) {
    const int64 capacity = LoadWord(*buffer), oldRowBytes = int64(LoadWord(*buffer + 4)) * elementSize;
    const int64 room = int64(DSGetHandleSize(buffer)) - offset;
    if (capacity < 0 || oldRowBytes < 0 || room < 0) return 0;
    return oldRowBytes == 0 || capacity <= room / oldRowBytes ? capacity : 0;
}

// Gives a two-dimensional history rows of length bytes: the buffer resized
// for its capacity of them, the history emptied and, with a heap, the
// chart told and its scale fitted. A capacity that the buffer does not hold
// at its old row length is taken as 0.
MgErr ChangeRowLength(UHandle buffer, int32 offset, int32 length, int32 elementSize, ObjHeap heap,
                      int32 graph, ChartHistory *history) {
    const int64 capacity = FittingCapacity(buffer, offset, elementSize);
    const int64 rowBytes = int64(length) * elementSize;
    if (capacity > (kArrayByteLimit - 1 - offset) / rowBytes) return mgErrMemFull;
    if (DSSetHandleSize(buffer, int32(offset + capacity * rowBytes)) != mgNoErr) return mgErrMemFull;
    StoreWord(*buffer, int32(capacity));
    StoreWord(*buffer + 4, length);
    history->total = history->valid = history->writeIndex = 0;
    if (!heap) return mgNoErr;
    if (GetObjSize(heap, graph) < kGraphRowResetWordAt + 4) {
        QB_ASSERT(!"SpectroAccum: the graph object is too short for a chart");
        return mgNoErr;
    }
    uint8 *object = reinterpret_cast<uint8 *>(*heap) + graph;
    *reinterpret_cast<be32 *>(object + kGraphRowResetWordAt) = 0;
    ube32 &flags = *reinterpret_cast<ube32 *>(object);
    flags = flags | kGraphRowLengthChanged;
    return gChartAccumServices.fitRowScale(heap, graph);
}

}  // namespace

extern "C" {

int32 VectorAccum(int32 elementSize, int32 elementOffset, const void *values, int32 count,
                  ChartHistory *history) {
    if (!history || !values || count <= 0 || elementSize <= 0) return 0;
    UHandle buffer = HandleSlot::SlotValueToHandle(history->buffer);
    const int32 capacity = UsableCapacity(buffer, elementOffset, elementSize, history);
    if (capacity < 1) {
        AddTotal(history, count);
        return 0;
    }
    const uint8 *src = static_cast<const uint8 *>(values);
    int64 a = count;
    if (a > capacity) {
        // Only the newest capacity values fit.
        const int64 skipped = a - capacity;
        history->writeIndex = int32((history->writeIndex + skipped) % capacity);
        AddTotal(history, skipped);
        src += skipped * elementSize;
        a = capacity;
    }
    const int32 w = history->writeIndex;
    const int64 m = std::min<int64>(a, capacity - w);
    uint8 *slots = *buffer + elementOffset;
    CopyValues(slots + int64(w) * elementSize, src, m * elementSize);
    if (m < a) CopyValues(slots, src + m * elementSize, (a - m) * elementSize);
    Advance(history, int32(a), capacity);
    return 0;
}

MgErr SpectroAccum(int32 elementSize, int32 elementOffset, ObjHeap heap, int32 graph, UHandle source,
                   ChartHistory *history, const void *options) {
    if (!history || !source || !*source || elementSize <= 0 || DSGetHandleSize(source) < 8) return mgNoErr;
    const int32 r0 = LoadWord(*source), r1 = LoadWord(*source + 4);
    if (r0 <= 0 || r1 <= 0) return mgNoErr;
    const int64 sourceRowBytes = int64(r1) * elementSize;
    if (elementOffset < 8 || elementOffset > DSGetHandleSize(source) ||
        r0 > (DSGetHandleSize(source) - elementOffset) / sourceRowBytes) {
        QB_ASSERT(!"SpectroAccum: the source array is shorter than its sizes");
        return mgErrArg;
    }
    bool columns = false;
    if (options) {
        const int32 word = LoadWord(static_cast<const uint8 *>(options) + kSpectroOptionsWordAt);
        columns = (word & kSpectroColumnsBit) != 0;
    }
    int64 n = columns ? r1 : r0;
    const int32 length = columns ? r0 : r1;
    const int64 rowBytes = int64(length) * elementSize;

    UHandle buffer = HandleSlot::SlotValueToHandle(history->buffer);
    if (!buffer || !*buffer || DSGetHandleSize(buffer) < 8) return mgNoErr;
    if (LoadWord(*buffer + 4) != length) {
        if (MgErr err = ChangeRowLength(buffer, elementOffset, length, elementSize, heap, graph, history))
            return err;
    }
    const int32 capacity = UsableCapacity(buffer, elementOffset, rowBytes, history);
    if (capacity < 1) {
        AddTotal(history, n);
        return mgNoErr;
    }
    int64 skipped = 0;
    if (n > capacity) {
        // Only the newest capacity rows fit.
        skipped = n - capacity;
        AddTotal(history, skipped);
        history->writeIndex = int32((history->writeIndex + skipped) % capacity);
        n = capacity;
    }
    const int32 w = history->writeIndex;
    uint8 *rows = *buffer + elementOffset;
    const uint8 *data = *source + elementOffset;
    if (!columns) {
        const uint8 *src = data + skipped * rowBytes;
        const int64 m = std::min<int64>(n, capacity - w);
        MoveBlock(src, rows + w * rowBytes, int32(m * rowBytes));
        if (m < n) MoveBlock(src + m * rowBytes, rows, int32((n - m) * rowBytes));
    } else {
        // History row i is source column skipped + i, read down the rows.
        const int64 stride = sourceRowBytes;
        for (int64 i = 0; i < n; i++) {
            uint8 *dst = rows + ((w + i) % capacity) * rowBytes;
            const uint8 *src = data + (skipped + i) * elementSize;
            for (int32 j = 0; j < length; j++) CopyValues(dst + int64(j) * elementSize, src + j * stride, elementSize);
        }
    }
    Advance(history, int32(n), capacity);
    return mgNoErr;
}

int32 ChartHistoryUsable(UHandle buffer, int32 elementOffset, int64 slotBytes, ChartHistory *history) {
    ChartHistory none{};
    return UsableCapacity(buffer, elementOffset, slotBytes, history ? history : &none);
}

}  // extern "C"
