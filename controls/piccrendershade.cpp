// HLS shading of the built-in panel graphics: lightness gradients over
// rectangles, tubes, triangles, quarter rings and tube joins, painted as
// bands; on palette displays bands of one palette colour are merged into a
// run, half solid and half dithered towards the next colour. Used by the
// shaded rectangle and the process symbols.
#include <algorithm>

#include "controls/piccrender.h"
#include "controls/piccrender_internal.h"

#include "platform/qbdebug.h"

#include "graphics/pens.h"

using namespace picc;

namespace {

static const char kDBSource[] = "piccshade";

Rect Rc(int64 top, int64 left, int64 bottom, int64 right) {
    return Rect{Pin16(top), Pin16(left), Pin16(bottom), Pin16(right)};
}

// A pending run of bands of one palette colour, from its start edge to its
// far edge along the gradient.
struct Run {
    // A run going up from the bottom has end below start, so emptiness is tested by equality and
    // not by order.
    int32 start, end;
    bool Empty() const { return start == end; }
};

void PaintBand(const Rect &band, DColor shade) {
    Use(shade, gWhiteHint);
    DPaintRect(&band);
}

}  // namespace

extern "C" {

// Only the lightness of c2 counts; hue and saturation stay those of c1. A vertical gradient starts
// with c1 at the bottom, a horizontal one at the left. dir is compared for equality, so a value
// with other bits set paints nothing. The empty test has to come before n is used as a divisor.
void ShadeHLSRect(const Rect *r, DColor c1, DColor c2, int32 dir, int32 shift) {
    const bool vertical = dir == kPiccOrientVertical;
    if (!vertical && dir != kPiccOrientHorizontal) return;
    if (DEmptyRect(r)) return;
    const int32 depth = Depth();
    const HLS from = ToHLS(c1);
    const float l2 = ToHLS(c2).l;
    const int32 n = vertical ? RectHeight(r) : RectWidth(r);
    const int32 band = BandOf(n, shift, 1);
    // The lightness step belongs to a whole band, not to a pixel: with n = 100 and band = 4 it is
    // 4/100 of the difference. The first band has c1's lightness and the 25th has 24 steps added,
    // so the gradient ends just short of c2.
    const float step = (l2 - from.l) / float(n) * float(band);
    // Band k covers [edge, edge + sign * band) from the start edge: rows up
    // from the bottom, or columns right from the left.
    const int32 first = vertical ? r->bottom : r->left, last = vertical ? r->top : r->right;
    const int32 sign = vertical ? -1 : 1;
    auto span = [&](int32 a, int32 b) {
        const int32 lo = std::min(a, b), hi = std::max(a, b);
        return vertical ? Rc(lo, r->left, hi, r->right) : Rc(r->top, lo, r->bottom, hi);
    };
    HLS cur = from;
    if (depth > 8) {
        for (int32 edge = first; sign * (last - edge) > 0;) {
            // The clamp cuts the last band to what is left: from 0 to 10 with band 4 the bands are
            // 0-4, 4-8 and 8-10. The loop ends only because band is positive; a band of 0 would
            // leave edge where it is.
            const int32 next = vertical ? std::max(edge - band, last) : std::min(edge + band, last);
            PaintBand(span(edge, next), FromHLS(cur));
            cur.l += step;
            edge = next;
        }
        return;
    }
    const int32 pdepth = PaletteDepth(depth);
    DColor palRun = 0, palNext = 0, shade = c1;
    DColorIndex runIndex = DColorToIndex(c1, pdepth, &palRun);
    Run run{first, first};
    // When a run is closed by a colour change, palNext and shade already describe the band that
    // caused it, so the dithered half leans towards the following colour. After the loop they
    // describe the last band itself.
    auto paint = [&]() {
        const Rect runRect = span(run.start, run.end);
        InterpolateHLSRect(&runRect, palNext, shade, palRun, c1, dir);
    };
    for (int32 edge = first; sign * (last - edge) > 0;) {
        const int32 next = vertical ? std::max(edge - band, last) : std::min(edge + band, last);
        shade = FromHLS(cur);
        const DColorIndex idx = DColorToIndex(shade, pdepth, &palNext);
        if (idx == runIndex) {
            run.end = next;
        } else {
            // A run that has just been opened has no length yet. If the very next band changes
            // colour again, the run is stretched over that band: with bands 0-4, 4-8 and 8-12 in
            // colours A, B and C, A is painted over 0-4 and B over 4-12.
            if (run.Empty()) run.end = next;
            paint();
            runIndex = idx;
            palRun = palNext;
            run = Run{run.end, run.end};
        }
        cur.l += step;
        edge = next;
    }
    // The pending run reaches the far edge, so that a last band that
    // started a new run is painted too.
    run.end = last;
    if (!run.Empty()) paint();
}

// The solid half lies where the gradient starts, at the bottom or the left, and the dithered half
// towards its end, which matches the sweep of ShadeHLSRect. The halves share the middle
// coordinate, so no gap opens; a run one pixel high, from 5 to 6, has its middle at 5 and is all
// solid.
void InterpolateHLSRect(const Rect *r, DColor palNext, DColor next, DColor palRun, DColor start, int32 dir) {
    Rect solid = *r, dithered = *r;
    if (dir == kPiccOrientVertical) {
        solid.top = dithered.bottom = Pin16((r->top + r->bottom) >> 1);
    } else if (dir == kPiccOrientHorizontal) {
        solid.right = dithered.left = Pin16((r->left + r->right) >> 1);
    } else {
        return;
    }
    const int32 pen = GetCorrectPen(palNext, next, palRun, start);
    Use(palRun, gWhiteHint);
    DPaintRect(&solid);
    UsePattern(pen, palRun, gBlackHint, gWhiteHint);
    DPaintRect(&dithered);
}

// A tube is shaded across its length, so a vertical one gets two horizontal gradients, a at the
// left edge and c at the right. For a horizontal one a is at the bottom and c at the top, because
// ShadeHLSRect sweeps upwards. dir must equal one orientation value exactly, hence callers mask
// off other bits.
void ShadeArm(const Rect *r, DColor a, DColor b, DColor c, int32 dir, int32 count) {
    const int32 s = count - 1;
    if (dir == kPiccOrientVertical) {
        const int16 m = Pin16((r->left + r->right) >> 1);
        const Rect left = {r->top, r->left, r->bottom, m}, right = {r->top, m, r->bottom, r->right};
        ShadeHLSRect(&left, a, b, kPiccOrientHorizontal, s);
        ShadeHLSRect(&right, b, c, kPiccOrientHorizontal, s);
    } else if (dir == kPiccOrientHorizontal) {
        const int16 m = Pin16((r->top + r->bottom) >> 1);
        const Rect lower = {m, r->left, r->bottom, r->right}, upper = {r->top, r->left, m, r->right};
        ShadeHLSRect(&lower, a, b, kPiccOrientVertical, s);
        ShadeHLSRect(&upper, b, c, kPiccOrientVertical, s);
    }
}

// The triangle is filled as a fan of lines from the apex to each pixel along the base. The order
// of t depends on orient, and the first matching direction bit wins. The base is taken as level or
// upright: only start supplies its fixed coordinate. Hue and saturation come from c1, while c2 and
// c3 give lightness only.
void ShadeHLSTri(const Point t[3], int32 orient, DColor c1, DColor c2, DColor c3, int32 shift) {
    // The apex, the base corner the sweep starts at and the other one.
    Point apex, start, stop;
    bool alongH;
    if (orient & kPiccUp) {
        apex = t[1], start = t[0], stop = t[2], alongH = true;
    } else if (orient & kPiccDown) {
        apex = t[0], start = t[1], stop = t[2], alongH = true;
    } else if (orient & kPiccLeft) {
        apex = t[2], start = t[1], stop = t[0], alongH = false;
    } else if (orient & kPiccRight) {
        apex = t[2], start = t[0], stop = t[1], alongH = false;
    } else {
        return;
    }
    // The base's length, swept h increasing or v decreasing.
    const int32 n = alongH ? stop.h - start.h : start.v - stop.v;
    // Corners in the wrong order give a negative length and a flat triangle gives zero; both paint
    // nothing.
    if (n <= 0) return;
    const float l1 = ToHLS(c1).l, l2 = ToHLS(c2).l, l3 = ToHLS(c3).l;
    const int32 half = n >> 1;
    const float slope1 = (l2 - l1) / float(half), slope2 = (l3 - l2) / float(half);
    const int32 band = BandOf(n, shift, 1);
    const int32 mid = alongH ? (start.h + stop.h) >> 1 : (start.v + stop.v) >> 1;
    DColor cur = c1;
    int32 p = alongH ? start.h : start.v;
    const int32 end = alongH ? stop.h : stop.v;
    auto shortOfEnd = [&] { return alongH ? p < end : p > end; };
    while (shortOfEnd()) {
        Use(cur, gWhiteHint);
        for (int32 i = 0; i < band && shortOfEnd(); i++) {
            if (alongH) Line(apex.h, apex.v, p, start.v);
            else Line(apex.h, apex.v, start.h, p);
            p += alongH ? 1 : -1;
        }
        HLS x = ToHLS(cur);
        // p has already moved past the band here, so the test must include mid itself. With a base
        // from 0 to 40 and band 4, each step adds 4/20 of l2 - l1; the fifth is taken at p = 20
        // and brings the lightness exactly to l2 for the second half.
        const bool beforeMid = alongH ? p <= mid : p >= mid;
        x.l += (beforeMid ? slope1 : slope2) * float(band);
        cur = FromHLS(x);
    }
}

// Each ring is painted as a full quarter sector and the next, smaller sector covers its inner
// part, so the order must run from outside to inside. Only the lightness of inner is used.
void ShadeBend(const Rect *r, DColor outer, DColor inner, int32 startAngle, int32 shift) {
    const int32 depth = Depth();
    Rect q = *r;
    HLS cur = ToHLS(outer);
    const float l2 = ToHLS(inner).l;
    const int32 half = std::max(RectWidth(r), RectHeight(r)) >> 1;
    const float dL = (l2 - cur.l) / float(half);
    const int32 band = BandOf(half, shift, 2), b1 = band >> 1, b2 = band - b1;
    DColor colour = outer;
    // Stops before a ring would use up the smaller side: with band 4 a side of 16 is still
    // painted, since 16 - 8 > 0, but a side of 8 is not. The middle keeps the last ring's colour.
    while (std::min(RectWidth(&q) - 2 * band, RectHeight(&q) - 2 * band) > 0) {
        if (depth > 8) {
            Use(colour, gWhiteHint);
            PaintArc(&q, startAngle, 90);
            Shrink(&q, band);
            cur.l += dL * float(band);
            colour = FromHLS(cur);
            continue;
        }
        // On palette displays a ring has two parts: b1 pixels in the solid palette colour, then b2
        // pixels dithered towards the next ring. An odd band gives the extra pixel to the dithered
        // part, so 5 splits into 2 and 3.
        const DColor palCur = PaletteColour(colour, depth);
        Use(colour, palCur);
        PaintArc(&q, startAngle, 90);
        Shrink(&q, b1);
        cur.l += dL * float(band);
        const DColor next = FromHLS(cur), palNext = PaletteColour(next, depth);
        UsePattern(GetCorrectPen(palCur, colour, palNext, next), palCur, gBlackHint, gWhiteHint);
        PaintArc(&q, startAngle, 90);
        Shrink(&q, b2);
        colour = next;
    }
}

// flags needs one side bit, 0x10 for an edge stepping in from the left or 0x1 from the right, and
// one orientation group that sets whether the bands move down or up. With either missing nothing
// is painted; if both sides are given, left wins.
void ShadeJoin(const Rect *r, DColor c1, DColor c2, DColor c3, int32 shift, int32 flags) {
    const bool fromLeft = flags & 0x10;
    if (!fromLeft && !(flags & 0x1)) return;
    const bool down = flags & kPiccOrientHorizontal;
    if (!down && !(flags & kPiccOrientVertical)) return;
    const int32 m = (r->left + r->right) >> 1;
    const Rect leftHalf = Rc(r->top, r->left, r->bottom, m);
    const float l1 = ToHLS(c1).l, l2 = ToHLS(c2).l, l3 = ToHLS(c3).l;
    HLS cur = ToHLS(fromLeft ? c1 : c3);
    const float slopeA = (l2 - l1) / float(m - r->left), slopeB = (l3 - l2) / float(r->right - m);
    const int32 bandV = BandOf(RectHeight(r), shift, 1), bandH = BandOf(RectWidth(r), shift, 1);
    Rect band = *r;
    if (down) band.bottom = Pin16(band.top + bandV);
    else band.top = Pin16(band.bottom - bandV);
    // Each row band is shaded from its staircase edge to the middle line;
    // a band whose edge lies past the middle only takes its lightness step.
    for (int32 rows = RectHeight(r) / bandV + 1; rows > 0 && DRectInRect(&band, r); rows--) {
        const DColor colour = FromHLS(cur);
        if (fromLeft) {
            const Point corner = {band.top, band.left};
            if (DPtInRect(&corner, &leftHalf)) {
                const Rect part = Rc(band.top, band.left, band.bottom, m);
                ShadeHLSRect(&part, colour, c2, kPiccOrientHorizontal, shift - 1);
                cur.l += slopeA * float(bandH);
            } else {
                cur.l += slopeB * float(bandH);
            }
            band.left = Pin16(band.left + bandH);
        } else {
            const Point corner = {band.bottom, band.right};
            if (!DPtInRect(&corner, &leftHalf)) {
                const Rect part = Rc(band.top, m, band.bottom, band.right);
                ShadeHLSRect(&part, c2, colour, kPiccOrientHorizontal, shift - 1);
                // From the right the colours run backwards, from c3 towards c1, so the slopes are
                // subtracted, and slopeB applies until the edge reaches the middle.
                cur.l -= slopeB * float(bandH);
            } else {
                cur.l -= slopeA * float(bandH);
            }
            band.right = Pin16(band.right - bandH);
        }
        DOffsetRect(&band, 0, down ? bandV : -bandV);
    }
}

// The top quarter runs light, mid, dark and the other three quarters dark, mid, light, so the dark
// sides meet in a horizontal orientation's reverse sweep as well as the light ones. The frame
// colour and the two unnamed numbers are not used.
void DrawShadedRect(const Rect *r, DColor, DColor fill, int32, int32, int32 orient) {
    if (RefuseEmptyRect(r, "DrawRect")) return;
    if (PiccBW()) {
        DBAssert(kDBSource, __LINE__, "a shaded rectangle on a black-and-white drawable");
        return;
    }
    if (fill == kDColorNone) return;
    DColor light, dark;
    Hilites(fill, &light, &dark);
    const HLS l = ToHLS(light), d = ToHLS(dark);
    const DColor mid = FromHLS(HLS{0.5f * (l.h + d.h), 0.5f * (l.l + d.l), 0.5f * (l.s + d.s)});
    const Rect upper = Rc(r->top, r->left, r->top + (RectHeight(r) >> 2), r->right);
    // Both parts use the count taken from the upper one: a rectangle 40 high has parts of 10 and
    // 30, and the count comes from the 10 or from the width if that is smaller.
    const int32 count = Halvings(std::min(RectWidth(&upper), RectHeight(&upper)));
    ShadeArm(&upper, light, mid, dark, orient & kPiccOrientMask, count);
    const Rect lower = Rc(upper.bottom, r->left, r->bottom, r->right);
    ShadeArm(&lower, dark, mid, light, orient & kPiccOrientMask, count);
}

}  // extern "C"
