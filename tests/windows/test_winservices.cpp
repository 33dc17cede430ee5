// The window layer's services for the layers below: the sleep that clears
// the user-interface countdown word, the application event queue, and the
// hooks it registers with the platform and the engine.
#include "windows/winservices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "tests/platform/platformtest.h"
#include "exec/exechooks.h"
#include "platform/occur.h"
#include "platform/qberrors.h"
#include "platform/qbhooks.h"

namespace {

// The countdown word lives in the occurrence manager's block.
QB_PLATFORM_TESTS(occurrences);

constexpr int kWaitMs = 10000;

// The address of a temporary, for the calls that take the event by pointer.
const WEventRec *AsPtr(const WEventRec &e) { return &e; }

TEST(WindowHooks, TheWindowLayerRegistersItsAlertAndSleep) {
    PlatformHooks saved = gPlatformHooks;
    WInstallPlatformHooks();
    EXPECT_EQ(gPlatformHooks.alert, &WAlert);
    EXPECT_EQ(gPlatformHooks.sleep, &WSleep);
    EXPECT_EQ(gPlatformHooks.nextChar, PlatformDefaultHooks().nextChar);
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

// Takes every event left in the queue, so that each test starts empty.
std::vector<WEventRec> DrainEvents() {
    std::vector<WEventRec> events;
    WEventRec e;
    while (WTakeNextEvent(&e, nullptr)) events.push_back(e);
    return events;
}

WEventRec UserEvent(int32 subCode, intptr_t a1 = 0) {
    return WEventRec{kWEvtUser, -2, subCode, {a1, 0, 0, 0, 0}};
}

TEST(EventQueue, KeepsPostingOrderAndDropsPendingDuplicatesWhenUnique) {
    DrainEvents();
    EXPECT_EQ(WEventAvail(), 0);
    WEventRec e;
    EXPECT_FALSE(WTakeNextEvent(&e, nullptr));

    EXPECT_EQ(WPostEvent(AsPtr(UserEvent(6, 100)), 1, 0), mgNoErr);
    EXPECT_EQ(WPostEvent(AsPtr(UserEvent(9, 100)), 1, 1), mgNoErr);
    EXPECT_EQ(WPostEvent(AsPtr(UserEvent(6, 100)), 1, 0), mgNoErr);  // dropped: pending
    EXPECT_EQ(WPostEvent(AsPtr(UserEvent(6, 101)), 1, 0), mgNoErr);  // another argument
    EXPECT_EQ(WPostEvent(AsPtr(UserEvent(9, 100)), 0, 2), mgNoErr);  // not unique: kept
    EXPECT_NE(WEventAvail(), 0);

    struct Want {
        int32 subCode;
        intptr_t a1;
        int32 level;
    } want[] = {{6, 100, 0}, {9, 100, 1}, {6, 101, 0}, {9, 100, 2}};
    for (const Want &w : want) {
        int32 level = -1;
        ASSERT_TRUE(WTakeNextEvent(&e, &level));
        EXPECT_EQ(e.what, kWEvtUser);
        EXPECT_EQ(e.window, -2);
        EXPECT_EQ(e.subCode, w.subCode);
        EXPECT_EQ(e.args[0], w.a1);
        EXPECT_EQ(level, w.level);
    }
    EXPECT_EQ(WEventAvail(), 0);

    // Once taken, an equal event is no longer pending.
    EXPECT_EQ(WPostEvent(AsPtr(UserEvent(6, 100)), 1, 0), mgNoErr);
    EXPECT_EQ(DrainEvents().size(), 1u);
}

TEST(EventQueue, RefusesBadArguments) {
    DrainEvents();
    EXPECT_EQ(WPostEvent(nullptr, 0, 0), mgErrArg);
    EXPECT_EQ(WPostEvent(AsPtr(UserEvent(1)), 0, -1), mgErrArg);
    EXPECT_EQ(WPostEvent(AsPtr(UserEvent(1)), 0, 3), mgErrArg);
    EXPECT_FALSE(WTakeNextEvent(nullptr, nullptr));
    EXPECT_EQ(WEventAvail(), 0);
}

TEST(EventQueue, TakesEventsFromManyThreads) {
    DrainEvents();
    constexpr int32 kThreads = 4, kEach = 500;
    std::vector<std::thread> posters;
    for (int32 t = 0; t < kThreads; t++)
        posters.emplace_back([t] {
            for (int32 i = 0; i < kEach; i++) EXPECT_EQ(WPostEvent(AsPtr(UserEvent(t, i)), 0, 0), mgNoErr);
        });
    for (std::thread &p : posters) p.join();
    std::vector<intptr_t> next(kThreads, 0);
    for (const WEventRec &e : DrainEvents()) {
        ASSERT_GE(e.subCode, 0);
        ASSERT_LT(e.subCode, kThreads);
        EXPECT_EQ(e.args[0], next[e.subCode]++);  // each poster's order kept
    }
    for (intptr_t n : next) EXPECT_EQ(n, kEach);
}

TEST(EventQueue, EventAvailRunsTheCallersOccurrenceHandlersFirst) {
    DrainEvents();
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
    DrainEvents();
    EXPECT_FALSE(gEngineHooks.eventAvail());
    ASSERT_EQ(WPostEvent(AsPtr(UserEvent(1)), 0, 0), mgNoErr);
    EXPECT_TRUE(gEngineHooks.eventAvail());
    DrainEvents();
    EngineRestoreHooks(saved);
}

}  // namespace
