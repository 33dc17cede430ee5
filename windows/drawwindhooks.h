// The window layer's answers to what drawing asks about windows (style,
// visibility, depth, bounds, X window, origin, clip), registered as drawing's
// window hooks. The platform start-up registers them when it makes the
// shared window image.
#pragma once

extern "C" {
// Registers the hooks (graphics/drawwind.h) and the image manager's (the
// top-level X window); a second call changes nothing.
void WInstallDrawHooks(void);
}
