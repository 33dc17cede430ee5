// The listbox's start-up until the listbox control is built: the custom
// symbols it would load from the application's icon families. Called by the
// start-up of the built-in panel images (controls/fpimages.h).
#pragma once

#include "platform/manager.h"

// The first icon family of the listbox's custom symbols.
constexpr int32 kListboxFirstIconID = 10000;

extern "C" {
// Loads the listbox's custom symbols from the icon families firstId,
// firstId + 1, ... of the application resource file. Until the listbox
// exists there is no list to keep them in: none is loaded.
// Returns: mgNoErr, the listbox's answer when it has no custom symbols.
MgErr ListboxInitIcons(int32 firstId);
}
