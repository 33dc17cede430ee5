// Shared by the benchmarks that run on the window layer's X display: the
// application font started once, and the program's palette allocated as the
// application start-up does.
#pragma once

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "bench/benchstart.h"
#include "graphics/colormap.h"
#include "graphics/color.h"
#include "graphics/drawport.h"
#include "graphics/drawwind.h"
#include "graphics/image.h"
#include "platform/mgconfig.h"
#include "platform/qberrors.h"
#include "platform/qbpath.h"
#include "platform/qbrsrc.h"
#include "windows/fontmgr.h"
#include "windows/textedit.h"
#include "windows/wind.h"
#include "windows/wstartup.h"

// Starts the platform, opens the display of $DISPLAY and the font manager on
// it, once. Returns the application font; aborts the benchmark program when
// a step fails or the font has no width table.
inline FontId EnsureFonts() {
    static std::once_flag once;
    std::call_once(once, [] {
        EnsurePlatform(PlatformLevel::support);
        if (WOpenDisplay(0, nullptr) != 0) abort();
        TInstallFontHooks();
        if (TXInitFonts() != mgNoErr) abort();
        if (!(TFontEntry(gMGConfigSettings.appFont)->flags & kFontWidthTable)) abort();
    });
    return gMGConfigSettings.appFont;
}

// Allocates the program's palette from the colours ('CLR#') and palette
// ('PALT') 1001 and the colour tables of the application resource file at
// path; aborts the benchmark program when one cannot be read or allocated.
inline void AllocateAppPalette(const char *path) {
    FPath file = nullptr;
    RsrcFileRefnum app = kNoRsrcFile;
    UHandle colors = nullptr, palette = nullptr;
    if (FTextToPath(path, int32(strlen(path)), &file) != mgNoErr) abort();
    const MgErr opened = ROpenFile(file, kRsrcOpenReadOnly, &app, nullptr, nullptr);
    FDisposePath(file);
    if (opened != mgNoErr) abort();
    if (RGet(app, FourCC("CLR#"), 1001, &colors) != mgNoErr || RGet(app, FourCC("PALT"), 1001, &palette) != mgNoErr)
        abort();
    if (DSetAppColors(colors, palette, nullptr) != 0 || DLoadColorTables(app) != mgNoErr) abort();
    RCloseFile(app);
}

// The window benchmarks' start: the window layer started on a 24-bit
// default screen, the program's palette allocated from the application
// resource file at path, and the text manager started; aborts the benchmark
// program when a step fails.
inline void StartTextWindows(const char *path) {
    StartWindows();
    if (gDWindowHooks.depth(nullptr) != 24) abort();
    AllocateAppPalette(path);
    if (TInitText() != mgNoErr) abort();
}

// The drawing benchmarks' port: the window layer started, the program's
// palette allocated from the application resource file at path, and a
// 24-bit pixmap of width x height the current port (on a hidden window).
// Returns the pixmap's X id; aborts the benchmark program when the default
// screen is not 24 bits deep or a step fails.
inline unsigned long OpenPixmapPort(const char *path, int16 width, int16 height) {
    StartWindows();
    if (gDWindowHooks.depth(nullptr) != 24) abort();
    AllocateAppPalette(path);
    const Rect bounds = {0, 0, height, width};
    ImageID image = 0;
    if (ICreatePixmap(nullptr, &bounds, 24, &image) != mgNoErr) abort();
    const Rect windowRect = {100, 100, 200, 200};
    WindHandle window = WCreate(kWStyleDocWindow, "Drawing"_ps, nullptr, &windowRect, 0, 0, 0);
    if (!window) abort();
    ISetGPort(image, window);
    if (gQBDrawable != &gQBHostDrawableFuncTab) abort();
    return IEntry(image)->word[1];
}

// Where draw i of a 32 x 32 image goes: spread over a port of width x height.
inline Rect SpreadRect(int32 i, int16 width, int16 height) {
    const int16 h = int16((i * 37) % (width - 32)), v = int16((i * 53) % (height - 32));
    return Rect{v, h, int16(v + 32), int16(h + 32)};
}
