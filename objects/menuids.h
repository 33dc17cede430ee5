// The program's menus by menu id: which ids are in use and the menu that
// each id names (the menu table). Ids up to 123 belong to the application's
// fixed menus; menus made at run time (run-time menus among them) draw
// theirs from above. User-interface thread only.
#pragma once

#include "platform/manager.h"
#include "windows/menu.h"

// The first id handed out.
constexpr int32 kFirstFreeMenuID = 124;

extern "C" {
// The lowest id at or above kFirstFreeMenuID that is not in use, now marked
// in use.
int32 AllocMenuID(void);
// Gives the id back; an id not in use is ignored. The table's entry of the
// id is cleared.
void ReleaseMenuID(int32 id);
// The menu entered under the id; null for none (or a negative id).
MenuHandle MenuOfID(int32 id);
// Enters menu (null clears) under the id; a negative id is ignored.
// Returns: mgNoErr; mgErrMemFull when the table cannot grow to the id.
MgErr SetMenuOfID(int32 id, MenuHandle menu);
}
