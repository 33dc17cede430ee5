// Panel objects in VI heaps: creation by class name, copying within a
// scratch reservation, disposal, the object-heap manager's start-up, and the
// check walk of a panel heap read from a VI file.
#include "objects/panelheap.h"

#include <algorithm>
#include <new>
#include <vector>

#include "exec/panelrecords.h"
#include "loader/heapload.h"
#include "objects/fpobject.h"
#include "objects/parts.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbstring.h"

namespace {

constexpr const char *kDBSource = "panelheap";

ObjHeader *HeaderOf(ObjHeap heap, int32 object) {
    return reinterpret_cast<ObjHeader *>(reinterpret_cast<uint8 *>(*heap) + object - kObjHeaderSize);
}

// ---- The check walk ----

// The groups the walk tells apart, as bits so that a set of them is a mask.
enum : uint8 {
    kKindList = 1,
    kKindCosmetic = 2,
    kKindDDO = 4,
    kKindPanel = 8,
    kKindDCO = 16,
    kKindOther = 32,
    kKindHead = kKindCosmetic | kKindDDO | kKindPanel | kKindDCO,   // objects with an owner and parts
    kKindAny = 0x3f,
};

uint8 KindOf(uint32 group) {
    switch (group) {
        case kDPGroupList: return kKindList;
        case kDPGroupCosmetic: return kKindCosmetic;
        case kDPGroupDDO: return kKindDDO;
        case kDPGroupPanel: return kKindPanel;
        case kDPGroupDCO: return kKindDCO;
        default: return kKindOther;
    }
}

// What the walk needs of every built-in class, made once from the
// registry's facts: it reads this per object.
struct ClassTable {
    struct Entry {
        int32 minSize;
        uint8 kind;
        bool loadable;
    } of[kNumDPClasses];
    ClassTable() {
        for (int32 id = 0; id < kNumDPClasses; id++)
            of[id] = {gDPClassFacts[id].instanceSize, KindOf(gDPClassFacts[id].group), gDPClassFacts[id].loadable};
    }
};

// The walk's tables, kept between checks so that a check allocates only
// when a heap is larger than any before. For every 4-byte offset of the
// heap: the kind of the live object that starts there (0 when none does)
// and, at object starts only, the number of owners above the object up to
// the panel root (-1 not known yet). And the offsets of the live objects
// with a head (owner and parts), which the second pass visits, in address
// order: the first gObjectCount of gObjects.
std::vector<uint8> gKindAt;
std::vector<int8> gDepthAt;
std::vector<int32> gObjects;
size_t gObjectCount;

constexpr int32 kTooDeep = kObjMaxOwnerDepth + 1;
static_assert(kTooDeep < INT8_MAX);

// What one pass over the blocks finds before any reference is followed:
// the first object, in address order, of a class a loaded panel cannot
// hold (alien) or smaller than its class (small), and whether an object
// that is neither is malformed in itself (a List whose count does not fit,
// frames past a multi-frame cosmetic).
struct Collected {
    int32 alien = 0, small = 0;
    bool malformed = false;
};

// One pass over the heap's blocks, each checked to lie inside the heap as
// ValidateObjHeap checks it: the offsets of the objects with a head in
// gObjects, every live object's kind in gKindAt, and what *found says.
// Returns: mgNoErr; mgErrBadHeap for a header or block outside the heap;
// mgErrMemFull.
MgErr Collect(ObjHeap heap, Collected *found) {
    static const ClassTable classes;
    gObjectCount = 0;
    const int64 handleSize = AZGetHandleSize(reinterpret_cast<UHandle>(heap));
    if (handleSize < kObjHeapHdrSize) return mgErrBadHeap;
    const uint8 *base = reinterpret_cast<const uint8 *>(*heap);
    const int64 first = (*heap)->firstBlock, end = int64((*heap)->lastByte) + 1;
    if (first < kObjHeapHdrSize || (first & 3) || end < first || (end & 3) || end != handleSize)
        return mgErrBadHeap;
    try {
        gKindAt.assign(size_t(end >> 2), 0);
        if (gDepthAt.size() < gKindAt.size()) gDepthAt.resize(gKindAt.size());
        if (gObjects.empty()) gObjects.resize(256);
    } catch (const std::bad_alloc &) {
        return mgErrMemFull;
    }
    // Plain pointers and locals in the loop: its byte stores could otherwise
    // change any table's bounds as far as the compiler knows.
    uint8 *kindAt = gKindAt.data();
    int8 *depthAt = gDepthAt.data();
    int32 *objects = gObjects.data();
    size_t n = 0, room = gObjects.size();
    int32 alien = 0, small = 0;
    bool malformed = false;
    for (int64 b = first; b < end;) {
        const int32 word = *reinterpret_cast<const be32 *>(base + b);
        const int64 s = word & kObjBlockSizeMask;
        if (s < 4 || b + s > end) return mgErrBadHeap;
        if (!(word & kObjBlockFree)) {
            const int32 usable = int32(s) - kObjHeaderSize - ((word & kObjBlockPadded) ? 2 : 0);
            if (usable < 0) return mgErrBadHeap;
            const int32 offset = int32(b) + kObjHeaderSize;
            const DpID id = reinterpret_cast<const ObjHeader *>(base + b)->dpID;
            uint8 kind = kKindOther;
            if (uint32(id) > uint32(kMaxBuiltInClass)) {
                if (!alien && !small) alien = offset;
            } else if (const ClassTable::Entry &c = classes.of[id]; !c.loadable) {
                if (!alien && !small) alien = offset;
            } else if (usable < c.minSize) {
                if (!alien && !small) small = offset;
            } else {
                // Reads inside the object, which is as large as its class.
                kind = c.kind;
                const uint8 *at = base + offset;
                if (kind == kKindList) {
                    const int32 count = *reinterpret_cast<const be32 *>(at);
                    malformed |= count < 0 || int64(count) * 4 + kObjListHeaderSize > usable;
                } else if (id == kClassMultiCosmetic || id == kClassBigMultiCosmetic) {
                    const int32 entry = id == kClassMultiCosmetic ? kMultiFrameSize : kBigFrameSize;
                    const int32 frames =
                        int16(uint32(int32(*reinterpret_cast<const be32 *>(at + kMultiCosmCountAt))) >> 16);
                    malformed |= frames < 0 || kMultiCosmFramesAt + int64(frames) * entry > usable;
                }
            }
            kindAt[uint32(offset) >> 2] = kind;
            depthAt[uint32(offset) >> 2] = -1;
            if (!(kind & kKindHead)) {
                b += s;
                continue;
            }
            if (n == room) {
                try {
                    gObjects.resize(2 * room);
                } catch (const std::bad_alloc &) {
                    return mgErrMemFull;
                }
                objects = gObjects.data();
                room = gObjects.size();
            }
            objects[n++] = offset;
        }
        b += s;
    }
    gObjectCount = n;
    found->alien = alien;
    found->small = small;
    found->malformed = malformed;
    return mgNoErr;
}

// What a control hands the part of a role when it draws or shows its value,
// and so what the part's class must take: kHandsText an LStr (any cosmetic:
// a label shows it, the others ignore it or read its first two bytes);
// kHandsIndex a small number, a look, state, frame or item (any cosmetic but
// a plain or selectable label, which would read it as a text); kHandsItems
// an item index to a ring's texts, whose item list the ring keeps (a
// multi-label); kHandsFrames an item index to a ring's pictures, whose frames
// the ring keeps (a multi-frame cosmetic); kHandsColour colours written into
// the part's cosmetic record (any cosmetic); kHandsValue the control's own
// typed value (a data display object).
enum Handed : uint8 {
    kHandsNothing,
    kHandsText,
    kHandsIndex,
    kHandsItems,
    kHandsFrames,
    kHandsColour,
    kHandsValue,
};

Handed HandedTo(DpID owner, int32 partID) {
    const bool incDec = partID >= kPartIncFirst && partID <= kPartIncLast;
    switch (owner) {
        case kClassNumeric:
        case kClassColorBox:
            if (incDec || partID == kPartRadix || partID == kPartRangeIndicator) return kHandsIndex;
            if (partID == kPartNumText) return kHandsText;
            return partID == kPartColour ? kHandsColour : kHandsNothing;
        case kClassRing:
            if (incDec || partID == kPartRangeIndicator) return kHandsIndex;
            if (partID == kPartNumText) return kHandsText;
            if (partID == kPartRingTexts) return kHandsItems;
            return partID == kPartRingPicts ? kHandsFrames : kHandsNothing;
        case kClassColorRamp:
            if (partID == kPartNumText) return kHandsText;
            return partID == kPartColour ? kHandsColour : kHandsNothing;
        case kClassString:
        case kClassTag:
        case kClassPath:
            if (partID == kPartText) return kHandsText;
            return partID == kPartBrowse ? kHandsIndex : kHandsNothing;
        case kClassBoolean:
            return partID == kPartRangeIndicator || partID == kPartBoolImage || partID == kPartBoolText
                       ? kHandsIndex
                       : kHandsNothing;
        case kClassSlide:
        case kClassKnob:
            if (partID == kPartSlideArrowLo || partID == kPartSlideArrowHi || partID == kPartRangeIndicator ||
                partID == kPartThumb)
                return kHandsIndex;
            return partID == kPartDigDisplay ? kHandsValue : kHandsNothing;
        case kClassArray:
        case kClassCluster: return partID == kPartRangeIndicator ? kHandsIndex : kHandsNothing;
        case kClassTypeDef: return partID == kPartTypeDefInner ? kHandsValue : kHandsNothing;
        default: return kHandsNothing;
    }
}

// Whether a part of the class and kind takes what its owner hands it.
bool Takes(Handed handed, DpID part, uint8 kind) {
    switch (handed) {
        case kHandsNothing: return true;
        case kHandsText:
        case kHandsColour: return kind == kKindCosmetic;
        case kHandsIndex: return kind == kKindCosmetic && part != kClassLabel && part != kClassSelLabel;
        case kHandsItems: return part == kClassMultiLabel || part == kClassBigMultiLabel;
        case kHandsFrames: return part == kClassMultiCosmetic || part == kClassBigMultiCosmetic;
        case kHandsValue: return kind == kKindDDO;
    }
    return false;
}

// The walk over one heap's objects, found by offset. Nothing allocates in
// the heap while it runs, so its bytes stay where they are.
class PanelCheck {
public:
    explicit PanelCheck(ObjHeap heap)
        : fBase(reinterpret_cast<const uint8 *>(*heap)), fKindAt(gKindAt.data()), fDepthAt(gDepthAt.data()),
          fSlots(uint32(int64((*heap)->lastByte) + 1) >> 2) {}

    // The kind of the live object at offset; 0 when none starts there.
    uint8 KindAt(int32 offset) const {
        if (offset <= 0 || (offset & 3) || (uint32(offset) >> 2) >= fSlots) return 0;
        return fKindAt[uint32(offset) >> 2];
    }

    // Whether offset is 0 (when allowed) or a live object of one of the
    // kinds.
    bool Names(int32 offset, bool zeroAllowed, uint8 kinds) const {
        if (offset == 0) return zeroAllowed;
        return KindAt(offset) & kinds;
    }

    int32 Word(int32 object, int32 at) const { return *reinterpret_cast<const be32 *>(fBase + object + at); }
    int32 Half(int32 object, int32 at) const { return *reinterpret_cast<const be16 *>(fBase + object + at); }
    DpID ClassOf(int32 object) const {
        return reinterpret_cast<const ObjHeader *>(fBase + object - kObjHeaderSize)->dpID;
    }

    // A List: 0 or a live List (whose count the collecting pass found to
    // fit its block) with no more than maxCount entries; each entry 0 (when
    // allowed) or a live object of the kinds; with owner, each entry names
    // it back as its owner.
    bool ListOf(int32 list, bool zeroEntries, uint8 kinds, int32 maxCount = -1, int32 owner = 0) const {
        if (list == 0) return true;
        if (KindAt(list) != kKindList) return false;
        const int32 count = Word(list, 0);
        if (maxCount >= 0 && count > maxCount) return false;
        for (int32 i = 0; i < count; i++) {
            const int32 entry = Word(list, kObjListHeaderSize + 4 * i);
            if (!Names(entry, zeroEntries, kinds)) return false;
            if (owner && Word(entry, offsetof(FPObject, owner)) != owner) return false;
        }
        return true;
    }

    // Whether every entry of a checked hot-key List is 0 or a control: the
    // data display object of a front-panel data controller. Keys bound to
    // anything else (a graph's legend, a part of a part) would be routed
    // where no object takes them.
    bool HotKeysNameControls(int32 list) const {
        const int32 count = list ? Word(list, 0) : 0;
        for (int32 i = 0; i < count; i++) {
            const int32 entry = Word(list, kObjListHeaderSize + 4 * i);
            if (!entry) continue;
            const int32 owner = Word(entry, offsetof(FPObject, owner));
            if (KindAt(owner) != kKindDCO || ClassOf(owner) != kClassFPDCO ||
                Word(owner, offsetof(FPDCORec, ddo)) != entry)
                return false;
        }
        return true;
    }

    MgErr Run(ObjHeap heap);

private:
    bool CheckObject(int32 object, int32 root);
    bool PartsTakeWhatTheyAreHanded(int32 object, DpID id) const;
    int32 Depth(int32 object, int32 root);

    const uint8 *fBase;
    const uint8 *fKindAt;
    int8 *fDepthAt;
    uint32 fSlots;
};

// The number of owners above the object up to the panel root, each object's
// found once from its owner's; a chain longer than a path can name, one
// that loops or one that leaves the objects with a head is kTooDeep.
int32 PanelCheck::Depth(int32 object, int32 root) {
    int8 &known = fDepthAt[uint32(object) >> 2];
    if (known >= 0) return known;
    // Mostly the owner's depth is known already, or the owner is the root.
    const int32 owner = Word(object, offsetof(FPObject, owner));
    if (object != root && (KindAt(owner) & kKindHead)) {
        int8 &above = fDepthAt[uint32(owner) >> 2];
        if (above < 0 && owner == root) above = 0;
        if (above >= 0) return known = int8(std::min(above + 1, kTooDeep));
    }
    // Climb until an object of known depth, at most kTooDeep steps.
    int8 *chain[kTooDeep + 1];
    int32 n = 0, base = kTooDeep;
    int32 at = object;
    while (true) {
        int8 &depth = fDepthAt[uint32(at) >> 2];
        if (depth >= 0) {
            base = depth;
            break;
        }
        if (at == root) {
            base = depth = 0;
            break;
        }
        if (n == kTooDeep) break;
        chain[n++] = &depth;
        const int32 owner = Word(at, offsetof(FPObject, owner));
        if (!(KindAt(owner) & kKindHead)) break;
        at = owner;
    }
    for (int32 k = n - 1; k >= 0; k--) {
        base = std::min(base + 1, kTooDeep);
        *chain[k] = int8(base);
    }
    return known;
}

bool PanelCheck::CheckObject(int32 object, int32 root) {
    // Only objects with a head come here; Lists and multi-frame cosmetics
    // were checked in themselves as collected.
    const uint8 kind = fKindAt[uint32(object) >> 2];
    const int32 owner = Word(object, offsetof(FPObject, owner));
    // A part id outside the vocabulary names no role in any owner; the panel
    // root is no object's part and holds none, or its path would name it by
    // a part's role.
    const int32 partID = Half(object, offsetof(FPObject, partID));
    if (!PartIDValid(partID)) return false;
    if (kind == kKindPanel) {
        if (object != root || owner != 0 || partID != kPartNone) return false;
    } else {
        const uint8 owners = kind == kKindDCO ? kKindPanel | kKindDDO : kKindPanel | kKindDDO | kKindDCO;
        if (!Names(owner, false, owners) || Depth(object, root) > kObjMaxOwnerDepth) return false;
    }
    const DpID id = ClassOf(object);
    if (kind == kKindDCO) {
        if (id != kClassFPDCO) return true;
        const int32 ddo = Word(object, offsetof(FPDCORec, ddo));
        if (!Names(ddo, true, kKindDDO)) return false;
        return ddo == 0 || Word(ddo, offsetof(FPObject, owner)) == object;
    }
    // A cosmetic's word of the parts list holds its image.
    if (kind == kKindCosmetic) return true;
    if (!ListOf(Word(object, offsetof(FPObject, parts)), false, kKindCosmetic | kKindDDO, -1, object)) return false;
    if (!PartsTakeWhatTheyAreHanded(object, id)) return false;
    if (id == kClassFrontPanel) {
        return ListOf(Word(object, offsetof(FrontPanelObj, elements)), false, kKindDCO) &&
               ListOf(Word(object, offsetof(FrontPanelObj, objects)), false, kKindDCO | kKindCosmetic | kKindDDO) &&
               ListOf(Word(object, offsetof(FrontPanelObj, hotKeys)), true, kKindDDO, kHotKeySlots) &&
               HotKeysNameControls(Word(object, offsetof(FrontPanelObj, hotKeys)));
    }
    if (id == kClassCluster)
        return ListOf(Word(object, offsetof(ClusterRec, elements)), false, kKindDDO) &&
               ListOf(Word(object, offsetof(ClusterRec, objects)), false, kKindDDO | kKindCosmetic);
    if (id == kClassArray) return Names(Word(object, offsetof(ArrayRec, element)), true, kKindDDO);
    if (id == kClassRefNum) return Names(Word(object, offsetof(RefNumRec, inner)), true, kKindDDO);
    // A table's cell editor is a label of its own and its divider one of
    // its objects: 0 or such an object, owned by the table.
    if (id == kClassTable) {
        const int32 editor = Word(object, kTableEditorAt), divider = Word(object, kTableDividerAt);
        if (editor && (!Names(editor, false, kKindCosmetic) || ClassOf(editor) != kClassLabel ||
                       Word(editor, offsetof(FPObject, owner)) != object))
            return false;
        return divider == 0 || (Names(divider, false, kKindCosmetic | kKindDDO) &&
                                Word(divider, offsetof(FPObject, owner)) == object);
    }
    // A graph's legend label is drawn and edited as a label: 0 or one.
    if (id == kClassGraph) {
        constexpr int32 kGraphLegendLabelAt = 72;
        const int32 label = Word(object, kGraphLegendLabelAt);
        if (label == 0) return true;
        if (!Names(label, false, kKindCosmetic)) return false;
        const DpID labelClass = ClassOf(label);
        return labelClass == kClassLabel || labelClass == kClassMultiLabel || labelClass == kClassBigMultiLabel ||
               labelClass == kClassSelLabel;
    }
    return true;
}

// Whether every part of the object (whose parts list is checked) is of a
// class that takes what the object hands a part of its role.
bool PanelCheck::PartsTakeWhatTheyAreHanded(int32 object, DpID id) const {
    const int32 list = Word(object, offsetof(FPObject, parts));
    if (!list) return true;
    const int32 count = Word(list, 0);
    for (int32 i = 0; i < count; i++) {
        const int32 part = Word(list, kObjListHeaderSize + 4 * i);
        const Handed handed = HandedTo(id, Half(part, offsetof(FPObject, partID)));
        if (!Takes(handed, ClassOf(part), KindAt(part))) return false;
    }
    return true;
}

MgErr PanelCheck::Run(ObjHeap heap) {
    const int32 rootRec = (*heap)->root;
    if (!KindAt(rootRec) || ClassOf(rootRec) != kClassObjHeapHdrExt) return mgErrBadHeap;
    const int32 top = Word(rootRec, offsetof(ObjHeapHdrExtension, topObject));
    if (!KindAt(top) || ClassOf(top) != kClassFrontPanel) return mgErrBadHeap;
    if (!ListOf(Word(rootRec, offsetof(ObjHeapHdrExtension, selection)), false, kKindAny) ||
        !ListOf(Word(rootRec, offsetof(ObjHeapHdrExtension, blinkList)), false,
                kKindCosmetic | kKindDDO | kKindDCO))
        return mgErrBadHeap;
    if (!Names(Word(rootRec, offsetof(ObjHeapHdrExtension, showHiddenObj)), true, kKindHead)) return mgErrBadHeap;
    const int32 *objects = gObjects.data();
    for (size_t i = 0; i < gObjectCount; i++)
        if (!CheckObject(objects[i], top)) return mgErrBadHeap;
    return mgNoErr;
}

}  // namespace

extern "C" int32 NewVIObject(ObjHeap heap, ConstPStr className, uint32) {
    if (!heap) {
        DBAssert(kDBSource, __LINE__, "NewVIObject: no heap");
        return 0;
    }
    const DpID k = DPFindID(className);
    if (k == kClassBadProc) return 0;
    const int32 object = NewObject(heap, dptab[k]->instanceSize, k);
    if (!object) return 0;
    RegisterObjectClassUse(heap, object, k);
    return object;
}

extern "C" int32 NewVIObjectC(ObjHeap heap, const char *className, uint32 objType) {
    uint8 name[256];
    CToPStr(className ? className : "", name);
    return NewVIObject(heap, name, objType);
}

extern "C" int32 CopyVIObject(ObjHeap src, int32 object, ObjHeap dst) {
    if (!src || !dst || !object) {
        DBAssert(kDBSource, __LINE__, "CopyVIObject: no object");
        return 0;
    }
    if (const int32 made = HeaderOf(src, object)->scratch) return made;
    const int32 copy = ObjToObj(src, object, dst);
    if (!copy) return 0;
    RegisterObjectClassUse(dst, copy, ObjDpID(dst, copy));
    // Both heaps may have moved: the headers are found again.
    HeaderOf(src, object)->scratch = copy;
    HeaderOf(dst, copy)->scratch = object;
    return copy;
}

extern "C" int32 DisposeVIObject(ObjHeap heap, int32 object) {
    if (!heap || !object) {
        DBAssert(kDBSource, __LINE__, "DisposeVIObject: no object");
        return 0;
    }
    UnregisterObjectClassUse(heap, object, ObjDpID(heap, object));
    DisposeObject(heap, object);
    return 0;
}

extern "C" int32 OHInit(void) { return 0; }

extern "C" bool ObjPartTakesRole(DpID owner, int32 partID, DpID part) {
    return Takes(HandedTo(owner, partID), part, KindOf(DPDescriptor(part)->group));
}

extern "C" bool ObjClassLoadable(DpID id) { return DPClassLoadable(id); }

extern "C" int32 ObjClassMinSize(DpID id) {
    return uint32(id) <= uint32(kMaxBuiltInClass) ? DPDescriptor(id)->instanceSize : 0;
}

extern "C" MgErr CheckPanelHeap(ObjHeap heap) {
    if (!heap) return mgErrArg;
    Collected found;
    if (const MgErr err = Collect(heap, &found)) return err;
    // Classes and sizes first: every later read stays inside its object.
    if (found.alien) return MgErr(ErrorMethod(heap, found.alien));
    if (found.small || found.malformed) return mgErrBadHeap;
    return PanelCheck(heap).Run(heap);
}
