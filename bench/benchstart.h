// Shared by the benchmark programs: starts the platform through the
// program's own start-up, once, with no preference file of the user's.
#pragma once

#include <cstdlib>
#include <mutex>

#include "platform/qberrors.h"
#include "platform/qbstartup.h"

// Runs the platform start-up up to level (steps already run are not run
// again); aborts the benchmark program when a step fails.
inline void EnsurePlatform(PlatformLevel level) {
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    char program[] = "quarbit", pref[] = "-pref", none[] = "";
    char *argv[] = {program, pref, none, nullptr};
    if (PlatformStartUp(3, argv, level, nullptr, nullptr) != mgNoErr) abort();
}
