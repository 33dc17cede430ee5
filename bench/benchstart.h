// Shared by the benchmark programs: starts the platform (or the window layer)
// through the program's own start-up, with no preference file of the user's.
#pragma once

#include <cstdlib>
#include <mutex>

#include "platform/qberrors.h"
#include "platform/qbstartup.h"
#include "windows/wstartup.h"

// The command line the benchmarks start with: an empty preference file name,
// so no preference file of the user's is read.
struct BenchArgv {
    char program[8] = "quarbit", pref[6] = "-pref", none[1] = "";
    char *argv[4] = {program, pref, none, nullptr};
};

// Runs the platform start-up up to level (steps already run are not run
// again); aborts the benchmark program when a step fails.
inline void EnsurePlatform(PlatformLevel level) {
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    BenchArgv args;
    if (PlatformStartUp(3, args.argv, level, nullptr, nullptr) != mgNoErr) abort();
}

// Runs the window layer's start-up in full (the platform's and its own);
// aborts the benchmark program when a step fails. Call it once.
inline void StartWindows() {
    BenchArgv args;
    if (WStartUpTo(3, args.argv, WLevel::complete, nullptr, nullptr) != mgNoErr) abort();
}
