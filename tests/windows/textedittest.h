// Shared by the tests of the text-edit engine and of the font runs: the text
// manager started without a display, then the fonts on the fake font
// server's fixed metrics (gMonoFont: Courier 10, 6 pixels a character, line
// height 11 with ascent 8), a stepped MilliSecs clock that drives the caret
// blink through the occurrence pass, the recording drawable as the port, and
// records freed at the end of each test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "graphics/pens.h"
#include "graphics/recorddraw.h"
#include "platform/mgconfig.h"
#include "platform/occur.h"
#include "platform/qbhooks.h"
#include "platform/qbtime.h"
#include "tests/platform/platformtest.h"
#include "windows/fontmgr.h"
#include "windows/textedit.h"
#include "windows/textedit_internal.h"
#include "windows/textint.h"
#include "windows/textrec.h"
#include "windows/textruns.h"
#include "windows/wstartup.h"

#include "tests/windows/fontfake.h"
#include "tests/windows/textfixture.h"

namespace edittest {

inline uint32 gClock = 100000;
inline uint32 SteppedClock() { return gClock; }

// A highlight rectangle as DHiliteRect got it.
struct Hilite {
    int32 top, left, bottom, right;
    bool operator==(const Hilite &) const = default;
};
inline std::ostream &operator<<(std::ostream &os, const Hilite &h) {
    return os << "{" << h.top << ", " << h.left << ", " << h.bottom << ", " << h.right << "}";
}

class EditTest : public ::testing::Test, protected TextRecords {
protected:
    void SetUp() override {
        savedPlatform_ = gPlatformHooks;
        savedEdit_ = gTextEditServices;
        TInstallFontHooks();
        DInitDraw();
        // Without a display: the pens, the blink and the engine's services.
        ASSERT_EQ(TInitText(), mgNoErr);
        fake_ = std::make_unique<FontFake>(FakeHarnessFonts(), 75);
        XForgetScreenDPI();
        ASSERT_EQ(TXInitFonts(), mgNoErr);
        mono_ = gMonoFont;
        savedSizes_ = gMGSystemSizeSettings;
        gMGSystemSizeSettings.vScrollWidth = 16;
        gMGSystemSizeSettings.hScrollHeight = 15;
        gClock = 100000;
        savedClock_ = SetMilliSecsSource(SteppedClock);
        recorder_ = std::make_unique<DrawRecorder>();
    }
    void TearDown() override {
        DisposeRecords();
        recorder_.reset();
        TFinishText();
        fake_.reset();
        XForgetScreenDPI();
        DFinishDraw();
        SetMilliSecsSource(savedClock_);
        gMGSystemSizeSettings = savedSizes_;
        TextEditRestoreHooks(savedEdit_);
        PlatformRestoreHooks(savedPlatform_);
    }

    // A record in the monospaced font, black on white, freed at the end.
    TH Make(const std::string &text, int32 mode, Rect view = Rect{10, 20, 60, 220}, DColor bg = 0xFFFFFF) {
        return MakeRecord(view, mode, text, mono_, 0x000000, bg);
    }

    // Moves the clock on, lets the timers see it and runs the occurrence
    // pass of the main loop.
    void Step(uint32 ms) {
        ServeTimers(ms);
        ChkOccurrences();
    }
    // Moves the clock on and fires the timed occurrences that are due: their
    // handlers wait for the occurrence pass.
    void ServeTimers(uint32 ms) {
        gClock += ms;
        FireDueTimers();
    }

    // The highlight rectangles drawn since the last call, oldest first.
    std::vector<Hilite> Hilites() {
        std::vector<Hilite> out;
        for (const DrawCall &c : RecordedDrawCalls())
            if (c.op == kQBDHiliteRect)
                out.push_back(Hilite{int32(c.args[0]), int32(c.args[1]), int32(c.args[2]), int32(c.args[3])});
        RecordDrawClear();
        return out;
    }
    int32 CountOf(QBDrawableSlot op) {
        int32 n = 0;
        for (const DrawCall &c : RecordedDrawCalls()) n += c.op == op;
        return n;
    }

    std::unique_ptr<FontFake> fake_;
    std::unique_ptr<DrawRecorder> recorder_;
    PlatformHooks savedPlatform_;
    TextEditServices savedEdit_;
    MGSystemSizeSettings savedSizes_;
    MilliSecsSource savedClock_ = nullptr;
    FontId mono_ = -1;
};

}  // namespace edittest
