// The ownership tests: walks up the owner words of panel objects. A loaded
// panel's owners form a tree no deeper than an object path allows (the
// load-time heap check), so every walk ends at the panel root.
#include "controls/ownership.h"

#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/objsupport.h"
#include "objects/parts.h"

namespace {

int32 OwnerOf(ObjHeap heap, int32 object) { return ObjAt(heap, object)->owner; }

bool IsTypeDef(ObjHeap heap, int32 object) { return ObjDpID(heap, object) == kClassTypeDef; }
bool IsStrictTypeDef(ObjHeap heap, int32 object) {
    return IsTypeDef(heap, object) && ObjAt<TypeDefRec>(heap, object)->strict != 0;
}

// The first owner up the chain for which test(owner, the object one step
// below it) holds; 0 when none.
template <typename Test>
int32 FirstOwner(ObjHeap heap, int32 object, Test test) {
    if (!object) return 0;
    for (int32 below = object, owner = OwnerOf(heap, object); owner; below = owner, owner = OwnerOf(heap, owner))
        if (test(owner, below)) return owner;
    return 0;
}

}  // namespace

int32 InAutoUpdatingTypeDef(ObjHeap heap, int32 object) {
    if (!object) return 0;
    for (int32 owner = OwnerOf(heap, object); owner; owner = OwnerOf(heap, owner)) {
        if (IsTypeDef(heap, owner) && !IsStrictTypeDef(heap, owner) &&
            !(ObjAt(heap, owner)->flags & kTypeDefNoAutoUpdate))
            return 1;
        const uint32 group = DPDescriptor(ObjDpID(heap, owner))->group;
        const int32 partID = ObjAt(heap, owner)->partID;
        if ((group != kDPGroupDDO && group != kDPGroupCosmetic) || (partID != kPartNone && partID != kPartTypeDefInner))
            return 0;
    }
    return 0;
}

int32 InRefNum(ObjHeap heap, int32 object) {
    return FirstOwner(heap, object, [&](int32 owner, int32 below) {
        return ObjDpID(heap, owner) == kClassRefNum && ObjAt<RefNumRec>(heap, owner)->inner == below;
    });
}

int32 InArray(ObjHeap heap, int32 object) {
    return FirstOwner(heap, object, [&](int32 owner, int32 below) {
        return ObjDpID(heap, owner) == kClassArray && ObjAt<ArrayRec>(heap, owner)->element == below;
    });
}

int32 IsObjectOwner(ObjHeap heap, int32 owner, int32 object) {
    return owner && FirstOwner(heap, object, [&](int32 o, int32) { return o == owner; }) ? 1 : 0;
}

int32 InStrictTD(ObjHeap heap, int32 object) {
    return FirstOwner(heap, object, [&](int32 owner, int32) { return IsStrictTypeDef(heap, owner); }) ? 1 : 0;
}

int32 InTypeDef(ObjHeap heap, int32 object) {
    return FirstOwner(heap, object, [&](int32 owner, int32) { return IsTypeDef(heap, owner); }) ? 1 : 0;
}

