// The start-up and shut-down of the system up to the execution engine: the
// platform's steps, then the engine's. The loader's start-up
// (loader/loaderstartup.h) runs it; the engine's tests start and stop here.
#pragma once

#include "platform/qbstartup.h"

// Runs the whole platform start-up (PlatformStartUp up to
// PlatformLevel::complete), then the type layer's InitTypes and InitExec,
// reported as the steps "InitTypes" and "InitExec". report (may be null)
// hears of every step as it runs; argc and argv go to the preferences. Runs
// on the start-up thread, which becomes the engine's user-interface thread.
// Returns: mgNoErr (also when everything has run already); the error of the
// first step that fails (no later step runs).
// Side effects: as PlatformStartUp's. A failed InitTypes or InitExec counts
// as run; after a failure, further start-ups run nothing and return that
// error until EngineShutDown.
MgErr EngineStartUp(int32 argc, char **argv, PlatformStepReport report, void *arg);

// Runs FinishExec, reported as "FinishExec", when InitExec ran, and
// FinishTypes, reported as "FinishTypes", when InitTypes ran; then
// PlatformShutDown with the same report.
// Returns: PlatformShutDown's result.
// Side effects: afterwards nothing counts as run; a second shut-down does
// nothing.
MgErr EngineShutDown(PlatformStepReport report, void *arg);
// The engine's own part of EngineShutDown: FinishExec and FinishTypes as
// there, leaving the platform up, for a program whose platform start-up and
// shut-down run elsewhere.
// Side effects: afterwards the engine's steps do not count as run.
void EngineStop(PlatformStepReport report, void *arg);
// Closes every VI in memory and the clipboard VI while the engine still
// runs; nothing before InitExec ran. EngineStop runs it first; a layer above
// that must close its own files after the VIs (and before FinishExec) calls
// it itself, and a second call finds nothing to close.
void EngineCloseVIs(void);
