// The folders the loader searches: the VI search path, and the special
// folders ("<vilib>", "<topvi>" ...) that its entries and recorded paths
// name as far as the loader knows them on its own (the answers of its shell
// services until the shell registers its own, loader/loadhooks.h). Used by
// the VI file search, the code loader and the linker. User-interface thread
// only.
#pragma once

#include "platform/manager.h"
#include "platform/qbpath.h"

extern "C" {
// The VI search path: the entries in order (paths owned by the list). The
// default list is "<topvi>/*", "<foundvi>", "<vilib>/*", "<userlib>/*",
// "<instrlib>/*".
int32 VISearchPathCount(void);
FPath VISearchPathAt(int32 index);
// Replaces the list by copies of count paths (0 empties it) and sets
// gFoundVIPathIndex and gFoundVIStar from it. Returns: mgNoErr; mgErrMemFull
// (the old list stays).
MgErr SetVISearchPath(const FPath *paths, int32 count);
// Restores the default list.
MgErr ResetVISearchPath(void);

// The folder a special-folder name ("<vilib>", "<userlib>", "<instrlib>")
// stands for (a copy is kept); null forgets it. "<topvi>" is
// gTopLevelVIPath. Returns: mgNoErr; mgErrArg for a null or empty name or
// one over 31 characters; mgErrMemFull (nothing changes).
MgErr SetSpecialFolder(ConstPStr pseudoName, FPath folder);
// The folder set for pseudoName ("<topvi>" giving gTopLevelVIPath); null
// when none is known. The path stays owned.
FPath SpecialFolderPath(ConstPStr pseudoName);
}

// The loader's own answers for its shell services ctrlLibDir and
// pseudoPathToPath (loader/loadhooks.h); the loader asks through those.
// The "control.lib" folder: the configured one (SetSpecialFolder of
// "<ctrllib>"), else the library folder ("<lib>") plus "control.lib".
// Returns: mgNoErr; mgErrFileNotFound when neither is known; mgErrMemFull.
MgErr CtrlLibFromSetFolders(FPath path);
// Replaces the first component of an absolute path that names a special
// folder (letter case ignored) by the folder set with SetSpecialFolder.
// Returns: true when converted; false (path unchanged) for any other path
// or when memory fails.
bool PseudoPathFromSetFolders(FPath path);
