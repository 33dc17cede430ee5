// Internals of the text-edit engine shared by the engine (windows/textedit.cpp),
// the font runs and clip records (windows/textruns.cpp) and the key and mouse
// handling that builds on them: the caret blink, the highlight, selection
// changes and the edits that keep the font runs right. User-interface thread
// only.
#pragma once

#include "windows/textrec.h"

extern "C" {
// ---- The caret blink and the highlight ----

// Restarts the blink of the installed record after delay milliseconds: its
// highlight is drawn when it is not, and the timer is armed when its
// selection is empty and its edit mode blinks (0x400, 0x500), else
// cancelled. Nothing when no record is installed.
void TXRestartBlink(int32 delay);
// Stops the blink; with hide, a drawn highlight of the installed record is
// toggled off first.
void TXStopBlink(int32 hide);
// The record installed for blinking, null when none.
TH TXBlinkingText(void);
// Inverts the record's highlight (a one-pixel caret for an empty selection)
// on the current port and flips kTextStateHilited.
void TXToggleHilite(TH t);
// Inverts the highlight of the range start ... end on the current port
// (nothing for an empty range); the state is left alone.
void TXHiliteRange(TH t, int32 start, int32 end);
// The selection becomes min ... max of anchor and moving, with the anchor
// side and the soft-break bits set for its ends; a drawn highlight is
// changed by inverting only what differs when the old and the new range
// share an end.
void TXChangeSelection(TH t, int32 anchor, int32 moving);
// The same change of the selection, its anchor side and its soft-break bits
// without drawing anything (the caller sees to the highlight).
void TXSetSelectionEnds(TH t, int32 anchor, int32 moving);

// ---- Edits and font runs ----

// Inserts len bytes at the selection (a non-empty selection is deleted
// first); with applyStyle the inserted bytes take the typing style. The
// selection becomes the caret after them.
// Returns: mgNoErr; mgErrMemFull (nothing inserted).
MgErr TXInsert(TH t, const char *bytes, int32 len, int32 applyStyle);
// Deletes the selection; the caret is left at its start.
void TXDeleteSelection(TH t);
// Restores the run invariants: no runs for an empty text, the first run at
// 0, increasing starts inside the text, no two neighbours of equal style, a
// single run equal to the typing style dropped.
void TXNormalizeRuns(TH t);
// The selection (or the typing style) takes the text colour.
void TXSetSelectionColour(TH t, DColor colour);
// Splits the runs at start ... end with room for k new runs before the run
// at end; a single-style text first gets one run from its typing style.
// *first gets the index of the first run of the range and *last that of the
// last new slot (the run before end). The new slots hold start end and font
// -1 for the caller to fill.
// Returns: mgNoErr; mgErrMemFull (the runs unchanged).
MgErr TXSplitRuns(TH t, int32 start, int32 end, int32 k, int32 *first, int32 *last);
// Whether two styles are equal: the same font in every aspect and the same
// colour.
bool TXSameStyle(const TextRun &a, const TextRun &b);
// Registers the engine's services with the record layer (deactivation, the
// blink after a selection change, colour changes).
void TXInstallEditServices(void);
}
