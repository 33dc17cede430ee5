// Shared by the tests that look at the pixels of the program's own windows:
// the loop fixture of looptest.h with a connection of the fixture's own that
// reads pixels back and the program's colours allocated from the
// application resource file (QB_APP_RESOURCE_FILE), as its start-up does.
// Include it after the project's headers, in place of looptest.h.
#pragma once

#include "tests/windows/looptest.h"
#include "tests/graphics/colormaptest.h"

class AppColorsLoopTest : public LoopTest {
protected:
    void SetUp() override {
        LoopTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(OpenPixelReader());
        ASSERT_NO_FATAL_FAILURE(colours_.Allocate());
    }
    void TearDown() override {
        if (colours_.app != kNoRsrcFile) colours_.Release();
        LoopTest::TearDown();
    }

    AppColorResources colours_;
};
