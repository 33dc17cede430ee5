// The Copy methods (slot 27) of the panel classes and RingItemPairs. A copy
// operation runs inside a scratch reservation of both heaps: each source
// object's scratch word names its copy once it has one, so an object reached
// twice (a part listed in two lists) is copied once, and a method finds the
// copy its parent's method made there. Each method repairs what the byte copy
// of CopyVIObject gets wrong: parts, type IDs, owned handles, images and the
// data-space references the destination rebuilds.
#include "objects/copy.h"

#include <cstddef>

#include "exec/linker.h"
#include "exec/panelrecords.h"
#include "exec/viaccess.h"
#include "exec/virecbits.h"
#include "exec/virecord.h"
#include "objects/allocdef.h"
#include "objects/cosmimage.h"
#include "objects/dispatch.h"
#include "objects/editsel.h"
#include "objects/fpobject.h"
#include "objects/objmethods.h"
#include "objects/objsupport.h"
#include "objects/overlap.h"
#include "objects/panelheap.h"
#include "objects/parts.h"
#include "objects/ringitems.h"
#include "platform/qbdebug.h"
#include "platform/qbmemory.h"
#include "platform/qbstring.h"
#include "types/datamgr.h"
#include "types/dataspace.h"
#include "types/dscompile.h"
#include "types/objlist.h"
#include "types/tdtable.h"
#include "types/typedesc.h"
#include "types/typeheap.h"
#include "types/typeshooks.h"
#include "windows/embmgr.h"
#include "windows/fontmgr.h"
#include "windows/textrec.h"

namespace {

constexpr const char *kDBSource = "copy";

// Copy flags: passed on to the hot-key copy; the copy's record kind becomes
// 20 (it takes its source's default as operate value) instead of 4.
constexpr int32 kCopyForceHotKey = 0x1;
constexpr int32 kCopyRecordDefault = 0x100;
constexpr int32 kCopyRecordKind = 4;
constexpr int32 kCopyRecordKindDefault = 20;

// Words of the classes whose layout only this family reads.
constexpr int32 kAnnexCrossListAt = int32(sizeof(FPObject));
// A graph's chart history type ID (0 for graphs) and its legend label.
constexpr int32 kGraphHistoryTypeIDAt = 40;
constexpr int32 kGraphLegendLabelAt = 72;
constexpr int32 kContTokenAt = int32(sizeof(DDORec));
constexpr int32 kContDataAt = kContTokenAt + 4;
constexpr int32 kContPictureAt = kContTokenAt + 8;
constexpr uint32 kTypeDefCopyRefused = 0x40000;
constexpr int32 kTypeDefCopyRefusedErr = 43;
// Scale geometry in its private data (int16 fields after the nine float64
// ones), as the move method reads it.
constexpr int32 kScaleCentreAt = 72;
constexpr int32 kScalePixStartAt = 78;
constexpr int32 kScalePixEndAt = 80;
constexpr int32 kScaleSecondRectAt = kScaleLabelBoundsAt;
constexpr int32 kScaleDataType = 92;

// The scratch word of the object's header: during a copy operation, the
// offset of the source's copy (or, in the destination, of the copy's source).
be32 &Scratch(ObjHeap heap, int32 object) {
    return reinterpret_cast<ObjHeader *>(reinterpret_cast<uint8 *>(*heap) + object - kObjHeaderSize)->scratch;
}
int32 CopyOf(ObjHeap src, int32 object) { return object ? int32(Scratch(src, object)) : 0; }
bool AlreadyCopied(ObjHeap src, int32 object) { return CopyOf(src, object) != 0; }

be32 &Word(ObjHeap heap, int32 object, int32 at) { return ObjField<be32>(heap, object, at); }

void MoveStoredRect(ObjHeap heap, int32 object, int32 at, const Point *delta) {
    Rect r = FromStoredRect(ObjField<StoredRect>(heap, object, at));
    DOffsetRect(&r, delta->h, delta->v);
    ObjField<StoredRect>(heap, object, at) = ToStoredRect(r);
}

// The head of every grouped copy: owner 0, marked moved, bounds moved.
void MarkGroupedCopy(ObjHeap dst, int32 copy, const Point *delta) {
    ObjAt(dst, copy)->owner = 0;
    SetObjFlag(dst, copy, kFPObjMoved);
    MoveStoredRect(dst, copy, offsetof(FPObject, bounds), delta);
}

// A copy in dst of the List at the source's word (0 when it has none).
// Returns false when the source has a list that could not be copied.
bool CopyListObject(ObjHeap src, int32 list, ObjHeap dst, int32 *out) {
    *out = 0;
    if (!list) return true;
    *out = ObjToObj(src, list, dst);
    return *out != 0;
}

// Copies every object the copied List list of dst names (still source
// offsets, as the byte copy left them) with oCopy and replaces each entry by
// its copy, whose owner becomes owner (when non-zero). An entry that names
// an FPDCO is replaced by its display object's copy when viaDisplay is set.
// On an error the list keeps the entries done so far and the failing one
// when a copy of it exists (so the list never names a source object), and
// the error is returned.
int32 CopyEntries(ObjHeap src, ObjHeap dst, int32 list, int32 owner, const Point *delta, int32 flags,
                  bool viaDisplay = false) {
    const int32 n = ListCount(dst, list);
    for (int32 i = 0; i < n; i++) {
        int32 entry = ListEntry(dst, list, i);
        if (viaDisplay && ObjDpID(src, entry) == kClassFPDCO) entry = ObjAt<FPDCORec>(src, entry)->ddo;
        const Point d = *delta;
        const int32 err = entry ? oCopy(src, entry, dst, &d, flags) : 2;
        const int32 copy = CopyOf(src, entry);
        if (copy) {
            ObjAt<ObjListRec>(dst, list)->entries[i] = copy;
            if (owner) ObjAt(dst, copy)->owner = owner;
        }
        if (err || !copy) {
            ObjAt<ObjListRec>(dst, list)->count = i + (copy ? 1 : 0);
            return err ? err : 2;
        }
    }
    return 0;
}

// Copies the single object at word at of the source (outside its parts
// list) and stores its copy, owned by the copy, in the copy's word. A
// source without one leaves 0. Returns the error; 2 when no copy exists.
int32 CopyOwnedObject(ObjHeap src, int32 object, ObjHeap dst, int32 copy, int32 at, const Point *delta,
                      int32 flags) {
    const int32 inner = Word(src, object, at);
    Word(dst, copy, at) = 0;
    if (!inner || inner == object) return 0;
    const Point d = *delta;
    const int32 err = oCopy(src, inner, dst, &d, flags);
    const int32 made = CopyOf(src, inner);
    if (made) {
        Word(dst, copy, at) = made;
        ObjAt(dst, made)->owner = copy;
    }
    if (err) return err;
    return made ? 0 : 2;
}

MgErr RecordCopy(ObjHeap dst, int32 copy, ObjHeap src, int32 object, int32 flags) {
    return gTypesHooks.transactInfo(dst, copy, src, object,
                                    (flags & kCopyRecordDefault) ? kCopyRecordKindDefault : kCopyRecordKind);
}

// The data display object's copy; *out is the copy (0 when CopyVIObject
// failed). Runs only for an object not yet copied.
int32 DDOCopy(ObjHeap src, int32 object, ObjHeap dst, const Point *delta, int32 flags, int32 *out) {
    *out = 0;
    const int32 copy = CopyVIObject(src, object, dst);
    if (!copy) return 2;
    *out = copy;
    // Whatever fails below, the copy names nothing of its source's.
    UHandle description = ObjAt<DDORec>(src, object)->description.get();
    const int32 srcList = ObjPartsList(src, object);
    const TypeID srcType = ObjAt<DDORec>(src, object)->typeID;
    ObjAt<DDORec>(dst, copy)->description = nullptr;
    ObjAt(dst, copy)->parts = 0;
    ObjAt<DDORec>(dst, copy)->typeID = 0;
    ObjAt(dst, copy)->owner = 0;
    ObjAt<DDORec>(dst, copy)->status = uint32(ObjAt<DDORec>(dst, copy)->status) & ~kDDOControlNumberMask;

    bool missing = false;
    if (description && (AZHandToHand(&description) || !description)) missing = true;
    int32 list = 0;
    if (!CopyListObject(src, srcList, dst, &list)) missing = true;
    const TypeID type = srcType ? NewTypeID(dst, src, srcType) : 0;
    if (srcType && !type) missing = true;

    ObjAt<DDORec>(dst, copy)->description = missing ? nullptr : description;
    if (missing && description) AZDisposeHandle(description);
    ObjAt(dst, copy)->parts = list;
    ObjAt<DDORec>(dst, copy)->typeID = type;
    MarkGroupedCopy(dst, copy, delta);
    if (missing) {
        if (list) ObjAt<ObjListRec>(dst, list)->count = 0;
        return 2;
    }
    if (list) {
        // The part that is never copied goes first.
        if (const int32 skip = FindPart(src, object, kPartUnlisted, 0)) ObjListSearchDelete(dst, list, skip);
        if (int32 err = CopyEntries(src, dst, list, copy, delta, flags)) return err;
    }
    // A control of a front panel takes its hot key along (into another
    // panel always, within one only when the slot is free).
    if (IsPanelHeap(src)) CopyHotKey(src, object, dst, copy, flags & kCopyForceHotKey);
    return RecordCopy(dst, copy, src, object, flags);
}

// The cosmetic's copy; *out as for DDOCopy.
int32 CosmCopy(ObjHeap src, int32 object, ObjHeap dst, const Point *delta, int32 *out) {
    *out = 0;
    const int32 copy = CopyVIObject(src, object, dst);
    if (!copy) return 2;
    *out = copy;
    ObjAt(dst, copy)->owner = 0;
    SetObjFlag(dst, copy, kFPObjMoved);
    int32 word = ObjAt(dst, copy)->parts;
    const MgErr err = word ? QBCopyImage(&word) : mgNoErr;
    if (err) word = 0;
    ObjAt(dst, copy)->parts = word;
    Rect r = ObjBounds(dst, copy);
    OffsetCosm(&r, word, delta);
    SetObjBounds(dst, copy, r);
    return err;
}

int32 LabelCopy(ObjHeap src, int32 object, ObjHeap dst, const Point *delta, int32 *out) {
    const int32 err = CosmCopy(src, object, dst, delta, out);
    const int32 copy = *out;
    if (!copy) return err;
    TH text = reinterpret_cast<TH>(ObjAt<LabelRec>(src, object)->text.get());
    ObjAt<LabelRec>(dst, copy)->text = nullptr;
    if (err || !text) return err;
    TH dup = TDuplicate(text, nullptr);
    if (!dup) return 2;
    TOffsetRect(dup, *delta);
    ObjAt<LabelRec>(dst, copy)->text = reinterpret_cast<UHandle>(dup);
    return 0;
}

int32 MultiLabelCopy(ObjHeap src, int32 object, ObjHeap dst, const Point *delta, int32 *out) {
    int32 err = LabelCopy(src, object, dst, delta, out);
    const int32 copy = *out;
    if (!copy) return err;
    UHandle strings = ObjField<beHandleSlot>(src, object, kMultiLabelListAt).get();
    ObjField<beHandleSlot>(dst, copy, kMultiLabelListAt) = nullptr;
    if (err || !strings) return err;
    if (MgErr e = AZHandToHand(&strings)) return e;
    ObjField<beHandleSlot>(dst, copy, kMultiLabelListAt) = strings;
    return 0;
}

// The numeric's data-range reference and its type's offset: the destination
// builds its own.
void ClearNumericEntry(ObjHeap dst, int32 copy) {
    Word(dst, copy, kNumValueAt) = 0;
    Word(dst, copy, kNumTypeAt) = 0;
}

int32 NumericCopy(ObjHeap src, int32 object, ObjHeap dst, const Point *delta, int32 flags, int32 *out) {
    const int32 err = DDOCopy(src, object, dst, delta, flags, out);
    if (*out) ClearNumericEntry(dst, *out);
    return err;
}

// The scale's private-data geometry of the copy moved by the delta.
void MoveScaleGeometry(ObjHeap dst, int32 copy, const Point *delta) {
    UPtr data = PrivateDataSpan(reinterpret_cast<UHandle>(dst), Word(dst, copy, kScaleValueAt), kScaleDataReadSize);
    if (!data) return;
    auto add = [data](int32 at, int32 d) {
        int16 v;
        memcpy(&v, data + at, 2);
        v = Pin16(int32(v) + d);
        memcpy(data + at, &v, 2);
    };
    const uint32 flags = ObjAt(dst, copy)->flags;
    if (flags & kScaleRound) {
        add(kScaleCentreAt, delta->v);
        add(kScaleCentreAt + 2, delta->h);
    } else {
        const int32 d = (flags & kScaleHorizontal) ? delta->h : delta->v;
        add(kScalePixStartAt, d);
        add(kScalePixEndAt, d);
    }
}

// The array copy's private entry takes its source's: the first-shown
// indices, the selected range (a data copy is cropped to it afterwards) and
// the default element. A new entry holds only defaults, which would make
// the copy show its start and lose the range. A source without an entry
// leaves the copy's as it was made.
// Returns: 0; 2 when memory is short.
int32 CopyArrayEntry(ObjHeap src, int32 object, ObjHeap dst, int32 copy) {
    ConstTDPtr td = TDPtrFromID(dst, ObjAt<DDORec>(dst, copy)->typeID);
    td = td ? SkipTypeDefPtr(td) : nullptr;
    if (!td || TDTypeCode(td) != tdArray) return 0;
    UHandle entryTD = MakeIndArrDefClusterTD(ArrayElement(td), ArrayDims(td));
    if (!entryTD) return 2;
    const int32 size = DataSize(reinterpret_cast<ConstTDPtr>(*entryTD));
    UPtr from = PrivateDataSpan(reinterpret_cast<UHandle>(src), Word(src, object, kArrayValueAt), size);
    UPtr to = PrivateDataSpan(reinterpret_cast<UHandle>(dst), Word(dst, copy, kArrayValueAt), size);
    const MgErr err = from && to ? CopyData(reinterpret_cast<ConstTDPtr>(*entryTD), from, to) : mgNoErr;
    AZDisposeHandle(entryTD);
    return err ? 2 : 0;
}

// Tells the linker that the destination VI, and the type definition's copy
// in its panel, use the VI that defines the type, as loading them from a
// file would: the defining VI then stays in memory while the copy exists
// (in the clipboard too) and is found again when it is replaced. A
// destination without a VI (a heap of no panel) has nothing to register.
// Returns: 0; 2 when the linker's tables cannot grow.
int32 LinkTypeDefCopy(ObjHeap src, int32 object, ObjHeap dst, int32 copy) {
    const UHandle dstVI = HeapVI(dst);
    if (!dstVI) return 0;
    const int32 kind = VIGetKind(dstVI);
    if (kind != kVIKindStandard && kind != kVIKindClipboard && kind != kVIKindGlobal &&
        kind != kVIKindCustomControl) {
        DBAssert(kDBSource, __LINE__, "a type definition copied into a VI of a kind that links nothing");
        return 0;
    }
    uint8 name[256] = {0};
    FPath linkPath = nullptr;
    if (const UHandle defining = GetReferencedVI(src, object)) {
        PStrCpy(name, VIGetName(defining));
        linkPath = VIGetPath(defining);
    } else if (const UHandle srcVI = HeapVI(src)) {
        if (!GetReferencedName(VIGetName(srcVI), (*src)->kind, object, kRsrcKindQBCC, name)) name[0] = 0;
    }
    if (!name[0]) return 0;
    uint8 owner[256];
    PStrCpy(owner, VIGetName(dstVI));
    const FPath callerPath = VIGetPath(dstVI);
    const uint32 recordClass = kind == kVIKindCustomControl ? kRsrcKindQBCC : kRsrcKindQBIN;
    if (AddExtern(uintptr_t(dstVI), -1, owner, recordClass, name, nullptr, kRsrcKindQBCC, callerPath, linkPath) ==
        mgErrMemFull)
        return 2;
    if (AddExtern(uintptr_t(dst), copy, owner, (*dst)->kind, name, nullptr, kRsrcKindQBCC, callerPath, linkPath) ==
        mgErrMemFull)
        return 2;
    return 0;
}

}  // namespace

// ---- Cosmetics and labels ----

int32 CosmOCopyMethod(ObjHeap src, int32 object, ObjHeap dst, const Point *delta, int32) {
    if (AlreadyCopied(src, object)) return 0;
    int32 copy;
    return CosmCopy(src, object, dst, delta, &copy);
}

int32 LabelOCopyMethod(ObjHeap src, int32 object, ObjHeap dst, const Point *delta, int32) {
    if (AlreadyCopied(src, object)) return 0;
    int32 copy;
    return LabelCopy(src, object, dst, delta, &copy);
}

int32 MultiLabelOCopyMethod(ObjHeap src, int32 object, ObjHeap dst, const Point *delta, int32) {
    if (AlreadyCopied(src, object)) return 0;
    int32 copy;
    return MultiLabelCopy(src, object, dst, delta, &copy);
}

int32 BigMultiLabelOCopyMethod(ObjHeap src, int32 object, ObjHeap dst, const Point *delta, int32) {
    if (AlreadyCopied(src, object)) return 0;
    int32 copy;
    const int32 err = MultiLabelCopy(src, object, dst, delta, &copy);
    if (!copy) return err;
    if (err) {
        if (GetObjSize(dst, copy) >= kBigMultiLabelCountAt + 2) ObjField<be16>(dst, copy, kBigMultiLabelCountAt) = 0;
        return err;
    }
    const int32 n =
        ObjRecordCount(dst, copy, kBigMultiLabelCountAt, kBigMultiLabelLinesAt, kBigMultiLabelLineSize);
    for (int32 i = 0; i < n; i++) MoveStoredRect(dst, copy, kBigMultiLabelLinesAt + i * kBigMultiLabelLineSize, delta);
    return 0;
}

// Each frame's image gets the copy's own hold; from the first that cannot,
// the frames are dropped. The head shows the current frame.
template <int32 kEntry, int32 kImageAt>
int32 MultiFrameCopy(ObjHeap src, int32 object, ObjHeap dst, const Point *delta) {
    if (AlreadyCopied(src, object)) return 0;
    const int32 copy = CopyVIObject(src, object, dst);
    if (!copy) return 2;
    ObjAt(dst, copy)->owner = 0;
    const int32 n = ObjRecordCount(dst, copy, kMultiCosmCountAt, kMultiCosmFramesAt, kEntry);
    MgErr err = mgNoErr;
    int32 i = 0;
    for (; i < n; i++) {
        const int32 at = kMultiCosmFramesAt + i * kEntry + kImageAt;
        int32 word = Word(dst, copy, at);
        if (!word) continue;
        if ((err = QBCopyImage(&word)) != mgNoErr) break;
        Word(dst, copy, at) = word;
    }
    if (err) {
        // The frames from the failing one on name the source's images: they
        // are cut off, and no word of theirs is released with the copy.
        for (int32 j = i; j < n; j++) Word(dst, copy, kMultiCosmFramesAt + j * kEntry + kImageAt) = 0;
        ObjAt<MultiCosmRec>(dst, copy)->count = int16(i);
        if (ObjAt<MultiCosmRec>(dst, copy)->current >= i) ObjAt<MultiCosmRec>(dst, copy)->current = 0;
    }
    const int32 current = ObjAt<MultiCosmRec>(dst, copy)->current;
    if (current < ObjAt<MultiCosmRec>(dst, copy)->count) {
        const int32 at = kMultiCosmFramesAt + current * kEntry;
        ObjAt(dst, copy)->parts = Word(dst, copy, at + kImageAt);
        if constexpr (kEntry == kBigFrameSize) ObjAt(dst, copy)->bounds = ObjField<StoredRect>(dst, copy, at);
    } else {
        ObjAt(dst, copy)->parts = 0;
    }
    const int32 moved = oMove(dst, copy, delta);
    return err ? err : moved;
}

int32 MultiCosmOCopyMethod(ObjHeap src, int32 object, ObjHeap dst, const Point *delta, int32) {
    return MultiFrameCopy<kMultiFrameSize, 0>(src, object, dst, delta);
}

int32 BigMultiCosmOCopyMethod(ObjHeap src, int32 object, ObjHeap dst, const Point *delta, int32) {
    return MultiFrameCopy<kBigFrameSize, kBigFrameImageAt>(src, object, dst, delta);
}

int32 AnnexOCopyMethod(ObjHeap src, int32 object, ObjHeap dst, const Point *, int32) {
    if (AlreadyCopied(src, object)) return 0;
    const int32 copy = CopyVIObject(src, object, dst);
    if (!copy) return 2;
    ObjAt(dst, copy)->owner = 0;
    Word(dst, copy, kAnnexCrossListAt) = 0;
    Word(dst, copy, kAnnexCrossListAt + 4) = 0;
    const int32 list = NewObject(dst, kObjListHeaderSize + 4, kClassCrossList);
    if (!list) return 2;
    RegisterObjectClassUse(dst, list, kClassCrossList);
    Word(dst, copy, kAnnexCrossListAt) = list;
    return 0;
}

int32 NothingCopiedOCopyMethod(ObjHeap, int32, ObjHeap, const Point *, int32) { return 0; }

// ---- Controllers and groupers ----

int32 DCOOCopyMethod(ObjHeap src, int32 object, ObjHeap dst, const Point *delta, int32 flags) {
    if (AlreadyCopied(src, object)) return 0;
    const int32 copy = CopyVIObject(src, object, dst);
    if (!copy) return 2;
    const TypeID srcType = ObjAt<DCORec>(src, object)->typeID;
    const int32 srcList = ObjAt<DCORec>(src, object)->crossRefs;
    ObjAt<DCORec>(dst, copy)->owner = 0;
    ObjAt<DCORec>(dst, copy)->crossRefs = 0;
    ObjAt<DCORec>(dst, copy)->typeID = 0;
    const TypeID type = srcType ? NewTypeID(dst, src, srcType) : 0;
    int32 list = 0;
    const bool listed = CopyListObject(src, srcList, dst, &list);
    ObjAt<DCORec>(dst, copy)->typeID = type;
    ObjAt<DCORec>(dst, copy)->crossRefs = list;
    if (!listed || (srcType && !type)) {
        if (list) ObjAt<ObjListRec>(dst, list)->count = 0;
        return 2;
    }
    if (int32 err = CopyEntries(src, dst, list, 0, delta, flags)) return err;
    return gTypesHooks.transactInfo(dst, copy, src, object, kCopyRecordKind);
}

int32 GrouperOCopyMethod(ObjHeap src, int32 object, ObjHeap dst, const Point *delta, int32 flags) {
    if (AlreadyCopied(src, object)) return 0;
    const int32 copy = CopyVIObject(src, object, dst);
    if (!copy) return 2;
    const int32 srcList = ObjPartsList(src, object);
    ObjAt(dst, copy)->parts = 0;
    MarkGroupedCopy(dst, copy, delta);
    int32 list = 0;
    if (!CopyListObject(src, srcList, dst, &list)) return 2;
    ObjAt(dst, copy)->parts = list;
    return CopyEntries(src, dst, list, copy, delta, flags, true);
}

int32 ScaleOCopyMethod(ObjHeap src, int32 object, ObjHeap dst, const Point *delta, int32 flags) {
    if (AlreadyCopied(src, object)) return 0;
    const int32 copy = CopyVIObject(src, object, dst);
    if (!copy) return 2;
    const int32 srcList = ObjPartsList(src, object);
    ObjAt(dst, copy)->parts = 0;
    Word(dst, copy, kScaleValueAt) = 0;
    Word(dst, copy, kScaleTypeAt) = 0;
    MarkGroupedCopy(dst, copy, delta);
    int32 list = 0;
    if (!CopyListObject(src, srcList, dst, &list)) return 2;
    ObjAt(dst, copy)->parts = list;
    if (int32 err = CopyEntries(src, dst, list, copy, delta, flags)) return err;
    if (int32 err = DoAllocDef(dst, copy)) return err;
    UPtr from = PrivateDataPtr(reinterpret_cast<UHandle>(src), Word(src, object, kScaleValueAt));
    UPtr to = PrivateDataPtr(reinterpret_cast<UHandle>(dst), Word(dst, copy, kScaleValueAt));
    if (!from || !to) {
        DBAssert(kDBSource, __LINE__, "a scale copy without its data");
        Word(dst, copy, kScaleValueAt) = 0;
        Word(dst, copy, kScaleTypeAt) = 0;
        return 2;
    }
    if (MgErr err = CopyData(gTDTable[kScaleDataType], from, to)) return err;
    MoveScaleGeometry(dst, copy, delta);
    MoveStoredRect(dst, copy, kScaleSecondRectAt, delta);
    return 0;
}

// ---- Data display objects ----

int32 DDOOCopyMethod(ObjHeap src, int32 object, ObjHeap dst, const Point *delta, int32 flags) {
    if (AlreadyCopied(src, object)) return 0;
    int32 copy;
    return DDOCopy(src, object, dst, delta, flags, &copy);
}

int32 StdClustOCopyMethod(ObjHeap src, int32 object, ObjHeap dst, const Point *delta, int32 flags) {
    if (AlreadyCopied(src, object)) return 0;
    int32 copy;
    const int32 srcElements = ObjAt<ClusterRec>(src, object)->elements;
    const int32 srcObjects = ObjAt<ClusterRec>(src, object)->objects;
    const int32 err = DDOCopy(src, object, dst, delta, flags, &copy);
    if (!copy) return err;
    ObjAt<ClusterRec>(dst, copy)->elements = 0;
    ObjAt<ClusterRec>(dst, copy)->objects = 0;
    if (err) return err;
    int32 elements = 0, objects = 0;
    const bool haveElements = CopyListObject(src, srcElements, dst, &elements);
    const bool haveObjects = CopyListObject(src, srcObjects, dst, &objects);
    ObjAt<ClusterRec>(dst, copy)->elements = elements;
    ObjAt<ClusterRec>(dst, copy)->objects = objects;
    if (!haveElements || !haveObjects) {
        if (elements) ObjAt<ObjListRec>(dst, elements)->count = 0;
        if (objects) ObjAt<ObjListRec>(dst, objects)->count = 0;
        return 2;
    }
    if (int32 e = CopyEntries(src, dst, elements, copy, delta, flags)) {
        if (objects) ObjAt<ObjListRec>(dst, objects)->count = 0;
        return e;
    }
    return CopyEntries(src, dst, objects, copy, delta, flags);
}

int32 IndArrOCopyMethod(ObjHeap src, int32 object, ObjHeap dst, const Point *delta, int32 flags) {
    if (AlreadyCopied(src, object)) return 0;
    int32 copy;
    int32 err = DDOCopy(src, object, dst, delta, flags, &copy);
    if (!copy) return err;
    if (!err) err = CopyOwnedObject(src, object, dst, copy, offsetof(ArrayRec, element), delta, flags);
    else Word(dst, copy, offsetof(ArrayRec, element)) = 0;
    Word(dst, copy, kArrayValueAt) = 0;
    Word(dst, copy, kArrayTypeAt) = 0;
    if (!err && !Word(dst, copy, offsetof(ArrayRec, element))) err = 2;
    if (err) {
        Word(dst, copy, offsetof(ArrayRec, element)) = 0;
        return err;
    }
    if (int32 e = DoAllocDef(dst, copy)) return e;
    return CopyArrayEntry(src, object, dst, copy);
}

int32 StdTableOCopyMethod(ObjHeap src, int32 object, ObjHeap dst, const Point *delta, int32 flags) {
    if (AlreadyCopied(src, object)) return 0;
    int32 copy;
    const int32 err = DDOCopy(src, object, dst, delta, flags, &copy);
    if (!copy) return err;
    Word(dst, copy, kTableValueAt) = 0;
    Word(dst, copy, kTableTypeAt) = 0;
    UHandle fonts = ObjField<beHandleSlot>(src, object, kTableFontsAt).get();
    ObjField<beHandleSlot>(dst, copy, kTableFontsAt) = nullptr;
    if (err || !fonts) return err;
    if (MgErr e = AZHandToHand(&fonts)) return e;
    // The copy's list holds its own reference to each font.
    const int32 size = AZGetHandleSize(fonts);
    int32 count = 0;
    if (size >= 4) memcpy(&count, *fonts, 4);
    if (count < 0 || int64(count) * 4 > size - 4) count = 0;
    for (int32 i = 0; i < count; i++) TFontAddRef(reinterpret_cast<be32 *>(*fonts + 4)[i]);
    ObjField<beHandleSlot>(dst, copy, kTableFontsAt) = fonts;
    return 0;
}

int32 StdListboxOCopyMethod(ObjHeap src, int32 object, ObjHeap dst, const Point *delta, int32 flags) {
    if (AlreadyCopied(src, object)) return 0;
    int32 copy;
    int32 err = DDOCopy(src, object, dst, delta, flags, &copy);
    if (!copy) return err;
    Word(dst, copy, kListboxValueAt) = 0;
    Word(dst, copy, kListboxTypeAt) = 0;
    if (err) {
        Word(dst, copy, kListboxTextPartAt) = 0;
        return err;
    }
    return CopyOwnedObject(src, object, dst, copy, kListboxTextPartAt, delta, flags);
}

int32 StdNumOCopyMethod(ObjHeap src, int32 object, ObjHeap dst, const Point *delta, int32 flags) {
    if (AlreadyCopied(src, object)) return 0;
    int32 copy;
    return NumericCopy(src, object, dst, delta, flags, &copy);
}

int32 StdRingOCopyMethod(ObjHeap src, int32 object, ObjHeap dst, const Point *delta, int32 flags) {
    if (AlreadyCopied(src, object)) return 0;
    int32 copy;
    const int32 err = NumericCopy(src, object, dst, delta, flags, &copy);
    if (!copy) return err;
    Word(dst, copy, kRingItemTableAt) = 0;
    Word(dst, copy, kRingItemTableTypeAt) = 0;
    if (err) return err;
    if (int32 e = DoAllocDef(dst, copy)) return e;
    UPtr from = PrivateDataPtr(reinterpret_cast<UHandle>(src), Word(src, object, kRingItemTableAt));
    if (!from) return 0;
    UPtr to = PrivateDataPtr(reinterpret_cast<UHandle>(dst), Word(dst, copy, kRingItemTableAt));
    if (!to) {
        DBAssert(kDBSource, __LINE__, "a ring copy without its item entry");
        return 2;
    }
    return CopyData(gTDTable[kRingEntryType], from, to);
}

int32 StdSlideOCopyMethod(ObjHeap src, int32 object, ObjHeap dst, const Point *delta, int32 flags) {
    if (AlreadyCopied(src, object)) return 0;
    int32 copy;
    const int32 err = NumericCopy(src, object, dst, delta, flags, &copy);
    if (copy) {
        Word(dst, copy, kSlideImageAt) = 0;
        SetObjFlag(dst, copy, kSlideBackgroundStale);
    }
    return err;
}

int32 StdPictOCopyMethod(ObjHeap src, int32 object, ObjHeap dst, const Point *delta, int32 flags) {
    if (AlreadyCopied(src, object)) return 0;
    int32 copy;
    const int32 err = DDOCopy(src, object, dst, delta, flags, &copy);
    if (copy) Word(dst, copy, kPictImageAt) = 0;
    return err;
}

int32 StdRefNumOCopyMethod(ObjHeap src, int32 object, ObjHeap dst, const Point *delta, int32 flags) {
    if (AlreadyCopied(src, object)) return 0;
    int32 copy;
    const int32 err = DDOCopy(src, object, dst, delta, flags, &copy);
    if (!copy) return err;
    if (err) {
        Word(dst, copy, offsetof(RefNumRec, inner)) = 0;
        return err;
    }
    return CopyOwnedObject(src, object, dst, copy, offsetof(RefNumRec, inner), delta, flags);
}

int32 StdGraphOCopyMethod(ObjHeap src, int32 object, ObjHeap dst, const Point *delta, int32 flags) {
    if (AlreadyCopied(src, object)) return 0;
    int32 copy;
    const int32 err = DDOCopy(src, object, dst, delta, flags, &copy);
    if (!copy) return err;
    // The data-space entries and the plot image are the source's: the
    // destination's allocation makes the copy its own.
    Word(dst, copy, kGraphValueAt) = 0;
    Word(dst, copy, kGraphTypeAt) = 0;
    Word(dst, copy, kGraphThirdValueAt) = 0;
    Word(dst, copy, kGraphThirdTypeAt) = 0;
    Word(dst, copy, kGraphImageAt) = 0;
    Word(dst, copy, kGraphSecondValueAt) = 0;
    Word(dst, copy, kGraphSecondTypeAt) = 0;
    SetObjFlag(dst, copy, kGraphPlotImageStale);
    // The history type and the legend label are named in the source's VI
    // and heap: the copy gets its own in the destination's.
    const TypeID history = Word(src, object, kGraphHistoryTypeIDAt);
    Word(dst, copy, kGraphHistoryTypeIDAt) = 0;
    if (err) {
        Word(dst, copy, kGraphLegendLabelAt) = 0;
        return err;
    }
    if (history) {
        const TypeID made = NewTypeID(dst, src, history);
        if (!made) {
            Word(dst, copy, kGraphLegendLabelAt) = 0;
            return 2;
        }
        Word(dst, copy, kGraphHistoryTypeIDAt) = made;
    }
    return CopyOwnedObject(src, object, dst, copy, kGraphLegendLabelAt, delta, flags);
}

int32 TypeDefOCopyMethod(ObjHeap src, int32 object, ObjHeap dst, const Point *delta, int32 flags) {
    if (AlreadyCopied(src, object)) return 0;
    int32 copy;
    const int32 err = DDOCopy(src, object, dst, delta, flags, &copy);
    if (err || !copy) return err;
    if (int32 e = LinkTypeDefCopy(src, object, dst, copy)) return e;
    return (uint32(ObjAt(dst, copy)->flags) & kTypeDefCopyRefused) ? kTypeDefCopyRefusedErr : 0;
}

// The copy of a container has its own stored data whether or not it holds an
// object, so that unloading either releases only its own.
int32 StdContOCopyMethod(ObjHeap src, int32 object, ObjHeap dst, const Point *delta, int32 flags) {
    if (AlreadyCopied(src, object)) return 0;
    int32 copy;
    const int32 err = DDOCopy(src, object, dst, delta, flags, &copy);
    if (!copy) return err;
    UHandle data = ObjField<beHandleSlot>(src, object, kContDataAt).get();
    ObjField<beHandleSlot>(dst, copy, kContDataAt) = nullptr;
    int32 picture = Word(dst, copy, kContPictureAt);
    Word(dst, copy, kContPictureAt) = 0;
    if (err) {
        Word(dst, copy, kContTokenAt) = 0;
        return err;
    }
    if (data && AZHandToHand(&data) == mgNoErr && data) ObjField<beHandleSlot>(dst, copy, kContDataAt) = data;
    if (Word(dst, copy, kContTokenAt)) {
        EMToken token = reinterpret_cast<EMToken>(ObjField<beHandleSlot>(dst, copy, kContTokenAt).get());
        bool ok = ObjField<beHandleSlot>(dst, copy, kContDataAt).get() || !data;
        if (ok) ok = EMTokenToToken(&token) == mgNoErr;
        if (ok) {
            UHandle saved = ObjField<beHandleSlot>(dst, copy, kContDataAt).get();
            const MgErr e = EMSaveObjectToMemory(token, &saved);
            ok = e == mgNoErr || e == kEMErrNotSupported;
        }
        ObjField<beHandleSlot>(dst, copy, kContTokenAt) = ok ? reinterpret_cast<UHandle>(token) : nullptr;
        if (!ok && token && token != reinterpret_cast<EMToken>(ObjField<beHandleSlot>(src, object, kContTokenAt).get()))
            EMDisposeToken(&token);
    }
    if (!picture) return 0;
    if (MgErr e = QBCopyImage(&picture)) return e;
    Word(dst, copy, kContPictureAt) = picture;
    return 0;
}

extern "C" void UnlinkTypeDefCopy(ObjHeap heap, int32 typeDef) {
    const UHandle vi = HeapVI(heap);
    uint8 name[256] = {0};
    if (!vi || !GetReferencedName(VIGetName(vi), (*heap)->kind, typeDef, kRsrcKindQBCC, name)) return;
    uint8 owner[256];
    PStrCpy(owner, VIGetName(vi));
    RemExtern(uintptr_t(heap), typeDef, owner, (*heap)->kind, name, kRsrcKindQBCC);
    const uint32 recordClass = VIGetKind(vi) == kVIKindCustomControl ? kRsrcKindQBCC : kRsrcKindQBIN;
    RemExtern(uintptr_t(vi), -1, owner, recordClass, name, kRsrcKindQBCC);
}

// ---- Rings ----

extern "C" int32 RingItemPairs(ObjHeap heap, int32 ring) {
    int32 picts = FindPart(heap, ring, kPartRingPicts, 0);
    const int32 texts = FindPart(heap, ring, kPartRingTexts, 0);
    if (!picts || !texts) return 0;
    CPStrHandle list = reinterpret_cast<CPStrHandle>(ObjField<beHandleSlot>(heap, texts, kMultiLabelListAt).get());
    if (!list) return 0;
    const int32 nTexts = (*list)->cnt;
    const int32 nPicts = ObjAt<MultiCosmRec>(heap, picts)->count;
    if (nTexts == nPicts) return 0;
    if (nTexts < nPicts) {
        static const uint8 kEmpty[1] = {0};
        for (int32 i = nTexts; i < nPicts; i++)
            if (CPStrInsert(list, kEmpty, i)) return i > nTexts ? 1 : 0;
        return 1;
    }
    for (int32 i = nPicts; i < nTexts; i++)
        if (AddPict(heap, ring, &picts, i)) return i > nPicts ? 1 : 0;
    return 1;
}
