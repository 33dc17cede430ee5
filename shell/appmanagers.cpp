// The defaults of the application-level managers: the menu manager's
// start-up runs the real one; the others succeed with nothing to do; alerts
// go to standard error; the VI-strings import, the panel image and panel
// printing are not supported until their managers register theirs.
#include "shell/appmanagers.h"

#include "platform/qberrors.h"
#include "shell/launch.h"
#include "windows/mainloop.h"
#include "windows/menu.h"
#include "windows/winservices.h"

namespace appmanagers {

void createLaunchWindow() {}
void launchMessage(ConstPStr) {}
void closeLaunchWindow() {}
MgErr initMenuManager() {
    InitMenuManager();
    return mgNoErr;
}
MgErr initAutomation() { return mgNoErr; }
MgErr unInitAutomation() { return mgNoErr; }
MgErr initHelp() { return mgNoErr; }
void closeHelpFiles() {}
MgErr initAppServer() { return mgNoErr; }
MgErr specifyTcpAccess(CPStrHandle) { return mgNoErr; }
MgErr specifyViAccess(CPStrHandle) { return mgNoErr; }
int32 validateTcpAccessEntry(ConstPStr) { return 1; }
int32 validateViAccessEntry(ConstPStr) { return 1; }
MgErr setServerStatus(int32) { return mgNoErr; }
MgErr initTCPServer() { return mgNoErr; }
void finishTCPServer() {}
MgErr visaInit() { return mgNoErr; }
void unInitVisa() {}
void gpibOffline() {}
void viRefDestroyMessage(intptr_t) {}
void tsHandlePostedEvent(const WEvent *) {}
void menuCommand(int32, int32, int32 command) {
    if (command == kAppCmdQuit) WQuit();
}
void showAboutBox() { ShowAboutBox(); }
int32 tsGetServerStatus(PStr text) {
    if (text) text[0] = 0;
    return 0;
}
void updateHelp() {}
void handleBlinkEvent(int32) {}
void oneButtonAlert(ConstPStr message) { WAlert(message, 0); }
int32 getVerifiedVIFile(FPath *) { return 0; }
int32 importVIStrings(UHandle, FPath, uint8, FPath) { return mgErrNotSupported; }
MgErr viGetPanelImage(UHandle, int32 *, int32, UHandle *, UHandle *, Rect *) { return mgErrNotSupported; }
MgErr viPrintPanel(UHandle, int32) { return mgErrNotSupported; }
MgErr callInstrument(FPath, int32, int32, int32, const CallInstrumentParam *) { return mgErrNotSupported; }

}  // namespace appmanagers

QB_HOOK_DEFINE(AppManagers, AppManagers, QB_APP_MANAGERS, appmanagers)
