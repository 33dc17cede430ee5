// The panel-object layer's registration as the engine's object and panel
// services, and its permanent start-up allocations.
#include "objects/blink.h"
#include "objects/objservices.h"

#include "objects/init.h"
#include "objects/transact.h"

#include "objects/objmenu.h"

#include "exec/exechooks.h"
#include "exec/objhooks.h"
#include "exec/panelhooks.h"
#include "exec/transfer.h"
#include "objects/actionrec.h"
#include "objects/clipboard.h"
#include "objects/cosmimage.h"
#include "objects/dataptr.h"
#include "objects/datarecipe.h"
#include "objects/ddopath.h"
#include "objects/drag.h"
#include "objects/dispatch.h"
#include "objects/objmethods.h"
#include "objects/objpath.h"
#include "objects/objsupport.h"
#include "objects/panelheap.h"
#include "objects/parts.h"
#include "objects/selection.h"
#include "objects/textentry.h"
#include "objects/transact.h"
#include "platform/qbmemory.h"

static_assert(kReplyNotDone == kDoitNotDone, "the engine and the objects read one not-done answer");

namespace {

void EmptyPanelSelection(UHandle panel) { EmptySelection(reinterpret_cast<ObjHeap>(panel)); }
int32 EnterPanelText(UHandle panel) { return EnterText(reinterpret_cast<ObjHeap>(panel)); }
void EmptyPanelText(UHandle panel) { (void)EmptyText(reinterpret_cast<ObjHeap>(panel)); }

// The values of the panel's controls, not its indicators, go to the data
// space the panel shows for the diagram to read, as a run starts or resumes.
void CopyControlValues(UHandle panel) {
    ObjHeap heap = reinterpret_cast<ObjHeap>(panel);
    for (int32 dco = 0;; dco++) {
        const int32 controller = DCOObject(heap, dco);
        if (!controller) break;
        const int32 control = ObjAt<FPDCORec>(heap, controller)->ddo;
        uint32 flags = ObjAt(heap, controller)->flags;
        if (control) flags |= uint32(ObjAt(heap, control)->flags);
        if (!(flags & kFPObjIndicator)) FPDCOOpValueChange(heap, controller);
    }
}

// The rectangle an object takes on its panel: its bounds; empty for none.
void PartBounds(ObjHeap heap, int32 object, Rect *bounds) {
    if (bounds) *bounds = object ? ObjBounds(heap, object) : Rect{0, 0, 0, 0};
}

// The control a DCO's controller drives; 0 when the panel has none.
int32 DCOControl(ObjHeap panel, int32 dco) {
    const int32 controller = DCOObject(panel, dco);
    return controller ? int32(ObjAt<FPDCORec>(panel, controller)->ddo) : 0;
}

void InvalDCOControl(ObjHeap panel, int32 dco) {
    if (const int32 control = DCOControl(panel, dco)) oInvalidate(panel, control, 0);
}

// A probe shows a value: its control's frame loses the greyed look.
void ClearProbeFrame(ObjHeap panel, int32 dco) {
    const int32 control = DCOControl(panel, dco);
    const int32 frame = control ? FindPart(panel, control, kPartFrame, 0) : 0;
    if (!frame) return;
    ObjAt(panel, frame)->flags = ObjAt(panel, frame)->flags & ~kFPObjGreyed;
    oInvalidate(panel, frame, 0);
}

// An action the engine or the loader sends to a panel object (the loader's
// re-layout after a font change and its word that the panel is loaded go to
// the panel root): the object's path is pushed for the call and the action
// record is params, or a cleared one. An object whose class has no Doit
// method does nothing and answers kReplyNotDone; a path that does not fit
// answers 0x10.
int32 SendObjectAction(ObjHeap heap, int32 object, int32 action, void *params) {
    const DpID id = ObjDpID(heap, object);
    if (DPSlotHolds(id, kSlotDoit) != kDPRoleMethod) return kReplyNotDone;
    PathScope path;
    if (!path.ok() || !MakePathToDDO(heap, object, path.seg(), nullptr, nullptr)) return kReplyMemFull;
    ActionRec cleared{};
    ActionRec *rec = params ? static_cast<ActionRec *>(params) : &cleared;
    return oDoit(heap, object, path.seg(), action, rec);
}

}  // namespace

void ObjPermAlloc(void) {
    (void)InitObjMsg(kNumDPClasses);
    InitObjPathBuf();
    // No cursor is loaded at a start-up: the images an earlier one loaded
    // are gone with its image manager.
    ClearMem(gCursorTable, int32(sizeof gCursorTable));
    InitCustomPicts();
    (void)InitMenuTables();
}

void ObjInstallEngineServices(void) {
    ObjMenuInstallServices();
    ObjInstallBlinkServices();
    ObjectServices objects{};
    objects.dpFindID = DPFindIDC;
    objects.newVIObject = NewVIObjectC;
    objects.objClassName = DPClassName;
    objects.objClassLoadable = ObjClassLoadable;
    objects.objClassMinSize = ObjClassMinSize;
    objects.oLoad = oLoad;
    objects.oUnload = oUnload;
    objects.oReserve = [](ObjHeap heap, int32 object, int32 reserved) { (void)oReserve(heap, object, reserved); };
    objects.objForgetPieces = ObjForgetPieces;
    objects.checkPanelHeap = CheckPanelHeap;
    objects.findPart = FindPart;
    objects.objPartBounds = PartBounds;
    objects.setReferencedVI = SetReferencedVISite;
    objects.objRefersToVI = TypeDefAtSite;
    objects.clearCustomImageIDs = [](ObjHeap) { ClearCustomImageIDs(); };
    objects.oDoit = SendObjectAction;
    objects.oInit = oInit;
    ObjSetHooks(objects);
    TransactServices transact{};
    transact.newFPBDObject = NewFPBDObject;
    transact.clearDDOSrcHeap = ClearDDOSrcHeap;
    TransactSetHooks(transact);
    PanelServices panels{};
    panels.fpEndTextEdit = EmptyPanelText;
    panels.fpEmptySelection = EmptyPanelSelection;
    panels.fpCopyControlValues = CopyControlValues;
    panels.emptySelection = EmptyPanelSelection;
    panels.enterText = EnterPanelText;
    panels.emptyText = EmptyPanelText;
    PanelSetHooks(panels);
    ObjInstallDSHost();
    EngineHooks engine{};
    engine.appPermAlloc = ObjPermAlloc;
    EngineSetHooks(engine);
    TransactInstallHooks();
    TransferServices transfers{};
    transfers.isBoolTracking = IsBoolTracking;
    transfers.invalObject = InvalDCOControl;
    transfers.clearProbeFrame = ClearProbeFrame;
    TransferSetHooks(transfers);
    ClipboardInstallServices();
    ObjInstallDataManager();
}
