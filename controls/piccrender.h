// The renderers of the built-in panel graphics: rectangles, ovals, frames,
// triangles, the control glyphs (switches, buttons, sliders, LEDs, dialog
// glyphs) and the process symbols. Used by the graphic procedures
// (controls/picc*.cpp).
//
// These are flat renderers for now (controls/renderstandin.cpp): each shape
// is painted in the fill colour and framed with one pixel in the frame
// colour; a colour of kDColorNone (0x1000000) is not painted. Bevels,
// midlines, gradients and the styles' looks come with the full renderers;
// the arguments are already those they take. An empty rectangle draws
// nothing and writes a debug line such as "DrawRect empty rect". No
// renderer changes the rectangles it is given.
#pragma once

#include "platform/manager.h"
#include "platform/qbrect.h"

#include "graphics/color.h"

#include "controls/piccgeom.h"

extern "C" {
// A rectangle: style (the word masked with 0x00F0FF00), bevel width, and the
// orientation of a midline (0 none).
void DrawRect(const Rect *r, DColor frame, DColor fill, uint32 style, int32 bevel, int32 midline);
// A frame band of the given thickness inside the rectangle or oval.
void DrawRectFrame(const Rect *r, DColor frame, DColor fill, uint32 style, int32 thickness);
void DrawOvalFrame(const Rect *r, DColor frame, DColor fill, uint32 style, int32 thickness);
void DrawOval(const Rect *r, DColor frame, DColor fill, uint32 style, int32 bevel);
void DrawRndRect(const Rect *r, DColor frame, DColor fill, uint32 style, int32 bevel);
// A rectangle with fully rounded ends across its orientation.
void DrawOblong(const Rect *r, DColor frame, DColor fill, uint32 style, int32 bevel, int32 orientation);
// The half of the oval inscribed in full on the orientation's side.
void DrawHalfOval(const Rect *full, DColor frame, DColor fill, uint32 style, int32 orientation);
void DrawShadedRect(const Rect *r, DColor frame, DColor fill, uint32 style, int32 bevel, int32 orientation);
// The triangle of the three points; lighting is the raised or lowered style
// bit the caller chose.
void DrawTri(const Point pts[3], DColor frame, DColor fill, uint32 style, uint32 lighting);
void DrawArrowRect(const Rect *r, DColor frame, DColor fill, uint32 style, int32 orientation);
void DrawCheckBox(const Rect *r, DColor frame, DColor fill, uint32 style);
void DrawUDSwitch(const Rect *r, DColor frame, DColor fill, int32 orientation);
void DrawLRSwitch(const Rect *r, DColor frame, DColor fill, int32 orientation);
void DrawToggle(const Rect *r, DColor frame, DColor fill, int32 orientation);
// colourStyle: the style word & 0xF00; bwStyle: & 0xF000.
void DrawSquarePush(const Rect *r, DColor frame, DColor fill, uint32 colourStyle, uint32 bwStyle);
void DrawRoundPush(const Rect *r, DColor frame, DColor fill, uint32 colourStyle, uint32 bwStyle);
void DrawUDSlider(const Rect *r, DColor frame, DColor fill, int32 orientation, uint32 bwStyle);
void DrawLRSlider(const Rect *r, DColor frame, DColor fill, int32 orientation, uint32 bwStyle);
void DrawLEDButt(const Rect *r, DColor frame, DColor fill, uint32 style);
void DrawRoundLED(const Rect *r, DColor frame, DColor fill, uint32 style);
void DrawSquareLED(const Rect *r, DColor frame, DColor fill, uint32 style);
void DrawRefNum(const Rect *r, DColor frame, DColor fill, uint32 style);
void DrawDocument(const Rect *r, DColor frame, DColor fill, uint32 style);
void DrawPathGlyph(const Rect *r, DColor frame, DColor fill, uint32 style);
void DrawTagGlyph(const Rect *r, DColor frame, DColor fill, uint32 style);
void DrawKnob(const Rect *r, DColor frame, DColor fill);
// The diamond through the middles of r's edges; styleWord is the whole word.
void DrawDiamond(const Rect *r, DColor frame, DColor fill, uint32 styleWord);
void DrawComboButton(const Rect *r, DColor frame, DColor fill, uint32 styleWord);
// The dialog glyphs, black on white; the variant (styleWord & 0xFF, 0-3)
// selects the state.
void DrawDlgRadio(const Rect *r, uint32 styleWord);
void DrawDlgCheckBox(const Rect *r, uint32 styleWord);
void DrawDlgButton(const Rect *r, uint32 styleWord);
void DrawDlgRing(const Rect *r, uint32 styleWord);

// The process symbols, from the parts their builders made (piccgeom.h).
void DrawValve(DColor frame, DColor fill, int32 orientation, int32 kind, uint32 style, const SymbolParts *parts);
void DrawTee(const Rect *r, DColor frame, DColor fill, int32 orientation, uint32 style, const SymbolParts *parts);
void DrawPipe(const Rect *r, DColor frame, DColor fill, int32 orientation, uint32 style, const SymbolParts *parts);
void DrawElbow(const Rect *r, DColor frame, DColor fill, int32 orientation, uint32 style, const SymbolParts *parts);
void DrawPumpPoly(DColor frame, DColor fill, uint32 style, const SymbolParts *parts);
void DrawMotor(const Rect *r, DColor frame, DColor fill, uint32 style, const SymbolParts *parts);
void DrawHopper(DColor frame, DColor fill, uint32 style, const SymbolParts *parts);
void DrawBin(DColor frame, DColor fill, const SymbolParts *parts, uint32 style);
}
