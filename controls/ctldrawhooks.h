// What the drawing of controls asks of other managers:
// blinking, slide thumbs, units, colour ramps, the colour
// menu's symbol, label re-fitting, scales and range checking. Each member
// has a default that answers as that subsystem does when it has nothing to
// do; those managers register their own at start-up, and tests script
// answers through CtlDrawSetHooks.
#pragma once

#include "graphics/drawport.h"
#include "platform/hooktable.h"
#include "platform/manager.h"
#include "platform/objheap.h"
#include "platform/qbrect.h"

#define QB_CTLDRAW_HOOKS(X)                                                                       \
    /* The blink phase to draw the control in (1 blink, 2 normal colours, */                     \
    /* or the mode as given). Default: the mode as given. */                                      \
    X(int32, findHowToDraw, (ObjHeap heap, int32 object, int32 mode))                             \
    /* Places the slide's thumbs and fills for value. Default: nothing. */                       \
    X(void, slideMoveThumbs, (ObjHeap heap, int32 slide, const void *oldValue, const void *value, int32 flags)) \
    /* The look (frame) of a thumb: 0 for the active thumb, 1 the others. */                     \
    X(int32, slideThumbIndex, (ObjHeap heap, int32 slide, int32 thumb))                          \
    /* Converts the numeric value at value to the units of the control's */                      \
    /* unit label into *out (a double); 0 when there is nothing to convert. */                   \
    /* Default: 0 (the value is shown as it is). */                                               \
    X(int32, unitConversion, (ObjHeap heap, int32 control, const void *value, double *out))       \
    /* The colour of value on the ramp's scale. Default: the colour part's */                    \
    /* present background. */                                                                     \
    X(DColor, colorForRamp, (ObjHeap heap, int32 ramp, int32 colourPart, double value))           \
    /* Draws the transparent-colour symbol in r over what is there. */                          \
    /* Default: a black cross. */                                                                 \
    X(void, drawClear, (const Rect *r, int32 kind))                                               \
    /* Replaces a label's text and re-fits it; answers 0x80 when its bounds */                   \
    /* changed, 16 when memory ran out. Default: the text replaced, 0. */                        \
    X(int32, labelUpdate, (ObjHeap heap, int32 label, const uint8 *text, int32 length))          \
    /* The private data of a scale, passed to it when it draws. Default: */                      \
    /* null (the scale draws what it holds). */                                                   \
    X(const void *, scalePtr, (ObjHeap heap, int32 scale))                                        \
    /* The 256 colours of the table that the owner of a colour scale keeps */                    \
    /* for it (an intensity graph's colour table): 0 below the range, 1 to */                    \
    /* 254 the ramp or the markers' colours, 255 above the range. Null */                        \
    /* when the owner keeps none. Valid until the data space next moves. */                      \
    /* Default: null. */                                                                          \
    X(const uint32 *, ownerColorTable, (ObjHeap heap, int32 scale))                               \
    /* The number of items a tag's text part offers. Default: 0. */                              \
    X(int32, sLabOwnerNumItems, (ObjHeap heap, int32 part))                                       \
    /* 1 when the long string (null: empty) is a valid tag name. Default: */                     \
    /* TagNameIsValid (not blank and in the tag list). */                                         \
    X(int32, isValidTag, (const void *lstr))

QB_HOOK_STRUCT(CtlDrawHooks, QB_CTLDRAW_HOOKS);
QB_HOOK_DECLARE(CtlDrawHooks, CtlDraw);
