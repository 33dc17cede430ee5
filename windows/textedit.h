// The text-edit engine: the text manager's start-up and shut-down, the
// keyboard focus of a text record (activation, suspension), the blinking
// caret and the selection highlight, the drag caret shown while something is
// dragged over a text, the part test for the cursor, cutting and inserting.
// String controls, list items and dialog fields route their records here; the
// shell's application start-up calls TInitText and TFinishText.
// User-interface thread only.
#pragma once

#include "platform/manager.h"
#include "platform/qbrect.h"
#include "windows/textrec.h"
#include "windows/wind.h"

// What TIdle reports under a point.
enum : int32 {
    kTIdleOutside = 0,
    kTIdleVScroll = 1,
    kTIdleHScroll = 2,
    kTIdleEditText = 3,   // the text of a selectable record
    kTIdleOtherText = 4,
};

// The blink's rhythm in milliseconds: the first toggle after a restart, and
// every later one.
constexpr int32 kTextBlinkRestart = 1000;
constexpr int32 kTextBlinkPeriod = 500;

extern "C" {
// The pen of the scroll bars (foreground 0x666666, background 0xB3B3B3,
// light grey pattern), made by TInitText; 0 before.
extern int32 gScrollPen;

// Makes the text pen (gTextPen, black pattern) and gScrollPen, the blink's
// occurrence and handler, registers the engine with the record layer and,
// when a display is open, starts the fonts (TXInitFonts).
// Returns: mgNoErr; mgErrMemFull when a pen, the occurrence or its handler
// cannot be made; the font manager's error. Nothing is left made on error.
MgErr TInitText(void);
// Stops the fonts, forgets the installed record and the drag caret and frees
// the blink's occurrence and handler.
void TFinishText(void);

// Gives the record the focus: kTextStateActive, drawn when redraw is asked,
// laid out, installed for blinking with the caret or highlight shown at once.
// Nothing for an active record.
void TActivate(TH t, int32 redraw);
// Takes the focus: with redraw the highlight is removed (left drawn with
// kTextKeepHilite) and a visible record that is transparent or has
// kTextInvalOnDeactivate has its outer rectangle invalidated in the current
// window; the blink stops. Nothing for an inactive record.
void TDeactivate(TH t, int32 redraw);
// Hides the caret and stops the blink while the record stays active
// (kTextStateSuspended); TResume shows it again and restarts the blink.
void TSuspend(TH t);
void TResume(TH t);

// The part of the record under the local point: kTIdle*.
int32 TIdle(TH t, const Point *pt);

// Shows a caret at the offset under pt in the record, drawn in window, while
// something is dragged over it; the focused record's caret is hidden
// meanwhile. TRecalcDragCaret follows the point, TRemoveDragCaret erases
// the caret and lets the focused record blink again.
void TInstallDragCaret(TH t, const Point *pt, WindHandle window);
void TRecalcDragCaret(TH t, const Point *pt);
void TRemoveDragCaret(void);
// The offset of the drag caret; -1 when none is shown.
int32 TGetDragCaretOffset(void);

// Copies the selection into the clip record (when given), deletes it, scrolls
// to the caret, redraws when asked and laid out; an active record's blink
// restarts.
void TCut(TH t, TH clip, int32 redraw);
// Inserts len bytes at the selection, replacing it, in the typing style;
// does not redraw.
// Returns: mgNoErr; mgErrMemFull (nothing inserted).
MgErr TInsert(TH t, const char *text, int32 len);
}
