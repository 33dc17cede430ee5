// The stand-in panel window in the header's window slot, and the pop-up
// method that offers nothing until object pop-up menus exist.
#include "objects/panelstandin.h"

#include "exec/panelhooks.h"
#include "exec/panelrecords.h"
#include "exec/viaccess.h"
#include "objects/objmethods.h"
#include "objects/overlap.h"
#include "platform/qbmemory.h"

namespace {

DataSpace *DS(UHandle dsh) { return dsh ? reinterpret_cast<DataSpace *>(*dsh) : nullptr; }

}  // namespace

int32 OpenFrontPanel(UHandle vi) {
    if (!vi) return 0;
    const int32 kind = VIGetKind(vi);
    if (kind == kVIKindProxyCaller || kind == kVIKindProxyCallee) return 0;
    UHandle panel = GetFPHeap(vi);
    if (!panel) return 0;
    if (!PanelWindow(panel)) {
        // The stand-in window: a handle that marks the panel as shown.
        UHandle window = AZNewHClr(4);
        ObjHeapHdrExtension *ext = PanelHdrExt(panel);
        if (!window || !ext) {
            if (window) AZDisposeHandle(window);
            if (DataSpace *ds = DS(HeapToDS(panel))) ds->panelWindowOpen = 0;
            return 0;
        }
        ext->window = window;
    }
    if (DataSpace *ds = DS(HeapToDS(panel))) ds->panelWindowOpen = 1;
    return 1;
}

void CloseVIWindow(UHandle panel, int32) {
    ObjHeapHdrExtension *ext = PanelHdrExt(panel);
    if (!ext || !ext->window.get()) return;
    gPanelServices.emptySelection(panel);
    gPanelServices.emptyText(panel);
    UHandle window = PanelHdrExt(panel)->window;
    PanelHdrExt(panel)->window = nullptr;
    AZDisposeHandle(window);
    if (DataSpace *ds = DS(HeapToDS(panel))) ds->panelWindowOpen = 0;
    if (FPRootObj(panel)) DisposeSupCIdleRgn(reinterpret_cast<ObjHeap>(panel), PanelHdrExt(panel)->topObject);
}

int32 PopUpStandInMethod(ObjHeap, int32, void *) { return 0; }
