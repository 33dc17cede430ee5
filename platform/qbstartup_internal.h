// Internals of the platform start-up shared with its tests: the routines of
// each step can be replaced, so that a test can follow the order of a
// start-up and make any step fail without starting the real managers.
#pragma once

#include "platform/qbstartup.h"

// The routines of one start-up step: start runs it (argc and argv as given
// to PlatformStartUp), finish undoes it; either may be null (nothing to do).
struct PlatformStepRoutines {
    MgErr (*start)(int32 argc, char **argv);
    MgErr (*finish)(void);
};

// The number of steps: the levels after none.
constexpr int32 kPlatformNumSteps = int32(PlatformLevel::complete);

// Replaces the routines of every step with routines[0 .. kPlatformNumSteps-1],
// in level order (null puts the real ones back). The names reported stay the
// real routines' names.
void PlatformSetStepRoutines(const PlatformStepRoutines *routines);
