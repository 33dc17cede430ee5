// The defaults of the loader's table of shell services, which answer as an
// unattended load, and the alert and file-dialog routines of the run-time
// routine table.
#include "loader/loadhooks.h"

#include "loader/loadprogress.h"
#include "loader/searchpath.h"
#include "platform/qberrors.h"

namespace loadershell_defaults {

void oneButtonAlert(int32, const void *, ConstPStr, int32, int32) {}

// True stands for button 1, so the default button has to be turned into that answer: defaultButton
// 1 gives true, 2 gives false.
bool twoButtonAlert(int32, const void *, ConstPStr, ConstPStr, int32 defaultButton, int32, int32) {
    return defaultButton == 1;
}

// Answers as a cancel and leaves path and name as the caller passed them, so neither holds a
// choice afterwards.
MgErr fileDialog(int32, int32, ConstPStr, FPath, PStr, ConstPStr, int32, int32, void *, void *, int32) {
    return kFileDialogCancelled;
}

void preferencesDialog(int32, FPath) {}
// Aliases put routines defined elsewhere under the member's own name, beside the defaults written
// out here.
constexpr auto installLoadProgress = InstallLoadProgressProc;
constexpr auto uninstallLoadProgress = UninstallLoadProgressProc;

UHandle pLoadInfo(RsrcFileRefnum, int32, uint32) { return nullptr; }
void updateNumLogs(UHandle) {}
int32 setRunTimeWindowStyle(int32) { return 0; }
RsrcFileRefnum tmpRsrcFile(void) { return kNoRsrcFile; }
void setWindowTitle(UHandle, ConstPStr) {}
void closePanelWhenDone(UHandle) {}
constexpr auto pseudoPathToPath = PseudoPathFromSetFolders;
constexpr auto ctrlLibDir = CtrlLibFromSetFolders;
// With 0 for the dialog, OpenLoadProgressDialog returns early and LoadProgressProc goes on without
// one, so the load runs with no dialog to serve.
intptr_t dlgLoad(int32, LoaderDlgItemProc, void *) { return 0; }
void dlgSetTitle(intptr_t, ConstPStr) {}
void dlgMove(intptr_t, int32, int32) {}
void dlgShow(intptr_t) {}
// Zero ends the loop in Decide that serves the dialog; a default that stayed non-zero would keep
// that loop running.
int32 dlgBoxStep(intptr_t) { return 0; }
void dlgUnload(intptr_t) {}
void dlgDisableTextSelection(intptr_t, int32) {}
void dlgSetItemText(intptr_t, int32, ConstPStr) {}
void dlgGrayControl(intptr_t, int32, int32) {}
void dlgSetBoolText(intptr_t, int32, ConstPStr) {}
// The number goes back unchanged: AskOpenWithoutMissing passes 1 (Yes) and so gets
// kLoadOpenWithout.
int32 threeButtonAlert(int32, const void *, ConstPStr, ConstPStr, ConstPStr, int32 defaultButton, int32, int32) {
    return defaultButton;
}
void closeLaunchQuitWinds(void) {}
void updateWindows(void) {}

}  // namespace loadershell_defaults

QB_HOOK_DEFINE(LoaderShellServices, LoaderShell, QB_LOADER_SHELL_SERVICES, loadershell_defaults)

void OneButtonAlert(int32 valueType, const void *message, ConstPStr button, int32 h, int32 v) {
    // The member is looked up at each call, so a caller holding this routine's address still
    // reaches the service in force at that moment.
    gLoaderShellServices.oneButtonAlert(valueType, message, button, h, v);
}

bool TwoButtonAlert(int32 valueType, const void *message, ConstPStr button1, ConstPStr button2,
                    int32 defaultButton, int32 h, int32 v) {
    return gLoaderShellServices.twoButtonAlert(valueType, message, button1, button2, defaultButton, h, v);
}

MgErr FileDialog(int32 h, int32 v, ConstPStr prompt, FPath path, PStr name, ConstPStr pattern, int32 flags,
                 int32 reserved, void *filterProc, void *filterData, int32 typeFilter) {
    return gLoaderShellServices.fileDialog(h, v, prompt, path, name, pattern, flags, reserved, filterProc,
                                           filterData, typeFilter);
}
