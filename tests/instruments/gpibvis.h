// Shared by the instrument layer's tests that run the made VIs of
// tests/instruments/gpibvis on the engine: the VIs opened from a scratch
// folder with their runs' user events served from the test's thread, the
// engine's reset wait served there too, and reads of their data spaces.
// QB_GPIBVIS_DIR names the folder the VIs were made into.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "exec/exechooks.h"
#include "exec/runcontrol.h"
#include "exec/viaccess.h"
#include "exec/virecord.h"
#include "platform/qberrors.h"
#include "tests/loader/enginetest.h"
#include "tests/vilib/vilibtest.h"

inline constexpr auto kDeadline = std::chrono::seconds(20);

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

// The engine's reset wait, from the test's thread: its dialog is "shown" so
// that each pass serves the end of a run posted meanwhile.
inline intptr_t ResetDialog(int32, ConstPStr) { return 1; }
inline void ResetDialogStep(intptr_t) {
    std::lock_guard<std::mutex> guard(RunEvents::lock);
    for (auto at = RunEvents::queue.begin(); at != RunEvents::queue.end(); ++at)
        if (at->code == kUEvtDone) {
            const intptr_t dsh = at->a1;
            RunEvents::queue.erase(at);
            DoneService(reinterpret_cast<UHandle>(dsh));
            return;
        }
}

// The made VIs of tests/instruments/gpibvis copied into a scratch folder and
// opened, their runs' user events posted to RunEvents; closed and purged at
// the end of the scope.
struct GpibVIs {
    ScratchDir dir;
    std::vector<UHandle> vis;
    EngineHooks saved{};
    GpibVIs(std::initializer_list<std::pair<const char *, const char *>> files) {
        EngineHooks hooks{};
        hooks.postUserEvent = RunEvents::Post;
        hooks.dlgLoad = ResetDialog;
        hooks.dlgBoxStep = ResetDialogStep;
        saved = EngineSetHooks(hooks);
        RunEvents::Clear();
        for (const auto &[made, file] : files) {
            std::filesystem::copy_file(std::string(QB_GPIBVIS_DIR) + "/" + made, dir / file);
            const std::string text = dir / file;
            FPath path = nullptr;  // the VI keeps it
            EXPECT_EQ(FTextToPath(text.data(), int32(text.size()), &path), mgNoErr);
            UHandle vi = nullptr;
            EXPECT_EQ(OpenInstrument(path, &vi, 0), 0) << file;
            vis.push_back(vi);
        }
    }
    ~GpibVIs() { Close(); }
    void Close() {
        for (UHandle &vi : vis)
            if (vi) CloseInstrument(vi, 0, 0, 0);
        vis.clear();
        PurgeTestSet(0);
        EngineRestoreHooks(saved);
    }
    GpibVIs(const GpibVIs &) = delete;
    GpibVIs &operator=(const GpibVIs &) = delete;
    UHandle dsh(size_t i) const { return VIGetOwnDS(vis[i]); }
};
