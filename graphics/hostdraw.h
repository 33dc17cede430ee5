// The host drawing operations: the X11 side of every slot of the host
// drawable table (gQBHostDrawableFuncTab), which forwards each slot to the
// function of the same operation here. Coordinates are local: X coordinates
// are local coordinates minus the port's origin. Used by the host table and
// the managers that draw through X directly.
#pragma once

#include "graphics/drawport.h"
#include "graphics/imagedraw.h"

extern "C" {
// The port image's depth (IGetDepth). No port image is an internal error
// (answer 0).
int32 HostGetPixelDepth(void);
// The port's black-and-white flag. No port window is an internal error.
int32 HostIsBW(void);
// Whether the target is an X drawable of its own: for a window image 1
// unless the port window has style exactly kDStyleOutsideList; 1 for a
// pixmap; 0 for other kinds. No port image is an internal error (answer 0).
int32 HostIsBitmap(void);
// Sends what the display buffers to the server (XFlush); nothing without a
// display.
void HostFlush(void);

// Pens.
void HostSelectNormPen(DColor colour, DColor bwColour);
void HostSelectPen(int32 pen, DColor bwFore, DColor bwBack);
// Points, lines and shapes.
void HostSetPixel(int32 h, int32 v);
void HostMove(int32 dh, int32 dv);
void HostMoveTo(int32 h, int32 v);
void HostLine(int32 dh, int32 dv);
void HostLineTo(int32 h, int32 v);
void HostMHLine(int32 dh, int32 dv, int32 verticalFirst);
void HostMHLineTo(int32 h, int32 v, int32 verticalFirst);
void HostPolyLineTo(const Point *points, int32 n);
void HostPaintPoly(const Point *points, int32 n, int32 shape);
void HostFrameRect(const Rect *r);
void HostPaintRect(const Rect *r);
void HostFrameRoundRect(const Rect *r, int32 ovalWidth, int32 ovalHeight);
void HostPaintRoundRect(const Rect *r, int32 ovalWidth, int32 ovalHeight);
void HostFrameOval(const Rect *r);
void HostPaintOval(const Rect *r);
void HostFrameArc(const Rect *r, int32 start, int32 arc);
void HostPaintArc(const Rect *r, int32 start, int32 arc);
void HostGrayOutRect(const Rect *r, DColor colour);
void HostHiliteRect(const Rect *r, DColorBlock *colours);
// Clipping.
void HostSetClipRect(const Rect *r);
// Images (HostDrawImage: graphics/imagedraw.h), pixels and text.
// Slot 25: draws the pixels of a bits record (its source's size, at depth 1,
// 4, 8, 16 or 24 in the program's forms, each row padded to an even number
// of bytes as pictures store them) scaled onto its destination: 1-bit data
// in its foreground (1) and background (0), 4- and 8-bit indexes in the
// colours of table (colorCount entries; none: the system palette's). Deeper
// data on a one-bit drawable is dithered to black and white first. Only the
// part of the destination inside the port's clip rectangle is scaled and
// drawn. Nothing while the port records or when both colours are
// kDColorNone; a
// destination without width or height, or pixels too short for their rows,
// writes a debug line and draws nothing.
void HostDrawBits(const DBitsRec *bits, const DBitsColor *table, const void *pixels);
void QBHostDrawable_DrawTextBox(const Rect *box, int32 flags, const char *text, int32 len, FontId font,
                                DColorBlock *colours);
void QBHostDrawable_DrawText(TH text);
// Scrolling: moves the pixels of r by dh (positive: right) and dv (positive:
// down). What stays inside r is copied within the port's X drawable with the
// scroll GC and the port's clip, and the offset queued for the expose events
// that follow (exposequeue.h); a port without an X drawable (a recorded
// picture) copies and queues nothing. The uncovered strips are invalidated in
// the current window when invalidate is set (no current window is an internal
// error) and painted with the normal pen in fill (bwFill on black-and-white
// ports) unless fill is kDColorNone, the pen selection kept. A move of at
// least r's width or height copies nothing and treats all of r as uncovered.
void HostScrollRect(const Rect *r, int32 dh, int32 dv, int32 invalidate, DColor fill, DColor bwFill);
}
