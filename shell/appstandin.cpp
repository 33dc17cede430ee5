// Stand-ins of the application shell's services to run control: the dialog
// manager of the reset wait (a record with real positions and event passes),
// datalog and printing. Everything runs on the user-interface thread.
#include "shell/appstandin.h"

#include <cstring>
#include <vector>

#include "exec/dataspace.h"
#include "exec/execsys.h"
#include "exec/panelhooks.h"
#include "exec/runcontrol.h"
#include "exec/subvi.h"
#include "exec/virecord.h"
#include "platform/qberrors.h"
#include "platform/qbstring.h"
#include "shell/appmain.h"
#include "shell/shellservices.h"

namespace {

AppDialogRecord gDialog{};
MgErr gDataLogResult = mgNoErr;
int32 gDataLogCount = 0, gDataPrintCount = 0;

}  // namespace

intptr_t StandInDlgLoad(int32 id, ConstPStr text) {
    gDialog = AppDialogRecord{};
    gDialog.id = id;
    if (text) PStrCpy(gDialog.text, text);
    return reinterpret_cast<intptr_t>(&gDialog);
}

void StandInDlgMove(intptr_t dialog, int32 h, int32 v) {
    if (!dialog) return;
    gDialog.h = h;
    gDialog.v = v;
}

void StandInDlgShow(intptr_t dialog) {
    if (!dialog) return;
    gDialog.shown = 1;
    if (gDialog.h == kDialogCentre && gDialog.v == kDialogCentre) gDialog.shownCentred = 1;
}

void StandInDlgBoxStep(intptr_t dialog) {
    if (!dialog) return;
    gDialog.steps++;
    // The pass runs one loop deeper than its caller, which counts as the
    // root loop where no main loop runs (the tests).
    int32 caller = gNestingLevel.load(std::memory_order_relaxed);
    gNestingLevel.store((caller > 0 ? caller : 1) + 1, std::memory_order_relaxed);
    WEvent event;
    bool taken = WGetAppEvent(&event);
    gNestingLevel.store(caller, std::memory_order_relaxed);
    if (taken) AppEventProc(&event, 0);
}

void StandInDlgUnload(intptr_t dialog) {
    if (dialog) gDialog.unloaded = 1;
}

const AppDialogRecord *AppLastDialog(void) { return &gDialog; }

MgErr VIDataLog(UHandle, int32) {
    gDataLogCount++;
    return gDataLogResult;
}

void VIDataPrint(UHandle) { gDataPrintCount++; }
void AppSetDataLogResult(MgErr result) { gDataLogResult = result; }
int32 AppDataLogCount(void) { return gDataLogCount; }
int32 AppDataPrintCount(void) { return gDataPrintCount; }

void AppResetStandInRecords(void) {
    gDialog = AppDialogRecord{};
    gDataLogResult = mgNoErr;
    gDataLogCount = gDataPrintCount = 0;
}

EngineHooks AppInstallStandIns() {
    EngineHooks hooks{};
    hooks.viDataLog = VIDataLog;
    hooks.viDataPrint = VIDataPrint;
    hooks.dlgLoad = StandInDlgLoad;
    hooks.dlgMove = StandInDlgMove;
    hooks.dlgShow = StandInDlgShow;
    hooks.dlgBoxStep = StandInDlgBoxStep;
    hooks.dlgUnload = StandInDlgUnload;
    return EngineSetHooks(hooks);
}
