// The application settings: the built-in defaults and the settings in force,
// which start-up copies from the defaults and then fills from the preference
// file. Read and changed by the start-up, the folders (shell/folders.h), the
// file dialog's recent folders (shell/recentpaths.h) and the preferences.
// User-interface thread only.
#pragma once

#include "platform/manager.h"
#include "platform/qbpath.h"
#include "platform/qbsort.h"

// A record that lives only in memory: paths are path handles and lists are
// HObjLists of path handles, each null when none. A record copied whole from
// the other shares its handles until one side replaces them.
struct QBConfigSettings {
    // Folders. The library, temporary and default folders are decided by
    // FInitPaths; the menus folder on its first request; the folders below
    // the library folder are rebuilt on every request.
    FPath libDir;
    FPath tmpDir;
    FPath defaultDir;
    FPath menusDir;
    FPath viLibDir;
    FPath ctrlLibDir;
    FPath helpDir;
    FPath projectDir;
    FPath rtMenusDir;
    // The file dialog's recent folders as stored under the preference keys
    // "editRecentPaths" and "execRecentPaths": in the settings the current
    // lists, in the defaults the lists read at start-up.
    HObjList editRecentPaths;
    HObjList execRecentPaths;
};

extern QBConfigSettings gQBConfigSettings;
extern QBConfigSettings gQBConfigDefaults;

// The preference key that names the library folder: "libdir".
extern uint8 gQuarbitDirToken[];
