// The application's start-up and shut-down above the platform: the settings
// (shell/appsettings.h) filled from the preferences, the application resource file and
// its versions, the disk-space check of the temporary folder, the
// preferences, the temporary resource files and every application-level
// manager, started in one fixed order by InitApp and stopped in reverse by
// UnInitApp. WMain (shell/appmain.h) calls both; tests run them alone.
#pragma once

#include <cstdint>

#include "platform/manager.h"
#include "platform/qbpath.h"
#include "platform/qbrsrc.h"
#include "platform/qbsort.h"
#include "platform/qbstartup.h"
#include "platform/qbstring.h"
#include "shell/appsettings.h"
#include "shell/shellservices.h"
#include "windows/wind.h"

// Words of gState (shellservices.h) that start-up fills.
constexpr int32 kAppStateAppFont = 1;
constexpr int32 kAppStateResFile = 2;
constexpr int32 kAppStateVILib = 3;
constexpr int32 kAppStateTmpResFile = 4;
constexpr int32 kAppStateTmpSubrFile = 5;
constexpr int32 kAppStateTmpFilesOpen = 6;

// The program's own version; the application resource file must carry it.
constexpr uint32 kAppBCDVersion = 0x05018000;

// What the session remembers apart from the preferences.
struct QBSessionSettings {
    int32 showWarnings;
};

// The manager globals that main hands to the platform start-up.
struct MGAppGlobals {
    int32 *appResFileSlot;   // &gState[kAppStateResFile]
    char prefFileName[256];  // the preference file's base name
};

extern "C" {
extern MGAppGlobals gMGAppGlobals;
extern QBSessionSettings gSessionSettings;

// The versions of the application resource file: 'vers' 1, 2 and 5 kept
// (detached), the first words of 'vers' 3 and 4; the short version text of
// 'vers' 2 goes to gAppVersString (platform/qbhooks.h).
extern UHandle gFileVersHand, gAppVersHand, gQBLanguageVersHand;
extern uint32 gOldestLoadableVers;
// The type banner of VI windows and its width in the system font.
extern uint8 gTypeBanner[256];
extern int32 gBannerLen;
// The hidden window "Closed", the port of panels whose window is not open.
extern WindHandle gClosedWindow;
// Preferences kept as globals of their own.
extern int32 gUseWindowMenus, gScrollRectChart, gKeepBitmap, gScrollGraphCursors, gFullKbdCtl,
    gAutoAdjustScales, gMultiScales;
// The shared pens; the built-in graphics' pens (gGrayPen, gPiccPens) are
// the controls layer's (controls/drawglobals.h).
extern int32 gPlotPen, gMajorGridPen, gMinorGridPen, gDragPen, gNewDragPen;
extern int32 gSelPen[8];

// Fills globals: the application resource-file slot and the preference
// file's base name, "quarbitrc". The program name is not used.
void MGInitAppGlobals(MGAppGlobals *globals, const char *programName);

// Starts the application, the steps of AppInitStepName in order.
// Returns: mgNoErr; the error of the first step that fails: the resource
// manager's when the application resource file cannot be opened; 1 for a
// resource file of another version; 9 (mgErrDiskFull) or the volume error
// from the disk-space check; the file errors of the temporary resource
// files; the engine's, the type manager's or the VI server's start-up error.
// Side effects: each step is reported (AppSetStartUpReport); on a failure
// every step that ran is undone, last first, so nothing is left: no
// temporary file, no thread, no open file.
MgErr InitApp(void);
// Stops what InitApp started, last first; nothing when nothing ran.
void UnInitApp(void);
// The number of steps and their names, in the order they run.
int32 AppInitStepCount(void);
const char *AppInitStepName(int32 step);
// The name under which a step's undoing is reported; null for a step with
// nothing to undo.
const char *AppInitUndoName(int32 step);
// The steps run so far (0 before InitApp and after UnInitApp).
int32 AppInitStepsRun(void);
// For tests: the step of that index fails with err in place of running
// (err 0 disarms). Applies to every later InitApp until disarmed.
void AppInitFailStep(int32 step, MgErr err);
// The step report InitApp and UnInitApp give (null: none).
void AppSetStartUpReport(PlatformStepReport report, void *arg);

// Opens the application resource file (the executable) read-only into
// gState words 2 and 3. Returns: mgNoErr; the resource manager's error
// after "Unable to open resource files." on standard error.
MgErr InitQBResourceFiles(void);
// The application resource file; kNoRsrcFile before start-up.
RsrcFileRefnum AppResFile(void);

// Checks the free space of the temporary folder against the "abortMin" and
// "warnMin" preferences (kilobytes).
// Returns: mgNoErr (a warning on standard error between the two); 9
// (mgErrDiskFull) below abortMin; the volume's error.
MgErr CheckTmpDiskSpace(FPath folder);

// Fills the settings from the preference file, over the defaults.
void ReadAppPreferences(void);
// A new copy of the built-in default of an access list: the exported-VI
// list (tcp 0), "+*"; the TCP list (tcp 1), this machine's addresses while
// "server.tcp.enabled" is on, else empty. Null when memory is full.
CPStrHandle QBBuiltInAccessList(int32 tcp);

// The temporary resource files: made in a private folder (mode 0700) under
// the temporary folder, created exclusively with mode 0600, and open for
// reading and writing in gState words 4 and 5. The folder and the files are
// kept for removal at a fatal end (FFatalRemovalAdd, platform/qbfile.h) as
// they are made.
// Returns: mgNoErr; the file manager's error (nothing is left then).
MgErr CreateTmpResFiles(void);
// Closes and deletes them and their folder, which are no longer kept for a
// fatal end; nothing when none is made.
void DisposeTmpResFiles(void);
// The temporary resource file, and the temporary code-resource file;
// kNoRsrcFile when none is open.
RsrcFileRefnum TmpQBRsrcFile(void);
RsrcFileRefnum TmpQBSBRsrcFile(void);
// The private folder of the temporary files as text ("" when none).
const char *AppTmpFolderText(void);

// Application string index (0..64) into out, else def (or empty).
// Returns: mgNoErr; 1 for an index outside 0..64; the resource error.
MgErr GetApplicationString(int32 index, PStr out, ConstPStr def);
// Standard colours to platform colours: the identity here. Returns h.
UHandle StdToColors(UHandle h);

}

// Item of the string list id of the application resource file into out (a
// Pascal string), else the built-in copy fallback (a C string).
void AppString(int32 id, int32 item, const char *fallback, PStr out);
