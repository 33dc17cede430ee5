// The platform start-up and shut-down: one table of steps in the program's
// order, the platform managers' own start-up run in parts at their places
// among the window layer's steps, run up to a level and undone in reverse.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "graphics/pens.h"
#include "graphics/image.h"
#include "platform/mgconfig.h"
#include "platform/qbconfig.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbextcode.h"
#include "platform/qbfile.h"
#include "platform/qbmemory.h"
#include "platform/qbpath.h"
#include "windows/dragdrop.h"
#include "windows/drawwindhooks.h"
#include "windows/embmgr.h"
#include "windows/eventq.h"
#include "windows/mainloop.h"
#include "windows/selection.h"
#include "windows/wstartup.h"
#include "windows/windupdate.h"
#include "windows/wind.h"
#include "windows/wtimers.h"
// Xlib last: its macros must not reach the project's headers.
#include "graphics/colormap.h"

namespace {

// What a step needs to run and to report.
struct StepContext {
    int32 argc;
    char **argv;
    PlatformStepReport report;
    void *arg;
    MgErr *firstErr;  // the shut-down's first error; null during the start-up
};

void Report(const StepContext &c, const char *routine, MgErr err) {
    if (c.report) c.report(routine, err, c.arg);
}

// Boolean preference key into *flag; *flag keeps its value when the key is
// missing or does not parse.
void ReadBoolPref(ConstPStr key, int32 *flag) {
    int32 value = 0;
    if (CfgGetDefault(cfgTypeBool, key, &value) == mgNoErr) *flag = value ? 1 : 0;
}

// ---- The steps: each start reports what it runs and returns the error that
// ends the start-up (mgNoErr when its result is not looked at); each finish
// undoes it.

MgErr StartArgs(const StepContext &c) {
    gArgc = c.argc;
    gArgv = c.argv;
    return mgNoErr;
}
void FinishArgs(const StepContext &) {
    gArgc = 0;
    gArgv = nullptr;
}

MgErr StartDisplay(const StepContext &c) {
    MgErr err = WOpenDisplay(c.argc, c.argv) ? mgErrArg : mgNoErr;
    Report(c, "WOpenDisplay", err);
    return err;
}
void FinishDisplay(const StepContext &c) {
    if (!gDisplay) return;
    WCloseDisplay();
    Report(c, "XCloseDisplay", mgNoErr);
}

MgErr StartDragManager(const StepContext &c) {
    InitDragManager(0);
    Report(c, "InitDragManager", mgNoErr);
    return mgNoErr;
}

MgErr StartConfigDefaults(const StepContext &) {
    MGCopyConfigDefaults();
    return mgNoErr;
}

MgErr StartOLE(const StepContext &c) {
    InitOLE(0);
    Report(c, "InitOLE", mgNoErr);
    return mgNoErr;
}
void FinishOLE(const StepContext &c) {
    UnInitOLE(0);
    Report(c, "UnInitOLE", mgNoErr);
}

// A queue that cannot be made leaves none: every post then fails, and the
// start-up goes on. The termination signals ask the main loop for the quit
// from here on, so that the shut-down runs (and removes what the program
// made) whenever one comes; should they keep their own actions, a signal
// ends the program at once as before.
MgErr StartEvents(const StepContext &c) {
    Report(c, "WInitializeEvents", WInitializeEvents(1));
    if (MgErr err = WInstallQuitSignals()) DBPrintf("the termination signals keep their actions: error %ld", err);
    return mgNoErr;
}
void FinishEvents(const StepContext &c) {
    WRemoveQuitSignals();
    WInitializeEvents(0);
    Report(c, "WInitializeEvents", mgNoErr);
}

MgErr StartAppMessages(const StepContext &c) {
    AMsgInit(0);
    Report(c, "AMsgInit", mgNoErr);
    return mgNoErr;
}
void FinishAppMessages(const StepContext &c) {
    AMsgFinish(0);
    Report(c, "AMsgFinish", mgNoErr);
}

MgErr StartTopLevel(const StepContext &c) {
    Rect global = {10, 10, 30, 30};
    gTopLevel = XNewWindow(&global, "Quarbit"_ps, 0x2c);
    Report(c, "XNewWindow", gTopLevel ? mgNoErr : mgErrArg);
    return mgNoErr;
}
// The selection is owned through the top-level window: what it holds goes
// first.
void FinishTopLevel(const StepContext &) {
    WSelectionFinish();
    XDisposeTopLevel();
}

MgErr StartColormap(const StepContext &c) {
    DSetUpColormap(gTopLevel);
    Report(c, "DSetUpColormap", mgNoErr);
    return mgNoErr;
}
void FinishColormap(const StepContext &) {
    if (gColormapOwned && gColormap && gDisplay) gXDoor.XFreeColormap(gDisplay, gColormap);
    gColormap = 0;
    gColormapOwned = false;
}

MgErr StartXPrefs(const StepContext &) {
    gXSynchronize = 0;
    ReadBoolPref("synchronize"_ps, &gXSynchronize);
    if (gDisplay) gXDoor.XSynchronize(gDisplay, gXSynchronize ? True : False);
    ReadBoolPref("sunKeyboard"_ps, &gMGConfigSettings.sunKeyboard);
    return mgNoErr;
}

// Sets the environment variable to the path's text. Returns: mgNoErr;
// mgErrMemFull when the text cannot be had or the variable cannot be set.
MgErr SetPathVariable(const char *name, FPath path) {
    UHandle text = PathToCString(path);
    if (!text) return mgErrMemFull;
    int failed = setenv(name, reinterpret_cast<const char *>(*text), 1);
    AZDisposeHandle(text);
    return failed ? mgErrMemFull : mgNoErr;
}

// The help viewer's folders, beside the executable.
MgErr StartHelpEnv(const StepContext &c) {
    FPath path = FEmptyPath(nullptr);
    MgErr err = path ? FAppPath(path) : mgErrMemFull;
    if (!err) err = FAppendName(path, "help"_ps);
    if (!err) err = SetPathVariable("HHPATH", path);
    if (!err) err = SetPathVariable("HOHPATH", path);
    if (!err) err = FAppendName(path, "Xp"_ps);
    if (!err) err = SetPathVariable("XPPATH", path);
    if (path) FDisposePath(path);
    Report(c, "SetHelpEnvironment", err);
    return err;
}

MgErr StartEventWindows(const StepContext &c) {
    gAppWind = WCreate(kWStyleEventHandler, ""_ps, nullptr, nullptr, 0, 0, 0);
    gWindowManager = WCreate(kWStyleEventHandler, ""_ps, WWindowManagerProc, nullptr, 0, 0,
                             reinterpret_cast<intptr_t>(&gWM));
    MgErr err = gAppWind && gWindowManager ? mgNoErr : mgErrMemFull;
    Report(c, "WCreate", err);
    return err;
}

// Takes every queued event out: window records handed to the window
// manager for freeing are freed, the paths of documents not opened are
// disposed of, and everything else is dropped.
struct DrainState {
    WindHandle windows[64];
    int32 count;
    bool more;  // more records than fit: drain again
};

int32 DrainFilter(intptr_t, WEvent *event, void *data) {
    DrainState *state = static_cast<DrainState *>(data);
    if (event->what == weOpenDocument && event->where) {
        FDisposePath(reinterpret_cast<FPath>(event->where));
    } else if (event->what == weDisposeWind && gWindowManager &&
               event->window == reinterpret_cast<intptr_t>(gWindowManager)) {
        if (state->count < int32(sizeof state->windows / sizeof state->windows[0]))
            state->windows[state->count++] = reinterpret_cast<WindHandle>(event->where);
        else
            return (state->more = true), 0;
    } else if (event->what == weNull) {
        return 0;
    }
    return 1;
}

void DrainEvents() {
    DrainState state;
    do {
        state = DrainState{};
        WFilterEvents(0, DrainFilter, &state);
        for (int32 i = 0; i < state.count; i++) {
            WEvent dispose{weDisposeWind, reinterpret_cast<intptr_t>(gWindowManager),
                           reinterpret_cast<intptr_t>(state.windows[i]), 0, 0, 0, 0, {0, 0, 0}};
            WWindowManagerProc(&dispose, 0);
        }
    } while (state.more);
}

// Destroys every window of the list; with ordinaryOnly, all but the event
// handlers and root windows. No window is in use as a port any more.
void DestroyWindows(bool ordinaryOnly) {
    for (WindHandle w = gWM.first; w;) {
        WindHandle next = (*w)->next;
        if (!ordinaryOnly || !((*w)->style & (kWStyleEventHandler | kWStyleRoot))) {
            (*w)->portUses = 0;
            WDestroy(w);
        }
        w = next;
    }
}

// Ordinary windows go first, then the queue is drained, then the event
// handlers and root windows themselves; the current port is given up first.
void FinishEventWindows(const StepContext &c) {
    WGiveUpLazyPort();
    if (gCurWind) {
        (*gCurWind)->portUses = 0;
        WSwitchPort(nullptr);
    }
    DestroyWindows(true);
    DrainEvents();
    DestroyWindows(false);
    DrainEvents();
    gAppWind = gWindowManager = nullptr;
    gWM = WMState{};
    Report(c, "WDestroy", mgNoErr);
}

MgErr StartDrawing(const StepContext &c) {
    DInitDraw();
    Report(c, "DInitDraw", mgNoErr);
    return mgNoErr;
}
void FinishDrawing(const StepContext &c) {
    DFinishDraw();
    Report(c, "DFinishDraw", mgNoErr);
}

MgErr StartImages(const StepContext &c) {
    IInit(350);
    Report(c, "IInit", mgNoErr);
    return mgNoErr;
}
void FinishImages(const StepContext &c) {
    IFinish();
    Report(c, "IFinish", mgNoErr);
}

MgErr StartWindowImage(const StepContext &c) {
    WInstallDrawHooks();
    MgErr err = ICreateWindowImage(&gWindowImage, 0);
    Report(c, "ICreateWindowImage", err);
    return err;
}
// The image table's shut-down releases the image; no window may stay a port
// through it.
void FinishWindowImage(const StepContext &) {
    WGiveUpLazyPort();
    if (gCurWind) WSwitchPort(nullptr);
    gWindowImage = 0;
}

MgErr StartTimers(const StepContext &) { return WInitTimers(); }
void FinishTimers(const StepContext &) { WFinishTimers(); }

MgErr StartLaunchArgs(const StepContext &c) {
    GetLaunchArgs(c.argc, c.argv);
    Report(c, "GetLaunchArgs", mgNoErr);
    return mgNoErr;
}

MgErr StartExtCode(const StepContext &c) {
    MgErr err = InitExtCode();
    Report(c, "InitExtCode", err);
    return err;
}

MgErr StartComplete(const StepContext &) {
    gAccurateTimer = 0;
    ReadBoolPref("accurateTimer"_ps, &gAccurateTimer);
    return mgNoErr;
}

struct Step {
    WLevel level;
    MgErr (*start)(const StepContext &);  // null for a part of the platform's start-up
    void (*finish)(const StepContext &);  // null when there is nothing to undo
    // A platform part runs the platform's own steps up to upTo, and is undone
    // down to downTo, the level of the platform part before it.
    PlatformLevel upTo = PlatformLevel::none;
    PlatformLevel downTo = PlatformLevel::none;
};

constexpr Step PlatformPart(WLevel level, PlatformLevel upTo, PlatformLevel downTo) {
    return {level, nullptr, nullptr, upTo, downTo};
}

// The program's order: the display is checked before anything else starts;
// the drag manager and the configuration defaults come before the
// preferences are read; the event queue exists before the occurrence timer
// thread that will post to it; the X windows, the colormap and the help
// environment need the display and the file manager; the event-handler
// windows exist before drawing, images and the network; the command-line
// documents are queued last, once everything they may need is up.
constexpr Step kSteps[] = {
    {WLevel::args, StartArgs, FinishArgs},
    {WLevel::display, StartDisplay, FinishDisplay},
    {WLevel::dragManager, StartDragManager, nullptr},
    {WLevel::configDefaults, StartConfigDefaults, nullptr},
    PlatformPart(WLevel::threads, PlatformLevel::threads, PlatformLevel::none),
    {WLevel::ole, StartOLE, FinishOLE},
    PlatformPart(WLevel::support, PlatformLevel::support, PlatformLevel::threads),
    {WLevel::events, StartEvents, FinishEvents},
    PlatformPart(WLevel::occurrences, PlatformLevel::occurrences, PlatformLevel::support),
    {WLevel::appMessages, StartAppMessages, FinishAppMessages},
    PlatformPart(WLevel::devices, PlatformLevel::devices, PlatformLevel::occurrences),
    {WLevel::topLevel, StartTopLevel, FinishTopLevel},
    {WLevel::colormap, StartColormap, FinishColormap},
    {WLevel::xPrefs, StartXPrefs, nullptr},
    {WLevel::helpEnv, StartHelpEnv, nullptr},
    {WLevel::eventWindows, StartEventWindows, FinishEventWindows},
    {WLevel::drawing, StartDrawing, FinishDrawing},
    {WLevel::images, StartImages, FinishImages},
    {WLevel::windowImage, StartWindowImage, FinishWindowImage},
    PlatformPart(WLevel::network, PlatformLevel::complete, PlatformLevel::devices),
    {WLevel::timers, StartTimers, FinishTimers},
    {WLevel::launchArgs, StartLaunchArgs, nullptr},
    {WLevel::extCode, StartExtCode, nullptr},
    {WLevel::complete, StartComplete, nullptr},
};
constexpr int32 kNumSteps = int32(sizeof kSteps / sizeof kSteps[0]);

constexpr bool StepsInLevelOrder() {
    for (int32 i = 0; i < kNumSteps; i++)
        if (int32(kSteps[i].level) != i + 1) return false;
    return kNumSteps == int32(WLevel::complete);
}
static_assert(StepsInLevelOrder(), "the step table follows the levels");

// Each platform part goes further than the one before and is undone back to
// it, and the last one completes the platform.
constexpr bool PlatformPartsChain() {
    PlatformLevel before = PlatformLevel::none;
    for (const Step &step : kSteps) {
        if (step.start) continue;
        if (step.downTo != before || step.upTo <= before) return false;
        before = step.upTo;
    }
    return before == PlatformLevel::complete;
}
static_assert(PlatformPartsChain(), "the platform parts follow each other");

MgErr StartStep(const Step &step, const StepContext &c) {
    if (step.start) return step.start(c);
    return PlatformStartUp(c.argc, c.argv, step.upTo, c.report, c.arg);
}

// A platform part's error is kept when it is the shut-down's first.
void FinishStep(const Step &step, const StepContext &c) {
    if (step.start) {
        if (step.finish) step.finish(c);
        return;
    }
    MgErr err = PlatformShutDownTo(step.downTo, c.report, c.arg);
    if (c.firstErr && !*c.firstErr) *c.firstErr = err;
}

// The progress of the start-up, on the user-interface thread only.
int32 gStepsRun = 0;       // steps 1 .. gStepsRun have run
MgErr gFailure = mgNoErr;  // the error of the step that failed, if one did
int32 gArgcRun = 0;        // the command line the steps ran with
char **gArgvRun = nullptr;

}  // namespace

extern "C" MgErr WStartUpTo(int32 argc, char **argv, WLevel upTo, PlatformStepReport report,
                            void *arg) {
    if (upTo < WLevel::none || upTo > WLevel::complete) return mgErrArg;
    if (gFailure) return gFailure;
    if (gStepsRun == 0) {
        gArgcRun = argc;
        gArgvRun = argv;
    }
    StepContext c{argc, argv, report, arg, nullptr};
    while (gStepsRun < int32(upTo)) {
        MgErr err = StartStep(kSteps[gStepsRun++], c);
        if (err) {
            gFailure = err;
            return err;
        }
    }
    return mgNoErr;
}

extern "C" WLevel WStartUpLevel(void) { return WLevel(gStepsRun); }

extern "C" MgErr WShutDown(PlatformStepReport report, void *arg) {
    MgErr first = mgNoErr;
    StepContext c{gArgcRun, gArgvRun, report, arg, &first};
    while (gStepsRun > 0) {
        FinishStep(kSteps[--gStepsRun], c);
    }
    gFailure = mgNoErr;
    gArgcRun = 0;
    gArgvRun = nullptr;
    return first;
}

extern "C" MgErr WPlatformInit(int32 argc, char **argv) {
    return WStartUpTo(argc, argv, WLevel::complete, nullptr, nullptr);
}

extern "C" void WPlatformFinish(MgErr) { WShutDown(nullptr, nullptr); }
