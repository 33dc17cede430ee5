// Shared by the tests that use the application event queue: a fresh queue for
// each test, with the application counted as started and no loop running, so
// that every entry of level 0x7fff or 1 is deliverable.
#pragma once

#include <gtest/gtest.h>

#include "windows/eventq.h"

// Creates the queue (dropping one a test left) and restores the loop depths
// and the started flag afterwards.
struct EventQueueForTest {
    int32 savedNesting = gNestingLevel.load();
    int32 savedTrack = gTrackLevel.load();
    int16 savedStarted = gAppInitialized.load();
    EventQueueForTest() {
        WInitializeEvents(0);
        EXPECT_EQ(WInitializeEvents(1), mgNoErr);
        EXPECT_NE(gWEventQ, nullptr);
        gNestingLevel = 0;
        gTrackLevel = 0;
        gAppInitialized = 1;
    }
    ~EventQueueForTest() {
        WInitializeEvents(0);
        gNestingLevel = savedNesting;
        gTrackLevel = savedTrack;
        gAppInitialized = savedStarted;
    }
};
