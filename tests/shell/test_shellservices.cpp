// Tests of the shell's services for the layers below: the engine's user
// events on the application event queue.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "exec/exechooks.h"
#include "exec/execloop.h"
#include "exec/execsys.h"
#include "platform/occur.h"
#include "platform/qbthread.h"
#include "shell/shellservices.h"
#include "tests/exec/exectest.h"
#include "tests/windows/eventqtest.h"
#include "windows/wind.h"
#include "windows/winservices.h"

namespace {

QB_PLATFORM_TESTS(complete);

std::vector<WEvent> DrainEvents() {
    std::vector<WEvent> events;
    WEvent e;
    while (WGetAppEvent(&e)) events.push_back(e);
    return events;
}

TEST(PostUserEvent, QueuesTheUserEventAndReturnsTheWindow) {
    EventQueueForTest queue;
    gNestingLevel = 1;  // the root loop takes events of both levels
    EXPECT_EQ(PostUserEvent(-2, 8, 11, 12, 13, 14, 15, 0, 1), -2);
    EXPECT_EQ(PostUserEvent(-2, 8, 11, 12, 13, 14, 15, 1, 1), -2);  // equal one pending
    EXPECT_EQ(PostUserEvent(-2, 8, 11, 12, 13, 14, 16, 1, 0), -2);  // a5 differs
    EXPECT_EQ(PostUserEvent(-2, 8, 11, 12, 13, 14, 15, 0, 0), -2);  // not unique

    std::vector<WEvent> events = DrainEvents();
    ASSERT_EQ(events.size(), 3u);
    const WEvent &e = events[0];
    EXPECT_EQ(e.what, weUserEvent);
    EXPECT_EQ(e.window, reinterpret_cast<intptr_t>(gAppWind));
    EXPECT_EQ(WEventUserSubCode(e), 8);
    std::vector<intptr_t> args;
    for (int32 i = 0; i < 5; i++) args.push_back(WEventUserArg(e, i));
    EXPECT_EQ(args, (std::vector<intptr_t>{11, 12, 13, 14, 15}));
    EXPECT_EQ(WEventUserArg(events[1], 4), 16);
    EXPECT_EQ(WEventUserArg(events[2], 4), 15);

    // The root-loop event waits while a dialog's loop runs.
    gNestingLevel = 2;
    PostUserEvent(-2, 8, 1, 0, 0, 0, 0, 0, 1);
    PostUserEvent(-2, 8, 2, 0, 0, 0, 0, 0, 0);
    events = DrainEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(WEventUserArg(events[0], 0), 2);
}

TEST(PostUserEvent, TheShellRegistersItAsTheEnginesHook) {
    EventQueueForTest queue;
    EngineHooks saved = EngineSetHooks(EngineDefaultHooks());
    ShellInstallEngineHooks();
    EXPECT_EQ(gEngineHooks.eventAvail, EngineDefaultHooks().eventAvail);
    EXPECT_EQ(gEngineHooks.postUserEvent(-2, 6, 42, 0, 0, 0, 0, 0, 0), -2);
    std::vector<WEvent> events = DrainEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(WEventUserSubCode(events[0]), 6);
    EXPECT_EQ(WEventUserArg(events[0], 0), 42);
    EngineRestoreHooks(saved);
}

}  // namespace
