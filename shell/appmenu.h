// The commands of the application's own menus that no VI window handles
// (QBMenuCommand), the quit sequence behind File > Quit, and the routines
// through which compiled code and external code take part in quitting:
// QBShutDown and the quit notifications. Called by the application event
// procedure and by VI windows; user-interface thread only, but where said.
#pragma once

#include "platform/hooktable.h"
#include "platform/manager.h"
#include "platform/occur.h"
#include "platform/qbpath.h"
#include "windows/wind.h"

// Menu ids of the application menus (indexes of the menu table); File and
// Edit stand in more than one place.
enum : int32 {
    kAppMenuFile = 10,
    kAppMenuEdit = 11,
    kAppMenuWindows = 13,
    kAppMenuFileToo = 15,
    kAppMenuEditToo = 16,
    kAppMenuHelp = 18,
    kAppMenuEditThird = 20,
};

// Command numbers of the application menu items: an item's place in its
// menu's definition list, whatever its place in the menu.
enum : int32 {
    kFileCmdOpen = 2,
    kFileCmdClose = 3,
    kFileCmdQuit = 24,
    kFileCmdExit = 25,
    kEditCmdPreferences = 19,
    kWindowsCmdWindowList = 0,  // an entry of the window list
    kWindowsCmdShowClipboard = 7,
    kHelpCmdShowHelp = 1,
    kHelpCmdOnlineReference = 5,
    kHelpCmdOnlineReferenceToo = 6,
    kHelpCmdVIHelp = 7,
    kHelpCmdAbout = 10,
};

// The plug-in VIs that may take over a command, by plug-in number.
constexpr int32 kPlugInAbout = 3;
constexpr int32 kPlugInOpen = 5;

// The quit confirmation: STR# 14537 item 1 its message, item 2 the text of
// the button that quits.
constexpr int32 kQuitStringsID = 14537;

// The shell's parts that the menu commands and the quit sequence reach,
// until they are built (and the VI server's, which lies above the shell).
// Each default answers as a system without that part would: a menu without
// the part's window does nothing. The quit confirmation and the preferences
// dialog are the loader's shell services (TwoButtonAlert, whose default
// answers with the default button, and preferencesDialog).
// Members:
//   menuItemData(menu, item): the 4-byte user data of a menu item (for an
//     entry of the Windows menu's window list, the panel heap of its VI
//     window). Default: MenuItemData (shell/vimenus.h).
//   invokePlugInVI(n, vi, callFlag, unused, answer): opens or calls plug-in
//     VI n. Default: mgErrRsrcNotFound, the outs untouched (no plug-in list).
//   openFromMenuItem(panelHeap, menu, item, flag): opens the VI a menu item
//     names. Default: OpenFromMenuItem (shell/vimenus.h).
//   doShowClip(): shows the clipboard window.
//   helpWindow(): the Help window, null when there is none. Default: null.
//   showHelp(flag), hideHelp(flag): show and hide the Help window.
//   openHelpContents(): the help viewer shows the contents of the first
//     help file of the Help window's list. Default: mgErrFileNotFound (no
//     help file).
//   callVIMenuHelp(): the online help of the front VI.
//   showAboutBox(): the about box.
//   tcpServerShutDown(): stops the VI server's TCP server.
//   checkEmptyTestSet(): when no VI but the clipboard VI has its panel
//     open, the application quits. Default: that check, and WPostQuit.
// Defaults, but where said: nothing to do.
#define QB_APP_MENU_SERVICES(X)                                                          \
    X(intptr_t, menuItemData, (int32 menu, int32 item))                                  \
    X(MgErr, invokePlugInVI, (int32 n, UHandle * vi, int32 callFlag, int32 unused,       \
                              int32 * answer))                                           \
    X(int32, openFromMenuItem, (UHandle panelHeap, int32 menu, int32 item, int32 flag))  \
    X(void, doShowClip, (void))                                                          \
    X(WindHandle, helpWindow, (void))                                                    \
    X(void, showHelp, (int32 flag))                                                      \
    X(void, hideHelp, (int32 flag))                                                      \
    X(MgErr, openHelpContents, (void))                                                   \
    X(void, callVIMenuHelp, (void))                                                      \
    X(void, showAboutBox, (void))                                                        \
    X(void, tcpServerShutDown, (void))                                                   \
    X(void, checkEmptyTestSet, (void))

QB_HOOK_STRUCT(AppMenuServices, QB_APP_MENU_SERVICES);
QB_HOOK_DECLARE(AppMenuServices, AppMenu);

extern "C" {
// The name of the VI last opened from a menu (Pascal string); emptied at
// the start of every command.
extern uint8 gLastProjVI[256];

// Carries out the application menu command (menu id, item number, command
// number). A run-time menu item linked to an application item is carried
// out as that item.
// Returns: 1 when the menu (after the mapping) is an application menu; 0
// when it is a run-time menu (the caller passes the selection on).
// Side effects: File > Quit and Exit run the quit sequence; commands whose
// window, dialog or help file is missing do nothing (Online Reference
// beeps).
int32 QBMenuCommand(int32 menu, int32 item, int32 command);

// Asks the application to quit without confirmation: marks the quit as
// asked for by a program, posts one quit event (a second call while it is
// queued posts nothing) and ends the user-interface slice, so that running
// compiled code yields at once. Any thread.
void QBShutDown(void);

// Registers (install non-zero) or removes a VI's occurrence to be fired when
// the user asks to quit, in place of quitting; *quitOcc (when given) gets
// the quit occurrence, which is fired when a quit is cancelled.
// Returns: mgNoErr; mgErrMemFull when the list or the quit occurrence
// cannot be made; the list's error when the occurrence cannot be added;
// mgErrGeneric when the occurrence to remove is not registered.
MgErr InstallQuitNotification(Occurrence occ, int32 install, Occurrence *quitOcc);

// File-dialog filters are not supported: mgErrNotSupported.
MgErr InstallFDFilter(void);
}

// The quit a termination signal asks for (the main loop's quitOnSignal,
// which the application body registers): the quit sequence without the
// confirmation and without the quit notifications; running VIs are
// aborted, every VI closed and the loops end. Does nothing while a quit
// that went ahead is still aborting and closing the VIs.
void AppQuitOnSignal(int32 sig);
// Whether a quit asked for by QBShutDown is pending (tests).
bool AppQuitAskedByProgram();
// Forgets every quit notification and the quit occurrence, disposing of
// both (the program's end, tests).
void AppDisposeQuitNotifications();
