// The defaults of the controls' dialog services (gCtlDialogServices): no
// dialog can be loaded, so nothing runs and every item is absent.
#include "controls/ctldialog.h"

#include <cstring>

#include "exec/panelrecords.h"
#include "exec/transfer.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "platform/numeric.h"
#include "platform/qberrors.h"
#include "types/datamgr.h"
#include "types/typedesc.h"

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

void CtlSetStringItem(ObjHeap dlg, int32 item, const uint8 *bytes, int32 length) {
    // With the default services itemDisplay answers 0, so the call ends here. Otherwise the string
    // is resized first and its handle read from the slot afterwards, since the resize may replace
    // it; the bytes go in behind the int32 count.
    const int32 ddo = gCtlDialogServices.itemDisplay(dlg, item);
    if (!ddo) return;
    void *slot = oDataPtr(dlg, ddo, 0, 0, nullptr);
    if (!slot || LStrResize(slot, length) != mgNoErr) return;
    UHandle h = static_cast<HandleSlot *>(slot)->get();
    if (h && length > 0) std::memcpy(*h + sizeof(int32), bytes, size_t(length));
    oDisplayVal(dlg, ddo, nullptr, slot);
}

namespace {

// The item's numeric display, its value and representation; false when it
// has none.
bool NumItem(ObjHeap dlg, int32 item, int32 *ddo, void **value, int32 *repr) {
    *ddo = gCtlDialogServices.itemDisplay(dlg, item);
    // A false answer can leave some outputs written and others not, so callers look at the result
    // before using any of them.
    if (!*ddo) return false;
    // Typedefs are skipped and bit 0x10 of the type code is cleared, so 0x15 counts as 0x05. A
    // missing type gives 0, which the range test below refuses.
    ConstTDPtr td = PanelTypeTD(dlg, ObjAt<DDORec>(dlg, *ddo)->typeID);
    *repr = td ? TDTypeCode(SkipTypeDefPtr(td)) & ~0x10 : 0;
    *value = oDataPtr(dlg, *ddo, 0, 0, nullptr);
    return *value && *repr >= 1 && *repr <= 30;
}

}  // namespace

void CtlSetNumItem(ObjHeap dlg, int32 item, uint32 value) {
    int32 ddo = 0, repr = 0;
    void *p = nullptr;
    if (!NumItem(dlg, item, &ddo, &p, &repr)) return;
    ConvertNum(numUInt32, &value, repr, p);
    // The number was written straight into the item's data, so the display has to be told to
    // follow it.
    oDisplayVal(dlg, ddo, nullptr, p);
}

uint32 CtlNumItem(ObjHeap dlg, int32 item) {
    int32 ddo = 0, repr = 0;
    void *p = nullptr;
    // This 0 is the answer when the item has no numeric value.
    uint32 value = 0;
    if (NumItem(dlg, item, &ddo, &p, &repr)) ConvertNum(repr, p, numUInt32, &value);
    return value;
}
