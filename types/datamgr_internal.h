// Pieces shared by the copy engine (copydata.cpp) and the converting copy
// (copyconvert.cpp): reading array and string descriptors, the length word
// of a bounded or fixed string, the room of a bounded or fixed array handle,
// and the element loop of a variable array.
#pragma once

#include "platform/manager.h"
#include "platform/qbmemory.h"
#include "types/datamgr.h"
#include "types/typedesc.h"

namespace datamgr_detail {

// The size code of dimension i of an array or sub-array descriptor (its
// dimension count is ArrayDims of types/typedesc.h).
inline int32 DimSizeCode(ConstTDPtr td, int32 i) { return TDReadI32(td, 6 + 4 * i); }

// The size code of a string or path descriptor.
inline int32 StringSizeCode(ConstTDPtr td) { return TDReadI32(td, 4); }

// Sets the length word of a bounded or fixed string handle whose first n
// text bytes are in place: a fixed string is padded with zeros to its
// capacity and holds all of it, a bounded one holds the n bytes.
inline void SetBndFixLength(UHandle dst, int32 n, int32 capacity, int32 sizeCode) {
    if (TDSizeCodeIsFixed(sizeCode)) {
        ClearMem(*dst + 4 + n, capacity - n);
        StoreI32(*dst, capacity);
    } else {
        StoreI32(*dst, n);
    }
}

// The elements a bounded or fixed array handle has room for: 0 without a
// handle, -1 when it is too small for its dimension words and the gap
// before the first element. A type whose elements take no bytes has room
// for any count.
inline int32 RoomInHandle(UHandle h, int32 eltOffset, int32 eltSize, int32 capacity) {
    if (!h) return 0;
    int32 bytes = DSGetHandleSize(h) - eltOffset;
    if (bytes < 0) return -1;
    return eltSize > 0 ? bytes / eltSize : capacity;
}

// Where the elements of an array handle start and how far apart they lie.
struct ElementLayout {
    int32 offset;  // of the first element
    int32 size;    // of each element
};

// Sizes the n-dimensional variable array in dstSlot (elements of dstElt) like
// the array handle src, then copies each element of src with
// copyOne(source element, destination element). A null src leaves an empty
// array. Returns: mgNoErr; the error of the resize or of the first element
// that fails.
template <typename CopyOne>
MgErr CopyVariableElements(ConstTDPtr dstElt, int32 n, UHandle src, ElementLayout from, void *dstSlot,
                           ElementLayout to, CopyOne copyOne) {
    if (MgErr err = ArrayResize(dstElt, n, dstSlot, src ? reinterpret_cast<const int32 *>(*src) : nullptr))
        return err;
    if (!src) return mgNoErr;
    int32 count = NArrayElts(n, reinterpret_cast<const int32 *>(*src));
    UHandle dst = LoadHandleSlot(dstSlot);
    for (int32 i = 0; i < count; i++)
        if (MgErr err = copyOne(*src + from.offset + int64(i) * from.size, *dst + to.offset + int64(i) * to.size))
            return err;
    return mgNoErr;
}

}  // namespace datamgr_detail
