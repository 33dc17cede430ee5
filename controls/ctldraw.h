// Drawing of the control classes (numerics, colour boxes, rings, strings,
// tags, paths, colour ramps, Booleans, slides and knobs) and the alarm drawing
// beneath it, which serves both the Draw methods (every part) and the blink
// phases (only the parts that change colour). Used by the controls' method
// tables (ctlservices.cpp), the value display and the blinking of controls.
#pragma once

#include "controls/ctlmethods.h"
#include "controls/paneldraw.h"
#include "graphics/drawport.h"
#include "platform/manager.h"
#include "platform/objheap.h"
#include "platform/qbrect.h"

// The full-draw flag of the alarm routines: 1 from a Draw method (every
// part), 0 from a blink phase (only the parts of the class's alarm list).
constexpr int32 kAlarmBlinkOnly = 0;
constexpr int32 kAlarmFullDraw = 1;

// The Draw methods (slot 18) of the classes above and their table.
extern "C" {
int32 StdNumODrawMethod(ObjHeap heap, int32 object, const void *value, int32 passThrough, int32 mode);
int32 StdRingODrawMethod(ObjHeap heap, int32 object, const void *value, int32 passThrough, int32 mode);
int32 StdStringODrawMethod(ObjHeap heap, int32 object, const void *value, int32 passThrough, int32 mode);
int32 StdTagODrawMethod(ObjHeap heap, int32 object, const void *value, int32 passThrough, int32 mode);
int32 StdPathODrawMethod(ObjHeap heap, int32 object, const void *value, int32 passThrough, int32 mode);
int32 StdRampODrawMethod(ObjHeap heap, int32 object, const void *value, int32 passThrough, int32 mode);
int32 StdBoolODrawMethod(ObjHeap heap, int32 object, const void *value, int32 passThrough, int32 mode);
int32 StdSlideODrawMethod(ObjHeap heap, int32 object, const void *value, int32 passThrough, int32 mode);
}
CtlMethodTable CtlDrawMethods(void);

extern "C" {
// ---- Alarm routines ----
//
// Each draws the control's parts from the last to the first, skipping hidden
// ones, handing each part the piece of value (null: what the control holds)
// it shows, through DrawAlarmPart with mode and fullDraw. Each returns 0.
int32 StdNumAlarmDraw(ObjHeap heap, int32 object, const void *value, int32 mode, int32 fullDraw);
int32 StdRingAlarmDraw(ObjHeap heap, int32 object, const void *value, int32 mode, int32 fullDraw);
int32 StdStringAlarmDraw(ObjHeap heap, int32 object, const void *value, int32 mode, int32 fullDraw);
int32 StdPathAlarmDraw(ObjHeap heap, int32 object, const void *value, int32 mode, int32 fullDraw);
int32 StdRampAlarmDraw(ObjHeap heap, int32 object, const void *value, int32 mode, int32 fullDraw);
int32 StdBoolAlarmDraw(ObjHeap heap, int32 object, const void *value, int32 mode, int32 fullDraw);
// The slide's and knob's: with firstPart (0: every part) the parts behind the
// first part of that id are left alone (23 and 31 stand for each other).
// Keeps the slide's background copy at the port's depth and refreshes it
// when stale; clears kSlideBackgroundStale.
int32 SlideImmDraw(ObjHeap heap, int32 slide, const void *value, int32 firstPart, int32 mode, int32 fullDraw);

// Draws one part by the alarm rule: in a full draw, or in a mode other than
// 1 and 2, oDraw of the part in the mode when partID is in the control's
// alarm list, else in mode 4; in a blink-only redraw only a part of the
// alarm list is drawn. Returns 1 when the part was drawn, else 0.
int32 DrawAlarmPart(ObjHeap heap, int32 object, const void *data, int32 part, int32 partID, int32 mode,
                    int32 fullDraw);
// The mode DrawAlarmPart would draw partID in; 0 when it would skip it.
int32 AlarmPartMode(ObjHeap heap, int32 object, int32 partID, int32 mode, int32 fullDraw);
// 1 when partID is in the alarm list of the object's class; 0 otherwise,
// also for a class without a list (a broken invariant for a class that
// never blinks is reported).
int32 IfPartInAlarmList(ObjHeap heap, int32 object, int32 partID);
// 1 when the slide part's partOrd is the slide's active thumb, else 0.
int32 IfSlidePartBlinks(ObjHeap heap, int32 slide, int32 part);

// ---- Rings ----

// 1 when ring item `item`, pinned to the items that exist, is disabled;
// 0 otherwise and for a ring without items. A ring without an item table is
// a broken invariant (reported; 0).
int32 RingItemDisabled(ObjHeap heap, int32 ring, int32 item);
// Veils part (its rectangle inset by 1) in grey over its background colour,
// or the panel's when that is none, when item (read as unsigned 16 bits) is
// disabled.
void RingGrayOutItem(ObjHeap heap, int32 ring, int32 part, int32 item);
// The item index a ring value shows: signed integer types pin negatives to
// 0 and give -1 above 65535; every other type gives -1 outside 0..65535
// (NaN included). 0 for a null value.
int32 RingItemIndex(ObjHeap heap, int32 ring, const void *value);

// ---- Paths ----

// Shows the path (*pathHandle, a path handle; null or a null handle: the empty
// path) in the text part. With draw set the part is drawn (by the alarm
// rule, part id 11); otherwise the text is displayed in place, and a text
// part that sizes itself to its text re-sizes the path around it. A path
// that cannot be rendered shows "?" and the error number.
// Returns: 0; the text display's reply when it is displayed in place.
int32 StdPathTxtImmDraw(ObjHeap heap, int32 path, int32 textPart, const void *pathHandle, int32 draw, int32 mode,
                        int32 fullDraw);

// ---- Booleans ----

// The bytes of a Boolean control's value: 2 for the old two-byte Boolean
// type (true in bit 0x8000), else 1 (true when non-zero).
int32 CtlBoolValueSize(ObjHeap heap, int32 control);
// Whether the Boolean value at value, of the control's type, is true.
bool CtlBoolTrue(ObjHeap heap, int32 control, const void *value);
// Stores on as a value of the control's type at value.
void CtlBoolStore(ObjHeap heap, int32 control, void *value, bool on);

// Draws (draw set, or a multi-label of one text) or displays in place the
// Boolean's text part with frame index *frame, in black or white instead of
// its own colour when that would vanish on the button.
// Returns: 0; the in-place display's reply; 0 without text or button part
// or when the text is hidden.
int32 DrawBoolText(ObjHeap heap, int32 text, int32 button, const void *frame, int32 draw, int32 mode);
// The colour the button part's image fills its interior with.
DColor BoolTextBackColor(ObjHeap heap, int32 button);

// ---- Slides ----

// Draws one part of a slide by the alarm rule with the data it shows;
// scale and thumbs are clipped to clip when it is given.
void SlideDrawPart(ObjHeap heap, int32 slide, int32 part, const void *value, const Rect *clip, int32 mode,
                   int32 fullDraw);
// The slide's housing (part 8, 0 when none) into *housing and its rectangle
// into *r (empty without housing); r may be null.
// Returns: 1 when the slide is drawn clipped to its housing: the housing
// lies behind the scale and the scale's tick rectangle inside the housing.
int32 ClipToHousing(ObjHeap heap, int32 slide, int32 *housing, Rect *r);
}
