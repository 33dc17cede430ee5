// The defaults of the engine's table of front-panel services: a panel layer
// with no window, nothing selected and nothing to draw.
#include "exec/panelhooks.h"

#include "exec/transfer.h"
#include "exec/viaccess.h"
#include "exec/virecord.h"

namespace panel_defaults {

// Supplies the fallback panel services. Most entries do nothing or return 0, while value update,
// display flags, transfer-buffer recovery and queue processing pass straight to engine functions.
// Closing the front panel is the one entry with steps of its own.
void fpEndTextEdit(UHandle) {}
void fpEmptySelection(UHandle) {}
void heapApplyWindowStyle(UHandle) {}
void fpHeapOpValueUpdate(UHandle panel) { FPHeapOpValueUpdate(panel); }
void fpCopyControlValues(UHandle) {}
void fpDCOFixDSDisplayFlags(UHandle dsh, UHandle panel) { FPDSFixDisplayFlags(dsh, panel); }
void panelStartBlink(UHandle) {}
void resetBlinkFp(UHandle) {}
int32 isVIBlinking(UHandle) { return 0; }
void panelUpdateWindow(UHandle) {}
void recoverExtraData(DataSpace *ds) { RecoverExtraData(ds); }
int32 openFrontPanel(UHandle) { return 0; }

void closeFrontPanel(UHandle vi, int32 mode) {
    UHandle panel = vi ? VIGetPanelHeap(vi) : nullptr;
    if (!panel) return;
    // Called through the table, so a replacement closeVIWindow runs even when this default is in
    // place. The window goes first, while the panel heap still exists.
    gPanelServices.closeVIWindow(panel, 0);
    CloseVIHeap(panel, mode);
}

void fixVIModeOnOpen(UHandle) {}
constexpr auto processUpdateQueue = ProcessUpdateQueue;
void closeVIWindow(UHandle, int32) {}
void setHeapMenu(UHandle) {}
void clearVIRetrieve(UHandle) {}
void drawStateButtons(UHandle) {}
void updateStateButton(UHandle, int32, int32) {}
int32 enterText(UHandle) { return 0; }
void emptyText(UHandle) {}
void emptySelection(UHandle) {}
void emptyClipVI(void) {}
void setClipVIFromExt(int32) {}
void clustRngCondChg(UHandle) {}
void supCRngCheck(UHandle) {}

}  // namespace panel_defaults

QB_HOOK_DEFINE(PanelServices, Panel, QB_PANEL_SERVICES, panel_defaults)
