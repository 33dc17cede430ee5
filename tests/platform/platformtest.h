// Shared by the platform tests: starts the managers a test program needs,
// once and in the program's start-up order, and lets failed assertions
// return for one scope.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbfile.h"
#include "platform/qbmemory.h"
#include "platform/qbpath.h"
#include "platform/qbrsrc.h"
#include "platform/qbsupport.h"
#include "platform/qbthread.h"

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

// Owns a path handle for one scope; made from a path or parsed from text.
struct PathGuard {
    FPath p = nullptr;
    PathGuard() = default;
    explicit PathGuard(FPath path) : p(path) {}
    explicit PathGuard(const std::string &text) {
        EXPECT_EQ(FTextToPath(text.data(), int32(text.size()), &p), mgNoErr) << text;
    }
    ~PathGuard() {
        if (p) FDisposePath(p);
    }
    PathGuard(const PathGuard &) = delete;
    PathGuard &operator=(const PathGuard &) = delete;
    operator FPath() const { return p; }
};

// Sets an environment variable for one scope (null unsets it).
struct EnvGuard {
    std::string name;
    bool had;
    std::string old;
    EnvGuard(const char *n, const char *value) : name(n) {
        const char *v = getenv(n);
        had = v != nullptr;
        if (had) old = v;
        if (value)
            setenv(n, value, 1);
        else
            unsetenv(n);
    }
    ~EnvGuard() {
        if (had)
            setenv(name.c_str(), old.c_str(), 1);
        else
            unsetenv(name.c_str());
    }
};
