// Default data: writing a type's default value into cleared storage, freeing
// or emptying the storage a value owns, and giving back spare memory of
// values that may be rebuilt later. Every other data operation and the data
// spaces use these walks.
#include <algorithm>
#include <vector>

#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbpath.h"
#include "types/datamgr.h"

static const char kDBSource[] = "defdata";

namespace {

constexpr uint8 kNoShrinkFlags = uint8((tdNoShrinkMask | tdDefaultInDFDSFlag) >> 8);

int32 DimCount(ConstTDPtr arrayTD) { return TDReadI16(arrayTD, 4); }
int32 DimSizeCode(ConstTDPtr arrayTD, int32 i) { return TDReadI32(arrayTD, 6 + 4 * i); }

// The size a dimension has in the default value: a fixed one its size, any
// other 0.
int32 DefaultDimSize(int32 sizeCode) { return TDSizeCodeIsFixed(sizeCode) ? (sizeCode & 0x7FFFFFFF) : 0; }

enum ArrayKind { kVariableArray, kBoundedArray, kFixedArray };

// Variable when a dimension is variable, fixed when every dimension is fixed,
// else bounded.
ArrayKind KindOfArray(ConstTDPtr arrayTD) {
    bool allFixed = true;
    for (int32 i = 0, n = DimCount(arrayTD); i < n; i++) {
        int32 code = DimSizeCode(arrayTD, i);
        if (code == kTDSizeVariable) return kVariableArray;
        if (!TDSizeCodeIsFixed(code)) allFixed = false;
    }
    return allFixed ? kFixedArray : kBoundedArray;
}

int32 ClampReport(int64 bytes) { return int32(std::min<int64>(bytes, INT32_MAX)); }

int16 LoadI16(const void *p) {
    int16 v;
    memcpy(&v, p, sizeof v);
    return v;
}

// The number of whole elements of elementSize bytes from first to the end of
// h; count is never trusted beyond what the block holds.
int32 ElementsInBlock(UHandle h, int32 first, int32 elementSize, int32 count) {
    int32 size = DSGetHandleSize(h);
    if (elementSize <= 0 || size <= first) return elementSize <= 0 ? count : 0;
    return std::min(count, (size - first) / elementSize);
}

// ---- Inflating ----

MgErr InflateNew(ConstTDPtr td, UPtr p);

MgErr InflateArray(ConstTDPtr td, UPtr p) {
    ConstTDPtr elt = ArrayElement(td);
    int32 n = DimCount(td);
    int32 capacity = 0;
    if (KindOfArray(td) != kVariableArray) {
        int32 cls = BoundedOrFixedArrayType(td);
        if (cls == kTDSizeFixedBit) return mgErrMemFull;
        capacity = cls & 0x7FFFFFFF;
    }
    int32 eltSize = DataSize(elt);
    if (int64(capacity) * eltSize >= kArrayByteLimit) return mgErrMemFull;
    // A variable array's fixed dimensions keep their sizes beside the empty
    // ones; sizes that fail the count rule could never be walked.
    std::vector<int32> sizes(static_cast<size_t>(n));
    for (int32 i = 0; i < n; i++) sizes[size_t(i)] = DefaultDimSize(DimSizeCode(td, i));
    if (NArrayElts(n, sizes.data()) < 0) return mgErrMemFull;
    int32 first = AlignDatum(elt, 4 * n);
    UHandle h = DSNewHClr(first + capacity * eltSize);
    if (!h) return mgErrMemFull;
    StoreHandleSlot(p, h);
    MoveBlock(sizes.data(), *h, 4 * n);
    if (DataShape(elt) == 0) return mgNoErr;
    // Inflating the elements makes other handles; h itself keeps its block.
    UPtr e = *h + first;
    for (int32 i = 0; i < capacity; i++, e += eltSize)
        if (MgErr err = InflateNew(elt, e)) return err;
    return mgNoErr;
}

// Writes the default of td into storage that is already cleared.
MgErr InflateNew(ConstTDPtr td, UPtr p) {
    for (;;) {
        uint8 code = TDTypeCode(td);
        switch (code) {
        case tdString:
        case tdStringKind33:
        case tdStringKind37: {
            int32 sizeCode = TDReadI32(td, 4);
            int32 capacity = sizeCode == kTDSizeVariable ? 0 : (sizeCode & 0x7FFFFFFF);
            if (int64(capacity) + 4 > kArrayByteLimit) return mgErrMemFull;
            UHandle h = DSNewHClr(4 + capacity);
            if (!h) return mgErrMemFull;
            // A fixed string always holds exactly its capacity.
            if (TDSizeCodeIsFixed(sizeCode)) StoreI32(*h, capacity);
            StoreHandleSlot(p, h);
            return mgNoErr;
        }
        case tdHandle: {
            UHandle h = AZNewHClr(0);
            if (!h) return mgErrMemFull;
            StoreHandleSlot(p, h);
            return mgNoErr;
        }
        case tdPath: {
            FPath path = FEmptyPath(nullptr);
            if (!path) return mgErrMemFull;
            StoreHandleSlot(p, reinterpret_cast<UHandle>(path));
            return mgNoErr;
        }
        case tdArray:
            return InflateArray(td, p);
        case tdCluster: {
            int32 count = TDReadI16(td, 4), offset = 0;
            for (int32 i = 0; i < count; i++) {
                ConstTDPtr e = NthTDPtr(td, i);
                offset = AlignDatum(e, offset);
                if (MgErr err = InflateNew(e, p + offset)) return err;
                offset += DataSize(e);
            }
            return mgNoErr;
        }
        case tdUnion:
            if (TDReadI16(td, 4) <= 0) return mgNoErr;
            td = NthTDPtr(td, 0);
            continue;
        case tdTypeDef:
            td = SkipTypeDefPtr(td);
            continue;
        case tdVariant:
            QB_ASSERT(TDReadI16(td, 4) == 1);
            return mgNoErr;
        case tdConnPane:
            QB_ASSERT(!"InflateDefData: a connector pane holds no data");
            return mgNoErr;
        default:
            return mgNoErr;
        }
    }
}

// ---- Deflating ----

int64 Deflate(ConstTDPtr td, UPtr start, UPtr end, bool dispose);

// The element count of the n-dimensional array h by its sizes; -1 when they
// are negative or too large.
int32 CurrentCount(int32 n, UHandle h) {
    if (DSGetHandleSize(h) < 4 * n) return 0;
    return NArrayElts(n, reinterpret_cast<const int32 *>(*h));
}

// Frees what the first count elements of the array h own.
int64 DeflateElements(ConstTDPtr elt, int32 n, UHandle h, int32 count) {
    if (count < 0) {
        QB_ASSERT(count >= 0);
        return 0;
    }
    int32 eltSize = DataSize(elt), first = AlignDatum(elt, 4 * n);
    count = ElementsInBlock(h, first, eltSize, count);
    int64 released = 0;
    UPtr e = *h + first;
    for (int32 i = 0; i < count; i++, e += eltSize) released += Deflate(elt, e, e + eltSize, true);
    return released;
}

int64 DeflateArray(ConstTDPtr td, UPtr p, bool dispose) {
    UHandle h = LoadHandleSlot(p);
    if (!h) return 0;
    ConstTDPtr elt = ArrayElement(td);
    int32 n = DimCount(td);
    ArrayKind kind = KindOfArray(td);
    int64 released = 0;
    if (DataShape(elt) != 0) {
        // A bounded or fixed array's elements were all inflated, those past
        // its current sizes too, so all of its capacity is freed.
        int32 count = CurrentCount(n, h);
        if (kind != kVariableArray) {
            int32 cls = BoundedOrFixedArrayType(td);
            if (cls != kTDSizeFixedBit) count = std::max(count, cls & 0x7FFFFFFF);
        }
        released = DeflateElements(elt, n, h, count);
    }
    int32 size = DSGetHandleSize(h);
    if (dispose) {
        DSDisposeHandle(h);
        StoreHandleSlot(p, nullptr);
        return released + size;
    }
    int32 first = AlignDatum(elt, 4 * n);
    switch (kind) {
    case kVariableArray:
        if (size != first) DSSetHSzClr(h, first);
        if (DSGetHandleSize(h) >= 4 * n)
            for (int32 i = 0; i < n; i++) StoreI32(*h + 4 * i, 0);
        released += std::max(0, size - DSGetHandleSize(h));
        break;
    case kFixedArray:
        if (size > first) ClearMem(*h + first, size - first);
        break;
    case kBoundedArray:
        // The fixed dimensions of a mixed array keep their sizes, as in the
        // default value; bounded ones become 0.
        if (size >= 4 * n)
            for (int32 i = 0; i < n; i++) StoreI32(*h + 4 * i, DefaultDimSize(DimSizeCode(td, i)));
        break;
    }
    return released;
}

// Walks the elements of a cluster, each bounded by end, with walk(element,
// start, end); returns the sum of what they report.
template <typename Walk>
int64 WalkCluster(ConstTDPtr td, UPtr start, UPtr end, Walk walk) {
    int64 released = 0;
    int32 count = TDReadI16(td, 4), offset = 0;
    for (int32 i = 0; i < count; i++) {
        ConstTDPtr e = NthTDPtr(td, i);
        offset = AlignDatum(e, offset);
        UPtr eStart = start + offset;
        if (eStart >= end) break;
        int32 size = DataSize(e);
        released += walk(e, eStart, std::min(end, eStart + size));
        offset += size;
    }
    return released;
}

// The member a union value's selector picks, or null when it picks none.
ConstTDPtr SelectedMember(ConstTDPtr td, UPtr start, UPtr end) {
    if (end - start < 2) return nullptr;
    int16 selector = LoadI16(start);
    if (selector < 0 || selector >= TDReadI16(td, 4)) return nullptr;
    return NthTDPtr(td, selector);
}

// Steps from a union to the member its selector picks, or from a type
// definition to the type it names, with end bounded by the outer value's
// size. Returns false when a union's selector picks no member.
bool StepInside(ConstTDPtr &td, UPtr start, UPtr &end) {
    end = std::min(end, start + DataSize(td));
    if (TDTypeCode(td) == tdTypeDef) {
        td = SkipTypeDefPtr(td);
        return true;
    }
    td = SelectedMember(td, start, end);
    return td != nullptr;
}

int64 Deflate(ConstTDPtr td, UPtr start, UPtr end, bool dispose) {
    for (;;) {
        if (start >= end) return 0;
        uint8 code = TDTypeCode(td);
        switch (code) {
        case tdString:
        case tdStringKind33:
        case tdStringKind37: {
            UHandle h = LoadHandleSlot(start);
            if (!h) return 0;
            int32 size = DSGetHandleSize(h);
            if (dispose) {
                DSDisposeHandle(h);
                StoreHandleSlot(start, nullptr);
                return size;
            }
            int32 sizeCode = TDReadI32(td, 4);
            if (sizeCode == kTDSizeVariable) {
                if (size != 4) DSSetHandleSize(h, 4);
                if (DSGetHandleSize(h) >= 4) StoreI32(*h, 0);
                return std::max(0, size - 4);
            }
            if (!TDSizeCodeIsFixed(sizeCode) && size >= 4) StoreI32(*h, 0);
            return 0;
        }
        case tdHandle: {
            UHandle h = LoadHandleSlot(start);
            if (!h) return 0;
            if (dispose) {
                AZDisposeHandle(h);
                StoreHandleSlot(start, nullptr);
            } else {
                AZSetHandleSize(h, 0);
            }
            return 0;
        }
        case tdPath: {
            FPath path = reinterpret_cast<FPath>(LoadHandleSlot(start));
            if (!path) return 0;
            if (dispose) {
                FDisposePath(path);
                StoreHandleSlot(start, nullptr);
            } else {
                FEmptyPath(path);
            }
            return 0;
        }
        case tdArray:
            return DeflateArray(td, start, dispose);
        case tdCluster:
            return WalkCluster(td, start, end, [dispose](ConstTDPtr e, UPtr s, UPtr x) {
                return Deflate(e, s, x, dispose);
            });
        case tdUnion:
        case tdTypeDef:
            if (!StepInside(td, start, end)) return 0;
            continue;
        case tdConnPane:
            QB_ASSERT(!"DeflateData: a connector pane holds no data");
            return 0;
        default:
            return 0;
        }
    }
}

// ---- Shrinking ----

// lift: the outermost descriptor's tdNoShrinkMask is ignored (ForceShrinkData).
int64 Shrink(ConstTDPtr td, UPtr start, UPtr end, bool lift = false) {
    for (;;) {
        const uint8 keep = lift ? uint8(kNoShrinkFlags & ~uint8(tdNoShrinkMask >> 8)) : kNoShrinkFlags;
        lift = false;
        if (start >= end || (TDFlagByte(td) & keep) != 0) return 0;
        uint8 code = TDTypeCode(td);
        switch (code) {
        case tdString:
        case tdStringKind33:
        case tdStringKind37: {
            UHandle h = LoadHandleSlot(start);
            if (!h || TDReadI32(td, 4) != kTDSizeVariable) return 0;
            int32 size = DSGetHandleSize(h);
            if (size < 5) return 0;
            DSSetHandleSize(h, 4);
            StoreI32(*h, 0);
            return size - 4;
        }
        case tdHandle: {
            UHandle h = LoadHandleSlot(start);
            if (!h) return 0;
            int32 size = AZGetHandleSize(h);
            if (size < 1) return 0;
            AZSetHandleSize(h, 0);
            return size;
        }
        case tdPath: {
            FPath path = reinterpret_cast<FPath>(LoadHandleSlot(start));
            if (!path) return 0;
            int32 size = PathSize(path);
            if (size <= 4) return 0;
            if (!FEmptyPath(path)) return 0;
            return size - PathSize(path);
        }
        case tdArray: {
            UHandle h = LoadHandleSlot(start);
            if (!h) return 0;
            ConstTDPtr elt = ArrayElement(td);
            int32 n = DimCount(td);
            bool firstVariable = n > 0 && DimSizeCode(td, 0) == kTDSizeVariable;
            int64 released = 0;
            if (DataShape(elt) != 0) {
                if (firstVariable) {
                    released = DeflateElements(elt, n, h, CurrentCount(n, h));
                } else {
                    int32 count = CurrentCount(n, h);
                    int32 eltSize = DataSize(elt), first = AlignDatum(elt, 4 * n);
                    count = count < 0 ? 0 : ElementsInBlock(h, first, eltSize, count);
                    UPtr e = *h + first;
                    for (int32 i = 0; i < count; i++, e += eltSize) released += Shrink(elt, e, e + eltSize);
                }
            }
            if (firstVariable) {
                int32 first = AlignDatum(elt, 4 * n), size = DSGetHandleSize(h);
                if (size > first && DSSetHandleSize(h, first) == mgNoErr) released += size - first;
                if (DSGetHandleSize(h) >= 4 * n)
                    for (int32 i = 0; i < n; i++) StoreI32(*h + 4 * i, 0);
            }
            return released;
        }
        case tdCluster:
            return WalkCluster(td, start, end, [](ConstTDPtr e, UPtr s, UPtr x) { return Shrink(e, s, x); });
        case tdUnion:
        case tdTypeDef:
            if (!StepInside(td, start, end)) return 0;
            continue;
        case tdConnPane:
            QB_ASSERT(!"ShrinkData: a connector pane holds no data");
            return 0;
        default:
            return 0;
        }
    }
}

}  // namespace

extern "C" MgErr InflateDefData(ConstTDPtr td, UPtr p) {
    ClearMem(p, DataSize(td));
    return InflateNew(td, p);
}

extern "C" int32 DeflateData(ConstTDPtr td, UPtr start, UPtr end) { return ClampReport(Deflate(td, start, end, true)); }

extern "C" int32 DeflateSubData(ConstTDPtr td, UPtr start, UPtr end) {
    return ClampReport(Deflate(td, start, end, false));
}

extern "C" int32 DeflateArrayData(ConstTDPtr elt, int32 n, UHandle h) {
    if (!h) return 0;
    return ClampReport(DeflateElements(elt, n, h, CurrentCount(n, h)));
}

extern "C" int32 ShrinkData(ConstTDPtr td, UPtr start, UPtr end) { return ClampReport(Shrink(td, start, end)); }

extern "C" int32 ForceShrinkData(ConstTDPtr td, UPtr start, UPtr end) {
    return ClampReport(Shrink(td, start, end, true));
}

extern "C" MgErr InflateDefData_Old(UHandle tdh, int32 tdOffset, UPtr p) {
    if (!tdh) return mgErrArg;
    return InflateDefData(*tdh + tdOffset, p);
}

extern "C" int32 DeflateData_Old(UHandle tdh, int32 tdOffset, UPtr start, UPtr end) {
    return tdh ? DeflateData(*tdh + tdOffset, start, end) : 0;
}

extern "C" int32 DeflateSubData_Old(UHandle tdh, int32 tdOffset, UPtr start, UPtr end) {
    return tdh ? DeflateSubData(*tdh + tdOffset, start, end) : 0;
}
