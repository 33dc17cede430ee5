// The tag-name test of Tag controls and their redraw after a new tag list.
#include "controls/tagctl.h"

#include <initializer_list>

#include "controls/ownership.h"
#include "exec/panelrecords.h"
#include "objects/dispatch.h"
#include "objects/objsupport.h"
#include "objects/parts.h"
#include "types/taglist.h"
#include "types/typeshooks.h"
#include "windows/textrec.h"

namespace {

void InvalidateTag(ObjHeap heap, int32 object, int32) {
    if (ObjDpID(heap, object) != kClassTag) return;
    if (const int32 array = InArray(heap, object)) {
        oInvalidate(heap, array, 0);
        return;
    }
    for (int32 id : {int32(kPartTagPopUp), int32(kPartText)})
        if (const int32 part = FindPart(heap, object, id, 0)) oInvalidate(heap, part, 0);
}

}  // namespace

extern "C" int32 TagNameIsValid(const LStr *name) {
    if (!name || TIsBlankText(name->str, name->cnt < 0 ? 0 : name->cnt)) return 0;
    return LStrInTagList(name);
}

extern "C" int32 IsValidTag(ObjHeap heap, int32 control, int32 part) {
    if (part == 0) part = FindPart(heap, control, kPartText, 0);
    const TH text = part ? LabelText(heap, part) : nullptr;
    const LStrHandle name = text ? TGetText(text) : nullptr;
    return name ? TagNameIsValid(*name) : 0;
}

extern "C" void RedrawTagControls(void) {
    for (ObjHeap heap = gObjHeapList; heap;) {
        const ObjHeap next = reinterpret_cast<ObjHeap>((*heap)->next.get());
        if (IsPanelHeap(heap) && PanelWindow(reinterpret_cast<UHandle>(heap))) BroadcastCall(heap, InvalidateTag);
        heap = next;
    }
}

void CtlInstallTagServices(void) {
    TypesHooks hooks{};
    hooks.redrawTagControls = RedrawTagControls;
    TypesSetHooks(hooks);
}
