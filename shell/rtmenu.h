// The run-time menu bar of a VI: the per-VI state (RTMInfo) with its menu
// refnum, the bar built from a menu description with its application items
// linked to the application's own menu bar, the selections the user makes in
// it (queued for the VI, locking the bar, waking a waiting VI) and the item
// paths reported with them. The VI window, the application's menu commands
// and the run-time routines of compiled code (shell/rtmroutines.h) use it.
// User-interface thread only, but where said.
#pragma once

#include "platform/cookie.h"
#include "platform/manager.h"
#include "platform/qbsort.h"
#include "platform/qbstring.h"
#include "windows/menu.h"

// The run-time menu word of a VI record (rtMenuFlags).
constexpr uint32 kRTMKindMask = 0x3;        // RTMenuKind
constexpr uint32 kRTMStartUnlocked = 0x4;   // the bar starts unlocked
constexpr uint32 kRTMLocked = 0x10000;      // the bar does not react to the user
constexpr uint32 kRTMUnlockOnRead = 0x20000;  // the next selection read unlocks the bar
constexpr uint32 kRTMRunTimeBits = 0xFFFF0000u;

enum RTMenuKind : uint32 {
    kRTMenuDefault = 0,  // the application's bar
    kRTMenuMinimal = 1,  // 'RTMN' 101
    kRTMenuCustom = 2,   // the VI's menu file
};

// The slot of the application menu bar in the program's menu table.
constexpr int32 kAppMenuBarID = 4;
// Menu ids the application reserves; menus with them are never changed by
// run-time menu code.
constexpr int32 kAppOwnedMenuFirst = 26;
constexpr int32 kAppOwnedMenuLast = 31;

// Bit of a menu's third user word that marks a run-time menu.
constexpr intptr_t kRTMenuMarker = 0x20;

// String lists: the special tags, the shortcut key names, the status texts.
constexpr int32 kRTMSpecialTagsStrID = 18200;
constexpr int32 kRTMKeyNamesStrID = 18201;
constexpr int32 kRTMStatusStrID = 18202;

// The special tags (RTMSpecialTag n).
enum : int32 {
    kRTMTagAppPrefix = 1,       // "APP_"
    kRTMTagSeparator = 2,       // "APP_SEPARATOR"
    kRTMTagUserProjectVIs = 3,  // a group
    kRTMTagOpenWindows = 4,     // a group
    kRTMTagWizards = 5,
    kRTMTagHelpFiles = 6,       // a group
    kRTMSpecialTagCount = 6,
};

// Run-time menu status codes, the results of the run-time routines and of
// the item inserters.
enum : int32 {
    kRTMStatusOK = 0,
    kRTMStatusMemory = 1,
    kRTMStatusAppItemExists = 2,
    kRTMStatusAppItemNotFound = 3,
    kRTMStatusIllegalMenu = 4,
    kRTMStatusPanelNotOpen = 5,
    kRTMStatusTagNotFound = 6,
    kRTMStatusIllegalShortcut = 7,
    kRTMStatusAppItem = 8,
    kRTMStatusIllegalMenuTag = 9,
    kRTMStatusIllegalIndex = 10,
    kRTMStatusGroupInBar = 11,
};

// The VI's run-time menu state, owned by the VI record (through the
// record's registry id).
struct RTMInfo {
    MenuHandle menuBar;          // the built bar, or null
    CPStrHandle selectionQueue;  // chosen tags not yet read; made on demand
    HObjList selectionOccs;      // Occurrence values fired by a selection; made on demand
    MagicCookie menuRef;         // the VI's menu refnum (payload: the VI handle)
    bool fileFailureNamed;       // this run's failure to read its menu file was named on stderr
};

// A shortcut as compiled code passes it: {shifted, key text}.
struct RTMShortcut {
    uint8 shifted;
    uint8 pad[3];
    HandleSlot key;  // DS string handle
};
static_assert(sizeof(RTMShortcut) == 8);

struct RTMenuItemList;

extern "C" {
// ---- The VI's state ----

// The VI's RTMInfo, null when it has none.
RTMInfo *GetRTMInfo(UHandle vi);
// Renews the VI's state for a run: the refnum jar made when needed, the
// state cleared (ClearRTMInfo), the RTMInfo made when missing and a new menu
// refnum issued (earlier ones are no longer valid).
// Returns: mgNoErr; mgErrMemFull when the jar, the record or the refnum
// cannot be made.
MgErr InitRTMInfo(UHandle vi);
// Disposes the VI's bar, selection queue, occurrence list and refnum; the
// RTMInfo itself stays.
void ClearRTMInfo(UHandle vi);
// The VI's run-time bar, built on the first call from the description its
// run-time menu kind names (minimal: 'RTMN' 101; custom: its menu file).
// Returns: mgNoErr with *bar (null for the default kind); 1 for the custom
// kind without a menu file; mgErrMemFull; the errors of reading the
// description or building the bar (the VI keeps the application's bar). A
// menu file that cannot be read is named with the reason on standard error,
// once in a run.
// Side effects: a new bar is kept in the RTMInfo and locked until the VI's
// first selection read unless the VI's word asks for an unlocked start.
MgErr LoadRTMenu(UHandle vi, MenuHandle *bar);
// The bar the VI shows: its run-time bar while it is active, reserved or
// running as a subVI and has one, else the application menu bar.
MenuHandle GetVIMenuBar(UHandle vi);
// Makes the VI's bar one of its own: the application bar it shows is
// copied into a run-time bar, kept in the RTMInfo and shown by its panel.
// Returns: the VI's own bar; null when it cannot be made.
MenuHandle RTMOwnVIMenuBar(UHandle vi);

// ---- Building ----

// Builds the menu of the entry at *index of the description's entries and
// the entries nested under it, titled title (a Pascal string); root is the
// bar being built (null: this menu is it). Items whose insertion is refused
// (an application item already there or not found, a group in a bar) are
// left out with the entries nested under them; the build goes on.
// Returns: mgNoErr with *menu (null when *index is past the last entry) and
// *index at the last entry used; mgErrMemFull or the menu manager's error,
// with nothing built. unused1 and unused2 are 0 and null.
MgErr BuildRTMenu(MenuHandle root, RTMenuItemList **entries, int32 *index, ConstPStr title, MenuHandle *menu,
                  int32 unused1, void *unused2);
// Disposes a run-time menu: its id released, its table slot cleared, its
// run-time submenus disposed with it. Other menus are left alone.
void RTMDispose(MenuHandle menu);
bool IsRTMenu(MenuHandle menu);
// The menu's items, as long as it is not the application's own.
bool IsAppOwnedMenu(MenuHandle menu);

// ---- Tags ----

// The n-th special tag (1..6) of 'STR#' 18200; null for other n.
ConstPStr RTMSpecialTag(int32 n);
// 1..6 when tag equals a special tag ignoring case; else 0.
int32 IsRTMSpecialTag(ConstPStr tag);
// The index of the tag among the entries of the application-menu
// description, 0 when absent.
int32 IsAppItem(ConstPStr tag);
// When item *item of the menu with the id menuId is linked to an item of
// the application, gives the linked item's menu id, number and command.
// Returns: 1 when linked; 0 otherwise (the outputs untouched).
int32 RTMMapToAppItem(MenuHandle menu, int32 *menuId, int32 *item, int32 *command);
// Refreshes the items of a run-time menu linked to application items:
// attributes copied, linked groups rebuilt. vi is not used.
void UpdateRunTimeMenu(UHandle vi, MenuHandle menu);
// Nonzero when a tag (separators aside) occurs twice in the menu and its
// submenus; each duplicate is reported in a debug line.
int32 RTMSanityCheckAppMenu(MenuHandle menu);
// The STR# 18201 name of a virtual key, as a Pascal string.
// Returns: true; false for a key without a name there.
bool GetVKeyStr(int32 vkey, PStr name);
// Reads a shortcut's text: a key name of STR# 18201 (any case) or its first
// character upper-cased. Every shortcut takes Mk; shifted adds Shift.
// Returns: true with the outputs; false for a missing or blank text.
bool ParseRTMShortcut(const RTMShortcut *shortcut, int32 *character, int32 *vkey, int32 *modifiers);

// ---- Refnums ----

// Whether value is a live menu refnum. Any thread.
bool MenuRefIsARefNum(uint32 value);
// The VI a live menu refnum belongs to; null otherwise. Any thread.
UHandle RTMRefnumVI(uint32 refnum);
// The start-up, once the application's menus are made: the run-time
// routines' requests are taken again, and a tag twice in the application's
// bar is reported.
void InitRTMenus(void);
// The shut-down: threads waiting on run-time routines' requests are let go
// (their routines fail with status 1), and the cached application-menu
// description and the refnum jar are freed.
void CleanUpRTMenu(void);

// ---- Selections ----

// Offers the choice of item of the menu with the id menuId to the VI: a
// run-time menu's item with a tag is queued for the VI, the bar locked and
// the first registered occurrence that fires woken.
// Returns: true when queued; false otherwise (nothing changes).
int32 RTMHandleMenuSelection(UHandle vi, int32 menuId, int32 item);
// Locks (kRTMLocked) or unlocks (both run-time lock bits cleared) the bar.
void RTMLockVIMenuBar(UHandle vi, int32 lock);
// Whether the VI is active, reserved or running as a subVI and its bar is
// locked.
int32 IsMenuBarLocked(UHandle vi);
// Writes into the DS string handle path the tags from the top-level title
// down to the first item whose tag equals tag ignoring case (searching the
// menu's items in order, submenus depth first), joined by ":".
// Returns: mgNoErr (path untouched when nothing matches or tag is empty);
// mgErrMemFull.
MgErr GetRTMItemPath(MenuHandle menu, ConstPStr tag, LStrHandle path);
// Takes the first queued tag into tag (a Pascal string): the lock bits
// follow the unlock-on-first-read rule and block. Returns: 1 when one was
// queued; 0 for none.
int32 RTMTakeSelection(UHandle vi, PStr tag, int32 block);

// ---- The program's registrations ----

// Registers the run-time menus as the shell's services (the VI window's bar
// and selections, the application menus' mapping, the engine's run-time
// menu records, the run-time library's refnum test and shut-down).
void ShellInstallRTMenus(void);
}
