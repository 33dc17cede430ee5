// The loader's dialog services served by the dialog manager: the dialogs the
// loader shows (the load progress dialog) are loaded from the application
// resource file, placed, shown, stepped and freed here, and the presses of
// their items reach the loader's item procedure. User-interface thread only.
#pragma once

#include <cstdint>

#include "loader/loadhooks.h"

extern "C" {
// 'DLG2' id of the application resource file as a hidden dialog of the
// dialog window style without a parent; proc (refcon, item) hears of each
// item the user presses (an item's action with its value changed).
// Returns: the dialog (a Dlg); 0 when it cannot be loaded.
intptr_t LoaderDlgLoad(int32 id, LoaderDlgItemProc proc, void *refcon);
// Frees a dialog of LoaderDlgLoad with what it keeps for the loader.
void LoaderDlgUnload(intptr_t dlg);
}

// Registers the routines above, with the dialog's title, position, showing,
// stepping, its items' texts, states and button titles, the launch window's
// closing and the windows' update, as the loader's shell services.
// ShellInstallEngineHooks calls it.
void ShellInstallLoaderDialogs();
