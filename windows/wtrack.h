// The tracking loop: while the mouse button is held, a control or a menu
// takes raw mouse and key events itself instead of having them dispatched,
// and an idle event when nothing happens for a while; background execution
// and queued application events keep running meanwhile. The main loop ends
// tracking on entry. User-interface thread only.
#pragma once

#include "platform/manager.h"
#include "windows/eventq.h"

extern "C" {
// Begins tracking: gTrackLevel becomes 1 and the end state running.
// Tracking while already tracking is an internal error (assertion; nothing
// changes when it returns).
void WStartTrack(void);

// Waits for the next tracking event into *event; timeout in milliseconds,
// -1 for none. The window word is first the current window. Returns raw:
// weKey (translated for the current window) and the idle event of a
// modifier key; weMouseDown, wePopupClick, weMouseUp and weMouseMove of a
// window (motion coalesced: a move followed by another queued move is
// dropped); weMouseMove on entering and weMouseLeave on leaving a window;
// weMouseIdle for a key release in a window and when timeout milliseconds
// have passed (the last mouse event at its last place); weTrackEnd once
// tracking was ended (WEndTrack), its end requested (WFakeSuspend) or the
// application is suspended. Between events it runs background slices with
// the tracking flag, dispatches deliverable application events and updates
// exposed and invalid windows at once; times are MilliSecs values.
// Calling it again after weTrackEnd was returned is an internal error
// (assertion; weTrackEnd again when it returns).
void WGetTrackEvent(WEvent *event, int32 timeout);

// The wait of every tracking step and the auto-repeat period, in
// milliseconds: the "trackTimeout" setting, or 100 when it is 0 or negative
// (a wait of 0 would spin and -1 would wait for ever, so held arrows would
// never repeat).
int32 TrackTimeout(void);

// A scripted source of tracking events, for operating controls without a
// user: while one is set, each WGetTrackEvent first asks it, and it either
// fills *event (what, where, modifiers; the window word is set already)
// and returns 1, or returns 0 to let the window system answer. The end of
// tracking still comes first. Returns the previous source (null: none).
typedef int32 (*WTrackEventSource)(WEvent *event);
WTrackEventSource WSetTrackEventSource(WTrackEventSource source);

// Ends tracking: gTrackLevel back to 0, so that the next WGetTrackEvent
// returns weTrackEnd. Every WMainLoop calls it on entry.
void WEndTrack(void);

// Whether the end of tracking was returned by WGetTrackEvent already: a
// caller whose helper loop took the weTrackEnd (a scroll bar's) must not
// wait again.
int32 WTrackEndReported(void);

// Asks a running tracking loop to end: its next WGetTrackEvent returns
// weTrackEnd. Nothing happens when none runs. WFakeSuspend calls it.
void WRequestTrackEnd(void);
}
