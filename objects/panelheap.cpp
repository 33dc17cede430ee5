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

struct LiveObject {
    int32 offset;
    DpID id;
    int32 size;     // usable bytes
    uint32 group;   // the class's group
};

// The walk's tables, kept between checks so that a check allocates only
// when a heap is larger than any before: the live objects in address order,
// and for every 4-byte offset of the heap the index + 1 of the object that
// starts there (0 for none).
std::vector<LiveObject> gObjects;
std::vector<int32> gIndexAt;
bool gCollectLost;
// The first object, in address order, of a class a loaded panel cannot
// hold (gFirstAlien) or smaller than its class (gFirstSmall); 0 for none.
int32 gFirstAlien, gFirstSmall;

void Collect(ObjHeap heap, int32 offset, int32 sizeWord) {
    const int32 usable = (sizeWord & kObjBlockSizeMask) - kObjHeaderSize - ((sizeWord & kObjBlockPadded) ? 2 : 0);
    const DpID id = HeaderOf(heap, offset)->dpID;
    const DPClassFacts &facts = DPFacts(id);
    if (!facts.loadable || uint32(id) > uint32(kMaxBuiltInClass)) {
        if (!gFirstAlien && !gFirstSmall) gFirstAlien = offset;
    } else if (usable < facts.instanceSize) {
        if (!gFirstAlien && !gFirstSmall) gFirstSmall = offset;
    }
    try {
        gObjects.push_back({offset, id, usable, facts.group});
    } catch (const std::bad_alloc &) {
        gCollectLost = true;
    }
}

bool HasHead(uint32 group) {
    return group == kDPGroupCosmetic || group == kDPGroupDDO || group == kDPGroupPanel || group == kDPGroupDCO;
}

// The walk over one heap's objects, found by offset.
class PanelCheck {
public:
    explicit PanelCheck(ObjHeap heap) : fHeap(heap) {}

    // The live object at offset; null when none starts there.
    const LiveObject *Find(int32 offset) const {
        if (offset <= 0 || (offset & 3) || size_t(offset >> 2) >= gIndexAt.size()) return nullptr;
        const int32 i = gIndexAt[size_t(offset >> 2)];
        return i ? &gObjects[size_t(i - 1)] : nullptr;
    }

    // Whether offset is 0 (when allowed) or a live object of one of the
    // groups (0 in the set: any).
    bool Names(int32 offset, bool zeroAllowed, std::initializer_list<uint32> groups) const {
        if (offset == 0) return zeroAllowed;
        const LiveObject *o = Find(offset);
        if (!o) return false;
        for (uint32 g : groups)
            if (g == 0 || o->group == g) return true;
        return false;
    }

    int32 Word(const LiveObject &o, int32 at) const {
        return *reinterpret_cast<const be32 *>(reinterpret_cast<const uint8 *>(*fHeap) + o.offset + at);
    }

    // A List: 0 or a live List whose count fits its block (and maxCount);
    // each entry 0 (when allowed) or a live object of the groups; with
    // owner, each entry names it back as its owner.
    bool ListOf(int32 list, bool zeroEntries, std::initializer_list<uint32> groups, int32 maxCount = -1,
                int32 owner = 0) const {
        if (list == 0) return true;
        const LiveObject *l = Find(list);
        if (!l || l->group != kDPGroupList) return false;
        const int32 count = Word(*l, 0);
        if (count < 0 || int64(count) * 4 + kObjListHeaderSize > l->size) return false;
        if (maxCount >= 0 && count > maxCount) return false;
        for (int32 i = 0; i < count; i++) {
            const int32 entry = Word(*l, kObjListHeaderSize + 4 * i);
            if (!Names(entry, zeroEntries, groups)) return false;
            if (owner && Word(*Find(entry), offsetof(FPObject, owner)) != owner) return false;
        }
        return true;
    }

    MgErr Run();

private:
    bool CheckObject(const LiveObject &o, int32 root);
    int32 Depth(size_t i, int32 root);

    ObjHeap fHeap;
    // The number of owners above each object up to the panel root; -1 not
    // known yet, kTooDeep when the chain is broken, loops or is too long.
    std::vector<int32> fDepth;
    static constexpr int32 kTooDeep = kObjMaxOwnerDepth + 1;
};

// The depth of object i, from its owner's; a chain longer than a path can
// name, one that loops or one that leaves the objects with a head is too
// deep.
int32 PanelCheck::Depth(size_t i, int32 root) {
    if (fDepth[i] >= 0) return fDepth[i];
    // Climb until an object of known depth, at most kTooDeep steps.
    size_t chain[kTooDeep + 1];
    int32 n = 0, base = kTooDeep;
    size_t at = i;
    while (true) {
        if (fDepth[at] >= 0) {
            base = fDepth[at];
            break;
        }
        if (gObjects[at].offset == root) {
            base = fDepth[at] = 0;
            break;
        }
        if (n == kTooDeep) break;
        chain[n++] = at;
        const LiveObject *owner = Find(Word(gObjects[at], offsetof(FPObject, owner)));
        if (!owner || !HasHead(owner->group)) break;
        at = size_t(owner - gObjects.data());
    }
    for (int32 k = n - 1; k >= 0; k--) {
        base = base >= kTooDeep ? kTooDeep : base + 1;
        fDepth[chain[k]] = std::min(base, kTooDeep);
    }
    return fDepth[i];
}

bool PanelCheck::CheckObject(const LiveObject &o, int32 root) {
    switch (o.group) {
        case kDPGroupList: {
            const int32 count = Word(o, 0);
            return count >= 0 && int64(count) * 4 + kObjListHeaderSize <= o.size;
        }
        case kDPGroupCosmetic:
        case kDPGroupDDO:
        case kDPGroupPanel:
        case kDPGroupDCO: break;
        default: return true;
    }
    const int32 owner = Word(o, offsetof(FPObject, owner));
    if (o.group == kDPGroupPanel) {
        if (o.offset != root || owner != 0) return false;
    } else {
        const bool ownerOK = o.group == kDPGroupDCO
                                 ? Names(owner, false, {kDPGroupPanel, kDPGroupDDO})
                                 : Names(owner, false, {kDPGroupPanel, kDPGroupDDO, kDPGroupDCO});
        if (!ownerOK || Depth(size_t(&o - gObjects.data()), root) > kObjMaxOwnerDepth) return false;
    }
    if (o.group == kDPGroupDCO) {
        if (o.id != kClassFPDCO) return true;
        const int32 ddo = Word(o, offsetof(FPDCORec, ddo));
        if (!Names(ddo, true, {kDPGroupDDO})) return false;
        return ddo == 0 || Word(*Find(ddo), offsetof(FPObject, owner)) == o.offset;
    }
    if (o.group == kDPGroupCosmetic) {
        // The word of the parts list holds the image; multi-frame cosmetics
        // keep a frame count that must fit.
        if (o.id == kClassMultiCosmetic || o.id == kClassBigMultiCosmetic) {
            const int32 entry = o.id == kClassMultiCosmetic ? 4 : 20;
            const int32 n = int16(uint32(Word(o, 36)) >> 16);
            if (n < 0 || 40 + int64(n) * entry > o.size) return false;
        }
        return true;
    }
    if (!ListOf(Word(o, offsetof(FPObject, parts)), false, {kDPGroupCosmetic, kDPGroupDDO}, -1, o.offset))
        return false;
    if (o.id == kClassFrontPanel) {
        return ListOf(Word(o, offsetof(FrontPanelObj, elements)), false, {kDPGroupDCO}) &&
               ListOf(Word(o, offsetof(FrontPanelObj, objects)), false,
                      {kDPGroupDCO, kDPGroupCosmetic, kDPGroupDDO}) &&
               ListOf(Word(o, offsetof(FrontPanelObj, hotKeys)), true, {kDPGroupDDO}, kHotKeySlots);
    }
    if (o.id == kClassCluster)
        return ListOf(Word(o, offsetof(ClusterRec, elements)), false, {kDPGroupDDO}) &&
               ListOf(Word(o, offsetof(ClusterRec, objects)), false, {kDPGroupDDO, kDPGroupCosmetic});
    if (o.id == kClassArray) return Names(Word(o, offsetof(ArrayRec, element)), true, {kDPGroupDDO});
    if (o.id == kClassRefNum) return Names(Word(o, offsetof(RefNumRec, inner)), true, {kDPGroupDDO});
    return true;
}

MgErr PanelCheck::Run() {
    // Classes and sizes first (as collected): every later read stays
    // inside its object.
    if (gFirstAlien) return MgErr(ErrorMethod(fHeap, gFirstAlien));
    if (gFirstSmall) return mgErrBadHeap;
    const LiveObject *rootRec = Find((*fHeap)->root);
    if (!rootRec || rootRec->id != kClassObjHeapHdrExt) return mgErrBadHeap;
    const int32 top = Word(*rootRec, offsetof(ObjHeapHdrExtension, topObject));
    const LiveObject *root = Find(top);
    if (!root || root->id != kClassFrontPanel) return mgErrBadHeap;
    if (!ListOf(Word(*rootRec, offsetof(ObjHeapHdrExtension, selection)), false, {0}) ||
        !ListOf(Word(*rootRec, offsetof(ObjHeapHdrExtension, blinkList)), false,
                {kDPGroupCosmetic, kDPGroupDDO, kDPGroupDCO}))
        return mgErrBadHeap;
    const int32 shown = Word(*rootRec, offsetof(ObjHeapHdrExtension, showHiddenObj));
    if (shown && (!Find(shown) || !HasHead(Find(shown)->group))) return mgErrBadHeap;
    try {
        fDepth.assign(gObjects.size(), -1);
    } catch (const std::bad_alloc &) {
        return mgErrMemFull;
    }
    for (const LiveObject &o : gObjects)
        if (!CheckObject(o, top)) return mgErrBadHeap;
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

extern "C" bool ObjClassLoadable(DpID id) { return DPClassLoadable(id); }

extern "C" int32 ObjClassMinSize(DpID id) {
    return uint32(id) <= uint32(kMaxBuiltInClass) ? DPDescriptor(id)->instanceSize : 0;
}

extern "C" MgErr CheckPanelHeap(ObjHeap heap) {
    if (!heap) return mgErrArg;
    gObjects.clear();
    gCollectLost = false;
    gFirstAlien = gFirstSmall = 0;
    if (BroadcastCall(heap, Collect)) return mgErrBadHeap;
    if (gCollectLost) return mgErrMemFull;
    try {
        gIndexAt.assign(size_t(int32((*heap)->lastByte)) / 4 + 1, 0);
    } catch (const std::bad_alloc &) {
        return mgErrMemFull;
    }
    for (size_t i = 0; i < gObjects.size(); i++) gIndexAt[size_t(gObjects[i].offset >> 2)] = int32(i + 1);
    return PanelCheck(heap).Run();
}
