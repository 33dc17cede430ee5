// Mouse tracking of a panel after its hit test: the tracking loop of an
// operation that follows the mouse until the button is released, the
// cursor and idle region applied while the mouse only hovers, scrolling of
// the panel's window, automatic scrolling while something is dragged past
// its edge and the handler of drags over a VI window with its drop-target
// highlight. Called by the panel's mouse entry (DoMouse) with the action
// record its hit test filled, and by the window system for drags.
// User-interface thread only.
#pragma once

#include "objects/actionrec.h"
#include "platform/manager.h"
#include "platform/objheap.h"
#include "platform/qbrect.h"
#include "windows/eventq.h"

// The what codes of a drag event besides the moves: the drag enters the
// window, leaves it, or is dropped. The drag reference rides in the ch word
// and modifier kDragFastScroll makes automatic scrolling take long steps.
enum : int32 {
    kDragEnter = 42,
    kDragLeave = 44,
    kDragDrop = 45,
};
constexpr uint32 kDragFastScroll = 0x4;
// The handler's answer when nothing under the point takes the drop.
constexpr int32 kDragRefused = 77;
// Width of the band outside the visible rectangle in which a drag scrolls,
// and the scroll steps.
constexpr int32 kAutoScrollBand = 16;
constexpr int32 kAutoScrollStep = 8;
constexpr int32 kAutoScrollFastStep = 40;

// Automatic scrolling of one caller: active while the point stays in the
// band; next is the MilliSecs time of the last scroll (or the entry into
// the band pushed on).
struct AutoScrollState {
    int32 active = 0;
    int32 next = 0;
};

// A drag handler as a VI window registers it with the window system; the
// window's reference value is the panel heap.
typedef int32 (*DragDropHandler)(WEvent *event, ObjHeap heap);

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

// Scrolls the panel's window content by (dh, dv): the visible pixels move,
// the uncovered strips are invalidated, the visible rectangle and the
// window's origin follow, the scroll bars of a scrolled direction are
// invalidated and the window is redrawn now. (0, 0) does nothing. A panel
// without a window only has its visible rectangle moved. A null heap is a
// broken invariant (assertion).
void ScrollPanelBy(ObjHeap heap, int32 dh, int32 dv);
// Whether a drag at pt should scroll now: pt in the band kAutoScrollBand
// wide just outside vis, entered more than four track time-outs ago and no
// scroll within the last time-out. Leaving the band clears *state.
// Returns: 1 when it is time to scroll (the time is then noted), else 0.
int32 ShouldScroll(Point pt, const Rect *vis, AutoScrollState *state);
// Scrolls the panel towards a drag point outside its visible rectangle by
// one step per direction (kAutoScrollFastStep with kDragFastScroll, else
// kAutoScrollStep), never past the int16 coordinate range for the visible
// rectangle and the window around it (the last step is shortened to reach
// the edge). The idle region is dropped and the event's point moves with
// the content.
// Returns: 1 when the panel scrolled, else 0.
int32 DragScrollPanel(ObjHeap heap, WEvent *event);
// The drag handler of a VI window (registered when the window is made):
// follows the drag from entry to leave or drop, scrolling near the edge,
// highlighting the object that would take the drop and dropping onto it
// through the panel's transactions. One drag at a time for the program.
// Returns: kDragRefused when nothing under the point takes the drop (a
// refused drop also beeps); 0 otherwise.
int32 DoDragDropHandler(WEvent *event, ObjHeap heap);
// The drop-target highlight: four bars two pixels wide inside the object's
// highlight rectangle, drawn in the panel's window, or invalidated again
// (the whole rectangle for a connector pane) with the window redrawn. No
// rectangle or window: nothing.
void DrawDropHilite(ObjHeap heap, int32 object);
void EraseDropHilite(ObjHeap heap, int32 object);
}
