// The application shell's services to run control, until the shell is
// built: the event callback that serves the engine's user events from the
// application event queue, the dialog manager of the reset wait,
// datalog and printing. The stand-ins record what they were asked for, for
// tests.
#pragma once

#include <cstdint>

#include "exec/exechooks.h"
#include "platform/manager.h"
#include "windows/winservices.h"

// What the dialog stand-in did with the last dialog it loaded.
struct AppDialogRecord {
    int32 id;          // 0 when none was loaded
    uint8 text[256];   // its message (Pascal string)
    int32 h, v;        // its last position; -32768 centred
    int32 shown;       // 1 once shown
    int32 shownCentred;  // 1 once shown at the centre
    int32 steps;       // event passes given
    int32 unloaded;    // 1 once unloaded
};

extern "C" {
// The dialog manager of the reset wait. DlgBoxStep gives the dialog one
// event pass: it serves the first event deliverable one loop deeper than the
// caller's (a caller outside any main loop counting as the root loop).
intptr_t StandInDlgLoad(int32 id, ConstPStr text);
void StandInDlgMove(intptr_t dialog, int32 h, int32 v);
void StandInDlgShow(intptr_t dialog);
void StandInDlgBoxStep(intptr_t dialog);
void StandInDlgUnload(intptr_t dialog);
const AppDialogRecord *AppLastDialog(void);

// Datalog and printing: VIDataLog gives the result set for it (mgNoErr
// until set); both count their calls.
MgErr VIDataLog(UHandle vi, int32 flag);
void VIDataPrint(UHandle vi);
void AppSetDataLogResult(MgErr result);
int32 AppDataLogCount(void);
int32 AppDataPrintCount(void);

// Clears every record.
void AppResetStandInRecords(void);
}

// Registers the stand-ins as the engine's hooks; returns the hooks in force
// before. The engine's user events are posted by
// ShellInstallEngineHooks's PostUserEvent and served by AppEventProc
// (shell/appmain.h).
EngineHooks AppInstallStandIns();
