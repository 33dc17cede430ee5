// The platform's start-up and shut-down: the managers' start-up routines run
// in one fixed order up to a named level, and the shut-down undoes exactly
// the steps that ran, last first. The program, the tests, the fuzz targets
// and the benchmarks all start the platform here.
#pragma once

#include "platform/manager.h"

// The start-up steps in the order they run. A level names its step and
// includes every step before it; after each, its start-up routine and the
// routine that undoes it (none where there is nothing to undo).
enum class PlatformLevel : int32 {
    none = 0,
    signals,      // InstallFatalSignalHandlers; RemoveFatalSignalHandlers
    preferences,  // CfgInit
    memory,       // SetUpMemory; MFinish
    diagnostics,  // InitDBG; CleanUpDBG
    threads,      // InitThreads
    support,      // InitSupport; SupportFinish
    resources,    // InitResourceMgr; UninitResourceMgr
    files,        // SetUpFileMgr; FMFinish
    cookies,      // MCInit
    occurrences,  // InitOccurrences; EndOccurrences
    devices,      // InitDevices; CloseAllDevices (and CDMgrFinish)
    network,      // NCInitInit; NCFinish
    complete,     // FinishInitDBG: the whole start-up has run
};

// Hears of each routine the start-up or the shut-down runs: its name (as the
// program prints it, "SetUpMemory"), its result and the caller's argument.
typedef void (*PlatformStepReport)(const char *routine, MgErr err, void *arg);

// Runs, in order, the steps after the last one that ran, up to and including
// upTo; argc and argv go to the preferences (CfgInit, which reads "-pref").
// report (may be null) hears of every step as it runs. Runs on the start-up
// thread before any other thread of the system exists.
// Returns: mgNoErr; the error of the first step that fails (no later step
// runs); mgErrArg for a level outside none..complete.
// Side effects: the steps that ran are recorded for PlatformShutDown, a
// failed one included, since it may have set up part of its manager. After
// a failure, further start-ups run nothing and return that error until the
// shut-down.
MgErr PlatformStartUp(int32 argc, char **argv, PlatformLevel upTo, PlatformStepReport report,
                      void *arg);

// Undoes the steps that ran, last first, reporting each undoing routine
// through report (may be null); steps with nothing to undo are silent.
// Returns: mgNoErr, or the first error of an undoing routine (the others
// still run).
// Side effects: afterwards no step counts as run, so a second shut-down does
// nothing.
MgErr PlatformShutDown(PlatformStepReport report, void *arg);
// Undoes, last first, only the steps that ran after level downTo, so that a
// layer above that starts the platform in parts can take it down in parts.
// Returns: as PlatformShutDown; mgErrArg for a level outside none..complete.
// Side effects: the steps up to downTo still count as run; a failure
// recorded by the start-up is forgotten once the steps are all undone.
MgErr PlatformShutDownTo(PlatformLevel downTo, PlatformStepReport report, void *arg);
// The level of the last step that ran (none when none has).
PlatformLevel PlatformStartUpLevel(void);
