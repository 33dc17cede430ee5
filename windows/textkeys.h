// The keyboard and the mouse of a text record: TKey applies one key (caret
// and selection moves, deletion, typing, hexadecimal entry, paging) and
// TTrack follows a click through the tracking loop to make a selection.
// String controls, list items and dialog fields call them for the record
// that has the focus. User-interface thread only.
#pragma once

#include "platform/manager.h"
#include "platform/qbrect.h"
#include "windows/eventq.h"
#include "windows/textrec.h"

// Flags of TTrack and TTrackSetup.
enum : int32 {
    kTTrackExtend = 0x2,      // a Shift click: the selection grows from its anchor
    kTTrackWords = 0x80,      // a double click: whole words
    kTTrackAll = 0x100,       // everything
};

// Part codes of TTrack and TTrackSetup.
enum : int32 {
    kTTrackOutside = 0,       // outside the record, or the record hidden
    kTTrackVScroll = 1,       // tracked in the vertical scroll bar
    kTTrackHScroll = 2,       // tracked in the horizontal scroll bar
    kTTrackSelected = 3,      // a selection was made
    kTTrackNotSelectable = 4, // the edit mode allows no selection
    kTTrackContinue = 5,      // TTrackSetup: the caller feeds track events
};

extern "C" {
// Applies one key to the record: vkey a virtual key (windows/keys.h),
// character the typed character (vkAscii) or two bytes (low byte first) of
// the two- and four-byte character keys, modifiers the event's bits (only
// kWModShift counts). Edits redraw the record when redraw is set; the
// moving end of the selection is scrolled into view (PageUp and PageDown
// scroll a page instead) and the caret blink restarts. A hexadecimal display
// takes hexadecimal digits, two to a byte, and rings the bell for anything
// else. Returns: t.
TH TKey(TH t, int32 vkey, int32 character, uint32 modifiers, int32 redraw);

// Follows a click at the local point *pt with the button held, through the
// tracking loop, until the button is released. flags: kTTrack*. An inactive
// record is activated first. Returns: a part code; kTTrackSelected after a
// selection drag, the selection then drawn with its caret blinking and the
// typing style taken from the selection's start.
int32 TTrack(TH t, Point *pt, int32 flags);

// The click of TTrack for callers that run their own tracking loop: the
// record is activated and the selection set for the click. Returns:
// kTTrackContinue when the caller is to pass each track event to
// TTrackOneEvent, else the final part code as TTrack gives it.
int32 TTrackSetup(TH t, Point *pt, int32 flags);

// One track event after TTrackSetup: the selection follows the event's
// point (whole words after a double click). pt is not used.
// Returns: kTTrackContinue.
int32 TTrackOneEvent(TH t, Point *pt, WEvent *ev);

// The word a double click at the offset selects, as [*start, *end); the
// character considered is the one before the offset, or the one after it at
// the text's start and while the caret shows at a line start. Returns: 1
// when the offset lies at least as close to the word's end as to its start
// (the selection's start is then its moving end), else 0.
int32 TXWordAt(TH t, int32 offset, int32 *start, int32 *end);
}
