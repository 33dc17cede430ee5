// The built-in graphics of process symbols (valves, tees, pipes, elbows,
// pumps, motors, hoppers, bins, tanks, conveyors, nozzles ...), arrowheads
// and bars: each draws with its part builder and renderer or with drawing
// primitives of its own, and hits exactly the parts it draws; the rest goes
// to the rectangle base. Used through the images the start-up makes of the
// built-in graphics.
#include <algorithm>

#include "controls/picc.h"
#include "controls/piccgeom.h"
#include "controls/piccrender.h"

#include "platform/qbrect.h"

#include "graphics/drawport.h"
#include "graphics/pens.h"

namespace {

// Whether the applicable style nibble has the style bit (kPiccColorFlat ...).
bool Has(uint32 word, uint32 style) { return (PiccNibble(word, PiccBW()) & style) != 0; }

// Selects the normal pen for filling or framing; false when the colour is
// none and nothing is to be painted.
bool Fill(const PiccParams *p, DColor hint) {
    // Nothing is selected when this returns false, so the pen of an earlier call stays in force.
    // Callers must skip their painting then, or it would come out in the wrong colour.
    if (p->fillColor == kDColorNone) return false;
    DSelectNormPen(p->fillColor, hint);
    return true;
}
// Without a hint of its own, the fill colour doubles as the hint.
bool Fill(const PiccParams *p) { return Fill(p, p->fillColor); }
// Fill and Frame share the one current pen, so each must be called right before the primitives it
// is meant for. A call made for filling does not carry over past a Frame.
bool Frame(const PiccParams *p) {
    if (p->frameColor == kDColorNone) return false;
    DSelectNormPen(p->frameColor, gBlackHint);
    return true;
}

// Takes its points as v, h like a Point, while DMoveTo and DLineTo take h first, hence the swapped
// arguments.
void Line(int32 v1, int32 h1, int32 v2, int32 h2) {
    DMoveTo(h1, v1);
    DLineTo(h2, v2);
}

// A polygon of pixels closed on its first point.
template <int32 N>
struct Poly {
    Point pt[N + 1];
    // The list must hold exactly N points: nothing here checks its length, and the closing copy
    // goes in at index N.
    Poly(std::initializer_list<Point> pts) {
        std::copy(pts.begin(), pts.end(), pt);
        pt[N] = pt[0];
    }
    // PtInPoly is told the number of corners, without the closing copy.
    bool Hit(const Point *p) const { return PtInPoly(p, N, pt); }
    // The drawing calls take one less than the number of points, so N - 1 stands for the N
    // corners. Callers pass another shape for an outline that is not convex.
    void Paint(int32 shape = 0) const { DPaintPoly(pt, N - 1, shape); }
    // N means N + 1 points, so the line comes back to the first one.
    void Outline() const { DPolyLine(pt, N); }
    // Stops at the last corner and leaves the side back to the first undrawn, for figures where
    // another part joins there.
    void OpenLine() const { DPolyLine(pt, N - 1); }
};

// The rectangle the primitive-drawing graphics lay out on: r with right and
// bottom pulled in by 1, and its centre lines. False when r is too small to
// hold one (nothing is drawn and nothing hit).
struct Outer {
    Rect o;
    // The sides of o again as int32, with mv as the vertical middle and mh as the horizontal one.
    // A rectangle 32 wide and 16 high at the origin gives r = 31, b = 15, mv = 7 and mh = 15.
    int32 t, l, b, r, mv, mh;
};
bool OuterOf(const Rect *r, Outer *out, const char *who) {
    // At least 2 each way is needed because 1 is taken off below, and the rest must still have an
    // extent. On false, *out is not touched and must not be read.
    if (RefuseEmptyRect(r, who) || RectWidth(r) < 2 || RectHeight(r) < 2) return false;
    out->o = *r;
    InsetRBOfRect(&out->o, 1, 1);
    out->t = out->o.top, out->l = out->o.left, out->b = out->o.bottom, out->r = out->o.right;
    out->mv = (out->t + out->b) >> 1, out->mh = (out->l + out->r) >> 1;
    return true;
}

// The circle of the circle symbols: the outer rectangle inset by an eighth
// of r's size (at least 1) in each direction.
Rect InnerCircle(const Rect *r, const Outer &o) {
    // The eighth is taken of r's size but applied to the outer rectangle: for a width of 32 the
    // outer runs from 0 to 31 and the inset is 4, so the circle runs from 4 to 27.
    Rect c = o.o;
    DInsetRect(&c, std::max(1, RectWidth(r) >> 3), std::max(1, RectHeight(r) >> 3));
    return c;
}

// The fill comes first so that the frame stays visible on the edge. Either step drops out when its
// colour is none.
void FillAndFrameOval(const PiccParams *p, const Rect *c) {
    if (Fill(p)) DPaintOval(c);
    if (Frame(p)) DFrameOval(c);
}

// A bar: the whole rectangle in the frame colour when solid, else filled
// and framed.
void DrawBar(uint32 word, const PiccParams *p, const Rect *bar) {
    if (RefuseEmptyRect(bar, "PiccBar")) return;
    // The fill colour is ignored for a solid bar, so one with a frame colour of none draws
    // nothing.
    if (Has(word, kPiccColorFlat)) {
        if (Frame(p)) DPaintRect(bar);
        return;
    }
    if (Fill(p)) DPaintRect(bar);
    if (Frame(p)) DFrameRect(bar);
}

// The figures of one symbol, as its builder computes them, drawn by its
// renderer and turned into the parts its hit test takes. Build answers 0
// for a rectangle or an orientation the builder refuses.
struct Figures {
    // What the points and rectangles stand for differs from symbol to symbol. The build, draw and
    // parts functions of one symbol have to agree on it, so change them together.
    Point P[11];
    Rect a, b, c, d;
    int32 angle;
};
// The draw and parts functions below run just after a build that returned non-zero, so they may
// take the figures as filled in.
typedef int32 (*BuildFigures)(const Rect *r, uint32 word, Figures *f);
typedef void (*DrawFigures)(const Rect *r, uint32 word, const PiccParams *p, Figures *f);
typedef void (*HitParts)(uint32 word, const Figures &f, SymbolParts *parts);

int32 Symbol(int32 message, uintptr_t *storage, PiccParams *p, BuildFigures build, DrawFigures draw, HitParts hit) {
    const uint32 word = PiccRecOf(storage)->style;
    // Figures are built anew for each message and not kept, so a hit test follows the current
    // rectangle and style without a draw before it.
    Figures f{};
    switch (message) {
        case kPiccDraw:
            if (build(p->rect, word, &f)) draw(p->rect, word, p, &f);
            return 0;
        case kPiccPtHit: {
            // Set first, so that a rectangle the builder refuses counts as a miss.
            p->result = 0;
            if (!build(p->rect, word, &f)) return 0;
            // The zeroed counts matter: the Add functions append at the count they find.
            SymbolParts parts{};
            hit(word, f, &parts);
            p->result = SymbolPartsHit(&p->pt, &parts);
            return 0;
        }
        default:
            return PiccRectBase(message, storage, p);
    }
}

// The Add functions do not check for room, so a new parts function must stay within the arrays of
// SymbolParts.
void AddRect(SymbolParts *parts, const Rect &r) { parts->rects[parts->nRects++] = r; }
// Start and extent are in degrees, an extent of 360 being the whole oval.
void AddPie(SymbolParts *parts, const Rect &oval, int32 start, int32 extent) {
    parts->pies[parts->nPies++] = SymbolPie{oval, start, extent};
}
// A convex piece given by indexes into the points.
void AddPoly(SymbolParts *parts, const Point *P, std::initializer_list<int32> corners) {
    // The polygon count goes up once, after the corners and their number are stored, so both land
    // in the same slot.
    int32 n = 0;
    for (int32 i : corners) parts->polys[parts->nPolys][n++] = P[i];
    parts->polyCounts[parts->nPolys++] = n;
}

// The start angle of the half of an oval that faces the orientation, as
// DrawHalfOval draws it.
int32 HalfStart(int32 orientation) {
    // Angles run clockwise from the top: 180 for 180 degrees is the left half, 0 the right, 270
    // the upper. An orientation without these three bits gives 90, the lower half.
    return (orientation & kPiccLeft) ? 180 : (orientation & kPiccRight) ? 0 : (orientation & kPiccUp) ? 270 : 90;
}

// ---- Valves: the bow tie's two triangles, the stem and the actuator ----

template <int32 style>
int32 BuildValve(const Rect *r, uint32 word, Figures *f) {
    // The style is a template argument, so PiccValve and PiccRoundValve must name the same one for
    // build, draw and parts.
    return MakeValvePoly(r, PiccOrientation(word), style, f->P, &f->a, &f->b);
}
template <int32 style>
void DrawValveFigures(const Rect *, uint32 word, const PiccParams *p, Figures *f) {
    DrawValve(p->frameColor, p->fillColor, PiccOrientation(word), style, PiccStyle(word), f->P, &f->a, &f->b);
}
template <int32 style>
void ValveParts(uint32 word, const Figures &f, SymbolParts *parts) {
    // The bow tie narrows to its middle and is not convex, so it is tested as two triangles. The
    // second starts from point 5, not 3, to take in its own three corners.
    AddPoly(parts, f.P, {0, 1, 2});
    AddPoly(parts, f.P, {5, 3, 4});
    AddRect(parts, f.b);
    // For a domed actuator f.a bounds the full oval, of which the half facing the orientation
    // counts. For the flat one it is the actuator's rectangle itself.
    if (style == kValveDomed) AddPie(parts, f.a, HalfStart(PiccOrientation(word)), 180);
    else AddRect(parts, f.a);
}

// ---- Tees: the main pipe, the junction, the branch and three flanges ----

int32 BuildTee(const Rect *r, uint32 word, Figures *f) {
    return MakeTeePoly(r, PiccOrientation(word), f->P, &f->a, &f->b, &f->c);
}
void DrawTeeFigures(const Rect *r, uint32 word, const PiccParams *p, Figures *f) {
    DrawTee(r, p->frameColor, p->fillColor, PiccOrientation(word), PiccStyle(word), f->P, &f->a, &f->b, &f->c);
}
void TeeParts(uint32, const Figures &f, SymbolParts *parts) {
    // The ten-point outline is not convex, so it is cut into three four-cornered pieces. The last
    // two share the edge from 4 to 7, which leaves no gap where the branch leaves the junction.
    AddPoly(parts, f.P, {0, 1, 2, 9});
    AddPoly(parts, f.P, {3, 4, 7, 8});
    AddPoly(parts, f.P, {4, 5, 6, 7});
    for (const Rect *flange : {&f.a, &f.b, &f.c}) AddRect(parts, *flange);
}

// ---- Pipes: the body and two flanges ----

int32 BuildPipe(const Rect *r, uint32 word, Figures *f) {
    // Body and flanges are plain rectangles, so the points in Figures stay unused.
    return MakePipePoly(r, PiccOrientation(word), &f->a, &f->b, &f->c);
}
void DrawPipeFigures(const Rect *r, uint32 word, const PiccParams *p, Figures *f) {
    DrawPipe(r, p->frameColor, p->fillColor, PiccOrientation(word), PiccStyle(word), &f->a, &f->b, &f->c);
}
void PipeParts(uint32, const Figures &f, SymbolParts *parts) {
    for (const Rect *x : {&f.a, &f.b, &f.c}) AddRect(parts, *x);
}

// ---- Elbows: the outline as three convex pieces (the arms and the inner
// corner between them), the bend and two flanges ----

int32 BuildElbow(const Rect *r, uint32 word, Figures *f) {
    return MakeElbowPoly(r, PiccOrientation(word), f->P, &f->a, &f->angle, &f->b, &f->c);
}
void DrawElbowFigures(const Rect *r, uint32 word, const PiccParams *p, Figures *f) {
    DrawElbow(r, p->frameColor, p->fillColor, PiccOrientation(word), PiccStyle(word), f->angle, f->P, &f->a, &f->b,
              &f->c);
}
void ElbowParts(uint32, const Figures &f, SymbolParts *parts) {
    // Neighbouring pieces share an edge, 0 to 3 and then 4 to 7, so together they cover the
    // outline without gaps.
    AddPoly(parts, f.P, {0, 1, 2, 3});
    AddPoly(parts, f.P, {3, 4, 7, 0});
    AddPoly(parts, f.P, {4, 5, 6, 7});
    // The builder supplies the start angle, since the quarter taken up by the bend depends on the
    // orientation.
    AddPie(parts, f.a, f.angle, 90);
    AddRect(parts, f.b);
    AddRect(parts, f.c);
}

// ---- Pumps: the outlet, the casing and the stand ----

int32 BuildPump(const Rect *r, uint32 word, Figures *f) {
    return MakePumpPoly(r, PiccOrientation(word), &f->a, &f->b, f->P, &f->angle);
}
void DrawPumpFigures(const Rect *, uint32 word, const PiccParams *p, Figures *f) {
    DrawPumpPoly(p->frameColor, p->fillColor, PiccStyle(word), &f->a, &f->b, f->P, f->angle);
}
void PumpParts(uint32, const Figures &f, SymbolParts *parts) {
    AddRect(parts, f.a);
    // The casing is a full circle, so it is given as a pie of 360 degrees. The angle from the
    // builder matters for drawing alone.
    AddPie(parts, f.b, 0, 360);
    AddPoly(parts, f.P, {0, 1, 2});
}

// ---- Motors: the body, the end caps and the foot ----

int32 BuildMotor(const Rect *r, uint32, Figures *f) { return MakeMotorPoly(r, f->P, &f->a, &f->b, &f->c); }
void DrawMotorFigures(const Rect *r, uint32 word, const PiccParams *p, Figures *f) {
    DrawMotor(r, p->frameColor, p->fillColor, PiccStyle(word), f->P, &f->a, &f->b, &f->c);
}
void MotorParts(uint32, const Figures &f, SymbolParts *parts) {
    AddRect(parts, f.a);
    // The caps are half ovals on rectangles of their own: the left half of b and the right half of
    // c.
    AddPie(parts, f.b, 180, 180);
    AddPie(parts, f.c, 0, 180);
    AddPoly(parts, f.P, {0, 1, 2, 3});
}

// ---- Hoppers: the funnel and the spout; bins: one convex outline ----

int32 BuildHopper(const Rect *r, uint32, Figures *f) { return MakeHopperPoly(r, f->P); }
void DrawHopperFigures(const Rect *, uint32 word, const PiccParams *p, Figures *f) {
    DrawHopper(p->frameColor, p->fillColor, PiccStyle(word), f->P);
}
void HopperParts(uint32, const Figures &f, SymbolParts *parts) {
    // Funnel and spout meet along the edge from 2 to 5, where the outline bends inwards; one
    // polygon for both would not be convex.
    AddPoly(parts, f.P, {0, 1, 2, 5});
    AddPoly(parts, f.P, {5, 2, 3, 4});
}
int32 BuildBin(const Rect *r, uint32, Figures *f) { return MakeBinPoly(r, f->P); }
void DrawBinFigures(const Rect *, uint32 word, const PiccParams *p, Figures *f) {
    DrawBin(p->frameColor, p->fillColor, f->P, PiccStyle(word));
}
void BinParts(uint32, const Figures &f, SymbolParts *parts) { AddPoly(parts, f.P, {0, 1, 2, 3, 4, 5}); }

// The centre bar's rectangle: r less (w >> 2) + (w >> 3) on each side.
Rect CentreBar(const Rect *r) {
    // Each shift rounds down by itself. A width of 32 gives 8 + 4 = 12 on each side and a bar from
    // 12 to 20.
    const int32 w = RectWidth(r), in = (w >> 2) + (w >> 3);
    return Rect{r->top, int16(r->left + in), r->bottom, int16(r->right - in)};
}

// The conveyor's two end circles and its belt.
struct Conveyor {
    // The belt is for the hit test and spans the full height; top and bottom are the two bands
    // that are drawn.
    Rect left, right, belt, top, bottom;
};
bool ConveyorOf(const Rect *r, Conveyor *c) {
    Outer o;
    if (!OuterOf(r, &o, "PiccConveyor")) return false;
    // The circles are as wide as the outer rectangle is high. At the default 64 by 16 that is 15:
    // they run from 0 to 15 and from 48 to 63, with centres at 7 and 55.
    const int32 h = o.b - o.t;
    c->left = Rect{int16(o.t), int16(o.l), int16(o.b), int16(o.l + h)};
    c->right = Rect{int16(o.t), int16(o.r - h), int16(o.b), int16(o.r)};
    const int32 cl = (c->left.left + c->left.right) >> 1, cr = (c->right.left + c->right.right) >> 1;
    // A quarter of the circle's smaller side, at least 1. At the default size this is 3, so the
    // bands take rows 0 to 3 and 12 to 15.
    const int32 t = std::max(1, std::min(RectWidth(&c->left), RectHeight(&c->left)) >> 2);
    // The belt runs from centre to centre, so it overlaps the inner half of both circles and
    // leaves no gap beside their curves.
    c->belt = Rect{int16(o.t), int16(cl), int16(o.b), int16(cr)};
    c->top = Rect{int16(o.t), int16(cl), int16(o.t + t), int16(cr)};
    c->bottom = Rect{int16(o.b - t), int16(cl), int16(o.b), int16(cr)};
    return true;
}

// The twin arcs' two triangles and the rectangles of their two half-discs.
struct TwinArcs {
    Poly<3> t1, t2;
    Rect rightArc, leftArc;
    int32 k;
};
TwinArcs TwinArcsOf(const Outer &o, const Rect *r) {
    // For 32 by 16, a is 4 and k is (7 + 15) >> 1 = 11. The left triangle then has its base at 4
    // and the left arc runs from 0 to 8, so the base falls on the arc's centre line and the
    // half-disc joins it.
    const int32 a = std::max(1, RectWidth(r) >> 3), k = (o.mv + o.b) >> 1;
    auto pt = [](int32 v, int32 h) { return Point{int16(v), int16(h)}; };
    // In both triangles the shared tip (k, mh) is the second point, so OpenLine draws the two
    // slanting sides and leaves out the base.
    return TwinArcs{Poly<3>{pt(o.mv, o.l + a), pt(k, o.mh), pt(o.b, o.l + a)},
                    Poly<3>{pt(o.mv, o.r - a), pt(k, o.mh), pt(o.b, o.r - a)},
                    Rect{int16(o.mv), int16(o.r - 2 * a), int16(o.b), int16(o.r)},
                    Rect{int16(o.mv), int16(o.l), int16(o.b), int16(o.l + 2 * a)}, k};
}

// The flask: its neck (the top quarter, half as wide as r) and its body,
// both convex so that PtInPoly tests them; drawn as one outline. Drawn on
// the pixels of r (right and bottom minus 1).
struct Flask {
    Poly<8> outline;
    Poly<4> neck;
    Poly<6> body;
};
Flask FlaskOf(const Rect *r) {
    const int32 t = r->top, l = r->left, b = r->bottom - 1, rt = r->right - 1;
    // For 20 wide and 40 high at the origin, m is 20, q is 10 and c is 10. The added 1 makes up
    // for the pixel taken off b and rt, so that the middles round up.
    const int32 m = (t + b + 1) >> 1, q = (m + t) >> 1, c = (l + rt + 1) >> 1, w = RectWidth(r);
    // Continuing that example, the neck runs from 5 to 15, widens from row 10 to the full 0 to 19
    // at row 20, and goes straight down to row 39.
    const int32 na = c - (w >> 2), nb = c + (w >> 2);
    auto pt = [](int32 v, int32 h) { return Point{int16(v), int16(h)}; };
    // The corners go round from the top left of the neck. The outline bends inwards where neck and
    // shoulders meet at q, so hit tests use the neck and body below, which share that edge.
    return Flask{Poly<8>{pt(t, na), pt(t, nb), pt(q, nb), pt(m, rt), pt(b, rt), pt(b, l), pt(m, l), pt(q, na)},
                 Poly<4>{pt(t, na), pt(t, nb), pt(q, nb), pt(q, na)},
                 Poly<6>{pt(q, na), pt(q, nb), pt(m, rt), pt(b, rt), pt(b, l), pt(m, l)}};
}

Poly<4> NozzleOf(const Outer &o) {
    // For 32 by 16, b is 3 and f is 3: the wide end stands at 3 over rows 0 to 15, the narrow end
    // at 28 over rows 3 to 12.
    const int32 b = std::max(2, (o.r - o.l) >> 3), f = (o.b - o.t) >> 2;
    auto pt = [](int32 v, int32 h) { return Point{int16(v), int16(h)}; };
    return Poly<4>{pt(o.t, o.l + b), pt(o.t + f, o.r - b), pt(o.b - f, o.r - b), pt(o.b, o.l + b)};
}

}  // namespace

extern "C" {

int32 PiccValve(int32 message, uintptr_t *storage, PiccParams *p) {
    return Symbol(message, storage, p, BuildValve<kValveFlat>, DrawValveFigures<kValveFlat>, ValveParts<kValveFlat>);
}

int32 PiccRoundValve(int32 message, uintptr_t *storage, PiccParams *p) {
    return Symbol(message, storage, p, BuildValve<kValveDomed>, DrawValveFigures<kValveDomed>,
                  ValveParts<kValveDomed>);
}

int32 PiccTee(int32 message, uintptr_t *storage, PiccParams *p) {
    return Symbol(message, storage, p, BuildTee, DrawTeeFigures, TeeParts);
}

int32 PiccPipe(int32 message, uintptr_t *storage, PiccParams *p) {
    // Must come before Symbol, which would pass this message to the base. The result is 32 along
    // the pipe and 16 across it.
    if (message == kPiccDefaultBounds) {
        if (PiccOrientation(PiccRecOf(storage)->style) & kPiccOrientVertical) DSetRect(p->rect, 0, 0, 16, 32);
        else DSetRect(p->rect, 0, 0, 32, 16);
        return 0;
    }
    return Symbol(message, storage, p, BuildPipe, DrawPipeFigures, PipeParts);
}

int32 PiccElbow(int32 message, uintptr_t *storage, PiccParams *p) {
    return Symbol(message, storage, p, BuildElbow, DrawElbowFigures, ElbowParts);
}

int32 PiccPump(int32 message, uintptr_t *storage, PiccParams *p) {
    return Symbol(message, storage, p, BuildPump, DrawPumpFigures, PumpParts);
}

int32 PiccMotor(int32 message, uintptr_t *storage, PiccParams *p) {
    return Symbol(message, storage, p, BuildMotor, DrawMotorFigures, MotorParts);
}

int32 PiccHopper(int32 message, uintptr_t *storage, PiccParams *p) {
    return Symbol(message, storage, p, BuildHopper, DrawHopperFigures, HopperParts);
}

int32 PiccBin(int32 message, uintptr_t *storage, PiccParams *p) {
    return Symbol(message, storage, p, BuildBin, DrawBinFigures, BinParts);
}

int32 PiccArrowhead(int32 message, uintptr_t *storage, PiccParams *p) {
    const uint32 word = PiccRecOf(storage)->style;
    Point pts[4];
    switch (message) {
        case kPiccDraw: {
            // The corners are unset when MakeTri refuses, so the triangle is built after this
            // check.
            if (!MakeTri(p->rect, PiccOrientation(word), pts)) return 0;
            const Poly<3> tri{pts[0], pts[1], pts[2]};
            // As with a bar, a solid arrowhead is painted in the frame colour and takes no
            // outline.
            if (Has(word, kPiccColorFlat)) {
                if (Frame(p)) tri.Paint();
                return 0;
            }
            if (Fill(p)) tri.Paint();
            if (Frame(p)) tri.Outline();
            return 0;
        }
        case kPiccPtHit:
            // Tests the same triangle as is drawn, in every style; a refused rectangle gives 0
            // without reading the corners.
            p->result = MakeTri(p->rect, PiccOrientation(word), pts) && PtInPoly(&p->pt, 3, pts);
            return 0;
        case kPiccDefaultBounds:
            DSetRect(p->rect, 0, 0, 8, 8);
            return 0;
        default:
            return PiccRectBase(message, storage, p);
    }
}

int32 PiccBar(int32 message, uintptr_t *storage, PiccParams *p) {
    const uint32 word = PiccRecOf(storage)->style;
    switch (message) {
        case kPiccDraw:
            DrawBar(word, p, p->rect);
            return 0;
        case kPiccDefaultBounds:
            // Long in the direction the bar runs and 2 across it. The hit test is left to the
            // base.
            if (PiccOrientation(word) & kPiccOrientVertical) DSetRect(p->rect, 0, 0, 2, 32);
            else DSetRect(p->rect, 0, 0, 32, 2);
            return 0;
        default:
            return PiccRectBase(message, storage, p);
    }
}

int32 PiccCentreBar(int32 message, uintptr_t *storage, PiccParams *p) {
    const uint32 word = PiccRecOf(storage)->style;
    switch (message) {
        case kPiccDraw: {
            const Rect bar = CentreBar(p->rect);
            DrawBar(word, p, &bar);
            return 0;
        }
        case kPiccPtHit: {
            // Uses the same narrowed rectangle as drawing, so the empty margins at the sides are
            // not hit.
            const Rect bar = CentreBar(p->rect);
            p->result = DPtInRect(&p->pt, &bar);
            return 0;
        }
        default:
            return PiccRectBase(message, storage, p);
    }
}

int32 PiccOpenTank(int32 message, uintptr_t *storage, PiccParams *p) {
    const uint32 word = PiccRecOf(storage)->style;
    if (message != kPiccDraw) return PiccRectBase(message, storage, p);
    Point pts[9];
    if (!MakeOpenTankPoly(p->rect, pts)) return 0;
    // Each mask covers both nibbles, so a bit in either one counts, whatever the display. The
    // solid bits are tested first and win over 0x4400; a word with none of these bits draws
    // nothing.
    if (word & 0x8800) {
        if (Frame(p)) DPaintPoly(pts, 8, 1);
    } else if (word & 0x4400) {
        if (Fill(p)) DPaintPoly(pts, 8, 1);
        // Eight segments over the nine points that MakeOpenTankPoly fills in.
        if (Frame(p)) DPolyLine(pts, 8);
    }
    return 0;
}

int32 PiccZigzagCircle(int32 message, uintptr_t *storage, PiccParams *p) {
    const uint32 word = PiccRecOf(storage)->style;
    Outer o;
    switch (message) {
        case kPiccDraw: {
            // Drawn in the frame-only style alone. The hit test below does not look at the style.
            if (!Has(word, kPiccColorFrameOnly) || !OuterOf(p->rect, &o, "PiccZigzagCircle")) return 0;
            const Rect c = InnerCircle(p->rect, o);
            FillAndFrameOval(p, &c);
            const int32 centre = (c.left + c.right) >> 1;
            // The quarter points across the circle. For 32 by 32 the circle runs from 4 to 27 with
            // its centre at 15, which gives 9 and 21.
            const int32 q1 = (c.left + centre) >> 1, q3 = (c.right + centre) >> 1;
            auto pt = [](int32 v, int32 h) { return Point{int16(v), int16(h)}; };
            // In the same example the line goes along row 15 to the circle at 4, up to (9, 9),
            // down to (21, 21), back to row 15 at 27 and out to 31.
            const Point zigzag[6] = {pt(o.mv, o.l),           pt(o.mv, c.left), pt((o.mv + c.top) >> 1, q1),
                                     pt((o.mv + c.bottom) >> 1, q3), pt(o.mv, c.right), pt(o.mv, o.r)};
            if (Frame(p)) DPolyLine(zigzag, 5);
            return 0;
        }
        case kPiccPtHit: {
            if (!OuterOf(p->rect, &o, "PiccZigzagCircle")) {
                p->result = 0;
                return 0;
            }
            const Rect c = InnerCircle(p->rect, o);
            // The circle alone counts as hit; the short leads on either side of it do not.
            p->result = PtInOval(&p->pt, &c);
            return 0;
        }
        default:
            return PiccRectBase(message, storage, p);
    }
}

int32 PiccCrossCircle(int32 message, uintptr_t *storage, PiccParams *p) {
    const uint32 word = PiccRecOf(storage)->style;
    if (message != kPiccDraw) return PiccRectBase(message, storage, p);
    Outer o;
    if (!Has(word, kPiccColorFrameOnly) || !OuterOf(p->rect, &o, "PiccCrossCircle")) return 0;
    const Rect c = InnerCircle(p->rect, o);
    FillAndFrameOval(p, &c);
    // The cross is drawn after the circle, as the fill would cover it. Its lines run the full
    // outer rectangle, so they stick out beyond the circle on each side.
    if (Frame(p)) {
        Line(o.t, o.mh, o.b, o.mh);
        Line(o.mv, o.l, o.mv, o.r);
    }
    return 0;
}

int32 PiccTwinArcs(int32 message, uintptr_t *storage, PiccParams *p) {
    const uint32 word = PiccRecOf(storage)->style;
    Outer o;
    switch (message) {
        case kPiccDraw: {
            if (!Has(word, kPiccColorFrameOnly) || !OuterOf(p->rect, &o, "PiccTwinArcs")) return 0;
            const TwinArcs t = TwinArcsOf(o, p->rect);
            // Filling and framing alternate from here on, and each step selects its pen again,
            // because the one before left the other colour in place.
            if (Fill(p)) t.t1.Paint(), t.t2.Paint();
            if (Frame(p)) t.t1.OpenLine(), t.t2.OpenLine();
            if (Fill(p)) DPaintArc(&t.rightArc, 0, 180);
            if (Frame(p)) DFrameArc(&t.rightArc, 0, 180);
            if (Fill(p)) DPaintArc(&t.leftArc, 180, 180);
            if (Frame(p)) {
                DFrameArc(&t.leftArc, 180, 180);
                // The stem runs from the top down to the point where the triangles meet.
                Line(o.t, o.mh, t.k, o.mh);
            }
            return 0;
        }
        case kPiccPtHit: {
            p->result = 0;
            if (!OuterOf(p->rect, &o, "PiccTwinArcs")) return 0;
            const TwinArcs t = TwinArcsOf(o, p->rect);
            // The half-discs are tested by their whole rectangles, so a point beside the curve but
            // inside the rectangle is hit.
            p->result = t.t1.Hit(&p->pt) || t.t2.Hit(&p->pt) || DPtInRect(&p->pt, &t.rightArc) ||
                        DPtInRect(&p->pt, &t.leftArc);
            return 0;
        }
        default:
            return PiccRectBase(message, storage, p);
    }
}

int32 PiccFlask(int32 message, uintptr_t *storage, PiccParams *p) {
    const uint32 word = PiccRecOf(storage)->style;
    switch (message) {
        case kPiccDraw: {
            if (!Has(word, kPiccColorFrameOnly) || RefuseEmptyRect(p->rect, "PiccFlask")) return 0;
            const Flask f = FlaskOf(p->rect);
            if (Fill(p)) {
                // Passes 1 for an outline that is not convex, as the open tank does, where the
                // triangles and the nozzle use the default 0.
                f.outline.Paint(1);
                // Runs round the edge while the fill pen is still selected, so the edge pixels
                // take the fill colour even when the frame colour is none.
                f.outline.Outline();
            }
            if (Frame(p)) f.outline.Outline();
            return 0;
        }
        case kPiccPtHit: {
            p->result = 0;
            if (RefuseEmptyRect(p->rect, "PiccFlask")) return 0;
            const Flask f = FlaskOf(p->rect);
            p->result = f.neck.Hit(&p->pt) || f.body.Hit(&p->pt);
            return 0;
        }
        default:
            return PiccRectBase(message, storage, p);
    }
}

int32 PiccConveyor(int32 message, uintptr_t *storage, PiccParams *p) {
    Conveyor c;
    switch (message) {
        case kPiccDraw:
            if (!ConveyorOf(p->rect, &c)) return 0;
            for (const Rect *band : {&c.top, &c.bottom}) {
                // The bands are painted with the white hint, the circles further down with the
                // fill colour as their own hint.
                if (Fill(p, gWhiteHint)) DPaintRect(band);
                if (Frame(p)) DFrameRect(band);
            }
            // Drawn after the bands, whose ends lie at the circles' centres and are covered by the
            // filled circles.
            if (Fill(p)) DPaintOval(&c.left), DPaintOval(&c.right);
            if (Frame(p)) DFrameOval(&c.left), DFrameOval(&c.right);
            return 0;
        case kPiccPtHit:
            // The belt takes in the space between the two bands, so a click in the middle of the
            // conveyor is a hit although nothing is painted there.
            p->result = ConveyorOf(p->rect, &c) && (DPtInRect(&p->pt, &c.belt) || PtInOval(&p->pt, &c.left) ||
                                                    PtInOval(&p->pt, &c.right));
            return 0;
        case kPiccDefaultBounds:
            DSetRect(p->rect, 0, 0, 64, 16);
            return 0;
        default:
            return PiccRectBase(message, storage, p);
    }
}

int32 PiccNozzle(int32 message, uintptr_t *storage, PiccParams *p) {
    const uint32 word = PiccRecOf(storage)->style;
    Outer o;
    switch (message) {
        case kPiccDraw: {
            if (!Has(word, kPiccColorFrameOnly) || !OuterOf(p->rect, &o, "PiccNozzle")) return 0;
            const Poly<4> quad = NozzleOf(o);
            // The centre line goes first, so that a filled body hides its middle and leaves a stub
            // at each end. With a fill colour of none it shows right through.
            if (Frame(p)) Line(o.mv, o.l, o.mv, o.r);
            if (Fill(p)) quad.Paint();
            if (Frame(p)) quad.Outline();
            return 0;
        }
        case kPiccPtHit:
            // The order matters: o is filled in by OuterOf just when that succeeds, and NozzleOf
            // reads it.
            p->result = OuterOf(p->rect, &o, "PiccNozzle") && NozzleOf(o).Hit(&p->pt);
            return 0;
        default:
            return PiccRectBase(message, storage, p);
    }
}

int32 PiccZigzag(int32 message, uintptr_t *storage, PiccParams *p) {
    if (message != kPiccDraw) return PiccRectBase(message, storage, p);
    Outer o;
    // Frame is called last in the condition and leaves its pen selected for the lines below. The
    // fill colour and the style word are not used.
    if (!OuterOf(p->rect, &o, "PiccZigzag") || !Frame(p)) return 0;
    // The length of the leads, a quarter of the width but at least 2. For 32 by 16 it is 7, so the
    // leads take 0 to 7 and 24 to 31 on row 7.
    const int32 a = std::max(2, (o.r - o.l) >> 2);
    Line(o.mv, o.l, o.mv, o.l + a);
    auto pt = [](int32 v, int32 h) { return Point{int16(v), int16(h)}; };
    // Three strokes: up at the end of the left lead, slanting down to the start of the right lead,
    // and up again there.
    const Point zigzag[4] = {pt(o.b, o.l + a), pt(o.t, o.l + a), pt(o.b, o.r - a), pt(o.t, o.r - a)};
    DPolyLine(zigzag, 3);
    Line(o.mv, o.r, o.mv, o.r - a);
    return 0;
}

}  // extern "C"
