// The least X door that lets images be drawn without a server, for the fuzz
// targets: a display record of zeros, a 24-bit TrueColor default visual,
// pixmaps and graphics contexts as numbers and records of the fake's own, and
// every other call that would reach the server answering 0. The calls Xlib
// answers on the client alone (regions, images) stay Xlib's. Include after
// the project's headers: it brings in Xlib.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <set>
#include <type_traits>

#include "graphics/xdoor.h"

namespace fakexdoor {

// Zeroed memory of a display record's size, so that nothing reads beyond it.
alignas(std::max_align_t) inline unsigned char gDisplayRecord[sizeof(*_XPrivDisplay(nullptr))];
inline Visual gVisual;
inline unsigned long gNextId = 0x100000;
// The fake's graphics contexts, each a record of its own until freed.
inline std::set<GC> gContexts;

template <auto Member, typename F>
struct Nothing;
template <auto Member, typename R, typename... A>
struct Nothing<Member, R (*)(A...)> {
    static R Call(A...) {
        if constexpr (!std::is_void_v<R>) return R{};
    }
};

inline Pixmap NewId() { return gNextId++; }

}  // namespace fakexdoor

// Makes gXDoor the fake and gDisplay its display, with the default visual's
// description filled in (24 bits, red in the high byte, 32 bits a pixel).
inline void InstallFakeXDoor() {
    using namespace fakexdoor;
    const XDoorTable xlib = kDefaultXDoor;
#define QB_FAKE_NOTHING(name) gXDoor.name = Nothing<&XDoorTable::name, decltype(XDoorTable::name)>::Call;
    QB_XDOOR_CALLS(QB_FAKE_NOTHING)
#undef QB_FAKE_NOTHING
    // Answered by Xlib without the server.
    gXDoor.XCreateRegion = xlib.XCreateRegion;
    gXDoor.XDestroyRegion = xlib.XDestroyRegion;
    gXDoor.XUnionRectWithRegion = xlib.XUnionRectWithRegion;
    gXDoor.XClipBox = xlib.XClipBox;
    gXDoor.XOffsetRegion = xlib.XOffsetRegion;
    gXDoor.XShrinkRegion = xlib.XShrinkRegion;
    gXDoor.XIntersectRegion = xlib.XIntersectRegion;
    gXDoor.XUnionRegion = xlib.XUnionRegion;
    gXDoor.XSubtractRegion = xlib.XSubtractRegion;
    gXDoor.XXorRegion = xlib.XXorRegion;
    gXDoor.XEmptyRegion = xlib.XEmptyRegion;
    gXDoor.XEqualRegion = xlib.XEqualRegion;
    gXDoor.XPointInRegion = xlib.XPointInRegion;
    gXDoor.XRectInRegion = xlib.XRectInRegion;
    gXDoor.XCreateImage = xlib.XCreateImage;
    gXDoor.XInitImage = xlib.XInitImage;
    // The screen.
    gXDoor.XDefaultScreen = [](Display *) { return 0; };
    gXDoor.XScreenCount = [](Display *) { return 1; };
    gXDoor.XDefaultDepth = [](Display *, int) { return 24; };
    gXDoor.XDefaultVisual = [](Display *, int) { return &fakexdoor::gVisual; };
    gXDoor.XRootWindow = [](Display *, int) { return Window(1); };
    gXDoor.XBlackPixel = [](Display *, int) { return 0UL; };
    gXDoor.XWhitePixel = [](Display *, int) { return 0xFFFFFFUL; };
    // Pixmaps and contexts.
    gXDoor.XCreatePixmap = [](Display *, Drawable, unsigned, unsigned, unsigned) { return NewId(); };
    gXDoor.XCreateBitmapFromData = [](Display *, Drawable, const char *, unsigned, unsigned) { return NewId(); };
    gXDoor.XCreateGC = [](Display *, Drawable, unsigned long, XGCValues *) {
        GC gc = reinterpret_cast<GC>(new XGCValues{});
        gContexts.insert(gc);
        return gc;
    };
    gXDoor.XFreeGC = [](Display *, GC gc) {
        if (gContexts.erase(gc)) delete reinterpret_cast<XGCValues *>(gc);
        return 1;
    };
    gXDoor.XSync = [](Display *, int) { return 1; };

    gVisual = Visual{};
    gVisual.c_class = TrueColor;
    gVisual.red_mask = 0xFF0000;
    gVisual.green_mask = 0xFF00;
    gVisual.blue_mask = 0xFF;
    gVisual.bits_per_rgb = 8;
    gVisual.map_entries = 256;
    gDisplay = reinterpret_cast<Display *>(gDisplayRecord);
    gXVisualInfo = XVisualInfo{};
    gXVisualInfo.visual = &gVisual;
    gXVisualInfo.depth = 24;
    gXVisualInfo.c_class = TrueColor;
    gXVisualInfo.red_mask = 0xFF0000;
    gXVisualInfo.green_mask = 0xFF00;
    gXVisualInfo.blue_mask = 0xFF;
    gXVisualMask = 0;
    gBitsPerPixel = 32;
}

// Every font the fake door is asked for loads as one of 6-pixel characters,
// 8 pixels above the base line and 3 below.
inline void InstallFakeXFonts() {
    gXDoor.XLoadQueryFont = [](Display *, const char *) {
        auto *f = static_cast<XFontStruct *>(calloc(1, sizeof(XFontStruct)));
        if (!f) return f;
        f->ascent = 8;
        f->descent = 3;
        f->min_char_or_byte2 = 0;
        f->max_char_or_byte2 = 255;
        f->min_bounds.width = f->max_bounds.width = 6;
        return f;
    };
    gXDoor.XFreeFont = [](Display *, XFontStruct *f) {
        free(f);
        return 1;
    };
    gXDoor.XTextWidth = [](XFontStruct *, const char *, int n) { return 6 * n; };
}
