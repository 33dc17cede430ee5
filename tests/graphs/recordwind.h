// A window outside the window list (no X window) made the current one for a
// test's drawing, so that what the graphs layer draws goes to the recording
// drawable; the clip opened wide. The current window and clip come back and
// the window goes when the guard ends.
#pragma once

#include <gtest/gtest.h>

#include "graphics/drawport.h"
#include "graphics/drawwind.h"
#include "windows/wind.h"

class RecordingWindow {
public:
    // title: a Pascal string.
    explicit RecordingWindow(const uint8 *title) {
        const Rect none{0, 0, 0, 0};
        window_ = WCreate(kWStyleOutsideList, title, nullptr, &none, 0, 0, 0);
        EXPECT_NE(window_, nullptr);
        savedWind_ = gCurWind;
        gCurWind = window_;
        savedClip_ = gPort.clipRect;
        gPort.clipRect = Rect{-32000, -32000, 32000, 32000};
    }
    ~RecordingWindow() {
        gCurWind = savedWind_;
        gPort.clipRect = savedClip_;
        WDestroy(window_);
    }
    RecordingWindow(const RecordingWindow &) = delete;
    RecordingWindow &operator=(const RecordingWindow &) = delete;

private:
    WindHandle window_ = nullptr, savedWind_ = nullptr;
    Rect savedClip_{};
};
