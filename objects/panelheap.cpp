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

std::vector<LiveObject> *gCollect;
bool gCollectLost;

void Collect(ObjHeap heap, int32 offset, int32 sizeWord) {
    const int32 usable = (sizeWord & kObjBlockSizeMask) - kObjHeaderSize - ((sizeWord & kObjBlockPadded) ? 2 : 0);
    const DpID id = HeaderOf(heap, offset)->dpID;
    try {
        gCollect->push_back({offset, id, usable, DPDescriptor(id)->group});
    } catch (const std::bad_alloc &) {
        gCollectLost = true;
    }
}

// The walk over one heap's objects, found by offset.
class PanelCheck {
public:
    PanelCheck(ObjHeap heap, const std::vector<LiveObject> &objects) : fHeap(heap), fObjects(objects) {}

    // The live object at offset; null when none starts there.
    const LiveObject *Find(int32 offset) const {
        auto it = std::lower_bound(fObjects.begin(), fObjects.end(), offset,
                                   [](const LiveObject &o, int32 v) { return o.offset < v; });
        return it != fObjects.end() && it->offset == offset ? &*it : nullptr;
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

    // A List: 0 (when allowed) or a live List whose count fits its block;
    // each entry 0 (when allowed) or a live object of the groups.
    bool ListOf(int32 list, bool zeroEntries, std::initializer_list<uint32> groups, int32 maxCount = -1) const {
        if (list == 0) return true;
        const LiveObject *l = Find(list);
        if (!l || l->group != kDPGroupList) return false;
        const int32 count = Word(*l, 0);
        if (count < 0 || int64(count) * 4 + kObjListHeaderSize > l->size) return false;
        if (maxCount >= 0 && count > maxCount) return false;
        for (int32 i = 0; i < count; i++)
            if (!Names(Word(*l, kObjListHeaderSize + 4 * i), zeroEntries, groups)) return false;
        return true;
    }

    // Every entry of a List names the owner back.
    bool ListOwnedBy(int32 list, int32 owner) const {
        if (list == 0) return true;
        const LiveObject *l = Find(list);
        const int32 count = Word(*l, 0);
        for (int32 i = 0; i < count; i++) {
            const LiveObject *part = Find(Word(*l, kObjListHeaderSize + 4 * i));
            if (!part || !HasHead(*part) || Word(*part, offsetof(FPObject, owner)) != owner) return false;
        }
        return true;
    }

    static bool HasHead(const LiveObject &o) {
        return o.group == kDPGroupCosmetic || o.group == kDPGroupDDO || o.group == kDPGroupPanel ||
               o.group == kDPGroupDCO;
    }

    // The owner chain from o reaches the panel root within the depth the
    // path buffer allows.
    bool ReachesRoot(const LiveObject &o, int32 root) const {
        const LiveObject *at = &o;
        for (int32 depth = 0; depth <= kObjMaxOwnerDepth; depth++) {
            if (at->offset == root) return true;
            at = Find(Word(*at, offsetof(FPObject, owner)));
            if (!at || !HasHead(*at)) return false;
        }
        return false;
    }

    MgErr Run();

private:
    bool CheckObject(const LiveObject &o, int32 root) const;

    ObjHeap fHeap;
    const std::vector<LiveObject> &fObjects;
};

bool PanelCheck::CheckObject(const LiveObject &o, int32 root) const {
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
        if (!ownerOK || !ReachesRoot(o, root)) return false;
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
    const int32 parts = Word(o, offsetof(FPObject, parts));
    if (!ListOf(parts, false, {kDPGroupCosmetic, kDPGroupDDO}) || !ListOwnedBy(parts, o.offset)) return false;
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
    // Classes and sizes first: every later read stays inside its object.
    for (const LiveObject &o : fObjects) {
        if (!ObjClassLoadable(o.id)) return MgErr(ErrorMethod(fHeap, o.offset));
        if (o.size < ObjClassMinSize(o.id)) return mgErrBadHeap;
    }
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
    if (shown && (!Find(shown) || !HasHead(*Find(shown)))) return mgErrBadHeap;
    for (const LiveObject &o : fObjects)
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

extern "C" bool ObjClassLoadable(DpID id) {
    if (uint32(id) > uint32(kMaxBuiltInClass) || DPClassName(id) == nullptr) return false;
    const DPSlotRole load = DPSlotHolds(id, kSlotLoad), unload = DPSlotHolds(id, kSlotUnload);
    return (load == kDPRoleMethod || load == kDPRoleNoOp) && (unload == kDPRoleMethod || unload == kDPRoleNoOp);
}

extern "C" int32 ObjClassMinSize(DpID id) {
    return uint32(id) <= uint32(kMaxBuiltInClass) ? DPDescriptor(id)->instanceSize : 0;
}

extern "C" MgErr CheckPanelHeap(ObjHeap heap) {
    if (!heap) return mgErrArg;
    std::vector<LiveObject> objects;
    gCollect = &objects;
    gCollectLost = false;
    const MgErr err = BroadcastCall(heap, Collect);
    gCollect = nullptr;
    if (err) return mgErrBadHeap;
    if (gCollectLost) return mgErrMemFull;
    return PanelCheck(heap, objects).Run();
}
