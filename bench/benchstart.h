// Shared by the benchmark programs: starts the platform (or the window layer)
// through the program's own start-up, with no preference file of the user's.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/qberrors.h"
#include "platform/qbstartup.h"
#include "windows/wstartup.h"

// The command line the benchmarks start with: an empty preference file name,
// so no preference file of the user's is read.
struct BenchArgv {
    char program[8] = "quarbit", pref[6] = "-pref", none[1] = "";
    char *argv[4] = {program, pref, none, nullptr};
};

// The folders made by BenchTempFolder, removed when the program exits.
inline std::vector<std::string> &BenchFolders() {
    static std::vector<std::string> folders;
    return folders;
}

inline void BenchRemoveFolders() {
    std::error_code ec;
    for (const std::string &dir : BenchFolders()) std::filesystem::remove_all(dir, ec);
}

// Makes a scratch folder "/tmp/<prefix>XXXXXX" and returns its path; it is
// removed with everything in it when the program exits. Aborts when no
// folder can be made.
inline std::string BenchTempFolder(const char *prefix) {
    std::string dir = std::string("/tmp/") + prefix + "XXXXXX";
    if (!mkdtemp(dir.data())) abort();
    // The list is made before the handler is registered, so it outlives it.
    if (BenchFolders().empty()) atexit(BenchRemoveFolders);
    BenchFolders().push_back(dir);
    return dir;
}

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
