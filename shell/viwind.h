// The VI window: the window that shows a front panel (or a dialog's panel),
// its fixed areas around the panel (menu bar, state panel, icon, scroll
// bars, type banner, grow corner), the document rectangle, scrolling, the
// cursor and its event procedure VIWinProc. Used by the opening of panels,
// the VI server's scroll method and the shell's menu and dialog code.
// User-interface thread only.
#pragma once

#include "platform/manager.h"
#include "platform/objheap.h"
#include "platform/qbrect.h"
#include "windows/wind.h"

// Bits of the layout style (VIWindowStyle): which fixed areas a VI window
// shows and how applying the style places the window.
enum : int32 {
    kVIStyleHScroll = 0x1,   // horizontal scroll bar, the type banner at its left end
    kVIStyleVScroll = 0x2,   // vertical scroll bar
    kVIStyleIcon = 0x4,      // the VI icon at the right end of the top rows
    kVIStyleState = 0x8,     // the state panel (tool bar)
    kVIStyleMenu = 0x10,     // the menu bar
    kVIStyleCentre = 0x20,   // centre the window when the style is applied
    kVIStyleFill = 0x40,     // let the window fill the screen when applied
    kVIStyleDialog = 0x80,   // a dialog's panel (not tested by the layout)
    kVIStyleAll = 0x1f,
};

// Bits of a panel heap's flag word kept by the VI window.
constexpr uint32 kHeapFlagTracking = 0x200000;  // a fixed area is being tracked; drawing clipped to the panel
constexpr uint32 kHeapFlagDocStale = 0x400000;  // the document rectangle is to be recomputed

// Thickness of both scroll bars, the icon area's width and the icon's size.
constexpr int32 kVIIconAreaWidth = 35, kVIIconSize = 32;

extern "C" {
// The layout of a panel heap's window, every rectangle in document
// coordinates around the heap's panel rectangle and by its layout style.
// Each returns 1 and the area's rectangle, or 0 with an all-zero rectangle
// when the style (or the banner) gives no such area.
int32 CalcVIStateBounds(ObjHeap heap, Rect *r);
int32 CalcVIMenuBounds(ObjHeap heap, Rect *r);
int32 CalcVITypeBannerBounds(ObjHeap heap, Rect *r);
int32 CalcVIHSBarBounds(ObjHeap heap, Rect *r);
int32 CalcVIVSBarBounds(ObjHeap heap, Rect *r);
int32 CalcVIGrowCnrBounds(ObjHeap heap, Rect *r);
// 1, the icon area and the 32 by 32 icon inside it; or 0 with both empty.
int32 CalcVIIconBounds(ObjHeap heap, Rect *area, Rect *image);
// The window content rectangle that holds the panel rectangle and the areas
// of the layout style. Sums are pinned to the int16 range.
void CalcVIWindBoundsFromPanel(int32 style, const Rect *panel, Rect *wind);
// The inverse: the panel rectangle inside a window rectangle. With a window,
// also stores the panel rectangle as its application bounds.
void CalcVIPanelBoundsFromWinRect(WindHandle window, int32 style, const Rect *wind, Rect *panel);

// The panel's document rectangle (the scrolling bounds) in *docRect,
// recomputed first when the heap's stale bit is set (the bit is cleared and
// a scroll bar whose range changed is invalidated).
void HeapDocRect(ObjHeap heap, Rect *docRect);
// Marks the document rectangle stale; nothing is computed until HeapDocRect.
void InvalVIBounds(ObjHeap heap);
// Drops the panel root's idle region of an 'FPHP' heap; others untouched.
void InvalIdleRgn(ObjHeap heap);
// Invalidate the icon area (less its bottom row), and the type banner,
// scroll bars and grow corner, when the window exists.
void InvalVIIcon(ObjHeap heap);
void InvalVIFrame(ObjHeap heap);

// Scrolls the panel by program by dh, dv pixels: the panel rectangle moves,
// pinned so that it stays inside the int16 range; the window origin follows,
// the fixed areas and the panel are invalidated, the document rectangle is
// marked stale.
void ScrollPanel(ObjHeap heap, int32 dh, int32 dv);
// Tracks a click in a scroll bar (vertical non-zero: the vertical one) until
// the button comes up, scrolling the panel by arrows, pages and the thumb.
void TrackVIScrollBar(ObjHeap heap, Point where, int32 vertical);
// Sets the cursor (and the idle region over the fixed areas) for the mouse at
// *where (null: the cursor of the current tool, or the arrow in a dialog).
void ResetQBCursor(ObjHeap heap, const Point *where, int32 modifiers);

// The VI window's event procedure; refCon is the panel heap. Returns 0,
// except the dialog filter's non-zero verdict, the menu-update result of
// weMenuInit and a key handler's non-zero result.
int32 VIWinProc(WEvent *event, intptr_t refCon);
// Closes the VI whose window was asked to close: the clipboard VI's window
// is only hidden; an 'FPHP' panel's VI is closed with the close data word
// and, when that succeeds, purgeable VIs leave memory and the application
// ends when no VI window but the clipboard's stays open.
// Returns: the close's error; mgNoErr for other heaps.
MgErr VIClose(ObjHeap heap, int32 closeData);
}

// Registers the VI window's document rectangle, bounds invalidation, area
// rectangles and icon rectangle as the services the panel layers ask for.
// ShellInstallEngineHooks calls it.
void ShellInstallVIWindow();
