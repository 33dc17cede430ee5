// Mouse tracking of a panel after its hit test: the tracking loop of an
// operation that follows the mouse until the button is released, and the
// cursor and idle region applied while the mouse only hovers. Called by the
// panel's mouse entry (DoMouse) with the action record its hit test filled.
// User-interface thread only.
#pragma once

#include "objects/actionrec.h"
#include "platform/manager.h"
#include "platform/objheap.h"

extern "C" {
// Runs the track transaction (action kActTrack along the innermost path,
// gLastPathSeg) to its end: each step waits at most the "trackTimeout"
// preference for the next track event into rec->event and continues while
// the reply has kReplyHandled and tracking has not ended. A text edit
// installed for another object is committed first. A record that names no
// track object is a broken invariant (debug line, assertion, nothing done).
// Side effects: the current track and its state are cleared at the end; the
// dialog filter hears every reply; the panel's window is redrawn after each
// step.
void DoTrack(ObjHeap heap, ActionRec *rec);

// Applies a cursor-query answer: the part's idle region (moves wanted inside
// it) or else its cursor rectangle cut to the visible rectangle (moves
// wanted outside it) becomes the window's idle region; the busy cursor
// stops; the cursor the part asked for is shown, or the standard arrow in a
// dialog outside edit mode when the part asked for none. Nothing is given to
// a panel whose window is not a window of the window list.
void DoIdle(ObjHeap heap, ActionRec *rec);
}
