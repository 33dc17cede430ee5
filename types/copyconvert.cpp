// Converting typed values into storage of a different but compatible type:
// numbers between representations, enumerations by item text, strings into
// string views and back, arrays and sub-array views with element
// conversion, clusters and unions member by member. Used by panel data, the
// data manager and every caller that moves a value across a type change.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/numeric.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "types/datamgr.h"
#include "types/datamgr_internal.h"
#include "types/dataview.h"
#include "types/tdcompare.h"

static const char kDBSource[] = "copyconvert";

using namespace datamgr_detail;

namespace {

bool IsNumberCode(uint8 code) { return code >= 1 && code <= 30; }
bool IsEnumCode(uint8 code) { return code >= tdEnumU8 && code <= tdEnumU32; }

// The capacity a size code allows: its size for a bounded or fixed code,
// any length for a variable one.
int32 SizeCodeLimit(int32 sizeCode) { return sizeCode == kTDSizeVariable ? 0x7FFFFFFF : sizeCode & 0x7FFFFFFF; }

// An incompatible pair of types is the caller's broken invariant.
MgErr Incompatible(const char *what) {
    DBAssert(kDBSource, __LINE__, what);
    return mgErrArg;
}

// Converts one number between the numeric codes s and d (bit 0x10 already
// cleared). 64-bit integers and the float types meet through binary128,
// which holds every 64-bit integer exactly.
void ConvertNumber(int32 s, const void *src, int32 d, void *dst) {
    bool s64 = s == numInt64 || s == numUInt64, d64 = d == numInt64 || d == numUInt64;
    bool sInt = s >= numInt8 && s <= numUInt64, dInt = d >= numInt8 && d <= numUInt64;
    if (!((s64 && !dInt) || (d64 && !sInt))) {
        ConvertNum(s, src, d, dst);
        return;
    }
    floatExt x;
    if (s == numInt64) {
        x = floatExt(LoadNum<int64>(src));
    } else if (s == numUInt64) {
        x = floatExt(LoadNum<uint64>(src));
    } else {
        uint8 ext[sizeof(floatExt)];
        ConvertNum(s, src, numFloatExt, ext);  // a complex source gives its real part
        x = LoadExt(ext);
    }
    if (d == numInt64) {
        StoreNum<int64>(dst, RoundToInt<int64>(x));
    } else if (d == numUInt64) {
        StoreNum<uint64>(dst, RoundToInt<uint64>(x));
    } else {
        uint8 ext[sizeof(floatExt)];
        StoreExt(ext, x);
        ConvertNum(numFloatExt, ext, d, dst);  // a complex destination gets imaginary part 0
    }
}

// Item i of an enumeration descriptor (a Pascal string inside it).
ConstPStr EnumItem(ConstTDPtr td, int32 i) {
    ConstPStr item = td + 6;
    while (i-- > 0) item += 1 + item[0];
    return item;
}

MgErr ConvertNumbers(ConstTDPtr srcTD, ConstTDPtr dstTD, const void *src, void *dst) {
    uint8 s = TDTypeCode(srcTD), d = TDTypeCode(dstTD);
    if (IsEnumCode(d)) {
        int32 dstCount = TDReadI16(dstTD, 4);
        uint16 v;
        ConvertNumber(s & ~0x10, src, numUInt16, &v);
        uint16 result;
        if (IsEnumCode(s) && EnumConflict(srcTD, dstTD)) {
            // The items are matched by their text.
            int32 srcCount = TDReadI16(srcTD, 4);
            if (v >= srcCount) {
                result = 0;
            } else {
                int32 found = LookupEnum(EnumItem(srcTD, v), dstTD);
                result = found >= 0 ? uint16(found) : v < dstCount ? v : 0;
            }
        } else {
            result = v < dstCount ? v : 0;
        }
        ConvertNum(numUInt16, &result, d & ~0x10, dst);
        return mgNoErr;
    }
    if (s == d) MoveBlock(src, dst, NumSize(s));
    else ConvertNumber(s & ~0x10, src, d & ~0x10, dst);
    return mgNoErr;
}

// Writes a string view of the string handle h: its bytes from offset 4, its
// length limited to limit.
MgErr MakeStringView(UHandle h, int32 limit, void *view) {
    uint8 *v = static_cast<uint8 *>(view);
    DataViewId id = kNullDataView;
    int32 length = 0;
    if (h) {
        id = DataViewFor(h, 4);
        if (id == kNullDataView) return mgErrMemFull;
        length = std::min(std::clamp(LoadI32(*h), 0, std::max(DSGetHandleSize(h) - 4, 0)), limit);
    }
    StoreI32(v, int32(id));
    StoreI32(v + 4, length);
    StoreI32(v + 8, 1);
    return mgNoErr;
}

// A string view into a bounded or fixed string: as CopyBndFixString from a
// source of the view's bytes, except that a capacity mismatch is
// mgErrMemFull.
MgErr CopyViewToBndFixString(const void *view, void *dstSlot, int32 sizeCode) {
    int32 capacity = sizeCode & 0x7FFFFFFF;
    UHandle dst = LoadHandleSlot(dstSlot);
    if ((dst ? DSGetHandleSize(dst) - 4 : 0) != capacity) return mgErrMemFull;
    if (!dst) return CopyBndFixString(nullptr, dstSlot, sizeCode);
    const uint8 *v = static_cast<const uint8 *>(view);
    UHandle viewed = nullptr;
    int32 offset = 0, length = 0;
    if (DataViewGet(LoadI32(v), &viewed, &offset))
        length = std::clamp(LoadI32(v + 4), 0, std::max(DSGetHandleSize(viewed) - offset, 0));
    int32 n = std::min(capacity, length);
    if (n) MoveBlock(*viewed + offset, *dst + 4, n);
    SetBndFixLength(dst, n, capacity, sizeCode);
    return mgNoErr;
}

// Where the elements of a source lie: the address of the first one and the
// byte stride of each dimension.
struct ElementGrid {
    const uint8 *base = nullptr;
    std::vector<int32> counts;
    std::vector<int64> strides;
};

// The grid of an array handle's elements.
ElementGrid ArrayGrid(ConstTDPtr arrayTD, UHandle h) {
    int32 n = ArrayDims(arrayTD);
    ConstTDPtr elt = ArrayElement(arrayTD);
    ElementGrid g;
    g.counts.assign(size_t(n), 0);
    g.strides.assign(size_t(n), 0);
    if (!h) return g;
    g.base = *h + AlignDatum(elt, 4 * n);
    int64 stride = DataSize(elt);
    for (int32 i = n - 1; i >= 0; i--) {
        g.counts[size_t(i)] = LoadI32(*h + 4 * i);
        g.strides[size_t(i)] = stride;
        stride *= std::max(g.counts[size_t(i)], 0);
    }
    return g;
}

// The grid a sub-array view names. A view whose elements would reach
// outside its handle's block is refused (false).
bool ViewGrid(ConstTDPtr viewTD, const void *view, ElementGrid *g) {
    int32 n = ArrayDims(viewTD);
    const uint8 *v = static_cast<const uint8 *>(view);
    g->counts.assign(size_t(n), 0);
    g->strides.assign(size_t(n), 0);
    g->base = nullptr;
    UHandle h = nullptr;
    int32 offset = 0;
    if (!DataViewGet(LoadI32(v), &h, &offset)) return true;  // a null view: no elements
    int64 low = 0, high = DataSize(ArrayElement(viewTD));
    bool empty = false;
    for (int32 i = 0; i < n; i++) {
        int32 count = LoadI32(v + 4 + 8 * i);
        int32 stride = LoadI32(v + 8 + 8 * i);
        if (count < 0) return false;
        if (count == 0) empty = true;
        g->counts[size_t(i)] = count;
        g->strides[size_t(i)] = stride;
        int64 reach = int64(count > 0 ? count - 1 : 0) * stride;
        if (reach < 0) low += reach;
        else high += reach;
    }
    if (!empty && (offset + low < 0 || offset + high > DSGetHandleSize(h))) return false;
    g->base = *h + offset;
    return true;
}

// True when the grid's elements lie back to back in row-major order.
bool GridIsContiguous(const ElementGrid &g, int32 eltSize) {
    int64 expected = eltSize;
    for (size_t i = g.counts.size(); i-- > 0;) {
        if (g.counts[i] > 1 && g.strides[i] != expected) return false;
        expected *= g.counts[i];
    }
    return true;
}

int64 GridCount(const ElementGrid &g) {
    int64 total = 1;
    for (int32 c : g.counts) total = std::min<int64>(total * std::max(c, 0), kArrayByteLimit);
    return total;
}

// Converts the grid's elements into the array handle h of element type
// dstElt, whose dimension words are already set: elements are matched by
// their indexes, destination elements outside the source's counts get their
// defaults. Stops at the first error.
MgErr ConvertByIndex(ConstTDPtr srcElt, const ElementGrid &g, ConstTDPtr dstElt, int32 n, UHandle h) {
    std::vector<int32> sizes(static_cast<size_t>(n));
    for (int32 i = 0; i < n; i++) sizes[size_t(i)] = LoadI32(*h + 4 * i);
    int32 total = NArrayElts(n, sizes.data());
    if (total <= 0) return mgNoErr;
    int32 dstOffset = AlignDatum(dstElt, 4 * n), dstSize = DataSize(dstElt);
    std::vector<int32> index(size_t(n), 0);
    for (int32 k = 0; k < total; k++) {
        bool inside = g.base != nullptr;
        int64 at = 0;
        for (int32 i = 0; i < n && inside; i++) {
            if (index[size_t(i)] >= g.counts[size_t(i)]) inside = false;
            at += index[size_t(i)] * g.strides[size_t(i)];
        }
        UPtr d = *h + dstOffset + int64(k) * dstSize;
        MgErr err = inside ? CopyDataConvert(srcElt, dstElt, g.base + at, d) : ResetToDefaultData(dstElt, d);
        if (err) return err;
        for (int32 i = n - 1; i >= 0; i--) {
            if (++index[size_t(i)] < sizes[size_t(i)]) break;
            index[size_t(i)] = 0;
        }
    }
    return mgNoErr;
}

// Converts the grid's elements into the array slot of type dstTD: a variable
// destination takes the grid's counts, a bounded one at most its sizes, a
// fixed one exactly its sizes.
MgErr ConvertGridIntoArray(ConstTDPtr srcElt, const ElementGrid &g, ConstTDPtr dstTD, void *dstSlot) {
    int32 n = ArrayDims(dstTD);
    ConstTDPtr dstElt = ArrayElement(dstTD);
    int32 dstOffset = AlignDatum(dstElt, 4 * n), dstSize = DataSize(dstElt);
    int32 capacityClass = BoundedOrFixedArrayType(dstTD);
    std::vector<int32> sizes(static_cast<size_t>(n));
    if (capacityClass == kTDSizeVariable) {
        if (MgErr err = ArrayResize(dstElt, n, dstSlot, g.base ? g.counts.data() : nullptr)) return err;
        if (!g.base) return mgNoErr;
    } else {
        if (capacityClass == kTDSizeFixedBit) return mgErrMemFull;
        int32 capacity = capacityClass & 0x7FFFFFFF;
        UHandle h = LoadHandleSlot(dstSlot);
        int32 room = h ? (dstSize > 0 ? (DSGetHandleSize(h) - dstOffset) / dstSize : capacity) : 0;
        if (room != capacity) return mgErrMemFull;
        if (!h) {  // capacity 0: only the dimension words
            h = DSNewHClr(dstOffset);
            if (!h) return mgErrMemFull;
            StoreHandleSlot(dstSlot, h);
        }
        for (int32 i = 0; i < n; i++) {
            int32 code = DimSizeCode(dstTD, i);
            int32 limit = code & 0x7FFFFFFF;
            sizes[size_t(i)] = TDSizeCodeIsFixed(code) ? limit : std::min(limit, g.base ? g.counts[size_t(i)] : 0);
        }
        MoveBlock(sizes.data(), *h, 4 * n);
    }
    return ConvertByIndex(srcElt, g, dstElt, n, LoadHandleSlot(dstSlot));
}

// The count a view of the dimension of size code sizeCode takes from a
// source dimension of the given size: a fixed dimension its size (the
// source must be as large), a bounded one at most its size, a variable one
// the source's size.
bool ViewCount(int32 sizeCode, int32 sourceSize, int32 *count) {
    if (TDSizeCodeIsFixed(sizeCode)) {
        *count = sizeCode & 0x7FFFFFFF;
        return sourceSize >= *count;
    }
    *count = sizeCode == kTDSizeVariable ? sourceSize : std::min(sizeCode, sourceSize);
    return true;
}

// Writes a sub-array view of type viewTD over the grid (whose base lies in
// handle h at byte offset offset, or null).
MgErr WriteView(ConstTDPtr viewTD, const ElementGrid &g, UHandle h, int32 offset, void *dst) {
    int32 n = ArrayDims(viewTD);
    uint8 *v = static_cast<uint8 *>(dst);
    ClearMem(v, DataSize(viewTD));
    if (!h) return mgNoErr;
    std::vector<int32> counts(static_cast<size_t>(n));
    for (int32 i = 0; i < n; i++)
        if (!ViewCount(DimSizeCode(viewTD, i), g.counts[size_t(i)], &counts[size_t(i)]))
            return Incompatible("CopyDataConvert: a fixed view dimension is larger than its source");
    DataViewId id = DataViewFor(h, offset);
    if (id == kNullDataView) return mgErrMemFull;
    StoreI32(v, int32(id));
    for (int32 i = 0; i < n; i++) {
        StoreI32(v + 4 + 8 * i, counts[size_t(i)]);
        StoreI32(v + 8 + 8 * i, int32(g.strides[size_t(i)]));
    }
    return mgNoErr;
}

// An array or a sub-array view into a sub-array view.
MgErr ConvertIntoView(ConstTDPtr srcTD, ConstTDPtr dstTD, const void *src, void *dst) {
    if (ArrayDims(srcTD) != ArrayDims(dstTD))
        return Incompatible("CopyDataConvert: sub-array of another dimension count");
    if (TDTypeCode(srcTD) == tdArray) {
        UHandle h = LoadHandleSlot(src);
        ElementGrid g = ArrayGrid(srcTD, h);
        return WriteView(dstTD, g, h, h ? AlignDatum(ArrayElement(srcTD), 4 * ArrayDims(srcTD)) : 0, dst);
    }
    ElementGrid g;
    UHandle h = nullptr;
    int32 offset = 0;
    const uint8 *s = static_cast<const uint8 *>(src);
    DataViewGet(LoadI32(s), &h, &offset);
    int32 n = ArrayDims(srcTD);
    g.counts.resize(size_t(n));
    g.strides.resize(size_t(n));
    for (int32 i = 0; i < n; i++) {
        g.counts[size_t(i)] = LoadI32(s + 4 + 8 * i);
        g.strides[size_t(i)] = LoadI32(s + 8 + 8 * i);
    }
    return WriteView(dstTD, g, h, offset, dst);
}

// A sub-array view into an array.
MgErr ConvertViewIntoArray(ConstTDPtr srcTD, ConstTDPtr dstTD, const void *src, void *dstSlot) {
    int32 n = ArrayDims(dstTD);
    if (ArrayDims(srcTD) != n) return Incompatible("CopyDataConvert: array of another dimension count");
    ConstTDPtr srcElt = ArrayElement(srcTD), dstElt = ArrayElement(dstTD);
    ElementGrid g;
    if (!ViewGrid(srcTD, src, &g)) return mgErrArg;
    int32 eltSize = DataSize(dstElt);
    if (g.base && DataShape(dstElt) == 0 && (CompareTD(srcElt, dstElt) & ~tdCmpRepresentation) == 0 &&
        BoundedOrFixedArrayType(dstTD) == kTDSizeVariable && GridIsContiguous(g, eltSize)) {
        // Flat elements back to back: one block.
        if (MgErr err = ArrayResize(dstElt, n, dstSlot, g.counts.data())) return err;
        UHandle h = LoadHandleSlot(dstSlot);
        MoveBlock(g.base, *h + AlignDatum(dstElt, 4 * n), int32(GridCount(g) * eltSize));
        return mgNoErr;
    }
    return ConvertGridIntoArray(srcElt, g, dstTD, dstSlot);
}

MgErr ConvertCluster(ConstTDPtr srcTD, ConstTDPtr dstTD, const uint8 *src, uint8 *dst) {
    int32 count = TDReadI16(srcTD, 4);
    if (TDReadI16(dstTD, 4) != count) return Incompatible("CopyDataConvert: clusters of different sizes");
    ConstTDPtr s = srcTD + 6, d = dstTD + 6;
    int32 srcOffset = 0, dstOffset = 0;
    for (int32 i = 0; i < count; i++, s = NextTDPtr(s), d = NextTDPtr(d)) {
        srcOffset = AlignDatum(s, srcOffset);
        dstOffset = AlignDatum(d, dstOffset);
        if (MgErr err = CopyDataConvert(s, d, src + srcOffset, dst + dstOffset)) return err;
        srcOffset += DataSize(s);
        dstOffset += DataSize(d);
    }
    return mgNoErr;
}

MgErr ConvertUnion(ConstTDPtr srcTD, ConstTDPtr dstTD, const uint8 *src, uint8 *dst) {
    int32 count = TDReadI16(srcTD, 4);
    if (TDReadI16(dstTD, 4) != count) return Incompatible("CopyDataConvert: unions of different sizes");
    int16 selector = LoadNum<int16>(src);
    if (selector < 0 || selector >= count) return mgNoErr;
    ConstTDPtr s = NthTDPtr(srcTD, selector), d = NthTDPtr(dstTD, selector);
    if (LoadNum<int16>(dst) != selector && DataShape(dstTD) != 0) {
        // The other member's storage goes, and the member is made anew.
        int32 size = DataSize(dstTD);
        DeflateData(dstTD, dst, dst + size);
        ClearMem(dst, size);
        if (MgErr err = InflateDefData(d, dst)) return err;
    }
    return CopyDataConvert(s, d, src, dst);
}

// The difference bits of wrappers that forbid copying their bytes.
constexpr int32 kWrapperForbidden = tdCmpFamilyCode | tdCmpNumeric | tdCmpIncompatible | tdCmpDimensions |
                                    tdCmpFixedSize | tdCmpElementCount;

}  // namespace

extern "C" {

MgErr CopyDataConvert(ConstTDPtr srcTD, ConstTDPtr dstTD, const void *srcv, void *dstv) {
    srcTD = SkipTypeDefPtr(srcTD);
    dstTD = SkipTypeDefPtr(dstTD);
    const uint8 *src = static_cast<const uint8 *>(srcv);
    uint8 *dst = static_cast<uint8 *>(dstv);
    uint8 s = TDTypeCode(srcTD), d = TDTypeCode(dstTD);
    if (IsNumberCode(s) && IsNumberCode(d)) return ConvertNumbers(srcTD, dstTD, src, dst);
    // Every string layout converts, the 0x33 kind included.
    if (IsStringLayoutCode(s)) {
        if (d == tdStringView) {
            if (s != tdString) return Incompatible("CopyDataConvert: string kind into a view");
            return MakeStringView(LoadHandleSlot(src), SizeCodeLimit(StringSizeCode(dstTD)), dst);
        }
        if (d != s) return Incompatible("CopyDataConvert: string into another type");
        int32 sizeCode = StringSizeCode(dstTD);
        if (sizeCode == kTDSizeVariable) return CopyString(LoadHandleSlot(src), dst);
        return CopyBndFixString(LoadHandleSlot(src), dst, sizeCode);
    }
    if (s == tdStringView) {
        if (d != tdStringView && d != tdString) return Incompatible("CopyDataConvert: view into another kind");
        int32 sizeCode = StringSizeCode(dstTD);
        if (d == tdStringView) {
            MoveBlock(src, dst, 12);
            StoreI32(dst + 4, std::min(LoadI32(dst + 4), SizeCodeLimit(sizeCode)));
            return mgNoErr;
        }
        if (sizeCode == kTDSizeVariable) return CopySString(src, dst);
        return CopyViewToBndFixString(src, dst, sizeCode);
    }
    switch (s) {
    case tdBoolean:
    case tdBooleanOld:
    case tdCString:
    case tdPascalString:
    case tdCode80:
    case tdCode81:
    case tdInner4:
        // Booleans and the 4-byte kinds without content: their bytes.
        if (d != s) return Incompatible("CopyDataConvert: another type code");
        MoveBlock(src, dst, DataSize(srcTD));
        return mgNoErr;
    case tdHandle:
        if (d != tdHandle || TDReadI16(srcTD, 4) != TDReadI16(dstTD, 4))
            return Incompatible("CopyDataConvert: handles of different kinds");
        return CopyHandle(LoadHandleSlot(src), dst);
    case tdPath:
        if (d != tdPath) return Incompatible("CopyDataConvert: path into another type");
        return CopyPath(LoadHandleSlot(src), dst);
    case tdArray:
        if (d == tdSubArray) return ConvertIntoView(srcTD, dstTD, src, dst);
        if (d != tdArray || ArrayDims(srcTD) != ArrayDims(dstTD))
            return Incompatible("CopyDataConvert: array into another type");
        return CopyArrayConvert(srcTD, dstTD, LoadHandleSlot(src), dst);
    case tdSubArray:
        if (d == tdSubArray) return ConvertIntoView(srcTD, dstTD, src, dst);
        if (d != tdArray) return Incompatible("CopyDataConvert: sub-array into another type");
        return ConvertViewIntoArray(srcTD, dstTD, src, dst);
    case tdCluster:
        if (d != tdCluster) return Incompatible("CopyDataConvert: cluster into another type");
        return ConvertCluster(srcTD, dstTD, src, dst);
    case tdUnion:
        if (d != tdUnion) return Incompatible("CopyDataConvert: union into another type");
        return ConvertUnion(srcTD, dstTD, src, dst);
    case tdFixedBlock:
        if (d != tdFixedBlock) return Incompatible("CopyDataConvert: block into another type");
        if (TDReadI32(srcTD, 4) != TDReadI32(dstTD, 4)) return mgErrArg;
        MoveBlock(src, dst, TDReadI32(srcTD, 4));
        return mgNoErr;
    case tdWrapper:
    case tdWrapperNoData:
        if ((d != tdWrapper && d != tdWrapperNoData) || (CompareTD(srcTD, dstTD) & kWrapperForbidden))
            return Incompatible("CopyDataConvert: wrappers of different types");
        MoveBlock(src, dst, DataSize(dstTD));
        return mgNoErr;
    case tdRefnum:
        if (d != tdRefnum || (TDReadI16(srcTD, 4) != refKindGeneric && TDReadI16(srcTD, 4) != TDReadI16(dstTD, 4)))
            return Incompatible("CopyDataConvert: refnums of different kinds");
        MoveBlock(src, dst, 4);
        return mgNoErr;
    case tdVariant:
        return mgErrArg;
    case tdVoid:
        if (d != tdVoid) return Incompatible("CopyDataConvert: void into another type");
        return mgNoErr;
    default:
        return Incompatible("CopyDataConvert: type code not expected");
    }
}

MgErr CopyArrayConvert(ConstTDPtr srcTD, ConstTDPtr dstTD, UHandle src, void *dstSlot) {
    srcTD = SkipTypeDefPtr(srcTD);
    dstTD = SkipTypeDefPtr(dstTD);
    int32 n = ArrayDims(dstTD);
    if (ArrayDims(srcTD) != n) return Incompatible("CopyArrayConvert: arrays of different dimension counts");
    ConstTDPtr srcElt = ArrayElement(srcTD), dstElt = ArrayElement(dstTD);
    int32 srcOffset = AlignDatum(srcElt, 4 * n), dstOffset = AlignDatum(dstElt, 4 * n);
    int32 srcSize = DataSize(srcElt), dstSize = DataSize(dstElt);
    bool flatSame = DataShape(dstElt) == 0 && (CompareTD(srcTD, dstTD) & ~tdCmpRepresentation) == 0;
    int32 capacityClass = BoundedOrFixedArrayType(dstTD);

    if (capacityClass == kTDSizeVariable) {
        if (flatSame) return CopyFlatArray(dstOffset, src, dstSlot);
        return CopyVariableElements(
            dstElt, n, src, {srcOffset, srcSize}, dstSlot, {dstOffset, dstSize},
            [srcElt, dstElt](UPtr from, UPtr to) { return CopyDataConvert(srcElt, dstElt, from, to); });
    }

    if (capacityClass == kTDSizeFixedBit) return mgErrMemFull;
    int32 capacity = capacityClass & 0x7FFFFFFF;
    if (flatSame && src) {
        // Same fixed sizes on both sides: when the source is complete it is
        // one block; otherwise the element-wise path below.
        UHandle dst = LoadHandleSlot(dstSlot);
        if (RoomInHandle(dst, dstOffset, dstSize, capacity) != capacity) return mgErrMemFull;
        bool complete = DSGetHandleSize(src) >= srcOffset + int64(capacity) * srcSize;
        for (int32 i = 0; i < n && complete; i++)
            if (LoadI32(*src + 4 * i) != (DimSizeCode(dstTD, i) & 0x7FFFFFFF)) complete = false;
        if (complete && dst) {
            MoveBlock(*src, *dst, dstOffset + capacity * dstSize);
            return mgNoErr;
        }
    }
    return ConvertGridIntoArray(srcElt, ArrayGrid(srcTD, src), dstTD, dstSlot);
}

}  // extern "C"
