// The registration of the panel-object and panel stand-ins as the engine's
// services.
#include "objects/objstandin.h"

#include "exec/objhooks.h"
#include "exec/panelhooks.h"
#include "objects/panelstandin.h"

// Fills two service tables and hands each to the engine: class lookup, loading and unloading of
// panel objects in one, opening and closing of panel windows in the other.
void ObjInstallEngineServices() {
    // Braces initialize the members not assigned below, so none is indeterminate.
    ObjectServices objects{};
    objects.objClassName = ObjClassName;
    objects.objClassLoadable = ObjClassLoadable;
    objects.objClassMinSize = ObjClassMinSize;
    objects.oLoad = oLoad;
    objects.oUnload = oUnload;
    objects.objForgetPieces = ObjForgetPieces;
    ObjSetHooks(objects);
    PanelServices panels{};
    panels.openFrontPanel = OpenFrontPanel;
    panels.closeVIWindow = CloseVIWindow;
    PanelSetHooks(panels);
}
