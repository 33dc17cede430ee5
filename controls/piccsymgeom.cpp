// The figures of the process symbols (pipes, elbows, tees, valves, pumps,
// motors, bins, hoppers, open tanks), computed in proportion to the image
// rectangle, and the hit test of the parts a symbol is drawn with. Used by
// the symbols' graphic procedures and renderers.
#include <algorithm>

#include "controls/piccgeom.h"

namespace {

// Takes the row first and then the column, the order Rect uses for top and left. The parameters
// are int64, and both go through Pin16 before they become the fields.
Point Pt(int64 v, int64 h) { return Point{Pin16(v), Pin16(h)}; }
Rect Rc(int64 top, int64 left, int64 bottom, int64 right) {
    return Rect{Pin16(top), Pin16(left), Pin16(bottom), Pin16(right)};
}

// The inclusive frame most builders compute in: T and L the rectangle's
// top and left, R and B its last column and row.
struct Frame {
    int32 T, L, B, R;
};

// Starts a builder: false, with the debug line, for a rectangle that is
// empty or too thin to have a last row and column inside it.
bool Start(const Rect *r, const char *who, Frame *f) {
    // The builders call this before they write any output, so a rectangle refused here leaves the
    // caller's shapes untouched.
    if (RefuseEmptyRect(r, who)) return false;
    // With a width or height of 1 the first and last column or row would coincide. Such a
    // rectangle has passed the first test, so the null pointer is what makes RefuseEmptyRect
    // report it.
    if (RectWidth(r) < 2 || RectHeight(r) < 2) {
        RefuseEmptyRect(nullptr, who);
        return false;
    }
    // Works on a copy, so the caller's rectangle does not change. Top 0, left 0, bottom 32, right
    // 64 gives T 0, L 0, B 31, R 63; adding 1 to B or R gives back the exclusive edge a Rect
    // needs.
    Rect in = *r;
    InsetRBOfRect(&in, 1, 1);
    *f = Frame{in.top, in.left, in.bottom, in.right};
    OutsetRBOfRect(&in, 1, 1);
    return true;
}

// Refuses an orientation the builder does not take, as it refuses an
// empty rectangle.
bool Refuse(const char *who) {
    RefuseEmptyRect(nullptr, who);
    return false;
}

// The flange size t and bore b of the pipe-like symbols.
struct PipeSizes {
    int32 t, b;
};
PipeSizes Sizes(const Frame &f) {
    // A sixteenth of the shorter side, held between 1 and 30, so that a flange exists in a small
    // symbol and stays slim in a large one. A 64 by 64 rectangle gives t = 4.
    const int32 t = std::min({std::max(1, (f.R - f.L + 1) >> 4), std::max(1, (f.B - f.T + 1) >> 4), 30});
    // Half the shorter span less two flanges: 31 - 8 = 23 for 64 by 64. In a tiny rectangle the
    // difference can reach 0 or less; b is then 0 and both pipe walls lie on one line.
    const int32 b = std::max(0, std::min((f.R - f.L) >> 1, (f.B - f.T) >> 1) - 2 * t);
    return {t, b};
}

}  // namespace

extern "C" {

// Returns 1 with all three rectangles set, or 0 with none of them written. The vertical bit is
// tested first and wins if both are set.
int32 MakePipePoly(const Rect *r, int32 orientation, Rect *body, Rect *f1, Rect *f2) {
    Frame f;
    if (!Start(r, "DrawPipe", &f)) return 0;
    const int32 e = std::max(1, (f.R - f.L + 1) >> 3), v = std::max(1, (f.B - f.T + 1) >> 3);
    // Flange thickness is half of the eighth by which the body is inset, held between 1 and 20. A
    // vertical pipe 64 wide and 160 high gets e = 8 and k = 10: body rows 10 to 150, columns 8 to
    // 56, flanges at rows 0 to 11 and 149 to 160. Each flange shares one row with the body, so no
    // gap shows between them.
    const int32 g = std::min(std::max(1, e >> 1), 20), k = std::min(std::max(1, v >> 1), 20);
    if (orientation & kPiccOrientVertical) {
        *body = Rc(f.T + k, f.L + e, f.B - k + 1, f.R - e + 1);
        *f1 = Rc(f.T, f.L, body->top + 1, f.R + 1);
        *f2 = Rc(body->bottom - 1, f.L, f.B + 1, f.R + 1);
    } else if (orientation & kPiccOrientHorizontal) {
        *body = Rc(f.T + v, f.L + g, f.B - v + 1, f.R - g + 1);
        *f1 = Rc(f.T, f.L, f.B + 1, body->left + 1);
        *f2 = Rc(f.T, body->right - 1, f.B + 1, f.R + 1);
    } else {
        return Refuse("DrawPipe");
    }
    return 1;
}

// Builds the bend as an open outline of eight points plus a quarter of an oval that rounds the
// outer corner from P[7] back to P[0]. The angle tells which quarter: 90 lower right, 180 lower
// left, 0 upper right, 270 upper left. The first matching bit decides, in the order left, right,
// up, down.
int32 MakeElbowPoly(const Rect *r, int32 orientation, Point P[8], Rect *oval, int32 *angle, Rect *f1, Rect *f2) {
    Frame f;
    if (!Start(r, "DrawElbow", &f)) return 0;
    const auto [t, b] = Sizes(f);
    const int32 T = f.T, L = f.L, B = f.B, R = f.R;
    if (orientation & kPiccLeft) {
        // The middle row and column of the oval, where the straight outer walls stop and the curve
        // takes over. With a 64 by 64 rectangle at the origin, mv = (59 + 32) >> 1 = 45, so P[0]
        // is (45, 59), P[7] is (59, 45) and the oval spans 32 to 60 both ways.
        const int32 mv = ((B - t) + (B - 2 * t - b)) >> 1, mh = ((R - t) + (R - 2 * t - b)) >> 1;
        P[0] = Pt(mv, R - t), P[1] = Pt(T + t, R - t), P[2] = Pt(T + t, R - t - b);
        // P[3] to P[4] cuts the inner corner with a diagonal of t rows and t columns, here from
        // (32, 36) to (36, 32).
        P[3] = Pt(B - 2 * t - b, R - t - b), P[4] = Pt(B - t - b, R - 2 * t - b), P[5] = Pt(B - t - b, L + t);
        P[6] = Pt(B - t, L + t), P[7] = Pt(B - t, mh);
        *angle = 90;
        *oval = Rc(P[3].v, P[4].h, P[7].v + 1, P[0].h + 1);
        *f1 = Rc(T, P[2].h - t, T + t + 1, R + 1);
        *f2 = Rc(P[5].v - t, L, B + 1, L + t + 1);
    } else if (orientation & kPiccRight) {
        // Here the oval's top and right are found by mirroring the outer walls across its middle.
        // For 64 by 64, P[7].v = 45 and P[0].v = 59 give the top 2 * 45 - 59 = 31.
        const int32 mv = ((B - t) + (B - 2 * t - b)) >> 1, mh = ((L + t) + (L + 2 * t + b)) >> 1;
        P[0] = Pt(B - t, mh), P[1] = Pt(B - t, R - t), P[2] = Pt(B - t - b, R - t);
        P[3] = Pt(B - t - b, L + 2 * t + b), P[4] = Pt(B - 2 * t - b, L + t + b), P[5] = Pt(T + t, L + t + b);
        P[6] = Pt(T + t, L + t), P[7] = Pt(mv, L + t);
        *angle = 180;
        *oval = Rc(2 * P[7].v - P[0].v, P[7].h, P[0].v + 1, 2 * P[0].h - P[7].h + 1);
        *f1 = Rc(P[2].v - t, P[2].h, B + 1, R + 1);
        *f2 = Rc(T, L, P[6].v + 1, P[5].h + t + 1);
    } else if (orientation & kPiccUp) {
        // The bend now lies at the upper right, so the rows count from T and the columns from R;
        // the points still run from one end of the curve round to the other.
        const int32 mv = ((T + t) + (T + 2 * t + b)) >> 1, mh = ((R - 2 * t - b) + (R - t)) >> 1;
        P[0] = Pt(T + t, mh), P[1] = Pt(T + t, L + t), P[2] = Pt(T + t + b, L + t);
        P[3] = Pt(T + t + b, R - 2 * t - b), P[4] = Pt(T + 2 * t + b, R - t - b), P[5] = Pt(B - t, R - t - b);
        P[6] = Pt(B - t, R - t), P[7] = Pt(mv, R - t);
        *angle = 0;
        *oval = Rc(P[0].v, P[3].h, P[4].v + 1, P[7].h + 1);
        *f1 = Rc(T, L, T + 2 * t + b + 1, L + t + 1);
        *f2 = Rc(B - t, P[5].h - t, B + 1, R + 1);
    } else if (orientation & kPiccDown) {
        // The bend lies at the upper left, with rows and columns counted from T and L.
        const int32 mv = ((T + t) + (T + 2 * t + b)) >> 1, mh = ((L + t) + (L + 2 * t + b)) >> 1;
        P[0] = Pt(mv, L + t), P[1] = Pt(B - t, L + t), P[2] = Pt(B - t, L + t + b);
        P[3] = Pt(T + 2 * t + b, L + t + b), P[4] = Pt(T + t + b, L + 2 * t + b), P[5] = Pt(T + t + b, R - t);
        P[6] = Pt(T + t, R - t), P[7] = Pt(T + t, mh);
        *angle = 270;
        *oval = Rc(P[7].v, P[0].h, P[3].v + 1, P[4].h + 1);
        *f1 = Rc(B - t, L, B + 1, L + 2 * t + b + 1);
        *f2 = Rc(T, R - t, T + 2 * t + b + 1, R + 1);
    } else {
        return Refuse("DrawElbow");
    }
    return 1;
}

// Builds one closed outline for the main pipe and its branch. fA and fB are the flanges of the
// main pipe, fC that of the branch. A vertical orientation without kPiccUp is taken as down, a
// horizontal one without kPiccLeft as right.
int32 MakeTeePoly(const Rect *r, int32 orientation, Point P[11], Rect *fA, Rect *fB, Rect *fC) {
    Frame f;
    if (!Start(r, "DrawTee", &f)) return 0;
    const auto [t, b] = Sizes(f);
    const int32 T = f.T, L = f.L, B = f.B, R = f.R;
    // The branch is centred on hc or vc and reaches s, half the bore, to either side.
    const int32 hc = (L + R) >> 1, vc = (T + B) >> 1, s = b >> 1;
    if (orientation & kPiccOrientVertical) {
        // Main pipe across, branch up from its middle (or down, mirrored).
        const bool up = orientation & kPiccUp;
        // Choosing these four rows first lets one list of points serve both directions. For 64 by
        // 64 and up, outer = 59, inner = 36 and chamfer = 32, so the corner between main pipe and
        // branch runs from (36, 46) to (32, 42).
        const int32 outer = up ? B - t : T + t, inner = up ? B - t - b : T + t + b;
        const int32 chamfer = up ? B - 2 * t - b : T + 2 * t + b, end = up ? T : B - t;
        P[0] = Pt(outer, L + t), P[1] = Pt(outer, R - t), P[2] = Pt(inner, R - t);
        P[3] = Pt(inner, hc + s + t), P[4] = Pt(chamfer, hc + s), P[5] = Pt(end, hc + s);
        P[6] = Pt(end, hc - s), P[7] = Pt(chamfer, hc - s), P[8] = Pt(inner, hc - s - t);
        P[9] = Pt(inner, L + t);
        if (up) {
            *fA = Rc(B - 2 * t - b, L, B + 1, L + t + 1);
            *fB = Rc(B - 2 * t - b, R - t, B + 1, R + 1);
            *fC = Rc(T, hc - s - t, T + t + 1, hc + s + t);
        } else {
            *fA = Rc(T, L, T + 2 * t + b + 1, L + t + 1);
            *fB = Rc(T, R - t, T + 2 * t + b + 1, R + 1);
            *fC = Rc(B - t, hc - s - t, B + 1, hc + s + t);
        }
    } else if (orientation & kPiccOrientHorizontal) {
        // Main pipe upright, branch left from its middle (or right).
        const bool left = orientation & kPiccLeft;
        // The same outline with rows and columns exchanged: these are now columns, and the branch
        // is centred on the row vc.
        const int32 outer = left ? R - t : L + t, inner = left ? R - t - b : L + t + b;
        const int32 chamfer = left ? R - 2 * t - b : L + 2 * t + b, end = left ? L + t : R - t;
        P[0] = Pt(B - t, outer), P[1] = Pt(T + t, outer), P[2] = Pt(T + t, inner);
        P[3] = Pt(vc - s - t, inner), P[4] = Pt(vc - s, chamfer), P[5] = Pt(vc - s, end);
        P[6] = Pt(vc + s, end), P[7] = Pt(vc + s, chamfer), P[8] = Pt(vc + s + t, inner);
        P[9] = Pt(B - t, inner);
        if (left) {
            *fA = Rc(B - t, R - 2 * t - b, B + 1, R + 1);
            *fB = Rc(T, R - 2 * t - b, T + t + 1, R + 1);
            *fC = Rc(vc - s - t, L, vc + s + t + 1, L + t + 1);
        } else {
            *fA = Rc(B - t, L, B + 1, L + 2 * t + b + 1);
            *fB = Rc(T, L, T + t + 1, L + 2 * t + b + 1);
            *fC = Rc(vc - s - t, R - t, vc + s + t + 1, R + 1);
        }
    } else {
        return Refuse("DrawTee");
    }
    // Repeats the first point to close the outline; both branches above fill only P[0] to P[9].
    P[10] = P[0];
    return 1;
}

// The valve body fills the half of the rectangle away from the actuator, and the stem joins the
// two. A return of 0 from the last test comes after the outputs were written, so they count only
// when the result is 1.
int32 MakeValvePoly(const Rect *r, int32 orientation, int32 style, Point P[6], Rect *act, Rect *stem) {
    Frame unused;
    if (!Start(r, "DrawValve", &unused)) return 0;
    // The rectangle's own edges: right and bottom exclusive.
    const int32 top = r->top, left = r->left, bottom = r->bottom, right = r->right;
    const int32 g = (right - left) >> 1, l = (bottom - top) >> 1, u = g >> 1, w = l >> 1;
    // About three thirty-seconds of the half width or height, at least 1. For g = 32 this is (2 +
    // 4) >> 1 = 3, which F then halves to 1.
    const int32 kh = std::max(1, ((g >> 4) + (g >> 3)) >> 1), kv = std::max(1, ((l >> 4) + (l >> 3)) >> 1);
    // The domed bit wins if both style bits are set; with neither the valve is refused.
    const bool domed = style & kValveDomed;
    if (!domed && !(style & kValveFlat)) return Refuse("DrawValve");
    if (orientation & kPiccOrientVertical) {
        const int32 F = kh > 1 ? kh >> 1 : kh, n = l >> 2;
        // The outline is a bow tie drawn in one stroke. P[0] and P[5] are its knot, and the line
        // from P[2] to P[3] runs diagonally across through the knot to the other triangle.
        P[0].h = P[5].h = Pin16(left + g);
        P[1].h = P[2].h = Pin16(left);
        P[3].h = P[4].h = Pin16(right - 1);
        // An odd width of 2 * F - 1 columns, centred on the knot's column left + g.
        const int32 stemL = left + g - F + 1, stemR = left + g + F;
        const int32 actL = left + u, actR = left + g + u + 1;
        if (orientation & kPiccUp) {
            // For 64 by 64 at the origin, the knot is at row 48 and the body starts at row 32. A
            // flat actuator takes rows 0 to 16; a domed one has the same size but sits n = 8 rows
            // nearer the body, at 8 to 24.
            P[0].v = P[5].v = Pin16(top + l + w);
            P[1].v = P[3].v = Pin16(top + l);
            P[2].v = P[4].v = Pin16(bottom - 1);
            *stem = Rc(top + w - 1, stemL, top + l + w, stemR);
            *act = domed ? Rc(top + n, actL, top + w + n, actR) : Rc(top, actL, top + w, actR);
        } else {
            P[0].v = P[5].v = Pin16(top + w);
            P[1].v = P[3].v = Pin16(top);
            P[2].v = P[4].v = Pin16(top + l - 1);
            *stem = Rc(top + w, stemL, top + l + w + 2, stemR);
            *act = domed ? Rc(top + l + w - n, actL, bottom - n, actR) : Rc(top + l + w, actL, bottom - 1, actR);
        }
    } else if (orientation & kPiccOrientHorizontal) {
        const int32 F = kv > 1 ? kv >> 1 : kv, n = g >> 2;
        // The vertical case with rows and columns exchanged, so the two triangles lie above and
        // below the knot.
        P[0].v = P[5].v = Pin16(top + l);
        P[1].v = P[2].v = Pin16(top);
        P[3].v = P[4].v = Pin16(bottom - 1);
        const int32 stemT = top + l - F + 1, stemB = top + l + F;
        const int32 actT = top + w, actB = top + l + w + 1;
        if (orientation & kPiccLeft) {
            P[0].h = P[5].h = Pin16(left + g + u);
            P[1].h = P[3].h = Pin16(right - 1);
            P[2].h = P[4].h = Pin16(left + g);
            *stem = Rc(stemT, left + u - 1, stemB, left + g + u);
            *act = domed ? Rc(actT, left + n, actB, left + u + n) : Rc(actT, left, actB, left + u);
        } else {
            P[0].h = P[5].h = Pin16(left + u);
            P[1].h = P[3].h = Pin16(left + g - 1);
            P[2].h = P[4].h = Pin16(left);
            *stem = Rc(stemT, left + u, stemB, left + g + u + 2);
            *act = domed ? Rc(actT, left + g + u - n, actB, right - n) : Rc(actT, left + g + u, actB, right - 1);
        }
    } else {
        return Refuse("DrawValve");
    }
    // Small rectangles put the stem or the actuator past their edges.
    if (!DRectInRect(stem, r) || !DRectInRect(act, r)) return Refuse("DrawValve");
    return 1;
}

int32 MakePumpPoly(const Rect *r, int32 orientation, Rect *outlet, Rect *casing, Point stand[4], int32 *angle) {
    Frame f;
    if (!Start(r, "DrawPump", &f)) return 0;
    const int32 h = f.B - f.T, v = h >> 3, W = f.R - f.L;
    // When the height is the smaller span the casing is as wide as it is high: h = 64 and W = 96
    // give v = 8 and d = 56. Otherwise it takes seven eighths of both spans and need not be
    // square.
    const int32 d = h < W ? h - v : W - (W >> 3);
    // The casing must be set before the outlet, which runs to the casing's middle column and reads
    // its edges.
    if (orientation & kPiccLeft) {
        *casing = Rc(f.T, f.R - d, f.B - v, f.R);
        *outlet = Rc(f.T, f.L, f.T + (h >> 2) + v, (casing->left + casing->right) >> 1);
    } else if (orientation & kPiccRight) {
        *casing = Rc(f.T, f.L, f.B - v, f.L + d);
        *outlet = Rc(f.T, (casing->left + casing->right) >> 1, f.T + (h >> 2) + v, f.R);
    } else {
        return Refuse("DrawPump");
    }
    *angle = 0;
    // The stand's triangle reaches below the casing by v rows. MakeTri's result is the builder's
    // result, so casing and outlet may be set even when it is 0.
    const Rect base = Rc(f.T + v, casing->left, f.B, casing->right);
    return MakeTri(&base, kPiccUp, stand);
}

int32 MakeMotorPoly(const Rect *r, Point foot[4], Rect *body, Rect *capL, Rect *capR) {
    Frame unused;
    if (!Start(r, "DrawMotor", &unused)) return 0;
    const int32 top = r->top, left = r->left, bottom = r->bottom, right = r->right;
    // All measures are fractions of the sides: 128 wide and 64 high gives e = 16, k = 8 and g = (8
    // + 16) >> 1 = 12.
    const int32 e = (right - left) >> 3, g = (((bottom - top) >> 3) + ((bottom - top) >> 2)) >> 1, k = e >> 1;
    // A foot that widens downwards, four points without a closing one. In the 128 by 64 example
    // its top spans columns 40 to 87 at row 51 and its base 24 to 103 at row 63. The body above
    // spans 12 to 116, overlapping both caps, which are 4 * g = 48 wide.
    foot[0] = Pt(bottom - g - 1, left + 2 * e + k);
    foot[1] = Pt(bottom - 1, left + e + k);
    foot[2] = Pt(bottom - 1, right - e - k - 1);
    foot[3] = Pt(bottom - g - 1, right - 2 * e - k - 1);
    *body = Rc(top, left + g, bottom - g, right - g);
    *capL = Rc(top, left, bottom - g, left + 4 * g);
    *capR = Rc(top, right - 4 * g, bottom - g, right);
    return 1;
}

int32 MakeBinPoly(const Rect *r, Point P[7]) {
    Frame f;
    if (!Start(r, "MakeBin", &f)) return 0;
    // The sides are straight down to the middle row m, then slope in by a quarter of the width.
    // For 64 by 64, q = 15 and the bottom edge runs from column 15 to 48.
    const int32 q = (f.R - f.L) >> 2, m = (f.T + f.B) >> 1;
    P[0] = Pt(f.T, f.L), P[1] = Pt(f.T, f.R), P[2] = Pt(m, f.R), P[3] = Pt(f.B, f.R - q);
    P[4] = Pt(f.B, f.L + q), P[5] = Pt(m, f.L), P[6] = P[0];
    return 1;
}

int32 MakeHopperPoly(const Rect *r, Point P[7]) {
    Frame f;
    if (!Start(r, "MakeHopper", &f)) return 0;
    // The sides slope from the top corners at once, and the last quarter of the height is a
    // straight spout.
    const int32 qh = (f.R - f.L) >> 2, qv = (f.B - f.T) >> 2;
    P[0] = Pt(f.T, f.L), P[1] = Pt(f.T, f.R), P[2] = Pt(f.B - qv, f.R - qh), P[3] = Pt(f.B, f.R - qh);
    P[4] = Pt(f.B, f.L + qh), P[5] = Pt(f.B - qv, f.L + qh), P[6] = P[0];
    return 1;
}

int32 MakeOpenTankPoly(const Rect *r, Point P[9]) {
    Frame f;
    if (!Start(r, "Make Open Tank", &f)) return 0;
    // A U-shaped outline traced along the inside of the walls first and then back round the
    // outside. The wall offset is a fixed 2, whatever the rectangle's size.
    P[0] = Pt(f.T, f.L), P[1] = Pt(f.T, f.L + 2), P[2] = Pt(f.B - 2, f.L + 2), P[3] = Pt(f.B - 2, f.R - 2);
    P[4] = Pt(f.T, f.R - 2), P[5] = Pt(f.T, f.R), P[6] = Pt(f.B, f.R), P[7] = Pt(f.B, f.L), P[8] = P[0];
    return 1;
}

// A point in any one part is a hit, so overlapping parts do no harm and their order does not
// change the result. With all counts 0 the answer is 0 and no array is read.
int32 SymbolPartsHit(const Point *pt, const SymbolParts *parts) {
    for (int32 i = 0; i < parts->nRects; i++)
        if (DPtInRect(pt, &parts->rects[i])) return 1;
    for (int32 i = 0; i < parts->nPies; i++)
        if (PtInPie(pt, &parts->pies[i])) return 1;
    for (int32 i = 0; i < parts->nPolys; i++)
        if (PtInPoly(pt, parts->polyCounts[i], parts->polys[i])) return 1;
    return 0;
}

}  // extern "C"
