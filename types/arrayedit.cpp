// The array editors (types/arrayedit.h): AdjustArray lays the new array out
// element by element from the old one, each new index mapped back to the old
// index it keeps or to a new element; AdjustArrayDims changes the number of
// dimensions in place; ReplaceArraySubset pastes a whole array into a block
// of another. Every count and byte product is taken in 64 bits before it is
// held against the 2^30 limit.
#include "types/arrayedit.h"

#include <cstring>
#include <vector>

#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "types/datamgr.h"

namespace {

constexpr int64_t kMaxElements = int64_t(1) << 30;

// The sizes of the n-dimensional array h (element size e) and their product.
// False when a size is negative, the product or its bytes reach 2^30, or the
// handle is shorter than its sizes and elements.
bool ReadSizes(UHandle h, int32 n, ConstTDPtr elt, int32 e, std::vector<int32> &size, int64_t &count) {
    if (!h || !*h || n < 1 || e < 0 || int64_t(DSGetHandleSize(h)) < 4 * int64_t(n)) return false;
    size.resize(size_t(n));
    std::memcpy(size.data(), *h, 4 * size_t(n));
    count = 1;
    for (int32 s : size) {
        if (s < 0) return false;
        count *= s;
        if (count >= kMaxElements || count * e >= kMaxElements) return false;
    }
    return AlignDatum(elt, 4 * n) + count * e <= DSGetHandleSize(h);
}

}  // namespace

int32 AdjustArray(ConstTDPtr td, UHandle h, int32 *start, int32 *count, const void *fill) {
    if (!td || !h || !*h || TDTypeCode(td) != tdArray) return 2;
    const int32 dims = TDReadI16(td, 4);
    const ConstTDPtr elt = ArrayElement(td);
    const int32 e = DataSize(elt);
    const int32 head = AlignDatum(elt, 4 * dims);
    if (dims < 1 || e <= 0 || DSGetHandleSize(h) < 4 * dims) return 2;
    std::vector<int32> size(static_cast<size_t>(dims)), next(static_cast<size_t>(dims));
    std::memcpy(size.data(), *h, size_t(4 * dims));
    int32 direction = 0;
    for (int32 d = 0; d < dims && !direction; d++) direction = count[d] > 0 ? 1 : count[d] < 0 ? -1 : 0;
    int64_t oldTotal = 1, newTotal = 1;
    for (int32 d = 0; d < dims; d++) {
        if (size[d] < 0) return 2;
        if (direction) {
            start[d] = start[d] < 0 ? 0 : start[d] > size[d] ? size[d] : start[d];
            if (direction < 0) {
                if (count[d] > 0) count[d] = 0;
                if (count[d] < start[d] - size[d]) count[d] = start[d] - size[d];
            } else if (count[d] < 0) {
                count[d] = 0;
            }
        }
        const int64_t n = int64_t(size[d]) + count[d];
        if (n < 0) return 2;
        next[d] = int32(n > INT32_MAX ? INT32_MAX : n);
        oldTotal *= size[d];
        newTotal *= n;
        if (newTotal >= kMaxElements || newTotal * e >= kMaxElements) return 2;
    }
    if (DSGetHandleSize(h) < head + oldTotal * e) return 2;
    const bool flat = DataIsFixedSize(elt) != 0;

    // The new elements in a scratch block; the old ones that stay are moved
    // there as bytes (their handles move with them), the others freed.
    std::vector<uint8> fresh(size_t(newTotal * e), 0);
    std::vector<uint8> kept(size_t(oldTotal), 0), made(size_t(newTotal), 0);
    std::vector<int32> index(static_cast<size_t>(dims), 0);
    int32 err = 0;
    for (int64_t k = 0; k < newTotal; k++) {
        int64_t old = 0;
        bool isNew = false;
        for (int32 d = 0; d < dims; d++) {
            int64_t i = index[size_t(d)];
            if (count[d] > 0 && i >= start[d]) {
                if (i < int64_t(start[d]) + count[d]) isNew = true;
                else i -= count[d];
            } else if (count[d] < 0 && i >= start[d]) {
                i -= count[d];
            }
            old = old * size[d] + i;
        }
        uint8 *dst = fresh.data() + k * e;
        if (isNew) {
            made[size_t(k)] = 1;
            if (flat) {
                if (fill) std::memcpy(dst, fill, size_t(e));
            } else {
                const MgErr r = fill ? CopyData(elt, fill, dst) : InflateDefData(elt, dst);
                if (r && !err) err = r;
            }
        } else {
            std::memcpy(dst, *h + head + old * e, size_t(e));
            kept[size_t(old)] = 1;
        }
        for (int32 d = dims - 1; d >= 0; d--) {
            if (++index[size_t(d)] < next[d]) break;
            index[size_t(d)] = 0;
        }
    }
    const int32 newSize = int32(head + newTotal * e);
    if (newSize > DSGetHandleSize(h) && DSSetHandleSize(h, newSize) != mgNoErr) {
        // Only what was made here is freed; the moved elements still belong
        // to the old array, which stays as it was.
        if (!flat)
            for (int64_t k = 0; k < newTotal; k++)
                if (made[size_t(k)]) DeflateData(elt, fresh.data() + k * e, fresh.data() + (k + 1) * e);
        return 2;
    }
    if (!flat)
        for (int64_t k = 0; k < oldTotal; k++)
            if (!kept[size_t(k)]) DeflateData(elt, *h + head + k * e, *h + head + (k + 1) * e);
    if (newSize < DSGetHandleSize(h)) (void)DSSetHandleSize(h, newSize);
    if (newTotal) std::memcpy(*h + head, fresh.data(), size_t(newTotal * e));
    std::memcpy(*h, next.data(), size_t(4 * dims));
    return err ? err : 0;
}

int32 AdjustArrayDims(ConstTDPtr elt, UHandle h, int32 oldDims, int32 newDims) {
    if (!elt || oldDims < 1 || newDims < 1 || newDims > kMaxElements / 4) return 2;
    const int32 e = DataSize(elt);
    std::vector<int32> size;
    int64_t count = 0;
    if (!ReadSizes(h, oldDims, elt, e, size, count)) return 2;
    const int32 oldHead = AlignDatum(elt, 4 * oldDims), newHead = AlignDatum(elt, 4 * newDims);
    const int64_t bytes = count * e;
    if (newHead + bytes >= kMaxElements) return 2;
    std::vector<int32> next(static_cast<size_t>(newDims));
    if (newDims > oldDims) {
        // The old sizes become the last ones, the new leading ones 1 (0 for
        // an empty array, which stays empty).
        for (int32 d = 0; d < newDims - oldDims; d++) next[size_t(d)] = count ? 1 : 0;
        for (int32 d = 0; d < oldDims; d++) next[size_t(newDims - oldDims + d)] = size[size_t(d)];
        if (DSSetHandleSize(h, int32(newHead + bytes)) != mgNoErr) return 2;
        if (bytes) std::memmove(*h + newHead, *h + oldHead, size_t(bytes));
        std::memcpy(*h, next.data(), 4 * size_t(newDims));
        std::memset(*h + 4 * newDims, 0, size_t(newHead - 4 * newDims));
        return 0;
    }
    // The last newDims sizes stay; the elements past what they cover are
    // the array's own and are freed before the handle is cut.
    int64_t kept = count ? 1 : 0;
    for (int32 d = 0; d < newDims; d++) {
        next[size_t(d)] = count ? size[size_t(oldDims - newDims + d)] : 0;
        kept *= next[size_t(d)];
    }
    if (!DataIsFixedSize(elt))
        for (int64_t k = kept; k < count; k++) DeflateData(elt, *h + oldHead + k * e, *h + oldHead + (k + 1) * e);
    if (kept) std::memmove(*h + newHead, *h + oldHead, size_t(kept * e));
    std::memcpy(*h, next.data(), 4 * size_t(newDims));
    (void)DSSetHandleSize(h, int32(newHead + kept * e));
    return 0;
}

int32 AdjustArrayDims_Old(UHandle tdh, int32 tdOffset, UHandle h, int32 oldDims, int32 newDims) {
    if (!tdh || !*tdh || tdOffset < 0 || tdOffset >= DSGetHandleSize(tdh)) return 2;
    return AdjustArrayDims(*tdh + tdOffset, h, oldDims, newDims);
}

MgErr ReplaceArraySubset(ConstTDPtr td, UHandle dst, const int32 *start, UHandle src) {
    if (!td || !start || TDTypeCode(td) != tdArray) return mgErrArg;
    const int32 dims = TDReadI16(td, 4);
    const ConstTDPtr elt = ArrayElement(td);
    const int32 e = DataSize(elt);
    std::vector<int32> dstSize, srcSize;
    int64_t dstCount = 0, srcCount = 0;
    if (!ReadSizes(dst, dims, elt, e, dstSize, dstCount) || !ReadSizes(src, dims, elt, e, srcSize, srcCount))
        return mgErrArg;
    // Sizes and starts may come from a property write: the source must fit
    // at the starts in every dimension, or nothing is written.
    for (int32 d = 0; d < dims; d++)
        if (start[d] < 0 || int64_t(start[d]) + srcSize[size_t(d)] > dstSize[size_t(d)]) return mgErrArg;
    if (srcCount == 0 || dst == src) return mgNoErr;
    const int32 head = AlignDatum(elt, 4 * dims);
    const bool flat = DataIsFixedSize(elt) != 0;
    // Rows of the last dimension are copied whole; the index walks the
    // others.
    const int32 row = srcSize[size_t(dims - 1)];
    std::vector<int32> index(static_cast<size_t>(dims), 0);
    MgErr err = mgNoErr;
    for (int64_t done = 0; done < srcCount; done += row) {
        int64_t to = 0, from = 0;
        for (int32 d = 0; d < dims; d++) {
            to = to * dstSize[size_t(d)] + start[d] + index[size_t(d)];
            from = from * srcSize[size_t(d)] + index[size_t(d)];
        }
        UPtr out = *dst + head + to * e;
        const uint8 *in = *src + head + from * e;
        if (flat) {
            std::memmove(out, in, size_t(int64_t(row) * e));
        } else {
            for (int32 k = 0; k < row; k++) {
                const MgErr r = CopyData(elt, in + int64_t(k) * e, out + int64_t(k) * e);
                if (r && !err) err = r;
            }
        }
        for (int32 d = dims - 2; d >= 0; d--) {
            if (++index[size_t(d)] < srcSize[size_t(d)]) break;
            index[size_t(d)] = 0;
        }
    }
    return err;
}

const void *PtrMin(const void *a, const void *b) {
    return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b) ? a : b;
}
