// The font manager started on the fake font server of the harness fonts at
// 75 dpi for one test, and stopped again with the platform hooks it found.
#pragma once

#include <memory>
#include <vector>

#include "platform/qbhooks.h"
#include "windows/fontmgr.h"
#include "windows/fontstash.h"
#include "windows/wstartup.h"

#include "tests/windows/fontfake.h"

struct FakeFontManager {
    PlatformHooks saved{};
    std::unique_ptr<FontFake> fake;

    // Starts on the harness fonts and any extra ones.
    // Returns: TXInitFonts' result.
    MgErr Start(const std::vector<FakeFontSpec> &extra = {}) {
        saved = gPlatformHooks;
        TInstallFontHooks();
        std::vector<FakeFontSpec> fonts = FakeHarnessFonts();
        fonts.insert(fonts.end(), extra.begin(), extra.end());
        fake = std::make_unique<FontFake>(fonts, 75);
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
