// VI data spaces: building one from its data-space type and the flattened
// defaults, rebuilding the defaults, panel offsets as addresses, the newest
// value of a chart plot and the handle count of external-code calls. The
// engine's side comes through its registrations: the header layout through
// DSSetLayout, VI records and panel heaps through DSSetHost.
#include "types/dataspace.h"

#include <cstdint>
#include <cstring>

#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "types/datamgr.h"
#include "types/flatten.h"
#include "types/flatten_internal.h"
#include "types/tdcheck.h"
#include "types/typeheap.h"

static const char kDBSource[] = "dataspace";

namespace {

// Byte offsets of the chart fields of a graph object (big-endian, as the
// panel heap stores them): its data type's ID, its history entry's
// data-space offset and its kind.
constexpr int32 kGraphTypeIDOffset = 36;
constexpr int32 kGraphHistoryOffset = 52;
constexpr int32 kGraphKindOffset = 98;

bool IsFlagged(ConstTDPtr td, uint16 flag) { return (TDFlagByte(td) & (flag >> 8)) != 0; }

// Visits the elements of the cluster td laid out from offset: flagged ones
// (tdDefaultInDFDSFlag) go to onFlagged, unflagged clusters are entered,
// every other element goes to onOther. Offsets are absolute: a cluster
// starts at its own alignment, so its elements' alignment within it is the
// same as in the whole block. Stops at the first visit that returns false.
// Returns: false when a visit did; *end is the end of the last element.
template <typename Flagged, typename Other>
bool WalkDSElements(ConstTDPtr cluster, int32 offset, int32 *end, Flagged &&onFlagged,
                    Other &&onOther) {
    int32 n = TDReadI16(cluster, 4);
    ConstTDPtr e = cluster + 6;
    for (int32 i = 0; i < n; i++, e = NextTDPtr(e)) {
        offset = AlignDatum(e, offset);
        if (IsFlagged(e, tdDefaultInDFDSFlag)) {
            if (!onFlagged(e, offset)) return false;
        } else if (TDTypeCode(e) == tdCluster) {
            int32 inner;
            if (!WalkDSElements(e, offset, &inner, onFlagged, onOther)) return false;
        } else if (!onOther(e, offset)) {
            return false;
        }
        offset += DataSize(e);
    }
    *end = offset;
    return true;
}

// Whether an element outside the flagged ones holds handles and is not
// marked to be left alone by shrinking.
bool NeedsShrinking(ConstTDPtr cluster) {
    int32 n = TDReadI16(cluster, 4);
    ConstTDPtr e = cluster + 6;
    for (int32 i = 0; i < n; i++, e = NextTDPtr(e)) {
        if (IsFlagged(e, tdDefaultInDFDSFlag) || IsFlagged(e, tdNoShrinkMask)) continue;
        if (TDTypeCode(e) == tdCluster ? NeedsShrinking(e) : DataShape(e) != 0) return true;
    }
    return false;
}

// The data-space type in tdh, checked: one well-formed cluster descriptor
// (its size word in the long form of data-space types) that fills the
// handle's first bytes and whose first element is the header block. Null
// when it is not.
TDPtr CheckedDSType(UHandle tdh) {
    const DSLayout &layout = gDSLayout;
    if (!tdh || !*tdh || layout.headerSize <= 0) return nullptr;
    int32 size = DSGetHandleSize(tdh);
    TDPtr td = *tdh;
    if (size < 6 || TDCheckDSType(td, size) != mgNoErr) return nullptr;
    if (TDReadI16(td, 4) < 1) return nullptr;
    ConstTDPtr first = td + 6;
    if (TDTypeCode(first) != tdFixedBlock || TDReadI32(first, 4) != layout.headerSize) return nullptr;
    return td;
}

// The header block's stored default: the DCO count and the table's offset,
// two big-endian int32 for the layout's registered header words. Stored
// only when the type flags the header block (element 1) as kept in the
// defaults.
constexpr int32 kHeaderDefaultSize = 8;

bool HeaderBlockFlagged(ConstTDPtr dsType) { return IsFlagged(dsType + 6, tdDefaultInDFDSFlag); }

bool HeaderWordsRegistered(const DSLayout &layout) {
    return layout.dcoCountOffset > 0 && layout.dcoTableOffsetOffset > 0 &&
           layout.dcoCountOffset + 4 <= layout.headerSize && layout.dcoTableOffsetOffset + 4 <= layout.headerSize;
}

UPtr ObjectAddress(ObjHeap heap, int32 object) {
    return reinterpret_cast<UPtr>(*heap) + object;
}

int32 CountHandles(ConstTDPtr td, const uint8 *value, int32 *count);

int32 CountClusterHandles(ConstTDPtr td, const uint8 *value, int32 *count) {
    *count = 0;
    if (DataShape(td) == 0) return 0;
    int32 n = TDReadI16(td, 4), offset = 0, flag = 0;
    ConstTDPtr e = td + 6;
    for (int32 i = 0; i < n; i++, e = NextTDPtr(e)) {
        offset = AlignDatum(e, offset);
        int32 c = 0;
        flag |= CountHandles(e, value ? value + offset : nullptr, &c);
        *count += c;
        offset += DataSize(e);
    }
    return flag;
}

int32 CountHandles(ConstTDPtr td, const uint8 *value, int32 *count) {
    td = SkipTypeDefPtr(td);
    *count = 0;
    switch (TDTypeCode(td)) {
    case tdString:
    case tdHandle:
    case tdPath:
    case tdStringKind33:
    case tdStringKind37:
        *count = 1;
        return 0;
    case tdArray: {
        int32 dims = TDReadI16(td, 4);
        ConstTDPtr elt = ArrayElement(td);
        *count = 1;
        if (DataShape(elt) == 0) return 0;
        UHandle h = value ? LoadHandleSlot(value) : nullptr;
        if (!h) return 1;
        int32 n = NArrayElts(dims, reinterpret_cast<const int32 *>(*h));
        const uint8 *p = *h + AlignDatum(elt, 4 * dims);
        int32 stride = DataSize(elt);
        for (int32 i = 0; i < n; i++, p += stride) {
            int32 c = 0;
            CountHandles(elt, p, &c);
            *count += c;
        }
        return 1;
    }
    case tdCluster:
        return CountClusterHandles(td, value, count);
    case tdUnion: {
        int32 n = TDReadI16(td, 4), member = 0;
        if (value) {
            // The selector is the first word of the union's data; members
            // of fewer bytes have no room for it, nor for a handle.
            if (DataSize(td) < int32(sizeof(int16))) return 1;
            int16 selector;
            memcpy(&selector, value, sizeof selector);
            if (selector < 0 || selector >= n) return 1;
            member = selector;
        }
        if (n > 0) CountHandles(NthTDPtr(td, member), value, count);
        return 1;
    }
    default:
        return 0;
    }
}

}  // namespace

namespace dshost_defaults {

UHandle viDSType(UHandle) { return nullptr; }
UHandle viDataSpace(UHandle) { return nullptr; }
UHandle heapToDS(UHandle) { return nullptr; }
int32 objOwner(ObjHeap, int32) { return 0; }
UPtr oDataPtr(ObjHeap, int32, int32, int32, UHandle *) { return nullptr; }

}  // namespace dshost_defaults

QB_HOOK_DEFINE_NAMED(DSHost, DSSetHost, DSRestoreHost, DSDefaultHost, QB_DS_HOST, dshost_defaults)

DSLayout gDSLayout = {0, 0, 0};

DSLayout DSSetLayout(const DSLayout &layout) {
    DSLayout before = gDSLayout;
    gDSLayout = layout;
    return before;
}

UHandle BuildVIDataSpace(UHandle vi, UHandle defaults, int32 options) {
    if (!vi) return nullptr;
    return BuildDataSpaceFromType(gDSHost.viDSType(vi), defaults, options);
}

UHandle BuildDataSpaceFromType(UHandle dsType, UHandle defaults, int32 options) {
    const DSLayout &layout = gDSLayout;
    TDPtr td = CheckedDSType(dsType);
    if (!td) return nullptr;
    int32 size = DataSize(td);
    if (size < layout.headerSize || size >= kArrayByteLimit) return nullptr;
    const bool headerDefault = HeaderBlockFlagged(td);
    if (headerDefault && !HeaderWordsRegistered(layout)) return nullptr;
    if (NeedsShrinking(td))
        td[2] &= uint8(~(tdNoShrinkMask >> 8));
    else
        td[2] |= uint8(tdNoShrinkMask >> 8);

    UHandle dsh = DSNewHClr(size);
    if (!dsh) return nullptr;
    int32 left = defaults ? AZGetHandleSize(defaults) : 0;
    if (left < 0) left = 0;
    int32 pos = 0;
    int32 end = 0;
    // A flagged element gets its default first, so that whatever UnFlatten
    // leaves on failure is a value DeflateData can free.
    ConstTDPtr header = td + 6;
    auto readFlagged = [&](ConstTDPtr e, int32 offset) {
        if (left < 0 || !defaults) return false;
        if (e == header) {
            // Exactly the two words; the rest of the header is the engine's.
            if (left < kHeaderDefaultSize) return false;
            StoreI32(*dsh + layout.dcoCountOffset, flatten_detail::LoadBE32(*defaults + pos));
            StoreI32(*dsh + layout.dcoTableOffsetOffset, flatten_detail::LoadBE32(*defaults + pos + 4));
            pos += kHeaderDefaultSize;
            left -= kHeaderDefaultSize;
            return true;
        }
        if (InflateDefData(e, *dsh + offset) != mgNoErr) return false;
        int32 taken = UnFlatten(defaults, pos, e, *dsh + offset, left, options);
        if (taken < 0 || taken > left) return false;
        pos += taken;
        left -= taken;
        return true;
    };
    auto inflateOther = [&](ConstTDPtr e, int32 offset) {
        return DataShape(e) == 0 || InflateDefData(e, *dsh + offset) == mgNoErr;
    };
    if (!WalkDSElements(td, 0, &end, readFlagged, inflateOther)) {
        DeflateData(*dsType, *dsh, *dsh + size);
        DSDisposeHandle(dsh);
        return nullptr;
    }
    StoreI32(*dsh + layout.sizeWordOffset, end);
    memcpy(*dsh + layout.typeMapOffset, &dsType, sizeof dsType);
    return dsh;
}

UHandle BuildDefaults(UHandle vi) {
    if (!vi) return nullptr;
    return BuildDefaultsFromDS(gDSHost.viDataSpace(vi));
}

UHandle BuildDefaultsFromDS(UHandle dsh) {
    const DSLayout &layout = gDSLayout;
    if (!dsh || !*dsh || layout.headerSize <= 0 || DSGetHandleSize(dsh) < layout.headerSize) return nullptr;
    UHandle tdh;
    memcpy(&tdh, *dsh + layout.typeMapOffset, sizeof tdh);
    ConstTDPtr td = CheckedDSType(tdh);
    if (!td || DSGetHandleSize(dsh) < DataSize(td)) return nullptr;
    ConstTDPtr header = td + 6;
    if (HeaderBlockFlagged(td) && !HeaderWordsRegistered(layout)) return nullptr;

    int64_t total = 0;
    int32 end = 0;
    auto sizeFlagged = [&](ConstTDPtr e, int32 offset) {
        total += e == header ? kHeaderDefaultSize : FlatSize(e, *dsh + offset);
        return total < INT32_MAX;
    };
    auto skip = [](ConstTDPtr, int32) { return true; };
    if (!WalkDSElements(td, 0, &end, sizeFlagged, skip)) return nullptr;

    UHandle flat = AZNewHClr(int32(total));
    if (!flat) return nullptr;
    UPtr out = *flat;
    auto writeFlagged = [&](ConstTDPtr e, int32 offset) {
        if (e == header) {
            flatten_detail::StoreBE32(out, LoadI32(*dsh + layout.dcoCountOffset));
            flatten_detail::StoreBE32(out + 4, LoadI32(*dsh + layout.dcoTableOffsetOffset));
            out += kHeaderDefaultSize;
            return true;
        }
        out = FlattenData(out, e, *dsh + offset);
        return true;
    };
    WalkDSElements(td, 0, &end, writeFlagged, skip);
    QB_ASSERT(out <= *flat + total);
    return flat;
}

UPtr PrivateDataPtr(UHandle heap, int32 offset) { return PrivateDataSpan(heap, offset, 1); }

UPtr PrivateDataSpan(UHandle heap, int32 offset, int32 length) {
    if (offset == 0 || !heap || length < 0) return nullptr;
    UHandle dsh = gDSHost.heapToDS(heap);
    if (!dsh || !*dsh || offset < 0 || int64_t(offset) + length > DSGetHandleSize(dsh)) return nullptr;
    return *dsh + offset;
}

UPtr IndexClustPtr(ConstTDPtr *td, UPtr data, int32 index) {
    ConstTDPtr cluster = SkipTypeDefPtr(*td);
    if (TDTypeCode(cluster) != tdCluster || index < 0 || index >= TDReadI16(cluster, 4)) return nullptr;
    int32 offset = 0;
    ConstTDPtr e = cluster + 6;
    for (int32 i = 0; i < index; i++, e = NextTDPtr(e)) offset = AlignDatum(e, offset) + DataSize(e);
    *td = e;
    return data + AlignDatum(e, offset);
}

UPtr ChartNewestValuePtr(ConstTDPtr td, const ChartHistory *history, UPtr value, int32 plot) {
    td = SkipTypeDefPtr(td);
    UPtr result = value;
    uint8 code = TDTypeCode(td);
    if (code == tdArray || code == tdSubArray) {
        int32 dims = TDReadI16(td, 4);
        ConstTDPtr elt = ArrayElement(td);
        UHandle buffer = HandleSlot::SlotValueToHandle(history->buffer);
        if (!buffer || !*buffer || dims < 1) return nullptr;
        const int32 *sizes = reinterpret_cast<const int32 *>(*buffer);
        int32 capacity = sizes[0];
        if (capacity <= 0) return nullptr;
        int32 row = (history->total - 1) % capacity;
        if (row < 0) row += capacity;
        UPtr first = *buffer + AlignDatum(elt, 4 * dims);
        int32 eltSize = DataSize(elt);
        if (dims == 1) {
            result = first + int64_t(row) * eltSize;
        } else if (dims == 2) {
            int32 columns = sizes[1];
            if (plot < 0 || plot >= columns) return nullptr;
            result = first + (int64_t(row) * columns + plot) * eltSize;
        } else {
            QB_ASSERT(!"a chart history of more than two dimensions");
            return nullptr;
        }
        td = SkipTypeDefPtr(elt);
    }
    if (!result) return nullptr;
    if (TDTypeCode(td) == tdCluster) {
        int32 n = TDReadI16(td, 4);
        if (n < 1) return nullptr;
        if (plot < 0 || plot >= n) {
            DBPrintf("Graph: digdisp partorder exceeds # of clust elements");
            plot = plot < 0 ? 0 : n - 1;
        }
        result = IndexClustPtr(&td, result, plot);
    }
    return result;
}

UPtr GraphDigDispDataPtr(ObjHeap heap, int32 chart, UPtr value, int32 plot) {
    if (!heap || !*heap || chart <= 0 || GetObjSize(heap, chart) < kGraphKindOffset + 2) return nullptr;
    const uint8 *object = ObjectAddress(heap, chart);
    int32 kind = *reinterpret_cast<const be16 *>(object + kGraphKindOffset);
    if (!((kind >= 101 && kind <= 103) || (kind >= 107 && kind <= 199))) {
        QB_ASSERT(!"GraphDigDispDataPtr: the object is no chart");
        return nullptr;
    }
    int32 historyOffset = *reinterpret_cast<const be32 *>(object + kGraphHistoryOffset);
    TypeID typeID = *reinterpret_cast<const be32 *>(object + kGraphTypeIDOffset);
    UPtr record = PrivateDataPtr(reinterpret_cast<UHandle>(heap), historyOffset);
    UHandle dsh = gDSHost.heapToDS(reinterpret_cast<UHandle>(heap));
    if (!record || DSGetHandleSize(dsh) - historyOffset < int32(sizeof(ChartHistory))) {
        QB_ASSERT(!"GraphDigDispDataPtr: the chart has no history");
        return nullptr;
    }
    ConstTDPtr td = TDPtrFromID(heap, typeID);
    if (!td) return nullptr;
    if (!value) {
        int32 owner = gDSHost.objOwner(heap, chart);
        value = gDSHost.oDataPtr(heap, owner, chart, 0, nullptr);
    }
    ChartHistory history;
    memcpy(&history, record, sizeof history);
    return ChartNewestValuePtr(td, &history, value, plot);
}

int32 CountDSHandles(ConstTDPtr td, const void *value, int32 *count) {
    int32 c = 0;
    int32 flag = CountHandles(td, static_cast<const uint8 *>(value), &c);
    if (count) *count = c;
    return flag;
}

int32 CountDSHandles_Old(UHandle tdh, int32 tdOffset, const void *value, int32 *count) {
    if (!tdh || !*tdh) {
        if (count) *count = 0;
        return 0;
    }
    return CountDSHandles(*tdh + tdOffset, value, count);
}
