// The shell's services that are not built yet, one table with a row each:
// the about box and the dialog manager. The VI window and the panel styles
// call them; each later piece of the shell registers its own rows over
// these defaults. User-interface thread only.
#pragma once

#include "platform/hooktable.h"
#include "platform/manager.h"
#include "platform/objheap.h"
#include "windows/eventq.h"

#define QB_LATER_PART_SERVICES(X)                                                                     \
    /* The about box; nothing. */                                                                     \
    X(void, showAboutBox, (void))                                                                     \
    /* Dialog manager: the dialog filter sees a panel window's events */                              \
    /* first, a non-zero verdict ends them (default 0); the control bound */                          \
    /* to a hot-key slot (0); the redraw of a default button's frame. */                              \
    X(int32, dlgFilterVIEvents, (WEvent * event, ObjHeap heap))                                       \
    X(int32, dlgGetHotKey, (ObjHeap heap, int32 slot))                                                \
    X(void, dlgInvalHotCtl, (ObjHeap heap, int32 control))

QB_HOOK_STRUCT(LaterPartServices, QB_LATER_PART_SERVICES);
QB_HOOK_DECLARE(LaterPartServices, LaterParts);
