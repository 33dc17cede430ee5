// The renderers of the built-in panel graphics: bevelled shapes (rectangles,
// frames, ovals, rings, half ovals, rounded rectangles, oblongs, triangles,
// diamonds, midlines), control parts and glyphs (knobs, toggles, switches,
// push buttons, sliders, LEDs, check boxes, arrows, refnums, dialog parts),
// HLS-shaded rectangles, triangles, bends and joins, and the process
// symbols. Used by the graphic procedures (controls/picc*.cpp).
//
// Every renderer draws on the current drawable and takes its depth and its
// black-and-white choice from it (DGetDepth, PiccBW). flags is a PiccFlags
// word (controls/piccgeom.h); a colour kDColorNone leaves out what would be
// drawn in it. An empty rectangle draws nothing; most renderers say so with
// the debug line "<renderer> empty rect". A renderer leaves the rectangles
// it is given as they were unless noted, and the pen it selected last
// current.
#pragma once

#include "platform/manager.h"
#include "platform/qbrect.h"

#include "graphics/color.h"

#include "controls/piccgeom.h"

extern "C" {

// ---- Bevelled shapes ----

// A plain rectangle: painted in fill when more than a pixel wide and high,
// framed in frame.
void DrawFlatRect(const Rect *r, DColor frame, DColor fill);
// A rectangle with a bevel of up to width pixels (MyInsetRect) in the light
// and dark shades of frame, or nested outlines (frame only), a solid
// silhouette (flat) or gray shading on black and white; with a groove
// (DrawMidLine) across it when midOrient is not 0.
void DrawRect(const Rect *r, DColor frame, DColor fill, int32 flags, int32 width, int32 midOrient);
// A frame band of up to width pixels, its outer edge raised and its inner
// edge sunken; the inside is not drawn.
void DrawRectFrame(const Rect *r, DColor frame, DColor fill, int32 flags, int32 width);
void DrawOval(const Rect *r, DColor frame, DColor fill, int32 flags, int32 width);
// An oval ring; the inside is not drawn.
void DrawOvalFrame(const Rect *r, DColor frame, DColor fill, int32 flags, int32 width);
// The half of the oval inscribed in r that faces the orientation bit (left,
// right, up, otherwise down), with a one-pixel bevel.
void DrawHalfOval(const Rect *r, DColor frame, DColor fill, int32 flags, int32 orient);
void DrawRndRect(const Rect *r, DColor frame, DColor fill, int32 flags, int32 width);
// A rectangle with half-round ends, vertical when orient has 0xC0000 bits;
// an oval when its long side is not the longer.
void DrawOblong(const Rect *r, DColor frame, DColor fill, int32 flags, int32 width, int32 orient);
// The triangle t[0..2]; sets t[3] to t[0]. swap non-zero exchanges the
// shades of its sides.
void DrawTri(Point t[4], DColor frame, DColor fill, int32 flags, int32 swap);
// The triangle MakeTri builds in r, lit from the top left: a left-pointing
// one takes its shading from the raised bit, others from the sunken bit.
void DrawTriInRect(const Rect *r, DColor frame, DColor fill, int32 flags, int32 orient);
// A groove across the middle of r, vertical for orient 0xC0000 and
// horizontal otherwise: two lines in the shades of frame, or one line in
// frame on black and white and for frame-only and flat flags.
void DrawMidLine(const Rect *r, DColor frame, DColor fill, int32 flags, int32 orient);
// The diamond through the middles of r's edges.
void DrawDiamond(const Rect *r, DColor frame, DColor fill, int32 flags);

// ---- Control parts and glyphs ----

// A pie-shaded disc with a raised cap.
void DrawKnob(const Rect *r, DColor frame, DColor fill);
// A toggle lever over a round base, leaning towards orient (0xC0000 and
// 0x30000 stand it upright).
void DrawToggle(const Rect *r, DColor frame, DColor fill, int32 orient);
// A sunken well with a lever in its upper (state 0x40000) or lower half;
// DrawLRSwitch: left (0x10000) or right half.
void DrawUDSwitch(const Rect *r, DColor frame, DColor fill, int32 state);
void DrawLRSwitch(const Rect *r, DColor frame, DColor fill, int32 state);
// A push button: a raised housing with a cube (round: cylinder) cap pressed
// to a quarter (press 0x100), half (0x300) or none of its depth, extruded
// towards the light direction dir (0x1000 right, 0x2000 above, else
// isometric).
void DrawSquarePush(const Rect *r, DColor frame, DColor fill, int32 press, int32 dir);
void DrawRoundPush(const Rect *r, DColor frame, DColor fill, int32 press, int32 dir);
// A rectangle (an oval) extruded d pixels in direction dir.
// Side effects: *r becomes the front face, displaced from r by d.
void DrawCube(Rect *r, DColor frame, DColor fill, int32 d, int32 dir);
void DrawCyl(Rect *r, DColor frame, DColor fill, int32 d, int32 dir);
// A slide lever in the upper (orient 0x40000) or lower half of a sunken
// track, with three grip lines; DrawLRSlider: left (0x10000) or right half.
void DrawUDSlider(const Rect *r, DColor frame, DColor fill, int32 orient, int32 dir);
void DrawLRSlider(const Rect *r, DColor frame, DColor fill, int32 orient, int32 dir);
// An LED over a small key, pressed in the frame-only and flat states.
void DrawLEDButt(const Rect *r, DColor frame, DColor fill, int32 flags);
// An LED lens in a bezel, lit in the frame-only and flat states.
void DrawRoundLED(const Rect *r, DColor frame, DColor fill, int32 flags);
void DrawSquareLED(const Rect *r, DColor frame, DColor fill, int32 flags);
// The light shade of x: a star of rays (raised and flat flags) or a glint
// arc in the upper left. Nothing for x none.
// Side effects: *r is inset by the glint's size.
void DrawHighlights(Rect *r, DColor x, DColor hint, int32 flags);
void DrawCheckBox(const Rect *r, DColor frame, DColor fill, int32 flags);
void DrawArrowRect(const Rect *r, DColor frame, DColor fill, int32 flags, int32 orient);
void DrawRefNum(const Rect *r, DColor frame, DColor fill, int32 flags);
void DrawDocument(const Rect *r, DColor frame, DColor fill, int32 flags);
void DrawPathGlyph(const Rect *r, DColor frame, DColor fill, int32 flags);
// A 7 x 8 pixel tag at the centre of r; the three accents in fill when
// flags is exactly 0x4000.
void DrawTagGlyph(const Rect *r, DColor frame, DColor fill, int32 flags);
// The grey dialog parts; the state numbers 0 to 3 choose the look.
void DrawDlgButton(const Rect *r, int32 state);
void DrawDlgRing(const Rect *r, int32 centred);
void DrawDlgRadio(const Rect *r, int32 state);
void DrawDlgCheckBox(const Rect *r, int32 state);
// A combo-box button for mode 0x100, 0x200, 0x400 or 0x800; nothing for any
// other mode.
void DrawComboButton(const Rect *r, DColor frame, DColor fill, int32 mode);

// ---- HLS shading ----
// The lightness of the colours is interpolated; hue and saturation are the
// first colour's. On drawables of 8 bits or less, bands of one palette
// colour are painted as one run, half solid and half dithered towards the
// next colour. shift sets the band length to the length >> shift.

// A gradient over r from c1 to c2, up from the bottom edge (dir 0xC0000)
// or right from the left edge (0x30000); nothing for another dir.
void ShadeHLSRect(const Rect *r, DColor c1, DColor c2, int32 dir, int32 shift);
// One run of ShadeHLSRect on a palette display: its near half in palRun,
// its far half dithered between palNext and palRun.
void InterpolateHLSRect(const Rect *r, DColor palNext, DColor next, DColor palRun, DColor start, int32 dir);
// A tube: a at one side, b along the middle, c at the other side; across
// from left to right for a vertical tube (dir 0xC0000), from bottom to top
// for a horizontal one (0x30000). count - 1 is the halves' shift.
void ShadeArm(const Rect *r, DColor a, DColor b, DColor c, int32 dir, int32 count);
// A triangle made by MakeTri, filled from its apex in bands along its base
// from c1 through c2 at the middle to c3.
void ShadeHLSTri(const Point t[3], int32 orient, DColor c1, DColor c2, DColor c3, int32 shift);
// The quarter of the oval of r from startAngle over 90 degrees in
// concentric bands from outer at the rim towards inner.
void ShadeBend(const Rect *r, DColor outer, DColor inner, int32 startAngle, int32 shift);
// The square where two tubes meet, shaded in a diagonal staircase: flags
// 0x10 starts at the left edge, 0x1 at the right; 0x30000 moves the bands
// down from the top, 0xC0000 up from the bottom.
void ShadeJoin(const Rect *r, DColor c1, DColor c2, DColor c3, int32 shift, int32 flags);
// The shaded rectangle of colour displays deeper than 7 bits: two tubes in
// the shades of fill, along orient's group; nothing without a group.
// frame, flags and width are not used.
void DrawShadedRect(const Rect *r, DColor frame, DColor fill, int32 flags, int32 width, int32 orient);

// ---- Process symbols ----
// Each draws the figures its builder (piccgeom.h) computed, plain (flags
// 0x400, 0x800), shaded (0x100, 0x200 on colour displays) or in its
// black-and-white look.

void DrawPipe(const Rect *r, DColor frame, DColor fill, int32 orient, int32 flags, const Rect *body, const Rect *f1,
              const Rect *f2);
void DrawElbow(const Rect *r, DColor frame, DColor fill, int32 orient, int32 flags, int32 angle, const Point P[8],
               const Rect *oval, const Rect *f1, const Rect *f2);
void DrawTee(const Rect *r, DColor frame, DColor fill, int32 orient, int32 flags, const Point P[11], const Rect *fA,
             const Rect *fB, const Rect *fC);
void DrawValve(DColor frame, DColor fill, int32 orient, int32 style, int32 flags, const Point P[6], const Rect *act,
               const Rect *stem);
void DrawPumpPoly(DColor frame, DColor fill, int32 flags, const Rect *outlet, const Rect *casing,
                  const Point stand[4], int32 angle);
// Builds its figures with MakeMotorPoly into the given records and draws
// nothing when that refuses r.
void DrawMotor(const Rect *r, DColor frame, DColor fill, int32 flags, Point foot[4], Rect *body, Rect *capL,
               Rect *capR);
void DrawBin(DColor frame, DColor fill, const Point P[7], int32 flags);
void DrawHopper(DColor frame, DColor fill, int32 flags, const Point P[7]);
}
