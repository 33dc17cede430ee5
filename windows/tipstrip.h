// Tip strips: the one small floating window of text shown next to a panel
// object while the pointer rests on it, placed beside the object without
// covering it. The panel code shows, changes and hides it; user-interface
// thread only.
#pragma once

#include "platform/manager.h"
#include "platform/qbrect.h"
#include "windows/wind.h"

extern "C" {
// Shows the Pascal string text beside the object whose global rectangle is
// objectRect, hiding any tip strip shown before. The strip is the text's size
// in the application font plus 4 pixels wide and 2 high, placed by
// PlaceTipStrip in the desktop inset by 3 pixels, and drawn at once.
// Returns: 0; 2 when the window cannot be made (the tip still counts as
// shown, so that HideTipStrip reports it).
int32 ShowTipStrip(ConstPStr text, const Rect *objectRect);
// Replaces the shown tip's text and redraws it; the window grows around its
// centre when the new text needs more room, and never shrinks. Nothing
// happens when no tip is shown or the text is the same. Returns 0.
int32 ChangeTipText(ConstPStr text);
// Destroys the tip window when there is one and clears the shown state.
// Returns: 1 when a tip was shown, else 0.
int32 HideTipStrip(void);

// Where a tip of height by width goes for the object (global rectangles):
// centred on the object, then moved 10 pixels clear of it below, above, to
// the right or to the left, the first of these that, pinned inside bounds,
// does not overlap the object; when none does, centred on the object and
// pinned inside bounds. Writes the rectangle into *out.
void PlaceTipStrip(int32 height, int32 width, const Rect *objectRect, const Rect *bounds, Rect *out);
// The tip window, or null while none exists.
WindHandle TipStripWindow(void);
}
