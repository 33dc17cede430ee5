// The whole-array primitives that compiled VIs call through the run-time
// routine table: sub-array records, transpose, rotate, reverse, reshape and
// initialise. Elements are moved as blocks; only elements that own storage
// are visited one by one.
#include <algorithm>
#include <cstring>

#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "types/arraysize_internal.h"
#include "types/datamgr.h"
#include "types/dataview.h"

static const char kDBSource[] = "arrayprims";

using namespace arraysize_detail;

namespace {

// Copies one element; the common sizes become single moves.
inline void CopyElt(UPtr dst, const uint8 *src, int32 size) {
    switch (size) {
    case 1: *dst = *src; break;
    case 2: memcpy(dst, src, 2); break;
    case 4: memcpy(dst, src, 4); break;
    case 8: memcpy(dst, src, 8); break;
    case 16: memcpy(dst, src, 16); break;
    default: memcpy(dst, src, size_t(size)); break;
    }
}

// Exchanges two elements that do not overlap.
inline void SwapElts(UPtr a, UPtr b, int32 size) {
    uint8 tmp[64];
    while (size > 0) {
        int32 piece = size < int32(sizeof tmp) ? size : int32(sizeof tmp);
        memcpy(tmp, a, size_t(piece));
        memcpy(a, b, size_t(piece));
        memcpy(b, tmp, size_t(piece));
        a += piece;
        b += piece;
        size -= piece;
    }
}

void ReverseElts(UPtr data, int64 count, int32 size) {
    for (int64 i = 0, j = count - 1; i < j; i++, j--) SwapElts(data + i * size, data + j * size, size);
}

// The scratch handle's element count by its own two size words; -1 when it
// is too small to have them.
int32 ScratchCount(UHandle scratch) {
    if (DSGetHandleSize(scratch) < 8) return -1;
    return NArrayElts(2, reinterpret_cast<const int32 *>(*scratch));
}

}  // namespace

extern "C" {

MgErr MakeSubArray(UHandle h, void *record, int32 n, int32 firstOffset, int32 eltSize) {
    UPtr r = static_cast<UPtr>(record);
    if (n < 1) {
        QB_ASSERT(n >= 1);
        return mgErrArg;
    }
    ClearMem(r, 4 + 8 * n);
    if (!h) return mgNoErr;
    DataViewId id = DataViewFor(h, firstOffset);
    if (id == kNullDataView) return mgErrMemFull;
    memcpy(r, &id, sizeof id);
    // Strides from the innermost dimension outwards.
    int64 stride = eltSize;
    for (int32 i = n - 1; i >= 0; i--) {
        int32 size = LoadI32(*h + 4 * i);
        StoreI32(r + 4 + 8 * i, size);
        StoreI32(r + 8 + 8 * i, int32(stride));
        stride *= size;
    }
    return mgNoErr;
}

MgErr TransposeArray(UHandle h, void *scratchSlot, int32 eltSize, int32 headerSize) {
    if (!h) return mgNoErr;
    if (headerSize < 8 || eltSize < 0) {
        QB_ASSERT(headerSize >= 8 && eltSize >= 0);
        return mgErrArg;
    }
    int32 rows = LoadI32(*h), cols = LoadI32(*h + 4);
    if (rows < 2 || cols < 2) {
        StoreI32(*h, cols);
        StoreI32(*h + 4, rows);
        return mgNoErr;
    }
    int64 dataBytes = int64(rows) * cols * eltSize;
    int64 total = headerSize + dataBytes;
    if (total > INT32_MAX) return mgErrMemFull;
    if (DSGetHandleSize(h) < total) {
        QB_ASSERT(!"TransposeArray: the array handle is smaller than its sizes say");
        return mgErrArg;
    }
    UHandle scratch = LoadHandleSlot(scratchSlot);
    if (!scratch) {
        scratch = DSNewHandle(int32(total));
        if (!scratch) return mgErrMemFull;
        StoreHandleSlot(scratchSlot, scratch);
    } else if (ScratchCount(scratch) != int64(rows) * cols || DSGetHandleSize(scratch) < total) {
        MgErr err = DSSetHandleSize(scratch, int32(total));
        if (err) return err;
    }
    StoreI32(*scratch, cols);
    StoreI32(*scratch + 4, rows);
    const uint8 *src = *h + headerSize;
    UPtr dst = *scratch + headerSize;
    // Source rows are read in order; each lands in one destination column.
    for (int32 i = 0; i < rows; i++)
        for (int32 j = 0; j < cols; j++)
            CopyElt(dst + (int64(j) * rows + i) * eltSize, src + (int64(i) * cols + j) * eltSize, eltSize);
    MoveBlock(dst, *h + headerSize, int32(dataBytes));
    StoreI32(*h, cols);
    StoreI32(*h + 4, rows);
    if (dataBytes > 0x4000 && DSSetHandleSize(scratch, 8) == mgNoErr) {
        StoreI32(*scratch, 0);
        StoreI32(*scratch + 4, 0);
    }
    return mgNoErr;
}

MgErr RotateArray(int32 n, int32 count, void *data, int32 eltSize) {
    if (eltSize <= 0) {
        QB_ASSERT(eltSize > 0);
        return mgErrArg;
    }
    if (count <= 1) return mgNoErr;
    int32 m = n % count;
    if (m == 0) return mgNoErr;
    // Rotating towards higher indices by `right` places.
    int64 right = m > 0 ? m : int64(count) + m;
    int64 left = count - right;
    UPtr p = static_cast<UPtr>(data);
    int64 saved = std::min(right, left) * eltSize;
    if (saved <= INT32_MAX) {
        if (UHandle tmp = DSNewHandle(int32(saved))) {
            if (right <= left) {
                // The last `right` elements go to the front.
                MoveBlock(p + left * eltSize, *tmp, int32(saved));
                MoveBlock(p, p + right * eltSize, int32(left * eltSize));
                MoveBlock(*tmp, p, int32(saved));
            } else {
                // The first `left` elements go to the end.
                MoveBlock(p, *tmp, int32(saved));
                MoveBlock(p + left * eltSize, p, int32(right * eltSize));
                MoveBlock(*tmp, p + right * eltSize, int32(saved));
            }
            DSDisposeHandle(tmp);
            return mgNoErr;
        }
    }
    // No memory for the smaller part: the same rotation by three reversals.
    ReverseElts(p, count, eltSize);
    ReverseElts(p, right, eltSize);
    ReverseElts(p + right * eltSize, left, eltSize);
    return mgNoErr;
}

int32 ReverseArray(int32 count, void *data, int32 eltSize) {
    if (count > 1 && eltSize > 0) ReverseElts(static_cast<UPtr>(data), count, eltSize);
    return count;
}

MgErr ReshapeArray(UHandle tdh, int32 tdOffset, void *srcSlot, void *dstSlot, int32 srcDims,
                   int32 dstDims, const int32 *newSizes) {
    UHandle src = LoadHandleSlot(srcSlot), dst = LoadHandleSlot(dstSlot);
    if (!src || !dst || srcDims < 1 || dstDims < 1) {
        QB_ASSERT(src && dst && srcDims >= 1 && dstDims >= 1);
        return mgErrArg;
    }
    ConstTDPtr elt = TDAt(tdh, tdOffset);
    SizesCopy sizes(dstDims, newSizes);
    bool same = src == dst;
    int32 srcCount = NArrayElts(srcDims, reinterpret_cast<const int32 *>(*src));
    // One handle holds one array: its old count is the source's, whatever
    // its words would say read with the other dimension count.
    int32 oldCount = same ? srcCount : NArrayElts(dstDims, reinterpret_cast<const int32 *>(*dst));
    int32 newCount = NArrayElts(dstDims, sizes.data());
    int32 eltSize = DataSize(elt);
    if (srcCount < 0 || oldCount < 0 || newCount < 0 || !CountFits(newCount, eltSize)) return mgErrMemFull;
    int32 srcOff = AlignDatum(elt, 4 * srcDims), dstOff = AlignDatum(elt, 4 * dstDims);
    int64 newBytes = dstOff + int64(newCount) * eltSize;
    if (newBytes > INT32_MAX) return mgErrMemFull;
    if (newBytes > DSGetHandleSize(dst)) {
        MgErr err = DSSetHSzClr(dst, int32(newBytes));
        if (err) return err;
    }
    int32 keep = std::min(newCount, srcCount);
    bool owning = DataShape(elt) != 0;
    auto dstElt = [&](int32 i) { return *dst + dstOff + int64(i) * eltSize; };
    auto srcElt = [&](int32 i) { return *src + srcOff + int64(i) * eltSize; };
    MgErr err = mgNoErr;
    if (same) {
        // The kept elements stay; when the dimension words change in number
        // they move to where the new words end.
        if (owning)
            for (int32 i = keep; i < srcCount; i++) DeflateData(elt, srcElt(i), srcElt(i) + eltSize);
        if (srcOff != dstOff && keep > 0) MoveBlock(srcElt(0), dstElt(0), int32(int64(keep) * eltSize));
        for (int32 i = 0; i < dstDims; i++) StoreI32(*dst + 4 * i, sizes[i]);
        if (!owning) ClearMem(dstElt(keep), int32(newBytes - (dstOff + int64(keep) * eltSize)));
    } else {
        for (int32 i = 0; i < dstDims; i++) StoreI32(*dst + 4 * i, sizes[i]);
        if (owning) {
            for (int32 i = 0; i < keep && !err; i++) {
                // Past the old count the storage is cleared bytes, which a
                // bounded or fixed part cannot be copied into.
                if (i >= oldCount) err = InflateDefData(elt, dstElt(i));
                if (!err) err = CopyData(elt, srcElt(i), dstElt(i));
            }
            for (int32 i = keep; i < oldCount; i++) DeflateData(elt, dstElt(i), dstElt(i) + eltSize);
        } else {
            if (keep > 0) MoveBlock(srcElt(0), dstElt(0), int32(int64(keep) * eltSize));
            ClearMem(dstElt(keep), int32(newBytes - (dstOff + int64(keep) * eltSize)));
        }
    }
    if (owning)
        for (int32 i = keep; i < newCount && !err; i++) err = InflateDefData(elt, dstElt(i));
    if (newBytes < DSGetHandleSize(dst)) {
        MgErr shrinkErr = DSSetHandleSize(dst, int32(newBytes));
        if (!err) err = shrinkErr;
    }
    return err;
}

MgErr InitArray(UHandle tdh, int32 tdOffset, const void *eltValue, void *slot, int32 dims,
                const int32 *sizes) {
    if (dims < 1) {
        QB_ASSERT(dims >= 1);
        return mgErrArg;
    }
    ConstTDPtr elt = TDAt(tdh, tdOffset);
    SizesCopy counts(dims, sizes);
    for (int32 i = 0; i < dims; i++)
        if (counts[i] < 0) counts.at(i) = 0;
    int32 count = NArrayElts(dims, counts.data());
    if (count < 0) return mgErrMemFull;
    int32 before = ArrayHandleCount(LoadHandleSlot(slot), dims);
    MgErr err = SetArraySizeFromTDPtr(elt, dims, slot, count);
    if (err) return err;
    UHandle h = LoadHandleSlot(slot);
    for (int32 i = 0; i < dims; i++) StoreI32(*h + 4 * i, counts[i]);
    int32 eltSize = DataSize(elt);
    UPtr first = *h + AlignDatum(elt, 4 * dims);
    if (DataShape(elt) != 0) {
        for (int32 i = 0; i < count; i++) {
            UPtr e = first + int64(i) * eltSize;
            // Added elements are cleared bytes until they get their defaults.
            if (i >= before && (err = InflateDefData(elt, e)) != mgNoErr) return err;
            if ((err = CopyData(elt, eltValue, e)) != mgNoErr) return err;
        }
        return mgNoErr;
    }
    int64 total = int64(count) * eltSize;
    if (total == 0) return mgNoErr;
    // One element, then the filled part copied onto the next, doubling.
    MoveBlock(eltValue, first, eltSize);
    for (int64 filled = eltSize; filled < total;) {
        int64 chunk = std::min(filled, total - filled);
        MoveBlock(first, first + filled, int32(chunk));
        filled += chunk;
    }
    return mgNoErr;
}

}  // extern "C"
