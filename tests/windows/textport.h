// A pixmap port with the text manager started on it: what the window
// layer's pixel tests of text, scroll bars and menus share. Base is
// XPortTest or XPortScreens (tests/graphics/xporttest.h).
#pragma once

#include <gtest/gtest.h>

#include "platform/qberrors.h"
#include "tests/graphics/xporttest.h"
#include "windows/textrec.h"

template <typename Base>
class WithTextPort : public Base {
protected:
    // The port's set-up, the port on screen s and the text manager; call it
    // with ASSERT_NO_FATAL_FAILURE.
    void StartTextPort(const XPortScreen &s) {
        XPortTest::SetUp();
        ASSERT_TRUE(this->Start(s));
        ASSERT_EQ(TInitText(), mgNoErr);
        textStarted_ = true;
    }
    // Ends the text manager when it was started, then the port.
    void FinishTextPort() {
        if (textStarted_) TFinishText();
        textStarted_ = false;
        XPortTest::TearDown();
    }

private:
    bool textStarted_ = false;
};
