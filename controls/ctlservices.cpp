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
#include "controls/container.h"
#include "controls/cosmmouse.h"
#include "controls/ctldraw.h"
#include "controls/ctlmethods.h"
#include "controls/displayval.h"
#include "controls/listbox.h"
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
#include "controls/ddohelp.h"
#include "controls/structmouse.h"
#include "controls/table.h"
#include "controls/tagctl.h"
#include "controls/ownership.h"
#include "exec/transfer.h"
#include "objects/drag.h"
#include "objects/editsel.h"
#include "objects/objloadhooks.h"
#include "objects/textentry.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"

namespace {

// Connects the front-panel controls to the layers below them. CtlInstallServices first puts the
// method tables of the families into the class registry, then fills hook structures with this
// layer's functions and hands them over, so that lower layers reach the controls without including
// their headers. The adapters ahead of it fit control functions to the shapes the hooks expect.
// The tables go in before the hooks because the help step looks at which class slots are still
// empty.
constexpr const char *kDBSource = "ctlservices";

// A value the engine's transfers hand over for a DCO, shown in its control.
MgErr ShowDCOValue(ObjHeap panel, int32 dco, const void *oldValue, const void *newValue) {
    // A transfer knows only the DCO's index, so the panel object is looked up first; an index with
    // no object shows nothing and counts as success.
    const int32 controller = DCOObject(panel, dco);
    return controller ? MgErr(UpdateDCODisplay(panel, controller, oldValue, newValue)) : mgNoErr;
}

// A dragged item as a new path: the drag's first item.
MgErr DroppedPath(const DragDesc *drag, FPath *out) {
    *out = nullptr;
    const MgErr err = FDMakePath(drag, 0, out);
    // The caller owns a path exactly when the result is mgNoErr: a half-made path is disposed of
    // below, and success without a path becomes mgErrArg.
    if (err == mgNoErr && *out) return mgNoErr;
    if (*out) FDisposePath(*out);
    *out = nullptr;
    return err ? err : mgErrArg;
}

// What labels, paths and the panel root ask of the drag descriptors.
void InstallDragServices() {
    DragTextServices text{};
    text.acceptDragText = AcceptDragText;
    text.canProvideText = FDCanProvideTextType;
    text.makeText = FDMakeText;
    text.activateNewTextObj = ActivateNewTextObj;
    DragTextSetHooks(text);
    PathDropServices paths{};
    // The hook carries no item number, so the question is put for item 0, the same item
    // DroppedPath turns into a path.
    paths.canBeSocket = [](const DragDesc *drag, ObjHeap heap, int32 object) {
        return FDCanBeSkt(drag, 0, heap, object);
    };
    paths.makePath = DroppedPath;
    PathDropSetHooks(paths);
    StructMouseServices mouse{};
    mouse.dropObjects = DropObjects;
    StructMouseSetHooks(mouse);
}

}  // namespace

void CtlInstallServices(void) {
    // A new family needs its table listed here; without it the registry never hears of its methods
    // from this function.
    const CtlMethodTable tables[] = {
        PanelDrawMethods(),
        CtlDrawMethods(),
        CtlDisplayValMethods(),
        TableMethods(),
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
        ContainerMethods(),
        HelpMethods(),
    };
    // An empty table is skipped. A refused one is only reported through the assertion, as this
    // function returns no error to its caller.
    for (const CtlMethodTable &t : tables)
        if (t.count && DPRegisterMethods(t.entries, t.count) != mgNoErr)
            DBAssert(kDBSource, __LINE__, "a control method names a slot the class tree does not give it");
    CtlInstallRangeServices();
    StructMouseInstallServices();
    // This must follow the tables: it gives the common help method only to classes whose help slot
    // still holds none, as the registry stands now.
    HelpInstallMethods();
    TextEntryServices text{};
    text.inArray = InArray;
    TextEntrySetHooks(text);
    CtlInstallOperateServices();
    CtlInstallNumericServices();
    TransferServices transfers{};
    // Goes through ShowDCOValue because the engine passes a DCO index where UpdateDCODisplay wants
    // the object.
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
    CtlInstallTableServices();
    InstallDragServices();
    EditSelHooks edit{};
    edit.rngCheck = DDORngCheck;
    edit.rngDisplay = DDORngDisplay;
    edit.listboxSizeToFont = ListboxSizeToFont;
    edit.listboxSizeLabelToList = ListboxSizeLabelToList;
    edit.setDDODefault = SetDDODefault;
    EditSelSetHooks(edit);
    CtlInstallClipboardServices();
}
