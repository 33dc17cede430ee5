// The program's start-up and shut-down up to the VI loader: the engine's
// (exec/execstartup.h) with the link classes' methods registered first and
// the application's own VI library opened last. The program's shell, the
// loader's tests, the fuzz targets and the benchmarks start the system here.
#pragma once

#include "platform/qbstartup.h"

// Registers the loader with the engine below it: the link-class methods
// with the linker, for the next InitLinker to take (from then on references
// load and patch), and the loading of panel heaps as the engine's
// gLoaderServices.loadPanelHeap.
void LoaderRegisterWithEngine(void);

// LoaderRegisterWithEngine, then EngineStartUp with the same
// arguments and, when it succeeds, opens the application's own VI library
// (a failure there is printed, not returned: without the library a launch
// finds no VI, which it reports itself).
// Returns: EngineStartUp's result.
// Side effects: as EngineStartUp's.
MgErr LoaderStartUp(int32 argc, char **argv, PlatformStepReport report, void *arg);

// Closes every VI in memory, then the application's library and the
// archives' cache and temporary files, then runs EngineStop: the engine's
// steps undone, the platform left up.
void LoaderStop(PlatformStepReport report, void *arg);

// LoaderStop, then PlatformShutDown with the same report.
// Returns: PlatformShutDown's result.
MgErr LoaderShutDown(PlatformStepReport report, void *arg);
