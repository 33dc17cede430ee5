// Points and rectangles: 16-bit points and rectangles, 32-bit rectangles for
// window and screen geometry, and every operation on them. Used by windows,
// drawing, panels, graphs and the VI records.
//
// A rectangle holds the points with left <= h < right and top <= v < bottom;
// it is empty when right <= left or bottom <= top. Results that do not fit
// their 16-bit (or 32-bit) fields are pinned to the field's range. Nothing
// here allocates or fails.
#pragma once

#include "platform/manager.h"

struct Point {
    int16 v;  // vertical, down is positive
    int16 h;  // horizontal
};

struct Rect {
    int16 top;
    int16 left;
    int16 bottom;
    int16 right;
};

struct Rect32 {
    int32 top;
    int32 left;
    int32 bottom;
    int32 right;
};

// v pinned to the range of a coordinate (int16).
inline int16 Pin16(int64 v) { return v < INT16_MIN ? int16(INT16_MIN) : v > INT16_MAX ? int16(INT16_MAX) : int16(v); }

extern "C" {
// Setting and measuring. Note the argument order of DSetRect: left, top,
// right, bottom. Each returns its first argument.
Rect *DSetRect(Rect *r, int32 left, int32 top, int32 right, int32 bottom);
Rect32 *DSetRect32(Rect32 *r, int32 left, int32 top, int32 right, int32 bottom);
// A width x height rectangle whose top-left corner is (v - height / 2,
// h - width / 2), the halves rounded toward minus infinity.
Rect *DSetRectCtr(Rect *r, int32 h, int32 v, int32 width, int32 height);
int32 RectWidth(const Rect *r);
int32 RectHeight(const Rect *r);
int32 Rect32Width(const Rect32 *r);
int32 Rect32Height(const Rect32 *r);
// The centre, rounded toward minus infinity; returns out.
Point *RectCentroid(const Rect *r, Point *out);
// Rect32ToRect keeps the low 16 bits of each field. Both return dst.
Rect *Rect32ToRect(const Rect32 *src, Rect *dst);
Rect32 *RectToRect32(const Rect *src, Rect32 *dst);

// Moving and combining: each changes its second argument (or the rectangle
// it is given) and returns its first argument.
const Point *DAddPt(const Point *a, Point *b);          // b += a
const Point *DSubPt(const Point *a, Point *b);          // b -= a
Rect *DOffsetRect(Rect *r, int32 dh, int32 dv);
Rect32 *DOffsetRect32(Rect32 *r, int32 dh, int32 dv);
// Moves left and right inwards by dh, top and bottom by dv; negative grows.
Rect *DInsetRect(Rect *r, int32 dh, int32 dv);
const Rect *DAddRect(const Rect *a, Rect *b);           // b's fields += a's
const Rect *DSubRect(const Rect *a, Rect *b);           // b's fields -= a's
// Moves each edge of r by as much as the same edge moved from oldR to newR.
const Rect *ScaleRect(const Rect *oldR, const Rect *newR, Rect *r);
// b becomes the smallest rectangle holding a and b; an empty a is ignored and
// an empty b becomes a copy of a.
const Rect *DUnionRect(const Rect *a, Rect *b);
// Extends r's edges to the point (which then lies on the right or bottom
// edge, outside r, when it was beyond them).
const Point *DPtAndRect(const Point *pt, Rect *r);
// The rectangle with the two points as opposite corners.
const Point *DPt2Rect(const Point *a, const Point *b, Rect *out);
// Moves r, without resizing, inside the container; a rectangle larger than
// the container is aligned to its left or top edge.
const Rect *PinRectInRect(const Rect *container, Rect *r);
// Moves r so that its centre (top + height / 2, left + width / 2) is at the
// origin.
Rect *CenterRect(Rect *r);

// Tests and queries.
// The intersection into out (or nowhere when out is null; out may be a or b);
// true when it is not empty. An empty intersection is written with zero
// width or height.
bool DSectRect(const Rect *a, const Rect *b, Rect *out);
bool DSectRect32(const Rect32 *a, const Rect32 *b, Rect32 *out);
bool DEqualRect(const Rect *a, const Rect *b);
bool DEqualRect32(const Rect32 *a, const Rect32 *b);
bool DEmptyRect(const Rect *r);
bool DEmptyRect32(const Rect32 *r);
bool DPtInRect(const Point *pt, const Rect *r);
// a lies inside b (shared edges allowed).
bool DRectInRect(const Rect *a, const Rect *b);
// Pins the point into r (h to left..right - 1, v to top..bottom - 1), writes
// it back and into out (unless null) and returns pt.
Point *DPinRect(Point *pt, const Rect *r, Point *out);
// The corner a and b share: 0 top-left, 1 top-right, 2 bottom-right,
// 3 bottom-left; -1 when none or when either is null.
int32 DCmnCnrOfRect(const Rect *a, const Rect *b);
// Horizontal plus vertical distance from the point to the nearest pixel of r;
// 0 inside.
int32 XYDist(const Point *pt, const Rect *r);
// The (row, column) into out.v, out.h of the cell holding the point in an
// endless grid of cells the size of cell, cell (0, 0) being cell itself; a
// dimension of zero size gives 0. Returns out.
Point *RCShift(const Point *pt, const Rect *cell, Point *out);

// Mapping between frames.
// Maps the point from frame from to frame to, each coordinate pinned to
// -15000..15000. Nothing happens when to is null or from has zero width or
// height.
void DMapPt(Point *pt, const Rect *from, const Rect *to);
// Maps both corners; a dimension that was not zero and maps to zero becomes 1.
void DMapRect(Rect *r, const Rect *from, const Rect *to);
// The source's size fitted into the container with its proportions kept (and
// never enlarged), at least 2 x 2, centred on the container's centre.
void PropScaleRect(const Rect *source, const Rect *container, Rect *out);
}
