// The user-interface context of the panel layers and its reset; read and
// written by the mouse, key, tracking and routing code.
#include "objects/uicontext.h"

#include "objects/actionrec.h"

UIContext gUIContext{};
PanelEvent gEvent{};

void UIContextReset(void) {
    UIContext &c = gUIContext;
    c.inPartsList = 0;
    c.inStrictTypeDef = 0;
    c.inRefNum = 0;
    c.trackHeap = nullptr;
    c.trackObject = 0;
    c.trackState = 0;
    c.boolTrack.store(0, std::memory_order_relaxed);
    c.busyState = kBusyIdle;
    c.busyDeadline = 0;
    c.busyCursor = 0;
    gEvent = PanelEvent{};
}
