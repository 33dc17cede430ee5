// Shared by the tests that set up the program's colormap on a screen of
// tests/withx.sh: the default visual kept in gXVisualInfo as the platform
// start-up keeps it, the colour globals that the set-up changes saved and
// put back, and the application's colour resources. Include after the project's headers and after
// "tests/graphics/xtest.h"; it brings in Xlib.
#pragma once

#include <cstring>
#include <string>

#include "platform/qberrors.h"
#include "platform/qbrsrc.h"
#include "tests/platform/platformtest.h"
#include "tests/graphics/xtest.h"
#include "graphics/colormap.h"

// Keeps the default visual of the default screen in gXVisualInfo, asking
// through the X door. Returns false when the server lists no such visual.
inline bool KeepDefaultVisual() {
    const int s = gXDoor.XDefaultScreen(gDisplay);
    XVisualInfo want{};
    want.screen = s;
    want.depth = gXDoor.XDefaultDepth(gDisplay, s);
    int n = 0;
    XVisualInfo *list = gXDoor.XGetVisualInfo(gDisplay, VisualScreenMask | VisualDepthMask, &want, &n);
    Visual *v = gXDoor.XDefaultVisual(gDisplay, s);
    bool found = false;
    for (int i = 0; list && i < n && !found; i++)
        if (list[i].visual == v) gXVisualInfo = list[i], found = true;
    if (list) gXDoor.XFree(list);
    return found;
}

// The colour globals as they were when made; Restore puts them back and
// forgets the colormap (without freeing it) and the kept visual.
struct SavedColorState {
    int32 more = gMoreColors, bw = gCfgUseBWColors, numX = gNumXColors;
    unsigned long xTable[256] = {};
    SavedColorState() { memcpy(xTable, gXColorTable, sizeof xTable); }
    void Restore() {
        gColormap = 0;
        gColormapOwned = false;
        gMoreColors = more, gCfgUseBWColors = bw, gNumXColors = numX;
        memcpy(gXColorTable, xTable, sizeof xTable);
        gXVisualInfo = XVisualInfo{};
    }
};

// The application resource file open, the test's own copies of its 'CLR#'
// and 'PALT' 1001 (loading the tables releases the file's), and the colour
// tables loaded from it with gMoreColors on.
struct AppColorResources {
    RsrcFileRefnum app = kNoRsrcFile;
    UHandle colors = nullptr, palette = nullptr;

    // Call through ASSERT_NO_FATAL_FAILURE.
    void Load() {
        PathGuard p{std::string(QB_APP_RESOURCE_FILE)};
        ASSERT_EQ(ROpenFile(p, kRsrcOpenReadOnly, &app, nullptr, nullptr), mgNoErr);
        ASSERT_EQ(RGet(app, FourCC("CLR#"), 1001, &colors), mgNoErr);
        ASSERT_EQ(RDetach(colors), mgNoErr);
        ASSERT_EQ(RGet(app, FourCC("PALT"), 1001, &palette), mgNoErr);
        ASSERT_EQ(RDetach(palette), mgNoErr);
        gMoreColors = 1;
        ASSERT_EQ(DLoadColorTables(app), mgNoErr);
    }
    // Loads them and allocates the program's palette from them, as the
    // application's start-up does. Call through ASSERT_NO_FATAL_FAILURE.
    void Allocate() {
        ASSERT_NO_FATAL_FAILURE(Load());
        ASSERT_EQ(DSetAppColors(colors, palette, nullptr), 0);
    }
    // Disposes of the copies and closes the file.
    void Release() {
        for (UHandle h : {colors, palette})
            if (h) AZDisposeHandle(h);
        colors = palette = nullptr;
        EXPECT_EQ(RCloseFile(app), mgNoErr);
        app = kNoRsrcFile;
    }
};
