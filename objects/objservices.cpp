// The panel-object layer's registration as the engine's object and panel
// services, and its permanent start-up allocations.
#include "objects/objservices.h"

#include "exec/exechooks.h"
#include "exec/objhooks.h"
#include "exec/panelhooks.h"
#include "objects/dispatch.h"
#include "objects/objmethods.h"
#include "objects/panelheap.h"
#include "objects/panelstandin.h"

void ObjPermAlloc(void) { (void)InitObjMsg(kNumDPClasses); }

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
    ObjSetHooks(objects);
    PanelServices panels{};
    panels.openFrontPanel = OpenFrontPanel;
    panels.closeVIWindow = CloseVIWindow;
    PanelSetHooks(panels);
    EngineHooks engine{};
    engine.appPermAlloc = ObjPermAlloc;
    EngineSetHooks(engine);
}
