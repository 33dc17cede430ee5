// What drawing asks of the window layer about the windows it draws into: a
// window's style, visibility, depth, bounds, X window, origin and clip. The
// window layer sits above drawing, so it registers these as hooks when the
// shared window image is made; until then windows read as unknown (defaults
// below). Also the port's window, gCurWind. Used by the drawable tables, the
// image stand-ins, the port and the window layer.
#pragma once

#include "platform/hooktable.h"
#include "platform/manager.h"
#include "platform/qbrect.h"

// A window handle, opaque to drawing: the window layer's record.
struct WindRec;
typedef WindRec **WindHandle;
struct _XRegion;

// A clip saved by the window layer's WSetClipRect or WLimitClip (and the
// clip hooks below) for WRestoreClip: the rectangle and whether it was in
// force (1) or there was none (0).
struct WClipSave {
    Rect rect;
    int32 flag;
};
// Drawing's name for the same record, kept by the limitClip hook.
using DClipSave = WClipSave;

// Every member is always set: the defaults stand in until the window layer
// registers. None is called with a null window unless it says so.
#define QB_DWINDOW_HOOKS(X)                                                                \
    /* The window's style bits. Default: 0. */                                             \
    X(int32, style, (WindHandle window))                                                   \
    /* Non-zero while the window is shown. Default: 0. */                                  \
    X(int32, visible, (WindHandle window))                                                 \
    /* The window's pixel depth; a null window gives the screen's depth. */                \
    /* Default: the default screen's depth, 0 without a display. */                        \
    X(int32, depth, (WindHandle window))                                                   \
    /* The window's content rectangle in screen coordinates. Default: empty. */            \
    X(void, bounds, (WindHandle window, Rect *out))                                        \
    /* The X window behind it, 0 when none. Default: 0. */                                 \
    X(unsigned long, xWindow, (WindHandle window))                                         \
    /* Non-zero once the window is being destroyed. Default: 0. */                         \
    X(int32, dying, (WindHandle window))                                                   \
    /* The window's local origin: the local rectangle's top-left. Default: */              \
    /* (0, 0). */                                                                          \
    X(void, origin, (WindHandle window, Point *out))                                       \
    /* Moves the window's local coordinates so that its local rectangle's */               \
    /* top-left becomes origin (the clip rectangle moves with it). Default: */             \
    /* nothing. */                                                                         \
    X(void, setOrigin, (WindHandle window, Point origin))                                  \
    /* The bounds of the window's visible-rect region, in local coordinates. */            \
    /* Default: empty. */                                                                  \
    X(void, visibleRect, (WindHandle window, Rect *out))                                   \
    /* The window's regions in X window coordinates: *draw, the draw region */             \
    /* while an update is being delivered, and *clip, its own clip region; */              \
    /* null where it has none. Default: none. */                                           \
    X(void, clipRgns, (WindHandle window, struct _XRegion **draw, struct _XRegion **clip)) \
    /* Makes the window's visible-rect region the clip of the port, whose */               \
    /* target is the window image of this window. Default: the port's clip */              \
    /* rectangle becomes the visibleRect answer. */                                        \
    X(void, setClipToVisible, (WindHandle window))                                         \
    /* Narrows the port's clip by *rect (the current window's clip rectangle */           \
    /* on the window image), keeping the clip in force in *save. Default: */              \
    /* the port's clip rectangle cut by *rect goes to DSetClipRect. */                     \
    X(void, limitClip, (const Rect *rect, DClipSave *save))                                \
    /* Puts back a clip kept by limitClip. Default: DSetClipRect of the kept */            \
    /* rectangle (null when none was in force). */                                         \
    X(void, restoreClip, (const DClipSave *save))                                          \
    /* The cursor the window shows: an image id, -1 the standard arrow. */                 \
    /* Default: 0. */                                                                      \
    X(int32, cursor, (WindHandle window))                                                  \
    /* Stores the window's cursor (X is not told). Default: nothing. */                    \
    X(void, setCursor, (WindHandle window, int32 cursor))                                  \
    /* The active document window; null for none. Default: null. */                       \
    X(WindHandle, activeDocWind, (void))                                                   \
    /* The window a window argument stands for (the current window for -1); */             \
    /* null for none, reported. May be called with null. Default: the */                   \
    /* argument, gCurWind for -1. */                                                       \
    X(WindHandle, realWind, (WindHandle window))                                           \
    /* The image opened on the window as its drawing target, 0 for none. */                \
    /* Default: 0. */                                                                      \
    X(int32, ownImage, (WindHandle window))                                                \
    /* Makes id (0: none) the image opened on the window. Default: nothing. */             \
    X(void, setOwnImage, (WindHandle window, int32 id))                                    \
    /* The window's update region in X window coordinates while an update */               \
    /* is being delivered, else null. Default: null. */                                    \
    X(struct _XRegion *, updateRgn, (WindHandle window))                                   \
    /* The clip rectangle of the current port becomes *rect (null: none), */               \
    /* the old one going to *save when given. Default: the port's clip */                  \
    /* rectangle (null: the image's rectangle), saved with flag 1; without */              \
    /* a port nothing changes and *save gets flag 0. */                                    \
    X(void, setClipRect, (const Rect *rect, WClipSave *save))                              \
    /* Adds *rect (local coordinates) to the window's invalid area, to be */               \
    /* redrawn by its next update. Default: nothing. */                                    \
    X(void, invalRect, (WindHandle window, const Rect *rect))                              \
    /* The window's pixels inside *rect (local coordinates) were copied by */              \
    /* (dh, dv): the part of its invalid area inside *rect moves with them, */             \
    /* cut to *rect. Default: nothing. */                                                  \
    X(void, scrollInval, (WindHandle window, const Rect *rect, int32 dh, int32 dv))

QB_HOOK_STRUCT(DWindowHooks, QB_DWINDOW_HOOKS);

extern "C" {
// The window of the current port, null for none: ISetGPort sets it. The
// window layer takes it as its current window.
extern WindHandle gCurWind;
}

// gDWindowHooks, the hooks in force (read them, never write them
// directly); DSetWindowHooks registers the non-null members of a table over
// them and returns the table in force before, for DRestoreWindowHooks;
// DDefaultWindowHooks, drawing's own defaults.
QB_HOOK_DECLARE_NAMED(DWindowHooks, DSetWindowHooks, DRestoreWindowHooks, DDefaultWindowHooks);
