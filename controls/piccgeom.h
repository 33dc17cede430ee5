// Geometry of the built-in panel graphics: triangles, inscribed ovals, convex
// polygons, the line graphic's band and the parts of the process symbols
// (valves, tees, pipes, elbows, pumps, motors, hoppers, bins, open tanks).
// Used by the graphic procedures (controls/picc*.cpp) and by the renderers
// of controls/piccrender.h.
//
// Points given as polygon corners are pixels: a polygon covers the pixels
// inside it or on its edges, which is what PtInPoly tests and what DrawPolys
// and the renderers paint (a fill and a one-pixel outline). Rectangles and
// ovals are the usual half-open rectangles (left <= h < right).
#pragma once

#include "platform/manager.h"
#include "platform/qbrect.h"

#include "graphics/color.h"

// Orientation bits of a graphic's style word.
constexpr int32 kPiccOrientLeft = 0x10000;
constexpr int32 kPiccOrientRight = 0x20000;
constexpr int32 kPiccOrientUp = 0x40000;
constexpr int32 kPiccOrientDown = 0x80000;
constexpr int32 kPiccOrientHorizontal = 0x30000;
constexpr int32 kPiccOrientVertical = 0xC0000;
constexpr int32 kPiccOrientMask = 0xF0000;

// The most polygons and points MakeLinePolys answers.
constexpr int32 kLinePolyMax = 1;
constexpr int32 kLinePolyPoints = 4;

// The parts a process symbol is made of: rectangles, ovals (each inscribed
// in its rectangle) and convex polygons of up to kSymbolPolyPoints points.
// A builder fills it; the symbol's renderer paints every part and its hit
// test asks whether a point lies in any part (SymbolPartsHit).
constexpr int32 kSymbolMaxRects = 4;
constexpr int32 kSymbolMaxOvals = 2;
constexpr int32 kSymbolMaxPolys = 4;
constexpr int32 kSymbolPolyPoints = 8;
struct SymbolParts {
    int32 nRects;
    Rect rects[kSymbolMaxRects];
    int32 nOvals;
    Rect ovals[kSymbolMaxOvals];
    int32 nPolys;
    int32 polyCounts[kSymbolMaxPolys];
    Point polys[kSymbolMaxPolys][kSymbolPolyPoints];
};

// The two kinds of valve.
constexpr int32 kValveGate = 256;   // a T-handle on the stem
constexpr int32 kValveRound = 512;  // a round actuator on the stem

extern "C" {
// The isosceles triangle filling r: its apex at the top middle (orientation
// bit 0x40000), bottom middle (0x80000), left middle (0x10000) or right
// middle (otherwise), its other corners on the opposite edge; the right and
// bottom edges are right - 1 and bottom - 1. pts[0] is the apex.
// Returns 1; 0 for an empty r, with the debug line "MakeTri empty rect"
// (pts unchanged).
int32 MakeTri(const Rect *r, int32 orientation, Point pts[3]);
// The right triangle filling r, its right angle in the corner away from the
// side it faces: up (0x40000) bottom-right, down (0x80000) top-left, left
// (0x10000) top-right, otherwise bottom-left. pts[0] is the right angle.
// Returns 1; 0 for an empty r ("MakeRightTri empty rect").
int32 MakeRightTri(const Rect *r, int32 orientation, Point pts[3]);

// Whether the pixel lies in the oval inscribed in r (false for an empty r).
bool PtInOval(const Point *pt, const Rect *r);
// Whether r and the oval inscribed in oval share a pixel.
bool RectInOval(const Rect *r, const Rect *oval);
// Whether the pixel lies in the convex polygon of n points: every edge's
// cross product with the point has one sign or is zero, and the point lies
// within the points' extent (so a polygon flattened to a segment holds only
// that segment). False for n < 1.
bool PtInPoly(const Point *pt, int32 n, const Point *pts);
// Insets r by n on every side; for n > 0 by at most (m - (m & 1) - 2) / 2,
// m the smaller side, and not at all when m - 2 <= 1 (a small rectangle
// keeps at least two pixels). n <= 0 grows r by -n.
void MyInsetRect(Rect *r, int32 n);
// Pulls the right edge in by dh and the bottom edge by dv. The caller makes
// sure r stays non-empty: an empty result is an internal error.
void InsetRBOfRect(Rect *r, int32 dh, int32 dv);

// The band of width pixels along the segment from start to end, as convex
// polygons (at most kLinePolyMax of at most kLinePolyPoints points each,
// written one after another into polys, their point counts into counts).
// The band is centred on the segment across its steeper axis; a width of 1
// is the segment itself. forDrawing is 1 when the polygons are to be
// painted, 0 for hit tests and bounds: both give the same pixels. The style
// word does not change the band. Returns the number of polygons (0 for a
// width below 1).
int32 MakeLinePolys(int32 forDrawing, Point start, Point end, int32 width, uint32 style, Point *polys,
                    int32 *counts);
// Enlarges r to hold every pixel of the n polygons (an empty r becomes their
// extent).
void BoundingRectOfPolys(Rect *r, int32 n, const Point *polys, const int32 *counts);
// Maps the polygons' points and the two points (either may be null) from
// the frame from to the frame to (DMapPt).
void ScalePolys(int32 n, Point *polys, const int32 *counts, const Rect *from, const Rect *to, Point *a,
                Point *b);
// Whether the pixel lies in any of the n polygons.
bool PtInPolys(const Point *pt, int32 n, const Point *polys, const int32 *counts);
// Paints the n polygons and outlines them with the current pen.
void DrawPolys(int32 n, const int32 *counts, const Point *polys);

// The process symbols' part builders. Each fills parts from r (and, where
// the symbol turns, the orientation: the side its actuator, branch, inlet or
// outlet faces) and returns 1; 0 for an empty r, with a debug line such as
// "MakeValvePoly empty rect" (parts is then emptied).
//  Valve: the body as two triangles meeting at the centre of the part away
//    from the orientation, a stem (rectangle) from there towards the
//    orientation's edge, and at that edge the actuator: for kValveGate a bar
//    (rectangle), for kValveRound an oval.
int32 MakeValvePoly(const Rect *r, int32 orientation, int32 kind, SymbolParts *parts);
//  Tee: the run's two arms (rectangles from the side edges to the
//    junction, in the half away from the orientation), the branch (a
//    rectangle from the junction to the orientation's edge) and the junction
//    (a 4-point polygon where branch and run meet).
int32 MakeTeePoly(const Rect *r, int32 orientation, SymbolParts *parts);
//  Pipe: a band along the orientation (0xC0000 bits: vertical) of half the
//    rectangle's thickness, with a flange at each end: three rectangles.
int32 MakePipePoly(const Rect *r, int32 orientation, SymbolParts *parts);
//  Elbow: two bands (rectangles) meeting at the centre, one from the
//    orientation's edge and one to the edge beside it (up: top and right;
//    down: bottom and right; left: left and bottom; right: right and
//    bottom); an oval at the joint and the outer bend as a triangle.
int32 MakeElbowPoly(const Rect *r, int32 orientation, SymbolParts *parts);
//  Pump: a casing (oval) over most of r, an outlet (rectangle) from the
//    casing's top to the orientation's edge (0x10000 left, otherwise right)
//    and a base (triangle) under the casing.
int32 MakePumpPoly(const Rect *r, int32 orientation, SymbolParts *parts);
//  Motor: a body (rectangle) over the middle, an end cap (oval) at each
//    end and two feet (triangles) under it.
int32 MakeMotorPoly(const Rect *r, SymbolParts *parts);
//  Hopper: a bin (rectangle) over the upper half and the funnel below as
//    two triangles meeting at the bottom middle.
int32 MakeHopperPoly(const Rect *r, SymbolParts *parts);
//  Bin: a lid (rectangle) across the top eighth, a body (rectangle) over the
//    middle, and the bottom's two halves as 6-point polygons.
int32 MakeBinPoly(const Rect *r, SymbolParts *parts);
// An open tank's outline in 8 points: r (right and bottom minus 1) with
// each corner cut by an eighth of the smaller side, at least 1. Returns 8;
// 0 for an empty r ("MakeOpenTankPoly empty rect").
int32 MakeOpenTankPoly(const Rect *r, Point pts[8]);

// Whether the pixel lies in any part.
bool SymbolPartsHit(const Point *pt, const SymbolParts *parts);

// True, after the debug line "<who> empty rect", when r is null or empty:
// how the builders and renderers refuse a rectangle.
bool RefuseEmptyRect(const Rect *r, const char *who);
}
