// The type-ID accessors and the data-pointer methods of the panel classes:
// each part asks its owner for its value, and the chain ends at the
// front-panel data controller, which knows the control's entry in the data
// space the panel shows. Also the addresses of cluster and array elements
// and the type layer's owner and data-pointer services.
#include "objects/dataptr.h"

#include <cstddef>
#include <cstring>

#include "exec/panelrecords.h"
#include "exec/transfer.h"
#include "objects/fpobject.h"
#include "objects/parts.h"
#include "platform/numeric.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "types/dataspace.h"
#include "types/arrayedit.h"
#include "types/objlist.h"
#include "objects/parts.h"
#include "platform/qbdebug.h"

static_assert(kDCOTypeIDAt == int32(offsetof(DCORec, typeID)));
static_assert(kFPDCODataOffsetAt == int32(offsetof(FPDCORec, dataOffset)));

namespace {

// The words of a tag: its own value word.
constexpr int32 kTagValueAt = 40;
constexpr int32 kArrayPrivateAt = int32(offsetof(ArrayRec, privateData));
constexpr const char *kDBSource = "dataptr";
// The most dimensions an array control's value has.
constexpr int32 kMaxArrayDims = 64;
// An array control's flag: a grown array redraws its frame.
constexpr uint32 kArrayRedrawPending = 0x10000;

int32 Owner(ObjHeap heap, int32 object) { return ObjAt(heap, object)->owner; }
int32 PartIDOf(ObjHeap heap, int32 part) { return part ? int32(ObjAt(heap, part)->partID) : 0; }
int32 Word(ObjHeap heap, int32 object, int32 at) {
    return *reinterpret_cast<const be32 *>(*reinterpret_cast<UHandle>(heap) + object + at);
}
ConstTDPtr DDOType(ObjHeap heap, int32 object) { return PanelTypeTD(heap, ObjAt<DDORec>(heap, object)->typeID); }

void *NoData(UHandle *out) {
    if (out) *out = nullptr;
    return nullptr;
}

// The value at offset in h: its address, or with an out slot h stored there
// and the offset returned.
void *Answer(UHandle h, int32 offset, UHandle *out) {
    if (out) {
        *out = h;
        return reinterpret_cast<void *>(intptr_t(offset));
    }
    return *h + offset;
}

// The address a method's answer v names (v itself, or an offset in *out).
UPtr AddressOf(void *v, UHandle *out) {
    return out ? **out + reinterpret_cast<intptr_t>(v) : static_cast<UPtr>(v);
}
// The answer for the address inner inside the value answered as v.
void *Inner(void *v, UHandle *out, UPtr inner) {
    if (!out) return inner;
    return reinterpret_cast<void *>(reinterpret_cast<intptr_t>(v) + (inner - AddressOf(v, out)));
}

// A scale's private data (the scale is the asking part); null when it has
// none.
void *ScalePrivate(ObjHeap heap, int32 scale) {
    return PrivateDataSpan(reinterpret_cast<UHandle>(heap), Word(heap, scale, kScaleValueAt), kScaleDataReadSize);
}

// The 16-bit words the Boolean's text and the ring's items read.
int16 gBoolWord;
uint16 gRingWord;

// ---- The type layer's services ----

int32 HostOwner(ObjHeap heap, int32 object) { return object ? Owner(heap, object) : 0; }
UPtr HostDataPtr(ObjHeap heap, int32 object, int32 part, int32 which, UHandle *out) {
    if (!object) return static_cast<UPtr>(NoData(out));
    return static_cast<UPtr>(oDataPtr(heap, object, part, which, out));
}

}  // namespace

int32 DCOOGetDataTypeMethod(ObjHeap heap, int32 object) { return ObjAt<DCORec>(heap, object)->typeID; }
int32 DDOOGetDataTypeMethod(ObjHeap heap, int32 object) { return ObjAt<DDORec>(heap, object)->typeID; }

void *FPDCOODataPtrMethod(ObjHeap heap, int32 object, int32, int32 which, UHandle *out) {
    UHandle ds = HeapToDS(reinterpret_cast<UHandle>(heap));
    ConstTDPtr td = PanelTypeTD(heap, ObjAt<DCORec>(heap, object)->typeID);
    if (!ds || !*ds || !td || ObjAt<FPDCORec>(heap, object)->dataOffset <= 0) return NoData(out);
    const int32 size = DataSize(td);
    int64_t offset = FPDCOOpValueUpdate(heap, object, td);
    if (which == 1) offset += size;
    if (offset <= 0 || offset + size > DSGetHandleSize(ds)) return NoData(out);
    return Answer(ds, int32(offset), out);
}

void *DDOODataPtrMethod(ObjHeap heap, int32 object, int32, int32 which, UHandle *out) {
    const int32 owner = Owner(heap, object);
    if (!owner) return NoData(out);
    return oDataPtr(heap, owner, object, which, out);
}

void *GrouperODataPtrMethod(ObjHeap heap, int32 object, int32 part, int32 which, UHandle *out) {
    const int32 owner = Owner(heap, object);
    if (!owner) return NoData(out);
    return oDataPtr(heap, owner, part, which, out);
}

void *StdNumODataPtrMethod(ObjHeap heap, int32 object, int32 part, int32 which, UHandle *out) {
    if (part == 0 || PartIDOf(heap, part) == kPartDigDisplay) return DDOODataPtrMethod(heap, object, 0, which, out);
    return NoData(out);
}

void *StdBoolODataPtrMethod(ObjHeap heap, int32 object, int32 part, int32 which, UHandle *out) {
    if (part == 0) return DDOODataPtrMethod(heap, object, 0, which, out);
    if (PartIDOf(heap, part) != kPartBoolText || out) return NoData(out);
    const uint8 *v = static_cast<const uint8 *>(DDOODataPtrMethod(heap, object, 0, which, nullptr));
    if (!v) return nullptr;
    ConstTDPtr td = DDOType(heap, object);
    // A two-byte Boolean's stored first byte is its high byte.
    if (td && TDTypeCode(SkipTypeDefPtr(td)) == tdBooleanOld) {
        uint16 w;
        memcpy(&w, v, sizeof w);
        gBoolWord = int16(w >> 8);
    } else {
        gBoolWord = *v;
    }
    return &gBoolWord;
}

void *StdRingODataPtrMethod(ObjHeap heap, int32 object, int32 part, int32 which, UHandle *out) {
    const int32 partID = PartIDOf(heap, part);
    if (partID != kPartRingTexts && partID != kPartRingPicts) return StdNumODataPtrMethod(heap, object, part, which, out);
    if (out) return NoData(out);
    const void *v = DDOODataPtrMethod(heap, object, 0, which, nullptr);
    ConstTDPtr td = DDOType(heap, object);
    if (!v || !td) return nullptr;
    const int32 code = TDTypeCode(SkipTypeDefPtr(td));
    // Numbers, enumerations and numbers with units convert; their low
    // nibble is the number's representation.
    if (code < tdInt8 || code > tdUnitComplexExt || (code & 0x0f) == 0 || (code & 0x0f) == 0x0f) return nullptr;
    ConvertNum(code & 0x0f, v, tdUInt16, &gRingWord);
    return &gRingWord;
}

void *StdRampODataPtrMethod(ObjHeap heap, int32 object, int32 part, int32 which, UHandle *out) {
    if (PartIDOf(heap, part) == kPartScale) return out ? NoData(out) : ScalePrivate(heap, part);
    return StdNumODataPtrMethod(heap, object, part, which, out);
}

void *StdSlideODataPtrMethod(ObjHeap heap, int32 object, int32 part, int32 which, UHandle *out) {
    if (part == 0) return DDOODataPtrMethod(heap, object, 0, which, out);
    const int32 partID = PartIDOf(heap, part);
    if (partID == kPartScale) return out ? NoData(out) : ScalePrivate(heap, part);
    if (partID != kPartDigDisplay && partID != kPartThumb && partID != kPartFill) return NoData(out);
    void *v = DDOODataPtrMethod(heap, object, 0, which, out);
    ConstTDPtr td = DDOType(heap, object);
    if (!v || !td) return v;
    if (TDTypeCode(SkipTypeDefPtr(td)) != tdCluster) return v;
    // A slide of several thumbs: the value of the part's thumb.
    UPtr element = IndexClustPtr(&td, AddressOf(v, out), ObjAt(heap, part)->partOrd);
    if (!element) return NoData(out);
    return Inner(v, out, element);
}

void *StdTagODataPtrMethod(ObjHeap heap, int32 object, int32 part, int32 which, UHandle *out) {
    if (PartIDOf(heap, part) != kPartText) return DDOODataPtrMethod(heap, object, 0, which, out);
    return Answer(reinterpret_cast<UHandle>(heap), object + kTagValueAt, out);
}

void *StdClustODataPtrMethod(ObjHeap heap, int32 object, int32 part, int32 which, UHandle *out) {
    void *v = DDOODataPtrMethod(heap, object, 0, which, out);
    if (!v) return NoData(out);
    UPtr element = ClustEltDataPtr(heap, object, part, AddressOf(v, out), nullptr);
    return element ? Inner(v, out, element) : v;
}

void *StdRefNumODataPtrMethod(ObjHeap heap, int32 object, int32 part, int32 which, UHandle *out) {
    if (part != 0) return NoData(out);
    return DDOODataPtrMethod(heap, object, 0, which, out);
}

extern "C" UPtr ClustEltDataPtr(ObjHeap heap, int32 cluster, int32 element, UPtr data, ConstTDPtr *outTD) {
    if (!data || !element) return nullptr;
    const int32 elements = ObjAt<ClusterRec>(heap, cluster)->elements;
    const int32 index = elements ? ObjListSearch(heap, elements, element) : -1;
    ConstTDPtr td = DDOType(heap, cluster);
    if (index < 0 || !td) return nullptr;
    UPtr at = IndexClustPtr(&td, data, index);
    if (at && outTD) *outTD = td;
    return at;
}

extern "C" UPtr EltDataPtr(ObjHeap heap, int32 array, const void *handleAddr, int32 grow) {
    if (!handleAddr) return nullptr;
    ConstTDPtr td = DDOType(heap, array);
    if (!td) return nullptr;
    td = SkipTypeDefPtr(td);
    if (TDTypeCode(td) != tdArray) return nullptr;
    const int32 dims = TDReadI16(td, 4);
    ConstTDPtr elt = ArrayElement(td);
    const int32 e = DataSize(elt);
    // The private entry: the handle of the first shown index of each
    // dimension leads it.
    const UPtr priv = PrivateDataSpan(reinterpret_cast<UHandle>(heap), Word(heap, array, kArrayPrivateAt), 4);
    uint32 firstSlot = 0, arraySlot = 0;
    if (!priv || dims < 1 || e <= 0) return nullptr;
    memcpy(&firstSlot, priv, sizeof firstSlot);
    memcpy(&arraySlot, handleAddr, sizeof arraySlot);
    UHandle first = HandleSlot::SlotValueToHandle(firstSlot), h = HandleSlot::SlotValueToHandle(arraySlot);
    const int32 dataStart = AlignDatum(elt, 4 * dims);
    // Either word may come from a data space laid out by another type; an
    // index record shorter than the dimensions names no element.
    if (!first || DSCheckHandle(first) != mgNoErr || !*first || !h || DSCheckHandle(h) != mgNoErr || !*h ||
        DSGetHandleSize(first) < 4 + 4 * dims || DSGetHandleSize(h) < dataStart)
        return nullptr;
    const int16 row = ObjAt<ArrayRec>(heap, array)->row, column = ObjAt<ArrayRec>(heap, array)->column;
    int32 index[kMaxArrayDims], size[kMaxArrayDims], growBy[kMaxArrayDims];
    if (dims > kMaxArrayDims) return nullptr;
    bool grows = false;
    for (int32 d = dims - 1; d >= 0; d--) {
        int32 shownAt = 0;
        if (dims == 1)
            shownAt = row != 0 ? row : column;
        else if (d == dims - 1)
            shownAt = column;
        else if (d == dims - 2)
            shownAt = row;
        int32 firstShown;
        memcpy(&firstShown, *first + 4 + 4 * d, sizeof firstShown);
        memcpy(&size[d], *h + 4 * d, sizeof size[d]);
        const int64_t i = int64_t(firstShown) + shownAt;
        if (i < 0 || i > INT32_MAX || size[d] < 0) return nullptr;
        index[d] = int32(i);
        growBy[d] = 0;
        if (index[d] >= size[d]) {
            // Only a dimension of variable size grows, and only when asked.
            if (!grow || TDReadI32(td, 6 + 4 * d) != -1) return nullptr;
            growBy[d] = index[d] - size[d] + 1;
            grows = true;
        }
    }
    int64_t byteOffset = 0, stride = e;
    for (int32 d = dims - 1; d >= 0; d--) {
        byteOffset += int64_t(index[d]) * stride;
        stride *= int64_t(size[d]) + growBy[d];
        if (byteOffset > INT32_MAX || stride > INT32_MAX) return nullptr;
    }
    if (grows) {
        int32 start[kMaxArrayDims];
        for (int32 d = 0; d < dims; d++) start[d] = size[d];
        const void *fill = ArrayPrivateDefault(heap, array);
        const int32 err = AdjustArray(td, h, start, growBy, fill);
        if (err == 2) return nullptr;
        if (err) {
            DBMgErr(kDBSource, __LINE__, MgErr(err), "EltDataPtr: an array that could not grow");
            return nullptr;
        }
        SetObjFlag(heap, array, kArrayRedrawPending);
    }
    if (dataStart + byteOffset + e > DSGetHandleSize(h)) return nullptr;
    return *h + dataStart + byteOffset;
}

extern "C" const void *ArrayPrivateDefault(ObjHeap heap, int32 array) {
    const int32 offset = Word(heap, array, kArrayPrivateAt);
    ConstTDPtr td = DDOType(heap, array);
    if (!offset || !td) return nullptr;
    td = SkipTypeDefPtr(td);
    if (TDTypeCode(td) != tdArray) return nullptr;
    const ConstTDPtr elt = ArrayElement(td);
    return PrivateDataSpan(reinterpret_cast<UHandle>(heap), AlignDatum(elt, offset + kArrayEntryHeadBytes),
                           DataSize(elt));
}

void *IndArrODataPtrMethod(ObjHeap heap, int32 array, int32 part, int32 which, UHandle *out) {
    const int32 priv = Word(heap, array, kArrayPrivateAt);
    if (!priv) return NoData(out);
    const int32 parts = ObjPartsList(heap, array);
    const bool ownPart = part && parts && ObjListSearch(heap, parts, part) >= 0;
    if (!ownPart) {
        if (which != 1) {
            void *slot = DDOODataPtrMethod(heap, array, 0, which, nullptr);
            UPtr element = slot ? EltDataPtr(heap, array, slot, which == 0) : nullptr;
            if (element || which != 2) {
                if (!element) return NoData(out);
                if (!out) return element;
                uint32 word;
                memcpy(&word, slot, 4);
                UHandle h = HandleSlot::SlotValueToHandle(word);
                return Answer(h, int32(element - *h), out);
            }
        }
        const void *def = ArrayPrivateDefault(heap, array);
        if (!def) return NoData(out);
        UHandle ds = HeapToDS(reinterpret_cast<UHandle>(heap));
        if (!ds || !*ds) return NoData(out);
        return Answer(ds, int32(static_cast<const uint8 *>(def) - *ds), out);
    }
    // An index display: its dimension's first shown index in the index record.
    const UPtr at = PrivateDataSpan(reinterpret_cast<UHandle>(heap), priv, 4);
    if (!at) return NoData(out);
    uint32 word;
    memcpy(&word, at, 4);
    UHandle index = HandleSlot::SlotValueToHandle(word);
    const int32 k = ObjAt(heap, part)->partOrd;
    if (!index || DSCheckHandle(index) != mgNoErr || !*index || k < 0 || DSGetHandleSize(index) < 4 * (k + 2))
        return NoData(out);
    return Answer(index, 4 * (k + 1), out);
}

void *OleVariantODataPtrMethod(ObjHeap heap, int32 object, int32 part, int32 which, UHandle *out) {
    const int32 owner = Owner(heap, object);
    if (!out && owner && PartIDOf(heap, part) == kPartFrame) {
        // The owner answers with the data space and the value's offset in
        // it; the frame wants the address.
        UHandle ds = nullptr;
        void *offset = oDataPtr(heap, owner, object, which, &ds);
        if (offset && ds && *ds) return *ds + reinterpret_cast<intptr_t>(offset);
    }
    return DDOODataPtrMethod(heap, object, part, which, out);
}

void ObjInstallDSHost(void) {
    DSHost host{};
    host.objOwner = HostOwner;
    host.oDataPtr = HostDataPtr;
    DSSetHost(host);
}
