// Stand-ins for the application shell's start-up and main body until the
// shell is built: the application-globals record with the preference file's
// name, and WMain, which starts the engine, runs the root main loop and stops
// the engine. The program's main calls them around the platform start-up and
// shut-down.
#pragma once

#include "platform/manager.h"
#include "platform/qbstartup.h"
#include "windows/eventq.h"

// The application's globals that the platform start-up relies on.
struct MGAppGlobals {
    char appName[1025];       // the last component of the program's file name
    char prefFileName[1028];  // the lower-case program name followed by "rc"
};

// What the application event callback has been given since the last reset.
struct AppStartRecord {
    int32 launchDone;     // weLaunchDone events
    int32 quit;           // weQuit events
    int32 documents;      // weOpenDocument events
    char lastDocument[1025];  // the path of the last one, as text
};

extern "C" {
extern MGAppGlobals gMGAppGlobals;

// Fills the record from the program's file name (a C string; null gives
// "quarbit").
void MGInitAppGlobals(MGAppGlobals *globals, const char *appFileName);

// The application body: starts the engine (LoaderStartUp, whose platform
// part has run already), runs the colour step (AppColorStep) and the
// versions step (AppVersionsStep) and starts the text manager (TInitText), sets
// gAppInitialized, installs the application event callback as gAppWind's
// event procedure and the shell's background services as the main loop's
// hooks, and runs the root main loop WMainLoop(1) until WQuit (a weQuit, or
// a close of the hidden top-level window through the window manager); then
// stops the text manager and the engine.
// Returns: mgNoErr; the engine's or the text manager's start-up error
// (nothing is served then).
MgErr WMain(void);
// Reads the program's versions, against which VI files are checked
// (ReadProgramVersions), from the application resource file
// (gEngineHooks.appResFile), or else from the program's own appended
// resource file, opened for the step and closed after it.
// Side effects: without either, or without the version records, a debug
// line; the versions keep their values.
void AppVersionsStep(void);
// The step report the engine start-up and stop of WMain give (null: none).
void AppSetStartUpReport(PlatformStepReport report, void *arg);

// The application event callback: weLaunchDone is recorded, weQuit is
// recorded and ends the main loops (WQuit), weOpenDocument takes over the
// path in the where word (recorded and disposed of: no document can be
// opened yet), weUserEvent goes to the engine's user-event service. Returns
// 1 when the event was served.
int32 AppStartEventCallback(WEvent *event, intptr_t refCon);
const AppStartRecord *AppStartRecordNow(void);
void AppStartResetRecord(void);
}
