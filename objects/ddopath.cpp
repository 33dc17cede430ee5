// The object path of a panel object from its owner chain (MakePathToDDO).
#include "objects/ddopath.h"

#include "exec/panelrecords.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/parts.h"
#include "platform/qbdebug.h"
#include "types/typeheap.h"

namespace {

constexpr const char kDBSource[] = "ddopath";

uint32 ObjGroup(ObjHeap heap, int32 object) { return DPDescriptor(ObjDpID(heap, object))->group; }

// The position of entry in a List; -1 when it is not there. With a hint,
// the scan starts at the position the hint holds and wraps around, and the
// hint keeps the position found.
int32 ListPosition(ObjHeap heap, int32 list, int32 entry, int32 *hint = nullptr) {
    const int32 n = ListCount(heap, list);
    if (n <= 0) return -1;
    const ObjListRec *l = ObjAt<ObjListRec>(heap, list);
    const int32 start = hint && *hint >= 0 && *hint < n ? *hint : 0;
    for (int32 k = 0; k < n; k++) {
        const int32 i = start + k < n ? start + k : start + k - n;
        if (l->entries[i] != entry) continue;
        if (hint) *hint = i;
        return i;
    }
    return -1;
}

// Paths are built again and again for the same control, or for the
// controls of a panel in turn: the search in the panel's object list starts
// where the last one ended.
thread_local int32 tTopHint = 0;

// Writes the segment by which owner names child at seg. Returns the next
// segment, or null when child cannot be named or the segment does not fit.
PathSeg *OwnerSeg(ObjHeap heap, int32 top, int32 owner, int32 child, PathSeg *seg) {
    if (owner == top) {
        const int32 at = ListPosition(heap, ObjAt<SupCRec>(heap, top)->objects, child, &tTopHint);
        return at < 0 ? nullptr : PutPathSeg(seg, top, kDPGroupPanel, kPathObjList, at);
    }
    if (ObjGroup(heap, owner) == kDPGroupDCO) return PutPathSeg(seg, owner, kDPGroupDCO, kPathPart, 0);
    const int32 at = ListPosition(heap, ObjPartsList(heap, owner), child);
    if (at >= 0) return PutPathSeg(seg, owner, kDPGroupDDO, kPathPart, at);
    switch (ObjDpID(heap, owner)) {
        case kClassArray: {
            const ArrayRec *a = ObjAt<ArrayRec>(heap, owner);
            const int32 cell = int32((uint32(uint16(int16(a->row))) << 16) | uint16(int16(a->column)));
            return PutPathSeg(seg, owner, kDPGroupDDO, kPathElement, cell);
        }
        case kClassCluster: {
            const int32 pos = ListPosition(heap, ObjAt<ClusterRec>(heap, owner)->objects, child);
            return pos < 0 ? nullptr : PutPathSeg(seg, owner, kDPGroupDDO, kPathObjList, pos);
        }
        case kClassRefNum: return PutPathSeg(seg, owner, kDPGroupDDO, kPathObjList, 0);
        case kClassGraph: return PutPathSeg(seg, owner, kDPGroupDDO, kPathSelf, 0);
        case kClassListbox: return PutPathSeg(seg, owner, kDPGroupDDO, kPathListbox, 0);
        default: break;
    }
    DBPrintf("MakePathToDDO: %lx does not own %lx", long(owner), long(child));
    return nullptr;
}

}  // namespace

namespace ddopath_defaults {

int32 scaleMarker(ObjHeap, int32) { return -1; }

}  // namespace ddopath_defaults

QB_HOOK_DEFINE(DDOPathServices, DDOPath, QB_DDO_PATH_SERVICES, ddopath_defaults)

int32 TopLevelController(ObjHeap heap, int32 root, int32 object) {
    const int32 owner = ObjAt(heap, object)->owner;
    if (!root || !owner || owner == root || ObjAt(heap, owner)->owner != root) return 0;
    if (ObjGroup(heap, owner) != kDPGroupDCO) return 0;
    return ListPosition(heap, ObjAt<SupCRec>(heap, root)->objects, owner, &tTopHint) >= 0 ? owner : 0;
}

int32 MakePathToDDO(ObjHeap heap, int32 object, PathSeg *to, int32 *hidden, int32 *greyed) {
    const uint32 group = ObjGroup(heap, object);
    if (group != kDPGroupDDO && group != kDPGroupCosmetic && group != kDPGroupPanel) return 0;
    if (!IsPanelHeap(heap)) {
        DBAssert(kDBSource, __LINE__, "MakePathToDDO: not a panel heap");
        return 0;
    }
    const int32 top = PanelRoot(heap);
    PathSeg *seg = to;
    if (!seg || !top) {
        DBAssert(kDBSource, __LINE__, "MakePathToDDO: no path top or no panel root");
        return 0;
    }
    uint32 flags = ObjAt(heap, object)->flags;

    // The owner chain, innermost first; no longer than the path could be,
    // which also stops an owner loop.
    const int32 room = PathSegRoom(seg);
    int32 chain[kObjPathBufSegs];
    int32 depth = 0;
    for (int32 o = object; o != top;) {
        const int32 owner = ObjAt(heap, o)->owner;
        if (!owner || depth + 2 >= room) return 0;
        chain[depth++] = owner;
        if (owner != top) flags |= ObjAt(heap, owner)->flags;
        o = owner;
    }
    if (hidden) *hidden = (flags & kFPObjHidden) != 0;
    if (greyed) *greyed = (flags & kFPObjGreyed) != 0;

    // Outermost owner first; each owner names the object below it.
    for (int32 i = depth - 1; i >= 0; i--) {
        seg = OwnerSeg(heap, top, chain[i], i ? chain[i - 1] : object, seg);
        if (!seg) return 0;
    }
    // The object's own segment names what it is: its group, or the role its
    // part id gives it where its owner is of the class that has that role
    // (a graph's legend, a scale's marker list). The part id alone, which a
    // stored panel may set on any object, decides nothing: the panel root
    // stays the panel's segment, whatever it stores.
    uint32 kind = group;
    int32 index = 0;
    // A data controller keeps no parts list: its word there is its data
    // offset.
    if (depth && ObjGroup(heap, chain[0]) != kDPGroupDCO && ListPosition(heap, ObjPartsList(heap, chain[0]), object) >= 0) {
        const int32 partID = int16(ObjAt(heap, object)->partID);
        const DpID owner = ObjDpID(heap, chain[0]);
        if (partID == kPartLegend && owner == kClassGraph) kind = kPathKindLegend;
        if (partID == kPartScaleMarkers && owner == kClassScale) index = gDDOPathServices.scaleMarker(heap, chain[0]);
    }
    return PutPathSeg(seg, object, kind, kPathSelf, index) ? 1 : 0;
}
