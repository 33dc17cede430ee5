// What the renderers of the built-in panel graphics share: the display's
// depth and black-and-white choice on the current drawable, the highlight
// and shadow shades, pen selection with the pens' fallbacks, arcs, lines
// and band sizes. Used by controls/picc*.cpp only.
#pragma once

#include "platform/manager.h"
#include "platform/qbrect.h"

#include "graphics/color.h"
#include "graphics/drawport.h"

#include "controls/picc.h"

namespace picc {

// The current drawable's depth, 0 when none is current.
inline int32 Depth() { return gQBDrawable ? DGetDepth() : 0; }
// A depth the palette knows (DColorToIndex) for what a drawable answers:
// 1 for none or less, 4 for 5 to 7, 8 for 9 to 15, 24 beyond 16.
int32 PaletteDepth(int32 depth);
// The palette colour a colour is drawn with at the current depth.
DColor PaletteColour(DColor c, int32 depth);

// The light and dark border shades of c at the current drawable's depth:
// none for none; the fixed grays 0xE4E4E4 and 0x666666 at depth 4; each
// channel halved plus 0x80 and halved deeper; black below 4.
void Hilites(DColor c, DColor *light, DColor *dark);
inline DColor Light(DColor c) {
    DColor l, d;
    Hilites(c, &l, &d);
    return l;
}
inline DColor Dark(DColor c) {
    DColor l, d;
    Hilites(c, &l, &d);
    return d;
}

// The normal pen in c; hint stands for it on black-and-white drawables
// (by default c itself).
inline void Use(DColor c) { DSelectNormPen(c, c); }
inline void Use(DColor c, DColor hint) { DSelectNormPen(c, hint); }
// The black-and-white shading pen (black on white on such drawables); the
// normal pen in black when it does not exist.
void UseGray();
// A pattern pen with black-and-white colours fore and back; the normal pen
// in fallback when the pen does not exist.
void UsePattern(int32 pen, DColor fallback, DColor bwFore, DColor bwBack);

// Arcs in the drawing layer's convention: whole degrees clockwise from 12
// o'clock, the start brought into 0..359 here.
void FrameArc(const Rect *r, int32 start, int32 extent);
void PaintArc(const Rect *r, int32 start, int32 extent);
// The angle from the centre of r to its top-right corner in whole degrees,
// truncated; 45 when r has no height.
int32 DiagonalAngle(const Rect *r);

// Moves to (h1, v1) and draws to (h2, v2): straight, or vertically first
// then horizontally (a Manhattan line).
inline void Line(int32 h1, int32 v1, int32 h2, int32 v2) {
    DMoveTo(h1, v1);
    DLineTo(h2, v2);
}
inline void MLine(int32 h1, int32 v1, int32 h2, int32 v2) {
    DMoveTo(h1, v1);
    DMHLineTo(h2, v2, 1);
}

// The grow and shrink of a rectangle by one step on every side.
inline void Grow(Rect *r, int32 n = 1) { DInsetRect(r, -n, -n); }
inline void Shrink(Rect *r, int32 n = 1) { DInsetRect(r, n, n); }

// How many times x can be halved before it drops below 2.
int32 Halvings(int32 x);
// A band length of n >> shift, at least least; a shift below 0 (a caller
// one level down from a size of 0) gives least, as does one of 31 or more.
int32 BandOf(int32 n, int32 shift, int32 least);

// The HLS parts of a colour.
struct HLS {
    float h, l, s;
};
inline HLS ToHLS(DColor c) {
    HLS x;
    rgb2hls(c, &x.h, &x.l, &x.s);
    return x;
}
inline DColor FromHLS(const HLS &x) {
    DColor c;
    hls2rgb(x.h, x.l, x.s, &c);
    return c;
}

}  // namespace picc
