// Stand-ins for the window services that are not built yet but that the main
// loop, the window records and geometry already call: the selection with the
// text it offers to other programs.
// Each keeps the little state its callers rely on and counts its calls, so
// that tests can see the steps taken. User-interface thread only.
#pragma once

#include "platform/manager.h"
#include "platform/qbrect.h"
#include "windows/wind.h"

// Xlib's event record, named here without bringing in Xlib's macros.
union _XEvent;

// How often each stand-in was called since the last LaterStandInReset.
struct LaterStandInCalls {
    int32 selectionClear;     // WSelectionClear
    int32 selectionRequest;   // WAnswerSelectionRequest
    int32 setClipboard;       // TSetClipboard
    int32 getClipboard;       // TGetClipboard
};

extern "C" {

// The selection: whether the program owns PRIMARY. WSelectionClear clears
// it (another client took the selection). WAnswerSelectionRequest answers a
// SelectionRequest event: no selection data is held yet, so every request
// is refused with a SelectionNotify whose property is None.
extern int32 gSelectionControl;
void WSelectionClear(void);
void WAnswerSelectionRequest(const union _XEvent *request);

// The system clipboard's text. The selection protocol is not built: the text
// stays inside the program, as if it owned PRIMARY and no other program
// took it. TSetClipboard keeps a copy of the text (line ends as line feeds)
// and sets gSelectionControl; TGetClipboard resizes the AZ handle to an LStr
// of that text with the program's line ends.
// Returns: mgNoErr; mgErrArg for a null handle; mgErrMemFull; TGetClipboard
// mgErrGeneric when no text is held.
MgErr TSetClipboard(LStrHandle text);
MgErr TGetClipboard(UHandle text);

// The calls counted so far; LaterStandInReset zeroes the counts, empties
// the clipboard's text and clears gSelectionControl.
const LaterStandInCalls *LaterStandInCallsNow(void);
void LaterStandInReset(void);
}
