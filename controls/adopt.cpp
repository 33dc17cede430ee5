// The Adopt methods and the controllers made for adopted controls. Only the
// panel root adopts; adoption that runs out of memory takes back every
// controller it made, so that the caller can dispose of the object whole.
#include "controls/adopt.h"

#include "exec/panelrecords.h"
#include "exec/viaccess.h"
#include "exec/virecbits.h"
#include "exec/virecord.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/init.h"
#include "objects/panelheap.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "types/objlist.h"

namespace {

// Adoption hangs an object under the panel root. SupCOAdoptMethod is the entry through the method
// table: it sorts the object by class group, gives a control a controller with NewFPDCOForDDO,
// sends a grouper through AdoptGrouperParts, and puts the result on the root's object list.
// Controllers also go on the root's element list, including those for controls inside groupers.
// The adopting functions share one result code: 1 for done, 2 for a failed step after which the
// caller must stop, and the method may also return 0 for an object it does not handle.
constexpr const char kDBSource[] = "adopt";

FrontPanelObj *Root(ObjHeap heap, int32 root) { return ObjAt<FrontPanelObj>(heap, root); }

uint32 GroupOf(ObjHeap heap, int32 object) { return DPDescriptor(ObjDpID(heap, object))->group; }

// Takes a controller made by adoption back: out of the element list, its
// display handed back to owner, the controller disposed of. Returns the
// display.
int32 RevertController(ObjHeap heap, int32 root, int32 fpdco, int32 owner) {
    // The link to the display is cut before the controller is disposed of, so the control outlives
    // it and can be handed back. The caller names the owner because the control's own field no
    // longer holds the earlier one.
    const int32 display = ObjAt<FPDCORec>(heap, fpdco)->ddo;
    ObjAt<FPDCORec>(heap, fpdco)->ddo = 0;
    if (display) ObjAt(heap, display)->owner = owner;
    ObjListSearchDelete(heap, Root(heap, root)->elements, fpdco);
    DisposeNewObject(heap, fpdco);
    return display;
}

// Undoes AdoptGrouperParts on a grouper whose parts list it installed: each
// controller in the list gives its place back to its control.
void UnadoptGrouperParts(ObjHeap heap, int32 root, int32 grouper) {
    // Entries are replaced in place, so the list keeps its length while it is walked. Decorations
    // match neither case and stay as they are.
    for (int32 i = 0; i < ListCount(heap, ObjAt(heap, grouper)->parts); i++) {
        const int32 part = ListEntry(heap, ObjAt(heap, grouper)->parts, i);
        const DpID id = ObjDpID(heap, part);
        if (id == kClassFPDCO) {
            const int32 display = RevertController(heap, root, part, grouper);
            ObjAt<ObjListRec>(heap, ObjAt(heap, grouper)->parts)->entries[i] = display;
        } else if (id == kClassGrouper) {
            UnadoptGrouperParts(heap, root, part);
        }
    }
}

// Returns 1 when the object is adopted, 2 when a step failed and 0 for an object of another group.
// position applies to the element list only; the object list always takes the new entry at 0.
int32 SupCOAdoptMethod(ObjHeap heap, int32 root, int32 object, int32 position) {
    const uint32 group = GroupOf(heap, object);
    const DpID id = ObjDpID(heap, object);
    const int32 oldOwner = ObjAt(heap, object)->owner;
    // What goes on the object list: the object itself for a decoration or a grouper, its new
    // controller for a control.
    int32 listed = object;
    if (group == kDPGroupCosmetic) {
        ObjAt(heap, object)->owner = root;
    } else if (group == kDPGroupDDO && id == kClassGrouper) {
        if (AdoptGrouperParts(heap, root, object, position) == 2) return 2;
    } else if (group == kDPGroupDDO) {
        if (NewFPDCOForDDO(heap, root, object, position, &listed) == 2) return 2;
        ObjAt(heap, listed)->flags = uint32(ObjAt(heap, listed)->flags) | kFPObjAdopted;
    } else {
        DBAssert(kDBSource, __LINE__, "SupCOAdoptMethod: neither a decoration nor a control");
        return 0;
    }
    // The insert works on a local copy of the list reference, and the root's field is set only
    // after it succeeds.
    int32 objects = Root(heap, root)->objects;
    if (ObjListInsert(heap, &objects, listed, 0) != mgNoErr) {
        // listed differs from object only when a controller was made. A grouper has to be undone
        // part by part, while a decoration needs just its owner back.
        if (listed != object)
            RevertController(heap, root, listed, oldOwner);
        else if (id == kClassGrouper)
            UnadoptGrouperParts(heap, root, object);
        ObjAt(heap, object)->owner = oldOwner;
        return 2;
    }
    Root(heap, root)->objects = objects;
    const UHandle vi = HeapVI(heap);
    FPObject *o = ObjAt(heap, object);
    if ((uint32(o->flags) & kFPObjClipOnly) && !(vi && vi == gClipVI))
        DBAssert(kDBSource, __LINE__, "SupCOAdoptMethod: an object only the clipboard may hold");
    // The clipboard-only mark never survives adoption, and the hidden mark survives only in a VI
    // of the dialog kind; a heap without a VI loses both.
    uint32 flags = uint32(o->flags) & ~kFPObjClipOnly;
    if (!vi || VIGetKind(vi) != kVIKindDialog) flags &= ~kFPObjHidden;
    o->flags = flags;
    // The object now stands directly on the panel, so its ties as a part of something else are
    // cleared.
    o->partID = 0;
    o->partOrd = 0;
    o->masterPart = 0;
    o->attachment = 0;
    return 1;
}

// Leaves the heap unchanged and returns 1, the same value as a finished adoption.
int32 NotAdoptingOneMethod(ObjHeap, int32, int32, int32) {
    DBAssert(kDBSource, __LINE__, "adoption into clusters, refnums and arrays is not supported");
    return 1;
}

int32 NotAdoptingMethod(ObjHeap, int32, int32, int32) {
    DBAssert(kDBSource, __LINE__, "only the panel root adopts");
    return 0;
}

// The root's class gets the working method, clusters, refnums and arrays the one that returns 1,
// and the remaining classes the one that returns 0.
const DPMethodEntry kAdoptMethods[] = {
    DPEntry<kSlotAdopt>(kClassFrontPanel, SupCOAdoptMethod),
    DPEntry<kSlotAdopt>(kClassCluster, NotAdoptingOneMethod),
    DPEntry<kSlotAdopt>(kClassRefNum, NotAdoptingOneMethod),
    DPEntry<kSlotAdopt>(kClassArray, NotAdoptingOneMethod),
    DPEntry<kSlotAdopt>(kClassDataController, NotAdoptingMethod),
    DPEntry<kSlotAdopt>(kClassFPDCO, NotAdoptingMethod),
    DPEntry<kSlotAdopt>(kClassDDO, NotAdoptingMethod),
    DPEntry<kSlotAdopt>(kClassBoolean, NotAdoptingMethod),
    DPEntry<kSlotAdopt>(kClassNumeric, NotAdoptingMethod),
    DPEntry<kSlotAdopt>(kClassString, NotAdoptingMethod),
    DPEntry<kSlotAdopt>(kClassColorBox, NotAdoptingMethod),
    DPEntry<kSlotAdopt>(kClassRing, NotAdoptingMethod),
    DPEntry<kSlotAdopt>(kClassSlide, NotAdoptingMethod),
    DPEntry<kSlotAdopt>(kClassKnob, NotAdoptingMethod),
    DPEntry<kSlotAdopt>(kClassPath, NotAdoptingMethod),
    DPEntry<kSlotAdopt>(kClassTable, NotAdoptingMethod),
    DPEntry<kSlotAdopt>(kClassGraph, NotAdoptingMethod),
    DPEntry<kSlotAdopt>(kClassPicture, NotAdoptingMethod),
    DPEntry<kSlotAdopt>(kClassUserItem, NotAdoptingMethod),
    DPEntry<kSlotAdopt>(kClassTypeDef, NotAdoptingMethod),
    DPEntry<kSlotAdopt>(kClassColorRamp, NotAdoptingMethod),
    DPEntry<kSlotAdopt>(kClassListbox, NotAdoptingMethod),
    DPEntry<kSlotAdopt>(kClassTag, NotAdoptingMethod),
    DPEntry<kSlotAdopt>(kClassOleVariant, NotAdoptingMethod),
    DPEntry<kSlotAdopt>(kClassContainer, NotAdoptingMethod),
};

}  // namespace

// Makes the controller for control, owned by root, and enters it in the root's elements at
// position. *fpdco is 0 unless the result is 1.
int32 NewFPDCOForDDO(ObjHeap heap, int32 root, int32 control, int32 position, int32 *fpdco) {
    *fpdco = 0;
    const int32 oldOwner = ObjAt(heap, control)->owner;
    int32 c = NewObject(heap, DPDescriptor(kClassFPDCO)->instanceSize, kClassFPDCO);
    if (!c) return 2;
    RegisterObjectClassUse(heap, c, kClassFPDCO);
    ObjAt<FPDCORec>(heap, c)->dco.owner = root;
    // The init data is the control's object number cast to a pointer, not an address. The result
    // replaces c, and 0 means failure.
    c = oInit(heap, c, reinterpret_cast<const void *>(intptr_t(control)), 0);
    if (!c) return 2;
    int32 elements = Root(heap, root)->elements;
    if (ObjListInsert(heap, &elements, c, position) != mgNoErr) {
        // The controller is not on the element list yet, but the control must still get its
        // earlier owner back.
        RevertController(heap, root, c, oldOwner);
        return 2;
    }
    Root(heap, root)->elements = elements;
    *fpdco = c;
    return 1;
}

// Replaces each control in the grouper's parts with a new controller, going down into nested
// groupers, then makes root the grouper's owner. Decorations keep their places.
int32 AdoptGrouperParts(ObjHeap heap, int32 root, int32 grouper, int32 position) {
    const int32 parts = ObjAt(heap, grouper)->parts;
    if (ListCount(heap, parts) > 0) {
        // The work is done on a copy, so the grouper's own list still names the plain controls if
        // a later part fails.
        const int32 copy = ObjToObj(heap, parts, heap);
        if (!copy) return 2;
        int32 done = 0;
        bool failed = false;
        for (; done < ListCount(heap, copy); done++) {
            const int32 part = ListEntry(heap, copy, done);
            const DpID id = ObjDpID(heap, part);
            if (id == kClassFPDCO) DBAssert(kDBSource, __LINE__, "AdoptGrouperParts: a controller in a grouper");
            if (GroupOf(heap, part) != kDPGroupDDO) continue;
            if (id == kClassGrouper) {
                if (AdoptGrouperParts(heap, root, part, position) == 2) {
                    failed = true;
                    break;
                }
                // The inner call made root the owner of the nested grouper; it belongs to this
                // one.
                ObjAt(heap, part)->owner = grouper;
                continue;
            }
            if (int32(ObjAt(heap, part)->owner) != grouper)
                DBAssert(kDBSource, __LINE__, "AdoptGrouperParts: a control not owned by its grouper");
            int32 c = 0;
            if (NewFPDCOForDDO(heap, root, part, position, &c) == 2) {
                failed = true;
                break;
            }
            ObjAt<ObjListRec>(heap, copy)->entries[done] = c;
            // NewFPDCOForDDO made root the owner, but a controller inside a grouper is owned by
            // the grouper, although it is on the root's element list.
            ObjAt(heap, c)->owner = grouper;
        }
        if (failed) {
            // Only entries before done are undone, since the failing call has cleaned up after
            // itself. With parts control, grouper, control and a failure at the third, done is 2:
            // entry 0 is a controller to revert, entry 1 a grouper to undo, and entry 2 is left
            // alone.
            for (int32 i = 0; i < done; i++) {
                const int32 e = ListEntry(heap, copy, i);
                if (ObjDpID(heap, e) == kClassFPDCO)
                    RevertController(heap, root, e, grouper);
                else if (ObjDpID(heap, e) == kClassGrouper)
                    UnadoptGrouperParts(heap, root, e);
            }
            DisposeObject(heap, copy);
            return 2;
        }
        // The copy is installed before the old list is disposed of, so the grouper never refers to
        // a disposed list.
        ObjAt(heap, grouper)->parts = copy;
        DisposeObject(heap, parts);
    }
    ObjAt(heap, grouper)->owner = root;
    oSize(heap, grouper, nullptr, 0);
    return 1;
}

CtlMethodTable AdoptMethods(void) {
    // The count follows from the array's size, so a new row needs no other change.
    return CtlMethodTable{kAdoptMethods, int32(sizeof kAdoptMethods / sizeof kAdoptMethods[0])};
}
