// Shared by the references that show texts with straight X calls: a GC of
// the application font, and a text cell filled white with its text drawn in
// black. Include after graphics/xdoor.h.
#pragma once

#include <cstdlib>
#include <string>

#include "platform/mgconfig.h"
#include "windows/fontmgr.h"

struct XTextCells {
    GC gc = nullptr;
    unsigned long white = 0, black = 0;
    int ascent = 0;

    // Makes the GC for window w (no graphics exposures); aborts the benchmark
    // program when the font's sizes cannot be had.
    void Open(Window w) {
        int16 fontAscent = 0, descent = 0, leading = 0;
        if (TGetFontSizes(gMGConfigSettings.appFont, &fontAscent, &descent, &leading) != 0) abort();
        ascent = fontAscent;
        const int screen = XDefaultScreen(gDisplay);
        white = XWhitePixel(gDisplay, screen);
        black = XBlackPixel(gDisplay, screen);
        XGCValues v{};
        v.font = static_cast<XFontStruct *>(TFontEntry(gMGConfigSettings.appFont)->xfont)->fid;
        v.graphics_exposures = False;
        gc = XCreateGC(gDisplay, w, GCFont | GCGraphicsExposures, &v);
    }

    // Shows s in the cell of width x height at left, top of window w.
    void Draw(Window w, int left, int top, unsigned width, unsigned height, const std::string &s) const {
        XSetForeground(gDisplay, gc, white);
        XFillRectangle(gDisplay, w, gc, left, top, width, height);
        XSetForeground(gDisplay, gc, black);
        XDrawString(gDisplay, w, gc, left + 1, top + ascent, s.data(), int(s.size()));
    }
};
