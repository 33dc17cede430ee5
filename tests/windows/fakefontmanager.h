// The font manager started on the fake font server of the harness fonts at
// 75 dpi for one test, and stopped again with the platform hooks it found.
#pragma once

#include <memory>

#include "platform/qbhooks.h"
#include "windows/fontmgr.h"
#include "windows/fontstash.h"
#include "windows/wstartup.h"

#include "tests/windows/fontfake.h"

struct FakeFontManager {
    PlatformHooks saved{};
    std::unique_ptr<FontFake> fake;

    // Returns: TXInitFonts' result.
    MgErr Start() {
        saved = gPlatformHooks;
        TInstallFontHooks();
        fake = std::make_unique<FontFake>(FakeHarnessFonts(), 75);
        XForgetScreenDPI();
        return TXInitFonts();
    }
    // Frees the font map and the fonts; the fake server stays for Stop.
    void FinishFonts() {
        TDisposeFontMap();
        TXFinishFonts();
    }
    void Stop() {
        fake.reset();
        XForgetScreenDPI();
        PlatformRestoreHooks(saved);
    }
};
