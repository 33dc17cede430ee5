// The program's run: the platform start-up up to the display and every
// manager, the application body that a higher layer registers, and the
// shut-down. The program's main and the tests of the application body run
// the whole program through it.
#pragma once

#include "platform/hooktable.h"
#include "platform/manager.h"
#include "platform/qbstartup.h"

// appMain(): the application body, run once the platform is up. Default:
// nothing to run, mgNoErr.
#define QB_WAPP_HOOKS(X) X(MgErr, appMain, (void))

QB_HOOK_STRUCT(WAppHooks, QB_WAPP_HOOKS);
QB_HOOK_DECLARE(WAppHooks, WApp);

extern "C" {
// Runs WStartUpTo(argc, argv, complete, report, arg); when that succeeds,
// the application body; then WShutDown with the same report, whatever
// happened.
// Returns: the start-up's error, else the body's result.
MgErr WRunApp(int32 argc, char **argv, PlatformStepReport report, void *arg);
}
