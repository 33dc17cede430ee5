// Scroll bars: a caller's rectangle and three numbers (value, visible,
// total) drawn as a bar with two arrow buttons and a thumb, redrawn for new
// numbers, and tracked under the mouse. Text records, list menus, listboxes,
// tables, graph legends and dialogs use them; they draw through the current
// port. User-interface thread only.
#pragma once

#include "platform/manager.h"
#include "platform/qbrect.h"

#include "graphics/color.h"

// The results of TrackSBar and TrackSBarEvent: 0 tracking is over; 1 still
// tracking with nothing to do; an arrow or page part (scroll one step or one
// page); or a thumb marker plus the value the thumb now stands for.
enum SBarPart : int32 {
    kSBarDone = 0,
    kSBarTracking = 1,
    kSBarUpArrow = 2,
    kSBarDownArrow = 3,
    kSBarLeftArrow = 4,
    kSBarRightArrow = 5,
    kSBarPageUp = 6,
    kSBarPageDown = 7,
    kSBarPageLeft = 8,
    kSBarPageRight = 9,
};
constexpr uint32 kSBarVThumb = 0x80000000u;  // + value: a vertical thumb's value
constexpr uint32 kSBarHThumb = 0xC0000000u;  // + value: a horizontal thumb's value

extern "C" {
// Draws the whole bar in rect for the numbers. barColour, when given, is
// both the buttons' and the bar's colour (kDColorNone: no background and no
// frames), else "scrollbar.foreground" and "scrollbar.background" of the
// manager settings; glyphColour, when given, colours the arrows, else the
// manager colour settings' arrow colour. An inactive bar (visible below 1 or
// not below total) shows its background and frames only.
// Returns: vertical.
int32 DrawSBar(const Rect *rect, int32 value, int32 visible, int32 total, const DColor *glyphColour,
               const DColor *barColour, int32 vertical);

// Redraws a bar that shows the old numbers for the new ones, drawing only
// what changed: nothing when both are the same after clamping.
void UpdateSBar(const Rect *rect, int32 value, int32 visible, int32 total, int32 oldValue, int32 oldVisible,
                int32 oldTotal, const DColor *glyphColour, const DColor *barColour, int32 vertical);

// Tracks the mouse in a bar, one result per call; the caller calls again
// while the result is not 0, scrolling by each part or thumb value it gets
// (it may pass a new value each time: the thumb follows). The first call
// takes point as the press and starts the tracking loop; later calls wait
// for the next tracking event themselves, with the "trackTimeout" time-out,
// so that a part held down comes back at that interval. The call that
// returns 0 ends the tracking loop.
// Returns: an SBarPart, or kSBarVThumb / kSBarHThumb + value; 0 at once for
// an inactive bar.
int32 TrackSBar(const Rect *rect, Point point, int32 value, int32 visible, int32 total,
                const DColor *glyphColour, const DColor *barColour, int32 vertical);

// The same for callers that run their own tracking loop: handles the one
// event (eventCode, at point); weMouseDown starts a new track. Its state is
// its own, apart from TrackSBar's.
// Returns: as TrackSBar.
int32 TrackSBarEvent(const Rect *rect, Point point, int32 eventCode, int32 value, int32 visible, int32 total,
                     const DColor *glyphColour, const DColor *barColour, int32 vertical);

// Bevelled borders are not drawn on this platform: does nothing.
void Draw3DBorder(const Rect *rect, int32 kind);
}
