// Shared by the platform tests: starts the managers a test program needs,
// once and in the program's start-up order, and lets failed assertions
// return for one scope.
#pragma once

#include <gtest/gtest.h>

#include "qbdebug.h"
#include "qberrors.h"
#include "qbfile.h"
#include "qbmemory.h"
#include "qbrsrc.h"
#include "qbsupport.h"
#include "qbthread.h"

// How far the start-up goes; each level includes those before it.
enum class PlatformLevel { memory, threads, support, files, resources };

class PlatformEnvironment : public ::testing::Environment {
public:
    explicit PlatformEnvironment(PlatformLevel upTo) : fUpTo(upTo) {}
    void SetUp() override {
        struct Step {
            PlatformLevel level;
            MgErr (*start)(void);
        } steps[] = {
            {PlatformLevel::memory, SetUpMemory},   {PlatformLevel::threads, InitThreads},
            {PlatformLevel::support, InitSupport},  {PlatformLevel::files, SetUpFileMgr},
            {PlatformLevel::resources, InitResourceMgr},
        };
        for (const Step &step : steps) {
            if (step.level > fUpTo) break;
            ASSERT_EQ(step.start(), mgNoErr);
        }
    }

private:
    PlatformLevel fUpTo;
};

// QB_PLATFORM_TESTS(level): registers the start-up for this test program.
#define QB_PLATFORM_TESTS(level)                                                 \
    [[maybe_unused]] static ::testing::Environment *const gPlatformEnvironment = \
        ::testing::AddGlobalTestEnvironment(new PlatformEnvironment(PlatformLevel::level))

// Sets gDBContinue for one scope, so that a failed internal check reports and
// returns instead of aborting.
struct ContinueAfterAssert {
    int32 saved = gDBContinue;
    ContinueAfterAssert() { gDBContinue = 1; }
    ~ContinueAfterAssert() { gDBContinue = saved; }
};
