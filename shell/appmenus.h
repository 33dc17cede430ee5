// The application's menus, built once at start-up from the application
// resource file and kept until the program ends in the fixed menu table
// (GetMenuByID, objects/objmenu.h): the menu bars, the pull-down menus
// trimmed to what the run-time system offers, the picture menus of the graph
// pop-ups, the object help menus, and the menus filled from folders on disk
// (wizards in the File menu, the project folder's VIs, the help folder's
// documents). User-interface thread only.
#pragma once

#include <string>
#include <vector>

#include "platform/manager.h"
#include "platform/qbpath.h"
#include "windows/menu.h"

// Menu ids of the application's menus and bars.
enum : int32 {
    kAppBarDialog = 2,      // File, Edit and Help of dialogs
    kAppBarPanel = 4,       // the panel bar of VI windows
    kAppBarVIDialog = 5,    // File, Edit, Operate and Help of VIs shown as dialogs
    kAppBarFirst = 2,
    kAppBarLast = 8,
    kAppMenuFirst = 10,     // the pull-down menus 10..23
    kAppMenuOperate = 12,
    kAppMenuDialogEdit = 14,
    kAppMenuDialogFile = 15,
    kAppMenuProject = 21,
    kAppMenuLast = 23,
    kAppMenuDataLogging = 25,
};

// Flags of the first user word of a menu filled from a folder.
enum : intptr_t {
    kFolderMenuVIs = 0x8,       // its items are VIs
    kFolderMenuHelpDocs = 0x10, // its items may be help documents
};

// The help folder's skip list: names and patterns the Help menu never lists.
constexpr int32 kHelpSkipListID = 30000;
// The About item's text.
constexpr int32 kAboutTextID = 12050;

// The menus active by id (only the object pop-up menu 64 is marked, 3).
extern int32 gActiveMenus[128];

// Names and patterns (MatchSkipPattern) of folder entries to leave out.
using SkipList = std::vector<std::string>;

extern "C" {
// Builds every application menu (see the file comment). A menu whose string
// list is missing stays out of the table.
// Returns: mgNoErr; mgErrMemFull when a menu made by code cannot be made
// (what was built stays).
MgErr InitAppMenus(void);
// Removes from the resource menus the items the run-time system does not
// offer (more with the simplePopups preference), wires the bars' submenus
// and fills the folder menus.
void TrimAppMenus(void);
// Attaches the graph pop-ups' picture, line and colour menus to the object
// help menus 71 and 80 through the object-menu list.
void RegisterObjMenus(void);
// A palette menu with id, title and columns whose item i (0-based, of
// count) is named by item 1 of 'STR#' base + i and shows icon family
// base + i of the application resource file (none when missing), with
// command i + 1. Returns: the menu, stored under id; null when it cannot be
// made.
MenuHandle BuildRsrcPictMenu(ConstPStr title, int32 id, int32 base, int32 count, int32 columns);
// Adds the library's top-level VIs to menu after item insertAfter, sorted
// among the count items added before; each item's data is the member's
// path. Returns: the new count (count when the library cannot be listed;
// a debug line tells its error).
int32 MakeArcListMenu(FPath library, MenuHandle menu, int32 count, int32 insertAfter);
// Whether name matches pattern ignoring case: '?' takes any one character,
// '*' skips to the first character equal to the pattern's next one (no
// backtracking). Both must end together; two empty strings match.
bool MatchSkipPattern(ConstPStr name, ConstPStr pattern);
// Copies name (at most 200 characters) into out with "__" in front; with
// dots a final ".vi" or ".hlp" (any case) becomes "...", and any other name
// gets "..." appended.
void FixFileNameForMenu(ConstPStr name, PStr out, int32 dots);
}

// Adds the folder's entries to menu after item insertAfter, in name order
// among themselves: VIs, the top-level VIs of libraries, subfolders as
// submenus and, in help mode, ".hlp" files. Names beginning with '_', names
// in skip and description files are left out; an entry with a description
// file (its name before the first '.' plus ".txt") is named by its text. A
// subfolder already on the path from the first folder (same device and
// inode, reached through a link) is left out. The listing ends when no menu
// id is left. Returns: true when something was added.
bool BuildFolderMenu(FPath folder, MenuHandle menu, bool helpMode, int32 insertAfter, const SkipList *skip);

extern "C" {
// The default menu bar of a panel: which 0 dialogs (the dialog bar 2), 1
// other VI kinds and panels that take no run-time bar (the VI-dialog bar
// 5), 2 standard VIs (the panel bar 4); null while that bar is not made.
MenuHandle DefaultMenuBar(int32 which);
// Disposes of every menu InitAppMenus made and the paths their items carry,
// and frees their ids (the program's end, tests).
void DisposeAppMenus(void);
}
