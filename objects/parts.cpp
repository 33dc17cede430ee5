// Part lookup and visibility: walks of an object's parts list, each entry
// read afresh from the heap, since invalidating a part may move the heap.
#include "objects/parts.h"

#include "objects/dispatch.h"
#include "objects/fpobject.h"


// Finds an object's parts by role and order and shows or hides them, by walking the list whose
// offset the object's parts word holds. The lookups fetch the list and its count once and then
// only read. ShowHidePart also writes flags and calls oInvalidate, so it goes back to the heap for
// each access.
int32 ObjPartsList(ObjHeap heap, int32 object) { return ObjAt(heap, object)->parts; }

int32 FindPart(ObjHeap heap, int32 object, int32 partID, int32 partIndex) {
    const int32 list = ObjPartsList(heap, object);
    const int32 n = ListCount(heap, list);
    // The walk starts at the end of the list, so of several free parts the last entry wins.
    // partIndex plays no role here.
    if (partID == kPartNone) {
        for (int32 i = n - 1; i >= 0; i--) {
            const int32 part = ListEntry(heap, list, i);
            const FPObject *p = ObjAt(heap, part);
            if (p->masterPart == 0 && p->partID != kPartUnlisted) return part;
        }
        return 0;
    }
    if (partIndex == kPartOrdHighest) {
        // Starting at -1 lets a part with partOrd 0 win. With partOrds 0, 2, 2 the second entry is
        // kept, since an equal value does not replace it.
        int32 kept = 0, keptOrd = -1;
        for (int32 i = 0; i < n; i++) {
            const int32 part = ListEntry(heap, list, i);
            const FPObject *p = ObjAt(heap, part);
            if (p->partID == partID && p->partOrd > keptOrd) {
                kept = part;
                keptOrd = p->partOrd;
            }
        }
        return kept;
    }
    for (int32 i = 0; i < n; i++) {
        const int32 part = ListEntry(heap, list, i);
        const FPObject *p = ObjAt(heap, part);
        if (p->partID == partID && p->partOrd == partIndex) return part;
    }
    return 0;
}

int32 ShowHidePart(ObjHeap heap, int32 object, int32 partID, int32 show) {
    int32 changed = 0;
    // The list is looked up again for every entry: invalidating may move
    // the heap, though it changes no parts list.
    for (int32 i = 0; i < ListCount(heap, ObjPartsList(heap, object)); i++) {
        const int32 part = ListEntry(heap, ObjPartsList(heap, object), i);
        if (ObjAt(heap, part)->partID != partID) continue;
        const bool hidden = ObjAt(heap, part)->flags & kFPObjHidden;
        if (show && hidden) {
            ObjAt(heap, part)->flags = ObjAt(heap, part)->flags & ~kFPObjHidden;
            oInvalidate(heap, part, 0);
            changed = 1;
        } else if (!show && !hidden) {
            // The part is invalidated while its flag still says visible. The flags are then read
            // through a new ObjAt, as an address taken before the call could be stale.
            oInvalidate(heap, part, 0);
            ObjAt(heap, part)->flags = ObjAt(heap, part)->flags | kFPObjHidden;
            changed = 1;
        }
    }
    return changed;
}

int32 IsHidden(ObjHeap heap, int32 object, int32 partID) {
    const int32 list = ObjPartsList(heap, object);
    const int32 n = ListCount(heap, list);
    for (int32 i = 0; i < n; i++) {
        const FPObject *p = ObjAt(heap, ListEntry(heap, list, i));
        if (p->partID == partID && !(p->flags & kFPObjHidden)) return 0;
    }
    return 1;
}

int32 IsSlavedTo(ObjHeap heap, int32 object, int32 partID) {
    // A masterPart of 0 means that a part follows no master, so without this test any free part
    // would count as a match.
    if (partID == kPartNone) return 0;
    const int32 list = ObjPartsList(heap, object);
    const int32 n = ListCount(heap, list);
    for (int32 i = 0; i < n; i++)
        if (ObjAt(heap, ListEntry(heap, list, i))->masterPart == partID) return 1;
    return 0;
}
