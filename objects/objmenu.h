// Menu ids and the menus of panel objects: the tables of menus by id (which
// ids are in use, and by what kind of menu; ids up to 123 are the program's
// fixed menus, run-time menus take ids above), the object-menu list that
// maps the items of an object's pop-up menu back to the object and the
// command that added them, small menu utilities, the fixed menus a control
// pops up itself (the radix menu 57, the path validity menu 77, loaded from
// the application's 'STR#' lists of the same ids), and the item menus of
// text rings and picture rings. User-interface thread only. Used by the
// object pop-up menus, the Mouse and Doit methods of rings, numerics and
// paths, and the run-time menus.
#pragma once

#include "platform/hooktable.h"
#include "platform/manager.h"
#include "platform/objheap.h"
#include "platform/qbrect.h"
#include "platform/qbstring.h"
#include "windows/menu.h"

// Ids up to kMenuSentinelID are the fixed menus; run-time ids start above.
constexpr int32 kMenuSentinelID = 123;
constexpr int32 kFirstFreeMenuID = 124;
// The tables' first length and the step by which they grow.
constexpr int32 kMenuTableFirst = 1000;
constexpr int32 kMenuTableGrowth = 500;

// Kinds of menu an id is marked with.
enum : int32 {
    kMenuKindKeep = 1,     // a menu the object-menu list must not dispose of
    kMenuKindBrowser = 2,  // a browser menu
    kMenuKindUnique = 4,   // UniqueMenuID's
};

// Fixed menus of the table.
enum : int32 {
    kMenuObjEdit = 64,       // the object pop-up menus: edit mode,
    kMenuObjOperate = 72,    //   operate mode,
    kMenuObjThird = 82,      //   and the third
    kMenuRadix = 57,         // a numeric's radix menu
    kMenuPathValidity = 77,  // a path's validity menu
    kMenuTextRing = 109,     // a text ring's item menu while it is up
    kMenuPictRing = 111,     // a picture ring's
};
// Items of the path validity menu.
enum : int32 {
    kPathValidItem = 1,
    kPathNotAPathItem = 2,
};

// An entry of the object-menu list (item -1 records a sub-menu, -2 a
// browser sub-menu; owned: the list made the copy and disposes of it).
struct ObjMenuEntry {
    int32 object;
    int32 item;
    int32 menuID;
    HandleSlot menu;
    int32 code;
    int32 homeID;
    int16 owned;
    int16 reserved;
};

// The tracking of the menus that controls pop up themselves (ring items,
// the radix and validity menus), a seam for tests that answer for the user:
//   trackPopUp(menu, anchor, menuID, item, initialItem): pops the menu up
//     beside anchor (local to the current window) and tracks it. Returns 1
//     with the choice; 0 with both 0 when there is none. Default: the menu
//     manager's MTrackPopUp2.
#define QB_OBJ_MENU_HOOKS(X) \
    X(int32, trackPopUp, (MenuHandle menu, const Rect *anchor, int32 *menuID, int32 *item, int32 initialItem))

QB_HOOK_STRUCT(ObjMenuHooks, QB_OBJ_MENU_HOOKS);
QB_HOOK_DECLARE(ObjMenuHooks, ObjMenu);

extern "C" {
// The current length of the menu tables.
extern int32 gCurrNumMenus;

// Allocates the two tables (kMenuTableFirst entries); nothing when they
// exist. Returns: mgNoErr; mgErrMemFull.
MgErr InitMenuTables(void);
// Frees the tables (the menus in them are not disposed of).
void DisposeMenuTables(void);
// The menu stored for id (null for none or an id outside the tables), and
// storing one.
MenuHandle GetMenuByID(int32 id);
void SetMenuByID(int32 id, MenuHandle menu);
// The kind that id is marked with (0 free, also outside the tables).
int32 MenuIDKind(int32 id);

// The first free id from 124 up, marked with kind; the tables grow by 500
// when every id is in use. Returns: the id; -1 when they cannot grow.
int32 AllocMenuID(int32 kind);
// AllocMenuID(kMenuKindUnique).
int32 UniqueMenuID(void);
// Marks id with kind when it is free. Returns: 0 then; 1 when it is in use
// or beyond the tables.
int32 AllocSpecificMenuID(int32 id, int32 kind);
// Frees an id above 123; lower ids only write a debug line.
void ReleaseMenuID(int32 id);

// The fixed menu id of the table: 64, 72 and 82 are made (empty list
// menus) on first use; 57 and 77 are loaded from the application's 'STR#'
// list of the same id. Returns: the menu; null when it cannot be had.
MenuHandle FixedMenu(int32 id);

// Inserts an item (text null: a separator; empty: one blank) into menu at
// position (-1: the end; else after that item) and records it for object
// with its command code, under the id the object knows the menu by.
// Returns: the item's position; 0 when the record could not be kept.
int32 InsertObjMenuItem(int32 object, MenuHandle menu, ConstPStr text, int32 code, int32 position);
// Attaches sub to parent's item and records it for object; a sub-menu
// already in the list is copied under a new unique id first.
// Returns: the sub-menu attached; null without sub-menu or parent item.
MenuHandle AddObjHMenu(int32 object, MenuHandle sub, MenuHandle parent, int32 item);
// The same for a browser sub-menu, never copied.
MenuHandle AddBrowserHMenu(int32 object, MenuHandle sub, MenuHandle parent, int32 item);
// Maps a chosen (menu id, item) through the list: object, home id and
// command code replace the inputs. Returns: 1 when the choice is in the
// list, else 0.
int32 MapObjMenuIds(int32 *object, int32 *menuID, int32 *item);
// Empties the list (disposing of its own copies) and the three object
// pop-up menus.
void ClearObjMenuList(void);
// The number of entries of the list.
int32 ObjMenuListCount(void);

// Removes trailing separator items.
void CleanUpMenu(MenuHandle menu, int32 unused);
// The position of the n-th separator (n below 1 counts as 1); -1 when
// there are fewer.
int32 MenuSeparatorPos(MenuHandle menu, int32 n);
// The position of the first item named name searching from the top (1) or
// the bottom (0); 0 when none.
int32 MFindItemName(MenuHandle menu, ConstPStr name, int32 fromTop);

// A list menu of id with an item per string of list (its name the string
// with line feeds and tabs as blanks), the item at checked (0-based) checked.
// Returns: the menu; null when it cannot be made.
MenuHandle BuildCPStrMenu(CPStrHandle list, int32 checked, int32 menuID);
// Pops up the ring's text items (the owner's string list) below its shown
// text (anchored) or at its topmost part, the disabled items dimmed.
// Returns: the chosen item (1-based); 0 when there is no menu or no choice.
int32 DoTextMenu(ObjHeap heap, int32 ring, int32 owner, int32 current, int32 anchored);
// Draws the ring's shown text (part 81) as a highlighted menu title into
// *out (the part). Returns: 0.
int32 InvertRingMenuTitle(ObjHeap heap, int32 ring, int32 *out);
// Pops up the ring's pictures at the point (local to the current window),
// the disabled items dimmed. Returns: the chosen item (1-based); 0 when none.
int32 DoPictMenu(ObjHeap heap, int32 ring, Point where, int32 checked);
// A palette menu of the pictures part's pictures (named by the texts part),
// in columns columns (below 1: automatic, a square grid past five). 
// Returns: the menu; null when the pictures do not fit on the screen at
// the point (the panel beeps) or it cannot be made.
MenuHandle BuildPictMenu(ObjHeap heap, int32 pictures, int32 texts, Point where, int32 columns, int32 menuID,
                         int32 checked);
// The columns BuildPictMenu gives n pictures with columns below 1.
int32 PictMenuColumns(int32 n);
}

// Registers the object-menu list and the object pop-up menus with the
// transactions (objects/transact.h).
void ObjMenuInstallServices(void);
