// The thumbs, needles and fills of slides and knobs placed from their
// values: a thumb centred on its value's pixel, a knob's needle turned to
// its value, fills sized from a value to the minimum, the maximum or the
// next thumb, the digital displays told, and what changed redrawn at once
// (erased with the track's background image) or left to the window's
// update. Used by the value display and the drawing of slides (through the
// display and drawing services) and by their Mouse and Doit methods.
#pragma once

#include "platform/hooktable.h"
#include "platform/manager.h"
#include "platform/objheap.h"
#include "platform/qbrect.h"

// Flags of SlideMoveThumbs.
constexpr int32 kThumbsRedraw = 0x1;        // redraw the changed areas now
constexpr int32 kThumbsDigDisplays = 0x2;   // show the values in the digital displays
constexpr int32 kThumbsSetPort = 0x4;       // the panel's window (or the closed one) is the port

// Slide flags read here: every thumb looks alike (no active-thumb look);
// the background image is stale (kSlideBackgroundStale, objects/overlap.h:
// never erase with it). Fill flags: fill towards the maximum; only up to
// the next thumb; redraw only the strips that changed.
constexpr uint32 kSlideOneLook = 0x1;
constexpr uint32 kFillToMax = 0x400000;
constexpr uint32 kFillToNextThumb = 0x800000;
constexpr uint32 kFillStrips = 0x2;

// What the thumbs ask of the controls' drawing, with defaults until it
// registers its own:
//   slideImmDraw(heap, slide, value, firstPart, mode, fullDraw): redraws the
//     slide from a part on (8 the housing and all on it, 23 the thumbs).
//     Default: the slide's housing invalidated.
//   findHowToDraw(heap, slide, mode): the blink phase to draw in. Default:
//     the mode as given.
#define QB_THUMB_SERVICES(X)                                                                                 \
    X(int32, slideImmDraw, (ObjHeap heap, int32 slide, const void *value, int32 firstPart, int32 mode,      \
                            int32 fullDraw))                                                                 \
    X(int32, findHowToDraw, (ObjHeap heap, int32 slide, int32 mode))

QB_HOOK_STRUCT(ThumbServices, QB_THUMB_SERVICES);
QB_HOOK_DECLARE(ThumbServices, Thumb);

extern "C" {
// Places the slide's thumbs (or knob's needles) and fills for newValue
// (null: zero) coming from oldValue (null: their places now); with
// kThumbsDigDisplays each changed element is shown in its digital display;
// with kThumbsRedraw what moved is redrawn now inside the housing, or left
// to the window's update when the housing is covered or missing; with
// kThumbsSetPort the panel's window is the port for the call. Elements of
// a cluster value that did not change are skipped, except for the element
// display of an array, which shows another cell each time.
// Returns: the displays' reply bits, with 0x20000 when the redraw was left
// to the window's update. gOldPartRect is kept.
int32 SlideMoveThumbs(ObjHeap heap, int32 slide, const void *oldValue, const void *newValue, int32 flags);
// Re-sizes the slide's visible fills (part 31) for value (null: zero),
// adding to *left what the fills gave up and to *reached what they took.
// Returns: 1 when a fill changed (always for an array's element display).
int32 SlideMoveFills(ObjHeap heap, int32 slide, int32 scale, Rect *left, Rect *reached, const void *value);
// The look of a thumb: 0 for the active thumb of a multi-thumb slide, 1
// for the others; a slide of one value (or with flag 0x1) answers 0, a knob
// 1.
int32 SlideThumbIndex(ObjHeap heap, int32 slide, int32 thumb);
}
