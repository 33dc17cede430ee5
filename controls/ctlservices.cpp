// The controls layer's registration: every family's method table into the
// class registry, and the layer's services over the lower layers' hooks.
#include "controls/ctlservices.h"

#include "controls/adopt.h"
#include "controls/aggmouse.h"
#include "controls/attr.h"
#include "controls/ctlblink.h"
#include "controls/clipservices.h"
#include "controls/boolmouse.h"
#include "controls/colormenu.h"
#include "controls/cosmmouse.h"
#include "controls/ctldraw.h"
#include "controls/ctlmethods.h"
#include "controls/displayval.h"
#include "controls/listbox.h"
#include "controls/drawstandin.h"
#include "controls/numeric.h"
#include "controls/operate.h"
#include "controls/paneldraw.h"
#include "controls/pathmouse.h"
#include "controls/pictdraw.h"
#include "controls/rangecheck.h"
#include "controls/popup.h"
#include "controls/setdir.h"
#include "controls/ringmouse.h"
#include "controls/slidemouse.h"
#include "controls/structmouse.h"
#include "controls/tagctl.h"
#include "controls/ownership.h"
#include "exec/transfer.h"
#include "objects/objloadhooks.h"
#include "objects/textentry.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"

namespace {

constexpr const char *kDBSource = "ctlservices";

// A value the engine's transfers hand over for a DCO, shown in its control.
MgErr ShowDCOValue(ObjHeap panel, int32 dco, const void *oldValue, const void *newValue) {
    const int32 controller = DCOObject(panel, dco);
    return controller ? MgErr(UpdateDCODisplay(panel, controller, oldValue, newValue)) : mgNoErr;
}

}  // namespace

void CtlInstallServices(void) {
    const CtlMethodTable tables[] = {
        PanelDrawMethods(),
        CtlDrawMethods(),
        CtlDisplayValMethods(),
        DrawStandInMethods(),
        ListboxDrawMethods(),
        ListboxTrackMethods(),
        StructMouseMethods(),
        CosmMouseMethods(),
        NumericMethods(),
        BoolMouseMethods(),
        SlideMouseMethods(),
        AggMouseMethods(),
        RingMouseMethods(),
        PathMouseMethods(),
        PictDrawMethods(),
        AttrMethods(),
        BlinkMethods(),
        SetDirMethods(),
        PopUpMethods(),
        AdoptMethods(),
    };
    for (const CtlMethodTable &t : tables)
        if (t.count && DPRegisterMethods(t.entries, t.count) != mgNoErr)
            DBAssert(kDBSource, __LINE__, "a control method names a slot the class tree does not give it");
    CtlInstallRangeServices();
    StructMouseInstallServices();
    TextEntryServices text{};
    text.inArray = InArray;
    TextEntrySetHooks(text);
    CtlInstallOperateServices();
    CtlInstallNumericServices();
    TransferServices transfers{};
    transfers.updateDCODisplay = ShowDCOValue;
    TransferSetHooks(transfers);
    ObjLoadHooks load{};
    load.mLabelReplaceText = MLabelReplaceText;
    ObjLoadSetHooks(load);
    PanelDrawInstallCurrentTrack();
    CtlInstallTagServices();
    CtlInstallColorMenuServices();
    CtlInstallSlideServices();
    CtlInstallAggServices();
    CtlInstallPictServices();
    CtlInstallAttrServices();
    CtlInstallBlinkServices();
    CtlInstallListboxServices();
    CtlInstallClipboardServices();
}
