// Drag descriptors and drops: the descriptor's operations, the questions the
// Mouse and Doit methods ask of it, the text edit after a drop, the scratch
// words held around a drop of objects and the panel root's drop of objects.
#include "objects/drag.h"

#include "exec/panelrecords.h"
#include "exec/viaccess.h"
#include "objects/bounds.h"
#include "objects/checkreply.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/objsupport.h"
#include "objects/parts.h"
#include "objects/textentry.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "windows/windgeom.h"

namespace {

constexpr const char *kDBSource = "drag";

bool Internal(const DragDesc *drag) { return (drag->kinds & kDragKindsInternal) != 0; }
DragRef RefOf(const DragDesc *drag) { return reinterpret_cast<DragRef>(drag->reference); }
bool ItemInDrag(const DragDesc *drag, int32 item) { return item >= 0 && item < drag->count; }

// The object of an internal item; 0 when the drag lists none there.
int32 ItemObject(const DragDesc *drag, int32 item) {
    if (!drag->heap || !drag->selection || item < 0 || item >= ListCount(drag->heap, drag->selection)) return 0;
    return ListEntry(drag->heap, drag->selection, item);
}

// The VI an internal item stands for: a Type Definition's VI, or for a
// Connector Pane the VI that owns its panel; null for any other object.
UHandle ItemVI(const DragDesc *drag, int32 item) {
    const int32 object = ItemObject(drag, item);
    if (!object) return nullptr;
    switch (ObjDpID(drag->heap, object)) {
        case kClassTypeDef: return GetReferencedVI(drag->heap, object);
        case kClassConPane: return HeapVI(drag->heap);
        default: return nullptr;
    }
}

bool VIHasPath(UHandle vi) {
    FPath path = vi ? VIGetPath(vi) : nullptr;
    return path && FIsAPath(path);
}

}  // namespace

namespace dragdoor_defaults {

constexpr auto numberItems = DDGetNumberItems;
constexpr auto buildAvailTypes = BuildAvailDropTypeList;
constexpr auto canProvideText = DDCanProvideTextClip;
constexpr auto canProvideFile = DDCanProvideFile;
constexpr auto getText = DDGetLStrHandle;
constexpr auto getFilePath = DDGetFilePath;

}  // namespace dragdoor_defaults

QB_HOOK_DEFINE(DragDoor, DragDoor, QB_DRAG_DOOR, dragdoor_defaults)

namespace drag_defaults {

int32 dropHilitePen(void) { return 0; }

}  // namespace drag_defaults

QB_HOOK_DEFINE(DragServices, Drag, QB_DRAG_SERVICES, drag_defaults)

ObjHeap gDDOSrcHeap = nullptr;

extern "C" void ClearDDOSrcHeap(void) { gDDOSrcHeap = nullptr; }

// ---- The descriptor ----

extern "C" void FDInitInternal(ObjHeap heap, int32 selection, int32 value, DragDesc *drag) {
    *drag = DragDesc{};
    drag->heap = heap;
    drag->selection = selection;
    drag->count = heap && selection ? ListCount(heap, selection) : 0;
    drag->kinds = kDragKindsInternal;
    drag->value = value;
}

extern "C" void FDInitExternal(intptr_t reference, uint32 types, DragDesc *drag) {
    *drag = DragDesc{};
    DragRef ref = reinterpret_cast<DragRef>(reference);
    drag->count = ref ? gDragDoor.numberItems(ref) : 0;
    // Only the platform's type bits: an outside drag never passes for one
    // of this program's own.
    drag->kinds = types & ~kDragKindsInternal;
    drag->reference = reference;
    if (ref) (void)gDragDoor.buildAvailTypes(ref, 0);
}

extern "C" int32 FDAreYouQBSourceType(const DragDesc *drag) { return drag && Internal(drag) ? 1 : 0; }
extern "C" ObjHeap FDGetOHeap(const DragDesc *drag) { return drag->heap; }

extern "C" int32 FDSetHeapSel(DragDesc *drag, int32 selection) {
    drag->selection = selection;
    if (Internal(drag))
        drag->count = drag->heap && selection ? ListCount(drag->heap, selection) : 0;
    else
        drag->count = drag->reference ? gDragDoor.numberItems(RefOf(drag)) : 0;
    return 1;
}

extern "C" int32 FDSetSkt(DragDesc *drag, int32 object) {
    drag->socket = object;
    return 1;
}
extern "C" int32 FDGetSkt(const DragDesc *drag) { return drag->socket; }
extern "C" int32 FDGetNumItems(const DragDesc *drag) { return drag->count; }

extern "C" int32 FDCanProvideTextType(const DragDesc *drag, int32 item) {
    if (!drag || !ItemInDrag(drag, item)) return 0;
    if (!Internal(drag)) return drag->reference && gDragDoor.canProvideText(RefOf(drag), item) ? 1 : 0;
    return ItemVI(drag, item) ? 1 : 0;
}

extern "C" int32 FDCanBeSkt(const DragDesc *drag, int32 item, ObjHeap heap, int32 object) {
    if (!drag || !heap || !object || ObjDpID(heap, object) != kClassPath || !ItemInDrag(drag, item)) return 0;
    if (!Internal(drag)) return drag->reference && gDragDoor.canProvideFile(RefOf(drag), item) ? 1 : 0;
    return VIHasPath(ItemVI(drag, item)) ? 1 : 0;
}

extern "C" MgErr FDMakeText(const DragDesc *drag, int32 item, LStrHandle *text) {
    if (!text) {
        DBAssert(kDBSource, __LINE__, "FDMakeText: no place for the text");
        return mgErrArg;
    }
    if (!drag || Internal(drag) || !ItemInDrag(drag, item) || !drag->reference) return 1;
    return gDragDoor.getText(RefOf(drag), item, reinterpret_cast<UHandle *>(text));
}

extern "C" MgErr FDMakePath(const DragDesc *drag, int32 item, FPath *path) {
    if (!drag || !path) return mgErrArg;
    if (!Internal(drag)) {
        if (!ItemInDrag(drag, item) || !drag->reference) return 1;
        if (!(*path = FEmptyPath(*path))) return mgErrMemFull;
        return gDragDoor.getFilePath(RefOf(drag), item, *path);
    }
    if (!drag->heap || !drag->selection) return mgNoErr;
    if (!ItemInDrag(drag, item)) return 1;
    const UHandle vi = ItemVI(drag, item);
    if (!VIHasPath(vi)) return 1;
    if (!(*path = FEmptyPath(*path))) return mgErrMemFull;
    return FPathCpy(*path, VIGetPath(vi));
}

// ---- Drops ----

extern "C" int32 AcceptDragText(ObjHeap heap, int32 object) {
    if (!heap || !object) return 0;
    const FPObject *o = ObjAt(heap, object);
    switch (int32(o->partID)) {
        case kPartNumText:
        case kPartText:
        case kPartRingTexts:
        case kPartLabel:
        case kPartBoolText: return 1;
        case 0: return o->masterPart == 0 ? 1 : 0;
        default: return 0;
    }
}

extern "C" void ActivateNewTextObj(ObjHeap heap, int32 part, TH text) {
    if (InstalledTextObj(heap))
        EnterText(heap);
    else if (WindHandle window = ListedPanelWindow(heap))
        WSetFocus(window);
    if (text) InstallTextObj(heap, part, 1, text);
}

extern "C" void ReserveScratchForDrag(ObjHeap heap, ObjHeap other) {
    if (heap) ReserveScratch(heap, kDragScratchUser);
    if (other && other != heap) ReserveScratch(other, kDragScratchUser);
}

extern "C" void ReleaseScratchForDrag(ObjHeap heap, ObjHeap other) {
    if (heap) ReleaseScratch(heap);
    if (other && other != heap) ReleaseScratch(other);
}

extern "C" int32 DropObjects(ObjHeap heap, int32 root, ActionRec *rec) {
    // The drop's own descriptor names the source; a record filled only for
    // the hit test carries it in its drag view.
    const DragDesc &drag = FDAreYouQBSourceType(&rec->drop.drag) ? rec->drop.drag : rec->drag;
    ObjHeap source = FDAreYouQBSourceType(&drag) ? FDGetOHeap(&drag) : nullptr;
    const int32 sourceRoot = source ? PanelRoot(source) : 0;
    if (!sourceRoot) return 0;
    if (DPSlotHolds(ObjDpID(source, sourceRoot), kSlotEditSelection) != kDPRoleMethod) return 0;
    ReserveScratchForDrag(source, heap);
    rec->drop.targetHeap = (rec->drop.dropFlags & kDropIntoTarget) ? heap : nullptr;
    // Copies into this panel that no object of it took are adopted by its
    // root: a copy into another heap cannot keep its source's owner.
    if (rec->drop.targetHeap && rec->drop.targetHeap != source && !rec->drop.acceptor) rec->drop.acceptor = root;
    if (&drag != &rec->drop.drag) rec->drop.drag = drag;
    int32 reply = oEditSelection(source, sourceRoot, kActDrop, rec);
    if (source != heap) reply = SupCCheckReply(source, sourceRoot, 0, reply);
    ReleaseScratchForDrag(source, heap);
    return reply;
}
