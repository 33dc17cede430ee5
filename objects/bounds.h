// Bounds and in-place redraw of panel objects: the area the moving parts of
// a slide can sweep, and whether a cosmetic part's image can be redrawn in
// place without repainting what lies behind it (the solid bit that the
// overlap computation reads). The classes' GetRect methods, which report an
// object's rectangles, are in objects/objmethods.h. Used by the overlap and
// invalidation code, colour changes, the slide and knob code and the
// controls' property handlers.
#pragma once

#include "exec/panelrecords.h"
#include "platform/hooktable.h"
#include "platform/manager.h"
#include "platform/objheap.h"
#include "platform/qbrect.h"
#include "windows/wind.h"

// The rectangle kinds of oGetRect.
enum ObjRectKind : int32 {
    kObjRectBounds = 0,     // what the object covers when drawn
    kObjRectLayout = 1,     // the stored rectangle kept for layout
    kObjRectMainPart = 2,   // the object's main part
    kObjRectSelection = 3,  // the main part with its selected attached parts, grown by 1
};

// What this code asks of the layers above:
//   closedWindow(): the never-shown window that is the port of panels
//     without a window of their own. Default: none (the image questions of
//     such a panel are then not asked).
//   getLScaleLimits(heap, control, minimum, maximum, pixStart, pixEnd): the
//     value range and pixel range of a slide's scale; any output may be
//     null. Returns 1 when the scale runs in the pixel direction of its
//     values. Default, until the scales register theirs: minimum 0, maximum
//     1, the pixel range the extent of the control's scale part (part 17)
//     along its axis (left to right with flag 0x200000, else bottom to top),
//     of the control's own bounds when it has no scale part; answers 1.
#define QB_BOUNDS_SERVICES(X)                                                                \
    X(WindHandle, closedWindow, (void))                                                      \
    X(int32, getLScaleLimits,                                                                \
      (ObjHeap heap, int32 control, float64 * minimum, float64 * maximum, int32 * pixStart, \
       int32 * pixEnd))

QB_HOOK_STRUCT(BoundsServices, QB_BOUNDS_SERVICES);
QB_HOOK_DECLARE(BoundsServices, Bounds);

// Slides and knobs: the flag of a slide that runs horizontally (left to
// right); otherwise it runs vertically.
constexpr uint32 kSlideHorizontal = 0x200000;

// The panel's window (the root record's window slot), null while it has none.
inline WindHandle PanelWindowOf(ObjHeap heap) {
    return reinterpret_cast<WindHandle>(PanelWindow(reinterpret_cast<UHandle>(heap)));
}

extern "C" {
// The panel's window when it is one of the window list's; null otherwise (a
// panel without a window, or with a stand-in handle the window layer must
// not be given).
WindHandle ListedPanelWindow(ObjHeap heap);
// Draws now what is invalid in the panel's listed window (WUpdate); nothing
// for a panel without one.
void RedrawPanel(ObjHeap heap);
// The pixel range of a slide's scale (getLScaleLimits), smaller end first.
void SlideScaleRange(ObjHeap heap, int32 slide, int32 *lo, int32 *hi);
// The area a thumb (part 23) and a fill (part 31) of a slide can sweep for
// any value: the part's rectangle with its coordinates along the slide's
// axis replaced by lo..hi (a thumb's widened by half its own extent beyond
// each end). A knob's parts keep their rectangles.
Rect SlideThumbSweepRect(ObjHeap heap, int32 slide, int32 thumb, int32 lo, int32 hi);
Rect SlideFillSweepRect(ObjHeap heap, int32 slide, int32 fill, int32 lo, int32 hi);
// The area that the fills (part 31) and thumbs (part 23) of a slide can
// occupy for any value, into *r: each visible thumb's and fill's rectangle
// stretched along the slide's axis over the scale's pixel range (a thumb by
// half its own extent beyond each end). A knob has none: the empty
// rectangle (all zeros).
void SlideDynamicRect(ObjHeap heap, int32 slide, Rect *r);
// Whether the cosmetic part can be redrawn in place: a single image that
// covers its rectangle in the part's colour key, or frames that can replace
// each other pixel for pixel. The answer goes into the part's solid bit
// (kFPObjSolid); when that changes in a panel heap the panel root is marked
// for overlap recomputation (kFPObjRedoOverlap). Image questions are asked
// with the panel's window (or the closed window) as the port; when neither
// exists, or a question fails, a single image counts as not solid.
// Returns: 1 or 0. A part that is not a cosmetic is a broken invariant
// (reported, 0, nothing changed).
int32 CalcImmDraw(ObjHeap heap, int32 part);
// Whether the part of owner (0: none) may be redrawn in place: CalcImmDraw
// for multi-frame cosmetics, a picture's plot area (part 28), a slide's or
// knob's fills (tested at least 5 pixels high and wide, the stored bounds
// unchanged afterwards) and its housing (part 8); a knob's housing that is
// not solid counts as solid (and gets the bit) when its colours are not
// none, its needle is shorter than half its width and its image is an oval.
// Every other part: 1. A part among those that is not a cosmetic: 0.
int32 CalcImmDrawMaybe(ObjHeap heap, int32 owner, int32 part);
// 1 when the owning VI shows hidden objects (execution flag 0x400000) and
// the heap root's show-hidden object has owner (the panel root or a cluster)
// as its owner; then owner draws and reports its hidden members. Else 0.
int32 OwnerShowsHidden(ObjHeap heap, int32 owner);
}
