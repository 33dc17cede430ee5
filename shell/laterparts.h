// The shell's services that are not built yet, one table with a row each:
// the VI window's keys, the record-number
// box of datalog retrieval as the datalog reaches it, the about box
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
    /* VI-window keys. enterKeyRule may rewrite a key event before the */                             \
    /* window sees it (default: nothing). viKey handles a key or key */                               \
    /* repeat; non-zero is the window's answer. Default: the record- */                               \
    /* number box of retrieval takes its keys, every other key goes to */                             \
    /* the panel (DoKey), and the answer is 0. */                                                     \
    X(void, enterKeyRule, (WEvent *event, ObjHeap heap))                                              \
    X(int32, viKey, (WEvent *event, ObjHeap heap))                                                    \
    /* The about box; nothing. */                                                                     \
    X(void, showAboutBox, (void))                                                                     \
    /* Dialog manager: the dialog filter sees a panel window's events */                              \
    /* first, a non-zero verdict ends them (default 0); the control bound */                          \
    /* to a hot-key slot (0); the redraw of a default button's frame. */                              \
    X(int32, dlgFilterVIEvents, (WEvent * event, ObjHeap heap))                                       \
    X(int32, dlgGetHotKey, (ObjHeap heap, int32 slot))                                                \
    X(void, dlgInvalHotCtl, (ObjHeap heap, int32 control))                                           \
    /* The record-number box of datalog retrieval (the state panel */                                 \
    /* registers its own). retrieveText: copies its text (cut at 255 */                               \
    /* bytes) into text; 1 when the VI has a box, else 0 (default: no */                              \
    /* box). setRunNum: */                                                                            \
    /* shows record number n in it; nothing. invalRetrieveTime: */                                    \
    /* invalidates the shown record's date and time; nothing. */                                      \
    X(int32, retrieveText, (UHandle vi, PStr text))                                                   \
    X(void, setRunNum, (UHandle vi, int32 n))                                                         \
    X(void, invalRetrieveTime, (UHandle vi))

QB_HOOK_STRUCT(LaterPartServices, QB_LATER_PART_SERVICES);
QB_HOOK_DECLARE(LaterPartServices, LaterParts);
