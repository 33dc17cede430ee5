// The application event queue: duplicates, delivery levels, the events held
// back until the application has started, growth, neutralised entries, the
// missing queue, the path of an open-document event that is never received,
// and posting from several threads while the user-interface thread takes.
#include "windows/eventq.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/qbmemory.h"
#include "platform/qbpath.h"
#include "tests/platform/platformtest.h"
#include "tests/windows/eventqtest.h"
#include "windows/wind.h"

namespace {

QB_PLATFORM_TESTS(complete);

struct EventQ : ::testing::Test {
    EventQueueForTest queue;
};

WEvent Event(int32 what, intptr_t window, intptr_t where = 0, intptr_t global = 0) {
    return WEvent{what, window, where, global, 0, 0, 0, {0, 0, 0}};
}

MgErr Post(WEvent event, int32 checkDuplicate = 0, int32 levelKind = kWPostAnyLoop) {
    return WPostEvent(&event, checkDuplicate, levelKind);
}

std::vector<WEvent> TakeAll() {
    std::vector<WEvent> taken;
    WEvent e;
    while (WGetAppEvent(&e)) taken.push_back(e);
    return taken;
}

// The where words of the events deliverable now, taken in order.
std::vector<intptr_t> TakeWheres() {
    std::vector<intptr_t> wheres;
    for (const WEvent &e : TakeAll()) wheres.push_back(e.where);
    return wheres;
}

TEST_F(EventQ, DuplicateUserEventsCompareSubCodeAndArguments) {
    EXPECT_EQ(Post(WMakeUserEvent(7, 3, 1, 2, 3, 4, 5), 1), mgNoErr);
    EXPECT_EQ(Post(WMakeUserEvent(7, 3, 1, 2, 3, 4, 5), 1), mgNoErr);  // already queued
    EXPECT_EQ(WEventQSize(), 1);
    EXPECT_EQ(Post(WMakeUserEvent(7, 3, 1, 2, 3, 9, 5), 1), mgNoErr);  // fourth argument differs
    EXPECT_EQ(Post(WMakeUserEvent(7, 3, 1, 2, 3, 4, 5), 0), mgNoErr);  // no check: queued again
    std::vector<WEvent> taken = TakeAll();
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(WEventUserArg(taken[1], 3), 9);
    EXPECT_EQ(WEventUserSubCode(taken[2]), 3);
    EXPECT_EQ(WEventUserArg(taken[2], 4), 5);

    // Once taken, an equal event is no longer queued.
    EXPECT_EQ(Post(WMakeUserEvent(7, 3, 1, 2, 3, 4, 5), 1), mgNoErr);
    EXPECT_EQ(TakeAll().size(), 1u);
}

TEST_F(EventQ, DuplicateOrdinaryEventsCompareCodeAndWindowOnly) {
    WEvent quit = Event(weQuit, 7, 1, 2);
    quit.extra[2] = 3;
    EXPECT_EQ(Post(quit, 1), mgNoErr);
    EXPECT_EQ(Post(Event(weQuit, 7, 99, 98), 1), mgNoErr);  // other words differ: still a duplicate
    EXPECT_EQ(Post(Event(weQuit, 8), 1), mgNoErr);          // another window
    std::vector<WEvent> taken = TakeAll();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].where, 1);
    EXPECT_EQ(taken[0].extra[2], 3);
    EXPECT_EQ(taken[1].window, 8);
}

// Which of the entries posted with each level kind at a posting depth are
// deliverable at a taking depth; the where word names the level kind.
TEST_F(EventQ, LevelsFollowTheLoopDepth) {
    struct Case {
        int32 postNesting, nesting, track;
        std::vector<intptr_t> delivered;  // level kinds, in posting order
    } cases[] = {
        {2, 2, 0, {kWPostAnyLoop}},                                 // a dialog's nested loop
        {2, 1, 0, {kWPostAnyLoop, kWPostRootLoop, kWPostAfterLoop}},  // back at the root loop
        {1, 1, 1, {kWPostAnyLoop}},                                 // tracking at the root loop
        {1, 1, 0, {kWPostAnyLoop, kWPostRootLoop}},                 // after nesting 1 is level 0
        {1, 0, 0, {kWPostAnyLoop, kWPostRootLoop, kWPostAfterLoop}},  // no loop: shut-down's drain
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "posted at " << c.postNesting << ", taken at " << c.nesting
                                        << " + " << c.track);
        gNestingLevel = c.postNesting;
        gTrackLevel = 0;
        for (int32 kind : {kWPostAnyLoop, kWPostRootLoop, kWPostAfterLoop})
            ASSERT_EQ(Post(Event(weTimer, 5, kind), 0, kind), mgNoErr);
        gNestingLevel = c.nesting;
        gTrackLevel = c.track;
        EXPECT_EQ(WEventQSize(), c.delivered.empty() ? 0 : 3);
        EXPECT_EQ(TakeWheres(), c.delivered);
        // What is left waits for the shallowest depth.
        gNestingLevel = 0;
        gTrackLevel = 0;
        TakeAll();
        EXPECT_EQ(WEventQSize(), 0);
    }
}

TEST_F(EventQ, OnlyDialogQuitsAreTakenBeforeTheApplicationHasStarted) {
    gAppInitialized = 0;
    ASSERT_EQ(Post(Event(weUserEvent, 5, 1)), mgNoErr);
    ASSERT_EQ(Post(Event(weDialogQuit, 5, 2)), mgNoErr);
    ASSERT_EQ(Post(Event(weOpenDocument, 5, 0)), mgNoErr);
    ASSERT_EQ(Post(Event(weLaunchDone, 5, 4)), mgNoErr);
    EXPECT_EQ(WEventQSize(), 3);  // from the dialog quit to the end
    EXPECT_EQ(TakeWheres(), std::vector<intptr_t>{2});
    EXPECT_EQ(WEventQSize(), 0);
    gAppInitialized = 1;
    EXPECT_EQ(WEventQSize(), 3);
    EXPECT_EQ(TakeWheres(), (std::vector<intptr_t>{1, 0, 4}));
}

TEST_F(EventQ, GrowsOneEntryAtATimeKeepingSixteenSpare) {
    EXPECT_EQ(AZGetHandleSize(gWEventQ), WEventQSpace(65));
    for (int32 i = 1; i <= 49; i++) ASSERT_EQ(Post(Event(weTimer, 5, i)), mgNoErr);
    EXPECT_EQ(AZGetHandleSize(gWEventQ), WEventQSpace(65));
    ASSERT_EQ(Post(Event(weTimer, 5, 50)), mgNoErr);
    EXPECT_EQ(AZGetHandleSize(gWEventQ), WEventQSpace(66));
    ASSERT_EQ(Post(Event(weTimer, 5, 51)), mgNoErr);
    EXPECT_EQ(AZGetHandleSize(gWEventQ), WEventQSpace(67));

    // A growth that fails queues nothing and leaves the queue as it was.
    MMInjectAllocFailure(kMMZoneAZ, 1);
    EXPECT_EQ(Post(Event(weTimer, 5, 52)), mgErrMemFull);
    MMInjectAllocFailure(kMMZoneAZ, 0);
    EXPECT_EQ(AZGetHandleSize(gWEventQ), WEventQSpace(67));
    EXPECT_EQ(WEventQSize(), 51);

    // Taking never shrinks it, and the order holds across the taking.
    WEvent e;
    for (int32 i = 1; i <= 40; i++) {
        ASSERT_TRUE(WGetAppEvent(&e));
        ASSERT_EQ(e.where, i);
    }
    for (int32 i = 52; i <= 60; i++) ASSERT_EQ(Post(Event(weTimer, 5, i)), mgNoErr);
    std::vector<intptr_t> want;
    for (int32 i = 41; i <= 60; i++) want.push_back(i);
    EXPECT_EQ(TakeWheres(), want);
    EXPECT_GE(AZGetHandleSize(gWEventQ), WEventQSpace(67));
}

// A taking from the middle (entries ahead of it not yet deliverable) keeps
// the others in order.
TEST_F(EventQ, TakingPastWaitingEntriesKeepsTheirOrder) {
    gNestingLevel = 2;
    for (int32 i = 1; i <= 6; i++)
        ASSERT_EQ(Post(Event(weTimer, 5, i), 0, i % 2 ? kWPostRootLoop : kWPostAnyLoop), mgNoErr);
    EXPECT_EQ(WEventQSize(), 5);  // from entry 2 on
    EXPECT_EQ(TakeWheres(), (std::vector<intptr_t>{2, 4, 6}));
    gNestingLevel = 1;
    EXPECT_EQ(TakeWheres(), (std::vector<intptr_t>{1, 3, 5}));
}

TEST_F(EventQ, ApplicationWindowWordsBecomeTheApplicationWindow) {
    WindRec appRec{};
    WindRec *appPtr = &appRec;
    WindHandle app = &appPtr;
    WindHandle saved = gAppWind;
    gAppWind = app;
    for (intptr_t window : {intptr_t(0), kWAppWindow}) {
        WEvent e = Event(weLaunchDone, window);
        ASSERT_EQ(WPostEvent(&e, 0, kWPostRootLoop), mgNoErr);
        EXPECT_EQ(e.window, reinterpret_cast<intptr_t>(app));  // in the caller's record too
    }
    for (const WEvent &e : TakeAll()) EXPECT_EQ(e.window, reinterpret_cast<intptr_t>(app));
    gAppWind = saved;
}

TEST_F(EventQ, BrokenPostsAreInternalErrors) {
    ContinueAfterAssert keepGoing;
    EXPECT_EQ(Post(Event(weTimer, kWCurrentWindow)), mgErrArg);
    EXPECT_EQ(Post(Event(weTimer, 5), 0, 3), mgErrArg);
    EXPECT_EQ(Post(Event(weTimer, 5), 0, -1), mgErrArg);
    EXPECT_EQ(WPostEvent(nullptr, 0, 0), mgErrArg);
    EXPECT_EQ(WEventQSize(), 0);
}

struct Neutralised {
    int32 calls = 0;
    bool postInside = false;
};

int32 MatchAll(intptr_t, WEvent *, void *data) {
    auto *n = static_cast<Neutralised *>(data);
    n->calls++;
    if (n->postInside) {
        n->postInside = false;
        EXPECT_EQ(Post(Event(weTimer, 6, 99)), mgNoErr);  // the filter may post
        WEvent e;
        EXPECT_FALSE(WGetAppEvent(&e));  // but nothing is taken while it runs
        ContinueAfterAssert keepGoing;
        EXPECT_EQ(WFilterEvents(5, MatchAll, data), 5);  // nor does a second filter run
    }
    return 1;
}

TEST_F(EventQ, FilteredEntriesStayQueuedAndMeanNothing) {
    WindRec managerRec{};
    WindRec *managerPtr = &managerRec;
    WindHandle manager = &managerPtr;
    WindHandle saved = gWindowManager;
    gWindowManager = manager;
    for (int32 i = 1; i <= 3; i++) ASSERT_EQ(Post(Event(weTimer, 5, i)), mgNoErr);
    Neutralised n;
    n.postInside = true;
    EXPECT_EQ(WFilterEvents(42, MatchAll, &n), 42);
    EXPECT_EQ(n.calls, 4);  // the three and the one posted from inside
    EXPECT_EQ(WEventQSize(), 4);
    std::vector<WEvent> taken = TakeAll();
    ASSERT_EQ(taken.size(), 4u);
    for (const WEvent &e : taken) {
        EXPECT_EQ(e.what, weNull);
        EXPECT_EQ(e.window, reinterpret_cast<intptr_t>(manager));
        EXPECT_NE(e.where, 0);  // the other words are kept
    }

    // WRemoveWindEvents neutralises one window's entries only.
    ASSERT_EQ(Post(Event(weTimer, 5, 1)), mgNoErr);
    ASSERT_EQ(Post(Event(weTimer, 6, 2)), mgNoErr);
    WRemoveWindEvents(5);
    taken = TakeAll();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].what, weNull);
    EXPECT_EQ(taken[1].what, weTimer);
    EXPECT_EQ(taken[1].window, 6);
    gWindowManager = saved;
}

TEST(EventQNone, WithoutAQueuePostsFailAndNothingIsTaken) {
    WInitializeEvents(0);
    EXPECT_EQ(Post(Event(weTimer, 5)), mgErrMemFull);
    WEvent e;
    EXPECT_FALSE(WGetAppEvent(&e));
    EXPECT_EQ(WEventQSize(), 0);
    WFilterEvents(0, MatchAll, nullptr);  // nothing to call it on

    // A queue whose handle cannot be had is no queue, and no error.
    MMInjectAllocFailure(kMMZoneAZ, 1);
    EXPECT_EQ(WInitializeEvents(1), mgNoErr);
    MMInjectAllocFailure(kMMZoneAZ, 0);
    EXPECT_EQ(gWEventQ, nullptr);
    EXPECT_EQ(Post(Event(weTimer, 5)), mgErrMemFull);
    WInitializeEvents(0);
}

// The path of an open-document event belongs to its receiver; one that is
// never received is disposed of by the queue.
std::vector<UHandle> gDisposed;
void NoteDisposed(UHandle h) { gDisposed.push_back(h); }

FPath WatchedPath() {
    FPath p = FEmptyPath(nullptr);
    EXPECT_NE(p, nullptr);
    EXPECT_EQ(MMWatchDispose(reinterpret_cast<UHandle>(p)), mgNoErr);
    return p;
}

TEST(EventQPaths, AnOpenDocumentNeverReceivedHasItsPathDisposed) {
    MMSetDisposeWatcher(NoteDisposed);
    gDisposed.clear();
    {
        EventQueueForTest queue;
        FPath kept = WatchedPath(), duplicate = WatchedPath(), unqueued = WatchedPath(),
              leftOver = WatchedPath();
        ASSERT_EQ(Post(Event(weOpenDocument, 5, reinterpret_cast<intptr_t>(kept)), 1), mgNoErr);
        EXPECT_EQ(Post(Event(weOpenDocument, 5, reinterpret_cast<intptr_t>(duplicate)), 1), mgNoErr);
        EXPECT_EQ(gDisposed, std::vector<UHandle>{reinterpret_cast<UHandle>(duplicate)});
        WEvent e;
        ASSERT_TRUE(WGetAppEvent(&e));  // received: the receiver's now
        EXPECT_EQ(e.where, reinterpret_cast<intptr_t>(kept));
        EXPECT_EQ(gDisposed.size(), 1u);
        FDisposePath(kept);

        MMInjectAllocFailure(kMMZoneAZ, 0);
        for (int32 i = 0; i < 64; i++) ASSERT_EQ(Post(Event(weTimer, 5)), mgNoErr);
        MMInjectAllocFailure(kMMZoneAZ, 1);  // the queue cannot grow
        EXPECT_EQ(Post(Event(weOpenDocument, 5, reinterpret_cast<intptr_t>(unqueued))), mgErrMemFull);
        MMInjectAllocFailure(kMMZoneAZ, 0);
        ASSERT_EQ(gDisposed.size(), 3u);
        EXPECT_EQ(gDisposed[2], reinterpret_cast<UHandle>(unqueued));

        ASSERT_EQ(Post(Event(weOpenDocument, 5, reinterpret_cast<intptr_t>(leftOver))), mgNoErr);
        gDisposed.clear();
    }  // the queue goes with an open-document event still in it
    EXPECT_EQ(gDisposed.size(), 1u);
    MMSetDisposeWatcher(nullptr);
}

// Four threads post while this one takes: every event arrives once, and each
// poster's events in the order it posted them.
TEST_F(EventQ, FourPostingThreadsWhileOneTakes) {
    constexpr int32 kThreads = 4, kEach = 5000;
    std::atomic<int32> running{kThreads};
    std::vector<std::thread> posters;
    for (int32 t = 0; t < kThreads; t++)
        posters.emplace_back([t, &running] {
            for (int32 i = 0; i < kEach; i++) {
                WEvent e = WMakeUserEvent(9, t, i, 0, 0, 0, 0);
                EXPECT_EQ(WPostEvent(&e, 0, kWPostAnyLoop), mgNoErr);
            }
            running--;
        });
    std::vector<intptr_t> next(kThreads, 0);
    int32 taken = 0;
    WEvent e;
    while (taken < kThreads * kEach) {
        if (!WGetAppEvent(&e)) {
            if (running.load() == 0 && WEventQSize() == 0) break;
            std::this_thread::yield();
            continue;
        }
        taken++;
        int32 t = WEventUserSubCode(e);
        ASSERT_GE(t, 0);
        ASSERT_LT(t, kThreads);
        ASSERT_EQ(WEventUserArg(e, 0), next[t]++);
    }
    for (std::thread &p : posters) p.join();
    EXPECT_EQ(taken, kThreads * kEach);
    EXPECT_FALSE(WGetAppEvent(&e));
}

TEST(WEventWords, PointsAndKeysLiveInTheHalvesOfAWord) {
    intptr_t w = WEventPointWord(-3, 700);
    EXPECT_EQ(WEventPointV(w), -3);
    EXPECT_EQ(WEventPointH(w), 700);
    EXPECT_EQ(uint32(w), 0xfffd02bcu);
    WEvent e{};
    e.vkey = WEventVKeyWord(27);
    EXPECT_EQ(WEventVKey(e), 27);
    EXPECT_EQ(WEventWord(e, 6), 27 << 16);
    e.extra[2] = 5;
    EXPECT_EQ(WEventWord(e, 9), 5);
}

}  // namespace
