// The X door's state and its table of Xlib routines, with the 1-bit visual
// that tests inject because the X server offers no 1-bit screen.
#include <cstdlib>
#include <cstring>

#include "graphics/xdoor.h"

#define QB_XDOOR_DEFAULT(name) &::name,
const XDoorTable kDefaultXDoor = {QB_XDOOR_CALLS(QB_XDOOR_DEFAULT)};
#undef QB_XDOOR_DEFAULT

XDoorTable gXDoor = kDefaultXDoor;

Display *gDisplay;
XVisualInfo gXVisualInfo;
int32 gXVisualMask;
int32 gBitsPerPixel;
XPixmapFormatValues *gXPixmapFormats;
int gXPixmapFormatCount;

namespace {

// The injected visual and the routines it replaced, which answer for every
// other screen and query.
Visual gOneBitVisual;
int gOneBitScreen = -1;
XDoorTable gBeforeInjection;

constexpr VisualID kOneBitVisualId = 0x7fff0001;

int OneBitDefaultDepth(Display *display, int screen) {
    if (screen == gOneBitScreen) return 1;
    return gBeforeInjection.XDefaultDepth(display, screen);
}

Visual *OneBitDefaultVisual(Display *display, int screen) {
    if (screen == gOneBitScreen) return &gOneBitVisual;
    return gBeforeInjection.XDefaultVisual(display, screen);
}

bool QueryFindsOneBit(long mask, const XVisualInfo *want) {
    if (!want) return mask == VisualNoMask;
    if ((mask & VisualScreenMask) && want->screen != gOneBitScreen) return false;
    if ((mask & VisualDepthMask) && want->depth != 1) return false;
    if ((mask & VisualIDMask) && want->visualid != kOneBitVisualId) return false;
    if ((mask & VisualClassMask) && want->c_class != StaticGray) return false;
    if ((mask & VisualRedMaskMask) && want->red_mask != 0) return false;
    if ((mask & VisualGreenMaskMask) && want->green_mask != 0) return false;
    if ((mask & VisualBlueMaskMask) && want->blue_mask != 0) return false;
    if ((mask & VisualColormapSizeMask) && want->colormap_size != 2) return false;
    if ((mask & VisualBitsPerRGBMask) && want->bits_per_rgb != 1) return false;
    return true;
}

// The server's own matches, plus the 1-bit visual when the query asks for
// it; the list is one malloc block, as Xlib's is, so XFree frees it.
XVisualInfo *OneBitGetVisualInfo(Display *display, long mask, XVisualInfo *want, int *count) {
    int n = 0;
    XVisualInfo *real = gBeforeInjection.XGetVisualInfo(display, mask, want, &n);
    bool ours = QueryFindsOneBit(mask, want);
    if (!ours) {
        *count = n;
        return real;
    }
    auto *list = static_cast<XVisualInfo *>(malloc(sizeof(XVisualInfo) * size_t(n + 1)));
    if (!list) {
        if (real) gBeforeInjection.XFree(real);
        *count = 0;
        return nullptr;
    }
    XVisualInfo &one = list[0];
    memset(&one, 0, sizeof one);
    one.visual = &gOneBitVisual;
    one.visualid = kOneBitVisualId;
    one.screen = gOneBitScreen;
    one.depth = 1;
    one.c_class = StaticGray;
    one.colormap_size = 2;
    one.bits_per_rgb = 1;
    if (real) {
        memcpy(list + 1, real, sizeof(XVisualInfo) * size_t(n));
        gBeforeInjection.XFree(real);
    }
    *count = n + 1;
    return list;
}

}  // namespace

void XDoorReset() {
    gXDoor = kDefaultXDoor;
    gOneBitScreen = -1;
}

Visual *XDoorOneBitVisual() {
    return &gOneBitVisual;
}

void XDoorInjectOneBitVisual(int screen) {
    if (gOneBitScreen < 0) gBeforeInjection = gXDoor;
    gOneBitScreen = screen;
    memset(&gOneBitVisual, 0, sizeof gOneBitVisual);
    gOneBitVisual.visualid = kOneBitVisualId;
    gOneBitVisual.c_class = StaticGray;
    gOneBitVisual.bits_per_rgb = 1;
    gOneBitVisual.map_entries = 2;
    gXDoor.XDefaultDepth = OneBitDefaultDepth;
    gXDoor.XDefaultVisual = OneBitDefaultVisual;
    gXDoor.XGetVisualInfo = OneBitGetVisualInfo;
}
