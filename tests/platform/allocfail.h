// Shared by the platform tests: runs one operation with its first, second,
// third ... allocation failing until a run completes without the failure,
// and checks every run: the failure is reported, no handle is left behind,
// and the run with nothing failing succeeds.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbmemory_internal.h"

// The handles in use in each zone, taken from the zone records that the
// statistics calls name.
struct LiveHandleCounts {
    int32 az = 0;
    int32 ds = 0;
    bool operator==(const LiveHandleCounts &) const = default;
};

inline LiveHandleCounts CountLiveHandles() {
    MemStatRec az{}, ds{};
    EXPECT_EQ(AZMemStats(&az), mgNoErr);
    EXPECT_EQ(DSMemStats(&ds), mgNoErr);
    return {MemZoneLiveHandles(reinterpret_cast<MemZone *>(az.zone)),
            MemZoneLiveHandles(reinterpret_cast<MemZone *>(ds.zone))};
}

inline std::ostream &operator<<(std::ostream &os, const LiveHandleCounts &c) {
    return os << "{AZ " << c.az << ", DS " << c.ds << "}";
}

// One run of the loop: the operation arms the failure right before the call
// under test (so that making its inputs is not counted) and disarms it right
// after (so that checking and releasing the results is not either).
class AllocFailureRun {
public:
    explicit AllocFailureRun(int32 nth) : nth_(nth) {}
    int32 nth() const { return nth_; }
    void Arm() { MMInjectAllocFailure(kMMZoneAZ | kMMZoneDS, nth_); }
    // Disarms; true when the armed failure happened. Later calls repeat the answer.
    bool Disarm() {
        if (!disarmed_) {
            injected_ = MMInjectedAllocFailureHappened();
            MMInjectAllocFailure(0, 0);
            disarmed_ = true;
        }
        return injected_;
    }
    bool Injected() { return Disarm(); }

private:
    int32 nth_;
    bool disarmed_ = false;
    bool injected_ = false;
};

// How a routine may answer an allocation that fails.
enum class OnAllocFailure {
    fails,       // it must return the expected error
    mayRecover,  // it may also succeed by another way (a smaller request, a retry)
};

// Runs run(AllocFailureRun &) with allocation n failing for n = 1, 2, ...
// until a run completes without the failure. run makes its inputs, calls
// Arm(), calls the routine, calls Disarm(), checks what the routine promises
// about its inputs and outputs on failure and on success, releases what it
// made and returns the routine's error (mgNoErr on success). Each run whose
// allocation failed must return expected; every run must leave as many
// handles in use as it found. Returns the number of runs.
template <typename Run>
int32 ExpectAllocFailuresHandled(const std::string &what, Run run, MgErr expected = mgErrMemFull,
                                 OnAllocFailure policy = OnAllocFailure::fails) {
    constexpr int32 kMaxRuns = 5000;
    for (int32 n = 1; n <= kMaxRuns; n++) {
        SCOPED_TRACE(what + ", allocation " + std::to_string(n) + " failing");
        MMClearMemFullInfo();
        LiveHandleCounts before = CountLiveHandles();
        AllocFailureRun step(n);
        MgErr err = run(step);
        bool injected = step.Disarm();
        bool recorded = MMGetMemFullInfo(nullptr);
        MMClearMemFullInfo();
        EXPECT_EQ(CountLiveHandles(), before) << "handles left behind";
        if (!injected) {
            EXPECT_EQ(err, mgNoErr);
            return n;
        }
        EXPECT_TRUE(recorded) << "the failure was not recorded";
        if (!(policy == OnAllocFailure::mayRecover && err == mgNoErr)) {
            EXPECT_EQ(err, expected);
        }
        if (::testing::Test::HasFailure()) return n;
    }
    ADD_FAILURE() << what << ": still allocating after " << kMaxRuns << " runs";
    return kMaxRuns;
}
