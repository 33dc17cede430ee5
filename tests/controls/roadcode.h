// Shared by the tests that run the road VI with code of its own in the
// user-interface system (made by qb_road_code_vi of tests/controls): the
// engine's user events recorded, the VI's own data space shown by its panel
// in its open window, the fields of its data space by offset, and one run
// of its code with the test's thread as the user-interface thread, running
// the user-interface context's queue until the end of the run is served.
// The test program starts the engine (AppFileEnvironment).
#pragma once

#include <chrono>
#include <optional>

#include "exec/execloop.h"
#include "exec/execsys.h"
#include "exec/exechooks.h"
#include "exec/runcontrol.h"
#include "exec/transfer.h"
#include "exec/virecord.h"
#include "tests/controls/roadflow.h"
#include "tests/exec/exectest.h"
#include "tests/platform/waitlimit.h"

class RoadCoded : public RoadOperated {
protected:
    // The slot of the routine every road clump calls at its init message.
    static constexpr int32 kInitDisposeDCOOpDataFlagsSlot = 1627;

    RoadCoded() {
        table_.SetClumpInit();
        table_.Set(kInitDisposeDCOOpDataFlagsSlot, InitDisposeDCOOpDataFlags);
    }
    void SetUp() override {
        RunEvents::Clear();
        EngineHooks hooks{};
        hooks.postUserEvent = RunEvents::Post;
        events_.emplace(EngineSetHooks, EngineRestoreHooks, hooks);
        RoadOperated::SetUp();
        if (HasFatalFailure()) return;
        dsh_ = VIGetOwnDS(vi_);
        ASSERT_NE(dsh_, nullptr);
        // The panel shows the VI's own data space in its open window.
        SetDataSpaceFPHeapStatus(dsh_, reinterpret_cast<UHandle>(heap), 1);
        SetDataSpaceWindowStatus(reinterpret_cast<UHandle>(heap), 1);
    }
    void TearDown() override {
        RoadOperated::TearDown();
        events_.reset();
    }

    template <typename T>
    T &Field(int32 offset) {
        return *reinterpret_cast<T *>(*dsh_ + offset);
    }

    // Takes the end of the run from the posted events and serves it; false
    // while it has not come.
    bool ServeDoneIfPosted() {
        UHandle done = RunEvents::TakeDone();
        if (!done) return false;
        DoneService(done);
        return true;
    }
    // One run of the VI's code, from idle back to idle.
    void RunOnce() {
        ASSERT_EQ(VIExecState(vi_), kVIStateIdle);
        ASSERT_EQ(Go(dsh_), 0);
        const auto end = std::chrono::steady_clock::now() + kHangTime;
        bool served = false;
        while (!served && std::chrono::steady_clock::now() < end) {
            NoDisplay quiet;
            Exec(&gEC[0]);
            served = ServeDoneIfPosted();
        }
        ASSERT_TRUE(served) << "the run did not end";
        EXPECT_EQ(VIExecState(vi_), kVIStateIdle);
    }

    TestRTTable table_;
    std::optional<ScopedHooks<EngineHooks>> events_;
    UHandle dsh_ = nullptr;
};
