// What loading VIs asks of the application shell above the loader: alerts,
// the file dialog and the preferences dialog, the load progress dialog, the
// print record stored with a VI, the log-file count, the window style a
// loading panel opens in, the temporary resource file, the panel window's
// title and the closing of a panel when its run is done. The shell registers
// its own at start-up; the defaults answer as an unattended load: the
// default button, a cancelled dialog, go on. Used by the loader only;
// user-interface thread only.
#pragma once

#include <cstdint>

#include "platform/hooktable.h"
#include "platform/manager.h"
#include "platform/qbpath.h"
#include "platform/qbrsrc.h"

// Alert value types of the message: a string handle (the LStrHandle itself
// is passed) and a Pascal string; the centring position.
constexpr int32 kAlertLStr = 48;
constexpr int32 kAlertPStr = 53;
// A C string (the error alert passes one).
constexpr int32 kAlertCStr = 52;
constexpr int32 kAlertCentre = -32768;

// The file dialog's filter: called with each candidate file's path and the
// dialog's filterData; non-zero shows the file, 0 hides it. Folders are not
// filtered.
typedef int32 (*FileDialogFilterProc)(FPath path, void *filterData);

// The file dialog's answer when the user cancels.
constexpr MgErr kFileDialogCancelled = 43;

// What a loader's dialog is told when the user presses one of its items.
typedef void (*LoaderDlgItemProc)(void *refcon, int32 item);

// The message lists of loading in the application resource file: file-dialog
// prompts, the refusals of a chosen file of the wrong kind, the search and
// progress texts, the load alerts, and the "No" / "Yes" button pair.
constexpr int32 kFilePromptsID = 11501;
constexpr int32 kWrongFileKindID = 299;
constexpr int32 kLoadMessagesID = 15000;
constexpr int32 kLoadAlertsID = 14545;
constexpr int32 kNoYesButtonsID = 14535;

// Members:
//   oneButtonAlert(valueType, message, button, h, v): a modal alert
//     (valueType kAlertPStr: message is a Pascal string; kAlertLStr: a
//     string handle; a null button text keeps "OK"); h, v its position
//     (kAlertCentre centres).
//   twoButtonAlert(valueType, message, button1, button2, defaultButton, h, v):
//     returns true when button 1 was chosen. Default: the default button.
//   fileDialog(h, v, prompt, path, name, pattern, flags, reserved,
//     filterProc, filterData, typeFilter): path in the start folder or file,
//     out the choice; name in the default name, out the chosen one (may be
//     null); filterProc a FileDialogFilterProc or null. Returns mgNoErr
//     (chosen), kFileDialogCancelled or another error. Default:
//     kFileDialogCancelled.
//   preferencesDialog(page, folder): opened with a folder to add to the VI
//     search path.
//   installLoadProgress(): installs the progress procedure for a
//     top-level load. Returns false when a procedure is installed already (a
//     nested load): nothing changes. Default: InstallLoadProgressProc
//     (loader/loadprogress.h), whose dialog comes through the dlg members.
//     uninstallLoadProgress(installed): removes it when installed is true;
//     default UninstallLoadProgressProc.
//   dlgLoad(id, proc, refcon): a hidden dialog of 'DLG2' id of the
//     application resource file (no parent, the dialog window style); proc
//     (refcon, item) is called when the user presses an item. Returns the
//     dialog; 0 when none could be made. Default: 0.
//   dlgSetTitle(dlg, title), dlgMove(dlg, h, v), dlgShow(dlg),
//     dlgUnload(dlg): the dialog's window title, position (kAlertCentre
//     centres), showing and freeing.
//   dlgBoxStep(dlg): serves one event with the dialog as the current modal
//     dialog; non-zero while there was one. Default: 0.
//   dlgDisableTextSelection(dlg, item), dlgSetItemText(dlg, item, text),
//     dlgGrayControl(dlg, item, state), dlgSetBoolText(dlg, item, text):
//     an item's text made unselectable, its text, its state (0 enabled, 2
//     greyed) and a button's title.
//   threeButtonAlert(valueType, message, button1, button2, button3,
//     defaultButton, h, v): the number of the button chosen, 1..3 (null
//     texts keep the resource's). Default: the default button.
//   closeLaunchQuitWinds(): closes the launch window and a pending quit
//     dialog.
//   updateWindows(): redraws every window that needs it.
//   pLoadInfo(rsrcFile, id, version): the print record stored with a VI, a
//     detached handle; null for the default settings. Default: null.
//   updateNumLogs(vi): recounts the log files of a standard VI.
//   setRunTimeWindowStyle(style): the window style the next panel the
//     loader opens takes: 1 for a VI opened to run when opened, 2 for one
//     opened to run, 0 otherwise. Returns the style in force before.
//     Default: 0, nothing kept.
//   tmpRsrcFile(): the temporary resource file, open for reading and
//     writing, that compiled VIs and external code keep resources in for
//     the whole run. Default: kNoRsrcFile (none).
//   setWindowTitle(window, title): a VI window's title and icon name.
//   closePanelWhenDone(vi): closes the panel of a VI opened to run with
//     kOpenCloseWhenDone, when its run stops.
//   pseudoPathToPath(path): replaces the first component of an absolute path
//     that names a special folder ("<vilib>", "<topvi>" ...) by that folder;
//     true when converted, false with the path unchanged. Default: the
//     folders set with SetSpecialFolder (loader/searchpath.h).
//   ctrlLibDir(path): copies the "control.lib" folder into the path handle.
//     Returns mgNoErr or the error that kept it from being known. Default:
//     the folder set with SetSpecialFolder (loader/searchpath.h).
// Defaults, but where said: nothing to do.
#define QB_LOADER_SHELL_SERVICES(X)                                                                  \
    X(void, oneButtonAlert, (int32 valueType, const void *message, ConstPStr button, int32 h, int32 v)) \
    X(bool, twoButtonAlert,                                                                          \
      (int32 valueType, const void *message, ConstPStr button1, ConstPStr button2, int32 defaultButton, \
       int32 h, int32 v))                                                                            \
    X(MgErr, fileDialog,                                                                             \
      (int32 h, int32 v, ConstPStr prompt, FPath path, PStr name, ConstPStr pattern, int32 flags,    \
       int32 reserved, void *filterProc, void *filterData, int32 typeFilter))                        \
    X(void, preferencesDialog, (int32 page, FPath folder))                                           \
    X(bool, installLoadProgress, (void))                                                             \
    X(void, uninstallLoadProgress, (bool installed))                                                 \
    X(UHandle, pLoadInfo, (RsrcFileRefnum rsrcFile, int32 id, uint32 version))                       \
    X(void, updateNumLogs, (UHandle vi))                                                             \
    X(int32, setRunTimeWindowStyle, (int32 style))                                                   \
    X(RsrcFileRefnum, tmpRsrcFile, (void))                                                           \
    X(void, setWindowTitle, (UHandle window, ConstPStr title))                                       \
    X(void, closePanelWhenDone, (UHandle vi))                                                        \
    X(bool, pseudoPathToPath, (FPath path))                                                          \
    X(MgErr, ctrlLibDir, (FPath path))                                                               \
    X(intptr_t, dlgLoad, (int32 id, LoaderDlgItemProc proc, void *refcon))                          \
    X(void, dlgSetTitle, (intptr_t dlg, ConstPStr title))                                            \
    X(void, dlgMove, (intptr_t dlg, int32 h, int32 v))                                               \
    X(void, dlgShow, (intptr_t dlg))                                                                 \
    X(int32, dlgBoxStep, (intptr_t dlg))                                                             \
    X(void, dlgUnload, (intptr_t dlg))                                                               \
    X(void, dlgDisableTextSelection, (intptr_t dlg, int32 item))                                     \
    X(void, dlgSetItemText, (intptr_t dlg, int32 item, ConstPStr text))                              \
    X(void, dlgGrayControl, (intptr_t dlg, int32 item, int32 state))                                 \
    X(void, dlgSetBoolText, (intptr_t dlg, int32 item, ConstPStr text))                              \
    X(int32, threeButtonAlert,                                                                       \
      (int32 valueType, const void *message, ConstPStr button1, ConstPStr button2, ConstPStr button3, \
       int32 defaultButton, int32 h, int32 v))                                                       \
    X(void, closeLaunchQuitWinds, (void))                                                            \
    X(void, updateWindows, (void))

QB_HOOK_STRUCT(LoaderShellServices, QB_LOADER_SHELL_SERVICES);
QB_HOOK_DECLARE(LoaderShellServices, LoaderShell);

extern "C" {
// The alerts and the file dialog as routines of the run-time routine table
// and of the exported routines: each calls its member of
// gLoaderShellServices with the same arguments and returns its answer.
void OneButtonAlert(int32 valueType, const void *message, ConstPStr button, int32 h, int32 v);
bool TwoButtonAlert(int32 valueType, const void *message, ConstPStr button1, ConstPStr button2,
                    int32 defaultButton, int32 h, int32 v);
MgErr FileDialog(int32 h, int32 v, ConstPStr prompt, FPath path, PStr name, ConstPStr pattern,
                 int32 flags, int32 reserved, void *filterProc, void *filterData, int32 typeFilter);
}
