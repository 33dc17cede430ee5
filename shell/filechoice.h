// The file dialog's checks of a choice (an existing or missing file, folder
// or VI library against what the caller asked for) and its New... button,
// which makes folders and empty VI libraries through a small name dialog.
// Used by the file dialog. User-interface thread only.
#pragma once

#include "platform/manager.h"
#include "platform/qbpath.h"
#include "shell/dialog.h"

extern "C" {
// Whether path may be handed back for a dialog with these flags; inLibrary
// names a member of a VI library. Refusals tell the user why (an existing
// item of a kind that cannot be chosen, an item that exists already or
// does not exist) or ask whether to replace a file.
// Returns: 0 accepted; 2 refused.
int32 FDConfirm(FPath path, int32 flags, int32 inLibrary);
// Tells the user what path is (in a one-button alert) unless its kind can
// be chosen or is opened instead.
void FDComplainKind(FPath path, int32 kind, int32 flags);
// Returns: 1 when the path's folder exists and is a VI library, else 0.
int32 FDIsInLibrary(FPath path);
// Runs the name dialog of New... 50 pixels right of and below (h, v): name
// (256 bytes) in the default name, out the name; *isFolder whether
// Directory was pressed. Names are checked and confirmed against folder.
// Returns: 0 with a name; 43 cancelled.
int32 FDNameDialog(int32 v, int32 h, ConstPStr prompt, PStr name, int32 *isFolder, FPath folder, int32 flags);
// The name dialog's item callback.
int32 CallbackProc(WEvent *event, Dlg dlg, intptr_t refcon);
}
