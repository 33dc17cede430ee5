// The two drawings of random tables compared (tests/controls/randomtables.h)
// in a window of the program started on screen 0, clipped by the window's
// own regions, in the server's own fonts, over the window.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "controls/ctlservices.h"
#include "graphics/color.h"
#include "objects/dispatch.h"
#include "windows/textedit.h"
#include "windows/wind.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/windows/appcolorsloop.h"
#include "tests/controls/randomtables.h"

namespace {

using tabletest::RandomTables;

// The window of the program, with the program's palette, the text manager
// and the controls' registrations.
class TableWindowPixels : public RandomTables<AppColorsLoopTest> {
protected:
    void SetUp() override {
        AppColorsLoopTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(TInitText(), mgNoErr);
        text_ = true;
        CtlInstallServices();
        MakeFonts();
        window_ = MakeWindow(kWStyleDocWindow, Rect{100, 100, 100 + kPortHeight, 100 + kPortWidth}, false);
        ASSERT_NE(window_, nullptr);
        Settle();
        gc_ = XCreateGC(display(), (*window_)->xWindow, 0, nullptr);
    }
    void TearDown() override {
        if (gc_) XFreeGC(display(), gc_);
        ReleaseTables();
        DPForgetRegisteredMethods();
        if (text_) TFinishText();
        AppColorsLoopTest::TearDown();
    }
    void FillPort(DColor colour) override {
        XSetForeground(display(), gc_, DColorToXColor(colour));
        XFillRectangle(display(), (*window_)->xWindow, gc_, 0, 0, kPortWidth, kPortHeight);
        XSync(display(), False);
    }
    std::vector<uint32_t> ReadPort() override {
        XSync(gDisplay, False);
        return Pixels((*window_)->xWindow, 0, 0, kPortWidth, kPortHeight, gColormap);
    }
    void OnPort(const std::function<void()> &draw) override {
        WPortSave save{};
        WSetup(window_, &save);
        draw();
        WRestore(&save);
    }

private:
    WindHandle window_ = nullptr;
    GC gc_ = nullptr;
    bool text_ = false;
};

TEST_F(TableWindowPixels, DrawingMatchesCellByCellOnRandomTables) { CompareRandomTables(1218, 30); }

}  // namespace
