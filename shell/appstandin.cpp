// Stand-ins of the application shell's services to run control: ErrDialog,
// the dialog manager
// of the reset wait (a record with real positions and event passes), datalog
// and printing. Everything runs on the user-interface thread.
#include "shell/appstandin.h"

#include <atomic>
#include <cstdio>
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

std::atomic<int32> gErrDialogCount{0};
MgErr gLastErrCode = 0;
uint8 gLastErrMessage[256];
bool gErrDialogShowing = false;

AppDialogRecord gDialog{};
MgErr gDataLogResult = mgNoErr;
int32 gDataLogCount = 0, gDataPrintCount = 0, gRunOnlyErrsCount = 0;

}  // namespace

void ErrDialog(MgErr code, ConstPStr message) {
    if (code == 0 || gErrDialogShowing) return;
    gErrDialogShowing = true;
    gErrDialogCount.fetch_add(1, std::memory_order_relaxed);
    gLastErrCode = code;
    if (message)
        PStrCpy(gLastErrMessage, message);
    else
        gLastErrMessage[0] = 0;
    const char *description = code <= 1000 ? MgErrDescription(code) : "";
    fprintf(stderr, "Error %d: %s\n%.*s\n", int(code), description ? description : "",
            int(gLastErrMessage[0]), reinterpret_cast<const char *>(gLastErrMessage + 1));
    gErrDialogShowing = false;
}

int32 AppErrDialogCount(void) { return gErrDialogCount.load(std::memory_order_relaxed); }

MgErr AppLastErrDialog(PStr message) {
    if (message) PStrCpy(message, gLastErrMessage);
    return gLastErrCode;
}

intptr_t DlgLoad(int32 id, ConstPStr text) {
    gDialog = AppDialogRecord{};
    gDialog.id = id;
    if (text) PStrCpy(gDialog.text, text);
    return reinterpret_cast<intptr_t>(&gDialog);
}

void DlgMove(intptr_t dialog, int32 h, int32 v) {
    if (!dialog) return;
    gDialog.h = h;
    gDialog.v = v;
}

void DlgShow(intptr_t dialog) {
    if (!dialog) return;
    gDialog.shown = 1;
    if (gDialog.h == kDialogCentre && gDialog.v == kDialogCentre) gDialog.shownCentred = 1;
}

void DlgBoxStep(intptr_t dialog) {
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

void DlgUnload(intptr_t dialog) {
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
void ShowVIRunOnlyErrs(UHandle) { gRunOnlyErrsCount++; }
int32 AppRunOnlyErrsCount(void) { return gRunOnlyErrsCount; }

void AppResetStandInRecords(void) {
    gErrDialogCount.store(0, std::memory_order_relaxed);
    gLastErrCode = 0;
    gLastErrMessage[0] = 0;
    gDialog = AppDialogRecord{};
    gDataLogResult = mgNoErr;
    gDataLogCount = gDataPrintCount = gRunOnlyErrsCount = 0;
}

EngineHooks AppInstallStandIns() {
    EngineHooks hooks{};
    hooks.errDialog = ErrDialog;
    hooks.showVIRunOnlyErrs = ShowVIRunOnlyErrs;
    hooks.viDataLog = VIDataLog;
    hooks.viDataPrint = VIDataPrint;
    hooks.dlgLoad = DlgLoad;
    hooks.dlgMove = DlgMove;
    hooks.dlgShow = DlgShow;
    hooks.dlgBoxStep = DlgBoxStep;
    hooks.dlgUnload = DlgUnload;
    return EngineSetHooks(hooks);
}
