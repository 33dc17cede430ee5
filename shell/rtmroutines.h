// The run-time routines through which compiled VIs work on their run-time
// menu bar (slots 1652 to 1660 of the run-time table, also exported by
// name): reading selections, locking the bar, waiting on selections,
// inserting, deleting and describing items, finding a shortcut's item, and
// the error cluster of a menu status. Any thread: called on an execution
// thread, each runs as a request served on the user-interface thread and
// waits for it.
#pragma once

#include "platform/manager.h"
#include "platform/occur.h"
#include "runtime/errorclust.h"
#include "shell/rtmenu.h"

// Built-in type numbers of the polymorphic inputs.
enum : int32 {
    kRTMArgInt32 = 3,
    kRTMArgString = 15,
    kRTMArgStringArray = 25,
    kRTMArgInt32Array = 42,
};

extern "C" {
// Fills the error cluster from a menu status: 0 gives code 0 and an empty
// source; any other gives error 88 with the status's text (STR# 18202) as
// the source (followed by the call chain when ds is given). status becomes
// the cluster's status. Returns: SetErrorIOClust's result.
MgErr RTMSetErrorIOClust(ErrorIOClust *clust, int32 status, int32 code, intptr_t unused, DataSpace *ds);
// Takes the first queued selection: its tag into tag and its item path into
// path (DS string handles, each may be null, emptied first); *noSelection
// (may be null) 0 when one was taken, else 1. The bar is unlocked first when
// it waits for the first read, then locked (block) or unlocked after a
// selection. Returns: a run-time menu status (0, 1, 4).
int32 RTMGetMenuSelection(uint32 refnum, LStrHandle tag, LStrHandle path, int32 block, uint8 *noSelection);
// Unlocks (enable) or locks the bar. Returns: 0; 4.
int32 RTMEnableMenuTracking(uint32 refnum, int32 enable);
// Inserts items (names and tags: string handles for type 15, string arrays
// for type 25) into the VI's bar or the submenu of the item tagged menuTag,
// after the item that position names (position type 15: a tag's string
// handle; 3: a logical index; anything else: at the end). tagsOut (a string
// handle for type 15, an array for 25; may be null) receives the tags used.
// Returns: a run-time menu status; the first item refused gives its status
// and the items after it are still inserted.
int32 RTMInsertMenuItem(uint32 refnum, int32 type, UHandle names, UHandle tags, LStrHandle menuTag, int32 posType,
                        intptr_t position, UHandle tagsOut);
// Deletes items of the bar or of the submenu of the item tagged menuTag:
// items is a logical index (type 3, by value), a tag's string handle (15),
// or an array of tags (25) or of indexes (42). A null string or array
// empties the menu. Returns: a run-time menu status.
int32 RTMDeleteMenuItem(uint32 refnum, int32 type, intptr_t items, LStrHandle menuTag);
// Describes the item tagged tag (the bar itself for a null or empty tag):
// name, enabled, checked, shortcut and the tags of its submenu's items (one
// per group). Every output may be null. Returns: a run-time menu status.
int32 RTMGetMenuItemInfo(uint32 refnum, LStrHandle tag, LStrHandle name, uint8 *enabled, uint8 *checked,
                         RTMShortcut *shortcut, UHandle subTags);
// Changes the name, enabled state, check mark and shortcut (each when given)
// of the item tagged tag. Application items refuse with 8.
// Returns: a run-time menu status.
int32 RTMSetMenuItemInfo(uint32 refnum, LStrHandle tag, LStrHandle name, uint8 *enabled, uint8 *checked,
                         const RTMShortcut *shortcut);
// The tag and item path of the item of the VI's bar that the shortcut
// chooses; both empty when none does. Returns: a run-time menu status.
int32 RTMGetMenuShortcutInfo(uint32 refnum, const RTMShortcut *shortcut, LStrHandle tag, LStrHandle path);
// Registers an occurrence fired by the next selection (once each).
// Returns: a run-time menu status (4 also for a zero occurrence).
int32 RTMAddMenuSelOccur(uint32 refnum, Occurrence occurrence);
}
