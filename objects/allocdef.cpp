// DoAllocDef and the AllocDef methods (slot 55) of the panel classes this
// layer serves: each appends the data-space entries its object needs through
// the data-space builder, keeps their offsets in the object's words, and
// sends the method on to the objects inside it. Used by the Init and Copy
// methods of new objects and by the controller's Realloc method.
#include "objects/allocdef.h"

#include <cstddef>
#include <cstring>

#include "exec/dataspace.h"
#include "exec/execrecords.h"
#include "exec/panelrecords.h"
#include "exec/viaccess.h"
#include "objects/fpobject.h"
#include "objects/objmethods.h"
#include "objects/parts.h"
#include "objects/ringitems.h"
#include "platform/numeric.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "types/datamgr.h"
#include "types/dataspace.h"
#include "types/dscompile.h"
#include "types/tdtable.h"
#include "types/typeheap.h"

namespace {

constexpr const char *kDBSource = "allocdef";

// The run states in which the VI's data space must not move: active,
// reserved, running.
constexpr int32 kVIStatesInUse = 0xE;

// A controller's area: its data offset, then the offset of its descriptor
// in the data-space type.
constexpr int32 kFPDCOEntryAt = int32(offsetof(FPDCORec, dataOffset));
constexpr int32 kFPDCOEntryTDAt = int32(offsetof(FPDCORec, tdOffset));

// The built-in entry type of a scale's record (a ring's: objects/fpobject.h).
constexpr int32 kScaleEntryType = 92;
// The built-in entry type of a listbox's data: its top item, active item and
// items.
constexpr int32 kListboxEntryType = 78;
// Bytes that must follow each entry's offset in the data space.
constexpr int32 kScaleEntryBytes = 96;
constexpr int32 kRingEntryBytes = 4;
constexpr int32 kTableRecordBytes = 60;
// CreateDSEntry's flag: the entry's default lives in the flattened defaults.
constexpr int32 kEntryInDefaults = 1;

int32 Word(ObjHeap heap, int32 object, int32 at) { return ObjField<be32>(heap, object, at); }
void SetWord(ObjHeap heap, int32 object, int32 at, int32 v) { ObjField<be32>(heap, object, at) = v; }


// AppendDSEntry of a descriptor built for the entry (an AZ handle, disposed
// of here; null when it could not be built).
int32 AppendBuiltEntry(ObjHeap heap, int32 object, UHandle built, int32 flag, int32 dataAt, int32 tdAt,
                       int32 bytes) {
    const int32 offset =
        AppendDSEntry(heap, object, built ? reinterpret_cast<ConstTDPtr>(*built) : nullptr, flag, dataAt, tdAt, bytes);
    if (built) AZDisposeHandle(built);
    return offset;
}

// Whether an entry of this object was not appended yet (its data offset
// word is 0): its descriptor is built only then.
bool NeedsEntry(ObjHeap heap, int32 object, int32 dataAt) { return Word(heap, object, dataAt) == 0; }

// oAllocDef of every entry of a List object, read afresh at each step (a
// method may move the heap).
void AllocDefList(ObjHeap heap, int32 owner, int32 listAt) {
    for (int32 i = 0; i < ListCount(heap, Word(heap, owner, listAt)); i++) {
        const int32 entry = ListEntry(heap, Word(heap, owner, listAt), i);
        if (entry) oAllocDef(heap, entry);
    }
}
void AllocDefParts(ObjHeap heap, int32 object) { AllocDefList(heap, object, int32(offsetof(FPObject, parts))); }

// The number of items of a ring: its pictures when it has them, else its
// strings, else 1; either count cut to what its part holds.
int32 RingItemCount(ObjHeap heap, int32 ring) {
    if (const int32 picts = FindPart(heap, ring, kPartRingPicts, 0))
        return ObjRecordCount(heap, picts, kMultiCosmCountAt, kMultiCosmFramesAt, kBigFrameSize);
    if (const int32 texts = FindPart(heap, ring, kPartRingTexts, 0)) {
        const UHandle list = ObjField<beHandleSlot>(heap, texts, kMultiLabelListAt).get();
        if (list) return RingTextCount(reinterpret_cast<CPStrHandle>(list));
    }
    return 1;
}

// Gives the ring's new item-value array (the entry at offset) one cleared
// value per item. A failure marks the builder's growth failed.
void SizeRingItems(ObjHeap heap, int32 ring, int32 offset) {
    if (gCompile.flags & kDSCompileGrowFailed) return;
    const int32 n = RingItemCount(heap, ring);
    void *slot = *gCompile.dataSpace + offset;
    if (NumericArrayResize(numUInt32, 1, slot, n) != mgNoErr) {
        gCompile.flags = int16(gCompile.flags | kDSCompileGrowFailed);
        return;
    }
    const UHandle items = static_cast<HandleSlot *>(slot)->get();
    std::memcpy(*items, &n, sizeof n);
}

}  // namespace

ConstTDPtr AllocDefTypeTD(ObjHeap heap, int32 id) {
    if (id <= 0 || GetTypeObject(heap, id, 0) == 0) return nullptr;
    return TDPtrFromID(heap, id);
}

int32 AppendDSEntry(ObjHeap heap, int32 object, ConstTDPtr td, int32 flag, int32 dataAt, int32 tdAt, int32 bytes) {
    if (Word(heap, object, dataAt) != 0) return 0;
    if (!td) {
        gCompile.flags = int16(gCompile.flags | kDSCompileNoTD);
        return 0;
    }
    int32 tdOffset = 0;
    const int32 offset = CreateDSEntry(td, &tdOffset, flag);
    SetWord(heap, object, dataAt, offset);
    SetWord(heap, object, tdAt, tdOffset);
    if (offset < gDSLayout.headerSize) DBAssert(kDBSource, __LINE__, "AllocDef: an entry inside the header");
    if (bytes > 0 && gCompile.dataEnd - offset < bytes)
        DBAssert(kDBSource, __LINE__, "AllocDef: an entry shorter than its data");
    return offset;
}

// ---- The methods ----

int32 SupCOAllocDefMethod(ObjHeap, int32) {
    DBAssert(kDBSource, __LINE__, "AllocDef of a panel root");
    return 0;
}

int32 FPDCOOAllocDefMethod(ObjHeap heap, int32 dco) {
    if (NeedsEntry(heap, dco, kFPDCOEntryAt)) {
        const ConstTDPtr td = AllocDefTypeTD(heap, ObjAt<DCORec>(heap, dco)->typeID);
        AppendBuiltEntry(heap, dco, td ? MakeDSAreaClusterTD(td) : nullptr, 0, kFPDCOEntryAt, kFPDCOEntryTDAt, 0);
    }
    if (const int32 ddo = ObjAt<FPDCORec>(heap, dco)->ddo) oAllocDef(heap, ddo);
    return 0;
}

int32 StdClustOAllocDefMethod(ObjHeap heap, int32 cluster) {
    AllocDefList(heap, cluster, int32(offsetof(ClusterRec, elements)));
    return 0;
}

int32 StdRefNumOAllocDefMethod(ObjHeap heap, int32 refnum) {
    if (const int32 inner = ObjAt<RefNumRec>(heap, refnum)->inner) oAllocDef(heap, inner);
    return 0;
}

int32 TypeDefOAllocDefMethod(ObjHeap heap, int32 typeDef) {
    if (const int32 inner = FindPart(heap, typeDef, kPartTypeDefInner, 0)) oAllocDef(heap, inner);
    return 0;
}

int32 IndArrOAllocDefMethod(ObjHeap heap, int32 array) {
    if (NeedsEntry(heap, array, kArrayValueAt)) {
        const ConstTDPtr td = AllocDefTypeTD(heap, ObjAt<DDORec>(heap, array)->typeID);
        UHandle built = nullptr;
        int32 bytes = 0;
        if (td && TDTypeCode(td) == tdArray) {
            const int32 dims = TDReadI16(td, 4);
            const ConstTDPtr element = ArrayElement(td);
            bytes = DataSize(element) + kArrayEntryHeadBytes;
            built = MakeIndArrDefClusterTD(element, dims);
        }
        AppendBuiltEntry(heap, array, built, kEntryInDefaults, kArrayValueAt, kArrayTypeAt, bytes);
    }
    AllocDefParts(heap, array);
    if (const int32 element = ObjAt<ArrayRec>(heap, array)->element) oAllocDef(heap, element);
    return 0;
}

// Numerics, and the colour boxes, slides, knobs and colour ramps that
// share the method: limits and increment only for a control of a panel
// (not a part of another object but the inside of a type definition).
int32 StdNumOAllocDefMethod(ObjHeap heap, int32 numeric) {
    const int32 partID = ObjAt(heap, numeric)->partID;
    const bool ownData = IsPanelHeap(heap) && (partID == 0 || partID == kPartTypeDefInner);
    if (ownData && NeedsEntry(heap, numeric, kNumValueAt)) {
        const ConstTDPtr td = AllocDefTypeTD(heap, ObjAt<DDORec>(heap, numeric)->typeID);
        AppendBuiltEntry(heap, numeric, td ? MakeMinMaxIncClusterTD(td) : nullptr, kEntryInDefaults, kNumValueAt,
                         kNumTypeAt, 0);
    }
    AllocDefParts(heap, numeric);
    return 0;
}

int32 StdRingOAllocDefMethod(ObjHeap heap, int32 ring) {
    StdNumOAllocDefMethod(heap, ring);
    const int32 offset = AppendDSEntry(heap, ring, gTDTable[kRingEntryType], kEntryInDefaults, kRingItemTableAt,
                                     kRingItemTableTypeAt, kRingEntryBytes);
    if (offset) SizeRingItems(heap, ring, offset);
    return 0;
}

int32 ScaleOAllocDefMethod(ObjHeap heap, int32 scale) {
    AppendDSEntry(heap, scale, gTDTable[kScaleEntryType], kEntryInDefaults, kScaleValueAt, kScaleTypeAt,
                kScaleEntryBytes);
    return 0;
}

int32 StdListboxOAllocDefMethod(ObjHeap heap, int32 listbox) {
    AppendDSEntry(heap, listbox, gTDTable[kListboxEntryType], kEntryInDefaults, kListboxValueAt, kListboxTypeAt, 0);
    AllocDefParts(heap, listbox);
    return 0;
}

// A table's private data: the table record and its default element, of the
// element type of its two-dimensional array.
int32 StdTableOAllocDefMethod(ObjHeap heap, int32 table) {
    if (NeedsEntry(heap, table, kTableValueAt)) {
        const ConstTDPtr td = AllocDefTypeTD(heap, ObjAt<DDORec>(heap, table)->typeID);
        const ConstTDPtr array = td ? SkipTypeDefPtr(td) : nullptr;
        UHandle built = nullptr;
        if (array && TDTypeCode(array) == tdArray && TDReadI16(array, 4) == 2) built = MakeTableDefClusterTD(array);
        AppendBuiltEntry(heap, table, built, kEntryInDefaults, kTableValueAt, kTableTypeAt, kTableRecordBytes);
    }
    AllocDefParts(heap, table);
    return 0;
}

// ---- DoAllocDef ----

extern "C" int32 DoAllocDef(ObjHeap heap, int32 object) {
    // One builder at a time: closing it here would end an outer caller's.
    if (gCompile.open) {
        DBAssert(kDBSource, __LINE__, "DoAllocDef: the data-space builder is open");
        return kDSCompileGrowFailed;
    }
    const UHandle vi = HeapVI(heap);
    const UHandle dsh = vi ? VIGetOwnDS(vi) : nullptr;
    if (!dsh || !VIGetDSTypeMap(vi)) {
        DBAssert(kDBSource, __LINE__, "DoAllocDef: a panel without its VI's data space");
        return kDSCompileGrowFailed;
    }
    SetUpDSGlobals(vi);
    if (!gCompile.open) return kDSCompileGrowFailed;
    oAllocDef(heap, object);
    const bool failed = gCompile.flags != 0;
    ClearDSGlobals();

    if (DSBlockMoved(dsh)) {
        if (VIExecState(vi) & kVIStatesInUse)
            DBAssert(kDBSource, __LINE__, "DoAllocDef: the data space of a running VI moved");
        DSHeaderRelocated(dsh);
        CodeDisposeMsg(dsh);
        if (reinterpret_cast<DataSpace *>(*dsh)->procs.init) CodeInitMsg(dsh);
    }
    return failed ? kDSCompileGrowFailed : 0;
}
