// The panel-object layer's registration as the engine's object and panel
// services, and its permanent start-up allocations.
#include "objects/objservices.h"

#include "exec/exechooks.h"
#include "exec/objhooks.h"
#include "exec/panelhooks.h"
#include "objects/cosmimage.h"
#include "objects/dataptr.h"
#include "objects/dispatch.h"
#include "objects/objmethods.h"
#include "objects/objpath.h"
#include "objects/objsupport.h"
#include "objects/panelheap.h"
#include "objects/panelstandin.h"
#include "objects/parts.h"
#include "objects/selection.h"
#include "objects/textentry.h"
#include "objects/transact.h"

namespace {

void EmptyPanelSelection(UHandle panel) { EmptySelection(reinterpret_cast<ObjHeap>(panel)); }
int32 EnterPanelText(UHandle panel) { return EnterText(reinterpret_cast<ObjHeap>(panel)); }
void EmptyPanelText(UHandle panel) { (void)EmptyText(reinterpret_cast<ObjHeap>(panel)); }

}  // namespace

void ObjPermAlloc(void) {
    (void)InitObjMsg(kNumDPClasses);
    InitObjPathBuf();
    InitCustomPicts();
}

void ObjInstallEngineServices(void) {
    ObjectServices objects{};
    objects.dpFindID = DPFindIDC;
    objects.newVIObject = NewVIObjectC;
    objects.objClassName = DPClassName;
    objects.objClassLoadable = ObjClassLoadable;
    objects.objClassMinSize = ObjClassMinSize;
    objects.oLoad = oLoad;
    objects.oUnload = oUnload;
    objects.objForgetPieces = ObjForgetPieces;
    objects.checkPanelHeap = CheckPanelHeap;
    objects.findPart = FindPart;
    objects.setReferencedVI = SetReferencedVISite;
    objects.clearCustomImageIDs = [](ObjHeap) { ClearCustomImageIDs(); };
    ObjSetHooks(objects);
    PanelServices panels{};
    panels.openFrontPanel = OpenFrontPanel;
    panels.closeVIWindow = CloseVIWindow;
    panels.fpEmptySelection = EmptyPanelSelection;
    panels.emptySelection = EmptyPanelSelection;
    panels.enterText = EnterPanelText;
    panels.emptyText = EmptyPanelText;
    PanelSetHooks(panels);
    ObjInstallDSHost();
    EngineHooks engine{};
    engine.appPermAlloc = ObjPermAlloc;
    EngineSetHooks(engine);
    TransactInstallHooks();
}
