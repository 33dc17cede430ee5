// Regions: areas of the plane over X Regions, for clipping, the idle areas of
// windows and overlap tests; the installation of the port's clip on X
// graphics contexts; and framing and painting a region with the current pen.
// Used by the pens, the window layer and picture playback. User-interface
// thread only.
#pragma once

#include "platform/manager.h"
#include "platform/qbrect.h"

#include "graphics/drawport.h"

// Xlib's display and graphics context records, named without bringing in
// Xlib's macros.
struct _XDisplay;
struct _XGC;

// Region combinations of DCombineRgn; any other value is exclusive or.
enum : int32 {
    kDRgnSect = 0,
    kDRgnCopy = 1,
    kDRgnDiff = 2,
    kDRgnUnion = 3,
    kDRgnXor = 4,
};

// The opcodes that the clip slot and the region drawing operations record
// while the port records a picture.
enum : int32 {
    kDOpClipRect = 22,
    kDOpFrameRgn = 26,
    kDOpPaintRgn = 27,
};

extern "C" {
// Start-up and shut-down of regions, run by DInitDraw and DFinishDraw:
// DInitRegions makes the shared empty region and the port's clip region
// (gPort.clipRgn, empty); DFinishRegions destroys both. A second
// DInitRegions keeps the regions it made before.
void DInitRegions(void);
void DFinishRegions(void);


// Every routine below that takes a region treats a null region as an
// internal error and does nothing, except DPtInRgn and DRectInRgn, which
// answer 0. Regions hold local coordinates.

// A new region holding r (null: (0, 0, 0, 0)); an empty rectangle gives an
// empty region. Returns null when X cannot make the region. The caller
// frees it with DDestroyRgn.
DRgn DRectRgn(const Rect *r);
// The same as DRectRgn: oval and round-rectangle regions are their bounding
// rectangles.
DRgn DOvalRgn(const Rect *r);
DRgn DRoundRectRgn(const Rect *r);
// Empties rgn, then unites r (null: nothing) into it.
void DSetRectRgn(DRgn rgn, const Rect *r);
// Empties rgn.
void DSetEmptyRgn(DRgn rgn);
void DDestroyRgn(DRgn rgn);
// 1 when rgn contains the point, else 0.
int32 DPtInRgn(const Point *p, DRgn rgn);
// 1 when the rectangle lies wholly or partly in rgn, else 0 (an empty
// rectangle lies in no region).
int32 DRectInRgn(const Rect *r, DRgn rgn);
// 1 when rgn is empty, else 0.
int32 DEmptyRgn(DRgn rgn);
// The bounding box of rgn into *out (an empty rectangle for an empty
// region).
void DGetRegionBounds(DRgn rgn, Rect *out);
// dst = a op b: kDRgnSect, kDRgnCopy (a copy of a; b is not used and may be
// null), kDRgnDiff (a minus b), kDRgnUnion, any other op exclusive or. dst
// may be a or b.
void DCombineRgn(DRgn dst, DRgn a, DRgn b, int32 op);
// Unites r (null or empty: nothing) into rgn, without a region of its own.
void DUnionRectRgn(DRgn rgn, const Rect *r);
// Moves rgn by dh, dv.
void DOffsetRgn(DRgn rgn, int32 dh, int32 dv);
// Shrinks rgn by dh on its left and right and by dv on its top and bottom;
// negative values grow it.
void DInsetRgn(DRgn rgn, int32 dh, int32 dv);
// Draws the one-pixel border inside rgn with the current pen (records
// instead while the port records; nothing while the colour is transparent).
void DFrameRgn(DRgn rgn);
// Fills rgn with the current pen, inset by half the pen width on every side
// (records instead while the port records; nothing while the colour is
// transparent). The pen's GC clip is the port's again afterwards.
void DPaintRgn(DRgn rgn);

// Installs the port's clip on gc: for a window port the window's draw region
// when it has one, else its clip region, else no clip; for any other port
// the port's clip region moved into X coordinates. No port window or image
// is an internal error that leaves gc alone.
void SetClipRegion(struct _XDisplay *display, struct _XGC *gc);
// The bounds, in local coordinates, of the clip that SetClipRegion installs.
// Returns: 1 and *out set; 0 when nothing clips (a window port without
// regions), the bounds lie beyond local coordinates, or there is no port
// window, image or clip region.
int32 DPortClipBounds(Rect *out);
}
