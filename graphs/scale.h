// The scale class (class Scale): its drawing, actions, data pointer and the
// hit test of its ticks and labels. Registered by GraphInstallServices;
// the mouse of scales and the graphs' own scale handling call the hit test.
#pragma once

#include "objects/actionrec.h"
#include "objects/dispatch.h"
#include "objects/objpath.h"
#include "platform/manager.h"
#include "platform/objheap.h"
#include "platform/qbrect.h"
#include "platform/qbstring.h"

// The scale's two out-of-range colour boxes (colour scales) and its ramp.
constexpr int32 kPartScaleRamp = 69;
// The group of a scale's path segment, and the kind of pop-up menu a scale
// builds (its own items, without those of the control that owns it).
constexpr uint32 kDPGroupScale = FourCC("SCLE");
// The cursors over a scale's major ticks, which drag its spacing or a
// marker: on a round, a horizontal and a vertical scale.
constexpr int32 kCursorScaleRound = 64;
constexpr int32 kCursorScaleHorizontal = 46;
constexpr int32 kCursorScaleVertical = 47;

extern "C" {
// The Draw method: nothing for a hidden scale or one outside the area to
// draw; else its parts back to front (label and ticks excepted), the arc of
// a round scale whose limit ticks are lines, then each tick and shown label
// at its position, a label of a disabled ring item veiled in the panel's
// background colour. value: the ring-text list that labels the scale, or
// null. Returns 0.
int32 ScaleODrawMethod(ObjHeap heap, int32 scale, const void *value, int32 passThrough, int32 mode);
// The Doit method: the scale's pop-up item (the scale itself), a typed
// label (a limit, the increment, a marker or a ring text), tracking and
// colour changes of its parts. Tracking (kActTrack) on a label or tick
// drags it (ScaleTrackMarker): a ring-text label names the ring text under
// the mouse in rec->scaleLabel, a tick or marker keeps its moving label
// index in the path's next segment. A label edit that the action ends
// clears the scale's label under edit.
// Returns: the reply bits (0x80: the scale was laid out again).
int32 ScaleODoitMethod(ObjHeap heap, int32 scale, PathSeg *seg, int32 action, ActionRec *rec);
// The Mouse method: a point inside the scale's bounds is tested against its
// ticks and labels (ScaleHitTest); the label or tick hit, or another part
// (ramp, colour boxes), answers. A click on a label starts its text edit (a
// ring-text scale's label is dragged along the ring instead); a click on a
// major tick drags the spacing or the marker (kActTrack through the Doit
// method, the path's label segment naming the label index). A hit that no
// part takes ends the path at the scale, and a pop-up click there builds the
// scale's own menu (kDPGroupScale, the record's scaleLabel the label hit)
// unless the scale has kFPObjNoPopUp or is not interactive.
// Returns: the tracking code; kTrackMiss outside the scale.
// Side effects: the scale's label under edit follows a click on a label and
// is cleared by any other click.
int32 ScaleOMouseMethod(ObjHeap heap, int32 scale, PanelEvent *event, PathSeg *seg, ActionRec *rec);
// The DataPtr method: for the colour boxes (parts 8012, 8013) the address
// of the colour each shows (the box at the smaller pixel the colour beyond
// that end of the range): the record's low or high colour or, with
// kScaleColorTable, entry 0 or 255 of the owner's colour table; null for
// anything else or with out given.
void *ScaleODataPtrMethod(ObjHeap heap, int32 scale, int32 part, int32 which, UHandle *out);
// Which tick or label of the scale lies under pt: walks the positions; a
// major tick less than 3 pixels across on a straight scale is hit 1 pixel
// beside it.
// Returns: kPartScaleMarkers (the label), 40 (a major tick), 45 (a minor
// tick) with *labelIndex its position's index; 0 with *labelIndex -1.
int32 ScaleHitTest(ObjHeap heap, int32 scale, const Point *pt, CPStrHandle rings, int32 *labelIndex);
}
