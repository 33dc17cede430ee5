// The window layer's services for the layers below: the sleep that clears
// the user-interface countdown word, and the hooks it registers.
#include "windows/winservices.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <chrono>
#include <thread>

#include "platform/cookie.h"
#include "platform/occur.h"
#include "platform/qberrors.h"
#include "platform/qbhooks.h"
#include "platform/qbmemory.h"
#include "platform/qbthread.h"

namespace {

constexpr int kWaitMs = 10000;

class WSleepTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(SetUpMemory(), mgNoErr);
        ASSERT_EQ(InitThreads(), mgNoErr);
        MCInit();
    }
    void SetUp() override { ASSERT_EQ(InitOccurrences(), mgNoErr); }
    void TearDown() override { EndOccurrences(); }
};

TEST(WindowHooks, TheWindowLayerRegistersItsAlertAndSleep) {
    PlatformHooks saved = gPlatformHooks;
    WInstallPlatformHooks();
    EXPECT_EQ(gPlatformHooks.alert, &WAlert);
    EXPECT_EQ(gPlatformHooks.sleep, &WSleep);
    EXPECT_EQ(gPlatformHooks.nextChar, PlatformDefaultHooks().nextChar);
    PlatformRestoreHooks(saved);
    EXPECT_EQ(gPlatformHooks.sleep, saved.sleep);
}

TEST_F(WSleepTest, WSleepClearsTheUserInterfaceCountdownWhileItSleeps) {
    AsyncActionBlock *aa = gAA.load();
    ASSERT_NE(aa, nullptr);
    aa->uiCountdown = 7;
    EXPECT_EQ(WSleep(0), 0);
    EXPECT_EQ(aa->uiCountdown.load(), 7);

    // Restored afterwards...
    std::thread sleeper([] { EXPECT_EQ(WSleep(200), 200); });
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (aa->uiCountdown.load() != 0 && std::chrono::steady_clock::now() < deadline) sched_yield();
    EXPECT_EQ(aa->uiCountdown.load(), 0);
    sleeper.join();
    EXPECT_EQ(aa->uiCountdown.load(), 7);

    // ...unless another thread stored a new slice meanwhile.
    std::thread second([] { WSleep(200); });
    deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (aa->uiCountdown.load() != 0 && std::chrono::steady_clock::now() < deadline) sched_yield();
    aa->uiCountdown = 3;
    second.join();
    EXPECT_EQ(aa->uiCountdown.load(), 3);
}

}  // namespace
