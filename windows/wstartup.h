// The program's entry into the window layer: the platform start-up that opens
// the X display and brings every manager up in the program's order, the
// shut-down that takes them down in reverse, the command-line documents, the
// X error handlers and the small queries about the display and the system.
// Used by the program's main, the shell and the layers that ask the display.
#pragma once

#include "platform/manager.h"
#include "platform/qbrect.h"
#include "platform/qbstartup.h"

// The steps of the platform start-up in the order they run. A level names
// its step and includes every step before it; tests stop at a level. The
// steps marked "platform" run the platform's own start-up (qbstartup.h) up
// to that platform level.
enum class WLevel : int32 {
    none = 0,
    args,           // keep argc and argv in gArgc and gArgv
    display,        // WOpenDisplay; the display closed
    dragManager,    // InitDragManager
    configDefaults, // gMGConfigDefaults copied over gMGConfigSettings
    threads,        // platform: signals, CfgInit, SetUpMemory, InitDBG, InitThreads
    ole,            // InitOLE; UnInitOLE
    support,        // platform: InitSupport
    events,         // WInitializeEvents(1); WInitializeEvents(0)
    occurrences,    // platform: resources, files, cookie jars, occurrences
    appMessages,    // AMsgInit; AMsgFinish
    devices,        // platform: InitDevices
    topLevel,       // gTopLevel, the hidden top-level X window
    colormap,       // DSetUpColormap
    xPrefs,         // "synchronize" (XSynchronize) and "sunKeyboard"
    helpEnv,        // HHPATH, HOHPATH and XPPATH
    eventWindows,   // gAppWind and gWindowManager; every window destroyed
    drawing,        // DInitDraw; DFinishDraw
    images,         // IInit(350); IFinish
    windowImage,    // ICreateWindowImage
    network,        // platform: NCInitInit and FinishInitDBG
    timers,         // the window-timer list
    launchArgs,     // GetLaunchArgs
    extCode,        // InitExtCode
    complete,       // "accurateTimer": the whole start-up has run
};

extern "C" {
// The command line as main received it; 0 and null before start-up.
extern int32 gArgc;
extern char **gArgv;
// The X-synchronize flag ("synchronize") and the accurate-timer flag
// ("accurateTimer").
extern int32 gXSynchronize;
extern int32 gAccurateTimer;
// The atoms interned when the display opens; the two window-manager probes
// are 0 when the server does not know them.
extern unsigned long gWMDeleteWindowAtom, gWMProtocolsAtom, gFgAtom, gBgAtom, gProperty;
extern unsigned long gMotifWMAllClientsAtom, gOLNoneAtom;
// Set while a selection request is being answered: a BadWindow error then
// means the requestor has gone and is ignored.
extern int32 gInSelectionReply;

// The platform start-up in full: WStartUpTo(argc, argv, WLevel::complete,
// null, null). Returns: 0 or the error code that ended it.
MgErr WPlatformInit(int32 argc, char **argv);
// The platform shut-down: WShutDown(null, null); result is not used.
void WPlatformFinish(MgErr result);

// Opens the display named by the last "-display NAME" of argv (setting
// DISPLAY to it), else by DISPLAY, and checks that the program can use it:
// root depth 1, 8, 16 or 24, and at depth 24 one of the two colour-mask
// layouts. Fills gDisplay, gXVisualInfo, gXVisualMask, gBitsPerPixel, the
// pixmap formats and the atoms, and installs the X error handlers.
// Returns: 0; 1 after a message on standard error when the display cannot
// be opened or used (the display is closed again then).
int32 WOpenDisplay(int32 argc, char **argv);
// Closes what WOpenDisplay opened; nothing when no display is open.
void WCloseDisplay(void);

// Parses len characters of colour text into 16-bit red, green and blue
// through the X server's colour names and forms while a display is open,
// else (and for text the server does not know) through the platform's
// own parser. Returns false for text that names no colour.
bool WParseColor(const char *text, int32 len, uint32 rgb[3]);
// Registers WParseColor as the platform's colour parser; the program calls
// it before the platform starts.
void WInstallDisplayHooks(void);

// Queues an open-document event (delivered at the root loop only, for the
// application window) for each document of the command line, in order, and
// then the launch-done event. Empty arguments are skipped, and so are
// "-display" and "-pref" with the argument that follows each; a relative
// document is made absolute against the working folder. A document that
// cannot be made a path (also one with a piece longer than 255 characters)
// is queued without a path (where 0), with its error in the ch word and its
// argument text in extra[0] (argv's strings, which must outlive the event).
// A document that cannot be queued is reported with DBPrintf and skipped.
void GetLaunchArgs(int32 argc, char **argv);

// Rings the X bell at the server's base volume.
void WBeep(void);
// Returns x: there is nothing to activate on this system.
int32 WActivateApp(int32 x);
// Starting other programs is not supported: mgErrNotSupported.
MgErr WExecute(void);
// Write the Pascal strings "Linux", and the system's release (or "unknown")
// into out; return out (null for a null out).
PStr WGetOSName(PStr out);
PStr WGetOSVersion(PStr out);
// The screen's resolution in dots per inch, {vertical, horizontal}, worked
// out on the first call with a display and kept; a value that is not a
// number is kept as -1. Also stored in *out when it is not null.
Point XScreenDPI(Point *out);
// Forgets the resolution worked out so far, so that the next XScreenDPI asks
// the X door again (the display closing does the same; tests that fake the
// screen's size call it).
void XForgetScreenDPI(void);
// The default screen's rectangle {0, 0, height, width}, whatever the point;
// stored in *out and returned.
Rect *WGetScreenRect(Point where, Rect *out);
Rect *WGetDesktopRect(Point where, Rect *out);
// Display 0 alone exists: fills *rect with its rectangle and *depth with the
// root depth (either may be null) and returns 0; any other index returns 1.
int32 WGetIdxDisplayInfo(int32 index, Rect *rect, int32 *depth);
// Whether the server's pixmap formats include the depth.
bool XIsValidPixmapDepth(int32 depth);
// One value of the managers: 2, 3, 4 the application, system and dialog
// font numbers; 5 the socket descriptor of the connection refnum in *out;
// 6 the calling thread's index in the thread table.
// Returns: mgNoErr with the value in *out; mgErrArg for a null out, an
// invalid refnum (5, *out -1) or any other selector; mgErrNotSupported and
// 0 in *out for selector 6 on a thread the thread manager does not know.
MgErr GetManagerLong(intptr_t *out, int32 selector);

// Runs the start-up steps after the last one that ran, up to and including
// upTo. report (may be null) hears of every step as it runs, the platform's
// own steps included.
// Returns: mgNoErr; the error of the first step that fails (no later step
// runs); mgErrArg for a level outside none..complete.
// Side effects: the steps that ran, a failed one included, are recorded for
// WShutDown. After a failure, further start-ups run nothing and return that
// error until the shut-down.
MgErr WStartUpTo(int32 argc, char **argv, WLevel upTo, PlatformStepReport report, void *arg);
// The level of the last step that ran.
WLevel WStartUpLevel(void);
// Undoes the steps that ran, last first, reporting each undoing routine.
// Returns: mgNoErr, or the first error of the platform's undoing routines.
// Side effects: afterwards no step counts as run.
MgErr WShutDown(PlatformStepReport report, void *arg);
}
