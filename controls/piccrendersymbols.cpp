// The process-symbol renderers of the built-in panel graphics: pipe, elbow,
// tee, valve, pump, motor, bin and hopper, each plain (flat fill and
// outline), shaded like a tube (HLS shading) or in its black-and-white look
// with gray shadow lines. Used by the symbols' graphic procedures.
#include <algorithm>

#include "controls/piccrender.h"
#include "controls/piccrender_internal.h"

#include "graphics/pens.h"

using namespace picc;

namespace {

Rect Rc(int64 top, int64 left, int64 bottom, int64 right) {
    return Rect{Pin16(top), Pin16(left), Pin16(bottom), Pin16(right)};
}
// The rectangle between two points given as corners (v, h).
Rect Between(const Point &a, const Point &b) { return Rect{a.v, a.h, b.v, b.h}; }

// The look a symbol is drawn in.
enum class Look { kPlain, kShaded, kOther };
// Frame-only and flat win over sunken and raised. kOther covers two cases, a styled symbol in
// black and white and a colour symbol with no style bit, so renderers that must tell them apart
// test PiccBW() again.
Look LookOf(int32 flags) {
    if (flags & (kPiccColorFrameOnly | kPiccColorFlat)) return Look::kPlain;
    if (!PiccBW() && (flags & (kPiccColorSunken | kPiccColorRaised))) return Look::kShaded;
    return Look::kOther;
}

// The process shades of a fill colour: light, mid and dark, each through
// HLS. At depth 4 light and dark come from the channel halving of deeper
// displays rather than the fixed grays; paletted replaces them there by
// their palette colours (the tee).
struct ProcessShades {
    DColor L, M, D;
};
// Mid is the mean of light and dark in hue, lightness and saturation, each taken separately.
// Renderers return on kDColorNone before calling this, since the shades are calculated from a real
// fill colour.
ProcessShades ShadesOf(DColor fill, bool paletted = false) {
    DColor light, dark;
    const int32 depth = Depth();
    if (depth == 4) {
        // (c + 256) >> 1 and c >> 1 in each channel.
        DCalcHiliteColor(fill, &light, &dark);
        if (paletted) {
            light = PaletteColour(light, 4);
            dark = PaletteColour(dark, 4);
        }
    } else {
        Hilites(fill, &light, &dark);
    }
    const HLS l = ToHLS(light), d = ToHLS(dark);
    return {FromHLS(l), FromHLS(HLS{0.5f * (l.h + d.h), 0.5f * (l.l + d.l), 0.5f * (l.s + d.s)}), FromHLS(d)};
}

// The colours of a tube across: a at one side, b in the middle, c at the
// other side (ShadeArm).
struct Arm {
    DColor a, b, c;
};

// The HLS mix of two colours: a + (b - a) * f in each of hue, lightness
// and saturation.
DColor Mix(DColor a, DColor b, float f) {
    const HLS x = ToHLS(a), y = ToHLS(b);
    return FromHLS(HLS{x.h + (y.h - x.h) * f, x.l + (y.l - x.l) * f, x.s + (y.s - x.s) * f});
}

// The shading depth of an image rectangle: the halvings of its smaller
// side.
int32 DepthOf(const Rect *r) { return Halvings(std::min(RectWidth(r), RectHeight(r))); }

// Fills a polygon of n edges in fill and outlines it (n edges, or
// outlineEdges of them) in the frame colour.
void Plain(const Point *p, int32 n, int32 shape, DColor frame, DColor fill, int32 outlineEdges) {
    Use(fill, gWhiteHint);
    DPaintPoly(p, n, shape);
    Use(frame, gBlackHint);
    DPolyLine(p, outlineEdges);
}

// A gray shadow line from (h1, v1) to (h2, v2); the gray pen is selected.
void Gray(int32 h1, int32 v1, int32 h2, int32 v2) { Line(h1, v1, h2, v2); }

// The number of gray lines inside each dark wall of the black-and-white
// elbow and tee.
int32 WallLines(const Rect *r) {
    const int32 k = (std::min(RectWidth(r), RectHeight(r)) - 1) >> 4;
    return k + (k >> 1);
}

// A triangle of three points, for ShadeHLSTri.
struct Tri {
    Point t[4];
};

}  // namespace

extern "C" {

// In all looks the body is painted before the flanges, so that these cover its ends. If orient has
// both groups set, vertical wins.
void DrawPipe(const Rect *r, DColor frame, DColor fill, int32 orient, int32 flags, const Rect *body, const Rect *f1,
              const Rect *f2) {
    const bool vertical = orient & kPiccOrientVertical, horizontal = orient & kPiccOrientHorizontal;
    switch (LookOf(flags)) {
        case Look::kPlain:
            DrawFlatRect(body, frame, fill);
            DrawFlatRect(f1, frame, fill);
            DrawFlatRect(f2, frame, fill);
            return;
        case Look::kShaded: {
            if ((!vertical && !horizontal) || fill == kDColorNone) return;
            const ProcessShades s = ShadesOf(fill);
            // The count follows the whole pipe's smaller side and is capped at 5; body and flanges
            // share it, so that their bands are chosen from the same setting.
            const int32 w = std::min(DepthOf(r), 5);
            for (const Rect *x : {body, f1, f2}) {
                // ShadeArm puts its first colour at the left of a vertical tube but at the bottom
                // of a horizontal one. The reversed order for the horizontal pipe therefore puts
                // mid at the top and dark at the bottom.
                if (vertical) ShadeArm(x, s.M, s.L, s.D, kPiccOrientVertical, w);
                else ShadeArm(x, s.D, s.L, s.M, kPiccOrientHorizontal, w);
            }
            return;
        }
        case Look::kOther: {
            // Without an orientation group the shadow has no side.
            if (!vertical && !horizontal) return;
            DrawRect(body, frame, fill, 0x4400, 1, 0);
            if (frame == kDColorNone) {
                DrawFlatRect(f1, frame, fill);
                DrawFlatRect(f2, frame, fill);
                return;
            }
            UseGray();
            Rect stripe;
            if (vertical) {
                // The stripe is a quarter of the body wide and stays inside the one-pixel frame: a
                // body 20 wide ending at 30 gets columns 25 to 28. Below a width of 8, s is 1 and
                // the stripe is empty.
                const int32 s = std::max(1, RectWidth(body) >> 2);
                stripe = Rc(body->top + 1, body->right - s, body->bottom - 1, body->right - 1);
            } else {
                const int32 s = std::max(1, RectHeight(body) >> 2);
                stripe = Rc(body->top + 1, body->left + 1, body->top + s, body->right - 1);
            }
            DPaintRect(&stripe);
            // The flanges come after the stripe, so that they cover its ends where they overlap
            // the body.
            DrawFlatRect(f1, frame, fill);
            DrawFlatRect(f2, frame, fill);
            return;
        }
    }
}

// The shaded look builds the elbow from a bend, two arms, two flanges and a join. The other looks
// share one path, a filled quarter oval plus a polygon, and black-and-white shadow lines are added
// only with a frame colour.
void DrawElbow(const Rect *r, DColor frame, DColor fill, int32 orient, int32 flags, int32 angle, const Point P[8],
               const Rect *oval, const Rect *f1, const Rect *f2) {
    const Look look = LookOf(flags);
    if (look == Look::kShaded) {
        if (fill == kDColorNone) return;
        const ProcessShades s = ShadesOf(fill);
        const int32 w = std::min(DepthOf(r), 5);
        Rect v, h, j;
        int32 joinFlags;
        const Rect *vFlange, *hFlange;
        if (orient & kPiccLeft) {
            // Between does not sort its points, so the first must be the top left corner and the
            // second the bottom right. Which points those are changes with the orientation, and so
            // does which of f1 and f2 sits on the vertical arm.
            v = Between(P[2], P[0]), h = Between(P[5], P[7]), j = Rect{P[4].v, P[3].h, P[0].v, P[0].h};
            // The low part of joinFlags picks the side from which ShadeJoin steps its edge, and
            // the high part whether its bands go down or up. Both must be present, otherwise
            // ShadeJoin returns without painting.
            joinFlags = 0x30010, vFlange = f1, hFlange = f2;
        } else if (orient & kPiccRight) {
            v = Rect{P[6].v, P[6].h, P[7].v, P[4].h}, h = Rect{P[3].v, P[0].h, P[1].v, P[1].h};
            j = Rect{P[3].v, P[7].h, P[7].v, P[4].h};
            joinFlags = 0x30001, vFlange = f2, hFlange = f1;
        } else if (orient & kPiccUp) {
            v = Rect{P[7].v, P[4].h, P[6].v, P[6].h}, h = Rect{P[1].v, P[1].h, P[3].v, P[0].h};
            j = Rect{P[7].v, P[4].h, P[4].v, P[7].h};
            joinFlags = 0xC0010, vFlange = f2, hFlange = f1;
        } else if (orient & kPiccDown) {
            v = Between(P[0], P[2]), h = Between(P[7], P[5]), j = Rect{P[0].v, P[0].h, P[4].v, P[3].h};
            joinFlags = 0xC0001, vFlange = f1, hFlange = f2;
        } else {
            return;
        }
        // The bend lies at the bottom for left and right, at the top for up
        // and down; the lowered look of left and right turns the light.
        const bool sideways = orient & kPiccOrientHorizontal;
        DColor outer = sideways ? s.D : s.M;
        Arm vertical = {s.M, s.L, s.D}, horizontal = {s.D, s.L, s.M};
        // Only left and right have a separate lowered look, with mid and dark exchanged on both
        // arms. Up and down are shaded the same whether sunken or raised.
        if (sideways && !(flags & kPiccColorRaised)) {
            outer = (orient & kPiccLeft) ? s.M : s.D;
            vertical = {s.D, s.L, s.M};
            horizontal = {s.M, s.L, s.D};
        }
        // The painting order matters: the arms go over the bend, the flanges over the arms, and
        // the join comes last to cover the corner where the arms meet. Bend and join use w - 2,
        // the arms and flanges w - 1.
        ShadeBend(oval, outer, s.L, angle, w - 2);
        ShadeArm(&v, vertical.a, vertical.b, vertical.c, kPiccOrientVertical, w - 1);
        ShadeArm(&h, horizontal.a, horizontal.b, horizontal.c, kPiccOrientHorizontal, w - 1);
        ShadeArm(vFlange, vertical.a, vertical.b, vertical.c, kPiccOrientVertical, w - 1);
        ShadeArm(hFlange, horizontal.a, horizontal.b, horizontal.c, kPiccOrientHorizontal, w - 1);
        ShadeJoin(&j, s.M, s.L, s.D, w - 2, joinFlags);
        return;
    }
    Point outline[8];
    std::copy(P, P + 8, outline);
    Use(fill, gWhiteHint);
    PaintArc(oval, angle, 90);
    DPaintPoly(outline, 7, 1);
    Use(frame, gBlackHint);
    FrameArc(oval, angle, 90);
    // Seven edges join the eight points and leave the side from P[7] back to P[0] open; the framed
    // arc closes the outline there.
    DPolyLine(outline, 7);
    if (look == Look::kOther && frame != kDColorNone) {
        const int32 k = WallLines(r);
        // Gray draws with whatever pen is current, so the gray pen has to be selected after the
        // frame has been drawn. Another Use before the last gray line would change the colour of
        // the rest.
        UseGray();
        if (orient & kPiccLeft) {
            Gray(P[5].h, P[5].v + 1, P[4].h, P[4].v + 1);
            Gray(P[2].h + 1, P[2].v, P[3].h + 1, P[3].v);
            // Each further line lies one pixel deeper in the wall, and its end at the bend moves
            // by two pixels, which gives a slanted edge. For i = 2 the first line ends at P[7].h -
            // 4, P[7].v - 3.
            for (int32 i = 0; i < k; i++) {
                Gray(P[6].h, P[6].v - i - 1, P[7].h - 2 * i, P[7].v - i - 1);
                Gray(P[1].h - i - 1, P[1].v, P[0].h - i - 1, P[0].v - 2 * i);
            }
        } else if (orient & kPiccRight) {
            Gray(P[2].h, P[2].v + 1, P[3].h, P[3].v + 1);
            Gray(P[6].h + 1, P[6].v, P[7].h + 1, P[7].v);
            for (int32 i = 0; i < k; i++) {
                Gray(P[1].h, P[1].v - i - 1, P[0].h + 2 * i, P[0].v - i - 1);
                Gray(P[5].h - i - 1, P[5].v, P[4].h - i - 1, P[4].v - 2 * i - 1);
            }
        } else if (orient & kPiccUp) {
            Gray(P[1].h, P[1].v + 1, P[0].h, P[0].v + 1);
            Gray(P[5].h + 1, P[5].v, P[4].h + 1, P[4].v);
            for (int32 i = 0; i < k; i++) {
                Gray(P[2].h, P[2].v - i - 1, P[3].h - 2 * i, P[3].v - i - 1);
                Gray(P[6].h - i - 1, P[6].v, P[7].h - i - 1, P[7].v + 2 * i);
            }
        } else if (orient & kPiccDown) {
            Gray(P[6].h, P[6].v + 1, P[7].h, P[7].v + 1);
            Gray(P[1].h + 1, P[1].v, P[0].h + 1, P[0].v);
            for (int32 i = 0; i < k; i++) {
                Gray(P[5].h, P[5].v - i - 1, P[4].h + 2 * i, P[4].v - i - 1);
                Gray(P[2].h - i - 1, P[2].v, P[3].h - i - 1, P[3].v + 2 * i);
            }
        }
    }
    // The flanges are drawn over the ends of both the outline and the shadow lines, so they must
    // stay last.
    DrawFlatRect(f1, frame, fill);
    DrawFlatRect(f2, frame, fill);
}

// Shaded, the tee is two crossing tubes, x upright and y level, with y painted over x. The other
// looks draw one polygon through the points of P.
void DrawTee(const Rect *r, DColor frame, DColor fill, int32 orient, int32 flags, const Point P[11], const Rect *fA,
             const Rect *fB, const Rect *fC) {
    const Look look = LookOf(flags);
    if (look == Look::kShaded) {
        if (fill == kDColorNone) return;
        const ProcessShades s = ShadesOf(fill, true);
        const int32 w = std::min(DepthOf(r), 5);
        Rect x, y;
        if (orient & kPiccLeft) {
            x = Between(P[2], P[0]), y = Rect{P[5].v, P[5].h, P[7].v, P[8].h};
        } else if (orient & kPiccRight) {
            x = Between(P[1], P[9]), y = Rect{P[4].v, P[3].h, P[6].v, P[6].h};
        } else if (orient & kPiccUp) {
            x = Rect{P[6].v, P[6].h, P[3].v, P[4].h}, y = Between(P[9], P[1]);
        } else if (orient & kPiccDown) {
            x = Rect{P[8].v, P[7].h, P[5].v, P[5].h}, y = Between(P[0], P[2]);
        } else {
            return;
        }
        ShadeArm(&x, s.M, s.L, s.D, kPiccOrientVertical, w);
        ShadeArm(&y, s.D, s.L, s.M, kPiccOrientHorizontal, w);
        // fA and fB sit on the two ends of the through pipe and fC on the branch. With an up or
        // down branch the through pipe is level, so fA and fB take the horizontal shading and fC
        // the vertical one; for left and right it is the other way round.
        if (orient & kPiccOrientVertical) {
            ShadeArm(fA, s.D, s.L, s.M, kPiccOrientHorizontal, w);
            ShadeArm(fB, s.D, s.L, s.M, kPiccOrientHorizontal, w);
            ShadeArm(fC, s.M, s.L, s.D, kPiccOrientVertical, w);
        } else {
            ShadeArm(fA, s.M, s.L, s.D, kPiccOrientVertical, w);
            ShadeArm(fB, s.M, s.L, s.D, kPiccOrientVertical, w);
            ShadeArm(fC, s.D, s.L, s.M, kPiccOrientHorizontal, w);
        }
        return;
    }
    // kOther on a colour display means that no style bit was set, and then the tee paints nothing,
    // not even its flanges. The elbow does draw in that case.
    if (look == Look::kOther && !PiccBW()) return;
    Point outline[11];
    std::copy(P, P + 11, outline);
    Use(fill, gWhiteHint);
    DPaintPoly(outline, 9, 1);
    Use(frame, gBlackHint);
    // Ten edges use all eleven points, so P[10] has to repeat P[0] for the outline to close.
    DPolyLine(outline, 10);
    if (look == Look::kOther && frame != kDColorNone) {
        const int32 k = WallLines(r);
        UseGray();
        if (orient & kPiccLeft) {
            Gray(P[5].h, P[5].v + 1, P[4].h, P[4].v + 1);
            Gray(P[2].h + 1, P[2].v, P[3].h + 1, P[3].v);
            Gray(P[9].h + 1, P[9].v, P[8].h + 1, P[8].v);
            for (int32 i = 0; i < k; i++) {
                Gray(P[6].h, P[6].v - i - 1, P[7].h - 2 * i, P[7].v - i - 1);
                // This wall runs straight past the branch, so its lines keep their full length.
                // Lines in the walls that turn into the branch shift their inner end by two pixels
                // per line instead.
                Gray(P[1].h - i - 1, P[1].v, P[0].h - i - 1, P[0].v);
            }
        } else if (orient & kPiccRight) {
            Gray(P[5].h, P[5].v + 1, P[4].h, P[4].v + 1);
            Gray(P[0].h + 1, P[0].v, P[1].h + 1, P[1].v);
            for (int32 i = 0; i < k; i++) {
                Gray(P[6].h, P[6].v - i - 1, P[7].h + 2 * i, P[7].v - i - 1);
                Gray(P[2].h - i - 1, P[2].v, P[3].h - i - 1, P[3].v - 2 * i);
                Gray(P[9].h - i - 1, P[9].v, P[8].h - i - 1, P[8].v + 2 * i);
            }
        } else if (orient & kPiccUp) {
            Gray(P[2].h, P[2].v + 1, P[3].h, P[3].v + 1);
            Gray(P[9].h, P[9].v + 1, P[8].h, P[8].v + 1);
            Gray(P[6].h + 1, P[6].v, P[7].h + 1, P[7].v);
            for (int32 i = 0; i < k; i++) {
                Gray(P[1].h, P[1].v - i - 1, P[0].h, P[0].v - i - 1);
                Gray(P[5].h - i - 1, P[5].v, P[4].h - i - 1, P[4].v - 2 * i - 1);
            }
        } else if (orient & kPiccDown) {
            Gray(P[0].h, P[0].v + 1, P[1].h, P[1].v + 1);
            Gray(P[6].h + 1, P[6].v, P[7].h + 1, P[7].v);
            for (int32 i = 0; i < k; i++) {
                Gray(P[2].h, P[2].v - i - 1, P[3].h + 2 * i, P[3].v - i - 1);
                Gray(P[9].h, P[9].v - i - 1, P[8].h - 2 * i, P[8].v - i - 1);
                Gray(P[5].h - i - 1, P[5].v, P[4].h - i - 1, P[4].v + 2 * i);
            }
        }
    }
    DrawFlatRect(fA, frame, fill);
    DrawFlatRect(fB, frame, fill);
    DrawFlatRect(fC, frame, fill);
}

// Stem, body and actuator are first drawn flat in that order, each over the one before. Sunken or
// raised on a colour display then adds light and dark edges on top of the finished outline; both
// styles get the same edges.
void DrawValve(DColor frame, DColor fill, int32 orient, int32 style, int32 flags, const Point P[6], const Rect *act,
               const Rect *stem) {
    DrawFlatRect(stem, frame, fill);
    Point tie[6];
    std::copy(P, P + 6, tie);
    Use(fill, gWhiteHint);
    DPaintPoly(tie, 5, 1);
    Use(frame, gBlackHint);
    DPolyLine(tie, 5);
    const bool domed = style & kValveDomed, vertical = orient & kPiccOrientVertical;
    // The flat side of the dome runs through the middle of act: with top 10 and height 20 it lies
    // at v = 20. The half oval therefore fills only one half of the rectangle.
    const int32 baseV = act->top + (RectHeight(act) >> 1), baseH = act->left + (RectWidth(act) >> 1);
    auto baseLine = [&] {
        if (vertical) Line(act->left, baseV, act->right - 1, baseV);
        else Line(baseH, act->top, baseH, act->bottom - 1);
    };
    if (domed) {
        DrawHalfOval(act, frame, fill, 0x4400, orient);
        Use(frame, gBlackHint);
        baseLine();
    } else {
        DrawRect(act, frame, fill, 0x4400, 1, 0);
    }
    if (PiccBW() || !(flags & (kPiccColorSunken | kPiccColorRaised))) return;
    DColor light, dark;
    Hilites(fill, &light, &dark);
    if (domed) {
        // A dome facing left or up gets a light arc and a dark base line; one facing right or down
        // gets the reverse.
        const bool lit = orient & (kPiccLeft | kPiccUp);
        // The arc always sweeps 180 degrees, so the start angle alone selects the half: 180 for
        // the left, 270 for the top, 0 for the right and 90 for the bottom.
        const int32 start = (orient & kPiccLeft) ? 180 : (orient & kPiccUp) ? 270 : (orient & kPiccRight) ? 0 : 90;
        Use(lit ? light : dark);
        FrameArc(act, start, 180);
        Use(lit ? dark : light);
        baseLine();
    } else {
        Use(light);
        DMoveTo(act->right, act->top);
        DLineTo(act->left, act->top);
        DLineTo(act->left, act->bottom);
        Use(dark);
        DMoveTo(act->left, act->bottom);
        DLineTo(act->right, act->bottom);
        DLineTo(act->right, act->top);
    }
    // Draws one line fewer than the number of corners, since the first corner only moves the pen.
    // Edges that do not touch need separate calls, as with {4, 3} and {0, 1} below.
    auto path = [&](std::initializer_list<int32> corners) {
        bool first = true;
        for (int32 i : corners) {
            if (first) DMoveTo(P[i].h, P[i].v);
            else DLineTo(P[i].h, P[i].v);
            first = false;
        }
    };
    if (vertical) {
        Use(light);
        path({3, 0, 1, 2});
        Line(stem->left, stem->top, stem->left, stem->bottom - 1);
        // Dark follows light, so where both paths pass through the same point, such as P[0], the
        // dark line is the one that stays.
        Use(dark);
        path({2, 0, 4, 3});
        Line(stem->right - 1, stem->top, stem->right - 1, stem->bottom - 1);
    } else {
        Use(light);
        path({1, 2, 5, 4});
        Line(stem->left, stem->top, stem->right - 1, stem->top);
        Use(dark);
        path({4, 3});
        path({0, 1});
        Line(stem->left, stem->bottom - 1, stem->right - 1, stem->bottom - 1);
    }
}

// Stand, outlet and casing are painted in that order, so the round casing covers the parts of the
// other two that reach under it.
void DrawPumpPoly(DColor frame, DColor fill, int32 flags, const Rect *outlet, const Rect *casing,
                  const Point stand[4], int32 angle) {
    const bool bw = PiccBW();
    // The conditional binds more loosely than |, so the mask is kPiccBWFrameOnly in black and
    // white and frame-only plus flat in colour. In black and white, any symbol without the
    // frame-only bit paints nothing.
    if (flags & (bw ? kPiccBWFrameOnly : kPiccColorFrameOnly | kPiccColorFlat)) {
        Tri t;
        std::copy(stand, stand + 3, t.t);
        DrawTri(t.t, frame, fill, 0x4400, 0);
        Use(fill, gWhiteHint);
        DrawFlatRect(outlet, frame, fill);
        Use(fill, gWhiteHint);
        PaintArc(casing, 0, 360);
        Use(frame, gBlackHint);
        FrameArc(casing, angle, 360);
        return;
    }
    if (bw || !(flags & (kPiccColorSunken | kPiccColorRaised)) || fill == kDColorNone) return;
    const ProcessShades s = ShadesOf(fill);
    ShadeHLSTri(stand, kPiccUp, s.M, s.L, s.D, 3);
    ShadeArm(outlet, s.D, s.L, s.M, kPiccOrientHorizontal, 3);
    Use(s.M, gWhiteHint);
    PaintArc(casing, 0, 360);
    // A ring lit from the top left around a flat centre.
    Rect c = *casing;
    // Each inset is an eighth of the current size but at least one pixel, so that a small casing
    // still keeps a ring. A casing 80 wide is inset by 10 on each side to 60, and the second inset
    // is 60 >> 3 = 7, leaving 46.
    DInsetRect(&c, std::max(1, RectWidth(casing) >> 3), std::max(1, RectHeight(casing) >> 3));
    Use(s.L, gWhiteHint);
    // The light sector covers -90 to 45 degrees and the dark one 100 to 220. In the gaps between
    // them the mid colour of the casing below shows through, and the last, smaller disc turns both
    // sectors into rings.
    PaintArc(&c, -90, 135);
    Use(s.D, gWhiteHint);
    PaintArc(&c, 100, 120);
    DInsetRect(&c, std::max(1, RectWidth(&c) >> 3), std::max(1, RectHeight(&c) >> 3));
    Use(s.M, gWhiteHint);
    PaintArc(&c, 0, 360);
}

// MakeMotorPoly fills foot, body, capL and capR for the caller, so these are results as well as
// input to the painting, even when a later test returns before anything is drawn. If it fails,
// nothing is painted.
void DrawMotor(const Rect *r, DColor frame, DColor fill, int32 flags, Point foot[4], Rect *body, Rect *capL,
               Rect *capR) {
    if (!MakeMotorPoly(r, foot, body, capL, capR)) return;
    const bool bw = PiccBW(), styled = flags & (kPiccColorSunken | kPiccColorRaised);
    const Look look = LookOf(flags);
    if (look == Look::kShaded) {
        if (fill == kDColorNone) return;
        const ProcessShades s = ShadesOf(fill);
        Tri stand, left, right;
        // The stand's box starts at half the motor's height, behind the body. The body is painted
        // after the stand and hides the part they share.
        const Rect standBox = Rc((r->top + r->bottom) >> 1, body->left, r->bottom, body->right);
        const Rect leftBox = Rc(body->top, r->left, body->bottom, body->left);
        const Rect rightBox = Rc(body->top, body->right, body->bottom, r->right);
        if (MakeTri(&standBox, kPiccUp, stand.t)) ShadeHLSTri(stand.t, kPiccUp, s.M, s.L, s.D, 3);
        ShadeArm(body, s.D, s.L, s.M, kPiccOrientHorizontal, 3);
        // The shaded look closes the ends with triangles in the space beside the body, where the
        // flat look has half ovals. If MakeTri fails, just that part is left out.
        if (MakeTri(&leftBox, kPiccLeft, left.t)) ShadeHLSTri(left.t, kPiccLeft, s.D, s.L, s.M, 3);
        if (MakeTri(&rightBox, kPiccRight, right.t)) ShadeHLSTri(right.t, kPiccRight, s.D, s.L, s.M, 3);
        return;
    }
    // A colour motor with no style bit stops here; black and white needs sunken or raised unless
    // one of the plain bits is set.
    if (look != Look::kPlain && !(bw && styled)) return;
    Point closed[4];
    std::copy(foot, foot + 4, closed);
    Use(fill, gWhiteHint);
    PaintArc(capL, 180, 180);
    PaintArc(capR, 0, 180);
    DPaintPoly(closed, 3, 0);
    Use(frame, gBlackHint);
    FrameArc(capL, 180, 180);
    FrameArc(capR, 0, 180);
    DPolyLine(closed, 3);
    // The body goes last, over the flat sides of the caps and the top of the foot.
    DrawRect(body, frame, fill, 0x4400, 1, 0);
}

// The shaded bin is an upright tube above a funnel, and the funnel is a middle tube between two
// triangles. The count falls from w for the upper part to w - 1 for the middle and w - 2 for the
// slopes.
void DrawBin(DColor frame, DColor fill, const Point P[7], int32 flags) {
    const Look look = LookOf(flags);
    if (look == Look::kShaded) {
        if (fill == kDColorNone) return;
        const ProcessShades s = ShadesOf(fill);
        const Rect upper = Rect{P[0].v, P[0].h, P[2].v, P[2].h};
        const int32 w = std::min(Halvings(RectWidth(&upper)), 6);
        ShadeArm(&upper, s.M, s.L, s.D, kPiccOrientVertical, w);
        const int32 half = ((P[1].h + P[0].h) >> 1) - P[0].h;
        // half is a divisor below, so a bin without width leaves here, after the upper part has
        // been handled.
        if (half <= 0) return;
        // e1 is the shade the upper tube has at column P[4].h, so that slope and middle tube meet
        // in one colour. With P[0].h = 0, P[1].h = 100 and P[4].h = 30, half is 50 and e1 lies
        // 30/50 of the way from mid to light. e1m is halfway between e1 and mid.
        const DColor e1 = Mix(s.M, s.L, float(P[4].h - P[0].h) / float(half)), e1m = Mix(e1, s.M, 0.5f);
        const DColor e2 = Mix(s.L, s.D, float(P[1].h - P[3].h) / float(half)), e2m = Mix(e2, s.D, 0.5f);
        // For kPiccDown, ShadeHLSTri takes the apex first and then the base from left to right.
        // The third point here is made up, directly above the apex, which gives the triangle its
        // upright side. Walls that do not slope give a base of length 0 and no triangle.
        const Point leftSlope[3] = {P[4], P[5], Point{P[5].v, P[4].h}};
        ShadeHLSTri(leftSlope, kPiccDown, s.M, e1m, e1, w - 2);
        const Rect middle = Rect{P[5].v, P[4].h, P[3].v, P[3].h};
        ShadeArm(&middle, e1, s.L, e2, kPiccOrientVertical, w - 1);
        const Point rightSlope[3] = {P[3], Point{P[2].v, P[3].h}, P[2]};
        ShadeHLSTri(rightSlope, kPiccDown, e2, e2m, s.D, w - 2);
        return;
    }
    if (look != Look::kPlain && !(PiccBW() && (flags & (kPiccColorSunken | kPiccColorRaised)))) return;
    Point outline[7];
    std::copy(P, P + 7, outline);
    Plain(outline, 6, 1, frame, fill, 6);
}

void DrawHopper(DColor frame, DColor fill, int32 flags, const Point P[7]) {
    const Look look = LookOf(flags);
    if (look == Look::kShaded) {
        if (fill == kDColorNone) return;
        const ProcessShades s = ShadesOf(fill);
        const int32 half = ((P[1].h + P[0].h) >> 1) - P[0].h;
        if (half <= 0) return;
        // The position is measured at P[4].h while the slope and the middle tube meet at P[5].h,
        // so the shade fits the seam only when these two columns are the same.
        const DColor e1 = Mix(s.M, s.L, float(P[4].h - P[0].h) / float(half)), e1m = Mix(e1, s.M, 0.5f);
        const DColor e2 = Mix(s.L, s.D, float(P[1].h - P[2].h) / float(half)), e2m = Mix(e2, s.D, 0.5f);
        const Point leftSlope[3] = {P[5], P[0], Point{P[1].v, P[5].h}};
        ShadeHLSTri(leftSlope, kPiccDown, s.M, e1m, e1, 2);
        const Rect middle = Rect{P[0].v, P[5].h, P[3].v, P[3].h};
        ShadeArm(&middle, e1, s.L, e2, kPiccOrientVertical, 3);
        const Point rightSlope[3] = {P[2], Point{P[1].v, P[2].h}, P[1]};
        ShadeHLSTri(rightSlope, kPiccDown, e2, e2m, s.D, 2);
        return;
    }
    if (look != Look::kPlain && !(PiccBW() && (flags & (kPiccColorSunken | kPiccColorRaised)))) return;
    Point outline[7];
    std::copy(P, P + 7, outline);
    // Six edges use all seven points, so P[6] has to repeat P[0] for the outline to close.
    Plain(outline, 6, 1, frame, fill, 6);
}

}  // extern "C"
