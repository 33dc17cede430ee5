// Stand-ins of the application shell's services to run control: the event
// callback over the application event queue, ErrDialog, the dialog manager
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
#include "shell/shellservices.h"

namespace {

// Engine user events not served by run control.
constexpr int32 kUEvtUpdateQueue = 12;
constexpr int32 kUEvtRunTimeMenuCleanUp = 27;

std::atomic<int32> gErrDialogCount{0};
MgErr gLastErrCode = 0;
uint8 gLastErrMessage[256];
bool gErrDialogShowing = false;

AppDialogRecord gDialog{};
MgErr gDataLogResult = mgNoErr;
int32 gDataLogCount = 0, gDataPrintCount = 0, gRunOnlyErrsCount = 0;

void SetSystemBusy(int32 busy) { gState[kAppStateBusy] = busy ? 1 : 0; }

int32 StillBusy(int32 state) { return state; }

// After a purge: what to do when no VI is left in memory (the shell's
// empty-set check), counted for the tests.
int32 gEmptySetChecks = 0;
void CheckEmptyTestSet() { gEmptySetChecks++; }

// The user events of one sub-code that a filter pass took over, in order.
struct TakenUserEvents {
    int32 subCode;
    std::vector<WEvent> events;
};

int32 TakeUserEventOf(intptr_t, WEvent *event, void *data) {
    auto *taken = static_cast<TakenUserEvents *>(data);
    if (event->what != weUserEvent || WEventUserSubCode(*event) != taken->subCode) return 0;
    taken->events.push_back(*event);
    return 1;
}

// The filter pass neutralises the entries it takes, so the rest keep their
// order and the taken ones are served once, here.
void ServeQueuedUserEvents(int32 subCode) {
    TakenUserEvents taken{subCode, {}};
    WFilterEvents(0, TakeUserEventOf, &taken);
    for (const WEvent &event : taken.events) AppEventCallback(&event);
}

template <typename T>
T *Arg(const WEvent *event, int32 i) {
    return reinterpret_cast<T *>(WEventUserArg(*event, i));
}

int32 IntArg(const WEvent *event, int32 i) { return int32(WEventUserArg(*event, i)); }

}  // namespace

int32 AppEventCallback(const WEvent *event) {
    if (!event || event->what != weUserEvent) return 0;
    switch (WEventUserSubCode(*event)) {
        case kUEvtPurgeTestSet:
            PurgeTestSet(0);
            CheckEmptyTestSet();
            return 1;
        case kUEvtOpenPanel:
            ExecOpenFPService(Arg<uint8 *>(event, 0), Arg<QE>(event, 1), Arg<DataSpace>(event, 2),
                              IntArg(event, 3));
            return 1;
        case kUEvtClosePanel:
            ExecCloseFPService(Arg<uint8 *>(event, 0), Arg<QE>(event, 1), Arg<DataSpace>(event, 2),
                               IntArg(event, 3));
            return 1;
        case kUEvtDone:
            DoneService(Arg<uint8 *>(event, 0));
            return 1;
        case kUEvtSuspend:
            SuspendService(Arg<DataSpace>(event, 0));
            return 1;
        case kUEvtReset:
            ResetService(Arg<uint8 *>(event, 0), WEventUserArg(*event, 1), IntArg(event, 2),
                         IntArg(event, 3), IntArg(event, 4));
            return 1;
        case kUEvtRunningState:
            SetVIRunningState(Arg<uint8 *>(event, 0));
            return 1;
        case kUEvtSubVIFinish:
            SubVIFinishService(Arg<DataSpace>(event, 0), Arg<QE>(event, 1));
            return 1;
        case kUEvtUpdateQueue:
            gPanelServices.processUpdateQueue(Arg<uint8 *>(event, 0), Arg<uint8 *>(event, 1), 1);
            return 1;
        case kUEvtRunTimeMenuCleanUp:  // no run-time menus in this system
            return 1;
        default:
            return 0;
    }
}

int32 AppServeEvents(int32 max) {
    int32 n = 0;
    WEvent event;
    while ((max < 0 || n < max) && WGetAppEvent(&event)) {
        n++;
        AppEventCallback(&event);
    }
    return n;
}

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
    if (taken) AppEventCallback(&event);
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
int32 AppEmptySetCheckCount(void) { return gEmptySetChecks; }

void AppResetStandInRecords(void) {
    gErrDialogCount.store(0, std::memory_order_relaxed);
    gLastErrCode = 0;
    gLastErrMessage[0] = 0;
    gDialog = AppDialogRecord{};
    gDataLogResult = mgNoErr;
    gDataLogCount = gDataPrintCount = gRunOnlyErrsCount = gEmptySetChecks = 0;
}

EngineHooks AppInstallStandIns() {
    EngineHooks hooks{};
    hooks.setSystemBusy = SetSystemBusy;
    hooks.errDialog = ErrDialog;
    hooks.showVIRunOnlyErrs = ShowVIRunOnlyErrs;
    hooks.viDataLog = VIDataLog;
    hooks.viDataPrint = VIDataPrint;
    hooks.dlgLoad = DlgLoad;
    hooks.dlgMove = DlgMove;
    hooks.dlgShow = DlgShow;
    hooks.dlgBoxStep = DlgBoxStep;
    hooks.dlgUnload = DlgUnload;
    hooks.stillBusy = StillBusy;
    hooks.serveQueuedUserEvents = ServeQueuedUserEvents;
    return EngineSetHooks(hooks);
}
