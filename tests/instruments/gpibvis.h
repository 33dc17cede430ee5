// Shared by the instrument layer's tests that run the made VIs of
// tests/instruments/gpibvis on the engine: the VIs opened from a scratch
// folder with their runs' user events served from the test's thread, the
// engine's reset wait served there too, and reads of their data spaces.
// QB_GPIBVIS_DIR names the folder the VIs were made into.
#pragma once

#include <chrono>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>
#include <utility>

#include "exec/runcontrol.h"
#include "platform/qberrors.h"
#include "tests/loader/enginetest.h"
#include "tests/platform/waitlimit.h"

inline constexpr auto kDeadline = kHangTime;

template <typename T>
T Field(UHandle dsh, int32 offset) {
    return __atomic_load_n(reinterpret_cast<T *>(*dsh + offset), __ATOMIC_RELAXED);
}

// Serves the user events of a run until done holds; false at the deadline.
inline bool ServeUntil(const std::function<bool()> &done) {
    const auto end = std::chrono::steady_clock::now() + kDeadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::yield();
    }
    return true;
}

// The engine's reset wait, from the test's thread: each pass serves the end
// of a run posted meanwhile.
inline void ResetDialogStep(intptr_t) {
    if (UHandle dsh = RunEvents::TakeDone()) DoneService(dsh);
}

// The made VIs of tests/instruments/gpibvis (pairs of the made file and the
// name of its copy) opened from a scratch folder, the engine's reset wait
// served from the test's thread.
struct GpibVIs : MadeVIs {
    GpibVIs(std::initializer_list<std::pair<std::string, std::string>> files)
        : MadeVIs(QB_GPIBVIS_DIR, files, ResetDialogStep) {}
};
