// The defaults of the engine's table of shell services: no help window, no
// run-time menus, no datalog; a print record is only its handle.
#include "exec/shellhooks.h"

#include "exec/datalogmode.h"
#include "exec/viaccess.h"
#include "exec/virecbits.h"
#include "platform/qbmemory.h"

namespace shell_defaults {

void clearHelp(void *, int32) {}
void cancelIdleHelpObj(UHandle, int32) {}

void pDispose(UHandle printRec) {
    if (printRec) AZDisposeHandle(printRec);
}

void clearRTMInfo(UHandle vi) {
    if (VIRecord *rec = VIRec(vi)) rec->rtMenuInfoID = 0;
}

void initRTMInfo(UHandle) {}

void calcVIIconBounds(UHandle, Rect *bounds) {
    if (bounds) *bounds = Rect{};
}

constexpr auto unbindLogFile = UnbindLogFile;

void testSetEmptied() {}
RsrcFileRefnum tmpSubrRsrcFile() { return kNoRsrcFile; }
void configStdNParallel(int32) {}

int32 isLocked(UHandle vi) { return (VIGetFlags(vi) & kVIFlagLoaded) ? 2 : 0; }
int32 logFileOpen(UHandle) { return 0; }
void closeLogFile(UHandle) {}
void updateNumLogs(UHandle) {}
int32 prepareLogPath(UHandle, int32) { return 0; }

}  // namespace shell_defaults

QB_HOOK_DEFINE(ShellServices, Shell, QB_SHELL_SERVICES, shell_defaults)
