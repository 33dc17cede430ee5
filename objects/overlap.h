// Overlap and invalidation of panel objects: which objects are covered by
// something in front of them or are not opaque (and so are redrawn only
// through the window's invalid region), the panel's idle region built on the
// way, and the invalidation of an object's area in its panel's window. Also
// what this asks of the layers above (the panel window, graphs, controls)
// as hooks with working defaults. Used by every geometry, colour and value
// routine of the panel layers and by the VI window code.
#pragma once

#include "graphics/drawport.h"
#include "platform/hooktable.h"
#include "platform/manager.h"
#include "platform/objheap.h"
#include "platform/qbrect.h"
#include "windows/wind.h"

// The flag bits of this family beside the head's shared ones
// (objects/fpobject.h).
constexpr uint32 kFPRootTransparentNew = 0x800000;  // panel root: a colour became transparent
constexpr uint32 kSlideBackgroundStale = 0x400000;  // slides and knobs: saved background image stale

// The areas of a VI window that the idle region covers beside the panel's
// objects.
enum VIWindowArea : int32 {
    kVIAreaMenuBar = 0,
    kVIAreaState = 1,
    kVIAreaTypeBanner = 2,
    kVIAreaHScrollBar = 3,
    kVIAreaVScrollBar = 4,
    kVIAreaGrowCorner = 5,
    kVIAreaIcon = 6,
    kVIAreaCount = 7,
};

// What overlap and invalidation ask of the layers above. Every member is
// always set; the defaults answer as a system without those layers.
#define QB_OVERLAP_HOOKS(X)                                                                    \
    /* Adds rect to the window's invalid region. Default: WInvalRect when */                  \
    /* the window is a window of the window list, else nothing. */                            \
    X(void, invalRect, (WindHandle window, const Rect *rect))                                  \
    /* Makes region the window's idle region, moves wanted inside it. */                      \
    /* Default: WSetIdleRgn(window, region, 1) for a window of the list. */                   \
    X(void, setIdleRgn, (WindHandle window, DRgn region))                                      \
    /* The rectangle of one area of the VI window (VIWindowArea) into *out; */                \
    /* 0 when the window does not have it. Default: 0. */                                     \
    X(int32, viAreaBounds, (WindHandle window, int32 area, Rect *out))                         \
    /* The panel's default button (hot-key slot 0); 0 for none. Default: 0. */                \
    X(int32, defaultButton, (ObjHeap heap))                                                    \
    /* 1 when the Boolean shows the platform's own button images. */                          \
    /* Default: 0. */                                                                          \
    X(int32, platformSpecificBool, (ObjHeap heap, int32 boolean))                              \
    /* The tick-and-marker rectangle of a scale. Default: its stored bounds. */               \
    X(void, scaleTickRect, (ObjHeap heap, int32 scale, Rect *out))                             \
    /* The housing of a slide or knob (part 8, 0 when none) into *housing; */                 \
    /* 1 when the slide is drawn clipped to it. Default: clipped when the */                  \
    /* housing lies behind the scale and the scale's tick rectangle inside */                 \
    /* the housing. */                                                                         \
    X(int32, clipToHousing, (ObjHeap heap, int32 slide, int32 *housing))                       \
    /* The label a table shows and edits one cell with; 0 for none. */                        \
    /* Default: 0. */                                                                          \
    X(int32, tableCellLabel, (ObjHeap heap, int32 table))                                      \
    /* The label that draws each row of a graph's legend; 0 for none. */                      \
    /* Default: 0. */                                                                          \
    X(int32, legendLabel, (ObjHeap heap, int32 graph))

QB_HOOK_STRUCT(OverlapHooks, QB_OVERLAP_HOOKS);
QB_HOOK_DECLARE(OverlapHooks, Overlap);

extern "C" {
// Adds rect, cut to the panel's visible rectangle, to the invalid region of
// the panel's window (gOverlapHooks.invalRect). Nothing when the panel has
// no window or the intersection is empty.
void HeapInvalRect(ObjHeap heap, const Rect *rect);
// Invalidates, each through HeapInvalRect, the four strips width pixels
// wide along the inside of rect: top, bottom, left and right.
void InvalStrips(ObjHeap heap, const Rect *rect, int32 width);
// Nothing to do on this system: returns its argument.
WindHandle InvalOSWindow(WindHandle window);

// The panel's idle region: the region of the last overlap computation, run
// first (oOverlap on the panel root) when there is none yet or the root's
// kFPObjRedoOverlap asks for it. The root keeps the region; the caller
// neither changes nor frees it. Null when no region could be made.
DRgn GetSupCIdleRgn(ObjHeap heap, int32 root);
// Destroys the panel root's idle region and forgets it (the root is being
// unloaded, or its window closes).
void DisposeSupCIdleRgn(ObjHeap heap, int32 root);

}
