// Stand-ins for the window update machinery until clipping and drawing are
// built: the current port switched and counted by WSetup and WRestore (with
// the lazy port of background execution), invalid areas gathered per window,
// and the weWindDraw event that delivers them. The main loop, the window
// records and the event delivery use them. User-interface thread only.
#pragma once

#include "platform/manager.h"
#include "platform/qbrect.h"
#include "windows/wind.h"

// The window argument of WInvalRect and WUpdate that means every visible
// window except event-handler and root windows.
const WindHandle kWindAllVisible = reinterpret_cast<WindHandle>(intptr_t(-3));

// What WSetup saves for WRestore: the window that was the current port
// (null: nothing to restore).
struct WPortSave {
    WindHandle previous;
};

extern "C" {
// Set by the main loop around a background slice at root level: a WRestore
// that brings the set-up depth back to 0 then leaves the port on its window
// (the lazy window), so that compiled code drawing many times in one slice
// does not switch the port each time.
extern int32 gWBackgroundAtRoot;

// Makes the window (kWindCurrent and kWindApp resolved; null: none) the
// current port (gCurWind) and keeps the previous one in *save. The depth of
// set-ups and the window's portUses rise.
void WSetup(WindHandle window, WPortSave *save);
// Undoes the matching WSetup: portUses of the current window and the depth
// fall, and the port goes back to the saved window (or stays on the current
// one as the lazy window, see gWBackgroundAtRoot).
void WRestore(WPortSave *save);
// The number of WSetup calls not yet restored.
int32 WSetupDepth(void);
// Gives up the lazy port: when a lazy window is left as the port, the port
// goes to none. WDestroy and the main loop (after a background slice at
// root level) call it.
void WGiveUpLazyPort(void);
// The lazy window, null when none.
WindHandle WLazyWind(void);

// Adds the local rectangle (null: the whole local rectangle) to the
// window's invalid area, kept in X window coordinates (local minus origin).
// kWindAllVisible invalidates every visible window that is not an
// event-handler or root window; a null window or an empty rectangle adds
// nothing.
void WInvalRect(WindHandle window, const Rect *rect);
// Delivers the window's invalid area as one weWindDraw through
// WDispatchEvent: where holds the top-left and global the bottom-right of
// its bounding box in local coordinates. The area is cleared before the
// event, so what is invalidated during it waits for the next update.
// kWindAllVisible updates every visible window that is not an event-handler
// or root window. Nothing happens while an update is in progress.
void WUpdate(WindHandle window);
// Updates every visible window that has an invalid area; returns how many
// got a weWindDraw.
int32 WUpdateInvalid(void);
// Whether a visible window has an invalid area.
int32 WAnyInvalid(void);
// The bounding box of the window's invalid area in local coordinates; false
// (and *bounds empty) when it has none.
bool WGetInvalBounds(WindHandle window, Rect *bounds);
// Destroys the window's X regions (invalid, update, clip, draw); the record
// is being freed.
void WDisposeXRegions(WindHandle window);
// Rebuilds the visible-rect region: the local rectangle, cut by the clip
// rectangle while the clip flag is set.
void WRebuildVisRgn(WindHandle window);
}
