// The program's clipboard toward other X clients: the PRIMARY selection,
// owned through the hidden top-level window. It offers text as STRING and a
// clipboard image as a pixmap with its colormap and colours, answers other
// clients' requests for them, and asks another owner to convert PRIMARY.
// Used by the main and tracking loops, the text records' copy and paste,
// panels copying their picture and compiled VIs (through the run-time
// table). User-interface thread only.
#pragma once

#include "platform/manager.h"

#include "graphics/image.h"

// Xlib's event record, named here without bringing in Xlib's macros.
union _XEvent;

// What the program holds to offer on PRIMARY.
enum WSelectionKind : int32 {
    kWSelectionNothing = 0,
    kWSelectionText = 1,    // offered as STRING
    kWSelectionPixmap = 2,  // offered as PIXMAP, COLORMAP, FOREGROUND and BACKGROUND
};
struct WSelectionData {
    int32 kind;            // WSelectionKind
    UHandle text;          // text: an AZ handle of the bytes, line ends as line feeds
    int32 count;           // text: its byte count
    unsigned long pixmap;  // pixmap: the X pixmap, which the selection owns
    unsigned long fore;    // pixmap: the X pixels of its foreground and background
    unsigned long back;
};

extern "C" {
// The data held and whether the program owns PRIMARY. Losing PRIMARY to
// another client only clears the flag: the data stays until replaced.
extern WSelectionData gSelectionData;
extern int32 gSelectionControl;

// Offers text (an LStr) as the selection: its bytes with their line ends
// made line feeds replace the data held, and PRIMARY is asked for at the
// time of the last input.
// Returns: mgNoErr; mgErrArg for a null handle or a negative length;
// mgErrMemFull; the line-end conversion's error (nothing changed);
// mgErrGeneric when PRIMARY is not granted (no display or top-level window,
// or another client's later claim; a debug line), the data held then
// cleared and gSelectionControl 0.
MgErr TSetClipboard(LStrHandle text);
// Asks PRIMARY's owner for STRING (RequestSelection) and puts the whole
// text, with the program's line ends, into the AZ handle as an LStr.
// Returns: mgNoErr; mgErrArg for a null handle; RequestSelection's errors;
// mgErrGeneric when the answer is not a STRING of format 8 or cannot be
// read; mgErrMemFull (the handle then as it was).
MgErr TGetClipboard(UHandle text);
// The system clipboard's contents: 2 with the image in *image when the
// image clipboard gives one (IGetClipboard: never); 1 with a new AZ handle
// of the text (an LStr) in *text; 0 with *text null when there is neither.
int32 WGetExternalClipboard(ImageID *image, UHandle *text);
// Asks for PRIMARY again without changing the data held, and records in
// gSelectionControl whether it was granted.
void ToggleExternalClipControl(void);
// Whether the program owns PRIMARY; whether it holds data to offer.
int32 HaveExternalClipControl(void);
int32 HaveExternalClipData(void);
// Frees the text or the pixmap held; nothing is held afterwards.
void ClearSelectionData(void);

// The main and tracking loops' answers to X: SelectionClear (another client
// took PRIMARY) clears gSelectionControl; a SelectionRequest is answered
// with a SelectionNotify to its requestor, after writing the data asked for
// into the requestor's property (its target's name for a request without
// one). Text answers STRING; a pixmap answers PIXMAP, COLORMAP (the
// program's colormap), FOREGROUND and BACKGROUND (format 32). Any other
// request, data that the server refuses (a vanished requestor, a text too
// long for one request) or a request for another selection is refused:
// the notify's property is None.
void WSelectionClear(void);
void WAnswerSelectionRequest(const union _XEvent *request);

// Asks PRIMARY's owner to convert the selection to target into the
// program's property on the top-level window, and waits for its answer:
// up to 31 waits of 150 ms on MilliSecs, each watching the X connection.
// SelectionRequests to the program that arrive meanwhile are answered (the
// program may ask itself). The answer goes to *event (unless null).
// Returns: mgNoErr; mgErrGeneric without a display or top-level window,
// when no answer comes in time or the answer's property is None (no owner,
// or the owner refused).
MgErr RequestSelection(unsigned long target, union _XEvent *event);
// Asks for target (RequestSelection) and reads the whole answer, deleting
// it; copies at most length bytes of it into buffer (format-16 and format-32
// items as 2- and 4-byte native words), never more than it holds.
// Returns: mgNoErr; mgErrArg for a negative length or a null buffer;
// RequestSelection's errors; mgErrGeneric when the answer is not of type
// target, holds no items or cannot be read; mgErrMemFull.
MgErr ReadSelectionData(unsigned long target, void *buffer, int32 length);

// Offers a pixmap image as the selection: its X pixmap is taken from it
// (the image no longer frees it; release it as usual) with the copy
// context's foreground and background and replaces the data held.
// Returns: mgNoErr; mgErrArg for an image that is no pixmap (a debug line;
// a bad id is an internal error too); mgErrImageMemory when its pixmap
// cannot be had; mgErrGeneric without a display or top-level window, or
// when PRIMARY is not granted (a debug line; the pixmap freed, the data
// held cleared and gSelectionControl 0).
MgErr ISetClipboard(ImageID id);
// Images are never taken from other programs: *id (unless null) becomes 0.
// Returns: mgErrFileNotFound, always.
MgErr IGetClipboard(ImageID *id);

// Frees the data held and clears gSelectionControl: the platform shut-down
// calls it before the top-level window goes.
void WSelectionFinish(void);
}
