// The menu ids of the panel's run-time menus: a stand-in for the table of
// active menus until the run-time menus are built. Ids up to 123 belong to
// the application's fixed menus; run-time menus draw theirs from here.
// User-interface thread only.
#pragma once

#include "platform/manager.h"

// The first id handed out.
constexpr int32 kFirstFreeMenuID = 124;

extern "C" {
// The lowest id at or above kFirstFreeMenuID that is not in use, now marked
// in use.
int32 AllocMenuID(void);
// Gives the id back; an id not in use is ignored.
void ReleaseMenuID(int32 id);
}
