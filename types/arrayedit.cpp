// AdjustArray (types/arrayedit.h): the new array is laid out element by
// element from the old one, each new index mapped back to the old index
// it keeps or to a new element.
#include "types/arrayedit.h"

#include <cstring>
#include <vector>

#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "types/datamgr.h"

namespace {

constexpr int64_t kMaxElements = int64_t(1) << 30;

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
