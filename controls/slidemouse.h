// Mouse and Doit of slides, knobs and colour ramps: thumbs tracked along
// the scale (or needles turned around it), stepping by the arrows and the
// Up and Down keys, Tab through the thumbs' digital displays, text labels
// of the scale, a ramp's value picked on its colour band; the thumb
// routines and the colours of colour scales. Registered by
// CtlInstallServices, with the thumbs of the panel objects given to the
// drawing and the value display.
#pragma once

#include "controls/ctlmethods.h"
#include "graphics/color.h"
#include "objects/actionrec.h"
#include "objects/objpath.h"
#include "objects/fpobject.h"
#include "platform/manager.h"
#include "platform/objheap.h"

// Slide and knob flags read here: the scale shows text labels (the value is
// a label's index). Tank fills: kSlideTankFills (objects/fpobject.h).
constexpr uint32 kSlideTextLabels = 0x100000;
// A colour scale's flag: colours step from marker to marker (no blend); its
// colours come from the owner's colour table.
constexpr uint32 kScaleStepColors = 0x80000;
constexpr uint32 kScaleColorTable = 0x100000;

extern "C" {
int32 StdSlideOMouseMethod(ObjHeap heap, int32 slide, PanelEvent *event, PathSeg *seg, ActionRec *rec);
int32 StdKnobOMouseMethod(ObjHeap heap, int32 knob, PanelEvent *event, PathSeg *seg, ActionRec *rec);
int32 StdSlideODoitMethod(ObjHeap heap, int32 slide, PathSeg *seg, int32 action, ActionRec *rec);
int32 StdRampOMouseMethod(ObjHeap heap, int32 ramp, PanelEvent *event, PathSeg *seg, ActionRec *rec);
int32 StdRampODoitMethod(ObjHeap heap, int32 ramp, PathSeg *seg, int32 action, ActionRec *rec);

// The knob's needle length from its needle (part 23, thumb): the height of
// a needle at most 1 wide, the width of one at most 1 high, else the
// diagonal truncated; the housing then asks again whether it can be redrawn
// in place.
void KnobNeedleSize(ObjHeap heap, int32 knob, int32 thumb);
// The number of the slide's values: its cluster's elements, else 1.
int32 HowManyThumbs(ObjHeap heap, int32 slide);
// Makes thumb (pinned to the slide's thumbs) the active one and invalidates
// the old and new thumbs (inside the housing); while the slide blinks the
// old thumb's digital display and fill too.
void MakeThumbActive(ObjHeap heap, int32 slide, int32 thumb);
// Gives the digital display of thumb the keyboard focus (all its text
// selected) and makes the thumb active; with highlight the slide's focus
// highlight is redrawn.
// Returns: reply with 0x1; without 0x800 once the display took the focus.
int32 InstallSlideDigDisp(ObjHeap heap, int32 slide, int32 thumb, int32 reply, PathSeg *seg, ActionRec *rec,
                          int32 highlight);
// The colour of value on a colour scale (its markers sorted by value): the
// low colour below the first marker, the high colour above the last (the
// last marker's own for its exact value), between two markers their blend
// (or the lower one's colour with kScaleStepColors). A scale without
// markers answers its low colour.
DColor GetColorForRamp(ObjHeap heap, int32 scale, float64 value);
// The blend of colours a and b for value between va and vb: each of red
// and green a's plus the truncated share of the difference, blue the
// truncated blend; a's colour when va equals vb.
DColor InterpolateRampColor(DColor a, DColor b, float64 va, float64 vb, float64 value);
// Paints a colour band (band) of a colour scale from bottom to top, one
// rectangle per run of rows of one colour, framed. A scale with
// kScaleColorTable whose owner keeps a colour table (the ownerColorTable
// hook) is painted from that table instead (DrawRampTable). Returns: 1; 0
// for a hidden band.
int32 DrawRamp(ObjHeap heap, int32 scale, int32 band);
// Paints the band from the owner's 256-colour table, framed: without
// kScaleStepColors in 254 equal steps of value from the lower limit, step k
// in table colour k + 1 (a colour of 0x1000000 or above paints white); with
// it row by row from the bottom, a row whose value lies above k of the
// markers in table colour k (0 above none, 255 above all). Returns: 1.
int32 DrawRampTable(ObjHeap heap, int32 scale, int32 band, const uint32 *table);
}

// The methods above for the class registry.
CtlMethodTable SlideMouseMethods(void);
// Registers the slide thumbs of the panel objects with the drawing and the
// value display, and the colour of ramps with the drawing.
void CtlInstallSlideServices(void);
