// Drawing images on X windows and pixmaps: the image slot of the host
// drawable table, drawing one image at many offsets, the X pixmaps cached
// for icons and 'BMAP' pixmaps, and the X copy under a mask. Used by the host
// table, the bitmap player, the off-screen ports, controls and external
// code. User-interface thread only.
#pragma once

#include "platform/manager.h"
#include "platform/qbrect.h"

#include "graphics/color.h"
#include "graphics/drawport.h"
#include "graphics/image.h"

// Once more icon pixmaps than this are cached, each draw frees some.
constexpr int32 kIconCacheLimit = 80;
// The most icon pixmaps one purge frees.
constexpr int32 kIconCachePurge = 20;

extern "C" {
// Of a colour and its black-and-white alternative, the alternative when the
// colour is kDColorNone or the current drawable is black and white (DIsBW),
// else the colour.
DColor DGetColor(DColor colour, DColor bwColour);

// Slot 24 of the host table: draws the image (or its source rectangle, in
// the image's coordinates; null: all of it) into dest, in the port's
// coordinates. Icons and pixmaps are copied from their cached X pixmaps
// (an icon family under its mask), a picture callback draws itself
// (message kPiccDraw), a recorded picture plays into dest, a window image
// copies its window's pixels. Nothing for a colour block whose foreground
// and background are both kDColorNone.
// Side effects: while the port records a picture, the draw is recorded as
// one nested-image record instead (unless a picture callback answers
// kPiccHasData with non-zero: it then draws and is recorded op by op);
// pixel caches are built and, past kIconCacheLimit, purged.
void HostDrawImage(ImageID id, const Rect *source, const Rect *dest, DColorBlock *colours);
// Draws the image at dest moved by each of count offsets (dh[i], dv[i]),
// locking its pixel cache once. Recorded pictures, picture callbacks and
// kinds 8 and 16 are drawn through IDraw once per offset. While the port
// records, one nested-image record per offset.
void IPolyDraw(ImageID id, const Rect *source, const Rect *dest, const DColorBlock *colours, int32 count,
               const int16 *dh, const int16 *dv);
// The cached X pixmap of an icon (kinds 1-4) or a pixmap image (kind 6),
// built on first use. *depth gets the source depth; for a pixmap *source
// moves into the pixmap's own coordinates.
// Returns: the pixmap; 0 for another kind, and for data that cannot make
// one: a kept resource that no longer loads or has become too short for
// its kind (with a debug line), an empty 'BMAP' (with a debug line), a
// server that refuses the pixmap.
// Side effects: gCurIconsCached counts a new icon pixmap.
unsigned long ILockHostPixelCache(ImageID id, Rect *source, int32 *depth);
// Does nothing: caches stay until the image is released or purged.
void IUnlockHostPixelCache(ImageID id);
// Copies source of the X pixmap (source depth sourceDepth) to dest (X
// coordinates of the port's drawable) through the port's clip, under the
// cached pixmap of mask (0: none) when given. 1-bit sources and 1-bit ports
// copy one plane, 1 bits in fore and 0 bits in back.
// Side effects: the shared copy contexts are made on first use and change
// colour only when the X pixels do.
void ICopyImage(unsigned long pixmap, const Rect *source, const Rect *dest, DColor fore, DColor back,
                ImageID mask, int32 sourceDepth);
// The X pixels of the shared copy context's foreground and background. A
// context not made yet is made first, on drawable at depth (foreground
// black, background white).
// Returns: true with the pixels; false without a display or when the
// context cannot be made or read (the pixels then untouched).
bool ICopyContextPixels(unsigned long drawable, int32 depth, unsigned long *fore, unsigned long *back);
}
