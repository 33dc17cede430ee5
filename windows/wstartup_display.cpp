// Opening and checking the X display, the X error handlers, and the small
// queries about the display and the system that the other layers ask.
// The start-up and shut-down that use them are in wstartup.cpp.
#include "windows/wstartup.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/mgconfig.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbnet.h"
#include "platform/qbfile.h"
#include "platform/qbhooks.h"
#include "platform/qbpath.h"
#include "platform/qbthread.h"
#include "windows/eventq.h"
#include "windows/winservices.h"
// Xlib last: its macros must not reach the project's headers.
#include "windows/wstartup_x.h"

int32 gArgc = 0;
char **gArgv = nullptr;
int32 gXSynchronize = 0;
int32 gAccurateTimer = 0;
unsigned long gWMDeleteWindowAtom = 0, gWMProtocolsAtom = 0, gFgAtom = 0, gBgAtom = 0,
              gProperty = 0;
unsigned long gMotifWMAllClientsAtom = 0, gOLNoneAtom = 0;
int32 gInSelectionReply = 0;

namespace {

constexpr const char *kDBSource = "window";

// The handlers Xlib had before the display opened, put back when it closes,
// and the one untrapped errors go on to (none when the trap dispatcher was
// already installed: it would hand them straight back).
XErrorHandler gXErrorHandlerBefore = nullptr;
XErrorHandler gPrevXErrorHandler = nullptr;
XIOErrorHandler gPrevXIOErrorHandler = nullptr;

// The screen resolution, worked out once per display.
bool gDPIKnown = false;
Point gDPI = {0, 0};

// Writes text as a Pascal string into out, cut to 255 bytes; returns out.
PStr SetPString(PStr out, const char *text) {
    if (!out) return nullptr;
    size_t n = strlen(text);
    if (n > 255) n = 255;
    out[0] = uint8(n);
    memcpy(out + 1, text, n);
    return out;
}

// Writes a start-up refusal to standard error through the window layer's
// alert.
void AlertText(const char *text) {
    uint8 message[256];
    WAlert(SetPString(message, text), 0);
}

int32 RootDepth() { return gXDoor.XDefaultDepth(gDisplay, gXDoor.XDefaultScreen(gDisplay)); }

// Closes a display that WOpenDisplay could not use and returns its 1.
int32 Refuse(const char *message) {
    if (message) AlertText(message);
    WCloseDisplay();
    return 1;
}

// Copies the description of the default visual at the root depth into
// gXVisualInfo. Returns false when the server lists no such visual.
bool KeepDefaultVisual(int screen, int depth) {
    XVisualInfo want{};
    want.screen = screen;
    want.depth = depth;
    int count = 0;
    XVisualInfo *list =
        gXDoor.XGetVisualInfo(gDisplay, VisualScreenMask | VisualDepthMask, &want, &count);
    Visual *visual = gXDoor.XDefaultVisual(gDisplay, screen);
    bool found = false;
    for (int i = 0; list && i < count && !found; i++) {
        if (list[i].visual != visual) continue;
        gXVisualInfo = list[i];
        found = true;
    }
    if (list) gXDoor.XFree(list);
    return found;
}

// The bits per pixel of the server's depth-24 pixmap format; 0 when it has
// none.
int32 BitsPerPixelAt24() {
    for (int i = 0; i < gXPixmapFormatCount; i++)
        if (gXPixmapFormats[i].depth == 24) return gXPixmapFormats[i].bits_per_pixel;
    return 0;
}

}  // namespace

extern "C" int32 WOpenDisplay(int32 argc, char **argv) {
    if (gDisplay) return 0;
    const char *name = nullptr;
    for (int32 i = 1; argv && i + 1 < argc; i++) {
        if (!argv[i] || strcmp(argv[i], "-display") != 0) continue;
        name = argv[++i];
        if (name) setenv("DISPLAY", name, 1);
    }
    gDisplay = gXDoor.XOpenDisplay(name);
    if (!gDisplay) {
        AlertText("Unable to open X display.");
        return 1;
    }
    int screen = gXDoor.XDefaultScreen(gDisplay);
    int depth = RootDepth();
    if (depth != 1 && depth != 8 && depth != 16 && depth != 24)
        return Refuse("Quarbit does not support the current display depth.");
    if (!KeepDefaultVisual(screen, depth)) {
        DBAssert(kDBSource, __LINE__, "the default visual is not listed at the root depth");
        return Refuse(nullptr);
    }
    if (depth == 24) {
        unsigned long r = gXVisualInfo.red_mask, g = gXVisualInfo.green_mask,
                      b = gXVisualInfo.blue_mask;
        if (r == 0xff0000 && g == 0xff00 && b == 0xff)
            gXVisualMask = 0;
        else if (r == 0xff && g == 0xff00 && b == 0xff0000)
            gXVisualMask = 1;
        else
            return Refuse("Quarbit does not support this X Visual color mask.");
    }
    gXPixmapFormats = gXDoor.XListPixmapFormats(gDisplay, &gXPixmapFormatCount);
    if (!gXPixmapFormats) gXPixmapFormatCount = 0;
    if (depth == 24) {
        gBitsPerPixel = BitsPerPixelAt24();
        if (gBitsPerPixel != 24 && gBitsPerPixel != 32) {
            DBAssert(kDBSource, __LINE__, "no depth-24 pixmap format of 24 or 32 bits");
            return Refuse(nullptr);
        }
    }
    char wmDelete[] = "WM_DELETE_WINDOW", wmProtocols[] = "WM_PROTOCOLS",
         fg[] = "FOREGROUND", bg[] = "BACKGROUND", prop[] = "_QUARBIT_PROP";
    char *names[] = {wmDelete, wmProtocols, fg, bg, prop};
    Atom atoms[5] = {};
    if (gXDoor.XInternAtoms(gDisplay, names, 5, False, atoms)) {
        gWMDeleteWindowAtom = atoms[0];
        gWMProtocolsAtom = atoms[1];
        gFgAtom = atoms[2];
        gBgAtom = atoms[3];
        gProperty = atoms[4];
    }
    gMotifWMAllClientsAtom = gXDoor.XInternAtom(gDisplay, "_MOTIF_WM_ALL_CLIENTS", True);
    gOLNoneAtom = gXDoor.XInternAtom(gDisplay, "_OL_NONE", True);
    gXErrorHandlerBefore = XTrapInstall(WXErrorHandler);
    gPrevXErrorHandler = gXErrorHandlerBefore == XTrapDispatch ? nullptr : gXErrorHandlerBefore;
    gPrevXIOErrorHandler = gXDoor.XSetIOErrorHandler(WXIOErrorHandler);
    return 0;
}

extern "C" void WCloseDisplay(void) {
    if (!gDisplay) return;
    if (gXErrorHandlerBefore) {
        XTrapUninstall(gXErrorHandlerBefore);
        gXErrorHandlerBefore = gPrevXErrorHandler = nullptr;
    }
    if (gPrevXIOErrorHandler) {
        gXDoor.XSetIOErrorHandler(gPrevXIOErrorHandler);
        gPrevXIOErrorHandler = nullptr;
    }
    if (gXPixmapFormats) gXDoor.XFree(gXPixmapFormats);
    gXPixmapFormats = nullptr;
    gXPixmapFormatCount = 0;
    gXDoor.XCloseDisplay(gDisplay);
    gDisplay = nullptr;
    gXVisualInfo = XVisualInfo{};
    gXVisualMask = 0;
    gBitsPerPixel = 0;
    gWMDeleteWindowAtom = gWMProtocolsAtom = gFgAtom = gBgAtom = gProperty = 0;
    gMotifWMAllClientsAtom = gOLNoneAtom = 0;
    gDPIKnown = false;
}

extern "C" int WXErrorHandler(Display *display, XErrorEvent *error) {
    if (error && error->error_code == BadWindow && gInSelectionReply) return 0;
    StopHere(nullptr);
    return gPrevXErrorHandler ? gPrevXErrorHandler(display, error) : 0;
}

// Xlib ends the process itself should this return; ending it here, without
// the exit handlers that would run while other threads still use the
// managers, keeps the status 1 and makes no core. The shut-down cannot run
// without the display, so the files it would remove (the shell's private
// temporary files) are removed here.
extern "C" int WXIOErrorHandler(Display *display) {
    const char *name = display ? gXDoor.XDisplayString(display) : nullptr;
    fprintf(stderr, "Lost the connection to X display %s.\n", name ? name : "");
    fflush(stderr);
    FFatalRemoveAll();
    _exit(1);
}

namespace {

// Whether the text has a piece (between slashes) longer than a file name
// can be: such a text names no file, and a path would keep only the
// piece's beginning, which could name another.
bool HasOverlongPiece(const char *text) {
    size_t run = 0;
    for (const char *c = text; *c; c++) {
        run = *c == '/' ? 0 : run + 1;
        if (run > 255) return true;
    }
    return false;
}

// The document argument as an absolute path in *out.
// Returns: mgNoErr; mgErrArg for a text with a piece longer than 255
// characters; FTextToPath's error; the error of getting the working folder.
MgErr DocumentPath(const char *arg, FPath *out) {
    *out = nullptr;
    if (HasOverlongPiece(arg)) return mgErrArg;
    FPath path = nullptr;
    if (MgErr err = FTextToPath(arg, int32(strlen(arg)), &path)) {
        DBPrintf("couldn't convert arg \"%s\" to file path", arg);
        if (path) FDisposePath(path);
        return err;
    }
    if (FIsAbsPath(path)) {
        *out = path;
        return mgNoErr;
    }
    FPath dir = FEmptyPath(nullptr);
    MgErr err = dir ? GetWorkingDir(dir) : mgErrMemFull;
    if (!err) err = FAddPath(dir, path, dir);
    FDisposePath(path);
    if (err) {
        DBPrintf("GetLaunchArgs: Couldn't get working dir");
        if (dir) FDisposePath(dir);
        return err;
    }
    *out = dir;
    return mgNoErr;
}

}  // namespace

extern "C" void GetLaunchArgs(int32 argc, char **argv) {
    for (int32 i = 1; argv && i < argc; i++) {
        const char *arg = argv[i];
        if (!arg || !arg[0]) continue;
        if (strcmp(arg, "-display") == 0 || strcmp(arg, "-pref") == 0) {
            i++;
            continue;
        }
        FPath path = nullptr;
        const MgErr err = DocumentPath(arg, &path);
        // The event owns the path from here: the queue disposes of it when
        // it cannot be queued, the receiver when it is taken. A document
        // that is no path goes with its error and its text, which lives as
        // long as the program's arguments.
        WEvent open{weOpenDocument, kWAppWindow, reinterpret_cast<intptr_t>(path), 0, -2, 0, 0, {0, 0, 0}};
        if (err) {
            open.ch = err;
            open.extra[0] = reinterpret_cast<intptr_t>(arg);
        }
        if (WPostEvent(&open, 0, kWPostRootLoop) != mgNoErr) DBPrintf("WPostEvent failed in GetLaunchArgs");
    }
    WEvent done{weLaunchDone, kWAppWindow, 0, 0, -2, 0, 0, {0, 0, 0}};
    if (WPostEvent(&done, 0, kWPostRootLoop) != mgNoErr) DBPrintf("WPostEvent failed in GetLaunchArgs");
}

extern "C" bool WParseColor(const char *text, int32 len, uint32 rgb[3]) {
    if (gDisplay && text && len > 0 && len < 256 && rgb) {
        char name[256];
        memcpy(name, text, size_t(len));
        name[len] = 0;
        XColor color{};
        int screen = gXDoor.XDefaultScreen(gDisplay);
        XErrorTrap trap(gDisplay);
        if (gXDoor.XParseColor(gDisplay, gXDoor.XDefaultColormap(gDisplay, screen), name, &color) &&
            trap.Sync() == Success) {
            rgb[0] = color.red;
            rgb[1] = color.green;
            rgb[2] = color.blue;
            return true;
        }
    }
    return PlatformDefaultHooks().parseColor(text, len, rgb);
}

extern "C" void WInstallDisplayHooks(void) {
    PlatformHooks hooks{};
    hooks.parseColor = WParseColor;
    PlatformSetHooks(hooks);
}

extern "C" void WBeep(void) {
    if (!gDisplay) return;
    gXDoor.XBell(gDisplay, 0);
    gXDoor.XFlush(gDisplay);
}

extern "C" int32 WActivateApp(int32 x) { return x; }

extern "C" MgErr WExecute(void) { return mgErrNotSupported; }

extern "C" PStr WGetOSName(PStr out) { return SetPString(out, "Linux"); }

extern "C" PStr WGetOSVersion(PStr out) {
    struct utsname name;
    return SetPString(out, uname(&name) == 0 ? name.release : "unknown");
}

extern "C" void XForgetScreenDPI(void) { gDPIKnown = false; }

extern "C" Point XScreenDPI(Point *out) {
    if (!gDPIKnown && gDisplay) {
        int screen = gXDoor.XDefaultScreen(gDisplay);
        auto dpi = [](int pixels, int mm) -> int16 {
            double v = double(pixels) / double(mm) * 25.4 + 0.5;
            return std::isfinite(v) && v >= 0 && v < 32768 ? int16(v) : int16(-1);
        };
        gDPI.v = dpi(gXDoor.XDisplayHeight(gDisplay, screen), gXDoor.XDisplayHeightMM(gDisplay, screen));
        gDPI.h = dpi(gXDoor.XDisplayWidth(gDisplay, screen), gXDoor.XDisplayWidthMM(gDisplay, screen));
        gDPIKnown = true;
    }
    if (out) *out = gDPI;
    return gDPI;
}

namespace {

Rect ScreenRect() {
    Rect r{0, 0, 0, 0};
    if (!gDisplay) return r;
    int screen = gXDoor.XDefaultScreen(gDisplay);
    r.bottom = int16(gXDoor.XDisplayHeight(gDisplay, screen));
    r.right = int16(gXDoor.XDisplayWidth(gDisplay, screen));
    return r;
}

}  // namespace

extern "C" Rect *WGetScreenRect(Point, Rect *out) {
    if (out) *out = ScreenRect();
    return out;
}

extern "C" Rect *WGetDesktopRect(Point, Rect *out) {
    if (out) *out = ScreenRect();
    return out;
}

extern "C" int32 WGetIdxDisplayInfo(int32 index, Rect *rect, int32 *depth) {
    if (index != 0) return 1;
    if (rect) *rect = ScreenRect();
    if (depth) *depth = gDisplay ? RootDepth() : 0;
    return 0;
}

extern "C" bool XIsValidPixmapDepth(int32 depth) {
    for (int i = 0; i < gXPixmapFormatCount; i++)
        if (gXPixmapFormats[i].depth == depth) return true;
    return false;
}

extern "C" MgErr GetManagerLong(intptr_t *out, int32 selector) {
    if (!out) return mgErrArg;
    switch (selector) {
        case 2:
            *out = gMGConfigSettings.appFont;
            return mgNoErr;
        case 3:
            *out = gMGConfigSettings.systemFont;
            return mgNoErr;
        case 4:
            *out = gMGConfigSettings.dialogFont;
            return mgNoErr;
        case 5: {
            int32 descriptor = -1;
            MgErr err = NCGetRawNetObject(NCRefnum(*out), &descriptor);
            *out = descriptor;
            return err;
        }
        case 6: {
            int32 slot = ThThreadCallerSlot();
            *out = slot < 0 ? 0 : slot;
            return slot < 0 ? mgErrNotSupported : mgNoErr;
        }
        default:
            return mgErrArg;
    }
}
