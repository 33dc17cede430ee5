// The control-part and glyph renderers of the built-in panel graphics:
// knob, toggle, slide switches, push buttons with their cube and cylinder
// caps, slide levers, LEDs and their glints, check box, arrow box, refnum,
// document, path and tag glyphs, and the grey dialog parts. Built from the
// bevelled shapes. Used by the graphic procedures.
#include <algorithm>

#include "controls/piccrender.h"
#include "controls/piccrender_internal.h"

#include "platform/numeric.h"

#include "graphics/pens.h"

using namespace picc;

namespace {

// Draws the parts and glyphs of panel controls on the current drawable by layering flat fills,
// arcs and lines over the shared bevelled shapes. The exported push button, switch, slider and LED
// procedures hand over to Push, Switch, Slider and Led, which take the shape or direction as an
// argument. The selected pen is state shared by all the drawing calls, so each Use or
// SelectHilitePen must come just before the strokes meant for it, and later strokes cover earlier
// ones. A colour of kDColorNone generally leaves out the part it would paint. DrawCube, DrawCyl
// and DrawHighlights can change the rectangle they are given, so callers that need it afterwards
// pass a copy.
constexpr DColor kBlack = 0x000000;
constexpr DColor kWhite = 0xFFFFFF;
constexpr DColor kDialogGrey = 0xB3B3B3;

// The vertical coordinate comes first, so Pt(top, left) is an upper-left corner. Swapping the
// arguments still compiles and mirrors the shape.
Point Pt(int64 v, int64 h) { return Point{Pin16(v), Pin16(h)}; }
Rect Rc(int64 top, int64 left, int64 bottom, int64 right) {
    return Rect{Pin16(top), Pin16(left), Pin16(bottom), Pin16(right)};
}

// A closed quadrilateral: painted and outlined.
struct Quad {
    // The first corner is stored again as the fifth point, because four line segments need five
    // points to come back to the start.
    Point p[5];
    Quad(Point a, Point b, Point c, Point d) : p{a, b, c, d, a} {}
    void Paint() const { DPaintPoly(p, 4, 0); }
    void Outline() const { DPolyLine(p, 4); }
};

// The push buttons' shared steps, with the rectangle shape and cap
// extrusion of the square or the round one.
typedef void (*HousingProc)(const Rect *, DColor, DColor, int32, int32);
// The rectangle is not const: a cap procedure moves it from the back of the extrusion to the front
// face.
typedef void (*CapProc)(Rect *, DColor, DColor, int32, int32);
// Drops DrawRect's sixth argument, fixing it at 0, so that it fits HousingProc; DrawOval already
// has that form.
void DrawSquareHousing(const Rect *r, DColor frame, DColor fill, int32 flags, int32 width) {
    DrawRect(r, frame, fill, flags, width, 0);
}
// Draws the housing and then the cap, extruded towards the lower left, straight down for
// kPiccBWRaised or straight left for kPiccBWSunken. The housing gives up room only on the sides
// the cap moves towards.
void Push(const Rect *r, DColor frame, DColor fill, int32 press, int32 dir, const char *who, HousingProc housingOf,
          CapProc cap) {
    if (RefuseEmptyRect(r, who)) return;
    // A quarter of the shorter side is the full cap height. In a 40 by 40 button f is 10: the
    // housing's left edge moves in by 7, the inset of 3 makes that 10, and a cap extruded by 10
    // ends with its face on the left edge of r. The bottom works the same way.
    const int32 f = std::min(RectWidth(r) >> 2, RectHeight(r) >> 2);
    Rect housing = *r;
    if (dir != kPiccBWRaised) housing.left = Pin16(housing.left + f - 3);
    if (dir != kPiccBWSunken) housing.bottom = Pin16(housing.bottom - (f - 3));
    housingOf(&housing, frame, fill, 0x2200, 1);
    MyInsetRect(&housing, 3);
    // The press state only shortens the extrusion: with f at 10 the depth is 5 for 0x300, 2 for
    // 0x100 and 10 for any other value. In small buttons it can reach 0, where DrawCube draws just
    // the face.
    const int32 depth = press == 0x300 ? f >> 1 : press == 0x100 ? f >> 2 : f;
    cap(&housing, frame, fill, depth, dir);
}

// The switches and sliders turned by 90 degrees share their steps: the
// half of the lever kept and the group of their grooves.
struct Turn {
    // True splits the lever along its height, false along its width.
    bool upDown;
    // The lever's upper (left) half when keepFirst, else its lower (right).
    void KeepHalf(Rect *lever, bool keepFirst) const {
        // Both halves stop one pixel short of the middle. A lever from 0 to 20 has m at 10 and
        // becomes 0 to 9 or 11 to 20, which are equal in length.
        if (upDown) {
            const int32 m = (lever->top + lever->bottom) >> 1;
            if (keepFirst) lever->bottom = Pin16(m - 1);
            else lever->top = Pin16(m + 1);
        } else {
            const int32 m = (lever->left + lever->right) >> 1;
            if (keepFirst) lever->right = Pin16(m - 1);
            else lever->left = Pin16(m + 1);
        }
    }
};

// Draws a track over the whole rectangle and a lever in one half of it. Only kPiccUp, or kPiccLeft
// for the horizontal switch, selects the first half; any other state gives the second. In colour,
// track and lever each use one colour for border and inside; in black and white the border takes
// frame and the lever's inside takes fill, so that the two stay distinct.
void Switch(const Rect *r, DColor frame, DColor fill, int32 state, bool upDown) {
    if (RefuseEmptyRect(r, upDown ? "DrawUDSwitch" : "DrawLRSwitch")) return;
    const bool bw = PiccBW();
    if (fill != kDColorNone) DrawRect(r, bw ? frame : fill, fill, 0x1100, 1, 0);
    Rect lever = *r;
    // One pixel less on every side keeps the track's border visible around the lever.
    Shrink(&lever);
    Turn{upDown}.KeepHalf(&lever, state == (upDown ? kPiccUp : kPiccLeft));
    if (frame != kDColorNone)
        DrawRect(&lever, frame, bw ? fill : frame, 0x4200, 1, upDown ? kPiccOrientHorizontal : kPiccOrientVertical);
}

// Works like Switch, but with a lever raised as a cube whose depth is an eighth of the size across
// the direction of travel. Unlike Push, it keeps the room at the left and bottom whatever dir is.
void Slider(const Rect *r, DColor frame, DColor fill, int32 orient, int32 dir, bool upDown) {
    if (RefuseEmptyRect(r, upDown ? "DrawUDSlider" : "DrawLRSlider")) return;
    const bool bw = PiccBW();
    const int32 l = (upDown ? RectWidth(r) : RectHeight(r)) >> 3;
    // Room for the lever's extrusion towards the lower left.
    Rect track = *r;
    track.left = Pin16(track.left + l);
    track.bottom = Pin16(track.bottom - l);
    if (fill != kDColorNone) DrawRect(&track, bw ? frame : fill, fill, 0x1100, 1, 0);
    Rect lever = track;
    Shrink(&lever);
    Turn{upDown}.KeepHalf(&lever, orient == (upDown ? kPiccUp : kPiccLeft));
    if (frame != kDColorNone) {
        // DrawCube overwrites its rectangle with the position of the face, so it gets a copy; the
        // grip lines below are still placed from lever.
        Rect cube = lever;
        DrawCube(&cube, frame, bw ? fill : frame, l, dir);
    }
    // Three grip lines across the lever's first half.
    Rect window = lever;
    if (upDown) {
        // The window is half the lever long and advances by a quarter of it each time. For a lever
        // 40 high, g is 20 and t is 10, so the windows cover 0 to 20, 10 to 30 and 20 to 40, and
        // their middles lie at 10, 20 and 30.
        const int32 g = RectHeight(&lever) >> 1, t = g >> 1;
        window.bottom = Pin16(window.top + g);
        for (int32 i = 0; i < 3; i++) {
            DrawMidLine(&window, frame, fill, 0x4200, kPiccOrientHorizontal);
            DOffsetRect(&window, 0, t);
        }
    } else {
        const int32 g = RectWidth(&lever) >> 1, t = g >> 1;
        window.right = Pin16(window.left + g);
        for (int32 i = 0; i < 3; i++) {
            DrawMidLine(&window, frame, fill, 0x4200, kPiccOrientVertical);
            DOffsetRect(&window, t, 0);
        }
    }
}

// The LEDs: an oval or a rectangle bezel and lens.
typedef void (*LensProc)(const Rect *, DColor, DColor, int32, int32);
void SquareLens(const Rect *r, DColor frame, DColor fill, int32 flags, int32 width) {
    DrawRect(r, frame, fill, flags, width, 0);
}
// Paints the bezel over the whole rectangle, then the lens two pixels further in, then possibly a
// glint. With the frame-only or flat bit there is always a call for a glint; otherwise only the
// sunken bit asks for one. Which glint appears is decided by DrawHighlights from the same flags.
void Led(const Rect *r, DColor frame, DColor fill, int32 flags, const char *who, LensProc shape) {
    if (RefuseEmptyRect(r, who)) return;
    const bool bw = PiccBW();
    if (frame != kDColorNone) shape(r, frame, bw ? fill : frame, 0x4200, 1);
    Rect lens = *r;
    MyInsetRect(&lens, 2);
    // A separate copy, since DrawHighlights may shrink the rectangle it receives.
    Rect glint = lens;
    if (flags & (kPiccColorFrameOnly | kPiccColorFlat)) {
        // In black and white the lens is filled with frame here, so the glint, whose hint is fill,
        // stands out against it.
        shape(&lens, frame, bw ? frame : fill, 0x4200, 1);
        DrawHighlights(&glint, fill, fill, flags);
    } else {
        shape(&lens, frame, fill, 0x4200, 1);
        if (flags & kPiccColorSunken) DrawHighlights(&glint, fill, fill, flags);
    }
}

}  // namespace

extern "C" {

// Draws a shaded outer disc and a smaller oval cap on top. The light and dark halves meet on the
// diagonal through the top-right corner, so the shading follows the proportions of the rectangle.
void DrawKnob(const Rect *rIn, DColor frame, DColor fill) {
    if (RefuseEmptyRect(rIn, "DrawKnob")) return;
    Rect r = *rIn;
    const int32 a = DiagonalAngle(&r), h = RectHeight(&r);
    if (PiccBW()) {
        Use(fill);
        DPaintOval(&r);
        Use(frame);
        DFrameOval(&r);
        if (fill != kDColorNone) {
            UseGray();
            Shrink(&r);
            // The gray starts inside the outline, which is already drawn, so r is shrunk first and
            // grown again for the cap. Between the three arcs two gaps of 10 degrees, at a + 10
            // and a + 160, show the fill.
            PaintArc(&r, a + 20, 140);
            PaintArc(&r, a, 10);
            PaintArc(&r, a + 170, 10);
            Grow(&r);
        }
    } else {
        if (fill != kDColorNone) {
            // The four arcs fill the circle without overlap. With a at 45, light runs clockwise
            // from 225 to 45, dark from 65 to 205, and the plain fill takes the 20 degrees between
            // them at 45 and at 205.
            SelectHilitePen(fill, 1);
            PaintArc(&r, a + 180, 180);
            SelectHilitePen(fill, 0);
            PaintArc(&r, a + 20, 140);
            Use(fill);
            PaintArc(&r, a, 20);
            PaintArc(&r, a + 160, 20);
        }
        if (frame != kDColorNone) {
            DColor light, dark;
            Hilites(frame, &light, &dark);
            Use(dark);
            FrameArc(&r, a, 180);
            Use(light);
            FrameArc(&r, a + 180, 180);
        }
    }
    // The cap is inset by an eighth of the height, but by at least 2 so that a rim remains on
    // small knobs.
    const int32 k = std::max(2, h >> 3);
    Shrink(&r, k);
    DrawOval(&r, frame, fill, 0x4200, 1);
}

// Draws a round base and a lever over it. The two plain orientations show the lever as a flat bar
// across the middle; the other positions show a shaft that widens from the centre and a tapered
// end that closes it at the outer edge.
void DrawToggle(const Rect *r, DColor frame, DColor fill, int32 orient) {
    if (RefuseEmptyRect(r, "DrawToggle")) return;
    const bool bw = PiccBW();
    const int32 top = r->top, left = r->left, bottom = r->bottom, right = r->right;
    const int32 hc = (left + right) >> 1, vc = (top + bottom) >> 1;
    const bool vertical = orient == kPiccUp || orient == kPiccDown || orient == kPiccOrientVertical;
    const bool nearSide = orient == kPiccUp || orient == kPiccLeft;
    // For kPiccUp in a rectangle 40 wide and 80 high at the origin, s is 10 and q is 5: the base
    // spans 20 by 20 around the centre, the shaft widens from row 40 up to row 5, and the end
    // narrows from there to row 0.
    const int32 s = vertical ? (hc - left) >> 1 : (vc - top) >> 1;
    const Rect base = Rc(vc - s, hc - s, vc + s, hc + s);
    DrawOval(&base, frame, fill, 0x2200, 1);
    const int32 q = s >> 1;
    if (orient == kPiccOrientVertical) {
        const Rect lever = Rc(vc - q, left, vc + q, right);
        DrawRect(&lever, frame, fill, 0x4200, 1, 0);
        return;
    }
    if (orient == kPiccOrientHorizontal) {
        const Rect lever = Rc(top, hc - q, bottom, hc + q);
        DrawRect(&lever, frame, fill, 0x4200, 1, 0);
        return;
    }
    // x is where shaft and end meet and e is the outer edge. On the far side both lose one more
    // pixel, because bottom and right lie just outside the rectangle.
    const int32 x = vertical ? (nearSide ? top + q : bottom - q - 1) : (nearSide ? left + q : right - q - 1);
    const int32 e = vertical ? (nearSide ? top : bottom - 1) : (nearSide ? left : right - 1);
    const Quad shaft = vertical ? Quad(Pt(x, left), Pt(vc, hc - q), Pt(vc, hc + q), Pt(x, right - 1))
                                : Quad(Pt(bottom - 1, x), Pt(vc + q, hc), Pt(vc - q, hc), Pt(top, x));
    const Quad end = vertical ? Quad(Pt(x, left), Pt(e, left + q), Pt(e, right - q - 1), Pt(x, right - 1))
                              : Quad(Pt(bottom - 1, x), Pt(bottom - q - 1, e), Pt(top + q, e), Pt(top, x));
    // Up and left show a shaded shaft and a plain end, down and right the reverse, with the
    // outlines swapped to match. The end is drawn second, so its outline covers the edge it shares
    // with the shaft.
    const DColor dark = Dark(frame), darker = Dark(dark);
    if (fill != kDColorNone) {
        if (nearSide && bw) UseGray();
        else if (nearSide) SelectHilitePen(fill, 0);
        else Use(fill);
        shaft.Paint();
    }
    if (frame != kDColorNone) {
        Use(nearSide ? darker : dark);
        shaft.Outline();
    }
    if (fill != kDColorNone) {
        if (nearSide) Use(fill);
        else SelectHilitePen(fill, 0);
        end.Paint();
    }
    if (frame != kDColorNone) {
        Use(nearSide ? dark : darker);
        end.Outline();
        Use(frame);
        // Both outlines run through the two ends of the shared edge; setting these pixels last
        // gives them the plain frame colour.
        DSetPixel(shaft.p[0].h, shaft.p[0].v);
        DSetPixel(shaft.p[3].h, shaft.p[3].v);
    }
}

void DrawUDSwitch(const Rect *r, DColor frame, DColor fill, int32 state) { Switch(r, frame, fill, state, true); }

void DrawLRSwitch(const Rect *r, DColor frame, DColor fill, int32 state) { Switch(r, frame, fill, state, false); }

void DrawSquarePush(const Rect *r, DColor frame, DColor fill, int32 press, int32 dir) {
    Push(r, frame, fill, press, dir, "DrawSquarePush", DrawSquareHousing, DrawCube);
}

void DrawRoundPush(const Rect *r, DColor frame, DColor fill, int32 press, int32 dir) {
    Push(r, frame, fill, press, dir, "DrawRoundPush", DrawOval, DrawCyl);
}

// On entry r is the back of the block; on return it is the front face, moved by d. kPiccBWRaised
// moves it down, kPiccBWSunken moves it left, and any other direction moves it both ways. An empty
// rectangle is left unchanged.
void DrawCube(Rect *r, DColor frame, DColor fill, int32 d, int32 dir) {
    if (DEmptyRect(r)) return;
    const bool bw = PiccBW();
    Rect face = *r;
    const int32 top = r->top, left = r->left, bottom = r->bottom, right = r->right;
    if (d == 0) {
        // Only the face.
    } else if (dir == kPiccBWRaised) {
        // In colour the whole back is painted in the light shade and then framed without a fill;
        // the face drawn later leaves only the top strip of it in view.
        if (!bw) {
            SelectHilitePen(fill, 1);
            DPaintRect(r);
        }
        DrawRect(r, frame, bw ? fill : kDColorNone, 0x4200, 1, 0);
        DOffsetRect(&face, 0, d);
    } else if (dir == kPiccBWSunken) {
        DrawRect(r, frame, bw ? frame : Dark(fill), 0x4200, 1, 0);
        DOffsetRect(&face, -d, 0);
    } else if (d == 1) {
        // At a depth of one pixel the side faces are no wider than a line, so a light line along
        // the top and a dark one down the right replace the polygons.
        if (frame != kDColorNone) {
            DColor light, dark;
            Hilites(frame, &light, &dark);
            Use(light);
            Line(left, top, right - 1, top);
            Use(dark);
            Line(right - 1, top, right - 1, bottom - 1);
        }
        DOffsetRect(&face, -1, 1);
    } else {
        // Isometric: a lit top face and a shaded side face.
        const Quad topFace(Pt(top, right - 1), Pt(top + d, right - d - 1), Pt(top + d, left - d), Pt(top, left));
        const Quad sideFace(Pt(top, right - 1), Pt(top + d, right - d - 1), Pt(bottom + d - 1, right - d - 1),
                            Pt(bottom - 1, right - 1));
        DColor light, dark;
        Hilites(frame, &light, &dark);
        if (fill != kDColorNone) {
            SelectHilitePen(fill, 1);
            topFace.Paint();
        }
        if (frame != kDColorNone) {
            Use(light);
            DMoveTo(right - 1, top);
            DLineTo(left, top);
            DLineTo(left - d, top + d);
        }
        if (fill != kDColorNone) {
            SelectHilitePen(fill, 0);
            sideFace.Paint();
        }
        if (frame != kDColorNone) {
            // When frame and fill are equal, the plain dark shade comes from the same colour that
            // shades the side face, so a second darkening keeps the edge distinct.
            Use(frame == fill ? Dark(dark) : dark);
            DMoveTo(right - 1, top);
            DLineTo(right - 1, bottom - 1);
            DLineTo(right - d - 1, bottom + d - 1);
        }
        DOffsetRect(&face, -d, d);
    }
    DrawRect(&face, frame, fill, 0x4200, 1, 0);
    if (frame != kDColorNone) {
        // The top-right pixel of the face, where its two differently shaded edges meet, is set
        // last so that the frame drawn before does not decide its shade.
        Use(dir == kPiccBWSunken ? Light(frame) : Dark(frame));
        DSetPixel(face.right - 1, face.top);
    }
    *r = face;
}

// The round counterpart of DrawCube: it builds the side wall from repeated arcs and leaves r at
// the position of the front face.
void DrawCyl(Rect *r, DColor frame, DColor fill, int32 d, int32 dir) {
    if (DEmptyRect(r)) return;
    const int32 a = DiagonalAngle(r);
    if (frame != kDColorNone) {
        DColor light, dark;
        Hilites(frame, &light, &dark);
        Use(light);
        // The light arc runs from 9 o'clock over the top to the diagonal, the dark one onwards
        // from there. With a at 45 they cover 270 to 45 and 45 to 180 degrees, and the lower-left
        // quarter gets no arc.
        FrameArc(r, -90, a + 90);
        Use(dark);
        FrameArc(r, a, a + 90);
    }
    // The step for one level of depth: straight down for kPiccBWRaised, straight left for
    // kPiccBWSunken, otherwise both.
    const int32 dh = dir == kPiccBWRaised ? 0 : -1, dv = dir == kPiccBWSunken ? 0 : 1;
    if (fill != kDColorNone) {
        SelectHilitePen(fill, 1);
        // The first loop steps forward with light arcs; the second draws dark arcs on the way
        // back, so each pass needs its pen selected only once. For d of 4, light falls on steps 1,
        // 2, 3 and dark on 3, 2, 1. The second loop must draw before it moves, which also returns
        // r to its start for the full offset below.
        for (int32 i = 0; i < d - 1; i++) {
            DOffsetRect(r, dh, dv);
            FrameArc(r, -90, a + 90);
        }
        SelectHilitePen(fill, 0);
        for (int32 i = 0; i < d - 1; i++) {
            FrameArc(r, a, a + 90);
            DOffsetRect(r, -dh, -dv);
        }
    }
    DOffsetRect(r, dh * d, dv * d);
    DrawOval(r, frame, fill, 0x4200, 1);
}

void DrawUDSlider(const Rect *r, DColor frame, DColor fill, int32 orient, int32 dir) {
    Slider(r, frame, fill, orient, dir, true);
}

void DrawLRSlider(const Rect *r, DColor frame, DColor fill, int32 orient, int32 dir) {
    Slider(r, frame, fill, orient, dir, false);
}

// Draws a body with a round LED in the upper two thirds and a key in the lower third. In black and
// white the body and key are filled with fill, provided there is a frame colour, so that the frame
// lines stay visible.
void DrawLEDButt(const Rect *r, DColor frame, DColor fill, int32 flags) {
    if (RefuseEmptyRect(r, "DrawLEDButt")) return;
    const DColor c = PiccBW() && frame != kDColorNone ? fill : frame;
    DrawRect(r, frame, c, 0x4200, 1, 0);
    Rect area = *r;
    // For a height of 60 the LED area ends 20 above the bottom and, after the inset, 22 above it;
    // the key then starts two pixels below that and ends two above the bottom.
    area.bottom = Pin16(area.bottom - RectHeight(r) / 3);
    MyInsetRect(&area, 2);
    DrawRoundLED(&area, frame, fill, flags);
    Rect key = Rc(area.bottom + 2, area.left, r->bottom - 2, area.right);
    DrawRect(&key, frame, c, 0x4100, 1, 0);
    Shrink(&key);
    DrawRect(&key, frame, c, (flags & (kPiccColorFrameOnly | kPiccColorFlat)) ? 0x1100 : 0x2200, 1, 0);
}

void DrawRoundLED(const Rect *r, DColor frame, DColor fill, int32 flags) {
    Led(r, frame, fill, flags, "DrawRoundLED", DrawOval);
}

void DrawSquareLED(const Rect *r, DColor frame, DColor fill, int32 flags) {
    Led(r, frame, fill, flags, "DrawSquareLED", SquareLens);
}

// Draws a glint in the light shade of x, with hint replacing it on black-and-white drawables. The
// raised or flat bit gives the star and leaves r alone; all other flags give the arc, which
// shrinks r.
void DrawHighlights(Rect *r, DColor x, DColor hint, int32 flags) {
    if (x == kDColorNone || DEmptyRect(r)) return;
    Use(Light(x), hint);
    const int32 k = std::min(RectWidth(r), RectHeight(r)) >> 2;
    if (flags & (kPiccColorRaised | kPiccColorFlat)) {
        // A star of eight rays towards a central box.
        const int32 q = k >> 1, hc = (r->left + r->right) >> 1, vc = (r->top + r->bottom) >> 1;
        const int32 top = r->top, left = r->left, bottom = r->bottom, right = r->right;
        // Horizontal and vertical rays start two pixels inside the edge, which on the far side is
        // right - 3 as right itself is outside. In a square of 32 at the origin, k is 8 and q is
        // 4: the left ray runs from column 2 to 12, the first diagonal from 8, 8 to 12, 12.
        Line(left + 2, vc, hc - q, vc);
        Line(left + k, top + k, hc - q, vc - q);
        Line(hc, top + 2, hc, vc - q);
        Line(right - k - 1, top + k, hc + q, vc - q);
        Line(right - 3, vc, hc + q, vc);
        Line(right - k - 1, bottom - k - 1, hc + q, vc + q);
        Line(hc, bottom - 3, hc, vc + q);
        Line(left + k, bottom - k - 1, hc - q, vc + q);
        return;
    }
    // A two-pixel glint in the upper left.
    Shrink(r, k);
    FrameArc(r, -90, 90);
    // Only top and left move, so the second arc lies just inside the first and thickens the glint
    // without shifting its lower-right side.
    r->top = Pin16(r->top + 1);
    r->left = Pin16(r->left + 1);
    FrameArc(r, -90, 90);
}

// The cross is drawn whatever flags holds; only a frame colour of none leaves it out.
void DrawCheckBox(const Rect *r, DColor frame, DColor fill, int32 flags) {
    if (RefuseEmptyRect(r, "DrawCheckBox")) return;
    DrawRect(r, frame, fill, flags, 1, 0);
    if (frame == kDColorNone) return;
    Use(frame);
    Line(r->left, r->top, r->right - 1, r->bottom - 1);
    Line(r->left, r->bottom - 1, r->right - 1, r->top);
}

void DrawArrowRect(const Rect *r, DColor frame, DColor fill, int32 flags, int32 orient) {
    if (RefuseEmptyRect(r, "DrawArrowRect")) return;
    // In colour, a raised or sunken box takes its border from fill, so that the edge belongs to
    // the box, and frame is kept for the arrow.
    const DColor b = !PiccBW() && (flags & (kPiccColorSunken | kPiccColorRaised)) ? fill : frame;
    DrawRect(r, b, fill, flags, 1, 0);
    if (frame == kDColorNone) return;
    const int32 s = int16(std::min(RectWidth(r), RectHeight(r)) - 2);
    // 0.866 is the ratio of height to side in an equilateral triangle. A box 22 wide and 30 high
    // gives s of 20 and t of 17, and the two sizes change places for horizontal arrows.
    const int32 t = TruncToInt<int32>(s * 0.866);
    const bool vertical = orient & kPiccOrientVertical;
    Rect box;
    DSetRectCtr(&box, (r->left + r->right) >> 1, (r->top + r->bottom) >> 1, vertical ? s : t, vertical ? t : s);
    Point tri[4];
    if (MakeTri(&box, orient, tri)) DrawTri(tri, frame, frame, 0x8800, 0);
}

// Draws a shape with its top-right corner cut off and a folded triangle in the gap. The raised bit
// for the current kind of drawable selects a solid body; otherwise it is a ring four pixels thick
// with an open middle.
void DrawRefNum(const Rect *r, DColor frame, DColor fill, int32 flags) {
    if (RefuseEmptyRect(r, "DrawRefNum")) return;
    const bool bw = PiccBW();
    const bool solid = flags & (bw ? kPiccBWRaised : kPiccColorRaised);
    const int32 top = r->top, left = r->left, bottom = r->bottom, right = r->right;
    // The cut corner is at most 10 pixels and at most half the shorter side, so it cannot take up
    // more than half of either side.
    const int32 c = std::min(10, std::min(RectWidth(r), RectHeight(r)) >> 1);
    if (fill != kDColorNone) {
        Use(fill);
        if (solid) {
            // Two rectangles cover everything except the c by c square at the top right, which is
            // left for the fold.
            const Rect a = Rc(top, left, bottom, right - c), b = Rc(top + c, right - c, bottom, right);
            DPaintRect(&a);
            DPaintRect(&b);
        } else {
            const Rect bands[4] = {Rc(top, left, bottom, left + 4), Rc(bottom - 4, left, bottom, right),
                                   Rc(top + c, right - 4, bottom, right), Rc(top, left, top + 4, right - c)};
            for (const Rect &band : bands) DPaintRect(&band);
        }
    }
    if (frame != kDColorNone) {
        DColor light, dark;
        Hilites(frame, &light, &dark);
        Use(light);
        // MLine goes vertically first, so this one call draws up the left edge and then along the
        // top as far as the cut. The dark call starts at the right for the same reason: down, then
        // along the bottom.
        MLine(left, bottom - 1, right - c, top);
        if (solid) {
            Use(dark);
            MLine(right - 1, top + c, left, bottom - 1);
        } else {
            // The inner edge of the ring takes the opposite shades, light at the right and bottom
            // and dark at the left and top, so that the ring looks raised around its opening.
            MLine(right - 5, top + c, left + 4, bottom - 5);
            Use(dark);
            MLine(right - 1, top + c, left, bottom - 1);
            MLine(left + 4, bottom - 5, right - c, top + 4);
        }
        Use(frame);
        // The light and dark lines meet at the lower-left corner, so it is set last in the plain
        // frame colour.
        DSetPixel(left, bottom - 1);
    }
    Point fold[4];
    const Rect corner = Rc(top, right - c, top + c, right);
    if (MakeRightTri(&corner, kPiccLeft, fold)) DrawTri(fold, frame, fill, 0x4200, 0);
}

// Draws a page with a folded top-right corner. In flat mode the page is painted in frame while the
// flap keeps fill, so the fold remains visible.
void DrawDocument(const Rect *r, DColor frame, DColor fill, int32 flags) {
    if (RefuseEmptyRect(r, "DrawDocument")) return;
    const int32 top = r->top, left = r->left, bottom = r->bottom, right = r->right;
    const int32 c = std::min(10, std::min(RectWidth(r), RectHeight(r)) >> 1), x = right - c - 1;
    const Point flap[4] = {Pt(top, x), Pt(top + c, right - 1), Pt(top + c, x), Pt(top, x)};
    Use(fill);
    DPaintPoly(flap, 3, 0);
    const Point page[7] = {Pt(top, x),       Pt(top, left),         Pt(bottom - 1, left), Pt(bottom - 1, right - 1),
                           Pt(top + c, right - 1), Pt(top + c, x), Pt(top, x)};
    Use((flags & (PiccBW() ? kPiccBWFlat : kPiccColorFlat)) ? frame : fill);
    DPaintPoly(page, 6, 1);
    // The points trace the flap as a triangle first, return to its top and go round the page, so
    // one polyline of seven segments draws everything. It ends on the flap's right corner, which
    // closes the page.
    const Point outline[8] = {Pt(top, x),           Pt(top + c, right - 1), Pt(top + c, x),
                              Pt(top, x),           Pt(top, left),          Pt(bottom - 1, left),
                              Pt(bottom - 1, right - 1), Pt(top + c, right - 1)};
    Use(frame);
    DPolyLine(outline, 7);
}

// Draws two squares in opposite corners joined by a line. Flat mode paints them solid in frame and
// ignores fill.
void DrawPathGlyph(const Rect *r, DColor frame, DColor fill, int32 flags) {
    if (RefuseEmptyRect(r, "DrawPathGlyph")) return;
    // The extra pixel makes the squares overlap slightly when r is square: for 16 by 16, s is 9
    // and they span 0 to 9 and 7 to 16.
    const int32 s = (std::min(RectHeight(r), RectWidth(r)) >> 1) + 1;
    const Rect a = Rc(r->top, r->left, r->top + s, r->left + s);
    const Rect b = Rc(r->bottom - s, r->right - s, r->bottom, r->right);
    if (flags & (PiccBW() ? kPiccBWFlat : kPiccColorFlat)) {
        if (frame == kDColorNone) return;
        Use(frame);
        DPaintRect(&a);
        DPaintRect(&b);
    } else {
        if (fill != kDColorNone) {
            Use(fill);
            DPaintRect(&a);
            DPaintRect(&b);
        }
        if (frame == kDColorNone) return;
        Use(frame);
        DFrameRect(&a);
        DFrameRect(&b);
    }
    Line(a.right - (s >> 1), a.bottom - 1, b.left + (s >> 1), b.top);
}

// The glyph keeps its fixed size of 7 by 8 pixels; the rectangle only supplies the centre.
void DrawTagGlyph(const Rect *r, DColor frame, DColor fill, int32 flags) {
    if (frame == kDColorNone || RefuseEmptyRect(r, "DrawTagGlyph")) return;
    const int32 hc = (r->left + r->right) >> 1, vc = (r->top + r->bottom) >> 1;
    // Rows from vc - 4 down, columns from hc - 3: X the frame colour, o an
    // accent.
    static const char *const kRows[8] = {"  XXX  ", " XXoXX ", "   X   ", "X  X  X",
                                         "XX X XX", "XoXXXoX", "XX   XX", "X     X"};
    Use(frame);
    for (int32 row = 0; row < 8; row++)
        for (int32 col = 0; col < 7; col++)
            if (kRows[row][col] == 'X') DSetPixel(hc - 3 + col, vc - 4 + row);
    // This is a comparison for equality, not a bit test: any additional flag gives the accents the
    // frame colour, and they merge with the rest.
    const DColor accent = flags == kPiccBWFrameOnly ? fill : frame;
    if (accent == kDColorNone) return;
    Use(accent);
    for (int32 row = 0; row < 8; row++)
        for (int32 col = 0; col < 7; col++)
            if (kRows[row][col] == 'o') DSetPixel(hc - 3 + col, vc - 4 + row);
}

void DrawDlgButton(const Rect *r, int32 state) {
    const bool bw = PiccBW();
    DrawRect(r, bw ? kBlack : kDialogGrey, bw ? kWhite : kDialogGrey, state == 1 || state == 3 ? 0x101100 : 0x102200, 2,
             0);
}

// Draws a button with an arrow box 11 wide and 6 high. Between 0 and 100 the box spans 44 to 55
// when centred, otherwise 84 to 95, five pixels from the right edge.
void DrawDlgRing(const Rect *r, int32 centred) {
    if (DEmptyRect(r)) return;
    const bool bw = PiccBW();
    DrawRect(r, bw ? kBlack : kDialogGrey, bw ? kWhite : kDialogGrey, 0x102200, 1, 0);
    Rect box;
    box.right = Pin16(centred ? ((r->left + r->right) >> 1) + 5 : r->right - 5);
    box.left = Pin16(box.right - 11);
    box.top = Pin16((r->top + r->bottom - 6) >> 1);
    box.bottom = Pin16(box.top + 6);
    DrawTriInRect(&box, kBlack, kBlack, 0xC400, kPiccDown);
}

// States 1 and 2 have a thick rim, a quarter of the shorter side, while 0 and 3 have a thin one.
// States 2 and 3 add a second oval one pixel inside.
void DrawDlgRadio(const Rect *r, int32 state) {
    if (RefuseEmptyRect(r, "Drawdlg radio")) return;
    if (state == 0 || state == 3) DrawOval(r, kBlack, kWhite, 0x4400, 1);
    else DrawOvalFrame(r, kBlack, kWhite, 0x8C00, std::min(RectWidth(r), RectHeight(r)) >> 2);
    if (state == 2 || state == 3) {
        Rect inner = *r;
        Shrink(&inner);
        DrawOval(&inner, kBlack, kDColorNone, 0x4400, 1);
    }
}

// State 1 adds a cross, state 3 a second frame, and state 2 both; any other state leaves the plain
// box. The cross is drawn before box is shrunk for the inner frame, so it reaches the outer
// corners.
void DrawDlgCheckBox(const Rect *r, int32 state) {
    if (!r || DEmptyRect(r)) return;
    Rect box = *r;
    box.bottom = Pin16(box.bottom - 1);
    box.right = Pin16(box.right - 1);
    Use(kWhite);
    DPaintRect(&box);
    Use(kBlack);
    DFrameRect(&box);
    if (state == 1 || state == 2) {
        Line(box.left, box.top, box.right - 1, box.bottom - 1);
        Line(box.left, box.bottom - 1, box.right - 1, box.top);
    }
    if (state == 2 || state == 3) {
        Shrink(&box);
        DFrameRect(&box);
    }
}

// Draws one of four button styles with a down arrow in the middle. An unknown mode returns before
// anything is drawn.
void DrawComboButton(const Rect *r, DColor frame, DColor fill, int32 mode) {
    if (DEmptyRect(r)) return;
    const bool small = mode == 0x400 || mode == 0x800;
    const int32 f = small ? 4 : 5, e = small ? 2 : 4;
    // The arrow box is 4 or 5 pixels high, centred vertically: in a button 20 high with f of 5 it
    // covers 7 to 12.
    const int32 boxTop = (r->top + r->bottom - f) >> 1;
    const Rect box = Rc(boxTop, r->left + e, boxTop + f, r->right - e);
    DColor arrow = frame;
    switch (mode) {
        case 0x100: DrawRect(r, frame, fill, 0x1100, 2, 0); break;
        case 0x200: DrawRect(r, frame, fill, 0x2200, 2, 0); break;
        case 0x400:
            Use(fill);
            DPaintRect(r);
            Use(frame);
            DFrameRect(r);
            break;
        case 0x800:
            Use(frame);
            DPaintRect(r);
            // This style is painted solid in frame, so the arrow switches to fill to remain
            // visible.
            arrow = fill;
            break;
        default: return;
    }
    DrawTriInRect(&box, arrow, arrow, 0xC400, kPiccDown);
}

}  // extern "C"
