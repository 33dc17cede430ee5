// What the engine needs of the layers above it (the window layer, the shell,
// instrument I/O), as one table of hooks with working defaults. Those layers
// register their own at start-up; the engine never calls up into them by
// name.
#pragma once

#include "platform/hooktable.h"
#include "platform/manager.h"
#include "platform/qbpath.h"
#include "platform/qbthread.h"

// Every member is always set: the defaults stand in until a layer registers.
#define QB_ENGINE_HOOKS(X)                                                                 \
    /* Whether a window event is pending (the user-interface slice ends at the */          \
    /* next yield when one is). Default: runs ChkOccurrences, then false. */               \
    X(bool, eventAvail, (void))                                                            \
    /* The event that wakes the user-interface thread's main loop, or null. */             \
    /* Default: null. */                                                                   \
    X(ThEvent, uiWakeUpEvent, (void))                                                      \
    /* Queues the user event {window, subCode, a1..a5} for the user-interface */           \
    /* thread; unique 1 drops it when an equal one is pending; level is the */             \
    /* main-loop level that may deliver it. Returns window. Default: drops it. */          \
    X(intptr_t, postUserEvent,                                                             \
      (intptr_t window, int32 subCode, intptr_t a1, intptr_t a2, intptr_t a3, intptr_t a4, \
       intptr_t a5, int32 unique, int32 level))                                            \
    /* The shell's services that run control asks for on the user-interface */             \
    /* thread. Defaults: nothing shown, no dialog, nothing logged. */                      \
    /* Sets (1) or clears (0) the application state word that says the */                  \
    /* system is busy. */                                                                  \
    X(void, setSystemBusy, (int32 busy))                                                   \
    /* Shows the code's description and the message (a Pascal string or */                 \
    /* null) in a one-button alert; nothing for code 0. */                                 \
    X(void, errDialog, (MgErr code, ConstPStr message))                                    \
    /* Explains in an alert why the VI cannot run. */                                      \
    X(void, showVIRunOnlyErrs, (UHandle vi))                                               \
    /* Appends the VI's panel values to its log file (mgNoErr, or the */                   \
    /* datalog's error); prints the VI's panel. */                                         \
    X(MgErr, viDataLog, (UHandle vi, int32 flag))                                          \
    X(void, viDataPrint, (UHandle vi))                                                     \
    /* The dialog manager: loads dialog id with the text (a Pascal string) */              \
    /* in its text item, 0 when it cannot; moves it (-32768 centres); shows */             \
    /* it; gives it one non-blocking event pass (dialog 0: a pass without */               \
    /* a dialog); unloads it. */                                                           \
    X(intptr_t, dlgLoad, (int32 id, ConstPStr text))                                       \
    X(void, dlgMove, (intptr_t dialog, int32 h, int32 v))                                  \
    X(void, dlgShow, (intptr_t dialog))                                                    \
    X(void, dlgBoxStep, (intptr_t dialog))                                                 \
    X(void, dlgUnload, (intptr_t dialog))                                                  \
    /* Keeps the busy cursor going; returns the state to restore it with. */               \
    X(int32, stillBusy, (int32 state))                                                     \
    /* Takes every user event of the sub-code out of the application event */              \
    /* queue and serves it at once, the rest left in order. */                             \
    X(void, serveQueuedUserEvents, (int32 subCode))                                        \
    /* The application resource file's refnum (an RsrcFileRefnum), 0 while */              \
    /* none is open; the engine's texts are built in when it is missing. */                \
    X(uint32, appResFile, (void))                                                          \
    /* The VI server's side of proxy caller VIs: a run's completion, a */                  \
    /* reset, an error stop forwarded to the waiting reference. Defaults do */             \
    /* nothing. */                                                                         \
    X(void, pxCallerDone, (UHandle dsh, int32 aborted))                                    \
    X(void, resetPxCaller, (UHandle dsh))                                                  \
    X(void, pxCallerErrorNotify, (UHandle vi, UHandle dsh, MgErr code))                    \
    /* The shell's services that VI libraries use. */                                      \
    /* Checks name as the name of a file in folder: 0 when acceptable; else 1, */          \
    /* with the reason copied into message (a 256-byte Pascal buffer) or shown */          \
    /* in an alert when message is null. Default: FileNameChk's verdict with */            \
    /* an empty reason. */                                                                 \
    X(int32, fdCheckName, (ConstPStr name, FPath folder, int32 flags, PStr message))       \
    /* Whether the file at path is a run-time menu file. Default: false. */                \
    X(bool, isRTMFile, (FPath path))                                                       \
    /* Images of a resource file (an RsrcFileRefnum): iGet loads the image of */           \
    /* a kind (5 an icon family) and id into *image, a new image of the */                 \
    /* caller's; iAdd stores a copy of the image's data as resources of that */            \
    /* id and name; iRelease frees the image. Defaults: image 0, which stands */           \
    /* for no image: it adds nothing and needs no release. */                              \
    X(MgErr, iGet, (uint32 rsrcFile, int32 kind, int32 id, int32 *image, int32 flags))     \
    X(MgErr, iAdd, (int32 image, uint32 rsrcFile, ConstPStr name, int32 id))               \
    X(void, iRelease, (int32 image))                                                       \
    /* The window layer's event filter: neutralises every queued user event */             \
    /* for which match(arg, subCode, args) returns non-zero (args: its five */             \
    /* argument words). Default: nothing is queued, nothing done. */                       \
    X(void, filterUserEvents,                                                              \
      (int32 (*match)(intptr_t arg, int32 subCode, const intptr_t *args), intptr_t arg))   \
    /* The upper layers' permanent start-up tables (menu tables, the cursor */             \
    /* table, custom pictures, the panel-object message table), made when */               \
    /* the memory zones exist; AppAZPermAlloc calls it at every start-up. */               \
    /* Default: nothing. */                                                                \
    X(void, appPermAlloc, (void))                                                          \
    /* Wakes every run-time routine that waits outside the engine (for an */               \
    /* instrument's reply), so that the one whose clump is being aborted */                \
    /* (CallingClumpAborting) stops waiting. Called, on any thread, each */                \
    /* time an abort has set abort flags; never blocks. Default: nothing. */               \
    X(void, wakeAbortedWaits, (void))

QB_HOOK_STRUCT(EngineHooks, QB_ENGINE_HOOKS);

// gEngineHooks, the hooks in force (read them, never write them directly);
// EngineSetHooks registers the non-null members over them and returns the
// table in force before, for EngineRestoreHooks (called at start-up, before
// the engine's threads run); EngineDefaultHooks, the engine's own defaults.
QB_HOOK_DECLARE(EngineHooks, Engine);

extern "C" {
// 'STR ' id of the application resource file (gEngineHooks.appResFile), or
// the built-in text (a C string) when the file or the string is missing.
void AppString(int32 id, const char *builtIn, PStr out);
// Item index of 'STR#' id of the application resource file, or the built-in
// text when the file, the list or the item is missing or empty.
void AppIndString(int32 id, int32 index, const char *builtIn, PStr out);
}
