// The Paths page of the Preferences dialog (shell/prefspaths.cpp), as the
// dialog (shell/prefsdlg.cpp) drives it, and what its tests look at.
#pragma once

#include "platform/manager.h"
#include "platform/qbpath.h"
#include "platform/qbsort.h"
#include "shell/dialog.h"

// The Paths page's items.
enum : int32 {
    kPathsItemFrame = 4,
    kPathsItemRing = 5,
    kPathsItemUseDefault = 6,
    kPathsItemList = 7,
    kPathsItemBrowse = 8,
    kPathsItemSpecialRing = 9,
    kPathsItemText = 10,
    kPathsItemInsertBefore = 11,
    kPathsItemInsertAfter = 12,
    kPathsItemReplace = 13,
    kPathsItemRemove = 14,
};
// The kinds of the path ring (the menus folder has no ring entry).
enum : int32 { kPathKindLib = 0, kPathKindTmp = 1, kPathKindDefault = 2, kPathKindMenus = 3, kPathKindSearch = 4 };
// The ring value of the search path once "Menus Directory*" is removed.
constexpr int32 kPathsRingSearch = 3;
// The glyph of a row whose path is doubtful.
constexpr int32 kPathsGlyphDoubtful = 3;

// At every opening: the working values (made at the first opening of the
// run) and their opening copies. Returns: mgNoErr; mgErrMemFull (nothing
// changed).
MgErr PrefsPathsOpen(Dlg dlg);
// The page is shown: its items greyed by kind and the list refilled.
void PrefsPathsShow(Dlg dlg);
// An item of the page was hit (event 30, reply bits in event->global).
void PrefsPathsHit(Dlg dlg, int32 item, const WEvent *event);
// The dialog opened for a folder to add to the search path.
void PrefsPathsPrepareFolder(Dlg dlg, FPath folder);
// OK: the search path takes effect and gFoundVIPathIndex follows it; then,
// with save, the changed folders and search path are written or removed.
void PrefsPathsApply(void);
void PrefsPathsSave(void);
// Cancel: the working values go back to their opening copies.
void PrefsPathsCancel(void);

// For tests: the working value of a folder kind (the path stays owned) and
// the working search path.
FPath PrefsPathsWorkingFolder(int32 kind);
HObjList PrefsPathsWorkingSearchPath(void);
// Forgets the working values, as at the start of a run.
void PrefsPathsForget(void);
