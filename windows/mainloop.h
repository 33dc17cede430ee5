// The main loop of the user-interface thread: it reads X events and turns
// them into the program's own events, redraws invalid windows, sleeps when
// there is nothing to do, takes queued application events, runs the
// occurrence handlers and gives the user-interface execution system its
// slices. The application body runs the root loop; modal dialogs, alerts and
// proxy loops run it nested. Also the loop controls and the wake-up that
// posting an event gives a sleeping loop.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/hooktable.h"
#include "platform/manager.h"
#include "platform/qbrect.h"

// The shell's services that the loop calls, with working defaults (no
// background work: urgency 0). The application body registers its own.
#define QB_WMAINLOOP_HOOKS(X)                                                  \
    /* One execution slice of the user-interface execution system; flag is */ \
    /* the suspended state. Returns the urgency: 0 nothing to do, 1 work */    \
    /* queued, 2 urgent. */                                                    \
    X(int32, background, (int32 flag))                                         \
    /* The same urgency without running anything. */                           \
    X(int32, backgroundImportant, (void))                                      \
    /* The quit a termination signal asks for (sig: the signal), served at */  \
    /* a loop's pass, nested loops' too. Default: the application window */    \
    /* gets a close request, as when the window manager closes the hidden */   \
    /* top-level window (without a procedure on it, the loops end). */         \
    X(void, quitOnSignal, (int32 sig))

QB_HOOK_STRUCT(WMainLoopHooks, QB_WMAINLOOP_HOOKS);

extern "C" {
// Running proxy root loops (WProxyRootLoop).
extern int32 gProxyRootLoop;
// The X server time of the last key event, button event or motion.
extern std::atomic<uint32> gLastKeyOrMouseTime;
// The X-event print flag (a debug key toggles it): the loop logs each
// event's type, the configure handling its serial number.
extern int32 gXEventPrint;

// Runs passes until WQuit or until the continue flag is cleared; with flag
// 0 exactly one pass (a dropped weLeaveProxyLoop starts another). The second
// argument is accepted and ignored.
// Returns: the result of the last XPending (0 without a display).
// Side effects: gNestingLevel is one higher while it runs; on leaving the
// continue flag is set again, so the next loop runs.
int32 WMainLoop(int32 flag, intptr_t ignored = 0);
// Sets gWQuitFlag: every running loop returns at its next test, and
// WSendEvent delivers nothing afterwards.
void WQuit(void);
// Clears the continue flag: the innermost running loop returns after its
// current pass.
void WQuitNestedMainLoop(void);
// Queues weQuit for the application window, once (duplicate check),
// deliverable at the root loop only. Returns WPostEvent's error.
MgErr WPostQuit(void);
// Runs WMainLoop(1) as a root loop (nesting level 0 and no current window
// around it, gProxyRootLoop raised) until weLeaveProxyLoop is taken at its
// level 1; then puts the three back.
void WProxyRootLoop(void);
// Whether gNestingLevel + gTrackLevel is below 2.
bool WIsAtRootLevel(void);
// Whether anything would be delivered now: a deliverable queued event,
// tracking or suspension, a window waiting for its update, or a queued X
// event other than a motion that its window's idle region holds back or a
// release, exposure, structure, focus or crossing event of a window that
// is no longer the program's.
// Returns 1 or 0.
// Side effects: runs ChkOccurrences; takes the held-back motion events and
// the events of windows gone off the X queue.
int32 WEventAvail(void);
// With a non-zero token saves the suspended flag of gWM and sets it to 1,
// and a running tracking loop is asked to end; with 0 puts the saved value
// back. Passing the token already in force is an
// internal error (assertion).
void WFakeSuspend(int32 token);
// Nothing to do on this system: each returns its argument.
int32 WSuspendResumeFloaters(int32 x);
int32 WBackgroundGiveTime(int32 x);

// Wakes a loop sleeping in its idle step; any thread may call it (WPostEvent
// does).
void WWakeMainLoop(void);

// Makes SIGTERM, SIGINT and SIGHUP ask for the quit: the signal handler
// notes the signal and wakes the loop, whose next pass (also the first pass
// of a loop started later) serves it through gWMainLoopHooks.quitOnSignal
// (by default a close request to the application window, as the window
// manager's closing the hidden top-level window sends, or, with no
// procedure on that window, the end of the loops). A signal whose action is
// to be ignored when this is called (nohup, a job in the background) stays
// ignored.
// An occurrence queued from a signal handler (InterruptSafeOccur) wakes the
// idle sleep in the same way.
// Returns: mgNoErr; mgErrNotEnabled when a handler cannot be installed
// (none is left installed).
MgErr WInstallQuitSignals(void);
// Puts back the handlers the signals had before and forgets a signal not
// yet served; queued occurrences no longer wake the idle sleep.
void WRemoveQuitSignals(void);
}

// gWMainLoopHooks, the hooks in force (read them, never write them
// directly); WSetMainLoopHooks registers the shell's background services
// (the non-null members) and returns the hooks in force before, for
// WRestoreMainLoopHooks; WDefaultMainLoopHooks, the loop's own defaults.
QB_HOOK_DECLARE_NAMED(WMainLoopHooks, WSetMainLoopHooks, WRestoreMainLoopHooks,
                      WDefaultMainLoopHooks);
