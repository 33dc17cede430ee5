// Clipping, invalidation and update of windows: the current port switched by
// WSetup and WRestore (with the lazy port of background execution), each
// window's clip rectangle, visible-rect region and origin, invalid areas
// gathered per window and the weWindDraw event that delivers them under the
// draw region. The main loop, the window records, geometry, event delivery
// and everything that draws into windows use them. User-interface thread
// only.
#pragma once

#include "graphics/image.h"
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
// The shared window image through which a window without an image of its own
// is drawn: made by the platform start-up, 0 while there is none. While it
// is 0 a window still becomes the current window, without a drawing port:
// switching between such windows, or to none, keeps the drawing table in
// force.
extern ImageID gWindowImage;

// ---- The port ----

// Makes the window (kWindCurrent and kWindApp resolved; null: none) the
// current port and keeps the previous one in *save (null there when the
// window is the lazy window, which already is the port). Gives up the lazy
// port first; the depth of set-ups and the window's portUses rise. A lazy
// window that is not the current window is an internal error.
void WSetup(WindHandle window, WPortSave *save);
// Undoes the matching WSetup: portUses of the current window and the depth
// fall, and the port goes back to the saved window; during a background
// slice at root level, when the depth is back to 0 and the window is not
// dying, the port stays on it as the lazy window instead (a saved window is
// then an internal error).
void WRestore(WPortSave *save);
// The number of WSetup calls not yet restored.
int32 WSetupDepth(void);
// Gives up the lazy port: when a lazy window is left as the port, the port
// goes to none. WDestroy and the main loop (after a background slice at
// root level) call it. A lazy window that is not the current window is an
// internal error.
void WGiveUpLazyPort(void);
// The lazy window, null when none.
WindHandle WLazyWind(void);
// When the window is the current port, sets the port up again for it (its
// size, origin or X window changed); any other window: nothing.
void WResetPort(WindHandle window);
// Switches the port to the window (null: none) without counting: its own
// image when it has one, else the shared window image pointed at it. For
// those that put the current window aside and back (a proxy root loop, the
// shut-down); everyone else uses WSetup and WRestore.
void WSwitchPort(WindHandle window);

// ---- Clipping ----

// With the window image as the port: the current window's clip rectangle
// becomes *rect (null: none), its visible-rect region is rebuilt and the port
// clipped by it; *save (when given) gets the old clip rectangle and flag.
// With another image as the port: the port's clip rectangle becomes *rect
// (null: the image's rectangle) and *save gets the old one with flag 1.
// Without any port *save gets flag 0 and nothing changes.
void WSetClipRect(const Rect *rect, WClipSave *save);
// Narrows the clip by *rect: the port's clip rectangle (not the window
// image) or the window's clip rectangle when it has one, cut by *rect, goes
// to WSetClipRect with save. A null rect or no current window is an
// internal error.
void WLimitClip(const Rect *rect, WClipSave *save);
// Puts back a clip saved by WSetClipRect or WLimitClip.
void WRestoreClip(const WClipSave *save);
// Makes the region (local coordinates) the port's clip: the port's clip
// rectangle becomes its bounds and the port's clip region a copy; the
// current window's clip region becomes a copy in X window coordinates and,
// during its update, its draw region that cut by the update region. The pen
// is invalidated. A null region is an internal error.
void WSetClipRgn(WXRegion region);
// Whether the rectangle (local coordinates of the current window) needs
// drawing: 0 when it misses the port's clip rectangle; 1 when the port is
// neither the window image nor the open double buffer (IDrawOffscreen);
// else how it lies in the window's draw region during its
// update, or in its clip region otherwise: 0 outside, 1 inside, 2 partly. A
// null rect needs nothing. No current window is the fatal error
// mgErrNullWindow.
int32 WNeedsDraw(const Rect *rect);

// ---- Invalidation and update ----

// Adds the local rectangle (null: the whole local rectangle) to the
// window's invalid area, kept in X window coordinates (local minus origin;
// minus the origin in gSaveOrigin for the window saved there).
// kWindAllVisible invalidates every visible window that is not an
// event-handler or root window; a null window, a record outside the list or
// an empty rectangle adds nothing.
void WInvalRect(WindHandle window, const Rect *rect);
// The window's pixels inside the local rectangle were copied by (dh, dv)
// (a scroll): the part of its invalid area inside the rectangle moves by
// the same distance, cut to the rectangle, so that stale pixels copied on
// are redrawn where they now lie and the copy that replaced them is not.
// The rest of the invalid area stays. A null window or rectangle, a record
// outside the list or an empty rectangle changes nothing.
void WScrollInvalid(WindHandle window, const Rect *rect, int32 dh, int32 dv);
// Delivers the window's invalid area as one weWindDraw through
// WDispatchEvent: where holds the top-left and global the bottom-right of
// its bounding box in local coordinates. The area becomes the update region
// before the event, so what is invalidated during it waits for the next
// update; the draw region (update cut by the window's clip region) limits
// drawing meanwhile; the pen is invalidated before and after. kWindAllVisible
// updates every visible window that is not an event-handler or root window.
// Nothing happens while an update is in progress; an update or draw region
// left over is an internal error.
void WUpdate(WindHandle window);
// Updates every visible window that has an invalid area; returns how many
// got a weWindDraw.
int32 WUpdateInvalid(void);
// Whether a visible window has an invalid area.
int32 WAnyInvalid(void);
// The bounding box of the window's invalid area in local coordinates; false
// (and *bounds empty) when it has none.
bool WGetInvalBounds(WindHandle window, Rect *bounds);

// ---- Origin ----

// Moves the window's local coordinates so that its local rectangle's
// top-left becomes origin; the clip rectangle moves with it, the visible-rect
// region is rebuilt, and when the window is the current window the port's
// origin follows (and a window-image port is clipped again). While a port
// other than the window image exists, the true-origin rectangle first keeps
// the local rectangle (when empty); with the window image as the port it is
// emptied. WSetOrigin tells the embedding manager; WSetOriginInternal only
// when notify is non-zero. A null window is the fatal error mgErrNullWindow.
void WSetOrigin(WindHandle window, Point origin);
void WSetOriginInternal(WindHandle window, Point origin, int32 notify);
// The top-left of the local rectangle.
void WGetOrigin(WindHandle window, Point *out);
// The top-left of the true-origin rectangle while the port is an image other
// than the window image, else the origin.
void WGetTrueOrigin(WindHandle window, Point *out);

// Paints the rectangle light grey (0xB3B3B3; white on black-and-white ports)
// and frames it in black. Nothing for a null rect.
void WDrawGrowIcon(const Rect *rect);

// ---- Records ----

// Destroys the window's regions (visible-rect, invalid, update, clip, draw);
// the record is being freed: the window image and gSaveOrigin forget it.
void WDisposeXRegions(WindHandle window);
// Rebuilds (or makes) the visible-rect region: the local rectangle, cut by
// the clip rectangle while the clip flag is set.
void WRebuildVisRgn(WindHandle window);
}

// A clip set by Set (WSetClipRect or WLimitClip) from a rectangle while the
// scope lasts, put back (WRestoreClip) when it ends.
template <void (*Set)(const Rect *, WClipSave *)>
class WClipScope {
public:
    explicit WClipScope(const Rect &r) { Set(&r, &saved_); }
    ~WClipScope() { WRestoreClip(&saved_); }
    WClipScope(const WClipScope &) = delete;
    WClipScope &operator=(const WClipScope &) = delete;

private:
    WClipSave saved_{};
};
// The clip replaced by a rectangle for a scope.
using WSetClipScope = WClipScope<WSetClipRect>;
// The clip narrowed by a rectangle for a scope. Drawing into a window is
// clipped by the window's own regions, which the port's clip rectangle alone
// does not change: a narrower clip for a window goes through here.
using WLimitClipScope = WClipScope<WLimitClip>;
