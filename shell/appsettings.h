// The application settings: the built-in defaults and the settings in force,
// which start-up copies from the defaults and then fills from the preference
// file. Read and changed by the start-up, the folders (shell/folders.h), the
// file dialog's recent folders (shell/recentpaths.h) and the preferences.
// User-interface thread only.
#pragma once

#include "platform/manager.h"
#include "platform/qbpath.h"
#include "platform/qbrect.h"
#include "platform/qbsort.h"
#include "platform/qbstring.h"

// A record that lives only in memory: paths are path handles, path lists
// HObjLists of path handles and string lists CPStrHandles, each null when
// none. The record owns its handles: QBConfigSettingsCopy copies them, so a
// copy never shares a handle with its source.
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
    // The preferences of the start-up (shell/appinit.h).
    uint8 menuSetup[256];  // Pascal string
    int32 simplePopups, anxiousMemoryDeallocation, offscreenUpdates;
    int32 panelBackground, execPaletteForeground, execPaletteBackground;
    int32 returnKeyAction, showWarnings, useNewPrintHeader, skipNavigatorDialog, simpleExitDialog;
    int32 blinkSpeed, blinkFG, blinkBG, showTipStrings, mutateToPeriodDecimalPoint;
    int32 oleEnabled, tcpEnabled, tcpPort, tcpParanoid, readOnlyLock, updateSubVICtrlsFromIUseConsts;
    // "server.tcp.maxMessage": the most data bytes of one message a VI
    // server connection keeps; longer data is read and dropped.
    int32 tcpMaxMessage;
    CPStrHandle tcpAccess, viAccess;  // the access lists
    int32 viCallsEnabled, viPropertiesEnabled, appPropertiesEnabled;
    int32 viTitleInPalettes, viCaptionTipStrings;
    HObjList viSearchPath;      // the VI search path
    int16 defPrecision;         // 0 single, 1 double, 2 extended
    int16 formulaBoxPrecision;  // type code: 10 double, 11 extended
    int32 flushDrawing, editRTMenusFromRsrc, smoothGraphMarkers;
    int32 checkAvailDiskSpace, warnMin, abortMin;  // kilobytes
    int32 tileUpDown;
    // "useLocaleDecimalPt" and "cleanupVisa" as the preferences show them;
    // the support library and VISA read their keys at their own start.
    int32 useLocaleDecimalPt, cleanupVisa;
    // "ESys.StdNParallel" as the engine's start read it (the processors'
    // number when the preference file has none), for the preferences.
    int32 eSysStdNParallel;
    // The rectangle of a new VI window that has no place of its own, before
    // the cascade moves it (shell/windplace.h), which may shrink it to the
    // desktop for good.
    Rect defaultWindRect;
};

extern QBConfigSettings gQBConfigSettings;
extern QBConfigSettings gQBConfigDefaults;

// The preference key that names the library folder: "libdir".
extern uint8 gQuarbitDirToken[];

extern "C" {
// The built-in defaults of every setting, without any folder or list.
QBConfigSettings QBConfigBuiltInSettings(void);
// Makes *to a copy of *from whose handles are copies of from's; to's own
// handles are disposed first.
// Returns: mgNoErr; mgErrMemFull (a handle that could not be copied is null).
MgErr QBConfigSettingsCopy(QBConfigSettings *to, const QBConfigSettings *from);
// Disposes of the record's handles and clears them.
void QBConfigSettingsDispose(QBConfigSettings *settings);
}
