// The defaults of the controls' dialog services (gCtlDialogServices): no
// dialog can be loaded, so nothing runs and every item is absent.
#include "controls/ctldialog.h"

namespace ctl_dialog_defaults {

ObjHeap load(int32, CtlDlgItemProc, intptr_t) { return nullptr; }
void centre(ObjHeap) {}
int32 run(ObjHeap) { return 0; }
void quit(ObjHeap, int32) {}
void unload(ObjHeap) {}
int32 itemDisplay(ObjHeap, int32) { return 0; }
int32 itemController(ObjHeap, int32) { return 0; }
void setKbdFocus(ObjHeap, int32, int32, int32) {}

}  // namespace ctl_dialog_defaults

QB_HOOK_DEFINE(CtlDialogServices, CtlDialog, QB_CTL_DIALOG_SERVICES, ctl_dialog_defaults)
