// The application body: WMain, which starts the application, opens the VIs
// to run at launch, runs the root main loop and shuts down; idle execution
// for the main loop (WBackground); and the application event procedure,
// which serves the launch events, menu and window events of the application
// window and the user events that execution threads post. User-interface
// thread, but for PostUserEvent (shell/shellservices.h).
#pragma once

#include <cstdint>

#include "platform/manager.h"
#include "platform/occur.h"
#include "platform/qbpath.h"
#include "runtime/posted.h"
#include "windows/eventq.h"


// User-event sub-codes served here besides the engine's (exec/runcontrol.h).
enum : int32 {
    kUEvtPostedEvt = kUEvtPostedRequest,
    kUEvtPostedEvt2 = 5,
    kUEvtUpdateQueue = 12,
    kUEvtVIRefDestroy = 22,
    kUEvtServerEvent = 24,
    kUEvtCloseVI = 25,
};

extern "C" {
// The application: InitApp, the application event procedure on the
// application window, the auto-launch VIs, the root main loop with idle
// execution until a quit, the cleanup procedures and UnInitApp.
// Returns: InitApp's error (nothing else runs, nothing is left started);
// after shut-down, the first failure of opening a document or a built
// application's top-level VI when the launch ended with no VI open (the
// program quit at once), else mgNoErr.
// Side effects: each document that cannot be opened is written on standard
// error with why.
MgErr WMain(void);

// One slice of the user-interface execution system, unless it is running
// already (a nested loop) or the caller is not its thread. flag non-zero
// asks for the short slice.
// Returns the urgency: 0 no VI active (1 with gRemoteExecEngine,
// platform/qbmemory.h); 2 when
// the user-interface context has work queued; else 1.
int32 WBackground(int32 flag);
// The urgency without running anything (0 off the user-interface thread).
int32 WBackgroundImportant(void);

// The application window's event procedure. Returns 0, or the result the
// event asks for (menu updating, mgErrNotSupported for an inter-application
// message).
int32 AppEventProc(WEvent *event, intptr_t refCon);
// Takes the events deliverable now from the application event queue and
// serves them, at most max (all for a negative max): the application
// window's with AppEventProc, any other window's through its own procedure.
// Returns the number taken.
int32 AppServeEvents(int32 max);

// Opens the top-level VIs of the VI library at path (null: the built
// application's own), in name order, with the open flags mode.
// Returns: 0 when one opened; mgErrMemFull; the error of opening the
// library; when none opened, the first top-level VI's failure
// (OpenVIDocument, loader/loader.h), else, for a library at path with no
// top-level VI, mgErrCancelled when the user chose no VI.
// Side effects: each failure is written on standard error with the path
// that failed and why. A built application that opened none shows "Top
// level VI(s) could not be opened." (or the template message for an empty
// library).
MgErr OpenVILibTopLevel(FPath path, int32 mode);

// Whether a VI other than vi and the clipboard VI has its panel window
// open: closing vi's window then leaves the program running.
bool PanelOpenBesides(UHandle vi);
// Quits when no VI but the clipboard VI has a panel window open.
void CheckEmptyTestSet(void);
// Destroys the launch window, when there is one.
void CloseLaunchQuitWinds(void);
}

// Registers WMain as the window layer's application body (windows/wrunapp.h),
// the shell's engine hooks that serve the user events and give the
// application resource file, the application's menu commands
// (shell/appmenu.h) and the empty-set check; the program calls it before
// starting.
void AppInstallMain(void);
// Takes the program's file name (argv[0]; null for none) and registers, in
// the order the program needs them, every service that the layers up to the
// shell give the layers below them: the manager globals, the engine's
// platform hooks, the type layer's, the window layer's, the panel objects',
// the shell's with its stand-ins, and AppInstallMain. The program adds those
// of the layers above the shell; tests that run the application use it too.
void AppInstallServices(const char *appFileName);
