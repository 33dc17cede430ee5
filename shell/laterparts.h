// The shell's services that are not built yet, one table with a row each:
// the VI window's menu commands and menu updating, the about box
// and the dialog manager. The VI window, the panel styles and the datalog
// modes call them; each later piece of the shell registers its own rows
// over these defaults. User-interface thread only.
#pragma once

#include "platform/hooktable.h"
#include "platform/manager.h"
#include "platform/objheap.h"
#include "platform/qbrect.h"
#include "windows/eventq.h"
#include "windows/menu.h"

#define QB_LATER_PART_SERVICES(X)                                                                     \
    /* VI-window menus: a menu choice in a panel's window; 1 when handled, */                         \
    /* 0 declined (default). Menu updating before a menu shows; its result */                         \
    /* goes back to the window's sender; default: 1 for a running VI's */                             \
    /* run-time bar that is not locked (its linked items updated), else 0. */                         \
    X(int32, doVIMenuCommand, (ObjHeap heap, int32 menu, int32 item, int32 command))                  \
    X(int32, viUpdateMenus, (ObjHeap heap))                                                           \
    /* The about box; nothing. */                                                                     \
    X(void, showAboutBox, (void))                                                                     \
    /* Dialog manager: the dialog filter sees a panel window's events */                              \
    /* first, a non-zero verdict ends them (default 0); the control bound */                          \
    /* to a hot-key slot (0); the redraw of a default button's frame. */                              \
    X(int32, dlgFilterVIEvents, (WEvent * event, ObjHeap heap))                                       \
    X(int32, dlgGetHotKey, (ObjHeap heap, int32 slot))                                                \
    X(void, dlgInvalHotCtl, (ObjHeap heap, int32 control))                                           \
    /* The program's default menu bars: which 0 dialogs, 1 other VI kinds */                          \
    /* and panels that take no run-time bar, 2 standard VIs. Default: */                              \
    /* null, no bar (the program's menus are not made yet). */                                        \
    X(MenuHandle, defaultMenuBar, (int32 which))

QB_HOOK_STRUCT(LaterPartServices, QB_LATER_PART_SERVICES);
QB_HOOK_DECLARE(LaterPartServices, LaterParts);
