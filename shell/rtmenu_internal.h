// What the run-time menu files of the shell share among themselves: the
// item inserters, the menu copy, Pascal-string helpers and the hop of the
// run-time routines onto the user-interface thread.
#pragma once

#include <functional>

#include "platform/qbthread.h"
#include "shell/rtmenu.h"
#include "shell/rtmfile.h"

// One item to insert: its name and tag (Pascal strings; the tag buffer has
// room for 256 bytes and receives the tag actually used), its state and
// shortcut (null for none).
struct RTMItemSpec {
    ConstPStr name;
    uint8 *tag;
    int32 checked;
    int32 enabled;
    const RTMShortcut *shortcut;
};

// Inserts an application item (linked to the application bar's item of its
// tag) or a user item (its tag made unique in the menu and the root) after
// item position of menu (negative: at the end) with the command.
// Returns: mgNoErr with *status (0 inserted; 2, 3 or 11 refused) and, when
// inserted, *item the number of the (last) item inserted; the menu
// manager's error with *status 1.
MgErr InsertRTMAppItem(MenuHandle root, MenuHandle menu, const RTMItemSpec &spec, int32 position, int32 command,
                       int32 *status, int32 *item);
MgErr InsertRTMUserItem(MenuHandle root, MenuHandle menu, const RTMItemSpec &spec, int32 position,
                        int32 command, int32 *status, int32 *item);
// A new empty run-time list menu titled title, entered in the menu table.
// Returns: mgNoErr; the menu manager's error (the id given back).
MgErr NewRTMenu(MenuHandle *menu, ConstPStr title);
// A run-time copy of the menu with its items linked to the originals;
// an application-owned menu gives itself. Null when memory fails.
MenuHandle CopyMenuToRTMenu(MenuHandle menu);
// Run-time menu code changed items of run-time menus: tag indexes are made
// again before their next use.
void RTMMenusChanged();
// RTMFindTag's deep search of a bar for the first item tagged tag, through
// the bar's tag index when it is a run-time bar.
// Returns: true with the menu and item; false when no item has the tag.
bool RTMFindTag(MenuHandle bar, ConstPStr tag, MenuHandle *foundMenu, int32 *foundItem);
// The application menu bar (menu table slot 4), null when there is none.
MenuHandle AppMenuBar();
// The item's submenu, null for none.
MenuHandle RTMSubMenu(MenuHandle menu, int32 item);
// The number of logical items (a group counted once) and the item number of
// the index-th one (0-based): for insertion, -1 and below give 0 and an
// index past the end the last item; otherwise those give -1.
int32 RTMIndexToItem(MenuHandle menu, int32 index, bool forInsertion);
// Removes blanks (spaces and tabs) at both ends of a Pascal string in place.
void TrimPStr(uint8 *s);
// A DS string handle's text as a Pascal string (cut at 255 bytes); empty for
// null.
void LStrHandleToPStr(UHandle h, uint8 *out);
// Makes the DS string handle hold the bytes. Returns: mgNoErr; mgErrMemFull.
MgErr SetLStrHandle(UHandle h, const uint8 *bytes, int32 n);

// Runs fn on the user-interface thread: at once there, else as a posted
// request that the calling thread waits for. Returns fn's result; 1 when the
// request could not be posted or the run-time menus shut down first.
int32 RunPostedOnUIThread(const std::function<int32()> &fn);
template <typename F>
int32 RunOnUIThread(F &&fn) {
    if (IsStartUpThread()) return fn();
    return RunPostedOnUIThread(std::function<int32()>(fn));
}
// Wakes every thread waiting in RunOnUIThread, and refuses new requests
// until RTMAcceptRequests (shut-down and start-up).
void RTMWakeWaiters();
void RTMAcceptRequests();
