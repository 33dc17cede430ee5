// What Tag controls ask of the tag list: whether a control's text names a
// known tag (the draw and value display grey the text out when not; compiled
// code asks through the run-time table), and the redraw of every shown Tag
// control when a new list is installed, registered over the type layer's
// hook by CtlInstallServices.
#pragma once

#include "platform/manager.h"
#include "platform/objheap.h"

extern "C" {
// 1 when the text record of the control's part (0: its text part, 11) is
// not blank and equals a tag name (StringInTagList); else 0, also for a part
// without a text record.
int32 IsValidTag(ObjHeap heap, int32 control, int32 part);
// 1 when the long string (null: empty) is not blank and names a tag.
int32 TagNameIsValid(const LStr *name);
// Invalidates every Tag control of every panel that has a window: the array
// that shows one as its element, else its pop-up and text parts. It touches
// windows: the caller is on the user-interface thread.
void RedrawTagControls(void);
// RedrawTagControls from any thread: at once on the user-interface thread
// (the thread that started the platform); from another thread a request
// posted to the application's events, which the user-interface thread
// serves (one request queued at a time, however many lists come).
void QueueTagRedraw(void);
}

// Registers QueueTagRedraw as the type layer's redraw of Tag controls.
void CtlInstallTagServices(void);
