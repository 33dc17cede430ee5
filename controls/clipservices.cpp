// The clipboard's services that need the drawing and value display of the
// controls: the picture of copied objects offered to other X clients and a
// pasted value shown in its control; and the clipboard's registration as
// the panel root's clipboard action and the pop-up's data items.
#include "controls/clipservices.h"

#include "controls/displayval.h"
#include "controls/drawglobals.h"
#include "controls/popup.h"
#include "controls/structmouse.h"
#include "exec/panelrecords.h"
#include "graphics/imageclip.h"
#include "objects/clipboard.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "platform/qberrors.h"
#include "windows/selection.h"
#include "windows/windupdate.h"

namespace {

// The clipboard panel drawn into a pixmap of the bounds' size with the
// source window as the port, its origin at (0, 0) and the clipboard panel
// borrowing it, then offered on PRIMARY.
MgErr ClipPicture(ObjHeap clip, WindHandle window, const Rect *bounds) {
    ObjHeapHdrExtension *ext = PanelExt(clip);
    const int32 root = PanelRoot(clip);
    if (!ext || !root || !window) return mgErrArg;
    Point origin{};
    WGetOrigin(window, &origin);
    WSetOrigin(window, Point{0, 0});
    UHandle ownWindow = ext->window.get();
    ext->window = reinterpret_cast<UHandle>(window);
    WPortSave port{};
    WSetup(window, &port);
    Rect r = *bounds;
    ImageID picture = 0;
    MgErr err = ICreateClipPict(window, 0, &r, &picture);
    if (err == mgNoErr) {
        IPortSave save{};
        IOpen(picture, &save);
        {
            DrawingPICTGuard pict(1);
            IDrawClipPictRect(picture);
            oDraw(clip, PanelRoot(clip), nullptr, 0, 0);
        }
        IClose(picture, &save);
        err = ISetClipboard(picture);
        IRelease(picture);
    }
    WRestore(&port);
    PanelExt(clip)->window = ownWindow;
    WSetOrigin(window, origin);
    return err;
}

// A pasted value shown through its controller; a control inside an
// aggregate is redrawn with its owner's next update.
int32 ShowValue(ObjHeap heap, int32 control) {
    const int32 owner = ObjAt(heap, control)->owner;
    if (!owner || ObjDpID(heap, owner) != kClassFPDCO) {
        oInvalidate(heap, control, 1);
        return 0;
    }
    const void *value = oDataPtr(heap, owner, control, 0, nullptr);
    if (!value) return kReplyMemFull;
    return UpdateDCODisplay(heap, owner, nullptr, value) ? kReplyMemFull : 0;
}

int32 CopyForPopUp(ObjHeap heap, int32 item) { return CopySelection(heap, item); }

}  // namespace

void CtlInstallClipboardServices(void) {
    ClipboardServices clip{};
    clip.clipPicture = ClipPicture;
    clip.showValue = ShowValue;
    ClipboardSetHooks(clip);
    StructMouseServices mouse{};
    mouse.copySelection = CopySelection;
    mouse.pasteSelection = PasteSelection;
    StructMouseSetHooks(mouse);
    PopUpServices popUp{};
    popUp.isDataPasteOK = IsDataPasteOK;
    popUp.copySelection = CopyForPopUp;
    popUp.pasteData = PasteData;
    PopUpSetHooks(popUp);
}
