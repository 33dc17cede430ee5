// Where the windows of VI panels go: the cascade of positions over the
// desktop that a new panel window without a place of its own takes, and the
// keeping of a window's frame corner on the desktop. Used by the opening of
// VI windows; user-interface thread only.
#pragma once

#include "platform/manager.h"
#include "platform/qbrect.h"

extern "C" {
// The window rectangle at the cascade's next position, in *rect: the default
// window rectangle of the application settings moved by the desktop area's
// top-left plus the position times the steps; the positions go round.
// Side effects: the first position after a restart works out the desktop
// area again (the desktop rectangle less the top and left of a panel
// window's frame, inset by 2, with 130 pixels more kept free at the left and
// 50 at the bottom), shrinks the settings' default window rectangle to the
// area for good when it does not fit, and spreads the positions over the room left
// beside it: as many as fit at the current steps but never more than
// before, the steps then widened to fill the room; 2 positions 10 and 30
// pixels apart when there is no room for two.
void NextCascadeRect(Rect *rect);
// The next window goes to the cascade's first position (and the desktop area
// is worked out again). The shell registers it as the engine's news that the
// last VI left memory.
void RestartWindowCascade(void);
// The default window rectangle: the application settings' (built in
// {0, 0, 400, 550}), as a desktop area too small for it has shrunk it.
void GetDefaultWindRect(Rect *rect);

// Keeps a window of the style on screen: when the outer corner of its frame
// (the rectangle's top-left moved up by the top of the style's frame) lies
// on no desktop, the rectangle is moved, keeping its size, so that the
// corner lies on the desktop inset by 4 pixels and at least 60 pixels more
// from its right and bottom edges. Otherwise it is left as it is.
void PlaceOnScreen(int32 style, Rect *rect);
}
