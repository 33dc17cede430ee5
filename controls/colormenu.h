// The colour pop-up: one custom menu (id 65, "Colors") whose procedure draws
// a grid of colour cells from the application's 'CLR#' tables, a row of
// recently used colours, a strip of labels and a "More..." button, tracks
// the pointer and the keys and previews each colour through a callback.
// Made once at start-up; used by the mouse tracking of panels (colour
// changes), and by graphs and scales through the prepare and finish calls.
// User-interface thread only; one pop-up is open at a time.
#pragma once

#include "graphics/color.h"
#include "objects/actionrec.h"
#include "objects/objpath.h"
#include "platform/manager.h"
#include "platform/objheap.h"
#include "platform/qbrect.h"
#include "windows/menu.h"

// The menu's id and its item count.
constexpr int32 kColorMenuID = 65;
constexpr int32 kColorMenuItemCount = 10000;

// The 'CLR#' tables: int32 column count, int32 colour count, then that many
// int32 colours (0x00RRGGBB, kDColorNone transparent), all big-endian.
enum : int32 {
    kColorTableBW = 2001,       // depth 1 or black-and-white
    kColorTable141 = 2004,      // depth 4, and depth 8 without "moreColors"
    kColorTable228 = 2008,      // depth 8 with "moreColors"
    kColorTableSystem16 = 2040, // depth 4 with kColorMenuPaletteOnly
};

// Flags of the menu state.
enum : uint32 {
    kColorMenuAtPoint = 0x80,      // PopupColor shows the menu at the click, unplaced
    kColorMenuFore = 0x100,        // the foreground is being chosen
    kColorMenuBack = 0x200,        // the background is being chosen
    kColorMenuKeys = 0x400,        // F, B, A and other keys switch what is chosen
    kColorMenuOneLabel = 0x800,    // one "Color:" label
    kColorMenuNoLabels = 0x1000,
    kColorMenuNoMore = 0x2000,
    kColorMenuPaletteOnly = 0x4000,// snapped to the palette; transparent not selectable
    kColorMenuNoClear = 0x8000,    // transparent not selectable
    kColorMenuFinal = 0x10000,     // callback: the final call
    kColorMenuApplied = 0x20000,   // a colour was applied while tracking
    kColorMenuFirstLive = 0x40000, // callback: first live change, or final without one
};

// Items besides the cells (1..table count, then the recent colours).
enum : int32 {
    kColorItemNone = 0,       // outside the menu
    kColorItemNoCell = 2001,  // inside, on no cell
    kColorItemMore = 10000,   // "More..."
};

// The callback that sees every change: (current foreground, current
// background, flags, refcon) → reply.
typedef int32 (*ColorMenuProc)(DColor fore, DColor back, uint32 flags, void *refcon);

// The refcon of PopupColorApply: the object and its colour-action block.
struct ColorMenuRefcon {
    ObjHeap heap;
    PathSeg *path;
    ActionRec *block;
};

// What the tests read of the menu state.
struct ColorMenuInfo {
    uint32 flags;
    DColor initFore, initBack;
    DColor curFore, curBack;
    int32 item;            // the selected item
    int32 depth;           // 1, 4 or 8
    int32 tableID;         // the 'CLR#' of that depth
    int32 columns, count;  // of that table
    int32 recentCapacity;
    int32 recentCount;
    int32 recentFirstShown;
    DColor recent[64];     // oldest first (recentCount of them)
};

extern "C" {
// The colour menu made at start-up, or null.
extern MenuHandle gColorMenu;
// Non-zero: "More..." asks the platform's colour picker (none here, so it
// declines) instead of the Colors dialog. 0 unless set.
extern int32 gUseNativeColorPicker;

// Makes the colour menu: its state with the four tables of the application
// resource file (kept for the life of the program, in their stored form),
// the recent colours (none kept when memory is short), the menu colours
// (text, background and their two hints) and the flags; the menu with
// TrackColorPalette and kColorMenuItemCount items is stored as menu id in
// the fixed menu table and in *menu.
// Returns: mgNoErr; mgErrMemFull (no menu made); mgErrRsrcNotFound after an
// internal error when a table is missing or malformed (no menu made).
MgErr NewColorMenu(int32 id, int32 unused, const DColor colours[4], uint32 flags, MenuHandle *menu);
// Frees the menu, its tables, its recent colours and its grid picture.
void DisposeColorMenu(void);

// Stores callback and refcon, both colours as initial and current, the
// flags without kColorMenuFinal, kColorMenuApplied, kColorMenuFirstLive and
// bit 0, no selected item and the depth (0: the screen's; others than 1, 4
// and 8 become 8 above 7, else 1); the menu is sized again when next shown.
// Returns: 0.
int32 PrepareColorMenu(DColor fore, DColor back, uint32 flags, int32 depth, ColorMenuProc callback, void *refcon);
// Fills refcon with heap, the start of the path that path lies on
// (PathStartOf: the actions go from the panel root) and block, and prepares
// the menu with the block's colours and flags and PopupColorApply.
int32 PopupColorPrepare(ObjHeap heap, PathSeg *path, ActionRec *block, ColorMenuRefcon *refcon);
// The whole pop-up for an object: prepares, places the menu above the click
// (below it near the screen's top), tracks it and finishes.
// Returns: the reply of the final callback.
int32 PopupColor(ObjHeap heap, PathSeg *path, ActionRec *block);
// Ends a use of the menu with the chosen menu id and item: "More..." asks
// for a colour; a pick that counts is remembered among the recent colours;
// the callback gets its final call.
// Returns: the final callback's reply; 0 without callback.
int32 FinishColorMenu(int32 menuID, int32 item);
// The callback of panel objects: sends the colour action along the path
// with the window as port, redraws the window and tells the dialog hook.
// A final call without a live change does nothing (0).
int32 PopupColorApply(DColor fore, DColor back, uint32 flags, void *refcon);
// The mark of a transparent colour in black: within r inset by 1, a square
// of the smaller side centred horizontally, a "T" when allowed, else an X.
void DrawClear(const Rect *r, int32 allowed);
// The menu procedure: -101 size, 14 draw, 15 release the grid picture, 21
// navigation keys, 22 the pointer, 6 character keys.
int32 TrackColorPalette(MenuMsg *msg, MenuHandle menu);

// Adds a colour to the recent ones (an equal one is removed first; the
// oldest is dropped when the list is full).
void RememberRecentColor(DColor colour);
// The colour a cell item stands for (snapped to the palette with
// kColorMenuPaletteOnly); 0 for any other item.
DColor ColorOfItem(int32 item);
// The state as the tests read it; 0 when there is no menu.
int32 GetColorMenuInfo(ColorMenuInfo *info);
}

// Registers PopupColor and DrawClear over the panel layers' hooks.
void CtlInstallColorMenuServices(void);
