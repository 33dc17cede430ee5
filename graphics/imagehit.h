// What panel objects ask of an image besides drawing it: the shape, control
// points and fill colour a picture callback answers, whether a point hits an
// image, the rectangle an icon's mask really covers, and whether an image
// covers its rectangle completely (so that what lies behind needs no
// drawing). Used by the panel objects and the controls. User-interface
// thread only.
#pragma once

#include "platform/manager.h"
#include "platform/qbrect.h"

#include "graphics/drawport.h"
#include "graphics/image.h"

// The shape codes a picture callback answers (IGetShape).
enum PiccShape : int32 {
    kPiccShapeRect = 0,
    kPiccShapeOval = 1,
    kPiccShapeLine = 2,  // two control points, set through ISetPoints
};

extern "C" {
// Asks a picture callback for its shape (message kPiccGetShape) with the
// foreground and background of colours (0 and 0 when null) and no
// rectangle.
// Returns: the shape code the procedure answers (PiccParams.shape); *opaque
// (unless null) gets PiccParams.result: 1 when the graphic paints its whole
// shape in those colours. Another kind (or id 0) answers 0 and leaves
// *opaque alone.
int32 IGetShape(ImageID id, int32 *opaque, const DColorBlock *colours);
// The control points of a picture callback (message kPiccGetPoints) into
// *points.
// Returns: the procedure's own answer; mgErrNotSupported for another kind
// or id 0 (*points untouched).
int32 IGetPoints(ImageID id, Rect *points);
// Gives a picture callback new control points (message kPiccSetPoints);
// the procedure writes its new bounds into *bounds.
// Returns: the procedure's own answer; mgErrNotSupported for another kind
// or id 0.
int32 ISetPoints(ImageID id, const Rect *points, Rect *bounds);
// The colour in which the image's interior shows on the current port: for
// a picture callback the background it answers to kPiccFillColor when
// given the chosen colours of the block (DGetColor); for any other image
// the chosen background. The answer replaces colours->back.
// Returns: mgNoErr; mgErrArg (block untouched) for an id that names no
// image, an internal error.
MgErr IGetFillColor(ImageID id, DColorBlock *colours);
// Whether the point hits the image drawn at r (null: at its own
// rectangle). An icon family with a mask is hit where its mask has a 1
// bit; with r the point is first made relative to r and scaled to the
// 32 x 32 icon (a side of r that is 0 or 32 is not scaled), and *pt is
// left in icon coordinates. A picture callback answers kPiccPtHit (never a
// hit without r). Any other image is hit inside the rectangle.
// Returns: non-zero for a hit; 0 also for an id that names no image (an
// internal error).
int32 IPtInImage(Point *pt, ImageID id, const Rect *r);
// The rectangle an icon family's mask covers (the whole 32 x 32 icon
// without a mask; (32, 32, 32, 32) for an empty mask), scaled from the
// icon to drawnAt when its height or width is neither 0 nor 32, and moved
// to drawnAt's top-left; drawnAt null leaves it in icon coordinates.
// Returns: mgNoErr (nothing written when out is null); mgErrGeneric for any
// other kind of image (or an id naming none).
MgErr IGetIconRect(ImageID id, const Rect *drawnAt, Rect *out);
// Whether the image drawn at r in colours (not null) paints every pixel of
// r: *solid 1 when it does. A picture callback that answers a rectangle painted
// opaquely is solid at once, a pixmap is always solid; other images are
// drawn into a one-bit pixmap of r over white and, when that leaves any
// pixel white, over black. With mask (not null), an image that is not solid
// gives in *mask a new AZ handle of one-bit rows (rows of whole 16-bit
// words; bit 1 where the image covered the pixel, 1 also in the padding of
// each row), which the caller disposes; otherwise *mask is null. Without
// mask, a picture callback that is not solid at once, or colours whose
// foreground and background are both kDColorNone, are not solid without
// any drawing. Id 0 or an empty r is not solid.
// Needs a current window (gCurWind; none is an internal error, answered
// mgErrArg).
// Returns: mgNoErr; mgErrArg for an id that names no image; the error of
// making the pixmap (mgErrImageMemory) or of reading it back (mgErrArg);
// mgErrMemFull when the buffers cannot be had. An error is also written as
// a debug line.
MgErr IIsSolid(ImageID id, const Rect *r, const DColorBlock *colours, UHandle *mask, int32 *solid);
}
