// The tag-name test of Tag controls and their redraw after a new tag list,
// which runs on the user-interface thread whatever thread installed the
// list.
#include "controls/tagctl.h"

#include <initializer_list>
#include <mutex>

#include "controls/ownership.h"
#include "exec/exechooks.h"
#include "exec/panelrecords.h"
#include "exec/runcontrol.h"
#include "objects/dispatch.h"
#include "objects/objsupport.h"
#include "objects/parts.h"
#include "platform/qbdebug.h"
#include "platform/qbmemory.h"
#include "platform/qbthread.h"
#include "runtime/posted.h"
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

// The posted request of a redraw, made once and kept by its procedure, so
// that the one request stays queued once however often lists come, and a
// request that the queue had no room for is posted again by the next list.
PostedEvtHandle gRedrawRequest = nullptr;
std::once_flag gRedrawRequestMade;

int32 RedrawRequested(void *) {
    RedrawTagControls();
    return 1;  // kept for the next list
}

}  // namespace

extern "C" void QueueTagRedraw(void) {
    if (IsStartUpThread()) {
        RedrawTagControls();
        return;
    }
    std::call_once(gRedrawRequestMade, [] {
        gRedrawRequest = reinterpret_cast<PostedEvtHandle>(AZNewHClr(int32(sizeof(PostedEvt))));
        if (gRedrawRequest) (*gRedrawRequest)->proc = RedrawRequested;
    });
    if (!gRedrawRequest) {
        DBPrintf("QueueTagRedraw: no request for the user-interface thread; the Tag controls stay as drawn");
        return;
    }
    gEngineHooks.postUserEvent(kRootWindow, kUEvtPostedRequest, reinterpret_cast<intptr_t>(gRedrawRequest), 0, 0,
                               0, 0, 1, 0);
}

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
    hooks.redrawTagControls = QueueTagRedraw;
    TypesSetHooks(hooks);
}
