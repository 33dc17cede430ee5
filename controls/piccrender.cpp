// The bevelled shape renderers of the built-in panel graphics: rectangles,
// frames, ovals, rings, half ovals, rounded rectangles, oblongs, triangles,
// midlines and diamonds, each in its colour bevel, frame-only, flat and
// black-and-white looks. Used by the graphic procedures and the composite
// renderers.
#include <algorithm>

#include "controls/piccrender.h"
#include "controls/piccrender_internal.h"

#include "graphics/pens.h"

using namespace picc;

namespace {

constexpr DColor kBlack = 0x000000;

// The flag of a pair that applies on the current drawable.
struct Looks {
    // bw has to stay declared first: members are initialised in declaration order, and flat and
    // frameOnly read it to pick their mask. With bw set, kPiccColorFlat in flags has no effect,
    // and the other way round.
    bool bw, flat, frameOnly;
    explicit Looks(int32 flags)
        : bw(PiccBW()),
          flat(flags & (bw ? kPiccBWFlat : kPiccColorFlat)),
          frameOnly(flags & (bw ? kPiccBWFrameOnly : kPiccColorFrameOnly)) {}
};

// The first and second shades of frame: light then dark, swapped by the
// sunken bit of colour displays.
struct Shades {
    DColor first, second;
};
// Only the colour sunken bit is tested, so callers use this on their colour paths; the
// black-and-white paths test kPiccBWSunken themselves. With a frame of kDColorNone both shades
// come back as kDColorNone.
Shades ShadesOf(DColor frame, int32 flags) {
    DColor light, dark;
    Hilites(frame, &light, &dark);
    if (flags & kPiccColorSunken) return {dark, light};
    return {light, dark};
}

// ---- Rounded rectangles ----

// The corner squares of a rounded rectangle, grown and shrunk with it.
struct Corners {
    // c is the full side of a square, so an arc inscribed in it has the radius c / 2. For r of top
    // 0, left 0, bottom 20, right 40 and c 10, tl is 0, 0, 10, 10 and br is 10, 30, 20, 40.
    Rect tl, tr, bl, br;
    Corners(const Rect &r, int32 c)
        : tl{r.top, r.left, Pin16(r.top + c), Pin16(r.left + c)},
          tr{r.top, Pin16(r.right - c), Pin16(r.top + c), r.right},
          bl{Pin16(r.bottom - c), r.left, r.bottom, Pin16(r.left + c)},
          br{Pin16(r.bottom - c), Pin16(r.right - c), r.bottom, r.right} {}
    // Moving the four sides of a square alike keeps its centre, so the arcs of successive rings
    // are concentric. r has to be grown by the same n, or the straight edges part from the arcs.
    // The picc:: is needed because the member hides the function of that name.
    void Grow(int32 n) {
        for (Rect *s : {&tl, &tr, &bl, &br}) picc::Grow(s, n);
    }
};

// The elements one shade draws on one ring of a rounded rectangle.
void RndRectFirst(const Rect &r, const Corners &q, int32 k) {
    FrameArc(&q.bl, 225, 45);
    FrameArc(&q.tl, -90, 90);
    FrameArc(&q.tr, 0, 45);
    Line(r.left, r.bottom - 1 - k, r.left, r.top + k);
    Line(r.left + k, r.top, r.right - 1 - k, r.top);
}
// The other half of the ring, from 45 degrees at the top right through the bottom right to 225
// degrees at the bottom left. The arcs here and in RndRectFirst add up to 180 degrees each, so
// together they close the four corners.
void RndRectSecond(const Rect &r, const Corners &q, int32 k) {
    FrameArc(&q.tr, 45, 45);
    FrameArc(&q.br, 90, 90);
    FrameArc(&q.bl, 180, 45);
    Line(r.right - 1, r.top + k, r.right - 1, r.bottom - k);
    Line(r.right - 1 - k, r.bottom - 1, r.left + k, r.bottom - 1);
}

// ---- Oblongs ----

// The parts of an oblong: two end squares and the middle between their
// centres, with the arcs and edges each shade draws.
struct Oblong {
    bool vertical;
    Rect capA, capB, middle;
    // The middle grows only across the oblong. Its ends lie at the centres of the caps, which stay
    // in place when the caps grow; lengthening it as well would push the edges into the round
    // ends.
    void Grow(int32 n) {
        picc::Grow(&capA, n);
        picc::Grow(&capB, n);
        if (vertical) middle.left = Pin16(middle.left - n), middle.right = Pin16(middle.right + n);
        else middle.top = Pin16(middle.top - n), middle.bottom = Pin16(middle.bottom + n);
    }
    // A vertical oblong has capA at the top, from 270 through 0 to 90 degrees, and capB at the
    // bottom, from 90 to 270. A horizontal one has capA at the left, from 180 to 360, and capB at
    // the right, from 0 to 180.
    void HalfCaps(bool paint) const {
        auto arc = paint ? PaintArc : FrameArc;
        arc(&capA, vertical ? -90 : 180, 180);
        arc(&capB, vertical ? 90 : 0, 180);
    }
    void FirstEdge() const {
        if (vertical) Line(middle.left, middle.top, middle.left, middle.bottom - 1);
        else Line(middle.left, middle.top, middle.right - 1, middle.top);
    }
    void SecondEdge() const {
        if (vertical) Line(middle.right - 1, middle.top, middle.right - 1, middle.bottom - 1);
        else Line(middle.left, middle.bottom - 1, middle.right - 1, middle.bottom - 1);
    }
    // Across both caps the first shade covers 225 through 0 to 45 degrees. The horizontal case
    // takes 225 to 360 on capA and 0 to 45 on capB; the vertical one takes 270 to 45 on capA and
    // 225 to 270 on capB. SecondArcs draws the remaining 45 to 225. The fixed split fits because
    // the caps are square.
    void FirstArcs() const {
        FrameArc(&capA, vertical ? -90 : 225, 135);
        FrameArc(&capB, vertical ? 225 : 0, 45);
    }
    void SecondArcs() const {
        FrameArc(&capA, vertical ? 45 : 180, 45);
        FrameArc(&capB, vertical ? 90 : 45, 135);
    }
    void First() const {
        FirstArcs();
        FirstEdge();
    }
    void Second() const {
        SecondArcs();
        SecondEdge();
    }
};

// ---- Half ovals ----

// The start angle of the half facing orient, and the light and dark parts
// of its outline, split where the rectangle's diagonal crosses it.
struct HalfOval {
    int32 s;
    int32 lightStart, lightExtent, darkStart, darkExtent;
    // a is the angle of the diagonal from DiagonalAngle. For kPiccLeft and a 60, s is 180, the
    // dark part runs from 180 to 240 and the light part from 240 to 360. For kPiccRight the light
    // part is 0 to 60 and the dark part 60 to 180. When several direction bits are set, s tests
    // left first, then right, then up.
    HalfOval(int32 orient, int32 a) {
        s = (orient & kPiccLeft) ? 180 : (orient & kPiccRight) ? 0 : (orient & kPiccUp) ? 270 : 90;
        const bool l = orient & (kPiccDown | kPiccLeft), u = orient & (kPiccUp | kPiccLeft);
        lightStart = l ? a + 180 : s;
        lightExtent = u ? 180 - a : a;
        darkStart = l ? s : a;
        darkExtent = u ? a : 180 - a;
    }
};

}  // namespace

extern "C" {

void DrawFlatRect(const Rect *r, DColor frame, DColor fill) {
    if (DEmptyRect(r)) return;
    // A rectangle one pixel wide or high consists of its frame alone, so the fill is skipped.
    // Otherwise the fill goes first, as it covers the border pixels too.
    if (RectWidth(r) > 1 && RectHeight(r) > 1) {
        Use(fill);
        DPaintRect(r);
    }
    Use(frame);
    DFrameRect(r);
}

void DrawRect(const Rect *rIn, DColor frame, DColor fill, int32 flags, int32 width, int32 midOrient) {
    if (RefuseEmptyRect(rIn, "DrawRect")) return;
    const Looks look(flags);
    Rect r = *rIn;
    // The silhouette is painted in frame, not fill, and the return leaves out the bevel and the
    // groove.
    if (look.flat) {
        Use(frame);
        DPaintRect(&r);
        return;
    }
    Use(fill);
    // From here r is the inside of the bevel and n the number of pixels it was inset. The branches
    // below grow r back by n, so each change to r has to be matched there.
    const int32 n = MyInsetRect(&r, width);
    const bool bwShaded = look.bw && (flags & (kPiccBWSunken | kPiccBWRaised));
    // Gray shading lies on top of the fill, so the fill has to reach the full rectangle and r is
    // restored before painting.
    if (bwShaded) Grow(&r, n);
    DPaintRect(&r);
    if (frame == kDColorNone) return;
    Use(frame);
    if (look.frameOnly) {
        // Nested outlines from the inside out; after n steps r is the rectangle the inset started
        // from.
        for (int32 i = 0; i < n; i++) {
            Grow(&r);
            DFrameRect(&r);
        }
    } else if (!look.bw) {
        const bool outline = flags & kPiccOutline;
        if (!outline) {
            Grow(&r, n);
            // The corners in the frame's colour; without a bevel they lie in
            // the fill, which may hold that colour already.
            if (n > 0 || frame != fill) {
                DSetPixel(r.right - 1, r.top);
                DSetPixel(r.left, r.bottom - 1);
            }
        } else {
            // Leaves one pixel around the bevel for the black outline: n 3 grows r by 2. With n 0
            // this shrinks r by one instead, and the Grow before the outline gives that pixel
            // back.
            Grow(&r, n - 1);
        }
        // The bevel's light and dark sides, when there is room for one.
        if (n > 0) {
            const Shades sh = ShadesOf(frame, flags);
            Use(sh.first);
            // The strokes stop short of the top right and bottom left corner pixels, which keep
            // the colour set above. The second shade is drawn afterwards and wins where the
            // strokes of both meet, so swapping the two loops changes the look of those corners.
            for (int32 i = 0; i < n; i++) MLine(r.left + i, r.bottom - 2, r.right - 2, r.top + i);
            Use(sh.second);
            for (int32 i = 1; i <= n; i++) MLine(r.right - i, r.top + 1, r.left + 1, r.bottom - i);
        }
        if (outline) {
            Use(kBlack, gBlackHint);
            Grow(&r);
            DFrameRect(&r);
        }
    } else {
        // r is the whole rectangle when gray shading covers it, else the
        // inside of the bevel.
        DFrameRect(&r);
        // Both cases draw n + 1 gray strokes just inside the frame at the outer pixel. With n 2,
        // sunken strokes start at left + 1 to left + 3, and the others at right - 2 to right - 4,
        // since right - 1 is the frame itself. The second case also serves when neither shading
        // bit is set.
        UseGray();
        if (flags & kPiccBWSunken) {
            for (int32 i = 1; i <= n + 1; i++) MLine(r.left + i, r.bottom - i - 1, r.right - i - 1, r.top + i);
        } else {
            for (int32 i = 2; i <= n + 2; i++) MLine(r.right - i, r.top + i - 1, r.left + i - 1, r.bottom - i);
        }
    }
    if (midOrient) DrawMidLine(&r, frame, fill, flags, midOrient);
}

void DrawRectFrame(const Rect *rIn, DColor frame, DColor fill, int32 flags, int32 width) {
    if (RefuseEmptyRect(rIn, "DrawRectFrame")) return;
    const Looks look(flags);
    const Rect r = *rIn;
    Rect inner = r;
    MyInsetRect(&inner, width);
    // The flat look reverses the painting order: the whole rectangle in fill, then the inside over
    // it in frame, so the band is what remains of the fill.
    if (look.flat) {
        if (fill != kDColorNone) {
            Use(fill);
            DPaintRect(&r);
        }
        if (frame == kDColorNone) return;
        Use(frame);
        DPaintRect(&inner);
    } else {
        if (fill != kDColorNone) {
            Use(fill);
            // Four strips go round the inside without touching it. For a 30 by 20 rectangle inset
            // by 3, the left and right strips are 3 wide and 20 high, the top one ends at
            // inner.right and the bottom one runs the full width. Overlaps at the corners are in
            // the same colour.
            const Rect bands[4] = {{r.top, r.left, r.bottom, inner.left},
                                   {r.top, r.left, inner.top, inner.right},
                                   {r.top, inner.right, r.bottom, r.right},
                                   {inner.bottom, r.left, r.bottom, r.right}};
            for (const Rect &b : bands) DPaintRect(&b);
        }
        if (frame == kDColorNone) return;
        Use(frame);
    }
    if (look.bw || look.frameOnly) {
        DFrameRect(&inner);
        DFrameRect(&r);
        return;
    }
    // These pixels join the two shades at the mixed corners of both edges and rely on the frame
    // pen still being current, so they come before the shade pens are selected.
    DSetPixel(r.right - 1, r.top);
    DSetPixel(r.left, r.bottom - 1);
    DSetPixel(inner.right - 1, inner.top);
    DSetPixel(inner.left, inner.bottom - 1);
    const Shades sh = ShadesOf(frame, flags);
    // The first shade takes the outer top left and the inner bottom right, the second shade the
    // opposite sides. This crossing makes the band stand out, or sink when ShadesOf swaps the
    // pair.
    Use(sh.first);
    MLine(r.left, r.bottom - 2, r.right - 2, r.top);
    MLine(inner.right - 1, inner.top + 1, inner.left + 1, inner.bottom - 1);
    Use(sh.second);
    MLine(inner.left, inner.bottom - 2, inner.right - 2, inner.top);
    MLine(r.right - 1, r.top + 1, r.left + 1, r.bottom - 1);
}

void DrawOval(const Rect *rIn, DColor frame, DColor fill, int32 flags, int32 width) {
    if (RefuseEmptyRect(rIn, "DrawOval")) return;
    const Looks look(flags);
    Rect r = *rIn;
    if (look.flat) {
        Use(frame);
        DPaintOval(&r);
        return;
    }
    Use(fill);
    DPaintOval(&r);
    if (frame == kDColorNone) return;
    const int32 n = MyInsetRect(&r, width);
    if (look.frameOnly) {
        Use(frame);
        for (int32 i = 0; i < n; i++) {
            Grow(&r);
            DFrameOval(&r);
        }
        return;
    }
    // The shades change where the diagonal crosses the oval, measured on the inset rectangle. An
    // inside 40 wide and 20 high gives atan(2), truncated to 63 degrees: the first shade runs from
    // 243 over the top left to 63 and the second from 63 to 243.
    const int32 a = DiagonalAngle(&r);
    if (!look.bw) {
        const bool outline = flags & kPiccOutline;
        const Shades sh = ShadesOf(frame, flags);
        // Starts one pixel deeper so that the bevel ends one pixel inside the given rectangle.
        // With n 2 the bevel rings lie at insets 2 and 1 and the outline at 0.
        if (outline) Shrink(&r);
        Use(sh.first);
        for (int32 i = 0; i < n; i++) {
            Grow(&r);
            FrameArc(&r, a + 180, 180);
        }
        Use(sh.second);
        // This loop walks the same rings from the outside in, undoing the growth of the first
        // loop. The Grow by n after it returns r to the outermost bevel ring, which the outline
        // depends on.
        for (int32 i = 0; i < n; i++) {
            FrameArc(&r, a, 180);
            Shrink(&r);
        }
        Grow(&r, n);
        if (outline) {
            Use(kBlack, gBlackHint);
            Grow(&r);
            DFrameOval(&r);
        }
        return;
    }
    UseGray();
    const int32 s = (flags & kPiccBWSunken) ? a + 180 : a;
    // One step deeper than the inset, so the n + 1 gray arcs end one pixel inside the frame and
    // the last Grow brings r to the full oval.
    Shrink(&r);
    for (int32 k = n; k >= 0; k--) {
        // Deeper arcs are shorter, so the shading tapers like a crescent: k 2 starts at s + 8 and
        // covers 148 degrees, k 0 covers the full 180 from s.
        FrameArc(&r, s + 4 * k, 180 - 16 * k);
        Grow(&r);
    }
    Use(frame);
    DFrameOval(&r);
}

void DrawOvalFrame(const Rect *rIn, DColor frame, DColor fill, int32 flags, int32 width) {
    if (RefuseEmptyRect(rIn, "DrawOvalFrame")) return;
    const Looks look(flags);
    const Rect r = *rIn;
    Rect inner = r;
    const int32 d = MyInsetRect(&inner, width);
    Use(fill);
    if (look.flat) {
        DPaintOval(&r);
        Use(frame);
        DPaintOval(&inner);
    } else if (fill != kDColorNone) {
        // Fills the ring with one-pixel ovals so that the inside stays untouched. The ovals at
        // insets 0 and d are left to the frame colours: d 4 draws insets 1, 2 and 3, and d 1 draws
        // none.
        for (int32 i = 1; i < d; i++) {
            Rect ring = r;
            Shrink(&ring, i);
            DFrameOval(&ring);
        }
    }
    if (frame == kDColorNone) return;
    if (look.bw || look.frameOnly) {
        Use(frame);
        DFrameOval(&inner);
        DFrameOval(&r);
        return;
    }
    const int32 a = DiagonalAngle(&r);
    const Shades sh = ShadesOf(frame, flags);
    Use(sh.first);
    FrameArc(&r, a + 180, 180);
    // The inner oval gets the shades the other way round from the outer one, and both are split at
    // the angle of the outer rectangle.
    FrameArc(&inner, a, 180);
    Use(sh.second);
    FrameArc(&r, a, 180);
    FrameArc(&inner, a + 180, 180);
}

void DrawHalfOval(const Rect *rIn, DColor frame, DColor fill, int32 flags, int32 orient) {
    if (RefuseEmptyRect(rIn, "DrawHalfOval")) return;
    const Looks look(flags);
    Rect r = *rIn;
    // Only s is wanted here; it does not depend on the angle, so 0 will do. The light and dark
    // parts are worked out later, once r has been inset.
    const int32 s = HalfOval(orient, 0).s;
    if (look.flat) {
        Use(frame);
        PaintArc(&r, s, 180);
        return;
    }
    Use(fill);
    if (frame == kDColorNone) {
        PaintArc(&r, s, 180);
        return;
    }
    // With a frame the fill stays one pixel in, leaving the rim to the outline. From here r is at
    // inset 1, and each look has to grow it back before drawing the rim.
    Shrink(&r);
    PaintArc(&r, s, 180);
    if (look.frameOnly) {
        Grow(&r);
        Use(frame);
        FrameArc(&r, s, 180);
        return;
    }
    const HalfOval h(orient, DiagonalAngle(&r));
    if (!look.bw) {
        Grow(&r);
        const Shades sh = ShadesOf(frame, flags);
        Use(sh.first);
        FrameArc(&r, h.lightStart, h.lightExtent);
        Use(sh.second);
        FrameArc(&r, h.darkStart, h.darkExtent);
        return;
    }
    UseGray();
    Shrink(&r);
    // Raised shading grays the dark part of the outline; otherwise the light part is grayed, as
    // for a sunken shape.
    const bool dark = flags & kPiccBWRaised;
    const int32 start = dark ? h.darkStart : h.lightStart, extent = dark ? h.darkExtent : h.lightExtent;
    // The deeper arc, at inset 2, is trimmed by 2 degrees at each end. A dark part from 45 over
    // 135 degrees becomes 47 over 131 here, and the arc at inset 1 keeps the full part.
    FrameArc(&r, start + 2, extent - 4);
    Grow(&r);
    FrameArc(&r, start, extent);
    Grow(&r);
    Use(frame);
    FrameArc(&r, s, 180);
}

void DrawRndRect(const Rect *rIn, DColor frame, DColor fill, int32 flags, int32 width) {
    if (RefuseEmptyRect(rIn, "DrawRndRect")) return;
    const Looks look(flags);
    Rect r = *rIn;
    // c is the corner diameter, half the shorter side, taken before any inset and kept for all
    // looks. A 40 by 20 rectangle gives c 10 and a corner radius k of 5 further down.
    const int32 c = std::min(RectWidth(&r), RectHeight(&r)) >> 1;
    if (look.flat) {
        Use(frame);
        DPaintRoundRect(&r, c, c);
        return;
    }
    Shrink(&r);
    Use(fill);
    DPaintRoundRect(&r, c, c);
    Grow(&r);
    if (frame == kDColorNone) return;
    const int32 n = MyInsetRect(&r, width);
    if (look.frameOnly) {
        Use(frame);
        for (int32 i = 0; i < n; i++) {
            Grow(&r);
            DFrameRoundRect(&r, c, c);
        }
        return;
    }
    const int32 k = c >> 1;
    if (!look.bw) {
        const bool outline = flags & kPiccOutline;
        // The corner squares are built after this step so that they match r. With an outline the
        // rings start one pixel deeper and there is one more of them, so both cases finish at the
        // given rectangle: n 2 then draws insets 2, 1 and 0.
        if (outline) Shrink(&r);
        Corners q(r, c);
        const Shades sh = ShadesOf(frame, flags);
        const int32 rings = outline ? n + 1 : n;
        for (int32 ring = 1; ring <= rings; ring++) {
            Grow(&r);
            q.Grow(1);
            Use(sh.first);
            RndRectFirst(r, q, k);
            // The outline's ring keeps the first shade on its left and top.
            if (ring > n) Use(kBlack, gBlackHint);
            else Use(sh.second);
            RndRectSecond(r, q, k);
        }
        return;
    }
    UseGray();
    Corners q(r, c);
    // r and q move together here and in the loop. The gray rings run from inset n + 1 to inset 1,
    // and the last growth leaves r at the full rectangle for the frame.
    Shrink(&r);
    q.Grow(-1);
    for (int32 ring = 0; ring <= n; ring++) {
        if (flags & kPiccBWSunken) RndRectFirst(r, q, k);
        else RndRectSecond(r, q, k);
        Grow(&r);
        q.Grow(1);
    }
    Use(frame);
    // The diameter is rounded down to twice k, so a c of 11 gives 10.
    DFrameRoundRect(&r, 2 * (c >> 1), 2 * (c >> 1));
}

void DrawOblong(const Rect *rIn, DColor frame, DColor fill, int32 flags, int32 width, int32 orient) {
    if (RefuseEmptyRect(rIn, "DrawOblong")) return;
    const Rect r = *rIn;
    const bool vertical = orient & kPiccOrientVertical;
    const int32 d = vertical ? RectWidth(&r) : RectHeight(&r);
    const int32 longSide = vertical ? RectHeight(&r) : RectWidth(&r);
    // Without a long side there is no middle part, so a square, or a shape whose orientation runs
    // across it, is drawn as an oval in the whole rectangle.
    if (longSide <= d) {
        DrawOval(&r, frame, fill, flags, width);
        return;
    }
    const Looks look(flags);
    Oblong o{vertical, {}, {}, {}};
    // The caps are squares of the short side d, and the middle runs between their centres. A
    // horizontal oblong 60 wide and 20 high gets caps from 0 to 20 and from 40 to 60 and a middle
    // from 10 to 50.
    if (vertical) {
        o.capA = Rect{r.top, r.left, Pin16(r.top + d), r.right};
        o.capB = Rect{Pin16(r.bottom - d), r.left, r.bottom, r.right};
        o.middle = Rect{Pin16(r.top + d / 2), r.left, Pin16(r.bottom - d / 2), r.right};
    } else {
        o.capA = Rect{r.top, r.left, r.bottom, Pin16(r.left + d)};
        o.capB = Rect{r.top, Pin16(r.right - d), r.bottom, r.right};
        o.middle = Rect{r.top, Pin16(r.left + d / 2), r.bottom, Pin16(r.right - d / 2)};
    }
    if (look.flat) {
        if (frame == kDColorNone) return;
        Use(frame);
        o.HalfCaps(true);
        DPaintRect(&o.middle);
        return;
    }
    if (fill != kDColorNone) {
        Use(fill);
        o.HalfCaps(true);
        DPaintRect(&o.middle);
    }
    if (frame == kDColorNone) return;
    // capA decides how far the bevel can go; capB and the middle have to follow by the same n or
    // the outline breaks at the joints. The middle is narrowed only across, the inverse of
    // Oblong::Grow.
    const int32 n = MyInsetRect(&o.capA, width);
    Shrink(&o.capB, n);
    if (vertical) o.middle.left = Pin16(o.middle.left + n), o.middle.right = Pin16(o.middle.right - n);
    else o.middle.top = Pin16(o.middle.top + n), o.middle.bottom = Pin16(o.middle.bottom - n);
    if (look.frameOnly) {
        Use(frame);
        for (int32 i = 0; i < n; i++) {
            o.Grow(1);
            o.HalfCaps(false);
            o.FirstEdge();
            o.SecondEdge();
        }
        return;
    }
    if (!look.bw) {
        const bool outline = flags & kPiccOutline;
        if (outline) o.Grow(-1);
        const Shades sh = ShadesOf(frame, flags);
        const int32 rings = outline ? n + 1 : n;
        for (int32 ring = 1; ring <= rings; ring++) {
            o.Grow(1);
            const bool black = ring > n;
            // The extra ring of an outline is black in both shades, so unlike the outline of
            // DrawRndRect it closes all the way round.
            Use(black ? kBlack : sh.first, black ? gBlackHint : sh.first);
            o.First();
            Use(black ? kBlack : sh.second, black ? gBlackHint : sh.second);
            o.Second();
        }
        return;
    }
    UseGray();
    o.Grow(-1);
    for (int32 ring = 0; ring <= n; ring++) {
        if (flags & kPiccBWSunken) o.First();
        else o.Second();
        o.Grow(1);
    }
    Use(frame);
    o.HalfCaps(false);
    o.FirstEdge();
    o.SecondEdge();
}

void DrawTri(Point t[4], DColor frame, DColor fill, int32 flags, int32 swap) {
    const Looks look(flags);
    // Closes the triangle for the polylines, so the caller's array needs room for four points even
    // though only three are given.
    t[3] = t[0];
    if (look.flat) {
        if (frame == kDColorNone) return;
        Use(frame);
        DPaintPoly(t, 3, 0);
        DPolyLine(t, 3);
        return;
    }
    Use(fill);
    DPaintPoly(t, 3, 0);
    if (frame == kDColorNone) return;
    if (look.frameOnly) {
        Use(frame);
        DPolyLine(t, 3);
        return;
    }
    if (!look.bw) {
        DColor light, dark;
        Hilites(frame, &light, &dark);
        // The first pen draws the sides t[0] to t[1] to t[2], the second the closing side. The
        // sunken bit is not looked at for colour bevels; swap alone decides the shades.
        Use(swap ? dark : light);
        DPolyLine(t, 2);
        Use(swap ? light : dark);
        Line(t[2].h, t[2].v, t[0].h, t[0].v);
        return;
    }
    Use(frame);
    DPolyLine(t, 3);
    UseGray();
    // k takes the values 1 and 2 when sunken and -2 and -1 otherwise, so two gray strokes run
    // beside the outline and the sign moves them to its opposite sides. swap chooses whether the
    // two sides from t[0] to t[2] or the closing side get them.
    const int32 e = (flags & kPiccBWSunken) ? 1 : -2;
    for (int32 k = e; k <= e + 1; k++) {
        if (swap) {
            DMoveTo(t[0].h + k, t[0].v - k);
            DLineTo(t[1].h + k, t[1].v + k);
            DLineTo(t[2].h - k, t[2].v + k);
        } else {
            Line(t[2].h + k, t[2].v + k, t[0].h - k, t[0].v + k);
        }
    }
}

void DrawTriInRect(const Rect *r, DColor frame, DColor fill, int32 flags, int32 orient) {
    Point t[4];
    // MakeTri can refuse, and t must not be read then. Otherwise it supplies the three corners and
    // DrawTri adds the fourth.
    if (!MakeTri(r, orient, t)) return;
    const bool bw = PiccBW();
    // The result is a masked bit, not 0 or 1; DrawTri only tests it for zero. The bit comes from
    // the pair that fits the current drawable.
    const int32 swap = (orient & kPiccLeft) ? flags & (bw ? kPiccBWRaised : kPiccColorRaised)
                                            : flags & (bw ? kPiccBWSunken : kPiccColorSunken);
    DrawTri(t, frame, fill, flags, swap);
}

void DrawMidLine(const Rect *r, DColor frame, DColor fill, int32 flags, int32 orient) {
    if (frame == kDColorNone || DEmptyRect(r)) return;
    // An exact comparison, not a bit test, so an orientation with further bits set gives a
    // horizontal line.
    const bool vertical = orient == kPiccOrientVertical;
    const int32 m = vertical ? (r->left + r->right) >> 1 : (r->top + r->bottom) >> 1;
    // right and bottom lie one beyond the last pixel, so shorten 1 reaches the edge and shorten 2
    // stops one pixel before it.
    auto line = [&](int32 at, int32 shorten) {
        if (vertical) Line(at, r->top, at, r->bottom - shorten);
        else Line(r->left, at, r->right - shorten, at);
    };
    if (PiccBW() || (flags & (kPiccColorFrameOnly | kPiccColorFlat))) {
        Use(frame);
        line(m, 1);
        return;
    }
    const Shades sh = ShadesOf(frame, flags);
    // The groove is two adjacent lines: for left 0 and right 20 the second shade is at 10 and the
    // first at 9.
    Use(sh.second);
    line(m, 2);
    Use(sh.first, fill);
    line(m - 1, 2);
}

void DrawDiamond(const Rect *r, DColor frame, DColor fill, int32 flags) {
    const Looks look(flags);
    // The flat look draws in frame alone, so without a frame colour it has nothing to draw even
    // when there is a fill.
    if (DEmptyRect(r) || (frame == kDColorNone && (fill == kDColorNone || look.flat))) return;
    const int32 hm = (r->left + r->right) >> 1, vm = (r->top + r->bottom) >> 1;
    // The order is bottom, left, top, right; p[4] repeats the first point to close the outline and
    // has to change along with p[0].
    Point p[5] = {{r->bottom, Pin16(hm)}, {Pin16(vm), r->left}, {r->top, Pin16(hm)}, {Pin16(vm), r->right}, {}};
    p[4] = p[0];
    if (look.flat) {
        p[1].h = Pin16(r->left - 1);
        Use(frame);
        DPaintPoly(p, 4, 0);
        return;
    }
    if (fill != kDColorNone) {
        // The fill is painted with the right and top corners drawn in by one pixel. Both are put
        // back afterwards because the outline starts from the full top corner.
        const Point keepP3 = p[3], keepP2 = p[2];
        p[3].h = Pin16(r->right - 1);
        p[2].v = Pin16(r->top + 1);
        Use(fill);
        DPaintPoly(p, 4, 0);
        p[3] = keepP3, p[2] = keepP2;
    }
    if (frame != kDColorNone) {
        // The outline has to land on the last pixels inside r, so the bottom and right corners
        // move in by one: for a 20 by 20 rectangle at 0, 0 they lie at 19.
        p[0].v = p[4].v = Pin16(r->bottom - 1);
        p[3].h = Pin16(r->right - 1);
        Use(frame);
        DPolyLine(p, 4);
    }
}

}  // extern "C"
