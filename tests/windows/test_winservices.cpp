// The window layer's services for the layers below: the sleep that clears
// the user-interface countdown word, the check for a deliverable event, and
// the hooks it registers with the platform and the engine.
#include "windows/winservices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "tests/platform/platformtest.h"
#include "tests/windows/eventqtest.h"
#include "exec/exechooks.h"
#include "platform/occur.h"
#include "platform/qberrors.h"
#include "platform/qbhooks.h"
#include "windows/mainloop.h"
#include "windows/mainloop_x.h"
#include "tests/platform/waitlimit.h"

namespace {

// The countdown word lives in the occurrence manager's block.
QB_PLATFORM_TESTS(occurrences);

constexpr int kWaitMs = kHangMs;

TEST(WindowHooks, TheWindowLayerRegistersItsAlertAndSleep) {
    PlatformHooks saved = gPlatformHooks;
    WInstallPlatformHooks();
    EXPECT_EQ(gPlatformHooks.alert, &WAlert);
    EXPECT_EQ(gPlatformHooks.sleep, &WSleep);
    EXPECT_NE(gPlatformHooks.newFont, PlatformDefaultHooks().newFont);
    EXPECT_NE(gPlatformHooks.nextChar, PlatformDefaultHooks().nextChar);
    PlatformRestoreHooks(saved);
    EXPECT_EQ(gPlatformHooks.sleep, saved.sleep);
}

// Sleeps ms on another thread; while it sleeps, this thread waits for the
// word to read 0 and then calls during(word), which may change it and says
// whether the attempt counts. Returns whether it did, once the sleeper has
// returned (so the word is settled); false when the sleep ended first.
template <class During>
bool SleepAndWatch(std::atomic<int32> &word, int32 ms, During during) {
    std::atomic<bool> returned{false};
    std::thread sleeper([&] {
        EXPECT_EQ(WSleep(ms), ms);
        returned = true;
    });
    bool counted = false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (!counted && !returned.load() && std::chrono::steady_clock::now() < deadline) {
        if (word.load() == 0) counted = during(word);
        std::this_thread::yield();
    }
    sleeper.join();
    return counted;
}

// The sleep lasts as long as this thread needs to look at the word meanwhile:
// an attempt that a busy machine let end unseen is repeated with a sleep
// twice as long, so no outcome depends on being on time.
template <class During>
bool SeenDuringSomeSleep(std::atomic<int32> &word, int32 before, During during) {
    for (int32 ms = 20; ms <= 20 << 8; ms *= 2) {
        word = before;
        if (SleepAndWatch(word, ms, during)) return true;
    }
    return false;
}

TEST(WSleep, ClearsTheUserInterfaceCountdownWhileItSleeps) {
    AsyncActionBlock *aa = gAA.load();
    ASSERT_NE(aa, nullptr);
    aa->uiCountdown = 7;
    EXPECT_EQ(WSleep(0), 0);
    EXPECT_EQ(aa->uiCountdown.load(), 7);

    // Restored afterwards...
    EXPECT_TRUE(SeenDuringSomeSleep(aa->uiCountdown, 7, [](std::atomic<int32> &) { return true; }));
    EXPECT_EQ(aa->uiCountdown.load(), 7);

    // ...unless another thread stored a new slice meanwhile. The store only
    // counts when it replaced the 0 of the sleep, before the restoring.
    EXPECT_TRUE(SeenDuringSomeSleep(aa->uiCountdown, 7, [](std::atomic<int32> &w) {
        int32 zero = 0;
        return w.compare_exchange_strong(zero, 3);
    }));
    EXPECT_EQ(aa->uiCountdown.load(), 3);
}

TEST(EventQueue, EventAvailRunsTheCallersOccurrenceHandlersFirst) {
    EventQueueForTest queue;
    Occurrence occ = AllocOccur();
    ASSERT_NE(occ, 0u);
    int32 ran = 0;
    OccurHdlr oh = AllocOccurHdlr(occ, [](void *arg) { ++*static_cast<int32 *>(arg); }, &ran);
    ASSERT_NE(oh, 0u);
    ASSERT_EQ(OnOccurrence(oh, 1), mgNoErr);
    ASSERT_EQ(Occur(occ), mgNoErr);
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(WEventAvail(), 0);
    EXPECT_EQ(ran, 1);
    DeallocOccurHdlr(oh);
    DeallocOccur(occ);
}

TEST(WindowHooks, TheWindowLayerRegistersTheEnginesEventHooks) {
    EngineHooks saved = EngineSetHooks(EngineDefaultHooks());
    WInstallEngineHooks();
    EXPECT_EQ(gEngineHooks.uiWakeUpEvent(), gUIWakeUpEvt);
    EXPECT_EQ(gEngineHooks.postUserEvent, EngineDefaultHooks().postUserEvent);
    {
        EventQueueForTest queue;
        EXPECT_FALSE(gEngineHooks.eventAvail());
        // Only an event deliverable now counts.
        gNestingLevel = 2;
        WEvent e = WMakeUserEvent(kWAppWindow, 1, 0, 0, 0, 0, 0);
        ASSERT_EQ(WPostEvent(&e, 0, kWPostRootLoop), mgNoErr);
        EXPECT_FALSE(gEngineHooks.eventAvail());
        gNestingLevel = 1;
        EXPECT_TRUE(gEngineHooks.eventAvail());
    }
    EngineRestoreHooks(saved);
}

// The engine signals the user-interface wake-up event for work on the
// thread's run queue and for its occurrences, from any thread: the signal
// ends the main loop's idle sleep, so that work does not wait for the
// sleep's end.
TEST(WindowHooks, TheWakeUpEventEndsTheIdleSleep) {
    EngineHooks saved = EngineSetHooks(EngineDefaultHooks());
    WInstallEngineHooks();
    ThEvent wake = gEngineHooks.uiWakeUpEvent();
    ASSERT_NE(wake, nullptr);
    WIdleWait(1);  // drains a wake-up left by an earlier test
    std::thread signaller([wake] { ThEventSignal(wake); });
    const auto start = std::chrono::steady_clock::now();
    WIdleWait(60000);
    const auto slept = std::chrono::steady_clock::now() - start;
    signaller.join();
    EXPECT_LT(slept, std::chrono::seconds(30)) << "the sleep ran its whole length";
    EngineRestoreHooks(saved);
}

// The engine drops the queued user events that name a data space or a VI
// it disposes of; other events and other kinds of event stay.
TEST(WindowHooks, TheEnginesFilterNeutralisesOnlyMatchingUserEvents) {
    EngineHooks saved = EngineSetHooks(EngineDefaultHooks());
    WInstallEngineHooks();
    EventQueueForTest queue;
    constexpr intptr_t kNamed = 0x1234, kOther = 0x5678;
    WEvent named = WMakeUserEvent(kWAppWindow, 12, 0, kNamed, 0, 0, 0);
    WEvent other = WMakeUserEvent(kWAppWindow, 12, 0, kOther, 0, 0, 0);
    WEvent notUser = {};
    notUser.what = weMouseIdle;
    notUser.where = kNamed;
    for (WEvent *e : {&named, &other, &notUser}) ASSERT_EQ(WPostEvent(e, 0, kWPostRootLoop), mgNoErr);
    gEngineHooks.filterUserEvents(
        [](intptr_t arg, int32 subCode, const intptr_t *args) {
            return int32(subCode == 12 && args[1] == arg);
        },
        kNamed);
    WEvent got;
    std::vector<intptr_t> whats;
    while (WGetAppEvent(&got)) whats.push_back(got.what);
    EXPECT_EQ(whats, (std::vector<intptr_t>{weNull, weUserEvent, weMouseIdle}));
    EngineRestoreHooks(saved);
}

}  // namespace
