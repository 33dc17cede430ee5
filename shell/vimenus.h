// The menu commands a VI window carries out itself, opening the VI or help
// document a menu item names, and the updating of the shared application
// menus for one panel just before a menu is shown (enabled and checked
// items, the window list, the VI's online-help item, the data-logging
// submenu). Commands the window declines go on to the application's
// (QBMenuCommand) and then to the run-time menu handler. User-interface
// thread only.
#pragma once

#include "platform/hooktable.h"
#include "platform/manager.h"
#include "platform/objheap.h"
#include "platform/qbpath.h"
#include "windows/menu.h"
#include "windows/wind.h"

// The mark of the window list's entry of the window whose menu is shown.
constexpr int32 kWindowListMark = 151;

// The calls the menu commands and the update make into other pieces, as a
// seam for tests that record them. Defaults: the routines named.
//   pageSetup(vi, window), printWindow(vi, window): PageSetup, PrintWindow
//     with mode 0.
//   panelAction(heap, action, command): DoTransaction of the action on the
//     panel root, the command in the event's what word.
//   isPasteOK(heap), pasteFromExternal(), toggleExternalClip(),
//   haveExternalClipData(), haveExternalClipControl(): the clipboard's
//     IsPasteOK, SetClipVIFromExt(1), ToggleExternalClipControl,
//     HaveExternalClipData, HaveExternalClipControl.
//   runVI(vi): the panel's cursor reset and DoRunCommand(vi, 1).
//   togglePrinting(vi), toggleLogging(vi): ToggleVIPrinting, ToggleVILogging.
//   getInfo(vi): the Get Info dialog (TransactServices.viGetInfoBox).
//   maximize(window, on): brings the window to the front and maximises it
//     (on) or gives it back its normal size.
//   openVI(path, vi): OpenInstrument without a dialog (path taken over).
//   showHelpFile(path): the help viewer shows the file (WHelp command 3).
//   emptyText(heap): ends the panel's text entry.
//   dataLog(vi): VIDataLog(vi, 0). alert(message): a one-button alert.
//   unbindLogFile(vi), setRetrieve(vi), clearRetrieve(vi), purgeData(vi),
//   bindLogFile(vi), anyRunsToDelete(vi): the datalog's routines (retrieval
//     entered and left with the VI's window as the current port).
#define QB_VI_MENU_CALLS(X)                                              \
    X(MgErr, pageSetup, (UHandle vi, WindHandle window))                 \
    X(MgErr, printWindow, (UHandle vi, WindHandle window))               \
    X(int32, panelAction, (ObjHeap heap, int32 action, int32 command))   \
    X(int32, isPasteOK, (ObjHeap heap))                                  \
    X(void, pasteFromExternal, (void))                                   \
    X(void, toggleExternalClip, (void))                                  \
    X(int32, haveExternalClipData, (void))                               \
    X(int32, haveExternalClipControl, (void))                            \
    X(void, runVI, (UHandle vi))                                         \
    X(void, togglePrinting, (UHandle vi))                                \
    X(void, toggleLogging, (UHandle vi))                                 \
    X(void, getInfo, (UHandle vi))                                       \
    X(void, maximize, (WindHandle window, int32 on))                     \
    X(int32, openVI, (FPath path, UHandle * vi))                         \
    X(MgErr, showHelpFile, (FPath path))                                 \
    X(int32, emptyText, (ObjHeap heap))                                  \
    X(MgErr, dataLog, (UHandle vi))                                      \
    X(void, alert, (ConstPStr message))                                  \
    X(void, unbindLogFile, (UHandle vi))                                 \
    X(void, setRetrieve, (UHandle vi))                                   \
    X(void, clearRetrieve, (UHandle vi))                                 \
    X(MgErr, purgeData, (UHandle vi))                                    \
    X(void, bindLogFile, (UHandle vi))                                   \
    X(int32, anyRunsToDelete, (UHandle vi))

QB_HOOK_STRUCT(VIMenuCalls, QB_VI_MENU_CALLS);
QB_HOOK_DECLARE(VIMenuCalls, VIMenuCalls);

extern "C" {
// Carries out the window's own command of menu id and item (a run-time
// menu's item linked to an application item as that item). Clears
// gLastProjVI first.
// Returns: 1 when the window handled the command (also when it did nothing
// with it: Paste with nothing to paste, Run of a VI that may not run, Full
// Size of a fixed-size window); 0 to let the next handler try.
int32 DoVIMenuCommand(int32 menu, int32 item, ObjHeap heap, WindHandle window);
// Opens the VI that item of menu names (its data is a path), or shows the
// file in the help viewer when it is no VI and the menu may hold help
// documents. With flagTest, a menu marked neither for VIs nor for help
// documents is refused. With heap, a VI opened records the heap's VI's name
// in gLastProjVI.
// Returns: 1 when a VI opened or the help viewer took the file; else 0.
int32 OpenFromMenuItem(ObjHeap heap, int32 menu, int32 item, int32 flagTest);
// Opens the VI at path without asking the user (path is not taken).
// Returns: mgNoErr and *vi; mgErrFileNotFound when no VI opened (*vi null).
MgErr OpenVINoDlg(FPath path, UHandle *vi);
// Brings the shared menus up to date for the panel (null: no panel).
// Returns: 0 when the VI keeps its menu bar locked (nothing changed); else 1.
int32 VIUpdateMenus(ObjHeap heap);
// Export Clipboard (command 11) of menu: enabled while the program holds
// data for other X clients, checked while it owns the X selection.
void UpdateExternalClipItems(MenuHandle menu);
// 1 when an item of the panel has a description, else 0.
int32 DlgHasHelp(ObjHeap heap);
}

// The 4-byte user data of item of menu id (a path, or for an entry of the
// Windows menu's window list the panel heap of its window); 0 for none.
intptr_t MenuItemData(int32 menu, int32 item);
