// The application-level managers that start-up, shut-down and the
// application event procedure call in the layers above the shell: the launch
// window, menus, automation, help, the VI server, GPIB, VISA, and
// the dialogs and alerts; and the VI-strings import, panel image and panel
// printing that the VI server's methods call. Each member has a default that
// succeeds as the manager would with nothing to do (the last three answer
// that they are not supported); each manager registers its own routines
// over these (the VI server its access lists and automation, GPIB its
// shut-down step, the alerts their one-button alert); a program without a
// manager linked in gets the defaults. The defaults of the alert and the VI
// question answer as an unattended run would: the message goes to standard
// error, the question is cancelled. User-interface thread only.
#pragma once

#include <cstdint>

#include "platform/hooktable.h"
#include "platform/manager.h"
#include "platform/qbpath.h"
#include "platform/qbrect.h"
#include "platform/qbstring.h"
#include "windows/eventq.h"

// One input or output of a VI run by callInstrument: the connector-pane
// label it goes to or comes from, the type of the caller's value and the
// value's storage.
struct CallInstrumentParam {
    ConstPStr name;
    const uint8 *td;
    void *value;
};

// Members (defaults do nothing and return mgNoErr or 0, but where said):
//   createLaunchWindow(): the launch window, drawn at once.
//   launchMessage(text): the launch window's status line.
//   closeLaunchWindow(): destroys the launch window when there is one.
//   initMenuManager(): the menu manager.
//   initAutomation(), unInitAutomation(): start and stop the automation
//     manager.
//   initHelp(), closeHelpFiles(): the help files and the help viewer.
//   initAppServer(): the VI server; a failure ends start-up.
//   specifyTcpAccess(list), specifyViAccess(list): compile the access
//     lists (null: none) into the tables the VI server checks. Without a VI
//     server there is nothing to admit anybody to.
//   validateTcpAccessEntry(entry), validateViAccessEntry(entry): 1 when
//     the access-list entry (a sign and a pattern) parses, else 0. Default:
//     1 (without a VI server nothing judges them).
//   setServerStatus(on): turns the VI server's TCP listener on or off.
//     Default: mgNoErr, nothing done.
//   initTCPServer(): the VI server's TCP listener.
//   finishTCPServer(): at the end of the application, closes what the TCP
//     server left open and frees its tables.
//   visaInit(), unInitVisa(), gpibOffline(): instrument I/O (gpibOffline:
//     every GPIB board's unit closed).
//   viRefDestroyMessage(ref): user event 22.
//   tsHandlePostedEvent(event): user event 24.
//   menuCommand(menu, item, command): the application's menu commands.
//     Default: the Quit command (24) ends the main loops (WQuit).
//   showAboutBox(), updateHelp(), handleBlinkEvent(timer): the about box,
//     idle help and blinking.
//   tsGetServerStatus(text): the VI server's status line of the about box
//     into text (a Pascal string); non-zero while its TCP server listens.
//     Default: 0, text empty (no server runs).
//   oneButtonAlert(message): default: the message to standard error.
//   getVerifiedVIFile(path): asks the user for a VI; returns 1 and a new
//     path in *path when one was chosen. Default: 0 (cancelled).
//   importVIStrings(vi, strings, showAlerts, report): applies a VI-strings
//     file to the VI, appending a report to report (null: none); 0 or the
//     import's error. Default: mgErrNotSupported.
//   viGetPanelImage(vi, depth, wholePanel, pixels, colors, bounds): renders
//     the VI's panel (all of its objects, or its visible area) into the
//     1-D uint8 array *pixels and, when colors is not null, the 1-D uint32
//     colour table *colors (DS array handles, made or resized); *depth in
//     and out; *bounds (when given) the image's rectangle from (0, 0).
//     Default: mgErrNotSupported.
//   viPrintPanel(vi, entirePanel): prints the VI's panel, all of it or its
//     visible area. Default: mgErrNotSupported.
//   callInstrument(path, dialog, inputs, outputs, params): runs the VI at
//     path once and waits for it (a dialog's window style when dialog is
//     set): params holds the inputs, then the outputs, each named by its
//     connector-pane label with its own type and value. Default:
//     mgErrNotSupported.
#define QB_APP_MANAGERS(X)                                        \
    X(void, createLaunchWindow, (void))                           \
    X(void, launchMessage, (ConstPStr text))                      \
    X(void, closeLaunchWindow, (void))                            \
    X(MgErr, initMenuManager, (void))                             \
    X(MgErr, initAutomation, (void))                              \
    X(MgErr, unInitAutomation, (void))                            \
    X(MgErr, initHelp, (void))                                    \
    X(void, closeHelpFiles, (void))                               \
    X(MgErr, initAppServer, (void))                               \
    X(MgErr, specifyTcpAccess, (CPStrHandle list))                \
    X(MgErr, specifyViAccess, (CPStrHandle list))                 \
    X(int32, validateTcpAccessEntry, (ConstPStr entry))            \
    X(int32, validateViAccessEntry, (ConstPStr entry))             \
    X(MgErr, setServerStatus, (int32 on))                         \
    X(MgErr, initTCPServer, (void))                               \
    X(void, finishTCPServer, (void))                              \
    X(MgErr, visaInit, (void))                                    \
    X(void, unInitVisa, (void))                                   \
    X(void, gpibOffline, (void))                                  \
    X(void, viRefDestroyMessage, (intptr_t ref))                  \
    X(void, tsHandlePostedEvent, (const WEvent *event))           \
    X(void, menuCommand, (int32 menu, int32 item, int32 command)) \
    X(void, showAboutBox, (void))                                 \
    X(int32, tsGetServerStatus, (PStr text))                      \
    X(void, updateHelp, (void))                                   \
    X(void, handleBlinkEvent, (int32 timer))                      \
    X(void, oneButtonAlert, (ConstPStr message))                  \
    X(int32, getVerifiedVIFile, (FPath * path))                   \
    X(int32, importVIStrings, (UHandle vi, FPath strings, uint8 showAlerts, FPath report)) \
    X(MgErr, viGetPanelImage,                                     \
      (UHandle vi, int32 * depth, int32 wholePanel, UHandle * pixels, UHandle * colors, Rect * bounds)) \
    X(MgErr, viPrintPanel, (UHandle vi, int32 entirePanel))      \
    X(MgErr, callInstrument,                                      \
      (FPath path, int32 dialog, int32 inputs, int32 outputs, const CallInstrumentParam *params))

QB_HOOK_STRUCT(AppManagers, QB_APP_MANAGERS);
QB_HOOK_DECLARE(AppManagers, AppManagers);

// The application menu's Quit command.
constexpr int32 kAppFileMenu = 10;
constexpr int32 kAppHelpMenu = 18;
constexpr int32 kAppCmdQuit = 24;
