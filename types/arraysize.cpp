// Counting array elements and giving array and string handles a new element
// count: one routine decides (SetArraySizeFromTDPtr, or ResizeFlat for
// elements that own nothing), the rest of the family only work out the count
// and write the dimension words. Compiled code reaches them through the
// run-time routine table; the other typed-data routines call them directly.
#include <bit>
#include <cstring>

#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "types/arraysize_internal.h"
#include "types/datamgr.h"
#include "types/tdtable.h"

static const char kDBSource[] = "arraysize";

using namespace arraysize_detail;

namespace arraysize_detail {

SizesCopy::SizesCopy(int32 n, const int32 *sizes) {
    if (n > int32(sizeof fSmall / sizeof fSmall[0])) fBig.resize(size_t(n));
    for (int32 i = 0; i < n; i++) at(i) = sizes ? LoadI32(sizes + i) : 0;
}

int32 ArrayHandleCount(UHandle h, int32 n) {
    if (!h || n < 1 || DSGetHandleSize(h) < 4 * n) return 0;
    if (n == 1) return LoadI32(*h);
    return NArrayElts(n, reinterpret_cast<const int32 *>(*h));
}

}  // namespace arraysize_detail

namespace {

// The count rule over count values lying stride int32 words apart: their
// product, or -1 for a negative value or when the significant bits of the
// product so far and of the next value together pass 30.
int32 ProductByRule(int32 count, const int32 *values, int32 stride) {
    if (count < 1) return 0;
    int32 product = LoadI32(values);
    if (product < 0) return -1;
    for (int32 i = 1; i < count; i++) {
        int32 factor = LoadI32(values + i * stride);
        if (factor < 0) return -1;
        if (CeilLog2(product) + CeilLog2(factor) > 30) return -1;
        product *= factor;
    }
    return product;
}

// The numeric descriptor that describes elements of a numeric type code:
// enumerations and numbers with units are laid out as their plain numbers.
ConstTDPtr NumericEltTD(int32 code) {
    if (code >= tdInt8 && code <= tdComplexExt) return gTDTable[code];
    if (code >= tdEnumU8 && code <= tdEnumU32) return gTDTable[code - tdEnumU8 + tdUInt8];
    if (code >= tdUnitFloat32 && code <= tdUnitComplexExt) return gTDTable[code - tdUnitFloat32 + tdFloat32];
    return nullptr;
}

// Gives the flat handle in slot room for count elements of eltSize bytes
// after headerSize bytes (count -1 means 0), creating it when the slot is
// null; added bytes are cleared.
MgErr ResizeFlat(void *slot, int32 eltSize, int32 headerSize, int32 count) {
    if (count == -1) count = 0;
    if (!CountFits(count, eltSize) || headerSize < 0) return mgErrMemFull;
    int64 size = headerSize + int64(count) * eltSize;
    if (size > INT32_MAX) return mgErrMemFull;
    UHandle h = LoadHandleSlot(slot);
    if (!h) {
        h = DSNewHClr(int32(size));
        if (!h) return mgErrMemFull;
        StoreHandleSlot(slot, h);
        return mgNoErr;
    }
    return DSSetHSzClr(h, int32(size));
}

// The smaller of the first words of a and b; a null handle counts 0.
int32 SmallerLength(UHandle a, UHandle b) {
    int32 la = a ? LoadI32(*a) : 0;
    int32 lb = b ? LoadI32(*b) : 0;
    return la < lb ? la : lb;
}

// Per dimension the smaller of two sizes blocks; with one given, that one.
SizesCopy SmallerSizes(int32 n, const int32 *sizes1, const int32 *sizes2) {
    SizesCopy chosen(n, sizes1 ? sizes1 : sizes2);
    if (sizes1 && sizes2)
        for (int32 i = 0; i < n; i++) {
            int32 other = LoadI32(sizes2 + i);
            if (other < chosen[i]) chosen.at(i) = other;
        }
    return chosen;
}

void StoreSizes(UHandle h, int32 n, const SizesCopy &sizes) {
    for (int32 i = 0; i < n; i++) StoreI32(*h + 4 * i, sizes[i]);
}

// ArrayResize with the sizes already copied out of the caller's block; the
// product of no block is 0.
MgErr ResizeToSizes(ConstTDPtr elt, int32 n, void *slot, const SizesCopy &sizes, bool given) {
    int32 count = given ? NArrayElts(n, sizes.data()) : 0;
    if (count < 0) return mgErrMemFull;
    MgErr err = SetArraySizeFromTDPtr(elt, n, slot, count);
    if (err) return err;
    StoreSizes(LoadHandleSlot(slot), n, sizes);
    return mgNoErr;
}

MgErr ResizeVector(ConstTDPtr elt, void *slot, int32 length) {
    MgErr err = SetArraySizeFromTDPtr(elt, 1, slot, length);
    if (err) return err;
    StoreI32(*LoadHandleSlot(slot), length < 0 ? 0 : length);
    return mgNoErr;
}

// The flat 1-D resizes: nothing is resized when the handle already holds
// that count.
MgErr ResizeFlatVector(void *slot, int32 eltSize, int32 headerSize, int32 length) {
    if (headerSize < 4) {
        QB_ASSERT(headerSize >= 4);
        return mgErrArg;
    }
    UHandle h = LoadHandleSlot(slot);
    if (h && DSGetHandleSize(h) >= 4 && LoadI32(*h) == length && length >= 0) return mgNoErr;
    MgErr err = ResizeFlat(slot, eltSize, headerSize, length);
    if (err) return err;
    StoreI32(*LoadHandleSlot(slot), length < 0 ? 0 : length);
    return mgNoErr;
}

MgErr ResizeFlatArray(void *slot, int32 eltSize, int32 headerSize, int32 n, const SizesCopy &sizes,
                      bool given) {
    if (n < 1 || headerSize < 4 * n) {
        QB_ASSERT(n >= 1 && headerSize >= 4 * n);
        return mgErrArg;
    }
    int32 count = given ? NArrayElts(n, sizes.data()) : 0;
    if (count < 0) return mgErrMemFull;
    UHandle h = LoadHandleSlot(slot);
    if (!h || ArrayHandleCount(h, n) != count) {
        MgErr err = ResizeFlat(slot, eltSize, headerSize, count);
        if (err) return err;
    }
    StoreSizes(LoadHandleSlot(slot), n, sizes);
    return mgNoErr;
}

}  // namespace

extern "C" {

int32 CeilLog2(int32 x) {
    uint32 magnitude = x < 0 ? 0u - uint32(x) : uint32(x);
    return magnitude ? 32 - std::countl_zero(magnitude) : 0;
}

int32 NArrayElts(int32 n, const int32 *sizes) { return ProductByRule(n, sizes, 1); }

int32 NSubArrayElts(int32 n, const int32 *subSizes) { return ProductByRule(n, subSizes, 2); }

int32 NArrayBinwds(int32 n, const int32 *sizes) {
    if (n < 1) return 0;
    int32 last = LoadI32(sizes + n - 1);
    if (last < 0) return -1;
    int32 words = int32((int64(last) + 15) / 16);
    if (n == 1) return words;
    int32 rows = NArrayElts(n - 1, sizes);
    if (rows < 0 || CeilLog2(rows) + CeilLog2(words) > 30) return -1;
    return rows * words;
}

MgErr SetArraySizeFromTDPtr(ConstTDPtr elt, int32 n, void *slot, int32 count) {
    if (n < 1) {
        QB_ASSERT(n >= 1);
        return mgErrArg;
    }
    UHandle h = LoadHandleSlot(slot);
    // Sizes that break the count rule can come from a file: a descriptor's
    // fixed dimension beside a variable one gives its default those sizes.
    int32 current = ArrayHandleCount(h, n);
    if (current < 0) return mgErrArg;
    if (count == -1) count = 0;
    if (count < -1) return mgErrMemFull;
    int32 eltSize = DataSize(elt);
    if (!CountFits(count, eltSize)) return mgErrMemFull;
    int32 header = AlignDatum(elt, 4 * n);
    int64 size = header + int64(count) * eltSize;
    if (size > INT32_MAX) return mgErrMemFull;
    if (!h) {
        h = DSNewHClr(int32(size));
        if (!h) return mgErrMemFull;
        StoreHandleSlot(slot, h);
        return mgNoErr;
    }
    if (count > current) return DSSetHSzClr(h, int32(size));
    if (count < current) {
        if (DataShape(elt) != 0) {
            for (int32 i = count; i < current; i++) {
                UPtr e = *h + header + int64(i) * eltSize;
                DeflateData(elt, e, e + eltSize);
            }
        }
        return DSSetHandleSize(h, int32(size));
    }
    return mgNoErr;
}

MgErr SetArraySize(UHandle tdh, int32 tdOffset, int32 n, void *slot, int32 count) {
    return SetArraySizeFromTDPtr(TDAt(tdh, tdOffset), n, slot, count);
}

MgErr NumericArrayResize(int32 code, int32 n, void *slot, int32 count) {
    ConstTDPtr elt = NumericEltTD(code);
    if (!elt) {
        QB_ASSERT(!"NumericArrayResize: not a numeric type code");
        return mgErrArg;
    }
    return SetArraySizeFromTDPtr(elt, n, slot, count);
}

MgErr SetArraySzAndInflateNewElt(UHandle tdh, int32 tdOffset, int32 n, void *slot, int32 count) {
    ConstTDPtr elt = TDAt(tdh, tdOffset);
    int32 before = ArrayHandleCount(LoadHandleSlot(slot), n);
    MgErr err = SetArraySizeFromTDPtr(elt, n, slot, count);
    if (err || DataShape(elt) == 0) return err;
    // The added elements are cleared bytes; flat ones are already their
    // defaults.
    UHandle h = LoadHandleSlot(slot);
    int32 header = AlignDatum(elt, 4 * n), eltSize = DataSize(elt);
    for (int32 i = before < 0 ? 0 : before; i < count; i++) {
        err = InflateDefData(elt, *h + header + int64(i) * eltSize);
        if (err) return err;
    }
    return mgNoErr;
}

MgErr ArrayResize(ConstTDPtr elt, int32 n, void *slot, const int32 *sizes) {
    return ResizeToSizes(elt, n, slot, SizesCopy(n, sizes), sizes != nullptr);
}

MgErr ArrayResize_Old(UHandle tdh, int32 tdOffset, int32 n, void *slot, const int32 *sizes) {
    return ArrayResize(TDAt(tdh, tdOffset), n, slot, sizes);
}

MgErr ArrayResize2_Old(UHandle tdh, int32 tdOffset, int32 n, void *slot, const int32 *sizes1,
                       const int32 *sizes2) {
    return ResizeToSizes(TDAt(tdh, tdOffset), n, slot, SmallerSizes(n, sizes1, sizes2),
                         sizes1 || sizes2);
}

MgErr VectorResize(ConstTDPtr elt, void *slot, UHandle lengthOf) {
    return ResizeVector(elt, slot, lengthOf ? LoadI32(*lengthOf) : 0);
}

MgErr VectorResize_Old(UHandle tdh, int32 tdOffset, void *slot, UHandle lengthOf) {
    return VectorResize(TDAt(tdh, tdOffset), slot, lengthOf);
}

MgErr VectorResize2_Old(UHandle tdh, int32 tdOffset, void *slot, UHandle a, UHandle b) {
    return ResizeVector(TDAt(tdh, tdOffset), slot, SmallerLength(a, b));
}

MgErr FlatHandleResize(void *slot, int32 eltSize, int32 headerSize, int32 count) {
    return ResizeFlat(slot, eltSize, headerSize, count);
}

MgErr FlatVectorResize(void *slot, int32 eltSize, int32 headerSize, UHandle lengthOf) {
    return ResizeFlatVector(slot, eltSize, headerSize, lengthOf ? LoadI32(*lengthOf) : 0);
}

MgErr FlatVectorResize2(void *slot, int32 eltSize, int32 headerSize, UHandle a, UHandle b) {
    return ResizeFlatVector(slot, eltSize, headerSize, SmallerLength(a, b));
}

MgErr FlatArrayResize(void *slot, int32 eltSize, int32 headerSize, int32 n, const int32 *sizes) {
    return ResizeFlatArray(slot, eltSize, headerSize, n, SizesCopy(n, sizes), sizes != nullptr);
}

MgErr FlatArrayResize2(void *slot, int32 eltSize, int32 headerSize, int32 n, const int32 *sizes1,
                       const int32 *sizes2) {
    return ResizeFlatArray(slot, eltSize, headerSize, n, SmallerSizes(n, sizes1, sizes2),
                           sizes1 || sizes2);
}

MgErr LStrResize(void *slot, int32 length) {
    MgErr err = ResizeFlat(slot, 1, 4, length);
    if (err) return err;
    StoreI32(*LoadHandleSlot(slot), length < 0 ? 0 : length);
    return mgNoErr;
}

}  // extern "C"
