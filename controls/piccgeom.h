// Geometry and pens of the built-in panel graphics: the flag word that steers
// every renderer, rectangles, triangles, the oval and convex-polygon hit
// tests, the polygon lists of the line graphic, the highlight and dither
// pens, and the figures of the process symbols (pipes, elbows, tees, valves,
// pumps, motors, bins, hoppers, open tanks) with the hit test built from
// them. Used by the graphic procedures (controls/picc*.cpp) and the
// renderers of controls/piccrender.h.
//
// Points given as polygon corners are pixels: a polygon covers the pixels
// inside it or on its edges, which is what PtInPoly tests. Rectangles are
// the usual half-open rectangles (left <= h < right).
#pragma once

#include "platform/manager.h"
#include "platform/qbrect.h"

#include "graphics/color.h"

// ---- The flag word ----

// The bits come in pairs: the lower nibble of the second byte applies on
// colour displays, the upper one on black-and-white displays (DIsBW), and a
// renderer tests only the member of the pair that fits the display.
constexpr int32 kPiccColorSunken = 0x100;     // highlight and shadow swapped: a pressed look
constexpr int32 kPiccColorRaised = 0x200;
constexpr int32 kPiccColorFrameOnly = 0x400;  // nested outlines in the frame colour, no bevel
constexpr int32 kPiccColorFlat = 0x800;       // the whole shape in the frame colour
constexpr int32 kPiccBWSunken = 0x1000;       // gray on the top and left sides
constexpr int32 kPiccBWRaised = 0x2000;       // gray on the bottom and right sides
constexpr int32 kPiccBWFrameOnly = 0x4000;
constexpr int32 kPiccBWFlat = 0x8000;
constexpr int32 kPiccLeft = 0x10000;
constexpr int32 kPiccRight = 0x20000;
constexpr int32 kPiccUp = 0x40000;
constexpr int32 kPiccDown = 0x80000;
constexpr int32 kPiccOutline = 0x100000;  // colour: a black outline on the bevel's outer ring
constexpr int32 kPiccShaded = 0x200000;   // a lightness gradient on colour displays deeper than 7 bits
// The two orientation groups and all four bits.
constexpr int32 kPiccOrientHorizontal = 0x30000;
constexpr int32 kPiccOrientVertical = 0xC0000;
constexpr int32 kPiccOrientMask = 0xF0000;

// ---- Polygon lists ----

// One polygon of a list: its number of edges n (its points are n corners
// and a copy of the first) and the shape hint DPaintPoly takes (0 convex,
// 1 non-convex, other values complex).
struct PolyListEntry {
    int32 edges;
    int32 shape;
};

// The most MakeLinePolys builds: a body and two heads, the body of 4 edges
// and each head of at most 4, each with its closing point.
constexpr int32 kPolyListMaxPolys = 3;
constexpr int32 kPolyListMaxPoints = 15;

// A polygon list: the polygons' points one after another, each closed on
// its first corner, and one entry per polygon.
struct PolyList {
    Point points[kPolyListMaxPoints];
    PolyListEntry entries[kPolyListMaxPolys];
    int32 count;
};

// ---- The process symbols' hit test ----

// A pie of the oval inscribed in oval: extent degrees clockwise from start
// (0 at 12 o'clock).
struct SymbolPie {
    Rect oval;
    int32 start, extent;
};

// The convex pieces, rectangles and pies a process symbol is drawn with;
// a point hits the symbol when it lies in one of them.
constexpr int32 kSymbolMaxRects = 4;
constexpr int32 kSymbolMaxPies = 2;
constexpr int32 kSymbolMaxPolys = 4;
constexpr int32 kSymbolPolyPoints = 6;
struct SymbolParts {
    int32 nRects;
    Rect rects[kSymbolMaxRects];
    int32 nPies;
    SymbolPie pies[kSymbolMaxPies];
    int32 nPolys;
    int32 polyCounts[kSymbolMaxPolys];
    Point polys[kSymbolMaxPolys][kSymbolPolyPoints];
};

// The two valve actuators (the style argument of MakeValvePoly).
constexpr int32 kValveFlat = 0x100;
constexpr int32 kValveDomed = 0x200;

extern "C" {

// ---- Rectangles and triangles ----

// Insets r by at most n on all four sides: by min(n, k / 2) with k the
// smaller side less 2, made even, and not at all when the smaller side is 3
// or less. n <= 0 grows r by -n.
// Returns: the amount used (0 when r was left alone; n itself for n <= 0).
int32 MyInsetRect(Rect *r, int32 n);
// Moves the right edge in by dh and the bottom edge up by dv; OutsetRBOfRect
// moves them back out. A rectangle left empty is an internal error.
void InsetRBOfRect(Rect *r, int32 dh, int32 dv);
void OutsetRBOfRect(Rect *r, int32 dh, int32 dv);
// The isosceles triangle inscribed in r pointing up (orientation bit
// 0x40000), down (0x80000), left (0x10000) or right (otherwise), the bits
// tested in that order, into out[0..2]; out[3] is left for the closing
// point that DrawTri sets. The apex is out[1] (up), out[0] (down) or
// out[2] (left and right); right and bottom are the last pixels.
// Returns: 1; 0 for an empty r, with the debug line "MakeTri empty rect".
int32 MakeTri(const Rect *r, int32 orientation, Point out[4]);
// The right-angled triangle filling half of r, its right angle top left
// (0x40000), bottom right (0x80000), bottom left (0x10000) or top right
// (otherwise). Returns: 1; 0 for an empty r ("MakeRightTri empty rect").
int32 MakeRightTri(const Rect *r, int32 orientation, Point out[4]);

// ---- Hit tests ----

// 1 when the pixel lies in the oval inscribed in r (none in an oval less
// than two pixels wide or high).
int32 PtInOval(const Point *pt, const Rect *r);
// 1 when sel touches the oval inscribed in r.
int32 RectInOval(const Rect *sel, const Rect *r);
// 1 when the pixel lies inside or on the edges of the convex polygon of n
// corners (either winding); 0 for n < 3.
int32 PtInPoly(const Point *pt, int32 n, const Point *corners);
// 1 when the pixel lies in the pie (the oval's pixels whose direction from
// its centre falls in the pie's angles).
int32 PtInPie(const Point *pt, const SymbolPie *pie);

// ---- Polygon lists ----

// The polygons of a thick line from p1 to p2 with optional heads, for the
// line graphic: a body of 2 x width pixels when width > 1; with style bit
// 0x100 heads: arrowheads (0x400) at p2, and at p1 too with 0x200, else a
// wedge from p1 to p2; 0x800 notches them when forDrawing is non-zero (hit
// tests keep the notch inside). Writes the polygons' points (each closed)
// into points and their entries into entries.
// Returns: the number of polygons, 0 to kPolyListMaxPolys.
int32 MakeLinePolys(int32 forDrawing, const Point *p1, const Point *p2, int32 width, int32 style, Point *points,
                    PolyListEntry *entries);
// The number of points count polygons take, closing points included.
int32 PolyListPointCount(int32 count, const PolyListEntry *entries);
// Grows r to enclose every point (an empty r becomes their extent), right
// and bottom one past the largest coordinates.
void BoundingRectOfPolys(Rect *r, int32 count, const Point *points, const PolyListEntry *entries);
// Maps every point, and a and b when not null, from the rectangle from onto
// the rectangle to; nothing when from is empty.
void ScalePolys(int32 count, Point *points, const PolyListEntry *entries, const Rect *from, const Rect *to, Point *a,
                Point *b);
// 1 when the pixel lies in one of the polygons.
int32 PtInPolys(const Point *pt, int32 count, const Point *points, const PolyListEntry *entries);
// Paints every polygon with the current pen.
void DrawPolys(int32 count, const Point *points, const PolyListEntry *entries);

// ---- Pens ----

// Selects a pen lighter (light non-zero) or darker than c for lit and shaded
// faces: on drawables of 8 bits or more the normal pen halfway to white or
// black; below 8 bits a checkerboard of c and white or black. kDColorNone
// selects the transparent normal pen.
void SelectHilitePen(DColor c, int32 light);
// The dither pen that mixes the palette colours a and b for a colour lying
// between them, aTarget and bTarget being the colours a and b stand for: the
// colour nearer its target is the foreground, and the pen sets one pixel in
// four, two or three of it as the other colour's error is smaller.
// Returns: that pen of gPiccPens, its colours set; 0 when the pens do not
// exist. The caller selects it (DSelectPen(pen, gBlackHint, gWhiteHint)).
int32 GetCorrectPen(DColor a, DColor aTarget, DColor b, DColor bTarget);

// ---- Process-symbol figures ----
// Each builder computes a symbol's figures from r in proportion to it.
// Returns: 1; 0, with the debug line of its symbol ("DrawPipe empty rect"
// ...) and its outputs unset, for a rectangle that is empty or less than 2
// pixels wide or high, and for an orientation it does not take.

// A vertical (0xC0000 group) or horizontal (0x30000) pipe: body and the
// flanges at its two ends.
int32 MakePipePoly(const Rect *r, int32 orientation, Rect *body, Rect *f1, Rect *f2);
// An elbow (orientation one of the four bits): its outline P[0..7], the
// oval whose quarter from *angle over 90 degrees is the bend, and the
// flanges at the ends of its two arms.
int32 MakeElbowPoly(const Rect *r, int32 orientation, Point P[8], Rect *oval, int32 *angle, Rect *f1, Rect *f2);
// A tee whose branch leaves the middle of the main pipe up or left (0x40000,
// 0x10000) or down or right (other bits of the 0xC0000 and 0x30000 groups):
// its outline P[0..10] (P[10] = P[0]) and the flanges of its three ends.
int32 MakeTeePoly(const Rect *r, int32 orientation, Point P[11], Rect *fA, Rect *fB, Rect *fC);
// A valve: a bow tie P[0..5] (triangles P0 P1 P2 and P5 P3 P4 meeting at
// P0 = P5), and an actuator on a stem towards the top or bottom (0xC0000
// group, up for 0x40000) or left or right (0x30000, left for 0x10000); the
// actuator flat (style 0x100) or domed (0x200). Also refuses a rectangle too
// small to hold stem and actuator.
int32 MakeValvePoly(const Rect *r, int32 orientation, int32 style, Point P[6], Rect *act, Rect *stem);
// A pump with its outlet to the left (0x10000) or right (0x20000): the
// outlet, the casing's oval, the stand (a triangle under the casing) and
// the start angle of the casing's outline (0).
// Returns: MakeTri's answer for the stand (0 when it has no room).
int32 MakePumpPoly(const Rect *r, int32 orientation, Rect *outlet, Rect *casing, Point stand[4], int32 *angle);
// A motor: its foot (a trapezoid), body and the ovals whose outer halves are
// its end caps.
int32 MakeMotorPoly(const Rect *r, Point foot[4], Rect *body, Rect *capL, Rect *capR);
// A bin, a hopper: 6 edges through P[0..6], P[6] = P[0]. An open tank: 8
// edges through P[0..8], walls two pixels thick.
int32 MakeBinPoly(const Rect *r, Point P[7]);
int32 MakeHopperPoly(const Rect *r, Point P[7]);
int32 MakeOpenTankPoly(const Rect *r, Point P[9]);

// 1 when the pixel lies in any of the parts.
int32 SymbolPartsHit(const Point *pt, const SymbolParts *parts);

// True, after the debug line "<who> empty rect", when r is null or empty:
// how the builders and renderers refuse a rectangle.
bool RefuseEmptyRect(const Rect *r, const char *who);
}
