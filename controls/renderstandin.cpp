// Flat renderers of the built-in panel graphics: every shape painted in the
// fill colour and framed with one pixel in the frame colour, until the full
// renderers with bevels and styles replace this file. Used by the graphic
// procedures.
#include <algorithm>
#include <cstring>

#include "controls/piccrender.h"

#include "graphics/drawport.h"

namespace {

constexpr DColor kBlack = 0x000000;
constexpr DColor kWhite = 0xFFFFFF;

// Selects the normal pen in the colour; false for kDColorNone.
bool Pen(DColor c) {
    // On false the pen keeps its previous colour, so a caller must skip the drawing that belongs
    // to it.
    if (c == kDColorNone) return false;
    DSelectNormPen(c, c);
    return true;
}

// The fill goes first, because the frame is drawn on the rectangle's own edge pixels and would
// otherwise be painted over. Either colour may be kDColorNone, which leaves out that step.
void FlatRect(const Rect *r, DColor frame, DColor fill) {
    if (Pen(fill)) DPaintRect(r);
    if (Pen(frame)) DFrameRect(r);
}

void FlatOval(const Rect *r, DColor frame, DColor fill) {
    // A painted oval lies a pixel inside the framed one: the fill colour's
    // own frame closes the gap when there is no frame colour.
    if (Pen(fill)) {
        DPaintOval(r);
        DFrameOval(r);
    }
    // Drawn last, on the same outline as the fill colour's frame, which it replaces.
    if (Pen(frame)) DFrameOval(r);
}

// corner serves as both the width and the height of the rounding. The fill is painted and framed
// in its own colour, as in FlatOval.
void FlatRoundRect(const Rect *r, DColor frame, DColor fill, int32 corner) {
    if (Pen(fill)) {
        DPaintRoundRect(r, corner, corner);
        DFrameRoundRect(r, corner, corner);
    }
    if (Pen(frame)) DFrameRoundRect(r, corner, corner);
}

// A polygon of n pixels, painted with its edges as PtInPoly counts them.
void FlatPoly(const Point *pts, int32 n, DColor frame, DColor fill) {
    // The limit keeps the copy below within closed, which has room for one point more than the
    // largest polygon.
    n = std::min(n, kSymbolPolyPoints);
    if (n < 1) return;
    // DrawPolys takes an array of point counts; with a single polygon the address of n serves as
    // that array.
    if (Pen(fill)) DrawPolys(1, &n, pts);
    if (!Pen(frame)) return;
    Point closed[kSymbolPolyPoints + 1];
    std::memcpy(closed, pts, size_t(n) * sizeof(Point));
    // DPolyLine joins successive points only, so the first point is repeated to draw the last
    // edge: a triangle is passed as four points.
    closed[n] = closed[0];
    DPolyLine(closed, n);
}

// Rectangles come first, then ovals, then polygons, so where parts overlap a later one covers the
// fill and frame of an earlier one. Null parts draw nothing.
void FlatParts(const SymbolParts *parts, DColor frame, DColor fill) {
    if (!parts) return;
    for (int32 i = 0; i < parts->nRects; i++) FlatRect(&parts->rects[i], frame, fill);
    for (int32 i = 0; i < parts->nOvals; i++) FlatOval(&parts->ovals[i], frame, fill);
    for (int32 i = 0; i < parts->nPolys; i++) FlatPoly(parts->polys[i], parts->polyCounts[i], frame, fill);
}

// who is the name of the public function, handed on to RefuseEmptyRect; when that answers true,
// nothing is drawn.
void RectShape(const Rect *r, DColor frame, DColor fill, const char *who) {
    if (!RefuseEmptyRect(r, who)) FlatRect(r, frame, fill);
}

void OvalShape(const Rect *r, DColor frame, DColor fill, const char *who) {
    if (!RefuseEmptyRect(r, who)) FlatOval(r, frame, fill);
}

// A band of the given thickness inside r: painted in the fill colour, its
// outer and inner edges framed.
void FrameBand(const Rect *r, DColor frame, DColor fill, int32 thickness, bool oval) {
    // A thickness of 0 or less still gives a band of one pixel.
    thickness = std::max(thickness, 1);
    Rect inner = *r;
    DInsetRect(&inner, thickness, thickness);
    if (Pen(fill)) {
        // The band is built from nested one-pixel frames. Thickness 3 fills insets 0, 1 and 2; the
        // frame colour then goes over inset 0 and onto inset 3. In a 10 by 10 rectangle with
        // thickness 8, the loop stops at inset 5, where the ring is empty.
        for (int32 i = 0; i < thickness; i++) {
            Rect ring = *r;
            DInsetRect(&ring, i, i);
            if (DEmptyRect(&ring)) break;
            if (oval) {
                DFrameOval(&ring);
            } else {
                DFrameRect(&ring);
            }
        }
    }
    if (Pen(frame)) {
        if (oval) {
            DFrameOval(r);
            // A band too thick for the rectangle leaves no inner edge, so only the outer one is
            // framed.
            if (!DEmptyRect(&inner)) DFrameOval(&inner);
        } else {
            DFrameRect(r);
            if (!DEmptyRect(&inner)) DFrameRect(&inner);
        }
    }
}

}  // namespace

extern "C" {

// The unnamed arguments keep the signature the callers use and have no effect on the picture; the
// same holds for the other shapes below.
void DrawRect(const Rect *r, DColor frame, DColor fill, uint32, int32, int32) {
    RectShape(r, frame, fill, "DrawRect");
}

void DrawRectFrame(const Rect *r, DColor frame, DColor fill, uint32, int32 thickness) {
    if (!RefuseEmptyRect(r, "DrawRectFrame")) FrameBand(r, frame, fill, thickness, false);
}

void DrawOvalFrame(const Rect *r, DColor frame, DColor fill, uint32, int32 thickness) {
    if (!RefuseEmptyRect(r, "DrawOvalFrame")) FrameBand(r, frame, fill, thickness, true);
}

void DrawOval(const Rect *r, DColor frame, DColor fill, uint32, int32) { OvalShape(r, frame, fill, "DrawOval"); }

void DrawRndRect(const Rect *r, DColor frame, DColor fill, uint32, int32) {
    if (RefuseEmptyRect(r, "DrawRndRect")) return;
    // Half the shorter side: a rectangle of 40 by 20 gets corner 10.
    FlatRoundRect(r, frame, fill, std::min(RectWidth(r), RectHeight(r)) / 2);
}

void DrawOblong(const Rect *r, DColor frame, DColor fill, uint32, int32, int32) {
    if (RefuseEmptyRect(r, "DrawOblong")) return;
    // The whole shorter side, so the same 40 by 20 rectangle gets corner 20 and looks rounder than
    // in DrawRndRect.
    FlatRoundRect(r, frame, fill, std::min(RectWidth(r), RectHeight(r)));
}

// full bounds the whole oval, of which one half is drawn; a caller must not pass the bounds of the
// visible half.
void DrawHalfOval(const Rect *full, DColor frame, DColor fill, uint32, int32 orientation) {
    if (RefuseEmptyRect(full, "DrawHalfOval")) return;
    // Angles from twelve o'clock, clockwise.
    const int32 start = (orientation & kPiccOrientLeft)    ? 180
                        : (orientation & kPiccOrientRight) ? 0
                        : (orientation & kPiccOrientUp)    ? 270
                                                           : 90;
    if (Pen(fill)) {
        // Painted and then framed in the fill colour, for the same reason as in FlatOval.
        DPaintArc(full, start, 180);
        DFrameArc(full, start, 180);
    }
    if (Pen(frame)) DFrameArc(full, start, 180);
}

void DrawShadedRect(const Rect *r, DColor frame, DColor fill, uint32, int32, int32) {
    RectShape(r, frame, fill, "DrawShadedRect");
}

void DrawTri(const Point pts[3], DColor frame, DColor fill, uint32, uint32) {
    // There is no rectangle to refuse here, so only null points are turned away.
    if (pts) FlatPoly(pts, 3, frame, fill);
}

void DrawArrowRect(const Rect *r, DColor frame, DColor fill, uint32, int32) {
    RectShape(r, frame, fill, "DrawArrowRect");
}

void DrawCheckBox(const Rect *r, DColor frame, DColor fill, uint32) { RectShape(r, frame, fill, "DrawCheckBox"); }

void DrawUDSwitch(const Rect *r, DColor frame, DColor fill, int32) { RectShape(r, frame, fill, "DrawUDSwitch"); }

void DrawLRSwitch(const Rect *r, DColor frame, DColor fill, int32) { RectShape(r, frame, fill, "DrawLRSwitch"); }

void DrawToggle(const Rect *r, DColor frame, DColor fill, int32) { RectShape(r, frame, fill, "DrawToggle"); }

void DrawSquarePush(const Rect *r, DColor frame, DColor fill, uint32, uint32) {
    RectShape(r, frame, fill, "DrawSquarePush");
}

void DrawRoundPush(const Rect *r, DColor frame, DColor fill, uint32, uint32) {
    OvalShape(r, frame, fill, "DrawRoundPush");
}

void DrawUDSlider(const Rect *r, DColor frame, DColor fill, int32, uint32) {
    RectShape(r, frame, fill, "DrawUDSlider");
}

void DrawLRSlider(const Rect *r, DColor frame, DColor fill, int32, uint32) {
    RectShape(r, frame, fill, "DrawLRSlider");
}

void DrawLEDButt(const Rect *r, DColor frame, DColor fill, uint32) { RectShape(r, frame, fill, "DrawLEDButt"); }

void DrawRoundLED(const Rect *r, DColor frame, DColor fill, uint32) { OvalShape(r, frame, fill, "DrawRoundLED"); }

void DrawSquareLED(const Rect *r, DColor frame, DColor fill, uint32) {
    RectShape(r, frame, fill, "DrawSquareLED");
}

void DrawRefNum(const Rect *r, DColor frame, DColor fill, uint32) { RectShape(r, frame, fill, "DrawRefNum"); }

void DrawDocument(const Rect *r, DColor frame, DColor fill, uint32) { RectShape(r, frame, fill, "DrawDocument"); }

void DrawPathGlyph(const Rect *r, DColor frame, DColor fill, uint32) {
    RectShape(r, frame, fill, "DrawPathGlyph");
}

void DrawTagGlyph(const Rect *r, DColor frame, DColor fill, uint32) { RectShape(r, frame, fill, "DrawTagGlyph"); }

void DrawKnob(const Rect *r, DColor frame, DColor fill) { OvalShape(r, frame, fill, "DrawKnob"); }

void DrawDiamond(const Rect *r, DColor frame, DColor fill, uint32) {
    if (RefuseEmptyRect(r, "DrawDiamond")) return;
    // right and bottom lie one past the last pixel, hence the -1. For a rectangle from 0 to 11
    // both ways, the last pixel is 10 and the middle 5.
    const int16 b = int16(r->bottom - 1), rt = int16(r->right - 1);
    // The shift rounds down for negative sums too: -5 gives -3, where a division by 2 would give
    // -2.
    const int16 mh = int16((r->left + rt) >> 1), mv = int16((r->top + b) >> 1);
    // Points are written vertical first. They go round the outline from bottom to left, top and
    // right, because FlatPoly joins neighbours in the array; another order would cross the edges.
    const Point pts[4] = {{b, mh}, {mv, r->left}, {r->top, mh}, {mv, rt}};
    FlatPoly(pts, 4, frame, fill);
}

void DrawComboButton(const Rect *r, DColor frame, DColor fill, uint32) {
    RectShape(r, frame, fill, "DrawComboButton");
}

// The dialog shapes take no colours from the caller, so the frame is fixed to black and the fill
// to white.
void DrawDlgRadio(const Rect *r, uint32) { OvalShape(r, kBlack, kWhite, "DrawDlgRadio"); }

void DrawDlgCheckBox(const Rect *r, uint32) { RectShape(r, kBlack, kWhite, "DrawDlgCheckBox"); }

void DrawDlgButton(const Rect *r, uint32) { RectShape(r, kBlack, kWhite, "DrawDlgButton"); }

void DrawDlgRing(const Rect *r, uint32) { RectShape(r, kBlack, kWhite, "DrawDlgRing"); }

// The geometry comes from parts alone, so there is no rectangle to test.
void DrawValve(DColor frame, DColor fill, int32, int32, uint32, const SymbolParts *parts) {
    FlatParts(parts, frame, fill);
}

void DrawTee(const Rect *r, DColor frame, DColor fill, int32, uint32, const SymbolParts *parts) {
    // The rectangle only decides whether to draw at all; the parts keep their own coordinates and
    // are not fitted to it.
    if (!RefuseEmptyRect(r, "DrawTee")) FlatParts(parts, frame, fill);
}

void DrawPipe(const Rect *r, DColor frame, DColor fill, int32, uint32, const SymbolParts *parts) {
    if (!RefuseEmptyRect(r, "DrawPipe")) FlatParts(parts, frame, fill);
}

void DrawElbow(const Rect *r, DColor frame, DColor fill, int32, uint32, const SymbolParts *parts) {
    if (!RefuseEmptyRect(r, "DrawElbow")) FlatParts(parts, frame, fill);
}

void DrawPumpPoly(DColor frame, DColor fill, uint32, const SymbolParts *parts) { FlatParts(parts, frame, fill); }

void DrawMotor(const Rect *r, DColor frame, DColor fill, uint32, const SymbolParts *parts) {
    if (!RefuseEmptyRect(r, "DrawMotor")) FlatParts(parts, frame, fill);
}

void DrawHopper(DColor frame, DColor fill, uint32, const SymbolParts *parts) { FlatParts(parts, frame, fill); }

// Here parts comes before the unused last argument, unlike in DrawHopper and DrawPumpPoly.
void DrawBin(DColor frame, DColor fill, const SymbolParts *parts, uint32) { FlatParts(parts, frame, fill); }

}  // extern "C"
