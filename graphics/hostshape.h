// Host shape drawing beyond the drawable table's slots: the point markers of
// plots (DPolyPatt), rectangle inversion, the host pen position and the
// point buffer that polylines and polygons share. The slot operations
// themselves (HostLine, HostFrameRect ...) are declared in hostdraw.h.
// User-interface thread only.
#pragma once

#include "graphics/drawport.h"

// The opcodes the host line and shape operations record while the port
// records a picture.
enum : int32 {
    kDOpSetPixel = 4,
    kDOpMove = 5,
    kDOpMoveTo = 6,
    kDOpLine = 7,
    kDOpLineTo = 8,
    kDOpFrameRect = 9,
    kDOpPaintRect = 10,
    kDOpFrameOval = 11,
    kDOpPaintOval = 12,
    kDOpFrameArc = 13,
    kDOpPaintArc = 14,
    kDOpGrayOutRect = 15,
    kDOpPolyLine = 16,
    kDOpPaintPoly = 17,
    kDOpFrameRoundRect = 24,
    kDOpPaintRoundRect = 25,
    kDOpMHLineTo = 34,
    kDOpPolyPatt = 35,
};

extern "C" {
// Draws a point marker at each of the n points (h[i], v[i]) with the
// selected pen: brush is 5 rows of 5 bits, byte i holding the horizontal
// offset i - 2 and its bit 0x80 >> j the vertical offset j - 2; each set bit
// plots every point moved by its offset. bounds is not drawn with; it
// travels with a recorded picture. While the port records, records opcode
// 35 instead; while the colour is transparent, only moves the pen.
// Side effects: the pen moves to the last point. n below 1 does nothing at
// all. A null brush or bounds is an internal error (the pen still moves).
void DPolyPatt(const uint8 *brush, int32 n, const int16 *h, const int16 *v, const Rect *bounds);
// Exchanges two colours inside r on the port's drawable: pixels of the
// block's first colour become its second and the other way round (on
// black-and-white ports the block's black-and-white pair counts). Other
// pixels change unpredictably; inverting twice restores the rectangle. No
// current window or no port drawable is an internal error.
void DInvertRect(const Rect *r, const DColorBlock *colours);

// The host pen position in local coordinates, where the next line starts.
Point HostPenPosition(void);
// Frees the point buffer of polylines and polygons (DFinishDraw).
void HostFreePointBuffer(void);
}
